/*
 * Runs a small HTTP server that records what a client asks and gives the scripted answers. A
 * request passes through the constructor's handler: it is recorded, answer() picks the response,
 * and that is then delivered, held back or left silent. Held answers wait in `waiting_` as ready
 * closures for the release methods, while silent ones leave their bare reply in `held_` for
 * releaseHeld(). Routes, holds and waiting answers share the keys made by routeKey().
 */
#include "support/fake_service.h"

#include <QTimer>

namespace testing {

namespace {
const QString kPrefix = QStringLiteral("/pilot-api");
// Gives keys such as "POST /auth/login". They contain at least the space, so the empty string is
// free to mean every route in `holding_`.
QString routeKey(const QByteArray& method, const QString& path) {
    return QString::fromLatin1(method) + ' ' + path;
}
} // namespace

// Gives the first match, ignoring case. An absent header and an empty one look alike here;
// hasHeader() tells them apart.
QByteArray Recorded::header(const QByteArray& name) const {
    for (const auto& [k, v] : headers)
        if (k.toLower() == name.toLower())
            return v;
    return {};
}

bool Recorded::hasHeader(const QByteArray& name) const {
    for (const auto& [k, v] : headers)
        if (k.toLower() == name.toLower())
            return true;
    return false;
}

// Compares names exactly, unlike header(). The pointer leads into this record's own list, so the
// record must outlive its use.
const httpkit::Part* Recorded::part(const QByteArray& name) const {
    for (const auto& p : parts)
        if (p.name == name)
            return &p;
    return nullptr;
}

FakeService::FakeService(QObject* parent)
    : QObject(parent), server_([this](const httpkit::Request& request, httpkit::Server::Reply reply) {
          Recorded r;
          r.method = request.method;
          // "/pilot-api/auth/login" becomes "/auth/login", the form in which routes are scripted.
          // A path without the prefix is kept whole.
          r.path = request.path.startsWith(kPrefix) ? request.path.mid(kPrefix.size()) : request.path;
          r.query = request.query;
          r.headers = request.headers;
          r.body = request.body;
          try {
              r.json = kwantel::json::parse(request.body);
          } catch (...) {
              r.json = nullptr;
          }
          // An empty body counts as null, whatever the parser makes of it.
          if (request.body.isEmpty())
              r.json = nullptr;
          r.parts = request.parts();
          // Recorded before the answer is chosen, so a handler finds the current request in
          // requests(), and silent ones are listed too.
          requests_.append(r);
          httpkit::Response response = answer(r);
          // Status 0 is the mark set by silence(). Leaving here means that a silent request uses
          // up none of a hold's count.
          if (response.status == 0) {
              held_.append(reply);
              return;
          }
          const QString method = QString::fromLatin1(r.method);
          const QString path = r.path;
          // Captures copies, because a held answer runs after this handler has returned. The
          // response is already chosen, so later scripting does not change it.
          auto deliver = [this, reply, response, method, path] {
              reply(response);
              if (response.dropConnection)
                  return;
              // The kit writes the answer from the event loop; count it after.
              QTimer::singleShot(0, this, [this, method, path] {
                  ++delivered_;
                  Q_EMIT answerDelivered(method, path);
              });
          };
          // A hold on the route itself goes before the one for every route.
          const QString key = routeKey(r.method, r.path);
          auto hold = holding_.find(key);
          if (hold == holding_.end())
              hold = holding_.find(QString());
          if (hold != holding_.end()) {
              // With a count of 2, the first request lowers it to 1, the second to 0, which
              // removes the hold; both are held and the third is not. kUntilReleased is not
              // counted down.
              if (hold->second != kUntilReleased && --hold->second == 0)
                  holding_.erase(hold);
              // Filed under the request's own route even when the hold for every route caught it,
              // so it can be released by route. The sequence number runs across routes for
              // releaseOldest().
              waiting_[key].append({++heldSequence_, deliver});
              Q_EMIT answerHeld(method, path);
          } else {
              deliver();
          }
      }) {
    // Listening starts in the body, once the members used by the handler exist.
    port_ = server_.listenLoopback(0);
}

QString FakeService::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/pilot-api").arg(port_);
}

void FakeService::hold(const QByteArray& method, const QString& path, int count) {
    // Replaces an earlier count for the same key; answers already waiting are untouched.
    holding_[path.isEmpty() ? QString() : routeKey(method, path)] = count;
}

