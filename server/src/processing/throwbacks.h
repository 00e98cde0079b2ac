#pragma once

#include "server/src/storage/storedrecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zubd {

struct Throwback
{
    std::string id;
    std::string label;
    std::string title;
    std::string preview;
};

// "Yesterday", "3 days ago", "A week ago", "2 weeks ago", "A month ago", "5 months ago",
// "A year ago", "2 years ago".
std::string throwbackLabel(std::int64_t ageDays);

// Brings back up to `count` notes made at least a day before `nowMicros`: first those whose
// age is a round week, month or year, then others, rotating with the day so that the
// selection changes from one day to the next.
std::vector<Throwback> pickThrowbacks(const std::vector<NoteSummary> &older, std::int64_t nowMicros,
                                      std::size_t count = 3);

} // namespace zubd
