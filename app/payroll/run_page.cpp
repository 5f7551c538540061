/*
 * Shows one payroll run fetched from the service and lets the owner act on it. load stores the
 * answer in run_ and calls retext, which sets the title and has build recreate the whole content
 * from run_; build ends in render, which enables the buttons. The run's status decides which
 * buttons build makes, so post and reverse test for their button before they start. The actions
 * hand their request to a helper that runs it through act and gives back a bool, and they check a
 * Guard after waiting, because the page can be gone by then.
 */
#include "payroll/run_page.h"

#include "core/api.h"
#include "core/card_list.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/money.h"
#include "core/widgets.h"
#include "documents/document_viewer.h"
#include "payroll/filing_guide.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kwantel {

// Adds the five premiums in cents. __builtin_add_overflow returns true when the exact sum does not
// fit, so the function leaves before a wrapped value can be used. Totals of awf 10000, aof 6250
// and whk 500, with the other two absent, give 16750, which is 167.50 euros.
std::optional<std::int64_t> payroll::premiumSum(const Json& totals) {
    std::int64_t sum = 0;
    for (const char* key : {"awf", "aof", "whk", "wko", "zvw"})
        if (__builtin_add_overflow(sum, payroll::centsOf(json::member(totals, key)), &sum))
            return std::nullopt;
    return sum;
}

// The path is built from the slip's id alone; the month only goes into the file name. The
// employee's name serves twice: as it is for the title, and inside the file name only after
// main::safeFileName, since a name may hold characters a file system refuses.
DocumentRef payroll::payslipDocument(const QString& month, const Json& slip) {
    DocumentRef ref;
    const QString name = json::display(json::member(slip, "full_name"));
    ref.path = QStringLiteral("/payroll/slips/") + Api::segment(json::display(json::member(slip, "id"))) +
               QStringLiteral("/pdf");
    ref.mime = QStringLiteral("application/pdf");
    ref.fileName = main::safeFileName(QStringLiteral("loonstrook-") + month + QLatin1Char('-') + name +
                                          QStringLiteral(".pdf"),
                                      QStringLiteral("loonstrook.pdf"));
    ref.title = name;
    return ref;
}

// Pointers to widgets in the page's content. Each is null until build makes its widget, and a
// button stays null when the status or the role does not call for it, so test before use.
struct PayrollRunPage::Ui {
    QPushButton* post = nullptr;
    QPushButton* file = nullptr;
    QPushButton* reverse = nullptr;
    CardList* slips = nullptr;
};

PayrollRunPage::PayrollRunPage(Api& api, QString organizationId, QString runId, bool owner, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), organizationId_(std::move(organizationId)),
      runId_(std::move(runId)), owner_(owner), ui_(std::make_unique<Ui>()) {
    // The content is not built here: build returns at once while run_ is empty. ui_ is made in the
    // initialiser list because build and render dereference it without a test.
    setObjectName(QStringLiteral("payrollRunPage"));
    auto* col = column(760);
    col->addWidget(loadingBar());
    enableRefresh();
    ready();
}

// Defined here because Ui is complete only in this file, and unique_ptr needs the full type to
// delete it.
PayrollRunPage::~PayrollRunPage() = default;

// With below left empty this is the run itself, as load asks for it. below is appended as it
// stands, so it must bring its own slash.
QString PayrollRunPage::runPath(const QString& below) const {
    return Api::organizationPath(organizationId_) + QStringLiteral("/payroll/runs/") + Api::segment(runId_) +
           below;
}

// The month is empty until the first answer, so the title then shows only the word for payroll.
// load calls this too, which gives new data and a new language the same route to build.
void PayrollRunPage::retext() {
    const QString month =
        run_ ? json::display(json::member(json::object(*run_, "totals"), "month")) : QString();
    setTitle(l10n::tr("Salaris", "Payroll", "الرواتب") + QLatin1Char(' ') + main::isolateLtr(month));
    build();
}

// Touches only the enabled state, so it can also run before build has made a button or when the
// status gives none.
void PayrollRunPage::render() {
    Ui& ui = *ui_;
    for (QPushButton* b : {ui.post, ui.file, ui.reverse})
        if (b)
            b->setEnabled(!busy());
}

