#include "organisation/team.h"

#include "core/api.h"
#include "core/l10n.h"
#include "core/widgets.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

namespace kwantel {

namespace {
const QString kRoles[] = {QStringLiteral("MANAGER"), QStringLiteral("REVIEWER"),
                          QStringLiteral("DATA_ENTRY")};

// Measures of a painted team card, in logical pixels.
constexpr int kMemberGap = 4;   // above and below each card
constexpr int kMemberPadX = 16; // inside a card
constexpr int kMemberPadY = 12;
constexpr int kButton = 34; // the remove button
constexpr int kMemberIcon = 22;
constexpr int kVisibleRows = 8; // beyond this the list scrolls

QString removeText() {
    return l10n::tr("Toegang intrekken", "Remove access", "إلغاء الوصول");
}

QFont headingFont(QFont font) {
    font.setPointSizeF(14);
    font.setWeight(QFont::DemiBold);
    return font;
}
} // namespace

QString team::roleText(const QString& role) {
    if (role == QLatin1String("OWNER"))
        return l10n::tr("Eigenaar", "Owner", "المالك");
    if (role == QLatin1String("MANAGER"))
        return l10n::tr("Boekhouder / beheerder", "Bookkeeper / manager", "محاسب / مدير");
    if (role == QLatin1String("REVIEWER"))
        return l10n::tr("Alleen inzien", "View only", "عرض فقط");
    if (role == QLatin1String("DATA_ENTRY"))
        return l10n::tr("Alleen bonnetjes sturen", "Send receipts only", "إرسال الإيصالات فقط");
    return role;
}

QString team::roleDescription(const QString& role) {
    if (role == QLatin1String("MANAGER"))
        return l10n::tr("Werkt in al uw boeken: boekingen, btw, salaris. Voor uw boekhoudkantoor.",
                        "Works in all your books: entries, VAT, payroll. For your bookkeeping office.",
                        "يعمل في كل دفاترك: القيود والضريبة والرواتب. لمكتب المحاسبة الخاص بك.");
    if (role == QLatin1String("REVIEWER"))
        return l10n::tr("Ziet cijfers en rapporten, wijzigt niets.",
                        "Sees figures and reports, changes nothing.", "يرى الأرقام والتقارير ولا يغيّر شيئاً.");
    if (role == QLatin1String("DATA_ENTRY"))
        return l10n::tr("Stuurt bonnetjes en facturen, ziet geen cijfers.",
                        "Sends receipts and invoices, sees no figures.",
                        "يرسل الإيصالات والفواتير ولا يرى الأرقام.");
    return {};
}

// --- model and delegate --------------------------------------------------------

namespace team {

void TeamModel::setTeam(const Json& team) {
    beginResetModel();
    rows_.clear();
    for (const Json& member : json::list(team, "members")) {
        if (!member.is_object())
            continue;
        Row row;
        row.email = json::display(json::member(member, "email"));
        row.role = json::display(json::member(member, "role"));
        // Not one's own row, whatever its role, and no owner.
        row.removable = json::member(member, "you") != Json(true) && row.role != QLatin1String("OWNER");
        row.member = member;
        rows_.append(std::move(row));
    }
    for (const Json& invitation : json::list(team, "invitations")) {
        if (!invitation.is_object() || !json::member(invitation, "accepted_at").is_null() ||
            !json::member(invitation, "revoked_at").is_null())
            continue;
        Row row;
        row.invitation = true;
        row.email = json::display(json::member(invitation, "email"));
        row.role = json::display(json::member(invitation, "role"));
        rows_.append(std::move(row));
    }
    endResetModel();
}

void TeamModel::setBusy(bool busy) {
    if (busy == busy_)
        return;
    busy_ = busy;
    if (!rows_.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1), {RemoveEnabledRole});
}

void TeamModel::retext() {
    if (!rows_.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1));
}

