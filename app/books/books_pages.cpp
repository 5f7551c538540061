/*
 * Shows an organization's books as pages: filterable grids, the expandable journal, the statements
 * and the VAT return. A page names its request in requestPath, gives a collector for the answer in
 * reading, moves the collected records into its own member in decode and puts them on screen in
 * build. The grid pages keep their records behind a shared pointer to const data and pass showGrid
 * a function that makes the grid, run in place for a small book and on a worker for a large one.
 * The concrete pages call ready() at the end of their constructors, once their widgets exist.
 * decode and reading belong together: decode casts to the type reading made.
 */
#include "books/books_pages.h"

#include "books/book_table.h"
#include "books/book_widgets.h"
#include "core/api.h"
#include "core/features.h"
#include "core/icons.h"
#include "core/main.h"
#include "core/widgets.h"
#include "core/worker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

namespace kwantel {

namespace {

// Starts with the question mark, so it can only follow a path that has no query yet. Both days go
// into the query as they stand; a service that wants an exclusive upper bound needs its own query,
// as in SalesBook.
QString range(const BookPeriod& p) {
    return QStringLiteral("?from=") + Api::queryValue(p.from) + QStringLiteral("&to=") +
           Api::queryValue(p.to);
}

// Gives the widget its one top layout, so call it once per widget: Qt refuses a second layout.
// AccountBook relies on the result being a QVBoxLayout when it puts its cards above the table.
QVBoxLayout* fill(QWidget* content) {
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    return layout;
}

} // namespace

// Looks the document up in the organization's archive by its id and hands the matching item to the
// viewer. An empty id, or one the archive does not list, ends the task without a message. The ids
// are taken by value because the coroutine outlives the call; `api` is a reference and has to live
// until the task is done.
Task<> desktop_books::openDocument(QWidget* context, Api& api, QString orgId, QString documentId) {
    if (documentId.isEmpty() || orgId.isEmpty())
        co_return;
    // The page can be closed while the request is on its way. The QPointer then turns null, and
    // the task stops before it opens a viewer for a widget that is gone.
    QPointer<QWidget> alive(context);
    const Json archive = co_await api.request(Api::organizationPath(orgId) + QStringLiteral("/archive"));
    if (!alive)
        co_return;
    const Json* found = nullptr;
    // Items that are not objects are skipped before their id is read, and the first match ends the
    // search.
    for (const Json& item : json::list(archive, "items"))
        if (item.is_object() && json::display(json::member(item, "id")) == documentId) {
            found = &item;
            break;
        }
    if (!found)
        co_return;
    FeatureContext viewer;
    viewer.api = &api;
    viewer.organizationId = orgId;
    // The item travels as JSON text, so the viewer's options hold their own copy and nothing in
    // them points into the archive answer.
    viewer.options.insert(QStringLiteral("document"), QString::fromStdString(found->dump()));
    co_await features::open(alive, QStringLiteral("documentViewer"), viewer);
}

// ---- grid books

GridBook::GridBook(Api& api, QString orgId, l10n::Text title, std::optional<l10n::Text> subtitle,
                   QWidget* parent)
    : BookScreen(api, std::move(orgId), title, std::move(subtitle), parent),
      table_(new BookTable(content())) {
    fill(content())->addWidget(table_);
}

// Joins the prefix and the days of the shown period: "bank" with 2024-01-01 and 2024-03-31 gives
// "bank-2024-01-01-2024-03-31". No file extension is added here.
QString GridBook::exportName(const QString& prefix) const {
    const BookPeriod& p = shownPeriod();
    return prefix + QLatin1Char('-') + p.from + QLatin1Char('-') + p.to;
}

// `make` may run on a worker while the page goes on living, so it must work only on what it
// captured, not on the page. `records` is the size of the whole book, not of the filtered rows: a
// narrow filter on a large book still goes to the worker, since the work is in reading through the
// book.
void GridBook::showGrid(std::function<BookGrid()> make, std::size_t records, const QString& fileName) {
    // Taken before the choice below, so a small grid also makes a large build that is still
    // running out of date. Otherwise the older grid could arrive later and replace the newer one.
    const int ticket = builds_.next();
    if (records < kGridAsideRecords) {
        // A build that this grid overtakes returns without touching the flag, so it has to be
        // cleared here.
        building_ = false;
        applyGrid(make(), fileName);
        return;
    }
    // The decoding, the search texts and the sort keys of a large book take
    // longer than a frame: made on a worker, handed over whole.
    building_ = true;
    // Comes after the flag is set, so that the page is drawn in its building state while the
    // worker is busy.
    render();
    buildAside(std::move(make), fileName, ticket);
}

// The name is a copy, since the reference showGrid got may be gone by the time the worker is done.
// The table and the page's members are touched only after the guard has been asked, as the page
// may have closed or a newer ticket may have been drawn during the wait.
Task<> GridBook::buildAside(std::function<BookGrid()> make, QString fileName, int ticket) {
    const Guard alive(this, builds_, ticket);
    co_await bindTo(alive);
    try {
        Task<BookGrid> made = onWorker(std::move(make));
        BookGrid grid = co_await std::move(made);
        if (!alive.ok())
            co_return; // gone, or a newer grid is on its way
        // Only the build that is still current clears the flag; an overtaken one leaves it to the
        // grid that replaced it.
        building_ = false;
        applyGrid(std::move(grid), fileName);
        render();
    } catch (...) {
        // Out of memory on the worker: the rows shown stay.
        if (alive.ok()) {
            // Without this a failed build would leave the page marked as building.
            building_ = false;
            render();
        }
    }
}

// Takes over a finished grid, whichever way it was made. records_ and the table's data come from
// the same grid and must be replaced together: recordOf translates the table's rows through
// records_, and with a mismatch a click would open the wrong record.
void GridBook::applyGrid(BookGrid grid, const QString& fileName) {
    // A large book's grid is built on workers, whose freed memory (the
    // grid's pieces made on the way, a replaced year's rows) the allocator
    // keeps for them: handed back to the system once the new grid is in,
    // so a month that replaces a year holds what a month needs.
    const bool large = std::max<std::size_t>(records_.size(), grid.records.size()) >= kGiveBackRecords;
    // `large` is worked out before this move because it compares the old size with the new one; a
    // large book that makes way for a small one counts too.
    records_ = std::move(grid.records);
    filled_ = true;
    table_->setFileName(fileName);
    table_->setData(std::move(grid.data));
    // The task captures nothing of the page, so it may still run after the page is closed.
    if (large)
        QThreadPool::globalInstance()->start([] { Api::returnFreedMemory(); });
}

// Translates a table row into an index in the page's own records, which differ once a filter
// leaves rows out. With records_ holding 4 and 7, row 1 gives 7 and row 2 gives -1. Callers have
// to check for -1 before they index.
int GridBook::recordOf(int row) const {
    return row >= 0 && std::size_t(row) < records_.size() ? records_[std::size_t(row)] : -1;
}

// ---- purchase invoices

PurchasesBook::PurchasesBook(Api& api, QString orgId, QWidget* parent)
    : GridBook(api, std::move(orgId), {"Inkoopfacturen", "Purchase invoices", "فواتير المشتريات"},
               l10n::Text{"Elke geboekte factuur en bon, met wat er betaald is",
                          "Every booked invoice and receipt, with what was paid",
                          "كل فاتورة وإيصال مقيّد، مع ما تم دفعه"},
               parent) {
    setObjectName(QStringLiteral("purchasesBook"));
    table()->setTotals(true);
    table()->setFilters(new FilterChips(
        {{QStringLiteral("ALL"), [] { return l10n::tr("Alle", "All", "الكل"); }},
         {QStringLiteral("OPEN"), [] { return l10n::tr("Onbetaald", "Unpaid", "غير مدفوعة"); }},
         {QStringLiteral("PAID"), [] { return l10n::tr("Betaald", "Paid", "مدفوعة"); }}},
        filter_, [this](const QString& key) {
            // The filter works on records already held: build makes a new grid from them and no
            // request is sent.
            filter_ = key;
            build();
        }));
    table()->setOnTap([this](int row) { open(row); });
    // Left to this constructor rather than GridBook's: while a base constructor runs, virtual
    // calls do not reach this class's requestPath, decode or build.
    ready();
}

QString PurchasesBook::requestPath(const BookPeriod& p) const {
    return orgPath(QStringLiteral("/books/purchase-invoices") + range(p));
}

// The record type here must be the one decode casts to; the cast is static, so a mismatch would go
// unnoticed at run time.
std::shared_ptr<BookReading> PurchasesBook::reading() const {
    return std::make_shared<RowsOf<PurchaseRecord>>(readPurchase);
}

// Puts a new list in place instead of changing the old one, because a worker may still be reading
// the old one through its own shared pointer. Without a reading the list is empty but the pointer
// is still set, as build and open dereference it.
void PurchasesBook::decode(BookReading* done) {
    records_ = std::make_shared<const std::vector<PurchaseRecord>>(
        done ? std::move(static_cast<RowsOf<PurchaseRecord>*>(done)->records)
             : std::vector<PurchaseRecord>());
}

void PurchasesBook::build() {
    // Captures the shared pointer and a copy of the filter, not the page: the function may run on
    // a worker while the user picks another chip or a new answer comes in.
    showGrid([records = records_, filter = filter_] { return purchaseGrid(*records, filter); },
             records_->size(), exportName(QStringLiteral("inkoopfacturen")));
}

// Opens the document behind a clicked row. A row without a record or a record without a document
// is passed over quietly.
void PurchasesBook::open(int row) {
    const int record = recordOf(row);
    if (record < 0)
        return;
    // A copy, because the task below runs on after this call and a new answer may replace records_
    // meanwhile.
    const QString documentId = (*records_)[std::size_t(record)].documentId;
    if (documentId.isEmpty())
        return;
    // One document at a time (core/one_opening.h): a second click while the
    // archive is asked or the viewer is open is ignored.
    if (opening_.running())
        return;
    // A failure to open is said in the snack bar; the book's error line keeps
    // what it says about the figures.
    ActionUi more;
    more.error = [this](const QString& text) { say(this, text); };
    more.keepError = true;
    start(
        [this, documentId](Guard) -> Task<> {
            // Not a coroutine itself: it only returns openDocument's task, whose by-value
            // parameters keep the ids, so the task does not lean on this lambda's captures.
            auto openIt = [this, documentId] {
                return desktop_books::openDocument(this, api(), orgId(), documentId);
            };
            co_await opening_.run(std::move(openIt));
        },
        {}, std::move(more));
}

// ---- bank

BankBook::BankBook(Api& api, QString orgId, QWidget* parent)
    : GridBook(api, std::move(orgId), {"Bank", "Bank", "البنك"},
               l10n::Text{"Alle banktransacties, waar ze geboekt zijn en welke factuur ze betalen",
                          "All bank lines, where they were booked and which invoice they pay",
                          "كل حركات البنك، وأين قُيّدت، وأي فاتورة تدفعها"},
               parent),
      bookButton_(primaryButton(this, QStringLiteral("bookOpenLines"))) {
    setObjectName(QStringLiteral("bankBook"));
    bookButton_->setIcon(icons::icon(QStringLiteral("list"), icons::kOnDark, 18));
    addHeadingAction(bookButton_);
    connect(bookButton_, &QPushButton::clicked, this, [this] { bookOpenLines(); });
    table()->setTotals(true);
    table()->setFilters(
        new FilterChips({{QStringLiteral("ALL"), [] { return l10n::tr("Alle", "All", "الكل"); }},
                         {QStringLiteral("OPEN"), [] { return l10n::tr("Open", "Open", "مفتوحة"); }},
                         {QStringLiteral("BOOKED"), [] { return l10n::tr("Geboekt", "Booked", "مقيّدة"); }}},
                        filter_, [this](const QString& key) {
                            filter_ = key;
                            build();
                        }));
    ready();
}

void BankBook::retext() {
    GridBook::retext();
}

// The button's text depends on the language and on the window's width, so it is set here and not
// in retext. Its enabled state follows busy() and is therefore as recent as the last render.
void BankBook::render() {
    GridBook::render();
    bookButton_->setEnabled(!busy());
    // On a narrow window the button is its icon; the label stays its tooltip
    // and its name for screen readers.
    const QString label = l10n::tr("Open regels boeken", "Book open lines", "قيّد الحركات المفتوحة");
    bookButton_->setText(compact() ? QString() : label);
    bookButton_->setToolTip(plainToolTip(label));
    bookButton_->setAccessibleName(label);
}

QString BankBook::requestPath(const BookPeriod& p) const {
    return orgPath(QStringLiteral("/books/bank-lines") + range(p));
}

std::shared_ptr<BookReading> BankBook::reading() const {
    return std::make_shared<RowsOf<BankRecord>>(readBankLine);
}

// The rows and the texts that came with them go into one shared object, so a grid being made on a
// worker keeps both from the same answer. Without a reading an empty object is stored, since build
// dereferences the pointer.
void BankBook::decode(BookReading* done) {
    BankRecords records;
    if (done) {
        auto* rows = static_cast<RowsOf<BankRecord>*>(done);
        records.rows = std::move(rows->records);
        records.texts = rows->texts();
    }
    records_ = std::make_shared<const BankRecords>(std::move(records));
}

void BankBook::build() {
    showGrid([records = records_, filter = filter_] { return bankGrid(*records, filter); },
             records_->rows.size(), exportName(QStringLiteral("bank")));
}

// The reload stands behind the awaited review, so the lines are asked for again after it and not
// while it is open.
void BankBook::bookOpenLines() {
    start([this](Guard) -> Task<> {
        FeatureContext review;
        review.api = &api();
        review.organizationId = orgId();
        co_await features::open(this, QStringLiteral("bankReview"), review);
        // Whatever happened there, the lines may have changed.
        reload();
    });
}

// ---- sales

SalesBook::SalesBook(Api& api, QString orgId, QWidget* parent)
    : GridBook(api, std::move(orgId), {"Verkopen", "Sales", "المبيعات"},
               l10n::Text{"Omzet per dag uit de kassa en platforms, met btw en betaalwijze",
                          "Sales per day from the till and platforms, with VAT and payment method",
                          "المبيعات اليومية من الصندوق والمنصات، مع الضريبة وطريقة الدفع"},
               parent) {
    setObjectName(QStringLiteral("salesBook"));
    table()->setTotals(true);
    ready();
}

// Cannot use range(), which sends the last day itself. For January 2024 the query runs from
// 2024-01-01 to 2024-02-01, while the export's file name keeps 2024-01-31.
QString SalesBook::requestPath(const BookPeriod& p) const {
    // The service takes the day after the last day as the upper bound.
    return orgPath(QStringLiteral("/sales-days?from=") + Api::queryValue(p.from) + QStringLiteral("&to=") +
                   Api::queryValue(desktop_books::dayAfter(p.to)));
}

std::shared_ptr<BookReading> SalesBook::reading() const {
    return std::make_shared<RowsOf<SalesDay>>(readSalesDay);
}

// As in the other grid books, a missing reading becomes an empty list and not a null pointer:
// build asks for its size at once.
void SalesBook::decode(BookReading* done) {
    days_ = std::make_shared<const std::vector<SalesDay>>(
        done ? std::move(static_cast<RowsOf<SalesDay>*>(done)->records) : std::vector<SalesDay>());
}

void SalesBook::build() {
    showGrid([days = days_] { return salesGrid(*days); }, days_->size(), exportName(QStringLiteral("omzet")));
}

// ---- general ledger

LedgerBook::LedgerBook(Api& api, QString orgId, QWidget* parent)
    : GridBook(
          api, std::move(orgId), {"Grootboek", "General ledger", "دفتر الأستاذ العام"},
          l10n::Text{
              "Proefbalans: begin, mutaties en eind per rekening. Klik op een rekening voor de regels.",
              "Trial balance: opening, movements and closing per account. Click an account for its lines.",
              "ميزان المراجعة: الافتتاحي والحركات والختامي لكل حساب. انقر على حساب لعرض قيوده."},
          parent) {
    setObjectName(QStringLiteral("ledgerBook"));
    table()->setTotals(true);
    // The row goes through recordOf to find its account. The new page gets the code and name by
    // value, so it does not depend on accounts_, which a later answer may replace. Where no
    // Navigator is found the click does nothing.
    table()->setOnTap([this](int row) {
        const int record = recordOf(row);
        if (record < 0)
            return;
        const TrialBalanceAccount& a = (*accounts_)[std::size_t(record)];
        if (Navigator* nav = Navigator::of(this))
            nav->show(new AccountBook(this->api(), this->orgId(), a.code, a.name));
    });
    ready();
}

// The same request as the profit and loss page makes; the two differ only in what they build from
// the accounts.
QString LedgerBook::requestPath(const BookPeriod& p) const {
    return orgPath(QStringLiteral("/books/trial-balance") + range(p));
}

std::shared_ptr<BookReading> LedgerBook::reading() const {
    return std::make_shared<RowsOf<TrialBalanceAccount>>(readTrialBalanceAccount, "accounts");
}

void LedgerBook::decode(BookReading* done) {
    accounts_ = std::make_shared<const std::vector<TrialBalanceAccount>>(
        done ? std::move(static_cast<RowsOf<TrialBalanceAccount>*>(done)->records)
             : std::vector<TrialBalanceAccount>());
}

void LedgerBook::build() {
    showGrid([accounts = accounts_] { return ledgerGrid(*accounts); }, accounts_->size(),
             exportName(QStringLiteral("proefbalans")));
}

// ---- lines of one account

AccountBook::AccountBook(Api& api, QString orgId, QString code, QString name, QWidget* parent)
    : GridBook(api, std::move(orgId), {"", "", ""}, std::nullopt, parent), code_(std::move(code)),
      name_(std::move(name)), opening_(new StatCard(content())), closing_(new StatCard(content())) {
    // The base got an empty title because this page's title is made of the account's code and
    // name, which retext puts in.
    setObjectName(QStringLiteral("accountBook"));
    opening_->setObjectName(QStringLiteral("openingBalance"));
    closing_->setObjectName(QStringLiteral("closingBalance"));
    auto* cards = new QHBoxLayout;
    cards->setSpacing(12);
    cards->addWidget(opening_);
    cards->addWidget(closing_);
    // The stretch takes the spare width, so the two cards keep to the row's start instead of
    // spreading out.
    cards->addStretch(1);
    // The cast holds because GridBook's constructor laid out content() with fill(). Position 0
    // puts the cards above the table that is already there.
    static_cast<QVBoxLayout*>(content()->layout())->insertLayout(0, cards);
    ready();
}

void AccountBook::retext() {
    GridBook::retext();
    // Set after the base's retext, so that the empty title given to the constructor cannot end up
    // in its place.
    setTitle(code_ + QStringLiteral("  ") + name_);
}

QString AccountBook::requestPath(const BookPeriod& p) const {
    // The code is part of the path and not a query value, hence segment() here while the days go
    // through queryValue() in range().
    return orgPath(QStringLiteral("/books/accounts/") + Api::segment(code_) + range(p));
}

std::shared_ptr<BookReading> AccountBook::reading() const {
    return std::make_shared<RowsOf<AccountLine>>(readAccountLine, "lines");
}

// The answer has two parts: the account's head is read from `rest`, its lines come from the
// collected rows. Without a reading a default AccountLines is stored, so build can read its
// balances and lines without a null check.
void AccountBook::decode(BookReading* done) {
    auto lines = std::make_shared<AccountLines>();
    if (done) {
        readAccountHead(done->rest, *lines);
        lines->lines = std::move(static_cast<RowsOf<AccountLine>*>(done)->records);
    }
    lines_ = std::move(lines);
}

// The cards change at once, while the rows of a large account follow when the worker is done. The
// labels are set on each build, which also brings them into the current language.
void AccountBook::build() {
    opening_->set(l10n::tr("Beginsaldo", "Opening balance", "الرصيد الافتتاحي"), lines_->opening);
    closing_->set(l10n::tr("Eindsaldo", "Closing balance", "الرصيد الختامي"), lines_->closing);
    // The code comes from the service: it passes the safe-name helper.
    showGrid([lines = lines_] { return accountGrid(*lines); }, lines_->lines.size(),
             main::safeFileName(exportName(QStringLiteral("rekening-") + code_), QStringLiteral("rekening")));
}

// ---- journal

JournalBook::JournalBook(Api& api, QString orgId, QWidget* parent)
    : BookScreen(api, std::move(orgId), {"Memoriaal", "Journal", "دفتر اليومية"},
                 l10n::Text{"Elke geboekte post met de regels; debet is altijd gelijk aan credit.",
                            "Every posted entry with its lines; debit always equals credit.",
                            "كل قيد مُرحّل مع بنوده؛ المدين يساوي الدائن دائماً."},
                 parent) {
    setObjectName(QStringLiteral("journalBook"));
    auto* layout = fill(content());
    auto* card = new Card(content());
    card->layout()->setContentsMargins(1, 1, 1, 1);
    view_ = new JournalView(card);
    card->layout()->addWidget(view_);
    empty_ = textLabel(content(), QStringLiteral("muted"), QStringLiteral("journalEmpty"));
    empty_->setAlignment(Qt::AlignCenter);
    // The card and the empty text have the same stretch, and build shows just one of them, so
    // whichever is visible takes the whole page.
    layout->addWidget(card, 1);
    layout->addWidget(empty_, 1);
    ready();
}

QString JournalBook::requestPath(const BookPeriod& p) const {
    return orgPath(QStringLiteral("/books/journals") + range(p));
}

std::shared_ptr<BookReading> JournalBook::reading() const {
    return std::make_shared<RowsOf<JournalEntry>>(readJournalEntry, "journals");
}

// Keeps a plain vector, unlike the grid books, since no worker reads the journal's entries. The
// flag tells the next build that the model has to be filled again, also when the reading is
// missing and the list is now empty.
void JournalBook::decode(BookReading* done) {
    entries_ =
        done ? std::move(static_cast<RowsOf<JournalEntry>*>(done)->records) : std::vector<JournalEntry>();
    fresh_ = true;
}

void JournalBook::build() {
    empty_->setText(l10n::tr("Geen boekingen in deze periode.", "No entries in this period.",
                             "لا توجد قيود في هذه الفترة."));
    // A new answer replaces the entries; a language change only repaints.
    if (fresh_) {
        // setEntries takes its vector by value, so the model gets a copy and entries_ stays filled
        // for the visibility checks below.
        view_->journal()->setEntries(entries_);
        fresh_ = false;
    } else {
        view_->viewport()->update();
    }
    // Hides the card around the view, not just the view, so that no empty frame stays behind. This
    // needs the view to remain a direct child of the card.
    view_->parentWidget()->setVisible(!entries_.empty());
    empty_->setVisible(entries_.empty());
}

// ---- profit and loss, balance sheet

StatementBook::StatementBook(Api& api, QString orgId, Kind kind, QWidget* parent)
    : BookScreen(api, std::move(orgId),
                 kind == Kind::profitAndLoss
                     ? l10n::Text{"Winst en verlies", "Profit and loss", "الأرباح والخسائر"}
                     : l10n::Text{"Balans", "Balance sheet", "الميزانية العمومية"},
                 kind == Kind::profitAndLoss
                     ? std::nullopt
                     : std::optional<l10n::Text>(l10n::Text{"Stand op de einddatum van de gekozen periode",
                                                            "Position at the end date of the chosen period",
                                                            "المركز في تاريخ نهاية الفترة المختارة"}),
                 parent),
      kind_(kind) {
    setObjectName(kind == Kind::profitAndLoss ? QStringLiteral("profitLossBook")
                                              : QStringLiteral("balanceBook"));
    auto* scroll = new QScrollArea(content());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The statement is a card as tall as its lines and as wide as they are
    // (names and amounts together), on the page's background: it takes the
    // room the page has before it cuts an account's name.
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("statementSheet"));
    auto* sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    auto* card = new Card(sheet);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    view_ = new StatementView(card);
    card->layout()->addWidget(view_);
    sheetLayout->addWidget(card, 0, Qt::AlignLeading | Qt::AlignTop);
    sheetLayout->addStretch(1);
    // The sheet was made without a parent; the scroll area takes ownership here. Its layout is set
    // before this call, as QScrollArea requires for the widget to show properly.
    scroll->setWidget(sheet);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget, which switches the sheet's background filling on.
    sheet->setAutoFillBackground(false);
    fill(content())->addWidget(scroll);
    ready();
}

