#include "zubdrunner.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace {
// Start-up includes loading the speech model, which a sanitizer build makes slow.
constexpr int startTimeoutMs = 120'000;
constexpr int stopTimeoutMs = 60'000;
} // namespace

ZubdRunner::~ZubdRunner()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(stopTimeoutMs);
    }
}

bool ZubdRunner::start(const QString &binary, const QStringList &arguments, const QStringList &extraEnvironment)
{
    // Settings of the surrounding shell must not reach the service under test.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QStringList names = environment.keys();
    for (const QString &name : names) {
        if (name.startsWith(QLatin1StringView("ZUBD_")))
            environment.remove(name);
    }
    for (const QString &entry : extraEnvironment) {
        const qsizetype equals = entry.indexOf(u'=');
        if (equals > 0)
            environment.insert(entry.left(equals), entry.mid(equals + 1));
    }
    m_process.setProcessEnvironment(environment);
    m_process.setProgram(binary);
    m_process.setArguments(QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")} + arguments);
    m_process.start();
    if (!m_process.waitForStarted(startTimeoutMs)) {
        m_error = QStringLiteral("zubd did not start: ") + m_process.errorString();
        return false;
    }

    static const QRegularExpression listening(QStringLiteral("listening on (http://127\\.0\\.0\\.1:(\\d+))"));
    const QDeadlineTimer deadline(startTimeoutMs);
    while (!deadline.hasExpired()) {
        m_stdout += m_process.readAllStandardOutput();
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(m_stdout));
        if (match.hasMatch() && match.captured(2).toInt() > 0) {
            m_baseUrl = QUrl(match.captured(1));
            return true;
        }
        if (m_process.state() == QProcess::NotRunning) {
            m_error = QStringLiteral("zubd exited during start-up");
            return false;
        }
        m_process.waitForReadyRead(static_cast<int>(qMin<qint64>(deadline.remainingTime(), 1000)));
    }
    m_error = QStringLiteral("zubd did not report a listening address");
    return false;
}

bool ZubdRunner::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    m_process.terminate();
    if (!m_process.waitForFinished(stopTimeoutMs)) {
        m_error = QStringLiteral("zubd did not stop after SIGTERM");
        m_process.kill();
        m_process.waitForFinished(stopTimeoutMs);
        return false;
    }
    if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0) {
        m_error = QStringLiteral("zubd ended with status %1").arg(m_process.exitCode());
        return false;
    }
    return true;
}

QByteArray ZubdRunner::output()
{
    m_stdout += m_process.readAllStandardOutput();
    m_stderr += m_process.readAllStandardError();
    return m_stdout + m_stderr;
}