const Json& TeamModel::member(int row) const {
    static const Json none;
    return row >= 0 && row < rows_.size() && !rows_[row].invitation ? rows_[row].member : none;
}

int TeamModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant TeamModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Row& row = rows_[index.row()];
    const auto subtitle = [&row] {
        if (!row.invitation)
            return roleText(row.role);
        return roleText(row.role) + QStringLiteral(" · ") +
               l10n::tr("uitnodiging openstaand", "invitation pending", "الدعوة قيد الانتظار");
    };
    switch (role) {
    case Qt::DisplayRole:
    case EmailRole:
        return row.email;
    case Qt::AccessibleTextRole:
        return row.email + QStringLiteral(", ") + subtitle() +
               (row.removable ? QStringLiteral(", ") + removeText() : QString());
    case KindRole:
        return row.invitation ? QStringLiteral("invitation") : QStringLiteral("member");
    case SubtitleRole:
        return subtitle();
    case RemovableRole:
        return row.removable;
    case RemoveEnabledRole:
        return row.removable && !busy_;
    default:
        return {};
    }
}

QRect TeamDelegate::removeRect(const QRect& item, Qt::LayoutDirection direction) {
    const QRect card = item.adjusted(0, kMemberGap, 0, -kMemberGap);
    const QRect logical(card.right() - kMemberPadX + 6 - kButton, card.center().y() - kButton / 2 + 1,
                        kButton, kButton);
    return QStyle::visualRect(direction, item, logical);
}

QSize TeamDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const int lines =
        QFontMetrics(headingFont(option.font)).height() + 2 + QFontMetrics(option.font).height();
    return {option.rect.width(), std::max(lines, kButton) + 2 * kMemberPadY + 2 * kMemberGap};
}

void TeamDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    const bool invitation = index.data(TeamModel::KindRole).toString() == QLatin1String("invitation");
    const bool removable = index.data(TeamModel::RemovableRole).toBool();
    const bool enabled = index.data(TeamModel::RemoveEnabledRole).toBool();
    const QRect card = option.rect.adjusted(0, kMemberGap, 0, -kMemberGap);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter->fillPath(shape, invitation ? QColor(0xE8, 0xF4, 0xEE) : QColor(Qt::white));
    const bool focused = option.state & QStyle::State_HasFocus;
    painter->setPen(QPen(focused ? QColor(0x12, 0x61, 0x53)
                                 : (invitation ? QColor(0xBF, 0xDC, 0xCB) : QColor(0xD5, 0xE3, 0xDC)),
                         focused ? 1.6 : 1.0));
    painter->drawPath(shape);

    // An address stands at the start of the line in every language.
    const int textRight = removable ? kButton + 6 : 0;
    const QRect texts =
        QStyle::visualRect(option.direction, card,
                           card.adjusted(kMemberPadX, kMemberPadY, -kMemberPadX - textRight, -kMemberPadY));
    const QFont heading = headingFont(option.font);
    const QFontMetrics hm(heading), fm(option.font);
    const int top = texts.top() + (texts.height() - (hm.height() + 2 + fm.height())) / 2;
    const int align = int(QStyle::visualAlignment(option.direction, Qt::AlignLeft)) | Qt::AlignVCenter;
    painter->setFont(heading);
    painter->setPen(QColor(0x1A, 0x24, 0x20));
    painter->drawText(
        QRect(texts.left(), top, texts.width(), hm.height()), align,
        hm.elidedText(index.data(TeamModel::EmailRole).toString(), Qt::ElideRight, texts.width()));
    painter->setFont(option.font);
    painter->setPen(QColor(0x53, 0x63, 0x5C));
    painter->drawText(
        QRect(texts.left(), top + hm.height() + 2, texts.width(), fm.height()), align,
        fm.elidedText(index.data(TeamModel::SubtitleRole).toString(), Qt::ElideRight, texts.width()));

    if (removable) {
        const QRect button = removeRect(option.rect, option.direction);
        if (enabled && (option.state & QStyle::State_MouseOver)) {
            QPainterPath back;
            back.addRoundedRect(QRectF(button), 8, 8);
            painter->fillPath(back, QColor(0xE4, 0xF0, 0xEA));
        }
        const QRect icon(button.center().x() - kMemberIcon / 2 + 1, button.center().y() - kMemberIcon / 2 + 1,
                         kMemberIcon, kMemberIcon);
        QIcon(QStringLiteral(":/icons/person_remove.svg"))
            .paint(painter, icon, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
    }
    painter->restore();
}

