/*
 * Renders an answer's Markdown with its note citations drawn as title-labelled buttons, and keeps
 * those labels in step with a notes model. A markdown change recomputes the cited ids and their
 * labels. A change to the watched model recomputes only the labels, and renders again only when
 * they differ. Clicking a citation emits citationActivated with the note id instead of following
 * the link.
 */
#include "ui/workspace/views/ask/citationmarkdowntext.h"

#include "ui/workspace/views/ask/citations.h"
#include "ui/workspace/model/listmodels.h"

#include <QColor>
#include <cmath>

using namespace Qt::StringLiterals;

CitationMarkdownText::CitationMarkdownText(QObject *parent)
    : MarkdownText(parent)
{
    // Resets the cache that relabel compares against, so the labels that go with the new text
    // become the baseline.
    connect(this, &MarkdownText::markdownChanged, this, [this] {
        m_cited = Citations::citedIds(markdown());
        m_labels = currentLabels();
    });
}

void CitationMarkdownText::setNotes(NoteListModel *notes)
{
    if (m_notes == notes)
        return;
    // Drops the old model's connections so its changes no longer relabel this answer.
    for (const QMetaObject::Connection &watch : std::as_const(m_watches))
        disconnect(watch);
    m_watches.clear();
    m_notes = notes;
    if (m_notes) {
        const auto changed = [this] {
            relabel();
        };
        // Any insertion, removal, reset or data change may add, drop or rename a cited note.
        m_watches = {connect(m_notes, &QAbstractItemModel::rowsInserted, this, changed),
                     connect(m_notes, &QAbstractItemModel::rowsRemoved, this, changed),
                     connect(m_notes, &QAbstractItemModel::modelReset, this, changed),
                     connect(m_notes, &QAbstractItemModel::dataChanged, this, changed)};
    }
    emit notesChanged();
    // Also runs when the model is set to null; cited notes then get the "note" label.
    relabel();
}

QStringList CitationMarkdownText::currentLabels() const
{
    QStringList labels;
    labels.reserve(m_cited.size());
    for (const QString &id : m_cited) {
        // An id missing from the list gives the "note" label rather than being skipped, so there
        // is always one label per cited id.
        const std::optional<ws::Note> note = m_notes ? m_notes->find(id) : std::nullopt;
        labels.append(Citations::label(note ? std::optional<QString>(note->title) : std::nullopt));
    }
    return labels;
}

void CitationMarkdownText::relabel()
{
    // Most answers cite nothing, and most list changes touch no cited note: only a changed
    // label is worth drawing the answer again.
    if (m_cited.isEmpty())
        return;
    QStringList labels = currentLabels();
    if (labels == m_labels)
        return;
    m_labels = std::move(labels);
    render();
}

Markdown::Hooks CitationMarkdownText::hooks() const
{
    // The tint is the accent at 8% opacity, and the font is 85% of the body size: a 16 px body
    // gives lround(13.6) = 14 px.
    const QColor accent(style().linkColor);
    Citations::ButtonStyle button{style().linkColor,
                                  u"rgba(%1,%2,%3,0.08)"_s.arg(accent.red()).arg(accent.green()).arg(accent.blue()),
                                  int(std::lround(0.85 * style().bodyPx))};
    Markdown::Hooks hooks;
    // Titles are looked up from the list at render time, not taken from m_labels, so each render
    // uses the current notes.
    hooks.paragraphText = [this, button](const QString &text) -> QString {
        return Citations::withButtons(
            text,
            [this](const QString &id) -> std::optional<QString> {
                const std::optional<ws::Note> note = m_notes ? m_notes->find(id) : std::nullopt;
                return note ? std::optional<QString>(note->title) : std::nullopt;
            },
            button);
    };
    return hooks;
}

void CitationMarkdownText::activateLink(const QString &address)
{
    // Citation addresses are handled here and never reach the base handler.
    if (const std::optional<QString> id = Citations::noteIdOf(address)) {
        emit citationActivated(*id);
        return;
    }
    MarkdownText::activateLink(address);
}

QString CitationMarkdownText::linkName(const QString &address, const QString &text) const
{
    const std::optional<QString> id = Citations::noteIdOf(address);
    if (!id)
        return MarkdownText::linkName(address, text);
    const std::optional<ws::Note> note = m_notes ? m_notes->find(*id) : std::nullopt;
    // A note absent from the list, or no list at all, gets a generic name; an empty title reads
    // "Untitled".
    if (!note)
        return u"Open the cited note"_s;
    return u"Open note “%1”"_s.arg(note->title.isEmpty() ? u"Untitled"_s : note->title);
}
