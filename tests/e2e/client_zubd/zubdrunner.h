#pragma once

#include "tests/server/zubdprocess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// A real zubd child process listening on a free loopback port, for Qt tests: zubdtest's
// ZubdProcess (the one way the tests start zubd) with Qt types at its edges. Started by
// start(), ended by stop() (or, as a last resort, by the destructor).
class ZubdRunner
{
public:
    ZubdRunner() = default;
    ~ZubdRunner();
    ZubdRunner(const ZubdRunner &) = delete;
    ZubdRunner &operator=(const ZubdRunner &) = delete;

    // Runs zubd with `arguments` and the NAME=VALUE entries of `extraEnvironment`, and waits
    // until it listens. False (with the reason in error()) when it exits or stays silent instead.
    bool start(const QStringList &arguments, const QStringList &extraEnvironment);

    // SIGTERM, then waits for the exit. True when it ended by itself with status 0.
    bool stop();

    [[nodiscard]] QUrl baseUrl() const { return m_baseUrl; }
    [[nodiscard]] QString error() const { return m_error; }
    // Everything the process wrote so far, both streams, for failure messages.
    [[nodiscard]] QByteArray output() const;

private:
    QTemporaryDir m_logDir;
    std::unique_ptr<zubdtest::ZubdProcess> m_process;
    QUrl m_baseUrl;
    QString m_error;
};