bool TeamDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index) {
    const auto type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
        type == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const bool onButton = mouse->button() == Qt::LeftButton &&
                              index.data(TeamModel::RemovableRole).toBool() &&
                              removeRect(option.rect, option.direction).contains(mouse->position().toPoint());
        if (type == QEvent::MouseButtonPress) {
            pressed_ = onButton ? QPersistentModelIndex(index) : QPersistentModelIndex();
        } else if (type == QEvent::MouseButtonRelease) {
            const bool same = pressed_.isValid() && pressed_ == index;
            pressed_ = QPersistentModelIndex();
            // A press and release on the same button; a double click counts once.
            if (onButton && same && index.data(TeamModel::RemoveEnabledRole).toBool())
                Q_EMIT removeClicked(index.row());
        }
        if (onButton)
            return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool TeamDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index) {
    if (event->type() == QEvent::ToolTip && index.data(TeamModel::RemovableRole).toBool() &&
        removeRect(option.rect, option.direction).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), removeText(), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace team

namespace {
// The member list: the Delete key (or Enter) removes the current member.
class TeamList final : public QListView {
  public:
    using QListView::QListView;
    std::function<void(int)> onRemove;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        const QModelIndex current = currentIndex();
        if ((key == Qt::Key_Delete || key == Qt::Key_Return || key == Qt::Key_Enter) && current.isValid() &&
            current.data(team::TeamModel::RemoveEnabledRole).toBool()) {
            if (onRemove)
                onRemove(current.row());
            event->accept();
            return;
        }
        QListView::keyPressEvent(event);
    }
};
} // namespace

struct TeamPage::Ui {
    enum class Success { none, invited, removed };

    // State
    QString role = QStringLiteral("MANAGER");
    std::optional<Json> team; // the last answer
    Success success = Success::none;

    // Widgets
    QLabel* intro = nullptr;
    QListView* members = nullptr;
    team::TeamModel* model = nullptr;
    QLabel* heading = nullptr;
    QLabel* emailLabel = nullptr;
    QLineEdit* email = nullptr;
    QButtonGroup* roles = nullptr;
    QList<QPair<QRadioButton*, QLabel*>> roleChoices;
    QPushButton* send = nullptr;
    MessageLine* successLine = nullptr;
};

