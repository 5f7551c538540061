#include "home/home.h"

#include "core/main.h"
#include "core/money.h"
#include "core/security_setup.h"
#include "core/widgets.h"
#include "home/desktop_dashboard.h"
#include "home/home_parts.h"
#include "platform/platform.h"

#include <QTimer>

namespace kwantel {

using namespace home_parts;

Home::Home(Api& api, Json organization, std::function<void()> onSignedOut, std::function<void()> onOffice,
           QWidget* parent)
    : Page(Bar::none, parent), api_(api), organization_(std::move(organization)),
      onSignedOut_(std::move(onSignedOut)), onOffice_(std::move(onOffice)) {
    setObjectName(QStringLiteral("home"));
    const Json& status = json::member(organization_, "activation_status");
    if (!status.is_null())
        activationStatus_ = json::display(status);

    // The layout follows the window's width; it is chosen once Home knows
    // its window (when the root puts it in place, or on the first turn of
    // the event loop when it stands alone).
    watcher_ = new desktop_shell::WidthWatcher(this, [this](bool wide) { applyLayout(wide); });
    QTimer::singleShot(0, this, [this] { watcher_->check(); });

    l10n::live(this, [this] {
        retext();
        render();
    });

    reload();
    loadAdmin();
    checkSecurity();
    if (owner())
        loadProviders();
}

Home::~Home() = default;

DesktopShell* Home::shell() const {
    return shell_;
}
DesktopDashboard* Home::dashboard() const {
    return dashboard_;
}

QString Home::id() const {
    return json::display(json::member(organization_, "id"));
}
bool Home::personalPilot() const {
    return json::text(organization_, "legal_form") == QLatin1String("PERSONAL_PILOT");
}
bool Home::owner() const {
    return json::text(organization_, "role") == QLatin1String("OWNER");
}
bool Home::demo() const {
    return isTrue(json::member(organization_, "is_demo"));
}
bool Home::pending() const {
    return activationStatus_ == QLatin1String("PENDING_VERIFICATION");
}

// --- loads ------------------------------------------------------------------------

Task<> Home::reload() {
    refreshStatus();
    // Only the newest of overlapping reloads applies its answer.
    const int ticket = loads_.next();
    ActionUi ui;
    ui.busy = [this](bool on) {
        refreshing_ += on ? 1 : -1;
        render();
    };
    ui.error = [this](const QString& text) { errorText_ = text; };
    // The dashboard's cards count when they are made: only cards made
    // before this reload started count again with its answer (a dashboard
    // built meanwhile, as on landing, has its cards' figures already asked).
    QPointer<DesktopDashboard> before = dashboard_;
    auto body = [this, ticket, before](Guard) -> Task<> {
        const Guard alive(this, loads_, ticket);
        co_await bindTo(alive);
        const QString base = Api::organizationPath(id());
        if (personalPilot()) {
            const Json answer = co_await api_.request(base + QStringLiteral("/documents"));
            if (!answer.is_array())
                throw unexpectedAnswer();
            for (const Json& document : answer)
                if (!document.is_object())
                    throw unexpectedAnswer();
            personalDocuments_ = answer;
        } else {
            const Json answer = co_await api_.request(base + QStringLiteral("/owner-overview"));
            if (!answer.is_object())
                throw unexpectedAnswer();
            overview_ = answer;
            // The dashboard's cards count again with the new figures.
            if (before && before == dashboard_)
                dashboard_->reloadCards();
        }
        errorText_.reset();
    };
    co_await runAction(this, std::move(ui), std::move(body));
}

// The start and status requests below fail quietly: the home screen simply
// shows less.
Task<> Home::refreshStatus() {
    ActionUi quiet;
    quiet.error = [](const QString&) {};
    auto body = [this](Guard) -> Task<> {
        const Json list = co_await api_.request(QStringLiteral("/organizations"));
        if (!list.is_array())
            co_return;
        const Json* found = nullptr;
        for (const Json& org : list) {
            if (!org.is_object())
                co_return;
            if (!found && json::display(json::member(org, "id")) == id())
                found = &org;
        }
        if (!found)
            co_return;
        const QString status = json::display(json::member(*found, "activation_status"));
        bool candidate = false;
        if (status == QLatin1String("ACTIVE") && !personalPilot() && !demo()) {
            try {
                const QString key = QStringLiteral("welcome-done:") + id();
                const std::optional<QString> done = co_await platform::registry().secureStore().read(key);
                candidate = !done.has_value();
            } catch (const std::exception&) {
                candidate = false;
            }
        }
        activationStatus_ = status;
        // A reload never hides a card that is shown.
        showWelcome_ = showWelcome_ || candidate;
        render();
    };
    co_await runAction(this, std::move(quiet), std::move(body));
}

Task<> Home::loadAdmin() {
    ActionUi quiet; // not an operator, or no answer: no control panel
    quiet.error = [](const QString&) {};
    auto body = [this](Guard) -> Task<> {
        const Json answer = co_await api_.request(QStringLiteral("/admin/me"));
        if (answer.is_object())
            isAdmin_ = isTrue(json::member(answer, "admin"));
    };
    co_await runAction(this, std::move(quiet), std::move(body));
}

Task<> Home::loadProviders() {
    ActionUi quiet; // without an answer no bank connections are offered
    quiet.error = [](const QString&) {};
    auto body = [this](Guard) -> Task<> {
        const Json answer =
            co_await api_.request(Api::organizationPath(id()) + QStringLiteral("/connections"));
        const Json& providers = json::path(answer, {"available", "bank", "providers"});
        hasBankProviders_ = providers.is_array() && !providers.empty();
        if (shell_)
            shell_->setSections(sections());
        render();
    };
    co_await runAction(this, std::move(quiet), std::move(body));
}

Task<> Home::checkSecurity() {
    ActionUi quiet;
    quiet.error = [](const QString&) {};
    auto body = [this](Guard) -> Task<> {
        const Json answer = co_await api_.request(QStringLiteral("/auth/security"));
        if (!isTrue(json::member(answer, "required")) || isTrue(json::member(answer, "strong")) ||
            securityPageOpen_)
            co_return;
        securityPageOpen_ = true;
        co_await openSecuritySetup(this, api_, true);
        securityPageOpen_ = false;
        reload();
    };
    co_await runAction(this, std::move(quiet), std::move(body));
}

Task<> Home::dismissWelcome() {
    showWelcome_ = false;
    render();
    try {
        const QString key = QStringLiteral("welcome-done:") + id();
        co_await platform::registry().secureStore().write(key, QStringLiteral("1"));
    } catch (...) {
        // The card comes back with the next reload.
    }
}

// --- layouts -----------------------------------------------------------------------

void Home::applyLayout(bool wideWindow) {
    const bool wantWide = wideWindow && !personalPilot();
    if (current_ && wantWide == bool(shell_))
        return;
    // The new layout is in place before the old one goes, so the count of
    // wide layouts never drops to zero on the way from one to another.
    QWidget* old = current_;
    if (wantWide) {
        desktop();
        current_ = shell_;
    } else {
        current_ = buildNarrow();
    }
    body()->addWidget(current_);
    if (old) {
        old->hide();
        body()->removeWidget(old);
        delete old;
    }
    if (!narrow_ || !narrow_->root)
        narrow_.reset();
    render();
}

FeatureContext Home::context() const {
    FeatureContext c;
    c.api = &api_;
    c.organization = organization_;
    c.organizationId = id();
    c.owner = owner();
    c.demo = demo();
    c.personal = personalPilot();
    c.admin = isAdmin_;
    c.bankProviders = hasBankProviders_;
    // The screens opened from here may outlive the home screen.
    Home* home = const_cast<Home*>(this);
    c.reloadHome = whileAlive(home, [home] { home->reload(); });
    c.openSection = whileAlive(home, [home](const QString& section) {
        if (home->shell_)
            home->shell_->open(section);
    });
    c.openFeature = whileAlive(home, [home](QWidget* context, const QString& feature) {
        features::open(context, feature, home->context());
    });
    return c;
}

Task<> Home::open(QString id, QVariantMap options) {
    const Guard alive(this);
    const Feature* feature = features::find(id);
    Navigator* navigator = Navigator::of(this);
    if (!feature || !navigator)
        co_return;
    const bool reloadAfter = feature->reloadsHome;
    FeatureContext here = context();
    here.options = std::move(options);
    Page* page = features::build(*feature, here);
    if (!page)
        co_return;
    if (reloadAfter)
        page->whenSettled(whileAlive(this, [this] { reload(); }));
    co_await navigator->push(page);
    if (alive.ok() && reloadAfter)
        reload();
}

void Home::retext() {
    retextNarrow();
    if (shell_) {
        shell_->setHeader(json::text(organization_, "name"),
                          demo() ? l10n::t(QStringLiteral("تجربة ببيانات غير حقيقية")) : QString());
        shell_->setSections(sections());
    }
}

void Home::render() {
    if (narrow_ && narrow_->root) {
        if (narrow_->spinner)
            narrow_->spinner->setVisible(refreshing_ > 0 || !exports_.empty());
        // Refresh waits for the reload under way.
        if (narrow_->refreshButton)
            narrow_->refreshButton->setEnabled(refreshing_ == 0);
        if (narrow_->exportStatus) {
            // The narrow bar has room for the share only; the whole line is
            // its tooltip.
            const std::optional<int> percent = exportPercent();
            narrow_->exportStatus->setText(
                percent ? main::isolateLtrAlways(amounts::percent(qint64(*percent) * 100)) : QString());
            narrow_->exportStatus->setToolTip(plainToolTip(exportStatus()));
            narrow_->exportStatus->setAccessibleName(exportStatus());
            narrow_->exportStatus->setVisible(!exports_.empty());
        }
        if (narrow_->error)
            narrow_->error->setMessage(errorText_.value_or(QString()));
        if (personalPilot())
            updatePersonal();
        else
            updateBusiness();
    }
    updateDashboard();
}

} // namespace kwantel
