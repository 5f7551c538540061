/*
 * Reads service JSON without failing on its shape, and parses it whole or item by item. The
 * readers by key go through member, which answers a shared null for what is absent, so lookups can
 * be chained over a missing branch. Parsing feeds the library's events to Builder, which either
 * keeps the document (tryParse, readItem) or passes the items of one list to a callback and drops
 * them (readList). listItems only finds where items lie, so that readItem can parse each by
 * itself. Malformed text gives an empty optional, which parse turns into an exception.
 */
#include "core/json.h"

#include "core/errors.h"
#include "core/l10n.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace kwantel::json {

namespace {
// The readers return references, so an absent value needs an object that outlives the call. These
// three are shared by all callers and live until the program ends.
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

// The reference points into `j`, so it holds only while `j` lives and is not changed. A member
// that is present but null looks the same as a missing one.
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

namespace {
// An integer value within the signed 64-bit range. The parser keeps every
// value above 2^63-1 as unsigned, where a plain read would wrap around.
std::optional<std::int64_t> fitting(const Json& v) {
    // This test comes first because is_number_integer is also true for unsigned values.
    // 9223372036854775808 stops here instead of turning into the lowest negative number.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return std::int64_t(u);
    }
    if (v.is_number_integer())
        return v.get<std::int64_t>();
    return std::nullopt;
}

// An optional sign and decimal digits, nothing else, within the signed
// 64-bit range.
std::optional<std::int64_t> parseWhole(std::string_view s) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    // An empty text or a lone sign is no number.
    if (i == s.size())
        return std::nullopt;
    // Accumulate negatively so that the smallest 64-bit value fits too.
    std::int64_t acc = 0;
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        // Tested before multiplying, since signed overflow is undefined. With acc at
        // -922337203685477580, digit 8 still passes and gives exactly the lowest value; for digit
        // 9 the bound becomes -922337203685477579 and the text is refused.
        if (acc < (lowest + digit) / 10)
            return std::nullopt;
        acc = acc * 10 - digit;
    }
    if (!negative) {
        // The lowest value has no positive counterpart: "-9223372036854775808" fits, the same
        // digits without the minus do not.
        if (acc == lowest)
            return std::nullopt;
        return -acc;
    }
    return acc;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
} // namespace

std::optional<std::int64_t> wholeNumber(const Json& value, Blanks blanks) {
    // True for signed and unsigned integers alike. 12.0 is stored as a floating number and so ends
    // as nothing below.
    if (value.is_number_integer())
        return fitting(value);
    if (!value.is_string())
        return std::nullopt;
    std::string_view s = value.get_ref<const std::string&>();
    // Only the view shrinks; the text itself is neither copied nor changed. " 12 " gives 12 here,
    // while "1 2" still fails in parseWhole.
    if (blanks == Blanks::Allowed) {
        while (!s.empty() && isBlank(s.front()))
            s.remove_prefix(1);
        while (!s.empty() && isBlank(s.back()))
            s.remove_suffix(1);
    }
    return parseWhole(s);
}

std::optional<std::int64_t> optInteger(const Json& j, std::string_view key) {
    // Unlike wholeNumber, this does not read numbers written as text: "12" in quotes gives
    // nothing.
    return fitting(member(j, key));
}

std::int64_t integer(const Json& j, std::string_view key, std::int64_t fallback) {
    return optInteger(j, key).value_or(fallback);
}

