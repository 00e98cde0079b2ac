#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The links of a rich-text document, in reading order, each with its address, its text and
// its span of character positions (start to end), so that a view can place a control over
// each one for the keyboard and screen readers. Follows the document as its text changes.
// Links without an address (the renderer blanks refused ones) are left out: they open nothing.
class DocumentLinks : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    // Maps of address, text, start and end.
    Q_PROPERTY(QVariantList links READ links NOTIFY linksChanged)

public:
    explicit DocumentLinks(QObject *parent = nullptr);

    [[nodiscard]] QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);
    [[nodiscard]] QVariantList links() const { return m_links; }

signals:
    void documentChanged();
    void linksChanged();

private:
    void read();

    QPointer<QQuickTextDocument> m_document;
    QMetaObject::Connection m_watch;
    QVariantList m_links;
};
