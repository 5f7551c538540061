#include "core/json.h"

#include "core/errors.h"
#include "core/l10n.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace kwantel::json {

namespace {
const Json& nullJson() {
    static const Json n;
    return n;
}
const Json& emptyList() {
    static const Json l = Json::array();
    return l;
}
const Json& emptyObject() {
    static const Json o = Json::object();
    return o;
}
} // namespace

const Json& member(const Json& j, std::string_view key) {
    if (!j.is_object())
        return nullJson();
    auto it = j.find(key);
    return it == j.end() ? nullJson() : *it;
}

QString asText(const Json& j, const QString& fallback) {
    return j.is_string() ? QString::fromStdString(j.get_ref<const std::string&>()) : fallback;
}

QString text(const Json& j, std::string_view key, const QString& fallback) {
    return asText(member(j, key), fallback);
}

std::optional<std::int64_t> optInteger(const Json& j, std::string_view key) {
    const Json& v = member(j, key);
    if (v.is_number_integer())
        return v.get<std::int64_t>();
    return std::nullopt;
}

std::int64_t integer(const Json& j, std::string_view key, std::int64_t fallback) {
    return optInteger(j, key).value_or(fallback);
}

std::int64_t cents(const Json& j, std::string_view key, std::int64_t fallback) {
    const Json& v = member(j, key);
    if (v.is_number_integer())
        return v.get<std::int64_t>();
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15)
            return static_cast<std::int64_t>(d);
    }
    return fallback;
}

bool flag(const Json& j, std::string_view key, bool fallback) {
    const Json& v = member(j, key);
    return v.is_boolean() ? v.get<bool>() : fallback;
}

const Json& list(const Json& j, std::string_view key) {
    const Json& v = member(j, key);
    return v.is_array() ? v : emptyList();
}

const Json& object(const Json& j, std::string_view key) {
    const Json& v = member(j, key);
    return v.is_object() ? v : emptyObject();
}

const Json& path(const Json& j, std::initializer_list<std::string_view> keys) {
    const Json* cur = &j;
    for (auto k : keys)
        cur = &member(*cur, k);
    return *cur;
}

QString display(const Json& j) {
    if (j.is_string())
        return QString::fromStdString(j.get_ref<const std::string&>());
    if (j.is_number_unsigned())
        return QString::number(j.get<std::uint64_t>());
    if (j.is_number_integer())
        return QString::number(j.get<std::int64_t>());
    if (j.is_number_float()) {
        double d = j.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15)
            return QString::number(static_cast<std::int64_t>(d));
        return QString::number(d, 'g', 15);
    }
    if (j.is_boolean())
        return j.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

std::string utf8(const QString& s) { return s.toStdString(); }
QString qstr(const std::string& s) { return QString::fromStdString(s); }

namespace {
// Nesting beyond this is refused before parsing, so no recursive walk
// (printing, comparing, freeing) can exhaust the stack.
constexpr int kMaxDepth = 256;

bool tooDeep(const QByteArray& bytes) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : bytes) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth)
                return true;
        } else if (c == ']' || c == '}')
            --depth;
    }
    return false;
}
} // namespace

JsonFormatError formatError() {
    return JsonFormatError(QStringLiteral("FormatException: ") +
                           l10n::tr("Onverwacht antwoord van de dienst", "Unexpected answer from the service",
                                    "رد غير متوقع من الخدمة"));
}

Json parse(const QByteArray& bytes) {
    if (tooDeep(bytes))
        throw formatError();
    try {
        return Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const nlohmann::json::exception&) {
        throw formatError();
    }
}

QByteArray dump(const Json& j) {
    return QByteArray::fromStdString(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

} // namespace kwantel::json
