/*
 * Drives the real sign-in and sign-up QML screens in a shown window, with their services pointed
 * at the loopback FakeService, the in-memory token store, the recording navigator and the recorded
 * list of browser addresses. Each test builds a Screen and waits for its window to be exposed. It
 * scripts the service's routes (status, body, delay or no reply), then types and clicks as a user
 * would. It then checks the requests sent, the controller's busy flags, the texts shown, the
 * stored token and the recorded routes. The Google tests also act as the browser: they read the
 * start address handed over, then call the loopback redirect through browse().
 */
#include "tests/support/screenshot.h"
#include "tests/support/testservices.h"

#include <QCryptographicHash>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Brings in the statically linked QML plugins, so that the screens' imports resolve from the
// resource path.
Q_IMPORT_QML_PLUGIN(Zub_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zub_AuthPlugin)

using namespace Qt::StringLiterals;

namespace {

// One screen loaded from the real QML, its services pointing at a FakeService.
class Screen : public TestServices
{
public:
    // `removalProblem`: what the log-out before could not remove.
    explicit Screen(const QString &file, const QString &removalProblem = QString())
    {
        // Set before the view loads, so the sign-in screen has the text as it starts.
        tokens.removalProblemText = removalProblem;
        engine.addImportPath(u"qrc:/qt/qml"_s);
        // The services are attached to the engine before setSource(), so the QML finds them while
        // it is being created.
        AppServices::attach(&engine, &services);
        view = std::make_unique<QQuickView>(&engine, nullptr);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(1100, 760);
        view->setSource(QUrl(u"qrc:/qt/qml/Zub/Auth/"_s + file));
        // A failed load is only logged; the test then fails at its first lookup or check.
        if (view->status() != QQuickView::Ready)
            qWarning() << view->errors();
        view->show();
    }

    // findChild searches all QObject descendants by object name, whether or not they are visual
    // children.
    QQuickItem *item(const QString &name) const { return view->rootObject()->findChild<QQuickItem *>(name); }
    QObject *controller() const { return view->rootObject()->findChild<QObject *>(u"controller"_s); }
    QString text(const QString &name) const { return item(name)->property("text").toString(); }
    // False for a missing item instead of failing, so absence and hiding both count as not shown.
    bool shown(const QString &name) const { return item(name) && item(name)->isVisible(); }

    // Types into the field's inner "input" item after giving it focus, one key click per
    // character.
    void type(const QString &field, const QString &text) const
    {
        auto *input = item(field)->property("input").value<QQuickItem *>();
        input->forceActiveFocus();
        // Each character goes through toLatin1(), so only Latin-1 text types as written.
        for (const QChar c : text)
            QTest::keyClick(view.get(), c.toLatin1());
    }
    void pressReturn() const { QTest::keyClick(view.get(), Qt::Key_Return); }
    void click(const QString &name) const
    {
        QQuickItem *target = item(name);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centre.toPoint());
    }
    // A failed QVERIFY returns from this helper only; the failure is recorded and the calling test
    // goes on.
    void screenshot(const QString &name) const { QVERIFY(saveScreenshot(*view, name + u".png"_s)); }

    QQmlEngine engine;
    std::unique_ptr<QQuickView> view;
};

// What a browser does with the loopback redirect.
std::pair<int, QByteArray> browse(const QUrl &url)
{
    // Fetches the address as a browser would. A reply without an HTTP status, such as a refused
    // connection, yields status 0 through toInt() on the empty attribute, and so does no finish
    // within 5 s.
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(url));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!finished.wait(5000))
        return {0, {}};
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return {status, body};
}

} // namespace

class AuthScreensTest : public QObject
{
    Q_OBJECT

private slots:
    void signIn_data();
    void signIn();
    void signInFieldHints();
    void signInSaysWhatTheLogOutCouldNotRemove();
    void signUp_data();
    void signUp();
    void signUpValidationOnScreen();
    void footerLinksNavigate();
    void googleSignIn_data();
    void googleSignIn();
    void googleSignInCancelledByPressingAgain();
};

