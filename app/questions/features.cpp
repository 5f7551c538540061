/*
 * Registers the questions page and the AI accuracy page, and makes the dashboard's banner. Pages
 * are handed over as callbacks that build them from a context, so registering creates no widget.
 */
#include "questions/features.h"

#include "core/features.h"
#include "questions/ai_autonomy.h"
#include "questions/questions_page.h"

namespace kwantel::questions {

void registerFeatures() {
    features::provide(QStringLiteral("questions"), [](const FeatureContext& c) -> Page* {
        return new QuestionsPage(*c.api, c.organizationId);
    });

    Feature accuracy;
    accuracy.id = QStringLiteral("aiAutonomy");
    accuracy.title = l10n::Text{"AI-nauwkeurigheid", "AI accuracy", "دقة الذكاء الاصطناعي"};
    accuracy.icon = QStringLiteral("sparkles");
    accuracy.place = Place::page;
    accuracy.pageName = QStringLiteral("aiAutonomyPage");
    // Managers may open the page too, but its switches stay locked for them, because
    // AiAutonomyPage unlocks them for OWNER alone.
    accuracy.available = [](const FeatureContext& c) {
        const QString role = json::text(c.organization, "role");
        return role == QLatin1String("OWNER") || role == QLatin1String("MANAGER");
    };
    accuracy.build = [](const FeatureContext& c) -> Page* {
        return new AiAutonomyPage(*c.api, c.organization);
    };
    features::add(accuracy);
}

QWidget* banner(Api& api, const QString& organizationId, std::function<void()> onChanged, QWidget* parent) {
    return new QuestionsBanner(api, organizationId, std::move(onChanged), parent);
}

} // namespace kwantel::questions
