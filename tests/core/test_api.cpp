// The service client against the fake service: headers, the error-message
// table, session capture and the stored session, uploads and downloads.
#include "core/api.h"
#include "core/l10n.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/run_task.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QSemaphore>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

using kwantel::Api;
using kwantel::ApiError;
using kwantel::AppLanguage;
using kwantel::Json;
using testing::runTask;

namespace {
// An answer of `rows` rows of about 290 bytes each (24,000 rows: 7 MB).
QByteArray rowsAnswer(int rows) {
    // The answer is one object with a single member "rows". Its last two bytes, "]}", are what
    // largeAnswersAreParsedOffTheGuiThread chops off to get a document that breaks off right after
    // its last row.
    QByteArray out = "{\"rows\":[";
    for (int i = 0; i < rows; ++i) {
        // The comma goes before a row and not after it, so zero rows still give valid JSON,
        // {"rows":[]}, and the last row is not followed by a stray comma.
        if (i)
            out += ',';
        // The number, the invoice text and the amount move with i, so rows can be told apart: row
        // 0 has id 0, invoice 100000 and 1234 cents, row 23,999 has id 23999, invoice 123999 and
        // 25233 cents. The order of the keys matters too, as a test compares it with the decoded
        // row.
        out += "{\"id\":" + QByteArray::number(i) +
               ",\"date\":\"2026-03-14\",\"description\":\"Kantoorartikelen en printerpapier voor de "
               "vestiging, factuur " +
               QByteArray::number(100000 + i) + "\",\"amountCents\":" + QByteArray::number(1234 + i) +
               ",\"status\":\"OPEN\",\"counterparty\":{\"name\":\"Papier & Co B.V.\",\"iban\":"
               "\"NL91ABNA0417164300\",\"city\":\"Utrecht\"},\"tags\":[\"office\",\"vat-21\"],"
               "\"note\":null,\"booked\":false}";
    }
    return out + "]}";
}

// Where a request's caller goes on after the answer.
kwantel::Task<Json> requestNotingThread(Api& api, QString path, QThread** resumedOn) {
    // The path is a parameter by value, so the coroutine holds its own copy while it is suspended;
    // `api` and `resumedOn` belong to the caller and have to outlive the task. When the request
    // fails this line throws and `*resumedOn` keeps the value it had.
    Json answer = co_await api.request(std::move(path));
    *resumedOn = QThread::currentThread();
    // The thread is noted before the answer is handed back, since the line after the co_await runs
    // on the thread that the coroutine was resumed on.
    co_return answer;
}

// A certificate for 127.0.0.1 with its key, made for this test run alone
// (in a temporary folder of its own, gone at once) and trusted only by this
// test process while a test holds a TrustedCertificate; nothing of it is
// kept in the repository.
struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;
};

