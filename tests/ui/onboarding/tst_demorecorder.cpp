// The onboarding test recorder against the loopback FakeService, with a microphone fed by
// the test and the real Opus/WebM recorder: its double-tap rule, the upload, the clean
// request of the free test, and every silent way back to idle.
#include "ui/onboarding/demorecorder.h"
#include "tests/ui/capture/fakemicrophone.h"
#include "tests/support/fakeservice.h"
#include "tests/support/fakestores.h"
#include "tests/support/faketime.h"
#include "ui/service/networkapiclient.h"
#include "ui/service/serviceapi.h"

#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

// Drives a DemoRecorder built on a loopback FakeService, a fake clock and fake microphones, and
// checks how its state moves from Idle through Recording and Transcribing to Done or back to Idle.
// Each test gets fresh fixtures from init, where the transcribe and process routes get successful
// default replies; single tests register those routes again with other replies. The helpers feed
// sound and move the clock in 100 ms steps, pumping the event loop on each step so timers and
// replies run in order. The metatype declaration lets DemoState serve as a data-driven column.
Q_DECLARE_METATYPE(DemoState)

class TestDemoRecorder : public QObject
{
    Q_OBJECT

private:
    // Parented to the test object but deleted explicitly in cleanup, so each test starts with an
    // empty request log and fresh routes.
    FakeService *fake = nullptr;
    std::unique_ptr<MemoryTokenStore> tokens;
    std::unique_ptr<FakeTime> time;
    std::unique_ptr<NetworkApiClient> api;
    std::unique_ptr<ServiceApi> service;
    std::unique_ptr<FakeMicrophones> microphones;
    std::unique_ptr<DemoRecorder> demo;

    // Speaks for `ms` while the clock moves, so the recorder's one-second slices fall due.
    void speak(int ms)
    {
        // For ms = 2500 this runs 25 times, giving 2.5 s of sound and clock, which the recorder
        // counts as 2 whole seconds. A value that is not a multiple of 100 rounds up to the next
        // step, and 0 runs nothing. Sound goes only to the newest microphone, and only if one was
        // opened.
        for (int done = 0; done < ms; done += 100) {
            if (microphones->last)
                microphones->last->speak(100);
            time->advance(100);
            QCoreApplication::processEvents();
        }
    }

    // The 200 ms gap falls inside the double-tap window, which singleTapOnlyArms pins down: 349 ms
    // still pairs and 350 ms does not.
    void doubleTap(bool cleanup = false)
    {
        demo->tap(cleanup);
        time->advance(200);
        demo->tap(cleanup);
    }

    // A recording of `ms` of sound, stopped by a tap.
    void record(int ms, bool cleanup)
    {
        // Checking Recording before speaking makes a failed start fail here, not later as a
        // confusing end state.
        doubleTap(cleanup);
        QCOMPARE(demo->state(), DemoState::Recording);
        speak(ms);
        demo->tap(cleanup);
    }

    // The demo must never create a note, so any request under /api/notes fails the calling test.
    [[nodiscard]] bool noNotes() const
    {
        for (const RecordedRequest &request : fake->requests()) {
            if (request.path.startsWith(u"/api/notes"_s))
                return false;
        }
        return true;
    }

private slots:
    void init()
    {
        fake = new FakeService(this);
        tokens = std::make_unique<MemoryTokenStore>();
        (void)tokens->setToken(u"secret"_s);
        time = std::make_unique<FakeTime>();
        api = std::make_unique<NetworkApiClient>(fake->baseUrl(), *tokens, QString());
        fake->watch(*api);
        service = std::make_unique<ServiceApi>(*api);
        microphones = std::make_unique<FakeMicrophones>();
        demo = std::make_unique<DemoRecorder>(DemoRecorder::Dependencies{*microphones, *service, *time, *time});
        // Defaults that every test sees unless it registers the route again: a transcript, then a
        // cleaned result.
        fake->on("POST", u"/api/transcribe"_s)
            .reply(200, QJsonObject{{u"transcript"_s, u"The pricing needs to change."_s}});
        fake->on("POST", u"/api/process"_s).reply(200, QJsonObject{{u"result"_s, u"Pricing must change."_s}});
    }

    void cleanup()
    {
        // The recorder goes before the fake service; the other fixtures are replaced by the next
        // init's make_unique.
        demo.reset();
        delete fake;
    }

