#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

// What a later launch asks of the running instance.
enum class InstanceRequest { Show, ToggleRecording };

// One running zub per user. The first process listens on a socket in the user's runtime
// directory; a later launch finds it, asks it to show its window (or to toggle the
// recording), and ends.
class SingleInstance final : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(QString socketPath, QObject *parent = nullptr);

    // True when another instance was running and has been handed the request.
    [[nodiscard]] bool forwardToRunningInstance(InstanceRequest request = InstanceRequest::Show);
    // Starts answering later launches; `onRequest` runs for each request. False when another
    // instance started meanwhile, or when the socket cannot be set up.
    bool listen(std::function<void(InstanceRequest)> onRequest);

    // The socket for the current user.
    [[nodiscard]] static QString defaultSocketPath();

private:
    QString m_socketPath;
    QLocalServer *m_server = nullptr;
};
