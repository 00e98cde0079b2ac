#include "askviewcontroller.h"

#include "askreply.h"
#include "citationopener.h"
#include "serviceapi.h"

using namespace Qt::StringLiterals;

AskViewController::AskViewController(ServiceApi &service, CitationOpener &citations, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_citations(citations)
{
    const auto recheck = [this] {
        const bool can = !m_waiting && !m_question.trimmed().isEmpty();
        if (can == m_canSend)
            return;
        m_canSend = can;
        emit canSendChanged();
    };
    connect(this, &AskViewController::questionChanged, this, recheck);
    connect(this, &AskViewController::waitingChanged, this, recheck);
}

QStringList AskViewController::suggestions() const
{
    return {u"What did I decide this week?"_s, u"What am I supposed to follow up on?"_s,
            u"Summarize my ideas about the product"_s};
}

void AskViewController::setQuestion(const QString &text)
{
    if (m_question == text)
        return;
    m_question = text;
    emit questionChanged();
}

bool AskViewController::canSend() const
{
    return m_canSend;
}

void AskViewController::setWaiting(bool waiting)
{
    if (m_waiting == waiting)
        return;
    m_waiting = waiting;
    emit waitingChanged();
}

void AskViewController::askNotes()
{
    const QString question = m_question.trimmed();
    if (question.isEmpty() || m_waiting)
        return;
    const QList<AskMessage> history = m_messages.messages();
    setQuestion(QString());
    m_messages.append({u"user"_s, question});
    setWaiting(true);
    m_service.ask(question, history, std::nullopt, this, [this](const Answer &reply) {
        m_messages.append({u"assistant"_s, AskReply::assistantText(reply)});
        setWaiting(false);
    });
}

void AskViewController::openCitation(const QString &noteId)
{
    m_citations.open(noteId);
}
