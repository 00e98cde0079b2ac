// The start-up wait for the keyring: whenever the keyring hands over the stored token — after
// an unlock prompt, say — the first session check carries it; a keyring without an entry lets
// the file speak at once; an error goes on without it; no answer keeps the start state.
#include "tests/support/fakeservice.h"
#include "tests/support/faketime.h"
#include "shell/app/firstscreengate.h"
#include "ui/service/keychaintokenstore.h"
#include "ui/service/keyring.h"
#include "shell/service/localservice.h"
#include "ui/service/networkapiclient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr int kNever = -1;

// A keyring whose read answers after a delay on the test's clock (0: on the next turn of the
// event loop, as a keyring with nothing to unlock does; kNever: not at all).
class SlowKeyring final : public Keyring
{
public:
    SlowKeyring(TimerFactory &timers, Reply reply, int answerAfterMs)
        : m_timer(timers.createTimer())
        , m_reply(std::move(reply))
        , m_answerAfterMs(answerAfterMs)
    { }
    void read(const QString &, Done done) override
    {
        if (m_answerAfterMs == kNever)
            return;
        auto answer = [done = std::move(done), reply = m_reply] {
            done(reply);
        };
        if (m_answerAfterMs == 0)
            QTimer::singleShot(0, answer);
        else
            m_timer->start(m_answerAfterMs, false, answer);
    }
    void write(const QString &, const QString &, Done done) override { done({Status::Ok, {}, {}}); }
    void remove(const QString &, Done done) override { done({Status::Ok, {}, {}}); }

private:
    std::unique_ptr<Timer> m_timer;
    Reply m_reply;
    int m_answerAfterMs;
};

} // namespace

class TestFirstScreen : public QObject
{
    Q_OBJECT

private slots:
    void firstSessionCheckCarriesTheStoredToken_data();
    void firstSessionCheckCarriesTheStoredToken();
    void silentKeyringKeepsTheStartState();
};

void TestFirstScreen::firstSessionCheckCarriesTheStoredToken_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("answerAfterMs");
    QTest::addColumn<QByteArray>("file"); // the fallback file's content; empty: no file
    QTest::addColumn<QByteArray>("authorization"); // empty: none sent

    const int ok = int(Keyring::Status::Ok);
    const int notFound = int(Keyring::Status::NotFound);
    const int refused = int(Keyring::Status::Refused);
    QTest::newRow("token after 3.5 s") << ok << 3500 << QByteArray() << QByteArray("Bearer ring-tok");
    QTest::newRow("token after a minute's unlock prompt")
        << ok << 60'000 << QByteArray("file-tok") << QByteArray("Bearer ring-tok");
    QTest::newRow("no entry: the file, at once")
        << notFound << 0 << QByteArray("file-tok") << QByteArray("Bearer file-tok");
    QTest::newRow("no entry, no file") << notFound << 0 << QByteArray() << QByteArray();
    QTest::newRow("prompt dismissed after 5 s") << refused << 5000 << QByteArray() << QByteArray();
    QTest::newRow("keyring error, token in the file")
        << refused << 0 << QByteArray("file-tok") << QByteArray("Bearer file-tok");
}

void TestFirstScreen::firstSessionCheckCarriesTheStoredToken()
{
    QFETCH(int, status);
    QFETCH(int, answerAfterMs);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, authorization);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"data/token"_s);
    if (!file.isEmpty()) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
    }
    FakeTime time;
    FakeService fake;
    fake.on("GET", u"/api/me"_s).reply(401, QJsonObject{{u"error"_s, u"Unauthorized"_s}});
    LocalServiceStarter service(fake.baseUrl(), LocalServiceCommand{});
    service.start();
    QTRY_VERIFY(service.isSettled());

    Keyring::Reply reply{Keyring::Status(status), {}, u"the user dismissed the prompt"_s};
    if (reply.status == Keyring::Status::Ok)
        reply.text = u"ring-tok"_s;
    KeychainTokenStore tokens(std::make_unique<SlowKeyring>(time, reply, answerAfterMs), path);
    NetworkApiClient api(fake.baseUrl(), tokens, QString());
    FirstScreenGate gate(tokens, service, time, [&] {
        api.apiFetch(u"/api/me"_s, ApiRequest{}, &fake, [](const ApiResult &) {});
    });

    if (answerAfterMs > FirstScreenGate::kKeyringPatienceMs)
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(u"Waiting for the system keyring"_s));
    if (reply.status == Keyring::Status::Refused)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"keyring can't keep the sign-in token"_s));
    if (answerAfterMs > 0) {
        // However long the keyring takes, nothing is asked before it answers.
        time.advance(answerAfterMs - 1);
        QCoreApplication::processEvents();
        QVERIFY(!gate.isOpen());
        time.advance(1);
    }
    QTRY_VERIFY(gate.isOpen());
    QVERIFY(fake.waitForRequests(1));
    const std::optional<RecordedRequest> check = fake.last("GET", u"/api/me"_s);
    QVERIFY(check);
    QCOMPARE(check->header("Authorization"), authorization);
}

// A prompt nobody answers: the window keeps its start state rather than sending a user who
// may well have a stored token to sign in; the console says what it waits for, once.
void TestFirstScreen::silentKeyringKeepsTheStartState()
{
    QTemporaryDir dir;
    FakeTime time;
    FakeService fake;
    LocalServiceStarter service(fake.baseUrl(), LocalServiceCommand{});
    service.start();
    QTRY_VERIFY(service.isSettled());
    KeychainTokenStore tokens(std::make_unique<SlowKeyring>(time, Keyring::Reply{}, kNever), dir.filePath(u"token"_s));
    bool opened = false;
    FirstScreenGate gate(tokens, service, time, [&] {
        opened = true;
    });

    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(u"Waiting for the system keyring"_s));
    time.advance(60 * 60 * 1000);
    QCoreApplication::processEvents();
    QVERIFY(!opened);
    QVERIFY(!gate.isOpen());
    QVERIFY(fake.requests().isEmpty());
}

QTEST_GUILESS_MAIN(TestFirstScreen)
#include "tst_firstscreen.moc"
