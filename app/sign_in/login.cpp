/*
 * Signs a user in, or creates an account on the same screen, and then decides from the account's
 * organisations where the user goes next. The widgets and mode flags sit together in Ui; handlers
 * change a flag and render() works out what is visible and usable. Requests run as coroutines
 * under the base screen's act() or start(), and busy() keeps a second one from beginning
 * meanwhile. A problem inside such a body is thrown as an exception, while a user who backs out
 * just ends it. The callbacks that leave the screen are called after the operation has finished.
 */
#include "sign_in/login.h"

#include "core/icons.h"

#include "core/api.h"
#include "core/features.h"
#include "core/l10n.h"
#include "core/widgets.h"
#include "sign_in/two_step.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kwantel {

namespace {
constexpr int kContentWidth = 440;
constexpr int kIconSize = 76;
// Applied just before an account is created; signing in to an existing account with a shorter
// password is not stopped here.
constexpr int kMinPasswordLength = 12;
constexpr int kMinBusinessName = 3;

// An organisation record can be opened only as an object with an id.
bool isOrganization(const Json& org) {
    // Used for each entry of the organisation list and for the answer to a business request, so
    // both ways into an organisation follow one rule. The object test comes first because the id
    // is looked up by name.
    return org.is_object() && !json::display(json::member(org, "id")).isEmpty();
}

QString organizationsUnreadable() {
    return l10n::tr("De lijst met ondernemingen kon niet worden gelezen.",
                    "The list of organizations could not be read.", "تعذرت قراءة قائمة المؤسسات.");
}

// The initial value of askCode_. An empty result means that no code was given, which enter()
// treats as backing out.
Task<std::optional<QString>> defaultCodeAsker(QWidget* context) {
    return two_step::askTwoStepCode(context);
}
} // namespace

// The pointers do not own anything: the widgets belong to their Qt parents. Only the flags need
// care, since render() reads them to set up the screen.
struct Login::Ui {
    // State.
    bool registration = false;
    // Set by enter() when a new user has no organisation yet. It swaps the sign-in card for the
    // business form and stops enter() from running again.
    bool businessRequest = false;
    // While on, the submit button sends a reset link instead of signing in, and the password block
    // is hidden.
    bool reset = false;
    bool showPassword = false;
    // Roads not offered on this platform: these gates stay closed.
    bool demoSignUp = false;
    bool appleOffered = false;
    bool googleOffered = false;
    bool passkeyOffered = false;
    // Has to equal the first entry of the legal form box. That entry becomes current while the box
    // is filled, before its change handler is connected, so the handler never reports it.
    QString legalForm = QStringLiteral("EENMANSZAAK");
    // Asks for one sign-in with the prefilled details; showEvent() clears it before acting on it.
    bool autoSignIn = false;
    bool shown = false;

    // The sign-in card and what stands above it.
    QWidget* signInForm = nullptr;
    QLabel* brandName = nullptr;
    QLabel* tagline = nullptr;
    QLabel* heading = nullptr;
    QLabel* emailLabel = nullptr;
    QLineEdit* email = nullptr;
    QWidget* passwordBlock = nullptr;
    QLabel* passwordLabel = nullptr;
    QLineEdit* password = nullptr;
    QAction* togglePassword = nullptr;
    QCheckBox* remember = nullptr;
    QPushButton* submit = nullptr;
    QLabel* note = nullptr;
    QPushButton* toggleReset = nullptr;

    // The business-request form.
    QWidget* businessForm = nullptr;
    QLabel* businessHeading = nullptr;
    QLabel* businessNameLabel = nullptr;
    QLineEdit* businessName = nullptr;
    QLabel* legalFormLabel = nullptr;
    QComboBox* legalFormBox = nullptr;
    QPushButton* requestBusiness = nullptr;

    MessageLine* info = nullptr;
};

