// The code dialog of two-step sign-in. Neither the length nor the kind of
// characters is checked, so a recovery code goes through the same field.
#include "core/two_step.h"

#include "core/l10n.h"
#include "core/navigation.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace kwantel::two_step {

// Builds the dialog, waits for it to close and returns what was typed, trimmed, or nullopt when it
// closed without Continue. The typed text travels through a shared optional that the Continue
// handler fills and the coroutine reads after the wait, so nothing needs the field by then. The
// result tells leaving from an empty answer: Continue on a blank field gives an engaged optional
// holding an empty string, which the caller must expect. Without a context the dialog has no
// parent window.
QCoro::Task<std::optional<QString>> askTwoStepCode(QWidget* context) {
    auto* dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("twoStepDialog"));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto* heading = new QLabel(dialog);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setProperty("role", "heading");
    heading->setTextFormat(Qt::PlainText);
    auto* text = new QLabel(dialog);
    text->setObjectName(QStringLiteral("dialogText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setMinimumWidth(360);
    auto* label = new QLabel(dialog);
    auto* field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("twoStepCode"));
    field->setProperty("autofillHint", QStringLiteral("oneTimeCode"));
    field->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    // Ties the label to the field, so that assistive technology can name the field by it.
    label->setBuddy(field);
    auto* cancel = new QPushButton(dialog);
    cancel->setObjectName(QStringLiteral("twoStepCancel"));
    // A push button in a dialog is auto-default unless told otherwise, and would take over as the
    // default button on getting the focus; Enter stays with Continue.
    cancel->setAutoDefault(false);
    auto* proceed = new QPushButton(dialog);
    proceed->setObjectName(QStringLiteral("twoStepContinue"));
    proceed->setProperty("role", "primary");
    proceed->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(proceed);
    layout->addWidget(heading);
    layout->addWidget(text);
    layout->addWidget(label);
    layout->addWidget(field);
    layout->addLayout(buttons);
    // Every wording is set in here and nowhere else, so that a language change while the dialog is
    // open rewords all of it, title included.
    l10n::live(dialog, [=] {
        dialog->setWindowTitle(l10n::tr("Code uit uw app", "Code from your app", "الرمز من تطبيقك"));
        heading->setText(dialog->windowTitle());
        text->setText(l10n::tr("Open uw codes-app (zoals Wachtwoorden op de iPhone) en typ de 6 cijfers. "
                               "Geen toegang? Gebruik een herstelcode.",
                               "Open your codes app (such as Passwords on iPhone) and type the 6 digits. "
                               "No access? Use a recovery code.",
                               "افتح تطبيق الرموز (مثل «كلمات السر» على iPhone) واكتب الأرقام الستة. "
                               "لا يمكنك الوصول؟ استخدم رمز استرداد."));
        label->setText(l10n::tr("Code", "Code", "الرمز"));
        cancel->setText(l10n::tr("Annuleren", "Cancel", "إلغاء"));
        proceed->setText(l10n::tr("Doorgaan", "Continue", "متابعة"));
    });
    // The text is taken when "Continue" is pressed: the dialog is gone by the
    // time the waiter resumes.
    auto code = std::make_shared<std::optional<QString>>();
    // Rejecting leaves the shared optional unset; Escape and the window's close button end in
    // reject() too.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // Only the ends are trimmed: " 123 456 " becomes "123 456". The handler holds its own share of
    // the optional, so the write stays valid whatever becomes of the coroutine.
    QObject::connect(proceed, &QPushButton::clicked, dialog, [dialog, field, code] {
        *code = field->text().trimmed();
        // Comes after the store, since accepting is what ends the wait.
        dialog->accept();
    });
    field->setFocus();
    co_await dialogs::run(dialog);
    co_return *code;
}

} // namespace kwantel::two_step