std::int64_t cents(const Json& j, std::string_view key, std::int64_t fallback) {
    const Json& v = member(j, key);
    if (v.is_number_integer())
        return fitting(v).value_or(fallback);
    if (v.is_number_float()) {
        double d = v.get<double>();
        // 1250.0 gives 1250 and 12.5 the fallback. The limit lies below 2^53, up to which a double
        // holds every whole number exactly, and it keeps the cast within range.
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
    // Once a key is missing, the walk stays at null, because member of null is null again. A list
    // on the way ends it too, as only objects are searched; without keys the answer is `j` itself.
    const Json* cur = &j;
    for (auto k : keys)
        cur = &member(*cur, k);
    return *cur;
}

QString display(const Json& j) {
    if (j.is_string())
        return QString::fromStdString(j.get_ref<const std::string&>());
    // Asked before the signed case, so that values above 2^63-1 are written as they are.
    if (j.is_number_unsigned())
        return QString::number(j.get<std::uint64_t>());
    if (j.is_number_integer())
        return QString::number(j.get<std::int64_t>());
    if (j.is_number_float()) {
        double d = j.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15)
            return QString::number(static_cast<std::int64_t>(d));
        // Fifteen significant digits hide the rounding of binary fractions: 0.30000000000000004 is
        // shown as 0.3.
        return QString::number(d, 'g', 15);
    }
    if (j.is_boolean())
        return j.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    // Lists and objects end here as well as null.
    return {};
}

std::string utf8(const QString& s) {
    return s.toStdString();
}
QString qstr(const std::string& s) {
    return QString::fromStdString(s);
}

namespace {
// Nesting beyond this is refused while parsing, so no recursive walk
// (printing, comparing, freeing) can exhaust the stack.
constexpr std::size_t kMaxDepth = 256;

// Builds the document straight from the parser's events. Unlike the library's
// own builder, which finds every key of an ordered object by a linear search
// (quadratic in the number of keys), a member is appended at once; an object
// that grows large gets a hash index of its keys for spotting a repeated key.
// A repeated key keeps its first place and takes the last value, as before.
class Builder {
  public:
    Builder() = default;
    // The items of one list go to `row` one at a time as each is complete,
    // and are not kept: the list is the document itself when `listKey` is
    // empty, else the member `listKey` of the top-level object.
    Builder(std::string listKey, std::function<void(Json&)> row)
        : listKey_(std::move(listKey)), row_(std::move(row)) {}

    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    // The parser stops at the first event that answers false. put always gives an address, so a
    // plain value never stops it; only the depth limit in open and parse_error do.
    bool null() { return put(nullptr) != nullptr; }
    bool boolean(bool v) { return put(v) != nullptr; }
    bool number_integer(number_integer_t v) { return put(v) != nullptr; }
    bool number_unsigned(number_unsigned_t v) { return put(v) != nullptr; }
    bool number_float(number_float_t v, const string_t&) { return put(v) != nullptr; }
    bool string(string_t& v) { return put(std::move(v)) != nullptr; }
    bool binary(binary_t& v) { return put(Json::binary(std::move(v))) != nullptr; }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    // Prepares the place for the value that follows: target_ points at it, and the next put writes
    // there.
    bool key(string_t& k) {
        Frame& f = stack_.back();
        // Copied now, because `k` is moved into the members further down; open compares it with
        // listKey_.
        if (row_ && stack_.size() == 1)
            topKey_ = k;
        Members& members = f.value->get_ref<Json::object_t&>();
        std::optional<std::size_t> at;
        if (!f.index.empty()) {
            if (auto it = f.index.find(k); it != f.index.end())
                at = it->second;
        } else {
            for (std::size_t i = 0; i < members.size(); ++i)
                if (members[i].first == k) {
                    at = i;
                    break;
                }
        }
        // For {"a":1,"b":2,"a":3} the second "a" finds place 0, so 3 replaces 1 and the order
        // stays a, b.
        if (at) {
            target_ = &members[*at].second;
            return true;
        }
        // Must precede the append: the size is still the place the new member will get, and `k`
        // still holds its text.
        if (!f.index.empty())
            f.index.emplace(k, members.size());
        members.emplace_back(std::move(k), nullptr);
        target_ = &members.back().second;
        // The 32nd member fills the index with all keys so far; from then on each new key is added
        // above. Smaller objects are searched one by one.
        if (f.index.empty() && members.size() >= kIndexFrom)
            for (std::size_t i = 0; i < members.size(); ++i)
                f.index.emplace(members[i].first, i);
        return true;
    }