Login::Login(Api& api, std::optional<Prefill> prefill, std::function<void(const Json&)> onSignedIn,
             std::function<void()> onChooseOrganization, QWidget* parent)
    : Screen(Bar::none, parent), api_(api), prefill_(std::move(prefill)), onSignedIn_(std::move(onSignedIn)),
      onChooseOrganization_(std::move(onChooseOrganization)), askCode_(defaultCodeAsker),
      ui_(std::make_unique<Ui>()) {
    // The widgets, the connections and the prefilled values all come before ready() and reload()
    // at the end, because load(), retext() and render() work on them through ui_.
    setObjectName(QStringLiteral("login"));
    Ui& ui = *ui_;
    auto* col = column(kContentWidth);

    // --- Sign-in: language menu, brand panel, card ---
    ui.signInForm = new QWidget(this);
    ui.signInForm->setObjectName(QStringLiteral("signInForm"));
    auto* form = new QVBoxLayout(ui.signInForm);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(12);

    auto* languageRow = new QHBoxLayout;
    languageRow->addStretch(1);
    languageRow->addWidget(l10n::languagePicker(ui.signInForm));
    form->addLayout(languageRow);

    auto* brand = new QVBoxLayout;
    brand->setSpacing(4);
    auto* icon = new QLabel(ui.signInForm);
    icon->setObjectName(QStringLiteral("brandIcon"));
    icon->setFixedSize(kIconSize, kIconSize);
    icon->setPixmap(icons::appIcon(kIconSize));
    icon->setAccessibleName(QStringLiteral("Kwantel"));
    ui.brandName = textLabel(ui.signInForm, QStringLiteral("title"), QStringLiteral("brandName"));
    ui.brandName->setText(QStringLiteral("Kwantel"));
    ui.brandName->setAlignment(Qt::AlignCenter);
    ui.tagline = textLabel(ui.signInForm, QStringLiteral("muted"), QStringLiteral("brandTagline"));
    ui.tagline->setAlignment(Qt::AlignCenter);
    brand->addWidget(icon, 0, Qt::AlignHCenter);
    brand->addSpacing(8);
    brand->addWidget(ui.brandName);
    brand->addWidget(ui.tagline);
    form->addLayout(brand);
    form->addSpacing(8);

    auto* card = new Card(ui.signInForm);
    card->setObjectName(QStringLiteral("signInCard"));
    auto* c = card->layout();
    c->setSpacing(8);
    ui.heading = textLabel(card, QStringLiteral("heading"), QStringLiteral("heading"));
    c->addWidget(ui.heading);
    c->addSpacing(4);

    ui.emailLabel = textLabel(card, {}, QStringLiteral("emailLabel"));
    ui.email = new QLineEdit(card);
    ui.email->setObjectName(QStringLiteral("email"));
    // Addresses and phone numbers read left to right in every language.
    ui.email->setLayoutDirection(Qt::LeftToRight);
    ui.email->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ui.email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase |
                                  Qt::ImhNoPredictiveText);
    ui.email->setProperty("autofillHint", QStringLiteral("username"));
    ui.email->setProperty("autofillGroup", QStringLiteral("signIn"));
    ui.emailLabel->setBuddy(ui.email);
    c->addWidget(ui.emailLabel);
    c->addWidget(ui.email);

    ui.passwordBlock = new QWidget(card);
    ui.passwordBlock->setObjectName(QStringLiteral("passwordBlock"));
    auto* pw = new QVBoxLayout(ui.passwordBlock);
    pw->setContentsMargins(0, 4, 0, 0);
    pw->setSpacing(8);
    ui.passwordLabel = textLabel(ui.passwordBlock, {}, QStringLiteral("passwordLabel"));
    ui.password = new QLineEdit(ui.passwordBlock);
    ui.password->setObjectName(QStringLiteral("password"));
    ui.password->setEchoMode(QLineEdit::Password);
    ui.password->setProperty("autofillHint", QStringLiteral("password"));
    ui.password->setProperty("autofillGroup", QStringLiteral("signIn"));
    ui.passwordLabel->setBuddy(ui.password);
    ui.togglePassword =
        ui.password->addAction(QIcon(QStringLiteral(":/icons/eye.svg")), QLineEdit::TrailingPosition);
    ui.togglePassword->setObjectName(QStringLiteral("togglePassword"));
    ui.remember = new QCheckBox(ui.passwordBlock);
    ui.remember->setObjectName(QStringLiteral("remember"));
    // On by default. The tick is read anew for each sign-in request, so a change counts from the
    // next attempt.
    ui.remember->setChecked(true);
    pw->addWidget(ui.passwordLabel);
    pw->addWidget(ui.password);
    pw->addWidget(ui.remember);
    c->addWidget(ui.passwordBlock);

    c->addSpacing(6);
    ui.submit = primaryButton(card, QStringLiteral("submit"));
    ui.submit->setFixedHeight(54);
    ui.submit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    c->addWidget(ui.submit);
    ui.note = textLabel(card, QStringLiteral("muted"), QStringLiteral("newAccountNote"));
    ui.note->setAlignment(Qt::AlignCenter);
    c->addWidget(ui.note);
    ui.toggleReset = new QPushButton(card);
    ui.toggleReset->setObjectName(QStringLiteral("toggleReset"));
    ui.toggleReset->setProperty("role", "text");
    ui.toggleReset->setCursor(Qt::PointingHandCursor);
    ui.toggleReset->setAutoDefault(false);
    c->addWidget(ui.toggleReset, 0, Qt::AlignHCenter);
    form->addWidget(card);
    col->addWidget(ui.signInForm);

    // --- The business-request form ---
    auto* businessCard = new Card(this);
    businessCard->setObjectName(QStringLiteral("businessForm"));
    ui.businessForm = businessCard;
    auto* b = businessCard->layout();
    ui.businessHeading =
        textLabel(ui.businessForm, QStringLiteral("heading"), QStringLiteral("businessHeading"));
    ui.businessNameLabel = textLabel(ui.businessForm, {}, QStringLiteral("businessNameLabel"));
    ui.businessName = new QLineEdit(ui.businessForm);
    ui.businessName->setObjectName(QStringLiteral("businessName"));
    ui.businessNameLabel->setBuddy(ui.businessName);
    ui.legalFormLabel = textLabel(ui.businessForm, {}, QStringLiteral("legalFormLabel"));
    ui.legalFormBox = new QComboBox(ui.businessForm);
    ui.legalFormBox->setObjectName(QStringLiteral("legalForm"));
    // The visible names are left empty here and set by retext(), which addresses the entries by
    // position; a new or moved entry needs the same change there. The data string is what the
    // service receives, whatever the language.
    ui.legalFormBox->addItem(QString(), QStringLiteral("EENMANSZAAK"));
    ui.legalFormBox->addItem(QString(), QStringLiteral("VOF"));
    ui.legalFormLabel->setBuddy(ui.legalFormBox);
    ui.requestBusiness = primaryButton(ui.businessForm, QStringLiteral("requestBusiness"));
    ui.requestBusiness->setMinimumHeight(48);
    b->addWidget(ui.businessHeading);
    b->addWidget(ui.businessNameLabel);
    b->addWidget(ui.businessName);
    b->addWidget(ui.legalFormLabel);
    b->addWidget(ui.legalFormBox);
    b->addSpacing(6);
    b->addWidget(ui.requestBusiness);
    col->addWidget(ui.businessForm);

    // The info and error lines under the card.
    ui.info = new MessageLine(MessageLine::Kind::info, this);
    col->addWidget(ui.info);
    col->addWidget(errorLine());

    // --- Controls ---
    connect(ui.submit, &QPushButton::clicked, this, [this] {
        // The mode is read at the click, so this one connection serves both signing in and asking
        // for a reset link.
        if (ui_->reset)
            sendReset();
        else
            enter();
    });
    // Return does not go through the button, so the button's enabled state is checked here to
    // respect a running operation.
    connect(ui.password, &QLineEdit::returnPressed, this, [this] {
        if (ui_->submit->isEnabled() && !ui_->reset)
            enter();
    });
    // With a password still to come, Return only moves on to that field; in reset mode the address
    // is all that is needed, so it sends.
    connect(ui.email, &QLineEdit::returnPressed, this, [this] {
        if (!ui_->submit->isEnabled())
            return;
        if (ui_->reset)
            sendReset();
        else
            ui_->password->setFocus();
    });
    connect(ui.togglePassword, &QAction::triggered, this, [this] {
        ui_->showPassword = !ui_->showPassword;
        render();
    });
    connect(ui.toggleReset, &QPushButton::clicked, this, [this] { flipReset(); });
    // Takes the code stored with the entry rather than its text. Renaming the entries in retext()
    // leaves the index alone, so a change of language keeps the choice.
    connect(ui.legalFormBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { ui_->legalForm = ui_->legalFormBox->itemData(index).toString(); });
    connect(ui.requestBusiness, &QPushButton::clicked, this, [this] { requestBusiness(); });
    connect(ui.businessName, &QLineEdit::returnPressed, this, [this] {
        if (ui_->requestBusiness->isEnabled())
            requestBusiness();
    });

    // --- Start ---
    // Passkeys are not available on this desktop build: the passkey gate
    // stays closed without asking.
    if (prefill_ && !prefill_->value(QStringLiteral("email")).isEmpty()) {
        // Reached only with a non-empty address: a prefill that holds just a password is ignored
        // as a whole, and no automatic sign-in follows.
        ui.email->setText(prefill_->value(QStringLiteral("email")));
        ui.password->setText(prefill_->value(QStringLiteral("password")));
        ui.autoSignIn = true; // after the first frame (showEvent)
    }
    // The start requests go out at once, not when the screen is first shown.
    setLoadOnShow(false);
    ready();
    reload();
}

