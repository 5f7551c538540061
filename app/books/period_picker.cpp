/*
 * Lets the user choose the period that the books share. A menu entry either sets a computed period
 * on the process-wide notifier at once or opens the range dialog, which sets one when it is
 * accepted. The picker does not update its own text after a choice: it listens to the notifier, so
 * a change made elsewhere shows in the same way. In the dialog the first day's field drives the
 * lower bound of the last day's field.
 */
#include "books/period_picker.h"

#include "books/desktop_books.h"
#include "core/date_field.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/navigation.h"
#include "core/widgets.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kwantel {

PeriodRangeDialog::PeriodRangeDialog(QDate from, QDate to, QWidget* parent)
    : QDialog(parent), from_(new DateField(QStringLiteral("periodFrom"), this)),
      to_(new DateField(QStringLiteral("periodTo"), this)), heading_(new QLabel(this)),
      fromTitle_(new QLabel(this)), toTitle_(new QLabel(this)) {
    setObjectName(QStringLiteral("periodRangeDialog"));
    const QDate first(2015, 1, 1);
    // The upper bound is fixed when the dialog is made: opened during 2024, it allows days up to
    // 31 December 2025.
    const QDate last(QDate::currentDate().year() + 1, 12, 31);
    for (DateField* field : {from_, to_}) {
        field->setRange(first, last);
        field->setRequired(true);
    }
    // A start that is no date falls back to the earliest day allowed, and a missing end falls back
    // to the start, so both fields open filled.
    from_->setDate(from.isValid() ? from : first);
    to_->setDate(to.isValid() ? to : from_->date().value_or(first));
    to_->setRangeMessages(
        [this] {
            // Without a first day the lower bound is the general one, so the message names that
            // date instead of speaking of a first day that is not there.
            if (!from_->date())
                return l10n::tr(QStringLiteral("Kies een datum vanaf %1."),
                                QStringLiteral("Choose a date from %1."),
                                QStringLiteral("اختر تاريخًا من %1."))
                    .arg(main::isolateLtr(desktop_books::iso(to_->first())));
            return l10n::tr(QStringLiteral("De laatste dag valt niet voor de eerste (%1)."),
                            QStringLiteral("The last day cannot come before the first (%1)."),
                            QStringLiteral("لا يمكن أن يسبق اليوم الأخير اليوم الأول (%1)."))
                .arg(main::isolateLtr(desktop_books::iso(to_->first())));
        },
        {});
    // Needed once by hand, because the signals that keep the bound up to date are connected
    // further down.
    followFirstDay();
    heading_->setObjectName(QStringLiteral("periodRangeTitle"));
    heading_->setProperty("role", "heading");
    fromTitle_->setProperty("role", "rowTitle");
    toTitle_->setProperty("role", "rowTitle");
    fromTitle_->setBuddy(from_->edit());
    toTitle_->setBuddy(to_->edit());

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    grid->addWidget(fromTitle_, 0, 0);
    grid->addWidget(toTitle_, 0, 1);
    grid->addWidget(from_, 1, 0, Qt::AlignTop);
    grid->addWidget(to_, 1, 1, Qt::AlignTop);
    // Buttons of our own (the standard ones carry the desktop's icons, which
    // no other dialog of the program shows).
    auto* buttons = new QDialogButtonBox(this);
    cancel_ = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    ok_ = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    ok_->setObjectName(QStringLiteral("periodOk"));
    cancel_->setObjectName(QStringLiteral("periodCancel"));
    ok_->setDefault(true);
    // Goes through choose() and not straight to accept(), so the dialog stays open while a field
    // does not read.
    connect(buttons, &QDialogButtonBox::accepted, this, &PeriodRangeDialog::choose);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The last day may not come before the first: its field takes its
    // lower bound from the first field.
    connect(from_, &DateField::dateChosen, this, &PeriodRangeDialog::followFirstDay);
    // Typing counts as well as choosing on the calendar; otherwise the last day would be held
    // against an outdated first day.
    connect(from_, &DateField::edited, this, &PeriodRangeDialog::followFirstDay);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    column->addWidget(heading_);
    column->addLayout(grid);
    column->addWidget(buttons);
    // The labels and buttons were made without text and get it in retext(), which uses ok_ and
    // cancel_, so this has to come after they exist.
    l10n::live(this, [this] { retext(); });
    from_->setFocus();
}

