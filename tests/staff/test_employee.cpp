// The employee page and the screens it opens: the typed extras, the
// end-of-employment preview, the contract, the portal link,
// the allowances and travel, the payroll-tax data and the annual statement.
#include "core/api.h"
#include "core/bidi.h"
#include "core/errors.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "staff/contracts.h"
#include "staff/employee_page.h"
#include "staff/end_employment.h"
#include "staff/staff_inputs.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/run_task.h"
#include "support/screens.h"
#include "support/screenshots.h"
#include "support/test_main.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <limits>

using kwantel::Json;
namespace payroll = kwantel::payroll;
namespace staff = kwantel::staff;
namespace employee_page = kwantel::employee_page;

namespace {
using testing::whenDialog;

// Looks the button up by object name and presses it in code. A missing button fails with its name
// instead of a crash on null; QVERIFY2 then returns from this helper alone, and the calling test
// goes on to its next line.
void click(QDialog* dialog, const QString& button) {
    auto* b = dialog->findChild<QPushButton*>(button);
    QVERIFY2(b, qPrintable(button));
    b->click();
}

// The record handed to the pages as the service would send it. Id 7 must match the "employees/7"
// in the paths below, and the start day carries a time that the pages have to cut off. There is no
// "end_on" and no tax field, so a test that needs one adds it to its own copy.
Json employee(const char* status = "ACTIVE") {
    return {{"id", 7},
            {"full_name", "Sanne de Vries"},
            {"job_title", "Barista"},
            {"hourly_wage_cents", 1450},
            {"status", status},
            {"start_on", "2026-02-01T00:00:00"},
            {"email", "sanne@example.nl"},
            {"has_bsn", false},
            {"term_type", "INDEFINITE"},
            {"employment_type", "PART_TIME"},
            {"hirer_name", nullptr}};
}
} // namespace

// --- pure rules ------------------------------------------------------------------------

class StaffInputsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Stored quantities are whole numbers, while the field shows the unit a person types. A kind
    // per hour is stored in minutes: 90 shows as 1.5 and 120 as 2, without a trailing ".0". A
    // monthly count and travel show the stored number itself.
    void extraFields_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("hours") << "ALLOWANCE:3"
                               << "PER_HOUR_PERCENT" << 90 << "1.5";
        QTest::newRow("whole hours") << "ALLOWANCE:3"
                                     << "PER_HOUR_AMOUNT" << 120 << "2";
        QTest::newRow("count") << "ALLOWANCE:4"
                               << "PER_MONTH_AMOUNT" << 3 << "3";
        QTest::newRow("travel") << "TRAVEL:"
                                << "" << 42 << "42";
        // The int column has no empty value, so -1 marks "nothing stored" and becomes std::nullopt
        // in the test. The expected text is then empty, not "0".
        QTest::newRow("nothing stored") << "TRAVEL:"
                                        << "" << -1 << "";
    }
    void extraFields() {
        QFETCH(QString, key);
        QFETCH(QString, kind);
        QFETCH(int, stored);
        QFETCH(QString, shown);
        QCOMPARE(employee_page::extraFieldText(key, kind,
                                               stored < 0 ? std::nullopt : std::optional<long long>(stored)),
                 shown);
    }

    // The way back from typed text to the quantity that is sent. Travel is in whole kilometres, a
    // monthly count is whole too, and what is neither is hours, sent in minutes. The "stored" flag
    // matters for an emptied field: with something stored it has to be cleared, with nothing
    // stored there is nothing to send.
    void extraQuantities_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("travel");
        QTest::addColumn<bool>("perMonth");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("outcome"); // "skip", "refused" or the quantity
        // 2,25 hours times 60 is 135 minutes. The comma is read as the decimal sign.
        QTest::newRow("hours with comma") << "2,25" << false << false << false << "135";
        QTest::newRow("a count is whole") << "2.6" << false << true << false << "refused";
        QTest::newRow("whole count") << "3" << false << true << true << "3";
        QTest::newRow("travel") << " 18 " << true << false << false << "18";
        // One separator followed by three digits could be a thousands group or a fraction: 1.100
        // may mean eleven hundred or one and a tenth. Such text is refused rather than guessed,
        // and the next three rows hold the comma to the same rule for each kind of field.
        QTest::newRow("kilometres read two ways") << "1.100" << true << false << false << "refused";
        QTest::newRow("kilometres with an English comma") << "3,000" << true << false << false << "refused";
        QTest::newRow("hours with an English comma") << "1,500" << false << false << false << "refused";
        QTest::newRow("a count with an English comma") << "2,000" << false << true << false << "refused";
        QTest::newRow("kilometres with a fraction") << "12,5" << true << false << false << "refused";
        QTest::newRow("negative kilometres") << "-8" << true << false << false << "refused";
        QTest::newRow("negative hours") << "-5" << false << false << false << "refused";
        // 0,001 hour is 0.06 minute, which rounds to 0. Sending that 0 would clear the extra
        // although the user typed an amount, so it is refused.
        QTest::newRow("hours that round to nothing") << "0,001" << false << false << false << "refused";
        QTest::newRow("empty, nothing stored") << "" << true << false << false << "skip";
        // Blanks count as empty. Because a quantity is stored, the answer is to send 0, which
        // clears it; the row before has nothing stored and sends nothing at all.
        QTest::newRow("emptied clears") << "  " << false << false << true << "0";
        QTest::newRow("typo refused") << "2,5u" << false << false << true << "refused";
        // "inf" is text that a general number parser may accept as infinity, and no whole quantity
        // can be made from that.
        QTest::newRow("inf refused") << "inf" << true << false << false << "refused";
    }
    void extraQuantities() {
        QFETCH(QString, text);
        QFETCH(bool, travel);
        QFETCH(bool, perMonth);
        QFETCH(bool, stored);
        QFETCH(QString, outcome);
        const auto v = employee_page::extraQuantity(text, travel, perMonth, stored);
        // The order of the questions matters: a refusal comes first, then whether there is
        // anything to send, and the quantity is read when both have been passed. This folds the
        // three fields of the result into the one text the rows compare.
        const QString got = v.refused ? QStringLiteral("refused")
                            : !v.send ? QStringLiteral("skip")
                                      : QString::number(v.quantity);
        QCOMPARE(got, outcome);
    }

    // In January the statement wanted is that of the year just finished, so 20 January 2027 gives
    // 2026. From 1 February on the running year is offered, as both other dates in 2026 show.
    void statementYear() {
        QCOMPARE(employee_page::statementYear(QDate(2027, 1, 20)), 2026);
        QCOMPARE(employee_page::statementYear(QDate(2026, 12, 17)), 2026);
        QCOMPARE(employee_page::statementYear(QDate(2026, 2, 1)), 2026);
    }

    void contractFileNames() {
        QCOMPARE(kwantel::contracts::pdfFileName(QStringLiteral("Sanne de Vries"), true),
                 QStringLiteral("arbeidsovereenkomst-Sanne de Vries-ondertekend.pdf"));
        QCOMPARE(kwantel::contracts::pdfFileName(QStringLiteral("Sanne de Vries"), false),
                 QStringLiteral("arbeidsovereenkomst-Sanne de Vries.pdf"));
        // The name ends up in a file path, so a slash in it could lead the file out of its folder.
        // The test checks that none is left, not what takes its place.
        QVERIFY(!kwantel::contracts::pdfFileName(QStringLiteral("../../etc/x"), false)
                     .contains(QLatin1Char('/')));
    }

    // The service may send a code this program has no words for. The code itself is then shown, so
    // that the step is not silently lost, while a known code gets its sentence in the language
    // that is set.
    void unknownCodesShownBare() {
        // The expected sentence is English, so the language is set here and put back to Dutch at
        // the end; it is state that the whole process shares.
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en);
        QCOMPARE(kwantel::end_employment::stepText(QStringLiteral("NEW_RULE")), QStringLiteral("NEW_RULE"));
        QCOMPARE(kwantel::end_employment::warningText(QStringLiteral("END_DATE_TOO_EARLY")),
                 QStringLiteral("This date is too early; choose the earliest possible end date or later."));
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::nl);
    }
};
KWANTEL_TEST(StaffInputsTest)

// --- ending an employment ------------------------------------------------------------

class EndEmploymentTest : public QObject, public testing::ScreenBench {
    Q_OBJECT
    kwantel::EndEmploymentPage* page = nullptr;
    // The path without its query. The reason and the day travel as query items, so requests for
    // different choices count under this one path, and the tests tell them apart by their place in
    // the list.
    const QString preview = QStringLiteral("/organizations/12/staff/employees/7/end-preview");

