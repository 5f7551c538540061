#include "areas.h"

#include "account_area.h"
#include "admin_area.h"
#include "archive_area.h"
#include "auth_area.h"
#include "autopilot_area.h"
#include "bank_vat_area.h"
#include "books_area.h"
#include "dev_area.h"
#include "documents_area.h"
#include "employee_area.h"
#include "evidence_area.h"
#include "export_area.h"
#include "kvk_area.h"
#include "organizations_area.h"
#include "payroll_area.h"
#include "questions_area.h"
#include "records_area.h"
#include "router.h"
#include "site_area.h"
#include "staff_area.h"

namespace localservice {

namespace {

using AreaFactory = std::unique_ptr<Area> (*)(State&);

template <class T> std::unique_ptr<Area> make(State& state) {
    return std::make_unique<T>(state);
}

// Every area of the stand-in, once. To add an area: write one new .h/.cpp
// pair (a class deriving from Area with its data, seed and routes) and add
// one line here. Seeds run in this order, so an area may use what the areas
// above it seeded; new areas go at the end.
const AreaFactory kAreas[] = {
    make<OrganizationsArea>, // organisations, home figures, office and team
    make<AuthArea>,          // sign-in, account links, second step, passkeys
    make<KvkArea>,           // chamber of commerce register
    make<DocumentsArea>,     // documents, document chat and their booking
    make<EvidenceArea>,      // received files (handover evidence)
    make<ExportArea>,        // the organisation's export
    make<SiteArea>,          // public web pages
    make<DevArea>,           // helpers for trying the program by hand
    make<BankVatArea>,       // bank connections and booking, VAT return and other VAT filings
    make<ArchiveArea>,       // archive, sales statements, smart upload, deposit candidates
    make<BooksArea>,         // the books of a period and the VAT return, generated
    make<PayrollArea>,       // employees, agreement, pay months, payroll settings and agency hirers
    make<AdminArea>,         // the platform operators' review of customer organisations
    make<QuestionsArea>,     // open questions, AI accuracy and autonomy
    make<EmployeeArea>,  // one employee's payroll file: payslips, sickness, ending, contracts, links, inputs
    make<AccountArea>,   // business details, partners, handover path, address look-up
    make<RecordsArea>,   // open customer invoices and refunds, the year's result, recorded VAT filings
    make<StaffArea>,     // new employees, identity reading, minimum wages, hours and their approval
    make<AutopilotArea>, // the automatic processing: status, runs and their undo
};

} // namespace

bool Area::seed(const QDir&, QString*) {
    return true;
}

std::vector<std::unique_ptr<Area>> makeAreas(State& state) {
    std::vector<std::unique_ptr<Area>> areas;
    for (AreaFactory make : kAreas)
        areas.push_back(make(state));
    return areas;
}

void registerAllRoutes(Router& router) {
    for (const auto& area : router.state().areas())
        area->addRoutes(router);
}

} // namespace localservice
