/*
 * Runs a browser-based Google sign-in. start opens a loopback listener on a free port and builds
 * the service's start address with a random state and an S256 challenge of a secret verifier; it
 * then opens that address and arms a deadline. Each connection is read for one request line, and
 * only a GET to /callback whose state matches the running attempt is accepted; its code is posted
 * with the verifier to the token address. The flags m_running and m_exchanging gate every step.
 * finish is the single exit that stops the timer and listener, clears the secrets and emits one
 * outcome per attempt.
 */
#include "ui/auth/googlesignin.h"

#include "ui/service/apiclient.h"
#include "ui/service/recordparsers.h"
#include "ui/common/timer.h"
#include "ui/service/tokenstore.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

namespace {

// Bytes come from the system generator and are encoded as base64url without padding: 24 bytes
// become 32 characters, 48 become 64.
QString randomToken(int bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(data.begin(), data.end());
    return QString::fromLatin1(data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString challengeFor(const QString &verifier)
{
    // The SHA-256 digest is 32 bytes, so the challenge is 43 characters long.
    const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

void answerBrowser(QTcpSocket *socket, int status, const QByteArray &reason, const QByteArray &message)
{
    const QByteArray page = "<!doctype html><html><head><meta charset=\"utf-8\"><title>zub</title></head>"
                            "<body style=\"font-family:sans-serif;background:#FDFAF7;color:#1a1a1a;"
                            "display:flex;align-items:center;justify-content:center;height:90vh\"><p>"
        + message + "</p></body></html>";
    // Content-Length is taken from the finished page. disconnectFromHost lets the queued bytes go
    // out before the connection closes.
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
                  + "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nContent-Length: "
                  + QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
    socket->disconnectFromHost();
}

} // namespace

GoogleSignIn::GoogleSignIn(ApiClient &api, TokenStore &tokens, QUrl serviceOrigin,
                           std::function<bool(const QUrl &)> openUrl, TimerFactory &timers, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_tokens(tokens)
    , m_origin(std::move(serviceOrigin))
    , m_openUrl(std::move(openUrl))
    , m_deadline(timers.createTimer())
{ }

GoogleSignIn::~GoogleSignIn()
{
    // Closes the listener so no new callback is accepted during teardown.
    stopListening();
}

void GoogleSignIn::start()
{
    if (m_running) {
        // A press during the token exchange is ignored, so the exchange alone decides the outcome.
        if (!m_exchanging)
            finish(false); // pressed again while waiting: the first attempt is given up
        return;
    }

    m_server = new QTcpServer(this);
    // Port 0 lets the system choose a free loopback port, which the redirect address then names.
    if (!m_server->listen(QHostAddress::LocalHost, 0)) {
        stopListening();
        emit failed();
        return;
    }
    connect(m_server, &QTcpServer::newConnection, this, &GoogleSignIn::onConnection);

    m_state = randomToken(24);
    m_verifier = randomToken(48);
    m_redirectUri = QStringLiteral("http://127.0.0.1:%1/callback").arg(m_server->serverPort());

    QUrlQuery query;
    // Each value is percent-encoded before it is added, so the redirect address's colon and
    // slashes travel inside one parameter.
    const auto add = [&query](const QString &key, const QString &value) {
        query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    add(QStringLiteral("redirect_uri"), m_redirectUri);
    add(QStringLiteral("state"), m_state);
    add(QStringLiteral("code_challenge"), challengeFor(m_verifier));
    add(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    QUrl startUrl = m_origin;
    startUrl.setPath(QStringLiteral("/api/auth/google/start"));
    startUrl.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);

    // m_running is set before the timer and the browser call because finish does nothing unless an
    // attempt is running; a failed open must still end in failed.
    m_running = true;
    m_exchanging = false;
    m_deadline->start(waitLimitMs, false, [this] {
        finish(false);
    });
    // A missing opener is treated like one that failed.
    if (!m_openUrl || !m_openUrl(startUrl))
        finish(false);
}

void GoogleSignIn::onConnection()
{
    // All queued connections are taken in one call, since one newConnection signal may stand for
    // several.
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket *socket = m_server->nextPendingConnection();
        // The socket may outlive the server once the flow ends; it cleans up after itself.
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            onCallbackRequest(socket);
        });
    }
}

void GoogleSignIn::onCallbackRequest(QTcpSocket *socket)
{
    // Only the request line matters; a browser sends it in its first packet.
    if (!socket->canReadLine()) {
        // Without a full line yet, more than 8192 buffered bytes end the connection instead of
        // waiting further.
        if (socket->bytesAvailable() > 8192)
            socket->abort();
        return;
    }
    // The line is read up to 8192 bytes and split on spaces, e.g. "GET /callback?state=s&code=c
    // HTTP/1.1" gives the method first and the target second.
    const QList<QByteArray> words = socket->readLine(8192).trimmed().split(' ');
    if (words.size() < 2 || words.at(0) != "GET") {
        answerBrowser(socket, 405, "Method Not Allowed", "This address only takes the sign-in callback.");
        return;
    }
    const QUrl target = QUrl::fromEncoded(words.at(1));
    if (target.path() != QLatin1StringView("/callback")) {
        answerBrowser(socket, 404, "Not Found", "Nothing here.");
        return;
    }
    const QUrlQuery query(target);
    const QString state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    // This refuses callbacks that arrive while no attempt runs, during an exchange, or with an
    // empty or different state.
    if (!m_running || m_exchanging || state.isEmpty() || state != m_state) {
        // Not the answer to the attempt we started: refuse it and keep waiting.
        answerBrowser(socket, 400, "Bad Request", "This sign-in link is not the one zub is waiting for.");
        return;
    }
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    // A callback whose state matches but that carries no code ends the attempt as failed.
    if (code.isEmpty()) {
        answerBrowser(socket, 200, "OK", "Sign-in was not completed. You can close this tab and try again in zub.");
        finish(false);
        return;
    }
    // The page tells the outcome only once the token exchange has answered.
    exchange(code, socket);
}

void GoogleSignIn::exchange(const QString &code, QTcpSocket *browser)
{
    // Flagging the exchange first makes later callbacks get refused and repeated start calls get
    // ignored. The listener is closed because no other callback is needed.
    m_exchanging = true;
    stopListening();
    const QJsonObject body{{QStringLiteral("code"), code},
                           {QStringLiteral("code_verifier"), m_verifier},
                           {QStringLiteral("redirect_uri"), m_redirectUri}};
    ApiRequest request = ApiRequest::json("POST", QJsonDocument(body).toJson(QJsonDocument::Compact));
    request.withCredentials = false;
    // The browser socket may disconnect and be deleted before the answer comes; the QPointer then
    // reads null and the page is skipped.
    QPointer<QTcpSocket> page(browser);
    m_api.apiFetch(QStringLiteral("/api/auth/google/token"), request, this, [this, page](const ApiResult &result) {
        const auto object = result && result->ok() ? RecordParsers::jsonObject(result->body) : std::nullopt;
        const QString token = object ? RecordParsers::text(*object, QLatin1StringView("token")) : QString();
        // Success also needs the attempt to be running still, so an answer arriving after the
        // deadline has ended the attempt stores no token.
        const bool ok = m_running && !token.isEmpty() && m_tokens.setToken(token);
        if (page) {
            if (ok)
                answerBrowser(page, 200, "OK", "You're signed in to zub. You can close this tab.");
            else
                answerBrowser(page, 200, "OK", "Sign-in failed \xe2\x80\x94 return to zub and try again.");
        }
        // If the deadline already ended the attempt, finish returns at once and no second signal
        // goes out.
        finish(ok);
    });
}

void GoogleSignIn::finish(bool ok)
{
    // The deadline, a repeated start, a refused callback and the exchange can each reach finish,
    // but only the first call has any effect.
    if (!m_running)
        return;
    m_running = false;
    m_exchanging = false;
    m_deadline->stop();
    stopListening();
    // Clearing the state means no later callback can match, because an empty state is refused.
    m_state.clear();
    m_verifier.clear();
    if (ok)
        emit succeeded();
    else
        emit failed();
}

void GoogleSignIn::stopListening()
{
    if (m_server) {
        m_server->close();
        // The server is deleted later, and the pointer is cleared at once so every m_server check
        // sees that listening has stopped.
        m_server->deleteLater();
        m_server = nullptr;
    }
}
