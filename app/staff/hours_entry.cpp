/*
 * Records the hours one employee worked in a day, a week or a month. The chosen option and the
 * dates in days_ together give the period; the chips and pickers change these and call render,
 * which shows the matching field and holds Save for a period outside the employment. save lets
 * send validate and post the hours, and if the service reports hours already recorded, askReplace
 * puts the question and calls save again with replace set. fromNet has the service turn a net
 * amount into minutes, shows them as hours in the field and keeps the exact number aside for send.
 */
#include "staff/hours_entry.h"

#include "core/api.h"
#include "core/date_field.h"
#include "core/errors.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/numbers.h"
#include "core/widgets.h"
#include "payroll/settings_page.h"
#include "staff/staff_flows.h"
#include "staff/staff_inputs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kwantel {

using namespace staff_flows;

namespace hours_entry {

QString optionLabel(Option option) {
    switch (option) {
    case Option::today:
        return l10n::tr("Vandaag", "Today", "اليوم");
    case Option::otherDay:
        return l10n::tr("Andere dag", "Another day", "يوم آخر");
    case Option::thisWeek:
        return l10n::tr("Deze week", "This week", "هذا الأسبوع");
    case Option::otherWeek:
        return l10n::tr("Andere week", "Another week", "أسبوع آخر");
    case Option::thisMonth:
        return l10n::tr("Deze maand", "This month", "هذا الشهر");
    case Option::otherMonth:
        return l10n::tr("Andere maand", "Another month", "شهر آخر");
    }
    return {};
}

// The starting point for each picker: yesterday, the Monday of last week and the first of last
// month. If today is Wednesday the 15th of May, these are the 14th of May, Monday the 6th of May
// and the 1st of April. Going back from the first of a month also works in January, which gives
// the 1st of December of the year before.
Days Days::from(const QDate& today) {
    Days d;
    d.today = today;
    d.day = today.addDays(-1);
    d.week = mondayOf(today).addDays(-7);
    d.month = QDate(today.year(), today.month(), 1).addMonths(-1);
    return d;
}

// Both ends belong to the period, so a day has equal ends, a week runs from Monday up to and
// including Sunday, and a month ends on its own last day. The current week and month are given
// whole, including days still to come.
Period periodOf(Option option, const Days& days) {
    const auto monthOf = [](const QDate& first) {
        return Period{QStringLiteral("MONTH"), first,
                      QDate(first.year(), first.month(), first.daysInMonth())};
    };
    switch (option) {
    case Option::today:
        return {QStringLiteral("DAY"), days.today, days.today};
    case Option::otherDay:
        return {QStringLiteral("DAY"), days.day, days.day};
    case Option::thisWeek: {
        const QDate monday = mondayOf(days.today);
        return {QStringLiteral("WEEK"), monday, monday.addDays(6)};
    }
    case Option::otherWeek:
        return {QStringLiteral("WEEK"), days.week, days.week.addDays(6)};
    case Option::thisMonth:
        return monthOf(QDate(days.today.year(), days.today.month(), 1));
    case Option::otherMonth:
        return monthOf(days.month);
    }
    return {};
}

// Starts one week back, because the current week has its own option. The newest comes first, and
// that first entry equals the week which Days::from sets, so the list has a row for the default
// choice.
QList<QDate> weekChoices(const QDate& today) {
    QList<QDate> weeks;
    const QDate monday = mondayOf(today);
    for (int i = 1; i <= 10; ++i)
        weeks << monday.addDays(-7 * i);
    return weeks;
}

QList<QDate> monthChoices(const QDate& today) {
    QList<QDate> months;
    // Counting back from the first of the month gives twelve different months. Counting from the
    // 31st would shorten the day in shorter months, and the entries must be first days because
    // periodOf uses them as the start of the period.
    const QDate first(today.year(), today.month(), 1);
    for (int i = 1; i <= 12; ++i)
        months << first.addMonths(-i);
    return months;
}

QDate startDate(const Json& employee) {
    return employmentStart(employee);
}

// An empty function means there is no objection. One shared day is enough: with a start on the
// 15th, a week that ends on the 14th is refused, while the whole month containing the 15th is
// accepted. The end is tested for validity first, since an employment may have no end date. The
// wording is returned as a function so that it follows the language at the moment it is shown.
std::function<QString()> outsideEmployment(const Period& period, const Json& employee) {
    const QDate start = employmentStart(employee);
    if (period.to < start)
        return [start] {
            return l10n::tr("Het dienstverband begint op %1; kies een periode vanaf die dag.",
                            "The employment starts on %1; choose a period from that day on.",
                            "يبدأ التوظيف في %1؛ اختر فترة من ذلك اليوم فصاعداً.")
                .arg(main::isolateLtr(isoDay(start)));
        };
    const QDate end = employmentEnd(employee);
    if (end.isValid() && period.from > end)
        return [end] {
            return l10n::tr("Het dienstverband eindigt op %1; kies een periode tot en met die dag.",
                            "The employment ends on %1; choose a period up to that day.",
                            "ينتهي التوظيف في %1؛ اختر فترة حتى ذلك اليوم.")
                .arg(main::isolateLtr(isoDay(end)));
        };
    return {};
}

// Takes the number behind the last colon of the service's error code: "HOURS_EXIST:480" gives 480.
// Without a colon, or with something unreadable behind it, the result is 0.
long long recordedMinutes(const QString& code) {
    bool ok = false;
    const long long minutes = code.section(QLatin1Char(':'), -1).toLongLong(&ok);
    return ok && code.contains(QLatin1Char(':')) ? minutes : 0;
}

QString netNote(const Json& answer) {
    const Json& difference = json::member(answer, "differenceCents");
    QString note = main::isolateLtr(main::euro(json::member(answer, "netCents"))) +
                   l10n::tr(" netto bij ", " net at ", " صافٍ بسعر ") +
                   main::isolateLtr(main::euro(json::member(answer, "hourlyCents"))) +
                   l10n::tr(" per uur", " an hour", " للساعة");
    // The part in brackets is left out just for a whole number 0, when the hours match the net
    // amount exactly. A differenceCents of 25 is shown, and so is a value that is missing.
    if (!(difference.is_number_integer() && difference.get<std::int64_t>() == 0))
        note += l10n::tr(" (verschil ", " (difference ", " (الفرق ") +
                main::isolateLtr(main::euro(difference)) + QLatin1Char(')');
    return note + QLatin1Char('.');
}

} // namespace hours_entry

