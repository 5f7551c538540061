#include "core/main.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>

namespace kwantel::main {

QString euro(std::int64_t cents) {
    const bool negative = cents < 0;
    // Magnitude as unsigned so that the smallest 64-bit value stays exact.
    const std::uint64_t magnitude = negative ? std::uint64_t(0) - std::uint64_t(cents) : std::uint64_t(cents);
    return QStringLiteral("%1€%2,%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(static_cast<unsigned>(magnitude % 100), 2, 10, QLatin1Char('0'));
}

QString euro(const Json& value) {
    QString printed;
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
    const qlonglong magnitude = m.captured(2).toLongLong(&ok);
    if (!ok)
        return QStringLiteral("—");
    return euro(m.captured(1) == QLatin1String("-") ? -magnitude : magnitude);
}

namespace {
// 01:00 UTC on the last Sunday of `month` in `year`.
QDateTime lastSundayOneUtc(int year, int month) {
    const QDate last = QDate(year, month, 1).addMonths(1).addDays(-1);
    const QDate sunday = last.addDays(-(last.dayOfWeek() % 7));
    return QDateTime(sunday, QTime(1, 0), Qt::UTC);
}
} // namespace

int amsterdamOffsetHours(const QDateTime& nowUtc) {
    const QDateTime now = nowUtc.toUTC();
    const int year = now.date().year();
    return (lastSundayOneUtc(year, 3) <= now && now < lastSundayOneUtc(year, 10)) ? 2 : 1;
}

QString amsterdamToday(const QDateTime& nowUtc) {
    const QDateTime now = nowUtc.toUTC();
    return now.addSecs(amsterdamOffsetHours(now) * 3600).date().toString(Qt::ISODate);
}

QString amsterdamToday() { return amsterdamToday(QDateTime::currentDateTimeUtc()); }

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
    if (text.contains(QChar(0)))
        return false;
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
    return !doctype.match(text).hasMatch();
}

bool acceptableCsv(const QByteArray& bytes) {
    for (char c : bytes) {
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

bool supportedHandoverFile(const QByteArray& bytes, const QString& fileName, const QString& kind) {
    const QString lower = fileName.toLower();
    const qint64 size = bytes.size();
    if (allowsXmlEvidence(kind) && lower.endsWith(QLatin1String(".xml")) && size >= 1 &&
        size <= kMaxEvidenceBytes)
        return acceptableXml(bytes);
    if (allowsCsvEvidence(kind) && lower.endsWith(QLatin1String(".csv")) && size >= 1 &&
        size <= kMaxCsvEvidenceBytes)
        return acceptableCsv(bytes);
    if (size < 8)
        return false;
    return startsWith(bytes, {37, 80, 68, 70, 45}) || startsWith(bytes, {137, 80, 78, 71, 13, 10, 26, 10}) ||
           startsWith(bytes, {255, 216, 255});
}

} // namespace kwantel::main
