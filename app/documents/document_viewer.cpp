#include "documents/document_viewer.h"

#include "core/api.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/widgets.h"
#include "documents/shared.h"
#include "platform/platform.h"

#include <QAbstractListModel>
#include <QBuffer>
#include <QFile>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kwantel {

DocumentRef DocumentRef::fromJson(const Json& record) {
    return {json::text(record, "path"), json::text(record, "mime"), json::text(record, "fileName"),
            json::text(record, "title")};
}

namespace documents {

bool validDocumentPath(const QString& path) {
    if (!path.startsWith(QLatin1Char('/')))
        return false;
    if (path.contains(QLatin1String("..")) || path.contains(QLatin1Char('?')) ||
        path.contains(QLatin1Char('#')) || path.contains(QLatin1Char('\\')))
        return false;
    for (QChar c : path)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
    return true;
}

namespace {

// The width an A4 page has at the render resolution; the rasteriser keeps
// each page's own proportions.
constexpr int kPageWidth = int(595.0 * kRenderDpi / 72.0 + 0.5);
constexpr int kMaxPages = 1000;

QString tooLargeText() {
    return l10n::tr("Dit document is te groot om te tonen", "This document is too large to show",
                    "هذا المستند أكبر من أن يُعرض");
}

// A decoded image of `bytes`, or a null image when it cannot be read or would
// hold more than the allowed number of pixels.
QImage decodeBounded(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(int(kMaxImagePixels * 4 / (1024 * 1024)) + 1);
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > kMaxImagePixels)
        return {};
    return reader.read();
}

// Renders every page of `pdf` onto white and encodes each as PNG. Fails with
// a message when the document cannot be read or its pages would hold more
// pixels than the budget.
QList<QByteArray> renderPages(const QByteArray& pdf) {
    platform::PdfRasterizer& rasterizer = platform::registry().pdfRasterizer();
    const int count = rasterizer.pageCount(pdf);
    if (count > kMaxPages)
        throw Failure(tooLargeText());
    QList<QByteArray> pages;
    qint64 pixels = 0;
    for (int i = 0; i < count; ++i) {
        const QImage page = rasterizer.renderPage(pdf, i, kPageWidth);
        if (page.isNull())
            throw Failure(l10n::tr("De pagina kon niet worden getoond", "The page could not be shown",
                                   "تعذّر عرض الصفحة"));
        pixels += qint64(page.width()) * page.height();
        if (pixels > kMaxRenderedPixels)
            throw Failure(tooLargeText());
        const QImage white = onWhite(page);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!white.save(&buffer, "PNG"))
            throw Failure(l10n::tr("De pagina kon niet worden getoond", "The page could not be shown",
                                   "تعذّر عرض الصفحة"));
        pages.append(png);
    }
    return pages;
}

// The rendered pages as a list model: one row per page, decoded only while
// it is drawn (through the pixmap cache), so a long PDF costs its PNGs.
class PageModel final : public QAbstractListModel {
  public:
    explicit PageModel(QObject* parent) : QAbstractListModel(parent) {}
    void setPages(QList<QByteArray> pages) {
        beginResetModel();
        pages_ = std::move(pages);
        sizes_.clear();
        for (const QByteArray& png : pages_) {
            QBuffer buffer;
            buffer.setData(png);
            buffer.open(QIODevice::ReadOnly);
            sizes_.append(QImageReader(&buffer).size());
        }
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(pages_.size());
    }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    QSize pageSize(int row) const { return sizes_.value(row); }
    QPixmap pixmap(int row) const {
        const QString key = QStringLiteral("kwantel-page-%1-%2").arg(quintptr(this)).arg(row);
        QPixmap found;
        if (QPixmapCache::find(key, &found))
            return found;
        found.loadFromData(pages_.value(row), "PNG");
        QPixmapCache::insert(key, found);
        return found;
    }

  private:
    QList<QByteArray> pages_;
    QList<QSize> sizes_;
};

constexpr int kSheetGap = 12;

// Draws each page as a sheet at the view's width times the zoom.
class PageDelegate final : public QStyledItemDelegate {
  public:
    PageDelegate(PageModel* model, QListView* view) : QStyledItemDelegate(view), model_(model), view_(view) {}
    double zoom = 1.0;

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
        painter->drawPixmap(sheet, model_->pixmap(index.row()));
        painter->restore();
    }

  private:
    PageModel* model_;
    QListView* view_;
};

