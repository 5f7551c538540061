#include "core/api.h"

#include "core/l10n.h"
#include "core/main.h"
#include "platform/platform.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QStringDecoder>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <cstring>

namespace kwantel {

namespace {

// The session travels only in the headers the client sets: the network
// manager keeps no cookies of its own.
class NoCookies final : public QNetworkCookieJar {
  public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

const QString kSignInPaths[] = {
    QStringLiteral("/auth/login"),          QStringLiteral("/auth/continue"),
    QStringLiteral("/auth/federated"),      QStringLiteral("/auth/login/mfa"),
    QStringLiteral("/auth/passkeys/login"), QStringLiteral("/auth/demo-signup"),
};

bool isSignInPath(const QString& path) {
    for (const QString& p : kSignInPaths)
        if (p == path)
            return true;
    return false;
}

QByteArray escapeFileName(const QString& name) {
    QString plain;
    for (QChar c : name)
        if (c != QLatin1Char('"') && c != QLatin1Char('\\') && c != QLatin1Char('\r') &&
            c != QLatin1Char('\n'))
            plain.append(c);
    bool ascii = true;
    for (QChar c : plain)
        if (c.unicode() > 126 || c.unicode() < 32)
            ascii = false;
    QByteArray out = "filename=\"";
    if (ascii) {
        out += plain.toLatin1() + '"';
    } else {
        QString fallback;
        for (QChar c : plain)
            fallback.append(c.unicode() > 126 || c.unicode() < 32 ? QLatin1Char('_') : c);
        out += fallback.toLatin1() + "\"; filename*=UTF-8''" + QUrl::toPercentEncoding(plain);
    }
    return out;
}

// A request body that can be read once and not rewound. The network layer
// re-sends a request on its own when a reused connection closes before the
// answer, but only when it can read the body again: with this body the
// request fails with the transport's error instead of going twice.
class OneShotBody final : public QIODevice {
  public:
    explicit OneShotBody(QByteArray bytes) : bytes_(std::move(bytes)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return bytes_.size() - position_ + QIODevice::bytesAvailable(); }
    bool reset() override { return false; }

  protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 n = std::min(maxSize, qint64(bytes_.size()) - position_);
        if (n <= 0)
            return position_ >= bytes_.size() ? -1 : 0;
        std::memcpy(data, bytes_.constData() + position_, size_t(n));
        position_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    QByteArray bytes_;
    qint64 position_ = 0;
};

bool withoutBody(const QString& method, const QByteArray& body) {
    return body.isEmpty() && (method == QLatin1String("GET") || method == QLatin1String("HEAD"));
}

QString timedOutText() {
    return l10n::tr("De dienst antwoordt niet. Controleer de verbinding en probeer het opnieuw.",
                    "The service did not answer. Check the connection and try again.",
                    "لم تستجب الخدمة. تحقّق من الاتصال وحاول مرة أخرى.");
}

QString tooLargeText() {
    return l10n::tr("Het antwoord van de dienst is te groot.", "The service's answer is too large.",
                    "ردّ الخدمة كبير جداً.");
}

// Whether the answer's text is UTF-8 as it arrived, so that it is parsed
// without a decoded copy.
bool utf8Answer(const QByteArray& contentType) {
    QByteArray charset;
    for (QByteArray piece : contentType.split(';')) {
        piece = piece.trimmed().toLower();
        if (piece.startsWith("charset="))
            charset = piece.mid(8).trimmed().replace('"', "");
    }
    if (!charset.isEmpty())
        return charset == "utf-8" || charset == "utf8";
    return contentType.split(';').first().trimmed().toLower() == "application/json";
}

Api::ParseCounts counts;

} // namespace

Api::ParseCounts Api::parseCounts() {
    return counts;
}

// The caller resumes on its own thread, with the document moved over rather
// than copied.
QCoro::Task<Json> Api::parseAnswer(QByteArray bytes) {
    if (bytes.size() < Api::kWorkerParseBytes) {
        counts.largestInline = std::max(counts.largestInline, qint64(bytes.size()));
        co_return json::parse(bytes);
    }
    ++counts.onWorker;
    auto promise = std::make_shared<QPromise<std::shared_ptr<Json>>>();
    QFuture<std::shared_ptr<Json>> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, bytes = std::move(bytes)] {
        std::shared_ptr<Json> result;
        try {
            if (std::optional<Json> j = json::tryParse(bytes))
                result = std::make_shared<Json>(std::move(*j));
        } catch (...) {
            // Out of memory: reported as an answer that could not be read.
        }
        promise->addResult(std::move(result));
        promise->finish();
    });
    std::shared_ptr<Json> parsed = co_await future;
    if (!parsed)
        throw json::formatError();
    co_return std::move(*parsed);
}

