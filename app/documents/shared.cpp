#include "documents/shared.h"

#include "core/api.h"
#include "core/errors.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/safe_save.h"
#include "core/temp_files.h"
#include "platform/platform.h"

#include <QDir>
#include <QFileInfo>

namespace kwantel::documents {

namespace {
Failure notPrepared() {
    return Failure(l10n::tr("Het bestand kon niet worden klaargezet", "The file could not be prepared",
                            "تعذّر تجهيز الملف"));
}
} // namespace

QPixmap directedPixmap(const QString& name, const QColor& color, int size) {
    const QPixmap pixmap = icons::pixmap(name, color, size);
    if (!l10n::rightToLeft())
        return pixmap;
    QPixmap mirrored = QPixmap::fromImage(pixmap.toImage().mirrored(true, false));
    mirrored.setDevicePixelRatio(pixmap.devicePixelRatio());
    return mirrored;
}

bool startsAs(const QByteArray& head, const QString& mimeType) {
    if (mimeType.compare(QLatin1String("application/pdf"), Qt::CaseInsensitive) == 0)
        return head.startsWith("%PDF-");
    return true;
}

QString notAPdfText() {
    return l10n::tr("De dienst stuurde geen PDF-bestand.", "The service did not send a PDF file.",
                    "لم ترسل الخدمة ملف PDF.");
}

Task<> shareBytes(QByteArray bytes, QString mimeType, QString name) {
    if (!startsAs(bytes, mimeType))
        throw Failure(notAPdfText());
    // Kept in this run's private folder until the program ends: the program
    // the sheet hands it to may still be starting when the sheet closes.
    const QString folder = temp_files::newFolder();
    if (folder.isEmpty())
        throw notPrepared();
    const QString safe = main::safeFileName(name);
    const QString path = folder + QLatin1Char('/') + safe;
    if (!files::saveBytes(path, bytes, true))
        throw notPrepared();
    co_await platform::registry().shareSheet().shareFile(path, mimeType, safe);
}

Task<> shareDownload(Api& api, QString path, QString mimeType, QString name) {
    const QString safe = main::safeFileName(name);
    const Api::PrivateFile file = co_await api.downloadPrivate(std::move(path), safe);
    if (!startsAs(files::head(file.path), mimeType)) {
        // Never handed on: it goes at once.
        QDir(QFileInfo(file.path).absolutePath()).removeRecursively();
        throw Failure(notAPdfText());
    }
    co_await platform::registry().shareSheet().shareFile(file.path, mimeType, safe);
}

QString unexpectedAnswer() {
    return unexpectedAnswerText();
}

} // namespace kwantel::documents
