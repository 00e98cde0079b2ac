/*
 * Tests ServiceApi against a FakeService through a real NetworkApiClient. Each test builds a fresh
 * Harness and scripts or records requests on the fake. It then calls one ServiceApi method with a
 * null context object and blocks in awaitResult until that method's callback runs. The endpoints
 * table pairs each call with the HTTP method, raw path, encoded query and JSON body the fake must
 * record, plus the bearer header taken from the token store. The other tables feed chosen statuses
 * and bodies back and check how replies become Fetched, Processed and Transcription values: which
 * fields default, which entries are dropped and when ok() is false.
 */
#include "tests/support/fakeservice.h"
#include "tests/support/fakestores.h"
#include "tests/ui/service/fetchwait.h"
#include "ui/service/networkapiclient.h"
#include "ui/service/serviceapi.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;

using Call = std::function<void(ServiceApi &, const QObject *, std::function<void()>)>;
// Registers Call with the meta-type system so QTest data columns can store and QFETCH can return
// the per-row lambdas.
Q_DECLARE_METATYPE(Call)

namespace {
// Wraps a typed call so that the table only says what to call.
template<typename R>
auto finished(std::function<void()> done)
{
    // Discards the typed reply, so every row can hand its method a callback of the right signature
    // that still ends in the same void done.
    return [done](const R &) {
        done();
    };
}

// Members are initialized in declaration order, and each later one takes references to earlier
// ones: the client needs the fake's base URL and the token store, and the api needs the client.
// Reordering them would hand over objects not yet constructed. Destruction runs in reverse, so the
// api goes before the client it uses.
struct Harness
{
    FakeService fake;
    MemoryTokenStore tokens;
    NetworkApiClient client{fake.baseUrl(), tokens, QString()};
    ServiceApi api{client};
};
} // namespace

class ServiceApiTest : public QObject
{
    Q_OBJECT

private slots:
    void endpoints_data();
    void endpoints();
    void folderSwitches_data();
    void folderSwitches();
    void resourceReplies_data();
    void resourceReplies();
    void searchReplies_data();
    void searchReplies();
    void processingReplies_data();
    void processingReplies();
    void transcribeUpload();
};

