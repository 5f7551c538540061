/*
 * Shows an operator the customer organisations as cards, or a notice in their place while two-step
 * sign-in is required but not on. Loading first fetches the operator's own status, then the list
 * if the panel is not locked, and stores both for render and retext to draw from without another
 * request. Choosing a card opens that organisation's screen, and the button at the foot opens a
 * form that posts a new account. Both paths end in a reload, so the cards follow what the service
 * holds. Steps after a wait check that the panel still exists before touching it.
 */
#include "admin/admin_panel.h"

#include "admin/admin_form.h"
#include "admin/admin_organization.h"
#include "admin/admin_texts.h"
#include "core/api.h"
#include "core/bidi.h"
#include "core/card_list.h"
#include "core/errors.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/widgets.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kwantel {

namespace {
// In pixels, shared by the column and the alignment of the title bar, so that one change moves
// both.
constexpr int kMaxWidth = 860;

// A customer's card: the name in bold, the owners, the status line and a
// green verified or an amber hourglass mark at the end.
CardRow customerRow(const Json& organization) {
    CardRow row;
    row.title = json::display(json::member(organization, "name"));
    row.subtitle = admin::ownersText(organization);
    row.detail = admin::statusLabel(json::member(organization, "activation_status")) + QStringLiteral(" · ") +
                 l10n::tr("documenten", "documents", "المستندات") + QStringLiteral(": ") +
                 json::display(json::member(organization, "documents"));
    // Exactly "ACTIVE" gives the green mark; any other value, a new or absent status included,
    // falls to the amber hourglass.
    const bool active = json::member(organization, "activation_status") == Json("ACTIVE");
    row.mark = active ? QStringLiteral("verified") : QStringLiteral("hourglass");
    row.markColor = active ? QColor(0x1E, 0x7D, 0x4F) : QColor(0xB2, 0x6A, 0x00);
    return row;
}

// The customers fill the panel and scroll there; every line keeps its own
// direction.
CardListOptions customerListOptions() {
    // Designated initialisers must stay in the order in which CardListOptions declares its fields,
    // or this does not compile.
    return {.padX = 16,
            .padY = 12,
            .titleWeight = QFont::Bold,
            .lineGap = 4,
            .subtitleInk = true,
            .ownDirection = true,
            .markSize = 24,
            .fill = true};
}
} // namespace

// Both values are compared with JSON true. Required true with enabled false, or with anything else
// that is not true, is locked; when required is not true the panel is open whatever enabled says.
bool admin::locked(const Json& status) {
    return json::member(status, "mfaRequired") == Json(true) &&
           json::member(status, "mfaEnabled") != Json(true);
}

// --- the panel ---------------------------------------------------------------------

struct AdminPanel::Ui {
    QToolButton* refresh = nullptr;
    Card* lock = nullptr;
    QLabel* lockTitle = nullptr;
    QLabel* lockText = nullptr;
    QLabel* empty = nullptr;
    CardList* list = nullptr;
    // The position in this array is also the row number that a chosen card reports, so the cards
    // must be built in the same order, without skipping or sorting.
    Json organizations = Json::array(); // of the last load, one card each
    QPushButton* newAccount = nullptr;
    // A review is open: a second click opens no second one.
    bool opening = false;
};

