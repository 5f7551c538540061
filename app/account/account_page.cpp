/*
 * Shows the signed-in user's details, the current business and the security state in three cards,
 * and saves what the user changes. load() fetches the records, fill() copies them into the input
 * fields, and render() sets visibility, permissions and the texts that depend on data. The Ui
 * struct holds the widgets plus marks for unsaved typing, which fill() respects, so a reload never
 * overwrites text the user has not saved. The three saving actions go through run(), which
 * performs the request, clears the marks of the sent fields, reloads and only then reports,
 * because the message may depend on what came back.
 */
#include "account/account_page.h"

#include "core/address_field.h"
#include "core/api.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/navigation.h"
#include "core/security_setup.h"
#include "core/widgets.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace kwantel {

namespace account {

// Only the Dutch prefix is rewritten: "+31612345678" loses its first three characters and gets a
// "0", giving "0612345678". A number with another country code comes back unchanged, and a value
// that is not a string gives an empty text.
QString localPhone(const Json& phone) {
    if (!phone.is_string())
        return {};
    const QString p = QString::fromStdString(phone.get<std::string>());
    return p.startsWith(QLatin1String("+31")) ? QStringLiteral("0") + p.mid(3) : p;
}

bool isPhoneNumber(const QString& text) {
    // Digits with the usual marks between them ("06 12345678", "+31 6-1234
    // 5678", "(020) 123 4567"): eight to fifteen digits.
    QString digits = text.trimmed();
    // One "+" is taken off, and only at the very start, which is why the text is trimmed first. A
    // "+" anywhere else survives to the final match and fails it, so "(+31) 6 12345678" is
    // refused.
    if (digits.startsWith(QLatin1Char('+')))
        digits.remove(0, 1);
    static const QRegularExpression marks(QStringLiteral("[ .()/-]"));
    digits.remove(marks);
    // Counted after the marks are gone: "+31 6-1234 5678" becomes "31612345678", eleven digits,
    // and passes, while "06 1234" leaves six and fails. Letters and other signs are not removed,
    // so they fail the match as well.
    static const QRegularExpression shape(QStringLiteral("^[0-9]{8,15}$"));
    return shape.match(digits).hasMatch();
}

// Codes are compared exactly, capitals included. An unknown code is shown as it is rather than
// hidden, so a form that has no translation here still appears on the page.
QString legalFormLabel(const Json& code) {
    if (!code.is_string())
        return QStringLiteral("—");
    const QString c = QString::fromStdString(code.get<std::string>());
    if (c == QLatin1String("EENMANSZAAK"))
        return l10n::tr("Eenmanszaak", "Sole proprietorship", "مؤسسة فردية");
    if (c == QLatin1String("VOF"))
        return l10n::tr("Vennootschap onder firma (vof)", "General partnership (vof)", "شركة تضامن (vof)");
    return c;
}

} // namespace account

namespace {

// Reads a member as text, with an empty result for a value that is not a string. Callers therefore
// treat "no value" and "empty value" alike, for instance when they ask whether a number is stored.
QString fieldText(const Json& object, const char* key) {
    const Json& v = json::member(object, key);
    return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString();
}

// Said on a number's field when the user emptied it and the reload shows the
// stored number again: an emptied field is not sent, so nothing is removed.
QString notRemovedText() {
    return l10n::tr("Dit nummer is niet verwijderd: een leeg veld laat het bewaarde nummer staan.",
                    "This number was not removed: an empty field keeps the stored number.",
                    "لم يُحذف هذا الرقم: الحقل الفارغ يُبقي الرقم المحفوظ.");
}

// A section card with its heading.
Card* section(QWidget* parent, const QString& name, QLabel** heading) {
    auto* card = new Card(parent);
    card->setObjectName(name);
    *heading = textLabel(card, QStringLiteral("title"));
    card->layout()->addWidget(*heading);
    return card;
}

} // namespace

// The plain pointers are widgets owned by their Qt parents, so nothing here deletes them. The two
// address controls are the exception: placeAddressFields() deletes and recreates them, hence
// QPointer, which turns null when its object goes. Their text is kept beside them as a string, so
// it outlives each control.
struct AccountPage::Ui {
    QWidget* sections = nullptr;
    Card* personal = nullptr;
    QLabel* personalHeading = nullptr;
    QLabel* email = nullptr;
    QLabel* emailState = nullptr;
    QPushButton* change = nullptr;
    QLabel* firstLabel = nullptr;
    QLabel* lastLabel = nullptr;
    QLabel* phoneLabel = nullptr;
    QLineEdit* firstName = nullptr;
    QLineEdit* lastName = nullptr;
    QLineEdit* phone = nullptr;
    MessageLine* firstNameError = nullptr;
    MessageLine* lastNameError = nullptr;
    MessageLine* phoneError = nullptr;
    QVBoxLayout* homeSlot = nullptr;
    QPointer<AddressField> home;
    QString homeAddress; // the home-address controller
    QPushButton* save = nullptr;

