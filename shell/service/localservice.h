#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

class QTcpSocket;

// True when the service address points at this computer over plain http, where the zubd
// installed beside the program is the service the user expects.
[[nodiscard]] bool servesFromThisComputer(const QUrl &serviceUrl);

// How the local zubd is started: its program, arguments and the files it writes into, and
// the user's systemd unit that runs the very same command, when one is installed with it.
struct LocalServiceCommand
{
    QString program;
    QStringList arguments;
    QString logFile;
    QString userUnit;
};

// zubd beside `programDir`, listening on the service address, its database and log in
// `dataDir`; `userUnit` is "zubd.service" when the unit installed beside the program
// (<prefix>/lib/systemd/user) runs exactly this command for the user whose home is `homeDir`.
[[nodiscard]] LocalServiceCommand localServiceCommand(const QString &programDir, const QString &dataDir,
                                                      const QUrl &serviceUrl, const QString &homeDir = {});

// True when the unit file's ExecStart= runs `program` with `arguments`, "%h" read as `homeDir`.
// Anything else (another zubd, other flags, another database) must not stand in for zub's own.
[[nodiscard]] bool unitRunsCommand(const QByteArray &unitFile, const QString &homeDir, const QString &program,
                                   const QStringList &arguments);

// Starts a user's systemd unit. `done` is called once: with an empty string when the service
// manager took the job, else with why not. Nothing is called after the object is gone.
class UserUnits
{
public:
    virtual ~UserUnits() = default;
    virtual void start(const QString &unit, std::function<void(const QString &error)> done) = 0;
};

// The user's own service manager (org.freedesktop.systemd1 on the session bus).
[[nodiscard]] std::unique_ptr<UserUnits> systemdUserUnits();

// Makes sure a local service answers before the first screen asks it anything. When the
// address is this computer's and nothing answers there, the zubd installed beside the
// program is started: through the user's systemd unit where there is one and a user service
// manager takes it, else as a detached process (either way it outlives the window, so the
// tray, a second window and the next launch find it); then the address is tried again until
// it answers or the wait runs out. `settled` is emitted once, whatever the outcome.
class LocalServiceStarter final : public QObject
{
    Q_OBJECT

public:
    LocalServiceStarter(QUrl serviceUrl, LocalServiceCommand command, QObject *parent = nullptr,
                        std::unique_ptr<UserUnits> units = systemdUserUnits());
    ~LocalServiceStarter() override;

    void start();
    [[nodiscard]] bool isSettled() const { return m_settled; }

signals:
    void settled();

private:
    void tryConnect();
    void onRefused();
    void startThroughUnit();
    bool launch();
    void settle();
    [[nodiscard]] QString whereToLook() const;

    QUrl m_url;
    LocalServiceCommand m_command;
    std::unique_ptr<UserUnits> m_units;
    QTcpSocket *m_socket = nullptr;
    QTimer m_retry;
    QTimer m_deadline;
    bool m_launched = false;
    bool m_startedByUnit = false;
    qint64 m_pid = 0;
    bool m_settled = false;
};
