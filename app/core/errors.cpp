#include "core/errors.h"

namespace kwantel {

QString printedError(const std::exception& e) {
    if (const auto* failure = dynamic_cast<const Failure*>(&e))
        return failure->printed();
    return QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
}

} // namespace kwantel
