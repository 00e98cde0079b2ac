// Every text rule of the offline processor, Ask retrieval and the dictionary grows in
// proportion to its input (n·log n where it ranks): each runs on an input of size n and of 8n,
// and the larger may take at most 12 times as long. The inputs are the shapes that once made
// a rule quadratic. Times are compared, never checked against a clock figure, so a slow
// machine or a sanitizer build passes as well as a fast one.
#include "server/src/processing/bm25.h"
#include "server/src/processing/dictionarycorrector.h"
#include "server/src/processing/offlineprocessor.h"
#include "server/src/processing/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <string>
#include <vector>

using namespace zubd;

namespace {

constexpr double kAllowedRatio = 12.0;
// Runs of n and 8n alternate, so that a busy moment of the machine falls on both sizes; the
// best of each counts.
constexpr int kRounds = 5;
// Below this a measure is mostly noise: the work is repeated until one measure of size n takes
// longer, and repeated as often on 8n.
constexpr double kShortestUsefulSeconds = 0.01;
constexpr int kMostRepeats = 1024;

// Prepares the input of size n and returns the work to time on it.
using Workload = std::function<std::function<void()>(std::size_t n)>;

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// CPU time of this thread rather than time on the wall: other programs busy on the same
// cores do not count.
double secondsOf(const std::function<void()> &work, int repeats)
{
    const double start = threadCpuSeconds();
    for (int i = 0; i < repeats; ++i)
        work();
    return threadCpuSeconds() - start;
}

std::string repeated(std::string_view piece, std::size_t times)
{
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Distinct made-up words: "w0q", "w1q", … ("q" keeps the stemmer from merging them).
std::string word(std::size_t i)
{
    return "w" + std::to_string(i) + "q";
}

std::string distinctWords(std::size_t n, std::string_view separator = " ")
{
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += (i ? std::string(separator) : std::string()) + word(i);
    return out;
}

// Sizes are kept small enough that the 8n input's tables still fit in a processor cache:
// a table that stops fitting slows every step, which says nothing about the algorithm.
struct Case
{
    std::string name;
    std::size_t n;
    Workload workload;
};

std::vector<Case> cases()
{
    std::vector<Case> out;
    // As many replacements as words in the text, half of them found in it.
    out.push_back({"dictionary: many replacements over a long text", 100, [](std::size_t n) {
                       std::vector<DictionaryEntry> entries;
                       for (std::size_t i = 0; i < n; ++i)
                           entries.push_back(DictionaryEntry{"e" + std::to_string(i),
                                                             "Target" + std::to_string(i),
                                                             {word(2 * i), word(2 * i) + " and " + word(2 * i + 1)}});
                       auto text = std::make_shared<std::string>(distinctWords(n, " and "));
                       return [entries, text] {
                           EXPECT_FALSE(applyDictionary(*text, entries).empty());
                       };
                   }});
    // Leading words stripped from a todo one after another.
    out.push_back({"todo extraction: a sentence of leading words", 2000, [](std::size_t n) {
                       auto text = std::make_shared<std::string>("I need to " + repeated("and then so ", n)
                                                                 + "call the bank.");
                       return [text] {
                           EXPECT_TRUE(OfflineProcessor().extractTodos(*text));
                       };
                   }});
    // Many todos, every one different.
    out.push_back({"todo extraction: many distinct todos", 250, [](std::size_t n) {
                       std::string text;
                       for (std::size_t i = 0; i < n; ++i)
                           text += "I need to call " + word(i) + ". ";
                       auto shared = std::make_shared<std::string>(std::move(text));
                       return [shared] {
                           EXPECT_TRUE(OfflineProcessor().extractTodos(*shared));
                       };
                   }});
    out.push_back({"clean: fillers, stutters and repeats", 500, [](std::size_t n) {
                       auto text = std::make_shared<std::string>(repeated("um so I I think th- the plan is fine. ", n));
                       return [text] {
                           EXPECT_TRUE(OfflineProcessor().clean(*text));
                       };
                   }});
    out.push_back({"clean: one endless list marker", 5000, [](std::size_t n) {
                       auto text = std::make_shared<std::string>(repeated("- ", n) + "done");
                       return [text] {
                           EXPECT_TRUE(OfflineProcessor().clean(*text));
                       };
                   }});
    out.push_back({"clean: one word of quotes", 5000, [](std::size_t n) {
                       auto text = std::make_shared<std::string>(repeated("'", n) + "yes" + repeated("'", n));
                       return [text] {
                           (void)contentWords(*text);
                       };
                   }});
    out.push_back({"stems: a long word of y's ending in -eed", 5000, [](std::size_t n) {
                       auto text = std::make_shared<std::string>(repeated("y", n) + "eed");
                       return [text] {
                           (void)stems(*text);
                       };
                   }});
    for (const std::string prompt : {"Summarise", "Action items", "Decisions"})
        out.push_back({"mode \"" + prompt + "\" over many sentences", 100, [prompt](std::size_t n) {
                           std::string text;
                           for (std::size_t i = 0; i < n; ++i)
                               text += "We decided that " + word(i) + " should ship. ";
                           auto shared = std::make_shared<std::string>(std::move(text));
                           return [shared, prompt] {
                               EXPECT_TRUE(OfflineProcessor().applyMode(*shared, prompt));
                           };
                       }});
    // A question of n words over a note of n words in sentences of ten.
    out.push_back({"ask: a long question over a long note", 250, [](std::size_t n) {
                       auto question = std::make_shared<std::string>(distinctWords(n));
                       std::string text;
                       for (std::size_t i = 0; i < n; ++i)
                           text += word(i) + (i % 10 == 9 ? ". " : " ");
                       auto notes = std::make_shared<std::vector<NoteText>>(
                           std::vector<NoteText>{NoteText{"a1", "Long", std::move(text), 0}});
                       return [question, notes] {
                           EXPECT_TRUE(OfflineProcessor().answer(*question, {}, *notes));
                       };
                   }});
    // Retrieval ranks its candidates (at most 20) against the question.
    out.push_back({"ask retrieval: a long question over the candidates", 500, [](std::size_t n) {
                       auto question = std::make_shared<std::string>(distinctWords(n));
                       auto candidates = std::make_shared<std::vector<NoteText>>();
                       for (std::size_t k = 0; k < 20; ++k) {
                           std::string text;
                           for (std::size_t i = k; i < n; i += 20)
                               text += word(i) + " ";
                           candidates->push_back(NoteText{"n" + std::to_string(k), "Note", std::move(text), 0});
                       }
                       return [question, candidates] {
                           EXPECT_FALSE(supportingNotes(*question, *candidates, 5).empty());
                       };
                   }});
    // Each note of the day in a folder of its own.
    out.push_back({"digest: many notes in many folders", 150, [](std::size_t n) {
                       auto notes = std::make_shared<std::vector<DayNote>>();
                       for (std::size_t i = 0; i < n; ++i) {
                           DayNote note;
                           note.id = "n" + std::to_string(i);
                           note.title = "Note " + std::to_string(i);
                           note.text = "We talked about " + word(i) + ".";
                           note.folder = "Folder " + std::to_string(i);
                           notes->push_back(std::move(note));
                       }
                       return [notes] {
                           EXPECT_TRUE(OfflineProcessor().digest(*notes, {}));
                       };
                   }});
    return out;
}

TEST(Scaling, EveryTextRuleGrowsInProportionToItsInput)
{
    // Freed memory stays with the allocator, so that a large input is not slowed by the
    // kernel handing out fresh pages on every run while a small one reuses its own.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    for (const auto &c : cases()) {
        SCOPED_TRACE(c.name);
        const std::size_t n = c.n;
        const auto smallWork = c.workload(n);
        const auto largeWork = c.workload(8 * n);
        // A first run pays for what later runs find ready (pages, caches), so it does not count
        // toward how often the work must repeat to be measured.
        secondsOf(smallWork, 1);
        secondsOf(largeWork, 1);
        int repeats = 1;
        while (repeats < kMostRepeats && secondsOf(smallWork, repeats) < kShortestUsefulSeconds)
            repeats *= 2;
        // n runs eight times as often as 8n, so that both measures last about as long and
        // meet the machine's interruptions alike; a short measure would more often escape them.
        const auto measure = [&] {
            double small = 1e9;
            double large = 1e9;
            for (int round = 0; round < kRounds; ++round) {
                small = std::min(small, secondsOf(smallWork, 8 * repeats) / 8);
                large = std::min(large, secondsOf(largeWork, repeats));
            }
            std::printf("%-52s n=%-6zu x%-4d %8.2f ms  8n: %8.2f ms  ratio %5.2f\n", c.name.c_str(), n, repeats,
                        small * 1000, large * 1000, large / small);
            return large / small;
        };
        // A linear rule lands near 8; a busy neighbour on the same cache can push one measure
        // past the limit, but not a second one in a row, while a quadratic rule (near 64)
        // fails both.
        double ratio = measure();
        if (ratio >= kAllowedRatio)
            ratio = std::min(ratio, measure());
        EXPECT_LT(ratio, kAllowedRatio) << "n=" << n;
    }
}

} // namespace
