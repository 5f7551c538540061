#include "core/entry.h"

#include "core/brand_start.h"
#include "core/root.h"

#include <QMainWindow>
#include <QPointer>

namespace kwantel {

namespace {
QCoro::Task<> releaseFirstFrame(QPointer<QWidget> root) {
    co_await preloadBrandMark();
    if (root)
        root->setUpdatesEnabled(true);
}
} // namespace

void runEntry(QMainWindow& window) {
    auto* root = new Kwantel;
    // The first frame waits for the splash mark (one second at most), so
    // the window never flashes an empty splash.
    root->setUpdatesEnabled(false);
    window.setCentralWidget(root);
    releaseFirstFrame(root);
}

} // namespace kwantel
