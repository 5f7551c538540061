// Benchmarks of the questions page with 200, 1,000 and 3,000 open
// questions of every kind (the stand-in's own questions, repeated under keys
// of their own): opening the page (from the request until the first
// screenful is painted), scrolling through it and leaving it, each with the
// longest hold of the window's thread, and the road after one answer: from
// the moment the reloaded list arrives until the page is painted without
// the answered card, the typed text of another card kept.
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
        QTest::newRow("1000") << 1000 << 5;
        QTest::newRow("3000") << kMostQuestions << 5;
    }
    // Opening the page: from its creation until the first screenful of
    // cards is painted (the request over loopback, decoding, the cards in
    // sight and the frame), with the longest hold of the window's thread
    // from the answer's arrival until the cards near the view are made.
    // Then, once, scrolling through the page (bench::scrollHolds) and
    // leaving it: from the back key until the page is gone.
    void openQuestions() {
        QFETCH(int, count);
        QFETCH(int, runs);
        // Written out once: the fake service's own work stays out of the
        // figures (it runs in this process).
        service->on("GET", kBenchRoot + "/questions",
                    httpkit::Response::json(kwantel::json::dump(questions(count))));
        const bench::ListPage list{.name = QStringLiteral("QuestionsPage"),
                                   .rows = QStringLiteral("%1 questions").arg(count),
                                   .runs = runs,
                                   .network = api->network(),
                                   .window = nav.get(),
                                   .open = [this] { return openPage(); },
                                   .settled =
                                       [](QWidget* page) {
                                           auto* questions = static_cast<QuestionsPage*>(page);
                                           return !questions->cards().isEmpty() && !questions->placing();
                                       },
                                   .back = [this] { return nav->back(); }};
        QVERIFY(bench::listPage(list));
    }

    // One answer among 200 questions: from the arrival of the reloaded list
    // until the page is painted without the answered card, the text typed
    // in another card kept. The time is the median of the rounds; the answer and the request
    // before it are not counted.
    void answerThenReloadOf200() {
        // The list with every question, then without q0, again and again.
        int served = 0;
        service->onHandler("GET", kBenchRoot + "/questions", [this, &served](const testing::Recorded&) {
            return httpkit::Response::json(kwantel::json::dump(served++ % 2 == 0 ? all_ : answered_));
        });
        QuestionsPage* page = openPage();
        QVERIFY(bench::until([page] { return !page->cards().isEmpty() && !page->placing(); }));
        bench::paintNow(nav.get());
        QList<qint64> rounds;
        for (int round = 0; round < 15; ++round) {
            // The first card with a text field (made when it is further
            // down), typed in; it stays while it holds the text.
            QuestionCard* typed = nullptr;
            for (int i = 1; i < kQuestionCount && !typed; ++i) {
                QuestionCard* c = page->card(QStringLiteral("q%1").arg(i));
                if (!c && i < 40)
                    c = page->reveal(QStringLiteral("q%1").arg(i));
                if (c && c->findChild<QLineEdit*>())
                    typed = c;
            }
            QVERIFY(typed);
            QLineEdit* field = typed->findChild<QLineEdit*>();
            const QString text = QStringLiteral("typed %1").arg(round);
            field->setText(text);
            QuestionCard* first = page->reveal(QStringLiteral("q0"));
            QVERIFY(first);
            QVERIFY(bench::until([page] { return !page->placing(); }));
            bench::paintNow(nav.get());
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
            QVERIFY(bench::until([page] { return !page->card(QStringLiteral("q0")) && !page->placing(); }));
            bench::paintNow(nav.get());
            rounds.append(timer.nsecsElapsed());
            QCOMPARE(field->text(), text);
            QVERIFY(!page->card(QStringLiteral("q0")));
            // Back to 200 for the next round (not counted).
            QVERIFY(testing::runTask(page->reload()));
            QVERIFY(bench::until([page] { return page->card(QStringLiteral("q0")) && !page->placing(); }));
        }
        std::sort(rounds.begin(), rounds.end());
        QList<double> ms;
        for (qint64 ns : rounds)
            ms.append(double(ns) / 1e6);
        qInfo("answer to painted page at %d cards: fastest %.1f ms, slowest %.1f ms", kQuestionCount,
              ms.first(), ms.last());
        bench::figure(
            QStringLiteral("QuestionsPage::answer to the painted page of %1 questions (median of %2)")
                .arg(kQuestionCount)
                .arg(ms.size()),
            bench::median(ms), 20);
    }
};

KWANTEL_BENCHMARK(QuestionsPageBenchmark)
#include "bench_questions.moc"
