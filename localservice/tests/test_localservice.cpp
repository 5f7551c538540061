// The stand-in service, run in-process on a free loopback port with the real
// seed data and driven over HTTP like the program drives it.
#include "httpkit.h"
#include "router.h"
#include "state.h"
#include "support/wait.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <set>

using namespace localservice;

namespace {

// The default for login, and signIn relies on it, so the seeded accounts that the tests sign in
// with must share this password.
const QString kPassword = QStringLiteral("kwantel-demo-2026");
// Equals the default origin in Options. It names a fixed port, although each test listens on a
// free one; the tests leave the option as it is, so the two still match.
const QByteArray kOrigin = "http://127.0.0.1:8787";

// The program keeps no cookies of its own either: the session travels only
// in the headers that a request sets.
class NoCookies : public QNetworkCookieJar {
  public:
    // Returning false stores nothing. With the default jar the cookie from a sign-in would travel
    // on later requests, and a test that sends no token could be let in by it.
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// What a test sees of one HTTP exchange. Status 0 means that no answer came in time, so a
// comparison with a real status fails.
struct Answer {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    Json json;

    // Header names are compared without regard to case, as HTTP asks. An absent header gives an
    // empty value, which the tests use to show that no cookie was set.
    QByteArray header(const QByteArray& name) const {
        for (const auto& [k, v] : headers)
            if (k.compare(name, Qt::CaseInsensitive) == 0)
                return v;
        return {};
    }
    // The service puts its error code in the field "message". An answer that is not an object
    // gives an empty code, so comparing it with an expected code fails plainly.
    std::string code() const {
        return json.is_object() ? json.value("message", std::string()) : std::string();
    }
};

// The marker goes into a comment line of the PDF, so two calls with different markers give
// different bytes. That matters because the evidence route recognises duplicates by content.
QByteArray pdfBytes(const QByteArray& marker) {
    return "%PDF-1.4\n% " + marker +
           "\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
}

// How many whole answers (head and Content-Length body) `bytes` holds.
int completeAnswers(const QByteArray& bytes) {
    int count = 0;
    qsizetype pos = 0;
    while (true) {
        // The blank line ends the head. Without one the next answer is still arriving and is not
        // counted.
        const qsizetype headEnd = bytes.indexOf("\r\n\r\n", pos);
        if (headEnd < 0)
            return count;
        // The pattern starts with a line break so that it matches only at the start of a header
        // line, not inside another value. Static keeps it from being compiled on each pass.
        static const QRegularExpression length(QStringLiteral("\r\nContent-Length: *(\\d+)"),
                                               QRegularExpression::CaseInsensitiveOption);
        const auto m = length.match(QString::fromLatin1(bytes.mid(pos, headEnd - pos)));
        // The four bytes are the blank line itself. With headEnd at 80 and a length of 20 the
        // answer ends at 104; if only 100 bytes have arrived it does not count yet. Without the
        // header the body is taken as empty.
        const qsizetype end = headEnd + 4 + (m.hasMatch() ? m.captured(1).toLongLong() : 0);
        if (end > bytes.size())
            return count;
        ++count;
        pos = end;
    }
}

// A small image for the upload that must differ from the PDF in both type and content.
QByteArray pngBytes() {
    return QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                               "1f15c4890000000d49444154789c6360000002000154a24f5d0000000049454e44ae426082");
}

} // namespace

// Qt Test runs each private slot as a test, with init before and cleanup after it, for every data
// row as well. Each therefore gets a newly seeded service and may change its data freely. A slot
// ending in _data supplies the rows for the test of the same name.
class TestLocalService : public QObject {
    Q_OBJECT

  private:
    // Each of these uses the one before it: the router works on the state, and the server's
    // callback calls the router. They are built in this order and released in reverse.
    std::unique_ptr<State> state_;
    std::unique_ptr<Router> router_;
    std::unique_ptr<httpkit::Server> server_;
    std::unique_ptr<QNetworkAccessManager> nam_;
    quint16 port_ = 0;

