/*
 * Presents one sales statement as a card on which the user can book it or correct its amounts.
 * Free helpers turn the statement's JSON into translated texts, figure rows and a request body;
 * the card keeps the JSON in current_ and its state separately in state_, and render() derives
 * what is shown from these. Booking and correcting both send their request through runAction with
 * the same hooks, so they share busy_ and error_, and one cannot start while the other is running.
 * A successful booking changes state_ alone, while a correction replaces current_ with the
 * server's answer and reads state_ from it again.
 */
#include "bank_vat/sales_statements.h"

#include "core/api.h"
#include "core/errors.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/money.h"
#include "core/navigation.h"
#include "core/widgets.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kwantel {

namespace sales_statements {

namespace {
// JSON null is the one value that counts as absent. A zero is present, so an amount of 0 still
// gets its row in figures().
bool present(const Json& j) {
    return !j.is_null();
}
// A field's decimal as the correction dialog shows it, with a comma.
QString valueText(const Json& j) {
    // Display text "12.50" becomes "12,50"; correctionBody() turns the comma back into a dot
    // before sending.
    return json::display(j).replace(QLatin1Char('.'), QLatin1Char(','));
}
} // namespace

// An absent amount shows as a dash, which keeps "not read" apart from a real zero.
QString euro(const Json& value) {
    if (!present(value))
        return QStringLiteral("–");
    return amounts::euroDecimal(value);
}

// Turns a check code into a sentence for the card. The codes are compared exactly, and an unlisted
// code falls through to the end and is shown as it is, so a failed check never disappears from
// view.
QString checkText(const QString& code) {
    if (code == QLatin1String("PAYOUT_MISMATCH"))
        return l10n::tr("Uitbetaling klopt niet met omzet min kosten",
                        "Payout does not match sales minus fees",
                        "المبلغ المدفوع لا يساوي المبيعات ناقص الرسوم");
    if (code == QLatin1String("FEE_VAT_MISMATCH"))
        return l10n::tr("Btw over de kosten klopt niet", "VAT on the fees does not add up",
                        "ضريبة القيمة المضافة على الرسوم غير متطابقة");
    if (code == QLatin1String("VAT_SPLIT_MISMATCH"))
        return l10n::tr("9% en 21% tellen niet op tot het totaal", "9% and 21% do not add up to the total",
                        "مجموع 9% و21% لا يساوي الإجمالي");
    // Two codes share this sentence.
    if (code == QLatin1String("PAYMENT_SPLIT_MISMATCH") || code == QLatin1String("CHANNEL_TOTAL_MISMATCH"))
        return l10n::tr("Contant, pin en online tellen niet op", "Cash, card and online do not add up",
                        "النقد والبطاقة والدفع عبر الإنترنت لا تتطابق");
    if (code == QLatin1String("OVERLAPS_BOOKED_STATEMENT"))
        return l10n::tr("Deze periode is al geboekt uit een ander overzicht",
                        "This period is already booked from another statement",
                        "هذه الفترة مسجّلة بالفعل من كشف آخر");
    if (code == QLatin1String("OVERLAPS_DAILY_SALES"))
        return l10n::tr("Voor deze periode is de dagomzet al geboekt",
                        "Daily sales are already booked for this period",
                        "المبيعات اليومية مسجّلة بالفعل لهذه الفترة");
    if (code == QLatin1String("INVALID_PERIOD"))
        return l10n::tr("Periode niet goed gelezen", "Period not read correctly", "لم تُقرأ الفترة بشكل صحيح");
    if (code == QLatin1String("REFUND_VAT_MISMATCH"))
        return l10n::tr("Btw over terugbetalingen klopt niet", "VAT on refunds does not add up",
                        "ضريبة القيمة المضافة على المبالغ المستردة غير متطابقة");
    if (code == QLatin1String("PLATFORM_FEE_INVOICE"))
        return l10n::tr("Factuur voor platformkosten: de omzet staat al in uw bestelsysteem",
                        "Platform fee invoice: the sales are already in your ordering system",
                        "فاتورة رسوم المنصة: المبيعات موجودة بالفعل في نظام الطلبات لديك");
    return code;
}

// The names returned here do three jobs: key in the statement's "result" for prefill(), key in the
// map of typed texts, and key in the request body. Their order is the order of the rows in the
// dialog. A kind other than PLATFORM_PAYOUT, an empty one included, gets the three sales fields.
QStringList correctableFields(const QString& kind) {
    if (kind == QLatin1String("PLATFORM_PAYOUT"))
        return {QStringLiteral("grossTotal"), QStringLiteral("fees"),       QStringLiteral("feesVat"),
                QStringLiteral("refunds"),    QStringLiteral("refundsVat"), QStringLiteral("extra9"),
                QStringLiteral("extra9Vat"),  QStringLiteral("other0"),     QStringLiteral("tips"),
                QStringLiteral("payout")};
    return {QStringLiteral("grossTotal"), QStringLiteral("gross9"), QStringLiteral("gross21")};
}

// A field added to correctableFields() needs a row in this table too; without one the user sees
// the bare field name as its label.
QString fieldLabel(const QString& field) {
    struct Label {
        const char* field;
        const char* nl;
        const char* en;
        const char* ar;
    };
    // The table is built once but holds all three languages, and the choice is made at each call,
    // so labels can follow a change of language.
    static const Label labels[] = {
        {"grossTotal", "Omzet incl. btw", "Sales incl. VAT", "المبيعات شاملة الضريبة"},
        {"gross9", "waarvan 9%", "of which 9%", "منها 9%"},
        {"gross21", "waarvan 21%", "of which 21%", "منها 21%"},
        {"fees", "Kosten excl. btw", "Fees excl. VAT", "الرسوم دون الضريبة"},
        {"feesVat", "Btw over kosten (21%)", "VAT on fees (21%)", "الضريبة على الرسوم (21%)"},
        {"refunds", "Terugbetaald aan klanten excl. btw", "Refunded to customers excl. VAT",
         "المبالغ المستردة للعملاء دون الضريبة"},
        {"refundsVat", "Btw over terugbetalingen (9%)", "VAT on refunds (9%)",
         "الضريبة على المبالغ المستردة (9%)"},
        {"extra9", "Extra omzet 9% excl. btw", "Extra sales 9% excl. VAT", "مبيعات إضافية 9% دون الضريبة"},
        {"extra9Vat", "Btw over extra omzet (9%)", "VAT on extra sales (9%)",
         "الضريبة على المبيعات الإضافية (9%)"},
        {"other0", "Overig zonder btw (+ of -)", "Other without VAT (+ or -)", "أخرى دون ضريبة (+ أو -)"},
        {"tips", "Fooien", "Tips", "البقشيش"},
        {"payout", "Uitbetaald", "Paid out", "المبلغ المدفوع"},
    };
    for (const Label& l : labels)
        if (field == QLatin1String(l.field))
            return l10n::tr(l.nl, l.en, l.ar);
    return field;
}

// An absent value gives an empty input, not the dash of euro(). Left empty, it goes back as null
// through correctionBody(), so an amount nobody filled in does not turn into a zero.
QString prefill(const Json& result, const QString& field) {
    const Json& value = json::member(result, json::utf8(field));
    return present(value) ? valueText(value) : QString();
}

// Puts each listed field in the body, including those the user left unchanged, so the request
// carries the full set and not a difference. Typed " 12,50 " is trimmed and sent as the string
// "12.50"; sending text instead of a number avoids floating-point rounding. Empty or blank input
// becomes null.
Json correctionBody(const QStringList& fields, const std::map<QString, QString>& typed) {
    Json body = Json::object();
    for (const QString& field : fields) {
        const auto found = typed.find(field);
        // A field missing from the map is treated like an empty input.
        const QString text = found == typed.end() ? QString() : found->second.trimmed();
        body[json::utf8(field)] =
            text.isEmpty() ? Json(nullptr)
                           : Json(json::utf8(QString(text).replace(QLatin1Char(','), QLatin1Char('.'))));
    }
    return body;
}

// The name falls back from the result's brand to the statement's platform and then to a general
// word. With none of the names or dates filled in, the English title is "Sales · ? – ?".
QString title(const Json& statement) {
    const Json& result = json::object(statement, "result");
    QString name = json::text(result, "brand");
    if (name.isEmpty())
        name = json::text(statement, "platform");
    if (name.isEmpty())
        name = l10n::tr("Omzet", "Sales", "المبيعات");
    const QString from = json::text(statement, "periodFrom", QStringLiteral("?"));
    const QString to = json::text(statement, "periodTo", QStringLiteral("?"));
    return name + QStringLiteral(" · ") + from + QStringLiteral(" – ") + to;
}

// Builds the label and value pairs in display order. Total sales always gets a row, with a dash
// when the amount is absent; optional amounts get a row when they are not null.
QList<QPair<QString, QString>> figures(const Json& statement) {
    const Json& r = json::object(statement, "result");
    // The explicit reference return type avoids copying the JSON value at each lookup.
    const auto m = [&r](const char* key) -> const Json& { return json::member(r, key); };
    QList<QPair<QString, QString>> rows;
    rows.append({fieldLabel(QStringLiteral("grossTotal")), euro(m("grossTotal"))});
    // One of the two amounts is enough for this row; the other half then shows a dash.
    if (present(m("gross9")) || present(m("gross21")))
        rows.append({l10n::tr("waarvan 9% / 21%", "of which 9% / 21%", "منها 9% / 21%"),
                     euro(m("gross9")) + QStringLiteral(" / ") + euro(m("gross21"))});
    // Other kinds end here with one row per channel, indented by two spaces under the total. The
    // fee, refund and payout rows below are for platform payouts.
    if (json::text(statement, "kind") != QLatin1String("PLATFORM_PAYOUT")) {
        for (const Json& channel : json::list(r, "channels")) {
            const Json& total = json::member(channel, "total");
            rows.append({QStringLiteral("  ") + json::text(channel, "channel"), euro(total)});
        }
        return rows;
    }
    // Added without a presence test, like the payout row at the end: absent fees read "– + –"
    // instead of leaving the row out.
    rows.append({l10n::tr("Platformkosten + btw", "Platform fees + VAT", "رسوم المنصة + الضريبة"),
                 euro(m("fees")) + QStringLiteral(" + ") + euro(m("feesVat"))});
    // The net amount decides whether this row exists; the VAT beside it may still be a dash. The
    // refunds row works the same way.
    if (present(m("extra9")))
        rows.append({l10n::tr("Extra omzet 9% + btw", "Extra sales 9% + VAT", "مبيعات إضافية 9% + الضريبة"),
                     euro(m("extra9")) + QStringLiteral(" + ") + euro(m("extra9Vat"))});
    if (present(m("other0")))
        rows.append(
            {l10n::tr("Overig zonder btw", "Other without VAT", "أخرى دون ضريبة"), euro(m("other0"))});
    if (present(m("refunds")))
        rows.append({l10n::tr("Terugbetaald + btw", "Refunded + VAT", "المبالغ المستردة + الضريبة"),
                     euro(m("refunds")) + QStringLiteral(" + ") + euro(m("refundsVat"))});
    if (present(m("tips")))
        rows.append(
            {l10n::tr("Fooien (voor personeel)", "Tips (for staff)", "البقشيش (للموظفين)"), euro(m("tips"))});
    rows.append({fieldLabel(QStringLiteral("payout")), euro(m("payout"))});
    return rows;
}

} // namespace sales_statements

