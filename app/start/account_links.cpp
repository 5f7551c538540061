/*
 * Turns account links into actions of the root. A received URL is held until the root listens,
 * then openLink parses it and branches on its kind: a reset link opens a password page whose
 * result leads back to sign-in, an invitation is kept or accepted depending on the session, and an
 * e-mail link is confirmed with one request. The questions and requests are coroutines, so the
 * root's state can change between their steps.
 */
#include "start/account_links.h"

#include "core/action.h"
#include "core/api.h"
#include "core/l10n.h"
#include "core/notifiers.h"
#include "core/widgets.h"
#include "platform/platform.h"
#include "start/root.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace kwantel {

namespace {

// openLink branches on these same strings, and its last branch takes whatever is neither a reset
// nor an invitation. A kind added here needs its own branch there, or its token is sent as an
// e-mail confirmation.
const QString kKinds[] = {QStringLiteral("reset-password"), QStringLiteral("invite"),
                          QStringLiteral("verify-email")};

bool knownKind(const QString& kind) {
    for (const QString& k : kKinds)
        if (k == kind)
            return true;
    return false;
}

// The "token" parameter of a query-like text, when it has one.
std::optional<QString> tokenParameter(const QUrlQuery& query) {
    if (!query.hasQueryItem(QStringLiteral("token")))
        return std::nullopt;
    return query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
}

// Counted in characters by save(). The number is also written out in the page's introduction and
// in the tooShort message, in three languages each, so they have to change together.
constexpr int kMinNewPasswordLength = 12;

} // namespace

// --- AccountLink ----------------------------------------------------------------

std::optional<AccountLink> AccountLink::parse(const QUrl& uri, const QString& webHost) {
    if (!uri.isValid())
        return std::nullopt;
    QString kind;
    if (uri.scheme().compare(QLatin1String("kwantel"), Qt::CaseInsensitive) == 0) {
        kind = uri.host();
    } else {
        // Exactly the web host: a sub-domain of it is another host.
        if (uri.host().isEmpty() || uri.host().compare(webHost, Qt::CaseInsensitive) != 0)
            return std::nullopt;
        QString path = uri.path();
        // Without removing the leading slash the first section would be empty. "/invite/more"
        // gives "invite", while "//invite" still starts with a slash after the removal, gives an
        // empty kind and is refused below.
        if (path.startsWith(QLatin1Char('/')))
            path.remove(0, 1);
        kind = path.section(QLatin1Char('/'), 0, 0);
    }
    if (!knownKind(kind))
        return std::nullopt;

    std::optional<QString> token;
    // The fragment is passed on still encoded, so that QUrlQuery splits it at "&" and "=" before
    // anything is decoded. An encoded "&" inside a value therefore does not cut that value short.
    if (uri.hasFragment())
        token = tokenParameter(QUrlQuery(uri.fragment(QUrl::FullyEncoded)));
    // The query is a fallback for a fragment without a token parameter. A token that is present in
    // the fragment but malformed is not replaced by one from the query; the whole link is refused.
    if (!token && uri.hasQuery())
        token = tokenParameter(QUrlQuery(uri));
    // Anchored, so the entire token has to match: 63 or 65 characters fail, and so do capital A to
    // F. Being static, the expression is built once and reused by later calls.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{64}")));
    if (!token || !pattern.match(*token).hasMatch())
        return std::nullopt;
    return AccountLink{kind, *token};
}

std::optional<AccountLink> AccountLink::parse(const QUrl& uri) {
    return parse(uri, QUrl(Api::defaultWebOrigin()).host());
}

// --- SetPasswordPage --------------------------------------------------------------

struct SetPasswordPage::Ui {
    // The page remembers which error it shows, not its text, so that showError can word the same
    // error again when the language changes.
    enum class Error { none, tooShort, mismatch, expired };
    QLineEdit* password = nullptr;
    QLineEdit* repeat = nullptr;
    QAction* eye = nullptr;
    QPushButton* save = nullptr;
    Spinner* spinner = nullptr;
    MessageLine* error = nullptr;
    Error errorKind = Error::none;
    bool busy = false;
    bool hidden = true;

