#include "single_instance.h"

#include "core/temp_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace kwantel::host {

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), serverName_(std::move(serverName)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerName() {
    const std::optional<QString> folder =
        privateFolder(QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")), QDir::tempPath());
    if (!folder)
        return {};
    QByteArray seed = QDir::homePath().toUtf8();
    seed += '\n';
    seed += QByteArrayLiteral(KWANTEL_SERVICE_ENDPOINT);
    const QByteArray hash = QCryptographicHash::hash(seed, QCryptographicHash::Sha256).toHex().left(16);
    return *folder + QStringLiteral("/kwantel-") + QString::fromLatin1(hash);
}

std::optional<QString> SingleInstance::privateFolder(const QString& runtimeDir, const QString& tempDir) {
    return temp_files::userFolder(runtimeDir, tempDir);
}

bool SingleInstance::peerIsThisUser(qintptr socketDescriptor) {
    if (socketDescriptor < 0)
        return false;
    struct ucred peer {};
    socklen_t length = sizeof(peer);
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
        length != sizeof(peer))
        return false;
    return peer.uid == ::geteuid();
}

std::optional<QUrl> SingleInstance::acceptedLink(const QString& text) {
    if (text.isEmpty() || text.size() > kMaxLineBytes)
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("kwantel"))
        return url;
    if ((scheme == QLatin1String("https") || scheme == QLatin1String("http")) && !url.host().isEmpty())
        return url;
    return std::nullopt;
}

std::optional<QUrl> SingleInstance::startLink(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (auto link = acceptedLink(arguments.at(i)))
            return link;
    }
    return std::nullopt;
}

QByteArray SingleInstance::encode(const std::optional<QUrl>& link) {
    QByteArray line = link ? link->toEncoded() : QByteArray();
    line += '\n';
    return line;
}

std::optional<SingleInstance::Message> SingleInstance::decode(const QByteArray& bytes) {
    if (bytes.size() > kMaxLineBytes + 1 || !bytes.endsWith('\n'))
        return std::nullopt;
    const QByteArray line = bytes.chopped(1);
    if (line.contains('\n') || line.contains('\r') || line.contains('\0'))
        return std::nullopt;
    if (line.isEmpty())
        return Message{};
    // An encoded link is plain ASCII; anything else was not sent by us.
    for (const char c : line) {
        if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7e)
            return std::nullopt;
    }
    auto link = acceptedLink(QString::fromLatin1(line));
    if (!link)
        return std::nullopt;
    return Message{std::move(link)};
}

void SingleInstance::start(const std::optional<QUrl>& link) {
    if (started_)
        return;
    started_ = true;
    if (serverName_.isEmpty()) {
        conclude(false, false);
        return;
    }
    // A local connection is made or refused at once; only a program whose
    // queue of connections is full keeps it waiting, and nothing here waits
    // for it on the GUI thread.
    check_ = new QLocalSocket(this);
    const QByteArray message = encode(link);
    auto written = std::make_shared<qint64>(0);
    connect(check_, &QLocalSocket::connected, this, [this, message] {
        // A link may carry a token: it goes only to a program of this user.
        if (!peerIsThisUser(check_->socketDescriptor())) {
            conclude(false, false);
            return;
        }
        check_->write(message);
        check_->disconnectFromServer(); // once the message is written
    });
    connect(check_, &QLocalSocket::bytesWritten, this, [written](qint64 bytes) { *written += bytes; });
    connect(check_, &QLocalSocket::disconnected, this, [this, written, size = message.size()] {
        if (*written == size) {
            conclude(true, false);
            return;
        }
        // Gone before it had the whole message: this start runs, and
        // listens unless a program still answers at the name.
        conclude(false, false);
        listen();
    });
    connect(check_, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError error) {
        if (check_->state() == QLocalSocket::ConnectedState || check_->state() == QLocalSocket::ClosingState)
            return; // the end of a connection comes as `disconnected`
        // Nobody answers at the name: a socket left behind goes. Anything
        // else (no access) leaves the name alone.
        const bool gone =
            error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError;
        conclude(false, gone);
    });
    QTimer::singleShot(checkCap, this, [this] { conclude(false, false); });
    check_->connectToServer(serverName_);
}

void SingleInstance::conclude(bool handedOver, bool listenHere) {
    if (concluded_)
        return;
    concluded_ = true;
    if (check_) {
        check_->disconnect(this);
        check_->abort(); // whatever is still under way
        check_->deleteLater();
        check_ = nullptr;
    }
    if (listenHere)
        takeOver();
    // Always from the event loop, also when the answer was there at once.
    QMetaObject::invokeMethod(
        this, [this, handedOver] { Q_EMIT decided(handedOver); }, Qt::QueuedConnection);
}

bool SingleInstance::listen() {
    if (server_ && server_->isListening())
        return true;
    if (serverName_.isEmpty())
        return false;
    // Listening replaces whatever socket has the name, so first make sure no
    // program answers there. A local connection is made or refused at once:
    // where it is refused, or finds nothing, the program is gone.
    {
        QLocalSocket probe;
        probe.connectToServer(serverName_);
        const bool gone = probe.state() == QLocalSocket::UnconnectedState &&
                          (probe.error() == QLocalSocket::ServerNotFoundError ||
                           probe.error() == QLocalSocket::ConnectionRefusedError);
        probe.abort();
        if (!gone)
            return false;
    }
    return takeOver();
}

bool SingleInstance::takeOver() {
    if (server_ && server_->isListening())
        return true;
    QLocalServer::removeServer(serverName_);
    if (!server_) {
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    }
    return server_->listen(serverName_);
}

bool SingleInstance::isListening() const {
    return server_ && server_->isListening();
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto incoming = std::make_shared<Incoming>();
        connect(socket, &QLocalSocket::readyRead, this, [socket, incoming] {
            // Read no further than one byte past the longest message.
            incoming->buffer += socket->read(kMaxLineBytes + 2 - incoming->buffer.size());
            if (incoming->buffer.size() > kMaxLineBytes + 1) {
                incoming->rejected = true;
                socket->abort();
            }
        });
        connect(socket, &QLocalSocket::disconnected, this,
                [this, socket, incoming] { finish(socket, *incoming); });
        QTimer::singleShot(readTimeout, socket, [socket, incoming] {
            incoming->rejected = true;
            socket->abort();
        });
        if (socket->state() != QLocalSocket::ConnectedState)
            finish(socket, *incoming);
    }
}

void SingleInstance::finish(QLocalSocket* socket, Incoming& incoming) {
    if (incoming.done)
        return;
    incoming.done = true;
    socket->deleteLater();
    if (incoming.rejected)
        return;
    // What arrived together with the end of the connection.
    incoming.buffer += socket->read(kMaxLineBytes + 2 - incoming.buffer.size());
    const std::optional<Message> message = decode(incoming.buffer);
    if (!message)
        return;
    if (message->link)
        Q_EMIT linkReceived(*message->link);
    Q_EMIT activationRequested();
}

} // namespace kwantel::host
