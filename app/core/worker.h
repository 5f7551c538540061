#pragma once
// Slow work away from the GUI thread: `onWorker(work)` runs `work` on the
// shared thread pool and resumes the caller on its own thread with the
// result. `work` must not touch widgets; what it captures, it owns.
//
// The result (or the work's exception) is always handed back on a later
// turn of the caller's event loop, never inside the call that started the
// work, even when the work was done before it was awaited: what the caller
// does between starting the work and awaiting it (showing that it is busy,
// keeping the rows it shows) comes first, on a fast machine and a loaded one.
#include "core/task.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>

#include <coroutine>
#include <exception>
#include <memory>
#include <type_traits>

namespace kwantel {

namespace detail {
// Resumes the awaiting coroutine from the event loop of its thread, on its
// next turn. (Awaiting a finished future resumes at once.)
struct NextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const {
        QTimer::singleShot(0, [waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept {}
};
} // namespace detail

template <typename Work> Task<std::invoke_result_t<Work>> onWorker(Work work) {
    using Result = std::invoke_result_t<Work>;
    auto promise = std::make_shared<QPromise<std::shared_ptr<Result>>>();
    QFuture<std::shared_ptr<Result>> future = promise->future();
    promise->start();
    auto failure = std::make_shared<std::exception_ptr>();
    QThreadPool::globalInstance()->start([promise, failure, work = std::move(work)]() mutable {
        std::shared_ptr<Result> result;
        try {
            result = std::make_shared<Result>(work());
        } catch (...) {
            *failure = std::current_exception();
        }
        promise->addResult(std::move(result));
        promise->finish();
    });
    std::shared_ptr<Result> done = co_await future;
    co_await detail::NextTurn{};
    if (*failure)
        std::rethrow_exception(*failure);
    co_return std::move(*done);
}

} // namespace kwantel
