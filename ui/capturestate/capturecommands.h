#pragma once

#include <QString>

// What the views may ask of voice capture. The capture layer implements it; a screen without
// one (no capture layer, or one already gone) asks nothing.
class CaptureCommands
{
public:
    virtual ~CaptureCommands() = default;

    // A record button or the note view's microphone.
    virtual void startRecording() = 0;
    virtual void stopRecording() = 0;
    // The Settings key button: wait for a new recording key.
    virtual void captureHotkey() = 0;
    // The note view's "Retry transcription": send the note's kept audio again now.
    virtual void retryTranscription(const QString &noteId) = 0;
    // A refused note's "Save recording…": the user chooses where its audio goes.
    virtual void saveRecording(const QString &noteId) = 0;
    // A refused note's "Discard": the note and its audio go.
    virtual void discardRecording(const QString &noteId) = 0;
};
