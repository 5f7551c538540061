/*
 * Fetches or adopts one document file, works out from its media type how to show it, and switches
 * a stack of five panels to match. load() puts the file in a private folder, then hands a PDF to
 * the rasterizer or an image to a worker thread. Their results come back later and call render(),
 * which picks the panel from the current state alone. PDF pages travel in a loop: painting or
 * scrolling calls updateQueue(), the queue brings pictures into the model, and the model makes the
 * view paint again. save() and share() need the finished file and do nothing before it exists.
 */
#include "documents/document_viewer.h"

#include "core/api.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/pictures.h"
#include "core/safe_save.h"
#include "core/temp_files.h"
#include "core/widgets.h"
#include "core/worker.h"
#include "documents/picture_canvas.h"
#include "documents/shared.h"
#include "platform/platform.h"

#include <QAbstractListModel>
#include <QCache>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kwantel {

// The values fill the struct by position, so their order must follow the order in which
// DocumentRef declares its fields.
DocumentRef DocumentRef::fromJson(const Json& record) {
    return {json::text(record, "path"), json::text(record, "mime"), json::text(record, "fileName"),
            json::text(record, "title")};
}

namespace documents {

bool validDocumentPath(const QString& path) {
    if (!path.startsWith(QLatin1Char('/')))
        return false;
    // "?" or "#" would end the path inside the finished address and turn the rest into a query or
    // a fragment.
    if (path.contains(QLatin1Char('?')) || path.contains(QLatin1Char('#')) ||
        path.contains(QLatin1Char('\\')))
        return false;
    // The format category covers invisible characters, such as the marks that change writing
    // direction, which would make a path read differently from what it is.
    for (QChar c : path)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
    // Each segment as the server reads it: "%2e%2e" is "..", "%2f" a slash.
    for (const QString& segment : path.mid(1).split(QLatin1Char('/'))) {
        // Decoding comes after the split, so an escaped slash stays inside its segment and can be
        // noticed: "/a/..%2fb" gives the segments "a" and "..%2fb", the second decodes to "../b",
        // and its slash refuses the path.
        const QString decoded = QUrl::fromPercentEncoding(segment.toUtf8());
        if (decoded == QLatin1String(".") || decoded == QLatin1String("..") ||
            decoded.contains(QLatin1Char('/')) || decoded.contains(QLatin1Char('\\')))
            return false;
    }
    return true;
}

namespace {

// The pages of a PDF as a list model: one row per page, sized at the drawing
// resolution, its picture held only while the page is near the view. The
// pictures belong to this model alone, so another document never shows here.
class PageModel final : public QAbstractListModel {
  public:
    // Costs are counted in KiB, so the limit is 192 MiB. An A4 page of 909 by 1286 pixels at four
    // bytes each costs about 4566, which leaves room for some 43 of them before the cache drops
    // the least recently used.
    explicit PageModel(QObject* parent) : QAbstractListModel(parent) {
        // The pages near the view, and never more than this.
        images_.setMaxCost(192 * 1024);
    }
    // Turns page sizes from points (72 to the inch) into pixels at kRenderDpi: 595 by 842 points
    // becomes 909 by 1286 pixels. The lower bound of 1 keeps a tiny page from rounding to an empty
    // size. Pictures and failures are keyed by row number, so both are cleared inside the same
    // reset.
    void setPages(const QList<QSizeF>& points) {
        beginResetModel();
        sizes_.clear();
        for (const QSizeF& p : points)
            sizes_.append(QSize(std::max(1, int(std::lround(p.width() * kRenderDpi / 72.0))),
                                std::max(1, int(std::lround(p.height() * kRenderDpi / 72.0)))));
        images_.clear();
        failed_.clear();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(sizes_.size());
    }
    // Empty on purpose of the design here: PageDelegate asks the model directly through
    // pageSize(), image() and failed().
    QVariant data(const QModelIndex&, int) const override { return {}; }
    QSize pageSize(int row) const { return sizes_.value(row); }
    // The pointer belongs to the cache and may dangle after the next store() or keepOnly(), so use
    // it at once or copy the image. Looking a page up also marks it as recently used.
    const QImage* image(int row) const { return images_.object(row); }
    bool failed(int row) const { return failed_.contains(row); }
    // A failed page is not wanted again, which stops updateQueue() from asking for it on each run.
    // A page dropped from the cache is wanted again.
    bool wanted(int row) const { return !images_.contains(row) && !failed_.contains(row); }
    void store(int row, const QImage& image) {
        if (row < 0 || row >= sizes_.size())
            return;
        // The cache owns the new QImage and deletes it on eviction. A picture under 1 KiB still
        // costs 1, so that it counts towards the limit.
        images_.insert(row, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
        changed(row);
    }
    void markFailed(int row) {
        if (row < 0 || row >= sizes_.size())
            return;
        failed_.insert(row);
        changed(row);
    }
    // Lets go of the pictures outside `first`..`last`.
    void keepOnly(int first, int last) {
        // keys() returns a separate list, so removing entries during the loop does not disturb it.
        for (int row : images_.keys())
            if (row < first || row > last)
                images_.remove(row);
    }

  private:
    // The view repaints the row on this signal, which replaces the loading note with the picture
    // or the failure text.
    void changed(int row) { Q_EMIT dataChanged(index(row), index(row)); }

    QList<QSize> sizes_;
    QCache<int, QImage> images_;
    QSet<int> failed_;
};

QString pageComingText() {
    return l10n::tr("Pagina wordt geladen…", "Loading page…", "جارٍ تحميل الصفحة…");
}

QString pageFailedText() {
    return l10n::tr("Deze pagina kon niet worden getoond", "This page could not be shown",
                    "تعذّر عرض هذه الصفحة");
}

// The space around a sheet in pixels. sizeHint() adds it and paint() takes it off again, so the
// two must use it in the same way or the page is drawn out of proportion.
constexpr int kSheetGap = 12;

// Draws each page as a sheet at the view's width times the zoom.
class PageDelegate final : public QStyledItemDelegate {
  public:
    PageDelegate(PageModel* model, QListView* view) : QStyledItemDelegate(view), model_(model), view_(view) {}
    double zoom = 1.0;

