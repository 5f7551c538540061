#include "core/api.h"

#include "core/l10n.h"
#include "core/main.h"
#include "core/safe_save.h"
#include "core/temp_files.h"
#include "platform/platform.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

// A multipart body of one file: its head, the file read from disk as the
// network layer asks, its tail. Read once, like OneShotBody.
class StreamedBody final : public QIODevice {
  public:
    StreamedBody(QByteArray head, std::unique_ptr<QFile> file, QByteArray tail)
        : head_(std::move(head)), file_(std::move(file)), tail_(std::move(tail)) {
        open(QIODevice::ReadOnly);
    }
    qint64 size() const override { return head_.size() + file_->size() + tail_.size(); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return size() - position_ + QIODevice::bytesAvailable(); }
    bool reset() override { return false; }

  protected:
    qint64 readData(char* data, qint64 maxSize) override {
        qint64 done = 0;
        const qint64 fileEnd = head_.size() + file_->size();
        while (done < maxSize && position_ < size()) {
            qint64 n = 0;
            if (position_ < head_.size()) {
                n = std::min(maxSize - done, head_.size() - position_);
                std::memcpy(data + done, head_.constData() + position_, size_t(n));
            } else if (position_ < fileEnd) {
                n = file_->read(data + done, std::min(maxSize - done, fileEnd - position_));
                if (n <= 0)
                    return done > 0 ? done : -1; // the file shrank or failed
            } else {
                const qint64 at = position_ - fileEnd;
                n = std::min(maxSize - done, tail_.size() - at);
                std::memcpy(data + done, tail_.constData() + at, size_t(n));
            }
            done += n;
            position_ += n;
        }
        return done > 0 || position_ < size() ? done : -1;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    QByteArray head_;
    std::unique_ptr<QFile> file_;
    QByteArray tail_;
    qint64 position_ = 0;
};

bool withoutBody(const QString& method, const QByteArray& body) {
    return body.isEmpty() && (method == QLatin1String("GET") || method == QLatin1String("HEAD"));
}

// The most of a refusal's body kept when a file was asked for.
constexpr qsizetype kMaxRefusalBytes = 64 * 1024;

QString timedOutText() {
    return l10n::tr("De dienst antwoordt niet. Controleer de verbinding en probeer het opnieuw.",
                    "The service did not answer. Check the connection and try again.",
                    "لم تستجب الخدمة. تحقّق من الاتصال وحاول مرة أخرى.");
}

QString cutOffText() {
    return l10n::tr("De verbinding brak af voordat het antwoord compleet was.",
                    "The connection broke off before the answer was complete.",
                    "انقطع الاتصال قبل اكتمال الرد.");
}

QString uncheckedText() {
    return l10n::tr("Het bestand kon niet als compleet worden nagegaan.",
                    "The file could not be checked to be complete.", "تعذّر التحقق من اكتمال الملف.");
}

QString conflictingFileLengthsText() {
    return l10n::tr("Het bestand is geweigerd: de dienst gaf er twee verschillende lengtes voor op.",
                    "The file was refused: the service gave two different lengths for it.",
                    "رُفض الملف: أعطت الخدمة له طولين مختلفين.");
}

QString conflictingLengthsText() {
    return l10n::tr("Het antwoord van de dienst is geweigerd: het gaf twee verschillende lengtes op.",
                    "The service's answer was refused: it gave two different lengths.",
                    "رُفض ردّ الخدمة: أعطى طولين مختلفين.");
}

// The length an answer announced. The network layer joins several
// "Content-Length" lines into one value with ", " and reads only the
// first, so lengths that disagree are seen here: in separate lines or in
// one. A single value that is no number announces nothing.
struct AnnouncedLength {
    std::optional<qint64> bytes;
    bool conflicting = false;
};

AnnouncedLength announcedLength(const QByteArray& raw) {
    AnnouncedLength out;
    if (raw.trimmed().isEmpty())
        return out;
    const QList<QByteArray> values = raw.split(',');
    for (const QByteArray& value : values) {
        const QByteArray digits = value.trimmed();
        bool ok = !digits.isEmpty() && digits.size() <= 18 &&
                  std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
        const qint64 bytes = ok ? digits.toLongLong(&ok) : -1;
        if (!ok || (out.bytes && *out.bytes != bytes)) {
            out.bytes.reset();
            out.conflicting = values.size() > 1;
            return out;
        }
        out.bytes = bytes;
    }
    return out;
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

QNetworkRequest newRequest(const QUrl& url, const Headers& headers) {
    QNetworkRequest req{url};
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    for (const auto& [name, value] : headers)
        req.setRawHeader(name, value);
    return req;
}

// Fails a reply that moves no data either way for `timeout`: marks it timed
// out and aborts it, unless it was already stopped as too large.
template <typename Watch>
QTimer* watchIdle(QNetworkReply* r, std::chrono::milliseconds timeout, std::shared_ptr<Watch> watch) {
    auto* idle = new QTimer(r);
    idle->setSingleShot(true);
    idle->setInterval(timeout);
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
    return idle;
}

} // namespace

Api::ParseCounts Api::parseCounts() {
    return counts;
}

// The caller resumes on its own thread, with the document moved over rather
// than copied.
Task<Json> Api::parseAnswer(QByteArray bytes) {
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
Task<> readSession(std::shared_ptr<detail::SessionRead> read, platform::SecureStore* store, QString key) {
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

QByteArray MultipartForm::fileHead(const QString& name, const QString& fileName) const {
    return "--" + boundary_ + "\r\nContent-Disposition: form-data; name=\"" + name.toUtf8() + "\"; " +
           escapeFileName(fileName) + "\r\nContent-Type: application/octet-stream\r\n\r\n";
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

Api::~Api() {
    // The requests under way end as the client goes, rather than never: the
    // replies would go with it unfinished, and what awaits them would wait
    // for ever. They end abandoned, as a task whose screen went: whoever
    // awaited them goes with the session (the root that owns the client is
    // being destroyed itself), so no line after their awaits runs, and what
    // is asked of this client meanwhile is abandoned at once.
    going_ = true;
    const QList<QNetworkReply*> underWay = client_->findChildren<QNetworkReply*>();
    for (const QPointer<QNetworkReply> reply : underWay)
        if (reply && reply->isRunning())
            reply->abort();
}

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

QUrl Api::address(const QString& path) const {
    const QUrl base(baseUrl_);
    const QUrl url(baseUrl_ + path);
    // Read as the server reads it: every escape decoded. No segment may step
    // up or stay ("%2e%2e" is ".."), and the address stays below the
    // endpoint on its own host.
    const QString decoded = url.path(QUrl::FullyDecoded);
    const QString root = base.path(QUrl::FullyDecoded);
    bool inside = url.isValid() && url.scheme() == base.scheme() && url.host() == base.host() &&
                  url.port() == base.port() && url.userInfo().isEmpty() &&
                  decoded.startsWith(root + QLatin1Char('/'));
    for (const QString& part : decoded.split(QLatin1Char('/')))
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            inside = false;
    if (!inside)
        throw Failure(l10n::tr("Dit adres van de dienst is geweigerd", "This service address was refused",
                               "تم رفض عنوان الخدمة هذا"));
    return url;
}

Task<RawResponse> Api::send(QString method, QString path, Headers headers, QByteArray body, qint64 maxBytes) {
    // Named first: GCC 12 frees a temporary made inside a co_await
    // expression twice.
    std::function<void(qint64, qint64)> noProgress;
    std::unique_ptr<QIODevice> noStream;
    Task<RawResponse> sent = transfer(std::move(method), std::move(path), std::move(headers), std::move(body),
                                      maxBytes, nullptr, std::move(noProgress), std::move(noStream), 0);
    co_return co_await std::move(sent);
}

Task<RawResponse> Api::transfer(QString method, QString path, Headers headers, QByteArray body,
                                qint64 maxBytes, QIODevice* sink,
                                std::function<void(qint64, qint64)> progress,
                                std::unique_ptr<QIODevice> stream, qint64 streamSize) {
    checkTransport();
    if (going_)
        throw Abandoned{};
    if (maxBytes < 0)
        maxBytes = kMaxJsonBytes;
    QNetworkRequest req = newRequest(address(path), headers);
    bool identityOnly = false;
    for (const auto& [name, value] : headers)
        if (name.compare("accept-encoding", Qt::CaseInsensitive) == 0 && value == "identity")
            identityOnly = true;
    QNetworkReply* sent = nullptr;
    if (stream) {
        // A body read from disk as it goes.
        req.setHeader(QNetworkRequest::ContentLengthHeader, streamSize);
        req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        QIODevice* device = stream.release();
        sent = client_->sendCustomRequest(req, method.toLatin1(), device);
        device->setParent(sent);
    } else if (withoutBody(method, body)) {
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
        bool writeFailed = false;
        qint64 received = 0;
        // An answer read into memory: taken from the reply as it arrives,
        // into a buffer of the announced size, so that its bytes are held
        // once (never in the reply's buffer and a copy of it at once).
        QByteArray body;
        // The body of a refusal sent to a file download: its code, not the file.
        QByteArray refusal;
    };
    auto watch = std::make_shared<Watch>();
    QNetworkReply* r = reply.get();
    const auto checkSize = [r, maxBytes, watch](qint64 received) {
        if (received > maxBytes && !watch->tooLarge && !watch->timedOut) {
            watch->tooLarge = true;
            r->abort();
        }
    };
    QObject::connect(r, &QNetworkReply::metaDataChanged, r, [r, checkSize, watch, maxBytes, sink] {
        const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            checkSize(length.toLongLong());
        // Room for the whole answer at once (a compressed one grows past it).
        if (!sink && length.isValid() && length.toLongLong() > 0 && length.toLongLong() <= maxBytes)
            watch->body.reserve(qsizetype(length.toLongLong()));
    });
    QObject::connect(r, &QNetworkReply::downloadProgress, r,
                     [checkSize](qint64 received, qint64) { checkSize(received); });
    if (progress)
        QObject::connect(r, &QNetworkReply::downloadProgress, r, progress);
    // A file download goes to its file as it arrives, not into memory; a
    // refusal's body (which says why) is kept in memory and is no file.
    const auto take = [r, sink, watch](const QByteArray& piece) {
        watch->received += piece.size();
        if (!succeeded(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())) {
            watch->refusal += piece.left(std::max<qsizetype>(0, kMaxRefusalBytes - watch->refusal.size()));
            return;
        }
        if (!watch->writeFailed && sink->write(piece) != piece.size()) {
            watch->writeFailed = true;
            r->abort();
        }
    };
    if (sink)
        QObject::connect(r, &QNetworkReply::readyRead, r, [r, take] { take(r->readAll()); });
    // An answer kept in memory is taken as it arrives; past the limit the
    // reading stops.
    if (!sink) {
        // A little at a time: the reply holds no more than this before it is
        // read, so a large answer never arrives as one long burst of work
        // for this thread.
        r->setReadBufferSize(kAnswerReadBuffer);
        QObject::connect(r, &QNetworkReply::readyRead, r, [r, watch, maxBytes] {
            if (watch->tooLarge)
                return;
            const qint64 available = r->bytesAvailable();
            if (available <= 0)
                return;
            if (watch->body.size() + available > maxBytes) {
                watch->tooLarge = true;
                watch->body = QByteArray();
                r->abort();
                return;
            }
            // Straight into the buffer, no piece of its own in between.
            const qsizetype at = watch->body.size();
            if (watch->body.capacity() < at + available)
                watch->body.reserve(
                    std::max<qsizetype>(2 * watch->body.capacity(), at + qsizetype(available)));
            watch->body.resize(at + qsizetype(available));
            const qint64 read = r->read(watch->body.data() + at, available);
            watch->body.resize(at + qsizetype(qMax<qint64>(read, 0)));
        });
    }
    // The time-out counts from the last data that moved either way.
    QTimer* idle = watchIdle(r, transferTimeout_, watch);

    co_await r;
    if (going_)
        throw Abandoned{};
    idle->stop();
    if (watch->timedOut)
        throw NetworkError(timedOutText());
    if (watch->tooLarge) {
        RawResponse out;
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.tooLarge = true;
        co_return out;
    }
    if (watch->writeFailed)
        throw Failure(l10n::tr("Het bestand kon niet worden weggeschreven", "The file could not be written",
                               "تعذّرت كتابة الملف"));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw NetworkError(reply->errorString());
    // An answer cut off on the way (a reset, a body that ends early, one that
    // does not decompress) is a failure, whatever its status said.
    const QNetworkReply::NetworkError error = reply->error();
    const bool transportFailed = (error >= 1 && error < 200) || (error >= 300 && error < 400);
    RawResponse out;
    out.status = status.toInt();
    if (sink) {
        take(reply->readAll());
        if (watch->writeFailed)
            throw Failure(l10n::tr("Het bestand kon niet worden weggeschreven",
                                   "The file could not be written", "تعذّرت كتابة الملف"));
        if (watch->received > maxBytes)
            out.tooLarge = true;
        out.body = std::move(watch->refusal);
    } else {
        // What is left in the reply: only what arrived (reading up to the
        // limit would first make a buffer of the limit's size, a gigabyte
        // for a list).
        watch->body += reply->read(qMin(maxBytes + 1, qMax<qint64>(reply->bytesAvailable(), 0)));
        out.body = std::exchange(watch->body, QByteArray());
        if (out.body.size() > maxBytes) {
            out.body.clear();
            out.tooLarge = true;
        }
        watch->received = out.body.size();
    }
    // Assigned, not initialised: GCC 12 fails on the returned struct made in
    // place in this coroutine (an internal compiler error in an optimised
    // build).
    AnnouncedLength length;
    length = announcedLength(reply->rawHeader("content-length"));
    // Two lengths that disagree: which part is the answer cannot be known
    // (the network layer read up to the first).
    if (succeeded(out.status) && length.conflicting)
        throw NetworkError(identityOnly ? conflictingFileLengthsText() : conflictingLengthsText());
    const QByteArray encoding = reply->rawHeader("content-encoding").trimmed().toLower();
    const bool plain = encoding.isEmpty() || encoding == "identity";
    // A file is asked for as it is stored (Qt does not report a body that
    // fails to decompress): a compressed one is refused rather than saved.
    if (succeeded(out.status) && identityOnly && !plain)
        throw NetworkError(cutOffText());
    // A file is whole only where its end can be told from a cut: by its
    // announced length, by the end of its last chunk over TLS, or by the end
    // of its HTTP/2 stream. An answer with neither length nor chunks ends
    // with the connection, which a cut ends just the same. Over plain HTTP
    // (allowed only to this computer, for the stand-in) the network layer
    // reads the answer straight from its socket, and when the server's close
    // arrives together with the last bytes it may take that close for the
    // end of the body: a chunked answer cut off inside a chunk then finishes
    // as if complete (it depends on which of its thread's events comes
    // first), so there only the length counts. Over TLS a cut-off chunk is
    // always reported.
    const bool chunked = reply->rawHeader("transfer-encoding").toLower().contains("chunked");
    const bool framed = length.bytes.has_value() ||
                        reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool() ||
                        (chunked && reply->url().scheme() == QLatin1String("https"));
    if (succeeded(out.status) && identityOnly && !framed)
        throw NetworkError(uncheckedText());
    // (A refusal is a failure anyway; its connection may close early.)
    if (succeeded(out.status) &&
        (transportFailed || (!out.tooLarge && plain && length.bytes && *length.bytes != watch->received)))
        throw NetworkError(cutOffText());
    out.contentType = reply->rawHeader("content-type");
    out.setCookie = reply->rawHeader("set-cookie");
    co_return out;
}

Task<RawResponse> Api::sendFile(QString path, QString field, QString fileName, QString filePath) {
    auto file = std::make_unique<QFile>(filePath);
    if (!file->open(QIODevice::ReadOnly))
        throw Failure(
            l10n::tr("Bestand kan niet worden gelezen", "Could not read the file", "تعذرت قراءة الملف"));
    MultipartForm form;
    const QByteArray head = form.fileHead(field, fileName);
    const QByteArray tail = QByteArrayLiteral("\r\n") + form.encode();
    std::unique_ptr<QIODevice> body = std::make_unique<StreamedBody>(head, std::move(file), tail);
    const qint64 size = body->size();
    Headers h = headers(false);
    h.append(qMakePair(QByteArray("Content-Type"), form.contentType()));
    std::function<void(qint64, qint64)> noProgress;
    Task<RawResponse> sent = transfer(QStringLiteral("POST"), std::move(path), std::move(h), QByteArray(), -1,
                                      nullptr, std::move(noProgress), std::move(body), size);
    co_return co_await std::move(sent);
}

Task<RawResponse> Api::sendForm(QString path, const MultipartForm& form) {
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

Task<Json> Api::request(QString path, QString method, std::optional<Json> body) {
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
            if (std::optional<QString> cookie = sessionCookie(r.setCookie)) {
                cookie_ = std::move(cookie);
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
    throw ApiError::worded(
        main::serverCode(text.toUtf8()), [path, status = r.status] { return errorMessage(path, status); },
        r.status);
}

void Api::returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

namespace {
// Large answers are decoded, and a large book's grid made, on worker
// threads, and the C library gives every thread that allocates an arena of
// its own (up to eight per processor): what a worker frees stays in its
// arena, between the pieces other threads still hold, where neither the
// window's thread nor the next worker reuses it and returnFreedMemory cannot
// give it back. A year's bank book took 2.7 times its answer at its peak and
// left 18 MB held after a month replaced it. Two arenas for the program:
// memory freed by one thread serves the next (2.1 times, 6 to 10 MB), and
// the workers still seldom wait for each other (one arena made the book a
// third slower on two processors). Set as the library loads, before any
// thread allocates.
//
// The library also fixes where a block gets a mapping of its own: left to
// itself it raises that size to the largest block freed so far (up to 32
// MB) and the size it keeps free at the top of an arena with it (twice
// that), and returnFreedMemory gives back only the free pages inside an
// arena, never the top of a worker's arena. After a year's book the
// blocks of the next one then stayed in the arenas, and what the year left
// at the tops was never given back. With a fixed size a block of 256 KB or
// more (a column of a book, an answer's buffer) is mapped on its own and
// returned as soon as it is freed, and an arena keeps at most 128 KB free
// at its top.
[[maybe_unused]] const bool kApiTwoArenas = [] {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 2);
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
#endif
    return true;
}();
} // namespace

namespace {

// Reads the items of a long list that is the whole answer on several
// threads at once, each a part of the list in order. False when the answer
// is no such list (the one-thread reading then says what it is); throws
// when an item is not JSON or could not be taken.
bool readListInParts(const QByteArray& bytes, const Api::ListRows& rows) {
    std::optional<std::vector<std::pair<qsizetype, qsizetype>>> places = json::listItems(bytes);
    if (!places)
        return false;
    const std::size_t count = places->size();
    const int parts =
        int(std::min<std::size_t>(std::size_t(Api::kListParts), std::max<std::size_t>(count, 1)));
    if (rows.count)
        rows.count(count);
    std::atomic<bool> failed = false;
    const auto readPart = [&](int part) {
        try {
            const std::size_t from = count * std::size_t(part) / std::size_t(parts);
            const std::size_t to = count * std::size_t(part + 1) / std::size_t(parts);
            for (std::size_t i = from; i < to && !failed; ++i) {
                std::optional<Json> item = json::readItem(bytes, (*places)[i]);
                if (!item) {
                    failed = true;
                    return;
                }
                rows.row(*item, i, part);
            }
        } catch (...) {
            // Out of memory, or a row that could not be taken.
            failed = true;
        }
    };
    std::vector<std::thread> helpers;
    try {
        for (int part = 1; part < parts; ++part)
            helpers.emplace_back(readPart, part);
    } catch (...) {
        failed = true; // no thread to be had
    }
    readPart(0);
    for (std::thread& helper : helpers)
        helper.join();
    if (failed)
        throw std::runtime_error("list not read");
    return true;
}

} // namespace

Task<Json> Api::requestList(QString path, std::string listKey, ListRows rows, QString tooLarge,
                            qint64 maxBytes) {
    if (maxBytes < 0)
        maxBytes = kMaxListBytes;
    QPointer<Api> self(this);
    RawResponse r = co_await send(QStringLiteral("GET"), path, headers(true), {}, maxBytes);
    if (!self)
        throw NetworkError(QStringLiteral("The service client was closed"));
    if (r.tooLarge)
        throw Failure(tooLarge.isEmpty() ? tooLargeText() : tooLarge);
    if (!succeeded(r.status)) {
        const QString text = answerText(r.body, r.contentType);
        throw ApiError::worded(
            main::serverCode(text.toUtf8()), [path, status = r.status] { return errorMessage(path, status); },
            r.status);
    }
    // Named first: GCC 12 frees a temporary of a conditional inside a
    // co_await expression twice.
    QByteArray utf8 = utf8Answer(r.contentType) ? r.body : answerText(r.body, r.contentType).toUtf8();
    r.body.clear();
    // The rows are decoded on workers, one item at a time, without a
    // document of the whole answer: a long list that is the answer itself
    // in parts at once.
    auto rest = std::make_shared<std::optional<Json>>();
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> parsed = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([rest, promise, bytes = std::move(utf8),
                                          listKey = std::move(listKey), rows = std::move(rows)]() mutable {
        const qsizetype size = bytes.size();
        try {
            if (rows.row && listKey.empty() && size >= kListPartsFrom && readListInParts(bytes, rows)) {
                *rest = Json::array();
            } else {
                std::size_t place = 0;
                std::function<void(Json&)> row;
                if (rows.row)
                    row = [&rows, &place](Json& item) { rows.row(item, place++, 0); };
                *rest = json::readList(bytes, listKey, std::move(row));
            }
        } catch (...) {
            // Out of memory, or a row that could not be taken.
            rest->reset();
        }
        bytes = QByteArray();
        if (size >= kReturnMemoryFrom)
            returnFreedMemory();
        promise->finish();
    });
    co_await parsed;
    if (!*rest)
        throw json::formatError();
    co_return std::move(**rest);
}

namespace {
// Waits for a request that nobody else waits for, so that it runs to its end.
Task<> dropAnswer(Task<RawResponse> sent) {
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

Headers Api::fileHeaders() const {
    Headers h = headers(false);
    h.append(qMakePair(QByteArray("Accept-Encoding"), QByteArray("identity")));
    return h;
}

Task<> Api::downloadFile(QString path, QString target, qint64 maxBytes,
                         std::function<void(qint64, qint64)> progress) {
    Task<QByteArray> fetched = fetchFile(std::move(path), std::move(target), maxBytes, std::move(progress));
    co_await std::move(fetched);
}

Task<Api::PrivateFile> Api::downloadPrivate(QString path, QString fileName, qint64 maxBytes) {
    const QString folder = temp_files::newFolder();
    if (folder.isEmpty())
        throw Failure(l10n::tr("Het bestand kon niet worden klaargezet", "The file could not be prepared",
                               "تعذّر تجهيز الملف"));
    const QString target = folder + QLatin1Char('/') + main::safeFileName(fileName);
    std::function<void(qint64, qint64)> noProgress;
    Task<QByteArray> fetched = fetchFile(std::move(path), target, maxBytes, std::move(noProgress));
    QByteArray contentType;
    bool failed = true;
    // A failed download leaves no folder behind either.
    const auto removeFolder = qScopeGuard([&failed, folder] {
        if (failed)
            temp_files::removeFolder(folder);
    });
    contentType = co_await std::move(fetched);
    failed = false;
    co_return PrivateFile{target, std::move(contentType)};
}

Task<QByteArray> Api::fetchFile(QString path, QString target, qint64 maxBytes,
                                std::function<void(qint64, qint64)> progress) {
    const auto notWritten = [] {
        return Failure(l10n::tr("Het bestand kon niet worden weggeschreven", "The file could not be written",
                                "تعذّرت كتابة الملف"));
    };
    // Written beside the target and put in its place only when whole.
    auto file = std::make_unique<files::SafeSave>(target);
    if (!file->open(true))
        throw notWritten();
    std::unique_ptr<QIODevice> noStream;
    Task<RawResponse> sent = transfer(QStringLiteral("GET"), path, fileHeaders(), QByteArray(), maxBytes,
                                      file->device(), std::move(progress), std::move(noStream), 0);
    const RawResponse r = co_await std::move(sent);
    if (!succeeded(r.status)) {
        const QString text = answerText(r.body, r.contentType);
        throw ApiError::worded(
            main::serverCode(text.toUtf8()),
            [status = r.status] {
                return l10n::tr("Downloaden mislukt (%1)", "Download failed (%1)", "فشل التنزيل (%1)")
                    .arg(status);
            },
            r.status);
    }
    if (r.tooLarge)
        throw Failure(
            l10n::tr("Het bestand is groter dan 1 GB", "The file is larger than 1 GB", "الملف أكبر من 1 GB"));
    if (!file->commit())
        throw notWritten();
    co_return r.contentType;
}

std::optional<QString> Api::sessionCookie(const QByteArray& setCookie) {
    // Several "set-cookie" lines arrive joined by line breaks; each line is
    // one cookie, its attributes after the first ";".
    QStringList cookies;
    for (const QByteArray& line : setCookie.split('\n')) {
        const QString raw = QString::fromLatin1(line).trimmed();
        const QString pair = raw.left(raw.indexOf(QLatin1Char(';'))).trimmed();
        if (pair.isEmpty())
            continue;
        if (pair.section(QLatin1Char('='), 0, 0).trimmed() == QLatin1String(kSessionCookie))
            return pair;
        cookies.append(pair);
    }
    if (cookies.isEmpty())
        return std::nullopt;
    // Without the session's own name, all of them go back, as a browser
    // would send them.
    return cookies.join(QStringLiteral("; "));
}

Task<Json> Api::upload(QString organizationId, QString filePath) {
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

Task<> Api::original(QString organizationId, QString documentId, QString target) {
    std::function<void(qint64, qint64)> noProgress;
    Task<QByteArray> fetched =
        fetchFile(organizationPath(organizationId) + QStringLiteral("/documents/") + segment(documentId),
                  std::move(target), kMaxDownloadBytes, std::move(noProgress));
    try {
        co_await std::move(fetched);
    } catch (const ApiError&) {
        throw Failure(l10n::t(QStringLiteral("تعذر فتح أصل الفاتورة")));
    }
}

Task<> Api::saveSession() {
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

Task<bool> Api::restoreSession() {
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

Task<> Api::clearSession() {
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
