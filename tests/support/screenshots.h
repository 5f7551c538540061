#pragma once
// Pictures of a screen for looking at it as a user would: with
// KWANTEL_SCREENSHOTS set to a folder, `window` is written there as
// "<name>-<language>-<width>.png" in Dutch, English and Arabic, 420 and 1400
// pixels wide (run under Xvfb). Without it nothing happens.
#include "core/l10n.h"
#include "core/style.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace testing {

inline void shoot(QWidget* window, const QString& name) {
    const QString dir = qEnvironmentVariable("KWANTEL_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    kwantel::applyStyle(*qApp);
    const QSize before = window->size();
    for (const auto& [language, code] :
         {std::pair{kwantel::AppLanguage::nl, "nl"}, std::pair{kwantel::AppLanguage::en, "en"},
          std::pair{kwantel::AppLanguage::ar, "ar"}}) {
        kwantel::l10n::appLanguage().set(language);
        // As the root does for the program.
        QGuiApplication::setLayoutDirection(kwantel::l10n::rightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        for (int width : {420, 1400}) {
            window->resize(width, 1000);
            // Text that wraps settles its height over a few layout passes.
            for (int pass = 0; pass < 5; ++pass)
                QCoreApplication::processEvents();
            window->grab().save(
                QStringLiteral("%1/%2-%3-%4.png").arg(dir, name, QLatin1String(code)).arg(width));
        }
    }
    kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en);
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    window->resize(before);
}

// A visible dialog or window that stands over `window` (its dialogs, a
// sheet's scrim), bottom first.
inline QList<QWidget*> windowsOver(QWidget* window) {
    QList<QWidget*> over;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != window && w->isVisible() && (qobject_cast<QDialog*>(w) || w->objectName() == "sheetScrim"))
            over.append(w);
    // Scrims below their sheets, outer dialogs below inner ones.
    std::stable_sort(over.begin(), over.end(), [](QWidget* a, QWidget* b) {
        const auto depth = [](QWidget* w) {
            int n = 0;
            for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
                ++n;
            return n * 2 + (w->objectName() == "sheetScrim" ? 0 : 1);
        };
        return depth(a) < depth(b);
    });
    return over;
}

// The window as the user sees it with what stands over it: the screen's own
// picture on a real display, else each window's picture in its place.
inline QPixmap pictureOf(QWidget* window) {
    const QRect area = window->frameGeometry();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (QScreen* screen = window->screen())
            return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    }
    QPixmap picture = window->grab();
    QPainter painter(&picture);
    const QPoint origin = window->geometry().topLeft();
    for (QWidget* w : windowsOver(window)) {
        QPixmap part = w->grab();
        if (!w->mask().isEmpty()) {
            painter.save();
            painter.setClipRegion(w->mask().translated(w->geometry().topLeft() - origin));
            painter.drawPixmap(w->geometry().topLeft() - origin, part);
            painter.restore();
        } else {
            painter.drawPixmap(w->geometry().topLeft() - origin, part);
        }
    }
    return picture;
}

} // namespace testing
