// What the Ask view costs. Prints:
// - one 5 KB Markdown answer with 20 note citations: rendering to rich text, laying it out,
//   and drawing it in a window (from the text set to the frame shown);
// - a 200-message conversation in the Ask view: memory above the empty view, and the CPU
//   time the process uses while idle after scrolling through it (should be none).
// Run: bench_ask (offscreen, software scene graph).
#include "ui/workspace/views/ask/askviewcontroller.h"
#include "bench/workspace/benchscreen.h"
#include "ui/workspace/views/ask/citationmarkdowntext.h"
#include "tests/support/fakeservice.h"
#include "tests/support/mainscreenharness.h"
#include "ui/workspace/model/listmodels.h"
#include "ui/workspace/frame/navigation.h"
#include "ui/service/networkapiclient.h"
#include "ui/workspace/frame/viewcontext.h"
#include "ui/workspace/model/workspace.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTextDocument>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cstdio>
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

// answerText stops adding cited paragraphs once this many citations are written.
constexpr int CitationCount = 20;

// About 5 KB of Markdown in the shapes answers take: headings, paragraphs citing notes,
// a list, emphasis and a link.
QString answerText()
{
    // Each pass adds one paragraph citing two notes, with ids taken mod 40 so they stay within n0
    // to n39. cited grows by 2 per pass, so every third paragraph (cited 6, 12, 18) is followed by
    // a list. Reaching 20 citations, after ten paragraphs, ends the loop, unless the text passes
    // 5000 characters first.
    QString text = u"## What you decided\n\n"_s;
    int cited = 0;
    while (text.size() < 5000) {
        text += u"The pricing discussion settled on **three tiers** and a yearly discount; you wanted to revisit "
                u"the onboarding flow after the beta [note:n%1]. The follow-up with the design team is still "
                u"open and *nobody owns it yet* [note:n%2].\n\n"_s.arg(cited % 40)
                    .arg((cited + 1) % 40);
        cited += 2;
        if (cited % 6 == 0)
            text += u"- call the accountant\n- send the [draft](https://example.com/draft)\n- book the room\n\n"_s;
        if (cited >= CitationCount)
            break;
    }
    // Filler without citations pads the text to at least 5000 characters.
    while (text.size() < 5000)
        text += u"More detail on the decisions you recorded this week, without further citations. "_s;
    return text;
}

