/*
 * Shows the AI accuracy report as one card per row and lets an owner switch automatic posting per
 * category. load() stores the report in report_, or the failure in error_ while there is no report
 * yet. build() makes the whole page anew from those two, and render() only refreshes the spinner
 * and switches that already exist. A click on a switch goes through toggle(), which posts the
 * change and reloads, so the page shows what the service holds and not what was clicked. The rules
 * for rows, bars and switches are plain functions without widgets.
 */
#include "questions/ai_autonomy.h"

#include "core/api.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/money.h"
#include "core/widgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace kwantel {

QString questions::categoryLabel(const QString& code) {
    if (code == QLatin1String("FOOD"))
        return l10n::tr("Inkoop en voorraad", "Purchases and stock", "المشتريات والمخزون");
    if (code == QLatin1String("RENT_ENERGY"))
        return l10n::tr("Huur en energie", "Rent and energy", "الإيجار والطاقة");
    if (code == QLatin1String("OTHER_EXPENSE"))
        return l10n::tr("Overige kosten", "Other costs", "تكاليف أخرى");
    return code;
}

namespace {
// Tells the two kinds of row apart: these get a switch in build(), and shownRows() keeps them even
// when nothing was decided.
bool knownSuppliers(const Json& row) {
    return json::text(row, "basis") == QLatin1String("SUPPLIER_HISTORY");
}
// Being on is separate from autonomyCandidate, which tells whether it was earned: a row can be on
// without being a candidate.
bool autonomyOn(const Json& row) {
    return json::flag(json::object(row, "autonomy"), "enabled");
}
// A missing field, null or a number sent as text counts as 0.0. For "decided" that reads as
// nothing decided, for "minDecisions" as nothing needed.
double number(const Json& j, const char* key) {
    const Json& v = json::member(j, key);
    return v.is_number() ? v.get<double>() : 0.0;
}
} // namespace

Json questions::shownRows(const Json& report) {
    Json rows = Json::array();
    // A known-supplier row with 0 decided stays, while another row needs a count above 0. Entries
    // that are no objects are dropped, and the report's order is kept.
    for (const Json& row : json::list(report, "rows"))
        if (row.is_object() && (knownSuppliers(row) || number(row, "decided") > 0))
            rows.push_back(row);
    return rows;
}

double questions::progress(const Json& row, const Json& report) {
    const double needed = number(report, "minDecisions");
    // The negated comparison also catches negative values, which would otherwise turn the share
    // upside down.
    if (!(needed > 0))
        return 1.0; // nothing needed: full, never a division by zero
    // 15 decided of 20 needed gives 0.75; 30 of 20 would give 1.5 and is cut to 1.0, so a bar
    // cannot pass its end.
    return std::clamp(number(row, "decided") / needed, 0.0, 1.0);
}

bool questions::switchEnabled(const Json& row, const Json& report, bool owner, bool busy) {
    // A category that is on but no longer a candidate keeps a working switch, so the owner can
    // still turn it off. Without "available", or for anyone but the owner, the switch is locked in
    // either position.
    return owner && !busy && json::flag(report, "available") &&
           (json::flag(row, "autonomyCandidate") || autonomyOn(row));
}

// The organization is read only here: its id goes into the request paths and its role into owner_.
// A role that changes later is not noticed by a page that is already open.
AiAutonomyPage::AiAutonomyPage(Api& api, const Json& organization, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), orgId_(json::display(json::member(organization, "id"))),
      owner_(json::text(organization, "role") == QLatin1String("OWNER")) {
    setObjectName(QStringLiteral("aiAutonomyPage"));
    addRefreshButton();
    ready();
}

void AiAutonomyPage::retext() {
    setTitle(l10n::tr("AI-nauwkeurigheid", "AI accuracy", "دقة الذكاء الاصطناعي"));
    // Texts are set while the widgets are made, so a new language needs a full rebuild. The stored
    // report is used again and nothing is fetched.
    build();
}