    // The sheet fills the viewport less a gap on both sides, times the zoom, and its height
    // follows the page's proportions. With a viewport of 824 and zoom 1.25 the width is 800 * 1.25
    // = 1000, a 909 by 1286 page gets height 1415, and the hint is 1024 by 1427. The vertical gap
    // is added once, above the sheet.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const QSize page = model_->pageSize(index.row());
        const int width = std::max(100, int((view_->viewport()->width() - 2 * kSheetGap) * zoom));
        const int height =
            page.width() > 0 ? int(std::lround(double(width) * page.height() / page.width())) : width;
        return {width + 2 * kSheetGap, height + kSheetGap};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QRect sheet = option.rect.adjusted(kSheetGap, kSheetGap, -kSheetGap, 0);
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->fillRect(sheet.translated(0, 2), QColor(0, 0, 0, 28));
        painter->fillRect(sheet, Qt::white);
        if (const QImage* image = model_->image(index.row())) {
            painter->drawImage(sheet, *image);
        } else if (model_->failed(index.row())) {
            painter->setPen(option.palette.color(QPalette::PlaceholderText));
            painter->drawText(sheet.adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap,
                              pageFailedText());
        } else {
            // Not drawn yet: a quiet note on the sheet while it comes.
            painter->setPen(option.palette.color(QPalette::PlaceholderText));
            // onWanted may be called from here because updateQueue() only starts a timer; changing
            // the model or the layout in the middle of painting would disturb the view.
            painter->drawText(sheet, Qt::AlignCenter, pageComingText());
            if (onWanted)
                onWanted();
        }
        painter->restore();
    }
    // Called when a page that is not drawn yet comes into view.
    std::function<void()> onWanted;

  private:
    PageModel* model_;
    QListView* view_;
};

// Ctrl and the wheel zoom; the view scrolls and pans otherwise.
class ZoomFilter final : public QObject {
  public:
    ZoomFilter(QObject* parent, std::function<void(int)> step) : QObject(parent), step_(std::move(step)) {}

  protected:
    // Returning true ends the event here, so the same turn of the wheel does not also scroll the
    // view.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Wheel) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            if (wheel->modifiers() & Qt::ControlModifier) {
                step_(wheel->angleDelta().y() > 0 ? 1 : -1);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void(int)> step_;
};

} // namespace
} // namespace documents

using namespace documents;

