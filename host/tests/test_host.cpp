// The desktop program's own parts: the window rules, the services it
// registers, one program per user, and the desktop services themselves.
#include "core/errors.h"
#include "core/l10n.h"
#include "core/worker.h"
#include "files.h"
#include "pdf_pages.h"
#include "plugins.h"
#include "secure_store.h"
#include "share_sheet.h"
#include "single_instance.h"
#include "window.h"

#include "support/documents.h"
#include "support/file_size_limit.h"
#include "support/run_task.h"
#include "support/wait.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMap>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSemaphore>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kwantel;
using namespace kwantel::host;

namespace {

// Takes the first 12 of the 32 hex digits of a random UUID, which gives a 25-character name. It
// has no folder in front, so the socket lies in the temporary folder. A fresh name per test keeps
// the tests out of each other's way and away from a program that really runs for this user.
QString uniqueServerName() {
    return QStringLiteral("kwantel-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// A socket file that nobody listens on, as a crashed program leaves behind.
bool makeStaleSocket(const QString& path) {
    // Binding makes the socket file and closing the descriptor does not remove it. As nobody ever
    // calls listen on it, a later connect to the path is refused, which is what a start sees after
    // a crash.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    // Zeroed first, so that the path copied into it below ends in a zero byte without one being
    // written.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    // Not even an equal length is taken, because one byte must stay for the closing zero: where
    // sun_path has 108 bytes, the longest path is 107.
    if (encoded.size() >= qsizetype(sizeof(address.sun_path))) {
        ::close(fd);
        return false;
    }
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

// A second start: true when a running program took `link`. Waits for the
// check's own answer.
bool handOver(SingleInstance& second, const std::optional<QUrl>& link) {
    // The spy stands before the start, so that no answer can slip by between the two.
    QSignalSpy decided(&second, &SingleInstance::decided);
    second.start(link);
    if (!testing::waitFor([&decided] { return !decided.isEmpty(); }))
        return false;
    // Exactly one answer counts; a check that decided twice gives false here. False also stands
    // for a check that never answered, so a test that expects false has to look at something else
    // as well, as forwardWithoutServerFails does with isListening.
    return decided.size() == 1 && decided.at(0).at(0).toBool();
}
// For tests that care only about the answer: this second start is gone again when the call
// returns. A test that looks at the instance afterwards makes it itself and uses the function
// above.
bool handOver(const QString& name, const std::optional<QUrl>& link) {
    SingleInstance second(name);
    return handOver(second, link);
}

// A program that has the name but does not answer: it listens with a queue
// of `backlog` and never takes a connection by itself. -1 when it failed.
int silentProgram(const QString& path, int backlog) {
    // The descriptor belongs to the caller, who closes it; the socket file stays until its folder
    // is removed. Connections queue up in the kernel without an accept, so a client can connect
    // and even write while nobody here reads.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.size() >= qsizetype(sizeof(address.sun_path))) {
        ::close(fd);
        return -1;
    }
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    // Both steps are needed: after bind alone the path looks like a socket left behind, and only
    // listen makes connections succeed.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(fd, backlog) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Connects to `path` without waiting: 0 connected, 1 refused for a full
// queue, -1 another failure. The socket goes to `fd`.
int connectRaw(const QString& path, int* fd) {
    *fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    // Except when no socket could be made at all, `fd` is open on return, also after a refusal,
    // and the caller closes it.
    if (*fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    // The length is not checked here: the path has to be one that silentProgram has bound already,
    // which applied the limit.
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    if (::connect(*fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
        return 0;
    // On Linux a Unix-domain socket that does not block reports a full queue as EAGAIN, and not as
    // a connection in progress. It is kept apart from other errors so that a test can tell "full"
    // from "nobody there".
    return errno == EAGAIN ? 1 : -1;
}

// Empties a file that exists already. The file is closed when the function returns, so the caller
// can hand the path on at once.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Accepts a file dialog as its own button does (its accept is protected).
void acceptFileDialog(QFileDialog* dialog) {
    // Access goes by the type of the pointer and accept is virtual: the call through QDialog,
    // where accept is public, still runs the file dialog's own version, with its checks of the
    // chosen name.
    static_cast<QDialog*>(dialog)->accept();
}

} // namespace

// Qt Test runs the private slots in the order they stand here: initTestCase once, then init before
// each run of a test. A slot whose name ends in `_data` fills the table for its namesake, which
// then runs once for each row. A helper must therefore not be declared among these slots, or it
// would be run as a test.
class TestHost : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase();
    void init();

    void contentSize_data();
    void contentSize();
    void minimumWinsOverSmallContent();
    void mainWindowSetUp();
    void geometryKeptBetweenRuns();

    void registrationOrder();
    void registeredServices();

    void startLink_data();
    void startLink();
    void decode_data();
    void decode();
    void forwardReachesFirstInstance_data();
    void forwardReachesFirstInstance();
    void badMessagesDeliverNothing_data();
    void badMessagesDeliverNothing();
    void oversizedSenderIsCutOff();
    void forwardWithoutServerFails();
    void listenReplacesStaleSocket();
    void checkDoesNotBlock_data();
    void checkDoesNotBlock();
    void listenLeavesLiveServerAlone();
    void defaultNameIsInAPrivateFolder();
    void privateSocketFolder_data();
    void privateSocketFolder();
    void peerOfAnotherUserIsRefused();

    void pdfPages();
    void pdfClosedWhileItsProcessRuns_data();
    void pdfClosedWhileItsProcessRuns();
    void pdfRefusesGarbage_data();
    void pdfRefusesGarbage();
    void pdfHostilePagesStayWithinBudget_data();
    void pdfHostilePagesStayWithinBudget();

    void prepareImage_data();
    void prepareImage();
    void prepareImageRefuses_data();
    void prepareImageRefuses();
    void prepareImageBytesStaysInMemory();
    void workerKeepsTheEventLoopRunning();
    void workerHandsBackOnALaterTurn_data();
    void workerHandsBackOnALaterTurn();
    void privateFolderIsOwnerOnly();
    void imagePickerWaitsForItsDialog_data();
    void imagePickerWaitsForItsDialog();
    void filePickerWaitsForItsDialog_data();
    void filePickerWaitsForItsDialog();
    void savePanelOffersTheName();
    void openDialogsStartInTheUsersFolders_data();
    void openDialogsStartInTheUsersFolders();
    void dialogsGoOverAShownWindow();

    void mailto_data();
    void mailto();
    void shareText();
    void shareFileSave();
    void shareFileSaveFailureKeepsTheOldFile();
    void shareFileSaveOnAFullDisk_data();
    void shareFileSaveOnAFullDisk();
    void shareFileByMail_data();
    void shareFileByMail();
    void shareFileOpenFails();
    void shareNamesTheFileOnce_data();
    void shareNamesTheFileOnce();
    void shareSheetDoesNotWait_data();
    void shareSheetDoesNotWait();
    void shareSheetSavesWithoutWaiting();

    void secureStoreWithoutKeyring();
    void secureStoreRoundTrip();

  private:
    // One folder for the whole run: files stay in it from test to test, and several tests use the
    // same file name again. A test that lists a folder to see what was left in it makes a folder
    // of its own instead.
    QTemporaryDir scratch_;
};

void TestHost::initTestCase() {
    // Sends the standard writable locations to places meant for tests, so that a run does not
    // write among the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    // QSettings without arguments finds its store by these two names. With names of its own the
    // test can clear the store before each run without touching the settings of the real program.
    QCoreApplication::setOrganizationName(QStringLiteral("KwantelHostTest"));
    QCoreApplication::setApplicationName(QStringLiteral("KwantelHostTest"));
    QVERIFY(scratch_.isValid());
}

void TestHost::init() {
    // A window writes its geometry to the settings, and the next one takes its place from there.
    // Without a clean store mainWindowSetUp could find its window where an earlier test had left
    // it, and not in the centre.
    QSettings().clear();
}

// --- window -----------------------------------------------------------------

void TestHost::contentSize_data() {
    // The rows fit one rule: 40 less than the available width and height, and at most 1320 by 860.
    // The laptop gives 1280 - 40 = 1240 and 775 - 40 = 735. The large screen would give 1880 by
    // 1015 and is held to the maximum, which is also the size when no screen is known.
    QTest::addColumn<std::optional<QRect>>("available");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("large screen") << std::optional<QRect>(QRect(0, 25, 1920, 1055)) << QSize(1320, 860);
    QTest::newRow("laptop") << std::optional<QRect>(QRect(0, 25, 1280, 775)) << QSize(1240, 735);
    QTest::newRow("no screen") << std::optional<QRect>() << QSize(1320, 860);
    QTest::newRow("small screen") << std::optional<QRect>(QRect(0, 0, 1000, 700)) << QSize(960, 660);
}

void TestHost::contentSize() {
    QFETCH(std::optional<QRect>, available);
    QFETCH(QSize, expected);
    QCOMPARE(host::contentSize(available), expected);
}

void TestHost::minimumWinsOverSmallContent() {
    MainWindow window(nullptr);
    // The content size for this screen is 960 by 660, below the minimum of 1040 by 680. Qt does
    // not let a resize go under a widget's minimum size, so the window ends at the minimum in both
    // directions.
    window.resize(host::contentSize(QRect(0, 0, 1000, 700)));
    QCOMPARE(window.size(), QSize(1040, 680));
    QCOMPARE(window.minimumSize(), QSize(1040, 680));
}

void TestHost::mainWindowSetUp() {
    // Starts with a text that is not empty, so that the check for an empty title passes only when
    // the function given to the window really ran.
    QString titleWhileFilling = QStringLiteral("unset");
    QSize minimumWhileFilling;
    QWidget* content = nullptr;
    MainWindow window([&](QMainWindow& w) {
        titleWhileFilling = w.windowTitle();
        minimumWhileFilling = w.minimumSize();
        content = new QWidget;
        w.setCentralWidget(content);
    });
    // The content comes first, before the window is sized and named.
    QVERIFY(titleWhileFilling.isEmpty());
    // A QWidget has a minimum size of 0 by 0 until one is set, so this shows that the window's own
    // limits had not been applied yet.
    QCOMPARE(minimumWhileFilling, QSize(0, 0));
    QCOMPARE(window.centralWidget(), content);

    QCOMPARE(window.windowTitle(), QStringLiteral("Kwantel"));
    QCOMPARE(window.minimumSize(), QSize(1040, 680));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The fixed size is compared only on the screen that main sets up for the offscreen platform,
    // 1920 by 1080 with nothing taken off. On another screen only the computed size below is
    // checked.
    if (available == QRect(0, 0, 1920, 1080))
        QCOMPARE(window.size(), QSize(1320, 860));
    // Takes the larger value for width and height separately, as the window's minimum does: 960 by
    // 660 becomes 1040 by 680, while 1320 by 860 stays.
    const QSize expected = host::contentSize(available).expandedTo(QSize(1040, 680));
    QCOMPARE(window.size(), expected);
    QCOMPARE(window.pos(), centredPosition(available, expected));
    QVERIFY(QGuiApplication::quitOnLastWindowClosed());
}

void TestHost::geometryKeptBetweenRuns() {
    // Declared outside the block because it has to outlive the first window, which must be gone
    // before the second one is made.
    QPoint moved;
    {
        MainWindow first(nullptr);
        first.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first, testing::waitBudget()));
        // The offset moves the window away from the place it got by itself. Had the second window
        // merely been centred again, its position would differ from this one and the test would
        // fail.
        moved = first.pos() + QPoint(-37, -21);
        first.move(moved);
        // A window system may carry out a move later. Closing before the move has arrived could
        // store the old position.
        WAIT_COMPARE(first.pos(), moved);
        first.close();
    }
    QVERIFY(QSettings().contains(QStringLiteral("KwantelMainWindow/geometry")));
    MainWindow second(nullptr);
    QCOMPARE(second.pos(), moved);
    // The first window was moved but never resized, so the second must have the ordinary size for
    // this screen.
    QCOMPARE(second.size(), host::contentSize(QGuiApplication::primaryScreen()->availableGeometry())
                                .expandedTo(QSize(1040, 680)));
}

// --- registration -----------------------------------------------------------

void TestHost::registrationOrder() {
    // The list is compared as a whole, order included: a service that is added, dropped or moved
    // in registerPlugins needs the same change here.
    platform::Registry registry;
    registerPlugins(registry);
    const QStringList expected = {
        QStringLiteral("AppLinks"),    QStringLiteral("DeviceInfo"),           QStringLiteral("FilePicker"),
        QStringLiteral("FilePanels"),  QStringLiteral("SecureStore"),          QStringLiteral("GoogleSignIn"),
        QStringLiteral("PackageInfo"), QStringLiteral("PdfRasterizer"),        QStringLiteral("ShareSheet"),
        QStringLiteral("AppleSignIn"), QStringLiteral("UrlLauncher"),          QStringLiteral("Clipboard"),
        QStringLiteral("ImagePicker"), QStringLiteral("PasskeyAuthenticator"),
    };
    QCOMPARE(registry.order(), expected);
}

void TestHost::registeredServices() {
    platform::Registry registry;
    registerPlugins(registry);
    // The two sign-in services and the passkeys are registered although the desktop does not offer
    // them: code that needs one can get it from the registry and ask whether it is available.
    QVERIFY(!registry.googleSignIn().available());
    QVERIFY(!registry.appleSignIn().available());
    QVERIFY(!registry.passkeyAuthenticator().available());
    QCOMPARE(registry.packageInfo().appName(), QStringLiteral("Kwantel"));
    QCOMPARE(registry.packageInfo().version(), QStringLiteral(KWANTEL_VERSION));
    QCOMPARE(registry.deviceInfo().model(), QSysInfo::prettyProductName());
    QCOMPARE(registry.deviceInfo().systemVersion(), QSysInfo::kernelVersion());
    // A cast of a pointer gives null when the object is of another class. That checks which
    // implementation stands behind the interface without calling it, so no keyring is asked and no
    // drawing process started.
    QVERIFY(dynamic_cast<KeyringStore*>(&registry.secureStore()));
    QVERIFY(dynamic_cast<PdfPages*>(&registry.pdfRasterizer()));
    registry.clipboard().setText(QStringLiteral("NL91 ABNA 0417 1643 00"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("NL91 ABNA 0417 1643 00"));
    // A relative address has no scheme, so nothing could open it. The launcher has to say so with
    // false, and the test opens no browser on the way.
    QVERIFY(!registry.urlLauncher().open(QUrl(QStringLiteral("relative/path")),
                                         platform::UrlLauncher::Mode::inAppBrowser));
}

// --- one program per user ---------------------------------------------------

void TestHost::startLink_data() {
    // The first argument is the program itself, as in argv. An empty expected text means that no
    // link is found.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    const QString program = QStringLiteral("/usr/bin/kwantel");
    QTest::newRow("nothing") << QStringList{program} << QString();
    QTest::newRow("scheme link") << QStringList{program, QStringLiteral("kwantel://invite/abc?x=1")}
                                 << QStringLiteral("kwantel://invite/abc?x=1");
    QTest::newRow("web link") << QStringList{program,
                                             QStringLiteral("https://app.kwantel.example/verify?t=1")}
                              << QStringLiteral("https://app.kwantel.example/verify?t=1");
    // An argument that is no link is passed over and the search goes on; it stops at the first
    // link, so the second one is dropped.
    QTest::newRow("first link wins") << QStringList{program, QStringLiteral("--verbose"),
                                                    QStringLiteral("kwantel://a"),
                                                    QStringLiteral("kwantel://b")}
                                     << QStringLiteral("kwantel://a");
    QTest::newRow("other scheme") << QStringList{program, QStringLiteral("file:///etc/passwd")} << QString();
    // This parses as an https address with an empty host. The scheme alone is not enough for a web
    // link.
    QTest::newRow("web without host") << QStringList{program, QStringLiteral("https:///x")} << QString();
    // The same text that counts as a link further on is ignored in first place, because there it
    // is the name the program was started by.
    QTest::newRow("program name is no link") << QStringList{QStringLiteral("kwantel://a")} << QString();
}

void TestHost::startLink() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    const std::optional<QUrl> link = SingleInstance::startLink(arguments);
    // Checked before the value, so that a missing link fails here and is never dereferenced below.
    QCOMPARE(link.has_value(), !expected.isEmpty());
    if (link)
        QCOMPARE(*link, QUrl(expected));
}

void TestHost::decode_data() {
    // A message is one line closed by a line feed: either a link, or nothing before the line feed,
    // which only asks to show the window. In a valid row an empty `link` stands for that second
    // kind.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("link");
    QTest::newRow("show") << QByteArray("\n") << true << QString();
    QTest::newRow("link") << QByteArray("kwantel://open/x?id=4\n") << true
                          << QStringLiteral("kwantel://open/x?id=4");
    // The space and the accented letter have to survive encode and decode together. The result is
    // compared as a QUrl, so the row does not depend on how the bytes look in between.
    QTest::newRow("round trip") << SingleInstance::encode(QUrl(QStringLiteral("https://h.example/a b?q=é")))
                                << true << QStringLiteral("https://h.example/a b?q=é");
    QTest::newRow("empty") << QByteArray() << false << QString();
    // Without the line end the message may have been cut off on the way, so it is not taken, even
    // though the link in it looks whole.
    QTest::newRow("no line end") << QByteArray("kwantel://a") << false << QString();
    QTest::newRow("two lines") << QByteArray("kwantel://a\nkwantel://b\n") << false << QString();
    QTest::newRow("carriage return") << QByteArray("kwantel://a\r\n") << false << QString();
    QTest::newRow("other scheme") << QByteArray("javascript:alert(1)\n") << false << QString();
    QTest::newRow("words") << QByteArray("hello there\n") << false << QString();
    // The length is given by hand: 11 bytes of link, the control byte and the line feed make 13.
    QTest::newRow("control bytes") << QByteArray("kwantel://a\x01\n", 13) << false << QString();
    // The part before the filler is 12 bytes long, so 4096 - 12 letters make a link of exactly
    // 4096 bytes, with the line feed not counted. The next row has one letter more and must be
    // refused: the two rows pin the limit from both sides.
    QTest::newRow("longest") << QByteArray("kwantel://a/" + QByteArray(4096 - 12, 'x') + "\n") << true
                             << QStringLiteral("kwantel://a/") + QString(4096 - 12, QLatin1Char('x'));
    QTest::newRow("too long") << QByteArray("kwantel://a/" + QByteArray(4097 - 12, 'x') + "\n") << false
                              << QString();
}

void TestHost::decode() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(QString, link);
    const auto message = SingleInstance::decode(bytes);
    QCOMPARE(message.has_value(), valid);
    if (!message)
        return;
    // A message without a link is valid too, so whether there is a message and whether it has a
    // link are two separate checks.
    QCOMPARE(message->link.has_value(), !link.isEmpty());
    if (message->link)
        QCOMPARE(*message->link, QUrl(link));
}

void TestHost::forwardReachesFirstInstance_data() {
    QTest::addColumn<QString>("link");
    QTest::newRow("with a link") << QStringLiteral("kwantel://invite/7f3a?org=12");
    QTest::newRow("just show") << QString();
}

void TestHost::forwardReachesFirstInstance() {
    QFETCH(QString, link);
    const QString name = uniqueServerName();
    SingleInstance first(name);
    // The first program must listen before the second starts. Otherwise the second would find
    // nobody and take the name itself.
    QVERIFY(first.listen());
    QSignalSpy links(&first, &SingleInstance::linkReceived);
    QSignalSpy shows(&first, &SingleInstance::activationRequested);

    SingleInstance second(name);
    // Making an instance does not claim the name yet; that takes listen, or a start that finds
    // nobody.
    QVERIFY(!second.isListening());
    const std::optional<QUrl> sent = link.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl(link));
    QVERIFY(handOver(second, sent));
    // The wait is for the show signal, which comes with a link and without one. The links are
    // compared after it without a wait of their own, so a link has to be delivered by the time the
    // show has been seen.
    WAIT_COMPARE(shows.size(), 1);
    QCOMPARE(links.size(), link.isEmpty() ? 0 : 1);
    if (!link.isEmpty())
        QCOMPARE(links.at(0).at(0).toUrl(), QUrl(link));
}

void TestHost::badMessagesDeliverNothing_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("words") << QByteArray("open the door please\n");
    QTest::newRow("other scheme") << QByteArray("file:///home/someone/.ssh/id_rsa\n");
    // 20,012 bytes before the line end, far over the 4096 that decode takes. This one may be
    // refused while it is still being sent.
    QTest::newRow("oversized") << QByteArray("kwantel://a/" + QByteArray(20000, 'x') + "\n");
    QTest::newRow("two lines") << QByteArray("kwantel://a\nkwantel://b\n");
    QTest::newRow("no line end") << QByteArray("kwantel://a");
    // The length is given because the first byte is zero: without it the text would end there and
    // the row would send nothing.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe\n", 4);
}

