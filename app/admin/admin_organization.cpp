/*
 * Lets an operator review one customer organization: look at its evidence, approve it or ask for
 * it again, record its register details, activate it or delete it. The state is the JSON object
 * o_, which render() translates into marks, texts and enabled buttons. The actions build a request
 * and send it through run() or, when input is needed, through runForm(); both then reload, and
 * load() replaces o_ with the fresh entry or closes the screen when the organization is no longer
 * listed. Viewing a document goes its own way, with its own busy set, because it changes nothing
 * on the service.
 */
#include "admin/admin_organization.h"

#include "admin/admin_form.h"
#include "admin/admin_texts.h"
#include "core/api.h"
#include "core/bidi.h"
#include "core/errors.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/safe_save.h"
#include "core/widgets.h"
#include "core/worker.h"
#include "documents/document_viewer.h"
#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

namespace kwantel {

namespace {
const QColor kReviewGreen{0x1E, 0x7D, 0x4F};
const QColor kReviewAmber{0xB2, 0x6A, 0x00};

// The three states a review row can show: settled, nothing there yet, and handed in but not
// settled.
enum class Mark { done, open, pending };

// The check mark is drawn from its own image file, while the other two icons are tinted here. The
// switch has no default, so a compiler that checks enums can point out a new Mark without a case;
// open breaks out to the last return.
QPixmap markPixmap(Mark mark) {
    switch (mark) {
    case Mark::done:
        return QIcon(QStringLiteral(":/icons/check.svg")).pixmap(24, 24);
    case Mark::pending:
        return icons::pixmap(QStringLiteral("pending"), kReviewAmber, 24);
    case Mark::open:
        break;
    }
    return icons::pixmap(QStringLiteral("circle"), icons::kMuted, 24);
}

// Used both for the button that offers to save and for the file panel that follows, so the two
// read the same.
QString saveText() {
    return l10n::tr("Opslaan als…", "Save as…", "حفظ باسم…");
}

// A row of the review: a mark, a title with a line under it, and buttons at
// its end.
struct ReviewRow {
    // The pointers are borrowed: the widgets belong to their Qt parents, so a ReviewRow can be
    // copied freely and has nothing to delete.
    QWidget* widget = nullptr;
    QLabel* mark = nullptr;
    QLabel* title = nullptr;
    QLabel* detail = nullptr;
    QHBoxLayout* buttons = nullptr;
};

// The object names are built from the row's own, so rowDpa gets rowDpaMark, rowDpaTitle and
// rowDpaDetail. The detail line starts hidden; a caller with something to say there has to show
// it.
ReviewRow makeReviewRow(QWidget* parent, const QString& name) {
    ReviewRow row;
    row.widget = new QWidget(parent);
    row.widget->setObjectName(name);
    auto* line = new QHBoxLayout(row.widget);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(12);
    row.mark = new QLabel(row.widget);
    row.mark->setObjectName(name + QStringLiteral("Mark"));
    row.mark->setFixedSize(24, 24);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    row.title = textLabel(row.widget, QStringLiteral("rowTitle"), name + QStringLiteral("Title"));
    row.detail = textLabel(row.widget, QStringLiteral("muted"), name + QStringLiteral("Detail"));
    row.detail->hide();
    // Codes and names from the service stay on the leading side in Arabic.
    alignLeading(row.title);
    alignLeading(row.detail);
    texts->addWidget(row.title);
    texts->addWidget(row.detail);
    row.buttons = new QHBoxLayout;
    row.buttons->setSpacing(4);
    line->addWidget(row.mark, 0, Qt::AlignTop);
    line->addLayout(texts, 1);
    line->addLayout(row.buttons);
    return row;
}

// Makes an icon button without text. Its tooltip and accessible name depend on the language and
// are set in retext().
QToolButton* rowButton(QWidget* parent, const QString& name, const QString& icon) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setProperty("role", QStringLiteral("rowAction"));
    b->setIcon(icons::icon(icon, icons::kBrand));
    b->setIconSize({22, 22});
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}
} // namespace

