/*
 * Builds two account screens, one asking for a second sign-in step and one listing, adding and
 * removing passkeys, on top of a service object whose sign-in and registration throw. Each
 * constructor creates its widgets, then asks asynchronously whether passkeys are offered; the flag
 * starts false, so the passkey buttons stay hidden until a positive answer triggers render().
 * Clicks run as tasks through start(), with an ActionUi replacing the failure handling where a
 * page wants its own wording. On the list page the service holds the truth: load() turns its
 * answer into records, renderList() turns the records into cards, and a successful add or removal
 * reloads instead of editing the list locally.
 */
#include "sign_in/passkey_auth.h"
#include "core/main.h"

#include "core/api.h"
#include "core/l10n.h"
#include "core/widgets.h"
#include "platform/platform.h"
#include "sign_in/security_widgets.h"
#include "sign_in/two_step.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace kwantel {

// --- Passkeys ------------------------------------------------------------------

namespace {

QString passkeysUnavailable() {
    return l10n::tr("Passkeys zijn op deze computer niet beschikbaar.",
                    "Passkeys are not available on this computer.",
                    "مفاتيح المرور غير متاحة على هذا الحاسوب.");
}

QLabel* iconLabel(QWidget* parent, const QString& icon, int size, const QString& objectName) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setPixmap(QIcon(icon).pixmap(size, size));
    return label;
}

} // namespace

platform::PasskeyAuthenticator& Passkeys::auth() {
    // Asked of the registry each time, so a re-registered authenticator is
    // the one used.
    return platform::registry().passkeyAuthenticator();
}

// Hands the authenticator's direct answer out as a task, so callers can await it like the other
// operations.
Task<bool> Passkeys::available() {
    co_return auth().available();
}

Task<Json> Passkeys::signIn(Api& api, std::optional<QString> challenge) {
    Q_UNUSED(api);
    Q_UNUSED(challenge);
    // The desktop build has no platform authenticator to hand the options to.
    throw Failure(passkeysUnavailable());
    // Never reached, yet needed: it is the one coroutine keyword in the body. Without it this
    // would be a plain function and the Failure would leave at the call itself, not from within
    // the coroutine.
    co_return Json();
}

Task<Json> Passkeys::registerPasskey(Api& api, QString name) {
    Q_UNUSED(api);
    Q_UNUSED(name);
    throw Failure(passkeysUnavailable());
    // Keeps this function a coroutine, as in signIn().
    co_return Json();
}

namespace passkey_auth {

// Passkeys has no data members, so sharing one object carries no state from one page to the other.
Passkeys& passkeys() {
    static Passkeys instance;
    return instance;
}

// A bare word in lower case, because callers set it inside a phrase: "Sign in with " gives "Sign
// in with fingerprint".
QString biometricLabel() {
    return l10n::tr("vingerafdruk", "fingerprint", "بصمة الإصبع");
}

} // namespace passkey_auth

namespace {

// Asks whether passkeys are offered here and hands the answer to `apply`
// while `owner` still exists.
Task<> askPasskeysOffered(QObject* owner, std::function<void(bool)> apply) {
    // Taken before the first suspension, while the owner still exists. After an await the raw
    // pointer says nothing about the owner's lifetime, so the guard is what gets checked.
    const Guard alive(owner);
    co_await bindTo(alive);
    // Starts as false so that an exception from the query counts as "not offered"; the empty catch
    // relies on this.
    bool offered = false;
    try {
        offered = co_await passkey_auth::passkeys().available();
    } catch (...) {
    }
    // Both callers pass a lambda that captures their page and calls its render(), so running it
    // after the page is gone would touch a destroyed object.
    if (alive.ok())
        apply(offered);
}

// Registers a passkey for this computer under the name both pages give it.
Task<> registerThisDevice(Api& api) {
    co_await passkey_auth::passkeys().registerPasskey(api, QStringLiteral("Passkey"));
}

QString lastMethodText() {
    return l10n::tr("Dit is uw laatste veilige inlogmethode. Voeg eerst een andere toe.",
                    "This is your last secure sign-in method. Add another one first.",
                    "هذه آخر طريقة دخول آمنة لديك. أضف طريقة أخرى أولاً.");
}

QString addFailedText() {
    return l10n::tr("Passkey toevoegen is mislukt.", "Could not add the passkey.",
                    "تعذّرت إضافة مفتاح المرور.");
}

QString signInWithLabel() {
    return l10n::tr("Inloggen met ", "Sign in with ", "تسجيل الدخول باستخدام ") +
           passkey_auth::biometricLabel();
}
} // namespace

// --- Security set-up -------------------------------------------------------------

