// How the staff and payroll screens, their dialogs and sheets look in a
// window of the smallest size the program allows (1040x680) and a large one
// (1400x900), in Dutch, English and Arabic: nothing is cut off, squeezed or
// pushed past the window's edge. With KWANTEL_SCREENSHOTS set to a folder
// (and a display, e.g. under Xvfb with a window manager), every scene is
// also written there as a picture of the window with what stands over it,
// "<scene>-<language>-<width>x<height>.png".
#include "core/address_field.h"
#include "core/features.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "core/style.h"
#include "payroll/payroll_page.h"
#include "payroll/run_page.h"
#include "payroll/settings_page.h"
#include "staff/employee_page.h"
#include "staff/employee_simple.h"
#include "staff/hour_approvals.h"
#include "staff/portal_links.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/screens.h"
#include "support/screenshots.h"
#include "support/test_main.h"
#include "support/text_fit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

using kwantel::Json;

namespace {
// Opens the staff and payroll pages with their dialogs against canned service replies and fails
// when a text is cut off or a control or dialog leaves the window. looks() gives the six
// combinations of language and size. A scene test registers its replies first, then for each look
// calls openWindow, puts pages on the navigation stack, measures them with cutOff and ends with
// closeWindow. window, stack and look are shared by these steps, so openWindow has to come before
// anything that measures or takes a picture. shoot also settles the layout, whether or not
// pictures are wanted.
const QString kLooksOrg = QStringLiteral("/organizations/12");

// code is the short form used in picture names and failure messages, while language is what the
// application is switched to. The pointer is not owned: it has to point at text that lives for the
// whole run, as the string literals here do.
struct Look {
    kwantel::AppLanguage language;
    const char* code;
    QSize size;
};

// Three languages times two sizes, with the size changing fastest: nl 1040x680, nl 1400x900, en
// 1040x680 and so on, six in all.
QList<Look> looks() {
    QList<Look> out;
    for (const auto& [language, code] :
         {std::pair{kwantel::AppLanguage::nl, "nl"}, std::pair{kwantel::AppLanguage::en, "en"},
          std::pair{kwantel::AppLanguage::ar, "ar"}})
        for (const QSize size : {QSize(1040, 680), QSize(1400, 900)})
            out.append({language, code, size});
    return out;
}

// Settles layouts that wrap text over a few passes.
void settleLayout() {
    // The height of a wrapped text depends on its width, so handling one layout event can post the
    // next. The fixed count also ends the loop when something keeps posting events, such as an
    // animation.
    for (int pass = 0; pass < 5; ++pass)
        QCoreApplication::processEvents();
}

// Why `widget` (and each visible control in it) does not show whole: a text
// that does not (support/text_fit.h), a control outside `within`. Empty when
// everything shows.
QStringList cutOff(QWidget* widget, const QRect& within) {
    // The text check runs whatever `within` is, so a caller that passes no rectangle still learns
    // about texts that are cut off.
    QStringList faults = testing::textFaults(widget);
    // A default QRect() is invalid and means "texts only". Scrolling pages are measured that way,
    // as their controls may rightly lie below the window's edge until scrolled to.
    if (!within.isValid())
        return faults;
    for (QWidget* w : widget->findChildren<QWidget*>()) {
        // isVisibleTo asks whether the control would show along with `widget`. A hidden control
        // can hold a stale position, and one without width takes no room, so neither is measured.
        if (!w->isVisibleTo(widget) || w->width() == 0)
            continue;
        // Screen coordinates, because a dialog is a window of its own and shares no parent
        // coordinates with the rectangle it is held against.
        const QRect global(w->mapToGlobal(QPoint(0, 0)), w->size());
        // Only buttons (check boxes included) and line edits are held to the rectangle, and the
        // whole control has to be inside. With a window at x 0 and 1040 wide, a button at x 1000
        // that is 60 wide ends at 1059 and is reported.
        if ((qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w)) && !within.contains(global))
            faults << testing::textfit::nameOf(w) + QStringLiteral(" lies outside the window");
    }
    return faults;
}
} // namespace

