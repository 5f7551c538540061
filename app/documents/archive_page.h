#pragma once
// The archive: every document the service keeps for an organisation, in the
// service's order, with a heading per month, a chip per document group with
// its count and a text search. A document opens in the viewer.
#include "core/json.h"
#include "core/one_opening.h"
#include "core/screen.h"

#include "core/task.h"
#include <QList>

#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QTimer;

namespace kwantel {

class Api;
class MessageLine;
class Spinner;

namespace documents {
class ArchiveModel;
}

class ArchivePage : public Screen {
    Q_OBJECT
  public:
    // `group` is the group to start with; none shows every group.
    ArchivePage(Api& api, QString orgId, std::optional<QString> group = std::nullopt,
                QWidget* parent = nullptr);
    ~ArchivePage() override;

    // Applies a search text at once (typing applies it after a short pause).
    void setQuery(const QString& query);
    void setGroup(const QString& group);

    documents::ArchiveModel* model() const { return model_; }
    const Json& counts() const { return counts_; }
    bool loading() const { return loading_; }
    const std::optional<QString>& error() const { return error_; }
    QListView* list() const { return list_; }

  protected:
    Task<> load(Guard alive) override;
    void retext() override;
    void render() override;

  private:
    void build();
    void renderChips();
    void open(int row);

    Api& api_;
    // A click and the double click after it open one viewer.
    OneOpening opening_;
    QString orgId_;
    Json counts_ = Json::object();
    bool loading_ = true;
    std::optional<QString> error_;

    documents::ArchiveModel* model_ = nullptr;
    QLineEdit* search_ = nullptr;
    QTimer* debounce_ = nullptr;
    QWidget* chipsHolder_ = nullptr;
    QList<QPushButton*> chips_;
    QLabel* nothing_ = nullptr;
    QListView* list_ = nullptr;
    Spinner* spinner_ = nullptr;
    QWidget* content_ = nullptr;
};

// Opens the archive on the navigation stack nearest to `context`.
Task<> openArchive(QWidget* context, Api& api, QString orgId, std::optional<QString> group = std::nullopt);

} // namespace kwantel