    // Adds the prefix under which the API lives, so "/config" becomes /pilot-api/config on the
    // test's own port. Pages outside the API need a full address instead.
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/pilot-api%2").arg(port_).arg(path));
    }

    // Runs an event loop until the reply is finished or five seconds have passed, then copies
    // everything out of the reply and releases it. The Answer therefore stays usable after the
    // network objects are gone.
    Answer wait(QNetworkReply* reply) {
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        timeout.start(5000);
        // A reply that is already finished does not signal again, so entering the loop would only
        // wait for the timer.
        if (!reply->isFinished())
            loop.exec();
        Answer a;
        // On a timeout the empty Answer is returned. The test then fails on its status of 0
        // instead of hanging.
        if (!reply->isFinished()) {
            reply->abort();
            reply->deleteLater();
            return a;
        }
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.body = reply->readAll();
        a.headers = reply->rawHeaderPairs();
        // The last argument turns exceptions off: a PDF, a web page or an empty body becomes a
        // discarded value. Tests that expect such content look at the body instead.
        a.json = Json::parse(a.body.constData(), a.body.constData() + a.body.size(), nullptr, false);
        reply->deleteLater();
        return a;
    }

    // Builds a request the way the program sends it. Passing false for json leaves the content
    // type unset, which uploads need because Qt then writes the multipart type with its boundary.
    QNetworkRequest request(const QString& path, const QString& token, bool json = true) {
        QNetworkRequest r(url(path));
        r.setRawHeader("Origin", kOrigin);
        r.setRawHeader("X-Kwantel-Client", "macos");
        if (json)
            r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        // An empty token sends no Authorization header at all, which is how the tests make a
        // request without a session.
        if (!token.isEmpty())
            r.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        return r;
    }

    Answer send(const QByteArray& method, const QString& path, const QString& token = {},
                const Json& body = nullptr) {
        QNetworkRequest r = request(path, token);
        // A null body means no body. To send JSON null inside an object, as the removal of a
        // member does, the object itself has to be passed.
        const QByteArray data = body.is_null() ? QByteArray() : dumpJson(body);
        return wait(nam_->sendCustomRequest(r, method, data));
    }

    // Sends a multipart form with the text fields first and the file last, under the name "file".
    Answer upload(const QString& path, const QString& token,
                  const QList<QPair<QByteArray, QByteArray>>& fields, const QByteArray& fileName,
                  const QByteArray& bytes, const QByteArray& contentType = "application/octet-stream") {
        auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const auto& [name, value] : fields) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"" + name + "\"");
            part.setBody(value);
            multi->append(part);
        }
        QHttpPart file;
        file.setHeader(QNetworkRequest::ContentDispositionHeader,
                       "form-data; name=\"file\"; filename=\"" + fileName + "\"");
        // By default the type says nothing about the content, so a test that later reads
        // application/pdf or image/jpeg shows that the service did not simply echo what it was
        // sent.
        file.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        file.setBody(bytes);
        multi->append(file);
        QNetworkReply* reply = nam_->post(request(path, token, false), multi);
        // The parts must live until the request has been sent. As a child of the reply they are
        // deleted together with it, and the reply exists only after post.
        multi->setParent(reply);
        return wait(reply);
    }

    // Returns the whole answer, for tests that look at the status, the code or the cookie; signIn
    // is the short road to a token.
    Answer login(const QString& identifier, const QString& password = kPassword) {
        return send("POST", QStringLiteral("/auth/login"), {},
                    Json{{"identifier", identifier.toStdString()}, {"password", password.toStdString()}});
    }

    // Gives an empty text when no token came back. That includes an account with a second step,
    // whose login answers 200 without a token, so such accounts need login and the mfa route.
    QString signIn(const QString& email) {
        const Answer a = login(email);
        if (a.status != 200 || !a.json.is_object() || !a.json.contains("token"))
            return {};
        return QString::fromStdString(a.json.at("token").get<std::string>());
    }

  private slots:
    void init() {
        Options options;
        options.dataDir = QStringLiteral(KWANTEL_LOCALSERVICE_DATA);
        // Well below the default of 1500, so waiting for a read document is quick, yet long enough
        // for documentUploadAndOriginal to see the document as PROCESSING first.
        options.readingDelayMs = 300;
        options.log = false;
        state_ = std::make_unique<State>(options);
        QString error;
        // A broken seed file shows up here with its reason, and the test itself is then not run.
        QVERIFY2(state_->load(&error), qPrintable(error));
        router_ = std::make_unique<Router>(*state_);
        registerAllRoutes(*router_);
        // The callback holds a plain pointer, so the router must outlive the server; cleanup keeps
        // to that.
        Router* router = router_.get();
        server_ = std::make_unique<httpkit::Server>(
            [router](const httpkit::Request& r, httpkit::Server::Reply reply) {
                router->dispatch(r, reply);
            });
        // Port 0 lets the system choose a free port, so the tests do not clash with a service
        // already running on the usual one.
        port_ = server_->listenLoopback(0);
        QVERIFY(port_ != 0);
        nam_ = std::make_unique<QNetworkAccessManager>();
        // The access manager takes ownership of the jar.
        nam_->setCookieJar(new NoCookies);
    }

    // The client goes first, then the server so that no request can reach the router, and the
    // state last because the router refers to it.
    void cleanup() {
        nam_.reset();
        server_.reset();
        router_.reset();
        state_.reset();
    }

    // Sends no token, so the route has to answer without a session.
    void configIsPublic() {
        const Answer a = send("GET", QStringLiteral("/config"));
        QCOMPARE(a.status, 200);
        // The fallback is the opposite of the expected value, here and in many checks below. A
        // missing key then fails the test instead of passing by accident.
        QCOMPARE(a.json.value("production", false), true);
        QCOMPARE(a.json.value("registration", true), false);
        QCOMPARE(a.json.value("aiProvider", std::string()), std::string("openai"));
    }

    // A client that asks to close the connection, or speaks HTTP/1.0 without
    // asking to keep it, sees it closed after the answer; load tools wait for
    // that. Otherwise the connection answers the next request too.
    void connectionClosesWhenAsked_data() {
        // Besides the request there are two expectations: whether the service closes the
        // connection, and which Connection header the answer carries. An empty header text means
        // that no particular one is required.
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QByteArray>("connectionHeader");
        QTest::newRow("HTTP/1.0") << QByteArray("GET /pilot-api/config HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n")
                                  << true << QByteArray("Connection: close");
        QTest::newRow("HTTP/1.1 close")
            << QByteArray("GET /pilot-api/config HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
            << true << QByteArray("Connection: close");
        // HTTP/1.1 keeps a connection open unless told otherwise, so the answer need not say so.
        // The test only checks that it does not announce a close.
        QTest::newRow("HTTP/1.1") << QByteArray("GET /pilot-api/config HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                                  << false << QByteArray();
        QTest::newRow("HTTP/1.0 keep-alive")
            << QByteArray(
                   "GET /pilot-api/config HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: Keep-Alive\r\n\r\n")
            << false << QByteArray("Connection: keep-alive");
    }

    // Uses a plain socket, because QNetworkAccessManager manages its connections itself and would
    // hide whether one was closed.
    void connectionClosesWhenAsked() {
        QFETCH(QByteArray, head);
        QFETCH(bool, closes);
        QFETCH(QByteArray, connectionHeader);
        QTcpSocket socket;
        QByteArray received;
        // The answer may come in several pieces, so they are collected here and completeAnswers
        // decides when the whole is there.
        connect(&socket, &QTcpSocket::readyRead, this, [&] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, port_);
        WAIT_COMPARE(socket.state(), QAbstractSocket::ConnectedState);
        socket.write(head);
        WAIT_COMPARE(completeAnswers(received), 1);
        // The service answers as HTTP/1.1 even when the request said HTTP/1.0.
        QVERIFY2(received.startsWith("HTTP/1.1 200"), received.constData());
        QVERIFY(received.contains("\"production\""));
        // The surrounding line breaks make sure that a whole header line matches, not part of one.
        if (!connectionHeader.isEmpty())
            QVERIFY2(received.contains("\r\n" + connectionHeader + "\r\n"), received.constData());
        if (closes) {
            // The test does not close the socket itself, so reaching this state means that the
            // service did.
            WAIT_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
            QCOMPARE(completeAnswers(received), 1);
        } else {
            QVERIFY(!received.contains("Connection: close"));
            // The same request on the same socket must bring a second whole answer, and the
            // connection must still be open after it.
            socket.write(head);
            WAIT_COMPARE(completeAnswers(received), 2);
            QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
        }
    }

    void loginSetsCookieAndToken() {
        const Answer a = login(QStringLiteral("owner@kwantel.test"));
        QCOMPARE(a.status, 200);
        const QString token = QString::fromStdString(a.json.value("token", std::string()));
        // Asks for at least 32 hexadecimal digits; createSession makes 48.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32,}$")).match(token).hasMatch());

        const QByteArray setCookie = a.header("Set-Cookie");
        QVERIFY2(setCookie.startsWith("kw_session="), setCookie.constData());
        QVERIFY(setCookie.contains("; Path=/"));
        QVERIFY(setCookie.contains("HttpOnly"));
        // Cuts off the attributes and leaves name and value, which is the form a client sends back
        // in its Cookie header.
        const QByteArray cookie = setCookie.left(setCookie.indexOf(';'));
        // sizeof counts the closing zero, so the name with its equals sign gives 12 and the cookie
        // must have at least 13 characters. An empty value would leave it at 11.
        QVERIFY(cookie.size() > int(sizeof("kw_session=")));
        // The token must not be readable from the cookie, so the two have to be separate values.
        QVERIFY(!cookie.contains(token.toUtf8()));

        // Either half of the session is enough on its own.
        QNetworkRequest byCookie = request(QStringLiteral("/organizations"), {});
        byCookie.setRawHeader("Cookie", cookie);
        const Answer withCookie = wait(nam_->get(byCookie));
        QCOMPARE(withCookie.status, 200);
        QCOMPARE(withCookie.json.size(), std::size_t(1));
        const Answer withToken = send("GET", QStringLiteral("/organizations"), token);
        QCOMPARE(withToken.status, 200);
        // Both roads must lead to the same user, and so to the same list.
        QCOMPARE(withToken.json, withCookie.json);
    }

    void requestWithoutSessionIsUnauthorised() {
        // One route for a list, one for the account and one inside an organisation: each must ask
        // for a session before anything else.
        for (const QString& path : {QStringLiteral("/organizations"), QStringLiteral("/auth/profile"),
                                    QStringLiteral("/organizations/101/handover-evidence")}) {
            const Answer a = send("GET", path);
            QCOMPARE(a.status, 401);
            QCOMPARE(a.code(), std::string("UNAUTHORIZED"));
        }
        // Has the same length and alphabet as a real token, so it is refused for being unknown and
        // not for its form.
        const Answer forged = send("GET", QStringLiteral("/organizations"), QString(48, QLatin1Char('a')));
        QCOMPARE(forged.status, 401);
        QNetworkRequest r = request(QStringLiteral("/organizations"), {});
        // The same test for the cookie, again with 48 valid digits.
        r.setRawHeader("Cookie", "kw_session=" + QByteArray(48, 'b'));
        QCOMPARE(wait(nam_->get(r)).status, 401);
    }

    // A wrong password and an unknown address must give the same status and code, so that the
    // answer does not tell which addresses have an account.
    void wrongPasswordIsRefused() {
        const Answer wrong = login(QStringLiteral("owner@kwantel.test"), QStringLiteral("kwantel-demo-2025"));
        QCOMPARE(wrong.status, 401);
        QCOMPARE(wrong.code(), std::string("INVALID_CREDENTIALS"));
        QVERIFY(!wrong.json.contains("token"));
        QVERIFY(wrong.header("Set-Cookie").isEmpty());

        const Answer unknown = login(QStringLiteral("nobody@kwantel.test"));
        QCOMPARE(unknown.status, 401);
        QCOMPARE(unknown.code(), std::string("INVALID_CREDENTIALS"));

        // The address in another case and the phone number both identify the owner.
        QVERIFY(!signIn(QStringLiteral("Owner@Kwantel.TEST")).isEmpty());
        // digits turns the typed number into 31612345001 and compares it with the stored phone in
        // the same form.
        QCOMPARE(login(QStringLiteral("06 12345001")).status, 200);
    }

    // Ten wrong passwords are each answered with 401 and fill the window that lockedOut looks at.
    void tooManyFailuresAreThrottled() {
        for (int i = 0; i < 10; ++i)
            QCOMPARE(login(QStringLiteral("owner@kwantel.test"), QStringLiteral("wrong-password!")).status,
                     401);
        // This time the password is right. It is refused all the same, since the lock is tested
        // before a sign-in can succeed.
        const Answer locked = login(QStringLiteral("owner@kwantel.test"));
        QCOMPARE(locked.status, 429);
        QCOMPARE(locked.code(), std::string("TOO_MANY_ATTEMPTS"));
    }

    void organizationsPerDemoUser_data() {
        // Describes each demo account as the start screens see it. Rows without an organisation
        // leave the first role empty, because the test skips that check when the count is 0.
        QTest::addColumn<QString>("email");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("firstRole");
        QTest::addColumn<QString>("userKind");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<bool>("admin");
        QTest::newRow("one organisation") << "owner@kwantel.test" << 1 << "OWNER"
                                          << "BUSINESS_OWNER" << true << false;
        QTest::newRow("several") << "multi@kwantel.test" << 4 << "OWNER"
                                 << "BUSINESS_OWNER" << true << false;
        QTest::newRow("bookkeeper without") << "bookkeeper@kwantel.test" << 0 << ""
                                            << "ACCOUNTANT" << true << false;
        // The empty user kind stands for null in the answer: this account has not chosen one yet.
        QTest::newRow("incomplete profile") << "new@kwantel.test" << 0 << ""
                                            << "" << false << false;
        QTest::newRow("owner without") << "nobusiness@kwantel.test" << 0 << ""
                                       << "BUSINESS_OWNER" << true << false;
        QTest::newRow("pending") << "pending@kwantel.test" << 1 << "OWNER"
                                 << "BUSINESS_OWNER" << true << false;
        // Being an operator is a separate flag on the account; inside the organisation this user
        // is only a reviewer.
        QTest::newRow("operator") << "admin@kwantel.test" << 1 << "REVIEWER"
                                  << "BUSINESS_OWNER" << true << true;
    }

    void organizationsPerDemoUser() {
        QFETCH(QString, email);
        QFETCH(int, count);
        QFETCH(QString, firstRole);
        QFETCH(QString, userKind);
        QFETCH(bool, completed);
        QFETCH(bool, admin);
        const QString token = signIn(email);
        QVERIFY(!token.isEmpty());

        const Answer orgs = send("GET", QStringLiteral("/organizations"), token);
        QCOMPARE(orgs.status, 200);
        QVERIFY(orgs.json.is_array());
        QCOMPARE(int(orgs.json.size()), count);
        // These keys must be present in every record, whatever the role or the state of the
        // organisation.
        for (const Json& o : orgs.json)
            for (const char* key : {"id", "name", "role", "legal_form", "is_demo", "activation_status"})
                QVERIFY2(o.contains(key), key);
        // The first entry depends on the order of the seed file, as organizationsOf keeps the
        // stored order.
        if (count > 0)
            QCOMPARE(QString::fromStdString(orgs.json[0].value("role", std::string())), firstRole);

        const Answer profile = send("GET", QStringLiteral("/auth/profile"), token);
        QCOMPARE(profile.status, 200);
        const Json& p = profile.json.at("profile");
        // With the negated expectation as fallback, a missing key fails for both true and false
        // rows.
        QCOMPARE(p.value("completed", !completed), completed);
        // profileAnswer sends null for a field that was not filled in, so it is turned into an
        // empty text before comparing.
        QCOMPARE(
            QString::fromStdString(p.at("userKind").is_string() ? p.at("userKind").get<std::string>() : ""),
            userKind);
        // The route answers ordinary users as well, with admin false, so a row for a user who is
        // not an operator also gets a real value.
        QCOMPARE(send("GET", QStringLiteral("/admin/me"), token).json.value("admin", !admin), admin);
    }

    // Checks that one user can belong to organisations that differ in legal form and role, with at
    // least one demo among them. The order does not matter here, so the values are collected
    // first.
    void severalOrganisationsShowTheirKinds() {
        const Answer orgs =
            send("GET", QStringLiteral("/organizations"), signIn(QStringLiteral("multi@kwantel.test")));
        QStringList forms, roles;
        bool demo = false;
        for (const Json& o : orgs.json) {
            forms << QString::fromStdString(o.at("legal_form").get<std::string>());
            roles << QString::fromStdString(o.at("role").get<std::string>());
            demo = demo || o.at("is_demo").get<bool>();
        }
        QVERIFY(forms.contains(QStringLiteral("VOF")));
        QVERIFY(forms.contains(QStringLiteral("PERSONAL_PILOT")));
        QVERIFY(roles.contains(QStringLiteral("MANAGER")));
        QVERIFY(demo);
    }

    // Walks through the sign-in with a second step: the password gives a challenge, and the
    // challenge with a code gives the session.
    void twoStepSignIn() {
        const Answer first = login(QStringLiteral("mfa@kwantel.test"));
        QCOMPARE(first.status, 200);
        QCOMPARE(first.json.value("mfaRequired", false), true);
        // A correct password alone must not open a session, so neither a token nor a cookie may be
        // handed out at this point.
        QVERIFY(!first.json.contains("token"));
        QVERIFY(first.header("Set-Cookie").isEmpty());
        QVERIFY(first.json.at("methods").is_array());
        QCOMPARE(first.json.at("methods")[0], Json("totp"));
        const Json challenge = first.json.at("challenge");

        // A wrong code is refused but leaves the challenge in place, as the same one is accepted
        // in the next step.
        const Answer wrong = send("POST", QStringLiteral("/auth/login/mfa"), {},
                                  Json{{"challenge", challenge}, {"code", "654321"}});
        QCOMPARE(wrong.status, 401);
        QVERIFY(!wrong.json.contains("token"));

        // This is kTestCode, which acceptSecondStep compares before it looks at the recovery
        // codes, so no recovery code is spent.
        const Answer right = send("POST", QStringLiteral("/auth/login/mfa"), {},
                                  Json{{"challenge", challenge}, {"code", "123456"}});
        QCOMPARE(right.status, 200);
        QVERIFY(right.header("Set-Cookie").startsWith("kw_session="));
        const QString token = QString::fromStdString(right.json.value("token", std::string()));
        QCOMPARE(send("GET", QStringLiteral("/organizations"), token).status, 200);

        // A challenge serves one sign-in only.
        QCOMPARE(send("POST", QStringLiteral("/auth/login/mfa"), {},
                      Json{{"challenge", challenge}, {"code", "123456"}})
                     .status,
                 401);
    }

    void recoveryCodeWorksOnce() {
        // Signs in afresh for each attempt. With a reused challenge the second refusal could come
        // from the challenge instead of the code.
        const auto attempt = [this] {
            const Json challenge = login(QStringLiteral("mfa@kwantel.test")).json.at("challenge");
            // The spaces around the code are deliberate: the route has to accept a code pasted
            // with blanks, while acceptSecondStep itself compares exactly.
            return send("POST", QStringLiteral("/auth/login/mfa"), {},
                        Json{{"challenge", challenge}, {"code", " 7f3a-91c2 "}});
        };
        QCOMPARE(attempt().status, 200);
        // The first attempt removed the code from the user's list, so the same code now matches
        // nothing.
        QCOMPARE(attempt().status, 401);
    }

    void evidenceUploadThenDuplicate() {
        const QString token = signIn(QStringLiteral("owner@kwantel.test"));
        const QString path = QStringLiteral("/organizations/101/handover-evidence");
        // Kept in a variable because the same bytes are uploaded twice and later compared with the
        // download.
        const QByteArray pdf = pdfBytes("bank statement");
        const QList<QPair<QByteArray, QByteArray>> fields{{"kind", "BANK_STATEMENT"}, {"status", "UNKNOWN"}};

        const Answer first = upload(path, token, fields, "afschrift.pdf", pdf);
        QVERIFY2(first.status < 400, first.body.constData());
        // The fallback true makes the check fail if the field is missing.
        QCOMPARE(first.json.value("duplicate", true), false);
        QCOMPARE(first.json.value("kind", std::string()), std::string("BANK_STATEMENT"));
        QCOMPARE(first.json.value("originalName", std::string()), std::string("afschrift.pdf"));
        const Json id = first.json.at("id");

        // Only the file name differs. The service must see that the content is already there,
        // answer 200 and return the id of the first upload.
        const Answer again = upload(path, token, fields, "copy.pdf", pdf);
        QCOMPARE(again.status, 200);
        QCOMPARE(again.json.value("duplicate", false), true);
        QCOMPARE(again.json.at("id"), id);

        // Another kind, status and content, so this one must be stored as a new item.
        const Answer other =
            upload(path, token, {{"kind", "OTHER"}, {"status", "FINAL"}}, "scan.png", pngBytes());
        QVERIFY(other.status < 400);
        QCOMPARE(other.json.value("duplicate", true), false);

        const Answer list = send("GET", path, token);
        QCOMPARE(list.status, 200);
        // Three uploads but two items, which shows that the duplicate was not stored again.
        QCOMPARE(list.json.at("items").size(), std::size_t(2));

        QNetworkRequest r =
            request(path + QLatin1Char('/') + QString::number(id.get<qint64>()), token, false);
        const Answer original = wait(nam_->get(r));
        QCOMPARE(original.status, 200);
        // The download must give back the exact bytes. The type comes from the service, because
        // the upload was sent as application/octet-stream.
        QCOMPARE(original.body, pdf);
        QCOMPARE(original.header("Content-Type"), QByteArray("application/pdf"));
    }

    void evidenceRulesAreEnforced() {
        const QString token = signIn(QStringLiteral("owner@kwantel.test"));
        const QString path = QStringLiteral("/organizations/101/handover-evidence");
        // Text under a PDF name, and a CSV for a kind that takes no CSV.
        QCOMPARE(upload(path, token, {{"kind", "OTHER"}, {"status", "UNKNOWN"}}, "x.pdf", "not really a pdf")
                     .code(),
                 std::string("UNSUPPORTED_FILE"));
        // The same content is accepted below for SALES_EXPORT, so it is the kind that decides
        // here.
        QCOMPARE(
            upload(path, token, {{"kind", "OTHER"}, {"status", "UNKNOWN"}}, "x.csv", "a;b\r\n1;2\r\n").status,
            415);
        // The extension is in capitals to show that its case does not matter.
        QVERIFY(upload(path, token, {{"kind", "SALES_EXPORT"}, {"status", "UNKNOWN"}}, "Sales.CSV",
                       "a;b\r\n1;2\r\n", "text/csv")
                    .status < 400);
        // The file itself is a proper upload, so only the unknown kind can cause the refusal.
        QCOMPARE(upload(path, token, {{"kind", "NOT_A_KIND"}, {"status", "UNKNOWN"}}, "x.pdf", pdfBytes("k"))
                     .status,
                 400);
        // A reviewer looks but does not upload; a stranger sees nothing.
        const QString reviewer = signIn(QStringLiteral("admin@kwantel.test"));
        // The account is a member of this organisation, as the list request below succeeds; what
        // it lacks is the right to upload.
        QCOMPARE(
            upload(path, reviewer, {{"kind", "OTHER"}, {"status", "UNKNOWN"}}, "r.pdf", pdfBytes("r")).status,
            403);
        QCOMPARE(send("GET", path, reviewer).status, 200);
        // Organisation 102 exists but the owner is no member, which gives 403; 999 does not exist,
        // which gives 404.
        QCOMPARE(send("GET", QStringLiteral("/organizations/102/handover-evidence"), token).status, 403);
        QCOMPARE(send("GET", QStringLiteral("/organizations/999/handover-evidence"), token).status, 404);
    }

    void documentUploadAndOriginal() {
        const QString token = signIn(QStringLiteral("owner@kwantel.test"));
        // The bytes begin with the JPEG signature and go on with filler, which is enough for the
        // service to treat the upload as an image.
        const QByteArray jpeg =
            QByteArray::fromHex("ffd8ffe000104a46494600010100000100010000") + QByteArray(64, 'x');
        const Answer up = upload(QStringLiteral("/organizations/101/documents?workflow=chat"), token, {},
                                 "invoice.jpg", jpeg);
        QVERIFY2(up.status < 400, up.body.constData());
        QVERIFY(up.json.at("id").is_number_integer());
        // The workflow is given in the address rather than in a form field, and must come back in
        // the record.
        QCOMPARE(up.json.value("workflow", std::string()), std::string("chat"));
        // The reading delay of 300 ms has only just begun, so the document cannot be ready in this
        // first answer.
        QCOMPARE(up.json.value("ai_state", std::string()), std::string("PROCESSING"));
        const QString id = QString::number(up.json.at("id").get<qint64>());

        const Answer original =
            wait(nam_->get(request(QStringLiteral("/organizations/101/documents/") + id, token, false)));
        QCOMPARE(original.status, 200);
        QCOMPARE(original.body, jpeg);
        QCOMPARE(original.header("Content-Type"), QByteArray("image/jpeg"));

        // After the reading delay the document is ready for review.
        WAIT_VERIFY(send("GET", QStringLiteral("/organizations/101/documents"), token)
                        .json.at(0)
                        .value("ai_state", "") == std::string("READY_FOR_REVIEW"));
        QCOMPARE(send("GET", QStringLiteral("/organizations/101/documents/424242"), token).status, 404);
    }

    void badOriginIsRefused() {
        // Built by hand, because request would set the accepted origin.
        QNetworkRequest r(url(QStringLiteral("/auth/login")));
        r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        r.setRawHeader("Origin", "http://evil.example");
        // Address and password are right, so only the origin can be the reason for the refusal.
        const Answer a = wait(nam_->post(
            r, dumpJson(Json{{"identifier", "owner@kwantel.test"}, {"password", kPassword.toStdString()}})));
        QCOMPARE(a.status, 403);
        QCOMPARE(a.code(), std::string("BAD_ORIGIN"));
        // The refusal must come before the sign-in, so no session may have been opened.
        QVERIFY(a.header("Set-Cookie").isEmpty());
        // Without any Origin the request is served.
        QNetworkRequest plain(url(QStringLiteral("/config")));
        QCOMPARE(wait(nam_->get(plain)).status, 200);
    }

    void logoutEndsTheSession() {
        const QString token = signIn(QStringLiteral("owner@kwantel.test"));
        const Answer out = send("POST", QStringLiteral("/auth/logout"), token);
        QCOMPARE(out.status, 200);
        QCOMPARE(out.json, Json({{"ok", true}}));
        // Max-Age=0 tells a browser to drop its cookie.
        QVERIFY(out.header("Set-Cookie").contains("Max-Age=0"));
        // The token must be dead in the service too; dropping the cookie on the client's side
        // would not achieve that.
        QCOMPARE(send("GET", QStringLiteral("/organizations"), token).status, 401);
    }

    void lastPasskeyCannotBeRemoved() {
        // The owner gets a token with the password alone. Passkeys make an account strong but,
        // unlike an enabled code step, do not hold up this sign-in.
        const QString token = signIn(QStringLiteral("owner@kwantel.test"));
        const Answer list = send("GET", QStringLiteral("/auth/passkeys"), token);
        QCOMPARE(list.json.size(), std::size_t(2));
        // A passkey that has not been used yet is listed with null, not with a missing key.
        QVERIFY(list.json[1].at("last_used_at").is_null());
        const QString first = QString::fromStdString(list.json[0].at("id").get<std::string>());
        const QString second = QString::fromStdString(list.json[1].at("id").get<std::string>());
        // Allowed because the second passkey remains.
        QCOMPARE(send("DELETE", QStringLiteral("/auth/passkeys/") + first, token).status, 200);
        // Removing this one would leave the account without any secure method, so the service
        // answers 409 and keeps it, as the count of 1 below confirms.
        const Answer refused = send("DELETE", QStringLiteral("/auth/passkeys/") + second, token);
        QCOMPARE(refused.status, 409);
        QCOMPARE(refused.code(), std::string("LAST_SECURE_METHOD"));
        QCOMPARE(send("GET", QStringLiteral("/auth/passkeys"), token).json.size(), std::size_t(1));
        // One passkey is enough for isStrong.
        QCOMPARE(send("GET", QStringLiteral("/auth/security"), token).json.value("strong", false), true);
    }

    void twoStepSetUpMakesTheAccountStrong() {
        const QString token = signIn(QStringLiteral("pending@kwantel.test"));
        const Answer before = send("GET", QStringLiteral("/auth/security"), token);
        // The whole answer is compared. ordered_json keeps the order of the keys and compares it
        // too, so the route must write required before strong.
        QCOMPARE(before.json, Json({{"required", true}, {"strong", false}}));
        QCOMPARE(send("GET", QStringLiteral("/auth/mfa"), token).json.value("enabled", true), false);

        const Answer setup = send("POST", QStringLiteral("/auth/mfa/setup"), token);
        QCOMPARE(setup.status, 200);
        // rfind with position 0 only looks at the very start, so this tests for a prefix. The rest
        // of the address differs per account and is left open.
        QVERIFY(setup.json.value("otpauthUri", std::string()).rfind("otpauth://totp/", 0) == 0);
        // A wrong code does not end the set-up, since the right one is accepted next without a new
        // setup call.
        QCOMPARE(send("POST", QStringLiteral("/auth/mfa/confirm"), token, Json{{"code", "000000"}}).status,
                 400);
        const Answer confirmed =
            send("POST", QStringLiteral("/auth/mfa/confirm"), token, Json{{"code", "123456"}});
        QCOMPARE(confirmed.status, 200);
        QCOMPARE(confirmed.json.at("recoveryCodes").size(), std::size_t(8));
        QCOMPARE(send("GET", QStringLiteral("/auth/security"), token).json.value("strong", false), true);
        // The count must equal the number of codes just handed out, as none has been used.
        QCOMPARE(send("GET", QStringLiteral("/auth/mfa"), token).json.value("recoveryCodesLeft", 0), 8);
        // The next sign-in asks for the second step.
        QCOMPARE(login(QStringLiteral("pending@kwantel.test")).json.value("mfaRequired", false), true);
    }

    void continueRoadCreatesAccounts() {
        // The seed has registration off, as configIsPublic shows. The switch is changed directly
        // in the state and is gone after this test.
        state_->config["registration"] = true;
        const Json address = "fresh@kwantel.test";
        // Without create the road only tells whether the address is known. No account may be made,
        // however good the password is.
        const Answer unknown =
            send("POST", QStringLiteral("/auth/continue"), {},
                 Json{{"email", address}, {"password", "long-enough-pass"}, {"lang", "nl"}});
        QCOMPARE(unknown.status, 200);
        QCOMPARE(unknown.json.value("exists", true), false);
        QVERIFY(!unknown.json.contains("token"));

        // Now creation is asked for, but the password is too short. The same address must still be
        // free in the next step.
        const Answer weak =
            send("POST", QStringLiteral("/auth/continue"), {},
                 Json{{"email", address}, {"password", "short"}, {"lang", "nl"}, {"create", true}});
        QCOMPARE(weak.status, 400);

        // Creating the account also signs in, so a token and a cookie come back in the same
        // answer.
        const Answer created = send(
            "POST", QStringLiteral("/auth/continue"), {},
            Json{{"email", address}, {"password", "long-enough-pass"}, {"lang", "nl"}, {"create", true}});
        QCOMPARE(created.status, 200);
        const QString token = QString::fromStdString(created.json.value("token", std::string()));
        QVERIFY(!token.isEmpty());
        QVERIFY(created.header("Set-Cookie").startsWith("kw_session="));
        const Answer profile = send("GET", QStringLiteral("/auth/profile"), token);
        // addUser starts an account with an incomplete profile and an address that is not
        // verified.
        QCOMPARE(profile.json.at("profile").value("completed", true), false);
        QCOMPARE(profile.json.value("emailVerified", true), false);

        // An existing account on the same road: a wrong password is 401.
        const Answer wrong =
            send("POST", QStringLiteral("/auth/continue"), {},
                 Json{{"email", "owner@kwantel.test"}, {"password", "wrong-password!"}, {"lang", "en"}});
        QCOMPARE(wrong.status, 401);
    }

    void profileCompletes() {
        const QString token = signIn(QStringLiteral("new@kwantel.test"));
        // Fields can be saved a few at a time, without marking the profile complete.
        QCOMPARE(
            send("POST", QStringLiteral("/auth/profile"), token, Json{{"userKind", "BUSINESS_OWNER"}}).status,
            200);
        // The names and the phone number are still missing, so the profile cannot be completed
        // yet.
        QCOMPARE(send("POST", QStringLiteral("/auth/profile"), token, Json{{"complete", true}}).status, 400);
        // The remaining fields and the completion go in one request. The spaces around the first
        // name are there to show that it is stored trimmed.
        const Answer done = send("POST", QStringLiteral("/auth/profile"), token,
                                 Json{{"firstName", " Lotte "},
                                      {"lastName", "Smit"},
                                      {"phone", "06 1234 5678"},
                                      {"complete", true}});
        QCOMPARE(done.status, 200);
        QCOMPARE(done.json.at("profile").value("completed", false), true);
        QCOMPARE(done.json.at("profile").value("firstName", std::string()), std::string("Lotte"));

        // The requester becomes the owner, and the organisation waits for verification before it
        // is active.
        const Answer requested = send("POST", QStringLiteral("/organizations/request"), token,
                                      Json{{"name", "Smit Bloemen"}, {"legalForm", "EENMANSZAAK"}});
        QCOMPARE(requested.status, 200);
        QCOMPARE(requested.json.value("role", std::string()), std::string("OWNER"));
        QCOMPARE(requested.json.value("activation_status", std::string()),
                 std::string("PENDING_VERIFICATION"));
        // The list was empty for this account before, so the one entry is the organisation just
        // requested.
        QCOMPARE(send("GET", QStringLiteral("/organizations"), token).json.size(), std::size_t(1));
    }

    void passwordResetThroughTheOutbox() {
        // An unknown address gets the same 200 as a known one, so the answer does not tell whether
        // an account exists. That no mail was made can only be seen in the outbox.
        QCOMPARE(send("POST", QStringLiteral("/auth/password-reset/request"), {},
                      Json{{"email", "nobody@kwantel.test"}, {"lang", "en"}})
                     .status,
                 200);
        QVERIFY(state_->outbox().empty());
        QCOMPARE(send("POST", QStringLiteral("/auth/password-reset/request"), {},
                      Json{{"email", "owner@kwantel.test"}, {"lang", "en"}})
                     .status,
                 200);
        QCOMPARE(state_->outbox().size(), std::size_t(1));
        const QString link = QString::fromStdString(state_->outbox().back().link);
        // The token has 64 digits because createLinkToken takes 32 random bytes. The pattern is
        // anchored on both sides, so nothing may follow the token.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^kwantel://reset-password#token=([0-9a-f]{64})$")).match(link);
        QVERIFY2(m.hasMatch(), qPrintable(link));
        const std::string token = m.captured(1).toStdString();

        const Answer confirmed = send("POST", QStringLiteral("/auth/password-reset/confirm"), {},
                                      Json{{"token", token}, {"password", "a brand new secret"}});
        QCOMPARE(confirmed.status, 200);
        QCOMPARE(confirmed.json.value("email", std::string()), std::string("owner@kwantel.test"));
        // The old password must stop working; otherwise the reset would only have added a second
        // one.
        QCOMPARE(login(QStringLiteral("owner@kwantel.test")).status, 401);
        QCOMPARE(login(QStringLiteral("owner@kwantel.test"), QStringLiteral("a brand new secret")).status,
                 200);
        // The link works once.
        QCOMPARE(send("POST", QStringLiteral("/auth/password-reset/confirm"), {},
                      Json{{"token", token}, {"password", "yet another secret"}})
                     .status,
                 400);
    }

    void chatConversationRoundTrip() {
        const QString token = signIn(QStringLiteral("owner@kwantel.test"));
        const QString root = QStringLiteral("/organizations/101/conversations");
        // The seed holds no conversations for this organisation, so the list starts empty.
        QCOMPARE(send("GET", root, token).json, Json::array());
        const Answer created = send("POST", root, token, Json{{"locale", "en"}});
        QVERIFY(created.status < 400);
        const QString route = root + QLatin1Char('/') + QString::number(created.json.at("id").get<qint64>());
        QCOMPARE(
            send("POST", route + QStringLiteral("/messages"), token, Json{{"message", "What is my profit?"}})
                .status,
            200);
        // Read back with a separate request, so the messages must have been stored and not only
        // returned.
        const Json messages = send("GET", route, token).json.at("messages");
        QCOMPARE(messages.back().value("role", std::string()), std::string("assistant"));
        // Amounts are sent as whole cents; a fraction or a text would fail here.
        QVERIFY(messages.back().at("payload").at("cards").at(0).at("amountCents").is_number_integer());

        const Answer up = upload(QStringLiteral("/organizations/101/documents?workflow=chat"), token, {},
                                 "invoice.jpg", QByteArray::fromHex("ffd8ffe0") + QByteArray(32, 'y'));
        const Json docId = up.json.at("id");
        // The document is uploaded to the organisation first and then linked to the conversation
        // by its id.
        QCOMPARE(
            send("POST", route + QStringLiteral("/attachments"), token, Json{{"documentId", docId}}).status,
            200);
        const QString review = route + QStringLiteral("/documents/") + QString::number(docId.get<qint64>()) +
                               QStringLiteral("/review");
        // The analysis becomes READ only after the reading delay, so the test keeps asking instead
        // of looking once.
        WAIT_VERIFY(send("GET", review, token).json.at("analysis").value("state", "") == std::string("READ"));
        QCOMPARE(send("GET", review, token).json.at("analysis").value("provider", ""),
                 std::string("synthetic-mock"));
    }
    void kvkSearchFindsWholeWords() {
        const QString token = signIn(QStringLiteral("new@kwantel.test"));
        // Searches for one whole word of a business name and expects a single hit.
        const Answer hit = send("GET", QStringLiteral("/kvk/search?q=Bakkerij"), token);
        QCOMPARE(hit.status, 200);
        QCOMPARE(hit.json.at("results").size(), std::size_t(1));
        QCOMPARE(hit.json.at("results")[0].value("kvkNumber", std::string()), std::string("90000101"));
        // The first letters of the same word find nothing, so this is not a prefix search.
        QCOMPARE(send("GET", QStringLiteral("/kvk/search?q=Bakk"), token).json.at("results").size(),
                 std::size_t(0));
        // The full number is accepted as a search term too.
        QCOMPARE(send("GET", QStringLiteral("/kvk/search?q=90000202"), token).json.at("results").size(),
                 std::size_t(1));
        // The business is found, but its legal form is not one the service can handle; that is
        // told in a field and not by an error.
        const Answer bv = send("GET", QStringLiteral("/kvk/profile/90000204"), token);
        QCOMPARE(bv.json.value("supported", true), false);
        QCOMPARE(send("GET", QStringLiteral("/kvk/profile/90000202"), token)
                     .json.value("legalForm", std::string()),
                 std::string("VOF"));
        // Eight digits like the others, so the 404 means unknown and not malformed.
        QCOMPARE(send("GET", QStringLiteral("/kvk/profile/12345678"), token).status, 404);
    }

    void sitePagesAreServedOutsideTheApi() {
        // url would add the API prefix, so the address is written out. The request carries neither
        // a token nor an origin.
        const Answer terms = wait(nam_->get(
            QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/verwerkersovereenkomst/").arg(port_)))));
        QCOMPARE(terms.status, 200);
        QVERIFY(terms.header("Content-Type").startsWith("text/html"));
        QVERIFY(terms.body.contains("Verwerkersovereenkomst"));
        // API routes are not reachable without the prefix.
        QCOMPARE(
            wait(nam_->get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/config").arg(port_)))))
                .status,
            404);
    }

    void exportHoldsTheOriginals() {
        const QString token = signIn(QStringLiteral("multi@kwantel.test"));
        const Answer zip =
            wait(nam_->get(request(QStringLiteral("/organizations/105/export.zip"), token, false)));
        QCOMPARE(zip.status, 200);
        QCOMPARE(zip.header("Content-Type"), QByteArray("application/zip"));
        // Every zip file with at least one entry starts with this signature.
        QVERIFY(zip.body.startsWith("PK\x03\x04"));
        // End of central directory: four entries (two documents, README, index).
        const qsizetype end = zip.body.lastIndexOf("PK\x05\x06");
        QVERIFY(end > 0);
        // Offset 10 of the record holds the total number of entries as two bytes, low byte first.
        // For a total of four the low byte alone is enough.
        QCOMPARE(quint8(zip.body[end + 10]), quint8(4));
        // Names are stored uncompressed, so they can be searched for directly. The number is a
        // document id, and nextId starts at 5000, so the name depends on the order in which things
        // are seeded.
        QVERIFY(zip.body.contains("documents/5000-kassabon-supermarkt.pdf"));
        // This user has no access to the export of organisation 101.
        QCOMPARE(
            wait(nam_->get(request(QStringLiteral("/organizations/101/export.zip"), token, false))).status,
            403);
    }

    void seededDocumentsAreListedNewestFirst() {
        const Answer list = send("GET", QStringLiteral("/organizations/105/documents"),
                                 signIn(QStringLiteral("multi@kwantel.test")));
        QCOMPARE(list.json.size(), std::size_t(2));
        // Names the expected first entry, so the test fails when the order is reversed.
        QCOMPARE(list.json[0].value("original_name", std::string()), std::string("kassabon-supermarkt.pdf"));
        QCOMPARE(list.json[0].value("ai_state", std::string()), std::string("READY_FOR_REVIEW"));
    }

    void invitationIsAcceptedOnceByTheInvitedAddress() {
        const Json token = "b04202ad4abbc95ad20b6810e2d41c47f51273507d22f6ce79d9cda83f9f5590";
        const QString stranger = signIn(QStringLiteral("multi@kwantel.test"));
        // The stranger is signed in and has the right token, but the invitation is for another
        // address. The refusal must not use it up, since the owner accepts it next.
        QCOMPARE(
            send("POST", QStringLiteral("/auth/invitations/accept"), stranger, Json{{"token", token}}).status,
            403);

        const QString owner = signIn(QStringLiteral("owner@kwantel.test"));
        const Answer accepted =
            send("POST", QStringLiteral("/auth/invitations/accept"), owner, Json{{"token", token}});
        QCOMPARE(accepted.status, 200);
        QCOMPARE(accepted.json.value("organizationId", 0), 103);
        const Answer orgs = send("GET", QStringLiteral("/organizations"), owner);
        // The owner started with one organisation, so the second is the one just joined, with the
        // role named in the invitation.
        QCOMPARE(orgs.json.size(), std::size_t(2));
        QCOMPARE(orgs.json[1].value("role", std::string()), std::string("REVIEWER"));
        // 410 tells that the invitation existed but has been used.
        QCOMPARE(
            send("POST", QStringLiteral("/auth/invitations/accept"), owner, Json{{"token", token}}).status,
            410);
    }

    // ---- sign-up, office, team and seeded links ---------------------------

    // Home's figures are the books' own: bank and cash are the ledger's
    // closing balances today, the year's profit is revenue less costs, and
    // the open bank lines are the ones the bank review lists. The demo
    // business makes a profit, its bank stays in credit and nothing is dated
    // after today.
    void homeFiguresEqualTheBooks() {
        const QString token = signIn(QStringLiteral("owner@kwantel.test"));
        QVERIFY(!token.isEmpty());
        const QDate today = QDate::currentDate();
        const QString root = QStringLiteral("/organizations/101");
        const Json home = send("GET", root + "/owner-overview", token).json;
        // The trial balance runs from 1 January to today, so it covers the same year as the profit
        // shown on home.
        const Json tb = send("GET",
                             root + QStringLiteral("/books/trial-balance?from=%1-01-01&to=%2")
                                        .arg(today.year())
                                        .arg(today.toString(Qt::ISODate)),
                             token)
                            .json;
        // Closing balances by account code, so that bank (1100) and cash (1000) can be looked up
        // after the loop.
        std::map<std::string, std::int64_t> closing;
        std::int64_t profit = 0;
        for (const Json& a : tb.at("accounts")) {
            const std::string code = a.at("code").get<std::string>();
            closing[code] = a.at("closingCents").get<std::int64_t>();
            const std::string kind = a.at("kind").get<std::string>();
            // Profit is found by subtracting balances, so revenue counts as negative and costs as
            // positive: a revenue balance of -50000 and costs of 30000 give 20000. Accounts of
            // other kinds do not take part.
            if (kind == "REVENUE" || kind == "EXPENSE")
                profit -= closing[code];
        }
        QCOMPARE(home.at("bankCents").get<std::int64_t>(), closing["1100"]);
        QCOMPARE(home.at("cashCents").get<std::int64_t>(), closing["1000"]);
        QCOMPARE(home.at("bankAndCashCents").get<std::int64_t>(), closing["1100"] + closing["1000"]);
        QCOMPARE(home.at("preTaxProfitYearCents").get<std::int64_t>(), profit);
        QVERIFY(profit > 0);
        QVERIFY(closing["1100"] > 0);
        // Cash may be empty but not negative, while the bank must hold something.
        QVERIFY(closing["1000"] >= 0);
        const Json open = send("GET", root + "/bank/transactions?status=OPEN", token).json;
        // Home must count the same lines that the bank review lists, paused ones included.
        QCOMPARE(home.at("missing").at("openBankLines").get<std::size_t>(), open.size());
        // Nothing in the books lies after today.
        const QString period =
            QStringLiteral("?from=%1-01-01&to=%2-12-31").arg(today.year()).arg(today.year());
        // Looping over the json member keeps the temporary Answer alive. With a call such as at()
        // behind it the Answer could be gone before the first pass, so those results are stored in
        // a variable first.
        for (const Json& p : send("GET", root + "/books/purchase-invoices" + period, token).json)
            QVERIFY(QDate::fromString(QString::fromStdString(p.at("invoice_date").get<std::string>()),
                                      Qt::ISODate) <= today);
        for (const Json& l : send("GET", root + "/books/bank-lines" + period, token).json)
            QVERIFY(QDate::fromString(QString::fromStdString(l.at("booking_date").get<std::string>()),
                                      Qt::ISODate) <= today);
    }

    // The bank review lists the bank book's open lines, each with the
    // booking proposed for it; the invoices it can settle are the books'
    // unpaid ones. Booking a line books it in the bank book too, and home
    // counts one line less.
    void bankReviewListsTheBooksOpenLines() {
        const QString token = signIn(QStringLiteral("owner@kwantel.test"));
        QVERIFY(!token.isEmpty());
        const QDate today = QDate::currentDate();
        const QString root = QStringLiteral("/organizations/101");
        // Looks back thirty days, so the open lines of the bank book have to lie within that
        // period to be compared.
        const QString period =
            QStringLiteral("?from=%1&to=%2")
                .arg(today.addDays(-30).toString(Qt::ISODate), today.toString(Qt::ISODate));
        // Describes each open line by date, counterparty and amount, so lines from two routes can
        // be compared without relying on ids. A multiset keeps two identical lines apart. Being a
        // lambda, it can be asked again after the booking.
        const auto openInBook = [&] {
            std::multiset<std::string> out;
            for (const Json& l : send("GET", root + "/books/bank-lines" + period, token).json)
                if (l.at("status").get<std::string>() == "OPEN")
                    out.insert(l.at("booking_date").get<std::string>() + " " +
                               l.at("counterparty").get<std::string>() + " " +
                               std::to_string(l.at("amount_cents").get<std::int64_t>()));
            return out;
        };
        const Json open = send("GET", root + "/bank/transactions?status=OPEN", token).json;
        QVERIFY(open.size() >= 5);
        std::multiset<std::string> listed;
        // Points into open, which is not changed afterwards, so the pointer stays valid until the
        // end of the test.
        const Json* payout = nullptr;
        for (const Json& t : open) {
            // Lines from an account the service cannot place are paused and
            // not in the bank book.
            if (t.at("bookingBlocked").get<bool>()) {
                // A paused line must say why it is paused.
                QVERIFY(t.contains("bookingBlockReason"));
                continue;
            }
            listed.insert(t.at("booking_date").get<std::string>() + " " +
                          t.at("counterparty").get<std::string>() + " " +
                          std::to_string(t.at("amount_cents").get<std::int64_t>()));
            // In the demo data money coming in is a card payout, so that must be the proposed
            // category. The last such line is the one booked below.
            if (t.at("amount_cents").get<std::int64_t>() > 0) {
                QCOMPARE(t.at("suggestion").at("category").get<std::string>(),
                         std::string("CARD_SETTLEMENT"));
                payout = &t;
            }
        }
        // Equal sets mean that neither list has an open line that the other lacks.
        QCOMPARE(listed, openInBook());
        // Stops here if there is no payout, because the pointer is used next.
        QVERIFY(payout);
        for (const Json& inv : send("GET", root + "/invoices/open", token).json)
            QVERIFY(inv.at("remaining_cents").get<std::int64_t>() > 0);
        QVERIFY(send("GET", root + "/bank/missing-documents", token).json.is_array());

        // The id is copied, as it is needed both for the address and for the search in the later
        // list.
        const std::string id = payout->at("id").get<std::string>();
        const auto booked = send("POST", root + "/bank/transactions/" + QString::fromStdString(id) + "/book",
                                 token, Json{{"category", "CARD_SETTLEMENT"}});
        QCOMPARE(booked.status, 200);
        const Json after = send("GET", root + "/bank/transactions?status=OPEN", token).json;
        // One line fewer, and the loop below makes sure that it is the booked one that has gone.
        QCOMPARE(after.size(), open.size() - 1);
        for (const Json& t : after)
            QVERIFY(t.at("id").get<std::string>() != id);
        // The booking must also reach the bank book, which is read through another route.
        QCOMPARE(openInBook().size(), listed.size() - 1);
        // Home has to follow as well, so the three views agree again after the booking.
        QCOMPARE(send("GET", root + "/owner-overview", token)
                     .json.at("missing")
                     .at("openBankLines")
                     .get<std::size_t>(),
                 after.size());
        // An invoice that is not open is refused.
        const auto refused =
            send("POST",
                 root + "/bank/transactions/" +
                     QString::fromStdString(after.at(0).at("id").get<std::string>()) + "/book",
                 token, Json{{"category", "SUPPLIER_INVOICE"}, {"invoiceId", "pi-none"}});
        QCOMPARE(refused.status, 409);
    }

    void officeListsItsClients() {
        const QString token = signIn(QStringLiteral("office@kwantel.test"));
        QVERIFY(!token.isEmpty());
        const Json overview = send("GET", QStringLiteral("/office/clients"), token).json;
        // Refers into overview, which is why overview is a variable of its own.
        const Json& clients = overview.at("clients");
        QCOMPARE(int(clients.size()), 6);
        QCOMPARE(overview.at("totals").value("clients", 0), 6);
        QCOMPARE(overview.at("totals").value("vatOverdue", 0), 1);
        // The return owed next is due on the last day of the month after its quarter.
        const QDate today = QDate::currentDate();
        // First day of the current quarter. Whole-number division rounds down: August gives (8 -
        // 1) / 3 * 3 + 1 = 7, so 1 July.
        const QDate quarter(today.year(), (today.month() - 1) / 3 * 3 + 1, 1);
        // Until the last day of a quarter's first month the previous quarter's return is still
        // due. On 20 July that is the quarter from 1 April; on 5 August it is the one from 1 July.
        const QDate owed = today <= quarter.addMonths(1).addDays(-1) ? quarter.addMonths(-3) : quarter;
        // Four months after the start of the quarter, less a day: 1 April gives 31 July.
        const QDate deadline = owed.addMonths(4).addDays(-1);
        const int daysLeft = int(today.daysTo(deadline));
        int soon = 0;
        // Only clients whose figures are open to the office and whose return is due can count.
        // They share one deadline, so either all of them are within fourteen days or none is,
        // depending on the day the test runs.
        for (const Json& c : clients)
            if (c.value("access", std::string()) == "OK" && c.contains("vat") && c.at("vat").is_object() &&
                c.at("vat").value("status", std::string()) == "DUE")
                soon += daysLeft <= 14 ? 1 : 0;
        QCOMPARE(overview.at("totals").value("vatDueSoon", 0), soon);
        QCOMPARE(overview.at("totals").value("noAccess", 0), 3);
        std::map<std::string, Json> byName;
        // Looks clients up by name, so the checks below do not depend on the order of the list.
        for (const Json& c : clients)
            byName[c.at("name").get<std::string>()] = c;
        const Json& due = byName["Bakkerij De Zon"].at("vat");
        QCOMPARE(due.value("daysLeft", 0), daysLeft);
        QCOMPARE(due.value("deadline", std::string()), deadline.toString(Qt::ISODate).toStdString());
        // The quarter number comes from the first month: April gives (4 - 1) / 3 + 1 = 2, so the
        // period ends in Q2.
        QCOMPARE(due.value("period", std::string()),
                 QStringLiteral("%1-Q%2").arg(owed.year()).arg((owed.month() - 1) / 3 + 1).toStdString());
        // A late client missed the latest deadline that has passed, never one still to come.
        const Json& late = byName["De Vries & Bakker VOF"].at("vat");
        QCOMPARE(late.value("status", std::string()), std::string("OVERDUE"));
        QVERIFY(QDate::fromString(QString::fromStdString(late.value("deadline", std::string())),
                                  Qt::ISODate) < today);
        // Where the office cannot see the figures the reason is named, and it differs: a missing
        // second step here, the role in the next case.
        QCOMPARE(byName["Kapsalon Amira"].value("access", std::string()), std::string("TWO_STEP_REQUIRED"));
        QCOMPARE(byName["Noor Jansen Ontwerp"].value("access", std::string()),
                 std::string("ROLE_HIDES_FIGURES"));
        // Every client opens from the organisation list.
        const Json orgs = send("GET", QStringLiteral("/organizations"), token).json;
        QCOMPARE(int(orgs.size()), 6);
    }

    void ownerInvitesAndRemoves() {
        const QString owner = signIn(QStringLiteral("owner@kwantel.test"));
        const QString team = QStringLiteral("/organizations/101");
        // Taken before any change, as the member list is used again below to find the office's
        // user id.
        const Json before = send("GET", team + "/members", owner).json;
        QCOMPARE(int(before.at("members").size()), 3);
        // The first member listed is the one who asks, marked so that the app can recognise the
        // user's own entry.
        QCOMPARE(before.at("members").at(0).value("you", false), true);

        // The spaces around the address must be removed, because the list below is searched for
        // the trimmed form.
        const Answer invited =
            send("POST", team + "/invitations", owner,
                 Json{{"email", " nieuw@kantoor.nl "}, {"role", "DATA_ENTRY"}, {"lang", "nl"}});
        QCOMPARE(invited.status, 201);
        // The first 22 characters end just after the word token; what follows differs for each
        // invitation.
        QCOMPARE(QString::fromStdString(state_->outbox().back().link).left(22),
                 QStringLiteral("kwantel://invite#token"));
        bool listed = false;
        const Json after = send("GET", team + "/members", owner).json;
        // An invitation that nobody has accepted yet is listed with a null date.
        for (const Json& inv : after.at("invitations"))
            listed = listed || (inv.value("email", std::string()) == "nieuw@kantoor.nl" &&
                                inv.at("accepted_at").is_null());
        QVERIFY(listed);
        // The role of owner cannot be given by invitation.
        QCOMPARE(
            send("POST", team + "/invitations", owner, Json{{"email", "x@y.nl"}, {"role", "OWNER"}}).status,
            400);

        const QString office = signIn(QStringLiteral("office@kwantel.test"));
        // The office is a member here but not the owner, and inviting is refused to it.
        QCOMPARE(send("POST", team + "/invitations", office, Json{{"email", "x@y.nl"}, {"role", "REVIEWER"}})
                     .status,
                 403);
        QCOMPARE(send("POST", team + "/members/1", owner, Json{{"role", nullptr}}).status, 409); // oneself
        std::int64_t officeId = 0;
        // The id is looked up by address, so the test does not depend on the number in the seed.
        for (const Json& m : before.at("members"))
            if (m.value("email", std::string()) == "office@kwantel.test")
                officeId = m.at("user_id").get<std::int64_t>();
        QVERIFY(officeId > 0);
        // A null role removes the member; a role name would change it instead.
        QCOMPARE(send("POST", team + "/members/" + QString::number(officeId), owner, Json{{"role", nullptr}})
                     .status,
                 200);
        QCOMPARE(int(send("GET", team + "/members", owner).json.at("members").size()), 2);
        // The same session is used as before, so the removal must take effect at once and not at
        // the next sign-in.
        QCOMPARE(send("GET", team + "/members", office).status, 403);
    }

    void seededLinksWorkOnce() {
        // A token with a fixed value from the seed, so the link can be followed without asking for
        // a mail first.
        const std::string reset = "0a6fe0e2d549ca3077f360964fdf202b37c7b623d23f1fa7dbad2462feb0eba0";
        const Answer confirmed = send("POST", QStringLiteral("/auth/password-reset/confirm"), {},
                                      Json{{"token", reset}, {"password", "a brand new secret"}});
        QCOMPARE(confirmed.json.value("email", std::string()), std::string("owner@kwantel.test"));
        QCOMPARE(send("POST", QStringLiteral("/auth/password-reset/confirm"), {},
                      Json{{"token", reset}, {"password", "a brand new secret"}})
                     .status,
                 400);

        const std::string verify = "b20c486852c676f70284e9c1d543b2c3a467c6d355543c785f8ce4d9b84c35cc";
        // Needs no session: holding the token is enough to confirm the address.
        QCOMPARE(send("POST", QStringLiteral("/auth/email/confirm"), {}, Json{{"token", verify}}).status,
                 200);
        // Signs in afterwards and reads the profile, to see that the confirmation was stored with
        // the right account.
        QCOMPARE(send("GET", QStringLiteral("/auth/profile"), signIn(QStringLiteral("new@kwantel.test")))
                     .json.value("emailVerified", false),
                 true);

        const std::string invite = "62225d0bee01be51495623d2a84f911214874fd0feea30d1905bbe4e258d860e";
        const QString multi = signIn(QStringLiteral("multi@kwantel.test"));
        // Signed in with a different address than the invited one, so the invitation is refused
        // and stays open.
        QCOMPARE(
            send("POST", QStringLiteral("/auth/invitations/accept"), multi, Json{{"token", invite}}).status,
            403);
        const Answer accepted = send("POST", QStringLiteral("/auth/invitations/accept"),
                                     signIn(QStringLiteral("office@kwantel.test")), Json{{"token", invite}});
        // The token decides which organisation is joined; the request does not name one.
        QCOMPARE(accepted.json.value("organizationId", 0), 106);
    }
    void adminRoutesRefuseNonOperators_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        // Covers reading as well as changing routes, since each has to refuse by itself. One path
        // appears twice, as GET shows the document and POST decides on it.
        QTest::newRow("list") << QByteArray("GET") << "/admin/organizations";
        QTest::newRow("account") << QByteArray("POST") << "/admin/accounts";
        QTest::newRow("document") << QByteArray("GET") << "/admin/organizations/7002/evidence/ev-7002-kvk";
        QTest::newRow("decision") << QByteArray("POST") << "/admin/organizations/7002/evidence/ev-7002-kvk";
        QTest::newRow("registry") << QByteArray("POST") << "/admin/organizations/7002/registry";
        QTest::newRow("activate") << QByteArray("POST") << "/admin/organizations/7003/activate";
        QTest::newRow("purge") << QByteArray("POST") << "/admin/organizations/7003/purge";
    }
    void adminRoutesRefuseNonOperators() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        const QString owner = signIn(QStringLiteral("owner@kwantel.test"));
        // The name in the body is the one that the purge route asks for, so the purge is refused
        // for the missing right and not for a wrong name.
        const Answer refused = send(method, path, owner, Json{{"confirmName", "Koffiebranderij Noord"}});
        QCOMPARE(refused.status, 403);
        QCOMPARE(refused.code(), std::string("FORBIDDEN"));
        // The operator's status answers everyone: not an operator.
        QCOMPARE(send("GET", QStringLiteral("/admin/me"), owner).json.value("admin", true), false);
        // Without any session the answer is 401, so the app can tell "sign in first" from "not
        // allowed".
        QCOMPARE(send("GET", QStringLiteral("/admin/organizations")).status, 401);
    }

    void operatorReviewsCustomers() {
        const QString op = signIn(QStringLiteral("admin@kwantel.test"));
        const Json me = send("GET", QStringLiteral("/admin/me"), op).json;
        QCOMPARE(me.value("admin", false), true);
        // Operators must have a second step; the next line shows that this account already meets
        // that.
        QCOMPARE(me.value("mfaRequired", false), true);
        QCOMPARE(me.value("mfaEnabled", false), true); // a passkey
        QCOMPARE(me.value("activationEnabled", false), true);

        const Json list = send("GET", QStringLiteral("/admin/organizations"), op).json;
        QVERIFY(list.is_array());
        QCOMPARE(int(list.size()), 6);
        QStringList states;
        // Not every customer has both documents, so only the keys that are present are collected.
        for (const Json& o : list)
            for (const char* key : {"kvk_extract", "vat_letter"})
                if (o.contains(key))
                    states << QString::fromStdString(o.at(key).get<std::string>());
        // The seed has to show each state at least once, so that the screens can be tried with all
        // of them.
        for (const char* state : {"VERIFIED", "UNVERIFIED", "NEEDS_REPLACEMENT"})
            QVERIFY2(states.contains(QLatin1String(state)), state);

        // Every kind of upload; the one that is no PDF or image claims to be one.
        const auto document = [&](const char* path) {
            return send("GET", QStringLiteral("/admin/organizations/") + QLatin1String(path), op);
        };
        // The first bytes show which kind of file came back, whatever its name or type says.
        QVERIFY(document("7002/evidence/ev-7002-kvk").body.startsWith("%PDF-"));
        QVERIFY(document("7002/evidence/ev-7002-vat").body.startsWith("\x89PNG"));
        QVERIFY(document("7003/evidence/ev-7003-kvk").body.startsWith("\xff\xd8\xff"));
        const Answer other = document("7004/evidence/ev-7004-kvk");
        QCOMPARE(other.header("Content-Type"), QByteArray("application/pdf"));
        QVERIFY(other.body.startsWith("<!doctype html>"));
        QCOMPARE(document("7002/evidence/ev-7003-kvk").status, 404); // another customer's

        const QString v = QStringLiteral("/admin/organizations/7002/evidence/ev-7002-kvk");
        // A note of only blanks counts as none, and asking for a replacement needs a reason.
        QCOMPARE(send("POST", v, op, Json{{"decision", "NEEDS_REPLACEMENT"}, {"note", " "}}).status, 400);
        // Approving does not need a note.
        QCOMPARE(send("POST", v, op, Json{{"decision", "VERIFIED"}}).status, 200);
        const QString r = QStringLiteral("/admin/organizations/7002/registry");
        // Everything but the number is filled in properly, so the number is what gets refused.
        QCOMPARE(send("POST", r, op,
                      Json{{"kvkNumber", "123"}, {"name", "X"}, {"legalForm", "VOF"}, {"note", "n"}})
                     .status,
                 400);
        QCOMPARE(send("POST", r, op,
                      Json{{"kvkNumber", "90000301"},
                           {"name", "Van Dam & Kaya VOF"},
                           {"legalForm", "VOF"},
                           {"note", "KVK search"}})
                     .status,
                 200);
        Json after = send("GET", QStringLiteral("/admin/organizations"), op).json;
        QCOMPARE(after[1].value("kvk_extract", ""), std::string("VERIFIED"));
        // The check id is made by the registry check and is needed for the activation, so only its
        // prefix can be known here.
        QVERIFY(after[1].value("kvk_check_id", "").rfind("chk-", 0) == 0);
        // With the check done the list of open points must be gone, not just empty.
        QVERIFY(!after[1].contains("kvk_issues"));

        // Activation: the checks must be done and the check id must match.
        const QString a = QStringLiteral("/admin/organizations/7003/activate");
        // Complete apart from the check id. It is changed below and sent again, so the id is the
        // only difference between the two answers.
        Json settings{{"vatSystem", "FACTUUR"},
                      {"vatPeriod", "QUARTER"},
                      {"vatPeriodSource", "VAT_PERIOD_LETTER"},
                      {"identityNote", "Passport seen"},
                      {"checkId", "chk-other"}};
        QCOMPARE(send("POST", a, op, settings).code(), std::string("CHECK_MISMATCH"));
        settings["checkId"] = "chk-7003";
        QCOMPARE(send("POST", a, op, settings).status, 200);
        // Here the check id is the right one, but the customer still has checks open, so the id
        // alone is not enough.
        QCOMPARE(send("POST", QStringLiteral("/admin/organizations/7002/activate"), op,
                      Json{{"vatSystem", "FACTUUR"},
                           {"vatPeriod", "QUARTER"},
                           {"vatPeriodSource", "VAT_PERIOD_LETTER"},
                           {"identityNote", "x"},
                           {"checkId", after[1].value("kvk_check_id", "")}})
                     .code(),
                 std::string("CHECKS_OPEN"));

        // Deletion needs the exact name.
        const QString p = QStringLiteral("/admin/organizations/7003/purge");
        // Only the capitals differ, which shows that the comparison is exact.
        QCOMPARE(send("POST", p, op, Json{{"confirmName", "koffiebranderij noord"}}).code(),
                 std::string("NAME_MISMATCH"));
        QCOMPARE(send("POST", p, op, Json{{"confirmName", "Koffiebranderij Noord"}}).status, 200);
        after = send("GET", QStringLiteral("/admin/organizations"), op).json;
        // Six customers before, five now.
        QCOMPARE(int(after.size()), 5);
        // With the right name, so the 404 means that the customer no longer exists.
        QCOMPARE(send("POST", p, op, Json{{"confirmName", "Koffiebranderij Noord"}}).status, 404);
    }

    void operatorCreatesCustomerAccounts() {
        const QString op = signIn(QStringLiteral("admin@kwantel.test"));
        const QString path = QStringLiteral("/admin/accounts");
        // Each of these requests has one thing wrong and the rest valid, so the code that comes
        // back can be tied to it.
        QCOMPARE(
            send("POST", path, op, Json{{"email", "no address"}, {"businessName", "X"}, {"legalForm", "VOF"}})
                .code(),
            std::string("INVALID_EMAIL"));
        QCOMPARE(
            send("POST", path, op, Json{{"email", "a@b.test"}, {"businessName", " "}, {"legalForm", "VOF"}})
                .code(),
            std::string("BUSINESS_NAME_REQUIRED"));
        // The address already belongs to an account, which is a conflict and not bad input.
        QCOMPARE(send("POST", path, op,
                      Json{{"email", "owner@kwantel.test"}, {"businessName", "X"}, {"legalForm", "VOF"}})
                     .status,
                 409);
        const Answer made = send("POST", path, op,
                                 Json{{"email", "nieuw@klant.test"},
                                      {"businessName", "Bakkerij Nieuw"},
                                      {"legalForm", "EENMANSZAAK"}});
        QCOMPARE(made.status, 201);
        // The new customer gets a welcome mail; back() is the latest one, as sendMail adds at the
        // end.
        QCOMPARE(state_->outbox().back().to, std::string("nieuw@klant.test"));
        QCOMPARE(state_->outbox().back().kind, std::string("welcome"));
        const Json list = send("GET", QStringLiteral("/admin/organizations"), op).json;
        // New customers are added at the end of the list and start out waiting for verification.
        QCOMPARE(list.back().value("name", ""), std::string("Bakkerij Nieuw"));
        QCOMPARE(list.back().value("activation_status", ""), std::string("PENDING_VERIFICATION"));
    }
};

// Starts the tests without a graphical interface but with an application object, which the event
// loops and network classes need.
QTEST_GUILESS_MAIN(TestLocalService)
#include "test_localservice.moc"
