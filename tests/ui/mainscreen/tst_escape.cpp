// Escape on the real main screen, pressed as the window gets it (with its scan code, so the
// capture layer's window key filter sees it before any control does): in a field being typed
// in it cancels that edit and does nothing else, with or without a note open behind the
// view; with no field editing it keeps the screen's own meaning.
#include "tests/support/testclassmain.h"
#include "tests/support/mainscreenharness.h"
#include "ui/workspace/frame/viewid.h"

#include <QJsonArray>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(Zub_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zub_WorkspacePlugin)
Q_IMPORT_QML_PLUGIN(Zub_AuthPlugin)
Q_IMPORT_QML_PLUGIN(Zub_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Zub_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Zub_MainScreenPlugin)

using namespace Qt::StringLiterals;

namespace {

// The X11 keycode of Escape (evdev + 8).
constexpr quint32 EscapeScanCode = 9;

void script(FakeService &service)
{
    const auto note = [](const QString &id, const QString &title) {
        return QJsonObject{{u"id"_s, id},
                           {u"title"_s, title},
                           {u"createdAt"_s, u"2024-03-13T14:58:00Z"_s},
                           {u"preview"_s, u"said something"_s},
                           {u"folderId"_s, QJsonValue::Null}};
    };
    service.on("GET", u"/api/notes"_s).reply(200, dataOf(QJsonArray{note(u"n1"_s, u"Pricing call"_s)}));
    service.on("GET", u"/api/folders"_s)
        .reply(200,
               dataOf(QJsonArray{QJsonObject{{u"id"_s, u"work"_s}, {u"name"_s, u"Work"_s}},
                                 QJsonObject{{u"id"_s, u"reading"_s}, {u"name"_s, u"Reading"_s}}}));
    service.on("GET", u"/api/modes"_s).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/todos"_s).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/dictionary"_s).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/stats"_s).reply(500, QJsonObject{});
    service.on("GET", u"/api/me"_s)
        .reply(200, dataOf(QJsonObject{{u"onboardedAt"_s, u"2024-01-01T00:00:00Z"_s}, {u"hotkey"_s, u"F5"_s}}));
    service.on("GET", u"/api/notes/n1"_s)
        .reply(200, dataOf(QJsonObject{{u"id"_s, u"n1"_s}, {u"raw"_s, u"Full transcript"_s}}));
    service.on("PATCH", u"/api/notes/n1"_s).reply(200, QJsonObject{});
}

// What a field's edit would send if Escape let it through.
bool writes(const RecordedRequest &request)
{
    return request.method != "GET";
}

} // namespace

class EscapeTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainScreenHarness> m_screen;

    QQuickItem *shown(const QString &name, QQuickItem *under = nullptr)
    {
        return findItem(under ? under : m_screen->view->contentItem(), name, true);
    }

    void click(QQuickItem *target)
    {
        QVERIFY(target);
        QVERIFY(m_screen->settle()); // rows and columns place what has just appeared
        m_screen->click(target, u"settingsView"_s);
    }

    void typeText(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(m_screen->view.get(), c.toLatin1());
    }

    // Escape as the window gets it from the keyboard.
    void pressEscape()
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, EscapeScanCode, 0, 0);
        QCoreApplication::sendEvent(m_screen->view.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, EscapeScanCode, 0, 0);
        QCoreApplication::sendEvent(m_screen->view.get(), &release);
    }

    // Sends a request of its own and waits for it: anything sent before it has then had its
    // chance to arrive first.
    [[nodiscard]] bool serviceCaughtUp()
    {
        const qsizetype before = m_screen->service.requestsTo("GET", u"/api/stats"_s).size();
        m_screen->workspace().refreshStats();
        return QTest::qWaitFor([&] {
            return m_screen->service.requestsTo("GET", u"/api/stats"_s).size() > before;
        });
    }

    void go(ViewId view)
    {
        m_screen->navigation().show(view);
        QTRY_VERIFY(m_screen->navigation().view() == view);
    }

