#pragma once

// What the workspace benchmarks share: the real main screen over an API client of theirs (the
// loopback FakeService), with in-memory stores, the system clock, Qt timers and an in-memory
// shell; and the process's memory and CPU time.
#include "ui/service/apiclient.h"
#include "ui/common/clock.h"
#include "tests/support/testservices.h"
#include "ui/common/timer.h"
#include "ui/workspace/frame/viewcontext.h"

#include <QEventLoop>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

// The tests' outside world with the system clock and Qt timers in place of fake time, since a
// benchmark measures real time; the bench makes its API client over `tokens` between these and
// the screen, so that the screen goes first at the end. The main screen registers its
// recording key through the in-memory shell, as in the product.
struct BenchParts : TestServices
{
    BenchParts() { (void)tokens.setToken(QStringLiteral("bench")); }

    // What the screen is given: the bench's client, the system clock and Qt timers.
    [[nodiscard]] ExternalServices external(ApiClient &api)
    {
        ExternalServices external = TestServices::external();
        external.api = &api;
        external.clock = &clock;
        external.timers = &timers;
        return external;
    }

    SystemClock clock;
    QtTimerFactory timers;
};

// The main screen over `api` at the window's default size, loaded but not yet shown.
struct BenchScreen
{
    BenchScreen(BenchParts &parts, ApiClient &api)
        : services(parts.external(api))
    {
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        AppServices::attach(view.engine(), &services);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1100, 760);
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Zub/MainScreen/MainScreen.qml")));
        QObject *controller = view.status() == QQuickView::Ready
            ? view.rootObject()->property("controller").value<QObject *>()
            : nullptr;
        context = controller ? controller->property("context").value<ViewContext *>() : nullptr;
        if (!context)
            std::fprintf(stderr, "main screen failed to load\n");
    }

    AppServices services;
    QQuickView view;
    // Null when the screen did not load.
    ViewContext *context = nullptr;
};

inline double residentMiB()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

inline double heapMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// CPU time of the whole process, user and system, in ms.
inline double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// Lets the event loop run for `ms`: timers, replies and frames go on meanwhile.
inline void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}
