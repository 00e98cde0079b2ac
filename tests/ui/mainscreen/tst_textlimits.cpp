// Names and texts the user types stop at their limits and say why, and names from the
// service, however long, are cut with "…" in the space they are drawn in: on the real main
// screen against the loopback FakeService.
#include "tests/support/testclassmain.h"
#include "tests/support/mainscreenharness.h"
#include "ui/workspace/model/textlimits.h"
#include "ui/workspace/frame/viewid.h"

#include <QInputMethodEvent>
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <memory>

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

// 10,000 characters, far beyond every limit in textlimits, so any place that draws this name must
// cut it.
const QString LongFolderName = QString(10'000, u'W');

// The one folder "long" carries that name and holds the one note, n1. n1's detail is scripted so
// its title can be edited. Stats answer 500, and init does not wait on them.
void script(FakeService &service)
{
    service.on("GET", u"/api/notes"_s)
        .reply(200,
               dataOf(QJsonArray{QJsonObject{{u"id"_s, u"n1"_s},
                                             {u"title"_s, u"Planning"_s},
                                             {u"createdAt"_s, u"2024-03-13T14:58:00Z"_s},
                                             {u"preview"_s, u"We planned the week"_s},
                                             {u"folderId"_s, u"long"_s}}}));
    service.on("GET", u"/api/notes/n1"_s)
        .reply(200, dataOf(QJsonObject{{u"id"_s, u"n1"_s}, {u"raw"_s, u"We planned the week"_s}}));
    service.on("GET", u"/api/folders"_s)
        .reply(200, dataOf(QJsonArray{QJsonObject{{u"id"_s, u"long"_s}, {u"name"_s, LongFolderName}}}));
    service.on("GET", u"/api/modes"_s).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/todos"_s).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/dictionary"_s).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/stats"_s).reply(500, QJsonObject{});
    service.on("GET", u"/api/me"_s)
        .reply(200, dataOf(QJsonObject{{u"onboardedAt"_s, u"2024-01-01T00:00:00Z"_s}, {u"hotkey"_s, u"F5"_s}}));
}

// One value per text input under test. reach opens the view that holds each one.
enum class Field { NewFolder, FolderRename, NoteTitle, ModeName, DictionaryWord, Question };

} // namespace

// Registered with the meta-type system so Field can be a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(Field)

class TextLimitsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainScreenHarness> m_screen;

    QQuickItem *shown(const QString &name) { return findItem(m_screen->view->contentItem(), name, true); }

    // Every visible caption that gives this limit as the reason.
    int captionsShown(int limit)
    {
        // A depth-first walk from the content item. An invisible item ends its whole branch, so
        // captions inside hidden parents are not counted. Only items named limitCaption whose text
        // equals textlimits::reason(limit) count.
        int count = 0;
        const QString reason = textlimits::reason(limit);
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (!item->isVisible())
                return;
            if (item->objectName() == u"limitCaption"_s && item->property("text").toString() == reason)
                ++count;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(m_screen->view->contentItem());
        return count;
    }

    // Opens the view that holds the field; the field, or null.
    QQuickItem *reach(Field field)
    {
        // Each case shows a view and, where the field is not there from the start, asks a
        // controller or the workspace to open it. The wait then polls for the named item. null is
        // returned if the wait times out.
        Navigation &navigation = m_screen->navigation();
        QString name;
        switch (field) {
        case Field::NewFolder:
            navigation.show(ViewId::Sessions);
            if (QQuickItem *sessions = shown(u"sessionsView"_s))
                QMetaObject::invokeMethod(sessions->property("controller").value<QObject *>(), "openNewFolder");
            name = u"newFolderField"_s;
            break;
        case Field::FolderRename:
            navigation.show(ViewId::Settings);
            if (QQuickItem *settings = shown(u"settingsView"_s))
                QMetaObject::invokeMethod(settings->property("controller").value<QObject *>(), "startRename",
                                          Q_ARG(QString, u"long"_s));
            name = u"renameField"_s;
            break;
        case Field::NoteTitle:
            m_screen->workspace().openNote(u"n1"_s);
            name = u"noteTitle"_s;
            break;
        case Field::ModeName:
            // The menu is opened before newMode is called, so the editor with the mode name field
            // has somewhere to appear.
            m_screen->context->modes().setMenuOpen(true);
            m_screen->context->modes().newMode();
            name = u"modeNameField"_s;
            break;
        case Field::DictionaryWord:
            navigation.show(ViewId::Settings);
            name = u"correctWordField"_s;
            break;
        case Field::Question:
            navigation.show(ViewId::Ask);
            name = u"askField"_s;
            break;
        }
        QQuickItem *found = nullptr;
        // qWaitFor polls the lambda, with events processed, until it returns true or Qt's default
        // timeout runs out.
        if (!QTest::qWaitFor([&] {
                return (found = shown(name)) != nullptr;
            }))
            return nullptr;
        // A LineField names its frame; the text input is inside.
        if (auto *input = found->property("input").value<QQuickItem *>())
            return input;
        return found;
    }