// The widgets, model and delegate belong to their Qt parents and the pointers here merely refer to
// them; `pdf` is the one object this struct owns. `imageTried` tells a picture still being decoded
// from one that could not be, since both look like a null picture. `queueDue` is true while an
// updateQueue() timer is pending.
struct DocumentViewer::Parts {
    QToolButton* save = nullptr;
    QToolButton* share = nullptr;
    QStackedWidget* stack = nullptr;
    QLabel* errorText = nullptr;
    QProgressBar* progress = nullptr;
    QScrollArea* imageScroll = nullptr;
    PictureCanvas* image = nullptr;
    bool imageTried = false;
    QListView* pagesList = nullptr;
    std::unique_ptr<platform::PdfDocument> pdf;
    bool queueDue = false;
    PageModel* pageModel = nullptr;
    PageDelegate* pageDelegate = nullptr;
    QLabel* fileName = nullptr;
    QPushButton* open = nullptr;
    double zoom = 1.0;
};

DocumentViewer::DocumentViewer(Api& api, QString orgId, DocumentRef document, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), orgId_(std::move(orgId)), document_(std::move(document)) {
    setObjectName(QStringLiteral("documentViewer"));
    build();
    ready();
}

// orgId_ stays empty here. load() accepts that because a value in given_ skips both the path check
// and the download.
DocumentViewer::DocumentViewer(Api& api, DocumentRef document, LocalFile file, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), document_(std::move(document)), given_(std::move(file.path)) {
    setObjectName(QStringLiteral("documentViewer"));
    build();
    ready();
}

// The PDF is dropped before the folder holding its file is removed. folder_ is set before a
// download starts, so what a failed download left behind goes as well.
DocumentViewer::~DocumentViewer() {
    // The drawing process ends with its document.
    if (parts_)
        parts_->pdf.reset();
    // A file handed to another program stays until the program ends (that
    // program may still be starting); an unshared download goes now.
    if (!handedOn_ && !folder_.isEmpty())
        temp_files::removeFolder(folder_);
}