// Ctrl and the wheel zoom; the view scrolls and pans otherwise.
class ZoomFilter final : public QObject {
  public:
    ZoomFilter(QObject* parent, std::function<void(int)> step) : QObject(parent), step_(std::move(step)) {}

  protected:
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

struct DocumentViewer::Parts {
    QToolButton* save = nullptr;
    QToolButton* share = nullptr;
    QStackedWidget* stack = nullptr;
    QLabel* errorText = nullptr;
    QScrollArea* imageScroll = nullptr;
    QLabel* image = nullptr;
    QImage decoded;
    QListView* pagesList = nullptr;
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

DocumentViewer::DocumentViewer(Api& api, DocumentRef document, QByteArray bytes, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), document_(std::move(document)), given_(std::move(bytes)) {
    setObjectName(QStringLiteral("documentViewer"));
    build();
    ready();
}

DocumentViewer::~DocumentViewer() = default;

void DocumentViewer::build() {
    parts_ = std::make_unique<Parts>();
    Parts* p = parts_.get();

    p->save = new QToolButton(this);
    p->save->setObjectName(QStringLiteral("viewerSave"));
    p->save->setAutoRaise(true);
    p->save->setIcon(icons::icon(QStringLiteral("download"), icons::kBrand));
    p->share = new QToolButton(this);
    p->share->setObjectName(QStringLiteral("viewerShare"));
    p->share->setAutoRaise(true);
    p->share->setIcon(icons::icon(QStringLiteral("send"), icons::kBrand));
    p->save->setEnabled(false);
    p->share->setEnabled(false);
    addAction(p->save);
    addAction(p->share);
    connect(p->save, &QToolButton::clicked, this, [this] { save(); });
    connect(p->share, &QToolButton::clicked, this, [this] { share(); });

    p->stack = new QStackedWidget(this);
    p->stack->setObjectName(QStringLiteral("viewerBody"));
    body()->addWidget(p->stack, 1);

    // 0: loading
    auto* loading = new QWidget(p->stack);
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(new Spinner(loading, 32), 0, Qt::AlignCenter);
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
    p->image = new QLabel;
    p->image->setObjectName(QStringLiteral("viewerImageLabel"));
    p->image->setAlignment(Qt::AlignCenter);
    p->imageScroll->setWidget(p->image);
    p->stack->addWidget(p->imageScroll);

    // 3: pages
    p->pagesList = new QListView(p->stack);
    p->pagesList->setObjectName(QStringLiteral("viewerPages"));
    p->pagesList->setFrameShape(QFrame::NoFrame);
    p->pagesList->setSelectionMode(QAbstractItemView::NoSelection);
    p->pagesList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    p->pagesList->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    p->pagesList->setResizeMode(QListView::Adjust);
    p->pagesList->setFocusPolicy(Qt::StrongFocus);
    p->pageModel = new PageModel(p->pagesList);
    p->pagesList->setModel(p->pageModel);
    p->pageDelegate = new PageDelegate(p->pageModel, p->pagesList);
    p->pagesList->setItemDelegate(p->pageDelegate);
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

    const auto zoomBy = [this](int step) {
        Parts& v = *parts_;
        const double most = v.stack->currentWidget() == v.imageScroll ? 6.0 : 5.0;
        v.zoom = step == 0 ? 1.0 : std::clamp(v.zoom * (step > 0 ? 1.25 : 0.8), 1.0, most);
        render();
    };
    for (QWidget* view :
         {static_cast<QWidget*>(p->imageScroll->viewport()), static_cast<QWidget*>(p->pagesList->viewport())})
        view->installEventFilter(new ZoomFilter(view, zoomBy));
    const auto shortcut = [this, zoomBy](const QKeySequence& key, int step) {
        auto* s = new QShortcut(key, this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, [zoomBy, step] { zoomBy(step); });
    };
    shortcut(QKeySequence::ZoomIn, 1);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), 1);
    shortcut(QKeySequence::ZoomOut, -1);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_0), 0);
}

