#include "navigation.h"

#include "workspace.h"

using namespace Qt::StringLiterals;

namespace {
bool isNoteTab(const QString &tab)
{
    return tab == u"clean"_s || tab == u"raw"_s || tab == u"mode"_s;
}
} // namespace

Navigation::Navigation(Workspace &workspace, QObject *parent)
    : QObject(parent)
    , m_workspace(workspace)
    , m_noteTab(u"raw"_s)
{
    // The selected note is derived from the list and the identifier: any change of either
    // may change it (new field values, or the note leaving the list).
    NoteListModel *notes = workspace.notes();
    const auto changed = [this] { watchSelection(); };
    connect(notes, &QAbstractItemModel::rowsInserted, this, changed);
    connect(notes, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(notes, &QAbstractItemModel::modelReset, this, changed);
    connect(notes, &QAbstractItemModel::dataChanged, this, changed);
    connect(&workspace, &Workspace::noteDeleted, this, [this](const QString &id) {
        if (id != m_selectedNoteId)
            return;
        setNoteDetailOpen(false);
        select(QString());
    });
    // Follow a recording's note only while it is still the one selected.
    connect(&workspace, &Workspace::noteIdReplaced, this, [this](const QString &tempId, const QString &id) {
        if (m_selectedNoteId == tempId)
            select(id);
    });
}

Navigation::~Navigation() = default;

void Navigation::setView(ViewId view)
{
    if (m_view == view)
        return;
    m_view = view;
    emit viewChanged();
    updateNoteViewShown();
}

void Navigation::select(const QString &id)
{
    if (m_selectedNoteId == id)
        return;
    m_selectedNoteId = id;
    emit selectedNoteIdChanged();
    watchSelection();
}

void Navigation::setNoteDetailOpen(bool open)
{
    if (m_noteDetailOpen == open)
        return;
    m_noteDetailOpen = open;
    emit noteDetailOpenChanged();
    updateNoteViewShown();
}

void Navigation::setNoteTab(const QString &tab)
{
    if (m_noteTab == tab || !isNoteTab(tab))
        return;
    m_noteTab = tab;
    emit noteTabChanged();
}

std::optional<ws::Note> Navigation::selectedNote() const
{
    if (m_selectedNoteId.isEmpty())
        return std::nullopt;
    return m_workspace.noteList().find(m_selectedNoteId);
}

bool Navigation::hasSelectedNote() const
{
    return selectedNote().has_value();
}

bool Navigation::noteViewShown() const
{
    return m_noteDetailOpen && m_view == ViewId::Home && hasSelectedNote();
}

void Navigation::watchSelection()
{
    const bool has = hasSelectedNote();
    if (has || m_hadSelectedNote)
        emit selectedNoteChanged();
    m_hadSelectedNote = has;
    updateNoteViewShown();
}

void Navigation::updateNoteViewShown()
{
    const bool shown = noteViewShown();
    if (shown == m_noteViewShown)
        return;
    m_noteViewShown = shown;
    emit noteViewShownChanged();
}

void Navigation::show(ViewId view)
{
    if (view == ViewId::Home) {
        setNoteDetailOpen(false);
        select(QString());
    }
    setView(view);
}

void Navigation::openNote(const QString &id)
{
    select(id);
    setNoteTab(u"clean"_s);
    setNoteDetailOpen(true);
    m_workspace.fetchNote(id);
}

void Navigation::openNoteInHome(const QString &id)
{
    openNote(id);
    setView(ViewId::Home);
}

void Navigation::goHome()
{
    setNoteDetailOpen(false);
    select(QString());
    setView(ViewId::Home);
}

bool Navigation::handleEscape()
{
    if (m_hotkeyCaptureEscape && m_hotkeyCaptureEscape())
        return true;
    if (m_modePickerEscape && m_modePickerEscape())
        return true;
    if (m_noteDetailOpen) {
        goHome();
        return true;
    }
    return false;
}
