#include "ui/service/keychaintokenstore.h"
#include "ui/service/keyring.h"
#include "ui/service/servicebaseurl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A keyring that runs and answers as the test says, asynchronously like the real one.
class ScriptedKeyring final : public Keyring
{
public:
    struct State
    {
        std::optional<QString> entry;
        Status readStatus = Status::Ok; // Ok: the entry if there is one, else NotFound
        Status writeStatus = Status::Ok;
        Status removeStatus = Status::Ok;
        // Writes wait here, unanswered, until the test answers them (a prompt nobody has
        // answered yet, a slow keyring).
        bool writesWait = false;
        std::vector<std::function<void()>> waitingWrites;

        // Answers the writes waiting so far with `status`.
        void answerWrites(Status status)
        {
            writeStatus = status;
            writesWait = false;
            for (auto &answer : std::exchange(waitingWrites, {}))
                answer();
        }
    };
    explicit ScriptedKeyring(std::shared_ptr<State> state)
        : m_state(std::move(state))
    { }
    void read(const QString &, Done done) override
    {
        Reply reply{m_state->readStatus, {}, u"scripted"_s};
        if (reply.status == Status::Ok) {
            if (m_state->entry)
                reply.text = *m_state->entry;
            else
                reply.status = Status::NotFound;
        }
        answer(std::move(done), reply);
    }
    void write(const QString &, const QString &value, Done done) override
    {
        auto finish = [state = m_state, value, done = std::move(done)]() mutable {
            if (state->writeStatus == Status::Ok)
                state->entry = value;
            answer(std::move(done), {state->writeStatus, {}, u"scripted"_s});
        };
        if (m_state->writesWait)
            m_state->waitingWrites.push_back(std::move(finish));
        else
            finish();
    }
    void remove(const QString &, Done done) override
    {
        Status status = m_state->removeStatus;
        if (status == Status::Ok) {
            status = m_state->entry ? Status::Ok : Status::NotFound;
            m_state->entry.reset();
        }
        answer(std::move(done), {status, {}, u"scripted"_s});
    }

private:
    static void answer(Done done, Reply reply)
    {
        QTimer::singleShot(1, [done = std::move(done), reply] {
            if (done)
                done(reply);
        });
    }
    std::shared_ptr<State> m_state;
};

std::unique_ptr<KeychainTokenStore> start(const std::shared_ptr<ScriptedKeyring::State> &keyring, const QString &file)
{
    auto store = std::make_unique<KeychainTokenStore>(std::make_unique<ScriptedKeyring>(keyring), file);
    if (!store->waitUntilReady(5000))
        return nullptr;
    return store;
}

// A started store that has given the keyring "tok", which the keyring leaves unanswered (a
// prompt nobody answers yet, a slow keyring); nullptr when the store never got ready.
std::unique_ptr<KeychainTokenStore> startWithAnUnansweredWrite(const std::shared_ptr<ScriptedKeyring::State> &keyring,
                                                               const QString &file)
{
    auto store = start(keyring, file);
    if (!store)
        return nullptr;
    keyring->writesWait = true;
    if (!store->setToken(u"tok"_s))
        return nullptr;
    return store;
}

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(content);
}

} // namespace

class TokenStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void serviceOrigin_data();
    void serviceOrigin();
    void tokenSurvivesRestart();
    void keyringWithoutEntryReadsTheFile_data();
    void keyringWithoutEntryReadsTheFile();
    void refusedWriteFallsBackToTheFile();
    void slowKeyringHasTheFileHoldTheToken_data();
    void slowKeyringHasTheFileHoldTheToken();
    void keyringConfirmingAtOnceNeverWritesTheFile();
    void quittingBeforeTheKeyringAnswersKeepsTheToken();
    void logOutSticks_data();
    void logOutSticks();
};

