// zub starts its local zubd through the user's systemd unit only when that unit runs exactly
// what zub would run itself, and starts zubd itself when the service manager says no.
#include "shell/service/localservice.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The cases expect %h in a unit to stand for kHome, so the database argument here is what
// "%h/.local/share/zub/zubd.sqlite3" expands to, and the program, flags and address are the rest
// of the command a unit has to match word for word.
const QString kProgram = u"/usr/bin/zubd"_s;
const QString kHome = u"/home/ada"_s;
const QStringList kArguments
    = {u"--listen"_s, u"127.0.0.1:8787"_s, u"--database"_s, u"/home/ada/.local/share/zub/zubd.sqlite3"_s};

// Only the first three cases are expected to match: each differs from kArguments only by %h versus
// kHome or by extra spaces between words. Any other program, argument, extra flag, prefix,
// quoting, variable, other specifier, continued line, second ExecStart or missing ExecStart must
// give false.
TEST(UserUnit, RunsZubsCommandOnlyWhenItsExecStartIsExactlyThatCommand)
{
    const struct
    {
        const char *service;
        bool ours;
    } cases[] = {
        {"ExecStart=/usr/bin/zubd --listen 127.0.0.1:8787 --database %h/.local/share/zub/zubd.sqlite3", true},
        {"ExecStart=/usr/bin/zubd --listen 127.0.0.1:8787 --database /home/ada/.local/share/zub/zubd.sqlite3", true},
        {"ExecStart=/usr/bin/zubd   --listen 127.0.0.1:8787 --database %h/.local/share/zub/zubd.sqlite3", true},
        // Another database, another address, more flags, another program.
        {"ExecStart=/usr/bin/zubd --listen 127.0.0.1:8787 --database %h/zubd.sqlite3", false},
        {"ExecStart=/usr/bin/zubd --listen 127.0.0.1:9000 --database %h/.local/share/zub/zubd.sqlite3", false},
        {"ExecStart=/usr/bin/zubd --listen 127.0.0.1:8787 --database %h/.local/share/zub/zubd.sqlite3 --threads 2",
         false},
        {"ExecStart=/opt/zub/bin/zubd --listen 127.0.0.1:8787 --database %h/.local/share/zub/zubd.sqlite3", false},
        // What only systemd's own reading could tell: prefixes, quotes, variables, other specifiers.
        {"ExecStart=-/usr/bin/zubd --listen 127.0.0.1:8787 --database %h/.local/share/zub/zubd.sqlite3", false},
        {"ExecStart=/usr/bin/zubd --listen 127.0.0.1:8787 --database \"%h/.local/share/zub/zubd.sqlite3\"", false},
        {"ExecStart=/usr/bin/zubd --listen 127.0.0.1:8787 --database $DB", false},
        {"ExecStart=/usr/bin/zubd --listen 127.0.0.1:8787 --database /home/%u/.local/share/zub/zubd.sqlite3", false},
        {"ExecStart=/usr/bin/zubd --listen 127.0.0.1:8787 \\\n --database %h/.local/share/zub/zubd.sqlite3", false},
        // Two commands, or none.
        {"ExecStart=/usr/bin/zubd --listen 127.0.0.1:8787 --database %h/.local/share/zub/zubd.sqlite3\n"
         "ExecStart=/usr/bin/true",
         false},
        {"Type=exec", false},
    };
    for (const auto &c : cases) {
        // Each case line goes after a [Service] header, below a [Unit] section that names no
        // command, and the line itself is streamed on failure to tell the cases apart.
        const QByteArray unit = QByteArray("[Unit]\nDescription=zubd\n\n[Service]\n") + c.service + "\n";
        EXPECT_EQ(unitRunsCommand(unit, kHome, kProgram, kArguments), c.ours) << c.service;
    }
    // A command outside [Service] is not the service's.
    EXPECT_FALSE(unitRunsCommand("[Unit]\nExecStart=/usr/bin/zubd --listen 127.0.0.1:8787 --database "
                                 "%h/.local/share/zub/zubd.sqlite3\n",
                                 kHome, kProgram, kArguments));
}

// The unit this build installs, in the tree installed for the packaging checks.
TEST(UserUnit, TheInstalledUnitIsZubsWhereZubKeepsItsDataInTheHomeFolder)
{
    const QString root = qEnvironmentVariable("ZUB_INSTALLED_ROOT");
    ASSERT_FALSE(root.isEmpty());
    const QUrl url(qEnvironmentVariable("ZUB_SERVICE_URL"));
    const QString bin = QDir(root).filePath(u"bin"_s);
    // Only a data folder equal to kHome plus "/.local/share/zub" is expected to yield the
    // installed unit's name; the other two calls expect an empty userUnit, meaning zub starts zubd
    // itself.
    EXPECT_EQ(localServiceCommand(bin, kHome + u"/.local/share/zub"_s, url, kHome).userUnit, u"zubd.service"_s);
    // XDG_DATA_HOME elsewhere: the unit's database is not the one zub would use.
    EXPECT_EQ(localServiceCommand(bin, u"/data/ada/zub"_s, url, kHome).userUnit, QString());
    // A program with no unit installed beside it.
    EXPECT_EQ(localServiceCommand(u"/nowhere/bin"_s, kHome + u"/.local/share/zub"_s, url, kHome).userUnit, QString());
}

// Stands in for the user's service manager: answers the way the test says and notes the unit.
class FakeUserUnits final : public UserUnits
{
public:
    // An empty refusal means the fake accepts, and only then does onStart run, synchronously and
    // before done is called. The list behind started belongs to the test and has to outlive the
    // fake.
    FakeUserUnits(QString refusal, QStringList *started, std::function<void()> onStart)
        : m_refusal(std::move(refusal))
        , m_started(started)
        , m_onStart(std::move(onStart))
    { }

