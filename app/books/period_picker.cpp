#include "books/period_picker.h"

#include "books/desktop_books.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/navigation.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kwantel {

PeriodRangeDialog::PeriodRangeDialog(QDate from, QDate to, QWidget* parent)
    : QDialog(parent), from_(new QCalendarWidget(this)), to_(new QCalendarWidget(this)),
      fromTitle_(new QLabel(this)), toTitle_(new QLabel(this)) {
    setObjectName(QStringLiteral("periodRangeDialog"));
    setWindowTitle(l10n::tr("Periode", "Period", "الفترة"));
    const QDate first(2015, 1, 1);
    const QDate last(QDate::currentDate().year() + 1, 12, 31);
    from_->setObjectName(QStringLiteral("periodFrom"));
    to_->setObjectName(QStringLiteral("periodTo"));
    for (QCalendarWidget* c : {from_, to_}) {
        c->setDateRange(first, last);
        c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        c->setGridVisible(false);
    }
    from_->setSelectedDate(from.isValid() ? from : first);
    to_->setSelectedDate(to.isValid() ? to : from_->selectedDate());
    fromTitle_->setText(l10n::tr("Van", "From", "من"));
    toTitle_->setText(l10n::tr("Tot en met", "To", "إلى"));
    fromTitle_->setProperty("role", "rowTitle");
    toTitle_->setProperty("role", "rowTitle");

    auto* grid = new QGridLayout;
    grid->addWidget(fromTitle_, 0, 0);
    grid->addWidget(toTitle_, 0, 1);
    grid->addWidget(from_, 1, 0);
    grid->addWidget(to_, 1, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setObjectName(QStringLiteral("periodOk"));
    ok_->setText(l10n::tr("Kiezen", "Choose", "اختيار"));
    buttons->button(QDialogButtonBox::Cancel)->setText(l10n::tr("Annuleren", "Cancel", "إلغاء"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(from_, &QCalendarWidget::selectionChanged, this, &PeriodRangeDialog::check);
    connect(to_, &QCalendarWidget::selectionChanged, this, &PeriodRangeDialog::check);
    auto* column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addWidget(buttons);
    check();
}

QDate PeriodRangeDialog::from() const {
    return from_->selectedDate();
}
QDate PeriodRangeDialog::to() const {
    return to_->selectedDate();
}

// A range ends on or after its first day.
void PeriodRangeDialog::check() {
    ok_->setEnabled(from() <= to());
}

PeriodPicker::PeriodPicker(QWidget* parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("periodPicker"));
    setProperty("role", "periodPicker");
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setPopupMode(QToolButton::InstantPopup);
    setCursor(Qt::PointingHandCursor);
    setIcon(icons::icon(QStringLiteral("calendar"), icons::kBrand, 18));
    // The name and the dates read left to right in every language, like the
    // dates themselves.
    setLayoutDirection(Qt::LeftToRight);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("periodMenu"));
    for (const QString& key : desktop_books::periodKeys()) {
        QAction* action = menu->addAction(QString());
        action->setObjectName(QStringLiteral("period_") + key);
        action->setData(key);
        connect(action, &QAction::triggered, this, [this, key] { choose(key); });
    }
    setMenu(menu);
    connect(&desktop_books::bookPeriod(), &BookPeriodNotifier::changed, this, &PeriodPicker::retext);
    l10n::live(this, [this] { retext(); });
}

void PeriodPicker::retext() {
    const BookPeriod& p = desktop_books::bookPeriod().value();
    // The dates stay left to right in every language.
    const QString dates = main::isolateLtr(p.from + QStringLiteral(" – ") + p.to);
    setText(compact_ ? desktop_books::periodLabel(p.key)
                     : desktop_books::periodLabel(p.key) + QStringLiteral("  ·  ") + dates);
    setToolTip(l10n::tr("Periode", "Period", "الفترة") + QStringLiteral(": ") + dates);
    setAccessibleName(desktop_books::periodLabel(p.key) + QStringLiteral(", ") + dates);
    for (QAction* action : menu()->actions())
        action->setText(desktop_books::periodLabel(action->data().toString()));
}

void PeriodPicker::setCompact(bool compact) {
    if (compact == compact_)
        return;
    compact_ = compact;
    retext();
}

QSize PeriodPicker::minimumSizeHint() const {
    QSize size = QToolButton::minimumSizeHint();
    const QString name = desktop_books::periodLabel(desktop_books::bookPeriod().value().key);
    // The name, the icon, the menu arrow and the padding around them.
    size.setWidth(std::min(size.width(), fontMetrics().horizontalAdvance(name) + iconSize().width() + 52));
    return size;
}

void PeriodPicker::choose(const QString& key) {
    if (key == QLatin1String("custom")) {
        openRange();
        return;
    }
    desktop_books::bookPeriod().set(desktop_books::periodFor(key));
}

void PeriodPicker::openRange() {
    const BookPeriod& p = desktop_books::bookPeriod().value();
    auto* dialog = new PeriodRangeDialog(QDate::fromString(p.from, Qt::ISODate),
                                         QDate::fromString(p.to, Qt::ISODate), window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, dialog, [dialog] {
        desktop_books::bookPeriod().set(
            {desktop_books::iso(dialog->from()), desktop_books::iso(dialog->to()), QStringLiteral("custom")});
    });
    dialogs::dimBehind(dialog);
    dialog->open();
}

} // namespace kwantel
