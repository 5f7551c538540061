#pragma once
// "Upload anything": the card that sends any number of files, one after the
// other, to the service's smart upload, which recognises each file and files
// it in the right place; the card then tells per file where it went.
#include "core/json.h"

#include "core/task.h"
#include <QFrame>
#include <QList>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace kwantel {

class Api;
namespace platform {
struct PickedFile;
}

namespace smart_upload {
// The first line of a result (or of a failure record).
QString placeText(const Json& result);
// The second line of a result; none for a failure record.
std::optional<QString> detailText(const Json& result);
// The most results shown below the card.
inline constexpr int kShownResults = 10;
} // namespace smart_upload

class UploadEverything : public QFrame {
    Q_OBJECT
  public:
    UploadEverything(Api& api, QString orgId, std::function<void()> onDone, QWidget* parent = nullptr);

    // Picks files and sends them one by one.
    Task<> addAnything(bool camera = false);
    // Sends one file; throws on a refused upload or an answer that is no object.
    static Task<Json> smartUpload(Api& api, QString orgId, QString filePath, QString fileName);

    bool busy() const { return busy_; }
    // Newest first.
    const QList<Json>& results() const { return results_; }

  private:
    void retext();
    void renderResults();
    void setBusy(bool busy);
    // Sends each picked file in turn; it goes on when the card has gone.
    static Task<> uploadEach(QPointer<UploadEverything> card, QList<platform::PickedFile> picked,
                             QPointer<Api> api, QString orgId, std::function<void()> onDone);

    Api& api_;
    QString orgId_;
    std::function<void()> onDone_;
    bool busy_ = false;
    QList<Json> results_;

    QLabel* heading_ = nullptr;
    QLabel* text_ = nullptr;
    QPushButton* files_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* reading_ = nullptr;
    QVBoxLayout* resultsBox_ = nullptr;
};

} // namespace kwantel
