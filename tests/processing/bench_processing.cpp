// The processing page with a run of 2,000 decisions: from creation until the
// run is open and its decisions are painted (the status load over loopback,
// decoding, the click that opens the run and the frame), the median of
// several runs, with the longest hold of the window's thread.
#include "core/card_list.h"
#include "core/navigation.h"
#include "core/widgets.h"
#include "processing/books_page.h"
#include "support/bench.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/test_main.h"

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
            kwantel::BooksPage* page = nullptr;
            bool opened = false;
            // Done once the run, opened by a click on its header as soon as
            // the status shows it, shows its decisions.
            const bench::Road road = bench::road(
                [&] {
                    page = new kwantel::BooksPage(*api, QStringLiteral("7"));
                    nav->show(page);
                },
                [&] {
                    auto* header = page->findChild<kwantel::Tile*>(QStringLiteral("runHeader"));
                    if (!opened && header && header->isVisible() && !header->rect().isEmpty()) {
                        QTest::mouseClick(header, Qt::LeftButton);
                        opened = true;
                    }
                    auto* list = page->findChild<kwantel::CardList*>(QStringLiteral("decisions"));
                    return opened && list && list->model()->rowCount() == kDecisions && list->isVisible() &&
                           !list->rect().isEmpty();
                },
                nav.get());
            longest = std::max(longest, road.longestHoldMs);
            [&] { QVERIFY(nav->back()); }();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return road.reached ? road.ms : 1e9;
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
