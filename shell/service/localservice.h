#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

class QTcpSocket;

// True when the service address points at this computer over plain http, where the zubd
// installed beside the program is the service the user expects.
[[nodiscard]] bool servesFromThisComputer(const QUrl &serviceUrl);

// How the local zubd is started: its program, arguments and the files it writes into.
struct LocalServiceCommand
{
    QString program;
    QStringList arguments;
    QString logFile;
};

// zubd beside `programDir`, listening on the service address, its database and log in `dataDir`.
[[nodiscard]] LocalServiceCommand localServiceCommand(const QString &programDir, const QString &dataDir,
                                                      const QUrl &serviceUrl);

// Makes sure a local service answers before the first screen asks it anything. When the
// address is this computer's and nothing answers there, the zubd installed beside the
// program is started as a detached process (it outlives the window, so the tray, a second
// window and the next launch find it); then the address is tried again until it answers or
// the wait runs out. `settled` is emitted once, whatever the outcome.
class LocalServiceStarter final : public QObject
{
    Q_OBJECT

public:
    LocalServiceStarter(QUrl serviceUrl, LocalServiceCommand command, QObject *parent = nullptr);
    ~LocalServiceStarter() override;

    void start();
    [[nodiscard]] bool isSettled() const { return m_settled; }

signals:
    void settled();

private:
    void tryConnect();
    void onRefused();
    bool launch();
    void settle();

    QUrl m_url;
    LocalServiceCommand m_command;
    QTcpSocket *m_socket = nullptr;
    QTimer m_retry;
    QTimer m_deadline;
    bool m_launched = false;
    qint64 m_pid = 0;
    bool m_settled = false;
};
