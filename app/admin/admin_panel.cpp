#include "admin/admin_panel.h"

#include "admin/admin_form.h"
#include "admin/admin_organization.h"
#include "core/api.h"
#include "core/bidi.h"
#include "core/card_paint.h"
#include "core/errors.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/widgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kwantel {

namespace {
constexpr int kMaxWidth = 860;
// Measures of a painted customer card, in logical pixels.
constexpr int kGap = 4;
constexpr int kPadX = 16;
constexpr int kPadY = 12;
constexpr int kMark = 24;

const QColor kGreen{0x1E, 0x7D, 0x4F};
const QColor kAmber{0xB2, 0x6A, 0x00};

QFont boldFont(QFont font) {
    font.setWeight(QFont::Bold);
    return font;
}

// The customer list: Enter opens the current customer.
class CustomerList final : public QListView {
  public:
    using QListView::QListView;
    std::function<void(int)> onOpen;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
            currentIndex().isValid()) {
            if (onOpen)
                onOpen(currentIndex().row());
            event->accept();
            return;
        }
        QListView::keyPressEvent(event);
    }
};
} // namespace

// --- texts, model and delegate -----------------------------------------------------

QString admin::statusLabel(const Json& activationStatus) {
    if (activationStatus == Json("ACTIVE"))
        return l10n::tr("Actief", "Active", "نشط");
    return l10n::tr("Wacht op controles", "Awaiting checks", "بانتظار عمليات التحقق");
}

QString admin::ownersText(const Json& organization) {
    QStringList owners;
    for (const Json& owner : json::list(organization, "owners"))
        owners << json::display(owner);
    return owners.join(QStringLiteral(", "));
}

bool admin::locked(const Json& status) {
    return json::member(status, "mfaRequired") == Json(true) &&
           json::member(status, "mfaEnabled") != Json(true);
}

namespace admin {

void CustomerModel::setOrganizations(Json list) {
    beginResetModel();
    list_ = list.is_array() ? std::move(list) : Json::array();
    endResetModel();
}

const Json& CustomerModel::organization(int row) const {
    static const Json none;
    return row >= 0 && row < rowCount() ? list_[std::size_t(row)] : none;
}

void CustomerModel::retext() {
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

int CustomerModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(list_.size());
}

QVariant CustomerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Json& o = list_[std::size_t(index.row())];
    const auto status = [&o] {
        return statusLabel(json::member(o, "activation_status")) + QStringLiteral(" · ") +
               l10n::tr("documenten", "documents", "المستندات") + QStringLiteral(": ") +
               json::display(json::member(o, "documents"));
    };
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return json::display(json::member(o, "name"));
    case OwnersRole:
        return ownersText(o);
    case StatusRole:
        return status();
    case ActiveRole:
        return json::member(o, "activation_status") == Json("ACTIVE");
    case Qt::AccessibleTextRole:
        return json::display(json::member(o, "name")) + QStringLiteral(", ") + ownersText(o) +
               QStringLiteral(", ") + status();
    default:
        return {};
    }
}

QSize CustomerDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const QFontMetrics bold(boldFont(option.font)), plain(option.font);
    const int lines = bold.height() + 4 + 2 * plain.height() + 2;
    return {option.rect.width(), std::max(lines, kMark) + 2 * kPadY + 2 * kGap};
}

void CustomerDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const QRect card = option.rect.adjusted(0, kGap, 0, -kGap);
    const bool active = index.data(CustomerModel::ActiveRole).toBool();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    paintCardFrame(painter, option, card);

    const QRect inner = card.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    // The mark stands at the end of the card; the texts take the rest.
    const QRect mark = QStyle::visualRect(
        option.direction, card,
        QRect(inner.right() - kMark + 1, inner.center().y() - kMark / 2 + 1, kMark, kMark));
    const QRect texts = QStyle::visualRect(option.direction, card, inner.adjusted(0, 0, -kMark - 12, 0));
    const QFont bold = boldFont(option.font);
    const QFontMetrics bm(bold), fm(option.font);
    int y = texts.top() + (texts.height() - (bm.height() + 4 + 2 * fm.height() + 2)) / 2;
    painter->setFont(bold);
    painter->setPen(QColor(0x1A, 0x24, 0x20));
    bidi::drawCell(painter, QRect(texts.left(), y, texts.width(), bm.height()),
                   index.data(CustomerModel::NameRole).toString(), option.direction);
    y += bm.height() + 4;
    painter->setFont(option.font);
    painter->setPen(QColor(0x1A, 0x24, 0x20));
    bidi::drawCell(painter, QRect(texts.left(), y, texts.width(), fm.height()),
                   index.data(CustomerModel::OwnersRole).toString(), option.direction);
    y += fm.height() + 2;
    painter->setPen(QColor(0x53, 0x63, 0x5C));
    bidi::drawCell(painter, QRect(texts.left(), y, texts.width(), fm.height()),
                   index.data(CustomerModel::StatusRole).toString(), option.direction);
    painter->drawPixmap(mark, icons::pixmap(active ? QStringLiteral("verified") : QStringLiteral("hourglass"),
                                            active ? kGreen : kAmber, kMark));
    painter->restore();
}

} // namespace admin

