/*
 * Sends service requests over one QNetworkAccessManager whose cookies persist in a file.
 * apiFetch() joins the base URL and path, then adds the headers and either the bearer token or
 * cookie-free mode. It picks the send call by body kind and checks each redirect against the first
 * address. When the request finishes, it hands the status, headers and body to the callback, or
 * nothing when no HTTP status arrived.
 */
#include "ui/service/networkapiclient.h"

#include "ui/service/persistentcookiejar.h"
#include "ui/service/tokenstore.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStandardPaths>

namespace {

QHttpMultiPart *multipartBody(const MultipartForm &form, QObject *parent)
{
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType, parent);
    for (const MultipartPart &field : form) {
        QHttpPart part;
        // A part named a becomes form-data; name="a", and a file name adds ; filename="..." in
        // UTF-8.
        QByteArray disposition = "form-data; name=\"" + field.name.toUtf8() + '"';
        if (!field.fileName.isEmpty())
            disposition += "; filename=\"" + field.fileName.toUtf8() + '"';
        part.setRawHeader("Content-Disposition", disposition);
        if (!field.contentType.isEmpty())
            part.setRawHeader("Content-Type", field.contentType);
        part.setBody(field.data);
        multipart->append(part);
    }
    return multipart;
}

} // namespace

NetworkApiClient::NetworkApiClient(QUrl serviceBaseUrl, TokenStore &tokens, QObject *parent)
    : NetworkApiClient(std::move(serviceBaseUrl), tokens, defaultCookieFilePath(), parent)
{ }

NetworkApiClient::NetworkApiClient(QUrl serviceBaseUrl, TokenStore &tokens, const QString &cookieFilePath,
                                   QObject *parent)
    : QObject(parent)
    , m_base(std::move(serviceBaseUrl))
    , m_tokens(tokens)
    , m_network(new QNetworkAccessManager(this))
{
    // The jar is a child of the manager, so it lives exactly as long as the manager.
    m_network->setCookieJar(new PersistentCookieJar(cookieFilePath, m_network));
    // Each redirect is checked (below): the bearer token must never reach another origin.
    m_network->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

QString NetworkApiClient::defaultCookieFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/cookies");
}

void NetworkApiClient::apiFetch(const QString &path, const ApiRequest &request, const QObject *context,
                                ApiCallback done)
{
    // The path arrives ready for the wire (identifiers already encoded by the caller).
    QByteArray base = m_base.toEncoded();
    while (base.endsWith('/'))
        base.chop(1);
    // fromEncoded takes the bytes as already encoded; tolerant mode repairs stray characters
    // instead of failing.
    QNetworkRequest networkRequest(QUrl::fromEncoded(base + path.toUtf8(), QUrl::TolerantMode));
    networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    // Caller headers are set first; setRawHeader replaces a same-named header, so an added token
    // overrides a caller's Authorization.
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);

    if (request.withCredentials) {
        const std::optional<QString> token = m_tokens.token();
        // An empty stored token sends no Authorization header at all.
        if (token && !token->isEmpty())
            networkRequest.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    } else {
        // Manual control means the jar neither supplies cookies to this request nor stores cookies
        // from its reply.
        networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    }

    QNetworkReply *reply = nullptr;
    if (const auto *bytes = std::get_if<QByteArray>(&request.body)) {
        reply = m_network->sendCustomRequest(networkRequest, request.method, *bytes);
    } else if (const auto *form = std::get_if<MultipartForm>(&request.body)) {
        // The form is created without a parent and then re-parented to the reply, so it is freed
        // with it.
        QHttpMultiPart *multipart = multipartBody(*form, nullptr);
        reply = m_network->sendCustomRequest(networkRequest, request.method, multipart);
        multipart->setParent(reply);
    } else if (request.method == "POST" || request.method == "PUT" || request.method == "PATCH") {
        // A body-less POST still announces "Content-Length: 0": without it some servers wait
        // for a body until their read timeout.
        reply = m_network->sendCustomRequest(networkRequest, request.method, QByteArray());
    } else {
        // Methods like GET or DELETE with no body go without any.
        reply = m_network->sendCustomRequest(networkRequest, request.method);
    }

    // Same origin: followed. Any other scheme, host or port: not followed, and the redirect
    // reply itself is handed back.
    // Compared with the first address: the reply's own URL may already name the target.
    connect(reply, &QNetworkReply::redirected, reply, [reply, from = networkRequest.url()](const QUrl &target) {
        const QUrl to = from.resolved(target);
        if (to.scheme() == from.scheme() && to.host() == from.host() && to.port() == from.port())
            emit reply->redirectAllowed();
        else
            reply->abort();
    });

    // guarded separates a null context, which never blocks the callback, from a context destroyed
    // since, whose guard is now null.
    const bool guarded = context != nullptr;
    QPointer<const QObject> guard(context);
    // The client is the connection's context, so no callback runs after the client is destroyed.
    connect(reply, &QNetworkReply::finished, this, [reply, guard, guarded, done = std::move(done)] {
        // Deleted even when the callback is dropped, so every finished reply is freed.
        reply->deleteLater();
        if (guarded && !guard)
            return;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        ApiResult result;
        // Without a status attribute no HTTP reply arrived, for example after a connection
        // failure, so the result stays empty.
        if (status.isValid()) {
            ApiReply answer;
            answer.status = status.toInt();
            answer.headers = reply->rawHeaderPairs();
            answer.body = reply->readAll();
            result = std::move(answer);
        }
        if (done)
            done(result);
    });
}
