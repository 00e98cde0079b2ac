/*
 * Decides how the local zubd is launched and waits until its address accepts connections.
 * localServiceCommand builds the process command and checks whether the systemd user unit
 * installed beside the program runs exactly that command. LocalServiceStarter probes the address
 * with a TCP connect; on the first refusal it starts zubd through the unit over D-Bus or as a
 * detached process. It then retries every 100 ms until a connect succeeds, the process is gone or
 * the deadline fires, all of which end in settle.
 */
#include "shell/service/localservice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QTcpSocket>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// zubd loads its speech model before it listens; a sanitizer build takes far longer.
constexpr int kServiceStartWaitMs = 30'000;
constexpr int kRetryIntervalMs = 100;
constexpr quint16 kHttpPort = 80;
// StartUnit only queues the job; the service manager answers at once unless it is stuck.
constexpr int kUnitCallTimeoutMs = 10'000;

const auto kUserUnit = u"zubd.service"_s;

// localhost counts by name; any other host must parse as a loopback IP address, so a host name
// that merely resolves to loopback does not count.
bool isLoopbackHost(const QString &host)
{
    if (host == u"localhost"_s)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

bool servesFromThisComputer(const QUrl &serviceUrl)
{
    return serviceUrl.isValid() && serviceUrl.scheme() == u"http"_s && isLoopbackHost(serviceUrl.host());
}

bool unitRunsCommand(const QByteArray &unitFile, const QString &homeDir, const QString &program,
                     const QStringList &arguments)
{
    QString execStart;
    int lines = 0;
    bool inService = false;
    // Section headers switch inService, so ExecStart= lines outside [Service] are ignored, while
    // every one inside it is counted.
    for (const QByteArray &raw : unitFile.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'['))
            inService = line == u"[Service]"_s;
        else if (inService && line.startsWith(u"ExecStart="_s)) {
            execStart = line.mid(10);
            ++lines;
        }
    }
    // One command, written as plain words: quoting, escapes, variables, prefixes ("-", "@")
    // or a second command would each need systemd's own reading, so such a unit is not ours.
    if (lines != 1 || execStart.isEmpty())
        return false;
    static const QString kNeedsSystemdReading = u"\"'\\$;"_s;
    for (const QChar c : execStart)
        if (kNeedsSystemdReading.contains(c))
            return false;
    QStringList words = execStart.split(u' ', Qt::SkipEmptyParts);
    for (QString &word : words) {
        // Only %h is expanded, and a word still holding % afterwards rejects the unit;
        // "%h/zubd.sqlite3" with home /home/u becomes "/home/u/zubd.sqlite3".
        if (word.contains(u'%')) {
            word.replace(u"%h"_s, homeDir);
            if (word.contains(u'%'))
                return false;
        }
    }
    return !words.isEmpty() && words.takeFirst() == program && words == arguments;
}

LocalServiceCommand localServiceCommand(const QString &programDir, const QString &dataDir, const QUrl &serviceUrl,
                                        const QString &homeDir)
{
    QString host = serviceUrl.host();
    if (host == u"localhost"_s)
        host = u"127.0.0.1"_s;
    else if (host.contains(u':'))
        host = u'[' + host + u']';
    const int port = serviceUrl.port(kHttpPort);
    LocalServiceCommand command{QDir(programDir).filePath(u"zubd"_s),
                                {u"--listen"_s, host + u':' + QString::number(port), u"--database"_s,
                                 QDir(dataDir).filePath(u"zubd.sqlite3"_s)},
                                QDir(dataDir).filePath(u"zubd.log"_s),
                                {}};
    // The unit installed with this program (<prefix>/bin/zub → <prefix>/lib/systemd/user).
    // A unit found elsewhere may run another zubd, so only this one is looked at.
    QFile unit(QDir(programDir).filePath(u"../lib/systemd/user/"_s + kUserUnit));
    // At most 64 KiB is read; a missing or unreadable unit leaves userUnit empty, so the starter
    // launches zubd itself.
    if (unit.open(QIODevice::ReadOnly)
        && unitRunsCommand(unit.read(64 * 1024), homeDir.isEmpty() ? QDir::homePath() : homeDir, command.program,
                           command.arguments))
        command.userUnit = kUserUnit;
    return command;
}

namespace {

// Calls the manager's StartUnit on the session bus in "replace" mode; success means the job was
// queued, not that zubd is listening.
class SystemdUserUnits final : public QObject, public UserUnits
{
public:
    void start(const QString &unit, std::function<void(const QString &error)> done) override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            done(u"no session bus"_s);
            return;
        }
        QDBusMessage call
            = QDBusMessage::createMethodCall(u"org.freedesktop.systemd1"_s, u"/org/freedesktop/systemd1"_s,
                                             u"org.freedesktop.systemd1.Manager"_s, u"StartUnit"_s);
        call << unit << u"replace"_s;
        // A child of this object: gone with it, so `done` never outlives its caller.
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kUnitCallTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done = std::move(done)] {
            // deleteLater because the watcher is still emitting finished; an error or timeout
            // reaches done as its message, success as an empty string.
            watcher->deleteLater();
            const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
            done(reply.isError() ? reply.error().message() : QString());
        });
    }
};

} // namespace

