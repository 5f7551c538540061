/*
 * Records where an agency worker is placed: the hirer, its collective agreement, branch, job and
 * years of experience. HirerPicker holds the choice in cao_, variant_ and job_, fills its boxes
 * from them in render and loads the jobs when agreement or branch changes. It passes the choice to
 * its host as one JSON object from hirers::choice, with a "complete" flag. HirerPage loads the
 * options, creates the picker, keeps the latest object in current_ and saves only if that flag is
 * set. The flag is false while jobs are loading, so old and new parts aren't saved together.
 */
#include "payroll/hirers.h"

#include "core/api.h"
#include "core/bidi.h"
#include "core/l10n.h"
#include "core/numbers.h"
#include "core/widgets.h"
#include "payroll/sector_agreement.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kwantel {

// Shared by choice and showPriorRefusal, so the text that makes a choice incomplete is also the
// text the field refuses.
numbers::Rules hirers::priorRules() {
    numbers::Rules r;
    r.whole = true;
    r.most = 60;
    return r;
}

Json hirers::choice(const QString& name, const std::optional<QString>& cao,
                    const std::optional<QString>& variant, const std::optional<QString>& job,
                    const QString& prior, bool jobsListed, bool jobsArrived) {
    const QString trimmed = name.trimmed();
    Json out = Json::object();
    out["hirerName"] = json::utf8(trimmed);
    out["hirerCao"] = cao ? Json(json::utf8(*cao)) : Json();
    out["hirerVariant"] = variant ? Json(json::utf8(*variant)) : Json();
    out["caoJob"] = job ? Json(json::utf8(*job)) : Json();
    // The years as typed; an empty field is 0, one that does not read as a
    // whole number of years leaves the choice incomplete (refused on its
    // field).
    const numbers::Reading years = numbers::read(prior, priorRules());
    const bool priorReads = prior.trimmed().isEmpty() || years.ok();
    // A refused text gives 0 as well, so prior alone doesn't tell it from an empty field: "abc"
    // and "" both give 0, but only with "" can the choice be complete.
    out["prior"] = years.ok() ? years.number->scaled(0).value_or(0) : 0;
    // The name needs two characters after trimming, so " A " is too short. A job is required only
    // when the agreement lists jobs, and the branch is not part of the test.
    out["complete"] = trimmed.size() >= 2 && cao.has_value() && jobsArrived && priorReads &&
                      (!jobsListed || job.has_value());
    return out;
}

namespace {
std::optional<QString> optText(const Json& j, std::string_view key) {
    const Json& v = json::member(j, key);
    // Null, a number or another type reads as no choice.
    if (!v.is_string())
        return std::nullopt;
    return json::asText(v);
}
} // namespace

// Maps the keys of the stored record to those of choice, so that the picker can start from it.
// "complete" is left out, as the picker works it out anew. A null prior stays null here and leaves
// the field empty, where choice would write 0.
Json hirers::fromEmployee(const Json& employee) {
    Json out = Json::object();
    out["hirerName"] = json::utf8(json::text(employee, "hirer_name"));
    out["hirerCao"] = json::member(employee, "hirer_cao");
    out["hirerVariant"] = json::member(employee, "hirer_cao_variant");
    out["caoJob"] = json::member(employee, "cao_job");
    out["prior"] = json::member(employee, "prior_experience_years");
    return out;
}

// --- the picker -------------------------------------------------------------------------------

struct HirerPicker::Ui {
    QLabel* intro = nullptr;
    QLabel* nameLabel = nullptr;
    QLineEdit* name = nullptr;
    QLabel* caoLabel = nullptr;
    QComboBox* cao = nullptr;
    QLabel* variantLabel = nullptr;
    QComboBox* variant = nullptr;
    QLabel* jobLabel = nullptr;
    QComboBox* job = nullptr;
    QLabel* priorLabel = nullptr;
    QLineEdit* prior = nullptr;
    MessageLine* priorError = nullptr;
    MessageLine* jobsError = nullptr;
    bool filling = false; // the boxes are being filled, not chosen by the user
};