// Holds the widgets that render() and retext() update. They belong to the screen through their Qt
// parents; this struct only points at them.
struct AdminOrganization::Ui {
    struct Evidence {
        // Keys into o_ for the document's status and its id. They point at string literals, which
        // live as long as the program, so handlers can keep the bare pointers.
        const char* statusKey;
        const char* idKey;
        // Holds the title in each language and is called to get the current one, so retext() can
        // set it again after a change of language.
        l10n::Text label;
        ReviewRow row;
        QToolButton* view = nullptr;
        QToolButton* approve = nullptr;
        QToolButton* askAgain = nullptr;
    };

    QLabel* owners = nullptr;
    QLabel* status = nullptr;
    ReviewRow dpa, intake, kvk;
    QLabel* kvkIssues = nullptr;
    QPushButton* record = nullptr;
    QList<Evidence> evidence;
    QPushButton* activate = nullptr;
    QPushButton* remove = nullptr;
    // Documents being fetched: their View button is off meanwhile.
    QSet<QString> viewing;
};

// Builds the widgets once; later changes only set their texts, marks and states. An organization
// that is not a JSON object is replaced by an empty one, so later lookups have an object to work
// on.
AdminOrganization::AdminOrganization(Api& api, Json organization, bool activationEnabled, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api),
      o_(organization.is_object() ? std::move(organization) : Json::object()),
      activationEnabled_(activationEnabled), ui_(std::make_unique<Ui>()) {
    setObjectName(QStringLiteral("adminOrganization"));
    // The organisation comes with the screen; it is fetched only after an action.
    setLoadOnShow(false);
    // The title is the customer's name: on the leading side in every language.
    if (auto* title = findChild<QLabel*>(QStringLiteral("pageTitle")))
        alignLeading(title);
    Ui& ui = *ui_;
    auto* col = column(720);
    auto* card = new Card(this);
    card->setObjectName(QStringLiteral("adminOrganizationCard"));
    QVBoxLayout* lines = card->layout();
    col->addWidget(card);

    ui.owners = textLabel(card, QStringLiteral("muted"), QStringLiteral("orgOwners"));
    alignLeading(ui.owners);
    lines->addWidget(ui.owners);
    ui.status = textLabel(card, QStringLiteral("rowTitleStrong"), QStringLiteral("orgStatus"));
    lines->addWidget(ui.status);
    auto* divider = new QFrame(card);
    divider->setFrameShape(QFrame::HLine);
    divider->setProperty("role", "divider");
    lines->addWidget(divider);

    ui.dpa = makeReviewRow(card, QStringLiteral("rowDpa"));
    lines->addWidget(ui.dpa.widget);
    ui.intake = makeReviewRow(card, QStringLiteral("rowIntake"));
    lines->addWidget(ui.intake.widget);

    ui.kvk = makeReviewRow(card, QStringLiteral("rowKvk"));
    // The register row has no separate label for its problems: its detail line is reused under a
    // second name and styled as an error.
    ui.kvkIssues = ui.kvk.detail;
    ui.kvkIssues->setProperty("role", QStringLiteral("error"));
    ui.record = new QPushButton(card);
    ui.record->setObjectName(QStringLiteral("recordKvk"));
    ui.record->setProperty("role", QStringLiteral("text"));
    ui.kvk.buttons->addWidget(ui.record, 0, Qt::AlignVCenter);
    lines->addWidget(ui.kvk.widget);
    connect(ui.record, &QPushButton::clicked, this, [this] { recordRegistry(); });

    // Each entry gives the status key, the id key and the label; the row is left empty and filled
    // in by the loop below. A further kind of document needs only another entry here.
    ui.evidence = {
        {"kvk_extract", "kvk_extract_id", {"KvK-uittreksel", "KVK extract", "مستخرج السجل التجاري"}, {}},
        {"vat_letter",
         "vat_letter_id",
         {"Brief btw-tijdvak", "VAT period letter", "خطاب فترة ضريبة القيمة المضافة"},
         {}},
    };
    // Goes by reference, so the row and buttons land in the stored entries that render() and
    // retext() walk later.
    for (Ui::Evidence& e : ui.evidence) {
        const QString name = QStringLiteral("evidence-") + QLatin1String(e.statusKey);
        e.row = makeReviewRow(card, name);
        e.view = rowButton(card, name + QStringLiteral("-view"), QStringLiteral("eye"));
        e.approve = rowButton(card, name + QStringLiteral("-approve"), QStringLiteral("check"));
        e.askAgain = rowButton(card, name + QStringLiteral("-ask"), QStringLiteral("replay"));
        for (QToolButton* b : {e.view, e.approve, e.askAgain})
            e.row.buttons->addWidget(b, 0, Qt::AlignVCenter);
        lines->addWidget(e.row.widget);
        // The handlers copy the key and the label and look the id up in o_ at the moment of the
        // click. After a reload has replaced o_, they therefore act on the document that is
        // current then.
        const char* idKey = e.idKey;
        const l10n::Text label = e.label;
        connect(e.view, &QToolButton::clicked, this,
                [this, idKey, label] { viewEvidence(json::display(json::member(o_, idKey)), label()); });
        connect(e.approve, &QToolButton::clicked, this,
                [this, idKey] { approve(json::display(json::member(o_, idKey))); });
        connect(e.askAgain, &QToolButton::clicked, this,
                [this, idKey] { askAgain(json::display(json::member(o_, idKey))); });
    }

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    ui.activate = primaryButton(this, QStringLiteral("activateOrganization"));
    ui.activate->setIcon(icons::icon(QStringLiteral("verified"), icons::kOnDark));
    ui.remove = new QPushButton(this);
    ui.remove->setObjectName(QStringLiteral("deleteOrganization"));
    ui.remove->setProperty("role", QStringLiteral("danger"));
    ui.remove->setIcon(icons::icon(QStringLiteral("delete"), icons::kError));
    actions->addWidget(ui.activate);
    actions->addWidget(ui.remove);
    actions->addStretch(1);
    col->addLayout(actions);
    connect(ui.activate, &QPushButton::clicked, this, [this] { activate(); });
    connect(ui.remove, &QPushButton::clicked, this, [this] { purge(); });

    ready();
}

