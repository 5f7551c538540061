/*
 * Shows the archive as a searchable list of cards, with chips that choose a document group. load()
 * fetches and decodes the answer and hands the items to the model; typing goes through a short
 * timer to setQuery(), and a chip goes to setGroup(). All three end in the model, whose reset
 * signal brings control back to render(), which picks between the spinner, the list and the
 * "nothing found" line. The delegate paints a row from the model's roles and its item, and open()
 * passes the chosen entry's JSON to the viewer.
 */
#include "documents/archive_page.h"

#include "core/api.h"
#include "core/bidi.h"
#include "core/flow_layout.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/widgets.h"
#include "documents/archive.h"
#include "documents/document_viewer.h"
#include "documents/shared.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace kwantel {

using documents::ArchiveModel;

namespace {

// sizeHint() and paint() both build on these three; a height changed in one of them alone would
// make cards overlap or leave holes.
constexpr int kHeadingHeight = 34;
constexpr int kCardHeight = 76;
constexpr int kCardGap = 6;

QString iconName(const QString& group, const QString& mime) {
    if (group == QLatin1String("RECEIPTS"))
        return QStringLiteral("receipt");
    if (group == QLatin1String("SALES"))
        return QStringLiteral("pos");
    if (group == QLatin1String("OFFICIAL"))
        return QStringLiteral("office");
    if (group == QLatin1String("PAYROLL"))
        return QStringLiteral("badge");
    return mime == QLatin1String("application/pdf") ? QStringLiteral("archive") : QStringLiteral("document");
}

// Paints one archive entry as a card, with its month heading above it when
// one goes there. Every entry has the same height, so the list lays out fast.
class ArchiveDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A row is 76 + 6 = 82 pixels high, or 116 with a month heading of 34. The model reset after a
    // new filter makes the list ask again, since headings can then move to other rows.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const bool heading = !index.data(ArchiveModel::HeadingRole).toString().isEmpty();
        return {200, kCardHeight + kCardGap + (heading ? kHeadingHeight : 0)};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The cast holds as long as the view shows the ArchiveModel directly; with a proxy model
        // in between, both the cast and the row number would be wrong.
        const auto* model = static_cast<const ArchiveModel*>(index.model());
        const ArchiveItem& item = model->itemAt(index.row());
        // Rectangles are mirrored by hand; the painter mirrors the
        // alignment itself (left is the leading side).
        const auto visual = [&](const QRect& r) {
            // Mirrors within the whole row and leaves left-to-right rows unchanged. In a row of
            // width 400 starting at 0, the icon at 14 with width 26 moves to 360 in a
            // right-to-left layout.
            return QStyle::visualRect(option.direction, option.rect, r);
        };
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        QRect rect = option.rect;
        const QString heading = index.data(ArchiveModel::HeadingRole).toString();
        QFont base = option.font;
        if (!heading.isEmpty()) {
            QFont bold = base;
            bold.setBold(true);
            bold.setPointSizeF(base.pointSizeF() + 1);
            p->setFont(bold);
            p->setPen(QColor(0x1A, 0x24, 0x20));
            const QRect headingRect(rect.left() + 4, rect.top() + 8, rect.width() - 8, kHeadingHeight - 8);
            bidi::drawCell(p, visual(headingRect), heading, option.direction);
            rect.setTop(rect.top() + kHeadingHeight);
        }
        // The fixed height leaves the row's last 6 pixels unpainted, which makes the gap between
        // cards.
        const QRect card(rect.left(), rect.top(), rect.width(), kCardHeight);
        QPainterPath path;
        // Half a pixel inward puts the one-pixel outline on pixel centres, so antialiasing does
        // not blur it.
        path.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        const bool hover = option.state & QStyle::State_MouseOver;
        const bool focus = option.state & QStyle::State_HasFocus;
        p->fillPath(path, hover ? QColor(0xEE, 0xF4, 0xF1) : QColor(Qt::white));
        p->setPen(QPen(focus ? QColor(0x12, 0x61, 0x53) : QColor(0xD5, 0xE3, 0xDC), focus ? 1.5 : 1));
        p->drawPath(path);

        const QRect iconRect(card.left() + 14, card.top() + (kCardHeight - 26) / 2, 26, 26);
        p->drawPixmap(visual(iconRect), icons::pixmap(iconName(item.group, item.mime), icons::kBrand, 26));

        const QString amount = index.data(ArchiveModel::AmountRole).toString();
        QFont medium = base;
        medium.setWeight(QFont::Medium);
        // The amount keeps its full width and the title gets what is left. On a card from 0 to 399
        // the text starts at 53 and has 399 - 14 - 53 = 332 pixels without an amount, and 256 with
        // one that is 60 pixels wide.
        const int amountWidth = amount.isEmpty() ? 0 : QFontMetrics(medium).horizontalAdvance(amount) + 16;
        const int textLeft = iconRect.right() + 14;
        const int textWidth = card.right() - 14 - amountWidth - textLeft;
        if (!amount.isEmpty()) {
            p->setFont(medium);
            p->setPen(QColor(0x1A, 0x24, 0x20));
            const QRect amountRect(card.right() - 14 - amountWidth, card.top(), amountWidth, kCardHeight);
            bidi::drawCell(p, visual(amountRect), amount, option.direction, true);
        }