SecuritySetupPage::SecuritySetupPage(Api& api, bool mandatory, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), mandatory_(mandatory) {
    setObjectName(QStringLiteral("securitySetupPage"));
    setLoadOnShow(false); // nothing to fetch until the user picks a method
    setCanGoBack(!mandatory);
    auto* col = column(520);

    col->addSpacing(8);
    col->addWidget(
        iconLabel(this, QStringLiteral(":/icons/shield.svg"), 72, QStringLiteral("securityShield")), 0,
        Qt::AlignHCenter);
    // Created without words, like the buttons below; retext() supplies the wording, so a change of
    // language has one place to go through.
    text_ = textLabel(this, {}, QStringLiteral("securityText"));
    text_->setAlignment(Qt::AlignHCenter);
    col->addWidget(text_);
    col->addSpacing(8);

    passkey_ = new IconButton(this);
    passkey_->setObjectName(QStringLiteral("usePasskey"));
    passkey_->setProperty("role", "primary");
    passkey_->setCursor(Qt::PointingHandCursor);
    passkey_->setIcon(QIcon(QStringLiteral(":/icons/fingerprint.svg")));
    passkeyNote_ = textLabel(this, QStringLiteral("muted"), QStringLiteral("passkeyNote"));
    authenticator_ = new IconButton(this);
    authenticator_->setObjectName(QStringLiteral("useAuthenticator"));
    authenticator_->setIcon(QIcon(QStringLiteral(":/icons/pin.svg")));
    authenticator_->setIconSize(QSize(22, 22));
    authenticator_->setMinimumHeight(40);
    authenticator_->setCursor(Qt::PointingHandCursor);
    col->addWidget(passkey_);
    col->addWidget(passkeyNote_);
    col->addWidget(authenticator_);
    col->addWidget(errorLine());

    connect(passkey_, &QPushButton::clicked, this, [this] { addPasskey(); });
    connect(authenticator_, &QPushButton::clicked, this, [this] { useAuthenticator(); });
    // Asked after the widgets are created, because the callback's render() dereferences them.
    askPasskeysOffered(this, [this](bool offered) {
        passkeyOffered_ = offered;
        render();
    });
    // Comes last, once the widget pointers used by retext() and render() are set.
    ready();
}

SecuritySetupPage::~SecuritySetupPage() = default;

void SecuritySetupPage::retext() {
    setTitle(l10n::tr("Beveilig uw account", "Secure your account", "أمّن حسابك"));
    text_->setText(
        l10n::tr("Uw boekhouding bevat gevoelige gegevens, daarom vragen we naast uw wachtwoord om een "
                 "tweede stap.",
                 "Your books hold sensitive data, so we ask for a second step besides your password.",
                 "تحتوي دفاترك على بيانات حساسة، لذلك نطلب خطوة ثانية إلى جانب كلمة المرور."));
    // The outer pieces carry their own spaces, so the English parts join to "Use fingerprint
    // (recommended)". A translation that drops a space would run the words together.
    passkey_->setText(l10n::tr("Gebruik ", "Use ", "استخدم ") + passkey_auth::biometricLabel() +
                      l10n::tr(" (aanbevolen)", " (recommended)", " (موصى به)"));
    passkeyNote_->setText(
        l10n::tr("Daarna logt u in met een blik of een vingerafdruk. Geen codes om te typen.",
                 "Afterwards you sign in with a glance or a fingerprint. No codes to type.",
                 "بعد ذلك تسجّل الدخول بنظرة أو ببصمة إصبع. لا رموز لكتابتها."));
    authenticator_->setText(
        l10n::tr("Gebruik een authenticator-app", "Use an authenticator app", "استخدم تطبيق مصادقة"));
}

// The passkey button and its note appear and vanish together. The authenticator button is never
// hidden here, so there is a way forward when passkeys are not offered.
void SecuritySetupPage::render() {
    passkey_->setVisible(passkeyOffered_);
    passkeyNote_->setVisible(passkeyOffered_);
    passkey_->setEnabled(!busy());
    authenticator_->setEnabled(!busy());
    if (busy())
        return; // the error line was cleared when the action started
    // The failure is kept as a flag and worded here, so each render uses the current language.
    // When the flag is false the empty string leaves the line blank.
    errorLine()->setMessage(
        failed_ ? l10n::tr("Dat is niet gelukt. Probeer het opnieuw of gebruik een authenticator-app.",
                           "That did not work. Try again or use an authenticator app.",
                           "لم ينجح ذلك. حاول مرة أخرى أو استخدم تطبيق مصادقة.")
                : QString());
}

