#pragma once
// One open question of the bookkeeping as a card: its title and explanation,
// the AI hint, the controls of its kind and the answer, which the service
// then books itself. What each kind shows and sends is one entry of the
// table in question_kinds.cpp; the card gives the kinds its shared controls
// (answer buttons, the partner choice, payment lines, text fields) and keeps
// their state (typed text, choices, the hint) for as long as it lives, also
// across a rebuild for a changed question or language.
#include "core/action.h"
#include "core/json.h"

#include "core/task.h"
#include <QDate>
#include <QFrame>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace kwantel {

class Api;
class DateField;
class MessageLine;

class QuestionCard : public QFrame {
    Q_OBJECT
  public:
    // Awaited after every accepted answer (the list reloads).
    using OnDone = std::function<Task<>()>;
    QuestionCard(Api& api, QString orgId, Json question, OnDone onDone, QWidget* parent = nullptr);
    ~QuestionCard() override;

    Api& api() const { return api_; }
    const QString& orgId() const { return orgId_; }
    const Json& question() const { return question_; }
    // Runs onDone without waiting, only while the card lives (for an embedded
    // card that reports a change).
    std::function<void()> doneCallback();
    QString kind() const;
    const Json& facts() const;
    // Takes a newer record of the same question; the controls are built
    // again only when it differs, keeping what was typed and chosen.
    void setQuestion(Json question);

    // Answers with `option` and the further members `extra`.
    Task<bool> send(QString option, Json extra = Json::object());
    // The same for a click (not waited for).
    void answer(const QString& option, const Json& extra = Json::object());
    void startUpload(const QString& option);
    // Asks the service for an AI hint.
    Task<> askHint();
    // Lets the user pick a photo or a file, sends it to the smart upload and
    // then answers with `option`.
    Task<> uploadThen(QString option);
    // The same after the file was picked (the bytes are never written to disk).
    Task<bool> uploadBytesThen(QString option, QByteArray bytes, QString fileName);

    bool busy() const { return busy_; }
    bool hintLoading() const { return hintLoading_; }
    // Whether the card holds something the user did or is waiting for: text
    // typed or a choice made, a hint asked for, a failure shown, an answer
    // or hint under way. A list keeps such a card when it leaves the view.
    bool holdsInput() const;
    const std::optional<QString>& error() const { return error_; }
    const std::optional<Json>& hint() const { return hint_; }

    // ---- state the kinds read and write ----------------------------------
    // The text field of `key`, made on first use (its text is kept across
    // rebuilds).
    QLineEdit* field(const QString& key);
    // The trimmed text of a field; empty when it was never made.
    QString fieldText(const QString& key) const;
    QString expenseCode;
    std::optional<QString> partnerId;
    std::optional<QString> invoiceId;
    bool allAdult = false;
    // A date field of `key` (its typed text is kept across rebuilds like a
    // text field's); its edit is named "field-" + key.
    DateField* dateField(const QString& key);
    // A small visible label above `field` (a buddy of it), placed in `into`.
    void labelled(QBoxLayout* into, const QString& label, QWidget* field, int stretch = 0);

    // ---- the shared controls of the kinds (built into controls()) ---------
    QVBoxLayout* controls() const { return controls_; }
    enum class Look { filled, outlined, text };
    // An answer button: disabled while busy and while `enabled` (when given)
    // says no; a click runs `click`.
    QPushButton* answerButton(const QString& objectName, const QString& label, Look look,
                              std::function<void()> click, std::function<bool()> enabled = {},
                              QWidget* parent = nullptr);
    // One answer button labelled by the option's label; it sends the option
    // with what `extra` gives (nothing when empty).
    QPushButton* optionButton(const QString& option, bool primary = false, std::function<Json()> extra = {});
    // Two equally wide answer buttons; the first uploads first when `upload`.
    void two(const QString& first, const QString& firstLabel, const QString& second,
             const QString& secondLabel, bool upload = false);
    // A drop-down over the facts' "partners"; the choice is partnerId.
    QComboBox* partnerChoice();
    // The "Type of cost" drop-down over `codes`, showing expenseCode.
    QComboBox* expenseChoice(const QStringList& codes);
    // The facts' payment lines (at most eight, then "+ n").
    void paymentLines();
    // A drop-down of `entries` (shown text, value); `current` is the chosen
    // value. A current value that is no entry is added as an entry of its own.
    QComboBox* choice(const QString& objectName, const QList<QPair<QString, QString>>& entries,
                      std::optional<QString>* current, const QString& placeholder);
    // Re-applies enabled states after a choice changed.
    void render();

  private:
    void build();
    void buildHint();
    ActionUi actionUi();
    void setBusy(bool on);
    void initialise();

    Api& api_;
    QString orgId_;
    Json question_;
    OnDone onDone_;

    bool busy_ = false;
    bool hintLoading_ = false;
    std::optional<QString> error_;
    std::optional<Json> hint_;
    // Field texts kept while the controls are built again.
    QMap<QString, QString> kept_;
    // What the card started with (holdsInput compares).
    QMap<QString, QString> initialKept_;
    QString initialExpenseCode_;
    std::optional<Json> initialHint_;
    QMap<QString, QPointer<QLineEdit>> fields_;

    struct Control {
        QPointer<QWidget> widget;
        std::function<bool()> enabled;
    };
    QList<Control> answerControls_;
    // Where the keyboard was when an answer started: it goes back there (not
    // to the next card) when the answer fails.
    QPointer<QWidget> focusBeforeBusy_;
    QPointer<QWidget> content_;
    QVBoxLayout* outer_ = nullptr;
    QVBoxLayout* controls_ = nullptr;
    QPointer<QWidget> hintArea_;
    QPointer<QPushButton> hintButton_;
    QProgressBar* progress_ = nullptr;
    MessageLine* errorLine_ = nullptr;
};

} // namespace kwantel
