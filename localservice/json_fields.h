#pragma once
// Typed reads of seed and request JSON for the stand-in's newer areas: the
// value, or a fallback when the member is missing or of another type.
#include "state.h"

#include <cstdint>
#include <string>

namespace localservice::fields {

inline std::string text(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

inline std::int64_t integer(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

} // namespace localservice::fields
