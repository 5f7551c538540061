/*
 * Shows how far the books are, starts the processing, undoes its decisions and opens the pages
 * where the user supplies what is missing; a small card elsewhere in the app leads here. load()
 * stores the service's status in status_, fillRun() turns its last run into rows, and render()
 * sets counts, visibility and buttons from both, so fillRun() has to come before render(). Running
 * and undoing post a request and then reload, so the screen follows what the service says and does
 * not calculate the outcome itself. The flags running_, undoing_ and opening_ each keep one kind
 * of action from starting twice.
 */
#include "processing/books_page.h"

#include "core/api.h"
#include "core/card_list.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/navigation.h"
#include "core/widgets.h"
#include "processing/autopilot.h"
#include "processing/missing_invoices.h"
#include "processing/staff_details.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kwantel {

namespace {

// The icon and the bold title that open a card of My books.
QLabel* booksSectionHeader(Card* card, const QString& icon, const QString& objectName) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* mark = new QLabel(card);
    mark->setPixmap(icons::pixmap(icon, icons::kBrand, 22));
    auto* title = textLabel(card, QStringLiteral("strong"), objectName);
    // At the top, so the icon stays beside the first line when the title takes several.
    row->addWidget(mark, 0, Qt::AlignTop);
    row->addWidget(title, 1);
    card->layout()->addLayout(row);
    return title;
}

// Plain pointers without ownership; the widgets belong to their Qt parents. `row` may be null
// where only the count and the bar are filled.
struct BooksProgressRow {
    QWidget* row;
    QLabel* label;
    QLabel* count;
    QProgressBar* bar;
};

// One progress row: the label, "{done} / {total}" in bold and a bar.
BooksProgressRow booksProgressRow(Card* card, const QString& name) {
    auto* row = new QWidget(card);
    row->setObjectName(name);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(6);
    auto* line = new QHBoxLayout;
    auto* label = textLabel(row, {}, name + QStringLiteral("Label"));
    auto* count = textLabel(row, QStringLiteral("strong"), name + QStringLiteral("Count"));
    // Kept on one line, while the label takes the remaining width and may wrap.
    count->setWordWrap(false);
    line->addWidget(label, 1);
    line->addWidget(count);
    column->addLayout(line);
    auto* bar = new QProgressBar(row);
    bar->setObjectName(name + QStringLiteral("Bar"));
    // The bar counts thousandths of the share and not the items themselves. The real total could
    // be 0, and a range of 0 to 0 makes Qt show a moving busy bar.
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    column->addWidget(bar);
    card->layout()->addWidget(row);
    return {row, label, count, bar};
}

// With 3 of 8 the share is 0.375 and the bar stands at 375. With 0 of 0 the text is "0 / 0" and
// the bar is full, since nothing is left to do.
void fillProgress(const BooksProgressRow& row, std::int64_t done, std::int64_t total) {
    // Isolated, or a right-to-left interface could swap the two numbers around the slash.
    row.count->setText(main::isolateLtr(QStringLiteral("%1 / %2").arg(done).arg(total)));
    row.bar->setValue(int(processing::progressShare(done, total) * 1000));
}

// A row of "Still needed from you" that opens a page.
Tile* booksNeededRow(Card* card, const QString& name, const QString& icon, QLabel** title, QLabel** text) {
    // Hands back the tile for its click signal and the two labels through `title` and `text`,
    // which must not be null.
    auto* tile = new Tile(card);
    tile->setObjectName(name);
    tile->setProperty("role", "tile");
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    auto* mark = new QLabel(tile);
    mark->setPixmap(icons::pixmap(icon, icons::kBrand, 22));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    *title = textLabel(tile, QStringLiteral("strong"), name + QStringLiteral("Title"));
    *text = textLabel(tile, QStringLiteral("small"), name + QStringLiteral("Text"));
    texts->addWidget(*title);
    texts->addWidget(*text);
    // Drawn by render() in the interface's direction.
    auto* chevron = new QLabel(tile);
    // The rows share this name on purpose: render() finds their chevrons by it, so a change here
    // needs the same change there.
    chevron->setObjectName(QStringLiteral("neededChevron"));
    row->addWidget(mark, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    row->addWidget(chevron);
    card->layout()->addWidget(tile);
    return tile;
}

// The decisions of the last run: each one that can be undone has a round
// undo button (grey while an undo runs); a row cut short shows whole in
// its tooltip.
CardListOptions decisionListOptions() {
    QIcon undo(icons::pixmap(QStringLiteral("replay"), icons::kBrand, 20));
    // The grey picture is given explicitly for the disabled state; otherwise Qt would derive one
    // from the brand-coloured icon.
    undo.addPixmap(icons::pixmap(QStringLiteral("replay"), QColor(0xA0, 0xA8, 0xA4), 20), QIcon::Disabled);
    return {.action = {.icon = undo, .text = {"Terugdraaien", "Undo", "تراجع"}, .size = 32},
            .wholeTextTips = true};
}

} // namespace