        // The title: at most two lines, the second cut with an ellipsis.
        p->setFont(base);
        p->setPen(QColor(0x1A, 0x24, 0x20));
        const QFontMetrics fm(base);
        // A long name is cut to what two lines could hold before it is laid out.
        const QString title = bidi::oneLine(item.title, 2 * bidi::kOneLineMost);
        QTextLayout layout(title, base);
        QTextOption textOption;
        textOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        textOption.setTextDirection(bidi::ownDirection(title, option.direction));
        layout.setTextOption(textOption);
        layout.beginLayout();
        QStringList lines;
        int consumed = 0;
        for (int i = 0; i < 2; ++i) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(std::max(10, textWidth));
            if (i == 1) {
                // The second line is given all the remaining text, not just what the layout would
                // fit, so that elidedText() can tell that something is cut and add the ellipsis.
                lines << fm.elidedText(title.mid(consumed).simplified(), Qt::ElideRight,
                                       std::max(10, textWidth));
                break;
            }
            lines << title.mid(line.textStart(), line.textLength()).trimmed();
            consumed = line.textStart() + line.textLength();
        }
        layout.endLayout();
        const int lineHeight = fm.height();
        // Counts the title lines, the line below them and the 2 pixels between. With two title
        // lines of 16 pixels that is 16 * 3 + 2 = 50, so the block starts 13 pixels below the
        // card's top.
        const int blockHeight = lineHeight * (int(lines.size()) + 1) + 2;
        int y = card.top() + (kCardHeight - blockHeight) / 2;
        for (const QString& line : lines) {
            const QRect r(textLeft, y, textWidth, lineHeight);
            // Each line in the title's own direction, on the leading side.
            bidi::drawCell(p, visual(r), line, option.direction);
            y += lineHeight;
        }
        QFont small = base;
        small.setPointSizeF(base.pointSizeF() - 1);
        p->setFont(small);
        const bool toReview = index.data(ArchiveModel::ToReviewRole).toBool();
        p->setPen(toReview ? QColor(0x7A, 0x4A, 0x12) : QColor(0x53, 0x63, 0x5C));
        bidi::drawCell(p, visual(QRect(textLeft, y + 2, std::max(10, textWidth), lineHeight)),
                       index.data(ArchiveModel::SecondLineRole).toString(), option.direction);
        p->restore();
    }
};

} // namespace

ArchivePage::ArchivePage(Api& api, QString orgId, std::optional<QString> group, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), orgId_(std::move(orgId)) {
    setObjectName(QStringLiteral("archivePage"));
    model_ = new ArchiveModel(this);
    // The group is set before build() connects modelReset, so a reset here does not reach render()
    // while the widgets are still missing.
    model_->setGroup(group.value_or(QStringLiteral("ALL")));
    build();
    enableRefresh();
    ready();
}

ArchivePage::~ArchivePage() = default;

void ArchivePage::build() {
    spinner_ = new Spinner(this, 32);
    body()->addWidget(spinner_, 1, Qt::AlignCenter);
    content_ = new QWidget(this);
    auto* outer = new QHBoxLayout(content_);
    outer->setContentsMargins(16, 12, 16, 0);
    auto* holder = new QWidget(content_);
    holder->setMaximumWidth(820);
    auto* col = new QVBoxLayout(holder);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    outer->addWidget(holder, 1);
    body()->addWidget(content_, 1);

    search_ = new QLineEdit(holder);
    search_->setObjectName(QStringLiteral("archiveSearch"));
    search_->setClearButtonEnabled(true);
    search_->addAction(icons::icon(QStringLiteral("list"), icons::kMuted, 18), QLineEdit::LeadingPosition);
    // Each change of the text restarts this single-shot timer, so the list is filtered once the
    // typing has paused for 120 ms.
    debounce_ = new QTimer(this);
    debounce_->setSingleShot(true);
    debounce_->setInterval(120);
    connect(search_, &QLineEdit::textChanged, debounce_, qOverload<>(&QTimer::start));
    connect(debounce_, &QTimer::timeout, this, [this] { setQuery(search_->text()); });
    col->addWidget(search_);

    chipsHolder_ = new QWidget(holder);
    new FlowLayout(chipsHolder_); // the chips wrap at a narrow width
    chipsHolder_->layout()->setContentsMargins(0, 0, 0, 0);
    col->addWidget(chipsHolder_);

    col->addWidget(loadingBar());
    errorLine()->setObjectName(QStringLiteral("archiveError"));
    col->addWidget(errorLine());
    nothing_ = textLabel(holder, QStringLiteral("muted"), QStringLiteral("archiveNothing"));
    nothing_->setAlignment(Qt::AlignCenter);
    col->addWidget(nothing_);

    list_ = new QListView(holder);
    list_->setObjectName(QStringLiteral("archiveList"));
    list_->setModel(model_);
    list_->setItemDelegate(new ArchiveDelegate(list_));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setMouseTracking(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setAttribute(Qt::WA_Hover);
    // Covers the keyboard and the styles in which one click activates; the handler below covers
    // the other styles.
    connect(list_, &QListView::activated, this, [this](const QModelIndex& index) { open(index.row()); });
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        // A click opens at once, also where a double click is needed to activate.
        if (!list_->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, list_))
            open(index.row());
    });
    col->addWidget(list_, 1);
    // setItems(), setGroup() and setQuery() on the model reset it when the shown rows may change,
    // so this one connection keeps the "nothing found" line right.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { render(); });
}