// Qt Test runs the private slots as tests, with init before and cleanup after each one; the
// methods above the slots are helpers and are not run by themselves. The bench base supplies the
// service that takes the canned replies and the api the pages are built with.
class StaffLooksTest : public QObject, public testing::ScreenBench {
    Q_OBJECT
    std::unique_ptr<QWidget> window;
    // Owned by window through Qt's parent link, so it dangles after closeWindow until the next
    // openWindow sets it again.
    kwantel::Navigator* stack = nullptr;
    // The look openWindow was last given; shoot builds its file names from it.
    Look look;

    // A window of the look's size holding a navigation stack, in the look's
    // language and direction.
    void openWindow(const Look& l) {
        look = l;
        kwantel::applyStyle(*qApp);
        // Language and direction are set before any widget is built, so the window and its pages
        // are made under them from the start. Both hold for the whole application, which is why
        // closeWindow has to put them back.
        kwantel::l10n::appLanguage().set(l.language);
        QGuiApplication::setLayoutDirection(kwantel::l10n::rightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        // Assigning a new window also deletes one that is still open, together with its pages.
        window = std::make_unique<QWidget>();
        window->setObjectName(QStringLiteral("looksWindow"));
        auto* layout = new QVBoxLayout(window.get());
        // Without margins the stack gets the full size of the window, so a page is measured at the
        // size of the look and not a little less.
        layout->setContentsMargins(0, 0, 0, 0);
        stack = new kwantel::Navigator(window.get());
        // An empty page lies at the bottom of the stack. Tests go back to it between pages, and
        // the hours sheet is opened from it.
        stack->setBase(new QWidget);
        layout->addWidget(stack);
        // No pointer is kept: the window is its parent and deletes it.
        new kwantel::Messenger(window.get());
        window->resize(l.size);
        window->show();
        // Positions on the screen are only reliable once the window system has shown the window,
        // and the checks compare such positions.
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), testing::waitBudget()));
        settleLayout();
    }
    void closeWindow() {
        // The window goes first, so no page is still alive when language and direction change.
        // Resetting an empty pointer does nothing, so a second call, from cleanup after a test's
        // own, does no harm.
        window.reset();
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
    // The area inside the window's frame, in screen coordinates, taken afresh at each call. It
    // needs an open window.
    QRect windowRect() const { return QRect(window->mapToGlobal(QPoint(0, 0)), window->size()); }

    // `top` is the dialog or sheet that should be in the picture; leave it out for a plain page.
    // It is only waited for when a picture is really taken.
    void shoot(const QString& scene, QWidget* top = nullptr) {
        // Done before the folder is looked at, so a check that follows shoot sees the same settled
        // layout with and without pictures.
        settleLayout();
        const QString dir = qEnvironmentVariable("KWANTEL_SCREENSHOTS");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        // The first arg call fills %1 to %3 at once, and the next two fill the lowest marks left,
        // %4 and %5. The scene "button-row" in Arabic at the small size becomes
        // "button-row-ar-1040x680.png" in the folder.
        const QString file = QStringLiteral("%1/%2-%3-%4x%5.png")
                                 .arg(dir, scene, QLatin1String(look.code))
                                 .arg(look.size.width())
                                 .arg(look.size.height());
        // The window with what stands over it (a dialog is a window of its
        // own), once a dialog is on the screen.
        if (top)
            (void)QTest::qWaitForWindowExposed(top, testing::waitBudget());
        testing::pictureOf(window.get()).save(file);
    }

  private Q_SLOTS:
    void init() {
        // Put in place before the bench and the pages, as the wizard later takes its photo from
        // the fake picker.
        testing::installFakePlatform();
        openBench({400, 300});
    }
    void cleanup() {
        // A failed check returns from the test before its own closeWindow, so the window is closed
        // here too. It goes before the bench, because its pages were built with the bench's api.
        closeWindow();
        closeBench();
    }

    // Chips and buttons standing in one row of the Arabic interface are one
    // height, whatever script their text is in (an amount or "PDF" beside an
    // Arabic word).
    void buttonsOfARowAreOneHeight() {
        openWindow({kwantel::AppLanguage::ar, "ar", {1040, 680}});
        auto* page = new kwantel::Page;
        auto* column = page->body();
        const QStringList texts{QStringLiteral("PDF"), QStringLiteral("حفظ"), QStringLiteral("€ 1.234,56"),
                                QStringLiteral("Opslaan"), QStringLiteral("تصدير CSV")};
        QList<QList<QPushButton*>> rows;
        // The role is set before the button is first shown, since a style sheet that selects on a
        // property reads it when the widget is polished.
        for (const char* role : {"primary", "outlined", "tonal", "text", "filterChip", "segment", "danger"}) {
            auto* row = new QHBoxLayout;
            QList<QPushButton*> buttons;
            for (const QString& text : texts) {
                auto* button = new QPushButton(text, page);
                button->setProperty("role", QString::fromLatin1(role));
                row->addWidget(button);
                buttons << button;
            }
            // The stretch takes the spare width, so the buttons keep the width their text asks
            // for.
            row->addStretch(1);
            column->addLayout(row);
            rows << buttons;
        }
        // Takes the spare height below the last row, so the rows are not spread over the page.
        column->addStretch(1);
        stack->show(page);
        settleLayout();
        // Each button is compared with the first of its own row. Rows of different roles may
        // differ, so a chip need not be as tall as a primary button.
        for (const QList<QPushButton*>& buttons : rows) {
            // All heights of the row are gathered before the first comparison, so a failure names
            // the role and lists each text with its height, not just the pair that differs.
            QStringList heights;
            for (QPushButton* b : buttons)
                heights << QStringLiteral("%1 %2").arg(b->text()).arg(b->height());
            for (QPushButton* b : buttons)
                QVERIFY2(b->height() == buttons.first()->height(),
                         qPrintable(buttons.first()->property("role").toString() + QStringLiteral(": ") +
                                    heights.join(QStringLiteral(", "))));
        }
        shoot(QStringLiteral("button-row"));
    }

    // The "Adjust hours" dialog: its labels, the refusal and both buttons
    // show whole, in every language and at both sizes.
    void adjustHoursDialogShowsWhole() {
        // One waiting entry of 450 minutes (7.5 hours) beside 480 minutes (8 hours) already there.
        // Registered once, it answers the page in all six looks.
        service->onJson("GET", kLooksOrg + "/staff/hour-submissions",
                        Json{{"pending", 1},
                             {"submissions", Json::array({Json{{"id", "hs-1"},
                                                               {"full_name", "Lotte Bakker"},
                                                               {"minutes", 450},
                                                               {"period_kind", "DAY"},
                                                               {"from_date", "2026-03-02"},
                                                               {"note", "Langer gebleven"},
                                                               {"existingMinutes", 480},
                                                               {"status", "SUBMITTED"}}})}});
        for (const Look& l : looks()) {
            openWindow(l);
            auto* page = new kwantel::HourApprovalsPage(*api, QStringLiteral("12"));
            stack->show(page);
            // The button appears only after the list has been fetched and built, so this waits for
            // the loaded page.
            WAIT_VERIFY(page->findChild<QPushButton*>("adjustHours"));
            shoot(QStringLiteral("approvals"));
            page->findChild<QPushButton*>("adjustHours")->click();
            QDialog* d = testing::waitForDialog(QStringLiteral("decisionDialog"));
            QVERIFY(d);
            // "acht" is Dutch for eight, a word and not a number. Confirming it brings up the
            // refusal, so the dialog is measured with its extra line of text.
            d->findChild<QLineEdit*>("decisionHours")->setText(QStringLiteral("acht"));
            d->findChild<QPushButton*>("decisionConfirm")->click();
            settleLayout();
            // Without this check the dialog could pass while measured in its shorter form, without
            // the refusal.
            QVERIFY(d->findChild<QLabel*>("decisionError")->isVisible());
            // The dialog is held against the main window's rectangle, so its buttons have to lie
            // over that window and not merely on the screen.
            const QStringList faults = cutOff(d, windowRect());
            QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 %2x%3: %4")
                                                      .arg(QLatin1String(l.code))
                                                      .arg(l.size.width())
                                                      .arg(l.size.height())
                                                      .arg(faults.join(QStringLiteral(", ")))));
            shoot(QStringLiteral("adjust-hours"), d);
            d->reject();
            // The dialog has to be gone before closeWindow deletes the window under it, and before
            // the next look waits for a dialog of the same name.
            WAIT_VERIFY(!QApplication::activeModalWidget());
            closeWindow();
        }
    }

    // The hours sheet keeps "Save" inside the window when it grows: after
    // the net amount's note, and with the typed day of "Another day".
    void hoursSheetKeepsSaveInTheWindow() {
        // The answer is fixed whatever is sent: 1800 minutes is 30 hours, and 30000 cents matches
        // the 300,00 typed in the net dialog below.
        service->onJson(
            "POST", kLooksOrg + "/payroll/net-to-hours",
            Json{{"minutes", 1800}, {"netCents", 30000}, {"hourlyCents", 1406}, {"differenceCents", 12}});
        for (const Look& l : looks()) {
            openWindow(l);
            kwantel::FeatureContext context;
            context.api = api.get();
            context.organizationId = QStringLiteral("12");
            // The employee travels as JSON text inside the options, not as an object.
            context.options.insert(
                QStringLiteral("employee"),
                QStringLiteral(R"({"id":7,"full_name":"Lotte Bakker","start_on":"2024-03-01"})"));
            // Stays empty while the sheet is open. It is filled when the sheet ends, also when it
            // is dismissed, so has_value tells that the coroutine is through.
            std::optional<QVariant> result;
            // The context is passed by value so that the coroutine keeps its own copy while it is
            // suspended. `out` is a bare pointer to a local of this pass, which therefore has to
            // outlive the coroutine's last step.
            const auto open = [](QWidget* from, kwantel::FeatureContext c,
                                 std::optional<QVariant>* out) -> kwantel::Task<> {
                *out = co_await kwantel::features::openForResult(from, QStringLiteral("hoursEntry"), c);
            };
            // Returns as soon as the coroutine suspends with the sheet open, so the test can go on
            // and work the sheet.
            open(stack->base(), context, &result);
            QDialog* sheet = testing::waitForDialog(QStringLiteral("hoursEntrySheet"));
            QVERIFY(sheet);
            settleLayout();
            shoot(QStringLiteral("hours-sheet"), sheet);
            sheet->findChild<QPushButton*>("hoursOption5")->click(); // another month
            settleLayout();
            // The handler has to be in place before the click on hoursFromNet that brings the
            // dialog up. It types the amount with a decimal comma and asks for the hours, which
            // sends the request answered above.
            testing::whenDialog(this, "netDialog", [this](QDialog* d) {
                d->findChild<QLineEdit*>("netAmount")->setText(QStringLiteral("300,00"));
                shoot(QStringLiteral("net-dialog"), d);
                d->findChild<QPushButton*>("netWorkOut")->click();
            });
            sheet->findChild<QPushButton*>("hoursFromNet")->click();
            // The note shows once the answer is in, and it makes the sheet taller; measuring
            // earlier would miss the growth.
            WAIT_VERIFY(sheet->findChild<QLabel*>("hoursNetNote")->isVisible());
            settleLayout();
            // Only texts are checked here. The place of the sheet and of its Save button is
            // checked separately below.
            QStringList faults = cutOff(sheet, QRect());
            // The sheet stands inside the window, its Save in sight.
            QVERIFY2(windowRect().contains(QRect(sheet->mapToGlobal(QPoint(0, 0)), sheet->size())),
                     qPrintable(QStringLiteral("%1 %2: the sheet goes past the window")
                                    .arg(QLatin1String(l.code))
                                    .arg(l.size.width())));
            auto* save = sheet->findChild<QPushButton*>("hoursSave");
            // Save lies inside the sheet and the sheet inside the window, so Save lies inside the
            // window as well.
            QVERIFY(QRect(sheet->mapToGlobal(QPoint(0, 0)), sheet->size())
                        .contains(QRect(save->mapToGlobal(QPoint(0, 0)), save->size())));
            QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 %2: %3")
                                                      .arg(QLatin1String(l.code))
                                                      .arg(l.size.width())
                                                      .arg(faults.join(QStringLiteral(", ")))));
            shoot(QStringLiteral("hours-sheet-net"), sheet);
            // Another choice changes the form once more, so place and texts are checked again for
            // the new shape.
            sheet->findChild<QPushButton*>("hoursOption1")->click(); // another day
            settleLayout();
            QVERIFY(windowRect().contains(QRect(sheet->mapToGlobal(QPoint(0, 0)), sheet->size())));
            faults = cutOff(sheet, QRect());
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(", "))));
            shoot(QStringLiteral("hours-sheet-day"), sheet);
            // Typed hours: Esc asks first, and the question fits.
            QTest::keyClicks(sheet->findChild<QLineEdit*>("hoursField"), QStringLiteral("8"));
            // Esc goes to the sheet as a real key press, with "8" typed just before, so it meets
            // the question about unsaved hours.
            QTest::keyClick(sheet, Qt::Key_Escape);
            QDialog* ask = testing::waitForDialog(QStringLiteral("discardDialog"));
            QVERIFY(ask);
            settleLayout();
            faults = cutOff(ask, windowRect());
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(", "))));
            shoot(QStringLiteral("discard-ask"), ask);
            // Rejecting the question keeps the sheet, which then is the active modal window again.
            ask->reject();
            WAIT_VERIFY(QApplication::activeModalWidget() == sheet);
            // Called directly and not through Esc, this ends the sheet without the question.
            sheet->reject();
            // The coroutine writes through the address of `result`, so the pass may not end before
            // it has done so.
            WAIT_VERIFY(result.has_value());
            closeWindow();
        }
    }

    // The wizard's three steps, the employee page with its payroll-tax part
    // open, and the payroll screens: pictures, and nothing squeezed.
    void screensShowWhole() {
        // The replies for all pages of this test are registered once, before the loop. Null values
        // and empty lists stand for things not filled in yet, so those pages are measured in their
        // unfilled state.
        service->onJson("GET", kLooksOrg + "/staff/identity-scan/status", {{"enabled", true}});
        service->onJson("GET", kLooksOrg + "/staff/settings", {{"work_address", nullptr}});
        service->onJson("GET", kLooksOrg + "/payroll/cao",
                        {{"id", "SECTOR_PENDING"},
                         {"pendingName", "Schoonmaak- en Glazenwassersbedrijf"},
                         {"confirmNeeded", true},
                         {"priorExperience", true},
                         {"jobs", Json::array({Json{{"name", "Kok"}, {"en", "Cook"}, {"ar", "طاهٍ"}}})}});
        // 1406 cents is 14.06 an hour; the wizard's last step is given a wage of 3, well below it.
        service->onJson("GET", kLooksOrg + "/payroll/cao/minimum", {{"minimumCents", 1406}});
        service->onJson("GET", kLooksOrg + "/staff/employees",
                        Json::array({Json{{"id", "e-1"},
                                          {"full_name", "Lotte Bakker"},
                                          {"job_title", "Bakker"},
                                          {"hourly_wage_cents", 1650},
                                          {"status", "ACTIVE"}}}));
        service->onJson(
            "GET", kLooksOrg + "/payroll/runs",
            Json::array({Json{
                {"id", "r1"}, {"status", "DRAFT"}, {"totals", {{"month", "2026-11"}, {"net", 412345}}}}}));
        service->onJson("GET", kLooksOrg + "/payroll/settings", Json{{"wage_tax_number", nullptr}});
        service->onJson("GET", kLooksOrg + "/staff/hour-submissions", Json{{"pending", 2}});
        service->onJson("GET", kLooksOrg + "/payroll/employees/e-1/slips", Json::array());
        service->onJson("GET", kLooksOrg + "/staff/employees/e-1/payslips", Json::array());
        service->onJson("GET", kLooksOrg + "/payroll/sick-cases", Json::array());
        service->onJson("GET", kLooksOrg + "/payroll/holiday-hours", Json::array());
        service->onJson("GET", kLooksOrg + "/payroll/allowances", Json::array());
        // Handed to the page directly, not fetched. Its id has to stay "e-1", as the replies for
        // slips and payslips are registered under that id.
        const Json employee{{"id", "e-1"},
                            {"full_name", "Lotte Bakker"},
                            {"job_title", "Bakker"},
                            {"hourly_wage_cents", 1650},
                            {"status", "ACTIVE"},
                            {"start_on", "2024-03-01"},
                            {"term_type", "INDEFINITE"},
                            {"employment_type", "PART_TIME"},
                            {"has_bsn", true}};
        for (const Look& l : looks()) {
            openWindow(l);
            auto* wizard = new kwantel::SimpleAddEmployeePage(*api, QStringLiteral("12"));
            stack->show(wizard);
            // Waits until the requests made on opening are answered, so the page is measured with
            // its final content.
            WAIT_VERIFY(testing::noRequestUnderWay(*api));
            // One image is queued in each pass, for the click on idFront below.
            testing::picker().images.append(QByteArray("\xFF\xD8\xFF\xE0 photo"));
            shoot(QStringLiteral("wizard-identity"));
            QStringList faults = cutOff(wizard, QRect());
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(", "))));
            wizard->findChild<QLineEdit*>("employeeName")->setText(QStringLiteral("Sanne de Wit"));
            wizard->setBirthDate(QDate(2000, 5, 1));
            wizard->findChild<QPushButton*>("idFront")->click();
            // Name, birth date and photo together complete the first step; the wait gives the
            // picked photo time to arrive before moving on.
            WAIT_VERIFY(wizard->findChild<QPushButton*>("wizardAction")->isEnabled());
            wizard->next();
            // Nine characters but with a letter at the end, so the picture shows the step holding
            // a number that cannot be right.
            wizard->findChild<QLineEdit*>("bsn")->setText(QStringLiteral("12345678a"));
            shoot(QStringLiteral("wizard-bsn"));
            // A number that passes the eleven test for a BSN: 9+8+7+12+10+8+9+6-3 = 66, which is 6
            // times 11. Another number put here has to pass it too.
            wizard->findChild<QLineEdit*>("bsn")->setText(QStringLiteral("111222333"));
            wizard->findChild<kwantel::AddressField*>("homeAddress")
                ->set(QStringLiteral("Oudegracht 5, Utrecht"));
            wizard->next();
            // The name has to match a job in the reply registered above, which offers only "Kok".
            wizard->chooseJob(QStringLiteral("Kok"));
            // A week has 168 hours, so 200 cannot be right. With the low wage below, the step is
            // measured while holding values that do not fit.
            wizard->findChild<QLineEdit*>("weeklyHours")->setText(QStringLiteral("200"));
            // Ticked before the wage is typed, as the wage belongs to paying more than the
            // minimum.
            wizard->findChild<QCheckBox*>("payMore")->setChecked(true);
            wizard->findChild<QLineEdit*>("hourlyWage")->setText(QStringLiteral("3"));
            WAIT_VERIFY(testing::noRequestUnderWay(*api));
            shoot(QStringLiteral("wizard-work"));
            // The step is longer than the small window, so a second picture is taken with its end
            // scrolled into view.
            wizard->findChild<QScrollArea*>()->ensureWidgetVisible(
                wizard->findChild<QPushButton*>("wizardAction"));
            shoot(QStringLiteral("wizard-work-end"));
            faults = cutOff(wizard, QRect());
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(", "))));
            // One step back for each of the wizard's three steps, which brings the stack to its
            // empty base again.
            stack->back();
            stack->back();
            stack->back();

            auto* page = new kwantel::EmployeePage(*api, QStringLiteral("12"), employee, true);
            stack->show(page);
            WAIT_VERIFY(testing::noRequestUnderWay(*api));
            // The payroll-tax part starts folded; opened, it adds the fields that are measured
            // below.
            page->findChild<QAbstractButton*>("taxExpand")->click();
            settleLayout();
            shoot(QStringLiteral("employee"));
            page->findChild<QScrollArea*>()->ensureWidgetVisible(page->findChild<QPushButton*>("taxSave"));
            shoot(QStringLiteral("employee-tax"));
            faults = cutOff(page, QRect());
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(", "))));
            page->findChild<QPushButton*>("reportSick")->click();
            QDialog* day = testing::waitForDialog(QStringLiteral("dayDialog"));
            QVERIFY(day);
            faults = cutOff(day, windowRect());
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(", "))));
            shoot(QStringLiteral("sick-day"), day);
            // Dismissed and not confirmed: no reply for reporting sick is registered in this test.
            day->reject();
            WAIT_VERIFY(!QApplication::activeModalWidget());
            stack->back();

            // This page takes the organization as an object with a numeric id and a role, where
            // the other pages take the id as text.
            auto* overview = new kwantel::PayrollPage(*api, Json{{"id", 12}, {"role", "OWNER"}});
            stack->show(overview);
            WAIT_VERIFY(testing::noRequestUnderWay(*api));
            shoot(QStringLiteral("payroll"));
            faults = cutOff(overview, QRect());
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(", "))));
            overview->findChild<QPushButton*>("calculateMonth")->click();
            QDialog* months = testing::waitForDialog(QStringLiteral("monthSheet"));
            QVERIFY(months);
            QVERIFY(windowRect().contains(QRect(months->mapToGlobal(QPoint(0, 0)), months->size())));
            shoot(QStringLiteral("month-sheet"), months);
            months->reject();
            WAIT_VERIFY(!QApplication::activeModalWidget());
            stack->back();
            closeWindow();
        }
    }

    // The pay month, its dialogs, the settings with the allowance dialog and
    // the dialogs of an employee's link and extras.
    void payrollDialogsShowWhole() {
        // The amounts are in cents and agree with each other: 474727 gross less 42725 wage tax
        // plus 5040 travel is 437042 net. Change one and the others should follow, so that the
        // pictures stay believable.
        Json run{{"id", "r1"},
                 {"status", "POSTED"},
                 {"totals",
                  {{"month", "2026-11"},
                   {"gross", 474727},
                   {"holidayPaid", 0},
                   {"wageTax", 42725},
                   {"travel", 5040},
                   {"net", 437042},
                   {"awf", 12532},
                   {"aof", 29812},
                   {"whk", 11868},
                   {"wko", 2373},
                   {"zvw", 28958},
                   {"holidayAccrued", 37978}}},
                 {"slips", Json::array({Json{{"id", "s1"},
                                             {"full_name", "Lotte Bakker"},
                                             {"snapshot", {{"hours", "140.75"}}},
                                             {"gross_cents", 232237},
                                             {"net_cents", 216376}}})}};
        service->onJson("GET", kLooksOrg + "/payroll/runs/r1", run);
        service->onJson("GET", kLooksOrg + "/payroll/allowances",
                        Json::array({Json{{"id", "al-1"},
                                          {"name", "Ploegentoeslag"},
                                          {"kind", "PER_HOUR_PERCENT"},
                                          {"value", 1000},
                                          {"active", true}}}));
        service->onJson("GET", kLooksOrg + "/payroll/cao", Json{{"id", "HORECA_2025_2026"}});
        // The first month the chooser offers.
        service->onJson("GET", kLooksOrg + "/payroll/inputs/" + kwantel::payroll::monthChoices().first(),
                        Json::array());
        // Answers the linkSend click further down, after which the linkResult dialog appears.
        service->onJson("POST", kLooksOrg + "/staff/employees/e-1/portal-invite", Json{{"mailed", false}});
        for (const Look& l : looks()) {
            openWindow(l);
            auto* runPage =
                new kwantel::PayrollRunPage(*api, QStringLiteral("12"), QStringLiteral("r1"), true);
            stack->show(runPage);
            // The button depends on the loaded run, whose status is POSTED, so finding it also
            // means that the page has its content.
            WAIT_VERIFY(runPage->findChild<QPushButton*>("reverseRun"));
            shoot(QStringLiteral("run"));
            QStringList faults = cutOff(runPage, QRect());
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(", "))));
            runPage->findChild<QPushButton*>("reverseRun")->click();
            QDialog* reverse = testing::waitForDialog(QStringLiteral("reverseDialog"));
            QVERIFY(reverse);
            faults = cutOff(reverse, windowRect());
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(", "))));
            shoot(QStringLiteral("reverse"), reverse);
            // The run is left as it is, since no reply for reversing is registered.
            reverse->reject();
            WAIT_VERIFY(!QApplication::activeModalWidget());
            stack->back();

            auto* settings = new kwantel::PayrollSettingsPage(
                *api, QStringLiteral("12"), Json{{"whk_bp", 177}, {"travel_rate_cents", 21}});
            stack->show(settings);
            WAIT_VERIFY(testing::noRequestUnderWay(*api));
            shoot(QStringLiteral("settings"));
            faults = cutOff(settings, QRect());
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(", "))));
            settings->findChild<QPushButton*>("addAllowance")->click();
            QDialog* allowance = testing::waitForDialog(QStringLiteral("allowanceDialog"));
            QVERIFY(allowance);
            // "twaalf" is Dutch for twelve, again a word where a number belongs. Saving it keeps
            // the dialog open, and it is measured in that state.
            allowance->findChild<QLineEdit*>("allowanceValue")->setText(QStringLiteral("twaalf"));
            allowance->findChild<QPushButton*>("allowanceSave")->click();
            settleLayout();
            faults = cutOff(allowance, windowRect());
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(", "))));
            shoot(QStringLiteral("allowance"), allowance);
            allowance->reject();
            WAIT_VERIFY(!QApplication::activeModalWidget());
            stack->back();

            // This employee has no job title, wage or contract fields, so the page is also shown
            // with little known about a person.
            auto* page = new kwantel::EmployeePage(*api, QStringLiteral("12"),
                                                   Json{{"id", "e-1"},
                                                        {"full_name", "Lotte Bakker"},
                                                        {"status", "ACTIVE"},
                                                        {"start_on", "2024-03-01"}},
                                                   true);
            stack->show(page);
            WAIT_VERIFY(testing::noRequestUnderWay(*api));
            // Set up before the click on employeeInvite. The question is measured inside the
            // handler, because pressing linkSend closes it and leads on to the result.
            testing::whenDialog(this, "linkDialog", [this](QDialog* d) {
                const QStringList faults = cutOff(d, windowRect());
                QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(", "))));
                shoot(QStringLiteral("link-ask"), d);
                d->findChild<QPushButton*>("linkSend")->click();
            });
            page->findChild<QPushButton*>("employeeInvite")->click();
            QDialog* result = testing::waitForDialog(QStringLiteral("linkResult"));
            QVERIFY(result);
            faults = cutOff(result, windowRect());
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(", "))));
            shoot(QStringLiteral("link-result"), result);
            result->findChild<QPushButton*>("linkDone")->click();
            WAIT_VERIFY(!QApplication::activeModalWidget());
            // Picks the first month in the list, the same one whose inputs reply was registered
            // with monthChoices().first(). Another row would ask for a month without a reply.
            testing::whenDialog(this, "monthSheet", [](QDialog* d) {
                auto* list = d->findChild<QListWidget*>("monthList");
                // The signal is sent by hand because choosing a row from code does not emit
                // itemClicked.
                Q_EMIT list->itemClicked(list->item(0));
            });
            page->findChild<QPushButton*>("employeeExtras")->click();
            QDialog* extras = testing::waitForDialog(QStringLiteral("extrasDialog"));
            QVERIFY(extras);
            faults = cutOff(extras, windowRect());
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(", "))));
            shoot(QStringLiteral("extras"), extras);
            extras->reject();
            WAIT_VERIFY(!QApplication::activeModalWidget());
            stack->back();
            // An employee whose recorded end is still to come: its last
            // working day on the card.
            auto* leaving = new kwantel::EmployeePage(
                *api, QStringLiteral("12"),
                Json{{"id", "e-1"},
                     {"full_name", "Lotte Bakker"},
                     {"status", "ENDED"},
                     {"start_on", "2024-03-01"},
                     {"end_on", QDate::currentDate().addDays(13).toString(Qt::ISODate).toStdString()}},
                true);
            // The end date is counted from today, 13 days ahead, so it is still to come whenever
            // the test runs; a fixed date would pass some day and change what the card shows.
            stack->show(leaving);
            WAIT_VERIFY(testing::noRequestUnderWay(*api));
            settleLayout();
            // Only the card is measured, and against the window itself, so its buttons have to be
            // in sight without scrolling.
            faults = cutOff(leaving->findChild<QWidget*>("employeeCard"), windowRect());
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(", "))));
            shoot(QStringLiteral("employee-leaving"));
            stack->back();
            closeWindow();
        }
    }
};

// The class with Q_OBJECT is declared in a .cpp, so the moc output included below has to stay, or
// its meta-object is missing at link time.
KWANTEL_TEST(StaffLooksTest)

#include "test_staff_looks.moc"
