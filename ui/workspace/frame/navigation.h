#pragma once

#include "ui/workspace/model/notecontent.h"
#include "ui/workspace/frame/viewid.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class Workspace;
namespace ws {
struct Note;
}

// Which view the main screen shows, which note is selected, whether its detail is open and
// on which tab. Views switch only through this object; the workspace's data knows nothing of
// it, and it asks the service for nothing. It follows the workspace's notes list (the
// selected note is looked up there), its deletions (deleting the selected note closes it) and
// its note openings (Workspace::openNote: the note shows unless the user has moved since).
class Navigation : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ViewIds::ViewId view READ view NOTIFY viewChanged)
    // Empty text: no note selected (the service never issues an empty identifier).
    Q_PROPERTY(QString selectedNoteId READ selectedNoteId NOTIFY selectedNoteIdChanged)
    Q_PROPERTY(bool noteDetailOpen READ noteDetailOpen NOTIFY noteDetailOpenChanged)
    // One of "clean", "raw", "mode".
    Q_PROPERTY(NoteTabs::NoteTab noteTab READ noteTab WRITE setNoteTab NOTIFY noteTabChanged)
    // The selected note exists in the list.
    Q_PROPERTY(bool hasSelectedNote READ hasSelectedNote NOTIFY selectedNoteChanged)
    // The note view is shown: detail open, a selected note, the home view.
    Q_PROPERTY(bool noteViewShown READ noteViewShown NOTIFY noteViewShownChanged)

public:
    explicit Navigation(Workspace &workspace, QObject *parent = nullptr);
    ~Navigation() override;

    [[nodiscard]] ViewId view() const { return m_view; }
    [[nodiscard]] QString selectedNoteId() const { return m_selectedNoteId; }
    [[nodiscard]] bool noteDetailOpen() const { return m_noteDetailOpen; }
    [[nodiscard]] NoteTab noteTab() const { return m_noteTab; }
    void setNoteTab(NoteTab tab);

    // The note whose id is selectedNoteId, as the list holds it now.
    [[nodiscard]] std::optional<ws::Note> selectedNote() const;
    [[nodiscard]] bool hasSelectedNote() const;
    [[nodiscard]] bool noteViewShown() const;

    // A sidebar destination: that view; Home also closes the note detail.
    Q_INVOKABLE void show(ViewIds::ViewId view);
    // Selects the note and opens its detail on the "clean" tab; the view stays what it is,
    // or becomes home with inHome. The note must be in the list (Workspace::openNote sees to
    // that).
    void showNote(const QString &id, bool inHome);
    // Detail closed, nothing selected, the home view.
    Q_INVOKABLE void goHome();

    // For the recording: select its note and open or close the detail without a fetch.
    void select(const QString &id);
    void setNoteDetailOpen(bool open);

    // Escape for the whole screen. The hooks are asked in order (hotkey capture first, then
    // the mode picker); each returns true when it took the key. Then, when the control with
    // the keyboard claims Escape (a field dropping what was typed), nothing happens here and
    // the key goes on to it. Otherwise an open note detail closes through goHome. Returns
    // whether anything happened.
    Q_INVOKABLE bool handleEscape();
    void setHotkeyCaptureEscape(std::function<bool()> hook) { m_hotkeyCaptureEscape = std::move(hook); }
    void setModePickerEscape(std::function<bool()> hook) { m_modePickerEscape = std::move(hook); }
    void setFocusClaimsEscape(std::function<bool()> hook) { m_focusClaimsEscape = std::move(hook); }

signals:
    void viewChanged();
    void selectedNoteIdChanged();
    void noteDetailOpenChanged();
    void noteTabChanged();
    void selectedNoteChanged();
    void noteViewShownChanged();

private:
    void setView(ViewId view);
    void watchSelection();
    void updateNoteViewShown();

    Workspace &m_workspace;
    ViewId m_view = ViewId::Home;
    QString m_selectedNoteId;
    bool m_noteDetailOpen = false;
    NoteTab m_noteTab = NoteTab::Raw;
    bool m_hadSelectedNote = false;
    bool m_noteViewShown = false;
    // Counts every change of view, selection or detail: a note fetched for a link opens
    // only when nothing moved while it was on its way.
    quint64 m_moves = 0;
    // The workspace's note openings under way, with the count of moves when each began.
    QHash<quint64, quint64> m_openings;
    // The note whose deletion closed the detail, while nothing else has been selected: an
    // undo of that deletion opens it again.
    QString m_closedByDelete;
    std::function<bool()> m_hotkeyCaptureEscape;
    std::function<bool()> m_modePickerEscape;
    std::function<bool()> m_focusClaimsEscape;
};
