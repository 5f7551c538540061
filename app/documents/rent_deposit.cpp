/*
 * Lets the organization's owner match open bank movements that may be rent deposits with a saved
 * lease, and book them one at a time. load() fetches movements and leases and keeps the
 * candidates; selecting one starts an empty decision, which the lease box, the ticks and the old
 * amount fill in. The functions in rent_deposit hold the rules without touching a widget. Input
 * handlers change the decision first and then call render(), which brings the widgets into line.
 * Sending, opening and booking run through act() with failureShows(); sending and booking also
 * load the lists again.
 */
#include "documents/rent_deposit.h"

#include "core/api.h"
#include "core/bidi.h"
#include "core/card_list.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/widgets.h"
#include "documents/evidence_upload.h"
#include "documents/shared.h"
#include "platform/platform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace kwantel {

namespace rent_deposit {

// The typed old deposit in cents. The limit of 16 counts the text without blanks at its ends and
// is checked before main::cents() sees it; even sixteen digits of euros stay under 10^18 cents,
// which a 64-bit integer holds.
std::optional<std::int64_t> safeOpeningCents(const QString& text) {
    if (text.trimmed().size() > 16)
        return std::nullopt;
    return main::cents(text);
}

// The sign of the amount tells the direction: 1 cent or more is money coming back, zero and below
// is not. The whole text has to be an integer, so "12.50" is no refund, and neither is a number
// too large for 64 bits, which toLongLong() reports through ok. bookBody() books whatever is not a
// refund as a payment.
bool isRefund(const Json& movement) {
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = json::display(json::member(movement, "amount_cents"));
    if (!whole.match(text).hasMatch())
        return false;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok && value >= 1;
}

// Writes whole euros, a dot and two digits of cents: 200005 gives "2000.05", where the padding
// keeps 5 cents from reading as 50. Expects zero or more; canBook() lets through only 1 cent and
// up.
QString openingAmountText(std::int64_t cents) {
    return QStringLiteral("%1.%2").arg(cents / 100).arg(int(cents % 100), 2, 10, QLatin1Char('0'));
}

bool isCandidate(const Json& movement) {
    return movement.is_object() && json::text(movement, "status") == QLatin1String("OPEN") &&
           json::text(movement, "reviewCode") == QLatin1String("LEASE_DEPOSIT_OR_ADVANCE");
}

// An id alone is not enough: the lease must be in the given list, so a choice whose lease has gone
// counts as no choice.
bool leaseChosen(const Decision& decision, const Json& leases) {
    if (!decision.leaseId || !leases.is_array())
        return false;
    for (const Json& lease : leases)
        if (json::display(json::member(lease, "id")) == *decision.leaseId)
            return true;
    return false;
}

// The one rule for booking: no other action runs, the user is the owner, the movement is marked
// eligible, the confirmation is ticked and the chosen lease is in the list. It gives no reason for
// a refusal; the button is simply disabled.
bool canBook(const Json& movement, const Decision& decision, const Json& leases, bool owner, bool busy) {
    if (busy || !owner || !movement.is_object())
        return false;
    if (!json::flag(movement, "leaseDepositEligible") || !decision.confirmed ||
        !leaseChosen(decision, leases))
        return false;
    if (decision.firstRefund) {
        // The old amount must come to at least 1 cent. For a refund of 150000 cents, 100000 is
        // refused and 150000 passes, the whole deposit coming back at once.
        const auto cents = safeOpeningCents(decision.oldAmount);
        if (!cents || *cents < 1)
            return false;
        // The old deposit can never be less than what comes back of it.
        if (isRefund(movement) && *cents < json::integer(movement, "amount_cents"))
            return false;
    }
    return true;
}

// Meant for a decision canBook() has accepted: the confirmation is sent as a plain true because
// the tick was required there, and the fallbacks to an empty id and 0 cents only keep empty
// optionals from being read.
Json bookBody(const Json& movement, const Decision& decision) {
    const bool refund = isRefund(movement);
    Json body = Json::object();
    body["category"] = refund ? "RENT_DEPOSIT_REFUND" : "RENT_DEPOSIT_PAYMENT";
    body["leaseEvidenceId"] = json::utf8(decision.leaseId.value_or(QString()));
    body["confirmRefundableDeposit"] = true;
    // Only a first refund carries the old deposit. With an old amount of 200000 cents it sends
    // openingDepositAmount "2000.00"; a payment sends neither field.
    if (refund && decision.firstRefund) {
        body["openingDepositAmount"] =
            json::utf8(openingAmountText(safeOpeningCents(decision.oldAmount).value_or(0)));
        body["confirmOpeningDeposit"] = true;
    }
    return body;
}

// Slashes, backslashes and colons become underscores first, so a/b:c.pdf reaches
// main::safeFileName() as the single name a_b_c.pdf and not as a path.
QString leaseFileName(const QString& originalName) {
    QString name = originalName;
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    name.replace(QLatin1Char(':'), QLatin1Char('_'));
    return name.isEmpty() ? QStringLiteral("huurcontract")
                          : main::safeFileName(name, QStringLiteral("huurcontract"));
}

} // namespace rent_deposit

