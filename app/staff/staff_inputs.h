#pragma once
// The small dialogs of the staff screens: their row of buttons, and a day
// asked for on its own (the first and the last sick day) with a typed date
// and the calendar beside it.
#include "core/task.h"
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

// The dialog titled `title` with one date field from `first` to `last`,
// holding `initial` at first. A day outside the range is refused on the
// field with `beforeFirst` or `afterLast` (the field's own wording when not
// given) and the dialog stays. Gives the day, or nothing when cancelled.
Task<std::optional<QDate>> askDay(QWidget* context, QString title, QDate first, QDate last, QDate initial,
                                  std::function<QString()> beforeFirst = {},
                                  std::function<QString()> afterLast = {});

} // namespace kwantel::staff
