#pragma once

#include "ui/service/apiclient.h"

#include <QObject>
#include <QUrl>

class QNetworkAccessManager;
class TokenStore;

// The request function over QNetworkAccessManager: the bearer token read afresh for every
// request, the service origin's cookies sent and kept, the caller's method, headers and body
// passed on as given, redirects followed only within the service's origin, and the reply
// handed back untouched. No timeout,
// retry or queue of its own.
class NetworkApiClient final : public QObject, public ApiClient
{
    Q_OBJECT

public:
    // Cookies are kept in defaultCookieFilePath().
    NetworkApiClient(QUrl serviceBaseUrl, TokenStore &tokens, QObject *parent = nullptr);
    // `cookieFilePath` empty: cookies are kept in memory for this run only.
    NetworkApiClient(QUrl serviceBaseUrl, TokenStore &tokens, const QString &cookieFilePath, QObject *parent = nullptr);

    // "cookies" in the app's data folder.
    static QString defaultCookieFilePath();

    void apiFetch(const QString &path, const ApiRequest &request, const QObject *context, ApiCallback done) override;

private:
    QUrl m_base;
    TokenStore &m_tokens;
    QNetworkAccessManager *m_network;
};