    Card* business = nullptr;
    QLabel* businessHeading = nullptr;
    QLabel* nameLabel = nullptr;
    QLineEdit* businessName = nullptr;
    MessageLine* businessNameError = nullptr;
    QLabel* nameNote = nullptr;
    QLabel* legalFormCaption = nullptr;
    QLabel* legalForm = nullptr;
    QLabel* kvkLabel = nullptr;
    QLineEdit* kvk = nullptr;
    MessageLine* kvkError = nullptr;
    QLabel* kvkNote = nullptr;
    QVBoxLayout* bizSlot = nullptr;
    QPointer<AddressField> bizField;
    QLabel* bizAddressLabel = nullptr;
    QLineEdit* bizAddressReadOnly = nullptr;
    QString bizAddress; // the business-address controller
    QPushButton* saveBusiness = nullptr;
    QLabel* ownerOnly = nullptr;

    Card* security = nullptr;
    QLabel* securityHeading = nullptr;
    QLabel* securityText = nullptr;
    QPushButton* securityButton = nullptr;

    Spinner* spinner = nullptr;
    // Fields the user has typed in since they were last filled from the service.
    QSet<QObject*> edited;
    // The address controls are replaced on every load, so a pointer in the edited set would not
    // last; a flag for each address does that job instead.
    bool homeEdited = false;
    bool bizEdited = false;
};

