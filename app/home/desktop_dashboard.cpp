/*
 * Builds the wide layout's first page once, with empty labels, and then redraws it from state
 * pushed in from outside. The constructor creates the widgets and ends by registering retext() and
 * render() for the interface language. setSummary() stores the overview and the error, and
 * render() passes them on to the figures, the open-work card and renderDue(). The page loads no
 * figures itself: its buttons call the refresh callback, and new figures come back through
 * setSummary(). Grid positions change in resizeEvent(), which calls the arrangement function the
 * constructor stored.
 */
#include "home/desktop_dashboard.h"

#include "core/action.h"
#include "core/features.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/link_banner.h"
#include "core/main.h"
#include "core/screen.h"
#include "core/widgets.h"
#include "home/home_parts.h"
#include "home/owner_overview.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kwantel {

// Finds the label by an exact, case-sensitive match of the key. The table holds each text in three
// languages and the language is chosen when label() is called, so a caller must ask again after a
// language change; renderDue() does so by remaking its rows.
QString desktop_shell::dueLabel(const QString& key) {
    struct Entry {
        const char* key;
        l10n::Text label;
    };
    static const Entry labels[] = {
        {"WAGES", {"Nettolonen", "Net wages", "صافي الأجور"}},
        {"PAYROLL_TAX", {"Loonheffingen", "Payroll taxes", "ضرائب الرواتب"}},
        {"PENSION", {"Pensioen", "Pension", "المعاش التقاعدي"}},
        {"VAT", {"Btw", "VAT", "ضريبة القيمة المضافة"}},
        {"CUSTOMER_REFUNDS", {"Terug te betalen aan klanten", "Owed back to customers", "مستحق للعملاء"}},
        {"STOCK_PURCHASES", {"Voorraadinkopen", "Stock purchases", "مشتريات المخزون"}},
        {"OPERATING_BILLS", {"Bedrijfskosten", "Operating bills", "فواتير التشغيل"}},
        {"SUPPLIER_REVIEW", {"Leveranciers (te controleren)", "Suppliers (to check)", "الموردون (للمراجعة)"}},
    };
    for (const Entry& entry : labels)
        if (key == QLatin1String(entry.key))
            return entry.label();
    // A key outside the table, an empty one included, still gets a readable label, so its amount
    // is shown and not dropped.
    return l10n::tr("Overige schulden", "Other liabilities", "التزامات أخرى");
}

