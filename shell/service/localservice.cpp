#include "shell/service/localservice.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// zubd loads its speech model before it listens; a sanitizer build takes far longer.
constexpr int kServiceStartWaitMs = 30'000;
constexpr int kRetryIntervalMs = 100;
constexpr quint16 kHttpPort = 80;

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

LocalServiceCommand localServiceCommand(const QString &programDir, const QString &dataDir, const QUrl &serviceUrl)
{
    QString host = serviceUrl.host();
    if (host == u"localhost"_s)
        host = u"127.0.0.1"_s;
    else if (host.contains(u':'))
        host = u'[' + host + u']';
    const int port = serviceUrl.port(kHttpPort);
    return {QDir(programDir).filePath(u"zubd"_s),
            {u"--listen"_s, host + u':' + QString::number(port), u"--database"_s,
             QDir(dataDir).filePath(u"zubd.sqlite3"_s)},
            QDir(dataDir).filePath(u"zubd.log"_s)};
}

LocalServiceStarter::LocalServiceStarter(QUrl serviceUrl, LocalServiceCommand command, QObject *parent)
    : QObject(parent)
    , m_url(std::move(serviceUrl))
    , m_command(std::move(command))
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryIntervalMs);
    connect(&m_retry, &QTimer::timeout, this, &LocalServiceStarter::tryConnect);
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(kServiceStartWaitMs);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        qWarning().noquote() << "The local service did not answer at" << m_url.toString() << "- see"
                             << m_command.logFile;
        settle();
    });
}

LocalServiceStarter::~LocalServiceStarter() = default;

void LocalServiceStarter::start()
{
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
    if (!m_launched) {
        m_launched = true;
        if (!QFileInfo(m_command.program).isExecutable()) {
            // A build run from its own tree has no zubd beside it; whoever runs it starts one.
            settle();
            return;
        }
        if (!launch()) {
            settle();
            return;
        }
        m_deadline.start();
    } else if (m_pid > 0 && ::kill(static_cast<pid_t>(m_pid), 0) != 0) {
        qWarning().noquote() << "The local service stopped while starting - see" << m_command.logFile;
        settle();
        return;
    }
    m_retry.start();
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
    if (!process.startDetached(&m_pid)) {
        qWarning().noquote() << "Couldn't start the local service" << m_command.program << "-" << process.errorString();
        return false;
    }
    return true;
}

void LocalServiceStarter::settle()
{
    if (m_settled)
        return;
    m_settled = true;
    m_retry.stop();
    m_deadline.stop();
    if (m_socket) {
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    emit settled();
}