BooksPage::BooksPage(Api& api, QString orgId, FeatureContext context, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), orgId_(std::move(orgId)), context_(std::move(context)) {
    // Builds the widgets once and leaves them without most of their words and values, which
    // retext() and render() supply. The page holds `api` by reference, so it must outlive the
    // page.
    setObjectName(QStringLiteral("booksPage"));
    // Written over whatever the caller's context held, so features opened from here work with this
    // page's api and organization.
    context_.api = &api_;
    context_.organizationId = orgId_;
    addRefreshButton();

    QVBoxLayout* col = column(760);
    col->setSpacing(14);
    col->addWidget(loadingBar());
    firstSpinner_ = new Spinner(this, 32);
    firstSpinner_->setObjectName(QStringLiteral("firstSpinner"));
    col->addWidget(firstSpinner_, 0, Qt::AlignHCenter);

    // Where things stand.
    standCard_ = new Card(this);
    standCard_->setObjectName(QStringLiteral("standCard"));
    standCard_->layout()->setSpacing(10);
    standTitle_ = booksSectionHeader(standCard_, QStringLiteral("sparkles"), QStringLiteral("standTitle"));
    const BooksProgressRow documents = booksProgressRow(standCard_, QStringLiteral("documentsProgress"));
    documentsLabel_ = documents.label;
    documentsCount_ = documents.count;
    documentsBar_ = documents.bar;
    const BooksProgressRow bank = booksProgressRow(standCard_, QStringLiteral("bankProgress"));
    bankLabel_ = bank.label;
    bankCount_ = bank.count;
    bankBar_ = bank.bar;
    runButton_ = primaryButton(standCard_, QStringLiteral("processEverything"));
    runButton_->setIconSize(QSize(18, 18));
    // A layout inside the button carries the spinner; the button still draws its own text. The
    // stretch behind the spinner pushes it to the leading edge, clear of the centred words.
    auto* inButton = new QHBoxLayout(runButton_);
    inButton->setContentsMargins(14, 0, 14, 0);
    runSpinner_ = new Spinner(runButton_, 18, QColor(Qt::white));
    runSpinner_->setObjectName(QStringLiteral("runSpinner"));
    inButton->addWidget(runSpinner_, 0, Qt::AlignVCenter);
    inButton->addStretch(1);
    runSpinner_->hide();
    standCard_->layout()->addWidget(runButton_);
    connect(runButton_, &QPushButton::clicked, this, [this] { run(); });
    hint_ = textLabel(standCard_, QStringLiteral("small"), QStringLiteral("standHint"));
    standCard_->layout()->addWidget(hint_);
    result_ = new MessageLine(MessageLine::Kind::info, standCard_);
    result_->setObjectName(QStringLiteral("result"));
    // A copy of the message font, used again below for the undo message so that both look alike.
    QFont semiBold = result_->font();
    semiBold.setWeight(QFont::DemiBold);
    result_->setFont(semiBold);
    standCard_->layout()->addWidget(result_);
    col->addWidget(standCard_);

    errorLine()->setObjectName(QStringLiteral("error"));
    col->addWidget(errorLine());

    // Still needed from you.
    neededCard_ = new Card(this);
    neededCard_->setObjectName(QStringLiteral("neededCard"));
    neededCard_->layout()->setSpacing(8);
    neededTitle_ = booksSectionHeader(neededCard_, QStringLiteral("pending"), QStringLiteral("neededTitle"));
    suppliersRow_ = booksNeededRow(neededCard_, QStringLiteral("suppliersRow"), QStringLiteral("receipt"),
                                   &suppliersTitle_, &suppliersText_);
    connect(suppliersRow_, &Tile::clicked, this, [this] { openSuppliers(); });
    staffRow_ = booksNeededRow(neededCard_, QStringLiteral("staffRow"), QStringLiteral("badge"), &staffTitle_,
                               &staffText_);
    connect(staffRow_, &Tile::clicked, this, [this] { openStaff(); });
    sendDocuments_ = new QPushButton(neededCard_);
    sendDocuments_->setObjectName(QStringLiteral("sendDocuments"));
    sendDocuments_->setIcon(icons::icon(QStringLiteral("send"), icons::kBrand, 18));
    // With an alignment the button keeps its natural width instead of filling the card.
    neededCard_->layout()->addWidget(sendDocuments_, 0, Qt::AlignLeading);
    connect(sendDocuments_, &QPushButton::clicked, this,
            [this] { openFeature(QStringLiteral("documentsPage")); });
    col->addWidget(neededCard_);

    // Questions for you.
    questionsCard_ = new Card(this);
    questionsCard_->setObjectName(QStringLiteral("questionsCard"));
    questionsCard_->layout()->setSpacing(8);
    questionsTitle_ =
        booksSectionHeader(questionsCard_, QStringLiteral("forum"), QStringLiteral("questionsTitle"));
    questionsText_ = textLabel(questionsCard_, QStringLiteral("muted"), QStringLiteral("questionsText"));
    questionsCard_->layout()->addWidget(questionsText_);
    answerQuestions_ = new QPushButton(questionsCard_);
    answerQuestions_->setObjectName(QStringLiteral("answerQuestions"));
    questionsCard_->layout()->addWidget(answerQuestions_, 0, Qt::AlignLeading);
    connect(answerQuestions_, &QPushButton::clicked, this,
            [this] { openFeature(QStringLiteral("questions")); });
    col->addWidget(questionsCard_);

    // What the app did itself: a card that opens and closes.
    runCard_ = new Card(this);
    runCard_->setObjectName(QStringLiteral("runCard"));
    runCard_->layout()->setSpacing(8);
    runHeader_ = new Tile(runCard_);
    runHeader_->setObjectName(QStringLiteral("runHeader"));
    auto* headerRow = new QHBoxLayout(runHeader_);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(10);
    auto* runMark = new QLabel(runHeader_);
    runMark->setPixmap(icons::pixmap(QStringLiteral("check"), icons::kBrand, 22));
    auto* headerTexts = new QVBoxLayout;
    headerTexts->setSpacing(2);
    runTitle_ = textLabel(runHeader_, QStringLiteral("strong"), QStringLiteral("runTitle"));
    runSubtitle_ = textLabel(runHeader_, QStringLiteral("small"), QStringLiteral("runSubtitle"));
    // A date and a count stand on the leading side in Arabic too.
    alignLeading(runSubtitle_);
    headerTexts->addWidget(runTitle_);
    headerTexts->addWidget(runSubtitle_);
    runChevron_ = new QLabel(runHeader_);
    headerRow->addWidget(runMark, 0, Qt::AlignTop);
    headerRow->addLayout(headerTexts, 1);
    headerRow->addWidget(runChevron_);
    runCard_->layout()->addWidget(runHeader_);
    // The open state is kept in runExpanded_ and render() applies it, so the body stays open
    // through a reload. The focus moves after render(), when the list is visible, and the keyboard
    // can go on in the decisions.
    connect(runHeader_, &Tile::clicked, this, [this] {
        runExpanded_ = !runExpanded_;
        render();
        if (runExpanded_)
            decisions_->setFocus();
    });
    runBody_ = new QWidget(runCard_);
    auto* bodyColumn = new QVBoxLayout(runBody_);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(8);
    decisions_ = new CardList(QStringLiteral("decisions"), runBody_, decisionListOptions());
    bodyColumn->addWidget(decisions_);
    // The row number can serve as the index into the run's items, because fillRun() makes one row
    // for each item in the same order. Leaving an item out there would undo the wrong decision
    // here.
    connect(decisions_, &CardList::action, this, [this](int row) { undo(row); });
    undoAll_ = new QPushButton(runBody_);
    undoAll_->setObjectName(QStringLiteral("undoAll"));
    undoAll_->setIcon(icons::icon(QStringLiteral("replay"), icons::kBrand, 18));
    bodyColumn->addWidget(undoAll_, 0, Qt::AlignLeading);
    // An undo answers here, next to the decisions it changed.
    undoResult_ = new MessageLine(MessageLine::Kind::info, runBody_);
    undoResult_->setObjectName(QStringLiteral("undoResult"));
    undoResult_->setFont(semiBold);
    bodyColumn->addWidget(undoResult_);
    undoError_ = new MessageLine(MessageLine::Kind::error, runBody_);
    undoError_->setObjectName(QStringLiteral("undoError"));
    bodyColumn->addWidget(undoError_);
    // Without an index undo() takes the whole run.
    connect(undoAll_, &QPushButton::clicked, this, [this] { undo(); });
    runCard_->layout()->addWidget(runBody_);
    col->addWidget(runCard_);
    // Takes up the spare height, so the cards stay together at the top.
    col->addStretch(1);
    // Comes last, because retext() and render() use the widgets made above without checking for
    // null.
    ready();
}