    // The library's message can quote the input, so it is dropped and only the failure is passed
    // on.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    // Empties the builder, so it is called once, after a successful parse.
    Json take() { return std::move(root_); }

  private:
    // The members of an ordered object as the plain list they are stored in.
    using Members = Json::object_t::Container;
    static constexpr std::size_t kIndexFrom = 32;

    // One open container. `value` points into its parent's storage, which stays put because
    // nothing is appended to a parent while its child is open.
    struct Frame {
        Json* value;
        std::unordered_map<std::string, std::size_t> index;
    };

    // Stores a value where the document stands: as the root, at the end of the open list, or at
    // the member that key prepared.
    template <typename V> Json* put(V&& v) {
        if (stack_.empty()) {
            root_ = Json(std::forward<V>(v));
            return &root_;
        }
        Json* parent = stack_.back().value;
        if (parent->is_array()) {
            auto& items = parent->get_ref<Json::array_t&>();
            items.emplace_back(std::forward<V>(v));
            // Containers arrive from open as Json and are still empty here, so they wait for
            // close. In [1,{"a":2}] the 1 goes to `row` at once, the object only at its closing
            // brace.
            if (parent == list_ && !std::is_same_v<std::decay_t<V>, Json>) {
                // A plain value as an item: handed over at once.
                row_(items.back());
                items.pop_back();
                // The item is gone, so the list's own address stands in as the answer that is not
                // null.
                return parent;
            }
            return &items.back();
        }
        *target_ = Json(std::forward<V>(v));
        return target_;
    }
    bool open(Json&& container) {
        // 256 containers may be open at once; the 257th ends the parse.
        if (stack_.size() >= kMaxDepth)
            return false;
        // Decided before put moves `container` away, after which its type could no longer be
        // asked. With listKey "items", {"items":[1]} matches but {"data":{"items":[1]}} does not,
        // as two containers are open there.
        const bool isList =
            row_ && !list_ && container.is_array() &&
            ((stack_.empty() && listKey_.empty()) || (stack_.size() == 1 && stack_[0].value->is_object() &&
                                                      !listKey_.empty() && topKey_ == listKey_));
        Json* value = put(std::move(container));
        if (isList)
            list_ = value;
        // Pushed after put, which needs the parent on top of the stack.
        stack_.push_back(Frame{value, {}});
        return true;
    }
    bool close() {
        // Popped first, so that the top is now the container around the one that closed. When the
        // list itself closes, the top is its parent or nothing, and no row is handed over.
        stack_.pop_back();
        if (list_ && !stack_.empty() && stack_.back().value == list_) {
            // An item of the list is complete: handed over, not kept.
            auto& items = list_->get_ref<Json::array_t&>();
            // `row` gets a reference it may change or move from, as the item is removed right
            // after.
            row_(items.back());
            items.pop_back();
        }
        return true;
    }

    Json root_;
    Json* target_ = nullptr;
    std::vector<Frame> stack_;
    std::string listKey_;
    std::function<void(Json&)> row_;
    std::string topKey_;
    Json* list_ = nullptr;
};
} // namespace

