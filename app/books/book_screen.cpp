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

BookScreen::BookScreen(Api& api, QString orgId, l10n::Text title, std::optional<l10n::Text> subtitle,
                       QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), orgId_(std::move(orgId)), title_(title),
      subtitleText_(std::move(subtitle)) {
    setProperty("role", "bookPage");
    dataPeriod_ = desktop_books::bookPeriod().value();
    subtitle_ = textLabel(this, QStringLiteral("muted"), QStringLiteral("bookSubtitle"));
    subtitle_->setVisible(subtitleText_.has_value());
    body()->insertWidget(0, subtitle_);
    errorLine()->setObjectName(QStringLiteral("bookError"));
    body()->addWidget(errorLine());

    stack_ = new QStackedWidget(this);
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
    body()->addWidget(stack_, 1);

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
    data_.reset();
    dataKey_.clear();
    failure_.clear();
    dataPeriod_ = desktop_books::bookPeriod().value();
    decode(Json());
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

void BookScreen::showEvent(QShowEvent* event) {
    shown_ = true;
    Screen::showEvent(event);
}

QCoro::Task<> BookScreen::load(Guard alive) {
    const BookPeriod period = desktop_books::bookPeriod().value();
    const QString key = figuresKey(period);
    failure_.clear();
    if (orgId_.isEmpty())
        co_return;
    const QString path = requestPath(period);
    Json answer;
    try {
        // A failure arrives here only for the newest load of a living screen.
        answer = co_await alive(api_.request(path));
    } catch (const std::exception& e) {
        if (!data_ || dataKey_ != key) {
            // Never the figures of another period under this period's name:
            // the failure stands alone until a load succeeds.
            data_.reset();
            dataKey_.clear();
            dataPeriod_ = period;
            decode(Json());
            build();
            failure_ = printedError(e);
        }
        throw;
    }
    data_ = std::move(answer);
    dataKey_ = key;
    dataPeriod_ = period;
    decode(*data_);
    build();
}

QString BookScreen::loadFailureText(const std::exception& e) const {
    // Shown in place of the body when there is nothing to show; in the
    // error line above the figures of this period when a refresh failed.
    return failure_.isEmpty() ? Screen::loadFailureText(e) : QString();
}

void BookScreen::render() {
    if (data_)
        stack_->setCurrentWidget(content_);
    else if (!failure_.isEmpty() && !loading())
        stack_->setCurrentWidget(failureLabel_);
    else
        stack_->setCurrentWidget(spinnerPage_);
    failureLabel_->setText(failure_);
}

void BookScreen::retext() {
    setTitle(title_());
    if (subtitleText_)
        subtitle_->setText((*subtitleText_)());
    if (data_)
        build();
}

} // namespace kwantel
