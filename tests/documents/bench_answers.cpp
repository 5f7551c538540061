// How long a large answer takes from its bytes to a screen's model, against
// a bare parse of the same bytes into the library's plain (unordered) JSON;
// medians of several runs.
#include "core/api.h"
#include "core/json.h"
#include "documents/chat_list.h"
#include "support/bench.h"
#include "support/run_task.h"
#include "support/test_main.h"

#include <QTest>

using kwantel::Api;
using kwantel::Json;
namespace documents = kwantel::documents;

namespace {

// A conversation of `count` messages, as the service sends it.
QByteArray conversation(int count) {
    QByteArray out = "{\"id\":7,\"locale\":\"en\",\"messages\":[";
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        if (i % 2 == 0) {
            out += "{\"id\":" + QByteArray::number(i) +
                   ",\"role\":\"user\",\"body\":\"How much did I spend on rent and energy in the first "
                   "quarter? " +
                   QByteArray::number(i) + "\"}";
        } else {
            out += "{\"id\":" + QByteArray::number(i) +
                   ",\"role\":\"assistant\",\"body\":\"This is what the booked documents show for that "
                   "period. " +
                   QByteArray::number(i) +
                   "\",\"payload\":{\"cards\":[{\"label\":\"Rent and energy\",\"amountCents\":" +
                   QByteArray::number(123456 + i) +
                   ",\"period\":{\"start\":\"2026-01-01\",\"end\":\"2026-03-31\"},\"sourceCount\":12,"
                   "\"status\":\"COMPLETE\"}],"
                   "\"documentId\":" +
                   QByteArray::number(1000 + i) + "}}";
        }
    }
    return out + "]}";
}

// One object with `count` keys (an answer keyed by id).
QByteArray keyedObject(int count) {
    QByteArray out = "{";
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += "\"client-" + QByteArray::number(count - i) + "\":{\"name\":\"Client " +
               QByteArray::number(i) + "\",\"open\":" + QByteArray::number(i % 17) + "}";
    }
    return out + "}";
}

} // namespace

class AnswerBenchmark : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // "bare": the library's plain JSON, the floor. "before": the library's own
    // ordered parse, as answers were read before. "client": the client's
    // parse (a worker from the threshold on) and, for a conversation, the
    // chat's rows and model.
    void bytesToModel_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("way");
        for (int count : {20000, 100000}) {
            for (const char* way : {"bare", "before", "client"}) {
                QTest::addRow("conversation %d %s", count, way)
                    << QStringLiteral("conversation") << count << way;
                // The ordered library parse of 100,000 keys takes many seconds.
                if (count < 100000 || QLatin1String(way) != QLatin1String("before"))
                    QTest::addRow("object %d %s", count, way) << QStringLiteral("object") << count << way;
            }
        }
    }
    void bytesToModel() {
        QFETCH(QString, shape);
        QFETCH(int, count);
        QFETCH(QString, way);
        const QByteArray bytes =
            shape == QLatin1String("conversation") ? conversation(count) : keyedObject(count);
        QVERIFY(bytes.size() < Api::kMaxJsonBytes);
        std::size_t size = 0;
        const int runs = count >= 100000 ? 3 : 5;
        double ms = 0;
        if (way == QLatin1String("bare")) {
            ms = bench::medianOf(runs, [&] {
                return bench::timeMs([&] {
                    const nlohmann::json j = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd());
                    size = shape == QLatin1String("object") ? j.size() : j.at("messages").size();
                });
            });
        } else if (way == QLatin1String("before")) {
            ms = bench::medianOf(runs, [&] {
                return bench::timeMs([&] {
                    const Json j = Json::parse(bytes.constBegin(), bytes.constEnd());
                    size = shape == QLatin1String("object") ? j.size() : j.at("messages").size();
                });
            });
        } else {
            documents::ChatModel model;
            ms = bench::medianOf(runs, [&] {
                return bench::timeMs([&] {
                    const Json j = testing::runTask(Api::parseAnswer(bytes));
                    if (shape == QLatin1String("object")) {
                        size = j.size();
                    } else {
                        model.setMessages({});
                        model.setMessages(documents::decodeMessages(kwantel::json::member(j, "messages")));
                        size = std::size_t(model.messageCount());
                    }
                });
            });
        }
        const QString name = QStringLiteral("Answers::%1 of %2 items, %3 (median of %4)")
                                 .arg(shape)
                                 .arg(count)
                                 .arg(way == QLatin1String("client") ? QStringLiteral("bytes to the model")
                                                                     : QStringLiteral("parse only, ") + way)
                                 .arg(runs);
        // The client's road has a goal (ten microseconds an item); the bare
        // and the ordered parse are what it is measured against.
        if (way == QLatin1String("client"))
            bench::figure(name, ms, count / 100.0);
        else
            qInfo("%s: %.0f ms", qPrintable(name), ms);
        QCOMPARE(size, std::size_t(count));
    }
};

KWANTEL_BENCHMARK(AnswerBenchmark)
#include "bench_answers.moc"