std::optional<Json> tryParse(const QByteArray& bytes) {
    Builder builder;
    try {
        // The last two arguments demand that the whole input is one value and refuse comments.
        // Empty input is a failure too.
        if (!Json::sax_parse(bytes.constBegin(), bytes.constEnd(), &builder,
                             nlohmann::json::input_format_t::json, true, false))
            return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    return builder.take();
}

std::optional<Json> readList(const QByteArray& bytes, const std::string& listKey,
                             std::function<void(Json&)> row) {
    // Items are delivered while the text is still being read: "[1,2" calls `row` with 1 and 2 and
    // then gives nothing. A caller must therefore be ready to discard rows it has already
    // received. A library exception thrown by `row` also ends as nothing.
    Builder builder(listKey, std::move(row));
    try {
        if (!Json::sax_parse(bytes.constBegin(), bytes.constEnd(), &builder,
                             nlohmann::json::input_format_t::json, true, false))
            return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    return builder.take();
}

std::optional<std::vector<std::pair<qsizetype, qsizetype>>> listItems(const QByteArray& bytes) {
    const char* const begin = bytes.constData();
    const char* const end = begin + bytes.size();
    const auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    const char* p = begin;
    while (p < end && blank(*p))
        ++p;
    if (p == end || *p != '[')
        return std::nullopt;
    ++p;
    // For [1, {"a":2}] the places are (1, 2) and (4, 11): blanks around an item are left out, and
    // separators within braces do not split because depth is above zero.
    std::vector<std::pair<qsizetype, qsizetype>> items;
    int depth = 0;
    const char* item = nullptr; // the start of the item under way
    const char* last = nullptr; // one past its last byte that is not blank
    for (; p < end; ++p) {
        const char c = *p;
        if (blank(c))
            continue;
        if (c == '"') {
            // A string: up to its closing quote, escapes skipped.
            if (!item)
                item = p;
            // A backslash skips the byte after it, so an escaped quote does not end the string.
            // Brackets and commas within a string are passed over here and never counted.
            for (++p; p < end && *p != '"'; ++p)
                if (*p == '\\')
                    ++p;
            // A backslash as the last byte moves p beyond end, hence the comparison with >=.
            if (p >= end)
                return std::nullopt;
            last = p + 1;
            continue;
        }
        // Comes before the counting of brackets, so that the list's own closing bracket is not
        // taken for one of an item. [] gives no items, while [,1] and [1,] are refused.
        if (depth == 0 && (c == ',' || c == ']')) {
            if (item)
                items.emplace_back(item - begin, last - begin);
            else if (c == ',' || !items.empty())
                return std::nullopt; // an empty item
            item = nullptr;
            if (c == ']') {
                // Only blanks may follow the list: "[1] x" gives nothing.
                for (++p; p < end && blank(*p); ++p) {
                }
                return p == end ? std::optional(std::move(items)) : std::nullopt;
            }
            continue;
        }
        if (!item)
            item = p;
        // Kinds of brackets are not matched against each other: [{]] yields the item {], which
        // readItem then refuses. A closing brace with nothing open is refused here.
        if (c == '{' || c == '[')
            ++depth;
        else if ((c == '}' || c == ']') && --depth < 0)
            return std::nullopt;
        last = p + 1;
    }
    // The text ended before the list was closed.
    return std::nullopt;
}

std::optional<Json> readItem(const QByteArray& bytes, std::pair<qsizetype, qsizetype> at) {
    // The end may equal the size, as it is one past the last byte; an empty or reversed place is
    // refused before any pointer is formed.
    if (at.first < 0 || at.second > bytes.size() || at.first >= at.second)
        return std::nullopt;
    Builder builder;
    try {
        // Nesting is counted anew for each item, so it may go 256 deep by itself, where a parse of
        // the whole list leaves it 255.
        if (!Json::sax_parse(bytes.constBegin() + at.first, bytes.constBegin() + at.second, &builder,
                             nlohmann::json::input_format_t::json, true, false))
            return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    return builder.take();
}

JsonFormatError formatError() {
    return JsonFormatError(QStringLiteral("FormatException: ") +
                           l10n::tr("Onverwacht antwoord van de dienst", "Unexpected answer from the service",
                                    "رد غير متوقع من الخدمة"));
}

Json parse(const QByteArray& bytes) {
    std::optional<Json> parsed = tryParse(bytes);
    if (!parsed)
        throw formatError();
    // Moved, since returning the optional's content would otherwise copy the whole document.
    return std::move(*parsed);
}

QByteArray dump(const Json& j) {
    // Written on one line, with characters outside ASCII kept as UTF-8. Invalid UTF-8 in a text
    // becomes the replacement character; the library's default would throw.
    return QByteArray::fromStdString(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

} // namespace kwantel::json