using namespace sales_statements;

// state_ is read from current_ because the parameter has been moved from by then. Members are
// initialised in the order of their declaration, so current_ must stay declared before state_. The
// constructor builds the widgets without most of their texts, which render() fills in.
SalesStatementCard::SalesStatementCard(Api& api, QString orgId, Json statement,
                                       std::function<void()> onChanged, QWidget* parent)
    : QFrame(parent), api_(api), orgId_(std::move(orgId)), onChanged_(std::move(onChanged)),
      current_(std::move(statement)), state_(json::text(current_, "state")) {
    setObjectName(QStringLiteral("salesStatementCard"));
    setProperty("role", "card");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    title_ = textLabel(this, QStringLiteral("rowTitleStrong"), QStringLiteral("statementTitle"));
    alignLeading(title_);
    layout->addWidget(title_);
    figures_ = new QGridLayout;
    figures_->setHorizontalSpacing(12);
    figures_->setVerticalSpacing(4);
    figures_->setColumnStretch(0, 1);
    layout->addLayout(figures_);
    checks_ = new QVBoxLayout;
    checks_->setSpacing(2);
    layout->addLayout(checks_);
    all9_ = new QCheckBox(this);
    all9_->setObjectName(QStringLiteral("statementAll9"));
    // Rendering again re-evaluates whether the book button is enabled. render() does not set the
    // tick itself, so this cannot loop.
    connect(all9_, &QCheckBox::toggled, this, [this](bool on) {
        confirmAll9_ = on;
        render();
    });
    layout->addWidget(all9_);
    errorLine_ = new MessageLine(MessageLine::Kind::error, this);
    errorLine_->setObjectName(QStringLiteral("statementError"));
    layout->addWidget(errorLine_);
    bookButton_ = primaryButton(this, QStringLiteral("statementBook"));
    bookButton_->setIcon(icons::icon(QStringLiteral("check"), icons::kOnDark, 18));
    connect(bookButton_, &QPushButton::clicked, this, [this] { book(); });
    correctButton_ = new QPushButton(this);
    correctButton_->setObjectName(QStringLiteral("statementCorrect"));
    correctButton_->setProperty("role", "outlined");
    connect(correctButton_, &QPushButton::clicked, this, [this] { correct(); });
    booked_ = textLabel(this, QStringLiteral("rowTitleStrong"), QStringLiteral("statementBooked"));
    auto* actions = new QHBoxLayout;
    actions->addWidget(bookButton_);
    actions->addWidget(correctButton_);
    actions->addWidget(booked_);
    actions->addStretch(1);
    layout->addLayout(actions);
    // Comes last because render() uses the widgets and layouts created above.
    l10n::live(this, [this] { render(); });
}

