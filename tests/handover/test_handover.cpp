// The handover: the request letter and its strict dates, the cards per path,
// the upload limits, the start kind, the first day and fetching files back.
#include "core/api.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/navigation.h"
#include "core/widgets.h"
#include "handover/handover.h"
#include "handover/request_letter.h"
#include "platform/platform.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/run_task.h"
#include "support/screens.h"
#include "support/screenshots.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using kwantel::AppLanguage;
using kwantel::Handover;
using kwantel::Json;

namespace {

const QString kOrg = QStringLiteral("/organizations/101");

Json profile(const Json& path, const Json& stage = nullptr, const Json& date = nullptr) {
    return {{"profile", {{"path", path}, {"businessStage", stage}, {"cutoverDate", date}}}};
}

QString letter(const char* date, AppLanguage language) {
    return kwantel::main::accountantRequestText(QString::fromLatin1(date), language);
}

} // namespace

class RequestLetterTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void goldenTexts_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en 2025-07-01")
            << "2025-07-01" << int(AppLanguage::en)
            << QStringLiteral(
                   "Hello, we are moving to Kwantel on 2025-07-01. Please send the general ledger with all "
                   "entries through 2025-06-30, plus the detailed movements for the current VAT period. "
                   "Please "
                   "also send the list of unpaid supplier and customer invoices as of 2025-06-30. Include "
                   "receipts for earlier VAT return submissions if they have not already been sent. The "
                   "original files are enough; old invoices do not need to be entered again. Thank you.");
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
        QCOMPARE(kwantel::main::accountantRequestText(date, AppLanguage(language)), expected);
    }

    void letterDoesNotFollowTheInterfaceLanguage() {
        // The language is the argument's, whatever the interface shows.
        kwantel::l10n::appLanguage().set(AppLanguage::ar);
        QVERIFY(letter("2025-07-01", AppLanguage::en)
                    .startsWith("Hello, we are moving to Kwantel on 2025-07-01"));
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
    }

    void strictDates_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("before"); // empty: refused
        QTest::newRow("leap day") << "2024-03-01"
                                  << "2024-02-29";
        QTest::newRow("no leap day") << "2025-03-01"
                                     << "2025-02-28";
        QTest::newRow("new year") << "2025-01-01"
                                  << "2024-12-31";
        QTest::newRow("summer time change") << "2025-03-31"
                                            << "2025-03-30";
        QTest::newRow("30 February") << "2025-02-30"
                                     << "";
        QTest::newRow("29 February of a common year") << "2025-02-29"
                                                      << "";
        QTest::newRow("month 13") << "2025-13-01"
                                  << "";
        QTest::newRow("short month and day") << "2025-7-1"
                                             << "";
        QTest::newRow("trailing text") << "2025-07-01x"
                                       << "";
        QTest::newRow("time appended") << "2025-07-01T00:00:00Z"
                                       << "";
        QTest::newRow("leading blank") << " 2025-07-01"
                                       << "";
        QTest::newRow("other digits") << "٢٠٢٥-٠٧-٠١"
                                      << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void strictDates() {
        QFETCH(QString, date);
        QFETCH(QString, before);
        if (before.isEmpty()) {
            QVERIFY(!kwantel::main::isStrictDate(date));
            kwantel::l10n::appLanguage().set(AppLanguage::en);
            try {
                kwantel::main::dayBefore(date);
                QFAIL("accepted");
            } catch (const kwantel::Failure& f) {
                kwantel::l10n::appLanguage().set(AppLanguage::nl);
                QVERIFY(f.printed().startsWith("Exception: Not a valid date: "));
            }
            QVERIFY_THROWS_EXCEPTION(kwantel::Failure,
                                     kwantel::main::accountantRequestText(date, AppLanguage::en));
        } else {
            QCOMPARE(kwantel::main::dayBefore(date), before);
        }
    }
};

class HandoverTest : public QObject, public testing::ScreenBench {
    Q_OBJECT
    Handover* page = nullptr;
    kwantel::Messenger* messenger = nullptr;
    QTemporaryDir files;

