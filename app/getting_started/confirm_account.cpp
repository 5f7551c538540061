// The question before a new account is made on the sign-in screen's
// "continue" road.
#include "core/l10n.h"
#include "core/main.h"
#include "core/navigation.h"
#include "getting_started/onboarding.h"

namespace kwantel {

Task<std::optional<bool>> onboarding::confirmNewAccount(QWidget* context, QString email) {
    // The address stays left to right inside an Arabic sentence.
    const QString address = main::isolateLtr(email);
    const QString title = l10n::tr("Nieuw account aanmaken?", "Create a new account?", "إنشاء حساب جديد؟");
    const QString text =
        l10n::tr("Er is nog geen account met %1. Nu een account aanmaken met dit e-mailadres en wachtwoord?",
                 "There is no account with %1 yet. Create one now with this email and password?",
                 "لا يوجد حساب بالبريد %1 بعد. هل تريد إنشاء حساب الآن بهذا البريد وكلمة المرور؟")
            .arg(address);
    QList<dialogs::Choice> choices;
    choices.append({l10n::tr("E-mailadres aanpassen", "Fix email", "تصحيح البريد"), false, false});
    choices.append({l10n::tr("Account aanmaken", "Create account", "إنشاء الحساب"), true, true});
    const QString name = QStringLiteral("confirmNewAccount");
    const std::optional<QVariant> chosen =
        co_await dialogs::choose(context, title, text, choices, true, name);
    if (!chosen)
        co_return std::nullopt;
    co_return chosen->toBool();
}

} // namespace kwantel
