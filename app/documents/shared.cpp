#include "documents/shared.h"

#include "core/errors.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/temp_files.h"
#include "platform/platform.h"

#include <QFile>

namespace kwantel::documents {

QPixmap directedPixmap(const QString& name, const QColor& color, int size) {
    const QPixmap pixmap = icons::pixmap(name, color, size);
    if (!l10n::rightToLeft())
        return pixmap;
    QPixmap mirrored = QPixmap::fromImage(pixmap.toImage().mirrored(true, false));
    mirrored.setDevicePixelRatio(pixmap.devicePixelRatio());
    return mirrored;
}

QCoro::Task<> shareBytes(QByteArray bytes, QString mimeType, QString name) {
    const auto failed = [] {
        return Failure(l10n::tr("Het bestand kon niet worden klaargezet", "The file could not be prepared",
                                "تعذّر تجهيز الملف"));
    };
    // Kept in this run's private folder until the program ends: the program
    // the sheet hands it to may still be starting when the sheet closes.
    const QString folder = temp_files::newFolder();
    if (folder.isEmpty())
        throw failed();
    const QString safe = main::safeFileName(name);
    QFile file(folder + QLatin1Char('/') + safe);
    if (!file.open(QIODevice::WriteOnly))
        throw failed();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (file.write(bytes) != bytes.size())
        throw failed();
    file.close();
    co_await platform::registry().shareSheet().shareFile(file.fileName(), mimeType, safe);
}

QString unexpectedAnswer() {
    return unexpectedAnswerText();
}

} // namespace kwantel::documents