void TestHost::badMessagesDeliverNothing() {
    QFETCH(QByteArray, bytes);
    const QString name = uniqueServerName();
    SingleInstance first(name);
    QVERIFY(first.listen());
    QSignalSpy links(&first, &SingleInstance::linkReceived);
    QSignalSpy shows(&first, &SingleInstance::activationRequested);

    // A bare socket in place of a second SingleInstance: start would send only what encode makes,
    // and these bytes have to arrive as they are.
    QLocalSocket raw;
    raw.connectToServer(name);
    QVERIFY(raw.waitForConnected(2000));
    raw.write(bytes);
    // The other side may hang up before it has read everything, as with the oversized row. A
    // failed write is therefore fine as long as the connection has ended with it.
    QVERIFY(raw.waitForBytesWritten(2000) || raw.state() != QLocalSocket::ConnectedState);
    // Closing is part of the test: for the row without a line end, the end of the connection is
    // what tells the program that no more will come.
    raw.disconnectFromServer();
    // Waiting on a socket that is already disconnected would only give a warning and false.
    if (raw.state() != QLocalSocket::UnconnectedState)
        raw.waitForDisconnected(2000);

    // A good message afterwards is the only thing that arrives.
    const QUrl good(QStringLiteral("kwantel://after"));
    QVERIFY(handOver(name, good));
    // The spies have counted since before the bad message, so the exact numbers matter here: they
    // say that it delivered neither a show nor a link.
    WAIT_COMPARE(shows.size(), 1);
    QCOMPARE(links.size(), 1);
    QCOMPARE(links.at(0).at(0).toUrl(), good);
}

