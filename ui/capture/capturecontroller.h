#pragma once

#include "ui/capturestate/capturecommands.h"
#include "ui/capture/hotkey/hotkeyname.h"
#include "ui/capture/recording/recordingcontroller.h"
#include "ui/capture/hotkey/recordinggestures.h"
#include "ui/workspace/frame/viewcontext.h"
#include "ui/capture/hotkey/windowhotkeysource.h"
#include "ui/capture/windowkeyfilter.h"

#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

class AppServices;
class AudioSourceFactory;
class AudioSpool;
class AudioInputCatalog;
class GlobalHotkeyKeeper;
class ToggleRecordingCommand;
class TranscriptionPipeline;

// Voice capture for one main screen: the recording key (stored copy, capture of a new key,
// in-window gestures through a window-wide key filter, the system-wide shortcut), the
// recording and its pipeline. Placed as an invisible item inside the main screen; it lives
// and dies with it. It is what the views' capture commands, the hotkey sources' gestures and
// the window's keys reach.
class CaptureController : public QQuickItem,
                          private CaptureCommands,
                          private RecordingGestures,
                          private WindowHotkeyHost,
                          private WindowKeyListener
{
    Q_OBJECT
    QML_ELEMENT
    // The main screen's parts: capture writes the recording's note and selection into them
    // and is the one writer of their capture state, which holds the current recording key.
    Q_PROPERTY(ViewContext *context READ context WRITE setContext NOTIFY contextChanged)
    Q_PROPERTY(QString hotkey READ hotkey NOTIFY hotkeyChanged)
    Q_PROPERTY(QString hotkeyGlyph READ hotkeyGlyph NOTIFY hotkeyChanged)
    Q_PROPERTY(bool hotkeyCapture READ hotkeyCapture WRITE setHotkeyCapture NOTIFY hotkeyCaptureChanged)
    Q_PROPERTY(bool pushToTalk READ pushToTalk NOTIFY pushToTalkChanged)
    Q_PROPERTY(RecordingController *recorder READ recorder NOTIFY readyChanged)
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    Q_PROPERTY(bool transcribing READ transcribing NOTIFY transcribingChanged)
    // Why the recording key could not be registered system-wide (the shell's words); empty
    // while it is registered or being registered.
    Q_PROPERTY(QString globalHotkeyRefusal READ globalHotkeyRefusal NOTIFY globalHotkeyRefusalChanged)
    // Distance of the notice from the bottom edge: it moves above the recording pill.
    Q_PROPERTY(int noticeBottomMargin READ noticeBottomMargin NOTIFY recordingChanged)
    // While set (onboarding covers the screen), the hotkey's gestures start no recording,
    // in the window or system-wide, and the window's keys pass by untouched.
    Q_PROPERTY(bool gesturesSuspended READ gesturesSuspended WRITE setGesturesSuspended NOTIFY gesturesSuspendedChanged)
    // The signed-in account (the profile's identifier), which recordings are bound to; empty
    // while it is not known. Recordings an earlier run left are taken up once it is.
    Q_PROPERTY(QString account READ account WRITE setAccount NOTIFY accountChanged)

public:
    // Asks the user where a refused recording goes, starting from `suggestedName`, and calls
    // `chosen` with the path (not at all when the user cancels).
    using SavePathChooser
        = std::function<void(const QString &suggestedName, std::function<void(const QString &path)> chosen)>;

    explicit CaptureController(QQuickItem *parent = nullptr);
    ~CaptureController() override;

    // Replaces the system default microphone for the recordings that start from now on.
    void setAudioSourceFactory(AudioSourceFactory *factory);
    // Replaces the file dialog of "Save recording…".
    void setSavePathChooser(SavePathChooser chooser) { m_chooseSavePath = std::move(chooser); }
    [[nodiscard]] QString account() const { return m_account; }
    void setAccount(const QString &id);

    [[nodiscard]] ViewContext *context() const { return m_context; }
    void setContext(ViewContext *context);
    [[nodiscard]] QString hotkey() const;
    [[nodiscard]] QString hotkeyGlyph() const;
    [[nodiscard]] bool hotkeyCapture() const;
    void setHotkeyCapture(bool on);
    [[nodiscard]] bool pushToTalk() const { return m_pushToTalk; }
    [[nodiscard]] RecordingController *recorder() const { return m_recorder.get(); }
    [[nodiscard]] bool recording() const;
    [[nodiscard]] bool transcribing() const;
    [[nodiscard]] int noticeBottomMargin() const { return recording() ? 88 : 32; }
    [[nodiscard]] bool gesturesSuspended() const { return m_gesturesSuspended; }
    void setGesturesSuspended(bool suspended);
    [[nodiscard]] QString globalHotkeyRefusal() const;

    // Adopts a key chosen by the user: stored, current, capture off, sent to the profile.
    Q_INVOKABLE void setHotkey(const QString &name);
    // Adopts the profile's key at start (stored and current; not sent back).
    Q_INVOKABLE void adoptProfileHotkey(const QString &name);
    // Re-reads the stored key (after onboarding has saved one).
    Q_INVOKABLE void reloadHotkey();

    Q_INVOKABLE void startRecording() override;
    Q_INVOKABLE void stopRecording() override;
    Q_INVOKABLE void pauseRecording();
    Q_INVOKABLE void resumeRecording();

signals:
    void contextChanged();
    void hotkeyChanged();
    void hotkeyCaptureChanged();
    void pushToTalkChanged();
    void readyChanged();
    void recordingChanged();
    void transcribingChanged();
    void gesturesSuspendedChanged();
    void globalHotkeyRefusalChanged();
    void accountChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    // The views' commands (start and stop are public above).
    void captureHotkey() override;
    void retryTranscription(const QString &noteId) override;
    void saveRecording(const QString &noteId) override;
    void discardRecording(const QString &noteId) override;

    // Both hotkey sources and the toggle command reach the current recording and flags
    // through these, never copies.
    void onHoldStart() override;
    void onHoldEnd() override;
    void onToggleStart() override;
    void onToggleStop() override;
    bool isRecording() const override;
    bool isPushToTalk() const override;

    // The window's hotkey source.
    HotkeyName currentHotkey() const override { return hotkey(); }
    bool capturingHotkey() const override { return hotkeyCapture(); }
    void cancelHotkeyCapture() override { setHotkeyCapture(false); }
    void adoptCapturedHotkey(const HotkeyName &name) override { setHotkey(name); }
    void refuseCapturedHotkey(const QString &reason) override;
    bool handleEscape() override;

    // The window's keys, whichever control has the focus.
    bool keyPressed(const KeyEvent &event) override;
    void keyReleased(const KeyEvent &event) override;
    bool claimsKey(const KeyEvent &event) override;
    void windowFocusLost() override;
    void windowFocusRegained() override;

    void build();
    void useHotkey(const QString &name);
    void setPushToTalk(bool on);
    void startUnlessSuspended(bool pushToTalk);
    // The window's hotkey source hears keys: gestures are not suspended, or a hold that began
    // before ends.
    [[nodiscard]] bool windowListening() const;
    [[nodiscard]] bool windowEndingHold() const;
    [[nodiscard]] bool hotkeyModifierDown() const;

    QPointer<ViewContext> m_context;
    AppServices *m_services = nullptr;
    std::unique_ptr<AudioInputCatalog> m_audioInputs;
    std::unique_ptr<AudioSourceFactory> m_microphones;
    std::unique_ptr<AudioSpool> m_spool;
    bool m_complete = false;

    bool m_pushToTalk = false;
    bool m_gesturesSuspended = false;
    QString m_account;
    SavePathChooser m_chooseSavePath;

    std::unique_ptr<TranscriptionPipeline> m_pipeline;
    std::unique_ptr<RecordingController> m_recorder;
    std::unique_ptr<WindowHotkeySource> m_windowSource;
    std::unique_ptr<GlobalHotkeyKeeper> m_globalHotkey;
    std::unique_ptr<ToggleRecordingCommand> m_toggleCommand;
    // The window's keys and focus, for the in-window hotkey.
    std::unique_ptr<WindowKeyFilter> m_windowKeys;
};
