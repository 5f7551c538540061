#pragma once
// Choosing files: the file picker, the open and save panels and the image
// picker, all on the desktop's file dialog.
#include "platform/platform.h"

#include <QEventLoop>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace kwantel::host {

// Images larger than this are refused before anything is decoded.
inline constexpr qint64 kMaxImageFileBytes = 50LL * 1024 * 1024;
// Only what core/pictures.h decodes.
inline constexpr const char* kImageFilter = "Images (*.png *.jpg *.jpeg)";

// A folder only this user can enter, made on first use and removed when the
// program ends. Empty when none could be made.
QString privateFolder();

// What the file dialogs know about a chosen file, without reading it.
platform::PickedFile describeFile(const QString& path);

// Reads the image at `source` (PNG or JPEG only, within the pixel budget of
// core/pictures.h), scales it to at most `maxWidth` pixels wide
// (keeping its shape) and writes it as a JPEG of `quality` into `folder`.
// Throws Failure when the file is too large or is no readable image.
platform::PickedFile prepareImage(const QString& source, int maxWidth, int quality, const QString& folder);
// The same JPEG in memory, written nowhere. Both are slow on a large
// picture: the image picker runs them through awayFromGui.
QByteArray prepareImageBytes(const QString& source, int maxWidth, int quality);

// Runs `work` on the shared thread pool and gives its result (or throws its
// failure) once it is done. The pickers' answers are synchronous, so the
// caller waits here, as it waited for the file dialog; meanwhile the window
// goes on painting and the service's answers arrive, while the user's input
// waits until the work is done. `work` must not touch widgets.
template <typename Work> std::invoke_result_t<Work> awayFromGui(Work work) {
    using Result = std::invoke_result_t<Work>;
    struct Outcome {
        std::optional<Result> result;
        std::exception_ptr failure;
    };
    auto outcome = std::make_shared<Outcome>();
    QEventLoop loop;
    QThreadPool::globalInstance()->start([outcome, work = std::move(work), waiting = &loop]() mutable {
        try {
            outcome->result.emplace(work());
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        // Queued: the loop below is running, or runs this first thing.
        QMetaObject::invokeMethod(waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    return std::move(*outcome->result);
}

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
