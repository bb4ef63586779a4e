#pragma once

// Runs a coroutine to its end on the event loop and gives its result, or rethrows
// what it threw. (QCoro's own waitFor never returns when the task throws.)

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <stdexcept>

#include "wait.h"

template <class T>
T runTask(QCoro::Task<T> task, int timeoutMs = 30000) {
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto drive = [&]() -> QCoro::Task<> {
        try {
            result = co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto running = drive();
    if (!waitUntil([&] { return done; }, timeoutMs)) throw std::runtime_error("the task did not finish in time");
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}

inline void runTask(QCoro::Task<> task, int timeoutMs = 30000) {
    runTask(
        [&]() -> QCoro::Task<bool> {
            co_await std::move(task);
            co_return true;
        }(),
        timeoutMs);
}
