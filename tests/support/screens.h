#pragma once
// Helpers for driving screens: finding a widget that must be there, and
// pushing a page while recording what it closes with.
#include "core/api.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "support/fake_service.h"
#include "support/wait.h"

#include "core/task.h"
#include <QApplication>
#include <QCoreApplication>
#include <QCoroTask>
#include <QDialog>
#include <QNetworkReply>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

namespace testing {

// The child named `name`; a missing one ends the test program with its name.
template <typename T> T* child(const QObject* parent, const QString& name) {
    T* found = parent->findChild<T*>(name);
    if (!found)
        qFatal("no widget named %s", qPrintable(name));
    return found;
}

// A fake service, a client of it and a shown navigator with a blank base,
// for the tests of one screen; English while open, Dutch again after.
struct ScreenBench {
    std::unique_ptr<FakeService> service;
    std::unique_ptr<kwantel::Api> api;
    std::unique_ptr<kwantel::Navigator> nav;

    void openBench(QSize size, const QString& webOrigin = QStringLiteral("https://app.kwantel.test")) {
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en);
        service = std::make_unique<FakeService>();
        api = std::make_unique<kwantel::Api>(service->baseUrl(), webOrigin);
        nav = std::make_unique<kwantel::Navigator>();
        nav->setBase(new QWidget);
        nav->resize(size);
        nav->QWidget::show();
    }
    void closeBench() {
        nav.reset();
        api.reset();
        service.reset();
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::nl);
    }
};

// Sends a request of its own and sets `*done` once it is answered or
// refused: the fake answers in the order asked, so the answer of an earlier
// request that is not held has arrived by then.
inline kwantel::Task<> probe(kwantel::Api& api, bool* done) {
    try {
        co_await api.request(QStringLiteral("/probe"));
    } catch (...) {
    }
    *done = true;
}

// Waits until a request of its own is answered (see probe) and the answers
// that came before it are handled; false when the wait ran out.
inline bool answered(kwantel::Api& api) {
    bool done = false;
    probe(api, &done);
    if (!testing::waitFor([&done] { return done; }))
        return false;
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    return true;
}

// The modal dialog named `name`, once it is the active modal widget; none
// when it did not show within the wait.
inline QDialog* waitForDialog(const QString& name) {
    QDialog* found = nullptr;
    const bool shown = testing::waitFor([&] {
        found = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        return found && found->objectName() == name;
    });
    return shown ? found : nullptr;
}

// The push button in `parent` that reads `text`, or none.
inline QPushButton* buttonWithText(QWidget* parent, const QString& text) {
    for (auto* b : parent->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Lets the held answers of a route go (every held answer when `path` is
// empty) and waits until each is written and read by `api`, and the code
// that awaited it has run on; false when the wait ran out.
inline bool releaseAndRead(FakeService& service, kwantel::Api& api, const QByteArray& method = {},
                           const QString& path = {}) {
    const int target = service.delivered() + service.held(method, path);
    service.release(method, path);
    const bool done = testing::waitFor(
        [&] { return service.delivered() >= target && api.findChildren<QNetworkReply*>().isEmpty(); });
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    return done;
}

// Runs `fn` on the modal dialog named `name` once it shows (a dialog that
// its opener waits for).
inline void whenDialog(QObject* owner, const QString& name, std::function<void(QDialog*)> fn) {
    QTimer::singleShot(0, owner, [owner, name, fn] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != name) {
            whenDialog(owner, name, fn);
            return;
        }
        fn(dialog);
    });
}

struct Pushed {
    QVariant result;
    bool closed = false;
};

// Pushes `page` and records its result in `out` once it closes (the page
// goes as it closes, so it is held, not bound to).
inline kwantel::Task<> pushAndRecord(kwantel::Navigator* navigator, QPointer<kwantel::Page> page,
                                     Pushed* out) {
    out->result = co_await navigator->push(page);
    out->closed = true;
}

} // namespace testing
