#include "keychaintokenstore.h"
#include "servicebaseurl.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TokenStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void serviceOrigin_data();
    void serviceOrigin();
    void tokenSurvivesRestart();
};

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
            QCOMPARE(file.permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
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
