#pragma once
// The wide home against the stand-in service, as the program shows it: a
// window with the root's navigation stack and message area, the home screen
// of the owner's business at its base, its shell with the sections.
#include "core/l10n.h"
#include "support/home_window.h"
#include "support/local_stand_in.h"

#include <QScrollArea>

namespace testing {

// Counts the events of one type that reach the objects it watches.
struct EventCount : QObject {
    explicit EventCount(QEvent::Type type) : type(type) {}
    QEvent::Type type;
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type)
            ++count;
        return false;
    }
};

struct WideHome : HomeWindow {
    LocalStandIn local;
    kwantel::Json organization;

    // Starts the stand-in and shows the home of the owner's own business
    // (not a demo) in a window of `size`; false with a reason on failure.
    bool start(QSize size, QString* error) {
        if (!local.start(QStringLiteral(KWANTEL_LOCALSERVICE_DATA), QStringLiteral("http://127.0.0.1:8787"),
                         error, 0))
            return false;
        organization = ownBusiness(runTask(local.api->request(QStringLiteral("/organizations"))));
        if (organization.is_null()) {
            *error = QStringLiteral("no business of the owner");
            return false;
        }
        return show(*local.api, organization, size, error);
    }

    // The same for the platform operator of the demo data, at the home of
    // the business they review (the account menu offers the control panel).
    bool startAsOperator(QSize size, QString* error) {
        if (!local.start(QStringLiteral(KWANTEL_LOCALSERVICE_DATA), QStringLiteral("http://127.0.0.1:8787"),
                         error, 0, "admin@kwantel.test"))
            return false;
        for (const kwantel::Json& o : runTask(local.api->request(QStringLiteral("/organizations"))))
            if (!o.value("is_demo", false) && o.value("legal_form", "") != "PERSONAL_PILOT")
                organization = o;
        if (organization.is_null()) {
            *error = QStringLiteral("no business of the operator");
            return false;
        }
        return show(*local.api, organization, size, error);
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

    // The whole sidebar entry of the open section shows in the sidebar.
    bool openEntryInSight() const {
        auto* scroll = shell()->findChild<QScrollArea*>(QStringLiteral("sidebarScroll"));
        QWidget* entry = shell()->navItem(shell()->selected());
        if (!scroll || !entry || !entry->isVisible())
            return false;
        const QRect shown(entry->mapTo(scroll->viewport(), QPoint(0, 0)), entry->size());
        return scroll->viewport()->rect().contains(shown);
    }

    // Closes everything; Dutch again, as every test expects at its start.
    void stop() {
        close();
        local.stop();
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::nl);
    }
};

} // namespace testing