HirerPicker::HirerPicker(Api& api, QString organizationId, Json hirerOptions, Json initial,
                         std::function<void(const Json&)> onChanged, QWidget* parent)
    : QWidget(parent), api_(api), organizationId_(std::move(organizationId)),
      options_(hirerOptions.is_array() ? std::move(hirerOptions) : Json::array()),
      onChanged_(std::move(onChanged)), ui_(std::make_unique<Ui>()) {
    setObjectName(QStringLiteral("hirerPicker"));
    Ui& ui = *ui_;
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    ui.intro = textLabel(this, QStringLiteral("small"));
    col->addWidget(ui.intro);
    const auto labelled = [&](QLabel*& label, QWidget* control) {
        label = new QLabel(this);
        label->setBuddy(control);
        col->addWidget(label);
        col->addWidget(control);
    };
    ui.name = new QLineEdit(this);
    ui.name->setObjectName(QStringLiteral("hirerName"));
    labelled(ui.nameLabel, ui.name);
    ui.cao = new QComboBox(this);
    ui.cao->setObjectName(QStringLiteral("hirerCao"));
    labelled(ui.caoLabel, ui.cao);
    ui.variant = new QComboBox(this);
    ui.variant->setObjectName(QStringLiteral("hirerVariant"));
    labelled(ui.variantLabel, ui.variant);
    ui.job = new QComboBox(this);
    ui.job->setObjectName(QStringLiteral("hirerJob"));
    labelled(ui.jobLabel, ui.job);
    ui.prior = new QLineEdit(this);
    ui.prior->setObjectName(QStringLiteral("hirerPrior"));
    ui.prior->setInputMethodHints(Qt::ImhDigitsOnly);
    labelled(ui.priorLabel, ui.prior);
    ui.priorError = new MessageLine(MessageLine::Kind::error, this);
    ui.priorError->setObjectName(QStringLiteral("hirerPriorError"));
    col->addWidget(ui.priorError);
    ui.jobsError = new MessageLine(MessageLine::Kind::error, this);
    ui.jobsError->setObjectName(QStringLiteral("hirerJobsError"));
    col->addWidget(ui.jobsError);

    // The state is restored before retext is hooked up below, since retext ends in render, which
    // selects the box entries from cao_, variant_ and job_.
    if (initial.is_object()) {
        ui.name->setText(json::text(initial, "hirerName"));
        const Json& prior = json::member(initial, "prior");
        if (!prior.is_null())
            ui.prior->setText(json::display(prior));
        cao_ = optText(initial, "hirerCao");
        variant_ = optText(initial, "hirerVariant");
        job_ = optText(initial, "caoJob");
    }
    // textEdited and activated report only what the user does. render and setText change the same
    // widgets without setting them off, so refilling a box can't call chooseCao or report a
    // choice.
    connect(ui.name, &QLineEdit::textEdited, this, [this] { emitChoice(); });
    connect(ui.prior, &QLineEdit::textEdited, this, [this] {
        showPriorRefusal();
        emitChoice();
    });
    connect(ui.cao, &QComboBox::activated, this,
            [this](int index) { chooseCao(ui_->cao->itemData(index).toString()); });
    connect(ui.variant, &QComboBox::activated, this,
            [this](int index) { chooseVariant(ui_->variant->itemData(index).toString()); });
    connect(ui.job, &QComboBox::activated, this, [this](int index) {
        job_ = ui_->job->itemData(index).toString();
        render();
        emitChoice();
    });
    l10n::live(this, [this] { retext(); });
    // A stored agreement counts once its job list has arrived.
    jobsArrived_ = !cao_.has_value();
    // Without a stored agreement there is no list to wait for; the missing cao_ already keeps the
    // choice incomplete.
    if (cao_)
        loadJobs();
}

HirerPicker::~HirerPicker() = default;

void HirerPicker::retext() {
    Ui& ui = *ui_;
    ui.intro->setText(l10n::tr("Uitzendkracht: het loon volgt de cao van de inlener.",
                               "Agency worker: pay follows the hirer's agreement.",
                               "عامل وكالة: يتبع الأجر اتفاقية الجهة المستفيدة."));
    ui.nameLabel->setText(l10n::tr("Inlener (waar werkt deze persoon?)",
                                   "Hirer (where does this person work?)",
                                   "الجهة المستفيدة (أين يعمل هذا الشخص؟)"));
    ui.caoLabel->setText(l10n::tr("Cao van de inlener", "Hirer's collective agreement",
                                  "اتفاقية العمل الجماعية للجهة المستفيدة"));
    ui.variantLabel->setText(l10n::tr("Branche", "Branch", "الفرع"));
    ui.jobLabel->setText(
        l10n::tr("Functie bij de inlener", "Job at the hirer", "الوظيفة لدى الجهة المستفيدة"));
    ui.priorLabel->setText(l10n::tr("Jaren ervaring in dit werk", "Years of experience in this work",
                                    "سنوات الخبرة في هذا العمل"));
    render();
}