BooksPage::~BooksPage() = default;

QString BooksPage::resultText() const {
    return result_->text();
}

QString BooksPage::errorText() {
    return errorLine()->text();
}

// At most one of the two lines holds text, since each outcome of an undo clears the other line.
QString BooksPage::undoResultText() const {
    return undoError_->text().isEmpty() ? undoResult_->text() : undoError_->text();
}

const Json& BooksPage::lastRun() const {
    // Static, because the function returns a reference and needs an object that outlives the call
    // when there is no status. Otherwise the result may point into status_, so copy it before
    // awaiting anything that can load a new status.
    static const Json none;
    return status_ ? json::member(*status_, "lastRun") : none;
}

// Sets the words that do not depend on a count; those that do are made in render().
void BooksPage::retext() {
    setTitle(l10n::tr("Mijn boeken", "My books", "دفاتري"));
    standTitle_->setText(l10n::tr("Waar het staat", "Where things stand", "أين وصلت الأمور"));
    documentsLabel_->setText(l10n::tr("Documenten verwerkt", "Documents processed", "المستندات المعالجة"));
    bankLabel_->setText(l10n::tr("Bankregels geboekt", "Bank entries booked", "القيود البنكية المسجلة"));
    hint_->setText(
        l10n::tr("De app boekt wat duidelijk is, leest onduidelijke papieren opnieuw en zet de rest "
                 "hieronder. U kunt alles nakijken.",
                 "The app books what is clear, reads unclear papers again and lists the rest below. "
                 "You can review everything.",
                 "يسجل التطبيق ما هو واضح، ويعيد قراءة الأوراق غير الواضحة ويعرض الباقي أدناه. "
                 "يمكنك مراجعة كل شيء."));
    neededTitle_->setText(l10n::tr("Nog nodig van u", "Still needed from you", "ما زال مطلوبًا منك"));
    suppliersText_->setText(l10n::tr("Geen btw-aftrek zonder factuur. Deel de lijst of vraag ze op.",
                                     "No VAT deduction without an invoice. Share the list or request them.",
                                     "لا خصم للضريبة بدون فاتورة. شارك القائمة أو اطلبها."));
    staffText_->setText(l10n::tr("BSN, geboortedatum en adres. Laat ze het zelf invullen of doe het zelf.",
                                 "BSN, birth date and address. Let them fill it in or do it yourself.",
                                 "رقم BSN وتاريخ الميلاد والعنوان. دعهم يملؤونها أو قم بذلك بنفسك."));
    sendDocuments_->setText(l10n::tr("Documenten sturen", "Send documents", "إرسال المستندات"));
    answerQuestions_->setText(l10n::tr("Vragen beantwoorden", "Answer questions", "أجب عن الأسئلة"));
    runTitle_->setText(l10n::tr("Wat de app zelf deed", "What the app did itself", "ما فعله التطبيق بنفسه"));
    undoAll_->setText(l10n::tr("Alles terugdraaien", "Undo everything", "تراجع عن كل شيء"));
    // The subtitles "Undone" and "Could not be undone" are stored in the rows as finished text, so
    // a language change has to build the rows again.
    fillRun();
}

