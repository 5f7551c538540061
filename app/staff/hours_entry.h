#pragma once
// "Hours worked": the owner records the hours of one employee for a day, a
// week or a month; for a month the hours can also be worked out by the
// service from the net amount that was paid. The service spreads the hours
// over the working days; when the period already has hours it refuses, and
// the sheet asks whether to replace them.
#include "core/json.h"
#include "core/screen.h"

#include <QDate>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace kwantel {

class Api;

namespace hours_entry {

// The six choices, in the order the sheet shows them.
enum class Option { today, otherDay, thisWeek, otherWeek, thisMonth, otherMonth };
inline constexpr Option kOptions[] = {Option::today,     Option::otherDay,  Option::thisWeek,
                                      Option::otherWeek, Option::thisMonth, Option::otherMonth};
QString optionLabel(Option option);

// The days the choices count from: `today`, the day of "Another day" (the
// day before), the Monday of "Another week" (last week's) and the first day
// of "Another month" (last month's).
struct Days {
    QDate today, day, week, month;
    static Days from(const QDate& today);
};

// What a choice stands for: DAY, WEEK or MONTH, first and last day included.
struct Period {
    QString kind;
    QDate from, to;
};
Period periodOf(Option option, const Days& days);

// The ten Mondays before this week's, the most recent first.
QList<QDate> weekChoices(const QDate& today);
// The first days of the twelve months before this one, the most recent first.
QList<QDate> monthChoices(const QDate& today);
// The employee's first day (`start_on` up to a "T"); 2026-01-01 when absent
// or not a date.
QDate startDate(const Json& employee);
// Why `period` can hold no hours of `employee`: it lies wholly before the
// first working day or wholly after a recorded end. Empty for a period that
// has a day of the employment; such a period is sent whole, and the service
// spreads the hours over the working days.
std::function<QString()> outsideEmployment(const Period& period, const Json& employee);
// The minutes a HOURS_EXIST:<minutes> refusal names (0 when none).
long long recordedMinutes(const QString& code);
// The line under the hours after the net-to-hours step.
QString netNote(const Json& answer);

} // namespace hours_entry

class HoursEntrySheet : public Screen {
    Q_OBJECT
  public:
    HoursEntrySheet(Api& api, QString organizationId, Json employee, QWidget* parent = nullptr);
    ~HoursEntrySheet() override;

    // Validates and sends the hours; closes with true once saved.
    Task<> save(bool replace = false);
    // The net-to-hours step for the month that starts on `month`.
    Task<> fromNet(QDate month);

    void choose(hours_entry::Option option);
    hours_entry::Option option() const { return option_; }
    hours_entry::Period period() const;
    // For tests: the day all choices count from (before the sheet is used).
    void setToday(const QDate& today);

  protected:
    void render() override;
    void retext() override;

  private:
    Task<bool> send(bool replace, std::shared_ptr<std::optional<long long>> recorded);
    void showDayRange();
    std::function<QString()> periodRefusal() const;
    Task<> askReplace(long long recorded, QString typed);
    QString path() const;

    struct Ui;
    Api& api_;
    QString organizationId_;
    Json employee_;
    hours_entry::Option option_ = hours_entry::Option::today;
    hours_entry::Days days_;
    std::optional<long long> exactMinutes_;
    std::optional<QString> exactText_;
    std::optional<Json> netAnswer_;
    std::unique_ptr<Ui> ui_;
};

} // namespace kwantel
