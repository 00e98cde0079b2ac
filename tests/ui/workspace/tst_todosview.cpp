// The Todos view's controller against the loopback FakeService: adding, ticking and
// deleting todos with every kind of reply, the Markdown export, and the rows it shows.
#include "tests/ui/workspace/listviewhelpers.h"
#include "ui/workspace/frame/navigation.h"
#include "ui/workspace/model/notice.h"
#include "ui/workspace/views/todos/todorules.h"
#include "ui/workspace/views/todos/todoscontroller.h"
#include "tests/support/workspacefixture.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <optional>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(QList<ws::Todo>)

namespace {

ws::Todo todo(const QString &id, const QString &text, bool done = false, const QString &folder = {})
{
    ws::Todo t;
    t.id = id;
    t.text = text;
    t.done = done;
    if (!folder.isNull())
        t.folder = ws::TodoFolderRef{folder};
    return t;
}

QStringList texts(const TodoRowsModel &model)
{
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list.append(model.data(model.index(row), TodoRowsModel::TextRole).toString());
    return list;
}

// Each test builds its own Fixture, so every test starts with an empty workspace, a fake clipboard
// that accepts writes and a freshly bound controller.
struct Fixture : WorkspaceFixture
{
    FakeClipboard clipboard;
    TodosController todos;
    std::optional<QAbstractItemModelTester> openTester;
    std::optional<QAbstractItemModelTester> doneTester;

