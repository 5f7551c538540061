/*
 * Turns today's date in Amsterdam into the range a date field accepts, with a message in three
 * languages for each end. The day is read once per call of limit and the first day derived from
 * it, so both ends and both messages speak of the same day even when midnight passes meanwhile.
 */
#include "core/invoice_dates.h"

#include "core/date_field.h"
#include "core/l10n.h"
#include "core/main.h"

namespace kwantel::invoice_dates {

namespace {
constexpr int kInvoiceYearsBack = 10;

QString invoiceDayText(const QDate& day) {
    return main::isolateLtr(day.toString(QStringLiteral("yyyy-MM-dd")));
}
} // namespace

QDate earliest(const QDate& today) {
    // Only the year of today counts: 2026-03-15 and 2026-12-31 both give 2016-01-01.
    return QDate(today.year() - kInvoiceYearsBack, 1, 1);
}

QDate today() {
    return QDate::fromString(main::amsterdamToday(), Qt::ISODate);
}

void limit(DateField& field) {
    const QDate last = today();
    const QDate first = earliest(last);
    field.setRange(first, last);
    // Each message keeps a copy of its day, since first and last are gone once limit returns, and
    // is put together when it is called.
    field.setRangeMessages(
        [first] {
            return l10n::tr(
                       QStringLiteral("Een factuurdatum ligt hoogstens tien jaar terug: kies een datum "
                                      "vanaf %1."),
                       QStringLiteral("An invoice date lies at most ten years back: choose a date from %1."),
                       QStringLiteral("لا يعود تاريخ الفاتورة أكثر من عشر سنوات: اختر تاريخًا من %1."))
                .arg(invoiceDayText(first));
        },
        [last] {
            return l10n::tr(QStringLiteral("Een factuurdatum ligt niet na vandaag (%1)."),
                            QStringLiteral("An invoice date cannot be after today (%1)."),
                            QStringLiteral("لا يمكن أن يكون تاريخ الفاتورة بعد اليوم (%1)."))
                .arg(invoiceDayText(last));
        });
}

} // namespace kwantel::invoice_dates
