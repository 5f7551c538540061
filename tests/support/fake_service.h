#pragma once
// An in-process fake of the service on loopback. Each test scripts the
// answers it needs per method and path and then asserts on the requests it
// recorded. Answers are delivered queued, like a real network.
#include "core/json.h"
#include "httpkit.h"

#include <QObject>

#include <functional>
#include <map>

namespace testing {

struct Recorded {
    QByteArray method;
    QString path; // below the endpoint, e.g. "/auth/login"
    QUrlQuery query;
    httpkit::HeaderList headers;
    QByteArray body;
    kwantel::Json json; // null when the body is no JSON
    QList<httpkit::Part> parts;

    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    const httpkit::Part* part(const QByteArray& name) const;
};

class FakeService : public QObject {
    Q_OBJECT
  public:
    explicit FakeService(QObject* parent = nullptr);

    // The endpoint to give the client: "http://127.0.0.1:PORT/pilot-api".
    QString baseUrl() const;

    using Handler = std::function<httpkit::Response(const Recorded&)>;
    // Scripts an answer for METHOD PATH (the path without its query). Several
    // answers for one route are given in turn; the last one repeats.
    void on(const QByteArray& method, const QString& path, httpkit::Response response);
    void onJson(const QByteArray& method, const QString& path, const kwantel::Json& body, int status = 200,
                httpkit::HeaderList extraHeaders = {});
    void onHandler(const QByteArray& method, const QString& path, Handler handler);

    const QList<Recorded>& requests() const { return requests_; }
    QList<Recorded> requestsTo(const QByteArray& method, const QString& path) const;
    int count(const QByteArray& method, const QString& path) const {
        return int(requestsTo(method, path).size());
    }
    // Method and path of every request, e.g. "POST /auth/login".
    QStringList log() const;
    void clearRequests() { requests_.clear(); }
    // Holds every answer back for `ms` milliseconds.
    void setDelay(int ms) { delayMs_ = ms; }
    // Holds the answers of one route back for `ms` milliseconds (in place of
    // the delay of every answer).
    void setDelay(const QByteArray& method, const QString& path, int ms);

    // Scripted answers that are none: the service never answers (the
    // connection stays open), or it closes the connection without an answer.
    static httpkit::Response silence();
    static httpkit::Response dropped();
    // Answers the oldest reply held by a silence with `response` (a late
    // answer that the test lets go); false when none is held.
    bool releaseHeld(const httpkit::Response& response);

    // Holds the answers of the next `count` requests to METHOD PATH until
    // `release` is called: a late answer that the test lets go when it wants.
    void hold(const QByteArray& method, const QString& path, int count = 1);
    // Delivers the held answers, oldest first; gives how many there were.
    int release();
    int heldCount() const { return int(heldAnswers_.size()); }
    // Answers written so far (silences and dropped connections not counted).
    int delivered() const { return delivered_; }

  Q_SIGNALS:
    // After an answer was written to the connection.
    void answerDelivered(const QString& method, const QString& path);

  private:
    httpkit::Response answer(const Recorded& r);

    httpkit::Server server_;
    quint16 port_ = 0;
    int delayMs_ = 0;
    int delivered_ = 0;
    std::map<QString, QList<Handler>> routes_;
    std::map<QString, int> served_;
    std::map<QString, int> routeDelays_;
    QList<Recorded> requests_;
    // The answers of silent routes, kept until the fake goes.
    QList<httpkit::Server::Reply> held_;
    std::map<QString, int> holds_;
    struct HeldAnswer {
        httpkit::Server::Reply reply;
        httpkit::Response response;
        QString method;
        QString path;
    };
    QList<HeldAnswer> heldAnswers_;
    void deliver(const httpkit::Server::Reply& reply, const httpkit::Response& response,
                 const QString& method, const QString& path);
};

} // namespace testing
