/*
 * Runs an HTTP server on the loopback address and hands each request to a single handler as a
 * plain Request. The handler answers through a Reply callback, at once or later, and the answer is
 * written from the event loop. TcpServer notes the HTTP version on the socket before Qt reads the
 * request, and handleRequest uses that note to decide whether the connection stays open.
 * parseMultipart stands apart from this and splits a form body into its parts.
 */
#include "httpkit.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace httpkit {

namespace {
// Gives the value of one parameter of a header, without its quotes, or empty when it is absent.
// The name must be passed in lower case; the value keeps its own case, which matters for a
// boundary. As a piece must start with the name, "name" does not match "filename=".
QByteArray headerParam(const QByteArray& header, const QByteArray& name) {
    for (QByteArray piece : header.split(';')) {
        piece = piece.trimmed();
        if (piece.toLower().startsWith(name + '=')) {
            QByteArray v = piece.mid(name.size() + 1).trimmed();
            if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
                v = v.mid(1, v.size() - 2);
            return v;
        }
    }
    return {};
}
} // namespace

// Gives an empty list when the type is not form data or names no boundary. A body that breaks off
// keeps the parts completed before the break and drops the unfinished one.
QList<Part> parseMultipart(const QByteArray& contentType, const QByteArray& body) {
    QList<Part> parts;
    if (!contentType.toLower().startsWith("multipart/form-data"))
        return parts;
    const QByteArray boundary = headerParam(contentType, "boundary");
    if (boundary.isEmpty())
        return parts;
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        // Two dashes right after the delimiter mark the end of the whole body.
        if (body.mid(pos, 2) == "--")
            break;
        if (body.mid(pos, 2) == "\r\n")
            pos += 2;
        const qsizetype headerEnd = body.indexOf("\r\n\r\n", pos);
        if (headerEnd < 0)
            break;
        // The line break before a delimiter belongs to the delimiter and not to the content. The
        // search starts at the first body byte, so an empty part finds it at once and gets a
        // length of 0.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headerEnd + 4);
        if (next < 0)
            break;
        Part part;
        for (const QByteArray& line : body.mid(pos, headerEnd - pos).split('\n')) {
            const QByteArray l = line.trimmed();
            const qsizetype colon = l.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray key = l.left(colon).trimmed().toLower();
            const QByteArray value = l.mid(colon + 1).trimmed();
            if (key == "content-disposition") {
                part.name = headerParam(value, "name");
                part.fileName = headerParam(value, "filename");
            } else if (key == "content-type") {
                part.contentType = value;
            }
        }
        part.body = body.mid(headerEnd + 4, next - headerEnd - 4);
        parts.append(part);
        // Skips the line break, so pos is on the delimiter again, as the top of the loop expects.
        pos = next + 2;
    }
    return parts;
}

// Names compare without regard to case. If a header occurs twice the first one counts, and an
// absent header looks the same as an empty one.
QByteArray Request::header(const QByteArray& name) const {
    const QByteArray lower = name.toLower();
    for (const auto& [k, v] : headers)
        if (k.toLower() == lower)
            return v;
    return {};
}

Response Response::json(const QByteArray& body, int status) {
    return Response{status, {{"Content-Type", "application/json"}}, body};
}

Response Response::bytes(const QByteArray& body, const QByteArray& contentType, int status) {
    return Response{status, {{"Content-Type", contentType}}, body};
}

Server::Server(Handler handler, QObject* parent)
    : QAbstractHttpServer(parent), handler_(std::move(handler)) {}

namespace {

// Key of the property on the socket. While it is unset it reads as false, so the connection is
// treated as HTTP/1.1.
constexpr char kHttp10Property[] = "httpkit_http10";

// Qt HTTP Server does not tell a request's HTTP version, so it is noted from
// the request line while the bytes still wait in the socket: this slot is
// connected before the server's own and only peeks.
void noteRequestLine(QTcpSocket* socket) {
    // Peeking leaves the bytes in place for Qt to parse.
    const QByteArray head = socket->peek(8192);
    const qsizetype end = head.indexOf("\r\n");
    if (end < 0)
        return;
    // Anchored at both ends, so a later read that begins with ordinary body text leaves the noted
    // version alone. The next request on a kept connection overwrites it.
    static const QRegularExpression requestLine(QStringLiteral("^[A-Z]+ \\S+ HTTP/1\\.[01]$"));
    const QByteArray line = head.left(end);
    if (requestLine.match(QString::fromLatin1(line)).hasMatch())
        socket->setProperty(kHttp10Property, line.endsWith("1.0"));
}

class TcpServer : public QTcpServer {
  public:
    using QTcpServer::QTcpServer;