void SecuritySetupPage::useAuthenticator() {
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return;
    // Forgets an earlier passkey failure; otherwise the next render that is not busy would show
    // its message again after this action.
    failed_ = false;
    // The page stays busy while the codes page is open, so a second click
    // opens no second one.
    start([this, navigator](Guard) -> Task<> {
        co_await navigator->push(new TwoStepPage(api_));
        // The service is asked instead of trusting how the codes page was left: the user may have
        // backed out of it. A failed request leaves this false, so the page does not close.
        bool strong = false;
        try {
            const Json status = co_await api_.request(QStringLiteral("/auth/security"));
            strong = json::flag(status, "strong", false);
        } catch (const std::exception&) {
            // The page simply stays; the user can try again.
        }
        if (strong)
            close(QVariant(true));
    });
}

void SecuritySetupPage::addPasskey() {
    failed_ = false;
    // Replaces the default error display. The handler ignores the text it is given and only sets
    // the flag that render() turns into a message.
    ActionUi more;
    // The page says in its own words that it did not work (render()).
    more.error = [this](const QString&) { failed_ = true; };
    start(
        [this](Guard) -> Task<> {
            // An exception here skips the close below, so the page reports success only after a
            // registration that went through.
            co_await registerThisDevice(api_);
            close(QVariant(true));
        },
        {passkey_, authenticator_}, std::move(more));
}

// --- The account's passkeys ------------------------------------------------------

PasskeysPage::PasskeysPage(Api& api, QWidget* parent) : Screen(Bar::titled, parent), api_(api) {
    setObjectName(QStringLiteral("passkeysPage"));
    auto* col = column(560);
    // Looked up by object name, so it can be null; render() checks before using it.
    scroll_ = findChild<QScrollArea*>(QStringLiteral("pageScroll"));

    spinnerBox_ = new QWidget(this);
    spinnerBox_->setObjectName(QStringLiteral("passkeysLoading"));
    auto* spinnerLayout = new QVBoxLayout(spinnerBox_);
    spinnerLayout->addStretch(1);
    spinnerLayout->addWidget(new Spinner(spinnerBox_, 36), 0, Qt::AlignHCenter);
    spinnerLayout->addStretch(1);
    // Placed in the page body and not in the column, so it can show while render() hides the
    // scroll area. The stretches above and below the spinner centre it vertically.
    body()->insertWidget(0, spinnerBox_, 1);

    list_ = new QWidget(this);
    list_->setObjectName(QStringLiteral("passkeyList"));
    auto* listLayout = new QVBoxLayout(list_);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(10);
    empty_ = textLabel(this, QStringLiteral("muted"), QStringLiteral("noPasskeys"));
    add_ = new IconButton(this);
    add_->setObjectName(QStringLiteral("addPasskey"));
    add_->setIcon(QIcon(QStringLiteral(":/icons/add.svg")));
    add_->setCursor(Qt::PointingHandCursor);
    col->addWidget(list_);
    col->addWidget(empty_);
    col->addWidget(add_, 0, Qt::AlignLeft);
    col->addWidget(errorLine());

    connect(add_, &QPushButton::clicked, this, [this] { add(); });
    askPasskeysOffered(this, [this](bool offered) {
        passkeyOffered_ = offered;
        render();
    });
    ready();
}

PasskeysPage::~PasskeysPage() = default;

void PasskeysPage::retext() {
    setTitle(signInWithLabel());
    empty_->setText(l10n::tr("Nog geen passkeys.", "No passkeys yet.", "لا توجد مفاتيح مرور بعد."));
    add_->setText(l10n::tr("Dit apparaat toevoegen", "Add this device", "أضف هذا الجهاز"));
    // The cards contain translated words, such as the last-used line and the tooltip, so they are
    // rebuilt from the stored records without a new request.
    renderList();
}

void PasskeysPage::render() {
    // The big spinner only until the first answer; later loads keep the list.
    spinnerBox_->setVisible(!settled_);
    if (scroll_)
        scroll_->setVisible(settled_);
    empty_->setVisible(records_.isEmpty());
    // Only adding depends on passkeys being offered here. The existing ones stay listed and can be
    // removed either way.
    add_->setVisible(passkeyOffered_);
}

