/*
 * Holds the first-run state machine behind the QML screens. Each invokable action first checks
 * that it is allowed in the current step, then asks nextStep through go() with a snapshot of facts
 * (layout, key pick, hold result, demo state). The hold test and the demo recorder report their
 * changes through this object's own signals. Window keys drive the hold test and the keyboard tap
 * recording. startZubbing marks the account onboarded, collects the enabled modes and hands them
 * to the finished callback.
 */
#include "ui/onboarding/onboardingflow.h"

#include "ui/common/clock.h"
#include "ui/common/keyvaluestore.h"
#include "ui/capture/recording/recordingcontroller.h"
#include "ui/service/serviceapi.h"

using namespace Qt::StringLiterals;

OnboardingFlow::OnboardingFlow(const Dependencies &deps, std::function<void(const QList<ChosenMode> &)> finished,
                               QObject *parent)
    : QObject(parent)
    , m_service(deps.service)
    , m_store(deps.store)
    , m_clock(deps.clock)
    , m_finished(std::move(finished))
    , m_hold(deps.clock, deps.timers,
             [this] {
                 // A single signal serves both holdProgress and holdDone.
                 emit holdChanged();
             })
    , m_demo({deps.microphones, deps.service, deps.clock, deps.timers})
{
    // The recorder's signals are re-emitted under the flow's NOTIFY names, so QML binds only to
    // the flow.
    connect(&m_demo, &DemoRecorder::stateChanged, this, &OnboardingFlow::demoStateChanged);
    connect(&m_demo, &DemoRecorder::secondsChanged, this, &OnboardingFlow::demoSecondsChanged);
    connect(&m_demo, &DemoRecorder::transcriptChanged, this, &OnboardingFlow::demoTranscriptChanged);
    connect(&m_demo, &DemoRecorder::noteChanged, this, &OnboardingFlow::demoNoteChanged);
    connect(&m_demo, &DemoRecorder::microphoneRefused, this, [this] {
        // A refusal during a test sets the blocked flag; only a successful enableMicrophone clears
        // it again.
        setMicrophoneBlocked(true);
    });
}

OnboardingFlow::~OnboardingFlow() = default;

void OnboardingFlow::setNarrow(bool narrow)
{
    if (m_narrow == narrow)
        return;
    m_narrow = narrow;
    emit narrowChanged();
}

QString OnboardingFlow::pickedGlyph() const
{
    // Without a pick no glyph is shown, unlike testGlyph, which falls back to the default key.
    return m_pickedKey.isEmpty() ? QString() : hotkeyGlyph(m_pickedKey);
}

HotkeyName OnboardingFlow::testKey() const
{
    return m_pickedKey.isEmpty() ? QString::fromLatin1(DefaultHotkey) : m_pickedKey;
}

QString OnboardingFlow::demoState() const
{
    switch (m_demo.state()) {
    case DemoState::Idle:
        return u"idle"_s;
    case DemoState::Recording:
        return u"recording"_s;
    case DemoState::Transcribing:
        return u"transcribing"_s;
    case DemoState::Cleaning:
        return u"cleaning"_s;
    case DemoState::Done:
        return u"done"_s;
    }
    // Reached only for a value outside the enum.
    return u"idle"_s;
}

QString OnboardingFlow::demoTimerText() const
{
    return RecordingController::formatTimer(m_demo.seconds());
}

bool OnboardingFlow::keyPress(const KeyEvent &event)
{
    // Auto-repeated presses are ignored, so holding the key counts as one press. Only the test key
    // counts: the picked key, or the default one.
    if (event.autoRepeat || !matchesHotkey(event, testKey()))
        return false;
    switch (m_step) {
    case OnboardingStep::HoldTest:
        // The matching release arrives through keyRelease.
        m_hold.press();
        break;
    case OnboardingStep::ReadAloud:
    case OnboardingStep::FreeTest:
        // The narrow layout records with its on-screen button only.
        if (!m_narrow)
            m_demo.tap(m_step == OnboardingStep::FreeTest);
        break;
    default:
        break;
    }
    // The key is never suppressed, whatever it started.
    return false;
}

void OnboardingFlow::keyRelease(const KeyEvent &event)
{
    // The keyboard's auto-repeat also sends releases while the key is still held.
    if (m_step == OnboardingStep::HoldTest && !event.autoRepeat && matchesHotkey(event, testKey()))
        m_hold.release();
}

void OnboardingFlow::setUp()
{
    go(StepAction::SetUp);
}

void OnboardingFlow::pickKey(const QString &name)
{
    // Empty names and picks outside the key-pick step are ignored.
    if (m_step != OnboardingStep::KeyPick || name.isEmpty())
        return;
    // The store and the service are updated even when the name equals the current pick; only the
    // signal is skipped.
    saveHotkey(m_store, name);
    m_service.setHotkey(name, this);
    if (m_pickedKey != name) {
        m_pickedKey = name;
        emit pickedKeyChanged();
    }
}

