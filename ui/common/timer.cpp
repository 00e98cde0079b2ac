/*
 * Implements Timer on one QTimer per instance, whose timeout calls the callback last passed to
 * start.
 */
#include "ui/common/timer.h"

#include <QTimer>

namespace {

class QtTimer final : public Timer
{
public:
    QtTimer()
    {
        // Bound once here; start only swaps the stored callback.
        m_timer.callOnTimeout([this] {
            fire();
        });
    }

    void start(int intervalMs, bool repeating, std::function<void()> onTimeout) override
    {
        // The callback is replaced before the restart, so a re-armed timer only calls the newest
        // one.
        m_onTimeout = std::move(onTimeout);
        m_timer.setSingleShot(!repeating);
        m_timer.start(intervalMs);
    }
    void stop() override { m_timer.stop(); }
    [[nodiscard]] bool isActive() const override { return m_timer.isActive(); }

private:
    void fire()
    {
        // Copy first: the callback may re-arm or destroy this timer.
        auto callback = m_onTimeout;
        if (callback)
            callback();
    }

    QTimer m_timer;
    std::function<void()> m_onTimeout;
};

} // namespace

std::unique_ptr<Timer> QtTimerFactory::createTimer()
{
    return std::make_unique<QtTimer>();
}
