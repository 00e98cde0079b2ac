// The desktop's text scale at 150 % (a font DPI of 144): the interface is drawn half as large
// again, and no text of the sign-in and sign-up screens, of onboarding's steps or of the main
// screen's views is cut off by its box (a text that does not fit must wrap or elide).
#include "tests/support/mainscreenharness.h"
#include "tests/ui/onboarding/onboardingharness.h"
#include "ui/workspace/frame/viewid.h"

#include <QJsonArray>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Registers the statically linked QML modules, so the screens loaded from qrc below can resolve
// their imports.
Q_IMPORT_QML_PLUGIN(Zub_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zub_WorkspacePlugin)
Q_IMPORT_QML_PLUGIN(Zub_AuthPlugin)
Q_IMPORT_QML_PLUGIN(Zub_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Zub_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Zub_MainScreenPlugin)

using namespace Qt::StringLiterals;

namespace {

// Rounding of glyph advances at a fractional scale; a clipped word is far more than this.
constexpr qreal Slack = 1.0;

// Walks from the item up through its visual parents; a hidden or fully transparent ancestor hides
// the item too, so only text that can actually be on screen is judged.
bool shown(const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (!item->isVisible() || item->opacity() <= 0)
            return false;
    }
    return true;
}

// A Text or a TextInput (a field), or a type made from one.
bool isText(const QMetaObject *meta)
{
    // Climbs the meta-object chain, so a QML type built on Text or TextInput (which gets its own
    // derived meta-object) still counts as text.
    for (; meta; meta = meta->superClass()) {
        const QByteArray name = meta->className();
        if (name == "QQuickText" || name == "QQuickTextInput")
            return true;
    }
    return false;
}

// "objectName or class: “text” needs W×H in a W×H box" for every shown text that does not fit
// its box and neither wraps nor elides to fit.
QStringList clippedTexts(QQuickItem *root)
{
    // Depth-first walk with `pending` used as a stack: `takeLast` pops and the children are pushed
    // after. The order of the results is therefore not the order of the scene, which is why
    // callers never rely on a text's position in the list.
    QStringList clipped;
    QList<QQuickItem *> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        pending.append(item->childItems());
        const QMetaObject *meta = item->metaObject();
        if (!isText(meta))
            continue;
        // Text and TextInput both expose `text`; an empty string has nothing to clip and is
        // skipped.
        const QString text = item->property("text").toString();
        if (text.isEmpty() || !shown(item))
            continue;
        const QVariant elide = item->property("elide");
        // A TextInput has no `elide`, so the variant is invalid and only `truncated` could excuse
        // it; a field therefore always gets measured. A Text whose elide is set, or that reports
        // itself truncated, is treated as fitting.
        const bool elides = (elide.isValid() && elide.toInt() != Qt::ElideNone) || item->property("truncated").toBool();
        if (elides)
            continue;
        // A wrapping Text keeps `contentWidth` within its width, so it passes the width test;
        // unwrapped text reports its full single-line width.
        const qreal needWidth = item->property("contentWidth").toReal();
        const qreal needHeight = item->property("contentHeight").toReal();
        // With Slack at 1.0, content 40.8 wide in a 40 box passes, while 41.2 fails.
        const bool tooWide = needWidth > item->width() + Slack;
        // A text with no lines of its own to spare: its height was given, not taken from it.
        const bool tooHigh = needHeight > item->height() + Slack;
        if (!tooWide && !tooHigh)
            continue;
        // Falls back to the most derived class name when the item has no objectName.
        const QString name = item->objectName().isEmpty() ? QString::fromLatin1(meta->className()) : item->objectName();
        // Only the first 40 characters are quoted, and sizes are printed to one decimal.
        clipped.append(u"%1: “%2” needs %3×%4 in a %5×%6 box"_s.arg(name, text.left(40))
                           .arg(needWidth, 0, 'f', 1)
                           .arg(needHeight, 0, 'f', 1)
                           .arg(item->width(), 0, 'f', 1)
                           .arg(item->height(), 0, 'f', 1));
    }
    return clipped;
}

