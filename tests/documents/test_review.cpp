// The review card inside the chat against the fake service: the proposal
// with one or several lines, the checks before anything is sent, the
// invoice body, the draft and its approval with one idempotency key, a
// retry after a partial failure, undo, reject, a new reading, the reading
// status and the read-only mode.
#include "core/api.h"
#include "core/date_field.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "documents/chat.h"
#include "documents/documents_support.h"
#include "documents/invoice_review.h"
#include "support/invoice_date_edges.h"
#include "support/screenshots.h"
#include "support/test_main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>

using namespace kwantel;
using namespace doctest;

namespace {

// The general refusal, shared by several causes: a date or amount that does not read, totals that
// do not add up, and a missing VAT treatment.
const QString kCheck = QStringLiteral("Exception: Check supplier, invoice number, date and totals");
// Comes up when the totals do add up but the VAT is not what the chosen treatment gives.
const QString kVatMismatch =
    QStringLiteral("Exception: The VAT amount does not match the chosen VAT treatment");

// A proposal with mixed rates whose sums agree: 10.00 + 20.00 + 5.00 = 35.00 net, 0.90 + 4.20 +
// 1.06 = 6.16 VAT, together 41.16. The last line is a cent over its rate, as 21% of 5.00 is 1.05.
Json threeLines() {
    Json p = proposal();
    p["net"] = "35.00";
    p["vat"] = "6.16";
    p["gross"] = "41.16";
    p["lines"] =
        Json::array({Json{{"rate", "9"}, {"net", "10.00"}, {"vat", "0.90"}, {"taxCode", "INPUT_9"}},
                     Json{{"rate", "21"}, {"net", "20.00"}, {"vat", "4.20"}, {"taxCode", "INPUT_21"}},
                     Json{{"rate", "21"}, {"net", "5.00"}, {"vat", "1.06"}, {"taxCode", "INPUT_21"}}});
    return p;
}

} // namespace

// The tests script the service's answers first, open the card with openCard(), work its widgets by
// object name, and then compare both what the card shows and the requests the service recorded.
// The order matters: an answer has to be in place before the click that asks for it.
class ReviewTest : public QObject {
    Q_OBJECT
    ChatFixture f;
    // Read again at each GET of the review, so a test or a handler that changes it decides what
    // the card sees at its next load.
    Json current; // the service's review of document 55

