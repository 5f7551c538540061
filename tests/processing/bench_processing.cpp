// The processing page with a run of 2,000 decisions: from creation until the
// run is open and its decisions are painted (the status load over loopback,
// decoding, the click that opens the run and the frame), the median of
// several runs, with the longest hold of the window's thread.
#include "core/card_list.h"
#include "core/home_tiles.h"
#include "core/navigation.h"
#include "processing/books_page.h"
#include "support/bench.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/test_main.h"

#include <QElapsedTimer>
#include <QTest>

using kwantel::Json;

namespace {
const QString kProcessingBenchStatus = QStringLiteral("/organizations/7/autopilot/status");
constexpr int kDecisions = 2000;
constexpr int kProcessingRuns = 5;
} // namespace

class ProcessingBenchmark : public QObject, private testing::ScreenBench {
    Q_OBJECT
    Json status_;

  private Q_SLOTS:
    void initTestCase() {
        Json items = Json::array();
        for (int i = 0; i < kDecisions; ++i)
            items.push_back(Json{{"label", "Decision " + std::to_string(i)},
                                 {"key", "k" + std::to_string(i)},
                                 {"amountCents", -100 - i}});
        status_ = Json{{"questions", 4},
                       {"documents", {{"done", 38}, {"total", 45}}},
                       {"bank", {{"total", 212}, {"open", 17}}},
                       {"lastRun", {{"id", "run-1"}, {"at", "2026-03-02T07:45:12Z"}, {"items", items}}}};
    }
    void init() {
        testing::installFakePlatform();
        openBench({800, 1000});
        service->onJson("GET", kProcessingBenchStatus, status_);
    }
    void cleanup() { closeBench(); }

    void openARunOf2000Decisions() {
        double longest = 0;
        const double ms = bench::medianOf(kProcessingRuns, [&] {
            bench::StallMeter stall;
            QElapsedTimer clock;
            stall.start();
            clock.start();
            auto* page = new kwantel::BooksPage(*api, QStringLiteral("7"));
            nav->show(page);
            kwantel::Tile* header = nullptr;
            bool shown = bench::until([&] {
                header = page->findChild<kwantel::Tile*>(QStringLiteral("runHeader"));
                return header && header->isVisible() && !header->rect().isEmpty();
            });
            if (shown) {
                QTest::mouseClick(header, Qt::LeftButton);
                auto* list = page->findChild<kwantel::CardList*>(QStringLiteral("decisions"));
                shown = list && list->model()->rowCount() == kDecisions &&
                        bench::until([list] { return list->isVisible() && !list->rect().isEmpty(); });
                bench::paintNow(nav.get());
            }
            const double took = bench::msSince(clock);
            stall.stop();
            longest = std::max(longest, stall.longestMs());
            [&] { QVERIFY(nav->back()); }();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return shown ? took : 1e9;
        });
        bench::figure(QStringLiteral("Processing::a run of %1 decisions, creation to the painted open run "
                                     "(median of %2)")
                          .arg(kDecisions)
                          .arg(kProcessingRuns),
                      ms, 200);
        bench::figure(QStringLiteral("Processing::longest hold of the window's thread on that road"), longest,
                      100);
    }
};

KWANTEL_BENCHMARK(ProcessingBenchmark)
#include "bench_processing.moc"
