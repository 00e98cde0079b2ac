#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace zubd {

// A fixed set of threads shared fairly between keys (users, or client addresses). Each key
// may run at most `perKeyRunning` jobs at once and keep at most `perKeyQueued` waiting; the
// threads take waiting jobs key by key in turn, so a key with many jobs waits behind each
// other key's next one instead of ahead of all of them.
class FairQueue
{
public:
    struct Shares
    {
        int threads = 1;
        std::size_t capacity = 16; // waiting jobs, all keys together
        int perKeyRunning = 1;
        std::size_t perKeyQueued = 4;
        int niceness = 0; // above 0 lowers the threads' priority, so long jobs yield to quick requests
    };

    // A job either runs or, when the queue gives up on it (shutdown), is cancelled; exactly
    // one of the two is called.
    struct Job
    {
        std::function<void()> run;
        std::function<void()> cancel;
    };

    enum class Admit { Queued, Full, OverShare, Stopping };

    FairQueue(std::string name, Shares shares);
    ~FairQueue();
    FairQueue(const FairQueue &) = delete;
    FairQueue &operator=(const FairQueue &) = delete;

    // A `preferred` key's waiting jobs are taken before the others' (still within its share).
    Admit submit(const std::string &key, Job job, bool preferred = false);
    // Whether a job for `key` would be queued now; an empty key asks only about the whole queue.
    [[nodiscard]] bool hasRoom(const std::string &key = {}) const;
    // Stops taking jobs and cancels every job still waiting; running ones go on.
    void cancelWaiting();
    // Waits until no job runs or `deadline` passes; true when none runs.
    bool waitIdle(std::chrono::steady_clock::time_point deadline);
    // Cancels what waits, then joins the threads once their running jobs end.
    void shutdown();

    // Called by a long job between two of its pieces, on the worker running it: when another
    // key's job waits, runs it here before returning, so that one long job does not keep the
    // others from their turn. Does nothing on a thread that is not this queue's worker, nor
    // inside a job already lent the thread.
    static void lendCurrentThread();

    [[nodiscard]] const std::string &name() const { return m_name; }
    [[nodiscard]] const Shares &shares() const { return m_shares; }

private:
    struct Lane
    {
        std::deque<Job> waiting;
        int running = 0;
    };

    void work();
    void runTaken(const std::string &key, Job &job);
    // The next job by turn among keys below their running share, preferred keys first; false
    // when none may run.
    bool takeNext(std::string &key, Job &job);
    bool takeFrom(std::deque<std::string> &turns, std::string &key, Job &job);
    void forget(const std::string &key);

    std::string m_name;
    Shares m_shares;
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_idle;
    std::unordered_map<std::string, Lane> m_lanes;
    std::deque<std::string> m_turns; // keys with waiting jobs, next turn first
    std::deque<std::string> m_preferredTurns; // the same for preferred keys
    std::size_t m_waiting = 0;
    int m_running = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace zubd
