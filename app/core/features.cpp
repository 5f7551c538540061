/*
 * Keeps the program's features in one list for the whole process and turns an entry into a page on
 * screen. The list is filled by compose on first use, which is why the functions that read or
 * change it call ensureComposed first. From there an id is looked up with find, its page made by
 * build, and openForResult shows that page and waits for its result.
 */
#include "core/features.h"

#include "core/navigation.h"

#include <QPointer>

#include <mutex>

namespace kwantel {

QString FeatureContext::legalForm() const {
    return json::text(organization, "legal_form");
}

namespace features {

namespace {
QList<Feature>& registry() {
    static QList<Feature> list;
    return list;
}
bool& composing() {
    static bool on = false;
    return on;
}
// compose fills the list through add and provide, which come back here. The flag lets those inner
// calls return at once; entering call_once again from inside its own callback would deadlock.
void ensureComposed() {
    if (composing())
        return;
    static std::once_flag once;
    std::call_once(once, [] {
        composing() = true;
        compose();
        composing() = false;
    });
}
} // namespace

// The id serves as the page's object name too. `build` is not set here, so the feature isn't
// offered until one is supplied, for example through provide.
Feature page(const char* id, const char* icon, l10n::Text title) {
    Feature f;
    f.id = QString::fromLatin1(id);
    f.icon = QString::fromLatin1(icon);
    f.title = std::move(title);
    f.place = Place::page;
    f.pageName = QString::fromLatin1(id);
    return f;
}

void add(Feature feature) {
    ensureComposed();
    QList<Feature>& list = registry();
    // A known id is replaced where it stands, which keeps ids unique and the order unchanged. The
    // whole entry is swapped, including a `build` that provide had set.
    for (Feature& existing : list) {
        if (existing.id == feature.id) {
            existing = std::move(feature);
            return;
        }
    }
    list.append(std::move(feature));
}

void provide(const QString& id, std::function<Page*(const FeatureContext&)> build) {
    // An id not yet in the list is passed over silently, so add must come before provide.
    ensureComposed();
    for (Feature& existing : registry())
        if (existing.id == id)
            existing.build = std::move(build);
}

namespace {
Neighbours& neighbourStore() {
    static Neighbours store;
    return store;
}
} // namespace

void setNeighbours(Neighbours neighbours) {
    neighbourStore() = std::move(neighbours);
}

const Neighbours& neighbours() {
    ensureComposed();
    return neighbourStore();
}

const QList<Feature>& all() {
    ensureComposed();
    return registry();
}

// The pointer leads into the registry itself; an add that appends may move the entries, so don't
// keep it across one.
const Feature* find(const QString& id) {
    for (const Feature& feature : all())
        if (feature.id == id)
            return &feature;
    return nullptr;
}

QList<const Feature*> offered(Place place, const FeatureContext& context) {
    QList<const Feature*> list;
    // A feature without `build` is left out; one without `available` is offered in every context.
    for (const Feature& feature : all())
        if (feature.place == place && feature.build && (!feature.available || feature.available(context)))
            list.append(&feature);
    return list;
}

bool isOffered(const QString& id, const FeatureContext& context) {
    const Feature* feature = find(id);
    return feature && feature->build && (!feature->available || feature->available(context));
}

Page* build(const Feature& feature, const FeatureContext& context, const QString& objectName) {
    Page* page = feature.build ? feature.build(context) : nullptr;
    if (!page)
        return nullptr;
    // The caller's name wins over the feature's; with both empty the page keeps the name it gave
    // itself.
    const QString name = !objectName.isEmpty() ? objectName : feature.pageName;
    if (!name.isEmpty())
        page->setObjectName(name);
    return page;
}

Task<std::optional<QVariant>> openForResult(QWidget* context, const QString& id,
                                            const FeatureContext& featureContext,
                                            std::function<void()> settled) {
    // Gives nothing when the id is unknown, no navigator is found or no page is built. `available`
    // isn't consulted here; isOffered answers that.
    const Feature* feature = find(id);
    Navigator* navigator = context ? Navigator::of(context) : nullptr;
    if (!feature || !navigator)
        co_return std::nullopt;
    Page* page = build(*feature, featureContext);
    if (!page)
        co_return std::nullopt;
    // Hooked up before the page is shown, because the co_await below resumes only once the page
    // has its result.
    if (settled)
        page->whenSettled(std::move(settled));
    if (feature->sheet)
        co_return co_await dialogs::runPage(context, page);
    co_return co_await navigator->push(page);
}

Task<bool> open(QWidget* context, const QString& id, const FeatureContext& featureContext) {
    const std::optional<QVariant> result = co_await openForResult(context, id, featureContext);
    co_return result.has_value();
}

} // namespace features
} // namespace kwantel