TeamPage::TeamPage(Api& api, QString organizationId, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), organizationId_(std::move(organizationId)),
      ui_(std::make_unique<Ui>()) {
    setObjectName(QStringLiteral("teamPage"));
    Ui& ui = *ui_;
    auto* col = column(640);
    ui.intro = textLabel(this, QStringLiteral("muted"), QStringLiteral("teamIntro"));
    col->addWidget(ui.intro);
    col->addWidget(loadingBar());
    auto* members = new TeamList(this);
    ui.members = members;
    ui.members->setObjectName(QStringLiteral("teamMembers"));
    ui.model = new team::TeamModel(this);
    auto* delegate = new team::TeamDelegate(ui.members);
    ui.members->setModel(ui.model);
    ui.members->setItemDelegate(delegate);
    ui.members->setFrameShape(QFrame::NoFrame);
    ui.members->setUniformItemSizes(true); // two lines each
    ui.members->setSelectionMode(QAbstractItemView::NoSelection);
    ui.members->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui.members->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    ui.members->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui.members->setMouseTracking(true);
    ui.members->viewport()->setAutoFillBackground(false);
    ui.members->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    col->addWidget(ui.members);
    const auto removeRow = [this](int row) {
        const Json member = ui_->model->member(row);
        if (member.is_object())
            remove(member);
    };
    members->onRemove = removeRow;
    connect(delegate, &team::TeamDelegate::removeClicked, this, removeRow);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setProperty("role", "divider");
    col->addWidget(divider);
    ui.heading = textLabel(this, QStringLiteral("heading"), QStringLiteral("inviteHeading"));
    col->addWidget(ui.heading);
    ui.emailLabel = new QLabel(this);
    ui.email = new QLineEdit(this);
    ui.email->setObjectName(QStringLiteral("inviteEmail"));
    ui.email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    ui.email->setProperty("autofillHints", QStringLiteral("email"));
    ui.emailLabel->setBuddy(ui.email);
    col->addWidget(ui.emailLabel);
    col->addWidget(ui.email);
    ui.roles = new QButtonGroup(this);
    for (const QString& role : kRoles) {
        auto* radio = new QRadioButton(this);
        radio->setObjectName(QStringLiteral("role-") + role);
        radio->setChecked(role == ui.role);
        auto* description = textLabel(this, QStringLiteral("muted"));
        ui.roles->addButton(radio);
        ui.roleChoices.append({radio, description});
        col->addWidget(radio);
        auto* indented = new QHBoxLayout; // under the choice's text, on either side
        indented->addSpacing(26);
        indented->addWidget(description, 1);
        col->addLayout(indented);
        connect(radio, &QRadioButton::toggled, this, [this, role](bool on) {
            if (on)
                ui_->role = role;
        });
    }
    ui.send = primaryButton(this, QStringLiteral("sendInvitation"));
    ui.send->setIcon(QIcon(QStringLiteral(":/icons/send.svg")));
    auto* sendRow = new QHBoxLayout;
    sendRow->addWidget(ui.send);
    sendRow->addStretch(1);
    col->addLayout(sendRow);
    ui.successLine = new MessageLine(MessageLine::Kind::info, this);
    ui.successLine->setObjectName(QStringLiteral("teamSuccess"));
    col->addWidget(ui.successLine);
    errorLine()->setObjectName(QStringLiteral("teamError"));
    col->addWidget(errorLine());

    connect(ui.email, &QLineEdit::textChanged, this, [this] { render(); });
    connect(ui.email, &QLineEdit::returnPressed, this, [this] {
        if (ui_->send->isEnabled())
            invite();
    });
    connect(ui.send, &QPushButton::clicked, this, [this] { invite(); });

    ready();
}

void TeamPage::retext() {
    Ui& ui = *ui_;
    setTitle(l10n::tr("Team en boekhouder", "Team and bookkeeper", "الفريق والمحاسب"));
    ui.intro->setText(
        l10n::tr("Laat een boekhoudkantoor of medewerker in uw boeken werken. Elke actie wordt op "
                 "naam vastgelegd.",
                 "Let a bookkeeping office or staff member work in your books. Every action is "
                 "recorded by name.",
                 "دع مكتب محاسبة أو موظفاً يعمل في دفاترك. تُسجَّل كل عملية باسم صاحبها."));
    ui.heading->setText(l10n::tr("Iemand uitnodigen", "Invite someone", "دعوة شخص"));
    ui.emailLabel->setText(l10n::tr("E-mailadres", "Email address", "البريد الإلكتروني"));
    for (int i = 0; i < ui.roleChoices.size(); ++i) {
        ui.roleChoices[i].first->setText(team::roleText(kRoles[i]));
        ui.roleChoices[i].second->setText(team::roleDescription(kRoles[i]));
    }
    ui.send->setText(l10n::tr("Uitnodiging versturen", "Send invitation", "إرسال الدعوة"));
    ui.model->retext();
    fitMembers();
}

TeamPage::~TeamPage() = default;

QString TeamPage::path(const QString& below) const {
    return Api::organizationPath(organizationId_) + below;
}