void TokenStoreTest::keyringWithoutEntryReadsTheFile_data()
{
    QTest::addColumn<int>("readStatus");
    QTest::addColumn<QString>("entry"); // "-": no entry
    QTest::addColumn<QByteArray>("file"); // empty: no file
    QTest::addColumn<QString>("expected"); // "-": signed out

    const int ok = int(Keyring::Status::Ok);
    QTest::newRow("no entry, token in the file") << ok << u"-"_s << QByteArray("file-tok") << u"file-tok"_s;
    QTest::newRow("no entry, no file") << ok << u"-"_s << QByteArray() << u"-"_s;
    QTest::newRow("emptied entry, token in the file") << ok << QString() << QByteArray("file-tok") << u"file-tok"_s;
    QTest::newRow("entry wins over the file") << ok << u"ring-tok"_s << QByteArray("file-tok") << u"ring-tok"_s;
    QTest::newRow("keyring refuses, token in the file")
        << int(Keyring::Status::Refused) << u"-"_s << QByteArray("file-tok") << u"file-tok"_s;
    QTest::newRow("no keyring, token in the file")
        << int(Keyring::Status::Unavailable) << u"-"_s << QByteArray("file-tok") << u"file-tok"_s;
}

void TokenStoreTest::keyringWithoutEntryReadsTheFile()
{
    QFETCH(int, readStatus);
    QFETCH(QString, entry);
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"data/token"_s);
    auto keyring = std::make_shared<ScriptedKeyring::State>();
    keyring->readStatus = Keyring::Status(readStatus);
    if (entry != u"-")
        keyring->entry = entry;
    if (!file.isEmpty())
        writeFile(path, file);
    if (readStatus != int(Keyring::Status::Ok))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"keyring can't keep the sign-in token"_s));
    const auto store = start(keyring, path);
    QVERIFY(store);
    QCOMPARE(store->token(), expected == u"-" ? std::nullopt : std::optional(expected));
}

void TokenStoreTest::refusedWriteFallsBackToTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"data/token"_s);
    auto keyring = std::make_shared<ScriptedKeyring::State>();
    keyring->writeStatus = Keyring::Status::Refused;
    {
        const auto store = start(keyring, path);
        QVERIFY(store);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"keyring can't keep the sign-in token"_s));
        QVERIFY(store->setToken(u"tok"_s));
        QTRY_VERIFY(QFile::exists(path));
        QCOMPARE(QFile::permissions(path) & 0x0077, QFileDevice::Permissions());
    }
    // The keyring still holds no entry: the next start finds the file.
    const auto store = start(keyring, path);
    QCOMPARE(store->token(), std::optional(u"tok"_s));
}

void TokenStoreTest::slowKeyringHasTheFileHoldTheToken_data()
{
    QTest::addColumn<int>("lateAnswer");
    QTest::addColumn<bool>("fileKept");

    QTest::newRow("keyring confirms late: the file goes") << int(Keyring::Status::Ok) << false;
    QTest::newRow("keyring refuses late: the file stays") << int(Keyring::Status::Refused) << true;
}

// A keyring that leaves a write unanswered (a prompt for a new keyring nobody answers yet):
// once the store's patience is over the token is in the user-only file as well, so a start
// meanwhile finds it; the keyring's answer then decides whether the file stays.
void TokenStoreTest::slowKeyringHasTheFileHoldTheToken()
{
    QFETCH(int, lateAnswer);
    QFETCH(bool, fileKept);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"data/token"_s);
    auto keyring = std::make_shared<ScriptedKeyring::State>();
    const auto store = startWithAnUnansweredWrite(keyring, path);
    QVERIFY(store);
    QVERIFY(!QFile::exists(path));

    QTRY_VERIFY(QFile::exists(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("tok"));
    QCOMPARE(QFile::permissions(path) & 0x0077, QFileDevice::Permissions());
    QVERIFY(!store->usesFallbackFile());
    {
        // zub quit before the keyring answered: the next start still has the sign-in.
        const auto next = start(keyring, path);
        QVERIFY(next);
        QCOMPARE(next->token(), std::optional(u"tok"_s));
    }

    if (fileKept)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"keyring can't keep the sign-in token"_s));
    keyring->answerWrites(Keyring::Status(lateAnswer));
    if (fileKept) {
        QTRY_VERIFY(store->usesFallbackFile());
        QVERIFY(QFile::exists(path));
        QVERIFY(!keyring->entry);
    } else {
        QTRY_VERIFY(!QFile::exists(path));
        QCOMPARE(keyring->entry, std::optional(u"tok"_s));
    }
    QCOMPARE(store->token(), std::optional(u"tok"_s));
}

