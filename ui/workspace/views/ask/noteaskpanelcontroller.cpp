/*
 * Keeps one conversation per note in a hash and mirrors the selected note's conversation into the
 * model the panel shows, swapping the model's contents when navigation selects another note. A
 * question goes to the service together with the note's earlier turns. The reply is appended to
 * the note that was asked about, so a reply for a note no longer shown only grows the hash. The
 * shared waiting flag blocks a second question until the reply comes. recheck derives canSend and
 * showHint from the question, the waiting flag and the shown model after each change.
 */
#include "ui/workspace/views/ask/noteaskpanelcontroller.h"

#include "ui/workspace/views/ask/askreply.h"
#include "ui/workspace/views/ask/citations.h"
#include "ui/service/serviceapi.h"
#include "ui/workspace/frame/navigation.h"

using namespace Qt::StringLiterals;

NoteAskPanelController::NoteAskPanelController(ServiceApi &service, Navigation &navigation, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_navigation(navigation)
    , m_shown([](const AskMessage &message) {
        // Assistant text is shown without citation markers; any other role is shown as stored.
        return message.role == u"assistant"_s ? Citations::stripped(message.text) : message.text;
    })
{
    connect(&m_navigation, &Navigation::selectedNoteIdChanged, this, &NoteAskPanelController::selectionChanged);
    m_shownNoteId = m_navigation.selectedNoteId();
    // The hash is still empty here, so the note selected at construction starts with an empty
    // conversation.
    m_shown.replaceAll(m_conversations.value(m_shownNoteId));
}

void NoteAskPanelController::setOpen(bool open)
{
    if (m_open == open)
        return;
    m_open = open;
    emit openChanged();
}

void NoteAskPanelController::setQuestion(const QString &text)
{
    if (m_question == text)
        return;
    m_question = text;
    emit questionChanged();
    // canSend depends on the question, so it is recomputed after every edit.
    recheck();
}

void NoteAskPanelController::setWaiting(bool waiting)
{
    if (m_waiting == waiting)
        return;
    m_waiting = waiting;
    emit waitingChanged();
    recheck();
}

void NoteAskPanelController::recheck()
{
    // A question of only spaces cannot be sent, matching the trim askNote applies.
    const bool can = !m_waiting && !m_question.trimmed().isEmpty();
    if (can != m_canSend) {
        m_canSend = can;
        emit canSendChanged();
    }
    const bool hint = !m_waiting && m_shown.count() == 0;
    if (hint != m_showHint) {
        m_showHint = hint;
        emit showHintChanged();
    }
}

void NoteAskPanelController::selectionChanged()
{
    // Every selection signal closes the panel, even when the id turns out unchanged; only a
    // different id reloads the model.
    setOpen(false);
    const QString id = m_navigation.selectedNoteId();
    if (id == m_shownNoteId)
        return;
    m_shownNoteId = id;
    m_shown.replaceAll(m_conversations.value(id));
    recheck();
}

void NoteAskPanelController::append(const QString &noteId, const AskMessage &message)
{
    m_conversations[noteId].append(message);
    if (noteId == m_shownNoteId)
        m_shown.append(message);
    recheck();
    emit conversationsChanged();
}

void NoteAskPanelController::askNote()
{
    const QString question = m_question.trimmed();
    if (question.isEmpty() || m_waiting || !m_navigation.hasSelectedNote())
        return;
    const QString noteId = m_navigation.selectedNoteId();
    // History is read before the new question is appended, so the service gets the question apart
    // from the earlier turns.
    const QList<AskMessage> history = m_conversations.value(noteId);
    setQuestion(QString());
    append(noteId, {u"user"_s, question});
    setWaiting(true);
    // The answer belongs to the note asked about, whichever note is open when it comes.
    m_service.ask(question, history, noteId, this, [this, noteId](const Answer &reply) {
        // Clearing the flag re-enables sending for every note, since waiting is shared across
        // notes.
        append(noteId, {u"assistant"_s, AskReply::assistantText(reply)});
        setWaiting(false);
    });
}
