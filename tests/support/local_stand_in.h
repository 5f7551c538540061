#pragma once
// The stand-in service run in-process on loopback, with its demo data, for
// the tests that walk a screen's road against it. Link the test program
// with kwantel_localservice_core and define KWANTEL_LOCALSERVICE_DATA.
#include "core/api.h"
#include "httpkit.h"
#include "router.h"
#include "state.h"
#include "support/fake_service.h"
#include "support/run_task.h"

#include <memory>

namespace testing {

struct LocalStandIn {
    std::unique_ptr<localservice::State> state;
    std::unique_ptr<localservice::Router> router;
    std::unique_ptr<httpkit::Server> server;
    std::unique_ptr<kwantel::Api> api;

    // Loads the stand-in's demo data and its routes, without a server of its
    // own (see answer); false with a reason on failure.
    bool load(const QString& dataDir, const QString& origin, QString* error, int readingDelayMs = 1500) {
        localservice::Options options;
        options.dataDir = dataDir;
        options.readingDelayMs = readingDelayMs;
        options.log = false;
        options.origin = origin;
        state = std::make_unique<localservice::State>(options);
        if (!state->load(error))
            return false;
        router = std::make_unique<localservice::Router>(*state);
        localservice::registerAllRoutes(*router);
        return true;
    }

    // The stand-in's answer to a request the fake service recorded, at once
    // (a delay the stand-in asks for is left out): the fake answers with
    // the stand-in's data, recording and holding as usual.
    httpkit::Response answer(const Recorded& recorded) const {
        httpkit::Request request;
        request.method = recorded.method;
        request.path = QStringLiteral("/pilot-api") + recorded.path;
        request.query = recorded.query;
        request.headers = recorded.headers;
        request.body = recorded.body;
        return router->handle(request);
    }

    // Starts the stand-in and signs `email` in; false with a reason on failure.
    bool start(const QString& dataDir, const QString& origin, QString* error, int readingDelayMs = 1500,
               const char* email = "owner@kwantel.test") {
        if (!load(dataDir, origin, error, readingDelayMs))
            return false;
        localservice::Router* r = router.get();
        server = std::make_unique<httpkit::Server>(
            [r](const httpkit::Request& request, httpkit::Server::Reply reply) {
                r->dispatch(request, reply);
            });
        const quint16 port = server->listenLoopback(0);
        if (port == 0) {
            *error = QStringLiteral("no port");
            return false;
        }
        api =
            std::make_unique<kwantel::Api>(QStringLiteral("http://127.0.0.1:%1/pilot-api").arg(port), origin);
        const kwantel::Json login{{"identifier", email}, {"password", "kwantel-demo-2026"}};
        runTask(api->request(QStringLiteral("/auth/login"), QStringLiteral("POST"), login));
        return api->token().has_value();
    }
    // The id of the first organisation the signed-in user owns; empty when none.
    QString ownedOrganization() {
        const kwantel::Json orgs = runTask(api->request(QStringLiteral("/organizations")));
        for (const kwantel::Json& o : orgs)
            if (o.value("role", "") == "OWNER")
                return kwantel::json::display(o.at("id"));
        return {};
    }
    void stop() {
        api.reset();
        server.reset();
        router.reset();
        state.reset();
    }
};

} // namespace testing
