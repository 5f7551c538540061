#pragma once
// The desktop services the app uses, one small interface each, and the
// registry that holds one implementation of each. The host registers the real
// implementations at start; tests register fakes. The app never calls the
// desktop directly.
#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

namespace kwantel::platform {

// Secure credential store. Every operation may throw; callers that must not
// fail (the stored session) swallow the failure.
class SecureStore {
  public:
    virtual ~SecureStore() = default;
    // The value under `key`, or nothing when there is no entry.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

// Links of the "kwantel" scheme and of the service's web host, delivered at
// start and while running.
class AppLinks : public QObject {
    Q_OBJECT
  public:
    // The link the program was started with, if any; taken once.
    std::optional<QUrl> takeInitialLink();
    void setInitialLink(const QUrl& link) { initial_ = link; }
    // Hands a link that arrived while running to the app.
    void deliver(const QUrl& link) { Q_EMIT linkReceived(link); }

  Q_SIGNALS:
    void linkReceived(const QUrl& link);

  private:
    std::optional<QUrl> initial_;
};

class DeviceInfo {
  public:
    virtual ~DeviceInfo() = default;
    virtual QString model() const = 0;
    virtual QString systemVersion() const = 0;
};

// A file the user chose. The size is known before anything is read.
struct PickedFile {
    QString path;
    QString name;
    qint64 size = 0;
};

// The services below that show a dialog give a task that ends when the
// dialog does; they never wait in an event loop of their own. The screen may
// go while the dialog shows: the app library awaits them in bound tasks.

class FilePicker {
  public:
    virtual ~FilePicker() = default;
    // `filters` are name filters such as "Documents (*.pdf *.png)". Nothing
    // (or no file) when the user cancelled.
    virtual QCoro::Task<std::optional<PickedFile>> pickFile(QString title, QStringList filters) = 0;
    virtual QCoro::Task<QList<PickedFile>> pickFiles(QString title, QStringList filters) = 0;
};

class FilePanels {
  public:
    virtual ~FilePanels() = default;
    // Where to save; nothing when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> saveLocation(QString title, QString suggestedName,
                                                             QStringList filters) = 0;
    virtual QCoro::Task<std::optional<QString>> openLocation(QString title, QStringList filters) = 0;
};

// Present but not offered on this desktop build.
class GoogleSignIn {
  public:
    virtual ~GoogleSignIn() = default;
    virtual bool available() const = 0;
};

class PackageInfo {
  public:
    virtual ~PackageInfo() = default;
    virtual QString appName() const = 0;
    virtual QString version() const = 0;
};

// A PDF opened for showing, drawn page by page away from the GUI thread,
// each page within a time budget. Its answers arrive as signals; deleting
// it stops whatever it was drawing.
struct PdfPageRequest {
    int page = 0;
    // The picture's size in pixels; the page's own shape is kept.
    QSize size;
};

class PdfDocument : public QObject {
    Q_OBJECT
  public:
    // Replaces the pages waiting to be drawn by `pages`, drawn in that order.
    // A page being drawn now is finished first.
    virtual void setQueue(QList<PdfPageRequest> pages) = 0;

  Q_SIGNALS:
    // The document was read: the size of each page in points.
    void opened(QList<QSizeF> pageSizes);
    // The document cannot be read (or its reading ran past its budget).
    void failed();
    void pageReady(int page, QImage image);
    // The page could not be drawn within its budget; the others still can.
    void pageFailed(int page);
};

class PdfRasterizer {
  public:
    virtual ~PdfRasterizer() = default;
    // Opens the PDF file at `path`, which must stay until the document is
    // deleted. Never fails here: an unreadable file answers `failed`.
    virtual std::unique_ptr<PdfDocument> open(const QString& path) = 0;
};

// Each call ends when the sheet closes.
class ShareSheet {
  public:
    virtual ~ShareSheet() = default;
    virtual QCoro::Task<> shareText(QString text, QString subject) = 0;
    // `path` is a file in a private temporary folder; the sheet may copy it.
    virtual QCoro::Task<> shareFile(QString path, QString mimeType, QString subject) = 0;
    // Offers the file like shareFile and tells whether another program was
    // handed its path (opened with it, attached to a mail): that program may
    // still read it later, so it must stay until the program quits. Otherwise
    // (saved as a copy, cancelled) the caller may remove it at once.
    virtual QCoro::Task<bool> offerFile(QString path, QString mimeType, QString subject);
};

// Present but not offered on this desktop build.
class AppleSignIn {
  public:
    virtual ~AppleSignIn() = default;
    virtual bool available() const = 0;
};

class UrlLauncher {
  public:
    enum class Mode { externalApplication, browser, inAppBrowser };
    virtual ~UrlLauncher() = default;
    // False when nothing could open the address.
    virtual bool open(const QUrl& url, Mode mode) = 0;
};

class Clipboard {
  public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString& text) = 0;
    virtual QString text() const = 0;
};