using hours_entry::Option;

// Plain pointers without ownership: the widgets belong to their Qt parents, and the sheet owns
// this struct alone.
struct HoursEntrySheet::Ui {
    QLabel* name = nullptr;
    QButtonGroup* choices = nullptr;
    QLabel* dayLabel = nullptr;
    DateField* day = nullptr;
    QLabel* weekLabel = nullptr;
    QComboBox* week = nullptr;
    QLabel* monthLabel = nullptr;
    QComboBox* month = nullptr;
    MessageLine* periodRefusal = nullptr;
    QLabel* hoursLabel = nullptr;
    QLineEdit* hours = nullptr;
    MessageLine* hoursRefusal = nullptr;
    QPushButton* net = nullptr;
    QLabel* netNote = nullptr;
    QLabel* periodLine = nullptr;
    QPushButton* save = nullptr;
};

HoursEntrySheet::HoursEntrySheet(Api& api, QString organizationId, Json employee, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), organizationId_(std::move(organizationId)),
      employee_(std::move(employee)), days_(hours_entry::Days::from(QDate::currentDate())),
      ui_(std::make_unique<Ui>()) {
    setObjectName(QStringLiteral("hoursEntry"));
    setLoadOnShow(false);
    Ui& ui = *ui_;
    auto* col = column(640);
    ui.name = textLabel(this, QStringLiteral("heading"), QStringLiteral("hoursEmployee"));
    ui.name->setText(json::text(employee_, "full_name"));
    alignLeading(ui.name);
    col->addWidget(ui.name);

    // A grid of three columns, which mirrors in Arabic.
    auto* chips = new QWidget(this);
    auto* grid = new QGridLayout(chips);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    ui.choices = new QButtonGroup(this);
    int index = 0;
    for (Option option : hours_entry::kOptions) {
        auto* chip = new QPushButton(chips);
        chip->setObjectName(QStringLiteral("hoursOption%1").arg(index));
        chip->setProperty("role", "filterChip");
        chip->setCheckable(true);
        grid->addWidget(chip, index / 3, index % 3);
        // The button's id is its position in kOptions, while render finds the button by
        // int(option_). The two agree only as long as kOptions lists the options in the order of
        // their enum values. The same index places the chips three to a row, so index 4 lands in
        // the second row, second column.
        ui.choices->addButton(chip, index++);
        connect(chip, &QPushButton::clicked, this, [this, option] { choose(option); });
    }
    col->addWidget(chips);

    // "Another day": a typed date, from the first day of the employment (or
    // today, for an employee who starts later) up to today.
    ui.dayLabel = textLabel(this, {}, QStringLiteral("hoursDayLabel"));
    ui.day = new DateField(QStringLiteral("hoursDay"), this);
    ui.day->setRequired(true);
    ui.dayLabel->setBuddy(ui.day->edit());
    // Keeps the day in step with a date the field reports as chosen. The typed text can be ahead
    // of it, which is why render and send ask the field itself.
    connect(ui.day, &DateField::dateChosen, this, [this](const QDate& day) {
        days_.day = day;
        render();
    });
    col->addWidget(ui.dayLabel);
    col->addWidget(ui.day);

    ui.weekLabel = textLabel(this, {}, QStringLiteral("hoursWeekLabel"));
    ui.week = new QComboBox(this);
    ui.week->setObjectName(QStringLiteral("hoursWeek"));
    // The activated signal comes from the user's choice and not from setCurrentIndex, so render
    // can set the row without calling back into this handler.
    connect(ui.week, &QComboBox::activated, this, [this](int row) {
        days_.week = ui_->week->itemData(row).toDate();
        render();
    });
    col->addWidget(ui.weekLabel);
    col->addWidget(ui.week);
    ui.monthLabel = textLabel(this, {}, QStringLiteral("hoursMonthLabel"));
    ui.month = new QComboBox(this);
    ui.month->setObjectName(QStringLiteral("hoursMonth"));
    connect(ui.month, &QComboBox::activated, this, [this](int row) {
        days_.month = ui_->month->itemData(row).toDate();
        render();
    });
    col->addWidget(ui.monthLabel);
    col->addWidget(ui.month);
    // Under the choice: why the period chosen lies outside the employment.
    ui.periodRefusal = new MessageLine(MessageLine::Kind::error, this);
    ui.periodRefusal->setObjectName(QStringLiteral("hoursPeriodError"));
    col->addWidget(ui.periodRefusal);

    ui.hoursLabel = textLabel(this, {}, QStringLiteral("hoursLabel"));
    ui.hours = new QLineEdit(this);
    ui.hours->setObjectName(QStringLiteral("hoursField"));
    ui.hours->setLayoutDirection(Qt::LeftToRight);
    ui.hours->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    ui.hoursLabel->setBuddy(ui.hours);
    // Enter does not pass through the Save button, so its disabled state does not stop it. The
    // busy test here prevents a second request, and send repeats the checks on day and period for
    // the same reason.
    connect(ui.hours, &QLineEdit::returnPressed, this, [this] {
        if (!busy())
            save();
    });
    connect(ui.hours, &QLineEdit::textEdited, this, [this] { ui_->hoursRefusal->clear(); });
    ui.hoursRefusal = new MessageLine(MessageLine::Kind::error, this);
    ui.hoursRefusal->setObjectName(QStringLiteral("hoursFieldError"));
    col->addWidget(ui.hoursLabel);
    col->addWidget(ui.hours);
    col->addWidget(ui.hoursRefusal);
    ui.net = new QPushButton(this);
    ui.net->setObjectName(QStringLiteral("hoursFromNet"));
    ui.net->setProperty("role", "text");
    // The button is visible for the two month options alone, so the start of the period handed
    // over is the first of a month.
    connect(ui.net, &QPushButton::clicked, this, [this] { fromNet(period().from); });
    col->addWidget(ui.net, 0, Qt::AlignLeading);
    ui.netNote = textLabel(this, QStringLiteral("muted"), QStringLiteral("hoursNetNote"));
    col->addWidget(ui.netNote);
    ui.periodLine = textLabel(this, QStringLiteral("muted"), QStringLiteral("hoursPeriod"));
    col->addWidget(ui.periodLine);
    errorLine()->setObjectName(QStringLiteral("hoursError"));
    col->addWidget(errorLine());
    ui.save = primaryButton(this, QStringLiteral("hoursSave"));
    connect(ui.save, &QPushButton::clicked, this, [this] { save(); });
    // A refused day of "Another day" keeps Save disabled: the day shown
    // before is never sent in its place.
    holdWhileRefused(ui.save, {ui.day}, [this] { render(); });
    col->addWidget(ui.save);
    col->addStretch(1);
    // Hours or a day typed and not saved: going back asks first.
    setHoldsInput([this] { return holdsTypedText(this); });
    setFocusProxy(ui.hours);
    ui.hours->setFocus();
    showDayRange();
    // The period line follows the typed day at once.
    connect(ui.day, &DateField::changed, this, [this] { render(); });
    ready();
}