    // Null until the chat has opened a review. The helpers below use it without a check, so they
    // belong after openCard().
    Review* card() const { return f.chat ? f.chat->review() : nullptr; }
    // Null when the card has no child of that name and type, so the name has to match the object
    // name set in the card.
    template <typename T> T* find(const char* name) const {
        return card()->findChild<T*>(QLatin1String(name));
    }
    // Asks whether the widget would be visible if the card were, whatever the state of the window
    // or the scroll position. A widget that was not built counts as not shown, so !shown() covers
    // both hidden and absent.
    bool shown(const char* name) const {
        QWidget* w = card()->findChild<QWidget*>(QLatin1String(name));
        return w && w->isVisibleTo(card());
    }
    // Compares text without the invisible direction marks that amounts carry; the last test looks
    // at the raw label for those.
    QString text(const char* name) const { return plain(find<QLabel>(name)->text()); }
    void click(const char* name) { QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton); }
    // Selects by the item's data (an account id or a tax code), not by its text. setCurrentIndex()
    // does not send activated(), which Qt keeps for a user's choice, so it is sent by hand to
    // reach code that listens for it.
    void choose(const char* combo, const QString& value) {
        auto* c = find<QComboBox>(combo);
        const int i = c->findData(value);
        QVERIFY2(i >= 0, qPrintable(value));
        c->setCurrentIndex(i);
        Q_EMIT c->activated(i);
    }
    // setText() sends textChanged() but not textEdited(), and it works on a hidden field too,
    // which the cost VAT case below uses.
    void setField(const char* name, const QString& value) { find<QLineEdit>(name)->setText(value); }
    // The recorded invoice creations; their number shows whether a retry made a second invoice.
    QList<testing::Recorded> invoicePosts() const {
        return f.service->requestsTo("POST", kRoot + QStringLiteral("/invoices"));
    }

    // Opens the chat on document 55 with `review` as the service's answer.
    void openCard(const Json& review, const Json& config = readerOn(), const Json& accountList = accounts(),
                  const char* legalForm = "EENMANSZAAK", const QByteArray& image = pngBytes()) {
        // Set before the chat opens, since the handler below answers from it.
        current = review;
        // The conversation holds one user message, whose payload ties it to document 55.
        scriptConversation(
            *f.service, {Json::array({Json{
                            {"role", "user"}, {"body", "invoice.jpg"}, {"payload", {{"documentId", 55}}}}})});
        // Captures this and not a copy of the review, so later changes to current reach the card.
        f.service->onHandler("GET", reviewPath(), [this](const testing::Recorded&) {
            return httpkit::Response::json(json::dump(current));
        });
        // A null configuration stands for a service that fails to give one: the request gets a
        // 503, and the card is left not knowing whether a reader is on.
        if (!config.is_null())
            f.service->onJson("GET", QStringLiteral("/config"), config);
        else
            f.service->onJson("GET", QStringLiteral("/config"), Json{{"message", "DOWN"}}, 503);
        f.service->onJson("GET", kRoot + QStringLiteral("/accounts"), accountList);
        f.service->on("GET", kRoot + QStringLiteral("/documents/55"),
                      httpkit::Response::bytes(image, "image/png"));
        // The options name document 55, so the review opens without a click on the message.
        f.open(organization("OWNER", legalForm), ChatOptions{false, QStringLiteral("55"), std::nullopt});
        WAIT_VERIFY(card() != nullptr);
        // The card's start requests have all been answered.
        WAIT_COMPARE(f.service->count("GET", QStringLiteral("/config")), 1);
        // A personal workspace does not ask for the accounts, so waiting for that request there
        // would run into the timeout.
        WAIT_VERIFY(QByteArray(legalForm) == "PERSONAL_PILOT" ||
                    f.service->count("GET", kRoot + QStringLiteral("/accounts")) == 1);
        // Their answers have all been applied (the accounts may come last).
        WAIT_VERIFY(!card()->starting());
    }
    // A click starts a chain of requests. Waiting for the card to be idle before counting them
    // keeps a late one from being missed.
    void waitIdle() { WAIT_VERIFY(!card()->busy()); }

  private Q_SLOTS:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // No lines and one line must come out the same, both on the card and in the invoice sent.
    void proposalLines_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("no lines") << 0;
        QTest::newRow("one line") << 1;
        QTest::newRow("three lines") << 3;
    }
    void proposalLines() {
        QFETCH(int, count);
        // For a count of 0 the proposal stays as the helper makes it, with amounts at its head and
        // no lines added here.
        Json p = count == 3 ? threeLines() : proposal();
        if (count == 1)
            p["lines"] = Json::array(
                {Json{{"rate", "21"}, {"net", "10.00"}, {"vat", "2.10"}, {"taxCode", "INPUT_21"}}});
        openCard(review(proposed(p)));
        QVERIFY(shown("proposalCard"));
        // The proposal and the form exclude each other: the fields and the save button stay hidden
        // until the user chooses to edit.
        QVERIFY(!shown("reviewForm"));
        QVERIFY(!shown("saveDraft"));
        QCOMPARE(text("proposalSupplier"), QStringLiteral("Groothandel Van Dijk"));
        QCOMPARE(text("proposalNumber"), QStringLiteral("F-1001 · 2026-01-03"));
        QCOMPARE(text("proposalAccount"), QStringLiteral("6100 Algemene kosten"));
        QVERIFY(shown("proposalBasis"));
        // The chain behind one confirmation: the invoice gets id 77, which is in the path of the
        // draft, and the draft gets id 88, which is in the path of the link. The answers must be
        // scripted before the click.
        f.service->onJson("POST", kRoot + QStringLiteral("/invoices"), Json{{"id", 77}}, 201);
        f.service->onJson("POST", kRoot + QStringLiteral("/invoices/77/draft"),
                          Json{{"id", 88}, {"status", "DRAFT"}});
        f.service->onJson("POST", kConversation + QStringLiteral("/journals/88/link"), Json{{"ok", true}});
        if (count == 3) {
            // Several lines replace the single amount label by one label per line and a total, so
            // the label must not exist at all, not merely be hidden.
            QVERIFY(!card()->findChild<QLabel*>(QStringLiteral("proposalAmount")));
            QCOMPARE(text("proposalLine0"), QStringLiteral("€ 10,00 + € 0,90"));
            QCOMPARE(text("proposalLine2"), QStringLiteral("€ 5,00 + € 1,06"));
            QCOMPARE(text("proposalTotal"), QStringLiteral("€ 41,16"));
        } else {
            // The one-line layout puts the whole sum in one label: 10,00 + 2,10 = 12,10.
            QCOMPARE(text("proposalAmount"), QStringLiteral("€ 10,00 + VAT 21% € 2,10 = € 12,10"));
            QVERIFY(!card()->findChild<QLabel*>(QStringLiteral("proposalTotal")));
        }
        click("confirmProposal");
        // Waits for the invoice to be sent first, then for the rest of the chain to end.
        WAIT_COMPARE(invoicePosts().size(), 1);
        waitIdle();
        QVERIFY2(card()->errorText().isEmpty(), qPrintable(card()->errorText()));
        const Json lines = invoicePosts().at(0).json.at("lines");
        // A proposal without lines still sends one line, made from the amounts at its head.
        QCOMPARE(int(lines.size()), count == 3 ? 3 : 1);
        if (count == 3) {
            // Each line as proposed, without the single-line VAT rule (the last
            // line's VAT is a cent over it).
            QCOMPARE(lines.at(2), (Json{{"description", "Purchases"},
                                        {"expenseAccountId", "12"},
                                        {"net", "5.00"},
                                        {"vat", "1.06"},
                                        {"taxCode", "INPUT_21"}}));
            // Each line keeps its own rate; the 9% line is not turned into the 21% of the others.
            QCOMPARE(lines.at(0).at("taxCode"), "INPUT_9");
            QCOMPARE(invoicePosts().at(0).json.at("gross"), "41.16");
        } else {
            // The account goes out by its id, 12, although the card shows it by its number, 6100.
            QCOMPARE(lines.at(0), (Json{{"description", "Purchases"},
                                        {"expenseAccountId", "12"},
                                        {"net", "10.00"},
                                        {"vat", "2.10"},
                                        {"taxCode", "INPUT_21"}}));
        }
        // The fresh review shows no draft: the confirmation ends unapproved.
        QCOMPARE(f.service->count("POST", kConversation + QStringLiteral("/journals/88/approve")), 0);
    }

    // A proposal's date must already be in year-month-day form. It is not turned round on the way,
    // so the day-first "03-01-2026" stops the booking.
    void dateNotInFormStopsBeforeAnyRequest() {
        Json p = proposal();
        p["invoiceDate"] = "03-01-2026";
        openCard(review(proposed(p)));
        // Counted after the start requests have been answered, so a difference can come only from
        // the click.
        const int before = int(f.service->requests().size());
        click("confirmProposal");
        WAIT_COMPARE(card()->errorText(), kCheck);
        QCOMPARE(int(f.service->requests().size()), before);
        QVERIFY(shown("proposalCard"));
        // Editing carries the proposal into the form.
        click("editProposal");
        QVERIFY(shown("reviewForm"));
        QVERIFY(!shown("proposalCard"));
        QVERIFY(shown("saveDraft"));
        // The refused date arrives as it was written, for the user to correct.
        QCOMPARE(find<QLineEdit>("dateFieldEdit")->text(), QStringLiteral("03-01-2026"));
        // The amounts keep the proposal's decimal point; they are not rewritten with a comma.
        QCOMPARE(find<QLineEdit>("grossField")->text(), QStringLiteral("12.10"));
        QCOMPARE(find<QComboBox>("accountChoice")->currentData().toString(), QStringLiteral("12"));
        QCOMPARE(find<QComboBox>("taxChoice")->currentData().toString(), QStringLiteral("INPUT_21"));
        // Changing to the form does not clear the refusal, so its reason is still there while the
        // user corrects the date.
        QCOMPARE(card()->errorText(), kCheck);
    }

    // The rows separate the causes: where the VAT or the sign is to be refused, the totals add up,
    // so the total cannot be the reason.
    void formChecks_data() {
        QTest::addColumn<QString>("net");
        QTest::addColumn<QString>("vat");
        QTest::addColumn<QString>("gross");
        QTest::addColumn<QString>("taxCode");
        QTest::addColumn<QString>("failure"); // empty: the invoice is sent
        // 21% of 10,00 is 2,10, and together they are 12,10.
        QTest::newRow("21% adds up") << "10,00"
                                     << "2,10"
                                     << "12,10"
                                     << "INPUT_21" << QString();
        // The VAT is right for the rate, but 10,00 + 2,10 is 12,10 and not 12,11.
        QTest::newRow("total a cent off") << "10,00"
                                          << "2,10"
                                          << "12,11"
                                          << "INPUT_21" << kCheck;
        // The total is right this time, 10,00 + 2,11 = 12,11, but 21% of 10,00 is 2,10. One cent
        // is enough for a refusal.
        QTest::newRow("VAT a cent off") << "10,00"
                                        << "2,11"
                                        << "12,11"
                                        << "INPUT_21" << kVatMismatch;
        // Under a reverse charge the supplier bills no VAT, so the total equals the net. Whole
        // amounts without decimals are accepted.
        QTest::newRow("EU reverse charge, VAT 0") << "10"
                                                  << "0"
                                                  << "10"
                                                  << "RC_EU_21" << QString();
        // 10 + 2,10 = 12,10 adds up, but a reverse charge allows no billed VAT.
        QTest::newRow("EU reverse charge with VAT") << "10"
                                                    << "2,10"
                                                    << "12,10"
                                                    << "RC_EU_21" << kVatMismatch;
        // Read as a thousand, the sums would agree: 1000 + 210 = 1210. It is the way the net is
        // written that is refused.
        QTest::newRow("thousands separator") << "1.000,00"
                                             << "210"
                                             << "1210"
                                             << "INPUT_21" << kCheck;
        // -10 + 0 = -10 adds up, so the refusal comes from the sign.
        QTest::newRow("negative") << "-10"
                                  << "0"
                                  << "-10"
                                  << "NO_VAT" << kCheck;
        // The amounts agree; what is missing is a choice in the VAT box, which the test leaves as
        // it opened.
        QTest::newRow("no treatment") << "10"
                                      << "0"
                                      << "10" << QString() << kCheck;
    }
    void formChecks() {
        QFETCH(QString, net);
        QFETCH(QString, vat);
        QFETCH(QString, gross);
        QFETCH(QString, taxCode);
        QFETCH(QString, failure);
        // The review comes without a proposal, so the card asks the document for one. NONE means
        // there is none, and the form opens.
        f.service->onJson("GET", kRoot + QStringLiteral("/documents/55/proposal"), Json{{"state", "NONE"}});
        f.service->onJson("POST", kRoot + QStringLiteral("/invoices"), Json{{"id", 77}}, 201);
        f.service->onJson("POST", kRoot + QStringLiteral("/invoices/77/draft"), Json{{"id", 88}});
        f.service->onJson("POST", kConversation + QStringLiteral("/journals/88/link"), Json{{"ok", true}});
        openCard(review());
        QCOMPARE(f.service->count("GET", kRoot + QStringLiteral("/documents/55/proposal")), 1);
        QVERIFY(shown("reviewForm"));
        // Filled from the reading: the date normalised, the cost type by category.
        QCOMPARE(find<QLineEdit>("dateFieldEdit")->text(), QStringLiteral("2026-01-03"));
        // No account was chosen by hand: the reading's category led to id 12.
        QCOMPARE(card()->expenseAccountId(), std::optional<QString>(QStringLiteral("12")));
        setField("netField", net);
        setField("vatField", vat);
        setField("grossField", gross);
        // An empty code leaves the box alone, for the row without a treatment.
        if (!taxCode.isEmpty())
            choose("taxChoice", taxCode);
        // The note follows the choice at once, before saving, and belongs to the codes that begin
        // with "RC_".
        QCOMPARE(shown("reverseChargeNote"), taxCode.startsWith(QLatin1String("RC_")));
        // Taken after the fields are filled, so it marks the state just before saving.
        const int before = int(f.service->requests().size());
        click("saveDraft");
        waitIdle();
        if (failure.isEmpty()) {
            QVERIFY2(card()->errorText().isEmpty(), qPrintable(card()->errorText()));
            QCOMPARE(invoicePosts().size(), 1);
            const Json body = invoicePosts().at(0).json;
            // The amounts go out as typed: "10,00" keeps its comma. The card checks them but does
            // not rewrite them.
            QCOMPARE(body.at("net"), json::utf8(net));
            QCOMPARE(body.at("lines").at(0).at("vat"), json::utf8(vat));
            QCOMPARE(body.at("lines").at(0).at("taxCode"), json::utf8(taxCode));
        } else {
            QCOMPARE(card()->errorText(), failure);
            // A refusal in the form happens before the first request, so nothing is left half made
            // at the service.
            QCOMPARE(int(f.service->requests().size()), before);
        }
    }

    // The invoice date is a date an invoice can carry: not after today, not
    // more than ten years back. A date outside is refused on its field with
    // its reason (the card's line says to check the date) and nothing is
    // sent; a date that reads goes as "YYYY-MM-DD" for both dates.
    void invoiceDateLiesWhereAnInvoiceDateCan_data() {
        // The limits are taken from the current day when the rows are made, so the test does not
        // go out of date.
        const testing::InvoiceDateEdges edge;
        const auto iso = &testing::InvoiceDateEdges::iso;
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal"); // empty: sent
        QTest::addColumn<QString>("sent");
        QTest::newRow("far in the future") << "2099-01-01" << edge.tooLate() << "";
        // Together with "today" this pins the upper limit to the day: today passes and tomorrow is
        // refused.
        QTest::newRow("tomorrow") << iso(edge.today.addDays(1)) << edge.tooLate() << "";
        QTest::newRow("the first day of the calendar") << "0001-01-01" << edge.tooEarly() << "";
        // Together with "the first day" this pins the lower limit: the first day itself still
        // passes.
        QTest::newRow("the day before the first") << iso(edge.first.addDays(-1)) << edge.tooEarly() << "";
        // February 2026 has 28 days. The text has the right form, so the refusal is about the
        // calendar and has a reason of its own.
        QTest::newRow("no such day") << "2026-02-30"
                                     << "There is no such date."
                                     << "";
        QTest::newRow("empty") << ""
                               << "Enter a date."
                               << "";
        QTest::newRow("today") << iso(edge.today) << "" << iso(edge.today);
        QTest::newRow("the first day") << iso(edge.first) << "" << iso(edge.first);
        // Month and day may be typed without a leading zero and are filled up when sent, as
        // 2016-1-1 would become 2016-01-01. The expected value relies on edge.first being a first
        // of January.
        QTest::newRow("single digits")
            << QStringLiteral("%1-1-1").arg(edge.first.year()) << "" << iso(edge.first);
    }
    void invoiceDateLiesWhereAnInvoiceDateCan() {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QFETCH(QString, sent);
        f.service->onJson("GET", kRoot + QStringLiteral("/documents/55/proposal"), Json{{"state", "NONE"}});
        f.service->onJson("POST", kRoot + QStringLiteral("/invoices"), Json{{"id", 77}}, 201);
        f.service->onJson("POST", kRoot + QStringLiteral("/invoices/77/draft"), Json{{"id", 88}});
        f.service->onJson("POST", kConversation + QStringLiteral("/journals/88/link"), Json{{"ok", true}});
        openCard(review());
        // Amounts and treatment are valid, which leaves the date as the only possible reason for a
        // refusal.
        setField("netField", QStringLiteral("10,00"));
        setField("vatField", QStringLiteral("2,10"));
        setField("grossField", QStringLiteral("12,10"));
        choose("taxChoice", QStringLiteral("INPUT_21"));
        setField("dateFieldEdit", typed);
        const int before = int(f.service->requests().size());
        click("saveDraft");
        waitIdle();
        // The date has two messages: the exact reason on its own field, and the general line on
        // the card.
        const QString onField = plain(find<kwantel::DateField>("dateField")->message());
        if (!refusal.isEmpty()) {
            QCOMPARE(onField, refusal);
            QVERIFY(shown("dateFieldError"));
            QCOMPARE(card()->errorText(), kCheck);
            QCOMPARE(int(f.service->requests().size()), before);
            // The refused text stays as typed, so the user can correct it instead of starting
            // again.
            QCOMPARE(find<QLineEdit>("dateFieldEdit")->text(), typed);
            return;
        }
        QVERIFY2(card()->errorText().isEmpty(), qPrintable(card()->errorText()));
        QVERIFY(onField.isEmpty());
        QCOMPARE(invoicePosts().size(), 1);
        const Json body = invoicePosts().at(0).json;
        QCOMPARE(body.at("invoiceDate"), json::utf8(sent));
        // The form has one date, and it goes out both as invoice date and as VAT date.
        QCOMPARE(body.at("vatDate"), json::utf8(sent));
    }

    // A proposal dated after today is not booked: nothing is sent, and the
    // form shows the date with its reason once the user edits it.
    void proposalDatedInTheFutureIsNotBooked() {
        // Well formed, unlike "03-01-2026" above, so it is the range of the date that stops the
        // booking and not its form.
        Json p = proposal();
        p["invoiceDate"] = "2099-01-01";
        openCard(review(proposed(p)));
        const int before = int(f.service->requests().size());
        click("confirmProposal");
        WAIT_COMPARE(card()->errorText(), kCheck);
        // Waiting until the card is idle leaves time for a request that should not be there to
        // show up in the count.
        waitIdle();
        QCOMPARE(int(f.service->requests().size()), before);
        click("editProposal");
        QVERIFY(shown("reviewForm"));
        // The date moves into the form unchanged, and the field has its reason without a new
        // attempt to save.
        QCOMPARE(find<QLineEdit>("dateFieldEdit")->text(), QStringLiteral("2099-01-01"));
        QVERIFY(plain(find<kwantel::DateField>("dateField")->message())
                    .startsWith(QStringLiteral("An invoice date cannot be after today")));
        QVERIFY(shown("dateFieldError"));
        find<QLineEdit>("dateFieldEdit")->setFocus();
        testing::shoot(f.nav.get(), QStringLiteral("review-invoice-date-refused"));
    }

    // The deductible part and the asset months are optional in the invoice line. The rows say
    // which input makes them appear there; -1 means that the key must be absent.
    void deductiblePartAndAssetMonths_data() {
        QTest::addColumn<QString>("taxCode");
        QTest::addColumn<QString>("vat");
        QTest::addColumn<QString>("deductible");
        QTest::addColumn<bool>("asset");
        QTest::addColumn<QString>("months");
        QTest::addColumn<int>("sentPart");   // -1: not sent
        QTest::addColumn<int>("sentMonths"); // -1: not sent
        // 100 is the whole, so it is left out of the line.
        QTest::newRow("whole part not sent") << "INPUT_21"
                                             << "2,10"
                                             << "100" << false << "" << -1 << -1;
        // Spaces around the number are dropped: " 50 " is sent as 50.
        QTest::newRow("half sent") << "INPUT_21"
                                   << "2,10"
                                   << " 50 " << false << "" << 50 << -1;
        // A leading plus sign reads as part of the number: "+80" is sent as 80.
        QTest::newRow("signed number") << "INPUT_21"
                                       << "2,10"
                                       << "+80" << false << "" << 80 << -1;
        // Text that is not a number does not hold up the invoice; the line simply goes without a
        // part.
        QTest::newRow("not a number") << "INPUT_21"
                                      << "2,10"
                                      << "half" << false << "" << -1 << -1;
        // The field is hidden for the "COST_" codes. The test still puts 50 in it, to show that a
        // hidden value is not sent.
        QTest::newRow("cost VAT has no part") << "COST_VAT_21"
                                              << "2,10"
                                              << "50" << false << "" << -1 << -1;
        // No VAT is billed here, yet the part still counts and is sent as 60.
        QTest::newRow("reverse charge has a part") << "RC_NL_21"
                                                   << "0"
                                                   << "60" << false << "" << 60 << -1;
        QTest::newRow("asset over 36 months") << "INPUT_21"
                                              << "2,10"
                                              << "100" << true << "36" << -1 << 36;
        // Missing months do not stop the invoice either: it goes to the asset account without the
        // key.
        QTest::newRow("asset without months") << "INPUT_21"
                                              << "2,10"
                                              << "100" << true << "" << -1 << -1;
    }
    void deductiblePartAndAssetMonths() {
        QFETCH(QString, taxCode);
        QFETCH(QString, vat);
        QFETCH(QString, deductible);
        QFETCH(bool, asset);
        QFETCH(QString, months);
        QFETCH(int, sentPart);
        QFETCH(int, sentMonths);
        f.service->onJson("GET", kRoot + QStringLiteral("/documents/55/proposal"), Json{{"state", "NONE"}});
        f.service->onJson("POST", kRoot + QStringLiteral("/invoices"), Json{{"id", 77}}, 201);
        f.service->onJson("POST", kRoot + QStringLiteral("/invoices/77/draft"), Json{{"id", 88}});
        f.service->onJson("POST", kConversation + QStringLiteral("/journals/88/link"), Json{{"ok", true}});
        openCard(review());
        setField("netField", QStringLiteral("10"));
        setField("vatField", vat);
        // The total follows the VAT, 10 + 0 = 10 or 10 + 2,10 = 12,10, so the totals check passes
        // in each row.
        setField("grossField", vat == QLatin1String("0") ? QStringLiteral("10") : QStringLiteral("12,10"));
        choose("taxChoice", taxCode);
        QCOMPARE(shown("deductibleField"), !taxCode.startsWith(QLatin1String("COST_")));
        setField("deductibleField", deductible);
        if (asset) {
            // The switch empties the account choice, so an asset account has to be chosen after it
            // and not before.
            find<QCheckBox>("assetSwitch")->click();
            QVERIFY(shown("monthsField"));
            QCOMPARE(card()->expenseAccountId(), std::nullopt);
            choose("accountChoice", QStringLiteral("21"));
            setField("monthsField", months);
        }
        click("saveDraft");
        WAIT_COMPARE(invoicePosts().size(), 1);
        waitIdle();
        const Json line = invoicePosts().at(0).json.at("lines").at(0);
        // Checks that the key itself is present or absent; a null or a zero in its place would not
        // pass.
        QCOMPARE(line.contains("deductiblePercent"), sentPart >= 0);
        if (sentPart >= 0)
            QCOMPARE(line.at("deductiblePercent"), Json(sentPart));
        QCOMPARE(line.contains("assetMonths"), sentMonths >= 0);
        if (sentMonths >= 0)
            QCOMPARE(line.at("assetMonths"), Json(sentMonths));
        // 21 is the asset account chosen by hand, 12 the cost account that the reading's category
        // gave.
        QCOMPARE(line.at("expenseAccountId"), asset ? "21" : "12");
    }

    // An approval that fails may still have reached the service. The retry therefore has to be the
    // same request, so that the service can recognise it and not post twice.
    void secondApprovalSendsTheSameKey() {
        const Json invoice{{"id", 77},
                           {"supplier", "Groothandel Van Dijk"},
                           {"invoice_number", "F-1001"},
                           {"gross_cents", 1210}};
        openCard(review(proposed(), invoice, Json{{"id", 88}, {"status", "DRAFT"}}, 5));
        QVERIFY(!shown("proposalCard"));
        QVERIFY(!shown("saveDraft"));
        QVERIFY(shown("draftNote"));
        // The invoice line is made from cents: 1210 becomes €12,10.
        QCOMPARE(text("invoiceLine"), QStringLiteral("Groothandel Van Dijk · F-1001 · €12,10"));
        const QString path = kConversation + QStringLiteral("/journals/88/approve");
        // Two answers for one path are used in the order they were added: the first click gets the
        // 503, the second the handler below.
        f.service->onJson("POST", path, Json{{"message", "BUSY"}}, 503);
        f.service->onHandler("POST", path, [this](const testing::Recorded&) {
            // Changes the review as well, so that the card's next load agrees with the answer to
            // the approval.
            current["journal"]["status"] = "POSTED";
            return httpkit::Response::json(R"({"id":88,"status":"POSTED"})");
        });
        // There is no key before the first approval; that click makes it.
        QVERIFY(card()->idempotencyKey() == std::nullopt);
        click("approveEntry");
        WAIT_COMPARE(card()->errorText(), QStringLiteral("Exception: Action failed (503)"));
        waitIdle();
        // After the failure the entry is still a draft, and the button must be usable for the
        // retry.
        QVERIFY(shown("approveEntry"));
        QVERIFY(find<QPushButton>("approveEntry")->isEnabled());
        click("approveEntry");
        WAIT_VERIFY(shown("postedText"));
        waitIdle();
        const auto approvals = f.service->requestsTo("POST", path);
        QCOMPARE(approvals.size(), 2);
        // The whole bodies are equal, so neither the key nor the revision changed between the
        // attempts.
        QCOMPARE(approvals.at(0).json, approvals.at(1).json);
        QCOMPARE(approvals.at(0).json.at("revision"), Json(5));
        // The card still holds the key that was sent, which is how the second click could use it
        // again.
        QCOMPARE(QString::fromStdString(approvals.at(0).json.at("idempotencyKey").get<std::string>()),
                 *card()->idempotencyKey());
        QVERIFY(!shown("approveEntry"));
    }

    // The invoice was made but its draft failed. The card must remember the invoice whether or not
    // the service's next review mentions it.
    void retryAfterPartialFailureCreatesNoSecondInvoice_data() {
        QTest::addColumn<bool>("serviceShowsInvoice");
        QTest::newRow("the service's review shows the invoice") << true;
        QTest::newRow("the service's review lags behind") << false;
    }
    void retryAfterPartialFailureCreatesNoSecondInvoice() {
        QFETCH(bool, serviceShowsInvoice);
        openCard(review(proposed()));
        f.service->onHandler("POST", kRoot + QStringLiteral("/invoices"),
                             [this, serviceShowsInvoice](const testing::Recorded&) {
                                 // In the lagging case the review stays without an invoice, so the
                                 // card can know id 77 only from the answer to its own request.
                                 if (serviceShowsInvoice)
                                     current["invoice"] = Json{{"id", 77},
                                                               {"supplier", "Groothandel Van Dijk"},
                                                               {"invoice_number", "F-1001"},
                                                               {"gross_cents", 1210}};
                                 return httpkit::Response::json(R"({"id":77})", 201);
                             });
        // Used for the first draft request; the handler after it answers the retry.
        f.service->onJson("POST", kRoot + QStringLiteral("/invoices/77/draft"), Json{{"message", "DOWN"}},
                          502);
        f.service->onHandler("POST", kRoot + QStringLiteral("/invoices/77/draft"),
                             [this](const testing::Recorded&) {
                                 // The draft and the new revision go into the review, because the
                                 // card loads it again after the link and then offers the
                                 // approval.
                                 current["journal"] = Json{{"id", 88}, {"status", "DRAFT"}};
                                 current["revision"] = 3;
                                 return httpkit::Response::json(R"({"id":88,"status":"DRAFT"})");
                             });
        f.service->onJson("POST", kConversation + QStringLiteral("/journals/88/link"), Json{{"ok", true}});

        click("confirmProposal");
        WAIT_COMPARE(card()->errorText(), QStringLiteral("Exception: Action failed (502)"));
        waitIdle();
        // The invoice exists now: its line and "Save and create draft" show.
        QVERIFY(!shown("proposalCard"));
        QVERIFY(shown("invoiceLine"));
        // The same line in both rows: when the review lacks the invoice, the card still shows its
        // supplier, number and total.
        QCOMPARE(text("invoiceLine"), QStringLiteral("Groothandel Van Dijk · F-1001 · €12,10"));
        QVERIFY(shown("saveDraft"));
        // The form stays closed, since the invoice exists and its fields can no longer change what
        // was sent.
        QVERIFY(!shown("reviewForm"));

        // Marks where the retry starts, so that the log below leaves out the first attempt.
        const int before = int(f.service->requests().size());
        click("saveDraft");
        WAIT_VERIFY(shown("approveEntry"));
        waitIdle();
        // Counted over both clicks: the retry went on from the draft step.
        QCOMPARE(invoicePosts().size(), 1);
        // The order is part of the check. The link needs the journal id from the draft, and the
        // review and the conversation are loaded last so that they show the result.
        QCOMPARE(
            bookingLog(*f.service, before),
            (QStringList{QStringLiteral("POST ") + kRoot + QStringLiteral("/invoices/77/draft"),
                         QStringLiteral("POST ") + kConversation + QStringLiteral("/journals/88/link"),
                         QStringLiteral("GET ") + reviewPath(), QStringLiteral("GET ") + kConversation}));
        // The first failure's text stays until a new reading.
        QCOMPARE(card()->errorText(), QStringLiteral("Exception: Action failed (502)"));
    }

    void undoHidesTheAutomaticPosting() {
        const Json invoice{
            {"id", 77}, {"supplier", "Bakker"}, {"invoice_number", "B-1"}, {"gross_cents", 545}};
        // An entry that was posted without a confirmation carries two marks, the automatic one and
        // the posted one.
        openCard(review(Json{{"state", "AUTO_POSTED"}}, invoice, Json{{"id", 88}, {"status", "POSTED"}}, 4));
        QVERIFY(shown("autoPosted"));
        QVERIFY(shown("postedText"));
        // The answer only says ok, and current keeps its AUTO_POSTED state, so a changed review is
        // not what makes the mark go away.
        f.service->onJson("POST", kRoot + QStringLiteral("/documents/55/proposal/undo"), Json{{"ok", true}});
        click("undoAutoPost");
        WAIT_VERIFY(!shown("autoPosted"));
        waitIdle();
        // The undo sends an empty object: the document in the path is all it names.
        QCOMPARE(
            f.service->requestsTo("POST", kRoot + QStringLiteral("/documents/55/proposal/undo")).at(0).json,
            Json::object());
        QVERIFY(card()->errorText().isEmpty());
    }

    void rejectShowsTheForm() {
        // current keeps this proposal throughout, so the form has to appear because of the
        // rejection and not because of a new review.
        openCard(review(proposed()));
        f.service->onJson("POST", kRoot + QStringLiteral("/documents/55/proposal/reject"),
                          Json{{"ok", true}});
        click("rejectProposal");
        WAIT_VERIFY(shown("reviewForm"));
        waitIdle();
        QVERIFY(!shown("proposalCard"));
        QVERIFY(shown("saveDraft"));
        // The reason is fixed; the card does not ask the user for one.
        QCOMPARE(
            f.service->requestsTo("POST", kRoot + QStringLiteral("/documents/55/proposal/reject")).at(0).json,
            (Json{{"reason", "NOT_PURCHASE_INVOICE"}}));
    }

    void accountChoice_data() {
        QTest::addColumn<QByteArray>("category");
        QTest::addColumn<bool>("withFood");
        QTest::addColumn<QString>("chosen"); // empty: none
        QTest::newRow("rent and energy") << QByteArray("RENT_ENERGY") << true << QStringLiteral("13");
        // Without a matching account nothing is chosen; the card does not fall back on another
        // cost account.
        QTest::newRow("food without a food account") << QByteArray("FOOD") << false << QString();
        QTest::newRow("food") << QByteArray("FOOD") << true << QStringLiteral("11");
        // A category that the card has no account for leaves the choice to the user.
        QTest::newRow("unknown category") << QByteArray("TRAVEL") << true << QString();
    }
    void accountChoice() {
        QFETCH(QByteArray, category);
        QFETCH(bool, withFood);
        QFETCH(QString, chosen);
        // The food account is the first in the list, so removing the first entry takes away id 11.
        Json list = accounts();
        if (!withFood)
            list.erase(list.begin());
        Json r = review(proposed());
        // The account follows from the category of the reading, so the reading is replaced and the
        // proposal is left as it is.
        r["analysis"]["result"] = reading(category.constData());
        openCard(r, readerOn(), list);
        QCOMPARE(card()->expenseAccountId(),
                 chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen));
        click("editProposal");
        // Only 0200 to 0289 are asset types; the switch clears the choice.
        auto* accountsBox = find<QComboBox>("accountChoice");
        // The box holds the cost accounts and leaves out the two asset accounts, which makes 3, or
        // 2 without food.
        QCOMPARE(accountsBox->count(), withFood ? 3 : 2);
        find<QCheckBox>("assetSwitch")->click();
        QCOMPARE(card()->expenseAccountId(), std::nullopt);
        QCOMPARE(accountsBox->count(), 2);
        QCOMPARE(accountsBox->itemText(0), QStringLiteral("0200 Inventaris"));
        QCOMPARE(accountsBox->itemText(1), QStringLiteral("0289 Machines"));
        // The first asset type is not chosen in advance: after the switch the user has to pick
        // one.
        QCOMPARE(accountsBox->currentIndex(), -1);
        choose("accountChoice", QStringLiteral("22"));
        // Switching back clears the choice as well, so asset account 22 does not stay behind on a
        // cost line.
        find<QCheckBox>("assetSwitch")->click();
        QCOMPARE(card()->expenseAccountId(), std::nullopt);
        QCOMPARE(accountsBox->currentIndex(), -1);
    }

    // The text depends on the reader, the state and the provider together. A retry is offered when
    // the reader is known to be on and the state is neither READ nor LIMIT_REACHED.
    void readingStatus_data() {
        QTest::addColumn<int>("reader"); // 0: the configuration fails, 1: openai, 2: another reader
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QByteArray>("provider");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("retry");
        const QString off =
            QStringLiteral("Automatic reading is off. The photo was saved; use only synthetic data here.");
        // With the reader unknown the text follows the state, but no retry is offered.
        QTest::newRow("failed, reader unknown")
            << 0 << QByteArray("FAILED") << QByteArray("openai")
            << QStringLiteral("Reading failed. Retry or use a clearer photo.") << false;
        QTest::newRow("unavailable, reader unknown")
            << 0 << QByteArray("UNAVAILABLE") << QByteArray("openai") << off << false;
        QTest::newRow("failed, reader on")
            << 1 << QByteArray("FAILED") << QByteArray("openai")
            << QStringLiteral("Reading failed. Retry or use a clearer photo.") << true;
        QTest::newRow("unavailable, reader on")
            << 1 << QByteArray("UNAVAILABLE") << QByteArray("openai") << off << true;
        // A reader that is known to be off comes before the state: even a finished reading shows
        // the text for switched off.
        QTest::newRow("read, reader off") << 2 << QByteArray("READ") << QByteArray("openai") << off << false;
        // A new attempt would meet the same limit, so there is no retry although the reader is on.
        QTest::newRow("limit reached")
            << 1 << QByteArray("LIMIT_REACHED") << QByteArray("openai")
            << QStringLiteral(
                   "This private pilot has reached its reading limit. Contact support@kwantel.example.")
            << false;
        // The synthetic provider is named in place of the failure text, so its result is not taken
        // for a real reading; the retry stays.
        QTest::newRow("synthetic") << 1 << QByteArray("FAILED") << QByteArray("synthetic-mock")
                                   << QStringLiteral("Synthetic simulation; not AI reading") << true;
        QTest::newRow("read") << 1 << QByteArray("READ") << QByteArray("openai")
                              << QStringLiteral("Check all read details against the original.") << false;
    }
    void readingStatus() {
        QFETCH(int, reader);
        QFETCH(QByteArray, state);
        QFETCH(QByteArray, provider);
        QFETCH(QString, status);
        QFETCH(bool, retry);
        // The null value makes openCard() answer the configuration with a 503.
        const Json config = reader == 0   ? Json()
                            : reader == 1 ? readerOn()
                                          : Json{{"aiProvider", "tesseract"}};
        openCard(review(Json(), Json(), Json(), 1, state.constData(), provider.constData()), config);
        // Three outcomes: no value when the configuration failed, true for openai, and false for
        // another reader.
        QCOMPARE(card()->readerOn(), reader == 0 ? std::nullopt : std::optional<bool>(reader == 1));
        QCOMPARE(text("readingStatus"), status);
        QCOMPARE(shown("retryReading"), retry);
    }

    void newReadingRefillsTheForm() {
        f.service->onJson("GET", kRoot + QStringLiteral("/documents/55/proposal"), Json{{"state", "NONE"}});
        // Added before openCard() adds the picture, so this answer is used first and the card
        // starts with a failed original.
        f.service->onJson("GET", kRoot + QStringLiteral("/documents/55"), Json{{"message", "GONE"}}, 404);
        Json fresh{
            {"state", "READ"}, {"provider", "openai"}, {"result", reading("FOOD")}, {"proposal", proposed()}};
        fresh["result"]["supplier"] = "Bakkerij Jansen";
        // A date with a Dutch month name, to be normalised to 2026-05-12 when the form is filled.
        fresh["result"]["invoiceDate"] = "12 mei 2026";
        f.service->onJson("POST", kRoot + QStringLiteral("/documents/55/analyze"), fresh);
        openCard(review(Json(), Json(), Json(), 1, "FAILED"));
        WAIT_COMPARE(card()->errorText(), QStringLiteral("Exception: Could not open the original invoice"));
        QVERIFY(shown("retryReading"));
        QVERIFY(shown("reviewForm"));
        click("retryReading");
        // The answer to the new reading brings its own proposal, so the card goes from the form to
        // the proposal.
        WAIT_VERIFY(shown("proposalCard"));
        waitIdle();
        // The request has no body at all, not even an empty object.
        QVERIFY(f.service->requestsTo("POST", kRoot + QStringLiteral("/documents/55/analyze"))
                    .at(0)
                    .body.isEmpty());
        QVERIFY(!shown("retryReading"));
        // The form is filled behind the proposal although it is hidden, so it is ready when the
        // user chooses to edit.
        QCOMPARE(find<QLineEdit>("supplierField")->text(), QStringLiteral("Bakkerij Jansen"));
        QCOMPARE(find<QLineEdit>("dateFieldEdit")->text(), QStringLiteral("2026-05-12"));
        // The new category, FOOD, moves the account to 11.
        QCOMPARE(card()->expenseAccountId(), std::optional<QString>(QStringLiteral("11")));
        // A new reading clears the earlier error text.
        QVERIFY(card()->errorText().isEmpty());
    }

    void personalWorkspaceReadsOnly() {
        // The review does contain a proposal. It must stay hidden here, as there is nothing the
        // user could confirm.
        openCard(review(proposed(), Json(), Json(), 1, "UNAVAILABLE"), readerOn(), accounts(),
                 "PERSONAL_PILOT");
        QVERIFY(shown("readOnlyNote"));
        // The reader is on, yet the text differs from the one an ordinary workspace shows for the
        // same state.
        QCOMPARE(text("readingStatus"),
                 QStringLiteral("The photo is saved, but reading is unavailable now. Try again later."));
        QVERIFY(shown("reviewForm"));
        QVERIFY(!shown("proposalCard"));
        QVERIFY(!shown("saveDraft"));
        QVERIFY(!shown("assetSwitch"));
        QVERIFY(!shown("taxChoice"));
        // Checks each field by itself and names the one that fails.
        for (const char* name :
             {"supplierField", "numberField", "dateFieldEdit", "netField", "vatField", "grossField"})
            QVERIFY2(find<QLineEdit>(name)->isReadOnly(), name);
        // The calendar button is a second way to change the date, so it has to go as well as the
        // typing.
        QVERIFY(!shown("dateFieldCalendar"));
        // Nothing can be booked, so neither the accounts nor a proposal are asked for.
        QCOMPARE(f.service->count("GET", kRoot + QStringLiteral("/accounts")), 0);
        QCOMPARE(f.service->count("GET", kRoot + QStringLiteral("/documents/55/proposal")), 0);
    }

    // The stored invoice stands on white at the card's width, not as a
    // thumbnail on the card's colour; a page taller than the box scrolls
    // inside it.
    void storedImageOnWhiteAtAReadableSize() {
        QImage page(800, 1131, QImage::Format_ARGB32);
        // The page has no background of its own, so white in the drawn picture can come only from
        // the card.
        page.fill(Qt::transparent);
        {
            QPainter painter(&page);
            // A dark bar from 100 to 399 across and 100 to 123 down, as a mark to find again after
            // scaling.
            painter.fillRect(100, 100, 300, 24, Qt::black);
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        page.save(&buffer, "PNG");
        openCard(review(proposed(), Json(), Json(), 1, "UNAVAILABLE"), readerOn(), accounts(),
                 "PERSONAL_PILOT", png);
        auto* box = find<documents::ImageBox>("invoiceImage");
        WAIT_VERIFY(box->isVisible() && box->hasImage());
        // The box grows once the layout has taken the picture in.
        WAIT_VERIFY(box->height() > 220);
        // The width is that of the box, but at most the picture's own 800: a small page is not
        // enlarged.
        WAIT_COMPARE(box->shownSize().width(), std::min(box->viewport()->width(), 800));
        const QSize shown = box->shownSize();
        QVERIFY2(shown.width() > 400, "as wide as the card, not a thumbnail");
        // At a width over 400 the page is more than 565 high (400 × 1131 / 800), so the rest must
        // be reachable by scrolling.
        WAIT_VERIFY(box->verticalScrollBar()->maximum() > 0);
        // Grabs the picture's own widget and not the box, so the pixel positions count from the
        // corner of the page.
        const QImage drawn = box->findChild<QWidget*>(QStringLiteral("invoicePicture"))->grab().toImage();
        QCOMPARE(drawn.size(), shown);
        // A point in the transparent margin.
        QCOMPARE(drawn.pixelColor(5, 5), QColor(Qt::white));
        // The point (200, 112) of the page lies inside the bar and is scaled along with it: at 600
        // by 848 it is (150, 83). Scaling may blend the colours, so dark is enough and exact black
        // is not asked for.
        QCOMPARE(drawn.pixelColor(shown.width() * 200 / 800, shown.height() * 112 / 1131).lightness() < 60,
                 true);
    }

    // A photo larger than the box can use is made smaller on a worker as it
    // arrives; the window keeps only that copy and draws it at the box's
    // width, whatever the width becomes.
    void largePhotoIsMadeSmallerOnTheWay() {
        QImage photo(3600, 2400, QImage::Format_RGB32);
        // One even colour comes through the scaling unchanged, so a single pixel can be compared
        // at the end.
        photo.fill(QColor(200, 200, 200));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "PNG");
        openCard(review(proposed(), Json(), Json(), 1, "UNAVAILABLE"), readerOn(), accounts(),
                 "PERSONAL_PILOT", png);
        auto* box = find<documents::ImageBox>("invoiceImage");
        WAIT_VERIFY(box->isVisible() && box->hasImage());
        // The kept copy has the photo's 3:2 shape: 3600 by 2400 reduced to two thirds is 2400 by
        // 1600.
        QCOMPARE(box->pictureSize(), QSize(documents::ImageBox::kMaxPictureWidth, 1600));
        WAIT_COMPARE(box->shownSize().width(), box->viewport()->width());
        // A narrower window must make the picture narrower too, drawn again from the copy that was
        // kept.
        box->window()->resize(box->window()->width() - 120, box->window()->height());
        WAIT_COMPARE(box->shownSize().width(), box->viewport()->width());
        auto* picture = box->findChild<QWidget*>(QStringLiteral("invoicePicture"));
        QCOMPARE(picture->size(), box->shownSize());
        // The colour shows that the picture is really drawn after the change, and not just that
        // its widget has the right size.
        QCOMPARE(picture->grab().toImage().pixelColor(10, 10), QColor(200, 200, 200));
    }

    // The stored original is streamed to a private file whatever its size
    // (the 10 MB of a received file's original does not apply to it), and
    // shown from there.
    void originalOverTenMegabytesIsShown() {
        // What follows the picture's end is not read as picture.
        const QByteArray png = pngBytes(400, 300) + QByteArray(11 * 1024 * 1024, '\0');
        // The padding puts the file over 10 MB while the picture itself stays small, so the size
        // of the file is what is tested.
        openCard(review(proposed(), Json(), Json(), 1, "UNAVAILABLE"), readerOn(), accounts(),
                 "PERSONAL_PILOT", png);
        auto* box = find<documents::ImageBox>("invoiceImage");
        WAIT_VERIFY(box->isVisible() && box->hasImage());
        // The picture keeps its own size, since it is narrower than the limit for the kept copy.
        QCOMPARE(box->pictureSize(), QSize(400, 300));
        QVERIFY2(card()->errorText().isEmpty(), qPrintable(card()->errorText()));
        // Asks for the bytes without compression, so what is written to the file is the stored
        // original. value(0) gives an empty record when no request was made, and the comparison
        // then fails.
        QCOMPARE(f.service->requestsTo("GET", kRoot + QStringLiteral("/documents/55"))
                     .value(0)
                     .header("accept-encoding"),
                 QByteArray("identity"));
    }

    void postedShowsInReadOnlyToo() {
        const Json invoice{
            {"id", 77}, {"supplier", "Bakker"}, {"invoice_number", "B-1"}, {"gross_cents", 545}};
        // The journal is already posted, so the card shows the result; a workspace that cannot
        // book may still see it.
        openCard(review(Json(), invoice, Json{{"id", 88}, {"status", "POSTED"}}, 4), readerOn(), accounts(),
                 "PERSONAL_PILOT");
        QVERIFY(shown("postedText"));
        QCOMPARE(text("postedText"), QStringLiteral("✓ Posted. Ask about profit to see the update."));
        QVERIFY(shown("invoiceLine"));
        // There is nothing left to approve.
        QVERIFY(!shown("approveEntry"));
    }

    // Opening the document that is already open loads its review again but must not throw away
    // what the user has typed.
    void reopeningTheSameDocumentKeepsTheCard() {
        openCard(review(proposed()));
        // Kept to show later that it is the same card and not a new one with the same content.
        Review* first = card();
        click("editProposal");
        setField("supplierField", QStringLiteral("Typed by hand"));
        // The higher revision is the sign by which the test knows that the second load has
        // arrived; without it the checks below could pass too early.
        current["revision"] = 2;
        f.chat->openReview(QStringLiteral("55"));
        WAIT_COMPARE(card()->review().at("revision"), Json(2));
        QCOMPARE(card(), first);
        QCOMPARE(find<QLineEdit>("supplierField")->text(), QStringLiteral("Typed by hand"));
        // The card also stays in the form and does not go back to the proposal.
        QVERIFY(shown("reviewForm"));
    }

    void cardTextsInDutch() {
        openCard(review(proposed()));
        // The language changes while the card is open, so its labels have to be made again on the
        // spot.
        l10n::appLanguage().set(AppLanguage::nl);
        QCOMPARE(text("reviewTitle"), QStringLiteral("Factuur controleren"));
        QCOMPARE(text("proposalAmount"), QStringLiteral("€ 10,00 + btw 21% € 2,10 = € 12,10"));
        QCOMPARE(find<QPushButton>("confirmProposal")->text(), QStringLiteral("Klopt, boek het"));
        // In Arabic the label is right-to-left, but the sum must still read from left to right.
        l10n::appLanguage().set(AppLanguage::ar);
        QCOMPARE(text("reviewTitle"), QStringLiteral("مراجعة الفاتورة"));
        QCOMPARE(text("proposalAmount"), QStringLiteral("€ 10,00 + BTW 21% € 2,10 = € 12,10"));
        // U+2066 opens a left-to-right isolate, which keeps the numbers and signs of the sum in
        // order inside right-to-left text. The raw label is read here because text() leaves the
        // mark out.
        QVERIFY(find<QLabel>("proposalAmount")->text().startsWith(QChar(0x2066)));
    }
};

KWANTEL_TEST(ReviewTest)
#include "test_review.moc"
