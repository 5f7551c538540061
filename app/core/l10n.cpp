/*
 * Gives the interface texts in the language in force and has widgets refreshed when it changes.
 * The value lives in the one notifier behind appLanguage(): the text functions read it through
 * current() at the moment of the call and return a finished string, which does not change
 * afterwards. A text that must follow the language is therefore set inside a function handed to
 * live(). The language picker closes the circle: a chosen entry sets the value, the signal goes
 * out, and the picker's own live() function renews its tooltip and check marks.
 */
#include "core/l10n.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QWidgetAction>

#include <unordered_map>

namespace kwantel::l10n {

// The value is stored before the signal goes out, because the connected functions read it back
// through current(); the other way round they would write their texts in the old language. Setting
// the language already in force emits nothing.
void LanguageNotifier::set(AppLanguage language) {
    if (language == value_)
        return;
    value_ = language;
    Q_EMIT changed(language);
}

// Made on the first call and shared by every caller after it. The QObject belongs to the thread
// that makes that first call.
LanguageNotifier& appLanguage() {
    static LanguageNotifier notifier;
    return notifier;
}

AppLanguage current() {
    return appLanguage().value();
}

QString name(AppLanguage language) {
    switch (language) {
    case AppLanguage::en:
        return QStringLiteral("en");
    case AppLanguage::ar:
        return QStringLiteral("ar");
    // Dutch leaves by break instead of a default label, so a compiler can still warn about a
    // language without a case. A value outside the enum also ends as Dutch. Both tr() functions
    // follow the same pattern.
    case AppLanguage::nl:
        break;
    }
    return QStringLiteral("nl");
}

bool rightToLeft() {
    return current() == AppLanguage::ar;
}

QString tr(const char* nl, const char* en, const char* ar) {
    switch (current()) {
    case AppLanguage::en:
        return QString::fromUtf8(en);
    case AppLanguage::ar:
        return QString::fromUtf8(ar);
    case AppLanguage::nl:
        break;
    }
    return QString::fromUtf8(nl);
}

// For texts that are already composed: the caller has built all three by the time one is chosen.
QString tr(const QString& nl, const QString& en, const QString& ar) {
    switch (current()) {
    case AppLanguage::en:
        return en;
    case AppLanguage::ar:
        return ar;
    case AppLanguage::nl:
        break;
    }
    return nl;
}

// Only the size of the count matters: -1 takes the same form as 1.
QString pluralForm(qint64 count, Forms nl, Forms en, ArabicForms ar) {
    // The size of the count (a count from the service may be any number,
    // the smallest included, whose negation does not fit).
    const quint64 n = count < 0 ? 0 - quint64(count) : quint64(count);
    const char* form = nullptr;
    switch (current()) {
    case AppLanguage::nl:
        // A null `other` falls back to `one`, so a form given as a single string serves all
        // counts.
        form = n == 1 || !nl.other ? nl.one : nl.other;
        break;
    case AppLanguage::en:
        form = n == 1 || !en.other ? en.one : en.other;
        break;
    case AppLanguage::ar: {
        // The tests for 1 and 2 look at the whole count, the ranges at its last two digits. So 5
        // and 105 take few, 11 and 111 take many, while 0, 100 and 102 miss every test and reach
        // the last branch.
        const qint64 lastTwo = n % 100;
        if (n == 1)
            form = ar.one;
        else if (n == 2)
            form = ar.two;
        else if (lastTwo >= 3 && lastTwo <= 10)
            form = ar.few;
        else if (lastTwo >= 11)
            form = ar.many;
        else
            form = ar.other ? ar.other : ar.one;
        break;
    }
    }
    return QString::fromUtf8(form);
}

// `count` only picks the form and `shown` only fills it. Nothing checks that they agree, so the
// caller must pass the same number in both.
QString plural(qint64 count, const QString& shown, Forms nl, Forms en, ArabicForms ar) {
    // A form may leave the count out ("بندان": two entries).
    const QString text = pluralForm(count, nl, en, ar);
    // arg() on a text without a marker prints a warning at run time, hence the test.
    return text.contains(QLatin1String("%1")) ? text.arg(shown) : text;
}

QString plural(qint64 count, Forms nl, Forms en, ArabicForms ar) {
    return plural(count, QString::number(count), nl, en, ar);
}

namespace {
// English comes first here, unlike the Dutch-first order of tr() and Text. A row with its texts
// swapped still compiles and shows the wrong language.
struct Pair {
    const char* en;
    const char* nl;
};

const std::unordered_map<QString, Pair>& table() {
    static const std::unordered_map<QString, Pair> rows = [] {
        static const std::pair<const char*, Pair> raw[] = {
            {"بيانات الدخول غير صحيحة", {"Invalid credentials", "Onjuiste inloggegevens"}},
            {"الصورة أكبر من 10 MB", {"The image is larger than 10 MB", "De afbeelding is groter dan 10 MB"}},
            {"تعذر فتح أصل الفاتورة",
             {"Could not open the original invoice", "Originele factuur openen mislukt"}},
            {"لا توجد مؤسسة لهذا الحساب",
             {"No organization for this account", "Geen onderneming voor dit account"}},
            {"اختر مؤسستك", {"Choose your organization", "Kies uw onderneming"}},
            {"بيانات تجريبية", {"Synthetic data", "Fictieve gegevens"}},
            {"بيانات المؤسسة", {"Organization data", "Ondernemingsgegevens"}},
            {"محاسبك ببساطة", {"Accounting made simple", "Boekhouden zonder gedoe"}},
            {"البريد الإلكتروني أو الهاتف", {"Email or phone number", "E-mailadres of telefoonnummer"}},
            {"كلمة المرور", {"Password", "Wachtwoord"}},
            {"جارٍ الدخول…", {"Signing in…", "Inloggen…"}},
            {"ادخل إلى حسابك", {"Sign in", "Inloggen"}},
            {"تجربة ببيانات غير حقيقية", {"Preview with synthetic data", "Proef met fictieve gegevens"}},
            {"أرقام هذه المؤسسة فقط",
             {"Figures for this organization only", "Alleen cijfers van deze onderneming"}},
            {"صوّر فاتورة", {"Photograph an invoice", "Factuur fotograferen"}},
            {"اسأل محاسبك", {"Ask your accountant", "Stel uw boekhouder een vraag"}},
            {"البنك", {"Bank", "Bank"}},
            {"الكاش", {"Cash", "Contant geld"}},
            {"البنك + الكاش", {"Bank + cash", "Bank + contant"}},
            {"التزامات مسجلة", {"Recorded amounts due", "Bekende verplichtingen"}},
            {"الربح قبل ضريبة الدخل", {"Profit before income tax", "Winst vóór inkomstenbelasting"}},
            {"المبلغ الآمن للسحب غير مؤكّد. قد تنقص مبيعات أو فواتير أو ضرائب. رصيد البنك ليس ربحاً.",
             {"The safe amount to withdraw is uncertain. Sales, invoices or taxes may be missing. Bank "
              "balance is not profit.",
              "Het veilig opneembare bedrag is onzeker. Omzet, facturen of belastingen kunnen ontbreken. "
              "Banksaldo is geen winst."}},
            {"اسأل عن أرقام الدفتر أو صوّر فاتورة. ستظهر الفترة والمصدر وحالة اكتمال البيانات.",
             {"Ask about ledger figures or photograph an invoice. You will see the period, source and "
              "completeness.",
              "Vraag naar uw boekhouding of fotografeer een factuur. U ziet de periode, bron en "
              "volledigheid."}},
            {"راجع الفاتورة", {"Review invoice", "Factuur controleren"}},
            {"اختر صورة محفوظة", {"Choose a saved image", "Kies een opgeslagen afbeelding"}},
            {"اكتب سؤالك…", {"Type your question…", "Typ uw vraag…"}},
            {"راجع المورد والرقم والتاريخ والمجاميع",
             {"Check supplier, invoice number, date and totals",
              "Controleer leverancier, factuurnummer, datum en bedragen"}},
            {"هذه النسبة تحتاج مراجعة في واجهة الويب",
             {"Review this VAT rate in the web app", "Controleer dit btw-tarief in de webapp"}},
            {"مشتريات", {"Purchases", "Inkopen"}},
            {"مراجعة الفاتورة", {"Review invoice", "Factuur controleren"}},
            {"المورد", {"Supplier", "Leverancier"}},
            {"رقم الفاتورة", {"Invoice number", "Factuurnummer"}},
            {"التاريخ YYYY-MM-DD", {"Date YYYY-MM-DD", "Datum YYYY-MM-DD"}},
            {"الصافي €", {"Net €", "Exclusief btw €"}},
            {"BTW €", {"VAT €", "Btw €"}},
            {"الإجمالي €", {"Total €", "Totaal €"}},
            {"نوع المصروف", {"Expense category", "Kostensoort"}},
            {"احفظ وأنشئ مسودة", {"Save and create draft", "Opslaan en concept maken"}},
            {"مسودة فقط. راجع الأرقام قبل الموافقة الصريحة.",
             {"Draft only. Check the amounts before explicit approval.",
              "Alleen een concept. Controleer de bedragen voordat u goedkeurt."}},
            {"أوافق على ترحيل القيد", {"I approve posting this entry", "Ik keur deze boeking goed"}},
            {"✓ رُحّل القيد. اسأل عن الربح لرؤية التحديث.",
             {"✓ Posted. Ask about profit to see the update.",
              "✓ Geboekt. Vraag naar de winst voor het bijgewerkte bedrag."}},
        };
        std::unordered_map<QString, Pair> m;
        // emplace keeps the first row of a key; a later row with the same Arabic text would be
        // dropped silently.
        for (const auto& [key, pair] : raw)
            m.emplace(QString::fromUtf8(key), pair);
        return m;
    }();
    return rows;
}
} // namespace

// The key is itself the Arabic text, so Arabic needs no lookup. For the other languages it must
// match a row exactly, spaces and ellipsis included; without a row the Arabic text is shown.
// Whoever rewords a source text must reword its row too.
QString t(const QString& key) {
    if (current() == AppLanguage::ar)
        return key;
    auto it = table().find(key);
    if (it == table().end())
        return key;
    return QString::fromUtf8(current() == AppLanguage::en ? it->second.en : it->second.nl);
}

void live(QObject* owner, std::function<void()> retext) {
    retext();
    // `owner` is the context of the connection, which Qt drops when the owner is destroyed.
    // `retext` may therefore point to the owner, but anything else it points to must live at least
    // as long. A second call for the same owner adds a connection and does not replace the first.
    QObject::connect(&appLanguage(), &LanguageNotifier::changed, owner,
                     [retext = std::move(retext)](AppLanguage) { retext(); });
}

QString monthName(int month) {
    // Dutch in lower case; the Levantine names in Arabic.
    static const Text names[12] = {
        {"januari", "January", "كانون الثاني"},
        {"februari", "February", "شباط"},
        {"maart", "March", "آذار"},
        {"april", "April", "نيسان"},
        {"mei", "May", "أيار"},
        {"juni", "June", "حزيران"},
        {"juli", "July", "تموز"},
        {"augustus", "August", "آب"},
        {"september", "September", "أيلول"},
        {"oktober", "October", "تشرين الأول"},
        {"november", "November", "تشرين الثاني"},
        {"december", "December", "كانون الأول"},
    };
    // Months count from 1 and the array from 0; without this test month 0 would read before the
    // table and 13 past its end.
    if (month < 1 || month > 12)
        return {};
    return names[month - 1]();
}

// The menu is a child of the button, and the actions and their group are children of the menu, so
// deleting the button removes them all. Without a parent the caller owns the button.
QToolButton* languagePicker(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("languagePicker"));
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setIcon(QIcon(QStringLiteral(":/icons/language.svg")));
    button->setIconSize(QSize(22, 22));
    button->setText(QStringLiteral("🌐"));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto* menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("languageMenu"));
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    const std::pair<AppLanguage, QString> entries[] = {
        {AppLanguage::nl, QStringLiteral("Nederlands")},
        {AppLanguage::en, QStringLiteral("English")},
        {AppLanguage::ar, QString::fromUtf8("العربية")},
    };
    for (const auto& [language, label] : entries) {
        QAction* action = menu->addAction(label);
        action->setObjectName(QStringLiteral("language-") + name(language));
        action->setCheckable(true);
        action->setActionGroup(group);
        // The language travels with its action as an int, which the live() function below compares
        // to find the entry to check.
        action->setData(static_cast<int>(language));
        // triggered() comes from a choice in the menu and not from setChecked(), so renewing the
        // check marks cannot set the language again. The value is copied into the lambda because
        // the loop variable is gone when the user chooses.
        QObject::connect(action, &QAction::triggered, button,
                         [language = language] { appLanguage().set(language); });
    }
    // The marks follow current() and not the click, so they are also right when other code sets
    // the language.
    live(button, [button, menu] {
        button->setToolTip(l10n::tr("Kies taal", "Choose language", "اختر اللغة"));
        button->setAccessibleName(button->toolTip());
        for (QAction* a : menu->actions())
            a->setChecked(a->data().toInt() == static_cast<int>(current()));
    });
    button->setMenu(menu);
    return button;
}

} // namespace kwantel::l10n
