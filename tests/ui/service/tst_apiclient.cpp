/*
 * Tests NetworkApiClient and tokenLogin against FakeService, a local server that records each
 * request and answers as scripted by on(method, path). Each test builds a fake, a MemoryTokenStore
 * and a client on fake.baseUrl(). The fetch() and login() helpers wrap the callback APIs with
 * awaitResult, so a test waits on the event loop until the callback runs or the timeout passes.
 * Checks cover how the Authorization header follows the stored token and that replies come back
 * unaltered. They also cover that only a missing reply counts as failure, how bodies and redirects
 * are sent, that late callbacks are dropped, how login errors are mapped, and how cookies are
 * kept.
 */
#include "tests/support/fakeservice.h"
#include "tests/support/fakestores.h"
#include "tests/ui/service/fetchwait.h"
#include "ui/service/networkapiclient.h"
#include "ui/service/tokenlogin.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// ApiResult of the request, or "no callback" as a test failure.
struct Outcome
{
    // False means awaitResult timed out before the callback ran; result is meaningful only when
    // this is true.
    bool called = false;
    ApiResult result;
};

// Passes nullptr as the context, so these replies are not tied to any object's lifetime, unlike
// lateReplyForGoneContextIsDropped.
Outcome fetch(ApiClient &client, const QString &path, const ApiRequest &request = {})
{
    Outcome outcome;
    const auto got = awaitResult<ApiResult>([&](auto done) {
        client.apiFetch(path, request, nullptr, done);
    });
    outcome.called = got.has_value();
    if (got)
        outcome.result = *got;
    return outcome;
}

// If no callback arrives before the timeout, this returns a failing result with the error "no
// result", so a test's checks on ok and error fail visibly.
LoginResult login(ApiClient &client, TokenStore &tokens, const QString &email, const QString &password)
{
    const auto got = awaitResult<LoginResult>([&](auto done) {
        tokenLogin(client, tokens, email, password, nullptr, done);
    });
    return got.value_or(LoginResult{false, u"no result"_s});
}
} // namespace

class ApiClientTest : public QObject
{
    Q_OBJECT

private slots:
    void authorizationHeader_data();
    void authorizationHeader();
    void replyHandedBackUntouched_data();
    void replyHandedBackUntouched();
    void missingReplyIsTheOnlyFailure_data();
    void missingReplyIsTheOnlyFailure();
    void methodHeadersAndBodyPassedOn();
    void bodylessPostAnnouncesEmptyBody();
    void redirectsAreFollowed();
    void redirectToAnotherOriginIsNotFollowed_data();
    void redirectToAnotherOriginIsNotFollowed();
    void lateReplyForGoneContextIsDropped();
    void tokenLogin_data();
    void tokenLogin();
    void tokenLoginSendsNeitherTokenNorCookies();
    void clearTokenDropsAuthorization();
    void cookiesAreSentBackAndPersisted();
};

void ApiClientTest::authorizationHeader_data()
{
    QTest::addColumn<bool>("hasToken");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QByteArray>("callerAuthorization");
    QTest::addColumn<QByteArray>("expected"); // empty: no header at all

    // An empty stored token sends no header. A stored token replaces a caller's Authorization
    // header, and without one the caller's header is sent as given.
    QTest::newRow("no token") << false << QString() << QByteArray() << QByteArray();
    QTest::newRow("empty token") << true << QString() << QByteArray() << QByteArray();
    QTest::newRow("token") << true << u"tok-1"_s << QByteArray() << QByteArray("Bearer tok-1");
    QTest::newRow("token replaces caller's header")
        << true << u"tok-1"_s << QByteArray("Basic eDp5") << QByteArray("Bearer tok-1");
    QTest::newRow("no token keeps caller's header")
        << false << QString() << QByteArray("Basic eDp5") << QByteArray("Basic eDp5");
}

void ApiClientTest::authorizationHeader()
{
    QFETCH(bool, hasToken);
    QFETCH(QString, token);
    QFETCH(QByteArray, callerAuthorization);
    QFETCH(QByteArray, expected);

    FakeService fake;
    fake.on("GET", u"/api/notes"_s).reply(200, QJsonObject{{u"data"_s, QJsonArray{}}});
    MemoryTokenStore tokens;
    if (hasToken)
        QVERIFY(tokens.setToken(token));
    NetworkApiClient client(fake.baseUrl(), tokens, QString());

    ApiRequest request;
    if (!callerAuthorization.isEmpty())
        request.headers.append({QByteArray("Authorization"), callerAuthorization});
    const Outcome outcome = fetch(client, u"/api/notes"_s, request);
    QVERIFY(outcome.called && outcome.result);

    const auto sent = fake.last("GET", u"/api/notes"_s);
    QVERIFY(sent);
    // Presence is checked apart from the value so that an empty Authorization header is not
    // mistaken for no header.
    QCOMPARE(sent->hasHeader("Authorization"), !expected.isEmpty());
    QCOMPARE(sent->header("Authorization"), expected);
}

