#pragma once
// The one screen that shows a stored document: a photo or scan as a zoomable
// image, a PDF as its pages rendered onto white, any other file as a card
// that offers to pass it on. Its app bar saves the document through the save
// dialog or hands it to the share sheet. Every screen that shows a stored
// document opens it through `openDocument`.
#include "core/json.h"
#include "core/screen.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QList>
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
// "/" and holds no "..", "?", "#", "\" or control characters.
bool validDocumentPath(const QString& path);

// The most pixels all rendered pages of one PDF may hold together, and the
// dots per inch pages are rendered at.
inline constexpr qint64 kMaxRenderedPixels = 120'000'000;
inline constexpr int kRenderDpi = 110;
// The most pixels an image document may decode to.
inline constexpr qint64 kMaxImagePixels = 100'000'000;

} // namespace documents

class DocumentViewer : public Screen {
    Q_OBJECT
  public:
    DocumentViewer(Api& api, QString orgId, DocumentRef document, QWidget* parent = nullptr);
    // Shows bytes fetched elsewhere (a path outside any organisation);
    // `document.path` is not used.
    DocumentViewer(Api& api, DocumentRef document, QByteArray bytes, QWidget* parent = nullptr);
    ~DocumentViewer() override;

    const DocumentRef& document() const { return document_; }
    // The downloaded document, once the whole load has succeeded.
    const std::optional<QByteArray>& bytes() const { return bytes_; }
    // One PNG per rendered PDF page, in page order.
    const QList<QByteArray>& pages() const { return pages_; }
    const std::optional<QString>& error() const { return error_; }

    // The app-bar actions.
    QCoro::Task<> save();
    QCoro::Task<> share();

  protected:
    // Downloads the document and, for a PDF, renders its pages; runs once,
    // when the screen is first shown.
    QCoro::Task<> load(Guard alive) override;
    void retext() override;
    void render() override;

  private:
    void build();

    Api& api_;
    QString orgId_;
    DocumentRef document_;
    std::optional<QByteArray> given_;
    std::optional<QByteArray> bytes_;
    QList<QByteArray> pages_;
    std::optional<QString> error_;

    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// Pushes a `DocumentViewer` for `ref` on the navigation stack nearest to
// `context` and waits until it closes.
QCoro::Task<> openDocument(QWidget* context, Api& api, QString orgId, DocumentRef ref);

} // namespace kwantel
