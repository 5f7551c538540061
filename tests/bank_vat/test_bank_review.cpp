// The bank transaction review: the five loads, the certain suggestions and
// their run, the booking sheet and the list of payments without an invoice.
#include "bank_vat/bank_review.h"
#include "bank_vat/book_sheet.h"
#include "bank_vat/transaction_list.h"
#include "bank_vat_support.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/widgets.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/screenshots.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using bvtest::bankLine;
using bvtest::high;
using bvtest::kRoot;
using kwantel::BankReviewPage;
using kwantel::Json;

namespace {
// Runs the bank review page and its booking sheet against a scripted service. openPage() scripts
// the open lines and the four other lists, shows the page and waits until it has loaded; tests
// then click rows or buttons and compare the bookings sent with what is on screen. Two paths lead
// to a booking: the run over all certain suggestions, and the sheet opened from a single row.
// Answers to bookings are scripted before the click that sends them. The sheet is a window of its
// own, so cleanup() closes one that is still open before the bench goes.
const QString kLines = kRoot + QStringLiteral("/bank/transactions");
// The id is put in as it stands, without percent-encoding, because the service's records are
// compared with the decoded path.
QString bookPath(const char* id) {
    return kLines + QLatin1Char('/') + QLatin1String(id) + QStringLiteral("/book");
}

// The sheet is a top-level window and not found among the page's children, so all windows are
// searched. The visible check passes over a sheet that has closed but is not yet deleted. Returns
// null when none is open, which tests use to wait for it to close.
QDialog* openSheet() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("bookSheet") && w->isVisible())
            return static_cast<QDialog*>(w);
    return nullptr;
}

// A label that is missing and one that is hidden both give an empty string, so comparing with an
// empty string means "the user does not see this". isVisibleTo() leaves out whether the page's own
// window is on screen.
QString shownText(const QWidget* page, const char* name) {
    auto* label = page->findChild<QLabel*>(QLatin1String(name));
    return label && label->isVisibleTo(page) ? label->text() : QString();
}
} // namespace

class BankReviewTest : public QObject, private testing::ScreenBench {
    Q_OBJECT

    BankReviewPage* openPage(const Json& lines) {
        service->onJson("GET", kLines, lines);
        bvtest::scriptBankLists(*service);
        auto* page = new BankReviewPage(*api, QStringLiteral("101"));
        nav->show(page);
        // The macro returns without a value when it fails, which only the lambda allows here; the
        // page is handed back all the same.
        [&] { WAIT_VERIFY(!page->waiting()); }();
        return page;
    }
    // Rows have no widgets to click, so the click goes to the viewport at the middle of the row's
    // rectangle. visualRect() is in viewport coordinates already. The row has to be scrolled into
    // view, or the click would land outside.
    void clickRow(BankReviewPage* page, int row) {
        QListView* view = page->view();
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }

  private Q_SLOTS:
    void init() { openBench({900, 900}); }
    void cleanup() {
        // Runs after a failed test too, when a sheet may have been left open. openSheet() in the
        // next test would find that one and take it for its own.
        if (QDialog* sheet = openSheet())
            sheet->reject();
        closeBench();
    }

