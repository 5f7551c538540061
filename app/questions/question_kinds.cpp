// The kinds of open questions, one entry each: title, explanation and
// controls. The controls are built from the card's shared ones.
#include "questions/question_kinds.h"

#include "bank_vat/sales_statements.h"
#include "core/api.h"
#include "core/date_field.h"
#include "core/errors.h"
#include "core/features.h"
#include "core/flow_layout.h"
#include "core/icons.h"
#include "core/invoice_dates.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/money.h"
#include "core/navigation.h"
#include "core/numbers.h"
#include "core/widgets.h"
#include "questions/question_card.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kwantel::questions {

namespace {

using L = QLatin1String;

// Facts are read through this helper wherever a title, row or field key needs a string, so the
// code below can join the results without looking at JSON types.
QString text(const Json& facts, const char* key) {
    return json::display(json::member(facts, key));
}

// Service text inside a sentence keeps its own direction in the Arabic
// interface.
QString name(const QString& value) {
    // U+2068 opens a first-strong isolate and U+2069 closes it, so both must stay together: an
    // unclosed one would also swallow the words that follow. Outside Arabic the value comes back
    // unchanged. The result can hold two invisible characters, so it is for display. What is sent
    // to the service or used as a key is taken from text() instead.
    if (l10n::current() != AppLanguage::ar)
        return value;
    return QChar(0x2068) + value + QChar(0x2069);
}

// Hands the raw member to main::euro rather than its text, then isolates the result left to right,
// so that sign, digits and separators keep their order inside an Arabic sentence.
QString money(const Json& facts, const char* key) {
    return main::isolateLtr(main::euro(json::member(facts, key)));
}

QString date(const Json& facts, const char* key) {
    // The date is shown as the service wrote it. Only its direction is fixed, because the hyphens
    // of a date such as 2024-03-01 would otherwise let its parts change places in right-to-left
    // text.
    return main::isolateLtr(text(facts, key));
}

QStringList textList(const Json& list) {
    QStringList out;
    // Anything that is not an array, such as a missing or null member, gives an empty list, so
    // callers can loop over the result without a test of their own.
    if (list.is_array())
        for (const Json& item : list)
            out << json::display(item);
    return out;
}

// The options come from the question record, not from its facts. documentReview uses this to build
// only the controls for answers the service offers for this document.
bool hasOption(const QuestionCard& card, const char* code) {
    for (const Json& o : json::list(card.question(), "options"))
        if (json::asText(o) == L(code))
            return true;
    return false;
}

// Appends to the card's control column, so the order of the calls is the order on screen. The
// label is returned for callers that want to change it further.
QLabel* line(QuestionCard& card, const QString& value, const QString& objectName,
             const QString& role = QStringLiteral("small")) {
    auto* label = textLabel(&card, role, objectName);
    label->setText(value);
    alignLeading(label);
    card.controls()->addWidget(label);
    return label;
}

QString save() {
    return l10n::tr("Opslaan", "Save", "حفظ");
}

// ---- payroll, partners and opening figures ----------------------------------

void partnerShares(QuestionCard& card, const Json& facts) {
    // The ids are collected while the rows are built and copied into the click handler, which
    // later finds each field again by its key. The handler therefore does not depend on the facts
    // reference, which may be gone by the time of the click.
    QStringList ids;
    for (const Json& p : json::list(facts, "partners")) {
        const QString id = text(p, "id");
        ids << id;
        auto* row = new QHBoxLayout;
        auto* label = textLabel(&card, {}, QStringLiteral("shareName"));
        label->setText(text(p, "name"));
        // The partner id is part of the field key, so each partner's typed share is kept
        // separately and returns to the right row after a rebuild. The click handler builds the
        // same key, so the prefix must be changed in both places.
        QLineEdit* f = card.field(QStringLiteral("share:") + id);
        f->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        f->setMaximumWidth(110);
        f->setLayoutDirection(Qt::LeftToRight);
        label->setBuddy(f);
        auto* suffix = new QLabel(QStringLiteral("%"), &card);
        row->addWidget(label, 1);
        row->addWidget(f);
        row->addWidget(suffix);
        card.controls()->addLayout(row);
    }
    // Shares go out as typed text under the partner's id. With 60 typed for p1 and 40 for p2, the
    // extra member is {"shares": {"p1": "60", "p2": "40"}}. The sum is not checked here; errorText
    // has the wording for a SHARES_NOT_100 refusal.
    auto* button =
        card.answerButton(QStringLiteral("option-SET"), save(), QuestionCard::Look::filled, [c = &card, ids] {
            Json shares = Json::object();
            for (const QString& id : ids)
                shares[json::utf8(id)] = json::utf8(c->fieldText(QStringLiteral("share:") + id));
            c->answer(QStringLiteral("SET"), Json{{"shares", shares}});
        });
    card.controls()->addWidget(button, 0, Qt::AlignLeading);
}

// Builds a field only for the details the service reports as missing, in the order of that list. A
// code that matches none of the three branches adds no field. The click handler must therefore
// cope with any combination of fields being absent.
void employeeDetails(QuestionCard& card, const Json& facts) {
    const QStringList missing = textList(json::list(facts, "missing"));
    for (const QString& code : missing) {
        if (code == L("BIRTH_DATE")) {
            // Typed or chosen in the calendar beside it; 1930 to 2011.
            DateField* birth = card.dateField(QStringLiteral("birthDate"));
            // Both ends are written as whole years, so the first accepted birth date is 1 January
            // 1930 and the last is 31 December 2011.
            birth->setRange(QDate(1930, 1, 1), QDate(2011, 12, 31));
            birth->setCalendarStart(QDate(1995, 1, 1));
            birth->setCalendarHelp([] { return l10n::tr("Geboortedatum", "Birth date", "تاريخ الميلاد"); });
            auto* row = new QHBoxLayout;
            card.labelled(row, l10n::tr("Geboortedatum", "Birth date", "تاريخ الميلاد"), birth);
            row->addStretch(1);
            card.controls()->addLayout(row);
        } else if (code == L("BSN")) {
            QLineEdit* f = card.field(QStringLiteral("bsn"));
            f->setPlaceholderText(QStringLiteral("BSN"));
            f->setAccessibleName(QStringLiteral("BSN"));
            // The hints shape on-screen keyboards and ask the input method not to keep the number.
            // They do not filter what a hardware keyboard types, so the text can still hold other
            // characters when it is sent.
            f->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
            card.controls()->addWidget(f);
        } else if (code == L("ADDRESS")) {
            QLineEdit* f = card.field(QStringLiteral("address"));
            f->setPlaceholderText(l10n::tr("Woonadres", "Home address", "عنوان السكن"));
            f->setAccessibleName(f->placeholderText());
            card.controls()->addWidget(f);
        }
    }
    auto* button =
        card.answerButton(QStringLiteral("option-SAVE"), save(), QuestionCard::Look::filled, [c = &card] {
            Json extra = Json::object();
            // The field is looked up by object name at the time of the click and is null when the
            // birth date was not among the missing details. The name has to stay equal to the one
            // that dateField gives for the key "birthDate".
            if (auto* birth = c->findChild<DateField*>(QStringLiteral("date-birthDate"))) {
                // A date that does not read is refused on its field; nothing is sent.
                const std::optional<QDate> day = birth->check();
                // There are three outcomes. A date that reads is sent, so 7 March 1990 goes as
                // "1990-03-07". An empty field is left out and the other details still go. Typed
                // text that does not read puts the keyboard back in the field and stops the whole
                // answer, including the BSN and the address.
                if (!day && !birth->isEmpty()) {
                    birth->edit()->setFocus();
                    return;
                }
                if (day)
                    extra["birthDate"] = json::utf8(day->toString(Qt::ISODate));
            }
            // fieldText gives an empty string both for a field that was not built and for one left
            // blank, so a single test covers both. The member is then left out altogether rather
            // than sent as an empty string.
            if (const QString bsn = c->fieldText(QStringLiteral("bsn")); !bsn.isEmpty())
                extra["bsn"] = json::utf8(bsn);
            if (const QString address = c->fieldText(QStringLiteral("address")); !address.isEmpty())
                extra["homeAddress"] = json::utf8(address);
            // SAVE is sent with whatever was filled in, so details can be supplied in part. With
            // every field blank the extra object is simply empty.
            c->answer(QStringLiteral("SAVE"), extra);
        });
    card.controls()->addWidget(button, 0, Qt::AlignLeading);
}

// Shows the list read-only, month by month, and then asks for one confirmation if it contains new
// people. The rows have no inputs: APPLY sends back nothing but the age confirmation, not the
// names, hours or amounts shown here.
void wageList(QuestionCard& card, const Json& facts) {
    for (const Json& m : json::list(facts, "months")) {
        QString heading = monthText(text(m, "month"));
        // A month that is already booked keeps its heading and rows and is only marked, so the
        // user still sees the full list as it was read.
        if (json::flag(m, "posted"))
            heading += l10n::tr(" · al geboekt", " · already booked", " · مسجّل مسبقاً");
        line(card, heading, QStringLiteral("wageMonth"), QStringLiteral("strong"));
        for (const Json& r : json::list(m, "rows")) {
            auto* row = new QHBoxLayout;
            auto* who = textLabel(&card, QStringLiteral("small"), QStringLiteral("wageName"));
            QString n = text(r, "name");
            // A row without an employee id is someone the books do not know yet, and is marked as
            // new beside the name.
            if (json::member(r, "employeeId").is_null())
                n += l10n::tr(" (nieuw)", " (new)", " (جديد)");
            who->setText(n);
            auto* what = textLabel(&card, QStringLiteral("rowTitleStrong"), QStringLiteral("wageValue"));
            const Json& hours = json::member(r, "hours");
            // Hours take precedence over the net amount. A row with hours 12 shows "12 hours" even
            // if it also has a net amount, and hours of 0 still count as hours. The net amount is
            // shown only when the hours are null.
            what->setText(!hours.is_null()
                              ? main::isolateLtr(json::display(hours)) + l10n::tr(" uur", " hours", " ساعة")
                              : main::isolateLtr(amounts::euroAsWritten(text(r, "net"))) +
                                    l10n::tr(" netto", " net", " صافٍ"));
            row->addWidget(who, 1);
            row->addWidget(what);
            card.controls()->addLayout(row);
        }
    }
    const Json& people = json::list(facts, "newPeople");
    // Kept as a plain bool because the click and enabled handlers below need it after this
    // function has returned. Copying it spares them the facts reference.
    const bool newPeople = !people.empty();
    if (newPeople) {
        // One new person is spoken of as one.
        const qint64 count = qint64(people.size());
        // The sentence is put together from a counted opening, the joined names and a counted
        // ending. Arabic has five forms, starting with those for one and two people, so both
        // plural calls must get the same count for the parts to agree.
        line(card,
             l10n::plural(count, {"Nieuw: ", "Nieuw: "}, {"New: "},
                          {"جديد: ", "جديدان: ", "جدد: ", "جدد: ", "جدد: "}) +
                 joinNames(people) +
                 l10n::plural(count,
                              {". Wordt oproepkracht tegen het wettelijk minimumloon.",
                               ". Zij worden oproepkrachten tegen het wettelijk minimumloon."},
                              {". Becomes an on-call employee at the statutory minimum wage.",
                               ". They become on-call employees at the statutory minimum wage."},
                              {". سيصبح موظفاً عند الطلب بالحد الأدنى القانوني للأجور.",
                               ". سيصبحان موظفَين عند الطلب بالحد الأدنى القانوني للأجور.",
                               ". سيصبحون موظفين عند الطلب بالحد الأدنى القانوني للأجور.",
                               ". سيصبحون موظفين عند الطلب بالحد الأدنى القانوني للأجور.",
                               ". سيصبحون موظفين عند الطلب بالحد الأدنى القانوني للأجور."}),
             QStringLiteral("newPeople"));
        auto* box =
            new QCheckBox(l10n::plural(count, {"Deze persoon is 21 of ouder", "Iedereen is 21 of ouder"},
                                       {"This person is 21 or older", "Everyone is 21 or older"},
                                       {"هذا الشخص بعمر 21 عاماً أو أكثر", "كلاهما بعمر 21 عاماً أو أكثر",
                                        "الجميع بعمر 21 عاماً أو أكثر", "الجميع بعمر 21 عاماً أو أكثر",
                                        "الجميع بعمر 21 عاماً أو أكثر"}),
                          &card);
        box->setObjectName(QStringLiteral("allAdult"));
        // The tick is restored from the card, which keeps it across rebuilds. This happens before
        // the signal is connected, so restoring it does not call render() while the controls are
        // still being built.
        box->setChecked(card.allAdult);
        // The choice is stored on the card first and render() runs after it, because render() asks
        // the APPLY button's condition again and that condition reads allAdult. Without the call
        // the button would keep its old state after a tick.
        QObject::connect(box, &QCheckBox::toggled, &card, [c = &card](bool on) {
            c->allAdult = on;
            c->render();
        });
        card.controls()->addWidget(box);
    }
    // With no new people the button needs no confirmation; with new people it waits for the tick.
    // The value sent is also tied to newPeople. If the box was ticked and a newer record then has
    // no new people, allAdult is still true on the card, but false is sent.
    auto* apply = card.answerButton(
        QStringLiteral("option-APPLY"),
        l10n::tr("Maak medewerkers en loonstroken", "Make employees and payslips",
                 "أنشئ الموظفين وقسائم الرواتب"),
        QuestionCard::Look::filled,
        [c = &card, newPeople] {
            c->answer(QStringLiteral("APPLY"), Json{{"allAdult", newPeople && c->allAdult}});
        },
        [c = &card, newPeople] { return !newPeople || c->allAdult; });
    card.controls()->addWidget(apply, 0, Qt::AlignLeading);
    card.controls()->addWidget(card.optionButton(QStringLiteral("IGNORE")), 0, Qt::AlignLeading);
}

// Offers up to three ways to explain the payment. The partner route appears only when the facts
// list partners, since its answer must name one.
void unknownPayee(QuestionCard& card, const Json& facts) {
    card.paymentLines();
    auto* employee =
        card.answerButton(QStringLiteral("option-EMPLOYEE"),
                          l10n::tr("Medewerker (oproep)", "Employee (on call)", "موظف (عند الطلب)"),
                          QuestionCard::Look::filled, [c = &card] { c->answer(QStringLiteral("EMPLOYEE")); });
    card.controls()->addWidget(employee, 0, Qt::AlignLeading);
    if (!json::list(facts, "partners").empty()) {
        card.controls()->addWidget(card.partnerChoice());
        // The handler dereferences partnerId without a test of its own, which would be undefined
        // behaviour on an empty optional. It relies on the enabled condition that keeps the button
        // off until a partner is chosen, so the two must stay together.
        auto* partner = card.answerButton(
            QStringLiteral("option-PARTNER"),
            l10n::tr("Vennoot: privé-opname", "Partner: private withdrawal", "شريك: سحب شخصي"),
            QuestionCard::Look::outlined,
            [c = &card] {
                c->answer(QStringLiteral("PARTNER"), Json{{"partnerId", json::utf8(*c->partnerId)}});
            },
            [c = &card] { return c->partnerId.has_value(); });
        card.controls()->addWidget(partner, 0, Qt::AlignLeading);
    }
    auto* other =
        card.answerButton(QStringLiteral("option-OTHER"),
                          l10n::tr("Iets anders: ik boek het zelf", "Something else: I book it myself",
                                   "شيء آخر: سأسجله بنفسي"),
                          QuestionCard::Look::text, [c = &card] { c->answer(QStringLiteral("OTHER")); });
    card.controls()->addWidget(other, 0, Qt::AlignLeading);
}

void payrollTaxFiled(QuestionCard& card, const Json&) {
    card.two(QStringLiteral("YES"), l10n::tr("Ja, ingediend", "Yes, filed", "نعم، تم التقديم"),
             QStringLiteral("NO"), l10n::tr("Nee", "No", "لا"));
    // Not knowing is an answer of its own that goes to the service like the other two, instead of
    // leaving the question untouched.
    auto* dontKnow = card.answerButton(
        QStringLiteral("option-DONT_KNOW"), l10n::tr("Weet ik niet", "I don't know", "لا أعرف"),
        QuestionCard::Look::text, [c = &card] { c->answer(QStringLiteral("DONT_KNOW")); });
    card.controls()->addWidget(dontKnow, 0, Qt::AlignLeading);
}

// A bank balance: an amount in cents, below zero too (an overdraft).
numbers::Rules openingBalanceRules() {
    // errorText uses these same rules for an INVALID_AMOUNT refusal from the service, so the user
    // reads the same kind of wording whether the amount is refused here or there.
    return {.negative = true, .step = 0.01, .amount = true};
}

// Checks the amount before anything is sent and shows a refusal in its own line under the field.
// The text that passes the check is the text that is sent, so the reading itself is used for
// nothing but the decision.
void openingBank(QuestionCard& card, const Json&) {
    auto* row = new QHBoxLayout;
    auto* prefix = new QLabel(QStringLiteral("€ "), &card);
    QLineEdit* amount = card.field(QStringLiteral("amount"));
    amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    amount->setAccessibleName(l10n::tr("Bedrag", "Amount", "المبلغ"));
    // An amount reads left to right in every language.
    amount->setLayoutDirection(Qt::LeftToRight);
    // The euro sign and the field share a container with a fixed direction. Placed straight into
    // the row, they would be mirrored in Arabic and the sign would end up to the right of the
    // amount.
    auto* box = new QWidget(&card);
    box->setLayoutDirection(Qt::LeftToRight);
    auto* inner = new QHBoxLayout(box);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(prefix);
    inner->addWidget(amount, 1);
    row->addWidget(box, 1);
    card.controls()->addLayout(row);
    auto* refusal = new MessageLine(MessageLine::Kind::error, &card);
    refusal->setObjectName(QStringLiteral("amountError"));
    card.controls()->addWidget(refusal);
    // textEdited fires for changes made by the user, not for setText, so text put back by the
    // program does not clear a refusal. The message line is the context object, which ends the
    // connection when that line is destroyed.
    QObject::connect(amount, &QLineEdit::textEdited, refusal, [refusal] { refusal->clear(); });
    // The field and the message line are held as QPointers, which turn null when their widget is
    // destroyed. That is why each is tested before use, while the typed text is read through the
    // card.
    auto* button = card.answerButton(
        QStringLiteral("option-AMOUNT"), save(), QuestionCard::Look::filled,
        [c = &card, amount = QPointer<QLineEdit>(amount), refusal = QPointer<MessageLine>(refusal)] {
            // What does not read as an amount is refused here; what reads is
            // sent as typed (the service reads the number).
            const QString typed = c->fieldText(QStringLiteral("amount"));
            const numbers::Reading reading = numbers::read(typed, openingBalanceRules());
            if (!reading.ok()) {
                if (refusal)
                    refusal->setMessage(reading.message);
                if (amount)
                    amount->setFocus();
                return;
            }
            if (refusal)
                refusal->clear();
            c->answer(QStringLiteral("AMOUNT"), Json{{"amount", json::utf8(typed)}});
        });
    card.controls()->addWidget(button, 0, Qt::AlignLeading);
}

// ---- documents, invoices and payments ------------------------------------------

void partnerCosts(QuestionCard& card, const Json&) {
    // The last argument makes the first button upload a file before RECEIPT is answered. PRIVATE
    // is answered at once and needs no file. Both labels come from optionLabel, so they match the
    // wording used there.
    card.two(QStringLiteral("RECEIPT"), optionLabel(QStringLiteral("RECEIPT")), QStringLiteral("PRIVATE"),
             optionLabel(QStringLiteral("PRIVATE")), true);
}

// Lays out the ways to settle payments without an invoice in order of preference: supply the
// invoice, book without it under a type of cost, or, when there are partners, mark the payments as
// private.
void missingInvoices(QuestionCard& card, const Json& facts) {
    card.paymentLines();
    // UPLOAD goes through startUpload instead of answer, because a file has to be picked before
    // this option means anything. The other two buttons on this card answer straight away.
    auto* upload = card.answerButton(
        QStringLiteral("option-UPLOAD"), l10n::tr("Factuur uploaden", "Upload invoice", "ارفع الفاتورة"),
        QuestionCard::Look::filled, [c = &card] { c->startUpload(QStringLiteral("UPLOAD")); });
    upload->setIcon(icons::icon(QStringLiteral("document"), Qt::white, 18));
    card.controls()->addWidget(upload, 0, Qt::AlignLeading);
    // The chosen type of cost belongs to the button below it. Only NO_INVOICE sends it, and it is
    // read from the card at the click, so the latest choice counts.
    card.controls()->addWidget(card.expenseChoice(expenseCodes(QStringLiteral("MISSING_INVOICES"))));
    auto* noInvoice = card.answerButton(
        QStringLiteral("option-NO_INVOICE"),
        l10n::tr("Boeken zonder factuur", "Book without invoice", "سجّل بدون فاتورة"),
        QuestionCard::Look::outlined, [c = &card] {
            c->answer(QStringLiteral("NO_INVOICE"), Json{{"expenseCode", json::utf8(c->expenseCode)}});
        });
    card.controls()->addWidget(noInvoice, 0, Qt::AlignLeading);
    if (!json::list(facts, "partners").empty()) {
        card.controls()->addWidget(card.partnerChoice());
        // A private payment has to be put to one partner, so the button stays off until partnerId
        // is set. The handler dereferences the optional on the strength of that condition.
        auto* privately = card.answerButton(
            QStringLiteral("option-PRIVATE"), l10n::tr("Was privé", "Was private", "كان شخصياً"),
            QuestionCard::Look::text,
            [c = &card] {
                c->answer(QStringLiteral("PRIVATE"), Json{{"partnerId", json::utf8(*c->partnerId)}});
            },
            [c = &card] { return c->partnerId.has_value(); });
        card.controls()->addWidget(privately, 0, Qt::AlignLeading);
    }
}

// A row of answer buttons that wraps onto more lines on a narrow window.
FlowLayout* buttonRow(QuestionCard& card) {
    // The holder takes its place in the control column at once. A caller must therefore ask for
    // the row at the point where the buttons should appear, and may add the buttons to the
    // returned layout afterwards.
    auto* holder = new QWidget(&card);
    auto* flow = new FlowLayout(holder, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    card.controls()->addWidget(holder);
    return flow;
}

// The viewer button and the two closing answers are built for every document. The booking form,
// the credit note part and the sale button each depend on an option offered by the service, so one
// card can show several of them or none.
void documentReview(QuestionCard& card, const Json& facts) {
    const Json& reading = json::object(facts, "reading");
    auto* view = new QPushButton(l10n::tr("Document bekijken", "View document", "اعرض المستند"), &card);
    view->setObjectName(QStringLiteral("viewDocument"));
    view->setProperty("role", "text");
    view->setIcon(icons::icon(QStringLiteral("document"), icons::kBrand, 18));
    // The handler captures facts by value, although the parameter is a reference, so it owns a
    // copy and can still read the document's details long after the controls were built.
    QObject::connect(view, &QPushButton::clicked, &card, [c = &card, facts] {
        const QString documentId = text(facts, "documentId");
        if (documentId.isEmpty())
            return; // nothing to show without a document
        const QString fileName = text(facts, "fileName");
        const QString supplier = text(json::object(facts, "reading"), "supplier");
        // Describes the document to the viewer: where to fetch it, its type and a heading. The
        // heading is the supplier that was read, or the file name if there is none, so an unread
        // "scan.pdf" opens under the title "scan.pdf".
        const Json record{{"path", json::utf8(QStringLiteral("/documents/") + Api::segment(documentId))},
                          {"mime", json::utf8(text(facts, "mime"))},
                          {"fileName", json::utf8(fileName)},
                          {"title", json::utf8(supplier.isEmpty() ? fileName : supplier)}};
        FeatureContext viewer;
        viewer.api = &c->api();
        viewer.organizationId = c->orgId();
        // The record is passed as JSON text under the option "document", so the viewer is reached
        // through the feature registry by name and this code needs none of its types.
        viewer.options.insert(QStringLiteral("document"), QString::fromStdString(record.dump()));
        features::open(c, QStringLiteral("documentViewer"), viewer);
    });
    card.controls()->addWidget(view, 0, Qt::AlignLeading);

    // The booking form exists only when BOOK is offered. The field keys used below ("supplier",
    // "number", "date" and the numbered ones) are the keys bookFields reads, so renaming one here
    // means renaming it there.
    if (hasOption(card, "BOOK")) {
        // Every field carries a visible label: filled in, a field shows only
        // its value.
        QLineEdit* supplier = card.field(QStringLiteral("supplier"));
        auto* top = new QHBoxLayout;
        card.labelled(top, l10n::tr("Leverancier", "Supplier", "المورّد"), supplier, 1);
        card.controls()->addLayout(top);
        auto* pair = new QHBoxLayout;
        QLineEdit* number = card.field(QStringLiteral("number"));
        card.labelled(pair, l10n::tr("Nummer", "Number", "الرقم"), number, 1);
        DateField* when = card.dateField(QStringLiteral("date"));
        // The date of the invoice being booked: none after today, none from
        // more than ten years back.
        invoice_dates::limit(*when);
        card.labelled(pair, l10n::tr("Datum (JJJJ-MM-DD)", "Date (YYYY-MM-DD)", "التاريخ (YYYY-MM-DD)"), when,
                      1);
        card.controls()->addLayout(pair);
        // One row per line of the reading, however many fields exist.
        const int lines = readingLineCount(facts);
        for (int i = 0; i < lines; ++i) {
            auto* row = new QHBoxLayout;
            // The row index is part of each key: the first line uses rate0, net0 and vat0, the
            // second rate1, net1 and vat1. bookFields walks the same indexes, which keeps the
            // three values of a line together.
            QLineEdit* rate = card.field(QStringLiteral("rate%1").arg(i));
            rate->setMaximumWidth(70);
            QLineEdit* net = card.field(QStringLiteral("net%1").arg(i));
            QLineEdit* vat = card.field(QStringLiteral("vat%1").arg(i));
            for (QLineEdit* amount : {rate, net, vat})
                amount->setLayoutDirection(Qt::LeftToRight);
            card.labelled(row, QStringLiteral("%"), rate);
            card.labelled(row, l10n::tr("Excl. btw", "Excl. VAT", "بدون الضريبة"), net, 1);
            card.labelled(row, l10n::tr("Btw", "VAT", "الضريبة"), vat, 1);
            card.controls()->addLayout(row);
        }
        // The first argument is the kind, and this kind gets the longer list of costs, which
        // includes 6400 for platform fees.
        card.controls()->addWidget(card.expenseChoice(expenseCodes(QStringLiteral("DOCUMENT_REVIEW"))));
        // A date that does not read is refused on its field before anything
        // is sent; one that reads goes as "YYYY-MM-DD".
        const auto book = [c = &card, lines](const QString& option) {
            auto* date = c->findChild<DateField*>(QStringLiteral("date-date"));
            if (date)
                invoice_dates::limit(*date); // the range follows the day
            const std::optional<QDate> day = date ? date->check() : std::nullopt;
            // An empty date passes and is left to the service. Only text that was typed and does
            // not read, or is refused by the check, stops the booking and returns the keyboard to
            // the field.
            if (date && !day && !date->isEmpty()) {
                date->edit()->setFocus();
                return;
            }
            Json fields = bookFields(
                lines, [c](const QString& key) { return c->fieldText(key); }, c->expenseCode);
            // bookFields has already filled invoiceDate with the text of the "date" field. A date
            // that reads replaces it with the ISO form. With no date the member stays as
            // bookFields left it, so this line must come after that call.
            if (day)
                fields["invoiceDate"] = json::utf8(day->toString(Qt::ISODate));
            c->answer(option, fields);
        };
        card.controls()->addWidget(
            card.answerButton(QStringLiteral("option-BOOK"), optionLabel(QStringLiteral("BOOK")),
                              QuestionCard::Look::filled, [book] { book(QStringLiteral("BOOK")); }),
            0, Qt::AlignLeading);
        // Nested inside the BOOK part on purpose of the data flow: this answer sends the same form
        // fields, so it can only exist where that form was built.
        if (hasOption(card, "BOOK_NO_VAT"))
            card.controls()->addWidget(card.answerButton(QStringLiteral("option-BOOK_NO_VAT"),
                                                         optionLabel(QStringLiteral("BOOK_NO_VAT")),
                                                         QuestionCard::Look::outlined,
                                                         [book] { book(QStringLiteral("BOOK_NO_VAT")); }),
                                       0, Qt::AlignLeading);
    }
    (void)reading;
    if (hasOption(card, "CREDIT_NOTE")) {
        QList<QPair<QString, QString>> entries;
        // Each candidate invoice is shown as number, date and gross amount, for example "F-12 ·
        // 2024-03-01 · " followed by the amount, because the number alone may not tell similar
        // invoices apart. The id is the value behind the entry and is what gets sent.
        for (const Json& c : json::list(facts, "candidates"))
            entries.append({text(c, "invoiceNumber") + QStringLiteral(" · ") +
                                main::isolateLtr(text(c, "date")) + QStringLiteral(" · ") +
                                money(c, "grossCents"),
                            text(c, "id")});
        // The drop-down writes straight into the card's invoiceId. That member outlives the
        // controls, so the pointer stays valid and the choice survives a rebuild.
        card.controls()->addWidget(
            card.choice(QStringLiteral("invoiceChoice"), entries, &card.invoiceId,
                        l10n::tr("Op welke factuur?", "On which invoice?", "على أي فاتورة؟")));
        // The same arrangement as for a partner: the condition guarantees that invoiceId holds a
        // value before the handler dereferences it.
        auto* credit = card.answerButton(
            QStringLiteral("option-CREDIT_NOTE"), optionLabel(QStringLiteral("CREDIT_NOTE")),
            QuestionCard::Look::filled,
            [c = &card] {
                c->answer(QStringLiteral("CREDIT_NOTE"), Json{{"invoiceId", json::utf8(*c->invoiceId)}});
            },
            [c = &card] { return c->invoiceId.has_value(); });
        card.controls()->addWidget(credit, 0, Qt::AlignLeading);
    }
    if (hasOption(card, "SALE"))
        card.controls()->addWidget(card.optionButton(QStringLiteral("SALE"), true), 0, Qt::AlignLeading);
    // These two answers close the card without booking the document as a purchase. They are added
    // without asking hasOption, so they appear whatever options the question lists.
    FlowLayout* row = buttonRow(card);
    row->addWidget(card.optionButton(QStringLiteral("NOT_PURCHASE")));
    row->addWidget(card.optionButton(QStringLiteral("DUPLICATE")));
}

// Correcting and booking the figures is left to the embedded statement card. It reports a change
// through doneCallback, which runs the outer card's onDone only while that card lives. Setting the
// statement aside is an answer of the question itself and goes through the outer card.
void salesReview(QuestionCard& card, const Json& facts) {
    auto* statement = new SalesStatementCard(card.api(), card.orgId(), json::object(facts, "statement"),
                                             card.doneCallback(), &card);
    statement->setObjectName(QStringLiteral("salesStatementCard"));
    card.controls()->addWidget(statement);
    auto* aside = card.answerButton(
        QStringLiteral("option-NOT_SALES"),
        l10n::tr("Geen omzet: opzijzetten", "Not sales: set aside", "ليست مبيعات: ضعها جانباً"),
        QuestionCard::Look::text, [c = &card] { c->answer(QStringLiteral("NOT_SALES")); });
    card.controls()->addWidget(aside, 0, Qt::AlignLeading);
}

// Shows the service's options in the order given, except PARTNER_CAPITAL, which needs a partner
// and therefore gets its own controls below. For CUSTOMER_INVOICE, PARTNER_CAPITAL, OTHER the row
// holds the first and the last, and the partner choice follows underneath.
void incoming(QuestionCard& card, const Json&) {
    const QStringList options = textList(json::list(card.question(), "options"));
    FlowLayout* row = nullptr;
    for (int i = 0; i < options.size(); ++i) {
        if (options[i] == L("PARTNER_CAPITAL"))
            continue;
        // The row is made only when the first ordinary option turns up. A question with no
        // options, or with PARTNER_CAPITAL alone, thus leaves no empty holder in the column.
        if (!row)
            row = buttonRow(card);
        // The emphasis goes to index 0 of the full list, not to the first button in the row. If
        // PARTNER_CAPITAL comes first, no button in the row is emphasised.
        row->addWidget(card.optionButton(options[i], i == 0));
    }
    if (options.contains(QStringLiteral("PARTNER_CAPITAL"))) {
        card.controls()->addWidget(card.partnerChoice());
        // Built like the partner answers of the other kinds: off until a partner is chosen, which
        // is what makes dereferencing partnerId valid.
        auto* capital = card.answerButton(
            QStringLiteral("option-PARTNER_CAPITAL"), optionLabel(QStringLiteral("PARTNER_CAPITAL")),
            QuestionCard::Look::outlined,
            [c = &card] {
                c->answer(QStringLiteral("PARTNER_CAPITAL"), Json{{"partnerId", json::utf8(*c->partnerId)}});
            },
            [c = &card] { return c->partnerId.has_value(); });
        card.controls()->addWidget(capital, 0, Qt::AlignLeading);
    }
}

// A kind whose controls are a pair of answers.
std::function<void(QuestionCard&, const Json&)> pair(const char* first, l10n::Text firstLabel,
                                                     const char* second, l10n::Text secondLabel,
                                                     bool lines = false) {
    // Everything is captured by value because the table keeps this function for the life of the
    // program. The two codes are bare pointers, so callers must pass string literals. The labels
    // are turned into text only when the controls are built, so a rebuild after a language change
    // shows the new language.
    return [=](QuestionCard& card, const Json&) {
        if (lines)
            card.paymentLines();
        card.two(QString::fromLatin1(first), firstLabel(), QString::fromLatin1(second), secondLabel());
    };
}

using Facts = const Json&;

// The single list of kinds: code, title, explanation and the function that builds the controls. It
// is created on first use and then stays unchanged, so pointers to its entries remain valid.
// Titles and explanations are functions, not strings, so they follow the current language and the
// facts of the moment. A new kind needs a code not used before, since the lookup stops at the
// first match.
const std::vector<KindEntry>& table() {
    static const std::vector<KindEntry> kinds = {
        {"PARTNER_SHARES",
         [](Facts) {
             return l10n::tr("Hoe wordt de winst verdeeld?", "How is the profit split?", "كيف يُقسَّم الربح؟");
         },
         [](Facts) {
             return l10n::tr("Vul het winstaandeel van elke vennoot in (samen 100%).",
                             "Enter each partner's profit share (100% together).",
                             "أدخل حصة كل شريك من الربح (100% معاً).");
         },
         partnerShares},
        {"EMPLOYEE_DETAILS",
         [](Facts f) { return l10n::tr("Gegevens van ", "Details of ", "بيانات ") + name(text(f, "name")); },
         [](Facts) {
             return l10n::tr("Nodig voor de loonaangifte en het contract.",
                             "Needed for the payroll return and the contract.",
                             "مطلوبة لإقرار الرواتب والعقد.");
         },
         employeeDetails},
        {"PAYOUT_ACCOUNT",
         [](Facts) {
             return l10n::tr("Loon naar een andere rekening?", "Wages to another account?",
                             "أجور إلى حساب آخر؟");
         },
         [](Facts f) {
             // Both names go into one arg() call, which fills the two places in a single pass.
             // With two chained calls, a name that happened to contain "%2" would itself be filled
             // in by the second.
             return l10n::tr("Het loon van %1 gaat naar de rekening van %2. Klopt dat?",
                             "The wages of %1 go to the account of %2. Is that right?",
                             "تذهب أجور %1 إلى حساب %2. هل هذا صحيح؟")
                 .arg(name(text(f, "name")), name(text(f, "accountHolder")));
         },
         pair("YES", {"Ja, klopt", "Yes, right", "نعم، صحيح"}, "NO", {"Nee", "No", "لا"})},
        {"WAGES_NO_PAYROLL",
         [](Facts f) {
             return l10n::tr("Loon betaald zonder loonstrook (", "Wages paid without payslip (",
                             "أجور مدفوعة بدون قسيمة راتب (") +
                    monthText(text(f, "month")) + QStringLiteral(")");
         },
         [](Facts) {
             return l10n::tr(
                 "Voor deze maand is geen salaris berekend. De app kan de loonstroken maken uit de "
                 "betaalde nettobedragen en de betalingen boeken.",
                 "No payroll was calculated for this month. The app can make the payslips from the net "
                 "amounts paid and book the payments.",
                 "لم تُحسب الرواتب لهذا الشهر. يمكن للتطبيق إعداد قسائم الرواتب من المبالغ الصافية "
                 "المدفوعة وتسجيل الدفعات.");
         },
         pair("PAYROLL_FROM_PAYMENTS", {"Maak loonstroken", "Make payslips", "أنشئ قسائم الرواتب"}, "LATER",
              {"Later", "Later", "لاحقاً"}, true)},
        {"WAGES_BEFORE_START",
         [](Facts f) {
             return l10n::tr("Loon over %1, betaald na de start", "Wages for %1, paid after the start",
                             "أجور %1، دُفعت بعد البداية")
                 .arg(monthText(text(f, "month")));
         },
         [](Facts) {
             return l10n::tr(
                 "Dit loon hoort bij de maand voor de start van uw boeken. Het was bij de start nog "
                 "verschuldigd; er zijn geen uren of loonstroken voor nodig.",
                 "These wages belong to the month before your books start. They were still owed at the "
                 "start; no hours or payslips are needed for them.",
                 "تعود هذه الأجور إلى الشهر السابق لبداية دفاترك. كانت لا تزال مستحقة عند البداية؛ "
                 "لا حاجة لساعات أو قسائم رواتب لها.");
         },
         pair("OWED_AT_START", {"Zo boeken", "Book like this", "سجّل هكذا"}, "LATER",
              {"Later", "Later", "لاحقاً"}, true)},
        {"WAGE_LIST",
         [](Facts f) {
             return l10n::tr("Loonlijst: ", "Wage list: ", "قائمة الأجور: ") + name(text(f, "source"));
         },
         [](Facts) {
             return l10n::tr(
                 "Hiermee maakt de app de medewerkers, de uren en de loonstroken per maand. Maanden "
                 "met al geboekt salaris worden overgeslagen.",
                 "With this the app makes the employees, the hours and the payslips per month. Months "
                 "with payroll already booked are skipped.",
                 "بهذا ينشئ التطبيق الموظفين والساعات وقسائم الرواتب لكل شهر. تُتخطى الأشهر التي "
                 "سُجلت رواتبها مسبقاً.");
         },
         wageList},
        {"KVK_PARTNERS",
         [](Facts) {
             return l10n::tr("Vennoten volgens de KVK", "Partners according to the KVK",
                             "الشركاء حسب غرفة التجارة");
         },
         [](Facts f) {
             // The first list is everyone the extract names and the second only those missing from
             // the books. Both are filled in one pass, so a percent sign with a digit inside a
             // name cannot disturb the other.
             return l10n::tr("Het KVK-uittreksel noemt: %1. Nog niet in de boeken: %2.",
                             "The KVK extract names: %1. Not in the books yet: %2.",
                             "يذكر مستخرج غرفة التجارة: %1. غير موجود في الدفاتر بعد: %2.")
                 .arg(joinNames(json::list(f, "names")), joinNames(json::list(f, "newNames")));
         },
         pair("ADD", {"Toevoegen als vennoot", "Add as partner", "أضف كشريك"}, "IGNORE",
              {"Niet toevoegen", "Do not add", "لا تضف"})},
        {"UNKNOWN_PAYEE",
         [](Facts f) { return l10n::tr("Wie is %1?", "Who is %1?", "من هو %1؟").arg(name(text(f, "name"))); },
         [](Facts) {
             return l10n::tr("Er is loon betaald aan iemand die geen medewerker of vennoot is.",
                             "Wages were paid to someone who is neither employee nor partner.",
                             "دُفعت أجور لشخص ليس موظفاً ولا شريكاً.");
         },
         unknownPayee},
        {"VEHICLE",
         [](Facts) {
             return l10n::tr("Heeft de zaak een auto?", "Does the business have a car?",
                             "هل لدى النشاط سيارة؟");
         },
         [](Facts) {
             return l10n::tr(
                 "Dan zijn brandstof, garage en APK zakelijke kosten (met bon). Zo niet, dan zijn ze privé.",
                 "Then fuel, garage and MOT are business costs (with receipt). If not, they are private.",
                 "عندها تكون تكاليف الوقود والمرآب والفحص الدوري تكاليف عمل (مع إيصال). وإلا فهي "
                 "شخصية.");
         },
         pair("YES", {"Ja", "Yes", "نعم"}, "NO", {"Nee", "No", "لا"})},
        {"HOLIDAY_PAYOUT",
         [](Facts) {
             return l10n::tr("Vakantiegeld: maandelijks of in mei?", "Holiday allowance: monthly or in May?",
                             "بدل العطلة: شهرياً أم في مايو؟");
         },
         [](Facts) {
             return l10n::tr("Betaalt u het vakantiegeld elke maand mee, of één keer per jaar?",
                             "Do you pay the holiday allowance with every month, or once a year?",
                             "هل تدفع بدل العطلة مع كل شهر أم مرة واحدة في السنة؟");
         },
         pair("MONTHLY", {"Maandelijks", "Monthly", "شهرياً"}, "YEARLY",
              {"Eén keer per jaar", "Once a year", "مرة في السنة"})},
        {"PAYROLL_TAX_FILED",
         [](Facts f) {
             return l10n::tr("Zijn de loonaangiften over %1 ingediend?",
                             "Were the payroll returns for %1 filed?", "هل قُدمت إقرارات الرواتب لعام %1؟")
                 .arg(main::isolateLtr(text(f, "year")));
         },
         [](Facts f) {
             // The sentence starts with the amount in every language, so the translated part
             // begins with a space and is appended as it is.
             return money(f, "owedCents") +
                    l10n::tr(" loonheffing staat open en er is geen betaling aan de Belastingdienst gezien.",
                             " payroll tax is open and no payment to the Belastingdienst was seen.",
                             " ضريبة رواتب مفتوحة ولم تُرَ أي دفعة لمصلحة الضرائب.");
         },
         payrollTaxFiled},
        {"OPENING_BANK",
         [](Facts) { return l10n::tr("Beginsaldo bank", "Opening bank balance", "الرصيد الافتتاحي للبنك"); },
         [](Facts f) {
             return l10n::tr("Wat stond er op de rekening vóór %1? Het staat bovenaan het eerste afschrift.",
                             "What was on the account before %1? It is at the top of the first statement.",
                             "كم كان في الحساب قبل %1؟ تجده في أعلى أول كشف حساب.")
                 .arg(date(f, "firstDate"));
         },
         openingBank},
        {"PARTNER_COSTS",
         [](Facts f) {
             return l10n::tr("Kosten voorgeschoten door %1?", "Costs advanced by %1?",
                             "تكاليف دفعها %1 مقدماً؟")
                 .arg(name(text(f, "partner")));
         },
         [](Facts f) {
             // Date, amount and description are joined in this order without any translated words.
             // The description is free text and gets its own direction through name(), while the
             // date and amount are fixed left to right.
             return date(f, "date") + QStringLiteral(" · ") + money(f, "amountCents") +
                    QStringLiteral(" · ") + name(text(f, "description"));
         },
         partnerCosts},
        {"MISSING_INVOICES",
         [](Facts f) {
             return l10n::tr("Factuur ontbreekt: ", "Invoice missing: ", "فاتورة مفقودة: ") +
                    name(text(f, "supplier"));
         },
         [](Facts f) {
             const int count = int(json::list(f, "lines").size());
             // Member access binds tighter than the plus sign, so arg() fills only the %1 of the
             // second string with the total. The %1 in the plural forms stands for the count and
             // is not reached by it, which is why both strings can use the same marker.
             return l10n::plural(count, {"%1 betaling", "%1 betalingen"}, {"%1 payments"},
                                 {"دفعة واحدة", "دفعتان", "%1 دفعات", "%1 دفعة", "%1 دفعة"}) +
                    l10n::tr(", %1 in totaal. Geen btw-aftrek zonder factuur.",
                             ", %1 in total. No VAT deduction without an invoice.",
                             "، %1 إجمالاً. لا خصم لضريبة القيمة المضافة بدون فاتورة.")
                        .arg(money(f, "totalCents"));
         },
         missingInvoices},
        {"DOCUMENT_REVIEW",
         [](Facts f) {
             // The supplier is the better heading but may not have been read, so the file name
             // stands in for it. documentReview makes the same choice for the title of the viewer.
             const QString supplier = text(json::object(f, "reading"), "supplier");
             return l10n::tr("Document controleren: ", "Check document: ", "راجع المستند: ") +
                    name(supplier.isEmpty() ? text(f, "fileName") : supplier);
         },
         [](Facts f) {
             // The reasons for the check become one line. TOTAL_MISMATCH with MISSING_SUPPLIER
             // reads in English as "total does not add up · supplier missing". No checks give an
             // empty explanation.
             QStringList labels;
             for (const Json& c : json::list(f, "checks"))
                 labels << checkLabel(json::display(c));
             return labels.join(QStringLiteral(" · "));
         },
         documentReview},
        {"SALES_REVIEW",
         [](Facts) {
             return l10n::tr("Omzetoverzicht klopt niet", "Sales statement does not add up",
                             "كشف المبيعات غير متطابق");
         },
         [](Facts) {
             return l10n::tr("Corrigeer de bedragen zoals op het overzicht en boek het, of zet het opzij.",
                             "Correct the figures as on the statement and book it, or set it aside.",
                             "صحّح الأرقام كما في الكشف وسجّله، أو ضعه جانباً.");
         },
         salesReview},
        {"INCOMING",
         [](Facts f) {
             // One arg() call fills both the amount and the counterparty, so text from the bank is
             // not searched for further markers.
             return l10n::tr("Ontvangen: %1 van %2", "Received: %1 from %2", "مستلم: %1 من %2")
                 .arg(money(f, "amountCents"), name(text(f, "counterparty")));
         },
         // The same in every language: the date and the bank's description.
         [](Facts f) { return date(f, "date") + QStringLiteral(" · ") + name(text(f, "description")); },
         incoming},
    };
    return kinds;
}

} // namespace

// Returns null for a kind that is not in the table, so callers must test the result. A pointer
// that is found stays valid for the rest of the program, because the table is static and not
// changed.
const KindEntry* kindEntry(const QString& kind) {
    for (const KindEntry& k : table())
        if (kind == L(k.code))
            return &k;
    return nullptr;
}

// The codes come in table order, built from the table itself, so a new entry there shows up here
// without a second list to maintain.
QStringList kindCodes() {
    QStringList codes;
    for (const KindEntry& k : table())
        codes << QString::fromLatin1(k.code);
    return codes;
}

// An unknown kind is shown under its bare code, so a question of a kind this program does not know
// still has a heading. explanation() answers the same case with an empty string.
QString title(const QString& kind, const Json& facts) {
    const KindEntry* k = kindEntry(kind);
    return k ? k->title(facts) : kind;
}

QString explanation(const QString& kind, const Json& facts) {
    const KindEntry* k = kindEntry(kind);
    return k ? k->explanation(facts) : QString();
}

QString optionLabel(const QString& code) {
    // The map is built once but holds the words of all three languages, and the language is picked
    // when the label is fetched below. Some kinds pass their own wording for the same code: UPLOAD
    // is "Upload invoice" on the button of a missing invoice and a longer instruction here.
    static const std::map<QString, l10n::Text> labels = {
        {QStringLiteral("BOOK"), {"Boeken als inkoop", "Book as purchase", "سجّل كمشتريات"}},
        {QStringLiteral("BOOK_NO_VAT"),
         {"Boeken zonder btw-aftrek", "Book without VAT deduction", "سجّل بدون خصم الضريبة"}},
        {QStringLiteral("CREDIT_NOTE"),
         {"Creditnota op een factuur", "Credit note on an invoice", "إشعار دائن على فاتورة"}},
        {QStringLiteral("SALE"), {"Het is een verkoop", "It is a sale", "إنها عملية بيع"}},
        {QStringLiteral("NOT_PURCHASE"),
         {"Geen zakelijke inkoop", "Not a business purchase", "ليست مشتريات عمل"}},
        {QStringLiteral("DUPLICATE"),
         {"Dubbel, al geboekt", "Duplicate, already booked", "مكرر، مسجّل مسبقاً"}},
        {QStringLiteral("UPLOAD"),
         {"Vraag de factuur op en upload hem", "Ask for the invoice and upload it", "اطلب الفاتورة وارفعها"}},
        {QStringLiteral("NO_INVOICE"), {"Boeken zonder factuur", "Book without invoice", "سجّل بدون فاتورة"}},
        {QStringLiteral("PRIVATE"), {"Privé", "Private", "شخصي"}},
        {QStringLiteral("CUSTOMER_INVOICE"),
         {"Betaling van een verkoopfactuur", "Payment of a sales invoice", "دفع فاتورة مبيعات"}},
        {QStringLiteral("CARD_SETTLEMENT"),
         {"Pin- of platformuitbetaling", "Card or platform payout", "دفعة بطاقة أو منصة"}},
        {QStringLiteral("CASH_DEPOSIT"), {"Contant gestort", "Cash deposited", "إيداع نقدي"}},
        {QStringLiteral("PARTNER_CAPITAL"), {"Inbreng vennoot", "Partner capital", "رأس مال الشريك"}},
        {QStringLiteral("VAT_REFUND"), {"Btw-teruggave", "VAT refund", "استرداد الضريبة"}},
        {QStringLiteral("SUPPLIER_OVERPAYMENT_REFUND"),
         {"Terugbetaling van een leverancier", "Refund from a supplier", "استرداد من مورّد"}},
        {QStringLiteral("OTHER"), {"Iets anders", "Something else", "شيء آخر"}},
        {QStringLiteral("EMPLOYEE"), {"Medewerker", "Employee", "موظف"}},
        {QStringLiteral("PARTNER"), {"Vennoot", "Partner", "شريك"}},
        {QStringLiteral("RECEIPT"), {"Bon uploaden", "Upload receipt", "ارفع الإيصال"}},
        {QStringLiteral("IGNORE"), {"Niet gebruiken", "Do not use", "لا تستخدم"}},
    };
    const auto it = labels.find(code);
    // A code without an entry is returned as it is. LATER, for example, has no entry here and
    // would come back as "LATER"; the kinds that use it pass their own label.
    return it == labels.end() ? code : it->second();
}

bool adviceOnly(const QString& option) {
    // Each of these options takes more than its code in at least one of the kinds above: a chosen
    // partner or invoice, a file to upload, or the filled-in booking form. The code alone would
    // not carry that information.
    static const QStringList codes = {QStringLiteral("CREDIT_NOTE"), QStringLiteral("PARTNER"),
                                      QStringLiteral("PRIVATE"),     QStringLiteral("PARTNER_CAPITAL"),
                                      QStringLiteral("UPLOAD"),      QStringLiteral("RECEIPT"),
                                      QStringLiteral("BOOK")};
    return codes.contains(option);
}

// Only the exact words "high" and "medium" are recognised. Anything else, including an empty or
// unfamiliar value, reads as unsure, so a hint is not shown as more certain than it was reported.
QString confidenceText(const QString& confidence) {
    if (confidence == L("high"))
        return l10n::tr("vrij zeker", "fairly sure", "متأكد إلى حد ما");
    if (confidence == L("medium"))
        return l10n::tr("waarschijnlijk", "likely", "مرجّح");
    return l10n::tr("onzeker", "unsure", "غير متأكد");
}

QString checkLabel(const QString& code) {
    // The Dutch and English labels start in lower case because the explanation of a document joins
    // several of them into one line.
    static const std::map<QString, l10n::Text> labels = {
        {QStringLiteral("RECEIPT_OVER_100"),
         {"kassabon boven € 100: geen btw-aftrek", "till receipt above € 100: no VAT deduction",
          "إيصال صندوق فوق 100 €: لا خصم للضريبة"}},
        {QStringLiteral("VAT_RATE_MISMATCH"),
         {"btw past niet bij het tarief", "VAT does not fit the rate", "الضريبة لا تطابق النسبة"}},
        {QStringLiteral("TOTAL_MISMATCH"),
         {"totaal klopt niet", "total does not add up", "المجموع غير متطابق"}},
        {QStringLiteral("INVALID_AMOUNT"),
         {"bedrag niet goed gelezen", "amount not read correctly", "لم يُقرأ المبلغ بشكل صحيح"}},
        {QStringLiteral("INVALID_INVOICE_DATE"),
         {"datum niet goed gelezen", "date not read correctly", "لم يُقرأ التاريخ بشكل صحيح"}},
        {QStringLiteral("MISSING_SUPPLIER"), {"leverancier ontbreekt", "supplier missing", "المورّد مفقود"}},
        {QStringLiteral("CATEGORY_REVIEW"),
         {"soort kosten onzeker", "type of cost unsure", "نوع التكلفة غير مؤكد"}},
        {QStringLiteral("VAT_TREATMENT_REVIEW"),
         {"btw-behandeling onzeker", "VAT treatment unsure", "معالجة الضريبة غير مؤكدة"}},
        {QStringLiteral("INCOME_DOCUMENT"),
         {"lijkt een verkoopdocument", "looks like a sales document", "يبدو مستند مبيعات"}},
        {QStringLiteral("UNSUPPORTED_DOCUMENT_KIND"),
         {"geen gewone factuur", "not a normal invoice", "ليست فاتورة عادية"}},
    };
    const auto it = labels.find(code);
    // A check without a label appears as its code, so a reason the table does not know still
    // reaches the user instead of vanishing from the line.
    return it == labels.end() ? code : it->second();
}

QString expenseLabel(const QString& code) {
    // Every code that expenseCodes offers has a label here. A code added there without an entry in
    // this map would be shown in the drop-down as a bare number.
    static const std::map<QString, l10n::Text> labels = {
        {QStringLiteral("6000"), {"Inkopen", "Purchases", "المشتريات"}},
        {QStringLiteral("6100"), {"Overige bedrijfskosten", "Other business costs", "تكاليف عمل أخرى"}},
        {QStringLiteral("6300"), {"Huur en energie", "Rent and energy", "الإيجار والطاقة"}},
        {QStringLiteral("6400"), {"Platformkosten", "Platform fees", "رسوم المنصات"}},
        {QStringLiteral("6500"), {"Bank- en betaalkosten", "Bank and payment costs", "تكاليف البنك والدفع"}},
        {QStringLiteral("6600"), {"Autokosten", "Car costs", "تكاليف السيارة"}},
    };
    const auto it = labels.find(code);
    return it == labels.end() ? code : it->second();
}

QStringList expenseCodes(const QString& kind) {
    // Only a document review offers 6400, platform fees. Every other kind gets the remaining five,
    // so the two lists differ in that single code.
    if (kind == L("DOCUMENT_REVIEW"))
        return {QStringLiteral("6000"), QStringLiteral("6100"), QStringLiteral("6300"),
                QStringLiteral("6400"), QStringLiteral("6500"), QStringLiteral("6600")};
    return {QStringLiteral("6000"), QStringLiteral("6100"), QStringLiteral("6300"), QStringLiteral("6500"),
            QStringLiteral("6600")};
}

QString monthText(const QString& yearMonth) {
    bool ok = false;
    // Expects "YYYY-MM": the two characters from position 5 are the month and the first four the
    // year, so "2024-03" gives month 3 and the year 2024. A longer date such as "2024-03-15" gives
    // the same result.
    const int month = yearMonth.mid(5, 2).toInt(&ok);
    // Keeps the number within 1 to 12 before it reaches monthName. Text without a readable month,
    // or one out of range, falls back to 1, so "2024-13" is shown as January 2024.
    const int number = ok && month >= 1 && month <= 12 ? month : 1;
    return l10n::monthName(number) + QLatin1Char(' ') + yearMonth.left(4);
}

// Each name is isolated on its own before joining, so in Arabic a Latin name cannot pull the
// separator or its neighbour out of order. The separator follows the language too, and a value
// that is not an array gives an empty string.
QString joinNames(const Json& names) {
    const QString separator =
        l10n::current() == AppLanguage::ar ? QStringLiteral("، ") : QStringLiteral(", ");
    QStringList parts;
    for (const QString& n : textList(names))
        parts << name(n);
    return parts.join(separator);
}

QString shareText(const Json& basisPoints) {
    // A basis point is a hundredth of a percent, so 5000 becomes "50", 3333 becomes "33.33" and
    // 1250 becomes "12.5". A value that is not a whole number counts as 0 and gives "0".
    const std::int64_t bp = json::wholeNumber(basisPoints, json::Blanks::Allowed).value_or(0);
    const std::int64_t whole = bp / 100;
    const std::int64_t rest = std::abs(bp % 100);
    // Integer division cuts towards zero, so -50 has a whole part of 0 and would lose its sign;
    // here it is put back and the result is "-0.5". For -150 the whole part is -1 and carries the
    // sign itself. The remainder is made positive above so that no second minus appears.
    QString out = (bp < 0 && whole == 0 ? QStringLiteral("-") : QString()) + QString::number(whole);
    if (rest != 0) {
        // The remainder is padded to two digits, because 105 means 1.05 and not 1.5. One closing
        // zero is then dropped, turning "50" into "5". A single chop is enough, as the remainder
        // is not zero here and so cannot be "00".
        QString decimals = QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0'));
        if (decimals.endsWith(QLatin1Char('0')))
            decimals.chop(1);
        out += QLatin1Char('.') + decimals;
    }
    return out;
}

QString errorText(const std::exception& failure) {
    QString probe;
    // An ApiError carries a code of its own, which is the more precise thing to search. For any
    // other exception the printed text is searched, so a code embedded in a longer message is
    // still found.
    if (const auto* api = dynamic_cast<const ApiError*>(&failure))
        probe = api->code();
    else
        probe = printedError(failure);
    static const std::pair<const char*, l10n::Text> messages[] = {
        {"SHARES_NOT_100",
         {"De aandelen moeten samen 100% zijn.", "The shares must add up to 100%.",
          "يجب أن يكون مجموع الحصص 100%."}},
        {"INVALID_BSN", {"Dit BSN is niet geldig.", "This BSN is not valid.", "رقم BSN هذا غير صالح."}},
        {"INVALID_ADDRESS",
         {"Vul het volledige adres in.", "Enter the full address.", "أدخل العنوان الكامل."}},
        {"CONFIRM_ADULT",
         {"Bevestig dat iedereen 21 of ouder is.", "Confirm everyone is 21 or older.",
          "أكّد أن الجميع بعمر 21 عاماً أو أكثر."}},
        {"CHOOSE_PARTNER", {"Kies de vennoot.", "Choose the partner.", "اختر الشريك."}},
    };
    // Looks for the code anywhere in the text and takes the first match in list order. A new code
    // that contains an existing one would therefore have to stand before it.
    for (const auto& [code, message] : messages)
        if (probe.contains(L(code)))
            return message();
    // The words the amount fields use for what does not read as an amount.
    if (probe.contains(L("INVALID_AMOUNT")))
        return numbers::refusalText(numbers::Refusal::unreadable, {}, openingBalanceRules());
    // Failures that match none of the codes are shown with their general printed text, so the user
    // gets a message in every case.
    return printedError(failure);
}

Json answerBody(const QString& key, const QString& option, const Json& extra) {
    Json body = Json::object();
    body["key"] = json::utf8(key);
    body["option"] = json::utf8(option);
    // The extra members are copied after key and option, so a member with either name would
    // replace the value set above. An extra that is not an object adds nothing. Key "q1", option
    // "PARTNER" and {"partnerId": "p1"} become one flat object with three members.
    if (extra.is_object())
        for (const auto& [k, v] : extra.items())
            body[k] = v;
    return body;
}

// Both the number of rows built and the number of lines sent come from this count. A document
// without a reading, or a reading without lines, gives no rows.
int readingLineCount(const Json& facts) {
    return int(json::list(json::object(facts, "reading"), "lines").size());
}

// Takes the field texts through a function instead of widgets, so it does not depend on the card.
// All values go out as the text it returns, without conversion to numbers. With a count of 1 it
// asks for rate0, net0 and vat0; with 0 the "lines" member is still present as an empty array. The
// count must match the rows that were built, or lines would be lost or sent blank.
Json bookFields(int lineCount, const std::function<QString(const QString&)>& text,
                const QString& expenseCode) {
    Json lines = Json::array();
    for (int i = 0; i < lineCount; ++i)
        lines.push_back(Json{{"rate", json::utf8(text(QStringLiteral("rate%1").arg(i)))},
                             {"net", json::utf8(text(QStringLiteral("net%1").arg(i)))},
                             {"vat", json::utf8(text(QStringLiteral("vat%1").arg(i)))}});
    return Json{{"supplier", json::utf8(text(QStringLiteral("supplier")))},
                {"invoiceNumber", json::utf8(text(QStringLiteral("number")))},
                {"invoiceDate", json::utf8(text(QStringLiteral("date")))},
                {"lines", lines},
                {"expenseCode", json::utf8(expenseCode)}};
}

} // namespace kwantel::questions
