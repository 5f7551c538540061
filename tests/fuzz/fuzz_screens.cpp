// Feeds mutated answers of the stand-in service to every screen and to the
// JSON readers, and closes screens while their requests are under way. Any
// crash (or, in the sanitizer build, any report) is a failure.
//
// KWANTEL_FUZZ_SECONDS (default 60) bounds the run, KWANTEL_FUZZ_SEED fixes
// what is mutated (a new seed each run otherwise, printed at the start), so
// that a failure repeats. A request outside the service's path fails the run.
#include "admin/admin_organization.h"
#include "admin/admin_panel.h"
#include "core/account_links.h"
#include "core/api.h"
#include "core/desktop_dashboard.h"
#include "core/home.h"
#include "core/home_tiles.h"
#include "core/l10n.h"
#include "core/login.h"
#include "core/main.h"
#include "core/navigation.h"
#include "core/passkey_auth.h"
#include "core/root.h"
#include "core/two_step.h"
#include "documents/chat.h"
#include "documents/invoice_review.h"
#include "getting_started/notice_cards.h"
#include "getting_started/onboarding.h"
#include "organisation/office.h"
#include "organisation/team.h"
#include "records/business_records.h"
#include "router.h"
#include "support/fake_platform.h"
#include "support/run_task.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <thread>

using kwantel::Api;
using kwantel::Json;
namespace json = kwantel::json;

namespace {

const QString kOrigin = QStringLiteral("http://127.0.0.1:8787");

class Fuzzer {
  public:
    explicit Fuzzer(quint32 seed) : random_(seed) {}

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool chance(int percent) { return below(100) < percent; }

    // A value of another kind than `j`.
    Json otherKind(const Json& j) {
        switch (below(8)) {
        case 0:
            return j.is_string() ? Json(42) : Json("12");
        case 1:
            return j.is_object() ? Json::array({1, "a"}) : Json::object({{"id", nullptr}});
        case 2:
            return j.is_boolean() ? Json("true") : Json(true);
        case 3:
            return Json(18446744073709551615ull);
        case 4:
            return Json(std::numeric_limits<std::int64_t>::min());
        case 5:
            return Json(1.7e308);
        case 6:
            return Json("<b>x</b><img src=x>\u202e\n" + std::string(below(2) ? 5000 : 3, 'w'));
        default:
            return nullptr;
        }
    }

    // Changes one node picked at random (depth first, `countdown` nodes on).
    bool mutateOne(Json& j, int& countdown) {
        if (countdown-- == 0) {
            j = otherKind(j);
            return true;
        }
        if (j.is_object() || j.is_array())
            for (auto& child : j)
                if (mutateOne(child, countdown))
                    return true;
        return false;
    }

    static int size(const Json& j) {
        int n = 1;
        if (j.is_object() || j.is_array())
            for (const auto& child : j)
                n += size(child);
        return n;
    }

    static void numbersAsTexts(Json& j) {
        if (j.is_number())
            j = j.dump();
        else if (j.is_object() || j.is_array())
            for (auto& child : j)
                numbersAsTexts(child);
    }

    static void dropIds(Json& j) {
        if (j.is_object())
            for (const char* key : {"id", "organizationId", "conversationId", "documentId", "userId"})
                j.erase(key);
        if (j.is_object() || j.is_array())
            for (auto& child : j)
                dropIds(child);
    }

