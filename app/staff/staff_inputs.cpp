/*
 * Builds a modal question for one date and hands the answer back to a waiting coroutine. askDay
 * puts a date field limited to the given range in a dialog, takes its buttons from
 * addDialogButtons, and suspends until the dialog ends. The button's click handler checks the
 * field and decides whether the dialog may close; the checked day then travels through a shared
 * optional to the code after the wait.
 */
#include "staff/staff_inputs.h"

#include "core/date_field.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "core/widgets.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace kwantel::staff {

QPushButton* addDialogButtons(QDialog* dialog, QBoxLayout* layout, const QString& prefix,
                              const QString& okText, const QString& okName) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(l10n::tr("Annuleren", "Cancel", "إلغاء"), dialog);
    cancel->setObjectName(prefix + QStringLiteral("Cancel"));
    // Qt makes push buttons in a dialog auto-default, so a focused Cancel would take over the
    // Enter key. Switching that off leaves Enter with the primary button.
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(okText, dialog);
    ok->setObjectName(okName);
    ok->setProperty("role", "primary");
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return ok;
}

Task<std::optional<QDate>> askDay(QWidget* context, QString title, staff_flows::DayRange days,
                                  QDate initial) {
    auto* dialog = new QDialog(context->window());
    dialog->setObjectName(QStringLiteral("dayDialog"));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    auto* heading = textLabel(dialog, QStringLiteral("heading"), QStringLiteral("dayDialogTitle"));
    heading->setText(title);
    layout->addWidget(heading);
    dialog->setWindowTitle(title);
    auto* field = new DateField(QStringLiteral("dayDialogDate"), dialog);
    staff_flows::limitField(field, days);
    field->setRequired(true);
    // Moves the starting day into the range before the field gets it. With 2 to 10 March, 15 March
    // becomes 10 March and 1 March becomes 2 March. An open end, an invalid date, moves nothing.
    if (days.last.isValid() && initial > days.last)
        initial = days.last;
    if (days.first.isValid() && initial < days.first)
        initial = days.first;
    field->setDate(initial);
    field->edit()->setAccessibleName(title);
    layout->addWidget(field);
    QPushButton* ok = addDialogButtons(dialog, layout, QStringLiteral("dayDialog"),
                                       l10n::tr("Opslaan", "Save", "حفظ"), QStringLiteral("dayDialogOk"));
    holdWhileRefused(ok, {field}, [ok] { ok->setEnabled(true); });
    dialogs::keepFitted(dialog, context);
    // Shared between the click handler and this coroutine, so the result can be read after the
    // dialog has run without asking the field again.
    auto chosen = std::make_shared<std::optional<QDate>>();
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, field, chosen] {
        // A day that does not read or lies outside the range is refused on
        // the field; the dialog stays.
        *chosen = field->check();
        if (*chosen)
            dialog->accept();
        else
            field->edit()->setFocus();
    });
    field->edit()->selectAll();
    field->edit()->setFocus();
    const bool accepted = co_await dialogs::run(dialog);
    if (!accepted)
        co_return std::nullopt;
    co_return *chosen;
}

} // namespace kwantel::staff