// The whole content from the run; again after each load and language change.
void PayrollRunPage::build() {
    Ui& ui = *ui_;
    // Cleared before the old content is replaced, so that no pointer to a widget of the previous
    // build is left for render or an action to use.
    ui = Ui{};
    if (!run_)
        return;
    QVBoxLayout* layout = freshContent();
    QWidget* area = content();
    const Json& run = *run_;
    const Json& totals = json::object(run, "totals");
    const QString status = json::text(run, "status");

    auto* card = new Card(area);
    card->setObjectName(QStringLiteral("runTotals"));
    auto* grid = new QGridLayout;
    grid->setColumnStretch(0, 1);
    // Next free grid row, shared by the row helper and the divider because optional rows shift
    // what follows. With holiday allowance paid but no travel, gross, holidayPaid, wageTax and net
    // take 0 to 3, the divider 4, the premiums 5 and the reserve 6.
    int line = 0;
    // Every amount as `euroCents` reads one, as everywhere in payroll.
    const auto row = [&](const QString& label, const QString& amountText, const char* name,
                         bool bold = false) {
        const QString role = bold ? QStringLiteral("rowTitleStrong") : QString();
        grid->addWidget(plainLabel(card, label, role), line, 0);
        QLabel* amount = plainLabel(card, main::isolateLtr(amountText), role,
                                    QStringLiteral("total-") + QLatin1String(name));
        grid->addWidget(amount, line, 1, Qt::AlignTrailing);
        ++line;
    };
    const auto total = [&](const char* key) { return payroll::euroCents(json::member(totals, key)); };
    // Tests the amount in cents rather than its text, so a zero row is left out while a negative
    // amount still shows. Only holidayPaid and travel depend on it; the other rows appear even at
    // zero.
    const auto shown = [&](const char* key) { return payroll::centsOf(json::member(totals, key)) != 0; };
    row(l10n::tr("Brutolonen", "Gross wages", "إجمالي الأجور"), total("gross"), "gross");
    if (shown("holidayPaid"))
        row(l10n::tr("Vakantiegeld uitbetaald", "Holiday allowance paid", "بدل العطلة المدفوع"),
            total("holidayPaid"), "holidayPaid");
    row(l10n::tr("Ingehouden loonheffing", "Payroll tax withheld", "ضريبة الرواتب المقتطعة"),
        total("wageTax"), "wageTax");
    if (shown("travel"))
        row(l10n::tr("Reiskostenvergoeding", "Travel allowance", "بدل التنقل"), total("travel"), "travel");
    row(l10n::tr("Netto te betalen", "Net to pay", "الصافي المستحق"), total("net"), "net", true);
    auto* divider = new QFrame(card);
    divider->setObjectName(QStringLiteral("divider"));
    divider->setFixedHeight(1);
    grid->addWidget(divider, line++, 0, 1, 2);
    // A sum past what 64 bits hold is no amount: "—", never a wrapped one.
    const std::optional<std::int64_t> premiums = payroll::premiumSum(totals);
    row(l10n::tr("Werkgeverspremies (WW, WIA, Whk, Wko, Zvw)", "Employer premiums (WW, WIA, Whk, Wko, Zvw)",
                 "اشتراكات صاحب العمل (WW, WIA, Whk, Wko, Zvw)"),
        premiums ? payroll::euroCents(*premiums) : QStringLiteral("—"), "premiums");
    row(l10n::tr("Gereserveerd vakantiegeld (8%)", "Holiday allowance reserved (8%)",
                 "بدل العطلة المحجوز (8%)"),
        total("holidayAccrued"), "holidayAccrued");
    card->layout()->addLayout(grid);
    layout->addWidget(card);

    layout->addWidget(
        plainLabel(area, l10n::tr("Loonstroken", "Payslips", "قسائم الرواتب"), QStringLiteral("heading")));
    QList<CardRow> rows;
    const Json& slips = json::list(run, "slips");
    rows.reserve(int(slips.size()));
    int index = 0;
    for (const Json& slip : slips) {
        // The position in the service's list, counted before the test below, so a skipped entry
        // still uses up its number. For an object, a null and an object, the two rows get the keys
        // 0 and 2, and choosing the second opens entry 2 rather than entry 1.
        const int at = index++;
        if (!slip.is_object())
            continue;
        CardRow r;
        r.key = QString::number(at);
        r.title = json::display(json::member(slip, "full_name"));
        r.subtitle = main::isolateLtr(json::display(json::member(json::object(slip, "snapshot"), "hours"))) +
                     QLatin1Char(' ') + l10n::tr("uur", "hours", "ساعة") + QStringLiteral(" · ") +
                     l10n::tr("bruto", "gross", "الإجمالي") + QLatin1Char(' ') +
                     main::isolateLtr(payroll::euroCents(json::member(slip, "gross_cents"))) +
                     QStringLiteral(" · ") + l10n::tr("netto", "net", "الصافي") + QLatin1Char(' ') +
                     main::isolateLtr(payroll::euroCents(json::member(slip, "net_cents")));
        r.icon = QStringLiteral("document");
        r.iconColor = icons::kBrand;
        r.mark = QStringLiteral("download");
        rows.append(std::move(r));
    }
    ui.slips = new CardList(QStringLiteral("payslipList"), area, {.hideWhenEmpty = true});
    ui.slips->setRows(std::move(rows));
    // The slip is looked up in run_ again by the row's key, so the handler holds no reference into
    // a run that a reload replaces.
    connect(ui.slips, &CardList::chosen, this, [this](int row) {
        const Json& all = json::list(*run_, "slips");
        const int at = ui_->slips->row(row).key.toInt();
        if (at >= 0 && at < int(all.size()))
            payslip(all[size_t(at)]);
    });
    layout->addWidget(ui.slips);

    // A draft can only be posted, and a posted run can only be filed or reversed, so the two
    // blocks never both apply. For other statuses, and for anyone but the owner, the page just
    // shows the figures and payslips.
    if (owner_ && status == QLatin1String("DRAFT")) {
        ui.post = primaryButton(area, QStringLiteral("postRun"));
        ui.post->setText(
            l10n::tr("Klopt, boek het salaris", "Correct, post the payroll", "صحيح، رحّل الرواتب"));
        ui.post->setIcon(icons::icon(QStringLiteral("check"), icons::kOnDark, 18));
        ui.post->setMinimumHeight(52);
        connect(ui.post, &QPushButton::clicked, this, [this] { post(); });
        layout->addWidget(ui.post);
    }
    if (owner_ && status == QLatin1String("POSTED")) {
        ui.file = primaryButton(area, QStringLiteral("fileReturn"));
        ui.file->setText(l10n::tr("Loonaangifte doen", "File the payroll return", "تقديم إقرار الرواتب"));
        ui.file->setIcon(icons::icon(QStringLiteral("agreement"), icons::kOnDark, 18));
        ui.file->setMinimumHeight(52);
        connect(ui.file, &QPushButton::clicked, this, [this] { filing(); });
        layout->addWidget(ui.file);
        ui.reverse = new QPushButton(area);
        ui.reverse->setObjectName(QStringLiteral("reverseRun"));
        ui.reverse->setProperty("role", "text");
        ui.reverse->setFlat(true);
        ui.reverse->setText(l10n::tr("Deze maand terugdraaien", "Reverse this month", "عكس هذا الشهر"));
        connect(ui.reverse, &QPushButton::clicked, this, [this] { reverse(); });
        layout->addWidget(ui.reverse, 0, Qt::AlignLeading);
    }
    layout->addStretch(1);
    // Gives the new buttons the current busy state; they are created enabled, also when a rebuild
    // happens during an action.
    render();
}

