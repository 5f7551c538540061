/*
 * Lays out one column of fixed slots and fills them later: the constructor makes the labels, an
 * empty layout for the notices and the error line, and the setters put data into them. It fetches
 * nothing itself; the button and the refresh shortcuts run the same callback, and what comes of it
 * is handed back through setSummary. The title and summary are kept as members because retext
 * writes the labels from them again, after new data as well as on a language change.
 */
#include "core/desktop_dashboard.h"

#include "core/main.h"
#include "core/screen.h"

#include "core/icons.h"
#include "core/l10n.h"
#include "core/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kwantel {

DesktopDashboard::DesktopDashboard(QString title, std::function<void()> onRefresh,
                                   std::function<void(const QString&)> onOpenSection, QWidget* parent)
    : Page(Bar::none, parent), title_(std::move(title)), onRefresh_(std::move(onRefresh)),
      onOpenSection_(std::move(onOpenSection)) {
    setObjectName(QStringLiteral("desktopDashboard"));
    auto* col = column(1400);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    kicker_ = textLabel(this, QStringLiteral("kicker"), QStringLiteral("overviewKicker"));
    heading_ = textLabel(this, QStringLiteral("title"), QStringLiteral("overviewTitle"));
    alignLeading(heading_);
    asOf_ = textLabel(this, QStringLiteral("muted"), QStringLiteral("overviewAsOf"));
    titles->addWidget(kicker_);
    titles->addWidget(heading_);
    titles->addWidget(asOf_);
    refresh_ = new QPushButton(this);
    refresh_->setObjectName(QStringLiteral("dashboardRefresh"));
    refresh_->setProperty("role", "outlined");
    refresh_->setIcon(icons::icon(QStringLiteral("refresh"), icons::kBrand, 18));
    header->addLayout(titles, 1);
    header->addWidget(refresh_, 0, Qt::AlignBottom);
    col->addLayout(header);

    // Added while still empty, so that cards arriving later land between the header and the error
    // line.
    noticesLayout_ = new QVBoxLayout;
    noticesLayout_->setContentsMargins(0, 0, 0, 0);
    noticesLayout_->setSpacing(10);
    col->addLayout(noticesLayout_);

    error_ = new MessageLine(MessageLine::Kind::error, this);
    error_->setObjectName(QStringLiteral("homeError"));
    col->addWidget(error_);
    column_ = col;

    connect(refresh_, &QPushButton::clicked, this, [this] {
        if (onRefresh_)
            onRefresh_();
    });
    addRefreshShortcuts(this, [this] {
        if (onRefresh_)
            onRefresh_();
    });
    // Registered after the widgets are made, since retext uses the labels and the button without a
    // null check.
    l10n::live(this, [this] { retext(); });
}

DesktopDashboard::~DesktopDashboard() = default;

void DesktopDashboard::retext() {
    kicker_->setText(l10n::tr("OVERZICHT", "OVERVIEW", "نظرة عامة"));
    heading_->setText(title_);
    // Without a summary, or with an empty "asOf", the line is hidden; with "2026-08-15" it reads
    // "As of 2026-08-15" in English.
    const QString asOf = summary_ ? json::text(*summary_, "asOf") : QString();
    asOf_->setText(asOf.isEmpty()
                       ? QString()
                       : l10n::tr("Stand per ", "As of ", "حتى تاريخ ") + main::isolateLtrAlways(asOf));
    asOf_->setVisible(!asOf.isEmpty());
    refresh_->setText(l10n::tr("Vernieuwen", "Refresh", "تحديث"));
}

void DesktopDashboard::setHeading(const QString& title) {
    title_ = title;
    retext();
}

void DesktopDashboard::setSummary(const std::optional<Json>& summary, const std::optional<QString>& error) {
    summary_ = summary;
    // No error becomes an empty message, which replaces the text of an earlier failure.
    error_->setMessage(error.value_or(QString()));
    retext();
}

void DesktopDashboard::setContent(QWidget* content) {
    content->setParent(this);
    // Lands below the error line, the last thing the constructor added. A further call appends
    // beneath the earlier content rather than replacing it.
    column_->addWidget(content);
}

int DesktopDashboard::spacing() const {
    return column_->spacing();
}

void DesktopDashboard::setNotices(QList<QWidget*> notices) {
    // deleteLater leaves the old cards alive until control is back in the event loop, so they are
    // hidden first and don't show beside the new ones. A card from the old list must not be passed
    // in again: its deletion is already scheduled.
    for (QWidget* old : std::as_const(notices_)) {
        old->hide();
        old->deleteLater();
    }
    notices_ = std::move(notices);
    for (QWidget* notice : std::as_const(notices_))
        noticesLayout_->addWidget(notice);
}

} // namespace kwantel
