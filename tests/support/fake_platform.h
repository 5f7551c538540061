#pragma once
// Fakes of the platform services, installed fresh before each test class.
#include "platform/platform.h"

#include <QFile>
#include <QMap>

namespace testing {

// Opened by a test to let held-back work go on.
class Gate : public QObject {
    Q_OBJECT
  public:
    void open() { Q_EMIT opened(); }
  Q_SIGNALS:
    void opened();
    // Sent by held-back work (the sheets and pickers) as it starts to wait.
    void waiting();
};

class MemoryStore final : public kwantel::platform::SecureStore {
  public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    QMap<QString, QString> entries;
    bool failing = false; // every operation throws, as with no keyring
    int writes = 0;
    int removes = 0;
    // Reads and writes wait for `gate` while set, as a slow keyring does.
    bool holding = false;
    Gate gate;
};

// A fake dialog: while `holding` is set, each call stays open (as a dialog
// the user has not answered yet) until the test opens `gate`.
class HeldOpen {
  public:
    bool holding = false;
    Gate gate;
    int showing = 0; // calls open now

  protected:
    QCoro::Task<> stayOpen();
};

// Records what is shared; held open as a HeldOpen.
class RecordingShareSheet final : public kwantel::platform::ShareSheet, public HeldOpen {
  public:
    QCoro::Task<> shareText(QString text, QString subject) override;
    QCoro::Task<> shareFile(QString path, QString mimeType, QString subject) override;
    // Records the offer; answers `handOver` (as if opened with another program).
    QCoro::Task<bool> offerFile(QString path, QString mimeType, QString subject) override;

    QList<QPair<QString, QString>> texts;
    struct File {
        QString path, mimeType, subject;
        QByteArray bytes; // the file's content while it was offered
    };
    QList<File> files;
    bool handOver = false;
};

class RecordingLauncher final : public kwantel::platform::UrlLauncher {
  public:
    bool open(const QUrl& url, Mode mode) override {
        opened.append({url, mode});
        return answer;
    }
    QList<QPair<QUrl, Mode>> opened;
    bool answer = true;
};

// File and image pickers answer from a queue the test fills; held open as a
// HeldOpen, a pick takes its answer once released.
class QueuedPicker final : public kwantel::platform::FilePicker,
                           public kwantel::platform::FilePanels,
                           public kwantel::platform::ImagePicker,
                           public HeldOpen {
  public:
    QCoro::Task<std::optional<kwantel::platform::PickedFile>> pickFile(QString, QStringList) override;
    QCoro::Task<QList<kwantel::platform::PickedFile>> pickFiles(QString, QStringList) override;
    QCoro::Task<std::optional<QString>> saveLocation(QString, QString suggestedName, QStringList) override;
    QCoro::Task<std::optional<QString>> openLocation(QString, QStringList) override;
    QCoro::Task<std::optional<kwantel::platform::PickedFile>> pickImage(Source source, int maxWidth,
                                                                        int quality) override;
    QCoro::Task<std::optional<QByteArray>> pickImageBytes(Source source, int maxWidth, int quality) override;

    QList<std::optional<kwantel::platform::PickedFile>> files;
    QList<std::optional<QString>> locations;
    QStringList suggestedNames;
    QList<std::pair<int, int>> imageRequests; // (maxWidth, quality)
    // The pictures that pickImageBytes gives, in turn (none: cancelled).
    QList<std::optional<QByteArray>> images;
    // Failures of the next picture picks (a file that is no usable picture),
    // in turn, before the queues above are read.
    QStringList imageFailures;
};

// Drops every registration and installs fresh fakes.
void installFakePlatform();
MemoryStore& store();
RecordingShareSheet& shareSheet();
RecordingLauncher& launcher();
QueuedPicker& picker();

} // namespace testing
