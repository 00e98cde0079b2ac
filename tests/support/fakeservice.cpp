/*
 * Runs a scripted HTTP/1.1 server for tests on a loopback TCP port. Each accepted socket gets a
 * Connection whose buffer collects bytes until a full request is there: headers plus a
 * Content-Length or chunked body. onReadable() then parses it into a RecordedRequest, including
 * multipart parts. handleRequest() records it, picks a reply from the Route keyed by upper-cased
 * method and decoded path, and sends it at once, after a timer, or at release(). Each written
 * reply carries Connection: close and is followed by a disconnect, while busy() and drain() weigh
 * delayed, partial and held work against the running replies of watched clients.
 */
#include "tests/support/fakeservice.h"

#include "tests/support/settle.h"

#include <algorithm>
#include <QJsonArray>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Only the reason word depends on this table; any other code still goes out with its own number,
// so 418 is sent as HTTP/1.1 418 Status.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// A linear, case-insensitive search that returns the first match, so among duplicate names the
// earliest wins. An absent header gives an empty array, and callers treat that as missing, so an
// empty Content-Length reads as 0.
QByteArray headerValue(const FakeHeaders &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// The value of `attribute` in a header such as `form-data; name="audio"; filename="x.webm"`.
QByteArray headerParameter(const QByteArray &header, const QByteArray &attribute)
{
    // For the example header with attribute name, the piece form-data is skipped for lacking an
    // equals sign, and name="audio" matches. The key is compared whole, so the filename piece is
    // never taken for name.
    const QList<QByteArray> pieces = header.split(';');
    for (const QByteArray &piece : pieces) {
        const QByteArray trimmed = piece.trimmed();
        const qsizetype eq = trimmed.indexOf('=');
        if (eq < 0 || trimmed.left(eq).trimmed().compare(attribute, Qt::CaseInsensitive) != 0)
            continue;
        QByteArray value = trimmed.mid(eq + 1).trimmed();
        // Quotes are removed only when a value both starts and ends with one and is at least two
        // bytes long, so a lone quote is returned unchanged.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

// Splitting on LF and then trimming also drops the CR of CRLF lines. Lines with no colon, or with
// one at position 0, are skipped, and repeated names are all kept in order.
FakeHeaders parseHeaderLines(const QByteArray &block)
{
    FakeHeaders headers;
    const QList<QByteArray> lines = block.split('\n');
    for (QByteArray line : lines) {
        line = line.trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return headers;
}

QList<RecordedPart> parseMultipart(const QByteArray &body, const QByteArray &boundary)
{
    QList<RecordedPart> parts;
    // Walks from delimiter to delimiter. For --B CRLF headers CRLF CRLF xy CRLF --B--, pos lands
    // after the first --B, and the data is the bytes between the blank line and the CRLF before
    // the next --B, here xy. pos then returns to that --B, whose trailing dashes end the loop. Any
    // missing CRLF or delimiter stops parsing and keeps the parts found so far.
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break; // closing delimiter
        const qsizetype headersStart = body.indexOf("\r\n", pos);
        if (headersStart < 0)
            break;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", headersStart);
        if (headersEnd < 0)
            break;
        const QByteArray separator = QByteArray("\r\n") + delimiter;
        // The CRLF before the next delimiter belongs to the delimiter, not to the part's data,
        // which is why the search includes it.
        const qsizetype next = body.indexOf(separator, headersEnd + 4);
        if (next < 0)
            break;
        const FakeHeaders headers = parseHeaderLines(body.mid(headersStart + 2, headersEnd - headersStart - 2));
        const QByteArray disposition = headerValue(headers, "Content-Disposition");
        RecordedPart part;
        part.name = headerParameter(disposition, "name");
        part.fileName = headerParameter(disposition, "filename");
        part.contentType = headerValue(headers, "Content-Type");
        part.data = body.mid(headersEnd + 4, next - headersEnd - 4);
        parts.append(part);
        // Adding 2 skips that CRLF, so the next round starts exactly on the delimiter.
        pos = next + 2;
    }
    return parts;
}

QString routeKey(const QByteArray &method, const QString &path)
{
    // Upper-casing lets on("get", "/a") and a request line GET /a share the key "GET /a". The path
    // used is the decoded one, without its query.
    return QString::fromLatin1(method.toUpper()) + u' ' + path;
}

} // namespace

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    return headerValue(headers, name);
}

QJsonObject RecordedRequest::json() const
{
    // A body that is not a JSON object, whether it is an array or invalid JSON, yields an empty
    // object.
    return QJsonDocument::fromJson(body).object();
}

FakeReply FakeReply::json(int status, const QJsonValue &value)
{
    FakeReply reply;
    reply.status = status;
    // Objects and arrays serialise directly. A scalar is wrapped in a one-element array and the
    // brackets are cut off, so 5 becomes [5] and then 5, and a string keeps its quotes.
    if (value.isObject())
        reply.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        reply.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else
        reply.body = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    return reply;
}

FakeReply FakeReply::raw(int status, const QByteArray &body, const QByteArray &contentType)
{
    FakeReply reply;
    reply.status = status;
    reply.body = body;
    // This replaces the default header list, so only this Content-Type is sent unless header()
    // adds more.
    reply.headers = {{QByteArrayLiteral("Content-Type"), contentType}};
    return reply;
}

FakeReply FakeReply::none()
{
    FakeReply reply;
    // Only close is set, and the default status and body are never written because send() aborts
    // first.
    reply.close = true;
    return reply;
}

FakeService::Route &FakeService::Route::reply(int status, const QJsonObject &body)
{
    return reply(status, QJsonValue(body));
}

FakeService::Route &FakeService::Route::reply(int status, const QJsonValue &body)
{
    // A fixed reply keeps the route's delay and every header after the first, which is the
    // Content-Type set by the previous factory or by the default. header() and delay() therefore
    // work before or after reply(). Clearing m_handler makes this fixed reply replace an earlier
    // handle().
    const int delayMs = m_reply.delayMs;
    const FakeHeaders extra = m_reply.headers.mid(1);
    m_reply = FakeReply::json(status, body);
    m_reply.headers += extra;
    m_reply.delayMs = delayMs;
    m_handler = nullptr;
    return *this;
}

FakeService::Route &FakeService::Route::reply(int status, const QByteArray &body, const QByteArray &contentType)
{
    const int delayMs = m_reply.delayMs;
    const FakeHeaders extra = m_reply.headers.mid(1);
    m_reply = FakeReply::raw(status, body, contentType);
    m_reply.headers += extra;
    m_reply.delayMs = delayMs;
    m_handler = nullptr;
    return *this;
}

FakeService::Route &FakeService::Route::header(const QByteArray &name, const QByteArray &value)
{
    // Headers go after the Content-Type at index 0, which is where reply() expects the extra
    // headers to begin.
    m_reply.headers.append({name, value});
    return *this;
}

FakeService::Route &FakeService::Route::delay(int ms)
{
    m_reply.delayMs = ms;
    return *this;
}

FakeService::Route &FakeService::Route::noReply()
{
    // Body and headers stay in place but go unused while close is set; a later reply() builds a
    // fresh FakeReply with close false.
    m_reply.close = true;
    m_handler = nullptr;
    return *this;
}

FakeService::Route &FakeService::Route::handle(std::function<FakeReply(const RecordedRequest &)> handler)
{
    m_handler = std::move(handler);
    return *this;
}

FakeService::Route &FakeService::Route::replyOnce(int status, const QJsonValue &body)
{
    // One-off replies carry only status and body. They take neither the route's delay nor its
    // extra headers, although hold() still applies to them.
    m_once.append(FakeReply::json(status, body));
    return *this;
}

FakeService::Route &FakeService::Route::hold()
{
    m_hold = true;
    return *this;
}

FakeReply FakeService::Route::next(const RecordedRequest &request)
{
    // Precedence runs from queued one-offs, to the handler, to the fixed reply. A handler reply
    // with no delay of its own inherits the route's delay.
    if (!m_once.isEmpty())
        return m_once.takeFirst();
    if (m_handler) {
        FakeReply reply = m_handler(request);
        if (reply.delayMs == 0)
            reply.delayMs = m_reply.delayMs;
        return reply;
    }
    return m_reply;
}

// m_connections owns each Connection through a shared_ptr, and socket is a QPointer, so it reads
// null once the socket object is deleted.
struct FakeService::Connection
{
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
};

FakeService::FakeService(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &FakeService::onNewConnection);
    // Port 0 lets the system pick any free port, which serverPort() then reports. No test can run
    // without a listening socket, hence the fatal stop.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("FakeService could not listen on 127.0.0.1: %s", qPrintable(m_server->errorString()));
}