    // Writes the message line from errorKind alone. Code that changes errorKind has to call this,
    // directly or through retext, before the change becomes visible.
    void showError() {
        switch (errorKind) {
        case Error::none:
            error->clear();
            break;
        case Error::tooShort:
            error->setMessage(l10n::tr("Gebruik minstens 12 tekens.", "Use at least 12 characters.",
                                       "استخدم 12 حرفاً على الأقل."));
            break;
        case Error::mismatch:
            error->setMessage(l10n::tr("De wachtwoorden zijn niet gelijk.", "The passwords do not match.",
                                       "كلمتا المرور غير متطابقتين."));
            break;
        case Error::expired:
            error->setMessage(l10n::tr(
                "Deze link is verlopen of al gebruikt. Vraag een nieuwe aan met “Wachtwoord vergeten?”.",
                "This link expired or was already used. Ask for a new one with “Forgot password?”.",
                "انتهت صلاحية هذا الرابط أو استُخدم من قبل. اطلب رابطاً جديداً عبر “نسيت كلمة المرور؟”."));
            break;
        }
    }
};

// Builds the form first and gives it its state and texts afterwards. setHidden ends in retext,
// which uses the eye, the save button and the message line, so those must exist before it is
// called.
SetPasswordPage::SetPasswordPage(Api& api, QString token, QWidget* parent)
    : Page(Bar::titled, parent), api_(api), token_(std::move(token)), ui_(std::make_unique<Ui>()) {
    setObjectName(QStringLiteral("setPasswordPage"));
    auto* col = column(440);
    auto* card = new Card(this);
    auto* intro = textLabel(card, QStringLiteral("muted"), QStringLiteral("setPasswordIntro"));
    card->layout()->addWidget(intro);

    auto* passwordLabel = new QLabel(card);
    ui_->password = new QLineEdit(card);
    ui_->password->setObjectName(QStringLiteral("newPassword"));
    passwordLabel->setBuddy(ui_->password);
    ui_->repeat = new QLineEdit(card);
    ui_->repeat->setObjectName(QStringLiteral("repeatPassword"));
    auto* repeatLabel = new QLabel(card);
    repeatLabel->setBuddy(ui_->repeat);
    for (QLineEdit* field : {ui_->password, ui_->repeat}) {
        // Hints for password managers; the desktop has no autofill of its own.
        field->setProperty("autofillHints", QStringLiteral("newPassword"));
        field->setProperty("autofillGroup", QStringLiteral("setPassword"));
        field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    }
    // Created without an icon or a tooltip; the setHidden call further down gives it both.
    ui_->eye = ui_->password->addAction(QIcon(), QLineEdit::TrailingPosition);
    ui_->eye->setObjectName(QStringLiteral("togglePasswords"));
    card->layout()->addWidget(passwordLabel);
    card->layout()->addWidget(ui_->password);
    card->layout()->addWidget(repeatLabel);
    card->layout()->addWidget(ui_->repeat);

    ui_->error = new MessageLine(MessageLine::Kind::error, card);
    ui_->error->setObjectName(QStringLiteral("setPasswordError"));
    card->layout()->addWidget(ui_->error);

    ui_->save = primaryButton(card, QStringLiteral("savePassword"));
    ui_->save->setMinimumHeight(40);
    // A layout inside the button centres the spinner on it. While busy, retext empties the
    // caption, so the spinner and the text do not overlap.
    auto* inside = new QHBoxLayout(ui_->save);
    inside->setContentsMargins(0, 0, 0, 0);
    ui_->spinner = new Spinner(ui_->save, 20, Qt::white);
    ui_->spinner->setObjectName(QStringLiteral("savingSpinner"));
    ui_->spinner->hide();
    inside->addWidget(ui_->spinner, 0, Qt::AlignCenter);
    card->layout()->addWidget(ui_->save);
    col->addWidget(card);

    connect(ui_->eye, &QAction::triggered, this, [this] { setHidden(!ui_->hidden); });
    // Enter leads through the form: from the first field to the second, and from there to saving.
    connect(ui_->password, &QLineEdit::returnPressed, ui_->repeat, [this] { ui_->repeat->setFocus(); });
    connect(ui_->repeat, &QLineEdit::returnPressed, this, [this] {
        if (!ui_->busy)
            save();
    });
    connect(ui_->save, &QPushButton::clicked, this, [this] { save(); });
    setHidden(true);

    // The texts that depend on the language alone are set here; those that also depend on busy,
    // hidden or the error are left to retext.
    l10n::live(this, [this, intro, passwordLabel, repeatLabel] {
        setTitle(l10n::tr("Wachtwoord kiezen", "Choose password", "اختر كلمة المرور"));
        intro->setText(l10n::tr("Kies een wachtwoord van minstens 12 tekens. Daarna bent u meteen ingelogd.",
                                "Choose a password of at least 12 characters. You are signed in right after.",
                                "اختر كلمة مرور من 12 حرفاً على الأقل. ستسجّل الدخول مباشرة بعد ذلك."));
        passwordLabel->setText(l10n::tr("Nieuw wachtwoord", "New password", "كلمة المرور الجديدة"));
        repeatLabel->setText(l10n::tr("Herhaal wachtwoord", "Repeat password", "أعد كتابة كلمة المرور"));
        retext();
    });
    // Delayed until the event loop runs again, after the page's construction has finished. The
    // field is the timer's context object, so the call is dropped if the field has been destroyed
    // by then.
    QTimer::singleShot(0, ui_->password, [field = ui_->password] { field->setFocus(); });
}

