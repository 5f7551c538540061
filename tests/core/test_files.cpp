// Files that never lie: a save is whole or leaves the older file as it was
// (a full disk stands in as a limit on the size of this process's files), a
// download is whole, and the private folder of a run that ended without
// quitting is cleared by a later start, never that of a program still
// running.
#include "core/api.h"
#include "core/l10n.h"
#include "core/safe_save.h"
#include "core/temp_files.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/file_size_limit.h"
#include "support/run_task.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <ctime>
#include <thread>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using kwantel::Api;
using kwantel::AppLanguage;
using testing::FileSizeLimit;
using testing::runTask;

namespace {

bool writeOld(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// How a run folder of a fixture holds its lock file: none, a free one, one
// this test holds locked, or a link to `outsideFile`.
enum class RunLock { none, free, taken, linked };
// Makes the run folder `path` with a document inside and its lock file as
// `lock` says (a lock taken is held by a descriptor added to `held`).
bool makeRunFolder(const QString& path, RunLock lock, QList<int>& held, const QString& outsideFile = {}) {
    if (!QDir().mkpath(path + QStringLiteral("/1")) || !writeOld(path + QStringLiteral("/1/doc.pdf"), "x"))
        return false;
    const QString lockFile = path + QLatin1Char('/') + QLatin1String(kwantel::temp_files::kLockFileName);
    if (lock == RunLock::free && !writeOld(lockFile, {}))
        return false;
    if (lock == RunLock::linked && !QFile::link(outsideFile, lockFile))
        return false;
    if (lock == RunLock::taken) {
        const int fd = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        held.append(fd);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            return false;
    }
    return true;
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QString failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const kwantel::Failure& e) {
        return e.printed();
    }
    return QStringLiteral("<no failure>");
}

// The id of a process that has ended.
qint64 endedProcess() {
    QProcess done;
    done.start(QStringLiteral("true"), {});
    if (!done.waitForStarted())
        return 0x3fffffff; // past any process id Linux gives
    const qint64 pid = done.processId();
    done.waitForFinished();
    return pid;
}

// Whether another open of the lock file in `run` can take its lock now (as
// another start's sweep would try), without waiting.
bool lockIsFree(const QString& run) {
    const QByteArray path =
        QFile::encodeName(run + QLatin1Char('/') + QLatin1String(kwantel::temp_files::kLockFileName));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// Runs `work` on a thread of its own without the powers by which the
// system's administrator passes over file modes (the tests may run as
// root), so that it meets read-only folders as any user does; the thread's
// own powers only, which end with it. Gives what `work` gives.
template <typename Work> auto asOrdinaryUser(Work work) {
    std::invoke_result_t<Work> result{};
    std::thread worker([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct powers[_LINUX_CAPABILITY_U32S_3]{};
        if (::syscall(SYS_capget, &header, powers) == 0) {
            // Dropped for good (the thread ends with the work): a check of
            // access would otherwise take them back from what is permitted.
            for (const int power : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
                powers[power / 32].effective &= ~(1u << (power % 32));
                powers[power / 32].permitted &= ~(1u << (power % 32));
            }
            ::syscall(SYS_capset, &header, powers);
        }
        result = work();
    });
    worker.join();
    return result;
}

} // namespace

class FilesTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

  private Q_SLOTS:
    void init() {
        testing::installFakePlatform();
        kwantel::l10n::appLanguage().set(AppLanguage::en);
    }
    void cleanup() { kwantel::l10n::appLanguage().set(AppLanguage::nl); }