void ArchivePage::retext() {
    if (!search_)
        return;
    setTitle(l10n::tr("Archief", "Archive", "الأرشيف"));
    search_->setPlaceholderText(l10n::tr("Zoek leverancier, maand of nummer",
                                         "Search supplier, month or number", "ابحث عن مورد أو شهر أو رقم"));
    nothing_->setText(l10n::tr("Niets gevonden.", "Nothing found.", "لم يُعثر على شيء."));
    renderChips();
    list_->viewport()->update();
    // Headings are texts of the current language.
    list_->doItemsLayout();
}

void ArchivePage::renderChips() {
    QLayout* flow = chipsHolder_->layout();
    // Deleting a chip also takes it out of the layout. This must not run from a chip's own click,
    // so setGroup() just changes the check marks and leaves the buttons alive.
    for (QPushButton* chip : chips_)
        delete chip;
    chips_.clear();
    QStringList codes{QStringLiteral("ALL")};
    // A group without documents gets no chip; "ALL" is there even for an empty archive.
    for (const QString& code : ArchiveGroup::codes())
        if (json::integer(counts_, json::utf8(code)) > 0)
            codes << code;
    for (const QString& code : codes) {
        // "ALL" counts the decoded items while the other chips use the service's counts, so the
        // numbers need not add up.
        const std::int64_t count = code == QLatin1String("ALL") ? std::int64_t(model_->items().size())
                                                                : json::integer(counts_, json::utf8(code));
        auto* chip = new QPushButton(archive_page::archiveGroupLabel(code) + QStringLiteral(" (") +
                                         QString::number(count) + QLatin1Char(')'),
                                     chipsHolder_);
        chip->setObjectName(QStringLiteral("chip-") + code);
        chip->setProperty("role", "filterChip");
        chip->setCheckable(true);
        chip->setChecked(model_->group() == code);
        connect(chip, &QPushButton::clicked, this, [this, code] { setGroup(code); });
        flow->addWidget(chip);
        chips_ << chip;
    }
}

void ArchivePage::render() {
    if (!spinner_)
        return;
    spinner_->setVisible(loading_);
    content_->setVisible(!loading_);
    // An empty list after a failed load is not called "nothing found", because the error line
    // already explains it.
    nothing_->setVisible(!loading_ && model_->rowCount() == 0 && !error_);
}

// The timer calls this too. The blocker keeps a text set here from starting the timer, and stop()
// drops a pending run, so the same text is not applied again later.
void ArchivePage::setQuery(const QString& query) {
    if (search_->text() != query) {
        const QSignalBlocker block(search_);
        search_->setText(query);
    }
    debounce_->stop();
    model_->setQuery(query);
}

void ArchivePage::setGroup(const QString& group) {
    model_->setGroup(group);
    for (QPushButton* chip : chips_)
        chip->setChecked(chip->objectName() == QStringLiteral("chip-") + group);
}

Task<> ArchivePage::load(Guard alive) {
    try {
        // Thrown inside the try block so that a missing organisation takes the same path as a
        // failed request.
        if (orgId_.isEmpty())
            throw Failure(documents::unexpectedAnswer());
        const Json answer = co_await api_.request(Api::organizationPath(orgId_) + QStringLiteral("/archive"));
        archive_page::Answer decoded = archive_page::readAnswer(answer);
        counts_ = std::move(decoded.counts);
        // The flags must be right before setItems(), whose model reset runs render() at once.
        // renderChips() has to follow it, as the "ALL" chip counts the model's items.
        loading_ = false;
        error_.reset();
        model_->setItems(std::move(decoded.items));
        renderChips();
    } catch (const std::exception& e) {
        // The items of the last good load stay; the error line says why.
        alive.check();
        // Without this a failed first load would leave the spinner up and the error line hidden,
        // since that line is inside content_. loading_ does not turn true again, so a refresh
        // keeps the old list in sight.
        loading_ = false;
        error_ = printedError(e);
        render();
        throw;
    }
    render();
}

void ArchivePage::open(int row) {
    if (row < 0 || row >= model_->rowCount())
        return;
    // The reference is made now and copied into the lambda, so it still means the chosen entry if
    // a refresh replaces the model's items.
    const DocumentRef ref = DocumentRef::fromJson(model_->itemAt(row).json);
    opening_.run([this, ref] { return openDocument(this, api_, orgId_, ref); });
}

Task<> openArchive(QWidget* context, Api& api, QString orgId, std::optional<QString> group) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    co_await navigator->push(new ArchivePage(api, std::move(orgId), std::move(group)));
}

} // namespace kwantel