Login::~Login() = default;

void Login::showEvent(QShowEvent* event) {
    Screen::showEvent(event);
    // Show events come more than once, for example when the screen is moved between the narrow and
    // the wide layout. Without this check each move would take the focus again.
    if (ui_->shown)
        return;
    ui_->shown = true;
    // The first field to fill takes the focus.
    QLineEdit* first = ui_->email->text().isEmpty() ? ui_->email : ui_->password;
    // The field itself is the timer's context object, so the call is dropped if the field is
    // destroyed first.
    QTimer::singleShot(0, first, [first] { first->setFocus(Qt::OtherFocusReason); });
    if (!ui_->autoSignIn)
        return;
    // Cleared before the timer is set, so the automatic sign-in is tried once. If the screen is
    // hidden again by the time the timer fires, the attempt lapses and the user signs in by hand.
    ui_->autoSignIn = false;
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            enter();
    });
}

// Sets the texts that depend on the language alone. Those that also depend on a flag, such as the
// heading and the submit button, belong in render(); putting them here would let a change of mode
// leave them stale.
void Login::retext() {
    Ui& ui = *ui_;
    ui.tagline->setText(l10n::t(QStringLiteral("محاسبك ببساطة")));
    ui.passwordLabel->setText(l10n::t(QStringLiteral("كلمة المرور")));
    ui.remember->setText(l10n::tr("Mijn inlog onthouden", "Save my sign-in", "احفظ بيانات دخولي"));
    ui.note->setText(l10n::tr("Nieuw hier? Met dit scherm maakt u ook uw account aan.",
                              "New here? This same screen creates your account.",
                              "جديد هنا؟ هذه الشاشة نفسها تنشئ حسابك."));
    ui.businessHeading->setText(l10n::tr("Uw onderneming", "Your business", "نشاطك التجاري"));
    ui.businessNameLabel->setText(l10n::tr("Bedrijfsnaam", "Business name", "اسم النشاط التجاري"));
    ui.legalFormLabel->setText(l10n::tr("Rechtsvorm", "Legal form", "الشكل القانوني"));
    ui.legalFormBox->setItemText(0, l10n::tr("Eenmanszaak", "Sole proprietorship", "مؤسسة فردية"));
    ui.legalFormBox->setItemText(
        1, l10n::tr("Vennootschap onder firma (vof)", "General partnership (VOF)", "شركة تضامن (VOF)"));
    ui.requestBusiness->setText(l10n::tr("Onderneming aanvragen", "Request business", "اطلب النشاط التجاري"));
}

