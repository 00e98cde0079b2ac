#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <optional>

// Runs the event loop until an asynchronous call hands over its result, or until
// `timeoutMs` passes (a guard against a hang, not a speed check). `start` gets the context
// to pass to the call: it dies on return, so a reply after the timeout reaches nobody.
template<typename R, typename Start>
std::optional<R> awaitReply(Start start, int timeoutMs = 60'000)
{
    std::optional<R> result;
    QEventLoop loop;
    QObject context;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    start(&context, [&](const R &value) {
        result = value;
        loop.quit();
    });
    if (!result)
        loop.exec();
    return result;
}

// Waits for one asynchronous call: the last argument makes it, with `context` and `done` in
// scope. For Qt Test functions (it verifies that an answer came).
#define AWAIT(name, Result, ...)                                                                                       \
    const std::optional<Result> name = awaitReply<Result>([&](const QObject *context, auto done) {                     \
        __VA_ARGS__;                                                                                                   \
    });                                                                                                                \
    QVERIFY2(name.has_value(), "no answer from the client call")
