#include "start/root.h"

#include "core/action.h"
#include "core/api.h"
#include "core/features.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "core/notifiers.h"
#include "home/home.h"
#include "sign_in/desktop_sign_in.h"
#include "start/brand_start.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <functional>

namespace kwantel {

namespace {
constexpr int kColumnWidth = 820;
constexpr int kCrossFadeMs = 350;

bool validOrganization(const Json& org) {
    return org.is_object() && !json::display(json::member(org, "id")).isEmpty();
}

// The last frame of the screen that goes, laid over the root and faded out
// over the new screen: the change to or from the splash cross-fades, and the
// new screen settles into its layout (narrow column or wide) beneath it.
class CrossFade : public QWidget {
  public:
    using Frame = std::function<void(QPainter&)>;
    CrossFade(QWidget* root, Frame last) : QWidget(root), last_(std::move(last)) {
        setObjectName(QStringLiteral("crossFade"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(root->rect());
        auto* fade = new QVariantAnimation(this);
        fade->setDuration(kCrossFadeMs);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            opacity_ = value.toReal();
            update();
        });
        connect(fade, &QVariantAnimation::finished, this, &QObject::deleteLater);
        raise();
        show();
        fade->start();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setOpacity(opacity_);
        last_(p);
    }

  private:
    Frame last_;
    qreal opacity_ = 1.0;
};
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
    QTimer::singleShot(0, this, [this] { restore(); });
}

Kwantel::~Kwantel() = default;

void Kwantel::applyWidthLimit() {
    column_->setMaximumWidth(desktop_shell::wideShell().value() > 0 ? QWIDGETSIZE_MAX : kColumnWidth);
}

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
            auto* home = qobject_cast<Home*>(navigator_->base());
            if (home && json::member(home->organization(), "id") == json::member(*organization_, "id"))
                return;
        } else if (next == Screen::login) {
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
    // The callbacks outlive nothing: each does nothing once the root has gone.
    QWidget* screen = nullptr;
    switch (next) {
    case Screen::splash:
        screen = new BrandStart;
        break;
    case Screen::onboarding:
        screen = features::neighbours().onboarding(*api_, whileAlive(this, [this] {
            needsOnboarding_ = false;
            loading_ = true;
            rebuild();
            restore();
        }));
        break;
    case Screen::office:
        screen =
            features::neighbours().office(*api_, whileAlive(this, [this](const Json& org) { signedIn(org); }),
                                          whileAlive(this, [this] { signedOut(); }));
        break;
    case Screen::login:
        // In a wide window the sign-in screen gets the two-pane layout.
        screen = new DesktopSignIn(new Login(*api_, prefill_,
                                             whileAlive(this, [this](const Json& org) { signedIn(org); }),
                                             whileAlive(this, [this] {
                                                 // The link's sign-in is used up: a later sign-in
                                                 // screen must not sign in again by itself.
                                                 prefill_.reset();
                                                 officeMode_ = true;
                                                 rebuild();
                                             })));
        break;
    case Screen::home: {
        std::function<void()> onOffice;
        if (officeMode_)
            onOffice = whileAlive(this, [this] {
                organization_.reset();
                rebuild();
            });
        screen = new Home(*api_, *organization_, whileAlive(this, [this] { signedOut(); }), onOffice);
        break;
    }
    }
    // The old screen's last frame, taken before it goes. The splash is a
    // colour and a mark in the column on the root's own background: it is
    // painted again rather than pictured, which spares the start a picture
    // of the whole window.
    CrossFade::Frame last;
    if (fade && isVisible()) {
        if (screen_ == Screen::splash) {
            QWidget* splash = navigator_->base();
            const QRect area(splash->mapTo(this, QPoint(0, 0)), splash->size());
            // Each pixel once, so that it all fades evenly.
            last = [area, whole = rect(), background = palette().color(backgroundRole())](QPainter& p) {
                p.save();
                p.setClipRegion(QRegion(whole).subtracted(area));
                p.fillRect(whole, background);
                p.restore();
                BrandStart::paintSplash(p, area);
            };
        } else {
            last = [frame = grab()](QPainter& p) { p.drawPixmap(0, 0, frame); };
        }
    }
    screen_ = next;
    built_ = true;
    navigator_->setBase(screen);
    if (last)
        new CrossFade(this, std::move(last));
    Q_EMIT screenChanged(next);
}

Task<> Kwantel::findStart(Guard) {
    const bool restoredSession = co_await api_->restoreSession();
    if (!restoredSession)
        co_return;
    const bool done = co_await features::neighbours().onboardingDone(*api_);
    if (!done) {
        needsOnboarding_ = true;
        co_return;
    }
    const Json list = co_await api_->request(QStringLiteral("/organizations"));
    if (!list.is_array())
        throw Failure(QStringLiteral("Unexpected organisations answer"));
    for (const Json& org : list)
        if (!validOrganization(org))
            throw Failure(QStringLiteral("Unexpected organisations answer"));
    if (list.empty()) {
        const bool bookkeeper = co_await features::neighbours().isBookkeeper(*api_);
        if (bookkeeper)
            officeMode_ = true;
    } else if (list.size() >= 2) {
        officeMode_ = true;
    } else {
        organization_ = list.at(0);
    }
}

Task<> Kwantel::restore() {
    auto road = [this](Guard alive) -> Task<> {
        bool failed = false;
        try {
            co_await findStart(alive);
        } catch (const Abandoned&) {
            throw;
        } catch (...) {
            // Whatever went wrong, this start goes on signed out.
            failed = true;
        }
        if (failed)
            co_await api_->clearSession();
        loading_ = false;
        rebuild();
        if (!listening_) {
            listening_ = true;
            listenForLinks();
        }
        Q_EMIT restored();
    };
    co_await runAction(this, {}, std::move(road));
}

void Kwantel::signedIn(const Json& organization) {
    if (!validOrganization(organization)) {
        say(l10n::tr("Deze onderneming kan niet worden geopend.", "This organization cannot be opened.",
                     "لا يمكن فتح هذه المؤسسة."));
        return;
    }
    organization_ = organization;
    prefill_.reset();
    rebuild();
    if (auto invite = std::exchange(pendingInvite_, std::nullopt))
        acceptInvite(*invite); // not waited for
}

void Kwantel::signedOut() {
    api_->clearSession(); // not waited for; it empties the session at once
    organization_.reset();
    prefill_.reset(); // the new sign-in screen starts empty and waits for the user
    officeMode_ = false;
    needsOnboarding_ = false;
    rebuild();
}

void Kwantel::say(const QString& text) {
    messenger_->say(text);
}

} // namespace kwantel