void TestHost::oversizedSenderIsCutOff() {
    const QString name = uniqueServerName();
    SingleInstance first(name);
    // Its wait for slow senders outlasts the test: only the size can end it.
    first.readTimeout = std::chrono::minutes(10);
    QVERIFY(first.listen());
    QLocalSocket raw;
    raw.connectToServer(name);
    QVERIFY(raw.waitForConnected(2000));
    // 65,536 bytes without a line end, sixteen times the longest link. This side never closes the
    // connection, so when it ends, the other side has ended it.
    raw.write(QByteArray(64 * 1024, 'x'));
    // The first program hangs up as soon as the message cannot be valid.
    // (Bounded only so that a program that waits fails the test instead of hanging it.)
    WAIT_COMPARE(raw.state(), QLocalSocket::UnconnectedState);
}

void TestHost::forwardWithoutServerFails() {
    SingleInstance alone(uniqueServerName());
    // Nobody at the name decides at once, not through the check's cap.
    alone.checkCap = std::chrono::minutes(10);
    // With the cap at ten minutes a check that relied on it would not have answered in time.
    // handOver gives false for that as well, which is why the next check is needed: the instance
    // listens only if the start did decide.
    QVERIFY(!handOver(alone, QUrl(QStringLiteral("kwantel://x"))));
    // Alone, the start listens in its place.
    QVERIFY(alone.isListening());
}

void TestHost::listenReplacesStaleSocket() {
    const QString name = uniqueServerName();
    // Qt puts a local server whose name has no folder into the temporary folder. The dead socket
    // must lie at exactly that path, or listen would never meet it.
    const QString path = QDir::tempPath() + QLatin1Char('/') + name;
    QVERIFY(makeStaleSocket(path));
    QVERIFY(QFileInfo::exists(path));

    SingleInstance first(name);
    // Calls listen directly, without the check that start makes first: clearing away the dead
    // socket is listen's own task. The hand-over below shows that the new socket can be reached.
    QVERIFY(first.listen());
    QSignalSpy links(&first, &SingleInstance::linkReceived);
    QVERIFY(handOver(name, QUrl(QStringLiteral("kwantel://stale"))));
    WAIT_COMPARE(links.size(), 1);
}

void TestHost::checkDoesNotBlock_data() {
    // A stale socket refuses the connection, so the start becomes the first program. The other two
    // have a living program behind the name: the link counts as handed over once it has been sent,
    // even though that program has not read it yet.
    QTest::addColumn<QString>("peer");    // what has the name: "stale", "silent", "full"
    QTest::addColumn<bool>("handedOver"); // the outcome
    QTest::newRow("socket left behind") << QStringLiteral("stale") << false;
    QTest::newRow("program that does not answer") << QStringLiteral("silent") << true;
    QTest::newRow("program with a full queue") << QStringLiteral("full") << true;
}

void TestHost::checkDoesNotBlock() {
    QFETCH(QString, peer);
    QFETCH(bool, handedOver);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    // An absolute path is used as the name, so the plain sockets and SingleInstance meet at the
    // same file. It is kept short because a socket path may only have around a hundred bytes.
    const QString name = temp.filePath(QStringLiteral("s"));
    // -1 means not opened. The guard below closes only what was opened, and does so on an early
    // return too, since a failed check leaves the function at once.
    int program = -1;
    int filler = -1;
    const auto closeAll = qScopeGuard([&] {
        if (program >= 0)
            ::close(program);
        if (filler >= 0)
            ::close(filler);
    });
    if (peer == QLatin1String("stale")) {
        QVERIFY(makeStaleSocket(name));
    } else {
        // On Linux a queue of 0 still holds one connection. The silent row leaves that place free
        // for the start; the full row fills it first with `filler`.
        program = silentProgram(name, 0);
        QVERIFY(program >= 0);
        if (peer == QLatin1String("full")) {
            // The one place in the queue is taken: the next start must wait.
            QCOMPARE(connectRaw(name, &filler), 0);
            // The attempt is only made to prove that the queue is full. It leaves an open socket
            // even though it was refused, so it is closed again here.
            int refused = -1;
            QCOMPARE(connectRaw(name, &refused), 1);
            ::close(refused);
        }
    }

    SingleInstance second(name);
    // What the peer does decides here, however long the test takes: the cap
    // is for a peer that never does anything.
    second.checkCap = std::chrono::minutes(10);
    QSignalSpy decided(&second, &SingleInstance::decided);
    const QUrl link(QStringLiteral("kwantel://open/42"));
    second.start(link);
    // The event loop runs on while the check is under way: a window shown
    // from here is painted whatever the peer does.
    bool reached = false;
    // Keeps how many answers there were when the timer ran, -1 until then. The number is looked at
    // later, because by then the check may have gone on.
    int decidedWhenReached = -1;
    // A timer of zero fires on the next turn of the event loop. If start blocked, or waited in a
    // loop of its own, this would show.
    QTimer::singleShot(0, this, [&] {
        reached = true;
        decidedWhenReached = int(decided.size());
    });
    // No answer may come from inside start itself: the caller has to get a chance to connect to
    // the signal or show its window first.
    QCOMPARE(decided.size(), 0);
    WAIT_VERIFY(reached);
    // Only here is the order certain: nobody has made room in the queue yet, so the check cannot
    // have ended. With the other peers the answer may come before or after the timer, and both are
    // right.
    if (peer == QLatin1String("full")) {
        QCOMPARE(decidedWhenReached, 0);
        // The program takes the first connection; the waiting start gets in.
        const int first = ::accept(program, nullptr, nullptr);
        // Taking the filler's connection frees the one place in the queue. The accept returns at
        // once, as that connection was already waiting.
        QVERIFY(first >= 0);
        ::close(first);
    }
    WAIT_COMPARE(decided.size(), 1);
    QCOMPARE(decided.at(0).at(0).toBool(), handedOver);
    // Both outcomes in one line: a start that handed its link over must not hold the name, and one
    // that found nobody must.
    QCOMPARE(second.isListening(), !handedOver);
    if (handedOver) {
        // The program, once it takes the connection, finds the link.
        const int connection = ::accept(program, nullptr, nullptr);
        // The filler, if there was one, was taken earlier, so this is the connection of the start
        // under test.
        QVERIFY(connection >= 0);
        char buffer[256] = {};
        const ssize_t got = ::read(connection, buffer, sizeof(buffer));
        ::close(connection);
        // A failed read gives -1, which QByteArray would understand as "up to the first zero".
        // With 0 in its place the array is empty and the comparison fails as it should.
        QCOMPARE(QByteArray(buffer, int(std::max<ssize_t>(got, 0))), SingleInstance::encode(link));
    } else {
        // The socket left behind was taken over: the next start reaches us.
        QSignalSpy links(&second, &SingleInstance::linkReceived);
        QVERIFY(handOver(name, QUrl(QStringLiteral("kwantel://after"))));
        WAIT_COMPARE(links.size(), 1);
    }
}

void TestHost::listenLeavesLiveServerAlone() {
    const QString name = uniqueServerName();
    SingleInstance first(name);
    QVERIFY(first.listen());
    QSignalSpy links(&first, &SingleInstance::linkReceived);

    SingleInstance intruder(name);
    // The counterpart of listenReplacesStaleSocket: the file at the name looks the same in both
    // cases, but here somebody answers. Listen has to fail and leave the file in place; if it
    // removed the file, the first program would run on with a name that nobody can reach, and the
    // hand-over below would fail.
    QVERIFY(!intruder.listen());
    QVERIFY(!intruder.isListening());
    QVERIFY(handOver(name, QUrl(QStringLiteral("kwantel://still-first"))));
    WAIT_COMPARE(links.size(), 1);
}

namespace {
// The six permission bits of the group and of the others. A folder is private when none of them is
// set, whatever its owner may do.
const QFile::Permissions kOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                   QFile::WriteOther | QFile::ExeOther;
} // namespace

void TestHost::defaultNameIsInAPrivateFolder() {
    // Another user must not be able to take the name first: it lies in a
    // folder of ours that nobody else can enter.
    const QString name = SingleInstance::defaultServerName();
    QVERIFY2(QDir::isAbsolutePath(name), qPrintable(name));
    // The name is the path of the socket itself; what has to be private is the folder around it.
    const QFileInfo folder(QFileInfo(name).absolutePath());
    QVERIFY(folder.isDir());
    // isDir follows links, so a link to a folder would pass the check above. This one tells the
    // two apart.
    QVERIFY(!folder.isSymLink());
    QCOMPARE(folder.ownerId(), uint(::geteuid()));
    QCOMPARE(folder.permissions() & kOthers, QFile::Permissions());
    // Asked again, the name must be the same: a second start finds the first one only if both work
    // out the same path.
    QCOMPARE(SingleInstance::defaultServerName(), name);
}

void TestHost::privateSocketFolder_data() {
    // Read a row from left to right: the runtime folder is taken when it is closed to others,
    // otherwise a folder of our own in the temporary folder. If something unfit already stands at
    // that place the answer is none, and no third place is tried.
    QTest::addColumn<QString>("runtime");  // "open", "closed" or "" (none)
    QTest::addColumn<QString>("own");      // what has our name in the temporary folder already
    QTest::addColumn<QString>("expected"); // "runtime", "own" or "" (none)
    QTest::newRow("closed runtime folder") << "closed"
                                           << ""
                                           << "runtime";
    QTest::newRow("runtime folder open to others") << "open"
                                                   << ""
                                                   << "own";
    QTest::newRow("no runtime folder") << ""
                                       << ""
                                       << "own";
    QTest::newRow("ours from an earlier start") << ""
                                                << "closed"
                                                << "own";
    QTest::newRow("ours but open to others") << ""
                                             << "open"
                                             << "";
    QTest::newRow("a link in its place") << ""
                                         << "link"
                                         << "";
    QTest::newRow("a file in its place") << ""
                                         << "file"
                                         << "";
}

