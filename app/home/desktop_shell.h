#pragma once
// The frame of the app in a wide window: a sidebar listing the sections of
// the organisation and, beside it, one navigation stack per section. The
// rule that decides when the window counts as wide is core/wide_layout.h.
#include "core/wide_layout.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace kwantel {
namespace keyboard {
class RovingFocus;
}

class Api;
class Navigator;

// One section of the shell.
struct DesktopSection {
    QString id;    // unique in the list; its navigation stack is kept by it
    QString icon;  // a name of icons::icon
    QString label; // already in the current language
    // Builds the section's first page; called once, when the section is
    // first opened.
    std::function<QWidget*()> builder;
    int maxWidth = 1100; // the greatest width of the section's pages
    QString group;       // a heading above this entry, when set
};

namespace desktop_shell {

// The sidebar's width follows its longest label between these.
inline constexpr int kSidebarMinWidth = 248;
inline constexpr int kSidebarMaxWidth = 340;

// The notice cards of the overview: the account reminders when `reminders`,
// then the consent to the data processing agreement when `consent`.
QList<QWidget*> desktopNotices(Api& api, const QString& organizationId, bool consent, bool reminders);

} // namespace desktop_shell

class DesktopShell : public QWidget {
    Q_OBJECT
  public:
    DesktopShell(QString title, QString subtitle, QList<DesktopSection> sections,
                 std::function<void()> onAccount, std::function<void()> onRefresh, QWidget* parent = nullptr);
    ~DesktopShell() override;

    void setHeader(const QString& title, const QString& subtitle);
    // The owner's new list: labels and groups follow it; sections are only
    // ever added at the end, so positions keep naming the same sections and
    // every built stack stays as it is.
    void setSections(QList<DesktopSection> sections);
    const QList<DesktopSection>& sections() const { return sections_; }

    // Shows the section `id`; see the comment in the source.
    void open(const QString& id);
    // The navigation stack of section `id`, made on first request.
    Navigator* keyFor(const QString& id);
    // The stack of `id` when its section was built, else none.
    Navigator* builtNavigator(const QString& id) const;
    // The sidebar entry of the section at `index`.
    QWidget* navItem(int index) const;

    int selected() const { return selected_; }
    QString selectedId() const;
    const QSet<int>& visited() const { return visited_; }

  Q_SIGNALS:
    void selectionChanged(const QString& id);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void rebuildEntries();
    void fitSidebar();
    void revealSelected();
    void showTitle();
    void buildSlot(int index);
    void markSelection();

    QString title_;
    QString subtitle_;
    QList<DesktopSection> sections_;
    std::function<void()> onAccount_;
    std::function<void()> onRefresh_;
    int selected_ = 0;
    QSet<int> visited_{0};
    std::map<QString, QPointer<Navigator>> navigators_;

    QWidget* sidebar_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* subtitleLabel_ = nullptr;
    QScrollArea* entriesScroll_ = nullptr;
    QWidget* entries_ = nullptr;
    QVBoxLayout* entriesLayout_ = nullptr;
    QList<QPushButton*> items_;
    keyboard::RovingFocus* roving_ = nullptr;
    // The open section's entry is brought into sight whenever the entries
    // are laid out anew, until the user scrolls the sidebar.
    bool revealPending_ = false;
    QPushButton* accountButton_ = nullptr;
    QStackedWidget* content_ = nullptr;
    QList<QWidget*> slotWidgets_;
};

} // namespace kwantel
