#include "organisation/team.h"

#include "core/api.h"
#include "core/l10n.h"
#include "core/widgets.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kwantel {

namespace {
const QString kRoles[] = {QStringLiteral("MANAGER"), QStringLiteral("REVIEWER"),
                          QStringLiteral("DATA_ENTRY")};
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

struct TeamPage::Ui {
    enum class Success { none, invited, removed };

    // State
    QString role = QStringLiteral("MANAGER");
    std::optional<Json> team; // the last answer
    Success success = Success::none;

    // Widgets
    QLabel* intro = nullptr;
    QWidget* members = nullptr;
    QList<QToolButton*> removeButtons;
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
    ui.members = new QWidget(this);
    ui.members->setObjectName(QStringLiteral("teamMembers"));
    auto* membersLayout = new QVBoxLayout(ui.members);
    membersLayout->setContentsMargins(0, 0, 0, 0);
    membersLayout->setSpacing(8);
    col->addWidget(ui.members);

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
    showTeam();
}

TeamPage::~TeamPage() = default;

QString TeamPage::path(const QString& below) const {
    return QStringLiteral("/organizations/") + Api::segment(organizationId_) + below;
}

namespace {
// An address reads left to right but stands at the start of the line in
// every language (a label would otherwise follow the text's direction).
void alignAtStart(QLabel* label) {
    label->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter |
                        (l10n::rightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
}
} // namespace

// Rebuilds the member and invitation cards from the last answer.
void TeamPage::showTeam() {
    Ui& ui = *ui_;
    auto* layout = static_cast<QVBoxLayout*>(ui.members->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    ui.removeButtons.clear();
    if (ui.team) {
        for (const Json& member : json::list(*ui.team, "members")) {
            if (!member.is_object())
                continue;
            const QString email = json::display(json::member(member, "email"));
            const QString role = json::display(json::member(member, "role"));
            auto* card = new Card(ui.members);
            card->setObjectName(QStringLiteral("member"));
            auto* row = new QHBoxLayout;
            auto* texts = new QVBoxLayout;
            auto* title = textLabel(card, QStringLiteral("heading"), QStringLiteral("memberEmail"));
            title->setText(email);
            alignAtStart(title);
            auto* subtitle = textLabel(card, QStringLiteral("muted"), QStringLiteral("memberRole"));
            subtitle->setText(team::roleText(role));
            texts->addWidget(title);
            texts->addWidget(subtitle);
            row->addLayout(texts, 1);
            if (json::member(member, "you") != Json(true) && role != QLatin1String("OWNER")) {
                auto* remove = new QToolButton(card);
                remove->setObjectName(QStringLiteral("remove:") + email);
                remove->setAutoRaise(true);
                remove->setIcon(QIcon(QStringLiteral(":/icons/person_remove.svg")));
                remove->setIconSize(QSize(22, 22));
                remove->setToolTip(l10n::tr("Toegang intrekken", "Remove access", "إلغاء الوصول"));
                remove->setAccessibleName(remove->toolTip() + QStringLiteral(": ") + email);
                connect(remove, &QToolButton::clicked, this, [this, member] { this->remove(member); });
                ui.removeButtons.append(remove);
                row->addWidget(remove, 0, Qt::AlignVCenter);
            }
            card->layout()->addLayout(row);
            layout->addWidget(card);
        }
        for (const Json& invitation : json::list(*ui.team, "invitations")) {
            if (!invitation.is_object() || !json::member(invitation, "accepted_at").is_null() ||
                !json::member(invitation, "revoked_at").is_null())
                continue;
            auto* card = new Card(ui.members);
            card->setObjectName(QStringLiteral("invitation"));
            card->setProperty("role", "pendingCard");
            auto* title = textLabel(card, QStringLiteral("heading"), QStringLiteral("invitationEmail"));
            title->setText(json::display(json::member(invitation, "email")));
            alignAtStart(title);
            auto* subtitle = textLabel(card, QStringLiteral("muted"), QStringLiteral("invitationRole"));
            subtitle->setText(
                team::roleText(json::display(json::member(invitation, "role"))) + QStringLiteral(" · ") +
                l10n::tr("uitnodiging openstaand", "invitation pending", "الدعوة قيد الانتظار"));
            card->layout()->addWidget(title);
            card->layout()->addWidget(subtitle);
            layout->addWidget(card);
        }
    }
    render();
}

void TeamPage::render() {
    Ui& ui = *ui_;
    for (QToolButton* b : ui.removeButtons)
        b->setEnabled(!busy());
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
    QPointer<TeamPage> self(this);
    Json body = Json::object();
    body["email"] = json::utf8(ui_->email->text().trimmed());
    body["role"] = json::utf8(ui_->role);
    body["lang"] = json::utf8(l10n::currentName());
    const bool sent = co_await change(path(QStringLiteral("/invitations")), body, int(Ui::Success::invited));
    if (self && sent) {
        ui_->email->clear();
        render();
    }
    co_return sent;
}

QCoro::Task<bool> TeamPage::remove(Json member) {
    if (busy())
        co_return false;
    QPointer<TeamPage> self(this);
    const QString email = json::display(json::member(member, "email"));
    const QList<dialogs::Choice> choices = {
        {l10n::tr("Annuleren", "Cancel", "إلغاء"), false, false},
        {l10n::tr("Intrekken", "Remove", "إزالة"), true, true},
    };
    const std::optional<QVariant> answer =
        co_await dialogs::choose(this, l10n::tr("Toegang intrekken?", "Remove access?", "إلغاء الوصول؟"),
                                 email, choices, true, QStringLiteral("removeDialog"));
    if (!self || !answer || !answer->toBool())
        co_return false;
    Json body = Json::object();
    body["role"] = nullptr;
    const QString memberPath =
        path(QStringLiteral("/members/") + Api::segment(json::display(json::member(member, "user_id"))));
    co_return co_await change(memberPath, body, int(Ui::Success::removed));
}

} // namespace kwantel