FakeService::~FakeService()
{
    shutDown();
}

QUrl FakeService::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:") + QString::number(m_server->serverPort()));
}

quint16 FakeService::port() const
{
    return m_server->serverPort();
}

FakeService::Route &FakeService::on(const QByteArray &method, const QString &path)
{
    // operator[] inserts a default Route when the key is new, so calling on() alone leaves that
    // route answering the default 404.
    return m_routes[routeKey(method, path)];
}

QList<RecordedRequest> FakeService::requestsTo(const QByteArray &method, const QString &path) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest &request : m_requests) {
        // The decoded path must match exactly, the query is ignored, and the method is compared
        // without regard to case.
        if (request.method.compare(method, Qt::CaseInsensitive) == 0 && request.path == path)
            matching.append(request);
    }
    return matching;
}

std::optional<RecordedRequest> FakeService::last(const QByteArray &method, const QString &path) const
{
    const QList<RecordedRequest> matching = requestsTo(method, path);
    if (matching.isEmpty())
        return std::nullopt;
    return matching.last();
}

bool FakeService::waitForRequests(int count, int timeoutMs)
{
    // Returning early matters here: when enough requests already came, no further requestReceived
    // might arrive to end the loop before the timeout.
    if (m_requests.size() >= count)
        return true;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The lambda captures the local loop and count by reference, so this connection is removed
    // before they go out of scope. Otherwise a later request would call into a destroyed loop.
    const QMetaObject::Connection arrival = connect(this, &FakeService::requestReceived, &loop, [&] {
        if (m_requests.size() >= count)
            loop.quit();
    });
    timeout.start(timeoutMs);
    loop.exec();
    disconnect(arrival);
    // The count is checked again because the loop may have ended on the timeout instead.
    return m_requests.size() >= count;
}