private slots:
    void init()
    {
        m_screen = std::make_unique<MainScreenHarness>();
        script(m_screen->service);
        QVERIFY(m_screen->tokens.setToken(u"token"_s));
        QVERIFY(m_screen->show());
        // Escape asks the control that has the keyboard of the window that has it.
        m_screen->view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_screen->view.get()));
        QTRY_COMPARE(m_screen->workspace().folders()->count(), 2);
        QTRY_COMPARE(m_screen->workspace().notes()->count(), 1);
        QTRY_VERIFY(!m_screen->service.requestsTo("GET", u"/api/me"_s).isEmpty());
        QVERIFY(m_screen->settle());
    }

    void cleanup() { m_screen.reset(); }

    void escapeCancelsTheFieldOnly_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("noteBehind");
        for (const QString &field : {u"newFolder"_s, u"rename"_s, u"todo"_s, u"ask"_s}) {
            QTest::addRow("%s, note open behind", qPrintable(field)) << field << true;
            QTest::addRow("%s, no note open", qPrintable(field)) << field << false;
        }
        QTest::newRow("note title") << u"noteTitle"_s << true;
        QTest::newRow("note's custom prompt") << u"customPrompt"_s << true;
    }
    void escapeCancelsTheFieldOnly()
    {
        QFETCH(QString, field);
        QFETCH(bool, noteBehind);
        Navigation &navigation = m_screen->navigation();
        if (noteBehind)
            m_screen->workspace().openNote(u"n1"_s);

        // Opens the field and types into it; afterwards, checks what Escape left of it.
        QQuickItem *input = nullptr;
        std::function<void()> checkCancelled;
        if (field == u"newFolder"_s) {
            go(ViewId::Sessions);
            click(shown(u"newFolderButton"_s));
            QTRY_VERIFY(shown(u"newFolderField"_s));
            input = shown(u"newFolderField"_s)->property("input").value<QQuickItem *>();
            checkCancelled = [this] {
                QVERIFY(!shown(u"newFolderField"_s));
                QVERIFY(shown(u"newFolderButton"_s));
                QCOMPARE(m_screen->workspace().folders()->count(), 2);
            };
        } else if (field == u"rename"_s) {
            go(ViewId::Settings);
            click(findItem(shown(u"folder-work"_s), u"renameButton"_s, true));
            QTRY_VERIFY(shown(u"renameField"_s));
            input = shown(u"renameField"_s);
            checkCancelled = [this] {
                QVERIFY(!shown(u"renameField"_s));
                QCOMPARE(m_screen->workspace().folders()->find(u"work"_s)->name, u"Work"_s);
            };
        } else if (field == u"todo"_s) {
            go(ViewId::Todos);
            click(shown(u"newTodoField"_s));
            input = shown(u"newTodoField"_s)->property("input").value<QQuickItem *>();
            checkCancelled = [input] {
                QCOMPARE(input->property("text").toString(), QString());
            };
        } else if (field == u"ask"_s) {
            go(ViewId::Ask);
            click(shown(u"askField"_s));
            input = shown(u"askField"_s);
            checkCancelled = [input] {
                QCOMPARE(input->property("text").toString(), QString());
            };
        } else if (field == u"customPrompt"_s) {
            navigation.setNoteTab(NoteTab::Mode);
            QTRY_VERIFY(shown(u"customPrompt"_s));
            click(shown(u"customPrompt"_s));
            input = shown(u"customPrompt"_s);
            checkCancelled = [input] {
                QCOMPARE(input->property("text").toString(), QString());
            };
        } else {
            QTRY_VERIFY(shown(u"noteTitle"_s));
            click(shown(u"noteTitle"_s));
            input = shown(u"noteTitle"_s);
            checkCancelled = [input] {
                QCOMPARE(input->property("text").toString(), u"Pricing callX"_s);
            };
            QTest::keyClick(m_screen->view.get(), Qt::Key_End);
        }
        QVERIFY(input);
        QTRY_VERIFY(input->hasActiveFocus());
        typeText(field == u"noteTitle"_s ? u"X"_s : u"Trip"_s);
        // The title saves every keystroke; what counts is that Escape itself sends nothing.
        if (field == u"noteTitle"_s)
            QTRY_COMPARE(m_screen->service.requestsTo("PATCH", u"/api/notes/n1"_s).size(), 1);

        const ViewId view = navigation.view();
        const qsizetype mark = m_screen->service.requests().size();
        pressEscape();

        QVERIFY(!input->hasActiveFocus());
        checkCancelled();
        QCOMPARE(navigation.view(), view);
        QCOMPARE(navigation.noteDetailOpen(), noteBehind);
        QCOMPARE(navigation.selectedNoteId(), noteBehind ? u"n1"_s : QString());
        QVERIFY(serviceCaughtUp());
        const QList<RecordedRequest> sent = m_screen->service.requests().mid(mark);
        QVERIFY2(std::none_of(sent.begin(), sent.end(), writes),
                 qPrintable(sent.isEmpty() ? QString() : QString::fromLatin1(sent.first().method)));
    }

    // Once the field has let the keyboard go, or with no field editing at all, Escape has its
    // screen-wide meaning: the open note closes.
    void escapeWithNoFieldEditingClosesTheNote()
    {
        Navigation &navigation = m_screen->navigation();
        m_screen->workspace().openNote(u"n1"_s);
        QTRY_VERIFY(shown(u"noteView"_s));
        pressEscape();
        QVERIFY(!navigation.noteDetailOpen());
        QCOMPARE(navigation.view(), ViewId::Home);

        m_screen->workspace().openNote(u"n1"_s);
        go(ViewId::Ask);
        click(shown(u"askField"_s));
        typeText(u"why"_s);
        pressEscape();
        QVERIFY(navigation.noteDetailOpen());
        pressEscape();
        QVERIFY(!navigation.noteDetailOpen());
        QCOMPARE(navigation.view(), ViewId::Home);
    }

    // The recording key's capture comes before any field: Escape ends it and the field keeps
    // what was typed.
    void escapeEndsTheKeyCaptureFirst()
    {
        go(ViewId::Settings);
        QQuickItem *word = shown(u"correctWordField"_s);
        click(word);
        QTRY_VERIFY(word->hasActiveFocus());
        typeText(u"Zub"_s);
        click(shown(u"hotkeyButton"_s));
        QVERIFY(m_screen->capture().hotkeyCapture());
        QVERIFY(word->hasActiveFocus());
        pressEscape();
        QVERIFY(!m_screen->capture().hotkeyCapture());
        QCOMPARE(word->property("text").toString(), u"Zub"_s);
    }
};

ZUB_TEST_CLASS(EscapeTest)
#include "tst_escape.moc"
