/*
 * Lists an organisation's open bank transactions and books them, one at a time through a sheet or
 * all certain suggestions in one run. load() fetches five lists side by side and stores them with
 * their failures; the transactions and the directory for the sheet go into the model, the payments
 * without an invoice into a second list. render() derives what is visible from that state. Both
 * ways of booking end in book(), which reports failure as text instead of throwing, and both
 * reload afterwards. The flags running_ and sheetOpen_ keep a row from being opened during a run
 * or under another sheet.
 */
#include "bank_vat/bank_review.h"

#include "bank_vat/book_sheet.h"
#include "bank_vat/transaction_list.h"
#include "core/api.h"
#include "core/bidi.h"
#include "core/errors.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/share.h"
#include "core/widgets.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kwantel {

namespace {

// Limits the error text of one run: with eight failed bookings the first five are worded and the
// other three are left out.
constexpr int kMaxFailureLines = 5;

// The payments without an invoice: one painted row per group (the
// counterparty, the count and dates, the total), never a widget per group.
// A row's display text holds its three lines separated by line breaks.
class MissingGroupDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kMissingGroupGap = 12;

    // The height depends on the font alone, which is what lets the list treat its rows as equally
    // high. A font height of 16 gives 3 * 16 + 12 = 60 pixels. The width is nominal; paint() takes
    // the real one from option.rect.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {1, 3 * QFontMetrics(option.font).height() + kMissingGroupGap};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QStringList lines = index.data(Qt::DisplayRole).toString().split(QLatin1Char('\n'));
        const int line = QFontMetrics(option.font).height();
        painter->save();
        painter->setFont(option.font);
        painter->setPen(option.palette.color(QPalette::Text));
        // Filled before the text is drawn, or it would cover the lines. It marks the row that has
        // the keyboard focus, as the list has no selection.
        if (option.state.testFlag(QStyle::State_HasFocus))
            painter->fillRect(option.rect, option.palette.color(QPalette::AlternateBase));
        // Each line gets a strip of one font height, counted from the top, so the gap remains
        // below the third. Fewer than three lines leave the rest blank, and further ones are not
        // drawn.
        for (int i = 0; i < lines.size() && i < 3; ++i)
            bidi::drawCell(painter,
                           QRect(option.rect.left(), option.rect.top() + i * line, option.rect.width(), line),
                           lines.at(i), option.direction);
        painter->restore();
    }
};

// One name in the three languages, kept untranslated so that load() can list the names in a table
// and translate only those whose list failed.
struct Text {
    const char* nl;
    const char* en;
    const char* ar;
};

// One list load: the decoded rows, or the failure's text.
template <typename T> struct Loaded {
    QList<T> rows;
    // When this is set, rows is empty: a failed request or a throwing decode never gets as far as
    // filling it.
    std::optional<QString> failure;
};

// Turns an exception into a value, so one failing list does not take the other four down with it.
// The path is held by value because the caller's text is a temporary. The key is only a pointer
// and has to stay valid during the wait, which string literals do.
template <typename T, typename Decode>
Task<Loaded<T>> loadList(Api& api, QString path, const char* key, Decode decode) {
    Loaded<T> out;
    try {
        const Json answer = co_await api.request(path);
        // A null key means that the answer itself is the list; otherwise the list is the member of
        // that name.
        out.rows = decode(key ? json::member(answer, key) : answer);
    } catch (const std::exception& e) {
        out.failure = printedError(e);
    }
    co_return out;
}

} // namespace

