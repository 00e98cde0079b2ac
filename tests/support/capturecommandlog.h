#pragma once

#include "ui/capturestate/capturecommands.h"

#include <QStringList>

// Capture commands that only note what the views asked for, where a test has no capture layer.
class CaptureCommandLog final : public CaptureCommands
{
public:
    void startRecording() override { ++starts; }
    void stopRecording() override { ++stops; }
    void captureHotkey() override { ++hotkeyCaptures; }
    void retryTranscription(const QString &noteId) override { retried.append(noteId); }
    void saveRecording(const QString &noteId) override { saved.append(noteId); }
    void discardRecording(const QString &noteId) override { discarded.append(noteId); }

    int starts = 0;
    int stops = 0;
    int hotkeyCaptures = 0;
    QStringList retried;
    QStringList saved;
    QStringList discarded;
};