// Builds the rows of the last run from status_ and the remembered refusals. With items a, b and c,
// where a is undone and b was refused, a is struck through, b says it could not be undone, and c
// alone keeps an undo button.
void BooksPage::fillRun() {
    QList<CardRow> rows;
    const Json& run = lastRun();
    // Without an id no undo can name the run, so then no row gets a button.
    const bool named = processing::runHasId(run);
    // The refused keys belong to one run. A later run may use the same keys, and its rows must not
    // inherit the refusal.
    const bool sameRun = json::display(json::member(run, "id")) == refusedRun_;
    for (const Json& decision : json::list(run, "items")) {
        CardRow row;
        row.choosable = false; // only undone, by its button
        row.title = processing::decisionLabel(decision);
        // Stored as display text, the same form in which sendUndo() remembers refused keys, so a
        // numeric key compares equal too.
        row.key = json::display(json::member(decision, "key"));
        row.struck = json::member(decision, "undone") == Json(true);
        const bool refused = !row.struck && sameRun && !row.key.isEmpty() && refusedKeys_.contains(row.key);
        // The order decides what a row says: undone goes before refused, and both before the
        // amount. With none of them the subtitle stays empty.
        if (row.struck)
            row.subtitle = l10n::tr("Teruggedraaid", "Undone", "تم التراجع");
        else if (refused)
            row.subtitle =
                l10n::tr("Kon niet worden teruggedraaid", "Could not be undone", "تعذّر التراجع عنه");
        else if (!json::member(decision, "amountCents").is_null())
            row.subtitle = main::isolateLtr(main::euro(json::member(decision, "amountCents")));
        // A refused decision loses its button, so the same request is not offered again for this
        // run.
        row.action = named && processing::undoable(decision) && !refused;
        rows.append(std::move(row));
    }
    decisions_->setRows(std::move(rows));
}