  protected:
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // An answer goes out in more than one write (head, then body): without
        // this, the body of a small answer waits for the client's delayed
        // acknowledgement, some 40 ms on loopback.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, socket, [socket] { noteRequestLine(socket); });
        // Hands the socket on to the server, so everything set up on it has to come before this.
        addPendingConnection(socket);
    }
};

// Compares whole items of a comma-separated header: "Keep-Alive, Upgrade" contains keep-alive, but
// "closed" does not count as close.
bool hasToken(const QByteArray& header, const char* token) {
    for (const QByteArray& piece : header.split(','))
        if (piece.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// Returns the port in use, or 0 when listening failed. Passing 0 lets the system pick a free port,
// so callers need the returned number.
quint16 Server::listenLoopback(quint16 port) {
    auto* tcp = new TcpServer(this);
    if (!tcp->listen(QHostAddress::LocalHost, port)) {
        delete tcp;
        return 0;
    }
    bind(tcp);
    return tcp->serverPort();
}

namespace {
QByteArray methodName(QHttpServerRequest::Method m) {
    switch (m) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "OTHER";
    }
}
} // namespace

// Copies what the handler needs into a Request, since the answer may come after this function has
// returned. The handler should call the reply once: without a call the client keeps waiting, and a
// second call would write a second answer.
bool Server::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    Request r;
    r.method = methodName(request.method());
    r.path = request.url().path();
    r.query = QUrlQuery(request.url());
    r.headers = request.headers();
    r.body = request.body();
    // A responder cannot be copied, and both lambdas below need it later, so they share it.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    // Becomes null when the socket is destroyed, which lets a late reply notice that nobody is
    // left to answer.
    QPointer<QTcpSocket> alive(socket);
    // An HTTP/1.0 client keeps the connection only when it asks to; either
    // version may ask to close it after this answer. Load tools wait for that.
    const QByteArray connection = r.header("connection");
    const bool http10 = socket->property(kHttp10Property).toBool();
    const bool keepAlive10 = http10 && hasToken(connection, "keep-alive");
    // Close wins if both words are sent. An HTTP/1.0 request without a Connection header gives
    // http10 true and keepAlive10 false, so it closes; the same request over 1.1 stays open.
    const bool close = hasToken(connection, "close") || (http10 && !keepAlive10);
    Reply reply = [responder, alive, close, keepAlive10](Response response) {
        // Always answer from the event loop, never from inside the handler.
        QTimer::singleShot(0, [responder, alive, close, keepAlive10, response = std::move(response)] {
            if (!alive)
                return;
            // Cuts the connection without sending a single byte of an answer.
            if (response.dropConnection) {
                alive->abort();
                return;
            }
            HeaderList headers = response.headers;
            // Appended and not replaced, so a handler that sets Content-Length itself would send
            // it twice.
            headers.append({"Content-Length", QByteArray::number(response.body.size())});
            if (close)
                headers.append({QByteArray("Connection"), QByteArray("close")});
            else if (keepAlive10)
                headers.append({QByteArray("Connection"), QByteArray("keep-alive")});
            // Status line, headers and body must go out in this order, as each is written straight
            // to the connection.
            responder->writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(response.status));
            for (const auto& [k, v] : headers)
                responder->writeHeader(k, v);
            responder->writeBody(response.body);
            if (close)
                alive->disconnectFromHost(); // after the answer is written
        });
    };
    handler_(r, std::move(reply));
    // Tells Qt the request is taken, even if its answer is still to come. With false, Qt would
    // call missingHandler and send a 404.
    return true;
}

void Server::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

} // namespace httpkit
