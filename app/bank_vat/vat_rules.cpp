/*
 * Works out what the VAT pages show, from JSON values and dates, with no state but one constant
 * table. For the guide, boxes() gives the order, boxShown() the choice and boxChips() the texts;
 * the last two read values through euros(), so the test for use and the text shown agree. The
 * remaining functions stand alone: dates for the filings, cents as text, the share of the KOR
 * limit and the chips of a correction.
 */
#include "bank_vat/vat_rules.h"

#include "core/l10n.h"

#include <algorithm>

namespace kwantel::vat {

// Built on the first call and kept until the program ends, so references to the table and its
// entries stay valid. The guide shows its cards in this order.
const QList<Box>& boxes() {
    static const QList<Box> table{
        {"1a", "Leveringen/diensten belast met hoog tarief (21%)", "Sales at the standard rate (21%)",
         "المبيعات بالسعر القياسي (21%)"},
        {"1b", "Leveringen/diensten belast met laag tarief (9%)", "Sales at the reduced rate (9%)",
         "المبيعات بالسعر المخفض (9%)"},
        {"1c", "Leveringen/diensten belast met overige tarieven, behalve 0%", "Sales at other rates (not 0%)",
         "المبيعات بأسعار أخرى (غير 0%)"},
        {"1d", "Privégebruik", "Private use", "الاستخدام الخاص"},
        {"1e", "Leveringen/diensten belast met 0% of niet bij u belast", "Sales at 0% or not taxed with you",
         "المبيعات بنسبة 0% أو غير الخاضعة للضريبة لديك"},
        {"2a", "Leveringen/diensten waarbij de btw naar u is verlegd",
         "Supplies with VAT reverse-charged to you", "التوريدات التي نُقلت ضريبتها إليك"},
        {"3a", "Leveringen naar landen buiten de EU (uitvoer)", "Exports outside the EU",
         "الصادرات إلى خارج الاتحاد الأوروبي"},
        {"3b", "Leveringen naar of diensten in landen binnen de EU", "Supplies to EU countries",
         "التوريدات إلى دول الاتحاد الأوروبي"},
        {"4a", "Leveringen/diensten uit landen buiten de EU", "Purchases from outside the EU",
         "المشتريات من خارج الاتحاد الأوروبي"},
        {"4b", "Leveringen/diensten uit landen binnen de EU", "Purchases from EU countries",
         "المشتريات من دول الاتحاد الأوروبي"},
        {"5b", "Voorbelasting", "Input VAT", "ضريبة المدخلات"},
    };
    return table;
}

QString boxLabel(const Box& box) {
    return l10n::tr(box.nl, box.en, box.ar);
}

// A string is passed on untouched; other types give their JSON text, so 1250 becomes "1250" and
// 12.5 becomes "12.5".
QString euros(const Json& value) {
    if (value.is_null())
        return QStringLiteral("0");
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string&>());
    return QString::fromStdString(value.dump());
}

// The comparison is on text: the number 0 and the string "0" are both unused, while "0.00" counts
// as used.
bool used(const Json& value) {
    return !value.is_null() && euros(value) != QLatin1String("0");
}

bool boxShown(const Json& value) {
    if (!value.is_object())
        return used(value);
    // One used member is enough: base "0" with vat "210" is shown. An empty object is not, as
    // there is nothing to find.
    return std::any_of(value.begin(), value.end(), [](const Json& v) { return used(v); });
}

QList<Chip> boxChips(const Json& value) {
    const QString vatCaption = l10n::tr("Btw", "VAT", "الضريبة");
    if (!value.is_object())
        return {{vatCaption, euros(value)}};
    // The base chip is there even when the key is absent, and then reads "0". The VAT chip depends
    // on the key alone, so a null "vat" also gives a chip with "0".
    QList<Chip> chips{{l10n::tr("Omzet", "Amount", "المبلغ"), euros(json::member(value, "base"))}};
    if (value.contains("vat"))
        chips.append({vatCaption, euros(value.at("vat"))});
    return chips;
}

bool needsIcpNote(const Json& boxesValue) {
    const Json& box = json::member(boxesValue, "3b");
    return box.is_object() && boxShown(box);
}

// Integer division finds the quarter. In May, (5 - 1) / 3 * 3 is 3, which gives 15 March; in
// February it is 0, which stands for December of the year before.
QDate lastQuarterDate(const QDate& today) {
    int year = today.year();
    int month = (today.month() - 1) / 3 * 3;
    if (month == 0) {
        month = 12;
        --year;
    }
    return QDate(year, month, 15);
}

QList<QDate> korStartDates(const QDate& today) {
    // Counting starts from the first of the month because addMonths() shortens a day that the
    // target month lacks. From November the list runs to 1 April.
    const QDate first(today.year(), today.month(), 1);
    QList<QDate> dates;
    for (int i = 0; i < 6; ++i)
        dates.append(first.addMonths(i));
    return dates;
}

QString decimalEuros(const Json& cents) {
    const std::int64_t value = json::wholeNumber(cents, json::Blanks::Allowed).value_or(0);
    const bool negative = value < 0;
    // Negated as an unsigned number, since the smallest 64-bit value has no positive counterpart.
    // The sign is written apart from the digits: -50 gives "-0.50" and -1205 gives "-12.05".
    const std::uint64_t magnitude = negative ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(static_cast<unsigned>(magnitude % 100), 2, 10, QLatin1Char('0'));
}

double korShare(const Json& turnoverCents, const Json& limitCents) {
    const double turnover = double(json::wholeNumber(turnoverCents, json::Blanks::Allowed).value_or(0));
    const double limit = double(json::wholeNumber(limitCents, json::Blanks::Allowed).value_or(1));
    // Keeps the division from meeting zero. Otherwise 1500000 over 2000000 gives 0.75, and a
    // negative turnover is raised to 0.
    if (limit <= 0)
        return 1.0;
    return std::clamp(turnover / limit, 0.0, 1.0);
}

QList<Chip> correctionChips(const Json& diff) {
    QList<Chip> chips;
    if (!diff.is_object())
        return chips;
    for (auto it = diff.begin(); it != diff.end(); ++it) {
        const Json& entry = it.value();
        const Json& vatValue = json::member(entry, "vat");
        const Json& shown = vatValue.is_null() ? json::member(entry, "base") : vatValue;
        // An entry that is no object is shown itself: {"1a": {"vat": 210}, "5b": -40} gives a chip
        // 1a from 210 and a chip 5b from -40.
        chips.append({QString::fromStdString(it.key()),
                      entry.is_object() ? json::display(shown) : json::display(entry)});
    }
    return chips;
}

} // namespace kwantel::vat
