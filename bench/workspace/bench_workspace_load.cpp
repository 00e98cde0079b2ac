// Prints how long the main screen takes from the fifth list reply to a drawn frame with
// 10,000 notes, 100 folders and 1,000 todos served by FakeService, and how much memory the
// loaded workspace adds to the empty frame. Run: QT_QPA_PLATFORM=offscreen bench_workspace_load
#include "ui/service/apiclient.h"
#include "bench/workspace/benchscreen.h"
#include "tests/support/fakeservice.h"
#include "ui/service/networkapiclient.h"
#include "ui/workspace/frame/viewcontext.h"
#include "ui/workspace/model/workspace.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(Zub_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zub_WorkspacePlugin)
Q_IMPORT_QML_PLUGIN(Zub_AuthPlugin)
Q_IMPORT_QML_PLUGIN(Zub_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Zub_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Zub_MainScreenPlugin)

using namespace Qt::StringLiterals;

namespace {

constexpr int NoteCount = 10'000;
constexpr int FolderCount = 100;
constexpr int TodoCount = 1'000;
constexpr int ReplyDelayMs = 400; // so the empty frame is drawn before any list arrives

// Wraps a value in the {"data": value} envelope that the replies carry.
QJsonObject dataOf(const QJsonValue &value)
{
    return {{u"data"_s, value}};
}

// Notes the last list reply's arrival, then hands the reply on unchanged.
class TimingApiClient final : public ApiClient
{
public:
    // The clock starts at construction, so lastReplyNs and nowNs() share one origin and can be
    // subtracted.
    explicit TimingApiClient(ApiClient &inner)
        : m_inner(inner)
    {
        m_clock.start();
    }
    // Forwards every request to the wrapped client. Only the completion callback is wrapped, to
    // note when the replies arrive.
    void apiFetch(const QString &path, const ApiRequest &request, const QObject *context, ApiCallback done) override
    {
        // Only these five paths count as lists; /api/stats and /api/me are not counted.
        static const QStringList lists{u"/api/notes"_s, u"/api/folders"_s, u"/api/modes"_s, u"/api/todos"_s,
                                       u"/api/dictionary"_s};
        const bool isList = lists.contains(path);
        m_inner.apiFetch(path, request, context, [this, isList, done = std::move(done)](const ApiResult &result) {
            // The counter moves only for list replies, whatever their status. The fifth one,
            // whichever path it is, sets lastReplyNs, and later replies leave it unchanged.
            if (isList && ++m_listReplies == 5)
                lastReplyNs = m_clock.nsecsElapsed();
            done(result);
        });
    }
    qint64 nowNs() const { return m_clock.nsecsElapsed(); }
    // Stays 0 until the fifth list reply arrives.
    qint64 lastReplyNs = 0;

private:
    ApiClient &m_inner;
    QElapsedTimer m_clock;
    int m_listReplies = 0;
};

void script(FakeService &service)
{
    QJsonArray notes;
    for (int i = 0; i < NoteCount; ++i) {
        QJsonObject note;
        // Ids use base 36, in the same form as the search bench.
        note.insert(u"id"_s, QString(u"note"_s + QString::number(i, 36)));
        note.insert(u"title"_s, QString(u"Thought number "_s + QString::number(i)));
        note.insert(u"createdAt"_s,
                    QDateTime::currentDateTimeUtc().addSecs(-qint64(i) * 3000).toString(Qt::ISODateWithMs));
        note.insert(u"preview"_s,
                    QString(u"Remember to follow up on the pricing discussion and the onboarding flow, item "_s
                            + QString::number(i)));
        // Odd notes get folder i % 100, and even notes get none. Since an odd i leaves an odd
        // remainder, only the 50 odd-numbered folders hold notes: note 7 goes to folder7, note 8
        // has no folder.
        note.insert(u"folderId"_s,
                    i % 2 ? QJsonValue(QString(u"folder"_s + QString::number(i % FolderCount))) : QJsonValue());
        notes.append(note);
    }
    QJsonArray folders;
    for (int i = 0; i < FolderCount; ++i)
        folders.append(QJsonObject{{u"id"_s, QString(u"folder"_s + QString::number(i))},
                                   {u"name"_s, QString(u"Folder "_s + QString::number(i))}});
    QJsonArray todos;
    for (int i = 0; i < TodoCount; ++i)
        todos.append(QJsonObject{{u"id"_s, QString(u"todo"_s + QString::number(i))},
                                 {u"text"_s, QString(u"Follow up on item "_s + QString::number(i))},
                                 {u"done"_s, i % 3 == 0},
                                 {u"note"_s, QJsonObject{{u"id"_s, u"note1"_s}, {u"title"_s, u"Thought number 1"_s}}}});
    // Every list is delayed by the same 400 ms, so they arrive close together, after the empty
    // frame.
    service.on("GET", u"/api/notes"_s).delay(ReplyDelayMs).reply(200, dataOf(notes));
    service.on("GET", u"/api/folders"_s).delay(ReplyDelayMs).reply(200, dataOf(folders));
    service.on("GET", u"/api/modes"_s).delay(ReplyDelayMs).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/todos"_s).delay(ReplyDelayMs).reply(200, dataOf(todos));
    service.on("GET", u"/api/dictionary"_s).delay(ReplyDelayMs).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/stats"_s)
        .delay(ReplyDelayMs / 2)
        .reply(200, dataOf(QJsonObject{{u"totalNotes"_s, NoteCount}, {u"totalSeconds"_s, 90000}}));
    // The profile answers at once, with no delay.
    service.on("GET", u"/api/me"_s).reply(200, dataOf(QJsonObject{{u"onboardedAt"_s, u"2024-01-01T00:00:00Z"_s}}));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);

