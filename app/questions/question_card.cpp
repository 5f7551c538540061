/*
 * Shows one open question as a card, with its controls, an optional hint from the app and a way to
 * answer, directly or after uploading a document. initialise() fills the card's state from the
 * question, and build() makes the widgets from that state, again for each new language or changed
 * question. Input therefore lives in members such as kept_, partnerId and expenseCode, never only
 * in a widget. Answers run one at a time under busy_, while asking for a hint has its own flag,
 * hintLoading_. render() brings the enabled state, progress bar and error line in step with those
 * members.
 */
#include "questions/question_card.h"

#include "core/api.h"
#include "core/bidi.h"
#include "core/date_field.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/navigation.h"
#include "core/widgets.h"
#include "documents/evidence_upload.h"
#include "platform/platform.h"
#include "questions/question_kinds.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kwantel {

using questions::optionLabel;

namespace {
// The most payment lines a card shows.
constexpr int kShownLines = 8;

// The card's own layout remembers its height for the last few widths until
// something inside the card changes. A list of hundreds of cards lays itself
// out again whenever one card comes or goes, and asks every card for its
// height at more than one width: without this, each pass measures the text
// of every card again.
class QuestionCardLayout final : public QVBoxLayout {
  public:
    using QVBoxLayout::QVBoxLayout;
    // Qt asks for heights through const methods, which is why the remembered lists are mutable.
    int heightForWidth(int width) const override {
        return remembered(heights_, width, [this](int w) { return QVBoxLayout::heightForWidth(w); });
    }
    int minimumHeightForWidth(int width) const override {
        return remembered(minimumHeights_, width,
                          [this](int w) { return QVBoxLayout::minimumHeightForWidth(w); });
    }
    // Qt calls this when something in the layout changes. Both lists must be emptied here, or the
    // card would keep the height of its old content.
    void invalidate() override {
        heights_.clear();
        minimumHeights_.clear();
        QVBoxLayout::invalidate();
    }

  private:
    using Remembered = QList<std::pair<int, int>>;
    // Looks the width up and measures only when it is missing. New entries go in front and the
    // list holds four, so a fifth width drops the oldest one; a hit does not move its entry
    // forward.
    template <typename Measure> static int remembered(Remembered& cache, int width, Measure measure) {
        for (const auto& [w, h] : std::as_const(cache))
            if (w == width)
                return h;
        const int h = measure(width);
        cache.prepend({width, h});
        if (cache.size() > 4)
            cache.removeLast();
        return h;
    }
    mutable Remembered heights_;
    mutable Remembered minimumHeights_;
};

} // namespace

QuestionCard::QuestionCard(Api& api, QString orgId, Json question, OnDone onDone, QWidget* parent)
    : QFrame(parent), api_(api), orgId_(std::move(orgId)), question_(std::move(question)),
      onDone_(std::move(onDone)) {
    setObjectName(QStringLiteral("questionCard"));
    setProperty("role", "card");
    outer_ = new QuestionCardLayout(this);
    outer_->setContentsMargins(18, 16, 18, 16);
    // State comes before widgets: the first build() already reads kept_, expenseCode and hint_ to
    // fill the controls.
    initialise();
    // Built now and again in each new language.
    l10n::live(this, [this] { build(); });
}

QuestionCard::~QuestionCard() = default;

QString QuestionCard::kind() const {
    return json::text(question_, "kind");
}

const Json& QuestionCard::facts() const {
    return json::object(question_, "facts");
}

