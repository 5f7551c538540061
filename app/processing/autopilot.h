#pragma once
// The automatic processing as the service reports it: the status of the
// books (open questions, what is needed from the user, how far documents and
// bank lines got, the last run with its decisions), and the texts made from
// it. Everything here reads service JSON and nothing else.
#include "core/json.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <string_view>

namespace kwantel::processing {

// A value of the service shown as text: a text as it is, nothing for null,
// anything else in its JSON form.
QString textForm(const Json& value);
// A count as the service sent it, for a sentence: its text form, and "0"
// when it is absent or null (never "null").
QString countText(const Json& value);
// The length of the list member `key`; 0 when it is absent or no list.
int listLength(const Json& j, std::string_view key);

// The open questions of a status: its whole number "questions", else 0.
std::int64_t openQuestions(const Json& status);
// The missing-invoice suppliers and the employees whose details are missing.
const Json& missingSuppliers(const Json& status);
int missingStaff(const Json& status);
// The card's line: "{q} questions · {n} things needed from you", or
// "Everything is up to date." when both are 0.
QString bannerLine(const Json& status);

// A progress row's share, 0 to 1: done ÷ total, full when total is 0.
double progressShare(std::int64_t done, std::int64_t total);

// The time of a run to the minute. A time with an offset ("Z", "+01:00") is
// shown in Dutch civil time; one without is shown as written. Empty for an
// absent or unreadable time. `at` is the service's value.
QString runTime(const Json& at);

// Whether `decision` can be undone on its own (it has a key and is not
// undone yet).
bool undoable(const Json& decision);
// The decision in words; a value that is not text in its text form.
QString decisionLabel(const Json& decision);
// Whether a run can be sent back at all: it has an id to name it by.
bool runHasId(const Json& run);
// The body of an undo: the run's id, and the decision's key when one
// decision is undone (`decision` null: the whole run).
Json undoBody(const Json& run, const Json& decision);

// "{done} things processed. {questions} questions left."
QString runMessage(const Json& answer);
// "{undone} undone." or "{undone} undone, {f} failed."
QString undoMessage(const Json& answer);

// The employee id of an employee-details question as one path segment's
// text; empty when the question names none (then nothing is sent).
QString employeeId(const Json& question);

// The path of the portal invitation of employee `id` (one path segment).
QString invitePath(const QString& orgId, const QString& id);

// The text that asks suppliers for their missing invoices, lines joined by
// "\n" without one at the end.
QString missingInvoicesText(const Json& suppliers);
// "{count}× · {dates}" of one supplier.
QString supplierLine(const Json& supplier);

} // namespace kwantel::processing