class ImagePicker {
  public:
    enum class Source { gallery, camera };
    virtual ~ImagePicker() = default;
    // A JPEG of the chosen image, at most `maxWidth` pixels wide at `quality`,
    // written to a private temporary file; nothing when the user cancelled.
    // Fails (throws) when the chosen file is no usable image.
    virtual QCoro::Task<std::optional<PickedFile>> pickImage(Source source, int maxWidth, int quality) = 0;
    // The same JPEG kept in memory only, never written to a file: for
    // pictures that must not reach the disk (identity documents).
    virtual QCoro::Task<std::optional<QByteArray>> pickImageBytes(Source source, int maxWidth,
                                                                  int quality) = 0;
};

// Creating passkeys through the platform authenticator: not offered here.
class PasskeyAuthenticator {
  public:
    virtual ~PasskeyAuthenticator() = default;
    virtual bool available() const = 0;
};

// One implementation of each service. The names recorded in `order` are the
// plug-ins' own names, in the order they were registered.
class Registry {
  public:
    void registerAppLinks(std::unique_ptr<AppLinks> p);
    void registerDeviceInfo(std::unique_ptr<DeviceInfo> p);
    void registerFilePicker(std::unique_ptr<FilePicker> p);
    void registerFilePanels(std::unique_ptr<FilePanels> p);
    void registerSecureStore(std::unique_ptr<SecureStore> p);
    void registerGoogleSignIn(std::unique_ptr<GoogleSignIn> p);
    void registerPackageInfo(std::unique_ptr<PackageInfo> p);
    void registerPdfRasterizer(std::unique_ptr<PdfRasterizer> p);
    void registerShareSheet(std::unique_ptr<ShareSheet> p);
    void registerAppleSignIn(std::unique_ptr<AppleSignIn> p);
    void registerUrlLauncher(std::unique_ptr<UrlLauncher> p);
    void registerClipboard(std::unique_ptr<Clipboard> p);
    void registerImagePicker(std::unique_ptr<ImagePicker> p);
    void registerPasskeyAuthenticator(std::unique_ptr<PasskeyAuthenticator> p);

    // Each accessor gives a working service: an unregistered one is a
    // stand-in that does nothing (an empty store, a cancelled dialog).
    AppLinks& appLinks();
    DeviceInfo& deviceInfo();
    FilePicker& filePicker();
    FilePanels& filePanels();
    SecureStore& secureStore();
    GoogleSignIn& googleSignIn();
    PackageInfo& packageInfo();
    PdfRasterizer& pdfRasterizer();
    ShareSheet& shareSheet();
    AppleSignIn& appleSignIn();
    UrlLauncher& urlLauncher();
    Clipboard& clipboard();
    ImagePicker& imagePicker();
    PasskeyAuthenticator& passkeyAuthenticator();

    const QStringList& order() const { return order_; }
    // Drops every registration (tests).
    void reset();

  private:
    std::unique_ptr<AppLinks> appLinks_;
    std::unique_ptr<DeviceInfo> deviceInfo_;
    std::unique_ptr<FilePicker> filePicker_;
    std::unique_ptr<FilePanels> filePanels_;
    std::unique_ptr<SecureStore> secureStore_;
    std::unique_ptr<GoogleSignIn> googleSignIn_;
    std::unique_ptr<PackageInfo> packageInfo_;
    std::unique_ptr<PdfRasterizer> pdfRasterizer_;
    std::unique_ptr<ShareSheet> shareSheet_;
    std::unique_ptr<AppleSignIn> appleSignIn_;
    std::unique_ptr<UrlLauncher> urlLauncher_;
    std::unique_ptr<Clipboard> clipboard_;
    std::unique_ptr<ImagePicker> imagePicker_;
    std::unique_ptr<PasskeyAuthenticator> passkeyAuthenticator_;
    QStringList order_;
};

// The process-wide registry.
Registry& registry();

} // namespace kwantel::platform
