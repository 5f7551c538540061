/*
 * Takes an employee's contract from draft to signature: it shows the state and the text, sends,
 * withdraws or shares the contract, and edits its terms. ContractPage keeps the service's last
 * contract in contract_ and rebuilds its area from it. That contract comes in through fetch(), or
 * in edit() from the page for the terms, which closes with the saved contract as JSON text.
 * Actions run through act() with the buttons of ui_->actions, a list that build() refills each
 * time. ContractTermsPage works on its own copy and sends the terms in one request from save().
 */
#include "staff/contracts.h"

#include "core/api.h"
#include "core/bidi.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/money.h"
#include "core/widgets.h"
#include "documents/shared.h"
#include "staff/portal_links.h"
#include "staff/staff_flows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <map>

namespace kwantel {

using staff_flows::monthsText;
using staff_flows::staffError;

// For Sam Vos and a signed contract, safeFileName() receives "arbeidsovereenkomst-Sam
// Vos-ondertekend.pdf", and beside it a plain name without the employee. The full name is free
// text, so it is not used as a file name directly.
QString contracts::pdfFileName(const QString& fullName, bool signedContract) {
    return main::safeFileName(QStringLiteral("arbeidsovereenkomst-") + fullName +
                                  (signedContract ? QStringLiteral("-ondertekend") : QString()) +
                                  QStringLiteral(".pdf"),
                              QStringLiteral("arbeidsovereenkomst.pdf"));
}

// Reads the time with milliseconds first and without them second. An empty or unreadable timestamp
// gives an empty string, not an error.
QString contracts::when(const QString& timestamp) {
    QDateTime at = QDateTime::fromString(timestamp, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(timestamp, Qt::ISODate);
    if (!at.isValid())
        return {};
    // Converted before the day is taken, because the day can change with the zone: 22:30 in UTC is
    // 00:30 on the next day where the clock is two hours ahead.
    const QDateTime local = at.toLocalTime();
    return staff_flows::dayText(local.date()) + QLatin1Char(' ') +
           local.time().toString(QStringLiteral("HH:mm"));
}

// --- the rendered contract ----------------------------------------------------------

ContractDocumentView::ContractDocumentView(const Json& document, QWidget* parent) : QFrame(parent) {
    // The document is read during construction only and no reference to it is kept, so a changed
    // contract needs a new view. build() makes one each time.
    setObjectName(QStringLiteral("contractDocument"));
    setProperty("role", "paper");
    // The paper stays left to right when the interface is Arabic; add() fixes the direction and
    // the alignment of each label in the same way.
    setLayoutDirection(Qt::LeftToRight);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* band = new QFrame(this);
    band->setObjectName(QStringLiteral("contractBand"));
    band->setFixedHeight(6);
    outer->addWidget(band);
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(28, 20, 28, 24);
    inner->setSpacing(8);
    outer->addLayout(inner);
    // Appends to the inner layout, so the order of the calls is the order on the paper. An empty
    // text still gets its label.
    const auto add = [this, inner](const QString& text, const QString& role, const QString& name = {}) {
        auto* label = textLabel(this, role, name);
        label->setText(text);
        label->setLayoutDirection(Qt::LeftToRight);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        inner->addWidget(label);
        return label;
    };
    add(json::text(document, "title").toUpper(), QStringLiteral("heading"), QStringLiteral("contractTitle"));
    add(json::text(document, "subtitle"), QStringLiteral("muted"), QStringLiteral("contractSubtitle"));
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setObjectName(QStringLiteral("contractRule"));
    inner->addWidget(rule);
    // Sections and paragraphs keep the order of the document. Their labels share object names, so
    // a name alone does not identify one paragraph.
    for (const Json& section : json::list(document, "sections")) {
        add(json::text(section, "title"), QStringLiteral("strong"), QStringLiteral("contractSectionTitle"));
        for (const Json& paragraph : json::list(section, "paragraphs"))
            add(json::asText(paragraph), QStringLiteral("paragraph"), QStringLiteral("contractParagraph"));
    }
}

// --- the contract page -------------------------------------------------------------

struct ContractPage::Ui {
    // Parent of the widgets that build() makes. It lives as long as the page; only its contents
    // are replaced.
    QWidget* area = nullptr;
    QVBoxLayout* layout = nullptr;
    // A rebuild deletes buttons, possibly while an action that was given them is still running. A
    // QPointer turns null then instead of dangling.
    QList<QPointer<QWidget>> actions;
};

// Sets up the fixed frame only: loading bar, an empty area, error line. The area stays empty until
// load() has fetched a contract and build() has filled it.
ContractPage::ContractPage(Api& api, QString organizationId, Json employee, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), organizationId_(std::move(organizationId)),
      employee_(std::move(employee)), ui_(std::make_unique<Ui>()) {
    setObjectName(QStringLiteral("contractPage"));
    auto* col = column(760);
    col->addWidget(loadingBar());
    errorLine()->setObjectName(QStringLiteral("contractError"));
    ui_->area = new QWidget(this);
    ui_->layout = new QVBoxLayout(ui_->area);
    ui_->layout->setContentsMargins(0, 0, 0, 0);
    ui_->layout->setSpacing(10);
    col->addWidget(ui_->area);
    col->addWidget(errorLine());
    col->addStretch(1);
    enableRefresh();
    ready();
}

ContractPage::~ContractPage() = default;

// below is an ending with its own slash, such as "/send". Without a contract the id in the path
// would be empty, so send(), withdraw() and sharePdf() return early when contract_ has no value.
QString ContractPage::contractPath(const QString& below) const {
    const QString id = contract_ ? json::display(json::member(*contract_, "id")) : QString();
    return Api::organizationPath(organizationId_) + QStringLiteral("/staff/contracts/") + Api::segment(id) +
           below;
}

// Asks for the employee's contract and shows it. With fresh set, the body carries a flag that asks
// for a new contract; otherwise it is an empty object. Failures are thrown, for load() or the
// surrounding action to deal with.
Task<> ContractPage::fetch(bool fresh, Guard) {
    Json body = Json::object();
    if (fresh)
        body["fresh"] = true;
    const QString id = json::display(json::member(employee_, "id"));
    // Stops before the request, as an empty id would leave a gap in the path.
    if (id.isEmpty())
        throw Failure(l10n::tr("Geen medewerker", "No employee", "لا يوجد موظف"));
    Json answer =
        co_await api_.request(Api::organizationPath(organizationId_) + QStringLiteral("/staff/employees/") +
                                  Api::segment(id) + QStringLiteral("/contracts"),
                              QStringLiteral("POST"), body);
    if (!answer.is_object())
        throw Failure(documents::unexpectedAnswer());
    // Reached only with an object, so a failed request or an odd answer leaves the earlier
    // contract in place and on screen.
    contract_ = std::move(answer);
    error_.clear();
    build();
}

Task<> ContractPage::load(Guard guard) {
    co_await fetch(false, guard);
}

// A failed first load shows the worded failure, without "Exception: ".
QString ContractPage::loadFailureText(const std::exception& e) const {
    return staffError(e);
}

// Not a coroutine itself but hands on the task of act(). fresh is captured by value, because the
// parameter is gone once this method has returned.
Task<bool> ContractPage::reloadContract(bool fresh) {
    ActionUi more;
    more.message = [](const std::exception& e) { return staffError(e); };
    return act([this, fresh](Guard alive) -> Task<> { co_await fetch(fresh, alive); }, ui_->actions,
               std::move(more));
}

// The card and the buttons receive their wording when they are made, so a language change rebuilds
// them. Before the first contract build() finds nothing to show and leaves the area empty.
void ContractPage::retext() {
    setTitle(l10n::tr("Arbeidsovereenkomst", "Employment contract", "عقد العمل"));
    build();
}

// Follows busy() only; the contents are the work of build(). The null test is needed because an
// entry can outlive its button.
void ContractPage::render() {
    for (const QPointer<QWidget>& b : ui_->actions)
        if (b)
            b->setEnabled(!busy());
}

namespace {
QPushButton* button(QWidget* parent, const QString& name, const QString& text, const char* role) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setProperty("role", role);
    b->setMinimumHeight(40);
    return b;
}
} // namespace

// Empties the area and fills it again from contract_ and employee_: the status card, the buttons
// for that status, then the document. The status is tested in two chains with different last
// branches: the card falls back to the draft wording, the buttons to starting afresh. A new status
// therefore needs a place in both.
void ContractPage::build() {
    Ui& ui = *ui_;
    clearLayout(ui.layout);
    // Emptied together with the layout, or entries for deleted buttons would pile up with each
    // rebuild.
    ui.actions.clear();
    if (!contract_)
        return;
    // Refers into contract_, so contract_ must not be replaced until this method has ended.
    const Json& c = *contract_;
    const QString status = json::text(c, "status");
    const QString name = json::text(employee_, "full_name");
    // U+2068 and U+2069 isolate the name. A Latin name in an Arabic sentence, or the reverse, then
    // does not change the order of the words around it.
    const QString isolatedName = QChar(0x2068) + name + QChar(0x2069);

    auto* card = new Card(ui.area);
    card->setObjectName(QStringLiteral("contractStatus"));
    QString tone, icon, title, subtitle;
    if (status == QLatin1String("SENT")) {
        tone = QStringLiteral("amber");
        icon = QStringLiteral("send");
        title = l10n::tr("Wacht op handtekening", "Waiting for signature", "بانتظار التوقيع");
        // Reads as "Sent to", the address, a dot and the local time; once viewedAt is filled,
        // another dot and "Opened" follow. The address and the time are isolated, as they run left
        // to right in an Arabic line too.
        subtitle = l10n::tr("Verstuurd naar", "Sent to", "أُرسل إلى") + QLatin1Char(' ') +
                   main::isolateLtrAlways(json::text(c, "sentTo")) + QStringLiteral(" · ") +
                   main::isolateLtr(contracts::when(json::text(c, "sentAt")));
        if (!json::text(c, "viewedAt").isEmpty())
            subtitle += QStringLiteral(" · ") + l10n::tr("Geopend", "Opened", "تم الفتح");
    } else if (status == QLatin1String("SIGNED")) {
        tone = QStringLiteral("green");
        icon = QStringLiteral("verified");
        title = l10n::tr("Ondertekend door %1", "Signed by %1", "وقّعه %1").arg(isolatedName);
        subtitle = main::isolateLtr(contracts::when(json::text(c, "decidedAt")));
    } else if (status == QLatin1String("DECLINED")) {
        tone = QStringLiteral("red");
        icon = QStringLiteral("close");
        // The name goes in through %1 because its place differs: it comes first in Dutch and
        // English and last in Arabic.
        title = l10n::tr("%1 heeft niet getekend", "%1 did not sign", "لم يوقّع %1").arg(isolatedName);
        subtitle =
            l10n::tr("Reden", "Reason", "السبب") + QStringLiteral(": ") + json::text(c, "declineReason");
    } else {
        tone = QStringLiteral("grey");
        icon = QStringLiteral("document");
        title = l10n::tr("Concept: nog niet verstuurd", "Draft: not sent yet", "مسودة: لم تُرسل بعد");
        subtitle = l10n::tr("Bekijk het contract, pas het zo nodig aan en verstuur het ter ondertekening.",
                            "Review the contract, change it if needed, and send it for signature.",
                            "راجع العقد وعدّله إذا لزم الأمر ثم أرسله للتوقيع.");
    }
    card->setProperty("role", "notice");
    card->setProperty("tone", tone);
    auto* top = new QHBoxLayout;
    auto* iconLabel = new QLabel(card);
    iconLabel->setPixmap(icons::pixmap(icon, icons::kBrand, 26));
    top->addWidget(iconLabel, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* titleLabel = textLabel(card, QStringLiteral("heading"), QStringLiteral("contractStatusTitle"));
    titleLabel->setText(title);
    alignLeading(titleLabel);
    auto* subLabel = textLabel(card, QStringLiteral("muted"), QStringLiteral("contractStatusText"));
    subLabel->setText(subtitle);
    alignLeading(subLabel);
    texts->addWidget(titleLabel);
    texts->addWidget(subLabel);
    top->addLayout(texts, 1);
    card->layout()->addLayout(top);
    ui.layout->addWidget(card);

    // Enters the button in the list that render() walks through. A button made without it would
    // stay enabled while an action runs.
    const auto add = [this, &ui](QPushButton* b) {
        ui.actions << b;
        return b;
    };
    // Equal stretch gives both buttons the same share of the width.
    const auto row = [&ui](QWidget* a, QWidget* b) {
        auto* r = new QHBoxLayout;
        r->addWidget(a, 1);
        r->addWidget(b, 1);
        ui.layout->addLayout(r);
    };
    QWidget* area = ui.area;
    // The status decides what is offered. A draft can be sent, edited and shared; a sent contract
    // can be sent again, shared or withdrawn; a signed one can be shared or followed by a new one.
    // In other states, such as declined, a new contract is the only way on.
    if (status == QLatin1String("DRAFT")) {
        auto* s = add(button(area, QStringLiteral("contractSend"),
                             l10n::tr("Versturen ter ondertekening", "Send for signature", "إرسال للتوقيع"),
                             "primary"));
        connect(s, &QPushButton::clicked, this, [this] { send(); });
        ui.layout->addWidget(s);
        auto* e = add(
            button(area, QStringLiteral("contractEdit"), l10n::tr("Aanpassen", "Edit", "تعديل"), "outlined"));
        connect(e, &QPushButton::clicked, this, [this] { edit(); });
        auto* p = add(button(area, QStringLiteral("contractShare"),
                             l10n::tr("PDF delen", "Share PDF", "مشاركة PDF"), "outlined"));
        connect(p, &QPushButton::clicked, this, [this] { sharePdf(); });
        row(e, p);
    } else if (status == QLatin1String("SENT")) {
        auto* s = add(button(area, QStringLiteral("contractSend"),
                             l10n::tr("Opnieuw sturen of link delen", "Resend or share link",
                                      "إعادة الإرسال أو مشاركة الرابط"),
                             "outlined"));
        connect(s, &QPushButton::clicked, this, [this] { send(); });
        ui.layout->addWidget(s);
        auto* p = add(button(area, QStringLiteral("contractShare"),
                             l10n::tr("PDF delen", "Share PDF", "مشاركة PDF"), "outlined"));
        connect(p, &QPushButton::clicked, this, [this] { sharePdf(); });
        auto* w = add(button(area, QStringLiteral("contractWithdraw"),
                             l10n::tr("Intrekken", "Withdraw", "سحب"), "danger-text"));
        connect(w, &QPushButton::clicked, this, [this] { withdraw(); });
        row(p, w);
    } else if (status == QLatin1String("SIGNED")) {
        auto* p = add(button(
            area, QStringLiteral("contractShare"),
            l10n::tr("Getekend contract delen", "Share signed contract", "مشاركة العقد الموقّع"), "outlined"));
        connect(p, &QPushButton::clicked, this, [this] { sharePdf(); });
        ui.layout->addWidget(p);
        auto* n = add(button(area, QStringLiteral("contractFresh"),
                             l10n::tr("Nieuw contract (bijv. na een wijziging)",
                                      "New contract (e.g. after a change)", "عقد جديد (مثلًا بعد تغيير)"),
                             "text"));
        // The true is what sets this apart from a plain reload: fetch() then asks for a new
        // contract instead of the present one.
        connect(n, &QPushButton::clicked, this, [this] { reloadContract(true); });
        ui.layout->addWidget(n);
    } else {
        auto* n = add(
            button(area, QStringLiteral("contractFresh"),
                   l10n::tr("Aanpassen en opnieuw versturen", "Change and send again", "تعديل وإرسال مجددًا"),
                   "primary"));
        connect(n, &QPushButton::clicked, this, [this] { reloadContract(true); });
        ui.layout->addWidget(n);
    }
    const Json& document = json::member(c, "document");
    // A contract without a document still shows its card and buttons.
    if (document.is_object())
        ui.layout->addWidget(new ContractDocumentView(document, area));
    // New buttons start enabled. When fetch() rebuilds the page within an action, this call gives
    // them the busy state.
    render();
}

// Asks for the address and the language, posts them, reads the contract again and shows the link.
// alive is made before the first wait, since the page can be closed while the dialog is open; it
// is tested before a member is used again.
Task<> ContractPage::send() {
    if (!contract_)
        co_return;
    const Guard alive(this);
    const QString name = json::text(employee_, "full_name");
    const auto asked = co_await portal_links::askEmailAndLanguage(
        this, json::text(*contract_, "employeeEmail"),
        l10n::tr("Versturen ter ondertekening", "Send for signature", "إرسال للتوقيع"),
        l10n::tr("%1 leest het contract op de telefoon en tekent online, of zegt waarom niet.",
                 "%1 reads the contract on the phone and signs online, or says why not.",
                 "يقرأ %1 العقد على الهاتف ويوقّع عبر الإنترنت، أو يذكر سبب الرفض.")
            .arg(QChar(0x2068) + name + QChar(0x2069)));
    if (!asked || !alive.ok())
        co_return;
    Json body = Json::object();
    body["email"] = json::utf8(asked->first);
    body["lang"] = json::utf8(l10n::currentName());
    body["employeeLang"] = json::utf8(asked->second);
    // Worked out before the action starts, so the request concerns the contract that was on screen
    // when the user agreed.
    const QString path = contractPath(QStringLiteral("/send"));
    ActionUi more;
    more.message = [](const std::exception& e) { return staffError(e); };
    const auto run = [this, body, path, name](Guard guard) -> Task<> {
        const Json answer = co_await api_.request(path, QStringLiteral("POST"), body);
        // The link is shown from the send answer even when the reload after it fails.
        QString reloadFailure;
        try {
            co_await fetch(false, guard);
        } catch (const Abandoned&) {
            // Passed on instead of being kept as text: this ends the action at once, and the link
            // dialog, which needs this page as its context, is not opened.
            throw;
        } catch (const std::exception& e) {
            reloadFailure = staffError(e);
        }
        co_await portal_links::showLinkResult(this, answer, name);
        // Thrown only after the link dialog has closed. The user gets the link first, and act()
        // still learns that the reload failed and can report it.
        if (!reloadFailure.isEmpty())
            throw Failure(reloadFailure);
    };
    co_await act(run, ui_->actions, std::move(more));
}

namespace {
// The value in each choice is what withdraw() reads back with toBool(): false for Cancel and true
// for Withdraw.
QList<dialogs::Choice> withdrawChoices() {
    return {{l10n::tr("Annuleren", "Cancel", "إلغاء"), false},
            {l10n::tr("Intrekken", "Withdraw", "سحب"), true, true}};
}
} // namespace

Task<> ContractPage::withdraw() {
    if (!contract_)
        co_return;
    const Guard alive(this);
    const auto choice = co_await dialogs::choose(
        this, l10n::tr("Contract intrekken?", "Withdraw contract?", "سحب العقد؟"),
        l10n::tr("De link werkt dan niet meer voor dit contract. U kunt daarna een nieuw maken.",
                 "The link then no longer works for this contract. You can make a new one afterwards.",
                 "لن يعمل الرابط بعد ذلك لهذا العقد. يمكنك إنشاء عقد جديد بعدها."),
        withdrawChoices(), true, QStringLiteral("withdrawDialog"));
    // A dialog closed without an answer gives no choice and counts as Cancel. Only the value true
    // leads to the request.
    if (!alive.ok() || !choice || !choice->toBool())
        co_return;
    const QString path = contractPath(QStringLiteral("/withdraw"));
    ActionUi more;
    more.message = [](const std::exception& e) { return staffError(e); };
    const auto run = [this, path](Guard guard) -> Task<> {
        co_await api_.request(path, QStringLiteral("POST"));
        // The answer to the withdrawal is not used. The new status comes from this reading, which
        // also replaces the buttons.
        co_await fetch(false, guard);
    };
    co_await act(run, ui_->actions, std::move(more));
}

// Opens the terms on a copy of the contract and waits until that page closes. No result means
// nothing was saved and the view stays as it is. A result holding a JSON object becomes the new
// contract without another request, and any other result leads to a reload.
Task<> ContractPage::edit() {
    Navigator* nav = Navigator::of(this);
    if (!nav || !contract_)
        co_return;
    const Guard alive(this);
    auto* page = new ContractTermsPage(api_, organizationId_, *contract_);
    // Registered before push(), because the page may already be gone when the wait below ends.
    // whileAlive() ties the callback to this page, which can itself close earlier.
    page->whenSettled(whileAlive(this, [this] { reload(); }));
    const QVariant result = co_await nav->push(page);
    if (!alive.ok() || !result.isValid())
        co_return;
    // The counterpart of the close() call in ContractTermsPage::save(), which passes the contract
    // as JSON text. A result of another type, or text that does not parse, leaves updated empty or
    // without an object.
    const std::optional<Json> updated =
        result.userType() == QMetaType::QString ? json::tryParse(result.toString().toUtf8()) : std::nullopt;
    if (updated && updated->is_object()) {
        contract_ = *updated;
        build();
    } else {
        // Gone while its save was under way: the contract is read again.
        reload();
    }
}

// The path and the file name are both taken from the present contract before the download starts,
// so they belong together even if contract_ is replaced meanwhile. The name gets its ending for
// signed contracts only in the state SIGNED.
Task<> ContractPage::sharePdf() {
    if (!contract_)
        co_return;
    const QString path = contractPath(QStringLiteral("/pdf"));
    const QString file = contracts::pdfFileName(json::text(employee_, "full_name"),
                                                json::text(*contract_, "status") == QLatin1String("SIGNED"));
    ActionUi more;
    more.message = [](const std::exception& e) { return staffError(e); };
    const auto run = [this, path, file](Guard) -> Task<> {
        co_await documents::shareDownload(api_, path, QStringLiteral("application/pdf"), file);
    };
    co_await act(run, ui_->actions, std::move(more));
}

// --- the terms ----------------------------------------------------------------------

namespace {
// The terms that have a text field. Each name serves as JSON key, as key in Ui::fields and as the
// end of an object name. body() looks them up with at(), which throws if the constructor made no
// field, so a new name here needs a textField() call there.
const char* const kTextTerms[] = {"duties",         "sickReport",         "extraClauses",
                                  "employerSigner", "employerSignerRole", "signingPlace"};
}

// The maps are keyed by the JSON names of the terms. fields and labels have an entry for each name
// in kTextTerms; toggles and toggleLines have "earlyTermination" only for a fixed-term contract,
// so that key has to be searched for and not assumed.
struct ContractTermsPage::Ui {
    QLabel* factsTitle = nullptr;
    QLabel* facts = nullptr;
    QLabel* factsNote = nullptr;
    QLabel* probationTitle = nullptr;
    // The index is the number of months: 0, 1 or 2.
    std::array<QPushButton*, 3> probation{};
    QLabel* probationNote = nullptr;
    std::map<std::string, QWidget*> fields;
    std::map<std::string, QLabel*> labels;
    std::map<std::string, QCheckBox*> toggles;
    std::map<std::string, QLabel*> toggleLines;
    QLabel* sickHint = nullptr;
    QLabel* extraHint = nullptr;
    QPushButton* save = nullptr;
    MessageLine* error = nullptr;
};

// Builds the form from the contract passed in, so opening it needs no request. The probation
// buttons and the check boxes write to probation_ and terms_ when used, whereas the text fields
// keep their contents themselves until body() reads them.
ContractTermsPage::ContractTermsPage(Api& api, QString organizationId, Json contract, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), organizationId_(std::move(organizationId)),
      contract_(std::move(contract)), ui_(std::make_unique<Ui>()) {
    setObjectName(QStringLiteral("contractTermsPage"));
    setLoadOnShow(false);
    terms_ = json::object(contract_, "terms");
    // The check boxes write into terms_ by key, which needs an object. A contract without usable
    // terms starts from an empty one.
    if (!terms_.is_object())
        terms_ = Json::object();
    probation_ = int(json::integer(terms_, "probationMonths", 0));
    const int maxProbation = int(json::integer(contract_, "maxProbation", 0));
    Ui& ui = *ui_;
    auto* col = column(720);
    auto* facts = new Card(this);
    facts->setObjectName(QStringLiteral("contractFacts"));
    facts->setProperty("role", "notice");
    facts->setProperty("tone", "green");
    ui.factsTitle = textLabel(facts, QStringLiteral("heading"));
    // A sentence of the interface's language: its amounts, hours and dates
    // are isolated in it.
    ui.facts = textLabel(facts, {}, QStringLiteral("contractFactsLine"));
    ui.factsNote = textLabel(facts, QStringLiteral("muted"));
    facts->layout()->addWidget(ui.factsTitle);
    facts->layout()->addWidget(ui.facts);
    facts->layout()->addWidget(ui.factsNote);
    col->addWidget(facts);

    ui.probationTitle = textLabel(this, QStringLiteral("heading"));
    col->addWidget(ui.probationTitle);
    auto* segments = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    for (int months = 0; months < 3; ++months) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("probation%1").arg(months));
        b->setCheckable(true);
        b->setProperty("role", "segment");
        // No probation is possible in each case. With a maximum of 1, the buttons for 0 and 1 are
        // enabled and the one for 2 is not.
        b->setEnabled(months == 0 || maxProbation >= months);
        b->setChecked(probation_ == months);
        // A QButtonGroup is exclusive by default: checking one button releases the others, and a
        // click on the checked one does not release it. One choice therefore remains once it has
        // been made.
        group->addButton(b);
        connect(b, &QPushButton::clicked, this, [this, months] { probation_ = months; });
        ui.probation[months] = b;
        segments->addWidget(b);
    }
    segments->addStretch(1);
    col->addLayout(segments);
    ui.probationNote = textLabel(this, QStringLiteral("muted"), QStringLiteral("probationNote"));
    col->addWidget(ui.probationNote);