    httpkit::Response mutate(httpkit::Response r) {
        ++mutated;
        Json body;
        bool isJson = false;
        try {
            body = Json::parse(r.body.toStdString());
            isJson = true;
        } catch (...) {
        }
        const auto jsonAnswer = [&r](const Json& j) {
            r.body =
                QByteArray::fromStdString(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
            return r;
        };
        switch (below(14)) {
        case 0:
        case 1:
            if (isJson) {
                for (int i = 0, n = 1 + below(3); i < n; ++i) {
                    int at = below(size(body));
                    mutateOne(body, at);
                }
                return jsonAnswer(body);
            }
            return r;
        case 2:
            return jsonAnswer(nullptr);
        case 3:
            return {
                200, {{"Content-Type", "text/html"}}, "<html><body><h1>502 Bad Gateway</h1></body></html>"};
        case 4:
            return {200, {{"Content-Type", "application/json"}}, {}};
        case 5:
            r.body.truncate(r.body.isEmpty() ? 0 : below(int(r.body.size())));
            return r;
        case 6: {
            const int depth = chance(50) ? 200 : 300;
            r.body = QByteArray(depth, '[') + r.body + QByteArray(depth, ']');
            return r;
        }
        case 7: {
            Json huge = Json::array();
            const Json item = isJson ? body : Json("x");
            for (int i = 0; i < 5000; ++i)
                huge.push_back(item.is_object() || item.is_array() ? Json::object({{"id", i}}) : item);
            if (isJson && body.is_object()) {
                for (auto& [key, value] : body.items())
                    if (value.is_array())
                        value = huge;
                return jsonAnswer(body);
            }
            return jsonAnswer(huge);
        }
        case 8:
            if (isJson) {
                numbersAsTexts(body);
                return jsonAnswer(body);
            }
            return r;
        case 9:
            if (isJson) {
                dropIds(body);
                return jsonAnswer(body);
            }
            return r;
        case 10: {
            static const int statuses[] = {204, 301, 302, 304, 307, 400, 401, 403,
                                           404, 409, 413, 422, 429, 500, 502, 503};
            const int status = statuses[below(int(std::size(statuses)))];
            httpkit::Response out{status, {}, {}};
            if (status >= 300 && status < 400)
                out.headers.append(
                    qMakePair(QByteArray("Location"), QByteArray("http://127.0.0.1:1/elsewhere")));
            if (status != 204 && status != 304 && chance(70)) {
                out.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
                out.body = chance(50) ? R"({"message":"SOMETHING"})" : r.body;
            }
            return out;
        }
        case 11:
            for (int i = 0, n = 1 + below(8); i < n && !r.body.isEmpty(); ++i)
                r.body[below(int(r.body.size()))] = char(below(256));
            return r;
        case 12:
            if (chance(50)) {
                r.headers = {{"Content-Type", "application/json; charset=\"no-such-charset\""}};
                return r;
            }
            return {200,
                    {{"Content-Type", "application/json"}},
                    QByteArray(below(2) ? "\"\xff\xfe\"" : "\"\\ud800\"")};
        default:
            return r;
        }
    }

    // The typed readers and helpers over every node of `j`.
    void readAll(const Json& j) {
        static const char* keys[] = {"id", "name", "cents", "netCents", "items", "token", "message", "role"};
        for (const char* key : keys) {
            (void)json::text(j, key);
            (void)json::integer(j, key);
            (void)json::optInteger(j, key);
            (void)json::cents(j, key);
            (void)json::flag(j, key);
            (void)json::list(j, key);
            (void)json::object(j, key);
            (void)kwantel::main::euro(json::member(j, key));
        }
        (void)json::display(j);
        (void)json::asText(j);
        (void)kwantel::home_tiles::estimate(j);
        (void)kwantel::main::euro(j);
        if (j.is_object() || j.is_array())
            for (const auto& child : j)
                readAll(child);
    }

    void readers(const QByteArray& real) {
        for (int i = 0; i < 8; ++i) {
            const httpkit::Response r = mutate(httpkit::Response::json(real));
            (void)kwantel::answerText(r.body, r.headers.isEmpty() ? QByteArray() : r.headers.at(0).second);
            (void)kwantel::main::serverCode(r.body);
            try {
                readAll(json::parse(r.body));
            } catch (const kwantel::JsonFormatError&) {
            }
        }
    }

    int mutated = 0;

  private:
    std::mt19937 random_;
};

// The stand-in service, with every answer handed to the fuzzer on its way.
struct Service {
    std::unique_ptr<localservice::State> state;
    std::unique_ptr<localservice::Router> router;
    std::unique_ptr<httpkit::Server> server;
    quint16 port = 0;
    bool mutating = false;
    int percent = 60;
    QList<QByteArray> realAnswers;
    QList<httpkit::Server::Reply> held;

