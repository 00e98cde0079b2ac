#include "ui/workspace/views/todos/todoscontroller.h"

#include "ui/workspace/model/listmodels.h"
#include "ui/workspace/model/notice.h"
#include "ui/service/serviceapi.h"
#include "ui/workspace/views/todos/todorules.h"
#include "ui/workspace/frame/viewcontext.h"
#include "ui/workspace/model/workspace.h"

using namespace Qt::StringLiterals;

TodosController::TodosController(QObject *parent)
    : QObject(parent)
{ }

TodosController::~TodosController() = default;

void TodosController::setContext(ViewContext *context)
{
    // Only the first non-null context counts, so the parts never change under the row models.
    if (m_context || !context)
        return;
    m_context = context;
    Workspace &workspace = context->workspace();
    bind({context->service(), *workspace.todos(), *workspace.notice(), m_systemClipboard, workspace});
    emit contextChanged();
}

void TodosController::bind(const Dependencies &deps)
{
    // setContext also goes through here, so once bind has run, a later context is stored but its
    // parts are not used.
    if (m_deps)
        return;
    m_deps.emplace(deps);
    m_open = std::make_unique<TodoRowsModel>(deps.todos);
    m_done = std::make_unique<TodoRowsModel>(deps.todos);
    followListChanges(deps.todos, this, [this] {
        refreshRows();
    });
    refreshRows();
    // Emitted after refreshRows, so QML first sees the models non-null and already filled.
    emit boundChanged();
}

void TodosController::setNewTodoText(const QString &text)
{
    if (m_newTodoText == text)
        return;
    m_newTodoText = text;
    emit newTodoTextChanged();
}

void TodosController::refreshRows()
{
    const bool hadOpen = hasOpen();
    const bool hadDone = hasDone();
    const QList<ws::Todo> &list = m_deps->todos.items();
    m_open->setSourceRows(todos::openRows(list));
    m_done->setSourceRows(todos::doneRows(list));
    if (hadOpen != hasOpen() || hadDone != hasDone())
        emit rowsChanged();
}

void TodosController::addTodo()
{
    if (!m_deps)
        return;
    const QString text = m_newTodoText.trimmed();
    if (text.isEmpty())
        return;
    // Cleared before the request, so a second add before the reply finds empty text and sends
    // nothing.
    setNewTodoText(QString());
    m_deps->service.createTodo(text, this, [this](const Fetched<ws::Todo> &reply) {
        if (reply.ok()) {
            m_deps->todos.prepend(*reply.data);
            return;
        }
        // An error status is not the user's business; a lost or unreadable reply is.
        const bool errorStatus = reply.replied && (reply.status < 200 || reply.status > 299);
        // E.g. status 500 shows nothing, while no reply, or a 2xx whose data could not be read,
        // shows the notice.
        if (!errorStatus)
            m_deps->notice.show(u"Couldn't add todo"_s);
    });
}

void TodosController::toggleTodo(const QString &id, bool done)
{
    if (!m_deps)
        return;
    // The list, and so the rows, change before the service answers.
    m_deps->todos.update(id, [done](ws::Todo &todo) {
        todo.done = done;
    });
    m_deps->service.setTodoDone(id, done, this, [this, id, done](const Sent &sent) {
        if (!sent.replied)
            m_deps->todos.update(id, [done](ws::Todo &todo) {
                todo.done = !done;
            });
    });
}

void TodosController::deleteTodo(const QString &id)
{
    if (!m_deps)
        return;
    // Removed locally at once; the request has no callback, so a failed delete is never undone.
    m_deps->todos.remove(id);
    m_deps->service.deleteTodo(id, this);
}

void TodosController::exportTodos()
{
    if (!m_deps)
        return;
    QList<ws::Todo> open;
    for (const ws::Todo &todo : m_deps->todos.items()) {
        if (!todo.done)
            open.append(todo);
    }
    if (m_deps->clipboard.writeText(todos::exportMarkdown(open)))
        m_deps->notice.show(todos::exportNotice(int(open.size())));
    else
        m_deps->notice.show(u"Couldn't copy"_s);
}

void TodosController::openSource(const QString &noteId)
{
    if (m_deps && !noteId.isEmpty())
        m_deps->workspace.openNoteInHome(noteId);
}
