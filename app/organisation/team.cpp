/*
 * Lists the members and open invitations of an organisation and lets the user invite someone or
 * withdraw a member's access. load fetches one JSON answer into Ui::team, showTeam turns it into
 * cards plus a parallel list of member records, and render sets what may be clicked and which
 * success line shows. invite and remove both go through change, which posts, reloads the list and
 * only then records the success. Both check busy() before they start, as they can be called
 * without the buttons.
 */
#include "organisation/team.h"

#include "core/api.h"
#include "core/card_list.h"
#include "core/l10n.h"
#include "core/widgets.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kwantel {

namespace {
// The roles that can be given in an invitation, in the order of the radio buttons. retext uses one
// index for both kRoles and roleChoices, so the constructor has to add exactly one choice per
// entry.
const QString kRoles[] = {QStringLiteral("MANAGER"), QStringLiteral("REVIEWER"),
                          QStringLiteral("DATA_ENTRY")};

} // namespace

// Codes are compared exactly, case included. An unknown one comes back unchanged, so a member with
// a role that has no text here still shows its code.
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

namespace {
// The members, then the invitations neither accepted nor revoked: one card
// each, with the member's JSON for its row (none for an invitation).
QList<CardRow> teamRows(const Json& team, QList<Json>* members) {
    // Both lists grow together, one entry per card, so that a row number finds its record. Two
    // members and one open invitation give rows 0, 1 and 2, with objects at 0 and 1 and null at 2;
    // skipping an entry in just one list would shift the rest.
    QList<CardRow> rows;
    members->clear();
    for (const Json& member : json::list(team, "members")) {
        if (!member.is_object())
            continue;
        CardRow row;
        row.choosable = false;
        row.title = json::display(json::member(member, "email"));
        const QString role = json::display(json::member(member, "role"));
        row.subtitle = team::roleText(role);
        // Not one's own row, whatever its role, and no owner.
        row.action = json::member(member, "you") != Json(true) && role != QLatin1String("OWNER");
        rows.append(std::move(row));
        members->append(member);
    }
    for (const Json& invitation : json::list(team, "invitations")) {
        // Both stamps have to be null for an invitation to count as open. With a value in either
        // it gets no card and no entry in members.
        if (!invitation.is_object() || !json::member(invitation, "accepted_at").is_null() ||
            !json::member(invitation, "revoked_at").is_null())
            continue;
        CardRow row;
        row.choosable = false;
        row.tinted = true;
        row.title = json::display(json::member(invitation, "email"));
        row.subtitle = team::roleText(json::display(json::member(invitation, "role"))) +
                       QStringLiteral(" · ") +
                       l10n::tr("uitnodiging openstaand", "invitation pending", "الدعوة قيد الانتظار");
        rows.append(std::move(row));
        // The null holds the invitation's place, and the page's action handler ignores rows
        // without an object.
        members->append(Json());
    }
    return rows;
}

// The members: larger titles, a flat remove button on a member who may be
// removed (the Delete key or Enter removes the current one), invitations
// tinted; a few rows, then the list scrolls.
CardListOptions teamListOptions() {
    return {.padX = 16,
            .padY = 12,
            .titleSize = 14,
            .action = {.icon = QIcon(QStringLiteral(":/icons/person_remove.svg")),
                       .text = {"Toegang intrekken", "Remove access", "إلغاء الوصول"},
                       .size = 34,
                       .iconSize = 22,
                       .round = false},
            .mostRows = 8,
            .hideWhenEmpty = true};
}
} // namespace

struct TeamPage::Ui {
    // change takes this as an int, because the header only declares Ui and can't name the enum.
    // Callers cast to int and change casts back, so only these values may be passed.
    enum class Success { none, invited, removed };

    // State
    QString role = QStringLiteral("MANAGER");
    std::optional<Json> team; // the last answer
    Success success = Success::none;

    // Widgets
    QLabel* intro = nullptr;
    CardList* members = nullptr;
    QList<Json> memberOfRow; // the member shown in each row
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
    ui.members = new CardList(QStringLiteral("teamMembers"), this, teamListOptions());
    col->addWidget(ui.members);
    connect(ui.members, &CardList::action, this, [this](int row) {
        // value gives a null Json for a row outside the list, so a stale row number ends here
        // without opening the dialog.
        const Json member = ui_->memberOfRow.value(row);
        if (member.is_object())
            remove(member);
    });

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
        // A change of choice toggles two buttons, the old one off and the new one on. Only the one
        // switched on writes the role, so the order of the two signals doesn't matter.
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
        // Enter in the field doesn't pass through the button, so the button's state is asked here
        // to hold both ways to one condition.
        if (ui_->send->isEnabled())
            invite();
    });
    connect(ui.send, &QPushButton::clicked, this, [this] { invite(); });

    // Comes last, since retext, render and load use the widgets above without null checks.
    ready();
}

