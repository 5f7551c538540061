/*
 * Converts and checks bookkeeping values: money, dates in Amsterdam, evidence files, VAT amounts
 * and file names. Amounts are whole cents in 64-bit integers, so no floating-point rounding comes
 * in. The functions keep nothing between calls except constant patterns and tables. Input that
 * does not fit gives, depending on the function, a dash, an empty string, false, no value, a
 * fallback or the text as it came.
 */
#include "core/main.h"

#include "core/l10n.h"

#include <nlohmann/json.hpp>

#include <QDate>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>

namespace kwantel::main {

// The cents are padded to two digits and the sign goes before the euro sign: -1234 becomes
// "-€12,34" and 5 becomes "€0,05". Thousands are not separated.
QString euro(std::int64_t cents) {
    const bool negative = cents < 0;
    // Magnitude as unsigned so that the smallest 64-bit value stays exact.
    const std::uint64_t magnitude = negative ? std::uint64_t(0) - std::uint64_t(cents) : std::uint64_t(cents);
    return QStringLiteral("%1€%2,%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(static_cast<unsigned>(magnitude % 100), 2, 10, QLatin1Char('0'));
}

// The value counts cents, as a JSON integer or as a string of digits: "1250" gives "€12,50". A
// fraction, null or other type gives the dash, so it cannot pass for a zero amount.
QString euro(const Json& value) {
    QString printed;
    // An unsigned value past the largest signed one does not fit.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(INT64_MAX))
        return QStringLiteral("—");
    // This also holds for unsigned numbers, which is why the too large ones are turned away first.
    if (value.is_number_integer())
        return euro(value.get<std::int64_t>());
    if (value.is_string())
        printed = QString::fromStdString(value.get_ref<const std::string&>());
    else
        return QStringLiteral("—");
    static const QRegularExpression whole(QStringLiteral("^\\s*([+-]?)([0-9]+)\\s*$"));
    const auto m = whole.match(printed);
    if (!m.hasMatch())
        return QStringLiteral("—");
    bool ok = false;
    // Read without its sign, the magnitude is at most the largest signed value, so the negation
    // below cannot overflow. A longer number fails the conversion.
    const qlonglong magnitude = m.captured(2).toLongLong(&ok);
    if (!ok)
        return QStringLiteral("—");
    return euro(m.captured(1) == QLatin1String("-") ? -magnitude : magnitude);
}

namespace {
// 01:00 UTC on the last Sunday of `month` in `year`.
QDateTime lastSundayOneUtc(int year, int month) {
    const QDate last = QDate(year, month, 1).addMonths(1).addDays(-1);
    // dayOfWeek() runs from 1 (Monday) to 7 (Sunday), and % 7 makes Sunday 0. 31 October 2024 is a
    // Thursday, 4, so the result is the 27th.
    const QDate sunday = last.addDays(-(last.dayOfWeek() % 7));
    return QDateTime(sunday, QTime(1, 0), Qt::UTC);
}
} // namespace

int amsterdamOffsetHours(const QDateTime& nowUtc) {
    const QDateTime now = nowUtc.toUTC();
    const int year = now.date().year();
    // Summer time includes its first moment and excludes its last. Both limits are in UTC, so the
    // hour that local clocks repeat in October is not ambiguous.
    return (lastSundayOneUtc(year, 3) <= now && now < lastSundayOneUtc(year, 10)) ? 2 : 1;
}

QString amsterdamToday(const QDateTime& nowUtc) {
    const QDateTime now = nowUtc.toUTC();
    // The shift comes before the date is taken: 22:30 UTC on 30 June is already 1 July in
    // Amsterdam.
    return now.addSecs(amsterdamOffsetHours(now) * 3600).date().toString(Qt::ISODate);
}

QString amsterdamToday() {
    return amsterdamToday(QDateTime::currentDateTimeUtc());
}

// A body that does not parse gives an empty string; the exception stops here.
QString serverCode(const QByteArray& text) {
    try {
        const Json j = json::parse(text);
        return json::text(j, "message");
    } catch (...) {
        return {};
    }
}

bool allowsXmlEvidence(const QString& kind) {
    return kind == QLatin1String("TRIAL_BALANCE") || kind == QLatin1String("OTHER");
}

bool allowsCsvEvidence(const QString& kind) {
    return kind == QLatin1String("BANK_STATEMENT") || kind == QLatin1String("SALES_EXPORT") ||
           kind == QLatin1String("TRIAL_BALANCE") || kind == QLatin1String("OPEN_ITEMS");
}

namespace {
bool validUtf8(const QByteArray& bytes, QString* decoded = nullptr) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts only when its result is assigned to the QString, so hasError() must come
    // after this line. With the Stateless flag a character cut off at the end of the bytes counts
    // as an error too.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    if (decoded)
        *decoded = std::move(text);
    return true;
}

bool acceptableXml(const QByteArray& bytes) {
    QString text;
    if (!validUtf8(bytes, &text))
        return false;
    // NUL is valid UTF-8, so UTF-16 text in plain letters could pass the decoding; this test
    // refuses it.
    if (text.contains(QChar(0)))
        return false;
    // isSpace() does not count the byte order mark as a space, so one left in front would fail the
    // test for "<".
    const int bom = text.indexOf(QChar(0xFEFF));
    if (bom >= 0)
        text.remove(bom, 1);
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i >= text.size() || text.at(i) != QLatin1Char('<'))
        return false;
    static const QRegularExpression doctype(QStringLiteral("<!\\s*DOCTYPE\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    // The search covers the whole text, so the word is refused inside a comment as well.
    return !doctype.match(text).hasMatch();
}

bool acceptableCsv(const QByteArray& bytes) {
    for (char c : bytes) {
        // Where char is signed, bytes from 128 up are negative; without the cast they would count
        // as control bytes and accented letters would be refused.
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 && b != 9 && b != 10 && b != 13)
            return false;
    }
    return validUtf8(bytes);
}

bool startsWith(const QByteArray& bytes, std::initializer_list<unsigned char> signature) {
    if (bytes.size() < qsizetype(signature.size()))
        return false;
    qsizetype i = 0;
    for (unsigned char b : signature)
        if (static_cast<unsigned char>(bytes.at(i++)) != b)
            return false;
    return true;
}
} // namespace

// The text checks run only when kind, extension and size all fit, and then their answer is final.
// Otherwise the name counts for nothing and the first bytes decide.
bool supportedHandoverFile(const QByteArray& bytes, const QString& fileName, const QString& kind) {
    const QString lower = fileName.toLower();
    const qint64 size = bytes.size();
    if (allowsXmlEvidence(kind) && lower.endsWith(QLatin1String(".xml")) && size >= 1 &&
        size <= kMaxEvidenceBytes)
        return acceptableXml(bytes);
    if (allowsCsvEvidence(kind) && lower.endsWith(QLatin1String(".csv")) && size >= 1 &&
        size <= kMaxCsvEvidenceBytes)
        return acceptableCsv(bytes);
    return size >= 8 && !signatureType(bytes).isEmpty();
}

QString signatureType(const QByteArray& bytes) {
    if (startsWith(bytes, {37, 80, 68, 70, 45}))
        return QStringLiteral("application/pdf");
    if (startsWith(bytes, {137, 80, 78, 71, 13, 10, 26, 10}))
        return QStringLiteral("image/png");
    if (startsWith(bytes, {255, 216, 255}))
        return QStringLiteral("image/jpeg");
    return {};
}

// Takes digits with at most two decimals after a point or comma, and no sign: "12,5" gives 1250.
// "1.234" has three decimals and gives nothing, as does "1.234,56".
std::optional<std::int64_t> cents(const QString& text) {
    static const QRegularExpression amount(QStringLiteral("^([0-9]+)(?:[.,]([0-9]{1,2}))?$"));
    const auto m = amount.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    QString whole = m.captured(1);
    // Leading zeros go first so that they do not count towards the 13 digits; one digit always
    // stays.
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    // Up to 13 digits of whole euros: the cents and every sum or product the
    // checks make of them stay far inside 64 bits.
    if (whole.size() > 13)
        return std::nullopt;
    const QString fraction = m.captured(2).leftJustified(2, QLatin1Char('0'));
    return whole.toLongLong() * 100 + fraction.toLongLong();
}

// Day comes before month: "1/2/2024" becomes "2024-02-01", and "3 maart 2024" becomes
// "2024-03-03". Text that matches no form, or names a day that does not exist such as 31-02-2024,
// comes back unchanged, so a caller must not take the result for a valid date.
QString normalizeInvoiceDateText(const QString& text) {
    static const QRegularExpression iso(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})$"));
    static const QRegularExpression dayFirst(
        QStringLiteral("^([0-9]{1,2})[-/.]([0-9]{1,2})[-/.]([0-9]{4})$"));
    static const QRegularExpression named(
        QStringLiteral("^(?:([0-9]{1,2}) ([a-z]+) ([0-9]{4})|([a-z]+) ([0-9]{4}) ([0-9]{1,2}))$"));
    static const QStringList months = {
        QStringLiteral("januari"), QStringLiteral("februari"), QStringLiteral("maart"),
        QStringLiteral("april"),   QStringLiteral("mei"),      QStringLiteral("juni"),
        QStringLiteral("juli"),    QStringLiteral("augustus"), QStringLiteral("september"),
        QStringLiteral("oktober"), QStringLiteral("november"), QStringLiteral("december")};