void TestHost::privateSocketFolder() {
    QFETCH(QString, runtime);
    QFETCH(QString, own);
    QFETCH(QString, expected);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    // QTemporaryDir makes its folder for the owner alone. It is opened here, so that the folders
    // below have to be private by themselves and are not covered by the one around them.
    QFile::setPermissions(temp.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                           QFile::ExeGroup);
    const QFile::Permissions closed = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QString runtimeDir;
    if (!runtime.isEmpty()) {
        runtimeDir = temp.filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkdir(runtimeDir));
        // "Open" is the closed set with a single bit added, the right of others to enter. One bit
        // is enough for the folder to be refused.
        QFile::setPermissions(runtimeDir,
                              runtime == QLatin1String("closed") ? closed : closed | QFile::ExeOther);
    }
    const QString tempDir = temp.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkdir(tempDir));
    // The folder has the user's number in its name, for instance kwantel-1000, so that two users
    // who share a temporary folder do not meet in it.
    const QString ownPath = tempDir + QStringLiteral("/kwantel-") + QString::number(::geteuid());
    if (own == QLatin1String("closed") || own == QLatin1String("open")) {
        QVERIFY(QDir().mkdir(ownPath));
        QFile::setPermissions(ownPath, own == QLatin1String("closed") ? closed : closed | QFile::WriteOther);
    } else if (own == QLatin1String("link")) {
        // The link leads to a folder that would pass by itself, ours and closed. If the row gives
        // none, it is because of the link and not because of its target.
        QVERIFY(QDir().mkdir(temp.filePath(QStringLiteral("elsewhere"))));
        QFile::setPermissions(temp.filePath(QStringLiteral("elsewhere")), closed);
        QVERIFY(QFile::link(temp.filePath(QStringLiteral("elsewhere")), ownPath));
    } else if (own == QLatin1String("file")) {
        QFile f(ownPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Both folders are passed in, so the test decides what lies there and the real folders of the
    // user play no part.
    const std::optional<QString> folder = SingleInstance::privateFolder(runtimeDir, tempDir);
    if (expected.isEmpty()) {
        QVERIFY(!folder);
        return;
    }
    QVERIFY(folder);
    QCOMPARE(*folder, expected == QLatin1String("runtime") ? runtimeDir : ownPath);
    QCOMPARE(QFileInfo(*folder).permissions() & kOthers, QFile::Permissions());
}

void TestHost::peerOfAnotherUserIsRefused() {
    if (::geteuid() != 0)
        QSKIP("needs to start a process as another user");
    // A folder and a socket that another user can reach, so that only the
    // check of the peer stands between them and the program.
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    // Others may pass through the folder but not list it, which is enough to reach a socket whose
    // path they know.
    QFile::setPermissions(temp.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ExeGroup | QFile::ExeOther);
    const QString name = temp.filePath(QStringLiteral("s"));
    SingleInstance first(name);
    QVERIFY(first.listen());
    // On Linux connecting to a socket file needs the right to write to it. Without this the child
    // would already fail at connect, and the check of the peer would never be reached.
    QVERIFY(::chmod(QFile::encodeName(name).constData(), 0777) == 0);
    QSignalSpy links(&first, &SingleInstance::linkReceived);
    QSignalSpy shows(&first, &SingleInstance::activationRequested);

    // Worked out before the fork, so that the child has only system calls and a copy of memory
    // left to do.
    const QByteArray path = QFile::encodeName(name);
    // The child leaves through _exit on each of its paths. A return would run the rest of the
    // tests a second time, and the destructors would remove the folder that the parent still uses.
    const pid_t child = ::fork();
    if (child == 0) {
        // As "nobody": connect and hand over a link.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        // Each step has an exit status of its own, 2 to 4, so a failed run tells how far the child
        // came.
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            ::_exit(3);
        const char message[] = "kwantel://reset-password#token=stolen\n";
        // One byte less than the array, because the closing zero of the text is not part of the
        // message.
        if (::write(fd, message, sizeof(message) - 1) != ssize_t(sizeof(message) - 1))
            ::_exit(4);
        ::close(fd);
        ::_exit(0);
    }
    QVERIFY(child > 0);
    int status = -1;
    // The event loop stands still during this wait, and the child does not need it: its connection
    // goes into the queue and the short message into the socket's buffer. The program deals with
    // both later, while handOver turns the loop.
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    // Status 0 says that the child did connect and wrote its whole message. Without this check the
    // test would also pass when nothing had been sent.
    QCOMPARE(WEXITSTATUS(status), 0);

    // A message of this user afterwards is the only thing that arrives.
    const QUrl good(QStringLiteral("kwantel://mine"));
    QVERIFY(handOver(name, good));
    WAIT_COMPARE(shows.size(), 1);
    QCOMPARE(links.size(), 1);
    QCOMPARE(links.at(0).at(0).toUrl(), good);
}

// --- PDF pages ----------------------------------------------------------------

namespace {
// The answers of one PDF document, gathered.
struct PdfAnswers {
    // Empty until the document has been opened, so it says whether the answer came and holds the
    // page sizes too.
    std::optional<QList<QSizeF>> opened;
    bool failed = false;
    QMap<int, QImage> ready;
    QSet<int> pageFailed;
    // The connections hold a pointer to this object, so it must stay where it is: a copy would
    // receive nothing. Make it before the event loop turns again after `open`, or the first
    // answers are missed.
    explicit PdfAnswers(platform::PdfDocument* pdf) {
        QObject::connect(pdf, &platform::PdfDocument::opened, pdf,
                         [this](const QList<QSizeF>& s) { opened = s; });
        QObject::connect(pdf, &platform::PdfDocument::failed, pdf, [this] { failed = true; });
        QObject::connect(pdf, &platform::PdfDocument::pageReady, pdf,
                         [this](int page, const QImage& image) { ready.insert(page, image); });
        QObject::connect(pdf, &platform::PdfDocument::pageFailed, pdf,
                         [this](int page) { pageFailed.insert(page); });
    }
    // A failure is an answer too. A wait for it ends at once when a page fails, and the check that
    // follows says what was wrong, where a wait for the image alone would run out its time.
    bool answered(int page) const { return ready.contains(page) || pageFailed.contains(page); }
};

// Gives the path back, so that a call can stand inside `pages.open`. It does not report a failed
// write; that shows in what the document answers.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return file.fileName();
}

// The longest the GUI thread went without turning its event loop, measured
// by a timer that fires every 10 ms while the test waits.
struct Responsiveness {
    // It must be made on the GUI thread, as the timer fires in the event loop of the thread it
    // lives on. A gap counts once the next tick has come: if the loop stands still for 400 ms, the
    // tick after it records about 400.
    QTimer ticks;
    QElapsedTimer clock;
    qint64 longest = 0;
    Responsiveness() {
        clock.start();
        ticks.setInterval(10);
        QObject::connect(&ticks, &QTimer::timeout, [this] { longest = std::max(longest, clock.restart()); });
        ticks.start();
    }
};
} // namespace

void TestHost::pdfPages() {
    // The pages are drawn by a helper program in a process of its own; the build passes its path
    // in this macro.
    PdfPages pages(QStringLiteral(KWANTEL_PDF_HELPER));
    const QString path = writeFile(scratch_, QStringLiteral("two.pdf"), testing::twoPagePdf());
    std::unique_ptr<platform::PdfDocument> pdf = pages.open(path);
    PdfAnswers answers(pdf.get());
    WAIT_VERIFY(answers.opened);
    QCOMPARE(answers.opened->size(), 2);
    // The width of an A4 page in points. A difference below one point is allowed for rounding on
    // the way.
    QVERIFY(qAbs(answers.opened->at(0).width() - 595) < 1);
    // Pages count from 0, so 1 is the second of the two pages and 7 does not exist. Both are asked
    // for in one go, to show that the missing one does not take the other with it.
    pdf->setQueue({{1, QSize(300, 424)}, {7, QSize(300, 424)}});
    WAIT_VERIFY(answers.answered(1) && answers.answered(7));
    const QImage image = answers.ready.value(1);
    QCOMPARE(image.size(), QSize(300, 424));
    // A point near the corner, where nothing is printed: the paper has to be white, not
    // transparent or black.
    QCOMPARE(image.pixelColor(2, 2), QColor(Qt::white));
    // A page the document does not have fails alone.
    QVERIFY(answers.pageFailed.contains(7));
    QVERIFY(!answers.failed);
}

void TestHost::pdfClosedWhileItsProcessRuns_data() {
    QTest::addColumn<bool>("drawing");
    QTest::newRow("between pages") << false;
    QTest::newRow("drawing a page") << true;
}

// A document closed while its drawing process runs (the viewer left) ends
// that process without a warning and without waiting for it: the process
// is still ending when the document has gone, and goes once it has.
void TestHost::pdfClosedWhileItsProcessRuns() {
    QFETCH(bool, drawing);
    // QProcess warns when it is destroyed while its program still runs. With this such a warning
    // fails the test, where otherwise it would only stand in the log.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QProcess")));
    PdfPages pages(QStringLiteral(KWANTEL_PDF_HELPER));
    // The fan-out document keeps its process busy on page 1, so the close below falls in the
    // middle of drawing. The plain one has nothing to do between pages.
    const QByteArray bytes = drawing ? testing::hostilePdf(testing::Hostile::fanOut) : testing::twoPagePdf();
    std::unique_ptr<platform::PdfDocument> pdf =
        pages.open(writeFile(scratch_, QStringLiteral("left.pdf"), bytes));
    PdfAnswers answers(pdf.get());
    WAIT_VERIFY(answers.opened);
    if (drawing)
        pdf->setQueue({{1, QSize(300, 424)}});
    // Processes of earlier documents may still be ending, so the count is compared with what it
    // was just before.
    const int before = PdfPages::processesEnding();
    pdf.reset();
    // No event loop has turned since the reset. A count that is one higher shows that the process
    // was left to end by itself; if the reset had waited for it, the number would be the old one.
    QCOMPARE(PdfPages::processesEnding(), before + 1);
    WAIT_COMPARE(PdfPages::processesEnding(), 0);
}

void TestHost::pdfRefusesGarbage_data() {
    // The four kinds go wrong at different depths: no bytes, no PDF at all, a real PDF that stops
    // after 200 bytes, and one whose page tree leads back into itself.
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("this is no PDF at all");
    QTest::newRow("cut short") << testing::twoPagePdf().left(200);
    QTest::newRow("page tree cycle") << testing::hostilePdf(testing::Hostile::pageTreeCycle);
}

