/*
 * Builds the sign-in page: keeps the prefill and the callbacks it is given, and shows a title that
 * follows the language.
 */
#include "core/login.h"

#include "core/api.h"
#include "core/l10n.h"
#include "core/widgets.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace kwantel {

struct Login::Ui {};

Login::Login(Api& api, std::optional<Prefill> prefill, std::function<void(const Json&)> onSignedIn,
             std::function<void()> onChooseOrganization, QWidget* parent)
    : Page(Bar::none, parent), api_(api), prefill_(std::move(prefill)), onSignedIn_(std::move(onSignedIn)),
      onChooseOrganization_(std::move(onChooseOrganization)), ui_(std::make_unique<Ui>()) {
    setObjectName(QStringLiteral("login"));
    auto* col = column(440);
    auto* title = textLabel(this, QStringLiteral("title"));
    col->addWidget(title);
    l10n::live(title, [title] { title->setText(l10n::t(QStringLiteral("ادخل إلى حسابك"))); });
}

// Defined here, where Ui is complete: unique_ptr cannot delete a type that the header only
// declares.
Login::~Login() = default;

} // namespace kwantel
