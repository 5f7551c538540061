/*
 * Lets the user book one bank line: a suggestion fills the starting values, five combo boxes
 * change them, and a button sends the result. The member fields, not the widgets, hold the choice;
 * a handler writes its field and calls render(), which puts the fields back into the widgets.
 * retext() sets the texts of the current language and ends in render() too. save() turns the
 * fields into a Choice and runs book_ through runAction(), whose busy and error callbacks return
 * to render(). Success is reported by booked().
 */
#include "bank_vat/book_sheet.h"

#include "core/action.h"
#include "core/bidi.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace kwantel::bank {

namespace {

// The size hint follows a minimum of 20 characters and not the longest entry, so a long supplier
// or person name does not widen the sheet.
QComboBox* combo(QWidget* parent, const QString& name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(20);
    return box;
}

// The entry of `id` in a partner or employee control, whose first entry
// ("Not known") stands for none; -1 for an id that is not listed.
int indexOfId(const QComboBox* box, const std::optional<QString>& id) {
    return id ? box->findData(*id) : 0;
}

// The reverse of indexOfId(): the "Not known" entry has an invalid QVariant as its data and gives
// nullopt, and so does an index outside the list.
std::optional<QString> idAt(const QComboBox* box, int index) {
    const QVariant v = box->itemData(index);
    return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
}

} // namespace

BookSheet::BookSheet(Transaction transaction, Directory directory, Book book, QWidget* parent)
    : QWidget(parent), transaction_(std::move(transaction)), directory_(std::move(directory)),
      book_(std::move(book)) {
    setObjectName(QStringLiteral("sheetContent"));
    if (transaction_.suggestion) {
        const Suggestion& s = *transaction_.suggestion;
        if (!s.category.isEmpty())
            category_ = s.category;
        partnerId_ = s.partnerId;
        employeeId_ = s.employeeId;
        invoiceId_ = s.invoiceId;
        expenseCode_ = s.expenseCode.value_or(QStringLiteral("6100"));
    } else {
        expenseCode_ = QStringLiteral("6100");
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 20);
    layout->setSpacing(10);
    title_ = textLabel(this, QStringLiteral("heading"), QStringLiteral("sheetTitle"));
    title_->setText(transaction_.counterparty.trimmed());
    line_ = textLabel(this, QStringLiteral("muted"), QStringLiteral("sheetLine"));
    description_ = textLabel(this, {}, QStringLiteral("sheetDescription"));
    layout->addWidget(title_);
    layout->addWidget(line_);
    layout->addWidget(description_);

    auto field = [&](QLabel*& label, QComboBox*& box, const QString& name) {
        label = textLabel(this, QStringLiteral("small"));
        box = combo(this, name);
        label->setBuddy(box);
        layout->addWidget(label);
        layout->addWidget(box);
    };
    field(categoryLabel_, categoryBox_, QStringLiteral("category"));
    field(invoiceLabel_, invoiceBox_, QStringLiteral("invoice"));
    field(expenseLabel_, expenseBox_, QStringLiteral("expenseCode"));
    field(partnerLabel_, partnerBox_, QStringLiteral("partner"));
    field(employeeLabel_, employeeBox_, QStringLiteral("employee"));

    // Only the ids go in now; retext() writes the texts by position, so entry i must stay the
    // invoice at index i of the directory.
    for (const OpenInvoice& inv : directory_.invoices())
        invoiceBox_->addItem(QString(), inv.id);
    for (const QString& code : expenseCodes())
        expenseBox_->addItem(QString(), code);
    // retext() writes "Not known" to index 0, so this entry has to go in before the partners; with
    // an empty directory it is the only one.
    partnerBox_->addItem(QString(), QVariant());
    for (const Person& p : directory_.partners())
        partnerBox_->addItem(bidi::oneLine(p.fullName), p.id);
    employeeBox_->addItem(QString(), QVariant());
    for (const Person& e : directory_.employees())
        employeeBox_->addItem(bidi::oneLine(e.fullName), e.id);

    accountNote_ = textLabel(this, QStringLiteral("muted"), QStringLiteral("accountNote"));
    partnerHint_ = textLabel(this, QStringLiteral("rowTitleDanger"), QStringLiteral("partnerHint"));
    errorLine_ = new MessageLine(MessageLine::Kind::error, this);
    errorLine_->setObjectName(QStringLiteral("sheetError"));
    bookButton_ = primaryButton(this, QStringLiteral("book"));
    layout->addWidget(accountNote_);
    layout->addWidget(partnerHint_);
    layout->addWidget(errorLine_);
    layout->addWidget(bookButton_);

    // activated is emitted for a choice by the user and not for setCurrentIndex(), so render() can
    // set the index without starting this handler again. The same holds for the four handlers
    // below.
    connect(categoryBox_, &QComboBox::activated, this, [this](int i) {
        if (const auto code = idAt(categoryBox_, i))
            category_ = *code;
        render();
    });
    connect(invoiceBox_, &QComboBox::activated, this, [this](int i) {
        invoiceId_ = idAt(invoiceBox_, i);
        render();
    });
    connect(expenseBox_, &QComboBox::activated, this, [this](int i) {
        if (const auto code = idAt(expenseBox_, i))
            expenseCode_ = *code;
        render();
    });
    connect(partnerBox_, &QComboBox::activated, this, [this](int i) {
        partnerId_ = idAt(partnerBox_, i);
        render();
    });
    connect(employeeBox_, &QComboBox::activated, this, [this](int i) {
        employeeId_ = idAt(employeeBox_, i);
        render();
    });
    // save() dereferences category_ without a test of its own, so nothing may call it before
    // ready() has been checked; busy_ keeps a second click from sending the line again during a
    // booking.
    connect(bookButton_, &QPushButton::clicked, this, [this] {
        if (!busy_ && ready())
            save();
    });
    l10n::live(this, [this] { retext(); });
}