AccountPage::AccountPage(Api& api, Json organization, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), organization_(std::move(organization)),
      ui_(std::make_unique<Ui>()) {
    setObjectName(QStringLiteral("accountPage"));
    Ui& ui = *ui_;
    QVBoxLayout* column = this->column(720);
    column->addWidget(loadingBar());
    ui.spinner = new Spinner(this, 32);
    ui.spinner->setObjectName(QStringLiteral("loading"));
    column->addWidget(ui.spinner, 0, Qt::AlignHCenter);
    column->addWidget(errorLine());
    ui.sections = new QWidget(this);
    auto* sections = new QVBoxLayout(ui.sections);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(14);
    column->addWidget(ui.sections);
    column->addStretch(1);

    // Makes an input field that records itself as edited. textEdited is sent for the user's typing
    // and not for setText(), so filling the fields from a loaded record does not mark them as
    // unsaved.
    const auto lineEdit = [this](QWidget* parent, const QString& name) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(name);
        connect(e, &QLineEdit::textEdited, this, [this, e] { ui_->edited.insert(e); });
        return e;
    };
    // The message of a field that is refused, under it; it goes as the
    // field is typed in.
    const auto fieldError = [](QLineEdit* field) {
        auto* line = new MessageLine(MessageLine::Kind::error, field->parentWidget());
        line->setObjectName(field->objectName() + QStringLiteral("Error"));
        QObject::connect(field, &QLineEdit::textEdited, line, [line] { line->clear(); });
        return line;
    };

    // Personal details.
    ui.personal = section(ui.sections, QStringLiteral("personalSection"), &ui.personalHeading);
    auto* mailRow = new QHBoxLayout;
    auto* mailIcon = new QLabel(ui.personal);
    mailIcon->setPixmap(icons::icon(QStringLiteral("mail"), palette().color(QPalette::Text), 20).pixmap(20));
    auto* mailTexts = new QVBoxLayout;
    ui.email = textLabel(ui.personal, {}, QStringLiteral("email"));
    // An address is written left to right in Arabic too, so the direction is fixed here, and
    // alignLeading() sees to the side on which it stands.
    ui.email->setLayoutDirection(Qt::LeftToRight);
    ui.email->setTextInteractionFlags(Qt::TextSelectableByMouse);
    alignLeading(ui.email);
    ui.emailState = textLabel(ui.personal, {}, QStringLiteral("emailState"));
    mailTexts->addWidget(ui.email);
    mailTexts->addWidget(ui.emailState);
    ui.change = new QPushButton(ui.personal);
    ui.change->setObjectName(QStringLiteral("changeEmail"));
    // The result is dropped because the click has no use for it; the user learns the outcome from
    // the messages that the action itself shows.
    connect(ui.change, &QPushButton::clicked, this, [this] { (void)changeEmail(); });
    mailRow->addWidget(mailIcon, 0, Qt::AlignTop);
    mailRow->addLayout(mailTexts, 1);
    mailRow->addWidget(ui.change, 0, Qt::AlignTop);
    ui.personal->layout()->addLayout(mailRow);
    auto* names = new QGridLayout;
    ui.firstLabel = new QLabel(ui.personal);
    ui.lastLabel = new QLabel(ui.personal);
    ui.firstName = lineEdit(ui.personal, QStringLiteral("firstName"));
    ui.lastName = lineEdit(ui.personal, QStringLiteral("lastName"));
    ui.firstLabel->setBuddy(ui.firstName);
    ui.lastLabel->setBuddy(ui.lastName);
    names->addWidget(ui.firstLabel, 0, 0);
    names->addWidget(ui.lastLabel, 0, 1);
    names->addWidget(ui.firstName, 1, 0);
    names->addWidget(ui.lastName, 1, 1);
    ui.firstNameError = fieldError(ui.firstName);
    ui.lastNameError = fieldError(ui.lastName);
    names->addWidget(ui.firstNameError, 2, 0);
    names->addWidget(ui.lastNameError, 2, 1);
    ui.personal->layout()->addLayout(names);
    ui.phoneLabel = new QLabel(ui.personal);
    ui.phone = lineEdit(ui.personal, QStringLiteral("phone"));
    ui.phone->setPlaceholderText(QStringLiteral("06 12345678"));
    ui.phone->setLayoutDirection(Qt::LeftToRight);
    ui.phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    ui.phoneLabel->setBuddy(ui.phone);
    ui.personal->layout()->addWidget(ui.phoneLabel);
    ui.personal->layout()->addWidget(ui.phone);
    ui.phoneError = fieldError(ui.phone);
    ui.personal->layout()->addWidget(ui.phoneError);
    // Holds the place between the phone number and the save button. The address control comes only
    // after a load, and adding it to the card's own layout then would put it below the button.
    ui.homeSlot = new QVBoxLayout;
    ui.personal->layout()->addLayout(ui.homeSlot);
    ui.save = primaryButton(ui.personal, QStringLiteral("savePersonal"));
    connect(ui.save, &QPushButton::clicked, this, [this] { (void)savePersonal(); });
    ui.personal->layout()->addWidget(ui.save, 0, Qt::AlignLeading);
    sections->addWidget(ui.personal);

    // My business.
    ui.business = section(ui.sections, QStringLiteral("businessSection"), &ui.businessHeading);
    ui.nameLabel = new QLabel(ui.business);
    ui.businessName = lineEdit(ui.business, QStringLiteral("businessName"));
    ui.nameLabel->setBuddy(ui.businessName);
    ui.nameNote = textLabel(ui.business, QStringLiteral("muted"), QStringLiteral("nameNote"));
    auto* formRow = new QHBoxLayout;
    ui.legalFormCaption = new QLabel(ui.business);
    ui.legalForm = textLabel(ui.business, {}, QStringLiteral("legalForm"));
    formRow->addWidget(ui.legalFormCaption);
    formRow->addWidget(ui.legalForm, 1);
    ui.kvkLabel = new QLabel(ui.business);
    ui.kvk = lineEdit(ui.business, QStringLiteral("kvkNumber"));
    ui.kvk->setLayoutDirection(Qt::LeftToRight);
    ui.kvk->setInputMethodHints(Qt::ImhDigitsOnly);
    ui.kvkLabel->setBuddy(ui.kvk);
    ui.kvkNote = textLabel(ui.business, QStringLiteral("muted"), QStringLiteral("kvkNote"));
    ui.kvkError = fieldError(ui.kvk);
    ui.bizSlot = new QVBoxLayout;
    ui.bizAddressLabel = new QLabel(ui.business);
    // Made without the lineEdit helper on purpose: it is never typed in, so it has no place among
    // the edited fields.
    ui.bizAddressReadOnly = new QLineEdit(ui.business);
    ui.bizAddressReadOnly->setObjectName(QStringLiteral("businessAddressReadOnly"));
    ui.bizAddressReadOnly->setReadOnly(true);
    ui.bizAddressReadOnly->setLayoutDirection(Qt::LeftToRight);
    // The address reads left to right, on the interface's side.
    l10n::live(ui.bizAddressReadOnly, [field = ui.bizAddressReadOnly] {
        // The field's own direction is fixed to left to right, so a leading alignment would stay
        // on the left in Arabic too. The side is therefore chosen from the interface's direction,
        // and AlignAbsolute tells Qt not to mirror that choice.
        field->setAlignment(Qt::AlignAbsolute | (l10n::rightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
    });
    ui.saveBusiness = primaryButton(ui.business, QStringLiteral("saveBusiness"));
    connect(ui.saveBusiness, &QPushButton::clicked, this, [this] { (void)saveBusiness(); });
    ui.ownerOnly = textLabel(ui.business, QStringLiteral("muted"), QStringLiteral("ownerOnly"));
    ui.businessNameError = fieldError(ui.businessName);
    // The order of these calls is the order on the page, whatever the order in which the widgets
    // were made. Each message line comes directly under its field, and the editable address takes
    // the same place as its read-only counterpart.
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui.nameLabel, ui.businessName, ui.businessNameError, ui.nameNote})
        ui.business->layout()->addWidget(w);
    ui.business->layout()->addLayout(formRow);
    for (QWidget* w : std::initializer_list<QWidget*>{ui.kvkLabel, ui.kvk, ui.kvkError, ui.kvkNote})
        ui.business->layout()->addWidget(w);
    ui.business->layout()->addLayout(ui.bizSlot);
    ui.business->layout()->addWidget(ui.bizAddressLabel);
    ui.business->layout()->addWidget(ui.bizAddressReadOnly);
    ui.business->layout()->addWidget(ui.saveBusiness, 0, Qt::AlignLeading);
    ui.business->layout()->addWidget(ui.ownerOnly);
    sections->addWidget(ui.business);

    // Security.
    ui.security = section(ui.sections, QStringLiteral("securitySection"), &ui.securityHeading);
    ui.securityText = textLabel(ui.security);
    ui.securityButton = new QPushButton(ui.security);
    ui.securityButton->setObjectName(QStringLiteral("securityButton"));
    // The coroutine gets the page as a parameter and captures nothing. Parameters are copied into
    // the coroutine's frame, while captures live in the lambda object, which is a temporary here
    // and gone once the coroutine is suspended.
    connect(ui.securityButton, &QPushButton::clicked, this, [this] {
        // The page loads again when the set-up closes; what the user typed
        // here and did not save stays.
        [](AccountPage* self) -> Task<> {
            // The page can be destroyed while the set-up is open, so the guard is asked before the
            // page is touched again.
            const Guard alive(self);
            co_await bindTo(alive);
            co_await openSecuritySetup(self, self->api_, false);
            if (alive.ok())
                co_await self->reload();
        }(this);
    });
    ui.security->layout()->addWidget(ui.securityText);
    ui.security->layout()->addWidget(ui.securityButton, 0, Qt::AlignLeading);
    sections->addWidget(ui.security);

    // A refresh runs load() again, and the typed text survives it through the edited set and the
    // two address flags.
    enableRefresh();
    // Typed and not yet saved: going back asks first.
    setHoldsInput([this] { return !ui_->edited.isEmpty() || ui_->homeEdited || ui_->bizEdited; });
    // Stays at the end: retext() and render() use the widgets without testing for null, so
    // whatever leads to them must come after the last widget is made.
    ready();
}

