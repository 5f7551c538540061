/*
 * Turns the JSON that the service sends about automatic processing into sentences, numbers,
 * request bodies and paths. The functions keep no data between calls, so each result depends on
 * its arguments and, for sentences, on the interface language. A status feeds the banner line and
 * the counts of what is missing; its last run feeds the time, the decision labels and the undo
 * body; the answers to a run and an undo become messages. Counts inside sentences pass through
 * countText(), so an odd value is shown as it came.
 */
#include "processing/autopilot.h"

#include "core/api.h"
#include "core/l10n.h"
#include "core/main.h"

#include <QRegularExpression>

#include <QStringList>
#include <algorithm>

namespace kwantel::processing {

QString textForm(const Json& value) {
    if (value.is_string())
        return json::asText(value);
    // Null is caught here because dump() would write it as "null"; true becomes "true" and a list
    // its JSON text.
    return value.is_null() ? QString() : QString::fromStdString(value.dump());
}

QString countText(const Json& value) {
    // Must come before dump(), which would put "null" in the sentence.
    if (value.is_null())
        return QStringLiteral("0");
    if (value.is_string())
        return json::asText(value);
    if (value.is_number_integer() || value.is_number_unsigned())
        return json::display(value);
    if (value.is_number_float() || value.is_boolean())
        return QString::fromStdString(value.dump());
    // A list or an object is no count: its text form says what came.
    return QString::fromStdString(value.dump());
}

namespace {
// A count as the service sent it with its words: Dutch and Arabic take the
// form for the number (the forms hold "%L1", which the plural helper leaves
// for the text as sent); a count that is no whole number takes the form for
// many.
QString countWithWords(const Json& value, l10n::Forms nl, l10n::Forms en, l10n::ArabicForms ar) {
    const QString shown = countText(value);
    bool whole = false;
    const qint64 n = shown.toLongLong(&whole);
    // The number only picks the form, while the text shown is the count as sent. With 1 the Dutch
    // form is "%L1 vraag"; "2.5" is no whole number, so 11 picks the form for many and gives "2.5
    // vragen".
    return l10n::plural(whole ? n : 11, nl, en, ar).arg(shown);
}
} // namespace

int listLength(const Json& j, std::string_view key) {
    return int(json::list(j, key).size());
}

std::int64_t openQuestions(const Json& status) {
    return json::wholeNumber(json::member(status, "questions")).value_or(0);
}

// Gives a reference and not a copy: keep `status` alive and unchanged while using the list.
const Json& missingSuppliers(const Json& status) {
    return json::list(json::member(status, "requests"), "suppliers");
}

int missingStaff(const Json& status) {
    return listLength(json::member(status, "requests"), "staff");
}

QString bannerLine(const Json& status) {
    const std::int64_t q = openQuestions(status);
    // Counts suppliers, not their invoices: two suppliers and one employee give 3, however many
    // invoices are missing.
    const std::int64_t n = std::int64_t(missingSuppliers(status).size()) + missingStaff(status);
    if (q == 0 && n == 0)
        return l10n::tr("Alles is bijgewerkt.", "Everything is up to date.", "كل شيء محدّث.");
    return countWithWords(Json(q), {"%L1 vraag", "%L1 vragen"}, {"%L1 questions"},
                          {"سؤال واحد", "سؤالان", "%L1 أسئلة", "%L1 سؤالًا", "%L1 سؤال"}) +
           QStringLiteral(" · ") +
           countWithWords(Json(n), {"%L1 ding nodig van u", "%L1 dingen nodig van u"},
                          {"%L1 things needed from you"},
                          {"شيء واحد مطلوب منك", "شيئان مطلوبان منك", "%L1 أشياء مطلوبة منك",
                           "%L1 شيئًا مطلوبًا منك", "%L1 شيء مطلوب منك"});
}

double progressShare(std::int64_t done, std::int64_t total) {
    if (total <= 0)
        return 1.0;
    // Converted before dividing, since whole numbers would give 0 for 3 of 4 instead of 0.75. The
    // clamp keeps 12 of 10 at a full bar and a negative count at an empty one.
    return std::clamp(double(done) / double(total), 0.0, 1.0);
}

QString runTime(const Json& at) {
    if (!at.is_string())
        return {};
    const QString text = json::asText(at).trimmed();
    // Anchored at both ends, so a time without an offset does not match and is shown as written.
    // Seconds, their fraction and the colon in the offset may be absent.
    static const QRegularExpression withOffset(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?(Z|[+-]\\d{2}:?\\d{2})$"));
    if (withOffset.match(text).hasMatch()) {
        const QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
        // The pattern lets a month 13 through; parsing refuses it, and the text is then shown as
        // written.
        if (moment.isValid()) {
            const QDateTime utc = moment.toUTC();
            // Shifts the clock digits only; the value still counts as UTC, which is harmless
            // because it is just formatted. In winter "2024-01-15T09:30:00Z" becomes "2024-01-15
            // 10:30".
            return utc.addSecs(main::amsterdamOffsetHours(utc) * 3600)
                .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        }
    }
    // Written as the service's own clock reads it: the date and the minute.
    QString shown = text.left(16);
    // Sixteen characters reach up to the minute: "2024-01-15T09:30:00" becomes "2024-01-15 09:30".
    // A shorter text is kept whole.
    const int t = shown.indexOf(QLatin1Char('T'));
    if (t >= 0)
        shown[t] = QLatin1Char(' ');
    return shown;
}

bool undoable(const Json& decision) {
    const Json& key = json::member(decision, "key");
    // An empty key counts as none. Only a real JSON true marks a decision as undone; an absent
    // member or the text "true" does not.
    return !key.is_null() && !json::display(key).isEmpty() && json::member(decision, "undone") != Json(true);
}

QString decisionLabel(const Json& decision) {
    return textForm(json::member(decision, "label"));
}

// The number 0 is a usable id; an empty text, a fraction or null is not.
bool runHasId(const Json& run) {
    const Json& id = json::member(run, "id");
    return (id.is_string() && !json::asText(id).isEmpty()) || id.is_number_integer() ||
           id.is_number_unsigned();
}

// The id and the key are copied in the JSON type they came in, so a number does not return as
// text.
Json undoBody(const Json& run, const Json& decision) {
    Json body{{"runId", json::member(run, "id")}};
    if (!decision.is_null())
        body["key"] = json::member(decision, "key");
    return body;
}

QString runMessage(const Json& answer) {
    return countWithWords(json::member(answer, "done"), {"%L1 ding verwerkt.", "%L1 dingen verwerkt."},
                          {"%L1 things processed."},
                          {"تمت معالجة شيء واحد.", "تمت معالجة شيئين.", "تمت معالجة %L1 أشياء.",
                           "تمت معالجة %L1 شيئًا.", "تمت معالجة %L1 شيء."}) +
           QLatin1Char(' ') +
           countWithWords(
               json::member(answer, "questions"), {"Nog %L1 vraag.", "Nog %L1 vragen."},
               {"%L1 questions left."},
               {"بقي سؤال واحد.", "بقي سؤالان.", "بقيت %L1 أسئلة.", "بقي %L1 سؤالًا.", "بقي %L1 سؤال."});
}

QString undoMessage(const Json& answer) {
    const QString undone = countText(json::member(answer, "undone"));
    const int failed = listLength(answer, "failed");
    if (failed == 0)
        return l10n::tr("%1 teruggedraaid.", "%1 undone.", "تم التراجع عن %1.").arg(undone);
    // Both values go in through one arg() call, so a "%2" inside the first is not taken for a
    // place to fill.
    return l10n::tr("%1 teruggedraaid, %2 mislukt.", "%1 undone, %2 failed.", "تم التراجع عن %1، وفشل %2.")
        .arg(undone, QString::number(failed));
}

// Spaces around a text id are cut, so one of only spaces is empty too, as are null and fractions.
QString employeeId(const Json& question) {
    const Json& id = json::path(question, {"facts", "employeeId"});
    if (id.is_string())
        return json::asText(id).trimmed();
    if (id.is_number_integer() || id.is_number_unsigned())
        return json::display(id);
    return {};
}

QString invitePath(const QString& orgId, const QString& id) {
    return Api::organizationPath(orgId) + QStringLiteral("/staff/employees/") + Api::segment(id) +
           QStringLiteral("/portal-invite");
}

namespace {
QString processingDates(const Json& supplier) {
    QStringList dates;
    for (const Json& d : json::list(supplier, "dates"))
        dates.append(textForm(d));
    return dates.join(QStringLiteral(", "));
}
} // namespace

QString supplierLine(const Json& supplier) {
    // The dates keep their order in a right-to-left interface.
    return main::isolateLtr(countText(json::member(supplier, "count")) + QStringLiteral("×")) +
           QStringLiteral(" · ") + main::isolateLtr(processingDates(supplier));
}

QString missingInvoicesText(const Json& suppliers) {
    QStringList lines{l10n::tr("Ontbrekende facturen:", "Missing invoices:", "الفواتير الناقصة:")};
    // One line for each supplier; with an empty list only the heading remains.
    for (const Json& s : suppliers) {
        lines.append(QStringLiteral("- %1: %2× %3 (%4)")
                         .arg(textForm(json::member(s, "supplier")), countText(json::member(s, "count")),
                              main::euro(json::member(s, "totalCents")), processingDates(s)));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace kwantel::processing
