// The payroll screens against the scripted fake service: what they show,
// what they send, and how they behave while a request is under way.
#include "bank_vat/bank_vat_support.h"
#include "core/api.h"
#include "core/card_list.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "documents/document_viewer.h"
#include "payroll/filing_guide.h"
#include "payroll/hirers.h"
#include "payroll/payroll_page.h"
#include "payroll/run_page.h"
#include "payroll/sector_agreement.h"
#include "payroll/settings_page.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/screens.h"
#include "support/screenshots.h"
#include "support/test_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <QToolButton>
#include <list>

using kwantel::Json;

namespace {
// Opens the payroll pages on the bench's navigator, clicks through them, and compares the widgets
// with the requests the fake service recorded. A test scripts the answers first, then builds and
// shows the page, then waits for a widget, a request count or a closed page, because answers
// arrive through the event loop. Several answers scripted for one route are used in order, and the
// last one keeps serving. The bench and the messenger are made anew for each test; the records of
// pushed pages outlive them. The 101 in this path must match the organization id given to the
// pages.
const QString kOrg = QStringLiteral("/organizations/101");

// Builds a run as the list needs it, without slips. The totals come in by value and the month is
// written last, so a month among the passed figures would be overwritten and the caller's object
// stays as it was.
Json run(const char* id, const char* status, const char* month, Json totals = Json::object()) {
    totals["month"] = month;
    return Json{{"id", id}, {"status", status}, {"totals", totals}};
}

// The figures fit together: gross 300000 less wage tax 27000 is net 273000, which is also the two
// slips of 136500. The premiums add up to 3050 and show as € 30,50. Holiday pay paid out is 0 and
// travel is absent, so tests can check that both rows stay away.
Json fullRun(const char* status) {
    Json r = run("r1", status, "2026-03",
                 Json{{"gross", 300000},
                      {"wageTax", 27000},
                      {"net", 273000},
                      {"awf", 1000},
                      {"aof", 2000},
                      {"wko", 50},
                      {"holidayPaid", 0},
                      {"holidayAccrued", 24000}});
    // The order matters: the payslip test opens the first row and expects s1 of A. de Vries.
    r["slips"] = Json::array({Json{{"id", "s1"},
                                   {"full_name", "A. de Vries"},
                                   {"snapshot", {{"hours", "80.00"}}},
                                   {"gross_cents", 150000},
                                   {"net_cents", 136500}},
                              Json{{"id", "s2"},
                                   {"full_name", "Lotte Bakker"},
                                   {"snapshot", {{"hours", "92.50"}}},
                                   {"gross_cents", 150000},
                                   {"net_cents", 136500}}});
    return r;
}

// Removes the invisible marks that isolate text direction (U+2066 to U+2069), so that expected
// texts can be written as they look on screen.
QString plainText(QString text) {
    for (QChar c : {QChar(0x2066), QChar(0x2067), QChar(0x2068), QChar(0x2069)})
        text.remove(c);
    return text;
}

// Waits until a descendant with this name and type is visible. When time runs out it gives the
// result of the last lookup: null if there is no such widget, but still the widget if it exists
// and is hidden.
template <typename T> T* waitFor(QWidget* root, const QString& name) {
    T* found = nullptr;
    [[maybe_unused]] const bool shown = testing::waitFor([&] {
        // Looked up again on every round, because a page may replace its widgets while it loads
        // and a pointer from an earlier round could be gone.
        found = root->findChild<T*>(name);
        return found && found->isVisible();
    });
    return found;
}

// Dialog buttons without an object name are found by their exact text, so the match depends on the
// wording and on the app language. Gives null when no button carries the text.
QPushButton* buttonIn(QWidget* dialog, const QString& text) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}
} // namespace

// Qt Test runs all the slots on one object, so fields carry over from test to test; init()
// therefore sets up the bench and the messenger again before each of them.
class PayrollScreensTest : public QObject, public testing::ScreenBench {
    Q_OBJECT
    kwantel::Messenger* messenger = nullptr;
    // Outlive each test and the test object: a page still open is closed
    // after the bench goes, and its opener records that then.
    static std::list<testing::Pushed>& pushes() {
        // Allocated once and never deleted, so the records are still there when pages close during
        // the very end of the program.
        static auto* all = new std::list<testing::Pushed>;
        // A list keeps its elements in place as more are added. A page still open holds the
        // address of its record, which a vector could move.
        return *all;
    }

    // Scripts the five GET routes the overview reads. Without an agreement argument the answer is
    // "NONE" with nothing to confirm, so tests about other parts get no question card. Routes that
    // send something are left for the test itself to script.
    void scriptOverview(Json employees, Json runs, Json settings, Json hours, Json cao = Json()) {
        service->onJson("GET", kOrg + "/staff/employees", employees);
        service->onJson("GET", kOrg + "/payroll/runs", runs);
        service->onJson("GET", kOrg + "/payroll/settings", settings);
        service->onJson("GET", kOrg + "/staff/hour-submissions", hours);
        service->onJson("GET", kOrg + "/payroll/cao",
                        cao.is_null() ? Json{{"id", "NONE"}, {"short", {{"en", "No agreement"}}}} : cao);
    }
    // Shows the overview and gives it back once its requests are answered. The role goes in with
    // the organization and decides which parts the page builds.
    kwantel::PayrollPage* openOverview(const char* role = "OWNER") {
        auto* page = new kwantel::PayrollPage(*api, Json{{"id", 101}, {"role", role}});
        nav->show(page);
        // First waits until a request has really gone out, then for the replies. Asking for the
        // replies at once could find nothing under way yet and return too early.
        [[maybe_unused]] const bool loaded =
            testing::waitFor([this] { return service->count("GET", kOrg + "/staff/hour-submissions") > 0; });
        testing::answered(*api);
        return page;
    }
    // Counts the rows of the model, so rows scrolled out of view are included.
    int rows(QWidget* page, const char* list) {
        return testing::child<QListView>(page, QLatin1String(list))->model()->rowCount();
    }

  private Q_SLOTS:
    // The messenger comes last because it is built on the navigator of the bench that has just
    // been opened.
    void init() {
        testing::installFakePlatform();
        openBench({900, 900});
        messenger = new kwantel::Messenger(nav.get());
    }
    // Qt Test calls this after a failed test too, so a bench does not stay open into the next one.
    void cleanup() { closeBench(); }

