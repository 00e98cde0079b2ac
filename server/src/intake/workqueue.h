#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zubd {

// A fixed set of threads taking jobs from a queue of bounded length. A job that finds the
// queue full is refused at once rather than left waiting, so the caller can answer "busy".
class WorkQueue
{
public:
    // `niceness` above 0 lowers the threads' scheduling priority, so that long CPU-bound jobs
    // yield to the quick requests of other queues.
    WorkQueue(std::string name, int threads, std::size_t capacity, int niceness = 0);
    ~WorkQueue();
    WorkQueue(const WorkQueue &) = delete;
    WorkQueue &operator=(const WorkQueue &) = delete;

    // False when the queue is full or shutting down.
    bool trySubmit(std::function<void()> job);
    // Whether a job submitted now would be accepted.
    [[nodiscard]] bool hasRoom() const;
    // Runs what is queued, then joins the threads.
    void shutdown();

    [[nodiscard]] const std::string &name() const { return m_name; }

private:
    void work(int niceness);

    std::string m_name;
    std::size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace zubd
