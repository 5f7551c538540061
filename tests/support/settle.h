#pragma once
// For a check that something did NOT happen: lets the event loop run until
// a zero-timer posted now has fired, so every event already queued (a
// delivered answer, a deferred close) has been handled.
#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <memory>

namespace testing {

inline bool settle() {
    auto ran = std::make_shared<bool>(false);
    QTimer::singleShot(0, [ran] { *ran = true; });
    for (int i = 0; i < 1000 && !*ran; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    return *ran;
}

} // namespace testing