void PasskeysPage::renderList() {
    // The cast is unchecked and relies on the constructor giving the list a QVBoxLayout; change
    // both together.
    auto* layout = static_cast<QVBoxLayout*>(list_->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Deletion waits for the event loop, so the old card is hidden at once or it would
            // linger beside the new ones. Deferring it also avoids destroying a remove button
            // while its own click is still being handled.
            w->hide();
            w->deleteLater();
        }
        // takeAt() passes ownership of the layout item to the caller, and deleting the item does
        // not delete its widget, hence the two separate steps.
        delete item;
    }
    for (const Record& record : records_) {
        auto* card = new Card(list_);
        card->setObjectName(QStringLiteral("passkeyCard"));
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        card->layout()->addLayout(row);
        row->addWidget(iconLabel(card, QStringLiteral(":/icons/key.svg"), 24, QStringLiteral("passkeyIcon")));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = textLabel(card, QStringLiteral("strong"), QStringLiteral("passkeyName"));
        name->setText(record.name);
        alignToReadingSide(name);
        auto* used = textLabel(card, QStringLiteral("muted"), QStringLiteral("passkeyLastUsed"));
        // An empty day means the passkey was never used. Otherwise the line reads like "Last used:
        // 2024-05-01", with the date isolated so that its parts keep their order inside Arabic
        // text.
        used->setText(record.lastUsedDay.isEmpty()
                          ? l10n::tr("Nog niet gebruikt", "Not used yet", "لم يُستخدم بعد")
                          : l10n::tr("Laatst gebruikt", "Last used", "آخر استخدام") + QStringLiteral(": ") +
                                main::isolateLtrAlways(record.lastUsedDay));
        texts->addWidget(name);
        texts->addWidget(used);
        row->addLayout(texts, 1);
        auto* removeButton = new QToolButton(card);
        removeButton->setObjectName(QStringLiteral("removePasskey"));
        removeButton->setAutoRaise(true);
        removeButton->setIcon(QIcon(QStringLiteral(":/icons/delete.svg")));
        removeButton->setIconSize(QSize(22, 22));
        removeButton->setCursor(Qt::PointingHandCursor);
        removeButton->setToolTip(l10n::tr("Verwijderen", "Remove", "إزالة"));
        // The button shows just an icon, so the passkey's name is added to tell the cards apart:
        // "Remove Laptop" for one named Laptop.
        removeButton->setAccessibleName(removeButton->toolTip() + QStringLiteral(" ") + record.name);
        row->addWidget(removeButton);
        // Copied because load() replaces the records, which would leave a reference dangling. The
        // QPointer turns null if a rebuild deletes the button while the removal is still running.
        const QString id = record.id;
        connect(removeButton, &QToolButton::clicked, this,
                [this, removeButton, id] { remove(id, QPointer<QWidget>(removeButton)); });
        layout->addWidget(card);
    }
}

Task<> PasskeysPage::load(Guard) {
    std::optional<Json> answer;
    try {
        answer = co_await api_.request(QStringLiteral("/auth/passkeys"));
    } catch (const std::exception&) {
        // The list stays as it was; a failed load shows no message.
    }
    // Set before the early return, so a failed or malformed first answer also ends the big
    // spinner.
    settled_ = true;
    if (!answer || !answer->is_array())
        co_return;
    QList<Record> records;
    for (const Json& item : *answer) {
        if (!item.is_object())
            continue;
        // The first ten characters of an ISO timestamp are its day: "2024-05-01T09:30:00Z" becomes
        // "2024-05-01". An empty text stays empty, which renderList() shows as not used yet.
        records.append(Record{json::display(json::member(item, "id")), json::text(item, "name"),
                              json::text(item, "last_used_at").left(10)});
    }
    // Replaced only after the whole answer has been read, so the cards are never built from a
    // half-filled list.
    records_ = std::move(records);
    renderList();
}

void PasskeysPage::remove(QString id, QPointer<QWidget> button) {
    ActionUi more;
    // The service refuses to remove the last secure sign-in method; any other
    // failure is shown as it is, so a network fault does not read as a refusal.
    more.message = [](const std::exception& e) {
        // The pointer form of the cast gives null for other exception types, which then fall
        // through to the general text.
        const auto* refused = dynamic_cast<const ApiError*>(&e);
        if (refused && refused->code() == QLatin1String("LAST_SECURE_METHOD"))
            return lastMethodText();
        return printedError(e);
    };
    start(
        [this, id](Guard) -> Task<> {
            // Without an id the path would end in a bare slash. Throwing the service's own refusal
            // code sends this case through the message handler above, so the user reads the
            // last-method text.
            if (id.isEmpty())
                throw ApiError(QStringLiteral("LAST_SECURE_METHOD"), {}); // nothing to remove; sends nothing
            co_await api_.request(QStringLiteral("/auth/passkeys/") + Api::segment(id),
                                  QStringLiteral("DELETE"));
            // Reached only when the request did not throw; the card disappears because the fresh
            // answer no longer contains it.
            co_await reload();
        },
        {button}, std::move(more));
}

void PasskeysPage::add() {
    ActionUi more;
    // Every failure gets the same sentence, unlike in remove(), so the Failure text from
    // registerPasskey() is not shown here. A failing reload() does not reach this handler through
    // the list request, since load() swallows those errors.
    more.message = [](const std::exception&) { return addFailedText(); };
    start(
        [this](Guard) -> Task<> {
            co_await registerThisDevice(api_);
            co_await reload();
        },
        {add_}, std::move(more));
}

} // namespace kwantel
