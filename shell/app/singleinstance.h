#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

// One running zub per user. The first process listens on a socket in the user's runtime
// directory; a later launch finds it, asks it to show its window, and ends.
class SingleInstance final : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(QString socketPath, QObject *parent = nullptr);

    // True when another instance was running and has been asked to show itself.
    [[nodiscard]] bool forwardToRunningInstance();
    // Starts answering later launches; `onShowRequest` runs for each. False when another
    // instance started meanwhile, or when the socket cannot be set up.
    bool listen(std::function<void()> onShowRequest);

    // The socket for the current user.
    [[nodiscard]] static QString defaultSocketPath();

private:
    QString m_socketPath;
    QLocalServer *m_server = nullptr;
};
