#pragma once
// The bookkeeping office ("My office"): the client organisations of an
// office user with the service's totals, which also filter the list.
#include "core/json.h"
#include "core/screen.h"

#include <QAbstractListModel>
#include <QSortFilterProxyModel>

#include <functional>
#include <memory>
#include <optional>

namespace kwantel {

class Api;

namespace office {

enum class Filter { all, vat, tasks, setup };

struct Task {
    QString type;
    QString count;
    bool high = false;
};

// One client as GET /office/clients lists it, decoded once for the list.
struct Client {
    QString id;
    QString name;
    QString role;
    QString access;
    bool hasVat = false;
    QString vatStatus;
    QString vatPeriod;
    QString vatDeadline;
    std::optional<double> daysLeft;
    QString daysText;
    std::optional<QString> activation;
    bool hasTasks = false; // a non-empty task list
    QList<Task> tasks;

    static Client fromJson(const Json& client);
};

// Whether a client belongs in the selection.
bool matches(const Client& client, Filter filter);
// The label of a task type; an unknown code is shown as it is.
QString officeTaskLabel(const QString& type);
// The role labels of the client cards.
QString roleLabel(const QString& role);

// The status line of a client card and its tone ("green", "red", "amber",
// "grey" or "" for the normal text colour). Empty text: no line.
struct StatusLine {
    QString text;
    QString tone;
};
StatusLine statusLine(const Client& client);
StatusLine vatLine(const Client& client);

// The clients of the last overview, one row each.
class ClientModel final : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role { ClientRole = Qt::UserRole + 1, IdRole };
    using QAbstractListModel::QAbstractListModel;
    void setClients(QList<Client> clients);
    const Client& client(int row) const { return clients_.at(row); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    QList<Client> clients_;
};

// The clients that pass the selected filter.
class ClientFilter final : public QSortFilterProxyModel {
    Q_OBJECT
  public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setFilter(Filter filter);
    Filter filter() const { return filter_; }

  protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override;

  private:
    Filter filter_ = Filter::all;
};

} // namespace office

class OfficePage : public Screen {
    Q_OBJECT
  public:
    OfficePage(Api& api, std::function<void(const Json&)> onOpen, std::function<void()> onSignOut,
               QWidget* parent = nullptr);
    ~OfficePage() override;

    Task<bool> open(QString clientId);
    office::Filter filter() const;
    // A tile's tap: its filter, or back to all when it is already selected.
    void stat(office::Filter key);
    // Whether the clients in the list's view are laid out, ready to paint
    // (or none is shown).
    bool clientsInSight() const;

  protected:
    Task<> load(Guard alive) override;
    void render() override;
    void retext() override;
    QString loadFailureText(const std::exception& e) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void signOut();

    struct Ui;
    Api& api_;
    std::function<void(const Json&)> onOpen_;
    std::function<void()> onSignOut_;
    std::unique_ptr<Ui> ui_;
};

} // namespace kwantel
