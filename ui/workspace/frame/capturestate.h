#pragma once

#include <QObject>
#include <QString>
#include <functional>

// What the views and the frame know of voice capture: whether a recording runs, whether a
// transcript is awaited, the recording key's glyph, and the start and stop of a recording.
// The capture layer is its one writer; nothing else relays these.
class CaptureState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    // Some recording's upload is waiting for its transcript, whatever note it belongs to.
    Q_PROPERTY(bool transcribing READ transcribing NOTIFY transcribingChanged)
    Q_PROPERTY(QString hotkeyGlyph READ hotkeyGlyph NOTIFY hotkeyGlyphChanged)

public:
    struct Controls
    {
        std::function<void()> start;
        std::function<void()> stop;
    };

    using QObject::QObject;

    [[nodiscard]] bool recording() const { return m_recording; }
    [[nodiscard]] bool transcribing() const { return m_transcribing; }
    [[nodiscard]] QString hotkeyGlyph() const { return m_hotkeyGlyph; }

    // A record button or the note view's microphone. Nothing happens while no capture layer
    // has handed over its controls.
    Q_INVOKABLE void startRecording();
    Q_INVOKABLE void stopRecording();

    // The capture layer's side.
    void setRecording(bool recording);
    void setTranscribing(bool transcribing);
    void setHotkeyGlyph(const QString &glyph);
    void setControls(Controls controls) { m_controls = std::move(controls); }

signals:
    void recordingChanged();
    void transcribingChanged();
    void hotkeyGlyphChanged();

private:
    bool m_recording = false;
    bool m_transcribing = false;
    QString m_hotkeyGlyph;
    Controls m_controls;
};
