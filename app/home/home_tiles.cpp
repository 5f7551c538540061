/*
 * Builds the cards in the middle of the home screen and the sheet that explains the withdrawable
 * amount. The widgets are made once in the constructor; later a summary enters through
 * `setSummary`, which stores it, renews the books card when its key has changed and rewrites the
 * texts through `retext`. A click runs a callback from the owner, opens the documents page, or
 * reads the stored summary again to fill the sheet. Tiles and sheet both take the figure from
 * `WithdrawableEstimate::read`, so a negative estimate is worded as a shortfall in both.
 */
#include "home/home_tiles.h"

#include "core/action.h"
#include "core/features.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/navigation.h"
#include "core/widgets.h"
#include "home/owner_overview.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace kwantel {

// --- helpers ----------------------------------------------------------------------

std::optional<std::int64_t> home_tiles::estimate(const Json& withdrawable) {
    // Two kinds of absence end as the same empty result: a value that is no object, and an object
    // whose amount does not read as a whole number.
    const std::optional<WithdrawableEstimate> read = WithdrawableEstimate::read(withdrawable);
    return read ? read->estimate : std::nullopt;
}

bool home_tiles::shortfall(const Json& withdrawable) {
    // An unknown estimate is not a shortfall, and neither is zero: -1 gives true, while 0 and none
    // give false.
    const auto value = estimate(withdrawable);
    return value && *value < 0;
}

QString home_tiles::money(const Json& cents) {
    // The amount is formatted first and isolated last, so that sign, currency and digits stay
    // together as one run inside Arabic text.
    return main::isolateLtrAlways(main::euro(cents));
}

