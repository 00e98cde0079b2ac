// The rules that shape answers and digests, in-process: stems, the relevance cut measured on
// the labelled questions, and the Markdown forms that keep citations pressable and user text
// plain.
#include "server/src/processing/bm25.h"
#include "server/src/processing/markdownshape.h"
#include "server/src/processing/text.h"
#include "tests/server/testnotes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

using namespace zubd;
using namespace zubdtest;

namespace {

TEST(Stems, WordFormsMeet)
{
    const std::vector<std::vector<std::string>> families{{"decide", "decided", "decides", "deciding"},
                                                         {"plan", "plans", "planned", "planning"},
                                                         {"read", "reads", "reading"},
                                                         {"run", "runs", "running"},
                                                         {"idea", "ideas"},
                                                         {"service", "services"},
                                                         {"agree", "agreed", "agrees"},
                                                         {"call", "called", "calls"},
                                                         {"hope", "hoped", "hoping"},
                                                         {"party", "parties"}};
    for (const auto &family : families)
        for (const auto &word : family)
            EXPECT_EQ(stem(word), stem(family.front())) << word << " and " << family.front();
    EXPECT_NE(stem("care"), stem("car"));
    EXPECT_NE(stem("plane"), stem("plan"));
    EXPECT_EQ(stem("über"), "über") << "words beyond ASCII letters stay as written";
    EXPECT_EQ(stems("What did we decide?"), std::vector<std::string>{stem("decided")});
}

std::vector<NoteText> testNotes()
{
    std::vector<NoteText> notes;
    for (const auto &n : kTestNotes)
        notes.push_back(NoteText{std::string(n.title), std::string(n.title), std::string(n.text), 0});
    return notes;
}

// What the full-text index hands over: every note sharing a stem with the question.
std::vector<NoteText> indexCandidates(const std::string &question)
{
    const auto terms = stems(question);
    std::vector<NoteText> out;
    for (auto &n : testNotes()) {
        const auto words = stems(n.title + " " + n.text);
        if (std::any_of(terms.begin(), terms.end(), [&](const std::string &t) {
                return std::find(words.begin(), words.end(), t) != words.end();
            }))
            out.push_back(n);
    }
    return out;
}

std::set<std::string> supportingTitles(const LabelledQuestion &q, double ratio)
{
    std::set<std::string> titles;
    for (const auto &n : supportingNotes(std::string(q.question), indexCandidates(std::string(q.question)), 5, ratio))
        titles.insert(n.title);
    return titles;
}

// The measurement behind kSupportRatio: for each cut, how many cited notes answer their
// question (precision) and how many answering notes are cited (recall).
TEST(Relevance, CutMeasuredOnTheLabelledQuestions)
{
    std::printf("%-6s %9s %9s %6s %6s\n", "ratio", "precision", "recall", "wrong", "missed");
    double perfectFrom = -1;
    double perfectTo = -1;
    for (int step = 0; step <= 18; ++step) {
        const double ratio = step * 0.05;
        int right = 0;
        int wrong = 0;
        int missed = 0;
        for (const auto &q : labelledQuestions()) {
            const auto cited = supportingTitles(q, ratio);
            const std::set<std::string> expected(q.answeredBy.begin(), q.answeredBy.end());
            for (const auto &t : cited)
                (expected.count(t) ? right : wrong) += 1;
            for (const auto &t : expected)
                missed += cited.count(t) ? 0 : 1;
        }
        const double precision = right + wrong ? double(right) / (right + wrong) : 1;
        const double recall = right + missed ? double(right) / (right + missed) : 1;
        std::printf("%-6.2f %9.2f %9.2f %6d %6d\n", ratio, precision, recall, wrong, missed);
        if (wrong == 0 && missed == 0) {
            perfectFrom = perfectFrom < 0 ? ratio : perfectFrom;
            perfectTo = ratio;
        }
    }
    std::printf("every answering note and no other from %.2f to %.2f; kSupportRatio = %.2f\n", perfectFrom, perfectTo,
                kSupportRatio);
    EXPECT_GE(kSupportRatio, perfectFrom - 1e-9);
    EXPECT_LE(kSupportRatio, perfectTo + 1e-9);
}

class LabelledAnswers : public ::testing::TestWithParam<LabelledQuestion>
{ };

TEST_P(LabelledAnswers, CiteExactlyTheNotesThatAnswer)
{
    const auto &q = GetParam();
    const std::set<std::string> expected(q.answeredBy.begin(), q.answeredBy.end());
    EXPECT_EQ(supportingTitles(q, kSupportRatio), expected) << q.question;
}

INSTANTIATE_TEST_SUITE_P(Questions, LabelledAnswers, ::testing::ValuesIn(labelledQuestions()), [](const auto &info) {
    return std::string(info.param.name);
});

struct ShapeCase
{
    const char *name;
    const char *markdown;
    const char *expected;
};

class CitationShapes : public ::testing::TestWithParam<ShapeCase>
{ };

TEST_P(CitationShapes, StandDirectlyInParagraphText)
{
    EXPECT_EQ(citationsInParagraphs(GetParam().markdown, {"a1", "b2"}), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CitationShapes,
    ::testing::Values(
        ShapeCase{"PlainStays", "We ship on Friday [note:a1].", "We ship on Friday [note:a1]."},
        ShapeCase{"NoCitationsUntouched", "- one\n- two", "- one\n- two"},
        ShapeCase{"TightListLoosened", "Found:\n- blue logo [note:a1]\n- March [note:b2]",
                  "Found:\n\n- blue logo [note:a1]\n\n- March [note:b2]"},
        ShapeCase{"NestedListLoosened", "1. Launch [note:a1]\n   - logo [note:b2]\n   - date\n2. Hiring",
                  "1. Launch [note:a1]\n\n   - logo [note:b2]\n\n   - date\n\n2. Hiring"},
        ShapeCase{"LoneItemBecomesAParagraph", "Found:\n- blue logo [note:a1]\n\nThat is all.",
                  "Found:\n\nblue logo [note:a1]\n\nThat is all."},
        ShapeCase{"LoneNestedItem", "- Launch [note:a1]\n  - logo [note:b2]\n- Hiring",
                  "- Launch [note:a1]\n\n  logo [note:b2]\n\n- Hiring"},
        ShapeCase{"Emphasis", "The plan is *go with blue [note:a1]*.", "The plan is *go with blue* [note:a1]."},
        ShapeCase{"Strong", "**Decided [note:a1] [note:b2]** to ship.", "**Decided** [note:a1] [note:b2] to ship."},
        ShapeCase{"StrongInListItem", "- **Logo [note:a1]**\n- **Date** [note:b2]",
                  "- **Logo** [note:a1]\n\n- **Date** [note:b2]"},
        ShapeCase{"Link", "See [the plan [note:a1]](http://x.org) today.",
                  "See [the plan](http://x.org) [note:a1] today."},
        ShapeCase{"CodeSpan", "Run `make [note:a1]` now.", "Run `make` [note:a1] now."},
        ShapeCase{"AtxHeading", "## Launch [note:a1]\n\nBlue logo.", "## Launch\n\n[note:a1]\n\nBlue logo."},
        ShapeCase{"HeadingInListItem", "- ### Launch [note:a1]\n- Hiring", "- ### Launch\n\n  [note:a1]\n\n- Hiring"},
        ShapeCase{"SetextHeading", "Launch [note:a1]\n======\nBlue.", "Launch\n======\n\n[note:a1]\nBlue."},
        ShapeCase{"CodeFence", "```\nlog [note:a1]\n```", "```\nlog\n```\n\n[note:a1]"},
        ShapeCase{"UnknownNoteDropped", "Done [note:zz9]. Also [note:a1].", "Done. Also [note:a1]."},
        ShapeCase{"IntrawordUnderscore", "the snake_case name [note:a1]", "the snake_case name [note:a1]"},
        ShapeCase{"UnclosedEmphasis", "a *loose star [note:a1] and more", "a *loose star and more [note:a1]"}),
    [](const auto &info) {
        return std::string(info.param.name);
    });

TEST(MarkdownText, UserTextStaysText)
{
    EXPECT_EQ(markdownText("[link](http://x.org)"), "\\[link\\]\\(http://x.org\\)");
    EXPECT_EQ(markdownText("# H1"), "\\# H1");
    EXPECT_EQ(markdownText("**b**"), "\\*\\*b\\*\\*");
    EXPECT_EQ(markdownText("<img src=x>"), "\\<img src\\=x\\>");
    EXPECT_EQ(markdownText("1. first"), "1\\. first");
    EXPECT_EQ(markdownText("- item\n\n> quote"), "\\- item \\> quote");
    EXPECT_EQ(markdownText("see [note:abc1] now"), "see now");
    EXPECT_EQ(markdownText("Plain words, 3.5 kg."), "Plain words, 3.5 kg.");
}

TEST(WithoutCitations, DropsMarkersAndTaskBoxes)
{
    EXPECT_EQ(withoutCitations("## Day\n\n- [ ] Call Sam [note:a1]\n- [x] Done\n* [X] Also\n\nA calm day [note:b2]."),
              "## Day\n\n- Call Sam\n- Done\n* Also\n\nA calm day.");
    EXPECT_EQ(withoutCitations("A calm day."), "A calm day.");
    EXPECT_EQ(withoutCitations("Keep [this] and [ ] here"), "Keep [this] and [ ] here");
}

} // namespace