// Defined here, where Ui is a complete type; the unique_ptr needs that to delete it.
HoursEntrySheet::~HoursEntrySheet() = default;

void HoursEntrySheet::setToday(const QDate& today) {
    days_ = hours_entry::Days::from(today);
    showDayRange();
    render();
}

// Yesterday, the default, can lie outside the employment. If the employment starts today, the day
// moves forward to today; if it ended on the 10th and today is the 20th, it moves back to the
// 10th. std::clamp requires that the first bound is not after the last, so the empty range is
// handled separately.
void HoursEntrySheet::showDayRange() {
    Ui& ui = *ui_;
    // Within the employment, up to today.
    const DayRange range = employmentDays(employee_, {}, days_.today, {}, [] {
        return l10n::tr("Uren leggen we vast tot en met vandaag.", "Hours are recorded up to today.",
                        "تُسجَّل الساعات حتى اليوم فقط.");
    });
    limitField(ui.day, range);
    // The day before today, or the nearest day of the employment; none for
    // an employment that has no day up to today (the field is left empty
    // and says so when sent).
    if (range.empty())
        days_.day = QDate();
    else
        days_.day = std::clamp(days_.day, range.first, range.last);
    ui.day->setDate(days_.day);
}

// Worked out again at each call rather than stored, so it cannot lag behind the option or the
// pickers.
hours_entry::Period HoursEntrySheet::period() const {
    return hours_entry::periodOf(option_, days_);
}