namespace {

// An amount: its text stays left to right, the label stands on the
// interface's leading side like the label above it.
QLabel* amountLabel(QWidget* parent, const char* role, const QString& objectName) {
    auto* label = textLabel(parent, QString::fromLatin1(role), objectName);
    // An amount must stay on one line, as a number broken over two could be read as two numbers.
    label->setWordWrap(false);
    label->setLayoutDirection(Qt::LeftToRight);
    // With the direction fixed to left to right, Qt resolves a leading alignment to the left even
    // in an Arabic interface, so the side is set separately here.
    alignLeading(label);
    return label;
}

// Qt evaluates style sheet rules that select on a dynamic property when a widget is polished.
// Changing the property alone leaves the old look, so the style is taken off and put on again.
void repolishTile(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

// One row of the sheet: the label at the start, the amount at the end.
void sheetRow(QVBoxLayout* layout, QWidget* parent, const QString& label, const QString& amount,
              const QString& objectName) {
    // Made without a parent, since `addLayout` below hands the row over to the sheet's layout.
    auto* row = new QHBoxLayout;
    auto* text = textLabel(parent);
    // Both texts start at the row's top, so the amount stands on the line
    // of its label's first line.
    text->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    text->setText(label);
    auto* value = amountLabel(parent, "sheetAmount", objectName);
    value->setText(amount);
    // The label takes the spare width and wraps; the amount gets no stretch and so keeps to its
    // own width at the end.
    row->addWidget(text, 1);
    row->addWidget(value, 0, Qt::AlignTop);
    layout->addLayout(row);
}

} // namespace

// Nothing is calculated here. The three rows show the amounts as the service sent them and the
// result is the estimate it sent, so the rows need not add up: 10000, 4000 and 3000 cents with a
// `netCents` of 2500 show 2500 cents as the result, not 3000.
QDialog* home_tiles::showWithdrawableSheet(QWidget* context, const WithdrawableEstimate& withdrawable) {
    const auto value = withdrawable.estimate;
    const bool isShortfall = withdrawable.shortfall();
    const dialogs::ScrollingSheet body =
        dialogs::scrollingSheet(context, QStringLiteral("withdrawableSheet"), 24, 12);
    QDialog* sheet = body.dialog;
    QWidget* content = body.content;
    QVBoxLayout* layout = body.layout;

    auto* titleRow = new QHBoxLayout;
    auto* title = textLabel(content, QStringLiteral("heading"), QStringLiteral("sheetTitle"));
    title->setText(l10n::tr("Zo rekenen we", "How we calculate", "كيف نحسب"));
    auto* close = new QPushButton(content);
    close->setObjectName(QStringLiteral("sheetClose"));
    close->setIcon(icons::icon(QStringLiteral("close"), icons::kMuted, 18));
    close->setFlat(true);
    close->setToolTip(l10n::tr("Sluiten", "Close", "إغلاق"));
    // The button shows only an icon, so a screen reader needs the tooltip's text as its name.
    close->setAccessibleName(close->toolTip());
    QObject::connect(close, &QPushButton::clicked, sheet, &QDialog::reject);
    titleRow->addWidget(title, 1);
    titleRow->addWidget(close);
    layout->addLayout(titleRow);

    // U+2212 is the typographic minus. It is put in front as text and the amount behind it is not
    // negated, so a due amount of 4000 cents reads as minus 40 euros.
    const QString minus = QString(QChar(0x2212)) + QLatin1Char(' ');
    sheetRow(layout, content, l10n::tr("Bank + contant", "Bank + cash", "البنك + الكاش"),
             money(withdrawable.bankAndCashCents), QStringLiteral("sheetBankAndCash"));
    // `money` would isolate the amount without its sign. Here the minus is joined on first and the
    // whole is isolated, otherwise the sign could land on the other side of the amount in Arabic.
    sheetRow(layout, content,
             l10n::tr("Wat u al verschuldigd bent (btw, lonen, leveranciers)",
                      "What you already owe (VAT, wages, suppliers)",
                      "ما عليك بالفعل (ضريبة القيمة المضافة، الأجور، الموردون)"),
             main::isolateLtrAlways(minus + main::euro(withdrawable.knownDueCents)),
             QStringLiteral("sheetKnownDue"));
    sheetRow(layout, content,
             l10n::tr("Reserve inkomstenbelasting (30% van de winst van dit jaar)",
                      "Income tax reserve (30% of this year’s profit)",
                      "احتياطي ضريبة الدخل (30% من ربح هذا العام)"),
             main::isolateLtrAlways(minus + main::euro(withdrawable.taxReserveCents)),
             QStringLiteral("sheetTaxReserve"));
    auto* divider = new QFrame(content);
    divider->setObjectName(QStringLiteral("divider"));
    divider->setFixedHeight(1);
    layout->addWidget(divider);

    auto* result = new QHBoxLayout;
    auto* resultLabel = textLabel(content, QStringLiteral("heading"), QStringLiteral("sheetResultLabel"));
    resultLabel->setText(isShortfall ? l10n::tr("Tekort", "Shortfall", "عجز")
                                     : l10n::tr("Opneembaar", "Withdrawable", "قابل للسحب"));
    auto* resultAmount = amountLabel(content, "sheetResult", QStringLiteral("sheetResult"));
    // Set while the sheet is still being built, so no repolish follows as it does in `retext`,
    // where the label is already in use.
    resultAmount->setProperty("shortfall", isShortfall);
    // A missing estimate is passed on as a JSON null and not as 0, so that an unknown amount is
    // not shown as a real zero.
    resultAmount->setText(value ? money(Json(*value)) : money(Json()));
    result->addWidget(resultLabel, 1);
    result->addWidget(resultAmount);
    layout->addLayout(result);
    // An estimate of exactly zero gets no warning, as only a negative one is a shortfall.
    if (isShortfall) {
        auto* warning = textLabel(content, QStringLiteral("smallError"), QStringLiteral("sheetWarning"));
        warning->setText(
            l10n::tr("Bank en contant dekken niet wat u verschuldigd bent plus de reserve voor "
                     "inkomstenbelasting. Neem niets op tot dit positief is.",
                     "Bank and cash do not cover what you owe plus the income tax reserve. Do not "
                     "withdraw anything until this is positive.",
                     "البنك والكاش لا يغطيان ما عليك مع احتياطي ضريبة الدخل. لا تسحب شيئاً حتى يصبح "
                     "هذا المبلغ موجباً."));
        layout->addWidget(warning);
    }
    auto* note = textLabel(content, QStringLiteral("small"), QStringLiteral("sheetNote"));
    note->setText(
        l10n::tr("Een schatting op basis van uw geboekte administratie. Ontbrekende bonnen of omzet "
                 "veranderen dit bedrag.",
                 "An estimate from your posted books. Missing receipts or sales change this amount.",
                 "تقدير من دفاترك المرحّلة. الإيصالات أو المبيعات الناقصة تغيّر هذا المبلغ."));
    layout->addWidget(note);
    // Fitting comes after the last row has been added and before the sheet is run, so that its
    // size is worked out from the complete content.
    body.fit(context);
    dialogs::run(sheet);
    return sheet;
}

// --- HomeTiles ----------------------------------------------------------------------

namespace {

// The tile with the two labels whose texts change. These are plain pointers: the labels are
// children of the tile and the tile belongs to the parent given to `makeTile`.
struct TileParts {
    Tile* tile;
    QLabel* title;
    QLabel* text;
};

// A white tile: a tinted square with the icon, the title in bold and a
// small grey text.
TileParts makeTile(QWidget* parent, const QString& objectName, const QString& icon, const char* tint,
                   const QColor& color) {
    auto* tile = new Tile(parent);
    tile->setObjectName(objectName);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    auto* square = new QLabel(tile);
    square->setProperty("role", "tileIcon");
    square->setProperty("tint", tint);
    square->setFixedSize(44, 44);
    square->setAlignment(Qt::AlignCenter);
    // A 24 pixel icon centred in the 44 pixel square leaves 10 pixels of tint on every side.
    square->setPixmap(icons::pixmap(icon, color, 24));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The labels are named after the tile: "documentsTile" gives "documentsTileTitle" and
    // "documentsTileText". They stay empty here, as `retext` writes the words in the current
    // language.
    auto* title = textLabel(tile, QStringLiteral("tileTitle"), objectName + QStringLiteral("Title"));
    auto* text = textLabel(tile, QStringLiteral("small"), objectName + QStringLiteral("Text"));
    texts->addWidget(title);
    texts->addWidget(text);
    row->addWidget(square);
    row->addLayout(texts, 1);
    return {tile, title, text};
}

} // namespace

// The cards stand in the order in which they are added to the layout. `api` is kept as a
// reference, so it has to outlive this widget.
HomeTiles::HomeTiles(Api& api, QString organizationId, std::function<void()> onPayroll,
                     std::function<void()> onRecords, std::function<void()> onRefresh, QWidget* parent)
    : QWidget(parent), api_(api), organizationId_(std::move(organizationId)),
      onPayroll_(std::move(onPayroll)), onRecords_(std::move(onRecords)), onRefresh_(std::move(onRefresh)) {
    setObjectName(QStringLiteral("homeTiles"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    // The "My books" card, made anew whenever the overview's date changes.
    bannerSlot_ = new QVBoxLayout;
    // The slot is a layout of its own so that a card made later still lands above the other tiles;
    // added to the outer layout it would end up at the bottom.
    bannerSlot_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bannerSlot_);
    // No summary has been set yet, so the first card is made for a key without a date and is
    // replaced once a summary brings one.
    renewBooksBanner();
    // The card is an optional part: without a maker for it the layout simply goes on with the next
    // tile. Unlike the books card it is made once and kept.
    if (const auto& uploadCard = features::neighbours().uploadCard)
        layout->addWidget(uploadCard(api_, organizationId_, onRefresh_, this));

    TileParts documents = makeTile(this, QStringLiteral("documentsTile"), QStringLiteral("bank"), "blue",
                                   QColor(0x1E, 0x5A, 0xA8));
    documentsTitle_ = documents.title;
    documentsText_ = documents.text;
    layout->addWidget(documents.tile);
    connect(documents.tile, &Tile::clicked, this, [this] { openDocuments(); });

    auto* cash = new QFrame(this);
    cash->setObjectName(QStringLiteral("cashCard"));
    cash->setProperty("role", "cashCard");
    auto* cashRow = new QHBoxLayout(cash);
    cashRow->setContentsMargins(6, 6, 6, 6);
    cashRow->setSpacing(0);
    // The card consists of two separate tiles with equal stretch around a line of one pixel, so
    // that each half answers its own click.
    auto* cashHalf = new Tile(cash);
    cashHalf->setObjectName(QStringLiteral("cashHalf"));
    cashHalf->setProperty("role", "cashHalf");
    auto* cashColumn = new QVBoxLayout(cashHalf);
    cashLabel_ = textLabel(cashHalf, QStringLiteral("cashLabel"), QStringLiteral("cashLabel"));
    cashAmount_ = amountLabel(cashHalf, "cashAmount", QStringLiteral("cashAmount"));
    cashColumn->addWidget(cashLabel_);
    cashColumn->addWidget(cashAmount_);
    auto* line = new QFrame(cash);
    line->setObjectName(QStringLiteral("cashDivider"));
    line->setFixedWidth(1);
    withdrawableHalf_ = new Tile(cash);
    withdrawableHalf_->setObjectName(QStringLiteral("withdrawableHalf"));
    withdrawableHalf_->setProperty("role", "cashHalf");
    auto* withdrawColumn = new QVBoxLayout(withdrawableHalf_);
    auto* labelRow = new QHBoxLayout;
    labelRow->setSpacing(6);
    withdrawableLabel_ =
        textLabel(withdrawableHalf_, QStringLiteral("cashLabel"), QStringLiteral("withdrawableLabel"));
    withdrawableLabel_->setWordWrap(false);
    auto* info = new QLabel(withdrawableHalf_);
    info->setPixmap(icons::pixmap(QStringLiteral("info"), icons::kOnDarkMuted, 16));
    labelRow->addWidget(withdrawableLabel_);
    labelRow->addWidget(info);
    // The stretch at the end keeps the info icon right beside the label; without it the spare
    // width would be spread over the row.
    labelRow->addStretch(1);
    withdrawableAmount_ =
        amountLabel(withdrawableHalf_, "withdrawableAmount", QStringLiteral("withdrawableAmount"));
    withdrawColumn->addLayout(labelRow);
    withdrawColumn->addWidget(withdrawableAmount_);
    cashRow->addWidget(cashHalf, 1);
    cashRow->addWidget(line);
    cashRow->addWidget(withdrawableHalf_, 1);
    layout->addWidget(cash);
    // Calling an empty `std::function` throws, so a callback that was not given makes the click do
    // nothing.
    connect(cashHalf, &Tile::clicked, this, [this] {
        if (onRecords_)
            onRecords_();
    });
    // The summary is read at the moment of the click and not captured here, so the sheet shows the
    // figures of the latest `setSummary`.
    connect(withdrawableHalf_, &Tile::clicked, this, [this] {
        if (!summary_)
            return;
        if (const auto withdrawable = WithdrawableEstimate::read(json::member(*summary_, "withdrawable")))
            home_tiles::showWithdrawableSheet(this, *withdrawable);
    });

    TileParts employees = makeTile(this, QStringLiteral("employeesTile"), QStringLiteral("badge"), "purple",
                                   QColor(0x6B, 0x3F, 0xA0));
    employeesTitle_ = employees.title;
    employeesText_ = employees.text;
    layout->addWidget(employees.tile);
    connect(employees.tile, &Tile::clicked, this, [this] {
        if (onPayroll_)
            onPayroll_();
    });

    // `retext` writes through the label pointers without testing them, so it may only be hooked up
    // once the labels above exist.
    l10n::live(this, [this] { retext(); });
}

HomeTiles::~HomeTiles() = default;

// The summary has to be stored first, because both calls below read it from `summary_`. Passing
// none takes the tiles back to their state without figures.
void HomeTiles::setSummary(const std::optional<Json>& summary) {
    summary_ = summary;
    renewBooksBanner();
    retext();
}

// The key joins the organisation and the summary's `asOf`. A new summary with the same `asOf`
// keeps the present card, even if its amounts differ; another `asOf` replaces it.
void HomeTiles::renewBooksBanner() {
    const Json none;
    const QString key = QStringLiteral("books-") + organizationId_ + QLatin1Char('-') +
                        json::display(json::member(summary_ ? *summary_ : none, "asOf"));
    // `bannerKey_` starts without a value, which equals no key, so the first call always gets past
    // this test.
    if (bannerKey_ == key)
        return;
    // The key is remembered even when there is no maker for the card, so that nothing is tried
    // again until the key changes.
    bannerKey_ = key;
    if (booksBanner_) {
        // `deleteLater` frees the card only once the event loop runs again, as a refresh started
        // by the card may still be running inside it. Hiding it at once keeps the old and new card
        // from showing together.
        booksBanner_->hide();
        booksBanner_->deleteLater();
    }
    const auto& make = features::neighbours().booksBanner;
    booksBanner_ = make ? make(api_, organizationId_, onRefresh_, this) : nullptr;
    if (booksBanner_) {
        booksBanner_->setProperty("bannerKey", key);
        bannerSlot_->addWidget(booksBanner_);
    }
}

// Runs for a new language as well as for a new summary, so it writes every changeable text again
// and must be fit to be repeated at any time.
void HomeTiles::retext() {
    // A named null value gives the reference below something to refer to while there is no
    // summary, so one path fills the tiles in both cases.
    const Json none;
    const Json& summary = summary_ ? *summary_ : none;
    const std::optional<WithdrawableEstimate> withdrawable =
        WithdrawableEstimate::read(json::member(summary, "withdrawable"));
    const auto value = withdrawable ? withdrawable->estimate : std::nullopt;
    // An estimate of -500 cents switches the label to the shortfall wording and keeps its minus
    // sign in the amount; 0 still counts as withdrawable.
    const bool isShortfall = value && *value < 0;

    documentsTitle_->setText(
        l10n::tr("Documenten en archief", "Documents and archive", "المستندات والأرشيف"));
    documentsText_->setText(
        l10n::tr("Brieven van de Belastingdienst, aangiften, bestanden van uw vorige boekhouder",
                 "Belastingdienst letters, returns, files from your previous accountant",
                 "رسائل مصلحة الضرائب والإقرارات وملفات محاسبك السابق"));
    cashLabel_->setText(l10n::tr("Kas: bank + contant", "Cash box: bank + cash", "الصندوق: البنك + الكاش"));
    cashAmount_->setText(home_tiles::money(json::member(summary, "bankAndCashCents")));
    withdrawableLabel_->setText(isShortfall ? l10n::tr("Tekort", "Shortfall", "عجز")
                                            : l10n::tr("Opneembaar", "Withdrawable", "قابل للسحب"));
    withdrawableAmount_->setText(value ? home_tiles::money(Json(*value)) : home_tiles::money(Json()));
    // A property that was never set reads as false, so a first summary without a shortfall costs
    // no repolish. Only a change between the two states restyles the label.
    if (withdrawableAmount_->property("shortfall").toBool() != isShortfall) {
        withdrawableAmount_->setProperty("shortfall", isShortfall);
        repolishTile(withdrawableAmount_);
    }
    // Without a withdrawable object there is nothing to explain.
    withdrawableHalf_->setClickable(withdrawable.has_value());
    employeesTitle_->setText(l10n::tr("Medewerkers", "Employees", "الموظفون"));
    employeesText_->setText(l10n::tr("Toevoegen, loonstroken, contracten en uitdiensttreding",
                                     "Add, payslips, contracts and leaving",
                                     "الإضافة وقسائم الرواتب والعقود وإنهاء الخدمة"));
}

// The page may be destroyed while the documents are open. The guard is therefore taken before the
// wait and tested before any member is touched again; the refresh then picks up what was changed
// there.
Task<> HomeTiles::openDocuments() {
    const Guard alive(this);
    FeatureContext context;
    context.api = &api_;
    context.organizationId = organizationId_;
    co_await features::open(this, QStringLiteral("documentsPage"), context);
    if (alive.ok() && onRefresh_)
        onRefresh_();
}

} // namespace kwantel