// Defined here because Ui is complete only in this file, and the unique_ptr needs the full type to
// delete it.
AdminOrganization::~AdminOrganization() = default;

// Gives the service path of this organization followed by below, or an empty string when it has no
// id. Callers test for the empty result and send nothing, so a request cannot go out with the id
// missing from the middle of its path.
QString AdminOrganization::path(const QString& below) const {
    const QString id = json::display(json::member(o_, "id"));
    if (id.isEmpty())
        return {};
    return QStringLiteral("/admin/organizations/") + Api::segment(id) + below;
}

// Sets the texts that depend only on the language. Those that also depend on the organization,
// such as the label of the activate button, are set in render().
void AdminOrganization::retext() {
    Ui& ui = *ui_;
    ui.dpa.title->setText(l10n::tr("Verwerkersovereenkomst geaccepteerd", "Processing agreement accepted",
                                   "تم قبول اتفاقية معالجة البيانات"));
    ui.intake.title->setText(l10n::tr("Bedrijfsvragen", "Business questions", "أسئلة النشاط التجاري"));
    ui.record->setText(l10n::tr("Vastleggen", "Record", "تسجيل"));
    for (Ui::Evidence& e : ui.evidence) {
        e.row.title->setText(e.label());
        e.view->setToolTip(l10n::tr("Bekijken", "View", "عرض"));
        e.approve->setToolTip(l10n::tr("Goedkeuren", "Approve", "موافقة"));
        e.askAgain->setToolTip(l10n::tr("Opnieuw vragen", "Ask again", "اطلب مرة أخرى"));
        // The buttons show only an icon, so a screen reader gets the document and the action
        // together, for example "KVK extract: View".
        for (QToolButton* b : {e.view, e.approve, e.askAgain})
            b->setAccessibleName(e.label() + QStringLiteral(": ") + b->toolTip());
    }
    ui.remove->setText(
        l10n::tr("Account en gegevens verwijderen", "Delete account and data", "حذف الحساب والبيانات"));
}