void PeriodRangeDialog::retext() {
    setWindowTitle(l10n::tr("Periode", "Period", "الفترة"));
    heading_->setText(l10n::tr("Eigen periode", "Custom period", "فترة مخصصة"));
    fromTitle_->setText(l10n::tr("Van", "From", "من"));
    toTitle_->setText(l10n::tr("Tot en met", "To", "إلى"));
    ok_->setText(l10n::tr("Kiezen", "Choose", "اختيار"));
    cancel_->setText(l10n::tr("Annuleren", "Cancel", "إلغاء"));
}

void PeriodRangeDialog::followFirstDay() {
    const QDate first(2015, 1, 1);
    const std::optional<QDate> day = from_->date();
    // With a first day of 2024-03-10 the last day may be 2024-03-10 or later, so a period of one
    // day is allowed. An empty first field puts the bound back to the constructor's earliest day;
    // keep the two dates equal. The upper bound stays as it was.
    to_->setRange(day ? *day : first, to_->last());
    to_->setCalendarStart(day ? *day : QDate());
}

QDate PeriodRangeDialog::from() const {
    return from_->date().value_or(QDate());
}
QDate PeriodRangeDialog::to() const {
    return to_->date().value_or(QDate());
}

void PeriodRangeDialog::choose() {
    const std::optional<QDate> first = from_->check();
    // The bound is brought up to date between the two checks, so the last day is judged against
    // the first day as it stands now. Both checks run before either return, and the focus goes to
    // the earlier field that fails.
    followFirstDay();
    const std::optional<QDate> last = to_->check();
    if (!first) {
        from_->setFocus();
        return;
    }
    if (!last) {
        to_->setFocus();
        return;
    }
    accept();
}

PeriodPicker::PeriodPicker(QWidget* parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("periodPicker"));
    setProperty("role", "periodPicker");
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A click anywhere on the button opens the menu; the button has no action of its own.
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
        // retext() reads the key back from here to label the entry in the current language.
        action->setData(key);
        connect(action, &QAction::triggered, this, [this, key] { choose(key); });
    }
    // Must come before retext() can run, since that walks through menu()->actions().
    setMenu(menu);
    connect(&desktop_books::bookPeriod(), &BookPeriodNotifier::changed, this, &PeriodPicker::retext);
    l10n::live(this, [this] { retext(); });
}

void PeriodPicker::retext() {
    const BookPeriod& p = desktop_books::bookPeriod().value();
    // The dates stay left to right in every language.
    const QString dates = main::isolateLtr(p.from + QStringLiteral(" – ") + p.to);
    // The compact form drops the dates from the button only; the tooltip and the accessible name
    // keep them.
    setText(compact_ ? desktop_books::periodLabel(p.key)
                     : desktop_books::periodLabel(p.key) + QStringLiteral("  ·  ") + dates);
    setToolTip(plainToolTip(l10n::tr("Periode", "Period", "الفترة") + QStringLiteral(": ") + dates));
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
    // The name, the icon, the menu arrow and the padding around them (the
    // arrow stands in the padding on the right, clear of the name).
    size.setWidth(std::min(size.width(), fontMetrics().horizontalAdvance(name) + iconSize().width() + 72));
    return size;
}

void PeriodPicker::choose(const QString& key) {
    // Has to be caught here, because periodFor would answer "custom" with this year.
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
    // open() returns at once, so the dialog outlives this method and frees itself when closed; the
    // result arrives through the accepted signal.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, dialog, [dialog] {
        // Both fields have passed their checks by now, so the two dates are there. The period is
        // put together directly to keep the key "custom".
        desktop_books::bookPeriod().set(
            {desktop_books::iso(dialog->from()), desktop_books::iso(dialog->to()), QStringLiteral("custom")});
    });
    dialogs::dimBehind(dialog);
    dialog->open();
}

} // namespace kwantel
