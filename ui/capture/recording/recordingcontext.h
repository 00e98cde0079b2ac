#pragma once

#include "ui/service/records.h"
#include "ui/capture/spool/spoolfile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Workspace;

// One recording, from its start until its transcript is stored on the service. Shared
// between the recording and its pipeline so that the note creation's answer reaches the
// right recording, however many have started since.
struct RecordingContext
{
    enum class Creation { Pending, Failed, Done };

    QString noteId; // a TempId until the service answers the creation
    // The account the recording was made under; empty until the signed-in account is known.
    QString account;
    QList<QByteArray> chunks;
    QString mimeType;
    int durationSec = 0;
    // The note is gone (nothing was captured, or the user deleted it): a creation that
    // answers later must not leave an empty note behind on the service, and the audio goes.
    bool noteDiscarded = false;

    Creation creation = Creation::Pending;
    // Run once when the creation request sent at the start has answered.
    QList<std::function<void()>> onCreationSettled;

    // The copy on disk; none when the disk refused it (the audio then lives in memory only).
    std::unique_ptr<SpoolWriter> spool;

    // Set once the service has transcribed the audio; only the note update is then retried.
    std::optional<QString> transcript;
    QList<TranscriptSegment> segments;
    // The service refused the audio for good: it is kept until the user saves or discards it.
    std::optional<spool::Refusal> refusal;

    // Appends to the spool file; a file that can no longer be written is given up, so
    // that no partial copy is recovered later.
    void spoolRecord(spool::Record type, QByteArrayView payload);
    // Drops the copy on disk.
    void removeSpool();
    // Names the account the recording belongs to, on disk too; a recording already bound
    // keeps its account.
    void bindAccount(const QString &id);
    // The service's identifier arrived: the note in the list, the selection and the copy
    // on disk follow it. A note missing from the list (recovered after a restart) is added.
    void adoptServiceId(Workspace &workspace, const QString &id);
    void settleCreation(Creation outcome);
};
