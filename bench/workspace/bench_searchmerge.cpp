// The Search view merging the service's full-text matches: the time from the last keystroke
// of a query to the frame drawn with the service's matches after the local ones, in the real
// main screen on the software renderer, over a workspace of 10,000 notes, with the loopback
// FakeService answering the search at once. Includes the pause the view waits for after
// typing (SearchController::ServiceDelayMs); the figure beyond it is printed too.
// Run: QT_QPA_PLATFORM=offscreen bench_searchmerge
#include "bench/workspace/benchscreen.h"
#include "tests/support/fakeservice.h"
#include "tests/support/mainscreenharness.h"
#include "ui/workspace/frame/navigation.h"
#include "ui/service/networkapiclient.h"
#include "ui/workspace/views/search/searchcontroller.h"
#include "ui/workspace/frame/viewcontext.h"
#include "ui/workspace/frame/viewid.h"
#include "ui/workspace/model/workspace.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QUrlQuery>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cstdio>
#include <vector>

// Each macro links one statically built QML plugin into the binary, so that the main screen's QML
// imports resolve without plugin files on disk.
Q_IMPORT_QML_PLUGIN(Zub_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zub_WorkspacePlugin)
Q_IMPORT_QML_PLUGIN(Zub_AuthPlugin)
Q_IMPORT_QML_PLUGIN(Zub_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Zub_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Zub_MainScreenPlugin)

using namespace Qt::StringLiterals;

namespace {

constexpr int NoteCount = 10'000;
constexpr int HitCount = 20;
constexpr int Queries = 15;
// Gap between typed characters. Timing starts only after the last one, so the gaps add nothing to
// the figures.
constexpr int KeystrokeGapMs = 40;

QString noteId(int i)
{
    // Ids are written in base 36: note 35 is "notez" and note 9999 is "note7pr".
    return u"note"_s + QString::number(i, 36);
}

QJsonObject entry(int i)
{
    return {
        {u"id"_s, noteId(i)},
        {u"title"_s, QString(u"Thought "_s + QString::number(i))},
        {u"createdAt"_s, QDateTime::currentDateTimeUtc().addSecs(-qint64(i) * 3000).toString(Qt::ISODateWithMs)},
        {u"preview"_s, QString(u"Remember to follow up on the discussion with the team, item "_s + QString::number(i))},
        {u"folderId"_s, QJsonValue()}};
}

void script(FakeService &service)
{
    QJsonArray notes;
    for (int i = 0; i < NoteCount; ++i)
        notes.append(entry(i));
    // The list endpoints answer without delay, so the workspace fills before the Search view is
    // opened.
    service.on("GET", u"/api/notes"_s).reply(200, dataOf(notes));
    service.on("GET", u"/api/folders"_s).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/modes"_s).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/todos"_s).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/dictionary"_s).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/stats"_s)
        .reply(200, dataOf(QJsonObject{{u"totalNotes"_s, NoteCount}, {u"totalSeconds"_s, 90000}}));
    service.on("GET", u"/api/me"_s).reply(200, dataOf(QJsonObject{{u"onboardedAt"_s, u"2024-01-01T00:00:00Z"_s}}));
    // Words found only deep in the transcripts: every match comes from the service.
    service.on("GET", u"/api/notes/search"_s).handle([](const RecordedRequest &request) {
        const QString q = request.query.queryItemValue(u"q"_s);
        QJsonArray hits;
        for (int i = 0; i < HitCount; ++i) {
            // Hit ids depend only on the query's length. For a one-character query, hit 0 is note
            // 31 and hit 1 is note 428. Queries of equal length get the same 20 notes.
            QJsonObject hit = entry((i * 397 + int(q.size()) * 31) % NoteCount);
            hit.insert(u"snippet"_s, QString(u"… and later the "_s + q + u" came up again, with the numbers …"_s));
            hits.append(hit);
        }
        return FakeReply::json(200, dataOf(hits));
    });
}

} // namespace

