#include "core/errors.h"

namespace kwantel {

QString printedError(const std::exception& e) {
    if (const auto* failure = dynamic_cast<const Failure*>(&e))
        return failure->printed();
    return QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
}

std::function<QString()> printedErrorWording(const std::exception& e) {
    if (const auto* failure = dynamic_cast<const Failure*>(&e))
        return [kept = *failure] { return kept.printedNow(); };
    return [text = printedError(e)] { return text; };
}

} // namespace kwantel
