#pragma once
// Choosing files: the file picker, the open and save panels and the image
// picker, all on the desktop's file dialog.
#include "platform/platform.h"

#include <QCoroTask>
#include <QStringList>

#include <optional>

class QFileDialog;
class QWidget;

namespace kwantel::host {

// Images larger than this are refused before anything is decoded.
inline constexpr qint64 kMaxImageFileBytes = 50LL * 1024 * 1024;
// The file dialog's filter of pictures, in the current language: only what
// core/pictures.h decodes.
QString imageFilter();

// Where a file dialog that opens something starts: the user's pictures
// folder for a picture, else the documents folder (each only when it is
// there), else the home folder; never the program's working folder.
QString startFolder(bool pictures);

// A folder only this user can enter, made on first use and removed when the
// program ends. Empty when none could be made.
QString privateFolder();

// The window to show a dialog over: the active one, else the window of a
// sheet that has just closed, else the program's shown window; none when no
// window is shown.
QWidget* dialogParent();

// What the file dialogs know about a chosen file, without reading it.
platform::PickedFile describeFile(const QString& path);

// Reads the image at `source` (PNG or JPEG only, within the pixel budget of
// core/pictures.h), scales it to at most `maxWidth` pixels wide
// (keeping its shape) and writes it as a JPEG of `quality` into `folder`.
// Throws Failure when the file is too large or is no readable image.
platform::PickedFile prepareImage(const QString& source, int maxWidth, int quality, const QString& folder);
// The same JPEG in memory, written nowhere. Both are slow on a large
// picture: the image picker runs them on a worker.
QByteArray prepareImageBytes(const QString& source, int maxWidth, int quality);

// Shows `dialog` over its window (window-modal, the window dimmed) without
// waiting in it, and gives the files chosen once it closes; none when it was
// cancelled or went with its window.
QCoro::Task<QStringList> chosenFiles(QFileDialog* dialog);

// Asks over `parent`'s window where to save a file, offering `suggestedName`
// in the documents folder; nothing when the user cancelled.
QCoro::Task<std::optional<QString>> askSaveLocation(QWidget* parent, QString title, QString suggestedName,
                                                    QStringList filters);

class DialogFilePicker final : public platform::FilePicker {
  public:
    QCoro::Task<std::optional<platform::PickedFile>> pickFile(QString title, QStringList filters) override;
    QCoro::Task<QList<platform::PickedFile>> pickFiles(QString title, QStringList filters) override;
};

class DialogFilePanels final : public platform::FilePanels {
  public:
    QCoro::Task<std::optional<QString>> saveLocation(QString title, QString suggestedName,
                                                     QStringList filters) override;
    QCoro::Task<std::optional<QString>> openLocation(QString title, QStringList filters) override;
};

// There is no camera here: a camera request is served from the files too.
// The chosen picture is prepared on a worker; its failure is the task's.
class DialogImagePicker final : public platform::ImagePicker {
  public:
    QCoro::Task<std::optional<platform::PickedFile>> pickImage(Source source, int maxWidth,
                                                               int quality) override;
    QCoro::Task<std::optional<QByteArray>> pickImageBytes(Source source, int maxWidth, int quality) override;
};

} // namespace kwantel::host
