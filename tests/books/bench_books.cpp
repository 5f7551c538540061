// How the book grid copes with large books: decoding an answer into the
// model against a bare parse of the same JSON, a search keystroke and a
// sort at 20,000 and 100,000 rows, and the CSV export. Books are generated
// by the stand-in's own generator, for the large demo business.
#include "books/book_records.h"
#include "books/book_table.h"
#include "books_data.h"
#include "core/json.h"
#include "core/l10n.h"
#include "support/fake_platform.h"
#include "support/test_main.h"

#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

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
#include "bench_books.moc"
