// The Todos, Search and Sessions views over a large workspace (10,000 notes, 100 folders,
// 1,000 todos served by FakeService) in the real main screen on the software renderer:
// Search's recompute per keystroke, the first frame of Sessions and Todos after switching
// to them, and the main screen's CPU use and frames at rest after visiting every view.
// Run: QT_QPA_PLATFORM=offscreen bench_listviews
#include "bench/workspace/benchscreen.h"
#include "tests/support/fakeservice.h"
#include "tests/support/mainscreenharness.h"
#include "ui/workspace/frame/navigation.h"
#include "ui/service/networkapiclient.h"
#include "ui/workspace/views/search/searchcontroller.h"
#include "ui/workspace/views/search/searchrules.h"
#include "ui/workspace/frame/viewcontext.h"
#include "ui/workspace/frame/viewid.h"
#include "ui/workspace/model/workspace.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

// These QML plugins are imported statically so the main screen's QML modules resolve inside this
// binary.
Q_IMPORT_QML_PLUGIN(Zub_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zub_WorkspacePlugin)
Q_IMPORT_QML_PLUGIN(Zub_AuthPlugin)
Q_IMPORT_QML_PLUGIN(Zub_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Zub_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Zub_MainScreenPlugin)

using namespace Qt::StringLiterals;

namespace {

// The same count is the threshold the load wait below uses for notes.
constexpr int NoteCount = 10'000;
constexpr int FolderCount = 100;
constexpr int TodoCount = 1'000;

// Ids are "note" plus the index in base 36, so 35 gives notez and 36 gives note10. Titles cycle
// through ten words, each used by 1000 notes. createdAt steps back 3000 s per note from now. Only
// odd indices get a folder, i % 100, so only the 50 odd-numbered folders hold notes. Even-indexed
// notes carry a null folder.
void script(FakeService &service)
{
    const QStringList words{u"pricing"_s, u"onboarding"_s, u"retro"_s,  u"hiring"_s,  u"budget"_s,
                            u"roadmap"_s, u"dentist"_s,    u"travel"_s, u"meeting"_s, u"launch"_s};
    QJsonArray notes;
    for (int i = 0; i < NoteCount; ++i) {
        const QString word = words.at(i % words.size());
        notes.append(QJsonObject{
            {u"id"_s, QString(u"note"_s + QString::number(i, 36))},
            {u"title"_s, QString(u"Thought about "_s + word + u' ' + QString::number(i))},
            {u"createdAt"_s, QDateTime::currentDateTimeUtc().addSecs(-qint64(i) * 3000).toString(Qt::ISODateWithMs)},
            {u"preview"_s,
             QString(u"Remember to follow up on the "_s + word
                     + u" discussion and the onboarding flow with the team, item "_s + QString::number(i)
                     + u", before the end of the week so that nothing slips through"_s)},
            {u"folderId"_s,
             i % 2 ? QJsonValue(QString(u"folder"_s + QString::number(i % FolderCount))) : QJsonValue()}});
    }
    QJsonArray folders;
    for (int i = 0; i < FolderCount; ++i)
        folders.append(QJsonObject{{u"id"_s, QString(u"folder"_s + QString::number(i))},
                                   {u"name"_s, QString(u"Folder "_s + QString::number(i))}});
    QJsonArray todos;
    for (int i = 0; i < TodoCount; ++i)
        todos.append(
            QJsonObject{{u"id"_s, QString(u"todo"_s + QString::number(i))},
                        {u"text"_s, QString(u"Follow up on item "_s + QString::number(i))},
                        {u"done"_s, i % 3 == 0},
                        {u"note"_s, QJsonObject{{u"id"_s, u"note1"_s}, {u"title"_s, u"Thought about onboarding 1"_s}}},
                        {u"folder"_s, QJsonObject{{u"name"_s, u"Folder 1"_s}}}});
    service.on("GET", u"/api/notes"_s).reply(200, dataOf(notes));
    service.on("GET", u"/api/folders"_s).reply(200, dataOf(folders));
    service.on("GET", u"/api/modes"_s).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/todos"_s).reply(200, dataOf(todos));
    service.on("GET", u"/api/dictionary"_s).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/stats"_s)
        .reply(200, dataOf(QJsonObject{{u"totalNotes"_s, NoteCount}, {u"totalSeconds"_s, 90000}}));
    service.on("GET", u"/api/me"_s).reply(200, dataOf(QJsonObject{{u"onboardedAt"_s, u"2024-01-01T00:00:00Z"_s}}));
}

// Runs the event loop until the window has presented a frame; the time it took, in ms.
double msToNextFrame(QQuickView &view, const std::function<void()> &change)
{
    QEventLoop loop;
    const auto connection = QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    change();
    view.update();
    loop.exec();
    QObject::disconnect(connection);
    return double(timer.nsecsElapsed()) / 1e6;
}

// CPU time of this thread, in ms: the machine may be shared, so wall time alone overstates.
double threadCpuMs()
{
    // The thread's clock gives seconds and nanoseconds, combined here into milliseconds.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QGuiApplication is constructed, which reads it.
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);