using namespace rent_deposit;

namespace {
QString loadFailedText() {
    return l10n::tr("Banktransacties konden niet worden geladen. Probeer het opnieuw.",
                    "Could not load bank movements. Try again.",
                    "تعذّر تحميل الحركات البنكية. حاول مرة أخرى.");
}
// The 10 MB is written out in these texts, while the check in addLease() uses
// main::kMaxEvidenceBytes; a change of that limit means changing the words too.
QString leaseFailedText() {
    return l10n::tr("Het huurcontract kon niet worden bewaard. Kies een pdf of afbeelding tot 10 MB.",
                    "Could not save the lease. Choose a PDF or image up to 10 MB.",
                    "تعذّر حفظ عقد الإيجار. اختر ملف PDF أو صورة حتى 10 MB.");
}
QString bookFailedText() {
    return l10n::tr(
        "Dit kan nog niet worden bevestigd. Controleer het huurcontract, het oorspronkelijke "
        "waarborgbedrag en eerdere transacties; de bankregel blijft open.",
        "This cannot be confirmed yet. Check the lease, original deposit amount and earlier movements; "
        "the bank entry remains open.",
        "لا يمكن تأكيد ذلك بعد. تحقّق من عقد الإيجار ومبلغ التأمين الأصلي والحركات السابقة؛ يبقى القيد "
        "البنكي مفتوحاً.");
}

// The card of one bank movement: the counterparty, the date and description
// under it, the amount at the end.
CardRow depositLineRow(const Json& movement) {
    CardRow row;
    // Selection and focus are followed by this key and not by row number, so they can be found
    // again after the rows are made anew.
    row.key = json::display(json::member(movement, "id"));
    const QString counterparty = json::display(json::member(movement, "counterparty"));
    row.title = counterparty.isEmpty() ? QStringLiteral("—") : counterparty;
    const QString description = json::display(json::member(movement, "description"));
    // Keeps the part before the T of a date with a time; a text without a T stays whole.
    row.subtitle = main::isolateLtr(json::text(movement, "booking_date").section(QLatin1Char('T'), 0, 0)) +
                   QStringLiteral(" · ") +
                   (description.isEmpty() ? QStringLiteral("—") : bidi::isolate(description));
    row.trailing = main::isolateLtr(main::euro(json::member(movement, "amount_cents")));
    return row;
}

// The movements: smaller cards with their lines in smaller type; the
// selected one outlined, the keyboard's one ringed apart from it.
CardListOptions depositLineOptions() {
    return {.gap = 3,
            .inset = 1,
            .padX = 16,
            .padY = 14,
            .radius = 8,
            .outlineInset = 1,
            .dashedFocus = true,
            .subtitleSize = 9,
            .wholeTextTips = true};
}
} // namespace

RentDepositReview::RentDepositReview(Api& api, QString orgId, bool isOwner, bool isDemo, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), orgId_(std::move(orgId)), isOwner_(isOwner), isDemo_(isDemo) {
    setObjectName(QStringLiteral("rentDeposit"));
    // load() returns at once for other users, so nothing would end the loading state later.
    if (!isOwner_)
        loading_ = false;
    // The widgets come first: retext() and render() do nothing while heading_ is unset.
    build();
    // Any other user's screen never calls the service.
    setLoadOnShow(isOwner_);
    if (isOwner_)
        enableRefresh();
    ready();
}

