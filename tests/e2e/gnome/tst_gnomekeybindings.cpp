// zub's GNOME custom shortcut against GSettings' keyfile backend (GSETTINGS_BACKEND=keyfile,
// GNOME's schema compiled into GSETTINGS_SCHEMA_DIR): the settings layer, the key in GNOME's
// syntax, and the controller Settings uses.
#include "ui/gnome/gnomeaccelerator.h"
#include "ui/gnome/gnomekeybindings.h"
#include "ui/gnome/gnomeshortcutcontroller.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Prefix of every path in GNOME's custom-keybindings list. Each entry is a path under it that ends
// in a slash.
const QString kCustom = u"/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/"_s;

// The keyfile backend keeps everything in one file under XDG_CONFIG_HOME.
QString keyfileText(const QTemporaryDir &config)
{
    // Relative to XDG_CONFIG_HOME, which initTestCase points at m_config.
    QFile file(config.filePath(u"glib-2.0/settings/keyfile"_s));
    // An empty string when the file does not exist yet.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// What GNOME's own tool reads from the same store.
QString gsettings(const QStringList &arguments)
{
    QProcess process;
    // A separate process, so its reads and writes go through the same keyfile but not through this
    // process's GSettings objects.
    process.start(u"gsettings"_s, arguments);
    // After 10 seconds a fixed message is returned instead of output, so a comparison fails
    // visibly rather than hanging.
    if (!process.waitForFinished(10000))
        return u"gsettings did not finish"_s;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

class TestGnomeKeybindings : public QObject
{
    Q_OBJECT

private:
    // The temporary folder that serves as XDG_CONFIG_HOME for the whole test case.
    QTemporaryDir m_config;

    // The user's own shortcut, made in GNOME's settings before zub adds its own.
    void seedUsersShortcut()
    {
        const QString path = kCustom + u"custom0/"_s;
        // The relocatable schema is named together with the entry's path, after the colon.
        const QString schema = u"org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:"_s + path;
        gsettings({u"set"_s, schema, u"name"_s, u"Terminal"_s});
        gsettings({u"set"_s, schema, u"command"_s, u"x-terminal-emulator"_s});
        gsettings({u"set"_s, schema, u"binding"_s, u"<Control><Alt>t"_s});
        // The list is written as a string array holding only custom0's path.
        gsettings({u"set"_s, u"org.gnome.settings-daemon.plugins.media-keys"_s, u"custom-keybindings"_s,
                   u"['"_s + path + u"']"_s});
    }

    // This process's keyfile backend learns of another process's writes from a file monitor,
    // on the event loop.
    void awaitListed(const QStringList &paths)
    {
        // The comparison is retried for up to 10 seconds while the event loop runs, which lets the
        // file monitor deliver the change.
        QTRY_COMPARE_WITH_TIMEOUT(GnomeCustomKeybindings::listedPaths(), paths, 10000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        // Before GIO reads anything: the keyfile goes to this test's own folder.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        // Stops the test unless the keyfile backend is selected, so it never writes to the
        // desktop's real settings.
        QCOMPARE(qgetenv("GSETTINGS_BACKEND"), QByteArray("keyfile"));
        QVERIFY2(GnomeCustomKeybindings::available(),
                 "GNOME's custom keybinding schema is not in GSETTINGS_SCHEMA_DIR");
    }

    void init()
    {
        // Each test starts with an empty list. The test waits until this process sees that list,
        // then removes zub's own entry so that none of its values remain either.
        gsettings({u"reset"_s, u"org.gnome.settings-daemon.plugins.media-keys"_s, u"custom-keybindings"_s});
        awaitListed({});
        GnomeCustomKeybindings::remove();
    }

    void acceleratorsInGnomeSyntax_data()
    {
        // Columns: zub's hotkey name, GNOME's accelerator string for it, and the readable form
        // Settings shows.
        QTest::addColumn<QString>("hotkey");
        QTest::addColumn<QString>("gnome");
        QTest::addColumn<QString>("shown");
        // A modifier alone goes with Space, as zub registers it elsewhere.
        QTest::newRow("Super") << u"Meta"_s << u"<Super>space"_s << u"Super+Space"_s;
        QTest::newRow("Ctrl") << u"Control"_s << u"<Control>space"_s << u"Ctrl+Space"_s;
        QTest::newRow("Alt") << u"Alt"_s << u"<Alt>space"_s << u"Alt+Space"_s;
        QTest::newRow("Shift") << u"Shift"_s << u"<Shift>space"_s << u"Shift+Space"_s;
        // Space on its own is paired with Super, giving the same accelerator as Meta.
        QTest::newRow("Space goes with Super") << u"Space"_s << u"<Super>space"_s << u"Super+Space"_s;
        QTest::newRow("function key") << u"F8"_s << u"F8"_s << u"F8"_s;
        QTest::newRow("Caps Lock") << u"CapsLock"_s << u"Caps_Lock"_s << u"Caps_Lock"_s;
        QTest::newRow("punctuation") << u"Backquote"_s << u"grave"_s << u"Grave"_s;
    }
    void acceleratorsInGnomeSyntax()
    {
        QFETCH(QString, hotkey);
        QFETCH(QString, gnome);
        QFETCH(QString, shown);
        QCOMPARE(gnomeAcceleratorForHotkey(hotkey), std::optional<QString>(gnome));
        QCOMPARE(readableGnomeAccelerator(gnome), shown);
    }

    void keysGnomeCannotBindAreNotOffered()
    {
        // A key name GNOME cannot bind, or an empty one, produces no accelerator at all.
        QCOMPARE(gnomeAcceleratorForHotkey(u"NoSuchKey"_s), std::nullopt);
        QCOMPARE(gnomeAcceleratorForHotkey(QString()), std::nullopt);
        // <Primary> reads as Ctrl, and the key letter is shown in upper case.
        QCOMPARE(readableGnomeAccelerator(u"<Primary><Alt>q"_s), u"Ctrl+Alt+Q"_s);
    }

    void addedListedAndRemovedBesideTheUsersOwn()
    {
        seedUsersShortcut();
        awaitListed({kCustom + u"custom0/"_s});
        const GnomeKeybinding ours{u"zub — start or stop a recording"_s, u"/usr/bin/zub --toggle-recording"_s,
                                   u"<Super>space"_s};

        // On success the variant holds the binding that was stored.
        const auto added = GnomeCustomKeybindings::add(ours);
        QVERIFY(std::holds_alternative<GnomeKeybinding>(added));
        QCOMPARE(std::get<GnomeKeybinding>(added), ours);
        // zub's entry is appended after the user's, whose entry stays first and unchanged.
        QCOMPARE(GnomeCustomKeybindings::listedPaths(),
                 (QStringList{kCustom + u"custom0/"_s, GnomeCustomKeybindings::OwnPath}));
        QCOMPARE(GnomeCustomKeybindings::own(), std::optional<GnomeKeybinding>(ours));
        // In the store GNOME reads, as GNOME's own tool sees it.
        QVERIFY2(keyfileText(m_config).contains(u"binding='<Super>space'"_s), qPrintable(keyfileText(m_config)));
        QCOMPARE(gsettings({u"get"_s,
                            u"org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:"_s
                                + GnomeCustomKeybindings::OwnPath,
                            u"command"_s}),
                 u"'/usr/bin/zub --toggle-recording'"_s);

        // A second add (another key) replaces zub's entry instead of adding one.
        GnomeKeybinding other = ours;
        other.binding = u"F8"_s;
        QVERIFY(std::holds_alternative<GnomeKeybinding>(GnomeCustomKeybindings::add(other)));
        // Still two entries: the user's and zub's one, now with F8.
        QCOMPARE(GnomeCustomKeybindings::listedPaths().size(), 2);
        QCOMPARE(GnomeCustomKeybindings::own()->binding, u"F8"_s);

        // remove() gives nullopt here, and it does so again below when there is nothing left to
        // remove.
        QCOMPARE(GnomeCustomKeybindings::remove(), std::nullopt);
        QCOMPARE(GnomeCustomKeybindings::listedPaths(), QStringList{kCustom + u"custom0/"_s});
        QCOMPARE(GnomeCustomKeybindings::own(), std::nullopt);
        QCOMPARE(GnomeCustomKeybindings::read(kCustom + u"custom0/"_s),
                 (GnomeKeybinding{u"Terminal"_s, u"x-terminal-emulator"_s, u"<Control><Alt>t"_s}));
        // Its values are forgotten, not left behind for GNOME's list to find again.
        QVERIFY(!keyfileText(m_config).contains(u"toggle-recording"_s));

        // Removing what is not there changes nothing.
        QCOMPARE(GnomeCustomKeybindings::remove(), std::nullopt);
        QCOMPARE(GnomeCustomKeybindings::listedPaths(), QStringList{kCustom + u"custom0/"_s});
    }

    void anEntryListedWithoutItsLastSlashIsStillOurs()
    {
        QString path = GnomeCustomKeybindings::OwnPath;
        // OwnPath ends in '/'; this test lists it without that slash.
        path.chop(1);
        gsettings({u"set"_s, u"org.gnome.settings-daemon.plugins.media-keys"_s, u"custom-keybindings"_s,
                   u"['"_s + path + u"']"_s});
        awaitListed({path});
        QVERIFY(std::holds_alternative<GnomeKeybinding>(
            GnomeCustomKeybindings::add({u"zub"_s, u"zub --toggle-recording"_s, u"F8"_s})));
        QCOMPARE(GnomeCustomKeybindings::listedPaths(), QStringList{path});
        QCOMPARE(GnomeCustomKeybindings::remove(), std::nullopt);
        // remove() also takes the slash-less path off the list.
        QCOMPARE(GnomeCustomKeybindings::listedPaths(), QStringList{});
    }

    void theControllerOffersAddsShowsAndRemoves()
    {
        GnomeShortcutController controller;
        // The desktop name and the path of zub's executable; "ubuntu:GNOME" counts as GNOME.
        controller.setEnvironment(u"ubuntu:GNOME"_s, u"/opt/my zub/zub"_s);
        QVERIFY(controller.onGnome());
        controller.setHotkey(u"Meta"_s);
        // Before any add, the hotkey is offered in readable form while no binding is set.
        QCOMPARE(controller.offeredBinding(), u"Super+Space"_s);
        QCOMPARE(controller.binding(), QString());

        controller.add();
        QCOMPARE(controller.error(), QString());
        QCOMPARE(controller.binding(), u"Super+Space"_s);
        // The path contains a space, so it is quoted in the command.
        QCOMPARE(controller.command(), u"'/opt/my zub/zub' --toggle-recording"_s);
        controller.add();
        // Adding twice still leaves only zub's one entry.
        QCOMPARE(GnomeCustomKeybindings::listedPaths(), QStringList{GnomeCustomKeybindings::OwnPath});

        // Another controller (Settings opened again) shows the same shortcut.
        GnomeShortcutController again;
        again.setEnvironment(u"GNOME"_s, u"/usr/bin/zub"_s);
        // A fresh controller reads the shortcut that is already stored, whatever executable path
        // it was given.
        QCOMPARE(again.binding(), u"Super+Space"_s);

        controller.remove();
        QCOMPARE(controller.binding(), QString());
        QCOMPARE(GnomeCustomKeybindings::listedPaths(), QStringList{});

        // An unbindable hotkey offers nothing, and add() then sets an error and writes nothing.
        controller.setHotkey(u"NoSuchKey"_s);
        QCOMPARE(controller.offeredBinding(), QString());
        controller.add();
        QVERIFY(!controller.error().isEmpty());
        QCOMPARE(GnomeCustomKeybindings::listedPaths(), QStringList{});
    }

    void notOnGnomeNothingIsOfferedOrWritten()
    {
        GnomeShortcutController controller;
        controller.setEnvironment(u"KDE"_s, u"/usr/bin/zub"_s);
        controller.setHotkey(u"F8"_s);
        // Not on GNOME, add() leaves the list empty even with a bindable key.
        QVERIFY(!controller.onGnome());
        controller.add();
        QCOMPARE(GnomeCustomKeybindings::listedPaths(), QStringList{});
    }

    void desktopNames_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("gnome");
        // The value is a colon-separated list, and GNOME must be one whole element of it.
        // "GNOME-Flashback" alone has no such element, so it is false.
        QTest::newRow("GNOME") << u"GNOME"_s << true;
        QTest::newRow("Ubuntu's") << u"ubuntu:GNOME"_s << true;
        QTest::newRow("Flashback") << u"GNOME-Flashback:GNOME"_s << true;
        QTest::newRow("Classic") << u"GNOME-Classic:GNOME"_s << true;
        QTest::newRow("KDE") << u"KDE"_s << false;
        QTest::newRow("only a prefix") << u"GNOME-Flashback"_s << false;
        QTest::newRow("unset") << QString() << false;
    }
    void desktopNames()
    {
        QFETCH(QString, value);
        QFETCH(bool, gnome);
        QCOMPARE(GnomeShortcutController::namesGnome(value), gnome);
    }

    void commandsAreQuotedOnlyWhenNeeded()
    {
        QCOMPARE(GnomeShortcutController::toggleCommand(u"/usr/bin/zub"_s), u"/usr/bin/zub --toggle-recording"_s);
        // A path with a quote or space is wrapped in single quotes, and each embedded quote
        // becomes '\''.
        QCOMPARE(GnomeShortcutController::toggleCommand(u"/home/a/it's here/zub"_s),
                 u"'/home/a/it'\\''s here/zub' --toggle-recording"_s);
    }
};

QTEST_GUILESS_MAIN(TestGnomeKeybindings)
#include "tst_gnomekeybindings.moc"