int FakeService::release(const QByteArray &method, const QString &path, int count)
{
    const QString key = routeKey(method, path);
    QList<std::function<void()>> &held = m_held[key];
    // A negative count takes everything held; otherwise at most what is held is taken, so count 5
    // with 2 held sends 2.
    const qsizetype sending = count < 0 ? held.size() : std::min<qsizetype>(count, held.size());
    const QList<std::function<void()>> going = held.mid(0, sending);
    held.remove(0, sending);
    if (held.isEmpty()) {
        m_held.remove(key);
        // Once nothing is held, the route stops holding, and later requests are answered straight
        // away.
        m_routes[key].m_hold = false;
    }
    for (const std::function<void()> &send : going)
        send();
    return int(going.size());
}

int FakeService::heldCount(const QByteArray &method, const QString &path) const
{
    return int(m_held.value(routeKey(method, path)).size());
}

void FakeService::shutDown()
{
    m_server->close();
    // The keys are copied first because abort() can emit disconnected, whose handler removes
    // entries from m_connections.
    const auto sockets = m_connections.keys();
    for (QTcpSocket *socket : sockets) {
        if (socket)
            socket->abort();
    }
    m_connections.clear();
}

void FakeService::watch(const QObject &client)
{
    m_clients.append(&client);
}

