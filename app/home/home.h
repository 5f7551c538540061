#pragma once
// The home screen of one organisation: it loads the owner overview (or, for
// the personal workspace, its documents), keeps the activation status, the
// operator flag and whether a bank provider is offered, forces the required
// security set-up, shows the one-time welcome card, and shows one of three
// layouts: the wide shell with sections when the window is at least 1000
// pixels wide (never for the personal workspace), else the personal
// workspace's scanner or the business column.
#include "core/action.h"
#include "core/features.h"
#include "core/json.h"
#include "core/navigation.h"

#include <QPointer>
#include <functional>
#include <map>
#include <optional>

class QDateTime;
class QLabel;
class QTimeZone;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kwantel {

class AccountReminders;
class Api;
class DesktopDashboard;
class DesktopShell;
class HomeTiles;
class MessageLine;
class Spinner;
struct DesktopSection;

namespace desktop_shell {
class WidthWatcher;
}

class Home : public Page {
    Q_OBJECT
  public:
    // `onOffice` is given only in office mode: it leads back to the office page.
    Home(Api& api, Json organization, std::function<void()> onSignedOut, std::function<void()> onOffice = {},
         QWidget* parent = nullptr);
    ~Home() override;

    const Json& organization() const { return organization_; }

    // Values derived from the organisation record.
    QString id() const;
    bool personalPilot() const;
    bool owner() const;
    bool demo() const;
    bool pending() const;

    // The loaded state.
    const std::optional<Json>& overview() const { return overview_; }
    const Json& personalDocuments() const { return personalDocuments_; }
    const QString& activationStatus() const { return activationStatus_; }
    bool isAdmin() const { return isAdmin_; }
    bool hasBankProviders() const { return hasBankProviders_; }
    bool showWelcome() const { return showWelcome_; }
    const std::optional<QString>& errorText() const { return errorText_; }

    // The wide shell while it is shown, else none.
    DesktopShell* shell() const;
    DesktopDashboard* dashboard() const;

    // Reloads the home data: the documents or the owner overview, and the
    // activation status (not waited for). Only the newest of overlapping
    // reloads applies.
    Task<> reload();
    Task<> refreshStatus();
    Task<> checkSecurity();
    Task<> dismissWelcome();

    // The account menu and what it, and the layouts, open.
    Task<> showAccountMenu();
    // Opens the registered feature `id` on the root's stack over Home and
    // reloads after it when the feature asks for that.
    Task<> open(QString id, QVariantMap options = {});
    // What the features opened from here get.
    FeatureContext context() const;
    Task<> confirmLogout();
    Task<> toOffice();
    Task<> requestDeletion();
    Task<> exportBooks();
    // The name of the records export made at `now`: the date in `zone` (the
    // computer's own zone unless given).
    static QString exportFileName(const QDateTime& now);
    static QString exportFileName(const QDateTime& now, const QTimeZone& zone);

  private:
    struct Narrow;
    struct Overview;

    Task<> loadAdmin();
    Task<> loadProviders();
    Task<> signOut();
    void act(const QString& entry);

    void applyLayout(bool wideWindow);
    void desktop();
    QList<DesktopSection> sections();
    QWidget* buildNarrow();
    void buildBusiness(QVBoxLayout* column);
    void buildPersonal(QVBoxLayout* column);
    // Every text in the current language, in whichever layout is shown.
    void retext();
    // Pushes the current state into whichever layout is shown.
    void render();
    void updateBusiness();
    void updatePersonal();
    void updateDashboard();
    void retextNarrow();
    // What the running exports have received, for the busy line; empty when
    // none runs.
    QString exportStatus() const;
    // The least share received of the running exports whose size is known.
    std::optional<int> exportPercent() const;
    // The business home's figures and actions into `parts`; `go` opens what
    // a tile or a row leads to.
    QWidget* buildOverview(Overview& parts, QWidget* parent, int spacing, std::function<void(QString)> go);
    void updateOverview(Overview& parts);
    static void retextOverview(Overview& parts);

    Api& api_;
    Json organization_;
    std::function<void()> onSignedOut_;
    std::function<void()> onOffice_;

    std::optional<Json> overview_;
    QString activationStatus_ = QStringLiteral("ACTIVE");
    bool isAdmin_ = false;
    bool hasBankProviders_ = false;
    bool showWelcome_ = false;
    Json personalDocuments_ = Json::array();
    std::optional<QString> errorText_;
    bool securityPageOpen_ = false;
    int refreshing_ = 0;
    Generation loads_;

    desktop_shell::WidthWatcher* watcher_ = nullptr;
    QWidget* current_ = nullptr;
    QPointer<DesktopShell> shell_;
    QPointer<DesktopDashboard> dashboard_;
    std::optional<std::pair<bool, bool>> dashboardNotices_;
    std::unique_ptr<Narrow> narrow_;
    // The share of the records export received so far, per running export
    // (-1 while its size is unknown).
    std::map<int, int> exports_;
    int exportTickets_ = 0;
};

} // namespace kwantel
