#pragma once
// The platform operators' area (admin.json): the customer organisations as
// operators review them, with the documents their owners uploaded, and the
// operators' actions on them. Every route but GET /admin/me refuses anyone
// who is not an operator (403 FORBIDDEN), and an operator without a second
// sign-in step while the area requires one (403 MFA_REQUIRED).
#include "area.h"
#include "state.h"

#include <QByteArray>
#include <QString>

#include <map>

namespace localservice {

class AdminArea : public Area {
  public:
    using Area::Area;
    bool seed(const QDir& dataDir, QString* error) override;
    void addRoutes(Router& router) override;

    bool mfaRequired() const { return mfaRequired_; }
    bool activationEnabled() const { return activationEnabled_; }
    Json& customers() { return customers_; }
    // The customer with that id, or null.
    Json* customer(std::int64_t id);
    // An uploaded document by its evidence id: bytes and the content type the
    // upload claimed; null when there is none.
    struct File {
        QByteArray bytes;
        QByteArray contentType;
    };
    const File* file(const std::string& evidenceId) const;

  private:
    bool mfaRequired_ = true;
    bool activationEnabled_ = true;
    Json customers_ = Json::array();
    std::map<std::string, File> files_;
};

} // namespace localservice
