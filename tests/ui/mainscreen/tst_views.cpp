// The note view, the mode picker and the home view on the offscreen platform, inside the
// real main screen and against the loopback FakeService. Screenshots of each state are
// written next to the test binary. Every test starts from a fresh screen.
#include "tests/support/testclassmain.h"
#include "tests/support/capturecommandlog.h"
#include "tests/support/mainscreenharness.h"
#include "tests/support/screenshot.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Each main-screen QML module is linked in as a static plugin and registered, so the harness's
// view can resolve what the screen's QML imports.
Q_IMPORT_QML_PLUGIN(Zub_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zub_WorkspacePlugin)
Q_IMPORT_QML_PLUGIN(Zub_AuthPlugin)
Q_IMPORT_QML_PLUGIN(Zub_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Zub_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Zub_MainScreenPlugin)

using namespace Qt::StringLiterals;

namespace {

// Counts items with this objectName in visible branches only: an invisible item ends its branch,
// and a null root counts 0.
int countVisible(QQuickItem *root, const QString &name)
{
    if (!root || !root->isVisible())
        return 0;
    int count = root->objectName() == name ? 1 : 0;
    const auto children = root->childItems();
    for (QQuickItem *child : children)
        count += countVisible(child, name);
    return count;
}

// The folder defaults to a JSON null, which stands for a note in no folder.
QJsonObject noteJson(const QString &id, const QString &title, const QString &createdAt, const QString &preview,
                     const QJsonValue &folderId = QJsonValue::Null)
{
    return {{u"id"_s, id},
            {u"title"_s, title},
            {u"createdAt"_s, createdAt},
            {u"preview"_s, preview},
            {u"folderId"_s, folderId}};
}

void script(FakeService &service)
{
    const QJsonArray notes{
        noteJson(u"n1"_s, u"Pricing call with Ana"_s, u"2024-03-13T14:58:00Z"_s,
                 u"We agreed to keep the starter plan at nine dollars and test annual billing next quarter."_s),
        noteJson(u"n2"_s, u"Onboarding flow ideas"_s, u"2024-03-13T12:10:00Z"_s,
                 u"Show the hotkey first, then a single practice recording"_s, u"work"_s),
        noteJson(u"n3"_s, QString(), u"2024-03-12T18:00:00Z"_s, u"Quick reminder about the dentist"_s),
        noteJson(u"n4"_s, u"Sprint retro"_s, u"2024-03-11T09:00:00Z"_s, QString()),
        noteJson(u"n5"_s, u"Book notes: Deep Work"_s, u"2024-03-09T09:00:00Z"_s,
                 u"Attention residue is the cost of switching"_s),
    };
    service.on("GET", u"/api/notes"_s).reply(200, dataOf(notes));
    service.on("GET", u"/api/folders"_s)
        .reply(200,
               dataOf(QJsonArray{QJsonObject{{u"id"_s, u"work"_s}, {u"name"_s, u"Work"_s}},
                                 QJsonObject{{u"id"_s, u"reading"_s}, {u"name"_s, u"Reading"_s}}}));
    service.on("GET", u"/api/modes"_s).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/todos"_s)
        .reply(200,
               dataOf(QJsonArray{
                   QJsonObject{{u"id"_s, u"t1"_s}, {u"text"_s, u"Send pricing deck"_s}, {u"done"_s, false}}}));
    service.on("GET", u"/api/dictionary"_s).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/stats"_s)
        .reply(200,
               dataOf(QJsonObject{
                   {u"totalNotes"_s, 5},
                   {u"totalSeconds"_s, 150},
                   {u"todosDone"_s, 0},
                   {u"throwbacks"_s,
                    QJsonArray{QJsonObject{{u"id"_s, u"n5"_s},
                                           {u"label"_s, u"1 week ago"_s},
                                           {u"title"_s, u"Book notes: Deep Work"_s},
                                           {u"preview"_s, u"Attention residue is the cost of switching"_s}}}}}));
    service.on("GET", u"/api/me"_s)
        .reply(200, dataOf(QJsonObject{{u"onboardedAt"_s, u"2024-01-01T00:00:00Z"_s}, {u"hotkey"_s, u"F5"_s}}));
    // Three segments from two speakers give the "2 speakers" chip and three speaker headings on
    // the raw tab. The first text has spaces around it.
    QJsonArray segments{QJsonObject{{u"text"_s, u" Shall we keep nine dollars? "_s}, {u"speaker"_s, u"SPEAKER_00"_s}},
                        QJsonObject{{u"text"_s, u"Yes, and test annual billing."_s}, {u"speaker"_s, u"SPEAKER_01"_s}},
                        QJsonObject{{u"text"_s, u"Then it's settled."_s}, {u"speaker"_s, u"SPEAKER_00"_s}}};
    // n1's detail adds the clean markdown the note view opens on. One related id, "missing",
    // matches no note, and the note view test expects no item for it.
    service.on("GET", u"/api/notes/n1"_s)
        .reply(
            200,
            dataOf(QJsonObject{
                {u"id"_s, u"n1"_s},
                {u"raw"_s, u"Shall we keep nine dollars? Yes, and test annual billing. Then it's settled."_s},
                {u"clean"_s, u"## Pricing\n\n- Keep the **starter plan** at $9\n- Test annual billing next quarter"_s},
                {u"modeOutput"_s, QString()},
                {u"segments"_s, segments},
                {u"relatedIds"_s, QJsonArray{u"n5"_s, u"missing"_s}}}));
    service.on("PATCH", u"/api/notes/n1"_s).reply(200, QJsonObject{});
    // The 150 ms delay keeps the mode output pending long enough for "Processing..." to be checked
    // before the result arrives.
    service.on("POST", u"/api/process"_s)
        .delay(150)
        .reply(200, QJsonObject{{u"result"_s, u"### Action items\n\n1. Update pricing page"_s}});
    service.on("POST", u"/api/digest"_s)
        .reply(
            200,
            QJsonObject{
                {u"digest"_s,
                 u"You spent the day on **pricing** and onboarding.\n\n- Keep the $9 plan\n- Try annual billing"_s}});
    service.on("POST", u"/api/modes"_s).reply(200, dataOf(QJsonObject{{u"id"_s, u"m7"_s}}));
}

} // namespace

