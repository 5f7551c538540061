#pragma once
// The one date control of the program: a field that takes a typed date in
// the form the screens show ("2026-08-15"; "20260815" too), with a calendar
// button beside it (also Alt+Down). A date that does not read, does not
// exist ("2027-13-45") or lies outside the field's range is refused with a
// message on the field and is never replaced by another date; what the user
// typed stays as typed. Screens take the date when the field reports one
// (`dateChosen`, after Enter, leaving the field or a choice in the
// calendar) or ask for it before sending (`check`). A field that holds a
// refused text has no date, and the action that would send it stays
// disabled while it does (`holdWhileRefused`): an older date is never sent
// in its place.
#include "core/task.h"
#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

class QCalendarWidget;
class QLineEdit;
class QToolButton;

namespace kwantel {

class DateField;
class MessageLine;

namespace dates {
// "2026-08-15" (also "2026-8-15" and "20260815"), blanks around it ignored:
// the date, or nothing when the text does not name a day that exists.
std::optional<QDate> readDate(const QString& text);
// A calendar as the program shows one: weeks from Monday, no grid, and no
// hidden editor that takes typed digits (a typed date belongs in a field).
QCalendarWidget* calendar(QWidget* parent, const QString& objectName = {});
// A calendar from `first` to `last` in a dialog over `context`, opened at
// `initial` (moved into the range), with `help` above it when given. Gives
// the chosen day, or nothing when dismissed.
Task<std::optional<QDate>> pickDate(QWidget* context, QDate first, QDate last, QDate initial,
                                    QString help = {});
} // namespace dates

// Keeps `action` (the button that sends what `fields` hold) disabled while
// one of the fields that shows holds a text it refuses, whoever enables it
// meanwhile (a render, the end of a request). Once no field refuses its text
// any more, `rerender` runs so that the owner sets the action's state again
// from its own (busy, what else it needs). A click on the held action shows
// the refusal on its field and puts the focus there.
void holdWhileRefused(QWidget* action, QList<DateField*> fields, std::function<void()> rerender);

class DateField : public QWidget {
    Q_OBJECT
  public:
    // The field is `objectName`; its parts are `objectName` + "Edit" and
    // + "Calendar", its message `objectName` + "Error".
    explicit DateField(const QString& objectName, QWidget* parent = nullptr);
    // Reports nothing more: the focus leaving the field while it goes (its
    // screen closing) is no date chosen, and its screen may be half gone.
    ~DateField() override;

    // The days the field takes, both included; an invalid end is open.
    void setRange(QDate first, QDate last);
    QDate first() const { return first_; }
    QDate last() const { return last_; }
    // The messages for a date before the first or after the last day (by
    // default "Choose a date from …" and "… until …"), worded again on a
    // language change.
    void setRangeMessages(std::function<QString()> beforeFirst, std::function<QString()> afterLast);
    // An empty field is refused by `check` ("Enter a date.").
    void setRequired(bool required) { required_ = required; }
    // The day the calendar opens at while the field is empty.
    void setCalendarStart(QDate day) { calendarStart_ = day; }
    // The help above the calendar.
    void setCalendarHelp(std::function<QString()> help) { calendarHelp_ = std::move(help); }
    // Shows `date` in the field (empty for an invalid one) and clears the message.
    void setDate(const QDate& date);
    void clear() { setDate(QDate()); }

    // The typed date when it reads and lies in the range; nothing otherwise.
    std::optional<QDate> date() const;
    // Whether the field is empty.
    bool isEmpty() const;
    // Whether the field holds a text it refuses (one that does not read or
    // lies outside the range); it has no date then.
    bool refused() const { return !isEmpty() && !date(); }
    // Checks what was typed now, shows the message on the field when it is
    // refused, and gives the date or nothing.
    std::optional<QDate> check();
    // The message the field shows, or empty.
    QString message() const;

    QLineEdit* edit() const { return edit_; }
    QToolButton* calendarButton() const { return button_; }
    // Opens the calendar (the button, Alt+Down).
    Task<> openCalendar();

  Q_SIGNALS:
    // A date that reads and lies in the range was typed and confirmed (Enter,
    // leaving the field) or chosen in the calendar; only when it differs from
    // the last one reported.
    void dateChosen(const QDate& date);
    // The text changed by typing (whether or not it reads yet).
    void edited();
    // The text changed, by typing or by the program.
    void changed();

  protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The refusal of the current text, or empty when it is fine (an empty
    // field is fine unless `forSending` and required).
    std::function<QString()> refusal(bool forSending) const;
    void showRefusal(std::function<QString()> wording);
    void confirm();
    void retext();
    void followDirection();

    QLineEdit* edit_;
    QToolButton* button_;
    MessageLine* message_;
    QDate first_;
    QDate last_;
    QDate reported_;
    QDate calendarStart_;
    bool required_ = false;
    bool calendarOpen_ = false;
    std::function<QString()> beforeFirst_;
    std::function<QString()> afterLast_;
    std::function<QString()> calendarHelp_;
};

} // namespace kwantel
