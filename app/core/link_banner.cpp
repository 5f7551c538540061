/*
 * Lays out the card and turns mouse and keyboard input into one signal. The card sets no wording
 * itself: subclasses reach the two labels through title() and text().
 */
#include "core/link_banner.h"

#include "core/icons.h"
#include "core/widgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace kwantel {

LinkBanner::LinkBanner(const QString& icon, const QString& names, QWidget* parent) : QFrame(parent) {
    setProperty("role", "notice");
    setProperty("tone", "green");
    // A QFrame takes no focus by default; without this the keys would never reach keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    auto* mark = new QLabel(this);
    mark->setPixmap(icons::pixmap(icon, icons::kBrand, 24));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = textLabel(this, QStringLiteral("strong"), names + QStringLiteral("Title"));
    text_ = textLabel(this, QStringLiteral("small"), names + QStringLiteral("Text"));
    texts->addWidget(title_);
    texts->addWidget(text_);
    arrow_ = new QLabel(this);
    placeArrow();
    row->addWidget(mark, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    row->addWidget(arrow_);
}

// Layouts mirror the order of the row by themselves but not a pixmap, so the picture is chosen
// again when the direction changes.
void LinkBanner::placeArrow() {
    arrow_->setPixmap(icons::pixmap(layoutDirection() == Qt::RightToLeft ? QStringLiteral("arrow-back")
                                                                         : QStringLiteral("arrow"),
                                    icons::kBrand, 20));
}

void LinkBanner::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LayoutDirectionChange)
        placeArrow();
    QFrame::changeEvent(event);
}

void LinkBanner::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the card cancels the click. The base handler runs after the signal, so a
    // slot must not delete the card directly.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT activated();
    QFrame::mouseReleaseEvent(event);
}

void LinkBanner::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT activated();
        // Returning here keeps the handled key from going on to the parent widget.
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace kwantel
