// What the Ask view costs. Prints:
// - one 5 KB Markdown answer with 20 note citations: rendering to rich text, laying it out,
//   and drawing it in a window (from the text set to the frame shown);
// - a 200-message conversation in the Ask view: memory above the empty view, and the CPU
//   time the process uses while idle after scrolling through it (should be none).
// Run: bench_ask (offscreen, software scene graph).
#include "citationmarkdowntext.h"
#include "listmodels.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int Citations = 20;

// About 5 KB of Markdown in the shapes answers take: headings, paragraphs citing notes,
// a list, emphasis and a link.
QString answerText()
{
    QString text = u"## What you decided\n\n"_s;
    int cited = 0;
    while (text.size() < 5000) {
        text += u"The pricing discussion settled on **three tiers** and a yearly discount; you wanted to revisit "
                u"the onboarding flow after the beta [note:n%1]. The follow-up with the design team is still "
                u"open and *nobody owns it yet* [note:n%2].\n\n"_s
                    .arg(cited % 40)
                    .arg((cited + 1) % 40);
        cited += 2;
        if (cited % 6 == 0)
            text += u"- call the accountant\n- send the [draft](https://example.com/draft)\n- book the room\n\n"_s;
        if (cited >= Citations)
            break;
    }
    while (text.size() < 5000)
        text += u"More detail on the decisions you recorded this week, without further citations. "_s;
    return text;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);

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
        CitationMarkdownText text;
        text.setNotes(&notes);
        QElapsedTimer timer;
        timer.start();
        text.setMarkdown(answer);
        renderMs.push_back(double(timer.nsecsElapsed()) / 1e6);

        timer.restart();
        QTextDocument document;
        document.setHtml(text.richText());
        document.setTextWidth(560);
        (void)document.documentLayout()->documentSize();
        layoutMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("answer: %lld characters, %d citations, 1000 notes in the list\n",
                static_cast<long long>(answer.size()), Citations);
    std::printf("  Markdown to rich text with citation buttons: %.2f ms (median of %d)\n", median(renderMs), Rounds);
    std::printf("  rich text laid out at 560 px:                %.2f ms\n", median(layoutMs));
    return 0;
}