QStringList BookSheet::categories() const {
    return sheetCategories(transaction_.outgoing(), category_);
}

// A supplier invoice is booked only against an invoice that the control
// shows: a suggested one that is no longer open is not offered, so it is
// not sent either. A customer invoice has no control and keeps the
// suggestion's invoice.
std::optional<QString> BookSheet::invoiceToBook() const {
    if (category_ == QLatin1String("SUPPLIER_INVOICE") && invoiceId_ && !directory_.invoice(*invoiceId_))
        return std::nullopt;
    return invoiceId_;
}

// Judged with the invoice that would really be sent: a suggested supplier invoice missing from the
// directory counts as no invoice here, just as in save().
bool BookSheet::ready() const {
    return sheetReady(category_, invoiceToBook());
}

void BookSheet::retext() {
    line_->setText(transaction_.date() + QStringLiteral(" · ") + main::isolateLtr(transaction_.amountText()));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Cut before anything runs over it: a description may be any length.
    QString description = bidi::oneLine(transaction_.description);
    description.replace(blanks, QStringLiteral(" "));
    // At most four lines.
    const int width = std::max(200, (parentWidget() ? parentWidget()->width() : 600) - 40);
    // With a parent 600 wide the text width is 560, and the text is cut at 560 * 4 - 60 = 2180
    // pixels; a parent of 220 falls back to 200 and gives 740. The 60 leaves slack for the gaps
    // that word wrap leaves at line ends.
    description_->setText(bidi::elided(description, description_->fontMetrics(), width * 4 - 60));
    description_->setMaximumHeight(description_->fontMetrics().lineSpacing() * 4 + 4);

    categoryLabel_->setText(l10n::tr("Wat is dit?", "What is this?", "ما هذا؟"));
    invoiceLabel_->setText(l10n::tr("Factuur", "Invoice", "الفاتورة"));
    expenseLabel_->setText(l10n::tr("Soort kosten", "Type of cost", "نوع التكلفة"));
    partnerLabel_->setText(l10n::tr("Vennoot", "Partner", "الشريك"));
    employeeLabel_->setText(l10n::tr("Medewerker", "Employee", "الموظف"));
    const QString notKnown = l10n::tr("Niet bekend", "Not known", "غير معروف");
    partnerBox_->setItemText(0, notKnown);
    employeeBox_->setItemText(0, notKnown);
    for (int i = 0; i < invoiceBox_->count(); ++i) {
        const OpenInvoice& inv = directory_.invoices().at(i);
        invoiceBox_->setItemText(i, bidi::oneLine(inv.supplier) + QStringLiteral(" · ") +
                                        bidi::oneLine(inv.invoiceNumber) + QStringLiteral(" · ") +
                                        main::isolateLtr(main::euro(inv.remainingCents)));
    }
    for (int i = 0; i < expenseBox_->count(); ++i)
        expenseBox_->setItemText(i, expenseLabel(expenseBox_->itemData(i).toString()));
    accountNote_->setText(l10n::tr("Het rekeningnummer wordt onthouden voor volgende betalingen.",
                                   "The account number is remembered for next payments.",
                                   "سيتم تذكّر رقم الحساب للدفعات القادمة."));
    partnerHint_->setText(
        l10n::tr("Heeft de vennoot zakelijke kosten voorgeschoten? Upload de bon; dan zijn het "
                 "zakelijke kosten.",
                 "Did the partner advance business costs? Upload the receipt; then they are "
                 "business costs.",
                 "هل دفع الشريك تكاليف تجارية مسبقًا؟ ارفع الإيصال؛ عندها تُعدّ تكاليف تجارية."));
    bookButton_->setText(l10n::tr("Boeken", "Book", "قيد"));
    // render() compares codes and not labels, so without emptying the box here the categories
    // would keep the labels of the previous language.
    categoryBox_->clear();
    render();
}