void AuthScreensTest::signIn_data()
{
    QTest::addColumn<int>("status"); // 0: connection closed without a reply
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("shot");

    // The shot column names the screenshot taken at the busy step for success and at the error
    // step otherwise; empty takes none.
    QTest::newRow("success") << 200 << QByteArray(R"({"token":"fresh"})") << QString() << u"login-busy"_s;
    QTest::newRow("refused with text") << 401 << QByteArray(R"({"error":"Invalid email or password"})")
                                       << u"Invalid email or password"_s << u"login-error"_s;
    QTest::newRow("refused without text") << 400 << QByteArray("{}") << u"Login failed"_s << QString();
    QTest::newRow("unreachable") << 0 << QByteArray() << u"Couldn't reach the server"_s << QString();
}

void AuthScreensTest::signIn()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    QFETCH(QString, shot);

    Screen screen(u"LoginScreen.qml"_s);
    QVERIFY(QTest::qWaitForWindowExposed(screen.view.get()));
    // The idle picture is taken in one row only, since it is the same for all rows.
    if (qstrcmp(QTest::currentDataTag(), "success") == 0)
        screen.screenshot(u"login-idle"_s);
    // The 300 ms delay keeps the request open, so the busy state can be checked right after
    // Return.
    auto &route = screen.service.on("POST", u"/api/auth/token"_s).delay(300);
    if (status == 0)
        route.noReply();
    else
        route.reply(status, body);
    // An earlier token is stored first: success must replace it and every failure must leave it.
    QVERIFY(screen.tokens.setToken(u"old"_s));

    screen.type(u"emailField"_s, u"ann@example.com"_s);
    screen.type(u"passwordField"_s, u"secret pw"_s);
    screen.pressReturn();

    // Checked at once after Return: the controller is busy before any reply exists.
    QVERIFY(screen.controller()->property("busy").toBool());
    QCOMPARE(screen.item(u"submitButton"_s)->property("text").toString(), u"Signing in..."_s);
    QVERIFY(!screen.item(u"submitButton"_s)->isEnabled());
    QCOMPARE(screen.item(u"submitButton"_s)->opacity(), 0.7);
    if (shot == u"login-busy"_s)
        screen.screenshot(shot);

    QVERIFY(screen.service.waitForRequests(1));
    const auto sent = screen.service.last("POST", u"/api/auth/token"_s);
    QCOMPARE(sent->json().value(u"email"_s).toString(), u"ann@example.com"_s);
    QCOMPARE(sent->json().value(u"password"_s).toString(), u"secret pw"_s);
    // Sign-in carries no Authorization header even though an old token is stored.
    QVERIFY(!sent->hasHeader("Authorization"));

    if (error.isEmpty()) {
        // QTRY_COMPARE runs the event loop until the delayed reply is handled and the navigation
        // recorded.
        QTRY_COMPARE(screen.navigator.routes, QStringList{u"/"_s});
        QCOMPARE(screen.tokens.token(), std::optional<QString>(u"fresh"_s));
        QVERIFY(screen.controller()->property("busy").toBool()); // until the screen is gone
        return;
    }
    QTRY_VERIFY(!screen.controller()->property("busy").toBool());
    QVERIFY(screen.shown(u"errorBox"_s));
    QCOMPARE(screen.text(u"errorText"_s), error);
    QCOMPARE(screen.item(u"submitButton"_s)->property("text").toString(), u"Sign in"_s);
    QCOMPARE(screen.item(u"emailField"_s)->property("text").toString(), u"ann@example.com"_s);
    QCOMPARE(screen.item(u"passwordField"_s)->property("text").toString(), u"secret pw"_s);
    // A failed sign-in keeps the earlier token and does not navigate.
    QCOMPARE(screen.tokens.token(), std::optional<QString>(u"old"_s));
    QVERIFY(screen.navigator.routes.isEmpty());
    if (!shot.isEmpty())
        screen.screenshot(shot);
}

