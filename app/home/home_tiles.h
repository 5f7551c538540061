#pragma once
// The block in the middle of the home screen's business layout: the "My
// books" card, the smart upload card, a tile for the documents, the cash card
// (bank and cash, and what can safely be withdrawn) and a tile for the
// employees; and the sheet that explains the withdrawable amount.
#include "core/json.h"

#include "core/task.h"
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QDialog;
class QLabel;
class QVBoxLayout;

namespace kwantel {

class Api;
class Tile;
struct WithdrawableEstimate;

namespace home_tiles {
// The estimate of a withdrawable object: the whole number its `netCents`
// reads as, or its `cents` when `netCents` is absent; none otherwise.
std::optional<std::int64_t> estimate(const Json& withdrawable);
// A negative estimate.
bool shortfall(const Json& withdrawable);
// Opens the explanation of the withdrawable amount as a bottom sheet.
QDialog* showWithdrawableSheet(QWidget* context, const WithdrawableEstimate& withdrawable);
// Cents as money text that stays left to right in Arabic.
QString money(const Json& cents);

} // namespace home_tiles

class HomeTiles : public QWidget {
    Q_OBJECT
  public:
    HomeTiles(Api& api, QString organizationId, std::function<void()> onPayroll,
              std::function<void()> onRecords, std::function<void()> onRefresh, QWidget* parent = nullptr);
    ~HomeTiles() override;

    // The last owner overview; none until the first good reload.
    void setSummary(const std::optional<Json>& summary);

    // The "My books" card (none when this build has none); its property
    // "bannerKey" is the identity it was made for.
    QWidget* booksBanner() const { return booksBanner_; }

  private:
    Task<> openDocuments();
    void retext();
    void renewBooksBanner();

    Api& api_;
    QString organizationId_;
    std::function<void()> onPayroll_;
    std::function<void()> onRecords_;
    std::function<void()> onRefresh_;
    std::optional<Json> summary_;
    QVBoxLayout* bannerSlot_ = nullptr;
    QPointer<QWidget> booksBanner_;
    std::optional<QString> bannerKey_;

    QLabel* documentsTitle_ = nullptr;
    QLabel* documentsText_ = nullptr;
    QLabel* cashLabel_ = nullptr;
    QLabel* cashAmount_ = nullptr;
    Tile* withdrawableHalf_ = nullptr;
    QLabel* withdrawableLabel_ = nullptr;
    QLabel* withdrawableAmount_ = nullptr;
    QLabel* employeesTitle_ = nullptr;
    QLabel* employeesText_ = nullptr;
};

} // namespace kwantel
