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

class RecordingShareSheet final : public kwantel::platform::ShareSheet {
  public:
    void shareText(const QString& text, const QString& subject) override { texts.append({text, subject}); }
    void shareFile(const QString& path, const QString& mimeType, const QString& subject) override {
        QFile file(path);
        files.append(
            {path, mimeType, subject, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray()});
    }
    // Records the offer; answers `handOver` (as if opened with another program).
    bool offerFile(const QString& path, const QString& mimeType, const QString& subject) override {
        shareFile(path, mimeType, subject);
        return handOver;
    }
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

// File and image pickers answer from a queue the test fills.
class QueuedPicker final : public kwantel::platform::FilePicker,
                           public kwantel::platform::FilePanels,
                           public kwantel::platform::ImagePicker {
  public:
    std::optional<kwantel::platform::PickedFile> pickFile(const QString&, const QStringList&) override;
    QList<kwantel::platform::PickedFile> pickFiles(const QString&, const QStringList&) override;
    std::optional<QString> saveLocation(const QString&, const QString& suggestedName,
                                        const QStringList&) override;
    std::optional<QString> openLocation(const QString&, const QStringList&) override;
    std::optional<kwantel::platform::PickedFile> pickImage(Source source, int maxWidth, int quality) override;
    std::optional<QByteArray> pickImageBytes(Source source, int maxWidth, int quality) override;

    QList<std::optional<kwantel::platform::PickedFile>> files;
    QList<std::optional<QString>> locations;
    QStringList suggestedNames;
    QList<std::pair<int, int>> imageRequests; // (maxWidth, quality)
    // The pictures that pickImageBytes gives, in turn (none: cancelled).
    QList<std::optional<QByteArray>> images;
};

// Drops every registration and installs fresh fakes.
void installFakePlatform();
MemoryStore& store();
RecordingShareSheet& shareSheet();
RecordingLauncher& launcher();
QueuedPicker& picker();

} // namespace testing
