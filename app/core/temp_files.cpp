#include "core/temp_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kwantel::temp_files {

namespace {

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// A real folder (not a link) owned by this user that nobody else can enter.
bool closedToOthers(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// Removes everything inside the open folder `folder` (a real folder, on the
// device `device`) without following links: a link is removed as a name,
// and a folder inside is only entered when it is a real folder on the same
// device (a mount inside stays). A folder that cannot be entered or changed
// is opened up to its owner (only ever a real folder inside: modes are
// changed through the folder's own descriptor or without following a
// link). Gives whether it is empty now.
bool emptyFolder(int folder, dev_t device, int depth) {
    constexpr int kMaxDepth = 128;
    struct stat own {};
    if (::fstat(folder, &own) != 0)
        return false;
    if ((own.st_mode & S_IRWXU) != S_IRWXU && ::fchmod(folder, (own.st_mode & 07777) | S_IRWXU) != 0)
        return false;
    // The names first, then the removals: the listing is not changed under
    // its own reading.
    std::vector<std::string> names;
    {
        const int listed = ::dup(folder);
        if (listed < 0)
            return false;
        DIR* dir = ::fdopendir(listed);
        if (!dir) {
            ::close(listed);
            return false;
        }
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    bool empty = true;
    for (const std::string& name : names) {
        struct stat info {};
        if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            empty = empty && errno == ENOENT;
            continue;
        }
        if (!S_ISDIR(info.st_mode)) {
            if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT)
                empty = false;
            continue;
        }
        if (info.st_dev != device || depth >= kMaxDepth) {
            empty = false;
            continue;
        }
        // A folder the owner cannot read or enter is opened up first; the
        // change never follows a link (one put there meanwhile fails it).
        if ((info.st_mode & (S_IRUSR | S_IXUSR)) != (S_IRUSR | S_IXUSR) &&
            ::fchmodat(folder, name.c_str(), (info.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW) != 0) {
            empty = false;
            continue;
        }
        const int inner = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0) {
            empty = false;
            continue;
        }
        const bool emptied = emptyFolder(inner, device, depth + 1);
        ::close(inner);
        if (!emptied || ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0)
            empty = false;
    }
    return empty;
}

// Removes the folder `name` in the open folder `parent` (AT_FDCWD for a
// path) as removeFolder says.
bool removeFolderAt(int parent, const QByteArray& name) {
    const int folder = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return errno == ENOENT;
    struct stat info {};
    const bool emptied = ::fstat(folder, &info) == 0 && emptyFolder(folder, info.st_dev, 0);
    ::close(folder);
    return emptied && ::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0;
}

// Opens the lock file in the open run folder `folder` and takes its lock,
// without waiting: a descriptor that holds it, or -1 when the file is not
// there, is no plain file of this user, or its run still holds the lock.
int takeLock(int folder) {
    const int lock = ::openat(folder, kLockFileName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (lock < 0)
        return -1;
    struct stat info {};
    if (::fstat(lock, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        return -1;
    }
    return lock;
}

// How long a folder without a lock file stays untouched before a sweep
// takes it for a leftover.
constexpr int kLocklessGrace = 60;

// Whether the folder `info` describes has not changed for `seconds` (a
// time ahead of the clock counts as changed now).
bool stillFor(const struct stat& info, int seconds) {
    const time_t now = ::time(nullptr);
    const time_t changed = info.st_mtime;
    return changed <= now && now - changed >= seconds;
}

struct Run {
    // This run's folder and the lock on it, held for the run's life.
    QString folder;
    int lock = -1;
    int made = 0;
    bool hooked = false;
};

Run& run() {
    static Run r;
    return r;
}

// Makes this run's folder in `base`: made and locked under a name that no
// sweep takes ("kwantel-new-..."), then given its run folder's name, so
// that no other start ever sees it without its lock. Empty when it could
// not be made.
QString makeRunFolder(const QString& base, int& lock) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        QByteArray staging = QFile::encodeName(base + QLatin1Char('/') + QLatin1String(kStagingPrefix) +
                                               QStringLiteral("XXXXXX"));
        if (!::mkdtemp(staging.data())) // made with mode 0700
            return {};
        const QByteArray lockPath = staging + '/' + kLockFileName;
        const int held = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                S_IRUSR | S_IWUSR);
        if (held < 0 || ::flock(held, LOCK_EX | LOCK_NB) != 0) {
            // Another start's sweep took the new folder for a leftover (it
            // holds the lock, or removed the folder): another one is made.
            const bool swept = held >= 0 || errno == ENOENT;
            if (held >= 0)
                ::close(held);
            removeFolderAt(AT_FDCWD, staging);
            if (swept)
                continue;
            return {};
        }
        const QByteArray suffix = staging.mid(staging.lastIndexOf('-') + 1);
        const QString named =
            base + QLatin1Char('/') + QLatin1String(kRunFolderPrefix) + QString::fromLatin1(suffix);
        const QByteArray target = QFile::encodeName(named);
        // Never in the place of a folder that is there already (where the
        // file system cannot rename on that condition, it is looked for
        // first).
        int renamed =
            ::renameat2(AT_FDCWD, staging.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
        if (renamed != 0 && errno == EINVAL) {
            struct stat there {};
            if (::lstat(target.constData(), &there) == 0)
                errno = EEXIST;
            else
                renamed = ::rename(staging.constData(), target.constData());
        }
        if (renamed == 0) {
            lock = held;
            return named;
        }
        // The name was taken, or a sweep removed the folder: another one.
        const bool taken = errno == EEXIST || errno == ENOENT;
        ::close(held);
        removeFolderAt(AT_FDCWD, staging);
        if (!taken)
            return {};
    }
    return {};
}

} // namespace