int FakeService::release(const QByteArray& method, const QString& path) {
    QList<std::function<void()>> go;
    if (path.isEmpty()) {
        holding_.clear();
        // Every held answer, route by route.
        for (auto& [key, answers] : waiting_)
            for (const auto& [sequence, deliver] : answers)
                go.append(deliver);
        waiting_.clear();
    } else {
        const QString key = routeKey(method, path);
        holding_.erase(key);
        // The lookup makes an empty list when nothing waits, and the erase below removes it again.
        for (const auto& [sequence, deliver] : waiting_[key])
            go.append(deliver);
        waiting_.erase(key);
    }
    // Run last, so that no delivery happens while `waiting_` is being walked.
    for (const auto& deliver : go)
        deliver();
    return int(go.size());
}

void FakeService::stopHolding(const QByteArray& method, const QString& path) {
    holding_.erase(path.isEmpty() ? QString() : routeKey(method, path));
}

void FakeService::releaseOne(const QByteArray& method, const QString& path) {
    auto it = waiting_.find(routeKey(method, path));
    // A list emptied by earlier calls stays in the map, hence the second check.
    if (it == waiting_.end() || it->second.isEmpty())
        return;
    const std::function<void()> deliver = it->second.takeFirst().second;
    deliver();
}

bool FakeService::releaseOldest() {
    QList<Held>* oldest = nullptr;
    // Lists are in order of arrival, so comparing their first entries is enough: with 2 and 5 on
    // one route and 3 on another, 2 goes first, then 3.
    for (auto& [key, answers] : waiting_)
        if (!answers.isEmpty() && (!oldest || answers.first().first < oldest->first().first))
            oldest = &answers;
    if (!oldest)
        return false;
    const std::function<void()> deliver = oldest->takeFirst().second;
    deliver();
    return true;
}

int FakeService::held(const QByteArray& method, const QString& path) const {
    int n = 0;
    // Silent requests sit in `held_` and are not counted.
    for (const auto& [key, answers] : waiting_)
        if (path.isEmpty() || key == routeKey(method, path))
            n += int(answers.size());
    return n;
}

httpkit::Response FakeService::silence() {
    httpkit::Response r;
    r.status = 0;
    return r;
}

httpkit::Response FakeService::dropped() {
    httpkit::Response r;
    r.dropConnection = true;
    return r;
}

void FakeService::onHandler(const QByteArray& method, const QString& path, Handler handler) {
    // Appends, so scripting a route again adds a later answer and replaces none.
    routes_[routeKey(method, path)].append(std::move(handler));
}

bool FakeService::releaseHeld(const httpkit::Response& response) {
    if (held_.isEmpty())
        return false;
    held_.takeFirst()(response);
    // Counted at once, without an answerDelivered() signal.
    ++delivered_;
    return true;
}

void FakeService::on(const QByteArray& method, const QString& path, httpkit::Response response) {
    onHandler(method, path, [response](const Recorded&) { return response; });
}

void FakeService::onJson(const QByteArray& method, const QString& path, const kwantel::Json& body, int status,
                         httpkit::HeaderList extraHeaders) {
    httpkit::Response r = httpkit::Response::json(kwantel::json::dump(body), status);
    r.headers.append(extraHeaders);
    on(method, path, std::move(r));
}

httpkit::Response FakeService::answer(const Recorded& r) {
    const QString key = routeKey(r.method, r.path);
    auto it = routes_.find(key);
    if (it == routes_.end() || it->second.isEmpty())
        return otherwise_ ? otherwise_(r) : httpkit::Response::json(R"({"message":"NOT_SCRIPTED"})", 404);
    int& n = served_[key];
    // With two answers scripted, requests get index 0, 1, 1 and so on. The count keeps rising:
    // after three requests, a third answer added then is given next, as min(3, 2) is 2.
    // clearRequests() does not reset it.
    const int index = std::min<int>(n, int(it->second.size()) - 1);
    ++n;
    return it->second.at(index)(r);
}

QList<Recorded> FakeService::requestsTo(const QByteArray& method, const QString& path) const {
    QList<Recorded> out;
    // Matches the path without prefix or query, and the method exactly.
    for (const auto& r : requests_)
        if (r.method == method && r.path == path)
            out.append(r);
    return out;
}

QStringList FakeService::log() const {
    QStringList out;
    for (const auto& r : requests_)
        out.append(QString::fromLatin1(r.method) + ' ' + r.path);
    return out;
}

} // namespace testing
