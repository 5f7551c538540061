/*
 * Asks for a one-time or recovery code in a modal dialog, and lets a signed-in user link a codes
 * app, confirm it and later turn the second step off. The page keeps the service's last word in
 * status_ and the outcome of its own steps in setup_ and recoveryCodes_; render() works out from
 * these which group of widgets is visible. Turning on, confirming and turning off post through
 * run(), which reduces a failure to one fixed text. confirm() needs the setup_ that turnOn() has
 * stored, and confirming and turning off end by reading the status again.
 */
#include "sign_in/two_step.h"

#include "core/api.h"
#include "core/l10n.h"
#include "core/widgets.h"
#include "platform/platform.h"
#include "sign_in/security_widgets.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace kwantel {

namespace {

// A vertical box without margins, for a group of widgets shown together.
QWidget* group(QWidget* parent, const QString& objectName, QVBoxLayout** layout) {
    // The box owns its layout and the parent owns the box. The layout goes back through the
    // pointer, which is written without a test and so must not be null.
    auto* box = new QWidget(parent);
    box->setObjectName(objectName);
    *layout = new QVBoxLayout(box);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(10);
    return box;
}

// Only a link that adds an entry to a codes app is handed to the desktop;
// anything else in that field is not ours to open.
bool isOtpauthLink(const QUrl& url) {
    // Only the scheme counts, in upper or lower case: OTPAUTH passes and https does not. An empty
    // text makes an invalid QUrl and is refused as well.
    return url.isValid() && url.scheme().compare(QStringLiteral("otpauth"), Qt::CaseInsensitive) == 0;
}

} // namespace

// --- The code dialog -----------------------------------------------------------

namespace two_step {

// Builds the dialog, stays suspended while it is open and then returns what the handler of
// "Continue" left in typed. With a null context the dialog has no parent window.
Task<std::optional<QString>> askTwoStepCode(QWidget* context) {
    auto* dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("twoStepCodeDialog"));
    const QString title = l10n::tr("Code uit uw app", "Code from your app", "الرمز من تطبيقك");
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);

    auto* heading = textLabel(dialog, QStringLiteral("heading"), QStringLiteral("dialogTitle"));
    heading->setText(title);
    layout->addWidget(heading);
    auto* text = textLabel(dialog, {}, QStringLiteral("dialogText"));
    text->setMinimumWidth(380);
    text->setText(l10n::tr("Open uw codes-app (zoals Wachtwoorden op de iPhone) en typ de 6 cijfers. "
                           "Geen toegang? Gebruik een herstelcode.",
                           "Open your codes app (such as Passwords on iPhone) and type the 6 digits. "
                           "No access? Use a recovery code.",
                           "افتح تطبيق الرموز (مثل تطبيق كلمات السر على iPhone) واكتب الأرقام الستة. "
                           "لا يمكنك الوصول إليه؟ استخدم رمز استرداد."));
    layout->addWidget(text);

    auto* fieldLabel = textLabel(dialog, QStringLiteral("muted"), QStringLiteral("codeLabel"));
    fieldLabel->setText(l10n::tr("Code", "Code", "الرمز"));
    auto* field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("code"));
    field->setAccessibleName(fieldLabel->text());
    field->setProperty("autofillHints", QStringLiteral("oneTimeCode"));
    // Neither a digits-only hint nor a maximum length is set, unlike for setupCode_ on the page,
    // because this field takes recovery codes too.
    field->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    fieldLabel->setBuddy(field);
    layout->addWidget(fieldLabel);
    layout->addWidget(field);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(l10n::tr("Annuleren", "Cancel", "إلغاء"), dialog);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Push buttons in a QDialog are auto-default. Without this, Cancel would become the default
    // button when it gets the focus, and Enter would press it instead of "Continue".
    cancel->setAutoDefault(false);
    auto* proceed = primaryButton(dialog, QStringLiteral("continue"));
    proceed->setText(l10n::tr("Doorgaan", "Continue", "متابعة"));
    proceed->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(proceed);
    layout->addLayout(buttons);

    // The text is taken when "Continue" is pressed: the dialog deletes
    // itself once it is closed.
    auto typed = std::make_shared<std::optional<QString>>();
    // reject() leaves typed without a value, and so does Esc, which QDialog turns into the same
    // call.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The text is stored before accept() ends the wait below. An empty field gives an empty string
    // here, which a caller can tell apart from the missing value after Cancel.
    QObject::connect(proceed, &QPushButton::clicked, dialog, [dialog, field, typed] {
        *typed = field->text().trimmed();
        dialog->accept();
    });
    field->setFocus();
    co_await dialogs::run(dialog);
    // The shared pointer keeps the value alive on its own, so neither field nor dialog is touched
    // after the wait.
    co_return *typed;
}

} // namespace two_step