// Sets the starting values of the inputs and then copies them to the initial members, which
// holdsInput() compares against. It runs once, from the constructor, so a later rebuild does not
// overwrite what the user typed.
void QuestionCard::initialise() {
    const Json& f = facts();
    expenseCode = json::display(json::member(f, "expenseCode"));
    // Without a code in the facts the choice starts at 6100, so expenseCode is not empty after
    // this.
    if (expenseCode.isEmpty())
        expenseCode = QStringLiteral("6100");
    if (const Json& h = json::member(question_, "hint"); h.is_object())
        hint_ = h;
    if (const Json& reading = json::member(f, "reading"); reading.is_object()) {
        kept_[QStringLiteral("supplier")] = json::text(reading, "supplier");
        kept_[QStringLiteral("number")] = json::text(reading, "invoiceNumber");
        // Keeps the part before the T, so a time after the date is dropped; a text without a T
        // stays whole.
        kept_[QStringLiteral("date")] = json::text(reading, "invoiceDate").section(QLatin1Char('T'), 0, 0);
        int i = 0;
        for (const Json& line : json::list(reading, "lines")) {
            // Each line's values get its index in the key: the second line is kept under rate1,
            // net1 and vat1. Controls must ask field() for the same keys to find them.
            kept_[QStringLiteral("rate%1").arg(i)] = json::display(json::member(line, "rate"));
            kept_[QStringLiteral("net%1").arg(i)] = json::display(json::member(line, "net"));
            kept_[QStringLiteral("vat%1").arg(i)] = json::display(json::member(line, "vat"));
            ++i;
        }
    }
    if (kind() == QLatin1String("PARTNER_SHARES"))
        for (const Json& p : json::list(f, "partners"))
            kept_[QStringLiteral("share:") + json::display(json::member(p, "id"))] =
                questions::shareText(json::member(p, "shareBp"));
    // These copies must come last, after all prefilling; otherwise a prefilled value would count
    // as the user's input.
    initialKept_ = kept_;
    initialExpenseCode_ = expenseCode;
    initialHint_ = hint_;
}

// Tells whether the card has something that would be lost with it: a running request, an error, a
// choice or a changed text. A net0 changed from 100 to 90 counts, and typing 100 again makes it
// untouched once more.
bool QuestionCard::holdsInput() const {
    if (busy_ || hintLoading_ || error_ || partnerId || invoiceId || allAdult ||
        expenseCode != initialExpenseCode_ || hint_ != initialHint_)
        return true;
    // A field made empty on first use counts as untouched.
    for (auto it = kept_.cbegin(); it != kept_.cend(); ++it)
        if (it.value() != initialKept_.value(it.key()))
            return true;
    return false;
}

// An equal question leaves the widgets alone, so a refresh does not take focus or cursor from a
// field. A changed one rebuilds the controls but does not run initialise() again, so typed values
// stay.
void QuestionCard::setQuestion(Json question) {
    if (question == question_)
        return;
    question_ = std::move(question);
    build();
}

// Lets code outside the card report that the question is done. The inner coroutine takes onDone_
// as a copied parameter, so the callback stays valid if the card goes while it runs. Nobody awaits
// it, so its failures end here.
std::function<void()> QuestionCard::doneCallback() {
    return whileAlive(this, [this] {
        if (onDone_)
            [](OnDone done) -> Task<> {
                try {
                    co_await done();
                } catch (...) {
                }
            }(onDone_);
    });
}

