// The portal backend against a stand-in portal on a private session bus (run under
// dbus-run-session; the stand-in is tests/shell/portal/fake_portal.py).
#include "shell/shortcuts/portalshortcutbackend.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// std::get throws when the text does not parse, so only valid accelerator texts belong here.
Accelerator parsed(const char *text)
{
    return std::get<Accelerator>(parseAccelerator(text));
}

} // namespace

class TestPortalBackend : public QObject
{
    Q_OBJECT

private:
    QProcess m_portal;
    QStringList m_portalLines;

    // Asks the fake portal over the session bus to send an activation (pressed) or a deactivation
    // for this shortcut id. The blocking call returns after the fake answers.
    void fire(const QString &id, bool pressed)
    {
        QDBusMessage call
            = QDBusMessage::createMethodCall(u"org.freedesktop.portal.Desktop"_s, u"/org/freedesktop/portal/desktop"_s,
                                             u"org.zub.FakePortal"_s, u"Fire"_s);
        call << id << pressed;
        QDBusConnection::sessionBus().call(call);
    }

    // Makes the fake portal answer later binds with this response code; 0 makes it grant them
    // again.
    void refuseBinds(uint code)
    {
        QDBusMessage call
            = QDBusMessage::createMethodCall(u"org.freedesktop.portal.Desktop"_s, u"/org/freedesktop/portal/desktop"_s,
                                             u"org.zub.FakePortal"_s, u"RefuseBinds"_s);
        call << code;
        QDBusConnection::sessionBus().call(call);
    }

    // Runs the backend's asynchronous apply and spins the event loop for up to 5 seconds until the
    // callback runs. The outer optional stays empty until an answer comes; the inner one is the
    // error, if any. A timeout comes back as the error "no answer".
    std::optional<QString> apply(PortalShortcutBackend &backend, const std::vector<Accelerator> &shortcuts)
    {
        std::optional<std::optional<QString>> outcome;
        backend.apply(shortcuts, [&](const std::optional<QString> &error) {
            outcome = error;
        });
        if (!QTest::qWaitFor(
                [&] {
                    return outcome.has_value();
                },
                5000))
            return u"no answer"_s;
        return *outcome;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run this test under dbus-run-session");
        // Without a portal there is no backend.
        QVERIFY(!PortalShortcutBackend::create());

        // Collects the fake portal's standard output line by line; the tests look for lines such
        // as "ready" and "bind …" in m_portalLines.
        connect(&m_portal, &QProcess::readyReadStandardOutput, this, [this] {
            while (m_portal.canReadLine())
                m_portalLines << QString::fromUtf8(m_portal.readLine()).trimmed();
        });
        // The fake's standard error goes straight to the test's output, so its errors show in the
        // log.
        m_portal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The interpreter and the script come from ZUB_SYSTEM_PYTHON3 and ZUB_FAKE_PORTAL; the
        // test waits up to 10 seconds for the script to print "ready".
        m_portal.start(QString::fromLocal8Bit(qgetenv("ZUB_SYSTEM_PYTHON3")),
                       {QString::fromLocal8Bit(qgetenv("ZUB_FAKE_PORTAL"))});
        QTRY_VERIFY_WITH_TIMEOUT(m_portalLines.contains(u"ready"_s), 10000);
    }

    void cleanupTestCase()
    {
        m_portal.kill();
        m_portal.waitForFinished();
    }

    void triggersUseTheShortcutsSpellings()
    {
        // Triggers use the portal's spellings: LOGO for Super, upper-case modifiers and lower-case
        // key names, with F5 unchanged and Backquote written as grave.
        QCOMPARE(PortalShortcutBackend::preferredTrigger(parsed("Super+Space")), u"LOGO+space"_s);
        QCOMPARE(PortalShortcutBackend::preferredTrigger(parsed("Ctrl+Shift+Q")), u"CTRL+SHIFT+q"_s);
        QCOMPARE(PortalShortcutBackend::preferredTrigger(parsed("F5")), u"F5"_s);
        QCOMPARE(PortalShortcutBackend::preferredTrigger(parsed("Backquote")), u"grave"_s);
    }

    void bindsRelaysAndReleases()
    {
        std::unique_ptr<PortalShortcutBackend> backend = PortalShortcutBackend::create();
        QVERIFY(backend);
        QStringList events;
        backend->setListener([&](const Accelerator &a, ShortcutBackend::State state) {
            events << QString::fromStdString(a.text())
                    + (state == ShortcutBackend::State::Pressed ? u" down"_s : u" up"_s);
        });

        QCOMPARE(apply(*backend, {parsed("Super+Space")}), std::nullopt);
        // The fake logs each bind as the shortcut id, "=", and the trigger it was given.
        QVERIFY(m_portalLines.contains(u"bind Super+Space=LOGO+space"_s));

        // A repeated activation while held is the same hold.
        fire(u"Super+Space"_s, true);
        fire(u"Super+Space"_s, true);
        fire(u"Super+Space"_s, false);
        // Three fires give only two events, because the second press is absorbed into the hold.
        QTRY_COMPARE(events, (QStringList{u"Super+Space down"_s, u"Super+Space up"_s}));

        // A cancelled or refused bind says why, and keeps what was held.
        const struct
        {
            uint code;
            QString reason;
        } refusals[] = {
            {1, u"binding the shortcut F5 was cancelled in the desktop's dialog"_s},
            {2, u"the desktop portal did not grant the shortcut F5: the key is taken"_s},
        };
        // Starts at the 2 events above. Each round below adds a press and release of Super+Space,
        // giving 4 and then 6, which shows the earlier binding survived each refused apply.
        qsizetype expected = 2;
        for (const auto &refusal : refusals) {
            refuseBinds(refusal.code);
            QCOMPARE(apply(*backend, {parsed("F5")}), std::optional<QString>(refusal.reason));
            // Reset before the next step so that the refusal does not carry over.
            refuseBinds(0);
            fire(u"Super+Space"_s, true);
            fire(u"Super+Space"_s, false);
            expected += 2;
            QTRY_COMPARE(events.size(), expected);
        }

        // Nothing held: no events.
        QCOMPARE(apply(*backend, {}), std::nullopt);
        fire(u"Super+Space"_s, true);
        QTest::qWait(300);
        QCOMPARE(events.size(), expected);
    }
};

QTEST_GUILESS_MAIN(TestPortalBackend)
#include "tst_portalbackend.moc"