// Builds the page as one column of at most 820 pixels: header, spinner, the "empty" text and the
// list of transactions. Texts come from retext(), visibility from render().
BankReviewPage::BankReviewPage(Api& api, QString orgId, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), orgId_(std::move(orgId)) {
    setObjectName(QStringLiteral("bankReview"));

    refreshButton_ = addRefreshButton();

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("page"));
    auto* outer = new QHBoxLayout(content);
    outer->setContentsMargins(16, 12, 16, 12);
    auto* holder = new QWidget(content);
    holder->setMaximumWidth(820);
    outer->addWidget(holder);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    body()->addWidget(content, 1);

    // Holds the cards and message lines above the transactions, so render() can hide them together
    // while the page is waiting.
    header_ = new QWidget(holder);
    auto* head = new QVBoxLayout(header_);
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(10);
    column->addWidget(header_);

    spinner_ = new Spinner(holder, 32);
    spinner_->setObjectName(QStringLiteral("loading"));
    column->addWidget(spinner_, 1, Qt::AlignCenter);

    // The certain suggestions.
    sureCard_ = new Card(header_);
    sureCard_->setObjectName(QStringLiteral("sureCard"));
    sureTitle_ = textLabel(sureCard_, QStringLiteral("rowTitle"), QStringLiteral("sureTitle"));
    sureText_ = textLabel(sureCard_, QStringLiteral("muted"));
    sureButton_ = primaryButton(sureCard_, QStringLiteral("bookAllSure"));
    sureCard_->layout()->addWidget(sureTitle_);
    sureCard_->layout()->addWidget(sureText_);
    sureCard_->layout()->addWidget(sureButton_, 0, Qt::AlignLeading);
    connect(sureButton_, &QPushButton::clicked, this, [this] {
        if (!running_)
            bookAllSure();
    });
    head->addWidget(sureCard_);

    busyBar_ = new QProgressBar(header_);
    busyBar_->setObjectName(QStringLiteral("busyBar"));
    // A range from 0 to 0 makes Qt show a moving bar without a percentage; the progress of a run
    // is not counted on screen.
    busyBar_->setRange(0, 0);
    busyBar_->setMaximumHeight(4);
    busyBar_->setTextVisible(false);
    head->addWidget(busyBar_);

    // Three lines for three sources: the result of a run, the failures of its bookings, and what
    // could not be loaded. They can stand side by side, so the reload after a run does not wipe
    // out its result.
    messageLine_ = new MessageLine(MessageLine::Kind::info, header_);
    messageLine_->setObjectName(QStringLiteral("message"));
    errorLine_ = new MessageLine(MessageLine::Kind::error, header_);
    errorLine_->setObjectName(QStringLiteral("error"));
    loadLine_ = new MessageLine(MessageLine::Kind::error, header_);
    loadLine_->setObjectName(QStringLiteral("loadError"));
    head->addWidget(messageLine_);
    head->addWidget(errorLine_);
    head->addWidget(loadLine_);

    // Payments without an invoice.
    missingCard_ = new Card(header_);
    missingCard_->setObjectName(QStringLiteral("missingCard"));
    missingToggle_ = new QToolButton(missingCard_);
    missingToggle_->setObjectName(QStringLiteral("missingToggle"));
    missingToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    missingToggle_->setAutoRaise(true);
    missingToggle_->setCheckable(true);
    missingText_ = textLabel(missingCard_, QStringLiteral("muted"));
    missingBody_ = new QWidget(missingCard_);
    auto* missingLayout = new QVBoxLayout(missingBody_);
    missingLayout->setContentsMargins(0, 0, 0, 0);
    missingModel_ = new QStringListModel(this);
    missingList_ = new QListView(missingBody_);
    missingList_->setObjectName(QStringLiteral("missingList"));
    missingList_->setModel(missingModel_);
    missingList_->setItemDelegate(new MissingGroupDelegate(missingList_));
    // Lets the view measure one row for all. This holds only while the delegate's sizeHint() does
    // not depend on the row.
    missingList_->setUniformItemSizes(true);
    missingList_->setFrameShape(QFrame::NoFrame);
    missingList_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    missingList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    missingList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    missingList_->setSelectionMode(QAbstractItemView::NoSelection);
    missingList_->setMaximumHeight(200);
    missingList_->viewport()->setAutoFillBackground(false);
    missingList_->setAutoFillBackground(false);
    missingLayout->addWidget(missingList_);
    shareButton_ = new QPushButton(missingBody_);
    shareButton_->setObjectName(QStringLiteral("shareMissing"));
    shareButton_->setProperty("role", QStringLiteral("outlined"));
    missingLayout->addWidget(shareButton_, 0, Qt::AlignLeading);
    missingCard_->layout()->addWidget(missingToggle_, 0, Qt::AlignLeading);
    missingCard_->layout()->addWidget(missingText_);
    missingCard_->layout()->addWidget(missingBody_);
    // The open state lives in missingOpen_, so later renders, also after a reload, keep the card
    // as the user left it.
    connect(missingToggle_, &QToolButton::toggled, this, [this](bool on) {
        missingOpen_ = on;
        render();
    });
    connect(shareButton_, &QPushButton::clicked, this, [this] { shareMissing(); });
    head->addWidget(missingCard_);

    emptyText_ = textLabel(holder, QStringLiteral("muted"), QStringLiteral("empty"));
    emptyText_->setAlignment(Qt::AlignCenter);
    column->addWidget(emptyText_, 1, Qt::AlignCenter);

    // The lines: a model and a painting delegate, never a widget per row.
    model_ = new bank::TransactionModel(this);
    view_ = new QListView(holder);
    view_->setObjectName(QStringLiteral("transactions"));
    view_->setModel(model_);
    view_->setItemDelegate(new bank::TransactionDelegate(view_));
    view_->setUniformItemSizes(true);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setMouseTracking(true);
    view_->viewport()->setAutoFillBackground(false);
    view_->setAutoFillBackground(false);
    column->addWidget(view_, 1);
    // Clicked covers the mouse and activated the keyboard. Where the platform activates on a click
    // both signals arrive for one press; the second finds sheetOpen_ set and open() ignores it.
    connect(view_, &QListView::clicked, this, [this](const QModelIndex& index) { open(index.row()); });
    connect(view_, &QListView::activated, this, [this](const QModelIndex& index) { open(index.row()); });

    ready();
}