    // Makes the label and the field for one term and records both under its key. The label goes
    // into the column at once, but the field is returned for the caller to place, so a call
    // without addWidget() leaves the field outside any layout.
    const auto textField = [this, &ui, col](const char* key, int lines) {
        auto* label = textLabel(this, QStringLiteral("small"));
        ui.labels[key] = label;
        col->addWidget(label);
        const QString value = json::text(terms_, key);
        QWidget* field;
        if (lines == 1) {
            auto* edit = new QLineEdit(value, this);
            field = edit;
        } else {
            auto* edit = new QPlainTextEdit(this);
            edit->setPlainText(value);
            const int line = edit->fontMetrics().lineSpacing();
            // At a line spacing of 17, three lines give a minimum height of 67 and a maximum of
            // 152 pixels. More than eight lines would put the minimum above the maximum.
            edit->setMinimumHeight(line * lines + 16);
            edit->setMaximumHeight(line * 8 + 16);
            // Tab goes to the next field instead of putting a tab character into the contract
            // text.
            edit->setTabChangesFocus(true);
            field = edit;
        }
        field->setObjectName(QStringLiteral("term_") + QLatin1String(key));
        field->setLayoutDirection(Qt::LeftToRight);
        ui.fields[key] = field;
        return field;
    };
    // Makes a check box with a line of explanation. The handler keeps the key as a bare pointer,
    // so it must live as long as the page; the calls below pass string literals.
    const auto toggle = [this, &ui, col](const char* key) {
        auto* box = new QCheckBox(this);
        box->setObjectName(QStringLiteral("term_") + QLatin1String(key));
        // Set before the connection is made, so filling in the stored value does not write to
        // terms_. A term that was absent stays absent until the user changes its box.
        box->setChecked(json::flag(terms_, key));
        connect(box, &QCheckBox::toggled, this, [this, key](bool on) { terms_[key] = on; });
        auto* line = textLabel(this, QStringLiteral("muted"));
        ui.toggles[key] = box;
        ui.toggleLines[key] = line;
        col->addWidget(box);
        col->addWidget(line);
    };
    col->addWidget(textField("duties", 3));
    col->addWidget(textField("sickReport", 2));
    ui.sickHint = textLabel(this, QStringLiteral("muted"));
    col->addWidget(ui.sickHint);
    toggle("confidentiality");
    toggle("sideJobs");
    // Ending early is a choice only for a fixed term. For other contracts the box is not made, and
    // body() sends the value that terms_ already holds.
    const bool fixed = json::text(json::object(contract_, "facts"), "termType") == QLatin1String("FIXED");
    if (fixed)
        toggle("earlyTermination");
    col->addWidget(textField("extraClauses", 3));
    ui.extraHint = textLabel(this, QStringLiteral("muted"));
    col->addWidget(ui.extraHint);
    col->addWidget(textField("employerSigner", 1));
    auto* pair = new QHBoxLayout;
    auto* roleBox = new QVBoxLayout;
    auto* placeBox = new QVBoxLayout;
    // Role and place side by side: take them out of the column again.
    QWidget* role = textField("employerSignerRole", 1);
    QWidget* place = textField("signingPlace", 1);
    // Only the labels were added to the column by textField(); the two fields have not been placed
    // yet and need no removal.
    col->removeWidget(ui.labels["employerSignerRole"]);
    col->removeWidget(ui.labels["signingPlace"]);
    roleBox->addWidget(ui.labels["employerSignerRole"]);
    roleBox->addWidget(role);
    placeBox->addWidget(ui.labels["signingPlace"]);
    placeBox->addWidget(place);
    pair->addLayout(roleBox, 1);
    pair->addLayout(placeBox, 1);
    col->addLayout(pair);
    ui.error = new MessageLine(MessageLine::Kind::error, this);
    ui.error->setObjectName(QStringLiteral("termsError"));
    col->addWidget(ui.error);
    ui.save = primaryButton(this, QStringLiteral("termsSave"));
    connect(ui.save, &QPushButton::clicked, this, [this] { save(); });
    col->addWidget(ui.save);
    col->addStretch(1);
    ready();
}