// Defined here because Ui is complete only in this file; a unique_ptr needs the complete type to
// delete its object.
AccountPage::~AccountPage() = default;

// A record without an id, such as the empty one for the office, has no business. A demo
// organisation has none either, but only a JSON true counts as demo; with another value or none
// the business is still loaded.
bool AccountPage::hasBusiness() const {
    return !json::display(json::member(organization_, "id")).isEmpty() &&
           json::member(organization_, "is_demo") != Json(true);
}

QString AccountPage::orgPath() const {
    return Api::organizationPath(json::display(json::member(organization_, "id")));
}

// Both answers are fetched and checked before a member is changed. If the second request fails,
// the exception leaves the earlier profile_ and business_ together as they were, and no new
// profile stands beside an old business.
Task<> AccountPage::load(Guard) {
    const Json profile = co_await api_.request(QStringLiteral("/auth/profile"));
    if (!profile.is_object())
        throw json::formatError();
    // Stays empty when there is no business, and that emptiness is what makes render() hide the
    // whole card.
    std::optional<Json> business;
    if (hasBusiness()) {
        Json answer = co_await api_.request(orgPath() + QStringLiteral("/business-profile"));
        if (!answer.is_object())
            throw json::formatError();
        business = std::move(answer);
    }
    // Raised before fill(), because placeAddressFields() puts the number in the names of the new
    // controls: the first successful load gives "home-1".
    ++reloads_;
    profile_ = profile;
    business_ = std::move(business);
    fill();
}

// Requires a loaded profile_, which it reads without a test; load() sets it just before the call.
// The business part is skipped when there is none.
void AccountPage::fill() {
    Ui& ui = *ui_;
    const Json& p = json::member(*profile_, "profile");
    // Text typed and not yet saved is kept.
    const auto put = [&ui](QLineEdit* e, const QString& text) {
        // A field the user has typed in keeps its text until run() takes it out of the edited set
        // after a successful request.
        if (!ui.edited.contains(e))
            e->setText(text);
    };
    put(ui.firstName, fieldText(p, "firstName"));
    put(ui.lastName, fieldText(p, "lastName"));
    put(ui.phone, account::localPhone(json::member(p, "phone")));
    if (!ui.homeEdited)
        ui.homeAddress = fieldText(p, "homeAddress");
    if (business_) {
        put(ui.businessName, fieldText(*business_, "name"));
        put(ui.kvk, fieldText(*business_, "kvkNumber"));
        if (!ui.bizEdited)
            ui.bizAddress = fieldText(*business_, "address");
    }
    placeAddressFields();
}

// Called after each load and again by retext(), since the label of an address control is fixed
// when it is made. The text comes from Ui and not from the old control, so an address that was
// changed but not saved appears again in the new one.
void AccountPage::placeAddressFields() {
    Ui& ui = *ui_;
    // New controls after every load, showing the address as it now stands.
    delete ui.home.data();
    ui.home = new AddressField(
        api_.network(), l10n::tr("Woonadres", "Home address", "عنوان السكن"), ui.homeAddress,
        [this](const std::optional<QString>& value) {
            // The control reports no address as an empty optional, which is kept as an empty text.
            // Setting the flag stops the next fill() from replacing the user's choice with the
            // stored address.
            ui_->homeAddress = value.value_or(QString());
            ui_->homeEdited = true;
        },
        ui.personal);
    ui.home->setObjectName(QStringLiteral("home-") + QString::number(reloads_));
    ui.homeSlot->addWidget(ui.home);
    // Deleted before the permission is looked at, so the editor also disappears when a reload no
    // longer grants canEdit. On the first load the pointer is null and the delete does nothing.
    delete ui.bizField.data();
    if (business_ && json::flag(*business_, "canEdit")) {
        ui.bizField = new AddressField(
            api_.network(),
            l10n::tr("Bedrijfsadres (werkplek)", "Business address (workplace)", "عنوان العمل (مكان العمل)"),
            ui.bizAddress,
            [this](const std::optional<QString>& value) {
                ui_->bizAddress = value.value_or(QString());
                ui_->bizEdited = true;
            },
            ui.business);
        ui.bizField->setObjectName(QStringLiteral("biz-") + QString::number(reloads_));
        ui.bizSlot->addWidget(ui.bizField);
    }
}

