/*
 * Checks calendar dates and builds the letter that asks for the bookkeeping up to the day before a
 * switch to Kwantel. The letter function takes the first day, derives the day before through the
 * date helper, and that helper runs the strict check first, so a malformed date throws a Failure
 * before any text is put together. Nothing is kept between calls except the compiled date pattern.
 */
#include "handover/request_letter.h"

#include "core/errors.h"

#include <QDate>
#include <QRegularExpression>

namespace kwantel::main {

bool isStrictDate(const QString& date) {
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!shape.match(date).hasMatch())
        return false;
    // QDate refuses a day that does not exist instead of rolling it over.
    const QDate day = QDate::fromString(date, Qt::ISODate);
    // Formatting the day back and comparing catches what the pattern lets through, such as a
    // trailing newline, which "$" tolerates. 2023-02-29 has the right shape but is not a valid
    // day.
    return day.isValid() && day.toString(Qt::ISODate) == date;
}

// Crosses month and year ends: 2025-01-01 gives 2024-12-31, and 2024-03-01 gives 2024-02-29.
QString dayBefore(const QString& date) {
    if (!isStrictDate(date))
        throw Failure([date] {
            // The isolate characters U+2068 and U+2069 keep the date from being reordered inside
            // right-to-left Arabic text.
            return l10n::tr("Ongeldige datum: ", "Not a valid date: ", "تاريخ غير صالح: ") + QChar(0x2068) +
                   date + QChar(0x2069);
        });
    // Calendar arithmetic: no time of day, so no daylight-saving change.
    return QDate::fromString(date, Qt::ISODate).addDays(-1).toString(Qt::ISODate);
}

QString accountantRequestText(const QString& date, AppLanguage language) {
    const QString before = dayBefore(date);
    switch (language) {
    case AppLanguage::ar:
        return QStringLiteral("مرحباً، سنبدأ استخدام Kwantel بتاريخ ") + date +
               QStringLiteral(". يرجى إرسال دفتر الأستاذ بكل القيود حتى ") + before +
               QStringLiteral("، مع الحركات المفصلة لفترة ضريبة BTW الجارية. ونحتاج قائمة فواتير الموردين "
                              "والعملاء غير المدفوعة بتاريخ ") +
               before +
               QStringLiteral(". إذا لم تُرسل إيصالات استلام إقرارات BTW السابقة، يرجى إرفاقها. تكفي الملفات "
                              "الأصلية كما هي؛ لا حاجة لإعادة إدخال الفواتير القديمة. شكراً.");
    case AppLanguage::en:
        return QStringLiteral("Hello, we are moving to Kwantel on ") + date +
               QStringLiteral(". Please send the general ledger with all entries through ") + before +
               QStringLiteral(
                   ", plus the detailed movements for the current VAT period. Please also send the "
                   "list of unpaid supplier and customer invoices as of ") +
               before +
               QStringLiteral(
                   ". Include receipts for earlier VAT return submissions if they have not already "
                   "been sent. The original files are enough; old invoices do not need to be entered "
                   "again. Thank you.");
    // Dutch leaves the switch for the return below, which also serves as the fallback for a value
    // without a case.
    case AppLanguage::nl:
        break;
    }
    return QStringLiteral("Goedendag, wij stappen op ") + date +
           QStringLiteral(" over naar Kwantel. Wilt u ons het grootboek met alle boekingen tot en met ") +
           before +
           QStringLiteral(
               " sturen, plus de gedetailleerde mutaties van het lopende btw-tijdvak? Graag ook de "
               "lijst met openstaande leveranciers- en klantfacturen per ") +
           before +
           QStringLiteral(
               ". Voeg ontvangstbevestigingen van eerdere btw-aangiften toe als die nog niet zijn "
               "meegestuurd. De originele bestanden zijn voldoende; oude facturen hoeven niet opnieuw "
               "te worden ingevoerd. Dank u.");
}

} // namespace kwantel::main
