/*
 * Runs jobs on a fixed pool of threads fed from a bounded deque under one mutex. trySubmit appends
 * and wakes one thread, and each worker waits on the condition variable and runs one job at a time
 * outside the lock. shutdown stops new submissions, lets the workers drain what is queued, then
 * joins them.
 */
#include "server/src/intake/workqueue.h"

#include <sys/resource.h>
#include <unistd.h>

namespace zubd {

WorkQueue::WorkQueue(std::string name, int threads, std::size_t capacity, int niceness)
    : m_name(std::move(name))
    , m_capacity(capacity)
{
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this, niceness] {
            work(niceness);
        });
}

WorkQueue::~WorkQueue()
{
    shutdown();
}

bool WorkQueue::trySubmit(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        // A capacity of 0 refuses every job; a stopping queue refuses even when it has room.
        if (m_stopping || m_jobs.size() >= m_capacity)
            return false;
        m_jobs.push_back(std::move(job));
    }
    m_ready.notify_one();
    return true;
}

bool WorkQueue::hasRoom() const
{
    std::lock_guard lock(m_mutex);
    return !m_stopping && m_jobs.size() < m_capacity;
}

void WorkQueue::shutdown()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_ready.notify_all();
    for (auto &t : m_threads)
        if (t.joinable())
            t.join();
    m_threads.clear();
}

void WorkQueue::work(int niceness)
{
    // On Linux the nice value belongs to the thread, not the process.
    if (niceness > 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), niceness);
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, [this] {
                return m_stopping || !m_jobs.empty();
            });
            // Returns only once stopping with nothing queued; while jobs remain, a stopping worker
            // still takes them, which is how shutdown drains the queue.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
}

} // namespace zubd