// The answer is checked before run_ is assigned, so a malformed one leaves the previous run in
// place. retext follows without a wait in between, which keeps the rows in step with the run_ they
// index.
Task<> PayrollRunPage::load(Guard) {
    const Json answer = co_await api_.request(runPath());
    if (!answer.is_object())
        throw json::formatError();
    run_ = answer;
    retext();
}

// The slip is taken by value because this coroutine may still be waiting when a reload replaces
// run_ and the list the slip came from.
Task<> PayrollRunPage::payslip(Json slip) {
    if (!run_)
        co_return;
    const QString month = json::display(json::member(json::object(*run_, "totals"), "month"));
    co_await openDocument(this, api_, organizationId_, payroll::payslipDocument(month, slip));
}

// A missing ui_->post means the run is not a draft shown to its owner, so a call from elsewhere
// ends here as well.
Task<> PayrollRunPage::post() {
    if (busy() || !ui_->post)
        co_return;
    const Guard alive(this);
    const QList<dialogs::Choice> choices = {
        {l10n::tr("Annuleren", "Cancel", "إلغاء"), false, false},
        {l10n::tr("Boeken", "Post", "ترحيل"), true, true},
    };
    const std::optional<QVariant> answer = co_await dialogs::choose(
        this, l10n::tr("Dit salaris boeken?", "Post this payroll?", "ترحيل هذه الرواتب؟"),
        l10n::tr(
            "Lonen, loonheffing en premies worden in uw boeken geboekt. Latere correcties vragen een "
            "terugdraaiing.",
            "Wages, payroll tax and premiums are posted to your books. Corrections later need a reversal.",
            "تُرحَّل الأجور وضريبة الرواتب والاشتراكات إلى دفاترك. التصحيحات لاحقاً تتطلب عكساً."),
        choices, true, QStringLiteral("postDialog"));
    // alive is tested first, since the page may have been destroyed while the dialog was open. No
    // answer and the false of Cancel both stop here.
    if (!alive.ok() || !answer || !answer->toBool())
        co_return;
    co_await sendPost();
}

