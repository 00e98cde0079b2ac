// Recordings and accounts on one computer, through the real main screen against the loopback
// FakeService: a recording made under one account waits on disk through that account's
// log-out, is never sent with another account's token, and is finished when its account signs
// in again.
#include "tests/support/testclassmain.h"
#include "ui/capture/spool/audiospool.h"
#include "ui/capture/capturecontroller.h"
#include "tests/ui/capture/fakemicrophone.h"
#include "ui/auth/logincontroller.h"
#include "tests/support/mainscreenharness.h"

#include <QDir>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Tests how recordings and accounts share one computer, through the real main screen. Each sign-in
// builds a MainScreenHarness whose fake service answers the profile, list and note-creation calls
// for one account. The test class owns the fake microphones that every screen records from, and a
// temporary data folder in which waiting recordings are kept as .spool files. The main test goes
// from account A, to account B, and then back to A. At each stage it checks the spool folder, the
// requests the service received and the notes in the workspace.
Q_IMPORT_QML_PLUGIN(Zub_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zub_WorkspacePlugin)
Q_IMPORT_QML_PLUGIN(Zub_AuthPlugin)
Q_IMPORT_QML_PLUGIN(Zub_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Zub_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Zub_MainScreenPlugin)

using namespace Qt::StringLiterals;

namespace {

// A minimal note record, used as the reply that creates a note and as an entry in a notes list.
QJsonObject noteRecord(const QString &id)
{
    return {{u"id"_s, id}, {u"title"_s, u"Untitled"_s}, {u"createdAt"_s, u"2024-03-13T15:00:00Z"_s}};
}

} // namespace

class TestAccounts : public QObject
{
    Q_OBJECT

private:
    // Set as XDG_DATA_HOME in initTestCase, so data written under the standard data location goes
    // into a folder removed with the test object.
    QTemporaryDir dataHome;
    // Shared by every harness in a test, so `last` is the microphone most recently opened by any
    // screen.
    FakeMicrophones microphones;

    // One account's main screen: its profile, its lists (`notes` listed) and a note to create.
    std::unique_ptr<MainScreenHarness> signIn(const QString &account, const QString &token, const QJsonArray &notes,
                                              const QString &newNoteId)
    {
        // The token is stored before the screen loads, so the first requests already carry it. The
        // profile reply names the account, and each list comes back empty except notes.
        auto screen = std::make_unique<MainScreenHarness>();
        (void)screen->tokens.setToken(token);
        FakeService &service = screen->service;
        service.on("GET", u"/api/me"_s)
            .reply(200,
                   dataOf(QJsonObject{
                       {u"id"_s, account}, {u"onboardedAt"_s, u"2024-01-01T00:00:00Z"_s}, {u"hotkey"_s, u""_s}}));
        service.on("GET", u"/api/notes"_s).reply(200, dataOf(notes));
        for (const QString &list : {u"/api/folders"_s, u"/api/modes"_s, u"/api/todos"_s, u"/api/dictionary"_s})
            service.on("GET", list).reply(200, dataOf(QJsonArray{}));
        service.on("POST", u"/api/notes"_s).reply(200, dataOf(noteRecord(newNoteId)));
        return screen;
    }

    static CaptureController *captureOf(const MainScreenHarness &screen)
    {
        return screen.view->rootObject()->property("capture").value<CaptureController *>();
    }

    void speak(MainScreenHarness &screen, int ms)
    {
        // Steps in 100 ms slices, so 1500 ms is 15 slices. Each slice processes events so the
        // capture reacts between samples. It stays silent until a microphone has been opened.
        for (int done = 0; done < ms; done += 100) {
            if (microphones.last)
                microphones.last->speak(100);
            screen.time.advance(100);
            QCoreApplication::processEvents();
        }
    }