// Fills the boxes from the state (texts in the current language).
void HirerPicker::render() {
    Ui& ui = *ui_;
    ui.filling = true;
    ui.cao->clear();
    for (const Json& option : options_) {
        if (!option.is_object())
            continue;
        const QString id = json::text(option, "id");
        const QString text = cao::shortName(json::object(option, "short"));
        // The box shows the text cut to 360 pixels and the tooltip has all of it. The id goes
        // along as item data, which is what chooseCao receives.
        ui.cao->addItem(bidi::elided(text, QFontMetrics(ui.cao->font()), 360), id);
        ui.cao->setItemData(ui.cao->count() - 1, plainToolTip(text), Qt::ToolTipRole);
    }
    ui.cao->setCurrentIndex(cao_ ? ui.cao->findData(*cao_) : -1);

    ui.variant->clear();
    const bool branches = variants_.is_object();
    if (branches)
        for (const auto& [key, names] : variants_.items())
            ui.variant->addItem(bidi::oneLine(cao::shortName(names)), QString::fromStdString(key));
    ui.variant->setCurrentIndex(variant_ ? ui.variant->findData(*variant_) : -1);
    ui.variantLabel->setVisible(branches);
    ui.variant->setVisible(branches);

    ui.job->clear();
    // The field that holds the job's name in the current language. Only the shown text depends on
    // it, with "name" as the fallback; the item data is always "name", so job_ still matches after
    // a language change.
    const char* lang =
        l10n::current() == AppLanguage::nl ? "name" : (l10n::current() == AppLanguage::en ? "en" : "ar");
    for (const Json& job : jobs_)
        if (job.is_object())
            ui.job->addItem(bidi::oneLine(json::text(job, lang, json::text(job, "name"))),
                            json::text(job, "name"));
    ui.job->setCurrentIndex(job_ ? ui.job->findData(*job_) : -1);
    const bool jobsListed = !jobs_.empty();
    ui.jobLabel->setVisible(jobsListed);
    ui.job->setVisible(jobsListed);
    // The field is shown only if the agreement counts experience and a job is chosen.
    // showPriorRefusal has to follow, as it looks at whether the field is shown.
    const bool years = priorExperience_ && job_.has_value();
    ui.priorLabel->setVisible(years);
    ui.prior->setVisible(years);
    showPriorRefusal();
    ui.filling = false;
}

void HirerPicker::showPriorRefusal() {
    Ui& ui = *ui_;
    const QString typed = ui.prior->text();
    // isVisibleTo asks whether the field would show once the picker does, so the test also works
    // before the page is on screen. A hidden or empty field gets no message.
    if (!ui.prior->isVisibleTo(this) || typed.trimmed().isEmpty() ||
        numbers::read(typed, hirers::priorRules()).ok())
        ui.priorError->clear();
    else
        ui.priorError->setMessage([typed] { return numbers::read(typed, hirers::priorRules()).message; });
}

// Branch and jobs belong to one agreement, so they are dropped with the old one. Choosing the same
// agreement again comes through here too, since activated also fires for an unchanged item; that
// is the retry which the load error speaks of.
void HirerPicker::chooseCao(const QString& id) {
    cao_ = id;
    variant_.reset();
    job_.reset();
    jobs_ = Json::array();
    variants_ = Json();
    render();
    // Until the new agreement's jobs have arrived the choice is incomplete:
    // the host never saves the old agreement with the new one on screen.
    jobsArrived_ = false;
    emitChoice();
    loadJobs();
}

// job_ is kept for now, and loadJobs drops it if the branch's list doesn't have it. Until then the
// old list stays on screen and jobsArrived_ keeps the choice incomplete.
void HirerPicker::chooseVariant(const QString& key) {
    variant_ = key;
    jobsArrived_ = false;
    emitChoice();
    loadJobs();
}

Task<> HirerPicker::loadJobs() {
    if (!cao_)
        co_return;
    QString path = Api::organizationPath(organizationId_) + QStringLiteral("/payroll/cao/jobs?cao=") +
                   Api::queryValue(*cao_);
    if (variant_)
        path += QStringLiteral("&variant=") + Api::queryValue(*variant_);
    // An answer for an older choice is dropped once a newer one was made.
    const Guard alive(this, jobRequests_, jobRequests_.next());
    // Each call takes the next number from jobRequests_, which outdates the guard of the call
    // before. Choosing one agreement and quickly another ends the first call in Abandoned,
    // whichever answer comes first.
    co_await bindTo(alive);
    ui_->jobsError->clear();
    try {
        const Json answer = co_await api_.request(path);
        jobs_ = json::list(answer, "jobs");
        const Json& variants = json::member(answer, "variants");
        variants_ = variants.is_object() ? variants : Json();
        // The answer's branch replaces the chosen one, so the box shows the branch that came with
        // these jobs, also when none was sent.
        variant_ = optText(answer, "variant");
        priorExperience_ = json::flag(answer, "priorExperience");
        // A stored or earlier job that the new list lacks is cleared. With an empty list that
        // means whatever job was set, and choice then asks for none.
        if (job_) {
            bool listed = false;
            for (const Json& job : jobs_)
                listed = listed || json::text(job, "name") == *job_;
            if (!listed)
                job_.reset();
        }
        // Set once the whole answer is in place, and before emitChoice, which passes it on.
        jobsArrived_ = true;
        render();
        emitChoice();
    } catch (const Abandoned&) {
        // An outdated list changes nothing.
    } catch (...) {
        // The choice stays incomplete, and the picker says why.
        ui_->jobsError->setMessage([] {
            return l10n::tr("De functies van deze cao konden niet worden geladen. Kies de cao opnieuw om "
                            "het nog eens te proberen.",
                            "The jobs of this agreement could not be loaded. Choose the agreement again to "
                            "try once more.",
                            "تعذّر تحميل وظائف هذه الاتفاقية. اختر الاتفاقية مرة أخرى للمحاولة من جديد.");
        });
    }
}