    void singleTapOnlyArms()
    {
        // A lone tap only arms: no microphone opens and the state stays Idle.
        demo->tap(false);
        QCOMPARE(demo->state(), DemoState::Idle);
        QCOMPARE(microphones->openNow, 0);
        time->advance(350);
        // This tap, 350 ms after the first, does not pair with it but becomes the new first tap,
        // because the next tap 349 ms later starts recording.
        demo->tap(false);
        QVERIFY2(demo->state() == DemoState::Idle, "350 ms apart is not a double-tap");
        time->advance(349);
        demo->tap(false);
        QCOMPARE(demo->state(), DemoState::Recording);
        QCOMPARE(microphones->openNow, 1);
    }

    void tapWhileRecordingStopsAndDoesNotArm()
    {
        doubleTap();
        speak(100);
        // Stopping closes the microphone at once, but the state settles to Idle only afterwards,
        // hence the QTRY below.
        demo->tap(false);
        QCOMPARE(microphones->openNow, 0);
        time->advance(100);
        // The press that stopped is not the first half of a new double-tap.
        QTRY_COMPARE(demo->state(), DemoState::Idle);
        demo->tap(false);
        QCOMPARE(demo->state(), DemoState::Idle);
    }

    void secondsCountWhileRecording()
    {
        doubleTap();
        speak(2500);
        QCOMPARE(demo->seconds(), 2);
        // reset both closes the microphone and zeroes the second counter.
        demo->reset();
        QCOMPARE(demo->seconds(), 0);
        QCOMPARE(microphones->openNow, 0);
    }

    void readAloudTestShowsTheTranscript()
    {
        // With cleanup false only the transcript is wanted, so no process request is sent and the
        // note stays empty.
        record(2500, false);
        QTRY_COMPARE(demo->state(), DemoState::Done);
        QCOMPARE(demo->transcript(), u"The pricing needs to change."_s);
        QCOMPARE(demo->note(), QString());
        const auto upload = fake->last("POST", u"/api/transcribe"_s);
        QVERIFY(upload);
        // The upload is one multipart part holding the whole WebM/Opus recording, at least
        // MinimumBytes long.
        QCOMPARE(upload->parts.size(), 1);
        QCOMPARE(upload->parts.at(0).name, "audio");
        QCOMPARE(upload->parts.at(0).fileName, "demo.webm");
        QCOMPARE(upload->parts.at(0).contentType, "audio/webm;codecs=opus");
        QVERIFY(upload->parts.at(0).data.size() >= DemoRecorder::MinimumBytes);
        QVERIFY(upload->parts.at(0).data.startsWith("\x1a\x45\xdf\xa3")); // an EBML (WebM) header
        QVERIFY(fake->requestsTo("POST", u"/api/process"_s).isEmpty());
        QVERIFY(noNotes());
    }

    void freeTestCleansTheTranscript()
    {
        // With cleanup true the transcript goes to /api/process with mode "clean", and the result
        // becomes the note.
        record(2500, true);
        QTRY_COMPARE(demo->state(), DemoState::Done);
        QCOMPARE(demo->note(), u"Pricing must change."_s);
        const auto clean = fake->last("POST", u"/api/process"_s);
        QVERIFY(clean);
        QCOMPARE(clean->json().value(u"mode"_s).toString(), u"clean"_s);
        QCOMPARE(clean->json().value(u"transcript"_s).toString(), u"The pricing needs to change."_s);
        QVERIFY(noNotes());
    }

    void emptyCleanResultShowsTheTranscript()
    {
        // An error reply from process makes the note fall back to the transcript.
        fake->on("POST", u"/api/process"_s).reply(500, QJsonObject{{u"error"_s, u"busy"_s}});
        record(2500, true);
        QTRY_COMPARE(demo->state(), DemoState::Done);
        QCOMPARE(demo->note(), u"The pricing needs to change."_s);
    }

    void silentReturns_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("transcribeStatus");
        QTest::addColumn<QByteArray>("transcribeBody");
        QTest::addColumn<bool>("transcribeAnswers");
        QTest::addColumn<bool>("cleanAnswers");
        QTest::addColumn<DemoState>("end");
        QTest::addColumn<QString>("transcript");

