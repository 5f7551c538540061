#pragma once
// The one way a screen runs a request: `runAction` marks the screen busy,
// runs the body, clears the busy state on every way out and sends a failure
// to the screen's error line or snack bar. The body takes the `Guard` of its
// owner and so is bound to it (core/task.h): when the owner has gone
// meanwhile, the body ends quietly at its next await, and so does a bound
// coroutine that awaits the action.
#include "core/errors.h"
#include "core/task.h"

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
template <typename Body> Task<bool> runAction(QObject* owner, ActionUi ui, Body body) {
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
    [](QObject* o, ActionUi u, Body b) -> Task<> {
        co_await runAction(o, std::move(u), std::move(b));
    }(owner, std::move(ui), std::move(body));
}

} // namespace kwantel
