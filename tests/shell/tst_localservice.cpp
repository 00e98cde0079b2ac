/*
 * Checks when and how the shell starts its local service. Two pure functions are tested on tables:
 * servesFromThisComputer, which accepts only plain http to a loopback host, and
 * localServiceCommand, which builds the zubd program path, its listen and database arguments and
 * its log path. LocalServiceStarter is then run against a python3 script installed as zubd in a
 * temporary folder; the script writes its pid and its arguments beside itself and listens where it
 * is told. Each fixture test waits for the starter to settle, then reads those files to see
 * whether anything was launched.
 */
#include "shell/service/localservice.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <csignal>
#include <memory>

namespace {

// https to a loopback host is false too, and so is a private network address: only plain http to a
// loopback name or address counts.
TEST(LocalService, StartsOnlyForPlainHttpOnThisComputer)
{
    const struct
    {
        const char *url;
        bool local;
    } cases[] = {
        {"http://127.0.0.1:8787", true},
        {"http://127.0.0.2:9000", true},
        {"http://localhost:8787", true},
        {"http://[::1]:8787", true},
        {"http://127.0.0.1", true},
        {"https://127.0.0.1:8787", false}, // someone runs their own TLS front; not ours to start
        {"https://zub.example.org", false},
        {"http://192.168.1.20:8787", false},
        {"http://zub.example.org", false},
        {"not a url at all", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(servesFromThisComputer(QUrl(QString::fromUtf8(c.url))), c.local) << c.url;
}

TEST(LocalService, ZubdBesideTheProgramWithItsFilesInTheDataFolder)
{
    // The program is zubd inside the given program folder; the database and the log both go in the
    // data folder.
    const LocalServiceCommand command
        = localServiceCommand(QStringLiteral("/opt/zub/bin"), QStringLiteral("/home/ada/.local/share/zub"),
                              QUrl(QStringLiteral("http://127.0.0.1:8787")));
    EXPECT_EQ(command.program, QStringLiteral("/opt/zub/bin/zubd"));
    EXPECT_EQ(command.arguments,
              (QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:8787"), QStringLiteral("--database"),
                           QStringLiteral("/home/ada/.local/share/zub/zubd.sqlite3")}));
    EXPECT_EQ(command.logFile, QStringLiteral("/home/ada/.local/share/zub/zubd.log"));
}

// The listen argument is host:port: localhost is written as the IPv4 loopback, an IPv6 host keeps
// its brackets, and a URL without a port gets 80.
TEST(LocalService, ListenAddressFollowsTheServiceAddress)
{
    const struct
    {
        const char *url;
        const char *listen;
    } cases[] = {
        {"http://localhost:9000", "127.0.0.1:9000"},
        {"http://127.0.0.1", "127.0.0.1:80"},
        {"http://[::1]:8787", "[::1]:8787"},
    };
    for (const auto &c : cases) {
        const LocalServiceCommand command
            = localServiceCommand(QStringLiteral("/usr/bin"), QStringLiteral("/tmp"), QUrl(QString::fromUtf8(c.url)));
        // Index 1 is the word after --listen, by the argument order checked in the test above.
        EXPECT_EQ(command.arguments.value(1), QString::fromUtf8(c.listen)) << c.url;
    }
}

} // namespace

namespace {

// A stand-in for zubd: records its arguments, then listens on the address it was given.
constexpr char kFakeZubd[] = R"(#!/usr/bin/env python3
import os, socket, sys, time
with open(sys.argv[0] + ".pid", "w") as f:
    f.write(str(os.getpid()))
with open(sys.argv[0] + ".args", "w") as f:
    f.write(" ".join(sys.argv[1:]))
host, port = sys.argv[2].rsplit(":", 1)
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind((host, int(port)))
s.listen()
print("listening", flush=True)
time.sleep(60)
)";

// Listening without a port lets the system pick a free one. The server closes on return, so the
// port is likely, not sure, to stay free.
quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

// Checking isSettled before exec matters: if the starter settled before the connect, the signal is
// already gone, and the loop would sit out the full 20 s timeout.
bool waitForSettled(LocalServiceStarter &starter)
{
    QEventLoop loop;
    QObject::connect(&starter, &LocalServiceStarter::settled, &loop, &QEventLoop::quit);
    QTimer::singleShot(20'000, &loop, &QEventLoop::quit);
    if (!starter.isSettled())
        loop.exec();
    return starter.isSettled();
}

class LocalServiceStarting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // QCoreApplication needs argc and argv to outlive it, hence static; it is created only
        // when no application object exists yet.
        static int argc = 1;
        static char name[] = "tst_shell_start";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            m_app = std::make_unique<QCoreApplication>(argc, argv);
        ASSERT_TRUE(m_dir.isValid());
        QFile script(m_dir.filePath(QStringLiteral("zubd")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(kFakeZubd);
        script.close();
        // Owner execute permission lets the script run through its own interpreter line.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void TearDown() override
    {
        // The stand-in runs detached; it left its pid.
        QFile pid(m_dir.filePath(QStringLiteral("zubd.pid")));
        if (pid.open(QIODevice::ReadOnly))
            ::kill(static_cast<pid_t>(pid.readAll().toInt()), SIGTERM);
    }

    // SetUp put zubd straight in the temporary folder, which serves as the program folder here.
    LocalServiceCommand command(const QUrl &url) const
    {
        return localServiceCommand(m_dir.path(), m_dir.filePath(QStringLiteral("data")), url);
    }

    std::unique_ptr<QCoreApplication> m_app;
    QTemporaryDir m_dir;
};

TEST_F(LocalServiceStarting, NothingAnsweringStartsTheServiceBesideTheProgramAndWaitsForIt)
{
    // The free port is released before the starter looks at it, and tests running beside this
    // one listen on ports of the same range: when another process took it meanwhile, the
    // starter rightly used what answered there, and the scenario is run on another port.
    quint16 port = 0;
    QFile arguments(m_dir.filePath(QStringLiteral("zubd.args")));
    // Three tries at most. The loop ends once zubd.args exists, which only a started script
    // writes; if every try met another listener, the open below fails.
    for (int attempt = 0; attempt < 3 && !arguments.exists(); ++attempt) {
        port = freePort();
        const QUrl url(QStringLiteral("http://127.0.0.1:%1").arg(port));
        LocalServiceStarter starter(url, command(url));
        starter.start();
        ASSERT_TRUE(waitForSettled(starter));
    }

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(socket.waitForConnected(2000)) << "nothing answers once the start-up has settled";
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly)) << "the service beside the program was never started";
    // The script joins its arguments with single spaces.
    EXPECT_EQ(arguments.readAll(),
              QStringLiteral("--listen 127.0.0.1:%1 --database %2")
                  .arg(port)
                  .arg(m_dir.filePath(QStringLiteral("data/zubd.sqlite3")))
                  .toUtf8());
    // The script prints listening to its standard output; the test expects that text in the log
    // file in the data folder.
    QFile log(m_dir.filePath(QStringLiteral("data/zubd.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << "no log in the data folder";
    EXPECT_TRUE(log.readAll().contains("listening"));
}

TEST_F(LocalServiceStarting, AServiceAlreadyAnsweringIsUsed)
{
    // Any TCP listener on the port counts as a running service.
    QTcpServer running;
    ASSERT_TRUE(running.listen(QHostAddress::LocalHost));
    const QUrl url(QStringLiteral("http://127.0.0.1:%1").arg(running.serverPort()));
    LocalServiceStarter starter(url, command(url));
    starter.start();
    ASSERT_TRUE(waitForSettled(starter));
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("zubd.args"))));
}

TEST_F(LocalServiceStarting, ARemoteAddressStartsNothing)
{
    // A remote address settles start() at once, with no event loop needed.
    const QUrl url(QStringLiteral("https://zub.example.org"));
    LocalServiceStarter starter(url, command(url));
    starter.start();
    EXPECT_TRUE(starter.isSettled());
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("zubd.args"))));
}

TEST_F(LocalServiceStarting, NoServiceBesideTheProgramStartsNothing)
{
    // The program folder named elsewhere has no zubd, so nothing can be launched; the starter must
    // still settle.
    const QUrl url(QStringLiteral("http://127.0.0.1:%1").arg(freePort()));
    LocalServiceStarter starter(
        url,
        localServiceCommand(m_dir.filePath(QStringLiteral("elsewhere")), m_dir.filePath(QStringLiteral("data")), url));
    starter.start();
    ASSERT_TRUE(waitForSettled(starter));
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("zubd.args"))));
}

} // namespace
