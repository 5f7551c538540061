// The three languages: the translation table and the language menu (the
// switch over the whole window is tried with the root).
#include "core/l10n.h"
#include "core/navigation.h"
#include "support/test_main.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

using kwantel::AppLanguage;
namespace l10n = kwantel::l10n;

// Checks the texts the program shows in Dutch, English and Arabic: table lookup, inline choice,
// plural forms and the language menu. The current language is one setting shared by the whole
// process, reached through l10n::appLanguage(). Tests set it and then read a text, and cleanup
// puts Dutch back, so several checks rely on starting in Dutch without setting it. The start-up
// language cannot be seen in a process that has already changed it, so that check starts a second
// process.
class L10nTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Qt Test calls this after each test function and after each data row, also when the check
    // failed, so a language set by one row does not reach the next.
    void cleanup() { l10n::appLanguage().set(AppLanguage::nl); }

    // Every start begins in Dutch, whatever the previous run chose: checked
    // in a program of its own (this test program again, running only this
    // check), so that no other test's clean-up can make it pass.
    void startsInDutch() {
        // This branch runs in the child process, which finds the variable set by its parent. It
        // checks the untouched start state and returns; without the return the child would start a
        // child of its own, and so on.
        if (qEnvironmentVariableIsSet("KWANTEL_L10N_FRESH_START")) {
            QCOMPARE(l10n::current(), AppLanguage::nl);
            QVERIFY(!l10n::rightToLeft());
            return;
        }
        // The previous run chose Arabic.
        l10n::appLanguage().set(AppLanguage::ar);
        QProcess fresh;
        // A process environment that is set replaces the inherited one, so it starts as a copy of
        // the current one and only gains the marker.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KWANTEL_L10N_FRESH_START"), QStringLiteral("1"));
        fresh.setProcessEnvironment(env);
        fresh.setProcessChannelMode(QProcess::MergedChannels);
        fresh.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("-only"), QStringLiteral("L10nTest"), QStringLiteral("startsInDutch")});
        // The result is false when the program did not start as well as when it is still running
        // after two minutes.
        QVERIFY(fresh.waitForFinished(120'000));
        const QByteArray output = fresh.readAll();
        // The exit code means something only after a normal exit, so a crash is ruled out first.
        // The child's output is the failure message, which shows what went wrong there.
        QVERIFY2(fresh.exitStatus() == QProcess::NormalExit && fresh.exitCode() == 0, output.constData());
        // An exit code of 0 alone could also come from a run in which no check was selected. The
        // pass line proves that this one ran.
        QVERIFY2(output.contains("PASS   : L10nTest::startsInDutch()"), output.constData());
    }

    void lookup_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("expected");
        const QString invalid = QString::fromUtf8("بيانات الدخول غير صحيحة");
        // Two different Arabic keys that share one Dutch text: the table is searched by key, so
        // both must be found.
        const QString review24 = QString::fromUtf8("راجع الفاتورة");
        const QString review30 = QString::fromUtf8("مراجعة الفاتورة");
        const QString unknown = QString::fromUtf8("نص غير معروف");
        QTest::newRow("dutch") << invalid << int(AppLanguage::nl) << "Onjuiste inloggegevens";
        QTest::newRow("english") << invalid << int(AppLanguage::en) << "Invalid credentials";
        QTest::newRow("arabic is the key") << invalid << int(AppLanguage::ar) << invalid;
        // A key that is not in the table comes back unchanged, so the user sees the Arabic text
        // and not an empty one.
        QTest::newRow("unknown in dutch") << unknown << int(AppLanguage::nl) << unknown;
        QTest::newRow("unknown in english") << unknown << int(AppLanguage::en) << unknown;
        QTest::newRow("two keys, one text a") << review24 << int(AppLanguage::nl) << "Factuur controleren";
        QTest::newRow("two keys, one text b") << review30 << int(AppLanguage::nl) << "Factuur controleren";
        QTest::newRow("last row") << QString::fromUtf8("✓ رُحّل القيد. اسأل عن الربح لرؤية التحديث.")
                                  << int(AppLanguage::en)
                                  << QString::fromUtf8("✓ Posted. Ask about profit to see the update.");
        QTest::newRow("ten megabytes") << QString::fromUtf8("الصورة أكبر من 10 MB") << int(AppLanguage::nl)
                                       << "De afbeelding is groter dan 10 MB";
    }
    void lookup() {
        QFETCH(QString, key);
        QFETCH(int, language);
        QFETCH(QString, expected);
        l10n::appLanguage().set(AppLanguage(language));
        QCOMPARE(l10n::t(key), expected);
    }

    void trPicksByLanguage() {
        // No language is set before this line; it relies on the Dutch that cleanup left.
        QCOMPARE(l10n::tr("Ja", "Yes", "نعم"), QStringLiteral("Ja"));
        l10n::appLanguage().set(AppLanguage::ar);
        QCOMPARE(l10n::tr("Ja", "Yes", "نعم"), QString::fromUtf8("نعم"));
        QCOMPARE(l10n::currentName(), QStringLiteral("ar"));
    }

    void pluralForms_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("expected");
        const int nl = int(AppLanguage::nl);
        const int en = int(AppLanguage::en);
        const int ar = int(AppLanguage::ar);
        QTest::newRow("nl 0") << nl << qint64(0) << "0 posten";
        QTest::newRow("nl 1") << nl << qint64(1) << "1 post";
        QTest::newRow("nl 2") << nl << qint64(2) << "2 posten";
        // The sign does not count when the form is chosen: -1 takes the singular as 1 does.
        QTest::newRow("nl -1") << nl << qint64(-1) << "-1 post";
        // A count from the service may be the smallest number there is.
        QTest::newRow("nl smallest") << nl << std::numeric_limits<qint64>::min()
                                     << "-9223372036854775808 posten";
        // This number has no positive counterpart in 64 bits, so negating it to drop the sign
        // would overflow. Its last two digits are 08, which selects the same Arabic form as 3 to
        // 10.
        QTest::newRow("ar smallest") << ar << std::numeric_limits<qint64>::min()
                                     << QString::fromUtf8("-9223372036854775808 قيود");
        // Only one English form is passed in, and it serves for 1 as well.
        QTest::newRow("en keeps one form") << en << qint64(1) << "1 entries";
        QTest::newRow("en 7") << en << qint64(7) << "7 entries";
        QTest::newRow("ar 0") << ar << qint64(0) << QString::fromUtf8("0 قيد");
        QTest::newRow("ar 1") << ar << qint64(1) << QString::fromUtf8("1 قيد");
        // The form for two has no %1, so the number itself is not shown.
        QTest::newRow("ar 2") << ar << qint64(2) << QString::fromUtf8("قيدان");
        QTest::newRow("ar 3") << ar << qint64(3) << QString::fromUtf8("3 قيود");
        QTest::newRow("ar 10") << ar << qint64(10) << QString::fromUtf8("10 قيود");
        QTest::newRow("ar 11") << ar << qint64(11) << QString::fromUtf8("11 قيدًا");
        QTest::newRow("ar 99") << ar << qint64(99) << QString::fromUtf8("99 قيدًا");
        // Above 99 the last two digits decide. 103 leaves 3 and takes the form of 3 to 10; 111
        // leaves 11 and takes the form of 11 to 99. 100 and 102 leave 0 and 2 and take the first
        // form here: the form for two is for exactly 2.
        QTest::newRow("ar 100") << ar << qint64(100) << QString::fromUtf8("100 قيد");
        QTest::newRow("ar 102") << ar << qint64(102) << QString::fromUtf8("102 قيد");
        QTest::newRow("ar 103") << ar << qint64(103) << QString::fromUtf8("103 قيود");
        QTest::newRow("ar 111") << ar << qint64(111) << QString::fromUtf8("111 قيدًا");
    }
    void pluralForms() {
        QFETCH(int, language);
        QFETCH(qint64, count);
        QFETCH(QString, expected);
        l10n::appLanguage().set(AppLanguage(language));
        QCOMPARE(l10n::plural(count, {"%1 post", "%1 posten"}, {"%1 entries"},
                              {"%1 قيد", "قيدان", "%1 قيود", "%1 قيدًا"}),
                 expected);
    }

    // Other markers stay for the caller; a form without the count is kept whole.
    void pluralKeepsOtherMarkers() {
        // QString::arg fills the lowest marker still present. The count must therefore be in place
        // already, or the name would land in %1.
        QCOMPARE(l10n::plural(3, {"%1 medewerker van %2", "%1 medewerkers van %2"}, {"%1 of %2"},
                              {"%1 موظف", "موظفان", "%1 موظفين", "%1 موظفًا"})
                     .arg(QStringLiteral("Zon")),
                 QStringLiteral("3 medewerkers van Zon"));
        l10n::appLanguage().set(AppLanguage::ar);
        // The form for two has only %2. Passing the count through arg would put 2 there and leave
        // no place for the caller's text.
        QCOMPARE(
            l10n::plural(2, {"", ""}, {""}, {"%1 من %2", "اثنان من %2", "", ""}).arg(QStringLiteral("x")),
            QString::fromUtf8("اثنان من x"));
        // A fifth Arabic form, where given, serves 100. The four-form call in pluralForms falls
        // back to the first form for the same count.
        QCOMPARE(l10n::plural(100, {""}, {""}, {"%1 a", "b", "c", "d", "%1 e"}), QStringLiteral("100 e"));
    }

    void pickerMenu() {
        // The picker is made without a parent, so the test owns it. It is destroyed when the
        // function returns, before cleanup changes the language again.
        std::unique_ptr<QToolButton> picker(l10n::languagePicker());
        QCOMPARE(picker->toolTip(), QStringLiteral("Kies taal"));
        const auto actions = picker->menu()->actions();
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions.at(0)->text(), QStringLiteral("Nederlands"));
        QCOMPARE(actions.at(1)->text(), QStringLiteral("English"));
        QCOMPARE(actions.at(2)->text(), QString::fromUtf8("العربية"));
        QVERIFY(actions.at(0)->isChecked());

        // The spy is attached before the first trigger, so its count covers both clicks.
        QSignalSpy changes(&l10n::appLanguage(), &l10n::LanguageNotifier::changed);
        actions.at(0)->trigger(); // the current language: nothing changes
        QCOMPARE(changes.size(), 0);
        actions.at(1)->trigger();
        QCOMPARE(changes.size(), 1);
        QCOMPARE(l10n::current(), AppLanguage::en);
        // No event loop runs between the trigger and these checks: the signal, the tool tip and
        // the check mark must all be up to date when trigger returns.
        QCOMPARE(picker->toolTip(), QStringLiteral("Choose language"));
        QVERIFY(actions.at(1)->isChecked());
        // Entries stay in their own language.
        QCOMPARE(actions.at(0)->text(), QStringLiteral("Nederlands"));
    }
};

KWANTEL_TEST(L10nTest)
#include "test_l10n.moc"
