#include "tests/support/settle.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

namespace {

// Passes in a row with nothing posted and nothing busy before the loop counts as settled: an
// event handled in one pass may post the next only for the pass after.
constexpr int QuietPasses = 3;

void runPostedEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Sleeps in the event loop until an event arrives or a few milliseconds pass, so that work on
// other threads (the network client's) can hand its results over.
void waitForMore()
{
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::AllEvents);
}

} // namespace

bool settle(const std::function<bool()> &busy, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    int quiet = 0;
    while (quiet < QuietPasses) {
        runPostedEvents();
        if (busy && busy()) {
            quiet = 0;
            if (deadline.hasExpired())
                return false;
            waitForMore();
        } else {
            ++quiet;
        }
    }
    return true;
}
