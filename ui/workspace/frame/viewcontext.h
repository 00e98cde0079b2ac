#pragma once

#include <QObject>
#include <memory>

class ApiClient;
class AudioInputList;
class CaptureState;
class Clock;
class KeyValueStore;
class ModeController;
class Navigation;
class NoteAskPanelController;
class ServiceApi;
class TimerFactory;
class Workspace;

// The parts of one main screen, built together and living as long as it: the workspace
// (data), the navigation, the capture state and the modes, with the outside world they use.
// The frame hands it to every view; a view's controller takes from it exactly the parts it
// uses and keeps no reference to the whole.
class ViewContext : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("capturestate.h")
    Q_MOC_INCLUDE("modecontroller.h")
    Q_MOC_INCLUDE("navigation.h")
    Q_MOC_INCLUDE("noteaskpanelcontroller.h")
    Q_MOC_INCLUDE("workspace.h")
    Q_PROPERTY(Workspace *workspace READ workspacePtr CONSTANT)
    Q_PROPERTY(Navigation *navigation READ navigationPtr CONSTANT)
    Q_PROPERTY(CaptureState *capture READ capturePtr CONSTANT)
    Q_PROPERTY(ModeController *modes READ modesPtr CONSTANT)
    // The note view's ask panel: its conversations outlive the note view.
    Q_PROPERTY(NoteAskPanelController *noteAsk READ noteAskPtr CONSTANT)
    // The window is narrow: views stack their columns (set by the main screen).
    Q_PROPERTY(bool narrowLayout READ narrowLayout NOTIFY narrowLayoutChanged)

public:
    // The outside world the parts reach through: the service, this machine's store, the
    // clock and the timers.
    struct Dependencies
    {
        ApiClient &api;
        KeyValueStore &store;
        Clock &clock;
        TimerFactory &timers;
    };

    explicit ViewContext(const Dependencies &deps, QObject *parent = nullptr);
    ~ViewContext() override;

    [[nodiscard]] Workspace &workspace() const { return *m_workspace; }
    [[nodiscard]] Navigation &navigation() const { return *m_navigation; }
    [[nodiscard]] CaptureState &capture() const { return *m_capture; }
    [[nodiscard]] ModeController &modes() const { return *m_modes; }
    [[nodiscard]] NoteAskPanelController &noteAsk() const { return *m_noteAsk; }
    [[nodiscard]] ServiceApi &service() const { return *m_service; }
    [[nodiscard]] Clock &clock() const { return m_clock; }
    [[nodiscard]] TimerFactory &timers() const { return m_timers; }
    [[nodiscard]] bool narrowLayout() const { return m_narrow; }
    void setNarrowLayout(bool narrow);
    // The microphones Settings offers. The main screen owns the list and hands it over once;
    // null where nothing lists microphones.
    [[nodiscard]] AudioInputList *audioInputs() const { return m_audioInputs; }
    void setAudioInputs(AudioInputList *inputs) { m_audioInputs = inputs; }

    // A view's "Log out": the main screen's session gate signs out.
    Q_INVOKABLE void requestLogOut();

signals:
    void narrowLayoutChanged();
    void logOutRequested();

private:
    Workspace *workspacePtr() const { return m_workspace.get(); }
    Navigation *navigationPtr() const { return m_navigation.get(); }
    CaptureState *capturePtr() const { return m_capture.get(); }
    ModeController *modesPtr() const { return m_modes.get(); }
    NoteAskPanelController *noteAskPtr() const { return m_noteAsk.get(); }

    Clock &m_clock;
    TimerFactory &m_timers;
    std::unique_ptr<ServiceApi> m_service;
    std::unique_ptr<Workspace> m_workspace;
    std::unique_ptr<Navigation> m_navigation;
    std::unique_ptr<CaptureState> m_capture;
    std::unique_ptr<ModeController> m_modes;
    std::unique_ptr<NoteAskPanelController> m_noteAsk;
    AudioInputList *m_audioInputs = nullptr;
    bool m_narrow = false;
};