std::function<QString()> HoursEntrySheet::periodRefusal() const {
    // The day of "Another day" is refused on its own field.
    if (option_ == Option::otherDay)
        return {};
    return hours_entry::outsideEmployment(period(), employee_);
}

void HoursEntrySheet::choose(Option option) {
    option_ = option;
    render();
}

QString HoursEntrySheet::path() const {
    return Api::organizationPath(organizationId_) + QStringLiteral("/staff/employees/") +
           Api::segment(json::display(json::member(employee_, "id"))) + QStringLiteral("/hours-period");
}

void HoursEntrySheet::retext() {
    Ui& ui = *ui_;
    setTitle(l10n::tr("Gewerkte uren", "Hours worked", "ساعات العمل"));
    int index = 0;
    for (Option option : hours_entry::kOptions)
        ui.choices->button(index++)->setText(hours_entry::optionLabel(option));
    ui.dayLabel->setText(l10n::tr("Dag", "Day", "اليوم"));
    ui.day->edit()->setAccessibleName(ui.dayLabel->text());
    ui.weekLabel->setText(l10n::tr("Week", "Week", "الأسبوع"));
    ui.monthLabel->setText(l10n::tr("Maand", "Month", "الشهر"));
    ui.hoursLabel->setText(l10n::tr("Aantal uren", "Number of hours", "عدد الساعات"));
    ui.hours->setAccessibleName(ui.hoursLabel->text());
    ui.net->setText(l10n::tr("Ik heb een nettobedrag betaald", "I paid a net amount", "دفعتُ مبلغاً صافياً"));
    ui.save->setText(l10n::tr("Opslaan", "Save", "حفظ"));
    // The lists' entries in the current language.
    ui.week->clear();
    // Each entry carries its Monday as data. The picker's handler reads the choice from it, and
    // render uses it to find the row again after the list has been refilled.
    for (const QDate& monday : hours_entry::weekChoices(days_.today))
        ui.week->addItem(l10n::tr("week van ", "week of ", "أسبوع ") + dayText(monday), monday);
    ui.month->clear();
    for (const QDate& first : hours_entry::monthChoices(days_.today))
        ui.month->addItem(monthName(first.month()) + QLatin1Char(' ') + QString::number(first.year()), first);
}