    // The shown widget of that name (a rebuilt page keeps its old content
    // hidden until it is deleted).
    template <typename T> T* find(const QString& name) const {
        const QList<T*> all = page->findChildren<T*>(name);
        for (T* w : all)
            if (w->isVisible())
                return w;
        return all.value(0);
    }
    QWidget* visible(const QString& name) const {
        auto* w = find<QWidget>(name);
        return w && w->isVisible() ? w : nullptr;
    }
    QString error() const {
        for (auto* l : page->findChildren<kwantel::MessageLine*>())
            if (l->isVisible())
                return l->text();
        return {};
    }
    void serve(const Json& onboarding, const Json& items = Json::array()) {
        service->onJson("GET", kOrg + "/onboarding", onboarding);
        service->onJson("GET", kOrg + "/handover-evidence", {{"items", items}});
    }
    void open(std::optional<QString> startKind = std::nullopt, bool demo = false) {
        page = new Handover(*api, QStringLiteral("101"), demo, std::move(startKind));
        nav->show(page);
    }
    void loaded() { QTRY_VERIFY(!page->loading() && !find<QWidget>("loading")); }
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
        bytes.resize(size, 'a');
        f.write(bytes);
        f.close();
        return {f.fileName(), name, size};
    }
    // Answers the "how" sheet with its file row.
    void chooseFile() {
        QDialog* sheet = testing::waitForDialog("uploadSheet");
        QVERIFY(sheet);
        for (auto* b : sheet->findChildren<QPushButton*>())
            if (b->text().startsWith("Choose a PDF"))
                return b->click();
        QFAIL("no file row");
    }

  private Q_SLOTS:
    void init() {
        testing::installFakePlatform();
        openBench({900, 1000});
        messenger = new kwantel::Messenger(nav.get());
    }
    void cleanup() {
        page = nullptr;
        closeBench();
    }

    void cardsPerPath_data() {
        QTest::addColumn<Json>("path");
        QTest::addColumn<Json>("stage");
        QTest::addColumn<QStringList>("cards");
        QTest::addColumn<bool>("cutover");
        QTest::addColumn<bool>("extra");
        QTest::newRow("prior accountant")
            << Json("PRIOR_ACCOUNTANT") << Json(nullptr)
            << QStringList{"YEAR_ACCOUNTS", "CONCEPT", "VAT_RETURN", "VAT_RECEIPT"} << true << true;
        QTest::newRow("no accountant, operating")
            << Json("NO_PRIOR_ACCOUNTANT") << Json("EXISTING")
            << QStringList{"BANK_STATEMENT", "HISTORIC_INVOICES", "SALES_EXPORT"} << false << false;
        QTest::newRow("no accountant, new")
            << Json("NO_PRIOR_ACCOUNTANT") << Json("NEW") << QStringList{"SALES_EXPORT"} << false << false;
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
        QTRY_COMPARE(cardNames(), cards);
        QCOMPARE(bool(visible("cutoverCard")), cutover);
        QCOMPARE(bool(visible("extraFiles")), extra);
        QVERIFY(!visible("pathChoices"));
        const bool isNew = stage == Json("NEW");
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
        testing::shoot(nav.get(), QStringLiteral("handover-") + QString::fromUtf8(QTest::currentDataTag()));
    }

    void newOrganisationChoosesItsPath() {
        serve(profile(nullptr));
        service->onJson("POST", kOrg + "/onboarding/choose", {{"ok", true}});
        open();
        loaded();
        QTRY_VERIFY(visible("pathChoices"));
        QVERIFY(!visible("sendSection"));
        QCOMPARE(find<QLabel>("headerTitle")->text(), QStringLiteral("Choose your start"));
        serve(profile("NO_PRIOR_ACCOUNTANT", "EXISTING"));
        find<QAbstractButton>("chooseNoPrior")->click();
        QDialog* sheet = testing::waitForDialog("stageSheet");
        QVERIFY(sheet);
        testing::buttonWithText(sheet, "Already operating")->click();
        QTRY_COMPARE(cardNames().size(), 3);
        QCOMPARE(service->requestsTo("POST", kOrg + "/onboarding/choose").value(0).json,
                 Json({{"path", "NO_PRIOR_ACCOUNTANT"}, {"businessStage", "EXISTING"}}));
        QCOMPARE(find<QLabel>("headerTitle")->text(), QStringLiteral("Send what you already have"));
    }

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
        testing::picker().files.append(picked);
        find<QToolButton>("add-BANK_STATEMENT")->click();
        chooseFile();
        if (failure.isEmpty()) {
            QTRY_COMPARE(service->count("POST", kOrg + "/handover-evidence"), 1);
            const auto sent = service->requestsTo("POST", kOrg + "/handover-evidence").value(0);
            QCOMPARE(sent.part("kind")->body, QByteArray("BANK_STATEMENT"));
            QCOMPARE(sent.part("status")->body, QByteArray("UNKNOWN"));
            QCOMPARE(sent.part("file")->body.size(), size);
            QTRY_COMPARE(service->count("GET", kOrg + "/handover-evidence"), 2);
        } else {
            QTRY_COMPARE(error(), failure);
            QCOMPARE(service->count("POST", kOrg + "/handover-evidence"), 0);
        }
        QTRY_VERIFY(!page->busy());
        QVERIFY(find<QToolButton>("add-BANK_STATEMENT")->isEnabled());
    }

    void startKindStartsOnceAfterTheFirstSuccessfulLoad() {
        service->onJson("GET", kOrg + "/onboarding", {{"message", "DOWN"}}, 500);
        service->onJson("GET", kOrg + "/handover-evidence", {{"items", Json::array()}});
        open(QStringLiteral("SALES_EXPORT"));
        QTRY_VERIFY(!error().isEmpty());
        // A failed load starts nothing.
        QVERIFY(!qobject_cast<QDialog*>(QApplication::activeModalWidget()));
        QTRY_VERIFY(visible("tryAgain"));
        serve(profile("NO_PRIOR_ACCOUNTANT", "EXISTING"));
        find<QPushButton>("tryAgain")->click();
        // The sales export has a row in the register: its guide opens first.
        QDialog* guide = nullptr;
        QTRY_VERIFY((guide = qobject_cast<QDialog*>(QApplication::activeModalWidget())));
        guide->reject();
        QTRY_VERIFY(!QApplication::activeModalWidget());
        // Reloading does not start it again.
        QVERIFY(testing::answered(*api));
        runTaskReload();
        QVERIFY(!QApplication::activeModalWidget());
    }

    void vatReceiptStartUploadsAsFiled() {
        serve(profile("PRIOR_ACCOUNTANT"));
        service->onJson("POST", kOrg + "/handover-evidence", {{"id", "e1"}});
        testing::picker().files.append(file("ontvangst.pdf", 2000, "%PDF-1.7\n"));
        open(QStringLiteral("VAT_RECEIPT"));
        QDialog* guide = nullptr;
        QTRY_VERIFY((guide = qobject_cast<QDialog*>(QApplication::activeModalWidget())));
        QPushButton* upload = nullptr;
        for (auto* b : guide->findChildren<QPushButton*>())
            if (b->text().contains("Upload"))
                upload = b;
        QVERIFY(upload);
        upload->click();
        chooseFile();
        QTRY_COMPARE(service->count("POST", kOrg + "/handover-evidence"), 1);
        QCOMPARE(service->requestsTo("POST", kOrg + "/handover-evidence").value(0).part("status")->body,
                 QByteArray("FILED"));
    }

    void savingTheFirstDayCopiesTheLetter() {
        serve(profile("PRIOR_ACCOUNTANT", nullptr, "2025-06-01"));
        service->onJson("PUT", kOrg + "/onboarding/cutover-date", {{"cutoverDate", "2025-07-01"}});
        open();
        loaded();
        QCOMPARE(find<QLabel>("cutoverStatus")->text(), QStringLiteral("Saved: ") +
                                                            kwantel::main::isolateLtrAlways("2025-06-01") +
                                                            " · records not yet verified");
        page->pickCutoverDate("2025-07-01");
        // A picked date survives a reload; the status still shows the saved one.
        runTaskReload();
        QTRY_COMPARE(find<QDateEdit>("cutoverDate")->date(), QDate(2025, 7, 1));
        QVERIFY(find<QLabel>("cutoverStatus")->text().contains("2025-06-01"));
        find<QPushButton>("saveAndCopy")->click();
        QTRY_COMPARE(page->savedDate(), std::optional<QString>("2025-07-01"));
        QCOMPARE(service->requestsTo("PUT", kOrg + "/onboarding/cutover-date").value(0).json,
                 Json({{"cutoverDate", "2025-07-01"}}));
        QCOMPARE(kwantel::platform::registry().clipboard().text(), letter("2025-07-01", AppLanguage::en));
        // Sharing hands the letter in the language of the moment.
        QTRY_VERIFY(!page->busy());
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
        find<QPushButton>("saveAndShare")->click();
        QTRY_COMPARE(testing::shareSheet().texts.size(), 1);
        QCOMPARE(testing::shareSheet().texts.value(0).first, letter("2025-07-01", AppLanguage::nl));
    }

    void unconfirmedDateIsNotSaved() {
        serve(profile("PRIOR_ACCOUNTANT"));
        service->onJson("PUT", kOrg + "/onboarding/cutover-date", {{"cutoverDate", "2025-07-02"}});
        open();
        loaded();
        page->pickCutoverDate("2025-07-01");
        find<QPushButton>("saveAndCopy")->click();
        QTRY_COMPARE(error(), QStringLiteral("Bad state: Cutover date was not confirmed"));
        QCOMPARE(page->savedDate(), std::nullopt);
        QCOMPARE(kwantel::platform::registry().clipboard().text(), QString());
    }

    void impossibleSavedDateIsRefusedBeforeSending() {
        // A date the service holds that is no calendar day is never rolled over.
        serve(profile("PRIOR_ACCOUNTANT", nullptr, "2025-02-30"));
        open();
        loaded();
        find<QPushButton>("saveAndCopy")->click();
        QTRY_COMPARE(error(), QStringLiteral("Exception: Not a valid date: ") + QChar(0x2068) + "2025-02-30" +
                                  QChar(0x2069));
        QCOMPARE(service->count("PUT", kOrg + "/onboarding/cutover-date"), 0);
    }

    void receivedFileIsOfferedUnderASafeName() {
        serve(profile("PRIOR_ACCOUNTANT"), Json::array({{{"id", "e7"},
                                                         {"kind", "VAT_RETURN"},
                                                         {"originalName", "2023/Q4:btw.pdf"},
                                                         {"periodStart", "2023-10-01"},
                                                         {"periodEnd", "2023-12-31"}}}));
        service->on("GET", kOrg + "/handover-evidence/e7",
                    httpkit::Response{200, {{"Content-Type", "application/pdf; x=1"}}, "%PDF-1.7 data"});
        open();
        loaded();
        QTRY_VERIFY(visible("received-0"));
        find<QToolButton>("open")->click();
        QTRY_COMPARE(testing::shareSheet().files.size(), 1);
        QCOMPARE(testing::shareSheet().files.value(0).subject, QStringLiteral("2023_Q4_btw.pdf"));
        QCOMPARE(testing::shareSheet().files.value(0).mimeType, QStringLiteral("application/pdf"));
    }

    void duplicateUploadSaysSo() {
        serve(profile("PRIOR_ACCOUNTANT"));
        service->onJson("POST", kOrg + "/handover-evidence", {{"id", "e1"}, {"duplicate", true}});
        open();
        loaded();
        find<QToolButton>("extraToggle")->click();
        testing::picker().files.append(file("balans.csv", 40, "rekening;saldo\n"));
        find<QPushButton>("extra-trialBalance")->click();
        QTRY_COMPARE(service->count("POST", kOrg + "/handover-evidence"), 1);
        const auto sent = service->requestsTo("POST", kOrg + "/handover-evidence").value(0);
        QCOMPARE(sent.part("kind")->body, QByteArray("TRIAL_BALANCE"));
        QTRY_COMPARE(messenger->lastText(), QStringLiteral("This file was already received"));
    }

    // The screen closed while the share sheet shows: once the sheet closes,
    // nothing of the screen is touched and nothing is said.
    void closedWhileTheShareSheetIsOpen() {
        serve(profile("PRIOR_ACCOUNTANT"));
        service->onJson("PUT", kOrg + "/onboarding/cutover-date", {{"cutoverDate", "2025-07-01"}});
        open();
        loaded();
        page->pickCutoverDate("2025-07-01");
        testing::shareSheet().holding = true;
        QSignalSpy showing(&testing::shareSheet().gate, &testing::Gate::waiting);
        find<QPushButton>("saveAndShare")->click();
        QVERIFY(showing.wait());
        QCOMPARE(testing::shareSheet().showing, 1);
        QCOMPARE(testing::shareSheet().texts.value(0).first, letter("2025-07-01", AppLanguage::en));
        QVERIFY(page->busy());
        const QString said = messenger->lastText();
        closePage();
        testing::shareSheet().gate.open();
        QVERIFY(testing::settle());
        QCOMPARE(testing::shareSheet().showing, 0);
        QCOMPARE(messenger->lastText(), said);
        QCOMPARE(service->count("PUT", kOrg + "/onboarding/cutover-date"), 1);
    }

    // The screen closed while the picture picker shows: the picture it then
    // gives is not sent, and nothing is said.
    void closedWhileThePicturePickerIsOpen() {
        serve(profile("NO_PRIOR_ACCOUNTANT", "EXISTING"));
        service->onJson("POST", kOrg + "/handover-evidence", {{"id", "e1"}, {"duplicate", false}});
        open();
        loaded();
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
        QVERIFY(showing.wait());
        QCOMPARE(testing::picker().showing, 1);
        const QString said = messenger->lastText();
        const int loads = service->count("GET", kOrg + "/handover-evidence");
        closePage();
        testing::picker().gate.open();
        QVERIFY(testing::settle());
        QCOMPARE(testing::picker().showing, 0);
        QVERIFY(testing::picker().files.isEmpty()); // the picture was given
        QCOMPARE(service->count("POST", kOrg + "/handover-evidence"), 0);
        QCOMPARE(service->count("GET", kOrg + "/handover-evidence"), loads);
        QCOMPARE(messenger->lastText(), said);
    }

  private:
    // Goes back from the page, as Esc does, and waits until it is gone.
    void closePage() {
        QPointer<Handover> shown(page);
        page = nullptr;
        QVERIFY(nav->back());
        QTRY_VERIFY(!shown);
    }
    void runTaskReload() { testing::runTask(reloadPage()); }
    QCoro::Task<> reloadPage() { co_await page->reload(); }
};

KWANTEL_TEST(RequestLetterTest)
KWANTEL_TEST(HandoverTest)

#include "test_handover.moc"