// A keyring that confirms at once never has the token on disk, not even after the patience.
void TokenStoreTest::keyringConfirmingAtOnceNeverWritesTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"data/token"_s);
    auto keyring = std::make_shared<ScriptedKeyring::State>();
    const auto store = start(keyring, path);
    QVERIFY(store);
    QVERIFY(store->setToken(u"tok"_s));
    // Started after the store's own patience timer with the same interval, this one fires after
    // it: once it has, the store has decided.
    bool patienceOver = false;
    QTimer::singleShot(KeychainTokenStore::KeyringPatienceMs, [&patienceOver] {
        patienceOver = true;
    });
    QTRY_VERIFY(patienceOver);
    QCOMPARE(keyring->entry, std::optional(u"tok"_s));
    QVERIFY(!QFile::exists(path));
    QVERIFY(!QFile::exists(QFileInfo(path).absolutePath()));
}

// zub quits within the store's patience, the keyring's answer still outstanding: the token
// goes to the file on the way out, or the next start would find nothing.
void TokenStoreTest::quittingBeforeTheKeyringAnswersKeepsTheToken()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"data/token"_s);
    auto keyring = std::make_shared<ScriptedKeyring::State>();
    {
        const auto store = startWithAnUnansweredWrite(keyring, path);
        QVERIFY(store);
        QVERIFY(!QFile::exists(path));
    }
    QVERIFY(QFile::exists(path));
    QCOMPARE(QFile::permissions(path) & 0x0077, QFileDevice::Permissions());
    const auto next = start(keyring, path);
    QVERIFY(next);
    QCOMPARE(next->token(), std::optional(u"tok"_s));
    // The answer that never came holds the keyring's state.
    keyring->waitingWrites.clear();
}

void TokenStoreTest::logOutSticks_data()
{
    QTest::addColumn<int>("removeStatus");
    QTest::addColumn<int>("writeStatus");
    QTest::addColumn<bool>("folderReadOnly");
    QTest::addColumn<bool>("told");

    const int ok = int(Keyring::Status::Ok);
    const int refused = int(Keyring::Status::Refused);
    QTest::newRow("keyring removes it") << ok << ok << false << false;
    QTest::newRow("keyring refuses, overwrite works") << refused << ok << false << false;
    QTest::newRow("keyring refuses everything") << refused << refused << false << true;
    // Where the file cannot be removed it is emptied (as root, it is simply removed).
    QTest::newRow("file in a read-only folder") << ok << ok << true << false;
}