    void overviewShowsWhatNeedsTheOwner() {
        scriptOverview(Json::array({Json{{"full_name", "Lotte Bakker"},
                                         {"job_title", "Bakker"},
                                         {"hourly_wage_cents", 1650},
                                         {"status", "ACTIVE"}},
                                    Json{{"full_name", "A. de Vries"}, {"status", "ENDED"}}}),
                       Json::array({run("r1", "POSTED", "2026-01"), run("r2", "REVERSED", "2026-02"),
                                    run("r3", "DRAFT", "2026-03", Json{{"net", 123456}})}),
                       Json{{"wage_tax_number", nullptr}}, Json{{"pending", 3}},
                       Json{{"id", "MVT"}, {"confirmNeeded", true}, {"short", {{"en", "Motor trade"}}}});
        auto* page = openOverview();
        // Somebody who has left is still listed, so both employees count.
        QCOMPARE(rows(page, "employeeList"), 2);
        QCOMPARE(rows(page, "runList"), 2); // the replaced month is not listed
        auto* runs = testing::child<QListView>(page, "runList")->model();
        // Row 1 is the third scripted run, since the replaced one between them is left out. Its
        // net of 123456 cents shows as € 1.234,56.
        QCOMPARE(plainText(runs->index(1, 0).data(kwantel::CardListModel::SubtitleRole).toString()),
                 QStringLiteral("Draft · net € 1.234,56"));
        auto* employees = testing::child<QListView>(page, "employeeList")->model();
        QCOMPARE(plainText(employees->index(0, 0).data(kwantel::CardListModel::SubtitleRole).toString()),
                 QStringLiteral("Bakker · € 16,50/hour · Employed"));
        // This employee has neither a job title nor a wage in the answer, so the check is limited
        // to how the line ends.
        QCOMPARE(plainText(employees->index(1, 0).data(kwantel::CardListModel::SubtitleRole).toString())
                     .endsWith(QStringLiteral("Left")),
                 true);
        // The tax number was scripted as null, which brings up this card; an empty text does not,
        // as emptyTaxNumberNeedsNoCard shows.
        QVERIFY(testing::child<QWidget>(page, "missingTaxNumber")->isVisible());
        QVERIFY(testing::child<QWidget>(page, "hoursWaiting")->isVisible());
        QCOMPARE(testing::child<QLabel>(page, "hoursBadge")->text(), QStringLiteral("3"));
        QVERIFY(testing::child<QPushButton>(page, "calculateMonth")->isEnabled());
        testing::shoot(nav.get(), QStringLiteral("payroll-overview"));
        QVERIFY(page->findChild<QToolButton*>("payrollSettingsButton"));
        // The agreement card fills itself from a request of its own, so its question is waited for
        // instead of read at once.
        auto* question = waitFor<QLabel>(page, "caoQuestion");
        QVERIFY(question);
        // MVT has its own membership question, which takes the place of the general sentence about
        // what KVK says.
        QCOMPARE(question->text(),
                 QStringLiteral(
                     "Do you sell cars to private customers in the Netherlands, or repair or rent them?"));
    }

    void overviewForOthersAndOnlyLeftEmployees() {
        scriptOverview(Json::array({Json{{"full_name", "A. de Vries"}, {"status", "ENDED"}}}),
                       Json::array({run("r2", "REVERSED", "2026-02")}), Json{{"wage_tax_number", ""}},
                       Json::object());
        auto* page = openOverview("REVIEWER");
        // Both the role and the fact that the one employee has left differ from the tests where
        // this button is enabled, so the check does not tell which of them disables it.
        QVERIFY(!testing::child<QPushButton>(page, "calculateMonth")->isEnabled());
        // A null lookup means that the part was not built at all for this role. The hours card
        // further down is built but hidden, so there the visibility is checked.
        QVERIFY(!page->findChild<QToolButton*>("payrollSettingsButton"));
        QVERIFY(!page->findChild<QWidget*>("sectorAgreementCard"));
        QVERIFY(!page->findChild<QWidget*>("missingTaxNumber"));
        QVERIFY(!testing::child<QWidget>(page, "hoursWaiting")->isVisible());
        // The one scripted run is a replaced one. It is not listed, so the page has to say that
        // there are no runs.
        QVERIFY(testing::child<QLabel>(page, "noRuns")->isVisible());
        QVERIFY(testing::child<QPushButton>(page, "addEmployee")->isVisible());
        // Leaving the card out is not enough: the agreement must not even be asked for on behalf
        // of this role.
        QCOMPARE(service->count("GET", kOrg + "/payroll/cao"), 0);
    }

    void emptyTaxNumberNeedsNoCard() {
        scriptOverview(Json::array({Json{{"full_name", "L"}, {"status", "DRAFT"}}}), Json::array(),
                       Json{{"wage_tax_number", ""}}, Json::object());
        auto* page = openOverview();
        // Null and an empty text are different answers: null shows the card, an empty text does
        // not.
        QVERIFY(!testing::child<QWidget>(page, "missingTaxNumber")->isVisible());
        QVERIFY(testing::child<QPushButton>(page, "calculateMonth")->isEnabled()); // a draft counts
    }

    // Follows the whole path: the button opens the month sheet, a month is sent, the service
    // answers with the id r9, and the page of that run is loaded and put on top.
    void calculatingOpensTheNewRun() {
        scriptOverview(Json::array({Json{{"full_name", "L"}, {"status", "ACTIVE"}}}), Json::array(),
                       Json{{"wage_tax_number", "1"}}, Json::object());
        service->onJson("POST", kOrg + "/payroll/runs", Json{{"id", "r9"}}, 201);
        service->onJson("GET", kOrg + "/payroll/runs/r9", fullRun("DRAFT"));
        auto* page = openOverview();
        QTest::mouseClick(testing::child<QPushButton>(page, "calculateMonth"), Qt::LeftButton);
        auto* sheet = waitFor<QDialog>(nav.get(), "monthSheet");
        QVERIFY(sheet);
        auto* list = testing::child<QListWidget>(sheet, "monthList");
        QCOMPARE(list->count(), 12);
        // Newest month first, so December is row 0 and March is row 12 - 3 = 9, the one picked
        // below.
        QCOMPARE(list->item(0)->data(Qt::UserRole).toString(), QStringLiteral("2026-12"));
        // The signal is emitted directly, so the row does not have to be scrolled into view for a
        // real click.
        Q_EMIT list->itemClicked(list->item(9)); // 2026-03
        WAIT_COMPARE(service->count("POST", kOrg + "/payroll/runs"), 1);
        // The month is all that is sent. The extra parentheses keep the commas inside the braces
        // from splitting the macro's arguments.
        QCOMPARE(service->requestsTo("POST", kOrg + "/payroll/runs").first().json,
                 (Json{{"month", "2026-03"}}));
        WAIT_VERIFY(qobject_cast<kwantel::PayrollRunPage*>(nav->top()));
        // One load came from opening the page and at least one more from the refresh after
        // calculating; a further refresh would not fail the test.
        QVERIFY(service->count("GET", kOrg + "/staff/employees") >= 2); // refreshed before
    }

    void dismissedChooserSendsNothing() {
        scriptOverview(Json::array({Json{{"full_name", "L"}, {"status", "ACTIVE"}}}), Json::array(),
                       Json{{"wage_tax_number", "1"}}, Json::object());
        auto* page = openOverview();
        QTest::mouseClick(testing::child<QPushButton>(page, "calculateMonth"), Qt::LeftButton);
        auto* sheet = waitFor<QDialog>(nav.get(), "monthSheet");
        QVERIFY(sheet);
        sheet->reject();
        // The sheet must really be gone before the count is taken, or a request sent while it
        // closes could be missed.
        WAIT_VERIFY(!nav->findChild<QDialog*>("monthSheet"));
        // Lets requests under way finish first; a count of 0 taken straight away would prove
        // little.
        testing::answered(*api);
        QCOMPARE(service->count("POST", kOrg + "/payroll/runs"), 0);
    }

