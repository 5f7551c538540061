#include "support/fake_platform.h"

#include <QCoroSignal>

#include "core/errors.h"

namespace testing {

namespace {
struct Fakes {
    MemoryStore* store = nullptr;
    RecordingShareSheet* share = nullptr;
    RecordingLauncher* launcher = nullptr;
    QueuedPicker* files = nullptr;
} fakes;

// The registry owns one object per slot; the pickers share one queue.
class PanelsProxy final : public kwantel::platform::FilePanels {
  public:
    std::optional<QString> saveLocation(const QString& t, const QString& n, const QStringList& f) override {
        return fakes.files->saveLocation(t, n, f);
    }
    std::optional<QString> openLocation(const QString& t, const QStringList& f) override {
        return fakes.files->openLocation(t, f);
    }
};
class ImagesProxy final : public kwantel::platform::ImagePicker {
  public:
    std::optional<kwantel::platform::PickedFile> pickImage(Source s, int w, int q) override {
        return fakes.files->pickImage(s, w, q);
    }
    std::optional<QByteArray> pickImageBytes(Source s, int w, int q) override {
        return fakes.files->pickImageBytes(s, w, q);
    }
};
} // namespace

QCoro::Task<std::optional<QString>> MemoryStore::read(QString key) {
    if (holding)
        co_await qCoro(&gate, &Gate::opened);
    if (failing)
        throw kwantel::Failure(QStringLiteral("store unavailable"));
    if (!entries.contains(key))
        co_return std::nullopt;
    co_return entries.value(key);
}

QCoro::Task<> MemoryStore::write(QString key, QString value) {
    if (holding)
        co_await qCoro(&gate, &Gate::opened);
    if (failing)
        throw kwantel::Failure(QStringLiteral("store unavailable"));
    ++writes;
    entries.insert(key, value);
    co_return;
}

QCoro::Task<> MemoryStore::remove(QString key) {
    if (failing)
        throw kwantel::Failure(QStringLiteral("store unavailable"));
    ++removes;
    entries.remove(key);
    co_return;
}

std::optional<kwantel::platform::PickedFile> QueuedPicker::pickFile(const QString&, const QStringList&) {
    return files.isEmpty() ? std::nullopt : files.takeFirst();
}

QList<kwantel::platform::PickedFile> QueuedPicker::pickFiles(const QString&, const QStringList&) {
    QList<kwantel::platform::PickedFile> out;
    while (!files.isEmpty()) {
        auto f = files.takeFirst();
        if (f)
            out.append(*f);
    }
    return out;
}

std::optional<QString> QueuedPicker::saveLocation(const QString&, const QString& suggestedName,
                                                  const QStringList&) {
    suggestedNames.append(suggestedName);
    return locations.isEmpty() ? std::nullopt : locations.takeFirst();
}

std::optional<QString> QueuedPicker::openLocation(const QString&, const QStringList&) {
    return locations.isEmpty() ? std::nullopt : locations.takeFirst();
}

std::optional<kwantel::platform::PickedFile> QueuedPicker::pickImage(Source, int maxWidth, int quality) {
    imageRequests.append({maxWidth, quality});
    return files.isEmpty() ? std::nullopt : files.takeFirst();
}

std::optional<QByteArray> QueuedPicker::pickImageBytes(Source, int maxWidth, int quality) {
    imageRequests.append({maxWidth, quality});
    return images.isEmpty() ? std::nullopt : images.takeFirst();
}

void installFakePlatform() {
    auto& r = kwantel::platform::registry();
    r.reset();
    auto store = std::make_unique<MemoryStore>();
    fakes.store = store.get();
    r.registerSecureStore(std::move(store));
    auto share = std::make_unique<RecordingShareSheet>();
    fakes.share = share.get();
    r.registerShareSheet(std::move(share));
    auto launcher = std::make_unique<RecordingLauncher>();
    fakes.launcher = launcher.get();
    r.registerUrlLauncher(std::move(launcher));
    auto files = std::make_unique<QueuedPicker>();
    fakes.files = files.get();
    r.registerFilePicker(std::move(files));
    r.registerFilePanels(std::make_unique<PanelsProxy>());
    r.registerImagePicker(std::make_unique<ImagesProxy>());
}

MemoryStore& store() {
    return *fakes.store;
}
RecordingShareSheet& shareSheet() {
    return *fakes.share;
}
RecordingLauncher& launcher() {
    return *fakes.launcher;
}
QueuedPicker& picker() {
    return *fakes.files;
}

} // namespace testing
