/*
 * Pure text and number rules for the statistics block and the milestone notices; the stored
 * milestone counter is read back by parseCounter and fed to checkMilestone.
 */
#include "ui/workspace/model/statsrules.h"

#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace StatsRules {

namespace {
constexpr std::array Thresholds{10, 25, 50, 100, 250, 500, 1000};

QString counted(qint64 n, const QString &word)
{
    return QString::number(n) + u' ' + word + (n == 1 ? QString() : u"s"_s);
}
} // namespace

Lines sidebarLines(const std::optional<ws::Stats> &stats)
{
    if (!stats || stats->totalNotes <= 0)
        return {};
    Lines lines;
    if (stats->totalSeconds >= 120) {
        // Rounds half up: 150 seconds is 2.5 minutes, and adding 0.5 then flooring gives 3.
        const auto minutes = qint64(std::floor(stats->totalSeconds / 60.0 + 0.5));
        lines.first = QString::number(minutes) + u" min of thinking captured"_s;
    } else {
        lines.first = counted(stats->totalNotes, u"thought"_s) + u" captured"_s;
    }
    if (stats->todosDone > 0)
        lines.second = counted(stats->todosDone, u"loop"_s) + u" closed"_s;
    return lines;
}

MilestoneCheck checkMilestone(qint64 counter, qint64 totalNotes)
{
    // Only the smallest threshold above the counter is announced: counter 0 with 60 notes
    // announces 10 and stores 60, so 25 and 50 are never announced.
    for (int threshold : Thresholds) {
        if (threshold > counter && threshold <= totalNotes)
            return {threshold, totalNotes};
    }
    // When notes grew without crossing a threshold, the counter is stored with no announcement.
    if (totalNotes > counter)
        return {std::nullopt, totalNotes};
    return {};
}

QString milestoneNotice(int threshold)
{
    return u"🎉 "_s + QString::number(threshold) + u" thoughts captured — your external brain is growing"_s;
}

qint64 parseCounter(const std::optional<QString> &stored)
{
    if (!stored)
        return 0;
    bool ok = false;
    const qint64 value = stored->trimmed().toLongLong(&ok);
    return ok && value > 0 ? value : 0;
}

} // namespace StatsRules