void DocumentViewer::build() {
    parts_ = std::make_unique<Parts>();
    Parts* p = parts_.get();

    p->save = new QToolButton(this);
    p->save->setObjectName(QStringLiteral("viewerSave"));
    p->save->setAutoRaise(true);
    p->save->setIcon(icons::icon(QStringLiteral("download"), icons::kBrand));
    // Labelled: a bare icon does not say what it does.
    p->save->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    p->share = new QToolButton(this);
    p->share->setObjectName(QStringLiteral("viewerShare"));
    p->share->setAutoRaise(true);
    p->share->setIcon(icons::icon(QStringLiteral("send"), icons::kBrand));
    p->share->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    p->save->setEnabled(false);
    p->share->setEnabled(false);
    addAction(p->save);
    addAction(p->share);
    connect(p->save, &QToolButton::clicked, this, [this] { save(); });
    connect(p->share, &QToolButton::clicked, this, [this] { share(); });

    // render() selects these panels by number, so the order of the addWidget() calls below must
    // stay 0 to 4 as marked.
    p->stack = new QStackedWidget(this);
    p->stack->setObjectName(QStringLiteral("viewerBody"));
    body()->addWidget(p->stack, 1);

    // 0: loading
    auto* loading = new QWidget(p->stack);
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(new Spinner(loading, 32), 0, Qt::AlignCenter);
    p->progress = new QProgressBar(loading);
    p->progress->setObjectName(QStringLiteral("viewerProgress"));
    p->progress->setTextVisible(false);
    p->progress->setMaximumWidth(320);
    // Stays hidden until the download reports a total size; until then the spinner alone shows
    // that work is going on.
    p->progress->hide();
    loadingLayout->addWidget(p->progress, 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    p->stack->addWidget(loading);

    // 1: error
    auto* failed = new QWidget(p->stack);
    auto* failedLayout = new QVBoxLayout(failed);
    p->errorText = textLabel(failed, QStringLiteral("error"), QStringLiteral("viewerError"));
    p->errorText->setAlignment(Qt::AlignCenter);
    failedLayout->addStretch(1);
    failedLayout->addWidget(p->errorText);
    failedLayout->addStretch(1);
    p->stack->addWidget(failed);

    // 2: image
    p->imageScroll = new QScrollArea(p->stack);
    p->imageScroll->setObjectName(QStringLiteral("viewerImage"));
    p->imageScroll->setAlignment(Qt::AlignCenter);
    p->imageScroll->setFrameShape(QFrame::NoFrame);
    // Made without a parent because setWidget() hands it to the scroll area. The scroll area is
    // not set to resize its widget, so the size that render() gives the canvas stands.
    p->image = new PictureCanvas;
    p->image->setObjectName(QStringLiteral("viewerImageLabel"));
    p->imageScroll->setWidget(p->image);
    p->stack->addWidget(p->imageScroll);

    // 3: pages
    p->pagesList = new QListView(p->stack);
    p->pagesList->setObjectName(QStringLiteral("viewerPages"));
    p->pagesList->setFrameShape(QFrame::NoFrame);
    p->pagesList->setSelectionMode(QAbstractItemView::NoSelection);
    // Scrolling by item would jump a whole page at a time, and a sheet is often taller than the
    // view.
    p->pagesList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    p->pagesList->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Lays the pages out again when the view is resized, which matters because sizeHint() derives
    // the sheet from the viewport's width.
    p->pagesList->setResizeMode(QListView::Adjust);
    p->pagesList->setFocusPolicy(Qt::StrongFocus);
    p->pageModel = new PageModel(p->pagesList);
    p->pagesList->setModel(p->pageModel);
    p->pageDelegate = new PageDelegate(p->pageModel, p->pagesList);
    p->pagesList->setItemDelegate(p->pageDelegate);
    p->pageDelegate->onWanted = [this] { updateQueue(); };
    connect(p->pagesList->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateQueue(); });
    p->stack->addWidget(p->pagesList);

    // 4: any other file
    auto* fileHolder = new QWidget(p->stack);
    fileHolder->setObjectName(QStringLiteral("viewerFile"));
    auto* fileLayout = new QVBoxLayout(fileHolder);
    auto* card = new Card(fileHolder);
    card->setObjectName(QStringLiteral("viewerFileCard"));
    card->setMaximumWidth(420);
    auto* icon = new QLabel(card);
    icon->setPixmap(icons::pixmap(QStringLiteral("document"), icons::kBrand, 64));
    icon->setAlignment(Qt::AlignCenter);
    p->fileName = textLabel(card, QStringLiteral("heading"), QStringLiteral("viewerFileName"));
    p->fileName->setAlignment(Qt::AlignCenter);
    auto* open = primaryButton(card, QStringLiteral("viewerOpenOrShare"));
    p->open = open;
    open->setIcon(icons::icon(QStringLiteral("send"), icons::kOnDark));
    connect(open, &QPushButton::clicked, this, [this] { share(); });
    card->layout()->addWidget(icon);
    card->layout()->addWidget(p->fileName);
    card->layout()->addWidget(open, 0, Qt::AlignCenter);
    fileLayout->addStretch(1);
    fileLayout->addWidget(card, 0, Qt::AlignCenter);
    fileLayout->addStretch(1);
    p->stack->addWidget(fileHolder);

    // Step 1 enlarges, -1 shrinks and 0 resets. The factors 1.25 and 0.8 cancel out, so one step
    // in and one step out return to the same size: 1.0, 1.25, 1.0. The zoom does not go below 1.0,
    // the size that fits the width, and images may go up to 6 where other panels stop at 5.
    const auto zoomBy = [this](int step) {
        Parts& v = *parts_;
        const double most = v.stack->currentWidget() == v.imageScroll ? 6.0 : 5.0;
        v.zoom = step == 0 ? 1.0 : std::clamp(v.zoom * (step > 0 ? 1.25 : 0.8), 1.0, most);
        render();
    };
    // The filter sits on the viewports because that is where wheel events arrive. Qt runs the
    // filter installed last first, so it sees them before the scroll area does. Each filter
    // belongs to its viewport.
    for (QWidget* view :
         {static_cast<QWidget*>(p->imageScroll->viewport()), static_cast<QWidget*>(p->pagesList->viewport())})
        view->installEventFilter(new ZoomFilter(view, zoomBy));
    const auto shortcut = [this, zoomBy](const QKeySequence& key, int step) {
        auto* s = new QShortcut(key, this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, [zoomBy, step] { zoomBy(step); });
    };
    shortcut(QKeySequence::ZoomIn, 1);
    // On many keyboards the plus sign needs Shift, so Ctrl with the unshifted "=" key zooms in
    // too.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), 1);
    shortcut(QKeySequence::ZoomOut, -1);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_0), 0);
}

