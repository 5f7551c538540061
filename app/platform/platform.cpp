#include "platform/platform.h"

#include <stdexcept>

namespace kwantel::platform {

// For sheets that cannot tell whether another program got the path. True is the cautious answer:
// the caller then keeps the file until the program quits. A failure of shareFile() passes on to
// the caller and no answer is given.
QCoro::Task<bool> ShareSheet::offerFile(QString path, QString mimeType, QString subject) {
    co_await shareFile(std::move(path), std::move(mimeType), std::move(subject));
    co_return true;
}

std::optional<QUrl> AppLinks::takeInitialLink() {
    auto link = initial_;
    // Copying the optional leaves it filled; this reset is what makes a second call answer
    // nothing.
    initial_.reset();
    return link;
}

namespace {
// Stand-ins for services nobody registered: they do nothing and fail softly.
// The platform layer sits below core/ and includes nothing of it: a missing
// store fails with a plain exception, printed as "Exception: No secure store".
class NoStore final : public SecureStore {
  public:
    QCoro::Task<std::optional<QString>> read(QString) override {
        throw std::runtime_error("No secure store");
        // Not reached, but it makes the function a coroutine: the exception is stored in the task
        // and comes out at the caller's co_await. Without it the call itself would throw before
        // there was a task.
        co_return std::nullopt;
    }
    QCoro::Task<> write(QString, QString) override {
        throw std::runtime_error("No secure store");
        co_return;
    }
    QCoro::Task<> remove(QString) override {
        throw std::runtime_error("No secure store");
        co_return;
    }
};
class NoDevice final : public DeviceInfo {
  public:
    QString model() const override { return {}; }
    QString systemVersion() const override { return {}; }
};
class NoFilePicker final : public FilePicker {
  public:
    QCoro::Task<std::optional<PickedFile>> pickFile(QString, QStringList) override { co_return std::nullopt; }
    QCoro::Task<QList<PickedFile>> pickFiles(QString, QStringList) override { co_return QList<PickedFile>(); }
};
class NoFilePanels final : public FilePanels {
  public:
    QCoro::Task<std::optional<QString>> saveLocation(QString, QString, QStringList) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> openLocation(QString, QStringList) override {
        co_return std::nullopt;
    }
};
// One available() overrides the pure function of all three bases, so a single class serves three
// slots.
class Unavailable final : public GoogleSignIn, public AppleSignIn, public PasskeyAuthenticator {
  public:
    bool available() const override { return false; }
};
class NoPackage final : public PackageInfo {
  public:
    QString appName() const override { return QStringLiteral("Kwantel"); }
    // KWANTEL_VERSION must expand to a string literal, because QStringLiteral builds its data at
    // compile time.
    QString version() const override { return QStringLiteral(KWANTEL_VERSION); }
};
class NoPdfDocument final : public PdfDocument {
  public:
    NoPdfDocument() {
        // Queued, because nobody can have connected to failed() while the constructor still runs.
        // With `this` as the context object, the call is dropped when the document is deleted
        // first.
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT failed(); }, Qt::QueuedConnection);
    }
    void setQueue(QList<PdfPageRequest>) override {}
};
class NoPdf final : public PdfRasterizer {
  public:
    std::unique_ptr<PdfDocument> open(const QString&) override { return std::make_unique<NoPdfDocument>(); }
};
// offerFile() is inherited, so it answers true here too.
class NoShare final : public ShareSheet {
  public:
    QCoro::Task<> shareText(QString, QString) override { co_return; }
    QCoro::Task<> shareFile(QString, QString, QString) override { co_return; }
};
class NoLauncher final : public UrlLauncher {
  public:
    bool open(const QUrl&, Mode) override { return false; }
};
// Text set here can be read back as long as this object stays in its slot; it does not reach other
// programs.
class MemoryClipboard final : public Clipboard {
  public:
    void setText(const QString& text) override { text_ = text; }
    QString text() const override { return text_; }