    Fixture()
    {
        todos.bind({context.service(), *workspace.todos(), *workspace.notice(), clipboard, workspace});
        // QtTest reporting mode turns any inconsistency in the model's signals or indexes into a
        // failure of the running test, so every test below also checks the models' bookkeeping.
        openTester.emplace(todos.openTodos(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        doneTester.emplace(todos.doneTodos(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    // An empty string here is what the tests expect when no notice was shown.
    [[nodiscard]] QString notice() { return workspace.notice()->text(); }
};

enum class Reply { Created, ErrorStatus, NoReply, Unreadable };

// Turns a Reply into a script for one route. Created answers 201 with the given object under
// "data". ErrorStatus answers 500 with an "error" field. NoReply never answers. Unreadable answers
// 200 with an HTML body that is not JSON. The toggle and delete tests use Created with an empty
// object as their plain success.
void script(FakeService::Route &route, Reply reply, const QJsonObject &created = {})
{
    switch (reply) {
    case Reply::Created:
        route.reply(201, QJsonObject{{u"data"_s, created}});
        break;
    case Reply::ErrorStatus:
        route.reply(500, QJsonObject{{u"error"_s, u"Boom"_s}});
        break;
    case Reply::NoReply:
        route.noReply();
        break;
    case Reply::Unreadable:
        route.reply(200, QByteArray("<html>oops</html>"), "text/html");
        break;
    }
}

} // namespace

// Declared after the namespace so the data tables can hold Reply values.
Q_DECLARE_METATYPE(Reply)

class TodosViewTest : public QObject
{
    Q_OBJECT

private slots:
    void exportTodos_data()
    {
        QTest::addColumn<QList<ws::Todo>>("list");
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("notice");
        QTest::newRow("folder name with runs of spaces")
            << QList<ws::Todo>{todo(u"a"_s, u"Ship it"_s, false, u"Q3  planning"_s)} << u"- [ ] Ship it #Q3-planning"_s
            << u"✓ 1 todo copied as markdown — paste into Notion, Todoist, or anywhere"_s;
        QTest::newRow("tabs and a new line in the name")
            << QList<ws::Todo>{todo(u"a"_s, u"Call the bank"_s, false, u"Home \t office\nnow"_s)}
            << u"- [ ] Call the bank #Home-office-now"_s
            << u"✓ 1 todo copied as markdown — paste into Notion, Todoist, or anywhere"_s;
        QTest::newRow("done ones left out, order kept")
            << QList<ws::Todo>{todo(u"a"_s, u"First"_s), todo(u"b"_s, u"Done already"_s, true),
                               todo(u"c"_s, u"Third"_s, false, u"Home office"_s)}
            << u"- [ ] First\n- [ ] Third #Home-office"_s
            << u"✓ 2 todos copied as markdown — paste into Notion, Todoist, or anywhere"_s;
    }
    // Export happens entirely on the client: after the clipboard and notice checks, the fake
    // service must not have recorded a single request.
    void exportTodos()
    {
        QFETCH(QList<ws::Todo>, list);
        QFETCH(QString, markdown);
        QFETCH(QString, notice);
        Fixture f;
        f.workspace.todos()->replaceAll(list);
        QVERIFY(f.todos.hasOpen());
        f.todos.exportTodos();
        QCOMPARE(f.clipboard.text, markdown);
        QCOMPARE(f.notice(), notice);
        QVERIFY(f.service.requests().isEmpty());
    }

    void exportHiddenWithoutOpenTodos()
    {
        Fixture f;
        QVERIFY(!f.todos.hasOpen());
        f.workspace.todos()->replaceAll({todo(u"a"_s, u"Done"_s, true)});
        QVERIFY(!f.todos.hasOpen());
        QVERIFY(f.todos.hasDone());
        f.todos.toggleTodo(u"a"_s, false);
        QVERIFY(f.todos.hasOpen());
    }

    // When the fake clipboard refuses the write, the notice reads "Couldn't copy" instead of the
    // success count.
    void refusedClipboard()
    {
        Fixture f;
        f.workspace.todos()->replaceAll({todo(u"a"_s, u"One"_s)});
        f.clipboard.refuse = true;
        f.todos.exportTodos();
        QCOMPARE(f.notice(), u"Couldn't copy"_s);
    }

    void addTodo_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("notice");
        QTest::newRow("created") << Reply::Created << QStringList{u"Book flights"_s, u"Older"_s} << QString();
        QTest::newRow("error status") << Reply::ErrorStatus << QStringList{u"Older"_s} << QString();
        QTest::newRow("no reply") << Reply::NoReply << QStringList{u"Older"_s} << u"Couldn't add todo"_s;
        QTest::newRow("unreadable body") << Reply::Unreadable << QStringList{u"Older"_s} << u"Couldn't add todo"_s;
    }
    void addTodo()
    {
        QFETCH(Reply, reply);
        QFETCH(QStringList, listed);
        Fixture f;
        f.workspace.todos()->replaceAll({todo(u"old"_s, u"Older"_s)});
        script(f.service.on("POST", u"/api/todos"_s), reply,
               QJsonObject{{u"id"_s, u"t9"_s}, {u"text"_s, u"Book flights"_s}, {u"done"_s, false}});
        // Leading and trailing whitespace is trimmed before sending: "  Book flights \t" goes out
        // as {"text": "Book flights"}.
        f.todos.setNewTodoText(u"  Book flights \t"_s);
        f.todos.addTodo();
        QCOMPARE(f.todos.newTodoText(), QString()); // emptied at once
        // Waiting until the POST has reached the fake service lets its body be inspected before
        // any reply is handled.
        QVERIFY(f.service.waitForRequests(1));
        QCOMPARE(f.service.last("POST", u"/api/todos"_s)->json(), QJsonObject({{u"text"_s, u"Book flights"_s}}));
        QFETCH(QString, notice);
        // The reply is handled asynchronously, so the list and the notice are polled until they
        // match the row's expectation.
        QTRY_COMPARE(texts(*f.todos.openTodos()), listed);
        QTRY_COMPARE(f.notice(), notice);
        // Nothing else arrives late.
        QVERIFY(f.service.drain());
        QCOMPARE(texts(*f.todos.openTodos()), listed);
        QCOMPARE(f.notice(), notice);
    }

    // Whitespace-only text is not submitted. Unlike a real add, the field keeps exactly what was
    // typed, and the service records no request.
    void blankTodoSendsNothing()
    {
        Fixture f;
        f.todos.setNewTodoText(u"   "_s);
        f.todos.addTodo();
        QCOMPARE(f.todos.newTodoText(), u"   "_s);
        QVERIFY(f.service.drain());
        QVERIFY(f.service.requests().isEmpty());
    }

    // The error row expects the optimistic tick to stay after a 500, while the no-reply row
    // expects it to be set back.
    void toggleTodo_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("doneAfter");
        QTest::newRow("success") << Reply::Created << true;
        QTest::newRow("error status: the local change stands") << Reply::ErrorStatus << true;
        QTest::newRow("no reply: set back") << Reply::NoReply << false;
    }
    // The PATCH body carries only the new done flag. No row shows a notice, including the one
    // where the tick is reverted.
    void toggleTodo()
    {
        QFETCH(Reply, reply);
        QFETCH(bool, doneAfter);
        Fixture f;
        f.workspace.todos()->replaceAll({todo(u"t1"_s, u"Water plants"_s), todo(u"t2"_s, u"Other"_s)});
        script(f.service.on("PATCH", u"/api/todos/t1"_s), reply, QJsonObject{});
        f.todos.toggleTodo(u"t1"_s, true);
        // Moved to "Done" at once.
        QCOMPARE(texts(*f.todos.openTodos()), QStringList{u"Other"_s});
        QCOMPARE(texts(*f.todos.doneTodos()), QStringList{u"Water plants"_s});
        QVERIFY(f.service.waitForRequests(1));
        QCOMPARE(f.service.last("PATCH", u"/api/todos/t1"_s)->json(), QJsonObject({{u"done"_s, true}}));
        QVERIFY(f.service.drain());
        // The store is polled because the tick is set back only after the missing reply is given
        // up. When it is set back, the done list is empty again.
        QTRY_COMPARE(f.workspace.todos()->find(u"t1"_s)->done, doneAfter);
        QCOMPARE(f.todos.doneTodos()->count(), doneAfter ? 1 : 0);
        QCOMPARE(f.notice(), QString());
    }

    void deleteTodo_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::newRow("success") << Reply::Created;
        QTest::newRow("error status") << Reply::ErrorStatus;
        QTest::newRow("no reply") << Reply::NoReply;
    }
    void deleteTodo()
    {
        QFETCH(Reply, reply);
        Fixture f;
        f.workspace.todos()->replaceAll({todo(u"t1"_s, u"Gone"_s), todo(u"t2"_s, u"Stays"_s)});
        script(f.service.on("DELETE", u"/api/todos/t1"_s), reply, QJsonObject{});
        f.todos.deleteTodo(u"t1"_s);
        QCOMPARE(texts(*f.todos.openTodos()), QStringList{u"Stays"_s});
        QVERIFY(f.service.waitForRequests(1));
        QVERIFY(f.service.drain());
        QCOMPARE(f.workspace.todos()->count(), 1);
        QCOMPARE(f.notice(), QString());
    }

    // The done list shows at most ten rows, chosen in store order. Here the store holds d1 to d5,
    // then o1, then d6 to d11, so the list shows "Done 1" to "Done 10".
    void elevenDoneShowTen()
    {
        Fixture f;
        QList<ws::Todo> list;
        for (int i = 1; i <= 11; ++i)
            list.append(todo(u"d%1"_s.arg(i), u"Done %1"_s.arg(i), true));
        list.insert(5, todo(u"o1"_s, u"Open one"_s));
        f.workspace.todos()->replaceAll(list);
        QCOMPARE(f.todos.doneTodos()->count(), 10);
        QCOMPARE(texts(*f.todos.doneTodos()).last(), u"Done 10"_s);
        // Ticking the open one, which lies among the first ten, pushes "Done 10" out.
        f.todos.toggleTodo(u"o1"_s, true);
        QCOMPARE(f.todos.doneTodos()->count(), 10);
        QVERIFY(texts(*f.todos.doneTodos()).contains(u"Open one"_s));
        QVERIFY(!texts(*f.todos.doneTodos()).contains(u"Done 10"_s));
        QVERIFY(!f.todos.hasOpen());
    }

    void tickingMovesOneRowWithoutReset()
    {
        Fixture f;
        QList<ws::Todo> list;
        for (int i = 1; i <= 50; ++i)
            list.append(todo(u"t%1"_s.arg(i), u"Todo %1"_s.arg(i), i % 2 == 0));
        f.workspace.todos()->replaceAll(list);
        QSignalSpy resets(f.todos.openTodos(), &QAbstractItemModel::modelReset);
        QSignalSpy removed(f.todos.openTodos(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(f.todos.doneTodos(), &QAbstractItemModel::rowsInserted);
        f.todos.toggleTodo(u"t21"_s, true);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(removed.size(), 1);
        // Argument 1 of rowsRemoved is the first removed row. Open rows run t1, t3, t5, …, so t21
        // sits at index (21 − 1) / 2 = 10.
        QCOMPARE(removed.first().at(1).toInt(), 10); // the eleventh open todo
        // Among the first ten done ones now, so one is inserted and the tenth drops out.
        QCOMPARE(inserted.size(), 0);
        QCOMPARE(f.todos.doneTodos()->count(), 10);
        // t3 lies between t2 and t4 in store order, so it is inserted at done row 1 and t20 drops
        // out to keep ten rows.
        f.todos.toggleTodo(u"t3"_s, true);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 1);
        QCOMPARE(texts(*f.todos.doneTodos()).mid(0, 3), (QStringList{u"Todo 2"_s, u"Todo 3"_s, u"Todo 4"_s}));
    }

    void sourceLink()
    {
        Fixture f;
        ws::Todo untitled = todo(u"t1"_s, u"From a note"_s, false, u"Work"_s);
        untitled.note = ws::TodoNoteRef{u"n7"_s, QString()};
        ws::Todo titled = todo(u"t2"_s, u"Typed"_s);
        titled.note = ws::TodoNoteRef{u"n8"_s, u"Standup"_s};
        f.workspace.todos()->replaceAll({untitled, titled, todo(u"t3"_s, u"Plain"_s)});
        const TodoRowsModel &open = *f.todos.openTodos();
        QCOMPARE(open.data(open.index(0), TodoRowsModel::SourceLinkRole).toString(), u"Source note →"_s);
        QCOMPARE(open.data(open.index(0), TodoRowsModel::FolderNameRole).toString(), u"Work"_s);
        QCOMPARE(open.data(open.index(1), TodoRowsModel::SourceLinkRole).toString(), u"Standup →"_s);
        QCOMPARE(open.data(open.index(2), TodoRowsModel::HasNoteRole).toBool(), false);
        ws::Note source;
        source.id = u"n7"_s;
        // The source note is placed in the notes list first, so here openSource works with a note
        // the list already holds.
        f.workspace.notes()->replaceAll({source});
        f.navigation.show(ViewId::Todos);
        f.todos.openSource(u"n7"_s);
        QVERIFY(f.navigation.view() == ViewId::Home);
        QCOMPARE(f.navigation.selectedNoteId(), u"n7"_s);
        QVERIFY(f.navigation.noteDetailOpen());
        QCOMPARE(f.navigation.noteTab(), NoteTab::Clean);
    }

    void fieldTextIsKept()
    {
        Fixture f;
        f.todos.setNewTodoText(u"half typed"_s);
        f.workspace.todos()->replaceAll({todo(u"a"_s, u"Reloaded"_s)});
        QCOMPARE(f.todos.newTodoText(), u"half typed"_s);
    }
};

// A non-GUI application is enough here because the clipboard is the fake one.
QTEST_GUILESS_MAIN(TodosViewTest)
#include "tst_todosview.moc"