void DocumentViewer::retext() {
    Parts* p = parts_.get();
    if (!p)
        return;
    setTitle(document_.title);
    p->save->setText(l10n::tr("Opslaan", "Save", "حفظ"));
    p->save->setToolTip(plainToolTip(p->save->text()));
    p->save->setAccessibleName(p->save->text());
    p->share->setText(l10n::tr("Delen", "Share", "مشاركة"));
    p->share->setToolTip(plainToolTip(p->share->text()));
    p->share->setAccessibleName(p->share->text());
    p->open->setText(l10n::tr("Openen of delen", "Open or share", "فتح أو مشاركة"));
    p->fileName->setText(document_.fileName);
}

// Leaves either file_ or error_ set, and render() at the end shows whichever it is. Failures from
// the checks, the download and the type test meet in the same handlers, so none of them has to
// update the screen itself.
Task<> DocumentViewer::load(Guard alive) {
    // One load per screen: the document is not fetched again.
    if (file_ || error_)
        co_return;
    try {
        if (!given_ && (!validDocumentPath(document_.path) || orgId_.isEmpty()))
            throw Failure(l10n::tr("Dit document kan niet worden geopend", "This document cannot be opened",
                                   "لا يمكن فتح هذا المستند"));
        QString target;
        if (given_) {
            // Fetched elsewhere into a folder of its own, which goes with
            // this screen like a download's.
            folder_ = QFileInfo(*given_).absolutePath();
            // The exchange empties given_, so from here on the file is treated like a downloaded
            // one, with folder_ deciding what the destructor removes.
            target = *std::exchange(given_, std::nullopt);
        } else {
            folder_ = temp_files::newFolder();
            if (folder_.isEmpty())
                throw Failure(l10n::tr("Het bestand kon niet worden klaargezet",
                                       "The file could not be prepared", "تعذّر تجهيز الملف"));
            target = folder_ + QLatin1Char('/') + main::safeFileName(document_.fileName);
            // The callback can outlive the widgets, so it holds a QPointer, which turns null when
            // the bar is deleted.
            QPointer<QProgressBar> bar = parts_->progress;
            // Named first: GCC 12 frees a lambda made inside a co_await twice.
            std::function<void(qint64, qint64)> progress = [bar](qint64 received, qint64 total) {
                if (!bar || total <= 0)
                    return;
                // The bar counts in thousandths because byte counts may not fit its int range: 250
                // of 2000 bytes gives 125. With an unknown total the callback has already
                // returned.
                bar->setRange(0, 1000);
                bar->setValue(int(received * 1000 / total));
                bar->show();
            };
            Task<> download = api_.downloadFile(Api::organizationPath(orgId_) + document_.path, target,
                                                Api::kMaxDownloadBytes, std::move(progress));
            co_await std::move(download);
        }
        // Whatever it is, it is not offered on as the PDF its type or its
        // name claims it to be.
        try {
            // Worked out before file_ is set, so a file that fails here is removed and does not
            // become available to save() or share().
            handedOnType_ =
                handedOnType(files::head(target), document_.mime, main::safeFileName(document_.fileName));
        } catch (const Failure&) {
            QFile::remove(target);
            throw;
        }
        // Set last: a value in file_ means the file is complete and its type is known, and it is
        // what enables the two buttons.
        file_ = target;
    } catch (const Failure& e) {
        // Checked before error_ is written, because the screen may have closed while the download
        // ran.
        alive.check();
        error_ = e.printed();
    } catch (const std::exception& e) {
        alive.check();
        error_ = printedError(e);
    }
    // Both calls return before their result is there, so the render() below still shows the
    // loading panel. Other media types need no preparation and go straight to the file card.
    if (file_ && document_.mime == QLatin1String("application/pdf"))
        startPdf();
    else if (file_ && document_.mime.startsWith(QLatin1String("image/")))
        startImage();
    render();
}

