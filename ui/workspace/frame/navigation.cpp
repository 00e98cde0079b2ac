/*
 * Keeps the main screen's view, selected note, detail flag and tab. Each setter ignores a value
 * that hasn't changed. Otherwise it counts the change in m_moves (except for the tab), emits, and
 * recomputes noteViewShown. The constructor subscribes to the workspace. List changes re-check
 * whether the selected note still exists. Deleting the selected note closes it, and restoring that
 * note may reopen it. Note openings are matched against the move count taken when they began, and
 * a temporary recording id is followed to its final id.
 */
#include "ui/workspace/frame/navigation.h"

#include "ui/workspace/model/workspace.h"

using namespace Qt::StringLiterals;

Navigation::Navigation(Workspace &workspace, QObject *parent)
    : QObject(parent)
    , m_workspace(workspace)
{
    // The selected note is derived from the list and the identifier: any change of either
    // may change it (new field values, or the note leaving the list).
    NoteListModel *notes = workspace.notes();
    // One handler serves all four model signals, since any of them may change, add or remove the
    // selected note.
    const auto changed = [this] {
        watchSelection();
    };
    connect(notes, &QAbstractItemModel::rowsInserted, this, changed);
    connect(notes, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(notes, &QAbstractItemModel::modelReset, this, changed);
    connect(notes, &QAbstractItemModel::dataChanged, this, changed);
    connect(&workspace, &Workspace::noteDeleted, this, [this](const QString &id) {
        if (id != m_selectedNoteId)
            return;
        // The flag is read first, because setNoteDetailOpen(false) on the next line clears it.
        const bool wasOpen = m_noteDetailOpen;
        setNoteDetailOpen(false);
        select(QString());
        // Set after select(QString()), so the stored id is in place at the end; only a note whose
        // detail was open is remembered.
        if (wasOpen)
            m_closedByDelete = id;
    });
    connect(&workspace, &Workspace::noteRestored, this, [this](const QString &id) {
        // Back where the user was, unless they have gone elsewhere since.
        if (id != std::exchange(m_closedByDelete, QString()) || !m_selectedNoteId.isEmpty() || m_view != ViewId::Home)
            return;
        select(id);
        setNoteDetailOpen(true);
    });
    connect(&workspace, &Workspace::noteOpeningStarted, this, [this](quint64 opening) {
        // Records the move count at the moment this opening starts.
        m_openings.insert(opening, m_moves);
    });
    connect(&workspace, &Workspace::noteOpeningFinished, this,
            [this](quint64 opening, const QString &id, bool inHome, bool found) {
                const auto began = m_openings.constFind(opening);
                // An opening that was never recorded here is ignored.
                if (began == m_openings.constEnd())
                    return;
                // The user may have moved on while the note was fetched; they are not pulled back.
                const bool moved = *began != m_moves;
                m_openings.erase(began);
                if (found && !moved)
                    showNote(id, inHome);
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
    // Every real change bumps the counter; pending openings compare against it.
    ++m_moves;
    emit viewChanged();
    updateNoteViewShown();
}

void Navigation::select(const QString &id)
{
    if (m_selectedNoteId == id)
        return;
    m_selectedNoteId = id;
    ++m_moves;
    // Choosing any note forgets the deleted one, so a later undo can't pull the user back to it.
    if (!id.isEmpty())
        m_closedByDelete.clear();
    emit selectedNoteIdChanged();
    watchSelection();
}

void Navigation::setNoteDetailOpen(bool open)
{
    if (m_noteDetailOpen == open)
        return;
    m_noteDetailOpen = open;
    ++m_moves;
    emit noteDetailOpenChanged();
    updateNoteViewShown();
}

void Navigation::setNoteTab(NoteTab tab)
{
    if (m_noteTab == tab)
        return;
    m_noteTab = tab;
    emit noteTabChanged();
}

// Looked up in the list on each call, so it reflects the current field values. It is empty once
// the id has left the list.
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
    // Stays silent only when there is no note now and there was none before. While a note is
    // selected, every list change emits, because its fields may have changed.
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
    // For Home, the detail is closed and the selection cleared before the view switches. Other
    // views keep both, but noteViewShown turns false because the view is no longer Home.
    if (view == ViewId::Home) {
        setNoteDetailOpen(false);
        select(QString());
    }
    setView(view);
}

void Navigation::showNote(const QString &id, bool inHome)
{
    select(id);
    // Each opening resets the tab to Clean.
    setNoteTab(NoteTab::Clean);
    setNoteDetailOpen(true);
    if (inHome)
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
    // An unset hook is skipped.
    if (m_hotkeyCaptureEscape && m_hotkeyCaptureEscape())
        return true;
    if (m_modePickerEscape && m_modePickerEscape())
        return true;
    // Returning false lets the focused control receive the key. The detail check below is
    // deliberately not reached, so a field that clears its text doesn't also close the note.
    if (m_focusClaimsEscape && m_focusClaimsEscape())
        return false;
    if (m_noteDetailOpen) {
        goHome();
        return true;
    }
    return false;
}
