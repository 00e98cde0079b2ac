#include "workspace.h"

#include "modecontroller.h"
#include "modes.h"
#include "serviceapi.h"
#include "statsrules.h"
#include "timer.h"

using namespace Qt::StringLiterals;

namespace {
bool isNoteTab(const QString &tab)
{
    return tab == u"clean"_s || tab == u"raw"_s || tab == u"mode"_s;
}
} // namespace

Workspace::Workspace(const Dependencies &deps, QObject *parent)
    : QObject(parent)
    , m_api(deps.api)
    , m_store(deps.store)
    , m_clock(deps.clock)
    , m_timers(deps.timers)
    , m_service(std::make_unique<ServiceApi>(deps.api))
    , m_recent(m_notes)
    , m_notice(deps.timers)
    , m_view(u"home"_s)
    , m_noteTab(u"raw"_s)
{
    m_modes.replaceAll(defaultModes());
    m_modeController = std::make_unique<ModeController>(*this);
    setModePickerEscape([this] { return m_modeController->dismiss(); });

    const auto notesChanged = [this] {
        recountFolderNotes();
        watchSelection();
    };
    connect(&m_notes, &QAbstractItemModel::rowsInserted, this, notesChanged);
    connect(&m_notes, &QAbstractItemModel::rowsRemoved, this, notesChanged);
    connect(&m_notes, &QAbstractItemModel::modelReset, this, notesChanged);
    connect(&m_notes, &QAbstractItemModel::dataChanged, this, notesChanged);
    connect(&m_folders, &QAbstractItemModel::modelReset, this, [this] { recountFolderNotes(); });
    connect(&m_folders, &QAbstractItemModel::rowsInserted, this, [this] { recountFolderNotes(); });
}

Workspace::~Workspace() = default;

bool Workspace::isView(const QString &view)
{
    static const QStringList views{u"home"_s, u"ask"_s, u"todos"_s, u"search"_s, u"sessions"_s, u"settings"_s};
    return views.contains(view);
}

void Workspace::setView(const QString &view)
{
    if (m_view == view || !isView(view))
        return;
    m_view = view;
    emit viewChanged();
    updateDerivedFlags();
}

void Workspace::setSelectedNoteId(const QString &id)
{
    if (m_selectedNoteId == id)
        return;
    m_selectedNoteId = id;
    emit selectedNoteIdChanged();
    watchSelection();
}

void Workspace::setNoteDetailOpen(bool open)
{
    if (m_noteDetailOpen == open)
        return;
    m_noteDetailOpen = open;
    emit noteDetailOpenChanged();
    updateDerivedFlags();
}

void Workspace::setNoteTab(const QString &tab)
{
    if (m_noteTab == tab || !isNoteTab(tab))
        return;
    m_noteTab = tab;
    emit noteTabChanged();
}

void Workspace::setActiveModeId(const QString &id)
{
    if (m_activeModeId == id)
        return;
    m_activeModeId = id;
    emit activeModeIdChanged();
}

void Workspace::setTranscribing(bool transcribing)
{
    if (m_transcribing == transcribing)
        return;
    m_transcribing = transcribing;
    emit transcribingChanged();
}

void Workspace::setRecording(bool recording)
{
    if (m_recording == recording)
        return;
    m_recording = recording;
    emit recordingChanged();
}

std::optional<ws::Note> Workspace::selectedNote() const
{
    if (m_selectedNoteId.isEmpty())
        return std::nullopt;
    return m_notes.find(m_selectedNoteId);
}

bool Workspace::noteViewShown() const
{
    return m_noteDetailOpen && m_view == u"home"_s && hasSelectedNote();
}

void Workspace::watchSelection()
{
    // The selected note is derived from the list and the identifier: any change of either
    // may change it (new field values, or the note leaving the list).
    const bool has = hasSelectedNote();
    if (has || m_hadSelectedNote)
        emit selectedNoteChanged();
    m_hadSelectedNote = has;
    updateDerivedFlags();
}

void Workspace::updateDerivedFlags()
{
    const bool shown = noteViewShown();
    if (shown == m_noteViewShown)
        return;
    m_noteViewShown = shown;
    emit noteViewShownChanged();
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
    m_notes.update(id, [&changes](ws::Note &note) { changes.applyTo(note); });
}

QString Workspace::statsFirstLine() const
{
    return StatsRules::sidebarLines(m_stats).first;
}

QString Workspace::statsSecondLine() const
{
    return StatsRules::sidebarLines(m_stats).second;
}

void Workspace::navigate(const QString &view)
{
    if (!isView(view))
        return;
    if (view == u"home"_s) {
        setNoteDetailOpen(false);
        setSelectedNoteId(QString());
    }
    setView(view);
}

bool Workspace::handleEscape()
{
    if (m_hotkeyCaptureEscape && m_hotkeyCaptureEscape())
        return true;
    if (m_modePickerEscape && m_modePickerEscape())
        return true;
    if (m_noteDetailOpen) {
        goHome();
        return true;
    }
    return false;
}

void Workspace::showNotice(const QString &text)
{
    m_notice.show(text);
}

void Workspace::refreshStatsLater()
{
    // One timer per request: a second transcription within the pause gets its own refresh.
    std::erase_if(m_statsDelays, [](const std::unique_ptr<Timer> &t) { return !t->isActive(); });
    auto timer = m_timers.createTimer();
    timer->start(StatsRefreshDelayMs, false, [this] { refreshStats(); });
    m_statsDelays.push_back(std::move(timer));
}
