// An archive of 5,000 documents: decoding the answer into the list, grouping
// by month and the filter of one keystroke, each with the list laid out and
// painted; medians of several runs.
#include "core/json.h"
#include "documents/archive.h"
#include "documents/archive_page.h"
#include "support/bench.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/test_main.h"

#include <QListView>
#include <QTest>

using kwantel::ArchivePage;
using kwantel::Json;
namespace archive_page = kwantel::archive_page;
namespace documents = kwantel::documents;

namespace {
// The number 101 is also the organisation id that openArchive() hands to the page. The two must
// change together, or the page asks for a path that has no scripted answer.
const QString kArchiveBenchRoot = QStringLiteral("/organizations/101");
// The keystroke benchmark doubles this to 14 runs, one more than the 13 query lengths it steps
// through.
constexpr int kArchiveRuns = 7;
} // namespace

class ArchiveBenchmark : public QObject, private testing::ScreenBench {
    Q_OBJECT
    Json answer;

    // The answer is scripted before the page is created, so a request the page makes at its start
    // already finds it.
    ArchivePage* openArchive() {
        service->onJson("GET", kArchiveBenchRoot + "/archive", answer);
        auto* page = new ArchivePage(*api, QStringLiteral("101"));
        nav->setBase(page);
        return page;
    }

  private Q_SLOTS:
    void initTestCase() {
        Json items = Json::array();
        const char* groups[] = {"PURCHASES", "RECEIPTS", "SALES", "OFFICIAL", "PAYROLL", "OTHER"};
        for (int i = 0; i < 5000; ++i) {
            // Blocks of 200 documents go back one month at a time: i = 0 is December 2026, i = 200
            // November, i = 2200 January. At i = 2400 the month is December again and the year
            // drops to 2025. The 5000 documents fill 25 blocks, the last one December 2024.
            const int month = 12 - (i / 200) % 12;
            const int year = 2026 - i / 2400;
            // The day runs from 1 to 28, so that the date exists in February too.
            items.push_back(
                Json{{"id", std::to_string(i)},
                     {"group", groups[i % 6]},
                     {"title", "Leverancier " + std::to_string(i % 137) + " factuur " + std::to_string(i)},
                     {"subtitle", "F-" + std::to_string(10000 + i)},
                     {"date", QStringLiteral("%1-%2-%3")
                                  .arg(year)
                                  .arg(month, 2, 10, QLatin1Char('0'))
                                  .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                  .toStdString()},
                     {"status", i % 9 == 0 ? "TO_REVIEW" : "BOOKED"},
                     {"amountCents", 1000 + i},
                     {"mime", "application/pdf"},
                     {"path", "/documents/" + std::to_string(i)}});
        }
        // With six groups over 5000 documents, the indexes 4998 and 4999 give the first two groups
        // one more than the rest: 834 against 833.
        answer = Json{{"items", items}, {"counts", Json{{"PURCHASES", 834}, {"RECEIPTS", 834}}}};
    }
    void init() {
        testing::installFakePlatform();
        openBench(QSize(900, 800));
    }
    void cleanup() { closeBench(); }

    void openFiveThousand() {
        auto* page = openArchive();
        QVERIFY(bench::until([page] { return !page->loading(); }));
        // The answer is turned into bytes outside the timer; parsing them again is part of the
        // measured work.
        const QByteArray raw = kwantel::json::dump(answer);
        const double ms = bench::medianOf(kArchiveRuns, [&] {
            return bench::timeMs([&] {
                auto decoded = archive_page::readAnswer(kwantel::json::parse(raw));
                page->model()->setItems(std::move(decoded.items));
                // Layout and paint are forced here, because Qt would otherwise leave them to the
                // event loop, after the timer has stopped.
                page->list()->doItemsLayout();
                page->list()->viewport()->repaint();
            });
        });
        QCOMPARE(page->model()->rowCount(), 5000);
        bench::figure(QStringLiteral("Archive::answer of 5000 documents to the painted list (median of %1)")
                          .arg(kArchiveRuns),
                      ms, 100);
    }

    void groupByMonth() {
        documents::ArchiveModel model;
        model.setItems(archive_page::readAnswer(answer).items);
        QStringList headings;
        const double ms = bench::medianOf(kArchiveRuns, [&] {
            return bench::timeMs([&] {
                // A run makes both changes and ends on ALL, so the next run starts from the same
                // state.
                model.setGroup(QStringLiteral("RECEIPTS"));
                model.setGroup(QStringLiteral("ALL"));
                headings = model.headings();
            });
        });
        // The documents cover 25 different months, so fewer than 24 headings means that the
        // grouping lost some.
        QVERIFY(headings.size() >= 24);
        bench::figure(
            QStringLiteral("Archive::a group chosen and back, by month (median of %1)").arg(kArchiveRuns), ms,
            50);
    }

    void filterOnAKeystroke() {
        auto* page = openArchive();
        QVERIFY(bench::until([page] { return !page->loading(); }));
        // Counts the runs across the lambda's calls. The query lengths go 1, 2, up to 13, and the
        // 14th run starts over with "l".
        int typed = 0;
        const double ms = bench::medianOf(kArchiveRuns * 2, [&] {
            // One more character of "leverancier 1", then the list is laid
            // out and painted as after a keystroke.
            const QString query = QStringLiteral("leverancier 1").left(1 + typed++ % 13);
            // The query is cut before the timer starts, so only the filter, the layout and the
            // paint count.
            return bench::timeMs([&] {
                page->setQuery(query);
                page->list()->doItemsLayout();
                page->list()->viewport()->repaint();
            });
        });
        // An emptied list would be laid out and painted for almost nothing and make the figure
        // meaningless.
        QVERIFY(page->model()->rowCount() > 0);
        bench::figure(QStringLiteral("Archive::a search keystroke over 5000 documents (median of %1)")
                          .arg(kArchiveRuns * 2),
                      ms, 50);
    }
};

KWANTEL_BENCHMARK(ArchiveBenchmark)
#include "bench_archive.moc"
