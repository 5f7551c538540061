#pragma once
// The one kind of coroutine of the app library: `Task<T>`, bound to what it
// belongs to, so that no line of a screen runs after the screen has gone.
//
// A task is bound when it starts, by its parameters:
//   - a coroutine is bound to every QObject it takes by reference or by
//     pointer: a member coroutine of a QObject (a screen, card, dialog) to
//     that object, a free coroutine or a coroutine lambda to the screen it is
//     handed (`[](TeamPage* self) -> Task<> {...}(this)` is bound to the
//     page). A class whose coroutines end in a failure of their own when it
//     goes (the service client) says `using UnboundTasks = void;`. A
//     coroutine that runs an object which goes by itself when done (a
//     dialog, a pushed page) does not take it as a parameter: a plain
//     function sets it up and returns a coroutine that awaits its result;
//   - a coroutine lambda gets what it reaches through its parameters: it
//     captures nothing, unless it takes a `Guard` (an action's body), which
//     binds it to the screen whose members it captures;
//   - every `Guard` among its parameters binds it too: an action's body
//     (`act([this](Guard) -> Task<> {...})`) is bound to its screen, and a
//     load's guard also goes stale once a newer load has started, so only
//     the newest answer applies.
// Every `co_await` inside a bound task, whatever it awaits (a request, work
// on a worker, a dialog, a page it opened, another task), checks the binding
// when it resumes: when the object has gone or the load was superseded, the
// await throws `Abandoned` instead of giving its result. The body ends there
// quietly; `runAction` and `Screen::reload` swallow `Abandoned`, and a task
// that nobody awaits drops it. Nothing after such an await runs but the
// destructors of the body's locals and a `catch (...)` (which must therefore
// not touch the screen: catch `Abandoned` first and rethrow it).
//
// Code that must go on after its screen has gone (a sign-out, the upload of
// the remaining files) is a free coroutine that takes what it needs by value
// (a `QPointer` is no binding), never a member of the screen.
//
// Tasks start at once (as QCoro's do) and hand their result to the one
// coroutine that awaits them. A task can be turned into a `QCoro::Task`
// (for code outside the app library that stores one).
#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <array>
#include <concepts>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace kwantel {

// Thrown by an await of a bound task whose binding has gone stale. Not a
// Failure: nobody shows it.
struct Abandoned {};

// Only the newest of overlapping loads may apply its answer: each load takes
// a ticket, and a ticket is current until the next one is taken.
class Generation {
  public:
    Generation() : counter_(std::make_shared<int>(0)) {}
    int next() { return ++*counter_; }
    bool current(int ticket) const { return *counter_ == ticket; }
    // Makes every ticket taken so far stale.
    void invalidate() { ++*counter_; }

  private:
    friend class Guard;
    std::shared_ptr<int> counter_;
};

// What a task is bound to: an owner that may go, and for a load the ticket
// that a newer load makes stale.
class Guard {
  public:
    Guard() = default;
    explicit Guard(const QObject* owner) : owner_(owner), watched_(owner != nullptr) {}
    Guard(const QObject* owner, const Generation& generation, int ticket)
        : owner_(owner), watched_(owner != nullptr), counter_(generation.counter_), ticket_(ticket) {}

    // True while the owner lives and the ticket is current.
    bool ok() const { return (!watched_ || owner_) && (!counter_ || *counter_ == ticket_); }
    // Throws Abandoned unless ok().
    void check() const {
        if (!ok())
            throw Abandoned{};
    }
    bool binds() const { return watched_ || counter_; }

  private:
    QPointer<const QObject> owner_;
    bool watched_ = false;
    std::shared_ptr<int> counter_;
    int ticket_ = 0;
};

// `fn` made to do nothing once `owner` has gone: for a callback that the
// owner hands to a screen or card which may call it later.
template <typename Fn> auto whileAlive(const QObject* owner, Fn fn) {
    return [alive = Guard(owner), fn = std::move(fn)](auto&&... args) {
        if (alive.ok())
            fn(std::forward<decltype(args)>(args)...);
    };
}

template <typename T = void> class Task;

namespace task_detail {
struct BindTo {
    Guard guard;
};
} // namespace task_detail

// `co_await bindTo(guard)` binds the running task to `guard` too, from here
// on (a load that takes its own ticket); it ends the task at once when the
// guard is stale already.
inline task_detail::BindTo bindTo(Guard guard) {
    return {std::move(guard)};
}

