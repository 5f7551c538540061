// The automatic processing: its status, a run and the undo of its decisions.
#include "autopilot_area.h"

#include "bank_vat_area.h"
#include "organizations_area.h"
#include "questions_area.h"
#include "router.h"

#include <algorithm>

#include <QDateTime>

namespace localservice {

namespace {

// The key is what makes a decision undoable: the undo route passes over items without one. Key and
// amount are left out when not given, rather than written as null.
Json autopilotDecision(const char* label, const char* key, Json amountCents = nullptr) {
    Json d{{"label", label}, {"undone", false}};
    if (key)
        d["key"] = key;
    if (!amountCents.is_null())
        d["amountCents"] = amountCents;
    return d;
}

// What is still needed from the user, from the open questions.
Json autopilotRequests(QuestionsArea::OrgData& questions) {
    Json suppliers = Json::array();
    Json staff = Json::array();
    for (const Json& q : questions.questions) {
        const std::string kind = q.value("kind", "");
        // The contains check is needed because reading an absent key of a const object is
        // undefined. The conditional yields a copy, which the reference keeps alive for this pass.
        const Json& facts = q.contains("facts") ? q["facts"] : Json();
        if (kind == "MISSING_INVOICES") {
            Json dates = Json::array();
            std::int64_t total = 0;
            const Json lines = facts.is_object() ? facts.value("lines", Json::array()) : Json::array();
            for (const Json& l : lines) {
                dates.push_back(l.value("date", ""));
                total += l.value("amountCents", std::int64_t(0));
            }
            // The sign is dropped from the sum, not from each line: -2000 and -500 give 2500, but
            // -2000 and +500 give 1500.
            suppliers.push_back(Json{{"supplier", facts.value("supplier", "")},
                                     {"count", lines.size()},
                                     {"dates", dates},
                                     {"totalCents", total < 0 ? -total : total},
                                     {"key", q.value("key", "")}});
        } else if (kind == "EMPLOYEE_DETAILS") {
            staff.push_back(Json{{"name", facts.value("name", "")}, {"key", q.value("key", "")}});
        }
    }
    return Json{{"suppliers", suppliers}, {"staff", staff}};
}

// Every open question counts, the requests among them too, as the list of
// questions gives them.
std::int64_t autopilotOpenQuestions(QuestionsArea::OrgData& questions) {
    return std::int64_t(questions.questions.size());
}

} // namespace

// Fills the record on first use and returns the same one afterwards. A std::map keeps references
// valid when other organisations are added, so callers may hold on to it.
AutopilotArea::OrgData& AutopilotArea::data(std::int64_t orgId) {
    OrgData& d = orgs_[orgId];
    if (d.seeded)
        return d;
    d.seeded = true;
    // The documents still to check are those home's seed names.
    std::int64_t toReview = 7;
    // The 7 stands when there is no overview or its count is not a whole number.
    if (const Json* seeded = state().area<OrganizationsArea>().overview(orgId)) {
        const Json missing = seeded->value("missing", Json::object());
        if (missing.is_object() && missing.value("unreviewedDocuments", Json()).is_number_integer())
            toReview = missing["unreviewedDocuments"].get<std::int64_t>();
    }
    d.documentsTotal = 45;
    // The clamp keeps done between 0 and 45: 7 to review gives 38 done, 60 gives 0 and -3 gives
    // 45.
    d.documentsDone = d.documentsTotal - std::clamp<std::int64_t>(toReview, 0, d.documentsTotal);
    d.bankTotal = 212;
    // Agrees with the id run-1 below, so the first run a user starts becomes run-2.
    d.runs = 1;
    // The last run, written by the service's clock in UTC.
    d.lastRun = Json{
        {"id", "run-1"},
        {"at", "2026-03-02T07:45:12Z"},
        {"items",
         Json::array({
             autopilotDecision("Albert Heijn booked as canteen costs", "bank:ah-0301", -2350),
             autopilotDecision("Makro invoice 2025-0207 linked to its payment", "match:makro-0207", -24195),
             autopilotDecision("Thuisbezorgd payout booked as sales", "bank:tb-w09", 84210),
             autopilotDecision("Blurred receipt read again", nullptr),
             autopilotDecision("Rent March booked", "bank:rent-03", -145000),
         })}};
    // Rent March starts as already undone, and the Makro link below as locked. Undoing the whole
    // of run-1 therefore undoes two items, reports match:makro-0207 as failed and passes over the
    // receipt, which has no key.
    d.lastRun["items"][4]["undone"] = true;
    d.lastRun["items"][1]["locked"] = true;
    return d;
}

// Goes through data(), so the number is right even when home asks before any autopilot route was
// used. After a run it is 0.
std::int64_t AutopilotArea::documentsToReview(std::int64_t orgId) {
    const OrgData& d = data(orgId);
    return d.documentsTotal - d.documentsDone;
}

void AutopilotArea::addRoutes(Router& router) {
    router.get("/organizations/{orgId}/autopilot/status", [](Call& call) {
        const std::int64_t orgId = call.organizationId();
        OrgData& d = call.area<AutopilotArea>().data(orgId);
        QuestionsArea::OrgData& questions = call.area<QuestionsArea>().data(orgId);
        // The open lines are the bank review's, the ones home counts.
        const auto open = std::int64_t(call.area<BankVatArea>().openLines(call));
        // The total is raised to the open count when that is larger, so open never exceeds total:
        // 230 open lines give a total of 230 instead of 212.
        Json status{{"questions", autopilotOpenQuestions(questions)},
                    {"requests", autopilotRequests(questions)},
                    {"documents", Json{{"done", d.documentsDone}, {"total", d.documentsTotal}}},
                    {"bank", Json{{"total", std::max(d.bankTotal, open)}, {"open", open}}}};
        if (!d.lastRun.is_null())
            status["lastRun"] = d.lastRun;
        return ok(status);
    });

    router.post("/organizations/{orgId}/autopilot", [](Call& call) {
        // Stands before any change, so a caller without one of these roles books nothing.
        call.requireRole({"OWNER", "MANAGER"});
        const std::int64_t orgId = call.organizationId();
        OrgData& d = call.area<AutopilotArea>().data(orgId);
        QuestionsArea::OrgData& questions = call.area<QuestionsArea>().data(orgId);
        // The clear cases are booked: every waiting document and up to five
        // bank lines, booked in the bank review's lines.
        const std::int64_t documents = d.documentsTotal - d.documentsDone;
        const std::vector<std::string> booked = call.area<BankVatArea>().bookOpenLines(call, 5);
        const auto lines = std::int64_t(booked.size());
        // The waiting documents were counted above; setting this first would make that count 0 and
        // leave them out of the run.
        d.documentsDone = d.documentsTotal;
        ++d.runs;
        const std::string run = "run-" + std::to_string(d.runs);
        Json items = Json::array();
        // The amounts are made up from the index: -1250, -1583, -1916 cents and so on. These items
        // get no key, so undo leaves them and the documents stay done.
        for (std::int64_t i = 0; i < documents; ++i)
            items.push_back(
                autopilotDecision("Purchase invoice read and booked", nullptr, -(1250 + 333 * i)));
        for (std::int64_t i = 0; i < lines; ++i) {
            Json decision = autopilotDecision("Bank line booked to its invoice", nullptr, -(4599 + 100 * i));
            // The prefix and line id must keep this form, since undo cuts the id out of the key to
            // reopen the line.
            decision["key"] = "bank:" + booked[std::size_t(i)];
            items.push_back(decision);
        }
        // A run that found nothing keeps the former last run, with its id, so its decisions can
        // still be undone. The run number has gone up all the same.
        if (!items.empty())
            d.lastRun = Json{{"id", run},
                             {"at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString()},
                             {"items", items}};
        return ok(Json{{"done", documents + lines}, {"questions", autopilotOpenQuestions(questions)}});
    });

    router.post("/organizations/{orgId}/autopilot/undo", [](Call& call) {
        call.requireRole({"OWNER", "MANAGER"});
        const std::int64_t orgId = call.organizationId();
        OrgData& d = call.area<AutopilotArea>().data(orgId);
        const Json& body = call.body();
        // Only the last run can be undone; the id of an earlier one gets 404, as its decisions are
        // no longer kept.
        if (d.lastRun.is_null() || !body.contains("runId") || body["runId"] != d.lastRun["id"])
            return error(404, "RUN_NOT_FOUND");
        // With a key only that decision is undone, without one every decision of the run that has
        // a key.
        const bool one = body.contains("key");
        int undone = 0;
        Json failed = Json::array();
        bool found = false;
        for (Json& item : d.lastRun["items"]) {
            if (!item.contains("key") || (one && item["key"] != body["key"]))
                continue;
            // Set before the undone check, so repeating the undo of one decision answers 200 with
            // undone 0 instead of 404.
            found = true;
            if (item.value("undone", false))
                continue;
            // A decision the bookkeeper has since built on cannot be reversed.
            if (item.value("locked", false)) {
                // Reported by key while the loop goes on, so one locked decision does not hold
                // back the others.
                failed.push_back(item["key"]);
                continue;
            }
            item["undone"] = true;
            ++undone;
            // A bank line the run booked is open again in the bank review.
            const std::string key = item["key"].get<std::string>();
            // rfind from position 0 tests the start of the key: "bank:ah-0301" reopens line
            // "ah-0301". Other kinds, such as "match:", are only marked as undone.
            if (key.rfind("bank:", 0) == 0)
                call.area<BankVatArea>().reopenLine(orgId, key.substr(5));
        }
        // Applies only when a key was named; undoing a whole run without keyed decisions succeeds
        // with undone 0.
        if (one && !found)
            return error(404, "DECISION_NOT_FOUND");
        return ok(Json{{"undone", undone}, {"failed", failed}});
    });
}

} // namespace localservice
