#include "homecontroller.h"

#include "clock.h"
#include "serviceapi.h"
#include "viewrules.h"

using namespace Qt::StringLiterals;

HomeController::HomeController(QObject *parent)
    : QObject(parent)
{
}

void HomeController::setWorkspace(Workspace *workspace)
{
    if (m_workspace == workspace)
        return;
    if (m_workspace)
        disconnect(m_workspace, nullptr, this, nullptr);
    m_workspace = workspace;
    if (workspace) {
        // One lambda serves every source, so any of these changes re-reads all list-derived
        // properties at once.
        const auto changed = [this] { emit listsChanged(); };
        for (QAbstractItemModel *model : {static_cast<QAbstractItemModel *>(workspace->notes()),
                                          static_cast<QAbstractItemModel *>(workspace->todos())}) {
            connect(model, &QAbstractItemModel::dataChanged, this, changed);
            connect(model, &QAbstractItemModel::modelReset, this, changed);
            connect(model, &QAbstractItemModel::rowsInserted, this, changed);
            connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
        }
        connect(workspace, &Workspace::recordingChanged, this, changed);
        connect(workspace, &Workspace::statsChanged, this, changed);
    }
    // With a null workspace refreshGreeting keeps the previous greeting, but listsChanged still
    // fires so views fall back to the empty values.
    refreshGreeting();
    emit workspaceChanged();
    emit listsChanged();
}

void HomeController::setHotkeyGlyph(const QString &glyph)
{
    if (m_hotkeyGlyph == glyph)
        return;
    m_hotkeyGlyph = glyph;
    emit hotkeyGlyphChanged();
}

void HomeController::refreshGreeting()
{
    if (!m_workspace)
        return;
    // The text is "Good " plus ws::greetingPart of the workspace clock's local time; the signal
    // fires only when the text changes, so repeated calls within the same part of the day emit
    // nothing.
    const QString greeting = u"Good "_s + ws::greetingPart(m_workspace->clock().now().toLocalTime().time());
    if (greeting == m_greeting)
        return;
    m_greeting = greeting;
    emit greetingChanged();
}

QString HomeController::sessionsText() const
{
    return ws::sessionsLine(m_workspace ? m_workspace->notes()->count() : 0);
}

bool HomeController::showSeeAll() const
{
    return m_workspace && m_workspace->notes()->count() > RecentCards;
}

bool HomeController::showRecordingCard() const
{
    return m_workspace && m_workspace->recording();
}

bool HomeController::showEmptyState() const
{
    // Both conditions are needed: a first recording hides the empty state and shows the recording
    // card instead.
    return m_workspace && m_workspace->notes()->count() == 0 && !m_workspace->recording();
}

QVariantList HomeController::cards() const
{
    QVariantList list;
    if (!m_workspace)
        return list;
    const QList<ws::Note> &notes = m_workspace->notes()->items();
    // The recording card takes one of the RecentCards slots and notes come from the front of the
    // model's items; if RecentCards were 4, ten notes plus a running recording would give 3 cards.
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
    if (!m_workspace)
        return 0;
    int count = 0;
    for (const ws::Note &note : m_workspace->notes()->items()) {
        // Counts by the note's date label, not by a timestamp, through ws::isTodayLabel.
        if (ws::isTodayLabel(note.date))
            ++count;
    }
    return count;
}

int HomeController::openTodos() const
{
    return m_workspace ? m_workspace->todos()->openCount() : 0;
}

QString HomeController::openTodosText() const
{
    return ws::openTodosText(openTodos());
}

QVariantList HomeController::throwbacks() const
{
    QVariantList list;
    if (!m_workspace || !m_workspace->stats())
        return list;
    for (const ws::Throwback &throwback : m_workspace->stats()->throwbacks) {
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
    // "Review my day" until a digest has arrived, "Refresh" afterwards.
    return m_digest.isEmpty() ? u"Review my day"_s : u"Refresh"_s;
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
    // The busy flag keeps a second request from starting while one is outstanding.
    if (!m_workspace || m_digestBusy)
        return;
    setDigestBusy(true);
    // Passing `this` as context drops the callback once the controller is gone. A failure keeps
    // the previous digest and shows the service's own error only when an answer carried one;
    // m_workspace is checked again because it may have been cleared meanwhile.
    m_workspace->service().digest(this, [this](const Digest &reply) {
        if (reply.ok()) {
            m_digest = reply.digest;
        } else if (m_workspace) {
            m_workspace->showNotice(reply.answered && !reply.error.isEmpty() ? reply.error
                                                                             : u"Couldn't generate your digest"_s);
        }
        // Clearing the flag directly lets one digestChanged cover both the new text and the button
        // state.
        m_digestBusy = false;
        emit digestChanged();
    });
}

void HomeController::openNote(const QString &id)
{
    // Does nothing while no workspace is set.
    if (m_workspace)
        m_workspace->openNote(id);
}
