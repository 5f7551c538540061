/*
 * Draws a button's icon and text as one centred block inside the frame of the current style, and
 * ties a label's horizontal alignment to the interface language. The plain Qt painting takes over
 * when the icon or the text is missing.
 */
#include "sign_in/security_widgets.h"

#include "core/l10n.h"

#include <QLabel>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace kwantel {

void IconButton::paintEvent(QPaintEvent* event) {
    if (icon().isNull() || text().isEmpty()) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Both are copied before the option is emptied, because the same option then draws the bare
    // frame.
    const QIcon icon = option.icon;
    const QString text = option.text;
    // The frame from the style, the label drawn here.
    option.icon = QIcon();
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    const QRect content = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const QSize iconSize = option.iconSize;
    constexpr int spacing = 4;
    // With a content width of 100 and an icon of 16, room is 80. A text of 120 is cut to 80 and
    // left adds 0; a text of 40 adds 20.
    const int room = std::max(0, content.width() - iconSize.width() - spacing);
    const int fullWidth = option.fontMetrics.horizontalAdvance(text);
    const int textWidth = std::min(fullWidth, room);
    const int left = content.x() + (content.width() - iconSize.width() - spacing - textWidth) / 2;
    QRect iconRect(left, content.center().y() - iconSize.height() / 2 + 1, iconSize.width(),
                   iconSize.height());
    // A little slack: the measured advance and the drawn run can differ by
    // a pixel, which must not elide a text that fits.
    QRect textRect(left + iconSize.width() + spacing, content.y(), textWidth + 2, content.height());
    // The positions above assume left to right; mirroring both within content puts the icon to the
    // right of the text.
    if (option.direction == Qt::RightToLeft) {
        iconRect = QStyle::visualRect(Qt::RightToLeft, content, iconRect);
        textRect = QStyle::visualRect(Qt::RightToLeft, content, textRect);
    }
    icon.paint(&painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    const QString shown = fullWidth > room ? option.fontMetrics.elidedText(text, Qt::ElideRight, room) : text;
    painter.drawItemText(textRect,
                         Qt::AlignAbsolute | Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextShowMnemonic,
                         palette(), isEnabled(), shown, foregroundRole());
}

void alignToReadingSide(QLabel* label) {
    // Kept aside because setAlignment() replaces both directions at once. AlignAbsolute stops Qt
    // from swapping left and right by layout direction.
    const Qt::Alignment vertical = label->alignment() & Qt::AlignVertical_Mask;
    label->setAlignment(Qt::AlignAbsolute | (l10n::rightToLeft() ? Qt::AlignRight : Qt::AlignLeft) |
                        vertical);
}

} // namespace kwantel