    template <typename T> T* find(const QString& name) const { return testing::child<T>(page, name); }
    // Text in a hidden label counts as no error, because the user does not see it. Tests can thus
    // wait on the text alone, without asking separately whether the label shows.
    QString error() const {
        auto* l = find<QLabel>("endError");
        return l->isVisible() ? l->text() : QString();
    }
    // Several labels carry the same object name, one for a warning, so they are gathered with
    // findChildren. Hidden ones are left out to give the list the user sees.
    QStringList warnings() const {
        QStringList out;
        for (QLabel* l : page->findChildren<QLabel*>("endWarning"))
            if (l->isVisible())
                out << l->text();
        return out;
    }
    // Idle means that the progress sign is hidden. That is also so before a request has begun, so
    // a test that expects a new preview waits for the request count first and calls this
    // afterwards.
    void waitIdle() { WAIT_VERIFY(!find<QWidget>("endProgress")->isVisible()); }
    // A resignation whose preview has no warnings, shown; the end is taken.
    void previewWithoutWarnings() {
        // The answers are set up before the reason is chosen, because choosing it sends the
        // request at once. One preview request has been counted when this helper returns, which is
        // why its callers wait for a count of 2 after they change the day.
        service->onJson(
            "GET", preview,
            {{"steps", Json::array()}, {"earliestEnd", "2026-12-31"}, {"warnings", Json::array()}});
        service->onJson("POST", "/organizations/12/staff/employees/7/end", Json::object());
        page->chooseReason(QStringLiteral("EMPLOYEE_RESIGNS"));
        WAIT_VERIFY(find<QWidget>("endRecord")->isVisible());
        waitIdle();
    }

  private Q_SLOTS:
    void init() {
        testing::installFakePlatform();
        openBench({900, 900});
        // The page asks the service for nothing until a reason is chosen, so it can be opened
        // here, before a test has set up its answers.
        page = new kwantel::EndEmploymentPage(*api, QStringLiteral("12"), employee());
        nav->show(page);
    }
    void cleanup() { closeBench(); }

    // Without a reason there is nothing to preview: no request goes out and the button to record
    // stays hidden. The day offered is the last of the current month, so on 17 December 2026 it is
    // 2026-12-31.
    void opensWithoutPreview() {
        QVERIFY(!find<QWidget>("endRecord")->isVisible());
        const QDate today = QDate::currentDate();
        QCOMPARE(page->lastDay(), QDate(today.year(), today.month(), today.daysInMonth()));
        QCOMPARE(find<QLineEdit>("endDayEdit")->text(), page->lastDay().toString(Qt::ISODate));
        QCOMPARE(service->requests().size(), 0);
    }

    void olderPreviewAnswerIsDropped() {
        // Answers for one path are given in the order they were set up, the first to the first
        // request. The two differ in earliest day, notice and warning, so the page betrays which
        // of them it took.
        service->onJson("GET", preview,
                        {{"steps", {"RESIGNATION_IN_WRITING"}},
                         {"employerNoticeMonths", 1},
                         {"earliestEnd", "2026-12-31"},
                         {"transitionPaymentCents", 0},
                         {"warnings", Json::array()}});
        service->onJson("GET", preview,
                        {{"steps", {"TRIAL_GIVE_REASON_IF_ASKED"}},
                         {"employerNoticeMonths", nullptr},
                         {"earliestEnd", "2026-12-20"},
                         {"transitionPaymentCents", 123456},
                         {"warnings", {"NEW_WARNING"}}});
        // Holds back the answer to the first request alone. The second one overtakes it, which
        // makes the order of arrival the reverse of the order of asking.
        service->hold("GET", preview, 1);
        page->chooseReason(QStringLiteral("EMPLOYEE_RESIGNS"));
        WAIT_COMPARE(service->count("GET", preview), 1);
        page->chooseReason(QStringLiteral("TRIAL_PERIOD"));
        WAIT_COMPARE(service->count("GET", preview), 2);
        // The held answer cannot have arrived yet, so a preview that is present here must come
        // from the second request.
        WAIT_VERIFY(page->preview().has_value());
        QCOMPARE(service->requestsTo("GET", preview).at(1).query.queryItemValue("reason"),
                 QStringLiteral("TRIAL_PERIOD"));
        QCOMPARE(service->requestsTo("GET", preview).at(1).query.queryItemValue("endOn"),
                 page->lastDay().toString(Qt::ISODate));
        // The older answer arrives late and must not replace the newer one.
        QCOMPARE(service->release(), 1);
        // Waiting for both deliveries is what gives the check its worth: without it the test could
        // look at the page before the old answer had a chance to do harm.
        WAIT_VERIFY(service->delivered() >= 2);
        waitIdle();
        QCOMPARE(json_text(), QStringLiteral("2026-12-20"));
        // The unknown warning code is shown as it came, behind the warning sign. Had the older
        // answer won, this list would be empty.
        QCOMPARE(warnings(), QStringList{QStringLiteral("⚠ NEW_WARNING")});
        // The newer answer has null for the notice and the older one has 1 month, so a notice
        // label of any kind would be a remnant of the older answer.
        QVERIFY(page->findChildren<QLabel*>("endNotice").isEmpty());
    }

    // The tick and the warning are separate conditions. The box accepts the tick, yet an end date
    // that the service calls too early keeps the button disabled, whatever the user confirms.
    void tooEarlyKeepsRecordDisabled() {
        service->onJson("GET", preview,
                        {{"steps", Json::array()},
                         {"earliestEnd", "2027-01-31"},
                         {"transitionPaymentCents", 100},
                         {"warnings", {"END_DATE_TOO_EARLY"}}});
        page->chooseReason(QStringLiteral("MUTUAL_AGREEMENT"));
        WAIT_VERIFY(find<QWidget>("endRecord")->isVisible());
        waitIdle();
        find<QCheckBox>("endConfirm")->click();
        QVERIFY(find<QCheckBox>("endConfirm")->isChecked());
        QVERIFY(!find<QPushButton>("endRecord")->isEnabled());
        QCOMPARE(warnings().size(), 1);
    }

    void dateChangeClearsTickAndEndCloses() {
        previewWithoutWarnings();
        find<QCheckBox>("endConfirm")->click();
        QVERIFY(find<QPushButton>("endRecord")->isEnabled());
        page->chooseDate(QDate(2027, 3, 31));
        // The tick confirmed the consequences shown for the earlier day. A new day has other
        // consequences, so the confirmation has to be given again once they are on the page.
        QVERIFY(!find<QCheckBox>("endConfirm")->isChecked());
        // This wait alone could pass before the new request has begun. The count of 2 proves that
        // it was sent, and the second wait lets its answer arrive before the box is ticked.
        waitIdle();
        WAIT_COMPARE(service->count("GET", preview), 2);
        waitIdle();
        find<QCheckBox>("endConfirm")->click();
        QPointer<kwantel::EndEmploymentPage> alive(page);
        bool closedWith = false;
        // The page closes with the day of the end as its value. As text such as "2027-03-31" it
        // converts to true, since QVariant turns a string to false when it is empty, "0" or
        // "false". A close without a value would leave this false.
        connect(page, &kwantel::Page::closed, this,
                [&closedWith](const QVariant& v) { closedWith = v.toBool(); });
        find<QPushButton>("endRecord")->click();
        WAIT_VERIFY(closedWith);
        const auto sent = service->requestsTo("POST", "/organizations/12/staff/employees/7/end").at(0).json;
        // The whole body is compared, so an extra or a missing field fails as well. The day is the
        // one chosen after the first preview, not the one offered when the page opened.
        QCOMPARE(sent, (Json{{"reason", "EMPLOYEE_RESIGNS"}, {"endOn", "2027-03-31"}, {"confirm", true}}));
    }

    // The service's refusal of a fixed-term end is worded whatever its code:
    // another service sends codes of its own. A failure that is no refusal
    // shows its own text.
    void notFixedTermForAnyRefusal_data() {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        QTest::newRow("the stand-in's code")
            << QByteArray("NOT_FIXED_TERM") << 409 << "This is not a fixed-term contract.";
        QTest::newRow("another service's refusal")
            << QByteArray("CONTRACT_IS_PERMANENT") << 422 << "This is not a fixed-term contract.";
        // The message is sent as an empty string here. The status decides: 400, 409 and 422 get
        // the sentence about fixed terms, while 500 is a failure of the service and keeps its own
        // text.
        QTest::newRow("no code at all") << QByteArray() << 400 << "This is not a fixed-term contract.";
        QTest::newRow("the service down")
            << QByteArray("SERVER_DOWN") << 500 << "Exception: Action failed (500)";
    }
    void notFixedTermForAnyRefusal() {
        QFETCH(QByteArray, code);
        QFETCH(int, status);
        QFETCH(QString, shown);
        service->onJson("GET", preview, {{"message", code.toStdString()}}, status);
        page->chooseReason(QStringLiteral("FIXED_TERM_ENDS"));
        WAIT_COMPARE(error(), shown);
        // Without a preview the user has not seen what the end brings about, so the button to
        // record it does not appear.
        QVERIFY(!find<QWidget>("endRecord")->isVisible());
    }