// Brings the whole sheet in line with option_, days_, the busy state and the last net answer. It
// changes none of these, so the handlers first update the state and then call it.
void HoursEntrySheet::render() {
    Ui& ui = *ui_;
    const hours_entry::Period p = period();
    const int index = int(option_);
    if (ui.choices->checkedId() != index)
        ui.choices->button(index)->setChecked(true);
    for (QAbstractButton* chip : ui.choices->buttons())
        CardButton::repolish(chip);
    ui.dayLabel->setVisible(option_ == Option::otherDay);
    ui.day->setVisible(option_ == Option::otherDay);
    const bool week = option_ == Option::otherWeek;
    ui.weekLabel->setVisible(week);
    ui.week->setVisible(week);
    ui.week->setCurrentIndex(ui.week->findData(days_.week));
    const bool month = option_ == Option::otherMonth;
    ui.monthLabel->setVisible(month);
    ui.month->setVisible(month);
    ui.month->setCurrentIndex(ui.month->findData(days_.month));
    // Merely an example in grey for the length of the period. An empty field stays empty for send
    // and is not read as this number.
    ui.hours->setPlaceholderText(p.kind == QLatin1String("DAY")    ? QStringLiteral("8")
                                 : p.kind == QLatin1String("WEEK") ? QStringLiteral("32")
                                                                   : QStringLiteral("120"));
    // The conversion from a net amount works on a whole month, so it is offered for the month
    // options alone.
    ui.net->setVisible(p.kind == QLatin1String("MONTH"));
    ui.net->setEnabled(!busy());
    ui.netNote->setVisible(netAnswer_.has_value());
    if (netAnswer_)
        ui.netNote->setText(hours_entry::netNote(*netAnswer_));
    // "Another day" names the day its field holds: none while the field
    // refuses its text (no older day stands in for it), the typed day as
    // soon as it reads.
    QString periodText;
    if (option_ == Option::otherDay) {
        if (const std::optional<QDate> typed = ui.day->date())
            periodText = main::isolateLtr(dayText(*typed));
    } else if (p.kind == QLatin1String("DAY")) {
        periodText = main::isolateLtr(dayText(p.from));
    } else {
        periodText =
            dayText(p.from) + QStringLiteral(" – ") + dayText(p.to) +
            l10n::tr(". We verdelen de uren over de werkdagen.",
                     ". We spread the hours over the working days.", ". نوزّع الساعات على أيام العمل.");
    }
    ui.periodLine->setText(periodText);
    // A period outside the employment is said under the choice and holds
    // Save; nothing of it is sent.
    const std::function<QString()> refusal = periodRefusal();
    // render also runs on each change of the typed day. The message is replaced only when its
    // wording differs, which is also the case after a change of language.
    if ((refusal ? refusal() : QString()) != ui.periodRefusal->text())
        ui.periodRefusal->setMessage(refusal);
    ui.save->setEnabled(!busy() && !refusal);
}

Task<> HoursEntrySheet::save(bool replace) {
    // Noted before the request, so the question about replacing quotes the text that was in the
    // field at the time of sending.
    const QString typed = ui_->hours->text();
    auto recorded = std::make_shared<std::optional<long long>>();
    const Guard alive(this);
    const bool done = co_await send(replace, recorded);
    // The flow goes on only if the action succeeded and filled in recorded. After a plain success
    // send has closed the sheet and recorded is empty. Zero minutes recorded is still a value, so
    // the question is asked then too.
    if (!alive.ok() || !done || !*recorded)
        co_return;
    co_await askReplace(**recorded, typed);
}