namespace task_detail {

// The guards a task is bound to (its object and at most a few guards).
class Binding {
  public:
    void add(Guard guard) {
        if (!guard.binds())
            return;
        Q_ASSERT(count_ < guards_.size());
        if (count_ < guards_.size())
            guards_[count_++] = std::move(guard);
        else
            guards_.back() = std::move(guard);
    }
    bool ok() const {
        for (std::size_t i = 0; i < count_; ++i)
            if (!guards_[i].ok())
                return false;
        return true;
    }

  private:
    std::array<Guard, 6> guards_;
    std::size_t count_ = 0;
};

// A QObject the coroutine takes by reference or by pointer (the object of a
// member coroutine among them) binds it, unless its class says
// `UnboundTasks`; a QPointer binds nothing. The class must be known where
// the coroutine is written (include its header): only then can its task be
// bound to it.
template <typename O> constexpr bool bindsTo() {
    if constexpr (!std::is_class_v<O>) {
        return false;
    } else {
        static_assert(
            requires { sizeof(O); },
            "a coroutine takes a class it cannot see: include its header, so that the task binds to it");
        return std::is_base_of_v<QObject, O> && !requires {
            typename O::UnboundTasks;
        };
    }
}

template <typename A> void bindObject(Binding& binding, A& arg) {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_pointer_v<D>) {
        if constexpr (bindsTo<std::remove_cv_t<std::remove_pointer_t<D>>>())
            if (arg)
                binding.add(Guard(static_cast<const QObject*>(arg)));
    } else if constexpr (bindsTo<D>()) {
        binding.add(Guard(static_cast<const QObject*>(std::addressof(arg))));
    }
}

template <typename A> void bindGuard(Binding& binding, A& arg) {
    if constexpr (std::is_same_v<std::remove_cvref_t<A>, Guard>)
        binding.add(arg);
}

// The awaiter of anything a task may await: QCoro's (a QFuture, a
// QNetworkReply, a QCoro::Task), one with `operator co_await`, or an awaiter.
template <typename A> decltype(auto) awaiterOf(A& awaitable) {
    using D = std::remove_cvref_t<A>;
    if constexpr (requires { typename QCoro::detail::awaiter_type<D>::type; })
        return typename QCoro::detail::awaiter_type<D>::type{awaitable};
    else if constexpr (requires { std::move(awaitable).operator co_await(); })
        return std::move(awaitable).operator co_await();
    else if constexpr (requires { operator co_await(std::move(awaitable)); })
        return operator co_await(std::move(awaitable));
    else
        return static_cast<A&>(awaitable);
}

// Awaits `A` for a bound task: the result only while the binding holds.
template <typename A> class BoundAwait {
  public:
    template <typename Arg>
    BoundAwait(const Binding& binding, Arg&& awaitable)
        : binding_(binding), awaitable_(std::forward<Arg>(awaitable)), awaiter_(awaiterOf(awaitable_)) {}
    BoundAwait(const BoundAwait&) = delete;
    BoundAwait& operator=(const BoundAwait&) = delete;

    bool await_ready() { return awaiter_.await_ready(); }
    template <typename P> auto await_suspend(std::coroutine_handle<P> waiting) {
        return awaiter_.await_suspend(waiting);
    }
    decltype(auto) await_resume() {
        if (!binding_.ok())
            throw Abandoned{};
        return awaiter_.await_resume();
    }

  private:
    using AwaiterOf = decltype(awaiterOf(std::declval<A&>()));
    // An awaitable that is its own awaiter is referred to where it is kept.
    using AwaiterHeld =
        std::conditional_t<std::is_lvalue_reference_v<AwaiterOf>, AwaiterOf, std::remove_cvref_t<AwaiterOf>>;
    const Binding& binding_;
    A awaitable_; // the awaited value itself, or a reference to a named one
    AwaiterHeld awaiter_;
};

class PromiseBase {
  public:
    template <typename... Args> explicit PromiseBase(Args&... args) {
        (bindObject(binding_, args), ...);
        (bindGuard(binding_, args), ...);
    }

    // The frames are allocated here, so that the sanitizer run can name
    // those of requests a test abandons at its end (never resumed).
    [[gnu::noinline]] static void* operator new(std::size_t size) { return ::operator new(size); }
    [[gnu::noinline]] static void operator delete(void* frame, std::size_t size) noexcept {
        ::operator delete(frame, size);
    }

