// The client's service layer (request client, typed calls, token exchange, sign-up screen
// controller) against a real zubd on loopback, from sign-up to the digest. The client's own
// tests script FakeService after the same protocol; this proves zubd answers it the same way.

#include "ui/service/appservices.h"
#include "tests/e2e/client_zubd/awaitreply.h"
#include "tests/support/fakestores.h"
#include "tests/support/testservices.h"
#include "tests/e2e/client_zubd/installedclient.h"
#include "ui/service/networkapiclient.h"
#include "ui/service/serviceapi.h"
#include "ui/auth/signupcontroller.h"
#include "tests/e2e/client_zubd/spokenrecording.h"
#include "ui/service/tokenlogin.h"
#include "tests/e2e/client_zubd/zubdrunner.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Shared by both accounts; the sign-up and login tests reuse it for the first one.
const QString password = u"correct horse battery"_s;
const QString firstEmail = u"ada@example.org"_s;
const QString secondEmail = u"bob@example.org"_s;

// What the recogniser is given, and the words of it that count as heard.
const QString spokenSentence = u"the quick brown fox jumps over the lazy dog"_s;
// Any one of these words in the transcript counts as heard; short words such as "the" and "over"
// are left out.
const QStringList contentWords{u"quick"_s, u"brown"_s, u"fox"_s, u"jumps"_s, u"lazy"_s, u"dog"_s};

// The recogniser's wording is not exact, so the todo comes from a note whose text is known.
const QString todoNoteTitle = u"Errands"_s;
const QString todoNoteText = u"I need to call the bank tomorrow. The weather was lovely today."_s;
// The duration sent for the written note; the statistics test expects it added to the recording's
// length.
constexpr int todoNoteSeconds = 4;

// The sign-up screen's world: the test services, with the client that talks to zubd in place
// of the one that talks to FakeService.
ExternalServices talkingToZubd(TestServices &world, ApiClient &api, TokenStore &tokens)
{
    // Every other part of the test services stays as it is; only the request client and the token
    // store are swapped.
    ExternalServices parts = world.external();
    parts.api = &api;
    parts.tokens = &tokens;
    return parts;
}

// Accepts lower-case letters and digits with at least one letter: "a1b2" passes, "1234" and "A1"
// do not.
bool isServiceNoteId(const QString &id)
{
    static const QRegularExpression letters(u"^[a-z0-9]+$"_s);
    static const QRegularExpression digitsOnly(u"^[0-9]+$"_s);
    return letters.match(id).hasMatch() && !digitsOnly.match(id).hasMatch();
}

QStringList citedNoteIds(const QString &markdown)
{
    // Collects every [note:...] in the text, including one with an empty id or with any character
    // but a closing bracket.
    static const QRegularExpression citation(u"\\[note:([^\\]]*)\\]"_s);
    QStringList ids;
    for (auto it = citation.globalMatch(markdown); it.hasNext();)
        ids.append(it.next().captured(1));
    return ids;
}

} // namespace

class ClientZubdTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // Qt Test runs these slots in their declared order, and later ones build on earlier state: the
    // first account's token, the two note ids and the transcript.
    void requestsWithoutTokenAreRefused();
    void signupScreenCreatesTheAccountAndSignsIn();
    void signupScreenShowsTheServiceRefusal();
    void tokenLogin_data();
    void tokenLogin();
    void profileKeepsHotkeyAndOnboarding();
    void recordingBecomesAProcessedNote();
    void enrichmentExtractsTodosOfTheNote();
    void listsAndStatisticsAgree();
    void askCitesTheUsersOwnNotes();
    void digestReviewsTheDay();
    void foldersModesAndDictionaryFollowTheWrites();
    void anotherUserCannotReachTheNotes();

private:
    QTemporaryDir m_dir;
    ZubdRunner m_zubd;
    // Made once before any test; the recording test uploads it and the statistics test adds its
    // length.
    SpokenRecording m_recording;
    // The first account; its token store gets a token at sign-up and keeps it for the later tests.
    std::unique_ptr<Client> m_first;
    // Set by the recording test and read by every test after it.
    QString m_spokenNoteId;
    QString m_transcript;
    QString m_todoNoteId;
};

