#include "core/widgets.h"

#include <QLayout>

#include "core/bidi.h"
#include "core/l10n.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kwantel {

Card::Card(QWidget* parent) : QFrame(parent), layout_(new QVBoxLayout(this)) {
    setProperty("role", "card");
    layout_->setContentsMargins(20, 18, 20, 18);
    layout_->setSpacing(10);
}

QString plainToolTip(const QString& whole) {
    const QString text = bidi::paragraph(whole);
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

TextLabel::TextLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

void TextLabel::setText(const QString& text) {
    QLabel::setText(bidi::paragraph(text));
}

void TextLabel::cutShown() const {
    // Once: the cut text is short enough to stay as it is.
    if (QLabel::text().size() > bidi::kParagraphMost)
        const_cast<TextLabel*>(this)->QLabel::setText(bidi::paragraph(QLabel::text()));
}

QSize TextLabel::sizeHint() const {
    cutShown();
    return QLabel::sizeHint();
}

QSize TextLabel::minimumSizeHint() const {
    cutShown();
    return QLabel::minimumSizeHint();
}

int TextLabel::heightForWidth(int width) const {
    cutShown();
    return QLabel::heightForWidth(width);
}

void TextLabel::paintEvent(QPaintEvent* event) {
    cutShown();
    QLabel::paintEvent(event);
}

TextLabel* textLabel(QWidget* parent, const QString& role, const QString& objectName) {
    auto* label = new TextLabel(parent);
    label->setWordWrap(true);
    if (!role.isEmpty())
        label->setProperty("role", role);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    // Service text and headings that start with Latin letters ("ICP Q3
    // 2026", a Dutch name) still stand on the interface's leading side.
    alignLeading(label);
    return label;
}

MessageLine::MessageLine(Kind kind, QWidget* parent) : TextLabel(parent), kind_(kind) {
    setWordWrap(true);
    setProperty("role", kind == Kind::error ? "error" : "info");
    setObjectName(kind == Kind::error ? QStringLiteral("errorText") : QStringLiteral("infoText"));
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // "Exception: ..." starts with Latin text; the line still stands on the
    // interface's leading side.
    alignLeading(this);
    hide();
    l10n::live(this, [this] {
        if (wording_)
            setText(wording_());
    });
}

void MessageLine::setMessage(const QString& text) {
    wording_ = nullptr;
    // Only news moves the page: a line told the same again (a screen's
    // render() does so at every change) stays where the user left it.
    const bool news =
        kind_ == Kind::error && !text.isEmpty() && (isHidden() || bidi::paragraph(text) != this->text());
    if (kind_ == Kind::error && text.isEmpty() && isVisible())
        keepPlace();
    setText(text);
    setVisible(!text.isEmpty());
    if (news && !sightPending_) {
        // Once this turn's changes are in: the line, and what it pushes
        // down, may only just have appeared.
        sightPending_ = true;
        QTimer::singleShot(0, this, [this] { bringIntoSight(); });
    }
}

// An error line that goes keeps its room while its form is open: what
// stands below it (the form's buttons) stays where the pointer is while the
// user corrects the field. A longer message later makes it taller again.
void MessageLine::keepPlace() {
    const int shown = hasHeightForWidth() && width() > 0 ? heightForWidth(width()) : sizeHint().height();
    setMinimumHeight(std::max({minimumHeight(), height(), shown}));
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
}

void MessageLine::bringIntoSight() {
    sightPending_ = false;
    if (!isVisible())
        return;
    constexpr int kMessageSightMargin = 24;
    for (QWidget* up = parentWidget(); up; up = up->isWindow() ? nullptr : up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(this))
            continue;
        // Measured as laid out now, from the line's own box outwards, and
        // with the scrolled content sized to match.
        for (QWidget* w = parentWidget(); w && w != area; w = w->parentWidget())
            if (QLayout* layout = w->layout())
                layout->activate();
        QEvent relayout(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(area, &relayout);
        area->ensureWidgetVisible(this, 0, kMessageSightMargin);
    }
}

void MessageLine::setMessage(std::function<QString()> wording) {
    const QString text = wording ? wording() : QString();
    setMessage(text);
    wording_ = std::move(wording);
}

QPushButton* primaryButton(QWidget* parent, const QString& objectName) {
    auto* b = new QPushButton(parent);
    b->setProperty("role", "primary");
    b->setCursor(Qt::PointingHandCursor);
    if (!objectName.isEmpty())
        b->setObjectName(objectName);
    return b;
}

namespace {
// `text` laid out `width` pixels wide in `font`, wrapping at words (or
// anywhere in a long word), up to one line more than `most`: how many lines
// that made, and where line `most` starts.
struct WrappedText {
    int lines = 0;
    int lastStart = 0;
};
WrappedText wrapText(const QString& text, const QFont& font, int width, int most) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    WrappedText wrapped;
    while (wrapped.lines <= most) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (wrapped.lines < most)
            wrapped.lastStart = line.textStart();
        ++wrapped.lines;
    }
    layout.endLayout();
    return wrapped;
}

// `text` cut to what `lines` lines could hold.
QString forLines(const QString& text, int lines) {
    return bidi::oneLine(text, bidi::kOneLineMost * std::max(lines, 1));
}
} // namespace

