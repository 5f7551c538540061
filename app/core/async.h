#pragma once
// A one-shot result that a coroutine can await. Completing it resumes the
// waiter from the event loop, never from inside the caller (so a page that
// completes while being destroyed does not run its pusher's code there).
#include "core/task.h"

#include <QTimer>

#include <coroutine>
#include <memory>
#include <optional>

namespace kwantel {

template <typename T> class Completer {
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };

  public:
    Completer() : state_(std::make_shared<State>()) {}

    bool done() const { return state_->value.has_value(); }

    void complete(T value) {
        if (state_->value)
            return;
        state_->value.emplace(std::move(value));
        if (auto waiter = std::exchange(state_->waiter, {}))
            QTimer::singleShot(0, [waiter] { waiter.resume(); });
    }

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->value.has_value(); }
        void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
        T await_resume() { return std::move(*state->value); }
    };
    Awaiter operator co_await() const { return Awaiter{state_}; }

  private:
    std::shared_ptr<State> state_;
};

// The value given to `completer`, awaited by a task bound to nothing: what a
// plain function returns once it has set up something that goes by itself
// when it is done (a dialog, a pushed page), which a coroutine taking it
// would be bound to.
template <typename T> Task<T> resultOf(Completer<T> completer) {
    co_return co_await completer;
}

} // namespace kwantel
