/*
 * Runs zubd through zubdtest::ZubdProcess, converting Qt types at the edges. start() turns the
 * arguments and the NAME=VALUE entries into std containers, launches the process with its log in a
 * temporary folder, and keeps the base URL. stop() terminates the process and maps its exit status
 * to true or false. output() joins the startup output with the log for failure messages, and
 * error() holds the reason after a failed call.
 */
#include "tests/e2e/client_zubd/zubdrunner.h"

#include <QFile>

ZubdRunner::~ZubdRunner() = default;

bool ZubdRunner::start(const QStringList &arguments, const QStringList &extraEnvironment)
{
    std::vector<std::string> args;
    for (const QString &argument : arguments)
        args.push_back(argument.toStdString());
    std::map<std::string, std::string> environment;
    for (const QString &entry : extraEnvironment) {
        // An entry with no '=' is dropped, and so is one whose '=' comes first, such as "=x". In
        // both cases equals is not above 0.
        const qsizetype equals = entry.indexOf(u'=');
        if (equals > 0)
            environment[entry.left(equals).toStdString()] = entry.mid(equals + 1).toStdString();
    }
    if (!m_logDir.isValid()) {
        m_error = QStringLiteral("no folder for zubd's log: ") + m_logDir.errorString();
        return false;
    }
    m_process = std::make_unique<zubdtest::ZubdProcess>(std::move(args), std::move(environment),
                                                        m_logDir.filePath(QStringLiteral("zubd.log")).toStdString());
    if (!m_process->running()) {
        m_error = QStringLiteral("zubd did not start");
        return false;
    }
    m_baseUrl = QUrl(QString::fromStdString(m_process->baseUrl()));
    return true;
}

bool ZubdRunner::stop()
{
    // Without a process, -1 stands for "not running", the same as a negative status from
    // terminate().
    const int status = m_process ? m_process->terminate() : -1;
    if (status < 0) {
        m_error = QStringLiteral("zubd was not running");
        return false;
    }
    if (status != 0) {
        m_error = QStringLiteral("zubd ended with status %1").arg(status);
        return false;
    }
    return true;
}

QByteArray ZubdRunner::output() const
{
    QByteArray all;
    if (m_process)
        all = QByteArray::fromStdString(m_process->startupOutput());
    // The log file is read even when no process exists; a missing file adds nothing.
    QFile log(m_logDir.filePath(QStringLiteral("zubd.log")));
    if (log.open(QIODevice::ReadOnly))
        all += log.readAll();
    return all;
}
