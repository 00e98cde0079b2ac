/*
 * Builds the onboarding flow once the QML component completes, using the AppServices found for
 * this item, and hands it the window's key events through a WindowKeyFilter that calls back into
 * this class. While a capture controller is set, its gestures stay suspended. They are given back
 * when the controller is replaced, when the flow finishes, or when this item is destroyed. When
 * the flow ends, the store, workspace, gate and capture are bundled into an OnboardingCompletion,
 * and completeOnboarding runs later as a queued call on the workspace.
 */
#include "ui/onboarding/onboardingcontroller.h"

#include "ui/service/appservices.h"
#include "ui/capture/capturecontroller.h"
#include "ui/onboarding/completeonboarding.h"
#include "ui/capture/audio/qtaudiosource.h"
#include "ui/service/serviceapi.h"
#include "ui/auth/sessiongate.h"
#include "ui/capture/windowkeyfilter.h"
#include "ui/workspace/model/workspace.h"

namespace {

// The system default input, unless another microphone has been put in its place.
class ChosenMicrophone final : public AudioSourceFactory
{
public:
    // The choice is made on every create() call, not when the factory is set. The chosen factory
    // is not owned here, so it must outlive its use.
    std::unique_ptr<AudioSource> create() override { return chosen ? chosen->create() : system.create(); }
    AudioSourceFactory *chosen = nullptr;
    QtAudioSourceFactory system;
};

} // namespace

OnboardingController::OnboardingController(QQuickItem *parent)
    : QQuickItem(parent)
    , m_microphones(std::make_unique<ChosenMicrophone>())
{
    // The item only coordinates and draws nothing itself.
    setFlag(ItemHasContents, false);
}

OnboardingController::~OnboardingController()
{
    // The key filter is dropped first. If the capture controller was destroyed already, the
    // QPointer is null and nothing is called.
    m_keys.reset();
    if (m_capture)
        m_capture->setGesturesSuspended(false);
}

void OnboardingController::setAudioSourceFactory(AudioSourceFactory *factory)
{
    // The cast holds because the constructor always stores a ChosenMicrophone here.
    static_cast<ChosenMicrophone *>(m_microphones.get())->chosen = factory;
}

void OnboardingController::setWindowWidth(qreal width)
{
    if (qFuzzyCompare(m_windowWidth, width))
        return;
    m_windowWidth = width;
    emit windowWidthChanged();
    // Before componentComplete there is no flow yet; the stored width is applied when the flow is
    // made. For example, 767 gives the narrow layout and 768 the wide one.
    if (m_flow)
        m_flow->setNarrow(m_windowWidth <= NarrowMaxWidth);
}

void OnboardingController::setGate(SessionGate *gate)
{
    if (m_gate == gate)
        return;
    m_gate = gate;
    emit gateChanged();
}

void OnboardingController::setCapture(CaptureController *capture)
{
    if (m_capture == capture)
        return;
    // The previous controller gets its gestures back, so it does not stay suspended after being
    // swapped out.
    if (m_capture)
        m_capture->setGesturesSuspended(false);
    m_capture = capture;
    // The hold and tap tests must not start real recordings underneath.
    if (m_capture)
        m_capture->setGesturesSuspended(true);
    emit captureChanged();
}

void OnboardingController::setWorkspace(Workspace *workspace)
{
    if (m_workspace == workspace)
        return;
    m_workspace = workspace;
    emit workspaceChanged();
}

void OnboardingController::componentComplete()
{
    QQuickItem::componentComplete();
    m_services = AppServices::of(this);
    // Without services, flow() stays null, the key handlers do nothing and readyChanged is never
    // emitted.
    if (!m_services) {
        qWarning("OnboardingController: no AppServices attached to this engine; onboarding is off");
        return;
    }
    AppServices &services = *m_services;
    // Declared before m_flow, so it is destroyed after it; the flow's references to it and to
    // m_microphones stay valid for its whole life.
    m_service = std::make_unique<ServiceApi>(services.api());
    m_flow = std::make_unique<OnboardingFlow>(
        OnboardingFlow::Dependencies{*m_service, services.store(), *m_microphones, services.clock(), services.timers()},
        [this](const QList<ChosenMode> &modes) {
            // The flow is owned here, so the captured this cannot dangle when the callback runs.
            finish(modes);
        });
    m_flow->setNarrow(m_windowWidth <= NarrowMaxWidth);
    // The controller is its own key listener through its private base.
    m_keys = std::make_unique<WindowKeyFilter>(static_cast<WindowKeyListener &>(*this));
    // window() may still be null at this point; itemChange starts watching again whenever the item
    // moves to another window.
    m_keys->watch(window());
    // readyChanged is the NOTIFY signal of the flow property, so QML picks up the new flow.
    emit readyChanged();
}

bool OnboardingController::keyPressed(const KeyEvent &event)
{
    // OnboardingFlow::keyPress returns false in every case, so no key is suppressed here.
    return m_flow && m_flow->keyPress(event);
}

void OnboardingController::keyReleased(const KeyEvent &event)
{
    if (m_flow)
        m_flow->keyRelease(event);
}

void OnboardingController::itemChange(ItemChange change, const ItemChangeData &value)
{
    // value.window is the new window, which may be null when the item leaves its scene.
    if (change == ItemSceneChange && m_keys)
        m_keys->watch(value.window);
    QQuickItem::itemChange(change, value);
}

void OnboardingController::finish(const QList<ChosenMode> &modes)
{
    // Gate and capture may be null here; the callbacks below check them when they run.
    if (!m_services || !m_workspace)
        return;
    OnboardingCompletion completion{
        m_services->store(),
        *m_workspace,
        [gate = m_gate] {
            if (gate)
                gate->endOnboarding();
        },
        [capture = m_capture] {
            return capture ? capture->hotkey() : QString();
        },
        [capture = m_capture] {
            if (capture)
                capture->reloadHotkey();
        },
    };
    // The flow is done, so the main screen's gestures are given back before completion starts.
    if (m_capture)
        m_capture->setGesturesSuspended(false);
    // After the flow has returned: ending onboarding takes this screen, and the flow, away.
    QMetaObject::invokeMethod(
        m_workspace.data(),
        [completion, modes] {
            completeOnboarding(completion, modes);
        },
        Qt::QueuedConnection);
}