void TestHost::pdfRefusesGarbage() {
    QFETCH(QByteArray, bytes);
    PdfPages pages(QStringLiteral(KWANTEL_PDF_HELPER));
    std::unique_ptr<platform::PdfDocument> pdf =
        pages.open(writeFile(scratch_, QStringLiteral("bad.pdf"), bytes));
    PdfAnswers answers(pdf.get());
    // Asked before the document has answered: the queue has to be taken at this point as well,
    // because a viewer may ask early.
    pdf->setQueue({{0, QSize(100, 141)}});
    // Either it cannot be read at all, or it has no page to show.
    WAIT_VERIFY(answers.failed || answers.answered(0));
    // The wait also ends when page 0 comes back as an image. That would be the wrong answer here,
    // so this check leaves only the two kinds of failure.
    QVERIFY(answers.failed || answers.pageFailed.contains(0));
}

void TestHost::pdfHostilePagesStayWithinBudget_data() {
    // The enum travels through the table as a plain int and is turned back where the document is
    // made.
    QTest::addColumn<int>("kind");
    QTest::newRow("fan-out of forms") << int(testing::Hostile::fanOut);
    QTest::newRow("form that draws itself") << int(testing::Hostile::selfDrawingForm);
}

void TestHost::pdfHostilePagesStayWithinBudget() {
    QFETCH(int, kind);
    PdfPages pages(QStringLiteral(KWANTEL_PDF_HELPER));
    // Long enough for an ordinary page, and short enough that the test does not take long to give
    // up the hostile one.
    pages.pageBudget = std::chrono::milliseconds(1500);
    const QString path =
        writeFile(scratch_, QStringLiteral("hostile.pdf"), testing::hostilePdf(testing::Hostile(kind)));
    // Made before the document is opened, so that opening is measured as well as drawing.
    Responsiveness gui;
    std::unique_ptr<platform::PdfDocument> pdf = pages.open(path);
    PdfAnswers answers(pdf.get());
    WAIT_VERIFY(answers.opened || answers.failed);
    QVERIFY(answers.opened);
    QCOMPARE(answers.opened->size(), 3);
    pdf->setQueue({{0, QSize(300, 424)}, {1, QSize(300, 424)}, {2, QSize(300, 424)}});
    WAIT_VERIFY(answers.answered(0) && answers.answered(1) && answers.answered(2));
    // The hostile page is given up; the pages around it show.
    QVERIFY(answers.pageFailed.contains(1));
    QVERIFY(answers.ready.contains(0));
    QVERIFY(answers.ready.contains(2));
    // The last page comes after the hostile one. A blue point in its drawing shows that its real
    // content was drawn, and not just an empty sheet of the right size.
    QCOMPARE(answers.ready.value(2).pixelColor(100, 320), QColor(0, 0, 255));
    // And the window went on painting all along.
    QVERIFY2(gui.longest < 1000, qPrintable(QString::number(gui.longest)));
}

// --- images -------------------------------------------------------------------

void TestHost::prepareImage_data() {
    // Only the width is limited and the height follows: 3000 by 1500 at a maximum of 2200 gives
    // 1500 * 2200 / 3000 = 1100. A picture at or under the maximum keeps its size and is never
    // enlarged.
    QTest::addColumn<QSize>("source");
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("wide photo") << QSize(3000, 1500) << false << 2200 << QSize(2200, 1100);
    QTest::newRow("small stays") << QSize(800, 600) << false << 2200 << QSize(800, 600);
    QTest::newRow("exact width") << QSize(2200, 100) << false << 2200 << QSize(2200, 100);
    QTest::newRow("transparent") << QSize(400, 400) << true << 200 << QSize(200, 200);
}

void TestHost::prepareImage() {
    QFETCH(QSize, source);
    QFETCH(bool, transparent);
    QFETCH(int, maxWidth);
    QFETCH(QSize, expected);
    QImage image(source, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(transparent ? QColor(0, 0, 0, 0) : QColor(20, 120, 90));
    const QString path = scratch_.filePath(QStringLiteral("receipt.png"));
    QVERIFY(image.save(path));

    QTemporaryDir out;
    const platform::PickedFile picked = host::prepareImage(path, maxWidth, 85, out.path());
    // The name keeps its first part and gets the ending of what it now is, a JPEG, whatever the
    // source was called.
    QCOMPARE(picked.name, QStringLiteral("receipt.jpg"));
    QVERIFY(picked.path.startsWith(out.path() + QLatin1Char('/')));
    QCOMPARE(picked.size, QFileInfo(picked.path).size());
    QImageReader reader(picked.path);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage written = reader.read();
    QCOMPARE(written.size(), expected);
    // JPEG knows no transparency, and a transparent black pixel with its alpha simply dropped
    // would come out black. The middle of the picture is checked, with some room below 255 because
    // JPEG does not keep values exactly.
    if (transparent)
        QVERIFY(qGray(written.pixel(100, 100)) > 240); // transparent parts turn white
    // The prepared copy may show something private, so nobody but the owner may read it.
    QCOMPARE(QFileInfo(picked.path).permissions() & (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());
}

// An identity photo: the JPEG comes back in memory, and no file is written
// beside the source.
void TestHost::prepareImageBytesStaysInMemory() {
    // A folder for this test alone: the list of files at the end is exact, which it could not be
    // in the shared folder.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("passport.png"));
    QImage image(QSize(3000, 1500), QImage::Format_RGB32);
    image.fill(QColor(20, 120, 90));
    QVERIFY(image.save(path));
    const QByteArray bytes = host::prepareImageBytes(path, 2200, 85);
    // The three bytes that a JPEG starts with.
    QVERIFY(bytes.startsWith("\xFF\xD8\xFF"));
    QCOMPARE(QImage::fromData(bytes, "JPEG").size(), QSize(2200, 1100));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("passport.png")});
    QVERIFY_THROWS_EXCEPTION(Failure,
                             host::prepareImageBytes(folder.filePath(QStringLiteral("none.png")), 2200, 85));
}

void TestHost::prepareImageRefuses_data() {
    // `kind` says what the test puts into the file. For "missing" it writes nothing, so the path
    // leads nowhere.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    const QString unreadable = QStringLiteral("Exception: The image could not be read");
    QTest::newRow("missing") << QStringLiteral("missing") << unreadable;
    QTest::newRow("not an image") << QStringLiteral("text")
                                  << QStringLiteral("Exception: Choose a PNG or JPEG image");
    QTest::newRow("svg named .png") << QStringLiteral("svg")
                                    << QStringLiteral("Exception: Choose a PNG or JPEG image");
    QTest::newRow("png cut short") << QStringLiteral("cut") << unreadable;
    QTest::newRow("huge dimensions") << QStringLiteral("wide")
                                     << QStringLiteral("Exception: The image is too large");
    QTest::newRow("over 50 MB") << QStringLiteral("huge")
                                << QStringLiteral("Exception: The image is larger than 50 MB");
}

void TestHost::prepareImageRefuses() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    // The messages are in the language of the program, and the table has them in English. The
    // guard sets Dutch again on each way out; a later test compares a Dutch message.
    l10n::appLanguage().set(AppLanguage::en);
    const auto dutchAgain = qScopeGuard([] { l10n::appLanguage().set(AppLanguage::nl); });
    // Each kind gets the ending .png, so a refusal has to come from the content and not from the
    // name.
    const QString path = scratch_.filePath(kind + QStringLiteral(".png"));
    // A failed check inside the lambda leaves only the lambda. The failure is still recorded for
    // the test as a whole.
    const auto write = [&](const QByteArray& bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    };
    if (kind == QLatin1String("text")) {
        write("not a picture");
    } else if (kind == QLatin1String("svg")) {
        write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\">"
              "<rect width=\"20\" height=\"20\" fill=\"red\"/></svg>");
    } else if (kind == QLatin1String("cut")) {
        QImage image(200, 200, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "PNG"));
        // 40 bytes hold the PNG signature (8) and the header chunk (25) and break off 7 bytes into
        // the next one. The size of the picture can still be read, but its pixels cannot.
        write(bytes.left(40));
    } else if (kind == QLatin1String("wide")) {
        // 100,000 by 100,000 pixels in 69 bytes: refused before decoding.
        write(QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000186a0000186a0080200000027309c9f0000000b"
                                  "49444154789c6360800100000a00017f80745e0000000049454e44ae426082"));
    } else if (kind == QLatin1String("huge")) {
        // A real PNG head followed by a hole: large on disk, never read.
        QImage(10, 10, QImage::Format_RGB32).save(path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // One byte over the limit, so the limit itself is tested too. On most file systems a file
        // lengthened like this takes up hardly any room.
        QVERIFY(file.resize(kMaxImageFileBytes + 1));
    }
    QTemporaryDir out;
    try {
        host::prepareImage(path, 2200, 85, out.path());
        QFAIL("the image was taken");
    } catch (const Failure& e) {
        QCOMPARE(e.printed(), message);
    }
    // A refusal must leave the folder empty: no half-written JPEG may stay behind.
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    // The variant in memory has to refuse the same files.
    QVERIFY_THROWS_EXCEPTION(Failure, host::prepareImageBytes(path, 2200, 85));
}