// The pair is made at the first call and kept in a function-local static, so openssl runs at most
// once per process and server and client see the same certificate. When making it fails the result
// is an empty pair, kept as well: callers have to test both members with isNull() before they use
// them.
const TestCertificate& testCertificate() {
    static const TestCertificate made = [] {
        TestCertificate out;
        QTemporaryDir dir;
        const QString key = dir.filePath(QStringLiteral("test-only.key"));
        const QString certificate = dir.filePath(QStringLiteral("test-only.crt"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                       QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                       QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate,
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1")});
        // waitForFinished returns false both when openssl cannot be started and when it is not
        // done within 60 seconds. A non-zero exit code means that the files may be absent or
        // partial, so neither is read.
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            return out;
        QFile keyFile(key);
        QFile certificateFile(certificate);
        // Both files have to open before either is parsed; if one cannot be opened, key and
        // certificate both stay null.
        if (keyFile.open(QIODevice::ReadOnly) && certificateFile.open(QIODevice::ReadOnly)) {
            // The algorithm has to match the "ec" asked for in the openssl call: a key read under
            // another algorithm comes out null. The encoding is left at its default, PEM, which is
            // what openssl writes here.
            out.key = QSslKey(keyFile.readAll(), QSsl::Ec);
            out.certificate = QSslCertificate(certificateFile.readAll());
        }
        return out;
    }();
    return made;
}

// Trusts the test certificate in this process for as long as it lives.
class TrustedCertificate {
  public:
    // The default TLS configuration belongs to the whole process. The one in force is kept in
    // `before_` first, then a copy with the extra authority takes its place, so the authorities
    // known before stay known. Connections take the default as they are set up, so this object has
    // to exist before the client connects.
    TrustedCertificate() : before_(QSslConfiguration::defaultConfiguration()) {
        QSslConfiguration trusting = before_;
        trusting.addCaCertificate(testCertificate().certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    // Puts back the whole configuration saved at construction, so changes made to the default by
    // others in the meantime are lost. Nested objects have to go in reverse order of their making,
    // or an inner one brings the extra authority back.
    ~TrustedCertificate() { QSslConfiguration::setDefaultConfiguration(before_); }
    // A copy would restore the old configuration when it goes, while the original still counts on
    // the new one.
    TrustedCertificate(const TrustedCertificate&) = delete;
    TrustedCertificate& operator=(const TrustedCertificate&) = delete;

  private:
    QSslConfiguration before_;
};

// A server that answers every request with the same raw bytes and then
// closes the connection, or resets it; over TLS with the test certificate
// when asked.
class RawServer {
  public:
    // Which server class is made depends on `tls`; both are held as a QTcpServer, so the accepting
    // code below is the same for the two. The answer and the reset flag are captured by value in
    // the lambdas, which run long after the constructor has returned.
    RawServer(QByteArray answer, bool reset, bool tls = false)
        : tls_(tls), server_(tls ? std::make_unique<QSslServer>() : std::make_unique<QTcpServer>()) {
        if (tls) {
            // The certificate and key are set before the server listens, so the first handshake
            // already has them. The static_cast holds because the same flag chose QSslServer in
            // the initialiser above.
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            config.setLocalCertificate(testCertificate().certificate);
            config.setPrivateKey(testCertificate().key);
            static_cast<QSslServer*>(server_.get())->setSslConfiguration(config);
        }
        // With no port given the system picks a free one, so several servers can run side by side;
        // baseUrl() reads the number back and is of use only after this call.
        server_->listen(QHostAddress::LocalHost);
        QTcpServer* server = server_.get();
        QObject::connect(server, &QTcpServer::pendingConnectionAvailable, server, [server, answer, reset] {
            // One signal can stand for more than one waiting connection, so the queue is emptied
            // until nextPendingConnection() returns null.
            while (QTcpSocket* socket = server->nextPendingConnection()) {
                // The request is not parsed: the first bytes to arrive set off the answer,
                // whatever path or method they name. That is enough for the GET calls made through
                // this server.
                const auto respond = [socket, answer, reset] {
                    // The request is read although nothing looks at it, because closing a TCP
                    // socket with unread bytes can reset the connection, and a case meant to end
                    // in an orderly close would then end in a reset.
                    socket->readAll();
                    socket->write(answer);
                    // abort() throws away what is still in the write buffer, so the bytes are
                    // pushed towards the system before the connection is reset.
                    // disconnectFromHost() would wait for them by itself.
                    socket->flush();
                    if (reset)
                        socket->abort();
                    else
                        socket->disconnectFromHost();
                };
                QObject::connect(socket, &QTcpSocket::readyRead, socket, respond);
                // Bytes may have come in before readyRead was connected, and for those no further
                // signal is sure to follow. Without this check such a request would wait for an
                // answer until the client gives up.
                if (socket->bytesAvailable() > 0)
                    respond();
            }
        });
    }
    // Built anew at each call from the scheme and the port that listen() was given, with the same
    // address that the test certificate is made out to.
    QString baseUrl() const {
        return QStringLiteral("%1://127.0.0.1:%2/pilot-api")
            .arg(tls_ ? QStringLiteral("https") : QStringLiteral("http"))
            .arg(server_->serverPort());
    }

  private:
    bool tls_;
    std::unique_ptr<QTcpServer> server_;
};

// The stored original of invoice `documentId` of organisation "o", as
// Api::original streams it to a file.
QByteArray originalOf(Api& api, const QString& documentId) {
    // The folder and the file in it go when this function returns, so the bytes are read back
    // before that. A failure of the download is not caught here; it goes on to the caller, which
    // mostly is errorOf.
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("original"));
    runTask(api.original(QStringLiteral("o"), documentId, target));
    QFile file(target);
    // The marker keeps a file that was not written apart from one that was written empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// Asks `client` for the organisations, and once more after a failure, as a
// start that tries again does, writing down how each ended.
QCoro::Task<> askTwice(Api* client, std::shared_ptr<QStringList> trail) {
    // Two layers of catching: a Failure is noted inside the loop and the next turn asks again,
    // while Abandoned passes the inner handler and ends the loop from outside. The trail is shared
    // by value so that it lives as long as the coroutine does; `client` is a bare pointer, so a
    // second turn after the client is gone would use a dead object.
    try {
        for (const QString& which : {QStringLiteral("first"), QStringLiteral("second")}) {
            try {
                co_await client->request(QStringLiteral("/organizations"));
                trail->append(which + QStringLiteral(" answered"));
            } catch (const kwantel::Failure&) {
                trail->append(which + QStringLiteral(" failed"));
            }
        }
    } catch (const kwantel::Abandoned&) {
        // Reaching this line means that no retry ran after the request was given up: a trail of
        // just "abandoned" shows that it happened in the first request.
        trail->append(QStringLiteral("abandoned"));
    }
}

// Turns a call into the text its Failure would show, so that tests can compare it. Exceptions of
// other types, Abandoned among them where it is no Failure, pass through and fail the test. The
// marker for a call that succeeded does not begin with "Exception: ", so the tests that look for
// that prefix cannot take it for a failure.
QString errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const kwantel::Failure& e) {
        return e.printed();
    }
    return QStringLiteral("<no failure>");
}
} // namespace

// Every test function, and every row of a data-driven one, runs between init() and cleanup() with
// a service and a client of its own. The application language and the fake platform's store live
// outside the object, so init() and cleanup() have to set up and put back what the tests change
// there.
class ApiTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::FakeService> service;
    // Declared after the service, so that it is destroyed first should cleanup() not have run: the
    // client never outlives the server it talks to.
    std::unique_ptr<Api> api;

  private Q_SLOTS:
    // The order counts. The fake platform is in place before a client exists that could reach for
    // the store, and the service is started before the client because its base URL is not known
    // earlier. The language is English, since most expected texts are.
    void init() {
        testing::installFakePlatform();
        kwantel::l10n::appLanguage().set(AppLanguage::en);
        service = std::make_unique<testing::FakeService>();
        api = std::make_unique<Api>(service->baseUrl(), QStringLiteral("https://app.kwantel.test"));
    }
    // The client goes before the service, so requests still under way end with a server that is
    // there. The language is process-wide and set back to Dutch, or a test that chose another
    // would pass it on.
    void cleanup() {
        api.reset();
        service.reset();
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
    }

    void getSendsClientHeadersInOrder() {
        service->onJson("GET", "/organizations", Json::array({{{"id", "o1"}}}));
        const Json answer = runTask(api->request(QStringLiteral("/organizations")));
        QCOMPARE(answer.at(0).at("id"), "o1");
        // value(0) gives an empty request when none arrived, so a missing request shows up as a
        // failed comparison below and not as an access past the end of the list.
        const auto r = service->requestsTo("GET", "/organizations").value(0);
        QCOMPARE(r.header("origin"), QByteArray("https://app.kwantel.test"));
        QCOMPARE(r.header("x-kwantel-client"), QByteArray("macos"));
        QCOMPARE(r.header("content-type"), QByteArray("application/json"));
        // No sign-in or restore came before, so there is no session, and its two headers have to
        // be absent and not just empty.
        QVERIFY(!r.hasHeader("cookie"));
        QVERIFY(!r.hasHeader("authorization"));
        // The argument asks for the headers of a JSON request. Three entries is the whole list
        // without a session; cookie and bearer token would make it five, as
        // sessionHeadersGoInOrder checks.
        const auto h = api->headers(true);
        QCOMPARE(h.size(), 3);
        QCOMPARE(h.at(0).first, QByteArray("Origin"));
        QCOMPARE(h.at(1).first, QByteArray("X-Kwantel-Client"));
        QCOMPARE(h.at(2).first, QByteArray("Content-Type"));
    }

    void postSendsJsonBody() {
        service->onJson("POST", "/auth/profile", {{"ok", true}});
        // The name has letters outside ASCII on purpose: it comes back equal only when the body
        // was encoded in the way the service decodes it.
        runTask(api->request(QStringLiteral("/auth/profile"), QStringLiteral("POST"),
                             Json{{"fullName", "Ayşe Öztürk"}, {"complete", true}}));
        const auto r = service->requestsTo("POST", "/auth/profile").value(0);
        QCOMPARE(r.json.at("fullName"), "Ayşe Öztürk");
        QCOMPARE(r.json.at("complete"), true);
        QCOMPARE(r.header("content-type"), QByteArray("application/json"));
    }

    // A row holds the request path, the service's answer and what the client makes of it: `code`
    // is the machine-readable text of the answer's "message", `printed` is what the user reads.
    // The text depends on path and status together, so a row of one path says nothing about
    // another.
    void errorMessages_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("printed");
        // The languages go through the table as int and are cast back to AppLanguage in
        // errorMessages.
        const int en = int(AppLanguage::en), nl = int(AppLanguage::nl);
        QTest::newRow("continue 401")
            << "/auth/continue" << 401 << QByteArray(R"({"message":"BAD_PASSWORD"})") << en << "BAD_PASSWORD"
            << "Exception: The password is incorrect.";
        QTest::newRow("continue 429") << "/auth/continue" << 429 << QByteArray("{}") << en << ""
                                      << "Exception: Too many attempts. Try again in a few minutes.";
        QTest::newRow("continue 400") << "/auth/continue" << 400 << QByteArray("{}") << en << ""
                                      << "Exception: Choose a password of at least 12 characters.";
        QTest::newRow("login 401") << "/auth/login" << 401 << QByteArray("{}") << en << ""
                                   << "Exception: Invalid credentials";
        QTest::newRow("login 401 nl") << "/auth/login" << 401 << QByteArray("{}") << nl << ""
                                      << "Exception: Onjuiste inloggegevens";
        // The next two rows belong together: 409 has a text of its own at the sign-up of the
        // preview and falls back to the general one elsewhere.
        QTest::newRow("demo 409") << "/auth/demo-signup" << 409 << QByteArray("{}") << en << ""
                                  << "Exception: This email is already in use or the preview is full.";
        QTest::newRow("other 409") << "/organizations" << 409 << QByteArray("{}") << en << ""
                                   << "Exception: Action failed (409)";
        // A code without a text of its own is kept for the caller, while the user gets the general
        // text with the status.
        QTest::newRow("code kept") << "/staff" << 422 << QByteArray(R"({"message":"TOO_MANY_HOURS"})") << en
                                   << "TOO_MANY_HOURS"
                                   << "Exception: Action failed (422)";
        // A "message" that is no text gives no code: 42 is not turned into "42", and the failure
        // still carries its status.
        QTest::newRow("numeric message") << "/staff" << 500 << QByteArray(R"({"message":42})") << en << ""
                                         << "Exception: Action failed (500)";
        // A proxy can answer with a page of its own. The body is no JSON, yet the outcome has to
        // be the failure with status 502 and not a complaint about the format.
        QTest::newRow("html page") << "/staff" << 502 << QByteArray("<html><body>Bad gateway</body></html>")
                                   << en << ""
                                   << "Exception: Action failed (502)";
        QTest::newRow("dutch general") << "/staff" << 503 << QByteArray("") << nl << ""
                                       << "Exception: Actie mislukt (503)";
    }
    void errorMessages() {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, language);
        QFETCH(QString, code);
        QFETCH(QString, printed);
        kwantel::l10n::appLanguage().set(AppLanguage(language));
        // The first character decides the content type: the page goes out as text/html, everything
        // else as JSON, the empty body of the 503 row included.
        const bool html = body.startsWith('<');
        service->on("POST", path,
                    html ? httpkit::Response::bytes(body, "text/html", status)
                         : httpkit::Response::json(body, status));
        // Only ApiError is caught. A network or format failure leaves the function and fails the
        // row, so the type of the exception is tested along with its text.
        try {
            runTask(api->request(path, QStringLiteral("POST"), Json::object()));
            QFAIL("no failure");
        } catch (const ApiError& e) {
            QCOMPARE(e.code(), code);
            QCOMPARE(e.printed(), printed);
        }
    }

    // Answers with status 200 that are not a whole JSON document. They go to the sign-in path,
    // where an accepted answer would start a session.
    void successThatIsNotJsonFails_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("empty") << QByteArray() << QByteArray("application/json");
        QTest::newRow("html") << QByteArray("<html>ok</html>") << QByteArray("text/html");
        // The token itself is complete here and only the closing brace is missing. A reader that
        // took members as they came would start a session from an answer that was cut off.
        QTest::newRow("truncated") << QByteArray(R"({"token":"abc")") << QByteArray("application/json");
        // 100,000 open brackets would exhaust the stack of a parser that calls itself for each
        // level; the nesting limit has to end it as an ordinary format failure.
        QTest::newRow("deeply nested") << QByteArray(100000, '[') << QByteArray("application/json");
    }
    void successThatIsNotJsonFails() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        // Each of these answers also sets a cookie. The checks at the end would find it in memory
        // or in the store if the headers were used before the body had been accepted.
        service->on(
            "POST", "/auth/login",
            httpkit::Response{200, {{"Content-Type", contentType}, {"Set-Cookie", "kw=1; Path=/"}}, body});
        QVERIFY_THROWS_EXCEPTION(
            kwantel::JsonFormatError,
            runTask(api->request(QStringLiteral("/auth/login"), QStringLiteral("POST"), Json::object())));
        QVERIFY(!api->cookie());
        QVERIFY(testing::store().entries.isEmpty());
    }

    // A JSON document need not be an object or a list: bare texts, numbers, flags and null have to
    // come through as they are.
    void answersOfEveryShapeDecode_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("text") << QByteArray(R"("hello")");
        QTest::newRow("number") << QByteArray("12");
        QTest::newRow("flag") << QByteArray("true");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("list of mixed") << QByteArray(R"([1,"a",null,{"id":[]}])");
    }
    void answersOfEveryShapeDecode() {
        QFETCH(QByteArray, body);
        service->on("GET", "/config", httpkit::Response::json(body));
        const Json answer = runTask(api->request(QStringLiteral("/config")));
        // The expected value comes from the JSON library reading the same bytes directly, so the
        // table needs no second column.
        QCOMPARE(answer, Json::parse(body.toStdString()));
    }

    void charsetRule() {
        // Latin-1 when the content type names no charset and is no JSON.
        service->on("GET", "/config",
                    httpkit::Response{200, {{"Content-Type", "text/plain"}}, QByteArray("\"caf\xe9\"")});
        // The byte e9 is the letter é in Latin-1, but followed by a quote it is no valid UTF-8, so
        // this answer decodes only under the Latin-1 rule.
        QCOMPARE(runTask(api->request(QStringLiteral("/config"))), Json("café"));
        // Here the same letter is the two bytes c3 a9. JSON without a charset is UTF-8; read as
        // Latin-1 it would become "cafÃ©".
        service->on(
            "GET", "/other",
            httpkit::Response{200, {{"Content-Type", "application/json"}}, QByteArray("\"caf\xc3\xa9\"")});
        QCOMPARE(runTask(api->request(QStringLiteral("/other"))), Json("café"));
    }

    // Several "set-cookie" lines (a load balancer adds its own): the session
    // cookie is taken by its name, and it is sent afterwards.
    void severalSetCookieLines_data() {
        QTest::addColumn<QByteArrayList>("lines");
        QTest::addColumn<QString>("cookie");
        QTest::newRow("session last")
            << QByteArrayList{"lb=node7; Path=/", "kw_session=abc; Path=/; HttpOnly"} << "kw_session=abc";
        QTest::newRow("session first")
            << QByteArrayList{"kw_session=abc; HttpOnly", "lb=node7; Path=/"} << "kw_session=abc";
        // A lone cookie is taken whatever its name is. The name is needed only to choose among
        // several.
        QTest::newRow("one line") << QByteArrayList{"other=1; Path=/"} << "other=1";
        // With several cookies and none recognised by name, all of them are kept, joined the way a
        // Cookie header lists them. The attributes are dropped: "a=1; Path=/" and "b=2" become
        // "a=1; b=2".
        QTest::newRow("none named") << QByteArrayList{"a=1; Path=/", "b=2"} << "a=1; b=2";
    }
    void severalSetCookieLines() {
        QFETCH(QByteArrayList, lines);
        QFETCH(QString, cookie);
        // A list of pairs and not a map, because the same header name has to go out several times
        // and in the row's order.
        QList<QPair<QByteArray, QByteArray>> headers;
        for (const QByteArray& line : lines)
            headers.append({"Set-Cookie", line});
        service->onJson("POST", "/auth/login", {{"ok", true}}, 200, headers);
        runTask(api->request(QStringLiteral("/auth/login"), QStringLiteral("POST"), Json::object()));
        QCOMPARE(api->cookie().value_or(QString()), cookie);
        // The second request carries no cookie of its own making, so what the service receives
        // here is the cookie captured from the sign-in answer.
        service->onJson("GET", "/organizations", Json::array());
        runTask(api->request(QStringLiteral("/organizations")));
        QCOMPARE(service->requestsTo("GET", "/organizations").value(0).header("cookie"), cookie.toLatin1());
    }

    // Encoded dots are dots to the server: such a path never leaves.
    void pathsThatLeaveTheEndpointAreRefused_data() {
        // %2e stands for a dot, in either case of the letter. The rows mix plain and encoded ones,
        // since a check for "/../" in the text alone would pass most of them.
        QTest::addColumn<QString>("path");
        QTest::newRow("encoded dots") << "/%2e%2e/%2e%2e/auth/logout";
        QTest::newRow("capital escapes") << "/organizations/1/documents/%2E%2E/%2E%2E/auth/logout";
        QTest::newRow("plain dots") << "/organizations/1/../../auth/logout";
        QTest::newRow("one dot") << "/organizations/%2e/x";
        QTest::newRow("mixed") << "/.%2e/auth/logout";
        // This path does not begin with a slash. Joined to a base that ends in the host, the "@"
        // would turn what stands before it into user information and make the name after it the
        // host.
        QTest::newRow("another host") << "@evil.example/x";
    }
    void pathsThatLeaveTheEndpointAreRefused() {
        QFETCH(QString, path);
        // The path the dots lead to does have an answer. A request that got through would succeed
        // and be counted, so the failures below cannot come from a missing page.
        service->onJson("GET", "/auth/logout", {{"ok", true}});
        QVERIFY(errorOf([&] { runTask(api->request(path)); }).startsWith(QLatin1String("Exception: ")));
        QVERIFY(errorOf([&] {
                    runTask(api->downloadPrivate(path, QStringLiteral("f")));
                }).startsWith(QLatin1String("Exception: ")));
        // Nothing was delivered for either call, so the refusal comes before sending and not from
        // the service's answer.
        QCOMPARE(service->delivered(), 0);
    }

    // A file is whole or refused, on each of the four roads a file comes
    // by, over plain HTTP (the stand-in on this computer) and over TLS (the
    // service): nothing is handed on, nothing saved, an older file stays.
    void filesAreWholeOrRefused_data() {
        // Each row is the raw bytes of one answer and how the connection ends.
        // filesAreWholeOrRefused fetches it by all four roads and expects the same text from each,
        // or the same file when `printed` is empty.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("printed"); // empty: taken whole
        QTest::addColumn<QByteArray>("file");
        // The header block is left open: a row adds its own length or encoding line and the blank
        // line that starts the body.
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\n";
        const QByteArray whole(200'000, 'w');
        const QString cutOff =
            QStringLiteral("Exception: The connection broke off before the answer was complete.");
        const QString unchecked = QStringLiteral("Exception: The file could not be checked to be complete.");
        const QString conflicting =
            QStringLiteral("Exception: The file was refused: the service gave two different lengths for it.");
        for (const bool tls : {false, true}) {
            const QByteArray over = tls ? "over TLS: " : "over HTTP: ";
            // An empty `printed`, written {} below, means that the file has to be taken; `file` is
            // then the expected content. Rows that are refused leave it out, since it is not
            // compared for them.
            const auto add = [&](const char* name, const QByteArray& answer, bool reset,
                                 const QString& printed, const QByteArray& file = {}) {
                QTest::newRow((over + name).constData()) << answer << reset << tls << printed << file;
            };
            // 400 of 1000 announced bytes arrive. This row closes in an orderly way and the next
            // one resets the connection; both have to give the same text.
            add("cut-off body", head + "Content-Length: 1000\r\n\r\n" + QByteArray(400, 'x'), false, cutOff);
            add("reset", head + "Content-Length: 1000\r\n\r\n" + QByteArray(400, 'x'), true, cutOff);
            // All 40 announced bytes arrive, so the length is right, but they are no gzip stream.
            // Counting bytes would not notice; the failed unpacking is reported as an answer that
            // broke off.
            add("bad compression",
                head + "Content-Encoding: gzip\r\nContent-Length: 40\r\n\r\n" + QByteArray(40, 'z'), false,
                cutOff);
            add("whole with its length", head + "Content-Length: 200000\r\n\r\n" + whole, false, {}, whole);
            // A repeated length that agrees with the first leaves no doubt about the size, so the
            // file is taken.
            add("the same length twice",
                head + "Content-Length: 200000\r\nContent-Length: 200000\r\n\r\n" + whole, false, {}, whole);
            // Two lengths that disagree: which is right cannot be known.
            add("two different lengths",
                head + "Content-Length: 100\r\nContent-Length: 200000\r\n\r\n" + whole, false, conflicting);
            add("two different lengths, the longer first",
                head + "Content-Length: 200000\r\nContent-Length: 100\r\n\r\n" + whole, false, conflicting);
            // One line with two values, "100, 200000", is the same contradiction as two lines and
            // must not be read as 100.
            add("two lengths in one line", head + "Content-Length: 100, 200000\r\n\r\n" + whole, false,
                conflicting);
            // Without a length or chunks only the close ends the body, and a
            // close cannot tell a whole file from one cut off.
            add("ended by the close, no length", head + "\r\n" + whole, false, unchecked);
            // Chunk sizes are hexadecimal: "100" announces 256 bytes, of which 100 are sent, and
            // the closing chunk of size 0 is missing.
            add("chunks cut off", head + "Transfer-Encoding: chunked\r\n\r\n100\r\n" + QByteArray(100, 'x'),
                false, tls ? cutOff : unchecked);
            add("chunks cut off, reset",
                head + "Transfer-Encoding: chunked\r\n\r\n100\r\n" + QByteArray(100, 'x'), true,
                tls ? cutOff : unchecked);
            // Over plain HTTP a cut-off chunk can read as the end of the body
            // when the close comes with its last bytes: a file without its
            // length is refused there, cut off or not, so that the outcome
            // never depends on timing. Over TLS the end of the last chunk is
            // what ends the body, and a cut-off chunk is always reported.
            add("whole chunks, no length",
                head + "Transfer-Encoding: chunked\r\n\r\n4\r\nwhol\r\n2\r\ne!\r\n0\r\n\r\n", false,
                tls ? QString() : unchecked, "whole!");
        }
    }
    void filesAreWholeOrRefused() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, reset);
        QFETCH(bool, tls);
        QFETCH(QString, printed);
        QFETCH(QByteArray, file);
        // Declared before the server and the client so that it is destroyed after them: both live
        // wholly under the changed TLS configuration.
        std::optional<TrustedCertificate> trusted;
        if (tls) {
            // Without this check a computer that lacks openssl would report handshake failures in
            // each TLS row, with no hint of the cause.
            QVERIFY2(!testCertificate().certificate.isNull() && !testCertificate().key.isNull(),
                     "the test certificate could not be made (is openssl installed?)");
            trusted.emplace();
        }
        RawServer raw(answer, reset, tls);
        Api client(raw.baseUrl(), QStringLiteral("https://app.kwantel.test"));
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("kept.pdf"));
        {
            // The older file is written in a scope of its own, so it is flushed and closed before
            // a download tries to replace it.
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("older");
        }
        const auto contentOf = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
        };
        // The four roads: to a file the caller names, to a private file, an invoice's original
        // streamed to disk, and a received file's original held in memory. Just the first one
        // writes to `target`; the others must leave it alone.
        const std::function<QByteArray()> roads[] = {
            [&] {
                runTask(client.downloadFile(QStringLiteral("/documents/1"), target));
                return contentOf(target);
            },
            [&] {
                // The file is read in the same expression that yields the download, while the
                // returned object still exists.
                return contentOf(
                    runTask(client.downloadPrivate(QStringLiteral("/documents/1"), QStringLiteral("f.pdf")))
                        .path);
            },
            [&] { return originalOf(client, QStringLiteral("1")); },
            [&] { return runTask(client.handoverOriginal(QStringLiteral("o"), QStringLiteral("1"))).bytes; },
        };
        // The number of the road goes in front of the message of a failed check, because the row's
        // name does not tell which of the four went wrong.
        int road = 0;
        for (const std::function<QByteArray()>& fetch : roads) {
            // Stays empty when the fetch fails, since the exception leaves before the assignment;
            // it is compared only in rows where the file has to arrive.
            QByteArray got;
            const QString failure = errorOf([&] { got = fetch(); });
            if (printed.isEmpty()) {
                QVERIFY2(failure == QLatin1String("<no failure>"),
                         qPrintable(QString::number(road) + failure));
                QCOMPARE(got, file);
            } else {
                QVERIFY2(failure == printed, qPrintable(QString::number(road) + failure));
                // Checked after every road, so a refused download may neither truncate the older
                // file nor put a partial one in its place.
                QCOMPARE(contentOf(target), QByteArray("older"));
            }
            ++road;
        }
        // The folder may hold just the older file after all four refusals. Hidden files are listed
        // too, so that a partial file under a temporary name would be found.
        if (!printed.isEmpty())
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.pdf"});
    }

    // A JSON answer with lengths that disagree is refused as well: read up
    // to the first it would be another answer than the one sent.
    void conflictingLengthsRefuseAnAnswer() {
        // "{}" is 2 bytes and the whole body is 13. Read up to the first length the answer would
        // be a valid, empty object, so the parser alone would not notice that anything is wrong.
        RawServer raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
                      "Content-Length: 13\r\n\r\n{}{\"ok\":true}",
                      false);
        Api client(raw.baseUrl(), QStringLiteral("https://app.kwantel.test"));
        QCOMPARE(
            errorOf([&] { runTask(client.request(QStringLiteral("/config"))); }),
            QStringLiteral("Exception: The service's answer was refused: it gave two different lengths."));
    }

    void downloadFileStreamsWholeFiles() {
        // Larger than the 10 MB of the evidence calls.
        const QByteArray big(11 * 1024 * 1024, 'k');
        // The file is 11,534,336 bytes, so a limit of 10,485,760 would refuse it.
        service->on("GET", "/export.zip", httpkit::Response::bytes(big, "application/zip"));
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("export.zip"));
        qint64 heard = 0;
        // The limit is given only because the progress callback comes after it in the parameter
        // list. The callback overwrites `heard` each time, so at the end it holds the last count
        // reported, which has to be the full size.
        runTask(api->downloadFile(QStringLiteral("/export.zip"), target, Api::kMaxDownloadBytes,
                                  [&](qint64 received, qint64) { heard = received; }));
        QCOMPARE(QFileInfo(target).size(), big.size());
        QCOMPARE(heard, big.size());
        // Past its own limit it fails and leaves nothing.
        const QString small = dir.filePath(QStringLiteral("small.zip"));
        // The limit here is 1024 bytes against a file of more than 11 million. The private
        // download of a file is not involved; this is the same streaming call with a lower limit.
        QVERIFY(errorOf([&] {
                    runTask(api->downloadFile(QStringLiteral("/export.zip"), small, 1024));
                }).startsWith(QLatin1String("Exception: ")));
        QVERIFY(!QFile::exists(small));
    }

    void signInCapturesAndStoresSession() {
        // A session has two halves from two places: the token comes from the answer's body, the
        // cookie from its header.
        service->onJson("POST", "/auth/login", {{"token", "tok-123"}, {"user", {{"id", 1}}}}, 200,
                        {{"Set-Cookie", "kw_session=abc; Path=/; HttpOnly"}});
        runTask(
            api->request(QStringLiteral("/auth/login"), QStringLiteral("POST"), Json{{"email", "a@b.nl"}}));
        QCOMPARE(api->cookie().value_or(QString()), QStringLiteral("kw_session=abc"));
        QCOMPARE(api->token().value_or(QString()), QStringLiteral("tok-123"));
        // The text in the store is compared letter for letter, because restoreSession has to read
        // it back: compact JSON, the cookie first and without its attributes. Changing this form
        // affects entries that users already have.
        QCOMPARE(testing::store().entries.value(api->sessionKey()),
                 QStringLiteral(R"({"cookie":"kw_session=abc","token":"tok-123"})"));
        // The address of the service is part of the key, so sessions of different services do not
        // overwrite each other in one store.
        QCOMPARE(api->sessionKey(), QStringLiteral("session:") + service->baseUrl());

        // The captured session has to be used from the next request on, without a restore in
        // between.
        service->onJson("GET", "/organizations", Json::array());
        runTask(api->request(QStringLiteral("/organizations")));
        const auto r = service->requestsTo("GET", "/organizations").value(0);
        QCOMPARE(r.header("cookie"), QByteArray("kw_session=abc"));
        QCOMPARE(r.header("authorization"), QByteArray("Bearer tok-123"));
    }

    // With a session the client headers go in the order the service reads
    // them: origin, client, content type (JSON only), cookie, bearer token.
    void sessionHeadersGoInOrder_data() {
        QTest::addColumn<bool>("json");
        QTest::newRow("JSON request") << true;
        QTest::newRow("download") << false;
    }
    void sessionHeadersGoInOrder() {
        QFETCH(bool, json);
        // The sign-in fills both halves of the session, as otherwise the last two headers would
        // not be sent and their order could not be seen.
        service->onJson("POST", "/auth/login", {{"token", "tok-123"}}, 200,
                        {{"Set-Cookie", "kw_session=abc; Path=/; HttpOnly"}});
        service->onJson("GET", "/organizations", Json::array());
        runTask(
            api->request(QStringLiteral("/auth/login"), QStringLiteral("POST"), Json{{"email", "a@b.nl"}}));
        // Both kinds of request go to the same path, so they differ only in how the client builds
        // them.
        if (json)
            runTask(api->request(QStringLiteral("/organizations")));
        else
            runTask(api->downloadPrivate(QStringLiteral("/organizations"), QStringLiteral("f")));

        QList<QByteArray> expected = {"origin", "x-kwantel-client", "content-type", "cookie",
                                      "authorization"};
        // A download sends no body and expects no JSON, so the content type drops out and the
        // other four keep their order.
        if (!json)
            expected.removeAll("content-type");
        const auto r = service->requestsTo("GET", "/organizations").value(0);
        QList<QByteArray> sent;
        // The transport adds headers of its own. Only the five names of interest are kept, in the
        // order in which they arrived; names are compared in lower case because their case carries
        // no meaning in HTTP.
        for (const auto& [name, value] : r.headers)
            if (expected.contains(name.toLower()))
                sent.append(name.toLower());
        QCOMPARE(sent, expected);
        QCOMPARE(r.header("origin"), QByteArray("https://app.kwantel.test"));
        QCOMPARE(r.header("cookie"), QByteArray("kw_session=abc"));
        QCOMPARE(r.header("authorization"), QByteArray("Bearer tok-123"));

        QList<QByteArray> built;
        // The same order is asked of the list the client builds, so a difference between this
        // check and the one above would point at the transport.
        for (const auto& [name, value] : api->headers(json))
            built.append(name.toLower());
        QCOMPARE(built, expected);
    }

    void captureOnlyOnExactSignInPaths() {
        // The path begins with a sign-in path but goes on after it. Its answer has a token and a
        // cookie, which a comparison by prefix would take as a session.
        service->onJson("POST", "/auth/login/other", {{"token", "nope"}}, 200, {{"Set-Cookie", "x=1"}});
        runTask(api->request(QStringLiteral("/auth/login/other"), QStringLiteral("POST"), Json::object()));
        QVERIFY(!api->token());
        QVERIFY(!api->cookie());
    }

    void signInWithoutRememberIsNotStored() {
        // Has to be set before the sign-in, since the store is written as part of handling that
        // answer. The session is then kept in memory only.
        api->setRemember(false);
        service->onJson("POST", "/auth/login/mfa", {{"token", "t2"}});
        runTask(api->request(QStringLiteral("/auth/login/mfa"), QStringLiteral("POST"), Json::object()));
        QCOMPARE(api->token().value_or(QString()), QStringLiteral("t2"));
        QVERIFY(!api->cookie());
        // The number of writes is checked and not the entries, so writing a session and removing
        // it again would be noticed too.
        QCOMPARE(testing::store().writes, 0);
    }

    void signInWithoutSessionKeepsTheOldOne() {
        // The first sign-in gives a full session. The second succeeds but has no cookie and a
        // number, 12, for a token: neither is usable, and neither may empty what is held.
        service->onJson("POST", "/auth/login", {{"token", "first"}}, 200, {{"Set-Cookie", "kw=1"}});
        runTask(api->request(QStringLiteral("/auth/login"), QStringLiteral("POST"), Json::object()));
        service->onJson("POST", "/auth/continue", {{"token", 12}});
        runTask(api->request(QStringLiteral("/auth/continue"), QStringLiteral("POST"), Json::object()));
        QCOMPARE(api->token().value_or(QString()), QStringLiteral("first"));
        QCOMPARE(api->cookie().value_or(QString()), QStringLiteral("kw=1"));
    }

    void failedSignInChangesNothing() {
        // The refused answer carries a token and a cookie, so it would start a session if the
        // status were not looked at first.
        service->onJson("POST", "/auth/login", {{"message", "BAD"}, {"token", "x"}}, 401,
                        {{"Set-Cookie", "kw=2"}});
        QVERIFY_THROWS_EXCEPTION(ApiError, runTask(api->request(QStringLiteral("/auth/login"),
                                                                QStringLiteral("POST"), Json::object())));
        QVERIFY(!api->cookie());
        QVERIFY(!api->token());
        QCOMPARE(testing::store().writes, 0);
    }

    void logoutClearsTheStoredSession() {
        // The session is put in the store and restored, so that memory and store both hold it
        // before signing out; otherwise the checks below could pass without anything having been
        // cleared.
        testing::store().entries.insert(api->sessionKey(), QStringLiteral(R"({"cookie":"c","token":"t"})"));
        QVERIFY(runTask(api->restoreSession()));
        service->onJson("POST", "/auth/logout", {{"ok", true}});
        runTask(api->request(QStringLiteral("/auth/logout"), QStringLiteral("POST")));
        QVERIFY(!testing::store().entries.contains(api->sessionKey()));
        QVERIFY(!api->cookie());
        QVERIFY(!api->token());
        // A restore after signing out finds nothing, which is what the next start of the
        // application would see.
        QVERIFY(!runTask(api->restoreSession()));
    }

    void restoreSession_data() {
        // The whole entry is accepted or refused: where `restored` is false, cookie and token are
        // both expected empty, even if one of them was usable on its own.
        QTest::addColumn<QString>("stored"); // "<none>" for no entry
        QTest::addColumn<bool>("restored");
        QTest::addColumn<QString>("cookie");
        QTest::addColumn<QString>("token");
        QTest::newRow("none") << "<none>" << false << ""
                              << "";
        QTest::newRow("both") << R"({"cookie":"c=1","token":"t"})" << true << "c=1"
                              << "t";
        // A null half is fine as long as the other half is there: this is the form of a session
        // that has no cookie.
        QTest::newRow("token only") << R"({"cookie":null,"token":"t"})" << true << ""
                                    << "t";
        QTest::newRow("both null") << R"({"cookie":null,"token":null})" << false << ""
                                   << "";
        QTest::newRow("not json") << "{cookie" << false << ""
                                  << "";
        QTest::newRow("a list") << R"(["c","t"])" << false << ""
                                << "";
        // A token of the wrong type refuses the entry together with its cookie, which by itself is
        // a proper text.
        QTest::newRow("number token") << R"({"cookie":"c","token":5})" << false << ""
                                      << "";
        QTest::newRow("json text") << R"("session")" << false << ""
                                   << "";
        // A missing member is not the same as null: {"cookie":null,"token":"t"} is restored,
        // {"token":"t"} is not. The next row is its mirror image.
        QTest::newRow("cookie missing") << R"({"token":"t"})" << false << ""
                                        << "";
        QTest::newRow("token missing") << R"({"cookie":"c=1"})" << false << ""
                                       << "";
    }
    void restoreSession() {
        QFETCH(QString, stored);
        QFETCH(bool, restored);
        QFETCH(QString, cookie);
        QFETCH(QString, token);
        // The marker row inserts nothing, so it tests a store without an entry and not one with an
        // odd text.
        if (stored != QLatin1String("<none>"))
            testing::store().entries.insert(api->sessionKey(), stored);
        QCOMPARE(runTask(api->restoreSession()), restored);
        QCOMPARE(api->cookie().value_or(QString()), cookie);
        QCOMPARE(api->token().value_or(QString()), token);
        // A bad entry is not deleted by restoring.
        QCOMPARE(testing::store().entries.contains(api->sessionKey()), stored != QLatin1String("<none>"));
    }

    void storeFailuresAreSwallowed() {
        // From here on the store fails. Each of the three calls below still has to end normally:
        // the restore reports no session, the sign-in holds its token in memory, and signing out
        // clears it there.
        testing::store().failing = true;
        QVERIFY(!runTask(api->restoreSession()));
        service->onJson("POST", "/auth/login", {{"token", "t"}});
        runTask(api->request(QStringLiteral("/auth/login"), QStringLiteral("POST"), Json::object()));
        QCOMPARE(api->token().value_or(QString()), QStringLiteral("t"));
        runTask(api->clearSession());
        QVERIFY(!api->token());
    }

    void clearSessionEmptiesMemoryBeforeWaiting() {
        testing::store().entries.insert(api->sessionKey(), QStringLiteral(R"({"cookie":"c","token":"t"})"));
        QVERIFY(runTask(api->restoreSession()));
        // The task starts running when it is called and stops at its first wait, so what stands
        // before that wait has happened by the next line. Were the session cleared after the store
        // answered, requests made meanwhile would still carry it.
        auto pending = api->clearSession();
        QVERIFY(!api->token());
        QVERIFY(!api->cookie());
        // Running the task to its end completes the part that does wait, the removal from the
        // store.
        runTask(std::move(pending));
        QVERIFY(testing::store().entries.isEmpty());
    }

    // The document is built from the parser's events: key order kept, a
    // repeated key keeps its place and takes the last value, nesting limited.
    void parsedDocuments_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected"); // empty: refused
        QTest::newRow("key order") << QByteArray(R"({"b":1,"a":2,"c":{"z":[1,{"y":2,"x":3}],"w":{}}})")
                                   << QByteArray(R"({"b":1,"a":2,"c":{"z":[1,{"y":2,"x":3}],"w":{}}})");
        // "a" is first at the front with 1 and comes again at the end with an object: it keeps the
        // front place and takes the object.
        QTest::newRow("repeated key")
            << QByteArray(R"({"a":1,"b":2,"a":{"c":3}})") << QByteArray(R"({"a":{"c":3},"b":2})");
        // The keys run from k99 down to k0 with the values 0 to 99, so k39 gets 60, as 99 - 60 =
        // 39. It is repeated at the end with 7, so the expected text has 7 at position 60 and no
        // entry at the end. The falling order would show any sorting of the keys.
        QByteArray many = "{", manyExpected = "{";
        for (int i = 0; i < 100; ++i) {
            many += "\"k" + QByteArray::number(99 - i) + "\":" + QByteArray::number(i) + ",";
            manyExpected += (i ? "," : "") + ("\"k" + QByteArray::number(99 - i) + "\":") +
                            QByteArray::number(i == 60 ? 7 : i);
        }
        many += "\"k39\":7}";
        manyExpected += "}";
        QTest::newRow("repeated key in a large object") << many << manyExpected;
        QTest::newRow("scalar") << QByteArray(" 42 ") << QByteArray("42");
        // An escaped letter comes out as the letter itself, while a line break stays escaped, as
        // JSON requires inside a text.
        QTest::newRow("texts") << QByteArray(R"(["\u00e9\n","€"])") << QByteArray(R"(["é\n","€"])");
        // The limit lies between this row and the next one: 256 levels are read, 257 are refused
        // although the brackets match.
        QTest::newRow("256 deep") << QByteArray(256, '[') + QByteArray(256, ']')
                                  << QByteArray(256, '[') + QByteArray(256, ']');
        QTest::newRow("257 deep") << QByteArray(257, '[') + QByteArray(257, ']') << QByteArray();
        QTest::newRow("deep objects") << QByteArray(300, '[') + "{\"a\":" << QByteArray();
        // A complete document followed by anything but white space is refused as a whole; the part
        // before it is not returned.
        QTest::newRow("trailing text") << QByteArray(R"({"a":1} x)") << QByteArray();
        QTest::newRow("cut off") << QByteArray(R"({"a":[1,2)") << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("comment") << QByteArray("/* x */ 1") << QByteArray();
    }
    void parsedDocuments() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        if (expected.isEmpty()) {
            // The two entry points have to agree: what parse() refuses with an exception,
            // tryParse() gives back as no value.
            QCOMPARE(errorOf([&] { kwantel::json::parse(input); }),
                     QStringLiteral("Exception: FormatException: Unexpected answer from the service"));
            QVERIFY(!kwantel::json::tryParse(input));
        } else {
            // Comparing the written form tests the order of the keys, which a comparison of values
            // need not do.
            QCOMPARE(kwantel::json::dump(kwantel::json::parse(input)), expected);
        }
    }

    // A large answer is parsed on a worker thread, so that the window keeps
    // painting; the caller goes on on its own (the GUI) thread with the whole
    // document. Nothing of a parse's size or more is ever parsed inline.
    void largeAnswersAreParsedOffTheGuiThread_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("onWorker");
        QTest::newRow("7 MB") << 24000 << true << true;
        QTest::newRow("just over the threshold") << 920 << true << true;
        QTest::newRow("small") << 10 << true << false;
        QTest::newRow("7 MB, cut off") << 24000 << false << true;
    }
    void largeAnswersAreParsedOffTheGuiThread() {
        QFETCH(int, rows);
        QFETCH(bool, valid);
        QFETCH(bool, onWorker);
        QByteArray body = rowsAnswer(rows);
        // Guards the table itself. If the row text or the threshold changes so that 920 rows no
        // longer reach it, the test stops here and not at a puzzling count further down.
        QCOMPARE(body.size() >= Api::kWorkerParseBytes, onWorker);
        if (rows == 24000)
            QVERIFY(body.size() > 7'000'000);
        // Takes away the closing "]}". The body is still far above the threshold, so the failure
        // has to come back from the worker thread to the caller.
        if (!valid)
            body.chop(2);
        service->on("GET", "/rows", httpkit::Response::json(body));
        // The counters belong to the process and grow from test to test, so only the difference
        // across this one request means something.
        const Api::ParseCounts before = Api::parseCounts();
        QThread* resumedOn = nullptr;
        if (!valid) {
            QCOMPARE(
                errorOf([&] { runTask(requestNotingThread(*api, QStringLiteral("/rows"), &resumedOn)); }),
                QStringLiteral("Exception: FormatException: Unexpected answer from the service"));
        } else {
            const Json answer = runTask(requestNotingThread(*api, QStringLiteral("/rows"), &resumedOn));
            // The caller must not go on on the worker thread: code after a request touches objects
            // of the GUI thread.
            QCOMPARE(resumedOn, QCoreApplication::instance()->thread());
            QCOMPARE(int(answer.at("rows").size()), rows);
            // The last row is looked at because it is the one that goes missing when a document is
            // not read to its end.
            const Json& last = answer.at("rows").back();
            QCOMPARE(last.at("id"), rows - 1);
            QCOMPARE(last.at("counterparty").at("iban"), "NL91ABNA0417164300");
            QStringList keys;
            for (const auto& [key, value] : last.items())
                keys << QString::fromStdString(key);
            QCOMPARE(keys, QStringList({"id", "date", "description", "amountCents", "status", "counterparty",
                                        "tags", "note", "booked"}));
        }
        const Api::ParseCounts after = Api::parseCounts();
        // One parse on a worker for a large answer, valid or not, and none for a small one.
        QCOMPARE(after.onWorker - before.onWorker, onWorker ? 1 : 0);
        // This figure is the largest seen in the process so far, so it covers the answers of the
        // tests that ran before as well.
        QVERIFY(after.largestInline < Api::kWorkerParseBytes);
    }

    void closedWhileALargeAnswerIsParsed() {
        service->on("GET", "/rows", httpkit::Response::json(rowsAnswer(2000)));
        // The worker pool is held busy, so that the parse waits in its queue
        // until the client is gone.
        QThreadPool* pool = QThreadPool::globalInstance();
        // The global pool is shared by everything in the process; its size is kept here and put
        // back at the end.
        const int threads = pool->maxThreadCount();
        // With one thread allowed, a single waiting job is enough to keep any other job in the
        // queue.
        pool->setMaxThreadCount(1);
        // Starts at zero, so the job's acquire() blocks until the release() below.
        QSemaphore held;
        pool->start([&held] { held.acquire(); });
        // A client of its own, on the heap, as this test decides the moment at which it is
        // deleted.
        auto* closing = new Api(service->baseUrl(), QStringLiteral("https://app.kwantel.test"));
        testing::detail::Outcome<Json> outcome;
        // The counter goes up when the parse is handed to the pool, not when it has run. That is
        // how the test can wait for it while the only thread is blocked.
        const int started = Api::parseCounts().onWorker;
        auto driver = testing::detail::drive(closing->request(QStringLiteral("/rows")), &outcome);
        WAIT_VERIFY(Api::parseCounts().onWorker > started);
        QVERIFY(!outcome.done);
        // The parse is still in the queue when the client is destroyed. Once the job is released
        // it runs without a client, so it may not reach back into one.
        delete closing;
        held.release();
        WAIT_VERIFY(outcome.done);
        // The pool's jobs have to be over before this function returns, because one of them holds
        // a reference to the local semaphore.
        pool->waitForDone();
        pool->setMaxThreadCount(threads);
        QVERIFY(outcome.error);
        // The stored exception is thrown again so that errorOf can read its text.
        QCOMPARE(errorOf([&] { std::rethrow_exception(outcome.error); }),
                 QStringLiteral("Exception: The service client was closed"));
    }

    // 10 MB means 10 x 1024 x 1024 = 10,485,760 bytes, and the limit itself is still allowed.
    void uploadSizeLimit_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("sent");
        QTest::newRow("exactly the limit") << qint64(10'485'760) << true;
        QTest::newRow("one byte more") << qint64(10'485'761) << false;
    }
    void uploadSizeLimit() {
        QFETCH(qint64, size);
        QFETCH(bool, sent);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("photo.jpg"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The size is set without writing any content, which is enough here as only the number of
        // bytes counts.
        QVERIFY(f.resize(size));
        f.close();
        // The organisation's name has a space in it, so the client has to encode it in the address
        // and the service sees it decoded again.
        service->onJson("POST", "/organizations/org 1/documents", {{"id", "d1"}});
        if (sent) {
            const Json doc = runTask(api->upload(QStringLiteral("org 1"), path));
            QCOMPARE(doc.at("id"), "d1");
            const auto r = service->requestsTo("POST", "/organizations/org 1/documents").value(0);
            QCOMPARE(r.query.queryItemValue(QStringLiteral("workflow")), QStringLiteral("chat"));
            // The part is looked up by its form name and is null when there is none, hence the
            // check before its members are read.
            const auto* part = r.part("file");
            QVERIFY(part);
            // The name sent is a fixed one: the file is called photo.jpg on disk, and that name
            // does not reach the service.
            QCOMPARE(part->fileName, QByteArray("invoice.jpg"));
            QCOMPARE(part->contentType, QByteArray("application/octet-stream"));
            QCOMPARE(part->body.size(), size);
            // The body is a form with parts. Were the JSON content type of other requests sent
            // along, the service could not take the parts apart.
            QVERIFY(!r.header("content-type").startsWith("application/json"));
        } else {
            QCOMPARE(errorOf([&] { runTask(api->upload(QStringLiteral("org 1"), path)); }),
                     QStringLiteral("Exception: The image is larger than 10 MB"));
            // The size is checked before anything is sent, so the service has not seen a single
            // request.
            QCOMPARE(service->requests().size(), 0);
        }
    }

    void uploadAndDownloadFailures() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.jpg"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("jpeg");
        f.close();
        // The failures of files have texts of their own, and the "X" that the service sends does
        // not show up in any of them. The original's text leaves out the status too.
        service->onJson("POST", "/organizations/o/documents", {{"message", "X"}}, 500);
        QCOMPARE(errorOf([&] { runTask(api->upload(QStringLiteral("o"), path)); }),
                 QStringLiteral("Exception: Invoice upload failed (500)"));
        service->onJson("GET", "/export.zip", {{"message", "X"}}, 403);
        QCOMPARE(errorOf([&] {
                     runTask(api->downloadPrivate(QStringLiteral("/export.zip"), QStringLiteral("f")));
                 }),
                 QStringLiteral("Exception: Download failed (403)"));
        service->onJson("GET", "/organizations/o/documents/d", {{"message", "X"}}, 404);
        QCOMPARE(errorOf([&] { originalOf(*api, QStringLiteral("d")); }),
                 QStringLiteral("Exception: Could not open the original invoice"));
    }

    void downloadSendsNoContentType() {
        service->on("GET", "/organizations/o/documents/d", httpkit::Response::bytes("PNGDATA", "image/png"));
        QCOMPARE(originalOf(*api, QStringLiteral("d")), QByteArray("PNGDATA"));
        // A request without a body has no content to describe. The client header is still
        // expected, so the check below shows that the other headers were not lost with it.
        QVERIFY(!service->requests().at(0).hasHeader("content-type"));
        QCOMPARE(service->requests().at(0).header("x-kwantel-client"), QByteArray("macos"));
    }

    void plainHttpRefusedOutsideLoopback() {
        Api remote(QStringLiteral("http://kwantel.example/pilot-api"),
                   QStringLiteral("http://kwantel.example"));
        QVERIFY_THROWS_EXCEPTION(kwantel::NetworkError, runTask(remote.request(QStringLiteral("/config"))));
    }

    void redirectsAreNotFollowed() {
        // The target is an address outside the fake service, so following the redirect would end
        // in another failure than the 302 expected below.
        service->on(
            "GET", "/config",
            httpkit::Response{
                302, {{"Location", "http://127.0.0.1:1/elsewhere"}, {"Content-Type", "text/html"}}, "moved"});
        // A redirect is a failure with its status, and is not followed.
        QCOMPARE(errorOf([&] { runTask(api->request(QStringLiteral("/config"))); }),
                 QStringLiteral("Exception: Action failed (302)"));
        QCOMPARE(service->requests().size(), 1);
    }

    void redirectsAreFailures_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("printed");
        QTest::newRow("sign-in") << "login" << 302 << "Exception: Action failed (302)";
        // 304 is no redirect to another place, but it carries no new answer either; it has to fail
        // like the others and not count as a success without content.
        QTest::newRow("sign-in, not modified") << "login" << 304 << "Exception: Action failed (304)";
        QTest::newRow("json") << "config" << 301 << "Exception: Action failed (301)";
        QTest::newRow("download") << "download" << 302 << "Exception: Download failed (302)";
        QTest::newRow("original") << "original" << 307 << "Exception: Could not open the original invoice";
    }
    void redirectsAreFailures() {
        QFETCH(QString, call);
        QFETCH(int, status);
        QFETCH(QString, printed);
        // The redirect looks like a good sign-in in every other way: it is valid JSON with a token
        // and sets a cookie. Just its status says that nothing of it may be used.
        const httpkit::Response moved{status,
                                      {{"Location", "https://app.kwantel.test/x"},
                                       {"Content-Type", "application/json"},
                                       {"Set-Cookie", "kw=stolen; Path=/"}},
                                      R"({"token":"stolen-token"})"};
        service->on("POST", "/auth/login", moved);
        service->on("GET", "/config", moved);
        service->on("GET", "/export.zip", moved);
        service->on("GET", "/organizations/o/documents/d", moved);
        QCOMPARE(errorOf([&] {
                     if (call == QLatin1String("login"))
                         runTask(api->request(QStringLiteral("/auth/login"), QStringLiteral("POST"),
                                              Json::object()));
                     else if (call == QLatin1String("config"))
                         runTask(api->request(QStringLiteral("/config")));
                     else if (call == QLatin1String("download"))
                         runTask(api->downloadPrivate(QStringLiteral("/export.zip"), QStringLiteral("f")));
                     else
                         originalOf(*api, QStringLiteral("d"));
                 }),
                 printed);
        QVERIFY(!api->token());
        QVERIFY(!api->cookie());
        QVERIFY(testing::store().entries.isEmpty());
        // One request in all, so a failed call neither followed the redirect nor tried again.
        QCOMPARE(service->requests().size(), 1);
    }

    // Parsers like to quote the place where they stopped. The bodies break off or go wrong in or
    // near the token, so a message that passed on such a quote would put the token on screen or in
    // a log.
    void formatFailuresQuoteNothing_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("printed");
        const QString en = QStringLiteral("Exception: FormatException: Unexpected answer from the service");
        QTest::newRow("cut off in the token")
            << QByteArray("{\"token\":\"tok-SECRET-7f3a9c") << int(AppLanguage::en) << en;
        QTest::newRow("bad escape in the token")
            << QByteArray("{\"token\":\"tok-SECRET-\\q\"}") << int(AppLanguage::en) << en;
        // 300 levels are past the limit of 256, so the reader stops before it gets to the text.
        QTest::newRow("too deep") << QByteArray(300, '[') + R"("tok-SECRET")" << int(AppLanguage::en) << en;
        QTest::newRow("dutch") << QByteArray("{\"token\":\"tok-SECRET") << int(AppLanguage::nl)
                               << QStringLiteral(
                                      "Exception: FormatException: Onverwacht antwoord van de dienst");
    }
    void formatFailuresQuoteNothing() {
        QFETCH(QByteArray, body);
        QFETCH(int, language);
        QFETCH(QString, printed);
        kwantel::l10n::appLanguage().set(AppLanguage(language));
        service->on("POST", "/auth/login", httpkit::Response::json(body));
        try {
            runTask(api->request(QStringLiteral("/auth/login"), QStringLiteral("POST"), Json::object()));
            QFAIL("no failure");
        } catch (const kwantel::JsonFormatError& e) {
            QCOMPARE(e.printed(), printed);
            // what() is checked as well as the shown text, since it is what a general handler for
            // exceptions would write down.
            QVERIFY(!QString::fromUtf8(e.what()).contains(QStringLiteral("SECRET")));
        }
        QVERIFY(!api->token());
    }

    // The caps differ by the kind of call: what is held in memory has one, what is streamed to
    // disk goes past 10 MB. Each cap is tried at its exact size and one byte above it.
    void answersAreCapped_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("printed"); // empty: no failure
        QTest::newRow("json at the cap") << "json" << Api::kMaxJsonBytes << "";
        QTest::newRow("json past the cap")
            << "json" << Api::kMaxJsonBytes + 1 << "Exception: The service's answer is too large.";
        // A file goes to disk, past the 10 MB of what is read into memory.
        QTest::newRow("file past 10 MB") << "download" << qint64(10'485'761) << "";
        // An invoice's original is streamed to disk as well; a received
        // file's original keeps its 10 MB.
        QTest::newRow("original past 10 MB") << "original" << qint64(10'485'761) << "";
        QTest::newRow("handover original at the cap") << "handover" << qint64(10'485'760) << "";
        QTest::newRow("handover original past the cap")
            << "handover" << qint64(10'485'761) << "Exception: File exceeds 10 MB";
    }
    void answersAreCapped() {
        QFETCH(QString, call);
        QFETCH(qint64, size);
        QFETCH(QString, printed);
        // A JSON text padded with spaces up to the size.
        QByteArray body(size, ' ');
        // A digit followed by spaces is a valid JSON number of any length wanted, so the row at
        // the cap can be parsed and the size is the only thing that varies.
        body[0] = '1';
        service->on("GET", "/config", httpkit::Response::json(body));
        service->on("GET", "/export.zip", httpkit::Response::bytes(body, "application/zip"));
        service->on("GET", "/organizations/o/documents/d", httpkit::Response::bytes(body, "image/png"));
        service->on("GET", "/organizations/o/handover-evidence/d",
                    httpkit::Response::bytes(body, "image/png"));
        QString got;
        // Keeps its value of -1 when the call throws, so a failure can never pass as a file of the
        // expected size.
        qint64 read = -1;
        try {
            // A decoded number no longer shows how long its text was. That it was decoded stands
            // for the whole body having been read, so the size is filled in by hand.
            if (call == QLatin1String("json"))
                read = runTask(api->request(QStringLiteral("/config"))).is_number() ? size : -1;
            else if (call == QLatin1String("download"))
                read = QFileInfo(
                           runTask(api->downloadPrivate(QStringLiteral("/export.zip"), QStringLiteral("f")))
                               .path)
                           .size();
            else if (call == QLatin1String("original"))
                read = originalOf(*api, QStringLiteral("d")).size();
            else
                read = runTask(api->handoverOriginal(QStringLiteral("o"), QStringLiteral("d"))).bytes.size();
        } catch (const kwantel::Failure& e) {
            got = e.printed();
        }
        // An empty text means that no failure came. This is compared before the size, so an
        // unexpected failure shows its message.
        QCOMPARE(got, printed);
        if (printed.isEmpty())
            QCOMPARE(read, size);
    }

    // A long list is read as it arrives: every item goes to the row reader
    // on a worker thread, in order, and only the rest of the answer is kept.
    void listsAreReadRowByRow_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("rest");
        // An empty key means that the answer itself is the list; after its items have gone to the
        // reader an empty list is left. The item 7 shows that items need not be objects.
        QTest::newRow("the answer itself") << QByteArray(R"([{"n":1},{"n":2},7])") << "" << QByteArray("[]");
        // The list keeps its place in the answer but is handed back empty, while the members
        // before and after it stay in full.
        QTest::newRow("a member") << QByteArray(R"({"opening":5,"lines":[{"n":1},{"n":2},7],"closing":9})")
                                  << "lines" << QByteArray(R"({"opening":5,"lines":[],"closing":9})");
        // An answer without the list is no failure: it comes back unchanged and the reader is not
        // called.
        QTest::newRow("no such list")
            << QByteArray(R"({"opening":5})") << "lines" << QByteArray(R"({"opening":5})");
        // The key names a member at the top level only; the "lines" inside "x" is ordinary content
        // and keeps its item.
        QTest::newRow("a nested list of that name stays")
            << QByteArray(R"({"x":{"lines":[1]},"lines":[{"n":1},{"n":2},7]})") << "lines"
            << QByteArray(R"({"x":{"lines":[1]},"lines":[]})");
    }
    void listsAreReadRowByRow() {
        QFETCH(QByteArray, body);
        QFETCH(QString, key);
        QFETCH(QByteArray, rest);
        service->on("GET", "/books", httpkit::Response::json(body));
        QStringList rows;
        QThread* readOn = nullptr;
        // The first member of the braces, the callback for the count, is left empty as it is
        // optional. The row callback writes to locals of this function from another thread; they
        // are read only after runTask has returned, when the reading is over.
        const Json left = runTask(api->requestList(QStringLiteral("/books"), key.toStdString(),
                                                   {{}, [&](Json& item, std::size_t, int) {
                                                        readOn = QThread::currentThread();
                                                        rows << QString::fromStdString(item.dump());
                                                    }}));
        QCOMPARE(kwantel::json::dump(left), rest);
        // Rows are expected just where the body has "n" items; the row without such a list is the
        // one that takes the other branch.
        if (body.contains("\"n\"")) {
            QCOMPARE(rows, (QStringList{R"({"n":1})", R"({"n":2})", "7"}));
            QVERIFY(readOn != QThread::currentThread());
        } else {
            QVERIFY(rows.isEmpty());
        }
    }

    // A long list that is the whole answer is read in parts at once: the
    // count comes first, then every item once with its place, from workers;
    // an item that is not JSON fails the whole answer.
    void longListsAreReadInParts() {
        Json items = Json::array();
        // The text in each item holds brackets, braces and escaped quotes. Code that divides the
        // list between items has to tell these from the real ones, or it would cut in the middle
        // of an item.
        for (int i = 0; i < 25000; ++i)
            items.push_back(Json{{"n", i}, {"t", "a [bracket], a \"quote\" and a {brace}"}});
        const QByteArray body = kwantel::json::dump(items);
        // Below this size the list would not be divided, and the test would pass without having
        // tried it.
        QVERIFY(body.size() >= Api::kListPartsFrom);
        service->on("GET", "/books", httpkit::Response::json(body));
        std::size_t counted = 0;
        std::vector<int> seen;
        QSet<int> parts;
        QMutex lock;
        bool countFirst = true;
        bool onWorkers = true;
        Api::ListRows rows;
        // The vector is sized once, before any row arrives, so the rows need not grow it. Its -1
        // marks a place that has received nothing.
        rows.count = [&](std::size_t n) {
            counted = n;
            seen.assign(n, -1);
        };
        rows.row = [&](Json& item, std::size_t place, int part) {
            // Several workers call this at once, and the flags, the vector and the set are shared
            // between them.
            QMutexLocker locked(&lock);
            // Joined with its own earlier value, the flag stays false after one bad row. It checks
            // both that the count had come and that the place lies within it.
            countFirst = countFirst && counted > 0 && place < seen.size();
            onWorkers = onWorkers && QThread::currentThread() != qApp->thread();
            // An item without "n" would be noted as -2, which differs both from a real number and
            // from a place left at -1.
            if (place < seen.size())
                seen[place] = int(item.value("n", -2));
            parts.insert(part);
        };
        runTask(api->requestList(QStringLiteral("/books"), "", std::move(rows)));
        QCOMPARE(counted, items.size());
        QVERIFY(countFirst);
        QVERIFY(onWorkers);
        // Item i was made with n = i, so equal values show that no item was lost and that each was
        // reported with its place in the whole list, not in its part.
        for (std::size_t i = 0; i < seen.size(); ++i)
            QCOMPARE(seen[i], int(i));
        // Every part has to have delivered rows; a list read by one worker alone would give a
        // single number here.
        QCOMPARE(parts.size(), Api::kListParts);

        QByteArray broken = body;
        // From the middle of the body the start of the next item is looked up, and an item with a
        // comma before its closing brace goes in front of it. The list stays well divided into
        // items, so only reading that one item can reveal the fault.
        broken.insert(broken.size() / 2 + broken.mid(broken.size() / 2).indexOf("{\"n\""), "{\"n\": 1,},");
        service->on("GET", "/books", httpkit::Response::json(broken));
        QString failure;
        try {
            runTask(api->requestList(QStringLiteral("/books"), "", {{}, [](Json&, std::size_t, int) {}}));
        } catch (const kwantel::Failure& e) {
            failure = e.printed();
        }
        QCOMPARE(failure, QStringLiteral("Exception: FormatException: Unexpected answer from the service"));
    }

    // An answer of an announced length is read into one buffer of its size:
    // its bytes are held once.
    void answerReadIntoItsBuffer() {
        const QByteArray body = rowsAnswer(20000);
        service->on("GET", "/books", httpkit::Response::json(body));
        // send() is used because it returns the raw answer: the decoded document of request()
        // would not show the buffer.
        const kwantel::RawResponse r = runTask(api->send(QStringLiteral("GET"), QStringLiteral("/books"),
                                                         api->headers(true), {}, Api::kMaxListBytes));
        QCOMPARE(r.body, body);
        // A buffer that had grown while reading would mostly have room to spare, so equal capacity
        // and size show that it was made to measure.
        QCOMPARE(r.body.capacity(), body.size());
    }

    // A year of a large business is more than the cap of other answers;
    // past its own cap the caller's text is shown. Other failures are those
    // of `request`.
    void listFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<QString>("printed");
        const QByteArray rows = rowsAnswer(10);
        // The cap is the exact size of the body here and one byte less in the next row, so the
        // boundary itself is allowed.
        QTest::newRow("within its cap") << 200 << rows << qint64(rows.size()) << "";
        QTest::newRow("past its cap")
            << 200 << rows << qint64(rows.size() - 1) << "Exception: Choose a shorter period.";
        QTest::newRow("service failure")
            << 500 << QByteArray(R"({"message":"BOOM"})") << qint64(-1) << "Exception: Action failed (500)";
        // The body breaks off after one complete row, so rows may have been handed on before the
        // failure is known. A caller has to drop what it collected when the call fails.
        QTest::newRow("not JSON") << 200 << QByteArray(R"({"rows":[{"id":1},)") << qint64(-1)
                                  << "Exception: FormatException: Unexpected answer from the service";
    }
    void listFailures() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(qint64, cap);
        QFETCH(QString, printed);
        // 1 << 30 is 1,073,741,824 bytes: the list cap has to be at least that, far above the size
        // of the rows used here.
        QVERIFY(Api::kMaxListBytes >= qint64(1) << 30);
        service->on("GET", "/books", httpkit::Response::json(body, status));
        int rows = 0;
        QString got;
        try {
            runTask(api->requestList(QStringLiteral("/books"), "rows",
                                     {{}, [&](Json&, std::size_t, int) { ++rows; }},
                                     QStringLiteral("Choose a shorter period."), cap));
        } catch (const kwantel::Failure& e) {
            got = e.printed();
        }
        QCOMPARE(got, printed);
        // The number of rows is checked for a success only, as a failed answer makes no promise
        // about how many were read before.
        if (printed.isEmpty())
            QCOMPARE(rows, 10);
    }

    // A small answer under a large limit takes the memory of the answer, not
    // of the limit (a buffer of the limit's size was made first).
    void smallAnswerUnderLargeLimit() {
        service->on("GET", "/books", httpkit::Response::json(R"({"rows":[1,2,3]})"));
        const kwantel::RawResponse r = runTask(api->send(QStringLiteral("GET"), QStringLiteral("/books"),
                                                         api->headers(true), {}, Api::kMaxListBytes));
        QCOMPARE(r.body, QByteArray(R"({"rows":[1,2,3]})"));
        // The limit passed is at least 1 GiB, so a capacity under 1 MiB shows that the buffer was
        // not sized by it. The message gives the capacity found.
        QVERIFY2(r.body.capacity() < 1024 * 1024, qPrintable(QString::number(r.body.capacity())));
    }

    void transferTimeOut_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("printed");
        QTest::newRow("en") << int(AppLanguage::en)
                            << "Exception: The service did not answer. Check the connection and try again.";
        QTest::newRow("nl")
            << int(AppLanguage::nl)
            << "Exception: De dienst antwoordt niet. Controleer de verbinding en probeer het opnieuw.";
        QTest::newRow("ar") << int(AppLanguage::ar)
                            << "Exception: لم تستجب الخدمة. تحقّق من الاتصال وحاول مرة أخرى.";
    }
    void transferTimeOut() {
        QFETCH(int, language);
        QFETCH(QString, printed);
        kwantel::l10n::appLanguage().set(AppLanguage(language));
        // The default of 30 seconds is checked before it is shortened, since the rest of the test
        // would not notice a change to it.
        QCOMPARE(api->transferTimeout(), std::chrono::milliseconds(30'000));
        api->setTransferTimeout(std::chrono::milliseconds(100));
        // The service takes the request and says nothing, so only the client's own clock can end
        // the call.
        service->on("POST", "/auth/profile", testing::FakeService::silence());
        try {
            runTask(api->request(QStringLiteral("/auth/profile"), QStringLiteral("POST"), Json::object()));
            QFAIL("no failure");
        } catch (const kwantel::NetworkError& e) {
            QCOMPARE(e.printed(), printed);
        }
        // Not sent again (on a slow machine the time-out may even come
        // before the request arrived).
        QVERIFY(service->count("POST", "/auth/profile") <= 1);
    }

    void slowAnswerWithinTheTimeOut() {
        api->setTransferTimeout(std::chrono::milliseconds(5000));
        service->onJson("GET", "/config", {{"ok", true}});
        // The service keeps the answer back until the request has arrived
        // and waited; the client keeps waiting for it.
        service->hold("GET", "/config");
        // The request goes out at this call and not first in runTask, which is why the service can
        // be seen holding it in the next line.
        auto pending = api->request(QStringLiteral("/config"));
        WAIT_COMPARE(service->held("GET", "/config"), 1);
        QVERIFY(testing::settle());
        QCOMPARE(service->delivered(), 0);
        // The returned number is how many held requests were let go: one, so the client did not
        // ask a second time while it waited.
        QCOMPARE(service->release("GET", "/config"), 1);
        QCOMPARE(runTask(std::move(pending)).at("ok"), true);
        QCOMPARE(service->count("GET", "/config"), 1);
        WAIT_COMPARE(service->delivered(), 1);
    }

    // Methods that change something at the service. An HTTP client may by itself repeat a request
    // when a reused connection closes under it, which for these could carry out the change twice.
    void bodiesAreNeverSentTwice_data() {
        QTest::addColumn<QString>("method");
        QTest::newRow("sign-in") << "POST";
        QTest::newRow("change") << "PUT";
        QTest::newRow("patch") << "PATCH";
    }
    void bodiesAreNeverSentTwice() {
        QFETCH(QString, method);
        // The first request opens the connection that the second one reuses.
        service->onJson("GET", "/config", {{"ok", true}});
        runTask(api->request(QStringLiteral("/config")));
        // The service closes the connection without answering, once.
        const QByteArray verb = method.toLatin1();
        // Two answers are lined up for the same path and used in turn: the dropped connection for
        // the first request, the token for the one after it.
        service->on(verb, "/auth/login", testing::FakeService::dropped());
        service->onJson(verb, "/auth/login", {{"token", "t"}});
        QVERIFY_THROWS_EXCEPTION(
            kwantel::NetworkError,
            runTask(api->request(QStringLiteral("/auth/login"), method,
                                 Json{{"email", "a@b.nl"}, {"password", "long enough pass"}})));
        // A silent repeat would have shown up twice over: as a second request here and as a token
        // from the second answer in the next line.
        QCOMPARE(service->count(verb, "/auth/login"), 1);
        QVERIFY(!api->token());
        // The next request goes as usual, once.
        runTask(api->request(QStringLiteral("/auth/login"), method, Json::object()));
        QCOMPARE(service->count(verb, "/auth/login"), 2);
        QCOMPARE(api->token().value_or(QString()), QStringLiteral("t"));
    }

    void slowKeyringStartsSignedOut() {
        testing::store().entries.insert(api->sessionKey(), QStringLiteral(R"({"cookie":"c","token":"t"})"));
        // The store now keeps its answers back until the gate opens, as a keyring does that waits
        // for the user to unlock it.
        testing::store().holding = true;
        QCOMPARE(api->restoreTimeout(), std::chrono::milliseconds(5'000));
        // The default was checked one line earlier; 50 milliseconds keeps the test short, and the
        // store does not answer within any time while it is held.
        api->setRestoreTimeout(std::chrono::milliseconds(50));
        QVERIFY(!runTask(api->restoreSession()));
        // The keyring answers late: the session does not come back.
        testing::store().holding = false;
        // Opening the gate lets the first read finish, and processEvents gives what was waiting
        // for it the chance to run. The session it brings comes too late and has to be dropped, or
        // a user shown as signed out would be signed in again unasked.
        testing::store().gate.open();
        QCoreApplication::processEvents();
        QVERIFY(!api->token());
        QVERIFY(!api->cookie());
        // The next start reads it as usual.
        QVERIFY(runTask(api->restoreSession()));
        QCOMPARE(api->token().value_or(QString()), QStringLiteral("t"));
    }

    // A request under way ends as the client goes, abandoned: its caller's
    // handling of a failure (a retry, a page built anew) does not run while
    // its owner is being destroyed, and nothing is left waiting for an
    // answer that cannot come.
    void aRequestUnderWayIsAbandonedAsTheClientGoes() {
        service->onJson("GET", "/organizations", Json::array());
        // The answer is held back so that the request is surely still open when the client goes.
        service->hold("GET", "/organizations");
        auto trail = std::make_shared<QStringList>();
        QCoro::Task<> asking = askTwice(api.get(), trail);
        // Waits until the service has the request, so the client is destroyed in the middle of an
        // exchange and not before it began.
        WAIT_COMPARE(service->requestsTo("GET", "/organizations").size(), 1);
        api.reset();
        // Looked at right after the client is gone, without a turn of the event loop: the caller
        // was ended within the destruction itself. The single entry shows that neither "first
        // failed" nor a second attempt came before it.
        QCOMPARE(*trail, QStringList{QStringLiteral("abandoned")});
    }

    void keyringAnswerAfterTheClientWentIsDropped() {
        testing::store().entries.insert(api->sessionKey(), QStringLiteral(R"({"cookie":"c","token":"t"})"));
        testing::store().holding = true;
        // The task is kept here and outlives the client. It is resumed by the store after the
        // client is gone, so it has to notice this without touching the client, and ends with
        // false.
        auto pending = api->restoreSession();
        api.reset();
        testing::store().holding = false;
        testing::store().gate.open();
        QVERIFY(!runTask(std::move(pending)));
    }

    void signOutDuringRestoreWins() {
        testing::store().entries.insert(api->sessionKey(), QStringLiteral(R"({"cookie":"c","token":"t"})"));
        testing::store().holding = true;
        auto pending = api->restoreSession();
        // The session is dropped between the start of the read and its answer. The answer belongs
        // to an earlier state, so it may not be put in memory, and the restore reports false.
        api->forgetSessionInMemory();
        testing::store().holding = false;
        testing::store().gate.open();
        QVERIFY(!runTask(std::move(pending)));
        QVERIFY(!api->token());
    }

    void signOutDuringASlowSaveLeavesNoEntry() {
        service->onJson("POST", "/auth/login", {{"token", "t"}});
        // Set before the sign-in, so that its write to the store is the operation held back.
        testing::store().holding = true;
        auto signIn = api->request(QStringLiteral("/auth/login"), QStringLiteral("POST"), Json::object());
        WAIT_COMPARE(service->delivered(), 1);
        // The token is in memory while its write is still waiting: the session can be used before
        // it is stored.
        WAIT_VERIFY(api->token());
        // Ended before signing out, so that the removal is not held back itself while the earlier
        // write still waits at the gate.
        testing::store().holding = false;
        auto signOut = api->clearSession();
        runTask(std::move(signOut));
        // The order is the point of the test: the sign-out is complete before the older write may
        // go on. The entry must still be absent afterwards, or the next start would restore a
        // session that the user has ended.
        testing::store().gate.open();
        runTask(std::move(signIn));
        QVERIFY(!testing::store().entries.contains(api->sessionKey()));
    }
};

// The include below brings in the code that moc makes for a Q_OBJECT class defined in a source
// file. It needs the full class, so it has to stay after it.
KWANTEL_TEST(ApiTest)
#include "test_api.moc"
