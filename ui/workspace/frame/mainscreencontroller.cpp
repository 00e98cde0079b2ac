/*
 * Owns the ViewContext for the main screen and builds it in classBegin from the AppServices
 * attached to the QML engine. If no services are found, the context stays null, and start,
 * navigate, openRecent and goHome then do nothing to it. The window width is reduced to a narrow
 * flag, which is passed on to the context only when it crosses the threshold. Navigation requests
 * go to the context's Navigation and also close the sidebar.
 */
#include "mainscreencontroller.h"

#include "appservices.h"
#include "navigation.h"
#include "workspace.h"

#include <QLocale>
#include <QQmlEngine>

MainScreenController::MainScreenController(QObject *parent)
    : QObject(parent)
{
}

MainScreenController::~MainScreenController() = default;

// Runs once, as QML creates the object; every other member depends on the context made here.
void MainScreenController::classBegin()
{
    AppServices *services = AppServices::of(this);
    if (!services) {
        qWarning("MainScreenController: no AppServices attached to this engine");
        return;
    }
    m_context = std::make_unique<ViewContext>(
        ViewContext::Outside{services->api(), services->store(), services->clock(), services->timers()});
    m_context->workspace().setLocale(QLocale::system());
    // Copies the controller's current narrow value, so the context starts in step with it; later
    // changes reach the context through setWindowWidth.
    m_context->setNarrowLayout(m_narrow);
    // The context is owned by the unique_ptr; C++ ownership stops the QML engine's garbage
    // collector from deleting it once it has been handed to QML.
    QQmlEngine::setObjectOwnership(m_context.get(), QQmlEngine::CppOwnership);
}

void MainScreenController::setWindowWidth(qreal width)
{
    // Widths that compare as fuzzily equal are treated as no change, so no signal is emitted for
    // them.
    if (qFuzzyCompare(m_windowWidth, width))
        return;
    m_windowWidth = width;
    emit windowWidthChanged();
    const bool narrow = isNarrow(width);
    // narrowLayoutChanged fires only when the width crosses the threshold, not on every resize.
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

// Loads the workspace first and only then refreshes its stats.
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
    // The sidebar closes even when there is no context.
    setSidebarOpen(false);
}

void MainScreenController::openRecent(const QString &noteId)
{
    if (m_context)
        m_context->navigation().openNoteInHome(noteId);
    setSidebarOpen(false);
}

// Unlike navigate and openRecent, this leaves the sidebar as it is.
void MainScreenController::goHome()
{
    if (m_context)
        m_context->navigation().goHome();
}