    std::suspend_never initial_suspend() const noexcept { return {}; }

    struct FinalAwait {
        bool await_ready() const noexcept { return false; }
        template <typename P> std::coroutine_handle<> await_suspend(std::coroutine_handle<P> done) noexcept {
            PromiseBase& promise = done.promise();
            if (promise.waiting_)
                return promise.waiting_;
            if (promise.detached_)
                done.destroy();
            return std::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };
    FinalAwait final_suspend() const noexcept { return {}; }

    void unhandled_exception() { failure_ = std::current_exception(); }

    struct BindNow {
        bool await_ready() const noexcept { return true; }
        void await_suspend(std::coroutine_handle<>) const noexcept {}
        void await_resume() const {
            if (!ok)
                throw Abandoned{};
        }
        bool ok = true;
    };
    BindNow await_transform(BindTo bind) {
        binding_.add(std::move(bind.guard));
        return BindNow{binding_.ok()};
    }

    template <typename A> auto await_transform(A&& awaitable) {
        // An rvalue is kept in the await itself; a named value is referred to.
        using Held = std::conditional_t<std::is_lvalue_reference_v<A>, A, std::remove_cvref_t<A>>;
        return BoundAwait<Held>(binding_, std::forward<A>(awaitable));
    }

    void setWaiting(std::coroutine_handle<> waiting) { waiting_ = waiting; }
    void detach() { detached_ = true; }

  protected:
    void rethrowFailure() const {
        if (failure_)
            std::rethrow_exception(failure_);
    }

  private:
    Binding binding_;
    std::coroutine_handle<> waiting_;
    std::exception_ptr failure_;
    bool detached_ = false;
};

template <typename T> class Promise final : public PromiseBase {
  public:
    using PromiseBase::PromiseBase;
    Task<T> get_return_object() noexcept;
    template <typename V> void return_value(V&& value) { value_.emplace(std::forward<V>(value)); }
    T result() {
        rethrowFailure();
        return std::move(*value_);
    }

  private:
    std::optional<T> value_;
};

template <> class Promise<void> final : public PromiseBase {
  public:
    using PromiseBase::PromiseBase;
    Task<void> get_return_object() noexcept;
    void return_void() noexcept {}
    void result() { rethrowFailure(); }
};

} // namespace task_detail

template <typename T> class Task {
  public:
    using promise_type = task_detail::Promise<T>;
    using value_type = T;

    Task() noexcept = default;
    explicit Task(std::coroutine_handle<promise_type> coroutine) noexcept : coroutine_(coroutine) {}
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    Task(Task&& other) noexcept : coroutine_(std::exchange(other.coroutine_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            release();
            coroutine_ = std::exchange(other.coroutine_, {});
        }
        return *this;
    }
    ~Task() { release(); }

    bool isReady() const { return !coroutine_ || coroutine_.done(); }

    struct Awaiter {
        std::coroutine_handle<promise_type> coroutine;
        bool await_ready() const noexcept { return !coroutine || coroutine.done(); }
        void await_suspend(std::coroutine_handle<> waiting) noexcept {
            coroutine.promise().setWaiting(waiting);
        }
        T await_resume() { return coroutine.promise().result(); }
    };
    Awaiter operator co_await() const& noexcept { return Awaiter{coroutine_}; }
    Awaiter operator co_await() const&& noexcept { return Awaiter{coroutine_}; }

    // The same task as a QCoro::Task, for code that stores one.
    operator QCoro::Task<T>() && { return asQCoro(std::move(*this)); }

  private:
    static QCoro::Task<T> asQCoro(Task task) {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            co_return co_await std::move(task);
    }
    // A finished task's frame goes with the task; an unfinished one goes by
    // itself when it finishes.
    void release() {
        if (!coroutine_)
            return;
        if (coroutine_.done())
            coroutine_.destroy();
        else
            coroutine_.promise().detach();
        coroutine_ = {};
    }

    std::coroutine_handle<promise_type> coroutine_;
};

namespace task_detail {
template <typename T> Task<T> Promise<T>::get_return_object() noexcept {
    return Task<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}
inline Task<void> Promise<void>::get_return_object() noexcept {
    return Task<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}
} // namespace task_detail

} // namespace kwantel