    [[nodiscard]] static QStringList spoolFiles()
    {
        // Returns file names only, without the folder, which is why the full path is built before
        // reading a file.
        return QDir(AudioSpool::defaultFolder()).entryList({u"*.spool"_s}, QDir::Files);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dataHome.isValid());
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    }

    void aRecordingWaitsForItsOwnAccount()
    {
        // A records while the service cannot transcribe, and logs out.
        auto a = signIn(u"user-a"_s, u"token-a"_s, QJsonArray{}, u"na1"_s);
        // A 503 from transcription keeps A's audio waiting instead of finishing it.
        a->service.on("POST", u"/api/transcribe"_s).reply(503, QJsonObject{{u"error"_s, u"busy"_s}});
        QVERIFY(a->load());
        CaptureController *capture = captureOf(*a);
        QVERIFY(capture);
        capture->setAudioSourceFactory(&microphones);
        QTRY_COMPARE(capture->account(), u"user-a"_s);
        a->capture().startRecording();
        QTRY_COMPARE(a->navigation().selectedNoteId(), u"na1"_s);
        speak(*a, 1500);
        a->capture().stopRecording();
        QTRY_COMPARE(a->capture().waitingNoteIds(), QStringList{u"na1"_s});
        // After logging out, the route has to reach /login and the token has to be cleared before
        // the screen is destroyed.
        a->context->requestLogOut();
        QTRY_COMPARE(a->navigator.routes, QStringList{u"/login"_s});
        QTRY_VERIFY(!a->tokens.token());
        a.reset();

        // The sign-in screen says what waits; the audio stays, bound to A.
        {
            TestServices world;
            LoginController login;
            login.setServices(&world.services);
            // These calls stand in for the QML engine's two parse-status calls, because the
            // controller is created outside QML here.
            login.classBegin();
            login.componentComplete();
            QCOMPARE(login.waitingNotice(),
                     u"1 recording is still waiting to be transcribed — it will be sent when you sign in again"_s);
        }
        QCOMPARE(spoolFiles().size(), 1);
        const QString file = AudioSpool::defaultFolder() + u'/' + spoolFiles().first();
        // The spooled file records which account made it.
        QCOMPARE(AudioSpool::read(file)->account, u"user-a"_s);

        // B signs in on the same computer: A's audio goes nowhere.
        auto b = signIn(u"user-b"_s, u"token-b"_s, QJsonArray{}, u"nb1"_s);
        // Transcription would succeed for B, so any attempt to send A's audio would appear among
        // the recorded requests.
        b->service.on("POST", u"/api/transcribe"_s).reply(200, QJsonObject{{u"transcript"_s, u"not for B"_s}});
        QVERIFY(b->load());
        // The spy is attached after load(), and the test then waits for exactly one
        // workspaceLoaded.
        QSignalSpy loaded(&b->workspace(), &Workspace::workspaceLoaded);
        QTRY_COMPARE(captureOf(*b)->account(), u"user-b"_s);
        QTRY_COMPARE(loaded.size(), 1);
        QVERIFY(b->settle());
        for (const RecordedRequest &request : b->service.requests()) {
            QVERIFY2(request.path != u"/api/transcribe"_s, "A's audio went out with B's token");
            QVERIFY2(!request.path.contains(u"na1"_s), qPrintable(request.path));
        }
        QVERIFY(!b->workspace().notes()->find(u"na1"_s));
        QCOMPARE(spoolFiles().size(), 1);
        b->context->requestLogOut();
        QTRY_COMPARE(b->navigator.routes, QStringList{u"/login"_s});
        b.reset();

        // A again: the transcript reaches A's note and the audio goes.
        auto again = signIn(u"user-a"_s, u"token-a2"_s, QJsonArray{noteRecord(u"na1"_s)}, u"na2"_s);
        again->service.on("POST", u"/api/transcribe"_s).reply(200, QJsonObject{{u"transcript"_s, u"call Ana"_s}});
        again->service.on("PATCH", u"/api/notes/na1"_s).reply(200, dataOf(noteRecord(u"na1"_s)));
        QVERIFY(again->load());
        QTRY_COMPARE(again->workspace().notes()->find(u"na1"_s)->raw, u"call Ana"_s);
        QTRY_VERIFY(spoolFiles().isEmpty());
        const auto patch = again->service.last("PATCH", u"/api/notes/na1"_s);
        QVERIFY(patch);
        QCOMPARE(patch->json().value(u"raw"_s).toString(), u"call Ana"_s);
        // The patch carries the new token, not the one in use when the audio was recorded.
        QCOMPARE(patch->header("Authorization"), QByteArray("Bearer token-a2"));
    }

    void theWaitingNoticeCountsRecordings_data()
    {
        QTest::addColumn<int>("recordings");
        QTest::addColumn<QString>("notice");
        // With no recordings there is no notice text. One recording uses the singular form and
        // three use the plural.
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("one")
            << 1 << u"1 recording is still waiting to be transcribed — it will be sent when you sign in again"_s;
        QTest::newRow("three")
            << 3 << u"3 recordings are still waiting to be transcribed — they will be sent when you sign in again"_s;
    }

    void theWaitingNoticeCountsRecordings()
    {
        QFETCH(int, recordings);
        QFETCH(QString, notice);
        QCOMPARE(LoginController::waitingNoticeFor(recordings), notice);
    }
};

ZUB_TEST_CLASS(TestAccounts)
#include "tst_accounts.moc"
