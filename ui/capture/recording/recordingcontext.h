#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One recording, from its start until its pipeline ends. Shared between the recording and
// its pipeline so that the note creation's answer reaches the right recording, however
// many have started since.
struct RecordingContext
{
    QString noteId; // a TempId until the service answers the creation
    QList<QByteArray> chunks;
    QString mimeType;
    int durationSec = 0;
    // The pipeline removed the note (nothing was captured): a creation that answers later
    // must not leave an empty note behind on the service.
    bool noteDiscarded = false;
};
