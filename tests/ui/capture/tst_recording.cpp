// The recording and its pipeline against the loopback FakeService, with a microphone fed by
// the test and the real Opus/WebM recorder: the note under its temporary identifier, the
// upload, the follow-up requests, every failure the user is told about, and recordings that
// overlap.
#include "ui/capture/spool/audiospool.h"
#include "tests/ui/capture/fakemicrophone.h"
#include "tests/support/fakeservice.h"
#include "tests/support/fakestores.h"
#include "tests/support/faketime.h"
#include "tests/ui/capture/ffprobe.h"
#include "ui/service/networkapiclient.h"
#include "ui/capture/recording/recordingcontroller.h"
#include "ui/capture/pipeline/retrydelay.h"
#include "ui/capture/spool/spoolfile.h"
#include "ui/workspace/model/tempid.h"
#include "ui/capture/pipeline/transcriptionpipeline.h"
#include "ui/workspace/frame/navigation.h"
#include "ui/workspace/model/workspace.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QJsonObject dataOf(const QJsonValue &value)
{
    return {{u"data"_s, value}};
}

// A note as the service returns it when it creates or updates one: only the identifier varies, so
// each reply in these tests carries the title "Untitled".
QJsonObject noteRecord(const QString &id)
{
    return {{u"id"_s, id}, {u"title"_s, u"Untitled"_s}, {u"createdAt"_s, u"2024-03-13T15:00:00Z"_s}};
}

// Every message logged since the current test's init cleared it; tests count lines such as
// "Transcription failed:" or "Mic access denied" with filter() to check how often a failure was
// logged.
QStringList g_messages;
// The handler that was installed before collect, kept so each message is still passed on to it.
QtMessageHandler g_previous = nullptr;

// Records the message text and then forwards the call unchanged, so the run's output looks the
// same while the tests can still inspect what was logged.
void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_messages << message;
    g_previous(type, context, message);
}

} // namespace

// Each test gets a fresh object graph from init. The recorder and the pipeline share one spool and
// one workspace, and the recorder hands each finished recording to the pipeline through the
// callback set up in init. The FakeService answers requests by method and path, and a later on()
// for the same method and path replaces the default reply for that test.
class TestRecording : public QObject
{
    Q_OBJECT

private:
    // Created with this object as parent in init and deleted by hand at the end of cleanup, after
    // the API client it watches has been destroyed.
    FakeService *fake = nullptr;
    std::unique_ptr<MemoryTokenStore> tokens;
    std::unique_ptr<MemoryKeyValueStore> store;
    std::unique_ptr<FakeTime> time;
    std::unique_ptr<NetworkApiClient> api;
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<Navigation> navigation;
    std::unique_ptr<FakeMicrophones> microphones;
    // The spool folder is the "/spool" subfolder of this temporary directory; restartPipeline
    // builds a new spool over the same path so that files left by the previous pipeline are found
    // again.
    std::unique_ptr<QTemporaryDir> spoolDir;
    std::unique_ptr<AudioSpool> spool;
    std::unique_ptr<TranscriptionPipeline> pipeline;
    std::unique_ptr<RecordingController> recorder;
    // Counts the contexts the recorder has handed to the pipeline; the test that stops during a
    // pending creation expects exactly one.
    int handedOver = 0;

    // Speaks for `ms` while the clock moves, so the recorder's one-second slices fall due.
    void speak(int ms, double amplitude = 0.3)
    {
        // Works in 100 ms steps and rounds up, so 2100 ms makes 21 steps, 50 ms makes one step and
        // 0 ms makes none. The audio for a step is fed before the clock moves, and processEvents
        // then runs whatever the advance made due.
        for (int done = 0; done < ms; done += 100) {
            // No microphone is open yet, or the open was refused: the clock still moves, but no
            // audio is fed.
            if (microphones->last)
                microphones->last->speak(100, amplitude);
            time->advance(100);
            QCoreApplication::processEvents();
        }
    }

    // Waits up to ten seconds of real time for at least `count` requests to the given method and
    // path, then returns the count-th one (1-based, so count 2 returns the second). Returns
    // nullopt on timeout, which lets callers QVERIFY the result.
    std::optional<RecordedRequest> waitFor(const QByteArray &method, const QString &path, int count = 1)
    {
        if (!QTest::qWaitFor(
                [&] {
                    // Each poll reads the fake's log again, so requests that arrive while the wait
                    // is running are counted.
                    return fake->requestsTo(method, path).size() >= count;
                },
                10000))
            return std::nullopt;
        return fake->requestsTo(method, path).at(count - 1);
    }

    // Returns nullopt once the note is no longer in the workspace list; tests use this to check
    // that a note was removed.
    [[nodiscard]] std::optional<ws::Note> note(const QString &id) const { return workspace->notes()->find(id); }

    // Returns bare file names, not paths, and only those ending in .spool, so any other file in
    // the folder is ignored.
    [[nodiscard]] QStringList spoolFiles() const
    {
        return QDir(spool->folder()).entryList({u"*.spool"_s}, QDir::Files);
    }

    // The pipeline of a new run over the same spool folder (this one's waits end).
    void restartPipeline(const QString &account)
    {
        // The pipeline is destroyed first because it was built with a raw pointer to the old
        // spool, which the next line replaces.
        pipeline.reset();
        // The same path as in init, so the new spool sees the files the old one left behind.
        spool = std::make_unique<AudioSpool>(spoolDir->path() + u"/spool"_s);
        pipeline = std::make_unique<TranscriptionPipeline>(
            TranscriptionPipeline::Dependencies{*workspace, *time, spool.get()});
        // The account must be set before recoverSpooled; recoversOnlyTheSignedInAccountsRecordings
        // shows that nothing is sent until an account is known.
        pipeline->setAccount(account);
    }

    // A file an earlier run left for `noteId`, with `account` unless it is empty.
    void leaveSpoolFile(const QString &name, const QString &noteId, const QString &account)
    {
        // create returns either a writer or an error. This test helper is given an account name,
        // while recoversWhatAnEarlierRunLeft calls create without one.
        auto created = SpoolWriter::create(spool->folder() + u'/' + name, noteId, u"audio/webm;codecs=opus"_s, account);
        QVERIFY(std::holds_alternative<std::unique_ptr<SpoolWriter>>(created));
        auto &writer = std::get<std::unique_ptr<SpoolWriter>>(created);
        // The writer's append result is empty on success, so the QVERIFY passes only when the 1200
        // bytes were accepted.
        QVERIFY(!writer->append(spool::Record::Audio, QByteArray(1200, 'a')));
        // Waits for the writer to finish writing, so the record is in the file before the caller
        // goes on to recover it.
        writer->waitForWrites();
    }

    // One recording of `ms` of speech, stopped once the note has its service identifier.
    void record(int ms = 1500)
    {
        // Waiting until the selection becomes note1 means the recording already carries the
        // service identifier rather than the temporary one. With the default ms of 1500, speak
        // makes 15 steps of 100 ms.
        recorder->startRecording();
        QTRY_COMPARE(navigation->selectedNoteId(), u"note1"_s);
        speak(ms);
        recorder->stopRecording();
    }

private slots:
    // Installed once for the whole run; g_previous keeps the handler that was in place before it.
    void initTestCase() { g_previous = qInstallMessageHandler(collect); }

