#pragma once
// The days a purchase invoice may carry, wherever one is typed before it is
// booked (the review of an uploaded invoice, the question that books a
// document): none after today in Dutch civil time, since the invoice is in
// hand already, and none before the first of January ten years back, which
// is a typo or a misreading ("1926" for "2026") rather than an invoice still
// to book.
#include <QDate>

namespace kwantel {

class DateField;

namespace invoice_dates {

// The first day an invoice may carry when it is `today`.
QDate earliest(const QDate& today);
// Today in Dutch civil time.
QDate today();
// Gives `field` the range of today with its messages. Called again just
// before the field is read, so that a form left open over midnight follows
// the day.
void limit(DateField& field);

} // namespace invoice_dates
} // namespace kwantel
