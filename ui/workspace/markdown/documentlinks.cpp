/*
 * Keeps a QML-visible list of a QQuickTextDocument's hyperlinks up to date. setDocument swaps a
 * single contentsChanged connection and rescans. read walks each block's fragments, merging
 * adjacent fragments with the same anchor href into one link. The list is replaced, and
 * linksChanged emitted, only when the new scan differs from the stored one.
 */
#include "ui/workspace/markdown/documentlinks.h"

#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextDocument>

using namespace Qt::StringLiterals;

DocumentLinks::DocumentLinks(QObject *parent)
    : QObject(parent)
{ }

void DocumentLinks::setDocument(QQuickTextDocument *document)
{
    if (m_document == document)
        return;
    // The old document's connection is dropped first so it can no longer trigger read after the
    // switch.
    disconnect(m_watch);
    m_document = document;
    if (m_document && m_document->textDocument())
        m_watch = connect(m_document->textDocument(), &QTextDocument::contentsChanged, this, &DocumentLinks::read);
    emit documentChanged();
    // Runs even without a text document, so the links empty out when the document is cleared.
    read();
}

void DocumentLinks::read()
{
    QVariantList links;
    QString address;
    QString text;
    int start = 0;
    int end = 0;
    const auto flush = [&] {
        if (!address.isEmpty())
            links.append(QVariantMap{{u"address"_s, address}, {u"text"_s, text}, {u"start"_s, start}, {u"end"_s, end}});
        address.clear();
        text.clear();
    };
    const QTextDocument *doc = m_document ? m_document->textDocument() : nullptr;
    for (QTextBlock block = doc ? doc->begin() : QTextBlock(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            const QString href = format.isAnchor() ? format.anchorHref() : QString();
            // A link drawn in several formats is several fragments in a row.
            if (href != address || fragment.position() != end)
                flush();
            if (href.isEmpty())
                continue;
            if (address.isEmpty()) {
                address = href;
                start = fragment.position();
            }
            text += fragment.text();
            end = fragment.position() + fragment.length();
        }
        // Ending each block with a flush means no link ever spans two blocks.
        flush();
    }
    // Skips the signal when an edit leaves every link as it was.
    if (links == m_links)
        return;
    m_links = links;
    emit linksChanged();
}
