// The Search view's matching and its controller over a workspace on the loopback
// FakeService: what is searched, what is not, and that results follow the notes list.
#include "tests/ui/workspace/listviewhelpers.h"
#include "ui/workspace/frame/navigation.h"
#include "ui/workspace/views/search/searchcontroller.h"
#include "ui/workspace/views/search/searchrules.h"
#include "tests/support/workspacefixture.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Each test note gets the fixed date "Monday", and any field not given stays default.
ws::Note note(const QString &id, const QString &title, const QString &raw)
{
    ws::Note n;
    n.id = id;
    n.title = title;
    n.raw = raw;
    n.date = u"Monday"_s;
    return n;
}

QList<ws::Note> sampleNotes()
{
    // "saffron" appears only in the cleaned text and the mode output, never in the raw text or
    // title, which the "cleaned text is not searched" row relies on.
    ws::Note cleaned = note(u"c"_s, u"Groceries"_s, u"eggs and milk"_s);
    cleaned.clean = u"Eggs, milk and saffron."_s;
    cleaned.modeOutput = u"- buy saffron"_s;
    return {note(u"a"_s, u"Weekly meeting notes"_s, u"we talked about the roadmap"_s),
            note(u"b"_s, QString(), u"Call Meeting room support"_s), cleaned,
            note(u"d"_s, u"Idea"_s, u"nospaceshere"_s), note(u"e"_s, u"Straße"_s, u"ÄRGER im Büro"_s)};
}

struct Fixture : WorkspaceFixture
{
    SearchController search;
    // Held in an optional so the tester can be built in the constructor body after bind(). It then
    // checks the results model's consistency on every change and reports problems as QtTest
    // failures.
    std::optional<QAbstractItemModelTester> tester;

