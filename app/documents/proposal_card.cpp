/*
 * Shows a booking proposal as rows of label and value above three buttons, and passes each press
 * on as a signal without acting on it. The constructor makes the fixed widgets once, while
 * render() throws the rows away and makes them again from the kept proposal. It runs when
 * setProposal() brings a different proposal and through the language hook, so it has to cope with
 * the empty object the card starts with. The busy flag only switches the buttons and is not
 * stored.
 */
#include "documents/proposal_card.h"

#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/money.h"
#include "core/widgets.h"
#include "documents/shared.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kwantel {

namespace {
// Latin letters in all three languages, Arabic included, so the word can share a left-to-right run
// with the rate and the amount.
QString vatWord() {
    return l10n::tr("btw", "VAT", "BTW");
}
} // namespace

QString ProposalCard::amount(const Json& value) {
    return amounts::euroDecimal(value);
}

ProposalCard::ProposalCard(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("proposalCard"));
    setProperty("role", "proposalCard");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);

    auto* top = new QHBoxLayout;
    auto* spark = new QLabel(this);
    spark->setPixmap(icons::pixmap(QStringLiteral("sparkles"), icons::kBrand, 20));
    heading_ = textLabel(this, QStringLiteral("heading"), QStringLiteral("proposalHeading"));
    alignLeading(heading_);
    top->addWidget(spark);
    top->addWidget(heading_, 1);
    layout->addLayout(top);

    rows_ = new QGridLayout;
    rows_->setHorizontalSpacing(12);
    rows_->setVerticalSpacing(6);
    // The same 110 as the fixed label width in addRow(): change both together, so the values stay
    // lined up.
    rows_->setColumnMinimumWidth(0, 110);
    rows_->setColumnStretch(1, 1);
    layout->addLayout(rows_);

    basis_ = textLabel(this, QStringLiteral("small"), QStringLiteral("proposalBasis"));
    compare_ = textLabel(this, QStringLiteral("small"), QStringLiteral("proposalCompare"));
    layout->addWidget(basis_);
    layout->addWidget(compare_);

    confirm_ = primaryButton(this, QStringLiteral("confirmProposal"));
    confirm_->setMinimumHeight(52);
    confirm_->setIcon(icons::icon(QStringLiteral("check"), icons::kOnDark, 20));
    confirm_->setIconSize(QSize(20, 20));
    layout->addWidget(confirm_);

    auto* choices = new QHBoxLayout;
    edit_ = new QPushButton(this);
    edit_->setObjectName(QStringLiteral("editProposal"));
    edit_->setProperty("role", "text");
    reject_ = new QPushButton(this);
    reject_->setObjectName(QStringLiteral("rejectProposal"));
    reject_->setProperty("role", "text");
    choices->addWidget(edit_);
    choices->addWidget(reject_);
    choices->addStretch(1);
    layout->addLayout(choices);

    connect(confirm_, &QPushButton::clicked, this, &ProposalCard::confirmRequested);
    connect(edit_, &QPushButton::clicked, this, &ProposalCard::editRequested);
    connect(reject_, &QPushButton::clicked, this, &ProposalCard::rejectRequested);
    // render() sets all of the card's texts, the buttons' included, so a language change needs
    // nothing else.
    l10n::live(this, [this] { render(); });
}

void ProposalCard::setProposal(const Json& proposal) {
    // An equal proposal leaves the rows alone; making them again would drop text the user has
    // selected in them.
    if (proposal == proposal_)
        return;
    proposal_ = proposal;
    render();
}

void ProposalCard::setBusy(bool busy) {
    confirm_->setEnabled(!busy);
    edit_->setEnabled(!busy);
    reject_->setEnabled(!busy);
}

void ProposalCard::addRow(const QString& label, const QString& value, const QString& objectName) {
    // The grid's row count is 1 even when empty and does not shrink when items are taken out, so a
    // new row always lands below the used ones.
    const int row = rows_->rowCount();
    auto* name = textLabel(this, QStringLiteral("muted"));
    name->setText(label);
    name->setFixedWidth(110);
    auto* shown = textLabel(this, QStringLiteral("strong"), objectName);
    shown->setText(value);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    alignLeading(name);
    alignLeading(shown);
    rows_->addWidget(name, row, 0, Qt::AlignTop);
    rows_->addWidget(shown, row, 1);
}

