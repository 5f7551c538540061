#pragma once
// Runs a coroutine to completion by spinning the event loop, and rethrows its
// exception. (QCoro's own waitFor hangs when the task throws.)
#include "core/task.h"
#include <QCoreApplication>

#include <QCoroTask>
#include <QElapsedTimer>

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

template <typename T> void spin(Outcome<T>& out, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!out.done) {
        if (timer.elapsed() > timeoutMs)
            throw std::runtime_error("task did not finish in time");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    if (out.error)
        std::rethrow_exception(out.error);
}
} // namespace detail

template <typename T> T runTask(QCoro::Task<T> task, int timeoutMs = 10000) {
    detail::Outcome<T> out;
    auto driver = detail::drive(std::move(task), &out);
    detail::spin(out, timeoutMs);
    return std::move(*out.value);
}

inline void runTask(QCoro::Task<> task, int timeoutMs = 10000) {
    detail::Outcome<detail::Unit> out;
    auto driver = detail::driveVoid(std::move(task), &out);
    detail::spin(out, timeoutMs);
}

// The same for a task of the app library.
template <typename T> T runTask(kwantel::Task<T> task, int timeoutMs = 10000) {
    return runTask(QCoro::Task<T>(std::move(task)), timeoutMs);
}

inline void runTask(kwantel::Task<> task, int timeoutMs = 10000) {
    runTask(QCoro::Task<>(std::move(task)), timeoutMs);
}

} // namespace testing