// The image picker prepares the picture on a worker: the GUI thread goes on
// handling its events meanwhile (the work here waits for one it posts), and
// the work's failure reaches the caller.
void TestHost::workerKeepsTheEventLoopRunning() {
    QThread* const gui = QThread::currentThread();
    QSemaphore handled;
    // Written on the worker and read below only after the task has ended, so the two threads never
    // use it at the same time.
    const QThread* ranOn = nullptr;
    auto work = [&] {
        ranOn = QThread::currentThread();
        QMetaObject::invokeMethod(
            qApp, [&handled] { handled.release(); }, Qt::QueuedConnection);
        // Bounded only so that a blocked GUI thread fails the test instead of hanging it.
        return handled.tryAcquire(1, 30'000) ? 42 : 0;
    };
    // 42 comes back only if the GUI thread handled the posted event while the work waited for it.
    // Had the work run on the GUI thread itself, the event could not have been handled, and the
    // result would be 0 once the wait ran out.
    QCOMPARE(testing::runTask(onWorker(work)), 42);
    QVERIFY(ranOn != gui);
    // An exception on a worker thread cannot reach the caller by itself; it has to be caught there
    // and thrown again where the task is awaited.
    auto failing = []() -> int { throw Failure(QStringLiteral("no")); };
    QVERIFY_THROWS_EXCEPTION(Failure, testing::runTask(onWorker(failing)));
}

namespace {
// Work that is done before onWorker awaits it: what is left of it on the
// calling thread once it is moved to the worker waits for the pool there.
struct DoneBeforeItIsAwaited {
    // The thread that made the object. Copies and moves take it along, so that each of them can
    // tell in its destructor whether it is on that thread.
    QThread* caller = QThread::currentThread();
    bool fails = false;
    bool movedFrom = false;
    explicit DoneBeforeItIsAwaited(bool failing) : fails(failing) {}
    // A copy leaves the mark of its source alone: only an object that has handed its work on by a
    // move has something to wait for.
    DoneBeforeItIsAwaited(const DoneBeforeItIsAwaited& other) : caller(other.caller), fails(other.fails) {}
    // Marks the object it was moved from. That one stays behind on the calling thread, and its
    // destructor then holds the caller until the pool is done.
    DoneBeforeItIsAwaited(DoneBeforeItIsAwaited&& other) noexcept : caller(other.caller), fails(other.fails) {
        other.movedFrom = true;
    }
    DoneBeforeItIsAwaited& operator=(const DoneBeforeItIsAwaited&) = delete;
    ~DoneBeforeItIsAwaited() {
        // Bounded only so that a stuck pool fails the test instead of hanging it.
        if (movedFrom && QThread::currentThread() == caller)
            (void)QThreadPool::globalInstance()->waitForDone(30'000);
    }
    int operator()() const {
        if (fails)
            throw Failure(QStringLiteral("no"));
        return 42;
    }
};

// `done` is set last, after a result or a failure, so once it is true the other two are final.
// They are separate because a failure leaves `value` empty, and so does work that has not ended.
struct HandedBack {
    bool done = false;
    std::optional<int> value;
    bool failed = false;
};

// The caller's HandedBack is written to after the wait, so it has to outlive the task.
QCoro::Task<> awaitWorker(bool failing, HandedBack* out) {
    try {
        out->value = co_await onWorker(DoneBeforeItIsAwaited(failing));
    } catch (const Failure&) {
        out->failed = true;
    }
    out->done = true;
}
} // namespace

// Work on a worker hands its result (or its failure) back on a later turn
// of the event loop, never inside the call that started it, even when the
// work was done before it was awaited: what a screen does between starting
// the work and awaiting it comes first on any machine.
void TestHost::workerHandsBackOnALaterTurn_data() {
    QTest::addColumn<bool>("failing");
    QTest::newRow("a result") << false;
    QTest::newRow("a failure") << true;
}

void TestHost::workerHandsBackOnALaterTurn() {
    QFETCH(bool, failing);
    HandedBack out;
    QCoro::Task<> caller = awaitWorker(failing, &out);
    // Waits for the pool without turning the event loop. After it the work has surely ended, but
    // its result cannot have come in through the loop yet.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(30'000));
    // If the result had been handed back inside the call, or straight from the worker, this would
    // be true already.
    QVERIFY(!out.done);
    WAIT_VERIFY(out.done);
    QCOMPARE(out.value, failing ? std::nullopt : std::optional<int>(42));
    QCOMPARE(out.failed, failing);
}

// The pickers show their dialog and give a task that waits for it, instead
// of waiting in an event loop of their own; the picture is prepared once the
// dialog closed.
void TestHost::imagePickerWaitsForItsDialog_data() {
    // "picture" and "text" say what lies in the chosen file; an empty choice cancels the dialog.
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("inMemory");
    QTest::newRow("a picture") << QStringLiteral("picture") << false;
    QTest::newRow("a picture in memory") << QStringLiteral("picture") << true;
    QTest::newRow("cancelled") << QString() << false;
    QTest::newRow("cancelled in memory") << QString() << true;
    QTest::newRow("no picture") << QStringLiteral("text") << false;
}

void TestHost::imagePickerWaitsForItsDialog() {
    QFETCH(QString, choice);
    QFETCH(bool, inMemory);
    // The text file is named .png as well, so the dialog's filter lets it through and the refusal
    // comes only when the picture is prepared.
    const QString path = scratch_.filePath(choice == QLatin1String("text") ? QStringLiteral("note.png")
                                                                           : QStringLiteral("photo.png"));
    if (choice == QLatin1String("text")) {
        QVERIFY(writeFile(path, "no picture at all"));
    } else {
        QImage image(400, 200, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(image.save(path, "PNG"));
    }
    DialogImagePicker picker;
    using Source = platform::ImagePicker::Source;
    // The two calls give tasks of different types, so each has its own holder and a row fills just
    // one of them.
    std::optional<QCoro::Task<std::optional<platform::PickedFile>>> toFile;
    std::optional<QCoro::Task<std::optional<QByteArray>>> toMemory;
    // The two rows also differ in the source. Asked for the camera, the desktop shows the same
    // file dialog as for the gallery.
    if (inMemory)
        toMemory.emplace(picker.pickImageBytes(Source::gallery, 100, 85));
    else
        toFile.emplace(picker.pickImage(Source::camera, 100, 85));
    // A finished task at this point would mean that the call had waited for the dialog itself.
    QVERIFY(inMemory ? !toMemory->isReady() : !toFile->isReady());

    // No window of the program is open in this test, so the dialog has no parent to be found
    // under. It is looked up as the modal widget on top.
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(dialog->nameFilters(), QStringList{imageFilter()});
    if (choice.isEmpty()) {
        dialog->reject();
    } else {
        dialog->selectFile(path);
        acceptFileDialog(dialog);
    }
    if (choice == QLatin1String("text")) {
        // The dialog itself closed as usual; the failure belongs to the work after it and comes
        // out of the task.
        QVERIFY_THROWS_EXCEPTION(Failure, testing::runTask(std::move(*toFile)));
        return;
    }
    QByteArray jpeg;
    if (inMemory) {
        const std::optional<QByteArray> bytes = testing::runTask(std::move(*toMemory));
        // A cancelled dialog is no failure: the task ends normally with nothing in it.
        QCOMPARE(bytes.has_value(), !choice.isEmpty());
        jpeg = bytes.value_or(QByteArray());
    } else {
        const std::optional<platform::PickedFile> picked = testing::runTask(std::move(*toFile));
        QCOMPARE(picked.has_value(), !choice.isEmpty());
        if (picked) {
            QCOMPARE(picked->name, QStringLiteral("photo.jpg"));
            // The picture is kept in the program's own folder, which only the user can read, and
            // not beside the photo that was chosen.
            QVERIFY(picked->path.startsWith(privateFolder()));
            QFile file(picked->path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            jpeg = file.readAll();
            QCOMPARE(picked->size, qint64(jpeg.size()));
        }
    }
    if (choice.isEmpty())
        return;
    QBuffer buffer(&jpeg);
    QImageReader reader(&buffer, "jpeg");
    // The source is 400 by 200 and the width is limited to 100, so the height becomes 50.
    QCOMPARE(reader.size(), QSize(100, 50));
}

// The file picker's dialog shows over the active window without waiting in
// it; closing the window closes the dialog, which then counts as cancelled.
void TestHost::filePickerWaitsForItsDialog_data() {
    QTest::addColumn<QString>("ending");
    QTest::newRow("chosen") << QStringLiteral("chosen");
    QTest::newRow("cancelled") << QStringLiteral("cancelled");
    QTest::newRow("the window closed") << QStringLiteral("window");
}

void TestHost::filePickerWaitsForItsDialog() {
    QFETCH(QString, ending);
    const QString path = scratch_.filePath(QStringLiteral("factuur-7.pdf"));
    QVERIFY(writeFile(path, "%PDF-1.4 seven"));
    // The pointer turns null when the window is deleted. The row that closes the window does so
    // halfway through, and the guard then deletes null, which does nothing.
    QPointer<QWidget> window = new QWidget;
    auto closeWindow = qScopeGuard([&window] { delete window; });
    window->resize(600, 400);
    window->show();
    window->activateWindow();
    // The dialog goes over the active window, and a window becomes active only once the window
    // system says so. Without the wait the dialog might get no parent.
    QVERIFY(QTest::qWaitForWindowActive(window, testing::waitBudget()));

    DialogFilePicker picker;
    const QStringList filters{QStringLiteral("Documents (*.pdf)")};
    QCoro::Task<std::optional<platform::PickedFile>> picking =
        picker.pickFile(QStringLiteral("Choose"), filters);
    QVERIFY(!picking.isReady());
    // Found as a child of the window, which also shows that it belongs to that window and goes
    // with it.
    auto* dialog = window->findChild<QFileDialog*>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    // Modal to its window only, not to the whole program.
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(dialog->nameFilters(), filters);
    if (ending == QLatin1String("chosen")) {
        dialog->selectFile(path);
        acceptFileDialog(dialog);
    } else if (ending == QLatin1String("cancelled")) {
        QTest::keyClick(dialog, Qt::Key_Escape);
    } else {
        // Deletes the dialog along with its parent, with no accept or reject. The task has to
        // notice that and end as cancelled, or the wait below would never be over.
        delete window;
    }
    const std::optional<platform::PickedFile> picked = testing::runTask(std::move(picking));
    QCOMPARE(picked.has_value(), ending == QLatin1String("chosen"));
    if (picked) {
        QCOMPARE(picked->path, QFileInfo(path).absoluteFilePath());
        QCOMPARE(picked->name, QStringLiteral("factuur-7.pdf"));
        // The length of the text written above: 8 bytes for the PDF head, a space and 5 letters.
        QCOMPARE(picked->size, qint64(14));
    }
}

void TestHost::savePanelOffersTheName() {
    DialogFilePanels panels;
    // Only the name is offered, never a folder of the suggestion's.
    QCoro::Task<std::optional<QString>> asking =
        panels.saveLocation(QStringLiteral("Save"), QStringLiteral("../elsewhere/bank.csv"), QStringList());
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    QVERIFY(dialog);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    // The dialog gives a full path whose folder depends on where it opened, so only the last part
    // is compared.
    QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).fileName(), QStringLiteral("bank.csv"));
    // A name that no other test writes: a save dialog asks before it takes a file that exists
    // already, and nobody would answer that question here.
    const QString target = scratch_.filePath(QStringLiteral("bank-out.csv"));
    dialog->selectFile(target);
    acceptFileDialog(dialog);
    QCOMPARE(testing::runTask(std::move(asking)),
             std::optional<QString>(QFileInfo(target).absoluteFilePath()));
}

// A dialog that opens a file starts in the user's documents, one for a
// picture in the user's pictures where there are any; never in the
// program's working folder.
void TestHost::openDialogsStartInTheUsersFolders_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QStringList>("folders"); // made in the home folder
    QTest::addColumn<QString>("start");       // below the home folder; empty: the home folder
    const QStringList both{QStringLiteral("Pictures"), QStringLiteral("Documents")};
    QTest::newRow("a file") << "file" << both << "Documents";
    QTest::newRow("files") << "files" << both << "Documents";
    QTest::newRow("the open panel") << "open" << both << "Documents";
    QTest::newRow("a picture") << "picture" << both << "Pictures";
    // The next two rows are about folders that are missing. A picture falls back to the documents,
    // while a file falls back to the home folder and not to the pictures that are there.
    QTest::newRow("a picture, no pictures folder")
        << "picture" << QStringList{QStringLiteral("Documents")} << "Documents";
    QTest::newRow("a file, no documents folder") << "file" << QStringList{QStringLiteral("Pictures")} << "";
}

void TestHost::openDialogsStartInTheUsersFolders() {
    QFETCH(QString, dialog);
    QFETCH(QStringList, folders);
    QFETCH(QString, start);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    for (const QString& folder : std::as_const(folders))
        QVERIFY(QDir(home.path()).mkpath(folder));
    // The program's working folder for this test. No row expects it, so a dialog that opens there
    // is found out.
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("work")));
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QString oldFolder = QDir::currentPath();
    // The guard is made after the temporary home and so runs before that is removed: the program
    // has left the folder by then, and HOME no longer leads into it, also when a check failed.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        // An unset variable reads as empty here. It is unset again and not set to an empty text,
        // so the environment ends as it was.
        if (oldConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
        QDir::setCurrent(oldFolder);
    });
    // Both variables lead into the temporary home, so the folders of whoever runs the test do not
    // decide where a dialog starts.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8());
    QVERIFY(QDir::setCurrent(home.filePath(QStringLiteral("work"))));

    DialogFilePicker picker;
    DialogFilePanels panels;
    DialogImagePicker images;
    const QStringList filters{QStringLiteral("Documents (*.pdf)")};
    // Three holders, because the calls give three types of task; a row fills one of them.
    std::optional<QCoro::Task<std::optional<platform::PickedFile>>> one;
    std::optional<QCoro::Task<QList<platform::PickedFile>>> many;
    std::optional<QCoro::Task<std::optional<QString>>> location;
    if (dialog == QLatin1String("file"))
        one.emplace(picker.pickFile(QStringLiteral("Choose"), filters));
    else if (dialog == QLatin1String("files"))
        many.emplace(picker.pickFiles(QStringLiteral("Choose"), filters));
    else if (dialog == QLatin1String("open"))
        location.emplace(panels.openLocation(QStringLiteral("Open"), filters));
    else
        one.emplace(images.pickImage(platform::ImagePicker::Source::gallery, 100, 85));
    auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    QVERIFY(shown);
    const QString expected = start.isEmpty() ? home.path() : home.filePath(start);
    // The temporary folder may itself be reached through a link, so both paths are resolved before
    // they are compared.
    QCOMPARE(QFileInfo(shown->directory().absolutePath()).canonicalFilePath(),
             QFileInfo(expected).canonicalFilePath());
    shown->reject();
    // Each started task is run to its end after the cancel, so that nothing of it is left when the
    // pickers go. Cancelling gives an empty result in each of the three types.
    if (one)
        QCOMPARE(testing::runTask(std::move(*one)).has_value(), false);
    if (many)
        QVERIFY(testing::runTask(std::move(*many)).isEmpty());
    if (location)
        QCOMPARE(testing::runTask(std::move(*location)), std::optional<QString>());
}

