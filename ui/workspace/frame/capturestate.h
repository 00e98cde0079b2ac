#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

// What the views and the frame know of voice capture: whether a recording runs, whether a
// transcript is awaited, the recording key's glyph, whether a new key is awaited and why the
// key may not work system-wide, and the start and stop of a recording.
// The capture layer is its one writer; nothing else relays these.
class CaptureState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    // Some recording's upload is waiting for its transcript, whatever note it belongs to.
    Q_PROPERTY(bool transcribing READ transcribing NOTIFY transcribingChanged)
    Q_PROPERTY(QString hotkeyGlyph READ hotkeyGlyph NOTIFY hotkeyGlyphChanged)
    // The next key pressed becomes the recording key (Escape cancels).
    Q_PROPERTY(bool hotkeyCapture READ hotkeyCapture NOTIFY hotkeyCaptureChanged)
    // Why the shell refused the key system-wide, in its words; empty while it is registered.
    Q_PROPERTY(QString hotkeyRefusal READ hotkeyRefusal NOTIFY hotkeyRefusalChanged)
    // Notes whose recorded audio is kept because its transcript has not reached the service yet.
    Q_PROPERTY(QStringList waitingNoteIds READ waitingNoteIds NOTIFY waitingNoteIdsChanged)
    // Notes whose audio the service refused for good, each with the reason for the user.
    Q_PROPERTY(QVariantMap refusedNotes READ refusedNotes NOTIFY refusedNotesChanged)

public:
    struct Controls
    {
        std::function<void()> start;
        std::function<void()> stop;
        std::function<void()> captureHotkey;
        std::function<void(const QString &noteId)> retryTranscription;
        std::function<void(const QString &noteId)> saveRecording;
        std::function<void(const QString &noteId)> discardRecording;
    };

    using QObject::QObject;

    [[nodiscard]] bool recording() const { return m_recording; }
    [[nodiscard]] bool transcribing() const { return m_transcribing; }
    [[nodiscard]] QString hotkeyGlyph() const { return m_hotkeyGlyph; }
    [[nodiscard]] bool hotkeyCapture() const { return m_hotkeyCapture; }
    [[nodiscard]] QString hotkeyRefusal() const { return m_hotkeyRefusal; }
    [[nodiscard]] QStringList waitingNoteIds() const { return m_waitingNoteIds; }
    [[nodiscard]] QVariantMap refusedNotes() const { return m_refusedNotes; }

    // A record button or the note view's microphone. Nothing happens while no capture layer
    // has handed over its controls.
    Q_INVOKABLE void startRecording();
    Q_INVOKABLE void stopRecording();
    // The Settings key button: wait for a new recording key.
    Q_INVOKABLE void captureHotkey();
    // The note view's "Retry transcription": send the note's kept audio again now.
    Q_INVOKABLE void retryTranscription(const QString &noteId);
    // A refused note's "Save recording…": the user chooses where its audio goes.
    Q_INVOKABLE void saveRecording(const QString &noteId);
    // A refused note's "Discard": the note and its audio go.
    Q_INVOKABLE void discardRecording(const QString &noteId);

    // The capture layer's side.
    void setRecording(bool recording);
    void setTranscribing(bool transcribing);
    void setHotkeyGlyph(const QString &glyph);
    void setHotkeyCapture(bool on);
    void setHotkeyRefusal(const QString &reason);
    void setWaitingNoteIds(const QStringList &ids);
    void setRefusedNotes(const QVariantMap &refused);
    void setControls(Controls controls) { m_controls = std::move(controls); }

signals:
    void recordingChanged();
    void transcribingChanged();
    void hotkeyGlyphChanged();
    void hotkeyCaptureChanged();
    void hotkeyRefusalChanged();
    void waitingNoteIdsChanged();
    void refusedNotesChanged();

private:
    bool m_recording = false;
    bool m_transcribing = false;
    QString m_hotkeyGlyph;
    bool m_hotkeyCapture = false;
    QString m_hotkeyRefusal;
    QStringList m_waitingNoteIds;
    QVariantMap m_refusedNotes;
    Controls m_controls;
};