void BooksPage::render() {
    const bool hasStatus = status_.has_value();
    const bool hasError = !errorLine()->text().isEmpty();
    // Only before the first outcome; a later reload leaves the cards in view, and an error takes
    // the spinner's place.
    firstSpinner_->setVisible(!hasStatus && !hasError);
    // An empty object in place of the status lets the lookups below run before anything has
    // loaded; they then find nothing.
    const Json none = Json::object();
    const Json& status = hasStatus ? *status_ : none;

    standCard_->setVisible(hasStatus);
    const Json& documents = json::member(status, "documents");
    // The parent of the count label is the whole row made by booksProgressRow(), so label, count
    // and bar disappear together when the status has no such part.
    documentsCount_->parentWidget()->setVisible(documents.is_object());
    fillProgress({nullptr, documentsLabel_, documentsCount_, documentsBar_}, json::integer(documents, "done"),
                 json::integer(documents, "total"));
    const Json& bank = json::member(status, "bank");
    bankCount_->parentWidget()->setVisible(bank.is_object());
    // The service sends how many bank lines are still open, not how many are done: 40 in total
    // with 10 open shows "30 / 40" and a bar at 750.
    const std::int64_t bankTotal = json::integer(bank, "total");
    fillProgress({nullptr, bankLabel_, bankCount_, bankBar_}, bankTotal - json::integer(bank, "open"),
                 bankTotal);
    runButton_->setEnabled(!running_);
    runButton_->setText(running_
                            ? l10n::tr("Bezig… dit kan een minuut duren", "Working… this can take a minute",
                                       "جارٍ العمل… قد يستغرق هذا دقيقة")
                            : l10n::tr("Alles verwerken", "Process everything", "عالج كل شيء"));
    // No icon while running, since the spinner then shows the activity.
    runButton_->setIcon(running_ ? QIcon() : icons::icon(QStringLiteral("sparkles"), QColor(Qt::white), 18));
    runSpinner_->setVisible(running_);

    // The picture points right; in a right-to-left interface it is mirrored, so it still points
    // the way reading goes.
    const QPixmap ahead =
        icons::pixmap(QStringLiteral("chevron"), icons::kMuted, 18)
            .transformed(layoutDirection() == Qt::RightToLeft ? QTransform().scale(-1, 1) : QTransform());
    for (QLabel* chevron : neededCard_->findChildren<QLabel*>(QStringLiteral("neededChevron")))
        chevron->setPixmap(ahead);
    const int suppliers = int(processing::missingSuppliers(status).size());
    const int staff = processing::missingStaff(status);
    // The card needs at least one of the two lists; each row then shows or hides by its own count,
    // so no row says 0.
    neededCard_->setVisible(hasStatus && (suppliers > 0 || staff > 0));
    suppliersRow_->setVisible(suppliers > 0);
    suppliersTitle_->setText(l10n::plural(suppliers,
                                          {"Facturen van %1 leverancier", "Facturen van %1 leveranciers"},
                                          {"Invoices from %1 suppliers"},
                                          {"فواتير من مورد واحد", "فواتير من موردَين", "فواتير من %1 موردين",
                                           "فواتير من %1 موردًا", "فواتير من %1 مورد"}));
    staffRow_->setVisible(staff > 0);
    staffTitle_->setText(l10n::plural(
        staff, {"Gegevens van %1 medewerker", "Gegevens van %1 medewerkers"}, {"Details of %1 employees"},
        {"بيانات موظف واحد", "بيانات موظفَين", "بيانات %1 موظفين", "بيانات %1 موظفًا", "بيانات %1 موظف"}));

    const std::int64_t q = processing::openQuestions(status);
    questionsCard_->setVisible(hasStatus || hasError);
    questionsTitle_->setText(
        l10n::tr("Vragen voor u (%1)", "Questions for you (%1)", "أسئلة لك (%1)").arg(q));
    questionsText_->setText(
        q != 0 ? l10n::tr("Alleen wat de app zelf niet kan weten.",
                          "Only what the app cannot know by itself.", "فقط ما لا يمكن للتطبيق معرفته بنفسه.")
               : l10n::tr("Geen openstaande vragen.", "No open questions.", "لا توجد أسئلة مفتوحة."));
    answerQuestions_->setVisible(q > 0);

    const Json& run = lastRun();
    const int items = int(json::list(run, "items").size());
    runCard_->setVisible(hasStatus && items > 0);
    const QString time = processing::runTime(json::member(run, "at"));
    // The count alone when the run has no time to show, otherwise for example "2024-01-15 10:30 ·
    // 12".
    runSubtitle_->setText(time.isEmpty()
                              ? QString::number(items)
                              : main::isolateLtr(time) + QStringLiteral(" · ") + QString::number(items));
    // The header is one clickable tile made of two labels, so it needs a name of its own for
    // screen readers.
    runHeader_->setAccessibleName(runTitle_->text() + QStringLiteral(", ") + runSubtitle_->text());
    QPixmap chevron = icons::pixmap(QStringLiteral("chevron"), icons::kMuted, 18);
    // Turned 90 degrees clockwise the right-pointing picture points down, for closed; 270 degrees
    // makes it point up, for open.
    chevron = chevron.transformed(QTransform().rotate(runExpanded_ ? 270 : 90));
    runChevron_->setPixmap(chevron);
    runBody_->setVisible(runExpanded_);
    decisions_->setActionsEnabled(!undoing_);
    // Reads the buttons off the rows instead of the status, so "Undo everything" follows the same
    // rules as the single buttons: it is gone when the run has no id or when each decision is
    // undone or refused.
    bool anyUndoable = false;
    for (const CardRow& row : decisions_->rows())
        anyUndoable = anyUndoable || row.action;
    undoAll_->setVisible(anyUndoable);
    undoAll_->setEnabled(!undoing_);
}

