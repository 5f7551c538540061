#pragma once
// Runs a coroutine to completion by spinning the event loop, and rethrows its
// exception. (QCoro's own waitFor hangs when the task throws.) It waits as
// long as the one wait of the tests (support/wait.h) before it gives up; a
// time of the caller's only lengthens that.
#include "core/task.h"
#include "support/wait.h"
#include <QCoreApplication>

#include <QCoroTask>
#include <QElapsedTimer>

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>

namespace testing {

namespace detail {
template <typename T> struct Outcome {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};
struct Unit {};

template <typename T, typename Awaited> QCoro::Task<> drive(Awaited task, Outcome<T>* out) {
    try {
        out->value.emplace(co_await std::move(task));
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

inline QCoro::Task<> driveVoid(QCoro::Task<> task, Outcome<Unit>* out) {
    try {
        co_await std::move(task);
        out->value.emplace();
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

// Spins with no pause between passes (the wait pauses), so that a
// benchmark that runs a task measures the task.
template <typename T> void spin(Outcome<T>& out, int atLeastMs) {
    const qint64 budget = std::max(atLeastMs, testing::waitBudget());
    QElapsedTimer timer;
    timer.start();
    while (!out.done) {
        if (timer.elapsed() > budget)
            throw std::runtime_error("task did not finish in time");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    if (out.error)
        std::rethrow_exception(out.error);
}
} // namespace detail

template <typename T> T runTask(QCoro::Task<T> task, int atLeastMs = 0) {
    detail::Outcome<T> out;
    auto driver = detail::drive(std::move(task), &out);
    detail::spin(out, atLeastMs);
    return std::move(*out.value);
}

inline void runTask(QCoro::Task<> task, int atLeastMs = 0) {
    detail::Outcome<detail::Unit> out;
    auto driver = detail::driveVoid(std::move(task), &out);
    detail::spin(out, atLeastMs);
}

// The same for a task of the app library.
template <typename T> T runTask(kwantel::Task<T> task, int atLeastMs = 0) {
    return runTask(QCoro::Task<T>(std::move(task)), atLeastMs);
}

inline void runTask(kwantel::Task<> task, int atLeastMs = 0) {
    runTask(QCoro::Task<>(std::move(task)), atLeastMs);
}

} // namespace testing
