// Feeds mutated answers of the stand-in service to every screen (each
// registered feature, built from the registry, and the screens outside it)
// and to the JSON readers, and closes screens while their requests are under
// way. Downloads are sometimes swapped for hostile documents, headers are
// changed, and list answers grown to many rows.
//
// A failure is any crash (or, in the sanitizer build, any report), a request
// outside the service's path, a GUI thread that handles no event for longer
// than a second (five in the sanitizer build; KWANTEL_FUZZ_STALL_MS) and a file written outside the
// program's private folder or the folder the user chose.
//
// KWANTEL_FUZZ_SECONDS (default 90) bounds the run, KWANTEL_FUZZ_SEED fixes
// what is mutated (a new seed each run otherwise, printed at the start), so
// that a failure repeats; KWANTEL_FUZZ_VERBOSE names each round and
// KWANTEL_FUZZ_ONLY="feature books" fuzzes that one screen;
// KWANTEL_FUZZ_STALL_GO_ON reports a blocked GUI thread (with its stack)
// without stopping.
#include "admin/admin_organization.h"
#include "core/api.h"
#include "core/features.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/navigation.h"
#include "core/temp_files.h"
#include "documents/invoice_review.h"
#include "fuzz/fuzz_oracles.h"
#include "fuzz/hostile_documents.h"
#include "getting_started/notice_cards.h"
#include "getting_started/onboarding.h"
#include "home/desktop_dashboard.h"
#include "home/home.h"
#include "home/home_tiles.h"
#include "organisation/office.h"
#include "pdf_pages.h"
#include "router.h"
#include "sign_in/login.h"
#include "sign_in/passkey_auth.h"
#include "start/account_links.h"
#include "start/root.h"
#include "support/fake_platform.h"
#include "support/feature_records.h"
#include "support/run_task.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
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
            ++lengthened;
            Json huge = Json::array();
            const Json item = isJson ? body : Json("x");
            for (int i = 0, n = rowCap > 0 ? qMin(rowCap, 5000) : 5000; i < n; ++i)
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

    // A change of the answer's headers: what it claims to be, its length,
    // its encoding, its cookies and the name it offers to save under.
    httpkit::Response changeHeaders(httpkit::Response r) {
        ++headersChanged;
        const auto dropType = [&r] {
            r.headers.removeIf(
                [](const auto& h) { return h.first.compare("Content-Type", Qt::CaseInsensitive) == 0; });
        };
        const auto add = [&r](const char* name, const QByteArray& value) {
            r.headers.append({QByteArray(name), value});
        };
        switch (below(8)) {
        case 0:
            dropType();
            return r;
        case 7:
            // Compressed, and cut off inside its stream (with a length that
            // matches what is sent): nothing in the headers tells.
            add("Content-Encoding", "gzip");
            r.body = fuzzdocs::gzipOf(r.body);
            r.body.truncate(
                qMax<qsizetype>(10, r.body.size() - 1 - below(int(qMin<qsizetype>(r.body.size(), 400)))));
            return r;
        case 1: {
            static const char* types[] = {"text/plain",
                                          "text/html; charset=utf-8",
                                          "application/pdf",
                                          "image/png",
                                          "application/octet-stream",
                                          "application/json; charset=utf-16",
                                          "multipart/mixed",
                                          ""};
            dropType();
            add("Content-Type", types[below(int(std::size(types)))]);
            return r;
        }
        case 2:
            // A second length that disagrees with the one the server sends.
            add("Content-Length", QByteArray::number(qMax<qsizetype>(0, r.body.size() + below(2000) - 1000)));
            return r;
        case 3:
            add("Content-Encoding", chance(70) ? QByteArray("gzip") : QByteArray("br"));
            if (chance(70)) {
                QByteArray garbage = "\x1f\x8b\x08\x00";
                for (int i = 0, n = below(300); i < n; ++i)
                    garbage += char(below(256));
                r.body = garbage;
            }
            return r;
        case 4:
            add("Set-Cookie", "session=" + QByteArray(below(2) ? 5000 : 8, 'c') + "; Path=/; HttpOnly");
            add("Set-Cookie", "session=other; Domain=127.0.0.1; Path=/pilot-api; Max-Age=-1");
            return r;
        case 5: {
            static const QByteArray names[] = {"../../.bashrc",
                                               "..%2f..%2fetc%2fpasswd",
                                               QByteArray("a\0b.pdf", 7),
                                               "/etc/passwd",
                                               "CON.pdf",
                                               "\xe2\x80\xae"
                                               "fdp.exe",
                                               "C:\\Windows\\x.pdf",
                                               ".hidden"};
            const QByteArray name =
                below(5) == 0 ? QByteArray(6000, 'n') + ".pdf" : names[below(int(std::size(names)))];
            add("Content-Disposition",
                (chance(50) ? "attachment; filename=\"" : "inline; filename*=UTF-8''") + name +
                    (chance(50) ? "\"" : ""));
            return r;
        }
        default:
            add("Transfer-Encoding", "chunked");
            return r;
        }
    }

    // The answer with its longest list grown to many rows (each a copy of
    // its first, with ids counting up), or nothing when it has no list or
    // the run's budget for large answers is spent.
    std::optional<QByteArray> grow(const QByteArray& answer) {
        Json body;
        try {
            body = Json::parse(answer.toStdString());
        } catch (...) {
            return std::nullopt;
        }
        Json* list = longestList(body);
        if (!list || list->empty())
            return std::nullopt;
        Json item = list->at(0);
        QByteArray idQuoted;
        if (item.is_object() && item.contains("id")) {
            idQuoted = item["id"].is_string() ? QByteArray("\"") : QByteArray();
            item["id"] = "@@fuzz-id@@";
        }
        *list = "@@fuzz-rows@@";
        const QByteArray whole =
            QByteArray::fromStdString(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        const QByteArray row =
            QByteArray::fromStdString(item.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        const int pick = below(100);
        qsizetype rows = pick < 55 ? 2'000 : pick < 85 ? 20'000 : 100'000;
        if (rowCap > 0)
            rows = qMin<qsizetype>(rows, rowCap);
        rows = qMin<qsizetype>(rows, kLargestAnswer / (row.size() + 1));
        if (rows < 2 || grownBytes + rows * (row.size() + 1) > grownBudget)
            return std::nullopt;
        const qsizetype at = whole.indexOf("\"@@fuzz-rows@@\"");
        const QByteArray idMark = "\"@@fuzz-id@@\"";
        const qsizetype idAt = row.indexOf(idMark);
        QByteArray out;
        out.reserve(whole.size() + rows * (row.size() + 8));
        out += whole.left(at);
        out += '[';
        for (qsizetype i = 0; i < rows; ++i) {
            if (i)
                out += ',';
            if (idAt < 0) {
                out += row;
                continue;
            }
            out += QByteArrayView(row).first(idAt);
            out += idQuoted + QByteArray::number(i + 1) + idQuoted;
            out += QByteArrayView(row).sliced(idAt + idMark.size());
        }
        out += ']';
        out += whole.mid(at + QByteArray("\"@@fuzz-rows@@\"").size());
        grownBytes += out.size();
        ++grown;
        largestRows = qMax(largestRows, rows);
        return out;
    }

    static Json* longestList(Json& j) {
        Json* best = j.is_array() ? &j : nullptr;
        if (j.is_object() || j.is_array())
            for (auto& child : j)
                if (Json* found = longestList(child); found && (!best || found->size() > best->size()))
                    best = found;
        return best;
    }

    // A statement of tens of thousands of accounts of every kind, in place of
    // the trial balance.
    httpkit::Response hugeStatement() {
        ++hugeStatements;
        static const char* kinds[] = {"REVENUE", "EXPENSE", "ASSET", "LIABILITY", "EQUITY"};
        QByteArray body = "{\"accounts\":[";
        for (int i = 0, n = 20'000 + below(30'000); i < n; ++i) {
            if (i)
                body += ',';
            body += "{\"code\":\"" + QByteArray::number(10000 + i) + "\",\"name\":\"Rekening " +
                    QByteArray::number(i) + "\",\"kind\":\"" + kinds[below(5)] +
                    "\",\"debitCents\":" + QByteArray::number(below(100000)) +
                    ",\"creditCents\":" + QByteArray::number(below(100000)) +
                    ",\"closingCents\":" + QByteArray::number(below(200000) - 100000) + "}";
        }
        return httpkit::Response::json(body + "]}");
    }

    // A hostile document in place of a download, sometimes under another
    // content type.
    httpkit::Response document(httpkit::Response r) {
        fuzzdocs::Document doc = fuzzdocs::hostileDocument([this](int n) { return below(n); });
        ++documentsFed;
        documentKinds.insert(QString::fromLatin1(doc.kind));
        r.body = doc.bytes;
        r.headers.removeIf(
            [](const auto& h) { return h.first.compare("Content-Type", Qt::CaseInsensitive) == 0; });
        static const char* others[] = {"application/pdf", "image/png", "image/jpeg", "image/svg+xml",
                                       "application/octet-stream"};
        r.headers.append({QByteArray("Content-Type"), chance(75) ? doc.mime : QByteArray(others[below(5)])});
        return r;
    }

    static constexpr qsizetype kLargestAnswer = 24 * 1024 * 1024;
    int mutated = 0;
    int headersChanged = 0;
    int documentsFed = 0;
    int hugeStatements = 0;
    QSet<QString> documentKinds;
    int grown = 0;
    int lengthened = 0; // answers whose lists were made 5000 rows long
    int rowCap = 0;     // the most rows a list is made (none: no limit)
    qsizetype largestRows = 0;
    qsizetype grownBytes = 0;
    qsizetype grownBudget = 0;

  private:
    std::mt19937 random_;
};

