#pragma once

// The real main screen on the offscreen platform, against the loopback FakeService and the
// in-memory stores, clock and shell: shared by the frame and view tests. Make one per test
// function (in init()), so that no test sees what an earlier one left on the screen.
#include "ui/capturestate/capturestate.h"
#include "ui/mainscreen/mainscreencontroller.h"
#include "ui/common/qml/motion.h"
#include "ui/workspace/frame/navigation.h"
#include "tests/support/quickitems.h"
#include "tests/support/settle.h"
#include "tests/support/testservices.h"
#include "ui/workspace/frame/viewcontext.h"
#include "ui/workspace/model/workspace.h"
#include "tests/support/workspacefixture.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQuickTest/quicktest.h>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <memory>

// The screen over the test's outside world (TestServices); members are declared in the order
// they must outlive each other: the view goes first.
struct MainScreenHarness : TestServices
{
    // Made in a test's init(): from there on, a warning that an icon could not be opened
    // fails the test, since such an icon draws nothing and says so only in the log.
    explicit MainScreenHarness(qint64 nowMs = FixtureNow)
        : TestServices(nowMs)
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Cannot open: ")));
    }

    ~MainScreenHarness() { releaseWindow(view); }
    MainScreenHarness(const MainScreenHarness &) = delete;
    MainScreenHarness &operator=(const MainScreenHarness &) = delete;

    // Loads the main screen at the window's default size with every animation instant, so
    // that checks see end states at once. Null when the screen did not load.
    ViewContext *load()
    {
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        AppServices::attach(view->engine(), &services);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(1100, 760);
        view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Zub/MainScreen/MainScreen.qml")));
        if (view->status() != QQuickView::Ready)
            return nullptr;
        motion = view->engine()->singletonInstance<Motion *>(qmlTypeId("Zub.Common", 1, 0, "Motion"));
        if (!motion)
            return nullptr;
        motion->setReduced(true);
        auto *controller = view->rootObject()->property("controller").value<QObject *>();
        context = controller ? controller->property("context").value<ViewContext *>() : nullptr;
        return context;
    }

    // load(), then the window shown and exposed.
    ViewContext *show()
    {
        if (!load())
            return nullptr;
        view->show();
        return QTest::qWaitForWindowExposed(view.get()) ? context : nullptr;
    }

    // Runs the event loop until every request to the service is answered and the screen has
    // placed its items, so that a check that nothing more happens comes after all there is.
    // A window that is not shown places nothing (polishing happens as a frame is drawn), so its
    // pending placement is no reason to wait.
    [[nodiscard]] bool settle()
    {
        return ::settle([this] {
            return service.busy() || (view && view->isExposed() && QQuickTest::qIsPolishScheduled(view.get()));
        });
    }

    [[nodiscard]] QQuickItem *item(const QString &name) const { return findItem(view->contentItem(), name); }

    // A left click at the middle of the named item; false when there is no such item.
    bool click(const QString &name) { return click(item(name)); }

    // A left click at the middle of the item, scrolled into sight first when it lies inside
    // the named flickable view (as a user would scroll to it); false without an item.
    bool click(QQuickItem *target, const QString &scrolledBy = QString())
    {
        if (!target)
            return false;
        if (!scrolledBy.isEmpty())
            reveal(findItem(view->contentItem(), scrolledBy, true), target);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centre.toPoint());
        return true;
    }

    // Scrolls the flickable until the item is in sight (80 px below its top edge).
    static void reveal(QQuickItem *flickable, QQuickItem *target)
    {
        if (!flickable || !target || !flickable->isAncestorOf(target))
            return;
        auto *content = flickable->property("contentItem").value<QQuickItem *>();
        const qreal top = target->mapToItem(content, QPointF(0, 0)).y();
        const qreal most = std::max(0.0, flickable->property("contentHeight").toReal() - flickable->height());
        flickable->setProperty("contentY", std::clamp(top - 80, 0.0, most));
    }

    [[nodiscard]] MainScreenController *controller() const
    {
        return qobject_cast<MainScreenController *>(view->rootObject()->property("controller").value<QObject *>());
    }
    Workspace &workspace() const { return context->workspace(); }
    Navigation &navigation() const { return context->navigation(); }
    CaptureState &capture() const { return context->capture(); }

    std::unique_ptr<QQuickView> view;
    ViewContext *context = nullptr;
    // Reduced after load(): every animation is instant unless a test turns motion back on.
    Motion *motion = nullptr;
};