void QuestionCard::build() {
    if (content_) {
        // The old controls go at once from the card (a click of one of them
        // may still be on the stack, so the widget itself goes later).
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    // The entries belong to the old widgets. fields_ above all must be empty, or field() would
    // hand out an edit of the removed content.
    answerControls_.clear();
    fields_.clear();
    content_ = new QWidget(this);
    outer_->addWidget(content_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    const QString k = kind();
    auto* title = textLabel(content_, QStringLiteral("strong"), QStringLiteral("cardTitle"));
    title->setText(questions::title(k, facts()));
    alignLeading(title);
    column->addWidget(title);
    const QString explanation = questions::explanation(k, facts());
    if (!explanation.isEmpty()) {
        auto* text = textLabel(content_, QStringLiteral("muted"), QStringLiteral("cardExplanation"));
        text->setText(explanation);
        alignLeading(text);
        column->addWidget(text);
    }
    // Made before the controls so that the hint stands above them, although buildHint() fills it
    // only at the end.
    hintArea_ = new QWidget(content_);
    hintArea_->setObjectName(QStringLiteral("hintArea"));
    auto* hintLayout = new QVBoxLayout(hintArea_);
    hintLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(hintArea_);
    controls_ = new QVBoxLayout;
    controls_->setSpacing(8);
    column->addLayout(controls_);
    // The entry for this kind adds its own widgets through the card's helpers, which write into
    // controls_ and content_; both must exist by now. A kind without an entry gets no answer
    // controls here.
    if (const questions::KindEntry* entry = questions::kindEntry(k); entry && entry->controls)
        entry->controls(*this, facts());
    progress_ = new QProgressBar(content_);
    progress_->setObjectName(QStringLiteral("cardProgress"));
    // An equal minimum and maximum makes Qt show a moving bar without a percentage, since the
    // length of a request is not known.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(3);
    column->addWidget(progress_);
    errorLine_ = new MessageLine(MessageLine::Kind::error, content_);
    errorLine_->setObjectName(QStringLiteral("cardError"));
    column->addWidget(errorLine_);
    // The hint may add an apply button to answerControls_, so render() has to follow it to set
    // that button's state as well.
    buildHint();
    render();
    // A layout shows a widget added to a visible card only with a later
    // event: shown and laid out now, a language switch or a changed question
    // is on screen in this frame rather than as an empty card.
    content_->show();
    outer_->activate();
}

// Fills the hint area in one of three ways: the hint itself, a button to ask for one, or nothing.
// It clears the area first, so askHint() can call it again without rebuilding the rest of the card
// and its fields.
void QuestionCard::buildHint() {
    if (!hintArea_)
        return;
    QLayout* layout = hintArea_->layout();
    clearLayout(layout);
    hintButton_ = nullptr;
    if (!hint_) {
        // Only the JSON value true offers the button; a missing field or the text "true" hides the
        // area. A hint that is already there is shown whatever this field says.
        if (json::member(question_, "hintable") != Json(true)) {
            hintArea_->hide();
            return;
        }
        hintArea_->show();
        auto* row = new QHBoxLayout;
        auto* button = new QPushButton(
            l10n::tr("Wat denkt de app?", "What does the app think?", "ماذا يعتقد التطبيق؟"), hintArea_);
        button->setObjectName(QStringLiteral("askHint"));
        button->setProperty("role", "text");
        button->setIcon(icons::icon(QStringLiteral("sparkles"), icons::kBrand, 18));
        connect(button, &QPushButton::clicked, this, [this] {
            if (!hintLoading_)
                askHint();
        });
        hintButton_ = button;
        row->addWidget(button);
        if (hintLoading_)
            row->addWidget(new Spinner(hintArea_, 16));
        row->addStretch(1);
        static_cast<QVBoxLayout*>(layout)->addLayout(row);
        return;
    }
    hintArea_->show();
    const Json& h = *hint_;
    auto* box = new QFrame(hintArea_);
    box->setObjectName(QStringLiteral("hintBox"));
    box->setProperty("role", "notice");
    box->setProperty("tone", "green");
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 10, 12, 10);
    auto* head = new QHBoxLayout;
    auto* heading = textLabel(box, QStringLiteral("strong"), QStringLiteral("hintHeading"));
    heading->setText(l10n::tr("Wat de app denkt", "What the app thinks", "ما يعتقده التطبيق"));
    auto* confidence = textLabel(box, QStringLiteral("small"), QStringLiteral("hintConfidence"));
    confidence->setText(questions::confidenceText(json::text(h, "confidence")));
    head->addWidget(heading, 1);
    head->addWidget(confidence);
    boxLayout->addLayout(head);
    // The hint carries its text once per language, under these keys, so a language switch needs
    // only a rebuild and no new request.
    const char* lang = l10n::current() == AppLanguage::nl   ? "nl"
                       : l10n::current() == AppLanguage::ar ? "ar"
                                                            : "en";
    auto* text = textLabel(box, {}, QStringLiteral("hintText"));
    text->setText(json::text(h, lang));
    alignLeading(text);
    boxLayout->addWidget(text);
    const QString option = json::text(h, "option");
    if (!option.isEmpty()) {
        // Advice that cannot be sent as an answer is shown as text; any other option becomes a
        // button that sends it at once.
        if (questions::adviceOnly(option)) {
            auto* advice = textLabel(box, QStringLiteral("strong"), QStringLiteral("hintAdvice"));
            advice->setText(l10n::tr("Advies: ", "Advice: ", "النصيحة: ") + optionLabel(option));
            boxLayout->addWidget(advice);
        } else {
            Json extra = Json::object();
            // The hint's own cost type goes with the answer, not the one chosen in the card. It is
            // left out when the hint has none.
            if (const Json& code = json::member(h, "expenseCode"); !code.is_null())
                extra["expenseCode"] = json::utf8(json::display(code));
            auto* apply = answerButton(
                QStringLiteral("applyHint"),
                l10n::tr("Toepassen: ", "Apply: ", "طبّق: ") + optionLabel(option), Look::outlined,
                [this, option, extra] { answer(option, extra); }, {}, box);
            boxLayout->addWidget(apply, 0, Qt::AlignLeading);
        }
    }
    layout->addWidget(box);
}

void QuestionCard::render() {
    // Answer controls are off while an answer runs, and otherwise follow their own condition; one
    // without a condition is on. Entries whose widget is gone are skipped.
    for (const Control& c : std::as_const(answerControls_))
        if (c.widget)
            c.widget->setEnabled(!busy_ && (!c.enabled || c.enabled()));
    if (hintButton_)
        hintButton_->setEnabled(!hintLoading_);
    if (progress_)
        progress_->setVisible(busy_);
    if (errorLine_)
        errorLine_->setMessage(error_.value_or(QString()));
}

// Gives the same edit for the same key within one build, so controls can ask for a field more than
// once. After a rebuild it makes a new one with the kept text.
QLineEdit* QuestionCard::field(const QString& key) {
    if (QLineEdit* existing = fields_.value(key))
        return existing;
    auto* edit = new QLineEdit(content_);
    edit->setObjectName(QStringLiteral("field-") + key);
    edit->setText(kept_.value(key));
    // Connected after the text is set, so filling the field does not write back to kept_.
    connect(edit, &QLineEdit::textChanged, this, [this, key](const QString& text) { kept_[key] = text; });
    fields_[key] = edit;
    return edit;
}

// Reads the kept text and not the widget, so it also works for a field that was not made; that
// gives an empty text.
QString QuestionCard::fieldText(const QString& key) const {
    return kept_.value(key).trimmed();
}

// Shares the key and object name scheme of field(), but is not put in fields_: each call makes a
// new widget, so call it once per key and build.
DateField* QuestionCard::dateField(const QString& key) {
    auto* field = new DateField(QStringLiteral("date-") + key, content_);
    field->edit()->setObjectName(QStringLiteral("field-") + key);
    field->edit()->setText(kept_.value(key));
    connect(field->edit(), &QLineEdit::textChanged, this,
            [this, key](const QString& text) { kept_[key] = text; });
    return field;
}

void QuestionCard::labelled(QBoxLayout* into, const QString& label, QWidget* field, int stretch) {
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* caption =
        textLabel(content_, QStringLiteral("small"), field->objectName() + QStringLiteral("Label"));
    caption->setText(label);
    caption->setBuddy(field);
    // A name the field already has is kept; otherwise the visible caption also serves screen
    // readers.
    if (field->accessibleName().isEmpty())
        field->setAccessibleName(label);
    column->addWidget(caption);
    column->addWidget(field);
    into->addLayout(column, stretch);
}

// Makes a button and enters it in answerControls_, from where render() takes its state. Its
// condition is first applied at the next render(), which build() runs at its end. Without a parent
// it belongs to content_ and goes with the next rebuild.
QPushButton* QuestionCard::answerButton(const QString& objectName, const QString& label, Look look,
                                        std::function<void()> click, std::function<bool()> enabled,
                                        QWidget* parent) {
    auto* button = new QPushButton(label, parent ? parent : content_.data());
    button->setObjectName(objectName);
    button->setProperty("role", look == Look::filled     ? "primary"
                                : look == Look::outlined ? "outlined"
                                                         : "text");
    connect(button, &QPushButton::clicked, this, [this, click = std::move(click)] {
        // Checked here as well as in render(), so a click that still arrives while an answer runs
        // does nothing.
        if (!busy_)
            click();
    });
    answerControls_.append(Control{button, std::move(enabled)});
    return button;
}

// `extra` is called at the click and not while the button is made, so the answer carries what the
// fields hold at that moment.
QPushButton* QuestionCard::optionButton(const QString& option, bool primary, std::function<Json()> extra) {
    return answerButton(
        QStringLiteral("option-") + option, optionLabel(option), primary ? Look::filled : Look::outlined,
        [this, option, extra = std::move(extra)] { answer(option, extra ? extra() : Json::object()); });
}

// Only the first button can lead to an upload; the second one answers directly in either case.
void QuestionCard::two(const QString& first, const QString& firstLabel, const QString& second,
                       const QString& secondLabel, bool upload) {
    auto* row = new QHBoxLayout;
    auto* a =
        answerButton(QStringLiteral("option-") + first, firstLabel, Look::filled, [this, first, upload] {
            if (upload)
                startUpload(first);
            else
                answer(first);
        });
    auto* b = answerButton(QStringLiteral("option-") + second, secondLabel, Look::outlined,
                           [this, second] { answer(second); });
    row->addWidget(a, 1);
    row->addWidget(b, 1);
    controls_->addLayout(row);
}

// `current` is kept by the click handler and written later, so it must point to something that
// lives as long as the box, such as a member of the card. The placeholder text doubles as caption
// and accessible name.
QComboBox* QuestionCard::choice(const QString& objectName, const QList<QPair<QString, QString>>& entries,
                                std::optional<QString>* current, const QString& placeholder) {
    auto* caption = textLabel(content_, QStringLiteral("small"), objectName + QStringLiteral("Label"));
    caption->setText(placeholder);
    controls_->addWidget(caption);
    auto* box = new QComboBox(content_);
    box->setObjectName(objectName);
    box->setAccessibleName(placeholder);
    box->setPlaceholderText(placeholder);
    caption->setBuddy(box);
    for (const auto& [shown, value] : entries)
        box->addItem(bidi::oneLine(shown), value);
    // With no choice yet the index stays -1 and Qt shows the placeholder, so the first entry is
    // not taken for the user's choice.
    int index = -1;
    if (*current) {
        // A kept value that the entries lack is added at the end: with three entries it gets index
        // 3.
        index = box->findData(**current);
        if (index < 0) {
            // What is shown is what is sent.
            box->addItem(bidi::oneLine(**current), **current);
            index = box->count() - 1;
        }
    }
    box->setCurrentIndex(index);
    // activated comes from the user's pick alone, so setting the index above changes nothing in
    // *current. The render() afterwards lets buttons that wait for this choice turn on.
    connect(box, &QComboBox::activated, this, [this, box, current](int i) {
        if (i >= 0)
            *current = box->itemData(i).toString();
        render();
    });
    answerControls_.append(Control{box, {}});
    return box;
}

QComboBox* QuestionCard::partnerChoice() {
    QList<QPair<QString, QString>> entries;
    for (const Json& p : json::list(facts(), "partners"))
        entries.append({json::text(p, "name"), json::display(json::member(p, "id"))});
    return choice(QStringLiteral("partnerChoice"), entries, &partnerId,
                  l10n::tr("Vennoot", "Partner", "الشريك"));
}

// Unlike choice(), this box has no empty state, because expenseCode starts with a value. Sending
// without touching the box therefore sends the code it shows.
QComboBox* QuestionCard::expenseChoice(const QStringList& codes) {
    auto* caption = textLabel(content_, QStringLiteral("small"), QStringLiteral("expenseCodeLabel"));
    caption->setText(l10n::tr("Soort kosten", "Type of cost", "نوع التكلفة"));
    controls_->addWidget(caption);
    auto* box = new QComboBox(content_);
    box->setObjectName(QStringLiteral("expenseCode"));
    box->setAccessibleName(caption->text());
    caption->setBuddy(box);
    for (const QString& code : codes)
        box->addItem(questions::expenseLabel(code), code);
    int index = box->findData(expenseCode);
    if (index < 0) {
        // A cost type of the service that the list lacks stays what is sent.
        box->addItem(questions::expenseLabel(expenseCode), expenseCode);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
    connect(box, &QComboBox::activated, this, [this, box](int i) {
        if (i >= 0)
            expenseCode = box->itemData(i).toString();
    });
    answerControls_.append(Control{box, {}});
    return box;
}

void QuestionCard::paymentLines() {
    const Json& lines = json::list(facts(), "lines");
    const int total = int(lines.size());
    for (int i = 0; i < std::min(total, kShownLines); ++i) {
        const Json& line = lines[std::size_t(i)];
        auto* row = new QHBoxLayout;
        auto* left = textLabel(content_, QStringLiteral("small"), QStringLiteral("paymentLine"));
        QString who = json::text(line, "name");
        // The counterparty stands in only for a missing or null name; a name that is present but
        // empty stays empty.
        if (json::member(line, "name").is_null())
            who = json::text(line, "counterparty");
        left->setText(main::isolateLtr(json::display(json::member(line, "date"))) + QStringLiteral(" · ") +
                      who);
        auto* right = textLabel(content_, QStringLiteral("rowTitleStrong"), QStringLiteral("paymentAmount"));
        right->setText(main::isolateLtr(main::euro(json::member(line, "amountCents"))));
        row->addWidget(left, 1);
        row->addWidget(right);
        controls_->addLayout(row);
    }
    // Eleven lines show eight rows and then "+ 3"; with eight or fewer there is no such line.
    if (total > kShownLines) {
        auto* more = textLabel(content_, QStringLiteral("small"), QStringLiteral("moreLines"));
        more->setText(QStringLiteral("+ ") + QString::number(total - kShownLines));
        controls_->addWidget(more);
    }
}

// ---- answering -------------------------------------------------------------------

void QuestionCard::setBusy(bool on) {
    if (on) {
        // The answer's button goes off while it runs: the keyboard waits on
        // the card instead of moving on to the next card's buttons.
        QWidget* focused = QApplication::focusWidget();
        if (focused && isAncestorOf(focused)) {
            focusBeforeBusy_ = focused;
            setFocus(Qt::OtherFocusReason);
        }
    }
    busy_ = on;
    // A new attempt clears the old error. The end of an action leaves error_ alone, since the
    // action may just have set it.
    if (on)
        error_.reset();
    // Must come before the focus goes back: it turns the button on again, and a disabled widget
    // cannot take the focus.
    render();
    if (!on && focusBeforeBusy_) {
        QWidget* back = focusBeforeBusy_;
        focusBeforeBusy_ = nullptr;
        // The focus returns only if it still waits on the card, so a user who moved elsewhere
        // meanwhile is not pulled back.
        if (hasFocus() && back->isVisible() && back->isEnabled())
            back->setFocus(Qt::OtherFocusReason);
    }
}

// The shared wiring for the card's actions: progress goes through setBusy(), and failures are
// turned into text and shown on the card's own error line.
ActionUi QuestionCard::actionUi() {
    ActionUi ui;
    ui.busy = [this](bool on) { setBusy(on); };
    ui.error = [this](const QString& text) {
        error_ = text;
        render();
    };
    ui.message = [](const std::exception& e) { return questions::errorText(e); };
    return ui;
}

// Posts one answer and gives false at once when another is running.
Task<bool> QuestionCard::send(QString option, Json extra) {
    if (busy_)
        co_return false; // one answer at a time
    // The body is made before the request starts and captured by value, so setQuestion() during
    // the wait cannot change what is sent.
    const Json body = questions::answerBody(json::text(question_, "key"), option, extra);
    const QString path = Api::organizationPath(orgId_) + QStringLiteral("/questions/answer");
    auto run = [this, body, path](Guard) -> Task<> {
        co_await api_.request(path, QStringLiteral("POST"), body);
        // Reached only when the request did not throw, so a refused answer does not tell the owner
        // of the card that the question is done.
        if (onDone_)
            co_await onDone_();
    };
    co_return co_await runAction(this, actionUi(), std::move(run));
}

// Starts send() without waiting for it. The references are copied into the coroutine's parameters,
// because the caller's option and extra may be gone before the request ends.
void QuestionCard::answer(const QString& option, const Json& extra) {
    [](QuestionCard* card, QString o, Json e) -> Task<> { co_await card->send(o, e); }(this, option, extra);
}

void QuestionCard::startUpload(const QString& option) {
    [](QuestionCard* card, QString o) -> Task<> { co_await card->uploadThen(o); }(this, option);
}

// Uses hintLoading_ instead of busy_, so the question can still be answered while the hint is on
// its way.
Task<> QuestionCard::askHint() {
    if (hintLoading_)
        co_return;
    const Json body{{"key", json::utf8(json::text(question_, "key"))}};
    const QString path = Api::organizationPath(orgId_) + QStringLiteral("/questions/hint");
    ActionUi ui = actionUi();
    // Replaces only the busy part of actionUi(). The hint area is rebuilt to show or remove the
    // spinner, and render() must follow to set the state of the new button.
    ui.busy = [this](bool on) {
        hintLoading_ = on;
        if (on)
            error_.reset();
        buildHint();
        render();
    };
    auto run = [this, body, path](Guard) -> Task<> {
        const Json answer = co_await api_.request(path, QStringLiteral("POST"), body);
        // Three outcomes: a hint object is kept and shown, "limited" tells that the month's limit
        // is reached, and anything else says there is no explanation now. The last two leave hint_
        // empty, so the button stays for another try.
        if (const Json& h = json::member(answer, "hint"); h.is_object())
            hint_ = h;
        else if (json::flag(answer, "limited"))
            error_ = l10n::tr("De maandelijkse AI-limiet is bereikt.", "The monthly AI limit is reached.",
                              "تم بلوغ الحد الشهري للذكاء الاصطناعي.");
        else
            error_ = l10n::tr("Een uitleg is nu niet beschikbaar.", "An explanation is not available now.",
                              "التفسير غير متاح الآن.");
    };
    co_await runAction(this, std::move(ui), std::move(run));
}

// Asks for photo or file, lets the user pick, reads the bytes and hands them to uploadBytesThen().
// Closing the sheet or the picker ends it quietly, without an error and without an answer.
Task<> QuestionCard::uploadThen(QString option) {
    if (busy_)
        co_return;
    const Guard alive(this); // the card may go while the sheet or a picker shows
    QDialog* sheet = dialogs::bottomSheet(this, QStringLiteral("photoOrFile"));
    auto* sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->setContentsMargins(16, 12, 16, 16);
    // 0 means nothing chosen, 1 a photo and 2 a file. It is shared because the buttons' handlers
    // and this coroutine both use it.
    auto choice = std::make_shared<int>(0);
    const auto entry = [sheet, choice](const QString& objectName, const QString& icon, const QString& label,
                                       int value) {
        auto* button = new QPushButton(icons::icon(icon, icons::kBrand, 20), label, sheet);
        button->setObjectName(objectName);
        button->setProperty("role", "text");
        QObject::connect(button, &QPushButton::clicked, sheet, [sheet, choice, value] {
            *choice = value;
            sheet->accept();
        });
        static_cast<QVBoxLayout*>(sheet->layout())->addWidget(button);
    };
    entry(QStringLiteral("takePhoto"), QStringLiteral("camera"),
          l10n::tr("Foto maken", "Take a photo", "التقط صورة"), 1);
    entry(QStringLiteral("chooseFile"), QStringLiteral("document"),
          l10n::tr("Bestand kiezen", "Choose a file", "اختر ملفاً"), 2);
    const bool accepted = co_await dialogs::run(sheet);
    // The guard comes first, since busy_ may only be read while the card exists. busy_ is tested
    // again because another answer may have started while the sheet was open.
    if (!alive.ok() || !accepted || *choice == 0 || busy_)
        co_return;
    std::optional<platform::PickedFile> picked;
    QString fileName;
    try {
        if (*choice == 1) {
            picked = co_await platform::registry().imagePicker().pickImage(
                platform::ImagePicker::Source::gallery, 2200, 85);
            // A picked image gets a fixed name; a picked file keeps its own, which
            // uploadBytesThen() passes through safeFileName().
            fileName = QStringLiteral("document.jpg");
        } else {
            const QStringList filters{l10n::tr("Documenten", "Documents", "المستندات") +
                                      QStringLiteral(" (*.pdf *.jpg *.jpeg *.png)")};
            picked = co_await platform::registry().filePicker().pickFile(
                l10n::tr("Kies een bestand", "Choose a file", "اختر ملفاً"), filters);
            if (picked)
                fileName = picked->name;
        }
    } catch (const Abandoned&) {
        co_return; // the card went while the picker showed
    } catch (const std::exception& e) {
        // Nobody awaits this upload: the picker's failure is shown here.
        error_ = questions::errorText(e);
        render();
        co_return;
    }
    // Nothing picked means the user cancelled. An answer that started during the picking wins, and
    // the picked document is dropped unread.
    if (!picked || busy_)
        co_return;
    QByteArray bytes;
    try {
        // The size is checked before anything is read.
        bytes = documents::readPicked(*picked, main::kMaxEvidenceBytes, false);
    } catch (const std::exception& e) {
        error_ = questions::errorText(e);
        render();
        co_return;
    }
    co_await uploadBytesThen(option, std::move(bytes), fileName);
}

// Sends the document first and the answer second, as one action under one busy state. Gives false
// at once when an answer is already running.
Task<bool> QuestionCard::uploadBytesThen(QString option, QByteArray bytes, QString fileName) {
    if (busy_)
        co_return false;
    const QString root = Api::organizationPath(orgId_);
    const Json body = questions::answerBody(json::text(question_, "key"), option, Json::object());
    // The bytes are moved into the closure and the name is cleaned once here, so the action owns
    // all it needs through both requests.
    auto run = [this, root, body, bytes = std::move(bytes),
                name = main::safeFileName(fileName)](Guard) -> Task<> {
        MultipartForm form;
        form.addFile(QStringLiteral("file"), name, bytes);
        const RawResponse r = co_await api_.sendForm(root + QStringLiteral("/smart-upload"), form);
        // sendForm() hands back the status to be checked here. Throwing stops the action before
        // the answer is posted, so a refused document does not close the question.
        if (!succeeded(r.status)) {
            const Json answer = json::parse(answerText(r.body, r.contentType).toUtf8());
            const QString message = json::text(answer, "message");
            // The service's own message is preferred; without one the bare status is shown, such
            // as 413.
            throw Failure(message.isEmpty() ? QString::number(r.status) : message);
        }
        // The service links the uploaded document to the question itself.
        co_await api_.request(root + QStringLiteral("/questions/answer"), QStringLiteral("POST"), body);
        if (onDone_)
            co_await onDone_();
    };
    co_return co_await runAction(this, actionUi(), std::move(run));
}

} // namespace kwantel
