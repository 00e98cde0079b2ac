#pragma once

#include "ui/capture/recording/recordingcontext.h"
#include "ui/capture/pipeline/retrydelay.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <vector>

class AudioSpool;
class Timer;
class TimerFactory;
class Workspace;

// What becomes of a stopped recording: the upload for transcription, then the note update,
// the cleaning, the active mode and the enrichment side by side. Each run works only on its
// own recording's context, so several may overlap without crossing notes.
//
// A recording is done only when its transcript is stored on the service (or its note is
// deleted). Until then its audio stays on disk and in memory: a failed attempt tells the user
// once and is retried on its own, sooner when the service could not be reached, and every
// waiting recording is retried as soon as one attempt finds the service back. A note that
// the service never created is created first. An upload the service refuses for good (a
// client error other than a timeout, too many requests or an expired session) is not tried
// again, at this run or the next: its audio waits for the user to save or discard it.
//
// Recordings belong to the account they were made under. Files left by earlier runs are
// taken up only for the signed-in account (files that name no account, from clients that did
// not record it, are adopted by it); the others wait for their account.
class TranscriptionPipeline : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool transcribing READ transcribing NOTIFY transcribingChanged)
    // Notes whose audio waits for another attempt (not while one runs).
    Q_PROPERTY(QStringList waitingNoteIds READ waitingNoteIds NOTIFY waitingNoteIdsChanged)
    // Notes whose audio the service refused for good: note identifier → the reason, for the user.
    Q_PROPERTY(QVariantMap refusedNotes READ refusedNotes NOTIFY refusedNotesChanged)

public:
    static constexpr qsizetype MinimumAudioBytes = 1000;

    struct Dependencies
    {
        Workspace &workspace;
        TimerFactory &timers;
        // Where left-over recordings are found at start; none: nothing to recover.
        AudioSpool *spool = nullptr;
    };

    explicit TranscriptionPipeline(const Dependencies &deps, QObject *parent = nullptr);
    ~TranscriptionPipeline() override;

    [[nodiscard]] bool transcribing() const { return m_transcribing; }
    [[nodiscard]] QStringList waitingNoteIds() const;
    [[nodiscard]] QVariantMap refusedNotes() const;

    // The signed-in account (the profile's identifier). Recordings not yet bound to one are
    // bound to it, and a recovery that waited for it runs now.
    void setAccount(const QString &id);
    [[nodiscard]] const QString &account() const { return m_account; }

    void transcribeRecording(const std::shared_ptr<RecordingContext> &context);
    // Finishes the signed-in account's recordings an earlier run left on disk, without the
    // user doing anything; waits for the account when it is not known yet.
    void recoverSpooled();
    // Tries a waiting note's audio again now; false when none waits for that note.
    Q_INVOKABLE bool retryTranscription(const QString &noteId);
    // Writes a refused note's audio (WebM) to `path`; an error message when it could not.
    [[nodiscard]] std::optional<QString> saveRecording(const QString &noteId, const QString &path) const;
    // Gives up a refused note's audio: the note goes, here and on the service, and so does
    // the file. False when no refused audio belongs to that note.
    bool discardRecording(const QString &noteId);

    // An upload answered with `status` can never succeed, whenever it is tried again.
    [[nodiscard]] static bool refusedForGood(int status);
    // What the user is told of such a refusal: the service's own words when it gave some.
    [[nodiscard]] static QString refusalReason(int status, const QString &serviceError);

    void cleanTranscript(const QString &noteId, const QString &transcript);
    void applyActiveMode(const QString &noteId, const QString &transcript);

signals:
    void transcribingChanged();
    void waitingNoteIdsChanged();
    void refusedNotesChanged();
    // The transcript is on the service and the audio is gone from the disk.
    void transcriptStored(const QString &noteId);

private:
    struct Job
    {
        std::shared_ptr<RecordingContext> context;
        std::unique_ptr<Timer> retry;
        int failures = 0;
        AttemptFailure lastFailure = AttemptFailure::Unreachable;
        bool inFlight = false;
        bool tellUser = true; // the next failure shows a notice
    };
    using JobPtr = std::shared_ptr<Job>;

    JobPtr track(const std::shared_ptr<RecordingContext> &context, bool tellUser);
    void attempt(const JobPtr &job);
    void ensureNote(const JobPtr &job, std::function<void()> then);
    void upload(const JobPtr &job);
    void applyTranscript(const JobPtr &job);
    void storeTranscript(const JobPtr &job);
    void failed(const JobPtr &job, int status, const QString &reason);
    void refuse(const JobPtr &job, int status, const QString &serviceError);
    [[nodiscard]] JobPtr refusedJob(const QString &noteId) const;
    void serviceAnswered();
    void finish(const JobPtr &job);
    void discardNote(const JobPtr &job);
    void onNotesRemoved(int first, int last);
    void onNoteDeletedForGood(const QString &id);
    void enrich(const QString &noteId);
    void setTranscribing(bool on);

    Workspace &m_workspace;
    TimerFactory &m_timers;
    AudioSpool *m_spool;
    QString m_account;
    bool m_recoveryWanted = false;
    std::vector<JobPtr> m_jobs;
    bool m_transcribing = false;
};