    explicit Fixture(bool withService = false)
    {
        // With the service, the controller also receives the service and the fake clock, which is
        // passed twice; without it, the controller searches the local list only.
        if (withService)
            search.bind({*workspace.notes(), workspace, &context.service(), &time, &time});
        else
            search.bind({*workspace.notes(), workspace});
        tester.emplace(search.results(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
};

const QString SearchPath = u"/api/notes/search"_s;

// A search match as the service sends it: a note list entry and its snippet.
QJsonObject hit(const QString &id, const QString &title, const QString &snippet)
{
    // The preview differs from the snippet, so the tests can tell that a service match's row shows
    // the snippet.
    return {{u"id"_s, id},
            {u"title"_s, title},
            {u"createdAt"_s, u"2024-03-12T09:00:00Z"_s},
            {u"preview"_s, QString(u"Start of "_s + id)},
            {u"folderId"_s, QJsonValue::Null},
            {u"snippet"_s, snippet}};
}

// "Legal review" matches "le" and "legal" by its title; "Friday call" holds the word only
// beyond its preview.
QList<ws::Note> searchNotes()
{
    return {note(u"a"_s, u"Legal review"_s, u"short"_s), note(u"b"_s, u"Friday call"_s, u"we spoke about"_s)};
}

// The service's matches by query, best first.
FakeReply searchReply(const RecordedRequest &request)
{
    // "legal" returns a, c and b, best first, where c is not in the local list; "le" returns only
    // b; any other query returns no matches.
    const QString q = request.query.queryItemValue(u"q"_s);
    QJsonArray hits;
    if (q == u"legal"_s) {
        hits = {hit(u"a"_s, u"Legal review"_s, u"Legal review"_s),
                hit(u"c"_s, u"Unloaded"_s, u"and then legal said no"_s),
                hit(u"b"_s, u"Friday call"_s, u"the legal team on Friday"_s)};
    } else if (q == u"le"_s) {
        hits = {hit(u"b"_s, u"Friday call"_s, u"stale: le"_s)};
    }
    return FakeReply::json(200, dataOf(hits));
}

QString previewAt(const NoteRowsModel &rows, int row)
{
    return rows.data(rows.index(row), NoteRowsModel::PreviewRole).toString();
}

// Types the query one letter at a time, `gapMs` apart.
void typeQuery(Fixture &f, const QString &query, int gapMs)
{
    // For example, "legal" with a 30 ms gap sets "l", "le", "leg", "lega" and "legal", and
    // advances the clock 30 ms after each one, including the last.
    for (qsizetype length = 1; length <= query.size(); ++length) {
        f.search.setQuery(query.left(length));
        f.time.advance(gapMs);
    }
}

// The search requests that arrived once a later request (statistics) has arrived too.
qsizetype searchesSettled(Fixture &f)
{
    const qsizetype before = f.service.requestsTo("GET", u"/api/stats"_s).size();
    f.workspace.refreshStats();
    // Returns -1 if the statistics request never arrives, which makes the caller's comparison
    // fail.
    if (!QTest::qWaitFor([&] {
            return f.service.requestsTo("GET", u"/api/stats"_s).size() > before;
        }))
        return -1;
    return f.service.requestsTo("GET", SearchPath).size();
}

} // namespace

class SearchViewTest : public QObject
{
    Q_OBJECT

private slots:
    void matching_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("empty query: every note") << QString() << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s};
        QTest::newRow("one space: titles or previews with a space")
            << u" "_s << QStringList{u"a"_s, u"b"_s, u"c"_s, u"e"_s};
        QTest::newRow("case is ignored, list order kept") << u"Meeting"_s << QStringList{u"a"_s, u"b"_s};
        // The trailing space is kept and still matches, because both "meeting notes" and "Meeting
        // room" have a space after the word.
        QTest::newRow("not trimmed") << u"meeting "_s << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("not split into words") << u"roadmap meeting"_s << QStringList{};
        QTest::newRow("phrase across words") << u"about the road"_s << QStringList{u"a"_s};
        QTest::newRow("cleaned text is not searched") << u"saffron"_s << QStringList{};
        QTest::newRow("raw is searched") << u"MILK"_s << QStringList{u"c"_s};
        QTest::newRow("untitled note by its raw text") << u"room"_s << QStringList{u"b"_s};
        QTest::newRow("non-ASCII case") << u"ärger im"_s << QStringList{u"e"_s};
        QTest::newRow("nothing") << u"zebra"_s << QStringList{};
    }
    void matching()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        Fixture f;
        f.workspace.notes()->replaceAll(sampleNotes());
        f.search.setQuery(query);
        QCOMPARE(noteIds(*f.search.results()), found);
        // With notes present, the empty-results state is shown exactly when nothing matched.
        QCOMPARE(f.search.showNoResults(), found.isEmpty());
    }

    void noResultsText()
    {
        Fixture f;
        // With no notes and no query there is nothing to report, so no message is shown.
        QVERIFY(!f.search.showNoResults()); // no notes, no query
        f.search.setQuery(u"  x "_s);
        QVERIFY(f.search.showNoResults());
        // The query is quoted untrimmed, spaces included, in the message.
        QCOMPARE(f.search.noResultsText(), u"No results for “  x ”"_s);
    }

    void lateWordFoundOnlyOnceOpened()
    {
        Fixture f;
        f.service.on("GET", u"/api/notes/long"_s)
            .reply(200,
                   QJsonObject{{u"data"_s,
                                QJsonObject{{u"id"_s, u"long"_s},
                                            {u"raw"_s, u"Short start of it and much later a zebra"_s},
                                            {u"clean"_s, u"Cleaned"_s}}}});
        // The list holds only the start of the raw text, and local matching sees only what the
        // list holds.
        f.workspace.notes()->replaceAll({note(u"long"_s, u"Long one"_s, u"Short start of it"_s)});
        f.search.setQuery(u"zebra"_s);
        QVERIFY(f.search.showNoResults());
        // Opening the note loads the full raw text; the results then update while the query stays
        // the same.
        f.workspace.openNote(u"long"_s);
        QTRY_COMPARE(noteIds(*f.search.results()), QStringList{u"long"_s});
        QVERIFY(!f.search.showNoResults());
    }

    void resultsFollowTheNotes()
    {
        Fixture f;
        f.workspace.notes()->replaceAll(sampleNotes());
        f.search.setQuery(u"budget"_s);
        QVERIFY(noteIds(*f.search.results()).isEmpty());
        // A new recording's note is found once its transcript has arrived.
        f.workspace.notes()->prepend(note(u"new"_s, QString(), QString()));
        QVERIFY(noteIds(*f.search.results()).isEmpty());
        ws::NoteChanges transcript;
        transcript.raw = u"The Budget for next year"_s;
        f.workspace.updateNote(u"new"_s, transcript);
        QCOMPARE(noteIds(*f.search.results()), QStringList{u"new"_s});
        // A renamed note enters, a deleted one leaves.
        ws::NoteChanges title;
        title.title = u"Budget review"_s;
        f.workspace.updateNote(u"d"_s, title);
        // Results follow the list order, so the renamed d comes after new.
        QCOMPARE(noteIds(*f.search.results()), (QStringList{u"new"_s, u"d"_s}));
        f.workspace.notes()->remove(u"new"_s);
        QCOMPARE(noteIds(*f.search.results()), QStringList{u"d"_s});
        QCOMPARE(f.search.query(), u"budget"_s);
    }

    void rowTexts()
    {
        Fixture f;
        f.workspace.notes()->replaceAll({note(u"a"_s, QString(), QString(200, u'x')), note(u"b"_s, u"T"_s, QString())});
        const NoteRowsModel &rows = *f.search.results();
        QCOMPARE(rows.data(rows.index(0), NoteRowsModel::DisplayTitleRole).toString(), u"Untitled"_s);
        // A 200-character text becomes 79 characters plus an ellipsis. An empty text reads
        // "Empty", and a missing title reads "Untitled".
        QCOMPARE(rows.data(rows.index(0), NoteRowsModel::PreviewRole).toString(), QString(79, u'x') + u'…');
        QCOMPARE(rows.data(rows.index(1), NoteRowsModel::PreviewRole).toString(), u"Empty"_s);
    }

    void openResult()
    {
        Fixture f;
        f.workspace.notes()->replaceAll(sampleNotes());
        f.navigation.show(ViewId::Search);
        f.search.openResult(u"c"_s);
        // Opening a result leaves Search for Home, with the note selected and shown.
        QVERIFY(f.navigation.view() == ViewId::Home);
        QCOMPARE(f.navigation.selectedNoteId(), u"c"_s);
        QVERIFY(f.navigation.noteViewShown());
    }

    void serviceMatchesFollowTheLocalOnes()
    {
        Fixture f(true);
        f.service.on("GET", SearchPath).handle(searchReply);
        f.service.on("GET", u"/api/notes/c"_s)
            .reply(200,
                   dataOf(QJsonObject{{u"id"_s, u"c"_s},
                                      {u"title"_s, u"Unloaded"_s},
                                      {u"raw"_s, u"A long dictation, and then legal said no"_s}}));
        f.workspace.notes()->replaceAll(searchNotes());
        f.search.setQuery(u"legal"_s);
        // Only the title match a is shown at first; the service is asked only after ServiceDelayMs
        // has passed on the fake clock.
        QCOMPARE(noteIds(*f.search.results()), QStringList{u"a"_s}); // at once, before any reply
        f.time.advance(SearchController::ServiceDelayMs);
        // After the local match, in the service's order, "a" not twice.
        QTRY_COMPARE(noteIds(*f.search.results()), (QStringList{u"a"_s, u"c"_s, u"b"_s}));
        QCOMPARE(f.service.last("GET", SearchPath)->query.queryItemValue(u"q"_s), u"legal"_s);
        // Rows added from the service show the service's snippet as their preview, not the list's
        // preview.
        QCOMPARE(previewAt(*f.search.results(), 1), u"and then legal said no"_s);
        QCOMPARE(previewAt(*f.search.results(), 2), u"the legal team on Friday"_s);
        QVERIFY(!f.search.showNoResults());

        // A note the list did not hold joins it and opens.
        f.search.openResult(u"c"_s);
        QTRY_COMPARE(f.navigation.selectedNoteId(), u"c"_s);
        QVERIFY(f.workspace.notes()->indexOf(u"c"_s) >= 0);
        // Its full text now matches here, and it is still listed once.
        QCOMPARE(noteIds(*f.search.results()), (QStringList{u"a"_s, u"c"_s, u"b"_s}));
    }

    void serviceWithoutSearchIsNotAskedAgain()
    {
        Fixture f(true); // the route is not scripted: 404
        f.workspace.notes()->replaceAll(searchNotes());
        f.search.setQuery(u"legal"_s);
        f.time.advance(SearchController::ServiceDelayMs);
        QVERIFY(f.service.waitForRequests(1));
        // After the failed search, serviceSearches() turns off, and only local results are shown
        // from then on.
        QTRY_VERIFY(!f.search.serviceSearches());
        QCOMPARE(noteIds(*f.search.results()), QStringList{u"a"_s});

        // Gaps of 400 ms would otherwise send a request for each prefix, yet searchesSettled still
        // counts only the first request.
        typeQuery(f, u"friday"_s, 400);
        QCOMPARE(noteIds(*f.search.results()), QStringList{u"b"_s}); // by title, locally
        QCOMPARE(searchesSettled(f), 1);
    }

    void staleReplyIsDropped()
    {
        Fixture f(true);
        // The reply for "legal" takes a while, so that the one for "le" is seen to change nothing.
        f.service.on("GET", SearchPath)
            .handle([](const RecordedRequest &request) {
                FakeReply reply = searchReply(request);
                // All replies are held, and the "legal" reply also takes 300 ms once released, so
                // the test can observe the results between the two replies.
                reply.delayMs = request.query.queryItemValue(u"q"_s) == u"legal"_s ? 300 : 0;
                return reply;
            })
            .hold();
        f.workspace.notes()->replaceAll(searchNotes());
        f.search.setQuery(u"le"_s);
        f.time.advance(SearchController::ServiceDelayMs);
        QTRY_COMPARE(f.service.heldCount("GET", SearchPath), 1);

        // "legal" is typed while the reply for "le" is still out: it waits for that reply.
        typeQuery(f, u"legal"_s, 30);
        // Only one service search is out at a time, so "legal" is not sent yet, and the local
        // title match a stays the only result.
        f.time.advance(SearchController::ServiceDelayMs);
        QCOMPARE(noteIds(*f.search.results()), QStringList{u"a"_s});

        QCOMPARE(f.service.release("GET", SearchPath), 1);
        // "legal" goes out once the reply for "le" is in, and that reply showed nothing.
        QTRY_COMPARE(f.service.requestsTo("GET", SearchPath).size(), 2);
        QCOMPARE(f.service.last("GET", SearchPath)->query.queryItemValue(u"q"_s), u"legal"_s);
        // The "le" reply arrived after the query had become "legal", so its match b was ignored.
        QCOMPARE(noteIds(*f.search.results()), QStringList{u"a"_s});
        QTRY_COMPARE(noteIds(*f.search.results()), (QStringList{u"a"_s, u"c"_s, u"b"_s}));
        QCOMPARE(previewAt(*f.search.results(), 2), u"the legal team on Friday"_s);
    }

    void typingQuicklySendsOneRequest_data()
    {
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("searches");
        // With 60 ms gaps only the pause after the last letter sends a request; with 300 ms gaps
        // every prefix is sent; a blank query is never sent.
        QTest::newRow("five letters quickly") << 60 << u"legal"_s << 1;
        QTest::newRow("a pause after each letter") << 300 << u"legal"_s << 5;
        QTest::newRow("blank") << 60 << u"   "_s << 0;
    }
    void typingQuicklySendsOneRequest()
    {
        QFETCH(int, gapMs);
        QFETCH(QString, query);
        QFETCH(int, searches);
        Fixture f(true);
        f.service.on("GET", SearchPath).handle(searchReply);
        f.workspace.notes()->replaceAll(searchNotes());
        for (qsizetype length = 1; length <= query.size(); ++length) {
            f.search.setQuery(query.left(length));
            f.time.advance(gapMs);
            // Each reply is in before the next letter, so no request waits for another.
            QTRY_COMPARE(f.service.requestsTo("GET", SearchPath).size(),
                         gapMs >= SearchController::ServiceDelayMs && !query.trimmed().isEmpty() ? length : 0);
        }
        // The final pause sends the full query if it has not been sent already.
        f.time.advance(SearchController::ServiceDelayMs);
        QTRY_COMPARE(f.service.requestsTo("GET", SearchPath).size(), searches);
        // Confirms that no extra search turns up later, once a request sent after them has
        // arrived.
        QCOMPARE(searchesSettled(f), searches);
        if (searches > 0)
            QCOMPARE(f.service.last("GET", SearchPath)->query.queryItemValue(u"q"_s), query);
    }
};

QTEST_GUILESS_MAIN(SearchViewTest)
#include "tst_searchview.moc"
