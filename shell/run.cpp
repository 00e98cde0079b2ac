/*
 * Builds and runs the whole shell in one function, in an order that later steps rely on. The
 * single-instance check comes before any window, and the local service starts early. The scene
 * graph is chosen before the QML engine, then the main window, the router, the shared services and
 * the tray are set up. Every object lives on this stack and is captured by reference in callbacks,
 * so all of them stay valid until QApplication::exec returns.
 */
#include "shell/run.h"

#include "ui/service/appservices.h"
#include "shell/channel/builtincommands.h"
#include "shell/channel/channelshellbridge.h"
#include "ui/common/clock.h"
#include "shell/app/firstscreengate.h"
#include "shell/shortcuts/globalshortcutservice.h"
#include "shell/config/startupfoundation.h"
#include "shell/shortcuts/platformshortcutbackend.h"
#include "ui/router/screenrouter.h"
#include "ui/common/settingsstore.h"
#include "shell/app/shellactions.h"
#include "shell/channel/shellchannel.h"
#include "shell/app/shelltray.h"
#include "shell/service/localservice.h"
#include "shell/renderer/scenegraphprobe.h"
#include "shell/app/singleinstance.h"
#include "shell/app/starttrace.h"
#include "ui/common/timer.h"
#include "shell/app/windowclosehandler.h"
#include "shell/app/caretblinklimit.h"
#include "shell/app/launchrecording.h"
#include "shell/app/stillrunningnotice.h"
#include "shell/app/trayhostwatch.h"
#include "ui/common/keys/appshortcuts.h"

#include "zubqmlplugins.h"

#include "ui/service/keychaintokenstore.h"
#include "ui/service/networkapiclient.h"
#include "ui/service/servicebaseurl.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QStyleHints>
#include <QIcon>
#include <QPixmap>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

namespace {

// Root QML file; it must yield a QQuickWindow holding an item named screenHost, or start-up stops
// fatally below.
const QUrl kMainWindowQml(u"qrc:/qt/qml/Zub/Shell/MainWindow.qml"_s);

QString userDataDir()
{
    // The service's database and log go into a zub folder under the user's generic data location.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(u"zub"_s);
}

} // namespace

int run(const LaunchOptions &options)
{
    return runWithProbe(nullptr, options);
}

