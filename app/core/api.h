#pragma once
// The program's one way to the service: JSON requests below the service
// endpoint with the client headers and the session, raw downloads and
// uploads, the evidence store, and the stored session.
#include "core/errors.h"
#include "core/json.h"

#include "core/task.h"
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;
class QNetworkAccessManager;
class QUrl;

namespace kwantel {

namespace platform {
class SecureStore;
}

using Headers = QList<QPair<QByteArray, QByteArray>>;

namespace detail {
// The keyring's answer for the stored session, kept apart from the client so
// that it may arrive after the client has stopped waiting or has gone.
class SessionRead : public QObject {
    Q_OBJECT
  public:
    void finish(std::optional<QString> value, bool failed);
    std::optional<QString> value;
    bool failed = false;
    bool finished = false;
  Q_SIGNALS:
    void done();
};
} // namespace detail

// A multipart/form-data body. File names from the user are escaped; a part
// without its own content type goes as application/octet-stream.
class MultipartForm {
  public:
    MultipartForm();
    void addField(const QString& name, const QString& value);
    void addFile(const QString& name, const QString& fileName, const QByteArray& bytes,
                 const QString& contentType = QStringLiteral("application/octet-stream"));
    QByteArray contentType() const;
    QByteArray encode() const;
    // The head of a file part (up to its content) that goes before the file
    // itself, for a body sent from disk; "\r\n" + encode() ends it.
    QByteArray fileHead(const QString& name, const QString& fileName) const;

  private:
    QByteArray boundary_;
    QByteArray body_;
};

// A whole answer of the service.
struct RawResponse {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QByteArray setCookie;
    bool tooLarge = false;
};

class Api : public QObject {
    Q_OBJECT
  public:
    // Its coroutines are not bound to it: a request under way when the
    // client goes ends abandoned, as a task whose screen went (the caller
    // is bound, and goes with the session).
    using UnboundTasks = void;
    // `baseUrl` is the service endpoint (ends in "/pilot-api"), `webOrigin`
    // the service's web origin. `store` defaults to the registered one.
    Api(QString baseUrl, QString webOrigin, platform::SecureStore* store = nullptr,
        QObject* parent = nullptr);
    ~Api() override;

    // The build's settings.
    static QString defaultBaseUrl();
    static QString defaultWebOrigin();

    const QString& baseUrl() const { return baseUrl_; }
    const QString& webOrigin() const { return webOrigin_; }
    // The network access of this client, for requests that are not the
    // service's own (the address look-up): they carry none of its headers.
    QNetworkAccessManager* network() const { return client_; }
    const std::optional<QString>& cookie() const { return cookie_; }
    const std::optional<QString>& token() const { return token_; }
    bool remember() const { return remember_; }
    void setRemember(bool on) { remember_ = on; }
    // Empties the session in memory only (the home screen's sign-out does
    // this before it tells the root).
    void forgetSessionInMemory();

    // How long a request may go without any data moving before it fails.
    std::chrono::milliseconds transferTimeout() const { return transferTimeout_; }
    void setTransferTimeout(std::chrono::milliseconds timeout) { transferTimeout_ = timeout; }
    // How long the start waits for the keyring before it goes on signed out.
    std::chrono::milliseconds restoreTimeout() const { return restoreTimeout_; }
    void setRestoreTimeout(std::chrono::milliseconds timeout) { restoreTimeout_ = timeout; }

    // How much of an answer read into memory the reply holds before it is
    // taken (the network waits meanwhile).
    static constexpr qint64 kAnswerReadBuffer = 512 * 1024;
    // The largest JSON answer read; files have their own, smaller limit.
    static constexpr qint64 kMaxJsonBytes = 32 * 1024 * 1024;
    // Answers from this size on are parsed on a worker thread, so that the
    // window keeps painting meanwhile; smaller ones cost less than a frame.
    static constexpr qint64 kWorkerParseBytes = 256 * 1024;
    // How the JSON answers of this process were parsed so far: how many on a
    // worker, and the largest one parsed on the calling (GUI) thread.
    struct ParseCounts {
        int onWorker = 0;
        qint64 largestInline = 0;
    };
    static ParseCounts parseCounts();
    // Parses a JSON answer's UTF-8 bytes as `request` does: from
    // kWorkerParseBytes on, on a worker thread. Throws JsonFormatError.
    static Task<Json> parseAnswer(QByteArray bytes);

