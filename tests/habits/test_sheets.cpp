// Sheets and dialogs over the wide home as the keyboard and the mouse meet
// them: a sheet gives the keyboard to its first control or to the one its
// content chose, so that its list takes the arrows, Enter and Space; Enter
// chooses the focused button of a choice dialog as Space does; a click on
// the dimmed window behind a sheet closes it, as Esc does; a dialog takes
// the keyboard back when the window behind it is activated.
#include "core/card_list.h"
#include "core/navigation.h"
#include "core/widgets.h"
#include "habits/habits_support.h"
#include "payroll/sector_agreement.h"
#include "support/fake_platform.h"
#include "support/run_task.h"
#include "support/screens.h"
#include "support/settle.h"
#include "support/test_main.h"
#include "support/wait.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

using kwantel::Json;
using kwantel::Navigator;
using testing::waitForDialog;

namespace {

// The sheet's scrim: the dimmed picture of the window behind it.
QWidget* scrimOf(QDialog* sheet) {
    QWidget* scrim = sheet->findChild<QWidget*>(QStringLiteral("sheetScrim"));
    return scrim && testing::waitFor([scrim] { return scrim->isVisible(); }) ? scrim : nullptr;
}

// Whether the keyboard is on `widget` (or inside it).
bool hasKeyboard(const QWidget* widget) {
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == widget || widget->isAncestorOf(focus));
}

} // namespace

class SheetsTest : public QObject {
    Q_OBJECT
    testing::WideHome wide;

    QDialog* openAccountMenu() {
        QTest::mouseClick(wide.shell()->findChild<QPushButton*>(QStringLiteral("shellAccount")),
                          Qt::LeftButton);
        return waitForDialog(QStringLiteral("accountMenu"));
    }

    QWidget* payrollPage() {
        Navigator* staff = wide.openSection(QStringLiteral("staff"));
        return staff ? staff->base() : nullptr;
    }

