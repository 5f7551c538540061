/*
 * Lists the hours that employees submitted and sends the employer's decision on them. load puts
 * the service's answer in submissions_, and rebuild turns that into cards for the waiting
 * submissions and a compact list for the reviewed ones. The card buttons call decide: an approval
 * goes straight to send, while the other decisions go through ask, whose dialog calls send itself.
 * A saved decision triggers a reload, so the new status comes from the service and is not patched
 * in locally. The set deciding_ links send, rebuild and render, so that a card's buttons stay
 * disabled even when its widgets are replaced meanwhile.
 */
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

#include <cmath>

namespace kwantel {

using namespace staff_flows;

namespace {
// The limit that the note field of the decision dialog enforces while typing; a longer text cannot
// be entered there.
constexpr int kApprovalNoteLength = 500;

QString approvalHourUnit() {
    return l10n::tr("uur", "h", "ساعة");
}

// Minutes of a submission field: a whole number, or nothing.
std::optional<long long> approvalMinutes(const Json& submission, const char* key) {
    // A float is rounded to whole minutes, so 450.0 gives 450 and 450.5 gives 451. The bound of
    // 9e15 comes before the cast because converting a double that does not fit a long long is
    // undefined; it also stays below 2^53, up to which doubles hold whole numbers exactly.
    // Infinity and NaN give nothing.
    const Json& v = json::member(submission, key);
    if (v.is_number_float()) {
        const double rounded = std::round(v.get<double>()); // halves away from zero
        if (std::isfinite(rounded) && std::fabs(rounded) < 9e15)
            return static_cast<long long>(rounded);
        return std::nullopt;
    }
    return json::optInteger(submission, key);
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

// Reads the text with the same typedHours that the Adjust dialog uses, so both agree on what
// counts as a number of hours.
std::optional<long long> hour_approvals::adjustedMinutes(const QString& typed) {
    return typedHours(typed).minutes;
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

// The cards get their texts when they are built, so another language means building them again.
// Before the first load rebuild returns at once and only the title changes.
void HourApprovalsPage::retext() {
    setTitle(l10n::tr("Uren van medewerkers", "Employees' hours", "ساعات الموظفين"));
    rebuild();
}

// Touches nothing but the enabled state, so it can run at each change of the busy state without
// disturbing the list. The pointer test skips buttons that were deleted since they were noted.
void HourApprovalsPage::render() {
    for (const auto& [path, button] : std::as_const(decisionButtons_))
        if (button)
            button->setEnabled(!deciding_.contains(path));
}

// The result is both the address of the request and the key in deciding_. It must therefore come
// out the same for a submission after each load, which it does because it depends on the
// organization and the submission's id alone.
QString HourApprovalsPage::decidePath(const Json& submission) const {
    return Api::organizationPath(organizationId_) + QStringLiteral("/staff/hour-submissions/") +
           Api::segment(json::display(json::member(submission, "id"))) + QStringLiteral("/decide");
}

QString HourApprovalsPage::loadFailureText(const std::exception& e) const {
    return staffError(e);
}

// The members change only after the answer is in, so a failed request leaves the former list
// standing. An answer without an array counts as an empty list, and loaded_ is what lets rebuild
// past its first test.
Task<> HourApprovalsPage::load(Guard) {
    const Json answer = co_await api_.request(Api::organizationPath(organizationId_) +
                                              QStringLiteral("/staff/hour-submissions"));
    const Json& list = json::member(answer, "submissions");
    submissions_ = list.is_array() ? list : Json::array();
    loaded_ = true;
    rebuild();
}

// The list, built again from the submissions (after a load, a language change).
void HourApprovalsPage::rebuild() {
    if (!loaded_)
        return;
    // The noted buttons belong to the content being replaced, so the notes are cleared here and
    // filled again card by card below.
    QVBoxLayout* layout = freshContent();
    decisionButtons_.clear();
    QWidget* area = content();
    Json reviewed = Json::array();
    int pending = 0;
    for (const Json& s : submissions_) {
        if (!s.is_object())
            continue;
        // A submission without a status counts as waiting. The others are set aside and listed
        // after the loop, which keeps the waiting cards on top whatever order the service gives.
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
        // Missing minutes show as 0 hours. The number is isolated left to right so that it keeps
        // its order next to an Arabic unit.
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
            // The note may be in another direction than the interface; isolating it keeps the
            // quotation marks at its two ends.
            quoted->setText(QStringLiteral("“") + bidi::isolate(note) + QStringLiteral("”"));
            alignLeading(quoted);
            card->layout()->addWidget(quoted);
        }
        // Approving overwrites hours already recorded for the period, so the employer is told the
        // amount first. A missing or zero value shows no warning.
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
        // Guarded pointers, because the list can be built again while a decision is under way,
        // which replaces these buttons. The click handlers also hold their own copy of the
        // submission, since a later load overwrites submissions_.
        const QList<QPointer<QWidget>> all{approve, adjust, reject};
        // A card built while its decision is under way starts disabled.
        for (QWidget* b :
             {static_cast<QWidget*>(approve), static_cast<QWidget*>(adjust), static_cast<QWidget*>(reject)}) {
            decisionButtons_.append({decidePath(s), b});
            b->setEnabled(!deciding_.contains(decidePath(s)));
        }
        connect(approve, &QPushButton::clicked, this,
                [this, s, all] { decide(s, QStringLiteral("APPROVE"), all); });
        connect(adjust, &QPushButton::clicked, this,
                [this, s, all] { decide(s, QStringLiteral("ADJUST"), all); });
        connect(reject, &QPushButton::clicked, this,
                [this, s, all] { decide(s, QStringLiteral("REJECT"), all); });
        layout->addWidget(card);
    }
    // Without a waiting submission the loop added no card, and this message takes the first place,
    // above the reviewed ones.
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
            // The key is the position in this build: unique within the list, but after another
            // load the same key can stand for a different submission.
            r.key = QString::number(index++);
            // The name in its own direction, so the row reads in the interface's.
            r.title = bidi::isolate(json::text(s, "full_name")) + QStringLiteral(" · ") +
                      periodText(json::text(s, "period_kind"), json::text(s, "from_date"));
            // The minutes decided on come first, then the minutes submitted, then 0. A submission
            // of 480 minutes with approved_minutes 450 shows the 450; one without approved_minutes
            // shows the 480.
            const long long minutes =
                approvalMinutes(s, "approved_minutes").value_or(approvalMinutes(s, "minutes").value_or(0));
            r.subtitle = hour_approvals::statusText(json::text(s, "status")) + QStringLiteral(" · ") +
                         main::isolateLtr(hoursText(minutes)) + QLatin1Char(' ') + approvalHourUnit();
            // The type test keeps a null note from adding a separator with nothing useful behind
            // it.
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

// The dialog of Adjust and Reject. It stays open while the decision is sent:
// a refusal (an empty reason, hours the service does not take) shows in the
// dialog, which closes only once the decision is saved. Gives true then.
Task<bool> HourApprovalsPage::ask(Json submission, QString decision, QString path, QString name,
                                  QList<QPointer<QWidget>> buttons) {
    // Everything except ADJUST gets the wording of a rejection and no hours field. The hours
    // pointer then stays null, and the code below uses that as its test for which of the two
    // dialogs this is.
    const bool adjusting = decision == QLatin1String("ADJUST");
    auto* dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("decisionDialog"));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(8);
    auto* title = plainLabel(dialog,
                             adjusting ? l10n::tr("Uren aanpassen", "Adjust hours", "تعديل الساعات")
                                       : l10n::tr("Uren afwijzen", "Reject hours", "رفض الساعات"),
                             QStringLiteral("heading"), QStringLiteral("decisionTitle"));
    title->setWordWrap(true);
    layout->addWidget(title);
    dialog->setWindowTitle(title->text());
    QLineEdit* hours = nullptr;
    if (adjusting) {
        auto* label = plainLabel(
            dialog, l10n::tr("Juist aantal uren", "Correct number of hours", "العدد الصحيح للساعات"));
        label->setWordWrap(true);
        // Starts with the submitted hours, selected further down, so the employer can correct them
        // or type a new number over them.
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
    noteLabel->setWordWrap(true);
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
    QPushButton* confirm = staff::addDialogButtons(dialog, layout, QStringLiteral("decision"),
                                                   l10n::tr("Bevestigen", "Confirm", "تأكيد"),
                                                   QStringLiteral("decisionConfirm"));
    // The helper returns just the confirm button, so the cancel button is looked up by its object
    // name. It is needed to disable it along with the others while the decision is sent.
    auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("decisionCancel"));
    dialogs::keepFitted(dialog, this);
    // The dialog can be gone before the answer arrives. This pointer then turns null, whereas the
    // plain pointers to its fields would dangle.
    QPointer<QDialog> open(dialog);
    connect(
        confirm, &QPushButton::clicked, dialog,
        [this, open, hours, note, error, confirm, cancel, decision, path, name, buttons] {
            Json body = Json::object();
            body["decision"] = json::utf8(decision);
            if (hours) {
                // Hours that are no positive number are refused here: the
                // dialog stays and nothing is sent.
                const numbers::Minutes read = typedHours(hours->text());
                // The refusal is kept as a function that reads the typed text again, so its
                // wording follows the current language.
                if (!read.minutes) {
                    error->setMessage([typed = hours->text()] { return typedHours(typed).reading.message; });
                    hours->setFocus();
                    return;
                }
                body["minutes"] = *read.minutes;
            }
            // A note of nothing but spaces is left out of the body. Whether a decision may go
            // without one is left to the service, whose refusal appears in the dialog.
            const QString typedNote = note->text().trimmed();
            if (!typedNote.isEmpty())
                body["note"] = json::utf8(typedNote);
            error->clear();
            // The coroutine lambda captures nothing and takes all it needs as parameters.
            // Parameters are copied into the coroutine's frame, whereas captures live in the
            // closure object, which is destroyed at the end of this statement while the request is
            // still waiting.
            [](HourApprovalsPage* page, QPointer<QDialog> dialog, QList<QPointer<QWidget>> disable,
               QString path, Json body, QString name, MessageLine* error) -> Task<> {
                const Guard alive(page);
                co_await bindTo(alive);
                const std::optional<std::function<QString()>> refused =
                    co_await page->send(path, body, name, disable);
                // The page or the dialog may have disappeared during the request. Both are tested
                // before the error line is used, since that is a child of the dialog.
                if (!alive.ok() || !dialog)
                    co_return;
                if (refused)
                    error->setMessage(*refused);
                else
                    dialog->accept();
            }(this, open, QList<QPointer<QWidget>>(buttons) << confirm << cancel, path, body, name, error);
        });
    if (hours) {
        hours->selectAll();
        hours->setFocus();
    } else {
        note->setFocus();
    }
    co_return co_await dialogs::run(dialog);
}

// Sends one decision; the refusal's wording, or nothing once it is saved.
Task<std::optional<std::function<QString()>>> HourApprovalsPage::send(QString path, Json body, QString name,
                                                                      QList<QPointer<QWidget>> disable) {
    // The outcome, shared with the callbacks below. It stays empty unless one of them reports an
    // error; a plain text is wrapped in a function so that both kinds of report end up in the same
    // form.
    auto refused = std::make_shared<std::optional<std::function<QString()>>>();
    ActionUi more;
    more.keepError = true;
    more.error = [refused](const QString& text) { *refused = [text] { return text; }; };
    more.errorWording = [refused](std::function<QString()> wording) { *refused = std::move(wording); };
    more.message = [](const std::exception& e) { return staffError(e); };
    const auto run = [this, path, body, name](Guard) -> Task<> {
        const Json done = co_await api_.request(path, QStringLiteral("POST"), body);
        // Says that the employee was informed only if the service confirms it in its answer.
        if (json::flag(done, "employeeNotified"))
            say(this, [name] {
                return l10n::tr("Opgeslagen. ", "Saved. ", "تم الحفظ. ") + bidi::isolate(name) +
                       l10n::tr(" is op de hoogte gebracht.", " is informed.", " تم إبلاغه.");
            });
        else
            say(this, [] { return l10n::tr("Opgeslagen.", "Saved.", "تم الحفظ."); });
        reload();
    };
    // While it runs the decision's card is disabled however often the list
    // is built again (render follows the busy state).
    more.busy = [this, path](bool on) {
        // Marked by path, so when two submissions are being decided at once, the end of one does
        // not enable the buttons of the other.
        if (on)
            deciding_.insert(path);
        else
            deciding_.remove(path);
        render();
    };
    co_await act(run, std::move(disable), std::move(more));
    // Read after act has finished, so the outcome is settled. The shared pointer belongs to this
    // coroutine, so reading it does not depend on the page still existing.
    co_return *refused;
}

// Does nothing for a submission without an id, because the path would have no submission to name.
// With id 42 the path ends in hour-submissions/42/decide.
Task<> HourApprovalsPage::decide(Json submission, QString decision, QList<QPointer<QWidget>> buttons) {
    const QString id = json::display(json::member(submission, "id"));
    if (id.isEmpty())
        co_return;
    const QString path = decidePath(submission);
    const QString name = json::text(submission, "full_name");
    if (decision != QLatin1String("APPROVE")) {
        co_await ask(submission, decision, path, name, buttons);
        co_return;
    }
    Json body = Json::object();
    body["decision"] = json::utf8(decision);
    // Approving has no dialog to show a refusal in, so it is said on the page, provided the page
    // outlived the request.
    const Guard alive(this);
    const std::optional<std::function<QString()>> refused = co_await send(path, body, name, buttons);
    if (alive.ok() && refused)
        say(this, *refused);
}

} // namespace kwantel