    Headers headers(bool json = true) const;
    // The headers of a file download: the file as stored, not compressed.
    Headers fileHeaders() const;

    Task<Json> request(QString path, QString method = QStringLiteral("GET"),
                       std::optional<Json> body = std::nullopt);
    // The largest list answer read (a year of a large business's books).
    static constexpr qint64 kMaxListBytes = qint64(1) << 30;
    // How a long list's items are handed over.
    struct ListRows {
        // Hears how many items the list has before the first, where that is
        // known in advance (not every list says).
        std::function<void(std::size_t count)> count;
        // Takes one item with its place in the list and its part (below
        // kListParts): the items of one part come one at a time in their
        // order, several parts at the same time, each on a worker of its own.
        std::function<void(Json& item, std::size_t place, int part)> row;
    };
    // How many parts of a long list are read at the same time, and from
    // which size of answer.
    static constexpr int kListParts = 4;
    static constexpr qsizetype kListPartsFrom = 1024 * 1024;
    // GETs a long list and decodes it item by item on workers: each item of
    // the list (json::readList: the answer itself when `listKey` is empty,
    // else that member of the answer) goes to `rows` as soon as it is read,
    // and is not kept, so no document of the whole answer is ever built. A
    // long list that is the whole answer is read in parts at once. Gives the
    // rest of the answer. Past `maxBytes` (without it, kMaxListBytes) it
    // fails with `tooLarge`. Other failures as `request`.
    Task<Json> requestList(QString path, std::string listKey, ListRows rows, QString tooLarge = {},
                           qint64 maxBytes = -1);
    // Sends `method` `path` (no body) with the session held now and does not
    // wait for it: the request is built before this returns, so forgetting
    // the session right after does not change it, and it belongs to this
    // client, not to the screen that asked, so it is still sent and read to
    // its end after that screen has gone. Its answer and failures are
    // dropped, and it changes no session (not even after "/auth/logout").
    void sendWithoutWaiting(QString path, QString method = QStringLiteral("POST"));
    // The largest file `downloadFile` and `downloadPrivate` take.
    static constexpr qint64 kMaxDownloadBytes = 1024LL * 1024 * 1024;
    // Streams the answer to GET `path` into the file `target`, which appears
    // only once the whole answer has arrived and is on disk: a refused,
    // cut-off or too large download, or one that could not be written whole
    // (a full disk), fails and leaves nothing (and no older file) changed.
    // The file is asked for as stored (never compressed), and a body that
    // does not match its announced length fails. A refusal fails with the
    // service's code (ApiError). `progress` hears the bytes received and,
    // when announced, the total.
    Task<> downloadFile(QString path, QString target, qint64 maxBytes = kMaxDownloadBytes,
                        std::function<void(qint64, qint64)> progress = {});
    // A file downloaded into this run's private folder.
    struct PrivateFile {
        QString path;
        QByteArray contentType;
    };
    // `downloadFile` into a new folder of this run's private folder
    // (core/temp_files), as `fileName` (made safe first), readable by this
    // user alone; it stays until the program ends.
    Task<PrivateFile> downloadPrivate(QString path, QString fileName, qint64 maxBytes = kMaxDownloadBytes);
    // Uploads an invoice photo for the chat.
    Task<Json> upload(QString organizationId, QString filePath);
    // Streams the stored original of an invoice into the file `target`, as
    // `downloadFile` does (up to its limit); a refusal fails with the
    // original's own message, not the service's code.
    Task<> original(QString organizationId, QString documentId, QString target);

    QString sessionKey() const { return QStringLiteral("session:") + baseUrl_; }
    Task<> saveSession();
    Task<bool> restoreSession();
    Task<> clearSession();