AdminPanel::AdminPanel(Api& api, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), ui_(std::make_unique<Ui>()) {
    setObjectName(QStringLiteral("adminPanel"));
    Ui& ui = *ui_;
    ui.refresh = addRefreshButton(QStringLiteral("adminRefresh"));
    ui.refresh->setProperty("role", QStringLiteral("rowAction"));
    alignBarWith(kMaxWidth, 0);

    auto* holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("adminColumn"));
    holder->setMaximumWidth(kMaxWidth);
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* col = new QVBoxLayout(holder);
    col->setContentsMargins(16, 12, 16, 16);
    col->setSpacing(10);
    // Centred, at most kMaxWidth wide.
    auto* row = new QHBoxLayout;
    // The column has the one stretch factor and grows first, up to its maximum; the empty
    // stretches then share what remains. In a row 1000 wide, 140 is left over, 70 on each side.
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(0);
    row->addWidget(holder, 1);
    row->addStretch(0);
    body()->addLayout(row, 1);

    errorLine()->setObjectName(QStringLiteral("adminError"));
    col->addWidget(errorLine());

    ui.lock = new Card(holder);
    ui.lock->setObjectName(QStringLiteral("adminLocked"));
    auto* lockRow = new QHBoxLayout;
    auto* lockIcon = new QLabel(ui.lock);
    lockIcon->setPixmap(icons::pixmap(QStringLiteral("lock"), icons::kBrand, 32));
    lockIcon->setAlignment(Qt::AlignTop);
    auto* lockTexts = new QVBoxLayout;
    ui.lockTitle = textLabel(ui.lock, QStringLiteral("heading"), QStringLiteral("adminLockedTitle"));
    ui.lockText = textLabel(ui.lock, QStringLiteral("muted"), QStringLiteral("adminLockedText"));
    lockTexts->addWidget(ui.lockTitle);
    lockTexts->addWidget(ui.lockText);
    lockRow->addWidget(lockIcon, 0, Qt::AlignTop);
    lockRow->addSpacing(8);
    lockRow->addLayout(lockTexts, 1);
    ui.lock->layout()->addLayout(lockRow);
    col->addWidget(ui.lock);

    ui.empty = textLabel(holder, QStringLiteral("muted"), QStringLiteral("adminEmpty"));
    col->addWidget(ui.empty);

    ui.list = new CardList(QStringLiteral("adminCustomers"), holder, customerListOptions());
    col->addWidget(ui.list, 1);
    // A hidden list takes no room in the layout, so this stretch then fills the height and keeps
    // the button at the bottom.
    col->addStretch(0);
    connect(ui.list, &CardList::chosen, this, [this](int row) { openOrganization(row); });

    ui.newAccount = primaryButton(holder, QStringLiteral("adminNewAccount"));
    ui.newAccount->setIcon(icons::icon(QStringLiteral("person-add"), icons::kOnDark));
    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    foot->addWidget(ui.newAccount);
    col->addLayout(foot);
    connect(ui.newAccount, &QPushButton::clicked, this, [this] { createAccount(); });

    ready();
}

AdminPanel::~AdminPanel() = default;

// Rebuilds all cards from the stored organisations without a request. It runs after a load, when
// the data changed, and after a language change, when the words in the cards did.
void AdminPanel::showCustomers() {
    QList<CardRow> rows;
    for (const Json& organization : ui_->organizations)
        rows.append(customerRow(organization));
    ui_->list->setRows(std::move(rows));
}

// False before the first load too, when there is no status yet. A caller that needs an open panel
// must therefore test status_ as well, as render and createAccount do.
bool AdminPanel::isLocked() const {
    return status_ && admin::locked(*status_);
}

void AdminPanel::retext() {
    Ui& ui = *ui_;
    setTitle(l10n::tr("Beheerpaneel", "Control panel", "لوحة التحكم"));
    ui.lockTitle->setText(l10n::tr("Zet eerst inloggen in twee stappen aan", "Turn on two-step sign-in first",
                                   "فعّل تسجيل الدخول بخطوتين أولاً"));
    ui.lockText->setText(l10n::tr("Het beheerpaneel opent alleen met inloggen in twee stappen.",
                                  "The control panel only opens with two-step sign-in.",
                                  "لا تُفتح لوحة التحكم إلا مع تسجيل الدخول بخطوتين."));
    ui.empty->setText(l10n::tr("Nog geen klanten.", "No customers yet.", "لا يوجد عملاء بعد."));
    ui.newAccount->setText(l10n::tr("Nieuw account", "New account", "حساب جديد"));
    ui.list->setAccessibleName(l10n::tr("Klantorganisaties", "Customer organisations", "مؤسسات العملاء"));
    // The cards hold translated words, such as the status and the documents label, so they are
    // made anew along with the labels.
    showCustomers();
}

void AdminPanel::render() {
    Ui& ui = *ui_;
    // Until a first load succeeds there is no status, and the lock card, the empty text, the list
    // and the button all stay hidden. After that either the lock card shows, or the button with
    // one of the other two.
    const bool open = status_ && !isLocked();
    ui.lock->setVisible(isLocked());
    ui.empty->setVisible(open && ui.organizations.empty());
    ui.list->setVisible(open && !ui.organizations.empty());
    ui.newAccount->setVisible(open);
    ui.newAccount->setEnabled(!busy());
}

Task<> AdminPanel::load(Guard) {
    const Json me = co_await api_.request(QStringLiteral("/admin/me"));
    if (!me.is_object())
        throw json::formatError();
    // Stays an empty array when the panel is locked, so customers from an earlier load are dropped
    // and the list is not requested.
    Json list = Json::array();
    if (!admin::locked(me)) {
        list = co_await api_.request(QStringLiteral("/admin/organizations"));
        if (!list.is_array())
            throw json::formatError();
        // Each entry must be an object, since the cards and the organisation screen read named
        // members from it. One bad entry refuses the whole answer.
        for (const Json& entry : list)
            if (!entry.is_object())
                throw json::formatError();
    }
    // Stored after both answers have passed their checks and with no wait in between. A request or
    // check that throws leaves the previous status and customers in place, still belonging
    // together.
    status_ = me;
    ui_->organizations = std::move(list);
    showCustomers();
    render();
}

