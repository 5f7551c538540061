// The office page with 20,000 clients (a large bookkeeping office, or a
// service that sends far more than a real office has): opening the page
// from the request until the first screenful of client cards is painted,
// scrolling through it and leaving it, each with the longest hold of the
// window's thread.
#include "core/api.h"
#include "core/navigation.h"
#include "organisation/office.h"
#include "support/bench.h"
#include "support/fake_service.h"
#include "support/screens.h"
#include "support/test_main.h"

#include <QAbstractScrollArea>
#include <QListView>
#include <QNetworkAccessManager>
#include <QTest>

using kwantel::Json;

namespace {

constexpr int kClientCount = 20000;
constexpr int kRuns = 5;

// Clients of every kind: VAT due, overdue and filed, tasks that wrap, no
// access, a pending activation.
Json manyClients(int count) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        Json client{{"id", 1000 + i},
                    {"name", "Klant " + std::to_string(i) + " Bakkerij De Gouden Korenschoof B.V."},
                    {"role", i % 3 == 0 ? "OWNER" : "MANAGER"},
                    {"access", i % 11 == 0 ? "TWO_STEP_REQUIRED" : "OK"},
                    {"activation", i % 13 == 0 ? "PENDING_VERIFICATION" : "ACTIVE"}};
        if (i % 4 != 3)
            client["vat"] = Json{{"status", i % 4 == 0   ? "DUE"
                                            : i % 4 == 1 ? "OVERDUE"
                                                         : "FILED"},
                                 {"period", "2026-Q1"},
                                 {"deadline", "2026-04-30"},
                                 {"daysLeft", i % 20}};
        Json tasks = Json::array();
        for (int t = 0; t < i % 5; ++t)
            tasks.push_back(Json{{"type", t % 2 ? "BANK_TO_CHECK" : "INVOICES_TO_CONFIRM"},
                                 {"count", 1 + t},
                                 {"severity", t == 0 ? "high" : "normal"}});
        client["tasks"] = tasks;
        list.push_back(client);
    }
    return Json{{"totals",
                 {{"clients", count},
                  {"vatOverdue", count / 4},
                  {"vatDueSoon", count / 4},
                  {"openTasks", count},
                  {"noAccess", count / 11}}},
                {"asOf", "2026-03-02 09:00"},
                {"clients", list}};
}

} // namespace

class OfficePageBenchmark : public QObject, private testing::ScreenBench {
    Q_OBJECT

  private Q_SLOTS:
    void init() {
        openBench({760, 900});
        service->on("GET", QStringLiteral("/office/clients"),
                    httpkit::Response::json(kwantel::json::dump(manyClients(kClientCount))));
    }
    void cleanup() { closeBench(); }

    void openScrollAndLeave() {
        const auto open = [this] {
            auto* page = new kwantel::OfficePage(
                *api, [](const Json&) {}, [] {});
            nav->show(page);
            return page;
        };
        const auto settled = [](QWidget* page) {
            auto* office = static_cast<kwantel::OfficePage*>(page);
            return !office->loading() && office->clientsInSight();
        };
        bench::ListPage list{QStringLiteral("OfficePage"),
                             QStringLiteral("%1 clients").arg(kClientCount),
                             kRuns,
                             api->network(),
                             nav.get(),
                             open,
                             settled,
                             [this] { return nav->back(); }};
        list.scrollArea = [](QWidget* page) {
            return page->findChild<QAbstractScrollArea*>("officeClients");
        };
        // The totals come in the same answer as the clients, so nothing shows
        // before its megabytes have been read (on a worker, the window free
        // meanwhile): the first screenful follows the answer's size.
        list.firstScreenfulGoalMs = 2000;
        QVERIFY(bench::listPage(list));
    }
};

KWANTEL_BENCHMARK(OfficePageBenchmark)
#include "bench_office.moc"
