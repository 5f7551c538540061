#include "pdf_pages.h"

#include "core/errors.h"

#include <QBuffer>
#include <QPdfDocument>

#include <algorithm>
#include <cmath>

namespace kwantel::host {

namespace {
constexpr int kLargestWidth = 8000;
constexpr int kLargestHeight = 20000;
} // namespace

PdfPages::PdfPages() = default;
PdfPages::~PdfPages() = default;

QPdfDocument& PdfPages::document(const QByteArray& pdf) {
    if (document_ && bytes_ == pdf)
        return *document_;
    document_.reset();
    buffer_.reset();
    bytes_ = pdf;
    buffer_ = std::make_unique<QBuffer>(&bytes_);
    buffer_->open(QIODevice::ReadOnly);
    auto document = std::make_unique<QPdfDocument>();
    document->load(buffer_.get());
    if (document->status() != QPdfDocument::Status::Ready || document->pageCount() < 1) {
        document.reset();
        buffer_.reset();
        bytes_.clear();
        throw Failure(QStringLiteral("The PDF could not be read"));
    }
    document_ = std::move(document);
    return *document_;
}

int PdfPages::pageCount(const QByteArray& pdf) {
    return document(pdf).pageCount();
}

QImage PdfPages::renderPage(const QByteArray& pdf, int page, int width) {
    QPdfDocument& doc = document(pdf);
    if (page < 0 || page >= doc.pageCount())
        throw Failure(QStringLiteral("The PDF has no page %1").arg(page + 1));
    const QSizeF points = doc.pagePointSize(page);
    if (points.width() <= 0 || points.height() <= 0)
        throw Failure(QStringLiteral("The PDF page could not be drawn"));
    int w = std::clamp(width, 1, kLargestWidth);
    int h = std::max(1, int(std::lround(w * points.height() / points.width())));
    if (h > kLargestHeight) {
        h = kLargestHeight;
        w = std::max(1, int(std::lround(h * points.width() / points.height())));
    }
    QImage image = doc.render(page, QSize(w, h));
    if (image.isNull())
        throw Failure(QStringLiteral("The PDF page could not be drawn"));
    return image;
}

} // namespace kwantel::host
