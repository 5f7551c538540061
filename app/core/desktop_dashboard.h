#pragma once
// The first page of the wide layout's "overview" section: the header with
// the organisation's name and a Refresh button, the notice cards and the
// home screen's error line, and below them the content the home screen puts
// there. Everything it shows comes from the home screen.
#include "core/json.h"
#include "core/navigation.h"

#include <QList>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace kwantel {

class MessageLine;

class DesktopDashboard : public Page {
    Q_OBJECT
  public:
    DesktopDashboard(QString title, std::function<void()> onRefresh,
                     std::function<void(const QString&)> onOpenSection, QWidget* parent = nullptr);
    ~DesktopDashboard() override;

    void setHeading(const QString& title);
    // The home screen's last overview and the text of its last failed reload.
    void setSummary(const std::optional<Json>& summary, const std::optional<QString>& error);
    // Replaces the notice cards (the dashboard takes them over).
    void setNotices(QList<QWidget*> notices);
    int noticeCount() const { return int(notices_.size()); }
    // What stands below the notices and the error line (the dashboard takes
    // it over), and the spacing of the dashboard's column.
    void setContent(QWidget* content);
    int spacing() const;

  private:
    void retext();

    QString title_;
    std::optional<Json> summary_;
    std::function<void()> onRefresh_;
    std::function<void(const QString&)> onOpenSection_;
    QLabel* kicker_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* asOf_ = nullptr;
    class QPushButton* refresh_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QVBoxLayout* noticesLayout_ = nullptr;
    QList<QWidget*> notices_;
    MessageLine* error_ = nullptr;
};

} // namespace kwantel
