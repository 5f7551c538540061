#pragma once
// "Other VAT filings": for the quarter before this one the EU supplies
// listing (ICP) and the One-Stop-Shop summary (OSS), the position under the
// small business scheme (KOR) with a way to record a registration, and the
// corrections that filed returns need. The service computes every figure;
// the page shows them as chips to copy into the tax office's portal.
#include "core/json.h"
#include "core/screen.h"

#include "core/task.h"
#include <QDate>
#include <QSet>

#include <optional>

class QVBoxLayout;

namespace kwantel {

class Api;

class VatExtraPage : public Screen {
    Q_OBJECT
  public:
    // Of the organisation record `id` and `role` are read; only an owner
    // records anything.
    VatExtraPage(Api& api, const Json& organization, QWidget* parent = nullptr);
    ~VatExtraPage() override;

    // Asks for the start date and letter reference, then records the KOR.
    Task<bool> registerKor();
    // Records that the correction of a filed return was sent.
    Task<bool> sent(QString filingId);

    // Today's date, for tests.
    void setToday(QDate today) { today_ = today; }
    bool owner() const { return owner_; }
    // The failure of the last load, when it failed.
    std::optional<QString> errorText() const;

  protected:
    // Loads the four answers together; they are kept only when all arrive.
    Task<> load(Guard alive) override;
    void render() override;
    void retext() override;

  private:
    QString root() const;
    QDate today() const { return today_.isValid() ? today_ : QDate::currentDate(); }
    QWidget* correctionsSection();
    QWidget* icpSection();
    QWidget* ossSection();
    QWidget* korSection();

    Api& api_;
    QString orgId_;
    bool owner_ = false;
    QDate today_;
    std::optional<Json> icp_;
    std::optional<Json> oss_;
    std::optional<Json> kor_;
    std::optional<Json> corrections_;
    QSet<QString> sending_;
};

} // namespace kwantel
