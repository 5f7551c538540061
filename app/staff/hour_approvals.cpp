#include "staff/hour_approvals.h"

#include "core/api.h"
#include "core/bidi.h"
#include "core/card_list.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/widgets.h"
#include "staff/staff_flows.h"
#include "staff/staff_inputs.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kwantel {

using namespace staff_flows;

namespace {
constexpr int kApprovalNoteLength = 500;

QString approvalHourUnit() {
    return l10n::tr("uur", "h", "ساعة");
}

// Minutes of a submission field: a whole number, or nothing.
std::optional<long long> approvalMinutes(const Json& submission, const char* key) {
    const Json& v = json::member(submission, key);
    if (v.is_number_integer())
        return v.get<long long>();
    if (v.is_number_float())
        return staff::roundHalfAwayFromZero(v.get<double>());
    return std::nullopt;
}
} // namespace

QString hour_approvals::statusText(const QString& status) {
    if (status == QLatin1String("APPROVED"))
        return l10n::tr("Goedgekeurd", "Approved", "تمت الموافقة");
    if (status == QLatin1String("ADJUSTED"))
        return l10n::tr("Aangepast", "Adjusted", "معدّلة");
    if (status == QLatin1String("REJECTED"))
        return l10n::tr("Afgewezen", "Rejected", "مرفوضة");
    if (status == QLatin1String("WITHDRAWN"))
        return l10n::tr("Ingetrokken", "Withdrawn", "مسحوبة");
    return l10n::tr("Wacht op u", "Waiting for you", "بانتظارك");
}

std::optional<long long> hour_approvals::adjustedMinutes(const QString& typed) {
    const std::optional<double> hours = staff::readDecimal(typed);
    if (!hours)
        return std::nullopt;
    return staff::roundHalfAwayFromZero(*hours * 60.0);
}

HourApprovalsPage::HourApprovalsPage(Api& api, QString organizationId, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), organizationId_(std::move(organizationId)) {
    setObjectName(QStringLiteral("hourApprovals"));
    auto* col = column(760);
    col->addWidget(loadingBar());
    errorLine()->setObjectName(QStringLiteral("approvalsError"));
    col->addWidget(errorLine());
    enableRefresh();
    ready();
}

HourApprovalsPage::~HourApprovalsPage() = default;

void HourApprovalsPage::retext() {
    setTitle(l10n::tr("Uren van medewerkers", "Employees' hours", "ساعات الموظفين"));
    rebuild();
}

void HourApprovalsPage::render() {}

QString HourApprovalsPage::loadFailureText(const std::exception& e) const {
    return staffError(e);
}

QCoro::Task<> HourApprovalsPage::load(Guard alive) {
    const Json answer = co_await alive(
        api_.request(Api::organizationPath(organizationId_) + QStringLiteral("/staff/hour-submissions")));
    const Json& list = json::member(answer, "submissions");
    submissions_ = list.is_array() ? list : Json::array();
    loaded_ = true;
    rebuild();
}

