#pragma once

// The world outside the process as a test sees it, in one place: the loopback FakeService
// behind the real network client, in-memory token and key-value stores, a navigator and a
// browser that record, fake time and an in-memory shell, with the AppServices a QML engine is
// given over them. A test that needs something else (another client, a real clock) makes its
// own AppServices from a changed copy of external().
#include "ui/service/appservices.h"
#include "tests/support/fakeservice.h"
#include "tests/support/fakeshellbridge.h"
#include "tests/support/fakestores.h"
#include "tests/support/faketime.h"
#include "ui/service/networkapiclient.h"

#include <QList>
#include <QString>
#include <QUrl>

struct TestServices
{
    TestServices() { service.watch(api); }
    explicit TestServices(qint64 nowMs)
        : time(nowMs)
    {
        service.watch(api);
    }
    TestServices(const TestServices &) = delete;
    TestServices &operator=(const TestServices &) = delete;

    [[nodiscard]] ExternalServices external()
    {
        ExternalServices external;
        external.api = &api;
        external.tokens = &tokens;
        external.store = &store;
        external.shell = &shell;
        external.navigator = &navigator;
        external.clock = &time;
        external.timers = &time;
        external.serviceOrigin = service.baseUrl();
        external.openExternalUrl = [this](const QUrl &url) {
            openedUrls.append(url);
            return true;
        };
        return external;
    }

    FakeService service;
    MemoryTokenStore tokens;
    MemoryKeyValueStore store;
    RecordingNavigator navigator;
    FakeTime time;
    FakeShellBridge shell;
    // Every address given to the browser, oldest first; none is opened.
    QList<QUrl> openedUrls;
    NetworkApiClient api{service.baseUrl(), tokens, QString()};
    AppServices services{external()};
};
