#include "core/safe_save.h"

#include "core/l10n.h"

#include <QFile>

#include <cerrno>

#include <unistd.h>

namespace kwantel::files {

SafeSave::SafeSave(const QString& target) : file_(target) {}

SafeSave::~SafeSave() {
    cancel();
}

bool SafeSave::open(bool ownerOnly) {
    if (!file_.open(QIODevice::WriteOnly))
        return false;
    if (ownerOnly && !file_.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        cancel();
        return false;
    }
    return true;
}

bool SafeSave::write(const QByteArray& bytes) {
    return file_.isOpen() && file_.write(bytes) == bytes.size();
}

bool SafeSave::commit() {
    if (!file_.isOpen())
        return false;
    // QSaveFile::commit() flushes its buffer as it closes but does not look
    // at the outcome: a small file that only ever reached the buffer would
    // replace the target however little of it reached the disk. So the
    // buffer goes out here, where a failure is seen.
    bool whole = file_.flush() && file_.error() == QFileDevice::NoError;
    // Every byte written is in the file (a write past a size limit can end
    // short without an error of its own).
    whole = whole && file_.size() == file_.pos();
    // Some file systems report a full disk only when the data is synced.
    if (whole) {
        int synced = -1;
        do {
            synced = ::fsync(file_.handle());
        } while (synced != 0 && errno == EINTR);
        whole = synced == 0;
    }
    if (!whole) {
        cancel();
        return false;
    }
    return file_.commit();
}

void SafeSave::cancel() {
    if (!file_.isOpen())
        return;
    // Closing the device flushes once more, into the file that is dropped.
    file_.cancelWriting();
    file_.commit();
}

bool saveBytes(const QString& target, const QByteArray& bytes, bool ownerOnly) {
    SafeSave file(target);
    return file.open(ownerOnly) && file.write(bytes) && file.commit();
}

bool copyFileSafely(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    SafeSave target(to);
    if (!target.open())
        return false;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
            return false;
        if (!target.write(chunk))
            return false;
    }
    return source.error() == QFileDevice::NoError && target.commit();
}

QByteArray head(const QString& path, qint64 bytes) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(bytes) : QByteArray();
}

QString notSavedText() {
    return l10n::tr("Het bestand kon niet worden opgeslagen.", "The file could not be saved.",
                    "تعذّر حفظ الملف.");
}

} // namespace kwantel::files