int main(int argc, char **argv)
{
    // The environment variable is set before QGuiApplication exists, so every Qt Quick window uses
    // the software renderer.
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);

    FakeService service;
    script(service);
    BenchParts parts;
    NetworkApiClient api(service.baseUrl(), parts.tokens, QString());
    BenchScreen screen(parts, api);
    ViewContext *context = screen.context;
    // The context is null when MainScreen.qml failed to load; the bench then exits with 1.
    if (!context)
        return 1;
    QQuickView &view = screen.view;
    view.show();
    QElapsedTimer loadWait;
    loadWait.start();
    // Waits in 20 ms steps until all 10,000 notes are in the model, or 30 s have passed. On
    // timeout it goes on with whatever has loaded.
    while (context->workspace().notes()->count() < NoteCount && loadWait.elapsed() < 30000)
        runFor(20);
    runFor(300);
    context->navigation().show(ViewId::Search);
    runFor(600);

    // The controller is reached through the QML item's "controller" property. A missing item or
    // controller ends the run with 1.
    auto *searchView = findItem(view.contentItem(), u"searchView"_s);
    auto *search = searchView ? searchView->property("controller").value<SearchController *>() : nullptr;
    if (!search)
        return 1;
    SearchResultsModel *results = search->results();

    std::vector<double> toDrawn;
    std::vector<double> beyondPause;
    const QStringList words{u"analytics"_s, u"legal"_s, u"friday"_s, u"zeppelin"_s, u"quarterly"_s};
    for (int n = 0; n < Queries; ++n) {
        const QString query = words.at(n % words.size()) + u' ' + QString::number(n);
        QElapsedTimer sinceLast;
        // Types the query one prefix at a time. "analytics 0" takes 11 setQuery calls with 10 gaps
        // of 40 ms. Restarting sinceLast after each call leaves it measuring from the final
        // keystroke.
        for (qsizetype length = 1; length <= query.size(); ++length) {
            search->setQuery(query.left(length));
            sinceLast.start();
            // There is no wait after the last character, so the event loop below starts at once.
            if (length < query.size())
                runFor(KeystrokeGapMs);
        }
        // Merged: the service's rows are in the model; drawn: the next frame after that.
        QEventLoop loop;
        bool merged = false;
        // rowsInserted also fires for local rows. Only a non-empty serviceRows() marks the merge.
        const auto onRows = QObject::connect(results, &QAbstractItemModel::rowsInserted, &loop, [&] {
            merged = results->serviceRows().size() > 0;
        });
        // The first frame swapped after the merge ends the wait. That frame is the one that shows
        // the service's rows.
        const auto onFrame = QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, [&] {
            if (merged)
                loop.quit();
        });
        // Caps the wait at 5 s. If no merge came by then, the bench reports the query and exits
        // with 1.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        // The connections are dropped here because the loop object lives until the end of the
        // iteration. Otherwise these handlers would still run during the clear and the 400 ms
        // pause below.
        QObject::disconnect(onRows);
        QObject::disconnect(onFrame);
        if (!merged) {
            std::fprintf(stderr, "no merged results for \"%s\"\n", qPrintable(query));
            return 1;
        }
        const double ms = double(sinceLast.nsecsElapsed()) / 1e6;
        toDrawn.push_back(ms);
        // With a hypothetical ServiceDelayMs of 250, a 263.5 ms wait would give 13.5 ms beyond the
        // pause.
        beyondPause.push_back(ms - SearchController::ServiceDelayMs);
        // Clears the search and lets the view settle, so the next query starts from an empty
        // result list.
        search->setQuery(QString());
        runFor(400);
    }

    // median() sorts and takes the element at index size/2. With 15 queries that is the 8th
    // smallest.
    std::printf(
        "search: last keystroke to merged results drawn: median %.1f ms, max %.1f ms (%d queries, %d notes, %d service matches)\n",
        median(toDrawn), *std::max_element(toDrawn.begin(), toDrawn.end()), Queries, NoteCount, HitCount);
    std::printf("search: of which beyond the %d ms typing pause:   median %.1f ms, max %.1f ms\n",
                SearchController::ServiceDelayMs, median(beyondPause),
                *std::max_element(beyondPause.begin(), beyondPause.end()));
    return 0;
}