// --- The page ------------------------------------------------------------------

TwoStepPage::TwoStepPage(Api& api, QWidget* parent) : Screen(Bar::titled, parent), api_(api) {
    // Creates all widgets once and connects them, mostly without wording: retext() supplies the
    // texts and render() decides what is visible. The groups share one column, where a hidden
    // group takes no room. api_ is a reference, so the Api has to outlive the page.
    setObjectName(QStringLiteral("twoStepPage"));
    auto* col = column(560);

    intro_ = textLabel(this, {}, QStringLiteral("twoStepIntro"));
    col->addWidget(intro_);
    // The screen's loading bar stands under the intro and shows only until
    // the first status has come (render()).
    progress_ = loadingBar();
    progress_->setObjectName(QStringLiteral("twoStepProgress"));
    // Taken out of the body's layout first, so that only the column manages the bar.
    body()->removeWidget(progress_);
    col->addWidget(progress_);
    notAvailable_ = textLabel(this, QStringLiteral("muted"), QStringLiteral("twoStepNotAvailable"));
    col->addWidget(notAvailable_);
    turnOn_ = primaryButton(this, QStringLiteral("turnOn"));
    col->addWidget(turnOn_, 0, Qt::AlignLeft);

    // The recovery codes, once two-step sign-in has been confirmed.
    QVBoxLayout* codesLayout = nullptr;
    codesBox_ = group(this, QStringLiteral("recoveryBox"), &codesLayout);
    codesDone_ = textLabel(codesBox_, QStringLiteral("strong"), QStringLiteral("recoveryDone"));
    codes_ = textLabel(codesBox_, QStringLiteral("code"), QStringLiteral("recoveryCodes"));
    // render() puts each code on a line of its own; with wrapping, a long code could look like
    // two.
    codes_->setWordWrap(false);
    codes_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    copy_ = new IconButton(codesBox_);
    copy_->setObjectName(QStringLiteral("copyCodes"));
    copy_->setFlat(true);
    copy_->setIcon(QIcon(QStringLiteral(":/icons/copy.svg")));
    copy_->setCursor(Qt::PointingHandCursor);
    codesLayout->addWidget(codesDone_);
    codesLayout->addWidget(codes_);
    codesLayout->addWidget(copy_, 0, Qt::AlignLeft);
    col->addWidget(codesBox_);

    // Linking a codes app.
    QVBoxLayout* setupLayout = nullptr;
    setupBox_ = group(this, QStringLiteral("setupBox"), &setupLayout);
    step1_ = textLabel(setupBox_, {}, QStringLiteral("setupStep1"));
    openInApp_ = new IconButton(setupBox_);
    openInApp_->setObjectName(QStringLiteral("openInCodesApp"));
    openInApp_->setIcon(QIcon(QStringLiteral(":/icons/key.svg")));
    openInApp_->setCursor(Qt::PointingHandCursor);
    keyHint_ = textLabel(setupBox_, QStringLiteral("muted"), QStringLiteral("setupKeyHint"));
    secret_ = textLabel(setupBox_, QStringLiteral("code"), QStringLiteral("setupSecret"));
    secret_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    step2_ = textLabel(setupBox_, {}, QStringLiteral("setupStep2"));
    setupCode_ = new QLineEdit(setupBox_);
    setupCode_->setObjectName(QStringLiteral("setupCode"));
    // This field takes only the app's six digits, while offCode_ has no such limit because it
    // accepts recovery codes too.
    setupCode_->setMaxLength(6);
    setupCode_->setMaximumWidth(180);
    setupCode_->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData);
    setupCode_->setProperty("autofillHints", QStringLiteral("oneTimeCode"));
    confirm_ = primaryButton(setupBox_, QStringLiteral("confirmCode"));
    setupLayout->addWidget(step1_);
    setupLayout->addWidget(openInApp_, 0, Qt::AlignLeft);
    setupLayout->addWidget(keyHint_);
    setupLayout->addWidget(secret_);
    setupLayout->addWidget(step2_);
    setupLayout->addWidget(setupCode_, 0, Qt::AlignLeft);
    setupLayout->addWidget(confirm_, 0, Qt::AlignLeft);
    col->addWidget(setupBox_);

    // Two-step sign-in is on: its state and turning it off.
    QVBoxLayout* offLayout = nullptr;
    offBox_ = group(this, QStringLiteral("turnOffBox"), &offLayout);
    auto* onRow = new QHBoxLayout;
    onRow->setSpacing(8);
    auto* shield = new QLabel(offBox_);
    shield->setObjectName(QStringLiteral("onIcon"));
    shield->setPixmap(QIcon(QStringLiteral(":/icons/shield_on.svg")).pixmap(22, 22));
    onLine_ = textLabel(offBox_, {}, QStringLiteral("mfaOnLine"));
    onRow->addWidget(shield);
    onRow->addWidget(onLine_, 1);
    offHeading_ = textLabel(offBox_, QStringLiteral("heading"), QStringLiteral("turnOffHeading"));
    passwordLabel_ = textLabel(offBox_, QStringLiteral("muted"), QStringLiteral("turnOffPasswordLabel"));
    password_ = new QLineEdit(offBox_);
    password_->setObjectName(QStringLiteral("turnOffPassword"));
    password_->setEchoMode(QLineEdit::Password);
    password_->setProperty("autofillHints", QStringLiteral("password"));
    passwordLabel_->setBuddy(password_);
    offCodeLabel_ = textLabel(offBox_, QStringLiteral("muted"), QStringLiteral("turnOffCodeLabel"));
    offCode_ = new QLineEdit(offBox_);
    offCode_->setObjectName(QStringLiteral("turnOffCode"));
    offCode_->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    offCode_->setProperty("autofillHints", QStringLiteral("oneTimeCode"));
    offCodeLabel_->setBuddy(offCode_);
    turnOff_ = new QPushButton(offBox_);
    turnOff_->setObjectName(QStringLiteral("turnOff"));
    turnOff_->setCursor(Qt::PointingHandCursor);
    offLayout->addLayout(onRow);
    offLayout->addSpacing(8);
    offLayout->addWidget(offHeading_);
    offLayout->addWidget(passwordLabel_);
    offLayout->addWidget(password_);
    offLayout->addWidget(offCodeLabel_);
    offLayout->addWidget(offCode_);
    offLayout->addWidget(turnOff_, 0, Qt::AlignLeft);
    col->addWidget(offBox_);

    col->addWidget(errorLine());

    // One code serves the confirmation and turning off: both fields hold it.
    connect(setupCode_, &QLineEdit::textEdited, offCode_, &QLineEdit::setText);
    // textEdited follows typing and not setText(), so the two connections do not set each other
    // off. A recovery code of ten characters typed in offCode_ is cut to six in setupCode_, while
    // offCode_ itself keeps all ten.
    connect(offCode_, &QLineEdit::textEdited, setupCode_, &QLineEdit::setText);

    connect(turnOn_, &QPushButton::clicked, this, [this] { turnOn(); });
    connect(openInApp_, &QPushButton::clicked, this, [this] { openInCodesApp(); });
    connect(confirm_, &QPushButton::clicked, this, [this] { confirm(); });
    connect(setupCode_, &QLineEdit::returnPressed, this, [this] { confirm(); });
    connect(copy_, &QPushButton::clicked, this, [this] { copyCodes(); });
    connect(turnOff_, &QPushButton::clicked, this, [this] { turnOff(); });
    connect(password_, &QLineEdit::returnPressed, this, [this] { turnOff(); });
    connect(offCode_, &QLineEdit::returnPressed, this, [this] { turnOff(); });

    // Stands last, when the widgets that retext(), render() and the handlers use without a null
    // test all exist.
    ready();
}