// The texts that follow the state are set here, in the current language.
void Login::render() {
    Ui& ui = *ui_;
    const bool business = ui.businessRequest;
    ui.signInForm->setVisible(!business);
    ui.businessForm->setVisible(business);

    if (ui.reset)
        ui.heading->setText(
            l10n::tr("Wachtwoord opnieuw instellen", "Reset your password", "أعد تعيين كلمة المرور"));
    else if (ui.registration)
        ui.heading->setText(l10n::tr("Inloggen of account aanmaken", "Sign in or create an account",
                                     "سجّل الدخول أو أنشئ حساباً"));
    else
        ui.heading->setText(
            l10n::tr("Inloggen op uw account", "Sign in to your account", "سجّل الدخول إلى حسابك"));
    ui.emailLabel->setText(ui.reset ? l10n::tr("E-mailadres", "Email address", "البريد الإلكتروني")
                                    : l10n::t(QStringLiteral("البريد الإلكتروني أو الهاتف")));
    ui.passwordBlock->setVisible(!ui.reset);
    ui.password->setEchoMode(ui.showPassword ? QLineEdit::Normal : QLineEdit::Password);
    ui.togglePassword->setIcon(
        QIcon(ui.showPassword ? QStringLiteral(":/icons/eye-off.svg") : QStringLiteral(":/icons/eye.svg")));
    ui.togglePassword->setToolTip(
        plainToolTip(ui.showPassword ? l10n::tr("Wachtwoord verbergen", "Hide password", "إخفاء كلمة المرور")
                                     : l10n::tr("Wachtwoord tonen", "Show password", "إظهار كلمة المرور")));
    ui.togglePassword->setText(ui.togglePassword->toolTip());

    if (busy())
        ui.submit->setText(l10n::t(QStringLiteral("جارٍ الدخول…")));
    else if (ui.reset)
        ui.submit->setText(l10n::tr("Herstellink versturen", "Send reset link", "أرسل رابط إعادة التعيين"));
    else if (ui.registration)
        ui.submit->setText(l10n::tr("Doorgaan", "Continue", "متابعة"));
    else
        ui.submit->setText(l10n::t(QStringLiteral("ادخل إلى حسابك")));
    // The remark about new accounts holds only where the service allows registration, and would
    // mislead above a reset request.
    ui.note->setVisible(ui.registration && !ui.reset);
    ui.toggleReset->setText(
        ui.reset ? l10n::tr("Terug naar inloggen", "Back to sign in", "العودة إلى تسجيل الدخول")
                 : l10n::tr("Wachtwoord vergeten?", "Forgot password?", "نسيت كلمة المرور؟"));

    // One operation at a time: while one runs, the controls wait.
    const bool idle = !busy();
    ui.submit->setEnabled(idle);
    ui.toggleReset->setEnabled(idle);
    ui.remember->setEnabled(idle);
    // The text fields become read-only instead of disabled, so the typed text stays readable and
    // the focus stays where it was.
    ui.email->setReadOnly(!idle);
    ui.password->setReadOnly(!idle);
    ui.requestBusiness->setEnabled(idle);
    ui.legalFormBox->setEnabled(idle);
    ui.businessName->setReadOnly(!idle);
}

