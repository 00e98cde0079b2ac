// The Settings view on the offscreen platform, inside the real main screen and against the
// loopback FakeService: its cards, the recording key's capture, the dictionary form, the
// folders' renaming, deletion and switches, and the compact layout. Screenshots of each
// state are written next to the test binary. Every test starts from a fresh screen.
#include "tests/support/testclassmain.h"
#include "tests/support/mainscreenharness.h"
#include "tests/support/screenshot.h"

#include <QAccessible>
#include <QFont>
#include <QJsonArray>
#include <QKeyEvent>
#include <QQmlComponent>
#include <algorithm>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Each main-screen QML module is linked in as a static plugin and registered, so the harness's
// view can resolve the types the screen's QML imports.
Q_IMPORT_QML_PLUGIN(Zub_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zub_WorkspacePlugin)
Q_IMPORT_QML_PLUGIN(Zub_AuthPlugin)
Q_IMPORT_QML_PLUGIN(Zub_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Zub_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Zub_MainScreenPlugin)

using namespace Qt::StringLiterals;

namespace {

// X11 keycodes (evdev + 8) of the keys the tests press.
constexpr quint32 F11 = 95, ShiftRight = 62;

// Builds one note as the service's list returns it. Only the id and the folder vary, so the title
// is "Note " plus the id (for example "Note n1"). The folderId may be a string or a JSON null for
// a note in no folder.
QJsonObject noteJson(const QString &id, const QJsonValue &folderId)
{
    return {{u"id"_s, id},
            {u"title"_s, QString(u"Note "_s + id)},
            {u"createdAt"_s, u"2024-03-13T14:58:00Z"_s},
            {u"preview"_s, u"said"_s},
            {u"folderId"_s, folderId}};
}

// Scripts the fake service for the settings tests. The four notes give the folders 2, 1 and 0
// notes. PATCH and DELETE replies are scripted only for the folders the tests change, and a POST
// reply for the dictionary form.
void script(FakeService &service)
{
    service.on("GET", u"/api/notes"_s)
        .reply(200,
               dataOf(QJsonArray{noteJson(u"n1"_s, u"work"_s), noteJson(u"n2"_s, u"work"_s),
                                 noteJson(u"n3"_s, u"reading"_s), noteJson(u"n4"_s, QJsonValue::Null)}));
    // "work" starts with extractTodos false so the switch test can see it turn on. "empty" holds
    // no notes and has tags in its name, to show that names are drawn as plain text.
    service.on("GET", u"/api/folders"_s)
        .reply(200,
               dataOf(QJsonArray{
                   QJsonObject{{u"id"_s, u"work"_s}, {u"name"_s, u"Work"_s}, {u"extractTodos"_s, false}},
                   QJsonObject{{u"id"_s, u"reading"_s}, {u"name"_s, u"Reading"_s}},
                   QJsonObject{{u"id"_s, u"empty"_s}, {u"name"_s, u"Taxes <b>2024</b>"_s}, {u"autoLink"_s, false}}}));
    service.on("GET", u"/api/modes"_s).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/todos"_s).reply(200, dataOf(QJsonArray{}));
    // Two entries, one of them with an empty replacement list. init waits for this count of 2, and
    // the form test expects 3 once its POST is answered.
    service.on("GET", u"/api/dictionary"_s)
        .reply(200,
               dataOf(QJsonArray{
                   QJsonObject{{u"id"_s, u"d1"_s},
                               {u"target"_s, u"Kubernetes"_s},
                               {u"replacements"_s, QJsonArray{u"cooper netties"_s, u"cube nettys"_s}}},
                   QJsonObject{{u"id"_s, u"d2"_s}, {u"target"_s, u"Anna"_s}, {u"replacements"_s, QJsonArray{}}}}));
    service.on("GET", u"/api/stats"_s).reply(200, dataOf(QJsonObject{{u"totalNotes"_s, 4}, {u"totalSeconds"_s, 30}}));
    // The profile's hotkey "F5" is the key the capture starts with, as the refusal test checks
    // before it presses anything.
    service.on("GET", u"/api/me"_s)
        .reply(200, dataOf(QJsonObject{{u"onboardedAt"_s, u"2024-01-01T00:00:00Z"_s}, {u"hotkey"_s, u"F5"_s}}));
    service.on("PATCH", u"/api/folders/work"_s).reply(200, QJsonObject{});
    service.on("PATCH", u"/api/folders/reading"_s).reply(200, QJsonObject{});
    service.on("DELETE", u"/api/folders/reading"_s).reply(200, QJsonObject{});
    // The reply carries the new entry with id d3, which is what makes the dictionary model grow to
    // three entries.
    service.on("POST", u"/api/dictionary"_s)
        .reply(200,
               dataOf(QJsonObject{
                   {u"id"_s, u"d3"_s}, {u"target"_s, u"Zub"_s}, {u"replacements"_s, QJsonArray{u"sub"_s, u"zoob"_s}}}));
}

} // namespace