    void init()
    {
        // Cleared for each test, so every count made with g_messages.filter refers to the current
        // test only.
        g_messages.clear();
        fake = new FakeService(this);
        tokens = std::make_unique<MemoryTokenStore>();
        (void)tokens->setToken(u"secret"_s);
        store = std::make_unique<MemoryKeyValueStore>();
        time = std::make_unique<FakeTime>();
        api = std::make_unique<NetworkApiClient>(fake->baseUrl(), *tokens, QString());
        fake->watch(*api);
        workspace = std::make_unique<Workspace>(Workspace::Dependencies{*api, *store, *time, *time});
        navigation = std::make_unique<Navigation>(*workspace);
        microphones = std::make_unique<FakeMicrophones>();
        spoolDir = std::make_unique<QTemporaryDir>();
        spool = std::make_unique<AudioSpool>(spoolDir->path() + u"/spool"_s);
        pipeline = std::make_unique<TranscriptionPipeline>(
            TranscriptionPipeline::Dependencies{*workspace, *time, spool.get()});
        handedOver = 0;
        // The callback is the only link from recording to transcription in this graph: it counts
        // each handed-over context and passes it straight to the pipeline.
        recorder = std::make_unique<RecordingController>(
            RecordingController::Dependencies{*workspace, *navigation, *microphones, *time, *time, spool.get()},
            [this](std::shared_ptr<RecordingContext> context) {
                ++handedOver;
                pipeline->transcribeRecording(context);
            });

        // The default replies registered from here on cover the normal path; a test overrides one
        // by calling on() again with the same method and path, as
        // startShowsTheNoteAndOpensTheMicrophoneAtOnce does with a delayed creation.
        fake->on("POST", u"/api/notes"_s).reply(200, dataOf(noteRecord(u"note1"_s)));
        // The extra spaces are on purpose: fullPipeline checks that raw is stored exactly as
        // received, while the title is built from the text with its runs of spaces collapsed.
        fake->on("POST", u"/api/transcribe"_s)
            .reply(200,
                   QJsonObject{{u"transcript"_s, u"  buy milk and call   Ana about the launch "_s},
                               {u"segments"_s,
                                QJsonArray{QJsonObject{{u"text"_s, u"buy milk"_s}, {u"speaker"_s, u"SPEAKER_1"_s}}}}});
        // Answers according to the request's "mode" field: "clean" gets "Buy milk.", and any other
        // mode gets "- milk". This is how the tests tell the cleaned text apart from the mode's
        // output on the note.
        fake->on("POST", u"/api/process"_s).handle([](const RecordedRequest &request) {
            const bool clean = request.json().value(u"mode"_s).toString() == u"clean";
            return FakeReply::json(200, QJsonObject{{u"result"_s, clean ? u"Buy milk."_s : u"- milk"_s}});
        });
        fake->on("POST", u"/api/notes/note1/enrich"_s)
            .reply(200, dataOf(QJsonObject{{u"todos"_s, QJsonArray{QJsonObject{{u"id"_s, u"t9"_s}}}}}));
        fake->on("GET", u"/api/todos"_s)
            .reply(200,
                   dataOf(QJsonArray{QJsonObject{{u"id"_s, u"t9"_s}, {u"text"_s, u"Buy milk"_s}, {u"done"_s, false}}}));
        // PATCH replies for every note identifier the tests end up with: note1 by default, note2
        // when recordings overlap, and note8 when recovery creates the note.
        for (const QString &id : {u"note1"_s, u"note2"_s, u"note8"_s})
            fake->on("PATCH", u"/api/notes/"_s + id).reply(200, dataOf(noteRecord(id)));
        fake->on("GET", u"/api/stats"_s)
            .reply(200,
                   dataOf(QJsonObject{{u"totalNotes"_s, 1},
                                      {u"totalSeconds"_s, 2},
                                      {u"todosDone"_s, 0},
                                      {u"throwbacks"_s, QJsonArray{}}}));
    }

    void cleanup()
    {
        // Torn down in reverse order of dependency: the recorder and the pipeline hold references
        // to the workspace, navigation and spool, so they go first, and the fake goes last.
        recorder.reset();
        pipeline.reset();
        navigation.reset();
        spool.reset();
        spoolDir.reset();
        workspace.reset();
        api.reset();
        delete fake;
        fake = nullptr;
    }

    void startShowsTheNoteAndOpensTheMicrophoneAtOnce()
    {
        // The 300 ms delay is in real time and the fake clock is not moved, so every check up to
        // the QTRY sees the state before the service has answered.
        fake->on("POST", u"/api/notes"_s).delay(300).reply(200, dataOf(noteRecord(u"note1"_s)));
        navigation->setNoteDetailOpen(true);
        recorder->startRecording();

        // The clock has not moved since startRecording, so this yields the same temporary
        // identifier the recorder gave the note.
        const QString tempId = makeTempId(time->nowMs());
        QVERIFY(recorder->recording());
        QCOMPARE(workspace->notes()->items().first().id, tempId);
        QCOMPARE(workspace->notes()->items().first().date, u"Just now"_s);
        QCOMPARE(navigation->selectedNoteId(), tempId);
        // Starting a recording selects the new note, switches to the Clean tab and closes the note
        // detail that was open.
        QCOMPARE(navigation->noteTab(), NoteTab::Clean);
        QVERIFY(!navigation->noteDetailOpen());
        // The microphone is opened before the note creation has answered.
        QVERIFY2(microphones->openNow == 1, "the microphone does not wait for the service");

        // A second start while one runs changes nothing.
        recorder->startRecording();
        // Still only one note, and the same microphone was opened only once.
        QCOMPARE(workspace->notes()->count(), 1);
        QCOMPARE(microphones->last->opens, 1);

        // The delayed creation answers in real time; after that the list entry, the selection and
        // the recorder's context all carry note1 instead of the temporary identifier.
        QTRY_COMPARE(navigation->selectedNoteId(), u"note1"_s);
        QCOMPARE(workspace->notes()->items().first().id, u"note1"_s);
        QCOMPARE(recorder->currentContext()->noteId, u"note1"_s);
        QCOMPARE(fake->last("POST", u"/api/notes"_s)->json().value(u"title"_s).toString(), u"Untitled"_s);
    }

