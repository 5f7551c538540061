#pragma once
// An in-process fake of the service on loopback. Each test scripts the
// answers it needs per method and path and then asserts on the requests it
// recorded. Answers are delivered queued, like a real network.
#include "core/json.h"
#include "httpkit.h"

#include <QObject>
#include <QSet>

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
    // Answers every request that no route scripts (a 404 "NOT_SCRIPTED"
    // otherwise): a stand-in service behind the fake.
    void otherwise(Handler handler) { otherwise_ = std::move(handler); }

    const QList<Recorded>& requests() const { return requests_; }
    QList<Recorded> requestsTo(const QByteArray& method, const QString& path) const;
    int count(const QByteArray& method, const QString& path) const {
        return int(requestsTo(method, path).size());
    }
    // Method and path of every request, e.g. "POST /auth/login".
    QStringList log() const;
    void clearRequests() { requests_.clear(); }

    // Holds the answers of METHOD PATH back (every route's when `path` is
    // empty) until the test lets them go: a late answer without a clock.
    // With a `count`, only the answers of the next `count` requests are held
    // and later ones go at once.
    void hold(const QByteArray& method = {}, const QString& path = {}, int count = kUntilReleased);
    static constexpr int kUntilReleased = -1;
    // Lets the held answers of the route (every held answer when `path` is
    // empty) go in the order they were asked, and holds that route no more;
    // gives how many went.
    int release(const QByteArray& method = {}, const QString& path = {});
    // Holds no further answers of the route; those held so far stay held.
    void stopHolding(const QByteArray& method = {}, const QString& path = {});
    // Lets only the oldest held answer of the route go; the route stays held.
    void releaseOne(const QByteArray& method, const QString& path);
    // Lets the answer held longest, of any route, go; the routes stay held.
    // False when none is held.
    bool releaseOldest();
    // How many answers of the route (of every route when `path` is empty)
    // are held now.
    int held(const QByteArray& method = {}, const QString& path = {}) const;
    int heldCount() const { return held(); }

    // Scripted answers that are none: the service never answers (the
    // connection stays open), or it closes the connection without an answer.
    static httpkit::Response silence();
    static httpkit::Response dropped();
    // Answers the oldest reply held by a silence with `response` (a late
    // answer that the test lets go); false when none is held.
    bool releaseHeld(const httpkit::Response& response);

    // Answers written so far (silences and dropped connections not counted).
    int delivered() const { return delivered_; }

  Q_SIGNALS:
    // After an answer was written to the connection.
    void answerDelivered(const QString& method, const QString& path);
    // After an answer was held back (see hold()).
    void answerHeld(const QString& method, const QString& path);

  private:
    httpkit::Response answer(const Recorded& r);

    httpkit::Server server_;
    quint16 port_ = 0;
    int delivered_ = 0;
    std::map<QString, QList<Handler>> routes_;
    Handler otherwise_;
    std::map<QString, int> served_;
    // Held routes ("" for every route) and the answers held, per route in
    // the order asked.
    // How many further answers each held route holds (kUntilReleased: all).
    std::map<QString, int> holding_;
    // Each with the order in which it was held.
    using Held = std::pair<quint64, std::function<void()>>;
    std::map<QString, QList<Held>> waiting_;
    quint64 heldSequence_ = 0;
    QList<Recorded> requests_;
    // The answers of silent routes, kept until the fake goes.
    QList<httpkit::Server::Reply> held_;
};

} // namespace testing