void AuthScreensTest::signInSaysWhatTheLogOutCouldNotRemove()
{
    const QString problem
        = u"Couldn’t remove your sign-in from the keyring — remove the “zub” entry there to stay signed out"_s;
    // The removal problem is shown on arrival, with no interaction.
    Screen screen(u"LoginScreen.qml"_s, problem);
    QVERIFY(QTest::qWaitForWindowExposed(screen.view.get()));
    QCOMPARE(screen.text(u"errorText"_s), problem);
    QVERIFY(screen.shown(u"errorText"_s));
}

void AuthScreensTest::signInFieldHints()
{
    Screen screen(u"LoginScreen.qml"_s);
    QVERIFY(QTest::qWaitForWindowExposed(screen.view.get()));

    // Submitting empty fields shows the email hint, not the error box, and sends nothing.
    screen.click(u"submitButton"_s);
    QVERIFY(screen.shown(u"emailMessage"_s));
    QVERIFY(!screen.shown(u"errorBox"_s));

    screen.type(u"emailField"_s, u"ann"_s);
    QVERIFY(!screen.shown(u"emailMessage"_s)); // typing clears the hint
    screen.type(u"passwordField"_s, u"secret"_s);
    // "ann" is no address, so submitting brings the hint back.
    screen.pressReturn();
    QVERIFY(screen.shown(u"emailMessage"_s));
    screen.screenshot(u"login-hint"_s);

    QVERIFY(screen.service.drain());
    QVERIFY(screen.service.requests().isEmpty());
    QVERIFY(!screen.controller()->property("busy").toBool());
}

void AuthScreensTest::signUp_data()
{
    QTest::addColumn<int>("signupStatus"); // 0: no reply
    QTest::addColumn<QByteArray>("signupBody");
    QTest::addColumn<int>("loginStatus");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("route");

    // loginStatus answers the token request that follows a created account. route is where the
    // screen goes, and it is empty when the screen stays with an error. A refused follow-up
    // sign-in still leaves the sign-in screen.
    QTest::newRow("created and signed in") << 201 << QByteArray("{}") << 200 << QString() << u"/"_s;
    QTest::newRow("created, sign-in refused") << 201 << QByteArray("{}") << 401 << QString() << u"/login"_s;
    QTest::newRow("refused with message") << 409 << QByteArray(R"({"message":"Email already registered"})") << 200
                                          << u"Email already registered"_s << QString();
    QTest::newRow("refused, html") << 500 << QByteArray("<html>oops</html>") << 200
                                   << u"Signup failed. Please try again."_s << QString();
    QTest::newRow("no reply") << 0 << QByteArray() << 200 << u"Something went wrong. Please try again."_s << QString();
}

