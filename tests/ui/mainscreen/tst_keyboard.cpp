// The real main screen by keyboard alone: Tab and Shift+Tab walk every control of a view once,
// sidebar first, and come back round (inside a popup: round the popup); each stop has a name a
// screen reader can say; Enter and Space press what has the focus; the ring shows for the
// keyboard only; the views' keys open their views with the cursor where typing goes next; the
// arrows walk lists and chips; popups hold the keyboard until Escape gives it back; links and
// citations in Markdown are stops of their own.
#include "tests/support/testclassmain.h"
#include "tests/support/mainscreenharness.h"
#include "ui/workspace/model/notecontent.h"
#include "ui/workspace/frame/viewid.h"

#include <QAccessible>
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>

Q_IMPORT_QML_PLUGIN(Zub_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zub_WorkspacePlugin)
Q_IMPORT_QML_PLUGIN(Zub_AuthPlugin)
Q_IMPORT_QML_PLUGIN(Zub_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Zub_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Zub_MainScreenPlugin)

using namespace Qt::StringLiterals;

namespace {

// More than any view has; a walk that has not come round by then never will.
constexpr int MostTabStops = 120;

QJsonObject note(const QString &id, const QString &title, const QJsonValue &folder)
{
    return {{u"id"_s, id},
            {u"title"_s, title},
            {u"createdAt"_s, u"2024-03-13T14:58:00Z"_s},
            {u"preview"_s, u"what was said"_s},
            {u"folderId"_s, folder}};
}

void script(FakeService &service)
{
    service.on("GET", u"/api/notes"_s)
        .reply(200,
               dataOf(QJsonArray{note(u"n1"_s, u"Pricing thoughts"_s, u"work"_s),
                                 note(u"n2"_s, u"Call the bank"_s, QJsonValue::Null)}));
    service.on("GET", u"/api/folders"_s)
        .reply(200, dataOf(QJsonArray{QJsonObject{{u"id"_s, u"work"_s}, {u"name"_s, u"Work"_s}}}));
    service.on("GET", u"/api/modes"_s).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/todos"_s)
        .reply(200,
               dataOf(QJsonArray{
                   QJsonObject{{u"id"_s, u"t1"_s},
                               {u"text"_s, u"Call the bank"_s},
                               {u"done"_s, false},
                               {u"note"_s, QJsonObject{{u"id"_s, u"n2"_s}, {u"title"_s, u"Call the bank"_s}}}},
                   QJsonObject{{u"id"_s, u"t2"_s}, {u"text"_s, u"Send the invoice"_s}, {u"done"_s, false}},
                   QJsonObject{{u"id"_s, u"t3"_s}, {u"text"_s, u"Book the room"_s}, {u"done"_s, true}}}));
    service.on("GET", u"/api/dictionary"_s).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/stats"_s).reply(500, QJsonObject{});
    service.on("GET", u"/api/me"_s)
        .reply(200, dataOf(QJsonObject{{u"onboardedAt"_s, u"2024-01-01T00:00:00Z"_s}, {u"hotkey"_s, u"F5"_s}}));
    service.on("GET", u"/api/notes/n1"_s)
        .reply(200,
               dataOf(QJsonObject{{u"id"_s, u"n1"_s},
                                  {u"raw"_s, u"Full transcript"_s},
                                  {u"clean"_s, u"Full transcript, and [the plan](https://example.com/plan)."_s}}));
}

// An answer citing a known note, then a link.
const QString CitingAnswer = u"Keep it at nine dollars [note:n1], as [the sheet](https://example.com/sheet) says."_s;

// The object name of the item or of the nearest ancestor that has one, for messages and for
// fields whose name sits on the frame around their text input.
QString nameOf(const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (!item->objectName().isEmpty())
            return item->objectName();
    }
    return u"(unnamed)"_s;
}

