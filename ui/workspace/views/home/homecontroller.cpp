#include "ui/workspace/views/home/homecontroller.h"

#include "ui/capturestate/capturestate.h"
#include "ui/common/clock.h"
#include "ui/workspace/frame/navigation.h"
#include "ui/service/serviceapi.h"
#include "ui/common/timer.h"
#include "ui/workspace/frame/viewcontext.h"
#include "ui/workspace/model/viewrules.h"
#include "ui/workspace/model/workspace.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace {

// Past the boundary rather than on it: a timer that fires a little early must not read the
// old part of the day and wait a whole period more.
constexpr int GreetingSlackMs = 50;

} // namespace

HomeController::HomeController(QObject *parent)
    : QObject(parent)
{ }

HomeController::~HomeController() = default;

void HomeController::setContext(ViewContext *context)
{
    // Only the first non-null context is taken; later calls, even with a different context, are
    // ignored.
    if (m_context || !context)
        return;
    m_context = context;
    bind({context->workspace(), context->navigation(), context->capture(), context->service(), context->clock(),
          context->timers()});
    emit contextChanged();
}

void HomeController::bind(const Dependencies &deps)
{
    // bind can also be called directly; once bound, a later setContext stores the context but
    // keeps the first parts.
    if (m_deps)
        return;
    m_deps.emplace(deps);
    const auto changed = [this] {
        emit listsChanged();
    };
    // Both models are cast to their common base so one loop connects the same four signals on
    // each.
    for (QAbstractItemModel *model : {static_cast<QAbstractItemModel *>(deps.workspace.notes()),
                                      static_cast<QAbstractItemModel *>(deps.workspace.todos())}) {
        connect(model, &QAbstractItemModel::dataChanged, this, changed);
        connect(model, &QAbstractItemModel::modelReset, this, changed);
        connect(model, &QAbstractItemModel::rowsInserted, this, changed);
        connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    }
    // Only note insertions and removals mark the digest stale; edits that arrive through
    // dataChanged do not.
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(deps.workspace.notes(), signal, this, &HomeController::notesAddedOrDeleted);
    connect(&deps.capture, &CaptureState::recordingChanged, this, changed);
    connect(&deps.capture, &CaptureState::hotkeyChanged, this, &HomeController::hotkeyGlyphChanged);
    connect(&deps.workspace, &Workspace::statsChanged, this, changed);
    // The timer must exist before refreshGreeting, which starts it.
    m_greetingTimer = deps.timers.createTimer();
    refreshGreeting();
    // Emitted so a view that read these values before binding reads them again.
    emit hotkeyGlyphChanged();
    emit listsChanged();
}

QString HomeController::hotkeyGlyph() const
{
    return m_deps ? m_deps->capture.hotkeyGlyph() : QString();
}

void HomeController::startRecording()
{
    if (m_deps)
        m_deps->capture.startRecording();
}

void HomeController::refreshGreeting()
{
    if (!m_deps)
        return;
    const QTime localTime = m_deps->clock.now().toLocalTime().time();
    // The timer is re-armed before the early return below, so every call schedules the next check
    // even when the text stays the same; the delay is msUntilGreetingChange's result plus the 50
    // ms slack.
    m_greetingTimer->start(ws::msUntilGreetingChange(localTime.msecsSinceStartOfDay()) + GreetingSlackMs, false,
                           [this] {
                               refreshGreeting();
                           });
    const QString greeting = u"Good "_s + ws::greetingPart(localTime);
    if (greeting == m_greeting)
        return;
    m_greeting = greeting;
    emit greetingChanged();
}

QString HomeController::sessionsText() const
{
    return ws::sessionsLine(m_deps ? m_deps->workspace.notes()->count() : 0);
}

bool HomeController::showSeeAll() const
{
    // True only when there are more notes than the four recent cards can show.
    return m_deps && m_deps->workspace.notes()->count() > RecentCards;
}

bool HomeController::showRecordingCard() const
{
    return m_deps && m_deps->capture.recording();
}

bool HomeController::showEmptyState() const
{
    // Hidden while recording, so the recording card takes the place of the empty state.
    return m_deps && m_deps->workspace.notes()->count() == 0 && !m_deps->capture.recording();
}

