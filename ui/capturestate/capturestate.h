#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class CaptureCommands;

// Voice capture as the views and the frame see it, held here and nowhere else: whether a
// recording runs, whether a transcript is awaited, the recording key and its glyph, whether a
// new key is awaited and why the key may not work system-wide. The capture layer is its one
// writer; the views bind to it and ask for recordings through it.
class CaptureState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    // Some recording's upload is waiting for its transcript, whatever note it belongs to.
    Q_PROPERTY(bool transcribing READ transcribing NOTIFY transcribingChanged)
    // The current recording key, as the hotkey rules name it.
    Q_PROPERTY(QString hotkey READ hotkey NOTIFY hotkeyChanged)
    Q_PROPERTY(QString hotkeyGlyph READ hotkeyGlyph NOTIFY hotkeyChanged)
    // The next key pressed becomes the recording key (Escape cancels).
    Q_PROPERTY(bool hotkeyCapture READ hotkeyCapture NOTIFY hotkeyCaptureChanged)
    // Why the last key pressed while a new key is awaited cannot be the recording key (one of
    // zub's own shortcuts needs it); empty otherwise, and again whenever the capture starts
    // or ends.
    Q_PROPERTY(QString hotkeyCaptureRefusal READ hotkeyCaptureRefusal NOTIFY hotkeyCaptureRefusalChanged)
    // Why the shell refused the key system-wide, in its words; empty while it is registered.
    Q_PROPERTY(QString hotkeyRefusal READ hotkeyRefusal NOTIFY hotkeyRefusalChanged)
    // Notes whose recorded audio is kept because its transcript has not reached the service yet.
    Q_PROPERTY(QStringList waitingNoteIds READ waitingNoteIds NOTIFY waitingNoteIdsChanged)
    // Notes whose audio the service refused for good, each with the reason for the user.
    Q_PROPERTY(QVariantMap refusedNotes READ refusedNotes NOTIFY refusedNotesChanged)

public:
    using QObject::QObject;

    [[nodiscard]] bool recording() const { return m_recording; }
    [[nodiscard]] bool transcribing() const { return m_transcribing; }
    [[nodiscard]] QString hotkey() const { return m_hotkey; }
    [[nodiscard]] QString hotkeyGlyph() const { return m_hotkeyGlyph; }
    [[nodiscard]] bool hotkeyCapture() const { return m_hotkeyCapture; }
    [[nodiscard]] QString hotkeyRefusal() const { return m_hotkeyRefusal; }
    [[nodiscard]] QString hotkeyCaptureRefusal() const { return m_hotkeyCaptureRefusal; }
    [[nodiscard]] QStringList waitingNoteIds() const { return m_waitingNoteIds; }
    [[nodiscard]] QVariantMap refusedNotes() const { return m_refusedNotes; }

    // The views' requests, passed to the capture layer's commands; nothing happens while
    // none are set.
    Q_INVOKABLE void startRecording();
    Q_INVOKABLE void stopRecording();
    Q_INVOKABLE void captureHotkey();
    Q_INVOKABLE void retryTranscription(const QString &noteId);
    Q_INVOKABLE void saveRecording(const QString &noteId);
    Q_INVOKABLE void discardRecording(const QString &noteId);

    // The capture layer's side.
    void setRecording(bool recording);
    void setTranscribing(bool transcribing);
    void setHotkey(const QString &name, const QString &glyph);
    void setHotkeyCapture(bool on);
    void setHotkeyRefusal(const QString &reason);
    void setHotkeyCaptureRefusal(const QString &reason);
    void setWaitingNoteIds(const QStringList &ids);
    void setRefusedNotes(const QVariantMap &refused);
    // May be null (the capture layer is gone); the commands must outlive their use here.
    void setCommands(CaptureCommands *commands) { m_commands = commands; }

signals:
    void recordingChanged();
    void transcribingChanged();
    void hotkeyChanged();
    void hotkeyCaptureChanged();
    void hotkeyRefusalChanged();
    void hotkeyCaptureRefusalChanged();
    void waitingNoteIdsChanged();
    void refusedNotesChanged();

private:
    bool m_recording = false;
    bool m_transcribing = false;
    QString m_hotkey;
    QString m_hotkeyGlyph;
    bool m_hotkeyCapture = false;
    QString m_hotkeyRefusal;
    QString m_hotkeyCaptureRefusal;
    QStringList m_waitingNoteIds;
    QVariantMap m_refusedNotes;
    CaptureCommands *m_commands = nullptr;
};