    bool start(Fuzzer& fuzz) {
        localservice::Options options;
        options.dataDir = QStringLiteral(KWANTEL_LOCALSERVICE_DATA);
        options.readingDelayMs = 50;
        options.log = false;
        options.origin = kOrigin;
        state = std::make_unique<localservice::State>(options);
        QString error;
        if (!state->load(&error)) {
            std::fprintf(stderr, "stand-in: %s\n", qPrintable(error));
            return false;
        }
        router = std::make_unique<localservice::Router>(*state);
        localservice::registerAllRoutes(*router);
        server = std::make_unique<httpkit::Server>(
            [this, &fuzz](const httpkit::Request& request, httpkit::Server::Reply reply) {
                // Oracle: every request stays below the service's path, and
                // no segment steps up or stays once decoded.
                bool inside = request.path.startsWith(QLatin1String("/pilot-api/"));
                for (const QString& part : request.path.split(QLatin1Char('/')))
                    inside = inside && part != QLatin1String(".") && part != QLatin1String("..");
                if (!inside) {
                    std::fprintf(stderr, "a request left the service's path: %s\n", qPrintable(request.path));
                    std::abort();
                }
                router->dispatch(request, [this, &fuzz, reply](httpkit::Response response) {
                    if (response.body.size() < 200'000 && realAnswers.size() < 400)
                        realAnswers.append(response.body);
                    if (!mutating || !fuzz.chance(percent)) {
                        reply(std::move(response));
                        return;
                    }
                    if (fuzz.chance(3)) {
                        if (fuzz.chance(50))
                            held.append(reply); // never answered
                        else
                            reply(httpkit::Response{200, {}, {}, true}); // connection closed
                        return;
                    }
                    httpkit::Response changed = fuzz.mutate(std::move(response));
                    QTimer::singleShot(fuzz.below(40), server.get(), [reply, changed] { reply(changed); });
                });
            });
        port = server->listenLoopback(0);
        return port != 0;
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/pilot-api").arg(port); }
};

using Factory = std::function<QWidget*(Api&, const Json& organization)>;

QList<QPair<const char*, Factory>> screens(const QString& baseUrl) {
    const auto orgId = [](const Json& org) { return json::display(json::member(org, "id")); };
    return {
        {"root", [baseUrl](Api&, const Json&) { return new kwantel::Kwantel(baseUrl, kOrigin); }},
        {"login",
         [](Api& api, const Json&) {
             return new kwantel::Login(
                 api, std::nullopt, [](const Json&) {}, [] {});
         }},
        {"home",
         [](Api& api, const Json& org) {
             return new kwantel::Home(
                 api, org, [] {}, [] {});
         }},
        {"office",
         [](Api& api, const Json&) {
             return new kwantel::OfficePage(
                 api, [](const Json&) {}, [] {});
         }},
        {"onboarding", [](Api& api, const Json&) { return new kwantel::OnboardingFlow(api); }},
        {"two-step", [](Api& api, const Json&) { return new kwantel::TwoStepPage(api); }},
        {"passkeys", [](Api& api, const Json&) { return new kwantel::PasskeysPage(api); }},
        {"security set-up", [](Api& api, const Json&) { return new kwantel::SecuritySetupPage(api, false); }},
        {"team", [orgId](Api& api, const Json& org) { return new kwantel::TeamPage(api, orgId(org)); }},
        {"control panel", [](Api& api, const Json&) { return new kwantel::AdminPanel(api); }},
        {"organisation review",
         [](Api& api, const Json&) {
             const Json customer = {{"id", 7002},
                                    {"name", "Van Dam & Kaya VOF"},
                                    {"kvk_extract", "UNVERIFIED"},
                                    {"kvk_extract_id", "ev-7002-kvk"},
                                    {"vat_letter", "UNVERIFIED"},
                                    {"vat_letter_id", "ev-7002-vat"},
                                    {"kvk_check_id", "chk-1"}};
             return new kwantel::AdminOrganization(api, customer, true);
         }},
        {"chat", [](Api& api, const Json& org) { return new kwantel::Chat(api, org); }},
        {"records", [](Api& api, const Json& org) { return new kwantel::BusinessRecords(api, org); }},
        {"dashboard",
         [orgId](Api& api, const Json& org) {
             return new kwantel::DesktopDashboard(
                 api, orgId(org), QStringLiteral("Zaak"), [] {}, [](const QString&) {});
         }},
        {"tiles",
         [orgId](Api& api, const Json& org) { return new kwantel::HomeTiles(api, orgId(org), {}, {}, {}); }},
        {"reminders", [](Api& api, const Json&) { return new kwantel::AccountReminders(api); }},
        {"consent",
         [orgId](Api& api, const Json& org) { return new kwantel::DpaConsentCard(api, orgId(org)); }},
        {"set password",
         [](Api& api, const Json&) {
             return new kwantel::SetPasswordPage(api, QString(64, QLatin1Char('a')));
         }},
    };
}

// Spins the event loop for `ms`, dismissing any dialog that stays open.
void spin(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void closeDialogs() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
            dialog->reject();
}

void clickSomething(Fuzzer& fuzz) {
    QList<QAbstractButton*> buttons;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            for (auto* b : top->findChildren<QAbstractButton*>())
                if (b->isVisible() && b->isEnabled())
                    buttons.append(b);
    if (buttons.isEmpty())
        return;
    buttons.at(fuzz.below(int(buttons.size())))->click();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("kwantel-fuzz"));
    const int seconds = qEnvironmentVariableIsSet("KWANTEL_FUZZ_SECONDS")
                            ? qEnvironmentVariableIntValue("KWANTEL_FUZZ_SECONDS")
                            : 60;
    // A new seed each run, printed first, so that every run tries other
    // mutations and a failure can be repeated with KWANTEL_FUZZ_SEED.
    const quint32 seed = qEnvironmentVariableIsSet("KWANTEL_FUZZ_SEED")
                             ? quint32(qEnvironmentVariableIntValue("KWANTEL_FUZZ_SEED"))
                             : QRandomGenerator::system()->generate();
    // The program's own warnings (for example a screen that could not load)
    // are expected here and would only flood the output.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "fatal: %s\n", qPrintable(message));
            std::abort();
        }
    });
    const bool verbose = qEnvironmentVariableIsSet("KWANTEL_FUZZ_VERBOSE");
    std::printf("fuzzing for %d s with seed %u\n", seconds, seed);
    std::fflush(stdout);