  private:
    QString text_;
};
class NoImagePicker final : public ImagePicker {
  public:
    QCoro::Task<std::optional<PickedFile>> pickImage(Source, int, int) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QByteArray>> pickImageBytes(Source, int, int) override {
        co_return std::nullopt;
    }
};

template <typename T, typename Fallback> T& orFallback(std::unique_ptr<T>& slot) {
    if (!slot)
        slot = std::make_unique<Fallback>();
    return *slot;
}
} // namespace

#define KWANTEL_REGISTER(Type, field, label)                                                                 \
    void Registry::register##Type(std::unique_ptr<Type> p) {                                                 \
        field = std::move(p);                                                                                \
        order_.append(QStringLiteral(label));                                                                \
    }
KWANTEL_REGISTER(AppLinks, appLinks_, "AppLinks")
KWANTEL_REGISTER(DeviceInfo, deviceInfo_, "DeviceInfo")
KWANTEL_REGISTER(FilePicker, filePicker_, "FilePicker")
KWANTEL_REGISTER(FilePanels, filePanels_, "FilePanels")
KWANTEL_REGISTER(SecureStore, secureStore_, "SecureStore")
KWANTEL_REGISTER(GoogleSignIn, googleSignIn_, "GoogleSignIn")
KWANTEL_REGISTER(PackageInfo, packageInfo_, "PackageInfo")
KWANTEL_REGISTER(PdfRasterizer, pdfRasterizer_, "PdfRasterizer")
KWANTEL_REGISTER(ShareSheet, shareSheet_, "ShareSheet")
KWANTEL_REGISTER(AppleSignIn, appleSignIn_, "AppleSignIn")
KWANTEL_REGISTER(UrlLauncher, urlLauncher_, "UrlLauncher")
KWANTEL_REGISTER(Clipboard, clipboard_, "Clipboard")
KWANTEL_REGISTER(ImagePicker, imagePicker_, "ImagePicker")
KWANTEL_REGISTER(PasskeyAuthenticator, passkeyAuthenticator_, "PasskeyAuthenticator")
#undef KWANTEL_REGISTER

AppLinks& Registry::appLinks() {
    return orFallback<AppLinks, AppLinks>(appLinks_);
}
DeviceInfo& Registry::deviceInfo() {
    return orFallback<DeviceInfo, NoDevice>(deviceInfo_);
}
FilePicker& Registry::filePicker() {
    return orFallback<FilePicker, NoFilePicker>(filePicker_);
}
FilePanels& Registry::filePanels() {
    return orFallback<FilePanels, NoFilePanels>(filePanels_);
}
SecureStore& Registry::secureStore() {
    return orFallback<SecureStore, NoStore>(secureStore_);
}
GoogleSignIn& Registry::googleSignIn() {
    return orFallback<GoogleSignIn, Unavailable>(googleSignIn_);
}
PackageInfo& Registry::packageInfo() {
    return orFallback<PackageInfo, NoPackage>(packageInfo_);
}
PdfRasterizer& Registry::pdfRasterizer() {
    return orFallback<PdfRasterizer, NoPdf>(pdfRasterizer_);
}
ShareSheet& Registry::shareSheet() {
    return orFallback<ShareSheet, NoShare>(shareSheet_);
}
AppleSignIn& Registry::appleSignIn() {
    return orFallback<AppleSignIn, Unavailable>(appleSignIn_);
}
UrlLauncher& Registry::urlLauncher() {
    return orFallback<UrlLauncher, NoLauncher>(urlLauncher_);
}
Clipboard& Registry::clipboard() {
    return orFallback<Clipboard, MemoryClipboard>(clipboard_);
}
ImagePicker& Registry::imagePicker() {
    return orFallback<ImagePicker, NoImagePicker>(imagePicker_);
}
PasskeyAuthenticator& Registry::passkeyAuthenticator() {
    return orFallback<PasskeyAuthenticator, Unavailable>(passkeyAuthenticator_);
}

void Registry::reset() {
    *this = Registry();
}

// Built at the first call and destroyed after main() returns, together with the services it still
// holds.
Registry& registry() {
    static Registry r;
    return r;
}

} // namespace kwantel::platform
