// The home screen in a wide window: the shell with its sections.
#include "core/home_parts.h"

namespace kwantel {

using namespace home_parts;

// The shell's constructor runs before shell_ is assigned, so anything called from inside it still
// sees the former value. The callbacks capture this home and run its methods later.
void Home::desktop() {
    shell_ = new DesktopShell(
        json::text(organization_, "name"),
        demo() ? l10n::t(QStringLiteral("تجربة ببيانات غير حقيقية")) : QString(), sections(),
        [this] { showAccountMenu(); }, [this] { reload(); }, this);
}

// Puts the overview first, then one section for each feature offered for Place::section in this
// context, in the order given. No page widget is made here: each section carries a builder that
// makes its page when called.
QList<DesktopSection> Home::sections() {
    Home* self = this;
    QList<DesktopSection> list;

    DesktopSection overview;
    overview.id = QStringLiteral("overview");
    overview.icon = QStringLiteral("dashboard");
    overview.label = l10n::tr("Overzicht", "Overview", "نظرة عامة");
    overview.maxWidth = 1400;
    overview.builder = [self]() -> QWidget* {
        auto* dashboard = new DesktopDashboard(
            json::text(self->organization_, "name"), [self] { self->reload(); },
            [self](const QString& section) {
                // Read at the time of the call, since the shell may not be set when this callback
                // is made.
                if (self->shell_)
                    self->shell_->open(section);
            });
        // Must be set before updateDashboard() below, which returns at once while dashboard_ is
        // null.
        self->dashboard_ = dashboard;
        // Until the dashboard's own figures come, the overview shows the
        // narrow home's figures and actions.
        self->wideOverview_ = std::make_unique<Overview>();
        QWidget* overviewParts = self->buildOverview(*self->wideOverview_, dashboard, dashboard->spacing(),
                                                     [self](const QString& id) { self->openFromWide(id); });
        QWidget* content = overviewParts;
        if (const auto& banner = features::neighbours().questionsBanner) {
            // The open questions stand above the figures; the home screen
            // reloads after each visit to them.
            content = new QWidget(dashboard);
            auto* column = new QVBoxLayout(content);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(dashboard->spacing());
            column->addWidget(
                banner(self->api_, self->id(), whileAlive(self, [self] { self->reload(); }), content));
            overviewParts->setParent(content);
            column->addWidget(overviewParts);
        }
        dashboard->setContent(content);
        // Forgets the flags shown on an earlier dashboard. Without this, unchanged flags would
        // make updateDashboard() skip setNotices() and the new dashboard would stay without
        // notices.
        self->dashboardNotices_.reset();
        self->updateDashboard();
        return dashboard;
    };
    list.append(overview);

    const FeatureContext here = context();
    for (const Feature* feature : features::offered(Place::section, here)) {
        DesktopSection s;
        s.id = feature->id;
        s.icon = feature->icon;
        s.label = feature->sidebarLabel();
        s.maxWidth = feature->maxWidth;
        if (feature->group)
            s.group = (*feature->group)();
        // The builder keeps a copy of the id and looks the feature up again when it runs. An id no
        // longer found yields a null page.
        const QString id = feature->id;
        s.builder = [self, id]() -> QWidget* {
            const Feature* f = features::find(id);
            return f ? features::build(*f, self->context(), QStringLiteral("section-page-") + id, true)
                     : nullptr;
        };
        list.append(s);
    }
    return list;
}

// Prefers a section of the shell with this id. Without a shell, or when no section matches, the id
// goes to open() instead.
void Home::openFromWide(const QString& id) {
    if (shell_) {
        for (const DesktopSection& section : shell_->sections())
            if (section.id == id) {
                shell_->open(id);
                return;
            }
    }
    open(id);
}

void Home::updateDashboard() {
    if (!dashboard_)
        return;
    dashboard_->setSummary(overview_, errorText_);
    if (wideOverview_)
        updateOverview(*wideOverview_);
    const std::pair<bool, bool> flags{pending() && owner(), !demo()};
    // An empty dashboardNotices_ differs from any pair, so the first call after a reset sets the
    // notices. Later, going from {true, true} to {false, true} rebuilds them, while an equal pair
    // leaves them alone.
    if (dashboardNotices_ != flags) {
        dashboardNotices_ = flags;
        dashboard_->setNotices(desktop_shell::desktopNotices(api_, id(), flags.first, flags.second));
    }
}

} // namespace kwantel