// Makes all widgets once, for each user and each state; retext() and render() later give them
// their words and show, hide or enable them. Once heading_ is set, both use the other pointers
// without a test, so a widget they touch must be made here unconditionally. The demo notice, the
// owner's part and the note for other users are shown or hidden here for good.
void RentDepositReview::build() {
    QVBoxLayout* col = column(720);
    heading_ = textLabel(this, QStringLiteral("heading"), QStringLiteral("depositHeading"));
    intro_ = textLabel(this, QStringLiteral("muted"), QStringLiteral("depositIntro"));
    col->addWidget(heading_);
    col->addWidget(intro_);
    auto* demo = new QFrame(this);
    demo->setObjectName(QStringLiteral("depositDemo"));
    demo->setProperty("role", "notice");
    demo->setProperty("tone", "amber");
    auto* demoLayout = new QVBoxLayout(demo);
    demoText_ = textLabel(demo, {}, QStringLiteral("depositDemoText"));
    demoLayout->addWidget(demoText_);
    demo->setVisible(isDemo_);
    demo_ = demo;
    col->addWidget(demo_);
    notOwner_ = textLabel(this, {}, QStringLiteral("depositNotOwner"));
    notOwner_->setVisible(!isOwner_);
    col->addWidget(notOwner_);

    ownerPart_ = new QWidget(this);
    ownerPart_->setVisible(isOwner_);
    auto* owner = new QVBoxLayout(ownerPart_);
    owner->setContentsMargins(0, 0, 0, 0);
    owner->setSpacing(10);
    spinner_ = new Spinner(ownerPart_, 28);
    owner->addWidget(spinner_, 0, Qt::AlignHCenter);
    owner->addWidget(loadingBar());
    // While a lease is sent, opened or a movement booked.
    busyBar_ = kwantel::loadingBar(ownerPart_, QStringLiteral("depositBusy"));
    busyBar_->hide();
    owner->addWidget(busyBar_);
    messageLine_ = new MessageLine(MessageLine::Kind::error, ownerPart_);
    messageLine_->setObjectName(QStringLiteral("depositMessage"));
    owner->addWidget(messageLine_);
    retry_ = new QPushButton(ownerPart_);
    retry_->setObjectName(QStringLiteral("depositRetry"));
    retry_->setProperty("role", "outlined");
    connect(retry_, &QPushButton::clicked, this, [this] { refresh(); });
    owner->addWidget(retry_, 0, Qt::AlignLeading);
    empty_ = textLabel(ownerPart_, QStringLiteral("muted"), QStringLiteral("depositEmpty"));
    owner->addWidget(empty_);
    lines_ = new CardList(QStringLiteral("depositLines"), ownerPart_, depositLineOptions());
    // A click on the selected card keeps it selected and highlighted.
    connect(lines_, &CardList::chosen, this, [this](int row) { selectLine(lines_->row(row).key); });
    owner->addWidget(lines_);

    decisionPart_ = new QWidget(ownerPart_);
    auto* decision = new QVBoxLayout(decisionPart_);
    decision->setContentsMargins(0, 8, 0, 0);
    decision->setSpacing(8);
    forThis_ = textLabel(decisionPart_, QStringLiteral("heading"), QStringLiteral("depositForThis"));
    decision->addWidget(forThis_);

    auto* ineligible = new QFrame(decisionPart_);
    ineligible->setObjectName(QStringLiteral("depositIneligible"));
    ineligible->setProperty("role", "notice");
    ineligible->setProperty("tone", "amber");
    auto* ineligibleLayout = new QVBoxLayout(ineligible);
    ineligibleText_ = textLabel(ineligible, {}, QStringLiteral("depositIneligibleText"));
    sendLease_ = new QPushButton(ineligible);
    sendLease_->setObjectName(QStringLiteral("depositSendLease"));
    sendLease_->setProperty("role", "outlined");
    // A lease can be sent for an ineligible movement too, but canBook() keeps refusing it until
    // the movement is marked eligible.
    connect(sendLease_, &QPushButton::clicked, this, [this] { addLease(); });
    ineligibleLayout->addWidget(ineligibleText_);
    ineligibleLayout->addWidget(sendLease_, 0, Qt::AlignLeading);
    ineligible_ = ineligible;
    decision->addWidget(ineligible_);

    eligible_ = new QWidget(decisionPart_);
    auto* el = new QVBoxLayout(eligible_);
    el->setContentsMargins(0, 0, 0, 0);
    el->setSpacing(8);
    question_ = textLabel(eligible_, {}, QStringLiteral("depositQuestion"));
    addLease_ = new QPushButton(eligible_);
    addLease_->setObjectName(QStringLiteral("depositAddLease"));
    addLease_->setProperty("role", "outlined");
    addLease_->setIcon(icons::icon(QStringLiteral("camera"), icons::kBrand, 18));
    connect(addLease_, &QPushButton::clicked, this, [this] { addLease(); });
    chooseLabel_ = textLabel(eligible_, QStringLiteral("small"), QStringLiteral("depositChooseLabel"));
    leaseBox_ = new QComboBox(eligible_);
    leaseBox_->setObjectName(QStringLiteral("depositLeaseBox"));
    // The width follows a minimum of 24 characters and not the longest file name, which could
    // stretch the column.
    leaseBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    leaseBox_->setMinimumContentsLength(24);
    // activated comes only from the user's own choice, so filling the box in renderDecision() does
    // not end up here. Picking the same lease again does, and clears the tick as well.
    connect(leaseBox_, &QComboBox::activated, this, [this](int index) {
        if (busy() || index < 0)
            return;
        decision_.leaseId = leaseBox_->itemData(index).toString();
        // The tick was given for the lease chosen before; another lease needs a new one.
        decision_.confirmed = false;
        render();
    });
    openLease_ = new QPushButton(eligible_);
    openLease_->setObjectName(QStringLiteral("depositOpenLease"));
    openLease_->setProperty("role", "text");
    connect(openLease_, &QPushButton::clicked, this, [this] { openLease(); });
    el->addWidget(question_);
    el->addWidget(addLease_, 0, Qt::AlignLeading);
    el->addWidget(chooseLabel_);
    el->addWidget(leaseBox_);
    el->addWidget(openLease_, 0, Qt::AlignLeading);

    leaseParts_ = new QWidget(eligible_);
    auto* lp = new QVBoxLayout(leaseParts_);
    lp->setContentsMargins(0, 0, 0, 0);
    notVerified_ = textLabel(leaseParts_, QStringLiteral("muted"), QStringLiteral("depositNotVerified"));
    confirm_ = new QCheckBox(leaseParts_);
    confirm_->setObjectName(QStringLiteral("depositConfirm"));
    // clicked, unlike toggled, is not sent for setChecked(), so render() can set the box without
    // being called again from here.
    connect(confirm_, &QCheckBox::clicked, this, [this](bool on) {
        decision_.confirmed = on;
        render();
    });
    firstRefund_ = new QCheckBox(leaseParts_);
    firstRefund_->setObjectName(QStringLiteral("depositFirstRefund"));
    connect(firstRefund_, &QCheckBox::clicked, this, [this](bool on) {
        decision_.firstRefund = on;
        // Without the first refund there is no old amount: it leaves both the decision and the
        // field, so ticking again starts empty.
        if (!on) {
            decision_.oldAmount.clear();
            oldAmount_->clear();
        }
        render();
    });
    oldAmountLabel_ =
        textLabel(leaseParts_, QStringLiteral("small"), QStringLiteral("depositOldAmountLabel"));
    oldAmount_ = new QLineEdit(leaseParts_);
    oldAmount_->setObjectName(QStringLiteral("depositOldAmount"));
    oldAmount_->setPlaceholderText(QStringLiteral("2000,00"));
    oldAmount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited is sent for typing but not for setText() or clear(), so render() may change the
    // field without coming back here. Rendering at each keystroke lets the booking button follow
    // the amount.
    connect(oldAmount_, &QLineEdit::textEdited, this, [this](const QString& text) {
        decision_.oldAmount = text;
        render();
    });
    oldAmountNote_ = textLabel(leaseParts_, QStringLiteral("small"), QStringLiteral("depositOldAmountNote"));
    lp->addWidget(notVerified_);
    lp->addWidget(confirm_);
    lp->addWidget(firstRefund_);
    lp->addWidget(oldAmountLabel_);
    lp->addWidget(oldAmount_);
    lp->addWidget(oldAmountNote_);
    el->addWidget(leaseParts_);
    book_ = primaryButton(eligible_, QStringLiteral("confirm-deposit"));
    connect(book_, &QPushButton::clicked, this, [this] { bookSelected(); });
    el->addWidget(book_, 0, Qt::AlignLeading);
    decision->addWidget(eligible_);
    owner->addWidget(decisionPart_);
    col->addWidget(ownerPart_);
}