// Validates the hours and sends them; a period that already has hours puts
// the minutes recorded into `recorded`.
Task<bool> HoursEntrySheet::send(bool replace, std::shared_ptr<std::optional<long long>> recorded) {
    const QString typed = ui_->hours->text();
    const numbers::Minutes read = typedHours(typed);
    // Minutes worked out by fromNet are shown rounded to two decimals: 1235 minutes appear as
    // 20.58, which by itself stands for 1234.8 minutes. As long as the text is exactly the one
    // filled in, the kept 1235 is sent; after an edit the typed hours count.
    std::optional<long long> minutes;
    if (read.minutes)
        minutes = exactMinutes_ && exactText_ && typed == *exactText_ ? *exactMinutes_ : *read.minutes;
    // The day of "Another day" as typed: a day that does not read or lies
    // outside the employment is refused on its field.
    const bool dayRefused = option_ == Option::otherDay && !ui_->day->check();
    // A period outside the employment says so under the choice already.
    const bool periodRefused = bool(periodRefusal());
    // The day has been checked by now, so unreadable hours and a refused day both show their
    // message at once. The focus goes to the hours first, then to the day. A refused period moves
    // no focus, as its message already stands under the choice.
    if (!minutes || dayRefused || periodRefused) {
        if (!minutes) {
            ui_->hoursRefusal->setMessage([typed] { return typedHours(typed).reading.message; });
            ui_->hours->setFocus();
        } else if (dayRefused) {
            ui_->day->edit()->setFocus();
        }
        // This method is not a coroutine itself but hands on the task of act. A small coroutine
        // therefore supplies the task that gives false.
        return []() -> Task<bool> { co_return false; }();
    }
    ui_->hoursRefusal->clear();
    // Must come before period(), which reads days_.day: the typed day may not have been reported
    // as chosen yet. The field can be dereferenced because check() accepted it above.
    if (option_ == Option::otherDay)
        days_.day = *ui_->day->date();
    const hours_entry::Period p = period();
    Json body = Json::object();
    body["kind"] = json::utf8(p.kind);
    body["from"] = json::utf8(isoDay(p.from));
    body["to"] = json::utf8(isoDay(p.to));
    body["minutes"] = *minutes;
    if (replace)
        body["replace"] = true;
    ActionUi more;
    more.message = [](const std::exception& e) { return staffError(e); };
    const QString target = path();
    const QString exists = QStringLiteral("HOURS_EXIST:");
    return act(
        [this, target, body, recorded, exists](Guard guard) -> Task<> {
            const Change change = changing();
            try {
                co_await api_.request(target, QStringLiteral("POST"), body);
            } catch (const ApiError& e) {
                // Existing hours are a question for the employer and not a failure, so this code
                // is swallowed and its minutes are noted. Other errors travel on and are worded by
                // staffError.
                if (!e.code().startsWith(exists))
                    throw;
                *recorded = hours_entry::recordedMinutes(e.code());
            }
            guard.check();
            // With hours already recorded the sheet stays open and the action still counts as
            // successful, which is how save gets to ask about replacing.
            if (!*recorded)
                close(true);
        },
        {ui_->save, ui_->net}, std::move(more));
}

Task<> HoursEntrySheet::askReplace(long long recorded, QString typed) {
    const Guard alive(this);
    const QString title = l10n::tr("Uren al vastgelegd", "Hours already recorded", "الساعات مسجّلة مسبقاً");
    const QString text =
        l10n::tr("Deze periode heeft al ", "This period already has ", "لهذه الفترة ") +
        main::isolateLtr(hoursText(recorded)) +
        l10n::tr(" uur. Vervangen door ", " hours. Replace with ", " ساعة مسجّلة. استبدالها بـ ") +
        main::isolateLtr(typed) + l10n::tr(" uur?", " hours?", " ساعة؟");
    QList<dialogs::Choice> choices;
    choices.append({l10n::tr("Annuleren", "Cancel", "إلغاء"), false});
    choices.append({l10n::tr("Vervangen", "Replace", "استبدال"), true, true});
    const QString name = QStringLiteral("hoursReplaceDialog");
    const std::optional<QVariant> answer =
        co_await dialogs::choose(this, title, text, std::move(choices), true, name);
    // Closing the question without an answer counts as cancelling. Nothing is sent and the typed
    // hours stay in the field.
    if (!alive.ok() || !answer || !answer->toBool())
        co_return;
    // Goes through the full validation again and reads the field anew; the difference is the
    // replace flag in the body.
    co_await save(true);
}