void TestHost::privateFolderIsOwnerOnly() {
    const QString folder = privateFolder();
    QVERIFY(!folder.isEmpty());
    // A second call must give the same folder, also now that it exists.
    QCOMPARE(folder, privateFolder());
    QVERIFY(QFileInfo(folder).isDir());
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFileInfo(folder).permissions() & others, QFile::Permissions());
}

// Right after a sheet closed, it or no window may count as active; a dialog
// then goes over the program's window, never over the sheet that goes.
void TestHost::dialogsGoOverAShownWindow() {
    QWidget window;
    window.resize(600, 400);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window, testing::waitBudget()));
    QCOMPARE(dialogParent(), &window);
    auto* sheet = new QDialog(&window);
    sheet->show();
    sheet->activateWindow();
    // The window system makes the sheet active a little later. Checking before that would say
    // nothing about an active sheet.
    WAIT_COMPARE(QApplication::activeWindow(), sheet);
    QCOMPARE(dialogParent(), sheet);
    sheet->hide();
    // Asked at once, without turning the event loop: Qt may still name the hidden sheet as active.
    // A dialog placed over it would belong to something that is no longer on the screen.
    QCOMPARE(dialogParent(), &window);
}

// --- share sheet --------------------------------------------------------------

void TestHost::mailto_data() {
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("expected");
    // Without a body the address has no body field at all. A space becomes %20, since mail
    // programs may show a plus sign as it is.
    QTest::newRow("subject only") << QStringLiteral("Factuur 12") << QString()
                                  << QByteArray("mailto:?subject=Factuur%2012");
    // The characters that divide the fields of an address are encoded, so "x&body=y" stays text
    // and does not become a second body.
    QTest::newRow("field characters") << QStringLiteral("A&B=C+D?") << QStringLiteral("x&body=y")
                                      << QByteArray("mailto:?subject=A%26B%3DC%2BD%3F&body=x%26body%3Dy");
    // A line break in a mailto address is written as %0D%0A. A single line feed is completed to
    // that, and a pair that is there already is not doubled.
    QTest::newRow("line breaks") << QStringLiteral("S") << QStringLiteral("one\ntwo\r\nthree")
                                 << QByteArray("mailto:?subject=S&body=one%0D%0Atwo%0D%0Athree");
    QTest::newRow("arabic") << QStringLiteral("فاتورة") << QString()
                            << QByteArray("mailto:?subject=%D9%81%D8%A7%D8%AA%D9%88%D8%B1%D8%A9");
}

void TestHost::mailto() {
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(QByteArray, expected);
    // Compared in encoded form: as a QUrl or as readable text, differences in the encoding could
    // go unnoticed.
    QCOMPARE(mailtoUrl(subject, body).toEncoded(), expected);
}

void TestHost::shareText() {
    QList<QUrl> opened;
    QString copied;
    {
        // The four parts are the text, the path of a file, its type and the subject. Here the file
        // and its type are left empty, so there is nothing to save or to open.
        ShareDialog dialog({QStringLiteral("Betaal €12,00"), {}, {}, QStringLiteral("Herinnering")});
        // The dialog does its outside work through functions that can be replaced. The tests put
        // their own in, so that the real clipboard and the real mail program are left alone.
        dialog.setClipboardText = [&](const QString& text) { copied = text; };
        QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("shareSave")));
        QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("shareOpen")));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("shareCopy")), Qt::LeftButton);
        QCOMPARE(copied, QStringLiteral("Betaal €12,00"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    {
        ShareDialog dialog({QStringLiteral("Betaal €12,00"), {}, {}, QStringLiteral("Herinnering")});
        // The returned true says that a program took the address. Only then does the dialog end as
        // accepted; shareFileOpenFails shows the other answer.
        dialog.openUrl = [&](const QUrl& url) {
            opened.append(url);
            return true;
        };
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("shareMail")), Qt::LeftButton);
        QCOMPARE(opened,
                 QList<QUrl>{mailtoUrl(QStringLiteral("Herinnering"), QStringLiteral("Betaal €12,00"))});
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
}

void TestHost::shareFileSave() {
    const QString source = scratch_.filePath(QStringLiteral("factuur-12.pdf"));
    {
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4 content");
    }
    const QString target = scratch_.filePath(QStringLiteral("saved.pdf"));
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Longer than the new content (27 bytes against 16). If the copy were only written over
        // the start, the end of the old text would still be there.
        old.write("older file that is replaced");
    }
    ShareDialog dialog({{}, source, QStringLiteral("application/pdf"), QStringLiteral("Factuur 12")});
    QString suggested;
    // Stands in for the save panel and answers at once. The name it is given is what the panel
    // would have offered.
    dialog.chooseSaveLocation = [&](QString name) -> QCoro::Task<std::optional<QString>> {
        suggested = name;
        co_return target;
    };
    QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("shareCopy")));
    // The copy is made on a worker: the click's task ends once it is saved.
    testing::runTask(dialog.saveFile());
    QCOMPARE(suggested, QStringLiteral("factuur-12.pdf"));
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("%PDF-1.4 content"));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // A saved copy is the user's own: the shared file itself may go.
    QVERIFY(!dialog.handedOver());
}

void TestHost::shareFileSaveFailureKeepsTheOldFile() {
    // The source has gone: the copy fails and the user's file stays whole.
    const QString source = scratch_.filePath(QStringLiteral("gone.pdf"));
    const QString target = scratch_.filePath(QStringLiteral("kept.pdf"));
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the user's older file");
    }
    ShareDialog dialog({{}, source, QStringLiteral("application/pdf"), QStringLiteral("Factuur")});
    // The user has chosen the place of an existing file, so the failure comes at the moment when
    // that file could get lost.
    dialog.chooseSaveLocation = [&](QString) -> QCoro::Task<std::optional<QString>> { co_return target; };
    testing::runTask(dialog.saveFile());
    QVERIFY(!dialog.problem().isEmpty());
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("the user's older file"));
}

void TestHost::shareFileSaveOnAFullDisk_data() {
    // `size` is the number of letters after a head of 9 bytes, and `room` the largest file the
    // process may write. In each row the file is larger than the room: 6009 against 2048, for
    // instance.
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("room");
    // A small file only ever reaches the write buffer before the save ends.
    QTest::newRow("small file") << 6000 << 2048;
    QTest::newRow("nothing fits") << 3000 << 0;
    QTest::newRow("large file") << 300'000 << 100'000;
}

// A full disk (a limit on the size of this process's files stands in for
// one): the user's older file stays whole, nothing is left beside it, and
// the sheet says the file was not saved.
void TestHost::shareFileSaveOnAFullDisk() {
    QFETCH(int, size);
    QFETCH(int, room);
    QTemporaryDir folder;
    const QString source = scratch_.filePath(QStringLiteral("jaaropgaaf.pdf"));
    // Both files are written before the limit is set, which would otherwise hit them too.
    QVERIFY(writeFile(source, "%PDF-1.4 " + QByteArray(size, 'p')));
    const QString target = folder.filePath(QStringLiteral("jaaropgaaf.pdf"));
    QVERIFY(writeFile(target, "the user's older file"));
    ShareDialog dialog({{}, source, QStringLiteral("application/pdf"), QStringLiteral("Jaaropgaaf")});
    dialog.chooseSaveLocation = [&](QString) -> QCoro::Task<std::optional<QString>> { co_return target; };
    {
        // The limit lives only inside this block. The checks afterwards, and whatever the test
        // program writes, should not run into it.
        const testing::FileSizeLimit full{rlim_t(room)};
        QVERIFY(full.ok());
        testing::runTask(dialog.saveFile());
    }
    QCOMPARE(dialog.problem(), QStringLiteral("Het bestand kon niet worden opgeslagen."));
    QVERIFY(dialog.result() != QDialog::Accepted);
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("the user's older file"));
    // Hidden files are listed as well, so a temporary file left by the unfinished save would be
    // seen whatever its name.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"jaaropgaaf.pdf"});
}

void TestHost::shareFileByMail_data() {
    QTest::addColumn<bool>("started");
    QTest::newRow("attached") << true;
    QTest::newRow("no mail program") << false;
}

