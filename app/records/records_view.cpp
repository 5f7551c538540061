/*
 * Turns the server's JSON answers into the rows, counts and texts of the records overview. A
 * section key selects the request path and, for invoices and refunds, the members and wording to
 * use. The row builders share objectRows(), which skips entries that are not objects, and most
 * lists are cut to `kListedRows` by one helper. Nothing here keeps state between calls; labels are
 * translated when rows are built, so rows must be built again after a language change.
 */
#include "records/records_view.h"

#include "core/l10n.h"
#include "core/main.h"
#include "documents/archive.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <functional>

namespace kwantel::records {

namespace {

const QString kRecordsDash = QStringLiteral("—");
const QString kRecordsJoin = QStringLiteral(" · ");

// A text member, "—" when absent or empty.
QString recordsTextOrDash(const Json& row, std::string_view key) {
    const QString value = json::display(json::member(row, key));
    // Trimming only serves the test: text of nothing but spaces becomes a dash, other text is
    // returned with its spaces.
    return value.trimmed().isEmpty() ? kRecordsDash : value;
}

// The integer that the value's text form spells; 0 when it spells none.
std::int64_t recordsSpelledCents(const Json& value) {
    return json::wholeNumber(value).value_or(0);
}

// A booking date, or a time with its offset, as the Dutch calendar day.
QString recordsBookingDay(const QString& text) {
    // A plain date has no time to convert and is returned as it is, as is text that does not parse
    // below.
    if (!text.contains(QLatin1Char('T')))
        return text;
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return text;
    // Without an offset Qt reads the time as local to this computer. Converting that could move
    // the day depending on the computer's zone, so the written date is kept.
    if (time.timeSpec() == Qt::LocalTime)
        return text.left(text.indexOf(QLatin1Char('T')));
    // Late evening in UTC can be the next day in the Netherlands: 22:30 UTC on 30 June is 00:30 on
    // 1 July.
    return main::amsterdamToday(time.toUTC());
}

QList<Row> recordsFirstRows(const Json& answer, const std::function<Row(const Json&)>& make) {
    QList<Row> rows;
    for (const Json* row : objectRows(answer)) {
        // Entries that are not objects were already dropped, so they do not use up the limit.
        // `make` runs only for rows that are kept.
        if (rows.size() == kListedRows)
            break;
        rows.append(make(*row));
    }
    return rows;
}

} // namespace

// These strings are compared literally in sectionPath() and titleCount(), and openItemRows() reads
// meaning from their beginnings and endings, so a key cannot be renamed here alone.
const QStringList& sectionKeys() {
    static const QStringList keys{QStringLiteral("archive"),
                                  QStringLiteral("sales"),
                                  QStringLiteral("bank"),
                                  QStringLiteral("supplierInvoices"),
                                  QStringLiteral("customerInvoices"),
                                  QStringLiteral("supplierRefunds"),
                                  QStringLiteral("customerRefunds"),
                                  QStringLiteral("pnl"),
                                  QStringLiteral("vat")};
    return keys;
}

QString sectionPath(const QString& key, const QString& today) {
    if (key == QLatin1String("archive"))
        return QStringLiteral("/archive");
    if (key == QLatin1String("sales"))
        return QStringLiteral("/sales-days");
    if (key == QLatin1String("bank"))
        return QStringLiteral("/bank/transactions?status=OPEN");
    if (key == QLatin1String("supplierInvoices"))
        return QStringLiteral("/invoices/open");
    if (key == QLatin1String("customerInvoices"))
        return QStringLiteral("/customer-invoices/open");
    if (key == QLatin1String("supplierRefunds"))
        return QStringLiteral("/supplier-credits/refunds/open");
    if (key == QLatin1String("customerRefunds"))
        return QStringLiteral("/customer-credits/refunds/open");
    // `today` selects the period: the year it falls in here, and the VAT period in the path below.
    if (key == QLatin1String("pnl"))
        return QStringLiteral("/reports/pnl?period=year&date=") + today;
    // Every key not matched above ends here, a misspelt one included.
    return QStringLiteral("/vat/") + today;
}

// The pointers lead into `answer`, which must outlive them unchanged; do not pass a temporary. An
// answer that is not an array gives an empty list.
QList<const Json*> objectRows(const Json& answer) {
    QList<const Json*> rows;
    if (!answer.is_array())
        return rows;
    for (const Json& row : answer)
        if (row.is_object())
            rows.append(&row);
    return rows;
}

int titleCount(const QString& key, const Json& answer) {
    // The archive wraps its list in an object under `items`, while the other lists are the answer
    // itself. An answer that is a single object counts as 0.
    if (key == QLatin1String("archive"))
        return int(objectRows(json::member(answer, "items")).size());
    return int(objectRows(answer).size());
}

// Builds two blocks: one row for each archive group with its count, then a heading with the latest
// documents.
QList<Row> documentRows(const Json& archive) {
    QList<Row> rows;
    const Json& counts = json::member(archive, "counts");
    // The order comes from the known codes, not from the answer, and a group the answer adds
    // beyond those codes is not shown.
    for (const QString& group : ArchiveGroup::codes()) {
        // A missing or unreadable count becomes 0, and groups at 0 or below get no row.
        const std::int64_t n = json::wholeNumber(json::member(counts, json::utf8(group))).value_or(0);
        if (n <= 0)
            continue;
        Row row;
        row.kind = Row::Kind::group;
        row.group = group;
        row.title = archive_page::archiveGroupLabel(group);
        row.trailing = QString::number(n);
        rows.append(row);
    }
    const QList<const Json*> items = objectRows(json::member(archive, "items"));
    // Without documents the heading would stand above nothing, so the list ends after the groups.
    if (items.isEmpty())
        return rows;
    Row heading;
    heading.kind = Row::Kind::heading;
    heading.title = l10n::tr("Nieuwste", "Latest", "الأحدث");
    rows.append(heading);
    // Takes the items in the answer's order; nothing is sorted here.
    for (int i = 0; i < items.size() && i < kLatestDocuments; ++i) {
        const Json& item = *items[i];
        Row row;
        row.kind = Row::Kind::document;
        // The row carries its item, so whoever receives the chosen row knows which document to
        // open.
        row.document = item;
        row.title = json::display(json::member(item, "title"));
        QStringList line;
        for (const char* key : {"subtitle", "date"}) {
            const Json& value = json::member(item, key);
            // Null members are left out before joining, so a document with only a date shows no
            // loose separator.
            if (!value.is_null())
                line.append(json::display(value));
        }
        row.subtitle = line.join(kRecordsJoin);
        row.subtitleLines = 1;
        const Json& amount = json::member(item, "amountCents");
        // A document without an amount gets no trailing text, instead of looking like one of zero.
        if (!amount.is_null())
            row.trailing = main::euro(amount);
        rows.append(row);
    }
    return rows;
}

// Looks at the listed documents only; group counts without items do not count as documents.
bool hasDocuments(const Json& archive) {
    return !objectRows(json::member(archive, "items")).isEmpty();
}

QList<Row> salesRows(const Json& salesDays) {
    return recordsFirstRows(salesDays, [](const Json& day) {
        Row row;
        row.title = recordsTextOrDash(day, "sales_date");
        row.subtitle = json::display(json::member(day, "source")) + kRecordsJoin +
                       json::display(json::member(day, "status"));
        // The two gross amounts are added in whole cents. An absent one counts as 0, so 1090 and
        // nothing gives 1090.
        row.trailing = main::euro(recordsSpelledCents(json::member(day, "gross_9_cents")) +
                                  recordsSpelledCents(json::member(day, "gross_21_cents")));
        return row;
    });
}

QList<Row> bankRows(const Json& transactions) {
    return recordsFirstRows(transactions, [](const Json& line) {
        Row row;
        // The title is the first of counterparty, description and dash that has visible text.
        row.title = json::text(line, "counterparty").trimmed();
        if (row.title.isEmpty())
            row.title = json::text(line, "description").trimmed();
        if (row.title.isEmpty())
            row.title = kRecordsDash;
        row.subtitle = recordsBookingDay(json::text(line, "booking_date"));
        const QString iban = json::text(line, "own_iban");
        // Shows just the last four characters, so an account ending in 1234 appears as "••••
        // 1234". Anything shorter than four is left out.
        if (iban.size() >= 4)
            row.subtitle += QStringLiteral(" · •••• ") + iban.right(4);
        row.trailing = main::euro(json::member(line, "amount_cents"));
        return row;
    });
}

// Collects each known reason once and returns them in the order of `order`, whatever order the
// transactions have. Reasons outside that list are ignored.
QStringList blockReasons(const Json& transactions) {
    static const QStringList order{QStringLiteral("MULTIPLE_ACCOUNTS"),
                                   QStringLiteral("ACCOUNT_NOT_IDENTIFIED"),
                                   QStringLiteral("MIXED_ACCOUNT_IDENTITIES")};
    QStringList present;
    for (const Json* line : objectRows(transactions)) {
        const QString reason = json::text(*line, "bookingBlockReason");
        if (order.contains(reason) && !present.contains(reason))
            present.append(reason);
    }
    QStringList out;
    // This second pass brings the reasons into the fixed order; `present` holds them as they were
    // met.
    for (const QString& reason : order)
        if (present.contains(reason))
            out.append(reason);
    return out;
}

QString blockReasonText(const QString& reason) {
    if (reason == QLatin1String("MULTIPLE_ACCOUNTS"))
        return l10n::tr("Boeken staat stil: er zijn afschriften van meerdere bankrekeningen en oudere "
                        "mutaties staan op één gezamenlijk saldo. Verplaats dat saldo op de website naar "
                        "de juiste rekening.",
                        "Posting is paused: statements from multiple bank accounts are present and older "
                        "movements sit on one combined balance. Move that balance to its account on the "
                        "website.",
                        "الترحيل متوقف: توجد كشوف من عدة حسابات بنكية والحركات الأقدم مسجّلة على رصيد مشترك "
                        "واحد. انقل هذا الرصيد إلى حسابه على الموقع.");
    if (reason == QLatin1String("ACCOUNT_NOT_IDENTIFIED"))
        return l10n::tr("Sommige bankbestanden tonen uw rekeningnummer niet. Elke rekening heeft een eigen "
                        "saldo; importeer een afschrift met het rekeningnummer.",
                        "Some bank files do not show your account number. Each account has its own "
                        "balance; import a statement that includes the account number.",
                        "بعض ملفات البنك لا تُظهر رقم حسابك. لكل حساب رصيده الخاص؛ استورد كشفًا يتضمن رقم "
                        "الحساب.");
    // Also the answer for any reason not matched above, so pass reasons that came from
    // blockReasons().
    return l10n::tr("Boeken staat stil: sommige bankbestanden noemen hun rekening en andere niet. Koppel "
                    "eerst de afschriften en het beginsaldo aan dezelfde rekening.",
                    "Posting is paused: some bank files identify their account and others do not. Match "
                    "the statements and opening balance to the same account first.",
                    "الترحيل متوقف: بعض ملفات البنك تحدد حسابها وبعضها لا. طابق الكشوف والرصيد الافتتاحي "
                    "مع الحساب نفسه أولًا.");
}

// One builder for four lists. The key "supplierRefunds" starts with "supplier" and ends with
// "Refunds", so it reads `supplier` and `credit_number` and says "Still to collect".
QList<Row> openItemRows(const QString& key, const Json& items) {
    const bool supplier = key.startsWith(QLatin1String("supplier"));
    const bool refund = key.endsWith(QLatin1String("Refunds"));
    const char* party = supplier ? "supplier" : "customer";
    const char* number = refund ? "credit_number" : "invoice_number";
    QString subtitle;
    if (!refund)
        subtitle = supplier ? l10n::tr("Nog te betalen", "Still to pay", "متبقٍ للدفع")
                            : l10n::tr("Nog te ontvangen", "Still to collect", "متبقٍ للتحصيل");
    else
        subtitle = supplier ? l10n::tr("Nog te ontvangen", "Still to collect", "متبقٍ للتحصيل")
                            : l10n::tr("Nog terug te betalen", "Still to refund", "متبقٍ للاسترداد");
    // Capturing by reference works because recordsFirstRows() calls the lambda before it returns
    // and does not keep it.
    return recordsFirstRows(items, [&](const Json& item) {
        Row row;
        row.title = recordsTextOrDash(item, party) + kRecordsJoin + recordsTextOrDash(item, number);
        row.subtitle = subtitle;
        row.trailing = main::euro(json::member(item, "remaining_cents"));
        return row;
    });
}

QList<Row> resultRows(const Json& summary) {
    QList<Row> rows;
    // An answer that is not an object gives no rows at all rather than three without figures.
    if (!summary.is_object())
        return rows;
    const QString posted = l10n::tr("Uit geboekte posten", "From posted entries", "من القيود المرحّلة");
    const auto add = [&](const QString& title, const QString& subtitle, const char* key) {
        Row row;
        row.title = title;
        row.subtitle = subtitle;
        row.trailing = main::euro(json::member(summary, key));
        rows.append(row);
    };
    add(l10n::tr("Omzet", "Revenue", "الإيرادات"), posted, "revenue");
    add(l10n::tr("Kosten", "Expenses", "المصروفات"), posted, "expenses");
    add(l10n::tr("Resultaat", "Result", "النتيجة"),
        l10n::tr("Geen bedrag dat veilig op te nemen is", "Not an amount safe to withdraw",
                 "ليس مبلغًا آمنًا للسحب"),
        "profit");
    return rows;
}

std::optional<QString> previousQuarterDay(const QString& start) {
    static const QRegularExpression shape(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    // The pattern fixes the form, with leading zeros; the parse after it rejects days that do not
    // exist, such as 30 February.
    if (!shape.match(start).hasMatch())
        return std::nullopt;
    const QDate day = QDate::fromString(start, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return std::nullopt;
    // The day before a quarter's first day is the last of the quarter before: 1 April gives 31
    // March, and 1 January gives 31 December of the previous year. That `start` begins a quarter
    // is not checked.
    return day.addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace kwantel::records