void Login::setInfo(const QString& text) {
    ui_->info->setMessage(text);
}

void Login::flipReset() {
    if (busy())
        return;
    // The address stays in its field for the other mode. Messages are cleared because they were
    // about the mode being left.
    ui_->reset = !ui_->reset;
    clearError();
    setInfo({});
    render();
}

Task<> Login::load(Guard) {
    // Asked alongside the configuration, as the service expects; Google and
    // Apple sign-in are not offered on this desktop build whatever it says.
    [](Api& api) -> Task<> {
        // The lambda captures nothing on purpose to be kept: its closure is gone after the
        // statement, while the parameter lives on in the coroutine's frame. Errors are swallowed
        // and the answer is not read, so this request cannot make the load fail.
        try {
            co_await api.request(QStringLiteral("/auth/federated/providers"));
        } catch (...) {
        }
    }(api_);
    const Json answer = co_await api_.request(QStringLiteral("/config"));
    // Only a literal true opens registration; a missing member or the text "true" closes it. An
    // answer that is no object leaves the flag as it was, which is false on the first load.
    if (answer.is_object())
        ui_->registration = json::member(answer, "registration") == Json(true);
}

// If the first load fails, registration stays false and enter() takes the plain login road. Since
// enter() asks for the configuration itself, a lasting connection problem shows up there.
QString Login::loadFailureText(const std::exception&) const {
    return {}; // the start requests fail quietly
}

// The requests that carry a password or a code go through here, so the "remember" choice is handed
// to the API before each of them, including the second step.
Task<Json> Login::signInRequest(QString path, Json body) {
    api_.setRemember(ui_->remember->isChecked());
    return api_.request(path, QStringLiteral("POST"), std::move(body));
}