// Defined here, where Ui is a complete type. The header only declares Ui, and unique_ptr cannot
// delete an incomplete type.
SetPasswordPage::~SetPasswordPage() = default;

// Both fields switch together, so one eye serves the password and its repetition. The icon and the
// tooltip name what the next click does, not the present state.
void SetPasswordPage::setHidden(bool hidden) {
    ui_->hidden = hidden;
    const auto mode = hidden ? QLineEdit::Password : QLineEdit::Normal;
    ui_->password->setEchoMode(mode);
    ui_->repeat->setEchoMode(mode);
    ui_->eye->setIcon(
        QIcon(hidden ? QStringLiteral(":/icons/eye.svg") : QStringLiteral(":/icons/eye_off.svg")));
    retext();
}

// Besides blocking the button this sets the flag that save() tests, which also stops a second
// request started with Enter in the repeat field. The closing retext swaps the caption and shows
// the current error again.
void SetPasswordPage::setBusy(bool busy) {
    ui_->busy = busy;
    ui_->save->setEnabled(!busy);
    ui_->spinner->setVisible(busy);
    retext();
}

// The texts that follow the page's state.
void SetPasswordPage::retext() {
    ui_->save->setText(ui_->busy ? QString()
                                 : l10n::tr("Opslaan en inloggen", "Save and sign in", "احفظ وسجّل الدخول"));
    // Set in both states, so that a screen reader still has a name for the button while its
    // visible caption is empty.
    ui_->save->setAccessibleName(l10n::tr("Opslaan en inloggen", "Save and sign in", "احفظ وسجّل الدخول"));
    ui_->eye->setToolTip(
        plainToolTip(ui_->hidden ? l10n::tr("Wachtwoord tonen", "Show password", "إظهار كلمة المرور")
                                 : l10n::tr("Wachtwoord verbergen", "Hide password", "إخفاء كلمة المرور")));
    ui_->showError();
}

