#pragma once
// "Ending employment": the owner picks the reason and the last working day,
// the service answers with the legal steps, the notice, the earliest end
// date, an estimate of the transition payment and warnings; after the tick
// the end is recorded and the page closes with the day recorded ("YYYY-MM-DD").
#include "core/json.h"
#include "core/screen.h"

#include <QDate>

#include <functional>
#include <memory>
#include <optional>

namespace kwantel {

class Api;

namespace end_employment {
// The six reasons in the order offered.
const QStringList& reasons();
// The labels; an unknown code gives the code itself.
QString reasonText(const QString& code);
QString stepText(const QString& code);
QString warningText(const QString& code);
} // namespace end_employment

class EndEmploymentPage : public Screen {
    Q_OBJECT
  public:
    EndEmploymentPage(Api& api, QString organizationId, Json employee, QWidget* parent = nullptr);
    ~EndEmploymentPage() override;

    void chooseReason(const QString& code);
    void chooseDate(const QDate& day);
    Task<bool> end();
    const std::optional<Json>& preview() const { return preview_; }
    QDate lastDay() const { return lastDay_; }

  protected:
    void render() override;
    void retext() override;

  private:
    QString root() const;
    Task<> loadPreview();
    void build();

    struct Ui;
    Api& api_;
    QString organizationId_;
    Json employee_;
    QString reason_;
    QDate lastDay_;
    std::optional<Json> preview_;
    int previewLoads_ = 0;
    bool ending_ = false;
    bool confirmed_ = false;
    // The error line's wording (empty: none).
    std::function<QString()> error_;
    // Only the answer to the newest preview request is applied.
    Generation previews_;
    std::unique_ptr<Ui> ui_;
};

} // namespace kwantel
