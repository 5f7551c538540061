#pragma once
// One document opening at a time per screen. A list that opens a document
// from a row (the books first ask the archive for the row's record; every
// list then pushes the viewer and waits until it closes) keeps one
// OneOpening and opens through it: a second click, a double click or Enter
// on a row while an opening is under way is ignored, so one viewer opens,
// not two, and the service is asked once.
//
//     opening_.run([this, ref] { return openDocument(this, api_, orgId_, ref); });
//
// The flag is shared with the running opening, so the screen may go first.
#include "core/task.h"
#include <QScopeGuard>

#include <memory>

namespace kwantel {

class OneOpening {
  public:
    // Whether an opening is under way.
    bool running() const { return *running_; }

    // Calls `open()` (a function giving a Task<>) and waits for its
    // task, unless an opening is under way: then gives false at once and
    // calls nothing. The check is made when run() is called, before the
    // caller's next event. A failure of the task reaches the awaiter; the
    // opening is over either way. Bind a lambda with captures to a variable
    // before `co_await run(...)` (see app/README.md).
    template <typename Open> Task<bool> run(Open open) { return runOpening(running_, std::move(open)); }

  private:
    template <typename Open> static Task<bool> runOpening(std::shared_ptr<bool> running, Open open) {
        if (*running)
            co_return false;
        *running = true;
        const auto over = qScopeGuard([running] { *running = false; });
        co_await open();
        co_return true;
    }

    std::shared_ptr<bool> running_ = std::make_shared<bool>(false);
};

} // namespace kwantel
