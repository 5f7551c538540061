// Benchmarks of the questions page with 200, 1,000 and 3,000 open
// questions of every kind (the stand-in's own questions, repeated under keys
// of their own): opening the page (from the request until the first cards
// are painted, and until every card is built) with the longest hold of the
// window's thread on the way, and the road after one answer: from the
// moment the reloaded list arrives until the page is painted with one card
// less, the typed text of another card kept.
#include "core/api.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "questions/question_card.h"
#include "questions/questions_page.h"
#include "support/bench.h"
#include "support/fake_service.h"
#include "support/local_stand_in.h"
#include "support/screens.h"
#include "support/test_main.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <algorithm>

using kwantel::Json;
using kwantel::QuestionCard;
using kwantel::QuestionsPage;

namespace {

constexpr int kQuestionCount = 200;
constexpr int kMostQuestions = 3000;
const QString kBenchRoot = QStringLiteral("/organizations/7");

} // namespace

class QuestionsPageBenchmark : public QObject, private testing::ScreenBench {
    Q_OBJECT
    Json listed_;   // the stand-in's open questions, one of each
    Json all_;      // 200 questions, keys q0 ... q199
    Json answered_; // the same without q0

    // `count` questions, keys q0, q1, ...
    Json questions(int count) const {
        Json out = Json::array();
        for (int i = 0; i < count; ++i) {
            Json q = listed_[std::size_t(i) % listed_.size()];
            q["key"] = "q" + std::to_string(i);
            out.push_back(std::move(q));
        }
        return out;
    }

    QuestionsPage* openPage() {
        auto* page = new QuestionsPage(*api, QStringLiteral("7"));
        nav->show(page);
        return page;
    }

  private Q_SLOTS:
    void initTestCase() {
        // The stand-in's open questions: every kind with realistic facts.
        testing::LocalStandIn standIn;
        QString error;
        QVERIFY2(standIn.start(QStringLiteral(KWANTEL_LOCALSERVICE_DATA),
                               QStringLiteral("https://app.kwantel.test"), &error, 0),
                 qPrintable(error));
        Json kinds = Json::array();
        for (const Json& o : testing::runTask(standIn.api->request(QStringLiteral("/organizations"))))
            if (o.value("role", "") == "OWNER") {
                kinds = testing::runTask(
                    standIn.api->request(kwantel::Api::organizationPath(kwantel::json::display(o.at("id"))) +
                                         QStringLiteral("/questions")));
                break;
            }
        standIn.stop();
        listed_ = Json::array();
        for (const Json& q : kinds)
            if (q.value("group", "") != "REQUEST")
                listed_.push_back(q);
        QVERIFY(listed_.size() >= 10);
        all_ = questions(kQuestionCount);
        answered_ = all_;
        answered_.erase(answered_.begin());
    }
    void init() {
        openBench({900, 1000});
        service->onJson("POST", kBenchRoot + "/questions/answer", {{"ok", true}});
    }
    void cleanup() { closeBench(); }

