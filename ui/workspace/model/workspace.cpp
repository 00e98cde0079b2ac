#include "ui/workspace/model/workspace.h"

#include "ui/workspace/model/modes.h"
#include "ui/service/serviceapi.h"
#include "ui/workspace/model/statsrules.h"
#include "ui/common/timer.h"

#include <QCoreApplication>

Workspace::Workspace(const Dependencies &deps, QObject *parent)
    : QObject(parent)
    , m_api(deps.api)
    , m_store(deps.store)
    , m_clock(deps.clock)
    , m_timers(deps.timers)
    , m_service(std::make_unique<ServiceApi>(deps.api))
    , m_recent(m_notes)
    , m_notice(deps.timers)
{
    m_modes.replaceAll(defaultModes());

    const auto notesChanged = [this] {
        recountFolderNotes();
    };
    connect(&m_notes, &QAbstractItemModel::rowsInserted, this, notesChanged);
    connect(&m_notes, &QAbstractItemModel::rowsRemoved, this, notesChanged);
    connect(&m_notes, &QAbstractItemModel::modelReset, this, notesChanged);
    connect(&m_notes, &QAbstractItemModel::dataChanged, this, notesChanged);
    connect(&m_folders, &QAbstractItemModel::modelReset, this, [this] {
        recountFolderNotes();
    });
    connect(&m_folders, &QAbstractItemModel::rowsInserted, this, [this] {
        recountFolderNotes();
    });

    // Quitting ends the event loop before anything is destroyed: a deletion still waiting
    // for its undo time goes out then, while the service client still exists.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &Workspace::sendPendingDeleteBeforeQuit);
}

Workspace::~Workspace()
{
    // The screen goes (log-out, another route): the event loop runs on and sends it.
    sendPendingDelete();
}

void Workspace::setActiveModeId(const QString &id)
{
    if (m_activeModeId == id)
        return;
    m_activeModeId = id;
    emit activeModeIdChanged();
}

void Workspace::recountFolderNotes()
{
    QHash<QString, int> counts;
    for (const ws::Note &note : m_notes.items()) {
        if (note.folderId)
            ++counts[*note.folderId];
    }
    m_folders.setNoteCounts(std::move(counts));
}

void Workspace::updateNote(const QString &id, const ws::NoteChanges &changes)
{
    m_notes.update(id, [&changes](ws::Note &note) {
        changes.applyTo(note);
    });
    // A note awaiting its undo time still takes what arrives for it (a transcript landing in
    // those seconds), so that an undo brings it back whole.
    if (m_pendingDelete && m_pendingDelete->note.id == id)
        changes.applyTo(m_pendingDelete->note);
}

QString Workspace::statsFirstLine() const
{
    return StatsRules::sidebarLines(m_stats).first;
}

QString Workspace::statsSecondLine() const
{
    return StatsRules::sidebarLines(m_stats).second;
}

void Workspace::showNotice(const QString &text)
{
    m_notice.show(text);
}

void Workspace::refreshStatsLater()
{
    // One timer per request: a second transcription within the pause gets its own refresh.
    std::erase_if(m_statsDelays, [](const std::unique_ptr<Timer> &t) {
        return !t->isActive();
    });
    auto timer = m_timers.createTimer();
    timer->start(StatsRefreshDelayMs, false, [this] {
        refreshStats();
    });
    m_statsDelays.push_back(std::move(timer));
}
