#pragma once
// Two-step sign-in: the dialog that asks for a code from the authenticator
// app (or a recovery code) during sign-in, and the page where a signed-in
// user turns two-step sign-in on or off.
#include "core/json.h"
#include "core/screen.h"

#include "core/task.h"
#include <QString>
#include <QStringList>

#include <optional>

class QLineEdit;
class QProgressBar;
class QPushButton;

namespace kwantel {

class Api;
class MessageLine;

namespace two_step {

// Shows the modal dialog "Code from your app" over `context`'s window. Gives
// the typed text with the spaces around it removed (letters and inner spaces
// stay, so recovery codes pass), or nothing after "Cancel" or Esc.
Task<std::optional<QString>> askTwoStepCode(QWidget* context);

} // namespace two_step

// Turning two-step sign-in on (linking a codes app, receiving recovery codes)
// and off. Closes with nothing; its callers ask the service afterwards.
class TwoStepPage : public Screen {
    Q_OBJECT
  public:
    explicit TwoStepPage(Api& api, QWidget* parent = nullptr);
    ~TwoStepPage() override;

  protected:
    // Reads the status (GET /auth/mfa).
    Task<> load(Guard alive) override;
    void retext() override;
    void render() override;

  private:
    struct MfaSetup {
        QString secret;
        QString otpauthUri;
    };
    // The error line shows either nothing, a failure's printed text (from
    // loading) or the fixed text of a failed action.
    enum class ErrorKind { none, printed, actionFailed };

    // Runs one POST as an action; any failure becomes the fixed text. Gives
    // the answer, or nothing when it failed or the page has gone.
    Task<std::optional<Json>> run(QString path, std::optional<Json> body);
    Task<> turnOn();
    Task<> confirm();
    Task<> turnOff();
    void openInCodesApp();
    void copyCodes();

    Api& api_;
    std::optional<Json> status_;
    std::optional<MfaSetup> setup_;
    std::optional<QStringList> recoveryCodes_;
    ErrorKind errorKind_ = ErrorKind::none;
    QString printedError_;

    QLabel* intro_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* notAvailable_ = nullptr;
    QPushButton* turnOn_ = nullptr;
    QWidget* codesBox_ = nullptr;
    QLabel* codesDone_ = nullptr;
    QLabel* codes_ = nullptr;
    QPushButton* copy_ = nullptr;
    QWidget* setupBox_ = nullptr;
    QLabel* step1_ = nullptr;
    QPushButton* openInApp_ = nullptr;
    QLabel* keyHint_ = nullptr;
    QLabel* secret_ = nullptr;
    QLabel* step2_ = nullptr;
    QLineEdit* setupCode_ = nullptr;
    QPushButton* confirm_ = nullptr;
    QWidget* offBox_ = nullptr;
    QLabel* onLine_ = nullptr;
    QLabel* offHeading_ = nullptr;
    QLabel* passwordLabel_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLabel* offCodeLabel_ = nullptr;
    QLineEdit* offCode_ = nullptr;
    QPushButton* turnOff_ = nullptr;
};

} // namespace kwantel