int runWithProbe(ShellProbe *probe, const LaunchOptions &options)
{
    const ShellFoundation foundation = buildStartupFoundation();
    const ShellConfig &config = foundation.config;

    // Qt sees no command-line options: the program's own are parsed before.
    static int argc = 1;
    // argc and argv are static because QApplication keeps references to them for its whole life;
    // argv holds only the program name.
    static char programName[] = "zub";
    static char *argv[] = {programName, nullptr};
    QApplication::setApplicationName(config.productName);
    QApplication::setApplicationVersion(config.version);
    QApplication::setOrganizationDomain(u"zub.app"_s);
    QApplication::setDesktopFileName(u"zub"_s);
    QApplication app(argc, argv);
    // The build refuses such an address too; this guards builds configured by other means.
    if (const QString problem = serviceUrlProblem(serviceBaseUrl()); !problem.isEmpty())
        qFatal("running the application failed: %s", qPrintable(problem));
    // Closing the main window leaves the program running, since the tray and the local service
    // stay.
    QApplication::setQuitOnLastWindowClosed(false);
    const QIcon appIcon(QPixmap::fromImage(config.defaultWindowIcon));
    QApplication::setWindowIcon(appIcon);

    SingleInstance instance(SingleInstance::defaultSocketPath());
    const InstanceRequest request = options.toggleRecording ? InstanceRequest::ToggleRecording : InstanceRequest::Show;
    // A second launch hands its request (show, or toggle recording) to the running instance and
    // exits with 0.
    if (instance.forwardToRunningInstance(request))
        return 0;
    ShellActions actions(config.productName, config.version, config.defaultWindowIcon);
    ShellChannel channel(config.mainWindow.label, config.packagedOrigin);
    const auto onRequest = [&actions, &channel](InstanceRequest later) {
        if (later == InstanceRequest::ToggleRecording)
            channel.broadcast(QString::fromLatin1(ShellEvent::ToggleRecording), QJsonValue(QJsonValue::Null));
        else
            actions.showAndFocus();
    };
    // If listening fails, another instance may have started in between, so forwarding is tried
    // once more; when that fails too, this one goes on without listening.
    if (!instance.listen(onRequest) && instance.forwardToRunningInstance(request))
        return 0;
    actions.setForward([&channel](const QString &action) {
        channel.broadcast(QString::fromLatin1(keys::AppShortcutEvent), QJsonValue(action));
    });

    addAppCommands(channel, config);
    std::optional<LaunchRecording> launchRecording;
    if (options.toggleRecording)
        launchRecording.emplace(channel);
    GlobalShortcutService shortcuts(createPlatformShortcutBackend(), [&channel](ShortcutBackend::State state) {
        channel.broadcast(QString::fromLatin1(state == ShortcutBackend::State::Pressed ? ShellEvent::HotkeyDown
                                                                                       : ShellEvent::HotkeyUp),
                          QJsonValue(QJsonValue::Null));
    });
    shortcuts.addCommandsTo(channel);

    // The local service starts now, so that it is listening by the time the first screen asks.
    LocalServiceStarter service(
        serviceBaseUrl(), localServiceCommand(QCoreApplication::applicationDirPath(), userDataDir(), serviceBaseUrl()));
    service.start();

    // Must run before the engine creates the first window; the returned choice is not needed here.
    applySceneGraphChoice();
    if (QQuickStyle::name().isEmpty())
        QQuickStyle::setStyle(u"Basic"_s);
    // Before the engine: the window's close handling asks it to the end.
    ShellTray tray;
    QQmlApplicationEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_s);

    const WindowConfig &windowConfig = config.mainWindow;
    engine.setInitialProperties({
        {u"actions"_s, QVariant::fromValue(&actions)},
        {u"title"_s, windowConfig.title},
        {u"width"_s, windowConfig.innerSize.width()},
        {u"height"_s, windowConfig.innerSize.height()},
        {u"minimumWidth"_s, windowConfig.minimumInnerSize.width()},
        {u"minimumHeight"_s, windowConfig.minimumInnerSize.height()},
        {u"visible"_s, false},
    });
    engine.load(kMainWindowQml);
    // value(0) gives null when loading produced no root object, which the check below turns into a
    // fatal error.
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    auto *host = window ? window->findChild<QQuickItem *>(u"screenHost"_s) : nullptr;
    if (!window || !host)
        qFatal("running the application failed: the main window could not be built");
    actions.setWindow(window);
    // The first callback reports whether the tray icon is up; the second shows the still-running
    // notice, naming the first registered global shortcut when there is one.
    auto *closeHandler = new WindowCloseHandler(
        *window,
        [&tray] {
            return tray.shown();
        },
        [&shortcuts] {
            const std::vector<Accelerator> &held = shortcuts.registered();
            showStillRunningNotice(
                stillRunningText(held.empty() ? QString() : QString::fromStdString(held.front().text())));
        });
    TrayHostWatch trayHost;
    QObject::connect(&trayHost, &TrayHostWatch::hostLost, closeHandler, &WindowCloseHandler::trayLost);
    addWindowCommands(channel, *window, config);

    ChannelShellBridge bridge(channel, CallerContext{windowConfig.label, config.packagedOrigin});
    ScreenRouter router(engine, *host, foundation.assets);
    starttrace::screens(router);
    // The bridge's per-screen state is cleared both just before and just after a screen is
    // discarded.
    QObject::connect(&router, &ScreenRouter::aboutToDiscardScreen, &router, [&bridge] {
        bridge.discardScreenState();
    });
    QObject::connect(&router, &ScreenRouter::screenDiscarded, &router, [&bridge] {
        bridge.discardScreenState();
    });
    SettingsStore store(SettingsStore::defaultFilePath());
    SystemClock clock;
    QtTimerFactory timers;
    CaretBlinkLimit caretBlink(*QGuiApplication::styleHints(), timers);
    // ExternalServices receives pointers to the stack objects around it, so AppServices relies on
    // them staying alive until exec returns.
    ExternalServices external;
    external.shell = &bridge;
    external.navigator = &router;
    external.store = &store;
    external.clock = &clock;
    external.timers = &timers;
    KeychainTokenStore tokens;
    NetworkApiClient api(serviceBaseUrl(), tokens, nullptr);
    external.api = &api;
    external.tokens = &tokens;
    AppServices services(external);
    AppServices::attach(&engine, &services);

    // The window itself shows straight away; the first screen waits for the keyring and a
    // local service being started.
    FirstScreenGate firstScreen(tokens, service, timers, [&] {
        // When the gate calls back, the router loads the window config's URL and the start trace
        // marks the frame after it.
        router.show(windowConfig.url);
        starttrace::nextFrame(*window, "first screen frame");
    });
    starttrace::nextFrame(*window, "first frame");
    starttrace::everyFrame(*window);
    // options.hidden hides the window in any case; a launch that toggles recording hides it only
    // when recordingLaunchStartsHidden says so.
    const bool hidden = options.hidden || (options.toggleRecording && recordingLaunchStartsHidden());
    // The window was created invisible through the initial properties, so it appears only here.
    if (windowConfig.visible && !hidden) {
        window->show();
        if (windowConfig.focus)
            window->requestActivate();
    }

    const auto setUpTray = [&tray, &actions, &appIcon] {
        // setupTray answers an error message on failure, which ends the program; menu ids other
        // than show and quit are ignored.
        if (const std::optional<QString> error = tray.setupTray(appIcon, [&actions](const QString &id) {
                if (id == u"show"_s)
                    actions.showAndFocus();
                else if (id == u"quit"_s)
                    QCoreApplication::exit(0);
            })) {
            qFatal("setting up the tray failed: %s", qPrintable(*error));
        }
    };
    // Without a tray now, the icon is made when one appears (see TrayHostWatch).
    if (TrayHostWatch::present())
        setUpTray();
    else
        QObject::connect(&trayHost, &TrayHostWatch::hostAppeared, &tray, [&tray, setUpTray] {
            // The made check keeps the tray from being set up a second time if a host appears
            // again.
            if (!tray.made())
                setUpTray();
        });

    if (probe)
        probe->attach(channel, *window);
    // Returns after QCoreApplication::exit, for example from the tray's quit item; the objects
    // above are then destroyed in reverse order of creation.
    return QApplication::exec();
}