    FakeService service;
    script(service);
    BenchParts parts;
    NetworkApiClient api(service.baseUrl(), parts.tokens, QString());
    BenchScreen screen(parts, api);
    ViewContext *context = screen.context;
    if (!context)
        return 1;
    QQuickView &view = screen.view;
    view.show();
    QElapsedTimer loadWait;
    loadWait.start();
    // Keeps running the loop until both models hold the full counts, or until 30 s have passed on
    // loadWait.
    while ((context->workspace().notes()->count() < NoteCount || context->workspace().todos()->count() < TodoCount)
           && loadWait.elapsed() < 30000)
        runFor(20);
    runFor(300);
    Navigation &navigation = context->navigation();

    // First frame of each view after switching to it (every layer already exists).
    const double sessionsFirst = msToNextFrame(view, [&] {
        navigation.show(ViewId::Sessions);
    });
    runFor(600);
    const double todosFirst = msToNextFrame(view, [&] {
        navigation.show(ViewId::Todos);
    });
    runFor(600);
    const double searchFirst = msToNextFrame(view, [&] {
        navigation.show(ViewId::Search);
    });
    runFor(600);

    // Each view built from nothing with the whole workspace and drawn, in a window of its own
    // (what the layer pays once, when the main screen loads).
    const auto buildAndDraw = [&](const QString &file) {
        QQuickView alone;
        alone.setResizeMode(QQuickView::SizeRootObjectToView);
        alone.resize(720, 760);
        alone.engine()->addImportPath(u"qrc:/qt/qml"_s);
        alone.show();
        runFor(200);
        QQmlComponent component(alone.engine(), QUrl(u"qrc:/qt/qml/Zub/Workspace/"_s + file));
        QObject *built = nullptr;
        const double ms = msToNextFrame(alone, [&] {
            built = component.createWithInitialProperties({{u"context"_s, QVariant::fromValue(context)}});
            if (auto *item = qobject_cast<QQuickItem *>(built)) {
                item->setParentItem(alone.contentItem());
                item->setSize(alone.contentItem()->size());
            }
        });
        if (!built)
            std::fprintf(stderr, "%s: %s\n", qPrintable(file), qPrintable(component.errorString()));
        delete built;
        return ms;
    };
    const double sessionsBuilt = buildAndDraw(u"SessionsView.qml"_s);
    const double todosBuilt = buildAndDraw(u"TodosView.qml"_s);

    // Search: typing a query one character at a time, then deleting it again.
    auto *searchView = findItem(view.contentItem(), u"searchView"_s);
    auto *search = searchView ? searchView->property("controller").value<SearchController *>() : nullptr;
    if (!search)
        return 1;
    const QString typed = u"onboarding flow"_s;
    std::vector<double> recompute;
    std::vector<double> toFrame;
    // For i up to the length of typed, the query is its first i characters. After that it is
    // left(2n − i). typed has 15 characters, so i = 16 gives 14 and i = 30 gives the empty query:
    // 30 keystrokes in all.
    for (int i = 1; i <= typed.size() * 2; ++i) {
        const QString query = i <= typed.size() ? typed.left(i) : typed.left(typed.size() * 2 - i);
        QElapsedTimer timer;
        // recompute holds the time of setQuery alone. toFrame runs up to the frame drawn after it.
        toFrame.push_back(msToNextFrame(view, [&] {
            timer.start();
            search->setQuery(query);
            recompute.push_back(double(timer.nsecsElapsed()) / 1e6);
        }));
    }

