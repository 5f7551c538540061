// The one list of painted cards: what a click or a key on a row reports,
// where the keyboard lands, and how tall the list is.
#include "core/bidi.h"
#include "core/card_list.h"
#include "support/drawn_texts.h"
#include "support/test_main.h"
#include "support/wait.h"

#include <QApplication>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using kwantel::CardList;
using kwantel::CardListOptions;
using kwantel::CardRow;

namespace {
CardRow cardRow(const QString& kind) {
    CardRow row;
    row.title = QStringLiteral("Albert Heijn");
    row.subtitle = QStringLiteral("2026-03-02");
    row.trailing = QStringLiteral("€12,50");
    row.choosable = kind == QLatin1String("choosable");
    row.action = kind.startsWith(QLatin1String("action"));
    row.heading = kind == QLatin1String("heading");
    return row;
}

QList<CardRow> cardRows(int count) {
    QList<CardRow> rows;
    for (int i = 0; i < count; ++i)
        rows.append(cardRow(QStringLiteral("choosable")));
    return rows;
}

CardListOptions withAction() {
    CardListOptions options;
    options.action.text = {"Terugdraaien", "Undo", "تراجع"};
    options.action.size = 32;
    return options;
}
} // namespace

class CardListTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> window;

    // A list on its own window, laid out.
    CardList* shown(const CardListOptions& options = {}) {
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        auto* list = new CardList(QStringLiteral("cards"), window.get(), options);
        column->addWidget(list);
        column->addStretch(1);
        window->resize(480, 600);
        window->show();
        return list;
    }

  private Q_SLOTS:
    void cleanup() { window.reset(); }

    void keysAndClicksReportTheRow_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("reported");
        for (const char* input : {"Return", "Space", "click"})
            QTest::addRow("choosable, %s", input) << "choosable" << input << "chosen";
        QTest::newRow("choosable, Delete") << "choosable"
                                           << "Delete"
                                           << "";
        for (const char* input : {"Return", "Space", "Delete", "click"})
            QTest::addRow("inert, %s", input) << "inert" << input << "";
        for (const char* input : {"Return", "Space", "Delete", "button"})
            QTest::addRow("action, %s", input) << "action" << input << "action";
        // Beside its button a row with an action reports nothing.
        QTest::newRow("action, click") << "action"
                                       << "click"
                                       << "";
        for (const char* input : {"Return", "Delete", "button"})
            QTest::addRow("action off, %s", input) << "actionOff" << input << "";
        for (const char* input : {"Return", "click"})
            QTest::addRow("heading, %s", input) << "heading" << input << "";
    }
    void keysAndClicksReportTheRow() {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QString, reported);
        CardList* list = shown(withAction());
        list->setRows({cardRow(kind)});
        list->setActionsEnabled(kind != QLatin1String("actionOff"));
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), testing::waitBudget()));
        QSignalSpy chosen(list, &CardList::chosen);
        QSignalSpy action(list, &CardList::action);
        const QModelIndex row = list->model()->index(0, 0);
        list->setCurrentIndex(row);
        if (input == QLatin1String("click"))
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
        else if (input == QLatin1String("button"))
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->actionRect(0).center());
        else
            QTest::keyClick(list, input == QLatin1String("Return")  ? Qt::Key_Return
                                  : input == QLatin1String("Space") ? Qt::Key_Space
                                                                    : Qt::Key_Delete);
        QStringList reports;
        for (int i = 0; i < chosen.size(); ++i)
            reports << QStringLiteral("chosen");
        for (int i = 0; i < action.size(); ++i)
            reports << QStringLiteral("action");
        QCOMPARE(reports.join(QLatin1Char(',')), reported);
        for (const QSignalSpy* spy : {&chosen, &action})
            for (const QList<QVariant>& arguments : *spy)
                QCOMPARE(arguments.at(0).toInt(), 0);
    }

    // A double click on the action button undoes once.
    void aDoubleClickActsOnce() {
        CardList* list = shown(withAction());
        list->setRows({cardRow(QStringLiteral("action"))});
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), testing::waitBudget()));
        QSignalSpy action(list, &CardList::action);
        // As the desktop sends one: a click, then a double click and a release.
        const QPoint button = list->actionRect(0).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, button);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, button);
        QCOMPARE(action.size(), 1);
    }

    // Tab lands on the first row that does something; a list whose rows do
    // nothing takes no focus.
    void theKeyboardLandsOnTheFirstRowThatActs() {
        CardList* list = shown();
        list->setRows({cardRow(QStringLiteral("heading")), cardRow(QStringLiteral("inert")),
                       cardRow(QStringLiteral("choosable"))});
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get(), testing::waitBudget()));
        list->setFocus(Qt::TabFocusReason);
        QCOMPARE(list->currentIndex().row(), 2);
        list->setRows({cardRow(QStringLiteral("heading")), cardRow(QStringLiteral("inert"))});
        QCOMPARE(list->focusPolicy(), Qt::NoFocus);
    }

    // A list is as tall as its rows, so that its page scrolls them; where
    // that passes what a layout can hold it keeps below and scrolls its own
    // rows, the last one still reachable.
    void aListIsAsTallAsItsRows_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("mostRows");
        QTest::addColumn<int>("shownRows"); // -1: up to the layout limit
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("a few") << 3 << 0 << 3 << false;
        QTest::newRow("thousands") << 5000 << 0 << 5000 << false;
        QTest::newRow("beyond the layout limit") << 20000 << 0 << -1 << true;
        QTest::newRow("at most a few") << 12 << 8 << 8 << true;
        QTest::newRow("fewer than the most") << 5 << 8 << 5 << false;
    }
    void aListIsAsTallAsItsRows() {
        QFETCH(int, rows);
        QFETCH(int, mostRows);
        QFETCH(int, shownRows);
        QFETCH(bool, scrolls);
        window = std::make_unique<QScrollArea>();
        auto* area = static_cast<QScrollArea*>(window.get());
        area->setWidgetResizable(true);
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        CardListOptions options;
        options.mostRows = mostRows;
        auto* list = new CardList(QStringLiteral("cards"), page, options);
        column->addWidget(list);
        area->setWidget(page);
        area->resize(480, 600);
        area->show();
        list->setRows(cardRows(rows));
        QVERIFY(QTest::qWaitForWindowExposed(area, testing::waitBudget()));
        const int row = list->sizeHintForRow(0);
        QVERIFY(row > 0);
        if (shownRows >= 0)
            QCOMPARE(list->height(), row * shownRows);
        else
            QVERIFY(list->height() < 524287 && list->height() > 400000);
        QCOMPARE(list->verticalScrollBarPolicy(), scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        const QModelIndex last = list->model()->index(rows - 1, 0);
        list->scrollTo(last);
        QVERIFY(list->viewport()->rect().intersects(list->visualRect(last)));
    }

    void anEmptyListHidesWhereAsked() {
        CardListOptions options;
        options.hideWhenEmpty = true;
        CardList* list = shown(options);
        list->setRows({});
        QVERIFY(!list->isVisible());
        list->setRows(cardRows(2));
        QVERIFY(list->isVisible());
    }

    // Texts from the service of any length show their start, cut with "…"
    // where the card ends (one line each, or the lines a wrapping list gives
    // them); nothing draws them whole.
    void hugeTextsShowTheirStart_data() {
        QTest::addColumn<bool>("wrap");
        QTest::newRow("one line each") << false;
        QTest::newRow("wrapping") << true;
    }
    void hugeTextsShowTheirStart() {
        QFETCH(bool, wrap);
        CardListOptions options;
        options.wrap = wrap;
        CardList* list = shown(options);
        const QString huge = QStringLiteral("Bakkerij De Gouden Korenschoof ").repeated(6500);
        QVERIFY(huge.size() > 200'000);
        CardRow heading;
        heading.heading = true;
        heading.title = huge;
        CardRow row = cardRow(QStringLiteral("choosable"));
        row.title = huge;
        row.subtitle = huge;
        row.detail = huge;
        row.subtitleLines = 3;
        list->setRows({row, heading});
        // Laid out as the next turn of the event loop would.
        window->layout()->activate();
        list->doItemsLayout();
        const QStringList runs = testing::drawnTexts(list->viewport());
        qsizetype drawn = 0;
        int cut = 0;
        for (const QString& run : runs) {
            QVERIFY2(run.size() < 200, qPrintable(run.left(80)));
            drawn += run.size();
            if (run.endsWith(QStringLiteral("…")))
                ++cut;
        }
        // The heading, the title, the line under it and the third line, each
        // cut where it ends (the title of a wrapping list after its second
        // line, the subtitle after its third).
        QCOMPARE(cut, 4);
        const auto starting = [&runs](const QString& start) {
            return std::count_if(runs.begin(), runs.end(),
                                 [&](const QString& run) { return run.startsWith(start); });
        };
        QVERIFY(starting(QStringLiteral("Bakkerij De Gouden Korenschoof")) >= 3);
        QCOMPARE(starting(QStringLiteral("BAKKERIJ DE GOUDEN KORENSCHOOF")), 1);
        QVERIFY(drawn < 2000);
    }
};

KWANTEL_TEST(CardListTest)

#include "test_card_list.moc"