// Derives everything shown from o_, busy(), the viewing set and the activation flag, and keeps no
// state of its own. It can thus be called again whenever one of those changes.
void AdminOrganization::render() {
    Ui& ui = *ui_;
    const Json& o = o_;
    const bool active = json::member(o, "activation_status") == Json("ACTIVE");
    setTitle(json::display(json::member(o, "name")));
    ui.owners->setText(admin::ownersText(o) + QStringLiteral(" · ") +
                       json::display(json::member(o, "legal_form")));
    ui.status->setText(admin::statusLabel(json::member(o, "activation_status")));

    ui.dpa.mark->setPixmap(markPixmap(json::member(o, "dpa") == Json(true) ? Mark::done : Mark::open));
    ui.intake.mark->setPixmap(markPixmap(json::member(o, "intake") == Json(true) ? Mark::done : Mark::open));

    const Json& number = json::member(o, "kvk_number");
    const bool hasNumber = !number.is_null();
    QStringList issues;
    for (const Json& issue : json::list(o, "kvk_issues"))
        issues << json::display(issue);
    ui.kvk.title->setText(QStringLiteral("KVK ") +
                          (hasNumber ? main::isolateLtr(json::display(number)) : QStringLiteral("—")));
    ui.kvkIssues->setText(issues.join(QStringLiteral(", ")));
    ui.kvkIssues->setVisible(!issues.isEmpty());
    // A number alone is not enough: the row counts as done only when the service lists no issues
    // with it.
    ui.kvk.mark->setPixmap(markPixmap(hasNumber && issues.isEmpty() ? Mark::done : Mark::open));
    // Register details can be recorded, and recorded again, until the organization is active.
    ui.record->setVisible(!active);
    ui.record->setEnabled(!busy());

    for (Ui::Evidence& e : ui.evidence) {
        const Json& status = json::member(o, e.statusKey);
        const QString id = json::display(json::member(o, e.idKey));
        // A null status means that nothing was handed in. VERIFIED gives the done mark; another
        // status, NEEDS_REPLACEMENT for example, gives the pending mark and is shown as the
        // service wrote it.
        const bool uploaded = !status.is_null();
        const QString statusText = json::display(status);
        e.row.mark->setPixmap(markPixmap(statusText == QLatin1String("VERIFIED") ? Mark::done
                                         : uploaded                              ? Mark::pending
                                                                                 : Mark::open));
        e.row.detail->setText(uploaded ? statusText
                                       : l10n::tr("Niet geüpload", "Not uploaded", "لم يتم الرفع"));
        e.row.detail->show();
        // Approving and asking again are offered only while a document awaits a decision. Once it
        // is verified or a replacement was asked for, only View remains.
        const bool unverified = statusText == QLatin1String("UNVERIFIED");
        e.view->setVisible(!id.isEmpty());
        // Goes by this document's own download, so one that is being fetched does not hold back
        // the others.
        e.view->setEnabled(!ui.viewing.contains(id));
        e.approve->setVisible(!id.isEmpty() && unverified);
        e.askAgain->setVisible(!id.isEmpty() && unverified);
        e.approve->setEnabled(!busy());
        e.askAgain->setEnabled(!busy());
    }

    ui.activate->setVisible(!active);
    ui.activate->setText(activationEnabled_
                             ? l10n::tr("Activeren", "Activate", "تفعيل")
                             : l10n::tr("Activeren staat uit op de server", "Activation is off on the server",
                                        "التفعيل متوقف على الخادم"));
    // Three conditions meet here: no action is running, the server allows activation, and a
    // register check has been recorded, since its id is sent along. activate() tests the same
    // three.
    ui.activate->setEnabled(!busy() && activationEnabled_ && !json::member(o, "kvk_check_id").is_null());
    ui.remove->setEnabled(!busy());
}