void ServiceApiTest::endpoints_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("rawPath");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("body"); // empty: no body and no content type

    // The query parameter comes last so most rows can leave it out, but it is streamed before body
    // to match the column order declared above; swapping the stream order would put values in the
    // wrong columns.
    auto row = [](const char *name, Call call, const char *method, const char *path, const QByteArray &body,
                  const QString &query = {}) {
        QTest::newRow(name) << call << QByteArray(method) << QByteArray(path) << query << body;
    };
    using D = std::function<void()>;
    row("profile",
        [](ServiceApi &a, const QObject *c, D d) {
            a.getProfile(c, finished<Fetched<UserProfile>>(d));
        },
        "GET", "/api/me", {});
    row(
        "hotkey",
        [](ServiceApi &a, const QObject *c, D d) {
            a.setHotkey(u"F5"_s, c, finished<Sent>(d));
        },
        "PATCH", "/api/me", R"({"hotkey":"F5"})");
    row(
        "onboarded",
        [](ServiceApi &a, const QObject *c, D d) {
            a.markOnboarded(c, finished<Sent>(d));
        },
        "PATCH", "/api/me", R"({"onboarded":true})");
    row("stats",
        [](ServiceApi &a, const QObject *c, D d) {
            a.getStats(c, finished<Fetched<Stats>>(d));
        },
        "GET", "/api/stats", {});
    row("notes",
        [](ServiceApi &a, const QObject *c, D d) {
            a.listNotes(c, finished<Fetched<QList<NoteRecord>>>(d));
        },
        "GET", "/api/notes", {});
    row(
        "search notes",
        [](ServiceApi &a, const QObject *c, D d) {
            // The search text mixes a non-ASCII letter, spaces, an ampersand and a slash. The
            // expected query shows each one percent-encoded (é as its UTF-8 bytes %C3%A9, & as
            // %26, / as %2F), so the term stays a single q value and cannot split the query.
            a.searchNotes(u"légal & co/2"_s, c, finished<Fetched<QList<NoteSearchHit>>>(d));
        },
        "GET", "/api/notes/search", {}, u"q=l%C3%A9gal%20%26%20co%2F2"_s);
    row(
        "create note",
        [](ServiceApi &a, const QObject *c, D d) {
            a.createNote(c, finished<Fetched<NoteRecord>>(d));
        },
        "POST", "/api/notes", R"({"title":"Untitled"})");
    row("note",
        [](ServiceApi &a, const QObject *c, D d) {
            a.getNote(u"n1"_s, c, finished<Fetched<NoteRecord>>(d));
        },
        "GET", "/api/notes/n1", {});
    row("note id encoded",
        [](ServiceApi &a, const QObject *c, D d) {
            // An id holding "../", a space and "?" must arrive as one encoded path segment.
            // Compared against rawPath, which is the undecoded path, this shows it can neither
            // climb to another route nor start a query string.
            a.getNote(u"../a b?x"_s, c, finished<Fetched<NoteRecord>>(d));
        },
        "GET", "/api/notes/..%2Fa%20b%3Fx", {});
    row(
        "patch transcript",
        [](ServiceApi &a, const QObject *c, D d) {
            NotePatch p;
            p.raw = u"hello there"_s;
            p.title = u"Hello"_s;
            p.durationSec = 12;
            // The second segment has no speaker, and the expected JSON leaves the speaker key out
            // for it rather than sending null.
            p.segments = QList<TranscriptSegment>{{u"hello"_s, u"SPEAKER_1"_s}, {u"there"_s, std::nullopt}};
            a.patchNote(u"n1"_s, p, c, finished<Sent>(d));
        },
        "PATCH", "/api/notes/n1",
        R"({"raw":"hello there","title":"Hello","durationSec":12,"segments":[{"text":"hello","speaker":"SPEAKER_1"},{"text":"there"}]})");
    row(
        "patch mode output",
        [](ServiceApi &a, const QObject *c, D d) {
            NotePatch p;
            p.modeOutput = u"- a"_s;
            p.activeMode = u"Meeting"_s;
            a.patchNote(u"n1"_s, p, c, finished<Sent>(d));
        },
        "PATCH", "/api/notes/n1", R"({"modeOutput":"- a","activeMode":"Meeting"})");
    row(
        "unfile note",
        [](ServiceApi &a, const QObject *c, D d) {
            NotePatch p;
            // Assigning an empty optional yields "folderId":null in the body. Fields never
            // assigned, as in the other patch rows, are absent from the JSON altogether.
            p.folderId = std::optional<QString>();
            a.patchNote(u"n1"_s, p, c, finished<Sent>(d));
        },
        "PATCH", "/api/notes/n1", R"({"folderId":null})");
    row("delete note",
        [](ServiceApi &a, const QObject *c, D d) {
            a.deleteNote(u"n1"_s, c, finished<Sent>(d));
        },
        "DELETE", "/api/notes/n1", {});
    row("enrich",
        [](ServiceApi &a, const QObject *c, D d) {
            a.enrichNote(u"n1"_s, c, finished<Fetched<Enrichment>>(d));
        },
        "POST", "/api/notes/n1/enrich", {});
    row("folders",
        [](ServiceApi &a, const QObject *c, D d) {
            a.listFolders(c, finished<Fetched<QList<Folder>>>(d));
        },
        "GET", "/api/folders", {});
    row(
        "create folder",
        [](ServiceApi &a, const QObject *c, D d) {
            a.createFolder(u"Work"_s, c, finished<Fetched<Folder>>(d));
        },
        "POST", "/api/folders", R"({"name":"Work"})");
    row(
        "rename folder",
        [](ServiceApi &a, const QObject *c, D d) {
            a.renameFolder(u"f1"_s, u"Home"_s, c, finished<Sent>(d));
        },
        "PATCH", "/api/folders/f1", R"({"name":"Home"})");
    row(
        "folder switch",
        [](ServiceApi &a, const QObject *c, D d) {
            // The FolderSwitch value picks the JSON key, here includeInAsk, and the boolean
            // becomes its value; only that one key is sent.
            a.setFolderSwitch(u"f1"_s, FolderSwitch::IncludeInAsk, false, c, finished<Sent>(d));
        },
        "PATCH", "/api/folders/f1", R"({"includeInAsk":false})");
    row("delete folder",
        [](ServiceApi &a, const QObject *c, D d) {
            a.deleteFolder(u"f1"_s, c, finished<Sent>(d));
        },
        "DELETE", "/api/folders/f1", {});
    row("modes",
        [](ServiceApi &a, const QObject *c, D d) {
            a.listModes(c, finished<Fetched<QList<ModeRecord>>>(d));
        },
        "GET", "/api/modes", {});
    row(
        "create mode",
        [](ServiceApi &a, const QObject *c, D d) {
            a.createMode(u"Ideas"_s, u"List ideas"_s, c, finished<Fetched<ModeRecord>>(d));
        },
        "POST", "/api/modes", R"({"name":"Ideas","prompt":"List ideas"})");
    row(
        "update mode",
        [](ServiceApi &a, const QObject *c, D d) {
            a.updateMode(u"m1"_s, u"Ideas"_s, u"P"_s, c, finished<Sent>(d));
        },
        "PATCH", "/api/modes/m1", R"({"name":"Ideas","prompt":"P"})");
    row("delete mode",
        [](ServiceApi &a, const QObject *c, D d) {
            a.deleteMode(u"m1"_s, c, finished<Sent>(d));
        },
        "DELETE", "/api/modes/m1", {});
    row("todos",
        [](ServiceApi &a, const QObject *c, D d) {
            a.listTodos(c, finished<Fetched<QList<Todo>>>(d));
        },
        "GET", "/api/todos", {});
    row(
        "create todo",
        [](ServiceApi &a, const QObject *c, D d) {
            a.createTodo(u"Call Bo"_s, c, finished<Fetched<Todo>>(d));
        },
        "POST", "/api/todos", R"({"text":"Call Bo"})");
    row(
        "todo done",
        [](ServiceApi &a, const QObject *c, D d) {
            a.setTodoDone(u"t1"_s, true, c, finished<Sent>(d));
        },
        "PATCH", "/api/todos/t1", R"({"done":true})");
    row("delete todo",
        [](ServiceApi &a, const QObject *c, D d) {
            a.deleteTodo(u"t1"_s, c, finished<Sent>(d));
        },
        "DELETE", "/api/todos/t1", {});
    row("dictionary",
        [](ServiceApi &a, const QObject *c, D d) {
            a.listDictionary(c, finished<Fetched<QList<DictionaryEntry>>>(d));
        },
        "GET", "/api/dictionary", {});
    row(
        "add word",
        [](ServiceApi &a, const QObject *c, D d) {
            a.addDictionaryEntry(u"Kubernetes"_s, {u"cube nets"_s}, c, finished<Fetched<DictionaryEntry>>(d));
        },
        "POST", "/api/dictionary", R"({"target":"Kubernetes","replacements":["cube nets"]})");
    row(
        "delete word",
        [](ServiceApi &a, const QObject *c, D d) {
            // Unlike the other deletes, the dictionary entry's id travels in the query string on
            // the collection path, with no body.
            a.deleteDictionaryEntry(u"d1"_s, c, finished<Sent>(d));
        },
        "DELETE", "/api/dictionary", {}, u"id=d1"_s);
    row(
        "delete word encoded",
        [](ServiceApi &a, const QObject *c, D d) {
            // The id's & and = are encoded as %26 and %3D, so the whole id stays one query value
            // instead of adding parameters.
            a.deleteDictionaryEntry(u"a&b=c"_s, c, finished<Sent>(d));
        },
        "DELETE", "/api/dictionary", {}, u"id=a%26b%3Dc"_s);
    row(
        "clean",
        [](ServiceApi &a, const QObject *c, D d) {
            // Cleaning and applying a mode share one route; only the "mode" field tells them
            // apart, and modePrompt is sent only by applyMode.
            a.cleanTranscript(u"um hi"_s, c, finished<Processed>(d));
        },
        "POST", "/api/process", R"({"transcript":"um hi","mode":"clean"})");
    row(
        "mode",
        [](ServiceApi &a, const QObject *c, D d) {
            a.applyMode(u"hi"_s, u"Bullets"_s, c, finished<Processed>(d));
        },
        "POST", "/api/process", R"({"transcript":"hi","mode":"mode","modePrompt":"Bullets"})");
    row(
        "ask in note",
        [](ServiceApi &a, const QObject *c, D d) {
            // Each history pair becomes an object with role and text, kept in the given order, and
            // noteId is added because a note is given.
            a.ask(u"why?"_s, {{u"user"_s, u"what?"_s}, {u"assistant"_s, u"Couldn't answer"_s}}, u"n1"_s, c,
                  finished<Answer>(d));
        },
        "POST", "/api/ask",
        R"({"question":"why?","history":[{"role":"user","text":"what?"},{"role":"assistant","text":"Couldn't answer"}],"noteId":"n1"})");
    row(
        "ask",
        [](ServiceApi &a, const QObject *c, D d) {
            // With no note the noteId key is left out entirely, while an empty history is still
            // sent as an empty array.
            a.ask(u"q"_s, {}, std::nullopt, c, finished<Answer>(d));
        },
        "POST", "/api/ask", R"({"question":"q","history":[]})");
    row("digest",
        [](ServiceApi &a, const QObject *c, D d) {
            a.digest(c, finished<Digest>(d));
        },
        "POST", "/api/digest", {});
}

