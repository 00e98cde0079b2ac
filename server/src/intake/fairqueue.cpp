/*
 * Runs jobs on a fixed pool of worker threads shared fairly between keys. submit() queues a job in
 * its key's lane, and a key whose lane was empty joins the back of the preferred or ordinary turn
 * order. Workers serve the preferred order first, taking one job per key per turn and skipping
 * keys at their running share. m_mutex guards all state; m_ready wakes workers when work may be
 * taken and m_idle wakes waitIdle(). shutdown() cancels waiting jobs and then joins the workers.
 */
#include "server/src/intake/fairqueue.h"

#include <algorithm>
#include <sys/resource.h>
#include <unistd.h>

namespace zubd {

namespace {

// The queue whose worker this thread is, and whether it is running a job it was lent.
thread_local FairQueue *t_queue = nullptr;
thread_local bool t_lent = false;

} // namespace

FairQueue::FairQueue(std::string name, Shares shares)
    : m_name(std::move(name))
    , m_shares(shares)
{
    // Settings below 1 are raised to 1, so there is always a worker and each key may queue and run
    // at least one job.
    m_shares.threads = std::max(1, m_shares.threads);
    m_shares.perKeyRunning = std::max(1, m_shares.perKeyRunning);
    m_shares.perKeyQueued = std::max<std::size_t>(1, m_shares.perKeyQueued);
    for (int i = 0; i < m_shares.threads; ++i)
        m_threads.emplace_back([this] {
            work();
        });
}

FairQueue::~FairQueue()
{
    shutdown();
}

FairQueue::Admit FairQueue::submit(const std::string &key, Job job, bool preferred)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return Admit::Stopping;
        // Refusals are checked in order: stopping, then the queue-wide total against capacity,
        // then the key's own waiting jobs. A full queue therefore answers Full even to a key under
        // its share.
        if (m_waiting >= m_shares.capacity)
            return Admit::Full;
        auto &lane = m_lanes[key];
        if (lane.waiting.size() >= m_shares.perKeyQueued) {
            return Admit::OverShare;
        }
        // A key sits in a turn order only while it has waiting jobs, and at most once; this is
        // where it enters.
        if (lane.waiting.empty())
            (preferred ? m_preferredTurns : m_turns).push_back(key);
        lane.waiting.push_back(std::move(job));
        ++m_waiting;
    }
    m_ready.notify_one();
    return Admit::Queued;
}

bool FairQueue::hasRoom(const std::string &key) const
{
    std::lock_guard lock(m_mutex);
    if (m_stopping || m_waiting >= m_shares.capacity)
        return false;
    if (key.empty())
        return true;
    const auto it = m_lanes.find(key);
    return it == m_lanes.end() || it->second.waiting.size() < m_shares.perKeyQueued;
}

bool FairQueue::takeNext(std::string &key, Job &job)
{
    return takeFrom(m_preferredTurns, key, job) || takeFrom(m_turns, key, job);
}

bool FairQueue::takeFrom(std::deque<std::string> &turns, std::string &key, Job &job)
{
    // One pass over the keys in turn order: the first that may run another job gets the
    // thread and goes to the back of the line if it still has more waiting.
    for (std::size_t i = 0, n = turns.size(); i < n; ++i) {
        auto candidate = std::move(turns.front());
        turns.pop_front();
        auto &lane = m_lanes[candidate];
        // A key at perKeyRunning keeps its place behind the others and is tried again after a
        // running job finishes.
        if (lane.running >= m_shares.perKeyRunning) {
            turns.push_back(std::move(candidate));
            continue;
        }
        job = std::move(lane.waiting.front());
        lane.waiting.pop_front();
        --m_waiting;
        ++lane.running;
        if (!lane.waiting.empty())
            turns.push_back(candidate);
        key = std::move(candidate);
        return true;
    }
    return false;
}

void FairQueue::forget(const std::string &key)
{
    const auto it = m_lanes.find(key);
    if (it != m_lanes.end() && it->second.running == 0 && it->second.waiting.empty())
        m_lanes.erase(it);
}

void FairQueue::work()
{
    // On Linux the nice value belongs to the thread, not the process.
    if (m_shares.niceness > 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), m_shares.niceness);
    t_queue = this;
    while (true) {
        std::string key;
        Job job;
        {
            std::unique_lock lock(m_mutex);
            // Once stopping is set no further job is taken, job.run stays empty and the worker
            // returns.
            m_ready.wait(lock, [&] {
                return m_stopping || takeNext(key, job);
            });
            if (!job.run)
                return;
            ++m_running;
        }
        runTaken(key, job);
    }
}

void FairQueue::runTaken(const std::string &key, Job &job)
{
    job.run();
    // The finished job's captured state is destroyed before the lock is taken.
    job = {};
    {
        std::lock_guard lock(m_mutex);
        // The lane still exists because cancelWaiting() keeps every lane with running jobs.
        --m_lanes[key].running;
        --m_running;
        forget(key);
    }
    // The key may have had a job held back by its share; any thread may take it now.
    m_ready.notify_all();
    m_idle.notify_all();
}

// Lets a worker that is waiting inside its job run one other job from its own queue. t_lent keeps
// a lent job from lending again, and a thread that is not a worker returns at once.
void FairQueue::lendCurrentThread()
{
    auto *queue = t_queue;
    if (!queue || t_lent)
        return;
    std::string key;
    Job job;
    {
        std::lock_guard lock(queue->m_mutex);
        if (queue->m_stopping || !queue->takeNext(key, job))
            return;
        ++queue->m_running;
    }
    t_lent = true;
    queue->runTaken(key, job);
    t_lent = false;
}

void FairQueue::cancelWaiting()
{
    std::vector<Job> cancelled;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (auto &[key, lane] : m_lanes)
            for (auto &job : lane.waiting)
                cancelled.push_back(std::move(job));
        for (auto it = m_lanes.begin(); it != m_lanes.end();) {
            it->second.waiting.clear();
            it = it->second.running == 0 ? m_lanes.erase(it) : std::next(it);
        }
        m_turns.clear();
        m_preferredTurns.clear();
        m_waiting = 0;
    }
    m_ready.notify_all();
    // Cancel callbacks run after the lock is released, so they may call back into the queue
    // without deadlocking.
    for (auto &job : cancelled)
        if (job.cancel)
            job.cancel();
}

bool FairQueue::waitIdle(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    return m_idle.wait_until(lock, deadline, [this] {
        return m_running == 0 && m_waiting == 0;
    });
}

void FairQueue::shutdown()
{
    cancelWaiting();
    for (auto &t : m_threads)
        if (t.joinable())
            t.join();
    // Cleared so that a second shutdown(), such as the destructor's after an explicit call, joins
    // nothing.
    m_threads.clear();
}

} // namespace zubd