// Sets the texts that do not depend on loaded data; those that do, such as the state of the email
// address, are set in render(). Before the first load there are no address controls, and none are
// made here.
void AccountPage::retext() {
    Ui& ui = *ui_;
    setTitle(l10n::tr("Mijn account", "My account", "حسابي"));
    ui.personalHeading->setText(l10n::tr("Persoonlijke gegevens", "Personal details", "البيانات الشخصية"));
    ui.change->setText(l10n::tr("Wijzigen", "Change", "تغيير"));
    ui.firstLabel->setText(l10n::tr("Voornaam", "First name", "الاسم الأول"));
    ui.lastLabel->setText(l10n::tr("Achternaam", "Last name", "اسم العائلة"));
    ui.phoneLabel->setText(l10n::tr("Mobiel nummer", "Mobile number", "رقم الجوال"));
    ui.save->setText(l10n::tr("Opslaan", "Save", "حفظ"));
    ui.businessHeading->setText(l10n::tr("Mijn bedrijf", "My business", "عملي"));
    ui.nameLabel->setText(l10n::tr("Bedrijfsnaam", "Business name", "اسم العمل"));
    ui.legalFormCaption->setText(l10n::tr("Rechtsvorm", "Legal form", "الشكل القانوني"));
    ui.kvkLabel->setText(l10n::tr("KVK-nummer", "KVK number", "رقم KVK"));
    ui.bizAddressLabel->setText(
        l10n::tr("Bedrijfsadres (werkplek)", "Business address (workplace)", "عنوان العمل (مكان العمل)"));
    ui.saveBusiness->setText(
        l10n::tr("Bedrijfsgegevens opslaan", "Save business details", "حفظ بيانات العمل"));
    ui.ownerOnly->setText(l10n::tr("Alleen de eigenaar kan deze gegevens wijzigen.",
                                   "Only the owner can change these details.",
                                   "يمكن للمالك فقط تغيير هذه البيانات."));
    ui.securityHeading->setText(l10n::tr("Beveiliging", "Security", "الأمان"));
    ui.securityText->setText(
        l10n::tr("Face ID, vingerafdruk of een codes-app geven uw account extra bescherming.",
                 "Face ID, fingerprint or a codes app give your account extra protection.",
                 "يمنح Face ID أو البصمة أو تطبيق الرموز حسابك حماية إضافية."));
    // The address controls carry their label from their creation.
    if (profile_)
        placeAddressFields();
}

void AccountPage::render() {
    Ui& ui = *ui_;
    // An error counts as something to show. When the first load fails, the spinner goes and the
    // cards appear with empty fields, so the page does not seem to be loading for ever.
    const bool shown = profile_.has_value() || !errorLine()->text().isEmpty();
    ui.spinner->setVisible(!shown);
    ui.sections->setVisible(shown);
    const bool idle = !busy();
    // An empty object stands in until a profile is loaded, so the lines below need no test of
    // their own.
    const Json profile = profile_.value_or(Json::object());
    ui.email->setText(fieldText(profile, "email"));
    const bool verified = json::member(profile, "emailVerified") == Json(true);
    ui.emailState->setText(verified ? l10n::tr("Bevestigd", "Confirmed", "مؤكد")
                                    : l10n::tr("Nog niet bevestigd", "Not confirmed yet", "لم يُؤكد بعد"));
    ui.emailState->setProperty("role", verified ? QStringLiteral("success") : QStringLiteral("warning"));
    // A style sheet does not look again by itself when a dynamic property changes, so the label is
    // polished anew to take the look of its role.
    CardButton::repolish(ui.emailState);
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui.firstName, ui.lastName, ui.phone, ui.change, ui.save})
        w->setEnabled(idle);

    ui.business->setVisible(business_.has_value());
    if (business_) {
        // Two separate permissions: canEditIdentity covers the name and the KVK number, canEdit
        // covers the address and the save button. A user may thus save an address while the name
        // stays read-only.
        const bool identity = json::flag(*business_, "canEditIdentity");
        const bool canEdit = json::flag(*business_, "canEdit");
        // Read-only and not disabled, so the text can still be selected and copied. Disabling is
        // kept for the time an action is running.
        ui.businessName->setReadOnly(!identity);
        ui.businessName->setEnabled(idle);
        ui.nameNote->setText(
            l10n::tr("Volgt de KVK-inschrijving", "Follows the KVK registration", "يتبع تسجيل KVK"));
        ui.nameNote->setVisible(!identity);
        ui.legalForm->setText(account::legalFormLabel(json::member(*business_, "legalForm")));
        ui.kvk->setReadOnly(!identity);
        ui.kvk->setEnabled(idle);
        ui.kvkNote->setText(identity
                                ? l10n::tr("We controleren een nieuw nummer bij de KVK",
                                           "We check a new number with KVK", "نتحقق من الرقم الجديد لدى KVK")
                                : l10n::tr("Geverifieerd", "Verified", "تم التحقق"));
        // The read-only address and its label are the counterpart of the editor from
        // placeAddressFields(): both follow canEdit, so one of the two is shown and not both.
        ui.bizAddressLabel->setVisible(!canEdit);
        ui.bizAddressReadOnly->setVisible(!canEdit);
        ui.bizAddressReadOnly->setText(fieldText(*business_, "address"));
        ui.saveBusiness->setVisible(canEdit);
        ui.saveBusiness->setEnabled(idle);
        ui.ownerOnly->setVisible(!canEdit);
    }
    // A missing member or a value other than a JSON true counts as not strong, and the button then
    // offers to turn security on.
    const bool strong = json::member(json::member(profile, "security"), "strong") == Json(true);
    ui.securityButton->setText(strong
                                   ? l10n::tr("Beveiliging beheren", "Manage security", "إدارة الأمان")
                                   : l10n::tr("Beveiliging aanzetten", "Turn on security", "تفعيل الأمان"));
    ui.securityButton->setIcon(icons::icon(strong ? QStringLiteral("verified") : QStringLiteral("shield"),
                                           palette().color(QPalette::ButtonText), 18));
}

