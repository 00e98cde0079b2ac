#include "ui/mainscreen/mainscreencontroller.h"

#include "ui/service/appservices.h"
#include "ui/capture/audio/audioinputs.h"
#include "ui/workspace/frame/navigation.h"
#include "ui/workspace/model/workspace.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QQmlEngine>

namespace {
// Whether the control with the keyboard wants Escape for itself, asked the way Qt asks a
// control before it lets a shortcut have a key: a field that drops what was typed says yes.
bool focusClaimsEscape()
{
    QObject *focus = QGuiApplication::focusObject();
    if (!focus)
        return false;
    QKeyEvent ask(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
    ask.ignore();
    QCoreApplication::sendEvent(focus, &ask);
    return ask.isAccepted();
}
} // namespace

MainScreenController::MainScreenController(QObject *parent)
    : FrameScreen(parent)
{ }

MainScreenController::~MainScreenController() = default;

void MainScreenController::classBegin()
{
    AppServices *services = AppServices::of(this);
    if (!services) {
        qWarning("MainScreenController: no AppServices attached to this engine");
        return;
    }
    m_context = std::make_unique<ViewContext>(
        ViewContext::Dependencies{services->api(), services->store(), services->clock(), services->timers()});
    m_context->workspace().setLocale(QLocale::system());
    m_context->setNarrowLayout(m_narrow);
    m_audioInputs = std::make_unique<QtAudioInputCatalog>();
    m_context->setAudioInputs(m_audioInputs.get());
    // The screen's Escape rule comes after the fields: the window's key filter asks it
    // before any control has seen the key.
    m_context->navigation().setFocusClaimsEscape(focusClaimsEscape);
    QQmlEngine::setObjectOwnership(m_context.get(), QQmlEngine::CppOwnership);
}

void MainScreenController::setWindowWidth(qreal width)
{
    if (qFuzzyCompare(m_windowWidth, width))
        return;
    m_windowWidth = width;
    emit windowWidthChanged();
    const bool narrow = isNarrow(width);
    if (narrow != m_narrow) {
        m_narrow = narrow;
        if (m_context)
            m_context->setNarrowLayout(narrow);
        emit narrowLayoutChanged();
    }
}

void MainScreenController::setSidebarOpen(bool open)
{
    if (m_sidebarOpen == open)
        return;
    m_sidebarOpen = open;
    emit sidebarOpenChanged();
}

void MainScreenController::start()
{
    if (!m_context)
        return;
    m_context->workspace().loadWorkspace();
    m_context->workspace().refreshStats();
}

void MainScreenController::navigate(ViewIds::ViewId view)
{
    if (m_context)
        m_context->navigation().show(view);
    setSidebarOpen(false);
}

void MainScreenController::openRecent(const QString &noteId)
{
    if (m_context)
        m_context->workspace().openNoteInHome(noteId);
    setSidebarOpen(false);
}

void MainScreenController::goHome()
{
    if (m_context)
        m_context->navigation().goHome();
}
