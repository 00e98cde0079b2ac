/*
 * Keeps one instance per user over a local socket. A launch first calls forwardToRunningInstance,
 * which writes one newline-ended request line and answers true if a server accepted the
 * connection. Otherwise the launch calls listen, which takes the socket path and turns each line a
 * later launch sends into an InstanceRequest. The two sides share only the path and the two
 * request texts.
 */
#include "shell/app/singleinstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

constexpr QByteArrayView kShowRequest = "show\n";
constexpr QByteArrayView kToggleRecordingRequest = "toggle-recording\n";
// One second for each blocking step on the client side (connect, write, disconnect) and for the
// probe in listen.
constexpr int kConnectTimeoutMs = 1000;

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject *parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
{ }

QString SingleInstance::defaultSocketPath()
{
    // The runtime directory belongs to the user alone (mode 0700).
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Where no runtime directory is known, the temporary directory is used.
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + u"/zub-instance"_s;
}

bool SingleInstance::forwardToRunningInstance(InstanceRequest request)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    // A missing socket, or a leftover file with no listener, fails here, and the caller can go on
    // to listen.
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    // Every request other than ToggleRecording is sent as show.
    const QByteArrayView line = request == InstanceRequest::ToggleRecording ? kToggleRecordingRequest : kShowRequest;
    socket.write(line.data(), line.size());
    socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    // Waits only when the disconnect did not finish at once.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kConnectTimeoutMs);
    return true;
}

bool SingleInstance::listen(std::function<void(InstanceRequest)> onRequest)
{
    m_server = new QLocalServer(this);
    // Restricts the socket to the current user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        // Another launch may have won the race since we looked.
        QLocalSocket probe;
        probe.connectToServer(m_socketPath);
        // A live answer means another instance owns the path, and this process must not take it
        // over.
        if (probe.waitForConnected(kConnectTimeoutMs))
            return false;
        // Left behind by a process that did not exit cleanly: nobody answers on it.
        QLocalServer::removeServer(m_socketPath);
        // Retried once after removing the dead socket. A second failure is logged and listen
        // answers false.
        if (!m_server->listen(m_socketPath)) {
            qWarning().noquote() << "zub: cannot listen for later launches:" << m_server->errorString();
            return false;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, [this, onRequest] {
        while (QLocalSocket *client = m_server->nextPendingConnection()) {
            // Each client deletes itself on disconnect, and its readyRead handler uses the client
            // as context, so it goes with it.
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, client, [client, onRequest] {
                // Anything but the known requests is ignored.
                while (client->canReadLine()) {
                    // readLine keeps the newline, which is why the constants end in one. A partial
                    // line stays buffered until a later readyRead completes it.
                    const QByteArray line = client->readLine();
                    if (line == kShowRequest)
                        onRequest(InstanceRequest::Show);
                    else if (line == kToggleRecordingRequest)
                        onRequest(InstanceRequest::ToggleRecording);
                }
            });
        }
    });
    return true;
}