// Profit and loss covers the chosen period, the balance sheet ignores its first day. With a period
// from 2024-04-01 to 2024-06-30 the balance sheet asks for 2024-01-01 to 2024-06-30. The first
// four characters of `to` must be the year for this to work.
QString StatementBook::requestPath(const BookPeriod& p) const {
    if (kind_ == Kind::profitAndLoss)
        return orgPath(QStringLiteral("/books/trial-balance") + range(p));
    // The position at the last day, over the year of that day.
    return orgPath(QStringLiteral("/books/trial-balance") +
                   range({p.to.left(4) + QStringLiteral("-01-01"), p.to, p.key}));
}

std::shared_ptr<BookReading> StatementBook::reading() const {
    return std::make_shared<RowsOf<TrialBalanceAccount>>(readTrialBalanceAccount, "accounts");
}

void StatementBook::decode(BookReading* done) {
    accounts_ = done ? std::move(static_cast<RowsOf<TrialBalanceAccount>*>(done)->records)
                     : std::vector<TrialBalanceAccount>();
}

// Both statements are worked out from the same kind of accounts. These are kept as a member, so a
// rebuild needs no new request.
void StatementBook::build() {
    view_->setStatement(kind_ == Kind::profitAndLoss ? profitAndLoss(accounts_) : balanceSheet(accounts_));
}