// Built anew for each request, so after a correction the id comes from the statement in the
// server's answer.
QString SalesStatementCard::base() const {
    return Api::organizationPath(orgId_) + QStringLiteral("/sales-statements/") +
           Api::segment(json::display(json::member(current_, "id")));
}

// Can be called at any time and as often as needed: it reads the card's fields, changes none of
// the statement's data and rebuilds the figure and check rows from scratch. A change to current_,
// state_, busy_, error_ or confirmAll9_ becomes visible at the next call.
void SalesStatementCard::render() {
    title_->setText(title(current_));
    // takeAt() hands over the layout item but not the widget in it, so both are deleted; otherwise
    // old labels would stay on the card as its children. An empty layout returns null and ends the
    // loop.
    while (QLayoutItem* item = figures_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int row = 0;
    for (const auto& [label, value] : figures(current_)) {
        auto* l = textLabel(this, QStringLiteral("muted"));
        l->setText(label);
        auto* v = textLabel(this, QStringLiteral("strong"));
        // Joined values such as "fees + VAT" have to keep their left-to-right order in the Arabic
        // interface as well.
        v->setText(main::isolateLtr(value));
        v->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        figures_->addWidget(l, row, 0);
        figures_->addWidget(v, row, 1);
        ++row;
    }
    while (QLayoutItem* item = checks_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const Json& checks = json::list(current_, "checks");
    for (const Json& check : checks) {
        auto* line = textLabel(this, QStringLiteral("error"), QStringLiteral("statementCheck"));
        // A check that is not plain text is shown in its printed form.
        line->setText(checkText(json::asText(check, json::display(check))));
        checks_->addWidget(line);
    }
    // A single check is enough to block booking. The correct button depends on the state
    // NEEDS_REVIEW alone, so a PROPOSED statement with a check shows neither button.
    const bool failed = !checks.empty();
    const bool proposed = state_ == QLatin1String("PROPOSED") && !failed;
    const bool review = state_ == QLatin1String("NEEDS_REVIEW");
    const bool posted = state_ == QLatin1String("POSTED");
    const bool assumed = json::flag(current_, "vatSplitAssumed");
    all9_->setVisible(proposed && assumed);
    all9_->setText(l10n::tr("Het overzicht toont geen btw-tarief. Alles is eten (9%).",
                            "The statement shows no VAT rate. Everything is food (9%).",
                            "لا يذكر الكشف نسبة ضريبة. كل المبيعات طعام (9%)."));
    all9_->setEnabled(!busy_);
    // In other states the line is emptied, while error_ keeps its text.
    errorLine_->setMessage((proposed || review) ? error_ : QString());
    bookButton_->setVisible(proposed);
    bookButton_->setText(l10n::tr("Omzet boeken", "Book sales", "سجّل المبيعات"));
    // When the VAT split was assumed, the user must first tick that everything is 9%; otherwise
    // the tick plays no part.
    bookButton_->setEnabled(!busy_ && (!assumed || confirmAll9_));
    correctButton_->setVisible(review);
    correctButton_->setText(l10n::tr("Bedragen corrigeren", "Correct the amounts", "صحّح المبالغ"));
    correctButton_->setIcon(icons::icon(QStringLiteral("scale"), icons::kBrand, 18));
    correctButton_->setEnabled(!busy_);
    booked_->setVisible(posted);
    booked_->setText(l10n::tr("Geboekt", "Booked", "مسجّل"));
    setProperty("role", posted ? "notice" : "card");
    setProperty("tone", posted ? "green" : "");
    // Qt does not reapply a style sheet by itself when a dynamic property changes, so the new role
    // and tone need this to show.
    CardButton::repolish(this);
}

void SalesStatementCard::setBusy(bool busy) {
    busy_ = busy;
    render();
}

ActionUi SalesStatementCard::actionUi() {
    ActionUi ui;
    ui.busy = [this](bool on) { setBusy(on); };
    // Stores the text without drawing it; it appears at the next render(), such as the one
    // setBusy() makes.
    ui.error = [this](const QString& text) { error_ = text; };
    return ui;
}

// A click while an action is running is ignored. The value of the tick box is sent in either case,
// also when the box is hidden.
Task<> SalesStatementCard::book() {
    if (busy_)
        co_return;
    error_.clear();
    Json body = Json::object();
    body["confirmAll9"] = confirmAll9_;
    auto send = [this, body](Guard) -> Task<> {
        co_await api_.request(base() + QStringLiteral("/book"), QStringLiteral("POST"), body);
        // If the request throws, this is skipped and the statement stays bookable. The "state"
        // inside current_ keeps its old value, which is why render() looks at state_.
        state_ = QStringLiteral("POSTED");
        if (onChanged_)
            onChanged_();
    };
    co_await runAction(this, actionUi(), std::move(send));
}

namespace {
// The dialog "Correct the amounts"; on "Check" it stores the typed texts in
// `typed` (it deletes itself once closed).
QDialog* correctionDialog(QWidget* parent, const QStringList& fields, const Json& result,
                          const std::shared_ptr<std::map<QString, QString>>& typed) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("correctAmounts"));
    dialog->setWindowTitle(l10n::tr("Bedragen corrigeren", "Correct the amounts", "صحّح المبالغ"));
    auto* outer = new QVBoxLayout(dialog);
    auto* heading = textLabel(dialog, QStringLiteral("heading"));
    heading->setText(dialog->windowTitle());
    outer->addWidget(heading);
    auto* scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent because setWidget() below makes the scroll area its owner.
    auto* form = new QWidget;
    auto* formLayout = new QFormLayout(form);
    std::map<QString, QLineEdit*> edits;
    for (const QString& field : fields) {
        auto* edit = new QLineEdit(prefill(result, field), form);
        edit->setObjectName(QStringLiteral("correct_") + field);
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        formLayout->addRow(fieldLabel(field), edit);
        edits[field] = edit;
    }
    scroll->setWidget(form);
    outer->addWidget(scroll, 1);
    auto* buttons = new QDialogButtonBox(dialog);
    auto* cancel = buttons->addButton(l10n::tr("Annuleren", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("correctCancel"));
    auto* check = buttons->addButton(l10n::tr("Controleren", "Check", "تحقّق"), QDialogButtonBox::AcceptRole);
    check->setObjectName(QStringLiteral("correctCheck"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    outer->addWidget(buttons);
    // Three fields give a height of 140 + 44 * 3 = 272; ten would give 580 and are capped at 560,
    // where the scroll area takes over.
    dialog->resize(420, std::min(560, 140 + 44 * int(fields.size())));

    // Copies the texts while the inputs still exist. The shared pointer is captured by value, so
    // the map outlives the dialog, and after a cancel it stays empty. Qt calls slots in the order
    // they were connected, so this one runs before any slot connected to the same signal later.
    QObject::connect(dialog, &QDialog::accepted, dialog, [typed, edits] {
        for (const auto& [field, edit] : edits)
            (*typed)[field] = edit->text();
    });
    return dialog;
}
} // namespace

// Lets the user edit the amounts in a dialog and, once accepted, sends them to be checked. The
// code after the dialog may run much later, so it tests again what held at the start.
Task<> SalesStatementCard::correct() {
    if (busy_)
        co_return;
    // Taken before the wait, because the card may be destroyed while the dialog is open.
    const Guard alive(this);
    const QStringList fields = correctableFields(json::text(current_, "kind"));
    // A reference into current_, used to prefill the dialog before the wait and not afterwards,
    // when current_ may have been replaced.
    const Json& result = json::object(current_, "result");

    auto typed = std::make_shared<std::map<QString, QString>>();
    QDialog* dialog = correctionDialog(window(), fields, result, typed);
    const bool accepted = co_await dialogs::run(dialog);
    // The order matters: alive is tested first, so busy_ is not read from a card that is gone.
    // busy_ is tested again because another action may have started in the meantime.
    if (!alive.ok() || !accepted || busy_)
        co_return;

    error_.clear();
    // The body is made here, once the dialog has filled the map, and is stored in the lambda.
    auto send = [this, body = correctionBody(fields, *typed)](Guard) -> Task<> {
        const Json answer =
            co_await api_.request(base() + QStringLiteral("/correct"), QStringLiteral("POST"), body);
        // Tested before current_ is touched, so an unusable answer leaves the old statement on the
        // card.
        if (!answer.is_object())
            throw JsonFormatError(unexpectedAnswerText());
        // Both are replaced together, since render() takes the figures and checks from current_
        // and the state from state_. An answer with state PROPOSED and no checks makes the book
        // button appear; one that still needs review keeps the correct button.
        current_ = answer;
        state_ = json::text(current_, "state");
    };
    co_await runAction(this, actionUi(), std::move(send));
}

} // namespace kwantel