    void start(const QString &unit, std::function<void(const QString &error)> done) override
    {
        // Recorded before answering, so a test can check that the manager was asked even when it
        // refuses.
        m_started->append(unit);
        if (m_refusal.isEmpty())
            m_onStart();
        // The manager answers later, as over D-Bus.
        QTimer::singleShot(0, [done = std::move(done), refusal = m_refusal] {
            // done receives the refusal text; an empty string is how the fake reports success.
            done(refusal);
        });
    }

private:
    QString m_refusal;
    QStringList *m_started;
    std::function<void()> m_onStart;
};

// Stands in for zubd when zub starts it itself: notes its arguments and its pid, then listens.
constexpr char kFakeZubd[] = R"(#!/bin/sh
echo $$ > "$0.pid"
echo "$@" > "$0.args"
exec python3 -c 'import socket, sys, time
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen()
time.sleep(60)' "${2##*:}"
)";

class StartingThroughTheUnit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Static because QCoreApplication keeps argc and argv by reference and needs them valid
        // for its whole lifetime; an application left by an earlier test is reused.
        static int argc = 1;
        static char name[] = "tst_userunitstart";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            m_app = std::make_unique<QCoreApplication>(argc, argv);
        ASSERT_TRUE(m_dir.isValid());
        // The fake is named "zubd" in the folder that command() passes as the program's folder. It
        // writes "zubd.pid" and "zubd.args" beside itself, and its listener takes the port from
        // the text after the last colon of its second argument.
        QFile script(m_dir.filePath(u"zubd"_s));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(kFakeZubd);
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // A free port for the address; released here, taken again by whoever starts "zubd".
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        m_url = QUrl(u"http://127.0.0.1:%1"_s.arg(probe.serverPort()));
    }

    void TearDown() override
    {
        QFile pid(m_dir.filePath(u"zubd.pid"_s));
        // The pid file exists only when the fake script ran; because the script execs python, that
        // pid is the listener's own.
        if (pid.open(QIODevice::ReadOnly))
            ::kill(static_cast<pid_t>(pid.readAll().trimmed().toInt()), SIGTERM);
    }

    LocalServiceCommand command() const
    {
        LocalServiceCommand command = localServiceCommand(m_dir.path(), m_dir.filePath(u"data"_s), m_url);
        // Forcing userUnit makes the starter try the unit first, whatever is installed beside the
        // fake program.
        command.userUnit = u"zubd.service"_s;
        return command;
    }

    // Waits at most 20 seconds. isSettled is checked before exec because settled may already have
    // been emitted, and waiting for it again would only end at the timeout. A timeout gives false.
    static bool settles(LocalServiceStarter &starter)
    {
        QEventLoop loop;
        QObject::connect(&starter, &LocalServiceStarter::settled, &loop, &QEventLoop::quit);
        QTimer::singleShot(20'000, &loop, &QEventLoop::quit);
        if (!starter.isSettled())
            loop.exec();
        return starter.isSettled();
    }

    std::unique_ptr<QCoreApplication> m_app;
    QTemporaryDir m_dir;
    QUrl m_url;
};

TEST_F(StartingThroughTheUnit, TheServiceManagerStartsItAndZubStartsNothingItself)
{
    QStringList started;
    QTcpServer unitsZubd;
    LocalServiceStarter starter(m_url, command(), nullptr, std::make_unique<FakeUserUnits>(QString(), &started, [&] {
                                    // Listening on the URL's port plays the zubd the service
                                    // manager would have started, so the starter finds the service
                                    // up without running the script.
                                    unitsZubd.listen(QHostAddress::LocalHost, static_cast<quint16>(m_url.port()));
                                }));
    starter.start();
    ASSERT_TRUE(settles(starter));
    EXPECT_EQ(started, QStringList{u"zubd.service"_s});
    EXPECT_TRUE(unitsZubd.isListening());
    // The fake script writes zubd.args as soon as it runs, so its absence shows zub never ran it.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(u"zubd.args"_s))) << "zub started a zubd of its own as well";
}

TEST_F(StartingThroughTheUnit, ARefusalStartsTheZubdBesideTheProgram)
{
    QStringList started;
    LocalServiceStarter starter(m_url, command(), nullptr,
                                std::make_unique<FakeUserUnits>(u"Unit zubd.service not found."_s, &started, [] {}));
    starter.start();
    ASSERT_TRUE(settles(starter));
    EXPECT_EQ(started, QStringList{u"zubd.service"_s});
    QFile arguments(m_dir.filePath(u"zubd.args"_s));
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly)) << "zub did not start zubd itself";
    // The script wrote "$@" separated by single spaces, so joining the command's arguments with
    // spaces gives the same text.
    EXPECT_EQ(arguments.readAll().trimmed(), command().arguments.join(u' ').toUtf8());
}

TEST_F(StartingThroughTheUnit, WithoutAUnitTheServiceManagerIsNotAsked)
{
    QStringList started;
    LocalServiceCommand plain = command();
    // With no unit, start must not reach the fake at all, so started stays empty while the fake
    // script still runs.
    plain.userUnit.clear();
    LocalServiceStarter starter(m_url, plain, nullptr, std::make_unique<FakeUserUnits>(QString(), &started, [] {}));
    starter.start();
    ASSERT_TRUE(settles(starter));
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(QFile::exists(m_dir.filePath(u"zubd.args"_s)));
}

} // namespace