// Shows the members and invitations of the last answer.
void TeamPage::showTeam() {
    Ui& ui = *ui_;
    ui.model->setTeam(ui.team ? *ui.team : Json::object());
    fitMembers();
    render();
}

// The list is as tall as its rows, up to a few; then it scrolls.
void TeamPage::fitMembers() {
    Ui& ui = *ui_;
    const int rows = std::min(ui.model->rowCount(), kVisibleRows);
    int height = 0;
    if (rows > 0) {
        QStyleOptionViewItem option;
        option.initFrom(ui.members);
        height = ui.members->itemDelegate()->sizeHint(option, ui.model->index(0)).height() * rows;
    }
    ui.members->setFixedHeight(height);
    ui.members->setVisible(rows > 0);
}

void TeamPage::render() {
    Ui& ui = *ui_;
    ui.model->setBusy(busy());
    ui.send->setEnabled(!busy() && ui.email->text().contains(QLatin1Char('@')));
    switch (ui.success) {
    case Ui::Success::none:
        ui.successLine->clear();
        break;
    case Ui::Success::invited:
        ui.successLine->setMessage(
            l10n::tr("Uitnodiging verstuurd.", "Invitation sent.", "تم إرسال الدعوة."));
        break;
    case Ui::Success::removed:
        ui.successLine->setMessage(l10n::tr("Toegang ingetrokken.", "Access removed.", "تم إلغاء الوصول."));
        break;
    }
}

QCoro::Task<> TeamPage::load(Guard alive) {
    const Json answer = co_await alive(api_.request(path(QStringLiteral("/members"))));
    if (!answer.is_object())
        throw Failure(QStringLiteral("Unexpected team answer"));
    ui_->team = answer;
    showTeam();
}

QString TeamPage::loadFailureText(const std::exception&) const {
    return l10n::tr("Kon het team niet laden", "Could not load the team", "تعذر تحميل الفريق");
}

QCoro::Task<bool> TeamPage::change(QString requestPath, Json body, int success) {
    ui_->success = Ui::Success::none;
    return act([this, requestPath, body, success](Guard alive) -> QCoro::Task<> {
        co_await alive(api_.request(requestPath, QStringLiteral("POST"), body));
        if (co_await alive(reload()))
            ui_->success = static_cast<Ui::Success>(success);
    });
}

QCoro::Task<bool> TeamPage::invite() {
    if (busy() || !ui_->email->text().contains(QLatin1Char('@')))
        co_return false;
    const Guard alive(this);
    Json body = Json::object();
    body["email"] = json::utf8(ui_->email->text().trimmed());
    body["role"] = json::utf8(ui_->role);
    body["lang"] = json::utf8(l10n::currentName());
    const bool sent = co_await change(path(QStringLiteral("/invitations")), body, int(Ui::Success::invited));
    if (alive.ok() && sent) {
        ui_->email->clear();
        render();
    }
    co_return sent;
}

QCoro::Task<bool> TeamPage::remove(Json member) {
    if (busy())
        co_return false;
    const Guard alive(this);
    const QString email = json::display(json::member(member, "email"));
    const QList<dialogs::Choice> choices = {
        {l10n::tr("Annuleren", "Cancel", "إلغاء"), false, false},
        {l10n::tr("Intrekken", "Remove", "إزالة"), true, true},
    };
    const std::optional<QVariant> answer =
        co_await dialogs::choose(this, l10n::tr("Toegang intrekken?", "Remove access?", "إلغاء الوصول؟"),
                                 email, choices, true, QStringLiteral("removeDialog"));
    if (!alive.ok() || !answer || !answer->toBool())
        co_return false;
    Json body = Json::object();
    body["role"] = nullptr;
    const QString memberPath =
        path(QStringLiteral("/members/") + Api::segment(json::display(json::member(member, "user_id"))));
    co_return co_await change(memberPath, body, int(Ui::Success::removed));
}

} // namespace kwantel
