#pragma once
// Open bank lines, the service's booking suggestions and the lists a booking
// refers to, decoded once per load; the labels of the booking categories and
// cost types; and the rules of booking: which suggestions are certain, which
// categories the booking sheet offers, what a booking sends.
#include "core/json.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace kwantel::bank {

// The label of a bank booking category in the current language; the code
// itself for a code without one.
QString bankCategoryLabel(const QString& code);
// The label of a cost type; every unknown code is "Bank and payment costs".
QString expenseLabel(const QString& code);
// The cost types that the booking sheet offers, in this order.
const QStringList& expenseCodes();

struct Suggestion {
    QString category;
    QString confidence;
    std::optional<QString> invoiceId;
    std::optional<QString> expenseCode;
    std::optional<QString> partnerId;
    std::optional<QString> employeeId;
};

struct Transaction {
    QString id;
    QString counterparty;
    QString description;
    QString bookingDate;                     // as sent
    std::optional<std::int64_t> amountCents; // none when it does not read as whole cents
    bool bookingBlocked = false;
    std::optional<Suggestion> suggestion; // none when the line has no suggestion map

    // The counterparty when it is not blank, else the description.
    QString title() const;
    // The date part of the booking date (before the first "T").
    QString date() const;
    // The amount in the usual money form ("—" when unreadable).
    QString amountText() const;
    // Money going out (a negative amount; an unreadable one counts as 0).
    bool outgoing() const { return amountCents.value_or(0) < 0; }
    // Not blocked and a suggestion of "high" confidence.
    bool sure() const;
};

struct Person {
    QString id;
    QString fullName;
};

struct OpenInvoice {
    QString id;
    QString supplier;
    QString invoiceNumber;
    Json remainingCents;
};

struct MissingGroup {
    QString counterparty;
    QString count;
    QStringList dates;
    Json totalCents;
};

// The elements of a list answer as objects. Throws a Failure when the
// answer is no list or one of its elements is no object: a list is taken
// whole or not at all.
const Json& objectList(const Json& answer);

QList<Transaction> transactions(const Json& answer);
QList<Person> people(const Json& answer);
// Employees without the ones still in DRAFT (not yet hired).
QList<Person> hiredEmployees(const Json& answer);
QList<OpenInvoice> openInvoices(const Json& answer);
QList<MissingGroup> missingGroups(const Json& answer);

// The lists the suggestion line and the booking sheet refer to, with fast
// look-ups by id.
class Directory {
  public:
    Directory() = default;
    Directory(QList<Person> partners, QList<Person> employees, QList<OpenInvoice> invoices);

    const QList<Person>& partners() const { return partners_; }
    const QList<Person>& employees() const { return employees_; }
    const QList<OpenInvoice>& invoices() const { return invoices_; }

    std::optional<QString> partnerName(const QString& id) const;
    std::optional<QString> employeeName(const QString& id) const;
    const OpenInvoice* invoice(const QString& id) const;

    // The one-line description of a suggestion: the category's label, the
    // partner's or else the employee's name, the invoice's supplier and
    // number, and for EXPENSE the cost type, joined by " · ".
    QString suggestionText(const Suggestion& suggestion) const;

  private:
    QList<Person> partners_;
    QList<Person> employees_;
    QList<OpenInvoice> invoices_;
    QHash<QString, qsizetype> partnerIndex_;
    QHash<QString, qsizetype> employeeIndex_;
    QHash<QString, qsizetype> invoiceIndex_;
};

// What one booking sends.
struct Choice {
    QString category;
    std::optional<QString> invoiceId;
    std::optional<QString> expenseCode;
    std::optional<QString> partnerId;
    std::optional<QString> employeeId;

    // The booking's body: the category, then each of invoiceId, expenseCode,
    // partnerId and employeeId that is set.
    Json body() const;
    // A suggestion taken whole, as the run of certain bookings sends it.
    static Choice fromSuggestion(const Suggestion& suggestion);
};

// The categories the booking sheet offers: the outgoing or the incoming
// ones, and the current one at the end when it is in neither.
QStringList sheetCategories(bool outgoing, const std::optional<QString>& category);
bool categoryUsesInvoice(const QString& category);
bool categoryUsesExpense(const QString& category);
bool categoryUsesPartner(const QString& category);
bool categoryUsesEmployee(const QString& category);
// Whether the sheet's Book button may be pressed.
bool sheetReady(const std::optional<QString>& category, const std::optional<QString>& invoiceId);
// The sheet's choice: only the keys that the category uses.
Choice sheetChoice(const QString& category, const std::optional<QString>& invoiceId,
                   const QString& expenseCode, const std::optional<QString>& partnerId,
                   const std::optional<QString>& employeeId);

// The shared list of payments without an invoice or receipt.
QString missingShareText(const QList<MissingGroup>& groups);

} // namespace kwantel::bank
