#pragma once
// "Getting started": the owner says how the books start (with or without a
// previous accountant), sends the evidence files per kind, saves the first
// day with Kwantel and hands the previous accountant the request letter; the
// files received so far can be fetched back.
#include "core/json.h"
#include "core/l10n.h"
#include "core/screen.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace kwantel {

class Api;
class DateField;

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
    Task<bool> choosePath(QString path, std::optional<QString> stage = std::nullopt);
    Task<bool> chooseNoPrior();
    Task<bool> add(QString kind, QString status, QString format = {});
    Task<bool> openSaved(Json item);
    Task<bool> saveCutoverAndRequest(bool share);
    // A picked first day (not saved until one of the save buttons).
    void pickCutoverDate(const QString& date);
    // Sends the file whose upload the service refused again ("Try again").
    Task<bool> retryUpload();
    bool canRetryUpload() const { return failedUpload_.has_value(); }

    const QString& editedDate() const { return editedDate_; }
    const std::optional<QString>& savedDate() const { return savedDate_; }

  protected:
    Task<> load(Guard alive) override;
    void render() override;
    void retext() override;
    // A load that succeeds clears the failure of a choice, an open or a save
    // ("Try again" loads again), but not a refused upload, whose "Try again"
    // sends the file again.
    bool loadClearsActionFailure() const override { return !failedUpload_; }

  private:
    // A file that was read but that the service did not take: "Try again"
    // sends it again.
    struct FailedUpload {
        QString kind;
        QString status;
        QString name;
        QByteArray bytes;
    };

    // Uploads a file of `kind` after the sheet or guide chose how.
    Task<bool> upload(QString kind, QString status, QString format, bool photo);
    // Sends a file that was read, reloads and says what came of it.
    Task<> send(Guard alive, FailedUpload file);
    // What every action of the screen does as it starts.
    ActionUi actionHooks(ActionUi more = {});
    // The page is built again only when what it shows changed (not for the
    // busy state or a picked date); the rest follows in refreshState().
    QString shape();
    void rebuild();
    void refreshState();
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
    std::optional<FailedUpload> failedUpload_;

    // What refreshState() keeps up to date in the built page.
    QString builtShape_;
    QList<QPointer<QWidget>> actions_;
    QList<QPointer<QWidget>> saveButtons_;
    QPointer<DateField> cutoverField_;
    QPointer<QLabel> cutoverStatus_;
    QPointer<QWidget> busyBar_;
};

} // namespace kwantel