// Each slot runs against a fresh MainScreenHarness, made in init and destroyed in cleanup.
class ViewsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainScreenHarness> m_screen;
    // These three point into the harness and are set again in every init, because cleanup destroys
    // what they point to.
    Workspace *m_workspace = nullptr;
    Navigation *m_navigation = nullptr;
    ModeController *m_modes = nullptr;

    // item calls findItem with two arguments, and shown also passes true. The tests use shown
    // wherever being visible is the point.
    QQuickItem *item(const QString &name) { return findItem(m_screen->view->contentItem(), name); }
    QQuickItem *shown(const QString &name) { return findItem(m_screen->view->contentItem(), name, true); }
    // A missing item gives an empty string, so a comparison fails instead of dereferencing null.
    QString textOf(const QString &name) { return item(name) ? item(name)->property("text").toString() : QString(); }

    // Clicks the centre of a visible item in scene coordinates. It does not settle first, so it
    // relies on items already being laid out, as init ensures once.
    void click(const QString &name)
    {
        QQuickItem *target = shown(name);
        QVERIFY2(target, qPrintable(u"no visible item "_s + name));
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_screen->view.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    // The visible items whose text is exactly `text`.
    static QList<QQuickItem *> itemsShowing(QQuickItem *root, const QString &text)
    {
        QList<QQuickItem *> found;
        if (!root || !root->isVisible())
            return found;
        if (root->property("text").toString() == text)
            found.append(root);
        const auto children = root->childItems();
        for (QQuickItem *child : children)
            found.append(itemsShowing(child, text));
        return found;
    }

    // For a missing item it returns the null point (0, 0).
    QPoint centreOf(const QString &name)
    {
        QQuickItem *target = item(name);
        return target ? target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint() : QPoint();
    }

    // Each character goes through toLatin1 as one key click, so only Latin-1 text can be typed.
    void typeText(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(m_screen->view.get(), c.toLatin1());
    }

    void screenshot(const QString &name) { QVERIFY(saveScreenshot(*m_screen->view, name)); }

    // The list entry has no clean text. It arrives only with n1's detail, so waiting for it to be
    // non-empty means the detail fetch was answered.
    void openFirstNote()
    {
        m_workspace->openNote(u"n1"_s);
        QTRY_VERIFY(m_navigation->selectedNote() && !m_navigation->selectedNote()->clean.isEmpty());
        QTRY_VERIFY(shown(u"noteView"_s));
    }

private slots:
    // The service is scripted before show, and a token is set so the screen loads as signed in.
    // The waits ensure notes, stats and the profile request have arrived, and the notice is
    // dismissed. Settling lets the lists that just arrived be laid out before any click aims at
    // them.
    void init()
    {
        m_screen = std::make_unique<MainScreenHarness>();
        script(m_screen->service);
        QVERIFY(m_screen->tokens.setToken(u"token"_s));
        QVERIFY(m_screen->show());
        m_workspace = &m_screen->workspace();
        m_navigation = &m_screen->navigation();
        m_modes = &m_screen->context->modes();

        QTRY_COMPARE(m_workspace->notes()->count(), 5);
        QTRY_VERIFY(m_workspace->hasStats());
        QTRY_VERIFY(!m_screen->service.requestsTo("GET", u"/api/me"_s).isEmpty());
        m_workspace->notice()->dismiss();
        // Clicks aim at where items are placed: the lists that just arrived must be laid out.
        QVERIFY(m_screen->settle());
    }

    void cleanup() { m_screen.reset(); }

    void homeWithNotes()
    {
        QCOMPARE(textOf(u"greeting"_s), u"Good afternoon"_s);
        QCOMPARE(textOf(u"sessionsLine"_s), u"5 sessions captured"_s);
        QVERIFY(shown(u"seeAll"_s));
        QCOMPARE(countVisible(m_screen->view->contentItem(), u"card-n1"_s)
                     + countVisible(m_screen->view->contentItem(), u"card-n4"_s),
                 2);
        QVERIFY(!shown(u"card-n5"_s));
        QVERIFY(!shown(u"emptyState"_s));
        QCOMPARE(textOf(u"todayCount"_s), u"2 captured"_s);
        QCOMPARE(textOf(u"openTodos"_s), u"1 open todo"_s);
        QVERIFY(shown(u"throwback-n5"_s));
        // Exactly one throwback spans the whole width.
        QCOMPARE(item(u"throwback-n5"_s)->width(), item(u"todayCard"_s)->width());
        QVERIFY(shown(u"hintBar"_s));
        QCOMPARE(textOf(u"digestButtonText"_s), u"Review my day"_s);
        screenshot(u"home-notes.png"_s);

        click(u"card-n3"_s);
        QCOMPARE(m_navigation->selectedNoteId(), u"n3"_s);
        QTRY_VERIFY(shown(u"noteView"_s));
        click(u"noteBack"_s);
        QVERIFY(!m_navigation->noteDetailOpen());
        click(u"seeAll"_s);
        QCOMPARE(m_navigation->view(), ViewId::Sessions);
    }

    // The button posts a digest request. Once the digest shows, the button reads "Refresh".
    // Settling before the screenshot lets the digest's layout finish.
    void homeWithDigest()
    {
        click(u"digestButton"_s);
        QTRY_VERIFY(shown(u"digest"_s));
        QCOMPARE(textOf(u"digestButtonText"_s), u"Refresh"_s);
        QVERIFY(m_screen->settle());
        screenshot(u"home-digest.png"_s);
    }

    // A note prepended while recording shows the recording card and its own card first. n3 drops
    // out of sight, and n2 stays. Recording is turned off and the note removed afterwards.
    void homeDuringRecording()
    {
        ws::Note recordingNote;
        recordingNote.id = u"1710342000000"_s;
        recordingNote.date = u"Just now"_s;
        m_workspace->notes()->prepend(recordingNote);
        m_screen->capture().setRecording(true);
        QVERIFY(shown(u"recordingCard"_s));
        QVERIFY(shown(u"card-1710342000000"_s));
        QVERIFY(shown(u"card-n2"_s));
        QVERIFY(!shown(u"card-n3"_s));
        screenshot(u"home-recording.png"_s);
        m_screen->capture().setRecording(false);
        m_workspace->deleteNote(recordingNote.id);
        QVERIFY(!shown(u"recordingCard"_s));
    }

    // The pill starts at "Just capture". Choosing a row makes it active and closes the menu. The
    // pencil edits a mode without choosing it. A press outside drops the edit. "New mode" with
    // Save creates m7 on the service and makes it active. Escape closes the menu.
    void pickerOpensChoosesAndEdits()
    {
        QCOMPARE(textOf(u"modePillName"_s), u"Just capture"_s);
        click(u"modePill"_s);
        QVERIFY(shown(u"modeMenu"_s));
        QVERIFY(shown(u"justCapture"_s));
        screenshot(u"picker-list.png"_s);
        click(u"modeRow-meeting"_s);
        QCOMPARE(m_workspace->activeModeId(), u"meeting"_s);
        QVERIFY(!shown(u"modeMenu"_s));
        QCOMPARE(textOf(u"modePillName"_s), u"Meeting"_s);

        // The pencil opens the editor without choosing the row.
        click(u"modePill"_s);
        click(u"modeRow-ideas-edit"_s);
        QCOMPARE(m_workspace->activeModeId(), u"meeting"_s);
        QCOMPARE(m_modes->editingId(), u"ideas"_s);
        QVERIFY(shown(u"modeNameField"_s));
        QCOMPARE(textOf(u"modeNameField"_s), u"Ideas"_s);
        click(u"modeNameField"_s);
        QTest::keyClick(m_screen->view.get(), Qt::Key_End);
        typeText(u" & themes"_s);
        // The controller's name field follows each key, so the appended text is already there
        // before any save.
        QCOMPARE(m_modes->nameField(), u"Ideas & themes"_s);
        screenshot(u"picker-editor.png"_s);

        // A press outside (on the greeting, where it starts nothing else) drops the edit
        // unsaved and closes the menu.
        QTest::mouseClick(m_screen->view.get(), Qt::LeftButton, {}, centreOf(u"greeting"_s));
        QVERIFY(!shown(u"modeMenu"_s));
        QVERIFY(m_modes->editingId().isEmpty());
        // The model still holds the old name, so the drop discarded the typed text rather than
        // saving it.
        QCOMPARE(m_workspace->modes()->find(u"ideas"_s)->name, u"Ideas"_s);

        // "New mode" then Save: created on the service and active.
        click(u"modePill"_s);
        click(u"newMode"_s);
        QCOMPARE(textOf(u"modeNameField"_s), u"New mode"_s);
        click(u"modeSave"_s);
        QVERIFY(shown(u"modeMenu"_s));
        // Save keeps the menu open. The new mode becomes active only once the POST replies with
        // its id, m7.
        QTRY_COMPARE(m_workspace->activeModeId(), u"m7"_s);
        QTest::keyClick(m_screen->view.get(), Qt::Key_Escape);
        QVERIFY(!shown(u"modeMenu"_s));
        // Escape keeps reaching the screen after the menu's fields had the keyboard.
        click(u"modePill"_s);
        QVERIFY(shown(u"modeMenu"_s));
        QTest::keyClick(m_screen->view.get(), Qt::Key_Escape);
        QVERIFY(!shown(u"modeMenu"_s));
        m_modes->choose(QString());
    }

    // At 700 wide the hint bar goes and the cards take the full width of the today card. At 1100
    // the hint bar comes back and a card is under half that width.
    void homeNarrow()
    {
        m_screen->view->resize(700, 760);
        QTRY_VERIFY(!shown(u"hintBar"_s));
        QTRY_COMPARE(item(u"card-n1"_s)->width(), item(u"todayCard"_s)->width());
        QCOMPARE(item(u"card-n2"_s)->width(), item(u"todayCard"_s)->width());
        screenshot(u"home-narrow.png"_s);
        m_screen->view->resize(1100, 760);
        QTRY_VERIFY(shown(u"hintBar"_s));
        QVERIFY(item(u"card-n1"_s)->width() < item(u"todayCard"_s)->width() / 2);
    }

    // The notes are kept, emptied, and then restored. With none left, the empty state shows the
    // profile's key "F5" on its key cap, and the count reads 0.
    void homeEmpty()
    {
        const QList<ws::Note> kept = m_workspace->notes()->items();
        m_workspace->notes()->replaceAll({});
        QVERIFY(shown(u"emptyState"_s));
        QCOMPARE(item(u"emptyKeyCap"_s)->property("glyph").toString(), u"F5"_s);
        QCOMPARE(textOf(u"sessionsLine"_s), u"0 sessions captured"_s);
        screenshot(u"home-empty.png"_s);
        m_workspace->notes()->replaceAll(kept);
        QVERIFY(!shown(u"emptyState"_s));
    }

    // The note opens on the Clean tab with markdown. n1 has no folder, so no folder chip shows.
    // The raw tab shows one heading per segment, three in all. Choosing a mode on the mode tab
    // shows "Processing..." during the service's delay, then the output with a rerun row.
    void noteViewTabsAndSpeakers()
    {
        openFirstNote();
        QCOMPARE(m_navigation->noteTab(), NoteTab::Clean);
        QVERIFY(shown(u"markdownText"_s));
        QCOMPARE(item(u"speakersChip"_s)->property("label").toString(), u"2 speakers"_s);
        QVERIFY(!shown(u"folderChip"_s));
        QVERIFY(shown(u"related-n5"_s));
        QVERIFY(!item(u"related-missing"_s));
        screenshot(u"note-clean.png"_s);

        click(u"tab-raw"_s);
        QCOMPARE(m_navigation->noteTab(), NoteTab::Raw);
        QVERIFY(shown(u"speakerView"_s));
        QCOMPARE(countVisible(m_screen->view->contentItem(), u"speakerHeading"_s), 3);
        screenshot(u"note-transcript.png"_s);

        click(u"tab-mode"_s);
        QVERIFY(shown(u"modeChooser"_s));
        screenshot(u"note-extract-chooser.png"_s);
        click(u"choose-testing"_s);
        QCOMPARE(m_workspace->activeModeId(), u"testing"_s);
        QCOMPARE(textOf(u"contentWaitingText"_s), u"Processing..."_s);
        QTRY_VERIFY(shown(u"rerunRow"_s));
        QVERIFY(shown(u"markdownText"_s));
        screenshot(u"note-extract-output.png"_s);
        // The active mode is cleared so the choice made on the mode tab ends with this test.
        m_workspace->setActiveModeId(QString());
    }

    void noteViewTitleChipsMoveAndCopy()
    {
        openFirstNote();
        // Collects the title from each PATCH to n1, in order. PATCH bodies without a title are
        // skipped.
        const auto titlesSent = [this] {
            QStringList titles;
            for (const RecordedRequest &request : m_screen->service.requestsTo("PATCH", u"/api/notes/n1"_s)) {
                if (request.json().contains(u"title"_s))
                    titles.append(request.json().value(u"title"_s).toString());
            }
            return titles;
        };
        QVERIFY(titlesSent().isEmpty());
        click(u"noteTitle"_s);
        QTest::keyClick(m_screen->view.get(), Qt::Key_End);
        typeText(u"!?"_s);
        // Each typed character sends its own title PATCH: first "!" then "!?".
        QTRY_COMPARE(titlesSent(), (QStringList{u"Pricing call with Ana!"_s, u"Pricing call with Ana!?"_s}));

        click(u"moveButton"_s);
        QVERIFY(shown(u"moveMenu"_s));
        QVERIFY(!shown(u"noFolders"_s));
        screenshot(u"note-move-menu.png"_s);
        click(u"move-reading"_s);
        QVERIFY(!shown(u"moveMenu"_s));
        // Moving sets the note's folder in the model and shows the folder chip with its name.
        QCOMPARE(m_navigation->selectedNote()->folderId.value_or(QString()), u"reading"_s);
        QCOMPARE(item(u"folderChip"_s)->property("label").toString(), u"Reading"_s);
        QVERIFY(shown(u"folderChip"_s));

        m_navigation->setNoteTab(NoteTab::Clean);
        click(u"copyButton"_s);
        // The Clean tab is set first, so the clipboard must hold the clean text.
        QCOMPARE(QGuiApplication::clipboard()->text(), m_navigation->selectedNote()->clean);
        m_screen->time.advance(1500);

        // Without folders the menu says so.
        const QList<ws::Folder> folders = m_workspace->folders()->items();
        // The folders are kept and restored after the check. With none, the menu says so, and
        // "none" clears the note's folder.
        m_workspace->folders()->replaceAll({});
        click(u"moveButton"_s);
        QVERIFY(shown(u"noFolders"_s));
        click(u"move-none"_s);
        QVERIFY(!m_navigation->selectedNote()->folderId);
        m_workspace->folders()->replaceAll(folders);
    }

    // Six rows, each naming the one content item that alone should be visible for that tab and
    // note state.
    void noteContentCases_data()
    {
        QTest::addColumn<NoteTab>("tab");
        QTest::addColumn<bool>("transcribing");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("clean");
        QTest::addColumn<QString>("visibleItem");
        QTest::addColumn<QString>("waitingText");
        // On the mode tab, transcribing wins even though the note already has raw and clean text.
        QTest::newRow("transcribing") << NoteTab::Mode << true << u"r"_s << u"c"_s << u"contentWaiting"_s
                                      << u"Transcribing..."_s;
        // Clean is empty on the Clean tab while raw exists, so the view waits with "Cleaning
        // up...".
        QTest::newRow("cleaning up") << NoteTab::Clean << false << u"r"_s << QString() << u"contentWaiting"_s
                                     << u"Cleaning up..."_s;
        QTest::newRow("mode chooser") << NoteTab::Mode << false << u"r"_s << u"c"_s << u"modeChooser"_s << QString();
        // With neither raw nor clean text, only the no-content item shows.
        QTest::newRow("no content") << NoteTab::Clean << false << QString() << QString() << u"noContent"_s << QString();
        // The raw tab with no segments shows the raw text as plain text, not the speaker view.
        QTest::newRow("plain transcript")
            << NoteTab::Raw << false << u"line one\nline two"_s << u"c"_s << u"plainText"_s << QString();
        QTest::newRow("markdown") << NoteTab::Clean << false << u"r"_s << u"# Heading"_s << u"markdownText"_s
                                  << QString();
    }
    // A local note "case" is upserted, selected and opened on the given tab with the given
    // transcribing state. Exactly one of the six content items must be visible. The state is reset
    // and the note deleted afterwards.
    void noteContentCases()
    {
        QFETCH(NoteTab, tab);
        QFETCH(bool, transcribing);
        QFETCH(QString, raw);
        QFETCH(QString, clean);
        QFETCH(QString, visibleItem);
        QFETCH(QString, waitingText);
        ws::Note n;
        n.id = u"case"_s;
        n.date = u"Just now"_s;
        n.raw = raw;
        n.clean = clean;
        m_workspace->notes()->upsert(n);
        m_navigation->select(u"case"_s);
        m_navigation->setNoteDetailOpen(true);
        m_navigation->setNoteTab(tab);
        m_screen->capture().setTranscribing(transcribing);
        QTRY_VERIFY(shown(u"noteView"_s));
        const QStringList all{u"contentWaiting"_s, u"modeChooser"_s, u"noContent"_s,
                              u"speakerView"_s,    u"plainText"_s,   u"markdownText"_s};
        for (const QString &name : all)
            QCOMPARE(bool(shown(name)), name == visibleItem);
        if (!waitingText.isEmpty())
            QCOMPARE(textOf(u"contentWaitingText"_s), waitingText);
        if (visibleItem == u"plainText"_s)
            QCOMPARE(textOf(u"plainText"_s), raw);
        m_screen->capture().setTranscribing(false);
        m_workspace->deleteNote(u"case"_s);
    }

    // A title or notice that looks like markup is shown as typed, and nothing it names is
    // fetched.
    void serviceTextIsDrawnAsPlainText()
    {
        // The image URL points at the fake service, so any fetch of it would be recorded. The same
        // markup is used as n1's title and as a notice.
        const QString image = m_screen->service.baseUrl().toString() + u"/pixel.png"_s;
        const QString markup = u"<img src=\""_s + image + u"\"> <b>bold</b>"_s;
        ws::NoteChanges changes;
        changes.title = markup;
        m_workspace->updateNote(u"n1"_s, changes);
        m_workspace->showNotice(markup);
        QTRY_VERIFY(shown(u"notice"_s));
        screenshot(u"plain-text.png"_s);

        const QList<QQuickItem *> drawn = itemsShowing(m_screen->view->contentItem(), markup);
        // At least three items draw the markup: n1's card, its entry among recent notes, and the
        // notice. Each must use PlainText.
        QVERIFY2(drawn.size() >= 3, "the card, the recent note and the notice");
        for (QQuickItem *text : drawn)
            QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(m_screen->settle());
        // Settling first gives the view time to request the image. Zero requests shows nothing in
        // the markup was loaded.
        QCOMPARE(m_screen->service.requestsTo("GET", u"/pixel.png"_s).size(), 0);
    }

    // A note whose audio waits for its transcript offers "Retry transcription" in its footer.
    void retryTranscriptionButton()
    {
        openFirstNote();
        QVERIFY(!shown(u"retryTranscriptionButton"_s));
        CaptureState &capture = m_screen->context->capture();
        // A log that records the commands capture sends, here the note ids asked to be transcribed
        // again.
        CaptureCommandLog commands;
        const QStringList &retried = commands.retried;
        capture.setCommands(&commands);
        // Locals are destroyed in reverse order, so this guard runs before `commands` goes and
        // leaves capture with no pointer to the log.
        const auto forget = qScopeGuard([&capture] {
            capture.setCommands(nullptr);
        });
        // Marking n1 as waiting for its transcript shows the retry button, with the label drawn
        // once. Clicking it records n1.
        capture.setWaitingNoteIds({u"n1"_s});
        QTRY_VERIFY(shown(u"retryTranscriptionButton"_s));
        QCOMPARE(itemsShowing(shown(u"retryTranscriptionButton"_s), u"Retry transcription"_s).size(), 1);
        screenshot(u"note-retry-transcription.png"_s);
        click(u"retryTranscriptionButton"_s);
        QCOMPARE(retried, QStringList{u"n1"_s});
        capture.setWaitingNoteIds({});
        QVERIFY(!shown(u"retryTranscriptionButton"_s));
    }

    // The DELETE route is scripted only now, just before it is needed. Deleting the open note
    // closes its detail, shows home with a "Note deleted" notice and an undo action, and keeps the
    // DELETE back until the undo time passes on the harness's clock.
    void deletingTheOpenNoteShowsHome()
    {
        openFirstNote();
        m_screen->service.on("DELETE", u"/api/notes/n1"_s).reply(200, QJsonObject{});
        QCOMPARE(item(u"deleteButton"_s)->property("icon").toUrl().fileName(), u"bin-grey.svg"_s);
        click(u"deleteButton"_s);
        QVERIFY(!m_navigation->noteDetailOpen());
        QVERIFY(shown(u"homeDashboard"_s));
        QVERIFY(shown(u"notice"_s));
        QCOMPARE(textOf(u"noticeText"_s), u"Note deleted"_s);
        QVERIFY(shown(u"noticeAction"_s));
        screenshot(u"note-deleted-undo.png"_s);
        // The DELETE waits for the undo time.
        m_screen->time.advance(Workspace::UndoDeleteMs);
        QTRY_COMPARE(m_screen->service.requestsTo("DELETE", u"/api/notes/n1"_s).size(), 1);
        QVERIFY(!shown(u"noticeAction"_s));
    }

    // By pointer, and by keyboard alone: both buttons take the keyboard focus and answer
    // Space.
    void undoFromTheNoticeBringsTheNoteBack_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("pointer") << false;
        QTest::newRow("keyboard") << true;
    }

    // press clicks the button, or focuses it as tabbing would and presses Space. Deleting n1 drops
    // the count from 5 to 4. Undo brings it back to 5 at index 0, reopens its note, hides the
    // notice and leaves no delete pending.
    void undoFromTheNoticeBringsTheNoteBack()
    {
        QFETCH(bool, byKeyboard);
        const auto press = [&](const QString &name) {
            if (!byKeyboard) {
                click(name);
                return;
            }
            QQuickItem *button = shown(name);
            QVERIFY(button);
            // The button must accept focus from Tab, or keyboard users could not reach it at all.
            QVERIFY(button->activeFocusOnTab());
            button->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(m_screen->view.get(), Qt::Key_Space);
        };
        openFirstNote();
        press(u"deleteButton"_s);
        QCOMPARE(m_workspace->notes()->count(), 4);
        press(u"noticeAction"_s);
        QCOMPARE(m_workspace->notes()->count(), 5);
        // n1 returns to index 0, the place it held before the delete, not the end of the list.
        QCOMPARE(m_workspace->notes()->indexOf(u"n1"_s), 0);
        QTRY_VERIFY(shown(u"noteView"_s));
        QVERIFY(!shown(u"notice"_s));
        QVERIFY(!m_workspace->hasPendingDelete());
    }
};

ZUB_TEST_CLASS(ViewsTest)
#include "tst_views.moc"
