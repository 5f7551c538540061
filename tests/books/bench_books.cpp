// How the book grid copes with large books: decoding an answer into the
// model against a bare parse of the same JSON, a search keystroke and a
// sort at 20,000 and 100,000 rows, and the CSV export. Books are generated
// by the stand-in's own generator, for the large demo business. The road of
// the bank book of a year of that business (about 100,000 lines) from the
// request to the painted table runs against the stand-in service itself,
// in-process, and reports its time by part and its peak memory.
#include "books/book_records.h"
#include "books/book_screen.h"
#include "books/book_table.h"
#include "books/books_pages.h"
#include "books/desktop_books.h"
#include "books_data.h"
#include "core/api.h"
#include "core/json.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "router.h"
#include "state.h"
#include "support/fake_platform.h"
#include "support/run_task.h"
#include "support/test_main.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QNetworkReply>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <malloc.h>

#include <optional>

using namespace kwantel;
namespace lb = localservice::books;

namespace {

lb::Books largeBooks() {
    lb::Books b;
    b.orgId = 104;
    b.volume = lb::volumeOf(104);
    b.today = QDate(2026, 12, 31);
    return b;
}

QDate day(const char* text) {
    return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// The 100,000-row book only in an optimised build (or when asked for): the
// unoptimised test run stays quick with a quarter of the bank book.
bool fullSize() {
#ifdef __OPTIMIZE__
    return true;
#else
    return qEnvironmentVariableIsSet("KWANTEL_BENCH_FULL");
#endif
}

// A figure of this process from /proc/self/status ("VmRSS", "VmHWM"), in
// bytes; nothing where the system has none.
std::optional<qint64> booksBenchStatusBytes(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':')) {
            bool ok = false;
            const qint64 kb = line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? std::optional<qint64>(kb * 1024) : std::nullopt;
        }
    return std::nullopt;
}

// Gives freed memory back to the system and starts a new peak of this
// process (VmHWM) at its present size; the size now (VmRSS), or nothing
// where the peak cannot be reset. What is measured after it is what a part
// of the road adds, with no room left over by an earlier part.
std::optional<qint64> booksBenchNewPeak() {
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return std::nullopt;
    clear.close();
    return booksBenchStatusBytes("VmRSS");
}

double booksBenchMs(qint64 ns) {
    return double(ns) / 1e6;
}

} // namespace

class BooksBenchmark : public QObject {
    Q_OBJECT

    QByteArray purchases20k;
    QByteArray bank100k;
    std::vector<BankRecord> bank;

    // A grid of the first `rows` bank lines, shown.
    std::unique_ptr<BookTable> bankTable(int rows) {
        if (std::size_t(rows) > bank.size())
            return nullptr;
        auto table = std::make_unique<BookTable>();
        std::vector<BankRecord> part(bank.begin(),
                                     bank.begin() + std::min<std::size_t>(std::size_t(rows), bank.size()));
        BookGrid g = bankGrid(part, QStringLiteral("ALL"));
        table->setTotals(true);
        table->setBook(g.columns, std::move(g.rows));
        table->resize(1200, 800);
        table->show();
        return table;
    }

  private Q_SLOTS:
    void initTestCase() {
        testing::installFakePlatform();
        l10n::appLanguage().set(AppLanguage::en);
        const lb::Books b = largeBooks();
        purchases20k = json::dump(lb::purchaseInvoices(b, day("2026-01-01"), day("2026-12-31")));
        bank100k =
            json::dump(lb::bankLines(b, day("2026-01-01"), day(fullSize() ? "2026-12-31" : "2026-03-31")));
        bank = readBankLines(json::parse(bank100k));
        const auto purchases = json::parse(purchases20k);
        qInfo("purchase book: %d rows, %lld bytes; bank book: %d rows, %lld bytes", int(purchases.size()),
              qint64(purchases20k.size()), int(bank.size()), qint64(bank100k.size()));
        QVERIFY(purchases.size() >= 20000);
        QVERIFY(bank.size() >= (fullSize() ? 100000u : 20000u));
    }
    void cleanupTestCase() { l10n::appLanguage().set(AppLanguage::nl); }

    void parse20kBare() {
        QBENCHMARK {
            Json parsed = json::parse(purchases20k);
            QVERIFY(parsed.size() >= 20000);
        }
    }

    void decode20kIntoModel() {
        BookModel model;
        QBENCHMARK {
            const Json parsed = json::parse(purchases20k);
            BookGrid g = purchaseGrid(readPurchases(parsed), QStringLiteral("ALL"));
            model.setBook(g.columns, std::move(g.rows));
        }
        QVERIFY(model.rowCount() >= 20000);
    }

