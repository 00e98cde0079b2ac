#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "ui/workspace/markdown/markdownrenderer.h"

#include <QQuickTextDocument>

// Markdown made ready for a rich-text TextEdit: the rendered text, the list indentation of
// its document, and what activating a link does (kept absolute links open in the system
// browser; anything else does nothing). Subclasses may supply their own hooks.
class MarkdownText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString markdown READ markdown WRITE setMarkdown NOTIFY markdownChanged)
    Q_PROPERTY(int bodyPixelSize READ bodyPixelSize WRITE setBodyPixelSize NOTIFY bodyPixelSizeChanged)
    // The colour links are drawn in; the view gives its theme's accent.
    Q_PROPERTY(QColor linkColor READ linkColor WRITE setLinkColor NOTIFY linkColorChanged)
    Q_PROPERTY(QString richText READ richText NOTIFY richTextChanged)
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)

public:
    explicit MarkdownText(QObject *parent = nullptr);

    [[nodiscard]] QString markdown() const { return m_markdown; }
    void setMarkdown(const QString &markdown);
    [[nodiscard]] int bodyPixelSize() const { return m_style.bodyPx; }
    void setBodyPixelSize(int px);
    [[nodiscard]] QColor linkColor() const { return QColor(m_style.linkColor); }
    void setLinkColor(const QColor &color);
    [[nodiscard]] QString richText() const { return m_richText; }
    [[nodiscard]] QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);

    Q_INVOKABLE virtual void activateLink(const QString &address);
    // What a screen reader calls a link of the rendered text: its text, or its address when
    // it has none.
    [[nodiscard]] Q_INVOKABLE virtual QString linkName(const QString &address, const QString &text) const;

signals:
    void markdownChanged();
    void bodyPixelSizeChanged();
    void linkColorChanged();
    void richTextChanged();
    void documentChanged();

protected:
    [[nodiscard]] virtual Markdown::Hooks hooks() const { return {}; }
    [[nodiscard]] const Markdown::Style &style() const { return m_style; }
    void render();

private:
    void applyIndent();

    QString m_markdown;
    QString m_richText;
    Markdown::Style m_style;
    QPointer<QQuickTextDocument> m_document;
};
