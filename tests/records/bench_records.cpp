// Benchmarks of the records overview of a large business: 5,000 documents
// and 2,000 open items (bank entries, invoices and refunds of both sides).
// "answerToScreen" is the time from the last of the nine answers to the
// painted screen (every section open); "openWithNineLoads" the whole road
// from creation over loopback.
#include "records/business_records.h"
#include "records/records_section.h"
#include "records/records_view.h"
#include "records_support.h"
#include "support/bench.h"
#include "support/screens.h"
#include "support/test_main.h"

#include <QElapsedTimer>
#include <QTest>

using kwantel::BusinessRecords;
using kwantel::Json;

namespace {

constexpr int kDocuments = 5000;

Json bigArchive() {
    return rectest::archive(kDocuments, Json{{"PURCHASES", 2100},
                                             {"RECEIPTS", 1400},
                                             {"SALES", 900},
                                             {"OFFICIAL", 150},
                                             {"PAYROLL", 300},
                                             {"OTHER", 150}});
}

Json salesYear() {
    Json days = Json::array();
    for (int i = 0; i < 365; ++i)
        days.push_back(Json{{"sales_date", "2026-01-01"},
                            {"source", "POS"},
                            {"status", "BOOKED"},
                            {"gross_9_cents", 10000 + i},
                            {"gross_21_cents", 2000 + i}});
    return days;
}

// 2,000 open items in all.
struct BigBusiness {
    Json archive = bigArchive();
    Json sales = salesYear();
    Json bank = rectest::bankEntries(800);
    Json supplierInvoices = rectest::openItems("supplier", "invoice_number", 400, "S");
    Json customerInvoices = rectest::openItems("customer", "invoice_number", 400, "C");
    Json supplierRefunds = rectest::openItems("supplier", "credit_number", 200, "SR");
    Json customerRefunds = rectest::openItems("customer", "credit_number", 200, "CR");
    Json pnl = Json{{"revenue", 98000000}, {"expenses", 61000000}, {"profit", 37000000}};
    Json vat = rectest::vatReturn();

    BusinessRecords::Answers answers() const {
        BusinessRecords::Answers a;
        const std::pair<const char*, const Json*> all[] = {{"archive", &archive},
                                                           {"sales", &sales},
                                                           {"bank", &bank},
                                                           {"supplierInvoices", &supplierInvoices},
                                                           {"customerInvoices", &customerInvoices},
                                                           {"supplierRefunds", &supplierRefunds},
                                                           {"customerRefunds", &customerRefunds},
                                                           {"pnl", &pnl},
                                                           {"vat", &vat}};
        for (const auto& [key, value] : all)
            a[QString::fromLatin1(key)] = std::make_shared<const Json>(*value);
        return a;
    }
    void script(testing::FakeService& service) const {
        service.onJson("GET", rectest::route("archive"), archive);
        service.onJson("GET", rectest::route("sales"), sales);
        service.onJson("GET", rectest::route("bank"), bank);
        service.onJson("GET", rectest::route("supplierInvoices"), supplierInvoices);
        service.onJson("GET", rectest::route("customerInvoices"), customerInvoices);
        service.onJson("GET", rectest::route("supplierRefunds"), supplierRefunds);
        service.onJson("GET", rectest::route("customerRefunds"), customerRefunds);
        service.onJson("GET", rectest::route("pnl"), pnl);
        service.onJson("GET", rectest::route("vat"), vat);
    }
};

} // namespace

class RecordsBenchmark : public QObject, private testing::ScreenBench {
    Q_OBJECT
    std::unique_ptr<BigBusiness> business_;

    void openAll(BusinessRecords* page) {
        for (const QString& key : kwantel::records::sectionKeys())
            page->section(key)->setExpanded(true);
    }

    static constexpr int kRuns = 7;

  private Q_SLOTS:
    void initTestCase() { business_ = std::make_unique<BigBusiness>(); }
    void init() {
        openBench({1400, 1000});
        business_->script(*service);
    }
    void cleanup() { closeBench(); }

    // From the moment the last answer is in (decoded) to the painted page:
    // the sections' titles, rows and buttons of one update, every section
    // open, and a synchronous paint of the window.
    void answerToScreen() {
        auto* page = new BusinessRecords(*api, rectest::organization("OWNER", "VOF"));
        nav->show(page);
        QVERIFY(bench::until([page] { return page->answers().size() == 9 && !page->loading(); }));
        openAll(page);
        QVERIFY(QTest::qWaitForWindowExposed(nav.get(), testing::waitBudget()));
        const BusinessRecords::Answers answers = business_->answers();
        const double ms = bench::medianOf(kRuns, [&] {
            return bench::timeMs([&] {
                page->apply(answers, {});
                nav->repaint();
            });
        });
        QCOMPARE(page->section("archive")->title(), QStringLiteral("Documents (5000)"));
        QCOMPARE(page->section("bank")->title(), QStringLiteral("Open bank entries (800)"));
        bench::figure(QStringLiteral("Records::answers to the painted overview (median of %1)").arg(kRuns),
                      ms, 100);
    }

    // From creation until the nine answers are on screen: the requests over
    // loopback (the fake service answers in this process, its own work
    // included), decoding and the first paint; the longest hold of the
    // window's thread on the way.
    void openWithNineLoads() {
        double longest = 0;
        const double ms = bench::medianOf(kRuns, [&] {
            BusinessRecords* page = nullptr;
            const bench::Road road = bench::road(
                [&] {
                    page = new BusinessRecords(*api, rectest::organization("OWNER", "VOF"));
                    nav->show(page);
                },
                [&] { return page->answers().size() == 9 && !page->loading(); }, nav.get());
            longest = std::max(longest, road.longestHoldMs);
            [&] { QVERIFY(nav->back()); }();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return road.reached ? road.ms : 1e9;
        });
        qInfo("the overview with its nine loads: %.0f ms from creation (median of %d)", ms, kRuns);
        bench::figure(QStringLiteral("Records::longest hold of the window's thread while the overview opens"),
                      longest, 100);
    }
};

KWANTEL_BENCHMARK(RecordsBenchmark)
#include "bench_records.moc"
