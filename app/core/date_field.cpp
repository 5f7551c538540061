/*
 * Reads, checks and picks calendar days: a text parser, a calendar dialog and a field that joins
 * an edit line, a calendar button and a message line. What the user types goes through refusal,
 * which finds the reason a text cannot be taken; confirm shows that reason or reports a new day
 * once, and a day picked in the calendar takes the same path. While the calendar is open,
 * calendarOpen_ keeps the loss of focus from confirming half-typed text. holdWhileRefused ties an
 * action to such fields and keeps it disabled while one that is not hidden refuses its text.
 */
#include "core/date_field.h"

#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/navigation.h"
#include "core/widgets.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace kwantel {

namespace dates {

// Takes "2024-3-7" and "20240307", with blanks around them ignored. Without dashes the month and
// day need two digits each, since the pattern has nothing else to part them by. A text of the
// right form that names no real day, such as "2023-02-30", gives nullopt too.
std::optional<QDate> readDate(const QString& text) {
    // ASCII digits only: "\d" would take Arabic-Indic digits as well.
    static const QRegularExpression dashed(QStringLiteral("^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})$"));
    static const QRegularExpression compact(QStringLiteral("^([0-9]{4})([0-9]{2})([0-9]{2})$"));
    const QString t = text.trimmed();
    QRegularExpressionMatch m = dashed.match(t);
    if (!m.hasMatch())
        m = compact.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QCalendarWidget* calendar(QWidget* parent, const QString& objectName) {
    auto* c = new QCalendarWidget(parent);
    if (!objectName.isEmpty())
        c->setObjectName(objectName);
    c->setGridVisible(false);
    c->setFirstDayOfWeek(Qt::Monday);
    c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Digits typed on a calendar would go into an editor nobody sees and
    // commit after a pause: a typed date belongs in a date field.
    c->setDateEditEnabled(false);
    return c;
}

// Gives the chosen day, or nullopt when the dialog is cancelled or `context` is destroyed while it
// is open. An invalid `first` or `last` leaves that side open.
Task<std::optional<QDate>> pickDate(QWidget* context, QDate first, QDate last, QDate initial, QString help) {
    auto* dialog = new QDialog(context->window());
    dialog->setObjectName(QStringLiteral("datePicker"));
    // The calendar belongs to the control that opened it: it closes with it.
    QObject::connect(context, &QObject::destroyed, dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(dialog);
    if (!help.isEmpty()) {
        auto* label = textLabel(dialog, QStringLiteral("heading"), QStringLiteral("datePickerHelp"));
        label->setText(help);
        layout->addWidget(label);
    }
    QCalendarWidget* days = calendar(dialog, QStringLiteral("datePickerCalendar"));
    days->setDateRange(first.isValid() ? first : QDate(1900, 1, 1),
                       last.isValid() ? last : QDate(9999, 12, 31));
    // The calendar starts on a day inside the range: with a last day of 2024-03-31 and no initial
    // day, opening it on 2024-05-10 selects 2024-03-31.
    QDate start = initial.isValid() ? initial : QDate::currentDate();
    if (first.isValid() && start < first)
        start = first;
    if (last.isValid() && start > last)
        start = last;
    days->setSelectedDate(start);
    layout->addWidget(days);
    auto* buttons = new QDialogButtonBox(dialog);
    auto* cancel = buttons->addButton(l10n::tr("Annuleren", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole);
    auto* ok = buttons->addButton(l10n::tr("Kiezen", "Choose", "اختيار"), QDialogButtonBox::AcceptRole);
    cancel->setObjectName(QStringLiteral("datePickerCancel"));
    ok->setObjectName(QStringLiteral("datePickerOk"));
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // A double click or Enter on a day chooses it without the button.
    QObject::connect(days, &QCalendarWidget::activated, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    days->setFocus();
    // The day is copied out as the dialog is accepted, so the code after the await need not reach
    // into a calendar that may be gone by then. The shared pointer keeps the value alive for both
    // the slot and the coroutine.
    auto chosen = std::make_shared<QDate>();
    QObject::connect(dialog, &QDialog::accepted, dialog, [chosen, days] { *chosen = days->selectedDate(); });
    const bool accepted = co_await dialogs::run(dialog);
    if (!accepted || !chosen->isValid())
        co_return std::nullopt;
    co_return *chosen;
}

} // namespace dates

namespace {

// Limits in messages have the form the field itself reads, so the user can type them as shown.
QString dateFieldDay(const QDate& day) {
    return main::isolateLtr(day.toString(QStringLiteral("yyyy-MM-dd")));
}

} // namespace

namespace {

// The hold of one action by its date fields (see holdWhileRefused).
class RefusedTextHold final : public QObject {
  public:
    // The fields may refuse their text already when the hold is made, so follow runs once at the
    // end instead of waiting for the first change.
    RefusedTextHold(QWidget* action, QList<DateField*> fields, std::function<void()> rerender)
        : QObject(action), action_(action), rerender_(std::move(rerender)) {
        action->installEventFilter(this);
        for (DateField* field : fields) {
            fields_.append(field);
            field->installEventFilter(this);
            connect(field, &DateField::changed, this, [this] { follow(); });
        }
        follow();
    }

  protected:
    // The filter is asked before the widget handles the event, so it sees a click even on a
    // disabled action, whose own handler would drop it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        // Disabling the action here sends a second EnabledChange, but by then isEnabled is false,
        // so this does not go round in circles.
        if (watched == action_ && type == QEvent::EnabledChange) {
            // Enabled by someone else while a field refuses its text: off again.
            if (action_->isEnabled() && holding())
                action_->setEnabled(false);
        } else if (watched == action_ && type == QEvent::MouseButtonRelease && held_) {
            // A click on the held action says why on the field that holds it.
            showWhy();
        } else if (watched != action_ && (type == QEvent::ShowToParent || type == QEvent::HideToParent)) {
            // Showing or hiding a field changes whether it counts, without any change of its text.
            follow();
        }
        return false;
    }

  private:
    // isHidden asks about the field itself: one on a page that is merely out of sight still holds
    // the action, while a field hidden on its own does not. Fields already destroyed are skipped.
    bool holding() const {
        for (const QPointer<DateField>& field : fields_)
            if (field && !field->isHidden() && field->refused())
                return true;
        return false;
    }
    // Every field that refuses shows its message, but the focus goes to the first in the order the
    // fields were passed.
    void showWhy() {
        DateField* first = nullptr;
        for (const QPointer<DateField>& field : fields_)
            if (field && !field->isHidden() && field->refused()) {
                field->check();
                if (!first)
                    first = field;
            }
        if (first)
            first->edit()->setFocus();
    }
    // Acts on the change from held to free, not on each keystroke. The action is not enabled here,
    // because its screen may have other reasons to keep it off; rerender_ decides that. held_ is
    // cleared first, so that a rerender that changes a field does not start another one.
    void follow() {
        if (!action_)
            return;
        if (holding()) {
            held_ = true;
            action_->setEnabled(false);
        } else if (held_) {
            held_ = false;
            if (rerender_)
                rerender_();
        }
    }

    QPointer<QWidget> action_;
    // Guarded pointers, since a field can be destroyed before the action is.
    QList<QPointer<DateField>> fields_;
    std::function<void()> rerender_;
    bool held_ = false;
};

} // namespace

// The hold becomes a child of the action and is deleted with it, so the caller has nothing to
// keep.
void holdWhileRefused(QWidget* action, QList<DateField*> fields, std::function<void()> rerender) {
    if (action)
        new RefusedTextHold(action, std::move(fields), std::move(rerender));
}

DateField::DateField(const QString& objectName, QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), button_(new QToolButton(this)),
      message_(new MessageLine(MessageLine::Kind::error, this)) {
    setObjectName(objectName);
    edit_->setObjectName(objectName + QStringLiteral("Edit"));
    button_->setObjectName(objectName + QStringLiteral("Calendar"));
    message_->setObjectName(objectName + QStringLiteral("Error"));
    // A date reads left to right in every language.
    edit_->setLayoutDirection(Qt::LeftToRight);
    edit_->setMaxLength(32);
    edit_->setClearButtonEnabled(false);
    edit_->installEventFilter(this);
    // Focus given to the field as a whole lands in the edit line.
    setFocusProxy(edit_);
    button_->setIcon(icons::icon(QStringLiteral("calendar"), icons::kBrand, 18));
    button_->setProperty("role", "rowAction");
    button_->setCursor(Qt::PointingHandCursor);
    button_->setFocusPolicy(Qt::StrongFocus);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(edit_, 1);
    row->addWidget(button_);
    column->addLayout(row);
    column->addWidget(message_);

    connect(edit_, &QLineEdit::textEdited, this, [this] {
        // A message goes once what is typed reads; a new one waits until the
        // user is done typing.
        if (!message_->text().isEmpty() && !refusal(false))
            message_->clear();
        Q_EMIT edited();
    });
    // Unlike textEdited, this also fires when the code sets the text, so `changed` follows setDate
    // and the calendar while `edited` means typing only.
    connect(edit_, &QLineEdit::textChanged, this, [this] { Q_EMIT changed(); });
    // Enter confirms at once. The editingFinished that follows it queues a second confirm, which
    // finds the day already in reported_ and emits nothing.
    connect(edit_, &QLineEdit::returnPressed, this, [this] {
        if (!calendarOpen_)
            confirm();
    });
    connect(edit_, &QLineEdit::editingFinished, this, [this] {
        // The dialog takes the focus from the edit line, which ends the editing; without this
        // check an unfinished text would be refused behind the calendar.
        if (calendarOpen_)
            return;
        // The focus left (or Enter, confirmed above already): confirmed once
        // control is back in the event loop, so that a field going with its
        // screen (the focus leaves it then too) reports nothing to a screen
        // that is half gone.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Asked again, because the calendar may have opened after this call was queued.
                if (!calendarOpen_)
                    confirm();
            },
            Qt::QueuedConnection);
    });
    connect(button_, &QToolButton::clicked, this, [this] { openCalendar(); });
    l10n::live(this, [this] { retext(); });
    followDirection();
}

// The edit line is a child and dies only in the base class destructor, when the members of this
// class are already gone. Cutting its connections here keeps a late focus signal from running the
// lambdas above on them.
DateField::~DateField() {
    blockSignals(true);
    edit_->disconnect(this);
}

// An invalid date leaves its side open. The text and message at hand stay as they are; the new
// limits count from the next check.
void DateField::setRange(QDate first, QDate last) {
    first_ = first;
    last_ = last;
}

void DateField::setRangeMessages(std::function<QString()> beforeFirst, std::function<QString()> afterLast) {
    beforeFirst_ = std::move(beforeFirst);
    afterLast_ = std::move(afterLast);
}

// An invalid date empties the field. Remembering the day as reported keeps confirm silent about
// it: after setDate with 2024-03-07, Enter emits no dateChosen until the text names another day.
void DateField::setDate(const QDate& date) {
    edit_->setText(date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    reported_ = date;
    message_->clear();
}

bool DateField::isEmpty() const {
    return edit_->text().trimmed().isEmpty();
}

// Answers without touching the message, and gives nullopt both for an empty field and for a
// refused text.
std::optional<QDate> DateField::date() const {
    if (refusal(false) || isEmpty())
        return std::nullopt;
    return dates::readDate(edit_->text());
}

// Returns the wording as a function, so that it can be asked again in another language; an empty
// function means the text is accepted. The reasons are tried in order: empty, unreadable, too
// early, too late. `forSending` matters only for an empty required field, which is no mistake
// until the form is sent.
std::function<QString()> DateField::refusal(bool forSending) const {
    const QString text = edit_->text();
    if (text.trimmed().isEmpty()) {
        if (forSending && required_)
            return [] { return l10n::tr("Vul een datum in.", "Enter a date.", "أدخل تاريخًا."); };
        return {};
    }
    // Looser than readDate, to choose between two messages: "2024-02-30" looks like a date and is
    // told that it does not exist, while "30-02-2024" is told which form to use.
    static const QRegularExpression shape(QStringLiteral("^\\s*[0-9]{4}-?[0-9]{1,2}-?[0-9]{1,2}\\s*$"));
    const std::optional<QDate> day = dates::readDate(text);
    if (!day) {
        if (shape.match(text).hasMatch())
            return [] {
                return l10n::tr("Die datum bestaat niet.", "There is no such date.",
                                "هذا التاريخ غير موجود.");
            };
        return [] {
            return l10n::tr(QStringLiteral("Vul een datum in als %1."), QStringLiteral("Enter a date as %1."),
                            QStringLiteral("أدخل تاريخًا بالشكل %1."))
                .arg(main::isolateLtr(l10n::tr(QStringLiteral("JJJJ-MM-DD"), QStringLiteral("YYYY-MM-DD"),
                                               QStringLiteral("YYYY-MM-DD"))));
        };
    }
    // Both limits belong to the range: with a first day of 2024-03-01, that day passes and
    // 2024-02-29 is refused.
    if (first_.isValid() && *day < first_) {
        if (beforeFirst_)
            return beforeFirst_;
        // The limit is copied, so the message keeps naming the one that refused the text even if
        // setRange is called later.
        return [first = first_] {
            return l10n::tr(QStringLiteral("Kies een datum vanaf %1."),
                            QStringLiteral("Choose a date from %1."), QStringLiteral("اختر تاريخًا من %1."))
                .arg(dateFieldDay(first));
        };
    }
    if (last_.isValid() && *day > last_) {
        if (afterLast_)
            return afterLast_;
        return [last = last_] {
            return l10n::tr(QStringLiteral("Kies een datum tot en met %1."),
                            QStringLiteral("Choose a date until %1."), QStringLiteral("اختر تاريخًا حتى %1."))
                .arg(dateFieldDay(last));
        };
    }
    return {};
}

void DateField::showRefusal(std::function<QString()> wording) {
    if (wording)
        message_->setMessage(std::move(wording));
    else
        message_->clear();
}

// The check before sending: it also refuses an empty required field, and it neither emits
// dateChosen nor changes reported_. An optional field left empty gives nullopt as well, but with
// no message.
std::optional<QDate> DateField::check() {
    const auto refused = refusal(true);
    showRefusal(refused);
    if (refused || isEmpty())
        return std::nullopt;
    return dates::readDate(edit_->text());
}

QString DateField::message() const {
    return message_->text();
}

void DateField::confirm() {
    const auto refused = refusal(false);
    showRefusal(refused);
    if (refused || isEmpty())
        return;
    // An accepted text that is not empty has already been read by refusal, so the optional holds a
    // day here.
    const QDate day = *dates::readDate(edit_->text());
    if (day == reported_)
        return;
    // Stored before the signal, so that a listener that leads back into confirm does not get the
    // same day twice.
    reported_ = day;
    Q_EMIT dateChosen(day);
}

Task<> DateField::openCalendar() {
    if (calendarOpen_)
        co_return;
    // Set before the dialog exists, so that the focus moving to it finds the flag, and cleared
    // only after the dialog has closed.
    calendarOpen_ = true;
    QPointer<DateField> self(this);
    // The typed day may lie outside the range; pickDate moves it to the nearest limit.
    const std::optional<QDate> typed = dates::readDate(edit_->text());
    const QDate start = typed ? *typed : calendarStart_;
    // Worked out before the await: GCC 12 mishandles a conditional inside a
    // co_await expression.
    const QString help = calendarHelp_ ? calendarHelp_() : QString();
    const std::optional<QDate> picked = co_await dates::pickDate(this, first_, last_, start, help);
    // The field may have been destroyed during the wait, so no member may be used before this
    // check.
    if (!self)
        co_return;
    calendarOpen_ = false;
    edit_->setFocus();
    if (!picked)
        co_return;
    // Setting the text emits `changed` but not `edited`; confirm then reports the day if it is a
    // new one.
    edit_->setText(picked->toString(QStringLiteral("yyyy-MM-dd")));
    confirm();
}

// Alt+Down opens the calendar from the keyboard, and the key is kept from the edit line.
bool DateField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier)) {
            openCalendar();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DateField::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Follows the direction of the field, as that of the edit line is fixed.
    if (event->type() == QEvent::LayoutDirectionChange)
        followDirection();
}

void DateField::retext() {
    const QString form = l10n::tr("JJJJ-MM-DD", "YYYY-MM-DD", "YYYY-MM-DD");
    edit_->setPlaceholderText(form);
    const QString open = l10n::tr("Kalender openen", "Open calendar", "فتح التقويم");
    button_->setToolTip(plainToolTip(open + QStringLiteral(" (Alt+↓)")));
    button_->setAccessibleName(open);
}

// AlignAbsolute keeps Qt from mirroring left and right by a widget's direction, so the side chosen
// here is the side shown.
void DateField::followDirection() {
    // The text itself runs left to right; it stands on the interface's
    // leading side.
    edit_->setAlignment(layoutDirection() == Qt::RightToLeft ? Qt::AlignRight | Qt::AlignAbsolute
                                                             : Qt::AlignLeft | Qt::AlignAbsolute);
}

} // namespace kwantel
