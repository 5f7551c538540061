#pragma once
// PDF pages as pictures, on Qt PDF.
#include "platform/platform.h"

#include <memory>

class QPdfDocument;
class QBuffer;

namespace kwantel::host {

class PdfPages final : public platform::PdfRasterizer {
  public:
    PdfPages();
    ~PdfPages() override;

    int pageCount(const QByteArray& pdf) override;
    // The page (counted from 0) at `width` pixels wide, its height following
    // the page's own shape.
    QImage renderPage(const QByteArray& pdf, int page, int width) override;

  private:
    // The last document read, kept for the next page of the same bytes.
    QPdfDocument& document(const QByteArray& pdf);

    QByteArray bytes_;
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<QPdfDocument> document_;
};

} // namespace kwantel::host
