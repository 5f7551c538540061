// The handover: the request letter and its strict dates, the cards per path,
// the upload limits, the start kind, the first day and fetching files back.
#include "core/api.h"
#include "core/date_field.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/navigation.h"
#include "core/widgets.h"
#include "handover/handover.h"
#include "handover/request_letter.h"
#include "platform/platform.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/local_stand_in.h"
#include "support/run_task.h"
#include "support/screens.h"
#include "support/screenshots.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using kwantel::AppLanguage;
using kwantel::Handover;
using kwantel::Json;

namespace {

// The fake routes below are built on this prefix. Its 101 must equal the organisation id that
// open() hands to the page, or the page's requests would miss the answers the tests registered.
const QString kOrg = QStringLiteral("/organizations/101");

// Builds the answer to the onboarding request. Stage and date are null unless given, and
// profile(nullptr) describes an organisation that has not chosen its path yet.
Json profile(const Json& path, const Json& stage = nullptr, const Json& date = nullptr) {
    return {{"profile", {{"path", path}, {"businessStage", stage}, {"cutoverDate", date}}}};
}

// Comes from the same function the page is expected to use, so the page tests check which date and
// language reached the clipboard or share sheet. The wording itself is pinned by goldenTexts().
QString letter(const char* date, AppLanguage language) {
    return kwantel::main::accountantRequestText(QString::fromLatin1(date), language);
}

} // namespace

class RequestLetterTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // The language column is an int that goldenTexts() casts back to AppLanguage. Each row starts
    // on the first of a month, so the day before falls in another month and cannot be had by
    // lowering the day number alone.
    void goldenTexts_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("expected");
        // The start day appears once in the letter and the day before it twice: 2025-07-01 gives
        // 2025-06-30 both for the ledger and for the unpaid invoices.
        QTest::newRow("en 2025-07-01")
            << "2025-07-01" << int(AppLanguage::en)
            << QStringLiteral(
                   "Hello, we are moving to Kwantel on 2025-07-01. Please send the general ledger with all "
                   "entries through 2025-06-30, plus the detailed movements for the current VAT period. "
                   "Please "
                   "also send the list of unpaid supplier and customer invoices as of 2025-06-30. Include "
                   "receipts for earlier VAT return submissions if they have not already been sent. The "
                   "original files are enough; old invoices do not need to be entered again. Thank you.");
        // 2024 is a leap year, so the day before 1 March is 29 February. The row for 2025-03-01 is
        // its counterpart and must give 28 February.
        QTest::newRow("nl 2024-03-01 (leap year)")
            << "2024-03-01" << int(AppLanguage::nl)
            << QStringLiteral(
                   "Goedendag, wij stappen op 2024-03-01 over naar Kwantel. Wilt u ons het grootboek met "
                   "alle "
                   "boekingen tot en met 2024-02-29 sturen, plus de gedetailleerde mutaties van het lopende "
                   "btw-tijdvak? Graag ook de lijst met openstaande leveranciers- en klantfacturen per "
                   "2024-02-29. Voeg ontvangstbevestigingen van eerdere btw-aangiften toe als die nog niet "
                   "zijn "
                   "meegestuurd. De originele bestanden zijn voldoende; oude facturen hoeven niet opnieuw te "
                   "worden ingevoerd. Dank u.");
        // Going back one day from 1 January changes day, month and year together, giving
        // 2024-12-31. Both dates keep their year-month-day form and Western digits inside the
        // Arabic text.
        QTest::newRow("ar 2025-01-01 (year change)")
            << "2025-01-01" << int(AppLanguage::ar)
            << QStringLiteral(
                   "مرحباً، سنبدأ استخدام Kwantel بتاريخ 2025-01-01. يرجى إرسال دفتر الأستاذ بكل "
                   "القيود حتى 2024-12-31، مع الحركات المفصلة لفترة ضريبة BTW الجارية. ونحتاج قائمة "
                   "فواتير الموردين والعملاء غير المدفوعة بتاريخ 2024-12-31. إذا لم تُرسل إيصالات "
                   "استلام إقرارات BTW السابقة، يرجى إرفاقها. تكفي الملفات الأصلية كما هي؛ لا حاجة "
                   "لإعادة إدخال الفواتير القديمة. شكراً.");
        QTest::newRow("en 2025-03-01")
            << "2025-03-01" << int(AppLanguage::en)
            << QStringLiteral(
                   "Hello, we are moving to Kwantel on 2025-03-01. Please send the general ledger with all "
                   "entries through 2025-02-28, plus the detailed movements for the current VAT period. "
                   "Please "
                   "also send the list of unpaid supplier and customer invoices as of 2025-02-28. Include "
                   "receipts for earlier VAT return submissions if they have not already been sent. The "
                   "original files are enough; old invoices do not need to be entered again. Thank you.");
    }
    void goldenTexts() {
        QFETCH(QString, date);
        QFETCH(int, language);
        QFETCH(QString, expected);
        // The whole text is compared, so a changed blank or punctuation mark fails as well as a
        // wrong date. A deliberate change of wording has to be made in the rows too.
        QCOMPARE(kwantel::main::accountantRequestText(date, AppLanguage(language)), expected);
    }

    // Arabic is set first so that a letter wrongly taking the interface language could not begin
    // with the English sentence.
    void letterDoesNotFollowTheInterfaceLanguage() {
        // The language is the argument's, whatever the interface shows.
        kwantel::l10n::appLanguage().set(AppLanguage::ar);
        QVERIFY(letter("2025-07-01", AppLanguage::en)
                    .startsWith("Hello, we are moving to Kwantel on 2025-07-01"));
        // The language is shared by the whole application, so without this line Arabic would stay
        // in force for the tests that run afterwards.
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
    }

    // An accepted date has four, two and two digits with dashes, nothing before or after, and
    // names a day that exists. Each refused row breaks one of these rules.
    void strictDates_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("before"); // empty: refused
        QTest::newRow("leap day") << "2024-03-01"
                                  << "2024-02-29";
        QTest::newRow("no leap day") << "2025-03-01"
                                     << "2025-02-28";
        QTest::newRow("new year") << "2025-01-01"
                                  << "2024-12-31";
        // The Dutch clocks went forward on 30 March 2025, which made that day 23 hours long.
        // Taking 24 hours off local midnight of the 31st would land at 23:00 on the 29th; the step
        // has to be one calendar day.
        QTest::newRow("summer time change") << "2025-03-31"
                                            << "2025-03-30";
        // The shape is right but the day does not exist, so a check of the pattern alone would let
        // it through. It must not roll over to 2 March either.
        QTest::newRow("30 February") << "2025-02-30"
                                     << "";
        QTest::newRow("29 February of a common year") << "2025-02-29"
                                                      << "";
        QTest::newRow("month 13") << "2025-13-01"
                                  << "";
        // This names a real day but lacks the leading zeros. A lenient parser would take it, and
        // the letter would then hold dates in two forms.
        QTest::newRow("short month and day") << "2025-7-1"
                                             << "";
        QTest::newRow("trailing text") << "2025-07-01x"
                                       << "";
        // The first ten characters are a valid date, so this row fails if the reader stops there
        // and ignores the rest.
        QTest::newRow("time appended") << "2025-07-01T00:00:00Z"
                                       << "";
        QTest::newRow("leading blank") << " 2025-07-01"
                                       << "";
        // These are Arabic-Indic digits in the right shape. A test that accepts any Unicode
        // decimal digit would pass them, so the check has to insist on 0 to 9.
        QTest::newRow("other digits") << "٢٠٢٥-٠٧-٠١"
                                      << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    // A refused date must fail in three places: isStrictDate() says no, dayBefore() throws and the
    // letter throws. An accepted one is checked through the day before it.
    void strictDates() {
        QFETCH(QString, date);
        QFETCH(QString, before);
        if (before.isEmpty()) {
            QVERIFY(!kwantel::main::isStrictDate(date));
            // The failure is raised while the interface is English and printed after it has turned
            // Dutch. The expected English start shows that the printed text does not follow a
            // language change made in between.
            kwantel::l10n::appLanguage().set(AppLanguage::en);
            try {
                kwantel::main::dayBefore(date);
                // Reached only when dayBefore() returned a value instead of throwing.
                QFAIL("accepted");
            } catch (const kwantel::Failure& f) {
                kwantel::l10n::appLanguage().set(AppLanguage::nl);
                QVERIFY(f.printed().startsWith("Exception: Not a valid date: "));
            }
            // The letter has to refuse the same dates itself, so that no text can go out with an
            // impossible day in it.
            QVERIFY_THROWS_EXCEPTION(kwantel::Failure,
                                     kwantel::main::accountantRequestText(date, AppLanguage::en));
        } else {
            QCOMPARE(kwantel::main::dayBefore(date), before);
        }
    }
};