    void saveIsWholeOrNothing_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("room"); // -1: no limit
        QTest::addColumn<bool>("saved");
        QTest::newRow("small, room enough") << 3000 << -1 << true;
        QTest::newRow("empty") << 0 << -1 << true;
        // Smaller than the write buffer: nothing reaches the disk before the
        // save ends, where QSaveFile does not look.
        QTest::newRow("small, disk full") << 6000 << 1024 << false;
        QTest::newRow("small, nothing fits") << 10 << 0 << false;
        QTest::newRow("large, disk full") << 400'000 << 100'000 << false;
        QTest::newRow("exactly the room") << 4096 << 4096 << true;
    }
    void saveIsWholeOrNothing() {
        QFETCH(int, size);
        QFETCH(int, room);
        QFETCH(bool, saved);
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("export.csv"));
        QVERIFY(writeOld(target, "the user's older file"));
        const QByteArray bytes(size, 'c');
        bool done = false;
        {
            std::optional<FileSizeLimit> full;
            if (room >= 0) {
                full.emplace(rlim_t(room));
                QVERIFY(full->ok());
            }
            done = kwantel::files::saveBytes(target, bytes);
        }
        QCOMPARE(done, saved);
        QCOMPARE(contentOf(target), saved ? bytes : QByteArray("the user's older file"));
        // Nothing is left beside it.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"export.csv"});
    }

    void copyIsWholeOrNothing() {
        QTemporaryDir folder;
        const QString source = folder.filePath(QStringLiteral("source.pdf"));
        QVERIFY(writeOld(source, "%PDF-1.7 " + QByteArray(9000, 'p')));
        const QString target = folder.filePath(QStringLiteral("copy.pdf"));
        QVERIFY(writeOld(target, "older"));
        {
            const FileSizeLimit full{2048};
            QVERIFY(full.ok());
            QVERIFY(!kwantel::files::copyFileSafely(source, target));
        }
        QCOMPARE(contentOf(target), QByteArray("older"));
        QVERIFY(kwantel::files::copyFileSafely(source, target));
        QCOMPARE(contentOf(target), contentOf(source));
        // A source that is not there saves nothing either.
        QVERIFY(!kwantel::files::copyFileSafely(folder.filePath(QStringLiteral("gone")), target));
        QCOMPARE(contentOf(target), contentOf(source));
    }

    void ownerOnlySave() {
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("private.pdf"));
        QVERIFY(kwantel::files::saveBytes(target, "%PDF-1.7", true));
        QCOMPARE(QFileInfo(target).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
    }

    // A download that cannot be written whole fails, and neither the older
    // file nor a part of the new one is there.
    void downloadOnAFullDisk_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("small") << 5000;
        QTest::newRow("large") << 600'000;
    }
    void downloadOnAFullDisk() {
        QFETCH(int, size);
        testing::FakeService service;
        Api api(service.baseUrl(), QStringLiteral("https://app.kwantel.test"));
        service.on("GET", "/documents/1", httpkit::Response::bytes(QByteArray(size, 'd'), "application/pdf"));
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("kept.pdf"));
        QVERIFY(writeOld(target, "older"));
        QString failure;
        {
            const FileSizeLimit full{2048};
            QVERIFY(full.ok());
            failure = failureOf([&] { runTask(api.downloadFile(QStringLiteral("/documents/1"), target)); });
        }
        QCOMPARE(failure, QStringLiteral("Exception: The file could not be written"));
        QCOMPARE(contentOf(target), QByteArray("older"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.pdf"});
    }

    // A file of any size goes to a folder of its own in the private folder,
    // readable by this user alone; a refusal keeps the service's code and
    // leaves no file.
    void privateDownloads() {
        kwantel::temp_files::removeAll();
        testing::FakeService service;
        Api api(service.baseUrl(), QStringLiteral("https://app.kwantel.test"));
        const QByteArray big(12 * 1024 * 1024, 'k');
        service.on("GET", "/contracts/1/pdf", httpkit::Response::bytes("%PDF-1.7" + big, "application/pdf"));
        const Api::PrivateFile file = runTask(
            api.downloadPrivate(QStringLiteral("/contracts/1/pdf"), QStringLiteral("../contract 1.pdf")));
        QCOMPARE(QFileInfo(file.path).size(), big.size() + 8);
        QCOMPARE(file.contentType, QByteArray("application/pdf"));
        QVERIFY(file.path.startsWith(kwantel::temp_files::runFolder() + QLatin1Char('/')));
        QCOMPARE(QFileInfo(file.path).fileName(), QStringLiteral(".._contract 1.pdf"));
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther;
        QCOMPARE(QFileInfo(file.path).permissions() & others, QFile::Permissions());
        QCOMPARE(service.requests().value(0).header("accept-encoding"), QByteArray("identity"));

        service.onJson("GET", "/annual/2026", {{"message", "NO_POSTED_MONTHS"}}, 409);
        try {
            runTask(api.downloadPrivate(QStringLiteral("/annual/2026"), QStringLiteral("a.pdf")));
            QFAIL("no failure");
        } catch (const kwantel::ApiError& e) {
            QCOMPARE(e.code(), QStringLiteral("NO_POSTED_MONTHS"));
            QCOMPARE(e.printed(), QStringLiteral("Exception: Download failed (409)"));
        }
        // Only the whole file's folder is there.
        QCOMPARE(QDir(kwantel::temp_files::runFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
                 1);
        kwantel::temp_files::removeAll();
    }

    // The private folder is the user's runtime folder where that is closed
    // to others; the run holds the lock of its folder for as long as it
    // lives, so no other start (in this process namespace or another) takes
    // it for a leftover.
    void runFolderHoldsItsLock() {
        kwantel::temp_files::removeAll();
        const QString made = kwantel::temp_files::newFolder();
        QVERIFY(!made.isEmpty());
        const QString run = kwantel::temp_files::runFolder();
        QVERIFY(QFileInfo(run).fileName().startsWith(QLatin1String(kwantel::temp_files::kRunFolderPrefix)));
        QCOMPARE(QFileInfo(run).absolutePath(), *kwantel::temp_files::userFolder());
        const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
        if (!runtime.isEmpty() && kwantel::temp_files::userFolder(runtime, QString()))
            QCOMPARE(QFileInfo(run).absolutePath(), QDir::cleanPath(runtime));
        QVERIFY(writeOld(made + QStringLiteral("/open.pdf"), "%PDF-1.7"));
        QVERIFY(
            QFileInfo(run + QLatin1Char('/') + QLatin1String(kwantel::temp_files::kLockFileName)).isFile());
        // Another start's sweep finds the lock taken and leaves the folder.
        QCOMPARE(lockIsFree(run), false);
        kwantel::temp_files::removeLeftovers(*kwantel::temp_files::userFolder());
        QCOMPARE(contentOf(made + QStringLiteral("/open.pdf")), QByteArray("%PDF-1.7"));
        kwantel::temp_files::removeAll();
        QVERIFY(!QFileInfo::exists(run));
    }

    // Only a folder whose lock can be taken has lost its run: the process
    // id in its name tells nothing (a sandbox gives its processes ids of
    // its own); one without a lock file that has just been made is left
    // alone (a start may be making it), and so is one whose lock is a link.
    void leftoversGoOnlyWhenTheirLockIsFree() {
        QTemporaryDir user;
        QFile::setPermissions(user.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString ended = QString::number(endedProcess());
        const QString self = QString::number(QCoreApplication::applicationPid());
        QList<int> held;
        const auto release = qScopeGuard([&held] {
            for (int fd : held)
                ::close(fd);
        });
        using enum RunLock;
        QTemporaryDir outside;
        const QString outsideFile = outside.filePath(QStringLiteral("lock-target"));
        QVERIFY(writeOld(outsideFile, "kept"));
        const auto folder = [&](const QString& name, RunLock lock) {
            const QString path = user.filePath(name);
            return makeRunFolder(path, lock, held, outsideFile) ? path : QString();
        };
        const QString crashed = folder(QStringLiteral("kwantel-run-") + ended + "-4711-a1B2c3", free);
        // Its run goes on elsewhere under an id that here is no process.
        const QString elsewhereRun = folder(QStringLiteral("kwantel-run-") + ended + "-4712-d4E5f6", taken);
        const QString sameIdEnded = folder(QStringLiteral("kwantel-run-") + self + "-1-g7H8i9", free);
        const QString noLock = folder(QStringLiteral("kwantel-run-") + ended + "-4713-j1K2l3", none);
        const QString linkedLock = folder(QStringLiteral("kwantel-run-") + ended + "-4714-m4N5o6", linked);
        const QString staging = folder(QStringLiteral("kwantel-new-p7Q8r9"), free);
        const QString other = folder(QStringLiteral("kwantel-share-x1Y2z3"), free);
        for (const QString& made : {crashed, elsewhereRun, sameIdEnded, noLock, linkedLock, staging, other})
            QVERIFY(!made.isEmpty());
        // A link with a run folder's name is not followed.
        const QString elsewhere = folder(QStringLiteral("elsewhere"), free);
        QVERIFY(QFile::link(elsewhere, user.filePath(QStringLiteral("kwantel-run-s1T2u3"))));

        QCOMPARE(kwantel::temp_files::removeLeftovers(user.path()), 3);
        QVERIFY(!QFileInfo::exists(crashed));
        QVERIFY(!QFileInfo::exists(sameIdEnded));
        QVERIFY(!QFileInfo::exists(staging));
        for (const QString& kept : {elsewhereRun, noLock, linkedLock, other, elsewhere})
            QVERIFY2(QFileInfo::exists(kept + QStringLiteral("/1/doc.pdf")), qPrintable(kept));
        QVERIFY(QFileInfo(user.filePath(QStringLiteral("kwantel-run-s1T2u3"))).isSymLink());
        QCOMPARE(contentOf(outsideFile), QByteArray("kept"));
        // Nothing more the second time; once its run ends, the folder goes.
        QCOMPARE(kwantel::temp_files::removeLeftovers(user.path()), 0);
        for (int fd : held)
            ::close(fd);
        held.clear();
        QCOMPARE(kwantel::temp_files::removeLeftovers(user.path()), 1);
        QVERIFY(!QFileInfo::exists(elsewhereRun));
    }

    // A run killed before it named its folder ("kwantel-new-..."), and a
    // run folder made before runs took a lock (no lock file), are swept once
    // nothing holds them: with a free lock, or without one and untouched
    // for a while. A link with either name is never followed, and a folder
    // whose lock is held stays.
    void leftoversOfUnnamedAndUnlockedRunsGo() {
        QTemporaryDir user;
        QFile::setPermissions(user.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QTemporaryDir outside;
        QVERIFY(QDir().mkpath(outside.filePath(QStringLiteral("folder"))));
        QVERIFY(writeOld(outside.filePath(QStringLiteral("folder/kept.txt")), "kept"));
        QList<int> held;
        const auto release = qScopeGuard([&held] {
            for (int fd : held)
                ::close(fd);
        });
        using enum RunLock;
        // A folder with a document and a link to the folder outside in it,
        // last changed `age` seconds ago.
        const auto folder = [&](const QString& name, RunLock lock, int age) {
            const QString path = user.filePath(name);
            const time_t then = ::time(nullptr) - age;
            const std::array<::timespec, 2> times{{{then, 0}, {then, 0}}};
            if (!makeRunFolder(path, lock, held) ||
                !QFile::link(outside.filePath(QStringLiteral("folder")),
                             path + QStringLiteral("/1/folder")) ||
                ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times.data(), 0) != 0)
                return QString();
            return path;
        };
        const QString killedUnlocked = folder(QStringLiteral("kwantel-new-a1B2c3"), none, 3600);
        const QString killedLocked = folder(QStringLiteral("kwantel-new-d4E5f6"), free, 3600);
        const QString beforeLocks = folder(QStringLiteral("kwantel-run-g7H8i9"), none, 3600);
        const QString beingMade = folder(QStringLiteral("kwantel-new-j1K2l3"), none, 0);
        const QString beingNamed = folder(QStringLiteral("kwantel-new-m4N5o6"), taken, 3600);
        for (const QString& made : {killedUnlocked, killedLocked, beforeLocks, beingMade, beingNamed})
            QVERIFY(!made.isEmpty());
        // Links with either name, to a folder outside.
        const QString newLink = user.filePath(QStringLiteral("kwantel-new-p7Q8r9"));
        const QString runLink = user.filePath(QStringLiteral("kwantel-run-s1T2u3"));
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("folder")), newLink));
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("folder")), runLink));

        QCOMPARE(kwantel::temp_files::removeLeftovers(user.path()), 3);
        for (const QString& gone : {killedUnlocked, killedLocked, beforeLocks})
            QVERIFY2(!QFileInfo::exists(gone) && !QFileInfo(gone).isSymLink(), qPrintable(gone));
        for (const QString& kept : {beingMade, beingNamed})
            QVERIFY2(QFileInfo::exists(kept + QStringLiteral("/1/doc.pdf")), qPrintable(kept));
        QCOMPARE(contentOf(outside.filePath(QStringLiteral("folder/kept.txt"))), QByteArray("kept"));
        QVERIFY(!QFileInfo(newLink).isSymLink() ||
                QFileInfo(newLink).symLinkTarget() == outside.filePath(QStringLiteral("folder")));
        QVERIFY(!QFileInfo(runLink).isSymLink() ||
                QFileInfo(runLink).symLinkTarget() == outside.filePath(QStringLiteral("folder")));
    }

    // A leftover is removed without following its links and without
    // changing the mode of anything outside it, read-only folders and all,
    // by the sweep as by the removal of a folder of this run.
    void removalFollowsNoLinks_data() {
        QTest::addColumn<bool>("sweep");
        QTest::newRow("the sweep of ended runs") << true;
        QTest::newRow("a folder of this run") << false;
    }
    void removalFollowsNoLinks() {
        QFETCH(bool, sweep);
        QTemporaryDir user;
        QFile::setPermissions(user.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QTemporaryDir outside;
        const QString target = outside.filePath(QStringLiteral("contract.pdf"));
        QVERIFY(writeOld(target, "%PDF-1.7 contract"));
        const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup;
        // The mode itself, not what this user may do (the "user" flags).
        const auto modeOf = [](const QString& path) {
            return QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
        };
        QVERIFY(QFile::setPermissions(target, readOnly));
        QVERIFY(QDir().mkpath(outside.filePath(QStringLiteral("folder"))));
        QVERIFY(writeOld(outside.filePath(QStringLiteral("folder/kept.txt")), "kept"));

        const QString leftover =
            user.filePath(QStringLiteral("kwantel-run-") + QString::number(endedProcess()) + "-4711-a1B2c3");
        QVERIFY(QDir().mkpath(leftover + QStringLiteral("/1")));
        QVERIFY(QDir().mkpath(leftover + QStringLiteral("/closed")));
        QVERIFY(
            writeOld(leftover + QLatin1Char('/') + QLatin1String(kwantel::temp_files::kLockFileName), {}));
        QVERIFY(writeOld(leftover + QStringLiteral("/1/doc.pdf"), "x"));
        QVERIFY(QFile::link(target, leftover + QStringLiteral("/1/contract.pdf")));
        QVERIFY(
            QFile::link(outside.filePath(QStringLiteral("folder")), leftover + QStringLiteral("/1/folder")));
        QVERIFY(writeOld(leftover + QStringLiteral("/closed/inside.pdf"), "x"));
        // A folder that may only be read, and one that may not even be entered.
        QVERIFY(QFile::setPermissions(leftover + QStringLiteral("/1"), QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(QFile::setPermissions(leftover + QStringLiteral("/closed"), {}));

        const bool gone = asOrdinaryUser([&] {
            return sweep ? kwantel::temp_files::removeLeftovers(user.path()) == 1
                         : kwantel::temp_files::removeFolder(leftover);
        });
        QCOMPARE(modeOf(target), readOnly);
        QCOMPARE(contentOf(target), QByteArray("%PDF-1.7 contract"));
        QCOMPARE(contentOf(outside.filePath(QStringLiteral("folder/kept.txt"))), QByteArray("kept"));
        QVERIFY(gone);
        QVERIFY(!QFileInfo::exists(leftover));
    }
};

KWANTEL_TEST(FilesTest)
#include "test_files.moc"
