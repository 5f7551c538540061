// The money text of the payroll screens and the other VAT filings.
#include "core/money.h"
#include "support/test_main.h"

#include <QTest>

using kwantel::Json;

class MoneyTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void euroCents_data() {
        QTest::addColumn<QByteArray>("value"); // JSON text of the value
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << QByteArray("0") << QString::fromUtf8("€ 0,00");
        QTest::newRow("99") << QByteArray("99") << QString::fromUtf8("€ 0,99");
        QTest::newRow("1000") << QByteArray("1000") << QString::fromUtf8("€ 10,00");
        QTest::newRow("thousands") << QByteArray("123456") << QString::fromUtf8("€ 1.234,56");
        QTest::newRow("negative cents") << QByteArray("-5") << QString::fromUtf8("-€ 0,05");
        QTest::newRow("negative thousands") << QByteArray("-123456") << QString::fromUtf8("-€ 1.234,56");
        QTest::newRow("million") << QByteArray("100000000") << QString::fromUtf8("€ 1.000.000,00");
        QTest::newRow("just below a million") << QByteArray("99999999") << QString::fromUtf8("€ 999.999,99");
        QTest::newRow("text") << QByteArray(R"("250")") << QString::fromUtf8("€ 2,50");
        QTest::newRow("negative text") << QByteArray(R"("-250")") << QString::fromUtf8("-€ 2,50");
        QTest::newRow("fraction rounds") << QByteArray("12.5") << QString::fromUtf8("€ 0,13");
        QTest::newRow("negative half away from zero") << QByteArray("-12.5") << QString::fromUtf8("-€ 0,13");
        QTest::newRow("fraction rounds down") << QByteArray("12.4") << QString::fromUtf8("€ 0,12");
        QTest::newRow("fraction text") << QByteArray(R"("12.5")") << QString::fromUtf8("€ 0,00");
        QTest::newRow("nothing") << QByteArray("null") << QString::fromUtf8("€ 0,00");
        QTest::newRow("flag") << QByteArray("true") << QString::fromUtf8("€ 0,00");
        QTest::newRow("arabic digits") << QByteArray(R"("١٢")") << QString::fromUtf8("€ 0,00");
        QTest::newRow("huge number") << QByteArray("1e300") << QString::fromUtf8("€ 0,00");
        QTest::newRow("text beyond 64 bits")
            << QByteArray(R"("99999999999999999999")") << QString::fromUtf8("€ 0,00");
        QTest::newRow("smallest 64-bit")
            << QByteArray("-9223372036854775808") << QString::fromUtf8("-€ 92.233.720.368.547.758,08");
        QTest::newRow("largest 64-bit")
            << QByteArray("9223372036854775807") << QString::fromUtf8("€ 92.233.720.368.547.758,07");
        // Past the signed range the parser keeps the number unsigned: it does
        // not fit and counts as nothing, never as a wrapped negative amount.
        QTest::newRow("one past the largest")
            << QByteArray("9223372036854775808") << QString::fromUtf8("€ 0,00");
        QTest::newRow("largest unsigned")
            << QByteArray("18446744073709551615") << QString::fromUtf8("€ 0,00");
        QTest::newRow("text with blanks") << QByteArray(R"(" 250 ")") << QString::fromUtf8("€ 2,50");
    }
    void euroCents() {
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        QCOMPARE(kwantel::payroll::euroCents(Json::parse(value.toStdString())), expected);
    }
};

KWANTEL_TEST(MoneyTest)
#include "test_money.moc"
