#pragma once
// "Request invoices": the suppliers whose invoices are missing, as My books
// listed them. The list can be shared as text so the user can ask the
// suppliers for them; a supplier's card opens the question about that
// supplier, where the user says what the payments were when no invoice comes.
#include "core/json.h"
#include "core/screen.h"

#include "core/task.h"

class QLabel;
class QToolButton;

namespace kwantel {

class Api;
class CardList;

class MissingInvoicesPage : public Screen {
    Q_OBJECT
  public:
    // `suppliers` is the list of the status of My books; it is not reloaded.
    MissingInvoicesPage(Api& api, QString orgId, Json suppliers, QWidget* parent = nullptr);
    ~MissingInvoicesPage() override;

    const Json& suppliers() const { return suppliers_; }
    CardList* list() const { return list_; }
    // Hands the list text to the share sheet.
    void share();
    // Looks up the open question of the supplier at `row` and opens it on a
    // page of its own; nothing opens when the question is no longer open.
    Task<bool> openSupplier(int row);

  protected:
    void retext() override;

  private:
    Api& api_;
    QString orgId_;
    Json suppliers_;
    QToolButton* shareButton_ = nullptr;
    QLabel* hint_ = nullptr;
    CardList* list_ = nullptr;
};

} // namespace kwantel
