/*
 * Matches a request against the registered routes and runs the handler of the first one whose path
 * and method both fit, so the order of registration counts. A request enters through dispatch,
 * which asks handle for the answer and sends it at once or after a delay. The handler works on a
 * Call, whose helpers read the path parameters and the JSON body and look up the user and
 * organisation in the shared State. Those helpers report failure by throwing ApiError, so a
 * handler can use their results without checking them.
 */
#include "router.h"

#include <QTextStream>
#include <QTimer>

namespace localservice {

namespace {

// Empty parts are dropped, so "/a//b/" and "/a/b" both give two segments and "/" gives none.
QStringList splitPath(const QString& path) {
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// The size check keeps a bare "{}" a literal segment, since it has no name to store a value under.
bool isParam(const QString& segment) {
    return segment.size() > 2 && segment.startsWith(QLatin1Char('{')) && segment.endsWith(QLatin1Char('}'));
}

// The value of one cookie in a "Cookie" header.
QByteArray cookieValue(const QByteArray& header, const QByteArray& name) {
    for (const QByteArray& piece : header.split(';')) {
        const QByteArray p = piece.trimmed();
        // Comparing with the '=' included keeps a longer cookie name with the same start from
        // matching. A value that itself holds '=' is returned whole.
        if (p.startsWith(name + '='))
            return p.mid(name.size() + 1);
    }
    return {};
}

void logLine(const QByteArray& method, const QString& path, int status) {
    // Method, path and status only: never headers, bodies or queries.
    static QTextStream out(stdout);
    out << method << ' ' << path << ' ' << status << Qt::endl;
}

} // namespace

Call::Call(const httpkit::Request& request, State& state, std::map<std::string, QString> params,
           const Session* session)
    : request(request), state(state), params_(std::move(params)), session_(session) {}

QString Call::param(const std::string& name) const {
    const auto it = params_.find(name);
    return it == params_.end() ? QString() : it->second;
}

// A missing parameter reads as empty text, which fails to convert just as "12a" does.
std::int64_t Call::idParam(const std::string& name) const {
    bool ok = false;
    const qlonglong id = param(name).toLongLong(&ok);
    if (!ok)
        throw ApiError{404, "NOT_FOUND"};
    return id;
}

// Parses on the first call and keeps the object, so text and flag can be called for one member
// after another. A body of white space counts as empty.
const Json& Call::body() {
    if (!bodyRead_) {
        bodyRead_ = true;
        if (request.body.trimmed().isEmpty()) {
            body_ = Json::object();
        } else {
            try {
                body_ = Json::parse(request.body.constData(), request.body.constData() + request.body.size());
            } catch (const Json::parse_error&) {
                throw ApiError{400, "BAD_JSON"};
            }
            // Valid JSON such as [1] is refused too, because text and flag look members up by key.
            if (!body_.is_object())
                throw ApiError{400, "BAD_JSON"};
        }
    }
    return body_;
}

std::string Call::text(const char* key) {
    const Json& b = body();
    const auto it = b.find(key);
    return it != b.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool Call::flag(const char* key) {
    const Json& b = body();
    const auto it = b.find(key);
    return it != b.end() && it->is_boolean() && it->get<bool>();
}

// Reads session_ without a check, so it must not be called on a public route reached without a
// session. A session whose user is gone gives 401.
Json& Call::user() const {
    Json* u = state.userById(session_->userId);
    if (!u)
        throw ApiError{401, "UNAUTHORIZED"};
    return *u;
}

Json& Call::organization() {
    Json* org = state.organization(idParam("orgId"));
    if (!org)
        throw ApiError{404, "NOT_FOUND"};
    if (state.roleOf(session_->userId, *org).empty())
        throw ApiError{403, "FORBIDDEN"};
    return *org;
}

std::int64_t Call::organizationId() {
    return organization().at("id").get<std::int64_t>();
}

std::string Call::role() {
    return state.roleOf(session_->userId, organization());
}

// Goes through role() and so through organization(): an unknown organisation gives 404 before the
// roles are compared.
void Call::requireRole(std::initializer_list<const char*> roles) {
    const std::string mine = role();
    for (const char* r : roles)
        if (mine == r)
            return;
    throw ApiError{403, "FORBIDDEN"};
}

httpkit::Response ok(const Json& body, int status) {
    return httpkit::Response::json(dumpJson(body), status);
}

httpkit::Response error(int status, const std::string& code) {
    return httpkit::Response::json(dumpJson(Json{{"message", code}}), status);
}

void Router::add(const char* method, const char* pattern, Handler handler, Access access) {
    routes_.push_back(
        Route{QByteArray(method), splitPath(QString::fromUtf8(pattern)), std::move(handler), access});
}

void Router::page(const char* path, Handler handler) {
    routes_.push_back(Route{QByteArray("GET"), splitPath(QString::fromUtf8(path)), std::move(handler),
                            Access::Public, false});
}

// A bearer token that matches no session does not end the search; the cookie is tried next.
const Session* Router::findSession(const httpkit::Request& request) const {
    const QByteArray authorization = request.header("authorization");
    if (authorization.startsWith("Bearer ")) {
        if (const Session* s = state_.sessionByToken(authorization.mid(7).trimmed().toStdString()))
            return s;
    }
    const QByteArray cookie = cookieValue(request.header("cookie"), kCookieName);
    if (!cookie.isEmpty())
        return state_.sessionByCookie(cookie.toStdString());
    return nullptr;
}

httpkit::Response Router::handle(const httpkit::Request& request, int* delayMs) {
    // Runs before the route lookup, so a foreign origin gets 403 even for an unknown path. A
    // request without the header passes.
    const QByteArray origin = request.header("origin");
    if (!origin.isEmpty() && QString::fromUtf8(origin) != state_.options().origin)
        return error(403, "BAD_ORIGIN");

    const QString prefix = QString::fromLatin1(kApiPrefix);
    // The added slash keeps a path like "/pilot-apix" out of the API routes.
    const bool api = request.path == prefix || request.path.startsWith(prefix + QLatin1Char('/'));
    const QStringList segments = splitPath(api ? request.path.mid(prefix.size()) : request.path);

    bool pathMatched = false;
    for (const Route& route : routes_) {
        if (route.api != api || route.segments.size() != segments.size())
            continue;
        std::map<std::string, QString> params;
        bool match = true;
        for (qsizetype i = 0; i < segments.size() && match; ++i) {
            const QString& want = route.segments[i];
            if (isParam(want))
                params[want.mid(1, want.size() - 2).toStdString()] = segments[i];
            else
                match = want == segments[i];
        }
        if (!match)
            continue;
        // Remembered so that the end can tell a wrong method (405) from an unknown path (404). The
        // search goes on, as a later route may have the same path with another method.
        pathMatched = true;
        if (route.method != request.method)
            continue;

        const Session* session = findSession(request);
        if (route.access == Access::Session && !session)
            return error(401, "UNAUTHORIZED");
        Call call(request, state_, std::move(params), session);
        try {
            httpkit::Response response = route.handler(call);
            // Set only when the handler returns; after a thrown error the caller's 0 stays and the
            // answer goes out at once.
            if (delayMs)
                *delayMs = call.replyDelayMs;
            return response;
        } catch (const ApiError& e) {
            return error(e.status, e.code);
        } catch (const Json::exception&) {
            return error(400, "BAD_REQUEST");
        }
    }
    return pathMatched ? error(405, "METHOD_NOT_ALLOWED") : error(404, "NOT_FOUND");
}

void Router::dispatch(const httpkit::Request& request, const httpkit::Server::Reply& reply) {
    int delayMs = 0;
    httpkit::Response response = handle(request, &delayMs);
    if (state_.options().log)
        logLine(request.method, request.path, response.status);
    // The timer fires after this method has returned, so the lambda holds its own copies of reply
    // and response.
    if (delayMs > 0)
        QTimer::singleShot(delayMs, [reply, response] { reply(response); });
    else
        reply(std::move(response));
}

} // namespace localservice
