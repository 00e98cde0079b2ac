// Statistics refresh and milestones.
#include "ui/workspace/model/workspace.h"

#include "ui/common/keyvaluestore.h"
#include "ui/service/serviceapi.h"
#include "ui/workspace/model/statsrules.h"
#include "ui/common/storedkeys.h"

using namespace Qt::StringLiterals;

void Workspace::refreshStats()
{
    m_service->getStats(this, [this](const Fetched<ws::Stats> &reply) {
        if (!reply.ok())
            return; // the statistics shown so far stay
        adoptStatsReply(*reply.data);
    });
}

void Workspace::adoptStatsReply(const ws::Stats &stats)
{
    // Read, decide and store in one go, so that overlapping refreshes cannot announce the
    // same milestone twice.
    const qint64 counter = StatsRules::parseCounter(m_store.value(StoredKey::MilestoneNotes));
    const StatsRules::MilestoneCheck check = StatsRules::checkMilestone(counter, stats.totalNotes);
    if (check.newCounter)
        m_store.setValue(StoredKey::MilestoneNotes, QString::number(*check.newCounter));
    if (check.announce)
        showNotice(StatsRules::milestoneNotice(*check.announce));
    m_stats = stats;
    emit statsChanged();
}
