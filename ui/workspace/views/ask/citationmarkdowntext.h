#pragma once

#include "ui/workspace/markdown/markdowntext.h"

#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class NoteListModel;

// An answer of the Ask view: Markdown whose note citations, where they stand directly in a
// paragraph's text, become small accent buttons labelled with the cited note's title.
// Labels follow the notes list (a note that arrives or is renamed relabels its buttons).
class CitationMarkdownText : public MarkdownText
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(NoteListModel *notes READ notes WRITE setNotes NOTIFY notesChanged)

public:
    explicit CitationMarkdownText(QObject *parent = nullptr);

    [[nodiscard]] NoteListModel *notes() const { return m_notes; }
    void setNotes(NoteListModel *notes);

    void activateLink(const QString &address) override;
    // A citation is named for the note it opens, with its whole title.
    [[nodiscard]] QString linkName(const QString &address, const QString &text) const override;

signals:
    void notesChanged();
    void citationActivated(const QString &noteId);

protected:
    [[nodiscard]] Markdown::Hooks hooks() const override;

private:
    [[nodiscard]] QStringList currentLabels() const;
    void relabel();

    QPointer<NoteListModel> m_notes;
    QList<QMetaObject::Connection> m_watches;
    QStringList m_cited;
    QStringList m_labels;
};
