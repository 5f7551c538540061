#pragma once
// Routes of the stand-in service: a method and a path pattern below
// "/pilot-api" (segments in braces match any one segment) with a handler.
// The router checks the origin and the session before a handler runs, turns
// an ApiError thrown by a handler into a JSON error answer and writes one log
// line per request (method, path and status only).
#include "httpkit.h"
#include "state.h"

#include <QStringList>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace localservice {

inline constexpr char kApiPrefix[] = "/pilot-api";
inline constexpr char kCookieName[] = "kw_session";

// Thrown by handlers for an error answer {"message": code}.
struct ApiError {
    int status;
    std::string code;
};

class Call {
  public:
    Call(const httpkit::Request& request, State& state, std::map<std::string, QString> params,
         const Session* session);

    const httpkit::Request& request;
    State& state;
    // Holds the answer back this long (a reading still under way).
    int replyDelayMs = 0;

    // A path parameter by name, as text.
    QString param(const std::string& name) const;
    // A path parameter that must be a whole number; 404 otherwise.
    std::int64_t idParam(const std::string& name) const;

    // The JSON body as an object ({} when empty); 400 BAD_JSON otherwise.
    const Json& body();
    // Members of the body: the text (empty when absent or not a text) and
    // the flag (true only for the value true).
    std::string text(const char* key);
    bool flag(const char* key);

    // The area of type T, with its own data (area.h).
    template <class T> T& area() const { return state.area<T>(); }

    // The signed-in user; only for routes that need a session.
    const Session& session() const { return *session_; }
    Json& user() const;

    // The organisation of the "{orgId}" segment and the user's role in it:
    // 404 when there is none, 403 when the user is not a member.
    Json& organization();
    // The id of that organisation.
    std::int64_t organizationId();
    std::string role();
    // 403 FORBIDDEN unless the user's role is one of these.
    void requireRole(std::initializer_list<const char*> roles);

  private:
    std::map<std::string, QString> params_;
    const Session* session_;
    bool bodyRead_ = false;
    Json body_;
};

// JSON answers.
httpkit::Response ok(const Json& body, int status = 200);
httpkit::Response error(int status, const std::string& code);

class Router {
  public:
    enum class Access { Session, Public };
    using Handler = std::function<httpkit::Response(Call&)>;

    explicit Router(State& state) : state_(state) {}
    State& state() const { return state_; }

    void add(const char* method, const char* pattern, Handler handler, Access access = Access::Session);
    void get(const char* pattern, Handler h, Access a = Access::Session) {
        add("GET", pattern, std::move(h), a);
    }
    void post(const char* pattern, Handler h, Access a = Access::Session) {
        add("POST", pattern, std::move(h), a);
    }
    void del(const char* pattern, Handler h, Access a = Access::Session) {
        add("DELETE", pattern, std::move(h), a);
    }
    // A public page of the web site, outside "/pilot-api" (terms, privacy).
    void page(const char* path, Handler handler);

    // Answers one request (the httpkit handler).
    void dispatch(const httpkit::Request& request, const httpkit::Server::Reply& reply);
    // `delayMs`, when given, receives how long the handler wants its answer
    // held back.
    httpkit::Response handle(const httpkit::Request& request, int* delayMs = nullptr);

  private:
    struct Route {
        QByteArray method;
        QStringList segments;
        Handler handler;
        Access access;
        bool api = true;
    };
    const Session* findSession(const httpkit::Request& request) const;

    State& state_;
    std::vector<Route> routes_;
};

// The routes of every area of the list in areas.cpp.
void registerAllRoutes(Router& router);

} // namespace localservice
