/*
 * Tests ShellChannel, which answers page commands and carries events once the caller's window
 * label and origin pass the permission check. The call helper invokes one command and spins the
 * event loop until its completion arrives. So every test also proves that completions come later,
 * never inside invoke. ChannelShellBridge serves as a screen's view of the channel: it listens and
 * unlistens, and its pending callbacks stop when its screen is discarded or the bridge is
 * destroyed. GlobalShortcutService adds the shortcut commands, driven here by a fake backend whose
 * listener the test calls to imitate key presses.
 */
#include "shell/channel/channelshellbridge.h"
#include "shell/shortcuts/globalshortcutservice.h"
#include "shell/config/grantedcommands.h"
#include "tests/support/settle.h"
#include "shell/channel/shellchannel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kOrigin = u"zub://localhost"_s;
// Window label main at the channel's own origin: the caller that the channels below accept.
const CallerContext kPackagedMain{u"main"_s, kOrigin};

// Backend that holds whatever it is given, except the combinations listed as taken.
class FakeBackend final : public ShortcutBackend
{
public:
    void setListener(Listener listener) override { this->listener = std::move(listener); }
    // All or nothing: one taken accelerator fails the whole list with that message and keeps the
    // previous held list; otherwise the new list replaces it.
    void apply(const std::vector<Accelerator> &shortcuts, Done done) override
    {
        for (const Accelerator &a : shortcuts) {
            if (taken.contains(QString::fromStdString(a.text()))) {
                done(u"shortcut \""_s + QString::fromStdString(a.text()) + u"\" is already held by another program"_s);
                return;
            }
        }
        held = shortcuts;
        done(std::nullopt);
    }
    Listener listener;
    std::vector<Accelerator> held;
    // Accelerator texts the fake treats as held by another program.
    QStringList taken;
};

// Returns the command's result. qFatal stops the whole run when the completion comes inside invoke
// or not within 1000 ms.
ShellResult call(ShellChannel &channel, const CallerContext &caller, const QString &command,
                 const QJsonValue &args = {})
{
    std::optional<ShellResult> result;
    channel.invoke(caller, command, args, [&](const ShellResult &r) {
        result = r;
    });
    // Completions never run inside the call.
    if (result)
        qFatal("completion ran synchronously");
    if (!QTest::qWaitFor(
            [&] {
                return result.has_value();
            },
            1000))
        qFatal("no completion for %s", qPrintable(command));
    return *result;
}

// An empty string stands for success, so tests check success with isEmpty().
QString errorOf(const ShellResult &result)
{
    const auto *error = std::get_if<ShellError>(&result);
    return error ? error->message : QString();
}

} // namespace

class TestShellChannel : public QObject
{
    Q_OBJECT

private slots:
    // The granted list has exactly 93 entries, including every event and shortcut command the
    // shell uses, but not register-all.
    void grantedListHasTheUsedCommandsButNotRegisterAll()
    {
        const QSet<QString> &granted = grantedCommands();
        QCOMPARE(granted.size(), 93);
        for (const char *command : {ShellCommand::EventListen, ShellCommand::EventUnlisten, ShellCommand::EventEmit,
                                    ShellCommand::ShortcutIsRegistered, ShellCommand::ShortcutRegister,
                                    ShellCommand::ShortcutUnregister, ShellCommand::ShortcutUnregisterAll})
            QVERIFY2(granted.contains(QString::fromLatin1(command)), command);
        QVERIFY(!granted.contains(QString::fromLatin1(ShellCommand::ShortcutRegisterAll)));
    }

    // Order of checks: a command outside the granted list is not found whoever asks, even a
    // foreign window at a foreign origin. A granted command is then checked against the label and
    // the origin, both case-sensitive. register-all is refused even for the main window.
    void permissionCheck_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<QString>("message");

