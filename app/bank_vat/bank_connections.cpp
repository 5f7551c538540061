/*
 * Shows the bank connections of one organisation as cards and lets the user ask for consent at a
 * bank, fetch transactions or disconnect. load() turns the service's answers into members, and
 * render() builds the cards and shows or hides the controls from those members and the busy state.
 * Each action packs its request into a coroutine and hands it to run(), which refuses while the
 * page is busy and reloads once the action has succeeded. Coming back to the application reloads
 * too, which picks up a consent given in the browser.
 */
#include "bank_vat/bank_connections.h"

#include "bank_vat/consent_link.h"
#include "core/api.h"
#include "core/bidi.h"
#include "core/errors.h"
#include "core/l10n.h"
#include "core/widgets.h"
#include "platform/platform.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kwantel {

namespace {

// A status not listed here is shown as the service wrote it, so a new one stays visible on its
// card instead of leaving an empty line.
QString statusLabel(const QString& status) {
    if (status == QLatin1String("LINKED"))
        return l10n::tr("Gekoppeld", "Connected", "متصل");
    if (status == QLatin1String("PENDING"))
        return l10n::tr("Wacht op toestemming", "Awaiting consent", "بانتظار الموافقة");
    if (status == QLatin1String("EXPIRED"))
        return l10n::tr("Toestemming verlopen", "Consent expired", "انتهت صلاحية الموافقة");
    if (status == QLatin1String("SIMULATED"))
        return l10n::tr("Voorbeeldtest", "Sample test", "اختبار تجريبي");
    return status;
}

} // namespace

// Makes the lasting widgets once, without their texts, which retext() sets. The cards are the
// exception: render() makes them anew inside list_.
BankConnections::BankConnections(Api& api, const Json& organization, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), orgId_(json::display(json::member(organization, "id"))) {
    setObjectName(QStringLiteral("bankConnections"));
    refreshButton_ = addRefreshButton();

    QVBoxLayout* col = column();
    col->addWidget(loadingBar());
    errorLine()->setObjectName(QStringLiteral("error"));
    col->addWidget(errorLine());
    heading_ = textLabel(this, QStringLiteral("heading"));
    intro_ = textLabel(this, QStringLiteral("muted"));
    col->addWidget(heading_);
    col->addWidget(intro_);
    auto* unavailable = new Card(this);
    unavailable->setObjectName(QStringLiteral("unavailable"));
    unavailableText_ = textLabel(unavailable);
    unavailable->layout()->addWidget(unavailableText_);
    unavailable_ = unavailable;
    col->addWidget(unavailable_);
    list_ = new QWidget(this);
    auto* listLayout = new QVBoxLayout(list_);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(10);
    col->addWidget(list_);

    chooseLabel_ = textLabel(this, QStringLiteral("small"));
    bankBox_ = new QComboBox(this);
    bankBox_->setObjectName(QStringLiteral("bank"));
    chooseLabel_->setBuddy(bankBox_);
    continueButton_ = primaryButton(this, QStringLiteral("continue"));
    noBanks_ = textLabel(this, QStringLiteral("muted"), QStringLiteral("noBanks"));
    pendingHint_ = textLabel(this, QStringLiteral("muted"), QStringLiteral("pendingHint"));
    col->addWidget(chooseLabel_);
    col->addWidget(bankBox_);
    col->addWidget(continueButton_, 0, Qt::AlignLeading);
    col->addWidget(noBanks_);
    col->addWidget(pendingHint_);
    // QComboBox emits activated only for a choice by the user, not when render() refills the box
    // or sets its index, so drawing the page cannot change chosen_. The place in the box equals
    // the place in banks_.
    connect(bankBox_, &QComboBox::activated, this, [this](int i) {
        if (i >= 0 && i < banks_.size())
            chosen_ = banks_.at(i);
    });
    connect(continueButton_, &QPushButton::clicked, this, [this] {
        if (!busy())
            connectBank();
    });

    // Back from the bank's consent page: the window becomes active again.
    // Every return reloads, also after a failed first load.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // The state also becomes active when the user merely switches back from another program,
        // so a reload here does not mean that a consent page was open.
        if (state == Qt::ApplicationActive)
            reload();
    });
    // Comes last because retext() and render() use the widgets made above without checking them
    // for null.
    ready();
}

BankConnections::~BankConnections() = default;

// Common start of the request paths; load() and the three actions append their own ending.
QString BankConnections::root() const {
    return Api::organizationPath(orgId_);
}

