// The home screen in a wide window: the shell with its sections.
#include "home/home_parts.h"

namespace kwantel {

using namespace home_parts;

void Home::desktop() {
    // The callbacks hold a bare `this`. That holds because the shell is a child of this widget and
    // is destroyed along with it.
    shell_ = new DesktopShell(
        json::text(organization_, "name"),
        demo() ? l10n::t(QStringLiteral("تجربة ببيانات غير حقيقية")) : QString(), sections(),
        [this] { showAccountMenu(); }, [this] { reload(); }, this);
}

// The overview comes first, then the features offered for this place in the order they are
// returned. The builders run later than this method, so they capture the widget and copied values,
// not its locals.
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
            self->api_, self->id(), json::text(self->organization_, "name"),
            whileAlive(self, [self] { self->reload(); }), whileAlive(self, [self](const QString& section) {
                // Nothing happens while no shell is shown.
                if (self->shell_)
                    self->shell_->open(section);
            }));
        self->dashboard_ = dashboard;
        // A new dashboard has no notices yet. Without forgetting the old flags, `updateDashboard`
        // would find them unchanged and leave it without. `dashboard_` must be set before that
        // call too.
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
        const QString id = feature->id;
        // The feature is looked up again by its id and the context is taken afresh, so the page is
        // built for the state at that moment.
        s.builder = [self, id]() -> QWidget* {
            const Feature* f = features::find(id);
            return f ? features::build(*f, self->context(), QStringLiteral("section-page-") + id) : nullptr;
        };
        list.append(s);
    }
    return list;
}

void Home::updateDashboard() {
    if (!dashboard_)
        return;
    dashboard_->setSummary(overview_, errorText_);
    dashboard_->setBusy(refreshing_ > 0, exportStatus());
    const std::pair<bool, bool> flags{pending() && owner(), !demo()};
    // An empty optional differs from any pair, so the first call always sets the notices; later
    // they are rebuilt only when a flag changes.
    if (dashboardNotices_ != flags) {
        dashboardNotices_ = flags;
        dashboard_->setNotices(desktop_shell::desktopNotices(api_, id(), flags.first, flags.second));
    }
}

} // namespace kwantel
