#pragma once
// The one screen that shows a stored document: a photo or scan as a zoomable
// image, a PDF as its pages rendered onto white, any other file as a card
// that offers to pass it on. Its app bar saves the document through the save
// dialog or hands it to the share sheet. Every screen that shows a stored
// document opens it through `openDocument`.
#include "core/json.h"
#include "core/screen.h"

#include "core/task.h"
#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>

namespace kwantel {

class Api;

// Where a stored document is and how to present it.
struct DocumentRef {
    // The document's path below "/organizations/{orgId}", starting with "/"
    // (for example "/documents/55" or "/payroll/slips/9/pdf").
    QString path;
    // Its media type: "application/pdf", an "image/..." type, or any other.
    QString mime;
    // The name proposed when it is saved or shared.
    QString fileName;
    // The viewer's title.
    QString title;

    // Reads the four keys of a service record (an archive item serves
    // unchanged); anything else in it is ignored, a missing key is empty.
    static DocumentRef fromJson(const Json& record);
};

namespace documents {

// Whether `path` may be appended to an organisation's path: it starts with
// "/", holds no "?", "#", "\" or control characters, and no segment is
// "." or ".." once its escapes are decoded.
bool validDocumentPath(const QString& path);

// The dots per inch a PDF page is drawn at (of the page's own size).
inline constexpr int kRenderDpi = 110;
// Image documents are decoded by core/pictures.h (PNG and JPEG only, within
// its pixel budget), on a worker thread.

} // namespace documents

class DocumentViewer : public Screen {
    Q_OBJECT
  public:
    DocumentViewer(Api& api, QString orgId, DocumentRef document, QWidget* parent = nullptr);
    // A file fetched elsewhere (a path outside any organisation) into a
    // folder of its own in this run's private folder.
    struct LocalFile {
        QString path;
    };
    // Shows that file; `document.path` is not used. Its folder goes with the
    // viewer unless the file was handed to another program.
    DocumentViewer(Api& api, DocumentRef document, LocalFile file, QWidget* parent = nullptr);
    ~DocumentViewer() override;

    const DocumentRef& document() const { return document_; }
    // The downloaded document, in this run's private folder, once the whole
    // download has succeeded.
    const std::optional<QString>& file() const { return file_; }
    const std::optional<QString>& error() const { return error_; }

    // A PDF's pages once it has been read (0 before, and when it cannot be).
    int pageCount() const;
    // Page `index` as drawn, while it is held (null when not drawn or gone).
    QImage page(int index) const;
    // Whether page `index` could not be drawn within its budget.
    bool pageFailed(int index) const;
    // Whether the PDF could not be read at all (the file card shows).
    bool unreadable() const { return unreadable_; }

    // The app-bar actions.
    Task<> save();
    Task<> share();

  Q_SIGNALS:
    // A page arrived or failed.
    void pageDone(int index);

  protected:
    // Downloads the document and starts reading it; runs once, when the
    // screen is first shown. PDF pages are drawn as they come into view.
    Task<> load(Guard alive) override;
    void retext() override;
    void render() override;

  private:
    void build();
    void startPdf();
    Task<> startImage();
    void updateQueue();

    Api& api_;
    QString orgId_;
    DocumentRef document_;
    // The private folder the download goes to; removed with the screen
    // unless the file was handed to another program.
    QString folder_;
    std::optional<QString> file_;
    // What the file is handed on as (documents::handedOnType).
    QString handedOnType_;
    // A file fetched elsewhere, shown in place of a download.
    std::optional<QString> given_;
    std::optional<QString> error_;
    bool unreadable_ = false;
    bool handedOn_ = false;

    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// Pushes a `DocumentViewer` for `ref` on the navigation stack nearest to
// `context` and waits until it closes.
Task<> openDocument(QWidget* context, Api& api, QString orgId, DocumentRef ref);

} // namespace kwantel
