#pragma once
// The operators' review of one customer organisation: its agreement and
// business questions, its chamber of commerce registration and the two
// documents it uploaded (the KVK extract and the tax office's VAT period
// letter). The operator views and approves the documents or asks for new
// ones, records the verified KVK details, activates the organisation with
// its VAT settings or deletes it with all its data. Every action is one
// request, after which the organisation is fetched again; the service holds
// every rule.
//
// Uploaded documents come from customers and are not trusted: only a file
// whose bytes start as a PDF, PNG or JPEG is shown (in the document viewer);
// any other file is only offered to be saved, never handed to a program.
#include "core/json.h"
#include "core/screen.h"

#include <functional>
#include <memory>

namespace kwantel {

class Api;
namespace admin {
class FormDialog;
}

class AdminOrganization : public Screen {
    Q_OBJECT
  public:
    AdminOrganization(Api& api, Json organization, bool activationEnabled, QWidget* parent = nullptr);
    ~AdminOrganization() override;

    const Json& organization() const { return o_; }

    // The actions; each gives true when its request succeeded. A form that
    // is cancelled sends nothing and gives false.
    Task<bool> approve(QString evidenceId);
    Task<bool> askAgain(QString evidenceId);
    Task<bool> recordRegistry();
    Task<bool> activate();
    Task<bool> purge();
    // Fetches the document; shows a PDF or image, offers anything else to
    // be saved.
    Task<bool> viewEvidence(QString evidenceId, QString title);

  protected:
    // Fetches the organisation list again and shows this organisation as it
    // is now; closes the screen when it is no longer listed.
    Task<> load(Guard alive) override;
    void render() override;
    void retext() override;

  private:
    // Sends one action and fetches the organisation again.
    Task<bool> run(QString below, Json body, QString success);
    // Runs the form of an action: it stays open with what was typed until
    // the service took the request (made from its answers by `body`); then
    // the success is said and the organisation fetched again. The form goes
    // by itself when it closes, so it is held, not bound to.
    Task<bool> runForm(QPointer<admin::FormDialog> form, QString below, std::function<Json(Json)> body,
                       QString success);
    QString path(const QString& below) const;

    struct Ui;
    Api& api_;
    Json o_;
    bool activationEnabled_ = false;
    std::unique_ptr<Ui> ui_;
};

} // namespace kwantel