Task<> BooksPage::load(Guard) {
    const Json answer =
        co_await api_.request(Api::organizationPath(orgId_) + QStringLiteral("/autopilot/status"));
    // Checked before anything is stored, so an answer of the wrong shape leaves the earlier status
    // and its rows as they were.
    if (!answer.is_object())
        throw json::formatError();
    status_ = answer;
    fillRun();
}

// Posts the request to process everything and gives a task that answers whether it worked. It is a
// plain function that passes on the task of act(), not a coroutine itself.
Task<bool> BooksPage::run() {
    // The early answer has to be a task as well, hence the small coroutine. It captures nothing,
    // so it does not depend on the lambda object, which is gone after this statement.
    if (running_)
        return []() -> Task<bool> { co_return false; }();
    result_->clear();
    ActionUi more;
    // Renders at both changes, so the button's words, its icon and the spinner move together with
    // running_.
    more.busy = [this](bool on) {
        running_ = on;
        render();
    };
    const QString path = Api::organizationPath(orgId_) + QStringLiteral("/autopilot");
    return act(
        [this, path](Guard) -> Task<> {
            const Json answer = co_await api_.request(path, QStringLiteral("POST"));
            // The message is handed over as a function with its own copy of the answer, so it can
            // be worded again in another language after this coroutine has ended.
            result_->setMessage([answer] { return processing::runMessage(answer); });
            // Awaited inside the action, so the action is not over until the status after the run
            // has been asked for.
            co_await reload();
        },
        {runButton_}, std::move(more));
}