    void openQuestions_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("runs");
        QTest::newRow("200") << kQuestionCount << 5;
        QTest::newRow("1000") << 1000 << 3;
        QTest::newRow("3000") << kMostQuestions << 3;
    }
    // From creation until the first cards are painted (the request over
    // loopback, decoding, the cards of the first screen and the first
    // frame), and until every card is built; the longest hold of the
    // window's thread until then. The fake service answers in this process
    // with the answer written out beforehand.
    void openQuestions() {
        QFETCH(int, count);
        QFETCH(int, runs);
        // Written out once: the fake service's own work stays out of the
        // figures (it runs in this process).
        service->on("GET", kBenchRoot + "/questions",
                    httpkit::Response::json(kwantel::json::dump(questions(count))));
        QList<double> firstPainted, allBuilt, closed;
        double longestStall = 0;
        for (int run = 0; run < runs; ++run) {
            // The hold of the window's thread counts from the answer's
            // arrival: the fake service before it works in this thread.
            bench::StallMeter stall;
            const QMetaObject::Connection answered = connect(
                api->network(), &QNetworkAccessManager::finished, this, [&stall] { stall.start(); },
                Qt::SingleShotConnection);
            QElapsedTimer clock;
            clock.start();
            QuestionsPage* page = openPage();
            QVERIFY(bench::until([page] { return !page->cards().isEmpty(); }));
            bench::paintNow(nav.get());
            firstPainted.append(bench::msSince(clock));
            QVERIFY(bench::until([page, count] { return page->cards().size() == count; }));
            bench::paintNow(nav.get());
            allBuilt.append(bench::msSince(clock));
            stall.stop();
            disconnect(answered);
            longestStall = std::max(longestStall, stall.longestMs());
            // Closed and gone before the next run starts its clock.
            const QPointer<QuestionsPage> gone(page);
            QElapsedTimer closing;
            closing.start();
            QVERIFY(nav->back());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(gone.isNull());
            closed.append(bench::msSince(closing));
        }
        qInfo("%d questions: the page closed and gone after %.0f ms (median of %d)", count,
              bench::median(closed), runs);
        qInfo("%d questions: every card built after %.0f ms (median of %d)", count, bench::median(allBuilt),
              runs);
        if (count == kQuestionCount)
            bench::figure(
                QStringLiteral("QuestionsPage::open %1 questions, request to the first cards painted "
                               "(median of %2)")
                    .arg(count)
                    .arg(runs),
                bench::median(firstPainted), 150);
        else
            qInfo("%d questions: first cards painted after %.0f ms (median of %d)", count,
                  bench::median(firstPainted), runs);
        bench::figure(QStringLiteral("QuestionsPage::open %1 questions, longest hold of the window's thread "
                                     "from the answer until every card is built")
                          .arg(count),
                      longestStall, 100);
    }

    // One answer among 200 cards: from the arrival of the reloaded list until
    // the page is painted with 199 cards, the text typed in another card
    // kept. The time is the median of the rounds; the answer and the request
    // before it are not counted.
    void answerThenReloadOf200() {
        // The list with every question, then without q0, again and again.
        int served = 0;
        service->onHandler("GET", kBenchRoot + "/questions", [this, &served](const testing::Recorded&) {
            return httpkit::Response::json(kwantel::json::dump(served++ % 2 == 0 ? all_ : answered_));
        });
        QuestionsPage* page = openPage();
        QVERIFY(bench::until([page] { return page->cards().size() == kQuestionCount; }));
        bench::paintNow(nav.get());
        QList<qint64> rounds;
        for (int round = 0; round < 15; ++round) {
            QuestionCard* typed = nullptr;
            for (QuestionCard* c : page->cards())
                if (c->findChild<QLineEdit*>() && c->question().value("key", "") != "q0") {
                    typed = c;
                    break;
                }
            QVERIFY(typed);
            QLineEdit* field = typed->findChild<QLineEdit*>();
            const QString text = QStringLiteral("typed %1").arg(round);
            field->setText(text);
            QuestionCard* first = page->card(QStringLiteral("q0"));
            QVERIFY(first);
            QPushButton* option = nullptr;
            for (QPushButton* b : first->findChildren<QPushButton*>())
                if (b->objectName().startsWith(QLatin1String("option-")) && b->isEnabled()) {
                    option = b;
                    break;
                }
            QVERIFY(option);
            service->hold("GET", kBenchRoot + "/questions");
            QTest::mouseClick(option, Qt::LeftButton);
            QVERIFY(bench::until([this] { return service->held("GET", kBenchRoot + "/questions") == 1; }));
            QElapsedTimer timer;
            timer.start();
            service->release("GET", kBenchRoot + "/questions");
            QVERIFY(bench::until([page] { return page->cards().size() == kQuestionCount - 1; }));
            bench::paintNow(nav.get());
            rounds.append(timer.nsecsElapsed());
            QCOMPARE(field->text(), text);
            QVERIFY(!page->card(QStringLiteral("q0")));
            // Back to 200 for the next round (not counted).
            QVERIFY(testing::runTask(page->reload()));
            QCOMPARE(page->cards().size(), kQuestionCount);
        }
        std::sort(rounds.begin(), rounds.end());
        QList<double> ms;
        for (qint64 ns : rounds)
            ms.append(double(ns) / 1e6);
        qInfo("answer to painted page at %d cards: fastest %.1f ms, slowest %.1f ms", kQuestionCount,
              ms.first(), ms.last());
        bench::figure(QStringLiteral("QuestionsPage::answer to the painted page of %1 cards (median of %2)")
                          .arg(kQuestionCount)
                          .arg(ms.size()),
                      bench::median(ms), 20);
    }
};

KWANTEL_BENCHMARK(QuestionsPageBenchmark)
#include "bench_questions.moc"