BankReviewPage::~BankReviewPage() = default;

QString BankReviewPage::root() const {
    return Api::organizationPath(orgId_);
}

// Sets the texts that depend on the language alone. Those with a count or a failure in them are
// worded in render(), and the rows of the second list in fillMissing().
void BankReviewPage::retext() {
    setTitle(l10n::tr("Bank boeken", "Book bank", "قيد البنك"));
    sureText_->setText(
        l10n::tr("Exact passende facturen, uitbetalingen, lonen van geregistreerd personeel en "
                 "privéopnames van vennoten.",
                 "Exactly matching invoices, payouts, wages of registered staff and partner "
                 "withdrawals.",
                 "فواتير ومدفوعات مطابقة تمامًا، وأجور موظفين مسجلين، وسحوبات الشركاء."));
    sureButton_->setText(l10n::tr("Alle zekere boeken", "Book all certain ones", "قيد كل المؤكدة"));
    missingText_->setText(l10n::tr("Betalingen zonder factuur: zonder factuur geen btw-aftrek.",
                                   "Payments without an invoice: no VAT deduction without it.",
                                   "مدفوعات بلا فاتورة: لا خصم لضريبة القيمة المضافة بدونها."));
    shareButton_->setText(l10n::tr("Lijst delen", "Share list", "مشاركة القائمة"));
    emptyText_->setText(l10n::tr("Alles is geboekt.", "Everything is booked.", "تم قيد كل شيء."));
    model_->retext();
    fillMissing();
}

// The groups go into the list's model once per load and language, not on
// every render.
void BankReviewPage::fillMissing() {
    QStringList lines;
    // Makes the three lines that MissingGroupDelegate splits again. A count of "2" with two dates
    // reads "2× · first, second" on the middle line. The amount is isolated as left-to-right text
    // so that it keeps its order within Arabic.
    for (const bank::MissingGroup& g : missing_)
        lines.append(g.counterparty + QLatin1Char('\n') + g.count + QStringLiteral("× · ") +
                     g.dates.join(QStringLiteral(", ")) + QLatin1Char('\n') +
                     main::isolateLtr(main::euro(g.totalCents)));
    // Setting the strings resets the model and with it the place the user had scrolled to, so
    // equal content is left alone.
    if (missingModel_->stringList() != lines)
        missingModel_->setStringList(lines);
    // As high as its rows, up to 200 pixels; the rest scrolls.
    const int rowHeight = missingList_->sizeHintForRow(0);
    // One row more than fits is enough to reach the limit. With rows of 60 pixels 200 / 60 + 1 is
    // 4: two groups give 120 pixels, while ten give 240, cut to 200. Without rows the hint is -1,
    // which the lower bound of 1 keeps out of the division.
    const qsizetype shown = std::min<qsizetype>(lines.size(), 200 / std::max(1, rowHeight) + 1);
    missingList_->setFixedHeight(std::min(200, std::max(1, rowHeight) * int(std::max<qsizetype>(1, shown))));
}

