#pragma once

#include "ui/workspace/views/ask/askmessagemodel.h"
#include "ui/workspace/views/ask/citationopener.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <memory>

class ServiceApi;
class ViewContext;

// The Ask view: one conversation over all of the user's notes, kept for the life of the
// main screen. Each question goes out with the conversation so far as its history; the
// reply, whatever it is, becomes the assistant's next message.
class AskViewController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("viewcontext.h")
    // Set once by the view: the controller takes its parts from it.
    Q_PROPERTY(ViewContext *context READ context WRITE setContext NOTIFY contextChanged)
    Q_PROPERTY(AskMessageModel *messages READ messages CONSTANT)
    Q_PROPERTY(QString question READ question WRITE setQuestion NOTIFY questionChanged)
    Q_PROPERTY(bool waiting READ waiting NOTIFY waitingChanged)
    // A question can go out: the field holds more than blanks and nothing is waiting.
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)
    Q_PROPERTY(QStringList suggestions READ suggestions CONSTANT)

public:
    struct Dependencies
    {
        ServiceApi &service;
        CitationOpener::Dependencies citations;
    };

    explicit AskViewController(QObject *parent = nullptr);
    ~AskViewController() override;

    // Takes its parts; only the first call counts.
    void bind(const Dependencies &deps);
    [[nodiscard]] ViewContext *context() const { return m_context; }
    void setContext(ViewContext *context);

    [[nodiscard]] AskMessageModel *messages() { return &m_messages; }
    [[nodiscard]] const QList<AskMessage> &conversation() const { return m_messages.messages(); }
    [[nodiscard]] QString question() const { return m_question; }
    void setQuestion(const QString &text);
    [[nodiscard]] bool waiting() const { return m_waiting; }
    [[nodiscard]] bool canSend() const { return m_canSend; }
    [[nodiscard]] QStringList suggestions() const;

    // Sends the field's question; refused while a question waits or the field is blank.
    Q_INVOKABLE void askNotes();
    // A suggestion only fills the field; the user still sends it.
    Q_INVOKABLE void useSuggestion(const QString &text) { setQuestion(text); }
    // A citation button of an answer.
    Q_INVOKABLE void openCitation(const QString &noteId);

signals:
    void contextChanged();
    void questionChanged();
    void waitingChanged();
    void canSendChanged();

private:
    void setWaiting(bool waiting);
    void recheck();

    QPointer<ViewContext> m_context;
    ServiceApi *m_service = nullptr;
    std::unique_ptr<CitationOpener> m_citations;
    AskMessageModel m_messages;
    QString m_question;
    bool m_waiting = false;
    bool m_canSend = false;
};