void AiAutonomyPage::render() {
    if (spinner_)
        spinner_->setVisible(!report_ && !error_);
    // Each entry holds a guarded pointer, which turns null once its box is destroyed, and a copy
    // of the row the box was made from.
    if (report_)
        for (const auto& [toggle, row] : std::as_const(switches_))
            if (toggle)
                toggle->setEnabled(questions::switchEnabled(row, *report_, owner_, busy()));
}

Task<> AiAutonomyPage::load(Guard) {
    const QString path = Api::organizationPath(orgId_) + QStringLiteral("/ai-accuracy");
    try {
        Json answer = co_await api_.request(path);
        // An answer of the wrong shape is treated like a failed request, before report_ is
        // touched, so a good earlier report survives it.
        if (!answer.is_object())
            throw json::formatError();
        report_ = std::move(answer);
        error_.reset();
    } catch (const Abandoned&) {
        // An abandoned load is no error to show, and it must not reach the build() below.
        throw;
    } catch (const std::exception& e) {
        // A failed reload leaves the last report and says nothing.
        if (!report_)
            error_ = printedError(e);
    }
    build();
}

void AiAutonomyPage::build() {
    QVBoxLayout* col = freshContent();
    // Both still refer to the previous content. They are reset before any early return, so that
    // render() cannot reach an old spinner through this plain pointer.
    spinner_ = nullptr;
    switches_.clear();
    if (!report_) {
        if (error_) {
            auto* text = textLabel(content(), QStringLiteral("error"), QStringLiteral("loadError"));
            text->setText(*error_);
            text->setAlignment(Qt::AlignCenter);
            col->addStretch(1);
            col->addWidget(text);
            col->addStretch(1);
        } else {
            spinner_ = new Spinner(content(), 32);
            spinner_->setObjectName(QStringLiteral("spinner"));
            col->addStretch(1);
            col->addWidget(spinner_, 0, Qt::AlignHCenter);
            col->addStretch(1);
        }
        return;
    }
    const Json& report = *report_;
    auto* intro = textLabel(content(), QStringLiteral("muted"), QStringLiteral("intro"));
    // The count's words follow the number; a count that is no whole number
    // takes the form for many.
    const Json& minDecisions = json::member(report, "minDecisions");
    const QString decisionsShown = main::isolateLtr(json::display(minDecisions));
    const qint64 decisionsCount = json::wholeNumber(minDecisions).value_or(11);
    // Both values go in with one arg() call, which fills %1 and %2 in a single pass. Chained calls
    // would also search the text that was just inserted for placeholders.
    intro->setText(l10n::tr("Elk voorstel dat u bevestigt, aanpast of afwijst telt mee. Na %1 met "
                            "hoogstens %2 fouten mag een soort automatisch boeken.",
                            "Every proposal you confirm, edit or reject counts. After %1 with at most "
                            "%2 errors a type may post automatically.",
                            "كل اقتراح تؤكده أو تعدّله أو ترفضه يُحتسب. بعد %1 بأخطاء لا تتجاوز %2 يمكن "
                            "لنوع ما أن يُسجَّل تلقائياً.")
                       .arg(l10n::plural(decisionsCount, decisionsShown, {"%1 beslissing", "%1 beslissingen"},
                                         {"%1 decision", "%1 decisions"},
                                         {"قرار واحد", "قرارين", "%1 قرارات", "%1 قراراً", "%1 قرار"}),
                            main::isolateLtr(amounts::percent(json::member(report, "maxErrorPercent")))));
    col->addWidget(intro);
    // The notice comes on top of the rows and does not replace them: the figures stay visible
    // while switchEnabled() locks the switches.
    if (!json::flag(report, "available")) {
        auto* notice = textLabel(content(), QStringLiteral("caution"), QStringLiteral("unavailable"));
        notice->setText(
            l10n::tr("Automatisch boeken is nog niet beschikbaar voor uw bedrijf; het meten gaat door.",
                     "Automatic posting is not available for your business yet; measuring continues.",
                     "التسجيل التلقائي غير متاح لنشاطك بعد؛ يستمر القياس."));
        col->addWidget(notice);
    }
    // This is a local copy, so whatever outlives build(), such as switches_ and the click
    // handlers, takes its own copies and no references into it.
    const Json rows = questions::shownRows(report);
    if (rows.empty()) {
        auto* none = textLabel(content(), QStringLiteral("muted"), QStringLiteral("noRows"));
        none->setText(l10n::tr("Nog geen voorstellen beoordeeld.", "No proposals decided yet.",
                               "لم يُبتّ في أي اقتراح بعد."));
        col->addWidget(none);
    }
    for (const Json& row : rows) {
        auto* card = new Card(content());
        card->setObjectName(QStringLiteral("accuracyRow"));
        const QString category = json::display(json::member(row, "category"));
        const bool known = knownSuppliers(row);
        auto* heading = textLabel(card, QStringLiteral("strong"), QStringLiteral("rowHeading"));
        heading->setText(questions::categoryLabel(category) +
                         (known
                              ? l10n::tr(" · bekende leveranciers", " · known suppliers", " · موردون معروفون")
                              : l10n::tr(" · nieuwe leveranciers", " · new suppliers", " · موردون جدد")));
        card->layout()->addWidget(heading);
        const Json& accepted = json::member(row, "acceptedPercent");
        auto* figures = textLabel(card, QStringLiteral("small"), QStringLiteral("rowFigures"));
        // Without a share there is nothing to say about it yet (rather than
        // "-%").
        const QString share =
            accepted.is_null() ? l10n::tr("nog geen score", "no score yet", "لا توجد نسبة بعد")
                               : main::isolateLtr(amounts::percent(accepted)) + QLatin1Char(' ') +
                                     l10n::tr("in één keer goed", "right first time", "صحيح من المرة الأولى");
        const Json& decided = json::member(row, "decided");
        // Only a whole number can pick a plural form; any other value is printed as it came,
        // followed by a fixed word.
        const std::optional<std::int64_t> count = json::wholeNumber(decided);
        const QString decisions =
            count ? l10n::plural(*count, {"%1 beslissing", "%1 beslissingen"}, {"%1 decisions"},
                                 {"قرار واحد", "قراران", "%1 قرارات", "%1 قرارًا", "%1 قرار"})
                  : main::isolateLtr(json::display(decided)) + QLatin1Char(' ') +
                        l10n::tr("beslissingen", "decisions", "قرارات");
        figures->setText(decisions + QStringLiteral(" · ") + share);
        card->layout()->addWidget(figures);
        auto* bar = new QProgressBar(card);
        bar->setObjectName(QStringLiteral("rowProgress"));
        bar->setRange(0, 1000);
        // The share becomes thousandths, rounded by adding a half before the cut: 7 of 30 is
        // 0.2333, then 233.8, so the bar stands at 233.
        bar->setValue(int(questions::progress(row, report) * 1000 + 0.5));
        bar->setTextVisible(false);
        bar->setMaximumHeight(6);
        card->layout()->addWidget(bar);
        // Rows of new suppliers end with their bar; they get neither a switch nor an earned line.
        if (known) {
            auto* toggle =
                new QCheckBox(l10n::tr("Automatisch boeken", "Post automatically", "سجّل تلقائياً"), card);
            // The name uses the category code and not the translated label, so it stays the same
            // in each language.
            toggle->setObjectName(QStringLiteral("autonomy-") + category);
            toggle->setChecked(autonomyOn(row));
            toggle->setEnabled(questions::switchEnabled(row, report, owner_, busy()));
            // Under the switch, in muted type: whether it was earned.
            auto* earned =
                textLabel(card, QStringLiteral("muted"), QStringLiteral("autonomyState-") + category);
            earned->setText(json::flag(row, "autonomyCandidate")
                                ? l10n::tr("Verdiend", "Earned", "مُستحق")
                                : l10n::tr("Nog niet verdiend", "Not earned yet", "لم يُستحق بعد"));
            toggle->setAccessibleDescription(earned->text());
            // Qt has already flipped the box when clicked arrives, so `on` is the wanted state.
            // The signal does not come from setChecked(), so putting the box back does not start
            // this handler again.
            connect(toggle, &QCheckBox::clicked, this, [this, toggle, category](bool on) {
                // The switch shows the service's state until the reload says otherwise.
                toggle->setChecked(!on);
                // The coroutine gets its values as parameters, which are copied into its frame.
                // Captures would live in the lambda object, which is gone after this statement
                // while the coroutine may still be waiting.
                [](AiAutonomyPage* page, QString c, bool v) -> Task<> {
                    co_await page->toggle(c, v);
                }(this, category, on);
            });
            switches_.append({toggle, row});
            card->layout()->addWidget(toggle);
            card->layout()->addWidget(earned);
        }
        col->addWidget(card);
    }
    col->addStretch(1);
}