// Can run at any time after construction, as it derives everything from members and changes none
// of the loaded data.
void BankReviewPage::render() {
    const bool ready = !waiting();
    spinner_->setVisible(!ready);
    header_->setVisible(ready);
    refreshButton_->setEnabled(ready);

    int sure = 0;
    // sure() counts as 0 or 1, so the sum is the number of certain suggestions. At zero the whole
    // card is hidden, and with it the button that starts a run.
    for (const bank::Transaction& t : model_->rows())
        sure += t.sure();
    sureCard_->setVisible(sure > 0);
    sureTitle_->setText(l10n::plural(
        sure, {"%1 suggestie is zeker", "%1 suggesties zijn zeker"}, {"%1 suggestions are certain"},
        {"اقتراح واحد مؤكد", "اقتراحان مؤكدان", "%1 اقتراحات مؤكدة", "%1 اقتراحًا مؤكدًا", "%1 اقتراح مؤكد"}));
    sureButton_->setEnabled(!running_);
    busyBar_->setVisible(running_);
    messageLine_->setMessage(message_ ? message_() : QString());
    errorLine_->setMessage(error_);
    QString loadText;
    // The failure of the transactions comes first, then one line per other list. The line break is
    // put in only when text precedes it, so a sole failure of the partners does not start with an
    // empty line.
    if (!loadFailure_.isEmpty())
        loadText = l10n::tr("De banktransacties konden niet worden geladen",
                            "Could not load the bank transactions", "تعذر تحميل المعاملات البنكية") +
                   QStringLiteral(": ") + loadFailure_;
    for (const QString& f : listFailures_)
        loadText += (loadText.isEmpty() ? QString() : QStringLiteral("\n")) + f;
    loadLine_->setMessage(loadText);

    missingCard_->setVisible(!missing_.isEmpty());
    missingToggle_->setText(l10n::tr("Facturen opvragen (%1)", "Ask for invoices (%1)", "طلب الفواتير (%1)")
                                .arg(missing_.size()));
    missingToggle_->setIcon(icons::disclosure(missingOpen_));
    missingBody_->setVisible(missingOpen_);

    // "Everything is booked." only when the lines were really loaded.
    const bool none = model_->rowCount() == 0;
    // When loading the transactions failed, the model is empty as well; then neither this text nor
    // the list is shown and the load error alone explains the page.
    emptyText_->setVisible(ready && none && loadFailure_.isEmpty());
    view_->setVisible(ready && !none);
    model_->setBusy(running_);
}

// Replaces the whole state of the page in one go, after the last answer. A list that failed is
// shown as empty with its reason, not with the rows of an earlier load.
Task<> BankReviewPage::load(Guard alive) {
    const QString base = root();
    // All five start at once and are joined before anything changes.
    auto lines = loadList<bank::Transaction>(api_, base + QStringLiteral("/bank/transactions?status=OPEN"),
                                             nullptr, bank::transactions);
    auto partners =
        loadList<bank::Person>(api_, base + QStringLiteral("/partners"), "partners", bank::people);
    auto employees = loadList<bank::Person>(api_, base + QStringLiteral("/staff/employees"), nullptr,
                                            bank::hiredEmployees);
    auto invoices = loadList<bank::OpenInvoice>(api_, base + QStringLiteral("/invoices/open"), nullptr,
                                                bank::openInvoices);
    auto missing = loadList<bank::MissingGroup>(api_, base + QStringLiteral("/bank/missing-documents"),
                                                nullptr, bank::missingGroups);
    // None of these throws; a newer load ends this one at the next await.
    Loaded<bank::Transaction> l = co_await std::move(lines);
    Loaded<bank::Person> p = co_await std::move(partners);
    Loaded<bank::Person> e = co_await std::move(employees);
    Loaded<bank::OpenInvoice> i = co_await std::move(invoices);
    Loaded<bank::MissingGroup> m = co_await std::move(missing);
    // The page may have gone during the waits above, so this test comes before the first use of a
    // member.
    alive.check();
    loadFailure_ = l.failure.value_or(QString());
    listFailures_.clear();
    // The four lists that only support the transactions. Their failures are named in listFailures_
    // and leave loadFailure_ empty, so the transactions remain usable without them.
    const std::pair<const std::optional<QString>*, Text> others[] = {
        {&p.failure, {"Vennoten", "Partners", "الشركاء"}},
        {&e.failure, {"Medewerkers", "Employees", "الموظفون"}},
        {&i.failure, {"Open facturen", "Open invoices", "الفواتير المفتوحة"}},
        {&m.failure, {"Betalingen zonder factuur", "Payments without an invoice", "مدفوعات بلا فاتورة"}}};
    for (const auto& [failure, name] : others)
        if (*failure)
            listFailures_.append(l10n::tr("Kon niet laden", "Could not load", "تعذر التحميل") +
                                 QStringLiteral(" (") + l10n::tr(name.nl, name.en, name.ar) +
                                 QStringLiteral("): ") + **failure);
    // Rows and directory go in together, so a sheet opened from a row finds the partners,
    // employees and invoices of the same load.
    model_->setRows(std::move(l.rows),
                    bank::Directory(std::move(p.rows), std::move(e.rows), std::move(i.rows)));
    missing_ = std::move(m.rows);
    fillMissing();
    // Reached also when lists have failed, since their failures are values here and not
    // exceptions.
    loaded_ = true;
}

