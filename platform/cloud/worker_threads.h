#pragma once

// A small set of worker threads that run the tasks given to them, in the order given.
//
// Unlike QThreadPool's threads, which are detached, these are joined: when
// waitForDone() returns, every thread has ended, the thread-exit cleanup of the
// libraries it used included. That matters for the threads that talk to a store's
// server: libpq's TLS leaves OpenSSL state in each thread that used it, freed only as
// the thread ends, and a detached thread still ending while the process exits leaves
// that state behind (a leak report at exit, or an exit racing the cleanup).

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace cloud {

class WorkerThreads {
public:
    // At most `count` threads, started as the tasks need them and kept until the end.
    explicit WorkerThreads(int count);
    ~WorkerThreads();  // waitForDone()
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Queues `task`; after waitForDone() has begun, it is run on the calling thread.
    void start(std::function<void()> task);
    // Runs what is queued, then ends and joins every thread. Not from a task.
    void waitForDone();

private:
    void serve();

    const std::size_t limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace cloud
