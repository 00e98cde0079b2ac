// The Search view's matching and its controller over a workspace on the loopback
// FakeService: what is searched, what is not, and that results follow the notes list.
#include "listviewhelpers.h"
#include "navigation.h"
#include "searchcontroller.h"
#include "searchrules.h"
#include "workspacefixture.h"

#include <QAbstractItemModelTester>
#include <QJsonObject>
#include <QTest>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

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
    ws::Note cleaned = note(u"c"_s, u"Groceries"_s, u"eggs and milk"_s);
    cleaned.clean = u"Eggs, milk and saffron."_s;
    cleaned.modeOutput = u"- buy saffron"_s;
    return {note(u"a"_s, u"Weekly meeting notes"_s, u"we talked about the roadmap"_s),
            note(u"b"_s, QString(), u"Call Meeting room support"_s),
            cleaned,
            note(u"d"_s, u"Idea"_s, u"nospaceshere"_s),
            note(u"e"_s, u"Straße"_s, u"ÄRGER im Büro"_s)};
}

struct Fixture : WorkspaceFixture
{
    SearchController search;
    std::optional<QAbstractItemModelTester> tester;

    Fixture()
    {
        search.bind({*workspace.notes(), navigation});
        tester.emplace(search.results(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
};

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
        QCOMPARE(f.search.showNoResults(), found.isEmpty());
    }

    void noResultsText()
    {
        Fixture f;
        QVERIFY(!f.search.showNoResults()); // no notes, no query
        f.search.setQuery(u"  x "_s);
        QVERIFY(f.search.showNoResults());
        QCOMPARE(f.search.noResultsText(), u"No results for “  x ”"_s);
    }

    void lateWordFoundOnlyOnceOpened()
    {
        Fixture f;
        f.service.on("GET", u"/api/notes/long"_s)
            .reply(200, QJsonObject{{u"data"_s, QJsonObject{{u"id"_s, u"long"_s},
                                                            {u"raw"_s, u"Short start of it and much later a zebra"_s},
                                                            {u"clean"_s, u"Cleaned"_s}}}});
        f.workspace.notes()->replaceAll({note(u"long"_s, u"Long one"_s, u"Short start of it"_s)});
        f.search.setQuery(u"zebra"_s);
        QVERIFY(f.search.showNoResults());
        f.navigation.openNote(u"long"_s);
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
        QCOMPARE(rows.data(rows.index(0), NoteRowsModel::PreviewRole).toString(), QString(80, u'x'));
        QCOMPARE(rows.data(rows.index(1), NoteRowsModel::PreviewRole).toString(), u"Empty"_s);
    }

    void openResult()
    {
        Fixture f;
        f.workspace.notes()->replaceAll(sampleNotes());
        f.navigation.show(ViewId::Search);
        f.search.openResult(u"c"_s);
        QVERIFY(f.navigation.view() == ViewId::Home);
        QCOMPARE(f.navigation.selectedNoteId(), u"c"_s);
        QVERIFY(f.navigation.noteViewShown());
    }
};

QTEST_GUILESS_MAIN(SearchViewTest)
#include "tst_searchview.moc"
