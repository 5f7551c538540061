#pragma once
// One running program per user. A second start hands its link (or just the
// wish to be shown) to the first one over a local socket and ends. The check
// never blocks the GUI thread: its answer comes as a signal.
//
// The message is one line: the link in its encoded form followed by "\n",
// or only "\n" to bring the window to the front. Anything else, including a
// line longer than 4 KB or more than one line, is ignored.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace kwantel::host {

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    static constexpr qsizetype kMaxLineBytes = 4096;

    // A decoded message: without a link it only asks for the window.
    struct Message {
        std::optional<QUrl> link;
    };

    explicit SingleInstance(QString serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket this user's program listens on: the same for every start by
    // the same user against the same service, in a folder only this user can
    // enter (see privateFolder). Empty when there is no such folder: the
    // program then runs without the single-instance rule.
    static QString defaultServerName();
    // A folder for the socket that only this user can enter: the one the
    // program's private files go to (temp_files::userFolder).
    static std::optional<QString> privateFolder(const QString& runtimeDir, const QString& tempDir);
    // Whether the process at the other end of a local socket runs as this user.
    static bool peerIsThisUser(qintptr socketDescriptor);

    // A link this program accepts: the "kwantel" scheme, or http(s) with a host.
    static std::optional<QUrl> acceptedLink(const QString& text);
    // The first program argument (after the program itself) that is a link.
    static std::optional<QUrl> startLink(const QStringList& arguments);

    static QByteArray encode(const std::optional<QUrl>& link);
    // Nothing when `bytes` is not exactly one acceptable line.
    static std::optional<Message> decode(const QByteArray& bytes);

    // How long the check waits for a program that has the name but neither
    // takes the connection nor the message; this start then runs on its own.
    std::chrono::milliseconds checkCap{1000};
    // How long a connected start may take to say what it wants.
    std::chrono::milliseconds readTimeout{3000};

    // Hands `link` to a program of this user already listening, or else
    // listens in its place; returns at once, and `decided` follows from the
    // event loop, exactly once. A program of another user at the name gets
    // nothing: this start runs, without listening.
    void start(const std::optional<QUrl>& link);

    // Starts listening, without waiting. A socket left behind by a program
    // that ended is removed; a live one is left alone (and false is returned).
    bool listen();
    bool isListening() const;
    const QString& serverName() const { return serverName_; }

  Q_SIGNALS:
    // The outcome of start: true when a running program took the link (this
    // start should end), false when this one runs.
    void decided(bool handedOver);
    void linkReceived(const QUrl& link);
    // Another start asked for the window (with or without a link).
    void activationRequested();

  private:
    // What one connection has sent so far.
    struct Incoming {
        QByteArray buffer;
        bool rejected = false;
        bool done = false;
    };
    void accept();
    void finish(QLocalSocket* socket, Incoming& incoming);
    // Replaces whatever socket has the name by our own.
    bool takeOver();
    // Ends the check once: `listenHere` listens before running alone.
    void conclude(bool handedOver, bool listenHere);

    QString serverName_;
    QLocalServer* server_ = nullptr;
    QLocalSocket* check_ = nullptr;
    bool started_ = false;
    bool concluded_ = false;
};

} // namespace kwantel::host