// The list, built again from the submissions (after a load, a language change).
void HourApprovalsPage::rebuild() {
    if (!loaded_)
        return;
    QVBoxLayout* layout = freshContent();
    QWidget* area = content();
    Json reviewed = Json::array();
    int pending = 0;
    for (const Json& s : submissions_) {
        if (!s.is_object())
            continue;
        if (json::text(s, "status", QStringLiteral("SUBMITTED")) != QLatin1String("SUBMITTED")) {
            reviewed.push_back(s);
            continue;
        }
        ++pending;
        auto* card = new Card(area);
        card->setObjectName(QStringLiteral("pendingHours"));
        auto* top = new QHBoxLayout;
        auto* icon = new QLabel(card);
        icon->setPixmap(icons::pixmap(QStringLiteral("account"), icons::kBrand, 22));
        auto* name = textLabel(card, QStringLiteral("noticeTitle"), QStringLiteral("pendingName"));
        name->setText(json::text(s, "full_name"));
        alignLeading(name);
        auto* hours = textLabel(card, {}, QStringLiteral("pendingHoursText"));
        hours->setText(main::isolateLtr(hoursText(approvalMinutes(s, "minutes").value_or(0))) +
                       QLatin1Char(' ') + approvalHourUnit());
        top->addWidget(icon, 0, Qt::AlignTop);
        top->addWidget(name, 1);
        top->addWidget(hours, 0, Qt::AlignTop);
        card->layout()->addLayout(top);
        auto* period = textLabel(card, QStringLiteral("muted"), QStringLiteral("pendingPeriod"));
        period->setText(periodText(json::text(s, "period_kind"), json::text(s, "from_date")));
        card->layout()->addWidget(period);
        const QString note = json::text(s, "note");
        if (!note.isEmpty()) {
            auto* quoted = textLabel(card, {}, QStringLiteral("pendingNote"));
            quoted->setText(QStringLiteral("“") + bidi::isolate(note) + QStringLiteral("”"));
            alignLeading(quoted);
            card->layout()->addWidget(quoted);
        }
        const long long existing = approvalMinutes(s, "existingMinutes").value_or(0);
        if (existing > 0) {
            auto* warning = textLabel(card, QStringLiteral("warning"), QStringLiteral("pendingExisting"));
            warning->setText(l10n::tr("Al vastgelegd: ", "Already recorded: ", "مسجّلة مسبقاً: ") +
                             main::isolateLtr(hoursText(existing)) +
                             l10n::tr(" uur; goedkeuren vervangt dit.", " h; approving replaces it.",
                                      " ساعة؛ الموافقة تستبدلها."));
            card->layout()->addWidget(warning);
        }
        auto* buttons = new QHBoxLayout;
        auto* approve = primaryButton(card, QStringLiteral("approveHours"));
        approve->setText(l10n::tr("Goedkeuren", "Approve", "موافقة"));
        auto* adjust = new QPushButton(l10n::tr("Aanpassen", "Adjust", "تعديل"), card);
        adjust->setObjectName(QStringLiteral("adjustHours"));
        adjust->setProperty("role", "outlined");
        auto* reject = new QPushButton(l10n::tr("Afwijzen", "Reject", "رفض"), card);
        reject->setObjectName(QStringLiteral("rejectHours"));
        reject->setProperty("role", "danger");
        buttons->addWidget(approve);
        buttons->addWidget(adjust);
        buttons->addWidget(reject);
        buttons->addStretch(1);
        card->layout()->addLayout(buttons);
        const QList<QPointer<QWidget>> all{approve, adjust, reject};
        connect(approve, &QPushButton::clicked, this,
                [this, s, all] { decide(s, QStringLiteral("APPROVE"), all); });
        connect(adjust, &QPushButton::clicked, this,
                [this, s, all] { decide(s, QStringLiteral("ADJUST"), all); });
        connect(reject, &QPushButton::clicked, this,
                [this, s, all] { decide(s, QStringLiteral("REJECT"), all); });
        layout->addWidget(card);
    }
    if (pending == 0) {
        auto* done = new Card(area);
        done->setObjectName(QStringLiteral("allReviewed"));
        auto* row = new QHBoxLayout;
        auto* icon = new QLabel(done);
        icon->setPixmap(icons::pixmap(QStringLiteral("check"), icons::kBrand, 22));
        row->addWidget(icon);
        row->addWidget(plainLabel(done, l10n::tr("Alles is beoordeeld.", "Everything is reviewed.",
                                                 "تمت مراجعة كل شيء.")),
                       1);
        done->layout()->addLayout(row);
        layout->insertWidget(0, done);
    }
    if (!reviewed.empty()) {
        layout->addWidget(plainLabel(area, l10n::tr("Recent beoordeeld", "Recently reviewed", "رُوجعت مؤخراً"),
                                     QStringLiteral("heading"), QStringLiteral("reviewedHeading")));
        auto* list = new CardList(QStringLiteral("reviewedList"), area, {.hideWhenEmpty = true});
        QList<CardRow> rows;
        int index = 0;
        for (const Json& s : reviewed) {
            CardRow r;
            r.key = QString::number(index++);
            // The name in its own direction, so the row reads in the interface's.
            r.title = bidi::isolate(json::text(s, "full_name")) + QStringLiteral(" · ") +
                      periodText(json::text(s, "period_kind"), json::text(s, "from_date"));
            const long long minutes =
                approvalMinutes(s, "approved_minutes").value_or(approvalMinutes(s, "minutes").value_or(0));
            r.subtitle = hour_approvals::statusText(json::text(s, "status")) + QStringLiteral(" · ") +
                         main::isolateLtr(hoursText(minutes)) + QLatin1Char(' ') + approvalHourUnit();
            const Json& note = json::member(s, "decision_note");
            if (note.is_string())
                r.subtitle += QStringLiteral(" · ") + bidi::isolate(json::display(note));
            r.icon = QStringLiteral("check");
            r.iconColor = icons::kMuted;
            rows.append(std::move(r));
        }
        list->setRows(std::move(rows));
        layout->addWidget(list);
    }
    layout->addStretch(1);
}

