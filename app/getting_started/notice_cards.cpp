/*
 * Builds the notices that ask the user to confirm an e-mail address, secure the account or accept
 * the data processing agreement. Both cards work alike: load() fetches the state from the service
 * and stores it, and render() derives every text and the visibility from what is stored. A button
 * therefore changes the state first and then has the card drawn again. A change of language also
 * goes through render(), without a new request.
 */
#include "getting_started/notice_cards.h"

#include "core/api.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/navigation.h"
#include "core/notifiers.h"
#include "core/security_setup.h"
#include "core/widgets.h"
#include "platform/platform.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kwantel {

namespace {

// One notice: a rounded panel with an icon, a bold title, a text and a row
// of buttons. `tone` picks its colour in the stylesheet.
struct Notice {
    // The widgets belong to their Qt parents, so this struct may go out of scope once the
    // constructor has copied the pointers it needs.
    QFrame* frame;
    QLabel* title;
    QLabel* text;
    QHBoxLayout* buttons;
};

// Returns the notice without texts or buttons: the card adds its own buttons, and its render()
// sets the texts so that they follow the language. The two labels are named after the notice, so
// "emailNotice" gives "emailNoticeTitle" and "emailNoticeText".
Notice makeNotice(QWidget* parent, const char* tone, const QString& icon, const QString& objectName) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(objectName);
    // The stylesheet selects on these properties. They are set before the frame is first shown; Qt
    // does not restyle a widget by itself when such a property changes later.
    frame->setProperty("role", "notice");
    frame->setProperty("tone", tone);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    auto* iconLabel = new QLabel(frame);
    iconLabel->setPixmap(icons::pixmap(icon, icons::kBrand, 26));
    iconLabel->setAlignment(Qt::AlignTop);
    row->addWidget(iconLabel, 0, Qt::AlignTop);
    // Made without a parent; row->addLayout() below takes ownership, and its stretch of 1 gives
    // the texts all the width beside the icon.
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    auto* title = textLabel(frame, QStringLiteral("noticeTitle"), objectName + QStringLiteral("Title"));
    auto* text = textLabel(frame, QString(), objectName + QStringLiteral("Text"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    column->addWidget(title);
    column->addWidget(text);
    column->addLayout(buttons);
    row->addLayout(column, 1);
    return {frame, title, text, buttons};
}

// For what a card asks the service on its own: failures are not shown.
ActionUi quiet() {
    // Used by the two load() methods only. What the user starts with a button keeps the default
    // message, so that a failure there is not silent.
    ActionUi ui;
    ui.message = [](const std::exception&) { return QString(); };
    return ui;
}

// Not the opposite of flagIsTrue(): for null, a text or a number both return false. An unknown
// value thus never counts as an answer, and get<bool>() is not reached for a type on which it
// would throw.
bool flagIsFalse(const Json& value) {
    return value.is_boolean() && !value.get<bool>();
}
bool flagIsTrue(const Json& value) {
    return value.is_boolean() && value.get<bool>();
}

} // namespace

// --- AccountReminders ---------------------------------------------------------

AccountReminders::AccountReminders(Api& api, QWidget* parent) : QWidget(parent), api_(api) {
    setObjectName(QStringLiteral("accountReminders"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    Notice email = makeNotice(this, "amber", QStringLiteral("mail"), QStringLiteral("emailNotice"));
    emailNotice_ = email.frame;
    emailTitle_ = email.title;
    emailText_ = email.text;
    resendButton_ = new QPushButton(emailNotice_);
    resendButton_->setObjectName(QStringLiteral("resendEmail"));
    resendButton_->setProperty("role", "outlined");
    email.buttons->addWidget(resendButton_);
    // The stretch takes the spare width, which keeps the buttons together at the leading edge.
    email.buttons->addStretch(1);
    layout->addWidget(emailNotice_);

    Notice security = makeNotice(this, "green", QStringLiteral("security"), QStringLiteral("securityNotice"));
    securityNotice_ = security.frame;
    securityTitle_ = security.title;
    securityText_ = security.text;
    turnOnButton_ = primaryButton(securityNotice_, QStringLiteral("turnOnSecurity"));
    laterButton_ = new QPushButton(securityNotice_);
    laterButton_->setObjectName(QStringLiteral("securityLater"));
    laterButton_->setProperty("role", "outlined");
    security.buttons->addWidget(turnOnButton_);
    security.buttons->addWidget(laterButton_);
    security.buttons->addStretch(1);
    layout->addWidget(securityNotice_);

    connect(resendButton_, &QPushButton::clicked, this, [this] { resend(); });
    connect(turnOnButton_, &QPushButton::clicked, this, [this] { secure(); });
    connect(laterButton_, &QPushButton::clicked, this, [this] {
        // Remembered in this widget only and not sent to the service, so a newly made card shows
        // the notice again.
        dismissed_ = true;
        render();
    });
    // The confirmation of an e-mail address, and coming back to the program,
    // may have changed the profile.
    connect(&onboarding::accountChanged(), &Counter::changed, this, [this] { load(); });
    // Coming back to the foreground reloads; becoming active the first
    // time (the window appearing) does not.
    everActive_ = QGuiApplication::applicationState() == Qt::ApplicationActive;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            return;
        if (everActive_)
            load();
        everActive_ = true;
    });
    l10n::live(this, [this] { render(); });
    load();
}

AccountReminders::~AccountReminders() = default;

Task<> AccountReminders::load() {
    // Loads can overlap, as the constructor, an account change, a return to the foreground and
    // secure() all start one. Each takes a new ticket, and the guard is bound before the request,
    // so that an older answer cannot replace a newer one.
    const int ticket = loads_.next();
    auto body = [this, ticket](Guard) -> Task<> {
        const Guard alive(this, loads_, ticket);
        co_await bindTo(alive);
        const Json answer = co_await api_.request(QStringLiteral("/auth/profile"));
        // An answer of another type keeps the earlier profile and leaves the notices as they are.
        if (!answer.is_object())
            co_return;
        profile_ = answer;
        render();
    };
    // On a failure the notices keep what they show.
    co_await runAction(this, quiet(), std::move(body));
}

void AccountReminders::render() {
    // Before the first profile nothing is known, so the whole widget hides as well; a visible but
    // empty one would still take up room in the layout around it.
    if (!profile_) {
        emailNotice_->hide();
        securityNotice_->hide();
        hide();
        return;
    }
    const QString email = json::text(*profile_, "email");
    // Only an explicit false asks for confirmation; a profile without the field shows no notice.
    const bool unconfirmed = flagIsFalse(json::member(*profile_, "emailVerified"));
    const bool recommended = flagIsTrue(json::member(json::object(*profile_, "security"), "recommended"));

    emailTitle_->setText(
        l10n::tr("Bevestig uw e-mailadres", "Confirm your email address", "أكّد بريدك الإلكتروني"));
    if (sent_)
        emailText_->setText(
            l10n::tr(QStringLiteral("Nieuwe e-mail gestuurd naar %1.").arg(main::isolateLtrAlways(email)),
                     QStringLiteral("New email sent to %1.").arg(main::isolateLtrAlways(email)),
                     QStringLiteral("أُرسلت رسالة جديدة إلى %1.").arg(main::isolateLtrAlways(email))));
    else
        emailText_->setText(l10n::tr(
            QStringLiteral("We hebben %1 gemaild. Tik op de knop in die e-mail; deze melding verdwijnt dan.")
                .arg(main::isolateLtrAlways(email)),
            QStringLiteral("We emailed %1. Tap the button there; this note then disappears.")
                .arg(main::isolateLtrAlways(email)),
            QStringLiteral("أرسلنا رسالة إلى %1. اضغط على الزر فيها، وستختفي هذه الملاحظة بعد ذلك.")
                .arg(main::isolateLtrAlways(email))));
    resendButton_->setText(l10n::tr("Opnieuw sturen", "Send again", "أرسل مرة أخرى"));
    // Once a new e-mail has been sent the button goes away and the text above confirms it; sent_
    // is not put back, so this holds for as long as the card lives.
    resendButton_->setVisible(!sent_);

    securityTitle_->setText(l10n::tr("Beveilig uw account", "Secure your account", "أمّن حسابك"));
    securityText_->setText(l10n::tr("Zet Face ID, vingerafdruk of een code-app aan. Het kost een minuut.",
                                    "Turn on Face ID, fingerprint or a codes app. It takes a minute.",
                                    "فعّل Face ID أو بصمة الإصبع أو تطبيق رموز. يستغرق ذلك دقيقة."));
    turnOnButton_->setText(l10n::tr("Nu aanzetten", "Turn on now", "فعّل الآن"));
    laterButton_->setText(l10n::tr("Later", "Later", "لاحقاً"));

    emailNotice_->setVisible(unconfirmed);
    securityNotice_->setVisible(recommended && !dismissed_);
    // The widget shows as long as one of its notices does. With a confirmed address, recommended
    // true and dismissed_ true, both are hidden and so is the widget; with an unconfirmed address
    // "Later" removes only the security notice.
    setVisible(unconfirmed || (recommended && !dismissed_));
}

Task<> AccountReminders::resend() {
    const Json body{{"lang", json::utf8(l10n::currentName())}};
    ActionUi ui;
    // Disabled while the request runs, so that a second click does not send a second e-mail.
    ui.disable = {resendButton_};
    auto send = [this, body](Guard) -> Task<> {
        co_await api_.request(QStringLiteral("/auth/email/resend-mine"), QStringLiteral("POST"), body);
        // Reached only when the request has not thrown; after a failure the button stays for
        // another try.
        sent_ = true;
        render();
    };
    co_await runAction(this, std::move(ui), std::move(send));
}

Task<> AccountReminders::secure() {
    ActionUi ui;
    ui.disable = {turnOnButton_};
    auto body = [this](Guard) -> Task<> {
        co_await openSecuritySetup(this, api_, false);
        // Loads whatever the outcome of the set-up: the new profile decides whether the notice
        // goes, not the closing of the screen. This load handles its own failures quietly.
        co_await load();
    };
    co_await runAction(this, std::move(ui), std::move(body));
}

// --- DpaConsentCard -------------------------------------------------------------

DpaConsentCard::DpaConsentCard(Api& api, QString organizationId, QWidget* parent)
    : QFrame(parent), api_(api), organizationId_(std::move(organizationId)) {
    setObjectName(QStringLiteral("dpaConsent"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Notice notice = makeNotice(this, "green", QStringLiteral("agreement"), QStringLiteral("dpaNotice"));
    // The frame is not kept, unlike in AccountReminders: there is one notice here, so render()
    // shows or hides the card as a whole.
    title_ = notice.title;
    text_ = notice.text;
    readButton_ = new QPushButton(notice.frame);
    readButton_->setObjectName(QStringLiteral("dpaRead"));
    readButton_->setProperty("role", "outlined");
    agreeButton_ = primaryButton(notice.frame, QStringLiteral("dpaAgree"));
    notice.buttons->addWidget(readButton_);
    notice.buttons->addWidget(agreeButton_);
    notice.buttons->addStretch(1);
    layout->addWidget(notice.frame);
    connect(readButton_, &QPushButton::clicked, this, [this] { read(); });
    connect(agreeButton_, &QPushButton::clicked, this, [this] { accept(); });
    l10n::live(this, [this] { render(); });
    load();
}

DpaConsentCard::~DpaConsentCard() = default;

Task<> DpaConsentCard::load() {
    const int ticket = loads_.next();
    auto body = [this, ticket](Guard) -> Task<> {
        const Guard alive(this, loads_, ticket);
        co_await bindTo(alive);
        const Json answer =
            co_await api_.request(Api::organizationPath(organizationId_) + QStringLiteral("/agreements"));
        const Json& dpa = json::member(answer, "dpa");
        // Without an agreement in the answer the stored one is cleared, which hides the card in
        // the render() below. dpa_ gets a copy, because the answer ends with this coroutine.
        if (dpa.is_object())
            dpa_ = dpa;
        else
            dpa_.reset();
        render();
    };
    // Nothing to show without the agreement.
    co_await runAction(this, quiet(), std::move(body));
}

void DpaConsentCard::render() {
    title_->setText(l10n::tr("Eén akkoord, dan regelen wij de rest", "One agreement, then we handle the rest",
                             "موافقة واحدة، ثم نتولى الباقي"));
    text_->setText(
        l10n::tr("Om uw boekhouding te verwerken hebben we uw akkoord op de verwerkersovereenkomst nodig.",
                 "To process your books we need your agreement to the data processing agreement.",
                 "لمعالجة دفاترك نحتاج إلى موافقتك على اتفاقية معالجة البيانات."));
    readButton_->setText(l10n::tr("Lezen", "Read", "اقرأ"));
    agreeButton_->setText(l10n::tr("Ik ga akkoord", "I agree", "أوافق"));
    agreeButton_->setEnabled(!busy_);
    // Hidden until an agreement has been loaded, and again once it is accepted. Only a boolean
    // true counts: {"accepted": true} hides the card, while a missing field or false keeps it
    // visible.
    setVisible(dpa_ && !flagIsTrue(json::member(*dpa_, "accepted")));
}

void DpaConsentCard::read() {
    const QUrl url(api_.webOrigin() + QStringLiteral("/verwerkersovereenkomst/"));
    // A false from open() means that the page did not open; the message is then the only sign the
    // user gets.
    if (!platform::registry().urlLauncher().open(url, platform::UrlLauncher::Mode::inAppBrowser))
        say(this, l10n::tr("De pagina kon niet worden geopend.", "The page could not be opened.",
                           "تعذّر فتح الصفحة."));
}

Task<> DpaConsentCard::accept() {
    // Stops a second acceptance while one is running, and protects the use of dpa_ just below,
    // which needs a value.
    if (busy_ || !dpa_)
        co_return;
    // Sends back the version that was loaded, so that the consent is recorded for that text and
    // not for whichever is current by then.
    const Json body{{"version", json::member(*dpa_, "version")}, {"confirm", true}};
    const QString path = Api::organizationPath(organizationId_) + QStringLiteral("/agreements/dpa/accept");
    ActionUi ui;
    // Drawing again at both ends disables the button during the request and enables it afterwards.
    // The send step below does not render, so after a success it is the call with false that makes
    // the card disappear.
    ui.busy = [this](bool on) {
        busy_ = on;
        render();
    };
    auto send = [this, path, body](Guard) -> Task<> {
        // When this throws, the line after it is skipped: the agreement stays open and the user
        // can try again.
        co_await api_.request(path, QStringLiteral("POST"), body);
        (*dpa_)["accepted"] = true;
    };
    co_await runAction(this, std::move(ui), std::move(send));
}

} // namespace kwantel
