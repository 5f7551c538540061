/*
 * Builds a modal form from a list of field descriptions and hands its answers back as JSON. The
 * constructor turns each FormField into an Input, and answers(), checkRequired() and setWorking()
 * walk that same list. ask() runs a form that simply closes on confirm, while submit() installs a
 * handler that keeps it open until its request succeeds. Since the dialog is gone once it has
 * closed, both pass their result through a shared value that outlives it.
 */
#include "admin/admin_form.h"

#include "core/l10n.h"
#include "core/navigation.h"
#include "core/widgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kwantel::admin {

// Pairs each code with itself, so "KAS" is both the text shown and the value sent.
QList<QPair<QString, QString>> codes(const QStringList& codes) {
    QList<QPair<QString, QString>> out;
    for (const QString& code : codes)
        out.append({code, code});
    return out;
}

// Lays out the note, the fields, the footnote, the error line and the buttons from top to bottom.
// The note and the footnote start hidden and take no room until they are given text.
FormDialog::FormDialog(QWidget* context, const QString& objectName, const QString& title,
                       QList<FormField> fields, const QString& confirmText)
    : QDialog(context ? context->window() : nullptr) {
    // A window of its own over the screen's window (so the screen's keys,
    // Esc for going back among them, stay out of it), gone with the screen.
    if (context)
        connect(context, &QObject::destroyed, this, &QObject::deleteLater);
    setObjectName(objectName);
    setWindowTitle(title);
    setMinimumWidth(420);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(24, 20, 24, 16);
    layout_->setSpacing(8);
    auto* heading = textLabel(this, QStringLiteral("heading"), QStringLiteral("dialogTitle"));
    heading->setText(title);
    layout_->addWidget(heading);
    note_ = textLabel(this, QStringLiteral("muted"), QStringLiteral("formNote"));
    note_->hide();
    layout_->addWidget(note_);

    for (FormField& field : fields) {
        Input input;
        auto* label = textLabel(this, {}, QStringLiteral("label-") + field.key);
        label->setText(field.label);
        layout_->addSpacing(4);
        layout_->addWidget(label);
        // The options decide the kind of input: none gives a text field, any gives a drop-down. An
        // Input therefore has either text or choice set and the other null, which the other
        // methods test.
        if (field.options.isEmpty()) {
            input.text = new QLineEdit(this);
            input.text->setObjectName(QStringLiteral("field-") + field.key);
            if (field.email) {
                input.text->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
                input.text->setProperty("autofillHints", QStringLiteral("email"));
                // An address reads left to right in every language.
                input.text->setLayoutDirection(Qt::LeftToRight);
            }
            label->setBuddy(input.text);
            layout_->addWidget(input.text);
            // Only a required text field gets a refusal line, and checkRequired() goes by that
            // line. The required flag has no effect on a drop-down, which has its first option
            // chosen from the start.
            if (field.required) {
                input.refusal = new MessageLine(MessageLine::Kind::error, this);
                input.refusal->setObjectName(QStringLiteral("refusal-") + field.key);
                layout_->addWidget(input.refusal);
                connect(input.text, &QLineEdit::textEdited, input.refusal,
                        [refusal = input.refusal] { refusal->clear(); });
            }
        } else {
            input.choice = new QComboBox(this);
            input.choice->setObjectName(QStringLiteral("field-") + field.key);
            // The code is stored as item data beside the shown text; answers() reads the data, so
            // the wording can differ from what is sent.
            for (const auto& [code, shown] : field.options)
                input.choice->addItem(shown, code);
            input.choice->setCurrentIndex(0);
            label->setBuddy(input.choice);
            layout_->addWidget(input.choice);
        }
        // Moved last, because the code above still reads the field's key, options and flags.
        input.field = std::move(field);
        inputs_.append(std::move(input));
    }

    footnote_ = textLabel(this, QStringLiteral("small"), QStringLiteral("formFootnote"));
    footnote_->hide();
    layout_->addWidget(footnote_);
    error_ = new MessageLine(MessageLine::Kind::error, this);
    error_->setObjectName(QStringLiteral("formError"));
    layout_->addWidget(error_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(l10n::tr("Annuleren", "Cancel", "إلغاء"), this);
    cancel_->setObjectName(QStringLiteral("formCancel"));
    cancel_->setProperty("role", QStringLiteral("text"));
    confirm_ = primaryButton(this, QStringLiteral("formConfirm"));
    confirm_->setText(confirmText);
    confirm_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);
    layout_->addSpacing(8);
    layout_->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // With a handler set, the button does not close the dialog; the handler must call accept()
    // itself. Without one, confirming closes it at once.
    connect(confirm_, &QPushButton::clicked, this, [this] {
        if (working_)
            return;
        if (onConfirm_)
            onConfirm_();
        else
            accept();
    });
    // Focus given to the dialog goes on to its first input.
    if (!inputs_.isEmpty())
        setFocusProxy(inputs_.first().text ? static_cast<QWidget*>(inputs_.first().text)
                                           : static_cast<QWidget*>(inputs_.first().choice));
}

