#pragma once

// The line between a probe built into the real binary and the test that started it: JSON
// objects, one a line, over the local socket the test names in ZUB_E2E_PROBE_SOCKET.
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <functional>

class ProbeLine
{
public:
    // Connects to the test's socket, handing each request to `onRequest`; false when the test
    // named none (the binary then runs without its probe). A socket that cannot be reached
    // ends the process: the test would otherwise wait for nothing.
    bool open(QObject *owner, std::function<void(const QJsonObject &)> onRequest)
    {
        const QString path = qEnvironmentVariable("ZUB_E2E_PROBE_SOCKET");
        if (path.isEmpty())
            return false;
        m_socket = new QLocalSocket(owner);
        QObject::connect(m_socket, &QLocalSocket::readyRead, m_socket, [this, onRequest = std::move(onRequest)] {
            while (m_socket->canReadLine())
                onRequest(QJsonDocument::fromJson(m_socket->readLine()).object());
        });
        m_socket->connectToServer(path);
        if (!m_socket->waitForConnected(5000))
            qFatal("probe: cannot reach the test at %s", qPrintable(path));
        return true;
    }

    void send(const QJsonObject &message)
    {
        m_socket->write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
        m_socket->flush();
    }

private:
    QLocalSocket *m_socket = nullptr;
};