// Drives a Handover page inside a navigator against a fake service and fake platform. A test
// registers its answers first, then calls open() and loaded(), and acts on the page after that.
// QObject must stay the first base class, because moc requires it.
class HandoverTest : public QObject, public testing::ScreenBench {
    Q_OBJECT
    Handover* page = nullptr;
    kwantel::Messenger* messenger = nullptr;
    // Lives as long as the test object, so files stay on disk from one test to the next. Reusing a
    // name is fine, since file() opens for writing and thereby empties the old file.
    QTemporaryDir files;

    // The shown widget of that name (a rebuilt page keeps its old content
    // hidden until it is deleted).
    template <typename T> T* find(const QString& name) const {
        // Looks at every match and takes the first one that is visible. During a rebuild two
        // widgets can carry the same name, and the hidden one would give outdated text or swallow
        // a click.
        const QList<T*> all = page->findChildren<T*>(name);
        for (T* w : all)
            if (w->isVisible())
                return w;
        // With no visible match this gives the first hidden one, and with no match at all a null
        // pointer. A caller that needs the widget on screen should use visible() instead.
        return all.value(0);
    }
    // Checks visibility again because find() may fall back to a hidden widget. Qt calls a widget
    // visible only when its parents are shown too, so content in a hidden section counts as
    // absent.
    QWidget* visible(const QString& name) const {
        auto* w = find<QWidget>(name);
        return w && w->isVisible() ? w : nullptr;
    }
    // Text of the first visible message line, or an empty string when none shows. Tests use the
    // empty result to prove that a failure has gone.
    QString error() const {
        for (auto* l : page->findChildren<kwantel::MessageLine*>())
            if (l->isVisible())
                return l->text();
        return {};
    }
    // Sets the answers to both requests the page loads from. Calling it again before an action
    // changes what the next load finds, which is how tests move the organisation on to another
    // state.
    void serve(const Json& onboarding, const Json& items = Json::array()) {
        service->onJson("GET", kOrg + "/onboarding", onboarding);
        service->onJson("GET", kOrg + "/handover-evidence", {{"items", items}});
    }
    // The answers must be registered before this call. The navigator takes the page over, so the
    // pointer kept here is only for looking at it. Without a start kind the page opens as a plain
    // visit.
    void open(std::optional<QString> startKind = std::nullopt, bool demo = false) {
        page = new Handover(*api, QStringLiteral("101"), demo, std::move(startKind));
        nav->show(page);
    }
    // The second half relies on find() returning hidden widgets as well: it waits until the
    // loading indicator no longer exists, not merely until it is out of sight.
    void loaded() { WAIT_VERIFY(!page->loading() && !find<QWidget>("loading")); }
    // Names of the visible evidence cards in the order findChildren() yields them, without the
    // five characters of "card-": "card-CONCEPT" becomes "CONCEPT". Hidden cards of a replaced
    // build are left out, or names would appear twice.
    QStringList cardNames() const {
        QStringList out;
        for (auto* w : page->findChildren<QWidget*>())
            if (w->objectName().startsWith("card-") && w->isVisible())
                out << w->objectName().mid(5);
        return out;
    }
    // A file of `size` bytes that starts with `head`.
    kwantel::platform::PickedFile file(const QString& name, qint64 size, const QByteArray& head) {
        QFile f(files.filePath(name));
        f.open(QIODevice::WriteOnly);
        QByteArray bytes = head;
        // Fills up with the letter a, or cuts the head when it is longer than the size. For 2000
        // bytes and the nine bytes of "%PDF-1.7\n" that adds 1991 letters.
        bytes.resize(size, 'a');
        f.write(bytes);
        // Closing writes out what is still buffered, so the page finds the full size on disk when
        // it reads the file.
        f.close();
        return {f.fileName(), name, size};
    }
    // Answers the "how" sheet with its file row.
    void chooseFile() {
        // The file must already be in the fake picker's queue, because clicking the row leads
        // straight to the picker. The row is found by its English text, so the interface has to be
        // English here.
        QDialog* sheet = testing::waitForDialog("uploadSheet");
        QVERIFY(sheet);
        for (auto* b : sheet->findChildren<QPushButton*>())
            if (b->text().startsWith("Choose a PDF"))
                return b->click();
        QFAIL("no file row");
    }