    void searchKeystroke_data() {
        QTest::addColumn<int>("rows");
        QTest::newRow("20000") << 20000;
        QTest::newRow("100000") << 100000;
    }
    // One keystroke: the query grows by a letter, the rows are filtered, the
    // count and the totals follow. The date column is sorted meanwhile.
    void searchKeystroke() {
        QFETCH(int, rows);
        auto table = bankTable(rows);
        if (!table)
            QSKIP("the full-size book needs an optimised build or KWANTEL_BENCH_FULL");
        table->clickHeader(0);
        auto* search = table->findChild<QLineEdit*>(QStringLiteral("bookSearch"));
        bool longer = false;
        QBENCHMARK {
            longer = !longer;
            search->setText(longer ? QStringLiteral("albert h") : QStringLiteral("albert"));
            table->applySearch();
        }
        QVERIFY(!table->order().isEmpty());
        QVERIFY(table->order().size() < rows);
    }

    void filterWholeBook_data() { searchKeystroke_data(); }
    // The first letter on the whole book, and clearing the search again: all
    // rows go through the filter and, sorted by date, through the sort.
    void filterWholeBook() {
        QFETCH(int, rows);
        auto table = bankTable(rows);
        if (!table)
            QSKIP("the full-size book needs an optimised build or KWANTEL_BENCH_FULL");
        table->clickHeader(0);
        auto* search = table->findChild<QLineEdit*>(QStringLiteral("bookSearch"));
        bool narrow = false;
        QBENCHMARK {
            narrow = !narrow;
            search->setText(narrow ? QStringLiteral("shell") : QString());
            table->applySearch();
        }
        QVERIFY(narrow ? table->order().size() < rows : table->order().size() == rows);
    }

    void sortColumn_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("column");
        QTest::newRow("20000, counterparty") << 20000 << 1;
        QTest::newRow("20000, amount") << 20000 << 3;
        QTest::newRow("100000, counterparty") << 100000 << 1;
        QTest::newRow("100000, amount") << 100000 << 3;
    }
    // A header click: the whole book in the other direction.
    void sortColumn() {
        QFETCH(int, rows);
        QFETCH(int, column);
        auto table = bankTable(rows);
        if (!table)
            QSKIP("the full-size book needs an optimised build or KWANTEL_BENCH_FULL");
        QBENCHMARK {
            table->clickHeader(column);
        }
        QCOMPARE(table->order().size(), rows);
    }

    void exportCsv_data() {
        QTest::addColumn<int>("rows");
        QTest::newRow("20000") << 20000;
        QTest::newRow("100000") << 100000;
    }
    void exportCsv() {
        QFETCH(int, rows);
        auto table = bankTable(rows);
        if (!table)
            QSKIP("the full-size book needs an optimised build or KWANTEL_BENCH_FULL");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bank.csv"));
        QBENCHMARK {
            testing::picker().locations.append(path);
            table->exportCsv();
        }
        QVERIFY(QFileInfo(path).size() > qint64(rows) * 40);
    }
};

KWANTEL_BENCHMARK(BooksBenchmark)

namespace {

// The moments of one road of the bank book, in nanoseconds on one clock.
struct BooksRoad {
    QElapsedTimer clock;
    qint64 asked = 0;
    qint64 serviceStart = 0;
    qint64 serviceEnd = 0;
    qint64 received = 0;
    qint64 decoded = 0;
    qint64 built = 0;
    qint64 answerBytes = 0;
    qint64 now() const { return clock.nsecsElapsed(); }
};

// The bank book as the user opens it, noting when its answer was decoded
// and when its table was built.
class BooksRoadBankBook : public BankBook {
  public:
    BooksRoadBankBook(Api& api, QString orgId, BooksRoad* road)
        : BankBook(api, std::move(orgId)), road_(road) {}

  protected:
    void decode(BookReading* done) override {
        if (done)
            road_->decoded = road_->now();
        BankBook::decode(done);
    }
    void build() override {
        BankBook::build();
        if (road_->decoded && !road_->built)
            road_->built = road_->now();
    }

  private:
    BooksRoad* road_;
};

// Lays out what is pending and paints the whole window now.
void booksRoadPaint(QWidget* window) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window->repaint();
}

} // namespace