namespace detail {
void SessionRead::finish(std::optional<QString> value, bool failed) {
    this->value = std::move(value);
    this->failed = failed;
    finished = true;
    Q_EMIT done();
}
} // namespace detail

namespace {
// Reads the stored session into `read`, which outlives an Api that is
// deleted meanwhile.
QCoro::Task<> readSession(std::shared_ptr<detail::SessionRead> read, platform::SecureStore* store,
                          QString key) {
    try {
        std::optional<QString> value = co_await store->read(key);
        read->finish(std::move(value), false);
    } catch (...) {
        read->finish(std::nullopt, true);
    }
}
} // namespace

MultipartForm::MultipartForm()
    : boundary_("kwantel-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1()) {}

void MultipartForm::addField(const QString& name, const QString& value) {
    body_ += "--" + boundary_ + "\r\nContent-Disposition: form-data; name=\"" + name.toUtf8() + "\"\r\n\r\n" +
             value.toUtf8() + "\r\n";
}

void MultipartForm::addFile(const QString& name, const QString& fileName, const QByteArray& bytes,
                            const QString& contentType) {
    body_ += "--" + boundary_ + "\r\nContent-Disposition: form-data; name=\"" + name.toUtf8() + "\"; " +
             escapeFileName(fileName) + "\r\nContent-Type: " +
             (contentType.isEmpty() ? QByteArray("application/octet-stream") : contentType.toLatin1()) +
             "\r\n\r\n" + bytes + "\r\n";
}

QByteArray MultipartForm::contentType() const {
    return "multipart/form-data; boundary=" + boundary_;
}

QByteArray MultipartForm::encode() const {
    return body_ + "--" + boundary_ + "--\r\n";
}

QString answerText(const QByteArray& body, const QByteArray& contentType) {
    QByteArray charset;
    for (QByteArray piece : contentType.split(';')) {
        piece = piece.trimmed();
        if (piece.toLower().startsWith("charset=")) {
            charset = piece.mid(8).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
        return QString::fromLatin1(body);
    }
    const QByteArray mime = contentType.split(';').first().trimmed().toLower();
    if (mime == "application/json")
        return QString::fromUtf8(body);
    return QString::fromLatin1(body);
}

Api::Api(QString baseUrl, QString webOrigin, platform::SecureStore* store, QObject* parent)
    : QObject(parent), client_(new QNetworkAccessManager(this)), baseUrl_(std::move(baseUrl)),
      webOrigin_(std::move(webOrigin)), store_(store) {
    client_->setCookieJar(new NoCookies(client_));
    client_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    client_->setAutoDeleteReplies(false);
}

Api::~Api() = default;

QString Api::defaultBaseUrl() {
    return QStringLiteral(KWANTEL_SERVICE_ENDPOINT);
}
QString Api::defaultWebOrigin() {
    return QStringLiteral(KWANTEL_WEB_ORIGIN);
}

platform::SecureStore& Api::store() {
    return store_ ? *store_ : platform::registry().secureStore();
}

void Api::forgetSessionInMemory() {
    cookie_.reset();
    token_.reset();
    ++sessionChanges_;
}

Headers Api::headers(bool json) const {
    Headers h;
    const auto add = [&h](const char* name, const QByteArray& value) {
        h.append(qMakePair(QByteArray(name), value));
    };
    add("Origin", webOrigin_.toUtf8());
    add("X-Kwantel-Client", "macos");
    if (json)
        add("Content-Type", "application/json");
    if (cookie_)
        add("Cookie", cookie_->toUtf8());
    if (token_)
        add("Authorization", "Bearer " + token_->toUtf8());
    return h;
}

void Api::checkTransport() const {
    // A session never travels unencrypted: plain HTTP only to this computer.
    const QUrl url(baseUrl_);
    if (url.scheme() == QLatin1String("https"))
        return;
    if (url.scheme() == QLatin1String("http")) {
        const QString host = url.host();
        QHostAddress address;
        if (host == QLatin1String("localhost") || (address.setAddress(host) && address.isLoopback()))
            return;
    }
    throw NetworkError(
        l10n::tr("Onveilige verbinding geweigerd", "Refused an insecure connection", "تم رفض اتصال غير آمن"));
}

QCoro::Task<RawResponse> Api::send(QString method, QString path, Headers headers, QByteArray body,
                                   qint64 maxBytes) {
    checkTransport();
    if (maxBytes < 0)
        maxBytes = kMaxJsonBytes;
    QNetworkRequest req(QUrl(baseUrl_ + path));
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    for (const auto& [name, value] : headers)
        req.setRawHeader(name, value);
    QNetworkReply* sent = nullptr;
    if (withoutBody(method, body)) {
        sent = client_->sendCustomRequest(req, method.toLatin1());
    } else {
        req.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        auto* device = new OneShotBody(std::move(body));
        sent = client_->sendCustomRequest(req, method.toLatin1(), device);
        device->setParent(sent);
    }
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        sent, [](QNetworkReply* r) { r->deleteLater(); });

    // Reading stops at the limit: at once when the announced length is past
    // it, otherwise as soon as more has arrived.
    struct Watch {
        bool tooLarge = false;
        bool timedOut = false;
    };
    auto watch = std::make_shared<Watch>();
    QNetworkReply* r = reply.get();
    const auto checkSize = [r, maxBytes, watch](qint64 received) {
        if (received > maxBytes && !watch->tooLarge && !watch->timedOut) {
            watch->tooLarge = true;
            r->abort();
        }
    };
    QObject::connect(r, &QNetworkReply::metaDataChanged, r, [r, checkSize] {
        const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            checkSize(length.toLongLong());
    });
    QObject::connect(r, &QNetworkReply::downloadProgress, r,
                     [checkSize](qint64 received, qint64) { checkSize(received); });
    // The time-out counts from the last data that moved either way.
    auto* idle = new QTimer(r);
    idle->setSingleShot(true);
    idle->setInterval(transferTimeout_);
    QObject::connect(idle, &QTimer::timeout, r, [r, watch] {
        if (!watch->tooLarge && !r->isFinished()) {
            watch->timedOut = true;
            r->abort();
        }
    });
    QObject::connect(r, &QNetworkReply::downloadProgress, idle, qOverload<>(&QTimer::start));
    QObject::connect(r, &QNetworkReply::uploadProgress, idle, qOverload<>(&QTimer::start));
    QObject::connect(r, &QNetworkReply::metaDataChanged, idle, qOverload<>(&QTimer::start));
    idle->start();

    co_await r;
    idle->stop();
    if (watch->timedOut)
        throw NetworkError(timedOutText());
    if (watch->tooLarge) {
        RawResponse out;
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.tooLarge = true;
        co_return out;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw NetworkError(reply->errorString());
    RawResponse out;
    out.status = status.toInt();
    out.body = reply->read(maxBytes + 1);
    if (out.body.size() > maxBytes) {
        out.body.clear();
        out.tooLarge = true;
    }
    out.contentType = reply->rawHeader("content-type");
    out.setCookie = reply->rawHeader("set-cookie");
    co_return out;
}

QCoro::Task<RawResponse> Api::sendForm(QString path, const MultipartForm& form) {
    Headers h = headers(false);
    h.append(qMakePair(QByteArray("Content-Type"), form.contentType()));
    co_return co_await send(QStringLiteral("POST"), path, h, form.encode());
}

QString Api::errorMessage(const QString& path, int status) {
    if (path == QLatin1String("/auth/continue")) {
        if (status == 401)
            return l10n::tr("Het wachtwoord is onjuist.", "The password is incorrect.",
                            "كلمة المرور غير صحيحة.");
        if (status == 429)
            return l10n::tr("Te veel pogingen. Probeer het over een paar minuten opnieuw.",
                            "Too many attempts. Try again in a few minutes.",
                            "محاولات كثيرة جداً. حاول مرة أخرى بعد بضع دقائق.");
        if (status == 400)
            return l10n::tr("Kies een wachtwoord van minstens 12 tekens.",
                            "Choose a password of at least 12 characters.",
                            "اختر كلمة مرور من 12 حرفاً على الأقل.");
    }
    if (status == 401)
        return l10n::t(QStringLiteral("بيانات الدخول غير صحيحة"));
    if (path == QLatin1String("/auth/demo-signup") && status == 409)
        return l10n::tr("Dit e-mailadres is al in gebruik of de proefomgeving is vol.",
                        "This email is already in use or the preview is full.",
                        "هذا البريد مستخدم بالفعل أو أن النسخة التجريبية ممتلئة.");
    return l10n::tr("Actie mislukt (%1)", "Action failed (%1)", "فشل الإجراء (%1)").arg(status);
}

QCoro::Task<Json> Api::request(QString path, QString method, std::optional<Json> body) {
    QByteArray payload;
    if (body)
        payload = json::dump(*body);
    QPointer<Api> self(this);
    RawResponse r = co_await send(method, path, headers(true), std::move(payload));
    if (!self)
        throw NetworkError(QStringLiteral("The service client was closed"));
    if (r.tooLarge)
        throw Failure(tooLargeText());
    if (succeeded(r.status)) {
        // Named first: GCC 12 frees a temporary of a conditional inside a
        // co_await expression twice.
        QByteArray utf8 = utf8Answer(r.contentType) ? r.body : answerText(r.body, r.contentType).toUtf8();
        r.body.clear();
        Json decoded = co_await parseAnswer(std::move(utf8));
        r.body.clear();
        if (!self)
            throw NetworkError(QStringLiteral("The service client was closed"));
        if (isSignInPath(path)) {
            if (!r.setCookie.isEmpty()) {
                const QString raw = QString::fromLatin1(r.setCookie);
                const qsizetype semi = raw.indexOf(QLatin1Char(';'));
                cookie_ = semi < 0 ? raw : raw.left(semi);
                ++sessionChanges_;
            }
            const Json& token = json::member(decoded, "token");
            if (token.is_string()) {
                token_ = json::asText(token);
                ++sessionChanges_;
            }
            if ((cookie_ || token_) && remember_)
                co_await saveSession();
        }
        if (path == QLatin1String("/auth/logout"))
            co_await clearSession();
        co_return decoded;
    }
    const QString text = answerText(r.body, r.contentType);
    // The message is worded again in the language of the moment wherever it
    // stays on screen.
    throw ApiError::worded(main::serverCode(text.toUtf8()),
                           [path, status = r.status] { return errorMessage(path, status); });
}

namespace {
// Waits for a request that nobody else waits for, so that it runs to its end.
QCoro::Task<> dropAnswer(QCoro::Task<RawResponse> sent) {
    try {
        co_await std::move(sent);
    } catch (...) {
        // Nobody asked for the answer.
    }
}
} // namespace

void Api::sendWithoutWaiting(QString path, QString method) {
    // `send` builds and hands over the request before its first wait.
    dropAnswer(send(std::move(method), std::move(path), headers(true)));
}

QCoro::Task<QByteArray> Api::download(QString path) {
    const RawResponse r =
        co_await send(QStringLiteral("GET"), path, headers(false), {}, main::kMaxEvidenceBytes);
    if (!succeeded(r.status))
        throw Failure(
            l10n::tr("Downloaden mislukt (%1)", "Download failed (%1)", "فشل التنزيل (%1)").arg(r.status));
    if (r.tooLarge)
        throw Failure(l10n::tr("Bestand is groter dan 10 MB", "File exceeds 10 MB", "الملف أكبر من 10 MB"));
    co_return r.body;
}

QCoro::Task<Json> Api::upload(QString organizationId, QString filePath) {
    const QFileInfo info(filePath);
    if (info.size() > main::kMaxEvidenceBytes)
        throw Failure(l10n::t(QStringLiteral("الصورة أكبر من 10 MB")));
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(
            l10n::tr("Bestand kan niet worden gelezen", "Could not read the file", "تعذرت قراءة الملف"));
    // Read at most one byte past the limit, in case the file grew meanwhile.
    const QByteArray bytes = file.read(main::kMaxEvidenceBytes + 1);
    if (bytes.size() > main::kMaxEvidenceBytes)
        throw Failure(l10n::t(QStringLiteral("الصورة أكبر من 10 MB")));
    MultipartForm form;
    form.addFile(QStringLiteral("file"), QStringLiteral("invoice.jpg"), bytes);
    const RawResponse r = co_await sendForm(
        organizationPath(organizationId) + QStringLiteral("/documents?workflow=chat"), form);
    if (!succeeded(r.status))
        throw Failure(l10n::tr("Uploaden van factuur mislukt (%1)", "Invoice upload failed (%1)",
                               "فشل رفع الفاتورة (%1)")
                          .arg(r.status));
    QByteArray utf8 = utf8Answer(r.contentType) ? r.body : answerText(r.body, r.contentType).toUtf8();
    Json decoded = co_await parseAnswer(std::move(utf8));
    if (!decoded.is_object())
        throw json::formatError();
    co_return decoded;
}

QCoro::Task<QByteArray> Api::original(QString organizationId, QString documentId) {
    const RawResponse r =
        co_await send(QStringLiteral("GET"),
                      organizationPath(organizationId) + QStringLiteral("/documents/") + segment(documentId),
                      headers(false), {}, main::kMaxEvidenceBytes);
    if (!succeeded(r.status))
        throw Failure(l10n::t(QStringLiteral("تعذر فتح أصل الفاتورة")));
    if (r.tooLarge)
        throw Failure(l10n::tr("Bestand is groter dan 10 MB", "File exceeds 10 MB", "الملف أكبر من 10 MB"));
    co_return r.body;
}

QCoro::Task<> Api::saveSession() {
    Json entry = Json::object();
    entry["cookie"] = cookie_ ? Json(json::utf8(*cookie_)) : Json(nullptr);
    entry["token"] = token_ ? Json(json::utf8(*token_)) : Json(nullptr);
    QPointer<Api> self(this);
    const quint64 changes = sessionChanges_;
    const QString key = sessionKey();
    platform::SecureStore* store = &this->store();
    try {
        co_await store->write(key, QString::fromUtf8(json::dump(entry)));
        // Signed out while the keyring was writing: the entry must not
        // outlive the session.
        if (self && sessionChanges_ != changes && !cookie_ && !token_)
            co_await store->remove(key);
    } catch (...) {
        // Not kept for the next start; this run goes on.
    }
}

QCoro::Task<bool> Api::restoreSession() {
    QPointer<Api> self(this);
    const quint64 changes = sessionChanges_;
    auto read = std::make_shared<detail::SessionRead>();
    readSession(read, &store(), sessionKey()); // not waited for beyond the time-out
    if (!read->finished)
        co_await qCoro(read.get(), &detail::SessionRead::done, restoreTimeout_);
    // A keyring that does not answer in time leaves this start signed out;
    // its late answer is dropped, as is one for a client that has gone or
    // whose session changed meanwhile.
    if (!self || !read->finished || read->failed || !read->value || sessionChanges_ != changes)
        co_return false;
    try {
        const Json entry = json::parse(read->value->toUtf8());
        if (!entry.is_object())
            co_return false;
        // Both members must be there, each a text or null.
        if (!entry.contains("cookie") || !entry.contains("token"))
            co_return false;
        const Json& c = json::member(entry, "cookie");
        const Json& t = json::member(entry, "token");
        const auto valid = [](const Json& v) { return v.is_null() || v.is_string(); };
        if (!valid(c) || !valid(t))
            co_return false;
        cookie_ = c.is_string() ? std::optional<QString>(json::asText(c)) : std::nullopt;
        token_ = t.is_string() ? std::optional<QString>(json::asText(t)) : std::nullopt;
        ++sessionChanges_;
        co_return cookie_.has_value() || token_.has_value();
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<> Api::clearSession() {
    forgetSessionInMemory();
    try {
        co_await store().remove(sessionKey());
    } catch (...) {
        // Stays until the next successful clear or save overwrites it.
    }
}

QString Api::segment(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString Api::organizationPath(const QString& organizationId) {
    return QStringLiteral("/organizations/") + segment(organizationId);
}

QString Api::queryValue(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value))
        .replace(QStringLiteral("%20"), QStringLiteral("+"));
}

} // namespace kwantel
