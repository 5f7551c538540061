#pragma once
// The period control of the books: the current period's label and dates;
// its menu sets the process-wide book period, and "Custom period" asks for a
// range on two calendars.
#include <QDate>
#include <QDialog>
#include <QToolButton>

class QCalendarWidget;
class QLabel;
class QPushButton;

namespace kwantel {

// The range dialog: a first and a last day, each on its own calendar,
// between 1 January 2015 and 31 December of next year.
class PeriodRangeDialog : public QDialog {
    Q_OBJECT
  public:
    PeriodRangeDialog(QDate from, QDate to, QWidget* parent = nullptr);
    QDate from() const;
    QDate to() const;
    QCalendarWidget* fromCalendar() const { return from_; }
    QCalendarWidget* toCalendar() const { return to_; }

  private:
    void check();
    QCalendarWidget* from_;
    QCalendarWidget* to_;
    QLabel* fromTitle_;
    QLabel* toTitle_;
    QPushButton* ok_;
};

class PeriodPicker : public QToolButton {
    Q_OBJECT
  public:
    explicit PeriodPicker(QWidget* parent = nullptr);

    // What a menu entry does.
    void choose(const QString& key);
    // Compact: the period's name only, its dates in the tooltip (a narrow
    // window).
    void setCompact(bool compact);
    // The compact form's: the control never holds a narrow window wide.
    QSize minimumSizeHint() const override;

  private:
    void retext();
    bool compact_ = false;
    void openRange();
};

} // namespace kwantel
