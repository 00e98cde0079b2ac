#include "searchcontroller.h"

#include "listmodels.h"
#include "navigation.h"
#include "viewcontext.h"
#include "workspace.h"

SearchController::SearchController(QObject *parent)
    : QObject(parent)
{
}

SearchController::~SearchController() = default;

void SearchController::setContext(ViewContext *context)
{
    if (m_context || !context)
        return;
    m_context = context;
    bind({*context->workspace().notes(), context->navigation()});
    emit contextChanged();
}

void SearchController::bind(const Dependencies &deps)
{
    if (m_deps)
        return;
    m_deps.emplace(deps);
    m_results = std::make_unique<NoteRowsModel>(deps.notes);
    const auto rebuild = [this] {
        m_keys = search::noteKeys(m_deps->notes.items());
        recompute();
    };
    connect(&deps.notes, &QAbstractItemModel::rowsInserted, this, rebuild);
    connect(&deps.notes, &QAbstractItemModel::rowsRemoved, this, rebuild);
    connect(&deps.notes, &QAbstractItemModel::rowsMoved, this, rebuild);
    connect(&deps.notes, &QAbstractItemModel::modelReset, this, rebuild);
    connect(&deps.notes, &QAbstractItemModel::dataChanged, this, &SearchController::notesChanged);
    rebuild();
    emit boundChanged();
}

void SearchController::notesChanged(const QModelIndex &first, const QModelIndex &last)
{
    // A transcript arriving or a title typed changes one note: only its key is redone.
    const QList<ws::Note> &notes = m_deps->notes.items();
    if (m_keys.size() != std::size_t(notes.size()) || !first.isValid() || !last.isValid()) {
        m_keys = search::noteKeys(notes);
    } else {
        for (int row = first.row(); row <= last.row(); ++row)
            m_keys[std::size_t(row)] = search::noteKey(notes.at(row));
    }
    recompute();
}

void SearchController::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    emit queryChanged();
    recompute();
}

void SearchController::recompute()
{
    if (!m_deps)
        return;
    m_results->setSourceRows(search::matchingRows(m_keys, m_query));
    const bool none = !m_query.isEmpty() && m_results->count() == 0;
    if (none == m_showNoResults)
        return;
    m_showNoResults = none;
    emit showNoResultsChanged();
}

void SearchController::openResult(const QString &noteId)
{
    if (m_deps && !noteId.isEmpty())
        m_deps->navigation.openNoteInHome(noteId);
}