void ApiClientTest::replyHandedBackUntouched_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<bool>("ok");

    QTest::newRow("success") << 200 << QByteArray(R"({"data":[]})") << QByteArray("application/json") << true;
    QTest::newRow("created") << 201 << QByteArray(R"({"data":{}})") << QByteArray("application/json") << true;
    QTest::newRow("unauthorized") << 401 << QByteArray(R"({"error":"no"})") << QByteArray("application/json") << false;
    QTest::newRow("not found") << 404 << QByteArray("missing") << QByteArray("text/plain") << false;
    QTest::newRow("server error html") << 500 << QByteArray("<html>boom</html>") << QByteArray("text/html") << false;
}

// Any HTTP status is a reply; a 401 to an ordinary request changes nothing on the client.
void ApiClientTest::replyHandedBackUntouched()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(bool, ok);

    FakeService fake;
    // The extra reply header checks that response headers reach the caller; it is matched
    // case-insensitively below since HTTP header names ignore case.
    fake.on("GET", u"/api/todos"_s).reply(status, body, contentType).header("X-Extra", "1");
    MemoryTokenStore tokens;
    QVERIFY(tokens.setToken(u"kept"_s));
    NetworkApiClient client(fake.baseUrl(), tokens, QString());

    const Outcome outcome = fetch(client, u"/api/todos"_s);
    QVERIFY(outcome.called);
    // A result exists for every status, including 401, 404 and 500; ok() is true for the 200 and
    // 201 rows only.
    QVERIFY(outcome.result);
    QCOMPARE(outcome.result->status, status);
    QCOMPARE(outcome.result->ok(), ok);
    QCOMPARE(outcome.result->body, body);
    bool sawExtra = false;
    for (const auto &[name, value] : outcome.result->headers)
        sawExtra |= name.compare("X-Extra", Qt::CaseInsensitive) == 0 && value == "1";
    QVERIFY(sawExtra);
    // The 401 row leaves the stored token in place.
    QCOMPARE(tokens.token(), std::optional<QString>(u"kept"_s));
    QCOMPARE(fake.requests().size(), 1); // never retried
}

void ApiClientTest::missingReplyIsTheOnlyFailure_data()
{
    // false: the fake accepts the connection and closes it without replying; true: the fake is
    // shut down first so the connection is refused.
    QTest::addColumn<bool>("refuse");
    QTest::newRow("connection closed without a reply") << false;
    QTest::newRow("connection refused") << true;
}

void ApiClientTest::missingReplyIsTheOnlyFailure()
{
    QFETCH(bool, refuse);
    FakeService fake;
    fake.on("POST", u"/api/notes"_s).noReply();
    MemoryTokenStore tokens;
    NetworkApiClient client(fake.baseUrl(), tokens, QString());
    if (refuse)
        fake.shutDown();

    const Outcome outcome = fetch(client, u"/api/notes"_s, ApiRequest::json("POST", R"({"title":"Untitled"})"));
    QVERIFY(outcome.called);
    // The callback still runs, but with an empty result, because no HTTP reply came back.
    QVERIFY(!outcome.result);
    // Qt's HTTP layer, like browsers, sends a request once more when its connection closes
    // before the first byte of a reply; nothing above it retries.
    if (refuse)
        QCOMPARE(fake.requests().size(), 0);
    else
        QVERIFY(fake.requests().size() >= 1 && fake.requests().size() <= 2);
}