// --- the panel ---------------------------------------------------------------------

struct AdminPanel::Ui {
    QToolButton* refresh = nullptr;
    Card* lock = nullptr;
    QLabel* lockTitle = nullptr;
    QLabel* lockText = nullptr;
    QLabel* empty = nullptr;
    CustomerList* list = nullptr;
    admin::CustomerModel* model = nullptr;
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

    ui.list = new CustomerList(holder);
    ui.list->setObjectName(QStringLiteral("adminCustomers"));
    ui.model = new admin::CustomerModel(this);
    ui.list->setModel(ui.model);
    ui.list->setItemDelegate(new admin::CustomerDelegate(ui.list));
    ui.list->setFrameShape(QFrame::NoFrame);
    ui.list->setUniformItemSizes(true);
    ui.list->setSelectionMode(QAbstractItemView::NoSelection);
    ui.list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui.list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    ui.list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui.list->setMouseTracking(true);
    ui.list->viewport()->setAutoFillBackground(false);
    ui.list->setAutoFillBackground(false);
    col->addWidget(ui.list, 1);
    col->addStretch(0);
    const auto open = [this](int row) { openOrganization(row); };
    ui.list->onOpen = open;
    connect(ui.list, &QListView::clicked, this, [open](const QModelIndex& index) { open(index.row()); });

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
    ui.model->retext();
}

void AdminPanel::render() {
    Ui& ui = *ui_;
    const bool open = status_ && !isLocked();
    ui.lock->setVisible(isLocked());
    ui.empty->setVisible(open && ui.model->rowCount() == 0);
    ui.list->setVisible(open && ui.model->rowCount() > 0);
    ui.newAccount->setVisible(open);
    ui.newAccount->setEnabled(!busy());
}

QCoro::Task<> AdminPanel::load(Guard alive) {
    const Json me = co_await alive(api_.request(QStringLiteral("/admin/me")));
    if (!me.is_object())
        throw json::formatError();
    Json list = Json::array();
    if (!admin::locked(me)) {
        list = co_await alive(api_.request(QStringLiteral("/admin/organizations")));
        if (!list.is_array())
            throw json::formatError();
        for (const Json& entry : list)
            if (!entry.is_object())
                throw json::formatError();
    }
    status_ = me;
    ui_->model->setOrganizations(std::move(list));
    render();
}

QCoro::Task<> AdminPanel::openOrganization(int row) {
    const Json organization = ui_->model->organization(row);
    Navigator* navigator = Navigator::of(this);
    if (!organization.is_object() || ui_->opening || !navigator)
        co_return;
    const Guard alive(this);
    ui_->opening = true;
    const bool activation = status_ && json::member(*status_, "activationEnabled") == Json(true);
    co_await navigator->push(new AdminOrganization(api_, organization, activation));
    if (!alive.ok())
        co_return;
    ui_->opening = false;
    reload();
}

QCoro::Task<bool> AdminPanel::createAccount() {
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
    auto created = std::make_shared<bool>(false);
    const QPointer<admin::FormDialog> form(dialog);
    // The dialog stays open while the account is made, so a refusal keeps
    // what was typed; it closes once the account exists.
    dialog->setOnConfirm([this, form, created] {
        if (!form || form->working() || busy())
            return;
        const Json answers = form->answers();
        Json body = Json::object();
        body["email"] = answers.at("email");
        body["businessName"] = answers.at("businessName");
        body["legalForm"] = answers.at("legalForm");
        form->showError({});
        form->setWorking(true);
        ActionUi more;
        more.error = [form](const QString& text) {
            if (!form)
                return;
            form->setWorking(false);
            form->showError(text);
        };
        start(
            [this, form, created, body](Guard alive) -> QCoro::Task<> {
                co_await alive(api_.request(QStringLiteral("/admin/accounts"), QStringLiteral("POST"), body));
                *created = true;
                if (form) {
                    form->setWorking(false);
                    form->accept();
                }
                say(this, l10n::tr("Account aangemaakt en welkomstmail verstuurd.",
                                   "Account created and welcome email sent.",
                                   "تم إنشاء الحساب وإرسال رسالة الترحيب."));
                co_await alive(reload());
            },
            {ui_->newAccount}, std::move(more));
    });
    co_await dialogs::run(dialog);
    co_return alive.ok() && *created;
}

} // namespace kwantel
