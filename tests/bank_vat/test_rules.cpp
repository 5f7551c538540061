// The pure rules of the bank and VAT screens: the consent-link check, the
// suggestion line, the booking sheet's categories and choices, and the VAT
// boxes, dates and amount texts.
#include "bank_vat/bank_rules.h"
#include "bank_vat/consent_link.h"
#include "bank_vat/vat_rules.h"
#include "core/errors.h"
#include "core/l10n.h"
#include "support/test_main.h"

#include <QTest>

using kwantel::Json;
namespace bank = kwantel::bank;
namespace vat = kwantel::vat;

namespace {
// Malformed text makes Json::parse throw, so a typing error in a test's JSON shows up as an
// exception and not as an empty value.
Json parse(const char* text) {
    return Json::parse(text);
}
// A null pointer gives no value, while "" would give an empty text that is present. The tests
// depend on that difference when they compare optional ids.
std::optional<QString> opt(const char* text) {
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}
} // namespace

// Most rules here come as a pair of slots: the one ending in _data fills a table, and its partner
// runs once for each row, reading the columns by name with QFETCH. Everything works on values in
// memory, without pages or a service. The one shared state is the app language, which the label
// texts depend on.
class BankVatRulesTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Runs once for the whole class, not per test, so a slot that changes the language has to put
    // English back itself.
    void initTestCase() { kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en); }
    void cleanupTestCase() { kwantel::l10n::appLanguage().set(kwantel::AppLanguage::nl); }

    // Each refused row departs from an accepted link in one respect where it can, so a failing row
    // points at the rule that broke: status, scheme, user info, host, port or the sandbox flag.
    void consentLink_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("sandbox");
        QTest::addColumn<bool>("accepted");
        const QString live = QStringLiteral("https://auth.provider.test/consent?id=1");
        const QString sandboxLink = QStringLiteral("https://sandbox.provider.test/consent?id=1");
        QTest::newRow("live link") << "PENDING" << live << false << true;
        QTest::newRow("live link in the sandbox") << "PENDING" << live << true << true;
        // Host names do not depend on case, and QUrl lowers them while parsing, so AUTH and auth
        // are the same host.
        QTest::newRow("live host in capitals") << "PENDING"
                                               << "https://AUTH.provider.test/x" << false << true;
        // 443 is the default port of https, so writing it out must give the same answer as leaving
        // it away. Port 8443 in the next row is a different origin on the same host.
        QTest::newRow("explicit port 443") << "PENDING"
                                           << "https://auth.provider.test:443/x" << false << true;
        QTest::newRow("port 8443") << "PENDING"
                                   << "https://auth.provider.test:8443/x" << false << false;
        QTest::newRow("plain http") << "PENDING"
                                    << "http://auth.provider.test/x" << false << false;
        // The right port does not make up for the wrong scheme: host and port both match here and
        // the link is still refused.
        QTest::newRow("http on port 443") << "PENDING"
                                          << "http://auth.provider.test:443/x" << false << false;
        QTest::newRow("user info") << "PENDING"
                                   << "https://user@auth.provider.test/x" << false << false;
        QTest::newRow("user and password") << "PENDING"
                                           << "https://a:b@auth.provider.test/x" << false << false;
        // Even an empty user part before the @ is refused, so the rule is about its presence and
        // not its content.
        QTest::newRow("empty user info") << "PENDING"
                                         << "https://@auth.provider.test/x" << false << false;
        QTest::newRow("other host") << "PENDING"
                                    << "https://evil.test/x" << false << false;
        // The host must match as a whole. This one starts with the right name but ends in another
        // domain, and the next row has the right name only in its path; a prefix or substring test
        // would let them through.
        QTest::newRow("look-alike host") << "PENDING"
                                         << "https://auth.provider.test.evil.test/x" << false << false;
        QTest::newRow("host only in the path") << "PENDING"
                                               << "https://evil.test/auth.provider.test" << false << false;
        // The same link is refused or accepted by the sandbox flag alone. The live host does not
        // need the flag and is accepted with it too, as the second row of the table shows.
        QTest::newRow("sandbox host without sandbox") << "PENDING" << sandboxLink << false << false;
        QTest::newRow("sandbox host in the sandbox") << "PENDING" << sandboxLink << true << true;
        QTest::newRow("status LINKED") << "LINKED" << live << false << false;
        // The status is compared exactly, so "pending" is not PENDING.
        QTest::newRow("status lower case") << "pending" << live << false << false;
        QTest::newRow("no status") << "" << live << false << false;
        QTest::newRow("no link") << "PENDING"
                                 << "" << false << false;
        // The space in the host makes the QUrl invalid. It is refused like any other bad link,
        // without an exception.
        QTest::newRow("not a url") << "PENDING"
                                   << "https://auth provider/x y" << false << false;
        QTest::newRow("relative link") << "PENDING"
                                       << "/consent" << false << false;
        // The sandbox flag is on here to show that it adds a host and does not loosen the demand
        // on the scheme.
        QTest::newRow("javascript") << "PENDING"
                                    << "javascript:alert(1)" << true << false;
    }
    void consentLink() {
        QFETCH(QString, status);
        QFETCH(QString, url);
        QFETCH(bool, sandbox);
        QFETCH(bool, accepted);
        const bank::ConsentHosts hosts{QUrl(QStringLiteral("https://auth.provider.test")),
                                       QUrl(QStringLiteral("https://sandbox.provider.test"))};
        QCOMPARE(bank::consentLinkAccepted(status, url, sandbox, hosts), accepted);
    }

    // The stand-in's sandbox page on loopback: plain http is allowed only
    // for an origin on this computer, and only with its exact port.
    void consentLinkLoopbackSandbox_data() {
        QTest::addColumn<QString>("sandboxOrigin");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("loopback page") << "http://127.0.0.1:8787"
                                       << "http://127.0.0.1:8787/sandbox/consent/1" << true;
        QTest::newRow("other port") << "http://127.0.0.1:8787"
                                    << "http://127.0.0.1:8788/sandbox/consent/1" << false;
        // Without a port, http means port 80. That differs from 8787, so the link is refused
        // although the host is the same.
        QTest::newRow("no port") << "http://127.0.0.1:8787"
                                 << "http://127.0.0.1/sandbox/consent/1" << false;
        // Link and configured origin agree fully here, yet plain http is refused because the host
        // is not a loopback address.
        QTest::newRow("http origin off this computer") << "http://sandbox.provider.test"
                                                       << "http://sandbox.provider.test/x" << false;
    }
    void consentLinkLoopbackSandbox() {
        QFETCH(QString, sandboxOrigin);
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        const bank::ConsentHosts hosts{QUrl(QStringLiteral("https://auth.provider.test")),
                                       QUrl(sandboxOrigin)};
        QCOMPARE(bank::consentLinkAccepted(QStringLiteral("PENDING"), url, true, hosts), accepted);
        // Every row must fail once the sandbox flag is off, also the accepted one: the loopback
        // origin counts only as the sandbox host, never as the live one.
        QVERIFY(!bank::consentLinkAccepted(QStringLiteral("PENDING"), url, false, hosts));
    }

    void categoryLabels() {
        QCOMPARE(bank::bankCategoryLabel(QStringLiteral("WAGES")), QStringLiteral("Net wages"));
        // A category without a label of its own shows its code, so a new code from the service
        // stays visible instead of giving an empty line.
        QCOMPARE(bank::bankCategoryLabel(QStringLiteral("RENT_DEPOSIT_PAYMENT")),
                 QStringLiteral("RENT_DEPOSIT_PAYMENT"));
        QCOMPARE(bank::expenseLabel(QStringLiteral("6400")), QStringLiteral("Platform fees"));
        QCOMPARE(bank::expenseLabel(QStringLiteral("6500")), QStringLiteral("Bank and payment costs"));
        // Unlike categories, an unknown expense code does not show itself: it gets the same label
        // as 6500.
        QCOMPARE(bank::expenseLabel(QStringLiteral("9999")), QStringLiteral("Bank and payment costs"));
        // The label is looked up at each call, so a language change works at once. English has to
        // return afterwards, as later slots compare English texts.
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::nl);
        QCOMPARE(bank::bankCategoryLabel(QStringLiteral("WAGES")), QStringLiteral("Nettoloon"));
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en);
    }

    // One answer covers the loose forms the decoder accepts: numbers or text for ids and amounts,
    // blank names, dates with a time and missing fields. None of these makes the list fail; a
    // field that can't be used gets a fallback.
    void transactionsDecode() {
        const auto list = bank::transactions(parse(R"([
            {"id": 7, "counterparty": "  ", "description": "Card payment", "booking_date": "2026-03-02T10:00:00Z",
             "amount_cents": "-1250", "bookingBlocked": true,
             "suggestion": {"category": "EXPENSE", "confidence": "high", "expenseCode": 6300, "invoiceId": ""}},
            {"id": "t2", "counterparty": "Shop", "booking_date": "2026-03-03", "amount_cents": 12.5},
            {"id": "t3", "counterparty": "Bakery", "amount_cents": 0, "suggestion": {"category": "CARD_SETTLEMENT", "confidence": "high"}},
            {"id": "t4", "counterparty": "Bakery", "amount_cents": 0, "suggestion": {"category": "CARD_SETTLEMENT", "confidence": "medium"}}
        ])"));
        QCOMPARE(list.size(), 4);
        QCOMPARE(list[0].id, QStringLiteral("7"));
        // A counterparty of only spaces counts as missing, so the description becomes the title.
        QCOMPARE(list[0].title(), QStringLiteral("Card payment"));
        QCOMPARE(list[0].date(), QStringLiteral("2026-03-02"));
        // The amount came as the text "-1250" in cents: 12 euros and 50 cents, with the minus
        // before the euro sign and a decimal comma.
        QCOMPARE(list[0].amountText(), QString::fromUtf8("-€12,50"));
        QVERIFY(list[0].outgoing());
        QCOMPARE(list[0].suggestion->expenseCode, opt("6300"));
        QCOMPARE(list[0].suggestion->invoiceId, std::nullopt); // an empty id is no id
        QVERIFY(!list[0].sure());                              // blocked, even with a high suggestion
        QCOMPARE(list[1].date(), QStringLiteral("2026-03-03"));
        // 12.5 is not a whole number of cents. It is not rounded but treated as unknown: a dash as
        // text, and not outgoing.
        QCOMPARE(list[1].amountText(), QString::fromUtf8("—"));
        QVERIFY(!list[1].outgoing());
        QVERIFY(!list[1].suggestion);
        QVERIFY(!list[1].sure());
        QVERIFY(list[2].sure());
        // The confidence is all that differs from the row before: high is sure, medium is not.
        // Together with the blocked row and the one without a suggestion this fixes what the
        // booking of all sure lines may take.
        QVERIFY(!list[3].sure());
    }

    // One bad element refuses the whole answer. Skipping it would give a shorter list that looks
    // complete.
    void listsFailWhole_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("not a list") << QByteArray(R"({"items": []})");
        // The first element is usable, which shows that the decoder does not return the part it
        // could read.
        QTest::newRow("a text element") << QByteArray(R"([{"id": "a"}, "b"])");
        QTest::newRow("a null element") << QByteArray(R"([null])");
        // A JSON null is a failure too and does not stand for an empty list.
        QTest::newRow("nothing") << QByteArray("null");
    }
    void listsFailWhole() {
        QFETCH(QByteArray, answer);
        const Json j = Json::parse(answer.toStdString());
        // The same four answers go through all four decoders, so they have to keep this rule
        // alike.
        QVERIFY_THROWS_EXCEPTION(kwantel::Failure, bank::transactions(j));
        QVERIFY_THROWS_EXCEPTION(kwantel::Failure, bank::people(j));
        QVERIFY_THROWS_EXCEPTION(kwantel::Failure, bank::openInvoices(j));
        QVERIFY_THROWS_EXCEPTION(kwantel::Failure, bank::missingGroups(j));
    }

    void suggestionText_data() {
        QTest::addColumn<QByteArray>("suggestion");
        QTest::addColumn<QString>("expected");
        QTest::newRow("category only") << QByteArray(R"({"category": "VAT_PAYMENT"})") << "VAT paid";
        // With both ids known the partner is named and the employee is left out.
        QTest::newRow("partner before employee")
            << QByteArray(R"({"category": "PARTNER_DRAWING", "partnerId": "p1", "employeeId": "e1"})")
            << QString::fromUtf8("Partner withdrawal · Anna Jansen");
        // An id that the directory does not hold counts as absent: p9 is unknown, so the text goes
        // on to e1.
        QTest::newRow("unknown partner falls back to employee")
            << QByteArray(R"({"category": "WAGES", "partnerId": "p9", "employeeId": "e1"})")
            << QString::fromUtf8("Net wages · Bram de Vries");
        // hiredEmployees() drops the DRAFT entry before the directory is built, so e2 finds no
        // name and only the category remains.
        QTest::newRow("draft employee is never named")
            << QByteArray(R"({"category": "WAGES", "employeeId": "e2"})") << "Net wages";
        QTest::newRow("invoice") << QByteArray(R"({"category": "SUPPLIER_INVOICE", "invoiceId": "i1"})")
                                 << QString::fromUtf8("Supplier invoice payment · Makro F-100");
        // An unknown invoice id is not shown as a raw code; the line just ends after the category.
        QTest::newRow("missing invoice left out")
            << QByteArray(R"({"category": "SUPPLIER_INVOICE", "invoiceId": "i9"})")
            << "Supplier invoice payment";
        QTest::newRow("cost type for EXPENSE")
            << QByteArray(R"({"category": "EXPENSE", "expenseCode": "6300"})")
            << QString::fromUtf8("Cost without invoice · Rent and energy");
        // The code 6300 is the same as in the row above, but a cost type is added only for
        // EXPENSE.
        QTest::newRow("no cost type for COST_REFUND")
            << QByteArray(R"({"category": "COST_REFUND", "expenseCode": "6300"})")
            << "Money back from a supplier";
        QTest::newRow("unknown category")
            << QByteArray(R"({"category": "SOMETHING_NEW"})") << "SOMETHING_NEW";
    }
    void suggestionText() {
        QFETCH(QByteArray, suggestion);
        QFETCH(QString, expected);
        // The ids in the table refer to this small directory: partner p1, employees e1 and e2, and
        // invoice i1. Ids such as p9 and i9 are missing from it on purpose.
        const bank::Directory directory(
            bank::people(parse(R"([{"id": "p1", "full_name": "Anna Jansen"}])")),
            bank::hiredEmployees(parse(R"([{"id": "e1", "full_name": "Bram de Vries", "status": "ACTIVE"},
                                           {"id": "e2", "full_name": "Cor Draft", "status": "DRAFT"}])")),
            bank::openInvoices(parse(
                R"([{"id": "i1", "supplier": "Makro", "invoice_number": "F-100", "remaining_cents": 100}])")));
        // The suggestion is wrapped in a one-line list, so it takes the same decoding path as a
        // real answer.
        Json line = Json::array({Json{{"id", "t"}, {"suggestion", Json::parse(suggestion.toStdString())}}});
        const auto t = bank::transactions(line);
        QCOMPARE(directory.suggestionText(*t[0].suggestion), expected);
    }

    void bookingBody() {
        // The comparison is on the dumped text, so the key order counts: employeeId comes before
        // invoiceId here but last in the body. The confidence is not sent, and the null partnerId
        // is left out instead of being sent as null.
        const auto t = bank::transactions(parse(R"([{"id": "t", "suggestion": {"category": "SUPPLIER_INVOICE",
            "confidence": "high", "employeeId": "e1", "invoiceId": "i1", "expenseCode": "6100", "partnerId": null}}])"));
        // The run sends the whole suggestion, whatever the category, in a fixed key order.
        QCOMPARE(
            QString::fromStdString(bank::Choice::fromSuggestion(*t[0].suggestion).body().dump()),
            QStringLiteral(
                R"({"category":"SUPPLIER_INVOICE","invoiceId":"i1","expenseCode":"6100","employeeId":"e1"})"));
    }

    void sheetCategories_data() {
        QTest::addColumn<bool>("outgoing");
        QTest::addColumn<QString>("category"); // empty: none
        QTest::addColumn<QStringList>("expected");
        // The lists are compared in order, so moving a category in the sheet breaks these rows. No
        // category stands in both lists.
        const QStringList out{"SUPPLIER_INVOICE", "EXPENSE",         "WAGES",
                              "PARTNER_DRAWING",  "CASH_WITHDRAWAL", "PAYROLL_TAX",
                              "PENSION",          "VAT_PAYMENT",     "SUPPLIER_OVERPAYMENT"};
        const QStringList in{"CARD_SETTLEMENT", "CASH_DEPOSIT", "COST_REFUND",
                             "PARTNER_CAPITAL", "VAT_REFUND",   "SUPPLIER_OVERPAYMENT_REFUND"};
        QTest::newRow("outgoing") << true << "" << out;
        QTest::newRow("incoming") << false << "" << in;
        // WAGES is already among the outgoing categories and must not appear a second time.
        QTest::newRow("outgoing with its own category") << true << "WAGES" << out;
        // A category from the other direction is added at the end, so a suggestion that does not
        // fit the sign can still be shown as the selected one.
        QTest::newRow("incoming category on money going out")
            << true << "VAT_REFUND" << (out + QStringList{"VAT_REFUND"});
        // CUSTOMER_INVOICE is in neither standard list; it is offered only when the line already
        // carries it.
        QTest::newRow("customer invoice")
            << false << "CUSTOMER_INVOICE" << (in + QStringList{"CUSTOMER_INVOICE"});
    }
    void sheetCategories() {
        QFETCH(bool, outgoing);
        QFETCH(QString, category);
        QFETCH(QStringList, expected);
        QCOMPARE(bank::sheetCategories(outgoing, category.isEmpty() ? std::nullopt : std::optional(category)),
                 expected);
    }

    // Which fields each category requires and sends.
    void sheetChoice_data() {
        QTest::addColumn<QString>("category"); // empty: none chosen
        QTest::addColumn<bool>("withInvoice");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QString>("body");
        // An invoice alone does not make the sheet ready, as a category is always needed.
        QTest::newRow("nothing chosen") << "" << true << false << "";
        // The body column stays empty in rows that are not ready, since the test stops before
        // comparing it.
        QTest::newRow("supplier invoice without invoice") << "SUPPLIER_INVOICE" << false << false << "";
        QTest::newRow("supplier invoice")
            << "SUPPLIER_INVOICE" << true << true << R"({"category":"SUPPLIER_INVOICE","invoiceId":"i1"})";
        QTest::newRow("customer invoice without invoice") << "CUSTOMER_INVOICE" << false << false << "";
        QTest::newRow("customer invoice")
            << "CUSTOMER_INVOICE" << true << true << R"({"category":"CUSTOMER_INVOICE","invoiceId":"i1"})";
        // An invoice is at hand here but is not sent: a choice carries only the fields of its own
        // category, so leftovers of an earlier pick do not reach the service.
        QTest::newRow("expense") << "EXPENSE" << true << true
                                 << R"({"category":"EXPENSE","expenseCode":"6300"})";
        QTest::newRow("cost refund") << "COST_REFUND" << false << true
                                     << R"({"category":"COST_REFUND","expenseCode":"6300"})";
        QTest::newRow("partner drawing")
            << "PARTNER_DRAWING" << true << true << R"({"category":"PARTNER_DRAWING","partnerId":"p1"})";
        QTest::newRow("partner capital")
            << "PARTNER_CAPITAL" << false << true << R"({"category":"PARTNER_CAPITAL","partnerId":"p1"})";
        QTest::newRow("wages") << "WAGES" << true << true << R"({"category":"WAGES","employeeId":"e1"})";
        // Cash and VAT lines need nothing beyond the category, so their body has a single key.
        QTest::newRow("cash") << "CASH_WITHDRAWAL" << true << true << R"({"category":"CASH_WITHDRAWAL"})";
        QTest::newRow("vat refund") << "VAT_REFUND" << false << true << R"({"category":"VAT_REFUND"})";
    }
    void sheetChoice() {
        QFETCH(QString, category);
        QFETCH(bool, withInvoice);
        QFETCH(bool, ready);
        QFETCH(QString, body);
        const std::optional<QString> cat = category.isEmpty() ? std::nullopt : std::optional(category);
        const std::optional<QString> invoice = withInvoice ? opt("i1") : std::nullopt;
        // Readiness looks at the category and the invoice alone. Partner and employee are not
        // asked for, since they may stay unknown.
        QCOMPARE(bank::sheetReady(cat, invoice), ready);
        if (!ready)
            return;
        // Every row is offered the same cost type, partner and employee, so the body shows which
        // of them the category takes.
        const auto choice =
            bank::sheetChoice(category, invoice, QStringLiteral("6300"), opt("p1"), opt("e1"));
        QCOMPARE(QString::fromStdString(choice.body().dump()), body);
        // "Not known" sends no partner or employee.
        QVERIFY(!bank::sheetChoice(category, invoice, QStringLiteral("6300"), std::nullopt, std::nullopt)
                     .body()
                     .contains("partnerId"));
    }

    void missingShareText() {
        const auto groups = bank::missingGroups(parse(R"([
            {"counterparty": "Makro", "count": 2, "dates": ["2026-01-03", "2026-02-07"], "totalCents": 12345},
            {"counterparty": "Shell", "count": 1, "dates": ["2026-02-01"], "totalCents": -500}])"));
        // One line per group: the count, the total and the dates in the order given. 12345 cents
        // becomes €123,45 and -500 becomes -€5,00. The last line has no line break after it.
        QCOMPARE(bank::missingShareText(groups),
                 QString::fromUtf8("Missing invoices or receipts:\n"
                                   "- Makro: 2× €123,45 (2026-01-03, 2026-02-07)\n"
                                   "- Shell: 1× -€5,00 (2026-02-01)"));
    }

    void vatBoxValue_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("euros");
        QTest::addColumn<bool>("shown");
        // A missing box reads as "0" but is not shown, just like a real zero.
        QTest::newRow("absent") << QByteArray("null") << "0" << false;
        QTest::newRow("number 0") << QByteArray("0") << "0" << false;
        QTest::newRow("text 0") << QByteArray(R"("0")") << "0" << false;
        // Only the exact text "0" counts as zero. Text is not turned into a number first, so "0.0"
        // and "00" keep their spelling and are shown.
        QTest::newRow("text 0.0 counts") << QByteArray(R"("0.0")") << "0.0" << true;
        QTest::newRow("text 00 counts") << QByteArray(R"("00")") << "00" << true;
        QTest::newRow("number") << QByteArray("1234") << "1234" << true;
        QTest::newRow("negative keeps its sign") << QByteArray("-120") << "-120" << true;
        QTest::newRow("fraction") << QByteArray("12.5") << "12.5" << true;
        QTest::newRow("object all zero") << QByteArray(R"({"base": 0, "vat": 0})") << "" << false;
        // One amount other than zero is enough to show the box: base 1200 does so although vat is
        // 0. Null members count as zero, as the next row shows.
        QTest::newRow("object with base") << QByteArray(R"({"base": 1200, "vat": 0})") << "" << true;
        QTest::newRow("object with nulls") << QByteArray(R"({"base": null, "vat": null})") << "" << false;
    }
    void vatBoxValue() {
        QFETCH(QByteArray, value);
        QFETCH(QString, euros);
        QFETCH(bool, shown);
        const Json j = Json::parse(value.toStdString());
        // euros() is checked for plain values only, so the empty euros column of the object rows
        // is never compared.
        if (!j.is_object())
            QCOMPARE(vat::euros(j), euros);
        QCOMPARE(vat::boxShown(j), shown);
    }

    void vatBoxChips_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QStringList>("chips"); // caption=value
        QTest::newRow("plain") << QByteArray("5") << QStringList{"VAT=5"};
        // A zero still gets its chip when the key is there, so the user sees both figures of the
        // box.
        QTest::newRow("base and vat")
            << QByteArray(R"({"base": 1200, "vat": 0})") << QStringList{"Amount=1200", "VAT=0"};
        // A missing vat key gives no VAT chip, while a key holding null gives "VAT=0". The decoder
        // must keep the two apart.
        QTest::newRow("no vat key") << QByteArray(R"({"base": 300})") << QStringList{"Amount=300"};
        QTest::newRow("vat null") << QByteArray(R"({"base": 300, "vat": null})")
                                  << QStringList{"Amount=300", "VAT=0"};
    }
    void vatBoxChips() {
        QFETCH(QByteArray, value);
        QFETCH(QStringList, chips);
        QStringList got;
        for (const auto& chip : vat::boxChips(Json::parse(value.toStdString())))
            got.append(chip.caption + QLatin1Char('=') + chip.value);
        QCOMPARE(got, chips);
    }

    void icpNote() {
        // The note needs box 3b to be an object whose base is not zero. A plain 100 does not
        // count, and an answer of null gives no note instead of an exception.
        QVERIFY(vat::needsIcpNote(parse(R"({"3b": {"base": 100}})")));
        QVERIFY(!vat::needsIcpNote(parse(R"({"3b": 100})")));
        QVERIFY(!vat::needsIcpNote(parse(R"({"3b": {"base": 0}})")));
        QVERIFY(!vat::needsIcpNote(parse("null")));
    }

    // The result is the 15th of the last month of the quarter before today's. 10 January 2026 lies
    // in the first quarter, so the answer falls in the fourth quarter of 2025: 15 December.
    void lastQuarterDate_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("10 January") << QDate(2026, 1, 10) << QDate(2025, 12, 15);
        QTest::newRow("31 March") << QDate(2026, 3, 31) << QDate(2025, 12, 15);
        // One day after the row above the quarter changes, and the answer jumps from December to
        // March.
        QTest::newRow("1 April") << QDate(2026, 4, 1) << QDate(2026, 3, 15);
        QTest::newRow("30 September") << QDate(2026, 9, 30) << QDate(2026, 6, 15);
        QTest::newRow("December") << QDate(2026, 12, 31) << QDate(2026, 9, 15);
    }
    void lastQuarterDate() {
        QFETCH(QDate, today);
        QFETCH(QDate, expected);
        QCOMPARE(vat::lastQuarterDate(today), expected);
    }

    void korStartDates() {
        // The choice starts with the first day of the current month, even when that day has
        // passed, and runs over six months. From 20 December 2026 this crosses the year: 1
        // December, 1 January and so on to 1 May 2027.
        const auto dates = vat::korStartDates(QDate(2026, 12, 20));
        QCOMPARE(dates.size(), 6);
        QCOMPARE(dates.first(), QDate(2026, 12, 1));
        QCOMPARE(dates.at(1), QDate(2027, 1, 1));
        QCOMPARE(dates.last(), QDate(2027, 5, 1));
    }

    void decimalEuros_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");
        // Unlike the amounts on the bank screen, this text has a decimal point and no euro sign.
        QTest::newRow("1250") << QByteArray("1250") << "12.50";
        QTest::newRow("5 cents") << QByteArray("5") << "0.05";
        QTest::newRow("text") << QByteArray(R"("123456")") << "1234.56";
        // The euro part of -5 cents is 0, which can't hold a sign, so the minus has to be added
        // separately or it would be lost.
        QTest::newRow("negative") << QByteArray("-5") << "-0.05";
        // A value that is not whole cents gives "0.00" and is not rounded; the bank lines show a
        // dash in that case.
        QTest::newRow("fraction") << QByteArray("12.5") << "0.00";
        QTest::newRow("fraction text") << QByteArray(R"("12.5")") << "0.00";
        QTest::newRow("nothing") << QByteArray("null") << "0.00";
    }
    void decimalEuros() {
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        QCOMPARE(vat::decimalEuros(Json::parse(value.toStdString())), expected);
    }

    // The share is turnover divided by limit, held between 0 and 1.
    void korShare_data() {
        QTest::addColumn<QByteArray>("turnover");
        QTest::addColumn<QByteArray>("limit");
        QTest::addColumn<double>("share");
        QTest::newRow("half") << QByteArray("1000000") << QByteArray("2000000") << 0.5;
        // 2500000 / 2000000 is 1.25, which is cut to 1.
        QTest::newRow("over the limit") << QByteArray("2500000") << QByteArray("2000000") << 1.0;
        // A limit of 0 must not lead to a division by zero; with turnover present the share is
        // full.
        QTest::newRow("limit 0") << QByteArray("5") << QByteArray("0") << 1.0;
        QTest::newRow("missing limit is one cent") << QByteArray("1") << QByteArray("null") << 1.0;
        QTest::newRow("unreadable turnover") << QByteArray(R"("x")") << QByteArray("100") << 0.0;
        // -5 / 100 would be -0.05; the lower bound makes it 0.
        QTest::newRow("negative turnover") << QByteArray("-5") << QByteArray("100") << 0.0;
    }
    void korShare() {
        QFETCH(QByteArray, turnover);
        QFETCH(QByteArray, limit);
        QFETCH(double, share);
        // QCOMPARE allows doubles a small relative difference, but around 0.0 that leaves no room:
        // those rows need an exact zero.
        QCOMPARE(vat::korShare(Json::parse(turnover.toStdString()), Json::parse(limit.toStdString())), share);
    }

    void correctionChipsKeepServiceOrder() {
        // Each box gives one chip, with the VAT if there is one and otherwise the base: 1a gives
        // 210 and not 1000, 3b has no vat and gives 700, and the null in 1b falls back to 90. In
        // boxChips() the same null would read as 0. The keys are out of alphabetical order on
        // purpose, since a sorting container would put 1a before 5b.
        const auto chips = vat::correctionChips(parse(R"({"5b": {"vat": 40}, "1a": {"base": 1000, "vat": 210},
                                                         "3b": {"base": 700}, "1b": {"base": 90, "vat": null}})"));
        QStringList got;
        for (const auto& chip : chips)
            got.append(chip.caption + QLatin1Char('=') + chip.value);
        QCOMPARE(got, (QStringList{"5b=40", "1a=210", "3b=700", "1b=90"}));
    }
};

KWANTEL_TEST(BankVatRulesTest)
#include "test_rules.moc"
