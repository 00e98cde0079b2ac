#pragma once

#include "clientrecords.h"
#include "listmodels.h"
#include "notice.h"
#include "recentnotesmodel.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ApiClient;
class ServiceApi;
class KeyValueStore;
class Clock;
class TimerFactory;
class ModeController;

// The main screen's in-memory workspace: the user's notes, folders, modes, todos and
// dictionary, the latest statistics, the selection that decides what is shown, and the
// operations every view shares (opening, renaming, moving and deleting notes, the notice,
// the statistics refresh). It lives as long as the main screen and is rebuilt from the
// service each time the screen loads.
class Workspace : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("modecontroller.h")
    Q_PROPERTY(NoteListModel *notes READ notes CONSTANT)
    Q_PROPERTY(FolderListModel *folders READ folders CONSTANT)
    Q_PROPERTY(ModeListModel *modes READ modes CONSTANT)
    Q_PROPERTY(TodoListModel *todos READ todos CONSTANT)
    Q_PROPERTY(DictionaryListModel *dictionary READ dictionary CONSTANT)
    Q_PROPERTY(RecentNotesModel *recentNotes READ recentNotes CONSTANT)
    Q_PROPERTY(Notice *notice READ notice CONSTANT)

    // One of "home", "ask", "todos", "search", "sessions", "settings".
    Q_PROPERTY(QString view READ view WRITE setView NOTIFY viewChanged)
    // Empty text: no note selected (the service never issues an empty identifier).
    Q_PROPERTY(QString selectedNoteId READ selectedNoteId WRITE setSelectedNoteId NOTIFY selectedNoteIdChanged)
    Q_PROPERTY(bool noteDetailOpen READ noteDetailOpen WRITE setNoteDetailOpen NOTIFY noteDetailOpenChanged)
    // One of "clean", "raw", "mode".
    Q_PROPERTY(QString noteTab READ noteTab WRITE setNoteTab NOTIFY noteTabChanged)
    // Empty text: no mode ("Just capture").
    Q_PROPERTY(QString activeModeId READ activeModeId WRITE setActiveModeId NOTIFY activeModeIdChanged)
    // A recording is running (driven by the capture layer).
    Q_PROPERTY(bool recording READ recording WRITE setRecording NOTIFY recordingChanged)
    // Some recording's upload is waiting for its transcript (driven by the transcription
    // pipeline, whatever note it belongs to).
    Q_PROPERTY(bool transcribing READ transcribing WRITE setTranscribing NOTIFY transcribingChanged)
    // The modes' operations, the mode picker's state and the re-run of a mode over a note.
    Q_PROPERTY(ModeController *modeController READ modeController CONSTANT)

    // The selected note exists in the list.
    Q_PROPERTY(bool hasSelectedNote READ hasSelectedNote NOTIFY selectedNoteChanged)
    // The note view is shown: detail open, a selected note, view "home".
    Q_PROPERTY(bool noteViewShown READ noteViewShown NOTIFY noteViewShownChanged)
    Q_PROPERTY(bool hasStats READ hasStats NOTIFY statsChanged)
    Q_PROPERTY(QString statsFirstLine READ statsFirstLine NOTIFY statsChanged)
    Q_PROPERTY(QString statsSecondLine READ statsSecondLine NOTIFY statsChanged)