    // The same keystrokes on a controller of its own with no view attached: the matching and
    // the row update alone, without the list redrawing its rows.
    SearchController alone;
    // Bound to the same notes model and workspace, but with no view attached.
    alone.bind({*context->workspace().notes(), context->workspace()});
    std::vector<double> matchOnly;
    std::vector<double> matchCpu;
    for (int i = 1; i <= typed.size() * 2; ++i) {
        const QString query = i <= typed.size() ? typed.left(i) : typed.left(typed.size() * 2 - i);
        QElapsedTimer timer;
        const double cpuStart = threadCpuMs();
        timer.start();
        alone.setQuery(query);
        matchOnly.push_back(double(timer.nsecsElapsed()) / 1e6);
        matchCpu.push_back(threadCpuMs() - cpuStart);
    }

    // The matching rule alone over the lower-cased keys.
    const std::vector<search::NoteKey> keys = search::noteKeys(context->workspace().notes()->items());
    std::vector<double> ruleCpu;
    std::size_t matched = 0;
    for (int i = 1; i <= typed.size() * 2; ++i) {
        const QString query = i <= typed.size() ? typed.left(i) : typed.left(typed.size() * 2 - i);
        const double cpuStart = threadCpuMs();
        // The match counts are summed and printed, which keeps the result in use.
        matched += search::matchingRows(keys, query).size();
        ruleCpu.push_back(threadCpuMs() - cpuStart);
    }

    // At rest after visiting every view.
    for (ViewId id :
         {ViewId::Home, ViewId::Ask, ViewId::Todos, ViewId::Search, ViewId::Sessions, ViewId::Settings, ViewId::Home}) {
        navigation.show(id);
        runFor(700);
    }
    runFor(1000);
    int frames = 0;
    // Connected only after the visits, so frames counts only frames drawn during the rest period.
    QObject::connect(&view, &QQuickWindow::frameSwapped, [&frames] {
        ++frames;
    });
    // Process CPU time is used here, unlike the per-thread figures above.
    const double cpuBefore = processCpuMs();
    QElapsedTimer rest;
    rest.start();
    runFor(5000);
    const double restCpu = processCpuMs() - cpuBefore;
    const double restMs = double(rest.elapsed());

    std::printf("workspace: %d notes, %d folders, %d todos (software renderer, 1100x760)\n", NoteCount, FolderCount,
                TodoCount);
    // Each vector holds 30 entries, so max_element never returns the end iterator.
    std::printf("search recompute per keystroke:     median %.2f ms, max %.2f ms (%zu keystrokes, no view)\n",
                median(matchOnly), *std::max_element(matchOnly.begin(), matchOnly.end()), matchOnly.size());
    std::printf("  the same in CPU time of the thread: median %.2f ms, max %.2f ms\n", median(matchCpu),
                *std::max_element(matchCpu.begin(), matchCpu.end()));
    std::printf("  of which the matching rule (CPU):  median %.2f ms, max %.2f ms (%zu matches in all)\n",
                median(ruleCpu), *std::max_element(ruleCpu.begin(), ruleCpu.end()), matched);
    std::printf("search recompute with the view:     median %.2f ms, max %.2f ms (list rows rebuilt)\n",
                median(recompute), *std::max_element(recompute.begin(), recompute.end()));
    std::printf("search keystroke to drawn frame:    median %.1f ms, max %.1f ms\n", median(toFrame),
                *std::max_element(toFrame.begin(), toFrame.end()));
    std::printf("first frame of Sessions:            %.1f ms\n", sessionsFirst);
    std::printf("first frame of Todos:               %.1f ms\n", todosFirst);
    std::printf("first frame of Search:              %.1f ms\n", searchFirst);
    std::printf("Sessions built and drawn alone:     %.1f ms\n", sessionsBuilt);
    std::printf("Todos built and drawn alone:        %.1f ms\n", todosBuilt);
    // The percentage is restCpu over restMs: for example, 50 ms of CPU over 5000 ms gives 1 %.
    std::printf("at rest after every view, %.1f s:    %.1f ms CPU (%.2f %%), %d frames\n", restMs / 1000.0, restCpu,
                100.0 * restCpu / restMs, frames);
    return 0;
}