bool FakeService::busy() const
{
    // A delayed reply counts as busy until its timer fires, whatever the clients report.
    if (m_delayedReplies > 0)
        return true;
    // Only a request partly received counts: the client may open a connection it never sends on.
    for (const std::shared_ptr<Connection> &connection : m_connections) {
        if (connection->socket && !connection->buffer.isEmpty())
            return true;
    }
    qsizetype underWay = 0;
    for (const QPointer<const QObject> &client : m_clients) {
        if (!client)
            continue;
        // This counts running QNetworkReply objects anywhere under each watched client; destroyed
        // clients read as null and are skipped.
        const QList<QNetworkReply *> replies = client->findChildren<QNetworkReply *>();
        underWay += std::count_if(replies.begin(), replies.end(), [](const QNetworkReply *reply) {
            return reply->isRunning();
        });
    }
    qsizetype held = 0;
    for (const QList<std::function<void()>> &waiting : m_held)
        held += waiting.size();
    // A held reply is still running on the client side, so held replies are subtracted: 2 running
    // with 1 held is busy, while 1 running with 1 held is not.
    return underWay > held;
}

bool FakeService::drain(int timeoutMs)
{
    return settle(
        [this] {
            return busy();
        },
        timeoutMs);
}

void FakeService::onNewConnection()
{
    // Every pending connection is taken in turn, since one newConnection signal can stand for
    // several.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        m_connections.insert(socket, connection);
        Connection *raw = connection.get();
        connect(socket, &QTcpSocket::readyRead, this, [this, raw] {
            onReadable(raw);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            dropConnection(socket);
        });
    }
}

void FakeService::dropConnection(QTcpSocket *socket)
{
    m_connections.remove(socket);
    // Deletion is deferred because this runs inside the socket's own disconnected signal.
    socket->deleteLater();
}

