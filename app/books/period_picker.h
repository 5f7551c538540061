#pragma once
// The period control of the books: the current period's label and dates;
// its menu sets the process-wide book period, and "Custom period" asks for a
// range in two typed date fields, each with its calendar.
#include <QDate>
#include <QDialog>
#include <QToolButton>

class QLabel;
class QPushButton;

namespace kwantel {

class DateField;

// The range dialog: a first and a last day, each typed or chosen on its
// calendar, between 1 January 2015 and 31 December of next year; a last day
// before the first is refused on its field. "Choose" takes the range only
// when both fields read.
class PeriodRangeDialog : public QDialog {
    Q_OBJECT
  public:
    PeriodRangeDialog(QDate from, QDate to, QWidget* parent = nullptr);
    // The chosen range once accepted (the fields' dates).
    QDate from() const;
    QDate to() const;
    DateField* fromField() const { return from_; }
    DateField* toField() const { return to_; }
    // Checks both fields and accepts when they give a range.
    void choose();

  private:
    void followFirstDay();
    void retext();
    DateField* from_;
    DateField* to_;
    QLabel* heading_;
    QLabel* fromTitle_;
    QLabel* toTitle_;
    QPushButton* ok_;
    QPushButton* cancel_;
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
