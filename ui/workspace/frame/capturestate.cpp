#include "capturestate.h"

void CaptureState::startRecording()
{
    if (m_controls.start)
        m_controls.start();
}

void CaptureState::stopRecording()
{
    if (m_controls.stop)
        m_controls.stop();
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