void FakeService::onReadable(Connection *connection)
{
    QTcpSocket *socket = connection->socket;
    if (!socket)
        return;
    // Answering may close the socket and drop the connection's entry; keep it alive meanwhile.
    const std::shared_ptr<Connection> keep = m_connections.value(socket);
    if (!keep)
        return;
    // Bytes pile up across readyRead calls, and the loop below takes whole requests off the front
    // one at a time.
    connection->buffer += socket->readAll();

    for (;;) {
        QByteArray &buffer = connection->buffer;
        // Until the blank line that ends the headers arrives, nothing is parsed, and the method
        // waits for more data.
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QByteArray head = buffer.left(headEnd);
        const qsizetype lineEnd = head.indexOf("\r\n");
        const QByteArray requestLine = lineEnd < 0 ? head : head.left(lineEnd);
        const FakeHeaders headers = lineEnd < 0 ? FakeHeaders{} : parseHeaderLines(head.mid(lineEnd + 2));

        const QList<QByteArray> words = requestLine.split(' ');
        // A request line needs at least a method and a target; anything shorter aborts the
        // connection.
        if (words.size() < 2) {
            socket->abort();
            return;
        }

        qsizetype bodyStart = headEnd + 4;
        QByteArray body;
        qsizetype consumed = 0;
        // For the chunked body 5 CRLF hello CRLF 0 CRLF CRLF, the size 5 is read as hex. The loop
        // waits until the size line, 5 data bytes and their CRLF are buffered, then appends hello.
        // Size 0 ends the loop, and consumed reaches past the next CRLF.
        if (headerValue(headers, "Transfer-Encoding").compare("chunked", Qt::CaseInsensitive) == 0) {
            qsizetype pos = bodyStart;
            bool complete = false;
            while (true) {
                const qsizetype sizeEnd = buffer.indexOf("\r\n", pos);
                if (sizeEnd < 0)
                    break;
                bool okSize = false;
                const qsizetype size
                    = buffer.mid(pos, sizeEnd - pos).split(';').first().trimmed().toLongLong(&okSize, 16);
                if (!okSize) {
                    socket->abort();
                    return;
                }
                // For an incomplete chunk the loop breaks, and because complete stays false, the
                // method returns to wait for more bytes.
                if (buffer.size() < sizeEnd + 2 + size + 2)
                    break;
                if (size == 0) {
                    const qsizetype trailerEnd = buffer.indexOf("\r\n", sizeEnd + 2);
                    if (trailerEnd < 0)
                        break;
                    consumed = trailerEnd + 2;
                    complete = true;
                    break;
                }
                body += buffer.mid(sizeEnd + 2, size);
                pos = sizeEnd + 2 + size + 2;
            }
            if (!complete)
                return;
        } else {
            // A missing or unreadable Content-Length reads as 0, which leaves the request without
            // a body.
            const qsizetype length = headerValue(headers, "Content-Length").toLongLong();
            if (buffer.size() < bodyStart + length)
                return;
            body = buffer.mid(bodyStart, length);
            consumed = bodyStart + length;
        }
        // Only this request's bytes are removed; anything after them stays for the next turn of
        // the loop.
        buffer.remove(0, consumed);

        RecordedRequest request;
        request.method = words.at(0);
        const QByteArray target = words.at(1);
        const qsizetype question = target.indexOf('?');
        // The query is split off before decoding, so an encoded question mark stays part of path.
        request.rawPath = question < 0 ? target : target.left(question);
        request.path = QUrl::fromPercentEncoding(request.rawPath);
        if (question >= 0)
            request.query = QUrlQuery(QString::fromUtf8(target.mid(question + 1)));
        request.headers = headers;
        request.body = body;
        const QByteArray contentType = headerValue(headers, "Content-Type");
        // Parts are parsed only for multipart/form-data bodies, using the boundary parameter from
        // Content-Type.
        if (contentType.startsWith("multipart/form-data"))
            request.parts = parseMultipart(body, headerParameter(contentType, "boundary"));

        handleRequest(connection, std::move(request));
        // send() disconnects or aborts, so the loop normally stops here. It continues only while a
        // delayed or held reply leaves the socket connected.
        if (!connection->socket || connection->socket->state() != QAbstractSocket::ConnectedState)
            return;
    }
}

void FakeService::handleRequest(Connection *connection, RecordedRequest request)
{
    // Each request is recorded before routing, so unscripted routes also show up in requests() and
    // get the default 404 FakeReply.
    m_requests.append(request);
    const auto found = m_routes.find(routeKey(request.method, request.path));
    const FakeReply reply = found == m_routes.end() ? FakeReply{} : found->next(request);

    QPointer<QTcpSocket> socket = connection->socket;
    // The lambda copies the reply and keeps only a QPointer, so a held or delayed send whose
    // socket has gone does nothing.
    auto send = [socket, reply] {
        if (!socket)
            return;
        if (reply.close) {
            socket->abort();
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
        for (const auto &[name, value] : reply.headers)
            out += name + ": " + value + "\r\n";
        // Content-Length is always computed from the body, so it is written whatever headers were
        // scripted.
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        // One request per connection keeps "no reply" unambiguous for the client.
        out += "Connection: close\r\n\r\n";
        out += reply.body;
        socket->write(out);
        socket->disconnectFromHost();
    };

    // The signal is emitted before the reply goes out, so waitForRequests() can return while that
    // reply is still held or delayed.
    emit requestReceived(m_requests.last());
    // Holding takes precedence over delay: a held reply is queued under the route key, and
    // release() sends it without its delay.
    if (found != m_routes.end() && found->m_hold)
        m_held[found.key()].append(send);
    else if (reply.delayMs > 0) {
        // The counter keeps busy() true until the timer fires. With this as the context object,
        // the timer does not fire after the service is destroyed.
        ++m_delayedReplies;
        QTimer::singleShot(reply.delayMs, this, [this, send] {
            --m_delayedReplies;
            send();
        });
    } else
        send();
}
