#pragma once

#include "ui/onboarding/demorecorder.h"
#include "ui/onboarding/holdtest.h"
#include "ui/capture/hotkey/hotkeyname.h"
#include "ui/onboarding/onboardingsteps.h"
#include "ui/onboarding/presetlistmodel.h"
#include "ui/onboarding/presets.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

class AudioSourceFactory;
class Clock;
class KeyValueStore;
class ServiceApi;
class TimerFactory;

// The first-run flow's state and rules: the step shown, the picked key, the hold test, the
// test recorder, the modes on offer and the custom-mode form. Discarded when it ends.
class OnboardingFlow : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by OnboardingController")
    Q_PROPERTY(int step READ step NOTIFY stepChanged)
    Q_PROPERTY(bool narrow READ narrow NOTIFY narrowChanged)
    Q_PROPERTY(QString pickedKey READ pickedKey NOTIFY pickedKeyChanged)
    Q_PROPERTY(QString pickedGlyph READ pickedGlyph NOTIFY pickedKeyChanged)
    // The key the hold and tap tests listen to: the picked key, or "Meta" without a pick.
    Q_PROPERTY(QString testGlyph READ testGlyph NOTIFY pickedKeyChanged)
    Q_PROPERTY(double holdProgress READ holdProgress NOTIFY holdChanged)
    Q_PROPERTY(bool holdDone READ holdDone NOTIFY holdChanged)
    // "idle", "recording", "transcribing", "cleaning" or "done".
    Q_PROPERTY(QString demoState READ demoState NOTIFY demoStateChanged)
    Q_PROPERTY(int demoSeconds READ demoSeconds NOTIFY demoSecondsChanged)
    Q_PROPERTY(QString demoTimerText READ demoTimerText NOTIFY demoSecondsChanged)
    Q_PROPERTY(QString demoTranscript READ demoTranscript NOTIFY demoTranscriptChanged)
    Q_PROPERTY(QString demoNote READ demoNote NOTIFY demoNoteChanged)
    Q_PROPERTY(bool microphoneBlocked READ microphoneBlocked NOTIFY microphoneBlockedChanged)
    Q_PROPERTY(PresetListModel *presets READ presets CONSTANT)
    Q_PROPERTY(bool formOpen READ formOpen NOTIFY formChanged)
    Q_PROPERTY(QString formEmoji READ formEmoji WRITE setFormEmoji NOTIFY formChanged)
    Q_PROPERTY(QString formName READ formName WRITE setFormName NOTIFY formChanged)
    Q_PROPERTY(QString formPrompt READ formPrompt WRITE setFormPrompt NOTIFY formChanged)

public:
    struct Dependencies
    {
        ServiceApi &service;
        KeyValueStore &store;
        AudioSourceFactory &microphones;
        Clock &clock;
        TimerFactory &timers;
    };

    OnboardingFlow(const Dependencies &deps, std::function<void(const QList<ChosenMode> &)> finished,
                   QObject *parent = nullptr);
    ~OnboardingFlow() override;

    [[nodiscard]] OnboardingStep currentStep() const { return m_step; }
    [[nodiscard]] int step() const { return int(m_step); }
    [[nodiscard]] bool narrow() const { return m_narrow; }
    void setNarrow(bool narrow);
    [[nodiscard]] QString pickedKey() const { return m_pickedKey; }
    [[nodiscard]] QString pickedGlyph() const;
    [[nodiscard]] HotkeyName testKey() const;
    [[nodiscard]] QString testGlyph() const { return hotkeyGlyph(testKey()); }
    [[nodiscard]] double holdProgress() const { return m_hold.progress(); }
    [[nodiscard]] bool holdDone() const { return m_hold.done(); }
    [[nodiscard]] QString demoState() const;
    [[nodiscard]] int demoSeconds() const { return m_demo.seconds(); }
    [[nodiscard]] QString demoTimerText() const;
    [[nodiscard]] QString demoTranscript() const { return m_demo.transcript(); }
    [[nodiscard]] QString demoNote() const { return m_demo.note(); }
    [[nodiscard]] bool microphoneBlocked() const { return m_microphoneBlocked; }
    [[nodiscard]] PresetListModel *presets() { return &m_presets; }
    [[nodiscard]] bool formOpen() const { return m_formOpen; }
    [[nodiscard]] QString formEmoji() const { return m_formEmoji; }
    void setFormEmoji(const QString &text);
    [[nodiscard]] QString formName() const { return m_formName; }
    void setFormName(const QString &name);
    [[nodiscard]] QString formPrompt() const { return m_formPrompt; }
    void setFormPrompt(const QString &prompt);
    [[nodiscard]] DemoRecorder &demo() { return m_demo; }

    // The window's keys while the flow is shown (the key pick has its own control). True
    // when the key's default action is to be suppressed.
    bool keyPress(const KeyEvent &event);
    void keyRelease(const KeyEvent &event);

    Q_INVOKABLE void setUp();
    // A key accepted on the key-pick step: stored, sent to the profile, shown.
    Q_INVOKABLE void pickKey(const QString &name);
    // "Different key": the pick leaves the screen; what was stored stays.
    Q_INVOKABLE void differentKey();
    Q_INVOKABLE void next();
    Q_INVOKABLE void enableMicrophone();
    Q_INVOKABLE void skip();
    // "Redo" and "Try again": the test starts over.
    Q_INVOKABLE void retryDemo();
    // The on-screen record button of the narrow layout.
    Q_INVOKABLE void toggleDemo();
    Q_INVOKABLE void togglePreset(int row);
    Q_INVOKABLE void openForm();
    Q_INVOKABLE void closeForm();
    Q_INVOKABLE void addCustomMode();
    Q_INVOKABLE void startZubbing();

signals:
    void stepChanged();
    void narrowChanged();
    void pickedKeyChanged();
    void holdChanged();
    void demoStateChanged();
    void demoSecondsChanged();
    void demoTranscriptChanged();
    void demoNoteChanged();
    void microphoneBlockedChanged();
    void formChanged();

private:
    void go(StepAction action);
    void setMicrophoneBlocked(bool blocked);
    [[nodiscard]] StepFacts facts() const;

    ServiceApi &m_service;
    KeyValueStore &m_store;
    Clock &m_clock;
    std::function<void(const QList<ChosenMode> &)> m_finished;

    OnboardingStep m_step = OnboardingStep::Welcome;
    bool m_narrow = false;
    QString m_pickedKey;
    HoldTest m_hold;
    DemoRecorder m_demo;
    bool m_microphoneBlocked = false;
    PresetListModel m_presets;
    bool m_formOpen = false;
    QString m_formEmoji;
    QString m_formName;
    QString m_formPrompt;
};
