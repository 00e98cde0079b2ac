// The real main screen by keyboard alone: Tab and Shift+Tab walk every control of a view once,
// sidebar first, and come back round; each stop has a name a screen reader can say; Enter and
// Space press what has the focus; the ring shows for the keyboard only; the views' keys open
// their views with the cursor where typing goes next.
#include "tests/support/testclassmain.h"
#include "tests/support/mainscreenharness.h"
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
                               {u"note"_s, QJsonObject{{u"id"_s, u"n2"_s}, {u"title"_s, u"Call the bank"_s}}}}}));
    service.on("GET", u"/api/dictionary"_s).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/stats"_s).reply(500, QJsonObject{});
    service.on("GET", u"/api/me"_s)
        .reply(200, dataOf(QJsonObject{{u"onboardedAt"_s, u"2024-01-01T00:00:00Z"_s}, {u"hotkey"_s, u"F5"_s}}));
    service.on("GET", u"/api/notes/n1"_s)
        .reply(200, dataOf(QJsonObject{{u"id"_s, u"n1"_s}, {u"raw"_s, u"Full transcript"_s}}));
}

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

private slots:
    void init()
    {
        m_screen = std::make_unique<MainScreenHarness>();
        script(m_screen->service);
        QVERIFY(m_screen->tokens.setToken(u"token"_s));
        QVERIFY(m_screen->show());
        m_screen->view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_screen->view.get()));
        QTRY_COMPARE(m_screen->workspace().notes()->count(), 2);
        QTRY_COMPARE(m_screen->workspace().todos()->count(), 1);
        QTRY_VERIFY(!m_screen->service.requestsTo("GET", u"/api/me"_s).isEmpty());
        QVERIFY(m_screen->settle());
    }

    void cleanup() { m_screen.reset(); }

    void tabWalksEveryControlOnceAndComesRound_data()
    {
        QTest::addColumn<ViewId>("view");
        // Stops the walk must make, in this order (other stops may come between them). The
        // sidebar's Recent holds the unfiled note only.
        QTest::addColumn<QStringList>("inOrder");
        const QStringList sidebar{u"logo"_s,         u"nav-home"_s,     u"nav-ask"_s,   u"nav-todos"_s, u"nav-search"_s,
                                  u"nav-sessions"_s, u"nav-settings"_s, u"recent-n2"_s, u"logOut"_s};
        QTest::newRow("Home") << ViewId::Home
                              << sidebar
                + QStringList{u"modePill"_s, u"startRecording"_s, u"card-n1"_s, u"card-n2"_s, u"digestButton"_s};
        QTest::newRow("Ask") << ViewId::Ask
                             << sidebar + QStringList{u"askSuggestion0"_s, u"askSuggestion1"_s, u"askField"_s};
        QTest::newRow("Todos") << ViewId::Todos
                               << sidebar
                + QStringList{u"exportTodos"_s, u"newTodoField"_s, u"todoCheck"_s, u"sourceLink"_s, u"deleteTodo"_s};
        QTest::newRow("Search") << ViewId::Search << sidebar + QStringList{u"searchField"_s};
        QTest::newRow("Sessions") << ViewId::Sessions
                                  << sidebar
                + QStringList{u"chip-all"_s, u"chip-work"_s, u"newFolderButton"_s, u"note-n1"_s, u"note-n2"_s};
        QTest::newRow("Settings") << ViewId::Settings
                                  << sidebar + QStringList{u"logOutButton"_s,       u"hotkeyButton"_s,
                                                           u"microphoneChoice"_s,   u"correctWordField"_s,
                                                           u"misheardField"_s,      u"extractTodosSwitch"_s,
                                                           u"includeInAskSwitch"_s, u"autoLinkSwitch"_s};
    }
    void tabWalksEveryControlOnceAndComesRound()
    {
        QFETCH(ViewId, view);
        QFETCH(QStringList, inOrder);
        go(view);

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

    void arrowsAndEnterOpenASearchResult()
    {
        press(Qt::Key_F, Qt::ControlModifier);
        QTRY_COMPARE(nameOf(focused()), u"searchField"_s);
        for (const char c : {'c', 'a', 'l', 'l'})
            QTest::keyClick(m_screen->view.get(), c);
        QTRY_VERIFY(findItem(m_screen->view->contentItem(), u"note-n2"_s, true));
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
};

ZUB_TEST_CLASS(KeyboardTest)
#include "tst_keyboard.moc"