void ApiClientTest::methodHeadersAndBodyPassedOn()
{
    FakeService fake;
    fake.on("PATCH", u"/api/notes/n1"_s).reply(200, QJsonObject{});
    fake.on("POST", u"/api/transcribe"_s).reply(200, QJsonObject{{u"transcript"_s, u"hi"_s}});
    MemoryTokenStore tokens;
    NetworkApiClient client(fake.baseUrl(), tokens, QString());

    // ApiRequest::json sets the method, body and Content-Type application/json; headers appended
    // afterwards are sent too.
    ApiRequest patch = ApiRequest::json("PATCH", R"({"title":"Hello"})");
    patch.headers.append({QByteArray("X-Caller"), QByteArray("yes")});
    QVERIFY(fetch(client, u"/api/notes/n1"_s, patch).result);
    const auto sentPatch = fake.last("PATCH", u"/api/notes/n1"_s);
    QVERIFY(sentPatch);
    QCOMPARE(sentPatch->body, QByteArray(R"({"title":"Hello"})"));
    QCOMPARE(sentPatch->header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(sentPatch->header("X-Caller"), QByteArray("yes"));

    ApiRequest upload;
    upload.method = "POST";
    // Fields are the form name, file name, content type and bytes; the explicit length 10 covers
    // the four escaped bytes plus " bytes".
    upload.body = MultipartForm{
        {u"audio"_s, u"recording.webm"_s, "audio/webm;codecs=opus", QByteArray("\x1a\x45\xdf\xa3 bytes", 10)}};
    QVERIFY(fetch(client, u"/api/transcribe"_s, upload).result);
    const auto sentUpload = fake.last("POST", u"/api/transcribe"_s);
    QVERIFY(sentUpload);
    // The boundary varies, so only the prefix is compared and the fake's parsed parts are checked
    // instead.
    QVERIFY(sentUpload->header("Content-Type").startsWith("multipart/form-data; boundary="));
    QCOMPARE(sentUpload->parts.size(), 1);
    QCOMPARE(sentUpload->parts[0].name, QByteArray("audio"));
    QCOMPARE(sentUpload->parts[0].fileName, QByteArray("recording.webm"));
    QCOMPARE(sentUpload->parts[0].contentType, QByteArray("audio/webm;codecs=opus"));
    QCOMPARE(sentUpload->parts[0].data, QByteArray("\x1a\x45\xdf\xa3 bytes", 10));
}

// Servers that read "no length" as "body follows" would otherwise stall these requests
// (enrichment, digest) until their read timeout.
void ApiClientTest::bodylessPostAnnouncesEmptyBody()
{
    FakeService fake;
    fake.on("POST", u"/api/digest"_s).reply(200, QJsonObject{{u"digest"_s, u"d"_s}});
    MemoryTokenStore tokens;
    NetworkApiClient client(fake.baseUrl(), tokens, QString());

    ApiRequest post;
    post.method = "POST";
    QVERIFY(fetch(client, u"/api/digest"_s, post).result);
    const auto sent = fake.last("POST", u"/api/digest"_s);
    QVERIFY(sent);
    // A POST with no body still carries Content-Length 0 and no Content-Type.
    QCOMPARE(sent->header("Content-Length"), QByteArray("0"));
    QVERIFY(sent->header("Content-Type").isEmpty());
    QVERIFY(sent->body.isEmpty());
}

void ApiClientTest::redirectsAreFollowed()
{
    FakeService fake;
    // The relative Location is resolved against the fake's base URL, and the caller receives the
    // final 200 rather than the 302.
    fake.on("GET", u"/api/old"_s).reply(302, QByteArray(), "text/plain").header("Location", "/api/new");
    fake.on("GET", u"/api/new"_s).reply(200, QJsonObject{{u"data"_s, 1}});
    MemoryTokenStore tokens;
    NetworkApiClient client(fake.baseUrl(), tokens, QString());

    const Outcome outcome = fetch(client, u"/api/old"_s);
    QVERIFY(outcome.result);
    QCOMPARE(outcome.result->status, 200);
    QCOMPARE(outcome.result->body, QByteArray(R"({"data":1})"));
}

void ApiClientTest::redirectToAnotherOriginIsNotFollowed_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::newRow("GET") << QByteArray("GET");
    QTest::newRow("POST") << QByteArray("POST");
}

// The bearer token stays with the service: another port of the same host is another origin.
void ApiClientTest::redirectToAnotherOriginIsNotFollowed()
{
    QFETCH(QByteArray, method);
    FakeService fake;
    FakeService other;
    // Absolute URL on the second fake: same host, different port.
    const QByteArray target = other.baseUrl().toEncoded() + "/api/new";
    fake.on(method, u"/api/old"_s).reply(307, QByteArray(), "text/plain").header("Location", target);
    other.on(method, u"/api/new"_s).reply(200, QJsonObject{{u"data"_s, 1}});
    MemoryTokenStore tokens;
    (void)tokens.setToken(u"secret"_s);
    NetworkApiClient client(fake.baseUrl(), tokens, QString());

    ApiRequest request;
    request.method = method;
    const Outcome outcome = fetch(client, u"/api/old"_s, request);
    QVERIFY(outcome.called);
    // Confirms the token went to the first origin, so finding no Authorization header at the other
    // fake means something.
    QVERIFY(fake.last(method, u"/api/old"_s)->hasHeader("Authorization"));
    other.watch(client);
    QVERIFY(other.drain());
    for (const RecordedRequest &seen : other.requests())
        QVERIFY2(!seen.hasHeader("Authorization"), "the token reached another origin");
    // Either no result or the 307 itself comes back; a 200 would mean the redirect was followed.
    QVERIFY(outcome.result.has_value() == false || outcome.result->status != 200);
}

