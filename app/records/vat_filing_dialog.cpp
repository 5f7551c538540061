/*
 * Builds a form that asks under which reference a VAT return was filed, and wraps it in a
 * coroutine that hands the answer to its caller. The constructor fills in the texts from the
 * return's JSON and connects both inputs to one method, which decides whether the record button
 * can be used. That same condition is tested again on the click and once more on acceptance, so a
 * reference comes out only when the form met it. Nothing is sent to the service from here.
 */
#include "records/vat_filing_dialog.h"

#include "core/bidi.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/navigation.h"
#include "core/widgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace kwantel::records {

VatFilingDialog::VatFilingDialog(const Json& vatReturn, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("vatFilingDialog"));
    const QString label = json::display(json::member(vatReturn, "label"));
    // Dutch puts the verb after the label, so the third piece is empty in the other languages: a
    // label "Q3" gives "Aangifte Q3 vastleggen" and "Record return Q3".
    const QString title = l10n::tr("Aangifte ", "Record return ", "تسجيل الإقرار ") + bidi::isolate(label) +
                          l10n::tr(" vastleggen", "", "");
    setWindowTitle(title);
    setMinimumWidth(360);
    setMaximumWidth(560);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto* heading = plainLabel(this, title, QStringLiteral("heading"), QStringLiteral("dialogTitle"));
    alignLeading(heading);
    layout->addWidget(heading);

    // Box 5g is the total to pay, or to reclaim when it is below zero.
    const Json& total = json::member(json::member(vatReturn, "cents"), "5g");
    // An amount that is no whole number leaves this empty; the value then goes to euro() unchanged
    // under the "To pay" caption. With -12345 the caption turns to "To reclaim" and euro() gets
    // 12345, so the minus sign is not shown as well.
    const std::optional<std::int64_t> cents = json::wholeNumber(total);
    const bool reclaim = cents && *cents < 0;
    const QString amount = reclaim ? main::euro(Json(-*cents)) : main::euro(total);
    auto* toPay =
        plainLabel(this,
                   (reclaim ? l10n::tr("Terug te vragen (5g): ", "To reclaim (5g): ", "المبلغ المسترد (5g): ")
                            : l10n::tr("Te betalen (5g): ", "To pay (5g): ", "المبلغ المستحق (5g): ")) +
                       main::isolateLtrAlways(amount),
                   QStringLiteral("strong"), QStringLiteral("toPay"));
    alignLeading(toPay);
    layout->addWidget(toPay);

    auto* warning = plainLabel(
        this,
        l10n::tr("Hierna kan er in deze periode niets meer geboekt worden. Correcties gaan in een latere "
                 "aangifte of een suppletie.",
                 "After this nothing can be booked in this period. Corrections go into a later return or "
                 "a suppletie.",
                 "بعد ذلك لا يمكن ترحيل أي شيء في هذه الفترة. تدخل التصحيحات في إقرار لاحق أو في إقرار "
                 "تصحيحي (suppletie)."),
        QStringLiteral("muted"), QStringLiteral("filingWarning"));
    alignLeading(warning);
    layout->addWidget(warning);

    auto* fieldLabel =
        plainLabel(this,
                   l10n::tr("Kenmerk uit Mijn Belastingdienst", "Reference from Mijn Belastingdienst",
                            "المرجع من Mijn Belastingdienst"),
                   {}, QStringLiteral("referenceLabel"));
    alignLeading(fieldLabel);
    layout->addWidget(fieldLabel);
    reference_ = new QLineEdit(this);
    reference_->setObjectName(QStringLiteral("reference"));
    reference_->setMaxLength(200);
    fieldLabel->setBuddy(reference_);
    layout->addWidget(reference_);

    tick_ = new QCheckBox(
        l10n::tr("Ik heb deze aangifte ingediend", "I submitted this return", "لقد قدّمت هذا الإقرار"), this);
    tick_->setObjectName(QStringLiteral("submittedTick"));
    layout->addWidget(tick_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(l10n::tr("Annuleren", "Cancel", "إلغاء"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setProperty("role", "text");
    record_ = primaryButton(this, QStringLiteral("record"));
    record_->setText(l10n::tr("Vastleggen", "Record", "تسجيل"));
    // Return in the reference field presses this button, but only while it is enabled.
    record_->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(record_);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(record_, &QPushButton::clicked, this, [this] {
        if (confirmed())
            accept();
    });
    connect(reference_, &QLineEdit::textChanged, this, &VatFilingDialog::update);
    connect(tick_, &QCheckBox::toggled, this, &VatFilingDialog::update);
    // Sets the button's first state: the tick starts off, so it begins disabled.
    update();
    reference_->setFocus();
}

QString VatFilingDialog::reference() const {
    return reference_->text().trimmed();
}

bool VatFilingDialog::confirmed() const {
    // The length is taken after trimming: " ab " counts as 2 and is refused, "abc" is enough.
    return tick_->isChecked() && reference().size() >= kMinReference;
}

// Hides QWidget::update(), so inside this class the name means refreshing the button, not asking
// for a repaint.
void VatFilingDialog::update() {
    record_->setEnabled(confirmed());
}

Task<std::optional<QString>> askFilingReference(QWidget* context, Json vatReturn) {
    auto* dialog = new VatFilingDialog(vatReturn, context ? context->window() : nullptr);
    // Shared with the handler below, which reads the field while the dialog is still there. After
    // the wait only this value is used, so the result does not depend on the dialog still
    // existing.
    auto reference = std::make_shared<std::optional<QString>>();
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, reference] {
        if (dialog->confirmed())
            *reference = dialog->reference();
    });
    const bool accepted = co_await dialogs::run(dialog);
    if (!accepted)
        co_return std::nullopt;
    co_return *reference;
}

} // namespace kwantel::records
