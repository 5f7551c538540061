#pragma once
// The open questions of an organisation's bookkeeping, every kind with
// realistic demo facts, their AI hints and answers, and the AI's accuracy per
// cost category with the switch for automatic posting. Generated per
// organisation the first time one of these routes is asked for it.
#include "area.h"
#include "state.h"

#include <map>
#include <optional>

namespace localservice {

class QuestionsArea : public Area {
  public:
    using Area::Area;
    void addRoutes(Router& router) override;

    struct OrgData {
        Json questions = Json::array();
        Json accuracy = Json::object();
        bool seeded = false;
    };
    // The organisation's questions and accuracy report, made on first use.
    OrgData& data(std::int64_t orgId);
    // The opening bank balance the owner gave in answer to its question;
    // nothing until then.
    std::optional<std::int64_t> openingBank(std::int64_t orgId) const;
    void setOpeningBank(std::int64_t orgId, std::int64_t cents);

  private:
    std::map<std::int64_t, OrgData> orgs_;
    std::map<std::int64_t, std::int64_t> openingBank_;
};

} // namespace localservice
