// What the home and note views cost on a large workspace: the home dashboard's derived
// values (cards, today's count, sessions line) and the note view's refresh when a note of
// the list changes, each over 10,000 notes. Prints microseconds per call.
#include "ui/workspace/views/home/homecontroller.h"
#include "ui/workspace/views/note/noteviewcontroller.h"
#include "tests/support/workspacefixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
template<typename F>
double microsecondsPerCall(int rounds, F &&call)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        call(i);
    return double(timer.nsecsElapsed()) / 1000.0 / rounds;
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    constexpr int Notes = 10'000;
    WorkspaceFixture fixture;
    Workspace &workspace = fixture.workspace;

    QList<ws::Note> notes;
    notes.reserve(Notes);
    const QStringList labels{u"Just now"_s, u"5m ago"_s, u"3h ago"_s, u"Yesterday"_s, u"Monday"_s, u"Mar 1"_s};
    for (int i = 0; i < Notes; ++i) {
        ws::Note note;
        note.id = u"note%1"_s.arg(i);
        note.title = u"Note number %1"_s.arg(i);
        note.date = labels.at(i % labels.size());
        note.raw = QString(400, u'w');
        notes.append(note);
    }
    workspace.notes()->replaceAll(notes);

    HomeController home;
    home.setContext(&fixture.context);
    NoteViewController noteView;
    noteView.setContext(&fixture.context);
    fixture.navigation.select(u"note0"_s);

    qsizetype sink = 0;
    const double cards = microsecondsPerCall(2000, [&](int) {
        sink += home.cards().size();
    });
    const double today = microsecondsPerCall(200, [&](int) {
        sink += home.todayCount();
    });
    const double sessions = microsecondsPerCall(2000, [&](int) {
        sink += home.sessionsText().size();
    });
    const double rename = microsecondsPerCall(200, [&](int i) {
        ws::NoteChanges changes;
        changes.title = u"Title %1"_s.arg(i);
        workspace.updateNote(u"note%1"_s.arg(i % Notes), changes);
    });
    std::printf("notes in the workspace:              %d\n", Notes);
    std::printf("home cards:                          %.1f us\n", cards);
    std::printf("home today's count:                  %.1f us\n", today);
    std::printf("home sessions line:                  %.1f us\n", sessions);
    std::printf("note change seen by both views:      %.1f us\n", rename);
    // Using the sum keeps the calls from being optimised away.
    std::printf("(checksum %lld)\n", static_cast<long long>(sink));
    return 0;
}
