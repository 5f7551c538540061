#pragma once
// A look at the dialogs and sheets as they open: what of them lies outside
// the window or the dialog (clipped), what text does not fit its label or
// button, what must be scrolled to be seen; and a picture of the window
// with the dialog over it (support/screenshots.h).
#include "support/screenshots.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>

namespace testing {

// What does not fit in `dialog` shown over `window`: each finding one line.
inline QStringList fitFindings(QDialog* dialog, QWidget* window) {
    QStringList found;
    const auto name = [](const QWidget* w) {
        QString n =
            w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        if (auto* b = qobject_cast<const QAbstractButton*>(w))
            n += QStringLiteral(" \"") + b->text() + QLatin1Char('"');
        else if (auto* l = qobject_cast<const QLabel*>(w))
            n += QStringLiteral(" \"") + l->text().left(40) + QLatin1Char('"');
        return n;
    };
    // A sheet stands on the window; a dialog may stand anywhere on the screen.
    const QRect room = dialog->property("bottomSheet").toBool()
                           ? window->geometry()
                           : window->screen()->availableGeometry().united(window->geometry());
    if (!room.contains(dialog->geometry()))
        found << QStringLiteral("dialog %1x%2 at (%3,%4) outside the room %5x%6 at (%7,%8)")
                     .arg(dialog->width())
                     .arg(dialog->height())
                     .arg(dialog->x())
                     .arg(dialog->y())
                     .arg(room.width())
                     .arg(room.height())
                     .arg(room.x())
                     .arg(room.y());
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(dialog) || w->isWindow() || w->width() <= 0)
            continue;
        // Inside a scrolling area, what lies below the fold is reachable.
        bool scrolled = false;
        for (QWidget* p = w->parentWidget(); p && p != dialog; p = p->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(p); area && area->viewport()->isAncestorOf(w))
                scrolled = true;
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
            if (area->verticalScrollBar()->isVisibleTo(dialog) && area->verticalScrollBar()->maximum() > 0 &&
                !qobject_cast<QLineEdit*>(w) && area->inherits("QScrollArea"))
                found << QStringLiteral("scrolls %1 of %2 px: %3")
                             .arg(area->verticalScrollBar()->maximum())
                             .arg(area->verticalScrollBar()->maximum() + area->viewport()->height())
                             .arg(name(w));
        }
        if (scrolled)
            continue;
        const QRect box(w->mapTo(dialog, QPoint(0, 0)), w->size());
        if (!dialog->rect().contains(box) && !box.intersected(dialog->rect()).isEmpty())
            found << QStringLiteral("cut by the dialog's edge: %1").arg(name(w));
        if (auto* label = qobject_cast<QLabel*>(w);
            label && !label->text().isEmpty() && label->pixmap().isNull()) {
            if (label->wordWrap()) {
                if (label->heightForWidth(label->width()) > label->height() + 1)
                    found << QStringLiteral("text needs %1 px, has %2: %3")
                                 .arg(label->heightForWidth(label->width()))
                                 .arg(label->height())
                                 .arg(name(w));
            } else if (label->sizeHint().width() > label->width() + 1) {
                found << QStringLiteral("text needs %1 px wide, has %2: %3")
                             .arg(label->sizeHint().width())
                             .arg(label->width())
                             .arg(name(w));
            }
        }
        if (auto* button = qobject_cast<QAbstractButton*>(w);
            button && !button->text().isEmpty() && button->sizeHint().width() > button->width() + 1)
            found << QStringLiteral("button text needs %1 px wide, has %2: %3")
                         .arg(button->sizeHint().width())
                         .arg(button->width())
                         .arg(name(w));
    }
    found.removeDuplicates();
    return found;
}

} // namespace testing
