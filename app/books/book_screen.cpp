#include "books/book_screen.h"

#include "books/period_picker.h"
#include "core/api.h"
#include "core/errors.h"
#include "core/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kwantel {

namespace {
// The margin of a book on every side.
constexpr int kBookPageMargin = 16;
// The loading bar's height over the book's top edge.
constexpr int kBookLoadingBarHeight = 2;
// Below this width the period control shows its name without the dates.
constexpr int kBookCompactWidth = 640;
} // namespace

BookScreen::BookScreen(Api& api, QString orgId, l10n::Text title, std::optional<l10n::Text> subtitle,
                       QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), orgId_(std::move(orgId)), title_(title),
      subtitleText_(std::move(subtitle)) {
    setProperty("role", "bookPage");
    dataPeriod_ = desktop_books::bookPeriod().value();
    // The book keeps the page's margins: its table, totals and buttons never
    // touch the window's edge. The loading bar above it runs edge to edge.
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("bookPage"));
    page_ = page;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(kBookPageMargin, 4, kBookPageMargin, kBookPageMargin);
    pageLayout->setSpacing(8);
    body()->addWidget(page, 1);
    subtitle_ = textLabel(page, QStringLiteral("muted"), QStringLiteral("bookSubtitle"));
    subtitle_->setVisible(subtitleText_.has_value());
    alignLeading(subtitle_);
    pageLayout->addWidget(subtitle_);
    errorLine()->setObjectName(QStringLiteral("bookError"));
    pageLayout->addWidget(errorLine());

    stack_ = new QStackedWidget(page);
    stack_->setObjectName(QStringLiteral("bookBody"));
    spinnerPage_ = new QWidget(stack_);
    auto* spinnerLayout = new QVBoxLayout(spinnerPage_);
    spinnerLayout->addStretch(1);
    spinnerLayout->addWidget(new Spinner(spinnerPage_, 28), 0, Qt::AlignCenter);
    spinnerLayout->addStretch(1);
    failureLabel_ = textLabel(stack_, QStringLiteral("error"), QStringLiteral("bookFailure"));
    failureLabel_->setAlignment(Qt::AlignCenter);
    content_ = new QWidget(stack_);
    content_->setObjectName(QStringLiteral("bookContent"));
    stack_->addWidget(spinnerPage_);
    stack_->addWidget(failureLabel_);
    stack_->addWidget(content_);
    pageLayout->addWidget(stack_, 1);

    // A reload of figures on screen shows a thin bar lying over the top edge
    // of the book, outside the layout, so that nothing below it moves; the
    // first load shows the spinner instead.
    body()->removeWidget(loadingBar());
    loadingBar()->setParent(page);
    loadingBar()->setFixedHeight(kBookLoadingBarHeight);
    loadingBar()->hide();

    auto* heading = new QWidget(this);
    heading_ = new QHBoxLayout(heading);
    heading_->setContentsMargins(0, 0, 0, 0);
    heading_->setSpacing(8);
    picker_ = new PeriodPicker(heading);
    heading_->addWidget(picker_);
    addAction(heading);
    enableRefresh();

    // Every book built so far follows the period, also while hidden in a
    // section of the wide layout; one not shown yet loads when first shown.
    connect(&desktop_books::bookPeriod(), &BookPeriodNotifier::changed, this, [this] {
        if (shown_)
            reload();
    });
}

BookScreen::~BookScreen() = default;

void BookScreen::addHeadingAction(QWidget* action) {
    // Actions stand before the period control.
    heading_->insertWidget(heading_->count() - 1, action);
}

void BookScreen::hidePeriod() {
    picker_->hide();
}

void BookScreen::forgetData() {
    hasData_ = false;
    dataKey_.clear();
    failure_.clear();
    dataPeriod_ = desktop_books::bookPeriod().value();
    decode(nullptr);
    build();
    render();
}

// The same days count as the same figures.
QString BookScreen::figuresKey(const BookPeriod& p) const {
    return p.from + QLatin1Char('/') + p.to;
}

QString BookScreen::orgPath(const QString& below) const {
    return Api::organizationPath(orgId_) + below;
}

void BookScreen::resizeEvent(QResizeEvent* event) {
    const bool compact = width() < kBookCompactWidth;
    if (compact != compact_) {
        compact_ = compact;
        picker_->setCompact(compact);
        render();
    }
    Screen::resizeEvent(event);
    loadingBar()->setGeometry(0, 0, page_->width(), kBookLoadingBarHeight);
}

void BookScreen::showEvent(QShowEvent* event) {
    shown_ = true;
    Screen::showEvent(event);
}

Task<> BookScreen::load(Guard) {
    const BookPeriod period = desktop_books::bookPeriod().value();
    const QString key = figuresKey(period);
    failure_.clear();
    if (orgId_.isEmpty())
        co_return;
    const QString path = requestPath(period);
    // The answer is decoded into records as it arrives; a year of a large
    // business fits, and past the limit the failure suggests a shorter period.
    const std::shared_ptr<BookReading> reading = this->reading();
    Api::ListRows rows;
    if (reading->rows) {
        rows.count = [reading](std::size_t items) { reading->count(items); };
        rows.row = [reading](Json& item, std::size_t place, int part) { reading->row(item, place, part); };
    }
    const QString tooLarge =
        l10n::tr("De gegevens van deze periode zijn te groot om te tonen. Kies een kortere periode.",
                 "The figures of this period are too large to show. Choose a shorter period.",
                 "بيانات هذه الفترة أكبر من أن تُعرض. اختر فترة أقصر.");
    try {
        // A failure arrives here only for the newest load of a living screen.
        reading->rest = co_await api_.requestList(path, reading->listKey, std::move(rows), tooLarge);
    } catch (const std::exception& e) {
        if (!hasData_ || dataKey_ != key) {
            // Never the figures of another period under this period's name:
            // the failure stands alone until a load succeeds.
            hasData_ = false;
            dataKey_.clear();
            dataPeriod_ = period;
            decode(nullptr);
            build();
            failure_ = printedError(e);
        }
        throw;
    }
    hasData_ = true;
    dataKey_ = key;
    dataPeriod_ = period;
    decode(reading.get());
    build();
}

QString BookScreen::loadFailureText(const std::exception& e) const {
    // Shown in place of the body when there is nothing to show; in the
    // error line above the figures of this period when a refresh failed.
    return failure_.isEmpty() ? Screen::loadFailureText(e) : QString();
}

void BookScreen::render() {
    const bool figures = hasData_ && showsFigures();
    loadingBar()->setVisible((loading() || building()) && figures);
    if (loadingBar()->isVisible()) {
        loadingBar()->setGeometry(0, 0, page_->width(), kBookLoadingBarHeight);
        loadingBar()->raise();
    }
    if (figures)
        stack_->setCurrentWidget(content_);
    else if (!hasData_ && !failure_.isEmpty() && !loading())
        stack_->setCurrentWidget(failureLabel_);
    else
        stack_->setCurrentWidget(spinnerPage_);
    failureLabel_->setText(failure_);
}

void BookScreen::retext() {
    setTitle(title_());
    if (subtitleText_)
        subtitle_->setText((*subtitleText_)());
    if (hasData_)
        build();
}

} // namespace kwantel
