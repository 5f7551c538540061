// The stand-in tells one story: each fact has one source, so home, My books,
// the bank review, the partners page, the account page, the staff screens and
// the VAT filings never disagree, before and after the automatic processing
// and its undo.
#include "core/api.h"
#include "core/l10n.h"
#include "processing/autopilot.h"
#include "support/fake_platform.h"
#include "support/local_stand_in.h"
#include "support/run_task.h"
#include "support/test_main.h"

#include <QRegularExpression>
#include <QTest>

using kwantel::Api;
using kwantel::AppLanguage;
using kwantel::Json;

namespace {

const QString kStandInOrigin = QStringLiteral("http://127.0.0.1:9");

} // namespace

class StandInAgreesTest : public QObject {
    Q_OBJECT
    testing::LocalStandIn standIn;

    bool start(const char* email) {
        QString error;
        if (!standIn.start(QStringLiteral(KWANTEL_LOCALSERVICE_DATA), kStandInOrigin, &error, 0, email)) {
            qWarning() << error;
            return false;
        }
        return true;
    }
    Json get(const QString& path) { return testing::runTask(standIn.api->request(path)); }
    Json send(const QString& path, const QString& method, const Json& body = Json::object()) {
        return testing::runTask(standIn.api->request(path, method, body));
    }
    static QString org(const char* id, const char* below) {
        return Api::organizationPath(QString::fromLatin1(id)) + QString::fromLatin1(below);
    }

    // What home, My books and the bank review say is still open.
    struct Open {
        std::int64_t homeBankLines = -1, booksBankLines = -1, reviewLines = -1;
        std::int64_t homeDocuments = -1, booksDocuments = -1;
    };
    Open open(const char* id) {
        const Json overview = get(org(id, "/owner-overview"));
        const Json status = get(org(id, "/autopilot/status"));
        const Json lines = get(org(id, "/bank/transactions?status=OPEN"));
        Open o;
        o.homeBankLines = overview["missing"]["openBankLines"].get<std::int64_t>();
        o.booksBankLines = status["bank"]["open"].get<std::int64_t>();
        o.reviewLines = std::int64_t(lines.size());
        o.homeDocuments = overview["missing"]["unreviewedDocuments"].get<std::int64_t>();
        o.booksDocuments = status["documents"]["total"].get<std::int64_t>() -
                           status["documents"]["done"].get<std::int64_t>();
        return o;
    }
    static void agree(const Open& o) {
        QCOMPARE(o.booksBankLines, o.homeBankLines);
        QCOMPARE(o.reviewLines, o.homeBankLines);
        QCOMPARE(o.booksDocuments, o.homeDocuments);
    }

  private Q_SLOTS:
    void init() {
        testing::installFakePlatform();
        kwantel::l10n::appLanguage().set(AppLanguage::en);
    }
    void cleanup() {
        standIn.stop();
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
    }

    void homeMyBooksAndTheBankReviewCountTheSame() {
        QVERIFY(start("owner@kwantel.test"));
        const Open before = open("101");
        agree(before);
        QVERIFY(before.homeBankLines > 0);
        QVERIFY(before.homeDocuments > 0);

        // "Process everything" books the documents and up to five lines,
        // which every screen then counts as done.
        const Json ran = send(org("101", "/autopilot"), QStringLiteral("POST"));
        const Open after = open("101");
        agree(after);
        QCOMPARE(after.homeDocuments, std::int64_t(0));
        const Json status = get(org("101", "/autopilot/status"));
        std::vector<std::string> bankKeys;
        for (const Json& item : status["lastRun"]["items"])
            if (item.value("key", "").rfind("bank:", 0) == 0)
                bankKeys.push_back(item["key"].get<std::string>());
        QVERIFY(!bankKeys.empty());
        QCOMPARE(after.homeBankLines, before.homeBankLines - std::int64_t(bankKeys.size()));
        QCOMPARE(ran["done"].get<std::int64_t>(), before.homeDocuments + std::int64_t(bankKeys.size()));

        // Undoing one booked line opens it again everywhere.
        const Json undo{{"runId", status["lastRun"]["id"]}, {"key", bankKeys.front()}};
        QCOMPARE(kwantel::processing::undoMessage(
                     send(org("101", "/autopilot/undo"), QStringLiteral("POST"), undo)),
                 QStringLiteral("1 undone."));
        const Json opened = get(org("101", "/bank/transactions?status=OPEN"));
        bool back = false;
        for (const Json& line : opened)
            back = back || "bank:" + line.value("id", "") == bankKeys.front();
        QVERIFY(back);
        const Open undone = open("101");
        agree(undone);
        QCOMPARE(undone.homeBankLines, after.homeBankLines + 1);
    }

