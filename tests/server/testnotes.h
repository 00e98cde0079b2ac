/*
 * Provides a fixed set of fourteen short notes and fifteen questions for tests to share. Each
 * question lists the titles of the notes that answer it. Those titles are plain strings that must
 * equal a TestNote title exactly, so renaming a note means changing every question that names it.
 * The last question has an empty list, which stands for a query that no note should answer.
 */
#pragma once

#include <array>
#include <string_view>
#include <vector>

// Notes as people dictate them, with questions labelled by the notes that answer them. The
// questions share words with notes that do not answer them ("service" of a car and of
// software, "agreed" about a budget and about an offsite), and ask in other word forms
// than the notes use ("decide" for "decided", "reading" for "reads").
namespace zubdtest {

// One note as a test stores it; questions point to it by the exact text of title.
struct TestNote
{
    std::string_view title;
    std::string_view text;
};

// std::array deduces both the element type and the count from the initialisers, so a note can be
// added without touching a size. The string_view members refer to string literals, so they stay
// valid for the whole program.
inline constexpr std::array kTestNotes{
    TestNote{"Search service kickoff",
             "We decided to build the search service on SQLite full-text search first. Priya will own the indexing "
             "work. The search service should answer within twenty milliseconds."},
    TestNote{"Car service",
             "The car is due for its annual service next Thursday. The garage on Mill Road quoted two hundred pounds "
             "for the service and new brake pads."},
    TestNote{"Dentist", "The dentist appointment is on Tuesday at nine. Bring the insurance card."},
    TestNote{"Launch planning",
             "We met about the launch. We decided to go with the blue logo. Marketing wants the launch moved to "
             "March."},
    TestNote{"Legal review",
             "The legal team needs the contract by Friday. Anna flagged the liability clause as too broad."},
    TestNote{"Analytics dashboard",
             "The analytics dashboard shows weekly active users dropping after the redesign. We should compare "
             "retention by cohort."},
    TestNote{"Garden", "Plant the tomatoes in May. The roses need pruning before the frost."},
    TestNote{"Book club",
             "This month the book club reads a novel about a lighthouse keeper. We meet at Sam's place on the "
             "fourteenth."},
    TestNote{"Budget",
             "The quarterly budget is tight. We agreed to cut the travel budget by a third and keep hiring on "
             "track."},
    TestNote{"Hiring",
             "Interviewed two candidates for the backend role. The second one knew PostgreSQL well and asked good "
             "questions about being on call."},
    TestNote{"Groceries", "Buy oat milk, lemons and coffee beans. The shop closes early on Sunday."},
    TestNote{"Running",
             "Ran ten kilometres along the river this morning. My knee felt fine, so the new shoes are working."},
    TestNote{"Offsite",
             "For the team offsite we chose the cabin near the lake. Everyone agreed that two days is enough."},
    TestNote{"Podcast idea",
             "What if we started a podcast about voice notes and thinking aloud? Each episode could interview one "
             "maker."},
};

// One question and the notes that count as correct answers for it. An empty answeredBy means that
// any note returned for it is wrong.
struct LabelledQuestion
{
    std::string_view name;
    std::string_view question;
    std::vector<std::string_view> answeredBy; // titles of kTestNotes
};

// A vector cannot be a constexpr global, so the list is built on the first call as a
// function-local static and handed out by reference. C++ makes that first initialisation
// thread-safe.
inline const std::vector<LabelledQuestion> &labelledQuestions()
{
    // The name of each entry is only a readable tag for failure output and is never compared with
    // a note title. DecideFindsDecided is the only entry with two answers: both notes that say
    // "decided" must be found, while the budget and offsite notes share other words but answer
    // only their own questions.
    static const std::vector<LabelledQuestion> questions{
        {"SearchServiceNotCarService", "What did we decide about the search service?", {"Search service kickoff"}},
        {"DecideFindsDecided", "What did we decide?", {"Search service kickoff", "Launch planning"}},
        {"Dentist", "When is the dentist appointment?", {"Dentist"}},
        {"Legal", "What does the legal team need by Friday?", {"Legal review"}},
        {"Analytics", "What did the analytics show about users?", {"Analytics dashboard"}},
        {"CarServiceCost", "How much will the car service cost?", {"Car service"}},
        {"BudgetNotOffsite", "What did we agree about the budget?", {"Budget"}},
        {"Offsite", "Where is the team offsite?", {"Offsite"}},
        {"Interviews", "Who did we interview for the backend role?", {"Hiring"}},
        {"Garden", "What should I plant in the garden?", {"Garden"}},
        {"ReadingFindsReads", "What is the book club reading?", {"Book club"}},
        {"Groceries", "Which groceries do I buy at the shop?", {"Groceries"}},
        {"RunFindsRunning", "How was my run?", {"Running"}},
        {"PluralIdeas", "Any podcast ideas?", {"Podcast idea"}},
        {"Unrelated", "What about quantum chromodynamics?", {}},
    };
    return questions;
}

} // namespace zubdtest
