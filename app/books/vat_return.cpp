/*
 * Turns the service's JSON answer for one VAT quarter into a VatReturn and supplies the label of
 * each box. Reading is tolerant: a value of the wrong type leaves its own figure empty and the
 * rest of the record is still read. The look-ups then scan the lists that the reader filled, in
 * answer order.
 */
#include "books/vat_return.h"

#include "core/l10n.h"

namespace kwantel {

namespace {

// A figure as the service wrote it: a number in its own text, a text as it
// is; anything else (null, an object, a list, a flag) counts as missing.
std::optional<QString> figure(const Json& v) {
    if (v.is_number() || v.is_string())
        return json::display(v);
    return std::nullopt;
}

} // namespace

VatBox VatReturn::box(const QString& code) const {
    // The first entry with this code wins. An absent code gives a box with `present` false, which
    // tells it apart from a box sent as null: that one has `present` true and no figures.
    for (const auto& [c, b] : boxes)
        if (c == code)
            return b;
    return {};
}

std::optional<std::int64_t> VatReturn::centsOf(const QString& code) const {
    for (const auto& [c, v] : cents)
        if (c == code)
            return v;
    return std::nullopt;
}

VatReturn readVatReturn(const Json& j) {
    VatReturn r;
    if (!j.is_object())
        return r;
    // Kept whole before any member is read, so members that are skipped below are still handed on.
    r.raw = j;
    for (const auto& [code, value] : json::object(j, "boxes").items()) {
        VatBox b;
        b.present = true;
        if (value.is_object()) {
            b.isObject = true;
            b.base = figure(json::member(value, "base"));
            b.vat = figure(json::member(value, "vat"));
        } else {
            // A plain amount is stored as the VAT and leaves `base` empty: "5b": 210 gives vat
            // "210", no base and `isObject` false.
            b.vat = figure(value);
        }
        r.boxes.append({QString::fromStdString(code), b});
    }
    r.start = json::text(j, "start");
    r.end = json::text(j, "end");
    // Only a text sets the deadline; with null it stays without a value instead of becoming an
    // empty text.
    if (const Json& d = json::member(j, "deadline"); d.is_string())
        r.deadline = json::asText(d);
    r.status = json::text(j, "status");
    r.label = json::text(j, "label");
    for (const auto& [code, value] : json::object(j, "cents").items()) {
        // Numbers only; one past the 64-bit range is left out like any other.
        if (value.is_number_integer())
            if (const auto cents = json::wholeNumber(value))
                r.cents.append({QString::fromStdString(code), *cents});
    }
    return r;
}

const QList<VatBoxLabel>& vatBoxTable() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<VatBoxLabel> table = {
        {"1a", "Leveringen/diensten belast met hoog tarief", "Supplies taxed at the standard rate",
         "توريدات خاضعة للسعر العادي"},
        {"1b", "Leveringen/diensten belast met laag tarief", "Supplies taxed at the reduced rate",
         "توريدات خاضعة للسعر المخفّض"},
        {"1c", "Overige tarieven", "Other rates", "أسعار أخرى"},
        {"1d", "Privégebruik", "Private use", "الاستخدام الخاص"},
        {"1e", "Belast met 0% of niet bij u belast", "Taxed at 0% or not taxed with you",
         "خاضعة لنسبة 0% أو غير خاضعة لديك"},
        {"2a", "Verlegd naar u", "Reverse-charged to you", "محوّلة إليك (احتساب عكسي)"},
        {"3a", "Leveringen naar landen buiten de EU", "Supplies outside the EU",
         "توريدات خارج الاتحاد الأوروبي"},
        {"3b", "Leveringen naar landen binnen de EU", "Supplies to EU countries",
         "توريدات إلى دول الاتحاد الأوروبي"},
        {"4a", "Inkopen uit landen buiten de EU", "Purchases from outside the EU",
         "مشتريات من خارج الاتحاد الأوروبي"},
        {"4b", "Inkopen uit landen binnen de EU", "Purchases from EU countries",
         "مشتريات من دول الاتحاد الأوروبي"},
        {"5a", "Verschuldigde omzetbelasting", "VAT due", "الضريبة المستحقة"},
        {"5b", "Voorbelasting", "Input VAT", "ضريبة المدخلات"},
        {"5g", "Totaal te betalen / terug te vragen", "Total to pay / reclaim", "الإجمالي للدفع / للاسترداد"},
    };
    return table;
}

QString vatBoxLabel(const QString& code) {
    // The comparison is case-sensitive: "1a" finds its row, while "1A" finds none and comes back
    // unchanged.
    for (const auto& row : vatBoxTable())
        if (code == QLatin1String(row.code))
            return l10n::tr(row.nl, row.en, row.ar);
    return code;
}

} // namespace kwantel