void AuthScreensTest::signUp()
{
    QFETCH(int, signupStatus);
    QFETCH(QByteArray, signupBody);
    QFETCH(int, loginStatus);
    QFETCH(QString, error);
    QFETCH(QString, route);

    Screen screen(u"SignupScreen.qml"_s);
    QVERIFY(QTest::qWaitForWindowExposed(screen.view.get()));
    if (qstrcmp(QTest::currentDataTag(), "created and signed in") == 0)
        screen.screenshot(u"signup-idle"_s);
    // The 200 ms delay keeps the sign-up open, so the busy text can be checked.
    auto &signup = screen.service.on("POST", u"/api/auth/signup"_s).delay(200);
    if (signupStatus == 0)
        signup.noReply();
    else
        signup.reply(signupStatus, signupBody, signupBody.startsWith('{') ? "application/json" : "text/html");
    screen.service.on("POST", u"/api/auth/token"_s)
        .reply(loginStatus,
               loginStatus == 200 ? QJsonObject{{u"token"_s, u"t-new"_s}} : QJsonObject{{u"error"_s, u"no"_s}});
    // The stale token shows whether the follow-up sign-in replaced it.
    QVERIFY(screen.tokens.setToken(u"stale"_s));

    // Leading and trailing spaces check that the name is sent untrimmed.
    screen.type(u"nameField"_s, u"  Ann Lee "_s);
    screen.type(u"emailField"_s, u"ann@example.com"_s);
    screen.type(u"passwordField"_s, u"12345678"_s);
    screen.pressReturn();

    QVERIFY(screen.controller()->property("busy").toBool());
    QCOMPARE(screen.item(u"submitButton"_s)->property("text").toString(), u"Creating account..."_s);
    if (qstrcmp(QTest::currentDataTag(), "created and signed in") == 0)
        screen.screenshot(u"signup-busy"_s);

    QVERIFY(screen.service.waitForRequests(1));
    const auto sent = screen.service.last("POST", u"/api/auth/signup"_s);
    // Only the sign-up request is waited for; the token request comes after it.
    QCOMPARE(sent->json().value(u"name"_s).toString(), u"  Ann Lee "_s); // as typed
    QCOMPARE(sent->json().value(u"email"_s).toString(), u"ann@example.com"_s);
    QCOMPARE(sent->json().value(u"password"_s).toString(), u"12345678"_s);
    QCOMPARE(sent->header("Content-Type"), QByteArray("application/json"));
    QVERIFY(!sent->hasHeader("Authorization"));
    QVERIFY(!sent->hasHeader("Cookie"));

    if (!route.isEmpty()) {
        QTRY_COMPARE(screen.navigator.routes, QStringList{route});
        QVERIFY(!screen.shown(u"errorBox"_s));
        // Route "/" means the follow-up sign-in stored "t-new"; "/login" means it was refused and
        // "stale" is kept.
        QCOMPARE(screen.tokens.token(), std::optional<QString>(route == u"/"_s ? u"t-new"_s : u"stale"_s));
        return;
    }
    QTRY_VERIFY(!screen.controller()->property("busy").toBool());
    QCOMPARE(screen.text(u"errorText"_s), error);
    QVERIFY(screen.shown(u"errorBox"_s));
    QVERIFY(screen.navigator.routes.isEmpty());
    // A failed sign-up never goes on to request a token.
    QVERIFY(screen.service.requestsTo("POST", u"/api/auth/token"_s).isEmpty());
    if (signupStatus == 409)
        screen.screenshot(u"signup-error"_s);
}

void AuthScreensTest::signUpValidationOnScreen()
{
    Screen screen(u"SignupScreen.qml"_s);
    QVERIFY(QTest::qWaitForWindowExposed(screen.view.get()));
    // Before any input, the password message shows the length rule as a hint.
    QCOMPARE(screen.text(u"passwordMessage"_s), u"min 8 characters"_s);

    // Return with the empty name field focused submits the empty form.
    screen.item(u"nameField"_s)->property("input").value<QQuickItem *>()->forceActiveFocus();
    screen.pressReturn();
    QCOMPARE(screen.text(u"nameMessage"_s), u"Name is required"_s);
    QCOMPARE(screen.text(u"emailMessage"_s), u"Email is required"_s);
    QCOMPARE(screen.text(u"passwordMessage"_s), u"Password is required"_s);
    QVERIFY(!screen.shown(u"errorBox"_s));
    screen.screenshot(u"signup-field-errors"_s);

    screen.type(u"nameField"_s, u"Ann"_s);
    screen.type(u"emailField"_s, u"a@b"_s);
    // Seven characters, one short of the eight-character minimum.
    screen.type(u"passwordField"_s, u"1234567"_s);
    screen.pressReturn();
    QVERIFY(!screen.shown(u"nameMessage"_s)); // corrected field: its message is gone
    QCOMPARE(screen.text(u"emailMessage"_s), u"Enter a valid email"_s);
    QCOMPARE(screen.text(u"passwordMessage"_s), u"Password must be at least 8 characters"_s);

    screen.type(u"emailField"_s, u" x"_s); // "a@b x" is no address at all: the field's own hint
    screen.pressReturn();
    QVERIFY(screen.text(u"emailMessage"_s) != u"Enter a valid email"_s);
    QVERIFY(screen.shown(u"emailMessage"_s));

    QVERIFY(screen.service.drain());
    QVERIFY(screen.service.requests().isEmpty());
}

