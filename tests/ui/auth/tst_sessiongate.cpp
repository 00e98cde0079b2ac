/*
 * Qt tests for SessionGate against the scripted fake service and the in-memory token store,
 * settings store and navigator that TestServices provides. Each test stubs GET /api/me or POST
 * /api/auth/logout and seeds the token and stored settings. It then wires a gate with setServices,
 * calls checkSession and waits for the checked signal before reading routes, onboarding, stored
 * values and recorded requests. The tables fix how the profile reply's status and body decide the
 * route, the onboarding screen, the stored onboarded flag, the hotkey and the account. They also
 * fix that logging out removes only the token.
 */
#include "ui/auth/sessiongate.h"
#include "tests/support/testservices.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// A status of 0 in the tables makes the fake service never answer, as distinct from replying with
// any HTTP status.
constexpr int noReply = 0;

using Harness = TestServices;
} // namespace

class SessionGateTest : public QObject
{
    Q_OBJECT

private slots:
    void checkSession_data();
    void checkSession();
    void unreadableSuccessCountsAsNoAnswer();
    void accountFollowsTheProfile_data();
    void accountFollowsTheProfile();
    void logOutKeepsEverythingButTheToken();
    void logOutWhateverTheServiceSays();
};

void SessionGateTest::checkSession_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("flagBefore");
    QTest::addColumn<QString>("route"); // "" : stays on the main screen
    QTest::addColumn<bool>("onboarding");
    QTest::addColumn<bool>("flagAfter");
    QTest::addColumn<QString>("hotkeyAfter"); // stored and current

    // Three profile bodies: onboarded with a hotkey, onboarded with an empty hotkey, and not
    // onboarded with a hotkey that the gate must not take up.
    const QByteArray onboarded = R"({"data":{"onboardedAt":"2024-05-01T10:00:00Z","hotkey":"F5"}})";
    const QByteArray onboardedNoKey = R"({"data":{"onboardedAt":"2024-05-01T10:00:00Z","hotkey":""}})";
    const QByteArray notOnboarded = R"({"data":{"onboardedAt":null,"hotkey":"F5"}})";

    // 401 is the only row that navigates, to /login. Onboarding stays off, and the stored flag,
    // hotkey and token are all left untouched.
    QTest::newRow("401") << 401 << QByteArray(R"({"error":"Unauthorized"})") << true << u"/login"_s << false << true
                         << u"Meta"_s;
    QTest::newRow("onboarded, key F5") << 200 << onboarded << false << QString() << false << true << u"F5"_s;
    QTest::newRow("onboarded, empty key keeps stored")
        << 200 << onboardedNoKey << false << QString() << false << true << u"Meta"_s;
    // A null onboardedAt shows onboarding and clears the stored flag even though it was set, and
    // the reply's F5 is ignored.
    QTest::newRow("not onboarded wins over flag")
        << 200 << notOnboarded << true << QString() << true << false << u"Meta"_s;
    // When no usable answer comes back (an error status, no reply, or an HTML body), only the
    // stored onboarded flag decides. If it is set, the main screen stays; if not, onboarding is
    // shown. The flag itself is unchanged either way.
    QTest::newRow("500 with flag") << 500 << QByteArray("{}") << true << QString() << false << true << u"Meta"_s;
    QTest::newRow("500 without flag") << 500 << QByteArray("{}") << false << QString() << true << false << u"Meta"_s;
    QTest::newRow("no reply with flag") << noReply << QByteArray() << true << QString() << false << true << u"Meta"_s;
    QTest::newRow("no reply without flag")
        << noReply << QByteArray() << false << QString() << true << false << u"Meta"_s;
    QTest::newRow("html with flag") << 200 << QByteArray("<html></html>") << true << QString() << false << true
                                    << u"Meta"_s;
    QTest::newRow("html without flag") << 200 << QByteArray("<html></html>") << false << QString() << true << false
                                       << u"Meta"_s;
}

void SessionGateTest::checkSession()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, flagBefore);
    QFETCH(QString, route);
    QFETCH(bool, onboarding);
    QFETCH(bool, flagAfter);
    QFETCH(QString, hotkeyAfter);

    Harness h;
    // A body starting with a brace is served as JSON and anything else as HTML, so the HTML rows
    // test a 200 reply of the wrong kind.
    if (status == noReply)
        h.service.on("GET", u"/api/me"_s).noReply();
    else
        h.service.on("GET", u"/api/me"_s).reply(status, body, body.startsWith('{') ? "application/json" : "text/html");
    QVERIFY(h.tokens.setToken(u"tok"_s));
    // The stored hotkey is seeded before setServices, because the gate reads it when wired, as the
    // check after setServices shows.
    h.store.setValue(u"zub-hotkey"_s, u"Meta"_s);
    if (flagBefore)
        h.store.setValue(u"zub-onboarded"_s, u"1"_s);

    SessionGate gate;
    gate.setServices(&h.services);
    QCOMPARE(gate.hotkey(), u"Meta"_s);
    // The spies are attached before checkSession so that no signal emitted during the check is
    // missed.
    QSignalSpy adopted(&gate, &SessionGate::hotkeyAdopted);
    QSignalSpy checked(&gate, &SessionGate::checked);
    gate.checkSession();
    QVERIFY(checked.wait(5000));

    QCOMPARE(h.navigator.routes, route.isEmpty() ? QStringList() : QStringList{route});
    QCOMPARE(gate.onboarding(), onboarding);
    QCOMPARE(h.store.value(u"zub-onboarded"_s), flagAfter ? std::optional<QString>(u"1"_s) : std::nullopt);
    QCOMPARE(h.store.value(u"zub-hotkey"_s), std::optional<QString>(hotkeyAfter));
    QCOMPARE(gate.hotkey(), hotkeyAfter);
    // hotkeyAdopted fires once when the reply changed the hotkey away from the seeded Meta, and
    // not at all when it did not.
    QCOMPARE(adopted.count(), hotkeyAfter == u"Meta"_s ? 0 : 1);
    QCOMPARE(h.tokens.token(), std::optional<QString>(u"tok"_s)); // a 401 never removes the token
    // The first recorded request is the profile fetch, and it must carry the stored token as a
    // Bearer header.
    QCOMPARE(h.service.requests().first().header("Authorization"), QByteArray("Bearer tok"));
}

