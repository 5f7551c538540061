// The books as the user meets them: each book's request for the chosen
// period, search, sort and totals on screen, a row's action after sorting,
// the CSV export through the save dialog, a period switch whose load fails,
// the period control and the VAT return's quarters.
#include "books/book_table.h"
#include "books/book_widgets.h"
#include "books/books_pages.h"
#include "books/period_picker.h"
#include "core/bidi.h"
#include "core/date_field.h"
#include "core/main.h"
#include "core/style.h"
#include "core/widgets.h"
#include "support/drawn_texts.h"
#include "support/fake_platform.h"
#include "support/file_size_limit.h"
#include "support/run_task.h"
#include "support/screens.h"
#include "support/screenshots.h"
#include "support/settle.h"
#include "support/test_main.h"
#include "support/text_fit.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace kwantel;
using testing::child;

namespace {

// The "7" at its end must match the "7" each test passes to the books it opens: the answers are
// registered under this path, and a book for another organization would ask a route that has none.
const QString kOrg = QStringLiteral("/organizations/7");

Json purchases() {
    return Json::parse(R"([
      {"invoice_date": "2026-03-01", "supplier": "Bakkerij Noord", "invoice_number": "A-1", "accounts": "4000",
       "net_cents": 10000, "vat_cents": 2100, "gross_cents": 12100, "paid_cents": 12100, "status": "POSTED",
       "paid_on": "2026-03-09", "document_id": "d-1"},
      {"invoice_date": "2026-03-02", "supplier": "=Zuivel \u0022Zuid\u0022", "invoice_number": "B-2", "accounts": "4000",
       "net_cents": 5000, "vat_cents": 450, "gross_cents": 5450, "paid_cents": 0, "status": "POSTED",
       "document_id": "d-2"},
      {"invoice_date": "2026-03-03", "supplier": "Molen", "invoice_number": "C-3", "accounts": "4600",
       "net_cents": 100, "vat_cents": 21, "gross_cents": 121, "paid_cents": 0, "status": "POSTED"}
    ])");
}

// The ids are the document_id values of the first two rows of purchases(); the titles differ per
// document, so a test can tell from the page's title which one was opened.
Json archive() {
    return Json::parse(R"({"items": [
      {"id": "d-1", "title": "Invoice Bakkerij Noord", "path": "/documents/d-1", "mime": "application/pdf",
       "fileName": "a1.pdf"},
      {"id": "d-2", "title": "Invoice Zuivel Zuid", "path": "/documents/d-2", "mime": "application/pdf",
       "fileName": "b2.pdf"}]})");
}

// A name of about 200,000 characters, as a hostile answer may hold.
std::string hugeName() {
    std::string text;
    // The piece is 31 characters long, so the loop stops after 6452 rounds at 200,012. The text
    // keeps a known start, which the tests look for in what is drawn.
    while (text.size() < 200'000)
        text += "Bakkerij De Gouden Korenschoof ";
    return text;
}

// What a painted view draws of a long text: every run short, and some run
// that starts with the text's start and ends in "…".
void checkCutWhereDrawn(QWidget* viewport, const QString& start) {
    // Works on the texts as painted, not on what the model holds: the model may keep the whole
    // name as long as no more than one line of it reaches the painter.
    const QStringList runs = testing::drawnTexts(viewport);
    bool cut = false;
    for (const QString& run : runs) {
        // Holds for each run, also those of other cells. The message takes the first 80
        // characters, so a failure does not print a whole huge name.
        QVERIFY2(run.size() <= bidi::kOneLineMost, qPrintable(run.left(80)));
        cut = cut || (run.startsWith(start) && run.endsWith(QStringLiteral("…")));
    }
    // The loop alone would pass on a view that drew nothing or left the name out; this asks for at
    // least one run that was really cut.
    QVERIFY2(cut, qPrintable(runs.join(QLatin1Char('|')).left(400)));
}

// Writes the period that the books share, so open books load again at once and books opened later
// start with it. The dates are ISO texts and both days belong to the period; the key "custom" is
// what makes the period control read "Custom period".
void setPeriod(const char* from, const char* to) {
    desktop_books::bookPeriod().set(
        {QString::fromLatin1(from), QString::fromLatin1(to), QStringLiteral("custom")});
}

} // namespace

// A test first registers its answers with the bench's service, then opens a book and waits for
// what it shows, since answers arrive on later turns of the event loop. Several answers for one
// route are used in the order they were registered, and the last one goes on answering: a test
// with one answer can load twice, and one with a figure answer followed by a 500 gets a good load
// and then a failed one.
class BooksScreensTest : public QObject {
    Q_OBJECT

    testing::ScreenBench bench;
    // Made anew in init(), so a message left by an earlier test cannot satisfy a check on
    // lastText().
    Messenger* messenger = nullptr;

    // Returns the pointer it was given, with its own type, so that a test can build, show and keep
    // a book in one line. It does not wait for figures: the caller must wait before it reads any.
    // The pointer is good while the page is open; closing the page deletes the book.
    template <typename Book> Book* open(Book* book) {
        bench.nav->show(book);
        return book;
    }
    // Looks inside the given book, so with two books on the stack each gives its own count.
    QString countText(QWidget* book) { return child<QLabel>(book, "bookCount")->text(); }
    // Fills in the movements of the period, debit and credit, which is what the profit and loss
    // counts. There are no closing balances here, so these rows do not serve a balance sheet.
    static Json account(const std::string& code, const std::string& name, const char* kind, long long debit,
                        long long credit) {
        return Json{
            {"code", code}, {"name", name}, {"kind", kind}, {"debitCents", debit}, {"creditCents", credit}};
    }
    // The profit and loss of these accounts, loaded and laid out.
    bool openStatement(const Json& accounts, StatementBook** shown) {
        bench.service->onJson("GET", kOrg + "/books/trial-balance", Json{{"accounts", accounts}});
        // The pointer is handed out before the wait, so the caller has it even when the wait
        // fails. settle() comes after the data because the callers measure widths and cut texts,
        // which are right only once the layout has run.
        auto* pnl = open(new StatementBook(*bench.api, "7", StatementBook::Kind::profitAndLoss));
        *shown = pnl;
        return testing::waitFor([pnl] { return pnl->hasData(); }) && testing::settle();
    }
    // Row counts as the view shows it, after search, chip and sort. For the place of a row in the
    // service's answer use order(), which lists those places in shown order.
    QString cell(BookTable* table, int row, int column) {
        return table->view()->model()->index(row, column).data().toString();
    }

  private Q_SLOTS:
    // Runs before each test and again before each data row. The period outlives a test, so it is
    // put back to March 2026 here; many tests below expect these dates in requests, file names and
    // the period control without setting them.
    void init() {
        testing::installFakePlatform();
        // Wide enough for a book to keep its tools on one line; bookFitsEveryWidth starts from
        // this same width.
        bench.openBench({1300, 800});
        messenger = new Messenger(bench.nav.get());
        setPeriod("2026-03-01", "2026-03-31");
    }
    void cleanup() { bench.closeBench(); }

    void purchasesForThePeriodWithTotals() {
        bench.service->onJson("GET", kOrg + "/books/purchase-invoices", purchases());
        auto* book = open(new PurchasesBook(*bench.api, "7"));
        // The wait comes first because the request and its answer take turns of the event loop;
        // the recorded requests are complete once the rows show.
        WAIT_COMPARE(countText(book), QString("3 rows"));
        const auto sent = bench.service->requestsTo("GET", kOrg + "/books/purchase-invoices");
        // Exactly one: opening a book must not load it twice, for instance once for itself and
        // once for the period.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].query.queryItemValue("from"), QString("2026-03-01"));
        QCOMPARE(sent[0].query.queryItemValue("to"), QString("2026-03-31"));
        QCOMPARE(book->title(), QString("Purchase invoices"));

        auto* table = book->table();
        auto* totals = child<QTableView>(book, "bookTotals");
        QCOMPARE(totals->model()->index(0, 0).data().toString(), QString("Total"));
        // Column 6 is the gross amount: 12100 + 5450 + 121 = 17671 cents. The totals are a table
        // of their own with a single row, in the same columns as the book.
        QCOMPARE(totals->model()->index(0, 6).data().toString(), QString("€ 176,71"));
        // Column 7 is what is still open, gross less paid for each row: 0 + 5450 + 121 = 5571
        // cents.
        QCOMPARE(totals->model()->index(0, 7).data().toString(), QString("€ 55,71"));
        QCOMPARE(cell(table, 1, 7), QString("€ 54,50"));
        // An open amount stands out in amber; row 1 has paid nothing of its 5450 cents.
        QCOMPARE(table->view()->model()->index(1, 7).data(Qt::ForegroundRole).value<QColor>().rgba(),
                 books_colors::amber);

        // The search narrows rows, count and totals.
        QTest::keyClicks(child<QLineEdit>(book, "bookSearch"), "ZUIVEL");
        // Typing does not filter at once, so this waits. Capitals find "=Zuivel": case plays no
        // part in the search. Tests that do not care about the delay call applySearch() instead.
        WAIT_COMPARE(countText(book), QString("1 rows"));
        QCOMPARE(totals->model()->index(0, 6).data().toString(), QString("€ 54,50"));

        // The chip "Paid" keeps the paid invoice only, with the search still on.
        QTest::mouseClick(child<QPushButton>(book, "chip_PAID"), Qt::LeftButton);
        // No wait here: in a small book a chip filters within the click. Search and chip both have
        // to match, and the Zuivel invoice is unpaid, so nothing is left.
        QCOMPARE(countText(book), QString("0 rows"));
        QVERIFY(child<QLabel>(book, "bookEmpty")->isVisible());
        child<QLineEdit>(book, "bookSearch")->clear();
        // Applies the emptied search now instead of after the typing delay, so the counts below
        // can be compared directly.
        table->applySearch();
        QCOMPARE(countText(book), QString("1 rows"));
        QCOMPARE(cell(table, 0, 1), QString("Bakkerij Noord"));
        // Search, chips and totals all work on the rows already loaded; none of the steps above
        // asked the service again.
        QCOMPARE(bench.service->count("GET", kOrg + "/books/purchase-invoices"), 1);
    }