        // Rows: 0 ms sends nothing; an empty or missing transcript, a non-JSON 502 or no
        // transcribe reply all end Idle with no transcript; no process reply ends Done with the
        // transcript but an empty note.
        const QByteArray heard = R"({"transcript":"Heard you."})";
        QTest::newRow("too short to send") << 0 << 200 << heard << true << true << DemoState::Idle << QString();
        QTest::newRow("empty transcript")
            << 2500 << 200 << QByteArray(R"({"transcript":""})") << true << true << DemoState::Idle << QString();
        QTest::newRow("missing transcript")
            << 2500 << 200 << QByteArray(R"({"segments":[]})") << true << true << DemoState::Idle << QString();
        QTest::newRow("transcribe not JSON")
            << 2500 << 502 << QByteArray("<html>bad gateway</html>") << true << true << DemoState::Idle << QString();
        QTest::newRow("transcribe no reply") << 2500 << 200 << heard << false << true << DemoState::Idle << QString();
        QTest::newRow("clean no reply") << 2500 << 200 << heard << true << false << DemoState::Done << u"Heard you."_s;
    }

    void silentReturns()
    {
        QFETCH(int, ms);
        QFETCH(int, transcribeStatus);
        QFETCH(QByteArray, transcribeBody);
        QFETCH(bool, transcribeAnswers);
        QFETCH(bool, cleanAnswers);
        QFETCH(DemoState, end);
        QFETCH(QString, transcript);

        // on() returns the route so that it either answers with the row's status and body or never
        // answers.
        auto &transcribe = fake->on("POST", u"/api/transcribe"_s);
        if (transcribeAnswers)
            transcribe.reply(transcribeStatus, transcribeBody);
        else
            transcribe.noReply();
        if (!cleanAnswers)
            fake->on("POST", u"/api/process"_s).noReply();

        record(ms, true);
        // A zero-length recording must not reach the service at all, even after draining pending
        // traffic.
        if (ms == 0) {
            QTRY_COMPARE(demo->state(), DemoState::Idle);
            QVERIFY(fake->drain());
            QVERIFY(fake->requests().isEmpty());
            return;
        }
        QTRY_VERIFY(!fake->requestsTo("POST", u"/api/transcribe"_s).isEmpty());
        // Gives the rows where the service never answers more time than the default QTRY timeout
        // to reach their end state.
        QTRY_COMPARE_WITH_TIMEOUT(demo->state(), end, 10000);
        QCOMPARE(demo->transcript(), transcript);
        QVERIFY2(demo->note().isEmpty(), "a failed clean leaves the note block empty");
        QVERIFY(noNotes());
    }

    void refusedMicrophoneStaysIdle()
    {
        microphones->refuse = true;
        int refusals = 0;
        // Counts emissions so that exactly one refusal is proven per attempt.
        connect(demo.get(), &DemoRecorder::microphoneRefused, this, [&] {
            ++refusals;
        });
        doubleTap();
        QCOMPARE(demo->state(), DemoState::Idle);
        QCOMPARE(refusals, 1);
        QCOMPARE(microphones->openNow, 0);
        // Once refused, a direct microphone request also reports failure.
        QVERIFY(!demo->requestMicrophone());
    }

    void requestMicrophoneLetsGoAtOnce()
    {
        // Asking for permission succeeds and does not keep the microphone open.
        QVERIFY(demo->requestMicrophone());
        QCOMPARE(microphones->openNow, 0);
    }

    void resetDropsALateTranscript()
    {
        // The 300 ms delay holds the recorder in Transcribing long enough for reset to land first.
        fake->on("POST", u"/api/transcribe"_s).delay(300).reply(200, QJsonObject{{u"transcript"_s, u"Too late."_s}});
        record(2500, false);
        QTRY_COMPARE(demo->state(), DemoState::Transcribing);
        demo->reset();
        QVERIFY(fake->drain()); // the late reply has come and gone
        QCOMPARE(demo->state(), DemoState::Idle);
        // The late reply must neither revive the state nor fill in the transcript.
        QCOMPARE(demo->transcript(), QString());
    }
};

// A core-application main is enough, since the recorder is tested without any view.
QTEST_GUILESS_MAIN(TestDemoRecorder)
#include "tst_demorecorder.moc"