QCoro::Task<std::optional<HourApprovalsPage::Answer>> HourApprovalsPage::ask(Json submission,
                                                                             QString decision) {
    const bool adjusting = decision == QLatin1String("ADJUST");
    auto* dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("decisionDialog"));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(8);
    layout->addWidget(plainLabel(dialog,
                                 adjusting ? l10n::tr("Uren aanpassen", "Adjust hours", "تعديل الساعات")
                                           : l10n::tr("Uren afwijzen", "Reject hours", "رفض الساعات"),
                                 QStringLiteral("heading"), QStringLiteral("decisionTitle")));
    QLineEdit* hours = nullptr;
    if (adjusting) {
        auto* label = plainLabel(
            dialog, l10n::tr("Juist aantal uren", "Correct number of hours", "العدد الصحيح للساعات"));
        hours = new QLineEdit(hoursText(approvalMinutes(submission, "minutes").value_or(0)), dialog);
        hours->setObjectName(QStringLiteral("decisionHours"));
        hours->setLayoutDirection(Qt::LeftToRight);
        hours->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        hours->setAccessibleName(label->text());
        label->setBuddy(hours);
        layout->addWidget(label);
        layout->addWidget(hours);
    }
    auto* noteLabel =
        plainLabel(dialog, adjusting ? l10n::tr("Uitleg voor de medewerker", "Explanation for the employee",
                                                "توضيح للموظف")
                                     : l10n::tr("Reden (de medewerker ziet dit)",
                                                "Reason (the employee sees this)", "السبب (يراه الموظف)"));
    auto* note = new QLineEdit(dialog);
    note->setObjectName(QStringLiteral("decisionNote"));
    note->setMaxLength(kApprovalNoteLength);
    note->setAccessibleName(noteLabel->text());
    noteLabel->setBuddy(note);
    layout->addWidget(noteLabel);
    layout->addWidget(note);
    auto* error = new MessageLine(MessageLine::Kind::error, dialog);
    error->setObjectName(QStringLiteral("decisionError"));
    layout->addWidget(error);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(l10n::tr("Annuleren", "Cancel", "إلغاء"), dialog);
    cancel->setObjectName(QStringLiteral("decisionCancel"));
    cancel->setAutoDefault(false);
    auto* confirm = new QPushButton(l10n::tr("Bevestigen", "Confirm", "تأكيد"), dialog);
    confirm->setObjectName(QStringLiteral("decisionConfirm"));
    confirm->setProperty("role", "primary");
    confirm->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    auto answer = std::make_shared<std::optional<Answer>>();
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, [dialog, hours, note, error, answer] {
        Answer a;
        a.note = note->text().trimmed();
        if (hours) {
            // Hours that do not read as a number are refused here: the dialog
            // stays and nothing is sent.
            const std::optional<long long> minutes = hour_approvals::adjustedMinutes(hours->text());
            if (!minutes) {
                error->setMessage([] { return staffErrorText(QStringLiteral("INVALID_HOURS")); });
                hours->setFocus();
                return;
            }
            a.minutes = *minutes;
        }
        *answer = a;
        dialog->accept();
    });
    if (hours) {
        hours->selectAll();
        hours->setFocus();
    } else {
        note->setFocus();
    }
    const bool accepted = co_await dialogs::run(dialog);
    if (!accepted)
        co_return std::nullopt;
    co_return *answer;
}

QCoro::Task<> HourApprovalsPage::decide(Json submission, QString decision, QList<QPointer<QWidget>> buttons) {
    const QString id = json::display(json::member(submission, "id"));
    if (id.isEmpty())
        co_return;
    const Guard alive(this);
    Answer answer;
    if (decision != QLatin1String("APPROVE")) {
        const std::optional<Answer> asked = co_await ask(submission, decision);
        if (!alive.ok() || !asked)
            co_return;
        answer = *asked;
    }
    Json body = Json::object();
    body["decision"] = json::utf8(decision);
    if (decision == QLatin1String("ADJUST"))
        body["minutes"] = answer.minutes;
    if (!answer.note.isEmpty())
        body["note"] = json::utf8(answer.note);
    const QString path = Api::organizationPath(organizationId_) + QStringLiteral("/staff/hour-submissions/") +
                         Api::segment(id) + QStringLiteral("/decide");
    const QString name = json::text(submission, "full_name");
    ActionUi more;
    more.keepError = true;
    more.message = [](const std::exception& e) { return staffError(e); };
    more.error = [this](const QString& text) { say(this, text); };
    const auto run = [this, path, body, name](Guard guard) -> QCoro::Task<> {
        const Json done = co_await guard(api_.request(path, QStringLiteral("POST"), body));
        if (json::flag(done, "employeeNotified"))
            say(this, l10n::tr("Opgeslagen. ", "Saved. ", "تم الحفظ. ") + bidi::isolate(name) +
                          l10n::tr(" is op de hoogte gebracht.", " is informed.", " تم إبلاغه."));
        else
            say(this, l10n::tr("Opgeslagen.", "Saved.", "تم الحفظ."));
        reload();
    };
    co_await act(run, std::move(buttons), std::move(more));
}

} // namespace kwantel