TwoStepPage::~TwoStepPage() = default;

// Sets the fixed texts in the current language and touches no input, so what the user has typed
// survives a language change. The line with the remaining codes and the error line depend on data
// and are set in render().
void TwoStepPage::retext() {
    setTitle(l10n::tr("Inloggen in twee stappen", "Two-step sign-in", "تسجيل الدخول بخطوتين"));
    intro_->setText(l10n::tr("Naast uw wachtwoord vragen we om een code uit een app op uw telefoon, zodat "
                             "niemand met alleen uw wachtwoord in uw boekhouding komt.",
                             "Besides your password we ask for a code from an app on your phone, so nobody "
                             "gets into your books with only your password.",
                             "إلى جانب كلمة المرور نطلب رمزاً من تطبيق على هاتفك، حتى لا يدخل أحد إلى دفاترك "
                             "بكلمة المرور وحدها."));
    notAvailable_->setText(l10n::tr("Nog niet beschikbaar op deze server.",
                                    "Not available on this server yet.", "غير متاح على هذا الخادم بعد."));
    turnOn_->setText(l10n::tr("Inschakelen", "Turn on", "تفعيل"));
    codesDone_->setText(
        l10n::tr("Klaar! Bewaar deze herstelcodes op een veilige plek. Elke code werkt één keer.",
                 "Done! Keep these recovery codes somewhere safe. Each works once.",
                 "تم! احفظ رموز الاسترداد هذه في مكان آمن. كل رمز يعمل مرة واحدة."));
    copy_->setText(l10n::tr("Kopiëren", "Copy", "نسخ"));
    step1_->setText(l10n::tr("1. Voeg Kwantel toe aan uw codes-app:", "1. Add Kwantel to your codes app:",
                             "1. أضف Kwantel إلى تطبيق الرموز:"));
    openInApp_->setText(l10n::tr("Openen in codes-app", "Open in codes app", "افتح في تطبيق الرموز"));
    keyHint_->setText(l10n::tr("Of typ deze sleutel:", "Or type this key:", "أو اكتب هذا المفتاح:"));
    step2_->setText(l10n::tr("2. Typ de 6 cijfers uit de app:", "2. Type the 6 digits from the app:",
                             "2. اكتب الأرقام الستة من التطبيق:"));
    // Copied from the visible label, so that label must have its new text first; otherwise the
    // accessible name would stay in the previous language. The same order holds for the two fields
    // below.
    setupCode_->setAccessibleName(step2_->text());
    confirm_->setText(l10n::tr("Bevestigen", "Confirm", "تأكيد"));
    offHeading_->setText(l10n::tr("Uitschakelen", "Turn off", "إيقاف"));
    passwordLabel_->setText(l10n::t(QStringLiteral("كلمة المرور")));
    password_->setAccessibleName(passwordLabel_->text());
    offCodeLabel_->setText(
        l10n::tr("Code of herstelcode", "Code or recovery code", "الرمز أو رمز الاسترداد"));
    offCode_->setAccessibleName(offCodeLabel_->text());
    turnOff_->setText(l10n::tr("Uitschakelen", "Turn off", "إيقاف"));
}

