#pragma once
// PDF pages as pictures: each document is read and drawn by a process of its
// own (kwantel-pdf-pages, next to the program), one page at a time within a
// time budget. A page past its budget is given up by ending that process; a
// new one goes on with the other pages.
#include "platform/platform.h"

#include <chrono>

namespace kwantel::host {

class PdfPages final : public platform::PdfRasterizer {
  public:
    // `helper` is the drawing program; empty means kwantel-pdf-pages in the
    // program's own folder.
    explicit PdfPages(QString helper = {});

    std::unique_ptr<platform::PdfDocument> open(const QString& path) override;

    // How long reading a document and drawing one page may take.
    std::chrono::milliseconds openBudget{15'000};
    std::chrono::milliseconds pageBudget{8'000};

    const QString& helper() const { return helper_; }
    // How many drawing processes of closed documents are still ending.
    static int processesEnding();

  private:
    QString helper_;
};

} // namespace kwantel::host