// One note in the shape the list endpoint returns; `folder` may be a folder id or JSON null for a
// note in no folder.
QJsonObject note(const QString &id, const QString &title, const QJsonValue &folder)
{
    return {{u"id"_s, id},
            {u"title"_s, title},
            {u"createdAt"_s, u"2024-03-13T14:58:00Z"_s},
            {u"preview"_s, u"Thinking aloud about the printer, the brochures and Thursday's plan"_s},
            {u"clean"_s, u"Thinking aloud about the printer, the brochures and **Thursday's** plan."_s},
            {u"folderId"_s, folder}};
}

void script(FakeService &service)
{
    service.on("GET", u"/api/notes"_s)
        .reply(200,
               dataOf(QJsonArray{note(u"n1"_s, u"Pricing thoughts for the spring catalogue"_s, u"work"_s),
                                 note(u"n2"_s, u"Call the bank"_s, QJsonValue::Null)}));
    service.on("GET", u"/api/folders"_s)
        .reply(200, dataOf(QJsonArray{QJsonObject{{u"id"_s, u"work"_s}, {u"name"_s, u"Work"_s}}}));
    service.on("GET", u"/api/modes"_s)
        .reply(200,
               dataOf(QJsonArray{
                   QJsonObject{{u"id"_s, u"m1"_s}, {u"name"_s, u"Meeting"_s}, {u"prompt"_s, u"Minutes"_s}}}));
    service.on("GET", u"/api/todos"_s)
        .reply(200,
               dataOf(QJsonArray{
                   QJsonObject{{u"id"_s, u"t1"_s},
                               {u"text"_s, u"Call the bank"_s},
                               {u"done"_s, false},
                               {u"note"_s, QJsonObject{{u"id"_s, u"n2"_s}, {u"title"_s, u"Call the bank"_s}}}},
                   QJsonObject{{u"id"_s, u"t2"_s}, {u"text"_s, u"Book the room"_s}, {u"done"_s, true}}}));
    service.on("GET", u"/api/dictionary"_s).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/me"_s)
        .reply(200,
               dataOf(QJsonObject{{u"id"_s, u"u1"_s},
                                  {u"name"_s, u"Ada"_s},
                                  {u"email"_s, u"ada@example.org"_s},
                                  {u"onboardedAt"_s, u"2024-03-01T10:00:00Z"_s}}));
}

} // namespace

// Each test loads real screens on the offscreen platform and fails with the list of clipped texts
// that `clippedTexts` found.
class TextScale : public QObject
{
    Q_OBJECT

    static void followsTheScale(QQuickView &view)
    {
        // The whole interface grows with the text, so a box keeps room for its words.
        QCOMPARE(view.devicePixelRatio(), 1.5);
    }

private slots:
    // The check itself: of a text too wide for its box, a text that elides and one that wraps,
    // only the first is cut off; so is a field's text taller than the field.
    void findsTheClippedTextOnly()
    {
        QQuickView view;
        QQmlComponent component(view.engine());
        // Four cases in one scene: a 40-wide Text that overflows ('cut'), the same text eliding,
        // the same text wrapping, and a field 4 high holding one line ('low').
        component.setData("import QtQuick\n"
                          "Item { width: 400; height: 300\n"
                          "  Text { objectName: 'cut'; width: 40; text: 'Remember the brochures' }\n"
                          "  Text { y: 40; width: 40; elide: Text.ElideRight; text: 'Remember the brochures' }\n"
                          "  Text { y: 80; width: 40; wrapMode: Text.Wrap; text: 'Remember the brochures' }\n"
                          "  TextInput { objectName: 'low'; y: 200; width: 300; height: 4; text: 'Pricing' }\n"
                          "}",
                          QUrl());
        // The unique_ptr owns the created root; `setParentItem` below only sets the visual parent.
        // Because `scene` is declared after `view`, it is destroyed first.
        std::unique_ptr<QObject> scene(component.create());
        auto *root = qobject_cast<QQuickItem *>(scene.get());
        QVERIFY2(root, qPrintable(component.errorString()));
        root->setParentItem(view.contentItem());
        const QStringList clipped = clippedTexts(view.contentItem());
        // Exactly two should be found. The eliding Text is skipped, and Text.Wrap breaks inside
        // words when it must, so the wrapping one fits its width and grows in height.
        QVERIFY2(clipped.size() == 2, qPrintable(clipped.join(u"; "_s)));
        // Either slot is accepted because the stack walk fixes no order.
        QVERIFY(clipped.at(0).startsWith(u"low: “Pricing”"_s) || clipped.at(1).startsWith(u"low: “Pricing”"_s));
        QVERIFY(clipped.at(0).startsWith(u"cut: “Remember"_s) || clipped.at(1).startsWith(u"cut: “Remember"_s));
    }