// Uses nothing of the page, so a run or an open sheet can call it with the client and the path
// alone. An empty result means booked; otherwise it holds the text to show. An empty id is refused
// before a path is built from it.
Task<std::optional<QString>> BankReviewPage::book(Api& api, QString root, QString transactionId,
                                                  bank::Choice choice) {
    if (transactionId.isEmpty())
        co_return l10n::tr("Deze transactie heeft geen kenmerk.", "This transaction has no id.",
                           "هذه المعاملة بلا معرّف.");
    try {
        (void)co_await api.request(root + QStringLiteral("/bank/transactions/") +
                                       Api::segment(transactionId) + QStringLiteral("/book"),
                                   QStringLiteral("POST"), choice.body());
        co_return std::nullopt;
    } catch (const std::exception& e) {
        // Returned and not thrown, so bookEachSure() can go on with the next item after a failure.
        co_return printedError(e);
    }
}

namespace {
// A copy of what one booking needs. The counterparty serves only to name the item in a failure
// line.
struct BankRunItem {
    QString id;
    QString counterparty;
    bank::Choice choice;
};
// booked counts every success, whereas failures stops growing at kMaxFailureLines, so the two need
// not add up to the number of items.
struct BankRunOutcome {
    int booked = 0;
    QStringList failures;
};

Task<BankRunOutcome> bookEachSure(Api& api, QString base, QList<BankRunItem> items) {
    // Strictly one after the other, bound to the client only: the run
    // finishes when the page is closed.
    BankRunOutcome outcome;
    // A failed item does not end the run. Of eight items with six failures, booked ends at 2 and
    // failures holds five lines.
    for (const BankRunItem& item : items) {
        const std::optional<QString> failure = co_await BankReviewPage::book(api, base, item.id, item.choice);
        if (!failure)
            ++outcome.booked;
        else if (outcome.failures.size() < kMaxFailureLines)
            outcome.failures.append(item.counterparty + QStringLiteral(": ") + *failure);
    }
    co_return outcome;
}
} // namespace

// A second call during a run returns false at once, before anything is collected.
Task<bool> BankReviewPage::bookAllSure() {
    if (running_)
        co_return false;
    // Everything the run needs is copied now: it goes on after the page has
    // gone, without touching it.
    QList<BankRunItem> items;
    // The suggestion is dereferenced only for rows that pass sure(). The choice is fixed here,
    // from the suggestion on screen when the run started.
    for (const bank::Transaction& t : model_->rows())
        if (t.sure())
            items.append({t.id, t.counterparty, bank::Choice::fromSuggestion(*t.suggestion)});
    // Set before the first wait, so that the render below already locks the button and the rows.
    // The result of an earlier run is cleared at the same time.
    running_ = true;
    error_.clear();
    message_ = nullptr;
    render();
    Api* api = &api_;
    const QString base = root();
    auto run = [this, items, api, base](Guard) -> Task<> {
        const BankRunOutcome outcome = co_await bookEachSure(*api, base, items);
        // The reload comes before running_ is cleared. In the other order, rows that have just
        // been booked could be opened again while they are still listed.
        co_await reload();
        running_ = false;
        // Worded in the language of the moment while it stays on screen.
        message_ = [booked = outcome.booked] {
            return l10n::tr("%1 geboekt.", "%1 booked.", "تم قيد %1.").arg(booked);
        };
        // Without failures the joined text is empty, which leaves no error to show.
        error_ = outcome.failures.join(QLatin1Char('\n'));
    };
    QList<QPointer<QWidget>> disable{sureButton_};
    co_return co_await act(std::move(run), std::move(disable));
}

