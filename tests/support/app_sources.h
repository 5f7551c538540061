#pragma once
// The app library's source files as text, for the tests that read the
// library for a rule it keeps (KWANTEL_APP_SOURCES names its folder); the
// tests' own sources the same way (KWANTEL_TEST_SOURCES).
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QString>

namespace testing {

struct SourceFile {
    QString path;
    QString text;
};

// Every .cpp and .h below `folder`; an empty list when one cannot be read
// (the caller checks that it read enough).
inline QList<SourceFile> sourcesIn(const QString& folder) {
    QList<SourceFile> out;
    QDirIterator files(folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        out.append({path, QString::fromUtf8(file.readAll())});
    }
    return out;
}

// Every .cpp and .h below the library's folder.
inline QList<SourceFile> appSources() {
    return sourcesIn(QStringLiteral(KWANTEL_APP_SOURCES));
}

} // namespace testing
