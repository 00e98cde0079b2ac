// The Todos, Search and Sessions views on the offscreen platform, inside the real main
// screen and against the loopback FakeService: what they show, what clicks and keys do,
// and the links that lead to them. Screenshots (empty, with data, narrow) are written next
// to the test binary. Every test starts from a fresh screen.
#include "tests/support/testclassmain.h"
#include "tests/support/mainscreenharness.h"
#include "tests/support/screenshot.h"
#include "ui/workspace/frame/viewid.h"

#include <QJsonArray>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <memory>

// Q_IMPORT_QML_PLUGIN pulls in each listed QML plugin so its module's types are registered when
// the binary runs; this macro is the one used for statically linked QML plugins.
Q_IMPORT_QML_PLUGIN(Zub_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zub_WorkspacePlugin)
Q_IMPORT_QML_PLUGIN(Zub_AuthPlugin)
Q_IMPORT_QML_PLUGIN(Zub_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Zub_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Zub_MainScreenPlugin)

using namespace Qt::StringLiterals;

namespace {

// folderId defaults to JSON null, so a note made without a folder still carries the key with a
// null value rather than omitting it; n2, n4 and n5 pass "work" or "reading", the others keep
// null.
QJsonObject noteJson(const QString &id, const QString &title, const QString &createdAt, const QString &preview,
                     const QJsonValue &folderId = QJsonValue::Null)
{
    return {{u"id"_s, id},
            {u"title"_s, title},
            {u"createdAt"_s, createdAt},
            {u"preview"_s, preview},
            {u"folderId"_s, folderId}};
}

// note and folder are added only when given: a note only if it is a JSON object (the Undefined
// default skips it), a folder only if non-empty, wrapped as an object holding its name. So t3 ends
// up with just id, text and done.
QJsonObject todoJson(const QString &id, const QString &text, bool done, const QJsonValue &note = QJsonValue::Undefined,
                     const QString &folder = QString())
{
    QJsonObject todo{{u"id"_s, id}, {u"text"_s, text}, {u"done"_s, done}};
    if (note.isObject())
        todo.insert(u"note"_s, note);
    if (!folder.isEmpty())
        todo.insert(u"folder"_s, QJsonObject{{u"name"_s, folder}});
    return todo;
}

// The lists every screen loads; `withData` false leaves them all empty.
void script(FakeService &service, bool withData)
{
    // The three lists start empty, so with withData false the same endpoints are still scripted
    // and the screen loads successfully, just with nothing in it.
    QJsonArray notes;
    QJsonArray folders;
    QJsonArray todos;
    if (withData) {
        // Notes are listed newest first. n3 has an empty title, which the views show as
        // "Untitled". n4 has an empty preview, which Sessions shows as "Empty". n1's preview is
        // long enough for the truncation check in sessionsWithData.
        notes = {noteJson(u"n1"_s, u"Pricing call with Ana"_s, u"2024-03-13T14:58:00Z"_s,
                          u"We agreed to keep the starter plan at nine dollars and test annual billing next quarter, "
                          "then revisit the enterprise tier once the first three pilots have reported back."_s),
                 noteJson(u"n2"_s, u"Onboarding flow ideas"_s, u"2024-03-13T12:10:00Z"_s,
                          u"Show the hotkey first, then a single practice recording"_s, u"work"_s),
                 noteJson(u"n3"_s, QString(), u"2024-03-12T18:00:00Z"_s, u"Quick reminder about the dentist"_s),
                 noteJson(u"n4"_s, u"Sprint retro"_s, u"2024-03-11T09:00:00Z"_s, QString(), u"work"_s),
                 noteJson(u"n5"_s, u"Book notes: Deep Work"_s, u"2024-03-09T09:00:00Z"_s,
                          u"Attention residue is the cost of switching"_s, u"reading"_s)};
        // The folder ids match the folderId values on n2, n4 and n5 and the "chip-…" object names
        // the Sessions tests click.
        folders = {QJsonObject{{u"id"_s, u"work"_s}, {u"name"_s, u"Work"_s}},
                   QJsonObject{{u"id"_s, u"reading"_s}, {u"name"_s, u"Reading list"_s}}};
        todos = {
            todoJson(u"t1"_s, u"Send the pricing deck to Ana"_s, false,
                     QJsonObject{{u"id"_s, u"n1"_s}, {u"title"_s, u"Pricing call with Ana"_s}}, u"Work  stuff"_s),
            todoJson(u"t2"_s, u"Book the dentist"_s, false, QJsonObject{{u"id"_s, u"n3"_s}, {u"title"_s, QString()}}),
            todoJson(u"t3"_s, u"Water the plants"_s, false), todoJson(u"t4"_s, u"Draft the retro notes"_s, true),
            todoJson(u"t5"_s, u"Renew passport"_s, true)};
    }
    // Replies are keyed by method and path. Write endpoints (POST, PATCH, DELETE) are not scripted
    // here; each test that needs one registers it itself.
    service.on("GET", u"/api/notes"_s).reply(200, dataOf(notes));
    service.on("GET", u"/api/folders"_s).reply(200, dataOf(folders));
    service.on("GET", u"/api/modes"_s).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/todos"_s).reply(200, dataOf(todos));
    service.on("GET", u"/api/dictionary"_s).reply(200, dataOf(QJsonArray{}));
    // The stats endpoint answers 500 in every run, so all these views are exercised while that
    // load fails.
    service.on("GET", u"/api/stats"_s).reply(500, QJsonObject{});
    service.on("GET", u"/api/me"_s)
        .reply(200, dataOf(QJsonObject{{u"onboardedAt"_s, u"2024-01-01T00:00:00Z"_s}, {u"hotkey"_s, u"F5"_s}}));
    // Detail replies exist only for n1 and n3, the two notes the tests open through a source link,
    // a search result or a session row.
    service.on("GET", u"/api/notes/n1"_s)
        .reply(200,
               dataOf(QJsonObject{{u"id"_s, u"n1"_s},
                                  {u"raw"_s, u"Full transcript of the pricing call"_s},
                                  {u"clean"_s, u"Pricing, cleaned"_s}}));
    service.on("GET", u"/api/notes/n3"_s).reply(200, dataOf(QJsonObject{{u"id"_s, u"n3"_s}, {u"raw"_s, u"Dentist"_s}}));
}

} // namespace