    void sortByHeaderAlternates() {
        bench.service->onJson("GET", kOrg + "/books/purchase-invoices", purchases());
        auto* book = open(new PurchasesBook(*bench.api, "7"));
        WAIT_COMPARE(countText(book), QString("3 rows"));
        auto* table = book->table();
        QHeaderView* header = table->view()->horizontalHeader();
        // A real click on the heading, ten pixels into the section and clear of the handle at its
        // left edge. sectionViewportPosition() takes a scrolled header into account.
        auto clickHeader = [&](int column) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
        };
        clickHeader(6); // Total
        // Ascending by gross: 121, 5450, 12100 cents, which are places 2, 1 and 0 in the answer.
        // Sorted as text, "€ 121,00" would come before "€ 54,50", so this also shows that the
        // numbers are compared.
        QCOMPARE(table->order(), (QList<int>{2, 1, 0}));
        clickHeader(6);
        QCOMPARE(table->order(), (QList<int>{0, 1, 2}));
        QVERIFY(!table->ascending());
        clickHeader(1); // Supplier: a new column starts ascending
        QVERIFY(table->ascending());
        // "=" sorts before the letters, so =Zuivel comes first, then Bakkerij, then Molen. The
        // descending order of the column before is not carried over.
        QCOMPARE(table->order(), (QList<int>{1, 0, 2}));
    }

    void rowActionAfterSortOpensTheRightDocument() {
        bench.service->onJson("GET", kOrg + "/books/purchase-invoices", purchases());
        bench.service->onJson("GET", kOrg + "/archive", archive());
        auto* book = open(new PurchasesBook(*bench.api, "7"));
        WAIT_COMPARE(countText(book), QString("3 rows"));
        auto* table = book->table();
        table->clickHeader(1);
        table->clickHeader(1); // supplier descending: Molen, Bakkerij Noord, =Zuivel
        // Shown row 2 is now place 1 in the answer. Had the click below taken the shown row for a
        // place in the answer, it would have met Molen, which has no document.
        QCOMPARE(cell(table, 2, 1), QString("=Zuivel \"Zuid\""));
        QTableView* view = table->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(2, 1)).center());
        WAIT_COMPARE(bench.nav->depth(), 2);
        auto* page = qobject_cast<Page*>(bench.nav->top());
        QVERIFY(page);
        // The page is on the stack before its title is sure to be there, so the title is waited
        // for as well.
        WAIT_COMPARE(page->title(), QString("Invoice Zuivel Zuid"));
        QCOMPARE(bench.service->count("GET", kOrg + "/archive"), 1);
        page->close();
        WAIT_COMPARE(bench.nav->depth(), 1);
        // The book must be idle before the next click. Otherwise a click that asks nothing would
        // prove nothing: it could have been passed over because the book was still busy.
        WAIT_VERIFY(!book->busy());

        // A row without a document asks nothing; Enter opens the current row.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(0, 1)).center());
        // Row 0 is Molen, which has no document_id, so the archive's count stays at one.
        QCOMPARE(bench.service->count("GET", kOrg + "/archive"), 1);
        // Row 1 is Bakkerij Noord in the descending order. The key acts on the current row, so
        // that is set first.
        view->setCurrentIndex(view->model()->index(1, 1));
        QTest::keyClick(view, Qt::Key_Return);
        WAIT_COMPARE(bench.nav->depth(), 2);
        QCOMPARE(qobject_cast<Page*>(bench.nav->top())->title(), QString("Invoice Bakkerij Noord"));
        // The archive is asked anew for each document that is opened; its first answer is not
        // kept.
        QCOMPARE(bench.service->count("GET", kOrg + "/archive"), 2);
    }

    // A double click on a row while the archive is still asked opens one
    // document: the archive is asked once and one viewer is pushed.
    void aDoubleClickOpensOneDocument() {
        bench.service->onJson("GET", kOrg + "/books/purchase-invoices", purchases());
        bench.service->onJson("GET", kOrg + "/archive", archive());
        auto* book = open(new PurchasesBook(*bench.api, "7"));
        WAIT_COMPARE(countText(book), QString("3 rows"));
        // Holding the answer keeps the book in the state between click and viewer for as long as
        // the test needs; with a quick answer the second press might come too late to matter.
        bench.service->hold("GET", kOrg + "/archive");
        QTableView* view = book->table()->view();
        const QPoint at = view->visualRect(view->model()->index(1, 1)).center();
        // A double click as the mouse makes it: a click, then the second press.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        WAIT_COMPARE(bench.service->held("GET", kOrg + "/archive"), 1);
        // One more click once the request has surely reached the service. It too must start
        // nothing.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        // Lets the answer go and waits until the app has read it, so the depth checked next is the
        // result of that answer.
        QVERIFY(testing::releaseAndRead(*bench.service, *bench.api, "GET", kOrg + "/archive"));
        WAIT_COMPARE(bench.nav->depth(), 2);
        // A second viewer would appear a little later than the first, so the depth is looked at
        // once more after everything has come to rest.
        QVERIFY(testing::settle());
        QCOMPARE(bench.nav->depth(), 2);
        QCOMPARE(bench.service->count("GET", kOrg + "/archive"), 1);
    }

    // A document that cannot be opened is said in the snack bar; the book's
    // error line keeps what it said about the figures.
    void documentFailureGoesToTheSnackBar() {
        bench.service->onJson("GET", kOrg + "/books/purchase-invoices", purchases());
        // The answer to the second load, so the book has figures and then fails to refresh them.
        // 503 here and 500 for the archive give two messages that can be told apart.
        bench.service->onJson("GET", kOrg + "/books/purchase-invoices", Json{{"message", "DOWN"}}, 503);
        bench.service->onJson("GET", kOrg + "/archive", Json{{"message", "DOWN"}}, 500);
        auto* book = open(new PurchasesBook(*bench.api, "7"));
        WAIT_COMPARE(countText(book), QString("3 rows"));
        book->reload();
        auto* error = child<QLabel>(book, "bookError");
        WAIT_COMPARE(error->text(), QString("Exception: Action failed (503)"));
        QTableView* view = book->table()->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(0, 1)).center());
        WAIT_COMPARE(messenger->lastText(), QString("Exception: Action failed (500)"));
        WAIT_VERIFY(!book->busy());
        // Still the 503 of the refresh: the 500 of the document went to the messenger and did not
        // overwrite it.
        QCOMPARE(error->text(), QString("Exception: Action failed (503)"));
        QCOMPARE(bench.nav->depth(), 1);
    }

    void exportWritesTheShownRows() {
        bench.service->onJson("GET", kOrg + "/books/purchase-invoices", purchases());
        auto* book = open(new PurchasesBook(*bench.api, "7"));
        WAIT_COMPARE(countText(book), QString("3 rows"));
        QTest::keyClicks(child<QLineEdit>(book, "bookSearch"), "zuivel");
        // The export writes the rows shown, so the search must be applied before the button is
        // pressed.
        book->table()->applySearch();
        QTemporaryDir dir;
        const QString path = dir.filePath("out.csv");
        // The fake save dialog hands out the paths of this list. With no path left it behaves as
        // if the user had cancelled, which the second click below relies on.
        testing::picker().locations.append(path);
        QTest::mouseClick(child<QPushButton>(book, "bookExport"), Qt::LeftButton);
        // The name proposed to the user holds the book's Dutch file name and the first and last
        // day of the period.
        QCOMPARE(testing::picker().suggestedNames.last(),
                 QString("inkoopfacturen-2026-03-01-2026-03-31.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The file starts with the UTF-8 byte order mark, which lets a spreadsheet program
        // recognise the encoding. Fields are quoted and separated by semicolons, since amounts
        // have a decimal comma.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF\"Date\";\"Supplier\";\"Number\";"));
        // The apostrophe before "=" keeps a spreadsheet from reading the supplier's name as a
        // formula, and quotes inside a field are doubled. Amounts carry no euro sign, so 5450
        // cents is written as 54,50.
        QVERIFY(bytes.contains(
            "\n\"2026-03-02\";\"'=Zuivel \"\"Zuid\"\"\";\"B-2\";\"4000\";\"50,00\";\"4,50\";\"54,50\";"
            "\"54,50\";\"\"\n"));
        // One line for the headings and one for the invoice found, both ended by a newline. The
        // totals row is not exported.
        QCOMPARE(bytes.count('\n'), 2);

        // Cancelling the dialog writes nothing; a failed write says why.
        QTest::mouseClick(child<QPushButton>(book, "bookExport"), Qt::LeftButton);
        // The folder does not exist, so the file cannot be opened for writing and the export has
        // to report it.
        testing::picker().locations.append(dir.filePath("missing/folder/out.csv"));
        QTest::mouseClick(child<QPushButton>(book, "bookExport"), Qt::LeftButton);
        QVERIFY(messenger->lastText().startsWith("Exception: "));
    }

    // A language switch while a book is shown: the column headings, the
    // chips and the CSV header follow; the rows and the search stay.
    void bookFollowsALanguageSwitch() {
        l10n::appLanguage().set(AppLanguage::nl);
        bench.service->onJson("GET", kOrg + "/books/purchase-invoices", purchases());
        auto* book = open(new PurchasesBook(*bench.api, "7"));
        WAIT_VERIFY(book->hasData());
        WAIT_COMPARE(book->table()->order().size(), 3);
        QAbstractItemModel* model = book->table()->view()->model();
        // Reads the headings from the model at each call, so WAIT_COMPARE below sees them change
        // after the switch. The first three columns are enough to tell the languages apart.
        auto headings = [&] {
            QStringList out;
            for (int c = 0; c < 3; ++c)
                out << model->headerData(c, Qt::Horizontal).toString();
            return out;
        };
        // Found once and used again after the switch: the chip must be given a new text in place.
        // A chip built anew would leave this pointer behind.
        auto* paid = child<QPushButton>(book, "chip_PAID");
        QCOMPARE(headings(), (QStringList{"Datum", "Leverancier", "Nummer"}));
        QCOMPARE(paid->text(), QString("Betaald"));
        QTest::keyClicks(child<QLineEdit>(book, "bookSearch"), "molen");
        book->table()->applySearch();
        QCOMPARE(book->table()->order().size(), 1);

        l10n::appLanguage().set(AppLanguage::ar);
        WAIT_COMPARE(headings(), (QStringList{QString::fromUtf8("التاريخ"), QString::fromUtf8("المورد"),
                                              QString::fromUtf8("الرقم")}));
        QCOMPARE(paid->text(), QString::fromUtf8("مدفوعة"));
        QCOMPARE(child<QLineEdit>(book, "bookSearch")->text(), QString("molen"));
        QCOMPARE(book->table()->order().size(), 1);
        QCOMPARE(cell(book->table(), 0, 1), QString("Molen"));
        // Translating the book is done with what it has; it does not load again.
        QCOMPARE(bench.service->count("GET", kOrg + "/books/purchase-invoices"), 1);

        QTemporaryDir dir;
        const QString path = dir.filePath("out.csv");
        testing::picker().locations.append(path);
        QTest::mouseClick(child<QPushButton>(book, "bookExport"), Qt::LeftButton);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The headings are written in the language at the moment of the export, not in the one the
        // book was opened with.
        QVERIFY2(text.startsWith(QString::fromUtf8("\uFEFF\"التاريخ\";\"المورد\";\"الرقم\";")),
                 qPrintable(text));
        // Headings and the one row found: the search for "molen" still narrows the export after
        // the switch.
        QCOMPARE(text.count('\n'), 2);
        QVERIFY(text.contains("\"C-3\""));
    }

    // A large book is built on a worker: the spinner stays until its rows
    // arrive whole (never an empty table meanwhile); a filter keeps the rows
    // shown, under the loading bar, until the filtered ones arrive (a worker
    // hands its result back on a later turn, however quick it was); the
    // keyboard's row follows a sort.
    void largeBookIsBuiltAside() {
        // Just above the size from which a book is built on a worker, taken from the constant so
        // the test stays above it when that changes.
        const int count = int(GridBook::kGridAsideRecords) + 500;
        Json lines = Json::array();
        int openLines = 0;
        for (int i = 0; i < count; ++i) {
            // Every fourth line is open, starting with the first, and openLines counts them as
            // they are made. It is the number of rows the chip must leave.
            const bool isOpen = i % 4 == 0;
            openLines += isOpen;
            lines.push_back(Json{{"booking_date", "2026-03-01"},
                                 {"counterparty", i % 2 ? "Shop" : "Bakery"},
                                 {"description", "line " + std::to_string(i)},
                                 {"amount_cents", i % 3 ? -100 - i : 500 + i},
                                 {"status", isOpen ? "OPEN" : "BOOKED"}});
        }
        bench.service->onJson("GET", kOrg + "/books/bank-lines", lines);
        // Built but not shown yet: the connection and the spy below must be in place before
        // open(), or the first change of page and the first filling of the model would go unseen.
        auto* book = new BankBook(*bench.api, "7");
        auto* stack = child<QStackedWidget>(book, "bookBody");
        QList<int> rowsWhenShown;
        // Notes how many rows the table has at each moment the body turns to the content. A page
        // shown before its rows arrived would leave a 0 in the list.
        connect(stack, &QStackedWidget::currentChanged, book, [&] {
            if (stack->currentWidget()->objectName() == QLatin1String("bookContent"))
                rowsWhenShown << book->table()->model()->rowCount();
        });
        QSignalSpy filled(book->table()->model(), &QAbstractItemModel::modelReset);
        open(book);
        WAIT_COMPARE(filled.count(), 1);
        QCOMPARE(book->table()->order().size(), count);
        // One entry, holding the full count: the content was turned to once, with all rows already
        // in.
        QCOMPARE(rowsWhenShown, QList<int>{count});
        QCOMPARE(countText(book), QStringLiteral("%1 rows").arg(count));

        auto* bar = book->findChild<QProgressBar*>("loadingBar");
        QVERIFY(bar && !bar->isVisible());
        QTest::mouseClick(child<QPushButton>(book, "chip_OPEN"), Qt::LeftButton);
        // Read directly after the click, before the event loop can bring the worker's result: the
        // old rows are still there and the bar tells that something is under way.
        QCOMPARE(book->table()->order().size(), count);
        QVERIFY(bar->isVisible());
        WAIT_COMPARE(filled.count(), 2);
        QCOMPARE(book->table()->order().size(), openLines);
        QVERIFY(!bar->isVisible());
        // Filtering must not send the body back to the spinner.
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("bookContent"));

        // The keyboard's row: the first shown, which sorts last by amount.
        QTableView* view = book->table()->view();
        // Sorts by amount, ascending. The amounts are 500 + i for multiples of three and -100 - i
        // for the others, so no two rows are equal and the second click gives the exact reverse.
        book->table()->clickHeader(3);
        view->setCurrentIndex(view->model()->index(0, 0));
        // Remembers the row by its place in the answer, the one thing that stays the same while
        // shown rows move.
        const int source = book->table()->order().first();
        book->table()->clickHeader(3);
        QCOMPARE(book->table()->order().last(), source);
        // The current row has moved along with its line, from the first place to the last. Had it
        // stayed at 0, the Enter key would open another line than the one the user had chosen.
        QCOMPARE(view->currentIndex().row(), openLines - 1);
    }

    void failedLoadOfANewPeriodShowsNoOldFigures() {
        bench.service->onJson("GET", kOrg + "/books/purchase-invoices", purchases());
        bench.service->onJson("GET", kOrg + "/books/purchase-invoices", Json{{"message", "BOOM"}}, 500);
        // Three answers for three periods: March gives rows, April fails, May is empty.
        bench.service->onJson("GET", kOrg + "/books/purchase-invoices", Json::array());
        auto* book = open(new PurchasesBook(*bench.api, "7"));
        WAIT_COMPARE(countText(book), QString("3 rows"));
        auto* stack = child<QStackedWidget>(book, "bookBody");
        setPeriod("2026-04-01", "2026-04-30");
        // Unlike a failed refresh of the same period, this takes the figures away: March's amounts
        // under the heading of April would be read as April's.
        WAIT_COMPARE(stack->currentWidget()->objectName(), QString("bookFailure"));
        QVERIFY(child<QLabel>(book, "bookFailure")->text().startsWith("Exception: "));
        QVERIFY(!book->hasData());
        QCOMPARE(book->table()->order().size(), 0);
        // The failure has the page to itself; the line above the figures is for a failed refresh
        // and stays empty, so the message does not appear twice.
        QVERIFY(child<QLabel>(book, "bookError")->text().isEmpty());
        // The next period loads again and shows its own (empty) figures.
        setPeriod("2026-05-01", "2026-05-31");
        WAIT_COMPARE(stack->currentWidget()->objectName(), QString("bookContent"));
        QCOMPARE(countText(book), QString("0 rows"));
        QVERIFY(child<QLabel>(book, "bookEmpty")->isVisible());
        QCOMPARE(bench.service->requestsTo("GET", kOrg + "/books/purchase-invoices")
                     .last()
                     .query.queryItemValue("from"),
                 QString("2026-05-01"));
    }

    void failedRefreshKeepsThisPeriodsFigures() {
        bench.service->onJson("GET", kOrg + "/books/purchase-invoices", purchases());
        bench.service->onJson("GET", kOrg + "/books/purchase-invoices", Json{{"message", "BOOM"}}, 500);
        auto* book = open(new PurchasesBook(*bench.api, "7"));
        WAIT_COMPARE(countText(book), QString("3 rows"));
        // runTask() drives the reload to its end, so the state below is the one after the failure
        // and needs no waiting. The period has not changed, which is why the three rows are still
        // right and may stay.
        testing::runTask(book->reload());
        QCOMPARE(countText(book), QString("3 rows"));
        QCOMPARE(child<QStackedWidget>(book, "bookBody")->currentWidget()->objectName(),
                 QString("bookContent"));
        QVERIFY(child<QLabel>(book, "bookError")->text().startsWith("Exception: "));
    }

    void firstLoadFailureStandsAlone() {
        bench.service->onJson("GET", kOrg + "/books/bank-lines", Json{{"message", "NOPE"}}, 503);
        auto* book = open(new BankBook(*bench.api, "7"));
        WAIT_VERIFY(!child<QLabel>(book, "bookFailure")->text().isEmpty());
        QCOMPARE(child<QStackedWidget>(book, "bookBody")->currentWidget()->objectName(),
                 QString("bookFailure"));
        // Booking bank lines does not depend on the figures of this book, so the button stays
        // usable when they cannot be loaded.
        QVERIFY(child<QPushButton>(book, "bookOpenLines")->isEnabled());
    }

    void bankBookReloadsAfterBooking() {
        // The first line is held back as a possible duplicate and has a line break with spaces in
        // its description; the second is booked.
        bench.service->onJson("GET", kOrg + "/books/bank-lines", Json::parse(R"([
            {"booking_date": "2026-03-04", "counterparty": "Shop", "description": "a\n  b", "amount_cents": -500,
             "status": "REVIEW_DUPLICATE"},
            {"booking_date": "2026-03-05", "counterparty": "Client", "amount_cents": 900, "status": "BOOKED",
             "booked_to": "8000"}])"));
        auto* book = open(new BankBook(*bench.api, "7"));
        WAIT_COMPARE(countText(book), QString("2 rows"));
        QCOMPARE(cell(book->table(), 0, 4), QString("Duplicate?"));
        // Line breaks and runs of spaces become one space, so that a description fits the single
        // line of its row.
        QCOMPARE(cell(book->table(), 0, 2), QString("a b"));
        QTest::mouseClick(child<QPushButton>(book, "chip_OPEN"), Qt::LeftButton);
        // A possible duplicate still needs a decision, so the chip "Open" counts it among the open
        // lines; the booked one goes.
        QCOMPARE(countText(book), QString("1 rows"));
        QTest::mouseClick(child<QPushButton>(book, "bookOpenLines"), Qt::LeftButton);
        WAIT_COMPARE(bench.nav->depth(), 2);
        QCOMPARE(bench.nav->top()->objectName(), QString("bankReview"));
        // Opening the review does not load the book. The second request has to come from closing
        // it, when lines may have been booked.
        QCOMPARE(bench.service->count("GET", kOrg + "/books/bank-lines"), 1);
        qobject_cast<Page*>(bench.nav->top())->close();
        WAIT_COMPARE(bench.service->count("GET", kOrg + "/books/bank-lines"), 2);
        // The answer again holds two lines, yet one shows: the chip chosen before is applied to
        // the new rows too.
        WAIT_COMPARE(countText(book), QString("1 rows"));
        // Bank lines are asked up to and including the last day of the period, unlike the sales
        // days.
        QCOMPARE(
            bench.service->requestsTo("GET", kOrg + "/books/bank-lines").last().query.queryItemValue("to"),
            QString("2026-03-31"));
    }

    void salesAskUpToTheNextDay() {
        setPeriod("2027-10-01", "2027-10-31");
        bench.service->onJson("GET", kOrg + "/sales-days", Json::array());
        auto* book = open(new SalesBook(*bench.api, "7"));
        WAIT_COMPARE(bench.service->count("GET", kOrg + "/sales-days"), 1);
        const auto r = bench.service->requestsTo("GET", kOrg + "/sales-days").first();
        QCOMPARE(r.query.queryItemValue("from"), QString("2027-10-01"));
        // This route takes a last day that is not included, so the day after 31 October is sent,
        // here the first of the next month. Sending the 31st itself would lose that day's sales.
        QCOMPARE(r.query.queryItemValue("to"), QString("2027-11-01"));
        // The empty answer is in (decoded on a worker), not only the first state.
        WAIT_VERIFY(book->hasData());
        QCOMPARE(countText(book), QString("0 rows"));
        // With no path in the list the dialog counts as cancelled: the suggested name is recorded
        // and no file is written.
        testing::picker().locations.clear();
        book->table()->exportCsv();
        // The file name has the period's own last day, not the day after it that was sent to the
        // service.
        QCOMPARE(testing::picker().suggestedNames.last(), QString("omzet-2027-10-01-2027-10-31.csv"));
    }

    // An export that does not fit on the disk says so, and the user's older
    // file stays as it was (not a cut-off copy that only looks saved).
    void exportOnAFullDiskKeepsTheOlderFile() {
        setPeriod("2027-10-01", "2027-10-31");
        bench.service->onJson("GET", kOrg + "/sales-days", Json::array());
        auto* book = open(new SalesBook(*bench.api, "7"));
        WAIT_VERIFY(book->hasData());
        QTemporaryDir dir;
        const QString target = dir.filePath("omzet.csv");
        {
            // The block closes the file before the export starts, so the older text is on the disk
            // by then.
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the user's older export");
        }
        testing::picker().locations = {target};
        {
            // While this object lives, files cannot grow past zero bytes, which stands for a full
            // disk. The wait for the message is inside the same block, so the limit lasts until
            // the export has failed and is gone when the file is read back.
            const testing::FileSizeLimit full{0};
            QVERIFY(full.ok());
            book->table()->exportCsv();
            WAIT_COMPARE(messenger->lastText(), QString("Exception: The file could not be saved."));
        }
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("the user's older export"));
    }

    void ledgerOpensTheLinesOfAnAccount() {
        setPeriod("2026-01-01", "2026-12-31");
        // The second account's code has a slash in it, which has to survive in the path of its
        // request and be replaced in the name of its export.
        bench.service->onJson("GET", kOrg + "/books/trial-balance", Json::parse(R"({"accounts": [
            {"code": "1000", "name": "Kas", "kind": "ASSET", "openingCents": 100, "debitCents": 0,
             "creditCents": 0, "closingCents": 100},
            {"code": "4000/x", "name": "Inkoop", "kind": "EXPENSE", "openingCents": 0, "debitCents": 5000,
             "creditCents": 0, "closingCents": -5000}]})"));
        bench.service->onJson("GET", kOrg + "/books/accounts/4000/x", Json::parse(R"({"openingCents": 0,
            "closingCents": -5000, "lines": [{"date": "2026-02-01", "source": "PURCHASE_INVOICE",
            "debitCents": 5000, "creditCents": 0, "balanceCents": 5000}]})"));
        auto* ledger = open(new LedgerBook(*bench.api, "7"));
        WAIT_COMPARE(countText(ledger), QString("2 rows"));
        // Closing balance of the second account, -5000 cents. The minus stands before the euro
        // sign.
        QCOMPARE(cell(ledger->table(), 1, 6), QString("-€ 50,00"));
        QTableView* view = ledger->table()->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(1, 0)).center());
        WAIT_COMPARE(bench.nav->depth(), 2);
        auto* account = qobject_cast<AccountBook*>(bench.nav->top());
        QVERIFY(account);
        QCOMPARE(account->title(), QString("4000/x  Inkoop"));
        WAIT_COMPARE(countText(account), QString("1 rows"));
        QCOMPARE(cell(account->table(), 0, 2), QString("Purchase"));
        // Taken from the account's closingCents, -5000, and not from the running balance of its
        // last line, which is 5000 here.
        QCOMPARE(child<StatCard>(account, "closingBalance")->amountText(), QString("-€ 50,00"));
        account->table()->exportCsv();
        // A slash would split the file name into a folder and a name, so it becomes an underscore.
        QCOMPARE(testing::picker().suggestedNames.last(),
                 QString("rekening-4000_x-2026-01-01-2026-12-31.csv"));

        // A period chosen on the account page reloads both.
        setPeriod("2026-02-01", "2026-02-28");
        // The ledger lies under the account page and follows the period as well; going back to it
        // must not show last year's-long figures beside a one-month account.
        WAIT_COMPARE(bench.service->count("GET", kOrg + "/books/trial-balance"), 2);
        WAIT_COMPARE(bench.service->count("GET", kOrg + "/books/accounts/4000/x"), 2);
    }

    void statementsFromTheTrialBalance() {
        setPeriod("2026-04-01", "2026-06-30");
        // A loss for the profit and loss account, then a balanced sheet.
        bench.service->onJson("GET", kOrg + "/books/trial-balance", Json::parse(R"({"accounts": [
            {"code": "8000", "name": "Omzet", "kind": "REVENUE", "debitCents": 10000, "creditCents": 110000},
            {"code": "4100", "name": "Gelijk", "kind": "EXPENSE", "debitCents": 500, "creditCents": 500},
            {"code": "4000", "name": "Inkoop", "kind": "EXPENSE", "debitCents": 130000, "creditCents": 0}]})"));
        bench.service->onJson("GET", kOrg + "/books/trial-balance", Json::parse(R"({"accounts": [
            {"code": "8000", "name": "Omzet", "kind": "REVENUE", "closingCents": -130000},
            {"code": "4000", "name": "Inkoop", "kind": "EXPENSE", "closingCents": 100000},
            {"code": "1100", "name": "Bank", "kind": "ASSET", "closingCents": 30000}]})"));
        auto* pnl = open(new StatementBook(*bench.api, "7", StatementBook::Kind::profitAndLoss));
        WAIT_VERIFY(pnl->hasData());
        QCOMPARE(pnl->title(), QString("Profit and loss"));
        auto totals = pnl->findChildren<QLabel*>("statementTotal");
        QCOMPARE(totals.size(), 1);
        // Revenue is credit less debit, 110000 - 10000 = 100000 cents; expenses are debit less
        // credit, 130000 + 0 = 130000. The result is -30000, a loss, and so has the tone red.
        QCOMPARE(totals[0]->text(), QString("-€ 300,00"));
        QCOMPARE(totals[0]->property("tone").toString(), QString("red"));
        const auto sections = pnl->findChildren<QLabel*>("sectionTotal");
        QCOMPARE(sections.size(), 2);
        QCOMPARE(sections[0]->text(), QString("€ 1.000,00"));
        QCOMPARE(sections[1]->text(), QString("€ 1.300,00"));

        auto* balance = open(new StatementBook(*bench.api, "7", StatementBook::Kind::balanceSheet));
        WAIT_VERIFY(balance->hasData());
        const auto asked = bench.service->requestsTo("GET", kOrg + "/books/trial-balance");
        // The period begins in April, but a balance sheet includes the result of the year so far,
        // so it asks from the first of January up to the period's last day.
        QCOMPARE(asked.last().query.queryItemValue("from"), QString("2026-01-01"));
        QCOMPARE(asked.last().query.queryItemValue("to"), QString("2026-06-30"));
        totals = balance->findChildren<QLabel*>("statementTotal");
        // The bank account holds 30000 cents. The result of the year is 130000 revenue (a credit,
        // hence the negative closingCents) less 100000 expenses, also 30000. Both sides show €
        // 300,00.
        QCOMPARE(totals.size(), 2); // assets equal the result of the year: no difference line
        QCOMPARE(totals[0]->text(), QString("€ 300,00"));
        QCOMPARE(totals[1]->text(), QString("€ 300,00"));
        QCOMPARE(totals[1]->property("tone").toString(), QString("ink"));
    }

    // An account's code and name of any length show their start in one line,
    // cut with "…" where the row ends; the statement keeps the window's
    // width.
    void longNamesInAStatementShowTheirStart() {
        const std::string huge = hugeName();
        StatementBook* pnl = nullptr;
        // The first account has the huge text as code and as name; the second is ordinary and must
        // come through whole.
        QVERIFY(openStatement(Json::array({account(huge, huge, "REVENUE", 0, 100),
                                           account("8100", "Omzet", "REVENUE", 0, 100)}),
                              &pnl));
        auto* view = child<StatementView>(pnl, "statement");
        // A label that asked for the width of its whole text would force the window wider than the
        // screen.
        QVERIFY(view->minimumSizeHint().width() < bench.nav->width());
        const auto names = pnl->findChildren<LineLabel*>("lineName");
        const auto codes = pnl->findChildren<LineLabel*>("lineCode");
        QCOMPARE(names.size(), 2);
        QCOMPARE(codes.size(), 2);
        for (LineLabel* label : {names[0], codes[0]}) {
            // The label keeps the full text and cuts only what it shows.
            QCOMPARE(label->text(), QString::fromStdString(huge));
            const QString shown = label->shownText();
            QVERIFY2(shown.size() < 200, qPrintable(shown));
            QVERIFY(shown.startsWith(QStringLiteral("Bakkerij De Gouden")));
            QVERIFY(shown.endsWith(QStringLiteral("…")));
            // The width it asks for is bounded as well: less than that of kOneLineMost letters
            // "W", a wide letter, however long the text is.
            QVERIFY(label->sizeHint().width() <
                    label->fontMetrics().horizontalAdvance(QString(bidi::kOneLineMost, QLatin1Char('W'))));
        }
        QCOMPARE(names[1]->shownText(), QString("Omzet"));
        QCOMPARE(codes[1]->shownText(), QString("8100"));
        testing::shoot(bench.nav.get(), QStringLiteral("statement-long-names"));
    }

    // A name shows whole where the page has room for it: the card, as wide
    // as its lines, takes the room the page has before it cuts a name; with
    // short names it stays narrow, names and amounts together.
    void statementCardTakesTheRoomANameNeeds_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("wider");
        QTest::newRow("a long name")
            << QStringLiteral("Reiskostenvergoeding woon-werkverkeer, zakelijke kilometers, parkeerkosten, "
                              "openbaar vervoer en overnachtingen van medewerkers in loondienst")
            << true;
        QTest::newRow("short names") << QStringLiteral("Reiskostenvergoeding") << false;
    }
    void statementCardTakesTheRoomANameNeeds() {
        QFETCH(QString, name);
        QFETCH(bool, wider);
        // Wider than the bench's own 1300, so the page has room to give to the long name.
        bench.nav->resize(1400, 800);
        StatementBook* pnl = nullptr;
        QVERIFY(openStatement(Json::array({account("4100", name.toStdString(), "EXPENSE", 152300, 0),
                                           account("8000", "Omzet", "REVENUE", 0, 900000)}),
                              &pnl));
        auto* card = child<StatementView>(pnl, "statement")->parentWidget();
        LineLabel* shown = nullptr;
        // Found by its text, because the order of the lines follows the sections and not the
        // accounts passed in.
        for (LineLabel* label : pnl->findChildren<LineLabel*>("lineName"))
            if (label->text() == name)
                shown = label;
        QVERIFY(shown);
        QCOMPARE(shown->shownText(), name);
        // Both rows of data show their name whole; the card's width tells them apart. With the
        // long name it must grow past 880 pixels, with the short one it must stay below, so that
        // amounts do not drift away from their names.
        if (wider)
            QVERIFY2(card->width() > 880, qPrintable(QString::number(card->width())));
        else
            QVERIFY2(card->width() < 880, qPrintable(QString::number(card->width())));
        testing::shoot(bench.nav.get(), QStringLiteral("statement-room-") +
                                            QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
    }

    // In Arabic the journal draws each text in its own direction: a Dutch
    // memo keeps its full stop and its quotes where they stand (one run of
    // text, as the bank book draws it), the amounts read left to right.
    void journalTextsKeepTheirDirectionInArabic_data() {
        QTest::addColumn<QString>("memo");
        // A full stop at the end or a quote at the start has no direction of its own. In a
        // right-to-left line it would move to the other side of the Dutch text, which these two
        // memos would show.
        QTest::newRow("full stop") << QStringLiteral("Betaling Groothandel Van Dijk B.V.");
        QTest::newRow("quotes") << QStringLiteral("\"Huur\" maart Van Dijk");
    }
    void journalTextsKeepTheirDirectionInArabic() {
        QFETCH(QString, memo);
        l10n::appLanguage().set(AppLanguage::ar);
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        // A failed check leaves the function at once, so the language and direction are put back
        // by a guard; code at the end would be skipped and the following tests would run in
        // Arabic.
        const auto english = qScopeGuard([] {
            l10n::appLanguage().set(AppLanguage::en);
            QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        });
        bench.service->onJson(
            "GET", kOrg + "/books/journals",
            Json{{"journals", Json::array({{{"date", "2026-03-02"},
                                            {"source", "BANK"},
                                            {"memo", memo.toStdString()},
                                            {"totalCents", 100},
                                            {"lines", Json::array({{{"code", "1100"},
                                                                    {"name", memo.toStdString()},
                                                                    {"debitCents", 100},
                                                                    {"creditCents", 0}}})}}})}});
        auto* journal = open(new JournalBook(*bench.api, "7"));
        WAIT_COMPARE(journal->view()->model()->rowCount(), 1);
        // The account line is painted only when its entry is open, and the memo is looked for
        // there too.
        journal->view()->expandAll();
        QVERIFY(testing::settle()); // laid out
        QCOMPARE(journal->view()->layoutDirection(), Qt::RightToLeft);
        const QStringList runs = testing::drawnTexts(journal->view()->viewport());
        // The memo on the entry's row and the account's name on its line.
        QVERIFY2(runs.count(memo) == 2, qPrintable(runs.join(QLatin1Char('|'))));
        testing::shoot(bench.nav.get(), QStringLiteral("journal-arabic-") +
                                            QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
    }

    // A long text in a book's table or the journal shows its start, cut with
    // "…" where its cell ends.
    void longNamesInPaintedBooksShowTheirStart() {
        const std::string huge = hugeName();
        bench.service->onJson("GET", kOrg + "/books/bank-lines",
                              Json::array({{{"booking_date", "2026-03-01"},
                                            {"counterparty", huge},
                                            {"amount_cents", 1000},
                                            {"status", "OPEN"}}}));
        auto* bank = open(new BankBook(*bench.api, "7"));
        WAIT_COMPARE(countText(bank), QString("1 rows"));
        QVERIFY(testing::settle()); // laid out
        // The table paints its cells itself and has no label per cell to ask, so the texts are
        // taken from what its viewport draws.
        checkCutWhereDrawn(child<QTableView>(bank, "bookView")->viewport(),
                           QStringLiteral("Bakkerij De Gouden"));

        bench.service->onJson(
            "GET", kOrg + "/books/journals",
            Json{{"journals", Json::array({{{"date", "2026-03-02"},
                                            {"source", "PURCHASE_INVOICE"},
                                            {"memo", huge},
                                            {"totalCents", 100},
                                            {"lines", Json::array({{{"code", "4000"},
                                                                    {"name", huge},
                                                                    {"debitCents", 100},
                                                                    {"creditCents", 0}}})}}})}});
        auto* journal = open(new JournalBook(*bench.api, "7"));
        WAIT_COMPARE(journal->view()->model()->rowCount(), 1);
        // Opens the entry so that its account line, with the same huge name, is drawn and checked
        // together with the memo.
        journal->view()->expandAll();
        QVERIFY(testing::settle()); // laid out
        checkCutWhereDrawn(journal->view()->viewport(), QStringLiteral("Bakkerij De Gouden"));
    }

    // An amount that is no whole number shows as "—", stays out of the
    // totals, and the note under the table says so while such a row shows.
    void unreadableAmountsInABook() {
        // Two ways of being unreadable: a number that is not whole, and a text. Guessing at
        // either, 12 or 1250 cents, would put a wrong amount in the total.
        bench.service->onJson("GET", kOrg + "/books/bank-lines", Json::parse(R"([
            {"booking_date": "2026-03-01", "counterparty": "Shop", "amount_cents": 1000, "status": "OPEN"},
            {"booking_date": "2026-03-02", "counterparty": "Garbled", "amount_cents": 12.5, "status": "OPEN"},
            {"booking_date": "2026-03-03", "counterparty": "Text", "amount_cents": "12,50", "status": "OPEN"},
            {"booking_date": "2026-03-04", "counterparty": "Client", "amount_cents": 500, "status": "OPEN"}])"));
        auto* book = open(new BankBook(*bench.api, "7"));
        WAIT_COMPARE(countText(book), QString("4 rows"));
        auto* table = book->table();
        QCOMPARE(cell(table, 1, 3), QString::fromUtf8("\u2014"));
        QCOMPARE(cell(table, 2, 3), QString::fromUtf8("\u2014"));
        auto* totals = child<QTableView>(book, "bookTotals");
        // The two readable rows, 1000 + 500 = 1500 cents.
        QCOMPARE(totals->model()->index(0, 3).data().toString(), QString("€ 15,00"));
        auto* note = child<QLabel>(book, "bookUnreadable");
        QVERIFY(note->isVisibleTo(book));
        QCOMPARE(note->text(),
                 QString::fromUtf8(
                     "Some amounts could not be read. They show as \u2014 and are left out of the totals."));
        // Only readable rows shown: no note.
        QTest::keyClicks(child<QLineEdit>(book, "bookSearch"), "shop");
        table->applySearch();
        QCOMPARE(countText(book), QString("1 rows"));
        // The note goes by the rows shown: the unreadable ones are still loaded, but the search
        // has hidden them.
        QVERIFY(!note->isVisibleTo(book));
    }

    // A statement of tens of thousands of accounts (a hostile answer) shows
    // a bounded number of lines and says how many more its total counts.
    void hugeStatementIsBounded() {
        Json accounts = Json::array();
        // 20,000 revenue accounts of 100 cents make 2,000,000 cents, the € 20.000,00 checked
        // below. The amount is the same for all, so a line missing from the total would show in
        // it.
        for (int i = 0; i < 20'000; ++i)
            accounts.push_back({{"code", std::to_string(80000 + i)},
                                {"name", "Omzet " + std::to_string(i)},
                                {"kind", "REVENUE"},
                                {"debitCents", 0},
                                {"creditCents", 100}});
        accounts.push_back({{"code", "4000"}, {"name", "Inkoop"}, {"kind", "EXPENSE"}, {"debitCents", 500}});
        bench.service->onJson("GET", kOrg + "/books/trial-balance", Json{{"accounts", accounts}});
        auto* pnl = open(new StatementBook(*bench.api, "7", StatementBook::Kind::profitAndLoss));
        WAIT_VERIFY(pnl->hasData());
        // The limit counts per section: the revenue lines stop at kMaxStatementLines, and the one
        // expense line still has its place.
        QCOMPARE(pnl->findChildren<QLabel*>("lineAmount").size(), StatementView::kMaxStatementLines + 1);
        const auto more = pnl->findChildren<QLabel*>("statementMoreLines");
        QCOMPARE(more.size(), 1);
        // 20,000 accounts less the 400 shown.
        QCOMPARE(more[0]->text(), QString("And 19600 more lines, which the total counts."));
        const auto sections = pnl->findChildren<QLabel*>("sectionTotal");
        QCOMPARE(sections.size(), 2);
        // The total is that of all 20,000 accounts; leaving lines out of the screen does not leave
        // them out of the sum.
        QCOMPARE(sections[0]->text(), QString("€ 20.000,00"));
        testing::shoot(bench.nav.get(), QStringLiteral("statement-bounded"));
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::nl);
        // The labels are looked up again at each try, since the switch may replace them.
        WAIT_COMPARE(pnl->findChildren<QLabel*>("statementMoreLines").value(0)->text(),
                     QString("En nog 19600 regels, die het totaal meetelt."));
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en);
    }

    // The lines a statement leaves out are counted in the language's forms.
    void moreLinesFollowTheCount_data() {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<int>("more");
        QTest::addColumn<QString>("text");
        QTest::newRow("en one") << AppLanguage::en << 1 << "And 1 more line, which the total counts.";
        QTest::newRow("en two") << AppLanguage::en << 2 << "And 2 more lines, which the total counts.";
        QTest::newRow("nl one") << AppLanguage::nl << 1 << "En nog 1 regel, die het totaal meetelt.";
        QTest::newRow("nl three") << AppLanguage::nl << 3 << "En nog 3 regels, die het totaal meetelt.";
        // Arabic says one and two in the noun itself, without a figure. From three on the figure
        // is written, between marks (U+2066 and U+2069) that keep it left to right within the
        // sentence.
        QTest::newRow("ar one") << AppLanguage::ar << 1 << "وسطر آخر يحسبه الإجمالي.";
        QTest::newRow("ar two") << AppLanguage::ar << 2 << "وسطران آخران يحسبهما الإجمالي.";
        QTest::newRow("ar three") << AppLanguage::ar << 3
                                  << QString("و\u20663\u2069 أسطر أخرى يحسبها الإجمالي.");
    }
    void moreLinesFollowTheCount() {
        QFETCH(AppLanguage, language);
        QFETCH(int, more);
        QFETCH(QString, text);
        Json accounts = Json::array();
        // Exactly as many accounts over the limit as the line has to name.
        for (int i = 0; i < StatementView::kMaxStatementLines + more; ++i)
            accounts.push_back({{"code", std::to_string(80000 + i)},
                                {"name", "Omzet " + std::to_string(i)},
                                {"kind", "REVENUE"},
                                {"debitCents", 0},
                                {"creditCents", 100}});
        bench.service->onJson("GET", kOrg + "/books/trial-balance", Json{{"accounts", accounts}});
        // Set before the statement opens, so the line is built in this language from the start.
        l10n::appLanguage().set(language);
        const auto english = qScopeGuard([] { l10n::appLanguage().set(AppLanguage::en); });
        auto* pnl = open(new StatementBook(*bench.api, "7", StatementBook::Kind::profitAndLoss));
        WAIT_VERIFY(pnl->hasData());
        const auto lines = pnl->findChildren<QLabel*>("statementMoreLines");
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0]->text(), text);
    }

    void unreadableAmountsInAStatement() {
        bench.service->onJson("GET", kOrg + "/books/trial-balance", Json::parse(R"({"accounts": [
            {"code": "8000", "name": "Omzet", "kind": "REVENUE", "debitCents": 0, "creditCents": 110000},
            {"code": "8100", "name": "Garbled", "kind": "REVENUE", "debitCents": 0, "creditCents": "1.100,00"},
            {"code": "4000", "name": "Inkoop", "kind": "EXPENSE", "debitCents": 30000, "creditCents": 0}]})"));
        auto* pnl = open(new StatementBook(*bench.api, "7", StatementBook::Kind::profitAndLoss));
        WAIT_VERIFY(pnl->hasData());
        QStringList amounts;
        for (QLabel* label : pnl->findChildren<QLabel*>("lineAmount"))
            amounts << label->text();
        // The unreadable credit makes the amount of its line unknown, even though its debit of 0
        // can be read. The line stays on the page, so the account is not silently gone.
        QCOMPARE(amounts.count(QString::fromUtf8("\u2014")), 1);
        QVERIFY(amounts.contains(QString("€ 1.100,00")));
        QVERIFY(amounts.contains(QString("€ 300,00")));
        const auto sections = pnl->findChildren<QLabel*>("sectionTotal");
        QCOMPARE(sections[0]->text(), QString("€ 1.100,00"));
        // Without the unreadable line: 110000 - 30000 = 80000 cents.
        QCOMPARE(pnl->findChildren<QLabel*>("statementTotal")[0]->text(), QString("€ 800,00"));
        auto* note = child<QLabel>(pnl, "statementUnreadable");
        QVERIFY(note->isVisibleTo(pnl));
        QVERIFY(note->text().contains(QString::fromUtf8("\u2014")));
    }

    void journalEntriesExpand() {
        bench.service->onJson("GET", kOrg + "/books/journals", Json::parse(R"({"journals": [
            {"date": "2026-03-02", "source": "PURCHASE_INVOICE", "memo": "Molen", "status": "REVERSED",
             "totalCents": 12345, "lines": [{"code": "4000", "name": "Inkoop", "debitCents": 0,
             "creditCents": 12345}, {"code": "1600", "name": "Crediteuren", "debitCents": 12345,
             "creditCents": 0}]}]})"));
        auto* book = open(new JournalBook(*bench.api, "7"));
        WAIT_COMPARE(book->view()->model()->rowCount(), 1);
        const QModelIndex entry = book->view()->model()->index(0, 0);
        // An entry gives its four texts as one list: date, source, memo and total. Its children
        // give code, name, debit and credit, and a side that is zero stays empty.
        QCOMPARE(entry.data().toStringList(), (QStringList{"2026-03-02", "Purchase", "Molen", "€ 123,45"}));
        QCOMPARE(book->view()->model()->index(0, 0, entry).data().toStringList(),
                 (QStringList{"4000", "Inkoop", "", "€ 123,45"}));
        QVERIFY(!book->view()->isExpanded(entry));
        QTest::mouseClick(book->view()->viewport(), Qt::LeftButton, {},
                          book->view()->visualRect(entry).center());
        // A single click anywhere on the entry's row opens it; the middle of the row is far from
        // the small arrow at its edge.
        QVERIFY(book->view()->isExpanded(entry));
        QVERIFY(!child<QLabel>(book, "journalEmpty")->isVisible());
    }

    void vatBookMovesByQuarter() {
        // The route holds the day the book asks for, here the very day it was opened with.
        bench.service->onHandler("GET", kOrg + "/vat/2026-02-10", [](const testing::Recorded&) {
            return httpkit::Response::json(
                json::dump(Json::parse(R"({"start": "2026-01-01", "end": "2026-03-31",
                "deadline": "2026-04-30", "status": "FILED", "label": "Q1 2026",
                "boxes": {"1a": {"base": 1000, "vat": 210}, "5b": 0, "5g": {"vat": "210"}}})")));
        });
        bench.service->onJson("GET", kOrg + "/vat/2026-05-15", Json{{"message", "DOWN"}}, 500);
        auto* book = open(new VatBook(*bench.api, "7", QDate(2026, 2, 10)));
        WAIT_COMPARE(child<QLabel>(book, "vatPeriod")->text(), QString("2026-01-01 – 2026-03-31"));
        QCOMPARE(child<QLabel>(book, "quarterName")->text(), QString("Q1 2026"));
        QCOMPARE(child<QLabel>(book, "vatDue")->text(), QString("Due 2026-04-30"));
        QCOMPARE(child<QLabel>(book, "vatStatus")->text(), QString("Filed"));
        // The boxes hold whole euros, not cents: 210 is € 210.
        QCOMPARE(book->view()->rowTexts("1a"),
                 (QStringList{"1a", "Supplies taxed at the standard rate", "€ 1000", "€ 210"}));
        // A box may be a bare number, which is then its VAT, with no base; a zero is shown as a
        // figure.
        QCOMPARE(book->view()->rowTexts("5b"), (QStringList{"5b", "Input VAT", "", "€ 0"}));
        // The VAT may also come as a text with a number in it. The object has no base, and that
        // shows as "—".
        QCOMPARE(book->view()->rowTexts("5g"), (QStringList{"5g", "Total to pay / reclaim", "—", "€ 210"}));
        // A box that the answer lacks altogether still has its row, with "—" for the VAT, so it
        // cannot be taken for a zero.
        QCOMPARE(book->view()->rowTexts("3a"), (QStringList{"3a", "Supplies outside the EU", "", "—"}));

        QTest::mouseClick(child<QToolButton>(book, "nextQuarter"), Qt::LeftButton);
        // A step moves three months and sets the day to the 15th: 10 February becomes 15 May. The
        // 15th exists in all months, whereas the 31st carried over from January would not exist in
        // April.
        QCOMPARE(book->day(), QDate(2026, 5, 15));
        // The name of the quarter follows the day at once, before the answer is in.
        QCOMPARE(child<QLabel>(book, "quarterName")->text(), QString("Q2 2026"));
        // Another quarter's failure stands alone: never the figures of Q1.
        WAIT_COMPARE(child<QStackedWidget>(book, "bookBody")->currentWidget()->objectName(),
                     QString("bookFailure"));
        QVERIFY(!book->hasData());
        book->step(2);
        QCOMPARE(book->day(), QDate(2026, 11, 15));
        book->step(1);
        // From November three months on is February of the next year.
        QCOMPARE(book->day(), QDate(2027, 2, 15));
        QCOMPARE(child<QLabel>(book, "quarterName")->text(), QString("Q1 2027"));
        // The VAT return goes by quarters of its own, so the shared period's control is hidden
        // here.
        QVERIFY(!child<PeriodPicker>(book, "periodPicker")->isVisibleTo(book));
    }

    void vatBookFromJanuaryGoesBackAYear() {
        bench.service->onJson("GET", kOrg + "/vat/2026-01-31", Json::object());
        bench.service->onJson("GET", kOrg + "/vat/2025-10-15", Json::object());
        auto* book = open(new VatBook(*bench.api, "7", QDate(2026, 1, 31)));
        WAIT_COMPARE(bench.service->count("GET", kOrg + "/vat/2026-01-31"), 1);
        QTest::mouseClick(child<QToolButton>(book, "previousQuarter"), Qt::LeftButton);
        // January less three months is October of the year before. The first request had the 31st
        // as given; from the first step on the day is the 15th.
        WAIT_COMPARE(bench.service->count("GET", kOrg + "/vat/2025-10-15"), 1);
        QCOMPARE(child<QLabel>(book, "quarterName")->text(), QString("Q4 2025"));
    }

    // A book keeps the page's margins at every width, and a narrow window
    // (a phone's width) is not held wider by it: the tools go onto lines of
    // their own, the period control shows its name only.
    void bookFitsEveryWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("oneLine");
        QTest::addColumn<QString>("period");
        QTest::newRow("wide") << 1300 << true << "Custom period  ·  2026-03-01 – 2026-03-31";
        QTest::newRow("narrow") << 420 << false << "Custom period";
    }
    void bookFitsEveryWidth() {
        QFETCH(int, width);
        QFETCH(bool, oneLine);
        QFETCH(QString, period);
        bench.service->onJson("GET", kOrg + "/books/purchase-invoices", purchases());
        auto* book = open(new PurchasesBook(*bench.api, "7"));
        WAIT_COMPARE(countText(book), QString("3 rows"));
        // Resized as a user drags the window's edge: in steps.
        for (int w = 1300; w >= width; w -= 110) {
            bench.nav->resize(w, 800);
            QVERIFY(testing::settle());
        }
        bench.nav->resize(width, 800);
        QVERIFY(testing::settle());
        // A window cannot be made narrower than its contents allow, so a width other than the one
        // asked means that something in the book holds it open.
        QCOMPARE(bench.nav->width(), width);
        const auto inBook = [book](QWidget* w) { return QRect(w->mapTo(book, QPoint(0, 0)), w->size()); };
        auto* exportButton = child<QPushButton>(book, "bookExport");
        auto* search = child<QLineEdit>(book, "bookSearch");
        for (QWidget* w : {static_cast<QWidget*>(exportButton), static_cast<QWidget*>(search),
                           child<QWidget>(book, "bookCard")}) {
            QVERIFY2(inBook(w).left() >= 16, qPrintable(w->objectName()));
            // QRect::right() is the last pixel inside the rectangle, one less than left plus
            // width.
            QVERIFY2(inBook(w).right() < book->width() - 15, qPrintable(w->objectName()));
        }
        // The button lies wholly below the search field exactly when the tools have been spread
        // over several lines.
        QCOMPARE(inBook(exportButton).top() > inBook(search).bottom(), !oneLine);
        QCOMPARE(child<PeriodPicker>(book, "periodPicker")->text(), period);
    }

    void periodControlSetsThePeriodForEveryBook() {
        bench.service->onJson("GET", kOrg + "/books/purchase-invoices", Json::array());
        bench.service->onJson("GET", kOrg + "/books/bank-lines", Json::array());
        // This name hides the function purchases() for the rest of the test. The bank book opened
        // next lies on top, so this one has to follow the period while it is covered.
        auto* purchases = open(new PurchasesBook(*bench.api, "7"));
        auto* bank = open(new BankBook(*bench.api, "7"));
        WAIT_COMPARE(countText(bank), QString("0 rows"));
        WAIT_COMPARE(countText(purchases), QString("0 rows"));
        auto* picker = child<PeriodPicker>(bank, "periodPicker");
        QCOMPARE(picker->text(), QString("Custom period  ·  2026-03-01 – 2026-03-31"));
        QCOMPARE(picker->toolTip(), QString("Period: 2026-03-01 – 2026-03-31"));
        const QList<QAction*> entries = picker->menu()->actions();
        QCOMPARE(entries.size(), 7);
        QCOMPARE(entries[3]->text(), QString("Last quarter"));
        // Choosing an entry, also the current one again, reloads both books.
        entries[5]->trigger();
        QCOMPARE(desktop_books::bookPeriod().value().key, QString("lastYear"));
        WAIT_COMPARE(bench.service->count("GET", kOrg + "/books/purchase-invoices"), 2);
        WAIT_COMPARE(bench.service->count("GET", kOrg + "/books/bank-lines"), 2);
        // Choosing the same entry again changes nothing in the period, yet the books load: it
        // serves as a way to refresh.
        entries[5]->trigger();
        WAIT_COMPARE(bench.service->count("GET", kOrg + "/books/bank-lines"), 3);
        // Worked out from today's date, as the entry does, so the test holds in any year.
        const QString lastYear = QString::number(QDate::currentDate().year() - 1);
        QCOMPARE(
            bench.service->requestsTo("GET", kOrg + "/books/bank-lines").last().query.queryItemValue("from"),
            lastYear + "-01-01");
        WAIT_VERIFY(picker->text().startsWith("Last year  ·  "));
    }

    void customRangeChosenOrCancelled() {
        bench.service->onJson("GET", kOrg + "/books/bank-lines", Json::array());
        auto* bank = open(new BankBook(*bench.api, "7"));
        WAIT_COMPARE(bench.service->count("GET", kOrg + "/books/bank-lines"), 1);
        auto* picker = child<PeriodPicker>(bank, "periodPicker");
        // Choosing "custom" sets no period by itself; it opens the dialog, and the period changes
        // when that is accepted.
        picker->choose("custom");
        auto* dialog = bench.nav->window()->findChild<PeriodRangeDialog*>("periodRangeDialog");
        QVERIFY(dialog);
        // The dialog starts from the period in force. Its fields take days from 1 January 2015 up
        // to the end of next year.
        QCOMPARE(dialog->from(), QDate(2026, 3, 1));
        QCOMPARE(dialog->fromField()->first(), QDate(2015, 1, 1));
        QCOMPARE(dialog->toField()->last(), QDate(QDate::currentDate().year() + 1, 12, 31));
        // Turns null when the dialog is deleted. The wait for that matters: the lookup by name
        // after the second choose() could otherwise find the dialog that was cancelled.
        QPointer<PeriodRangeDialog> cancelled(dialog);
        dialog->reject();
        QCOMPARE(desktop_books::bookPeriod().value().from, QString("2026-03-01"));
        QCOMPARE(bench.service->count("GET", kOrg + "/books/bank-lines"), 1);
        WAIT_VERIFY(!cancelled);

        picker->choose("custom");
        WAIT_VERIFY(bench.nav->window()->findChild<PeriodRangeDialog*>("periodRangeDialog"));
        dialog = bench.nav->window()->findChild<PeriodRangeDialog*>("periodRangeDialog");
        // Typed dates; a last day before the first is refused on its field.
        const auto type = [](kwantel::DateField* field, const QString& text) {
            field->edit()->selectAll();
            QTest::keyClicks(field->edit(), text);
        };
        type(dialog->fromField(), "2026-02-03");
        type(dialog->toField(), "2026-02-01");
        QTest::mouseClick(child<QPushButton>(dialog, "periodOk"), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        // The message names the first day, wrapped so that it reads left to right in a
        // right-to-left sentence too. The fault is put with the last day, and the first day's
        // field stays without one.
        QCOMPARE(dialog->toField()->message(), QString("The last day cannot come before the first (%1).")
                                                   .arg(kwantel::main::isolateLtr("2026-02-03")));
        QCOMPARE(dialog->fromField()->message(), QString());
        // The refused date stays in the field, to be corrected rather than typed anew.
        QCOMPARE(dialog->toField()->edit()->text(), QString("2026-02-01"));
        // A day that does not exist is refused on its own field too.
        type(dialog->fromField(), "2026-02-30");
        QTest::mouseClick(child<QPushButton>(dialog, "periodOk"), Qt::LeftButton);
        QCOMPARE(dialog->fromField()->message(), QString("There is no such date."));
        // After two refusals the period in force is still the old one.
        QCOMPARE(desktop_books::bookPeriod().value().from, QString("2026-03-01"));
        // Eight digits without dashes are read as a date too: 20260203 is 3 February 2026.
        type(dialog->fromField(), "20260203");
        type(dialog->toField(), "2026-02-20");
        QTest::keyClick(dialog->toField()->edit(), Qt::Key_Return);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(desktop_books::bookPeriod().value().from, QString("2026-02-03"));
        QCOMPARE(desktop_books::bookPeriod().value().to, QString("2026-02-20"));
        QCOMPARE(desktop_books::bookPeriod().value().key, QString("custom"));
        // One request for opening and one for the accepted range; the cancelled dialog and the two
        // refusals caused none.
        WAIT_COMPARE(bench.service->count("GET", kOrg + "/books/bank-lines"), 2);
    }

    // The refusal of a last day before the first shows whole in every
    // language, under its field in the dialog's second column.
    void customRangeRefusalShowsWhole_data() {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("nl") << AppLanguage::nl << "De laatste dag valt niet voor de eerste (%1).";
        QTest::newRow("en") << AppLanguage::en << "The last day cannot come before the first (%1).";
        QTest::newRow("ar") << AppLanguage::ar << "لا يمكن أن يسبق اليوم الأخير اليوم الأول (%1).";
    }
    void customRangeRefusalShowsWhole() {
        QFETCH(AppLanguage, language);
        QFETCH(QString, refusal);
        bench.service->onJson("GET", kOrg + "/books/bank-lines", Json::array());
        auto* bank = open(new BankBook(*bench.api, "7"));
        l10n::appLanguage().set(language);
        const auto english = qScopeGuard([] { l10n::appLanguage().set(AppLanguage::en); });
        child<PeriodPicker>(bank, "periodPicker")->choose("custom");
        auto* dialog = bench.nav->window()->findChild<PeriodRangeDialog*>("periodRangeDialog");
        QVERIFY(dialog);
        WAIT_VERIFY(dialog->isVisible());
        // The last day is two days before the first, and both are real dates, so the order is the
        // one thing to refuse.
        for (const auto& [field, text] :
             {std::pair{dialog->fromField(), "2026-02-03"}, std::pair{dialog->toField(), "2026-02-01"}}) {
            field->edit()->selectAll();
            QTest::keyClicks(field->edit(), text);
        }
        QTest::mouseClick(child<QPushButton>(dialog, "periodOk"), Qt::LeftButton);
        QCOMPARE(dialog->toField()->message(), refusal.arg(kwantel::main::isolateLtr("2026-02-03")));
        auto* line = dialog->findChild<QLabel*>("periodToError");
        QVERIFY(line);
        // A wrapped text needs more height in a narrow column. heightForWidth() gives what it
        // needs at the label's present width; a lower label would cut off its last line. Waited
        // for, because the dialog grows on a later layout pass.
        WAIT_VERIFY(line->isVisible() && line->height() >= line->heightForWidth(line->width()));
        WAIT_VERIFY2(testing::textFaults(dialog).isEmpty(),
                     qPrintable(testing::textFaults(dialog).join('\n')));
        if (language == AppLanguage::en)
            testing::shoot(dialog, QStringLiteral("period-refusal"));
        // The dialog was refused and is still open; closing it ends the test without touching the
        // period.
        dialog->reject();
    }

    // The picker's menu arrow stands clear of the period's name in every
    // language, whichever letter the name ends its line with.
    void periodArrowStandsClearOfTheName_data() {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<bool>("compact");
        for (const auto& [language, name] :
             {std::pair{AppLanguage::nl, "nl"}, std::pair{AppLanguage::en, "en"},
              std::pair{AppLanguage::ar, "ar"}}) {
            // Six rows, each language with the full text and with the name alone. The compact form
            // ends its line with the name's last letter instead of a date.
            QTest::addRow("%s", name) << language << false;
            QTest::addRow("%s compact", name) << language << true;
        }
    }
    void periodArrowStandsClearOfTheName() {
        QFETCH(AppLanguage, language);
        QFETCH(bool, compact);
        // The picker stands on its own here, outside the bench's window, and its arrow and padding
        // come from the application's style.
        kwantel::applyStyle(*qApp);
        l10n::appLanguage().set(language);
        QGuiApplication::setLayoutDirection(l10n::rightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        const auto english = qScopeGuard([] {
            l10n::appLanguage().set(AppLanguage::en);
            QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        });
        desktop_books::bookPeriod().set({"2026-03-01", "2026-03-31", "custom"});
        PeriodPicker picker;
        picker.setCompact(compact);
        // The width it asks for itself is the tightest it should get, where name and arrow are
        // closest.
        picker.resize(picker.sizeHint());
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker, testing::waitBudget()));
        const QImage drawn = picker.grab().toImage();
        // From the right, in the middle band (clear of the rounded border):
        // the arrow, then empty columns, then the name.
        const auto ink = [&drawn](int x) {
            for (int y = drawn.height() / 4; y < drawn.height() * 3 / 4; ++y)
                if (qGray(drawn.pixel(x, y)) < 200)
                    return true;
            return false;
        };
        // Starts two pixels inside the right edge. The first loop stops at the arrow's last
        // column, the second just left of its first one.
        int x = drawn.width() - 3;
        while (x > 0 && !ink(x))
            --x;
        const int arrowEnd = x;
        while (x > 0 && ink(x))
            --x;
        const int arrowStart = x + 1;
        int gap = 0;
        // Counts the clear columns up to the name; x ends on the name's last column, or at 0 when
        // there is none.
        while (x > 0 && !ink(x)) {
            --x;
            ++gap;
        }
        // Checks the measurement before the gap is trusted: 16 columns or more would mean that
        // arrow and name ran together, and x at 0 that no name was found.
        QVERIFY2(arrowEnd - arrowStart < 16 && x > 0,
                 qPrintable(QString("arrow %1-%2, next ink at %3").arg(arrowStart).arg(arrowEnd).arg(x)));
        QVERIFY2(gap >= 5, qPrintable(QString("%1 px between the arrow and the name").arg(gap)));
    }

    // Loading figures again keeps the book where it is: a thin bar lies over
    // its top edge while the old figures stay; the first load shows only the
    // spinner.
    void reloadKeepsTheBookInPlace() {
        bench.service->onJson("GET", kOrg + "/books/purchase-invoices", purchases());
        // Holds one answer, so the book can be looked at while its first load is under way.
        bench.service->hold("GET", kOrg + "/books/purchase-invoices", 1);
        auto* book = open(new PurchasesBook(*bench.api, "7"));
        WAIT_COMPARE(bench.service->held("GET", kOrg + "/books/purchase-invoices"), 1);
        auto* bar = book->findChild<QProgressBar*>("loadingBar");
        QVERIFY(bar);
        QVERIFY(!bar->isVisible());
        bench.service->release("GET", kOrg + "/books/purchase-invoices");
        WAIT_COMPARE(countText(book), QString("3 rows"));
        QVERIFY(!bar->isVisible());
        // The spinner's room goes on the next layout pass: measure after it.
        QVERIFY(testing::settle());
        auto* card = child<QWidget>(book, "bookCard");
        // The card's place within the book, compared during and after the second load: if the bar
        // took room in the layout, the card would move down and back.
        const QPoint before = card->mapTo(book, QPoint(0, 0));

        bench.service->hold("GET", kOrg + "/books/purchase-invoices", 1);
        book->reload();
        WAIT_COMPARE(bench.service->held("GET", kOrg + "/books/purchase-invoices"), 1);
        QVERIFY(testing::settle());
        QVERIFY(bar->isVisible());
        // Two pixels high and as wide as the page: laid over the page's edge, not put between its
        // parts.
        QCOMPARE(bar->height(), 2);
        QCOMPARE(bar->width(), child<QWidget>(book, "bookPage")->width());
        QCOMPARE(card->mapTo(book, QPoint(0, 0)), before);
        QCOMPARE(countText(book), QString("3 rows"));
        bench.service->release("GET", kOrg + "/books/purchase-invoices");
        WAIT_VERIFY(!bar->isVisible());
        QCOMPARE(card->mapTo(book, QPoint(0, 0)), before);
    }

    void closingABookWhileItLoads_data() {
        QTest::addColumn<bool>("fails");
        QTest::newRow("rows") << false;
        QTest::newRow("failure") << true;
    }
    void closingABookWhileItLoads() {
        QFETCH(bool, fails);
        if (fails)
            bench.service->onJson("GET", kOrg + "/books/bank-lines", Json{{"message", "NOPE"}}, 503);
        else
            bench.service->onJson("GET", kOrg + "/books/bank-lines", Json::parse(R"([
                {"booking_date": "2026-03-04", "counterparty": "Shop", "amount_cents": -500, "status": "OPEN"}])"));
        // Set before the book opens, so its first request is surely held.
        bench.service->hold("GET", kOrg + "/books/bank-lines");
        auto* book = open(new BankBook(*bench.api, "7"));
        WAIT_COMPARE(bench.service->held("GET", kOrg + "/books/bank-lines"), 1);
        QVERIFY(book->loading());
        // The page deletes its book after close(), on a later turn; this pointer becoming null
        // shows that it is gone before the answer is let go.
        QPointer<BankBook> gone(book);
        book->close();
        WAIT_VERIFY(!gone);
        // The late answer arrives after the book has gone: it is read, and
        // it shows nowhere (no rows, no failure, no message).
        const int delivered = bench.service->delivered();
        QCOMPARE(bench.service->release("GET", kOrg + "/books/bank-lines"), 1);
        WAIT_COMPARE(bench.service->delivered(), delivered + 1);
        WAIT_VERIFY(testing::noRequestUnderWay(*bench.api));
        QVERIFY(testing::settle());
        QCOMPARE(bench.nav->depth(), 0);
        QVERIFY(!bench.nav->findChild<BankBook*>());
        QVERIFY(!bench.nav->findChild<BookTable*>());
        QCOMPARE(messenger->lastText(), QString());
        // A period change reaches no closed book.
        setPeriod("2026-06-01", "2026-06-30");
        QVERIFY(testing::settle());
        // Still the one request of the opening: the change of period made no closed book load.
        QCOMPARE(bench.service->count("GET", kOrg + "/books/bank-lines"), 1);
    }
};

KWANTEL_TEST(BooksScreensTest)
#include "test_books_screens.moc"