private slots:
    void init()
    {
        m_screen = std::make_unique<MainScreenHarness>();
        script(m_screen->service);
        QVERIFY(m_screen->show());
        QTRY_COMPARE(m_screen->workspace().folders()->count(), 1);
        QTRY_COMPARE(m_screen->workspace().notes()->count(), 1);
    }
    void cleanup() { m_screen.reset(); }

    // For each field and its limit L, four rows type L-1, L, L+1 and 10,000 characters. With L as
    // the limit, typing L+1 still gives a length of L.
    void fieldStopsAtItsLimit_data()
    {
        QTest::addColumn<Field>("field");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("typed");
        const struct
        {
            const char *name;
            Field field;
            int limit;
        } fields[] = {{"folder name", Field::NewFolder, textlimits::FolderName},
                      {"folder rename", Field::FolderRename, textlimits::FolderName},
                      {"note title", Field::NoteTitle, textlimits::NoteTitle},
                      {"mode name", Field::ModeName, textlimits::ModeName},
                      {"dictionary word", Field::DictionaryWord, textlimits::DictionaryWord},
                      {"question", Field::Question, textlimits::Question}};
        for (const auto &f : fields) {
            QTest::addRow("%s: one under", f.name) << f.field << f.limit << f.limit - 1;
            QTest::addRow("%s: at", f.name) << f.field << f.limit << f.limit;
            QTest::addRow("%s: one over", f.name) << f.field << f.limit << f.limit + 1;
            QTest::addRow("%s: far over", f.name) << f.field << f.limit << 10'000;
        }
    }
    // The field is focused and emptied by selectAll. The text is committed in one event, and the
    // test checks both the length that was kept and whether a caption names the limit.
    void fieldStopsAtItsLimit()
    {
        QFETCH(Field, field);
        QFETCH(int, limit);
        QFETCH(int, typed);
        QQuickItem *input = reach(field);
        QVERIFY(input);
        input->forceActiveFocus();
        QVERIFY(input->hasActiveFocus());
        // The folder's own name, longer than the limit, fills the rename field at once.
        QCOMPARE(captionsShown(limit), field == Field::FolderRename ? 1 : 0);
        // selectAll makes the commit replace what the field already held, such as the folder's
        // long name or a preset mode name. The length then counts only the committed text.
        QMetaObject::invokeMethod(input, "selectAll");
        // All at once, over what the field held, as a paste or an input method commits it.
        QInputMethodEvent commit;
        // A single input-method commit inserts the whole string at once, so the limit must hold
        // for pasted text and not only for typed keys.
        commit.setCommitString(QString(typed, u'a'));
        QCoreApplication::sendEvent(input, &commit);
        // The kept length is the smaller of the two: 10,000 typed against a limit L leaves L.
        QCOMPARE(input->property("length").toInt(), std::min(typed, limit));
        // The caption shows once the limit is reached, not only when it is passed. Typing L-1
        // shows none, and typing L shows one.
        QTRY_COMPARE(captionsShown(limit), typed >= limit ? 1 : 0);
    }

    // The folder chip and its label fit inside the sessions list and report truncation. The view's
    // heading stays near the top of the scene. The sidebar's folder name is truncated, and its
    // right edge stays inside the window.
    void longFolderNameIsCut()
    {
        m_screen->navigation().show(ViewId::Sessions);
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = shown(u"sessionsList"_s)) != nullptr);
        QQuickItem *chip = nullptr;
        QTRY_VERIFY((chip = shown(u"chip-long"_s)) != nullptr);
        QVERIFY(chip->width() <= list->width());
        QQuickItem *chipText = findItem(chip, u"chipLabel"_s);
        QVERIFY(chipText);
        QVERIFY(chipText->property("truncated").toBool());
        QVERIFY(chipText->width() <= chip->width());

        // The heading stays at the top of the view, in sight.
        QQuickItem *heading = shown(u"sessionsHeading"_s);
        QVERIFY(heading);
        const QPointF top = heading->mapToScene(QPointF(0, 0));
        // On failure the message prints the heading's scene y, since only the passing range is
        // checked.
        QVERIFY2(top.y() >= 0 && top.y() < 120, qPrintable(QString::number(top.y())));

        QQuickItem *sidebarName = shown(u"sidebarFolderName"_s);
        QVERIFY(sidebarName);
        QVERIFY(sidebarName->property("truncated").toBool());
        QVERIFY(sidebarName->mapToScene(QPointF(sidebarName->width(), 0)).x() <= m_screen->view->width());
    }
};

ZUB_TEST_CLASS(TextLimitsTest)
#include "tst_textlimits.moc"
