#pragma once

#include "ui/workspace/model/clientrecords.h"

#include <QString>
#include <optional>

namespace StatsRules {

// The sidebar's statistics block: the first line ("3 thoughts captured",
// "3 min of thinking captured") and the second ("1 loop closed", or empty when no todo is
// done). Both are empty when there is nothing to show.
struct Lines
{
    QString first;
    QString second;
    bool operator==(const Lines &) const = default;
};
[[nodiscard]] Lines sidebarLines(const std::optional<ws::Stats> &stats);

// Outcome of one milestone check: the threshold to announce (if any) and the counter to
// store (if it changes).
struct MilestoneCheck
{
    std::optional<int> announce;
    std::optional<qint64> newCounter;
    bool operator==(const MilestoneCheck &) const = default;
};
[[nodiscard]] MilestoneCheck checkMilestone(qint64 counter, qint64 totalNotes);
[[nodiscard]] QString milestoneNotice(int threshold);
// The stored counter's text as a number; absent or unreadable text counts as 0.
[[nodiscard]] qint64 parseCounter(const std::optional<QString> &stored);

} // namespace StatsRules
