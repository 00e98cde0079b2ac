#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

// A real zubd child process listening on a free loopback port. Started by start(), ended
// by stop() (or, as a last resort, killed by the destructor).
class ZubdRunner
{
public:
    ZubdRunner() = default;
    ~ZubdRunner();
    ZubdRunner(const ZubdRunner &) = delete;
    ZubdRunner &operator=(const ZubdRunner &) = delete;

    // Runs `binary` with `arguments` plus a listen address on port 0, and waits for the line
    // in which it reports the port it took. False (with the reason in error()) when it
    // exits or stays silent instead.
    bool start(const QString &binary, const QStringList &arguments, const QStringList &extraEnvironment);

    // SIGTERM, then waits for the exit. True when it ended by itself with status 0.
    bool stop();

    [[nodiscard]] QUrl baseUrl() const { return m_baseUrl; }
    [[nodiscard]] QString error() const { return m_error; }
    // Everything the process wrote so far, both streams, for failure messages.
    [[nodiscard]] QByteArray output();

private:
    QProcess m_process;
    QUrl m_baseUrl;
    QString m_error;
    QByteArray m_stdout;
    QByteArray m_stderr;
};
