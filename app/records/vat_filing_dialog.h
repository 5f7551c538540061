#pragma once
// The dialog that records a filed VAT return: the quarter, the amount that
// was to be paid, what recording means for the period, the reference from
// the tax office's portal and the tick "I submitted this return". "Record"
// is offered only once the tick is on and the reference has at least three
// characters.
#include "core/json.h"

#include "core/task.h"
#include <QDialog>

#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace kwantel::records {

class VatFilingDialog : public QDialog {
    Q_OBJECT
  public:
    // The shortest reference that is taken.
    static constexpr int kMinReference = 3;

    // `vatReturn` is the return to record (its `label` and `cents`."5g").
    VatFilingDialog(const Json& vatReturn, QWidget* parent = nullptr);

    // The reference as it will be sent (trimmed).
    QString reference() const;
    bool confirmed() const;

  private:
    void update();

    QLineEdit* reference_ = nullptr;
    QCheckBox* tick_ = nullptr;
    QPushButton* record_ = nullptr;
};

// Shows the dialog over `context`'s window; gives the trimmed reference once
// it was recorded with the tick on, nothing when it was cancelled or closed.
Task<std::optional<QString>> askFilingReference(QWidget* context, Json vatReturn);

} // namespace kwantel::records