Task<bool> AccountPage::run(std::function<Task<>(Guard)> action, Outcome outcome, QList<QLineEdit*> saved) {
    if (busy())
        co_return false;
    // The steps depend on each other. If the action throws, the rest is skipped: the fields stay
    // marked as edited, the typed text is kept and no success is reported.
    auto body = [this, action, outcome, saved](Guard alive) -> Task<> {
        co_await action(alive);
        // What was sent is no longer the user's unsaved text.
        for (QLineEdit* e : saved)
            ui_->edited.remove(e);
        // The marks have to be gone before this call, otherwise fill() would keep the typed text.
        // Now it shows what came back: a phone number sent as "+31612345678" and stored that way
        // appears as "0612345678".
        co_await reload();
        // Worked out after the reload: what the page shows now is what the
        // service keeps.
        say(this, outcome());
    };
    // The buttons that start a saving action, handed to act() as guarded pointers, so that a
    // widget destroyed in the meantime reads as null.
    QList<QPointer<QWidget>> disable;
    disable << ui_->change << ui_->save << ui_->saveBusiness;
    co_return co_await act(std::move(body), std::move(disable));
}

AccountPage::Outcome AccountPage::emptiedNumberOutcome(bool emptied, std::function<bool()> back,
                                                       MessageLine* field, l10n::Text notRemoved,
                                                       l10n::Text saved) {
    // The result is called by run() after the reload, and only then does back() look at the data.
    // With a number emptied and found again, the field and the returned text both say so; with
    // nothing emptied, or the number really gone, the plain text is returned. The message line is
    // held weakly because it may be gone by then.
    return [emptied, back = std::move(back), field = QPointer<MessageLine>(field), notRemoved,
            saved]() -> std::function<QString()> {
        if (!emptied || !back())
            return saved;
        if (field)
            field->setMessage(std::function<QString()>(notRemovedText));
        return notRemoved;
    };
}