  private Q_SLOTS:
    // The order matters: the fake platform is in place before any window opens, and the messenger
    // needs the navigator that openBench() creates.
    void init() {
        testing::installFakePlatform();
        openBench({900, 1000});
        messenger = new kwantel::Messenger(nav.get());
    }
    void cleanup() {
        // The page goes away with the bench, so the pointer is cleared first and cannot be left
        // dangling for the next test.
        page = nullptr;
        closeBench();
    }

    // The cards depend on path and stage together. The cutover date card and the further files
    // belong to the accountant's path, so their columns are true exactly where the four accountant
    // cards are expected.
    void cardsPerPath_data() {
        QTest::addColumn<Json>("path");
        QTest::addColumn<Json>("stage");
        QTest::addColumn<QStringList>("cards");
        QTest::addColumn<bool>("cutover");
        QTest::addColumn<bool>("extra");
        QTest::newRow("prior accountant")
            << Json("PRIOR_ACCOUNTANT") << Json(nullptr)
            << QStringList{"YEAR_ACCOUNTS", "CONCEPT", "VAT_RETURN", "VAT_RECEIPT"} << true << true;
        // A business that already operates has a past to hand over, so bank statements and earlier
        // invoices are asked for. The row for a new business keeps only the sales export.
        QTest::newRow("no accountant, operating")
            << Json("NO_PRIOR_ACCOUNTANT") << Json("EXISTING")
            << QStringList{"BANK_STATEMENT", "HISTORIC_INVOICES", "SALES_EXPORT"} << false << false;
        QTest::newRow("no accountant, new")
            << Json("NO_PRIOR_ACCOUNTANT") << Json("NEW") << QStringList{"SALES_EXPORT"} << false << false;
        // An unknown path shows the same cards as a prior accountant, but cardsPerPath() also
        // expects its save buttons to be disabled.
        QTest::newRow("unknown path reads as prior")
            << Json("SOMETHING_ELSE") << Json(nullptr)
            << QStringList{"YEAR_ACCOUNTS", "CONCEPT", "VAT_RETURN", "VAT_RECEIPT"} << true << true;
    }
    void cardsPerPath() {
        QFETCH(Json, path);
        QFETCH(Json, stage);
        QFETCH(QStringList, cards);
        QFETCH(bool, cutover);
        QFETCH(bool, extra);
        serve(profile(path, stage));
        open();
        loaded();
        // Compares the order of the cards as well as their names.
        WAIT_COMPARE(cardNames(), cards);
        QCOMPARE(bool(visible("cutoverCard")), cutover);
        QCOMPARE(bool(visible("extraFiles")), extra);
        // The choice of a path is offered when the path is null. An unknown path is still a path,
        // so it must not bring the choice back.
        QVERIFY(!visible("pathChoices"));
        const bool isNew = stage == Json("NEW");
        // The page's own photo button belongs to a new business only. An operating business
        // reaches the camera through the upload sheet, as closedWhileThePicturePickerIsOpen()
        // does.
        QCOMPARE(bool(visible("takePhoto")), isNew);
        QCOMPARE(find<QLabel>("noFiles")->text(), QStringLiteral("No files received yet"));
        // The register has no row for earlier invoices.
        if (cards.contains("HISTORIC_INVOICES")) {
            QVERIFY(!visible("where-HISTORIC_INVOICES"));
            QVERIFY(visible("where-BANK_STATEMENT"));
        }
        if (path == Json("SOMETHING_ELSE")) {
            // Its date cannot be saved: the buttons say so by being disabled.
            QVERIFY(!find<QPushButton>("saveAndCopy")->isEnabled());
            QVERIFY(!find<QPushButton>("saveAndShare")->isEnabled());
        }
        // The row's tag becomes part of the picture's name, so each row gets a picture of its own.
        testing::shoot(nav.get(), QStringLiteral("handover-") + QString::fromUtf8(QTest::currentDataTag()));
    }

    void newOrganisationChoosesItsPath() {
        serve(profile(nullptr));
        service->onJson("POST", kOrg + "/onboarding/choose", {{"ok", true}});
        open();
        loaded();
        WAIT_VERIFY(visible("pathChoices"));
        QVERIFY(!visible("sendSection"));
        QCOMPARE(find<QLabel>("headerTitle")->text(), QStringLiteral("Choose your start"));
        // Changed before the click, because the page loads again after the choice is accepted and
        // must then find the chosen path. With the old answer it would offer the choice once more.
        serve(profile("NO_PRIOR_ACCOUNTANT", "EXISTING"));
        // This choice is not sent at once: the stage sheet has to be answered first, and path and
        // stage then go out in a single request.
        find<QAbstractButton>("chooseNoPrior")->click();
        QDialog* sheet = testing::waitForDialog("stageSheet");
        QVERIFY(sheet);
        testing::buttonWithText(sheet, "Already operating")->click();
        // The three cards are those of an operating business without an accountant, as in
        // cardsPerPath().
        WAIT_COMPARE(cardNames().size(), 3);
        QCOMPARE(service->requestsTo("POST", kOrg + "/onboarding/choose").value(0).json,
                 Json({{"path", "NO_PRIOR_ACCOUNTANT"}, {"businessStage", "EXISTING"}}));
        QCOMPARE(find<QLabel>("headerTitle")->text(), QStringLiteral("Send what you already have"));
    }

