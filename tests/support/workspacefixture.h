#pragma once

// The main screen's parts against the loopback FakeService, with in-memory stores and a fake
// clock: the one fixture of every test that needs a workspace without the screen.
#include "ui/capturestate/capturestate.h"
#include "tests/support/fakeservice.h"
#include "tests/support/fakestores.h"
#include "tests/support/faketime.h"
#include "ui/workspace/model/modecontroller.h"
#include "ui/workspace/frame/navigation.h"
#include "ui/service/networkapiclient.h"
#include "ui/workspace/frame/viewcontext.h"
#include "ui/workspace/model/workspace.h"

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