// Checks the length, then the repetition, and stops at the first problem, so a short password that
// also differs is reported as too short. Neither check sends anything. A successful request closes
// the page with the credentials.
Task<> SetPasswordPage::save() {
    if (ui_->busy)
        co_return;
    const QString password = ui_->password->text(); // as typed: no trimming
    // toUcs4 counts code points rather than UTF-16 units. Eleven emoji outside the basic plane are
    // 22 units in a QString but count as 11 here, and are refused.
    if (password.toUcs4().size() < kMinNewPasswordLength) {
        ui_->errorKind = Ui::Error::tooShort;
        ui_->showError();
        co_return;
    }
    if (ui_->repeat->text() != password) {
        ui_->errorKind = Ui::Error::mismatch;
        ui_->showError();
        co_return;
    }
    // Changes the kind alone; the old message disappears with the next retext, which setBusy
    // calls.
    ui_->errorKind = Ui::Error::none;
    Json body = Json::object();
    body["token"] = json::utf8(token_);
    body["password"] = json::utf8(password);
    ActionUi ui;
    ui.busy = [this](bool on) { setBusy(on); };
    // The text handed over is dropped in favour of an error kind, so that this message too follows
    // a change of language.
    ui.error = [this](const QString&) {
        ui_->errorKind = Ui::Error::expired;
        ui_->showError();
    };
    // Works on copies of the body and the password, so what is typed into the fields during the
    // request changes neither what is sent nor what is handed back.
    auto send = [this, body, password](Guard) -> Task<> {
        const Json answer = co_await api_.request(QStringLiteral("/auth/password-reset/confirm"),
                                                  QStringLiteral("POST"), body);
        // A password manager could offer to keep the new password here; the
        // desktop build has no autofill service to tell.
        QVariantMap credentials;
        // The address comes from the service's answer, because the page itself knows nothing but
        // the token.
        credentials.insert(QStringLiteral("email"), json::text(answer, "email"));
        credentials.insert(QStringLiteral("password"), password);
        // openLink waits for this map and recognises success by its type.
        close(credentials);
    };
    co_await runAction(this, std::move(ui), std::move(send));
}

// --- The root's link handling -------------------------------------------------------

namespace {
// Guards the search in acceptInvite: an entry that is no object, or whose id displays as empty
// text, is not compared.
bool hasId(const Json& org) {
    return org.is_object() && !json::display(json::member(org, "id")).isEmpty();
}

// A link from an e-mail may be someone else's: nothing that changes the
// account happens before the user agrees. Dismissing counts as no.
Task<bool> agree(QWidget* context, const QString& title, const QString& text, const QString& yes,
                 const QString& objectName) {
    QList<dialogs::Choice> choices;
    choices.append({l10n::tr("Annuleren", "Cancel", "إلغاء"), false, false});
    choices.append({yes, true, true});
    const std::optional<QVariant> answer =
        co_await dialogs::choose(context, title, text, choices, true, objectName);
    // A dismissed dialog gives no value and Cancel gives false; both end as false here.
    co_return answer && answer->toBool();
}
} // namespace

// Links that arrive while the start-up road still runs are kept, and handled
// once it has ended.
void Kwantel::holdLinks() {
    // listening_ decides the route at the moment a link arrives, so this one connection serves
    // both before and after the start.
    auto handle = [this](const QUrl& uri) {
        if (listening_)
            openLink(uri);
        else
            earlyLinks_.append(uri);
    };
    connect(&platform::registry().appLinks(), &platform::AppLinks::linkReceived, this, handle);
}

Task<> Kwantel::listenForLinks() {
    try {
        // Set before the held links are taken, so that a link arriving from here on goes straight
        // to openLink and is not added to a list that has already been emptied.
        listening_ = true;
        const std::optional<QUrl> initial = platform::registry().appLinks().takeInitialLink();
        std::optional<Task<>> first;
        // The first link's task is kept and awaited after the loop, so that the held links need
        // not wait until its dialog or page is finished.
        if (initial)
            first.emplace(openLink(*initial));
        // The exchange empties the member before the loop starts, so a held link is not handled
        // again by a later call.
        for (const QUrl& uri : std::exchange(earlyLinks_, {}))
            openLink(uri);
        if (first)
            co_await std::move(*first);
    } catch (...) {
        // Links simply do not arrive.
    }
}