    void fullPipeline()
    {
        // A mode with a non-empty prompt, made active, so the pipeline sends a second process
        // request with mode "mode" alongside the clean request.
        workspace->modes()->replaceAll({ws::Mode{u"m1"_s, u"Meeting"_s, u"List the items"_s, u"📋"_s}});
        workspace->setActiveModeId(u"m1"_s);
        recorder->startRecording();
        QTRY_COMPARE(navigation->selectedNoteId(), u"note1"_s);
        speak(2500);
        // 2500 ms of speech shows 2, because the counter only counts whole seconds that have
        // passed.
        QCOMPARE(recorder->elapsedSeconds(), 2);
        QVERIFY(recorder->level() > 0);
        // The note update is held back: the cleaning and the mode go out beside it, the
        // enrichment only once it has answered.
        fake->on("PATCH", u"/api/notes/note1"_s).delay(1500).reply(200, dataOf(noteRecord(u"note1"_s)));
        recorder->stopRecording();
        QVERIFY(!recorder->recording());
        QVERIFY(navigation->noteDetailOpen());
        // Stopping opens the note detail and closes the microphone at once.
        QCOMPARE(microphones->openNow, 0);

        const auto upload = waitFor("POST", u"/api/transcribe"_s);
        QVERIFY(upload);
        // Still transcribing after the upload, because the delayed note update has not answered
        // yet.
        QVERIFY(pipeline->transcribing());
        QCOMPARE(upload->parts.size(), 1);
        const RecordedPart &audio = upload->parts.first();
        QCOMPARE(audio.name, QByteArray("audio"));
        QCOMPARE(audio.fileName, QByteArray("recording.webm"));
        QCOMPARE(audio.contentType, QByteArray("audio/webm;codecs=opus"));
        QString error;
        const auto probed = probeAudio(audio.data, &error);
        QVERIFY2(probed, qPrintable(error));
        QCOMPARE(probed->codecName, u"opus"_s);
        // The uploaded WebM lasts about as long as the speech that was fed (2.5 s), within 0.1 s.
        QVERIFY2(std::abs(probed->seconds - 2.5) < 0.1, qPrintable(QString::number(probed->seconds)));

        const auto patch = waitFor("PATCH", u"/api/notes/note1"_s);
        QVERIFY(patch);
        // Both process requests, clean and mode, go out before the delayed note update answers.
        QTRY_COMPARE(fake->requestsTo("POST", u"/api/process"_s).size(), 2);
        QVERIFY2(fake->requestsTo("POST", u"/api/notes/note1/enrich"_s).isEmpty(),
                 "the note update has not answered yet");
        QTRY_COMPARE(fake->requestsTo("POST", u"/api/notes/note1/enrich"_s).size(), 1);
        // transcribing becomes false only once enrichment has been requested, which is after the
        // delayed update answered.
        QVERIFY(!pipeline->transcribing());

        const QJsonObject fields = patch->json();
        QCOMPARE(fields.value(u"raw"_s).toString(), u"  buy milk and call   Ana about the launch "_s);
        // In this case the title is the transcript with runs of spaces collapsed, cut after "Ana"
        // and followed by "...".
        QCOMPARE(fields.value(u"title"_s).toString(), u"buy milk and call Ana..."_s);
        // 2.5 s of audio is stored as 2, the same whole-second count the counter showed.
        QCOMPARE(fields.value(u"durationSec"_s).toInt(), 2);
        QCOMPARE(fields.value(u"segments"_s).toArray().size(), 1);

        QTRY_COMPARE(note(u"note1"_s)->clean, u"Buy milk."_s);
        QTRY_COMPARE(note(u"note1"_s)->modeOutput, u"- milk"_s);
        QCOMPARE(note(u"note1"_s)->title, u"buy milk and call Ana..."_s);
        QCOMPARE(note(u"note1"_s)->segments->first().speaker, std::optional(u"SPEAKER_1"_s));
        QTRY_COMPARE(workspace->todos()->count(), 1);

        QJsonObject modeRequest;
        for (const RecordedRequest &r : fake->requestsTo("POST", u"/api/process"_s)) {
            if (r.json().value(u"mode"_s) == u"mode"_s)
                modeRequest = r.json();
        }
        QCOMPARE(modeRequest.value(u"modePrompt"_s).toString(), u"List the items"_s);
        // Three updates to note1 in all; the loop below checks that one of them names the active
        // mode "Meeting".
        QTRY_COMPARE(fake->requestsTo("PATCH", u"/api/notes/note1"_s).size(), 3);
        bool sawModePatch = false;
        for (const RecordedRequest &r : fake->requestsTo("PATCH", u"/api/notes/note1"_s))
            sawModePatch |= r.json().value(u"activeMode"_s).toString() == u"Meeting"_s;
        QVERIFY(sawModePatch);

        // Stats are not fetched right after the pipeline finishes; moving the fake clock by 1500
        // ms is what makes a stats GET go out.
        QVERIFY(fake->requestsTo("GET", u"/api/stats"_s).isEmpty());
        time->advance(1500);
        QVERIFY(waitFor("GET", u"/api/stats"_s));
    }

    void aNoteTheServiceNeverCreatedIsCreatedWhenItIsBack()
    {
        // Creation fails, so the note keeps its temporary identifier for the whole recording.
        fake->on("POST", u"/api/notes"_s).reply(500, QJsonObject{{u"error"_s, u"down"_s}});
        recorder->startRecording();
        const QString tempId = navigation->selectedNoteId();
        QVERIFY(waitFor("POST", u"/api/notes"_s));
        speak(1500);
        recorder->stopRecording();
        // The pipeline asks again before uploading; still refused.
        QVERIFY(waitFor("POST", u"/api/notes"_s, 2));
        QTRY_COMPARE(workspace->notice()->text(), u"Transcription failed — check your connection and try again"_s);
        QVERIFY(fake->requestsTo("POST", u"/api/transcribe"_s).isEmpty());
        QCOMPARE(pipeline->waitingNoteIds(), QStringList{tempId});
        QCOMPARE(spoolFiles().size(), 1);

        fake->on("POST", u"/api/notes"_s).reply(200, dataOf(noteRecord(u"note1"_s)));
        // Moving the clock by RefusedFirstMs makes the waiting retry fall due. This time creation
        // succeeds, and the upload and the update follow.
        time->advance(RefusedFirstMs);
        QVERIFY(waitFor("PATCH", u"/api/notes/note1"_s));
        QTRY_COMPARE(note(u"note1"_s)->clean, u"Buy milk."_s);
        // The temporary note is replaced, not duplicated, and the selection follows it to note1.
        QVERIFY(!note(tempId));
        QCOMPARE(navigation->selectedNoteId(), u"note1"_s);
        QTRY_COMPARE(fake->requestsTo("POST", u"/api/notes/note1/enrich"_s).size(), 1);
        QTRY_VERIFY(spoolFiles().isEmpty());
        // No request of any kind used the temporary identifier in its path.
        for (const RecordedRequest &r : fake->requests())
            QVERIFY2(!r.path.contains(tempId), qPrintable(r.path));
    }

    // Too short: no speech is fed, so nothing is uploaded and the reply is never used. The other
    // two rows upload and get an answer that has no transcript, or an empty one.
    void nothingCaptured_data()
    {
        QTest::addColumn<int>("speakMs");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("noteKept");
        QTest::addColumn<bool>("uploaded");

        QTest::newRow("too short") << 0 << QByteArray() << u"Recording was too short — nothing captured"_s << false
                                   << false;
        QTest::newRow("no transcript") << 1500 << QByteArray(R"({})") << u"No speech detected in the recording"_s
                                       << false << true;
        QTest::newRow("empty transcript")
            << 1500 << QByteArray(R"({"transcript":""})") << u"No speech detected in the recording"_s << false << true;
    }

    void nothingCaptured()
    {
        QFETCH(int, speakMs);
        QFETCH(QByteArray, reply);
        QFETCH(QString, notice);
        QFETCH(bool, noteKept);
        QFETCH(bool, uploaded);
        // The body is sent as given with an application/json type, so an empty object and an empty
        // transcript both reach the pipeline's parsing.
        fake->on("POST", u"/api/transcribe"_s).reply(200, reply, "application/json");
        recorder->startRecording();
        QTRY_COMPARE(navigation->selectedNoteId(), u"note1"_s);
        speak(speakMs);
        recorder->stopRecording();

        QTRY_COMPARE(workspace->notice()->text(), notice);
        QCOMPARE(note(u"note1"_s).has_value(), noteKept);
        QCOMPARE(fake->requestsTo("POST", u"/api/transcribe"_s).size(), uploaded ? 1 : 0);
        // Every row expects the note to be removed, both from the list and, via DELETE, on the
        // service.
        QVERIFY(!noteKept);
        QVERIFY(waitFor("DELETE", u"/api/notes/note1"_s));
        QVERIFY(navigation->selectedNoteId().isEmpty());
        QVERIFY(!navigation->noteDetailOpen());
        QTRY_VERIFY(spoolFiles().isEmpty());
        QVERIFY(!pipeline->transcribing());
        // After the fake has drained, no update of note1 was ever sent, so nothing from the failed
        // recording reached the note.
        QVERIFY(fake->drain());
        QVERIFY(fake->requestsTo("PATCH", u"/api/notes/note1"_s).isEmpty());
    }

