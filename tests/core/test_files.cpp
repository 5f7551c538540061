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
#include <QTemporaryDir>
#include <QTest>

using kwantel::Api;
using kwantel::AppLanguage;
using testing::FileSizeLimit;
using testing::runTask;

namespace {

bool writeOld(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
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
    // to others; each run's folder names its process.
    void runFolderNamesItsProcess() {
        kwantel::temp_files::removeAll();
        const QString made = kwantel::temp_files::newFolder();
        QVERIFY(!made.isEmpty());
        const QString run = kwantel::temp_files::runFolder();
        const qint64 pid = QCoreApplication::applicationPid();
        const std::optional<quint64> started = kwantel::temp_files::processStart(pid);
        QVERIFY(started);
        QVERIFY(QFileInfo(run).fileName().startsWith(kwantel::temp_files::runFolderPrefix(pid, *started)));
        QCOMPARE(QFileInfo(run).absolutePath(), *kwantel::temp_files::userFolder());
        const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
        if (!runtime.isEmpty() && kwantel::temp_files::userFolder(runtime, QString()))
            QCOMPARE(QFileInfo(run).absolutePath(), QDir::cleanPath(runtime));
        kwantel::temp_files::removeAll();
        QVERIFY(!QFileInfo::exists(run));
    }

    void leftoversOfEndedRunsGo() {
        QTemporaryDir user;
        QFile::setPermissions(user.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const qint64 self = QCoreApplication::applicationPid();
        const quint64 selfStart = *kwantel::temp_files::processStart(self);
        const qint64 ended = endedProcess();
        QVERIFY(!kwantel::temp_files::processStart(ended));
        const auto folder = [&](const QString& name) {
            const QString path = user.filePath(name);
            if (!QDir().mkpath(path + QStringLiteral("/1")) ||
                !writeOld(path + QStringLiteral("/1/doc.pdf"), "x"))
                return QString();
            return path;
        };
        const QString crashed = folder(kwantel::temp_files::runFolderPrefix(ended, 4711) + "a1B2c3");
        // The same id, now of another process (this one) that started later.
        const QString reused = folder(kwantel::temp_files::runFolderPrefix(self, selfStart + 1) + "d4E5f6");
        const QString running = folder(kwantel::temp_files::runFolderPrefix(self, selfStart) + "g7H8i9");
        const QString other = folder(QStringLiteral("kwantel-share-x1Y2z3"));
        QVERIFY(!crashed.isEmpty() && !reused.isEmpty() && !running.isEmpty() && !other.isEmpty());
        // A link with a run folder's name is not followed.
        const QString elsewhere = folder(QStringLiteral("elsewhere"));
        const QString link = user.filePath(kwantel::temp_files::runFolderPrefix(ended, 1) + "link01");
        QVERIFY(QFile::link(elsewhere, link));

        QCOMPARE(kwantel::temp_files::removeLeftovers(user.path()), 2);
        QVERIFY(!QFileInfo::exists(crashed));
        QVERIFY(!QFileInfo::exists(reused));
        QVERIFY(QFileInfo::exists(running + QStringLiteral("/1/doc.pdf")));
        QVERIFY(QFileInfo::exists(other + QStringLiteral("/1/doc.pdf")));
        QVERIFY(QFileInfo::exists(elsewhere + QStringLiteral("/1/doc.pdf")));
        QVERIFY(QFileInfo(link).isSymLink());
        // Nothing more the second time.
        QCOMPARE(kwantel::temp_files::removeLeftovers(user.path()), 0);
    }
};

KWANTEL_TEST(FilesTest)
#include "test_files.moc"
