#pragma once
// The wide home against the stand-in service, as the program shows it: a
// window with the root's navigation stack and message area, the home screen
// of the owner's business at its base, its shell with the sections.
#include "core/desktop_shell.h"
#include "core/home.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "support/local_stand_in.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace testing {

struct WideHome {
    LocalStandIn local;
    kwantel::Json organization;
    std::unique_ptr<QWidget> window;
    kwantel::Navigator* root = nullptr;
    kwantel::Home* home = nullptr;

    // Starts the stand-in and shows the home of the owner's own business
    // (not a demo) in a window of `size`; false with a reason on failure.
    bool start(QSize size, QString* error) {
        if (!local.start(QStringLiteral(KWANTEL_LOCALSERVICE_DATA), QStringLiteral("http://127.0.0.1:8787"),
                         error, 0))
            return false;
        const kwantel::Json orgs = runTask(local.api->request(QStringLiteral("/organizations")));
        for (const kwantel::Json& o : orgs)
            if (o.value("role", "") == "OWNER" && !o.value("is_demo", false) &&
                o.value("legal_form", "") != "PERSONAL_PILOT") {
                organization = o;
                break;
            }
        if (organization.is_null()) {
            *error = QStringLiteral("no business of the owner");
            return false;
        }
        window = std::make_unique<QWidget>();
        window->setObjectName(QStringLiteral("rootWindow"));
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        root = new kwantel::Navigator(window.get());
        layout->addWidget(root);
        new kwantel::Messenger(window.get());
        window->resize(size);
        home = new kwantel::Home(*local.api, organization, [] {});
        root->setBase(home);
        window->show();
        QApplication::setActiveWindow(window.get());
        if (!QTest::qWaitForWindowActive(window.get())) {
            *error = QStringLiteral("the window did not become active");
            return false;
        }
        if (!QTest::qWaitFor([this] { return home->shell() != nullptr; })) {
            *error = QStringLiteral("no wide shell");
            return false;
        }
        return true;
    }

    // The same in English, failing the test with the reason.
    bool startInEnglish(QSize size) {
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en);
        QString error;
        const bool started = start(size, &error);
        if (!started)
            qWarning("%s", qPrintable(error));
        return started;
    }

    // Closes everything; Dutch again, as every test expects at its start.
    void stop() {
        // The dialogs of the window first, then the window with its pages.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != window.get() && w->isVisible() && qobject_cast<QDialog*>(w))
                static_cast<QDialog*>(w)->reject();
        window.reset();
        local.stop();
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::nl);
    }

    kwantel::DesktopShell* shell() const { return home->shell(); }

    // Shows section `id` and gives its stack once its first page is there.
    kwantel::Navigator* openSection(const QString& id) {
        shell()->open(id);
        kwantel::Navigator* stack = nullptr;
        (void)QTest::qWaitFor([&] {
            stack = shell()->builtNavigator(id);
            return stack && stack->base() && stack->base()->isVisible();
        });
        return stack;
    }
};

} // namespace testing