    // Only the body that is not JSON leads to a "Clean processing failed:" log line; a 500 and an
    // empty result are reported to the user without one.
    void cleanFailureShowsTheRawText_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("logged");
        QTest::newRow("error status") << 500 << QByteArray(R"({"error":"model down"})") << false;
        QTest::newRow("empty result") << 200 << QByteArray(R"({"result":""})") << false;
        QTest::newRow("not JSON") << 200 << QByteArray("oops") << true;
    }

    void cleanFailureShowsTheRawText()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(bool, logged);
        fake->on("POST", u"/api/process"_s).reply(status, reply, "application/json");
        recorder->startRecording();
        QTRY_COMPARE(navigation->selectedNoteId(), u"note1"_s);
        speak(1500);
        recorder->stopRecording();
        QTRY_COMPARE(workspace->notice()->text(), u"Cleanup failed — showing raw transcript"_s);
        // When cleaning fails, the note's clean text falls back to the raw transcript exactly as
        // received, spaces included.
        QCOMPARE(note(u"note1"_s)->clean, u"  buy milk and call   Ana about the launch "_s);
        QCOMPARE(g_messages.filter(u"Clean processing failed:"_s).size(), logged ? 1 : 0);
        QVERIFY(fake->drain());
        // The fallback stays local: no update of note1 carries a clean field.
        for (const RecordedRequest &r : fake->requestsTo("PATCH", u"/api/notes/note1"_s))
            QVERIFY(!r.json().contains(u"clean"_s));
    }

    // Three cases without a usable prompt: no active mode, the "m1" mode whose prompt is empty,
    // and an identifier that is not in the list of modes.
    void modeNeedsAPrompt_data()
    {
        QTest::addColumn<QString>("activeModeId");
        QTest::newRow("just capture") << QString();
        QTest::newRow("empty prompt") << u"m1"_s;
        QTest::newRow("unknown mode") << u"gone"_s;
    }

    void modeNeedsAPrompt()
    {
        QFETCH(QString, activeModeId);
        workspace->modes()->replaceAll({ws::Mode{u"m1"_s, u"Blank"_s, QString(), u"✨"_s}});
        workspace->setActiveModeId(activeModeId);
        recorder->startRecording();
        QTRY_COMPARE(navigation->selectedNoteId(), u"note1"_s);
        speak(1500);
        recorder->stopRecording();
        QTRY_COMPARE(note(u"note1"_s)->clean, u"Buy milk."_s);
        QVERIFY(fake->drain());
        const auto processed = fake->requestsTo("POST", u"/api/process"_s);
        // Only the clean request goes out; no mode request is sent without a prompt, and the
        // note's modeOutput stays empty.
        QCOMPARE(processed.size(), 1);
        QCOMPARE(processed.first().json().value(u"mode"_s).toString(), u"clean"_s);
        QCOMPARE(note(u"note1"_s)->modeOutput, QString());
    }

    void overlappingRecordingsKeepTheirNotes()
    {
        // Each creation gets the next identifier, so the first recording becomes note1 and the
        // second note2.
        int created = 0;
        fake->on("POST", u"/api/notes"_s).handle([&created](const RecordedRequest &) {
            return FakeReply::json(200, dataOf(noteRecord(u"note"_s + QString::number(++created))));
        });
        int uploads = 0;
        // The first upload's reply is held for 1500 ms of real time, so the second recording's
        // transcript comes back first.
        fake->on("POST", u"/api/transcribe"_s).handle([&uploads](const RecordedRequest &) {
            ++uploads;
            // The first upload answers long after the second.
            FakeReply reply = FakeReply::json(
                200, QJsonObject{{u"transcript"_s, uploads == 1 ? u"first thought"_s : u"second thought"_s}});
            reply.delayMs = uploads == 1 ? 1500 : 0;
            return reply;
        });
        fake->on("POST", u"/api/notes/note2/enrich"_s).reply(200, dataOf(QJsonObject{{u"todos"_s, QJsonArray{}}}));

        recorder->startRecording();
        QTRY_COMPARE(navigation->selectedNoteId(), u"note1"_s);
        speak(1500);
        recorder->stopRecording();
        QVERIFY(waitFor("POST", u"/api/transcribe"_s));

        time->advance(5);
        recorder->startRecording();
        QTRY_COMPARE(navigation->selectedNoteId(), u"note2"_s);
        speak(1500);
        recorder->stopRecording();

        // note2 is finished first, then note1 once its delayed reply arrives; each note ends up
        // with its own transcript despite the reversed order.
        QTRY_COMPARE(note(u"note2"_s)->raw, u"second thought"_s);
        QTRY_COMPARE(note(u"note1"_s)->raw, u"first thought"_s);
        QCOMPARE(note(u"note2"_s)->raw, u"second thought"_s);
        // The newer note stays at the top of the list.
        QCOMPARE(workspace->notes()->items().first().id, u"note2"_s);
        // Collects the raw value from each update of the given note that carries one.
        const auto rawSentFor = [this](const QString &id) {
            QStringList sent;
            for (const RecordedRequest &r : fake->requestsTo("PATCH", u"/api/notes/"_s + id)) {
                if (r.json().contains(u"raw"_s))
                    sent << r.json().value(u"raw"_s).toString();
            }
            return sent;
        };
        // Each note's transcript was sent exactly once, and only to its own note.
        QTRY_COMPARE(rawSentFor(u"note1"_s), QStringList{u"first thought"_s});
        QTRY_COMPARE(rawSentFor(u"note2"_s), QStringList{u"second thought"_s});
        // Only the first note's enrichment found todos: one reload, none for the second.
        QTRY_COMPARE(fake->requestsTo("POST", u"/api/notes/note2/enrich"_s).size(), 1);
        QTRY_COMPARE(fake->requestsTo("GET", u"/api/todos"_s).size(), 1);
        QVERIFY(fake->drain());
        QCOMPARE(fake->requestsTo("GET", u"/api/todos"_s).size(), 1);
    }

    void stopWhileTheCreationIsPendingReleasesEverything()
    {
        // Creation answers only after 800 ms of real time, so the recording stops while the note
        // still has its temporary identifier.
        fake->on("POST", u"/api/notes"_s).delay(800).reply(200, dataOf(noteRecord(u"late1"_s)));
        recorder->startRecording();
        const QString tempId = navigation->selectedNoteId();
        QCOMPARE(microphones->openNow, 1);
        // 120 ms on the fake clock, with no speech fed, is what makes the recording count as too
        // short.
        time->advance(120);
        recorder->stopRecording();
        QCOMPARE(microphones->openNow, 0);
        QVERIFY(!recorder->recording());
        // The spy is attached after the stop, so any level signal it catches while the clock moves
        // by a second would come from polling that kept running.
        QSignalSpy levels(recorder.get(), &RecordingController::levelChanged);
        time->advance(1000);
        QCOMPARE(levels.size(), 0); // the meter polling has stopped

        // Nothing was said: the note goes, and the late creation is undone on the service.
        QTRY_COMPARE(workspace->notice()->text(), u"Recording was too short — nothing captured"_s);
        QVERIFY(!note(tempId));
        // Once the late creation answers, the note it created is deleted on the service and never
        // appears in the list.
        QVERIFY(waitFor("DELETE", u"/api/notes/late1"_s));
        QVERIFY(!note(u"late1"_s));
        // Even a recording stopped this early is handed to the pipeline exactly once.
        QCOMPARE(handedOver, 1);
    }

    void microphoneUnavailable_data()
    {
        QTest::addColumn<bool>("missing");
        QTest::addColumn<QString>("notice");
        // The two ways the fake microphone can fail, each with its own notice: no device at all,
        // or a device that refuses to open.
        QTest::newRow("no input device") << true << u"No microphone found — connect one and try again"_s;
        QTest::newRow("refused") << false
                                 << u"Couldn’t open the microphone — check that it’s connected and not in use"_s;
    }

    void microphoneUnavailable()
    {
        QFETCH(bool, missing);
        QFETCH(QString, notice);
        // Exactly one of the two flags is set in each row.
        microphones->refuse = !missing;
        microphones->missing = missing;
        // Creation is delayed by 200 ms so that it is still pending when the microphone fails.
        fake->on("POST", u"/api/notes"_s).delay(200).reply(200, dataOf(noteRecord(u"note1"_s)));
        recorder->startRecording();
        const QString tempId = makeTempId(time->nowMs());
        QVERIFY(!recorder->recording());
        QVERIFY(!navigation->noteDetailOpen());
        // Both kinds of failure log one "Mic access denied" line.
        QCOMPARE(g_messages.filter(u"Mic access denied"_s).size(), 1);
        QCOMPARE(workspace->notice()->text(), notice);
        QVERIFY(!note(tempId));
        // The note was on its way to the service: it is removed there once it exists.
        QVERIFY(waitFor("DELETE", u"/api/notes/note1"_s));
        QVERIFY(!note(u"note1"_s));
        QCOMPARE(workspace->notes()->count(), 0);
        QTRY_VERIFY(spoolFiles().isEmpty());
        // The elapsed-time counter never started, so three seconds on the fake clock produce no
        // ticks.
        QSignalSpy ticks(recorder.get(), &RecordingController::elapsedSecondsChanged);
        time->advance(3000);
        QCOMPARE(ticks.size(), 0);
        // Gestures work again at once.
        microphones->refuse = false;
        microphones->missing = false;
        time->advance(1);
        // After the flags are cleared, the next start opens the microphone and records.
        recorder->startRecording();
        QVERIFY(recorder->recording());
    }

    void pauseFreezesTheTimerAndDropsTheAudio()
    {
        recorder->startRecording();
        QTRY_COMPARE(navigation->selectedNoteId(), u"note1"_s);
        speak(2500);
        // The counter shows 2 before the pause, after 2.5 s of speech.
        QCOMPARE(recorder->elapsedSeconds(), 2);
        recorder->pauseRecording();
        QVERIFY(recorder->paused());
        // Pausing sets the level to 0 and every bar height to 3.0.
        QCOMPARE(recorder->level(), 0.0);
        for (const QVariant &h : recorder->barHeights())
            QCOMPARE(h.toDouble(), 3.0);
        // Three seconds of speech while paused: the counter stays at 2 and the bars stay at 3.0,
        // while level() still reflects the microphone.
        speak(3000); // not recorded
        QCOMPARE(recorder->elapsedSeconds(), 2);
        QVERIFY2(recorder->level() > 0, "the level follows the microphone while paused");
        for (const QVariant &h : recorder->barHeights())
            QCOMPARE(h.toDouble(), 3.0);
        recorder->resumeRecording();
        // The counter's next tick comes a full second after the resume, not after the 500 ms left
        // over from before the pause: 900 ms leaves it at 2, and the 100 ms after that makes 3.
        speak(900);
        QCOMPARE(recorder->elapsedSeconds(), 2);
        speak(100);
        QCOMPARE(recorder->elapsedSeconds(), 3);
        recorder->stopRecording();
        // Stopping resets the counter to 0.
        QCOMPARE(recorder->elapsedSeconds(), 0);

        const auto upload = waitFor("POST", u"/api/transcribe"_s);
        QVERIFY(upload);
        const auto probed = probeAudio(upload->parts.first().data);
        QVERIFY(probed);
        // 2.5 s before the pause plus 1.0 s after the resume gives about 3.5 s of audio; the three
        // seconds spoken while paused are not in it.
        QVERIFY2(std::abs(probed->seconds - 3.5) < 0.1, qPrintable(QString::number(probed->seconds)));
        // The stored duration is the counter's 3, not the 3.5 s of audio.
        QCOMPARE(waitFor("PATCH", u"/api/notes/note1"_s)->json().value(u"durationSec"_s).toInt(), 3);
    }

    void stopBeforeTheFirstTickHasNoDuration()
    {
        recorder->startRecording();
        QTRY_COMPARE(navigation->selectedNoteId(), u"note1"_s);
        // 900 ms of speech fed in a single step and a single clock move: the counter never ticks,
        // so the stored duration is 0 even though there is audio.
        microphones->last->speak(900);
        time->advance(900);
        recorder->stopRecording();
        const auto patch = waitFor("PATCH", u"/api/notes/note1"_s);
        QVERIFY(patch);
        QCOMPARE(patch->json().value(u"durationSec"_s).toInt(), 0);
    }
    // What the user is told, and what stays, for each way the transcription can answer.
    void transcriptionOutcome_data()
    {
        QTest::addColumn<int>("status"); // 0: the connection closes without a reply
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("noteKept");
        QTest::addColumn<bool>("audioKept");

        // The four rows with audioKept set share this notice: error statuses, a 200 that is not
        // JSON, and a connection that closes with no reply.
        const QString failed = u"Transcription failed — check your connection and try again"_s;
        QTest::newRow("500 with an error body")
            << 500 << QByteArray(R"({"error":"backend down"})") << failed << true << true;
        QTest::newRow("502 without a body") << 502 << QByteArray() << failed << true << true;
        QTest::newRow("200 not JSON") << 200 << QByteArray("<html>Bad gateway</html>") << failed << true << true;
        QTest::newRow("no reply") << 0 << QByteArray() << failed << true << true;
        QTest::newRow("200 empty transcript")
            << 200 << QByteArray(R"({"transcript":""})") << u"No speech detected in the recording"_s << false << false;
        QTest::newRow("200 with a transcript")
            << 200 << QByteArray(R"({"transcript":"call Ana"})") << QString() << true << false;
    }

    void transcriptionOutcome()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, notice);
        QFETCH(bool, noteKept);
        QFETCH(bool, audioKept);
        // Status 0 stands for the connection closing without a reply, set up with noReply instead
        // of a status.
        if (status == 0)
            fake->on("POST", u"/api/transcribe"_s).noReply();
        else
            fake->on("POST", u"/api/transcribe"_s).reply(status, body, "application/json");
        record();
        // The spool file exists as soon as the recording stops, before the upload has an answer.
        QCOMPARE(spoolFiles().size(), 1);
        QVERIFY(waitFor("POST", u"/api/transcribe"_s));

        // Failures that can be retried: the user is told, the note waits under note1 and the
        // failure is logged once.
        if (audioKept) {
            QTRY_COMPARE(workspace->notice()->text(), notice);
            QCOMPARE(pipeline->waitingNoteIds(), QStringList{u"note1"_s});
            QCOMPARE(g_messages.filter(u"Transcription failed:"_s).size(), 1);
        } else if (noteKept) {
            QTRY_COMPARE(note(u"note1"_s)->raw, u"call Ana"_s);
            QVERIFY(waitFor("PATCH", u"/api/notes/note1"_s));
        } else {
            QTRY_COMPARE(workspace->notice()->text(), notice);
            QVERIFY(waitFor("DELETE", u"/api/notes/note1"_s));
        }
        // The spool file stays only while the audio still has to be transcribed; once it has been
        // handled, either way, the file is removed.
        QTRY_COMPARE(spoolFiles().size(), audioKept ? 1 : 0);
        QCOMPARE(note(u"note1"_s).has_value(), noteKept);
        if (audioKept) {
            // While the audio is kept, the note has no raw text, and it was neither deleted nor
            // updated on the service.
            QCOMPARE(note(u"note1"_s)->raw, QString());
            QVERIFY(fake->requestsTo("DELETE", u"/api/notes/note1"_s).isEmpty());
            QVERIFY(fake->requestsTo("PATCH", u"/api/notes/note1"_s).isEmpty());
        }
    }

    void retriesOnItsOwnOnceTheServiceIsBack()
    {
        fake->on("POST", u"/api/transcribe"_s).noReply();
        record();
        QTRY_COMPARE(pipeline->waitingNoteIds(), QStringList{u"note1"_s});
        // The bytes of the first upload, kept for comparison with the later retry, which must send
        // the same audio from the spool.
        const QByteArray first = fake->last("POST", u"/api/transcribe"_s)->parts.first().data;
        const auto failures = [] {
            return g_messages.filter(u"Transcription failed:"_s).size();
        };
        QCOMPARE(failures(), 1);

        // Still down at the next turn: no second notice.
        workspace->showNotice(u"something else"_s);
        // UnreachableFirstMs makes the first automatic retry fall due; it fails again, which adds
        // a second log line but no notice.
        time->advance(UnreachableFirstMs);
        QTRY_COMPARE(failures(), 2);
        QTRY_COMPARE(pipeline->waitingNoteIds(), QStringList{u"note1"_s});
        QCOMPARE(workspace->notice()->text(), u"something else"_s);

        fake->on("POST", u"/api/transcribe"_s).reply(200, QJsonObject{{u"transcript"_s, u"call Ana"_s}});
        fake->on("PATCH", u"/api/notes/note1"_s).reply(200, dataOf(noteRecord(u"note1"_s)));
        QSignalSpy stored(pipeline.get(), &TranscriptionPipeline::transcriptStored);
        // retryDelayMs for an unreachable failure with 2 as its second argument is how far the
        // clock must move before the next attempt falls due.
        time->advance(retryDelayMs(AttemptFailure::Unreachable, 2));
        QVERIFY(stored.wait(5000));
        QCOMPARE(stored.first().first().toString(), u"note1"_s);
        // The retry re-sends exactly the bytes of the first upload.
        QCOMPARE(fake->last("POST", u"/api/transcribe"_s)->parts.first().data, first);
        QCOMPARE(note(u"note1"_s)->raw, u"call Ana"_s);
        // The cleaned text goes out in a PATCH of its own, which may land after this one.
        QStringList rawSent;
        for (const RecordedRequest &patch : fake->requestsTo("PATCH", u"/api/notes/note1"_s)) {
            if (patch.json().contains(u"raw"_s))
                rawSent.append(patch.json().value(u"raw"_s).toString());
        }
        // The transcript reached the service in exactly one update, whatever the order in which
        // the other updates land.
        QCOMPARE(rawSent, QStringList{u"call Ana"_s});
        QTRY_VERIFY(spoolFiles().isEmpty());
        QVERIFY(pipeline->waitingNoteIds().isEmpty());
    }

    void retryTranscriptionByHand()
    {
        fake->on("POST", u"/api/transcribe"_s).reply(502, QJsonObject{{u"error"_s, u"backend failed"_s}});
        record();
        QTRY_COMPARE(pipeline->waitingNoteIds(), QStringList{u"note1"_s});
        // A retry is refused for a note that is not waiting.
        QVERIFY(!pipeline->retryTranscription(u"other"_s));

        // Still failing: the user is told again.
        workspace->showNotice(u"something else"_s);
        // A manual retry is accepted and takes the note off the waiting list while it runs. Unlike
        // an automatic retry, its failure shows the notice again.
        QVERIFY(pipeline->retryTranscription(u"note1"_s));
        QVERIFY(pipeline->waitingNoteIds().isEmpty()); // in flight
        QTRY_COMPARE(workspace->notice()->text(), u"Transcription failed — check your connection and try again"_s);

        fake->on("POST", u"/api/transcribe"_s).reply(200, QJsonObject{{u"transcript"_s, u"call Ana"_s}});
        QVERIFY(pipeline->retryTranscription(u"note1"_s));
        QTRY_COMPARE(note(u"note1"_s)->raw, u"call Ana"_s);
        QTRY_VERIFY(spoolFiles().isEmpty());
        QVERIFY(pipeline->waitingNoteIds().isEmpty());
        // Three uploads: the original, the manual retry that failed, and the one that succeeded.
        QCOMPARE(fake->requestsTo("POST", u"/api/transcribe"_s).size(), 3);
    }

    void aFailedNoteUpdateIsRetriedWithoutUploadingAgain()
    {
        // Transcription succeeds but the update fails, so the note waits with its audio still in
        // the spool.
        fake->on("PATCH", u"/api/notes/note1"_s).reply(503, QJsonObject{{u"error"_s, u"busy"_s}});
        record();
        QTRY_COMPARE(pipeline->waitingNoteIds(), QStringList{u"note1"_s});
        QCOMPARE(spoolFiles().size(), 1);
        fake->on("PATCH", u"/api/notes/note1"_s).reply(200, dataOf(noteRecord(u"note1"_s)));
        time->advance(RefusedFirstMs);
        // The retry re-sends only the update: once it has succeeded the spool file goes, with
        // still just one upload in total.
        QTRY_VERIFY(spoolFiles().isEmpty());
        QCOMPARE(fake->requestsTo("POST", u"/api/transcribe"_s).size(), 1);
    }

    void deletingTheNoteDropsItsAudio()
    {
        fake->on("POST", u"/api/transcribe"_s).noReply();
        record();
        QTRY_COMPARE(pipeline->waitingNoteIds(), QStringList{u"note1"_s});
        QCOMPARE(spoolFiles().size(), 1);
        QVERIFY(fake->drain());
        // The number of uploads after the fake has drained, taken before the delete, so the final
        // check can show that none were added after it.
        const qsizetype uploads = fake->requestsTo("POST", u"/api/transcribe"_s).size();
        workspace->deleteNote(u"note1"_s);
        QTRY_VERIFY(spoolFiles().isEmpty());
        QVERIFY(pipeline->waitingNoteIds().isEmpty());
        // A whole minute on the fake clock makes no retry fall due for a note that was deleted.
        time->advance(60'000);
        QVERIFY(fake->drain());
        QCOMPARE(fake->requestsTo("POST", u"/api/transcribe"_s).size(), uploads);
    }

    // The user's delete can be undone for a few seconds: the audio stays until its DELETE
    // goes out, and an undo brings the note back with its recording still to transcribe.
    void anUndoableDeleteKeepsTheAudioUntilItGoes_data()
    {
        QTest::addColumn<bool>("undo");
        QTest::newRow("undone") << true;
        QTest::newRow("gone for good") << false;
    }

    void anUndoableDeleteKeepsTheAudioUntilItGoes()
    {
        QFETCH(bool, undo);
        fake->on("POST", u"/api/transcribe"_s).reply(503, QJsonObject{{u"error"_s, u"busy"_s}});
        record();
        QTRY_COMPARE(pipeline->waitingNoteIds(), QStringList{u"note1"_s});
        // The note leaves the list at once, but its audio and its place in the waiting list stay
        // until the DELETE goes out.
        workspace->deleteNoteWithUndo(u"note1"_s);
        QVERIFY(!note(u"note1"_s));
        QCOMPARE(spoolFiles().size(), 1);
        QCOMPARE(pipeline->waitingNoteIds(), QStringList{u"note1"_s});

        if (undo) {
            workspace->undoDelete();
            QVERIFY(note(u"note1"_s));
            fake->on("POST", u"/api/transcribe"_s).reply(200, QJsonObject{{u"transcript"_s, u"call Ana"_s}});
            // After an undo the retry is accepted and the transcription completes as usual, with
            // no DELETE ever sent.
            QVERIFY(pipeline->retryTranscription(u"note1"_s));
            QTRY_COMPARE(note(u"note1"_s)->raw, u"call Ana"_s);
            QTRY_VERIFY(spoolFiles().isEmpty());
            QVERIFY(fake->requestsTo("DELETE", u"/api/notes/note1"_s).isEmpty());
        } else {
            // Sending the pending delete now, rather than letting it wait, is what removes the
            // audio.
            workspace->sendPendingDelete();
            QVERIFY(waitFor("DELETE", u"/api/notes/note1"_s));
            QTRY_VERIFY(spoolFiles().isEmpty());
            QVERIFY(pipeline->waitingNoteIds().isEmpty());
        }
    }

    // A run that died mid-recording left its file, the last record torn; the next run
    // finishes it with nobody asking.
    void recoversWhatAnEarlierRunLeft_data()
    {
        QTest::addColumn<QString>("noteId");
        QTest::addColumn<bool>("createdHere");
        // The note is already listed and exists on the service; the other row's identifier is not,
        // so recovery has the service create it as note8.
        QTest::newRow("note on the service") << u"note7"_s << false;
        QTest::newRow("note never created") << u"1700000000000"_s << true;
    }

    void recoversWhatAnEarlierRunLeft()
    {
        QFETCH(QString, noteId);
        QFETCH(bool, createdHere);
        // A path inside the spool folder, so recoverSpooled finds the file.
        const QString path = spool->folder() + u"/0001700000000000-00000000.spool"_s;
        {
            // The writer is closed when this scope ends, before the file is opened again for the
            // torn append. No account is given here, unlike leaveSpoolFile.
            auto created = SpoolWriter::create(path, noteId, u"audio/webm;codecs=opus"_s);
            QVERIFY(std::holds_alternative<std::unique_ptr<SpoolWriter>>(created));
            auto &writer = std::get<std::unique_ptr<SpoolWriter>>(created);
            QVERIFY(!writer->append(spool::Record::Audio, QByteArray(900, 'a')));
            QVERIFY(!writer->append(spool::Record::Audio, QByteArray(900, 'b')));
            writer->waitForWrites();
        }
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            // Only the first 300 bytes of an encoded record are appended, which leaves a torn
            // record after the two whole ones.
            file.write(spool::encode(spool::Record::Audio, QByteArray(900, 'c')).left(300));
        }
        // The mask covers the group and other permission bits, so the file must be readable and
        // writable by its owner alone.
        QCOMPARE(QFile::permissions(path) & 0x0077, QFile::Permissions());
        if (!createdHere) {
            ws::Note listed;
            listed.id = noteId;
            listed.title = u"Untitled"_s;
            // Only the row for a note that exists on the service lists it, so recovery can update
            // that note directly.
            workspace->notes()->replaceAll({listed});
        }
        fake->on("POST", u"/api/notes"_s).reply(200, dataOf(noteRecord(u"note8"_s)));
        const QString finalId = createdHere ? u"note8"_s : noteId;
        fake->on("POST", u"/api/notes/"_s + finalId + u"/enrich"_s)
            .reply(200, dataOf(QJsonObject{{u"todos"_s, QJsonArray{}}}));
        fake->on("PATCH", u"/api/notes/"_s + finalId).reply(200, dataOf(noteRecord(finalId)));

        // The file records no account; it is recovered under the account set here.
        pipeline->setAccount(u"u1"_s);
        pipeline->recoverSpooled();
        const auto upload = waitFor("POST", u"/api/transcribe"_s);
        QVERIFY(upload);
        // The upload is the two whole records joined together; the torn tail is dropped.
        QCOMPARE(upload->parts.first().data, QByteArray(900, 'a') + QByteArray(900, 'b'));
        QCOMPARE(fake->requestsTo("POST", u"/api/notes"_s).size(), createdHere ? 1 : 0);
        const auto patch = waitFor("PATCH", u"/api/notes/"_s + finalId);
        QVERIFY(patch);
        // Two whole records come out as a duration of 2 seconds, even though no duration was
        // stored in the file.
        QCOMPARE(patch->json().value(u"durationSec"_s).toInt(), 2);
        QTRY_COMPARE(note(finalId)->raw, u"  buy milk and call   Ana about the launch "_s);
        QTRY_VERIFY(spoolFiles().isEmpty());
        // Recovery runs without telling the user anything.
        QCOMPARE(workspace->notice()->text(), QString());

        // Claimed once: a second pass finds nothing more to do.
        pipeline->recoverSpooled();
        QVERIFY(fake->drain());
        QCOMPARE(fake->requestsTo("POST", u"/api/transcribe"_s).size(), 1);
    }

    // The service extracts todos only from a stored transcript; the enrichment is asked once
    // the note update carrying it has answered, so its todos show at once.
    void enrichmentFollowsTheStoredTranscript()
    {
        // A real clock, because the fake's reply delays pass in real time.
        QElapsedTimer clock;
        clock.start();
        qint64 transcriptStoredAt = -1;
        // Only the update carrying raw is delayed by 400 ms; transcriptStoredAt is the moment its
        // reply is due.
        fake->on("PATCH", u"/api/notes/note1"_s).handle([&](const RecordedRequest &request) {
            FakeReply reply = FakeReply::json(200, dataOf(noteRecord(u"note1"_s)));
            if (request.json().contains(u"raw"_s)) {
                reply.delayMs = 400;
                transcriptStoredAt = clock.elapsed() + reply.delayMs;
            }
            return reply;
        });
        qint64 enrichedAt = -1;
        fake->on("POST", u"/api/notes/note1/enrich"_s).handle([&](const RecordedRequest &) {
            enrichedAt = clock.elapsed();
            const bool stored = transcriptStoredAt >= 0 && enrichedAt >= transcriptStoredAt;
            const QJsonArray todos = stored ? QJsonArray{QJsonObject{{u"id"_s, u"t9"_s}}} : QJsonArray{};
            return FakeReply::json(200, dataOf(QJsonObject{{u"todos"_s, todos}}));
        });
        record();
        QTRY_COMPARE(workspace->todos()->count(), 1);
        QCOMPARE(workspace->todos()->items().first().text, u"Buy milk"_s);
        QVERIFY2(enrichedAt >= transcriptStoredAt, qPrintable(u"%1 < %2"_s.arg(enrichedAt).arg(transcriptStoredAt)));
        // Enrichment was asked for once only, not repeated.
        QCOMPARE(fake->requestsTo("POST", u"/api/notes/note1/enrich"_s).size(), 1);
    }

    // Client errors the service would repeat for this audio whenever asked: one attempt, the
    // reason on the note, the audio kept until the user saves or discards it.
    void refusedForGood_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("reason");
        QTest::newRow("400 with the service's words")
            << 400 << QByteArray(R"({"error":"The audio could not be decoded"})")
            << u"The audio could not be decoded"_s;
        // Where the body carries no "error" text, or is not JSON at all, the reason is a fixed
        // text chosen by status.
        QTest::newRow("400 without") << 400 << QByteArray(R"({})") << u"The service couldn’t read this recording"_s;
        QTest::newRow("413 from a proxy") << 413 << QByteArray("<html>Request Entity Too Large</html>")
                                          << u"The recording is too large for the service"_s;
        QTest::newRow("415") << 415 << QByteArray() << u"The service doesn’t accept this kind of audio"_s;
    }

    void refusedForGood()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, reason);
        fake->on("POST", u"/api/transcribe"_s).reply(status, body, "application/json");
        // The account is set before recording, and the restarted pipeline below is given the same
        // one to recover under.
        pipeline->setAccount(u"u1"_s);
        record();
        // refusedNotes maps each refused note to the reason shown on it; such a note does not wait
        // for a retry and a manual retry is refused.
        QTRY_COMPARE(pipeline->refusedNotes(), (QVariantMap{{u"note1"_s, reason}}));
        QVERIFY(pipeline->waitingNoteIds().isEmpty());
        QVERIFY(!pipeline->retryTranscription(u"note1"_s));
        // Twice RefusedMaxMs on the fake clock still brings no second upload.
        time->advance(RefusedMaxMs * 2);
        QVERIFY(fake->drain());
        QCOMPARE(fake->requestsTo("POST", u"/api/transcribe"_s).size(), 1);
        QCOMPARE(note(u"note1"_s)->raw, QString());

        // Kept with the audio: the next run does not send it either, and still tells why.
        spool->waitForWrites();
        QCOMPARE(spoolFiles().size(), 1);
        restartPipeline(u"u1"_s);
        pipeline->recoverSpooled();
        // The restarted pipeline reports the same reason after recovery and does not upload
        // either.
        QCOMPARE(pipeline->refusedNotes(), (QVariantMap{{u"note1"_s, reason}}));
        time->advance(RefusedMaxMs * 2);
        QVERIFY(fake->drain());
        QCOMPARE(fake->requestsTo("POST", u"/api/transcribe"_s).size(), 1);

        const QString saved = spoolDir->filePath(u"saved.webm"_s);
        // saveRecording returns nullopt on success, and the saved file decodes as Opus; a path
        // whose folder does not exist makes it return a value.
        QCOMPARE(pipeline->saveRecording(u"note1"_s, saved), std::nullopt);
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString error;
        const auto probed = probeAudio(file.readAll(), &error);
        QVERIFY2(probed, qPrintable(error));
        QCOMPARE(probed->codecName, u"opus"_s);
        QVERIFY(pipeline->saveRecording(u"note1"_s, spoolDir->filePath(u"missing/folder/x.webm"_s)));

        // Discarding deletes the note on the service, removes the file and clears the reason; a
        // second discard finds nothing and returns false.
        QVERIFY(pipeline->discardRecording(u"note1"_s));
        QVERIFY(!note(u"note1"_s));
        QVERIFY(waitFor("DELETE", u"/api/notes/note1"_s));
        QTRY_VERIFY(spoolFiles().isEmpty());
        QVERIFY(pipeline->refusedNotes().isEmpty());
        QVERIFY(!pipeline->discardRecording(u"note1"_s));
    }

    // What may succeed later is tried again.
    void retriedLater_data()
    {
        // 401 is among the statuses that are retried later rather than refused.
        QTest::addColumn<int>("status"); // 0: no reply
        QTest::newRow("503") << 503;
        QTest::newRow("408") << 408;
        QTest::newRow("429") << 429;
        QTest::newRow("401") << 401;
        QTest::newRow("no reply") << 0;
    }

    void retriedLater()
    {
        QFETCH(int, status);
        if (status == 0)
            fake->on("POST", u"/api/transcribe"_s).noReply();
        else
            fake->on("POST", u"/api/transcribe"_s).reply(status, QJsonObject{{u"error"_s, u"later"_s}});
        record();
        QTRY_COMPARE(pipeline->waitingNoteIds(), QStringList{u"note1"_s});
        QVERIFY(pipeline->refusedNotes().isEmpty());
        // After RefusedFirstMs on the clock a second upload goes out.
        time->advance(RefusedFirstMs);
        QVERIFY(waitFor("POST", u"/api/transcribe"_s, 2));
    }

    // A file names the account it was made under: another account's file is left alone, a
    // file from before recordings named their account is adopted by the first one to ask.
    void recoversOnlyTheSignedInAccountsRecordings()
    {
        fake->on("POST", u"/api/notes/note7/enrich"_s).reply(200, dataOf(QJsonObject{{u"todos"_s, QJsonArray{}}}));
        fake->on("PATCH", u"/api/notes/note7"_s).reply(200, dataOf(noteRecord(u"note7"_s)));
        // One file under another account, and one with no account; only the second should be sent
        // for u1.
        leaveSpoolFile(u"0001700000000000-00000001.spool"_s, u"note6"_s, u"someone-else"_s);
        leaveSpoolFile(u"0001700000000001-00000002.spool"_s, u"note7"_s, QString());

        // Nothing goes before the account is known.
        pipeline->recoverSpooled();
        QVERIFY(fake->drain());
        QVERIFY(fake->requestsTo("POST", u"/api/transcribe"_s).isEmpty());

        // Setting the account is enough to start recovery here; recoverSpooled is not called
        // again.
        pipeline->setAccount(u"u1"_s);
        QVERIFY(waitFor("POST", u"/api/transcribe"_s));
        QTRY_COMPARE(note(u"note7"_s)->raw, u"  buy milk and call   Ana about the launch "_s);
        // The other account's file is left in place, untouched, and no note is created or updated
        // for it.
        QTRY_COMPARE(spoolFiles(), QStringList{u"0001700000000000-00000001.spool"_s});
        QVERIFY(!note(u"note6"_s));
        QCOMPARE(fake->requestsTo("POST", u"/api/transcribe"_s).size(), 1);
        QVERIFY(fake->requestsTo("PATCH", u"/api/notes/note6"_s).isEmpty());
    }

    void eachChunkReachesTheDiskAsItArrives()
    {
        recorder->startRecording();
        QTRY_COMPARE(navigation->selectedNoteId(), u"note1"_s);
        speak(2100);
        // 2100 ms of speech gives two chunks in the recorder's context.
        QTRY_COMPARE(recorder->currentContext()->chunks.size(), 2);
        spool->waitForWrites();
        QCOMPARE(spoolFiles().size(), 1);
        // The file holds the note identifier, the type and the same two chunks the recorder keeps,
        // with no duration yet, since the recording is still running, and no torn record.
        const auto contents = AudioSpool::read(spool->folder() + u'/' + spoolFiles().first());
        QVERIFY(contents);
        QCOMPARE(contents->noteId, u"note1"_s);
        QCOMPARE(contents->mimeType, u"audio/webm;codecs=opus"_s);
        QCOMPARE(contents->chunks, recorder->currentContext()->chunks);
        QCOMPARE(contents->chunks.size(), 2);
        QVERIFY(!contents->durationSec);
        QVERIFY(!contents->torn);
        // As with the file, the folder must have no group or other permission bits.
        QCOMPARE(QFile::permissions(spool->folder()) & 0x0077, QFile::Permissions());
        // Whole chunks cut off at any point still decode.
        QString error;
        // The first chunk decodes on its own.
        QVERIFY2(probeAudio(contents->chunks.first(), &error), qPrintable(error));
        recorder->stopRecording();
        // After the stop the file is removed once the recording has been transcribed.
        QTRY_VERIFY(spoolFiles().isEmpty());
    }
};

// The test runs without a GUI application object, since these tests need no window.
QTEST_GUILESS_MAIN(TestRecording)
#include "tst_recording.moc"