void ApiClientTest::lateReplyForGoneContextIsDropped()
{
    FakeService fake;
    // The 100 ms delay keeps the reply pending while the context object is deleted.
    fake.on("GET", u"/api/stats"_s).delay(100).reply(200, QJsonObject{});
    MemoryTokenStore tokens;
    NetworkApiClient client(fake.baseUrl(), tokens, QString());

    bool called = false;
    // Deleted below while the request is in flight; the callback captures called by reference, so
    // a run after deletion would set it.
    auto *screen = new QObject;
    client.apiFetch(u"/api/stats"_s, {}, screen, [&](const ApiResult &) {
        called = true;
    });
    QVERIFY(fake.waitForRequests(1));
    delete screen;
    // A second request on a live context proves the first reply had time to arrive.
    fake.on("GET", u"/api/stats"_s).delay(300).reply(200, QJsonObject{});
    QVERIFY(fetch(client, u"/api/stats"_s).result);
    QVERIFY(!called);
}

void ApiClientTest::tokenLogin_data()
{
    QTest::addColumn<int>("status"); // 0: no reply at all
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    // Token expected in the store afterwards; it only changes on a successful login.
    QTest::addColumn<QString>("storedAfter");

    const QByteArray json = "application/json";
    QTest::newRow("success") << 200 << QByteArray(R"({"token":"new-tok"})") << json << true << QString()
                             << u"new-tok"_s;
    // A non-empty "error" string is shown as given. An empty string, a non-string or a missing key
    // gives "Login failed". An HTML page, no reply, or a 200 without a token gives "Couldn't reach
    // the server".
    QTest::newRow("401 with error text") << 401 << QByteArray(R"({"error":"Invalid email or password"})") << json
                                         << false << u"Invalid email or password"_s << u"old-tok"_s;
    QTest::newRow("400 empty object") << 400 << QByteArray("{}") << json << false << u"Login failed"_s << u"old-tok"_s;
    QTest::newRow("error text empty") << 403 << QByteArray(R"({"error":""})") << json << false << u"Login failed"_s
                                      << u"old-tok"_s;
    QTest::newRow("error of wrong type") << 401 << QByteArray(R"({"error":42})") << json << false << u"Login failed"_s
                                         << u"old-tok"_s;
    QTest::newRow("html error page") << 502 << QByteArray("<html><body>Bad gateway</body></html>")
                                     << QByteArray("text/html") << false << u"Couldn't reach the server"_s
                                     << u"old-tok"_s;
    QTest::newRow("no reply") << 0 << QByteArray() << json << false << u"Couldn't reach the server"_s << u"old-tok"_s;
    QTest::newRow("success without token")
        << 200 << QByteArray("{}") << json << false << u"Couldn't reach the server"_s << u"old-tok"_s;
}

void ApiClientTest::tokenLogin()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(QString, storedAfter);

    FakeService fake;
    // Status 0 is the data set's marker for a connection that closes without a reply.
    if (status == 0)
        fake.on("POST", u"/api/auth/token"_s).noReply();
    else
        fake.on("POST", u"/api/auth/token"_s).reply(status, body, contentType);
    fake.on("GET", u"/api/me"_s).reply(200, QJsonObject{{u"data"_s, QJsonObject{}}});
    MemoryTokenStore tokens;
    QVERIFY(tokens.setToken(u"old-tok"_s));
    NetworkApiClient client(fake.baseUrl(), tokens, QString());

    // Email is sent with its spaces and capitals as typed, as checked below.
    const LoginResult result = login(client, tokens, u" Ann@Example.com "_s, u"pass word"_s);
    QCOMPARE(result.ok, ok);
    QCOMPARE(result.error, error);
    QCOMPARE(tokens.token(), std::optional<QString>(storedAfter));

    const auto sent = fake.last("POST", u"/api/auth/token"_s);
    QVERIFY(sent);
    QCOMPARE(sent->header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(sent->json().value(u"email"_s).toString(), u" Ann@Example.com "_s); // as typed
    QCOMPARE(sent->json().value(u"password"_s).toString(), u"pass word"_s);

    // The very next request of any screen uses whatever is stored now.
    QVERIFY(fetch(client, u"/api/me"_s).result);
    // After a failed login the old token is still the one sent.
    QCOMPARE(fake.last("GET", u"/api/me"_s)->header("Authorization"), "Bearer " + storedAfter.toUtf8());
}