// The entry in the keyring plus a stale token in the file: after log-out neither comes back.
void TokenStoreTest::logOutSticks()
{
    QFETCH(int, removeStatus);
    QFETCH(int, writeStatus);
    QFETCH(bool, folderReadOnly);
    QFETCH(bool, told);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"data/token"_s);
    writeFile(path, "old-file-tok");
    const QString folder = QFileInfo(path).absolutePath();
    if (folderReadOnly)
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    auto keyring = std::make_shared<ScriptedKeyring::State>();
    keyring->entry = u"ring-tok"_s;
    keyring->removeStatus = Keyring::Status(removeStatus);
    keyring->writeStatus = Keyring::Status(writeStatus);
    {
        const auto store = start(keyring, path);
        QCOMPARE(store->token(), std::optional(u"ring-tok"_s));
        if (removeStatus != int(Keyring::Status::Ok))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"refused to remove"_s));
        std::optional<QString> problem;
        store->forgetToken([&problem](const QString &text) {
            problem = text;
        });
        QTRY_VERIFY(problem);
        QVERIFY(!store->token());
        QCOMPARE(!problem->isEmpty(), told);
        QCOMPARE(store->removalProblem(), *problem);
        if (told)
            QVERIFY2(problem->contains(u"keyring"_s), qPrintable(*problem));
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const auto store = start(keyring, path);
    QCOMPARE(store->token().has_value(), told);
}

void TokenStoreTest::serviceOrigin_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("https") << u"https://zub.example.com"_s << true;
    QTest::newRow("https with port") << u"https://zub.example.com:8443"_s << true;
    QTest::newRow("loopback http") << u"http://127.0.0.1:8787"_s << true;
    QTest::newRow("other loopback address") << u"http://127.0.0.2:80"_s << true;
    QTest::newRow("localhost") << u"http://localhost:8787"_s << true;
    QTest::newRow("ipv6 loopback") << u"http://[::1]:8787"_s << true;
    QTest::newRow("plain http remote") << u"http://zub.example.com"_s << false;
    QTest::newRow("plain http private network") << u"http://192.168.1.4:8787"_s << false;
    QTest::newRow("other scheme") << u"ftp://127.0.0.1"_s << false;
    QTest::newRow("with a path") << u"https://zub.example.com/api"_s << false;
    QTest::newRow("with credentials") << u"https://me:pw@zub.example.com"_s << false;
    QTest::newRow("not a url") << u"zub"_s << false;
}

void TokenStoreTest::serviceOrigin()
{
    QFETCH(QString, origin);
    QFETCH(bool, accepted);
    QCOMPARE(serviceUrlProblem(QUrl(origin)).isEmpty(), accepted);
    // Whatever the build chose passes its own check.
    QCOMPARE(serviceUrlProblem(serviceBaseUrl()), QString());
    QVERIFY(isDesktopShell());
}

// With a keyring the token lives there; without one, in a file only the user can read. Either
// way a new run sees what the last one stored, and log-out leaves nothing behind.
void TokenStoreTest::tokenSurvivesRestart()
{
    QTemporaryDir dir;
    const QString fallback = dir.filePath(u"data/token"_s);
    const QString service = u"zub-test-"_s + QString::number(QRandomGenerator::system()->generate());

    {
        KeychainTokenStore store(service, fallback);
        store.load();
        QVERIFY(store.waitUntilReady(30000));
        QVERIFY(!store.token());
        QVERIFY(store.setToken(u"secret-token"_s));
        QCOMPARE(store.token(), std::optional<QString>(u"secret-token"_s));
        if (store.usesFallbackFile()) {
            QFile file(fallback);
            QVERIFY(file.exists());
            QCOMPARE(file.permissions()
                         & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                             | QFileDevice::WriteUser),
                     QFileDevice::Permissions());
        } else {
            QTest::qWait(500); // let the keyring write finish
        }
    }
    {
        KeychainTokenStore store(service, fallback);
        store.load();
        QVERIFY(store.waitUntilReady(30000));
        QCOMPARE(store.token(), std::optional<QString>(u"secret-token"_s));
        store.clearToken();
        QVERIFY(!store.token());
        if (store.usesFallbackFile())
            QVERIFY(!QFile::exists(fallback));
        else
            QTest::qWait(500);
    }
    {
        KeychainTokenStore store(service, fallback);
        store.load();
        QVERIFY(store.waitUntilReady(30000));
        QVERIFY(!store.token());
    }
}

QTEST_GUILESS_MAIN(TokenStoreTest)
#include "tst_tokenstore.moc"