// Runs one endpoints row and checks that exactly one request reached the fake, with the row's
// method, path, query, auth header and body. The fake needs no scripted reply here, since only the
// finished callback matters.
void ServiceApiTest::endpoints()
{
    QFETCH(Call, call);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, rawPath);
    QFETCH(QString, query);
    QFETCH(QByteArray, body);

    Harness h;
    // The stored token "tok" is what the Authorization check below expects as "Bearer tok".
    QVERIFY(h.tokens.setToken(u"tok"_s));
    // finish(true) is the only value ever passed, so done holds true only if the method's callback
    // actually ran.
    const auto done = awaitResult<bool>([&](auto finish) {
        call(h.api, nullptr, [finish] {
            finish(true);
        });
    });
    QVERIFY(done);
    QCOMPARE(h.fake.requests().size(), 1);
    const RecordedRequest &sent = h.fake.requests().first();
    QCOMPARE(sent.method, method);
    QCOMPARE(sent.rawPath, rawPath);
    // The query is taken FullyEncoded, which is why the table's expected queries are written with
    // percent-encoding.
    QCOMPARE(sent.query.query(QUrl::FullyEncoded), query);
    QCOMPARE(sent.header("Authorization"), QByteArray("Bearer tok"));
    if (body.isEmpty()) {
        QVERIFY(sent.body.isEmpty());
        QVERIFY(!sent.hasHeader("Content-Type"));
    } else {
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        // Comparing parsed documents rather than bytes ignores key order and whitespace in the
        // body.
        QCOMPARE(QJsonDocument::fromJson(sent.body), QJsonDocument::fromJson(body));
    }
}

