#pragma once
// The small dialogs of the staff screens: their row of buttons, and a day
// asked for on its own (the first and the last sick day) with a typed date
// and the calendar beside it.
#include "core/task.h"
#include "staff/staff_flows.h"
#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class QBoxLayout;
class QDialog;
class QPushButton;
class QWidget;

namespace kwantel::staff {

// "Cancel" and the primary button `okText` at the end of `layout`, named
// `prefix` + "Cancel" and `okName`; Cancel rejects the dialog, Enter presses
// the primary button. Gives the primary button.
QPushButton* addDialogButtons(QDialog* dialog, QBoxLayout* layout, const QString& prefix,
                              const QString& okText, const QString& okName);

// The dialog titled `title` with one date field for the days of `days`
// (staff_flows::employmentDays), holding `initial` at first (the nearest
// day of the range when it lies outside). A day outside the range is
// refused on the field with the range's wording and the dialog stays; its
// Save is disabled while the field holds a refused text. Gives the day, or
// nothing when cancelled.
Task<std::optional<QDate>> askDay(QWidget* context, QString title, staff_flows::DayRange days, QDate initial);

} // namespace kwantel::staff