// The reload is part of the same action, which therefore ends only after the run has been fetched
// again and build has chosen the buttons for its new status. When the request throws, the reload
// is skipped.
Task<bool> PayrollRunPage::sendPost() {
    const QString path = runPath(QStringLiteral("/post"));
    return act(
        [this, path](Guard) -> Task<> {
            co_await api_.request(path, QStringLiteral("POST"));
            co_await reload();
        },
        {ui_->post});
}

// act gives back only whether it worked, so the answer travels through summary. Sharing the
// pointer keeps its target alive for as long as the lambda may write to it.
Task<bool> PayrollRunPage::fetchFiling(std::shared_ptr<Json> summary) {
    const QString path = runPath(QStringLiteral("/filing"));
    return act([this, path, summary](Guard) -> Task<> { *summary = co_await api_.request(path); },
               {ui_->file, ui_->reverse});
}

// Sends the typed reason as the body's only field. There is no reload as in sendPost, because
// reverse closes the page on success.
Task<bool> PayrollRunPage::sendReverse(QString reason) {
    Json request = Json::object();
    request["reason"] = json::utf8(reason);
    const QString path = runPath(QStringLiteral("/reverse"));
    return act([this, path,
                request](Guard) -> Task<> { co_await api_.request(path, QStringLiteral("POST"), request); },
               {ui_->reverse, ui_->file});
}

// Fetches the filing summary first and opens the guide only when that worked. An answer that is
// not an object becomes an empty one, so the guide is still shown.
Task<> PayrollRunPage::filing() {
    if (busy())
        co_return;
    auto summary = std::make_shared<Json>();
    const Guard alive(this);
    const bool fetched = co_await fetchFiling(summary);
    if (!alive.ok() || !fetched)
        co_return;
    // Made before the await: GCC 12 destroys a conditional's result inside a
    // co_await expression twice.
    Json shown = summary->is_object() ? *summary : Json::object();
    if (Navigator* nav = Navigator::of(this))
        co_await nav->push(new PayrollFilingGuide(std::move(shown)));
}

Task<> PayrollRunPage::reverse() {
    if (busy() || !ui_->reverse)
        co_return;
    const Guard alive(this);
    auto* dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("reverseDialog"));
    dialog->setWindowTitle(l10n::tr("Deze maand terugdraaien", "Reverse this month", "عكس هذا الشهر"));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addWidget(plainLabel(dialog, dialog->windowTitle(), QStringLiteral("heading")));
    auto* reasonLabel = plainLabel(dialog, l10n::tr("Reden", "Reason", "السبب"));
    auto* reason = new QLineEdit(dialog);
    reason->setObjectName(QStringLiteral("reverseReason"));
    reasonLabel->setBuddy(reason);
    layout->addWidget(reasonLabel);
    layout->addWidget(reason);
    auto* buttons = new QDialogButtonBox(dialog);
    auto* cancel = buttons->addButton(l10n::tr("Annuleren", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("reverseCancel"));
    auto* confirm =
        buttons->addButton(l10n::tr("Terugdraaien", "Reverse", "عكس"), QDialogButtonBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("reverseConfirm"));
    confirm->setProperty("role", "primary");
    // The button box has styled it already: filled from now on.
    CardButton::repolish(confirm);
    // The button roles do the work: confirm has AcceptRole and cancel RejectRole, and the box
    // turns their clicks into the two signals that end the dialog.
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialogs::keepFitted(dialog, this);
    reason->setFocus();
    // The reason is read before the dialog goes.
    QString typed;
    // typed lives in this coroutine's frame, which waits in dialogs::run below, so the handler can
    // write to it by reference. Cancelling emits no accepted signal and leaves it empty.
    connect(dialog, &QDialog::accepted, this, [&typed, reason] { typed = reason->text(); });
    const bool accepted = co_await dialogs::run(dialog);
    if (!alive.ok() || !accepted)
        co_return;
    // The page closes only when the reversal succeeded; after a failure it stays open so the owner
    // can try again. alive is tested after the wait, before close touches the page.
    if (co_await sendReverse(typed) && alive.ok())
        close();
}

} // namespace kwantel