namespace {

// One line of text cut with "…" where its room ends (a figure's label and
// caption), as wide as the card gives it.
LineLabel* dashboardLine(QWidget* parent, const QString& role, const QString& objectName) {
    auto* line = new LineLabel(parent, role, objectName);
    // With the horizontal policy Ignored the text's own width does not count in the layout, so a
    // long label cannot widen its card; the line takes the width it is given.
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return line;
}

// An amount: large, bold and always left to right, on the leading side.
QLabel* dashboardAmount(QWidget* parent, const QString& objectName) {
    auto* label = textLabel(parent, QStringLiteral("figureAmount"), objectName);
    label->setWordWrap(false);
    label->setLayoutDirection(Qt::LeftToRight);
    alignLeading(label);
    return label;
}

// A style sheet rule that selects on a dynamic property is not evaluated again when the property
// changes. Removing and applying the style makes the new value visible.
void dashboardRepolish(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

// A white rounded card with a bold title.
Card* dashboardCard(QWidget* parent, const QString& objectName, QLabel** title) {
    // The title label comes back empty through `title`, which must not be null: the constructor
    // passes the address of a member, and retext() fills in the text for the current language.
    auto* card = new Card(parent);
    card->setObjectName(objectName);
    *title = textLabel(card, QStringLiteral("tileTitle"), objectName + QStringLiteral("Title"));
    card->layout()->addWidget(*title);
    return card;
}

// A compact row of a card: an optional icon, a title (and subtitle), a value
// or chevron at the trailing end.
struct DashboardRow {
    // These pointers are borrowed. The widgets belong to their Qt parents, so copying or dropping
    // a DashboardRow deletes nothing.
    Tile* tile;
    QLabel* title;
    QLabel* subtitle;
    QLabel* value;
};

// Extends the common home row with a value label and, on request, a chevron. The tile is not yet
// in the card's layout and the texts are still empty: the caller adds the one and sets the others.
DashboardRow dashboardRow(QWidget* parent, const QString& objectName, const QString& icon, bool clickable,
                          bool chevron) {
    const home_parts::Row made = home_parts::makeRow(parent, objectName, icon, icons::kBrand);
    Tile* tile = made.tile;
    tile->setClickable(clickable);
    // The cast is unchecked: it relies on home_parts::makeRow giving the tile a horizontal box
    // layout. If that layout's type changes, this line must change with it.
    auto* row = static_cast<QHBoxLayout*>(tile->layout());
    row->setContentsMargins(10, 8, 10, 8);
    QLabel* title = made.title;
    QLabel* subtitle = made.subtitle;
    auto* value = textLabel(tile, QStringLiteral("rowTitle"), objectName + QStringLiteral("Value"));
    value->setWordWrap(false);
    value->setLayoutDirection(Qt::LeftToRight);
    row->addWidget(value, 0, Qt::AlignVCenter);
    if (chevron) {
        auto* arrow = new QLabel(tile);
        arrow->setObjectName(QStringLiteral("chevron"));
        l10n::live(arrow, [arrow] {
            // The chevron points the way the interface reads.
            const QPixmap pixmap = icons::pixmap(QStringLiteral("chevron"), icons::kMuted, 18);
            // Scaling x by -1 mirrors the picture, so one icon serves both reading directions.
            arrow->setPixmap(l10n::rightToLeft() ? pixmap.transformed(QTransform().scale(-1, 1)) : pixmap);
        });
        row->addWidget(arrow, 0, Qt::AlignVCenter);
    }
    // The values are matched by position, so their order must stay that of the fields in
    // DashboardRow.
    return {tile, title, subtitle, value};
}

// The five shortcuts of "Go to": the section and its label.
struct DashboardShortcut {
    // The id handed to onOpenSection_, and also the end of the row's object name: "vat" gives
    // "goto-vat".
    const char* section;
    const char* icon;
    l10n::Text label;
};
// The order here is the order on the page. shortcutLabels_ keeps indexes into this table and the
// loop takes its length from std::size, so an added entry needs no other change in this class.
const DashboardShortcut kDashboardShortcuts[] = {
    {"chat", "chat", {"Stel uw AI-boekhouder een vraag", "Ask your AI accountant", "اسأل محاسبك الذكي"}},
    {"purchases", "receipt", {"Inkoopfacturen", "Purchase invoices", "فواتير المشتريات"}},
    {"bankbook", "bank", {"Bankregels", "Bank lines", "الحركات البنكية"}},
    {"pnl", "trend", {"Winst en verlies", "Profit and loss", "الأرباح والخسائر"}},
    {"vat", "percent", {"Btw-aangifte", "VAT return", "إقرار ضريبة القيمة المضافة"}},
};

// Room below which the dashboard's rows stack: four figures need about this.
constexpr int kDashboardStackBelow = 760;

// Between a word and its amount, which wrap as one.
constexpr QChar kNoBreakSpace(0x00A0);

} // namespace

// The header only declares this type, so code that creates or destroys a Figure has to stand after
// this definition. Its pointers do not own the widgets, which are children of the page or the
// card.
struct DesktopDashboard::Figure {
    Tile* card = nullptr;
    QLabel* label = nullptr;
    QLabel* info = nullptr;
    QLabel* amount = nullptr;
    QLabel* caption = nullptr;
};

// Makes the card with its icon but without texts; render() fills in label, amount and caption. The
// key serves just for the object name, as in "figure-profit".
DesktopDashboard::Figure DesktopDashboard::makeFigure(QWidget* parent, const QString& key,
                                                      const QString& icon) {
    Figure f;
    f.card = new Tile(parent);
    f.card->setObjectName(QStringLiteral("figure-") + key);
    f.card->setClickable(false);
    // The grid's column stretches set the card's width and not its content, so the four cards stay
    // equally wide whatever their amounts.
    f.card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(f.card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* iconLabel = new QLabel(f.card);
    iconLabel->setPixmap(icons::pixmap(icon, icons::kBrand, 20));
    iconLabel->setFixedSize(22, 22);
    f.label = dashboardLine(f.card, QStringLiteral("rowTitle"), QStringLiteral("figureLabel"));
    f.info = new QLabel(f.card);
    f.info->setObjectName(QStringLiteral("figureInfo"));
    f.info->setPixmap(icons::pixmap(QStringLiteral("info"), icons::kMuted, 16));
    // Hidden to begin with; render() shows it on the withdrawable figure alone, when there is
    // something to explain.
    f.info->hide();
    top->addWidget(iconLabel);
    top->addWidget(f.label, 1);
    top->addWidget(f.info);
    f.amount = dashboardAmount(f.card, QStringLiteral("figureAmount"));
    // The starting tone. render() compares against this property, so a figure that stays green is
    // not restyled on the first drawing.
    f.amount->setProperty("tone", "green");
    // The caption wraps: it holds amounts ("Bank € 18.000,00 · Cash
    // € 645,20"), which are never cut.
    f.caption = textLabel(f.card, QStringLiteral("small"), QStringLiteral("figureCaption"));
    column->addLayout(top);
    column->addWidget(f.amount);
    column->addWidget(f.caption);
    // Takes up spare height, so that the contents stay at the top when a neighbour's caption wraps
    // to more lines.
    column->addStretch(1);
    return f;
}

// Every widget that retext() and render() use must exist before the l10n::live call at the end,
// because both use these pointers without a null check.
DesktopDashboard::DesktopDashboard(Api& api, QString organizationId, QString title,
                                   std::function<void()> onRefresh,
                                   std::function<void(const QString&)> onOpenSection, QWidget* parent)
    : Page(Bar::none, parent), api_(api), organizationId_(std::move(organizationId)),
      title_(std::move(title)), onRefresh_(std::move(onRefresh)), onOpenSection_(std::move(onOpenSection)) {
    setObjectName(QStringLiteral("desktopDashboard"));
    QVBoxLayout* col = column(1400);
    col->setContentsMargins(32, 28, 32, 40);
    col->setSpacing(16);
    // One callback shared by the Refresh button, the keyboard shortcuts, "Try again" and the
    // embedded cards. Without an onRefresh_ it does nothing.
    const auto refresh = whileAlive(this, [this] {
        if (onRefresh_)
            onRefresh_();
    });

    // The header: the organisation's name with the date of the figures, and Refresh.
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    kicker_ = textLabel(this, QStringLiteral("kicker"), QStringLiteral("overviewKicker"));
    heading_ = textLabel(this, QStringLiteral("title"), QStringLiteral("overviewTitle"));
    alignLeading(heading_);
    asOf_ = textLabel(this, QStringLiteral("muted"), QStringLiteral("overviewAsOf"));
    titles->addWidget(kicker_);
    titles->addWidget(heading_);
    titles->addWidget(asOf_);
    spinner_ = new Spinner(this, 18);
    spinner_->setObjectName(QStringLiteral("refreshing"));
    spinner_->hide();
    status_ = textLabel(this, QStringLiteral("small"), QStringLiteral("dashboardStatus"));
    status_->setWordWrap(false);
    status_->hide();
    refresh_ = new QPushButton(this);
    refresh_->setObjectName(QStringLiteral("dashboardRefresh"));
    refresh_->setProperty("role", "outlined");
    refresh_->setIcon(icons::icon(QStringLiteral("refresh"), icons::kBrand, 18));
    header->addLayout(titles, 1);
    header->addWidget(status_, 0, Qt::AlignBottom);
    header->addWidget(spinner_, 0, Qt::AlignBottom);
    header->addWidget(refresh_, 0, Qt::AlignBottom);
    col->addLayout(header);
    connect(refresh_, &QPushButton::clicked, this, [refresh] { refresh(); });
    addRefreshShortcuts(this, refresh);

    // An empty place between header and error line, kept as a member so that setNotices() can fill
    // it later without disturbing the rest of the page.
    noticesLayout_ = new QVBoxLayout;
    noticesLayout_->setContentsMargins(0, 0, 0, 0);
    noticesLayout_->setSpacing(10);
    col->addLayout(noticesLayout_);

    error_ = new MessageLine(MessageLine::Kind::error, this);
    error_->setObjectName(QStringLiteral("homeError"));
    col->addWidget(error_);

    // The four figures: one row, or two rows of two where the room is small.
    auto* figures = new QGridLayout;
    figures->setSpacing(12);
    // The positions matter: render() and the click handler below address the figures by index, so
    // index 1 must remain the withdrawable amount. The icons follow the same order.
    const char* keys[] = {"bankAndCash", "withdrawable", "knownDue", "profit"};
    const char* figureIcons[] = {"wallet", "coins", "receipt", "trend"};
    for (int i = 0; i < 4; ++i) {
        figures_[i] = std::make_unique<Figure>(
            makeFigure(this, QString::fromLatin1(keys[i]), QString::fromLatin1(figureIcons[i])));
        figures->addWidget(figures_[i]->card, 0, i);
        figures->setColumnStretch(i, 1);
    }
    col->addLayout(figures);
    // Reads overview_ at the moment of the click, so the sheet explains the latest figures and not
    // those present when the page was built.
    connect(figures_[1]->card, &Tile::clicked, this, [this] {
        if (overview_ && overview_->withdrawable)
            home_tiles::showWithdrawableSheet(this, *overview_->withdrawable);
    });

    // The cards that start work, beside what is still to process.
    auto* work = new QGridLayout;
    work->setSpacing(12);
    auto* uploadColumn = new QVBoxLayout;
    uploadColumn->setSpacing(12);
    if (const auto& upload = features::neighbours().uploadCard)
        uploadColumn->addWidget(upload(api_, organizationId_, refresh, this));
    uploadColumn->addStretch(1);
    auto* side = new QVBoxLayout;
    side->setSpacing(12);
    // Two tests, because the hook may not be set and a hook that is set may still return no
    // banner.
    if (const auto& books = features::neighbours().booksBanner)
        if (QWidget* banner = books(api_, organizationId_, refresh, this))
            side->addWidget(banner);
    if (const auto& questions = features::neighbours().questionsBanner)
        if (QWidget* banner = questions(api_, organizationId_, refresh, this))
            side->addWidget(banner);
    // Collects the banners that reloadCards() will reload. This runs before the "still to process"
    // card joins the column; a widget of another type gives a null cast and is passed over.
    for (int i = 0; i < side->count(); ++i)
        if (auto* card = qobject_cast<LinkBanner*>(side->itemAt(i)->widget()))
            cards_.append(card);
    Card* still = dashboardCard(this, QStringLiteral("stillToProcess"), &stillTitle_);
    still->layout()->setSpacing(2);
    DashboardRow documents =
        dashboardRow(still, QStringLiteral("stillDocuments"), QStringLiteral("document"), true, true);
    DashboardRow bank =
        dashboardRow(still, QStringLiteral("stillBankLines"), QStringLiteral("bank"), true, true);
    stillDocumentsLabel_ = documents.title;
    stillDocumentsCount_ = documents.value;
    stillBankLabel_ = bank.title;
    stillBankCount_ = bank.value;
    still->layout()->addWidget(documents.tile);
    still->layout()->addWidget(bank.tile);
    connect(documents.tile, &Tile::clicked, this, [this] {
        if (onOpenSection_)
            onOpenSection_(QStringLiteral("documents"));
    });
    connect(bank.tile, &Tile::clicked, this, [this] {
        if (onOpenSection_)
            onOpenSection_(QStringLiteral("bankbook"));
    });
    // Stays out of sight until an overview arrives that says what is missing; render() decides.
    still->hide();
    stillCard_ = still;
    side->addWidget(still);
    side->addStretch(1);
    work->addLayout(uploadColumn, 0, 0);
    work->addLayout(side, 0, 1);
    col->addLayout(work);

    // What is owed, beside the shortcuts.
    auto* owe = new QGridLayout;
    owe->setSpacing(12);
    Card* oweCard = dashboardCard(this, QStringLiteral("whatYouOwe"), &oweTitle_);
    // The rows have a layout of their own, so renderDue() can clear it without removing the card's
    // title, the "not known" text or the retry button.
    dueRows_ = new QVBoxLayout;
    dueRows_->setContentsMargins(0, 0, 0, 0);
    dueRows_->setSpacing(2);
    oweCard->layout()->addLayout(dueRows_);
    oweUnknown_ = textLabel(oweCard, QStringLiteral("muted"), QStringLiteral("oweUnknown"));
    oweUnknown_->hide();
    oweCard->layout()->addWidget(oweUnknown_);
    oweRetry_ = new QPushButton(oweCard);
    oweRetry_->setObjectName(QStringLiteral("oweRetry"));
    oweRetry_->setProperty("role", "outlined");
    oweRetry_->setIcon(icons::icon(QStringLiteral("refresh"), icons::kBrand, 18));
    oweRetry_->hide();
    connect(oweRetry_, &QPushButton::clicked, this, [refresh] { refresh(); });
    oweCard->layout()->addWidget(oweRetry_);
    oweCard->layout()->setAlignment(oweRetry_, Qt::AlignLeading);
    oweCard->layout()->addStretch(1);
    Card* goTo = dashboardCard(this, QStringLiteral("goTo"), &goToTitle_);
    goTo->layout()->setSpacing(2);
    for (int i = 0; i < int(std::size(kDashboardShortcuts)); ++i) {
        const DashboardShortcut& shortcut = kDashboardShortcuts[i];
        const QString section = QString::fromLatin1(shortcut.section);
        DashboardRow row = dashboardRow(goTo, QStringLiteral("goto-") + section,
                                        QString::fromLatin1(shortcut.icon), true, true);
        row.title->setProperty("role", "rowMedium");
        // A shortcut has no figure to show, so the value label that dashboardRow() made is hidden.
        row.value->hide();
        goTo->layout()->addWidget(row.tile);
        // Stores the index and not the text, so that retext() can look up the label again in
        // another language.
        shortcutLabels_.append({row.title, i});
        // `section` is captured by value because the loop's variable is gone by the time of a
        // click.
        connect(row.tile, &Tile::clicked, this, [this, section] {
            if (onOpenSection_)
                onOpenSection_(section);
        });
    }
    owe->addWidget(oweCard, 0, 0);
    owe->addWidget(goTo, 0, 1);
    col->addLayout(owe);
    col->addStretch(1);

    // Side by side in the ratio 3 to 2, stacked where the room is small.
    const std::function<void(bool)> arrange = [this, figures, work, owe, uploadColumn, side, oweCard,
                                               goTo](bool stacked) {
        // Stacked, the figures 0 to 3 go to (0,0), (0,1), (1,0) and (1,1); otherwise they go to
        // row 0, columns 0 to 3.
        for (int i = 0; i < 4; ++i) {
            figures->removeWidget(figures_[i]->card);
            figures->addWidget(figures_[i]->card, stacked ? i / 2 : 0, stacked ? i % 2 : i);
            // Columns 2 and 3 are empty when stacked. Their stretch must go back to 0, or they
            // would go on taking a share of the width.
            figures->setColumnStretch(i, stacked && i >= 2 ? 0 : 1);
        }
        // A layout can have one parent only, so both columns leave the grid before they are added
        // again. removeItem() takes them out without deleting them.
        work->removeItem(uploadColumn);
        work->removeItem(side);
        work->addLayout(uploadColumn, 0, 0);
        work->addLayout(side, stacked ? 1 : 0, stacked ? 0 : 1);
        owe->removeWidget(oweCard);
        owe->removeWidget(goTo);
        owe->addWidget(oweCard, 0, 0);
        owe->addWidget(goTo, stacked ? 1 : 0, stacked ? 0 : 1);
        // Of 1000 pixels less the spacing of 12, the columns get about 593 and 395, if their
        // minimum widths allow it. Stacked, the second column gets no stretch and the first takes
        // the full width.
        for (QGridLayout* grid : {work, owe}) {
            grid->setColumnStretch(0, 3);
            grid->setColumnStretch(1, stacked ? 0 : 2);
        }
    };
    arrange_ = arrange;
    // Must agree with the arrangement made on the next line, since resizeEvent() acts only when
    // the wanted state differs from stacked_.
    stacked_ = false;
    arrange(false);

    l10n::live(this, [this] {
        retext();
        render();
    });
}

// Defined here and not in the header because destroying figures_ needs the complete type Figure.
DesktopDashboard::~DesktopDashboard() = default;

void DesktopDashboard::resizeEvent(QResizeEvent* event) {
    Page::resizeEvent(event);
    // 64 is the left and right page margin of 32 each. At a width of 823 the room is 759 and the
    // rows stack; at 824 it is 760 and they stand side by side.
    const bool stacked = width() - 64 < kDashboardStackBelow;
    // The rows are moved only when the limit is crossed, not on each step of a resize. The new
    // state is stored first, so a resize event raised by the move finds it settled.
    if (stacked != stacked_) {
        stacked_ = stacked;
        if (arrange_)
            arrange_(stacked);
    }
}

// Sets the texts that do not depend on the figures. Amounts, the date, captions and the rows of
// what is owed belong to render(), so a language change needs both.
void DesktopDashboard::retext() {
    kicker_->setText(l10n::tr("OVERZICHT", "OVERVIEW", "نظرة عامة"));
    heading_->setText(title_);
    refresh_->setText(l10n::tr("Vernieuwen", "Refresh", "تحديث"));
    stillTitle_->setText(l10n::tr("Nog te verwerken", "Still to process", "ما زال قيد المعالجة"));
    stillDocumentsLabel_->setText(
        l10n::tr("Te controleren documenten", "Documents to check", "مستندات للمراجعة"));
    stillBankLabel_->setText(l10n::tr("Open bankposten", "Open bank entries", "حركات بنكية مفتوحة"));
    oweTitle_->setText(l10n::tr("Wat u verschuldigd bent", "What you owe", "ما عليك"));
    oweUnknown_->setText(l10n::tr("Niet bekend: de cijfers konden niet worden geladen.",
                                  "Not known: the figures could not be loaded.",
                                  "غير معروف: تعذّر تحميل الأرقام."));
    oweRetry_->setText(l10n::tr("Opnieuw proberen", "Try again", "حاول مرة أخرى"));
    goToTitle_->setText(l10n::tr("Ga naar", "Go to", "انتقل إلى"));
    for (const auto& [label, index] : std::as_const(shortcutLabels_))
        label->setText(kDashboardShortcuts[index].label());
}

void DesktopDashboard::setHeading(const QString& title) {
    title_ = title;
    retext();
}

// No error and an empty error count as the same here. rendered_ lets the first call through even
// when it brings neither a summary nor an error, which would otherwise look unchanged.
void DesktopDashboard::setSummary(const std::optional<Json>& summary, const std::optional<QString>& error) {
    // Home pushes its state on every change of its own; the page is drawn
    // again only when the overview or the error changed.
    if (rendered_ && summary == summary_ && error.value_or(QString()) == error_->text())
        return;
    rendered_ = true;
    summary_ = summary;
    // A missing summary also clears the earlier overview, so render() goes back to the state
    // without figures.
    overview_ = summary ? std::optional<OwnerOverview>(OwnerOverview::read(*summary)) : std::nullopt;
    // Has to come before render(), because renderDue() reads this line's text to tell a failed
    // load from one still under way.
    error_->setMessage(error.value_or(QString()));
    render();
}

// The cards are held by QPointer, which becomes null when a card is deleted, so a card that is
// gone is skipped.
void DesktopDashboard::reloadCards() {
    for (const QPointer<LinkBanner>& card : cards_)
        if (card)
            card->reload();
}

void DesktopDashboard::setBusy(bool refreshing, const QString& status) {
    // The buttons that reload the overview wait for the reload under way.
    refresh_->setEnabled(!refreshing);
    oweRetry_->setEnabled(!refreshing);
    // The spinner turns for either kind of work. With a status but no refresh, such as a download,
    // it is visible while both reload buttons stay enabled.
    spinner_->setVisible(refreshing || !status.isEmpty());
    status_->setText(status);
    status_->setVisible(!status.isEmpty());
}

void DesktopDashboard::render() {
    // A default overview stands in while none has loaded, so the code below reads its fields
    // without a test at each one.
    static const OwnerOverview none;
    const OwnerOverview& o = overview_ ? *overview_ : none;
    asOf_->setText(o.asOf.isEmpty()
                       ? QString()
                       : l10n::tr("Stand per ", "As of ", "حتى تاريخ ") + main::isolateLtrAlways(o.asOf));
    asOf_->setVisible(!o.asOf.isEmpty());

    // The estimate can be absent in two ways: there is no withdrawable object, or the object has
    // no estimate. Both end as an empty optional and are shown as money(Json()).
    const std::optional<std::int64_t> estimate =
        o.withdrawable ? o.withdrawable->estimate : std::optional<std::int64_t>();
    const bool shortfall = o.withdrawable && o.withdrawable->shortfall();
    const auto show = [](Figure& f, const QString& label, const QString& amount, const QString& caption,
                         const char* tone) {
        f.label->setText(label);
        // The label may be cut with an ellipsis, so the tooltip carries its full text.
        f.card->setToolTip(plainToolTip(label));
        f.amount->setText(amount);
        f.caption->setText(caption);
        f.caption->setVisible(!caption.isEmpty());
        // Restyling is needed only when the tone differs, as when amber turns to red on a
        // shortfall.
        if (f.amount->property("tone").toString() != QLatin1String(tone)) {
            f.amount->setProperty("tone", tone);
            dashboardRepolish(f.amount);
        }
    };
    // The split into bank and cash is left out without an overview, and show() then hides the
    // empty caption. The other three captions are fixed texts and stay.
    show(*figures_[0], l10n::tr("Bank + contant", "Bank + cash", "البنك + الكاش"),
         home_tiles::money(o.bankAndCashCents),
         overview_ ? l10n::tr("Bank", "Bank", "البنك") + kNoBreakSpace + home_tiles::money(o.bankCents) +
                         QStringLiteral(" · ") + l10n::tr("Contant", "Cash", "الكاش") + kNoBreakSpace +
                         home_tiles::money(o.cashCents)
                   : QString(),
         "green");
    show(*figures_[1],
         shortfall ? l10n::tr("Tekort", "Shortfall", "عجز")
                   : l10n::tr("Opneembaar", "Withdrawable", "قابل للسحب"),
         estimate ? home_tiles::money(Json(*estimate)) : home_tiles::money(Json()),
         l10n::tr("Na schulden en belastingreserve", "After debts and tax reserve",
                  "بعد الديون واحتياطي الضرائب"),
         shortfall ? "red" : "amber");
    show(*figures_[2], l10n::tr("Al verschuldigd", "Already owed", "مستحق بالفعل"),
         home_tiles::money(o.knownDueCents),
         l10n::tr("Btw, lonen en leveranciers", "VAT, wages and suppliers", "الضريبة والأجور والموردون"),
         "green");
    show(*figures_[3], l10n::tr("Winst dit jaar", "Profit this year", "ربح هذا العام"),
         home_tiles::money(o.preTaxProfitYearCents),
         l10n::tr("Voor inkomstenbelasting", "Before income tax", "قبل ضريبة الدخل"), "green");
    // Only an overview with a withdrawable object can explain it.
    figures_[1]->card->setClickable(o.withdrawable.has_value());
    figures_[1]->info->setVisible(o.withdrawable.has_value());

    stillCard_->setVisible(o.missing.has_value());
    if (o.missing) {
        stillDocumentsCount_->setText(o.missing->unreviewedDocuments);
        stillBankCount_->setText(o.missing->openBankLines);
    }
    // Called for an empty list too: that removes the rows of the previous overview and picks the
    // right message in their place.
    renderDue(o.dueGroups);
}

// Rebuilds the card from nothing and ends in one of four states: the rows, "not known" with a
// retry button, "loading", or "nothing outstanding".
void DesktopDashboard::renderDue(const QList<DueGroup>& groups) {
    clearLayout(dueRows_);
    int shown = 0;
    for (const DueGroup& group : groups) {
        // A layout is not a widget, so the rows get the card that holds it as their parent. The
        // names count from "due-0" again on each drawing.
        DashboardRow row = dashboardRow(dueRows_->parentWidget(), QStringLiteral("due-%1").arg(shown),
                                        QString(), false, false);
        row.title->setText(desktop_shell::dueLabel(group.key));
        row.subtitle->setText(l10n::plural(group.items, {"%1 post", "%1 posten"}, {"%1 items"},
                                           {"بند واحد", "بندان", "%1 بنود", "%1 بندًا", "%1 بند"}));
        row.subtitle->show();
        row.value->setText(home_tiles::money(Json(group.cents)));
        dueRows_->addWidget(row.tile);
        ++shown;
    }
    // Without any overview nothing is known of what is owed: it is loading,
    // or its load failed (the failure stands in the line above the figures).
    const bool unknown = shown == 0 && !overview_ && !error_->text().isEmpty();
    // True only with no rows, no overview and an error text. If a reload fails while an earlier
    // overview is kept, its rows stay and the error line above the figures tells of the failure.
    oweUnknown_->setVisible(unknown);
    oweRetry_->setVisible(unknown);
    if (unknown)
        return;
    if (shown == 0 && !overview_) {
        // The first overview is still on its way: nothing is known yet, so
        // nothing is said to be outstanding.
        auto* waiting =
            textLabel(dueRows_->parentWidget(), QStringLiteral("muted"), QStringLiteral("oweLoading"));
        waiting->setText(l10n::tr("Cijfers worden geladen…", "Loading the figures…", "جارٍ تحميل الأرقام…"));
        dueRows_->addWidget(waiting);
    } else if (shown == 0) {
        // Reached only with a loaded overview that lists no groups, so the statement rests on real
        // data.
        auto* nothing =
            textLabel(dueRows_->parentWidget(), QStringLiteral("muted"), QStringLiteral("nothingOwed"));
        nothing->setText(l10n::tr("Niets openstaand.", "Nothing outstanding.", "لا شيء مستحق."));
        dueRows_->addWidget(nothing);
    }
}

// The new list must hold fresh widgets: one that is already on the page would be hidden and
// deleted along with the old ones.
void DesktopDashboard::setNotices(QList<QWidget*> notices) {
    for (QWidget* old : std::as_const(notices_)) {
        // deleteLater() works only once control is back in the event loop, so the old card is
        // hidden now to keep it from showing beside the new ones.
        old->hide();
        old->deleteLater();
    }
    notices_ = std::move(notices);
    // Adding a widget to the layout makes it a child of the page, which from then on deletes it.
    for (QWidget* notice : std::as_const(notices_))
        noticesLayout_->addWidget(notice);
}

} // namespace kwantel