// The bank book of a year of the large demo business (the demo coffee bar,
// about 100,000 lines), from the request to the painted table, against the
// stand-in service run in this process. Reported by part: the service
// (generating and writing its answer), the transfer, the decoding into
// records and the model with the first paint; and the peak memory against
// the size of the answer.
class BooksRoadBenchmark : public QObject {
    Q_OBJECT

    std::unique_ptr<localservice::State> state;
    std::unique_ptr<localservice::Router> router;
    std::unique_ptr<httpkit::Server> server;
    std::unique_ptr<Api> api;
    BooksRoad* road = nullptr; // of the road under way

  private Q_SLOTS:
    void initTestCase() {
        testing::installFakePlatform();
        l10n::appLanguage().set(AppLanguage::en);
        localservice::Options options;
        options.dataDir = QStringLiteral(KWANTEL_LOCALSERVICE_DATA);
        options.readingDelayMs = 0;
        options.log = false;
        options.origin = QStringLiteral("https://app.kwantel.test");
        state = std::make_unique<localservice::State>(options);
        QString error;
        QVERIFY2(state->load(&error), qPrintable(error));
        router = std::make_unique<localservice::Router>(*state);
        localservice::registerAllRoutes(*router);
        server = std::make_unique<httpkit::Server>(
            [this](const httpkit::Request& request, httpkit::Server::Reply reply) {
                BooksRoad* timed = request.path.contains(QLatin1String("/books/bank-lines")) ? road : nullptr;
                if (timed)
                    timed->serviceStart = timed->now();
                router->dispatch(request, [timed, reply](httpkit::Response response) {
                    if (timed) {
                        // The memory the service used is not the client's: handed
                        // back, so that the client's part starts as it would
                        // beside a service of its own.
                        malloc_trim(0);
                        timed->serviceEnd = timed->now();
                        timed->answerBytes = response.body.size();
                    }
                    reply(std::move(response));
                });
            });
        const quint16 port = server->listenLoopback(0);
        QVERIFY(port != 0);
        api = std::make_unique<Api>(QStringLiteral("http://127.0.0.1:%1/pilot-api").arg(port),
                                    QStringLiteral("https://app.kwantel.test"));
        const Json login{{"identifier", "multi@kwantel.test"}, {"password", "kwantel-demo-2026"}};
        testing::runTask(api->request(QStringLiteral("/auth/login"), QStringLiteral("POST"), login));
        QVERIFY(api->token());
    }
    void cleanupTestCase() {
        api.reset();
        server.reset();
        router.reset();
        state.reset();
        l10n::appLanguage().set(AppLanguage::nl);
    }

    // Each run is one whole road in a fresh window; the best of three runs
    // is reported, and the peak memory of the first.
    void bankBookFromTheService() {
        // A year up to today: the coffee bar's bank book of about 100,000 lines.
        const QDate today = QDate::currentDate();
        desktop_books::bookPeriod().set({today.addDays(-364).toString(Qt::ISODate),
                                         today.toString(Qt::ISODate), QStringLiteral("custom")});
        struct Figures {
            double service, transfer, decode, modelPaint, total;
        };
        std::optional<Figures> best;
        qint64 rows = 0, answerBytes = 0;
        std::optional<qint64> peakAdded;
        for (int run = 0; run < 3; ++run) {
            BooksRoad timed;
            road = &timed;
            const std::optional<qint64> start = booksBenchNewPeak();
            Navigator nav;
            nav.setBase(new QWidget);
            nav.resize(1280, 800);
            nav.QWidget::show();
            QVERIFY(QTest::qWaitForWindowExposed(&nav));
            timed.clock.start();
            auto* book = new BooksRoadBankBook(*api, QStringLiteral("104"), &timed);
            timed.asked = timed.now();
            nav.show(book);
            // The answer has arrived whole when its reply finishes.
            QVERIFY(QTest::qWaitFor([&] { return api->findChild<QNetworkReply*>() != nullptr; }, 60000));
            connect(api->findChild<QNetworkReply*>(), &QNetworkReply::finished, this,
                    [&timed] { timed.received = timed.now(); });
            QVERIFY(QTest::qWaitFor([&] { return book->hasData() || !book->failure().isEmpty(); }, 60000));
            QVERIFY2(book->failure().isEmpty(), qPrintable(book->failure()));
            booksRoadPaint(&nav);
            const qint64 painted = timed.now();
            const std::optional<qint64> peak = booksBenchStatusBytes("VmHWM");
            road = nullptr;
            rows = book->table()->order().size();
            answerBytes = timed.answerBytes;
            QVERIFY(timed.serviceEnd > timed.serviceStart && timed.received > timed.serviceEnd);
            QVERIFY(timed.decoded > timed.received && timed.built >= timed.decoded && painted >= timed.built);
            const Figures f{
                booksBenchMs(timed.serviceEnd - timed.serviceStart),
                booksBenchMs((timed.serviceStart - timed.asked) + (timed.received - timed.serviceEnd)),
                booksBenchMs(timed.decoded - timed.received), booksBenchMs(painted - timed.decoded),
                booksBenchMs(painted - timed.asked)};
            qInfo("run %d: service %.0f ms, transfer %.0f ms, decode %.0f ms, model and paint %.0f ms, "
                  "total %.0f ms",
                  run + 1, f.service, f.transfer, f.decode, f.modelPaint, f.total);
            if (!best || f.total < best->total)
                best = f;
            if (run == 0 && start && peak)
                peakAdded = *peak - *start;
        }
        QVERIFY(rows >= 95000);
        qInfo("bank book of %lld rows, answer %.1f MB", rows, double(answerBytes) / 1e6);
        qInfo("RESULT : BooksRoadBenchmark::bankBookFromTheService():\n     %.0f ms (service %.0f, "
              "transfer %.0f, decode %.0f, model and paint %.0f); goal under 1500 ms",
              best->total, best->service, best->transfer, best->decode, best->modelPaint);
        if (peakAdded)
            qInfo("RESULT : BooksRoadBenchmark::bankBookFromTheService():\n     peak memory %.1f MB added "
                  "(%.2fx the answer), service in this process included",
                  double(*peakAdded) / 1e6, double(*peakAdded) / double(answerBytes));
    }