void ProposalCard::render() {
    // takeAt() only takes the item out of the layout. The label is a child of the card and would
    // stay on screen, so it is deleted too, and before the item that leads to it.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const Json& p = proposal_;
    heading_->setText(l10n::tr("Boekingsvoorstel", "Booking proposal", "اقتراح القيد"));
    addRow(l10n::tr("Leverancier", "Supplier", "المورد"), json::display(json::member(p, "supplier")),
           QStringLiteral("proposalSupplier"));
    const QString document = json::flag(p, "receipt") ? l10n::tr("Kassabon", "Receipt", "إيصال")
                                                      : l10n::tr("Factuur", "Invoice", "فاتورة");
    addRow(document,
           json::display(json::member(p, "invoiceNumber")) + QStringLiteral(" · ") +
               main::isolateLtr(json::display(json::member(p, "invoiceDate"))),
           QStringLiteral("proposalNumber"));
    const Json& lines = json::list(p, "lines");
    // With no lines or a single one, the proposal's totals fit in one row: net + VAT = gross. With
    // two or more, each rate gets its own net + VAT row and the gross follows as the total.
    if (lines.size() < 2) {
        addRow(l10n::tr("Bedrag", "Amount", "المبلغ"),
               main::isolateLtr(amount(json::member(p, "net"))) + QStringLiteral(" + ") +
                   main::isolateLtr(vatWord() + QLatin1Char(' ') +
                                    amounts::percent(json::member(p, "vatRate")) + QLatin1Char(' ') +
                                    amount(json::member(p, "vat"))) +
                   QStringLiteral(" = ") + main::isolateLtr(amount(json::member(p, "gross"))),
               QStringLiteral("proposalAmount"));
    } else {
        // Counts the object names from 0, so two rates give proposalLine0 and proposalLine1.
        int i = 0;
        for (const Json& line : lines) {
            addRow(vatWord() + QLatin1Char(' ') + amounts::percent(json::member(line, "rate")),
                   main::isolateLtr(amount(json::member(line, "net"))) + QStringLiteral(" + ") +
                       main::isolateLtr(amount(json::member(line, "vat"))),
                   QStringLiteral("proposalLine%1").arg(i++));
        }
        addRow(l10n::tr("Totaal", "Total", "الإجمالي"), main::isolateLtr(amount(json::member(p, "gross"))),
               QStringLiteral("proposalTotal"));
    }
    // May be empty; the account code then stands alone, without a trailing space.
    const QString name = json::display(json::member(p, "accountName"));
    addRow(l10n::tr("Kostensoort", "Cost type", "نوع التكلفة"),
           json::display(json::member(p, "accountCode")) +
               (name.isEmpty() ? QString() : QLatin1Char(' ') + name),
           QStringLiteral("proposalAccount"));

    basis_->setText(l10n::tr("Zoals bij eerdere facturen van deze leverancier.",
                             "As with earlier invoices from this supplier.",
                             "كما في الفواتير السابقة من هذا المورد."));
    // The sentence speaks of earlier invoices, so it shows only when the proposal gives the
    // supplier's history as its basis.
    basis_->setVisible(json::text(p, "basis") == QLatin1String("SUPPLIER_HISTORY"));
    compare_->setText(l10n::tr("Vergelijk met de foto. Bevestigen boekt de factuur.",
                               "Compare with the photo. Confirming books the invoice.",
                               "قارن مع الصورة. التأكيد يسجّل الفاتورة."));
    confirm_->setText(l10n::tr("Klopt, boek het", "Correct, book it", "صحيح، سجّلها"));
    edit_->setText(l10n::tr("Wijzigen", "Edit", "تعديل"));
    reject_->setText(l10n::tr("Geen inkoopfactuur", "Not a purchase invoice", "ليست فاتورة شراء"));
}

} // namespace kwantel
