#include "mainscreencontroller.h"

#include "appservices.h"
#include "workspace.h"

#include <QLocale>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

MainScreenController::MainScreenController(QObject *parent)
    : QObject(parent)
{
}

MainScreenController::~MainScreenController() = default;

void MainScreenController::classBegin()
{
    AppServices *services = AppServices::of(this);
    if (!services) {
        qWarning("MainScreenController: no AppServices attached to this engine");
        return;
    }
    m_workspace = std::make_unique<Workspace>(
        Workspace::Dependencies{services->api(), services->store(), services->clock(), services->timers()});
    m_workspace->setLocale(QLocale::system());
    QQmlEngine::setObjectOwnership(m_workspace.get(), QQmlEngine::CppOwnership);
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
    if (!m_workspace)
        return;
    m_workspace->loadWorkspace();
    m_workspace->refreshStats();
}

void MainScreenController::navigate(const QString &view)
{
    if (m_workspace)
        m_workspace->navigate(view);
    setSidebarOpen(false);
}

void MainScreenController::openRecent(const QString &noteId)
{
    if (m_workspace) {
        m_workspace->openNote(noteId);
        m_workspace->setView(u"home"_s);
    }
    setSidebarOpen(false);
}

void MainScreenController::goHome()
{
    if (m_workspace)
        m_workspace->goHome();
}