void RentDepositReview::retext() {
    if (!heading_)
        return;
    setTitle(l10n::tr("Huurwaarborg", "Rent deposit", "تأمين الإيجار"));
    // Amounts and dates are isolated in the current language.
    linesStale_ = true;
    heading_->setText(l10n::tr("Controleer per banktransactie een waarborg",
                               "Check a deposit for each bank movement", "تحقّق من التأمين لكل حركة بنكية"));
    intro_->setText(
        l10n::tr("Fotografeer de clausule in het huurcontract of kies een contract dat u al stuurde. Een "
                 "omschrijving bij de bank alleen bewijst geen waarborg.",
                 "Photograph the lease clause or choose a lease already sent. A bank description alone "
                 "does not prove a deposit.",
                 "صوّر بند عقد الإيجار أو اختر عقداً أرسلته من قبل. وصف البنك وحده لا يثبت التأمين."));
    demoText_->setText(l10n::tr("Dit is een voorbeeld. Gebruik alleen fictieve huurcontracten.",
                                "This is a preview. Use fictional leases only.",
                                "هذه نسخة تجريبية. استخدم عقود إيجار وهمية فقط."));
    notOwner_->setText(l10n::tr("Alleen de eigenaar van de organisatie kan een waarborg bevestigen.",
                                "Only the organization owner can confirm a deposit.",
                                "يمكن لمالك المؤسسة فقط تأكيد التأمين."));
    retry_->setText(l10n::tr("Opnieuw proberen", "Try again", "حاول مرة أخرى"));
    empty_->setText(
        l10n::tr("Geen open huurwaarborgtransacties gevonden. Mogelijke waarborgen verschijnen hier als er "
                 "banktransacties binnenkomen.",
                 "No open rent deposit movements found. Possible deposits appear here when bank movements "
                 "arrive.",
                 "لا توجد حركات تأمين إيجار مفتوحة. تظهر التأمينات المحتملة هنا عند وصول حركات بنكية."));
    forThis_->setText(l10n::tr("Voor deze transactie", "For this movement", "لهذه الحركة"));
    ineligibleText_->setText(l10n::tr(
        "Dit lijkt op vooruitbetaalde huur of is onduidelijk. We boeken het niet als terug te betalen "
        "waarborg. Stuur het huurcontract ter controle; de transactie blijft open.",
        "This looks like advance rent or is unclear. We will not record it as a refundable deposit. Send the "
        "lease for review; the movement remains open.",
        "يبدو هذا إيجاراً مدفوعاً مقدماً أو غير واضح. لن نسجّله كتأمين قابل للاسترداد. أرسل عقد الإيجار "
        "للمراجعة؛ تبقى الحركة مفتوحة."));
    sendLease_->setText(l10n::tr("Huurcontract sturen", "Send the lease", "أرسل عقد الإيجار"));
    question_->setText(
        l10n::tr("Staat in het huurcontract dat dit bedrag terugbetaald wordt? Kies het huurcontract "
                 "voor deze banktransactie.",
                 "Does the lease say this amount is refundable? Choose the lease for this bank "
                 "movement.",
                 "هل ينصّ عقد الإيجار على أن هذا المبلغ قابل للاسترداد؟ اختر عقد الإيجار لهذه الحركة "
                 "البنكية."));
    addLease_->setText(l10n::tr("Huurcontract fotograferen of sturen", "Photograph or send lease",
                                "صوّر عقد الإيجار أو أرسله"));
    chooseLabel_->setText(l10n::tr("Kies het huurcontract voor deze transactie",
                                   "Choose lease for this movement", "اختر عقد الإيجار لهذه الحركة"));
    openLease_->setText(
        l10n::tr("Gekozen huurcontract openen", "Open chosen lease", "افتح عقد الإيجار المختار"));
    notVerified_->setText(
        l10n::tr("Het huurcontract is bewaard, maar de inhoud is niet automatisch gecontroleerd.",
                 "The lease is saved, but its contents were not automatically verified.",
                 "حُفظ عقد الإيجار، لكن محتواه لم يُتحقّق منه تلقائياً."));
    firstRefund_->setText(
        l10n::tr("Alleen eerste terugbetaling: de oude waarborg zit al in de beginstand van Kwantel",
                 "First refund only: the old deposit is already included in Kwantel’s starting "
                 "figures",
                 "أول استرداد فقط: التأمين القديم مشمول بالفعل في الأرصدة الافتتاحية في Kwantel"));
    oldAmountLabel_->setText(
        l10n::tr("Oud waarborgbedrag (€)", "Old deposit amount (€)", "مبلغ التأمين القديم (€)"));
    oldAmountNote_->setText(
        l10n::tr("Is uw beginstand nog niet overgezet, laat deze transactie dan open en stuur de "
                 "oude administratie.",
                 "If your starting figures have not been brought over, leave this movement open "
                 "and send the old records.",
                 "إذا لم تُنقل أرصدتك الافتتاحية بعد، فاترك هذه الحركة مفتوحة وأرسل السجلات "
                 "القديمة."));
    // The confirmation tick and the booking button are worded by the selected movement, so their
    // texts are set in renderDecision(), which is reached from here.
    render();
}