    // A refused choice of the start shows its failure with "Try again" in
    // place of the choice cards. "Try again" loads the page again: the
    // failure stays while that load runs, and once it has succeeded the
    // failure is gone and the choice cards are offered again.
    void tryAgainAfterARefusedChoiceOffersTheChoicesAgain_data() {
        // Both ways to choose are tried because they differ in their steps: the first posts
        // directly, the second passes through the stage sheet.
        QTest::addColumn<QString>("choice");
        QTest::newRow("I had an accountant") << "choosePrior";
        QTest::newRow("I had no accountant") << "chooseNoPrior";
    }
    void tryAgainAfterARefusedChoiceOffersTheChoicesAgain() {
        QFETCH(QString, choice);
        serve(profile(nullptr));
        service->onJson("POST", kOrg + "/onboarding/choose", {{"message", "CONFLICT"}}, 409);
        open();
        loaded();
        WAIT_VERIFY(visible("pathChoices"));
        find<QAbstractButton>(choice)->click();
        if (choice == "chooseNoPrior") {
            QDialog* sheet = testing::waitForDialog("stageSheet");
            QVERIFY(sheet);
            testing::buttonWithText(sheet, "Already operating")->click();
        }
        // Three waits in the order things happen: the request has gone out, the page has finished
        // handling the refusal, and the button is on screen. Looking earlier could catch the page
        // halfway.
        WAIT_COMPARE(service->count("POST", kOrg + "/onboarding/choose"), 1);
        WAIT_VERIFY(!page->busy());
        WAIT_VERIFY(visible("tryAgain"));
        // Kept so that the text shown during the held load can be compared with it word for word.
        const QString refusal = error();
        QVERIFY(refusal.startsWith(QStringLiteral("Exception: ")));
        QVERIFY(!visible("pathChoices"));

        const int loads = service->count("GET", kOrg + "/onboarding");
        // Holding the answer freezes the page in the middle of its load, which is the state the
        // next checks look at. It must be set before the click, or the load could finish unseen.
        service->hold("GET", kOrg + "/onboarding");
        find<QPushButton>("tryAgain")->click();
        WAIT_COMPARE(service->held("GET", kOrg + "/onboarding"), 1);
        QVERIFY(testing::settle());
        QVERIFY(page->loading());
        QCOMPARE(error(), refusal);
        QVERIFY(visible("tryAgain"));
        QVERIFY(!visible("pathChoices"));

        // Lets the held answer through. Until then loading() stays true and the wait on the next
        // line could not succeed.
        QVERIFY(testing::releaseAndRead(*service, *api, "GET", kOrg + "/onboarding"));
        WAIT_VERIFY(!page->loading());
        QVERIFY(testing::settle());
        QCOMPARE(error(), QString());
        QVERIFY(!visible("tryAgain"));
        QVERIFY(visible("pathChoices"));
        // The refused choice must not leave the buttons disabled, or the offer would be there
        // without being usable.
        QVERIFY(find<QAbstractButton>("choosePrior")->isEnabled());
        QVERIFY(find<QAbstractButton>("chooseNoPrior")->isEnabled());
        QCOMPARE(service->count("GET", kOrg + "/onboarding"), loads + 1);
        // Still one request: "Try again" loaded the page and did not send the refused choice a
        // second time.
        QCOMPARE(service->count("POST", kOrg + "/onboarding/choose"), 1);
    }