void ClientZubdTest::initTestCase()
{
    QVERIFY(m_dir.isValid());

    QStringList environment;
    if (const QString lsan = qEnvironmentVariable("ZUB_E2E_ZUBD_LSAN_OPTIONS"); !lsan.isEmpty())
        environment.append(u"LSAN_OPTIONS="_s + lsan);
    // All of zubd's state lives in a database in the temporary folder, which goes away with the
    // folder.
    const bool started = m_zubd.start({u"--database"_s, m_dir.filePath(u"zubd.sqlite3"_s), u"--transcriber"_s,
                                       u"sphinx"_s, u"--processor"_s, u"offline"_s},
                                      environment);
    QVERIFY2(started, qPrintable(m_zubd.error() + u'\n' + QString::fromUtf8(m_zubd.output())));

    // The recording is made in the same temporary folder; a missing tool fails the whole test case
    // here.
    m_recording = speakToWebm(spokenSentence, m_dir.path());
    QVERIFY2(m_recording.error.isEmpty(), qPrintable(m_recording.error));
    QVERIFY(m_recording.durationSec > 0);

    m_first = std::make_unique<Client>(m_zubd.baseUrl());
}

void ClientZubdTest::cleanupTestCase()
{
    m_first.reset();
    // A clean exit also means no sanitizer report inside zubd.
    QVERIFY2(m_zubd.stop(), qPrintable(m_zubd.error() + u'\n' + QString::fromUtf8(m_zubd.output())));
}

// Runs before sign-up, so the first client has no token yet.
void ClientZubdTest::requestsWithoutTokenAreRefused()
{
    // The session check tells "signed out" from "service trouble" by this status alone.
    AWAIT(profile, Fetched<UserProfile>, m_first->service.getProfile(context, done));
    QVERIFY(profile->replied);
    QCOMPARE(profile->status, 401);
    QVERIFY(!profile->ok());
}