// Whether `item` lies inside `container` (or is it).
bool inside(const QQuickItem *item, const QQuickItem *container)
{
    return item && container && (item == container || container->isAncestorOf(item));
}

} // namespace

class KeyboardTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainScreenHarness> m_screen;

    QQuickItem *focused() const { return m_screen->view->activeFocusItem(); }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(m_screen->view.get(), key, modifiers);
    }

    void go(ViewId view)
    {
        m_screen->navigation().show(view);
        QTRY_VERIFY(m_screen->navigation().view() == view);
        QVERIFY(m_screen->settle());
    }

    // A showing item by its name, or by "outer/inner": the item named inner inside the one
    // named outer (rows repeat their controls' names; hidden views hold rows of the same notes).
    QQuickItem *lookup(const QString &spec) const
    {
        const QStringList parts = spec.split(u'/');
        QQuickItem *found = findItem(m_screen->view->contentItem(), parts.first(), true);
        if (found && parts.size() > 1)
            found = findItem(found, parts.at(1), true);
        return found;
    }

    // The screen made ready for a table row: a view shown, maybe a note open on a tab, maybe
    // the window narrow, maybe a popup opened by the keyboard from its button.
    void prepare(ViewId view, const QString &setup)
    {
        if (setup == u"drawer"_s) {
            m_screen->view->resize(700, 760);
            QTRY_VERIFY(m_screen->item(u"topBar"_s)->isVisible());
        }
        go(view);
        if (setup.startsWith(u"note"_s) || setup == u"moveMenu"_s) {
            m_screen->workspace().openNote(u"n1"_s);
            QTRY_VERIFY(m_screen->navigation().noteViewShown());
            QTRY_VERIFY(findItem(m_screen->view->contentItem(), u"link-https://example.com/plan"_s, true));
        }
        if (setup == u"noteExtract"_s) {
            m_screen->navigation().setNoteTab(NoteTab::Mode);
            QTRY_VERIFY(findItem(m_screen->view->contentItem(), u"choose-testing"_s, true));
        }
        const QString opener = setup == u"moveMenu"_s ? u"moveButton"_s
            : setup == u"modeMenu"_s                  ? u"modePill"_s
            : setup == u"drawer"_s                    ? u"openMenu"_s
                                                      : QString();
        if (!opener.isEmpty()) {
            QQuickItem *button = m_screen->item(opener);
            QVERIFY(button);
            button->forceActiveFocus(Qt::TabFocusReason);
            press(Qt::Key_Return);
        }
        QVERIFY(m_screen->settle());
    }

    // The focus stops from the screen's own item, one key at a time, until the walk comes back
    // to its first stop (that stop not repeated); empty when it never does.
    QList<QQuickItem *> walk(Qt::Key key)
    {
        m_screen->view->rootObject()->forceActiveFocus();
        QList<QQuickItem *> stops;
        for (int i = 0; i < MostTabStops; ++i) {
            press(key);
            QQuickItem *now = focused();
            if (!stops.isEmpty() && now == stops.first())
                return stops;
            stops.append(now);
        }
        return {};
    }

    // The screen signed in and loaded; `moreNotes` unfiled notes m0, m1… come after the two.
    void start(int moreNotes = 0)
    {
        m_screen = std::make_unique<MainScreenHarness>();
        script(m_screen->service);
        if (moreNotes > 0) {
            QJsonArray notes{note(u"n1"_s, u"Pricing thoughts"_s, u"work"_s),
                             note(u"n2"_s, u"Call the bank"_s, QJsonValue::Null)};
            for (int i = 0; i < moreNotes; ++i)
                notes.append(note(u"m%1"_s.arg(i), u"Thought %1"_s.arg(i), QJsonValue::Null));
            m_screen->service.on("GET", u"/api/notes"_s).reply(200, dataOf(notes));
        }
        QVERIFY(m_screen->tokens.setToken(u"token"_s));
        QVERIFY(m_screen->show());
        m_screen->view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_screen->view.get()));
        QTRY_COMPARE(m_screen->workspace().notes()->count(), 2 + moreNotes);
        QTRY_COMPARE(m_screen->workspace().todos()->count(), 3);
        QTRY_VERIFY(!m_screen->service.requestsTo("GET", u"/api/me"_s).isEmpty());
        QVERIFY(m_screen->settle());
    }