// Checks the input at once and hands over to run(); it is no coroutine itself. That is why each
// early exit calls a small coroutine that yields false: the caller expects a Task and not a bare
// value.
Task<bool> AccountPage::savePersonal() {
    Ui& ui = *ui_;
    if (busy())
        return []() -> Task<bool> { co_return false; }();
    // Refused on their fields before anything is sent: a name cannot be
    // taken away, and a phone number must be one.
    const Json loaded = profile_.value_or(Json::object());
    // Refers into the local copy above, which must keep its name: value_or() returns a temporary,
    // and a reference into that would dangle after the statement.
    const Json& stored = json::member(loaded, "profile");
    bool refused = false;
    // Every refused field gets its message, but only the first takes the focus. With both names
    // emptied, two messages appear and the cursor stands in the first name.
    const auto refuse = [&refused](QLineEdit* field, MessageLine* line, const QString& message) {
        line->setMessage(message);
        if (!refused)
            field->setFocus();
        refused = true;
    };
    // An empty name is refused only when one is stored. A user who never gave a name can still
    // save the other details, and the name is then simply not sent.
    if (ui.firstName->text().trimmed().isEmpty() && !fieldText(stored, "firstName").isEmpty())
        refuse(ui.firstName, ui.firstNameError,
               l10n::tr("Vul uw voornaam in.", "Enter your first name.", "أدخل اسمك الأول."));
    if (ui.lastName->text().trimmed().isEmpty() && !fieldText(stored, "lastName").isEmpty())
        refuse(ui.lastName, ui.lastNameError,
               l10n::tr("Vul uw achternaam in.", "Enter your last name.", "أدخل اسم عائلتك."));
    const QString phone = ui.phone->text().trimmed();
    ui.phoneError->clear(); // what an earlier save said of the number
    if (!phone.isEmpty() && !account::isPhoneNumber(phone))
        refuse(ui.phone, ui.phoneError,
               l10n::tr("Vul een telefoonnummer in, zoals %1.", "Enter a phone number such as %1.",
                        "أدخل رقم هاتف مثل %1.")
                   .arg(main::isolateLtr(QStringLiteral("06 12345678"))));
    if (refused)
        return []() -> Task<bool> { co_return false; }();
    Json body = Json::object();
    // Empty texts are left out of the body altogether, so the request cannot blank a stored value.
    // With the phone field empty, the body has no "phone" key.
    const auto put = [&body](const char* key, const QString& text) {
        if (!text.trimmed().isEmpty())
            body[key] = text.trimmed().toStdString();
    };
    put("firstName", ui.firstName->text());
    put("lastName", ui.lastName->text());
    // Goes out as it was typed, apart from the outer blanks: "06 12345678" is not turned back into
    // the "+31" form here.
    put("phone", phone);
    put("homeAddress", ui.homeAddress);
    // An emptied field is not sent, so a stored mobile number stays: what
    // the reload shows then is compared with what the user asked.
    const bool phoneEmptied = phone.isEmpty() && !fieldText(stored, "phone").isEmpty();
    // Takes the body by copy, because this function has returned by the time a suspended request
    // goes on. The flag is cleared only after the request succeeds; after a failure the chosen
    // address still counts as unsaved.
    auto action = [this, body](Guard) -> Task<> {
        co_await api_.request(QStringLiteral("/auth/profile"), QStringLiteral("POST"), body);
        ui_->homeEdited = false;
    };
    const l10n::Text notRemoved{
        "Het mobiele nummer is niet verwijderd: een leeg veld laat het bewaarde nummer "
        "staan. Uw andere gegevens zijn opgeslagen.",
        "The mobile number was not removed: an empty field keeps the stored number. "
        "Your other details are saved.",
        "لم يُحذف رقم الجوال: الحقل الفارغ يُبقي الرقم المحفوظ. تم حفظ بياناتك الأخرى."};
    const l10n::Text saved{"Uw gegevens zijn opgeslagen.", "Your details are saved.", "تم حفظ بياناتك."};
    // Reads profile_ when it is called, which is after the reload, and not the record that was
    // loaded when the user pressed save.
    const auto phoneBack = [this] {
        return !fieldText(json::member(profile_.value_or(Json::object()), "profile"), "phone").isEmpty();
    };
    Outcome outcome = emptiedNumberOutcome(phoneEmptied, phoneBack, ui.phoneError, notRemoved, saved);
    // Lists only the input fields, since the home address has its own flag, cleared in the action.
    return run(std::move(action), std::move(outcome), {ui.firstName, ui.lastName, ui.phone});
}

Task<bool> AccountPage::saveBusiness() {
    Ui& ui = *ui_;
    // Without a loaded business there is nothing to compare with and no card on the page, so the
    // call ends with false.
    if (!business_)
        return []() -> Task<bool> { co_return false; }();
    const Json stored = *business_;
    const bool identity = json::flag(stored, "canEditIdentity");
    Json body = Json::object();
    const QString name = ui.businessName->text().trimmed();
    // Only asked of a user who may change the name. For others the field is read-only, and its
    // content is not sent at all.
    if (identity && name.isEmpty()) {
        ui.businessNameError->setMessage(
            l10n::tr("Vul de bedrijfsnaam in.", "Enter the business name.", "أدخل اسم العمل."));
        ui.businessName->setFocus();
        return []() -> Task<bool> { co_return false; }();
    }
    // The name goes along only when it differs from the stored one, so saving just an address does
    // not count as a change of name.
    if (identity && name != fieldText(stored, "name"))
        body["name"] = name.toStdString();
    if (!ui.bizAddress.trimmed().isEmpty())
        body["address"] = ui.bizAddress.trimmed().toStdString();
    QString kvk = ui.kvk->text();
    // Blanks inside the number go as well, so "1234 5678" equals a stored "12345678" and does not
    // start a new check.
    kvk.remove(QRegularExpression(QStringLiteral("\\s")));
    ui.kvkError->clear(); // what an earlier save said of the number
    // A check is requested only for a new number from a user who may change it. An unchanged or
    // emptied number skips the second request.
    const bool check = identity && !kvk.isEmpty() && kvk != fieldText(stored, "kvkNumber");
    // An emptied number is not sent either: the registered one stays.
    const bool kvkEmptied = identity && kvk.isEmpty() && !fieldText(stored, "kvkNumber").isEmpty();
    const QString path = orgPath();
    Json checkBody = Json::object();
    checkBody["kvkNumber"] = kvk.toStdString();
    // The details are saved first and the number is checked after that. If the check fails, its
    // exception skips the line that clears the flag as well as the rest of run(), so the fields
    // keep their marks and the user's text stays.
    auto action = [this, body, checkBody, check, path](Guard) -> Task<> {
        co_await api_.request(path + QStringLiteral("/business-profile"), QStringLiteral("POST"), body);
        if (check)
            co_await api_.request(path + QStringLiteral("/business-registry/check"), QStringLiteral("POST"),
                                  checkBody);
        ui_->bizEdited = false;
    };
    const l10n::Text notRemoved{
        "Het KVK-nummer is niet verwijderd: een leeg veld laat het geregistreerde nummer "
        "staan. De andere bedrijfsgegevens zijn opgeslagen.",
        "The KVK number was not removed: an empty field keeps the registered number. "
        "The other business details are saved.",
        "لم يُحذف رقم KVK: الحقل الفارغ يُبقي الرقم المسجل. تم حفظ بيانات العمل الأخرى."};
    const l10n::Text saved{"Bedrijfsgegevens opgeslagen.", "Business details saved.", "تم حفظ بيانات العمل."};
    // Tests business_ first, because it is optional and the reload has replaced it by the time
    // this is called.
    const auto kvkBack = [this] { return business_ && !fieldText(*business_, "kvkNumber").isEmpty(); };
    Outcome outcome = emptiedNumberOutcome(kvkEmptied, kvkBack, ui.kvkError, notRemoved, saved);
    return run(std::move(action), std::move(outcome), {ui.businessName, ui.kvk});
}

