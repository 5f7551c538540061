#pragma once
// Saving a file so that it is whole or not there: every file the program
// writes for the user (a save panel's choice, a download, a copy) is written
// beside its target and takes the target's place only once all of it is on
// disk. On a full disk or past a size limit the save fails and an existing
// target stays as it was. Safe on a worker thread.
#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace kwantel::files {

class SafeSave {
  public:
    explicit SafeSave(const QString& target);
    // Without commit() nothing replaces the target.
    ~SafeSave();
    SafeSave(const SafeSave&) = delete;
    SafeSave& operator=(const SafeSave&) = delete;

    // Opens the file beside the target; readable by this user alone when
    // `ownerOnly`.
    bool open(bool ownerOnly = false);
    // Where a stream writes its pieces (a download).
    QIODevice* device() { return &file_; }
    bool write(const QByteArray& bytes);
    // Flushes what is buffered, checks that no write failed and that the
    // file holds every byte written, syncs it to disk, and only then puts it
    // in the target's place. False (and the target untouched) otherwise.
    bool commit();
    // Drops what was written; the target stays as it was.
    void cancel();
    // Why the last step failed, for a log or a test.
    QString errorString() const { return file_.errorString(); }

  private:
    QSaveFile file_;
};

// Writes `bytes` to `target` through a SafeSave.
bool saveBytes(const QString& target, const QByteArray& bytes, bool ownerOnly = false);

// Copies the file `from` to `to` through a SafeSave: a failed copy leaves an
// existing `to` as it was.
bool copyFileSafely(const QString& from, const QString& to);

// The first `bytes` bytes of the file at `path` (what tells its kind);
// empty when it cannot be read.
QByteArray head(const QString& path, qint64 bytes = 16);

// The message when a save failed: "The file could not be saved."
QString notSavedText();

} // namespace kwantel::files