std::unique_ptr<UserUnits> systemdUserUnits()
{
    return std::make_unique<SystemdUserUnits>();
}

LocalServiceStarter::LocalServiceStarter(QUrl serviceUrl, LocalServiceCommand command, QObject *parent,
                                         std::unique_ptr<UserUnits> units)
    : QObject(parent)
    , m_url(std::move(serviceUrl))
    , m_command(std::move(command))
    , m_units(std::move(units))
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryIntervalMs);
    connect(&m_retry, &QTimer::timeout, this, &LocalServiceStarter::tryConnect);
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(kServiceStartWaitMs);
    // Giving up still settles, so whatever waits on settled goes on without a local service.
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        qWarning().noquote() << "The local service did not answer at" << m_url.toString() << "- see" << whereToLook();
        settle();
    });
}

LocalServiceStarter::~LocalServiceStarter() = default;

void LocalServiceStarter::start()
{
    // An address that is remote or not plain http is not this program's to start, so it settles at
    // once without probing.
    if (!servesFromThisComputer(m_url)) {
        settle();
        return;
    }
    tryConnect();
}

void LocalServiceStarter::tryConnect()
{
    if (m_settled)
        return;
    // Each attempt gets a fresh socket; the old one is deleted here, outside its own handlers,
    // because attempts are spaced by the retry timer.
    delete m_socket;
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        m_socket->abort();
        settle();
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
        onRefused();
    });
    m_socket->connectToHost(m_url.host(), static_cast<quint16>(m_url.port(kHttpPort)));
}

void LocalServiceStarter::onRefused()
{
    if (m_settled)
        return;
    // zubd is launched only on the first refusal; later refusals just retry, after checking that a
    // directly launched process is still alive.
    if (!m_launched) {
        m_launched = true;
        if (!QFileInfo(m_command.program).isExecutable()) {
            // A build run from its own tree has no zubd beside it; whoever runs it starts one.
            settle();
            return;
        }
        // The deadline starts before zubd is started, so the 30 s covers the launch as well as
        // model loading.
        m_deadline.start();
        if (!m_command.userUnit.isEmpty() && m_units) {
            startThroughUnit();
            return;
        }
        if (!launch()) {
            settle();
            return;
        }
    } else if (m_pid > 0 && ::kill(static_cast<pid_t>(m_pid), 0) != 0) {
        qWarning().noquote() << "The local service stopped while starting - see" << m_command.logFile;
        settle();
        return;
    }
    m_retry.start();
}

void LocalServiceStarter::startThroughUnit()
{
    // The unit's zubd belongs to the user's service manager: it logs to the journal, and the
    // manager restarts and stops it with the session.
    m_units->start(m_command.userUnit, [this](const QString &error) {
        if (m_settled)
            return;
        if (error.isEmpty()) {
            m_startedByUnit = true;
        } else {
            // When the manager refuses, zubd is launched directly instead, with its output in the
            // log file rather than the journal.
            qInfo().noquote() << "The user's service manager did not start" << m_command.userUnit
                              << u"("_s + error + u");"_s << "starting" << m_command.program << "itself";
            if (!launch()) {
                settle();
                return;
            }
        }
        m_retry.start();
    });
}

QString LocalServiceStarter::whereToLook() const
{
    return m_startedByUnit ? u"journalctl --user -u "_s + m_command.userUnit : m_command.logFile;
}

bool LocalServiceStarter::launch()
{
    QDir().mkpath(QFileInfo(m_command.logFile).absolutePath());
    QProcess process;
    process.setProgram(m_command.program);
    process.setArguments(m_command.arguments);
    process.setWorkingDirectory(QFileInfo(m_command.logFile).absolutePath());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(m_command.logFile, QIODevice::Append);
    process.setStandardErrorFile(m_command.logFile, QIODevice::Append);
    // startDetached lets zubd outlive this process and records the pid used by the liveness check.
    if (!process.startDetached(&m_pid)) {
        qWarning().noquote() << "Couldn't start the local service" << m_command.program << "-" << process.errorString();
        return false;
    }
    return true;
}

void LocalServiceStarter::settle()
{
    // The deadline, a connect, a dead process and an early exit can all reach here; only the first
    // one emits settled.
    if (m_settled)
        return;
    m_settled = true;
    m_retry.stop();
    m_deadline.stop();
    if (m_socket) {
        // deleteLater because settle can run inside this socket's own connected handler.
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    emit settled();
}
