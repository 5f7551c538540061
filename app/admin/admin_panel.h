#pragma once
// "Control panel": the platform operators' list of every customer
// organisation with its owners, activation status and received documents.
// It opens the review of one organisation and creates customer accounts (the
// service mails the customer a welcome). It stays locked, loading nothing
// else, while the service requires two-step sign-in that the operator has
// not switched on.
#include "core/json.h"
#include "core/screen.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <memory>
#include <optional>

namespace kwantel {

class Api;

namespace admin {

// "Active" for the activation status "ACTIVE", "Awaiting checks" otherwise.
QString statusLabel(const Json& activationStatus);
// The owners joined by ", " (none when absent).
QString ownersText(const Json& organization);
// Whether the answer of GET "/admin/me" keeps the panel locked.
bool locked(const Json& status);

// The customer organisations of the last load, one card each.
class CustomerModel final : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        OwnersRole,
        StatusRole, // statusLabel, " · ", "documents: " and the count
        ActiveRole,
    };
    using QAbstractListModel::QAbstractListModel;

    void setOrganizations(Json list);
    const Json& organization(int row) const;
    // The texts follow the language.
    void retext();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    Json list_ = Json::array();
};

// Paints a customer as a card: the name in bold, the owners, the status
// line and a green verified or an amber hourglass mark at the end.
class CustomerDelegate final : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

} // namespace admin

class AdminPanel : public Screen {
    Q_OBJECT
  public:
    explicit AdminPanel(Api& api, QWidget* parent = nullptr);
    ~AdminPanel() override;

    // Asks for a new customer account and sends it; true when it was made.
    QCoro::Task<bool> createAccount();
    // Opens the review of the customer in `row` and loads again when it closes.
    QCoro::Task<> openOrganization(int row);

    bool isLocked() const;

  protected:
    QCoro::Task<> load(Guard alive) override;
    void render() override;
    void retext() override;

  private:
    struct Ui;
    Api& api_;
    std::optional<Json> status_;
    std::unique_ptr<Ui> ui_;
};

} // namespace kwantel
