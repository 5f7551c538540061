// The partners page with 1,000 partners (an answer far beyond a real
// partnership, as a hostile or broken service could send): opening the page
// from the request until the first screenful of cards is painted,
// scrolling through it and leaving it, each with the longest hold of the
// window's thread.
#include "account/partners.h"
#include "core/api.h"
#include "core/navigation.h"
#include "core/near_list.h"
#include "support/bench.h"
#include "support/fake_service.h"
#include "support/screens.h"
#include "support/test_main.h"

#include <QNetworkAccessManager>
#include <QTest>

using kwantel::Json;

namespace {

constexpr int kPartnerCount = 1000;
constexpr int kPartnerRuns = 5;

Json manyPartners(int count) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back(
            Json{{"id", "p-" + std::to_string(i)},
                 {"full_name", "Vennoot " + std::to_string(i) + " van Bakkerij De Gouden Korenschoof"},
                 {"share_bp", 10000 / count},
                 {"profitShareCents", 123456 + i},
                 {"drawingsCents", 65432 + i},
                 {"leftCents", 58024}});
    return Json{
        {"partners", list}, {"sharesComplete", false}, {"profitYearCents", "12345678"}, {"year", 2026}};
}

// The cards the page made for its partners.
int partnerCards(const QWidget* page) {
    int n = 0;
    for (const QObject* o : page->findChildren<QWidget*>())
        if (o->objectName().startsWith(QLatin1String("partner-")))
            ++n;
    return n;
}

} // namespace

class PartnersPageBenchmark : public QObject, private testing::ScreenBench {
    Q_OBJECT

  private Q_SLOTS:
    void init() {
        openBench({900, 1000});
        service->on("GET", QStringLiteral("/organizations/7/partners"),
                    httpkit::Response::json(kwantel::json::dump(manyPartners(kPartnerCount))));
    }
    void cleanup() { closeBench(); }

    void openScrollAndLeave() {
        const auto open = [this] {
            auto* page = new kwantel::PartnersPage(*api, QStringLiteral("7"), true);
            nav->show(page);
            return page;
        };
        const auto settled = [](QWidget* page) {
            // The page's list of this load (an older one may wait to be deleted).
            for (auto* l : page->findChildren<kwantel::NearList*>(QStringLiteral("partnerList")))
                if (l->isVisible())
                    return l->settled() && partnerCards(page) > 0 && partnerCards(page) < kPartnerCount;
            return false;
        };
        const bench::ListPage list{QStringLiteral("PartnersPage"),
                                   QStringLiteral("%1 partners").arg(kPartnerCount),
                                   kPartnerRuns,
                                   api->network(),
                                   nav.get(),
                                   open,
                                   settled,
                                   [this] { return nav->back(); }};
        QVERIFY(bench::listPage(list));
    }
};

KWANTEL_BENCHMARK(PartnersPageBenchmark)
#include "bench_partners.moc"