    void loadsFiveListsAndShowsTheLines() {
        // The first line has a full suggestion whose invoice id must be looked up in the loaded
        // invoices. The second has a blank name and no suggestion, to show what the page falls
        // back on.
        auto* page = openPage(
            Json::array({bankLine("t1", "Makro", -12100, high("SUPPLIER_INVOICE", {{"invoiceId", "i1"}})),
                         bankLine("t2", " ", 500)}));
        // The service picks the open lines by this query; the page does not ask for booked ones.
        QCOMPARE(service->requestsTo("GET", kLines).at(0).query.toString(), QStringLiteral("status=OPEN"));
        for (const char* path :
             {"/partners", "/staff/employees", "/invoices/open", "/bank/missing-documents"})
            QCOMPARE(service->count("GET", kRoot + QLatin1String(path)), 1);
        const auto& model = page->model();
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(0), Qt::DisplayRole).toString(), QStringLiteral("Makro"));
        // Date, kind of booking and target: the id i1 has become supplier and number, which needs
        // the invoices to have loaded before the rows are made.
        QCOMPARE(model.data(model.index(0), kwantel::bank::TransactionModel::SubtitleRole).toString(),
                 QString::fromUtf8("2026-03-02 · Supplier invoice payment · Makro F-100"));
        // A name of only spaces counts as none, and the id takes its place so that the row can
        // still be told apart.
        QCOMPARE(model.data(model.index(1), Qt::DisplayRole).toString(), QStringLiteral("Payment t2"));
        QCOMPARE(model.data(model.index(1), kwantel::bank::TransactionModel::SubtitleRole).toString(),
                 QString::fromUtf8("2026-03-02 · Choose what this is"));
        // Of the two lines only t1 counts, as t2 has no suggestion.
        QCOMPARE(shownText(page, "sureTitle"), QStringLiteral("1 suggestions are certain"));
        QVERIFY(!page->findChild<QLabel*>("empty")->isVisibleTo(page));
        // The rows are painted by a delegate: no widget per row.
        QVERIFY(page->view()->indexWidget(model.index(0)) == nullptr);
    }

    // Each line misses one of the two conditions: t1 is not blocked but only of medium confidence,
    // t2 is of high confidence but blocked. With nothing to book, the card with the run button
    // stays away.
    void noCertainSuggestionNoRunCard() {
        Json medium = high("WAGES", {{"employeeId", "e1"}});
        medium["confidence"] = "medium";
        auto* page = openPage(Json::array(
            {bankLine("t1", "Bram", -100, medium), bankLine("t2", "Shop", -100, high("EXPENSE"), true)}));
        QVERIFY(!page->findChild<QWidget*>("sureCard")->isVisibleTo(page));
    }

    // A failed load is said, never shown as "Everything is booked."
    void failedLineLoadIsShown_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("service error") << 500 << QByteArray(R"({"message": "BOOM"})");
        // One bad element refuses the whole answer: t1 on its own would be a good line, yet no row
        // is shown. Dropping the bad one silently would hide a payment from the user.
        QTest::newRow("an element that is not an object") << 200 << QByteArray(R"([{"id": "t1"}, 7])");
        QTest::newRow("a map instead of a list") << 200 << QByteArray(R"({"items": []})");
    }
    void failedLineLoadIsShown() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        service->onJson("GET", kLines, Json::parse(body.toStdString()), status);
        bvtest::scriptBankLists(*service);
        auto* page = new BankReviewPage(*api, QStringLiteral("101"));
        nav->show(page);
        WAIT_VERIFY(!page->waiting());
        // Only the beginning is compared, since what follows depends on the kind of failure in the
        // row.
        QVERIFY(shownText(page, "loadError")
                    .startsWith(QStringLiteral("Could not load the bank transactions: Exception: ")));
        QVERIFY(!page->findChild<QLabel*>("empty")->isVisibleTo(page));
        QCOMPARE(page->model().rowCount(), 0);
    }

    // The good counterpart of failedLineLoadIsShown(): an empty list that did load is the one case
    // where the page may say that all is booked.
    void emptyListIsBooked() {
        auto* page = openPage(Json::array());
        QCOMPARE(shownText(page, "empty"), QStringLiteral("Everything is booked."));
        QCOMPARE(shownText(page, "loadError"), QString());
    }

    // The run books the certain lines in the list's order with their whole
    // suggestion, goes on after a failure and reports what happened.
    void bookAllSureInOrder() {
        Json medium = high("EXPENSE", {{"expenseCode", "6100"}});
        medium["confidence"] = "medium";
        // Three of the five lines are certain. t2 is of medium confidence and t3 is blocked, so
        // t1, t4 and t5 go out. t1 carries an employee next to its invoice and t5 an empty
        // partner, to show what ends up in the body.
        auto* page = openPage(Json::array({
            bankLine("t1", "Makro", -12100,
                     high("SUPPLIER_INVOICE", {{"invoiceId", "i1"}, {"employeeId", "e1"}})),
            bankLine("t2", "Eneco", -500, medium),
            bankLine("t3", "Rabobank", -100, high("EXPENSE", {{"expenseCode", "6500"}}), true),
            bankLine("t4", "Shell", -8450, high("EXPENSE", {{"expenseCode", "6600"}})),
            bankLine("t5", "Bram", -185000, high("WAGES", {{"employeeId", "e1"}, {"partnerId", ""}})),
        }));
        service->onJson("POST", bookPath("t1"), Json::object());
        service->onJson("POST", bookPath("t4"), Json{{"message", "INVOICE_NOT_OPEN"}}, 409);
        service->onJson("POST", bookPath("t5"), Json::object());
        // Forgets the requests of the first load, so that the counts below cover only the run and
        // its reload.
        service->clearRequests();
        QTest::mouseClick(page->findChild<QPushButton*>("bookAllSure"), Qt::LeftButton);
        // Checked right after the click and before any wait: the page must be busy at once, with
        // button and rows switched off, or a second click could book the same line again.
        QVERIFY(page->busy());
        QVERIFY(!page->findChild<QPushButton*>("bookAllSure")->isEnabled());
        QVERIFY(!(page->model().flags(page->model().index(0)) & Qt::ItemIsEnabled));
        WAIT_VERIFY(!page->busy());
        QStringList posts;
        for (const auto& r : service->requests())
            if (r.method == "POST")
                posts.append(r.path + QLatin1Char(' ') + QString::fromUtf8(r.body));
        // t4 is refused with 409 and t5 still follows. The employee of t1 is sent although an
        // invoice needs none, while the empty partner of t5 is left out. Path and body are joined
        // into one string so that order and content are compared together.
        QCOMPARE(posts,
                 (QStringList{bookPath("t1") +
                                  R"( {"category":"SUPPLIER_INVOICE","invoiceId":"i1","employeeId":"e1"})",
                              bookPath("t4") + R"( {"category":"EXPENSE","expenseCode":"6600"})",
                              bookPath("t5") + R"( {"category":"WAGES","employeeId":"e1"})"}));
        // The reload comes after the last booking.
        QCOMPARE(service->log().last(5).first().left(3), QStringLiteral("GET"));
        // A single load for the whole run, not one after each booking.
        QCOMPARE(service->count("GET", kLines), 1);
        QCOMPARE(shownText(page, "message"), QStringLiteral("2 booked."));
        // The counterparty's name comes first, so that the user can tell which of several lines
        // failed. Three were sent and one was refused, which leaves the two booked above.
        QCOMPARE(shownText(page, "error"), QStringLiteral("Shell: Exception: Action failed (409)"));
        // The message stays on screen in the language chosen afterwards.
        const kwantel::AppLanguage before = kwantel::l10n::current();
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::nl);
        // The text is read and the language put back before anything is compared. A failing
        // comparison returns at once and would otherwise leave the later tests in Dutch.
        const QString dutch = shownText(page, "message");
        kwantel::l10n::appLanguage().set(before);
        QCOMPARE(dutch, QStringLiteral("2 geboekt."));
    }

    void sevenFailuresShowFive() {
        Json lines = Json::array();
        for (int i = 1; i <= 7; ++i) {
            const std::string id = "f" + std::to_string(i);
            lines.push_back(
                bankLine(id.c_str(), ("Party " + std::to_string(i)).c_str(), -100, high("VAT_PAYMENT")));
            // Every booking is refused, so each of the seven lines adds an error.
            service->onJson("POST", kLines + "/" + QString::fromStdString(id) + "/book",
                            Json{{"message", "NO"}}, 422);
        }
        auto* page = openPage(lines);
        QTest::mouseClick(page->findChild<QPushButton*>("bookAllSure"), Qt::LeftButton);
        WAIT_VERIFY(!page->busy());
        // The limit of five holds for the errors shown, not for the lines tried: the seventh was
        // sent as well.
        QCOMPARE(service->count("POST", bookPath("f7")), 1);
        QCOMPARE(shownText(page, "message"), QStringLiteral("0 booked."));
        const QStringList errors = shownText(page, "error").split(QLatin1Char('\n'));
        // One error a line, and the first five are kept: Party 1 to Party 5, with 6 and 7 left
        // out.
        QCOMPARE(errors.size(), 5);
        QCOMPARE(errors.first(), QStringLiteral("Party 1: Exception: Action failed (422)"));
        QCOMPARE(errors.last(), QStringLiteral("Party 5: Exception: Action failed (422)"));
    }

    // Closing the page mid-run: the bookings still go out, the page is not touched.
    void runFinishesAfterThePageCloses() {
        auto* page = openPage(Json::array({bankLine("t1", "A", -1, high("CASH_WITHDRAWAL")),
                                           bankLine("t2", "B", -1, high("CASH_WITHDRAWAL"))}));
        service->onJson("POST", bookPath("t1"), Json::object());
        service->onJson("POST", bookPath("t2"), Json::object());
        // Called without a path, this holds back every request, so the run stops at its first
        // booking.
        service->hold();
        QTest::mouseClick(page->findChild<QPushButton*>("bookAllSure"), Qt::LeftButton);
        // The run has to be under way before the page closes, and t2 waits for the answer to t1,
        // so one held request is all there is.
        WAIT_COMPARE(service->held("POST", bookPath("t1")), 1);
        QPointer<BankReviewPage> watched(page);
        QVERIFY(nav->back());
        WAIT_VERIFY(!watched);
        service->release();
        // t2 is sent only after t1 has been answered, and by then the page is deleted. The run
        // therefore must not depend on the page, nor use it when an answer comes.
        WAIT_COMPARE(service->count("POST", bookPath("t2")), 1);
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
        QVERIFY(testing::settle());
        QCOMPARE(service->count("GET", kLines), 1); // no reload for a page that is gone
    }

    void blockedLineCannotBeOpened() {
        // The suggestion is certain, but the block outweighs it: the row is switched off whatever
        // is suggested.
        auto* page = openPage(Json::array({bankLine("t1", "Blocked", -100, high("EXPENSE"), true)}));
        QVERIFY(!(page->model().flags(page->model().index(0)) & Qt::ItemIsEnabled));
        clickRow(page, 0);
        // Gives a sheet that opens late the time to appear, so that the check below means
        // something.
        QVERIFY(testing::settle());
        QVERIFY(!openSheet());
    }

    void sheetBooksAndTheListReloads() {
        auto* page = openPage(Json::array({bankLine("t1", "Makro", -12100)}));
        service->onJson("POST", bookPath("t1"), Json::object());
        clickRow(page, 0);
        WAIT_VERIFY(openSheet());
        QDialog* sheet = openSheet();
        auto* book = sheet->findChild<QPushButton*>("book");
        QVERIFY(!book->isEnabled()); // no suggestion: nothing chosen yet
        auto* category = sheet->findChild<QComboBox*>("category");
        // The amount is negative, and its sign decides which categories are offered.
        QCOMPARE(category->count(), 9); // money going out
        category->setCurrentIndex(0);
        Q_EMIT category->activated(0); // supplier invoice
        QVERIFY(!book->isEnabled());   // it needs an invoice
        auto* invoice = sheet->findChild<QComboBox*>("invoice");
        QVERIFY(invoice->isVisibleTo(sheet));
        QCOMPARE(invoice->itemText(0), QString::fromUtf8("Makro · F-100 · €121,00"));
        // The box is not moved, only the signal is sent: an invoice counts as chosen once the user
        // picks it, even if it is the first in the list.
        Q_EMIT invoice->activated(0);
        QVERIFY(book->isEnabled());
        QTest::mouseClick(book, Qt::LeftButton);
        QTest::mouseClick(book, Qt::LeftButton); // a double click books once
        // The first load and the one after the booking. Waiting for the second means that the
        // booking has been answered before the requests are counted.
        WAIT_COMPARE(service->count("GET", kLines), 2);
        QCOMPARE(service->count("POST", bookPath("t1")), 1);
        QCOMPARE(service->requestsTo("POST", bookPath("t1")).at(0).body,
                 QByteArray(R"({"category":"SUPPLIER_INVOICE","invoiceId":"i1"})"));
        WAIT_VERIFY(!openSheet());
    }

    void sheetKeepsItsChoicesAfterAFailure() {
        // Medium confidence keeps this line out of the run, but the sheet still starts from its
        // suggestion.
        Json partner = high("PARTNER_DRAWING", {{"partnerId", "p1"}});
        partner["confidence"] = "medium";
        auto* page = openPage(Json::array({bankLine("t1", "Anna", -5000, partner)}));
        service->onJson("POST", bookPath("t1"), Json{{"message", "LOCKED"}}, 409);
        clickRow(page, 0);
        WAIT_VERIFY(openSheet());
        QDialog* sheet = openSheet();
        QVERIFY(sheet->findChild<QLabel*>("partnerHint")->isVisibleTo(sheet));
        auto* partnerBox = sheet->findChild<QComboBox*>("partner");
        QCOMPARE(partnerBox->currentText(), QStringLiteral("Anna Jansen"));
        // Taking the first entry removes the suggested partner, and the body below then has no
        // partnerId at all instead of an empty one.
        Q_EMIT partnerBox->activated(0); // "Not known"
        QTest::mouseClick(sheet->findChild<QPushButton*>("book"), Qt::LeftButton);
        WAIT_COMPARE(sheet->findChild<QLabel*>("sheetError")->text(),
                     QStringLiteral("Exception: Action failed (409)"));
        QCOMPARE(service->requestsTo("POST", bookPath("t1")).at(0).body,
                 QByteArray(R"({"category":"PARTNER_DRAWING"})"));
        // After a refusal the sheet stays open with Book switched on again, so the user can try
        // once more without choosing anew.
        QVERIFY(openSheet());
        QVERIFY(sheet->findChild<QPushButton*>("book")->isEnabled());
        // The test only sent the signal and never moved the box, so this text shows that the sheet
        // keeps the box in step with its own choice.
        QCOMPARE(partnerBox->currentText(), QStringLiteral("Not known"));
        // Nothing was booked, so there is nothing to reload.
        QCOMPARE(service->count("GET", kLines), 1);
    }

    // A suggested invoice that is no longer open is not in the Invoice
    // control: Book waits for a choice and sends only the chosen invoice.
    void sheetBooksOnlyAShownInvoice() {
        // The id i9 is not among the loaded invoices. Sending it unseen would book on an invoice
        // the user was never shown.
        auto* page = openPage(
            Json::array({bankLine("t1", "Makro", -12100, high("SUPPLIER_INVOICE", {{"invoiceId", "i9"}}))}));
        service->onJson("POST", bookPath("t1"), Json::object());
        clickRow(page, 0);
        WAIT_VERIFY(openSheet());
        QDialog* sheet = openSheet();
        auto* invoice = sheet->findChild<QComboBox*>("invoice");
        auto* book = sheet->findChild<QPushButton*>("book");
        QVERIFY(invoice->isVisibleTo(sheet));
        QCOMPARE(invoice->currentIndex(), -1);
        QCOMPARE(invoice->findData(QStringLiteral("i9")), -1); // the suggested invoice is not offered
        QVERIFY(!book->isEnabled());
        // A button that is switched off does not react to the click; with the wait below, the
        // count of zero shows that nothing went out.
        QTest::mouseClick(book, Qt::LeftButton);
        QVERIFY(testing::settle());
        QCOMPARE(service->count("POST", bookPath("t1")), 0);
        // The first invoice on offer is i1, and that id is sent in place of the suggested i9.
        Q_EMIT invoice->activated(0);
        QVERIFY(book->isEnabled());
        QTest::mouseClick(book, Qt::LeftButton);
        WAIT_COMPARE(service->count("POST", bookPath("t1")), 1);
        QCOMPARE(service->requestsTo("POST", bookPath("t1")).at(0).body,
                 QByteArray(R"({"category":"SUPPLIER_INVOICE","invoiceId":"i1"})"));
    }

    // After a failure the sheet grows to show the error: the Book button
    // stays whole inside the sheet, with no inner scroll bar over it.
    void sheetGrowsForItsError() {
        auto* page = openPage(Json::array({bankLine("t1", "Shell", -100, high("EXPENSE"))}));
        service->onJson("POST", bookPath("t1"), Json{{"message", "LOCKED"}}, 409);
        clickRow(page, 0);
        WAIT_VERIFY(openSheet());
        QDialog* sheet = openSheet();
        auto* book = sheet->findChild<QPushButton*>("book");
        QTest::mouseClick(book, Qt::LeftButton);
        WAIT_VERIFY(sheet->findChild<QWidget*>("sheetError")->isVisibleTo(sheet));
        auto* scroll = sheet->findChild<QScrollArea*>();
        // Everything the sheet holds is in view: nothing below the fold.
        WAIT_VERIFY(scroll->viewport()->height() >= scroll->widget()->height());
        // Waited for, as the sheet gets its new size from layout events that come after the error
        // has been shown.
        WAIT_VERIFY(!scroll->verticalScrollBar()->isVisible());
        // The button sits several widgets deep, so its corner is mapped to the sheet's coordinates
        // before the two rectangles are compared.
        const QRect shown = QRect(book->mapTo(sheet, QPoint(0, 0)), book->size());
        QVERIFY(sheet->rect().contains(shown));
    }

    void sheetKeepsTheCostTypeAcrossCategories() {
        auto* page = openPage(
            Json::array({bankLine("t1", "Shell", -100, high("EXPENSE", {{"expenseCode", "6600"}}))}));
        clickRow(page, 0);
        WAIT_VERIFY(openSheet());
        QDialog* sheet = openSheet();
        auto* category = sheet->findChild<QComboBox*>("category");
        auto* expense = sheet->findChild<QComboBox*>("expenseCode");
        QCOMPARE(expense->currentData().toString(), QStringLiteral("6600"));
        // The index is looked up by the category's code, so the test does not depend on the order
        // of the list.
        Q_EMIT category->activated(category->findData(QStringLiteral("WAGES")));
        QVERIFY(!expense->isVisibleTo(sheet));
        QVERIFY(sheet->findChild<QComboBox*>("employee")->isVisibleTo(sheet));
        Q_EMIT category->activated(category->findData(QStringLiteral("EXPENSE")));
        // The cost type was hidden in between but not cleared, so a wrong turn to another category
        // costs the user nothing.
        QCOMPARE(expense->currentData().toString(), QStringLiteral("6600"));
    }

    void sharesTheMissingList() {
        // With no open lines the missing documents are still listed, as they come from a load of
        // their own.
        auto* page = openPage(Json::array());
        auto* toggle = page->findChild<QAbstractButton*>("missingToggle");
        QCOMPARE(toggle->text(), QStringLiteral("Ask for invoices (1)"));
        // The share button belongs to the part that unfolds and cannot be reached before the
        // toggle is clicked.
        QVERIFY(!page->findChild<QPushButton*>("shareMissing")->isVisibleTo(page));
        toggle->click();
        QTest::mouseClick(page->findChild<QPushButton*>("shareMissing"), Qt::LeftButton);
        QCOMPARE(testing::shareSheet().texts.size(), 1);
        QCOMPARE(
            testing::shareSheet().texts.at(0).first,
            QString::fromUtf8("Missing invoices or receipts:\n- Shell: 2× €84,50 (2026-01-14, 2026-02-11)"));
    }

    // Many groups without an invoice: one model row each in a list of
    // bounded height, not a widget or a line of one label per group.
    void manyMissingGroupsAreRowsOfAList() {
        Json groups = Json::array();
        for (int i = 0; i < 3000; ++i)
            groups.push_back(Json{{"counterparty", "Leverancier " + std::to_string(i)},
                                  {"count", 1 + i % 4},
                                  {"dates", {"2026-01-14"}},
                                  {"totalCents", 100 + i}});
        // Scripted before openPage() adds its own answer for the same path. Answers are given in
        // order, so the page's single load gets these 3,000 groups.
        service->onJson("GET", kRoot + "/bank/missing-documents", groups);
        auto* page = openPage(Json::array());
        auto* toggle = page->findChild<QAbstractButton*>("missingToggle");
        QCOMPARE(toggle->text(), QStringLiteral("Ask for invoices (3000)"));
        toggle->click();
        auto* list = testing::child<QListView>(page, "missingList");
        QVERIFY(list->isVisibleTo(page));
        QCOMPARE(list->model()->rowCount(), 3000);
        // Row 2 follows from the loop: the count is 1 + 2 % 4 = 3 and the total is 100 + 2 = 102
        // cents. The amount is made with the program's own helpers, so this checks how the row is
        // put together and not how money is written.
        QCOMPARE(list->model()->index(2, 0).data().toString(),
                 QStringLiteral("Leverancier 2\n3× · 2026-01-14\n") +
                     kwantel::main::isolateLtr(kwantel::main::euro(std::int64_t(102))));
        QVERIFY(list->height() <= 200);
        QVERIFY(list->verticalScrollBar()->maximum() > 0);
        // A label for each group would make thousands; the bound leaves room for the page's own
        // labels without fixing their number.
        QVERIFY(page->findChildren<QLabel*>().size() < 40);
        testing::shoot(nav.get(), "bank-missing");
    }

    void idIsOneSegment() {
        // Both the slash and the question mark have a meaning in a path, so the page has to encode
        // the id before putting it there.
        auto* page = openPage(Json::array({bankLine("a/b?c", "X", -1, high("CASH_WITHDRAWAL"))}));
        QTest::mouseClick(page->findChild<QPushButton*>("bookAllSure"), Qt::LeftButton);
        WAIT_VERIFY(!page->busy());
        // The "?" went as part of the path, not as the start of a query.
        QCOMPARE(service->count("POST", kLines + QStringLiteral("/a/b?c/book")), 1);
        // Left as it is, the "?" would end the path at /a/b and turn c/book into the query.
        QVERIFY(service->requestsTo("POST", kLines + QStringLiteral("/a/b?c/book")).at(0).query.isEmpty());
    }
};

KWANTEL_TEST(BankReviewTest)
#include "test_bank_review.moc"
