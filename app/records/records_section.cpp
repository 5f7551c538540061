/*
 * Builds a card whose header opens and closes a body with a failure, an empty text or the content.
 * The state lives in `expanded_`, `failure_` and `hasContent_`; setExpanded(), setState(), a
 * language change and a layout direction change all end in render(), which derives visibility from
 * those three. Rows are kept beside the list's cards so that a chosen index can be turned back
 * into its row. setRows() does not change the state, so the owner also calls setState() to make
 * the content appear.
 */
#include "records/records_section.h"

#include "core/card_list.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/widgets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTransform>
#include <QVBoxLayout>

namespace kwantel::records {

namespace {
// The rows stand inside the section's card: no cards of their own, titles
// that wrap, amounts and numbers at the end level with the title.
CardListOptions recordsListOptions() {
    return {.gap = 0,
            .padX = 12,
            .padY = 8,
            .radius = 8,
            .outlineInset = 1.5,
            .plain = true,
            .subtitleSize = 9,
            .ownDirection = true,
            .wrap = true,
            .trailingGap = 14,
            .trailingColor = QColor(0x14, 0x3F, 0x34)};
}
} // namespace

RecordsSection::RecordsSection(const QString& key, const QString& icon, QWidget* parent)
    : QFrame(parent), key_(key), iconName_(icon) {
    setObjectName(QStringLiteral("section-") + key);
    setProperty("role", "card");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(0);

    header_ = new CardButton(QStringLiteral("sectionHeader"), QStringLiteral("sectionHeader"), this);
    header_->setCheckable(true);
    header_->layout()->setContentsMargins(10, 8, 10, 8);
    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    icon_ = new QLabel(header_);
    icon_->setPixmap(icons::pixmap(icon, icons::kBrand, 22));
    title_ = textLabel(header_, QStringLiteral("rowTitleStrong"), QStringLiteral("sectionTitle"));
    title_->setWordWrap(true);
    alignLeading(title_);
    chevron_ = new QLabel(header_);
    line->addWidget(icon_, 0, Qt::AlignVCenter);
    line->addWidget(title_, 1);
    line->addWidget(chevron_, 0, Qt::AlignVCenter);
    header_->layout()->addLayout(line);
    column->addWidget(header_);
    // A click and a setExpanded() call from code both arrive here; the early return in
    // setExpanded() ends the loop between them.
    connect(header_, &QAbstractButton::toggled, this, [this](bool open) { setExpanded(open); });

    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("sectionBody"));
    auto* body = new QVBoxLayout(body_);
    body->setContentsMargins(6, 4, 6, 8);
    body->setSpacing(8);
    failed_ = textLabel(body_, QStringLiteral("error"), QStringLiteral("sectionFailed"));
    failureDetail_ = textLabel(body_, QStringLiteral("small"), QStringLiteral("sectionFailure"));
    empty_ = textLabel(body_, QStringLiteral("muted"), QStringLiteral("sectionEmpty"));
    for (QLabel* label : {failed_, failureDetail_, empty_}) {
        alignLeading(label);
        body->addWidget(label);
    }
    contentHolder_ = new QWidget(body_);
    contentHolder_->setObjectName(QStringLiteral("sectionContent"));
    contentLayout_ = new QVBoxLayout(contentHolder_);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->setSpacing(8);
    list_ = new CardList(QStringLiteral("rows-") + key, contentHolder_, recordsListOptions());
    // The list reports a position, which is valid for `rows_` because setRows() makes one card for
    // each row, headings included.
    connect(list_, &CardList::chosen, this, [this](int row) { Q_EMIT chosen(rows_.at(row)); });
    contentLayout_->addWidget(list_);
    body->addWidget(contentHolder_);
    column->addWidget(body_);

    // Texts are set in retext() rather than here, so that they can follow the interface language.
    l10n::live(this, [this] { retext(); });
    render();
}

void RecordsSection::setRows(QList<Row> rows) {
    QList<CardRow> cards;
    cards.reserve(rows.size());
    for (const Row& row : rows) {
        CardRow card;
        card.title = row.title;
        card.subtitle = row.subtitle;
        card.trailing = row.trailing;
        card.subtitleLines = row.subtitleLines;
        card.heading = row.kind == Row::Kind::heading;
        // A row of any other kind is neither heading nor choosable: it is shown but does not
        // react.
        card.choosable = row.kind == Row::Kind::group || row.kind == Row::Kind::document;
        cards.append(std::move(card));
    }
    // Replaced before the list gets its cards, so an index the list reports from then on finds the
    // matching row.
    rows_ = std::move(rows);
    list_->setRows(std::move(cards));
}

void RecordsSection::setTitle(const QString& title) {
    title_->setText(title);
    // The visible title is a child label, so the button needs the text as its own name for screen
    // readers.
    header_->setAccessibleName(title);
}

QString RecordsSection::title() const {
    return title_->text();
}

void RecordsSection::setExpanded(bool open) {
    // Both values are compared because a click changes the header first. Opening from code sets
    // `expanded_`, then setChecked() emits toggled; that nested call finds both equal and returns,
    // and the outer one renders once.
    if (expanded_ == open && header_->isChecked() == open)
        return;
    expanded_ = open;
    header_->setChecked(open);
    render();
}

// No value means the data loaded; an empty string is still a failure, just one without detail. A
// failure takes precedence over `hasContent`.
void RecordsSection::setState(std::optional<QString> failure, bool hasContent) {
    failure_ = std::move(failure);
    hasContent_ = hasContent;
    render();
}

// Follows the order of render() and ignores whether the card is open. For a failure it gives the
// general sentence, not the detail line.
QString RecordsSection::stateText() const {
    if (failure_)
        return failed_->text();
    if (!hasContent_)
        return empty_->text();
    return {};
}

void RecordsSection::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // The closed chevron depends on the reading direction, so it is drawn again.
    if (event->type() == QEvent::LayoutDirectionChange)
        render();
}

void RecordsSection::retext() {
    failed_->setText(l10n::tr("Kon deze gegevens niet laden. Vernieuw om het opnieuw te proberen.",
                              "Could not load these records. Refresh to retry.",
                              "تعذر تحميل هذه السجلات. حدّث الصفحة لإعادة المحاولة."));
    empty_->setText(
        l10n::tr("Hier staan nog geen gegevens.", "No records here yet.", "لا توجد سجلات هنا بعد."));
    // The header's accessible description is translated in render(), so it has to run after a
    // language change too.
    render();
}

void RecordsSection::render() {
    // Hiding the body covers everything inside, so the lines below need not consider `expanded_`.
    // Of failure, content and empty text, exactly one is set visible.
    body_->setVisible(expanded_);
    failed_->setVisible(failure_.has_value());
    failureDetail_->setText(failure_.value_or(QString()));
    failureDetail_->setVisible(failure_.has_value() && !failure_->isEmpty());
    contentHolder_->setVisible(!failure_ && hasContent_);
    empty_->setVisible(!failure_ && !hasContent_);
    // The chevron points along the reading direction while closed, down while open.
    QPixmap chevron = icons::pixmap(QStringLiteral("chevron"), icons::kMuted, 20);
    if (expanded_)
        chevron = chevron.transformed(QTransform().rotate(90));
    else if (layoutDirection() == Qt::RightToLeft)
        chevron = chevron.transformed(QTransform().scale(-1, 1));
    chevron_->setPixmap(chevron);
    header_->setAccessibleDescription(expanded_ ? l10n::tr("Open", "Expanded", "مفتوح")
                                                : l10n::tr("Dicht", "Collapsed", "مطوي"));
}

} // namespace kwantel::records