void BankConnections::retext() {
    setTitle(l10n::tr("Bankkoppelingen", "Bank connections", "الاتصالات البنكية"));
    heading_->setText(l10n::tr("Bankgegevens alleen met uw toestemming", "Bank data only with your consent",
                               "بيانات البنك بموافقتك فقط"));
    intro_->setText(
        l10n::tr("Kwantel leest toegestane rekeningen, saldi en transacties. U geeft toestemming bij uw "
                 "bank. We vragen nooit om uw bankwachtwoord en doen geen betalingen.",
                 "Kwantel reads permitted accounts, balances and transactions. You consent at your bank. "
                 "We never ask for your bank password or make payments.",
                 "يقرأ Kwantel الحسابات والأرصدة والمعاملات المسموح بها. تمنح موافقتك لدى بنكك. لا نطلب "
                 "أبدًا كلمة مرور البنك ولا نجري أي دفعات."));
    unavailableText_->setText(
        l10n::tr("Bankkoppeling is in deze omgeving nog niet beschikbaar. U kunt nu geen echte "
                 "bankrekening koppelen.",
                 "Bank connection is not yet available in this workspace. You cannot connect a "
                 "real bank account now.",
                 "الاتصال البنكي غير متاح بعد في مساحة العمل هذه. لا يمكنك ربط حساب بنكي حقيقي "
                 "الآن."));
    chooseLabel_->setText(l10n::tr("Kies uw bank", "Choose your bank", "اختر بنكك"));
    continueButton_->setText(l10n::tr("Verder naar mijn bank", "Continue to my bank", "المتابعة إلى بنكي"));
    noBanks_->setText(l10n::tr("De aanbieder noemt op dit moment geen zakelijke banken.",
                               "The provider currently lists no business banks.",
                               "لا يدرج المزوّد حاليًا أي بنوك للأعمال."));
    pendingHint_->setText(l10n::tr("Kom na uw toestemming bij de bank hier terug en vernieuw.",
                                   "After consenting at your bank, return here and refresh.",
                                   "بعد الموافقة لدى بنكك، عد إلى هنا وحدّث."));
}

// The cast is needed because this method is const while errorLine() is called on a page that is
// not; the text is only read.
QString BankConnections::errorText() const {
    return const_cast<BankConnections*>(this)->errorLine()->text();
}

void BankConnections::render() {
    // This local hides the method of the same name. The click handlers below therefore ask
    // this->busy(), which answers for the moment of the click and not for this render.
    const bool busy = this->busy();
    refreshButton_->setEnabled(!busy);
    // Never while a load may still say otherwise.
    unavailable_->setVisible(loaded_ && !loading() && !available_);

    // The connections are few: one card each, made again from the state.
    auto* layout = static_cast<QVBoxLayout*>(list_->layout());
    // takeAt() hands the layout item to the caller, hence the delete. The card itself goes through
    // deleteLater(), so a button whose click led to this render is not destroyed inside its own
    // signal.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // Linked or pending connections withhold the choice of a bank below; pending ones also bring
    // up the hint to return and refresh. An expired connection counts for neither, so with only
    // that one the user can choose a bank again.
    bool linkedOrPending = false;
    bool pending = false;
    for (const Connection& c : connections_) {
        auto* card = new Card(list_);
        card->setObjectName(QStringLiteral("connection-") + c.id);
        QLabel* title = textLabel(card, QStringLiteral("rowTitle"), QStringLiteral("institution"));
        title->setText(c.institution);
        QLabel* status = textLabel(card, QStringLiteral("muted"), QStringLiteral("status"));
        status->setText(statusLabel(c.status));
        card->layout()->addWidget(title);
        card->layout()->addWidget(status);
        const bool linked = c.status == QLatin1String("LINKED");
        linkedOrPending = linkedOrPending || linked || c.status == QLatin1String("PENDING");
        pending = pending || c.status == QLatin1String("PENDING");
        if (linked) {
            QLabel* synced = textLabel(card, QStringLiteral("small"), QStringLiteral("lastSync"));
            synced->setText(l10n::tr("Laatst opgehaald", "Last sync", "آخر مزامنة") + QStringLiteral(": ") +
                            (c.lastSyncedAt.isEmpty() ? QStringLiteral("—") : c.lastSyncedAt));
            card->layout()->addWidget(synced);
            auto* buttons = new QHBoxLayout;
            auto* fetch =
                new QPushButton(l10n::tr("Transacties ophalen", "Fetch transactions", "جلب المعاملات"), card);
            fetch->setObjectName(QStringLiteral("sync"));
            fetch->setProperty("role", QStringLiteral("outlined"));
            auto* drop = new QPushButton(l10n::tr("Ontkoppelen", "Disconnect", "فصل"), card);
            drop->setObjectName(QStringLiteral("disconnect"));
            drop->setProperty("role", QStringLiteral("text"));
            // A linked account stays listed when the provider is not available, but both of its
            // buttons are then disabled.
            fetch->setEnabled(!busy && available_);
            drop->setEnabled(!busy && available_);
            // The handlers need their own copy of the id: c refers into connections_, which the
            // next load clears while the button may still exist.
            const QString id = c.id;
            connect(fetch, &QPushButton::clicked, this, [this, id] {
                if (!this->busy())
                    sync(id);
            });
            connect(drop, &QPushButton::clicked, this, [this, id] {
                if (!this->busy())
                    disconnectBank(id);
            });
            buttons->addWidget(fetch);
            buttons->addWidget(drop);
            buttons->addStretch(1);
            card->layout()->addLayout(buttons);
        }
        layout->addWidget(card);
    }

    // Exactly one of three things follows: no offer at all, the box with its button, or the line
    // saying that there are no banks. With a PENDING connection, for instance, offerChoice is
    // false and all four widgets are hidden.
    const bool offerChoice = loaded_ && !loading() && available_ && !linkedOrPending;
    const bool withBanks = offerChoice && !banks_.isEmpty();
    chooseLabel_->setVisible(withBanks);
    bankBox_->setVisible(withBanks);
    continueButton_->setVisible(withBanks);
    noBanks_->setVisible(offerChoice && banks_.isEmpty());
    bankBox_->setEnabled(!busy);
    continueButton_->setEnabled(!busy);
    // The banks' names as one line each; the choice is read by its place.
    QStringList names;
    for (const QString& bank : std::as_const(banks_))
        names.append(bidi::oneLine(bank));
    QStringList items;
    for (int i = 0; i < bankBox_->count(); ++i)
        items.append(bankBox_->itemText(i));
    // Refilling clears the box and its index, so it is done only when the names shown differ from
    // the new ones. Most renders change just the busy state and leave the box alone.
    if (items != names) {
        bankBox_->clear();
        bankBox_->addItems(names);
    }
    // The index is set on every render, as a refill or a load may have moved the chosen bank.
    // Without a choice -1 leaves the box without a current entry. Equal names resolve to the first
    // place, which stands for the same text in the request.
    bankBox_->setCurrentIndex(chosen_ ? int(banks_.indexOf(*chosen_)) : -1);
    pendingHint_->setVisible(pending);
}