// Every switch reads as true when its key is absent, null or not a boolean. Only an explicit false
// turns it off, and each key is read on its own: in "mixed", autoLink is missing and so stays
// true.
void ServiceApiTest::folderSwitches_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<bool>("extractTodos");
    QTest::addColumn<bool>("includeInAsk");
    QTest::addColumn<bool>("autoLink");

    QTest::newRow("absent") << QByteArray(R"({"id":"f1","name":"Work"})") << true << true << true;
    QTest::newRow("null") << QByteArray(
        R"({"id":"f1","name":"Work","extractTodos":null,"includeInAsk":null,"autoLink":null})")
                          << true << true << true;
    QTest::newRow("false") << QByteArray(
        R"({"id":"f1","name":"Work","extractTodos":false,"includeInAsk":false,"autoLink":false})")
                           << false << false << false;
    QTest::newRow("wrong types") << QByteArray(
        R"({"id":"f1","name":"Work","extractTodos":0,"includeInAsk":"no","autoLink":[]})")
                                 << true << true << true;
    QTest::newRow("mixed") << QByteArray(R"({"id":"f1","name":"Work","extractTodos":true,"includeInAsk":false})")
                           << true << false << true;
}

void ServiceApiTest::folderSwitches()
{
    QFETCH(QByteArray, folder);
    QFETCH(bool, extractTodos);
    QFETCH(bool, includeInAsk);
    QFETCH(bool, autoLink);

    Harness h;
    // The folder object is wrapped in a data array, the envelope the list calls read.
    h.fake.on("GET", u"/api/folders"_s).reply(200, "{\"data\":[" + folder + "]}");
    const auto reply = awaitResult<Fetched<QList<Folder>>>([&](auto done) {
        h.api.listFolders(nullptr, done);
    });
    QVERIFY(reply && reply->ok());
    QCOMPARE(reply->data->size(), 1);
    const Folder &f = reply->data->first();
    QCOMPARE(f.name, u"Work"_s);
    QCOMPARE(f.extractTodos, extractTodos);
    QCOMPARE(f.includeInAsk, includeInAsk);
    QCOMPARE(f.autoLink, autoLink);
}

