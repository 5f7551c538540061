#pragma once
// Slow work away from the GUI thread: `onWorker(work)` runs `work` on the
// shared thread pool and resumes the caller on its own thread with the
// result. `work` must not touch widgets; what it captures, it owns.
#include "core/task.h"
#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <type_traits>

namespace kwantel {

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
    if (*failure)
        std::rethrow_exception(*failure);
    co_return std::move(*done);
}

} // namespace kwantel