// Takes the URL by value: the coroutine can still be suspended when the caller's loop variable is
// gone. The host to match comes from the running api_, not from the build's default origin.
Task<> Kwantel::openLink(QUrl uri) {
    const std::optional<AccountLink> link = AccountLink::parse(uri, QUrl(api_->webOrigin()).host());
    if (!link)
        co_return;
    const Guard alive(this);
    // The state when the link arrived. It decides which questions are asked; the reset branch
    // reads the members anew after its page has closed.
    const bool signedInNow = organization_ || officeMode_ || needsOnboarding_;
    try {
        if (link->kind == QLatin1String("reset-password")) {
            if (!navigator_)
                co_return;
            if (signedInNow) {
                const bool yes = co_await agree(
                    this,
                    l10n::tr("Nieuw wachtwoord kiezen?", "Choose a new password?", "اختيار كلمة مرور جديدة؟"),
                    l10n::tr(
                        "Deze link stelt een nieuw wachtwoord in en meldt u hier af. Ga alleen verder als u "
                        "de "
                        "link zelf hebt aangevraagd.",
                        "This link sets a new password and signs you out here. Only continue if you asked "
                        "for "
                        "the link yourself.",
                        "يضبط هذا الرابط كلمة مرور جديدة ويسجّل خروجك هنا. تابع فقط إذا طلبت الرابط بنفسك."),
                    l10n::tr("Doorgaan", "Continue", "متابعة"), QStringLiteral("resetLinkDialog"));
                // navigator_ is tested again after each question, because it can have changed
                // while the dialog was open.
                if (!yes || !navigator_)
                    co_return;
                // The new password signs out here and closes every page:
                // one that holds typed input asks first.
                const bool leave = co_await Page::mayLeave(this);
                if (!leave || !navigator_)
                    co_return;
            }
            auto* page = new SetPasswordPage(*api_, link->token);
            const QVariant result = co_await navigator_->push(page);
            // Leaving the page without saving gives no map. The function then stops before it
            // touches the session, so the user stays signed in.
            if (result.typeId() != QMetaType::QVariantMap)
                co_return;
            const QVariantMap credentials = result.toMap();
            // Asked again instead of using signedInNow, since a session can have begun or ended
            // while the page was open. The await comes before the members are reset: if it throws,
            // they keep their values.
            if (organization_ || officeMode_ || needsOnboarding_)
                co_await api_->clearSession();
            // Nothing of the old session stays above the sign-in screen.
            navigator_->popToBase();
            organization_.reset();
            officeMode_ = false;
            needsOnboarding_ = false;
            // Filled before rebuild, like the cleared flags above, so that the rebuilt root starts
            // signed out with the new credentials at hand.
            prefill_ = Prefill{
                {QStringLiteral("email"), credentials.value(QStringLiteral("email")).toString()},
                {QStringLiteral("password"), credentials.value(QStringLiteral("password")).toString()}};
            rebuild();
        } else if (link->kind == QLatin1String("invite")) {
            if (!signedInNow) {
                // Holds one token: a second invitation opened before signing in replaces the
                // first.
                pendingInvite_ = link->token;
                say(l10n::tr("Log in met het uitgenodigde e-mailadres; daarna accepteren we de uitnodiging.",
                             "Sign in with the invited email address; we will then accept the invitation.",
                             "سجّل الدخول بالبريد الإلكتروني المدعو؛ ثم سنقبل الدعوة."));
            } else {
                co_await acceptInvite(link->token);
            }
        } else {
            // What remains is "verify-email", since parse lets no fourth kind through. It runs the
            // same with or without a session.
            co_await confirmEmail(link->token);
        }
    } catch (...) {
        // A link never ends in an error screen (nor with a root that has gone).
    }
}