// Gives false without a request when an action is already running, when the question is declined,
// or when the page goes while it is open. Otherwise the result is that of act().
Task<bool> AiAutonomyPage::toggle(QString category, bool on) {
    if (busy())
        co_return false;
    // Only switching on asks first; switching off goes straight to the request.
    if (on) {
        const Guard alive(this);
        const QString title = l10n::tr("Automatisch boeken aanzetten?", "Switch on automatic posting?",
                                       "تشغيل التسجيل التلقائي؟");
        const QString text = l10n::tr(
            "Facturen van deze soort van bekende leveranciers tot € 2.500 worden zonder bevestiging "
            "geboekt. U ziet elke boeking en kunt die met één tik terugdraaien. Het stopt vanzelf na te "
            "veel fouten.",
            "Invoices of this type from known suppliers up to €2,500 are posted without confirmation. "
            "You see each posting and can undo it with one tap. It stops by itself after too many errors.",
            "تُسجَّل فواتير هذا النوع من الموردين المعروفين حتى 2,500 € دون تأكيد. ترى كل قيد ويمكنك "
            "التراجع عنه بنقرة واحدة. يتوقف تلقائياً بعد أخطاء كثيرة.");
        QList<dialogs::Choice> choices;
        choices.append(dialogs::Choice{l10n::tr("Annuleren", "Cancel", "إلغاء"), false, false});
        choices.append(dialogs::Choice{l10n::tr("Aanzetten", "Switch on", "تشغيل"), true, true});
        const auto chosen = co_await dialogs::choose(this, title, text, std::move(choices), true,
                                                     QStringLiteral("confirmAutonomy"));
        // The guard is tested first, because after the wait the page may be gone and its members
        // with it. No choice at all counts the same as Cancel.
        if (!alive.ok() || !chosen || !chosen->toBool())
            co_return false;
    }
    const QString path = Api::organizationPath(orgId_) + QStringLiteral("/ai-autonomy");
    Json body = Json::object();
    body["category"] = json::utf8(category);
    body["enabled"] = on;
    auto run = [this, path, body](Guard) -> Task<> {
        co_await api_.request(path, QStringLiteral("POST"), body);
        // Reloading is part of the action: the click put the switch back, so it moves only when a
        // new report arrives and build() makes it again.
        co_await reload();
    };
    ActionUi more;
    // A refused change goes to the snack bar; the switches show the last report.
    more.error = [this](const QString& text) { say(this, text); };
    // Named first: GCC 12 destroys a temporary made inside a co_await
    // expression twice.
    QList<QPointer<QWidget>> disable;
    co_return co_await act(std::move(run), std::move(disable), more);
}

} // namespace kwantel
