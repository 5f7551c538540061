// The app library's folders depend one way: the foundation (core/) includes
// nothing of the library but itself and the desktop services (platform/),
// which include nothing of it; the features stand beside each other and
// never include the front door (start/, sign_in/, home/), which stands on
// top; and no folder reaches itself again through the others.
#include "support/app_sources.h"
#include "support/test_main.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <functional>

namespace {

const QSet<QString> kFrontDoor{QStringLiteral("start"), QStringLiteral("sign_in"), QStringLiteral("home")};

// The folder of a source below the library's folder ("core" for
// ".../app/core/api.cpp"); empty for the composition files at the top.
QString folderOf(const QString& path) {
    const QString root = QStringLiteral(KWANTEL_APP_SOURCES "/");
    const QString relative = path.startsWith(root) ? path.mid(root.size()) : path;
    const qsizetype slash = relative.indexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : relative.left(slash);
}

struct Include {
    QString from;   // the including file, below the library's folder
    QString folder; // its folder
    QString target; // the folder it includes from
    int line;
};

QList<Include> libraryIncludes(const QList<testing::SourceFile>& sources, const QSet<QString>& folders) {
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"([a-z_]+)/"));
    QList<Include> out;
    for (const testing::SourceFile& source : sources) {
        const QStringList lines = source.text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch match = include.match(lines[i]);
            if (match.hasMatch() && folders.contains(match.captured(1)))
                out.append({source.path, folderOf(source.path), match.captured(1), int(i + 1)});
        }
    }
    return out;
}

// A circle in `edges` as the folders it passes, or empty when there is none.
QStringList findCircle(const QMap<QString, QSet<QString>>& edges) {
    QMap<QString, int> state; // 1: on the path, 2: done
    QStringList path;
    std::function<bool(const QString&)> visit = [&](const QString& node) {
        state[node] = 1;
        path.append(node);
        for (const QString& next : edges.value(node)) {
            if (state.value(next) == 1) {
                path.append(next);
                return true;
            }
            if (state.value(next) == 0 && visit(next))
                return true;
        }
        path.removeLast();
        state[node] = 2;
        return false;
    };
    for (auto it = edges.cbegin(); it != edges.cend(); ++it)
        if (state.value(it.key()) == 0 && visit(it.key()))
            return path;
    return {};
}

} // namespace

class FoldersTest : public QObject {
    Q_OBJECT
    QList<testing::SourceFile> sources;
    QList<Include> includes;

  private Q_SLOTS:
    void initTestCase() {
        sources = testing::appSources();
        QVERIFY(sources.size() > 100);
        QSet<QString> folders;
        for (const testing::SourceFile& source : sources)
            if (!folderOf(source.path).isEmpty())
                folders.insert(folderOf(source.path));
        QVERIFY(folders.contains(QStringLiteral("core")));
        for (const QString& door : kFrontDoor)
            QVERIFY2(folders.contains(door), qPrintable(door));
        includes = libraryIncludes(sources, folders);
        QVERIFY(includes.size() > 500);
    }

    void foundationIncludesOnlyItselfAndThePlatform() {
        QStringList faults;
        for (const Include& i : includes) {
            const bool foundation = i.folder == QLatin1String("core");
            const bool platform = i.folder == QLatin1String("platform");
            if ((foundation && i.target != QLatin1String("core") && i.target != QLatin1String("platform")) ||
                (platform && i.target != QLatin1String("platform")))
                faults << QStringLiteral("%1:%2 includes %3/").arg(i.from).arg(i.line).arg(i.target);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void noFeatureIncludesTheFrontDoor() {
        QStringList faults;
        for (const Include& i : includes)
            if (!i.folder.isEmpty() && !kFrontDoor.contains(i.folder) && kFrontDoor.contains(i.target))
                faults << QStringLiteral("%1:%2 includes %3/").arg(i.from).arg(i.line).arg(i.target);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void noFolderReachesItselfAgain() {
        QMap<QString, QSet<QString>> edges;
        for (const Include& i : includes)
            if (!i.folder.isEmpty() && i.folder != i.target)
                edges[i.folder].insert(i.target);
        const QStringList circle = findCircle(edges);
        QVERIFY2(circle.isEmpty(), qPrintable(circle.join(QStringLiteral(" -> "))));
    }

    // The search itself finds a circle where there is one.
    void aCircleIsFound() {
        QMap<QString, QSet<QString>> edges;
        edges[QStringLiteral("a")] = {QStringLiteral("b")};
        edges[QStringLiteral("b")] = {QStringLiteral("c")};
        QVERIFY(findCircle(edges).isEmpty());
        edges[QStringLiteral("c")] = {QStringLiteral("a")};
        QCOMPARE(findCircle(edges).size(), 4);
    }
};

KWANTEL_TEST(FoldersTest)
#include "test_folders.moc"
