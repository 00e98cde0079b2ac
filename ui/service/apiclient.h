#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>
#include <variant>

// One part of a multipart/form-data body.
struct MultipartPart
{
    QString name;
    QString fileName; // empty for a plain field
    QByteArray contentType; // empty for a plain field
    QByteArray data;
};
using MultipartForm = QList<MultipartPart>;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct ApiRequest
{
    QByteArray method = QByteArrayLiteral("GET");
    HttpHeaders headers;
    // None, a raw body (the caller sets its Content-Type), or a multipart form (the HTTP
    // layer supplies the content type and boundary).
    std::variant<std::monostate, QByteArray, MultipartForm> body;
    // False for the account exchanges (token, sign-up): neither the bearer token nor any
    // cookie is sent, and cookies set by the reply are not kept.
    bool withCredentials = true;

    static ApiRequest json(const QByteArray &method, const QByteArray &jsonBody);
};

struct ApiReply
{
    int status = 0;
    HttpHeaders headers;
    QByteArray body;
    [[nodiscard]] bool ok() const { return status >= 200 && status <= 299; }
};

// std::nullopt when no HTTP reply arrived at all (the only failure of the request function).
using ApiResult = std::optional<ApiReply>;
using ApiCallback = std::function<void(const ApiResult &)>;

// The one request function every screen uses. Adds the bearer token (read afresh each
// time), sends and keeps the service origin's cookies, hands the raw reply back; never
// retries, never queues, never cancels.
class ApiClient
{
public:
    virtual ~ApiClient() = default;
    // `context` guards the callback: it is not called once `context` is destroyed
    // (a screen left by full navigation must not be touched by late replies).
    virtual void apiFetch(const QString &path, const ApiRequest &request, const QObject *context, ApiCallback done) = 0;
};