void DocumentViewer::startPdf() {
    Parts* p = parts_.get();
    p->pdf = platform::registry().pdfRasterizer().open(*file_);
    platform::PdfDocument* pdf = p->pdf.get();
    // An empty list of sizes counts as unreadable. The pages are set before render(), which takes
    // a model without rows to mean that the PDF is still being read.
    connect(pdf, &platform::PdfDocument::opened, this, [this](const QList<QSizeF>& sizes) {
        unreadable_ = sizes.isEmpty();
        parts_->pageModel->setPages(sizes);
        render();
        updateQueue();
    });
    connect(pdf, &platform::PdfDocument::failed, this, [this] {
        // With the pointer released, updateQueue() finds no document and stops asking, while
        // render() falls through to the file card.
        unreadable_ = true;
        // Not deleted inside its own signal.
        parts_->pdf.release()->deleteLater();
        render();
    });
    // Storing the picture repaints its row. The queue is then built again, so that it leaves out
    // this page and follows the view if it has scrolled since.
    connect(pdf, &platform::PdfDocument::pageReady, this, [this](int page, const QImage& image) {
        parts_->pageModel->store(page, image);
        Q_EMIT pageDone(page);
        updateQueue();
    });
    connect(pdf, &platform::PdfDocument::pageFailed, this, [this](int page) {
        // Marking comes before updateQueue(), which would otherwise ask for the same page again.
        parts_->pageModel->markFailed(page);
        Q_EMIT pageDone(page);
        updateQueue();
    });
}

Task<> DocumentViewer::startImage() {
    const Guard alive(this);
    // The lambda holds its own copy of the path and no pointer to the viewer, so the decoding can
    // finish on its thread after the screen has closed.
    auto decode = [path = *file_] { return pictures::decodePicture(path).image; };
    QImage picture = co_await onWorker(std::move(decode));
    if (!alive.ok())
        co_return;
    parts_->image->setPicture(std::move(picture));
    // Set even when the picture is null; render() then stops waiting and shows the file card.
    parts_->imageTried = true;
    render();
}

// Asks for the pages in view and a few around them, in that order, and lets
// go of the pictures further away. Runs once per turn of the event loop.
void DocumentViewer::updateQueue() {
    Parts* p = parts_.get();
    if (!p || !p->pdf || p->queueDue)
        return;
    // Scrolling, painting and arriving pages can call this many times in one turn; the flag folds
    // those calls into one timer.
    p->queueDue = true;
    QTimer::singleShot(0, this, [this] {
        Parts* p = parts_.get();
        // Cleared before the work starts, so that a call made from here on can plan a new run. The
        // document is tested again because it may have failed since the timer was set.
        p->queueDue = false;
        if (!p->pdf)
            return;
        const int rows = p->pageModel->rowCount();
        if (rows == 0)
            return;
        QListView* view = p->pagesList;
        // Probes the middle of the viewport's top and bottom edges. Where no page lies, indexAt()
        // gives row -1, and the fallbacks take the first page for the top and the page after
        // `first`, at most the last one, for the bottom.
        int first = view->indexAt(QPoint(view->viewport()->width() / 2, 0)).row();
        int last = view->indexAt(QPoint(view->viewport()->width() / 2, view->viewport()->height() - 1)).row();
        if (first < 0)
            first = 0;
        if (last < 0)
            last = std::min(rows - 1, first + 1);
        constexpr int kAround = 2;
        // Pictures are kept twice as far out as they are asked for, so scrolling back a little
        // needs no new drawing. With pages 5 and 6 in view, 1 to 10 are kept and the queue is 5,
        // 6, 7, 4, 8, 3, less those already held or failed.
        p->pageModel->keepOnly(first - kAround * 2, last + kAround * 2);
        QList<platform::PdfPageRequest> queue;
        const auto want = [&](int row) {
            if (row >= 0 && row < rows && p->pageModel->wanted(row))
                queue.append({row, p->pageModel->pageSize(row)});
        };
        for (int row = first; row <= last; ++row)
            want(row);
        for (int i = 1; i <= kAround; ++i) {
            want(last + i);
            want(first - i);
        }
        p->pdf->setQueue(std::move(queue));
    });
}

int DocumentViewer::pageCount() const {
    return parts_ ? parts_->pageModel->rowCount() : 0;
}

// Returns a copy, which shares its pixels with the cached image and stays valid after the cache
// drops the page.
QImage DocumentViewer::page(int index) const {
    const QImage* image = parts_ ? parts_->pageModel->image(index) : nullptr;
    return image ? *image : QImage();
}