void AuthScreensTest::footerLinksNavigate()
{
    // Each pass builds its own Screen, which is destroyed before the next one is built.
    for (const auto &[file, route] :
         {std::pair{u"LoginScreen.qml"_s, u"/signup"_s}, {u"SignupScreen.qml"_s, u"/login"_s}}) {
        Screen screen(file);
        QVERIFY(QTest::qWaitForWindowExposed(screen.view.get()));
        screen.click(u"footerLink"_s);
        QCOMPARE(screen.navigator.routes, QStringList{route});
    }
}

void AuthScreensTest::googleSignIn_data()
{
    QTest::addColumn<QString>("screenFile");
    QTest::addColumn<int>("exchangeStatus");
    QTest::addColumn<bool>("signedIn");

    // The sign-up row checks that the Google flow works the same from that screen; the 400 row
    // makes the exchange refuse even a correct request.
    QTest::newRow("sign-in screen") << u"LoginScreen.qml"_s << 200 << true;
    QTest::newRow("sign-up screen") << u"SignupScreen.qml"_s << 200 << true;
    QTest::newRow("exchange refused") << u"LoginScreen.qml"_s << 400 << false;
}

void AuthScreensTest::googleSignIn()
{
    QFETCH(QString, screenFile);
    QFETCH(int, exchangeStatus);
    QFETCH(bool, signedIn);

    Screen screen(screenFile);
    QVERIFY(QTest::qWaitForWindowExposed(screen.view.get()));
    // The handler captures challenge by reference and reads it only when the exchange arrives,
    // which is after it is filled in from the start address below.
    QString challenge;
    screen.service.on("POST", u"/api/auth/google/token"_s).handle([&](const RecordedRequest &request) {
        const QJsonObject body = request.json();
        const QByteArray verifier = body.value(u"code_verifier"_s).toString().toLatin1();
        // Recomputes the S256 challenge, the unpadded base64url form of the verifier's SHA-256.
        // The exchange is accepted only when that matches the challenge in the start address and
        // the code is the one this test sends back.
        const QByteArray computed = QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                                        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        const bool valid = body.value(u"code"_s).toString() == u"one-time"_s && computed == challenge.toLatin1()
            && exchangeStatus == 200;
        return valid ? FakeReply::json(200, QJsonObject{{u"token"_s, u"google-tok"_s}})
                     : FakeReply::json(400, QJsonObject{{u"error"_s, u"invalid_grant"_s}});
    });

    screen.click(u"googleButton"_s);
    // Exactly one address is handed to the browser, and it points at the FakeService's port.
    QCOMPARE(screen.openedUrls.size(), 1);
    const QUrl start = screen.openedUrls.first();
    QCOMPARE(start.path(), u"/api/auth/google/start"_s);
    QCOMPARE(start.port(), screen.service.port());
    const QUrlQuery query(start);
    const QUrl redirect(query.queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded));
    const QString state = query.queryItemValue(u"state"_s, QUrl::FullyDecoded);
    challenge = query.queryItemValue(u"code_challenge"_s, QUrl::FullyDecoded);
    QCOMPARE(query.queryItemValue(u"code_challenge_method"_s), u"S256"_s);
    QCOMPARE(redirect.host(), u"127.0.0.1"_s);
    QCOMPARE(redirect.path(), u"/callback"_s);
    QVERIFY(state.size() >= 16);
    // A 32-byte SHA-256 digest in unpadded base64url is 43 characters: 256 bits / 6 bits per
    // character, rounded up.
    QCOMPARE(challenge.size(), 43);

    // A callback with someone else's state is refused and the wait goes on.
    QUrl forged = redirect;
    forged.setQuery(u"code=one-time&state=forged"_s);
    // The loopback listener answers 400 and sends no exchange request to the service.
    QCOMPARE(browse(forged).first, 400);
    QVERIFY(screen.service.requests().isEmpty());

    QUrl genuine = redirect;
    QUrlQuery answer;
    answer.addQueryItem(u"code"_s, u"one-time"_s);
    answer.addQueryItem(u"state"_s, QString::fromLatin1(QUrl::toPercentEncoding(state)));
    genuine.setQuery(answer);
    // The page answers only once the exchange has: it never claims a sign-in that failed.
    const auto [status, page] = browse(genuine);
    QCOMPARE(status, 200);
    if (signedIn)
        QVERIFY2(page.contains("You're signed in to zub. You can close this tab."), page.constData());
    else
        QVERIFY2(page.contains("Sign-in failed \xe2\x80\x94 return to zub and try again."), page.constData());

    QVERIFY(screen.service.waitForRequests(1));
    const auto exchange = screen.service.last("POST", u"/api/auth/google/token"_s);
    // The exchange must name exactly the redirect address the browser was given.
    QCOMPARE(exchange->json().value(u"redirect_uri"_s).toString(), redirect.toString());
    QVERIFY(!exchange->hasHeader("Authorization"));
    if (signedIn) {
        QTRY_COMPARE(screen.navigator.routes, QStringList{u"/"_s});
        QCOMPARE(screen.tokens.token(), std::optional<QString>(u"google-tok"_s));
    } else {
        QTRY_COMPARE(screen.text(u"errorText"_s), u"Couldn't sign in with Google"_s);
        QVERIFY(screen.navigator.routes.isEmpty());
        // Nothing was stored before, so a refused exchange leaves no token at all.
        QVERIFY(!screen.tokens.token());
    }
}

