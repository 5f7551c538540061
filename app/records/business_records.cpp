/*
 * Shows one organisation's bookkeeping as a column of sections and starts VAT filings from it. A
 * refresh requests the sections together, sorts each result into an answer or a failure under its
 * section key, and swaps both maps in at once; rows, titles and button visibility are then derived
 * from those maps. A change of language derives them again without a request. Rows and buttons
 * open other screens through one gate, `opening_`, while the two filing actions share a second
 * one, `filing_`. The widgets have to be built before any text or data is applied to them.
 */
#include "records/business_records.h"

#include "core/api.h"
#include "core/errors.h"
#include "core/features.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/widgets.h"
#include "records/records_section.h"
#include "records/records_view.h"
#include "records/vat_filing_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

namespace kwantel {

namespace {

// The fixed part of a section, known before any answer arrives. `key` ties together the widget,
// the answer and the failure, and picks the branch in rebuild() that makes the rows.
struct RecordsSectionEntry {
    const char* key;
    const char* icon;
    l10n::Text title; // "{n}" stands for the count where there is one
    // When set, rebuild() puts a number in place of "{n}"; a title that has the placeholder needs
    // this to be true, or the braces would appear on screen.
    bool counted;
};

// The order here is the order on screen. The keys have to match those of records::sectionKeys(),
// which load() fetches by: an entry without a counterpart there would never get an answer or a
// failure. "archive", "bank" and "vat" must stay, since the build methods look them up and use the
// result without a null check.
const RecordsSectionEntry kRecordsSections[] = {
    {"archive", "archive", {"Documenten ({n})", "Documents ({n})", "المستندات ({n})"}, true},
    {"sales", "pos", {"Verkoopdagen ({n})", "Sales days ({n})", "أيام المبيعات ({n})"}, true},
    {"bank", "bank", {"Open bankposten ({n})", "Open bank entries ({n})", "قيود بنكية مفتوحة ({n})"}, true},
    {"supplierInvoices",
     "receipt",
     {"Te betalen inkoopfacturen ({n})", "Supplier invoices due ({n})", "فواتير موردين مستحقة ({n})"},
     true},
    {"customerInvoices",
     "document",
     {"Te ontvangen verkoopfacturen ({n})", "Customer invoices due ({n})", "فواتير عملاء مستحقة ({n})"},
     true},
    {"supplierRefunds",
     "replay",
     {"Te ontvangen creditnota's ({n})", "Supplier refunds due ({n})", "مستردات موردين مستحقة ({n})"},
     true},
    {"customerRefunds",
     "coins",
     {"Terug te betalen aan klanten ({n})", "Customer refunds due ({n})", "مستردات عملاء مستحقة ({n})"},
     true},
    {"pnl", "trend", {"Resultaat dit jaar", "Result this year", "نتيجة هذا العام"}, false},
    {"vat", "percent", {"Btw-status", "VAT status", "حالة ضريبة القيمة المضافة"}, false},
};

// One list of a refresh: its answer, or the printed failure.
struct RecordsOutcome {
    // Left at its default when the request failed; load() does not read it then.
    Json data;
    // Its presence, not its text, is what marks the request as failed.
    std::optional<QString> failure;
};

// Never throws: a failure is part of the outcome, so that one list's failure
// leaves the others to finish. Touches nothing but the client.
Task<RecordsOutcome> recordsFetch(Api& api, QString path) {
    RecordsOutcome out;
    try {
        // `path` is the coroutine's own copy, so it can be moved on; the caller's temporary string
        // is gone by the time a suspended request resumes.
        out.data = co_await api.request(std::move(path));
    } catch (const std::exception& e) {
        out.failure = printedError(e);
    } catch (...) {
        // Something thrown that is not a std::exception has no message to print, so a fixed text
        // stands in and load() still sees a failure instead of an empty answer.
        out.failure = QStringLiteral("Exception: ?");
    }
    co_return out;
}

// The button gets no label here. Labels come from retext(), so a new button also needs a line
// there.
QPushButton* recordsButton(QWidget* parent, const QString& objectName, const char* role = "outlined") {
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setProperty("role", role);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// The order matters: build() reads `organization_`, and it comes before ready() because retext()
// and render() use the widgets it makes without testing them for null.
BusinessRecords::BusinessRecords(Api& api, Json organization, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), organization_(std::move(organization)) {
    setObjectName(QStringLiteral("recordsPage"));
    orgId_ = json::display(json::member(organization_, "id"));
    role_ = json::text(organization_, "role");
    build();
    ready();
}

BusinessRecords::~BusinessRecords() = default;

// Makes the widgets once. Most texts wait for retext() and the rows for rebuild(); what depends
// only on the organisation, such as the demo notice and the partners card, is decided here and not
// looked at again.
void BusinessRecords::build() {
    addRefreshButton();

    QVBoxLayout* col = column(860);
    col->setSpacing(12);
    name_ = textLabel(this, QStringLiteral("title"), QStringLiteral("organizationName"));
    alignLeading(name_);
    col->addWidget(name_);
    demo_ = textLabel(this, QStringLiteral("warning"), QStringLiteral("demoNotice"));
    alignLeading(demo_);
    demo_->setVisible(json::flag(organization_, "is_demo"));
    col->addWidget(demo_);
    col->addWidget(loadingBar());

    const QString form = json::text(organization_, "legal_form");
    // An exact match on the legal form. For other forms the card and its labels are never made,
    // which is why retext() tests `partners_` and placeArrow() tests `arrowLabel_`.
    if (form == QLatin1String("VOF") || form == QLatin1String("MAATSCHAP") || form == QLatin1String("CV")) {
        partners_ = new CardButton(QStringLiteral("tile"), QStringLiteral("partnersCard"), this);
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        auto* icon = new QLabel(partners_);
        icon->setPixmap(icons::pixmap(QStringLiteral("group"), icons::kBrand, 24));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        partnersTitle_ =
            textLabel(partners_, QStringLiteral("rowTitleStrong"), QStringLiteral("partnersTitle"));
        partnersText_ = textLabel(partners_, QStringLiteral("muted"), QStringLiteral("partnersText"));
        alignLeading(partnersTitle_);
        alignLeading(partnersText_);
        texts->addWidget(partnersTitle_);
        texts->addWidget(partnersText_);
        arrowLabel_ = new QLabel(partners_);
        line->addWidget(icon, 0, Qt::AlignVCenter);
        line->addLayout(texts, 1);
        line->addWidget(arrowLabel_, 0, Qt::AlignVCenter);
        partners_->layout()->addLayout(line);
        connect(partners_, &QAbstractButton::clicked, this,
                [this] { openFeature(QStringLiteral("partners")); });
        col->addWidget(partners_);
    }

    for (const RecordsSectionEntry& entry : kRecordsSections) {
        const QString key = QString::fromLatin1(entry.key);
        auto* section = new records::RecordsSection(key, QString::fromLatin1(entry.icon), this);
        // Registered under its key straight away, because the lines after this loop and the later
        // updates reach the widget through section().
        sections_[key] = section;
        connect(section, &records::RecordsSection::chosen, this,
                [this](const records::Row& row) { chooseRow(row); });
        col->addWidget(section);
    }

    // Documents: the archive as a whole after the rows.
    records::RecordsSection* archive = section(QStringLiteral("archive"));
    openAll_ = recordsButton(archive, QStringLiteral("openAllDocuments"));
    archive->content()->addWidget(openAll_, 0, Qt::AlignLeading);
    connect(openAll_, &QPushButton::clicked, this, [this] { openFeature(QStringLiteral("documents")); });

    // Open bank entries: the booking and the warnings before the rows.
    records::RecordsSection* bank = section(QStringLiteral("bank"));
    bookBank_ = recordsButton(bank, QStringLiteral("bookBankEntries"), "primary");
    bank->content()->insertWidget(0, bookBank_, 0, Qt::AlignLeading);
    // The last argument asks for a reload after the booking screen, since booking can change the
    // lists shown here.
    connect(bookBank_, &QPushButton::clicked, this,
            [this] { openFeature(QStringLiteral("bankReview"), {}, true); });
    // The booking button took index 0, so the labels go to 1, 2 and 3 and push the section's own
    // content down. They start without text; rebuild() fills as many as there are reasons.
    for (int i = 0; i < 3; ++i) {
        QLabel* warning = textLabel(bank, QStringLiteral("warning"), QStringLiteral("blockWarning%1").arg(i));
        alignLeading(warning);
        bank->content()->insertWidget(1 + i, warning);
        warnings_.append(warning);
    }
    buildVatButtons();
    col->addStretch(1);
}

// The four buttons share one container, so they are added to the section as a single block.
void BusinessRecords::buildVatButtons() {
    records::RecordsSection* vat = section(QStringLiteral("vat"));
    auto* buttons = new QWidget(vat);
    auto* flow = new QVBoxLayout(buttons);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(8);
    fileGuide_ = recordsButton(buttons, QStringLiteral("fileStepByStep"), "primary");
    accuracy_ = recordsButton(buttons, QStringLiteral("aiAccuracy"));
    vatExtra_ = recordsButton(buttons, QStringLiteral("vatExtra"));
    filedPrevious_ = recordsButton(buttons, QStringLiteral("filedPrevious"));
    for (QPushButton* b : {fileGuide_, accuracy_, vatExtra_, filedPrevious_})
        flow->addWidget(b, 0, Qt::AlignLeading);
    vat->content()->addWidget(buttons);
    // vatStart() is read at the click, not when connecting, so the action uses the quarter of the
    // latest answer. At build time there is no answer yet.
    connect(fileGuide_, &QPushButton::clicked, this, [this] { openGuide(vatStart()); });
    connect(filedPrevious_, &QPushButton::clicked, this, [this] { recordFiling(vatStart()); });
    connect(accuracy_, &QPushButton::clicked, this, [this] { openFeature(QStringLiteral("aiAutonomy")); });
    connect(vatExtra_, &QPushButton::clicked, this, [this] { openFeature(QStringLiteral("vatExtra")); });
}

// Gives null for a key that has no section. rebuild() can skip that test because it takes its keys
// from the table that build() made the sections from.
records::RecordsSection* BusinessRecords::section(const QString& key) const {
    const auto it = sections_.find(key);
    return it == sections_.end() ? nullptr : it->second.data();
}

// Falls back to a shared null value when the section has not loaded or has failed, so callers need
// no separate check. The reference points into `answers_`: do not keep it across apply(), which
// replaces that map, nor across a co_await.
const Json& BusinessRecords::answer(const QString& key) const {
    static const Json none;
    const auto it = answers_.find(key);
    return it == answers_.end() || !it->second ? none : *it->second;
}

QString BusinessRecords::root() const {
    return Api::organizationPath(orgId_);
}

QString BusinessRecords::vatStart() const {
    return json::text(answer(QStringLiteral("vat")), "start");
}

// Looks at the type of the raw member, which the string from vatStart() no longer shows. An empty
// string still passes; whether the text is a date is left to beginFiling().
bool BusinessRecords::vatStartIsText() const {
    return json::member(answer(QStringLiteral("vat")), "start").is_string();
}

// ---- loading ---------------------------------------------------------------------------

Task<> BusinessRecords::load(Guard alive) {
    // Taken once, so the paths of one refresh agree on the day even when it runs across midnight.
    const QString today = main::amsterdamToday();
    const QString base = root();
    const QStringList& keys = records::sectionKeys();
    // All nine start at once; none throws, and none touches this screen.
    std::vector<Task<RecordsOutcome>> running;
    running.reserve(size_t(keys.size()));
    for (const QString& key : keys)
        running.push_back(recordsFetch(api_, base + records::sectionPath(key, today)));
    // Collected aside while the screen keeps showing the previous maps; a half finished refresh is
    // never visible.
    Answers answers;
    Failures failures;
    // Waits in key order, not in order of arrival: running[i] belongs to keys[i]. As the requests
    // overlap, three that take 1, 3 and 2 seconds are done after about 3, not 6. Each key ends in
    // exactly one of the two maps.
    for (qsizetype i = 0; i < keys.size(); ++i) {
        RecordsOutcome outcome = co_await std::move(running[size_t(i)]);
        if (outcome.failure)
            failures[keys[i]] = *outcome.failure;
        else
            answers[keys[i]] = std::make_shared<const Json>(std::move(outcome.data));
    }
    // Only the newest refresh of a screen still shown gets this far.
    alive.check();
    apply(std::move(answers), std::move(failures));
}

// Replaces both maps whole, before the two calls that read them. A section that fails now
// therefore loses its earlier answer, and one that succeeds loses its earlier failure.
void BusinessRecords::apply(Answers answers, Failures failures) {
    answers_ = std::move(answers);
    failures_ = std::move(failures);
    rebuild();
    render();
}

// Derives titles, rows and warnings from the stored maps alone, so it can run at any time after
// build(), also before the first answers, when the data of each section is null.
void BusinessRecords::rebuild() {
    for (const RecordsSectionEntry& entry : kRecordsSections) {
        const QString key = QString::fromLatin1(entry.key);
        records::RecordsSection* s = section(key);
        const Json& data = answer(key);
        const auto failed = failures_.find(key);
        const std::optional<QString> failure =
            failed == failures_.end() ? std::nullopt : std::optional<QString>(failed->second);
        QString title = entry.title();
        // With a count of 4, "Sales days ({n})" becomes "Sales days (4)". A failed section shows
        // 0, without consulting titleCount().
        if (entry.counted)
            title.replace(QStringLiteral("{n}"),
                          QString::number(failure ? 0 : records::titleCount(key, data)));
        s->setTitle(title);

        QList<records::Row> rows;
        // Tells setState() whether there is something to show. For lists that means at least one
        // row; for "pnl" and "vat" it means the answer is an object, so a result without rows
        // still counts as content.
        bool content = false;
        if (key == QLatin1String("archive")) {
            rows = records::documentRows(data);
            content = !rows.isEmpty();
        } else if (key == QLatin1String("sales")) {
            rows = records::salesRows(data);
            content = !rows.isEmpty();
        } else if (key == QLatin1String("bank")) {
            rows = records::bankRows(data);
            content = !rows.isEmpty();
            const QStringList reasons = records::blockReasons(data);
            // With two reasons, labels 0 and 1 are shown and label 2 is hidden and emptied. The
            // size test also keeps `reasons[i]` within range.
            for (int i = 0; i < warnings_.size(); ++i) {
                warnings_[i]->setVisible(i < reasons.size());
                warnings_[i]->setText(i < reasons.size() ? records::blockReasonText(reasons[i]) : QString());
            }
        } else if (key == QLatin1String("pnl")) {
            rows = records::resultRows(data);
            content = data.is_object();
        } else if (key == QLatin1String("vat")) {
            if (data.is_object()) {
                // One fixed row, the same whatever the object holds: the section states that the
                // return is a draft and shows no figures from it.
                records::Row draft;
                draft.title = l10n::tr("Concept — nog niet klaar om in te dienen",
                                       "Draft — not ready to file", "مسودة — غير جاهزة للتقديم");
                draft.subtitle = l10n::tr("Bronnen en btw-behandeling moeten nog gecontroleerd worden.",
                                          "Sources and tax treatment still need verification.",
                                          "لا تزال المصادر والمعاملة الضريبية بحاجة إلى تحقق.");
                rows.append(draft);
            }
            content = data.is_object();
        } else {
            // Takes the four keys for invoices and refunds, which is why the key is passed along.
            // A new table entry without a branch of its own lands here too.
            rows = records::openItemRows(key, data);
            content = !rows.isEmpty();
        }
        // `rows` is moved away here, so `content` has to be worked out before this.
        s->setRows(std::move(rows));
        s->setState(failure, content);
    }
}

// ---- texts and state -------------------------------------------------------------------

void BusinessRecords::retext() {
    setTitle(l10n::tr("Mijn administratie", "My records", "سجلاتي"));
    name_->setText(json::text(organization_, "name"));
    demo_->setText(l10n::tr("Privédemo — gebruik alleen voorbeeldgegevens.",
                            "Private demo — use sample data only.",
                            "عرض تجريبي خاص — استخدم بيانات نموذجية فقط."));
    if (partners_) {
        partnersTitle_->setText(l10n::tr("Vennoten", "Partners", "الشركاء"));
        partnersText_->setText(l10n::tr("Aandelen, opnames en kapitaal per vennoot",
                                        "Shares, withdrawals and capital per partner",
                                        "الحصص والمسحوبات ورأس المال لكل شريك"));
        partners_->setAccessibleName(partnersTitle_->text());
    }
    placeArrow();
    openAll_->setText(l10n::tr("Alle documenten openen", "Open all documents", "افتح كل المستندات"));
    bookBank_->setText(l10n::tr("Bankposten boeken", "Book bank entries", "قيد الحركات البنكية"));
    fileGuide_->setText(l10n::tr("Stap voor stap aangeven", "File step by step", "قدّم الإقرار خطوة بخطوة"));
    accuracy_->setText(l10n::tr("AI-nauwkeurigheid", "AI accuracy", "دقة الذكاء الاصطناعي"));
    vatExtra_->setText(
        l10n::tr("ICP, OSS, correcties en KOR", "ICP, OSS, corrections and KOR", "ICP وOSS والتصحيحات وKOR"));
    filedPrevious_->setText(l10n::tr("Ik heb de vorige aangifte ingediend", "I filed the previous return",
                                     "قدّمت الإقرار السابق"));
    // Section titles, row texts and warnings are stored as finished strings in one language, so
    // they have to be made again.
    rebuild();
}

// The arrow is a picture that Qt does not mirror by itself, so it is swapped whenever the layout
// direction changes, which need not coincide with retext().
void BusinessRecords::changeEvent(QEvent* event) {
    Screen::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        placeArrow();
}

// The partners card's arrow points along the reading direction.
void BusinessRecords::placeArrow() {
    if (arrowLabel_)
        arrowLabel_->setPixmap(icons::pixmap(
            layoutDirection() == Qt::RightToLeft ? QStringLiteral("arrow-back") : QStringLiteral("arrow"),
            icons::kBrand, 20));
}

// Sets visibility and enabling from the answers, the role and `filing_`, and changes no text. It
// has to run after each change of one of these, as apply() and setFiling() do.
void BusinessRecords::render() {
    const bool owner = role_ == QLatin1String("OWNER");
    const bool manager = role_ == QLatin1String("MANAGER");
    openAll_->setVisible(records::hasDocuments(answer(QStringLiteral("archive"))));
    bookBank_->setVisible(!records::objectRows(answer(QStringLiteral("bank"))).isEmpty());
    // Filing is for the owner, and only once the VAT answer names a quarter start. A manager sees
    // the accuracy button but neither filing button; other roles see none of the three.
    const bool canFile = owner && vatStartIsText();
    fileGuide_->setVisible(canFile);
    filedPrevious_->setVisible(canFile);
    // One filing at a time: both ways in are off while one runs.
    fileGuide_->setEnabled(!filing_);
    filedPrevious_->setEnabled(!filing_);
    accuracy_->setVisible(owner || manager);
}

// Change `filing_` through here, so that the two filing buttons follow it.
void BusinessRecords::setFiling(bool on) {
    filing_ = on;
    render();
}

// ---- opening other screens -------------------------------------------------------------

FeatureContext BusinessRecords::featureContext() const {
    // `options` and `onDone` stay empty here; openFeature() fills them for each call.
    FeatureContext c;
    c.api = &api_;
    c.organization = organization_;
    c.organizationId = orgId_;
    c.owner = role_ == QLatin1String("OWNER");
    c.demo = json::flag(organization_, "is_demo");
    return c;
}

// Opens one screen at a time: a call made while another is under way returns at once, opens
// nothing and drops its `onDone`. The reload needs both `refreshAfter` and a screen that really
// opened.
Task<> BusinessRecords::openFeature(QString id, QVariantMap options, bool refreshAfter,
                                    std::function<void()> onDone) {
    if (opening_)
        co_return;
    opening_ = true;
    // Made before the wait, because this screen can be destroyed during it. After the wait no
    // member may be touched until the guard has been asked, and that includes clearing `opening_`.
    const Guard alive(this);
    FeatureContext c = featureContext();
    c.options = std::move(options);
    c.onDone = std::move(onDone);
    const bool opened = co_await features::open(this, id, c);
    if (!alive.ok())
        co_return;
    opening_ = false;
    if (opened && refreshAfter)
        reload();
}

// Rows of other kinds do nothing when chosen.
void BusinessRecords::chooseRow(const records::Row& row) {
    if (row.kind == records::Row::Kind::group) {
        openFeature(QStringLiteral("documents"), {{QStringLiteral("group"), row.group}});
    } else if (row.kind == records::Row::Kind::document) {
        // The options are a QVariantMap, so the document travels as JSON text.
        openFeature(QStringLiteral("documentViewer"),
                    {{QStringLiteral("document"), QString::fromUtf8(json::dump(row.document))}});
    }
}

// ---- the VAT filing --------------------------------------------------------------------

// Starts a filing action for the quarter starting on `quarterStart`: its
// previous quarter's last day, or nothing (and nothing starts) while another
// filing runs or when `quarterStart` is not a date.
std::optional<QString> BusinessRecords::beginFiling(const QString& quarterStart) {
    // Tested first, so a second start during a filing is dropped silently, while a bad date is
    // reported to the user.
    if (filing_)
        return std::nullopt;
    // For a quarter starting on 1 April this is 31 March: the return being filed is the one before
    // the current quarter.
    const std::optional<QString> day = records::previousQuarterDay(quarterStart);
    if (!day) {
        say(this, [] {
            return l10n::tr("Het begin van het btw-kwartaal is geen datum; er is niets vastgelegd.",
                            "The start of the VAT quarter is not a date; nothing was recorded.",
                            "بداية ربع ضريبة القيمة المضافة ليست تاريخًا؛ لم يُسجَّل شيء.");
        });
        return std::nullopt;
    }
    // Set before the caller starts its request, so a second click finds it already on.
    setFiling(true);
    return day;
}

// Shared by both filing actions. Their bodies can leave early, through a failed request or a
// co_return, without clearing `filing_` themselves; they leave that to `done`.
ActionUi BusinessRecords::filingUi() {
    ActionUi more;
    more.done = [this] { setFiling(false); };
    return more;
}

void BusinessRecords::openGuide(const QString& quarterStart) {
    const std::optional<QString> day = beginFiling(quarterStart);
    if (!day)
        return;
    const QString path = root() + QStringLiteral("/vat/") + Api::segment(*day);
    // `path` and `quarterStart` are captured by value, since the body goes on after openGuide()
    // has returned and its reference parameter may be gone.
    auto body = [this, path, quarterStart](Guard) -> Task<> {
        const Json vatReturn = co_await api_.request(path);
        // The guide's "I submitted the return" records the filing, after the
        // guide has closed; this action has ended by then.
        setFiling(false);
        // Not awaited, so this action ends while the guide is still open. The callback gets the
        // quarter's start rather than `day`, because recordFiling() derives the day itself. No
        // refresh is asked for: recordFiling() reloads once something has been recorded.
        openFeature(QStringLiteral("vatFilingGuide"),
                    {{QStringLiteral("vatReturn"), QString::fromUtf8(json::dump(vatReturn))}}, false,
                    whileAlive(this, [this, quarterStart] { recordFiling(quarterStart); }));
    };
    start(std::move(body), {}, filingUi());
}

void BusinessRecords::recordFiling(const QString& quarterStart) {
    const std::optional<QString> day = beginFiling(quarterStart);
    if (!day)
        return;
    const QString base = root();
    auto body = [this, base, day = *day](Guard) -> Task<> {
        // Fetched anew even when the guide has just loaded the same return, so the status tested
        // next is the current one.
        const Json vatReturn = co_await api_.request(base + QStringLiteral("/vat/") + Api::segment(day));
        if (json::text(vatReturn, "status") == QLatin1String("FILED")) {
            say(this, [] {
                return l10n::tr("Deze aangifte is al vastgelegd.", "This return is already recorded.",
                                "هذا الإقرار مسجّل بالفعل.");
            });
            co_return;
        }
        // Waits for the user. No value means no reference was given, and the action ends with
        // nothing posted.
        const std::optional<QString> reference = co_await records::askFilingReference(this, vatReturn);
        if (!reference)
            co_return;
        // `date` is the last day of the period being filed, not today. The confirmation can be a
        // constant because this point is reached only after a reference was given.
        const Json filing{
            {"date", json::utf8(day)}, {"reference", json::utf8(*reference)}, {"confirmSubmitted", true}};
        // A failure throws out of the body here, so the message that the period is closed appears
        // only after the request succeeded.
        co_await api_.request(base + QStringLiteral("/vat-filings"), QStringLiteral("POST"), filing);
        say(this, [] {
            return l10n::tr("Vastgelegd. De periode is afgesloten.", "Recorded. The period is closed.",
                            "تم التسجيل. أُغلقت الفترة.");
        });
        setFiling(false);
        // Fetches the sections again, so that the VAT status and vatStart() come from answers
        // given after the filing.
        co_await reload();
    };
    start(std::move(body), {}, filingUi());
}

} // namespace kwantel
