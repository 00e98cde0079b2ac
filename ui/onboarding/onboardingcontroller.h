#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "ui/capture/capturecontroller.h"
#include "ui/onboarding/onboardingflow.h"
#include "ui/auth/sessiongate.h"
#include "ui/capture/windowkeyfilter.h"
#include "ui/workspace/model/workspace.h"

class AppServices;
class AudioSourceFactory;
class ServiceApi;

// Onboarding inside the main screen: makes the flow from the engine's services, feeds it the
// window's keys, keeps the main screen's own recording gestures (in the window and
// system-wide) quiet while it shows, and completes onboarding in the main screen when the
// flow ends. Without a main screen around it (gate, capture and workspace unset) the flow
// still runs; it then completes nothing.
class OnboardingController : public QQuickItem, private WindowKeyListener
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(OnboardingFlow *flow READ flow NOTIFY readyChanged)
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY windowWidthChanged)
    Q_PROPERTY(SessionGate *gate READ gate WRITE setGate NOTIFY gateChanged)
    Q_PROPERTY(CaptureController *capture READ capture WRITE setCapture NOTIFY captureChanged)
    Q_PROPERTY(Workspace *workspace READ workspace WRITE setWorkspace NOTIFY workspaceChanged)

public:
    // The window width up to which the narrow layout applies.
    static constexpr qreal NarrowMaxWidth = 767;

    explicit OnboardingController(QQuickItem *parent = nullptr);
    ~OnboardingController() override;

    // Replaces the system default microphone (before the component completes).
    void setAudioSourceFactory(AudioSourceFactory *factory);

    [[nodiscard]] OnboardingFlow *flow() const { return m_flow.get(); }
    [[nodiscard]] qreal windowWidth() const { return m_windowWidth; }
    void setWindowWidth(qreal width);
    [[nodiscard]] SessionGate *gate() const { return m_gate; }
    void setGate(SessionGate *gate);
    [[nodiscard]] CaptureController *capture() const { return m_capture; }
    void setCapture(CaptureController *capture);
    [[nodiscard]] Workspace *workspace() const { return m_workspace; }
    void setWorkspace(Workspace *workspace);

signals:
    void readyChanged();
    void windowWidthChanged();
    void gateChanged();
    void captureChanged();
    void workspaceChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    // The window's keys, whichever control has the focus, go to the flow.
    bool keyPressed(const KeyEvent &event) override;
    void keyReleased(const KeyEvent &event) override;
    void finish(const QList<ChosenMode> &modes);

    AppServices *m_services = nullptr;
    std::unique_ptr<AudioSourceFactory> m_microphones;
    std::unique_ptr<ServiceApi> m_service;
    std::unique_ptr<OnboardingFlow> m_flow;
    std::unique_ptr<WindowKeyFilter> m_keys;
    QPointer<SessionGate> m_gate;
    QPointer<CaptureController> m_capture;
    QPointer<Workspace> m_workspace;
    qreal m_windowWidth = 1100;
};
