/*
 * Lets tests stand in for the system's services, deciding their answers and seeing what was asked.
 * installFakePlatform() hands the fakes to the registry and keeps raw pointers in `fakes`, through
 * which store(), picker() and the other accessors reach them, so it has to run first. The share
 * sheet and the pickers pass through stayOpen() and settle their answer afterwards, which lets a
 * test choose it while the dialog is still open.
 */
#include "support/fake_platform.h"

#include <QCoroSignal>

#include "core/errors.h"

namespace testing {

namespace {
// Borrowed pointers to objects the registry owns; null until installFakePlatform() has run.
struct Fakes {
    MemoryStore* store = nullptr;
    RecordingShareSheet* share = nullptr;
    RecordingLauncher* launcher = nullptr;
    QueuedPicker* files = nullptr;
} fakes;

// The registry owns one object per slot; the pickers share one queue.
class PanelsProxy final : public kwantel::platform::FilePanels {
  public:
    QCoro::Task<std::optional<QString>> saveLocation(QString t, QString n, QStringList f) override {
        return fakes.files->saveLocation(std::move(t), std::move(n), std::move(f));
    }
    QCoro::Task<std::optional<QString>> openLocation(QString t, QStringList f) override {
        return fakes.files->openLocation(std::move(t), std::move(f));
    }
};
class ImagesProxy final : public kwantel::platform::ImagePicker {
  public:
    QCoro::Task<std::optional<kwantel::platform::PickedFile>> pickImage(Source s, int w, int q) override {
        return fakes.files->pickImage(s, w, q);
    }
    QCoro::Task<std::optional<QByteArray>> pickImageBytes(Source s, int w, int q) override {
        return fakes.files->pickImageBytes(s, w, q);
    }
};
} // namespace

QCoro::Task<std::optional<QString>> MemoryStore::read(QString key) {
    // The wait comes before the look at `failing` and `entries`, so what a test changes during the
    // hold still counts. The gate remembers nothing: open() wakes the calls waiting at that
    // moment, and with `holding` still set the next call waits again.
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
    // Counted after the failure check, so attempts that threw are left out.
    ++writes;
    entries.insert(key, value);
    co_return;
}

QCoro::Task<> MemoryStore::remove(QString key) {
    // Removal does not wait for the gate, even while `holding` is set.
    if (failing)
        throw kwantel::Failure(QStringLiteral("store unavailable"));
    ++removes;
    entries.remove(key);
    co_return;
}

QCoro::Task<> HeldOpen::stayOpen() {
    ++showing;
    if (holding) {
        // Sent before the wait begins, so the gate must be opened after this signal's direct
        // handlers have returned; an opened() sent from inside one comes too early for this call.
        Q_EMIT gate.waiting();
        co_await qCoro(&gate, &Gate::opened);
    }
    --showing;
}

QCoro::Task<> RecordingShareSheet::shareText(QString text, QString subject) {
    texts.append({text, subject});
    co_await stayOpen();
}

QCoro::Task<> RecordingShareSheet::shareFile(QString path, QString mimeType, QString subject) {
    QFile file(path);
    // The content is read before the wait, so it is kept even if the file is deleted later. A file
    // that cannot be opened is still recorded, with empty bytes.
    files.append({path, mimeType, subject, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray()});
    co_await stayOpen();
}

QCoro::Task<bool> RecordingShareSheet::offerFile(QString path, QString mimeType, QString subject) {
    // The offer lands in `files` like a plain share; `handOver` is read once the sheet has closed.
    co_await shareFile(std::move(path), std::move(mimeType), std::move(subject));
    co_return handOver;
}

QCoro::Task<std::optional<kwantel::platform::PickedFile>> QueuedPicker::pickFile(QString, QStringList) {
    co_await stayOpen();
    // An empty queue reads as a cancelled pick, just as a queued nullopt does.
    co_return files.isEmpty() ? std::nullopt : files.takeFirst();
}

QCoro::Task<QList<kwantel::platform::PickedFile>> QueuedPicker::pickFiles(QString, QStringList) {
    co_await stayOpen();
    QList<kwantel::platform::PickedFile> out;
    // One call drains the queue and skips cancelled entries: a, nullopt, b gives a and b.
    while (!files.isEmpty()) {
        auto f = files.takeFirst();
        if (f)
            out.append(*f);
    }
    co_return out;
}

QCoro::Task<std::optional<QString>> QueuedPicker::saveLocation(QString, QString suggestedName, QStringList) {
    // Noted before the wait, so a test can check the name while the panel is open.
    suggestedNames.append(suggestedName);
    co_await stayOpen();
    co_return locations.isEmpty() ? std::nullopt : locations.takeFirst();
}

QCoro::Task<std::optional<QString>> QueuedPicker::openLocation(QString, QStringList) {
    co_await stayOpen();
    co_return locations.isEmpty() ? std::nullopt : locations.takeFirst();
}

QCoro::Task<std::optional<kwantel::platform::PickedFile>> QueuedPicker::pickImage(Source, int maxWidth,
                                                                                  int quality) {
    imageRequests.append({maxWidth, quality});
    co_await stayOpen();
    // A queued failure goes first and uses up no picture: with one failure and one file queued,
    // the first pick throws and the second gives the file.
    if (!imageFailures.isEmpty())
        throw kwantel::Failure(imageFailures.takeFirst());
    co_return files.isEmpty() ? std::nullopt : files.takeFirst();
}

QCoro::Task<std::optional<QByteArray>> QueuedPicker::pickImageBytes(Source, int maxWidth, int quality) {
    imageRequests.append({maxWidth, quality});
    co_await stayOpen();
    if (!imageFailures.isEmpty())
        throw kwantel::Failure(imageFailures.takeFirst());
    co_return images.isEmpty() ? std::nullopt : images.takeFirst();
}

void installFakePlatform() {
    auto& r = kwantel::platform::registry();
    r.reset();
    auto store = std::make_unique<MemoryStore>();
    // Taken before the move, which leaves `store` null.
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
    // The file picker's slot already owns the QueuedPicker, so these two slots get forwarding
    // objects instead of a second owner.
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
