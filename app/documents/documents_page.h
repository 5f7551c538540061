#pragma once
// The documents page: the place for everything administrative or tax-related
// that is not a purchase invoice. It leads to the archive, shows the sales
// statements still to check and book, and per kind of document tells how many
// files were received, where the official copy comes from, and takes a file or
// a photo of a paper letter.
#include "core/json.h"
#include "core/screen.h"

#include "core/task.h"
#include <QList>
#include <QMap>
#include <QPointer>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kwantel {

class Api;
class SalesStatementCard;

class DocumentsPage : public Screen {
    Q_OBJECT
  public:
    // The most sales statement cards shown at once.
    static constexpr int kMaxStatementCards = 20;

    DocumentsPage(Api& api, QString orgId, QWidget* parent = nullptr);

    const Json& received() const { return received_; }
    const Json& statements() const { return statements_; }

  protected:
    // Failures are silent: what was shown stays.
    Task<> load(Guard alive) override;
    QString loadFailureText(const std::exception&) const override { return {}; }
    void retext() override;

  private:
    void build();
    void renderCounts();
    void renderStatements();

    Api& api_;
    QString orgId_;
    Json received_ = Json::array();
    Json statements_ = Json::array();

    QLabel* intro_ = nullptr;
    QLabel* archiveTitle_ = nullptr;
    QLabel* archiveText_ = nullptr;
    QLabel* salesHeading_ = nullptr;
    QVBoxLayout* salesBox_ = nullptr;
    QMap<QString, QPointer<SalesStatementCard>> cards_;
    QToolButton* advanced_ = nullptr;
    QWidget* kinds_ = nullptr;
    struct KindRow {
        QString code;
        QToolButton* header = nullptr;
        QLabel* subtitle = nullptr;
        QWidget* content = nullptr;
        QPushButton* uploadFile = nullptr;
        QPushButton* photo = nullptr;
    };
    QList<KindRow> rows_;
};

// Opens the documents page on the navigation stack nearest to `context`.
Task<> openDocumentsPage(QWidget* context, Api& api, QString orgId);

} // namespace kwantel
