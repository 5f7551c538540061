/*
 * Turns one VAT return into a page from which the user copies the figures. A record is first cut
 * down to Input; the constructor then registers a callback that sets the title and calls build(),
 * so a language change makes the whole content anew. build() lays out the amount, the steps, a
 * card for each box in use and the closing button. Which boxes show and what their chips say comes
 * from vat_rules, the chips and the portal button from vat_widgets. The closing button leads to
 * submitted(), which closes the page before it runs the caller's callback.
 */
#include "bank_vat/vat_filing_guide.h"

#include "bank_vat/vat_rules.h"
#include "bank_vat/vat_widgets.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/money.h"
#include "core/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kwantel {

namespace {

QLabel* guideLabel(QWidget* parent, const QString& text, const QString& role = {}, const QString& name = {}) {
    QLabel* l = textLabel(parent, role, name);
    l->setText(text);
    return l;
}

// The frame gets its vertical layout here, so callers add labels through layout() and need not set
// one. `tone` must be plain Latin-1 text, such as "green" or "amber".
QFrame* notice(QWidget* parent, const char* tone, const QString& name) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setProperty("role", QStringLiteral("notice"));
    frame->setProperty("tone", QString::fromLatin1(tone));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(4);
    return frame;
}

} // namespace

// Copies what it needs, so the record may go away afterwards. A `boxes` that is not an object
// leaves the default empty object in place: the guide then opens with no box cards and 0 to pay.
VatFilingGuide::Input VatFilingGuide::Input::fromRecord(const Json& vatReturn) {
    Input in;
    const Json& boxes = json::member(vatReturn, "boxes");
    if (boxes.is_object())
        in.boxes = boxes;
    const Json& label = json::member(vatReturn, "label");
    // A null label stays nullopt instead of being turned into text; build() then writes an empty
    // period in the second step. A null deadline likewise drops the "Due by" line.
    if (!label.is_null())
        in.label = json::display(label);
    const Json& deadline = json::member(vatReturn, "deadline");
    if (!deadline.is_null())
        in.deadline = json::display(deadline);
    return in;
}

VatFilingGuide::VatFilingGuide(const Json& vatReturn, std::function<void()> onFiled, QWidget* parent)
    : VatFilingGuide(Input::fromRecord(vatReturn), std::move(onFiled), parent) {}

VatFilingGuide::VatFilingGuide(Input vatReturn, std::function<void()> onFiled, QWidget* parent)
    : Page(Bar::titled, parent), input_(std::move(vatReturn)), onFiled_(std::move(onFiled)) {
    setObjectName(QStringLiteral("vatFilingGuide"));
    // Stateless: a language change builds the guide again from its input.
    l10n::live(this, [this] {
        // The constructor sets title and content nowhere else, so whatever depends on the language
        // has to be made inside this callback.
        setTitle(l10n::tr("Btw-aangifte doen", "File the VAT return", "تقديم إقرار ضريبة القيمة المضافة"));
        build();
    });
}

