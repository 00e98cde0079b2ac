/*
 * Forwards the views' requests to the capture layer's CaptureCommands when one is set, and stores
 * the values the capture layer pushes. Every setter compares before it stores, so a repeated value
 * emits nothing and bindings re-evaluate only on a real change.
 */
#include "ui/capturestate/capturestate.h"

#include "ui/capturestate/capturecommands.h"

void CaptureState::startRecording()
{
    // With no commands set, the request is dropped silently. Each of the six requests has the same
    // null check.
    if (m_commands)
        m_commands->startRecording();
}

void CaptureState::stopRecording()
{
    if (m_commands)
        m_commands->stopRecording();
}

void CaptureState::captureHotkey()
{
    if (m_commands)
        m_commands->captureHotkey();
}

void CaptureState::retryTranscription(const QString &noteId)
{
    if (m_commands)
        m_commands->retryTranscription(noteId);
}

void CaptureState::saveRecording(const QString &noteId)
{
    if (m_commands)
        m_commands->saveRecording(noteId);
}

void CaptureState::discardRecording(const QString &noteId)
{
    if (m_commands)
        m_commands->discardRecording(noteId);
}

void CaptureState::setRecording(bool recording)
{
    if (m_recording == recording)
        return;
    m_recording = recording;
    emit recordingChanged();
}

void CaptureState::setTranscribing(bool transcribing)
{
    if (m_transcribing == transcribing)
        return;
    m_transcribing = transcribing;
    emit transcribingChanged();
}

void CaptureState::setHotkey(const QString &name, const QString &glyph)
{
    // Name and glyph share one signal, which fires once when either of them changes.
    if (m_hotkey == name && m_hotkeyGlyph == glyph)
        return;
    m_hotkey = name;
    m_hotkeyGlyph = glyph;
    emit hotkeyChanged();
}

void CaptureState::setHotkeyCapture(bool on)
{
    if (m_hotkeyCapture == on)
        return;
    m_hotkeyCapture = on;
    // Starting or ending a capture clears the last refusal first. After a refusal, switching on
    // emits hotkeyCaptureRefusalChanged and then hotkeyCaptureChanged.
    setHotkeyCaptureRefusal({});
    emit hotkeyCaptureChanged();
}

void CaptureState::setHotkeyCaptureRefusal(const QString &reason)
{
    if (m_hotkeyCaptureRefusal == reason)
        return;
    m_hotkeyCaptureRefusal = reason;
    emit hotkeyCaptureRefusalChanged();
}

void CaptureState::setHotkeyRefusal(const QString &reason)
{
    if (m_hotkeyRefusal == reason)
        return;
    m_hotkeyRefusal = reason;
    emit hotkeyRefusalChanged();
}

void CaptureState::setWaitingNoteIds(const QStringList &ids)
{
    // QStringList equality is order-sensitive, so the same ids in another order count as a change.
    if (m_waitingNoteIds == ids)
        return;
    m_waitingNoteIds = ids;
    emit waitingNoteIdsChanged();
}

void CaptureState::setRefusedNotes(const QVariantMap &refused)
{
    // Maps compare by keys and their QVariant values; an equal map emits nothing.
    if (m_refusedNotes == refused)
        return;
    m_refusedNotes = refused;
    emit refusedNotesChanged();
}
