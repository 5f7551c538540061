// Benchmarks of the payroll screens: the overview of 300 employees and 12
// pay months opening (the four loads, decoding and the first paint), the run
// page of a month of 300 payslips, and scrolling each a page at a time.
#include "payroll/payroll_page.h"
#include "payroll/run_page.h"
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

// Scrolls the page's own scroll area from top to bottom, painting each step;
// gives the number of steps.
int scrollPage(QWidget* page) {
    auto* area = page->findChild<QScrollArea*>();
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

    void openOverviewOf300Employees() {
        QBENCHMARK {
            auto* page = new kwantel::PayrollPage(*api, Json{{"id", 101}, {"role", "OWNER"}});
            nav->show(page);
            QTRY_COMPARE(page->findChild<QListView*>("employeeList")->model()->rowCount(), kPeople);
            page->repaint();
            QVERIFY(nav->back());
            QTest::qWait(0);
        }
    }

    void scrollOverview() {
        auto* page = new kwantel::PayrollPage(*api, Json{{"id", 101}, {"role", "OWNER"}});
        nav->show(page);
        QTRY_COMPARE(page->findChild<QListView*>("employeeList")->model()->rowCount(), kPeople);
        int steps = 0;
        QBENCHMARK {
            steps = scrollPage(page);
        }
        qInfo("overview: %d steps of a page", steps);
    }

    void openRunOf300Payslips() {
        QBENCHMARK {
            auto* page = new kwantel::PayrollRunPage(*api, QStringLiteral("101"), QStringLiteral("r1"), true);
            nav->show(page);
            QTRY_VERIFY(page->findChild<QListView*>("payslipList"));
            QCOMPARE(page->findChild<QListView*>("payslipList")->model()->rowCount(), kPeople);
            page->repaint();
            QVERIFY(nav->back());
            QTest::qWait(0);
        }
    }

    void scrollRun() {
        auto* page = new kwantel::PayrollRunPage(*api, QStringLiteral("101"), QStringLiteral("r1"), true);
        nav->show(page);
        QTRY_VERIFY(page->findChild<QListView*>("payslipList"));
        int steps = 0;
        QBENCHMARK {
            steps = scrollPage(page);
        }
        qInfo("run page: %d steps of a page", steps);
    }
};

KWANTEL_BENCHMARK(PayrollBenchmark)
#include "bench_payroll.moc"
