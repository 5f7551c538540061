#pragma once
// "My records": one organisation's documents, sales days, open bank entries,
// invoices and refunds still to pay or collect, the year's result so far and
// the state of the VAT return, each in a collapsible section. The nine lists
// load at once; one that fails marks only its own section. From here the
// archive, a document, the bank booking, the partners, the AI accuracy, the
// other VAT filings and the VAT filing guide open (through the feature
// registry), and the owner records a filed VAT return, which closes its
// period.
#include "core/json.h"
#include "core/screen.h"

#include "core/task.h"
#include <QList>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace kwantel {

class Api;
class CardButton;
struct FeatureContext;

namespace records {
class RecordsSection;
struct Row;
} // namespace records

class BusinessRecords : public Screen {
    Q_OBJECT
  public:
    // The decoded answers of one refresh by section key, and the printed
    // failures of the sections that failed.
    using Answers = std::map<QString, std::shared_ptr<const Json>>;
    using Failures = std::map<QString, QString>;

    // `organization` is the organisation's record (`id`, `name`, `is_demo`,
    // `legal_form`, `role`).
    BusinessRecords(Api& api, Json organization, QWidget* parent = nullptr);
    ~BusinessRecords() override;

    const Answers& answers() const { return answers_; }
    const Failures& failures() const { return failures_; }
    // The stored answer of `key`; null when there is none.
    const Json& answer(const QString& key) const;
    records::RecordsSection* section(const QString& key) const;
    // Whether a VAT filing action is under way (both VAT buttons are off).
    bool filing() const { return filing_; }

    // Puts the answers of a finished refresh on screen, in one update.
    void apply(Answers answers, Failures failures);

    // The two VAT actions, from the current quarter's first day `start`.
    void openGuide(const QString& quarterStart);
    void recordFiling(const QString& quarterStart);

  protected:
    Task<> load(Guard alive) override;
    void render() override;
    void retext() override;
    void changeEvent(QEvent* event) override;

  private:
    void build();
    void buildVatButtons();
    void rebuild();
    QString root() const;
    FeatureContext featureContext() const;
    QString vatStart() const;
    bool vatStartIsText() const;
    // Opens the feature `id` on this screen's stack; refreshes after it has
    // closed when `refreshAfter`. One at a time (a double click opens one).
    Task<> openFeature(QString id, QVariantMap options = {}, bool refreshAfter = false,
                       std::function<void()> onDone = {});
    void chooseRow(const records::Row& row);
    void setFiling(bool on);
    std::optional<QString> beginFiling(const QString& quarterStart);
    ActionUi filingUi();
    void placeArrow();

    Api& api_;
    Json organization_;
    QString orgId_;
    QString role_;
    Answers answers_;
    Failures failures_;
    bool filing_ = false;
    bool opening_ = false;

    QLabel* name_ = nullptr;
    QLabel* demo_ = nullptr;
    CardButton* partners_ = nullptr;
    QLabel* partnersTitle_ = nullptr;
    QLabel* partnersText_ = nullptr;
    QLabel* arrowLabel_ = nullptr;
    std::map<QString, QPointer<records::RecordsSection>> sections_;
    QPushButton* openAll_ = nullptr;
    QPushButton* bookBank_ = nullptr;
    QList<QLabel*> warnings_;
    QPushButton* fileGuide_ = nullptr;
    QPushButton* accuracy_ = nullptr;
    QPushButton* vatExtra_ = nullptr;
    QPushButton* filedPrevious_ = nullptr;
};

} // namespace kwantel