    // The organisation's store of received files.
    Task<Json> handoverEvidence(QString organizationId);
    Task<Json> uploadHandoverEvidence(QString organizationId, QByteArray bytes, QString fileName,
                                      QString kind, QString status);
    struct Original {
        QByteArray bytes;
        QString mimeType;
    };
    Task<Original> handoverOriginal(QString organizationId, QString evidenceId);

    // Sends a request through the same client and returns the whole answer,
    // whatever its status. For the multipart uploads of other screens.
    // Reading stops once the answer grows past `maxBytes` (without it, past
    // kMaxJsonBytes) and the answer is marked `tooLarge`. Redirects are not
    // followed. A request with a body is sent at most once: when the
    // connection closes before an answer, it fails instead of going again.
    Task<RawResponse> send(QString method, QString path, Headers headers, QByteArray body = {},
                           qint64 maxBytes = -1);
    Task<RawResponse> sendForm(QString path, const MultipartForm& form);
    // POSTs a form of one file part `field`, read from `filePath` on disk as
    // it is sent (never whole in memory), with no size limit of its own.
    Task<RawResponse> sendFile(QString path, QString field, QString fileName, QString filePath);

    // Percent-encodes one path segment built from an id or a typed value.
    static QString segment(const QString& value);
    // "/organizations/<id>", the id as one segment: the root of every path
    // of one organisation.
    static QString organizationPath(const QString& organizationId);
    // Hands memory that was freed but is still held by the allocator back to
    // the system (where the C library allows it). Done after a large list
    // answer was decoded: its bytes and the parser's pieces were freed on a
    // worker thread, whose memory the window's thread would never reuse.
    static void returnFreedMemory();
    // The size of list answer from which returnFreedMemory follows its decoding.
    static constexpr qsizetype kReturnMemoryFrom = 4 * 1024 * 1024;
    // Form-encodes a query value ("+" included).
    static QString queryValue(const QString& value);

    // The session cookie's name: of several cookies set at sign-in, this
    // one is kept.
    static constexpr const char* kSessionCookie = "kw_session";
    // The cookie to keep from a sign-in answer's "set-cookie" header lines
    // ("name=value"), or nothing when there is none.
    static std::optional<QString> sessionCookie(const QByteArray& setCookie);

  private:
    platform::SecureStore& store();
    void checkTransport() const;
    // The address of `path` below the endpoint; throws when, read as the
    // server will read it, it would leave the endpoint's path.
    QUrl address(const QString& path) const;
    // `downloadFile`, giving the answer's content type.
    Task<QByteArray> fetchFile(QString path, QString target, qint64 maxBytes,
                               std::function<void(qint64, qint64)> progress);
    Task<RawResponse> transfer(QString method, QString path, Headers headers, QByteArray body,
                               qint64 maxBytes, QIODevice* sink, std::function<void(qint64, qint64)> progress,
                               std::unique_ptr<QIODevice> stream, qint64 streamSize);
    static QString errorMessage(const QString& path, int status);

    QNetworkAccessManager* client_;
    // Set as the client goes: a request asked for then is abandoned at once.
    bool going_ = false;
    QString baseUrl_;
    QString webOrigin_;
    platform::SecureStore* store_;
    std::optional<QString> cookie_;
    std::optional<QString> token_;
    bool remember_ = true;
    // Counts every change of the session, so that a keyring answer that
    // arrives late never brings back a session changed meanwhile.
    quint64 sessionChanges_ = 0;
    std::chrono::milliseconds transferTimeout_{30'000};
    std::chrono::milliseconds restoreTimeout_{5'000};
};

// A success answer is a 2xx; a 3xx (never followed) is a failure as well.
inline bool succeeded(int status) {
    return status >= 200 && status < 300;
}

// Decodes an answer's text by its content type: UTF-8 for JSON without a
// charset, the named charset where one is named, Latin-1 otherwise.
QString answerText(const QByteArray& body, const QByteArray& contentType);

} // namespace kwantel
