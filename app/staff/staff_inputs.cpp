#include "staff/staff_inputs.h"

#include "core/l10n.h"
#include "core/navigation.h"
#include "core/widgets.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

namespace kwantel::staff {

std::optional<double> readDecimal(const QString& text) {
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // Digits are ASCII only: "\d" would take Arabic-Indic digits as well.
    static const QRegularExpression shape(QStringLiteral("^[+-]?([0-9]+([.][0-9]*)?|[.][0-9]+)$"));
    if (!shape.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<long long> roundHalfAwayFromZero(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    const double rounded = std::round(value);     // halves go away from zero
    constexpr double kExact = 9007199254740992.0; // 2^53
    if (std::fabs(rounded) > kExact)
        return std::nullopt;
    return static_cast<long long>(rounded);
}

QDate clampDate(const QDate& initial, const QDate& first, const QDate& last) {
    if (!initial.isValid())
        return last;
    if (first.isValid() && initial < first)
        return first;
    if (last.isValid() && initial > last)
        return last;
    return initial;
}

QCoro::Task<std::optional<QDate>> pickDate(QWidget* context, QDate first, QDate last, QDate initial,
                                           QString help) {
    auto* dialog = new QDialog(context->window());
    dialog->setObjectName(QStringLiteral("datePicker"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    if (!help.isEmpty()) {
        auto* label = textLabel(dialog, QStringLiteral("heading"), QStringLiteral("datePickerHelp"));
        label->setText(help);
        layout->addWidget(label);
    }
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    calendar->setGridVisible(false);
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(clampDate(initial, first, last));
    calendar->setFirstDayOfWeek(Qt::Monday);
    layout->addWidget(calendar);
    auto* buttons = new QDialogButtonBox(dialog);
    auto* cancel = buttons->addButton(l10n::tr("Annuleren", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole);
    auto* ok = buttons->addButton(l10n::tr("Kiezen", "Choose", "اختيار"), QDialogButtonBox::AcceptRole);
    cancel->setObjectName(QStringLiteral("datePickerCancel"));
    ok->setObjectName(QStringLiteral("datePickerOk"));
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    calendar->setFocus();
    QDate chosen;
    QObject::connect(dialog, &QDialog::accepted, dialog,
                     [&chosen, calendar] { chosen = calendar->selectedDate(); });
    // `chosen` lives in this frame until the dialog has finished.
    const bool accepted = co_await dialogs::run(dialog);
    if (!accepted || !chosen.isValid())
        co_return std::nullopt;
    co_return chosen;
}

} // namespace kwantel::staff