// Looks the id up afresh, so a movement that a load has removed gives null. The pointer goes into
// movements_ and is dead once load() replaces that list: use it before any co_await.
const Json* RentDepositReview::selectedLine() const {
    if (!selected_)
        return nullptr;
    for (const Json& m : movements_)
        if (json::display(json::member(m, "id")) == *selected_)
            return &m;
    return nullptr;
}

// Brings the owner's widgets into line with the members; call it after changing them. It sends no
// request and leaves the decision as it is, so it can run as often as needed. Other users have no
// visible part to update.
void RentDepositReview::render() {
    if (!heading_ || !isOwner_)
        return;
    spinner_->setVisible(loading_);
    busyBar_->setVisible(busy());
    messageLine_->setMessage(message_);
    // The button follows the message, whichever action set it, not only a failed load.
    retry_->setVisible(!message_.isEmpty());
    retry_->setEnabled(!busy());
    empty_->setVisible(!loading_ && movements_.empty());
    renderLines();
    renderDecision();
}

void RentDepositReview::renderLines() {
    // The rows are made again only when the movements or the language changed.
    if (linesStale_) {
        linesStale_ = false;
        // The focus stays on its movement, else goes to the selected one.
        const QString focused = lines_->currentIndex().data(CardListModel::KeyRole).toString();
        QList<CardRow> rows;
        rows.reserve(qsizetype(movements_.size()));
        for (const Json& m : movements_)
            rows.append(depositLineRow(m));
        // The old current index means nothing after this, which is why the focused key is read
        // first.
        lines_->setRows(std::move(rows));
        lines_->setSelectedKey(selected_.value_or(QString()));
        // A focused movement that is no longer listed gives a row below zero, and the selected one
        // takes the focus instead.
        int row = focused.isEmpty() ? -1 : lines_->rowOf(focused);
        if (row < 0 && selected_)
            row = lines_->rowOf(*selected_);
        if (row >= 0)
            lines_->setCurrentIndex(lines_->cards()->index(row));
    }
    lines_->setVisible(!movements_.empty());
    lines_->setRowsEnabled(!busy());
    // Repeated outside the block above, because a click changes the selection without making the
    // rows stale.
    lines_->setSelectedKey(selected_.value_or(QString()));
}

