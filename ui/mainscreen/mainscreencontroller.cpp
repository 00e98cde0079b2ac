/*
 * Drives the main screen around its ViewContext, which classBegin builds from the engine's
 * AppServices and hands the system microphone list and the Escape rule before subscribing to the
 * shell's menu shortcut event. Menu actions reach the screen through a shared MenuSubscription
 * that the callbacks hold only weakly; the destructor detaches it, so a late callback finds no
 * screen. Width changes recompute the narrow layout and pass it to the context. Navigation and
 * recent-note actions also close the sidebar. Every action needs classBegin to have found
 * AppServices, since without a context they do nothing.
 */
#include "ui/mainscreen/mainscreencontroller.h"

#include "ui/service/appservices.h"
#include "ui/capture/audio/audioinputs.h"
#include "ui/workspace/frame/navigation.h"
#include "ui/workspace/model/workspace.h"
#include "ui/workspace/frame/viewtable.h"
#include "ui/common/keys/appshortcuts.h"
#include "ui/common/shellbridge.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QQmlEngine>
#include <optional>

namespace {
// Whether the control with the keyboard wants Escape for itself, asked the way Qt asks a
// control before it lets a shortcut have a key: a field that drops what was typed says yes.
bool focusClaimsEscape()
{
    // With nothing focused, no control can claim Escape.
    QObject *focus = QGuiApplication::focusObject();
    if (!focus)
        return false;
    // A freshly built event starts out accepted, so it is ignored first: only a control that
    // accepts the override turns the answer into yes.
    QKeyEvent ask(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
    ask.ignore();
    QCoreApplication::sendEvent(focus, &ask);
    return ask.isAccepted();
}
} // namespace

// Shared between the controller and the shell's callbacks: `screen` is cleared when the controller
// goes, and `id` is filled only once the shell answers the listen request.
struct MainScreenController::MenuSubscription
{
    ShellBridge *shell = nullptr;
    MainScreenController *screen = nullptr;
    std::optional<int> id;
};

MainScreenController::MainScreenController(QObject *parent)
    : FrameScreen(parent)
{ }

MainScreenController::~MainScreenController()
{
    if (!m_menu)
        return;
    // Callbacks still queued after this see no screen and do nothing.
    m_menu->screen = nullptr;
    // Without an id the shell has not answered yet; the answer callback then finds no screen and
    // unlistens itself.
    if (m_menu->id)
        m_menu->shell->unlisten(QString::fromLatin1(keys::AppShortcutEvent), *m_menu->id);
}

void MainScreenController::listenToMenu()
{
    AppServices *services = AppServices::of(this);
    // Without AppServices `m_menu` stays null and the destructor returns at once.
    if (!services)
        return;
    m_menu = std::make_shared<MenuSubscription>();
    m_menu->shell = &services->shell();
    m_menu->screen = this;
    const std::weak_ptr<MenuSubscription> weak = m_menu;
    const QString event = QString::fromLatin1(keys::AppShortcutEvent);
    m_menu->shell->listen(
        event,
        [weak](const QJsonValue &payload) {
            if (const auto menu = weak.lock(); menu && menu->screen)
                menu->screen->menuAsked(payload.toString());
        },
        [weak, event, shell = m_menu->shell](const ShellResult &result) {
            // Only a numeric JSON answer is a subscription id; any other result leaves `id` empty,
            // so nothing is unlistened later.
            const QJsonValue *id = std::get_if<QJsonValue>(&result);
            if (!id || !id->isDouble())
                return;
            const auto menu = weak.lock();
            if (!menu || !menu->screen) {
                // The screen went before the shell answered: nothing may stay subscribed.
                shell->unlisten(event, id->toInt());
                return;
            }
            menu->id = id->toInt();
        });
}

void MainScreenController::menuAsked(const QString &action)
{
    // While the first-run flow covers the frame, menu view entries are dropped.
    if (!m_viewKeysActive)
        return;
    // The first view whose key equals the action is shown; an action naming no view does nothing.
    for (const ViewEntry &view : viewTable()) {
        if (view.key == action) {
            navigate(view.id);
            return;
        }
    }
}

void MainScreenController::setViewKeysActive(bool active)
{
    if (m_viewKeysActive == active)
        return;
    m_viewKeysActive = active;
    emit viewKeysActiveChanged();
}

QVariantList MainScreenController::viewSequences(const QString &viewKey) const
{
    QVariantList out;
    // An unknown view key yields an empty list, and empty slots in a row's sequences are skipped.
    if (const keys::AppShortcut *row = keys::appShortcut(viewKey.toStdString())) {
        for (std::string_view sequence : row->sequences) {
            if (!sequence.empty())
                out << QString::fromUtf8(sequence.data(), qsizetype(sequence.size()));
        }
    }
    return out;
}

void MainScreenController::classBegin()
{
    AppServices *services = AppServices::of(this);
    if (!services) {
        qWarning("MainScreenController: no AppServices attached to this engine");
        return;
    }
    // QML calls classBegin before it assigns properties, so `m_narrow` still holds its default
    // here; later width changes reach the context through setWindowWidth.
    m_context = std::make_unique<ViewContext>(
        ViewContext::Dependencies{services->api(), services->store(), services->clock(), services->timers()});
    m_context->workspace().setLocale(QLocale::system());
    m_context->setNarrowLayout(m_narrow);
    m_audioInputs = std::make_unique<QtAudioInputCatalog>();
    m_context->setAudioInputs(m_audioInputs.get());
    // The screen's Escape rule comes after the fields: the window's key filter asks it
    // before any control has seen the key.
    m_context->navigation().setFocusClaimsEscape(focusClaimsEscape);
    // The context is owned by `m_context`, so QML's collector must never delete it.
    QQmlEngine::setObjectOwnership(m_context.get(), QQmlEngine::CppOwnership);
    listenToMenu();
}

void MainScreenController::setWindowWidth(qreal width)
{
    // Near-equal widths change nothing and emit no signal.
    if (qFuzzyCompare(m_windowWidth, width))
        return;
    m_windowWidth = width;
    emit windowWidthChanged();
    // With NarrowMaxWidth at 767, a width of 767 is narrow and 768 is not; narrowLayoutChanged
    // fires only when the width crosses that line.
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
    // No context means no AppServices were found, so nothing is loaded.
    if (!m_context)
        return;
    m_context->workspace().loadWorkspace();
    m_context->workspace().refreshStats();
}

void MainScreenController::navigate(ViewIds::ViewId view)
{
    if (m_context)
        m_context->navigation().show(view);
    // The sidebar closes even when there is no context to navigate.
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
