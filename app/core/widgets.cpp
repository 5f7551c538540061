#include "core/widgets.h"

#include <QLayout>

#include "core/l10n.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace kwantel {

Card::Card(QWidget* parent) : QFrame(parent), layout_(new QVBoxLayout(this)) {
    setProperty("role", "card");
    layout_->setContentsMargins(20, 18, 20, 18);
    layout_->setSpacing(10);
}

QString plainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

QLabel* textLabel(QWidget* parent, const QString& role, const QString& objectName) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty())
        label->setProperty("role", role);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}

MessageLine::MessageLine(Kind kind, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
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
    setText(text);
    setVisible(!text.isEmpty());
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

QString elideLines(const QString& text, const QFont& font, int width, int lines) {
    if (width <= 0 || lines <= 0)
        return text;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int start = 0;
    int made = 0;
    bool more = false;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (made == lines) {
            more = true;
            break;
        }
        if (made < lines - 1)
            start = line.textStart() + line.textLength();
        ++made;
    }
    layout.endLayout();
    if (!more)
        return text;
    const QFontMetrics metrics(font);
    const QString last = text.mid(start).trimmed() + QStringLiteral("…");
    return text.left(start) + metrics.elidedText(last, Qt::ElideRight, width);
}

void alignLeading(QLabel* label) {
    l10n::live(label, [label] {
        const Qt::Alignment vertical = label->alignment() & Qt::AlignVertical_Mask;
        label->setAlignment(Qt::AlignAbsolute | (l10n::rightToLeft() ? Qt::AlignRight : Qt::AlignLeft) |
                            vertical);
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

QLabel* plainLabel(QWidget* parent, const QString& text, const QString& role, const QString& objectName) {
    QLabel* label = textLabel(parent, role, objectName);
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

} // namespace kwantel