// Runs the whole sign-in as one operation. Inside the body a throw reports a problem, and a plain
// co_return ends quietly with `next` still empty, so the user stays on this screen.
Task<> Login::enter() {
    if (busy() || ui_->businessRequest)
        co_return;
    // Where the user goes once the screen is idle again.
    std::function<void()> next;
    // `next` is captured by reference. That holds because enter() waits for act() below, which
    // keeps its frame, and so the variable, alive while the body runs.
    auto signIn = [this, &next](Guard) -> Task<> {
        // Asked again at each attempt, before any credentials are sent. Anything but a literal
        // true for "production" stops the sign-in here.
        const Json config = co_await api_.request(QStringLiteral("/config"));
        if (json::member(config, "production") != Json(true))
            throw Failure(l10n::tr("Deze app kan nog niet worden gebruikt met echte bedrijfsgegevens.",
                                   "This app cannot yet be used with real business records.",
                                   "لا يمكن استخدام هذا التطبيق بعد مع سجلات أعمال حقيقية."));
        // The flag and both fields are copied once, so a configuration answer arriving during a
        // later wait cannot switch roads halfway. The address is trimmed but the password is not,
        // as spaces may be part of it.
        const bool registration = ui_->registration;
        const QString email = ui_->email->text().trimmed();
        const QString password = ui_->password->text();

        Json answer;
        Json body = Json::object();
        // With registration open, one request serves known and new users, and its answer tells
        // which of the two this is. Otherwise the plain login is used, where the name is sent as
        // "identifier" and no language goes along.
        if (registration) {
            body["email"] = json::utf8(email);
            body["password"] = json::utf8(password);
            body["lang"] = json::utf8(l10n::currentName());
            answer = co_await signInRequest(QStringLiteral("/auth/continue"), body);
        } else {
            body["identifier"] = json::utf8(email);
            body["password"] = json::utf8(password);
            answer = co_await signInRequest(QStringLiteral("/auth/login"), body);
        }

        // The first request creates nothing for an unknown address; it only reports that. An
        // answer without "exists" counts as an existing account and skips this step.
        if (registration && json::member(answer, "exists") == Json(false)) {
            const std::optional<bool> create = co_await features::neighbours().confirmNewAccount(this, email);
            // Both a refusal and an empty answer stop here without a message; only an explicit yes
            // goes on.
            if (create != std::optional<bool>(true))
                co_return;
            // Counts code points, not UTF-16 units: eleven letters and one emoji make 12 here,
            // where size() would say 13. The check waits until the account is known to be new.
            if (password.toUcs4().size() < kMinPasswordLength)
                throw Failure(l10n::tr("Kies een wachtwoord van minstens 12 tekens.",
                                       "Choose a password of at least 12 characters.",
                                       "اختر كلمة مرور من 12 حرفاً على الأقل."));
            // The same body is sent again with this one addition, and its answer replaces the
            // first, so the second-step check below looks at the latest one.
            body["create"] = true;
            answer = co_await signInRequest(QStringLiteral("/auth/continue"), body);
        }

        if (json::member(answer, "mfaRequired") == Json(true)) {
            // Passkeys are not available here, so a second step is always
            // the code, whatever methods the account has.
            const std::optional<QString> code = co_await askCode_(this);
            // Closing the question and entering only spaces come to the same thing: an empty text,
            // which ends the sign-in quietly.
            const QString typed = code ? code->trimmed() : QString();
            if (typed.isEmpty())
                co_return;
            Json second = Json::object();
            // Passed back exactly as it was received, since it ties the code to the password step
            // before it. The answer to this request is not read; only an exception stops the flow
            // here.
            second["challenge"] = json::member(answer, "challenge");
            second["code"] = json::utf8(typed);
            co_await signInRequest(QStringLiteral("/auth/login/mfa"), second);
        }
        // No platform autofill on this desktop: nothing to save or end here.

        if (registration) {
            // Onboarding concerns the registration road only, but existing users on that road are
            // asked about as well, so someone who broke it off earlier gets it again.
            bool done = co_await features::neighbours().onboardingDone(api_);
            if (!done) {
                if (Navigator* nav = Navigator::of(this)) {
                    auto* flow = features::neighbours().onboarding(api_, {});
                    co_await nav->push(flow);
                }
                // Leaving the flow does not prove that it was completed, so the service is asked a
                // second time. If it is still not done the body ends without a message, and the
                // next sign-in offers it again.
                done = co_await features::neighbours().onboardingDone(api_);
                if (!done)
                    co_return;
            }
        }

        const Json organizations = co_await api_.request(QStringLiteral("/organizations"));
        // Anything other than a list is an error, not an empty list; otherwise a broken answer
        // would lead a new user to the business form.
        if (!organizations.is_array())
            throw Failure(organizationsUnreadable());
        // One bad entry rejects the whole list: [{"id": 1}, {}] fails although the first could be
        // opened. This way the count below is that of usable organisations.
        for (const Json& org : organizations)
            if (!isOrganization(org))
                throw Failure(organizationsUnreadable());

        if (organizations.empty()) {
            // Asked before the business form is considered, because a bookkeeper without an
            // organisation goes on to the choice screen instead of requesting one.
            const bool bookkeeper = co_await features::neighbours().isBookkeeper(api_);
            if (bookkeeper) {
                next = onChooseOrganization_;
                co_return;
            }
            // Without registration there is no business form to offer, so an empty list ends in an
            // error.
            if (!registration)
                throw Failure(l10n::t(QStringLiteral("لا توجد مؤسسة لهذا الحساب")));
            ui_->businessRequest = true;
            co_return;
        }
        if (organizations.size() == 1) {
            // The organisation is copied into the callback, since the list is gone once this body
            // has ended and `next` runs after that.
            if (onSignedIn_)
                next = [this, organization = organizations.at(0)] { onSignedIn_(organization); };
        } else {
            // This callback may be empty; `next` is then empty too and is tested before it is
            // called.
            next = onChooseOrganization_;
        }
    };
    // The body has finished on a live screen when act() gives true.
    if (co_await act(std::move(signIn)) && next)
        next();
}