void TestHost::shareFileByMail() {
    QFETCH(bool, started);
    const QString source = scratch_.filePath(QStringLiteral("factuur-12.pdf"));
    ShareDialog dialog({{}, source, QStringLiteral("application/pdf"), QStringLiteral("Factuur 12")});
    QStringList arguments;
    QList<QUrl> opened;
    // Takes the place of starting the mail program; its answer decides whether the dialog believes
    // that the message is on its way.
    dialog.startMailer = [&](const QStringList& a) {
        arguments = a;
        return started;
    };
    // Would report success if it were asked. If the dialog fell back to a plain mailto address,
    // the address would turn up in `opened`, and the message would go out without its file.
    dialog.openUrl = [&](const QUrl& url) {
        opened.append(url);
        return true;
    };
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("shareMail")), Qt::LeftButton);
    // The message carries the file, never a bare address without it.
    QCOMPARE(arguments,
             (QStringList{"--subject", "Factuur 12", "--attach", QFileInfo(source).absoluteFilePath()}));
    QVERIFY(opened.isEmpty());
    // Rejected is also the value a dialog has before it ends. Without a mail program it has not
    // been accepted and shows its problem.
    QCOMPARE(dialog.result(), started ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(dialog.problem().isEmpty(), started);
    // The mail program reads the attached file later.
    QCOMPARE(dialog.handedOver(), started);
}

void TestHost::shareFileOpenFails() {
    const QString source = scratch_.filePath(QStringLiteral("loonstrook.pdf"));
    ShareDialog dialog({{}, source, QStringLiteral("application/pdf"), QStringLiteral("Loonstrook")});
    QList<QUrl> opened;
    // Plays a desktop with no program for this file. The file itself need not exist, as only its
    // address is passed on.
    dialog.openUrl = [&](const QUrl& url) {
        opened.append(url);
        return false;
    };
    QVERIFY(dialog.problem().isEmpty());
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("shareOpen")), Qt::LeftButton);
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(source)});
    QVERIFY(!dialog.problem().isEmpty());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.handedOver());
    // Opened after all: the other program reads it from now on.
    dialog.openUrl = [](const QUrl&) { return true; };
    // The same dialog is used again: after a failure the button still works, and the user can try
    // once more.
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("shareOpen")), Qt::LeftButton);
    QVERIFY(dialog.handedOver());
}

// The dialog names the file once: a subject that is the file's name (or
// part of it) is not shown again next to it.
void TestHost::shareNamesTheFileOnce_data() {
    // `shown` is the whole text of the label. Only a subject that adds something stands above the
    // file name, on a line of its own.
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no subject") << QString() << QStringLiteral("factuur-12.pdf");
    QTest::newRow("the file's name") << QStringLiteral("factuur-12.pdf") << QStringLiteral("factuur-12.pdf");
    QTest::newRow("the name without extension")
        << QStringLiteral("factuur-12") << QStringLiteral("factuur-12.pdf");
    QTest::newRow("another subject") << QStringLiteral("Factuur 12")
                                     << QStringLiteral("Factuur 12\nfactuur-12.pdf");
}

void TestHost::shareNamesTheFileOnce() {
    QFETCH(QString, subject);
    QFETCH(QString, shown);
    const QString source = scratch_.filePath(QStringLiteral("factuur-12.pdf"));
    ShareDialog dialog({{}, source, QStringLiteral("application/pdf"), subject});
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("shareSubject"))->text(), shown);
}

// The share sheet waits in no event loop of its own: its call gives a task
// that stays open while the dialog shows (over the window, which it keeps
// from input) and ends with what the dialog ended with.
void TestHost::shareSheetDoesNotWait_data() {
    // The object name of the button to press; an empty one stands for the Escape key.
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("handedOver");
    QTest::newRow("closed") << QStringLiteral("shareClose") << false;
    QTest::newRow("escape") << QString() << false;
    QTest::newRow("opened with a program") << QStringLiteral("shareOpen") << true;
    QTest::newRow("text copied") << QStringLiteral("shareCopy") << false;
}

void TestHost::shareSheetDoesNotWait() {
    QFETCH(QString, button);
    QFETCH(bool, handedOver);
    // The copy button exists only for a text, so that row shares a text and the others a file.
    const bool text = button == QLatin1String("shareCopy");
    const QString source = scratch_.filePath(QStringLiteral("factuur-12.pdf"));
    DialogShareSheet sheet;
    std::optional<QCoro::Task<bool>> offered;
    std::optional<QCoro::Task<>> sharedText;
    if (text)
        sharedText.emplace(sheet.shareText(QStringLiteral("Betaal €12,00"), QStringLiteral("Herinnering")));
    else
        offered.emplace(
            sheet.offerFile(source, QStringLiteral("application/pdf"), QStringLiteral("Factuur 12")));
    QVERIFY(text ? !sharedText->isReady() : !offered->isReady());

    // The sheet may delete its dialog when it ends. The pointer then turns null, and the last
    // check takes that as well as a dialog that is merely hidden.
    QPointer<ShareDialog> dialog = qobject_cast<ShareDialog*>(QApplication::activeModalWidget());
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->windowModality() != Qt::NonModal);
    QList<QUrl> opened;
    QString copied;
    // Replaced after the dialog is on the screen and before a button is pressed, so the click
    // below already uses these.
    dialog->openUrl = [&](const QUrl& url) {
        opened.append(url);
        return true;
    };
    dialog->setClipboardText = [&](const QString& t) { copied = t; };
    // Events go on while it shows; the call is still open.
    QCoreApplication::processEvents();
    QVERIFY(text ? !sharedText->isReady() : !offered->isReady());

    if (button.isEmpty())
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        QTest::mouseClick(dialog->findChild<QPushButton*>(button), Qt::LeftButton);
    if (text) {
        testing::runTask(std::move(*sharedText));
        QCOMPARE(copied, QStringLiteral("Betaal €12,00"));
    } else {
        // The result tells the caller whether another program may still read the file, in which
        // case it has to stay.
        QCOMPARE(testing::runTask(std::move(*offered)), handedOver);
        QCOMPARE(opened.size(), handedOver ? 1 : 0);
    }
    QVERIFY(!dialog || !dialog->isVisible());
}

// "Save file" asks where with a save panel over the sheet that does not wait
// either; the sheet ends once the copy is saved.
void TestHost::shareSheetSavesWithoutWaiting() {
    const QString source = scratch_.filePath(QStringLiteral("loonstrook-3.pdf"));
    QVERIFY(writeFile(source, "%PDF-1.4 payslip"));
    const QString target = scratch_.filePath(QStringLiteral("loonstrook-kopie.pdf"));
    // An earlier run of this test would leave the file there, and the panel would then ask whether
    // to replace it, with nobody to answer.
    QFile::remove(target);
    DialogShareSheet sheet;
    QCoro::Task<bool> offered =
        sheet.offerFile(source, QStringLiteral("application/pdf"), QStringLiteral("Loonstrook"));
    QPointer<ShareDialog> dialog = qobject_cast<ShareDialog*>(QApplication::activeModalWidget());
    QVERIFY(dialog);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("shareSave")), Qt::LeftButton);
    // Found as a child of the sheet, so the panel lies over the sheet and not beside it.
    auto* panel = dialog->findChild<QFileDialog*>();
    QVERIFY(panel);
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(QFileInfo(panel->selectedFiles().value(0)).fileName(), QStringLiteral("loonstrook-3.pdf"));
    // The sheet stays while the panel asks.
    QVERIFY(dialog->isVisible());
    QVERIFY(!offered.isReady());
    panel->selectFile(target);
    acceptFileDialog(panel);
    // False although the file was saved: the copy stands on its own, and nobody needs the shared
    // file any more.
    QCOMPARE(testing::runTask(std::move(offered)), false);
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("%PDF-1.4 payslip"));
}

// --- secure store -------------------------------------------------------------

void TestHost::secureStoreWithoutKeyring() {
    // main has pointed the session bus at a path that does not exist, unless the same variable was
    // set. With a real keyring these calls would succeed, so the test is passed over.
    if (qEnvironmentVariable("KWANTEL_TEST_KEYRING") == QLatin1String("1"))
        QSKIP("a keyring was asked for");
    KeyringStore store(QStringLiteral("KwantelHostTest"), std::chrono::seconds(20));
    // A keyring that cannot be reached has to fail. Giving nothing back would look the same as a
    // key that was never stored, which is what the test below expects for one.
    QVERIFY_THROWS_EXCEPTION(Failure, testing::runTask(store.read(QStringLiteral("session"))));
    QVERIFY_THROWS_EXCEPTION(
        Failure, testing::runTask(store.write(QStringLiteral("session"), QStringLiteral("s3cret"))));
    QVERIFY_THROWS_EXCEPTION(Failure, testing::runTask(store.remove(QStringLiteral("session"))));
}

void TestHost::secureStoreRoundTrip() {
    if (qEnvironmentVariable("KWANTEL_TEST_KEYRING") != QLatin1String("1"))
        QSKIP("needs a keyring: run with KWANTEL_TEST_KEYRING=1 inside a desktop session");
    KeyringStore store(QStringLiteral("KwantelHostTest"), std::chrono::seconds(20));
    // A new key on each run: this is the user's real keyring, and an entry left by a run that
    // broke off must not be found here.
    const QString key = QStringLiteral("roundtrip-") + QUuid::createUuid().toString(QUuid::Id128);
    QCOMPARE(testing::runTask(store.read(key)), std::optional<QString>());
    // The value has characters outside ASCII, so it comes back the same only if the encoding holds
    // in both directions.
    testing::runTask(store.write(key, QStringLiteral("välue ✓")));
    QCOMPARE(testing::runTask(store.read(key)), std::optional<QString>(QStringLiteral("välue ✓")));
    // Part of the test, and it also leaves the keyring as it was found.
    testing::runTask(store.remove(key));
    QCOMPARE(testing::runTask(store.read(key)), std::optional<QString>());
}

// On the offscreen platform the tests get a screen of known size without
// window frames, so that window sizes and places can be checked exactly.
int main(int argc, char** argv) {
    // Unless a keyring was asked for, none answers: the session bus is one
    // that does not exist, set before the application (and with it a
    // platform theme or the accessibility bridge) may connect to the real
    // one, and the keyring library may only use that bus.
    if (qEnvironmentVariable("KWANTEL_TEST_KEYRING") != QLatin1String("1")) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kwantel-test-bus");
        qputenv("SECRET_BACKEND", "service");
    }
    // Declared before the application, so the folder with the screen description is there for as
    // long as the application lives.
    QTemporaryDir config;
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen") && config.isValid()) {
        const QString path = config.filePath(QStringLiteral("screens.json"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(R"({"windowFrameMargins": false, "screens": [{"name": "test", "x": 0, "y": 0,
                "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
            // Closed before the path is handed on, so that the whole text is on disk when the
            // platform reads it.
            file.close();
            // The platform is chosen while the QApplication is being made, so a later change would
            // have no effect.
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
        }
    }
    QApplication app(argc, argv);
    // Made after the application and so destroyed before it.
    TestHost test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_host.moc"
