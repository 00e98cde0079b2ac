/*
 * Writes timestamped trace lines to standard error from window and router signals. Each hook
 * checks enabled before connecting anything, so with tracing off no connection is made and nothing
 * is printed.
 */
#include "shell/app/starttrace.h"

#include "ui/router/screenrouter.h"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <cstdio>
#include <ctime>
#include <memory>

namespace starttrace {

namespace {

long long nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds and nanoseconds folded into one count: 2 s and 500 ns give 2000000500.
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

void line(const QByteArray &what)
{
    std::fprintf(stderr, "zub: %s at %lld\n", what.constData(), nowNs());
    // Flushed after each line, so a reader of the stream sees each moment as it happens.
    std::fflush(stderr);
}

QByteArray graphicsApiName(QSGRendererInterface::GraphicsApi api)
{
    switch (api) {
    case QSGRendererInterface::Software:
        return "software";
    case QSGRendererInterface::OpenGL:
        return "opengl";
    case QSGRendererInterface::Vulkan:
        return "vulkan";
    default:
        return "other";
    }
}

} // namespace

bool enabled()
{
    // Read once per process; later changes to the environment are not seen.
    static const bool traced = qEnvironmentVariableIsSet("ZUB_STARTUP_TRACE");
    return traced;
}

void nextFrame(QQuickWindow &window, const char *what)
{
    if (!enabled())
        return;
    // The lambda holds its own connection through a shared pointer, so it can disconnect itself
    // after the first swapped frame. `what` must stay valid until that frame.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [connection, what] {
        line(what);
        QObject::disconnect(*connection);
    });
}

void everyFrame(QQuickWindow &window)
{
    if (!enabled())
        return;
    // This flag is shared by every copy of the lambda, so the graphics API is named on the first
    // frame only, just before that frame's own line.
    auto named = std::make_shared<bool>(false);
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&window, named] {
        if (!*named) {
            *named = true;
            const QSGRendererInterface *renderer = window.rendererInterface();
            line("scene graph " + graphicsApiName(renderer ? renderer->graphicsApi() : QSGRendererInterface::Unknown));
        }
        line("frame");
    });
}

void screens(ScreenRouter &router)
{
    if (!enabled())
        return;
    // The router is the context object, so the connection ends with it.
    QObject::connect(&router, &ScreenRouter::screenChanged, &router, [&router] {
        line("screen " + router.route().toUtf8());
    });
}

} // namespace starttrace
