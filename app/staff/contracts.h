#pragma once
// The employment contract of one employee: its status and actions
// (`ContractPage`), its free terms (`ContractTermsPage`) and its rendered
// text (`ContractDocumentView`). The text, the PDF, the signing page and the
// legal limits come from the service.
#include "core/json.h"
#include "core/screen.h"

#include <QFrame>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace kwantel {

class Api;

namespace contracts {
// The file name of the shared PDF: "arbeidsovereenkomst-<name>.pdf", with
// "-ondertekend" before ".pdf" once signed; made safe.
QString pdfFileName(const QString& fullName, bool signedContract);
// "2 March 2026 14:05" in local time, or empty when it does not read.
QString when(const QString& timestamp);
} // namespace contracts

// Draws a rendered contract; left to right in every language (it is Dutch).
class ContractDocumentView : public QFrame {
    Q_OBJECT
  public:
    explicit ContractDocumentView(const Json& document, QWidget* parent = nullptr);
};

class ContractPage : public Screen {
    Q_OBJECT
  public:
    ContractPage(Api& api, QString organizationId, Json employee, QWidget* parent = nullptr);
    ~ContractPage() override;

    Task<bool> reloadContract(bool fresh);
    Task<> send();
    Task<> withdraw();
    Task<> edit();
    Task<> sharePdf();
    const std::optional<Json>& contract() const { return contract_; }

  protected:
    Task<> load(Guard guard) override;
    QString loadFailureText(const std::exception& e) const override;
    void render() override;
    void retext() override;

  private:
    QString contractPath(const QString& below) const;
    Task<> fetch(bool fresh, Guard guard);
    void build();

    struct Ui;
    Api& api_;
    QString organizationId_;
    Json employee_;
    std::optional<Json> contract_;
    QString error_;
    std::unique_ptr<Ui> ui_;
};

class ContractTermsPage : public Screen {
    Q_OBJECT
  public:
    ContractTermsPage(Api& api, QString organizationId, Json contract, QWidget* parent = nullptr);
    ~ContractTermsPage() override;

    Task<bool> save();
    // The body `save` sends.
    Json body() const;

  protected:
    void render() override;
    void retext() override;

  private:
    struct Ui;
    Api& api_;
    QString organizationId_;
    Json contract_;
    Json terms_;
    int probation_ = 0;
    QString error_;
    std::unique_ptr<Ui> ui_;
};

} // namespace kwantel