    // The same 3,000,000 bytes are refused as CSV and sent as PDF, so the limit must depend on the
    // kind of file. The refused sizes exceed their limit whether a megabyte is counted as
    // 1,000,000 or 1,048,576 bytes.
    void uploadLimits_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("failure"); // empty: sent
        QTest::newRow("CSV of 3,000,000 bytes")
            << "afschrift.csv" << qint64(3'000'000) << "Exception: CSV exceeds 2 MB";
        QTest::newRow("PDF of 3,000,000 bytes") << "afschrift.pdf" << qint64(3'000'000) << "";
        QTest::newRow("PDF of 11,000,000 bytes")
            << "afschrift.pdf" << qint64(11'000'000) << "Exception: File exceeds 10 MB";
    }
    void uploadLimits() {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QString, failure);
        serve(profile("NO_PRIOR_ACCOUNTANT", "EXISTING"));
        // Registered for the refused rows too, so that a file sent by mistake would be answered
        // normally and show up in the count below.
        service->onJson("POST", kOrg + "/handover-evidence", {{"id", "e1"}, {"duplicate", false}});
        open();
        loaded();
        kwantel::platform::PickedFile picked;
        if (failure.isEmpty()) {
            picked = file(name, size, "%PDF-1.7\n");
        } else {
            // Refused on its told size: the file is never opened (it does not exist).
            picked = {files.filePath("missing-" + name), name, size};
        }
        // Queued before the click, because the fake picker hands out what is waiting in this list.
        testing::picker().files.append(picked);
        find<QToolButton>("add-BANK_STATEMENT")->click();
        chooseFile();
        if (failure.isEmpty()) {
            WAIT_COMPARE(service->count("POST", kOrg + "/handover-evidence"), 1);
            const auto sent = service->requestsTo("POST", kOrg + "/handover-evidence").value(0);
            QCOMPARE(sent.part("kind")->body, QByteArray("BANK_STATEMENT"));
            QCOMPARE(sent.part("status")->body, QByteArray("UNKNOWN"));
            // Comparing the size shows that the whole file went out and was not cut on the way.
            QCOMPARE(sent.part("file")->body.size(), size);
            // The first load is one request and the reload after the upload is the second; that
            // reload is what brings the new file into the list.
            WAIT_COMPARE(service->count("GET", kOrg + "/handover-evidence"), 2);
        } else {
            WAIT_COMPARE(error(), failure);
            QCOMPARE(service->count("POST", kOrg + "/handover-evidence"), 0);
        }
        WAIT_VERIFY(!page->busy());
        // After success and refusal alike the card must accept another file.
        QVERIFY(find<QToolButton>("add-BANK_STATEMENT")->isEnabled());
    }

    void startKindStartsOnceAfterTheFirstSuccessfulLoad() {
        // Only the onboarding request fails while the evidence list is answered. One failed
        // request has to be enough to keep the start kind from opening anything.
        service->onJson("GET", kOrg + "/onboarding", {{"message", "DOWN"}}, 500);
        service->onJson("GET", kOrg + "/handover-evidence", {{"items", Json::array()}});
        open(QStringLiteral("SALES_EXPORT"));
        WAIT_VERIFY(!error().isEmpty());
        // A failed load starts nothing.
        QVERIFY(!qobject_cast<QDialog*>(QApplication::activeModalWidget()));
        WAIT_VERIFY(visible("tryAgain"));
        // Replaces the failing answer, so the load begun by "Try again" is the first that succeeds
        // and the one that may open the guide.
        serve(profile("NO_PRIOR_ACCOUNTANT", "EXISTING"));
        find<QPushButton>("tryAgain")->click();
        // The sales export has a row in the register: its guide opens first.
        QDialog* guide = nullptr;
        // The wait repeats the assignment until a modal dialog appears, which leaves the pointer
        // set for the next line. The extra parentheses mark the assignment as intended.
        WAIT_VERIFY((guide = qobject_cast<QDialog*>(QApplication::activeModalWidget())));
        guide->reject();
        WAIT_VERIFY(!QApplication::activeModalWidget());
        // Reloading does not start it again.
        QVERIFY(testing::answered(*api));
        // A second successful load. The start kind has been used up by then, so no dialog may
        // appear.
        runTaskReload();
        QVERIFY(!QApplication::activeModalWidget());
    }

    void vatReceiptStartUploadsAsFiled() {
        serve(profile("PRIOR_ACCOUNTANT"));
        service->onJson("POST", kOrg + "/handover-evidence", {{"id", "e1"}});
        // The file is queued before the page opens, because the start kind sets the upload going
        // by itself once the load succeeds.
        testing::picker().files.append(file("ontvangst.pdf", 2000, "%PDF-1.7\n"));
        open(QStringLiteral("VAT_RECEIPT"));
        QDialog* guide = nullptr;
        WAIT_VERIFY((guide = qobject_cast<QDialog*>(QApplication::activeModalWidget())));
        QPushButton* upload = nullptr;
        // The button is found by a word of its English text, and the check after the loop fails if
        // there is none.
        for (auto* b : guide->findChildren<QPushButton*>())
            if (b->text().contains("Upload"))
                upload = b;
        QVERIFY(upload);
        upload->click();
        chooseFile();
        WAIT_COMPARE(service->count("POST", kOrg + "/handover-evidence"), 1);
        // A VAT receipt shows that a return was filed, so it goes out as FILED, whereas the bank
        // statement in uploadLimits() goes out as UNKNOWN.
        QCOMPARE(service->requestsTo("POST", kOrg + "/handover-evidence").value(0).part("status")->body,
                 QByteArray("FILED"));
    }

    void savingTheFirstDayCopiesTheLetter() {
        serve(profile("PRIOR_ACCOUNTANT", nullptr, "2025-06-01"));
        // The answer repeats the date that is going to be sent. The page treats a date as saved
        // only when the service confirms the same one, see unconfirmedDateIsNotSaved().
        service->onJson("PUT", kOrg + "/onboarding/cutover-date", {{"cutoverDate", "2025-07-01"}});
        open();
        loaded();
        // The expected text wraps the date with the same helper for left-to-right text, because
        // such marks are invisible on screen but do count in a string comparison.
        QCOMPARE(find<QLabel>("cutoverStatus")->text(), QStringLiteral("Saved: ") +
                                                            kwantel::main::isolateLtrAlways("2025-06-01") +
                                                            " · records not yet verified");
        // Picking only fills the field. Nothing is sent until one of the two save buttons is
        // clicked.
        page->pickCutoverDate("2025-07-01");
        // A picked date survives a reload; the status still shows the saved one.
        runTaskReload();
        WAIT_COMPARE(find<kwantel::DateField>("cutoverDate")->date(),
                     std::optional<QDate>(QDate(2025, 7, 1)));
        QVERIFY(find<QLabel>("cutoverStatus")->text().contains("2025-06-01"));
        find<QPushButton>("saveAndCopy")->click();
        WAIT_COMPARE(page->savedDate(), std::optional<QString>("2025-07-01"));
        QCOMPARE(service->requestsTo("PUT", kOrg + "/onboarding/cutover-date").value(0).json,
                 Json({{"cutoverDate", "2025-07-01"}}));
        QCOMPARE(kwantel::platform::registry().clipboard().text(), letter("2025-07-01", AppLanguage::en));
        // Sharing hands the letter in the language of the moment.
        WAIT_VERIFY(!page->busy());
        // Switched while the page is open, with the same date as before, so that only the language
        // of the shared letter can differ from the copied one.
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
        find<QPushButton>("saveAndShare")->click();
        WAIT_COMPARE(testing::shareSheet().texts.size(), 1);
        QCOMPARE(testing::shareSheet().texts.value(0).first, letter("2025-07-01", AppLanguage::nl));
    }

    void unconfirmedDateIsNotSaved() {
        serve(profile("PRIOR_ACCOUNTANT"));
        // The request succeeds but the answer holds 2 July instead of the 1 July that was sent.
        // The page must take this as a failure and not adopt either date.
        service->onJson("PUT", kOrg + "/onboarding/cutover-date", {{"cutoverDate", "2025-07-02"}});
        open();
        loaded();
        page->pickCutoverDate("2025-07-01");
        find<QPushButton>("saveAndCopy")->click();
        WAIT_COMPARE(error(), QStringLiteral("Bad state: Cutover date was not confirmed"));
        // The profile had no date, so nothing may count as saved. The empty clipboard below shows
        // that the letter waits for the confirmation.
        QCOMPARE(page->savedDate(), std::nullopt);
        QCOMPARE(kwantel::platform::registry().clipboard().text(), QString());
    }

    void impossibleSavedDateIsRefusedBeforeSending() {
        // A date the service holds that is no calendar day is never rolled
        // over: it shows as it is and is refused on the field.
        serve(profile("PRIOR_ACCOUNTANT", nullptr, "2025-02-30"));
        open();
        loaded();
        auto* field = find<kwantel::DateField>("cutoverDate");
        // Rolled over, 30 February 2025 would read 2025-03-02. The field must keep the impossible
        // text so that the user can see and correct it.
        QCOMPARE(field->edit()->text(), QStringLiteral("2025-02-30"));
        find<QPushButton>("saveAndCopy")->click();
        // Gives a request time to go out before the count below claims there was none. The refusal
        // appears on the field itself, not in the page's message line.
        QVERIFY(testing::settle());
        QCOMPARE(field->message(), QStringLiteral("There is no such date."));
        QCOMPARE(service->count("PUT", kOrg + "/onboarding/cutover-date"), 0);
        QCOMPARE(kwantel::platform::registry().clipboard().text(), QString());
    }

    // The first day is typed in a field that stays while it is typed in:
    // the page is not built again under it, the keyboard and the text stay,
    // and nothing is saved until the date reads.
    void typingTheFirstDayKeepsTheField_data() {
        // The compact form is accepted and sent with dashes: 20260815 is saved as 2026-08-15. A
        // date that does not exist and an empty field are refused with messages of their own.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved"); // empty: refused
        QTest::addColumn<QString>("message");
        QTest::newRow("compact") << "20260815"
                                 << "2026-08-15"
                                 << "";
        QTest::newRow("dashed") << "2026-08-15"
                                << "2026-08-15"
                                << "";
        QTest::newRow("no such day") << "2027-13-45"
                                     << ""
                                     << "There is no such date.";
        QTest::newRow("empty") << ""
                               << ""
                               << "Enter a date.";
    }
    void typingTheFirstDayKeepsTheField() {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QFETCH(QString, message);
        serve(profile("PRIOR_ACCOUNTANT", nullptr, "2026-07-01"));
        // In the refused rows this answer would hold an empty date, but it is not asked for: the
        // request count further down must be zero.
        service->onJson("PUT", kOrg + "/onboarding/cutover-date", {{"cutoverDate", saved.toStdString()}});
        open();
        loaded();
        // Becomes null by itself when the field is destroyed, so checking it reveals a rebuild. A
        // plain pointer would go on pointing at freed memory.
        QPointer<kwantel::DateField> field = find<kwantel::DateField>("cutoverDate");
        QVERIFY(field);
        nav->activateWindow();
        // A widget has keyboard focus only in the active window, so without this wait the
        // hasFocus() checks could fail for a reason unrelated to the page.
        QVERIFY(QTest::qWaitForWindowActive(nav.get(), testing::waitBudget()));
        field->edit()->setFocus();
        // Clears the loaded 2026-07-01 first. In the row that types nothing, this is what leaves
        // the field empty.
        field->edit()->selectAll();
        QTest::keyClick(field->edit(), Qt::Key_Backspace);
        // One character at a time, with the event loop run in between. A rebuild put off until
        // later would otherwise happen after the last key and pass unnoticed.
        for (const QChar c : typed) {
            QTest::keyClicks(field->edit(), QString(c));
            QVERIFY(testing::settle());
            QVERIFY(field); // the same field, not one built anew
            QVERIFY(field->edit()->hasFocus());
        }
        // The text stays exactly as typed, so the compact row still shows 20260815 without dashes.
        QCOMPARE(field->edit()->text(), typed);
        find<QPushButton>("saveAndCopy")->click();
        if (saved.isEmpty()) {
            QVERIFY(testing::settle());
            QCOMPARE(field->message(), message);
            QCOMPARE(field->edit()->text(), typed);
            QCOMPARE(service->count("PUT", kOrg + "/onboarding/cutover-date"), 0);
            // A refused entry leaves the earlier saved date in force.
            QCOMPARE(page->savedDate(), std::optional<QString>("2026-07-01"));
            QCOMPARE(kwantel::platform::registry().clipboard().text(), QString());
            return;
        }
        WAIT_COMPARE(page->savedDate(), std::optional<QString>(saved));
        QCOMPARE(service->requestsTo("PUT", kOrg + "/onboarding/cutover-date").value(0).json,
                 Json({{"cutoverDate", saved.toStdString()}}));
        QCOMPARE(kwantel::platform::registry().clipboard().text(),
                 letter(qPrintable(saved), AppLanguage::en));
        // The field must also survive the save, not just the typing.
        QVERIFY(field);
    }

    // Saving the first day keeps the page where it is: nothing is built
    // again under the user.
    void savingKeepsThePlaceOnThePage() {
        serve(profile("PRIOR_ACCOUNTANT", nullptr, "2026-07-01"));
        service->onJson("PUT", kOrg + "/onboarding/cutover-date", {{"cutoverDate", "2026-07-01"}});
        open();
        loaded();
        auto* scroll = page->findChild<QScrollArea*>("pageScroll");
        QVERIFY(scroll);
        // Half the height the bench opened with, so the content no longer fits. The wait that
        // follows lets the layout catch up until there is something to scroll.
        nav->resize(900, 500);
        WAIT_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        // Turns null if the page is rebuilt and its button destroyed, which is checked after the
        // save.
        QPointer<QPushButton> save = find<QPushButton>("saveAndCopy");
        scroll->ensureWidgetVisible(save);
        const int at = scroll->verticalScrollBar()->value();
        // At position 0 a page that jumped back to the top would look unchanged, so the test needs
        // a place further down.
        QVERIFY(at > 0);
        save->click();
        WAIT_COMPARE(page->savedDate(), std::optional<QString>("2026-07-01"));
        // The saved date already had this value before the click, so the wait above can pass at
        // once. Running the event loop here gives a late rebuild the chance to show itself.
        QVERIFY(testing::settle());
        QVERIFY(save); // the same button: the page was not built again
        QCOMPARE(scroll->verticalScrollBar()->value(), at);
    }

    // A click anywhere on an evidence card uploads its kind, as its named
    // add button does.
    void tappingAnEvidenceCardUploads() {
        serve(profile("PRIOR_ACCOUNTANT"));
        open();
        loaded();
        auto* add = find<QToolButton>("add-VAT_RETURN");
        QCOMPARE(add->text(), QStringLiteral("Add a file"));
        // The visible text does not say which card the button belongs to, so the accessible name
        // adds the kind for screen readers.
        QCOMPARE(add->accessibleName(), QStringLiteral("Add a file: VAT return"));
        auto* card = find<QAbstractButton>("card-VAT_RETURN");
        QVERIFY(card);
        // Clicks the card itself near its top left corner instead of its add button, to show that
        // the card's surface responds.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(8, 8));
        QDialog* sheet = testing::waitForDialog("uploadSheet");
        QVERIFY(sheet);
        QCOMPARE(sheet->findChild<QLabel*>()->text().isEmpty(), false);
        // Leaving the sheet without choosing must send nothing, which the request count below
        // confirms.
        sheet->reject();
        WAIT_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(service->count("POST", kOrg + "/handover-evidence"), 0);
    }

    // After a refused upload "Try again" sends the same file again; it does
    // not only load the page.
    void tryAgainSendsTheRefusedFileAgain() {
        serve(profile("NO_PRIOR_ACCOUNTANT", "EXISTING"));
        service->onJson("POST", kOrg + "/handover-evidence", {{"message", "BUSY"}}, 503);
        open();
        loaded();
        // Queued just once. The second request can therefore not come from the picker and has to
        // use the file the page kept from the refused attempt.
        testing::picker().files.append(file("afschrift.pdf", 300, "%PDF-1.7\n"));
        find<QToolButton>("add-BANK_STATEMENT")->click();
        chooseFile();
        WAIT_COMPARE(service->count("POST", kOrg + "/handover-evidence"), 1);
        WAIT_VERIFY(!page->busy());
        WAIT_VERIFY(visible("tryAgain"));
        QVERIFY(page->canRetryUpload());
        // F5 keeps the refusal and the way to send the file again.
        runTaskReload();
        WAIT_VERIFY(visible("tryAgain"));
        QVERIFY(!error().isEmpty());
        // From here on the service accepts the upload, so the same button now leads to success.
        service->onJson("POST", kOrg + "/handover-evidence", {{"id", "e1"}, {"duplicate", false}});
        find<QPushButton>("tryAgain")->click();
        WAIT_COMPARE(service->count("POST", kOrg + "/handover-evidence"), 2);
        const auto requests = service->requestsTo("POST", kOrg + "/handover-evidence");
        // The second request must carry the same bytes, file name and kind as the refused one.
        QCOMPARE(requests.value(1).part("file")->body, requests.value(0).part("file")->body);
        QCOMPARE(requests.value(1).part("file")->fileName, QByteArray("afschrift.pdf"));
        QCOMPARE(requests.value(1).part("kind")->body, QByteArray("BANK_STATEMENT"));
        WAIT_COMPARE(messenger->lastText(), QStringLiteral("File received securely"));
        WAIT_VERIFY(!visible("tryAgain"));
        // Once the file is received it is no longer kept for sending, so a later "Try again"
        // cannot upload it twice.
        QVERIFY(!page->canRetryUpload());
    }

    // A received file is offered under a safe name, and as the PDF its name
    // says only when it is one, whatever type the service gave it.
    void receivedFileIsOfferedUnderASafeName_data() {
        // The first two rows hold real PDF content under different content types, one of them with
        // a parameter after the type. The last holds a web page under a name ending in .pdf, so it
        // is the content that has to decide.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("shared");
        QTest::newRow("a PDF") << QByteArray("%PDF-1.7 data") << QByteArray("application/pdf; x=1") << true;
        QTest::newRow("a PDF as any file")
            << QByteArray("%PDF-1.7 data") << QByteArray("application/octet-stream") << true;
        QTest::newRow("a page as any file") << QByteArray("<html><body>Sign in</body></html>")
                                            << QByteArray("application/octet-stream") << false;
    }
    void receivedFileIsOfferedUnderASafeName() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        QFETCH(bool, shared);
        // The slash and the colon in this name cannot be kept in a file name on every system. Each
        // becomes an underscore: "2023/Q4:btw.pdf" is offered as "2023_Q4_btw.pdf".
        serve(profile("PRIOR_ACCOUNTANT"), Json::array({{{"id", "e7"},
                                                         {"kind", "VAT_RETURN"},
                                                         {"originalName", "2023/Q4:btw.pdf"},
                                                         {"periodStart", "2023-10-01"},
                                                         {"periodEnd", "2023-12-31"}}}));
        service->on("GET", kOrg + "/handover-evidence/e7",
                    httpkit::Response{200, {{"Content-Type", type}}, body});
        open();
        loaded();
        WAIT_VERIFY(visible("received-0"));
        find<QToolButton>("open")->click();
        if (!shared) {
            // The page reports the failure and the share sheet receives no file at all.
            WAIT_COMPARE(error(), QStringLiteral("Exception: The service did not send a PDF file."));
            QVERIFY(testing::shareSheet().files.isEmpty());
            return;
        }
        WAIT_COMPARE(testing::shareSheet().files.size(), 1);
        QCOMPARE(testing::shareSheet().files.value(0).subject, QStringLiteral("2023_Q4_btw.pdf"));
        // Holds for the row served as application/octet-stream too, so the type handed on is that
        // of the content and not the one the service gave.
        QCOMPARE(testing::shareSheet().files.value(0).mimeType, QStringLiteral("application/pdf"));
    }

    // The closed disclosure points along the reading direction, at its text.
    void extraFilesDisclosurePointsAlongTheText_data() {
        // Arabic is read from right to left, so its closed arrow points left. The open arrow
        // points down in each language, as the end of the test checks.
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("closed");
        QTest::newRow("en") << AppLanguage::en << "▸ ";
        QTest::newRow("nl") << AppLanguage::nl << "▸ ";
        QTest::newRow("ar") << AppLanguage::ar << "◂ ";
    }
    void extraFilesDisclosurePointsAlongTheText() {
        QFETCH(AppLanguage, language);
        QFETCH(QString, closed);
        kwantel::l10n::appLanguage().set(language);
        // Restores English even when a failed check returns early. The language is shared by the
        // application, and other tests look for English texts.
        const auto english = qScopeGuard([] { kwantel::l10n::appLanguage().set(AppLanguage::en); });
        serve(profile("PRIOR_ACCOUNTANT"));
        open();
        loaded();
        QVERIFY(find<QToolButton>("extraToggle")->text().startsWith(closed));
        find<QToolButton>("extraToggle")->click();
        WAIT_VERIFY(find<QToolButton>("extraToggle")->text().startsWith(QStringLiteral("▾ ")));
    }

    void duplicateUploadSaysSo() {
        serve(profile("PRIOR_ACCOUNTANT"));
        service->onJson("POST", kOrg + "/handover-evidence", {{"id", "e1"}, {"duplicate", true}});
        open();
        loaded();
        // The buttons for further files sit behind this toggle, so it is opened before one of them
        // is used.
        find<QToolButton>("extraToggle")->click();
        testing::picker().files.append(file("balans.csv", 40, "rekening;saldo\n"));
        // This button goes to the picker without the upload sheet, which is why chooseFile() is
        // not called here. Its name differs from the kind it sends, TRIAL_BALANCE.
        find<QPushButton>("extra-trialBalance")->click();
        WAIT_COMPARE(service->count("POST", kOrg + "/handover-evidence"), 1);
        const auto sent = service->requestsTo("POST", kOrg + "/handover-evidence").value(0);
        QCOMPARE(sent.part("kind")->body, QByteArray("TRIAL_BALANCE"));
        // The request itself succeeds; the flag in the answer alone decides between this message
        // and "File received securely".
        WAIT_COMPARE(messenger->lastText(), QStringLiteral("This file was already received"));
    }

    // The screen closed while the share sheet shows: once the sheet closes,
    // nothing of the screen is touched and nothing is said.
    void closedWhileTheShareSheetIsOpen() {
        serve(profile("PRIOR_ACCOUNTANT"));
        service->onJson("PUT", kOrg + "/onboarding/cutover-date", {{"cutoverDate", "2025-07-01"}});
        open();
        loaded();
        page->pickCutoverDate("2025-07-01");
        // Makes the fake share sheet wait at its gate, so the page can be closed while the sheet
        // is still up.
        testing::shareSheet().holding = true;
        // Created before the click, since a spy records only the signals sent after it exists.
        QSignalSpy showing(&testing::shareSheet().gate, &testing::Gate::waiting);
        find<QPushButton>("saveAndShare")->click();
        WAIT_COMPARE(showing.count(), 1);
        QCOMPARE(testing::shareSheet().showing, 1);
        QCOMPARE(testing::shareSheet().texts.value(0).first, letter("2025-07-01", AppLanguage::en));
        QVERIFY(page->busy());
        // Remembered before closing, so that a message said afterwards shows up as a difference.
        const QString said = messenger->lastText();
        closePage();
        // Opened only after the page is gone. The waiting code then resumes and must finish
        // without using the destroyed page.
        testing::shareSheet().gate.open();
        QVERIFY(testing::settle());
        QCOMPARE(testing::shareSheet().showing, 0);
        QCOMPARE(messenger->lastText(), said);
        // The date was saved once, before the sheet appeared, and resuming does not send it again.
        QCOMPARE(service->count("PUT", kOrg + "/onboarding/cutover-date"), 1);
    }

    // The screen closed while the picture picker shows: the picture it then
    // gives is not sent, and nothing is said.
    void closedWhileThePicturePickerIsOpen() {
        serve(profile("NO_PRIOR_ACCOUNTANT", "EXISTING"));
        service->onJson("POST", kOrg + "/handover-evidence", {{"id", "e1"}, {"duplicate", false}});
        open();
        loaded();
        // The picker waits at its gate in the same way as the share sheet above, and hands out the
        // picture only once the gate opens.
        testing::picker().holding = true;
        testing::picker().files.append(file("afschrift.jpg", 2000, "\xFF\xD8\xFF"));
        QSignalSpy showing(&testing::picker().gate, &testing::Gate::waiting);
        find<QToolButton>("add-BANK_STATEMENT")->click();
        QDialog* sheet = testing::waitForDialog("uploadSheet");
        QVERIFY(sheet);
        QPushButton* photo = nullptr;
        for (auto* b : sheet->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Take a photo"))
                photo = b;
        QVERIFY(photo);
        photo->click();
        WAIT_COMPARE(showing.count(), 1);
        QCOMPARE(testing::picker().showing, 1);
        const QString said = messenger->lastText();
        // Counted before closing, so the check at the end can show that the closed page did not
        // load its list again either.
        const int loads = service->count("GET", kOrg + "/handover-evidence");
        closePage();
        testing::picker().gate.open();
        QVERIFY(testing::settle());
        QCOMPARE(testing::picker().showing, 0);
        QVERIFY(testing::picker().files.isEmpty()); // the picture was given
        // Having received the picture, the resumed code must notice that its page is gone and stop
        // before sending.
        QCOMPARE(service->count("POST", kOrg + "/handover-evidence"), 0);
        QCOMPARE(service->count("GET", kOrg + "/handover-evidence"), loads);
        QCOMPARE(messenger->lastText(), said);
    }

  private:
    // Goes back from the page, as Esc does, and waits until it is gone.
    void closePage() {
        // The local pointer follows the page until it is destroyed, while the member is cleared at
        // once so that nothing reaches the page through it. The wait allows for a deletion that
        // happens after back() has returned.
        QPointer<Handover> shown(page);
        page = nullptr;
        QVERIFY(nav->back());
        WAIT_VERIFY(!shown);
    }
    void runTaskReload() { testing::runTask(reloadPage()); }
    // Awaits the reload inside a coroutine of its own, which runTaskReload() runs to its end. The
    // page must be open, because the pointer is used without a check.
    kwantel::Task<> reloadPage() { co_await page->reload(); }
};