void FormDialog::setNote(const QString& text, const QString& role) {
    note_->setProperty("role", role);
    note_->setText(text);
    note_->setVisible(!text.isEmpty());
}

void FormDialog::setFootnote(const QString& text) {
    footnote_->setText(text);
    footnote_->setVisible(!text.isEmpty());
}

// Builds one object with an entry for each input. Keys should be unique within a form, since a
// later field with the same key would overwrite the earlier one.
Json FormDialog::answers() const {
    Json out = Json::object();
    for (const Input& input : inputs_) {
        const std::string key = json::utf8(input.field.key);
        if (input.text)
            out[key] = json::utf8(input.text->text().trimmed());
        else
            out[key] = json::utf8(input.choice->currentData().toString());
    }
    return out;
}

// Goes through the whole list instead of stopping at the first gap, so each empty field gets its
// message at once. Text of spaces alone counts as empty, in line with the trimming in answers().
bool FormDialog::checkRequired() {
    QLineEdit* first = nullptr;
    for (const Input& input : inputs_) {
        if (!input.refusal || !input.text)
            continue;
        if (!input.text->text().trimmed().isEmpty()) {
            input.refusal->clear();
            continue;
        }
        input.refusal->setMessage(l10n::tr("Vul dit in.", "Fill this in.", "املأ هذا الحقل."));
        if (!first)
            first = input.text;
    }
    if (first)
        first->setFocus();
    return !first;
}

// Text fields become read-only and not disabled, which keeps their text legible and selectable; a
// combo box has no such mode and is disabled.
void FormDialog::setWorking(bool on) {
    working_ = on;
    for (const Input& input : inputs_) {
        if (input.text)
            input.text->setReadOnly(on);
        if (input.choice)
            input.choice->setEnabled(!on);
    }
    confirm_->setEnabled(!on);
    cancel_->setEnabled(!on);
}

void FormDialog::showError(const QString& text) {
    error_->setMessage(text);
}

void FormDialog::keyPressEvent(QKeyEvent* event) {
    // Enter while a request runs does not send it again.
    if (working_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Esc, the Cancel button and the window's close button all come through here in a QDialog, so this
// one test covers them.
void FormDialog::reject() {
    // The dialog stays while its request runs: closing it would lose what
    // was typed if the request fails.
    if (working_)
        return;
    QDialog::reject();
}

namespace {
// What the form came to once it has gone (it deletes itself when it closes,
// so the coroutines that await it do not take it).
Task<bool> sentOnce(Task<bool> running, std::shared_ptr<bool> sent) {
    // The result of the run is ignored: *sent turns true only after a request was taken, which is
    // what the caller wants to know.
    co_await std::move(running);
    co_return *sent;
}

Task<std::optional<Json>> answersOnce(Task<bool> running, std::shared_ptr<std::optional<Json>> answers) {
    if (!co_await std::move(running))
        co_return std::nullopt;
    co_return *answers;
}
} // namespace

// The handler lives inside the form and reaches it through a QPointer, so it does not act on a
// form that is gone. sent is shared with the waiting coroutine and is set before accept() ends the
// wait.
Task<bool> submit(FormDialog* form, std::function<Task<bool>(Json answers)> send) {
    auto sent = std::make_shared<bool>(false);
    const QPointer<FormDialog> open(form);
    form->setOnConfirm([open, send, sent] {
        if (!open || open->working() || !open->checkRequired())
            return;
        open->showError({});
        open->setWorking(true);
        // The lambda captures nothing and takes its values as parameters, because the closure is
        // gone after this statement while the coroutine may still be waiting. Parameters are
        // copied into the coroutine's frame and live as long as it does.
        [](QPointer<FormDialog> f, std::function<Task<bool>(Json)> request, Json answers,
           std::shared_ptr<bool> done) -> Task<> {
            bool taken = false;
            try {
                taken = co_await request(std::move(answers));
            } catch (...) {
                // `request` reports its own failures; this one ends quietly.
            }
            if (!f)
                co_return;
            // Done after failures too, so the user can correct the input and try again. taken
            // stays false when the request throws.
            f->setWorking(false);
            if (taken) {
                *done = true;
                f->accept();
            }
        }(open, send, open->answers(), sent);
    });
    return sentOnce(dialogs::run(form), std::move(sent));
}

Task<std::optional<Json>> ask(FormDialog* form) {
    auto answers = std::make_shared<std::optional<Json>>();
    // The answers are copied at the moment of acceptance, while the inputs still exist. A
    // cancelled form leaves the optional empty.
    QObject::connect(form, &QDialog::accepted, form, [form, answers] { *answers = form->answers(); });
    return answersOnce(dialogs::run(form), std::move(answers));
}

} // namespace kwantel::admin