// Opens the booking sheet for one row and waits until it closes. The range is tested before at()
// reads the row, and a row marked bookingBlocked does not open at all.
Task<> BankReviewPage::open(int row) {
    if (running_ || sheetOpen_ || row < 0 || row >= model_->rowCount() || model_->at(row).bookingBlocked)
        co_return;
    sheetOpen_ = true;
    // A copy, because a reload while the sheet is open replaces the rows of the model.
    const bank::Transaction transaction = model_->at(row);
    QDialog* sheet = dialogs::bottomSheet(this, QStringLiteral("bookSheet"));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 8, 0, 0);
    auto* handle = new QFrame(sheet);
    handle->setObjectName(QStringLiteral("dragHandle"));
    handle->setFixedSize(40, 4);
    layout->addWidget(handle, 0, Qt::AlignHCenter);
    auto* scroll = new QScrollArea(sheet);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    Api* api = &api_;
    const QString base = root();
    // The booking function holds the client and the path but not the page, so a booking that has
    // started does not depend on the page's members.
    auto* content = new bank::BookSheet(
        transaction, model_->directory(),
        [api, base](bank::Transaction t, bank::Choice c) { return book(*api, base, t.id, std::move(c)); },
        scroll);
    scroll->setWidget(content);
    layout->addWidget(scroll);
    // A successful booking closes the sheet as accepted, which is what leads to the reload at the
    // end.
    connect(content, &bank::BookSheet::booked, sheet, &QDialog::accept);
    // The sheet is as tall as what it shows, up to most of the window, and
    // grows when an error or another control appears, standing on the
    // window's bottom edge: the Book button never hides behind a scroll bar.
    QPointer<QWidget> window = this->window();
    // Runs once before the sheet is shown and again after each change of its content. The window
    // is held by a QPointer and tested, as it can be gone when a delayed call arrives.
    const auto fit = [sheet, scroll, content, window] {
        if (!window)
            return;
        // Before the first layout the viewport may have no width; the sheet's own width then
        // stands in, since the height of wrapped text depends on it.
        const int width = scroll->viewport()->width() > 0 ? scroll->viewport()->width() : sheet->width();
        const int wanted =
            content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
        // A window 800 pixels high allows 800 * 9 / 10 - 24 = 696: content of 500 gets 500,
        // content of 900 gets 696 and scrolls. For a low window the limit does not go below 200.
        const int most = std::max(200, window->height() * 9 / 10 - 24);
        scroll->setFixedHeight(std::min(wanted, most));
        sheet->adjustSize();
        // Moved only once it is visible. The new height is subtracted from the window's bottom
        // edge, so the sheet grows upwards, and half its width keeps it centred.
        if (sheet->isVisible()) {
            const QPoint bottom = window->mapToGlobal(QPoint(window->width() / 2, window->height()));
            sheet->move(bottom.x() - sheet->width() / 2, bottom.y() - sheet->height());
        }
    };
    // The sheet is the context of both the connection and the timer, so a pending call is dropped
    // when the sheet is destroyed.
    connect(content, &bank::BookSheet::contentChanged, sheet, [sheet, fit] {
        // After the layout has taken the change in.
        QTimer::singleShot(0, sheet, fit);
    });
    fit();
    const Guard alive(this);
    const bool booked = co_await dialogs::run(sheet);
    // Tested before sheetOpen_ is cleared, because that is a member of a page that may have gone
    // while the sheet was open.
    if (!alive.ok())
        co_return;
    sheetOpen_ = false;
    // A sheet closed without a booking has changed nothing, so the lists are kept as they are.
    if (booked)
        co_await reload();
}

// Shares all groups of the last load, also those scrolled out of view. The text is made from
// missing_ and not from the rows painted in the list.
void BankReviewPage::shareMissing() {
    sharing::offerText(this, bank::missingShareText(missing_),
                       l10n::tr("Ontbrekende facturen of bonnen", "Missing invoices or receipts",
                                "الفواتير أو الإيصالات المفقودة"));
}

} // namespace kwantel