bool DocumentViewer::pageFailed(int index) const {
    return parts_ && parts_->pageModel->failed(index);
}

// Chooses the panel from the state alone, so it can be called at any time and as often as needed.
// The order counts: an error wins, then a missing file, then the media type. An image or PDF that
// cannot be shown falls through to the file card.
void DocumentViewer::render() {
    Parts* p = parts_.get();
    if (!p)
        return;
    p->save->setEnabled(file_.has_value());
    p->share->setEnabled(file_.has_value());
    if (error_) {
        p->errorText->setText(*error_);
        p->stack->setCurrentIndex(1);
        return;
    }
    if (!file_) {
        p->stack->setCurrentIndex(0);
        return;
    }
    if (document_.mime.startsWith(QLatin1String("image/"))) {
        if (!p->imageTried) {
            p->stack->setCurrentIndex(0);
            return;
        }
        const QImage& picture = p->image->picture();
        if (!picture.isNull()) {
            // At zoom 1 a picture fits the width but is not enlarged beyond its own size. With a
            // viewport of 824 the room is 800: a 4000 by 3000 picture shows at 800 by 600, or 1000
            // by 750 at zoom 1.25, while one 500 wide stays at 500.
            const int room = std::max(100, p->imageScroll->viewport()->width() - 24);
            const int base = std::min(room, picture.width());
            const QSize size(int(base * p->zoom),
                             int(std::lround(base * p->zoom * picture.height() / double(picture.width()))));
            p->image->resize(size);
            p->stack->setCurrentIndex(2);
            return;
        }
    } else if (document_.mime == QLatin1String("application/pdf") && !unreadable_) {
        if (p->pageModel->rowCount() == 0) {
            p->stack->setCurrentIndex(0);
            return;
        }
        // The delegate needs the new zoom before the layout runs, because the layout asks its
        // sizeHint() for the sheet sizes.
        p->pageDelegate->zoom = p->zoom;
        p->pagesList->doItemsLayout();
        p->stack->setCurrentIndex(3);
        updateQueue();
        return;
    }
    p->stack->setCurrentIndex(4);
}

Task<> DocumentViewer::save() {
    if (!file_)
        co_return;
    const Guard alive(this);
    const QString name = main::safeFileName(document_.fileName);
    std::optional<QString> location;
    // C++ does not allow co_await inside a catch handler, so the handler only notes the failure
    // and share() is awaited after it.
    bool noPanel = false;
    try {
        location = co_await platform::registry().filePanels().saveLocation(l10n::tr("Opslaan", "Save", "حفظ"),
                                                                           name, QStringList());
    } catch (...) {
        noPanel = true;
    }
    if (!alive.ok())
        co_return;
    if (noPanel) {
        // No save panel: the share sheet offers the other ways to keep it.
        co_await share();
        co_return;
    }
    // No location without an exception means that the dialog was dismissed, so nothing is saved
    // and nothing is said.
    if (!location)
        co_return;
    // Both paths are copied into the lambda, so the worker thread does not touch the viewer.
    auto copy = [from = *file_, to = *location] { return files::copyFileSafely(from, to); };
    const bool saved = co_await onWorker(std::move(copy));
    if (!alive.ok())
        co_return;
    if (saved) {
        say(this, l10n::tr("Opgeslagen", "Saved", "تم الحفظ"));
        co_return;
    }
    // Not saved (the place cannot be written, the disk is full): said, and
    // the share sheet offers the other ways to keep it.
    say(this, files::notSavedText());
    co_await share();
}

// handedOn_ is set before the wait, so closing the viewer while the sheet is open does not remove
// the file from under the receiving program. It also stays set when sharing fails.
Task<> DocumentViewer::share() {
    if (!file_)
        co_return;
    // The file stays in the private folder until the program ends.
    handedOn_ = true;
    const Guard alive(this);
    try {
        co_await platform::registry().shareSheet().shareFile(*file_, handedOnType_,
                                                             main::safeFileName(document_.fileName));
    } catch (...) {
        // The sheet's outcome is not used (nor is the viewer, once it went).
    }
}

// Without a navigator above `context` the task ends at once and no viewer is made.
Task<> openDocument(QWidget* context, Api& api, QString orgId, DocumentRef ref) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    co_await navigator->push(new DocumentViewer(api, std::move(orgId), std::move(ref)));
}

} // namespace kwantel
