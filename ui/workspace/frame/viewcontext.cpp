#include "ui/workspace/frame/viewcontext.h"

#include "ui/capturestate/capturestate.h"
#include "ui/workspace/model/modecontroller.h"
#include "ui/workspace/frame/navigation.h"
#include "ui/workspace/views/ask/noteaskpanelcontroller.h"
#include "ui/service/serviceapi.h"
#include "ui/workspace/model/workspace.h"

ViewContext::ViewContext(const Dependencies &deps, QObject *parent)
    : QObject(parent)
    , m_clock(deps.clock)
    , m_timers(deps.timers)
    , m_service(std::make_unique<ServiceApi>(deps.api))
    , m_workspace(std::make_unique<Workspace>(Workspace::Dependencies{deps.api, deps.store, deps.clock, deps.timers}))
    , m_navigation(std::make_unique<Navigation>(*m_workspace))
    , m_capture(std::make_unique<CaptureState>())
    , m_modes(std::make_unique<ModeController>(
          ModeController::Dependencies{*m_workspace, *m_navigation, *m_service, deps.clock}))
    , m_noteAsk(std::make_unique<NoteAskPanelController>(*m_service, *m_navigation))
{
    m_navigation->setModePickerEscape([this] {
        return m_modes->dismiss();
    });
}

ViewContext::~ViewContext()
{
    // The modes and the navigation watch the workspace: they go before it.
    m_noteAsk.reset();
    m_modes.reset();
    m_navigation.reset();
}

void ViewContext::setNarrowLayout(bool narrow)
{
    if (m_narrow == narrow)
        return;
    m_narrow = narrow;
    emit narrowLayoutChanged();
}

void ViewContext::requestLogOut()
{
    // A deletion still open to undo goes now, while the token that may send it is there.
    m_workspace->sendPendingDelete();
    emit logOutRequested();
}