// Fetches the whole list and picks out this organization by id. Both run() and runForm() come
// through here after a success, so a completed deletion also ends at the close() below.
Task<> AdminOrganization::load(Guard) {
    const Json list = co_await api_.request(QStringLiteral("/admin/organizations"));
    if (!list.is_array())
        throw json::formatError();
    // Read from the old o_ before the loop, because o_ is overwritten once the entry is found.
    const QString id = json::display(json::member(o_, "id"));
    for (const Json& entry : list) {
        if (entry.is_object() && json::display(json::member(entry, "id")) == id) {
            o_ = entry;
            render();
            co_return;
        }
    }
    // No longer listed (deleted): the review has nothing left to show.
    close();
}

// Sends an action that needs no input. The reload is part of the action itself, so it is still
// covered by act() while the fresh state is being fetched. Gives false without sending when there
// is no id or another action is running.
Task<bool> AdminOrganization::run(QString below, Json body, QString success) {
    const QString target = path(below);
    if (target.isEmpty() || busy())
        co_return false;
    // The action gets its own copies of the path, body and message, since it runs across waits.
    auto action = [this, target, body, success](Guard) -> Task<> {
        co_await api_.request(target, QStringLiteral("POST"), body);
        say(this, success);
        co_await reload();
    };
    co_return co_await act(std::move(action));
}

// Runs a form whose answers become the body of a POST. body reshapes the answers into what the
// service expects, and the form stays open until the service has accepted them. Gives true only
// when that happened and the screen still exists.
Task<bool> AdminOrganization::runForm(QPointer<admin::FormDialog> form, QString below,
                                      std::function<Json(Json)> body, QString success) {
    const QString target = path(below);
    if (target.isEmpty() || busy()) {
        // This function takes over the form. A form that is never run does not get to delete
        // itself on closing, so it is deleted here.
        form->deleteLater();
        co_return false;
    }
    // The screen can be closed while the form is open, so the guard is taken before the wait and
    // asked after it, before say() and reload() use the screen.
    const Guard alive(this);
    const QPointer<admin::FormDialog> open(form);
    // Called by submit() once the required fields are filled. It is no coroutine itself: it builds
    // the request and returns the task of act(), whose true or false decides whether the form
    // closes.
    std::function<Task<bool>(Json)> send = [this, open, target, body](Json answers) -> Task<bool> {
        ActionUi more;
        // A refusal shows in the form, which keeps what was typed.
        more.error = [open](const QString& text) {
            if (open)
                open->showError(text);
        };
        const Json payload = body(std::move(answers));
        auto request = [this, target, payload](Guard) -> Task<> {
            co_await api_.request(target, QStringLiteral("POST"), payload);
        };
        // Left empty because the form switches off its own inputs and buttons through
        // setWorking().
        QList<QPointer<QWidget>> disable;
        return act(std::move(request), std::move(disable), std::move(more));
    };
    const bool sent = co_await admin::submit(form, std::move(send));
    if (!sent || !alive.ok())
        co_return false;
    // Reached only after the form has closed. The message comes before the reload, which may close
    // the screen after a deletion.
    say(this, success);
    co_await reload();
    co_return true;
}

// Sends the VERIFIED decision straight away, without a form. After the reload the row shows the
// status the service gives back.
Task<bool> AdminOrganization::approve(QString evidenceId) {
    if (evidenceId.isEmpty() || busy())
        co_return false;
    Json body = Json::object();
    body["decision"] = "VERIFIED";
    co_return co_await run(QStringLiteral("/evidence/") + Api::segment(evidenceId), body,
                           l10n::tr("Goedgekeurd", "Approved", "تمت الموافقة"));
}

