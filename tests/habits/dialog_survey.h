#pragma once
// A look at the dialogs and sheets as they open: what of them lies outside
// the window or the dialog, what text does not show whole
// (support/text_fit.h), and what must be scrolled to be seen; and a picture
// of the window with the dialog over it (support/screenshots.h). Also how
// they meet the keyboard: a sheet's choices take the arrows, a dialog takes
// the keyboard back from the window it blocks.
#include "core/widgets.h"
#include "habits/habits_support.h"
#include "support/screenshots.h"
#include "support/text_fit.h"
#include "support/wait.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStringList>
#include <QTest>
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
    // A dialog's size is the program's: a window manager offered to resize
    // it draws a resize handle under its buttons.
    if (!dialog->property("bottomSheet").toBool() && dialog->minimumSize() != dialog->maximumSize())
        report.cut << QStringLiteral(
                          "dialog %1x%2 may be resized by the window manager (from %3x%4 to %5x%6)")
                          .arg(dialog->width())
                          .arg(dialog->height())
                          .arg(dialog->minimumWidth())
                          .arg(dialog->minimumHeight())
                          .arg(dialog->maximumWidth())
                          .arg(dialog->maximumHeight());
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

// The choices of a sheet in the order Tab meets them: the entries of its
// list (tiles that react) and its plain buttons.
inline QList<QWidget*> sheetChoices(QDialog* sheet) {
    QList<QWidget*> choices;
    for (QWidget* w = sheet->nextInFocusChain(); w && w != sheet; w = w->nextInFocusChain()) {
        const auto* tile = qobject_cast<const kwantel::Tile*>(w);
        const auto* button = qobject_cast<const QPushButton*>(w);
        const bool choice = (tile && tile->clickable()) || (button && !button->isCheckable());
        if (choice && w->isVisibleTo(sheet) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            !choices.contains(w))
            choices.append(w);
    }
    return choices;
}

// How a sheet that lists choices fails the arrow keys, or nothing: with the
// keyboard on one of its choices, End, Home, Down and Up move it to the last,
// the first, the next and back; with the keyboard in its list, the same keys
// move in the list.
inline QString sheetKeysFault(QDialog* sheet) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !(focus == sheet || sheet->isAncestorOf(focus)))
        return QStringLiteral("the keyboard is not in the sheet");
    const auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
    if (auto* view = qobject_cast<QAbstractItemView*>(focus)) {
        if (!view->model() || view->model()->rowCount(view->rootIndex()) < 2)
            return {};
        press(Qt::Key_End);
        const QModelIndex last = view->currentIndex();
        press(Qt::Key_Home);
        const QModelIndex first = view->currentIndex();
        press(Qt::Key_Down);
        const QModelIndex second = view->currentIndex();
        if (!first.isValid() || first == last || second == first)
            return QStringLiteral("its list does not move with Home, End and Down");
        return {};
    }
    const QList<QWidget*> choices = sheetChoices(sheet);
    if (choices.size() < 2 || !choices.contains(focus))
        return {};
    const auto on = [](QWidget* w) { return QApplication::focusWidget() == w; };
    press(Qt::Key_End);
    if (!on(choices.last()))
        return QStringLiteral("End does not reach its last choice");
    press(Qt::Key_Home);
    if (!on(choices.first()))
        return QStringLiteral("Home does not reach its first choice");
    press(Qt::Key_Down);
    if (!on(choices.at(1)))
        return QStringLiteral("Down does not reach its next choice");
    press(Qt::Key_Up);
    if (!on(choices.first()))
        return QStringLiteral("Up does not go back to its first choice");
    return {};
}

// Whether `dialog` fails to take the keyboard back when the window it blocks
// is activated (as the window manager does for a click on its dimmed part):
// what stays wrong, or nothing.
inline QString keyboardBackFault(QDialog* dialog, QWidget* window) {
    if (QApplication::activeModalWidget() != dialog ||
        !QTest::qWaitForWindowActive(dialog, testing::waitBudget()))
        return {};
    EventCount activations(QEvent::WindowActivate);
    window->installEventFilter(&activations);
    window->activateWindow();
    const bool activated = testing::waitFor([&activations] { return activations.count > 0; });
    window->removeEventFilter(&activations);
    if (!activated)
        return {};
    const bool back = testing::waitFor([dialog] {
        QWidget* focus = QApplication::focusWidget();
        return QApplication::activeWindow() == dialog &&
               (!focus || focus == dialog || dialog->isAncestorOf(focus));
    });
    return back ? QString()
                : QStringLiteral("the keyboard stays with the window behind it once that is activated");
}

} // namespace testing
