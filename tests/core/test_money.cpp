// The program's one form of money and of percentages, and the library's
// keeping to it.
#include "core/l10n.h"
#include "core/money.h"
#include "support/app_sources.h"
#include "support/test_main.h"

#include <QRegularExpression>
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

    // A decimal amount of euros from the service in the one money form.
    void euroDecimal_data() {
        QTest::addColumn<QByteArray>("value"); // JSON text of the value
        QTest::addColumn<QString>("expected");
        QTest::newRow("one decimal") << QByteArray("14.4") << QString::fromUtf8("€ 14,40");
        QTest::newRow("text") << QByteArray(R"("21.51")") << QString::fromUtf8("€ 21,51");
        QTest::newRow("whole") << QByteArray("412") << QString::fromUtf8("€ 412,00");
        QTest::newRow("thousands") << QByteArray(R"("1234.5")") << QString::fromUtf8("€ 1.234,50");
        QTest::newRow("negative") << QByteArray(R"("-0.05")") << QString::fromUtf8("-€ 0,05");
        QTest::newRow("blanks") << QByteArray(R"(" 7.05 ")") << QString::fromUtf8("€ 7,05");
        // What is no amount of whole cents keeps its own digits.
        QTest::newRow("three decimals") << QByteArray(R"("12.345")") << QString::fromUtf8("€ 12,345");
        QTest::newRow("a word") << QByteArray(R"("n/a")") << QString::fromUtf8("€ n/a");
    }
    void euroDecimal() {
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        QCOMPARE(kwantel::amounts::euroDecimal(Json::parse(value.toStdString())), expected);
    }

    // Percentages with the money's decimal comma, the same in every language.
    void percent_data() {
        QTest::addColumn<qint64>("basisPoints");
        QTest::addColumn<int>("leastDecimals");
        QTest::addColumn<QString>("expected");
        QTest::newRow("allowance") << qint64(2500) << 1 << "25,0%";
        QTest::newRow("allowance half") << qint64(1250) << 1 << "12,5%";
        QTest::newRow("premium") << qint64(177) << 2 << "1,77%";
        QTest::newRow("premium whole") << qint64(250) << 2 << "2,50%";
        QTest::newRow("share") << qint64(300) << 0 << "3%";
        QTest::newRow("share fraction") << qint64(3350) << 0 << "33,5%";
        QTest::newRow("negative") << qint64(-5) << 0 << "-0,05%";
    }
    void percent() {
        QFETCH(qint64, basisPoints);
        QFETCH(int, leastDecimals);
        QFETCH(QString, expected);
        for (const auto language :
             {kwantel::AppLanguage::nl, kwantel::AppLanguage::en, kwantel::AppLanguage::ar}) {
            kwantel::l10n::appLanguage().set(language);
            QCOMPARE(kwantel::amounts::percent(basisPoints, leastDecimals), expected);
        }
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::nl);
        QCOMPARE(kwantel::amounts::percent(Json(92.5)), QStringLiteral("92,5%"));
        QCOMPARE(kwantel::amounts::percent(Json("21")), QStringLiteral("21%"));
    }

    // An hourly rate has one form in each language, on every screen.
    void perHour_data() {
        QTest::addColumn<kwantel::AppLanguage>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nl") << kwantel::AppLanguage::nl << QString::fromUtf8("€ 16,50/uur");
        QTest::newRow("en") << kwantel::AppLanguage::en << QString::fromUtf8("€ 16,50/hour");
        QTest::newRow("ar") << kwantel::AppLanguage::ar << QString::fromUtf8("\u2066€ 16,50\u2069/ساعة");
    }
    void perHour() {
        QFETCH(kwantel::AppLanguage, language);
        QFETCH(QString, expected);
        kwantel::l10n::appLanguage().set(language);
        const QString rate = kwantel::amounts::perHour(kwantel::payroll::euroCents(1650));
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en);
        QCOMPARE(rate, expected);
    }

    // An amount followed by "/" and a word for an hour is written only by
    // perHour: the staff list, the employee's card and the contract once
    // wrote it three ways ("/uur", " / uur", "/u").
    void hourlyRatesAreWrittenInOnePlace() {
        const QRegularExpression rate(
            QStringLiteral("(?:QLatin1Char\\('/'\\)|\"\\s*/\\s*\"\\)?)\\s*\\+\\s*l10n::tr\\(\"(?:uur|u)\""));
        QStringList faults;
        const QList<testing::SourceFile> sources = testing::appSources();
        for (const testing::SourceFile& source : sources) {
            if (source.path.endsWith(QLatin1String("/core/money.cpp")))
                continue;
            const QStringList lines = source.text.split(QLatin1Char('\n'));
            for (qsizetype i = 0; i < lines.size(); ++i)
                if (lines[i].contains(rate))
                    faults << QStringLiteral("%1:%2: %3").arg(source.path).arg(i + 1).arg(lines[i].trimmed());
        }
        QVERIFY(sources.size() > 100);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The library writes an amount or a percentage only through the
    // helpers above (and `main::euro` where a screen asks for it): a euro
    // sign joined to a value, an amount put into a text with the euro sign,
    // or a number joined to a percent sign elsewhere is a second form.
    void amountsAreFormattedInOnePlace() {
        const QRegularExpression joinedEuro(QStringLiteral(
            "\"[^\"\\n]*€[^\"\\n]*\"\\)?\\s*\\+|\\+\\s*(?:QStringLiteral\\(|QLatin1String\\()?\"[^\"\\n]*€|"
            "%L?[0-9]\\s*€|€\\s*%L?[0-9]"));
        const QRegularExpression joinedPercent(
            QStringLiteral("(?:QString::number|json::display)\\([^;]*\\)\\s*\\+\\s*(?:QLatin1Char\\('%'\\)|"
                           "QStringLiteral\\(\"%"));
        QStringList faults;
        const QList<testing::SourceFile> sources = testing::appSources();
        for (const testing::SourceFile& source : sources) {
            // The homes of the two forms.
            if (source.path.endsWith(QLatin1String("/core/money.cpp")) ||
                source.path.endsWith(QLatin1String("/core/main.cpp")))
                continue;
            const QStringList lines = source.text.split(QLatin1Char('\n'));
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const QString line = lines[i].trimmed();
                if (line.startsWith(QLatin1String("//")))
                    continue;
                if (line.contains(joinedEuro) || line.contains(joinedPercent))
                    faults << QStringLiteral("%1:%2: %3").arg(source.path).arg(i + 1).arg(line);
            }
        }
        QVERIFY(sources.size() > 100);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

KWANTEL_TEST(MoneyTest)
#include "test_money.moc"