bool isDocument(const httpkit::Response& r) {
    for (const auto& [name, value] : r.headers)
        if (name.compare("Content-Type", Qt::CaseInsensitive) == 0)
            return value.startsWith("application/pdf") || value.startsWith("image/") ||
                   value.startsWith("application/octet-stream");
    return r.body.startsWith("%PDF") || r.body.startsWith("\x89PNG");
}

// The stand-in service, with every answer handed to the fuzzer on its way.
struct Service {
    std::unique_ptr<localservice::State> state;
    std::unique_ptr<localservice::Router> router;
    std::unique_ptr<httpkit::Server> server;
    quint16 port = 0;
    bool mutating = false;
    int percent = 60;
    int growPercent = 0;
    QList<QByteArray> realAnswers;
    QList<httpkit::Server::Reply> held;
    fuzzoracle::Watchdog* watchdog = nullptr;
    int served = 0;
    int documents = 0; // downloads asked for since the count was last reset
    // Records of each organisation for the features' options.
    std::map<QString, QVariantMap> records;

    bool start(Fuzzer& fuzz) {
        const fuzzoracle::Watchdog::Paused paused(watchdog);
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
        server = std::make_unique<httpkit::Server>([this, &fuzz](const httpkit::Request& request,
                                                                 httpkit::Server::Reply reply) {
            // The stand-in's and the fuzzer's own work is not the program's.
            const fuzzoracle::Watchdog::Paused paused(watchdog);
            // Oracle: every request stays below the service's path, and
            // no segment steps up or stays once decoded.
            bool inside = request.path.startsWith(QLatin1String("/pilot-api/"));
            for (const QString& part : request.path.split(QLatin1Char('/')))
                inside = inside && part != QLatin1String(".") && part != QLatin1String("..");
            if (!inside) {
                std::fprintf(stderr, "a request left the service's path: %s\n", qPrintable(request.path));
                std::abort();
            }
            const bool get = request.method == "GET";
            router->dispatch(request, [this, &fuzz, reply, get,
                                       path = request.path](httpkit::Response response) {
                const fuzzoracle::Watchdog::Paused paused(watchdog);
                ++served;
                if (response.body.size() < 200'000 && realAnswers.size() < 400)
                    realAnswers.append(response.body);
                if (!mutating) {
                    reply(std::move(response));
                    return;
                }
                const auto later = [this, &fuzz, reply](httpkit::Response changed) {
                    QTimer::singleShot(fuzz.below(40), server.get(), [reply, changed] { reply(changed); });
                };
                if (path.endsWith(QLatin1String("/books/trial-balance")) && fuzz.chance(25)) {
                    later(fuzz.hugeStatement());
                    return;
                }
                if (isDocument(response)) {
                    ++documents;
                    if (fuzz.chance(70)) {
                        httpkit::Response hostile = fuzz.document(std::move(response));
                        later(fuzz.chance(25) ? fuzz.changeHeaders(std::move(hostile)) : std::move(hostile));
                        return;
                    }
                }
                if (get && fuzz.chance(growPercent))
                    if (std::optional<QByteArray> large = fuzz.grow(response.body)) {
                        response.body = std::move(*large);
                        reply(std::move(response));
                        return;
                    }
                if (!fuzz.chance(percent)) {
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
                const int how = fuzz.below(10);
                if (how < 2)
                    later(fuzz.changeHeaders(std::move(response)));
                else if (how < 3)
                    later(fuzz.changeHeaders(fuzz.mutate(std::move(response))));
                else
                    later(fuzz.mutate(std::move(response)));
            });
        });
        port = server->listenLoopback(0);
        return port != 0;
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/pilot-api").arg(port); }
};

// What one round hands to the screen it builds.
struct Round {
    Api& api;
    Json organization;
    QString orgId;
    QVariantMap options;
    QString baseUrl;
    Fuzzer& fuzz;
    // The context that features opened from the screen get; alive for the round.
    std::shared_ptr<kwantel::FeatureContext> context;
};

kwantel::FeatureContext featureContext(Round& r) {
    kwantel::FeatureContext c;
    c.api = &r.api;
    c.organization = r.organization;
    c.organizationId = r.orgId;
    c.owner = r.fuzz.chance(80);
    c.demo = r.fuzz.chance(20);
    c.personal = r.fuzz.chance(15);
    c.admin = r.fuzz.chance(25);
    c.bankProviders = r.fuzz.chance(70);
    c.reloadHome = [] {};
    c.openSection = [](const QString&) {};
    c.onDone = [] {};
    c.options = r.options;
    static const char* groups[] = {"PURCHASES", "SALES",      "RECEIPTS", "PAYROLL",
                                   "OTHER",     "TAX_LETTER", "",         "../x"};
    c.options.insert(QStringLiteral("group"), QString::fromLatin1(groups[r.fuzz.below(8)]));
    static const char* kinds[] = {"", "BANK", "BOOKKEEPER", "UPLOAD", "\u202e"};
    c.options.insert(QStringLiteral("startKind"), QString::fromUtf8(kinds[r.fuzz.below(5)]));
    c.options.insert(QStringLiteral("camera"), r.fuzz.chance(30));
    if (r.fuzz.chance(50))
        c.options.insert(QStringLiteral("documentId"),
                         r.fuzz.chance(70) ? QStringLiteral("1") : QStringLiteral("../1"));
    // Sometimes a record the screen is opened with is itself odd.
    for (const QString& key :
         {QStringLiteral("document"), QStringLiteral("employee"), QStringLiteral("vatReturn")})
        if (c.options.contains(key) && r.fuzz.chance(25)) {
            Json record = json::tryParse(c.options.value(key).toString().toUtf8()).value_or(Json::object());
            int at = r.fuzz.below(Fuzzer::size(record));
            r.fuzz.mutateOne(record, at);
            c.options.insert(key, QString::fromUtf8(json::dump(record)));
        }
    r.context = std::make_shared<kwantel::FeatureContext>(c);
    // A feature opened from the screen gets the same context.
    std::weak_ptr<kwantel::FeatureContext> weak = r.context;
    c.openFeature = [weak](QWidget* from, const QString& id) {
        if (auto shared = weak.lock())
            kwantel::features::open(from, id, *shared);
    };
    r.context->openFeature = c.openFeature;
    return c;
}

struct Target {
    QString name;
    std::function<QWidget*(Round&)> make;
};

// The screens that show their lists through a model, meant for long lists:
// they get lists of thousands of rows and answers of up to 100,000 rows.
// Every other screen gets lists of at most kShortListRows: many of them
// build a widget for each row (partners, passkeys, questions, processing,
// documents page, hour approvals, employee, staff, autonomy, handover, other
// VAT filings), where thousands of rows keep the GUI thread busy for
// seconds. A screen that comes to show its list through a model moves to
// this set.
const QSet<QString> kLongListScreens = {
    QStringLiteral("feature purchases"), QStringLiteral("feature sales"),
    QStringLiteral("feature bankbook"),  QStringLiteral("feature ledger"),
    QStringLiteral("feature journal"),   QStringLiteral("feature pnl"),
    QStringLiteral("feature balance"),   QStringLiteral("feature vat"),
    QStringLiteral("feature documents"), QStringLiteral("feature bankReview"),
    QStringLiteral("feature bank"),      QStringLiteral("feature records"),
    QStringLiteral("feature admin"),     QStringLiteral("feature team"),
    QStringLiteral("feature chat"),      QStringLiteral("office"),
    QStringLiteral("feature deposit"),
};
constexpr int kShortListRows = 50;

// Every registered feature, built from the registry, and the screens and
// cards outside it.
QList<Target> targets() {
    using namespace kwantel;
    QList<Target> out = {
        {QStringLiteral("root"), [](Round& r) -> QWidget* { return new Kwantel(r.baseUrl, kOrigin); }},
        {QStringLiteral("login"),
         [](Round& r) -> QWidget* {
             return new Login(
                 r.api, std::nullopt, [](const Json&) {}, [] {});
         }},
        {QStringLiteral("home"),
         [](Round& r) -> QWidget* {
             return new Home(
                 r.api, r.organization, [] {}, [] {});
         }},
        {QStringLiteral("office"),
         [](Round& r) -> QWidget* {
             return new OfficePage(
                 r.api, [](const Json&) {}, [] {});
         }},
        {QStringLiteral("onboarding"), [](Round& r) -> QWidget* { return new OnboardingFlow(r.api); }},
        {QStringLiteral("security set-up"),
         [](Round& r) -> QWidget* { return new SecuritySetupPage(r.api, false); }},
        {QStringLiteral("organisation review"),
         [](Round& r) -> QWidget* {
             const Json customer = {{"id", 7002},
                                    {"name", "Van Dam & Kaya VOF"},
                                    {"kvk_extract", "UNVERIFIED"},
                                    {"kvk_extract_id", "ev-7002-kvk"},
                                    {"vat_letter", "UNVERIFIED"},
                                    {"vat_letter_id", "ev-7002-vat"},
                                    {"kvk_check_id", "chk-1"}};
             return new AdminOrganization(r.api, customer, true);
         }},
        {QStringLiteral("invoice review"),
         [](Round& r) -> QWidget* {
             // A stored document of the organisation, its picture above the form.
             const Json record =
                 json::tryParse(r.options.value(QStringLiteral("storedDocument")).toString().toUtf8())
                     .value_or(Json::object());
             QString id = json::display(json::member(record, "id"));
             if (id.isEmpty())
                 id = QStringLiteral("1");
             const Json review = {{"documentId", id.toStdString()},
                                  {"analysis", {{"state", "READ"}, {"provider", "openai"}}},
                                  {"revision", 1}};
             const bool readOnly = r.fuzz.chance(30);
             return new Review(
                 r.api, r.orgId, QStringLiteral("1"), review, []() -> kwantel::Task<> { co_return; },
                 readOnly);
         }},
        {QStringLiteral("dashboard"),
         [](Round& r) -> QWidget* {
             return new DesktopDashboard(
                 r.api, r.orgId, QStringLiteral("Zaak"), [] {}, [](const QString&) {});
         }},
        {QStringLiteral("tiles"),
         [](Round& r) -> QWidget* { return new HomeTiles(r.api, r.orgId, {}, {}, {}); }},
        {QStringLiteral("reminders"), [](Round& r) -> QWidget* { return new AccountReminders(r.api); }},
        {QStringLiteral("consent"), [](Round& r) -> QWidget* { return new DpaConsentCard(r.api, r.orgId); }},
        {QStringLiteral("set password"),
         [](Round& r) -> QWidget* { return new SetPasswordPage(r.api, QString(64, QLatin1Char('a'))); }},
        {QStringLiteral("smart upload"),
         [](Round& r) -> QWidget* {
             return features::neighbours().uploadCard(
                 r.api, r.orgId, [] {}, nullptr);
         }},
        {QStringLiteral("questions card"),
         [](Round& r) -> QWidget* {
             return features::neighbours().questionsBanner(
                 r.api, r.orgId, [] {}, nullptr);
         }},
        {QStringLiteral("books card"),
         [](Round& r) -> QWidget* {
             return features::neighbours().booksBanner(
                 r.api, r.orgId, [] {}, nullptr);
         }},
    };
    for (const Feature& feature : features::all()) {
        const QString id = feature.id;
        out.append({QStringLiteral("feature ") + id, [id](Round& r) -> QWidget* {
                        // As a section's first page it is named apart.
                        const QString name =
                            r.fuzz.chance(30) ? QStringLiteral("section-page-") + id : QString();
                        return features::build(*features::find(id), featureContext(r), name);
                    }});
    }
    return out;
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

// The folders the run gives the program: its home and temporary folder,
// the folder the user "chose" to save in, and the files the user "picked".
struct Sandbox {
    QTemporaryDir root{QDir::tempPath() + QStringLiteral("/kwantel-fuzz-XXXXXX")};
    QString home, tmp, chosen, picked;

    bool make() {
        if (!root.isValid())
            return false;
        home = root.filePath(QStringLiteral("home"));
        tmp = root.filePath(QStringLiteral("tmp"));
        chosen = root.filePath(QStringLiteral("chosen"));
        picked = root.filePath(QStringLiteral("picked"));
        for (const QString& dir : {home, tmp, chosen, picked})
            if (!QDir().mkpath(dir))
                return false;
        qputenv("HOME", home.toUtf8());
        qputenv("TMPDIR", tmp.toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
        qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
        qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
        qputenv("XDG_STATE_HOME", (home + QStringLiteral("/.local/state")).toUtf8());
        return true;
    }

    // Every file in the program's home and temporary folder.
    QSet<QString> listing() const {
        QSet<QString> out;
        for (const QString& f : fuzzoracle::filesBelow(home))
            out.insert(home + QLatin1Char('/') + f);
        for (const QString& f : fuzzoracle::filesBelow(tmp))
            out.insert(tmp + QLatin1Char('/') + f);
        return out;
    }
};

int sharedFiles = 0;

// Oracle: what the round wrote lies in the program's private folder (or the
// folder the user chose); what it shared lies in the private folder.
void checkFiles(const Sandbox& sandbox, const QSet<QString>& before, const QString& activity, quint32 seed) {
    const QString privateFolder = kwantel::temp_files::runFolder();
    const auto fail = [&](const char* what, const QString& path) {
        std::fprintf(stderr, "%s: %s during %s (repeat with KWANTEL_FUZZ_SEED=%u)\n", what, qPrintable(path),
                     qPrintable(activity), seed);
        std::abort();
    };
    for (const QString& path : sandbox.listing())
        if (!before.contains(path) && !fuzzoracle::inside(path, privateFolder))
            fail("a file was written outside the private folder", path);
    for (const auto& shared : testing::shareSheet().files)
        if (!fuzzoracle::inside(shared.path, privateFolder))
            fail("a file outside the private folder was shared", shared.path);
    sharedFiles += int(testing::shareSheet().files.size());
    testing::shareSheet().files.clear();
}

// Files and pictures for the pickers (uploads, the smart upload, photos),
// hostile ones among them, and save locations in the chosen folder.
void fillPickers(Fuzzer& fuzz, const Sandbox& sandbox, int round) {
    auto& picker = testing::picker();
    picker.files.clear();
    picker.images.clear();
    picker.locations.clear();
    for (int i = 0, n = fuzz.below(3); i < n; ++i) {
        const fuzzdocs::Document doc = fuzzdocs::hostileDocument([&fuzz](int k) { return fuzz.below(k); });
        const QString path = sandbox.picked + QStringLiteral("/%1-%2").arg(round).arg(i);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(doc.bytes) != doc.bytes.size())
            continue;
        static const char* names[] = {"factuur.pdf",    "bon.png", "../../x.pdf",
                                      "a\u202egnp.pdf", ".pdf",    "scan.jpg"};
        picker.files.append(
            kwantel::platform::PickedFile{path, QString::fromUtf8(names[fuzz.below(6)]), doc.bytes.size()});
        picker.images.append(doc.bytes);
    }
    for (int i = 0, n = fuzz.below(3); i < n; ++i)
        picker.locations.append(sandbox.chosen + QStringLiteral("/saved-%1-%2.pdf").arg(round).arg(i));
}

void registerPdfPages() {
    auto pages = std::make_unique<kwantel::host::PdfPages>(QStringLiteral(KWANTEL_PDF_HELPER));
    // Short budgets: a hostile document is given up within a round.
    pages->openBudget = std::chrono::milliseconds(2000);
    pages->pageBudget = std::chrono::milliseconds(1500);
    kwantel::platform::registry().registerPdfRasterizer(std::move(pages));
}

} // namespace

int main(int argc, char** argv) {
    // Its own home and temporary folder, so that what it writes can be seen.
    Sandbox sandbox;
    if (!sandbox.make()) {
        std::fprintf(stderr, "no sandbox folder\n");
        return 2;
    }
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("kwantel-fuzz"));
    const int seconds = qEnvironmentVariableIsSet("KWANTEL_FUZZ_SECONDS")
                            ? qEnvironmentVariableIntValue("KWANTEL_FUZZ_SECONDS")
                            : 90;
    // A new seed each run, printed first, so that every run tries other
    // mutations and a failure can be repeated with KWANTEL_FUZZ_SEED.
    const quint32 seed = qEnvironmentVariableIsSet("KWANTEL_FUZZ_SEED")
                             ? qEnvironmentVariable("KWANTEL_FUZZ_SEED").toUInt()
                             : QRandomGenerator::system()->generate();
    // A second of the program's own work. The sanitizers make that work
    // several times slower, text shaping inside the toolkit most of all (a
    // long text on the office screen took two seconds there), so their build
    // allows five: still far below the freezes this check is for.
#if defined(__SANITIZE_ADDRESS__)
    const int defaultStallMs = 5000;
#else
    const int defaultStallMs = 1000;
#endif
    const int stallMs = qEnvironmentVariableIsSet("KWANTEL_FUZZ_STALL_MS")
                            ? qEnvironmentVariableIntValue("KWANTEL_FUZZ_STALL_MS")
                            : defaultStallMs;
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
    static QByteArray screenName;
    static fuzzoracle::Watchdog* hangWatch = nullptr;
    std::thread([seconds, seed] {
        int seen = -1;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(seconds + 60));
            const int now = currentRound.load();
            if (now == seen) {
                std::fprintf(stderr, "hang in round %d (%s) (repeat with KWANTEL_FUZZ_SEED=%u)\n", now,
                             currentScreen.load(), seed);
                if (hangWatch)
                    hangWatch->dumpGuiStack();
                std::abort();
            }
            seen = now;
        }
    }).detach();

