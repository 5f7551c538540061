#include "files.h"

#include "core/errors.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "core/pictures.h"
#include "core/safe_save.h"
#include "core/temp_files.h"
#include "core/worker.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <memory>

namespace kwantel::host {

QWidget* dialogParent() {
    QWidget* window = QApplication::activeWindow();
    // A sheet that has just closed (and goes soon) may still count as the
    // active window: its own window then.
    while (window && !window->isVisible() && window->parentWidget())
        window = window->parentWidget()->window();
    if (window && window->isVisible())
        return window;
    // No window is active while the desktop gives the activation back
    // after a sheet closed: the program's own window then.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* shown : windows)
        if (shown->isVisible() && shown->windowType() == Qt::Window)
            return shown;
    return nullptr;
}

namespace {

// The filters as the dialog shows them: in a right-to-left interface a
// left-to-right mark before the patterns makes them read left to right
// ("*.png" rather than "png.*"); the patterns themselves stay as they are.
QStringList shownFilters(const QStringList& filters) {
    if (!l10n::rightToLeft())
        return filters;
    QStringList shown;
    for (QString filter : filters) {
        const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
        if (open > 0 && filter.at(open - 1) != QChar(0x200E))
            filter.insert(open, QChar(0x200E));
        shown.append(filter);
    }
    return shown;
}

// A file dialog over `parent`'s window, starting at `start` (a folder, or a
// file whose name is offered).
QFileDialog* fileDialog(QWidget* parent, const QString& title, const QString& start,
                        const QStringList& filters, QFileDialog::FileMode mode,
                        QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen) {
    auto* dialog = new QFileDialog(parent, title, start);
    dialog->setObjectName(QStringLiteral("fileDialog"));
    dialog->setFileMode(mode);
    dialog->setAcceptMode(accept);
    if (!filters.isEmpty())
        dialog->setNameFilters(shownFilters(filters));
    return dialog;
}

// The one file chosen in `dialog`; nothing when it was cancelled.
QCoro::Task<std::optional<QString>> chosenFile(QFileDialog* dialog) {
    const QStringList files = co_await chosenFiles(dialog);
    if (files.isEmpty() || files.first().isEmpty())
        co_return std::nullopt;
    co_return files.first();
}

QCoro::Task<std::optional<QString>> chooseImageFile() {
    const QStringList filters{imageFilter()};
    QFileDialog* dialog =
        fileDialog(dialogParent(), l10n::tr("Kies een afbeelding", "Choose an image", "اختر صورة"),
                   startFolder(true), filters, QFileDialog::ExistingFile);
    co_return co_await chosenFile(dialog);
}

constexpr int kLargestOutputWidth = 10'000;
} // namespace

QString imageFilter() {
    return l10n::tr("Afbeeldingen", "Images", "الصور") + QStringLiteral(" (*.png *.jpg *.jpeg)");
}

QString startFolder(bool pictures) {
    QList<QStandardPaths::StandardLocation> places;
    if (pictures)
        places.append(QStandardPaths::PicturesLocation);
    places.append(QStandardPaths::DocumentsLocation);
    places.append(QStandardPaths::HomeLocation);
    for (const QStandardPaths::StandardLocation place : std::as_const(places)) {
        const QString folder = QStandardPaths::writableLocation(place);
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    return QDir::homePath();
}

QString privateFolder() {
    // One folder of this run's private files (core/temp_files), made again
    // when it went meanwhile.
    static QString folder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = temp_files::newFolder();
    return folder;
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

QByteArray jpegBytes(const QImage& image, int quality) {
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

    if (!files::saveBytes(target, jpegBytes(image, quality), true))
        throw Failure(l10n::tr("De afbeelding kon niet worden weggeschreven",
                               "The image could not be written", "تعذّرت كتابة الصورة"));
    return {target, name, QFileInfo(target).size()};
}

QCoro::Task<QStringList> chosenFiles(QFileDialog* dialog) {
    // Read while the dialog is there: it deletes itself once closed.
    auto chosen = std::make_shared<QStringList>();
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, chosen](int result) {
        if (result == QDialog::Accepted)
            *chosen = dialog->selectedFiles();
    });
    if (!co_await dialogs::run(dialog))
        co_return QStringList();
    co_return *chosen;
}

QCoro::Task<std::optional<QString>> askSaveLocation(QWidget* parent, QString title, QString suggestedName,
                                                    QStringList filters) {
    const QString start = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                              .filePath(QFileInfo(suggestedName).fileName());
    co_return co_await chosenFile(
        fileDialog(parent, title, start, filters, QFileDialog::AnyFile, QFileDialog::AcceptSave));
}

QCoro::Task<std::optional<platform::PickedFile>> DialogFilePicker::pickFile(QString title,
                                                                            QStringList filters) {
    const std::optional<QString> path = co_await chosenFile(
        fileDialog(dialogParent(), title, startFolder(false), filters, QFileDialog::ExistingFile));
    if (!path)
        co_return std::nullopt;
    co_return describeFile(*path);
}

QCoro::Task<QList<platform::PickedFile>> DialogFilePicker::pickFiles(QString title, QStringList filters) {
    const QStringList paths = co_await chosenFiles(
        fileDialog(dialogParent(), title, startFolder(false), filters, QFileDialog::ExistingFiles));
    QList<platform::PickedFile> files;
    for (const QString& path : paths)
        files.append(describeFile(path));
    co_return files;
}

QCoro::Task<std::optional<QString>> DialogFilePanels::saveLocation(QString title, QString suggestedName,
                                                                   QStringList filters) {
    co_return co_await askSaveLocation(dialogParent(), std::move(title), std::move(suggestedName),
                                       std::move(filters));
}

QCoro::Task<std::optional<QString>> DialogFilePanels::openLocation(QString title, QStringList filters) {
    co_return co_await chosenFile(
        fileDialog(dialogParent(), title, startFolder(false), filters, QFileDialog::ExistingFile));
}

QByteArray prepareImageBytes(const QString& source, int maxWidth, int quality) {
    return jpegBytes(hostScaledImage(source, maxWidth), quality);
}

QCoro::Task<std::optional<QByteArray>> DialogImagePicker::pickImageBytes(Source, int maxWidth, int quality) {
    const std::optional<QString> path = co_await chooseImageFile();
    if (!path)
        co_return std::nullopt;
    // Named first: GCC 12 frees a lambda made inside a co_await twice.
    auto work = [path = *path, maxWidth, quality] { return prepareImageBytes(path, maxWidth, quality); };
    QByteArray bytes = co_await onWorker(std::move(work));
    co_return bytes;
}

QCoro::Task<std::optional<platform::PickedFile>> DialogImagePicker::pickImage(Source, int maxWidth,
                                                                              int quality) {
    const std::optional<QString> path = co_await chooseImageFile();
    if (!path)
        co_return std::nullopt;
    // The folder is made here, on the GUI thread, where it is kept.
    const QString folder = privateFolder();
    auto work = [path = *path, maxWidth, quality, folder] {
        return prepareImage(path, maxWidth, quality, folder);
    };
    platform::PickedFile prepared = co_await onWorker(std::move(work));
    co_return prepared;
}

} // namespace kwantel::host