// Only objects with a string id survive as records. ok() is false when data is missing or not an
// array, when the body is not JSON or is a top-level array, and on an error status even if the
// body holds valid data.
void ServiceApiTest::resourceReplies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("ids");

    QTest::newRow("list")
        << 200
        << QByteArray(
               R"({"data":[{"id":"a1","title":"A","createdAt":"2024-01-01T00:00:00Z","folderId":null},{"id":"b2"}]})")
        << true << QStringList{u"a1"_s, u"b2"_s};
    // Of the six entries, the number, the string, the null, the object without an id and the one
    // whose id is a number are all dropped. c3 is kept although its title is a number, so a bad
    // optional field does not cost the record.
    QTest::newRow("entries that are not records are dropped")
        << 200 << QByteArray(R"({"data":[1,"x",null,{"title":"no id"},{"id":7},{"id":"c3","title":5}]})") << true
        << QStringList{u"c3"_s};
    QTest::newRow("empty list") << 200 << QByteArray(R"({"data":[]})") << true << QStringList{};
    QTest::newRow("data not a list") << 200 << QByteArray(R"({"data":{"id":"a1"}})") << false << QStringList{};
    QTest::newRow("no data") << 200 << QByteArray(R"({"notes":[]})") << false << QStringList{};
    QTest::newRow("not json") << 200 << QByteArray("<html>") << false << QStringList{};
    QTest::newRow("json array body") << 200 << QByteArray(R"([{"id":"a1"}])") << false << QStringList{};
    // With status 500 no records come back even though the body has a well-formed data array.
    QTest::newRow("error status with data") << 500 << QByteArray(R"({"data":[{"id":"a1"}]})") << false << QStringList{};
}

