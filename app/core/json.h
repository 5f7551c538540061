#pragma once
// Typed readers for service JSON. Screens read service answers only through
// these: a missing field or a value of another type gives the fallback.
#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace kwantel {

using Json = nlohmann::ordered_json;
class JsonFormatError;

namespace json {

// The member `key` of an object, or null when `j` is no object or lacks it.
const Json& member(const Json& j, std::string_view key);

QString text(const Json& j, std::string_view key, const QString& fallback = {});
// A text value itself (not a member).
QString asText(const Json& j, const QString& fallback = {});
// An integer member; a number past the signed 64-bit range (the parser keeps
// those above 2^63-1 as unsigned) does not fit and gives the fallback.
std::int64_t integer(const Json& j, std::string_view key, std::int64_t fallback = 0);
std::optional<std::int64_t> optInteger(const Json& j, std::string_view key);
// Integer cents; whole-valued floating numbers are accepted, anything else
// (a number that does not fit in 64 bits included) gives the fallback.
std::int64_t cents(const Json& j, std::string_view key, std::int64_t fallback = 0);
// Whether a text number may have blanks (space, tab, line ends) around it.
enum class Blanks { Refused, Allowed };
// A whole number from a value itself (not a member): an integer that fits in
// 64 bits, or a text of an optional sign and decimal digits within that range.
// Nothing for anything else: a fraction, 12.0, other text, null.
std::optional<std::int64_t> wholeNumber(const Json& value, Blanks blanks = Blanks::Refused);
bool flag(const Json& j, std::string_view key, bool fallback = false);
// The member as a list (an empty list when it is not one).
const Json& list(const Json& j, std::string_view key);
// The member as an object (an empty object when it is not one).
const Json& object(const Json& j, std::string_view key);
// Follows a path of object keys, e.g. path(j, {"available", "bank", "providers"}).
const Json& path(const Json& j, std::initializer_list<std::string_view> keys);

// A scalar written for display: integers as integers, texts as they are,
// flags as true/false, null as empty.
QString display(const Json& j);

// Conversions between the Qt and the JSON world.
std::string utf8(const QString& s);
QString qstr(const std::string& s);

// Parses text; throws JsonFormatError on anything that is not JSON. Its
// message is fixed and never quotes the input, which may hold a secret.
Json parse(const QByteArray& bytes);
// The same without the failure: nothing when the bytes are not JSON. Safe on
// any thread.
std::optional<Json> tryParse(const QByteArray& bytes);
// Parses JSON text by its events, handing the items of one list to `row` one
// at a time, each once it is complete, without keeping them (no document of
// the whole text is built):
// the list is the document itself when `listKey` is empty, else the member
// `listKey` of the top-level object. Gives the rest of the document (the
// list left empty), or nothing when the text is not JSON. Safe on any thread.
std::optional<Json> readList(const QByteArray& bytes, const std::string& listKey,
                             std::function<void(Json&)> row);
// Where the items of a list that is the whole text lie: each item's first
// byte and the byte after its last, found without parsing them (strings and
// nesting are followed, nothing else is checked). Nothing when the text is
// not a list or ends inside one. With readItem, the items of a long list
// can be parsed on several threads at once. Safe on any thread.
std::optional<std::vector<std::pair<qsizetype, qsizetype>>> listItems(const QByteArray& bytes);
// Parses one item at a place that listItems gave; nothing when it is not JSON.
std::optional<Json> readItem(const QByteArray& bytes, std::pair<qsizetype, qsizetype> at);
// The format failure of an answer that is not what was expected.
JsonFormatError formatError();
QByteArray dump(const Json& j);

} // namespace json
} // namespace kwantel
