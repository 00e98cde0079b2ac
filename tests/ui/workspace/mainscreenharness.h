#pragma once

// The real main screen on the offscreen platform, against the loopback FakeService and the
// in-memory stores, clock and shell: shared by the frame and view tests.
#include "appservices.h"
#include "fakeservice.h"
#include "fakeshellbridge.h"
#include "fakestores.h"
#include "faketime.h"
#include "motion.h"
#include "networkapiclient.h"
#include "workspace.h"

#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <memory>

inline QJsonObject dataOf(const QJsonValue &value)
{
    return {{QStringLiteral("data"), value}};
}

inline QQuickItem *findItem(QQuickItem *root, const QString &name, bool visibleOnly = false)
{
    if (!root || (visibleOnly && !root->isVisible()))
        return nullptr;
    if (root->objectName() == name)
        return root;
    const auto children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name, visibleOnly))
            return found;
    }
    return nullptr;
}

// Members are declared in the order they must outlive each other: the view goes first.
struct MainScreenHarness
{
    explicit MainScreenHarness(qint64 nowMs)
        : time(nowMs)
    {
    }

    // Loads the main screen at the window's default size with every animation instant, so
    // that checks see end states at once. Null workspace when the screen did not load.
    Workspace *load()
    {
        api = std::make_unique<NetworkApiClient>(service.baseUrl(), tokens, QString());
        AppServices::Parts parts{};
        parts.api = api.get();
        parts.tokens = &tokens;
        parts.store = &store;
        parts.navigator = &navigator;
        parts.clock = &time;
        parts.timers = &time;
        parts.shell = &shell;
        services = std::make_unique<AppServices>(parts);
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        AppServices::attach(view->engine(), services.get());
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(1100, 760);
        view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Zub/Workspace/MainScreen.qml")));
        if (view->status() != QQuickView::Ready)
            return nullptr;
        auto *motion = view->engine()->singletonInstance<Motion *>(qmlTypeId("Zub.Workspace", 1, 0, "Motion"));
        if (!motion)
            return nullptr;
        motion->setReduced(true);
        auto *controller = view->rootObject()->property("controller").value<QObject *>();
        return controller ? controller->property("workspace").value<Workspace *>() : nullptr;
    }

    FakeService service;
    MemoryTokenStore tokens;
    MemoryKeyValueStore store;
    RecordingNavigator navigator;
    FakeTime time;
    FakeShellBridge shell;
    std::unique_ptr<NetworkApiClient> api;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<QQuickView> view;
};