// Collects both answers in locals before touching the members, so a failed request leaves the
// former cards and choice as they were. After a failed first load loaded_ stays false, and neither
// the bank choice nor the "unavailable" card is shown.
Task<> BankConnections::load(Guard) {
    const Json overview = co_await api_.request(root() + QStringLiteral("/connections"));
    if (!overview.is_object())
        throw JsonFormatError(l10n::tr("Onverwacht antwoord van de server.",
                                       "Unexpected answer from the server.", "إجابة غير متوقعة من الخادم."));
    // A missing or differently shaped list of providers counts as not available. Each entry is
    // tested for being a string first, because get_ref throws on another type.
    const Json& providers = json::path(overview, {"available", "bank", "providers"});
    bool available = false;
    if (providers.is_array())
        for (const Json& p : providers)
            available = available || (p.is_string() && p.get_ref<const std::string&>() == "ENABLE_BANKING");
    QStringList banks;
    // The banks are asked for only when the provider is available. Otherwise the list stays empty,
    // and with it the choice below is dropped.
    if (available) {
        const Json answer = co_await api_.request(root() + QStringLiteral("/connections/banks"));
        for (const Json& b : json::list(answer, "banks"))
            banks.append(json::display(b));
    }
    available_ = available;
    // Any text other than SANDBOX leaves this false. connectBank() passes it on to the check of
    // the consent link.
    sandbox_ =
        json::display(json::path(overview, {"available", "bank", "environment"})) == QLatin1String("SANDBOX");
    banks_ = banks;
    // The user's choice survives a reload as long as the bank is still listed. With "B" chosen, a
    // new list A, B keeps B, a new list A, C falls back to A, and an empty list leaves no choice.
    if (!chosen_ || !banks_.contains(*chosen_))
        chosen_ = banks_.isEmpty() ? std::nullopt : std::optional<QString>(banks_.first());
    connections_.clear();
    for (const Json& c : json::list(overview, "connections")) {
        // Connections of another kind are passed over, so they neither get a card nor withhold the
        // choice of a bank.
        if (!c.is_object() || json::text(c, "kind") != QLatin1String("BANK"))
            continue;
        const Json& institution = json::member(c, "institution");
        // The values stand in the order of the fields of Connection: id, institution, status, last
        // sync. A null institution gets a general word, so the card has a title.
        connections_.append(
            {json::display(json::member(c, "id")),
             institution.is_null() ? l10n::tr("Bank", "Bank", "بنك") : json::display(institution),
             json::display(json::member(c, "status")), json::display(json::member(c, "last_synced_at"))});
    }
    loaded_ = true;
}