// The stand-in takes every kind of file the handover sends, on both paths.
class HandoverStandInTest : public QObject {
    Q_OBJECT
    testing::LocalStandIn standIn;

  private Q_SLOTS:
    void init() {
        testing::installFakePlatform();
        QString error;
        QVERIFY2(standIn.start(QStringLiteral(KWANTEL_LOCALSERVICE_DATA),
                               QStringLiteral("http://127.0.0.1:9"), &error, 0),
                 qPrintable(error));
    }
    void cleanup() { standIn.stop(); }

    void everyKindIsTaken() {
        const QString org = standIn.ownedOrganization();
        QList<QPair<QString, QString>> sent; // kind, status
        // Takes the kinds from the function that defines the cards, so a card added there is
        // uploaded here without changing this loop. The stage EXISTING gives the longer list on
        // the path without an accountant.
        for (const auto& path : {std::optional<QString>(QStringLiteral("PRIOR_ACCOUNTANT")),
                                 std::optional<QString>(QStringLiteral("NO_PRIOR_ACCOUNTANT"))})
            for (const kwantel::handover::EvidenceCard& card :
                 kwantel::handover::cardsFor(path, QStringLiteral("EXISTING")))
                sent.append({card.kind, card.status});
        // The further files, the sales report of a new business, and the
        // payroll records the screen names.
        for (const char* kind : {"OTHER", "TRIAL_BALANCE", "OPEN_ITEMS", "SALES_EXPORT", "PAYROLL"})
            sent.append({QString::fromLatin1(kind), QStringLiteral("UNKNOWN")});
        // Four cards with an accountant, three without and the five named above make twelve. A
        // change to the cards has to be reflected in this number.
        QCOMPARE(sent.size(), 12);
        // SALES_EXPORT occurs twice, once as a card and once in the list above. The running number
        // in the file's second line keeps those two uploads from having the same content.
        int n = 0;
        for (const auto& [kind, status] : sent) {
            // A file of its own each time, so that none counts as a duplicate.
            const QByteArray pdf =
                "%PDF-1.7\n% " + kind.toUtf8() + ' ' + QByteArray::number(n++) + "\n%%EOF\n";
            const Json answer = testing::runTask(standIn.api->uploadHandoverEvidence(
                org, pdf, kind.toLower() + QStringLiteral(".pdf"), kind, status));
            // The answer has to name the kind that was sent, so a kind stored under another name
            // is caught at once.
            QCOMPARE(kwantel::json::text(answer, "kind"), kind);
        }
        const Json list = testing::runTask(standIn.api->handoverEvidence(org));
        // Every upload must have its own entry in the list. Had one been taken for a duplicate of
        // another, the list would be shorter than twelve.
        QCOMPARE(int(list.size()), sent.size());
    }
};

// The moc include at the end has to come after the three classes, because the code generated for
// their Q_OBJECT macros needs the full definitions, which exist only in this source file.
KWANTEL_TEST(RequestLetterTest)
KWANTEL_TEST(HandoverTest)
KWANTEL_TEST(HandoverStandInTest)

#include "test_handover.moc"
