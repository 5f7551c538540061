#pragma once
// A look at the dialogs and sheets as they open: what of them lies outside
// the window or the dialog, what text does not show whole
// (support/text_fit.h), and what must be scrolled to be seen; and a picture
// of the window with the dialog over it (support/screenshots.h).
#include "support/screenshots.h"
#include "support/text_fit.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>

namespace testing {

struct FitReport {
    // A text clipped or cut, a part outside the dialog or the dialog outside
    // its room: each one line, a fault.
    QStringList cut;
    // What must be scrolled to be seen: for people to look at.
    QStringList scrolled;
};

// What does not fit in `dialog` shown over `window`.
inline FitReport fitReport(QDialog* dialog, QWidget* window) {
    FitReport report;
    // A sheet stands on the window; a dialog may stand anywhere on the screen.
    const QRect room = dialog->property("bottomSheet").toBool()
                           ? window->geometry()
                           : window->screen()->availableGeometry().united(window->geometry());
    if (!room.contains(dialog->geometry()))
        report.cut << QStringLiteral("dialog %1x%2 at (%3,%4) outside the room %5x%6 at (%7,%8)")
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
        const QString name = textfit::nameOf(w);
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w); area && area->inherits("QScrollArea")) {
            QScrollBar* down = area->verticalScrollBar();
            if (down->isVisibleTo(dialog) && down->maximum() > 0)
                report.scrolled << QStringLiteral("scrolls %1 of %2 px: %3")
                                       .arg(down->maximum())
                                       .arg(down->maximum() + area->viewport()->height())
                                       .arg(name);
            // Sideways nothing is meant to scroll: what is wider is cut.
            QScrollBar* across = area->horizontalScrollBar();
            if (across->maximum() > 0)
                report.cut << QStringLiteral("%1 px wider than its scrolling area: %2")
                                  .arg(across->maximum())
                                  .arg(name);
        }
        // Inside a scrolling area, what lies beyond the fold is reachable.
        bool scrolled = false;
        for (QWidget* p = w->parentWidget(); p && p != dialog; p = p->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(p); area && area->viewport()->isAncestorOf(w))
                scrolled = true;
        const QRect box(w->mapTo(dialog, QPoint(0, 0)), w->size());
        if (!scrolled && !dialog->rect().contains(box) && !box.intersected(dialog->rect()).isEmpty())
            report.cut << QStringLiteral("cut by the dialog's edge: %1").arg(name);
    }
    report.cut << textFaults(dialog);
    report.cut.removeDuplicates();
    report.scrolled.removeDuplicates();
    return report;
}

} // namespace testing