void HirerPicker::emitChoice() {
    if (onChanged_)
        onChanged_(hirers::choice(ui_->name->text(), cao_, variant_, job_, ui_->prior->text(), !jobs_.empty(),
                                  jobsArrived_));
}

// --- the page -----------------------------------------------------------------------------------

HirerPage::HirerPage(Api& api, QString organizationId, Json employee, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), organizationId_(std::move(organizationId)),
      employee_(employee.is_object() ? std::move(employee) : Json::object()) {
    setObjectName(QStringLiteral("hirerPage"));
    auto* col = column(560);
    col->addWidget(loadingBar());
    slot_ = new QVBoxLayout;
    col->addLayout(slot_);
    errorLine()->setObjectName(QStringLiteral("hirerError"));
    col->addWidget(errorLine());
    save_ = primaryButton(this, QStringLiteral("saveHirer"));
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    col->addWidget(save_);
    ready();
}

HirerPage::~HirerPage() = default;

void HirerPage::retext() {
    setTitle(l10n::tr("Inlener", "Hirer", "الجهة المستفيدة"));
    save_->setText(l10n::tr("Opslaan", "Save", "حفظ"));
}

void HirerPage::render() {
    // current_ is filled by the picker's first report. With a stored agreement that comes when its
    // jobs arrive, so saving is possible without an edit; otherwise it takes an edit.
    save_->setEnabled(picker_ && !busy() && json::flag(current_, "complete"));
}

Task<> HirerPage::load(Guard) {
    // A repeated load would put a second picker on the page and start from the stored record
    // again, so the first one is kept with what was entered.
    if (picker_)
        co_return;
    const Json info =
        co_await api_.request(Api::organizationPath(organizationId_) + QStringLiteral("/payroll/cao"));
    picker_ = new HirerPicker(api_, organizationId_, json::list(info, "hirerOptions"),
                              hirers::fromEmployee(employee_),
                              whileAlive(this,
                                         [this](const Json& choice) {
                                             current_ = choice;
                                             render();
                                         }),
                              this);
    slot_->addWidget(picker_);
    render();
}

Task<bool> HirerPage::save() {
    if (busy() || !json::flag(current_, "complete"))
        co_return false;
    const QString id = json::display(json::member(employee_, "id"));
    if (id.isEmpty())
        co_return false;
    // A copy, because the picker can report a new choice while the request runs, and the page has
    // to close with what was sent.
    const Json choice = current_;
    Json body = Json::object();
    // Copied key by key: "complete" is not sent, and "prior" goes out under another name.
    body["caoJob"] = json::member(choice, "caoJob");
    body["hirerName"] = json::member(choice, "hirerName");
    body["hirerCao"] = json::member(choice, "hirerCao");
    body["hirerVariant"] = json::member(choice, "hirerVariant");
    body["priorExperienceYears"] = json::integer(choice, "prior", 0);
    const Guard alive(this);
    const bool saved =
        co_await sendProfile(Api::organizationPath(organizationId_) + QStringLiteral("/payroll/employees/") +
                                 Api::segment(id) + QStringLiteral("/profile"),
                             body);
    // Hands the sent choice to the opener as JSON text. After a failed save the page isn't closed
    // here, so the input remains.
    if (saved && alive.ok())
        close(QVariant::fromValue(QString::fromUtf8(json::dump(choice))));
    co_return saved;
}

Task<bool> HirerPage::sendProfile(QString path, Json body) {
    return act(
        [this, path, body](Guard) -> Task<> {
            // A local of the coroutine, so it lives until the request has returned or thrown.
            const Change change = changing();
            co_await api_.request(path, QStringLiteral("POST"), body);
        },
        {save_});
}

} // namespace kwantel