// Each slot runs against a fresh MainScreenHarness, made in init and destroyed in cleanup, with
// the Settings view already open.
class SettingsViewTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainScreenHarness> m_screen;
    // Points into the harness's workspace and is not owned. It is set again in every init, because
    // cleanup destroys what it points to.
    Workspace *m_workspace = nullptr;

    // Searches under `under`, or else the whole content item, and passes true to findItem. The
    // tests use a null result to check that an item is not shown.
    QQuickItem *shown(const QString &name, QQuickItem *under = nullptr)
    {
        return findItem(under ? under : m_screen->view->contentItem(), name, true);
    }
    // Folder rows are named "folder-" plus the folder's id, for example "folder-work" for the Work
    // folder.
    QQuickItem *folder(const QString &id) { return shown(u"folder-"_s + id); }

    // Lets rows and columns place what has just appeared.
    void settle() { QVERIFY(m_screen->settle()); }

    // Fails at once on a null target. It settles first so the click lands where the item is now
    // placed, not where it was before rows and columns were laid out.
    void click(QQuickItem *target)
    {
        QVERIFY(target);
        settle();
        m_screen->click(target, u"settingsView"_s);
    }

    // Each character goes through toLatin1 as one key click, so only Latin-1 text can be typed
    // this way.
    void typeText(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(m_screen->view.get(), c.toLatin1());
    }

    void screenshot(const QString &name) { QVERIFY(saveScreenshot(*m_screen->view, name)); }

    // A key pressed in the window, as the capture reads keys: by the X11 keycode.
    void pressKey(quint32 scanCode)
    {
        // A press and a release are sent with Qt::Key_unknown and no text. Only the native scan
        // code tells which key it is, and that is what the capture reads.
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, Qt::Key_unknown, Qt::NoModifier, scanCode, 0, 0, QString());
            QCoreApplication::sendEvent(m_screen->view.get(), &event);
        }
    }

    // Compiles a small QML object in the view's own engine to read the Theme singleton, so the
    // colour compared is the one the view draws with. It returns an invalid QColor if the
    // component fails or the property is missing. The unique_ptr deletes the helper object on
    // return.
    [[nodiscard]] QColor themeColor(const char *name)
    {
        QQmlComponent reader(m_screen->view->engine());
        reader.setData("import QtQml\nimport Zub.Common\nQtObject { readonly property var theme: Theme }", QUrl());
        std::unique_ptr<QObject> holder(reader.create());
        QObject *theme = holder ? holder->property("theme").value<QObject *>() : nullptr;
        return theme ? theme->property(name).value<QColor>() : QColor();
    }

    // Reads the name from the workspace's folder model, not from the drawn text, so a commit can
    // be seen before any reply. It returns an empty string for an unknown id.
    [[nodiscard]] QString folderName(const QString &id)
    {
        const auto found = m_workspace->folders()->find(id);
        return found ? found->name : QString();
    }

