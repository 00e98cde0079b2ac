#pragma once

#include "ui/workspace/model/clientrecords.h"
#include "ui/workspace/model/listmodels.h"
#include "ui/workspace/model/notice.h"
#include "ui/workspace/model/recentnotesmodel.h"

#include <QHash>
#include <QLocale>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ApiClient;
class ServiceApi;
class Timer;
struct NotePatch;
struct Sent;
class KeyValueStore;
class Clock;
class TimerFactory;

// The main screen's in-memory workspace: the user's notes, folders, modes, todos and
// dictionary, the latest statistics, the active mode, and the operations every view shares
// on that data (fetching, renaming, moving and deleting notes, the notice, the statistics
// refresh). Which view or note is shown is not its business (see Navigation). It lives as
// long as the main screen and is rebuilt from the service each time the screen loads.
class Workspace : public QObject
{
    Q_OBJECT
    Q_PROPERTY(NoteListModel *notes READ notes CONSTANT)
    Q_PROPERTY(FolderListModel *folders READ folders CONSTANT)
    Q_PROPERTY(ModeListModel *modes READ modes CONSTANT)
    Q_PROPERTY(TodoListModel *todos READ todos CONSTANT)
    Q_PROPERTY(DictionaryListModel *dictionary READ dictionary CONSTANT)
    Q_PROPERTY(RecentNotesModel *recentNotes READ recentNotes CONSTANT)
    Q_PROPERTY(Notice *notice READ notice CONSTANT)

    // Empty text: no mode ("Just capture").
    Q_PROPERTY(QString activeModeId READ activeModeId WRITE setActiveModeId NOTIFY activeModeIdChanged)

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
    // How long a deleted note can be brought back before its DELETE goes out.
    static constexpr int UndoDeleteMs = 5000;
    // At quit, how long the last pending DELETE may take to reach the service.
    static constexpr int QuitDeleteWaitMs = 3000;

    // What fetching a note the list does not hold found.
    enum class NoteLookup {
        Found, // the service has it: it is now in the list
        Gone, // the service answered that it has no such note (404)
        Failed, // any other error status, or a reply that cannot be read
        Unreachable, // no reply at all
    };

    NoteListModel *notes() { return &m_notes; }
    FolderListModel *folders() { return &m_folders; }
    ModeListModel *modes() { return &m_modes; }
    TodoListModel *todos() { return &m_todos; }
    DictionaryListModel *dictionary() { return &m_dictionary; }
    RecentNotesModel *recentNotes() { return &m_recent; }
    Notice *notice() { return &m_notice; }
    [[nodiscard]] const NoteListModel &noteList() const { return m_notes; }