void AuthScreensTest::googleSignInCancelledByPressingAgain()
{
    Screen screen(u"LoginScreen.qml"_s);
    QVERIFY(QTest::qWaitForWindowExposed(screen.view.get()));
    screen.type(u"emailField"_s, u"ann@example.com"_s);

    screen.click(u"googleButton"_s);
    // Busy right after the first press; the second press cancels with the error text and keeps the
    // typed email.
    QVERIFY(screen.controller()->property("googleBusy").toBool());
    screen.click(u"googleButton"_s);
    QCOMPARE(screen.text(u"errorText"_s), u"Couldn't sign in with Google"_s);
    QVERIFY(!screen.controller()->property("googleBusy").toBool());
    QCOMPARE(screen.item(u"emailField"_s)->property("text").toString(), u"ann@example.com"_s);

    // The old redirect no longer answers; a new attempt waits until the limit passes.
    const QUrl oldRedirect(QUrlQuery(screen.openedUrls.first()).queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded));
    // Status 0: the old redirect gives no HTTP answer, whether the connection is refused or no
    // answer comes within 5 s.
    QCOMPARE(browse(oldRedirect).first, 0);
    screen.click(u"googleButton"_s);
    QCOMPARE(screen.openedUrls.size(), 2);
    QVERIFY(screen.controller()->property("googleBusy").toBool());
    // Advancing the fake clock by 300 000 ms fires the screen's wait timer, made from FakeTime,
    // without sleeping.
    screen.time.advance(5 * 60 * 1000);
    QVERIFY(!screen.controller()->property("googleBusy").toBool());
    // No exchange request was ever sent during the cancelled or timed-out attempts.
    QVERIFY(screen.service.requests().isEmpty());
}

// Builds the application and runs every private slot of this class, each _data function feeding
// its test's rows.
QTEST_MAIN(AuthScreensTest)
#include "tst_authscreens.moc"
