/*
 * Keeps the Search view's result rows in step with the query and the notes list. Each note's
 * lower-cased key is cached in m_keys, and every change to the query or the notes runs recompute,
 * which matches locally and then appends service rows. When a service and timers are bound, a
 * pause in typing sends one full-text request at a time, and replies to older queries are dropped.
 * A 404 turns service search off for good, and a query changed while a request was out is sent
 * when the reply returns. Before bind, setQuery only stores the query; the first bind then matches
 * it.
 */
#include "ui/workspace/views/search/searchcontroller.h"

#include "ui/common/clock.h"
#include "ui/workspace/model/datelabel.h"
#include "ui/workspace/model/listmodels.h"
#include "ui/common/timer.h"
#include "ui/workspace/frame/viewcontext.h"
#include "ui/workspace/model/workspace.h"

#include <QSet>

SearchController::SearchController(QObject *parent)
    : QObject(parent)
{ }

SearchController::~SearchController() = default;

void SearchController::setContext(ViewContext *context)
{
    // Only the first non-null context binds; later calls, even with a different context, are
    // ignored.
    if (m_context || !context)
        return;
    m_context = context;
    bind({*context->workspace().notes(), context->workspace(), &context->service(), &context->timers(),
          &context->clock()});
    emit contextChanged();
}

void SearchController::bind(const Dependencies &deps)
{
    if (m_deps)
        return;
    m_deps.emplace(deps);
    m_results = std::make_unique<SearchResultsModel>(deps.notes);
    // The pause timer exists only when both the service and the timers are given, so a null
    // m_pause later means no service search at all.
    if (deps.service && deps.timers)
        m_pause = deps.timers->createTimer();
    // Rebuilds every key, used for structural changes where row numbers shift.
    const auto rebuild = [this] {
        m_keys = search::noteKeys(m_deps->notes.items());
        recompute();
    };
    connect(&deps.notes, &QAbstractItemModel::rowsInserted, this, rebuild);
    connect(&deps.notes, &QAbstractItemModel::rowsRemoved, this, rebuild);
    connect(&deps.notes, &QAbstractItemModel::rowsMoved, this, rebuild);
    connect(&deps.notes, &QAbstractItemModel::modelReset, this, rebuild);
    connect(&deps.notes, &QAbstractItemModel::dataChanged, this, &SearchController::notesChanged);
    // Builds keys for the notes already present and matches any query set before binding.
    rebuild();
    emit boundChanged();
}

void SearchController::notesChanged(const QModelIndex &first, const QModelIndex &last)
{
    // A transcript arriving or a title typed changes one note: only its key is redone.
    const QList<ws::Note> &notes = m_deps->notes.items();
    // A count mismatch or an invalid range falls back to rebuilding all keys, so m_keys keeps
    // indexing the notes row for row.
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
    askServiceWhenIdle();
}

void SearchController::askServiceWhenIdle()
{
    if (!m_pause || !m_serviceSearches)
        return;
    // A blank query cancels a pending request; the local rows still follow it.
    if (search::isBlank(m_query)) {
        m_pause->stop();
        return;
    }
    // Restarted by every keystroke: it runs only while the user types.
    m_pause->start(ServiceDelayMs, false, [this] {
        // One request at a time: a pause during a request only marks that the newest query must be
        // sent when the reply returns.
        if (m_inFlight)
            m_askAgain = true;
        else
            askService(m_query);
    });
}

void SearchController::askService(const QString &query)
{
    m_inFlight = true;
    m_askAgain = false;
    m_deps->service->searchNotes(query, this, [this, query](const Fetched<QList<NoteSearchHit>> &reply) {
        serviceAnswered(query, reply);
    });
}

void SearchController::serviceAnswered(const QString &query, const Fetched<QList<NoteSearchHit>> &reply)
{
    m_inFlight = false;
    // 404 means the service has no search; the flag stays false, so askServiceWhenIdle never asks
    // again.
    if (reply.status == 404) {
        m_serviceSearches = false;
        m_askAgain = false;
        if (m_pause)
            m_pause->stop();
        return;
    }
    // A reply to an older query is dropped: the latest query's own is on its way.
    if (reply.ok() && query == m_query) {
        // Dates are labelled relative to the bound clock when there is one, otherwise the system
        // time.
        RelativeDateLabeler labels(m_deps->clock ? m_deps->clock->now() : QDateTime::currentDateTime());
        m_hits.clear();
        for (const NoteSearchHit &hit : std::as_const(*reply.data))
            m_hits.append({hit.note.id, hit.note.title, hit.snippet, labels.label(hit.note.createdAt)});
        m_hitsQuery = query;
        showServiceRows();
    }
    // Resends only if the query changed while the request was out and no new pause is pending,
    // since a running timer will send it itself. Example: "ab" is out, the user types "abc" and
    // pauses, the pause sets m_askAgain, and this reply to "ab" sends "abc".
    if (m_askAgain && !m_pause->isActive() && !search::isBlank(m_query) && m_query != query)
        askService(m_query);
    m_askAgain = false;
}

void SearchController::showServiceRows()
{
    QList<SearchResultsModel::ServiceRow> rows;
    // Hits for an older query are never shown; notes already among the local rows, or repeated
    // within the hits, are skipped so each id appears once.
    if (m_hitsQuery == m_query && !m_hits.isEmpty()) {
        const QList<ws::Note> &notes = m_deps->notes.items();
        QSet<QString> shown;
        for (const int row : m_results->sourceRows())
            shown.insert(notes.at(row).id);
        for (const SearchResultsModel::ServiceRow &hit : std::as_const(m_hits)) {
            if (!shown.contains(hit.id)) {
                shown.insert(hit.id);
                rows.append(hit);
            }
        }
    }
    m_results->setServiceRows(rows);
}

void SearchController::recompute()
{
    if (!m_deps)
        return;
    // Local rows are set first because showServiceRows filters the hits against them.
    m_results->setSourceRows(search::matchingRows(m_keys, m_query));
    showServiceRows();
    // An empty query matches every note, so it never shows the no-results text; the signal fires
    // only when the flag flips.
    const bool none = !m_query.isEmpty() && m_results->totalCount() == 0;
    if (none == m_showNoResults)
        return;
    m_showNoResults = none;
    emit showNoResultsChanged();
}

void SearchController::openResult(const QString &noteId)
{
    if (m_deps && !noteId.isEmpty())
        m_deps->workspace.openNoteInHome(noteId);
}