// ---- VAT return

VatBook::VatBook(Api& api, QString orgId, QDate today, QWidget* parent)
    : BookScreen(
          api, std::move(orgId), {"Btw-aangifte", "VAT return", "إقرار ضريبة القيمة المضافة"},
          l10n::Text{"Vakken zoals in Mijn Belastingdienst Zakelijk, in hele euro's. U dient zelf in.",
                     "Boxes as in Mijn Belastingdienst Zakelijk, in whole euros. You submit it yourself.",
                     "الخانات كما في Mijn Belastingdienst Zakelijk، باليورو الكامل. تقدّمه بنفسك."},
          parent),
      day_(today.isValid() ? today : QDate::currentDate()) {
    // day_ stands for the quarter it falls in. It starts as the given day, or as the current date
    // if that one is not valid.
    setObjectName(QStringLiteral("vatBook"));
    // The quarter is picked with the arrows below, so the usual period choice has no use here.
    hidePeriod();
    auto* previous = new QToolButton(this);
    previous->setObjectName(QStringLiteral("previousQuarter"));
    auto* next = new QToolButton(this);
    next->setObjectName(QStringLiteral("nextQuarter"));
    for (QToolButton* arrow : {previous, next}) {
        arrow->setAutoRaise(true);
        arrow->setCursor(Qt::PointingHandCursor);
    }
    quarter_ = new QLabel(this);
    quarter_->setObjectName(QStringLiteral("quarterName"));
    quarter_->setProperty("role", "strong");
    addHeadingAction(previous);
    addHeadingAction(quarter_);
    addHeadingAction(next);
    connect(previous, &QToolButton::clicked, this, [this] { step(-1); });
    connect(next, &QToolButton::clicked, this, [this] { step(1); });
    l10n::live(this, [previous, next] {
        // Back points to the reading direction's start.
        const bool rtl = l10n::rightToLeft();
        previous->setArrowType(rtl ? Qt::RightArrow : Qt::LeftArrow);
        next->setArrowType(rtl ? Qt::LeftArrow : Qt::RightArrow);
        previous->setToolTip(l10n::tr("Vorig kwartaal", "Previous quarter", "الربع السابق"));
        next->setToolTip(l10n::tr("Volgend kwartaal", "Next quarter", "الربع التالي"));
    });

    auto* scroll = new QScrollArea(content());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    view_ = new VatReturnView;
    scroll->setWidget(view_);
    fill(content())->addWidget(scroll);
    ready();
}

