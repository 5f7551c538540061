/*
 * Hands document files to the platform's share sheet, either from bytes in memory or from a
 * download that goes straight to disk. Both roads make the name safe first, then let handedOnType
 * settle the type from the name and the first bytes, and reach the sheet only after that check has
 * passed. Failures travel as exceptions with a translated text.
 */
#include "documents/shared.h"

#include "core/api.h"
#include "core/errors.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/safe_save.h"
#include "core/temp_files.h"
#include "platform/platform.h"

#include <QFileInfo>

namespace kwantel::documents {

namespace {
Failure notPrepared() {
    return Failure(notPreparedText());
}
} // namespace

QString notPreparedText() {
    return l10n::tr("Het bestand kon niet worden klaargezet", "The file could not be prepared",
                    "تعذّر تجهيز الملف");
}

// The mirrored copy flips left to right only, and takes over the pixel ratio so that it is laid
// out at the same logical size as the unmirrored icon.
QPixmap directedPixmap(const QString& name, const QColor& color, int size) {
    const QPixmap pixmap = icons::pixmap(name, color, size);
    if (!l10n::rightToLeft())
        return pixmap;
    QPixmap mirrored = QPixmap::fromImage(pixmap.toImage().mirrored(true, false));
    mirrored.setDevicePixelRatio(pixmap.devicePixelRatio());
    return mirrored;
}

QString handedOnType(const QByteArray& head, const QString& mimeType, const QString& name) {
    static const QString pdf = QStringLiteral("application/pdf");
    // Parameters after the first semicolon are cut off and case is ignored: "Application/PDF; x=1"
    // counts as a PDF.
    const bool typedPdf =
        mimeType.section(QLatin1Char(';'), 0, 0).trimmed().compare(pdf, Qt::CaseInsensitive) == 0;
    const bool namedPdf = name.trimmed().endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
    if (!typedPdf && !namedPdf)
        return mimeType;
    // Fewer than five bytes, or none at all, fail here as well.
    if (!head.startsWith("%PDF-"))
        throw Failure(notAPdfText());
    return pdf;
}

QString notAPdfText() {
    return l10n::tr("De dienst stuurde geen PDF-bestand.", "The service did not send a PDF file.",
                    "لم ترسل الخدمة ملف PDF.");
}

Task<> shareBytes(QByteArray bytes, QString mimeType, QString name) {
    const QString safe = main::safeFileName(name);
    // Checked before the folder is made, so refused bytes leave nothing on disk.
    const QString type = handedOnType(bytes, mimeType, safe);
    // Kept in this run's private folder until the program ends: the program
    // the sheet hands it to may still be starting when the sheet closes.
    const QString folder = temp_files::newFolder();
    if (folder.isEmpty())
        throw notPrepared();
    const QString path = folder + QLatin1Char('/') + safe;
    if (!files::saveBytes(path, bytes, true))
        throw notPrepared();
    co_await platform::registry().shareSheet().shareFile(path, type, safe);
}

Task<> shareDownload(Api& api, QString path, QString mimeType, QString name) {
    const QString safe = main::safeFileName(name);
    const Api::PrivateFile file = co_await api.downloadPrivate(std::move(path), safe);
    QString type;
    try {
        type = handedOnType(files::head(file.path), mimeType, safe);
    } catch (const Failure&) {
        // Never handed on: it goes at once.
        temp_files::removeFolder(QFileInfo(file.path).absolutePath());
        throw;
    }
    co_await platform::registry().shareSheet().shareFile(file.path, type, safe);
}

QString unexpectedAnswer() {
    return unexpectedAnswerText();
}

} // namespace kwantel::documents