// Runs the event loop for `ms` milliseconds, sleeping whenever nothing happens.
void pump(int ms)
{
    // The loop quits on its own timer, so real time passes and posted work, timers and frames run
    // meanwhile.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The real main screen on the Ask view, against FakeService, with real timers and motion.
bool conversation(const QString &longAnswer)
{
    // Runs the Ask view against the fake service, asks 100 questions, and scrolls the
    // conversation. It prints the draw time of the long answer, the memory growth and the idle
    // cost. It returns false when the screen or the view cannot be found.
    FakeService service;
    QJsonArray notes;
    for (int i = 0; i < 40; ++i)
        notes.append(QJsonObject{{u"id"_s, u"n%1"_s.arg(i)},
                                 {u"title"_s, u"Meeting about the roadmap, part %1"_s.arg(i)},
                                 {u"createdAt"_s, u"2024-03-13T12:00:00Z"_s}});
    // Forty notes, n0 to n39, the same ids the answers cite.
    service.on("GET", u"/api/notes"_s).reply(200, dataOf(notes));
    for (const QString path : {u"/api/folders"_s, u"/api/modes"_s, u"/api/todos"_s, u"/api/dictionary"_s})
        service.on("GET", path).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/stats"_s).reply(200, dataOf(QJsonObject{{u"totalNotes"_s, 40}}));
    service.on("GET", u"/api/me"_s).reply(200, dataOf(QJsonObject{{u"onboardedAt"_s, u"2024-01-01T00:00:00Z"_s}}));
    const QString shortAnswer = u"You decided to keep the **starter plan** at nine dollars [note:n3], and to test "
                                u"annual billing next quarter [note:n7]. Ana owns the follow-up.\n\n"
                                u"- send the deck\n- book the review"_s;
    // A request with an empty history, meaning the first question, gets the long answer. Every
    // later question gets the short one.
    service.on("POST", u"/api/ask"_s).handle([&](const RecordedRequest &request) {
        const bool first = request.json().value(u"history"_s).toArray().isEmpty();
        return FakeReply::json(200, QJsonObject{{u"answer"_s, first ? longAnswer : shortAnswer}});
    });

    BenchParts parts;
    NetworkApiClient api(service.baseUrl(), parts.tokens, QString());
    BenchScreen screen(parts, api);
    ViewContext *context = screen.context;
    if (!context)
        return false;
    QQuickView &view = screen.view;
    int frames = 0;
    QElapsedTimer sinceAnswer;
    double answerDrawnMs = -1;
    // Every frame is counted. answerDrawnMs is set once only, at the first frame after sinceAnswer
    // has started.
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        ++frames;
        if (answerDrawnMs < 0 && sinceAnswer.isValid())
            answerDrawnMs = double(sinceAnswer.nsecsElapsed()) / 1e6;
    });
    view.show();
    context->navigation().show(ViewId::Ask);
    // 1500 ms gives the screen time to load the workspace and show the Ask view before its items
    // are looked up.
    pump(1500);

    QQuickItem *askView = findItem(view.contentItem(), u"askView"_s);
    auto *ask = askView ? askView->property("controller").value<AskViewController *>() : nullptr;
    auto *list = findItem(view.contentItem(), u"askMessages"_s);
    if (!ask || !list) {
        std::fprintf(stderr, "no Ask view\n");
        return false;
    }
    // malloc_trim hands freed heap back to the system before each reading, so the empty and full
    // measurements are taken on the same footing.
    malloc_trim(0);
    const double emptyRss = residentMiB();
    const double emptyHeap = heapMiB();

    // The first answer is the long one: from its arrival to the frame that shows it.
    QObject::connect(ask->messages(), &QAbstractItemModel::rowsInserted, &view, [&](const QModelIndex &, int first) {
        if (first == 1)
            sinceAnswer.start();
    });
    for (int i = 0; i < 100; ++i) {
        ask->setQuestion(u"Question number %1 about what I decided?"_s.arg(i));
        ask->askNotes();
        // WaitForMoreEvents blocks until events arrive, so waiting for the reply does not spin.
        while (ask->waiting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // After the first answer the loop pauses 300 ms, so the frame showing it can be drawn
        // before the next question.
        if (i == 0)
            pump(300);
    }
    pump(1000);

    // Scroll through the whole conversation and back, a screen at a time.
    const qreal step = list->height();
    // The list is scrolled upward one list height per step, clamped at originY. The loop ends once
    // y passes minus one height. Each step gets 16 ms.
    for (qreal y = list->property("contentY").toReal(); y > -list->height(); y -= step) {
        list->setProperty("contentY", std::max(y, list->property("originY").toReal()));
        pump(16);
    }
    // The view returns to the end and gets 1500 ms to settle before memory is read.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    pump(1500);
    malloc_trim(0);
    const double fullRss = residentMiB();
    const double fullHeap = heapMiB();

    // The idle cost is the process CPU time and the frames counted over 3 s with nothing asked.
    const int framesBefore = frames;
    const double cpuBefore = processCpuMs();
    pump(3000);
    const double idleCpuMs = processCpuMs() - cpuBefore;
    const int idleFrames = frames - framesBefore;

    std::printf("conversation in the Ask view: %d messages\n", ask->messages()->count());
    std::printf("  5 KB answer with %d citations, arrival to frame drawn: %.1f ms\n", CitationCount, answerDrawnMs);
    std::printf("  memory above the empty view: resident %+.1f MiB, heap %+.1f MiB\n", fullRss - emptyRss,
                fullHeap - emptyHeap);
    std::printf("  idle 3 s after scrolling: %d frames, %.0f ms CPU\n", idleFrames, idleCpuMs);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Both variables are set before QGuiApplication is constructed, which reads them.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);

    // A 1000-note model that citations are resolved against. Only the ids and titles are set.
    NoteListModel notes;
    QList<ws::Note> list;
    for (int i = 0; i < 1000; ++i) {
        ws::Note note;
        note.id = u"n%1"_s.arg(i);
        note.title = u"Meeting about the roadmap, part %1"_s.arg(i);
        list.append(note);
    }
    notes.replaceAll(list);

    const QString answer = answerText();
    constexpr int Rounds = 50;
    std::vector<double> renderMs, layoutMs;
    for (int round = 0; round < Rounds; ++round) {
        // A fresh object each round, so no earlier round's result is reused. Rendering and layout
        // are timed separately.
        CitationMarkdownText text;
        text.setNotes(&notes);
        QElapsedTimer timer;
        timer.start();
        text.setMarkdown(answer);
        renderMs.push_back(double(timer.nsecsElapsed()) / 1e6);

        timer.restart();
        QTextDocument document;
        document.setHtml(text.richText());
        // Setting a width and asking for the document size forces a full layout at 560 px.
        document.setTextWidth(560);
        (void)document.documentLayout()->documentSize();
        layoutMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("answer: %lld characters, %d citations, 1000 notes in the list\n",
                static_cast<long long>(answer.size()), CitationCount);
    std::printf("  Markdown to rich text with citation buttons: %.2f ms (median of %d)\n", median(renderMs), Rounds);
    std::printf("  rich text laid out at 560 px:                %.2f ms\n", median(layoutMs));
    std::fflush(stdout);
    // The exit status comes from the conversation run: 0 on success, 1 when the screen or the Ask
    // view was not found.
    return conversation(answer) ? 0 : 1;
}