void RentDepositReview::renderDecision() {
    const Json* line = selectedLine();
    decisionPart_->setVisible(line != nullptr);
    if (!line)
        return;
    // Taken from the movement's data, not worked out here. An ineligible movement shows the notice
    // with a button to send a lease; an eligible one shows the lease choice and the booking
    // button.
    const bool eligible = json::flag(*line, "leaseDepositEligible");
    const bool refund = isRefund(*line);
    ineligible_->setVisible(!eligible);
    sendLease_->setEnabled(!busy());
    eligible_->setVisible(eligible);
    addLease_->setEnabled(!busy());

    // A new movement starts with an empty old amount.
    if (shownFor_ != selected_) {
        shownFor_ = selected_;
        oldAmount_->clear();
    }
    leaseBox_->blockSignals(true);
    leaseBox_->clear();
    int current = -1;
    for (const Json& lease : leases_) {
        const QString id = json::display(json::member(lease, "id"));
        // The id travels as item data, which the activated handler reads back, so two files with
        // the same name stay apart.
        leaseBox_->addItem(bidi::oneLine(json::display(json::member(lease, "originalName"))), id);
        if (decision_.leaseId && *decision_.leaseId == id)
            current = leaseBox_->count() - 1;
    }
    // QComboBox makes the first item added current by itself. Setting -1 when no lease is chosen
    // leaves the box blank, so the first lease never looks like the user's choice.
    leaseBox_->setCurrentIndex(current);
    leaseBox_->blockSignals(false);
    const bool hasLeases = !leases_.empty();
    chooseLabel_->setVisible(hasLeases);
    leaseBox_->setVisible(hasLeases);
    leaseBox_->setEnabled(!busy());
    const bool chosen = leaseChosen(decision_, leases_);
    openLease_->setVisible(hasLeases && chosen);
    openLease_->setEnabled(!busy());
    // The ticks and the old amount go with a particular lease, so they stay hidden until one is
    // chosen.
    leaseParts_->setVisible(chosen);
    confirm_->setChecked(decision_.confirmed);
    confirm_->setEnabled(!busy());
    confirm_->setText(
        refund ? l10n::tr("Ik bevestig dat dit een terugbetaalde waarborg is, geen omzet of huur.",
                          "I confirm this is a deposit refund, not sales or rent.",
                          "أؤكد أن هذا استرداد للتأمين، وليس مبيعات أو إيجاراً.")
               : l10n::tr("Ik bevestig dat dit een terug te betalen waarborg is, geen vooruitbetaalde huur.",
                          "I confirm this is a refundable deposit, not advance rent.",
                          "أؤكد أن هذا تأمين قابل للاسترداد، وليس إيجاراً مدفوعاً مقدماً."));
    firstRefund_->setVisible(refund);
    firstRefund_->setChecked(decision_.firstRefund);
    firstRefund_->setEnabled(!busy());
    // The same pair of conditions as in bookBody(), so the old amount is asked for exactly when it
    // would be sent.
    const bool askOld = refund && decision_.firstRefund;
    oldAmountLabel_->setVisible(askOld);
    oldAmount_->setVisible(askOld);
    oldAmountNote_->setVisible(askOld);
    // setText() moves the cursor to the end, so a text that already matches is left alone while
    // the user types in the middle of it.
    if (oldAmount_->text() != decision_.oldAmount)
        oldAmount_->setText(decision_.oldAmount);
    book_->setText(
        refund ? l10n::tr("Terugbetaling bevestigen", "Confirm refund", "أكّد الاسترداد")
               : l10n::tr("Waarborgbetaling bevestigen", "Confirm deposit payment", "أكّد دفع التأمين"));
    book_->setEnabled(canBook(*line, decision_, leases_, isOwner_, busy()));
}

// Another movement starts with an empty decision, since a lease and a confirmation hold for one
// movement only. A click on the selected one returns early and keeps what was filled in. While an
// action runs, the selection stays put.
void RentDepositReview::selectLine(const QString& id) {
    if (busy() || (selected_ && *selected_ == id))
        return;
    selected_ = id;
    decision_ = {};
    message_.clear();
    render();
}

// Unlike selectLine(), keeps the selected movement and the message.
void RentDepositReview::clearDecision() {
    decision_ = {};
    render();
}

