#pragma once

class QQuickWindow;
class ScreenRouter;

// Tracing for the benchmark and the end-to-end tests, on when ZUB_STARTUP_TRACE is set and
// silent otherwise; nothing else reads the variable. Lines go to standard error as
// "zub: WHAT at NANOSECONDS" (CLOCK_MONOTONIC):
//   "first frame", "first screen frame"   the start-up moments
//   "frame"                               every frame the window draws
//   "screen ROUTE"                        every screen the router shows
//   "scene graph NAME"                    the graphics API drawing the window, once
namespace starttrace {

[[nodiscard]] bool enabled();
void nextFrame(QQuickWindow &window, const char *what);
void everyFrame(QQuickWindow &window);
void screens(ScreenRouter &router);

} // namespace starttrace