private slots:
    // The service is scripted before show so the first requests find their replies. The token is
    // set so the screen loads as signed in. The waits make sure folders, dictionary and the
    // profile request have arrived before Settings is opened through its navigation button.
    void init()
    {
        m_screen = std::make_unique<MainScreenHarness>();
        script(m_screen->service);
        QVERIFY(m_screen->tokens.setToken(u"token"_s));
        QVERIFY(m_screen->show());
        m_workspace = &m_screen->workspace();
        QTRY_COMPARE(m_workspace->folders()->count(), 3);
        QTRY_COMPARE(m_workspace->dictionary()->count(), 2);
        // This waits only until the profile is asked for. Its reply may land later, which is why
        // the refusal test waits for "F5" with QTRY rather than comparing at once.
        QTRY_VERIFY(!m_screen->service.requestsTo("GET", u"/api/me"_s).isEmpty());
        // Dismissed so no notice from loading is still showing when a test begins.
        m_workspace->notice()->dismiss();
        click(shown(u"nav-settings"_s));
        QTRY_VERIFY(shown(u"settingsView"_s));
    }

    // Destroying the harness takes its view and workspace with it. m_workspace is left dangling
    // until the next init sets it again.
    void cleanup() { m_screen.reset(); }

    // At the default window size all five cards are visible. There is no refusal line and no open
    // rename field.
    void wide()
    {
        QVERIFY(shown(u"accountCard"_s));
        QVERIFY(shown(u"recordingKeyCard"_s));
        QVERIFY(shown(u"modesCard"_s));
        QVERIFY(shown(u"dictionaryCard"_s));
        QVERIFY(shown(u"workspacesCard"_s));
        QVERIFY(!shown(u"hotkeyRefusal"_s));
        QVERIFY(!shown(u"renameField"_s));
        // Counts follow the notes: two in Work, one in Reading, none in the third.
        QCOMPARE(shown(u"noteCount"_s, folder(u"work"_s))->property("text").toString(), u"2 notes"_s);
        QCOMPARE(shown(u"noteCount"_s, folder(u"reading"_s))->property("text").toString(), u"1 note"_s);
        QCOMPARE(shown(u"noteCount"_s, folder(u"empty"_s))->property("text").toString(), u"0 notes"_s);
        // Names are drawn as they are, never as markup.
        QCOMPARE(shown(u"folderName"_s, folder(u"empty"_s))->property("textFormat").toInt(), int(Qt::PlainText));
        screenshot(u"settings-wide.png"_s);
    }

    // Clicking the key button starts capture and shows the hint. Escape is passed straight to
    // navigation's handler, whose true result shows the capture took it, and capture then ends and
    // the hint goes.
    void captureOn()
    {
        QQuickItem *key = shown(u"hotkeyButton"_s);
        click(key);
        CaptureState &capture = m_screen->capture();
        QVERIFY(capture.hotkeyCapture());
        QTRY_COMPARE(shown(u"hotkeyHint"_s)->property("text").toString(),
                     u"Esc to cancel · modifiers and function keys work best"_s);
        screenshot(u"settings-capture.png"_s);
        QVERIFY(m_screen->navigation().handleEscape());
        QVERIFY(!capture.hotkeyCapture());
        QVERIFY(!shown(u"hotkeyHint"_s));
    }

    // The refusal is set on the capture state directly. The view puts its own lead-in before the
    // reason, offers the command line that toggles recording, and changes the hint to invite
    // another key.
    void refusedKeyShowsWhyAndTheWayAround()
    {
        QVERIFY(!shown(u"hotkeyRefusal"_s));
        m_screen->capture().setHotkeyRefusal(u"shortcut \"F5\" is already held by another program"_s);
        QTRY_VERIFY(shown(u"hotkeyRefusal"_s));
        QCOMPARE(shown(u"hotkeyRefusal"_s)->property("text").toString(),
                 u"Works only inside zub’s window — shortcut \"F5\" is already held by another program"_s);
        QVERIFY(shown(u"toggleCommandLine"_s)->property("text").toString().contains(u"“zub --toggle-recording”"_s));
        QCOMPARE(shown(u"hotkeyHint"_s)->property("text").toString(), u"Click to choose another key"_s);
        screenshot(u"settings-key-refused.png"_s);
    }

    // While a new key is awaited, a key one of zub's own shortcuts needs is refused with the
    // reason, where the card says why a key does not work, and the key button tells screen
    // readers; a free key is then taken and the reason goes.
    void keyTakenByAShortcutIsRefusedWithTheReason()
    {
        CaptureState &capture = m_screen->capture();
        // QTRY waits because the profile's reply may still be on its way when init returns.
        QTRY_COMPARE(capture.hotkey(), u"F5"_s); // the profile's
        click(shown(u"hotkeyButton"_s));
        QVERIFY(capture.hotkeyCapture());
        QVERIFY(!shown(u"hotkeyRefusal"_s));

        // F11 is held by one of the screen's own shortcuts. Capture stays on and the hotkey keeps
        // "F5", and the refusal names the shortcut and its action.
        pressKey(F11);
        QVERIFY(capture.hotkeyCapture());
        QCOMPARE(capture.hotkey(), u"F5"_s);
        QTRY_VERIFY(shown(u"hotkeyRefusal"_s));
        QQuickItem *reason = shown(u"hotkeyRefusal"_s);
        const QString text = u"Taken by zub’s shortcut F11 (Toggle Full Screen) — choose another key"_s;
        QCOMPARE(reason->property("text").toString(), text);
        QCOMPARE(reason->property("textFormat").toInt(), int(Qt::PlainText));
        // The font size and the accent colour are checked as well, so the refusal reads as a
        // warning in the card's own style.
        QCOMPARE(reason->property("font").value<QFont>().pixelSize(), 12);
        QCOMPARE(reason->property("color").value<QColor>(), themeColor("accent"));
        // The same refusal text is the button's accessible description, so screen readers hear it
        // on the button that is waiting for a key.
        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(shown(u"hotkeyButton"_s));
        QVERIFY(button);
        QCOMPARE(button->text(QAccessible::Description), text);
        // The shell's refusal of the system-wide key waits until the capture is over.
        QVERIFY(!shown(u"toggleCommandLine"_s));
        screenshot(u"settings-capture-key-taken.png"_s);

        // Right Shift is free. Capture ends, and the hotkey is stored as "Shift" without the side.
        pressKey(ShiftRight);
        QVERIFY(!capture.hotkeyCapture());
        QCOMPARE(capture.hotkey(), u"Shift"_s);
        QTRY_VERIFY(!shown(u"hotkeyRefusal"_s));
        // `button` is the same accessible interface as before. Its description empties once the
        // refusal is gone.
        QCOMPARE(button->text(QAccessible::Description), QString());
    }

    // The navigator records the routes the screen asks for. Logging out must ask only for
    // "/login".
    void logOutSignsOut()
    {
        click(shown(u"logOutButton"_s));
        QTRY_COMPARE(m_screen->navigator.routes, QStringList{u"/login"_s});
    }

    // The add button stays disabled until the correct word has text. Enter in that first field
    // sends nothing. Enter in the misheard field submits, and "sub, zoob" arrives as the array
    // ["sub", "zoob"]. Afterwards the word field is cleared and the button is disabled again.
    void dictionaryForm()
    {
        QQuickItem *word = shown(u"correctWordField"_s);
        QQuickItem *add = shown(u"addWordButton"_s);
        QVERIFY(!add->isEnabled());
        click(word);
        typeText(u"Zub"_s);
        QVERIFY(add->isEnabled());
        QTest::keyClick(m_screen->view.get(), Qt::Key_Return); // Enter in the first field: nothing
        // The check waits for the screen to settle first, so a POST that Enter had sent would
        // already be recorded.
        QVERIFY(m_screen->settle());
        QVERIFY(m_screen->service.requestsTo("POST", u"/api/dictionary"_s).isEmpty());
        click(shown(u"misheardField"_s));
        typeText(u"sub, zoob"_s);
        QTest::keyClick(m_screen->view.get(), Qt::Key_Return);
        QTRY_COMPARE(m_workspace->dictionary()->count(), 3);
        QCOMPARE(m_screen->service.last("POST", u"/api/dictionary"_s)->json().value(u"replacements"_s).toArray(),
                 (QJsonArray{u"sub"_s, u"zoob"_s}));
        QVERIFY(shown(u"correctWordField"_s)->property("text").toString().isEmpty());
        QVERIFY(!add->isEnabled());
    }

    // The pencil opens a focused field that holds the current name. End followed by typing appends
    // " stuff". Return renames the folder in the model at once, closes the field and sends one
    // PATCH.
    void folderRenaming()
    {
        click(findItem(folder(u"work"_s), u"renameButton"_s, true));
        QQuickItem *field = shown(u"renameField"_s, folder(u"work"_s));
        QVERIFY(field);
        QTRY_VERIFY(field->hasActiveFocus());
        QCOMPARE(field->property("text").toString(), u"Work"_s);
        QTest::keyClick(m_screen->view.get(), Qt::Key_End);
        typeText(u" stuff"_s);
        screenshot(u"settings-folder-renaming.png"_s);
        QTest::keyClick(m_screen->view.get(), Qt::Key_Return);
        // Compared without waiting: the model changes when Return is pressed, before the PATCH is
        // answered.
        QCOMPARE(folderName(u"work"_s), u"Work stuff"_s);
        QTRY_VERIFY(!shown(u"renameField"_s));
        QTRY_COMPARE(m_screen->service.requestsTo("PATCH", u"/api/folders/work"_s).size(), 1);

        // Escape keeps the old name and sends nothing.
        click(findItem(folder(u"reading"_s), u"renameButton"_s, true));
        QTRY_VERIFY(shown(u"renameField"_s, folder(u"reading"_s)));
        typeText(u"xyz"_s);
        QTest::keyClick(m_screen->view.get(), Qt::Key_Escape);
        QTRY_VERIFY(!shown(u"renameField"_s));
        QCOMPARE(folderName(u"reading"_s), u"Reading"_s);
        // Settling first lets any PATCH that Escape had caused be sent before its absence is
        // checked.
        QVERIFY(m_screen->settle());
        QVERIFY(m_screen->service.requestsTo("PATCH", u"/api/folders/reading"_s).isEmpty());
    }

    // Leaving a rename field in any way but Escape commits what was typed in it.
    void leavingTheRenameFieldCommits_data()
    {
        // The two ways of leaving the field, run as separate rows.
        QTest::addColumn<bool>("anotherPencil");
        QTest::newRow("another folder's pencil") << true;
        QTest::newRow("a click elsewhere") << false;
    }
    void leavingTheRenameFieldCommits()
    {
        QFETCH(bool, anotherPencil);
        click(findItem(folder(u"work"_s), u"renameButton"_s, true));
        QQuickItem *field = shown(u"renameField"_s, folder(u"work"_s));
        QVERIFY(field);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(m_screen->view.get(), Qt::Key_End);
        typeText(u" stuff"_s);
        // Another pencil both commits the first field and opens its own field. A click on the
        // heading only takes the focus away.
        if (anotherPencil)
            click(findItem(folder(u"reading"_s), u"renameButton"_s, true));
        else
            click(shown(u"settingsHeading"_s));

        // The commit reaches the model as soon as the field is left, so no wait is needed here.
        QCOMPARE(folderName(u"work"_s), u"Work stuff"_s);
        QVERIFY(!shown(u"renameField"_s, folder(u"work"_s)));
        QQuickItem *second = shown(u"renameField"_s, folder(u"reading"_s));
        // A second field exists only in the pencil row, and it must open with its own folder's
        // name.
        QCOMPARE(second != nullptr, anotherPencil);
        if (second) {
            QTRY_VERIFY(second->hasActiveFocus());
            QCOMPARE(second->property("text").toString(), u"Reading"_s);
        }
        // One PATCH, with the new name, and nothing for the folder whose field opened, once every
        // request the screen sent has arrived and been answered. A request sent after them
        // proves nothing: each may travel on a connection of its own and arrive first.
        QVERIFY(m_screen->service.drain());
        QCOMPARE(m_screen->service.requestsTo("PATCH", u"/api/folders/work"_s).size(), 1);
        QCOMPARE(m_screen->service.last("PATCH", u"/api/folders/work"_s)->json(),
                 (QJsonObject{{u"name"_s, u"Work stuff"_s}}));
        QVERIFY(m_screen->service.requestsTo("PATCH", u"/api/folders/reading"_s).isEmpty());
    }

    // The view's heading, and the recording key's name from the profile drawn as it is,
    // never as markup.
    void headingAndKeyName()
    {
        QCOMPARE(shown(u"settingsHeading"_s)->property("text").toString(), u"Settings"_s);
        // A smaller y means the heading is placed above the line.
        QVERIFY(shown(u"settingsHeading"_s)->y() < shown(u"settingsLine"_s)->y());
        // The capture object exposed on the root item is used to adopt a profile key whose name is
        // markup. The name must be shown exactly as given, in PlainText.
        QObject *capture = m_screen->view->rootObject()->property("capture").value<QObject *>();
        QVERIFY(capture);
        QVERIFY(QMetaObject::invokeMethod(capture, "adoptProfileHotkey", Q_ARG(QString, u"<b>x</b>"_s)));
        QQuickItem *name = shown(u"hotkeyName"_s);
        QVERIFY(name);
        QTRY_COMPARE(name->property("text").toString(), u"<b>x</b>"_s);
        QCOMPARE(name->property("textFormat").toInt(), int(Qt::PlainText));
    }

    // Work's switch starts off, as scripted. A click turns it on locally at once, and the PATCH
    // body carries only that one field.
    void switches()
    {
        QQuickItem *extract = findItem(folder(u"work"_s), u"extractTodosSwitch"_s, true);
        QVERIFY(!extract->property("on").toBool());
        click(extract);
        QVERIFY(extract->property("on").toBool());
        QTRY_COMPARE(m_screen->service.requestsTo("PATCH", u"/api/folders/work"_s).size(), 1);
        QCOMPARE(m_screen->service.last("PATCH", u"/api/folders/work"_s)->json(),
                 (QJsonObject{{u"extractTodos"_s, true}}));
    }

    // Delete swaps the row's buttons for a confirmation, which Cancel undoes. Confirming removes
    // the folder, leaves two folders, clears the folder of its note n3, and sends one DELETE.
    void deleteConfirmation()
    {
        click(findItem(folder(u"reading"_s), u"deleteButton"_s, true));
        QVERIFY(shown(u"confirmDelete"_s, folder(u"reading"_s)));
        QVERIFY(!shown(u"renameButton"_s, folder(u"reading"_s)));
        screenshot(u"settings-delete-confirmation.png"_s);
        click(shown(u"cancelDelete"_s, folder(u"reading"_s)));
        QVERIFY(!shown(u"confirmDelete"_s));

        click(findItem(folder(u"reading"_s), u"deleteButton"_s, true));
        click(shown(u"confirmDelete"_s, folder(u"reading"_s)));
        QTRY_VERIFY(!folder(u"reading"_s));
        QCOMPARE(m_workspace->folders()->count(), 2);
        // n3 was the only note in Reading. After the delete it has no folder rather than a stale
        // id.
        QVERIFY(!m_workspace->noteList().find(u"n3"_s)->folderId);
        QTRY_COMPARE(m_screen->service.requestsTo("DELETE", u"/api/folders/reading"_s).size(), 1);
    }

    // At 600 by 900 the recording-key card is hidden. contentY is reset to 0 so the screenshot
    // starts at the top. Going back to 1100 by 760 brings the card back.
    void compact()
    {
        m_screen->view->resize(600, 900);
        QTRY_VERIFY(!shown(u"recordingKeyCard"_s));
        shown(u"settingsView"_s)->setProperty("contentY", 0);
        QVERIFY(shown(u"accountCard"_s));
        QVERIFY(shown(u"workspacesCard"_s));
        screenshot(u"settings-compact.png"_s);
        m_screen->view->resize(1100, 760);
        QTRY_VERIFY(shown(u"recordingKeyCard"_s));
    }

    // Recording hides the Settings view, and it shows again when recording stops.
    void hiddenWhileRecording()
    {
        m_screen->capture().setRecording(true);
        QTRY_VERIFY(!shown(u"settingsView"_s));
        m_screen->capture().setRecording(false);
        QTRY_VERIFY(shown(u"settingsView"_s));
    }
};

ZUB_TEST_CLASS(SettingsViewTest)
#include "tst_settingsview.moc"