// init builds a new harness before each test slot and cleanup destroys it, so scripted replies,
// recorded requests and screen state never carry from one test to the next.
class ListViewsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainScreenHarness> m_screen;

    QQuickItem *item(const QString &name) { return findItem(m_screen->view->contentItem(), name); }
    QQuickItem *shown(const QString &name) { return findItem(m_screen->view->contentItem(), name, true); }
    static QQuickItem *inside(QQuickItem *root, const QString &name) { return findItem(root, name, true); }
    // A null item yields an empty string, so comparing a missing item's text fails on the value
    // instead of dereferencing null.
    QString textOf(QQuickItem *target) { return target ? target->property("text").toString() : QString(); }

    // The click goes to the window at the item's centre mapped to scene coordinates, so it passes
    // through normal hit testing and reaches whatever is on top there. QVERIFY in a helper only
    // returns from the helper: the test is marked failed, but the calling slot keeps running.
    void clickOn(QQuickItem *target)
    {
        QVERIFY(target);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_screen->view.get(), Qt::LeftButton, {}, centre.toPoint());
    }
    void click(const QString &name)
    {
        QQuickItem *target = shown(name);
        QVERIFY2(target, qPrintable(u"no visible item "_s + name));
        clickOn(target);
    }
    // Each character is sent as a key click via toLatin1, so only Latin-1 text can be typed;
    // anything else becomes 0. Keys go to whichever item has focus, which is why the tests click a
    // field before typing.
    void typeText(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(m_screen->view.get(), c.toLatin1());
    }
    void screenshot(const QString &name) { QVERIFY(saveScreenshot(*m_screen->view, name)); }

    // Loads the screen with (or without) data and waits for the lists.
    void start(bool withData)
    {
        script(m_screen->service, withData);
        QVERIFY(m_screen->show());
        if (withData)
            QTRY_COMPARE(m_screen->workspace().todos()->count(), 5);
        else
            QTRY_VERIFY(m_screen->service.requestsTo("GET", u"/api/dictionary"_s).size() == 1);
        QVERIFY(m_screen->settle());
    }
    void go(ViewId view)
    {
        // The view change is retried until navigation reports the requested view, so later lookups
        // see the new view.
        m_screen->navigation().show(view);
        QTRY_VERIFY(m_screen->navigation().view() == view);
    }
    // A text of each row a list view shows (rows are named "todo-…" or "note-…").
    QStringList rowTexts(const QString &listName, const QString &textName)
    {
        QStringList texts;
        QQuickItem *list = shown(listName);
        if (!list)
            return texts;
        // The delegate children come in child order, not screen order, so they are sorted by y to
        // read rows from top to bottom.
        auto *content = list->property("contentItem").value<QQuickItem *>();
        QList<QQuickItem *> rows = content->childItems();
        std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->y() < b->y();
        });
        for (QQuickItem *row : rows) {
            const QString name = row->objectName();
            if (!row->isVisible() || !(name.startsWith(u"todo-"_s) || name.startsWith(u"note-"_s)))
                continue;
            if (QQuickItem *text = inside(row, textName))
                texts.append(textOf(text));
        }
        return texts;
    }