void ServiceApiTest::resourceReplies()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QStringList, ids);

    Harness h;
    h.fake.on("GET", u"/api/notes"_s).reply(status, body);
    const auto reply = awaitResult<Fetched<QList<NoteRecord>>>([&](auto done) {
        h.api.listNotes(nullptr, done);
    });
    QVERIFY(reply);
    // Every row scripts a reply, so replied holds in each; the status is passed through whatever
    // ok() decides.
    QVERIFY(reply->replied);
    QCOMPARE(reply->status, status);
    QCOMPARE(reply->ok(), ok);
    QStringList got;
    if (reply->data) {
        for (const NoteRecord &note : *reply->data)
            got.append(note.id);
    }
    QCOMPARE(got, ids);
    // Only the "list" row starts with a1. Its explicit null folderId must come back disengaged,
    // and its missing preview as an empty string.
    if (reply->data && !ids.isEmpty() && ids.first() == u"a1"_s) {
        const NoteRecord &first = reply->data->first();
        QCOMPARE(first.title, u"A"_s);
        QVERIFY(!first.folderId);
        QVERIFY(first.preview.isEmpty());
    }
}

void ServiceApiTest::searchReplies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("snippets");

    // Hits keep the reply's order (b2 before a1) and are not re-sorted, so the server's ranking
    // reaches the caller unchanged.
    QTest::newRow("matches in rank order")
        << 200
        << QByteArray(
               R"({"data":[{"id":"b2","title":"B","createdAt":"2024-01-01T00:00:00Z","preview":"p","folderId":"f1","snippet":"the legal team"},{"id":"a1","snippet":"legal"}]})")
        << true << QStringList{u"b2"_s, u"a1"_s} << QStringList{u"the legal team"_s, u"legal"_s};
    QTest::newRow("snippet missing or not text")
        << 200 << QByteArray(R"({"data":[{"id":"a1"},{"id":"c3","snippet":4}]})") << true
        << QStringList{u"a1"_s, u"c3"_s} << QStringList{QString(), QString()};
    QTest::newRow("entries without an id dropped")
        << 200 << QByteArray(R"({"data":[{"snippet":"x"},{"id":"a1","snippet":"y"}]})") << true << QStringList{u"a1"_s}
        << QStringList{u"y"_s};
    QTest::newRow("nothing found") << 200 << QByteArray(R"({"data":[]})") << true << QStringList{} << QStringList{};
    // An error status with an error body gives ok() false and no hits.
    QTest::newRow("no such route") << 404 << QByteArray(R"({"error":"Not found"})") << false << QStringList{}
                                   << QStringList{};
}

void ServiceApiTest::searchReplies()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, snippets);

    Harness h;
    h.fake.on("GET", u"/api/notes/search"_s).reply(status, body);
    const auto reply = awaitResult<Fetched<QList<NoteSearchHit>>>([&](auto done) {
        h.api.searchNotes(u"legal"_s, nullptr, done);
    });
    QVERIFY(reply);
    QCOMPARE(reply->status, status);
    QCOMPARE(reply->ok(), ok);
    QStringList gotIds;
    QStringList gotSnippets;
    // value_or lets rows that produced no data fall through with empty id and snippet lists.
    for (const NoteSearchHit &hit : reply->data.value_or(QList<NoteSearchHit>())) {
        gotIds.append(hit.note.id);
        gotSnippets.append(hit.snippet);
    }
    QCOMPARE(gotIds, ids);
    QCOMPARE(gotSnippets, snippets);
    // Only the first row starts with b2; it checks that the note fields besides the id and snippet
    // are parsed too, including a present folderId.
    if (!ids.isEmpty() && ids.first() == u"b2"_s) {
        QCOMPARE(reply->data->first().note.title, u"B"_s);
        QCOMPARE(reply->data->first().note.folderId, std::optional<QString>(u"f1"_s));
    }
}

