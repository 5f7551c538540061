#pragma once
// The registry of features: every screen that the home screen, its account
// menu or the wide shell opens is registered here once, with its titles, its
// icon, its builder and where it appears. `core/` knows no feature folder:
// each folder registers its own features from its `features.cpp`, and the one
// composition file (app/features.cpp) calls those in turn. A feature that has
// no builder (yet) is not offered anywhere.
#include "core/json.h"
#include "core/l10n.h"

#include "core/task.h"
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QWidget;

namespace kwantel {

class Api;
class Page;

// What a feature's builder and conditions get from the home screen.
struct FeatureContext {
    Api* api = nullptr;
    Json organization = Json::object();
    QString organizationId;
    bool owner = false;
    bool demo = false;
    bool personal = false;
    bool admin = false;
    bool bankProviders = false;
    // Reloads the home screen's data.
    std::function<void()> reloadHome;
    // Shows another section of the wide shell; does nothing in the narrow layout.
    std::function<void(const QString& id)> openSection;
    // Opens another feature by id on the navigator nearest to `context`.
    std::function<void(QWidget* context, const QString& id)> openFeature;
    // What the opener asks of this one opening (the chat's "camera" and
    // "documentId").
    QVariantMap options;
    // Called by the opened page once it has done what it was opened for (the
    // VAT filing guide's "I submitted the return"), after it has closed.
    std::function<void()> onDone;

    QString legalForm() const;
};

// Where a feature stands.
enum class Place {
    section,     // an entry of the wide shell's sidebar (and, where given, a narrow opener)
    accountMenu, // a page of the account menu, on the root's stack
    page,        // only opened from other screens
};

struct Feature {
    QString id;
    l10n::Text title;
    QString icon; // a name of icons::icon
    Place place = Place::page;
    // The sidebar heading this section starts, when it starts a group.
    std::optional<l10n::Text> group;
    int maxWidth = 1100; // the greatest width of the section's pages
    // Builds the feature's page; empty: the feature is not offered.
    std::function<Page*(const FeatureContext&)> build;
    // Whether the feature is offered (roles, legal form, providers); empty: always.
    std::function<bool(const FeatureContext&)> available;
    // The home screen reloads after this page closes (narrow layout).
    bool reloadsHome = false;
    // The object name of the page opened on a stack (tests and screenshots
    // find it by this name); the section's first page is "section-page-" + id.
    QString pageName;
    // The sidebar's label when it differs from the page title.
    std::optional<l10n::Text> label;
    // A page feature opened as a bottom sheet over the window instead of on
    // the navigation stack (a short form about one record).
    bool sheet = false;

    QString sidebarLabel() const { return label ? (*label)() : title(); }
};

// What the front door (start/, sign_in/, home/) needs of the feature
// folders, which never include it: the sign-up flow, the office page and the
// notice cards. Filled by the composition file.
struct Neighbours {
    // Whether the signed-in profile is complete; whether the user is a bookkeeper.
    std::function<Task<bool>(Api&)> onboardingDone;
    std::function<Task<bool>(Api&)> isBookkeeper;
    // Asks whether to make a new account for `email`; nothing when dismissed.
    std::function<Task<std::optional<bool>>(QWidget* context, QString email)> confirmNewAccount;
    // The sign-up flow; `onDone` runs when it is finished.
    std::function<Page*(Api&, std::function<void()> onDone)> onboarding;
    // The bookkeeping office with its clients.
    std::function<QWidget*(Api&, std::function<void(const Json&)> onOpen, std::function<void()> onSignOut)>
        office;
    // The account reminder cards and the consent card of an organisation.
    std::function<QWidget*(Api&, QWidget* parent)> accountReminders;
    std::function<QWidget*(Api&, const QString& organizationId, QWidget* parent)> consentCard;
    // The smart upload card of the home tiles and the dashboard; `onDone`
    // runs after every batch of files.
    std::function<QWidget*(Api&, const QString& organizationId, std::function<void()> onDone,
                           QWidget* parent)>
        uploadCard;
    // The dashboard's card of open questions; `onChanged` runs after each
    // visit to the questions page.
    std::function<QWidget*(Api&, const QString& organizationId, std::function<void()> onChanged,
                           QWidget* parent)>
        questionsBanner;
    // The card "My books" of the home tiles and the dashboard; `onChanged`
    // runs after each visit to the page it opens.
    std::function<QWidget*(Api&, const QString& organizationId, std::function<void()> onChanged,
                           QWidget* parent)>
        booksBanner;
};

namespace features {

// A feature opened only from other screens (`Place::page`), its page named
// after its id; the caller sets its builder and what else it needs.
Feature page(const char* id, const char* icon, l10n::Text title);
// Registers `feature`, or replaces the one of the same id in its place.
void add(Feature feature);
// Gives the registered feature `id` its builder.
void provide(const QString& id, std::function<Page*(const FeatureContext&)> build);
// Every feature, in the order of registration (the sidebar's order).
const QList<Feature>& all();
const Feature* find(const QString& id);
// The features of `place` that are available for `context`.
QList<const Feature*> offered(Place place, const FeatureContext& context);
bool isOffered(const QString& id, const FeatureContext& context);

// The page of `feature`, named by its pageName (or `objectName` when given);
// null when the feature has no builder or its builder gave none.
Page* build(const Feature& feature, const FeatureContext& context, const QString& objectName = {});
// Pushes the page of feature `id` on the navigator nearest to `context` and
// waits until it closes; gives false when there is no such feature or navigator.
Task<bool> open(QWidget* context, const QString& id, const FeatureContext& featureContext);
// The same, giving what the page closed with (its outcome when it was closed
// without a result: invalid when it changed nothing), or nothing when it could
// not be opened. `settled` runs when the page went while a change of its was
// under way and that change has ended (Page::whenSettled).
Task<std::optional<QVariant>> openForResult(QWidget* context, const QString& id,
                                            const FeatureContext& featureContext,
                                            std::function<void()> settled = {});

// Fills the registry and the neighbours; defined by the composition file
// outside core.
void compose();
void setNeighbours(Neighbours neighbours);
const Neighbours& neighbours();

} // namespace features

} // namespace kwantel
