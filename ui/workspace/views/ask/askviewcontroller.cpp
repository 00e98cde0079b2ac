/*
 * Drives the Ask view's one conversation. The question field and the waiting flag together decide
 * canSend. askNotes appends the user's message and sends the question with the earlier history;
 * the reply's text then lands as the assistant's message. Dependencies arrive once, through
 * setContext or bind, and until then askNotes does nothing.
 */
#include "ui/workspace/views/ask/askviewcontroller.h"

#include "ui/workspace/views/ask/askreply.h"
#include "ui/service/serviceapi.h"
#include "ui/workspace/frame/viewcontext.h"

using namespace Qt::StringLiterals;

AskViewController::AskViewController(QObject *parent)
    : QObject(parent)
{ }

AskViewController::~AskViewController() = default;

void AskViewController::setContext(ViewContext *context)
{
    // Only the first non-null context counts; any later one, even a different one, is ignored.
    if (m_context || !context)
        return;
    m_context = context;
    bind({context->service(), {context->workspace(), context->navigation(), context->service(), context->clock()}});
    emit contextChanged();
}

void AskViewController::bind(const Dependencies &deps)
{
    // A second bind is ignored, so the service and the citation opener never change once set.
    if (m_service)
        return;
    m_service = &deps.service;
    m_citations = std::make_unique<CitationOpener>(deps.citations);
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
    recheck();
}

void AskViewController::setWaiting(bool waiting)
{
    if (m_waiting == waiting)
        return;
    m_waiting = waiting;
    emit waitingChanged();
    recheck();
}

void AskViewController::recheck()
{
    // Blank means whitespace only, so a field holding "  " cannot be sent.
    const bool can = !m_waiting && !m_question.trimmed().isEmpty();
    if (can == m_canSend)
        return;
    m_canSend = can;
    emit canSendChanged();
}

void AskViewController::askNotes()
{
    const QString question = m_question.trimmed();
    if (!m_service || question.isEmpty() || m_waiting)
        return;
    // History is taken before the new question is appended, so it holds only the earlier messages.
    const QList<AskMessage> history = m_messages.messages();
    setQuestion(QString());
    m_messages.append({u"user"_s, question});
    // Refuses further questions until the callback clears waiting. assistantText turns failures
    // into text as well, so waiting ends on whatever reply arrives.
    setWaiting(true);
    m_service->ask(question, history, std::nullopt, this, [this](const Answer &reply) {
        m_messages.append({u"assistant"_s, AskReply::assistantText(reply)});
        setWaiting(false);
    });
}

void AskViewController::openCitation(const QString &noteId)
{
    if (m_citations)
        m_citations->open(noteId);
}
