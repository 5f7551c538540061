// The stand-in's payroll area: the demo's pay months in every state, and a
// month's road through calculation, posting and reversal.
#include "core/safe_save.h"
#include "support/local_stand_in.h"
#include "support/test_main.h"

#include <QTest>

using kwantel::Json;

class PayrollStandInTest : public QObject {
    Q_OBJECT
    testing::LocalStandIn standIn;

    Json call(const QString& path, const QString& method = QStringLiteral("GET"),
              std::optional<Json> body = {}) {
        return testing::runTask(
            standIn.api->request(QStringLiteral("/organizations/101") + path, method, body));
    }
    QString failure(const QString& path, const QString& method, std::optional<Json> body = {}) {
        try {
            call(path, method, body);
        } catch (const kwantel::ApiError& e) {
            return e.code();
        }
        return {};
    }

  private Q_SLOTS:
    void init() {
        QString error;
        QVERIFY2(standIn.start(QStringLiteral(KWANTEL_LOCALSERVICE_DATA),
                               QStringLiteral("http://127.0.0.1:8787"), &error),
                 qPrintable(error));
    }
    void cleanup() { standIn.stop(); }

    void theDemoHasEveryState() {
        const Json employees = call("/staff/employees");
        QStringList statuses;
        for (const Json& e : employees)
            statuses << QString::fromStdString(e.value("status", std::string()));
        QVERIFY(statuses.contains("DRAFT") && statuses.contains("ENDED") && statuses.contains("ACTIVE"));
        QStringList runStates;
        for (const Json& r : call("/payroll/runs"))
            runStates << QString::fromStdString(r.value("status", std::string()));
        QVERIFY(runStates.contains("DRAFT") && runStates.contains("POSTED") &&
                runStates.contains("REVERSED"));
        QVERIFY(call("/staff/hour-submissions").value("pending", 0) > 0);
        const Json cao = call("/payroll/cao");
        QCOMPARE(cao.value("id", std::string()), "BAKKERIJ");
        QVERIFY(cao.value("confirmNeeded", false));
    }

    void aMonthIsCalculatedPostedAndReversed() {
        const Json created = call("/payroll/runs", "POST", Json{{"month", "2026-06"}});
        const QString id = QString::fromStdString(created.value("id", std::string()));
        QVERIFY(!id.isEmpty());
        Json run = call("/payroll/runs/" + id);
        QCOMPARE(run.value("status", std::string()), "DRAFT");
        QVERIFY(!run.at("slips").empty());
        const QString slip = QString::fromStdString(run.at("slips")[0].value("id", std::string()));
        const kwantel::Api::PrivateFile pdf = testing::runTask(
            standIn.api->downloadPrivate("/organizations/101/payroll/slips/" + slip + "/pdf", "slip.pdf"));
        QVERIFY(kwantel::files::head(pdf.path).startsWith("%PDF"));
        QCOMPARE(failure("/payroll/runs/" + id + "/filing", "GET"), QStringLiteral("NOT_POSTED"));
        call("/payroll/runs/" + id + "/post", "POST");
        QCOMPARE(call("/payroll/runs/" + id).value("status", std::string()), "POSTED");
        QCOMPARE(failure("/payroll/runs", "POST", Json{{"month", "2026-06"}}),
                 QStringLiteral("MONTH_POSTED"));
        const Json filing = call("/payroll/runs/" + id + "/filing");
        QCOMPARE(filing.value("month", std::string()), "2026-06");
        QVERIFY(filing.at("totals").value("toPay", 0) > 0);
        QCOMPARE(failure("/payroll/runs/" + id + "/reverse", "POST", Json{{"reason", ""}}),
                 QStringLiteral("REASON_REQUIRED"));
        call("/payroll/runs/" + id + "/reverse", "POST", Json{{"reason", "Wrong hours"}});
        QCOMPARE(call("/payroll/runs/" + id).value("status", std::string()), "REVERSED");
    }

    void settingsAndAgreement() {
        QCOMPARE(failure("/payroll/settings", "PUT",
                         Json{{"wageTaxNumber", "12"},
                              {"whkBp", 177},
                              {"holidayPayoutMonth", 5},
                              {"travelRateCents", 23}}),
                 QStringLiteral("INVALID_WAGE_TAX_NUMBER"));
        call("/payroll/settings", "PUT",
             Json{{"wageTaxNumber", "123456789L02"},
                  {"whkBp", 35},
                  {"holidayPayout", "MONTHLY"},
                  {"holidayPayoutMonth", 6},
                  {"travelRateCents", 19},
                  {"employerSize", "LARGE"}});
        const Json stored = call("/payroll/settings");
        QCOMPARE(stored.value("whk_bp", 0), 35);
        QCOMPARE(stored.value("employer_size", std::string()), "LARGE");
        call("/payroll/cao", "POST", Json{{"cao", "LEVENSMIDDELEN"}, {"variant", "KAAS"}});
        const Json cao = call("/payroll/cao");
        QCOMPARE(cao.value("variant", std::string()), "KAAS");
        QVERIFY(!cao.value("confirmNeeded", true));
        const Json jobs = call("/payroll/cao/jobs?cao=LEVENSMIDDELEN&variant=SLAGER");
        QCOMPARE(jobs.value("variant", std::string()), "SLAGER");
        QCOMPARE(jobs.at("jobs").size(), size_t(2));
    }
};
KWANTEL_TEST(PayrollStandInTest)

#include "test_payroll_standin.moc"
