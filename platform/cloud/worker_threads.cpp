/*
 * Runs queued tasks on up to limit_ threads that are created on demand. start queues a task under
 * mutex_ and wakes one waiter. serve takes tasks in FIFO order until stopping_ is set and the
 * queue is empty. waitForDone sets stopping_, then joins the threads.
 */
#include "worker_threads.h"

#include <algorithm>

namespace cloud {

WorkerThreads::WorkerThreads(int count) : limit_(static_cast<std::size_t>(std::max(count, 1))) {}

WorkerThreads::~WorkerThreads() { waitForDone(); }

void WorkerThreads::start(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            tasks_.push_back(std::move(task));
            // A thread is added only when tasks outnumber idle threads; with one idle thread and
            // one queued task, none is added.
            if (idle_ < tasks_.size() && threads_.size() < limit_) threads_.emplace_back([this] { serve(); });
            wake_.notify_one();
            return;
        }
    }
    task();  // ending: nobody is left to run it
}

void WorkerThreads::waitForDone() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        threads.swap(threads_);
    }
    wake_.notify_all();
    for (std::thread& t : threads) t.join();
}

void WorkerThreads::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        --idle_;
        if (tasks_.empty()) return;  // stopping, and nothing left to run
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
        task = nullptr;  // what it holds goes before the next wait
        lock.lock();
    }
}

}  // namespace cloud
