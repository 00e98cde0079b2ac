#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

class ApiClient;
class QTcpServer;
class QTcpSocket;
class Timer;
class TimerFactory;
class TokenStore;

// Google sign-in as a native app (RFC 8252 with PKCE, RFC 7636): the system browser opens the
// service's start address with a loopback redirect on 127.0.0.1, a random state and an S256
// challenge; the callback whose state matches hands over a one-time code, which the service
// exchanges for a bearer token, stored under "zub-token".
class GoogleSignIn : public QObject
{
    Q_OBJECT

public:
    // How long the browser has to come back before the attempt is given up.
    static constexpr int waitLimitMs = 5 * 60 * 1000;

    GoogleSignIn(ApiClient &api, TokenStore &tokens, QUrl serviceOrigin, std::function<bool(const QUrl &)> openUrl,
                 TimerFactory &timers, QObject *parent = nullptr);
    ~GoogleSignIn() override;

    // Starts an attempt. An attempt still waiting for the browser is cancelled instead.
    void start();
    [[nodiscard]] bool isRunning() const { return m_running; }

signals:
    void succeeded();
    void failed();

private:
    void onConnection();
    void onCallbackRequest(QTcpSocket *socket);
    void exchange(const QString &code, QTcpSocket *browser);
    void finish(bool ok);
    void stopListening();

    ApiClient &m_api;
    TokenStore &m_tokens;
    QUrl m_origin;
    std::function<bool(const QUrl &)> m_openUrl;
    std::unique_ptr<Timer> m_deadline;
    QPointer<QTcpServer> m_server;
    QString m_state;
    QString m_verifier;
    QString m_redirectUri;
    bool m_running = false;
    bool m_exchanging = false;
};
