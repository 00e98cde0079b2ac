/*
 * Passes the views' record, hotkey and refused-note requests to whichever capture layer installed
 * its controls, and holds the state that layer pushes back. Each invoker is a no-op while its
 * control is unset. Each setter stores the value and emits its signal only when it differs, so the
 * layer may push the same value repeatedly without QML bindings re-evaluating.
 */
#include "capturestate.h"

void CaptureState::startRecording()
{
    // Calling an empty std::function throws bad_function_call, so the check turns a missing
    // control into nothing happening.
    if (m_controls.start)
        m_controls.start();
}

void CaptureState::stopRecording()
{
    if (m_controls.stop)
        m_controls.stop();
}

void CaptureState::captureHotkey()
{
    if (m_controls.captureHotkey)
        m_controls.captureHotkey();
}

void CaptureState::retryTranscription(const QString &noteId)
{
    if (m_controls.retryTranscription)
        m_controls.retryTranscription(noteId);
}

void CaptureState::saveRecording(const QString &noteId)
{
    if (m_controls.saveRecording)
        m_controls.saveRecording(noteId);
}

void CaptureState::discardRecording(const QString &noteId)
{
    if (m_controls.discardRecording)
        m_controls.discardRecording(noteId);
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

void CaptureState::setHotkeyGlyph(const QString &glyph)
{
    if (m_hotkeyGlyph == glyph)
        return;
    m_hotkeyGlyph = glyph;
    emit hotkeyGlyphChanged();
}

void CaptureState::setHotkeyCapture(bool on)
{
    if (m_hotkeyCapture == on)
        return;
    m_hotkeyCapture = on;
    emit hotkeyCaptureChanged();
}

void CaptureState::setHotkeyRefusal(const QString &reason)
{
    if (m_hotkeyRefusal == reason)
        return;
    m_hotkeyRefusal = reason;
    emit hotkeyRefusalChanged();
}

// QStringList compares element by element in order, so ["a","b"] replaced by ["b","a"] still
// emits.
void CaptureState::setWaitingNoteIds(const QStringList &ids)
{
    if (m_waitingNoteIds == ids)
        return;
    m_waitingNoteIds = ids;
    emit waitingNoteIdsChanged();
}

void CaptureState::setRefusedNotes(const QVariantMap &refused)
{
    if (m_refusedNotes == refused)
        return;
    m_refusedNotes = refused;
    emit refusedNotesChanged();
}
