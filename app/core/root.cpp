/*
 * Shows one top-level screen at a time, derived from state instead of chosen by whoever causes the
 * change. restore() and the callbacks given to the screens change loading_, needsOnboarding_,
 * officeMode_ and organization_ and then call rebuild(), which asks wanted() for the screen and
 * replaces the navigator's base when it differs. A change to these fields shows nothing until
 * rebuild() runs. The constructor builds a first screen at once and leaves restore() to the event
 * loop.
 */
#include "core/root.h"

#include "core/api.h"
#include "core/brand_start.h"
#include "core/desktop_sign_in.h"
#include "core/home.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "core/notifiers.h"
#include "core/features.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QTimer>

namespace kwantel {

namespace {
constexpr int kColumnWidth = 820;

// The id must be present and not display as empty, because rebuild() tells one organization from
// another by it alone.
bool validOrganization(const Json& org) {
    return org.is_object() && !json::display(json::member(org, "id")).isEmpty();
}

// Fades a newly shown screen in (the change to or from the splash).
void fadeIn(QWidget* widget, int ms) {
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", widget);
    fade->setDuration(ms);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // Removing the effect also deletes it, so the screen is painted directly again once the fade
    // is over. The animation is a child of the widget and ends with it if the screen is replaced
    // halfway.
    QObject::connect(fade, &QPropertyAnimation::finished, widget, [widget] { widget->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
} // namespace

Kwantel::Kwantel(QString baseUrl, QString webOrigin, QWidget* parent)
    : QWidget(parent),
      api_(std::make_unique<Api>(baseUrl.isEmpty() ? Api::defaultBaseUrl() : baseUrl,
                                 webOrigin.isEmpty() ? Api::defaultWebOrigin() : webOrigin)) {
    setObjectName(QStringLiteral("surround"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    column_ = new QWidget(this);
    column_->setObjectName(QStringLiteral("rootColumn"));
    auto* columnLayout = new QHBoxLayout(column_);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    navigator_ = new Navigator(column_);
    columnLayout->addWidget(navigator_);
    row->addStretch(0);
    row->addWidget(column_, 1);
    row->addStretch(0);
    messenger_ = new Messenger(column_);

    // The text direction of everything below, dialogs included.
    l10n::live(this, [] {
        QGuiApplication::setLayoutDirection(l10n::rightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    });
    connect(&desktop_shell::wideShell(), &Counter::changed, this, [this](int count) {
        // Going back to the column waits for the next frame, so a wide layout
        // replacing another never shows the narrow column in between.
        if (count > 0)
            applyWidthLimit();
        else
            QTimer::singleShot(0, this, [this] { applyWidthLimit(); });
    });
    applyWidthLimit();
    rebuild();
    holdLinks();
    // Runs after the constructor has returned, so the creator can connect to restored() first.
    QTimer::singleShot(0, this, [this] { restore(); });
}

Kwantel::~Kwantel() = default;

void Kwantel::applyWidthLimit() {
    // At the limit the spare width goes to the stretches on both sides: a 1200 pixel window leaves
    // 190 on each side of the 820 column. QWIDGETSIZE_MAX lifts the limit while any wide layout is
    // counted.
    column_->setMaximumWidth(desktop_shell::wideShell().value() > 0 ? QWIDGETSIZE_MAX : kColumnWidth);
}

// The order is the priority: loading hides everything else, and onboarding comes before any
// organization. Office mode shows the office only while no organization is chosen; with one chosen
// the result is home, and officeMode_ stays set as the way back.
Kwantel::Screen Kwantel::wanted() const {
    if (loading_)
        return Screen::splash;
    if (needsOnboarding_)
        return Screen::onboarding;
    if (!organization_ && officeMode_)
        return Screen::office;
    if (!organization_)
        return Screen::login;
    return Screen::home;
}

void Kwantel::rebuild() {
    const Screen next = wanted();
    if (built_ && next == screen_) {
        // The same screen stays, unless what identifies it changed.
        if (next == Screen::home) {
            // wanted() gives home only when organization_ is set, so it can be dereferenced here.
            // Only the ids are compared: the same organization with other details keeps the
            // present Home and its state.
            auto* home = qobject_cast<Home*>(navigator_->base());
            if (home && json::member(home->organization(), "id") == json::member(*organization_, "id"))
                return;
        } else if (next == Screen::login) {
            // The base may be a Login inside a DesktopSignIn or a bare Login. A different prefill_
            // needs a new screen, since Login takes it when constructed.
            auto* signIn = qobject_cast<DesktopSignIn*>(navigator_->base());
            auto* login = signIn ? signIn->login() : qobject_cast<Login*>(navigator_->base());
            if (login && login->prefill() == prefill_)
                return;
        } else {
            return;
        }
    }
    // The change to or from the splash cross-fades; the others are immediate.
    const bool fade = built_ && (screen_ == Screen::splash) != (next == Screen::splash);
    // The screens' callbacks capture this guarded pointer instead of `this`, so one that arrives
    // after the window is gone does nothing.
    QPointer<Kwantel> self(this);
    QWidget* screen = nullptr;
    switch (next) {
    case Screen::splash:
        screen = new BrandStart;
        break;
    case Screen::onboarding:
        screen = features::neighbours().onboarding(*api_, [self] {
            if (!self)
                return;
            // restore() only ever sets this flag, so it has to be cleared here or onboarding would
            // come back. With loading_ set, the splash shows while restore() looks up the
            // organizations again.
            self->needsOnboarding_ = false;
            self->loading_ = true;
            self->rebuild();
            self->restore();
        });
        break;
    case Screen::office:
        screen = features::neighbours().office(
            *api_, [self](const Json& org) { if (self) self->signedIn(org); },
            [self] { if (self) self->signedOut(); });
        break;
    case Screen::login:
        // In a wide window the sign-in screen gets the two-pane layout.
        screen = new DesktopSignIn(new Login(
            *api_, prefill_, [self](const Json& org) { if (self) self->signedIn(org); },
            [self] {
                if (!self)
                    return;
                self->officeMode_ = true;
                self->rebuild();
            }));
        break;
    case Screen::home: {
        // Stays empty outside office mode. Otherwise it drops the organization but leaves
        // officeMode_ set, which makes wanted() return the office.
        std::function<void()> onOffice;
        if (officeMode_)
            onOffice = [self] {
                if (!self)
                    return;
                self->organization_.reset();
                self->rebuild();
            };
        screen = new Home(*api_, *organization_, [self] { if (self) self->signedOut(); }, onOffice);
        break;
    }
    }
    // Recorded before the signal below, so a slot that calls rebuild() compares with the new
    // screen, not the previous one.
    screen_ = next;
    built_ = true;
    navigator_->setBase(screen);
    if (fade)
        fadeIn(screen, 350);
    Q_EMIT screenChanged(next);
}

// Turns a stored session into state for wanted(): unfinished onboarding sets needsOnboarding_, a
// single organization is opened directly, and two or more set officeMode_ without choosing one. An
// empty list sets officeMode_ only for a bookkeeper. The window may be destroyed during any wait,
// so `self` is checked after each co_await before a member is touched.
QCoro::Task<> Kwantel::restore() {
    QPointer<Kwantel> self(this);
    bool failed = false;
    try {
        const bool restoredSession = co_await api_->restoreSession();
        if (!self)
            co_return;
        if (restoredSession) {
            const bool done = co_await features::neighbours().onboardingDone(*api_);
            if (!self)
                co_return;
            if (!done) {
                needsOnboarding_ = true;
            } else {
                const Json list = co_await api_->request(QStringLiteral("/organizations"));
                if (!self)
                    co_return;
                if (!list.is_array())
                    throw Failure(QStringLiteral("Unexpected organisations answer"));
                // Every entry is checked before any is used, so one malformed organization fails
                // the whole restore.
                for (const Json& org : list)
                    if (!validOrganization(org))
                        throw Failure(QStringLiteral("Unexpected organisations answer"));
                if (list.empty()) {
                    const bool bookkeeper = co_await features::neighbours().isBookkeeper(*api_);
                    if (!self)
                        co_return;
                    if (bookkeeper)
                        officeMode_ = true;
                } else if (list.size() >= 2) {
                    officeMode_ = true;
                } else {
                    organization_ = list.at(0);
                }
            }
        }
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // C++ does not allow co_await inside a catch handler, so the failure is carried here in a flag
    // and the session cleared afterwards.
    if (failed) {
        co_await api_->clearSession();
        if (!self)
            co_return;
    }
    loading_ = false;
    rebuild();
    // restore() runs again after onboarding; the flag keeps the listening from being started
    // twice.
    if (!listening_) {
        listening_ = true;
        listenForLinks();
    }
    Q_EMIT restored();
}

void Kwantel::signedIn(const Json& organization) {
    if (!validOrganization(organization)) {
        say(l10n::tr("Deze onderneming kan niet worden geopend.", "This organization cannot be opened.",
                     "لا يمكن فتح هذه المؤسسة."));
        return;
    }
    organization_ = organization;
    // Dropped so that a later sign-in screen does not get the old prefill.
    prefill_.reset();
    rebuild();
    // The exchange empties pendingInvite_ before the call, so an invite is taken up once even if
    // signedIn() runs again. It comes after rebuild(), when the organization's screen is already
    // in place.
    if (auto invite = std::exchange(pendingInvite_, std::nullopt))
        acceptInvite(*invite); // not waited for
}

void Kwantel::signedOut() {
    api_->clearSession(); // not waited for; it empties the session at once
    // All three fields must go: with officeMode_ left set, wanted() would return the office
    // instead of the sign-in screen.
    organization_.reset();
    officeMode_ = false;
    needsOnboarding_ = false;
    rebuild();
}

void Kwantel::say(const QString& text) { messenger_->say(text); }

} // namespace kwantel
