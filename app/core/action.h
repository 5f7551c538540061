#pragma once
// The one way a screen runs a request: `runAction` marks the screen busy,
// runs the body, clears the busy state on every way out and sends a failure
// to the screen's error line or snack bar. Inside the body every await goes
// through the `Guard` it is given: when the screen has gone meanwhile (or,
// for a load, a newer load has started), the guard ends the body quietly
// instead of returning, so the body never touches a dead or stale screen.
#include "core/errors.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace kwantel {

// Thrown by a guard when what it guards is gone or superseded. Not a
// Failure: nobody shows it, `runAction` swallows it.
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

// Awaits tasks for one owner; see the comment at the top.
class Guard {
  public:
    Guard() = default;
    explicit Guard(const QObject* owner) : owner_(owner), watched_(owner != nullptr) {}
    // A guard that is also stale once `generation` moves past `ticket`.
    Guard(const QObject* owner, const Generation& generation, int ticket)
        : owner_(owner), watched_(owner != nullptr), counter_(generation.counter_), ticket_(ticket) {}

    // True while the owner lives and the ticket is current.
    bool ok() const { return (!watched_ || owner_) && (!counter_ || *counter_ == ticket_); }
    // Throws Abandoned unless ok().
    void check() const {
        if (!ok())
            throw Abandoned{};
    }

    template <typename T> QCoro::Task<T> operator()(QCoro::Task<T> task) const {
        const Guard self = *this;
        if constexpr (std::is_void_v<T>) {
            try {
                co_await std::move(task);
            } catch (...) {
                self.check(); // a failure of a gone screen is nobody's business
                throw;
            }
            self.check();
        } else {
            std::optional<T> value;
            try {
                value.emplace(co_await std::move(task));
            } catch (...) {
                self.check();
                throw;
            }
            self.check();
            co_return std::move(*value);
        }
    }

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

// Where an action shows that it runs and what went wrong.
struct ActionUi {
    // Disabled while the action runs, enabled again after (when still there).
    QList<QPointer<QWidget>> disable;
    // Called with true before the body and false after it, on every way out,
    // only while the owner lives (the screen's busy counter, a spinner).
    std::function<void(bool)> busy;
    // Receives the printed failure; empty means the snack bar of the owner.
    std::function<void(const QString&)> error;
    // Receives the printed failure as a wording that follows language
    // changes; used instead of `error` when set and no `message` is given.
    std::function<void(std::function<QString()>)> errorWording;
    // Turns a failure into the text to show, when the screen has its own
    // texts for some failures; empty means the printed form.
    std::function<QString(const std::exception&)> message;
    // Called once the action has ended, whatever the outcome, while the
    // owner lives (a re-render).
    std::function<void()> done;
    // A screen's action leaves an earlier failure in the error line when it
    // starts (instead of clearing it).
    bool keepError = false;
};

namespace action {
// Shows `text` in the message area nearest to `owner`.
void say(QObject* owner, const QString& text);
// Calls `ui.error` or the snack bar with the text for `e`.
void report(QObject* owner, const ActionUi& ui, const std::exception& e);
// Sets or clears the busy state of `ui`. The keyboard focus stays where the
// user left it: a focused control that this disables keeps it (its window
// holds it meanwhile) instead of passing it on to the next control.
void setBusy(const ActionUi& ui, bool on);
} // namespace action

// Runs `body(guard)` for `owner` as described at the top; gives true when the
// body finished without a failure. `body` is taken by value and lives in this
// coroutine's frame until the body ends.
template <typename Body> QCoro::Task<bool> runAction(QObject* owner, ActionUi ui, Body body) {
    const Guard guard(owner);
    QPointer<QObject> self(owner);
    action::setBusy(ui, true);
    bool ok = false;
    try {
        co_await body(guard);
        ok = true;
    } catch (const Abandoned&) {
    } catch (const std::exception& e) {
        if (self)
            action::report(owner, ui, e);
    } catch (...) {
        if (self)
            action::report(owner, ui, Failure(QStringLiteral("?")));
    }
    if (self) {
        action::setBusy(ui, false);
        if (ui.done)
            ui.done();
    }
    co_return ok;
}

// The same, started and not waited for (for a click); never throws.
template <typename Body> void startAction(QObject* owner, ActionUi ui, Body body) {
    [](QObject* o, ActionUi u, Body b) -> QCoro::Task<> {
        co_await runAction(o, std::move(u), std::move(b));
    }(owner, std::move(ui), std::move(body));
}

} // namespace kwantel