void SessionGateTest::unreadableSuccessCountsAsNoAnswer()
{
    Harness h;
    // A 200 JSON reply whose data is a string rather than an object is treated as no answer. With
    // no stored flag, that means onboarding and no navigation.
    h.service.on("GET", u"/api/me"_s).reply(200, QJsonObject{{u"data"_s, u"not a record"_s}});
    SessionGate gate;
    gate.setServices(&h.services);
    QSignalSpy checked(&gate, &SessionGate::checked);
    gate.checkSession();
    QVERIFY(checked.wait(5000));
    QVERIFY(gate.onboarding()); // no local flag
    QVERIFY(h.navigator.routes.isEmpty());
}

// Waiting recordings are sent only for the account they were made under, so the gate must
// always name one once the profile has answered.
void SessionGateTest::accountFollowsTheProfile_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("account"); // after the check, current and stored

    // An id in the profile becomes the account. A profile with no id yields the fixed name
    // unnamed, so every successful answer names some account.
    QTest::newRow("profile names it") << 200
                                      << QByteArray(R"({"data":{"id":"u7","onboardedAt":"2024-05-01T10:00:00Z"}})")
                                      << u"u7"_s;
    QTest::newRow("profile without one") << 200 << QByteArray(R"({"data":{"onboardedAt":"2024-05-01T10:00:00Z"}})")
                                         << u"unnamed"_s;
    // A 503 keeps the account that was stored before, while a 401 clears it in both the gate and
    // the store.
    QTest::newRow("no answer keeps the last") << 503 << QByteArray("{}") << u"before"_s;
    QTest::newRow("401 forgets it") << 401 << QByteArray("{}") << QString();
}

void SessionGateTest::accountFollowsTheProfile()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, account);

    Harness h;
    h.service.on("GET", u"/api/me"_s).reply(status, body, "application/json");
    // The account is seeded before setServices so the gate picks it up when wired, which the next
    // comparison checks.
    h.store.setValue(u"zub-account"_s, u"before"_s);
    SessionGate gate;
    gate.setServices(&h.services);
    QCOMPARE(gate.account(), u"before"_s);
    QSignalSpy checked(&gate, &SessionGate::checked);
    gate.checkSession();
    QVERIFY(checked.wait(5000));
    QCOMPARE(gate.account(), account);
    // value_or maps a removed entry to an empty string, so the 401 row passes whether the entry is
    // erased or set to empty.
    QCOMPARE(h.store.value(u"zub-account"_s).value_or(QString()), account);
}

void SessionGateTest::logOutKeepsEverythingButTheToken()
{
    Harness h;
    QVERIFY(h.tokens.setToken(u"tok"_s));
    // The hotkey, the onboarded flag and one more setting are seeded to prove that logging out
    // leaves them all in place.
    h.store.setValue(u"zub-hotkey"_s, u"F5"_s);
    h.store.setValue(u"zub-onboarded"_s, u"1"_s);
    h.store.setValue(u"zub-milestone-notes"_s, u"10"_s);

    SessionGate gate;
    gate.setServices(&h.services);
    // logOut removes the token and navigates before returning, so the checks below need no wait,
    // unlike the revoke request.
    gate.logOut();

    QVERIFY(!h.tokens.token());
    QCOMPARE(h.navigator.routes, QStringList{u"/login"_s});
    QCOMPARE(h.store.value(u"zub-hotkey"_s), std::optional<QString>(u"F5"_s));
    QCOMPARE(h.store.value(u"zub-onboarded"_s), std::optional<QString>(u"1"_s));
    QCOMPARE(h.store.value(u"zub-milestone-notes"_s), std::optional<QString>(u"10"_s));
    // The service is asked to revoke the token it was sent with, and nobody waits for it.
    QVERIFY(h.service.waitForRequests(1));
    // The revoke request carries the token held before logOut removed it, has an empty body, and
    // is the only request sent.
    const auto revoke = h.service.last("POST", u"/api/auth/logout"_s);
    QVERIFY(revoke);
    QCOMPARE(revoke->header("Authorization"), QByteArray("Bearer tok"));
    QCOMPARE(revoke->header("Content-Length"), QByteArray("0"));
    QCOMPARE(h.service.requests().size(), 1);
}

// The service may refuse or never answer: the log-out here holds all the same.
void SessionGateTest::logOutWhateverTheServiceSays()
{
    Harness h;
    QVERIFY(h.tokens.setToken(u"tok"_s));
    // The logout endpoint never answers, and the token removal and navigation below must not
    // depend on a reply.
    h.service.on("POST", u"/api/auth/logout"_s).noReply();
    SessionGate gate;
    gate.setServices(&h.services);
    gate.logOut();
    QVERIFY(!h.tokens.token());
    QCOMPARE(h.navigator.routes, QStringList{u"/login"_s});
    // The revoke request is still sent even though no reply will come.
    QVERIFY(h.service.waitForRequests(1));
}

QTEST_GUILESS_MAIN(SessionGateTest)
#include "tst_sessiongate.moc"