// May run many times on one page. No widget made here is kept in a field, so a rebuild leaves no
// pointer to a widget of the earlier content.
void VatFilingGuide::build() {
    QVBoxLayout* layout = freshContent();

    // To pay.
    QFrame* pay = notice(content(), "green", QStringLiteral("toPay"));
    // Box 5g is the total to pay, or to reclaim when it is below zero: the
    // caption says which, the amount is shown without its sign.
    QString euros = vat::euros(json::member(input_.boxes, "5g")).trimmed();
    // The sign may be the ASCII hyphen or U+2212, the typographic minus. "-120" becomes "120"
    // under "To reclaim"; "120" stays under "To pay", and so does an absent 5g, which reads "0".
    // The text was trimmed first because only its first character is tested.
    const bool reclaim = euros.startsWith(QLatin1Char('-')) || euros.startsWith(QChar(0x2212));
    if (reclaim)
        euros.remove(0, 1);
    pay->layout()->addWidget(
        guideLabel(pay,
                   reclaim ? l10n::tr("Terug te vragen (5g)", "To reclaim (5g)", "المبلغ المسترد (5g)")
                           : l10n::tr("Te betalen (5g)", "To pay (5g)", "المبلغ المستحق (5g)"),
                   {}, QStringLiteral("toPayCaption")));
    const QString total = amounts::euroAsWritten(euros);
    pay->layout()->addWidget(guideLabel(pay, main::isolateLtr(total), QStringLiteral("sheetResult"),
                                        QStringLiteral("toPayAmount")));
    if (input_.deadline)
        pay->layout()->addWidget(
            guideLabel(pay, l10n::tr("Uiterlijk ", "Due by ", "موعد أقصاه ") + *input_.deadline, {},
                       QStringLiteral("deadline")));
    layout->addWidget(pay);

    // The steps.
    const QString steps[] = {
        l10n::tr(
            "Open Mijn Belastingdienst Zakelijk en log in met DigiD (eenmanszaak) of eHerkenning.",
            "Open Mijn Belastingdienst Zakelijk and sign in with DigiD (sole trader) or eHerkenning.",
            "افتح Mijn Belastingdienst Zakelijk وسجّل الدخول باستخدام DigiD (مؤسسة فردية) أو eHerkenning."),
        l10n::tr("Kies \"Aangifte omzetbelasting\" voor periode ",
                 "Choose \"Aangifte omzetbelasting\" for period ",
                 "اختر \"Aangifte omzetbelasting\" للفترة ") +
            input_.label.value_or(QString()) + QLatin1Char('.'),
        l10n::tr("Neem de bedragen hieronder vak voor vak over (hele euro's). Laat lege vakken op 0.",
                 "Copy the amounts below box by box (whole euros). Leave empty boxes at 0.",
                 "انسخ المبالغ أدناه خانةً خانة (يورو كامل). اترك الخانات الفارغة على 0."),
        l10n::tr("Controleer of het totaal (5g) klopt met het bedrag hieronder en verstuur.",
                 "Check that the total (5g) matches the amount below and submit.",
                 "تحقق من أن المجموع (5g) يطابق المبلغ أدناه ثم أرسل."),
        l10n::tr("Noteer het kenmerk dat u krijgt en leg de aangifte hier vast. Betaal voor de deadline.",
                 "Note the reference you receive and record the return here. Pay before the deadline.",
                 "دوّن المرجع الذي تحصل عليه وسجّل الإقرار هنا. ادفع قبل الموعد النهائي."),
    };
    // The bound must equal the number of entries in `steps`: a larger one reads past the array, a
    // smaller one drops the last steps. The labels are named step1 to step5.
    for (int i = 0; i < 5; ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        QLabel* number = guideLabel(content(), QString::number(i + 1), QStringLiteral("chip"));
        number->setAlignment(Qt::AlignCenter);
        number->setFixedSize(26, 26);
        row->addWidget(number, 0, Qt::AlignTop);
        QLabel* text = guideLabel(content(), steps[i], {}, QStringLiteral("step%1").arg(i + 1));
        alignLeading(text);
        // The stretch gives the text the rest of the width, and the number is aligned to the top
        // so that it stays beside the first line when a long step wraps.
        row->addWidget(text, 1);
        layout->addLayout(row);
    }
    layout->addWidget(vat::portalButton(content(), QStringLiteral("outlined")), 0, Qt::AlignLeading);

    auto* divider = new QFrame(content());
    divider->setObjectName(QStringLiteral("divider"));
    divider->setFixedHeight(1);
    layout->addWidget(divider);
    layout->addWidget(guideLabel(content(),
                                 l10n::tr("Bedragen per vak", "Amounts per box", "المبالغ لكل خانة"),
                                 QStringLiteral("heading")));

    // The portal's form is in Dutch, so in the other languages each card repeats the official
    // Dutch name below the translated one.
    const bool dutch = l10n::current() == AppLanguage::nl;
    for (const vat::Box& box : vat::boxes()) {
        const Json& value = json::member(input_.boxes, box.code);
        // Boxes that are absent, null or "0" get no card, which is why the third step tells the
        // user to leave empty boxes at 0. An object with base "0" and vat "0" is left out too.
        if (!vat::boxShown(value))
            continue;
        auto* card = new Card(content());
        card->setObjectName(QStringLiteral("box-") + QLatin1String(box.code));
        card->layout()->addWidget(guideLabel(
            card, QString::fromLatin1(box.code).toUpper() + QStringLiteral(" · ") + vat::boxLabel(box),
            QStringLiteral("rowTitle")));
        // The names hold letters outside ASCII, as in "Privégebruik", and must be read as UTF-8;
        // the box codes are plain ASCII, so Latin-1 does for them.
        if (!dutch)
            card->layout()->addWidget(guideLabel(card, QString::fromUtf8(box.nl), QStringLiteral("small")));
        auto* chips = new QHBoxLayout;
        chips->setSpacing(8);
        // In English, base "1000" with vat "210" gives the chips "Amount € 1000" and "VAT € 210";
        // a click copies 1000 or 210 alone.
        for (const vat::Chip& chip : vat::boxChips(value))
            chips->addWidget(new vat::CopyChip(chip.caption, chip.value, QStringLiteral(" € "), card));
        chips->addStretch(1);
        card->layout()->addLayout(chips);
        layout->addWidget(card);
    }

    // A 3b that holds a plain value gets its card but not this note, since the rule asks for an
    // object.
    if (vat::needsIcpNote(input_.boxes)) {
        QFrame* note = notice(content(), "amber", QStringLiteral("icpNote"));
        note->layout()->addWidget(guideLabel(
            note,
            l10n::tr(
                "Let op: EU-leveringen (3b) moet u ook opgeven in de opgaaf intracommunautaire prestaties "
                "(ICP).",
                "Note: EU supplies (3b) must also be reported in the ICP listing (opgaaf intracommunautaire "
                "prestaties).",
                "ملاحظة: يجب الإبلاغ عن التوريدات إلى الاتحاد الأوروبي (3b) أيضًا في قائمة ICP (opgaaf "
                "intracommunautaire prestaties).")));
        layout->addWidget(note);
    }

    auto* done = primaryButton(content(), QStringLiteral("submitted"));
    done->setText(l10n::tr("Ik heb de aangifte verstuurd", "I submitted the return", "لقد قدّمت الإقرار"));
    done->setIcon(icons::icon(QStringLiteral("check"), icons::kOnDark, 18));
    done->setFixedHeight(52);
    connect(done, &QPushButton::clicked, this, &VatFilingGuide::submitted);
    layout->addWidget(done);
}

void VatFilingGuide::submitted() {
    // The guide goes first, so whatever the callback shows is shown over
    // the screen below.
    // A second click while the page goes records nothing twice.
    if (submitted_)
        return;
    // Set before close(), so that a click handled while the page is closing already finds it true.
    submitted_ = true;
    // A local copy, because closing may end the life of this page and its fields. After close()
    // the code uses the copy and touches no member.
    const auto onFiled = onFiled_;
    close();
    // Calling an empty std::function throws, so a caller that passes none simply gets the page
    // closed.
    if (onFiled)
        onFiled();
}

} // namespace kwantel
