/*
 * Shows an organization's partners as cards and lets someone with edit rights add or change one
 * through a dialog. load() turns one JSON answer into the page's members, and render() rebuilds
 * the content from those members alone, so the page shows the last answer that was accepted whole.
 * A click on a card or on the add button enters edit(), which sends the form by PUT or POST and
 * ends in reload(), so the values shown come from the service again. The helpers in the partners
 * namespace turn basis points into text, limit the share field and word a refused save.
 */
#include "account/partners.h"

#include "core/api.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/near_list.h"
#include "core/numbers.h"
#include "core/widgets.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace kwantel {

namespace partners {

namespace {
// Reads a JSON value as a whole number, or gives nothing when it is none. Integers pass at once;
// floats and numeric strings go through a double and share the check at the end, so 3333.0 and "
// 3333.0 " both give 3333, while 33.5 and "abc" give nothing.
std::optional<std::int64_t> wholeNumber(const Json& value) {
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    double d = 0;
    if (value.is_number_float()) {
        d = value.get<double>();
    } else if (value.is_string()) {
        bool ok = false;
        d = QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Text can also parse to infinity or NaN, and neither may reach the cast below. The bound of
    // 1e12 keeps the double where whole numbers are exact and fit an int64.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 1e12)
        return std::nullopt;
    return std::int64_t(d);
}
} // namespace

// Splits hundredths of a percent into a whole part and two decimals. With 5005, whole is 50 and
// rest is 5, padded to give "50,05"; 5000 leaves by the early return as "50". The comma is fixed
// and does not follow the language.
QString shareText(const Json& basisPoints) {
    const std::int64_t bp = wholeNumber(basisPoints).value_or(0);
    if (bp % 100 == 0)
        return QString::number(bp / 100);
    const std::int64_t whole = bp / 100;
    // Division truncates toward zero, so -50 gives whole 0 and loses its sign; the minus is put
    // back by hand for that case, giving "-0,50". With -3350, whole is -33 and carries the sign
    // itself. llabs keeps a second minus out of the decimals.
    const std::int64_t rest = std::llabs(bp % 100);
    return (bp < 0 && whole == 0 ? QStringLiteral("-") : QString()) + QString::number(whole) +
           QLatin1Char(',') + QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0'));
}

numbers::Rules shareRules() {
    return {.step = 0.01, .most = 100.0};
}

// Matches on part of the code, so a longer code containing one of these words gets the same text.
// Other ApiError codes and other exception types fall through to printedError.
QString saveFailureText(const std::exception& e) {
    if (const auto* api = dynamic_cast<const ApiError*>(&e)) {
        if (api->code().contains(QLatin1String("INVALID_IBAN")))
            return l10n::tr("Dit rekeningnummer is niet geldig.", "This account number is not valid.",
                            "رقم الحساب هذا غير صالح.");
        if (api->code().contains(QLatin1String("PARTNER_EXISTS")))
            return l10n::tr("Deze vennoot staat al in de lijst.", "This partner is already listed.",
                            "هذا الشريك مدرج بالفعل.");
    }
    return printedError(e);
}

} // namespace partners

// Keeps api as a reference, so it must outlive the page. addButton_ is made only with edit rights
// and stays null otherwise, which is why retext() tests it.
PartnersPage::PartnersPage(Api& api, QString organizationId, bool canEdit, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), organizationId_(std::move(organizationId)), canEdit_(canEdit) {
    setObjectName(QStringLiteral("partnersPage"));
    QVBoxLayout* column = this->column(760);
    column->addWidget(loadingBar());
    column->addWidget(errorLine());
    if (canEdit_) {
        addButton_ = primaryButton(this, QStringLiteral("addPartner"));
        addButton_->setIcon(icons::icon(QStringLiteral("person-add"), Qt::white, 18));
        connect(addButton_, &QPushButton::clicked, this, [this] { (void)edit(); });
        addAction(addButton_);
    }
    enableRefresh();
    ready();
}

PartnersPage::~PartnersPage() = default;

// The collection's path: load() reads it, a new partner is posted to it, and edit() appends an id
// to it for a change.
QString PartnersPage::root() const {
    return Api::organizationPath(organizationId_) + QStringLiteral("/partners");
}

Task<> PartnersPage::load(Guard alive) {
    if (organizationId_.isEmpty())
        co_return;
    try {
        const Json answer = co_await api_.request(root());
        const Json& list = json::member(answer, "partners");
        if (!answer.is_object() || !list.is_array())
            throw json::formatError();
        // Checked up front because partnerCard() calls contains() and at() on each entry, which
        // need an object.
        for (const Json& p : list)
            if (!p.is_object())
                throw json::formatError();
        // Read in full before anything changes: a bad answer leaves the page as it was.
        const Json& profit = json::member(answer, "profitYearCents");
        // The cents are held as text whichever of the two forms arrived, and render() hands that
        // text to main::euro. A value of another type, null included, leaves the optional empty,
        // and the profit card is left out.
        std::optional<QString> profitText;
        if (profit.is_string())
            profitText = QString::fromStdString(profit.get<std::string>());
        else if (profit.is_number_integer())
            profitText = QString::number(profit.get<std::int64_t>());
        partners_ = list;
        // Only a JSON true counts as complete; "true" as a string or a 1 would still bring up the
        // warning in render().
        sharesComplete_ = json::member(answer, "sharesComplete") == Json(true);
        profitYearCents_ = profitText;
        year_ = json::display(json::member(answer, "year"));
        loaded_ = true;
    } catch (const Abandoned&) {
        throw;
    } catch (const std::exception&) {
        // The page may have gone during the request, so the guard is asked before a member is
        // written. loaded_ is set after a failure too, which takes render() past its spinner; the
        // data members keep their earlier values and the rethrow passes the error on.
        alive.check();
        loaded_ = true;
        throw;
    }
}

void PartnersPage::retext() {
    setTitle(l10n::tr("Vennoten", "Partners", "الشركاء"));
    if (addButton_) {
        addButton_->setText(l10n::tr("Vennoot", "Partner", "شريك"));
        addButton_->setToolTip(l10n::tr("Vennoot toevoegen", "Add partner", "إضافة شريك"));
    }
}

// Builds the content anew each time, so the widget that has the focus does not carry over. Its
// object name is noted before freshContent() and looked up again at the end, which works because
// the names are the same from one build to the next.
void PartnersPage::render() {
    QWidget* focused = focusWidget();
    const QString focusName =
        focused && content() && content()->isAncestorOf(focused) ? focused->objectName() : QString();
    QVBoxLayout* layout = freshContent();
    layout->setSpacing(10);
    if (!loaded_) {
        auto* spinner = new Spinner(content(), 32);
        spinner->setObjectName(QStringLiteral("loading"));
        layout->addWidget(spinner, 0, Qt::AlignHCenter);
        layout->addStretch(1);
        return;
    }
    QLabel* intro = textLabel(content(), QStringLiteral("muted"), QStringLiteral("intro"));
    intro->setText(
        l10n::tr("Wat een vennoot opneemt is een privéopname, geen loon. Elke vennoot heeft een eigen "
                 "kapitaal- en privérekening.",
                 "What a partner takes out is a private withdrawal, not wages. Each partner has an "
                 "own capital and private account.",
                 "ما يسحبه الشريك سحب شخصي وليس راتباً. لكل شريك حساب رأس مال وحساب شخصي خاص به."));
    layout->addWidget(intro);
    if (profitYearCents_) {
        auto* card = new Card(content());
        card->setObjectName(QStringLiteral("profitCard"));
        card->setProperty("role", QStringLiteral("tinted"));
        auto* row = new QHBoxLayout;
        QLabel* label = textLabel(card, {}, QStringLiteral("profitLabel"));
        // The year is isolated as left-to-right text so that its digits keep their place inside
        // the Arabic sentence.
        label->setText(l10n::tr("Winst ", "Profit ", "أرباح ") + main::isolateLtr(year_) +
                       l10n::tr(" tot nu toe (geboekt)", " so far (booked)", " حتى الآن (مسجلة)"));
        QLabel* amount =
            new QLabel(main::isolateLtr(main::euro(Json(profitYearCents_->toStdString()))), card);
        amount->setObjectName(QStringLiteral("profitAmount"));
        QFont bold = amount->font();
        bold.setBold(true);
        amount->setFont(bold);
        row->addWidget(label, 1);
        row->addWidget(amount);
        card->layout()->addLayout(row);
        layout->addWidget(card);
    }
    if (!sharesComplete_) {
        QLabel* warn = textLabel(content(), QStringLiteral("warning"), QStringLiteral("sharesIncomplete"));
        warn->setText(
            l10n::tr("Vul de winstverdeling in (samen 100%) om te zien wat elke vennoot heeft verdiend.",
                     "Enter the profit shares (100% together) to see what each partner has earned.",
                     "أدخل حصص الأرباح (100% معاً) لترى ما كسبه كل شريك."));
        layout->addWidget(warn);
    }
    // One card per partner, made only for the partners near the view (a
    // partnership has a handful, but the list takes what the service sends).
    auto* list = new NearList(content());
    list->setObjectName(QStringLiteral("partnerList"));
    list->setSpacing(layout->spacing());
    // The lambda holds its own copy of the partners. Cards are made on demand, possibly after a
    // later load() has replaced partners_, and the index must still match the keys built from the
    // same data.
    list->setMake([this, partners = partners_](const QString& key, int index, QWidget* parent) -> QWidget* {
        return partnerCard(key, partners.at(std::size_t(index)), parent);
    });
    // Keys follow the position in the list, not the partner's id: three partners give partner-0,
    // partner-1 and partner-2. Each key becomes the object name of its card, which the focus
    // lookup below depends on.
    QList<QString> keys;
    keys.reserve(qsizetype(partners_.size()));
    for (std::size_t n = 0; n < partners_.size(); ++n)
        keys.append(QStringLiteral("partner-") + QString::number(n));
    list->setKeys(std::move(keys));
    layout->addWidget(list);
    layout->addStretch(1);
    // The focus goes back where it was (a partner's card is made for it).
    QWidget* again = focusName.isEmpty() ? nullptr
                     : focusName.startsWith(QLatin1String("partner-"))
                         ? list->reveal(focusName)
                         : content()->findChild<QWidget*>(focusName);
    if (again)
        again->setFocus();
}

// Builds one card from a partner's JSON. The share and the withdrawn amount are shown in every
// case; the profit share and the balance each get a line only when the service sent a value.
QWidget* PartnersPage::partnerCard(const QString& key, const Json& p, QWidget* parent) {
    auto* card = new CardButton(QStringLiteral("choice"), key, parent);
    QLabel* name = textLabel(card, QStringLiteral("heading"), QStringLiteral("partnerName"));
    name->setText(json::text(p, "full_name"));
    // The labels lie on top of the button; letting the mouse through them makes a click on the
    // text reach the card.
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    alignLeading(name);
    QStringList lines;
    lines << l10n::tr("Aandeel ", "Share ", "الحصة ") +
                 main::isolateLtr(partners::shareText(json::member(p, "share_bp")) + QLatin1Char('%'));
    // contains() has to come first, since at() throws on a missing key.
    if (p.contains("profitShareCents") && !p.at("profitShareCents").is_null())
        lines << l10n::tr("Winstaandeel ", "Profit share ", "حصة الأرباح ") +
                     main::isolateLtr(main::euro(p.at("profitShareCents")));
    lines << l10n::tr("Opgenomen ", "Withdrawn ", "المسحوب ") +
                 main::isolateLtr(main::euro(json::member(p, "drawingsCents")));
    if (p.contains("leftCents") && !p.at("leftCents").is_null())
        lines << l10n::tr("Saldo ", "Balance ", "الرصيد ") + main::isolateLtr(main::euro(p.at("leftCents")));
    QLabel* sub = textLabel(card, QStringLiteral("muted"), QStringLiteral("partnerLines"));
    sub->setText(lines.join(QLatin1Char('\n')));
    sub->setAttribute(Qt::WA_TransparentForMouseEvents);
    card->layout()->addWidget(name);
    card->layout()->addWidget(sub);
    card->setAccessibleName(name->text());
    // Without edit rights the card is disabled and out of the tab order, so it only shows its
    // text.
    card->setEnabled(canEdit_);
    card->setFocusPolicy(canEdit_ ? Qt::StrongFocus : Qt::NoFocus);
    // The handler keeps a copy of p, because the reference may not outlive this call's data. The
    // dialog then opens with the values this card was built from.
    if (canEdit_)
        connect(card, &QAbstractButton::clicked, this, [this, p] { (void)edit(p); });
    return card;
}

// One dialog serves both cases: a given partner fills the fields and is saved by PUT to its own
// path, and none means a POST to the collection. The coroutine waits in dialogs::run while the
// Save handler sends the request; the handler accepts the dialog only after success, so a refusal
// leaves the typed text in place.
Task<> PartnersPage::edit(std::optional<Json> partner) {
    if (!canEdit_)
        co_return;
    // Taken before the first wait, because the page can be destroyed while the dialog is open.
    const Guard alive(this);
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("partnerDialog"));
    dialog->setWindowTitle(partner ? l10n::tr("Vennoot wijzigen", "Edit partner", "تعديل الشريك")
                                   : l10n::tr("Vennoot toevoegen", "Add partner", "إضافة شريك"));
    auto* v = new QVBoxLayout(dialog);
    QLabel* title = textLabel(dialog, QStringLiteral("title"));
    title->setText(dialog->windowTitle());
    v->addWidget(title);
    // Each label above its field, and the fields as wide as the dialog: a
    // name or an account number is read whole.
    dialog->setMinimumWidth(440);
    // The caption's object name comes from the field's, as in partnerIban and partnerIbanLabel, so
    // a field must be named before it is passed here.
    const auto labelled = [dialog, v](QLineEdit* field, const QString& label) {
        auto* caption = textLabel(dialog, {}, field->objectName() + QStringLiteral("Label"));
        caption->setText(label);
        caption->setBuddy(field);
        field->setAccessibleName(label);
        v->addWidget(caption);
        v->addWidget(field);
    };
    auto* name = new QLineEdit(dialog);
    name->setObjectName(QStringLiteral("partnerName"));
    auto* iban = new QLineEdit(dialog);
    iban->setObjectName(QStringLiteral("partnerIban"));
    // An account number, like the share below, reads left to right in Arabic as well.
    iban->setLayoutDirection(Qt::LeftToRight);
    auto* share = new QLineEdit(dialog);
    share->setObjectName(QStringLiteral("partnerShare"));
    share->setLayoutDirection(Qt::LeftToRight);
    share->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    share->setMaximumWidth(160);
    if (partner) {
        name->setText(json::text(*partner, "full_name"));
        iban->setText(json::text(*partner, "iban"));
        // The same form as on the card, so 3333 is filled in as "33,33", and an untouched field
        // sends that text back as sharePercent.
        share->setText(partners::shareText(json::member(*partner, "share_bp")));
    }
    labelled(name, l10n::tr("Naam (zoals bij de KVK ingeschreven)", "Name (as registered at the KVK)",
                            "الاسم (كما هو مسجل في KVK)"));
    labelled(iban, l10n::tr("Privérekening (IBAN, optioneel)", "Private account (IBAN, optional)",
                            "الحساب الشخصي (IBAN، اختياري)"));
    labelled(share, l10n::tr("Winstaandeel %", "Profit share %", "حصة الأرباح %"));
    auto* shareError = new MessageLine(MessageLine::Kind::error, dialog);
    shareError->setObjectName(QStringLiteral("partnerShareError"));
    v->addWidget(shareError);
    // textEdited fires on typing and not on setText, so a refusal disappears once the user starts
    // to correct the share.
    connect(share, &QLineEdit::textEdited, shareError, [shareError] { shareError->clear(); });
    auto* error = new MessageLine(MessageLine::Kind::error, dialog);
    error->setObjectName(QStringLiteral("partnerError"));
    v->addWidget(error);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* cancel =
        buttons->addButton(l10n::tr("Annuleren", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole);
    QPushButton* save = buttons->addButton(l10n::tr("Opslaan", "Save", "حفظ"), QDialogButtonBox::AcceptRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    save->setObjectName(QStringLiteral("save"));
    save->setDefault(true);
    v->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Path, method and noId are worked out here and copied into the handler, which runs later, on
    // a click. A partner with an empty id would give a path ending in a bare slash, which the noId
    // test keeps from being sent.
    const QString path =
        partner ? root() + QLatin1Char('/') + Api::segment(json::display(json::member(*partner, "id")))
                : root();
    const QString method = partner ? QStringLiteral("PUT") : QStringLiteral("POST");
    const bool noId = partner && json::display(json::member(*partner, "id")).isEmpty();
    connect(save, &QPushButton::clicked, dialog,
            [this, dialog, name, iban, share, shareError, error, save, path, method, noId] {
                if (noId)
                    return; // a partner without an id cannot be changed
                // A share that is no percentage (more than 100, below 0, no
                // number) is refused on its field; one that reads goes as
                // typed. An empty one is the service's to judge.
                if (const QString typed = share->text().trimmed(); !typed.isEmpty()) {
                    const numbers::Reading reading = numbers::read(typed, partners::shareRules());
                    if (!reading.ok()) {
                        shareError->setMessage(reading.message);
                        share->setFocus();
                        return;
                    }
                }
                // A brace list of string-keyed pairs becomes a JSON object. An empty account
                // number is sent as an empty string, not left out.
                const Json body{{"fullName", name->text().trimmed().toStdString()},
                                {"iban", iban->text().trimmed().toStdString()},
                                {"sharePercent", share->text().trimmed().toStdString()}};
                ActionUi ui;
                // One request at a time: Save is off while it runs.
                ui.disable = {save};
                ui.error = [error](const QString& text) { error->setMessage(text); };
                ui.message = [](const std::exception& e) { return partners::saveFailureText(e); };
                // Only Save is off during the request, so the dialog can be cancelled meanwhile.
                // The pointer then becomes null once the dialog is deleted, and accept() is
                // skipped.
                QPointer<QDialog> open(dialog);
                error->clear();
                startAction(dialog, ui, [this, open, body, path, method](Guard) -> Task<> {
                    co_await api_.request(path, method, body);
                    if (open)
                        open->accept();
                });
            });
    co_await dialogs::run(dialog);
    // The dialog deletes itself once closed.
    if (!alive.ok())
        co_return;
    co_await reload();
}

} // namespace kwantel