    // The keys that choose: a table of one column "key".
    static void enterAndSpace() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }

  private Q_SLOTS:
    void init() { QVERIFY(wide.startInEnglish(QSize(1400, 900))); }
    void cleanup() { wide.stop(); }

    // The account menu gives the keyboard to its first entry; Tab and Enter
    // work from there.
    void sheetFocusesItsFirstControl() {
        QDialog* menu = openAccountMenu();
        QVERIFY(menu);
        auto* first = menu->findChild<QWidget*>(QStringLiteral("menu-account"));
        QVERIFY(first);
        WAIT_VERIFY(hasKeyboard(first));
        QSignalSpy finished(menu, &QDialog::finished);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        WAIT_COMPARE(finished.count(), 1);
    }

    // The account menu's entries take the arrows: Down moves to the next
    // entry that can be chosen (past the business's name), End and Home to
    // the last and first, and Enter or Space chooses the entry that has the
    // keyboard, not the first.
    void accountMenuTakesTheArrows_data() { enterAndSpace(); }
    void accountMenuTakesTheArrows() {
        QFETCH(int, key);
        QDialog* menu = openAccountMenu();
        QVERIFY(menu);
        QList<kwantel::Tile*> entries;
        for (QWidget* w = menu->nextInFocusChain(); w && w != menu; w = w->nextInFocusChain())
            if (auto* tile = qobject_cast<kwantel::Tile*>(w);
                tile && tile->clickable() && !entries.contains(tile))
                entries.append(tile);
        QVERIFY(entries.size() >= 4);
        QCOMPARE(entries.first()->objectName(), QStringLiteral("menu-account"));
        WAIT_VERIFY(hasKeyboard(entries.first()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QVERIFY(hasKeyboard(entries.last()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(hasKeyboard(entries.last()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        QVERIFY(hasKeyboard(entries.first()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QVERIFY(hasKeyboard(entries.first()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(hasKeyboard(entries.at(1)));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(hasKeyboard(entries.at(2)));
        QSignalSpy first(entries.first(), &kwantel::Tile::clicked);
        QSignalSpy third(entries.at(2), &kwantel::Tile::clicked);
        QSignalSpy finished(menu, &QDialog::finished);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(third.count(), 1);
        QCOMPARE(first.count(), 0);
        WAIT_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
    }

    // A click on the dimmed window behind a dialog makes the window manager
    // activate that window, which the dialog blocks: the dialog takes the
    // keyboard back, so that Esc (and typing) reach it.
    void dialogTakesTheKeyboardBack() {
        QDialog* menu = openAccountMenu();
        QVERIFY(menu);
        auto* signOut = menu->findChild<kwantel::Tile*>(QStringLiteral("menu-signout"));
        QVERIFY(signOut);
        Q_EMIT signOut->clicked();
        QDialog* dialog = waitForDialog(QStringLiteral("signOutDialog"));
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog, testing::waitBudget()));
        QSignalSpy finished(dialog, &QDialog::finished);
        testing::EventCount activations(QEvent::WindowActivate);
        wide.window->installEventFilter(&activations);
        wide.window->activateWindow();
        // A window manager may keep the keyboard with the dialog itself; the
        // offscreen platform activates the window as asked.
        const bool activated = testing::waitFor([&activations] { return activations.count > 0; });
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QVERIFY(activated);
        WAIT_COMPARE(QApplication::activeWindow(), dialog);
        QVERIFY(hasKeyboard(dialog));
        // A key from the desktop goes to the window that has the keyboard.
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
        WAIT_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
        QVERIFY(wide.home);
    }

    // "Choose the month": the list has the keyboard; the arrows move in it
    // and Enter chooses, as does Space.
    void monthListTakesTheKeys_data() { enterAndSpace(); }
    void monthListTakesTheKeys() {
        QFETCH(int, key);
        QWidget* payroll = payrollPage();
        QVERIFY(payroll);
        auto* calculate = payroll->findChild<QPushButton*>(QStringLiteral("calculateMonth"));
        QVERIFY(calculate);
        WAIT_VERIFY(calculate->isEnabled());
        calculate->click();
        QDialog* sheet = waitForDialog(QStringLiteral("monthSheet"));
        QVERIFY(sheet);
        QSignalSpy finished(sheet, &QDialog::finished);
        auto* list = sheet->findChild<QListWidget*>(QStringLiteral("monthList"));
        WAIT_VERIFY(hasKeyboard(list));
        const int before = list->currentRow();
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentRow(), before + 1);
        QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(list->currentRow(), std::max(0, before - 1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        WAIT_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
    }

    // "Choose your sector": the tree has the keyboard; Enter on a sector
    // with variants opens it, on one without chooses it.
    void sectorTreeTakesTheKeys() {
        QWidget* payroll = payrollPage();
        QVERIFY(payroll);
        // The card's "Change" (or "Another sector" while it asks to confirm).
        auto* card = payroll->findChild<kwantel::SectorAgreementCard*>();
        QVERIFY(card);
        WAIT_VERIFY(card->info().has_value() && !card->busy());
        card->choose();
        QDialog* sheet = waitForDialog(QStringLiteral("caoSheet"));
        QVERIFY(sheet);
        QSignalSpy finished(sheet, &QDialog::finished);
        auto* tree = sheet->findChild<QTreeWidget*>(QStringLiteral("caoChoices"));
        WAIT_VERIFY(hasKeyboard(tree));
        QTest::keyClick(tree, Qt::Key_Home);
        QTreeWidgetItem* top = tree->currentItem();
        QVERIFY(top);
        QTest::keyClick(tree, Qt::Key_Down);
        QVERIFY(tree->currentItem() != top);
        // A sector with variants opens on Space and on Enter, and closes again.
        QTreeWidgetItem* parent = nullptr;
        for (int i = 0; i < tree->topLevelItemCount() && !parent; ++i)
            if (tree->topLevelItem(i)->childCount() > 0)
                parent = tree->topLevelItem(i);
        if (parent) {
            tree->setCurrentItem(parent);
            const bool open = parent->isExpanded();
            QTest::keyClick(tree, Qt::Key_Space);
            QCOMPARE(parent->isExpanded(), !open);
            QTest::keyClick(tree, Qt::Key_Return);
            QCOMPARE(parent->isExpanded(), open);
            QCOMPARE(finished.count(), 0);
        }
        QTest::keyClick(tree, Qt::Key_Escape);
        WAIT_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
    }

    // A click on the dimmed window beside the sheet closes it, as Esc does;
    // a click on the sheet itself does not.
    void clickBesideTheSheetClosesIt() {
        QDialog* menu = openAccountMenu();
        QVERIFY(menu);
        QSignalSpy finished(menu, &QDialog::finished);
        QWidget* scrim = scrimOf(menu);
        QVERIFY(scrim);
        // The scrim covers the window, with a hole where the sheet is.
        QCOMPARE(scrim->geometry(), QRect(wide.window->mapToGlobal(QPoint(0, 0)), wide.window->size()));
        const QRect sheetInScrim(menu->geometry().topLeft() - scrim->geometry().topLeft(), menu->size());
        QVERIFY(!scrim->mask().contains(sheetInScrim.center()));
        QVERIFY(scrim->mask().contains(QPoint(20, 20)));
        // The window behind cannot take the click: the sheet blocks it.
        QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(menu->width() / 2, 4));
        QVERIFY(testing::settle());
        QCOMPARE(finished.count(), 0);
        QTest::mouseClick(scrim->windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
        WAIT_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
        // Nothing of the menu was chosen: no page opened.
        QVERIFY(testing::settle());
        QCOMPARE(wide.root->depth(), 0);
    }

    // A sheet that grows stays on the window's bottom edge, and its scrim's
    // hole follows it.
    void sheetStaysOnTheBottomEdge() {
        QDialog* menu = openAccountMenu();
        QVERIFY(menu);
        QWidget* scrim = scrimOf(menu);
        QVERIFY(scrim);
        const int bottom = wide.window->mapToGlobal(QPoint(0, wide.window->height())).y();
        WAIT_COMPARE(menu->geometry().bottom() + 1, bottom);
        menu->resize(menu->width(), menu->height() - 40);
        WAIT_COMPARE(menu->geometry().bottom() + 1, bottom);
        const QRect hole(menu->geometry().topLeft() - scrim->geometry().topLeft(), menu->size());
        WAIT_VERIFY(!scrim->mask().contains(hole.topLeft() + QPoint(2, 2)));
        QVERIFY(scrim->mask().contains(hole.topLeft() + QPoint(2, -4)));
        menu->reject();
    }

    // After "Report sick" and its day, Enter on the focused cause chooses it,
    // as Space does.
    void enterChoosesTheFocusedCause() {
        Navigator* staff = wide.openSection(QStringLiteral("staff"));
        QVERIFY(staff);
        auto* employees = staff->base()->findChild<kwantel::CardList*>(QStringLiteral("employeeList"));
        QVERIFY(employees);
        WAIT_VERIFY(!employees->rows().isEmpty());
        Q_EMIT employees->chosen(0);
        WAIT_COMPARE(staff->depth(), 1);
        QWidget* page = staff->top();
        QPushButton* sick = nullptr;
        WAIT_VERIFY((sick = page->findChild<QPushButton*>(QStringLiteral("reportSick"))) &&
                    sick->isVisible() && sick->isEnabled());
        const QString path =
            kwantel::Api::organizationPath(wide.home->id()) + QStringLiteral("/payroll/sick-cases");
        sick->click();
        // The first sick day is typed (today's date stands there): Enter takes it.
        QDialog* day = waitForDialog(QStringLiteral("dayDialog"));
        QVERIFY(day);
        WAIT_VERIFY(hasKeyboard(day->findChild<QLineEdit*>(QStringLiteral("dayDialogDateEdit"))));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QDialog* cause = waitForDialog(QStringLiteral("causeDialog"));
        QVERIFY(cause);
        QPushButton* accident = testing::buttonWithText(cause, QStringLiteral("Accident at work"));
        QVERIFY(accident);
        QSignalSpy finished(cause, &QDialog::finished);
        accident->setFocus(Qt::TabFocusReason);
        WAIT_VERIFY(accident->hasFocus());
        QTest::keyClick(accident, Qt::Key_Return);
        WAIT_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
        // The case is reported with the cause that had the keyboard.
        auto* messenger = kwantel::Messenger::of(wide.window.get());
        WAIT_COMPARE(messenger->lastText(),
                     QStringLiteral("Sickness saved. Pay is calculated automatically."));
        bool found = false;
        for (const Json& c : testing::runTask(wide.local.api->request(path)))
            found = found || kwantel::json::text(c, "cause") == QLatin1String("WORK_ACCIDENT");
        QVERIFY(found);
    }
};

KWANTEL_TEST(SheetsTest)
#include "test_sheets.moc"
