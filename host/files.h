#pragma once
// Choosing files: the file picker, the open and save panels and the image
// picker, all on the desktop's file dialog.
#include "platform/platform.h"

namespace kwantel::host {

// Images larger than this are refused before anything is decoded.
inline constexpr qint64 kMaxImageFileBytes = 50LL * 1024 * 1024;
inline constexpr const char* kImageFilter = "Images (*.png *.jpg *.jpeg *.heic *.webp *.bmp *.gif)";

// A folder only this user can enter, made on first use and removed when the
// program ends. Empty when none could be made.
QString privateFolder();

// What the file dialogs know about a chosen file, without reading it.
platform::PickedFile describeFile(const QString& path);

// Reads the image at `source`, scales it to at most `maxWidth` pixels wide
// (keeping its shape) and writes it as a JPEG of `quality` into `folder`.
// Throws Failure when the file is too large or is no readable image.
platform::PickedFile prepareImage(const QString& source, int maxWidth, int quality, const QString& folder);
// The same JPEG in memory, written nowhere.
QByteArray prepareImageBytes(const QString& source, int maxWidth, int quality);

class DialogFilePicker final : public platform::FilePicker {
  public:
    std::optional<platform::PickedFile> pickFile(const QString& title, const QStringList& filters) override;
    QList<platform::PickedFile> pickFiles(const QString& title, const QStringList& filters) override;
};

class DialogFilePanels final : public platform::FilePanels {
  public:
    std::optional<QString> saveLocation(const QString& title, const QString& suggestedName,
                                        const QStringList& filters) override;
    std::optional<QString> openLocation(const QString& title, const QStringList& filters) override;
};

// There is no camera here: a camera request is served from the files too.
class DialogImagePicker final : public platform::ImagePicker {
  public:
    std::optional<platform::PickedFile> pickImage(Source source, int maxWidth, int quality) override;
    std::optional<QByteArray> pickImageBytes(Source source, int maxWidth, int quality) override;
};

} // namespace kwantel::host