void ServiceApiTest::processingReplies_data()
{
    QTest::addColumn<int>("status"); // 0: no reply
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("error");

    QTest::newRow("result") << 200 << QByteArray(R"({"result":"Clean."})") << true << true << u"Clean."_s << QString();
    // An empty result string counts as answered but not ok.
    QTest::newRow("empty result") << 200 << QByteArray(R"({"result":""})") << true << false << QString() << QString();
    QTest::newRow("error text on 500") << 500 << QByteArray(R"({"error":"Model unavailable"})") << true << false
                                       << QString() << u"Model unavailable"_s;
    // On an error status the result text is still parsed and exposed, yet ok() stays false.
    QTest::newRow("result on error status")
        << 502 << QByteArray(R"({"result":"x"})") << true << false << u"x"_s << QString();
    // A result that is an object rather than a string leaves result empty and ok() false.
    QTest::newRow("result of wrong type")
        << 200 << QByteArray(R"({"result":{"text":"x"}})") << true << false << QString() << QString();
    // A body that is not JSON counts as not answered, the same as the no-reply row below.
    QTest::newRow("html") << 200 << QByteArray("<html>") << false << false << QString() << QString();
    QTest::newRow("no reply") << 0 << QByteArray() << false << false << QString() << QString();
}

void ServiceApiTest::processingReplies()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, answered);
    QFETCH(bool, ok);
    QFETCH(QString, result);
    QFETCH(QString, error);

    Harness h;
    // Status 0 in the table selects a route that never replies; any other status sends the row's
    // body with that status.
    if (status == 0)
        h.fake.on("POST", u"/api/process"_s).noReply();
    else
        h.fake.on("POST", u"/api/process"_s).reply(status, body);
    const auto reply = awaitResult<Processed>([&](auto done) {
        h.api.cleanTranscript(u"t"_s, nullptr, done);
    });
    QVERIFY(reply);
    QCOMPARE(reply->answered, answered);
    QCOMPARE(reply->ok(), ok);
    QCOMPARE(reply->result, result);
    QCOMPARE(reply->error, error);
}

void ServiceApiTest::transcribeUpload()
{
    Harness h;
    // The reply body is given as a QJsonObject here rather than raw bytes, holding one segment
    // with a speaker.
    h.fake.on("POST", u"/api/transcribe"_s)
        .reply(200,
               QJsonObject{
                   {u"transcript"_s, u"hello"_s},
                   {u"segments"_s, QJsonArray{QJsonObject{{u"text"_s, u"hello"_s}, {u"speaker"_s, u"SPEAKER_0"_s}}}}});
    // The explicit length of 10 keeps the bytes after the embedded zero byte, which construction
    // from a plain C string would cut off; the upload must carry all ten bytes.
    const QByteArray audio("\x1a\x45\xdf\xa3\x00\x01opus", 10);
    const auto reply = awaitResult<Transcription>([&](auto done) {
        h.api.transcribe(audio, u"recording.webm"_s, "audio/webm;codecs=opus", nullptr, done);
    });
    QVERIFY(reply && reply->answered);
    QCOMPARE(reply->transcript, u"hello"_s);
    QVERIFY(reply->segments);
    QCOMPARE(reply->segments->first().speaker, std::optional<QString>(u"SPEAKER_0"_s));

    // The upload must be multipart with exactly one part named "audio", carrying the given file
    // name, content type and audio bytes unchanged.
    const auto sent = h.fake.last("POST", u"/api/transcribe"_s);
    QVERIFY(sent->header("Content-Type").startsWith("multipart/form-data; boundary="));
    QCOMPARE(sent->parts.size(), 1);
    QCOMPARE(sent->parts[0].name, QByteArray("audio"));
    QCOMPARE(sent->parts[0].fileName, QByteArray("recording.webm"));
    QCOMPARE(sent->parts[0].contentType, QByteArray("audio/webm;codecs=opus"));
    QCOMPARE(sent->parts[0].data, audio);
}

// A GUI-less main still runs an event loop, which the asynchronous network replies awaited above
// depend on.
QTEST_GUILESS_MAIN(ServiceApiTest)
#include "tst_serviceapi.moc"
