#pragma once
// The first page of the wide layout's "overview" section: the header with
// the organisation's name and a Refresh button, the notice cards, the home
// screen's error line, four figures (bank and cash, what can be withdrawn,
// what is already owed, this year's profit), the cards that start work
// (smart upload, "My books", the open questions), what is still to process,
// what is owed per group and shortcuts to other sections. Everything it shows
// comes from the home screen; the embedded cards load their own data.
#include "core/json.h"
#include "core/link_banner.h"
#include "core/navigation.h"
#include "home/owner_overview.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kwantel {

class Api;
class MessageLine;
class Spinner;
class Tile;

namespace desktop_shell {
// The label of a group of what is owed ("WAGES", "VAT", ...).
QString dueLabel(const QString& key);
} // namespace desktop_shell

class DesktopDashboard : public Page {
    Q_OBJECT
  public:
    // `onRefresh` reloads the home data; `onOpenSection` shows a section of
    // the shell by its id.
    DesktopDashboard(Api& api, QString organizationId, QString title, std::function<void()> onRefresh,
                     std::function<void(const QString&)> onOpenSection, QWidget* parent = nullptr);
    ~DesktopDashboard() override;

    void setHeading(const QString& title);
    // The home screen's last overview and the text of its last failed reload.
    void setSummary(const std::optional<Json>& summary, const std::optional<QString>& error);
    // Replaces the notice cards (the dashboard takes them over).
    void setNotices(QList<QWidget*> notices);
    int noticeCount() const { return int(notices_.size()); }
    // Shows that the home data are being reloaded (Refresh and "Try again"
    // disabled meanwhile), and what else runs (a download) when `status` is
    // not empty.
    void setBusy(bool refreshing, const QString& status = {});
    // Home has reloaded its overview: the cards that count what is open (My
    // books, the questions) load again, so that what was done in another
    // section shows here as well.
    void reloadCards();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Figure;
    void retext();
    void render();
    void renderDue(const QList<DueGroup>& groups);
    Figure makeFigure(QWidget* parent, const QString& key, const QString& icon);

    Api& api_;
    QString organizationId_;
    QString title_;
    std::optional<Json> summary_;
    // The overview read once for the figures.
    std::optional<OwnerOverview> overview_;
    bool rendered_ = false;
    std::function<void()> onRefresh_;
    std::function<void(const QString&)> onOpenSection_;

    QLabel* kicker_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* asOf_ = nullptr;
    Spinner* spinner_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QVBoxLayout* noticesLayout_ = nullptr;
    QList<QWidget*> notices_;
    QList<QPointer<LinkBanner>> cards_;
    MessageLine* error_ = nullptr;
    std::unique_ptr<Figure> figures_[4];
    QWidget* stillCard_ = nullptr;
    QLabel* stillTitle_ = nullptr;
    QLabel* stillDocumentsLabel_ = nullptr;
    QLabel* stillDocumentsCount_ = nullptr;
    QLabel* stillBankLabel_ = nullptr;
    QLabel* stillBankCount_ = nullptr;
    QLabel* oweTitle_ = nullptr;
    QVBoxLayout* dueRows_ = nullptr;
    // What is owed is not known while no overview has loaded and the last
    // load failed: said so, with a way to load again.
    QLabel* oweUnknown_ = nullptr;
    QPushButton* oweRetry_ = nullptr;
    QLabel* goToTitle_ = nullptr;
    QList<std::pair<QLabel*, int>> shortcutLabels_;
    // Lays the rows out side by side, or stacked where the room is small.
    std::function<void(bool stacked)> arrange_;
    bool stacked_ = false;
};

} // namespace kwantel