public:
    struct Dependencies
    {
        ApiClient &api;
        KeyValueStore &store;
        Clock &clock;
        TimerFactory &timers;
    };

    explicit Workspace(const Dependencies &deps, QObject *parent = nullptr);
    ~Workspace() override;

    static constexpr int StatsRefreshDelayMs = 1500;

    NoteListModel *notes() { return &m_notes; }
    FolderListModel *folders() { return &m_folders; }
    ModeListModel *modes() { return &m_modes; }
    TodoListModel *todos() { return &m_todos; }
    DictionaryListModel *dictionary() { return &m_dictionary; }
    RecentNotesModel *recentNotes() { return &m_recent; }
    Notice *notice() { return &m_notice; }
    [[nodiscard]] const NoteListModel &noteList() const { return m_notes; }

    [[nodiscard]] QString view() const { return m_view; }
    void setView(const QString &view);
    [[nodiscard]] QString selectedNoteId() const { return m_selectedNoteId; }
    void setSelectedNoteId(const QString &id);
    [[nodiscard]] bool noteDetailOpen() const { return m_noteDetailOpen; }
    void setNoteDetailOpen(bool open);
    [[nodiscard]] QString noteTab() const { return m_noteTab; }
    void setNoteTab(const QString &tab);
    [[nodiscard]] QString activeModeId() const { return m_activeModeId; }
    void setActiveModeId(const QString &id);
    [[nodiscard]] bool recording() const { return m_recording; }
    void setRecording(bool recording);
    [[nodiscard]] bool transcribing() const { return m_transcribing; }
    void setTranscribing(bool transcribing);
    [[nodiscard]] ModeController *modeController() const { return m_modeController.get(); }

    // The note whose id is selectedNoteId, as the list holds it now.
    [[nodiscard]] std::optional<ws::Note> selectedNote() const;
    [[nodiscard]] bool hasSelectedNote() const { return selectedNote().has_value(); }
    [[nodiscard]] bool noteViewShown() const;

    [[nodiscard]] const std::optional<ws::Stats> &stats() const { return m_stats; }
    [[nodiscard]] bool hasStats() const { return m_stats.has_value(); }
    [[nodiscard]] QString statsFirstLine() const;
    [[nodiscard]] QString statsSecondLine() const;

    // Replaces the note with this id by a copy with `changes` applied; a missing note
    // changes nothing.
    void updateNote(const QString &id, const ws::NoteChanges &changes);

    // The five list loads, all at once. Nothing is adopted when any of them gets no reply.
    Q_INVOKABLE void loadWorkspace();
    // GET /api/stats, then the milestone check; the statistics shown stay on any failure.
    Q_INVOKABLE void refreshStats();
    // refreshStats after the usual pause that follows a transcription.
    void refreshStatsLater();
    Q_INVOKABLE void showNotice(const QString &text);

    // Note operations shared by the views.
    Q_INVOKABLE void openNote(const QString &id);
    Q_INVOKABLE void goHome();
    Q_INVOKABLE void renameNote(const QString &id, const QString &title);
    // An empty folderId moves the note out of any folder.
    Q_INVOKABLE void moveNote(const QString &id, const QString &folderId);
    Q_INVOKABLE void deleteNote(const QString &id);

    // The sidebar's navigation: sets the view; "home" also closes the note detail.
    Q_INVOKABLE void navigate(const QString &view);

    // Escape for the whole screen. The hooks are asked in order (hotkey capture first, then
    // the mode picker); each returns true when it took the key. Otherwise an open note
    // detail closes through goHome. Returns whether anything happened.
    Q_INVOKABLE bool handleEscape();
    void setHotkeyCaptureEscape(std::function<bool()> hook) { m_hotkeyCaptureEscape = std::move(hook); }
    void setModePickerEscape(std::function<bool()> hook) { m_modePickerEscape = std::move(hook); }

    // Locale for the weekday and month names of date labels (the system's by default).
    void setLocale(const QLocale &locale) { m_locale = locale; }
    [[nodiscard]] QLocale locale() const { return m_locale; }

    [[nodiscard]] ServiceApi &service() { return *m_service; }
    [[nodiscard]] Clock &clock() { return m_clock; }
    [[nodiscard]] TimerFactory &timers() { return m_timers; }

    [[nodiscard]] static bool isView(const QString &view);

signals:
    void viewChanged();
    void selectedNoteIdChanged();
    void noteDetailOpenChanged();
    void noteTabChanged();
    void activeModeIdChanged();
    void recordingChanged();
    void transcribingChanged();
    void selectedNoteChanged();
    void noteViewShownChanged();
    void statsChanged();
    // The five list loads have been handled (whatever their outcome).
    void workspaceLoaded();

private:
    void adoptStatsReply(const ws::Stats &stats);
    void recountFolderNotes();
    void watchSelection();
    void updateDerivedFlags();

    ApiClient &m_api;
    KeyValueStore &m_store;
    Clock &m_clock;
    TimerFactory &m_timers;
    std::unique_ptr<ServiceApi> m_service;
    std::vector<std::unique_ptr<Timer>> m_statsDelays;
    QLocale m_locale;

    NoteListModel m_notes;
    FolderListModel m_folders;
    ModeListModel m_modes;
    TodoListModel m_todos;
    DictionaryListModel m_dictionary;
    RecentNotesModel m_recent;
    Notice m_notice;

    QString m_view;
    QString m_selectedNoteId;
    bool m_noteDetailOpen = false;
    QString m_noteTab;
    QString m_activeModeId;
    bool m_recording = false;
    bool m_transcribing = false;
    std::optional<ws::Stats> m_stats;

    bool m_hadSelectedNote = false;
    bool m_noteViewShown = false;
    std::function<bool()> m_hotkeyCaptureEscape;
    std::function<bool()> m_modePickerEscape;
    std::unique_ptr<ModeController> m_modeController;
};
