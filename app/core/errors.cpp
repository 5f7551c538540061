/*
 * Turns caught exceptions into the text screens show, choosing the prefix by the exception's
 * dynamic type.
 */
#include "core/errors.h"

#include "core/l10n.h"

namespace kwantel {

QString printedOrBadState(const std::exception& e) {
    // Tested first because a BadState is also a Failure and would otherwise print as "Exception:
    // ".
    if (const auto* bad = dynamic_cast<const BadState*>(&e))
        return QStringLiteral("Bad state: ") + bad->message();
    return printedError(e);
}

QString printedError(const std::exception& e) {
    if (const auto* failure = dynamic_cast<const Failure*>(&e))
        return failure->printed();
    return QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
}

QString unexpectedAnswerText() {
    return l10n::tr("Onverwacht antwoord van de dienst", "Unexpected answer from the service",
                    "رد غير متوقع من الخدمة");
}

std::function<QString()> printedErrorWording(const std::exception& e) {
    // Keeps a copy of the failure, as the returned function may run long after the caught
    // exception is gone.
    if (const auto* failure = dynamic_cast<const Failure*>(&e))
        return [kept = *failure] { return kept.printedNow(); };
    return [text = printedError(e)] { return text; };
}

} // namespace kwantel
