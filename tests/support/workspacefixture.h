#pragma once

// The main screen's parts against the loopback FakeService, with in-memory stores and a fake
// clock: the one fixture of every test that needs a workspace without the screen.
#include "capturestate.h"
#include "fakeservice.h"
#include "fakestores.h"
#include "faketime.h"
#include "modecontroller.h"
#include "navigation.h"
#include "networkapiclient.h"
#include "viewcontext.h"
#include "workspace.h"

#include <QJsonObject>
#include <QJsonValue>

// Wednesday 13 March 2024, 15:00 UTC (the workspace tests run with TZ=UTC).
inline constexpr qint64 FixtureNow = 1'710'342'000'000;

// A service reply's body: { "data": value }.
inline QJsonObject dataOf(const QJsonValue &value)
{
    return {{QStringLiteral("data"), value}};
}

struct WorkspaceFixture
{
    explicit WorkspaceFixture(qint64 nowMs = FixtureNow)
        : time(nowMs)
    {
        service.watch(api);
    }

    FakeService service;
    MemoryTokenStore tokens;
    MemoryKeyValueStore store;
    FakeTime time;
    NetworkApiClient api{service.baseUrl(), tokens, QString()};
    ViewContext context{{api, store, time, time}};
    Workspace &workspace = context.workspace();
    Navigation &navigation = context.navigation();
    CaptureState &capture = context.capture();
    ModeController &modes = context.modes();
};
