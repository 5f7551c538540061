#pragma once
// "Getting started": the owner says how the books start (with or without a
// previous accountant), sends the evidence files per kind, saves the first
// day with Kwantel and hands the previous accountant the request letter; the
// files received so far can be fetched back.
#include "core/json.h"
#include "core/l10n.h"
#include "core/screen.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace kwantel {

class Api;

namespace handover {

inline constexpr const char* kPriorAccountant = "PRIOR_ACCOUNTANT";
inline constexpr const char* kNoPriorAccountant = "NO_PRIOR_ACCOUNTANT";

// One evidence card of a path: what it uploads and how it is labelled.
struct EvidenceCard {
    QString kind;
    QString status;
    l10n::Text title;
    l10n::Text hint;
};

// The evidence cards of a path and stage, in order (none for a business
// that is just starting, which sends its first invoice instead).
QList<EvidenceCard> cardsFor(const std::optional<QString>& path, const std::optional<QString>& stage);
// The label of an evidence kind on this screen.
QString titleFor(const QString& kind);
// The status a kind is uploaded with when it is started from outside.
QString startStatus(const QString& kind);
// The file patterns the open dialog offers for `kind` with `format`
// ("xml", "csv" or empty).
QStringList filePatterns(const QString& kind, const QString& format);

} // namespace handover

class Handover : public Screen {
    Q_OBJECT
  public:
    Handover(Api& api, QString orgId, bool isDemo, std::optional<QString> startKind = std::nullopt,
             QWidget* parent = nullptr);
    ~Handover() override;

    const QString& orgId() const { return orgId_; }
    bool isDemo() const { return isDemo_; }
    const std::optional<QString>& startKind() const { return startKind_; }

    // The screen's actions; each is ignored while another runs.
    QCoro::Task<bool> choosePath(QString path, std::optional<QString> stage = std::nullopt);
    QCoro::Task<bool> chooseNoPrior();
    QCoro::Task<bool> add(QString kind, QString status, QString format = {});
    QCoro::Task<bool> openSaved(Json item);
    QCoro::Task<bool> saveCutoverAndRequest(bool share);
    // A picked first day (not saved until one of the save buttons).
    void pickCutoverDate(const QString& date);

    const QString& editedDate() const { return editedDate_; }
    const std::optional<QString>& savedDate() const { return savedDate_; }

  protected:
    QCoro::Task<> load(Guard alive) override;
    void render() override;
    void retext() override;

  private:
    // Uploads a file of `kind` after the sheet or guide chose how.
    QCoro::Task<bool> upload(QString kind, QString status, QString format, bool photo);
    void startKindOnce();
    bool isNoPrior() const;
    bool isNew() const;

    QWidget* header();
    QWidget* choices();
    QWidget* sendSection();
    QWidget* cutoverCard();
    QWidget* receivedSection();

    Api& api_;
    QString orgId_;
    bool isDemo_;
    std::optional<QString> startKind_;

    Json items_ = Json::array();
    std::optional<QString> path_;
    std::optional<QString> stage_;
    QString editedDate_;
    std::optional<QString> savedDate_;
    bool dateTouched_ = false;
    bool firstLoadDone_ = false;
    bool autoStarted_ = false;
    bool extraOpen_ = false;
};

} // namespace kwantel
