#pragma once
// The app library's source files as text, for the tests that read the
// library for a rule it keeps (KWANTEL_APP_SOURCES names its folder).
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QString>

namespace testing {

struct SourceFile {
    QString path;
    QString text;
};

// Every .cpp and .h below the library's folder; an empty list when it
// cannot be read (the caller checks that it read enough).
inline QList<SourceFile> appSources() {
    QList<SourceFile> out;
    QDirIterator files(QStringLiteral(KWANTEL_APP_SOURCES), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        out.append({path, QString::fromUtf8(file.readAll())});
    }
    return out;
}

} // namespace testing