Task<bool> AccountPage::changeEmail() {
    if (busy())
        co_return false;
    // The dialog can stay open for a long time, and the page may be destroyed meanwhile; the guard
    // is asked before the page is used again.
    const Guard alive(this);
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("changeEmailDialog"));
    dialog->setWindowTitle(
        l10n::tr("E-mailadres wijzigen", "Change email address", "تغيير البريد الإلكتروني"));
    auto* v = new QVBoxLayout(dialog);
    QLabel* title = textLabel(dialog, QStringLiteral("title"));
    title->setText(dialog->windowTitle());
    v->addWidget(title);
    auto* field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("newEmail"));
    field->setPlaceholderText(l10n::tr("Nieuw e-mailadres", "New email address", "البريد الإلكتروني الجديد"));
    // The field has no label of its own, so the placeholder is repeated as the name that a screen
    // reader announces.
    field->setAccessibleName(field->placeholderText());
    field->setLayoutDirection(Qt::LeftToRight);
    field->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    v->addWidget(field);
    QLabel* note = textLabel(dialog, QStringLiteral("muted"));
    note->setText(
        l10n::tr("We sturen een bevestigingslink naar het nieuwe adres. Tot u erop tikt, blijft het oude "
                 "adres in gebruik.",
                 "We send a confirmation link to the new address. Until you tap it, the old address "
                 "stays in use.",
                 "نرسل رابط تأكيد إلى العنوان الجديد. حتى تنقر عليه، يبقى العنوان القديم مستخدماً."));
    v->addWidget(note);
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(l10n::tr("Annuleren", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("cancel"));
    QPushButton* send = buttons->addButton(l10n::tr("Link sturen", "Send link", "إرسال الرابط"),
                                           QDialogButtonBox::AcceptRole);
    send->setObjectName(QStringLiteral("sendLink"));
    // Makes Enter in the address field send the link, the same as pressing the button.
    send->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    v->addWidget(buttons);
    field->setFocus();
    // Read when the dialog is accepted: it deletes itself once closed.
    auto typed = std::make_shared<QString>();
    // The shared string belongs to this coroutine as well as to the connection, so the address can
    // still be read when the dialog and its field no longer exist.
    connect(dialog, &QDialog::accepted, dialog, [typed, field] { *typed = field->text().trimmed(); });
    const bool accepted = co_await dialogs::run(dialog);
    const QString address = *typed;
    // A cancelled dialog, a page that is gone or a text without "@" ends here with false, and no
    // request is made. The "@" is the only thing looked for in the address.
    if (!alive.ok() || !accepted || !address.contains(QLatin1Char('@')))
        co_return false;
    Json body = Json::object();
    body["email"] = address.toStdString();
    body["lang"] = l10n::currentName().toStdString();
    auto action = [this, body](Guard) -> Task<> {
        co_await api_.request(QStringLiteral("/auth/email/change"), QStringLiteral("POST"), body);
    };
    // Bound to names first: a lambda made inside a co_await expression is
    // freed twice by GCC 12.
    Outcome success = [address]() -> std::function<QString()> {
        // Two steps: the outer function is called once by run() after the reload, the inner one
        // builds the sentence whenever its text is wanted. The characters U+2068 and U+2069
        // isolate the address, so that in an Arabic sentence its left-to-right text does not
        // disturb the order of the words or the full stop.
        return [address] {
            return l10n::tr("Bevestigingslink gestuurd naar ", "Confirmation link sent to ",
                            "تم إرسال رابط التأكيد إلى ") +
                   QChar(0x2068) + address + QChar(0x2069) + QLatin1Char('.');
        };
    };
    std::function<Task<>(Guard)> request = std::move(action);
    // The list of fields is empty because nothing typed on the page itself was sent. Unsaved names
    // or numbers keep their marks and survive the reload that follows.
    co_return co_await run(std::move(request), std::move(success), QList<QLineEdit*>());
}

} // namespace kwantel