    // A partnership's profit on its partners page is the profit home shows.
    void partnersProfitIsTheBooksProfit() {
        QVERIFY(start("multi@kwantel.test"));
        const Json overview = get(org("102", "/owner-overview"));
        const Json partners = get(org("102", "/partners"));
        QCOMPARE(partners["profitYearCents"].get<std::string>(),
                 std::to_string(overview["preTaxProfitYearCents"].get<std::int64_t>()));
        // Each partner's part follows from that same profit.
        std::int64_t parts = 0;
        for (const Json& p : partners["partners"])
            parts += p["profitShareCents"].get<std::int64_t>();
        QVERIFY(std::llabs(parts - overview["preTaxProfitYearCents"].get<std::int64_t>()) <= 1);
    }

    // The business has one address: the account page's, which is the
    // staff screens' workplace and names the place contracts are signed.
    void theBusinessHasOneAddress() {
        QVERIFY(start("owner@kwantel.test"));
        const Json business = get(org("101", "/business-profile"));
        const QString address = QString::fromStdString(business["address"].get<std::string>());
        QVERIFY(!address.isEmpty());
        QCOMPARE(get(org("101", "/staff/settings"))["work_address"], business["address"]);
        const Json employees = get(org("101", "/staff/employees"));
        QVERIFY(!employees.empty());
        const QString employee = QString::fromStdString(employees[0]["id"].get<std::string>());
        const Json contract =
            send(org("101", "/staff/employees/") + Api::segment(employee) + QStringLiteral("/contracts"),
                 QStringLiteral("POST"));
        const QString place = QString::fromStdString(contract["terms"]["signingPlace"].get<std::string>());
        QVERIFY(!place.isEmpty());
        QVERIFY2(address.endsWith(QLatin1Char(' ') + place),
                 qPrintable(address + QStringLiteral(" / ") + place));
        // The register names the same town.
        const Json company = get(QStringLiteral("/kvk/profile/90000101"));
        QCOMPARE(QString::fromStdString(company.value("place", "")), place);

        // A workplace given on the staff screens is the business address.
        const QString moved = QStringLiteral("Grote Markt 30, 2011KL Haarlem");
        send(org("101", "/staff/settings"), QStringLiteral("POST"),
             Json{{"workAddress", moved.toStdString()}});
        QCOMPARE(QString::fromStdString(get(org("101", "/business-profile"))["address"].get<std::string>()),
                 moved);
    }

    // The return, ICP and OSS of a quarter are due on the same day: the last
    // day of the month after it (the third quarter: 31 October).
    void vatFilingsOfAQuarterAreDueTogether() {
        QVERIFY(start("owner@kwantel.test"));
        const Json icp = get(org("101", "/vat-extra/icp/2026-09-30"));
        const Json oss = get(org("101", "/vat-extra/oss/2026-09-30"));
        const Json vat = get(org("101", "/vat/2026-09-30"));
        QCOMPARE(icp["deadline"].get<std::string>(), std::string("2026-10-31"));
        QCOMPARE(oss["deadline"], icp["deadline"]);
        QCOMPARE(vat["deadline"], icp["deadline"]);
        QCOMPARE(get(org("101", "/vat-extra/icp/2026-02-10"))["deadline"].get<std::string>(),
                 std::string("2026-04-30"));
    }
};

KWANTEL_TEST(StandInAgreesTest)
#include "test_standin_agrees.moc"
