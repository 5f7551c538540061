#include "files.h"

#include "core/errors.h"
#include "core/l10n.h"
#include "core/pictures.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <memory>

namespace kwantel::host {

namespace {
// The program's biggest window, to put dialogs over.
QWidget* dialogParent() {
    return QApplication::activeWindow();
}

QString joinedFilters(const QStringList& filters) {
    return filters.join(QStringLiteral(";;"));
}

constexpr int kLargestOutputWidth = 10'000;
} // namespace

QString privateFolder() {
    static std::unique_ptr<QTemporaryDir> folder;
    if (!folder || !folder->isValid()) {
        QString base = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        if (base.isEmpty())
            base = QDir::tempPath();
        folder = std::make_unique<QTemporaryDir>(base + QStringLiteral("/kwantel-XXXXXX"));
        if (!folder->isValid())
            return {};
        QFile::setPermissions(folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return folder->path();
}

platform::PickedFile describeFile(const QString& path) {
    const QFileInfo info(path);
    return {info.absoluteFilePath(), info.fileName(), info.size()};
}

namespace {
// The picture at `source`, read within bounds, at most `maxWidth` wide and
// without transparency.
QImage hostScaledImage(const QString& source, int maxWidth) {
    const QFileInfo info(source);
    if (!info.isFile())
        throw Failure(l10n::tr("De afbeelding kon niet worden gelezen", "The image could not be read",
                               "تعذّرت قراءة الصورة"));
    if (info.size() > kMaxImageFileBytes)
        throw Failure(l10n::tr("De afbeelding is groter dan 50 MB", "The image is larger than 50 MB",
                               "الصورة أكبر من 50 MB"));

    // The viewer's decoder: PNG and JPEG only, within its pixel budget, so
    // a small file that claims a huge picture is refused before decoding.
    const pictures::Decoded decoded = pictures::decodePicture(source);
    if (decoded.refusal == pictures::Refusal::tooLarge)
        throw Failure(l10n::tr("De afbeelding is te groot", "The image is too large", "الصورة كبيرة جداً"));
    if (decoded.refusal == pictures::Refusal::notPngOrJpeg)
        throw Failure(l10n::tr("Kies een PNG- of JPEG-afbeelding", "Choose a PNG or JPEG image",
                               "اختر صورة PNG أو JPEG"));
    QImage image = decoded.image;
    if (image.isNull())
        throw Failure(l10n::tr("De afbeelding kon niet worden gelezen", "The image could not be read",
                               "تعذّرت قراءة الصورة"));

    const int width = std::clamp(maxWidth, 1, kLargestOutputWidth);
    if (image.width() > width)
        image = image.scaledToWidth(width, Qt::SmoothTransformation);
    // JPEG has no transparency: the decoder put transparent parts on white.
    return image;
}
} // namespace

platform::PickedFile prepareImage(const QString& source, int maxWidth, int quality, const QString& folder) {
    const QFileInfo info(source);
    const QImage image = hostScaledImage(source, maxWidth);
    if (folder.isEmpty())
        throw Failure(l10n::tr("De afbeelding kon niet worden weggeschreven",
                               "The image could not be written", "تعذّرت كتابة الصورة"));
    QString base = info.completeBaseName();
    if (base.isEmpty())
        base = QStringLiteral("image");
    const QString name = base + QStringLiteral(".jpg");
    // Each prepared image gets a folder of its own, so equal names never meet.
    const QString own = folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::Id128);
    if (!QDir().mkpath(own))
        throw Failure(l10n::tr("De afbeelding kon niet worden weggeschreven",
                               "The image could not be written", "تعذّرت كتابة الصورة"));
    QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString target = own + QLatin1Char('/') + name;

    QImageWriter writer(target, "jpeg");
    writer.setQuality(std::clamp(quality, 0, 100));
    if (!writer.write(image))
        throw Failure(l10n::tr("De afbeelding kon niet worden weggeschreven",
                               "The image could not be written", "تعذّرت كتابة الصورة"));
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return {target, name, QFileInfo(target).size()};
}

std::optional<platform::PickedFile> DialogFilePicker::pickFile(const QString& title,
                                                               const QStringList& filters) {
    const QString path =
        QFileDialog::getOpenFileName(dialogParent(), title, QString(), joinedFilters(filters));
    if (path.isEmpty())
        return std::nullopt;
    return describeFile(path);
}

QList<platform::PickedFile> DialogFilePicker::pickFiles(const QString& title, const QStringList& filters) {
    QList<platform::PickedFile> files;
    const QStringList paths =
        QFileDialog::getOpenFileNames(dialogParent(), title, QString(), joinedFilters(filters));
    for (const QString& path : paths)
        files.append(describeFile(path));
    return files;
}

std::optional<QString> DialogFilePanels::saveLocation(const QString& title, const QString& suggestedName,
                                                      const QStringList& filters) {
    const QString start = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                              .filePath(QFileInfo(suggestedName).fileName());
    const QString path = QFileDialog::getSaveFileName(dialogParent(), title, start, joinedFilters(filters));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> DialogFilePanels::openLocation(const QString& title, const QStringList& filters) {
    const QString path =
        QFileDialog::getOpenFileName(dialogParent(), title, QString(), joinedFilters(filters));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

QByteArray prepareImageBytes(const QString& source, int maxWidth, int quality) {
    const QImage image = hostScaledImage(source, maxWidth);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(std::clamp(quality, 0, 100));
    if (!writer.write(image))
        throw Failure(l10n::tr("De afbeelding kon niet worden gelezen", "The image could not be read",
                               "تعذّرت قراءة الصورة"));
    return bytes;
}

std::optional<QByteArray> DialogImagePicker::pickImageBytes(Source, int maxWidth, int quality) {
    const QString title = l10n::tr("Kies een afbeelding", "Choose an image", "اختر صورة");
    const QString path =
        QFileDialog::getOpenFileName(dialogParent(), title, QString(), QString::fromLatin1(kImageFilter));
    if (path.isEmpty())
        return std::nullopt;
    return awayFromGui([path, maxWidth, quality] { return prepareImageBytes(path, maxWidth, quality); });
}

std::optional<platform::PickedFile> DialogImagePicker::pickImage(Source, int maxWidth, int quality) {
    const QString title = l10n::tr("Kies een afbeelding", "Choose an image", "اختر صورة");
    const QString path =
        QFileDialog::getOpenFileName(dialogParent(), title, QString(), QString::fromLatin1(kImageFilter));
    if (path.isEmpty())
        return std::nullopt;
    // The folder is made here, on the GUI thread, where it is kept.
    const QString folder = privateFolder();
    return awayFromGui(
        [path, maxWidth, quality, folder] { return prepareImage(path, maxWidth, quality, folder); });
}

} // namespace kwantel::host
