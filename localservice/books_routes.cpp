// The books of a period, the statements' trial balance and the VAT return
// of a quarter, all generated from the demo books.
#include "books_area.h"
#include "books_data.h"
#include "records_area.h"
#include "router.h"
#include "state.h"

namespace localservice {

namespace {

// A missing parameter reads as an empty string, which parses to an invalid date, so absent and
// malformed days both end in the same 400.
QDate dayParam(const Call& call, const char* name) {
    const QDate d =
        QDate::fromString(call.request.query.queryItemValue(QString::fromLatin1(name)), Qt::ISODate);
    if (!d.isValid())
        throw ApiError{400, "INVALID_PERIOD"};
    return d;
}

books::Books booksOf(Call& call) {
    return books::booksOf(call.state, call.organization().at("id").get<std::int64_t>());
}

// Any period the period control can choose.
std::pair<QDate, QDate> period(Call& call) {
    QDate from = dayParam(call, "from");
    QDate to = dayParam(call, "to");
    if (!books::periodAnswered(from, to))
        throw ApiError{400, "INVALID_PERIOD"};
    return {from, to};
}

// Everything a book's answer is made from: the route, the period and the
// books' inputs (a booked bank line or a posted chat invoice changes it).
QByteArray inputsOf(const char* route, const books::Books& b, QDate from, QDate to) {
    // One list keeps the answers of several routes, so the route name must be part of the key:
    // without it, bank lines could be answered with purchase invoices of the same period. Anything
    // else a prepared book comes to depend on has to be added here too.
    return QByteArray(route) + '|' + from.toString(Qt::ISODate).toLatin1() + '|' +
           to.toString(Qt::ISODate).toLatin1() + '|' + QByteArray::fromStdString(books::inputsKey(b));
}

// A large book's answer, prepared once for its inputs.
template <typename Make> httpkit::Response preparedBook(Call& call, const char* route, Make make) {
    // The books are put together on every request because the key needs their inputs; a hit saves
    // only the make call and the JSON dump. The lambda may capture by reference since prepared
    // runs it, if at all, before returning.
    auto [from, to] = period(call);
    const books::Books b = booksOf(call);
    return httpkit::Response::json(call.area<BooksArea>().prepared(
        inputsOf(route, b, from, to), [&] { return dumpJson(make(b, from, to)); }));
}

} // namespace

// Keeps the answers in order of last use, newest first. On a miss, build runs before the list
// changes, so a build that throws leaves nothing stored.
QByteArray BooksArea::prepared(const QByteArray& inputs, const std::function<QByteArray()>& build) {
    for (qsizetype i = 0; i < prepared_.size(); ++i)
        if (prepared_.at(i).first == inputs) {
            // With A, B, C kept, a hit on C leaves C, A, B, so B is now the first to be dropped.
            prepared_.move(i, 0);
            return prepared_.first().second;
        }
    prepared_.prepend({inputs, build()});
    while (prepared_.size() > kPreparedKept)
        prepared_.removeLast();
    return prepared_.first().second;
}

void BooksArea::addRoutes(Router& router) {
    router.get("/organizations/{orgId}/books/purchase-invoices",
               [](Call& call) { return preparedBook(call, "purchase-invoices", books::purchaseInvoices); });
    router.get("/organizations/{orgId}/books/bank-lines",
               [](Call& call) { return preparedBook(call, "bank-lines", books::bankLines); });
    router.get("/organizations/{orgId}/sales-days", [](Call& call) {
        // Without a period: the last 30 days.
        const auto& query = call.request.query;
        // The default applies only when both days are absent; with just one given, period refuses
        // the request.
        if (!query.hasQueryItem(QStringLiteral("from")) && !query.hasQueryItem(QStringLiteral("to"))) {
            const books::Books b = booksOf(call);
            // The upper bound is exclusive, hence tomorrow: on 31 March this asks for 1 March up
            // to, not including, 1 April.
            return ok(books::salesDays(b, b.today.addDays(-30), b.today.addDays(1)));
        }
        auto [from, to] = period(call);
        return ok(books::salesDays(booksOf(call), from, to));
    });
    router.get("/organizations/{orgId}/books/trial-balance", [](Call& call) {
        auto [from, to] = period(call);
        return ok(books::trialBalance(booksOf(call), from, to));
    });
    router.get("/organizations/{orgId}/books/accounts/{code}", [](Call& call) {
        auto [from, to] = period(call);
        return ok(books::accountLines(booksOf(call), toStd(call.param("code")), from, to));
    });
    router.get("/organizations/{orgId}/books/journals", [](Call& call) {
        auto [from, to] = period(call);
        return ok(books::journals(booksOf(call), from, to));
    });
    router.get("/organizations/{orgId}/vat/{day}", [](Call& call) {
        const QDate day = QDate::fromString(call.param("day"), Qt::ISODate);
        if (!day.isValid())
            return error(400, "INVALID_DATE");
        const books::Books b = booksOf(call);
        Json vat = books::vatReturn(b, day);
        // Runs before the answer is made from vat, so that anything it sets there is sent along.
        call.area<RecordsArea>().markFiling(b.orgId, vat, b.today);
        return ok(vat);
    });
}

} // namespace localservice