    FakeService service;
    script(service);
    BenchParts parts;
    NetworkApiClient network(service.baseUrl(), parts.tokens, QString());
    // The screen gets the timing wrapper, and every request passes through it to the network
    // client.
    TimingApiClient api(network);
    BenchScreen screen(parts, api);
    if (!screen.context)
        return 1;
    QQuickView &view = screen.view;
    Workspace *workspace = &screen.context->workspace();

    double emptyRss = 0, emptyHeap = 0;
    bool emptyDrawn = false, loaded = false;
    qint64 loadedFrameNs = 0;
    qint64 adoptedNs = 0;
    // Adoption time uses the wrapper's clock, so it can be compared with lastReplyNs.
    QObject::connect(workspace, &Workspace::workspaceLoaded, &app, [&] {
        loaded = true;
        adoptedNs = api.nowNs();
    });
    // The first frame records the memory baseline of the empty screen. The first frame after
    // workspaceLoaded stamps the load time. The quit is queued, so this handler returns before the
    // loop stops.
    QObject::connect(&view, &QQuickWindow::frameSwapped, &app, [&] {
        if (!emptyDrawn) {
            emptyDrawn = true;
            emptyRss = residentMiB();
            emptyHeap = heapMiB();
        } else if (loaded && loadedFrameNs == 0) {
            loadedFrameNs = api.nowNs();
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
        }
    });
    view.show();
    // If no loaded frame comes within 30 s, the loop exits with 1 and main returns 1.
    QTimer::singleShot(30'000, &app, [] {
        std::fprintf(stderr, "timed out\n");
        QCoreApplication::exit(1);
    });
    if (app.exec() != 0)
        return 1;

    // Memory is read after the loaded frame, so the difference from the empty frame covers the
    // adopted lists and their drawing.
    const double loadedRss = residentMiB();
    const double loadedHeap = heapMiB();
    std::printf("workspace: %d notes, %d folders, %d todos\n", workspace->notes()->count(),
                workspace->folders()->count(), workspace->todos()->count());
    // Both figures count from the fifth list reply, measured on the same clock.
    std::printf("fifth reply -> workspace adopted and frame drawn: %.1f ms\n",
                double(loadedFrameNs - api.lastReplyNs) / 1e6);
    std::printf("  of which adopting the lists: %.1f ms\n", double(adoptedNs - api.lastReplyNs) / 1e6);
    std::printf("memory above the empty frame: resident %+.1f MiB, heap %+.1f MiB\n", loadedRss - emptyRss,
                loadedHeap - emptyHeap);
    return 0;
}