// Shared path of the three actions. The busy test refuses a second action, also when a caller has
// not tested it; the refused call returns false without sending anything.
Task<bool> BankConnections::run(std::function<Task<>(Guard)> action) {
    if (busy())
        co_return false;
    // The reload belongs to the action, so the page remains busy until the new state is in. When
    // the action throws, the reload is skipped and the exception passes on to act(). The action is
    // captured by copy because a lambda coroutine reads its captures from the lambda object, which
    // has to outlive it.
    auto body = [this, action](Guard alive) -> Task<> {
        co_await action(alive);
        co_await reload();
    };
    ActionUi more;
    // The two link failures read "Bad state: ...".
    more.message = printedOrBadState;
    // Only lasting widgets are named here. The buttons on the cards are replaced by each render,
    // which disables them from the busy state. A QPointer turns null when its widget is destroyed.
    QList<QPointer<QWidget>> disable{continueButton_, bankBox_, refreshButton_};
    co_return co_await act(std::move(body), std::move(disable), std::move(more));
}

Task<bool> BankConnections::connectBank() {
    if (!available_ || !chosen_)
        co_return false;
    // What the request needs is copied first, so a later change of chosen_ or sandbox_ cannot mix
    // with a request that is already under way.
    Api* api = &api_;
    const QString path = root() + QStringLiteral("/connections/bank");
    const Json body{{"institution", json::utf8(*chosen_)}};
    const bool sandbox = sandbox_;
    auto action = [api, path, body, sandbox](Guard) -> Task<> {
        const Json answer = co_await api->request(path, QStringLiteral("POST"), body);
        // The link is checked before anything opens it, and never written anywhere.
        const QString authUrl = json::text(answer, "authUrl");
        // Status and link are judged together, before the launcher sees the link. A refusal
        // throws, so no page opens and run() does not reload.
        if (!bank::consentLinkAccepted(json::text(answer, "status"), authUrl, sandbox,
                                       bank::ConsentHosts::build()))
            throw BadState(l10n::tr("Ongeldige banklink", "Invalid bank link", "رابط بنكي غير صالح"));
        // StrictMode keeps QUrl from repairing malformed text into an address that differs from
        // the text just checked.
        if (!platform::registry().urlLauncher().open(QUrl(authUrl, QUrl::StrictMode),
                                                     platform::UrlLauncher::Mode::inAppBrowser))
            throw BadState(l10n::tr("Kon de bankpagina niet openen", "Could not open the bank page",
                                    "تعذر فتح صفحة البنك"));
    };
    co_return co_await run(action);
}

// The id is taken by value, since the coroutine can outlast the string of its caller. The same
// holds for disconnectBank().
Task<bool> BankConnections::sync(QString connectionId) {
    Api* api = &api_;
    const QString path =
        root() + QStringLiteral("/connections/") + Api::segment(connectionId) + QStringLiteral("/sync");
    auto action = [api, path, connectionId](Guard) -> Task<> {
        // Tested inside the action and not before run(), so that this failure takes the same way
        // to the user as a failed request. No request is sent for an empty id.
        if (connectionId.isEmpty())
            throw Failure(l10n::tr("Deze koppeling heeft geen kenmerk.", "This connection has no id.",
                                   "هذا الاتصال بلا معرّف."));
        (void)co_await api->request(path, QStringLiteral("POST"));
    };
    co_return co_await run(action);
}

Task<bool> BankConnections::disconnectBank(QString connectionId) {
    // Made before the dialog opens, because the page can be destroyed while the question waits for
    // its answer.
    const Guard alive(this);
    QList<dialogs::Choice> choices;
    choices.append({l10n::tr("Annuleren", "Cancel", "إلغاء"), false});
    choices.append({l10n::tr("Ontkoppelen", "Disconnect", "فصل"), true, true});
    const auto answer = co_await dialogs::choose(
        this, l10n::tr("Bank ontkoppelen?", "Disconnect bank?", "فصل البنك؟"),
        l10n::tr("Nieuwe transacties worden dan niet meer opgehaald.",
                 "New transactions will no longer be fetched.", "لن يتم جلب معاملات جديدة بعد الآن."),
        std::move(choices), true, QStringLiteral("disconnectDialog"));
    // The order matters: the guard is asked first, and root() below reads a member of the page. A
    // dialog that ends without an answer counts as Cancel.
    if (!alive.ok() || !answer || !answer->toBool())
        co_return false;
    Api* api = &api_;
    const QString path =
        root() + QStringLiteral("/connections/") + Api::segment(connectionId) + QStringLiteral("/disconnect");
    auto action = [api, path, connectionId](Guard) -> Task<> {
        if (connectionId.isEmpty())
            throw Failure(l10n::tr("Deze koppeling heeft geen kenmerk.", "This connection has no id.",
                                   "هذا الاتصال بلا معرّف."));
        (void)co_await api->request(path, QStringLiteral("POST"));
    };
    co_return co_await run(action);
}

} // namespace kwantel