private slots:
    void init() { m_screen = std::make_unique<MainScreenHarness>(); }
    void cleanup() { m_screen.reset(); }

    void todosEmpty()
    {
        start(false);
        go(ViewId::Todos);
        QVERIFY(shown(u"todosView"_s));
        QVERIFY(!shown(u"exportTodos"_s));
        QCOMPARE(textOf(shown(u"todosEmpty"_s)),
                 u"Nothing on your plate — todos from your recordings land here automatically"_s);
        QVERIFY(!shown(u"doneCaption"_s));
        screenshot(u"todos-empty.png"_s);
    }

    void todosWithData()
    {
        start(true);
        go(ViewId::Todos);
        QVERIFY(shown(u"exportTodos"_s));
        QVERIFY(!shown(u"todosEmpty"_s));
        QCOMPARE(rowTexts(u"openTodoList"_s, u"todoText"_s),
                 (QStringList{u"Send the pricing deck to Ana"_s, u"Book the dentist"_s, u"Water the plants"_s}));
        // t1's link shows its note's title with an arrow. t2's note has an empty title, so the
        // link falls back to "Source note →". t3 has no note, so it has no link item at all.
        QCOMPARE(textOf(inside(shown(u"todo-t1"_s), u"sourceLink"_s)), u"Pricing call with Ana →"_s);
        QCOMPARE(textOf(inside(shown(u"todo-t1"_s), u"todoFolder"_s)), u"Work  stuff"_s);
        QCOMPARE(textOf(inside(shown(u"todo-t2"_s), u"sourceLink"_s)), u"Source note →"_s);
        QVERIFY(!inside(shown(u"todo-t3"_s), u"sourceLink"_s));
        QVERIFY(shown(u"doneCaption"_s));
        QVERIFY(shown(u"todo-t4"_s));
        QVERIFY(!inside(shown(u"todo-t4"_s), u"deleteTodo"_s)); // done todos have no delete button
        screenshot(u"todos-data.png"_s);

        // Resizing to 390 by 760 has to switch the controller to the narrow layout before the
        // narrow screenshot is taken.
        m_screen->view->resize(390, 760);
        QTRY_VERIFY(m_screen->controller()->narrowLayout());
        QVERIFY(m_screen->settle());
        screenshot(u"todos-narrow.png"_s);
    }

    void todosClicksAndKeys()
    {
        start(true);
        m_screen->service.on("POST", u"/api/todos"_s)
            .reply(201, dataOf(QJsonObject{{u"id"_s, u"t9"_s}, {u"text"_s, u"Call the bank"_s}, {u"done"_s, false}}));
        m_screen->service.on("PATCH", u"/api/todos/t3"_s).reply(200, QJsonObject{});
        m_screen->service.on("DELETE", u"/api/todos/t2"_s).reply(200, QJsonObject{});
        go(ViewId::Todos);

        click(u"newTodoField"_s);
        typeText(u" Call the bank "_s);
        QTest::keyClick(m_screen->view.get(), Qt::Key_Return);
        QTRY_COMPARE(rowTexts(u"openTodoList"_s, u"todoText"_s).value(0), u"Call the bank"_s);
        QCOMPARE(m_screen->service.last("POST", u"/api/todos"_s)->json().value(u"text"_s).toString(),
                 u"Call the bank"_s);

        // Checking t3 takes it out of the open rows. The model's done flag is asserted as soon as
        // the row is gone, while the PATCH is only awaited after that.
        clickOn(inside(shown(u"todo-t3"_s), u"todoCheck"_s));
        QTRY_VERIFY(!rowTexts(u"openTodoList"_s, u"todoText"_s).contains(u"Water the plants"_s));
        QVERIFY(m_screen->workspace().todos()->find(u"t3"_s)->done);
        QTRY_COMPARE(m_screen->service.requestsTo("PATCH", u"/api/todos/t3"_s).size(), 1);

        clickOn(inside(shown(u"todo-t2"_s), u"deleteTodo"_s));
        QTRY_VERIFY(!m_screen->workspace().todos()->find(u"t2"_s));

        click(u"exportTodos"_s);
        QCOMPARE(m_screen->workspace().notice()->text(),
                 u"✓ 2 todos copied as markdown — paste into Notion, Todoist, or anywhere"_s);

        // The source link opens its note in the home view, on "Note".
        clickOn(inside(shown(u"todo-t1"_s), u"sourceLink"_s));
        QTRY_VERIFY(m_screen->navigation().view() == ViewId::Home);
        QCOMPARE(m_screen->navigation().selectedNoteId(), u"n1"_s);
        QCOMPARE(m_screen->navigation().noteTab(), NoteTab::Clean);
        // Showing the note view is awaited separately from the view switch and the selected-note
        // checks above, which are compared once navigation reports Home.
        QTRY_VERIFY(m_screen->navigation().noteViewShown());
    }

    void todoFieldKeptAcrossViews()
    {
        start(true);
        go(ViewId::Todos);
        click(u"newTodoField"_s);
        typeText(u"half a thought"_s);
        go(ViewId::Search);
        go(ViewId::Todos);
        QCOMPARE(shown(u"newTodoField"_s)->property("text").toString(), u"half a thought"_s);
        QVERIFY(m_screen->service.requestsTo("POST", u"/api/todos"_s).isEmpty());
    }

    void searchEmpty()
    {
        // With an empty query, noResults stays hidden even though there are no notes. Typing
        // "zebra" shows it with the query quoted.
        start(false);
        go(ViewId::Search);
        QVERIFY(shown(u"searchField"_s));
        QVERIFY(!shown(u"noResults"_s));
        screenshot(u"search-empty.png"_s);
        click(u"searchField"_s);
        typeText(u"zebra"_s);
        QTRY_COMPARE(textOf(shown(u"noResults"_s)), u"No results for “zebra”"_s);
    }

    void searchWithData()
    {
        start(true);
        go(ViewId::Search);
        // An empty query lists all five notes.
        QCOMPARE(rowTexts(u"searchResults"_s, u"rowTitle"_s).size(), 5);
        click(u"searchField"_s);
        // "The" with a capital T matches the lowercase "the" in the previews of n1, n2, n3 and n5.
        // n4 has neither that word in its title nor any preview, so four rows remain, and n3
        // appears as "Untitled" at index 2.
        typeText(u"The"_s);
        QTRY_COMPARE(rowTexts(u"searchResults"_s, u"rowTitle"_s),
                     (QStringList{u"Pricing call with Ana"_s, u"Onboarding flow ideas"_s, u"Untitled"_s,
                                  u"Book notes: Deep Work"_s}));
        QCOMPARE(rowTexts(u"searchResults"_s, u"rowPreview"_s).value(2), u"Quick reminder about the dentist"_s);
        screenshot(u"search-data.png"_s);
        m_screen->view->resize(390, 760);
        QTRY_VERIFY(m_screen->controller()->narrowLayout());
        QVERIFY(m_screen->settle());
        screenshot(u"search-narrow.png"_s);
    }

    void searchResultOpensNoteAndQueryStays()
    {
        start(true);
        go(ViewId::Search);
        click(u"searchField"_s);
        typeText(u"dentist"_s);
        QTRY_COMPARE(rowTexts(u"searchResults"_s, u"rowTitle"_s), QStringList{u"Untitled"_s});
        QQuickItem *list = shown(u"searchResults"_s);
        QQuickItem *row = nullptr;
        for (QQuickItem *child : list->property("contentItem").value<QQuickItem *>()->childItems()) {
            if (child->isVisible() && child->property("noteId").toString() == u"n3"_s)
                row = child;
        }
        clickOn(row);
        QTRY_VERIFY(m_screen->navigation().noteViewShown());
        QCOMPARE(m_screen->navigation().selectedNoteId(), u"n3"_s);
        QCOMPARE(m_screen->navigation().noteTab(), NoteTab::Clean);
        // Coming back to Search after opening a note must keep both the query text and the
        // filtered results.
        go(ViewId::Search);
        QCOMPARE(shown(u"searchField"_s)->property("text").toString(), u"dentist"_s);
        QCOMPARE(rowTexts(u"searchResults"_s, u"rowTitle"_s), QStringList{u"Untitled"_s});
    }

    void hiddenFieldHasNoCursor()
    {
        start(true);
        go(ViewId::Search);
        click(u"searchField"_s);
        typeText(u"a"_s);
        auto *input = shown(u"searchField"_s)->property("input").value<QQuickItem *>();
        QVERIFY(input->hasActiveFocus());
        go(ViewId::Todos);
        QTRY_VERIFY(!input->hasActiveFocus());
        QVERIFY(!input->property("cursorVisible").toBool());
    }

    void sessionsEmpty()
    {
        start(false);
        go(ViewId::Sessions);
        // With no folders, the "all" chip is the marked filter.
        QVERIFY(shown(u"chip-all"_s)->property("marked").toBool());
        QCOMPARE(textOf(shown(u"sessionsEmpty"_s)), u"No sessions yet — hit record to capture your first thought"_s);
        QVERIFY(shown(u"newFolderButton"_s));
        screenshot(u"sessions-empty.png"_s);
    }

    void sessionsWithData()
    {
        start(true);
        go(ViewId::Sessions);
        QCOMPARE(rowTexts(u"sessionsList"_s, u"rowTitle"_s).size(), 5);
        QCOMPARE(rowTexts(u"sessionsList"_s, u"rowDate"_s).value(0), u"2m ago"_s);
        // Index 3 is n4, whose empty preview is shown as "Empty". The next two checks cut n1's
        // long preview to at most 80 characters ending in an ellipsis.
        QCOMPARE(rowTexts(u"sessionsList"_s, u"rowPreview"_s).value(3), u"Empty"_s);
        QVERIFY(rowTexts(u"sessionsList"_s, u"rowPreview"_s).value(0).size() <= 80);
        QVERIFY(rowTexts(u"sessionsList"_s, u"rowPreview"_s).value(0).endsWith(u'…'));
        screenshot(u"sessions-data.png"_s);

        // Choosing the work chip leaves n2 and n4, the notes whose folderId is "work", in date
        // order, and moves the mark from chip-all to chip-work.
        click(u"chip-work"_s);
        QTRY_COMPARE(rowTexts(u"sessionsList"_s, u"rowTitle"_s),
                     (QStringList{u"Onboarding flow ideas"_s, u"Sprint retro"_s}));
        QVERIFY(shown(u"chip-work"_s)->property("marked").toBool());
        QVERIFY(!shown(u"chip-all"_s)->property("marked").toBool());
        screenshot(u"sessions-filtered.png"_s);

        m_screen->view->resize(390, 760);
        QTRY_VERIFY(m_screen->controller()->narrowLayout());
        QVERIFY(m_screen->settle());
        screenshot(u"sessions-narrow.png"_s);
    }

    void newFolderField()
    {
        start(true);
        m_screen->service.on("POST", u"/api/folders"_s)
            .reply(201, dataOf(QJsonObject{{u"id"_s, u"travel"_s}, {u"name"_s, u"Travel"_s}}));
        go(ViewId::Sessions);

        // Escape: closed, nothing created.
        click(u"newFolderButton"_s);
        QTRY_VERIFY(shown(u"newFolderField"_s));
        QVERIFY(!shown(u"newFolderButton"_s));
        // The field replaces the button at a fixed width of 130. The "Nope" typed into it is
        // dropped on Escape.
        QCOMPARE(shown(u"newFolderField"_s)->width(), 130.0);
        typeText(u"Nope"_s);
        QTest::keyClick(m_screen->view.get(), Qt::Key_Escape);
        QTRY_VERIFY(shown(u"newFolderButton"_s));

        // Enter on a blank name: closed, nothing sent.
        click(u"newFolderButton"_s);
        typeText(u"   "_s);
        QTest::keyClick(m_screen->view.get(), Qt::Key_Return);
        QTRY_VERIFY(shown(u"newFolderButton"_s));

        // Enter on a name: created, shown as a chip, not chosen as the filter.
        click(u"newFolderButton"_s);
        QTRY_VERIFY(shown(u"newFolderField"_s));
        screenshot(u"sessions-new-folder.png"_s);
        typeText(u"Travel"_s);
        QTest::keyClick(m_screen->view.get(), Qt::Key_Return);
        QTRY_VERIFY(shown(u"chip-travel"_s));
        QVERIFY(shown(u"chip-all"_s)->property("marked").toBool());
        // Exactly one POST so far: neither Escape nor the blank name sent anything. The new chip
        // does not take the mark from chip-all.
        QCOMPARE(m_screen->service.requestsTo("POST", u"/api/folders"_s).size(), 1);

        // Leaving the field creates too; a failure says so.
        m_screen->service.on("POST", u"/api/folders"_s).reply(500, QJsonObject{});
        click(u"newFolderButton"_s);
        typeText(u"Later"_s);
        // Clicking a chip takes focus out of the half-filled field, which is what sends "Later".
        click(u"chip-work"_s);
        QTRY_COMPARE(m_screen->workspace().notice()->text(), u"Couldn't create folder"_s);
        QCOMPARE(m_screen->service.requestsTo("POST", u"/api/folders"_s).size(), 2);
        // Two POSTs in all, but only three folders: work, reading and travel. The failed "Later"
        // is not added.
        QCOMPARE(m_screen->workspace().folders()->count(), 3);
    }

    void sessionRowOpensNote()
    {
        start(true);
        go(ViewId::Sessions);
        QQuickItem *list = shown(u"sessionsList"_s);
        QQuickItem *row = nullptr;
        // The row for n1 is found among the visible delegate children by its noteId property; the
        // last match wins.
        for (QQuickItem *child : list->property("contentItem").value<QQuickItem *>()->childItems()) {
            if (child->isVisible() && child->property("noteId").toString() == u"n1"_s)
                row = child;
        }
        clickOn(row);
        QTRY_VERIFY(m_screen->navigation().noteViewShown());
        QCOMPARE(m_screen->navigation().selectedNoteId(), u"n1"_s);
    }

    // The home view's links and the note view's folder menu lead to the real views.
    void linksLeadToTheViews()
    {
        start(true);
        m_screen->service.on("POST", u"/api/folders"_s)
            .reply(201, dataOf(QJsonObject{{u"id"_s, u"travel"_s}, {u"name"_s, u"Travel"_s}}));
        m_screen->service.on("PATCH", u"/api/notes/n1"_s).reply(200, QJsonObject{});
        click(u"seeAll"_s);
        QTRY_VERIFY(shown(u"sessionsView"_s));
        m_screen->navigation().goHome();
        QTRY_VERIFY(shown(u"openTodos"_s));
        click(u"openTodos"_s);
        QTRY_VERIFY(shown(u"todosView"_s));

        // A folder made in Sessions is offered by the note view's move menu.
        go(ViewId::Sessions);
        click(u"newFolderButton"_s);
        typeText(u"Travel"_s);
        QTest::keyClick(m_screen->view.get(), Qt::Key_Return);
        QTRY_VERIFY(shown(u"chip-travel"_s));
        // The note is opened directly through the workspace. Its move menu must then offer
        // move-travel, the folder just created in Sessions.
        m_screen->workspace().openNoteInHome(u"n1"_s);
        QTRY_VERIFY(shown(u"moveButton"_s));
        click(u"moveButton"_s);
        QTRY_VERIFY(shown(u"move-travel"_s));
        click(u"move-travel"_s);
        // folderId is optional, so value_or turns "no folder" into an empty string for the
        // comparison.
        QTRY_COMPARE(m_screen->workspace().notes()->find(u"n1"_s)->folderId.value_or(QString()), u"travel"_s);
        go(ViewId::Sessions);
        click(u"chip-travel"_s);
        // After the move, the travel filter shows only n1.
        QTRY_COMPARE(rowTexts(u"sessionsList"_s, u"rowTitle"_s), QStringList{u"Pricing call with Ana"_s});
    }

    // Text from the service is drawn as it is: markup shows literally and fetches nothing.
    void serviceTextIsPlain()
    {
        // The image URL points at the fake service's own port, so any attempt to load it would
        // show up as a recorded GET of /pixel.png. The last line asserts there is none.
        const QString image = u"<img src=\"http://127.0.0.1:%1/pixel.png\">"_s.arg(m_screen->service.port());
        script(m_screen->service, false);
        m_screen->service.on("GET", u"/api/notes"_s)
            .reply(200,
                   dataOf(QJsonArray{noteJson(u"n1"_s, image + u"<b>bold</b>"_s, u"2024-03-13T14:58:00Z"_s, image)}));
        m_screen->service.on("GET", u"/api/todos"_s)
            .reply(200,
                   dataOf(QJsonArray{todoJson(u"t1"_s, image, false,
                                              QJsonObject{{u"id"_s, u"n1"_s}, {u"title"_s, u"<b>x</b>"_s}},
                                              u"<i>f</i>"_s)}));
        m_screen->service.on("GET", u"/api/folders"_s)
            .reply(200, dataOf(QJsonArray{QJsonObject{{u"id"_s, u"f"_s}, {u"name"_s, u"<b>Folder</b>"_s}}}));
        QVERIFY(m_screen->show());
        QTRY_COMPARE(m_screen->workspace().todos()->count(), 1);
        // Each of the three views is shown and settled once, so all of them have drawn the markup
        // before the final request check.
        for (ViewId view : {ViewId::Todos, ViewId::Search, ViewId::Sessions}) {
            go(view);
            QVERIFY(m_screen->settle());
        }
        QCOMPARE(textOf(inside(shown(u"sessionsList"_s), u"rowTitle"_s)), image + u"<b>bold</b>"_s);
        go(ViewId::Todos);
        QCOMPARE(textOf(inside(shown(u"todo-t1"_s), u"todoText"_s)), image);
        QCOMPARE(inside(shown(u"todo-t1"_s), u"todoText"_s)->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(m_screen->settle());
        QVERIFY(m_screen->service.requestsTo("GET", u"/pixel.png"_s).isEmpty());
    }
};

ZUB_TEST_CLASS(ListViewsTest)
#include "tst_listviews.moc"
