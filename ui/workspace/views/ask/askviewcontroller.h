#pragma once

#include "askmessagemodel.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class ServiceApi;
class CitationOpener;

// The Ask view: one conversation over all of the user's notes, kept for the life of the
// main screen. Each question goes out with the conversation so far as its history; the
// reply, whatever it is, becomes the assistant's next message.
class AskViewController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main screen")
    Q_PROPERTY(AskMessageModel *messages READ messages CONSTANT)
    Q_PROPERTY(QString question READ question WRITE setQuestion NOTIFY questionChanged)
    Q_PROPERTY(bool waiting READ waiting NOTIFY waitingChanged)
    // A question can go out: the field holds more than blanks and nothing is waiting.
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)
    Q_PROPERTY(QStringList suggestions READ suggestions CONSTANT)

public:
    AskViewController(ServiceApi &service, CitationOpener &citations, QObject *parent = nullptr);

    [[nodiscard]] AskMessageModel *messages() { return &m_messages; }
    [[nodiscard]] const QList<AskMessage> &conversation() const { return m_messages.messages(); }
    [[nodiscard]] QString question() const { return m_question; }
    void setQuestion(const QString &text);
    [[nodiscard]] bool waiting() const { return m_waiting; }
    [[nodiscard]] bool canSend() const;
    [[nodiscard]] QStringList suggestions() const;

    // Sends the field's question; refused while a question waits or the field is blank.
    Q_INVOKABLE void askNotes();
    // A suggestion only fills the field; the user still sends it.
    Q_INVOKABLE void useSuggestion(const QString &text) { setQuestion(text); }
    // A citation button of an answer.
    Q_INVOKABLE void openCitation(const QString &noteId);

signals:
    void questionChanged();
    void waitingChanged();
    void canSendChanged();

private:
    void setWaiting(bool waiting);

    ServiceApi &m_service;
    CitationOpener &m_citations;
    AskMessageModel m_messages;
    QString m_question;
    bool m_waiting = false;
    bool m_canSend = false;
};