    // A failed calculation says what to check; a refusal of the service
    // says it in plain words (never "Action failed (409)"), and a month that
    // is posted already says so; any other failure shows its own text first.
    void failedCalculationSaysWhatToCheck_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("shown");
        const QString check = QStringLiteral(
            "Calculation failed. Check that hours exist and the month is not posted yet. For real businesses "
            "payroll is not switched on yet.");
        // This code has a sentence of its own, and the general advice must not follow it.
        QTest::newRow("posted")
            << 409 << "MONTH_POSTED"
            << QStringList{"This month is already posted. Reverse it to calculate the month again."};
        // A refusal without a sentence of its own gets the general advice, and the status number
        // stays out of sight.
        QTest::newRow("no hours") << 400 << "NO_HOURS" << QStringList{check};
        // This is no refusal but a failure, so two messages are expected: the error's own text
        // first, then the advice.
        QTest::newRow("service down") << 503 << "" << QStringList{"Exception: Action failed (503)", check};
    }
    void failedCalculationSaysWhatToCheck() {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QStringList, shown);
        scriptOverview(Json::array({Json{{"full_name", "L"}, {"status", "ACTIVE"}}}), Json::array(),
                       Json{{"wage_tax_number", "1"}}, Json::object());
        // The service's code travels in the message field of the answer, so that is where the
        // table's code goes.
        service->onJson("POST", kOrg + "/payroll/runs", Json{{"message", code.toStdString()}}, status);
        auto* page = openOverview();
        QTest::mouseClick(testing::child<QPushButton>(page, "calculateMonth"), Qt::LeftButton);
        auto* sheet = waitFor<QDialog>(nav.get(), "monthSheet");
        auto* list = testing::child<QListWidget>(sheet, "monthList");
        // Sends itemActivated where calculatingOpensTheNewRun sends itemClicked, so both ways of
        // choosing a month are covered.
        Q_EMIT list->itemActivated(list->item(0));
        // lastText is the newest message handed in, even if it still waits its turn, so this holds
        // once the whole series has been queued.
        WAIT_COMPARE(messenger->lastText(), shown.last());
        // After a failure the overview stays on top and no run page is opened.
        QCOMPARE(nav->top(), static_cast<QWidget*>(page));
        // One after the other, in this order.
        QStringList seen{messenger->shownText()};
        // Reads the number still waiting again on each round, since next() moves one message from
        // the queue to the screen. The texts are collected in the order a user would see them.
        for (int waiting = messenger->waiting(); waiting > 0; waiting = messenger->waiting()) {
            messenger->next();
            seen << messenger->shownText();
        }
        QCOMPARE(seen, shown);
    }

    // The agreement card is part of the overview: every refresh asks it
    // again, so that an answer given elsewhere (in the add-employee wizard)
    // is not asked for once more.
    void theAgreementReloadsWithTheOverview() {
        scriptOverview(Json::array({Json{{"full_name", "L"}, {"status", "ACTIVE"}}}), Json::array(),
                       Json{{"wage_tax_number", "1"}}, Json::object(),
                       Json{{"id", "MVT"}, {"confirmNeeded", true}, {"short", {{"en", "Motor trade"}}}});
        auto* page = openOverview();
        // The question has to be on screen first; otherwise its absence after the reload would
        // prove nothing.
        QVERIFY(waitFor<QLabel>(page, "caoQuestion"));
        service->onJson("GET", kOrg + "/payroll/cao",
                        Json{{"id", "MVT"}, {"confirmNeeded", false}, {"short", {{"en", "Motor trade"}}}});
        // Counted before the reload, so the wait below asks for exactly one more request, however
        // many the opening took.
        const int asked = service->count("GET", kOrg + "/payroll/cao");
        page->reload();
        WAIT_COMPARE(service->count("GET", kOrg + "/payroll/cao"), asked + 1);
        QVERIFY(testing::answered(*api));
        // The card may either delete the old label or hide it; both count as no longer asking.
        QVERIFY(!page->findChild<QLabel*>("caoQuestion") ||
                !page->findChild<QLabel*>("caoQuestion")->isVisible());
        // With the question gone, the card must still show the agreement itself.
        QVERIFY(waitFor<QLabel>(page, "caoTitle"));
    }

    // The icons: a clock on the card of hours that wait, an
    // hourglass on an agreement that is not available yet.
    void iconsSayWhatWaits() {
        scriptOverview(Json::array({Json{{"full_name", "L"}, {"status", "ACTIVE"}}}), Json::array(),
                       Json{{"wage_tax_number", "1"}}, Json{{"pending", 2}},
                       Json{{"id", "SECTOR_PENDING"}, {"pendingName", "Schoonmaak"}});
        auto* page = openOverview();
        // Gives the first picture among the labels inside a card. Labels that hold text have a
        // null pixmap and are skipped; a card without any picture gives an empty image, which
        // equals neither icon below.
        const auto firstIcon = [](QWidget* card) -> QImage {
            for (QLabel* l : card->findChildren<QLabel*>())
                if (!l->pixmap().isNull())
                    return l->pixmap().toImage();
            return {};
        };
        // The comparison is made on pixels, so name, colour and size must all match what the card
        // draws: the brand colour at 24 here, amber at 22 for the hourglass.
        const QImage clock =
            kwantel::icons::pixmap(QStringLiteral("pending"), kwantel::icons::kBrand, 24).toImage();
        QCOMPARE(firstIcon(testing::child<QWidget>(page, "hoursWaiting")), clock);
        auto* row = waitFor<QWidget>(page, "caoRow");
        QVERIFY(row);
        const QImage hourglass =
            kwantel::icons::pixmap(QStringLiteral("hourglass"), QColor(0xB2, 0x6A, 0x00), 22).toImage();
        QCOMPARE(firstIcon(row), hourglass);
    }

    void runPageShowsTotalsAndPostsADraft() {
        Json posted = fullRun("POSTED");
        // Two answers for one route: the first load gets the draft, the reload after posting gets
        // the posted run. Swapping them would leave no post button to click.
        service->onJson("GET", kOrg + "/payroll/runs/r1", fullRun("DRAFT"));
        service->onJson("GET", kOrg + "/payroll/runs/r1", posted);
        service->onJson("POST", kOrg + "/payroll/runs/r1/post", Json{{"ok", true}});
        // The last argument allows actions on the run; othersSeeNoActions passes false and finds
        // none of the buttons.
        auto* page = new kwantel::PayrollRunPage(*api, "101", "r1", true);
        nav->show(page);
        auto* post = waitFor<QPushButton>(page, "postRun");
        QVERIFY(post);
        // 1000 + 2000 + 50 = 3050 cents. The three premiums are shown as one total.
        QCOMPARE(plainText(testing::child<QLabel>(page, "total-premiums")->text()),
                 QStringLiteral("€ 30,50"));
        // A total of 0 gets no row, and neither does one missing from the answer, which is the
        // case for travel on the next line.
        QVERIFY(!page->findChild<QLabel*>("total-holidayPaid"));
        QVERIFY(!page->findChild<QLabel*>("total-travel"));
        QCOMPARE(plainText(page->title()), QStringLiteral("Payroll 2026-03"));
        QCOMPARE(rows(page, "payslipList"), 2);
        QVERIFY(!page->findChild<QPushButton*>("reverseRun"));
        testing::shoot(nav.get(), QStringLiteral("payroll-run"));

        QTest::mouseClick(post, Qt::LeftButton);
        auto* dialog = waitFor<QDialog>(nav.get(), "postDialog");
        QVERIFY(dialog);
        buttonIn(dialog, "Post")->click();
        WAIT_COMPARE(service->count("POST", kOrg + "/payroll/runs/r1/post"), 1);
        // The run is named in the path, so the request carries no body.
        QVERIFY(service->requestsTo("POST", kOrg + "/payroll/runs/r1/post").first().body.isEmpty());
        // This button appears with the second answer. Waiting for it makes sure the reload is done
        // before the next lines check which buttons are there and which are gone.
        QVERIFY(waitFor<QPushButton>(page, "reverseRun"));
        QVERIFY(page->findChild<QPushButton*>("fileReturn"));
        QVERIFY(!page->findChild<QPushButton*>("postRun"));
    }

    // Every total is read as payroll reads an amount (euroCents): a text
    // amount or a fraction is shown, not 0; a premium sum past 64 bits is no
    // amount and shows as one.
    void totalsAreReadAsAmounts() {
        Json r = fullRun("DRAFT");
        // Four forms of amount: the text "300000" is read as € 3.000,00, 273000.4 rounds down to €
        // 2.730,00, the text "4600" is € 46,00, and 24000.5 rounds up to 24001, or € 240,01.
        r["totals"]["gross"] = "300000";
        r["totals"]["net"] = 273000.4;
        r["totals"]["travel"] = "4600";
        r["totals"]["holidayAccrued"] = 24000.5;
        service->onJson("GET", kOrg + "/payroll/runs/r1", r);
        auto* page = new kwantel::PayrollRunPage(*api, "101", "r1", true);
        nav->show(page);
        QVERIFY(waitFor<QPushButton>(page, "postRun"));
        QCOMPARE(plainText(testing::child<QLabel>(page, "total-gross")->text()),
                 QStringLiteral("€ 3.000,00"));
        QCOMPARE(plainText(testing::child<QLabel>(page, "total-net")->text()), QStringLiteral("€ 2.730,00"));
        QCOMPARE(plainText(testing::child<QLabel>(page, "total-travel")->text()), QStringLiteral("€ 46,00"));
        QCOMPARE(plainText(testing::child<QLabel>(page, "total-holidayAccrued")->text()),
                 QStringLiteral("€ 240,01"));
        Json huge = fullRun("DRAFT");
        // The largest 64-bit number plus 2 does not fit. The sum must then show as a dash, neither
        // as a wrapped negative amount nor as 0.
        huge["totals"]["awf"] = std::numeric_limits<std::int64_t>::max();
        huge["totals"]["aof"] = 2;
        // Uses a route of its own, because the answer for r1 is already taken by the first page,
        // which is still open underneath.
        service->onJson("GET", kOrg + "/payroll/runs/r2", huge);
        auto* second = new kwantel::PayrollRunPage(*api, "101", "r2", true);
        nav->show(second);
        QVERIFY(waitFor<QPushButton>(second, "postRun"));
        QCOMPARE(plainText(testing::child<QLabel>(second, "total-premiums")->text()), QStringLiteral("—"));
    }

    void cancellingThePostSendsNothing() {
        service->onJson("GET", kOrg + "/payroll/runs/r1", fullRun("DRAFT"));
        auto* page = new kwantel::PayrollRunPage(*api, "101", "r1", true);
        nav->show(page);
        QTest::mouseClick(waitFor<QPushButton>(page, "postRun"), Qt::LeftButton);
        auto* dialog = waitFor<QDialog>(nav.get(), "postDialog");
        buttonIn(dialog, "Cancel")->click();
        // Gives a request that was sent by mistake the chance to be recorded before the count is
        // compared with 0.
        testing::answered(*api);
        QCOMPARE(service->count("POST", kOrg + "/payroll/runs/r1/post"), 0);
    }

    void postIsDisabledWhileItRuns() {
        service->onJson("GET", kOrg + "/payroll/runs/r1", fullRun("DRAFT"));
        // The post is taken in but left unanswered, which holds the page in its busy state until
        // releaseHeld further down.
        service->on("POST", kOrg + "/payroll/runs/r1/post", testing::FakeService::silence());
        auto* page = new kwantel::PayrollRunPage(*api, "101", "r1", true);
        nav->show(page);
        auto* post = waitFor<QPushButton>(page, "postRun");
        QTest::mouseClick(post, Qt::LeftButton);
        buttonIn(waitFor<QDialog>(nav.get(), "postDialog"), "Post")->click();
        // The request has to be on its way before the button is examined; directly after the click
        // it might not have been sent yet.
        WAIT_COMPARE(service->count("POST", kOrg + "/payroll/runs/r1/post"), 1);
        QVERIFY(!post->isEnabled());
        QTest::mouseClick(post, Qt::LeftButton); // a second click does nothing
        // Shows both that the first dialog has closed and that the click on the disabled button
        // has opened no new one.
        QVERIFY(!nav->findChild<QDialog*>("postDialog"));
        // Answers the held request with a refusal. The wait below then sees the failure reach the
        // user, here with its status number.
        QVERIFY(service->releaseHeld(httpkit::Response::json(R"({"message":"NOT_DRAFT"})", 409)));
        WAIT_COMPARE(messenger->lastText(), QStringLiteral("Exception: Action failed (409)"));
        // After a failure the same button works again, so the user can retry without opening the
        // page anew.
        QVERIFY(post->isEnabled());
        QCOMPARE(service->count("POST", kOrg + "/payroll/runs/r1/post"), 1);
    }

    void reverseSendsTheReasonAndCloses() {
        service->onJson("GET", kOrg + "/payroll/runs/r1", fullRun("POSTED"));
        service->onJson("POST", kOrg + "/payroll/runs/r1/reverse", Json{{"ok", true}});
        auto* page = new kwantel::PayrollRunPage(*api, "101", "r1", true);
        // The reference stays valid because the list does not move its elements, and the record
        // outlives this test if the page closes later.
        testing::Pushed& pushed = pushes().emplace_back();
        testing::pushAndRecord(nav.get(), page, &pushed);
        QTest::mouseClick(waitFor<QPushButton>(page, "reverseRun"), Qt::LeftButton);
        auto* dialog = waitFor<QDialog>(nav.get(), "reverseDialog");
        QVERIFY(dialog);
        // The leading blanks are there on purpose: the reason is expected to be sent as typed, not
        // trimmed.
        testing::child<QLineEdit>(dialog, "reverseReason")->setText(QStringLiteral("  Wrong hours"));
        testing::child<QPushButton>(dialog, "reverseConfirm")->click();
        // Waits for the page to close by itself, which happens after the service has accepted the
        // reversal.
        WAIT_VERIFY(pushed.closed);
        QCOMPARE(service->requestsTo("POST", kOrg + "/payroll/runs/r1/reverse").first().json,
                 (Json{{"reason", "  Wrong hours"}}));
    }

    void refusedReversalKeepsThePage() {
        service->onJson("GET", kOrg + "/payroll/runs/r1", fullRun("POSTED"));
        service->onJson("POST", kOrg + "/payroll/runs/r1/reverse", Json{{"message", "REASON_REQUIRED"}}, 400);
        auto* page = new kwantel::PayrollRunPage(*api, "101", "r1", true);
        testing::Pushed& pushed = pushes().emplace_back();
        testing::pushAndRecord(nav.get(), page, &pushed);
        QTest::mouseClick(waitFor<QPushButton>(page, "reverseRun"), Qt::LeftButton);
        auto* dialog = waitFor<QDialog>(nav.get(), "reverseDialog");
        testing::child<QPushButton>(dialog, "reverseConfirm")->click();
        WAIT_COMPARE(messenger->lastText(), QStringLiteral("Exception: Action failed (400)"));
        // The page does not hold back an empty reason. It is sent, and the service's refusal is
        // what the user sees.
        QCOMPARE(service->requestsTo("POST", kOrg + "/payroll/runs/r1/reverse").first().json,
                 (Json{{"reason", ""}}));
        // A refusal leaves the page open, so the user can try again with a reason.
        QVERIFY(!pushed.closed);
    }

    void othersSeeNoActions() {
        for (const char* status : {"DRAFT", "POSTED", "REVERSED"}) {
            // Each round adds the answer for its own status before opening a new page, so that
            // page gets it and not the one from the round before.
            service->onJson("GET", kOrg + "/payroll/runs/r1", fullRun(status));
            auto* page = new kwantel::PayrollRunPage(*api, "101", "r1", false);
            nav->show(page);
            // The payslip list shows that the run has loaded; without this wait the buttons could
            // be missing just because nothing had arrived yet.
            QVERIFY(waitFor<QListView>(page, "payslipList"));
            QVERIFY(!page->findChild<QPushButton*>("postRun"));
            QVERIFY(!page->findChild<QPushButton*>("fileReturn"));
            QVERIFY(!page->findChild<QPushButton*>("reverseRun"));
            // Closes the page before the next round, so the pages do not pile up on the navigator.
            nav->back();
        }
    }

    void aPayslipOpensAsItsPdf() {
        service->onJson("GET", kOrg + "/payroll/runs/r1", fullRun("POSTED"));
        service->on("GET", kOrg + "/payroll/slips/s1/pdf",
                    httpkit::Response::bytes("%PDF-1.4", "application/pdf"));
        auto* page = new kwantel::PayrollRunPage(*api, "101", "r1", true);
        nav->show(page);
        auto* list = waitFor<QListView>(page, "payslipList");
        Q_EMIT list->clicked(list->model()->index(0, 0));
        WAIT_VERIFY(qobject_cast<kwantel::DocumentViewer*>(nav->top()));
        auto* viewer = qobject_cast<kwantel::DocumentViewer*>(nav->top());
        // The month comes from the run's totals and the name from the slip, so both must reach the
        // document.
        QCOMPARE(viewer->document().fileName, QStringLiteral("loonstrook-2026-03-A. de Vries.pdf"));
        // The document keeps the path without the organization; the answer was scripted under the
        // full path, kOrg included.
        QCOMPARE(viewer->document().path, QStringLiteral("/payroll/slips/s1/pdf"));
    }

    void filingGuideCopiesBareFigures() {
        // Leaves things out on purpose: there is no tax number, the second employee has no bsn,
        // and several totals are absent. The amounts are in cents, one of them as text.
        const Json summary{
            {"month", "2026-03"},
            {"deadline", "2026-04-30"},
            {"totals", {{"toPay", 123456}, {"wageTax", 12399}, {"awf", 99}, {"aof", -150}}},
            {"employees", Json::array({Json{{"name", "Lotte"}, {"bsn", "123456782"}, {"loonSv", 235000}},
                                       Json{{"name", "Nieuw"}, {"loonLbPh", "1200"}}})}};
        // Replaces the clipboard with one that records what is copied, so the test neither reads
        // nor changes the one of the desktop.
        auto& clipboard = bvtest::installClipboard();
        auto* guide = new kwantel::PayrollFilingGuide(summary);
        nav->show(guide);
        // The missing tax number shows as a dash, so the sentence still reads well.
        QCOMPARE(plainText(testing::child<QLabel>(guide, "step2")->text()),
                 QStringLiteral("Choose \"Loonaangifte\" for 2026-03 (payroll tax number -)."));
        QCOMPARE(plainText(testing::child<QLabel>(guide, "toPayAmount")->text()),
                 QStringLiteral("€ 1.234,56"));
        auto* first = testing::child<QWidget>(guide, "filingEmployee0");
        auto* second = testing::child<QWidget>(guide, "filingEmployee1");
        // Six buttons against five: the first employee has a bsn to copy, the second gets a label
        // saying that it is missing.
        QCOMPARE(first->findChildren<QPushButton*>().size(), 6);
        QCOMPARE(second->findChildren<QPushButton*>().size(), 5);
        QVERIFY(!first->findChild<QLabel*>("bsnMissing"));
        QVERIFY(second->findChild<QLabel*>("bsnMissing"));
        QPushButton* loonSv = nullptr;
        for (QPushButton* b : first->findChildren<QPushButton*>())
            if (plainText(b->text()) == QStringLiteral("Loon SV 2350"))
                loonSv = b;
        QVERIFY(loonSv);
        loonSv->click();
        // Just the figure is copied, without the label on the button, a currency sign or decimals:
        // 235000 cents becomes 2350.
        QCOMPARE(clipboard.copied, QStringList{"2350"});
        QStringList totals;
        for (QPushButton* b : testing::child<QWidget>(guide, "totalChips")->findChildren<QPushButton*>())
            totals << plainText(b->text());
        // Whole euros, rounded down: 12399 gives 123 and 99 gives 0. Aof is -150 and wko is
        // absent, so their sum of -1,50 goes to -2. Totals that are not in the summary show as 0.
        QCOMPARE(totals,
                 (QStringList{"Payroll tax 123", "WW (Awf) 0", "WAO/WIA (Aof+Wko) -2", "Whk 0", "Zvw 0"}));
    }

    // --- settings ---

    kwantel::PayrollSettingsPage* openSettings(Json settings, testing::Pushed* pushed) {
        // Two active allowances with an inactive one between them, so a test can see that the
        // inactive one is left out and the order is kept.
        service->onJson(
            "GET", kOrg + "/payroll/allowances",
            Json::array(
                {Json{{"name", "Ploeg"}, {"kind", "PER_HOUR_PERCENT"}, {"value", 1000}, {"active", true}},
                 Json{{"name", "Oud"}, {"kind", "PER_HOUR_AMOUNT"}, {"value", 50}, {"active", false}},
                 Json{{"name", "Gereedschap"},
                      {"kind", "PER_MONTH_AMOUNT"},
                      {"value", 5000},
                      {"active", true}}}));
        service->onJson("GET", kOrg + "/payroll/cao", Json{{"id", "HORECA_2025_2026"}});
        // The settings are handed to the page by whoever opens it; the allowances and the
        // agreement it loads itself.
        auto* page = new kwantel::PayrollSettingsPage(*api, "101", settings);
        testing::pushAndRecord(nav.get(), page, pushed);
        // Same two steps as for the overview: see a request go out, then let the answers come in,
        // so the caller can read the fields at once.
        [[maybe_unused]] const bool asked =
            testing::waitFor([this] { return service->count("GET", kOrg + "/payroll/cao") > 0; });
        testing::answered(*api);
        return page;
    }

    void settingsStartWithDefaultsForMissingFields() {
        testing::Pushed& pushed = pushes().emplace_back();
        auto* page = openSettings(Json::object(), &pushed);
        QCOMPARE(testing::child<QLineEdit>(page, "taxNumber")->text(), QString());
        // With no settings at all the fields start at 1,77 %, 23 cents and month 5. The month is
        // visible, so a yearly payout is the starting choice.
        QCOMPARE(testing::child<QLineEdit>(page, "whkRate")->text(), QStringLiteral("1,77"));
        QCOMPARE(testing::child<QLineEdit>(page, "travelRate")->text(), QStringLiteral("23"));
        QCOMPARE(testing::child<QComboBox>(page, "payoutMonth")->currentText(), QStringLiteral("5"));
        QVERIFY(testing::child<QWidget>(page, "payoutMonth")->isVisible());
        QCOMPARE(testing::child<QLabel>(page, "caoSummaryTitle")->text(),
                 QStringLiteral("The Horeca agreement is applied automatically"));
        // The rows share one object name, so the lookup gives the texts of the whole list in
        // order.
        const auto names =
            testing::child<QWidget>(page, "allowanceList")->findChildren<QLabel*>("allowanceText");
        QStringList texts;
        for (QLabel* l : names)
            if (l->isVisible())
                texts << plainText(l->text());
        // "Oud" is inactive and must not appear; the two others keep the order of the answer.
        QCOMPARE(texts, (QStringList{"10,0% per hour", "€ 50,00 per month"}));
    }

    void savingSendsTheSettings() {
        service->onJson("PUT", kOrg + "/payroll/settings", Json::object());
        testing::Pushed& pushed = pushes().emplace_back();
        // Gives no employer size and no payout choice, so the request below also shows what is
        // sent for fields the service left out.
        auto* page = openSettings(
            Json{{"whk_bp", 250}, {"holiday_payout_month", 6}, {"travel_rate_cents", 19}}, &pushed);
        QCOMPARE(testing::child<QLineEdit>(page, "whkRate")->text(), QStringLiteral("2,50"));
        testing::child<QLineEdit>(page, "taxNumber")->setText(QStringLiteral(" 123456789L01 "));
        testing::child<QLineEdit>(page, "whkRate")->setText(QStringLiteral("0,35"));
        testing::child<QAbstractButton>(page, "payoutMonthly")->click();
        // A monthly payout has no month to choose, so the field disappears with the click.
        QVERIFY(!testing::child<QWidget>(page, "payoutMonth")->isVisible());
        QTest::mouseClick(testing::child<QPushButton>(page, "saveSettings"), Qt::LeftButton);
        WAIT_VERIFY(pushed.closed);
        // The result tells the page underneath that something was saved.
        QCOMPARE(pushed.result.toBool(), true);
        // The whole body is compared: the tax number is trimmed, 0,35 has become 35, and the size
        // falls back to SMALL. The month 6 is still sent although its field is hidden, so the
        // stored choice is not lost.
        QCOMPARE(service->requestsTo("PUT", kOrg + "/payroll/settings").first().json,
                 (Json{{"wageTaxNumber", "123456789L01"},
                       {"employerSize", "SMALL"},
                       {"whkBp", 35},
                       {"holidayPayout", "MONTHLY"},
                       {"holidayPayoutMonth", 6},
                       {"travelRateCents", 19}}));
    }

    // A service that writes whole numbers as 177.0 and 6.0: the rate shows as
    // 1,77 % and the month as June, and a save that changes something else
    // sends them back unchanged.
    void wholeValuedSettingsAreSentBackUnchanged() {
        service->onJson("PUT", kOrg + "/payroll/settings", Json::object());
        testing::Pushed& pushed = pushes().emplace_back();
        auto* page = openSettings(Json{{"wage_tax_number", "123456789L01"},
                                       {"whk_bp", 177.0},
                                       {"holiday_payout", "YEARLY"},
                                       {"holiday_payout_month", 6.0},
                                       {"travel_rate_cents", 21.0}},
                                  &pushed);
        QCOMPARE(testing::child<QLineEdit>(page, "whkRate")->text(), QStringLiteral("1,77"));
        QCOMPARE(testing::child<QComboBox>(page, "payoutMonth")->currentText(), QStringLiteral("6"));
        QCOMPARE(testing::child<QLineEdit>(page, "travelRate")->text(), QStringLiteral("21"));
        // Something unrelated is changed, so the three rates below are sent without having been
        // touched.
        testing::child<QCheckBox>(page, "largeEmployer")->click();
        QTest::mouseClick(testing::child<QPushButton>(page, "saveSettings"), Qt::LeftButton);
        WAIT_VERIFY(pushed.closed);
        const Json sent = service->requestsTo("PUT", kOrg + "/payroll/settings").first().json;
        // Reading with a whole-number fallback would also turn 177.0 into 177, so this compares
        // the value, not the way it is written in the request.
        QCOMPARE(sent.value("whkBp", 0), 177);
        QCOMPARE(sent.value("holidayPayoutMonth", 0), 6);
        QCOMPARE(sent.value("travelRateCents", 0), 21);
        QCOMPARE(sent.value("employerSize", std::string()), "LARGE");
    }

    void unreadableRatesAreRefusedOnTheirFields() {
        testing::Pushed& pushed = pushes().emplace_back();
        auto* page = openSettings(Json::object(), &pushed);
        // Two bad fields at once: a negative rate and an empty one. Both must show their error
        // from a single click, not one after the other.
        testing::child<QLineEdit>(page, "whkRate")->setText(QStringLiteral("-1"));
        testing::child<QLineEdit>(page, "travelRate")->setText(QString());
        QTest::mouseClick(testing::child<QPushButton>(page, "saveSettings"), Qt::LeftButton);
        // Checked without waiting: the page refuses the input itself, before any request is made.
        QVERIFY(testing::child<QLabel>(page, "whkError")->isVisible());
        QVERIFY(testing::child<QLabel>(page, "travelError")->isVisible());
        testing::answered(*api);
        QCOMPARE(service->count("PUT", kOrg + "/payroll/settings"), 0);
        QVERIFY(!pushed.closed);
    }

    void aStoredRateIsNeverReplacedByADefault() {
        testing::Pushed& pushed = pushes().emplace_back();
        // Two stored values that could be taken for missing: a text that is no number and a rate
        // of 0. Both must be shown as they are, not as 1,77 and 23.
        auto* page = openSettings(Json{{"whk_bp", "abc"}, {"travel_rate_cents", 0}}, &pushed);
        QCOMPARE(testing::child<QLineEdit>(page, "whkRate")->text(), QStringLiteral("abc"));
        QCOMPARE(testing::child<QLineEdit>(page, "travelRate")->text(), QStringLiteral("0"));
        QTest::mouseClick(testing::child<QPushButton>(page, "saveSettings"), Qt::LeftButton);
        // The unreadable rate blocks the save, so it cannot be overwritten without the user seeing
        // it.
        QVERIFY(testing::child<QLabel>(page, "whkError")->isVisible());
        testing::answered(*api);
        QCOMPARE(service->count("PUT", kOrg + "/payroll/settings"), 0);
    }

    // The service's refusal (any 4xx, whatever its code: another service
    // has codes of its own) gets the number's sentence; a dropped connection
    // shows its own text.
    void refusedTaxNumberAgainstANetworkFailure_data() {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QByteArray>("code");
        // The first two rows differ in code and in status (400 and 422) but expect the same
        // sentence, so the page may not depend on one particular code.
        QTest::newRow("the stand-in refuses the number") << true << QByteArray("INVALID_WAGE_TAX_NUMBER");
        QTest::newRow("another service refuses") << true << QByteArray("VALIDATION_FAILED");
        QTest::newRow("the connection drops") << false << QByteArray();
    }
    void refusedTaxNumberAgainstANetworkFailure() {
        QFETCH(bool, refused);
        QFETCH(QByteArray, code);
        if (refused)
            service->onJson("PUT", kOrg + "/payroll/settings", Json{{"message", code.toStdString()}},
                            code.startsWith("INVALID") ? 400 : 422);
        else
            service->on("PUT", kOrg + "/payroll/settings", testing::FakeService::dropped());
        testing::Pushed& pushed = pushes().emplace_back();
        auto* page = openSettings(Json::object(), &pushed);
        testing::child<QLineEdit>(page, "taxNumber")->setText(QStringLiteral("12"));
        QTest::mouseClick(testing::child<QPushButton>(page, "saveSettings"), Qt::LeftButton);
        // Waits for a message of whatever kind, because the two cases expect different texts.
        WAIT_VERIFY(!messenger->lastText().isEmpty());
        const QString sentence = QStringLiteral("The payroll tax number looks like 123456789L01.");
        if (refused) {
            QCOMPARE(plainText(messenger->lastText()), sentence);
        } else {
            QVERIFY(messenger->lastText() != sentence);
            // The rest of the text comes from the network layer, so just its beginning is fixed
            // here.
            QVERIFY(messenger->lastText().startsWith(QStringLiteral("Exception: ")));
        }
        // Either way the page stays open with the typed number in place and the button enabled,
        // ready for another try.
        QVERIFY(!pushed.closed);
        QCOMPARE(testing::child<QLineEdit>(page, "taxNumber")->text(), QStringLiteral("12"));
        QVERIFY(testing::child<QPushButton>(page, "saveSettings")->isEnabled());
    }

    void addingAnAllowanceSendsTheTypedTexts() {
        service->onJson("POST", kOrg + "/payroll/allowances", Json::object(), 201);
        testing::Pushed& pushed = pushes().emplace_back();
        auto* page = openSettings(Json::object(), &pushed);
        QTest::mouseClick(testing::child<QPushButton>(page, "addAllowance"), Qt::LeftButton);
        auto* dialog = waitFor<QDialog>(nav.get(), "allowanceDialog");
        QVERIFY(dialog);
        auto* kind = testing::child<QComboBox>(dialog, "allowanceKind");
        // The first kind is a percentage, so the value starts with that unit; choosing another
        // kind has to change the label with it.
        QCOMPARE(testing::child<QLabel>(dialog, "allowanceValueLabel")->text(), QStringLiteral("%"));
        // Index 2 is the amount per month, as the kind in the request below shows.
        kind->setCurrentIndex(2);
        QCOMPARE(testing::child<QLabel>(dialog, "allowanceValueLabel")->text(), QStringLiteral("€"));
        testing::child<QLineEdit>(dialog, "allowanceNameField")->setText(QStringLiteral(" Gereedschap "));
        testing::child<QLineEdit>(dialog, "allowanceValue")->setText(QStringLiteral("12,50"));
        // What does not read as a number at all is refused in the dialog,
        // which stays with what was typed; anything else goes as typed.
        testing::child<QLineEdit>(dialog, "allowanceValue")->setText(QStringLiteral("twaalf"));
        testing::child<QPushButton>(dialog, "allowanceSave")->click();
        QCOMPARE(testing::child<QLabel>(dialog, "allowanceValueError")->text(),
                 QStringLiteral("Enter a number such as 12,5."));
        // A refusal must keep the dialog open, as the next lines correct the value in that same
        // dialog and save again.
        QVERIFY(dialog->isVisible());
        testing::child<QLineEdit>(dialog, "allowanceValue")->setText(QStringLiteral("12,50"));
        testing::child<QPushButton>(dialog, "allowanceSave")->click();
        WAIT_COMPARE(service->count("POST", kOrg + "/payroll/allowances"), 1);
        // The name is trimmed, but the value goes out as the text "12,50", not as a number or in
        // cents.
        QCOMPARE(service->requestsTo("POST", kOrg + "/payroll/allowances").first().json,
                 (Json{{"name", "Gereedschap"}, {"kind", "PER_MONTH_AMOUNT"}, {"value", "12,50"}}));
        // The first load came from opening the page; the second shows that the list is refreshed
        // after adding.
        WAIT_COMPARE(service->count("GET", kOrg + "/payroll/allowances"), 2);
    }

    // --- the sector agreement ---

    void membershipQuestionBranches() {
        service->onJson("GET", kOrg + "/payroll/cao",
                        Json{{"id", "MVT"}, {"confirmNeeded", true}, {"short", {{"en", "Motor trade"}}}});
        service->onJson("POST", kOrg + "/payroll/cao", Json::object());
        int changed = 0;
        // The callback tells the owner of the card that the agreement has changed; here it just
        // counts. The last argument chooses the full card, not the compact one.
        auto* card = new kwantel::SectorAgreementCard(
            *api, "101", [&changed] { ++changed; }, false);
        nav->setBase(card);
        auto* yes = waitFor<QPushButton>(card, "caoYes");
        QVERIFY(yes);
        QCOMPARE(yes->text(), QStringLiteral("Yes"));
        QCOMPARE(testing::child<QPushButton>(card, "caoNo")->text(),
                 QStringLiteral("No, only export or to businesses"));
        QCOMPARE(testing::child<QPushButton>(card, "caoOther")->text(), QStringLiteral("Another sector"));
        // "No" does not confirm the agreement: it sets another one by sending "NONE" to the
        // agreement route itself.
        testing::child<QPushButton>(card, "caoNo")->click();
        WAIT_COMPARE(changed, 1);
        QCOMPARE(service->requestsTo("POST", kOrg + "/payroll/cao").first().json, (Json{{"cao", "NONE"}}));
        // One request when the card opened and one after the change, so the card shows what the
        // service has stored.
        QCOMPARE(service->count("GET", kOrg + "/payroll/cao"), 2);
    }

    void aConfirmedAgreementWithoutQuestion() {
        service->onJson(
            "GET", kOrg + "/payroll/cao",
            Json{{"id", "HORECA_2025_2026"}, {"confirmNeeded", true}, {"short", {{"en", "Hospitality"}}}});
        service->onJson("POST", kOrg + "/payroll/cao/confirm", Json::object());
        // No callback is given, so the card must also manage without one.
        auto* card = new kwantel::SectorAgreementCard(*api, "101", {}, false);
        nav->setBase(card);
        auto* yes = waitFor<QPushButton>(card, "caoYes");
        // An agreement without a membership question offers a plain confirmation, and there is no
        // "No" to choose.
        QCOMPARE(yes->text(), QStringLiteral("Correct"));
        QVERIFY(!card->findChild<QPushButton*>("caoNo"));
        yes->click();
        WAIT_COMPARE(service->count("POST", kOrg + "/payroll/cao/confirm"), 1);
        // Confirming has its own route and sends no body, unlike choosing another agreement.
        QVERIFY(service->requestsTo("POST", kOrg + "/payroll/cao/confirm").first().body.isEmpty());
    }

    void compactCardShowsOnlyWhatNeedsAttention() {
        service->onJson(
            "GET", kOrg + "/payroll/cao",
            Json{{"id", "HORECA_2025_2026"}, {"short", {{"en", "Hospitality"}}}, {"name", "Cao Horeca"}});
        // The second answer for the same route is meant for the second card. That card is
        // therefore created after the first one has its answer.
        service->onJson(
            "GET", kOrg + "/payroll/cao",
            Json{{"id", "HORECA_2025_2026"}, {"expired", true}, {"short", {{"en", "Hospitality"}}}});
        auto* quiet = new kwantel::SectorAgreementCard(*api, "101", {}, true);
        // Both cards sit in one shown widget, so a card that is not visible has hidden itself.
        auto* base = new QWidget;
        auto* layout = new QVBoxLayout(base);
        layout->addWidget(quiet);
        nav->setBase(base);
        // The card starts without data, so its being hidden says something only once the answer
        // has arrived.
        WAIT_VERIFY(quiet->info().has_value());
        QVERIFY(!quiet->isVisible());
        auto* expired = new kwantel::SectorAgreementCard(*api, "101", {}, true);
        layout->addWidget(expired);
        auto* subtitle = waitFor<QLabel>(expired, "caoSubtitle");
        QVERIFY(subtitle);
        QCOMPARE(subtitle->text(), QStringLiteral("Expired; the last terms apply until the new agreement."));
    }

    void aFailedChangeSaysWhy() {
        service->onJson("GET", kOrg + "/payroll/cao",
                        Json{{"id", "BAKKERIJ"}, {"confirmNeeded", true}, {"short", {{"en", "Bakery"}}}});
        service->onJson("POST", kOrg + "/payroll/cao/confirm", Json{{"message", "BOOM"}}, 500);
        auto* card = new kwantel::SectorAgreementCard(*api, "101", {}, false);
        nav->setBase(card);
        waitFor<QPushButton>(card, "caoYes")->click();
        // Looks the label up on every round and tests it for null first, since it need not exist
        // before the failure.
        WAIT_VERIFY(card->findChild<QLabel*>("caoError") &&
                    card->findChild<QLabel*>("caoError")->text() ==
                        QStringLiteral("Exception: Action failed (500)"));
        // The card can be answered again after the failure, without loading the page anew.
        QVERIFY(testing::child<QPushButton>(card, "caoYes")->isEnabled());
    }

    // --- agency hirers ---

    void aStaleJobListIsDropped() {
        const Json options = Json::array({Json{{"id", "A"}, {"short", {{"en", "Agreement A"}}}},
                                          Json{{"id", "B"}, {"short", {{"en", "Agreement B"}}}}});
        // The order of these two answers is the point of the test: the request for agreement A is
        // held open, while the one for B is answered at once.
        service->on("GET", kOrg + "/payroll/cao/jobs", testing::FakeService::silence());
        service->onJson("GET", kOrg + "/payroll/cao/jobs",
                        Json{{"jobs", Json::array({Json{{"name", "Kok"}, {"en", "Cook"}}})}});
        QList<Json> reported;
        auto* picker = new kwantel::HirerPicker(*api, "101", options, Json(),
                                                [&reported](const Json& c) { reported << c; });
        nav->setBase(picker);
        auto* cao = testing::child<QComboBox>(picker, "hirerCao");
        cao->setCurrentIndex(0);
        // Setting the index from code does not emit activated, which Qt keeps for a choice by the
        // user, so the signal is sent by hand.
        Q_EMIT cao->activated(0);
        // The request for A must be recorded before B is chosen; otherwise B could be the one that
        // gets no answer.
        WAIT_COMPARE(service->count("GET", kOrg + "/payroll/cao/jobs"), 1);
        cao->setCurrentIndex(1);
        Q_EMIT cao->activated(1);
        auto* jobs = testing::child<QComboBox>(picker, "hirerJob");
        WAIT_COMPARE(jobs->count(), 1);
        QCOMPARE(reported.last().value("hirerCao", std::string()), "B");
        // Counted before the late answer, to show below that it causes no further report.
        const qsizetype before = reported.size();
        // The late answer for A arrives and is dropped.
        QVERIFY(service->releaseHeld(httpkit::Response::json(
            R"({"jobs":[{"name":"Monteur","en":"Mechanic"},{"name":"Verkoper","en":"Seller"}]})")));
        testing::answered(*api);
        // The late answer holds two jobs and the current list one, so taking it over would show in
        // the count as well as in the text.
        QCOMPARE(jobs->count(), 1);
        QCOMPARE(jobs->itemText(0), QStringLiteral("Cook"));
        QCOMPARE(reported.size(), before);
        // The last request must ask for B, which shows that the kept list belongs to the agreement
        // on screen.
        QCOMPARE(service->requestsTo("GET", kOrg + "/payroll/cao/jobs").last().query.queryItemValue("cao"),
                 QStringLiteral("B"));
    }

    // A change of agreement makes the choice incomplete at once, until the
    // new agreement's jobs have arrived: Save never stores the old agreement
    // while the new one shows. A failed job list keeps it so and says why.
    void aChangedAgreementIsIncompleteUntilItsJobsArrive() {
        service->onJson(
            "GET", kOrg + "/payroll/cao",
            Json{{"hirerOptions", Json::array({Json{{"id", "A"}, {"short", {{"en", "Agreement A"}}}},
                                               Json{{"id", "B"}, {"short", {{"en", "Agreement B"}}}}})}});
        service->onJson("GET", kOrg + "/payroll/cao/jobs", Json{{"jobs", Json::array()}});
        const Json employee{{"id", "e-2"}, {"hirer_name", "Hotel Zeezicht"}, {"hirer_cao", "A"}};
        auto* page = new kwantel::HirerPage(*api, "101", employee);
        testing::Pushed& pushed = pushes().emplace_back();
        testing::pushAndRecord(nav.get(), page, &pushed);
        auto* save = testing::child<QPushButton>(page, "saveHirer");
        WAIT_VERIFY(save->isEnabled()); // A, with no jobs to choose
        // Added after the list for A has been used, so it meets the request for B and holds it
        // open.
        service->on("GET", kOrg + "/payroll/cao/jobs", testing::FakeService::silence());
        auto* cao = waitFor<QComboBox>(page, "hirerCao");
        cao->setCurrentIndex(1);
        Q_EMIT cao->activated(1);
        // Checked directly after the signal, with no wait: saving has to be blocked at once, not
        // when the answer comes.
        QVERIFY(!save->isEnabled());
        // The choice already names the new agreement but is not complete, so the two are checked
        // apart.
        QCOMPARE(page->current().value("hirerCao", std::string()), "B");
        QVERIFY(!page->current().value("complete", true));
        // The list fails: still incomplete, and the picker says so.
        WAIT_COMPARE(service->count("GET", kOrg + "/payroll/cao/jobs"), 2);
        // Ends the held request with a failure. An empty list from the service would allow saving,
        // as it did for A; a list that failed must not.
        QVERIFY(service->releaseHeld(httpkit::Response::json(R"({"message":"BOOM"})", 500)));
        testing::answered(*api);
        QVERIFY(!save->isEnabled());
        QCOMPARE(testing::child<QLabel>(page, "hirerJobsError")->text(),
                 QStringLiteral(
                     "The jobs of this agreement could not be loaded. Choose the agreement again to try "
                     "once more."));
        QCOMPARE(service->count("POST", kOrg + "/payroll/employees/e-2/profile"), 0);
    }

    void hirerPageSavesTheStoredChoiceUnchanged() {
        service->onJson("GET", kOrg + "/payroll/cao",
                        Json{{"hirerOptions", Json::array({Json{{"id", "HORECA_2025_2026"},
                                                                {"short", {{"en", "Hospitality"}}}}})}});
        // priorExperience asks for the years of experience, which is why the field for them is
        // waited for below.
        service->onJson(
            "GET", kOrg + "/payroll/cao/jobs",
            Json{{"jobs", Json::array({Json{{"name", "Kok"}, {"en", "Cook"}}})}, {"priorExperience", true}});
        service->onJson("POST", kOrg + "/payroll/employees/e-2/profile", Json::object());
        const Json employee{{"id", "e-2"},
                            {"hirer_name", "Hotel Zeezicht"},
                            {"hirer_cao", "HORECA_2025_2026"},
                            {"cao_job", "Kok"},
                            {"prior_experience_years", 3}};
        auto* page = new kwantel::HirerPage(*api, "101", employee);
        testing::Pushed& pushed = pushes().emplace_back();
        testing::pushAndRecord(nav.get(), page, &pushed);
        auto* save = testing::child<QPushButton>(page, "saveHirer");
        // The button becomes available once the options and the jobs have arrived and the stored
        // choice has been found in them.
        WAIT_VERIFY(save->isEnabled());
        QVERIFY(waitFor<QLineEdit>(page, "hirerPrior"));
        save->click();
        WAIT_VERIFY(pushed.closed);
        // The job goes back under its stored name "Kok", although the answer also gives an English
        // one. The employee has no variant, so it is sent as null rather than left out.
        QCOMPARE(service->requestsTo("POST", kOrg + "/payroll/employees/e-2/profile").first().json,
                 (Json{{"caoJob", "Kok"},
                       {"hirerName", "Hotel Zeezicht"},
                       {"hirerCao", "HORECA_2025_2026"},
                       {"hirerVariant", nullptr},
                       {"priorExperienceYears", 3}}));
        // The page closes with the choice as JSON text, so it has to be parsed before a field can
        // be read.
        const Json result = kwantel::json::parse(pushed.result.toString().toUtf8());
        QCOMPARE(result.value("complete", false), true);
    }
};
KWANTEL_TEST(PayrollScreensTest)

#include "test_payroll_screens.moc"