void ClientZubdTest::signupScreenCreatesTheAccountAndSignsIn()
{
    TestServices world;
    // The screen's requests go through the first client, so the token it stores is the one the
    // later tests use.
    AppServices services{talkingToZubd(world, m_first->api, m_first->tokens)};

    SignupController form;
    form.setServices(&services);
    form.setName(u"Ada"_s);
    form.setEmail(firstEmail);
    form.setPassword(password);
    form.submit();

    // Navigating to "/" is the sign of success; up to a minute is allowed for the round trips.
    QTRY_COMPARE_WITH_TIMEOUT(world.navigator.routes, QStringList{u"/"_s}, 60'000);
    QCOMPARE(form.error(), QString());
    QVERIFY(m_first->tokens.token().has_value());
    QVERIFY(!m_first->tokens.token()->isEmpty());

    AWAIT(profile, Fetched<UserProfile>, m_first->service.getProfile(context, done));
    QCOMPARE(profile->status, 200);
    QVERIFY(profile->ok());
}

void ClientZubdTest::signupScreenShowsTheServiceRefusal()
{
    MemoryTokenStore tokens;
    // A fresh client and token store, so the refusal cannot touch the first account's token.
    NetworkApiClient api(m_zubd.baseUrl(), tokens, QString());
    TestServices world;
    AppServices services{talkingToZubd(world, api, tokens)};

    SignupController form;
    form.setServices(&services);
    form.setName(u"Ada again"_s);
    // The same address as the account made in the test before, so zubd must refuse it.
    form.setEmail(firstEmail);
    form.setPassword(password);
    form.submit();

    // The refusal's `message` is what the screen shows.
    QTRY_COMPARE_WITH_TIMEOUT(form.error(), u"An account with this e-mail already exists."_s, 60'000);
    QVERIFY(!form.busy());
    QVERIFY(world.navigator.routes.isEmpty());
    QVERIFY(!tokens.token().has_value());
}

void ClientZubdTest::tokenLogin_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");

    // Every row runs with the first account's token already stored; an address that differs only
    // in case must still match.
    QTest::newRow("right password") << firstEmail << password << true << QString();
    QTest::newRow("address as typed, other case") << u"Ada@Example.org"_s << password << true << QString();
    // A wrong password and an unknown address get the same message.
    QTest::newRow("wrong password") << firstEmail << u"wrong password"_s << false << u"Wrong e-mail or password."_s;
    QTest::newRow("unknown address") << u"nobody@example.org"_s << password << false << u"Wrong e-mail or password."_s;
}

void ClientZubdTest::tokenLogin()
{
    QFETCH(QString, email);
    QFETCH(QString, secret);
    QFETCH(bool, ok);
    QFETCH(QString, error);

    // Compared below: a success must replace the stored token, and a failure must leave it.
    const std::optional<QString> earlier = m_first->tokens.token();
    QVERIFY(earlier.has_value());

    AWAIT(result, LoginResult, ::tokenLogin(m_first->api, m_first->tokens, email, secret, context, done));
    QCOMPARE(result->ok, ok);
    QCOMPARE(result->error, error);
    if (ok)
        QVERIFY(m_first->tokens.token() != earlier);
    else
        QVERIFY(m_first->tokens.token() == earlier);

    // Whatever the exchange, the stored token is one the service accepts.
    AWAIT(profile, Fetched<UserProfile>, m_first->service.getProfile(context, done));
    QCOMPARE(profile->status, 200);
}

void ClientZubdTest::profileKeepsHotkeyAndOnboarding()
{
    AWAIT(before, Fetched<UserProfile>, m_first->service.getProfile(context, done));
    QVERIFY(before->ok());
    // A fresh account is expected to have no onboarding time.
    QCOMPARE(before->data->onboardedAt, QString());

    AWAIT(hotkey, Sent, m_first->service.setHotkey(u"F5"_s, context, done));
    QVERIFY(hotkey->ok());
    AWAIT(onboarded, Sent, m_first->service.markOnboarded(context, done));
    QVERIFY(onboarded->ok());

    AWAIT(after, Fetched<UserProfile>, m_first->service.getProfile(context, done));
    QVERIFY(after->ok());
    QCOMPARE(after->data->hotkey, u"F5"_s);
    QVERIFY(!after->data->onboardedAt.isEmpty());
}

void ClientZubdTest::recordingBecomesAProcessedNote()
{
    ServiceApi &service = m_first->service;

    // A new note starts as "Untitled" and has an id of the service's shape before any audio is
    // sent.
    AWAIT(created, Fetched<NoteRecord>, service.createNote(context, done));
    QVERIFY2(created->ok(), qPrintable(QString::number(created->status)));
    QVERIFY2(isServiceNoteId(created->data->id), qPrintable(created->data->id));
    QCOMPARE(created->data->title, u"Untitled"_s);
    m_spokenNoteId = created->data->id;

    // The MIME type names Opus in WebM, which is what speakToWebm made.
    AWAIT(heard, Transcription,
          service.transcribe(m_recording.webm, u"recording.webm"_s, "audio/webm;codecs=opus", context, done));
    QVERIFY(heard->answered);
    QVERIFY2(heard->status == 200, qPrintable(QString::number(heard->status) + u' ' + heard->error));
    m_transcript = heard->transcript;
    // Recognition is checked loosely: one content word of the sentence is enough.
    const bool recognised = std::any_of(contentWords.begin(), contentWords.end(), [&](const QString &word) {
        return m_transcript.contains(word);
    });
    QVERIFY2(recognised, qPrintable(u"transcript: "_s + m_transcript));
    QVERIFY(heard->segments.has_value());
    QVERIFY(!heard->segments->isEmpty());
    for (const TranscriptSegment &segment : *heard->segments)
        QVERIFY(!segment.text.isEmpty());

    // What the pipeline sends once the transcript is in.
    NotePatch transcribed;
    transcribed.raw = m_transcript;
    // The title is the first 40 characters of the transcript; it is checked again below and in the
    // other-user test.
    transcribed.title = m_transcript.left(40);
    transcribed.durationSec = m_recording.durationSec;
    transcribed.segments = *heard->segments;
    AWAIT(patched, Sent, service.patchNote(m_spokenNoteId, transcribed, context, done));
    QVERIFY2(patched->ok(), qPrintable(QString::number(patched->status)));

    // Cleaning and modes take the transcript text, not the note id, so their results are saved by
    // separate patches below.
    AWAIT(cleaned, Processed, service.cleanTranscript(m_transcript, context, done));
    QVERIFY2(cleaned->ok(), qPrintable(QString::number(cleaned->status) + u' ' + cleaned->error));

    AWAIT(mode, Fetched<ModeRecord>,
          service.createMode(u"Action items"_s, u"List the action items as bullet points."_s, context, done));
    QVERIFY(mode->ok());
    QVERIFY(!mode->data->id.isEmpty());
    AWAIT(shaped, Processed, service.applyMode(m_transcript, mode->data->prompt, context, done));
    QVERIFY2(shaped->ok(), qPrintable(QString::number(shaped->status) + u' ' + shaped->error));

    NotePatch withClean;
    withClean.clean = cleaned->result;
    AWAIT(cleanSaved, Sent, service.patchNote(m_spokenNoteId, withClean, context, done));
    QVERIFY(cleanSaved->ok());
    // The mode output and mode name go in a patch of their own, so the read below also proves the
    // earlier patches were kept.
    NotePatch withMode;
    withMode.modeOutput = shaped->result;
    withMode.activeMode = mode->data->name;
    AWAIT(modeSaved, Sent, service.patchNote(m_spokenNoteId, withMode, context, done));
    QVERIFY(modeSaved->ok());

    // Every member sent came back, each PATCH leaving the others as they were.
    AWAIT(full, Fetched<NoteRecord>, service.getNote(m_spokenNoteId, context, done));
    QVERIFY(full->ok());
    const NoteRecord &note = *full->data;
    QCOMPARE(note.id, m_spokenNoteId);
    QCOMPARE(note.title, m_transcript.left(40));
    QCOMPARE(note.raw, m_transcript);
    QCOMPARE(note.clean, cleaned->result);
    QCOMPARE(note.modeOutput, shaped->result);
    QVERIFY(note.segments.has_value());
    // Segments are compared by count and by text, in order.
    QCOMPARE(note.segments->size(), heard->segments->size());
    for (qsizetype i = 0; i < note.segments->size(); ++i)
        QCOMPARE(note.segments->at(i).text, heard->segments->at(i).text);
    // relatedIds must be present, even if empty.
    QVERIFY(note.relatedIds.has_value());
    QVERIFY(!note.createdAt.isEmpty());

    // Enrichment follows every transcription.
    AWAIT(enriched, Fetched<Enrichment>, service.enrichNote(m_spokenNoteId, context, done));
    QVERIFY2(enriched->ok(), qPrintable(QString::number(enriched->status)));
}

void ClientZubdTest::enrichmentExtractsTodosOfTheNote()
{
    ServiceApi &service = m_first->service;

    AWAIT(created, Fetched<NoteRecord>, service.createNote(context, done));
    QVERIFY(created->ok());
    m_todoNoteId = created->data->id;
    NotePatch text;
    text.raw = todoNoteText;
    text.title = todoNoteTitle;
    text.durationSec = todoNoteSeconds;
    AWAIT(patched, Sent, service.patchNote(m_todoNoteId, text, context, done));
    QVERIFY(patched->ok());

    AWAIT(enriched, Fetched<Enrichment>, service.enrichNote(m_todoNoteId, context, done));
    QVERIFY2(enriched->ok(), qPrintable(QString::number(enriched->status)));
    QCOMPARE(enriched->data->todoCount, 1);

    AWAIT(todos, Fetched<QList<Todo>>, service.listTodos(context, done));
    QVERIFY(todos->ok());
    const auto fromNote = std::find_if(todos->data->begin(), todos->data->end(), [&](const Todo &todo) {
        return todo.note && todo.note->id == m_todoNoteId;
    });
    QVERIFY(fromNote != todos->data->end());
    QVERIFY2(fromNote->text.contains(u"call the bank"_s, Qt::CaseInsensitive), qPrintable(fromNote->text));
    QVERIFY(!fromNote->done);
    QCOMPARE(fromNote->note->title, todoNoteTitle);
    QVERIFY(!fromNote->folder.has_value());
}

// Needs the two notes of the earlier tests and no others, so it fails when run alone or after
// another note was added.
void ClientZubdTest::listsAndStatisticsAgree()
{
    ServiceApi &service = m_first->service;
    QVERIFY(!m_spokenNoteId.isEmpty());
    QVERIFY(!m_todoNoteId.isEmpty());

    AWAIT(notes, Fetched<QList<NoteRecord>>, service.listNotes(context, done));
    QVERIFY(notes->ok());
    QCOMPARE(notes->data->size(), 2);
    QStringList ids;
    for (qsizetype i = 0; i < notes->data->size(); ++i) {
        const NoteRecord &note = notes->data->at(i);
        ids.append(note.id);
        QVERIFY(!note.folderId.has_value());
        // Newest first, compared as createdAt strings.
        if (i > 0)
            QVERIFY2(note.createdAt <= notes->data->at(i - 1).createdAt, "notes are not newest first");
        // The spoken note's preview must be a non-empty prefix of its transcript.
        if (note.id == m_spokenNoteId)
            QVERIFY2(m_transcript.startsWith(note.preview) && !note.preview.isEmpty(), qPrintable(note.preview));
    }
    QVERIFY(ids.contains(m_spokenNoteId));
    QVERIFY(ids.contains(m_todoNoteId));

    AWAIT(before, Fetched<Stats>, service.getStats(context, done));
    QVERIFY(before->ok());
    QCOMPARE(before->data->totalNotes, qint64(2));
    // The total is the sum of both notes' durations: a 3-second recording plus 4 gives 7.
    QCOMPARE(before->data->totalSeconds, double(m_recording.durationSec + todoNoteSeconds));
    QCOMPARE(before->data->todosDone, qint64(0));

    AWAIT(added, Fetched<Todo>, service.createTodo(u"Water the plants"_s, context, done));
    QVERIFY(added->ok());
    QCOMPARE(added->data->text, u"Water the plants"_s);
    QVERIFY(!added->data->done);
    QVERIFY(!added->data->note.has_value());
    AWAIT(ticked, Sent, service.setTodoDone(added->data->id, true, context, done));
    QVERIFY(ticked->ok());
    AWAIT(after, Fetched<Stats>, service.getStats(context, done));
    QVERIFY(after->ok());
    QCOMPARE(after->data->todosDone, qint64(1));
    // Every throwback must point at one of this user's two notes.
    for (const Throwback &throwback : after->data->throwbacks)
        QVERIFY(ids.contains(throwback.id));

    AWAIT(todos, Fetched<QList<Todo>>, service.listTodos(context, done));
    QVERIFY(todos->ok());
    const auto listed = std::find_if(todos->data->begin(), todos->data->end(), [&](const Todo &todo) {
        return todo.id == added->data->id;
    });
    QVERIFY(listed != todos->data->end());
    QVERIFY(listed->done);
}

void ClientZubdTest::askCitesTheUsersOwnNotes()
{
    QVERIFY(!m_todoNoteId.isEmpty());

    AWAIT(answer, Answer,
          m_first->service.ask(u"What do I need to do about the bank?"_s, {}, std::nullopt, context, done));
    QVERIFY2(answer->ok(), qPrintable(QString::number(answer->status) + u' ' + answer->error));
    const QStringList cited = citedNoteIds(answer->answer);
    QVERIFY2(cited.contains(m_todoNoteId), qPrintable(answer->answer));
    for (const QString &id : cited)
        QVERIFY2(id == m_todoNoteId || id == m_spokenNoteId, qPrintable(id));

    // Within one note's own conversation, with the turn before it as history.
    const QList<AskMessage> history{{u"user"_s, u"What do I need to do about the bank?"_s},
                                    {u"assistant"_s, answer->answer}};
    AWAIT(inNote, Answer, m_first->service.ask(u"And when?"_s, history, m_todoNoteId, context, done));
    QVERIFY2(inNote->ok(), qPrintable(QString::number(inNote->status) + u' ' + inNote->error));
    for (const QString &id : citedNoteIds(inNote->answer))
        QCOMPARE(id, m_todoNoteId);
}

void ClientZubdTest::digestReviewsTheDay()
{
    AWAIT(digest, Digest, m_first->service.digest(context, done));
    QVERIFY2(digest->ok(), qPrintable(QString::number(digest->status) + u' ' + digest->error));
    QVERIFY(!digest->digest.trimmed().isEmpty());
}

void ClientZubdTest::foldersModesAndDictionaryFollowTheWrites()
{
    ServiceApi &service = m_first->service;
    QVERIFY(!m_spokenNoteId.isEmpty());

    AWAIT(folder, Fetched<Folder>, service.createFolder(u"Work"_s, context, done));
    QVERIFY(folder->ok());
    const QString folderId = folder->data->id;
    QCOMPARE(folder->data->name, u"Work"_s);
    // A new folder has all three switches on; only ExtractTodos is turned off below, so the other
    // two must stay on.
    QVERIFY(folder->data->extractTodos && folder->data->includeInAsk && folder->data->autoLink);
    AWAIT(renamed, Sent, service.renameFolder(folderId, u"Office"_s, context, done));
    QVERIFY(renamed->ok());
    AWAIT(switched, Sent, service.setFolderSwitch(folderId, FolderSwitch::ExtractTodos, false, context, done));
    QVERIFY(switched->ok());
    AWAIT(folders, Fetched<QList<Folder>>, service.listFolders(context, done));
    QVERIFY(folders->ok());
    QCOMPARE(folders->data->size(), 1);
    QCOMPARE(folders->data->first().name, u"Office"_s);
    QVERIFY(!folders->data->first().extractTodos);
    QVERIFY(folders->data->first().includeInAsk && folders->data->first().autoLink);

    // Outer none: the note was not listed; inner none: it is in no folder.
    const auto folderOfSpokenNote = [&]() -> std::optional<std::optional<QString>> {
        // Lists the notes afresh on each call, so it sees the state after the move or the delete.
        const auto notes = awaitReply<Fetched<QList<NoteRecord>>>([&](const QObject *context, auto done) {
            service.listNotes(context, done);
        });
        if (!notes || !notes->data)
            return std::nullopt;
        for (const NoteRecord &note : *notes->data) {
            if (note.id == m_spokenNoteId)
                return note.folderId;
        }
        return std::nullopt;
    };
    NotePatch move;
    move.folderId = std::optional<QString>(folderId);
    AWAIT(moved, Sent, service.patchNote(m_spokenNoteId, move, context, done));
    QVERIFY(moved->ok());
    const auto filed = folderOfSpokenNote();
    QVERIFY(filed.has_value());
    // The outer value shows the note was listed, and the inner one must equal the folder id.
    QVERIFY(*filed == folderId);

    // Deleting the folder unfiles its notes.
    AWAIT(removed, Sent, service.deleteFolder(folderId, context, done));
    QVERIFY(removed->ok());
    const auto unfiled = folderOfSpokenNote();
    QVERIFY(unfiled.has_value());
    QVERIFY(!unfiled->has_value());

    // Create, update name and prompt, then delete; the recording test's mode is still there, so
    // the list is searched by id.
    AWAIT(mode, Fetched<ModeRecord>, service.createMode(u"Ideas"_s, u"Collect the ideas."_s, context, done));
    QVERIFY(mode->ok());
    AWAIT(updated, Sent,
          service.updateMode(mode->data->id, u"Bright ideas"_s, u"Collect every idea."_s, context, done));
    QVERIFY(updated->ok());
    AWAIT(modes, Fetched<QList<ModeRecord>>, service.listModes(context, done));
    QVERIFY(modes->ok());
    const auto stored = std::find_if(modes->data->begin(), modes->data->end(), [&](const ModeRecord &m) {
        return m.id == mode->data->id;
    });
    QVERIFY(stored != modes->data->end());
    QCOMPARE(stored->name, u"Bright ideas"_s);
    QCOMPARE(stored->prompt, u"Collect every idea."_s);
    AWAIT(modeGone, Sent, service.deleteMode(mode->data->id, context, done));
    QVERIFY(modeGone->ok());
    AWAIT(modesAfter, Fetched<QList<ModeRecord>>, service.listModes(context, done));
    QVERIFY(modesAfter->ok());
    // The deleted mode must be gone, whatever other modes remain.
    for (const ModeRecord &m : *modesAfter->data)
        QVERIFY(m.id != mode->data->id);

    // Two misheard spellings for one target word, expected back in the same order.
    const QStringList misheard{u"cooper net ease"_s, u"cube and eighties"_s};
    AWAIT(entry, Fetched<DictionaryEntry>, service.addDictionaryEntry(u"Kubernetes"_s, misheard, context, done));
    QVERIFY(entry->ok());
    QCOMPARE(entry->data->target, u"Kubernetes"_s);
    QCOMPARE(entry->data->replacements, misheard);
    AWAIT(words, Fetched<QList<DictionaryEntry>>, service.listDictionary(context, done));
    QVERIFY(words->ok());
    // The dictionary was empty before this, so exactly one entry is expected.
    QCOMPARE(words->data->size(), 1);
    QCOMPARE(words->data->first().id, entry->data->id);
    AWAIT(forgotten, Sent, service.deleteDictionaryEntry(entry->data->id, context, done));
    QVERIFY(forgotten->ok());
    AWAIT(wordsAfter, Fetched<QList<DictionaryEntry>>, service.listDictionary(context, done));
    QVERIFY(wordsAfter->ok());
    QVERIFY(wordsAfter->data->isEmpty());
}

void ClientZubdTest::anotherUserCannotReachTheNotes()
{
    // Runs last: it needs the spoken note, and the second account signs up with a new address.
    QVERIFY(!m_spokenNoteId.isEmpty());
    Client second(m_zubd.baseUrl());

    AWAIT(signup, SignupOutcome, second.service.signup(u"Bob"_s, secondEmail, password, context, done));
    QVERIFY(signup->kind == SignupOutcome::Kind::Created);
    AWAIT(login, LoginResult, ::tokenLogin(second.api, second.tokens, secondEmail, password, context, done));
    QVERIFY2(login->ok, qPrintable(login->error));
    // The two accounts must hold different tokens.
    QVERIFY(second.tokens.token() != m_first->tokens.token());

    AWAIT(read, Fetched<NoteRecord>, second.service.getNote(m_spokenNoteId, context, done));
    QVERIFY(read->replied);
    // Another user's note answers 404, as if it did not exist.
    QCOMPARE(read->status, 404);
    QVERIFY(!read->ok());

    // A rename, a note-scoped question and a delete all get the same 404, and the note is checked
    // unchanged afterwards.
    NotePatch rename;
    rename.title = u"Taken over"_s;
    AWAIT(patched, Sent, second.service.patchNote(m_spokenNoteId, rename, context, done));
    QCOMPARE(patched->status, 404);
    AWAIT(asked, Answer, second.service.ask(u"What is in it?"_s, {}, m_spokenNoteId, context, done));
    QCOMPARE(asked->status, 404);
    QVERIFY(asked->answer.isEmpty());
    AWAIT(deleted, Sent, second.service.deleteNote(m_spokenNoteId, context, done));
    QCOMPARE(deleted->status, 404);

    AWAIT(notes, Fetched<QList<NoteRecord>>, second.service.listNotes(context, done));
    QVERIFY(notes->ok());
    QVERIFY(notes->data->isEmpty());
    AWAIT(todos, Fetched<QList<Todo>>, second.service.listTodos(context, done));
    QVERIFY(todos->ok());
    QVERIFY(todos->data->isEmpty());
    // The question that cited the bank note for the first user must cite nothing for the second.
    AWAIT(answer, Answer,
          second.service.ask(u"What do I need to do about the bank?"_s, {}, std::nullopt, context, done));
    QVERIFY(answer->ok());
    QVERIFY2(citedNoteIds(answer->answer).isEmpty(), qPrintable(answer->answer));

    // The first user's note is untouched.
    AWAIT(own, Fetched<NoteRecord>, m_first->service.getNote(m_spokenNoteId, context, done));
    QVERIFY(own->ok());
    QCOMPARE(own->data->title, m_transcript.left(40));

    // Enriching another user's note gets the same 404.
    AWAIT(enriched, Fetched<Enrichment>, second.service.enrichNote(m_spokenNoteId, context, done));
    QCOMPARE(enriched->status, 404);
}

QTEST_GUILESS_MAIN(ClientZubdTest)
#include "tst_clientzubd.moc"
