// Texts from the service of any length in labels that wrap and in tool
// tips: what is laid out is a cut of a few thousand characters, whichever
// way the text reached the label, so that a note of millions of characters
// shows at once and a resize stays quick; and the library sets every tool
// tip and every wrapping label through the helpers that cut.
#include "core/bidi.h"
#include "core/widgets.h"
#include "support/app_sources.h"
#include "support/drawn_texts.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// The text between the parenthesis at `open` and the one that closes it
// (strings and characters skipped); empty when it does not close.
QString argumentsAt(const QString& text, qsizetype open) {
    int depth = 0;
    QChar quote;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            quote = c;
        else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth == 0)
            return text.mid(open + 1, i - open - 1);
    }
    return {};
}

// Whether `argument` is one call of `function`, whole.
bool oneCallOf(const QString& argument, const QString& function) {
    const QString text = argument.trimmed();
    if (!text.startsWith(function + QLatin1Char('(')))
        return false;
    return argumentsAt(text, function.size()).size() == text.size() - function.size() - 2;
}

QString hugeWords(qsizetype characters) {
    const QString words = QStringLiteral("Gewerkt op de bouw aan de Korenschoof ");
    return words.repeated(characters / words.size() + 1).left(characters);
}

} // namespace

class ServiceTextTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // A wrapping label shows the start of a huge text, cut with "…": set
    // through its own setText or through QLabel's, shown, resized and
    // painted.
    void wrappingLabelShowsTheStartOfAHugeText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("throughQLabel");
        const QString storm = QStringLiteral("e") + QString(10'000'000, QChar(0x0301));
        QString marked;
        for (int i = 0; i < 100'000; ++i)
            marked += QStringLiteral("a") + QString(20, QChar(0x0308)) + QLatin1Char(' ');
        for (const bool base : {false, true}) {
            const char* how = base ? "through QLabel" : "through its own setText";
            QTest::addRow("200,000 characters, %s", how) << hugeWords(200'000) << base;
            QTest::addRow("10,000,000 characters, %s", how) << hugeWords(10'000'000) << base;
            QTest::addRow("one word of 10,000,000 characters, %s", how)
                << QString(10'000'000, QLatin1Char('x')) << base;
            QTest::addRow("a letter with 10,000,000 marks, %s", how) << storm << base;
            QTest::addRow("marks on every letter, %s", how) << marked << base;
        }
    }
    void wrappingLabelShowsTheStartOfAHugeText() {
        QFETCH(QString, text);
        QFETCH(bool, throughQLabel);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        kwantel::TextLabel* label = kwantel::textLabel(&window, {}, QStringLiteral("note"));
        column->addWidget(label);
        column->addStretch(1);
        if (throughQLabel)
            static_cast<QLabel*>(label)->setText(text);
        else
            label->setText(text);
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, testing::waitBudget()));
        QVERIFY(testing::settle());
        const QString shown = label->text();
        QVERIFY2(shown.size() <= kwantel::bidi::kParagraphMost, qPrintable(QString::number(shown.size())));
        QCOMPARE(shown, kwantel::bidi::paragraph(text));
        QVERIFY(shown.endsWith(QStringLiteral("…")));
        QVERIFY(shown.size() > 1000);
        QVERIFY(text.startsWith(shown.chopped(1)));
        // What it paints is that cut, at every size.
        for (const int width : {300, 900, 450}) {
            window.resize(width, 400);
            QVERIFY(testing::settle());
            qsizetype drawn = 0;
            for (const QString& run : testing::drawnTexts(label))
                drawn += run.size();
            QVERIFY(drawn > 0);
            QVERIFY2(drawn <= kwantel::bidi::kParagraphMost, qPrintable(QString::number(drawn)));
        }
        // A short text again shows whole.
        label->setText(QStringLiteral("Gewerkt op zaterdag"));
        QCOMPARE(label->text(), QStringLiteral("Gewerkt op zaterdag"));
    }

    // A text up to the cut shows whole, whatever it holds.
    void wrappingLabelShowsAShortTextWhole() {
        const QString note = hugeWords(kwantel::bidi::kParagraphMost);
        kwantel::TextLabel* label = kwantel::plainLabel(nullptr, note);
        const std::unique_ptr<QLabel> owner(label);
        QCOMPARE(label->text(), note);
        QVERIFY(label->sizeHint().isValid());
        QCOMPARE(label->text(), note);
    }

    // A tool tip holds at most the cut, as plain text: markup is escaped
    // after the cut, so no half of an entity is shown.
    void toolTipsAreCutAndPlain_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("short") << QStringLiteral("Bakkerij De Zon");
        QTest::newRow("markup") << QStringLiteral("<b>Bakkerij</b> & <img src=\"https://evil.test/t.png\">");
        QTest::newRow("10,000,000 characters") << hugeWords(10'000'000);
        QTest::newRow("10,000,000 characters of markup")
            << QStringLiteral("<b>&amp;</b>").repeated(1'000'000);
        QTest::newRow("a letter with 10,000,000 marks")
            << QStringLiteral("e") + QString(10'000'000, QChar(0x0301));
    }
    void toolTipsAreCutAndPlain() {
        QFETCH(QString, text);
        const QString tip = kwantel::plainToolTip(text);
        QTextDocument read;
        if (Qt::mightBeRichText(tip))
            read.setHtml(tip);
        else
            read.setPlainText(tip);
        QCOMPARE(read.toPlainText(), kwantel::bidi::paragraph(text));
        QVERIFY(read.toPlainText().size() <= kwantel::bidi::kParagraphMost);
        QVERIFY(!tip.contains(QStringLiteral("<img")) && !tip.contains(QStringLiteral("<b>")));
    }

    // Every tool tip the library sets is a program text (one l10n::tr) or
    // passes plainToolTip, which escapes and cuts; the same for the tool
    // tips of items and those shown at once.
    void everyToolTipPassesTheHelper() {
        QStringList faults;
        const QList<testing::SourceFile> sources = testing::appSources();
        const QRegularExpression call(QStringLiteral("\\bsetToolTip\\("));
        const QRegularExpression other(QStringLiteral("Qt::ToolTipRole|QToolTip::showText\\("));
        for (const testing::SourceFile& source : sources) {
            if (source.path.endsWith(QLatin1String("/core/widgets.cpp")))
                continue;
            for (auto it = call.globalMatch(source.text); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                const QString argument = argumentsAt(source.text, m.capturedEnd() - 1).trimmed();
                if (oneCallOf(argument, QStringLiteral("plainToolTip")) ||
                    oneCallOf(argument, QStringLiteral("l10n::tr")) ||
                    oneCallOf(argument, QStringLiteral("l10n::t")) || argument == QLatin1String("QString()"))
                    continue;
                const qsizetype line = source.text.left(m.capturedStart()).count(QLatin1Char('\n')) + 1;
                faults << QStringLiteral("%1:%2: setToolTip(%3)").arg(source.path).arg(line).arg(argument);
            }
            const QStringList lines = source.text.split(QLatin1Char('\n'));
            for (qsizetype i = 0; i < lines.size(); ++i)
                if (lines[i].contains(other) && !lines[i].trimmed().startsWith(QLatin1String("//")) &&
                    !lines[i].contains(QLatin1String("plainToolTip(")))
                    faults << QStringLiteral("%1:%2: %3").arg(source.path).arg(i + 1).arg(lines[i].trimmed());
        }
        QVERIFY(sources.size() > 100);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // A label that wraps is a TextLabel (textLabel, plainLabel), never a
    // QLabel made on its own and told to wrap.
    void everyWrappingLabelCuts() {
        QStringList faults;
        const QList<testing::SourceFile> sources = testing::appSources();
        const QRegularExpression made(
            QStringLiteral("([A-Za-z_][\\w.]*(?:->[A-Za-z_][\\w.]*)*)\\s*(?:=\\s*|\\()new QLabel\\b"));
        for (const testing::SourceFile& source : sources) {
            for (auto it = made.globalMatch(source.text); it.hasNext();) {
                const QString name = it.next().captured(1);
                const QString wraps = name + QStringLiteral("->setWordWrap(true)");
                if (source.text.contains(wraps))
                    faults << QStringLiteral("%1: %2 is a QLabel").arg(source.path, wraps);
            }
        }
        QVERIFY(sources.size() > 100);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

KWANTEL_TEST(ServiceTextTest)
#include "test_service_texts.moc"