// Uses the same address as approve() with a different decision. The note is required, so the
// request cannot go out without an explanation of what has to be replaced.
Task<bool> AdminOrganization::askAgain(QString evidenceId) {
    if (evidenceId.isEmpty() || busy())
        co_return false;
    QList<admin::FormField> fields;
    fields.append(
        {.key = QStringLiteral("note"), .label = l10n::tr("Notitie", "Note", "ملاحظة"), .required = true});
    auto* form =
        new admin::FormDialog(this, QStringLiteral("askAgainDialog"),
                              l10n::tr("Wat moet de klant vervangen?", "What should the customer replace?",
                                       "ما الذي يجب على العميل استبداله؟"),
                              fields, l10n::tr("Opslaan", "Save", "حفظ"));
    // The form's answers hold only the note; the decision is added here. at() finds it because
    // answers() writes an entry for each field, and this form has one with the key "note".
    std::function<Json(Json)> body = [](Json answers) {
        Json out = Json::object();
        out["decision"] = "NEEDS_REPLACEMENT";
        out["note"] = answers.at("note");
        return out;
    };
    co_return co_await runForm(form, QStringLiteral("/evidence/") + Api::segment(evidenceId), std::move(body),
                               l10n::tr("Gevraagd", "Requested", "تم الطلب"));
}

// Records what the operator found in the trade register. The field keys kvkNumber, name, legalForm
// and note are the keys of the request body, so renaming one here changes what is sent.
Task<bool> AdminOrganization::recordRegistry() {
    if (busy())
        co_return false;
    QList<admin::FormField> fields;
    fields.append({.key = QStringLiteral("kvkNumber"),
                   .label = l10n::tr("KvK-nummer", "KVK number", "رقم السجل التجاري"),
                   .required = true});
    fields.append({.key = QStringLiteral("name"),
                   .label = l10n::tr("Naam in het register", "Name in the register", "الاسم في السجل"),
                   .required = true});
    // The first code is preselected, so VOF is sent unless the operator picks another.
    fields.append(
        {QStringLiteral("legalForm"),
         l10n::tr("Rechtsvorm in het register", "Legal form in the register", "الشكل القانوني في السجل"),
         admin::codes({QStringLiteral("VOF"), QStringLiteral("EENMANSZAAK"), QStringLiteral("OTHER")})});
    fields.append({.key = QStringLiteral("note"),
                   .label = l10n::tr("Hoe gecontroleerd? (bijv. gezocht in het online KvK-register)",
                                     "How was this checked? (e.g. searched the online KVK register)",
                                     "كيف تم التحقق؟ (مثلاً بالبحث في سجل الغرفة التجارية على الإنترنت)"),
                   .required = true});
    auto* form = new admin::FormDialog(
        this, QStringLiteral("registryDialog"),
        l10n::tr("KvK-gegevens vastleggen", "Record KVK details", "تسجيل بيانات السجل التجاري"), fields,
        l10n::tr("Opslaan", "Save", "حفظ"));
    // The answers already have the shape of the request and pass through unchanged.
    std::function<Json(Json)> body = [](Json answers) { return answers; };
    co_return co_await runForm(form, QStringLiteral("/registry"), std::move(body),
                               l10n::tr("Vastgelegd", "Recorded", "تم التسجيل"));
}