void OnboardingFlow::differentKey()
{
    // There is nothing to clear without a pick.
    if (m_step != OnboardingStep::KeyPick || m_pickedKey.isEmpty())
        return;
    m_pickedKey.clear();
    emit pickedKeyChanged();
}

void OnboardingFlow::next()
{
    go(StepAction::Next);
}

void OnboardingFlow::enableMicrophone()
{
    if (m_step != OnboardingStep::Microphone)
        return;
    // On refusal the flow stays on the microphone step with the blocked flag set.
    if (!m_demo.requestMicrophone()) {
        setMicrophoneBlocked(true);
        return;
    }
    // The flag is cleared before moving on, so the test screen never shows an old refusal.
    setMicrophoneBlocked(false);
    go(StepAction::MicrophoneGranted);
}

void OnboardingFlow::skip()
{
    go(StepAction::Skip);
}

void OnboardingFlow::retryDemo()
{
    // Only a finished test can be redone; a recording or processing run is left alone.
    if ((m_step == OnboardingStep::ReadAloud || m_step == OnboardingStep::FreeTest)
        && m_demo.state() == DemoState::Done)
        m_demo.reset();
}

void OnboardingFlow::toggleDemo()
{
    if (m_step != OnboardingStep::ReadAloud && m_step != OnboardingStep::FreeTest)
        return;
    // Any state other than Recording starts a new recording.
    if (m_demo.state() == DemoState::Recording)
        m_demo.stop(m_step == OnboardingStep::FreeTest);
    else
        m_demo.start();
}

void OnboardingFlow::togglePreset(int row)
{
    // Out-of-range rows are dropped by the model itself.
    if (m_step == OnboardingStep::Modes)
        m_presets.toggle(row);
}

void OnboardingFlow::openForm()
{
    if (m_formOpen)
        return;
    m_formOpen = true;
    emit formChanged();
}

void OnboardingFlow::closeForm()
{
    if (!m_formOpen)
        return;
    m_formOpen = false;
    emit formChanged();
}

void OnboardingFlow::setFormEmoji(const QString &text)
{
    // For example, "ab" keeps only "b".
    const QString kept = lastCodePoint(text);
    // Emitted even when unchanged, so a field showing more than one character is reset.
    m_formEmoji = kept;
    emit formChanged();
}

void OnboardingFlow::setFormName(const QString &name)
{
    if (m_formName == name)
        return;
    m_formName = name;
    emit formChanged();
}

void OnboardingFlow::setFormPrompt(const QString &prompt)
{
    if (m_formPrompt == prompt)
        return;
    m_formPrompt = prompt;
    emit formChanged();
}

void OnboardingFlow::addCustomMode()
{
    const auto preset = customPreset(m_formEmoji, m_formName, m_formPrompt, m_clock.nowMs());
    // With a blank name nothing is added, and the form stays open with its text.
    if (!preset)
        return;
    m_presets.append(*preset);
    // The cleared fields and the closed form share one formChanged.
    m_formEmoji.clear();
    m_formName.clear();
    m_formPrompt.clear();
    m_formOpen = false;
    emit formChanged();
}

void OnboardingFlow::startZubbing()
{
    if (m_step != OnboardingStep::Modes)
        return;
    // The service is told before the step changes.
    m_service.markOnboarded(this);
    // The modes are read before go(), and the callback runs after stepChanged, so listeners
    // already see Finished.
    const QList<ChosenMode> chosen = chosenModes(m_presets.presets());
    go(StepAction::StartZubbing);
    if (m_finished)
        m_finished(chosen);
}

StepFacts OnboardingFlow::facts() const
{
    return {m_narrow, !m_pickedKey.isEmpty(), m_hold.done(), m_demo.state()};
}

void OnboardingFlow::go(StepAction action)
{
    // The facts are a snapshot of now. When the action is not allowed, the step stays and no
    // signal is sent.
    const auto to = nextStep(m_step, action, facts());
    if (!to)
        return;
    m_step = *to;
    // Each test starts afresh, and the microphone is let go outside the microphone and
    // test steps.
    if (m_step == OnboardingStep::ReadAloud || m_step == OnboardingStep::FreeTest || !mayHoldMicrophone(m_step))
        m_demo.reset();
    emit stepChanged();
}

void OnboardingFlow::setMicrophoneBlocked(bool blocked)
{
    if (m_microphoneBlocked == blocked)
        return;
    m_microphoneBlocked = blocked;
    emit microphoneBlockedChanged();
}
