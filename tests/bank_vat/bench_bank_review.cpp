// Benchmarks of the bank review with 2,000 open lines: opening the page
// (the five loads, decoding and the first paint), putting an answer that has
// already arrived on screen, and scrolling through the whole list.
#include "bank_vat/bank_review.h"
#include "bank_vat/transaction_list.h"
#include "bank_vat_support.h"
#include "support/bench.h"
#include "support/screens.h"
#include "support/test_main.h"

#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QTest>

using bvtest::kRoot;
using kwantel::BankReviewPage;
using kwantel::Json;

namespace {
constexpr int kLines = 2000;

Json manyLines() {
    Json lines = Json::array();
    const char* categories[] = {"SUPPLIER_INVOICE", "EXPENSE", "WAGES", "PARTNER_DRAWING", "CARD_SETTLEMENT"};
    for (int i = 0; i < kLines; ++i) {
        const std::string id = "t" + std::to_string(i);
        const std::string party = "Counterparty " + std::to_string(i % 97);
        Json s{{"category", categories[i % 5]}, {"confidence", i % 3 == 0 ? "high" : "medium"}};
        if (i % 5 == 0)
            s["invoiceId"] = "i1";
        if (i % 5 == 1)
            s["expenseCode"] = "6300";
        if (i % 5 == 2)
            s["employeeId"] = "e1";
        if (i % 5 == 3)
            s["partnerId"] = "p1";
        Json line = bvtest::bankLine(id.c_str(), party.c_str(), (i % 2 ? -1 : 1) * (1000 + i * 37),
                                     i % 7 == 0 ? Json() : s, i % 50 == 0);
        lines.push_back(std::move(line));
    }
    return lines;
}
} // namespace

class BankReviewBenchmark : public QObject, private testing::ScreenBench {
    Q_OBJECT
    Json lines_;
    static constexpr int kRuns = 7;

  private Q_SLOTS:
    void initTestCase() { lines_ = manyLines(); }
    void init() {
        openBench({1000, 800});
        service->onJson("GET", kRoot + "/bank/transactions", lines_);
        bvtest::scriptBankLists(*service);
    }
    void cleanup() { closeBench(); }

    // From creation until the lines are painted: the five requests over
    // loopback, decoding and the first frame.
    void openWith2000Lines() {
        const double ms = bench::medianOf(kRuns, [this] {
            QElapsedTimer clock;
            clock.start();
            auto* page = new BankReviewPage(*api, QStringLiteral("101"));
            nav->show(page);
            const bool shown = bench::until([page] { return !page->waiting(); });
            // Laid out and painted, as the next frame shows it.
            page->view()->doItemsLayout();
            bench::paintNow(nav.get());
            const double took = bench::msSince(clock);
            const bool all = page->model().rowCount() == kLines;
            [&] { QVERIFY(nav->back()); }();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return shown && all ? took : 1e9;
        });
        bench::figure(QStringLiteral("BankReview::open with %1 lines (median of %2)").arg(kLines).arg(kRuns),
                      ms, 200);
    }

    // After the answer has arrived: decoding it into rows, filling the
    // model and painting the visible rows.
    void answerToScreen() {
        kwantel::bank::TransactionModel model;
        QListView view;
        view.setModel(&model);
        view.setItemDelegate(new kwantel::bank::TransactionDelegate(&view));
        view.setUniformItemSizes(true);
        view.resize(800, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, testing::waitBudget()));
        const kwantel::bank::Directory directory(
            kwantel::bank::people(Json::parse(R"([{"id": "p1", "full_name": "Anna"}])")),
            kwantel::bank::people(Json::parse(R"([{"id": "e1", "full_name": "Bram"}])")),
            kwantel::bank::openInvoices(
                Json::parse(R"([{"id": "i1", "supplier": "Makro", "invoice_number": "F-1"}])")));
        const double ms = bench::medianOf(kRuns, [&] {
            return bench::timeMs([&] {
                model.setRows(kwantel::bank::transactions(lines_), directory);
                // The list lays its items out (as its next frame does)
                // before the rows it shows are painted.
                view.doItemsLayout();
                bench::paintNow(&view);
            });
        });
        QCOMPARE(model.rowCount(), kLines);
        // Painted laid out: the first and the last row have their place.
        QVERIFY(view.visualRect(model.index(0, 0)).isValid());
        QVERIFY(view.visualRect(model.index(kLines - 1, 0)).top() > view.visualRect(model.index(0, 0)).top());
        bench::figure(QStringLiteral("BankReview::answer of %1 lines to the painted list (median of %2)")
                          .arg(kLines)
                          .arg(kRuns),
                      ms, 100);
    }

    // Scrolling from the top to the bottom a page at a time, painting each.
    void scrollThrough() {
        auto* page = new BankReviewPage(*api, QStringLiteral("101"));
        nav->show(page);
        QVERIFY(bench::until([page] { return !page->waiting(); }));
        QScrollBar* bar = page->view()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        int pages = 0;
        const double ms = bench::medianOf(kRuns, [&] {
            return bench::timeMs([&] {
                pages = 0;
                for (int v = 0; v <= bar->maximum(); v += bar->pageStep()) {
                    bar->setValue(v);
                    page->view()->viewport()->repaint();
                    ++pages;
                }
                bar->setValue(0);
            });
        });
        qInfo("scrolled %d pages of %d lines", pages, kLines);
        bench::figure(
            QStringLiteral("BankReview::a page of the list scrolled and painted (median of %1)").arg(kRuns),
            ms / std::max(1, pages), 16);
    }
};

KWANTEL_BENCHMARK(BankReviewBenchmark)
#include "bench_bank_review.moc"
