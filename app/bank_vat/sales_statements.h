#pragma once
// A sales statement that the service read from a till report or from a
// platform's payout statement, and the card that shows it: its period and
// figures, the checks that failed, "Correct the amounts" for a statement that
// needs review and "Book sales" for one that is ready.
#include "core/action.h"
#include "core/json.h"

#include "core/task.h"
#include <QFrame>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kwantel {

class Api;
class MessageLine;

namespace sales_statements {

// "–" when the value is absent, else the amount in the program's money form
// (amounts::euroDecimal).
QString euro(const Json& value);
// The message of a failed check; the code itself for an unknown one.
QString checkText(const QString& code);
// The result fields a correction offers for the statement's kind, in order.
QStringList correctableFields(const QString& kind);
QString fieldLabel(const QString& field);
// A field's value as the correction dialog prefills it ("." as ",").
QString prefill(const Json& result, const QString& field);
// The correction body: per field the trimmed text with "," as ".", or null.
Json correctionBody(const QStringList& fields, const std::map<QString, QString>& typed);
// The card's title: brand or platform or "Sales", " · ", the period.
QString title(const Json& statement);
// The figure rows (label, value) of a statement.
QList<QPair<QString, QString>> figures(const Json& statement);

} // namespace sales_statements

class SalesStatementCard : public QFrame {
    Q_OBJECT
  public:
    SalesStatementCard(Api& api, QString orgId, Json statement, std::function<void()> onChanged,
                       QWidget* parent = nullptr);

    const Json& current() const { return current_; }
    const QString& state() const { return state_; }
    bool busy() const { return busy_; }

    Task<> book();
    Task<> correct();

  private:
    QString base() const;
    void render();
    void setBusy(bool busy);
    // Busy and failures of the card's requests (see runAction).
    ActionUi actionUi();

    Api& api_;
    QString orgId_;
    std::function<void()> onChanged_;
    Json current_;
    QString state_;
    bool busy_ = false;
    bool confirmAll9_ = false;
    QString error_;

    QLabel* title_ = nullptr;
    QGridLayout* figures_ = nullptr;
    QVBoxLayout* checks_ = nullptr;
    QCheckBox* all9_ = nullptr;
    MessageLine* errorLine_ = nullptr;
    QPushButton* bookButton_ = nullptr;
    QPushButton* correctButton_ = nullptr;
    QLabel* booked_ = nullptr;
};

} // namespace kwantel
