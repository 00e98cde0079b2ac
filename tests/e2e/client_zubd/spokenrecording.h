#pragma once

#include <QByteArray>
#include <QString>

// A spoken sentence as the recorder would upload it: speech synthesised by espeak-ng and
// encoded to Opus in WebM by the ffmpeg command-line tool.
struct SpokenRecording
{
    QByteArray webm;
    int durationSec = 0; // whole seconds, as the client reports a recording's length
    QString error; // set when a tool was missing or failed
};

SpokenRecording speakToWebm(const QString &sentence, const QString &workFolder);