ContractTermsPage::~ContractTermsPage() = default;

// Sets labels and hints and leaves the input fields alone, so a language change does not cost the
// user any entries. The facts line is put together here from the contract, because its units and
// separators depend on the language.
void ContractTermsPage::retext() {
    Ui& ui = *ui_;
    setTitle(l10n::tr("Contract aanpassen", "Edit contract", "تعديل العقد"));
    const Json& f = json::object(contract_, "facts");
    ui.factsTitle->setText(
        l10n::tr("Uit het personeelsdossier", "From the employee record", "من سجل الموظف"));
    const QString wage = amounts::euroDecimal(json::member(f, "hourlyWage"));
    // The parts are job title, wage, weekly hours and period, with dots between them. The job
    // title is free text in either direction, hence its own isolate. weeklyMinutes counts minutes,
    // so 1920 stands for 32 hours a week.
    QString line = bidi::isolate(json::text(f, "jobTitle")) + QStringLiteral(" · ") + amounts::perHour(wage) +
                   QStringLiteral(" · ") +
                   main::isolateLtr(staff_flows::hoursText(json::integer(f, "weeklyMinutes", 0))) +
                   QLatin1Char(' ') + l10n::tr("u/week", "h/week", "س/أسبوع") + QStringLiteral(" · ");
    // The period in the reading order of the interface, its dates isolated.
    const QString startOn = json::text(f, "startOn");
    const QString endOn = json::text(f, "endOn");
    // Without an end date only the start is shown. With one, the order of the two dates follows
    // the interface direction.
    line += endOn.isEmpty()
                ? main::isolateLtr(startOn)
                : bidi::dateRange(startOn, endOn, l10n::rightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    ui.facts->setText(line);
    ui.factsNote->setText(l10n::tr("Wijzig dit bij de medewerker; het contract volgt.",
                                   "Change these on the employee; the contract follows.",
                                   "غيّر هذه البيانات لدى الموظف؛ والعقد يتبعها."));
    ui.probationTitle->setText(l10n::tr("Proeftijd", "Probation", "فترة التجربة"));
    ui.probation[0]->setText(l10n::tr("Geen", "None", "لا شيء"));
    ui.probation[1]->setText(l10n::tr("1 maand", "1 month", "شهر واحد"));
    ui.probation[2]->setText(l10n::tr("2 maanden", "2 months", "شهران"));
    // "1 maand", "2 maanden": the plural follows the number.
    ui.probationNote->setText(
        l10n::tr("De wet staat hier maximaal %1 toe.", "The law allows at most %1 here.",
                 "يسمح القانون هنا بحد أقصى %1.")
            .arg(main::isolateLtr(monthsText(json::integer(contract_, "maxProbation", 0)))));
    ui.labels["duties"]->setText(l10n::tr("Taken", "Duties", "المهام"));
    ui.labels["sickReport"]->setText(l10n::tr("Ziekmelden", "Reporting sick", "الإبلاغ عن المرض"));
    ui.sickHint->setText(l10n::tr("Hoe en wanneer de medewerker zich ziek meldt.",
                                  "How and when the employee reports sick.",
                                  "كيف ومتى يبلّغ الموظف عن مرضه."));
    ui.labels["extraClauses"]->setText(l10n::tr(
        "Aanvullende afspraken (optioneel)", "Additional agreements (optional)", "اتفاقات إضافية (اختياري)"));
    ui.extraHint->setText(l10n::tr("In het Nederlands. Een lege regel begint een nieuwe alinea.",
                                   "In Dutch. An empty line starts a new paragraph.",
                                   "بالهولندية. السطر الفارغ يبدأ فقرة جديدة."));
    ui.labels["employerSigner"]->setText(
        l10n::tr("Tekent voor het bedrijf", "Signs for the business", "يوقّع عن الشركة"));
    ui.labels["employerSignerRole"]->setText(l10n::tr("Functie", "Role", "الصفة"));
    ui.labels["signingPlace"]->setText(l10n::tr("Plaats", "Place", "المكان"));
    // Gives each toggle key its title and its explanation in the three languages. Calling a Text
    // in the loop below picks the current one.
    const std::pair<const char*, std::pair<l10n::Text, l10n::Text>> toggles[] = {
        {"confidentiality",
         {{"Geheimhouding", "Confidentiality", "السرية"},
          {"Bedrijfsinformatie blijft vertrouwelijk.", "Business information stays confidential.",
           "تبقى معلومات العمل سرية."}}},
        {"sideJobs",
         {{"Nevenwerk melden", "Report side jobs", "الإبلاغ عن الأعمال الجانبية"},
          {"Kan alleen om een objectieve reden worden verboden.",
           "Can only be forbidden for an objective reason.", "لا يمكن منعه إلا لسبب موضوعي."}}},
        {"earlyTermination",
         {{"Tussentijds opzegbaar", "Can end early", "يمكن إنهاؤه مبكرًا"},
          {"Zonder dit kan een tijdelijk contract niet eerder eindigen.",
           "Without this a fixed-term contract cannot end early.",
           "بدون هذا لا يمكن إنهاء العقد محدد المدة مبكرًا."}}},
    };
    for (const auto& [key, texts] : toggles) {
        // The table names all three toggles while the form may have two; a key without a box is
        // passed over. Looking it up with [] instead would add a null entry and then use it.
        if (auto it = ui.toggles.find(key); it != ui.toggles.end()) {
            it->second->setText(texts.first());
            ui.toggleLines[key]->setText(texts.second());
        }
    }
    ui.save->setText(l10n::tr("Opslaan", "Save", "حفظ"));
}

// The handler for errors in save() calls this as well, which is how a message reaches the line.
void ContractTermsPage::render() {
    ui_->save->setEnabled(!busy());
    ui_->error->setMessage(error_);
}

// Gathers the terms from the three places that hold them: probation_, the text fields and terms_.
// Each term is sent, changed or not, and spaces or empty lines at the ends of a text are dropped.
Json ContractTermsPage::body() const {
    Json body = Json::object();
    body["probationMonths"] = probation_;
    for (const char* key : kTextTerms) {
        QWidget* field = ui_->fields.at(key);
        QString text;
        // A field is one of the two editor types, as textField() makes no other. A third type
        // would need a branch here, or its text would be sent empty.
        if (auto* line = qobject_cast<QLineEdit*>(field))
            text = line->text();
        else if (auto* edit = qobject_cast<QPlainTextEdit*>(field))
            text = edit->toPlainText();
        body[key] = json::utf8(text.trimmed());
    }
    // Each box writes its state to terms_ when toggled, so terms_ is up to date here and also
    // covers a toggle that has no box.
    for (const char* key : {"confidentiality", "sideJobs", "earlyTermination"})
        body[key] = json::flag(terms_, key);
    return body;
}

// Reads the form before the action starts, so typing during the request does not alter what is
// sent. Success closes the page with the new contract; after a failure the page stays open with
// its entries and shows the error.
Task<bool> ContractTermsPage::save() {
    const Json sent = body();
    const QString path = Api::organizationPath(organizationId_) + QStringLiteral("/staff/contracts/") +
                         Api::segment(json::display(json::member(contract_, "id"))) +
                         QStringLiteral("/terms");
    error_.clear();
    ActionUi more;
    more.error = [this](const QString& text) {
        error_ = text;
        render();
    };
    more.message = [](const std::exception& e) { return staffError(e); };
    const auto run = [this, sent, path](Guard) -> Task<> {
        // Held in a local variable so that it lasts through the request and the closing, until
        // this coroutine ends.
        const Change change = changing();
        const Json answer = co_await api_.request(path, QStringLiteral("POST"), sent);
        if (!answer.is_object())
            throw Failure(documents::unexpectedAnswer());
        // The contract travels as JSON text in UTF-8; edit() turns the string back into UTF-8 and
        // parses it. The object test above matters there too, since edit() takes over nothing but
        // an object.
        close(QString::fromUtf8(json::dump(answer)));
    };
    return act(run, {ui_->save}, std::move(more));
}

} // namespace kwantel