Task<bool> AdminOrganization::activate() {
    // Repeats the conditions of the button, so a call that does not come from a click is held to
    // them as well. They are tested before the form is made, and nothing has to be cleaned up on
    // this exit.
    if (busy() || !activationEnabled_ || json::member(o_, "kvk_check_id").is_null())
        co_return false;
    QList<admin::FormField> fields;
    // The three drop-downs start at their first codes: FACTUUR, QUARTER and VAT_PERIOD_LETTER.
    // Only the identity note has to be typed.
    fields.append({QStringLiteral("vatSystem"),
                   l10n::tr("Btw-stelsel", "VAT system", "نظام ضريبة القيمة المضافة"),
                   admin::codes({QStringLiteral("FACTUUR"), QStringLiteral("KAS")})});
    fields.append(
        {QStringLiteral("vatPeriod"), l10n::tr("Aangiftetijdvak", "Return period", "فترة الإقرار"),
         admin::codes({QStringLiteral("QUARTER"), QStringLiteral("MONTH"), QStringLiteral("YEAR")})});
    fields.append(
        {QStringLiteral("vatPeriodSource"), l10n::tr("Bron van het tijdvak", "Period source", "مصدر الفترة"),
         admin::codes({QStringLiteral("VAT_PERIOD_LETTER"), QStringLiteral("TAX_OFFICE_CONFIRMATION")})});
    fields.append({.key = QStringLiteral("identityNote"),
                   .label = l10n::tr("Hoe is de eigenaar gecontroleerd?", "How was the owner checked?",
                                     "كيف تم التحقق من المالك؟"),
                   .required = true});
    auto* form =
        new admin::FormDialog(this, QStringLiteral("activateDialog"),
                              l10n::tr("Bedrijf activeren", "Activate business", "تفعيل النشاط التجاري"),
                              fields, l10n::tr("Opslaan", "Save", "حفظ"));
    // Read when the form opens and kept by value, so the request names the register check that was
    // current at that moment, even if o_ is replaced while the form is open.
    const std::string checkId = json::utf8(json::display(json::member(o_, "kvk_check_id")));
    std::function<Json(Json)> body = [checkId](Json answers) {
        answers["checkId"] = checkId;
        return answers;
    };
    co_return co_await runForm(form, QStringLiteral("/activate"), std::move(body),
                               l10n::tr("Geactiveerd", "Activated", "تم التفعيل"));
}

// Asks for the organization's name before the deletion request is sent. The form itself checks
// only that something was typed; the text goes along as confirmName.
Task<bool> AdminOrganization::purge() {
    if (busy())
        co_return false;
    const QString name = json::display(json::member(o_, "name"));
    // The name may run in another direction than the sentence around it. Isolating it keeps its
    // characters from reordering the text of the label and the note.
    const QString isolated = bidi::isolate(name);
    QList<admin::FormField> fields;
    fields.append(
        {.key = QStringLiteral("confirmName"),
         .label = l10n::tr("Typ de exacte naam: ", "Type the exact name: ", "اكتب الاسم بالضبط: ") + isolated,
         .required = true});
    auto* form = new admin::FormDialog(
        this, QStringLiteral("purgeDialog"),
        l10n::tr("Alles definitief verwijderen", "Delete everything permanently", "حذف كل شيء نهائياً"),
        fields, l10n::tr("Verwijderen", "Delete", "حذف"));
    // The dialog names the organisation before anything is deleted.
    form->setNote(
        l10n::tr("%1 wordt met het account en alle gegevens definitief verwijderd. Dit kan niet "
                 "ongedaan worden gemaakt.",
                 "%1 is deleted for good, with its account and all its data. This cannot be undone.",
                 "سيُحذف %1 نهائياً مع حسابه وكل بياناته. لا يمكن التراجع عن ذلك.")
            .arg(isolated),
        QStringLiteral("error"));
    form->confirmButton()->setProperty("role", QStringLiteral("danger"));
    std::function<Json(Json)> body = [](Json answers) { return answers; };
    co_return co_await runForm(form, QStringLiteral("/purge"), std::move(body),
                               l10n::tr("Verwijderd", "Deleted", "تم الحذف"));
}

