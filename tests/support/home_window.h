#pragma once
// The home screen as the program shows it: a window with the root's
// navigation stack and message area, and the home screen of one
// organisation at the stack's base.
#include "core/json.h"
#include "core/navigation.h"
#include "home/desktop_shell.h"
#include "home/home.h"
#include "support/wait.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

namespace testing {

// The owner's own business among `organizations` (not a demo, not the
// personal workspace); null when there is none.
inline kwantel::Json ownBusiness(const kwantel::Json& organizations) {
    for (const kwantel::Json& o : organizations)
        if (o.value("role", "") == "OWNER" && !o.value("is_demo", false) &&
            o.value("legal_form", "") != "PERSONAL_PILOT")
            return o;
    return nullptr;
}

struct HomeWindow {
    std::unique_ptr<QWidget> window;
    kwantel::Navigator* root = nullptr;
    QPointer<kwantel::Home> home;

    // Shows the home of `organization` in an active window of `size`, wide
    // enough for the shell; false with a reason on failure. `onSignedOut`
    // is what the root does after a sign-out.
    bool show(
        kwantel::Api& api, const kwantel::Json& organization, QSize size, QString* error,
        std::function<void()> onSignedOut = [] {}) {
        home = new kwantel::Home(api, organization, std::move(onSignedOut));
        if (!showBase(home, size, error))
            return false;
        if (!testing::waitFor([this] { return home && home->shell() != nullptr; })) {
            *error = QStringLiteral("no wide shell");
            return false;
        }
        return true;
    }

    // Shows `base` at the base of the root's stack in an active window of
    // `size`, as the program shows a screen of its own (the office, the
    // sign-up); false with a reason on failure.
    bool showBase(QWidget* base, QSize size, QString* error) {
        window = std::make_unique<QWidget>();
        window->setObjectName(QStringLiteral("rootWindow"));
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        root = new kwantel::Navigator(window.get());
        layout->addWidget(root);
        new kwantel::Messenger(window.get());
        window->resize(size);
        root->setBase(base);
        window->show();
        QApplication::setActiveWindow(window.get());
        if (!QTest::qWaitForWindowActive(window.get(), testing::waitBudget())) {
            *error = QStringLiteral("the window did not become active");
            return false;
        }
        return true;
    }

    kwantel::DesktopShell* shell() const { return home ? home->shell() : nullptr; }

    // Shows section `id` and gives its stack once its first page is there.
    kwantel::Navigator* openSection(const QString& id) {
        shell()->open(id);
        kwantel::Navigator* stack = nullptr;
        (void)testing::waitFor([&] {
            stack = shell()->builtNavigator(id);
            return stack && stack->base() && stack->base()->isVisible();
        });
        return stack;
    }

    // The dialogs of the window first, then the window with its pages.
    void close() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != window.get() && w->isVisible() && qobject_cast<QDialog*>(w))
                static_cast<QDialog*>(w)->reject();
        window.reset();
        root = nullptr;
    }
};

} // namespace testing