// Replaces both lists together, or empties both on failure. The selection and the decision survive
// as far as the new lists still hold them: with A and B listed and B selected, a load that brings
// only A selects A and empties the decision.
Task<> RentDepositReview::load(Guard alive) {
    if (!isOwner_)
        co_return;
    const QString root = Api::organizationPath(orgId_);
    try {
        // Both requests run at once.
        auto movementsTask = api_.request(root + QStringLiteral("/bank/transactions"));
        auto evidenceTask = api_.handoverEvidence(orgId_);
        const Json answer = co_await std::move(movementsTask);
        const Json evidence = co_await std::move(evidenceTask);
        // An answer of the wrong shape goes to the catch below, so it ends as a failed load and
        // not as an empty list.
        if (!answer.is_array())
            throw JsonFormatError(documents::unexpectedAnswer());
        Json movements = Json::array();
        for (const Json& m : answer)
            if (isCandidate(m))
                movements.push_back(m);
        Json leases = Json::array();
        for (const Json& item : evidence)
            if (json::text(item, "kind") == QLatin1String("LEASE_CONTRACT"))
                leases.push_back(item);
        // Both lists are swapped in after the last await, so no render sees new movements beside
        // old leases.
        movements_ = std::move(movements);
        leases_ = std::move(leases);
        linesStale_ = true;
        if (selectedLine()) {
            // The movement is still there but no listed lease is chosen: the lease and its tick
            // go, while the first-refund tick and the old amount stay, since they describe the
            // movement.
            if (!leaseChosen(decision_, leases_)) {
                decision_.leaseId.reset();
                decision_.confirmed = false;
            }
        } else {
            // A movement that has gone, for instance because it is no longer OPEN, gives way to
            // the first candidate; with none left, nothing is selected and the decision part
            // hides.
            selected_ = movements_.empty()
                            ? std::nullopt
                            : std::optional<QString>(json::display(json::member(movements_[0], "id")));
            decision_ = {};
        }
        message_.clear();
        loading_ = false;
    } catch (const std::exception&) {
        // Stands before the first use of a member, because the failure may arrive after the screen
        // has gone.
        alive.check();
        movements_ = Json::array();
        linesStale_ = true;
        leases_ = Json::array();
        selected_.reset();
        decision_ = {};
        loading_ = false;
        message_ = loadFailedText();
        render();
        // Thrown on once the screen shows its own text, so the code running the load learns of the
        // failure too.
        throw;
    }
    render();
}

// Gives the actions one way to show a failure: whatever goes wrong, the message line gets the
// fixed text handed in. The text is captured by value because the handlers outlive this call.
ActionUi RentDepositReview::failureShows(QString text) {
    ActionUi ui;
    // The service's own error text is never shown here.
    ui.message = [text](const std::exception&) { return text; };
    ui.error = [this](const QString& shown) {
        message_ = shown;
        render();
    };
    ui.busy = [this](bool on) {
        // Only the start clears the old message; doing it at the end too could wipe out a failure
        // that has just been shown.
        if (on) {
            message_.clear();
            render();
        }
    };
    return ui;
}