std::optional<QString> userFolder(const QString& runtimeDir, const QString& tempDir) {
    if (!runtimeDir.isEmpty() && QDir::isAbsolutePath(runtimeDir) && closedToOthers(runtimeDir))
        return QDir::cleanPath(runtimeDir);
    if (tempDir.isEmpty() || !QDir::isAbsolutePath(tempDir))
        return std::nullopt;
    const QString own = QDir::cleanPath(tempDir) + QStringLiteral("/kwantel-") + QString::number(::geteuid());
    // Made here with 0700, or made earlier by us; whatever else has the name
    // (another user's folder, a link, a file) is not used.
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    if (!closedToOthers(own))
        return std::nullopt;
    return own;
}

std::optional<QString> userFolder() {
    return userFolder(QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")), QDir::tempPath());
}

QString runFolder() {
    return run().folder;
}

QString newFolder() {
    Run& r = run();
    if (r.folder.isEmpty()) {
        const std::optional<QString> base = userFolder();
        if (!base)
            return {};
        r.folder = makeRunFolder(*base, r.lock);
        if (r.folder.isEmpty())
            return {};
    }
    if (!r.hooked && QCoreApplication::instance()) {
        r.hooked = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { removeAll(); });
    }
    const QString path = r.folder + QLatin1Char('/') + QString::number(++r.made);
    if (!QDir().mkdir(path) || !QFile::setPermissions(path, kOwnerOnly))
        return {};
    return path;
}

void removeAll() {
    Run& r = run();
    // Removed while its lock is still held; the lock goes last.
    if (!r.folder.isEmpty())
        removeFolder(r.folder);
    if (r.lock >= 0)
        ::close(r.lock);
    r.folder.clear();
    r.lock = -1;
    r.made = 0;
}

bool removeFolder(const QString& path) {
    return removeFolderAt(AT_FDCWD, QFile::encodeName(path));
}

int removeLeftovers(const QString& folder) {
    const int parent = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return 0;
    int removed = 0;
    // Links are listed too, and never followed: a link with a run folder's
    // name is no run folder and stays (what it points to is never entered).
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                       QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& entry : entries) {
        if (!(entry.startsWith(QLatin1String(kRunFolderPrefix)) ||
              entry.startsWith(QLatin1String(kStagingPrefix))) ||
            entry.contains(QLatin1Char('/')))
            continue;
        const QByteArray name = QFile::encodeName(entry);
        // A real folder of this user.
        const int run = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (run < 0)
            continue;
        struct stat info {};
        if (::fstat(run, &info) != 0 || info.st_uid != ::geteuid()) {
            ::close(run);
            continue; // none of ours
        }
        int lock = -1;
        struct stat lockInfo {};
        if (::fstatat(run, kLockFileName, &lockInfo, AT_SYMLINK_NOFOLLOW) == 0) {
            lock = takeLock(run);
            if (lock < 0) {
                ::close(run);
                continue; // its run still goes on (or the lock is none of ours)
            }
        } else if (errno != ENOENT || !stillFor(info, kLocklessGrace)) {
            // Without a lock file: a run made before runs took a lock, or
            // one that ended before it took its lock. A start that is making
            // its folder takes the lock within moments, so only a folder
            // that has been still for a while is left behind.
            ::close(run);
            continue;
        }
        ::close(run);
        // Removed while this start holds its lock (where there is one), so
        // no other start takes it meanwhile.
        if (removeFolderAt(parent, name))
            ++removed;
        if (lock >= 0)
            ::close(lock);
    }
    ::close(parent);
    return removed;
}

void removeLeftoversLater() {
    const std::optional<QString> folder = userFolder();
    if (!folder)
        return;
    QThreadPool::globalInstance()->start([folder = *folder] { removeLeftovers(folder); });
}

} // namespace kwantel::temp_files