Task<> AdminPanel::openOrganization(int row) {
    const Json& all = ui_->organizations;
    // Takes a copy, because a reload replaces the array while the screen is open. With three
    // customers, rows 0 to 2 are found; -1 or 3 gives a null value, which the object test below
    // turns away.
    const Json organization = row >= 0 && row < int(all.size()) ? all[std::size_t(row)] : Json();
    Navigator* navigator = Navigator::of(this);
    if (!organization.is_object() || ui_->opening || !navigator)
        co_return;
    const Guard alive(this);
    // Set before the wait, so a second click during it returns early at the test above.
    ui_->opening = true;
    const bool activation = status_ && json::member(*status_, "activationEnabled") == Json(true);
    co_await navigator->push(new AdminOrganization(api_, organization, activation));
    // The wait lasts as long as the opened screen, and the panel may be destroyed meanwhile; ui_
    // must not be touched before this check.
    if (!alive.ok())
        co_return;
    ui_->opening = false;
    // The organisation may have been activated or deleted on its screen, so the cards are fetched
    // again.
    reload();
}

Task<bool> AdminPanel::createAccount() {
    // Repeats the conditions under which render shows and enables the button, so a call from
    // elsewhere obeys them too.
    if (busy() || !status_ || isLocked())
        co_return false;
    const Guard alive(this);
    QList<admin::FormField> fields;
    fields.append({QStringLiteral("email"),
                   l10n::tr("E-mailadres klant", "Customer email", "بريد العميل الإلكتروني"),
                   {},
                   true});
    fields.append(
        {QStringLiteral("businessName"), l10n::tr("Bedrijfsnaam", "Business name", "اسم النشاط التجاري")});
    fields.append({QStringLiteral("legalForm"),
                   l10n::tr("Rechtsvorm", "Legal form", "الشكل القانوني"),
                   {{QStringLiteral("VOF"), QStringLiteral("VOF")},
                    {QStringLiteral("EENMANSZAAK"), QStringLiteral("Eenmanszaak")}}});
    auto* dialog =
        new admin::FormDialog(this, QStringLiteral("newAccountDialog"),
                              l10n::tr("Nieuw klantaccount", "New customer account", "حساب عميل جديد"),
                              fields, l10n::tr("Aanmaken", "Create", "إنشاء"));
    dialog->setFootnote(l10n::tr("De klant krijgt een welkomstmail om een wachtwoord te kiezen.",
                                 "The customer gets a welcome email to choose a password.",
                                 "يتلقى العميل رسالة ترحيب لاختيار كلمة مرور."));
    // The dialog stays open while the account is made, so a refusal keeps
    // what was typed; it closes once the account exists.
    const QPointer<admin::FormDialog> form(dialog);
    std::function<Task<bool>(Json)> send = [this, form](Json answers) -> Task<bool> {
        // The names read here must match those of the fields added above, as at() throws on an
        // absent one.
        Json body = Json::object();
        body["email"] = answers.at("email");
        body["businessName"] = answers.at("businessName");
        body["legalForm"] = answers.at("legalForm");
        ActionUi more;
        more.error = [form](const QString& text) {
            if (form)
                form->showError(text);
        };
        // The body is captured by value because the request outlives this call, whose local
        // variables are gone once the task is returned.
        auto request = [this, body](Guard) -> Task<> {
            co_await api_.request(QStringLiteral("/admin/accounts"), QStringLiteral("POST"), body);
        };
        QList<QPointer<QWidget>> disable{ui_->newAccount};
        return act(std::move(request), std::move(disable), std::move(more));
    };
    const bool created = co_await admin::submit(dialog, std::move(send));
    // Cancelling gives false, and so does a panel that went away during the wait, even if the
    // account was made by then.
    if (!created || !alive.ok())
        co_return false;
    say(this, l10n::tr("Account aangemaakt en welkomstmail verstuurd.",
                       "Account created and welcome email sent.", "تم إنشاء الحساب وإرسال رسالة الترحيب."));
    // Awaited, so the caller gets true after the reload has finished.
    co_await reload();
    co_return true;
}

} // namespace kwantel