    // A round that does not end is a hang: say where, and stop.
    static std::atomic<int> currentRound{0};
    static std::atomic<const char*> currentScreen{"start"};
    std::thread([seconds] {
        int seen = -1;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(seconds + 60));
            const int now = currentRound.load();
            if (now == seen) {
                std::fprintf(stderr, "hang in round %d (%s)\n", now, currentScreen.load());
                std::abort();
            }
            seen = now;
        }
    }).detach();

    // A click may open a menu with its own event loop: it is closed again
    // from inside that loop.
    QTimer popups;
    QObject::connect(&popups, &QTimer::timeout, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    popups.start(100);

    Fuzzer fuzz(seed);
    QElapsedTimer clock;
    clock.start();
    int rounds = 0;
    int closedEarly = 0;
    std::unique_ptr<Service> service;
    const QList<kwantel::AppLanguage> languages = {kwantel::AppLanguage::nl, kwantel::AppLanguage::en,
                                                   kwantel::AppLanguage::ar};
    while (clock.elapsed() < qint64(seconds) * 1000) {
        // A fresh stand-in now and then: what the screens changed there
        // (a session ended, an account changed) does not pile up.
        if (!service || rounds % 8 == 0) {
            service.reset();
            testing::installFakePlatform();
            service = std::make_unique<Service>();
            if (!service->start(fuzz))
                return 2;
        }
        kwantel::l10n::appLanguage().set(languages.at(fuzz.below(3)));
        service->mutating = false;
        auto api = std::make_unique<Api>(service->baseUrl(), kOrigin);
        api->setTransferTimeout(std::chrono::milliseconds(400));
        api->setRestoreTimeout(std::chrono::milliseconds(300));
        Json organizations;
        try {
            testing::runTask(
                api->request(QStringLiteral("/auth/login"), QStringLiteral("POST"),
                             Json{{"identifier", "owner@kwantel.test"}, {"password", "kwantel-demo-2026"}}));
            organizations = testing::runTask(api->request(QStringLiteral("/organizations")));
        } catch (const std::exception&) {
            service.reset();
            currentRound = ++rounds;
            continue;
        }
        Json organization =
            organizations.is_array() && !organizations.empty() ? organizations.at(0) : Json::object();
        if (organizations.is_array() && !organizations.empty())
            organization = organizations.at(fuzz.below(int(organizations.size())));
        if (fuzz.chance(15)) {
            int at = fuzz.below(Fuzzer::size(organization));
            fuzz.mutateOne(organization, at);
        }

        service->mutating = true;
        service->percent = 30 + fuzz.below(70);
        const auto all = screens(service->baseUrl());
        const auto& [name, make] = all.at(fuzz.below(int(all.size())));
        currentScreen = name;
        if (verbose)
            std::fprintf(stderr, "round %d: %s\n", rounds, name);
        {
            auto navigator = std::make_unique<kwantel::Navigator>();
            navigator->resize(fuzz.chance(50) ? 420 : 1300, 800);
            navigator->setBase(make(*api, organization));
            navigator->QWidget::show();
            // Closed at once, after some answers, or after some clicks.
            const int stage = fuzz.below(3);
            if (stage == 0)
                ++closedEarly;
            if (stage >= 1)
                spin(fuzz.below(300));
            if (stage == 2)
                for (int i = 0, n = 1 + fuzz.below(6); i < n; ++i) {
                    clickSomething(fuzz);
                    spin(fuzz.below(150));
                    if (fuzz.chance(30))
                        closeDialogs();
                }
            closeDialogs();
        }
        // Late answers reach screens that have gone; sometimes the client
        // itself goes first.
        if (fuzz.chance(30))
            api.reset();
        spin(fuzz.below(100));
        api.reset();
        if (!service->realAnswers.isEmpty())
            fuzz.readers(service->realAnswers.at(fuzz.below(int(service->realAnswers.size()))));
        ++rounds;
        currentRound = rounds;
    }
    service.reset();
    kwantel::platform::registry().reset();
    std::printf("%d rounds, %d answers mutated, %d screens closed at once\n", rounds, fuzz.mutated,
                closedEarly);
    return 0;
}