        const auto allowed = int(Verdict::Allowed);
        const auto refused = int(Verdict::NotAllowed);
        const auto missing = int(Verdict::NotFound);
        QTest::newRow("granted") << u"main"_s << kOrigin << u"global-shortcut.register"_s << allowed << QString();
        QTest::newRow("granted app command") << u"main"_s << kOrigin << u"app.version"_s << allowed << QString();
        QTest::newRow("register-all") << u"main"_s << kOrigin << u"global-shortcut.register-all"_s << refused
                                      << u"command \"global-shortcut.register-all\" is not allowed"_s;
        QTest::newRow("unknown") << u"main"_s << kOrigin << u"fs.read-file"_s << missing
                                 << u"command \"fs.read-file\" not found"_s;
        QTest::newRow("unknown from a stranger") << u"other"_s << u"https://x.example"_s << u"fs.read-file"_s << missing
                                                 << u"command \"fs.read-file\" not found"_s;
        QTest::newRow("other window") << u"settings"_s << kOrigin << u"event.listen"_s << refused
                                      << u"command \"event.listen\" is not allowed for window \"settings\""_s;
        QTest::newRow("remote page")
            << u"main"_s << u"https://zub.example"_s << u"event.listen"_s << refused
            << u"command \"event.listen\" is not allowed from origin \"https://zub.example\""_s;
        QTest::newRow("case matters") << u"Main"_s << kOrigin << u"event.listen"_s << refused
                                      << u"command \"event.listen\" is not allowed for window \"Main\""_s;
    }

    void permissionCheck()
    {
        QFETCH(QString, label);
        QFETCH(QString, origin);
        QFETCH(QString, command);
        QFETCH(int, verdict);
        QFETCH(QString, message);
        const PermissionCheck check = checkPermission({label, origin}, command, u"main"_s, kOrigin);
        QCOMPARE(int(check.verdict), verdict);
        QCOMPARE(check.message, message);

        // The channel answers the same through the page's error.
        ShellChannel channel(u"main"_s, kOrigin);
        // Even with an implementation added, fs.read-file is still not found, so that verdict
        // follows the granted list and not the channel's commands.
        channel.addCommand(command, [](const QJsonValue &, ShellChannel::Completion done) {
            done(QJsonValue(1));
        });
        const ShellResult result = call(channel, {label, origin}, command);
        QCOMPARE(errorOf(result), message);
    }

    void grantedCommandWithoutImplementationSaysSo()
    {
        ShellChannel channel(u"main"_s, kOrigin);
        // menu.popup is granted but has no addCommand, so the answer is not implemented rather
        // than not found.
        QCOMPARE(errorOf(call(channel, kPackagedMain, u"menu.popup"_s)),
                 u"command \"menu.popup\" is not implemented"_s);
    }

    void eventsReachListenersLaterInOrder()
    {
        ShellChannel channel(u"main"_s, kOrigin);
        ChannelShellBridge bridge(channel, kPackagedMain);
        QStringList seen;
        std::optional<ShellResult> first;
        std::optional<ShellResult> second;
        // Each listen completion carries a numeric listener id, later handed to unlisten.
        bridge.listen(
            u"hotkey-down"_s,
            [&](const QJsonValue &payload) {
                QVERIFY(payload.isNull());
                seen << u"a"_s;
            },
            [&](const ShellResult &r) {
                first = r;
            });
        bridge.listen(
            u"hotkey-down"_s,
            [&](const QJsonValue &) {
                seen << u"b"_s;
            },
            [&](const ShellResult &r) {
                second = r;
            });
        QTRY_VERIFY(first && second);
        const int firstId = std::get<QJsonValue>(*first).toInt();
        QVERIFY(firstId != std::get<QJsonValue>(*second).toInt());

        // Delivery is queued: nothing is seen right after the broadcasts, then a and b in listen
        // order. hotkey-up has no listener and reaches nobody.
        channel.broadcast(u"hotkey-down"_s, QJsonValue(QJsonValue::Null));
        channel.broadcast(u"hotkey-up"_s, QJsonValue(QJsonValue::Null));
        QVERIFY(seen.isEmpty());
        QTRY_COMPARE(seen, (QStringList{u"a"_s, u"b"_s}));

        // An unlisten before delivery drops the queued event for that listener only.
        channel.broadcast(u"hotkey-down"_s, QJsonValue(QJsonValue::Null));
        bridge.unlisten(u"hotkey-down"_s, firstId);
        QTRY_COMPARE(seen, (QStringList{u"a"_s, u"b"_s, u"b"_s}));
        QCOMPARE(channel.listenerCount(u"hotkey-down"_s), 1);

        // A page's own event goes through the emit command.
        const QJsonObject emitArgs{{u"event"_s, u"hotkey-down"_s}, {u"payload"_s, QJsonValue()}};
        // emit with a null payload reaches the one listener left, b, making four entries.
        const ShellResult emitted
            = call(channel, kPackagedMain, QString::fromLatin1(ShellCommand::EventEmit), emitArgs);
        QVERIFY(errorOf(emitted).isEmpty());
        QTRY_COMPARE(seen.size(), 4);
    }

    void discardedScreenGetsNoMoreCallbacks()
    {
        ShellChannel channel(u"main"_s, kOrigin);
        channel.addCommand(u"app.name"_s, [](const QJsonValue &, ShellChannel::Completion done) {
            done(u"zub"_s);
        });
        auto bridge = std::make_unique<ChannelShellBridge>(channel, kPackagedMain);
        int events = 0;
        int completions = 0;
        bridge->listen(
            u"hotkey-down"_s,
            [&](const QJsonValue &) {
                ++events;
            },
            [&](const ShellResult &) {
                ++completions;
            });
        // The first listen is confirmed before anything is left pending.
        QTRY_COMPARE(completions, 1);

        // Completions and events still on their way when the screen goes are dropped; so is
        // a subscription whose confirmation had not arrived yet.
        bridge->invoke(u"app.name"_s, {}, [&](const ShellResult &) {
            ++completions;
        });
        bridge->listen(
            u"hotkey-up"_s,
            [&](const QJsonValue &) {
                ++events;
            },
            [&](const ShellResult &) {
                ++completions;
            });
        channel.broadcast(u"hotkey-down"_s, QJsonValue(QJsonValue::Null));
        // After this, the invoke, the hotkey-up subscription and the queued hotkey-down event
        // produce nothing. Both events lose this bridge's listeners, yet the bridge keeps serving.
        bridge->discardScreenState();
        QVERIFY(settle());
        QCOMPARE(completions, 1);
        QCOMPARE(events, 0);
        QCOMPARE(channel.listenerCount(u"hotkey-down"_s), 0);
        QCOMPARE(channel.listenerCount(u"hotkey-up"_s), 0);

        // The next screen is served as usual; a bridge that is gone gets nothing either.
        std::optional<ShellResult> answer;
        bridge->invoke(u"app.name"_s, {}, [&](const ShellResult &r) {
            answer = r;
        });
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(std::get<QJsonValue>(*answer).toString(), u"zub"_s);
        bridge->invoke(u"app.name"_s, {}, [&](const ShellResult &) {
            ++completions;
        });
        // The invoke just sent is still pending when the bridge is destroyed; its completion never
        // runs.
        bridge.reset();
        QVERIFY(settle());
        QCOMPARE(completions, 1);
    }

    // channel.listen applies the same origin check as commands, and a refusal adds no listener.
    void listenRefusedForOtherCallers()
    {
        ShellChannel channel(u"main"_s, kOrigin);
        std::optional<ShellResult> result;
        channel.listen(
            {u"main"_s, u"https://x.example"_s}, u"hotkey-down"_s, [](const QJsonValue &) {},
            [&](const ShellResult &r) {
                result = r;
            });
        QTRY_VERIFY(result.has_value());
        QVERIFY(errorOf(*result).contains(u"is not allowed from origin"_s));
        QCOMPARE(channel.listenerCount(u"hotkey-down"_s), 0);
    }

    void shortcutCommands()
    {
        ShellChannel channel(u"main"_s, kOrigin);
        auto owned = std::make_unique<FakeBackend>();
        FakeBackend *backend = owned.get();
        backend->taken = {u"Alt+Space"_s};
        QList<ShortcutBackend::State> relayed;
        // The callback receives each press or release the service relays.
        GlobalShortcutService service(std::move(owned), [&](ShortcutBackend::State s) {
            relayed << s;
        });
        service.addCommandsTo(channel);
        const auto command = [&](const char *name, const QJsonValue &args = {}) {
            return call(channel, kPackagedMain, QString::fromLatin1(name), args);
        };

        // Super, Meta and Cmd name the same key. Super+Space registered means Meta+Space counts as
        // registered, and Cmd+Space is refused with the stored name in the message.
        QVERIFY(errorOf(command(ShellCommand::ShortcutRegister, QJsonArray{u"Super+Space"_s})).isEmpty());
        QCOMPARE(std::get<QJsonValue>(command(ShellCommand::ShortcutIsRegistered, u"Meta+Space"_s)), QJsonValue(true));
        QCOMPARE(errorOf(command(ShellCommand::ShortcutRegister, QJsonArray{u"Cmd+Space"_s})),
                 u"shortcut \"Super+Space\" is already registered"_s);
        // Because the backend applies all or nothing, F5 is not registered either when Alt+Space
        // is taken.
        QCOMPARE(errorOf(command(ShellCommand::ShortcutRegister, QJsonArray{u"F5"_s, u"Alt+Space"_s})),
                 u"shortcut \"Alt+Space\" is already held by another program"_s);
        QCOMPARE(std::get<QJsonValue>(command(ShellCommand::ShortcutIsRegistered, u"F5"_s)), QJsonValue(false));
        // An unknown key name fails the register, and the backend keeps its single accelerator.
        QCOMPARE(errorOf(command(ShellCommand::ShortcutRegister, QJsonArray{u"F5"_s, u"Nope"_s})),
                 u"unrecognised key name \"Nope\" in accelerator \"Nope\""_s);
        QCOMPARE(backend->held.size(), std::size_t(1));

        // Reports through the backend's listener are relayed in order while the accelerator is
        // registered.
        backend->listener(backend->held.front(), ShortcutBackend::State::Pressed);
        backend->listener(backend->held.front(), ShortcutBackend::State::Released);
        QCOMPARE(relayed, (QList{ShortcutBackend::State::Pressed, ShortcutBackend::State::Released}));

        QVERIFY(errorOf(command(ShellCommand::ShortcutUnregisterAll)).isEmpty());
        QVERIFY(backend->held.empty());
        // A late report for a shortcut no longer registered is not relayed.
        backend->listener(std::get<Accelerator>(parseAccelerator("Super+Space")), ShortcutBackend::State::Pressed);
        QCOMPARE(relayed.size(), 2);
        // The service's command is refused by the permission check, since the granted list leaves
        // it out.
        QCOMPARE(errorOf(command(ShellCommand::ShortcutRegisterAll, QJsonArray{u"F5"_s})),
                 u"command \"global-shortcut.register-all\" is not allowed"_s);
    }
};

QTEST_GUILESS_MAIN(TestShellChannel)
#include "tst_shellchannel.moc"
