#pragma once
// Pictures of a screen for looking at it as a user would: with
// KWANTEL_SCREENSHOTS set to a folder, `window` is written there as
// "<name>-<language>-<width>.png" in Dutch, English and Arabic, 420 and 1400
// pixels wide (run under Xvfb). Without it nothing happens.
#include "core/entry.h"
#include "core/l10n.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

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

} // namespace testing