// Undoes decision `item` of the last run, or the whole run without it, after the user confirms.
// Answers false when there is nothing to undo, another undo is under way or the user declines.
Task<bool> BooksPage::undo(std::optional<int> item) {
    // A copy, because a reload can replace status_ while the dialog is open. The request must name
    // the run the user saw and agreed to.
    const Json run = lastRun();
    if (undoing_ || !processing::runHasId(run))
        co_return false;
    // Stays null for the whole run; undoBody() then leaves the key out.
    Json decision;
    if (item) {
        const Json& items = json::list(run, "items");
        // The range is tested first, as the index comes from a row and must not reach past the
        // list. undoable() then turns away decisions without a key and those already undone.
        if (*item < 0 || *item >= int(items.size()) || !processing::undoable(items[size_t(*item)]))
            co_return false;
        decision = items[size_t(*item)];
    }
    // Made before the wait, because the page can be deleted while the dialog shows.
    const Guard alive(this);
    const QString title = item ? l10n::tr("Terugdraaien?", "Undo?", "تراجع؟")
                               : l10n::tr("Alles terugdraaien?", "Undo everything?", "التراجع عن كل شيء؟");
    // The two characters put around the label, U+2068 and U+2069, isolate its direction, so a
    // Dutch label does not upset the order of an Arabic sentence.
    const QString text =
        item
            ? l10n::tr("\"%1\" wordt teruggedraaid en komt terug als vraag.",
                       "\"%1\" is reversed and comes back as a question.",
                       "سيتم التراجع عن \"%1\" ويعود كسؤال.")
                  .arg(QChar(0x2068) + processing::decisionLabel(decision) + QChar(0x2069))
            : l10n::tr(
                  "Elke beslissing van deze ronde wordt teruggedraaid. De vragen komen terug en de app neemt "
                  "dezelfde beslissing niet opnieuw.",
                  "Every decision of this run is reversed. The questions come back and the app will not take "
                  "the same decision again.",
                  "يتم التراجع عن كل قرار في هذه الجولة. تعود الأسئلة ولن يتخذ التطبيق القرار نفسه مرة "
                  "أخرى.");
    QList<dialogs::Choice> choices;
    choices.append({l10n::tr("Annuleren", "Cancel", "إلغاء"), false});
    choices.append({l10n::tr("Terugdraaien", "Undo", "تراجع"), true, true});
    const auto answer =
        co_await dialogs::choose(this, title, text, choices, true, QStringLiteral("undoDialog"));
    // The guard goes first, as undoing_ may not be read once the page is gone. An empty answer,
    // from a dialog closed without a choice, counts as cancel. undoing_ is tested again because
    // another undo may have started during the dialog.
    if (!alive.ok() || !answer || !answer->toBool() || undoing_)
        co_return false;
    co_return co_await sendUndo(processing::undoBody(run, decision));
}

Task<bool> BooksPage::sendUndo(Json body) {
    // An undo leaves an earlier message and failure in place until it
    // answers; it answers next to the decisions (where the user is), and the
    // decisions keep their rows, a refused one saying so.
    ActionUi more;
    more.keepError = true;
    more.busy = [this](bool on) {
        undoing_ = on;
        render();
    };
    // A failure arrives either as finished text or as a function that words it. Both ways clear
    // the success message, so the two lines do not contradict each other.
    more.error = [this](const QString& text) {
        undoResult_->clear();
        undoError_->setMessage(text);
    };
    more.errorWording = [this](std::function<QString()> wording) {
        undoResult_->clear();
        undoError_->setMessage(std::move(wording));
    };
    const QString path = Api::organizationPath(orgId_) + QStringLiteral("/autopilot/undo");
    // The id in the same display form that fillRun() compares with refusedRun_.
    const QString runId = json::display(json::member(body, "runId"));
    return act(
        [this, path, body, runId](Guard) -> Task<> {
            // When the request throws, nothing below runs: the rows and the remembered refusals
            // stay as they were.
            const Json answer = co_await api_.request(path, QStringLiteral("POST"), body);
            undoError_->clear();
            undoResult_->setMessage([answer] { return processing::undoMessage(answer); });
            // Refusals add up within one run and are dropped at the first answered undo of
            // another. If run 7 refuses b and later c, both stay marked; an undo in run 8 starts
            // with an empty set.
            if (runId != refusedRun_) {
                refusedRun_ = runId;
                refusedKeys_.clear();
            }
            for (const Json& key : json::list(answer, "failed"))
                refusedKeys_.insert(json::display(key));
            // Rows first, then render(), which reads them for "Undo everything". Both come before
            // the reload, so a refusal shows at once and does not wait for the new status.
            fillRun();
            render();
            co_await reload();
        },
        {undoAll_}, std::move(more));
}