    const QString work = text.simplified().toLower();
    int year = 0, month = 0, day = 0;
    if (const auto m = iso.match(work); m.hasMatch()) {
        year = m.captured(1).toInt();
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
    } else if (const auto m = dayFirst.match(work); m.hasMatch()) {
        day = m.captured(1).toInt();
        month = m.captured(2).toInt();
        year = m.captured(3).toInt();
    } else if (const auto m = named.match(work); m.hasMatch()) {
        const bool dayFirstForm = m.capturedLength(1) > 0;
        const QString name = m.captured(dayFirstForm ? 2 : 4);
        // indexOf() gives -1 for an unknown name, which becomes month 0 and is caught below.
        month = int(months.indexOf(name)) + 1;
        day = m.captured(dayFirstForm ? 1 : 6).toInt();
        year = m.captured(dayFirstForm ? 3 : 5).toInt();
        if (month == 0)
            return text;
    } else {
        return text;
    }
    if (!QDate::isValid(year, month, day))
        return text;
    return QStringLiteral("%1-%2-%3")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

// The rate comes from the table and not from the digits in the code: "RC_NL_21" gives 0. No value
// means an unknown code, which differs from a rate of 0.
std::optional<int> purchaseVatRate(const QString& taxCode) {
    static const std::pair<const char*, int> rates[] = {
        {"INPUT_9", 9},      {"INPUT_21", 21},   {"NO_VAT", 0},     {"COST_VAT_9", 9},
        {"COST_VAT_21", 21}, {"RC_NL_21", 0},    {"RC_NL_9", 0},    {"RC_EU_21", 0},
        {"RC_EU_9", 0},      {"RC_NONEU_21", 0}, {"RC_NONEU_9", 0},
    };
    for (const auto& [code, rate] : rates)
        if (taxCode == QLatin1String(code))
            return rate;
    return std::nullopt;
}

bool reviewVatMatches(std::int64_t netCents, std::int64_t vatCents, const QString& taxCode) {
    const std::optional<int> rate = purchaseVatRate(taxCode);
    if (!rate)
        return false;
    // An amount so large that its VAT does not fit cannot match.
    std::int64_t product = 0;
    if (__builtin_mul_overflow(netCents, std::int64_t(*rate), &product) ||
        __builtin_add_overflow(product, std::int64_t(50), &product))
        return false;
    // For a net amount of zero or more, the added 50 rounds half a cent up: 1050 at 21 gives 22100
    // / 100 = 221. At rate 0 only a VAT of 0 matches.
    return vatCents == product / 100;
}

QString isolateLtr(const QString& text) {
    return l10n::rightToLeft() ? isolateLtrAlways(text) : text;
}

// U+2066 and U+2069 open and close a left-to-right isolate. They become part of the string, so the
// result is for display and not for comparing.
QString isolateLtrAlways(const QString& text) {
    return QChar(0x2066) + text + QChar(0x2069);
}

QString safeFileName(const QString& name, const QString& fallback) {
    constexpr qsizetype kMaxLength = 120;
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        const auto category = c.category();
        const bool unsafe = c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
                            category == QChar::Other_Control || category == QChar::Other_Format ||
                            c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
        out.append(unsafe ? QLatin1Char('_') : c);
    }
    // Trimming follows the replacement, so a line break at either end is already an underscore and
    // stays.
    out = out.trimmed();
    if (out.size() > kMaxLength) {
        const qsizetype dot = out.lastIndexOf(QLatin1Char('.'));
        // A short ending, at most 10 characters with its dot, survives the cut: a 200-character
        // name in ".pdf" keeps its first 116 characters and those 4. A dot in first place starts
        // no extension.
        const qsizetype extension = dot > 0 && out.size() - dot <= 10 ? out.size() - dot : 0;
        qsizetype keep = kMaxLength - extension;
        // Never cut a surrogate pair in two.
        if (keep > 0 && out.at(keep - 1).isHighSurrogate())
            --keep;
        out = out.left(keep) + out.right(extension);
    }
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String(".."))
        return fallback;
    return out;
}

} // namespace kwantel::main