// Derives the view from status_, setup_, recoveryCodes_, errorKind_ and busy() without changing
// them, so it can run after any change. Fresh recovery codes win over the other groups: while they
// are shown, the turn-on button, the setup and the turn-off group are hidden.
void TwoStepPage::render() {
    static const Json none;
    const Json& status = status_ ? *status_ : none;
    // The two flags use opposite fallbacks. An answer that lacks "available" gives false for both,
    // so neither the button nor the notice appears; an answer with false shows the notice alone.
    // Before the first answer both are false too.
    const bool available = json::flag(status, "available", false);
    const bool unavailable = status_ && !json::flag(status, "available", true);
    const bool enabled = json::flag(status, "enabled", false);
    const bool withCodes = recoveryCodes_.has_value();

    // A failed load also ends the bar, because it sets errorKind_ while status_ is still empty.
    progress_->setVisible(!status_ && errorKind_ == ErrorKind::none);
    notAvailable_->setVisible(unavailable);
    // Once turnOn() has stored setup_, this button gives way to setupBox_, and after confirm()
    // that box gives way to codesBox_.
    turnOn_->setVisible(!withCodes && available && !enabled && !setup_);
    turnOn_->setEnabled(!busy());

    codesBox_->setVisible(withCodes);
    if (withCodes)
        codes_->setText(recoveryCodes_->join(QLatin1Char('\n')));
    // Repeated on each pass, as the interface language can change while the page is open.
    alignToReadingSide(codes_);

    setupBox_->setVisible(setup_ && !withCodes);
    if (setup_)
        secret_->setText(setup_->secret);
    alignToReadingSide(secret_);
    confirm_->setEnabled(!busy());

    // Nothing on this page resets recoveryCodes_, so after a confirmation the turn-off group stays
    // hidden until the page is opened anew, even though the reloaded status says enabled.
    offBox_->setVisible(enabled && !withCodes);
    onLine_->setText(l10n::tr("Aan. Resterende herstelcodes: ", "On. Recovery codes left: ",
                              "مفعّل. رموز الاسترداد المتبقية: ") +
                     json::display(json::member(status, "recoveryCodesLeft")));
    turnOff_->setEnabled(!busy());

    // Without a default case a compiler can warn when a new ErrorKind is not handled here.
    switch (errorKind_) {
    case ErrorKind::none:
        errorLine()->clear();
        break;
    case ErrorKind::printed:
        errorLine()->setMessage(printedError_);
        break;
    case ErrorKind::actionFailed:
        errorLine()->setMessage(l10n::tr("Dat is niet gelukt. Controleer de code en probeer het opnieuw.",
                                         "That did not work. Check the code and try again.",
                                         "لم ينجح ذلك. تحقق من الرمز وحاول مرة أخرى."));
        break;
    }
}

