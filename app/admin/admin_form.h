#pragma once
// The form dialog of the operators' screens: a title, a few text fields and
// drop-downs, and Cancel and a confirming button. Its answer maps each
// field's body key to the trimmed text or the chosen option's code.
#include "core/json.h"

#include "core/task.h"
#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kwantel {

class MessageLine;

namespace admin {

struct FormField {
    // The body key.
    QString key;
    QString label;
    // A drop-down's options as (code, shown text), starting at the first;
    // empty for a text field.
    QList<QPair<QString, QString>> options = {};
    // A text field that takes an e-mail address.
    bool email = false;
    // A text field that may not be left empty: refused on the field.
    bool required = false;
};

// The drop-down options that show their codes as they are.
QList<QPair<QString, QString>> codes(const QStringList& codes);

class FormDialog : public QDialog {
    Q_OBJECT
  public:
    FormDialog(QWidget* context, const QString& objectName, const QString& title, QList<FormField> fields,
               const QString& confirmText);

    // A line of text under the title (a warning, a hint).
    void setNote(const QString& text, const QString& role = QStringLiteral("muted"));
    // A line in small type under the fields.
    void setFootnote(const QString& text);
    // Every key with its trimmed text or chosen code.
    Json answers() const;
    // Refuses each required field left empty with a message under it (the
    // keyboard goes to the first); true when none is.
    bool checkRequired();
    // While a request runs: the inputs and both buttons are off and Esc does
    // nothing.
    void setWorking(bool on);
    bool working() const { return working_; }
    void showError(const QString& text);
    // The confirming button runs `confirm` in place of closing the dialog
    // (a dialog that sends its own request and closes when it succeeded).
    void setOnConfirm(std::function<void()> confirm) { onConfirm_ = std::move(confirm); }

    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

  private:
    struct Input {
        FormField field;
        QLineEdit* text = nullptr;
        QComboBox* choice = nullptr;
        MessageLine* refusal = nullptr;
    };
    QList<Input> inputs_;
    QVBoxLayout* layout_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* footnote_ = nullptr;
    MessageLine* error_ = nullptr;
    QPushButton* confirm_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool working_ = false;
    std::function<void()> onConfirm_;
};

// Runs `form` and gives its answers when it was confirmed; nothing when it
// was cancelled or dismissed (the dialog is gone by then).
Task<std::optional<Json>> ask(FormDialog* form);
// Runs `form` until its request went through: the confirming button checks
// the required fields, then runs `send` with the answers while the form
// stays open and waits; `send` gives true when the service took it (the form
// closes) and false when it was refused (the form stays with what was typed
// and shows the refusal, which `send` put there). Gives true when the form
// closed after a request that went through.
Task<bool> submit(FormDialog* form, std::function<Task<bool>(Json answers)> send);

} // namespace admin
} // namespace kwantel