void ApiClientTest::tokenLoginSendsNeitherTokenNorCookies()
{
    FakeService fake;
    // Both replies set cookies: sid from /api/me, login from the token endpoint.
    fake.on("GET", u"/api/me"_s).reply(200, QJsonObject{}).header("Set-Cookie", "sid=abc; Path=/");
    fake.on("POST", u"/api/auth/token"_s)
        .reply(200, QJsonObject{{u"token"_s, u"t2"_s}})
        .header("Set-Cookie", "login=zzz; Path=/");
    MemoryTokenStore tokens;
    QVERIFY(tokens.setToken(u"t1"_s));
    NetworkApiClient client(fake.baseUrl(), tokens, QString());

    QVERIFY(fetch(client, u"/api/me"_s).result); // picks up the cookie sid
    QVERIFY(login(client, tokens, u"a@b.co"_s, u"12345678"_s).ok);
    const auto sentLogin = fake.last("POST", u"/api/auth/token"_s);
    // Although t1 is stored and sid is held, the login request carries neither Authorization nor
    // Cookie.
    QVERIFY(!sentLogin->hasHeader("Authorization"));
    QVERIFY(!sentLogin->hasHeader("Cookie"));

    QVERIFY(fetch(client, u"/api/me"_s).result);
    const auto after = fake.last("GET", u"/api/me"_s);
    // Exactly sid=abc: the cookie set by the login reply was not kept.
    QCOMPARE(after->header("Cookie"), QByteArray("sid=abc")); // the login's cookie was not kept
}

void ApiClientTest::clearTokenDropsAuthorization()
{
    FakeService fake;
    MemoryTokenStore tokens;
    QVERIFY(tokens.setToken(u"t1"_s));
    NetworkApiClient client(fake.baseUrl(), tokens, QString());

    // No route is scripted for /api/folders, yet a result arrives, since any reply counts.
    QVERIFY(fetch(client, u"/api/folders"_s).result);
    QCOMPARE(fake.requests().last().header("Authorization"), QByteArray("Bearer t1"));
    // The client reads the store for each request, so clearing it removes the header without
    // rebuilding the client.
    clearToken(tokens);
    QVERIFY(!tokens.token());
    QVERIFY(fetch(client, u"/api/folders"_s).result);
    QVERIFY(!fake.requests().last().hasHeader("Authorization"));
}

void ApiClientTest::cookiesAreSentBackAndPersisted()
{
    QTemporaryDir dir;
    // The "state" subdirectory does not exist yet; the existence check below shows the jar file
    // was created there anyway.
    const QString jarPath = dir.filePath(u"state/cookies"_s);
    FakeService fake;
    // sid has a Max-Age of 3600 seconds and so lasts; tmp has no expiry and is a session cookie.
    fake.on("GET", u"/api/me"_s)
        .reply(200, QJsonObject{})
        .header("Set-Cookie", "sid=s1; Path=/; Max-Age=3600")
        .header("Set-Cookie", "tmp=x; Path=/");
    MemoryTokenStore tokens;
    {
        // Scoped so this client is gone before the jar file and the restarted client are checked.
        NetworkApiClient client(fake.baseUrl(), tokens, jarPath);
        QVERIFY(fetch(client, u"/api/me"_s).result);
        QVERIFY(fetch(client, u"/api/notes"_s).result);
        const QByteArray cookie = fake.last("GET", u"/api/notes"_s)->header("Cookie");
        QVERIFY2(cookie.contains("sid=s1") && cookie.contains("tmp=x"), cookie.constData());
    }
    QFile jar(jarPath);
    QVERIFY(jar.exists());
    // No read or write bits for group or others are allowed on the jar file.
    QCOMPARE(
        jar.permissions()
            & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
        QFileDevice::Permissions());

    // A new run keeps the lasting cookie and forgets the session one.
    NetworkApiClient restarted(fake.baseUrl(), tokens, jarPath);
    // The restarted client loads the jar, so only the lasting sid cookie is sent.
    QVERIFY(fetch(restarted, u"/api/todos"_s).result);
    QCOMPARE(fake.last("GET", u"/api/todos"_s)->header("Cookie"), QByteArray("sid=s1"));
}

QTEST_GUILESS_MAIN(ApiClientTest)
#include "tst_apiclient.moc"
