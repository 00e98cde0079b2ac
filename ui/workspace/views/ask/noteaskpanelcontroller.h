#pragma once

#include "ui/workspace/views/ask/askmessagemodel.h"

#include <QHash>
#include <QObject>
#include <QString>

class Navigation;
class ServiceApi;

// The small chat of the note view about the open note only. Every note has its own
// conversation, kept for the life of the main screen; the question field and the waiting
// flag are shared by all notes. The panel closes whenever another note is selected. It lives
// as long as the main screen, while the note view is rebuilt for every note it opens.
class NoteAskPanelController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool open READ open WRITE setOpen NOTIFY openChanged)
    // The selected note's conversation, citation markers removed.
    Q_PROPERTY(AskMessageModel *messages READ messages CONSTANT)
    Q_PROPERTY(QString question READ question WRITE setQuestion NOTIFY questionChanged)
    Q_PROPERTY(bool waiting READ waiting NOTIFY waitingChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)
    // The open note has no messages and nothing waits.
    Q_PROPERTY(bool showHint READ showHint NOTIFY showHintChanged)

public:
    NoteAskPanelController(ServiceApi &service, Navigation &navigation, QObject *parent = nullptr);

    [[nodiscard]] bool open() const { return m_open; }
    void setOpen(bool open);
    [[nodiscard]] AskMessageModel *messages() { return &m_shown; }
    [[nodiscard]] QString question() const { return m_question; }
    void setQuestion(const QString &text);
    [[nodiscard]] bool waiting() const { return m_waiting; }
    [[nodiscard]] bool canSend() const { return m_canSend; }
    [[nodiscard]] bool showHint() const { return m_showHint; }

    // The conversation kept for a note, as sent back to the service.
    [[nodiscard]] QList<AskMessage> conversation(const QString &noteId) const { return m_conversations.value(noteId); }

    Q_INVOKABLE void toggle() { setOpen(!m_open); }
    // Sends the field's question about the selected note.
    Q_INVOKABLE void askNote();

signals:
    void openChanged();
    void questionChanged();
    void waitingChanged();
    void canSendChanged();
    void showHintChanged();
    // Some note's conversation grew (the panel scrolls to its end).
    void conversationsChanged();

private:
    void setWaiting(bool waiting);
    void append(const QString &noteId, const AskMessage &message);
    void selectionChanged();
    void recheck();

    ServiceApi &m_service;
    Navigation &m_navigation;
    QHash<QString, QList<AskMessage>> m_conversations;
    QString m_shownNoteId;
    AskMessageModel m_shown;
    QString m_question;
    bool m_open = false;
    bool m_waiting = false;
    bool m_canSend = false;
    bool m_showHint = true;
};