    // "Record the end" sends the day the field holds: a refused day keeps
    // it disabled (a click says why on the field), and the day shown before
    // is never sent in its place.
    void aRefusedDayIsNeverReplacedByTheOneBefore() {
        previewWithoutWarnings();
        auto* day = find<QLineEdit>("endDayEdit");
        day->setFocus();
        day->selectAll();
        // The keys are typed and Return is pressed, as a user would do it, so that the field
        // itself checks the day. The date is valid but lies past the last day allowed, 2030-01-01.
        QTest::keyClicks(day, QStringLiteral("2031-06-30"));
        QTest::keyClick(day, Qt::Key_Return);
        // U+2066 and U+2069 are invisible marks that isolate the date in text that reads right to
        // left. They are taken out so that the comparison is about the words.
        QCOMPARE(find<QLabel>("endDayError")->text().remove(QChar(0x2066)).remove(QChar(0x2069)),
                 QStringLiteral("Choose a date until 2030-01-01."));
        find<QCheckBox>("endConfirm")->click();
        QVERIFY(find<QCheckBox>("endConfirm")->isChecked());
        QVERIFY(!find<QPushButton>("endRecord")->isEnabled());
        QTest::mouseClick(find<QPushButton>("endRecord"), Qt::LeftButton);
        // A count of 0 read at once would prove little, as a request might still be on its way.
        // The service is therefore seen to answer before the count is read.
        QVERIFY(testing::answered(*api));
        QCOMPARE(service->count("POST", "/organizations/12/staff/employees/7/end"), 0);
        // Calls the action directly, past the disabled button. It must come back finished at once,
        // which means that it turned the day down itself and did not go on to wait for the
        // service.
        QVERIFY(page->end().isReady());
        QCOMPARE(service->count("POST", "/organizations/12/staff/employees/7/end"), 0);
        // The refused text stays in the field with the focus on it, so the user can mend what was
        // typed. Putting the earlier day back would hide the mistake.
        QCOMPARE(day->text(), QStringLiteral("2031-06-30"));
        QVERIFY(day->hasFocus());
        // Mended to a day in the range: its own preview first, then the tick.
        day->selectAll();
        QTest::keyClicks(day, QStringLiteral("2027-02-28"));
        QTest::keyClick(day, Qt::Key_Return);
        // The count goes from 1 straight to 2: the refused day asked for no preview, the mended
        // one did.
        WAIT_COMPARE(service->count("GET", preview), 2);
        waitIdle();
        // The tick set while the day was refused does not carry over to the mended day, so the
        // button needs a new one.
        QVERIFY(!find<QPushButton>("endRecord")->isEnabled());
        find<QCheckBox>("endConfirm")->click();
        QVERIFY(find<QPushButton>("endRecord")->isEnabled());
        // A QVariant is kept here because the day itself is checked: it is invalid until the page
        // closes, and then holds the day that was recorded.
        QVariant closedWith;
        connect(page, &kwantel::Page::closed, this, [&closedWith](const QVariant& v) { closedWith = v; });
        find<QPushButton>("endRecord")->click();
        WAIT_VERIFY(closedWith.isValid());
        QCOMPARE(closedWith.toString(), QStringLiteral("2027-02-28"));
        QCOMPARE(service->requestsTo("POST", "/organizations/12/staff/employees/7/end").at(0).json,
                 (Json{{"reason", "EMPLOYEE_RESIGNS"}, {"endOn", "2027-02-28"}, {"confirm", true}}));
    }

    // An employment that has not begun yet ends within it: the day offered
    // is the last of its first month, and a day before its first working
    // day is refused on the field.
    void anEmploymentThatBeginsLaterEndsWithinIt() {
        const QDate today = QDate::currentDate();
        // Goes to the first of the month before adding one, as adding a month to the 31st would be
        // cut to the length of the next month. From 17 December 2026 this gives 4 January 2027.
        // The three extra days keep the day before the start in the same month, so the month
        // cannot be what gets it refused.
        const QDate start = QDate(today.year(), today.month(), 1).addMonths(1).addDays(3);
        Json record = employee("DRAFT");
        record["start_on"] = start.toString(Qt::ISODate).toStdString();
        // A second page is needed because the one from init was built with a start day in the
        // past. The helper "find" looks in that first page, so the children are looked up through
        // this one.
        auto* later = new kwantel::EndEmploymentPage(*api, QStringLiteral("12"), record);
        nav->show(later);
        // With a start on 4 January 2027 the day offered is 31 January 2027. The last day of the
        // current month would lie before the employment begins.
        const QDate offered(start.year(), start.month(), start.daysInMonth());
        QCOMPARE(later->lastDay(), offered);
        auto* day = testing::child<QLineEdit>(later, "endDayEdit");
        QCOMPARE(day->text(), offered.toString(Qt::ISODate));
        day->setFocus();
        day->selectAll();
        QTest::keyClicks(day, start.addDays(-1).toString(Qt::ISODate));
        QTest::keyClick(day, Qt::Key_Return);
        QCOMPARE(
            testing::child<QLabel>(later, "endDayError")->text().remove(QChar(0x2066)).remove(QChar(0x2069)),
            QStringLiteral("Choose a day from the first working day (%1).").arg(start.toString(Qt::ISODate)));
        // The refused text does not reach the page: its last day is still the one offered.
        QCOMPARE(later->lastDay(), offered);
    }

    // The answer arrives when the page has already been closed. Code that goes on after the
    // request must notice this and leave the page alone; waiting for the delivery makes sure that
    // it has run within this test.
    void closingWhilePreviewPending() {
        service->onJson("GET", preview, {{"steps", Json::array()}, {"warnings", Json::array()}});
        service->hold("GET", preview, 1);
        page->chooseReason(QStringLiteral("EMPLOYEE_RESIGNS"));
        WAIT_COMPARE(service->count("GET", preview), 1);
        page->close();
        WAIT_VERIFY(nav->depth() == 0);
        QCOMPARE(service->release(), 1);
        WAIT_COMPARE(service->delivered(), 1);
    }

  private:
    // Reads the earliest day from its sentence: the text after the first colon and space, without
    // the invisible marks. An empty string means that no such label is visible, so a comparison
    // with a date fails and does not crash.
    QString json_text() const {
        for (QLabel* l : page->findChildren<QLabel*>("endEarliest"))
            if (l->isVisible())
                return l->text().section(QStringLiteral(": "), 1).remove(QChar(0x2066)).remove(QChar(0x2069));
        return {};
    }
};
KWANTEL_TEST(EndEmploymentTest)

// --- the contract ----------------------------------------------------------------------

class ContractTest : public QObject, public testing::ScreenBench {
    Q_OBJECT
    kwantel::ContractPage* page = nullptr;
    // Opening the contract page posts to this path, and so does loading it again after an action.
    // The count of these posts therefore tells how often the page has loaded.
    const QString contracts = QStringLiteral("/organizations/12/staff/employees/7/contracts");

    template <typename T> T* find(const QString& name) const { return testing::child<T>(page, name); }
    // The numbers are picked to be seen in the screens: 1440 minutes a week show as 24 hours, 14.5
    // as 14,50, and the limit of 1 month of probation closes the choice of 2. The subtitle holds
    // markup on purpose.
    static Json contract(const char* status) {
        return {
            {"id", 41},
            {"status", status},
            {"employeeEmail", "sanne@example.nl"},
            {"sentTo", "sanne@example.nl"},
            {"sentAt", "2026-03-02T10:05:00Z"},
            {"facts",
             {{"termType", "FIXED"}, {"jobTitle", "Barista"}, {"hourlyWage", 14.5}, {"weeklyMinutes", 1440}}},
            {"terms", {{"probationMonths", 1}, {"employerSigner", "Piet"}}},
            {"maxProbation", 1},
            {"document",
             {{"title", "Arbeidsovereenkomst"},
              {"subtitle", "<b>x</b>"},
              {"sections", {{{"title", "Artikel 1"}, {"paragraphs", {"Tekst"}}}}}}}};
    }
    QString error() const {
        auto* l = find<QLabel>("contractError");
        return l->isVisible() ? l->text() : QString();
    }

  private Q_SLOTS:
    // No page is made here: a contract page loads as soon as it is shown, so each test sets up its
    // answers first and then opens its own.
    void init() {
        testing::installFakePlatform();
        openBench({900, 900});
    }
    void cleanup() { closeBench(); }

