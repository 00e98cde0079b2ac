#pragma once

#include "ui/workspace/views/shared/clipboard.h"
#include "ui/workspace/views/todos/todorowsmodel.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class Workspace;
class Notice;
class ServiceApi;
class TodoListModel;
class ViewContext;

// The Todos view: the new-todo field, the open todos and the first ten done ones, and the
// four operations on the workspace's todos list (add, tick/reopen, delete, export).
class TodosController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("viewcontext.h")
    // Set once by the view: the controller takes its parts from it.
    Q_PROPERTY(ViewContext *context READ context WRITE setContext NOTIFY contextChanged)
    // Kept while the user is in other views.
    Q_PROPERTY(QString newTodoText READ newTodoText WRITE setNewTodoText NOTIFY newTodoTextChanged)
    // Null until the controller has its parts.
    Q_PROPERTY(TodoRowsModel *openTodos READ openTodos NOTIFY boundChanged)
    Q_PROPERTY(TodoRowsModel *doneTodos READ doneTodos NOTIFY boundChanged)
    // "Export" is offered only while a todo is open.
    Q_PROPERTY(bool hasOpen READ hasOpen NOTIFY rowsChanged)
    Q_PROPERTY(bool hasDone READ hasDone NOTIFY rowsChanged)

public:
    struct Dependencies
    {
        ServiceApi &service;
        TodoListModel &todos;
        Notice &notice;
        Clipboard &clipboard;
        // Opens the notes the view lists.
        Workspace &workspace;
    };

    explicit TodosController(QObject *parent = nullptr);
    ~TodosController() override;

    // Takes its parts; only the first call counts.
    void bind(const Dependencies &deps);
    [[nodiscard]] ViewContext *context() const { return m_context; }
    void setContext(ViewContext *context);

    [[nodiscard]] QString newTodoText() const { return m_newTodoText; }
    void setNewTodoText(const QString &text);
    [[nodiscard]] TodoRowsModel *openTodos() const { return m_open.get(); }
    [[nodiscard]] TodoRowsModel *doneTodos() const { return m_done.get(); }
    [[nodiscard]] bool hasOpen() const { return m_open && m_open->count() > 0; }
    [[nodiscard]] bool hasDone() const { return m_done && m_done->count() > 0; }

    // The field's text, trimmed, becomes a todo once the service has created it.
    Q_INVOKABLE void addTodo();
    // Ticks (true) or reopens (false) at once; undone when the request gets no reply.
    Q_INVOKABLE void toggleTodo(const QString &id, bool done);
    Q_INVOKABLE void deleteTodo(const QString &id);
    // The open todos as a Markdown task list on the clipboard.
    Q_INVOKABLE void exportTodos();
    // A source link: that note, open in the home view.
    Q_INVOKABLE void openSource(const QString &noteId);

signals:
    void contextChanged();
    void boundChanged();
    void newTodoTextChanged();
    void rowsChanged();

private:
    void refreshRows();

    ViewContext *m_context = nullptr;
    SystemClipboard m_systemClipboard;
    std::optional<Dependencies> m_deps;
    QString m_newTodoText;
    std::unique_ptr<TodoRowsModel> m_open;
    std::unique_ptr<TodoRowsModel> m_done;
};
