#pragma once

// How a hotkey source drives the one recording. Every call reaches the current recording and
// reads its current state: a source keeps nothing of it.
class RecordingGestures
{
public:
    virtual ~RecordingGestures() = default;

    // A press held past the hold time: a push-to-talk recording starts.
    virtual void onHoldStart() = 0;
    // The key of a push-to-talk recording went up.
    virtual void onHoldEnd() = 0;
    // A double tap: a hands-free recording starts.
    virtual void onToggleStart() = 0;
    // A tap while a hands-free recording runs: it stops.
    virtual void onToggleStop() = 0;
    [[nodiscard]] virtual bool isRecording() const = 0;
    [[nodiscard]] virtual bool isPushToTalk() const = 0;
};