// Works in two parts: the sheet asks for a photo or a file, then act() runs the picking, the size
// check, the upload and the reload. Gives false without starting when another action runs, no
// movement is selected or the sheet closes without a choice.
Task<bool> RentDepositReview::addLease() {
    if (busy() || !selected_)
        co_return false;
    const Guard alive(this);
    // The choice sheet: photograph the clause or choose a file.
    QDialog* sheet = dialogs::bottomSheet(this, QStringLiteral("leaseChoice"));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(16, 10, 16, 16);
    auto* handle = new QFrame(sheet);
    handle->setObjectName(QStringLiteral("dragHandle"));
    handle->setFixedSize(36, 4);
    layout->addWidget(handle, 0, Qt::AlignHCenter);
    // 0 is no choice, 1 a photo, 2 a file. Shared ownership lets the buttons write it and this
    // coroutine read it after the sheet has closed, whichever lives longer.
    auto choice = std::make_shared<int>(0);
    const auto option = [&](const QString& name, const QString& icon, const QString& text, int value) {
        auto* button = new QPushButton(icons::icon(icon, icons::kBrand, 20), text, sheet);
        button->setObjectName(name);
        button->setProperty("role", "text");
        // The handler copies what it needs, because it runs after option() has returned and its
        // parameters are gone.
        QObject::connect(button, &QPushButton::clicked, sheet, [sheet, choice, value] {
            *choice = value;
            sheet->accept();
        });
        layout->addWidget(button);
    };
    option(QStringLiteral("leasePhoto"), QStringLiteral("camera"),
           l10n::tr("Fotografeer de waarborgclausule", "Photograph the deposit clause", "صوّر بند التأمين"),
           1);
    option(QStringLiteral("leaseFile"), QStringLiteral("document"),
           l10n::tr("Kies een pdf of afbeelding", "Choose a PDF or image", "اختر ملف PDF أو صورة"), 2);
    const bool accepted = co_await dialogs::run(sheet);
    // alive.ok() comes first, since busy() reads the screen, which may be gone after the wait.
    // Another action may have started meanwhile, so busy() is asked a second time.
    if (!alive.ok() || !accepted || *choice == 0 || busy())
        co_return false;
    const bool photo = *choice == 1;
    auto body = [this, photo](Guard) -> Task<> {
        platform::PickedFile picked;
        QString name;
        if (photo) {
            auto image = co_await platform::registry().imagePicker().pickImage(
                platform::ImagePicker::Source::gallery, 2200, 85);
            // Closing the picker ends the action early without an error, so no failure text
            // appears.
            if (!image)
                co_return;
            picked = *image;
            name = QStringLiteral("huurcontract-clausule.jpg");
        } else {
            const QStringList filters{l10n::tr("Documenten", "Documents", "المستندات") +
                                      QStringLiteral(" (*.pdf *.jpg *.jpeg *.png)")};
            auto file = co_await platform::registry().filePicker().pickFile(
                l10n::tr("Kies het huurcontract", "Choose the lease", "اختر عقد الإيجار"), filters);
            if (!file)
                co_return;
            picked = *file;
            name = picked.name;
        }
        // The size is checked before the file is read.
        const QByteArray bytes = documents::readPicked(picked, main::kMaxEvidenceBytes, false);
        const Json answer =
            co_await api_.uploadHandoverEvidence(orgId_, bytes, main::safeFileName(name),
                                                 QStringLiteral("LEASE_CONTRACT"), QStringLiteral("UNKNOWN"));
        co_await reload();
        // Set after the reload, because load() can empty the decision, and leaseChosen() accepts
        // the id only once the new lease is listed.
        decision_.leaseId = json::display(json::member(answer, "id"));
        decision_.confirmed = false;
        say(this, l10n::tr("Huurcontract ontvangen. De inhoud is nog niet gecontroleerd.",
                           "Lease received. Its contents have not been checked yet.",
                           "تم استلام عقد الإيجار. لم يُتحقّق من محتواه بعد."));
    };
    co_return co_await act(std::move(body), {}, failureShows(leaseFailedText()));
}

// Fetches the chosen lease and hands its bytes to shareBytes(). This is a plain function, not a
// coroutine: it returns act()'s task directly, and a refusal is a small coroutine that gives
// false.
Task<bool> RentDepositReview::openLease() {
    if (busy() || !leaseChosen(decision_, leases_))
        return []() -> Task<bool> { co_return false; }();
    // Copied out of the decision, as the action goes on after this function has returned.
    const QString leaseId = *decision_.leaseId;
    QString originalName;
    for (const Json& lease : leases_)
        if (json::display(json::member(lease, "id")) == leaseId)
            originalName = json::display(json::member(lease, "originalName"));
    return act(
        [this, leaseId, originalName](Guard) -> Task<> {
            const Api::Original original = co_await api_.handoverOriginal(orgId_, leaseId);
            co_await documents::shareBytes(original.bytes, original.mimeType, leaseFileName(originalName));
        },
        {},
        failureShows(l10n::tr("Het huurcontract kon niet worden geopend.", "Could not open the lease.",
                              "تعذّر فتح عقد الإيجار.")));
}

Task<bool> RentDepositReview::bookSelected() {
    const Json* line = selectedLine();
    // The guard holds every rule of the confirm button, so a stale click
    // never books an amount the button would refuse.
    if (!line || !canBook(*line, decision_, leases_, isOwner_, busy()))
        return []() -> Task<bool> { co_return false; }();
    // What the action needs from the movement is copied before it starts: the reload inside it
    // replaces movements_, and the pointer would then be dead.
    const QString id = json::display(json::member(*line, "id"));
    // Without either id the path would lack a segment and no longer name this movement.
    if (id.isEmpty() || orgId_.isEmpty())
        return []() -> Task<bool> { co_return false; }();
    const Json body = bookBody(*line, decision_);
    const QString path = Api::organizationPath(orgId_) + QStringLiteral("/bank/transactions/") +
                         Api::segment(id) + QStringLiteral("/book");
    return act(
        [this, path, body](Guard) -> Task<> {
            // A failure throws here, before the decision is emptied, so the user can correct it
            // and try again.
            co_await api_.request(path, QStringLiteral("POST"), body);
            // Emptied as soon as the service has accepted, before the reload: canBook() then
            // refuses a second booking even if the reload fails.
            decision_ = {};
            co_await reload();
            say(this, l10n::tr("Waarborgtransactie vastgelegd. Het huurcontract blijft bewaard als bewijs.",
                               "Deposit movement recorded. The lease remains saved as evidence.",
                               "سُجّلت حركة التأمين. يبقى عقد الإيجار محفوظاً كدليل."));
        },
        {}, failureShows(bookFailedText()));
}

} // namespace kwantel
