#include "run.h"

#include "appservices.h"
#include "builtincommands.h"
#include "channelshellbridge.h"
#include "clock.h"
#include "globalshortcutservice.h"
#include "materialise.h"
#include "platformshortcutbackend.h"
#include "screenrouter.h"
#include "settingsstore.h"
#include "shellactions.h"
#include "shellchannel.h"
#include "shelltray.h"
#include "singleinstance.h"
#include "timer.h"
#include "windowclosehandler.h"

#include "zubqmlplugins.h"

#include "keychaintokenstore.h"
#include "networkapiclient.h"
#include "servicebaseurl.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

constexpr int kKeyringWaitMs = 3000;
const QUrl kMainWindowQml(u"qrc:/qt/qml/Zub/Shell/MainWindow.qml"_s);

// Start-up tracing for the benchmark: when ZUB_STARTUP_TRACE is set, the moments of the
// first frame and of the first frame showing a screen (CLOCK_MONOTONIC, nanoseconds) go to
// standard error. Nothing else reads the variable.
bool startupTraced()
{
    static const bool traced = qEnvironmentVariableIsSet("ZUB_STARTUP_TRACE");
    return traced;
}

void traceMoment(const char *what)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "zub: %s at %lld\n", what, static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec);
    std::fflush(stderr);
}

void traceNextFrame(QQuickWindow &window, const char *what)
{
    if (!startupTraced())
        return;
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [connection, what] {
        traceMoment(what);
        QObject::disconnect(*connection);
    });
}

} // namespace

int run(const LaunchOptions &options)
{
    return runWithProbe(nullptr, options);
}

int runWithProbe(ShellProbe *probe, const LaunchOptions &options)
{
    const ShellFoundation foundation = materialiseFoundation();
    const ShellConfig &config = foundation.config;

    // Qt sees no command-line options: the program's own are parsed before.
    static int argc = 1;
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
    QApplication::setQuitOnLastWindowClosed(false);
    const QIcon appIcon(QPixmap::fromImage(config.defaultWindowIcon));
    QApplication::setWindowIcon(appIcon);

    SingleInstance instance(SingleInstance::defaultSocketPath());
    const InstanceRequest request = options.toggleRecording ? InstanceRequest::ToggleRecording
                                                            : InstanceRequest::Show;
    if (instance.forwardToRunningInstance(request))
        return 0;
    ShellActions actions(config.productName, config.version, config.defaultWindowIcon);
    ShellChannel channel(config.mainWindow.label, config.packagedOrigin);
    const auto onRequest = [&actions, &channel](InstanceRequest later) {
        if (later == InstanceRequest::ToggleRecording)
            channel.broadcast(u"toggle-recording"_s, QJsonValue(QJsonValue::Null));
        else
            actions.showAndFocus();
    };
    if (!instance.listen(onRequest) && instance.forwardToRunningInstance(request))
        return 0;

    addAppCommands(channel, config);
    GlobalShortcutService shortcuts(createPlatformShortcutBackend(), [&channel](ShortcutBackend::State state) {
        channel.broadcast(state == ShortcutBackend::State::Pressed ? u"hotkey-down"_s : u"hotkey-up"_s,
                          QJsonValue(QJsonValue::Null));
    });
    shortcuts.addCommandsTo(channel);

    if (QQuickStyle::name().isEmpty())
        QQuickStyle::setStyle(u"Basic"_s);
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
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    auto *host = window ? window->findChild<QQuickItem *>(u"screenHost"_s) : nullptr;
    if (!window || !host)
        qFatal("running the application failed: the main window could not be built");
    actions.setWindow(window);
    new WindowCloseHandler(*window);
    addWindowCommands(channel, *window, config);

    ChannelShellBridge bridge(channel, CallerContext{windowConfig.label, config.packagedOrigin});
    ScreenRouter router(engine, *host, foundation.assets);
    QObject::connect(&router, &ScreenRouter::aboutToDiscardScreen, &router, [&bridge] { bridge.discardScreenState(); });
    QObject::connect(&router, &ScreenRouter::screenDiscarded, &router, [&bridge] { bridge.discardScreenState(); });
    SettingsStore store(SettingsStore::defaultFilePath());
    SystemClock clock;
    QtTimerFactory timers;
    AppServices::Parts parts;
    parts.shell = &bridge;
    parts.navigator = &router;
    parts.store = &store;
    parts.clock = &clock;
    parts.timers = &timers;
    KeychainTokenStore tokens;
    NetworkApiClient api(serviceBaseUrl(), tokens, nullptr);
    parts.api = &api;
    parts.tokens = &tokens;
    AppServices services(parts);
    AppServices::attach(&engine, &services);

    // The first screen asks the service for the session at once, so it waits for the
    // token store's one read of the keyring (bounded: a keyring that never answers must
    // not keep the window empty). The window itself shows straight away.
    bool firstScreenShown = false;
    const auto showFirstScreen = [&router, &firstScreenShown, window, url = windowConfig.url] {
        if (firstScreenShown)
            return;
        firstScreenShown = true;
        router.show(url);
        traceNextFrame(*window, "first screen frame");
    };
    if (tokens.isReady()) {
        showFirstScreen();
    } else {
        QObject::connect(&tokens, &KeychainTokenStore::ready, &router, showFirstScreen);
        QTimer::singleShot(kKeyringWaitMs, &router, showFirstScreen);
    }
    traceNextFrame(*window, "first frame");
    if (windowConfig.visible && !options.hidden) {
        window->show();
        if (windowConfig.focus)
            window->requestActivate();
    }

    ShellTray tray;
    if (const std::optional<QString> error = tray.setupTray(appIcon, [&actions](const QString &id) {
            if (id == u"show"_s)
                actions.showAndFocus();
            else if (id == u"quit"_s)
                QCoreApplication::exit(0);
        })) {
        qFatal("setting up the tray failed: %s", qPrintable(*error));
    }

    if (probe)
        probe->attach(channel, *window);
    return QApplication::exec();
}