void DocumentViewer::retext() {
    Parts* p = parts_.get();
    if (!p)
        return;
    setTitle(document_.title);
    p->save->setToolTip(l10n::tr("Opslaan", "Save", "حفظ"));
    p->save->setAccessibleName(p->save->toolTip());
    p->share->setToolTip(l10n::tr("Delen", "Share", "مشاركة"));
    p->share->setAccessibleName(p->share->toolTip());
    p->open->setText(l10n::tr("Openen of delen", "Open or share", "فتح أو مشاركة"));
    p->fileName->setText(document_.fileName);
}

QCoro::Task<> DocumentViewer::load(Guard alive) {
    // One load per screen: the document is not fetched again.
    if (bytes_ || error_)
        co_return;
    try {
        QByteArray downloaded;
        if (given_) {
            downloaded = *given_;
        } else {
            if (!validDocumentPath(document_.path) || orgId_.isEmpty())
                throw Failure(l10n::tr("Dit document kan niet worden geopend",
                                       "This document cannot be opened", "لا يمكن فتح هذا المستند"));
            downloaded = co_await alive(api_.download(Api::organizationPath(orgId_) + document_.path));
        }
        QList<QByteArray> pages;
        if (document_.mime == QLatin1String("application/pdf"))
            pages = renderPages(downloaded);
        alive.check();
        bytes_ = downloaded;
        pages_ = std::move(pages);
    } catch (const Failure& e) {
        alive.check();
        error_ = e.printed();
    } catch (const std::exception& e) {
        alive.check();
        error_ = printedError(e);
    }
    render();
}

void DocumentViewer::render() {
    Parts* p = parts_.get();
    if (!p)
        return;
    p->save->setEnabled(bytes_.has_value());
    p->share->setEnabled(bytes_.has_value());
    if (error_) {
        p->errorText->setText(*error_);
        p->stack->setCurrentIndex(1);
        return;
    }
    if (!bytes_) {
        p->stack->setCurrentIndex(0);
        return;
    }
    if (document_.mime.startsWith(QLatin1String("image/"))) {
        if (p->decoded.isNull())
            p->decoded = decodeBounded(*bytes_);
        if (!p->decoded.isNull()) {
            const int room = std::max(100, p->imageScroll->viewport()->width() - 24);
            const int base = std::min(room, p->decoded.width());
            const QSize size(int(base * p->zoom), int(std::lround(base * p->zoom * p->decoded.height() /
                                                                  double(p->decoded.width()))));
            p->image->setPixmap(
                QPixmap::fromImage(p->decoded.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
            p->image->resize(size);
            p->stack->setCurrentIndex(2);
            return;
        }
    } else if (!pages_.isEmpty()) {
        if (p->pageModel->rowCount() != pages_.size())
            p->pageModel->setPages(pages_);
        p->pageDelegate->zoom = p->zoom;
        p->pagesList->doItemsLayout();
        p->stack->setCurrentIndex(3);
        return;
    }
    p->stack->setCurrentIndex(4);
}

QCoro::Task<> DocumentViewer::save() {
    if (!bytes_)
        co_return;
    const Guard alive(this);
    const QString name = main::safeFileName(document_.fileName);
    std::optional<QString> location;
    bool failed = false;
    try {
        location =
            platform::registry().filePanels().saveLocation(l10n::tr("Opslaan", "Save", "حفظ"), name, {});
        if (location) {
            QSaveFile file(*location);
            if (!file.open(QIODevice::WriteOnly) || file.write(*bytes_) != bytes_->size() || !file.commit())
                failed = true;
        }
    } catch (...) {
        failed = true;
    }
    if (!alive.ok())
        co_return;
    if (failed) {
        co_await share();
        co_return;
    }
    if (location)
        say(this, l10n::tr("Opgeslagen", "Saved", "تم الحفظ"));
}

QCoro::Task<> DocumentViewer::share() {
    if (!bytes_)
        co_return;
    try {
        shareBytes(*bytes_, document_.mime, document_.fileName);
    } catch (...) {
        // The sheet's outcome is not used.
    }
    co_return;
}

QCoro::Task<> openDocument(QWidget* context, Api& api, QString orgId, DocumentRef ref) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    co_await navigator->push(new DocumentViewer(api, std::move(orgId), std::move(ref)));
}

} // namespace kwantel
