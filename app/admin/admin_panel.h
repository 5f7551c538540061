#pragma once
// "Control panel": the platform operators' list of every customer
// organisation with its owners, activation status and received documents.
// It opens the review of one organisation and creates customer accounts (the
// service mails the customer a welcome). It stays locked, loading nothing
// else, while the service requires two-step sign-in that the operator has
// not switched on.
#include "core/json.h"
#include "core/screen.h"

#include <memory>
#include <optional>

namespace kwantel {

class Api;

namespace admin {

// Whether the answer of GET "/admin/me" keeps the panel locked.
bool locked(const Json& status);

} // namespace admin

class AdminPanel : public Screen {
    Q_OBJECT
  public:
    explicit AdminPanel(Api& api, QWidget* parent = nullptr);
    ~AdminPanel() override;

    // Asks for a new customer account and sends it; true when it was made.
    Task<bool> createAccount();
    // Opens the review of the customer in `row` and loads again when it closes.
    Task<> openOrganization(int row);

    bool isLocked() const;

  protected:
    Task<> load(Guard alive) override;
    void render() override;
    void retext() override;

  private:
    // The cards of the organisations of the last load.
    void showCustomers();

    struct Ui;
    Api& api_;
    std::optional<Json> status_;
    std::unique_ptr<Ui> ui_;
};

} // namespace kwantel