namespace {
// A link's request tells any failure in the root's message area, in the
// link's own words.
ActionUi linkUi(Kwantel* root, QString failed) {
    // The sentence is fixed when the action starts and replaces the text of whatever exception
    // occurs. It is worded in the language of that moment.
    ActionUi ui;
    ui.message = [failed](const std::exception&) { return failed; };
    ui.error = [root](const QString& text) { root->say(text); };
    return ui;
}
} // namespace

// The signal and the confirmation follow the awaited request, so a request that throws skips both
// and leaves the reporting to linkUi.
Task<> Kwantel::confirmEmail(QString token) {
    Json body = Json::object();
    body["token"] = json::utf8(token);
    auto confirm = [this, body](Guard) -> Task<> {
        co_await api_->request(QStringLiteral("/auth/email/confirm"), QStringLiteral("POST"), body);
        onboarding::accountChanged().raise();
        say(l10n::tr("Uw e-mailadres is bevestigd.", "Your email address is confirmed.",
                     "تم تأكيد بريدك الإلكتروني."));
    };
    co_await runAction(this,
                       linkUi(this, l10n::tr("Deze link is verlopen of al gebruikt.",
                                             "This link expired or was already used.",
                                             "انتهت صلاحية هذا الرابط أو استُخدم من قبل.")),
                       std::move(confirm));
}

Task<> Kwantel::acceptInvite(QString token) {
    // The questions are part of the action itself. A "no" returns early, which ends the action
    // without a message and without a request.
    auto accept = [this, token](Guard) -> Task<> {
        const bool yes = co_await agree(
            this, l10n::tr("Uitnodiging accepteren?", "Accept the invitation?", "قبول الدعوة؟"),
            l10n::tr(
                "U bent uitgenodigd voor een onderneming. Accepteert u de uitnodiging met het account "
                "waarmee "
                "u bent ingelogd?",
                "You were invited to an organization. Accept the invitation with the account you are signed "
                "in with?",
                "تمت دعوتك إلى مؤسسة. هل تقبل الدعوة بالحساب الذي سجّلت الدخول به؟"),
            l10n::tr("Accepteren", "Accept", "قبول"), QStringLiteral("inviteDialog"));
        if (!yes)
            co_return;
        // The invited organisation replaces every open page: one that holds
        // typed input asks first.
        const bool leave = co_await Page::mayLeave(this);
        if (!leave)
            co_return;
        Json body = Json::object();
        body["token"] = json::utf8(token);
        const Json answer =
            co_await api_->request(QStringLiteral("/auth/invitations/accept"), QStringLiteral("POST"), body);
        // Fetched after the acceptance, so that the list can contain the organisation just joined.
        const Json list = co_await api_->request(QStringLiteral("/organizations"));
        if (!list.is_array())
            throw Failure(QStringLiteral("Unexpected organisations answer"));
        // Ids are compared as displayed text. An answer without an id gives an empty text, which
        // matches no entry.
        const QString wanted = json::display(json::member(answer, "organizationId"));
        // Points into list, which stays alive and unchanged until the entry is copied into
        // organization_. The test of found keeps the first match.
        const Json* found = nullptr;
        for (const Json& org : list)
            if (!found && !wanted.isEmpty() && hasId(org) && json::display(json::member(org, "id")) == wanted)
                found = &org;
        if (found) {
            navigator_->popToBase();
            organization_ = *found;
            // With two or more organisations the root switches to office mode; with a single one
            // the flag keeps the value it had.
            if (list.size() >= 2)
                officeMode_ = true;
            rebuild();
        }
        // Also said when the list has no matching entry; the open pages and the current
        // organisation then stay as they are.
        say(l10n::tr("Uitnodiging geaccepteerd.", "Invitation accepted.", "تم قبول الدعوة."));
    };
    co_await runAction(
        this,
        linkUi(this, l10n::tr("Deze uitnodiging is verlopen, al gebruikt of voor een ander e-mailadres.",
                              "This invitation expired, was already used or is for another email address.",
                              "انتهت صلاحية هذه الدعوة أو استُخدمت من قبل أو أنها لبريد إلكتروني آخر.")),
        std::move(accept));
}

} // namespace kwantel