// Puts the whole state into the widgets; it has to run after each change of a field, of busy_ or
// of error_. Controls that the category does not need are hidden, but their fields keep their
// values, so going back to an earlier category brings the earlier choice back.
void BookSheet::render() {
    const QStringList codes = categories();
    bool same = categoryBox_->count() == codes.size();
    for (int i = 0; same && i < codes.size(); ++i)
        same = categoryBox_->itemData(i).toString() == codes.at(i);
    if (!same) {
        categoryBox_->clear();
        for (const QString& code : codes)
            categoryBox_->addItem(bankCategoryLabel(code), code);
    }
    categoryBox_->setCurrentIndex(category_ ? categoryBox_->findData(*category_) : -1);

    const QString c = category_.value_or(QString());
    const bool invoice = c == QLatin1String("SUPPLIER_INVOICE");
    invoiceLabel_->setVisible(invoice);
    invoiceBox_->setVisible(invoice);
    // A suggested invoice that is no longer listed shows as no selection, which agrees with
    // invoiceToBook() sending none for a supplier invoice.
    invoiceBox_->setCurrentIndex(invoiceId_ ? invoiceBox_->findData(*invoiceId_) : -1);

    const bool expense = categoryUsesExpense(c);
    expenseLabel_->setVisible(expense);
    expenseBox_->setVisible(expense);
    expenseBox_->setCurrentIndex(expenseBox_->findData(expenseCode_));

    const bool partner = categoryUsesPartner(c) && !directory_.partners().isEmpty();
    partnerLabel_->setVisible(partner);
    partnerBox_->setVisible(partner);
    partnerBox_->setCurrentIndex(indexOfId(partnerBox_, partnerId_));

    const bool employee = categoryUsesEmployee(c) && !directory_.employees().isEmpty();
    employeeLabel_->setVisible(employee);
    employeeBox_->setVisible(employee);
    employeeBox_->setCurrentIndex(indexOfId(employeeBox_, employeeId_));

    accountNote_->setVisible(categoryUsesEmployee(c) && employeeId_.has_value());
    // The hint follows the category now chosen, not the suggested one: it goes away when the user
    // picks another and returns with PARTNER_DRAWING, as long as the suggestion's confidence is
    // medium.
    partnerHint_->setVisible(c == QLatin1String("PARTNER_DRAWING") && transaction_.suggestion &&
                             transaction_.suggestion->confidence == QLatin1String("medium"));
    errorLine_->setMessage(error_);
    bookButton_->setEnabled(!busy_ && ready());
    for (QComboBox* box : {categoryBox_, invoiceBox_, expenseBox_, partnerBox_, employeeBox_})
        box->setEnabled(!busy_);
    // Last, because a listener that measures the sheet must see the new visibility and messages.
    Q_EMIT contentChanged();
}

// Needs a value in category_. The fields are read once into choice, so the request does not depend
// on what they hold later.
Task<> BookSheet::save() {
    error_.clear();
    const Choice choice = sheetChoice(*category_, invoiceToBook(), expenseCode_, partnerId_, employeeId_);
    ActionUi ui;
    ui.disable.append(bookButton_);
    ui.busy = [this](bool on) {
        busy_ = on;
        render();
    };
    ui.error = [this](const QString& text) {
        error_ = text;
        render();
    };
    // The coroutine reads this and choice from the closure object, which therefore has to live
    // until the body ends; it is moved into runAction() for the run.
    auto body = [this, choice](Guard) -> Task<> {
        const std::optional<QString> failure = co_await book_(transaction_, choice);
        if (failure) {
            // The choices stay; pressing Book again sends them again.
            error_ = *failure;
            co_return;
        }
        Q_EMIT booked();
    };
    co_await runAction(this, std::move(ui), std::move(body));
}

} // namespace kwantel::bank