void Login::sendReset() {
    if (busy())
        return;
    const QString email = ui_->email->text().trimmed();
    // The sign-in field also takes a phone number, but a reset link needs an address, so a text
    // without "@" is refused before anything is sent. No further check of the address is made
    // here.
    if (!email.contains(QLatin1Char('@'))) {
        showError(
            l10n::tr("Vul uw e-mailadres in.", "Enter your email address.", "أدخل عنوان بريدك الإلكتروني."));
        return;
    }
    // Removes an earlier confirmation, so it cannot be taken for the result of this request.
    setInfo({});
    Json body = Json::object();
    body["email"] = json::utf8(email);
    body["lang"] = json::utf8(l10n::currentName());
    // The body is captured by value because this function returns while the request is still
    // running. In enter() and requestBusiness() the caller waits, so references are enough there.
    start([this, body](Guard) -> Task<> {
        co_await api_.request(QStringLiteral("/auth/password-reset/request"), QStringLiteral("POST"), body);
        setInfo(l10n::tr("Als dit account bestaat, ontvangt u zo een herstellink. Kijk ook bij spam.",
                         "If this account exists, you will receive a reset link shortly. Check spam too.",
                         "إذا كان هذا الحساب موجوداً فسيصلك رابط إعادة التعيين قريباً. تحقق من البريد غير "
                         "المرغوب فيه أيضاً."));
    });
}

Task<> Login::requestBusiness() {
    if (busy())
        co_return;
    const QString name = ui_->businessName->text().trimmed();
    // Counted in code points after trimming: " AB " is 2 and refused, "ABC" is accepted.
    if (name.toUcs4().size() < kMinBusinessName) {
        showError(
            l10n::tr("Vul uw bedrijfsnaam in.", "Enter your business name.", "أدخل اسم نشاطك التجاري."));
        co_return;
    }
    Json body = Json::object();
    body["name"] = json::utf8(name);
    body["legalForm"] = json::utf8(ui_->legalForm);
    // Carries the answer out of the body below. The reference stays valid because this coroutine
    // waits for act().
    std::optional<Json> organization;
    auto send = [this, body, &organization](Guard) -> Task<> {
        organization =
            co_await api_.request(QStringLiteral("/organizations/request"), QStringLiteral("POST"), body);
    };
    // False means that the request did not finish on a live screen, so neither the answer nor the
    // widgets are used after it. True means the body ran to its end, so the optional holds a
    // value.
    if (!co_await act(std::move(send)))
        co_return;
    if (!isOrganization(*organization)) {
        showError(Failure(l10n::tr("Deze onderneming kan niet worden geopend.",
                                   "This organization cannot be opened.", "لا يمكن فتح هذه المؤسسة."))
                      .printed());
        co_return;
    }
    // Runs after act() has ended, as in enter(), and nothing of this screen is used after the
    // call, so the callback may replace it.
    if (onSignedIn_)
        onSignedIn_(*organization);
}

} // namespace kwantel