    // The facts of the terms page: the wage in the program's money form, the
    // period in the interface's reading order, a sentence of its language.
    void termsShowTheFactsInTheProgramsForms_data() {
        QTest::addColumn<kwantel::AppLanguage>("language");
        QTest::addColumn<QString>("start");
        QTest::newRow("nl") << kwantel::AppLanguage::nl << "Barista · € 14,50/uur · 24 u/week · ";
        QTest::newRow("en") << kwantel::AppLanguage::en << "Barista · € 14,50/hour · 24 h/week · ";
        QTest::newRow("ar") << kwantel::AppLanguage::ar << "Barista · € 14,50/ساعة · 24 س/أسبوع · ";
    }
    void termsShowTheFactsInTheProgramsForms() {
        QFETCH(kwantel::AppLanguage, language);
        QFETCH(QString, start);
        kwantel::l10n::appLanguage().set(language);
        // As the root does for the program.
        QGuiApplication::setLayoutDirection(kwantel::l10n::rightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        // QCOMPARE and QVERIFY leave the function when they fail. The guard puts the language and
        // the direction back on that way out too, so that one failed row does not spoil the tests
        // after it.
        const auto english = qScopeGuard([] {
            kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en);
            QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        });
        Json c = contract("DRAFT");
        c["facts"]["startOn"] = "2026-02-01";
        c["facts"]["endOn"] = "2027-01-31";
        auto* terms = new kwantel::ContractTermsPage(*api, "12", c);
        nav->show(terms);
        auto* line = testing::child<QLabel>(terms, "contractFactsLine");
        const QString shown = line->text();
        const QString period = kwantel::bidi::dateRange(
            "2026-02-01", "2027-01-31", kwantel::l10n::rightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        // The period is built with the same helper and the direction of the language, then looked
        // for at the end of the line. Once it is cut off, the rest can be compared as plain words.
        QVERIFY2(shown.endsWith(period), qPrintable(shown));
        QString plain = shown.chopped(period.size());
        // The opening and closing isolate marks around the parts of the line are dropped, since
        // the rows hold the words without them.
        for (const QChar mark : {QChar(0x2066), QChar(0x2068), QChar(0x2069)})
            plain.remove(mark);
        QCOMPARE(plain, start);
        QCOMPARE(line->layoutDirection(), kwantel::l10n::rightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        if (language == kwantel::AppLanguage::en)
            testing::shoot(nav.get(), QStringLiteral("contract-terms"));
    }

    void sendShowsLinkAfterFailedReload() {
        // The first answer opens the page and the second one, a failure, meets the reload after
        // sending. The link arrives in between and must reach the user although the reload fails.
        service->onJson("POST", contracts, contract("DRAFT"));
        service->onJson("POST", contracts, {{"message", "BROKEN"}}, 500);
        service->onJson("POST", "/organizations/12/staff/contracts/41/send",
                        {{"mailed", false}, {"link", "https://portal.example/secret-link"}});
        page = new kwantel::ContractPage(*api, QStringLiteral("12"), employee());
        nav->show(page);
        WAIT_VERIFY(page->findChild<QPushButton*>("contractSend"));
        // A label left to find out the format for itself would render markup in the service's
        // text. As plain text it is shown letter for letter.
        QCOMPARE(find<QLabel>("contractTitle")->textFormat(), Qt::PlainText);
        bool sawResult = false;
        // Both handlers are set before the click that leads to the dialogs, so that they are
        // waiting when those open.
        whenDialog(this, "linkDialog", [this](QDialog* d) {
            auto* email = d->findChild<QLineEdit*>("linkEmail");
            QCOMPARE(email->text(), QStringLiteral("sanne@example.nl"));
            // The blanks around the address are typed on purpose: the request below holds it
            // without them.
            email->setText(QStringLiteral("  sanne@new.nl "));
            click(d, "linkLanguage_en");
            click(d, "linkSend");
        });
        whenDialog(this, "linkResult", [&sawResult](QDialog* d) {
            QCOMPARE(d->findChild<QLabel*>("linkResultTitle")->text(), QStringLiteral("Link ready"));
            click(d, "linkShare");
            // Sharing leaves the result open, so the link can be shared again until "Done" is
            // pressed.
            QVERIFY(d->isVisible());
            sawResult = true;
            click(d, "linkDone");
        });
        find<QPushButton>("contractSend")->click();
        WAIT_VERIFY(sawResult);
        const auto sent = service->requestsTo("POST", "/organizations/12/staff/contracts/41/send");
        QCOMPARE(sent.size(), 1);
        // "lang" is the language of the program and "employeeLang" the one chosen for the employee
        // in the dialog. Both are English here; the invitation test further down has them differ.
        QCOMPARE(sent[0].json, (Json{{"email", "sanne@new.nl"}, {"lang", "en"}, {"employeeLang", "en"}}));
        QCOMPARE(testing::shareSheet().texts.size(), 1);
        QCOMPARE(testing::shareSheet().texts[0].first, QStringLiteral("https://portal.example/secret-link"));
        // The failed reload is still reported on the page, after the link has been shown and
        // shared.
        WAIT_COMPARE(error(), QStringLiteral("Action failed (500)"));
    }

    void cancelSendSendsNothing() {
        service->onJson("POST", contracts, contract("DRAFT"));
        page = new kwantel::ContractPage(*api, QStringLiteral("12"), employee());
        nav->show(page);
        WAIT_VERIFY(page->findChild<QPushButton*>("contractSend"));
        bool cancelled = false;
        whenDialog(this, "linkDialog", [&cancelled](QDialog* d) {
            click(d, "linkCancel");
            cancelled = true;
        });
        find<QPushButton>("contractSend")->click();
        WAIT_VERIFY(cancelled);
        // Waits for the dialog to be gone, so that whatever follows the cancel has had its turn
        // before the requests are counted.
        WAIT_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(service->count("POST", "/organizations/12/staff/contracts/41/send"), 0);
    }

    void withdrawAndShare() {
        service->onJson("POST", contracts, contract("SENT"));
        service->onJson("POST", "/organizations/12/staff/contracts/41/withdraw", Json::object());
        service->on("GET", "/organizations/12/staff/contracts/41/pdf",
                    httpkit::Response{200, {{"Content-Type", "application/pdf"}}, "%PDF-1.4 x"});
        page = new kwantel::ContractPage(*api, QStringLiteral("12"), employee());
        nav->show(page);
        WAIT_VERIFY(page->findChild<QPushButton*>("contractWithdraw"));
        QVERIFY(find<QLabel>("contractStatusTitle")->text().contains("Waiting for signature"));
        // The button is found by its English text, so this depends on the interface being in
        // English. The handler returns right after the click, because the click may close the
        // dialog whose buttons the loop goes through.
        whenDialog(this, "withdrawDialog", [](QDialog* d) {
            for (QPushButton* b : d->findChildren<QPushButton*>())
                if (b->text() == QLatin1String("Withdraw")) {
                    b->click();
                    return;
                }
        });
        find<QPushButton>("contractWithdraw")->click();
        WAIT_COMPARE(service->count("POST", "/organizations/12/staff/contracts/41/withdraw"), 1);
        QVERIFY(
            service->requestsTo("POST", "/organizations/12/staff/contracts/41/withdraw")[0].body.isEmpty());
        // The second post is the reload after the withdrawal. It gets the same answer as the
        // first, still "SENT", so the share button is there for the rest of the test.
        WAIT_COMPARE(service->count("POST", contracts), 2);
        // The button may exist before it can be used, so both are waited for; a click on a
        // disabled button would do nothing.
        WAIT_VERIFY(page->findChild<QPushButton*>("contractShare") &&
                    page->findChild<QPushButton*>("contractShare")->isEnabled());
        find<QPushButton>("contractShare")->click();
        WAIT_COMPARE(testing::shareSheet().files.size(), 1);
        // The contract is not signed, so the file name lacks the "-ondertekend" that a signed one
        // gets.
        QVERIFY(testing::shareSheet().files[0].path.endsWith("arbeidsovereenkomst-Sanne de Vries.pdf"));
    }

    void refusalWordedByItsCode() {
        service->onJson("POST", contracts, contract("DRAFT"));
        service->onJson("POST", "/organizations/12/staff/contracts/41/terms",
                        {{"message", "PROBATION_TOO_LONG:2"}}, 400);
        Json c = contract("DRAFT");
        auto* terms = new kwantel::ContractTermsPage(*api, QStringLiteral("12"), c);
        nav->show(terms);
        // The contract allows 1 month at most, so 2 cannot be chosen, while the month already in
        // the terms is selected. The refusal below therefore comes from the service and not from
        // the form.
        QVERIFY(!testing::child<QPushButton>(terms, "probation2")->isEnabled());
        QVERIFY(testing::child<QPushButton>(terms, "probation1")->isChecked());
        testing::child<QCheckBox>(terms, "term_confidentiality")->click();
        testing::child<QPushButton>(terms, "termsSave")->click();
        WAIT_COMPARE(testing::child<QLabel>(terms, "termsError")->text(),
                     QStringLiteral("This probation is longer than the law allows."));
        const Json sent = service->requestsTo("POST", "/organizations/12/staff/contracts/41/terms")[0].json;
        // Each fallback differs from the value expected: -1 against 1, false against true, true
        // against false. A field missing from the request thus fails the test and cannot pass by
        // its default.
        QCOMPARE(sent.value("probationMonths", -1), 1);
        QCOMPARE(sent.value("confidentiality", false), true);
        QCOMPARE(sent.value("earlyTermination", true), false);
        QCOMPARE(sent.value("employerSigner", ""), std::string("Piet"));
    }

    // A failed first load shows the worded failure once, without
    // "Exception: " before it (let alone twice).
    void aFailedFirstLoadIsWorded() {
        service->onJson("POST", contracts, {{"message", "BROKEN"}}, 500);
        page = new kwantel::ContractPage(*api, QStringLiteral("12"), employee());
        nav->show(page);
        WAIT_COMPARE(error(), QStringLiteral("Action failed (500)"));
    }

    // The same rule as for the end of an employment: the late answer to the first load must find
    // the page closed and do nothing to it.
    void closingWhileLoading() {
        service->onJson("POST", contracts, contract("DRAFT"));
        service->hold("POST", contracts, 1);
        page = new kwantel::ContractPage(*api, QStringLiteral("12"), employee());
        nav->show(page);
        WAIT_COMPARE(service->count("POST", contracts), 1);
        page->close();
        WAIT_COMPARE(nav->depth(), 0);
        QCOMPARE(service->release(), 1);
        WAIT_COMPARE(service->delivered(), 1);
    }
};
KWANTEL_TEST(ContractTest)

// --- the employee page -----------------------------------------------------------------

class EmployeePageTest : public QObject, public testing::ScreenBench {
    Q_OBJECT
    kwantel::EmployeePage* page = nullptr;

    template <typename T> T* find(const QString& name) const { return testing::child<T>(page, name); }
    bool shown(const char* name) const { return find<QWidget>(name)->isVisible(); }
    // Sets up the four answers before the page is shown, because the page asks for them at once.
    // The sick cases and holiday hours cover the whole organization, so they hold rows that must
    // not appear: a case of employee 8, and a holiday whose day off was already given. Answers for
    // later clicks are added by the tests after this call.
    void open(const Json& record, bool owner) {
        service->onJson("GET", "/organizations/12/payroll/employees/7/slips",
                        Json::array({{{"id", 3},
                                      {"month", "2026-11"},
                                      {"status", "POSTED"},
                                      {"net_cents", 100000},
                                      {"gross_cents", 130000},
                                      {"hours", 72.5}}}));
        service->onJson("GET", "/organizations/12/staff/employees/7/payslips", Json::array());
        service->onJson("GET", "/organizations/12/payroll/sick-cases",
                        Json::array({{{"id", 1},
                                      {"employee_id", 7},
                                      {"starts_on", "2026-12-01"},
                                      {"steps",
                                       {{{"code", "UWV_42_WEEKS"},
                                         {"nl", "Melden"},
                                         {"en", "Report"},
                                         {"ar", "إبلاغ"},
                                         {"due", "2027-09-01"}}}}},
                                     {{"id", 2}, {"employee_id", 8}, {"starts_on", "2026-12-02"}}}));
        service->onJson("GET", "/organizations/12/payroll/holiday-hours",
                        Json::array({{{"employee_id", 7},
                                      {"holiday_date", "2026-12-25"},
                                      {"deadline", "2027-06-30"},
                                      {"given_on", nullptr}},
                                     {{"employee_id", 7},
                                      {"holiday_date", "2026-04-27"},
                                      {"deadline", "2026-10-27"},
                                      {"given_on", "2026-05-01"}}}));
        page = new kwantel::EmployeePage(*api, QStringLiteral("12"), record, owner);
        nav->show(page);
    }

  private Q_SLOTS:
    void init() {
        testing::installFakePlatform();
        openBench({900, 1000});
    }
    void cleanup() { closeBench(); }

    // A draft has not started work, so what belongs to pay, care and the portal is hidden, while
    // hiring, the contract, the end and the tax data are open to the owner.
    void draftSeenByOwner() {
        open(employee("DRAFT"), true);
        QVERIFY(shown("employeeHire"));
        QVERIFY(shown("employeeContract"));
        QVERIFY(shown("employeeEnd"));
        QVERIFY(shown("taxSection"));
        QVERIFY(!shown("slipHeading"));
        QVERIFY(!shown("careHeading"));
        QVERIFY(!shown("employeeInvite"));
    }

    // Someone who is not the owner can still enter hours and extras and follow the care, but what
    // concerns the contract, the end, the tax data or the annual statement is hidden.
    void activeSeenByOthers() {
        open(employee(), false);
        WAIT_COMPARE(find<QAbstractItemView>("slipList")->model()->rowCount(), 1);
        QVERIFY(shown("employeeHours"));
        QVERIFY(shown("employeeExtras"));
        QVERIFY(shown("careHeading"));
        // The name goes along as the failure message, as the loop would otherwise not tell which
        // part was visible.
        for (const char* hidden : {"employeeHire", "employeeContract", "employeeInvite", "employeeEnd",
                                   "taxSection", "employeeAnnual"})
            QVERIFY2(!shown(hidden), hidden);
        // The open case, its step and the owed day off; other employees' rows stay out.
        WAIT_VERIFY(page->findChild<QLabel*>("sickSince"));
        QCOMPARE(page->findChildren<QWidget*>("sickStep").size(), 1);
        // Two holidays came back for this employee. The one of 27 April has a day given on 1 May
        // and is settled; the one of 25 December is still owed.
        QCOMPARE(page->findChildren<QWidget*>("holidayWork").size(), 1);
    }

    void stepDoneDisablesItsButton() {
        open(employee(), true);
        service->onJson("POST", "/organizations/12/payroll/sick-cases/1/steps/UWV_42_WEEKS", Json::object());
        // With the answer held, the page stays in the middle of the request, which is the moment
        // when a second click could record the step twice.
        service->hold("POST", "/organizations/12/payroll/sick-cases/1/steps/UWV_42_WEEKS", 1);
        WAIT_VERIFY(page->findChild<QPushButton*>("sickStepDone"));
        auto* done = page->findChild<QPushButton*>("sickStepDone");
        done->click();
        WAIT_COMPARE(service->count("POST", "/organizations/12/payroll/sick-cases/1/steps/UWV_42_WEEKS"), 1);
        QVERIFY(!done->isEnabled());
        // A disabled button ignores click(), so this must not add a request. The count is checked
        // once more at the end, after the cases have been loaded again.
        done->click();
        QCOMPARE(service->release(), 1);
        WAIT_COMPARE(service->count("GET", "/organizations/12/payroll/sick-cases"), 2);
        QCOMPARE(service->count("POST", "/organizations/12/payroll/sick-cases/1/steps/UWV_42_WEEKS"), 1);
    }

    void saveTaxSendsTheForm() {
        Json record = employee();
        open(record, true);
        find<QLineEdit>("taxLastWage")->setText(QStringLiteral(" 31000,50 "));
        service->onJson("PUT", "/organizations/12/payroll/employees/7", Json::object());
        WAIT_VERIFY(find<QPushButton>("taxSave")->isEnabled());
        find<QPushButton>("taxSave")->click();
        WAIT_COMPARE(service->count("PUT", "/organizations/12/payroll/employees/7"), 1);
        const Json sent = service->requestsTo("PUT", "/organizations/12/payroll/employees/7")[0].json;
        // The blanks are trimmed and the comma becomes a point, with the wage sent as text. The
        // form date equals the start day without its time. No BSN was typed and the exact
        // comparison shows that no field for it is sent.
        QCOMPARE(sent, (Json{{"applyTaxCredit", true},
                             {"taxCreditFormOn", "2026-02-01"},
                             {"previousYearWage", "31000.50"}}));
    }

    // A status of 400 or 422 means that the service looked at the details and turned them down,
    // with or without a known code. A 500 says nothing about the details, so the user must not be
    // told to check them.
    void taxRefusalOnlyForTheDetails_data() {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a refused BSN")
            << QByteArray("INVALID_BSN") << 400 << "Check the BSN and the details.";
        QTest::newRow("another service's code")
            << QByteArray("BSN_CHECK_FAILED") << 422 << "Check the BSN and the details.";
        QTest::newRow("a refusal without a code") << QByteArray() << 400 << "Check the BSN and the details.";
        QTest::newRow("another failure") << QByteArray("BROKEN") << 500 << "Exception: Action failed (500)";
    }
    void taxRefusalOnlyForTheDetails() {
        QFETCH(QByteArray, code);
        QFETCH(int, status);
        QFETCH(QString, shown);
        open(employee(), true);
        service->onJson("PUT", "/organizations/12/payroll/employees/7", {{"message", code.toStdString()}},
                        status);
        auto* messenger = new kwantel::Messenger(nav.get());
        WAIT_VERIFY(find<QPushButton>("taxSave")->isEnabled());
        find<QPushButton>("taxSave")->click();
        WAIT_COMPARE(messenger->lastText(), shown);
    }

    // Last year's wage is read as an amount: "31.000" and "31,000" (each
    // thirty-one thousand to one eye and thirty-one to another) are refused
    // on the field, and so are a sign, a typo and a fraction of a cent;
    // "31.000,50" reads one way only.
    void wageReadOneWayOnly_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal"); // empty: sent
        QTest::addColumn<QString>("sent");
        // The refusal spells out both readings, 31000 and 31, each in a form that can be read one
        // way. The comma gets the same answer as the point, since either may be meant as the
        // thousands sign.
        QTest::newRow("ambiguous") << "31.000"
                                   << "“31.000” can be read two ways: write 31000 or 31."
                                   << "";
        QTest::newRow("ambiguous with a comma") << "31,000"
                                                << "“31,000” can be read two ways: write 31000 or 31."
                                                << "";
        QTest::newRow("half a cent") << "0,005"
                                     << "Enter whole cents: at most two digits after the comma."
                                     << "";
        QTest::newRow("negative") << "-5"
                                  << "Enter 0 or more."
                                  << "";
        QTest::newRow("typo") << "31000,5x"
                              << "Enter an amount such as 1234,56"
                              << "";
        // With two different separators the last one must be the decimal sign, so the point is
        // grouping and 31000.50 is sent.
        QTest::newRow("Dutch grouping") << "31.000,50"
                                        << ""
                                        << "31000.50";
    }
    void wageReadOneWayOnly() {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QFETCH(QString, sent);
        open(employee(), true);
        service->onJson("PUT", "/organizations/12/payroll/employees/7", Json::object());
        find<QLineEdit>("taxLastWage")->setText(typed);
        find<QPushButton>("taxSave")->click();
        bool probed = false;
        // Sends a request of the test's own and waits for it. A wage that was sent by the click
        // has then had time to be counted, so the 0 below means that nothing went out.
        testing::probe(*api, &probed);
        WAIT_VERIFY(probed);
        QString shown = find<QLabel>("taxLastWageError")->text();
        // Applies to accepted amounts too: their expected refusal is empty, so the error label
        // must have no text.
        QCOMPARE(shown.remove(QChar(0x2066)).remove(QChar(0x2069)), refusal);
        if (refusal.isEmpty()) {
            QCOMPARE(service->requestsTo("PUT", "/organizations/12/payroll/employees/7")[0].json.value(
                         "previousYearWage", std::string()),
                     sent.toStdString());
        } else {
            QCOMPARE(service->count("PUT", "/organizations/12/payroll/employees/7"), 0);
        }
    }

    void extrasTypoRefusedWithNothingSent() {
        open(employee(), true);
        // The second allowance is no longer active and must get no field. In the inputs, the
        // travel belongs to employee 8, so this employee's travel field has to stay empty.
        service->onJson(
            "GET", "/organizations/12/payroll/allowances",
            Json::array({{{"id", 3}, {"name", "Avond"}, {"kind", "PER_HOUR_PERCENT"}, {"active", true}},
                         {{"id", 4}, {"name", "Oud"}, {"kind", "PER_MONTH_AMOUNT"}, {"active", false}}}));
        // The month is part of the path and of the request. It is taken from today, because the
        // sheet opens on the current month and the handler accepts that choice.
        const QString month = QDate::currentDate().toString("yyyy-MM");
        service->onJson(
            "GET", "/organizations/12/payroll/inputs/" + month,
            Json::array(
                {{{"employee_id", 7}, {"kind", "ALLOWANCE"}, {"allowance_id", 3}, {"quantity", 90}},
                 {{"employee_id", 8}, {"kind", "TRAVEL"}, {"allowance_id", nullptr}, {"quantity", 5}}}));
        service->onJson("PUT", "/organizations/12/payroll/inputs", Json::object());
        whenDialog(this, "monthSheet", [](QDialog* d) {
            auto* list = d->findChild<QListWidget*>("monthList");
            QVERIFY(list && list->currentItem());
            // Emitting the signal stands for a click on the row that is already current, without
            // working out where the row is on the screen.
            Q_EMIT list->itemClicked(list->currentItem());
        });
        bool refused = false;
        whenDialog(this, "extrasDialog", [&refused](QDialog* d) {
            auto* hours = d->findChild<QLineEdit*>("extra_ALLOWANCE:3");
            // The stored 90 minutes are shown as 1.5 hours.
            QCOMPARE(hours->text(), QStringLiteral("1.5"));
            QCOMPARE(d->findChild<QLineEdit*>("extra_TRAVEL:")->text(), QString());
            QVERIFY(!d->findChild<QLineEdit*>("extra_ALLOWANCE:4"));
            hours->setText(QStringLiteral("2,2x"));
            click(d, "extrasSave");
            // A typo keeps the dialog open with its text, so the same field can be mended and
            // saved in a second try.
            QVERIFY(d->isVisible());
            QCOMPARE(d->findChild<QLabel*>("extraError_ALLOWANCE:3")->text(),
                     QStringLiteral("Enter a number such as 12,5."));
            refused = true;
            hours->setText(QStringLiteral("2,25"));
            click(d, "extrasSave");
        });
        find<QPushButton>("employeeExtras")->click();
        WAIT_VERIFY(refused);
        // One request goes out for two fields: the travel field is empty with nothing stored, so
        // it is skipped. The refused first try added none either.
        WAIT_COMPARE(service->count("PUT", "/organizations/12/payroll/inputs"), 1);
        // 2,25 hours are sent as 135 minutes. The allowance id goes out as text, although the list
        // gave it as a number.
        QCOMPARE(service->requestsTo("PUT", "/organizations/12/payroll/inputs")[0].json,
                 (Json{{"employeeId", 7},
                       {"month", month.toStdString()},
                       {"kind", "ALLOWANCE"},
                       {"quantity", 135},
                       {"allowanceId", "3"}}));
    }

    // Any refusal of the annual statement means there is none for the year,
    // whatever code the service sends; another failure says what went wrong.
    void annualRefusalWhateverItsCode_data() {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        QTest::newRow("the stand-in's code")
            << QByteArray("NO_POSTED_MONTHS") << 404 << "No posted months in 2026 yet.";
        QTest::newRow("another service's code")
            << QByteArray("NOT_FOUND") << 404 << "No posted months in 2026 yet.";
        QTest::newRow("a refusal without code") << QByteArray() << 409 << "No posted months in 2026 yet.";
        QTest::newRow("other failure") << QByteArray("BROKEN") << 500 << "Download failed (500)";
    }
    void annualRefusalWhateverItsCode() {
        QFETCH(QByteArray, code);
        QFETCH(int, status);
        QFETCH(QString, shown);
        open(employee(), true);
        // In January the year before is asked for, so this day leads to the path that ends in
        // 2026. Fixing the day keeps the test independent of the date on which it runs.
        page->setToday(QDate(2027, 1, 5));
        service->onJson("GET", "/organizations/12/payroll/employees/7/annual/2026",
                        {{"message", code.toStdString()}}, status);
        auto* messenger = new kwantel::Messenger(nav.get());
        find<QPushButton>("employeeAnnual")->click();
        WAIT_COMPARE(messenger->lastText(), shown);
    }

    // The annual statement is shared whole and only as the PDF it is, of
    // any size; a page of another kind or a compressed answer is refused.
    void annualStatementIsSharedWhole_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QString>("shown"); // empty: shared
        // 11 times 1024 times 1024 bytes plus the 9 of the header line make 11534345, past a limit
        // of 10 MB if there were one in the way.
        QTest::newRow("over 10 MB") << "%PDF-1.7\n" + QByteArray(11 * 1024 * 1024, 'p') << QByteArray() << "";
        // Sent with the PDF type like the other rows, so the header does not give it away. It has
        // to be refused by its content.
        QTest::newRow("a web page") << QByteArray("<html><body>Sign in</body></html>") << QByteArray()
                                    << "The service did not send a PDF file.";
        // The request asks for an answer without compression. One that comes compressed all the
        // same is not the file itself, and passing it on would hand over a PDF that does not open.
        QTest::newRow("compressed") << qCompress(QByteArray("%PDF-1.7 statement")) << QByteArray("gzip")
                                    << "The connection broke off before the answer was complete.";
    }
    void annualStatementIsSharedWhole() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, encoding);
        QFETCH(QString, shown);
        open(employee(), true);
        page->setToday(QDate(2027, 1, 5));
        httpkit::Response answer = httpkit::Response::bytes(body, "application/pdf");
        if (!encoding.isEmpty())
            answer.headers.append({"Content-Encoding", encoding});
        service->on("GET", "/organizations/12/payroll/employees/7/annual/2026", answer);
        auto* messenger = new kwantel::Messenger(nav.get());
        find<QPushButton>("employeeAnnual")->click();
        WAIT_COMPARE(service->count("GET", "/organizations/12/payroll/employees/7/annual/2026"), 1);
        QCOMPARE(service->requestsTo("GET", "/organizations/12/payroll/employees/7/annual/2026")[0].header(
                     "accept-encoding"),
                 QByteArray("identity"));
        if (shown.isEmpty()) {
            WAIT_COMPARE(testing::shareSheet().files.size(), 1);
            // The file is measured on disk, so a download that was cut short would show here.
            QCOMPARE(QFileInfo(testing::shareSheet().files[0].path).size(), body.size());
            QCOMPARE(testing::shareSheet().files[0].mimeType, QStringLiteral("application/pdf"));
        } else {
            WAIT_COMPARE(messenger->lastText(), shown);
            QVERIFY(testing::shareSheet().files.isEmpty());
        }
    }

    // The page changes in place after the answer: it takes the status "ACTIVE" and shows the
    // sections for pay and the portal without being opened again.
    void hireShowsThePaySections() {
        open(employee("DRAFT"), true);
        service->onJson("POST", "/organizations/12/staff/employees/7/hire", Json::object());
        find<QPushButton>("employeeHire")->click();
        WAIT_COMPARE(page->status(), QStringLiteral("ACTIVE"));
        QVERIFY(!shown("employeeHire"));
        QVERIFY(shown("slipHeading"));
        QVERIFY(shown("employeeInvite"));
        QVERIFY(service->requestsTo("POST", "/organizations/12/staff/employees/7/hire")[0].body.isEmpty());
    }

    void inviteSendsBothLanguages() {
        open(employee(), true);
        service->onJson("POST", "/organizations/12/staff/employees/7/portal-invite",
                        {{"message", "INVALID_EMAIL"}}, 400);
        auto* messenger = new kwantel::Messenger(nav.get());
        whenDialog(this, "linkDialog", [](QDialog* d) {
            // Dutch is chosen beforehand for the employee although the program runs in English, so
            // the request below has "en" for the one and "nl" for the other.
            QVERIFY(d->findChild<QPushButton*>("linkLanguage_nl")->isChecked());
            click(d, "linkSend");
        });
        find<QPushButton>("employeeInvite")->click();
        WAIT_COMPARE(messenger->lastText(), QStringLiteral("Enter a valid email address."));
        QCOMPARE(service->requestsTo("POST", "/organizations/12/staff/employees/7/portal-invite")[0].json,
                 (Json{{"email", "sanne@example.nl"}, {"lang", "en"}, {"employeeLang", "nl"}}));
    }

    // The result says what happened: a link to share only when one came
    // back, and no sentence about sharing without one.
    void aLinkIsOfferedOnlyWhenThereIsOne_data() {
        QTest::addColumn<Json>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("share");
        // Two facts decide the result. Whether the email was sent gives the title and the first
        // sentence; whether a link came back decides about the share button and the words on
        // sharing. The four rows are the four combinations. The marks around the name keep it in
        // its own reading order.
        QTest::newRow("mailed with a link")
            << Json{{"mailed", true}, {"link", "https://portal.example/l"}} << "Sent"
            << "\u2068Sanne de Vries\u2069 receives an email with the link. You can also share it yourself."
            << true;
        QTest::newRow("mailed without a link")
            << Json{{"mailed", true}} << "Sent"
            << "\u2068Sanne de Vries\u2069 receives an email with the link." << false;
        QTest::newRow("a link, not mailed")
            << Json{{"mailed", false}, {"link", "https://portal.example/l"}} << "Link ready"
            << "The email could not be sent. Share the link with \u2068Sanne de Vries\u2069 yourself."
            << true;
        QTest::newRow("neither") << Json{{"mailed", false}} << "Not sent"
                                 << "The email could not be sent and no link was made. Try again later."
                                 << false;
    }
    void aLinkIsOfferedOnlyWhenThereIsOne() {
        QFETCH(Json, answer);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(bool, share);
        open(employee(), true);
        service->onJson("POST", "/organizations/12/staff/employees/7/portal-invite", answer);
        whenDialog(this, "linkDialog", [](QDialog* d) { click(d, "linkSend"); });
        bool seen = false;
        whenDialog(this, "linkResult", [&](QDialog* d) {
            QCOMPARE(d->findChild<QLabel*>("linkResultTitle")->text(), title);
            QCOMPARE(d->findChild<QLabel*>("linkResultText")->text(), text);
            // Without a link the button must be absent altogether, not merely disabled.
            QCOMPARE(d->findChild<QPushButton*>("linkShare") != nullptr, share);
            seen = true;
            click(d, "linkDone");
        });
        find<QPushButton>("employeeInvite")->click();
        WAIT_VERIFY(seen);
    }

    // "Back at work" takes a last sick day from the first sick day on, says
    // what it saved, and closes this employee's own case.
    void recoveryIsNotBeforeTheSickDay() {
        // Five days back leaves room on both sides. With today at 20 December the first sick day
        // is the 15th, the 14th is refused, and the 17th is accepted as the last sick day.
        const QDate sick = QDate::currentDate().addDays(-5);
        // The answers are given here and not through open(), because the case has to start a few
        // days ago and that helper sets fixed dates. The id is a text, and it must come through
        // unchanged in the path of the request.
        service->onJson("GET", "/organizations/12/payroll/sick-cases",
                        Json::array({{{"id", "c-77"},
                                      {"employee_id", 7},
                                      {"starts_on", sick.toString(Qt::ISODate).toStdString()},
                                      {"ends_on", nullptr}}}));
        service->onJson("GET", "/organizations/12/payroll/holiday-hours", Json::array());
        service->onJson("GET", "/organizations/12/payroll/employees/7/slips", Json::array());
        service->onJson("GET", "/organizations/12/staff/employees/7/payslips", Json::array());
        service->onJson("POST", "/organizations/12/payroll/sick-cases/c-77/recovered", Json::object());
        auto* messenger = new kwantel::Messenger(nav.get());
        page = new kwantel::EmployeePage(*api, QStringLiteral("12"), employee(), true);
        nav->show(page);
        WAIT_VERIFY(page->findChild<QPushButton*>("backAtWork"));
        page->findChild<QPushButton*>("backAtWork")->click();
        // The click has returned with the dialog open, so the test can go through it step by step
        // instead of in a handler set up beforehand.
        QDialog* d = testing::waitForDialog(QStringLiteral("dayDialog"));
        QVERIFY(d);
        auto* day = d->findChild<QLineEdit*>("dayDialogDateEdit");
        day->setText(sick.addDays(-1).toString(Qt::ISODate));
        // The refused day holds Save; Enter says why on the field.
        QVERIFY(!d->findChild<QPushButton*>("dayDialogOk")->isEnabled());
        QTest::keyClick(day, Qt::Key_Return);
        QCOMPARE(
            d->findChild<QLabel*>("dayDialogDateError")->text().remove(QChar(0x2066)).remove(QChar(0x2069)),
            QStringLiteral("The last sick day cannot be before the first one (%1).")
                .arg(sick.toString(Qt::ISODate)));
        QVERIFY(d->isVisible());
        QVERIFY(testing::answered(*api));
        QCOMPARE(service->count("POST", "/organizations/12/payroll/sick-cases/c-77/recovered"), 0);
        day->setText(sick.addDays(2).toString(Qt::ISODate));
        click(d, "dayDialogOk");
        WAIT_COMPARE(service->count("POST", "/organizations/12/payroll/sick-cases/c-77/recovered"), 1);
        // The last sick day is sent as the user chose it, and the message afterwards names that
        // same day.
        QCOMPARE(service->requestsTo("POST", "/organizations/12/payroll/sick-cases/c-77/recovered")[0].json,
                 (Json{{"lastSickDay", sick.addDays(2).toString(Qt::ISODate).toStdString()}}));
        WAIT_COMPARE(
            messenger->lastText().remove(QChar(0x2066)).remove(QChar(0x2069)),
            QStringLiteral("Recovery saved; last sick day %1.").arg(sick.addDays(2).toString(Qt::ISODate)));
    }

    // Sickness lies within the employment: a first sick day before the first
    // working day, or after a recorded end, is refused on its field with
    // the reason, and nothing is sent.
    void sicknessLiesWithinTheEmployment_data() {
        QTest::addColumn<int>("startIn");
        QTest::addColumn<int>("endIn"); // 0: no end recorded
        QTest::addColumn<int>("typedIn");
        QTest::addColumn<QString>("refusal"); // %1: the start, %2: the end
        // The numbers are days counted from today. In the first row the work began 3 days ago and
        // day 5 back is typed, which is before it. In the second the employment ran from 40 to 10
        // days ago and day 2 back is typed, which is after it.
        QTest::newRow("before the first working day")
            << -3 << 0 << -5 << "Choose a day from the first working day (%1).";
        QTest::newRow("after a recorded end")
            << -40 << -10 << -2 << "The employment ends on %2; choose a day up to that day.";
    }
    void sicknessLiesWithinTheEmployment() {
        QFETCH(int, startIn);
        QFETCH(int, endIn);
        QFETCH(int, typedIn);
        QFETCH(QString, refusal);
        const QDate today = QDate::currentDate();
        // An end of 0 stands for none here, so the record stays "ACTIVE" and gets no "end_on".
        Json record = employee(endIn ? "ENDED" : "ACTIVE");
        record["start_on"] = today.addDays(startIn).toString(Qt::ISODate).toStdString();
        if (endIn)
            record["end_on"] = today.addDays(endIn).toString(Qt::ISODate).toStdString();
        service->onJson("GET", "/organizations/12/payroll/sick-cases", Json::array());
        service->onJson("GET", "/organizations/12/payroll/holiday-hours", Json::array());
        service->onJson("GET", "/organizations/12/payroll/employees/7/slips", Json::array());
        service->onJson("GET", "/organizations/12/staff/employees/7/payslips", Json::array());
        page = new kwantel::EmployeePage(*api, QStringLiteral("12"), record, true);
        nav->show(page);
        WAIT_VERIFY(page->findChild<QPushButton*>("reportSick"));
        page->findChild<QPushButton*>("reportSick")->click();
        QDialog* d = testing::waitForDialog(QStringLiteral("dayDialog"));
        QVERIFY(d);
        auto* day = d->findChild<QLineEdit*>("dayDialogDateEdit");
        day->setFocus();
        day->selectAll();
        QTest::keyClicks(day, today.addDays(typedIn).toString(Qt::ISODate));
        QTest::keyClick(day, Qt::Key_Return);
        // The places are filled by name with replace(). QString::arg() fills the lowest number
        // that is present, so in the row that holds %2 alone it would put the start day where the
        // end belongs.
        QCOMPARE(
            d->findChild<QLabel*>("dayDialogDateError")->text().remove(QChar(0x2066)).remove(QChar(0x2069)),
            refusal.replace(QStringLiteral("%1"), today.addDays(startIn).toString(Qt::ISODate))
                .replace(QStringLiteral("%2"), today.addDays(endIn).toString(Qt::ISODate)));
        QVERIFY(d->isVisible());
        QVERIFY(!d->findChild<QPushButton*>("dayDialogOk")->isEnabled());
        QVERIFY(testing::answered(*api));
        QCOMPARE(service->count("POST", "/organizations/12/payroll/sick-cases"), 0);
        // Closes the dialog, which the refusal has left open, before the bench is taken down.
        d->reject();
    }

    // A recorded end shows on the page: the last working day while it is
    // still to come, "Left" once it has passed.
    void theRecordedEndIsShown_data() {
        QTest::addColumn<int>("endIn");
        QTest::addColumn<QString>("expected"); // %1: the end
        QTest::newRow("still to come") << 13 << "Last working day: %1";
        // The last day is still a working day, so the change to "Left" comes the day after. Unlike
        // in the test before, 0 means today here and not a missing end.
        QTest::newRow("the last day itself") << 0 << "Last working day: %1";
        QTest::newRow("passed") << -1 << "Left";
    }
    void theRecordedEndIsShown() {
        QFETCH(int, endIn);
        QFETCH(QString, expected);
        const QDate end = QDate::currentDate().addDays(endIn);
        Json record = employee("ENDED");
        record["end_on"] = end.toString(Qt::ISODate).toStdString();
        open(record, true);
        WAIT_VERIFY(shown("employeeEnded"));
        QCOMPARE(find<QLabel>("employeeEnded")->text().remove(QChar(0x2066)).remove(QChar(0x2069)),
                 expected.arg(end.toString(Qt::ISODate)));
        // The end has been recorded, so the button for recording one is gone even while the last
        // day is still to come.
        QVERIFY(!shown("employeeEnd"));
    }

    // A care button whose request runs stays disabled when the section is
    // built again in another language: no second request.
    void careButtonsStayDisabledAcrossALanguageChange() {
        open(employee(), true);
        const QString step = QStringLiteral("/organizations/12/payroll/sick-cases/1/steps/UWV_42_WEEKS");
        service->onJson("POST", step, Json::object());
        service->hold("POST", step, 1);
        WAIT_VERIFY(page->findChild<QPushButton*>("sickStepDone"));
        page->findChild<QPushButton*>("sickStepDone")->click();
        WAIT_COMPARE(service->count("POST", step), 1);
        // The switch comes while the answer is held. Processing the events lets the page rebuild
        // its section before the new button is looked up.
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::nl);
        QCoreApplication::processEvents();
        QPushButton* rebuilt = nullptr;
        // The button from before the switch may still be among the children, so the visible one is
        // taken. Its Dutch text confirms that it is the new one.
        for (QPushButton* b : page->findChildren<QPushButton*>("sickStepDone"))
            if (b->isVisibleTo(page))
                rebuilt = b;
        QVERIFY(rebuilt);
        QCOMPARE(rebuilt->text(), QStringLiteral("Gedaan"));
        QVERIFY(!rebuilt->isEnabled());
        // The new button has to know of the request that the old one sent; otherwise this click
        // would record the step a second time.
        rebuilt->click();
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en);
        QCOMPARE(service->release(), 1);
        WAIT_COMPARE(service->count("GET", "/organizations/12/payroll/sick-cases"), 2);
        QCOMPARE(service->count("POST", step), 1);
    }

    // In Arabic the refused BSN's message follows the switch of language, and
    // "BSN (…)" reads right to left on the leading side although it starts
    // with Latin letters.
    void bsnWordsFollowArabic() {
        open(employee(), true);
        service->onJson("PUT", "/organizations/12/payroll/employees/7", {{"message", "INVALID_BSN"}}, 400);
        auto* messenger = new kwantel::Messenger(nav.get());
        find<QPushButton>("taxSave")->click();
        WAIT_COMPARE(messenger->lastText(), QStringLiteral("Check the BSN and the details."));
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::ar);
        // The message was put up in English and is worded again when the language changes, so it
        // must be kept as something that can be translated and not as finished text.
        QCOMPARE(messenger->lastText(), QStringLiteral("تحقق من BSN والبيانات."));
        QCOMPARE(messenger->shownText(), QStringLiteral("تحقق من BSN والبيانات."));
        auto* label = find<QLabel>("taxBsnLabel");
        // U+200F is the right-to-left mark. Without it the direction would be taken from the first
        // strong letter, and the Latin "BSN" would make the whole label read left to right.
        QVERIFY(label->text().startsWith(QChar(0x200F))); // read right to left
        QVERIFY(label->alignment() & Qt::AlignRight);
        // Qt mirrors a plain AlignRight in a right-to-left layout, which would move the text to
        // the left. AlignAbsolute keeps it on the right.
        QVERIFY(label->alignment() & Qt::AlignAbsolute);
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en);
    }

    void closingWhileLoading() {
        // The holds are placed before the page opens, because its requests go out as soon as it is
        // shown.
        service->hold("GET", "/organizations/12/payroll/employees/7/slips", 1);
        service->hold("GET", "/organizations/12/payroll/sick-cases", 1);
        open(employee(), true);
        WAIT_COMPARE(service->heldCount(), 2);
        page->close();
        WAIT_COMPARE(nav->depth(), 0);
        QCOMPARE(service->release(), 2);
        // The page makes four requests, two of them held. Waiting for four deliveries makes sure
        // that the late ones have reached the closed page before the test ends.
        WAIT_VERIFY(service->delivered() >= 4);
    }
};
KWANTEL_TEST(EmployeePageTest)

#include "test_employee.moc"