    // One row per auth screen, each loaded from the Zub/Auth module.
    void signInAndSignUp_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("sign-in") << u"LoginScreen.qml"_s;
        QTest::newRow("sign-up") << u"SignupScreen.qml"_s;
    }

    void signInAndSignUp()
    {
        QFETCH(QString, screen);
        TestServices services;
        QQuickView view;
        view.engine()->addImportPath(u"qrc:/qt/qml"_s);
        AppServices::attach(view.engine(), &services.services);
        // The root is sized to the 1100×760 window so layouts measure against a real width.
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1100, 760);
        view.setSource(QUrl(u"qrc:/qt/qml/Zub/Auth/"_s + screen));
        QCOMPARE(view.status(), QQuickView::Ready);
        view.show();
        // Waits for exposure so that layout and text metrics are final before measuring.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        followsTheScale(view);
        // Comparing against an empty list makes a failure print every clipped text.
        QCOMPARE(clippedTexts(view.contentItem()), QStringList());
    }

    void onboardingSteps()
    {
        OnboardingHarness harness;
        OnboardingFlow *flow = harness.loadOverlay(QSize(1100, 760));
        QVERIFY(flow);
        QVERIFY(QTest::qWaitForWindowExposed(harness.view.get()));
        followsTheScale(*harness.view);
        // Runs pending events so that bindings and layouts follow the step that just changed; each
        // failure is prefixed with the step's name.
        const auto check = [&](const char *step) {
            QCoreApplication::processEvents();
            const QStringList clipped = clippedTexts(harness.view->contentItem());
            QVERIFY2(clipped.isEmpty(), qPrintable(QString::fromLatin1(step) + u": "_s + clipped.join(u"; "_s)));
        };
        check("welcome");
        flow->setUp();
        check("key pick");
        // Pressing a key while the picker is up selects it.
        harness.press(scancode::ShiftRight);
        check("key picked");
        flow->next();
        check("hold test");
        harness.press(scancode::ShiftLeft);
        // The key is held for 1000 ms on the fake clock, then released; the next line requires
        // that this completes the hold test.
        harness.time.advance(1000);
        harness.release(scancode::ShiftLeft);
        QVERIFY(flow->holdDone());
        check("hold done");
        flow->next();
        check("microphone");
        // Skipping from the microphone step lands on step 6, the modes step.
        flow->skip();
        QCOMPARE(flow->step(), 6);
        check("modes");
        // Also opens the custom mode form, so that its labels and fields are checked as well.
        flow->openForm();
        check("custom mode form");
    }

    void mainScreenViews()
    {
        MainScreenHarness screen;
        script(screen.service);
        // The token is stored before showing, so the screen starts with it already in place.
        QVERIFY(screen.tokens.setToken(u"token"_s));
        QVERIFY(screen.show());
        followsTheScale(*screen.view);
        // Waits until both stubbed notes have reached the list, so that rows with their titles
        // exist before anything is measured.
        QTRY_COMPARE(screen.workspace().notes()->count(), 2);
        QVERIFY(screen.settle());
        QStringList clipped;
        // Each view is shown in turn and settled; every line is prefixed with the view's enum key.
        for (const ViewId view :
             {ViewId::Home, ViewId::Ask, ViewId::Todos, ViewId::Search, ViewId::Sessions, ViewId::Settings}) {
            screen.navigation().show(view);
            QVERIFY(screen.settle());
            for (const QString &text : clippedTexts(screen.view->contentItem()))
                clipped.append(QString::fromLatin1(QMetaEnum::fromType<ViewId>().valueToKey(int(view))) + u": "_s
                               + text);
        }
        // Opens n1, the note with the longer title, so that the note's own view is measured too.
        screen.workspace().openNote(u"n1"_s);
        QVERIFY(screen.settle());
        for (const QString &text : clippedTexts(screen.view->contentItem()))
            clipped.append(u"Note: "_s + text);
        // Removes identical lines, such as the same text reported twice with the same prefix.
        clipped.removeDuplicates();
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u"\n"_s)));
    }
};

// A full GUI application is needed because the tests create QQuickViews.
QTEST_MAIN(TextScale)
#include "tst_textscale.moc"