    [[nodiscard]] QString activeModeId() const { return m_activeModeId; }
    void setActiveModeId(const QString &id);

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
    // GET /api/notes/{id}: the full record replaces what the list holds (on success only),
    // except the fields changed here whose update the service has not yet confirmed.
    void fetchNote(const QString &id);
    // GET /api/notes/{id} for a note the list does not hold: found, it is appended (after
    // everything loaded, out of Recent's way). `done` hears the outcome unless `context`
    // is gone.
    void fetchMissingNote(const QString &id, const QObject *context, std::function<void(NoteLookup)> done);
    // Opening a note from a list or a link; in the home view (where the detail shows) for
    // openNoteInHome. A note the list holds is shown at once and its full record fetched. One
    // it lacks (a link to a note made elsewhere, or gone) is fetched first: found, it joins the
    // list and is shown unless the user has moved on meanwhile; otherwise the user stays where
    // they are and the notice says why. Showing it is the navigation's part: it hears
    // noteOpeningStarted and noteOpeningFinished.
    Q_INVOKABLE void openNote(const QString &id) { openNoteIn(id, false); }
    Q_INVOKABLE void openNoteInHome(const QString &id) { openNoteIn(id, true); }
    [[nodiscard]] static QString noteGoneNotice(); // "That note no longer exists"
    [[nodiscard]] static QString noteFailedNotice(); // "Couldn't open the note"
    // PATCH /api/notes/{id} for a change already made locally: until the service answers
    // it with a success, the fields it carries keep their local values over fetched
    // records and list loads. `done` hears the outcome unless `context` is gone.
    void patchNote(const QString &id, const NotePatch &patch, const QObject *context = nullptr,
                   std::function<void(const Sent &)> done = {});
    // The note has local changes the service has not yet confirmed.
    [[nodiscard]] bool hasUnconfirmedChanges(const QString &id) const { return m_unconfirmed.contains(id); }
    Q_INVOKABLE void renameNote(const QString &id, const QString &title);
    // An empty folderId moves the note out of any folder.
    Q_INVOKABLE void moveNote(const QString &id, const QString &folderId);
    // Takes every note out of this folder in one change of the list (the folder is gone).
    void unfileNotes(const QString &folderId);
    // Removes the note and sends its DELETE at once (unless it was never saved).
    Q_INVOKABLE void deleteNote(const QString &id);
    // The user's delete: the note leaves the list at once, the notice "Note deleted" offers
    // "Undo" and the DELETE goes out only when the undo time is over, when another note is
    // deleted this way, when the screen goes and at quit.
    Q_INVOKABLE void deleteNoteWithUndo(const QString &id);
    // Puts the note deleted last back where it was, while its DELETE has not gone out.
    Q_INVOKABLE void undoDelete();
    [[nodiscard]] bool hasPendingDelete() const { return m_pendingDelete.has_value(); }
    // The note whose DELETE waits for the undo time, if any.
    [[nodiscard]] QString pendingDeleteId() const { return m_pendingDelete ? m_pendingDelete->note.id : QString(); }
    // Sends the DELETE of a note awaiting its undo time now.
    void sendPendingDelete();

    // Locale for the weekday and month names of date labels (the system's by default).
    void setLocale(const QLocale &locale) { m_locale = locale; }
    [[nodiscard]] QLocale locale() const { return m_locale; }

    // The service handle the workspace's own operations use.
    [[nodiscard]] ServiceApi &service() { return *m_service; }

signals:
    void activeModeIdChanged();
    // deleteNote has removed this note from the list.
    void noteDeleted(const QString &id);
    // The note's DELETE has gone out (or it was never saved): no undo can bring it back.
    void noteDeletedForGood(const QString &id);
    // undoDelete has put this note back in the list.
    void noteRestored(const QString &id);
    // A note shown under a temporary identifier now has the service's one.
    void noteIdReplaced(const QString &tempId, const QString &id);
    void statsChanged();
    // The five list loads have been handled (whatever their outcome).
    void workspaceLoaded();
    // An opening of a note begins: what the user does from now on may overrule it.
    void noteOpeningStarted(quint64 opening);
    // That opening is over; when `found`, the note is in the list, to be shown.
    void noteOpeningFinished(quint64 opening, const QString &id, bool inHome, bool found);

private:
    void openNoteIn(const QString &id, bool inHome);

    // Fields of a note whose local value the service has not yet confirmed.
    enum NoteField { TitleField, RawField, CleanField, ModeOutputField, FolderField, SegmentsField };

    struct PendingDelete
    {
        ws::Note note;
        int row = 0;
        QString before; // the note listed just before it, if any
        QString after; // and just after it
    };

    void adoptStatsReply(const ws::Stats &stats);
    void recountFolderNotes();
    // Drops from `changes` what would overwrite a local value not yet confirmed.
    void keepUnconfirmed(const QString &id, ws::NoteChanges &changes) const;
    // A loaded note with the local values of its unconfirmed fields.
    void keepUnconfirmed(ws::Note &loaded) const;
    void sendPendingDeleteBeforeQuit();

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

    QString m_activeModeId;
    std::optional<ws::Stats> m_stats;

    // By note: each field's latest PATCH not yet answered with a success (its number).
    QHash<QString, QHash<NoteField, quint64>> m_unconfirmed;
    quint64 m_patchesSent = 0;
    quint64 m_openings = 0;

    std::optional<PendingDelete> m_pendingDelete;
    std::unique_ptr<Timer> m_undoTimer;
};
