#pragma once
// "Team and bookkeeper": the members and open invitations of an organisation;
// its owner invites a bookkeeping office or a staff member with a role and
// removes a member's access.
#include "core/json.h"
#include "core/screen.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>

namespace kwantel {

class Api;

namespace team {
// The role texts of this page: its name and the line under the choice.
QString roleText(const QString& role);
QString roleDescription(const QString& role);

// The members and open invitations of the last answer, one row each.
class TeamModel final : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role {
        KindRole = Qt::UserRole + 1, // "member" or "invitation"
        EmailRole,
        SubtitleRole,  // the role text ("View only · invitation pending")
        RemovableRole, // whether the owner may remove this member
        RemoveEnabledRole,
    };
    using QAbstractListModel::QAbstractListModel;

    // Reads "members" and the invitations neither accepted nor revoked.
    void setTeam(const Json& team);
    // Removal is disabled while a request is under way.
    void setBusy(bool busy);
    // The texts follow the language.
    void retext();
    const Json& member(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    struct Row {
        bool invitation = false;
        QString email;
        QString role;
        bool removable = false;
        Json member;
    };
    QList<Row> rows_;
    bool busy_ = false;
};

// Paints a team row as a card with its address, its role and, for a member
// who may be removed, the remove button on the trailing side.
class TeamDelegate final : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    // Where a row's remove button sits (in the row's coordinates).
    static QRect removeRect(const QRect& item, Qt::LayoutDirection direction);

  Q_SIGNALS:
    void removeClicked(int row);

  private:
    QPersistentModelIndex pressed_;
};
} // namespace team

class TeamPage : public Screen {
    Q_OBJECT
  public:
    TeamPage(Api& api, QString organizationId, QWidget* parent = nullptr);
    ~TeamPage() override;

    QCoro::Task<bool> invite();
    QCoro::Task<bool> remove(Json member);

  protected:
    QCoro::Task<> load(Guard guard) override;
    void render() override;
    void retext() override;
    QString loadFailureText(const std::exception& e) const override;

  private:
    // Sends one change, then reloads; `success` is the text to show after.
    QCoro::Task<bool> change(QString requestPath, Json body, int success);
    QString path(const QString& below) const;
    void showTeam();

    void fitMembers();

    struct Ui;
    Api& api_;
    QString organizationId_;
    std::unique_ptr<Ui> ui_;
};

} // namespace kwantel
