#pragma once
// The days an invoice date may carry, as the forms that take one (the
// review of an uploaded invoice, the question that books a document) must
// show them: from the first of January ten years back up to today, with
// their messages in English.
#include "core/invoice_dates.h"

#include <QDate>
#include <QString>

namespace testing {

struct InvoiceDateEdges {
    QDate today = kwantel::invoice_dates::today();
    QDate first = QDate(today.year() - 10, 1, 1);

    static QString iso(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }
    QString tooLate() const {
        return QStringLiteral("An invoice date cannot be after today (%1).").arg(iso(today));
    }
    QString tooEarly() const {
        return QStringLiteral("An invoice date lies at most ten years back: choose a date from %1.")
            .arg(iso(first));
    }
};

} // namespace testing