    // The client's part alone: from the answer in memory (as the transfer
    // leaves it) to the painted table, with its peak memory counted from
    // the answer's own bytes. Goal: under 4x the answer's size.
    void bankBookClientMemory() {
        const QDate today = QDate::currentDate();
        lb::Books b;
        b.orgId = 104;
        b.volume = lb::volumeOf(104);
        b.today = today;
        QByteArray answer = json::dump(lb::bankLines(b, today.addDays(-364), today));
        const qint64 size = answer.size();
        const std::optional<qint64> start = booksBenchNewPeak();
        if (!start)
            QSKIP("this system cannot reset the peak memory of a process");
        QElapsedTimer clock;
        clock.start();
        {
            auto reading = std::make_shared<RowsOf<BankRecord>>(readBankLine);
            std::optional<Json> rest = json::readList(std::exchange(answer, QByteArray()), {},
                                                      [&](Json& item) { reading->row(item); });
            QVERIFY(rest);
            // As the client does after decoding a large list answer.
            QVERIFY(size >= Api::kReturnMemoryFrom);
            const qint64 read = clock.nsecsElapsed();
            Api::returnFreedMemory();
            const qint64 decoded = clock.nsecsElapsed();
            const qint64 afterDecode = booksBenchStatusBytes("VmHWM").value_or(0);
            BookTable table;
            BookGrid g = bankGrid(reading->records, QStringLiteral("ALL"));
            const qint64 afterGrid = booksBenchStatusBytes("VmHWM").value_or(0);
            table.setTotals(true);
            table.setBook(g.columns, std::move(g.rows));
            const qint64 afterModel = booksBenchStatusBytes("VmHWM").value_or(0);
            qInfo("peak after decoding %.1f MB, after the grid %.1f MB, after the model %.1f MB",
                  double(afterDecode - *start + size) / 1e6, double(afterGrid - *start + size) / 1e6,
                  double(afterModel - *start + size) / 1e6);
            table.resize(1280, 800);
            table.show();
            booksRoadPaint(&table);
            const qint64 painted = clock.nsecsElapsed();
            const std::optional<qint64> peak = booksBenchStatusBytes("VmHWM");
            QVERIFY(peak);
            // The answer's bytes were part of the start.
            const qint64 used = *peak - *start + size;
            qInfo("decode %.0f ms (of which handing freed memory back %.0f ms), model and paint %.0f ms",
                  booksBenchMs(decoded), booksBenchMs(decoded - read), booksBenchMs(painted - decoded));
            qInfo("RESULT : BooksRoadBenchmark::bankBookClientMemory():\n     peak %.1f MB for an answer of "
                  "%.1f MB: %.2fx; goal under 4x",
                  double(used) / 1e6, double(size) / 1e6, double(used) / double(size));
        }
    }
};

KWANTEL_BENCHMARK(BooksRoadBenchmark)
#include "bench_books.moc"