// The fixed texts are set here and not in the constructor, so that they can be set again in
// another language. The cards hold translated role names too, which is why showTeam rebuilds them
// from the stored answer, without a request.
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

// Defined here because the unique_ptr has to see the whole of Ui to delete it.
TeamPage::~TeamPage() = default;

QString TeamPage::path(const QString& below) const {
    return Api::organizationPath(organizationId_) + below;
}

// Shows the members and invitations of the last answer.
void TeamPage::showTeam() {
    Ui& ui = *ui_;
    // Before the first answer an empty object stands in, which gives no rows. The cards and
    // memberOfRow are replaced in one statement, so a row number doesn't point into an older list.
    ui.members->setRows(teamRows(ui.team ? *ui.team : Json::object(), &ui.memberOfRow));
}

void TeamPage::render() {
    Ui& ui = *ui_;
    ui.members->setActionsEnabled(!busy());
    // Only an @ is looked for: "a@" enables the button, "a" doesn't. invite applies the same test.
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

Task<> TeamPage::load(Guard) {
    const Json answer = co_await api_.request(path(QStringLiteral("/members")));
    // Checked before the stored answer is replaced, so a bad answer leaves the team and its cards
    // as they were.
    if (!answer.is_object())
        throw Failure(QStringLiteral("Unexpected team answer"));
    ui_->team = answer;
    showTeam();
    render();
}

QString TeamPage::loadFailureText(const std::exception&) const {
    return l10n::tr("Kon het team niet laden", "Could not load the team", "تعذر تحميل الفريق");
}

Task<bool> TeamPage::change(QString requestPath, Json body, int success) {
    // Reset before the request, so that a failed change can't leave an earlier success recorded.
    ui_->success = Ui::Success::none;
    return act([this, requestPath, body, success](Guard) -> Task<> {
        co_await api_.request(requestPath, QStringLiteral("POST"), body);
        // Counts as a success only once the reload has worked, so the text belongs to a list that
        // already has the change. The render inside load runs before this line and still sees
        // none.
        if (co_await reload())
            ui_->success = static_cast<Ui::Success>(success);
    });
}

Task<bool> TeamPage::invite() {
    if (busy() || !ui_->email->text().contains(QLatin1Char('@')))
        co_return false;
    // The page may be gone when the request returns. After the co_await its widgets are touched
    // only if the guard holds, while sent is a local and can be returned either way.
    const Guard alive(this);
    Json body = Json::object();
    body["email"] = json::utf8(ui_->email->text().trimmed());
    body["role"] = json::utf8(ui_->role);
    body["lang"] = json::utf8(l10n::currentName());
    const bool sent = co_await change(path(QStringLiteral("/invitations")), body, int(Ui::Success::invited));
    // The address is cleared only after a success; otherwise it stays in the field for another
    // try.
    if (alive.ok() && sent) {
        ui_->email->clear();
        render();
    }
    co_return sent;
}

Task<bool> TeamPage::remove(Json member) {
    if (busy())
        co_return false;
    const Guard alive(this);
    const QString email = json::display(json::member(member, "email"));
    // Cancel carries false and Remove true. Below, no answer at all is treated like Cancel, and
    // nothing is sent.
    const QList<dialogs::Choice> choices = {
        {l10n::tr("Annuleren", "Cancel", "إلغاء"), false, false},
        {l10n::tr("Intrekken", "Remove", "إزالة"), true, true},
    };
    const std::optional<QVariant> answer =
        co_await dialogs::choose(this, l10n::tr("Toegang intrekken?", "Remove access?", "إلغاء الوصول؟"),
                                 email, choices, true, QStringLiteral("removeDialog"));
    if (!alive.ok() || !answer || !answer->toBool())
        co_return false;
    // A removal is posted as a role of null on the member's own path; there is no separate delete
    // request.
    Json body = Json::object();
    body["role"] = nullptr;
    const QString memberPath =
        path(QStringLiteral("/members/") + Api::segment(json::display(json::member(member, "user_id"))));
    co_return co_await change(memberPath, body, int(Ui::Success::removed));
}

} // namespace kwantel