// Handles its failures itself: the text is kept for render() and the exception goes no further. An
// earlier status_ stays in place when a later reading fails.
Task<> TwoStepPage::load(Guard) {
    try {
        Json answer = co_await api_.request(QStringLiteral("/auth/mfa"));
        // Tested before the move, so status_ is either empty or an object and render() can look up
        // members in it.
        if (!answer.is_object())
            throw JsonFormatError(l10n::tr("Onverwacht antwoord van de dienst",
                                           "Unexpected answer from the service", "رد غير متوقع من الخدمة"));
        status_ = std::move(answer);
    } catch (const std::exception& e) {
        errorKind_ = ErrorKind::printed;
        printedError_ = printedError(e);
    }
}

// The answer leaves the action through a reference to a local of this coroutine. That works
// because the co_await on act() keeps this frame, and the local with it, in place until the action
// has ended.
Task<std::optional<Json>> TwoStepPage::run(QString path, std::optional<Json> body) {
    // The previous failure is forgotten before the new attempt, so it does not stand beside a
    // later success.
    errorKind_ = ErrorKind::none;
    ActionUi more;
    // Whatever went wrong (a wrong code or password, a refusal, the
    // network), the user sees the same advice.
    more.error = [this](const QString&) { errorKind_ = ErrorKind::actionFailed; };
    std::optional<Json> answer;
    auto send = [this, path, body, &answer](Guard) -> Task<> {
        answer = co_await api_.request(path, QStringLiteral("POST"), body);
    };
    // After a false the page may be gone, so the way out touches no member. The callers likewise
    // test the result before they use theirs.
    if (!co_await act(std::move(send), {}, std::move(more)))
        co_return std::nullopt;
    co_return answer;
}

// Starts the linking and keeps the key for the next step. The status is not read again here,
// because two-step sign-in is on only after confirm(); busy() drops a second click while an action
// runs.
Task<> TwoStepPage::turnOn() {
    if (busy())
        co_return;
    const std::optional<Json> answer = co_await run(QStringLiteral("/auth/mfa/setup"), std::nullopt);
    if (!answer) // failed, or the page has gone
        co_return;
    // The secret is shown for typing by hand; the link is what openInCodesApp() opens.
    setup_ = MfaSetup{json::text(*answer, "secret"), json::text(*answer, "otpauthUri")};
    render();
}

// Enter in setupCode_ comes here too, past the disabled button, so both conditions are tested in
// the method itself.
Task<> TwoStepPage::confirm() {
    if (busy() || !setup_)
        co_return;
    Json body = Json::object();
    body["code"] = json::utf8(setupCode_->text().trimmed());
    const std::optional<Json> answer = co_await run(QStringLiteral("/auth/mfa/confirm"), std::move(body));
    if (!answer)
        co_return;
    QStringList codes;
    for (const Json& item : json::list(*answer, "recoveryCodes"))
        codes.append(json::display(item));
    // Stored and drawn before the reload, so the codes are on screen even when reading the status
    // fails. An empty list is a value as well and would still show the codes box.
    recoveryCodes_ = codes;
    render();
    co_await reload();
}

Task<> TwoStepPage::turnOff() {
    if (busy())
        co_return;
    Json body = Json::object();
    // The password goes out exactly as typed, since spaces at its ends can belong to it; only the
    // code is trimmed.
    body["password"] = json::utf8(password_->text());
    body["code"] = json::utf8(offCode_->text().trimmed());
    const std::optional<Json> answer = co_await run(QStringLiteral("/auth/mfa/disable"), std::move(body));
    if (!answer)
        co_return;
    // The password and the code have done their work; they do not stay in
    // the fields.
    password_->clear();
    offCode_->clear();
    // clear() does not emit textEdited, so emptying offCode_ does not empty this field along with
    // it.
    setupCode_->clear();
    // enabled is not changed by hand: the turn-off group disappears once the new status says so.
    co_await reload();
}

// Usable only after turnOn() has stored setup_. A missing setup or a link of another scheme ends
// here without a message.
void TwoStepPage::openInCodesApp() {
    if (!setup_)
        return;
    const QUrl url(setup_->otpauthUri);
    if (!isOtpauthLink(url))
        return;
    // A link that no app takes is not reported: the key is on screen too.
    platform::registry().urlLauncher().open(url, platform::UrlLauncher::Mode::externalApplication);
}

// Gives the same text as the label, one code per line: codes A1 and B2 become A1, a line feed and
// B2.
void TwoStepPage::copyCodes() {
    if (recoveryCodes_)
        platform::registry().clipboard().setText(recoveryCodes_->join(QLatin1Char('\n')));
}

} // namespace kwantel
