#pragma once
// For a check that something did NOT happen: lets the event loop run until
// a zero-timer posted now has fired, so every event already queued (a
// delivered answer, a deferred close) has been handled.
#include "support/wait.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QObject>
#include <QTest>
#include <QTimer>
#include <QWidget>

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

// True once no request of the service client `api` is under way: each
// answer has been read and the code that awaited it has run on (the client
// lets a reply go only after that). Wait on it once a request has been seen
// to arrive; before the first request it is trivially true.
inline bool noRequestUnderWay(const QObject& api) {
    return api.findChildren<QNetworkReply*>().isEmpty();
}

// Waits until the layout has given `widget` its size. A widget that was
// just shown is laid out by a later event; a click before that lands on an
// empty rectangle and does nothing. Wait on this before clicking a widget
// that a load has just made.
inline bool laidOut(const QWidget* widget) {
    return testing::waitFor([widget] { return !widget->rect().isEmpty(); });
}

} // namespace testing
