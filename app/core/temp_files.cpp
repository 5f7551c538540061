#include "core/temp_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace kwantel::temp_files {

namespace {

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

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

QString runFolder() {
    Run& r = run();
    return r.folder && r.folder->isValid() ? r.folder->path() : QString();
}

QString newFolder() {
    Run& r = run();
    if (!r.folder || !r.folder->isValid()) {
        QString base = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        if (base.isEmpty())
            base = QDir::tempPath();
        // QTemporaryDir makes the folder with mode 0700.
        r.folder = std::make_unique<QTemporaryDir>(base + QStringLiteral("/kwantel-share-XXXXXX"));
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

} // namespace kwantel::temp_files

namespace kwantel::files {

bool copyFileSafely(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    while (!source.atEnd()) {
        chunk = source.read(1 << 20);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
            return false;
        if (target.write(chunk) != chunk.size())
            return false;
    }
    return source.error() == QFileDevice::NoError && target.commit();
}

} // namespace kwantel::files
