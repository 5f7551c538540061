// Benchmarks of the payroll screens: the overview of 300 employees and 12
// pay months opening (the four loads, decoding and the first paint), the run
// page of a month of 300 payslips, and scrolling each list a page at a time; each
// the median of several runs, waiting on the rows' arrival.
#include "payroll/payroll_page.h"
#include "payroll/run_page.h"
#include "support/bench.h"
#include "support/screens.h"
#include "support/test_main.h"

#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using kwantel::Json;

namespace {
constexpr int kPeople = 300;
const QString kOrg = QStringLiteral("/organizations/101");

Json employees() {
    Json all = Json::array();
    for (int i = 0; i < kPeople; ++i)
        all.push_back(Json{{"id", "e" + std::to_string(i)},
                           {"full_name", "Medewerker " + std::to_string(i)},
                           {"job_title", "Verkoper"},
                           {"hourly_wage_cents", 1400 + i},
                           {"status", i % 10 == 0 ? "ENDED" : "ACTIVE"}});
    return all;
}

Json runs() {
    Json all = Json::array();
    for (int m = 1; m <= 12; ++m)
        all.push_back(
            Json{{"id", "r" + std::to_string(m)},
                 {"status", m < 12 ? "POSTED" : "DRAFT"},
                 {"totals",
                  {{"month", QStringLiteral("2026-%1").arg(m, 2, 10, QLatin1Char('0')).toStdString()},
                   {"net", 54000000 + m}}}});
    return all;
}

Json bigRun() {
    Json slips = Json::array();
    for (int i = 0; i < kPeople; ++i)
        slips.push_back(Json{{"id", "s" + std::to_string(i)},
                             {"full_name", "Medewerker " + std::to_string(i)},
                             {"snapshot", {{"hours", "152.00"}}},
                             {"gross_cents", 250000 + i},
                             {"net_cents", 210000 + i}});
    return Json{
        {"id", "r1"},
        {"status", "POSTED"},
        {"totals", {{"month", "2026-03"}, {"gross", 75000000}, {"net", 63000000}, {"wageTax", 9000000}}},
        {"slips", slips}};
}

// Scrolls a list from top to bottom a page at a time, painting each step;
// gives the number of steps.
int scrollPage(QAbstractScrollArea* area) {
    QScrollBar* bar = area->verticalScrollBar();
    int steps = 0;
    for (int v = 0; v <= bar->maximum(); v += bar->pageStep()) {
        bar->setValue(v);
        area->viewport()->repaint();
        ++steps;
    }
    bar->setValue(0);
    return steps;
}
} // namespace

class PayrollBenchmark : public QObject, private testing::ScreenBench {
    Q_OBJECT
    Json employees_, runs_, run_;

    static constexpr int kRuns = 7;
    kwantel::PayrollPage* openOverview() {
        auto* page = new kwantel::PayrollPage(*api, Json{{"id", 101}, {"role", "OWNER"}});
        nav->show(page);
        return page;
    }
    kwantel::PayrollRunPage* openRun() {
        auto* page = new kwantel::PayrollRunPage(*api, QStringLiteral("101"), QStringLiteral("r1"), true);
        nav->show(page);
        return page;
    }
    static bool overviewShown(QWidget* page) {
        auto* list = page->findChild<QListView*>("employeeList");
        return list && list->model()->rowCount() == kPeople;
    }
    static bool runShown(QWidget* page) {
        auto* list = page->findChild<QListView*>("payslipList");
        return list && list->model()->rowCount() == kPeople;
    }
    // The page closed and gone before the next run.
    void close() {
        QVERIFY(nav->back());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A page of `listName` on `page` scrolled and painted, per step: the
    // list scrolls within itself or, once laid out, the page does.
    void scrollFigure(QWidget* page, const char* listName, const QString& what) {
        auto* list = page->findChild<QListView*>(listName);
        QVERIFY(list);
        QAbstractScrollArea* area = list;
        QVERIFY(bench::until(
            [&] {
                if (list->verticalScrollBar()->maximum() > 0)
                    return true;
                auto* pageArea = page->findChild<QScrollArea*>();
                area = pageArea;
                return pageArea && pageArea->verticalScrollBar()->maximum() > 0;
            },
            5000));
        int steps = 0;
        const double ms =
            bench::medianOf(kRuns, [&] { return bench::timeMs([&] { steps = scrollPage(area); }); });
        qInfo("%d steps of a page", steps);
        bench::figure(QStringLiteral("Payroll::a page of the %1 scrolled and painted (median of %2)")
                          .arg(what)
                          .arg(kRuns),
                      ms / std::max(1, steps), 16);
    }

  private Q_SLOTS:
    void initTestCase() {
        employees_ = employees();
        runs_ = runs();
        run_ = bigRun();
    }
    void init() {
        openBench({1000, 800});
        service->onJson("GET", kOrg + "/staff/employees", employees_);
        service->onJson("GET", kOrg + "/payroll/runs", runs_);
        service->onJson("GET", kOrg + "/payroll/settings", Json{{"wage_tax_number", "123456789L01"}});
        service->onJson("GET", kOrg + "/staff/hour-submissions", Json{{"pending", 2}});
        service->onJson("GET", kOrg + "/payroll/cao", Json{{"id", "NONE"}});
        service->onJson("GET", kOrg + "/payroll/runs/r1", run_);
    }
    void cleanup() { closeBench(); }

    // From creation until the 300 employees are painted: the four loads
    // over loopback (the fake service answers in this process), decoding
    // and the first frame; the end is the list's rows arriving.
    void openOverviewOf300Employees() {
        const double ms = bench::medianOf(kRuns, [this] {
            QElapsedTimer clock;
            clock.start();
            auto* page = openOverview();
            const bool shown = bench::until([page] { return overviewShown(page); });
            bench::paintNow(nav.get());
            const double took = bench::msSince(clock);
            close();
            return shown ? took : 1e9;
        });
        bench::figure(QStringLiteral("Payroll::open the overview of %1 employees (median of %2)")
                          .arg(kPeople)
                          .arg(kRuns),
                      ms, 200);
    }

    void scrollOverview() {
        auto* page = openOverview();
        QVERIFY(bench::until([page] { return overviewShown(page); }));
        scrollFigure(page, "employeeList", QStringLiteral("overview"));
    }

    void openRunOf300Payslips() {
        const double ms = bench::medianOf(kRuns, [this] {
            QElapsedTimer clock;
            clock.start();
            auto* page = openRun();
            const bool shown = bench::until([page] { return runShown(page); });
            bench::paintNow(nav.get());
            const double took = bench::msSince(clock);
            close();
            return shown ? took : 1e9;
        });
        bench::figure(
            QStringLiteral("Payroll::open a run of %1 payslips (median of %2)").arg(kPeople).arg(kRuns), ms,
            200);
    }

    void scrollRun() {
        auto* page = openRun();
        QVERIFY(bench::until([page] { return runShown(page); }));
        scrollFigure(page, "payslipList", QStringLiteral("run"));
    }
};

KWANTEL_BENCHMARK(PayrollBenchmark)
#include "bench_payroll.moc"