// Moves by whole quarters through the month number, which may leave 1 to 12: from November one
// step on gives month 14, one step back from February gives -1. calendarDate has to carry such
// months into the next or previous year. The heading is changed before the reload, so the new
// quarter's name stands there while its figures load.
void VatBook::step(int quarters) {
    const QDate month = desktop_books::calendarDate(day_.year(), day_.month() + 3 * quarters, 1);
    // The 15th exists in every month, so the date stays valid wherever the steps lead.
    day_ = QDate(month.year(), month.month(), 15);
    retext();
    // Another quarter: never the figures of the one before while it loads.
    forgetData();
    reload();
}

void VatBook::retext() {
    BookScreen::retext();
    // Whole-number division groups the months by three: November gives (11 - 1) / 3 + 1 = 4, so
    // Q4; March gives 2 / 3 + 1 = 1, so Q1.
    quarter_->setText(QStringLiteral("Q%1 %2").arg((day_.month() - 1) / 3 + 1).arg(day_.year()));
}

// The page's period is ignored: the service is given a day and not a quarter number. figuresKey
// uses the same day, so the key and the request change together.
QString VatBook::requestPath(const BookPeriod&) const {
    return orgPath(QStringLiteral("/vat/") + Api::segment(desktop_books::iso(day_)));
}

// The return depends on the quarter alone.
QString VatBook::figuresKey(const BookPeriod&) const {
    return desktop_books::iso(day_);
}

std::shared_ptr<BookReading> VatBook::reading() const {
    // One small answer, kept whole.
    auto whole = std::make_shared<BookReading>();
    // With rows off the answer is not split into records; decode finds it in `rest`.
    whole->rows = false;
    return whole;
}

// Without a reading a null Json is passed on, so readVatReturn has to cope with an answer that
// holds no fields. forgetData in step must not leave the last quarter's boxes on screen.
void VatBook::decode(BookReading* done) {
    vat_ = readVatReturn(done ? done->rest : Json());
}

void VatBook::build() {
    view_->setReturn(vat_);
}

} // namespace kwantel
