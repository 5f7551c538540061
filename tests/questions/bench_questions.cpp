// Benchmarks of the questions page with 200 open questions of every kind
// (the stand-in's own questions, repeated under keys of their own): opening
// the page (request, decoding, 200 cards and the first paint), and the road
// after one answer: from the moment the reloaded list arrives until the page
// is painted with one card less, the typed text of another card kept.
#include "core/api.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "questions/question_card.h"
#include "questions/questions_page.h"
#include "support/fake_service.h"
#include "support/local_stand_in.h"
#include "support/screens.h"
#include "support/test_main.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>

using kwantel::Json;
using kwantel::QuestionCard;
using kwantel::QuestionsPage;

namespace {

constexpr int kQuestionCount = 200;
const QString kBenchRoot = QStringLiteral("/organizations/7");

// Runs events (never a clock wait) until `done` holds; false after 20 s.
template <typename Done> bool questionsBenchSettle(Done done) {
    QElapsedTimer guard;
    guard.start();
    while (!done()) {
        if (guard.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Lays out what is pending and paints the whole window now.
void questionsBenchPaint(QWidget* window) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window->repaint();
}

} // namespace

class QuestionsPageBenchmark : public QObject, private testing::ScreenBench {
    Q_OBJECT
    Json all_;      // 200 questions, keys q0 ... q199
    Json answered_; // the same without q0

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
        Json listed = Json::array();
        for (const Json& q : kinds)
            if (q.value("group", "") != "REQUEST")
                listed.push_back(q);
        QVERIFY(listed.size() >= 10);
        all_ = Json::array();
        for (int i = 0; i < kQuestionCount; ++i) {
            Json q = listed[std::size_t(i) % listed.size()];
            q["key"] = "q" + std::to_string(i);
            all_.push_back(std::move(q));
        }
        answered_ = all_;
        answered_.erase(answered_.begin());
    }
    void init() {
        openBench({900, 1000});
        service->onJson("POST", kBenchRoot + "/questions/answer", {{"ok", true}});
    }
    void cleanup() { closeBench(); }

    // From creation until the 200 cards are painted: the request over
    // loopback, decoding, building every card and the first frame.
    void open200Questions() {
        service->onJson("GET", kBenchRoot + "/questions", all_);
        QBENCHMARK {
            QuestionsPage* page = openPage();
            QVERIFY(questionsBenchSettle([page] { return page->cards().size() == kQuestionCount; }));
            questionsBenchPaint(nav.get());
            QVERIFY(nav->back());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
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
        QVERIFY(questionsBenchSettle([page] { return page->cards().size() == kQuestionCount; }));
        questionsBenchPaint(nav.get());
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
            QVERIFY(questionsBenchSettle(
                [this] { return service->held("GET", kBenchRoot + "/questions") == 1; }));
            QElapsedTimer timer;
            timer.start();
            service->release("GET", kBenchRoot + "/questions");
            QVERIFY(questionsBenchSettle([page] { return page->cards().size() == kQuestionCount - 1; }));
            questionsBenchPaint(nav.get());
            rounds.append(timer.nsecsElapsed());
            QCOMPARE(field->text(), text);
            QVERIFY(!page->card(QStringLiteral("q0")));
            // Back to 200 for the next round (not counted).
            QVERIFY(testing::runTask(page->reload()));
            QCOMPARE(page->cards().size(), kQuestionCount);
        }
        std::sort(rounds.begin(), rounds.end());
        const double medianMs = double(rounds.at(rounds.size() / 2)) / 1e6;
        qInfo("answer to painted page at %d cards: median %.1f ms, fastest %.1f ms, slowest %.1f ms",
              kQuestionCount, medianMs, double(rounds.first()) / 1e6, double(rounds.last()) / 1e6);
        QTest::setBenchmarkResult(medianMs, QTest::WalltimeMilliseconds);
    }
};

KWANTEL_BENCHMARK(QuestionsPageBenchmark)
#include "bench_questions.moc"