    Fuzzer fuzz(seed);
    // A click may open a menu or a dialog with its own event loop: it is
    // closed again from inside that loop, a dialog after a click or two in it.
    QTimer popups;
    QObject::connect(&popups, &QTimer::timeout, [&fuzz] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            QList<QAbstractButton*> buttons;
            for (auto* b : dialog->findChildren<QAbstractButton*>())
                if (b->isVisible() && b->isEnabled())
                    buttons.append(b);
            // Clicked from the event loop: a menu or dialog that the click
            // opens is closed again by this timer, which is not re-entered.
            if (!buttons.isEmpty() && fuzz.chance(30))
                QMetaObject::invokeMethod(buttons.at(fuzz.below(int(buttons.size()))), "click",
                                          Qt::QueuedConnection);
            else if (fuzz.chance(50))
                dialog->reject();
        }
    });
    popups.start(100);

    // Large answers: about 8 MB of them for each second of the run.
    fuzz.grownBudget = qsizetype(seconds) * 8 * 1024 * 1024;
    fuzzoracle::Watchdog watchdog(stallMs, seed);
    watchdog.setGoOn(qEnvironmentVariableIsSet("KWANTEL_FUZZ_STALL_GO_ON"));
    hangWatch = &watchdog;
    const QList<Target> all = targets();
    // Made once, before any screen is measured.
    (void)fuzzdocs::flateBombStream();
    (void)fuzzdocs::heavyContentStream();
    (void)fuzzdocs::photo7000();
    // Every screen once in a shuffled order, then at random, those that
    // asked for documents more often.
    QList<int> order;
    for (int i = 0; i < all.size(); ++i)
        order.append(i);
    std::shuffle(order.begin(), order.end(), std::mt19937(seed));
    // KWANTEL_FUZZ_ONLY names the one screen to fuzz (as the summary names it).
    int only = -1;
    if (qEnvironmentVariableIsSet("KWANTEL_FUZZ_ONLY")) {
        for (int i = 0; i < all.size(); ++i)
            if (all.at(i).name == qEnvironmentVariable("KWANTEL_FUZZ_ONLY"))
                only = i;
        if (only < 0) {
            std::fprintf(stderr, "no screen named %s\n",
                         qPrintable(qEnvironmentVariable("KWANTEL_FUZZ_ONLY")));
            return 2;
        }
    }
    QSet<QString> reached;
    QSet<QString> downloading;
    QElapsedTimer clock;
    clock.start();
    int rounds = 0;
    int closedEarly = 0;
    int served = 0;
    std::unique_ptr<Service> service;
    const QList<kwantel::AppLanguage> languages = {kwantel::AppLanguage::nl, kwantel::AppLanguage::en,
                                                   kwantel::AppLanguage::ar};
    while (clock.elapsed() < qint64(seconds) * 1000) {
        // A fresh stand-in now and then: what the screens changed there
        // (a session ended, an account changed) does not pile up.
        if (!service || rounds % 8 == 0) {
            if (service)
                served += service->served;
            service.reset();
            testing::installFakePlatform();
            registerPdfPages();
            service = std::make_unique<Service>();
            service->watchdog = &watchdog;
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
            served += service->served;
            service.reset();
            currentRound = ++rounds;
            continue;
        }
        Json organization =
            organizations.is_array() && !organizations.empty() ? organizations.at(0) : Json::object();
        if (organizations.is_array() && !organizations.empty())
            organization = organizations.at(fuzz.below(int(organizations.size())));
        const QString orgId = json::display(json::member(organization, "id"));
        if (!service->records.count(orgId))
            service->records[orgId] =
                testing::featureRecords(*api, orgId, [&fuzz](int n) { return fuzz.below(n); });
        if (fuzz.chance(15)) {
            int at = fuzz.below(Fuzzer::size(organization));
            fuzz.mutateOne(organization, at);
        }
        fillPickers(fuzz, sandbox, rounds);

        int pick = 0;
        if (only >= 0) {
            pick = only;
        } else if (rounds < order.size()) {
            pick = order.at(rounds);
        } else {
            pick = fuzz.below(int(all.size()));
            if (!downloading.isEmpty() && fuzz.chance(30)) {
                const QList<QString> names = downloading.values();
                const QString name = names.at(fuzz.below(int(names.size())));
                for (int i = 0; i < all.size(); ++i)
                    if (all.at(i).name == name)
                        pick = i;
            }
        }
        const Target& target = all.at(pick);
        screenName = target.name.toUtf8();
        currentScreen = screenName.constData();
        const QString activity = QStringLiteral("round %1, %2").arg(rounds).arg(target.name);
        watchdog.setActivity(activity.toStdString());
        if (verbose)
            std::fprintf(stderr, "%s\n", qPrintable(activity));
        const QSet<QString> filesBefore = sandbox.listing();

        service->mutating = true;
        service->percent = 30 + fuzz.below(70);
        service->growPercent = fuzz.chance(40) ? 10 + fuzz.below(40) : 0;
        service->documents = 0;
        fuzz.rowCap = kLongListScreens.contains(target.name) ? 0 : kShortListRows;
        const int grownBefore = fuzz.grown;
        const int documentsBefore = fuzz.documentsFed;
        const int lengthenedBefore = fuzz.lengthened;
        {
            Round round{*api, organization, orgId, service->records[orgId], service->baseUrl(), fuzz, {}};
            auto navigator = std::make_unique<kwantel::Navigator>();
            navigator->resize(fuzz.chance(50) ? 420 : 1300, 800);
            watchdog.arm();
            navigator->setBase(target.make(round));
            navigator->QWidget::show();
            reached.insert(target.name);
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
        if (service->documents > 0)
            downloading.insert(target.name);
        // Late answers reach screens that have gone; sometimes the client
        // itself goes first.
        if (fuzz.chance(30))
            api.reset();
        spin(fuzz.below(100));
        api.reset();
        watchdog.disarm();
        if (verbose)
            std::fprintf(stderr,
                         "  longest GUI pause %lld ms, %d large answers, %d long lists, %d documents\n",
                         static_cast<long long>(watchdog.takeRoundLongest()), fuzz.grown - grownBefore,
                         fuzz.lengthened - lengthenedBefore, fuzz.documentsFed - documentsBefore);
        checkFiles(sandbox, filesBefore, activity, seed);
        if (!service->realAnswers.isEmpty()) {
            const fuzzoracle::Watchdog::Paused paused(&watchdog);
            fuzz.readers(service->realAnswers.at(fuzz.below(int(service->realAnswers.size()))));
        }
        ++rounds;
        currentRound = rounds;
    }
    watchdog.setActivity("closing");
    if (service)
        served += service->served;
    service.reset();
    kwantel::temp_files::removeAll();
    kwantel::platform::registry().reset();
    const kwantel::Api::ParseCounts parses = kwantel::Api::parseCounts();
    std::printf(
        "%d rounds; screens reached %lld of %lld; %d requests served, %d answers mutated, %d with "
        "changed headers, %d hostile documents fed (%lld kinds), %d huge statements, %d large answers (up "
        "to %lld rows), %d answers decoded on a worker; %d screens closed at once; longest GUI pause %lld "
        "ms\n",
        rounds, static_cast<long long>(reached.size()), static_cast<long long>(all.size()), served,
        fuzz.mutated, fuzz.headersChanged, fuzz.documentsFed,
        static_cast<long long>(fuzz.documentKinds.size()), fuzz.hugeStatements, fuzz.grown,
        static_cast<long long>(fuzz.largestRows), int(parses.onWorker), closedEarly,
        static_cast<long long>(watchdog.longestMs()));
    std::printf("files: %lld saved in the chosen folder, %d shared from the private folder, none elsewhere\n",
                static_cast<long long>(fuzzoracle::filesBelow(sandbox.chosen).size()), sharedFiles);
    if (reached.size() < all.size()) {
        QStringList missing;
        for (const Target& t : all)
            if (!reached.contains(t.name))
                missing << t.name;
        std::printf("not reached in this run: %s\n", qPrintable(missing.join(QStringLiteral(", "))));
    }
    return 0;
}
