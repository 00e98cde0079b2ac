/*
 * Holds the Markdown source and style for a QML text view. It re-renders through
 * Markdown::toRichText, with the subclass's hooks, whenever the source, body size or link colour
 * changes, and emits richTextChanged only when the output differs. The attached document takes its
 * list indent from the body size. Links open externally only when LinkPolicy::isOpenable allows
 * them.
 */
#include "ui/workspace/markdown/markdowntext.h"

#include "ui/workspace/markdown/linkpolicy.h"

#include <QDesktopServices>
#include <QQuickTextDocument>
#include <QTextDocument>
#include <QUrl>
#include <cmath>

MarkdownText::MarkdownText(QObject *parent)
    : QObject(parent)
{ }

void MarkdownText::setMarkdown(const QString &markdown)
{
    if (m_markdown == markdown)
        return;
    m_markdown = markdown;
    emit markdownChanged();
    render();
}

void MarkdownText::setBodyPixelSize(int px)
{
    // Non-positive sizes are ignored, so em sizes and the indent never collapse to zero or below.
    if (m_style.bodyPx == px || px <= 0)
        return;
    m_style.bodyPx = px;
    emit bodyPixelSizeChanged();
    // The body size drives both the indent and every em size in the HTML, so both are redone.
    applyIndent();
    render();
}

void MarkdownText::setLinkColor(const QColor &color)
{
    // An invalid colour becomes the empty string, which leaves links in the default link colour; a
    // valid one is stored as #rrggbb.
    const QString name = color.isValid() ? color.name(QColor::HexRgb) : QString();
    if (m_style.linkColor == name)
        return;
    m_style.linkColor = name;
    emit linkColorChanged();
    render();
}

void MarkdownText::setDocument(QQuickTextDocument *document)
{
    if (m_document == document)
        return;
    m_document = document;
    emit documentChanged();
    applyIndent();
}

void MarkdownText::render()
{
    const QString richText = Markdown::toRichText(m_markdown, m_style, hooks());
    if (richText == m_richText)
        return;
    m_richText = richText;
    emit richTextChanged();
}

// At a 15 px body the indent is 21 px.
void MarkdownText::applyIndent()
{
    // Lists are indented by 1.4 times the body size.
    if (m_document && m_document->textDocument())
        m_document->textDocument()->setIndentWidth(std::round(1.4 * m_style.bodyPx));
}

void MarkdownText::activateLink(const QString &address)
{
    // Strict parsing means a malformed address gives an invalid QUrl rather than one guessed into
    // shape.
    if (LinkPolicy::isOpenable(address))
        QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

QString MarkdownText::linkName(const QString &address, const QString &text) const
{
    // simplified trims and collapses whitespace, so a link whose text is only spaces is named by
    // its address.
    const QString shown = text.simplified();
    return shown.isEmpty() ? address : shown;
}