// Claims the right to open a page, so a double click does not open two. A caller that gets true
// must call endOpening() when the page closes, or none of the links here would open again.
bool BooksPage::beginOpening() {
    if (opening_)
        return false;
    opening_ = true;
    return true;
}

void BooksPage::endOpening() {
    opening_ = false;
    // The page just closed may have answered questions or filled in details, so the counts are
    // fetched again.
    reload();
}

Task<> BooksPage::openFeature(QString id) {
    if (!beginOpening())
        co_return;
    const Guard alive(this);
    co_await features::open(this, id, context_);
    // This page may have been deleted while the other one was open; endOpening() would then touch
    // freed members.
    if (alive.ok())
        endOpening();
}

Task<> BooksPage::openSuppliers() {
    Navigator* nav = Navigator::of(this);
    // beginOpening() stands last because it sets the flag. Placed earlier, a missing navigator or
    // status would return with the flag still set.
    if (!nav || !status_ || !beginOpening())
        co_return;
    const Guard alive(this);
    // Made before the await: a temporary inside an await expression is
    // destroyed twice by GCC 12.
    Page* page = new MissingInvoicesPage(api_, orgId_, processing::missingSuppliers(*status_));
    co_await nav->push(page);
    if (alive.ok())
        endOpening();
}

Task<> BooksPage::openStaff() {
    Navigator* nav = Navigator::of(this);
    // No status is needed here, unlike for the suppliers, because the page gets only the api and
    // the organization.
    if (!nav || !beginOpening())
        co_return;
    const Guard alive(this);
    Page* page = new StaffDetailsPage(api_, orgId_);
    co_await nav->push(page);
    if (alive.ok())
        endOpening();
}

// ---- the card --------------------------------------------------------------------

BooksBanner::BooksBanner(Api& api, QString orgId, std::function<void()> onChanged, QWidget* parent)
    : LinkBanner(QStringLiteral("sparkles"), QStringLiteral("booksBanner"), parent), api_(api),
      orgId_(std::move(orgId)), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("booksBanner"));
    connect(this, &LinkBanner::activated, this, [this] { open(); });
    // No room at all until a status has loaded.
    setVisible(false);
    l10n::live(this, [this] { retext(); });
    // Starts right away and is not awaited, since a constructor cannot wait; the card appears when
    // the answer is in.
    load();
}

QString BooksBanner::line() const {
    return text()->text();
}

// Also called by load() after a new status, so words and counts have one source. Before the first
// status the line is empty.
void BooksBanner::retext() {
    title()->setText(l10n::tr("Mijn boeken", "My books", "دفاتري"));
    text()->setText(status_ ? processing::bannerLine(*status_) : QString());
    setAccessibleName(title()->text() + QStringLiteral(", ") + text()->text());
}

Task<> BooksBanner::load() {
    // Takes a new number from loads_ for each load and binds the work to it, so a slow older
    // request does not replace the status of a newer one.
    const Guard alive(this, loads_, loads_.next());
    co_await bindTo(alive);
    try {
        const Json answer =
            co_await api_.request(Api::organizationPath(orgId_) + QStringLiteral("/autopilot/status"));
        // An answer that is no object is passed over silently, like a failure.
        if (answer.is_object()) {
            status_ = answer;
            // The text is set before the card becomes visible, so it does not appear empty.
            retext();
            setVisible(true);
        }
    } catch (...) {
        // The card shows no failure: it stays hidden or keeps its last status.
    }
}

// Opens the page and, once it closes, refreshes the card before telling the owner through
// onChanged_. opening_ stays set all that time the page is open, so more clicks do nothing.
Task<> BooksBanner::open() {
    Navigator* nav = Navigator::of(this);
    if (opening_ || !nav)
        co_return;
    opening_ = true;
    const Guard alive(this);
    // Made before the await: a temporary inside an await expression is
    // destroyed twice by GCC 12.
    Page* page = new BooksPage(api_, orgId_);
    co_await nav->push(page);
    if (!alive.ok())
        co_return;
    // Cleared before the refresh, so the card can be clicked again while the request runs.
    opening_ = false;
    co_await load();
    // Checked again because the refresh was another wait in which the card may have been deleted.
    // load() swallows its failures, so the owner is told even when the refresh failed. onChanged_
    // may be empty, and calling an empty std::function throws.
    if (alive.ok() && onChanged_)
        onChanged_();
}

} // namespace kwantel
