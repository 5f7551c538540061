// Every wait of the tests goes through the one wait of the test support
// (support/wait.h), whose budget is long enough for a loaded machine: the
// sources of every test program hold no Qt Test try macro, no qWaitFor and no window
// or signal-spy wait without that budget, and no plain qWait or qSleep but
// where a comment on it or the line above says "time-only wait:" and why
// nothing can be waited for in its place.
#include "support/app_sources.h"
#include "support/test_main.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// The code of a source with its comments and the insides of its string and
// character literals left out (their line breaks kept), so that a word in a
// text or a comment is not read as a call.
QString codeAlone(const QString& text) {
    // A raw string, a string, a character, a line comment, a block comment.
    static const QRegularExpression skipped(
        QStringLiteral("R\"([^(\\s]*)\\([\\s\\S]*?\\)\\1\"|\"(?:[^\"\\\\\\n]|\\\\.)*\"|'(?:[^'\\\\\\n]|\\\\.)"
                       "*'|//[^\\n]*|/\\*[\\s\\S]*?\\*/"));
    QString out;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = skipped.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(from, m.capturedStart() - from);
        out += QString(m.captured().count(QLatin1Char('\n')), QLatin1Char('\n'));
        from = m.capturedEnd();
    }
    return out + text.mid(from);
}

// What stands between the parenthesis at `open` and the one that closes it.
QString insideParentheses(const QString& code, qsizetype open) {
    int depth = 0;
    for (qsizetype i = open; i < code.size(); ++i) {
        if (code[i] == QLatin1Char('('))
            ++depth;
        else if (code[i] == QLatin1Char(')') && --depth == 0)
            return code.mid(open + 1, i - open - 1);
    }
    return code.mid(open + 1);
}

// The waits in `text` that do not take the one wait's budget, each as
// "line: what".
QStringList shortWaits(const QString& text) {
    static const QRegularExpression tryMacro(QStringLiteral("\\bQTRY_[A-Z0-9_]*"));
    // A wait that takes a time: it must be the budget.
    static const QRegularExpression timed(
        QStringLiteral("\\bqWaitFor(?:WindowActive|WindowExposed)?\\s*(\\()|(?:\\.|->)\\s*wait\\s*(\\()"));
    static const QRegularExpression plain(QStringLiteral("\\bq(?:Wait|Sleep)\\s*\\("));
    static const QString allowed = QStringLiteral("time-only wait:");
    const QString code = codeAlone(text);
    const QStringList lines = text.split(QLatin1Char('\n'));
    const auto lineOf = [&code](qsizetype at) { return int(code.left(at).count(QLatin1Char('\n'))) + 1; };
    QStringList out;
    for (QRegularExpressionMatchIterator it = tryMacro.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out << QStringLiteral("%1: %2 waits only five seconds")
                   .arg(lineOf(m.capturedStart()))
                   .arg(m.captured());
    }
    for (QRegularExpressionMatchIterator it = timed.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int group = m.capturedStart(1) >= 0 ? 1 : 2;
        if (!insideParentheses(code, m.capturedStart(group)).contains(QLatin1String("waitBudget()")))
            out << QStringLiteral("%1: %2) without the wait's budget")
                       .arg(lineOf(m.capturedStart()))
                       .arg(m.captured().simplified());
    }
    for (QRegularExpressionMatchIterator it = plain.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int line = lineOf(m.capturedStart());
        const bool marked =
            lines.value(line - 1).contains(allowed) || lines.value(line - 2).contains(allowed);
        if (!marked)
            out << QStringLiteral("%1: %2) waits a fixed time, not for a state").arg(line).arg(m.captured());
    }
    return out;
}

} // namespace

class WaitsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void scanReadsWaits_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("refused");
        QTest::newRow("the one wait")
            << QStringLiteral("WAIT_COMPARE(spy.count(), 1);\nWAIT_VERIFY(done);") << 0;
        QTest::newRow("try macro") << QStringLiteral(
                                          "QTRY_VERIFY(done);\nQTRY_COMPARE_WITH_TIMEOUT(a, b, 9);")
                                   << 2;
        QTest::newRow("qWaitFor, Qt's time")
            << QStringLiteral("(void)QTest::qWaitFor([] { return x; });") << 1;
        QTest::newRow("qWaitFor, a short time")
            << QStringLiteral("QTest::qWaitFor(\n    [&] { return f(a, b); },\n    3000);") << 1;
        QTest::newRow("qWaitFor, the budget")
            << QStringLiteral("QTest::qWaitFor(\n    [&] { return f(a, b); },\n    testing::waitBudget());")
            << 0;
        QTest::newRow("window waits")
            << QStringLiteral("QTest::qWaitForWindowActive(w);\n"
                              "QTest::qWaitForWindowExposed(w.get(), 3000);\n"
                              "QTest::qWaitForWindowExposed(w, testing::waitBudget());")
            << 2;
        QTest::newRow("signal spy") << QStringLiteral("QVERIFY(spy.wait());\nQVERIFY(spy->wait(20000));\n"
                                                      "QVERIFY(spy.wait(testing::waitBudget()));")
                                    << 2;
        QTest::newRow("a fixed time") << QStringLiteral("QTest::qWait(200);\nQTest::qSleep(50);") << 2;
        QTest::newRow("a fixed time, said why")
            << QStringLiteral("// time-only wait: the timer must not fire\nQTest::qWait(200);\n"
                              "QTest::qWait(5); // time-only wait: as above")
            << 0;
        QTest::newRow("words in texts and comments")
            << QStringLiteral("// QTRY_VERIFY and qWait(5) are not used\nconst char* a = \"spy.wait()\";\n"
                              "/* QTest::qWaitFor(f, 1) */ auto b = R\"(qWait(1) \"x\")\";\nchar c = '(';")
            << 0;
    }
    void scanReadsWaits() {
        QFETCH(QString, source);
        QFETCH(int, refused);
        const QStringList found = shortWaits(source);
        QVERIFY2(found.size() == refused, qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The tests of the program, and those of the desktop services and the
    // stand-in service beside them.
    void everyWaitTakesTheLongBudget() {
        const QString root = QStringLiteral(KWANTEL_TEST_SOURCES "/../");
        QList<testing::SourceFile> sources;
        for (const char* folder : {"tests", "host/tests", "localservice/tests"}) {
            const QList<testing::SourceFile> read = testing::sourcesIn(root + QLatin1String(folder));
            QVERIFY2(!read.isEmpty(), folder);
            sources += read;
        }
        QVERIFY2(sources.size() > 50, "the tests' sources were not read");
        QStringList findings;
        for (const testing::SourceFile& source : sources)
            for (const QString& finding : shortWaits(source.text))
                findings << QString(source.path).remove(root) + QLatin1Char(':') + finding;
        QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
    }
};

KWANTEL_TEST(WaitsTest)
#include "test_waits.moc"
