// A signed-in session leaves its token and cookie in no file of the program
// and in no log line, with every debug category on.
#include "core/api.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/run_task.h"
#include "support/test_main.h"

#include <QDirIterator>
#include <QStandardPaths>
#include <QTest>

namespace {
// Runs a login, a request and a logout against a fake service while a message handler collects the
// log lines, then searches those lines and the files in the program's folders for the session's
// values. The handler is a plain function, so it shares the list with the test through this
// global. Qt's test mode has to be on before the session starts and until the folders have been
// searched, so that both use the same paths.
QStringList captured;
void capture(QtMsgType, const QMessageLogContext& context, const QString& message) {
    // The fake service's own server logs what it receives; that is the
    // service's side, not the program's.
    if (context.category && QByteArray(context.category).startsWith("qt.httpserver"))
        return;
    captured.append(QString::fromLatin1(context.category ? context.category : "") + ": " + message);
}

// Long and distinctive, so a plain search for it does not hit other text by chance.
const QByteArray kToken = "tok-SECRET-7f3a9c2e51d84b60";
const QByteArray kCookie = "kw_session=COOKIE-SECRET-b81d";

// The paths depend on Qt's test mode at the time of the call. Some folders may lie inside others,
// in which case their files are merely read twice.
QStringList programFolders() {
    QStringList out;
    for (auto location :
         {QStandardPaths::AppConfigLocation, QStandardPaths::AppDataLocation, QStandardPaths::CacheLocation,
          QStandardPaths::GenericCacheLocation, QStandardPaths::AppLocalDataLocation})
        out.append(QStandardPaths::writableLocation(location));
    return out;
}
} // namespace

class SecretsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // The mode holds for the whole process, which other test classes share.
    void cleanupTestCase() { QStandardPaths::setTestModeEnabled(false); }

    void sessionLeavesNoTrace() {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        captured.clear();
        auto previous = qInstallMessageHandler(capture);
        {
            // The inner block destroys the service and the client before the handler is put back,
            // so what they log while closing is caught too.
            testing::FakeService service;
            kwantel::Api api(service.baseUrl(), QStringLiteral("http://127.0.0.1"));
            service.onJson("POST", "/auth/login", {{"token", kToken.toStdString()}}, 200,
                           {{"Set-Cookie", kCookie + "; Path=/; HttpOnly"}});
            service.onJson("GET", "/organizations", kwantel::Json::array());
            service.onJson("POST", "/auth/logout", {{"ok", true}});
            testing::runTask(
                api.request(QStringLiteral("/auth/login"), QStringLiteral("POST"),
                            kwantel::Json{{"email", "a@b.nl"}, {"password", "hunter2-long-pass"}}));
            testing::runTask(api.request(QStringLiteral("/organizations")));
            // Proves that the session was really in use. Without it the search below could pass
            // because no token ever arrived.
            QCOMPARE(service.requests().last().header("authorization"), "Bearer " + kToken);
            // The session went to the secure store, nowhere else.
            QVERIFY(testing::store().entries.value(api.sessionKey()).contains(QString::fromLatin1(kToken)));
            testing::runTask(api.request(QStringLiteral("/auth/logout"), QStringLiteral("POST")));
        }
        // From here on nothing is added to the list, so it can be walked.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());

        for (const QString& line : std::as_const(captured)) {
            QVERIFY2(!line.contains(QString::fromLatin1(kToken)), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("COOKIE-SECRET")), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("hunter2")), qPrintable(line));
        }
        for (const QString& folder : programFolders()) {
            // Hidden files are left out by default and have to be asked for. A folder that does
            // not exist yields no files.
            QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile f(it.next());
                // A file that cannot be opened fails the test, since its content would otherwise
                // go unchecked.
                QVERIFY(f.open(QIODevice::ReadOnly));
                const QByteArray content = f.readAll();
                QVERIFY2(!content.contains(kToken), qPrintable(f.fileName()));
                QVERIFY2(!content.contains("COOKIE-SECRET"), qPrintable(f.fileName()));
            }
        }
    }
};

KWANTEL_TEST(SecretsTest)
#include "test_secrets.moc"
