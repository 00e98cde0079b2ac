/*
 * Chooses older notes to bring back and labels each by its age in whole days, truncated from the
 * microsecond difference. Notes less than a day old are skipped. Notes near a week, month or year
 * are taken first, in the input's order. The rest fill any places left, starting at a position
 * derived from the day number. Given the same input on the same day, it picks the same notes.
 */
#include "server/src/processing/throwbacks.h"

#include "server/src/processing/text.h"

#include <algorithm>

namespace zubd {

namespace {

constexpr std::int64_t kDayMicros = 86'400'000'000LL;

bool isAnniversary(std::int64_t ageDays)
{
    // Each window is the round age plus or minus one day, so a note 30 days old falls in 29–31 and
    // one 365 days old in 364–366.
    return (ageDays >= 6 && ageDays <= 8) || (ageDays >= 29 && ageDays <= 31) || (ageDays >= 364 && ageDays <= 366);
}

} // namespace

std::string throwbackLabel(std::int64_t ageDays)
{
    // Ages of zero or below also read "Yesterday"; pickThrowbacks only passes ages of at least
    // one.
    if (ageDays <= 1)
        return "Yesterday";
    if (ageDays < 7)
        return std::to_string(ageDays) + " days ago";
    if (ageDays < 14)
        return "A week ago";
    if (ageDays < 28)
        return std::to_string(ageDays / 7) + " weeks ago";
    if (ageDays < 60)
        return "A month ago";
    // Months are counted as 30 days: an age of 200 days gives "6 months ago".
    if (ageDays < 365)
        return std::to_string(ageDays / 30) + " months ago";
    if (ageDays < 730)
        return "A year ago";
    return std::to_string(ageDays / 365) + " years ago";
}

std::vector<Throwback> pickThrowbacks(const std::vector<NoteSummary> &older, std::int64_t nowMicros, std::size_t count)
{
    std::vector<const NoteSummary *> anniversaries;
    std::vector<const NoteSummary *> others;
    for (const auto &note : older) {
        const auto ageDays = (nowMicros - note.createdAt) / kDayMicros;
        if (ageDays < 1)
            continue;
        (isAnniversary(ageDays) ? anniversaries : others).push_back(&note);
    }
    std::vector<const NoteSummary *> chosen;
    for (const auto *n : anniversaries)
        if (chosen.size() < count)
            chosen.push_back(n);
    if (!others.empty()) {
        const auto day = static_cast<std::size_t>(nowMicros / kDayMicros);
        // Example: with 10 other notes, day 20000 starts at (20000 × 7919) % 10 = 0 and day 20001
        // at 9, so the first note shown moves from one day to the next.
        const std::size_t start = (day * 7919U) % others.size();
        // The walk wraps around the list from `start`, so no note is taken twice and the total
        // never passes `count`.
        for (std::size_t k = 0; k < others.size() && chosen.size() < count; ++k)
            chosen.push_back(others[(start + k) % others.size()]);
    }
    std::vector<Throwback> out;
    for (const auto *n : chosen)
        out.push_back(Throwback{n->id, throwbackLabel((nowMicros - n->createdAt) / kDayMicros), n->title,
                                shorten(squeezeSpaces(n->preview), 120)});
    return out;
}

} // namespace zubd
