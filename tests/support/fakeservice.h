#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

using FakeHeaders = QList<QPair<QByteArray, QByteArray>>;

// One part of a multipart/form-data body as the service received it.
struct RecordedPart
{
    QByteArray name;
    QByteArray fileName; // empty for a plain field
    QByteArray contentType; // empty when the part carried none
    QByteArray data;
};

// One request as it arrived at the fake service.
struct RecordedRequest
{
    QByteArray method;
    QString path; // decoded path, without the query
    QByteArray rawPath; // the request target's path exactly as sent (still percent-encoded)
    QUrlQuery query;
    FakeHeaders headers;
    QByteArray body;
    QList<RecordedPart> parts; // filled for multipart/form-data bodies

    [[nodiscard]] bool hasHeader(const QByteArray &name) const;
    // The first header of that name (case-insensitive), or an empty array.
    [[nodiscard]] QByteArray header(const QByteArray &name) const;
    // The body parsed as a JSON object (empty when it is not one).
    [[nodiscard]] QJsonObject json() const;
};

// What the fake sends back for one request.
struct FakeReply
{
    int status = 404;
    QByteArray body = QByteArrayLiteral("{\"error\":\"Not found\"}");
    FakeHeaders headers{{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
    int delayMs = 0;
    bool close = false; // close the connection without answering

    static FakeReply json(int status, const QJsonValue &value);
    static FakeReply raw(int status, const QByteArray &body, const QByteArray &contentType);
    static FakeReply none();
};

// A loopback HTTP/1.1 server on the calling thread's event loop that stands in for the zub
// service: it records every request and answers from a script.
//
//   FakeService fake;
//   fake.on("GET", "/api/notes").reply(200, QJsonObject{{"data", QJsonArray{}}});
//   fake.on("POST", "/api/transcribe").delay(200).reply(200, "<html>", "text/html");
//   fake.on("GET", "/api/me").noReply();
//   QVERIFY(fake.waitForRequests(1));
//
// Unscripted routes answer 404 with a small JSON body.
class FakeService : public QObject
{
    Q_OBJECT

public:
    class Route
    {
    public:
        Route &reply(int status, const QJsonObject &body);
        Route &reply(int status, const QJsonValue &body);
        Route &reply(int status, const QByteArray &body, const QByteArray &contentType = "application/json");
        Route &header(const QByteArray &name, const QByteArray &value);
        Route &delay(int ms);
        Route &noReply();
        // Computes the reply from the request; replaces any fixed reply.
        Route &handle(std::function<FakeReply(const RecordedRequest &)> handler);
        // Queues a one-off reply used before the fixed one (first in, first out).
        Route &replyOnce(int status, const QJsonValue &body);
        // Holds back the replies of this route: each request is recorded at once, its reply
        // goes out only at FakeService::release().
        Route &hold();

    private:
        friend class FakeService;
        bool m_hold = false;
        FakeReply m_reply;
        std::function<FakeReply(const RecordedRequest &)> m_handler;
        QList<FakeReply> m_once;
        FakeReply next(const RecordedRequest &request);
    };

    explicit FakeService(QObject *parent = nullptr);
    ~FakeService() override;

    // "http://127.0.0.1:<port>"
    [[nodiscard]] QUrl baseUrl() const;
    [[nodiscard]] quint16 port() const;

    // The script of one method and path (the path without its query). Calling on() again for
    // the same route returns the same script, so replies can be changed between requests.
    Route &on(const QByteArray &method, const QString &path);

    [[nodiscard]] const QList<RecordedRequest> &requests() const { return m_requests; }
    [[nodiscard]] QList<RecordedRequest> requestsTo(const QByteArray &method, const QString &path) const;
    // The latest request to that route; fails the calling test's expectations when none came.
    [[nodiscard]] std::optional<RecordedRequest> last(const QByteArray &method, const QString &path) const;
    void clearRequests() { m_requests.clear(); }

    // Runs the event loop until `count` requests have arrived in total (true) or `timeoutMs`
    // passed (false).
    [[nodiscard]] bool waitForRequests(int count, int timeoutMs = 5000);

    // Sends the replies held back on that route, oldest first: at most `count` of them (all
    // when negative). Once none is left held, the route stops holding. Returns how many
    // went out.
    int release(const QByteArray &method, const QString &path, int count = -1);
    // Replies held back on that route so far.
    [[nodiscard]] int heldCount(const QByteArray &method, const QString &path) const;

    // Stops listening and drops open connections: the address then refuses connections.
    void shutDown();

    // Counts the network requests that `client` (an object owning a QNetworkAccessManager,
    // such as NetworkApiClient) has under way as in flight to this service, for busy().
    void watch(const QObject &client);
    // True while a request is on its way or not yet answered: a watched client has more
    // requests under way than the replies held back here, a request has arrived in part, or a
    // delayed reply has not gone out. Held replies are the test's to release.
    [[nodiscard]] bool busy() const;
    // Runs the event loop until the service is not busy and the loop has settled, so that a
    // check that nothing more was asked for comes after every request there is. False when
    // still busy after `timeoutMs`.
    [[nodiscard]] bool drain(int timeoutMs = 10000);

signals:
    void requestReceived(const RecordedRequest &request);

private:
    struct Connection;
    void onNewConnection();
    void onReadable(Connection *connection);
    void handleRequest(Connection *connection, RecordedRequest request);
    void dropConnection(QTcpSocket *socket);

    QTcpServer *m_server = nullptr;
    QHash<QString, Route> m_routes;
    QList<RecordedRequest> m_requests;
    QHash<QTcpSocket *, std::shared_ptr<Connection>> m_connections;
    QHash<QString, QList<std::function<void()>>> m_held; // by route
    QList<QPointer<const QObject>> m_clients;
    int m_delayedReplies = 0; // replies waiting for their delay to pass
};