Task<> HoursEntrySheet::fromNet(QDate month) {
    if (busy())
        co_return;
    const Guard alive(this);
    auto* dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("netDialog"));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    auto* heading = textLabel(dialog, QStringLiteral("heading"), QStringLiteral("netDialogTitle"));
    heading->setText(l10n::tr("Netto betaald in ", "Net paid in ", "الصافي المدفوع في ") + monthText(month));
    layout->addWidget(heading);
    dialog->setWindowTitle(heading->text());
    auto* row = new QHBoxLayout;
    auto* prefix = plainLabel(dialog, QStringLiteral("€ "));
    auto* field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("netAmount"));
    field->setPlaceholderText(QStringLiteral("300,00"));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field->setAccessibleName(heading->text());
    auto* amount = new QWidget(dialog);
    // Fixed to left to right, so that the euro sign stays in front of the amount in the Arabic
    // interface too.
    amount->setLayoutDirection(Qt::LeftToRight);
    row->setContentsMargins(0, 0, 0, 0);
    amount->setLayout(row);
    row->addWidget(prefix);
    row->addWidget(field, 1);
    layout->addWidget(amount);
    auto* refusal = new MessageLine(MessageLine::Kind::error, dialog);
    refusal->setObjectName(QStringLiteral("netRefusal"));
    layout->addWidget(refusal);
    QPushButton* work = staff::addDialogButtons(dialog, layout, QStringLiteral("net"),
                                                l10n::tr("Uren uitrekenen", "Work out hours", "احسب الساعات"),
                                                QStringLiteral("netWorkOut"));
    dialogs::keepFitted(dialog, this);
    // The amount goes to the service as typed; only what does not read as an
    // amount at all is refused here, and the dialog stays.
    connect(work, &QPushButton::clicked, dialog,
            payroll::acceptReadable(
                dialog, field, refusal,
                [] {
                    return l10n::tr("Vul een bedrag in, zoals 300,00", "Enter an amount such as 300,00",
                                    "أدخل مبلغاً مثل 300,00");
                },
                true));
    // The text is copied at the moment of acceptance, while the field surely exists. The code
    // after the dialog has run reads this copy and does not touch the field.
    auto text = std::make_shared<QString>();
    connect(dialog, &QDialog::accepted, dialog, [field, text] { *text = field->text().trimmed(); });
    field->setFocus();
    const bool accepted = co_await dialogs::run(dialog);
    if (!alive.ok() || !accepted || text->isEmpty())
        co_return;

    Json body = Json::object();
    body["employeeId"] = json::member(employee_, "id");
    // The first seven characters of YYYY-MM-DD leave YYYY-MM, the form in which the month is sent.
    body["month"] = json::utf8(isoDay(month).left(7));
    body["net"] = json::utf8(*text);
    const QString target = Api::organizationPath(organizationId_) + QStringLiteral("/payroll/net-to-hours");
    ActionUi more;
    more.message = [](const std::exception& e) { return staffError(e); };
    const auto run = [this, target, body](Guard) -> Task<> {
        // If the request fails, the lines below do not run, so the hours field and an earlier net
        // answer stay as they were.
        const Json answer = co_await api_.request(target, QStringLiteral("POST"), body);
        const long long minutes = json::integer(answer, "minutes", 0);
        // Two decimals with a point, whatever the interface language: 90 minutes become 1.50. This
        // text and the exact minutes are stored as a pair, because send uses the minutes only
        // while the field still holds this very text.
        const QString hours = QString::number(double(minutes) / 60.0, 'f', 2);
        exactMinutes_ = minutes;
        exactText_ = hours;
        netAnswer_ = answer;
        ui_->hours->setText(hours);
        render();
    };
    // Saving is held as well while the hours are worked out, since the answer overwrites the field
    // that Save would send.
    const QList<QPointer<QWidget>> disable{ui_->save, ui_->net};
    co_await act(run, disable, std::move(more));
}

} // namespace kwantel
