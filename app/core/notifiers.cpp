/*
 * Keeps process-wide counters as function-local statics, each made on its first call, and ties one
 * count to an owner's lifetime.
 */
#include "core/notifiers.h"

namespace kwantel {

Counter& onboarding::accountChanged() {
    static Counter counter;
    return counter;
}

Counter& desktop_shell::wideShell() {
    static Counter counter;
    return counter;
}

void desktop_shell::holdWideLayout(QObject* owner) {
    wideShell().raise();
    QObject::connect(owner, &QObject::destroyed, [] { wideShell().lower(); });
}

} // namespace kwantel
