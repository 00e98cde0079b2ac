#pragma once

#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <optional>

// Runs the event loop until an asynchronous call hands over its result (or 5 s pass).
template<typename R, typename Start>
std::optional<R> awaitResult(Start start, int timeoutMs = 5000)
{
    std::optional<R> result;
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    start([&](const R &value) {
        result = value;
        loop.quit();
    });
    if (!result)
        loop.exec();
    return result;
}