private slots:
    void init() { start(); }

    void cleanup() { m_screen.reset(); }

    void tabWalksEveryControlOnceAndComesRound_data()
    {
        QTest::addColumn<ViewId>("view");
        QTest::addColumn<QString>("setup");
        // Stops the walk must make, in this order (other stops may come between them). The
        // sidebar's Recent holds the unfiled note only.
        QTest::addColumn<QStringList>("inOrder");
        // The popup the round must stay in, if any.
        QTest::addColumn<QString>("within");
        const QStringList sidebar{u"logo"_s,         u"nav-home"_s,     u"nav-ask"_s,   u"nav-todos"_s, u"nav-search"_s,
                                  u"nav-sessions"_s, u"nav-settings"_s, u"recent-n2"_s, u"logOut"_s};
        QTest::newRow("Home") << ViewId::Home << QString()
                              << sidebar
                + QStringList{u"modePill"_s, u"startRecording"_s, u"card-n1"_s, u"card-n2"_s, u"digestButton"_s}
                              << QString();
        QTest::newRow("Ask") << ViewId::Ask << QString()
                             << sidebar + QStringList{u"askSuggestion0"_s, u"askSuggestion1"_s, u"askField"_s}
                             << QString();
        QTest::newRow("Todos") << ViewId::Todos << QString()
                               << sidebar
                + QStringList{u"exportTodos"_s, u"newTodoField"_s, u"todoCheck"_s, u"sourceLink"_s, u"deleteTodo"_s}
                               << QString();
        QTest::newRow("Search") << ViewId::Search << QString() << sidebar + QStringList{u"searchField"_s} << QString();
        QTest::newRow("Sessions") << ViewId::Sessions << QString()
                                  << sidebar
                + QStringList{u"chip-all"_s, u"chip-work"_s, u"newFolderButton"_s, u"note-n1"_s, u"note-n2"_s}
                                  << QString();
        QTest::newRow("Settings") << ViewId::Settings << QString()
                                  << sidebar + QStringList{u"logOutButton"_s,       u"hotkeyButton"_s,
                                                           u"microphoneChoice"_s,   u"correctWordField"_s,
                                                           u"misheardField"_s,      u"extractTodosSwitch"_s,
                                                           u"includeInAskSwitch"_s, u"autoLinkSwitch"_s}
                                  << QString();
        // The note: its header row, the tabs, the text's links, then the footer.
        const QStringList noteHeader{u"noteBack"_s,     u"noteTitle"_s, u"copyButton"_s, u"moveButton"_s,
                                     u"deleteButton"_s, u"tab-clean"_s, u"tab-raw"_s,    u"tab-mode"_s};
        const QStringList noteFooter{u"doneButton"_s, u"noteAskButton"_s, u"micButton"_s};
        QTest::newRow("Note") << ViewId::Home << u"note"_s
                              << sidebar + noteHeader + QStringList{u"link-https://example.com/plan"_s} + noteFooter
                              << QString();
        QTest::newRow("Note, Extract") << ViewId::Home << u"noteExtract"_s
                                       << sidebar + noteHeader
                + QStringList{u"choose-testing"_s, u"choose-meeting"_s, u"choose-ideas"_s, u"customPrompt"_s}
                + noteFooter << QString();
        // Popups: the round goes through the popup's controls only.
        QTest::newRow("Move menu") << ViewId::Home << u"moveMenu"_s << QStringList{u"move-none"_s, u"move-work"_s}
                                   << u"moveMenu"_s;
        QTest::newRow("Mode menu") << ViewId::Home << u"modeMenu"_s
                                   << QStringList{u"justCapture"_s,     u"modeRow-testing"_s, u"modeRow-testing-edit"_s,
                                                  u"modeRow-meeting"_s, u"modeRow-ideas"_s,   u"newMode"_s}
                                   << u"modeMenu"_s;
        QTest::newRow("Drawer") << ViewId::Home << u"drawer"_s
                                << QStringList{u"nav-home"_s,     u"nav-ask"_s,      u"nav-todos"_s, u"nav-search"_s,
                                               u"nav-sessions"_s, u"nav-settings"_s, u"recent-n2"_s, u"logOut"_s}
                                << u"drawer"_s;
    }
    void tabWalksEveryControlOnceAndComesRound()
    {
        QFETCH(ViewId, view);
        QFETCH(QString, setup);
        QFETCH(QStringList, inOrder);
        QFETCH(QString, within);
        prepare(view, setup);
        QQuickItem *popup = within.isEmpty() ? nullptr : m_screen->item(within);
        QVERIFY(within.isEmpty() || popup);

        const QList<QQuickItem *> forward = walk(Qt::Key_Tab);
        QVERIFY2(!forward.isEmpty(), "Tab never came back to where it started");
        QStringList names;
        for (QQuickItem *stop : forward) {
            QVERIFY(stop);
            names.append(nameOf(stop));
            QVERIFY2(stop->isVisible() && stop->isEnabled(), qPrintable(names.last() + u" is not showing"_s));
            QVERIFY2(forward.count(stop) == 1, qPrintable(names.last() + u" is visited twice"_s));
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(stop);
            QVERIFY2(accessible, qPrintable(names.last() + u" is not accessible"_s));
            QVERIFY2(!accessible->text(QAccessible::Name).trimmed().isEmpty(),
                     qPrintable(names.last() + u" has no accessible name"_s));
            QVERIFY2(!popup || inside(stop, popup), qPrintable(names.last() + u" is outside "_s + within));
        }
        qsizetype at = -1;
        for (const QString &expected : inOrder) {
            const qsizetype found = names.indexOf(expected, at + 1);
            QVERIFY2(found > at, qPrintable(expected + u" missing or out of order in: "_s + names.join(u", "_s)));
            at = found;
        }

        // Shift+Tab is the same round backwards (wherever it enters it).
        QList<QQuickItem *> backward = walk(Qt::Key_Backtab);
        QCOMPARE(backward.size(), forward.size());
        std::reverse(backward.begin(), backward.end());
        const qsizetype start = backward.indexOf(forward.first());
        QVERIFY(start >= 0);
        std::rotate(backward.begin(), backward.begin() + start, backward.end());
        QCOMPARE(backward, forward);
    }

    void enterAndSpacePressTheFocusedControl_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("Enter") << Qt::Key_Return;
        QTest::newRow("Space") << Qt::Key_Space;
    }
    void enterAndSpacePressTheFocusedControl()
    {
        QFETCH(Qt::Key, key);
        QQuickItem *todos = m_screen->item(u"nav-todos"_s);
        QVERIFY(todos);
        todos->forceActiveFocus(Qt::TabFocusReason);
        press(key);
        QTRY_VERIFY(m_screen->navigation().view() == ViewId::Todos);
    }

    void ringShowsForTheKeyboardOnly()
    {
        const QList<QQuickItem *> stops = walk(Qt::Key_Tab);
        QVERIFY(!stops.isEmpty());
        press(Qt::Key_Tab); // to the first stop again
        QQuickItem *ring = findItem(focused(), u"focusRing"_s);
        QVERIFY2(ring, qPrintable(nameOf(focused()) + u" has no ring"_s));
        QVERIFY(ring->isVisible());

        // A click leaves no ring, on what it pressed or on what had the keyboard.
        QQuickItem *ask = m_screen->item(u"nav-ask"_s);
        QVERIFY(m_screen->click(ask));
        QTRY_VERIFY(m_screen->navigation().view() == ViewId::Ask);
        QVERIFY(!findItem(ask, u"focusRing"_s)->isVisible());
        QVERIFY(!ring->isVisible());
    }

    void viewKeysOpenTheirViews_data()
    {
        QTest::addColumn<QKeyCombination>("keys");
        QTest::addColumn<ViewId>("view");
        QTest::addColumn<QString>("typingGoesTo");
        QTest::newRow("Ctrl+F") << (Qt::CTRL | Qt::Key_F) << ViewId::Search << u"searchField"_s;
        QTest::newRow("Ctrl+1") << (Qt::CTRL | Qt::Key_1) << ViewId::Home << QString();
        QTest::newRow("Ctrl+2") << (Qt::CTRL | Qt::Key_2) << ViewId::Ask << u"askField"_s;
        QTest::newRow("Ctrl+3") << (Qt::CTRL | Qt::Key_3) << ViewId::Todos << QString();
        QTest::newRow("Ctrl+4") << (Qt::CTRL | Qt::Key_4) << ViewId::Search << u"searchField"_s;
        QTest::newRow("Ctrl+5") << (Qt::CTRL | Qt::Key_5) << ViewId::Sessions << QString();
        QTest::newRow("Ctrl+6") << (Qt::CTRL | Qt::Key_6) << ViewId::Settings << QString();
        QTest::newRow("Ctrl+,") << (Qt::CTRL | Qt::Key_Comma) << ViewId::Settings << QString();
    }
    void viewKeysOpenTheirViews()
    {
        QFETCH(QKeyCombination, keys);
        QFETCH(ViewId, view);
        QFETCH(QString, typingGoesTo);
        // From another view, so that each key shows its view anew.
        go(view == ViewId::Sessions ? ViewId::Todos : ViewId::Sessions);
        press(keys.key(), keys.keyboardModifiers());
        QTRY_VERIFY(m_screen->navigation().view() == view);
        if (!typingGoesTo.isEmpty())
            QTRY_COMPARE(nameOf(focused()), typingGoesTo);
    }

    // What is typed right after a view's key lands in that view's field, whether the view
    // fades in (as on a desktop) or appears at once, and the field keeps the keyboard.
    void typingAfterAViewKeyGoesIntoItsField_data()
    {
        QTest::addColumn<QKeyCombination>("keys");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("reducedMotion");
        for (const bool reduced : {false, true}) {
            const char *motion = reduced ? "reduced motion" : "fading in";
            QTest::addRow("Ctrl+F, %s", motion) << (Qt::CTRL | Qt::Key_F) << u"searchField"_s << reduced;
            QTest::addRow("Ctrl+2, %s", motion) << (Qt::CTRL | Qt::Key_2) << u"askField"_s << reduced;
            QTest::addRow("Ctrl+4, %s", motion) << (Qt::CTRL | Qt::Key_4) << u"searchField"_s << reduced;
        }
    }
    void typingAfterAViewKeyGoesIntoItsField()
    {
        QFETCH(QKeyCombination, keys);
        QFETCH(QString, field);
        QFETCH(bool, reducedMotion);
        go(ViewId::Todos);
        m_screen->motion->setReduced(reducedMotion);
        press(keys.key(), keys.keyboardModifiers());
        // Typed at once, as a user does, before the view has finished fading in.
        for (const char c : {'p', 'l', 'a', 'n'})
            QTest::keyClick(m_screen->view.get(), c);
        const auto typed = [&] {
            const QQuickItem *box = lookup(field);
            return box ? box->property("text").toString() : u"(not showing)"_s;
        };
        QTRY_COMPARE(typed(), u"plan"_s);
        QVERIFY(m_screen->settle());
        QCOMPARE(nameOf(focused()), field);
        QVERIFY(inside(focused(), lookup(field)));
    }

    void arrowsAndEnterOpenASearchResult()
    {
        press(Qt::Key_F, Qt::ControlModifier);
        QTRY_COMPARE(nameOf(focused()), u"searchField"_s);
        for (const char c : {'c', 'a', 'l', 'l'})
            QTest::keyClick(m_screen->view.get(), c);
        QTRY_VERIFY(findItem(m_screen->view->contentItem(), u"note-n2"_s, true));
        // The rows matched here come first; the service's answer then replaces them.
        QVERIFY(m_screen->settle());
        // Left and Right stay the field's own.
        press(Qt::Key_Left);
        QCOMPARE(nameOf(focused()), u"searchField"_s);
        QCOMPARE(focused()->property("cursorPosition").toInt(), 3);
        // Down goes to the results, Up from the first one back to the field.
        press(Qt::Key_Down);
        QCOMPARE(nameOf(focused()), u"note-n2"_s);
        press(Qt::Key_Up);
        QCOMPARE(nameOf(focused()), u"searchField"_s);
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        QTRY_COMPARE(m_screen->navigation().selectedNoteId(), u"n2"_s);
    }

    void aClickedSuggestionLeavesTheCursorInTheField()
    {
        go(ViewId::Sessions);
        go(ViewId::Ask);
        QVERIFY(m_screen->click(u"askSuggestion0"_s));
        QTRY_COMPARE(nameOf(focused()), u"askField"_s);
        QVERIFY(!focused()->property("text").toString().isEmpty());
    }
    void popupsHoldTheKeyboardAndGiveItBack_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("popup");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("first");
        QTest::newRow("Move menu") << u"moveMenu"_s << u"moveMenu"_s << u"moveButton"_s << u"move-none"_s;
        QTest::newRow("Mode menu") << u"modeMenu"_s << u"modeMenu"_s << u"modePill"_s << u"justCapture"_s;
        QTest::newRow("Drawer") << u"drawer"_s << u"drawer"_s << u"openMenu"_s << u"nav-home"_s;
    }
    void popupsHoldTheKeyboardAndGiveItBack()
    {
        QFETCH(QString, setup);
        QFETCH(QString, popup);
        QFETCH(QString, opener);
        QFETCH(QString, first);
        prepare(ViewId::Home, setup); // opens the popup with Enter on its button
        QQuickItem *box = m_screen->item(popup);
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        QTRY_COMPARE(nameOf(focused()), first);

        // Tab and Shift+Tab stay inside, however often they are pressed.
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Backtab, Qt::Key_Backtab}) {
            press(key);
            QVERIFY2(inside(focused(), box), qPrintable(nameOf(focused()) + u" is outside "_s + popup));
        }

        // Escape closes the popup, and only the popup: an open note stays open.
        const bool noteWasOpen = m_screen->navigation().noteViewShown();
        press(Qt::Key_Escape);
        QTRY_VERIFY(!m_screen->item(popup)->isVisible() || m_screen->item(popup)->x() < 0);
        QTRY_COMPARE(nameOf(focused()), opener);
        QCOMPARE(m_screen->navigation().noteViewShown(), noteWasOpen);
    }

    void anEntryChosenByKeyboardActsAndGivesTheKeyboardBack()
    {
        prepare(ViewId::Home, u"moveMenu"_s);
        QTRY_COMPARE(nameOf(focused()), u"move-none"_s);
        press(Qt::Key_Tab); // to "Work"
        QCOMPARE(nameOf(focused()), u"move-work"_s);
        press(Qt::Key_Space);
        QTRY_VERIFY(!m_screen->item(u"moveMenu"_s)->isVisible());
        QTRY_COMPARE(m_screen->workspace().notes()->find(u"n1"_s)->folderId, std::optional<QString>(u"work"_s));
        QTRY_COMPARE(nameOf(focused()), u"moveButton"_s);
    }

    void arrowsWalkALine_data()
    {
        QTest::addColumn<ViewId>("view");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("start");
        // Each key, and where the keyboard is after it.
        QTest::addColumn<QList<Qt::Key>>("keys");
        QTest::addColumn<QStringList>("stops");
        // The open todos, then the done one below them; the ends hold.
        QTest::newRow("todo checks") << ViewId::Todos << QString() << u"todo-t1/todoCheck"_s
                                     << QList<Qt::Key>{Qt::Key_Up, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}
                                     << QStringList{u"todo-t1/todoCheck"_s, u"todo-t2/todoCheck"_s,
                                                    u"todo-t3/todoCheck"_s, u"todo-t3/todoCheck"_s,
                                                    u"todo-t2/todoCheck"_s};
        QTest::newRow("todo delete buttons")
            << ViewId::Todos << QString() << u"todo-t1/deleteTodo"_s << QList<Qt::Key>{Qt::Key_Down, Qt::Key_Up}
            << QStringList{u"todo-t2/deleteTodo"_s, u"todo-t1/deleteTodo"_s};
        QTest::newRow("sessions") << ViewId::Sessions << QString() << u"note-n1"_s
                                  << QList<Qt::Key>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}
                                  << QStringList{u"note-n2"_s, u"note-n2"_s, u"note-n1"_s};
        // Chips go sideways; Up and Down leave them be.
        QTest::newRow("folder chips") << ViewId::Sessions << QString() << u"chip-all"_s
                                      << QList<Qt::Key>{Qt::Key_Left, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down,
                                                        Qt::Key_Left}
                                      << QStringList{u"chip-all"_s, u"chip-work"_s, u"newFolderButton"_s,
                                                     u"newFolderButton"_s, u"chip-work"_s};
        QTest::newRow("move menu") << ViewId::Home << u"moveMenu"_s << u"move-none"_s
                                   << QList<Qt::Key>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}
                                   << QStringList{u"move-work"_s, u"move-work"_s, u"move-none"_s};
        QTest::newRow("mode menu") << ViewId::Home << u"modeMenu"_s << u"justCapture"_s
                                   << QList<Qt::Key>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}
                                   << QStringList{u"modeRow-testing"_s, u"modeRow-meeting"_s, u"modeRow-testing"_s};
    }
    void arrowsWalkALine()
    {
        QFETCH(ViewId, view);
        QFETCH(QString, setup);
        QFETCH(QString, start);
        QFETCH(QList<Qt::Key>, keys);
        QFETCH(QStringList, stops);
        prepare(view, setup);
        QQuickItem *first = lookup(start);
        QVERIFY2(first, qPrintable(start));
        first->forceActiveFocus(Qt::TabFocusReason);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            press(keys.at(i));
            QQuickItem *expected = lookup(stops.at(i));
            QVERIFY2(expected, qPrintable(stops.at(i)));
            QVERIFY2(focused() == expected,
                     qPrintable(u"step %1: %2 instead of %3"_s.arg(i).arg(nameOf(focused()), stops.at(i))));
        }
        // What the arrows reached shows its ring (its own, not one of a control inside it).
        const QList<QQuickItem *> parts = focused()->childItems();
        QVERIFY(std::any_of(parts.cbegin(), parts.cend(), [](const QQuickItem *part) {
            return part->objectName() == u"focusRing"_s && part->isVisible();
        }));
    }

    // Down past the last row showing scrolls the list to the row it reaches, all the way down.
    void arrowsScrollALongListToTheRowTheyReach()
    {
        constexpr int More = 40;
        m_screen.reset();
        start(More);
        if (QTest::currentTestFailed())
            return;
        go(ViewId::Sessions);
        QQuickItem *list = lookup(u"sessionsList"_s);
        QVERIFY(list);
        lookup(u"note-n1"_s)->forceActiveFocus(Qt::TabFocusReason);
        // Pressed back to back, with no frame between them: each arrow still finds its row made
        // although the list makes the rows past its edge only between frames.
        const auto walkTo = [&](Qt::Key key, const QString &last) {
            for (int i = 0; i < More + 1; ++i)
                press(key);
            QCOMPARE(nameOf(focused()), last);
            const QRectF shown = focused()->mapRectToItem(list, QRectF(0, 0, focused()->width(), focused()->height()));
            QVERIFY2(shown.top() >= 0 && shown.bottom() <= list->height() + 0.5,
                     qPrintable(u"%1 is drawn at %2–%3 of %4"_s.arg(last)
                                    .arg(shown.top())
                                    .arg(shown.bottom())
                                    .arg(list->height())));
        };
        walkTo(Qt::Key_Down, u"note-m%1"_s.arg(More - 1));
        if (QTest::currentTestFailed())
            return;
        walkTo(Qt::Key_Up, u"note-n1"_s);
    }

    void arrowsThenEnterOpenASession()
    {
        go(ViewId::Sessions);
        lookup(u"note-n1"_s)->forceActiveFocus(Qt::TabFocusReason);
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        QTRY_COMPARE(m_screen->navigation().selectedNoteId(), u"n2"_s);
        QTRY_VERIFY(m_screen->navigation().noteViewShown());
    }

    void arrowsThenSpaceTickATodo()
    {
        go(ViewId::Todos);
        lookup(u"todo-t1/todoCheck"_s)->forceActiveFocus(Qt::TabFocusReason);
        press(Qt::Key_Down);
        press(Qt::Key_Space);
        QTRY_VERIFY(m_screen->workspace().todos()->find(u"t2"_s)->done);
        QTRY_COMPARE(m_screen->service.requestsTo("PATCH", u"/api/todos/t2"_s).size(), 1);
    }

    void citationsAndLinksAreStopsThatOpen()
    {
        m_screen->service.on("POST", u"/api/ask"_s).reply(200, QJsonObject{{u"answer"_s, CitingAnswer}});
        press(Qt::Key_2, Qt::ControlModifier);
        QTRY_COMPARE(nameOf(focused()), u"askField"_s);
        for (const char c : {'p', 'r', 'i', 'c', 'e', '?'})
            QTest::keyClick(m_screen->view.get(), c);
        press(Qt::Key_Return);
        const QString citation = u"link-zub-note:n1"_s;
        const QString link = u"link-https://example.com/sheet"_s;
        QTRY_VERIFY(findItem(m_screen->view->contentItem(), citation, true));

        // Both come in the Tab round, in the answer's order, as named links.
        const QList<QQuickItem *> stops = walk(Qt::Key_Tab);
        QStringList names;
        for (QQuickItem *stop : stops)
            names.append(nameOf(stop));
        const qsizetype at = names.indexOf(citation);
        QVERIFY2(at >= 0 && names.indexOf(link) == at + 1, qPrintable(names.join(u", "_s)));
        const auto nameAndRole = [](QQuickItem *stop) {
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(stop);
            return accessible ? std::pair(accessible->text(QAccessible::Name), accessible->role())
                              : std::pair(QString(), QAccessible::NoRole);
        };
        QCOMPARE(nameAndRole(stops.at(at)), std::pair(u"Open note “Pricing thoughts”"_s, QAccessible::Link));
        QCOMPARE(nameAndRole(stops.at(at + 1)), std::pair(u"the sheet"_s, QAccessible::Link));

        // Enter on the citation opens its note.
        stops.at(at)->forceActiveFocus(Qt::TabFocusReason);
        press(Qt::Key_Return);
        QTRY_COMPARE(m_screen->navigation().selectedNoteId(), u"n1"_s);
        QTRY_VERIFY(m_screen->navigation().view() == ViewId::Home);
    }
};

ZUB_TEST_CLASS(KeyboardTest)
#include "tst_keyboard.moc"