QVariantList HomeController::cards() const
{
    QVariantList list;
    if (!m_deps)
        return list;
    const QList<ws::Note> &notes = m_deps->workspace.notes()->items();
    // The recording card takes one of the four slots: with 10 notes and a recording, 3 cards; with
    // 10 notes and no recording, 4; with 2 notes, 2 either way.
    const qsizetype shown = std::min<qsizetype>(notes.size(), showRecordingCard() ? RecentCards - 1 : RecentCards);
    for (qsizetype i = 0; i < shown; ++i) {
        const ws::Note &note = notes.at(i);
        list.append(QVariantMap{{u"id"_s, note.id},
                                {u"title"_s, note.title.isEmpty() ? u"Untitled"_s : note.title},
                                {u"preview"_s, ws::cardPreview(note.raw)},
                                {u"date"_s, note.date}});
    }
    return list;
}

int HomeController::todayCount() const
{
    if (!m_deps)
        return 0;
    int count = 0;
    for (const ws::Note &note : m_deps->workspace.notes()->items()) {
        // Counts the notes whose date label ws::isTodayLabel accepts.
        if (ws::isTodayLabel(note.date))
            ++count;
    }
    return count;
}

int HomeController::openTodos() const
{
    return m_deps ? m_deps->workspace.todos()->openCount() : 0;
}

QString HomeController::openTodosText() const
{
    return ws::openTodosText(openTodos());
}

QVariantList HomeController::throwbacks() const
{
    QVariantList list;
    // Stats can be absent, in which case no throwbacks are listed.
    if (!m_deps || !m_deps->workspace.stats())
        return list;
    for (const ws::Throwback &throwback : m_deps->workspace.stats()->throwbacks) {
        list.append(QVariantMap{{u"id"_s, throwback.id},
                                {u"label"_s, throwback.label},
                                {u"title"_s, throwback.title.isEmpty() ? u"Untitled"_s : throwback.title},
                                {u"preview"_s, throwback.preview}});
    }
    return list;
}

QString HomeController::digestButtonText() const
{
    if (m_digestBusy)
        return u"Reviewing..."_s;
    // Busy wins over the other labels; otherwise the label depends on whether a digest exists.
    return m_digest.isEmpty() ? u"Review my day"_s : u"Refresh"_s;
}

QString HomeController::digestWrittenText() const
{
    if (m_digest.isEmpty())
        return {};
    const QString written
        = u"Written at "_s + QDateTime::fromMSecsSinceEpoch(m_digestWrittenMs).toLocalTime().toString(u"HH:mm"_s);
    return m_digestStale ? written + u" — notes were added or deleted since"_s : written;
}

void HomeController::notesAddedOrDeleted()
{
    // Without a digest there is nothing to mark, and once stale a further change emits nothing
    // more.
    if (m_digest.isEmpty() || m_digestStale)
        return;
    m_digestStale = true;
    emit digestChanged();
}

void HomeController::setDigestBusy(bool busy)
{
    if (m_digestBusy == busy)
        return;
    m_digestBusy = busy;
    emit digestChanged();
}

void HomeController::reviewDay()
{
    // The busy flag keeps a second request from starting while one is pending.
    if (!m_deps || m_digestBusy)
        return;
    setDigestBusy(true);
    m_deps->service.digest(this, [this](const Digest &reply) {
        if (reply.ok()) {
            m_digest = reply.digest;
            m_digestWrittenMs = m_deps->clock.nowMs();
            m_digestStale = false;
        } else {
            // The service's own error text is shown only when it answered with a non-empty error;
            // otherwise a generic notice. A previous digest is kept on failure.
            m_deps->workspace.showNotice(reply.answered && !reply.error.isEmpty() ? reply.error
                                                                                  : u"Couldn't generate your digest"_s);
        }
        // Set directly rather than through setDigestBusy so one digestChanged covers both the new
        // digest and the busy flag.
        m_digestBusy = false;
        emit digestChanged();
    });
}

void HomeController::openNote(const QString &id)
{
    if (m_deps)
        m_deps->workspace.openNote(id);
}
