#pragma once
// Sharing: a small dialog of our own that copies a text, saves a file, opens
// it with the desktop's default program, or hands it to the mail program.
#include "platform/platform.h"

#include <QCoroTask>
#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace kwantel::host {

// What is shared: a text, or a file with its content type.
struct ShareRequest {
    QString text;
    QString filePath;
    QString mimeType;
    QString subject;
    bool isFile() const { return !filePath.isEmpty(); }
};

// A "mailto:" address with the subject and, when given, the body; every
// character that could end a field is escaped, line breaks become CRLF.
QUrl mailtoUrl(const QString& subject, const QString& body = QString());

class ShareDialog : public QDialog {
    Q_OBJECT
  public:
    explicit ShareDialog(ShareRequest request, QWidget* parent = nullptr);

    // How the dialog reaches the desktop; replaceable for tests.
    std::function<bool(const QUrl&)> openUrl;
    std::function<void(const QString&)> setClipboardText;
    // Where to save a copy (asked over this dialog); nothing when the user
    // cancelled.
    std::function<QCoro::Task<std::optional<QString>>(QString suggestedName)> chooseSaveLocation;
    // Starts the desktop's mail program with these arguments of xdg-email
    // (a new message with the file attached); false when it could not start.
    std::function<bool(const QStringList& arguments)> startMailer;

    void copyText();
    // Asks where to save a copy and saves it; the dialog stays open while
    // it asks. Ends quietly when the dialog went meanwhile.
    QCoro::Task<> saveFile();
    void openFile();
    void mail();

    // The last problem shown, empty when there was none.
    QString problem() const;
    // Whether another program was given the file's path (opened or mailed).
    bool handedOver() const { return handedOver_; }

  private:
    void retext();
    void showProblem(const QString& text);

    ShareRequest request_;
    bool handedOver_ = false;
    QLabel* subject_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* mail_ = nullptr;
    QPushButton* close_ = nullptr;
};

// Shows a ShareDialog for `request` over the active window (window-modal,
// without waiting in it); gives, once it closed, whether another program
// was handed the file.
QCoro::Task<bool> runShareDialog(ShareRequest request);

class DialogShareSheet final : public platform::ShareSheet {
  public:
    QCoro::Task<> shareText(QString text, QString subject) override;
    QCoro::Task<> shareFile(QString path, QString mimeType, QString subject) override;
    QCoro::Task<bool> offerFile(QString path, QString mimeType, QString subject) override;
};

} // namespace kwantel::host
