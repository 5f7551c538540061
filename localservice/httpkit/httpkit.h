#pragma once
// A small HTTP server kit on Qt HTTP Server, shared by the local stand-in
// service and the in-process fake that the tests script. Answers are always
// written from the event loop after the request was handled, never
// synchronously, as a real network would deliver them.
#include <QAbstractHttpServer>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <functional>

namespace httpkit {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct Part {
    QByteArray name;
    QByteArray fileName; // empty for a plain field
    QByteArray contentType;
    QByteArray body;
};

// Splits a multipart/form-data body; an empty list when it is not one.
QList<Part> parseMultipart(const QByteArray& contentType, const QByteArray& body);

struct Request {
    QByteArray method;
    QString path; // decoded path, e.g. "/pilot-api/auth/login"
    QUrlQuery query;
    HeaderList headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const; // case-insensitive
    QList<Part> parts() const { return parseMultipart(header("content-type"), body); }
};

struct Response {
    int status = 200;
    HeaderList headers;
    QByteArray body;
    // Closes the connection without writing an answer.
    bool dropConnection = false;

    static Response json(const QByteArray& body, int status = 200);
    static Response bytes(const QByteArray& body, const QByteArray& contentType, int status = 200);
};

// Answers every request through `handler`; the reply callback may be called
// later (the stand-in service delays some answers).
class Server : public QAbstractHttpServer {
  public:
    using Reply = std::function<void(Response)>;
    using Handler = std::function<void(const Request&, Reply)>;

    explicit Server(Handler handler, QObject* parent = nullptr);
    // Listens on loopback; port 0 picks a free one. Returns the port or 0.
    quint16 listenLoopback(quint16 port = 0);

  protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

  private:
    Handler handler_;
};

} // namespace httpkit