// Fetches a document into a private folder and decides by its content what happens next. A PDF or
// image opens in the viewer, and other content is only offered for saving. Gives false without a
// download when an id is missing or the same document is already being fetched.
Task<bool> AdminOrganization::viewEvidence(QString evidenceId, QString title) {
    const QString target = path(QStringLiteral("/evidence/") + Api::segment(evidenceId));
    if (evidenceId.isEmpty() || target.isEmpty() || ui_->viewing.contains(evidenceId))
        co_return false;
    // Not the screen's busy state: a document can be looked at while an
    // action runs; only its own View button waits.
    ActionUi ui;
    // Called with true at the start and false at the end. It keeps the id in the viewing set in
    // between, and render() turns that into the state of the View button.
    ui.busy = [this, evidenceId](bool on) {
        if (on)
            ui_->viewing.insert(evidenceId);
        else
            ui_->viewing.remove(evidenceId);
        render();
    };
    auto body = [this, target, title](Guard) -> Task<> {
        // Streamed into a folder of its own in the private folder, whatever
        // its size (within the download limit).
        const Api::PrivateFile file = co_await api_.downloadPrivate(target, main::safeFileName(QString()));
        const QString folder = QFileInfo(file.path).absolutePath();
        // The type comes from the first bytes of the file, not from a name or a type that the
        // service states. An empty result means that no known signature was found.
        const QString type = main::signatureType(files::head(file.path));
        if (!type.isEmpty()) {
            Navigator* navigator = Navigator::of(this);
            if (!navigator) {
                // With no navigator there is nowhere to show the document, so its folder is
                // removed before leaving.
                QDir(folder).removeRecursively();
                co_return;
            }
            DocumentRef ref;
            ref.mime = type;
            ref.title = title;
            // PDF and PNG are matched by name, and the other types recognized by the signature get
            // .jpg. A new type in signatureType would need its own case here.
            const char* extension = type == QLatin1String("application/pdf") ? ".pdf"
                                    : type == QLatin1String("image/png")     ? ".png"
                                                                             : ".jpg";
            ref.fileName = QStringLiteral("document") + QLatin1String(extension);
            // Named as it is offered on, should the viewer hand it to another program.
            const QString named = folder + QLatin1Char('/') + ref.fileName;
            // If the rename fails, the file still exists under its first name and is shown from
            // there. The folder is left in place on this path, because the viewer is given the
            // file inside it.
            const QString shown = QFile::rename(file.path, named) ? named : file.path;
            navigator->show(new DocumentViewer(api_, ref, DocumentViewer::LocalFile{shown}));
            co_return;
        }
        // Not a PDF or image: the file is never shown or handed to another
        // program; it can only be saved. It goes from the private folder
        // once that is decided.
        struct Removed {
            QString folder;
            ~Removed() { QDir(folder).removeRecursively(); }
        } removed{folder};
        QList<dialogs::Choice> choices;
        // The second value is what the choice answers with, false for Cancel and true for saving.
        // A dismissed dialog gives no value at all, and the test below treats that like Cancel.
        choices.append({l10n::tr("Annuleren", "Cancel", "إلغاء"), false, false});
        choices.append({saveText(), true, true});
        const std::optional<QVariant> answer = co_await dialogs::choose(
            this, l10n::tr("Geen PDF of afbeelding", "Not a PDF or image", "ليس ملف PDF أو صورة"),
            l10n::tr(
                "Dit bestand wordt niet getoond, omdat het geen PDF of afbeelding is. U kunt het opslaan.",
                "This file is not shown because it is not a PDF or image. You can save it.",
                "لا يُعرض هذا الملف لأنه ليس ملف PDF أو صورة. يمكنك حفظه."),
            choices, true, QStringLiteral("untrustedFileDialog"));
        if (!answer || !answer->toBool())
            co_return;
        const std::optional<QString> location = co_await platform::registry().filePanels().saveLocation(
            saveText(), main::safeFileName(QString()), QStringList());
        if (!location)
            co_return;
        // Takes both paths by value, because it runs on a worker while this coroutine waits. The
        // wait also matters for the folder: removed deletes it only after the copy has finished.
        auto copy = [from = file.path, to = *location] { return files::copyFileSafely(from, to); };
        const bool saved = co_await onWorker(std::move(copy));
        // Thrown inside the action, so a failed copy is treated like other failures of it and the
        // "Saved" message is not reached.
        if (!saved)
            throw Failure(files::notSavedText());
        say(this, l10n::tr("Opgeslagen", "Saved", "تم الحفظ"));
    };
    co_return co_await runAction(this, std::move(ui), std::move(body));
}

} // namespace kwantel
