// The screen base, the action helper, the feature registry and the window's
// keyboard rules.
#include "books/book_table.h"
#include "core/async.h"
#include "core/bidi.h"
#include "core/errors.h"
#include "core/features.h"
#include "core/flow_layout.h"
#include "core/keyboard.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "core/screen.h"
#include "core/style.h"
#include "core/wide_layout.h"
#include "core/widgets.h"
#include "support/run_task.h"
#include "support/screens.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextLayout>

#include <cmath>

using namespace kwantel;

namespace {

// A screen whose load and action wait for answers the test gives.
class ProbeScreen : public Screen {
  public:
    explicit ProbeScreen(QList<Completer<QString>>* answers) : answers_(answers) {
        auto* col = column();
        value = textLabel(this, {}, QStringLiteral("value"));
        button = primaryButton(this, QStringLiteral("go"));
        next = new QPushButton(QStringLiteral("next"), this);
        col->addWidget(loadingBar());
        col->addWidget(value);
        col->addWidget(button);
        col->addWidget(next);
        col->addWidget(errorLine());
        ready();
    }

    // Disables `button` while it runs, as one of its listed controls, or
    // (`listed` false) through render() as a screen does with many.
    kwantel::Task<bool> go(Completer<QString> answer, bool listed = true) {
        renderDisables = !listed;
        QList<QPointer<QWidget>> disable;
        if (listed)
            disable.append(button);
        return act(
            [this, answer](Guard) -> kwantel::Task<> {
                const QString text = co_await wait(answer);
                value->setText(QStringLiteral("done ") + text);
            },
            disable);
    }

    QLabel* value = nullptr;
    QPushButton* button = nullptr;
    QPushButton* next = nullptr;
    int renders = 0;
    int retexts = 0;
    bool renderDisables = false;
    bool loadClears = false;

  protected:
    kwantel::Task<> load(Guard) override {
        Completer<QString> answer;
        answers_->append(answer);
        const QString text = co_await wait(answer);
        value->setText(text);
    }
    void render() override {
        ++renders;
        if (renderDisables)
            button->setEnabled(!busy());
    }
    bool loadClearsActionFailure() const override { return loadClears; }
    void retext() override {
        ++retexts;
        setTitle(l10n::tr("Proef", "Probe", "تجربة"));
    }

  private:
    static kwantel::Task<QString> wait(Completer<QString> answer) {
        const QString text = co_await answer;
        if (text.startsWith(QLatin1String("fail:")))
            throw Failure(text.mid(5));
        co_return text;
    }
    QList<Completer<QString>>* answers_;
};

// What a page handed on when it went, once it went.
struct PageGone {
    std::optional<QVariant> result;
};
kwantel::Task<> recordPushed(Navigator* navigator, QPointer<Page> page, PageGone* out) {
    out->result = co_await navigator->push(page);
}
kwantel::Task<> recordSheet(QWidget* context, QPointer<Page> page, PageGone* out) {
    out->result = co_await dialogs::runPage(context, page);
}

// A page whose save marks its change before it sends and closes with true
// once the answer came.
class SavingPage final : public Page {
  public:
    kwantel::Task<> save(Completer<QString> answer) {
        const Change change = changing();
        co_await answer;
        close(true);
    }
};

} // namespace

class FoundationTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Navigator> nav;
    QList<Completer<QString>> answers;

    ProbeScreen* open() {
        auto* screen = new ProbeScreen(&answers);
        nav->show(screen);
        return screen;
    }
    // A loaded screen whose action was refused; `loadClears` as the screen
    // says whether a load clears that failure.
    ProbeScreen* openWithARefusedAction(bool loadClears) {
        ProbeScreen* screen = open();
        screen->loadClears = loadClears;
        answers[0].complete(QStringLiteral("loaded"));
        if (!testing::waitFor([screen] { return !screen->loading(); }))
            qFatal("the first load did not end");
        Completer<QString> refused;
        auto failing = screen->go(refused);
        refused.complete(QStringLiteral("fail:refused"));
        if (!testing::waitFor([screen] { return !screen->busy(); }))
            qFatal("the action did not end");
        if (screen->errorLine()->text() != QLatin1String("Exception: refused"))
            qFatal("the refusal is not shown");
        return screen;
    }

    // Takes a page away without a result of its own: the back action, the
    // stack back to its first page, the page destroyed with its stack, or
    // its sheet dismissed.
    void goAway(const QString& way, Page* page) {
        if (way == QLatin1String("back"))
            QVERIFY(nav->back());
        else if (way == QLatin1String("popToBase"))
            nav->popToBase();
        else if (way == QLatin1String("destroyed"))
            delete page;
        else {
            WAIT_VERIFY(qobject_cast<QDialog*>(QApplication::activeModalWidget()));
            qobject_cast<QDialog*>(QApplication::activeModalWidget())->reject();
        }
    }

  private Q_SLOTS:
    // Every cell takes the direction of its own first strong character; a
    // text without one (a date, an amount, a code) runs left to right.
    void cellDirection_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("latin") << QStringLiteral("Molen De Hoop") << Qt::LeftToRight;
        QTest::newRow("arabic") << QStringLiteral("الأصول") << Qt::RightToLeft;
        QTest::newRow("digits first") << QStringLiteral("6400 Kantoorkosten") << Qt::LeftToRight;
        QTest::newRow("digits then arabic") << QStringLiteral("6400 مصاريف") << Qt::RightToLeft;
        QTest::newRow("equals first") << QStringLiteral("=Bol.com Zakelijk") << Qt::LeftToRight;
        QTest::newRow("quote first") << QStringLiteral("\"Het Anker\" Koffie") << Qt::LeftToRight;
        QTest::newRow("mixed, latin first") << QStringLiteral("Bank / البنك") << Qt::LeftToRight;
        QTest::newRow("mixed, arabic first") << QStringLiteral("البنك / Bank") << Qt::RightToLeft;
        QTest::newRow("date") << QStringLiteral("14-12-2026") << Qt::LeftToRight;
        QTest::newRow("amount") << QStringLiteral("-€ 1.020,52") << Qt::LeftToRight;
        QTest::newRow("empty") << QString() << Qt::LeftToRight;
        QTest::newRow("isolate skipped") << QStringLiteral("\u2066Bank\u2069 البنك") << Qt::RightToLeft;
    }
    void cellDirection() {
        QFETCH(QString, text);
        QFETCH(Qt::LayoutDirection, direction);
        QCOMPARE(kwantel::bidi::ownDirection(text), direction);
        // The cell stands on the interface's leading side whatever its own direction.
        const QTextOption rtl = kwantel::bidi::cellOption(text, Qt::RightToLeft);
        QCOMPARE(rtl.textDirection(), direction);
        QCOMPARE(rtl.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight | Qt::AlignAbsolute);
        const QTextOption ltr = kwantel::bidi::cellOption(text, Qt::LeftToRight);
        QCOMPARE(ltr.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft | Qt::AlignAbsolute);
        // Amounts run left to right at the trailing side.
        const QTextOption amount = kwantel::bidi::cellOption(text, Qt::RightToLeft, true);
        QCOMPARE(amount.textDirection(), Qt::LeftToRight);
        QCOMPARE(amount.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft | Qt::AlignAbsolute);
        QCOMPARE(kwantel::bidi::isolate(text), QChar(0x2068) + text + QChar(0x2069));
    }

    // A period inside an Arabic sentence reads from its start to its end:
    // the start on the right, each date left to right, the arrow between.
    void periodReadsInOrderInArabic() {
        const QString start = QStringLiteral("2025-10-01");
        const QString end = QStringLiteral("2025-12-31");
        QCOMPARE(kwantel::bidi::dateRange(start, end, Qt::LeftToRight), start + " → " + end);
        const QString text =
            QStringLiteral("الإقرار ") + kwantel::bidi::dateRange(start, end, Qt::RightToLeft);
        QTextLayout layout(text, QFont(QStringLiteral("Noto Sans")));
        QTextOption option;
        option.setTextDirection(Qt::RightToLeft);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1000);
        layout.endLayout();
        const int from = int(text.indexOf(start));
        const int to = int(text.indexOf(end));
        const int arrow = int(text.indexOf(QChar(0x2190)));
        QVERIFY(from > 0 && to > from && arrow > from && arrow < to);
        // Measured inside each run (a run's edge has two places in mixed text).
        const auto x = [&line](int at) { return line.cursorToX(at); };
        // The start stands right of the end, the arrow between them.
        QVERIFY(x(from + 2) > x(to + 2));
        QVERIFY(x(from + 2) > (x(arrow) + x(arrow + 1)) / 2);
        QVERIFY((x(arrow) + x(arrow + 1)) / 2 > x(to + 2));
        // Each date keeps its own order.
        QVERIFY(x(from + 1) < x(from + 5));
        QVERIFY(x(to + 1) < x(to + 5));
    }

    // A label of the program stands on the interface's leading side whatever
    // its own text ("ICP Q3 2026" in Arabic); one its screen centred stays
    // centred after a change of language.
    void labelsStandOnTheLeadingSide() {
        auto* holder = new QWidget;
        nav->setBase(holder);
        QLabel* heading = kwantel::textLabel(holder, QStringLiteral("heading"));
        heading->setText(QStringLiteral("ICP Q3 2026"));
        QLabel* centred = kwantel::textLabel(holder);
        centred->setAlignment(Qt::AlignCenter);
        const auto side = [](QLabel* l) { return l->alignment() & Qt::AlignHorizontal_Mask; };
        kwantel::l10n::appLanguage().set(AppLanguage::ar);
        QCOMPARE(side(heading), Qt::AlignRight | Qt::AlignAbsolute);
        QCOMPARE(side(centred), Qt::AlignHCenter);
        kwantel::l10n::appLanguage().set(AppLanguage::en);
        QCOMPARE(side(heading), Qt::AlignLeft | Qt::AlignAbsolute);
        QCOMPARE(side(centred), Qt::AlignHCenter);
    }

    // Drawn in a right-to-left table, "=Bol.com" keeps its "=" in front, as
    // in a left-to-right paragraph of its own.
    void cellIsDrawnInItsOwnOrder() {
        const QString text = QStringLiteral("=Bol.com Zakelijk");
        const auto draw = [&](const std::function<void(QPainter&, const QRect&)>& paint) {
            QImage image(220, 30, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setLayoutDirection(Qt::RightToLeft);
            painter.setPen(Qt::black);
            paint(painter, image.rect());
            return image;
        };
        const QImage cell =
            draw([&](QPainter& p, const QRect& r) { kwantel::bidi::drawCell(&p, r, text, Qt::RightToLeft); });
        const QImage ownOrder = draw([&](QPainter& p, const QRect& r) {
            QTextOption o(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
            o.setTextDirection(Qt::LeftToRight);
            p.drawText(r, text, o);
        });
        const QImage interfaceOrder = draw([&](QPainter& p, const QRect& r) {
            QTextOption o(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
            o.setTextDirection(Qt::RightToLeft);
            p.drawText(r, text, o);
        });
        QVERIFY(interfaceOrder != ownOrder); // the test can tell the two apart
        QCOMPARE(cell, ownOrder);
    }

    // A text shown in one line is cut before it is measured: between two
    // characters as the reader sees them, with what it leaves open of its
    // isolates and embeddings closed, and "…" at its end, within `most`.
    void oneLineCutsAText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("most");
        QTest::addColumn<QString>("cut");
        const QString face = QString::fromUcs4(U"\U0001F600");           // two UTF-16 units
        const QString flag = QString::fromUcs4(U"\U0001F1F3\U0001F1F1"); // one character, four units
        QTest::newRow("short") << QStringLiteral("Bakkerij De Zon") << 500
                               << QStringLiteral("Bakkerij De Zon");
        QTest::newRow("exactly the most")
            << QStringLiteral("0123456789") << 10 << QStringLiteral("0123456789");
        QTest::newRow("long") << QString(20, QLatin1Char('x')) << 10 << QString(9, QLatin1Char('x')) + "…";
        QTest::newRow("no blank before the ellipsis")
            << QStringLiteral("abcd     efgh") << 8 << QStringLiteral("abcd…");
        QTest::newRow("surrogate pair at the cut")
            << "abcdefgh" + face + "xyz" << 10 << QStringLiteral("abcdefgh…");
        QTest::newRow("surrogate pair kept") << "abcdefgh" + face + "xyz" << 11 << "abcdefgh" + face + "…";
        QTest::newRow("letter and its mark")
            << QStringLiteral("cafe\u0301 au lait") << 5 << QStringLiteral("caf…");
        QTest::newRow("flag of two code points") << "ab" + flag + "cd" << 5 << QStringLiteral("ab…");
        QTest::newRow("open isolate closed")
            << QStringLiteral("ab\u2067عربية\u2069cd") << 8 << QStringLiteral("ab\u2067عرب\u2069…");
        QTest::newRow("closed isolate left alone")
            << QStringLiteral("\u2068ab\u2069cdefghij") << 8 << QStringLiteral("\u2068ab\u2069cde…");
        QTest::newRow("open override closed")
            << QStringLiteral("\u202Eabcdefgh") << 6 << QStringLiteral("\u202Eabc\u202C…");
        QTest::newRow("isolate inside an embedding, innermost closed first")
            << QStringLiteral("\u202Ba\u2066bcdefg") << 8 << QStringLiteral("\u202Ba\u2066bc\u2069\u202C…");
        QTest::newRow("closing marks without their openers")
            << QStringLiteral("ab\u2069\u202Ccdefgh") << 6 << QStringLiteral("ab\u2069\u202Cc…");
        QTest::newRow("huge") << QString(200'000, QLatin1Char('x')) << int(kwantel::bidi::kOneLineMost)
                              << QString(kwantel::bidi::kOneLineMost - 1, QLatin1Char('x')) + "…";
        QTest::newRow("a letter with a thousand marks")
            << QStringLiteral("a") + QString(1000, QChar(0x0301)) << 500
            << QStringLiteral("a") + QString(498, QChar(0x0301)) + "…";
        QTest::newRow("a thousand faces") << face.repeated(1000) << 500 << face.repeated(249) + "…";
    }
    void oneLineCutsAText() {
        QFETCH(QString, text);
        QFETCH(int, most);
        QFETCH(QString, cut);
        const QString shown = kwantel::bidi::oneLine(text, most);
        QCOMPARE(shown, cut);
        QVERIFY(shown.size() <= most);
        // No half of a surrogate pair anywhere.
        for (qsizetype i = 0; i < shown.size(); ++i) {
            if (shown.at(i).isHighSurrogate())
                QVERIFY(i + 1 < shown.size() && shown.at(i + 1).isLowSurrogate());
            if (shown.at(i).isLowSurrogate())
                QVERIFY(i > 0 && shown.at(i - 1).isHighSurrogate());
        }
    }

    // Elided to a width, a text longer than the cut still ends in "…", even
    // where the cut start would fit the width whole.
    void elidedTextShowsItWasCut() {
        QFont font;
        font.setPixelSize(14);
        const QFontMetrics metrics(font);
        const QString name = QStringLiteral("Bakkerij De Gouden Korenschoof ").repeated(7000);
        const QString narrow = kwantel::bidi::elided(name, metrics, 300);
        QVERIFY(narrow.endsWith(QStringLiteral("…")));
        QVERIFY(metrics.horizontalAdvance(narrow) <= 300);
        QVERIFY(narrow.startsWith(QStringLiteral("Bakkerij De")));
        const QString wide = kwantel::bidi::elided(name, metrics, 1'000'000);
        QCOMPARE(wide, kwantel::bidi::oneLine(name));
        QVERIFY(wide.endsWith(QStringLiteral("…")));
        QCOMPARE(kwantel::bidi::elided(QStringLiteral("Bakkerij"), metrics, 1000),
                 QStringLiteral("Bakkerij"));
    }

    // A label of one line keeps the whole text and shows its start, cut
    // with "…" where its room ends; it is as wide as the cut text asks.
    void lineLabelShowsTheStartOfAHugeText() {
        QWidget holder;
        auto* label = new kwantel::LineLabel(&holder);
        const QString name = QStringLiteral("Bakkerij De Gouden Korenschoof ").repeated(7000);
        label->setText(name);
        QCOMPARE(label->text(), name);
        const QFontMetrics metrics(label->font());
        // As wide as the cut text, rounded up so that it shows whole.
        const auto advance = [label](const QString& text) {
            return int(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(text)));
        };
        QCOMPARE(label->sizeHint().width(), advance(kwantel::bidi::oneLine(name)));
        // It gives way down to a few characters; a short text keeps its width.
        QCOMPARE(label->minimumSizeHint().width(), metrics.horizontalAdvance(QStringLiteral("00000")));
        label->resize(240, label->sizeHint().height());
        const QString shown = label->shownText();
        QVERIFY(shown.startsWith(QStringLiteral("Bakkerij De")));
        QVERIFY(shown.endsWith(QStringLiteral("…")));
        QVERIFY(metrics.horizontalAdvance(shown) <= 240);
        label->setText(QStringLiteral("Molen"));
        QCOMPARE(label->sizeHint().width(), advance(QStringLiteral("Molen")));
        QCOMPARE(label->shownText(), QStringLiteral("Molen"));
        // Given exactly its hint, it shows its text whole.
        for (const QString& text : {QStringLiteral("Reiskostenvergoeding"), QStringLiteral("Kantoorkosten"),
                                    QStringLiteral("Afschrijving inventaris")}) {
            label->setText(text);
            label->resize(label->sizeHint());
            QCOMPARE(label->shownText(), text);
        }
        label->setText(QStringLiteral("8000"));
        QCOMPARE(label->minimumSizeHint().width(), advance(QStringLiteral("8000")));
    }

    // A message of the program's own that stays on screen (an error line, a
    // snack bar) is worded again when the language changes.
    void messagesFollowTheLanguage() {
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
        const kwantel::Failure failure(kwantel::Failure::Wording([] {
            return kwantel::l10n::tr("Actie mislukt (500)", "Action failed (500)", "فشل الإجراء (500)");
        }));
        kwantel::MessageLine line(kwantel::MessageLine::Kind::error);
        line.setMessage(kwantel::printedErrorWording(failure));
        QWidget host;
        host.resize(400, 300);
        kwantel::Messenger messenger(&host);
        messenger.say(kwantel::printedErrorWording(failure));
        auto* snack = host.findChild<QLabel*>(QStringLiteral("snackbarText"));
        QVERIFY(snack);
        QCOMPARE(line.text(), QStringLiteral("Exception: Actie mislukt (500)"));
        QCOMPARE(snack->text(), QStringLiteral("Exception: Actie mislukt (500)"));
        kwantel::l10n::appLanguage().set(AppLanguage::en);
        QCOMPARE(line.text(), QStringLiteral("Exception: Action failed (500)"));
        QCOMPARE(snack->text(), QStringLiteral("Exception: Action failed (500)"));
        QCOMPARE(messenger.lastText(), QStringLiteral("Exception: Action failed (500)"));
        // A plain text set later stays as it is.
        line.setMessage(QStringLiteral("Exception: fixed"));
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
        QCOMPARE(line.text(), QStringLiteral("Exception: fixed"));
    }

    // A snack bar's text stands on the interface's leading side, also when
    // it starts with Latin text ("Exception: ...") in Arabic.
    void snackBarTextStandsOnTheLeadingSide_data() {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("right");
        QTest::newRow("ar") << AppLanguage::ar << QString("Exception: فشل الإجراء (500)") << true;
        QTest::newRow("ar, Arabic") << AppLanguage::ar << QString("فشل الإجراء (500)") << true;
        QTest::newRow("en") << AppLanguage::en << QString("Exception: Action failed (500)") << false;
    }
    void snackBarTextStandsOnTheLeadingSide() {
        QFETCH(AppLanguage, language);
        QFETCH(QString, text);
        QFETCH(bool, right);
        kwantel::l10n::appLanguage().set(language);
        const auto english = qScopeGuard([] { kwantel::l10n::appLanguage().set(AppLanguage::en); });
        QWidget host;
        host.setLayoutDirection(kwantel::l10n::rightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        host.resize(600, 300);
        kwantel::Messenger messenger(&host);
        messenger.say(text);
        auto* snack = host.findChild<QLabel*>(QStringLiteral("snackbarText"));
        QVERIFY(snack);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host, testing::waitBudget()));
        // Where the drawn text lies in the label.
        const QImage drawn = snack->grab().toImage();
        const QRgb background = drawn.pixel(0, 0);
        int first = drawn.width(), last = -1;
        for (int x = 0; x < drawn.width(); ++x)
            for (int y = 0; y < drawn.height(); ++y)
                if (drawn.pixel(x, y) != background) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        QVERIFY(last >= 0);
        const int dpr = int(drawn.devicePixelRatio());
        const int room = drawn.width() - (last - first + 1);
        QVERIFY2(room > 40 * dpr, "the text fills the bar: nothing to align");
        if (right)
            QVERIFY2(drawn.width() - 1 - last < 8 * dpr,
                     qPrintable(QString("text at %1-%2 of %3").arg(first).arg(last).arg(drawn.width())));
        else
            QVERIFY2(first < 8 * dpr,
                     qPrintable(QString("text at %1-%2 of %3").arg(first).arg(last).arg(drawn.width())));
    }

    // A message said while another shows waits for it: each shows for its
    // time, one after the other, so that a failure and the sentence after
    // it are both read. The same text said again is not repeated.
    void messagesQueue() {
        QWidget host;
        host.resize(400, 300);
        kwantel::Messenger messenger(&host);
        QSignalSpy shown(&messenger, &kwantel::Messenger::shown);
        messenger.say(QStringLiteral("Exception: Action failed (409)"));
        messenger.say(QStringLiteral("Calculation failed."));
        QCOMPARE(messenger.shownText(), QStringLiteral("Exception: Action failed (409)"));
        QCOMPARE(messenger.waiting(), 1);
        QCOMPARE(messenger.lastText(), QStringLiteral("Calculation failed."));
        messenger.say(QStringLiteral("Calculation failed."));
        QCOMPARE(messenger.waiting(), 1);
        // The first one's time runs out by itself; then the second shows.
        WAIT_COMPARE(shown.count(), 2);
        QCOMPARE(messenger.shownText(), QStringLiteral("Calculation failed."));
        QCOMPARE(messenger.waiting(), 0);
        int onScreen = 0;
        for (const QLabel* text : host.findChildren<QLabel*>(QStringLiteral("snackbarText")))
            onScreen += text->isVisibleTo(&host) ? 1 : 0;
        QCOMPARE(onScreen, 1);
        messenger.next();
        QCOMPARE(messenger.shownText(), QString());
        QCOMPARE(shown.count(), 2);
    }

    // A book is walked with the keyboard alone: Tab reaches a filter chip,
    // the column headings and the rows; the arrows move within the headings
    // and the rows, and Space sorts by the heading in focus.
    void bookTableIsReachedByKeyboard() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* table = new BookTable(&window);
        layout->addWidget(table);
        auto* chips = new QWidget;
        auto* chipRow = new QHBoxLayout(chips);
        auto* chip = new QPushButton(QStringLiteral("Alles"), chips);
        chipRow->addWidget(chip);
        table->setFilters(chips);
        std::vector<BookRow> rows;
        for (int i = 0; i < 5; ++i)
            rows.push_back({QStringLiteral("Leverancier %1").arg(5 - i), Cents{100 * i, std::nullopt}});
        table->setBook({Col{QStringLiteral("Naam"), 2, false}, Col{QStringLiteral("Netto"), 1, true}},
                       std::move(rows));
        window.resize(900, 500);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, testing::waitBudget()));
        QHeaderView* header = table->view()->horizontalHeader();
        table->findChild<QLineEdit*>(QStringLiteral("bookSearch"))->setFocus(Qt::TabFocusReason);
        QSet<QWidget*> reached;
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached.insert(QApplication::focusWidget());
        }
        QVERIFY(reached.contains(chip));
        QVERIFY(reached.contains(header));
        QVERIFY(reached.contains(table->view()));

        header->setFocus(Qt::TabFocusReason);
        QTest::keyClick(header, Qt::Key_Right);
        QTest::keyClick(header, Qt::Key_Space);
        QCOMPARE(table->sortColumn(), 1);
        QTest::keyClick(header, Qt::Key_Left);
        QTest::keyClick(header, Qt::Key_Return);
        QCOMPARE(table->sortColumn(), 0);

        table->view()->setFocus(Qt::TabFocusReason);
        table->view()->setCurrentIndex(table->proxy()->index(0, 0));
        QTest::keyClick(table->view(), Qt::Key_Down);
        QCOMPARE(table->view()->currentIndex().row(), 1);
        // Tab leaves the rows instead of walking their cells.
        QTest::keyClick(table->view(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != table->view());
    }

    // Chips wrap onto more lines as the room shrinks, never beyond its edge,
    // first chip on the leading side.
    void chipsWrap_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("wide") << 900 << Qt::LeftToRight;
        QTest::newRow("narrow") << 260 << Qt::LeftToRight;
        QTest::newRow("narrow, right to left") << 260 << Qt::RightToLeft;
    }
    void chipsWrap() {
        QFETCH(int, width);
        QFETCH(Qt::LayoutDirection, direction);
        QWidget holder;
        holder.setLayoutDirection(direction);
        auto* flow = new kwantel::FlowLayout(&holder);
        QList<QPushButton*> chips;
        for (const char* label : {"All (20)", "Purchase invoice (7)", "Receipts (20)", "Bank statements (3)",
                                  "Tax letters (2)"}) {
            chips << new QPushButton(QString::fromUtf8(label), &holder);
            flow->addWidget(chips.last());
        }
        const int oneLine = chips.first()->sizeHint().height();
        holder.resize(width, flow->heightForWidth(width));
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder, testing::waitBudget()));
        QSet<int> tops;
        for (QPushButton* chip : chips) {
            QVERIFY(chip->geometry().left() >= 0);
            QVERIFY(chip->geometry().right() < width);
            tops.insert(chip->geometry().top());
        }
        const int lines = int(tops.size());
        QVERIFY(width >= 900 ? lines == 1 : lines >= 2);
        QVERIFY(flow->heightForWidth(width) >= lines * oneLine);
        if (direction == Qt::RightToLeft)
            QVERIFY(chips.first()->geometry().right() > width - 10);
        else
            QVERIFY(chips.first()->geometry().left() < 10);
    }

    // A disabled button keeps a label that can be read against its own
    // background (contrast of at least 4.5 to 1), in every button role.
    // Each kind of card paints its own background, a tinted one included
    // (the partners' profit card).
    void cardRolesPaintTheirBackground_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QColor>("background");
        QTest::newRow("card") << QStringLiteral("card") << QColor(0xFF, 0xFF, 0xFF);
        QTest::newRow("tinted") << QStringLiteral("tinted") << QColor(0xE3, 0xF1, 0xEB);
        QTest::newRow("banner") << QStringLiteral("banner") << QColor(0xFF, 0xF4, 0xE5);
    }
    void cardRolesPaintTheirBackground() {
        QFETCH(QString, role);
        QFETCH(QColor, background);
        QWidget holder;
        holder.setStyleSheet(kwantel::styleSheet());
        auto* layout = new QVBoxLayout(&holder);
        auto* card = new QFrame(&holder);
        card->setProperty("role", role);
        layout->addWidget(card);
        holder.resize(200, 120);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder, testing::waitBudget()));
        const QImage image = card->grab().toImage();
        QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2), background);
    }

    void disabledButtonKeepsReadableLabel_data() {
        QTest::addColumn<QString>("role");
        QTest::newRow("primary") << QStringLiteral("primary");
        QTest::newRow("plain") << QString();
        QTest::newRow("outlined") << QStringLiteral("outlined");
        QTest::newRow("text") << QStringLiteral("text");
        QTest::newRow("tonal") << QStringLiteral("tonal");
    }
    void disabledButtonKeepsReadableLabel() {
        QFETCH(QString, role);
        QWidget holder;
        holder.setObjectName(QStringLiteral("page"));
        holder.setStyleSheet(kwantel::styleSheet());
        auto* layout = new QVBoxLayout(&holder);
        auto* button = new QPushButton(QStringLiteral("MMMM Controleren MMMM"), &holder);
        if (!role.isEmpty())
            button->setProperty("role", role);
        button->setEnabled(false);
        layout->addWidget(button);
        holder.resize(360, 80);
        holder.show();
        const QImage image = button->grab().toImage();
        const auto luminance = [](QColor c) {
            const auto channel = [](double v) {
                v /= 255.0;
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
        };
        const auto contrast = [&](QColor a, QColor b) {
            const double la = luminance(a), lb = luminance(b);
            return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
        };
        // The background just inside the button's start, beside the label.
        const QColor background = image.pixelColor(12, image.height() / 2);
        double best = 1.0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x)
                best = std::max(best, contrast(image.pixelColor(x, y), background));
        QVERIFY2(best >= 4.5,
                 qPrintable(QStringLiteral("label contrast %1 on %2").arg(best).arg(background.name())));
    }

    void init() {
        l10n::appLanguage().set(AppLanguage::en);
        answers.clear();
        nav = std::make_unique<Navigator>();
        nav->setBase(new QWidget);
        nav->resize(800, 600);
        nav->QWidget::show();
    }
    void cleanup() {
        nav.reset();
        // What the screens still awaited ends: they have gone, so each
        // await ends there.
        for (Completer<QString>& answer : answers)
            answer.complete(QStringLiteral("gone"));
        l10n::appLanguage().set(AppLanguage::nl);
    }

    void loadStartsWhenShownAndShowsTheBar() {
        ProbeScreen* screen = open();
        QCOMPARE(screen->title(), QStringLiteral("Probe"));
        QCOMPARE(answers.size(), 1);
        QVERIFY(screen->loadingBar()->isVisible());
        answers[0].complete(QStringLiteral("first"));
        WAIT_COMPARE(screen->value->text(), QStringLiteral("first"));
        QVERIFY(!screen->loadingBar()->isVisible());
        QVERIFY(!screen->errorLine()->isVisible());
    }

    void onlyTheNewestLoadApplies() {
        ProbeScreen* screen = open();
        auto second = screen->reload();
        QCOMPARE(answers.size(), 2);
        answers[1].complete(QStringLiteral("new"));
        WAIT_COMPARE(screen->value->text(), QStringLiteral("new"));
        // The older answer arrives late and is dropped, also when it fails.
        answers[0].complete(QStringLiteral("fail:old failure"));
        bool done = false;
        QTimer::singleShot(0, [&] { done = true; });
        WAIT_VERIFY(done);
        QCoreApplication::processEvents();
        QCOMPARE(screen->value->text(), QStringLiteral("new"));
        QVERIFY(!screen->errorLine()->isVisible());
        QVERIFY(!screen->loadingBar()->isVisible());
    }

    void failedLoadShowsTheFailure() {
        ProbeScreen* screen = open();
        answers[0].complete(QStringLiteral("fail:no connection"));
        WAIT_VERIFY(screen->errorLine()->isVisible());
        QCOMPARE(screen->errorLine()->text(), QStringLiteral("Exception: no connection"));
        QVERIFY(!screen->loadingBar()->isVisible());
    }

    void actionDisablesItsButtonAndReportsItsFailure() {
        ProbeScreen* screen = open();
        answers[0].complete(QStringLiteral("loaded"));
        WAIT_VERIFY(!screen->loading());
        Completer<QString> answer;
        bool ok = true;
        bool finished = false;
        auto run = [&]() -> kwantel::Task<> {
            ok = co_await screen->go(answer);
            finished = true;
        };
        auto task = run();
        QVERIFY(!screen->button->isEnabled());
        QVERIFY(screen->busy());
        answer.complete(QStringLiteral("fail:refused"));
        WAIT_VERIFY(finished);
        QVERIFY(!ok);
        QVERIFY(screen->button->isEnabled());
        QVERIFY(!screen->busy());
        QCOMPARE(screen->errorLine()->text(), QStringLiteral("Exception: refused"));
    }

    // A failed save stays in the error line while the screen loads again
    // (F5, a page on top closed): nothing was saved. A load's own failure
    // goes with the next load that succeeds; an action clears the line as
    // it starts.
    void errorLineKeepsAnActionsFailureThroughLoads() {
        ProbeScreen* screen = openWithARefusedAction(false);
        screen->reload();
        QCOMPARE(answers.size(), 2);
        QCOMPARE(screen->errorLine()->text(), QStringLiteral("Exception: refused"));
        answers[1].complete(QStringLiteral("again"));
        WAIT_VERIFY(!screen->loading());
        QCOMPARE(screen->value->text(), QStringLiteral("again"));
        QCOMPARE(screen->errorLine()->text(), QStringLiteral("Exception: refused"));

        screen->reload();
        answers[2].complete(QStringLiteral("fail:down"));
        WAIT_VERIFY(!screen->loading());
        QCOMPARE(screen->errorLine()->text(), QStringLiteral("Exception: down"));
        screen->reload();
        answers[3].complete(QStringLiteral("up"));
        WAIT_VERIFY(!screen->loading());
        QVERIFY(screen->errorLine()->text().isEmpty());

        Completer<QString> accepted;
        auto later = screen->go(accepted);
        accepted.complete(QStringLiteral("yes"));
        WAIT_VERIFY(!screen->busy());
        QVERIFY(screen->errorLine()->text().isEmpty());
    }

    // Where a screen says so (its way to try again is a load), a load that
    // succeeds clears the failure of an action too; a failure that came
    // while that load ran is news to it and stays.
    void loadClearsAnActionsFailureWhereTheScreenSaysSo() {
        ProbeScreen* screen = openWithARefusedAction(true);
        screen->reload();
        QCOMPARE(screen->errorLine()->text(), QStringLiteral("Exception: refused"));
        answers[1].complete(QStringLiteral("again"));
        WAIT_VERIFY(!screen->loading());
        QVERIFY(screen->errorLine()->text().isEmpty());
        QVERIFY(!screen->errorLine()->isVisible());

        screen->reload();
        Completer<QString> meanwhile;
        auto during = screen->go(meanwhile);
        meanwhile.complete(QStringLiteral("fail:meanwhile"));
        WAIT_VERIFY(!screen->busy());
        answers[2].complete(QStringLiteral("fresh"));
        WAIT_VERIFY(!screen->loading());
        QCOMPARE(screen->value->text(), QStringLiteral("fresh"));
        QCOMPARE(screen->errorLine()->text(), QStringLiteral("Exception: meanwhile"));
    }

    // The focused control that an action disables keeps the keyboard focus
    // as far as the user can tell: it does not pass to the next control (nor
    // scroll the page there), and it is back on the control once that is
    // enabled again, whether the action lists it or the screen's render()
    // disables it, whether it went through or failed. The focus that the
    // user put elsewhere meanwhile stays there.
    void disabledControlKeepsTheFocus_data() {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("userMoves");
        QTest::newRow("listed, refused") << true << QStringLiteral("fail:refused") << false;
        QTest::newRow("listed, done") << true << QStringLiteral("ok") << false;
        QTest::newRow("by render, refused") << false << QStringLiteral("fail:refused") << false;
        QTest::newRow("by render, done") << false << QStringLiteral("ok") << false;
        QTest::newRow("moved meanwhile") << true << QStringLiteral("fail:refused") << true;
    }
    void disabledControlKeepsTheFocus() {
        QFETCH(bool, listed);
        QFETCH(QString, answer);
        QFETCH(bool, userMoves);
        ProbeScreen* screen = open();
        answers[0].complete(QStringLiteral("loaded"));
        WAIT_VERIFY(!screen->loading());
        nav->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(nav.get(), testing::waitBudget()));
        screen->button->setFocus();
        QVERIFY(screen->button->hasFocus());
        Completer<QString> reply;
        auto task = screen->go(reply, listed);
        QVERIFY(!screen->button->isEnabled());
        QVERIFY(!screen->next->hasFocus());
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(!focused || !screen->isAncestorOf(focused));
        QWidget* moved = nullptr;
        if (userMoves) {
            QTest::keyClick(nav.get(), Qt::Key_Tab);
            moved = QApplication::focusWidget();
            QVERIFY(moved && moved != nav.get());
        }
        reply.complete(answer);
        WAIT_VERIFY(!screen->busy());
        QVERIFY(screen->button->isEnabled());
        QCOMPARE(QApplication::focusWidget(), userMoves ? moved : screen->button);
    }

    // An error line that gets news is scrolled into sight in the page
    // around it, once laid out (also when it grows the page as it shows);
    // told the same again, as a render() does, it leaves the page where the
    // user scrolled it.
    void errorLineComesIntoSight() {
        auto* page = new Page;
        QVBoxLayout* col = page->column();
        auto* top = new MessageLine(MessageLine::Kind::error);
        col->addWidget(top);
        auto* filler = new QWidget;
        filler->setFixedHeight(1500);
        col->addWidget(filler);
        auto* card = new Card;
        auto* below = new MessageLine(MessageLine::Kind::error);
        card->layout()->addWidget(new QLabel(QStringLiteral("card")));
        card->layout()->addWidget(below);
        col->addWidget(card);
        nav->show(page);
        auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("pageScroll"));
        QVERIFY(scroll);
        WAIT_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        const auto inSight = [scroll](QWidget* line) {
            const QRect box(line->mapTo(scroll->viewport(), QPoint(0, 0)), line->size());
            return line->isVisible() && scroll->viewport()->rect().contains(box);
        };
        below->setMessage(QStringLiteral("Exception: far below, on a line of its own that shows only now"));
        QVERIFY(testing::settle());
        QVERIFY(inSight(below));
        top->setMessage(QStringLiteral("Exception: above"));
        QVERIFY(testing::settle());
        QVERIFY(inSight(top));
        QVERIFY(!inSight(below));
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        const int scrolled = scroll->verticalScrollBar()->value();
        top->setMessage(QStringLiteral("Exception: above"));
        QVERIFY(testing::settle());
        QCOMPARE(scroll->verticalScrollBar()->value(), scrolled);
    }

    void actionOfAGoneScreenEndsQuietly() {
        ProbeScreen* screen = open();
        answers[0].complete(QStringLiteral("loaded"));
        WAIT_VERIFY(!screen->loading());
        Completer<QString> answer;
        bool ok = true;
        bool finished = false;
        auto run = [&]() -> kwantel::Task<> {
            ok = co_await screen->go(answer);
            finished = true;
        };
        auto task = run();
        delete screen;
        answer.complete(QStringLiteral("late"));
        WAIT_VERIFY(finished);
        QVERIFY(!ok);
    }

    void languageChangeRetextsAndRenders() {
        ProbeScreen* screen = open();
        const int renders = screen->renders;
        l10n::appLanguage().set(AppLanguage::ar);
        QCOMPARE(screen->title(), QStringLiteral("تجربة"));
        QCOMPARE(screen->retexts, 2);
        QVERIFY(screen->renders > renders);
    }

    void refreshShortcutReloads() {
        ProbeScreen* screen = open();
        answers[0].complete(QStringLiteral("one"));
        WAIT_VERIFY(!screen->loading());
        addRefreshShortcuts(screen, [screen] { screen->reload(); });
        screen->activateWindow();
        screen->value->setFocus();
        QTest::keyClick(screen->value, Qt::Key_F5);
        QCOMPARE(answers.size(), 2);
    }

    void registryListsTheSidebarInOrder() {
        FeatureContext owner;
        owner.owner = true;
        owner.organization = Json{{"legal_form", "VOF"}};
        QStringList ids;
        for (const Feature* f : features::offered(Place::section, owner))
            ids << f->id;
        QCOMPARE(ids, QStringList({"purchases", "sales", "bankbook", "ledger", "journal", "pnl", "balance",
                                   "vat", "books", "questions", "documents", "chat", "staff", "partners",
                                   "records", "handover", "deposit"}));
        FeatureContext reviewer;
        reviewer.organization = Json{{"legal_form", "EENMANSZAAK"}};
        QVERIFY(!features::isOffered(QStringLiteral("handover"), reviewer));
        QVERIFY(!features::isOffered(QStringLiteral("partners"), reviewer));
        QVERIFY(!features::isOffered(QStringLiteral("bank"), owner));
        owner.bankProviders = true;
        QVERIFY(features::isOffered(QStringLiteral("bank"), owner));
    }

    void featureWithoutBuilderIsOfferedNowhere() {
        Feature later;
        later.id = QStringLiteral("probe-later");
        later.title = {"Later", "Later", "لاحقاً"};
        later.place = Place::section;
        features::add(later);
        const Feature* found = features::find(QStringLiteral("probe-later"));
        QVERIFY(found);
        QVERIFY(!features::build(*found, FeatureContext{}));
        QVERIFY(!features::isOffered(QStringLiteral("probe-later"), FeatureContext{}));
        FeatureContext owner;
        owner.owner = true;
        for (const Feature* f : features::offered(Place::section, owner))
            QVERIFY(f->id != QLatin1String("probe-later"));
    }

    // Every screen of the composition has its builder: nothing opens a
    // placeholder page.
    void everyComposedFeatureHasItsScreen() {
        for (const Feature& f : features::all())
            if (!f.id.startsWith(QLatin1String("probe-")))
                QVERIFY2(bool(f.build), qPrintable(f.id));
    }

    // A page that did something before it finished says so, and its opener
    // hears it however the page goes; a result of its own comes first.
    void aPageHandsOnItsOutcomeHoweverItGoes_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("back") << "back" << QVariant(7);
        QTest::newRow("the stack back to its first page") << "popToBase" << QVariant(7);
        QTest::newRow("destroyed with its stack") << "destroyed" << QVariant(7);
        QTest::newRow("a sheet dismissed") << "sheet" << QVariant(7);
        QTest::newRow("closed with a result") << "result" << QVariant(true);
    }
    void aPageHandsOnItsOutcomeHoweverItGoes() {
        QFETCH(QString, way);
        QFETCH(QVariant, expected);
        auto* page = new Page;
        PageGone gone;
        if (way == QLatin1String("sheet"))
            recordSheet(nav.get(), page, &gone);
        else
            recordPushed(nav.get(), page, &gone);
        page->setOutcome(7);
        QVERIFY(testing::settle());
        QVERIFY(!gone.result);
        if (way == QLatin1String("result"))
            page->close(true);
        else
            goAway(way, page);
        WAIT_VERIFY(gone.result.has_value());
        QCOMPARE(*gone.result, expected);
    }

    // A page whose save is under way has handed on its outcome already: its
    // opener hears of the change however the page goes before the answer,
    // and once more when the answer has come. A page that closes with its
    // own result after the answer hands on that result alone.
    void aSaveUnderWayReachesTheOpenerHoweverThePageGoes_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<int>("settled");
        QTest::newRow("back") << "back" << QVariant(false) << 1;
        QTest::newRow("the stack back to its first page") << "popToBase" << QVariant(false) << 1;
        QTest::newRow("destroyed with its stack") << "destroyed" << QVariant(false) << 1;
        QTest::newRow("a sheet dismissed") << "sheet" << QVariant(false) << 1;
        QTest::newRow("closed by its answer") << "answer" << QVariant(true) << 0;
    }
    void aSaveUnderWayReachesTheOpenerHoweverThePageGoes() {
        QFETCH(QString, way);
        QFETCH(QVariant, expected);
        QFETCH(int, settled);
        auto* page = new SavingPage;
        PageGone gone;
        int heard = 0;
        page->whenSettled([&heard] { ++heard; });
        if (way == QLatin1String("sheet"))
            recordSheet(nav.get(), page, &gone);
        else
            recordPushed(nav.get(), page, &gone);
        QVERIFY(testing::settle());
        QVERIFY(!page->outcome().isValid());
        Completer<QString> answer;
        page->save(answer);
        QCOMPARE(page->outcome(), QVariant(false));
        if (way != QLatin1String("answer"))
            goAway(way, page);
        if (way != QLatin1String("answer")) {
            WAIT_VERIFY(gone.result.has_value());
            QCOMPARE(*gone.result, expected);
            QVERIFY(testing::settle());
            QCOMPARE(heard, 0); // not before the answer
        }
        answer.complete(QStringLiteral("done"));
        WAIT_VERIFY(gone.result.has_value());
        QCOMPARE(*gone.result, expected);
        if (settled)
            WAIT_COMPARE(heard, settled);
        QVERIFY(testing::settle());
        QCOMPARE(heard, settled);
    }

    void aPageDeletedOnTheStackLeavesIt() {
        auto* first = new Page;
        auto* second = new Page;
        nav->show(first);
        nav->show(second);
        QSignalSpy depths(nav.get(), &Navigator::depthChanged);
        delete second; // not closed: gone from under the stack
        QCOMPARE(nav->depth(), 1);
        QCOMPARE(depths.value(0).value(0).toInt(), 1);
        QCOMPARE(nav->currentWidget(), first);
        delete first;
        QCOMPARE(nav->depth(), 0);
        QCOMPARE(nav->currentWidget(), nav->base());
    }

    // A page that builds its content again never shows the old and the new
    // content together, and the old one goes with the next event-loop turn.
    void freshContentReplacesTheLastOne() {
        auto* page = new Page;
        nav->show(page);
        page->freshContent()->addWidget(new QLabel(QStringLiteral("old")));
        QPointer<QWidget> old = page->content();
        WAIT_VERIFY(old->isVisible());
        page->freshContent()->addWidget(new QLabel(QStringLiteral("new")));
        QVERIFY(old && !old->isVisible());
        QVERIFY(page->content() != old);
        WAIT_VERIFY(page->content()->isVisible());
        WAIT_VERIFY(!old);
        QStringList shown;
        for (auto* label : page->findChildren<QLabel*>())
            if (label->isVisible())
                shown << label->text();
        QVERIFY(shown.contains(QStringLiteral("new")));
        QVERIFY(!shown.contains(QStringLiteral("old")));
    }

    void escapeGoesBackWhereverTheFocusIs() {
        auto* outside = new QPushButton(QStringLiteral("outside"));
        auto* holder = new QWidget;
        auto* layout = new QVBoxLayout(holder);
        layout->addWidget(outside);
        auto* inner = new Navigator;
        inner->setBase(new QWidget);
        layout->addWidget(inner);
        nav->setBase(holder);
        auto* page = new Page;
        inner->show(page);
        WAIT_VERIFY(page->isVisible());
        nav->activateWindow();
        outside->setFocus();
        WAIT_VERIFY(outside->hasFocus());
        QTest::keyClick(outside, Qt::Key_Escape);
        QCOMPARE(inner->depth(), 0);
        // Nothing to close: the key does nothing.
        QTest::keyClick(outside, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(inner->depth(), 0);
    }

    void enterActivatesTheFocusedButton() {
        auto* holder = new QWidget;
        auto* layout = new QVBoxLayout(holder);
        auto* button = new QPushButton(QStringLiteral("go"), holder);
        layout->addWidget(button);
        nav->setBase(holder);
        QSignalSpy clicked(button, &QPushButton::clicked);
        nav->activateWindow();
        button->setFocus();
        WAIT_VERIFY(button->hasFocus());
        QTest::keyClick(button, Qt::Key_Return);
        QCOMPARE(clicked.count(), 1);
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(clicked.count(), 2);
    }

    // The window counts as wide from 1000 logical pixels, whatever room a
    // widget inside it is given.
    void windowWidthDecides_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("999") << 999 << false;
        QTest::newRow("1000") << 1000 << true;
        QTest::newRow("1400") << 1400 << true;
    }
    void windowWidthDecides() {
        QFETCH(int, width);
        QFETCH(bool, wide);
        QWidget window;
        window.resize(width, 700);
        // A child in a narrow column still counts the window's width.
        auto* child = new QWidget(&window);
        child->resize(300, 300);
        QCOMPARE(kwantel::desktop_shell::useDesktopShell(child), wide);
        QCOMPARE(kwantel::desktop_shell::useDesktopShell(&window), wide);
    }

    void elideLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short") << QStringLiteral("Bakkerij De Zon") << 2 << false;
        QTest::newRow("two lines fit") << QStringLiteral("Bakkerij De Zon en Zonen Holding") << 2 << false;
        QTest::newRow("long") << QStringLiteral(
                                     "Bakkerij De Zon en Zonen Holding Internationaal Noord-Holland B.V.")
                              << 2 << true;
        QTest::newRow("one long word")
            << QStringLiteral("Onderhoudsbedrijfsadministratiekantoorgebouwencomplexbeheerder") << 1 << true;
        QTest::newRow("huge") << QStringLiteral("Bakkerij De Zon ").repeated(12'500) << 2 << true;
    }
    void elideLines() {
        QFETCH(QString, text);
        QFETCH(int, lines);
        QFETCH(bool, cut);
        QFont font;
        font.setPixelSize(14);
        const QFontMetrics metrics(font);
        const int width = metrics.horizontalAdvance(QStringLiteral("Bakkerij De Zon en Zonen"));
        const QString shown = kwantel::elideLines(text, font, width, lines);
        QCOMPARE(shown.endsWith(QStringLiteral("…")), cut);
        QVERIFY(shown.size() <= lines * kwantel::bidi::kOneLineMost);
        if (cut)
            QCOMPARE(kwantel::lineCount(text, font, width, lines), lines);
        if (!cut) {
            QCOMPARE(shown, text);
            return;
        }
        QTextLayout layout(shown, font);
        layout.beginLayout();
        int count = 0;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            ++count;
        }
        layout.endLayout();
        QVERIFY(count <= lines);
    }

    // A dialog or sheet dims the window behind it while it is open; the
    // dimmed layer follows the window's size and goes with the dialog.
    void dialogsDimTheWindowBehindThem() {
        nav->activateWindow();
        const QColor before = nav->grab().toImage().pixelColor(5, 5);
        QDialog* sheet = dialogs::bottomSheet(nav.get(), QStringLiteral("probeSheet"));
        auto done = std::make_shared<std::optional<bool>>();
        [](QPointer<QDialog> dialog, std::shared_ptr<std::optional<bool>> out) -> kwantel::Task<> {
            *out = co_await dialogs::run(dialog);
        }(sheet, done);
        WAIT_VERIFY(sheet->isVisible());
        auto* dimmer = nav->findChild<QWidget*>(QStringLiteral("dimmer"));
        QVERIFY(dimmer);
        QVERIFY(dimmer->isVisible());
        QCOMPARE(dimmer->geometry(), nav->rect());
        const QColor dimmed = nav->grab().toImage().pixelColor(5, 5);
        QVERIFY2(dimmed.lightness() < before.lightness() - 40, "the window behind is darker");
        nav->resize(900, 650);
        WAIT_COMPARE(dimmer->geometry(), nav->rect());
        QPointer<QWidget> layer(dimmer);
        sheet->reject();
        WAIT_VERIFY(done->has_value());
        WAIT_VERIFY(!layer || !layer->isVisible());
        WAIT_VERIFY(!layer);
        QCOMPARE(nav->grab().toImage().pixelColor(5, 5), before);
    }

    // In a dialog or sheet Enter in a field runs only the dialog's primary
    // action: no other button is auto-default, also one that had the focus
    // (a chip) or came after the dialog showed; a dialog without a default
    // clicks nothing.
    void enterInADialogFieldRunsOnlyThePrimary_data() {
        QTest::addColumn<bool>("primaryIsDefault");
        QTest::newRow("the primary is the default") << true;
        QTest::newRow("no default (the field sends itself)") << false;
    }
    void enterInADialogFieldRunsOnlyThePrimary() {
        QFETCH(bool, primaryIsDefault);
        nav->activateWindow();
        auto* dialog = new QDialog(nav.get());
        dialog->setObjectName(QStringLiteral("probeDialog"));
        auto* layout = new QVBoxLayout(dialog);
        auto* today = new QPushButton(QStringLiteral("Today"), dialog);
        auto* other = new QPushButton(QStringLiteral("Another day"), dialog);
        auto* field = new QLineEdit(dialog);
        auto* primary = primaryButton(dialog, QStringLiteral("probePrimary"));
        primary->setText(QStringLiteral("Save"));
        if (primaryIsDefault)
            primary->setDefault(true);
        for (QWidget* w : {static_cast<QWidget*>(today), static_cast<QWidget*>(other),
                           static_cast<QWidget*>(field), static_cast<QWidget*>(primary)})
            layout->addWidget(w);
        QSignalSpy todayClicks(today, &QPushButton::clicked);
        QSignalSpy otherClicks(other, &QPushButton::clicked);
        QSignalSpy primaryClicks(primary, &QPushButton::clicked);
        auto done = std::make_shared<std::optional<bool>>();
        [](QPointer<QDialog> d, std::shared_ptr<std::optional<bool>> out) -> kwantel::Task<> {
            *out = co_await dialogs::run(d);
        }(dialog, done);
        WAIT_VERIFY(dialog->isVisible());
        // A button that comes later (a page built again after a load).
        auto* late = new QPushButton(QStringLiteral("Later"), dialog);
        layout->addWidget(late);
        late->show();
        QSignalSpy lateClicks(late, &QPushButton::clicked);
        dialog->activateWindow();
        other->setFocus();
        WAIT_VERIFY(other->hasFocus());
        field->setFocus();
        WAIT_VERIFY(field->hasFocus());
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            QVERIFY2(!b->autoDefault(), qPrintable(b->text()));
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(todayClicks.count() + otherClicks.count() + lateClicks.count(), 0);
        QCOMPARE(primaryClicks.count(), primaryIsDefault ? 2 : 0);
        dialog->reject();
        WAIT_VERIFY(done->has_value());
    }

    // Going back from a form that holds typed input asks first, in a
    // dialog that does not block: "Keep" leaves the form as it was,
    // "Discard" goes back. A form without typed input closes at once. The
    // same on the stack (Esc, Alt+Left) and in a sheet (Esc).
    void goingBackAsksBeforeDroppingTypedText_data() {
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<bool>("altLeft");
        QTest::newRow("page, Esc") << false << false;
        QTest::newRow("page, Alt+Left") << false << true;
        QTest::newRow("sheet, Esc") << true << false;
    }
    void goingBackAsksBeforeDroppingTypedText() {
        QFETCH(bool, sheet);
        QFETCH(bool, altLeft);
        const auto makeForm = [] {
            auto* page = new Page;
            auto* field = new QLineEdit(page);
            field->setObjectName(QStringLiteral("formField"));
            page->body()->addWidget(field);
            page->setHoldsInput([page] { return holdsTypedText(page); });
            return page;
        };
        auto closed = std::make_shared<int>(0);
        const auto open = [this, sheet, closed](Page* page) {
            if (sheet) {
                [](QWidget* context, QPointer<Page> p, std::shared_ptr<int> out) -> kwantel::Task<> {
                    co_await dialogs::runPage(context, p);
                    ++*out;
                }(nav.get(), page, closed);
            } else {
                [](Navigator* n, QPointer<Page> p, std::shared_ptr<int> out) -> kwantel::Task<> {
                    co_await n->push(p);
                    ++*out;
                }(nav.get(), page, closed);
            }
        };
        const auto back = [altLeft](QWidget* focus) {
            if (altLeft)
                QTest::keyClick(focus, Qt::Key_Left, Qt::AltModifier);
            else
                QTest::keyClick(focus, Qt::Key_Escape);
        };
        nav->activateWindow();
        // Nothing typed: it closes at once.
        Page* untouched = makeForm();
        open(untouched);
        auto* field = untouched->findChild<QLineEdit*>(QStringLiteral("formField"));
        WAIT_VERIFY(field->isVisible());
        field->window()->activateWindow();
        field->setFocus();
        WAIT_VERIFY(field->hasFocus());
        back(field);
        WAIT_COMPARE(*closed, 1);
        QVERIFY(!qobject_cast<QDialog*>(QApplication::activeModalWidget()) ||
                QApplication::activeModalWidget()->objectName() != QLatin1String("discardDialog"));
        // Typed: it asks; "Keep" keeps the text.
        Page* typed = makeForm();
        open(typed);
        field = typed->findChild<QLineEdit*>(QStringLiteral("formField"));
        WAIT_VERIFY(field->isVisible());
        field->window()->activateWindow();
        field->setFocus();
        WAIT_VERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("7,5"));
        back(field);
        QDialog* ask = testing::waitForDialog(QStringLiteral("discardDialog"));
        QVERIFY(ask);
        QCOMPARE(ask->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(),
                 QStringLiteral("Discard what you typed?"));
        testing::buttonWithText(ask, QStringLiteral("Keep"))->click();
        WAIT_VERIFY(!ask->isVisible() || QApplication::activeModalWidget() != ask);
        QVERIFY(testing::settle());
        QCOMPARE(*closed, 1);
        QVERIFY(field->isVisible());
        QCOMPARE(field->text(), QStringLiteral("7,5"));
        // Asked again, "Discard" goes back.
        field->window()->activateWindow();
        field->setFocus();
        WAIT_VERIFY(field->hasFocus());
        back(field);
        ask = testing::waitForDialog(QStringLiteral("discardDialog"));
        QVERIFY(ask);
        testing::buttonWithText(ask, QStringLiteral("Discard"))->click();
        WAIT_COMPARE(*closed, 2);
    }

    void errorLineStandsOnTheLeadingSide() {
        l10n::appLanguage().set(AppLanguage::ar);
        MessageLine line(MessageLine::Kind::error);
        line.setMessage(QStringLiteral("Exception: Unexpected answer"));
        QVERIFY(line.alignment() & Qt::AlignAbsolute);
        QVERIFY(line.alignment() & Qt::AlignRight);
        l10n::appLanguage().set(AppLanguage::en);
        QVERIFY(line.alignment() & Qt::AlignLeft);
    }
};

KWANTEL_TEST(FoundationTest)
#include "test_foundation.moc"