QString elideLines(const QString& whole, const QFont& font, int width, int lines) {
    const QString text = forLines(whole, lines);
    if (width <= 0 || lines <= 0)
        return text;
    const WrappedText wrapped = wrapText(text, font, width, lines);
    if (wrapped.lines <= lines)
        return text;
    const int start = wrapped.lastStart;
    const QFontMetrics metrics(font);
    QString last = text.mid(start).trimmed();
    if (!last.endsWith(QChar(0x2026))) // a cut text ends in one already
        last += QChar(0x2026);
    return text.left(start) + metrics.elidedText(last, Qt::ElideRight, width);
}

int lineCount(const QString& text, const QFont& font, int width, int most) {
    if (text.isEmpty())
        return 0;
    if (width <= 0 || most <= 1)
        return 1;
    return std::clamp(wrapText(forLines(text, most), font, width, most).lines, 1, most);
}

LineLabel::LineLabel(QWidget* parent, const QString& role, const QString& objectName) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    if (!role.isEmpty())
        setProperty("role", role);
    if (!objectName.isEmpty())
        setObjectName(objectName);
}

QString LineLabel::shownText() const {
    const int room = contentsRect().width() - 2 * margin();
    return bidi::elided(text(), fontMetrics(), std::max(room, 0));
}

QSize LineLabel::sizeHint() const {
    ensurePolished();
    const QString whole = text();
    // The same characters where the kept copy still shares them (a shared
    // text is never changed in place).
    const bool same = measuredText_.constData() == whole.constData() && measuredText_.size() == whole.size();
    if (measuredWidth_ < 0 || !same || measuredFont_ != font()) {
        measuredText_ = whole;
        measuredFont_ = font();
        // Rounded up: a label given exactly its hint shows its text whole
        // (the rounded advance can be a fraction short of the text).
        measuredWidth_ = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(bidi::oneLine(whole))));
    }
    const QMargins m = contentsMargins();
    const int pad = 2 * margin();
    return {measuredWidth_ + m.left() + m.right() + pad, fontMetrics().height() + m.top() + m.bottom() + pad};
}

QSize LineLabel::minimumSizeHint() const {
    // A short text (a code) keeps its width; a longer one may be cut down to
    // a few characters.
    const QSize hint = sizeHint();
    const int margins = hint.width() - measuredWidth_;
    const int least = fontMetrics().horizontalAdvance(QStringLiteral("00000")) + margins;
    return {std::min(hint.width(), least), hint.height()};
}

void LineLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QString shown = shownText();
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(QRectF(room), shown, bidi::cellOption(shown, layoutDirection()));
}

void alignLeading(QLabel* label) {
    l10n::live(label, [label] {
        // A label whose side its screen chose since (centred, trailing) keeps it.
        const Qt::Alignment horizontal = label->alignment() & Qt::AlignHorizontal_Mask;
        const QVariant ours = label->property("leadingAlignment");
        if (ours.isValid() && horizontal != Qt::AlignLeft && horizontal != Qt::Alignment() &&
            horizontal != Qt::Alignment(ours.toInt()))
            return;
        const Qt::Alignment vertical = label->alignment() & Qt::AlignVertical_Mask;
        const Qt::Alignment side = Qt::AlignAbsolute | (l10n::rightToLeft() ? Qt::AlignRight : Qt::AlignLeft);
        label->setAlignment(side | vertical);
        label->setProperty("leadingAlignment", int(side));
    });
}

CardButton::CardButton(const QString& role, const QString& objectName, QWidget* parent)
    : QAbstractButton(parent), layout_(new QVBoxLayout(this)) {
    setObjectName(objectName);
    setProperty("role", role);
    setProperty("selected", false);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    layout_->setContentsMargins(16, 14, 16, 14);
    layout_->setSpacing(2);
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        setProperty("selected", on);
        repolish(this);
    });
}

void CardButton::repolish(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void CardButton::paintEvent(QPaintEvent*) {
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

Spinner::Spinner(QWidget* parent, int size, QColor color) : QWidget(parent), size_(size), color_(color) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color_, std::max(2, size_ / 9));
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const int m = pen.width();
    p.drawArc(QRectF(m, m, size_ - 2 * m, size_ - 2 * m), -angle_ * 16, 270 * 16);
}

void Spinner::timerEvent(QTimerEvent* e) {
    if (e->timerId() != timer_)
        return;
    angle_ = (angle_ + 12) % 360;
    update();
}

void Spinner::showEvent(QShowEvent*) {
    if (!timer_)
        timer_ = startTimer(40);
}

void Spinner::hideEvent(QHideEvent*) {
    if (timer_)
        killTimer(timer_);
    timer_ = 0;
}

TextLabel* plainLabel(QWidget* parent, const QString& text, const QString& role, const QString& objectName) {
    TextLabel* label = textLabel(parent, role, objectName);
    label->setText(text);
    return label;
}

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        if (QLayout* inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

Tile::Tile(QWidget* parent) : QFrame(parent) {
    setProperty("role", "tile");
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void Tile::setClickable(bool on) {
    clickable_ = on;
    setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
}

void Tile::mouseReleaseEvent(QMouseEvent* event) {
    if (clickable_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT clicked();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void Tile::keyPressEvent(QKeyEvent* event) {
    if (clickable_ &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        Q_EMIT clicked();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace kwantel
