#include "core/temp_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThreadPool>

#include <cerrno>
#include <memory>

#include <signal.h>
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

// A real folder (not a link) owned by this user.
bool ownFolder(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

struct Run {
    std::unique_ptr<QTemporaryDir> folder;
    int made = 0;
    bool hooked = false;
};

Run& run() {
    static Run r;
    return r;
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

QString runFolderPrefix(qint64 pid, quint64 started) {
    return QStringLiteral("kwantel-run-%1-%2-").arg(pid).arg(started);
}

std::optional<quint64> processStart(qint64 pid) {
    if (pid <= 0)
        return std::nullopt;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        // Without /proc: whether the process is there at all.
        if (QFile::exists(QStringLiteral("/proc/self/stat")))
            return std::nullopt;
        if (::kill(pid_t(pid), 0) == 0 || errno == EPERM)
            return 0;
        return std::nullopt;
    }
    // "pid (name) state ppid ...": the name may hold spaces and brackets,
    // so the fields are counted after its last ")"; the start is field 22.
    const QByteArray line = stat.readAll();
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return std::nullopt;
    const QList<QByteArray> fields = line.mid(nameEnd + 1).simplified().split(' ');
    constexpr int kStartField = 22 - 3;
    bool ok = false;
    const quint64 started = fields.value(kStartField).toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return started;
}

QString runFolder() {
    Run& r = run();
    return r.folder && r.folder->isValid() ? r.folder->path() : QString();
}

QString newFolder() {
    Run& r = run();
    if (!r.folder || !r.folder->isValid()) {
        const std::optional<QString> base = userFolder();
        if (!base)
            return {};
        const qint64 pid = QCoreApplication::applicationPid();
        const QString prefix = runFolderPrefix(pid, processStart(pid).value_or(0));
        // QTemporaryDir makes the folder with mode 0700.
        r.folder =
            std::make_unique<QTemporaryDir>(*base + QLatin1Char('/') + prefix + QStringLiteral("XXXXXX"));
        if (!r.folder->isValid()) {
            r.folder.reset();
            return {};
        }
        QFile::setPermissions(r.folder->path(), kOwnerOnly);
    }
    if (!r.hooked && QCoreApplication::instance()) {
        r.hooked = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { removeAll(); });
    }
    const QString path = r.folder->path() + QLatin1Char('/') + QString::number(++r.made);
    if (!QDir().mkdir(path) || !QFile::setPermissions(path, kOwnerOnly))
        return {};
    return path;
}

void removeAll() {
    Run& r = run();
    r.folder.reset(); // QTemporaryDir removes its folder with everything in it
    r.made = 0;
}

int removeLeftovers(const QString& folder) {
    static const QRegularExpression name(QStringLiteral("^kwantel-run-([0-9]{1,10})-([0-9]{1,20})-[^/]+$"));
    int removed = 0;
    const QStringList entries =
        QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        const QRegularExpressionMatch m = name.match(entry);
        if (!m.hasMatch())
            continue;
        const QString path = folder + QLatin1Char('/') + entry;
        if (!ownFolder(path))
            continue;
        const qint64 pid = m.captured(1).toLongLong();
        const quint64 started = m.captured(2).toULongLong();
        // Its process still runs (the same one: it started at that moment).
        const std::optional<quint64> now = processStart(pid);
        if (now && (*now == started || *now == 0 || started == 0))
            continue;
        if (QDir(path).removeRecursively())
            ++removed;
    }
    return removed;
}

void removeLeftoversLater() {
    const std::optional<QString> folder = userFolder();
    if (!folder)
        return;
    QThreadPool::globalInstance()->start([folder = *folder] { removeLeftovers(folder); });
}

} // namespace kwantel::temp_files
