/*
 * Tells users where to obtain a document and takes them there. buildRegister() makes one fixed
 * table from document code to OfficialSource: link, kind of login, title, steps and button label,
 * with the texts as functions so that they follow the interface language. OfficialSourceGuide
 * looks up its code and draws the row, with bank buttons or one link button and an optional upload
 * button. showOfficialSource() puts that guide in a bottom sheet, and whereToFindButton() makes
 * the button that opens the sheet. A code missing from the table leads to a hidden guide or button
 * and to no sheet.
 */
#include "bank_vat/official_sources.h"

#include "core/flow_layout.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "core/widgets.h"
#include "platform/platform.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#ifndef KWANTEL_KVK_HOST
// These hosts can be set by the build. Each must be a string literal without a slash at the end,
// since the rows below join it to a path at compile time and the paths begin with a slash.
#define KWANTEL_KVK_HOST "https://www.kvk.nl"
#endif
#ifndef KWANTEL_TAX_INFO_HOST
#define KWANTEL_TAX_INFO_HOST "https://www.belastingdienst.nl"
#endif
#ifndef KWANTEL_TAX_PORTAL_HOST
#define KWANTEL_TAX_PORTAL_HOST "https://mijn.belastingdienst.nl"
#endif
#ifndef KWANTEL_UWV_HOST
#define KWANTEL_UWV_HOST "https://www.uwv.nl"
#endif

namespace kwantel {

namespace {

// One text in Dutch, English and Arabic. Only the pointers are kept, and the closures made from it
// live as long as the register, so they must point to string literals or other storage that lasts
// until the program ends.
struct Tri {
    const char* nl;
    const char* en;
    const char* ar;
};

// Gives a function and not a string: the register is built once, while the language may change
// later, so the choice between the three texts is made at each call. The Tri is captured by value
// because the argument is gone by then.
std::function<QString()> text(Tri t) {
    return [t] { return l10n::tr(t.nl, t.en, t.ar); };
}

// The same for a list. Each call gives exactly one line per Tri, in order, whatever the language;
// OfficialSourceGuide::build() relies on that when it creates a fixed number of labels.
std::function<QStringList()> steps(std::vector<Tri> list) {
    return [list = std::move(list)] {
        QStringList out;
        for (const Tri& t : list)
            out << l10n::tr(t.nl, t.en, t.ar);
        return out;
    };
}

// buildRegister() copies this string into the rows, so officialSources() must not be called while
// another file's static objects are still being initialised.
const QString kPortal = QStringLiteral(KWANTEL_TAX_PORTAL_HOST "/mbd-pmb/");
const Tri kMbdLabel{"Open Mijn Belastingdienst Zakelijk", "Open Mijn Belastingdienst Zakelijk",
                    "افتح Mijn Belastingdienst Zakelijk"};

// A row whose file lies with the previous accountant: a prepared e-mail in
// Dutch, whatever the interface language.
OfficialSource accountant(Tri title, const char* document) {
    // The document goes into the middle of a Dutch sentence, so it must be a Dutch phrase with its
    // article and without a full stop. It comes as UTF-8 bytes, as in "vóór", and so needs
    // fromUtf8(); QStringLiteral takes literals only.
    const QString body =
        QStringLiteral("Beste,\n\nIk stap over naar Kwantel voor mijn boekhouding. Wilt u mij ") +
        QString::fromUtf8(document) + QStringLiteral(" sturen als pdf of exportbestand?\n\n") +
        QStringLiteral("Alvast bedankt.");
    OfficialSource row;
    // Made once and fixed, unlike the title and steps, which stay functions. The link names no
    // recipient; the second step asks the user to fill in the address.
    row.link = official_sources::mailtoLink(QStringLiteral("Overdracht administratie naar Kwantel"), body);
    row.login = SourceLogin::accountant;
    row.title = text(title);
    row.steps = steps({
        {"Uw vorige boekhouder heeft dit bestand. Tik hieronder: er opent een kant-en-klare e-mail in het "
         "Nederlands.",
         "Your previous accountant has this file. Tap below: a ready-made email in Dutch opens.",
         "هذا الملف لدى محاسبك السابق. اضغط أدناه: ستُفتح رسالة بريد جاهزة باللغة الهولندية."},
        {"Vul het e-mailadres van de boekhouder in en verstuur.",
         "Fill in the accountant’s email address and send.", "أدخل البريد الإلكتروني للمحاسب وأرسل الرسالة."},
        {"Als het antwoord binnen is: sla de bijlage op en upload die hieronder.",
         "When the reply arrives: save the attachment and upload it below.",
         "عندما يصل الرد: احفظ المرفق وارفعه أدناه."},
    });
    row.buttonLabel =
        text({"Mail uw vorige boekhouder", "Email your previous accountant", "راسل محاسبك السابق"});
    return row;
}

// Rows whose document is reached from the tax portal's start page. Link, login and button label
// are the same for each, so a caller gives only title and steps, and the steps must lead on from
// the sign-in.
OfficialSource portalRow(Tri title, std::vector<Tri> list) {
    OfficialSource row;
    row.link = kPortal;
    row.login = SourceLogin::digidOrEherkenning;
    row.title = text(title);
    row.steps = steps(std::move(list));
    row.buttonLabel = text(kMbdLabel);
    return row;
}

// Collects the rows in a vector of code and row. find() returns the first match, so a code used
// twice would hide the later row. A link and a button label are optional: without a link the guide
// shows no link button, and with a link but no label it uses a general text. Codes are compared
// exactly, including case.
std::vector<std::pair<QString, OfficialSource>> buildRegister() {
    std::vector<std::pair<QString, OfficialSource>> r;
    {
        OfficialSource row;
        row.link = QStringLiteral(KWANTEL_KVK_HOST
                                  "/producten-bestellen/uittreksel-handelsregister-digitaal-gewaarmerkt/");
        // No sign-in also means that the guide leaves out its note about passwords.
        row.login = SourceLogin::none;
        row.title = text({"Bestel uw KVK-uittreksel", "Order your KVK extract", "اطلب مستخرج KVK الخاص بك"});
        row.steps = steps({
            {"Zoek uw bedrijf op KVK-nummer.", "Search your business by KVK number.",
             "ابحث عن شركتك برقم KVK."},
            {"Kies \"Uittreksel Handelsregister digitaal gewaarmerkt\" en betaal met iDEAL.",
             "Choose \"Uittreksel Handelsregister digitaal gewaarmerkt\" and pay with iDEAL.",
             "اختر \"Uittreksel Handelsregister digitaal gewaarmerkt\" وادفع عبر iDEAL."},
            {"Binnen ongeveer 10 minuten komt er een pdf per e-mail. Sla die op in Bestanden.",
             "Within about 10 minutes a PDF arrives by email. Save it to Files.",
             "خلال 10 دقائق تقريباً يصلك ملف PDF بالبريد. احفظه في الملفات."},
            {"Kom terug en upload de pdf hieronder.", "Come back and upload the PDF below.",
             "عد إلى هنا وارفع ملف PDF أدناه."},
        });
        row.buttonLabel = text({"KVK-uittreksel bestellen", "Order on kvk.nl", "اطلب عبر kvk.nl"});
        r.emplace_back(QStringLiteral("KVK_EXTRACT"), row);
    }
    {
        OfficialSource row;
        row.link =
            QStringLiteral(KWANTEL_TAX_INFO_HOST
                           "/wps/wcm/connect/nl/btw/content/btw-identificatienummer-en-omzetbelastingnummer");
        // The link explains the letter and is not the portal itself; the login kind belongs to the
        // second step, for a user who has lost the letter and has to sign in.
        row.login = SourceLogin::digidOrEherkenning;
        row.title = text({"Btw-brief van de Belastingdienst", "VAT letter from the Belastingdienst",
                          "رسالة ضريبة القيمة المضافة من Belastingdienst"});
        row.steps = steps({
            {"Na inschrijving bij de KVK stuurt de Belastingdienst een brief met uw btw-id en "
             "omzetbelastingnummer. Maak er een foto van.",
             "After KVK registration the Belastingdienst posts a letter with your VAT ID and turnover tax "
             "number. "
             "Photograph it.",
             "بعد التسجيل في KVK ترسل Belastingdienst رسالة فيها رقم ضريبة القيمة المضافة ورقم ضريبة "
             "المبيعات. "
             "صوّرها."},
            {"Kwijt? Log in op Mijn Belastingdienst Zakelijk, kies \"Btw\" en maak een screenshot van uw "
             "nummers.",
             "Lost it? Sign in to Mijn Belastingdienst Zakelijk, choose \"Btw\" and take a screenshot of "
             "your "
             "numbers.",
             "فقدتها؟ سجّل الدخول إلى Mijn Belastingdienst Zakelijk واختر \"Btw\" والتقط صورة شاشة لأرقامك."},
            {"Upload de foto of screenshot hieronder.", "Upload the photo or screenshot below.",
             "ارفع الصورة أو لقطة الشاشة أدناه."},
        });
        row.buttonLabel =
            text({"Uitleg Belastingdienst", "Belastingdienst explanation", "شرح Belastingdienst"});
        r.emplace_back(QStringLiteral("VAT_PERIOD_LETTER"), row);
    }
    // The four portal rows from here to PAYROLL_RETURN open the same start page, so the steps have
    // to name the menu item to choose. Those names stay in Dutch in all three languages, because
    // they have to match what the user looks for on the site.
    r.emplace_back(
        QStringLiteral("VAT_RETURN"),
        portalRow(
            {"Eerdere btw-aangiftes", "Previous VAT returns", "إقرارات ضريبة القيمة المضافة السابقة"},
            {
                {"Log in op Mijn Belastingdienst Zakelijk.", "Sign in to Mijn Belastingdienst Zakelijk.",
                 "سجّل الدخول إلى Mijn Belastingdienst Zakelijk."},
                {"Kies \"Btw\" en open de lijst met ingediende aangiftes.",
                 "Choose \"Btw\" and open the list of submitted returns.",
                 "اختر \"Btw\" وافتح قائمة الإقرارات المقدَّمة."},
                {"Open elke aangifte sinds de laatste jaarrekening en sla die op of deel die als pdf.",
                 "Open each return since the latest annual accounts and save or share it as PDF.",
                 "افتح كل إقرار منذ آخر حسابات سنوية واحفظه أو شاركه كملف PDF."},
                {"Upload de pdf's hieronder; een screenshot mag ook.",
                 "Upload the PDFs below; a screenshot is fine too.",
                 "ارفع ملفات PDF أدناه؛ لقطة الشاشة مقبولة أيضاً."},
            }));
    r.emplace_back(QStringLiteral("VAT_RECEIPT"),
                   portalRow({"Ontvangstbevestiging btw-aangifte", "VAT return receipt",
                              "إيصال إقرار ضريبة القيمة المضافة"},
                             {
                                 {"Log in op Mijn Belastingdienst Zakelijk en kies \"Btw\".",
                                  "Sign in to Mijn Belastingdienst Zakelijk and choose \"Btw\".",
                                  "سجّل الدخول إلى Mijn Belastingdienst Zakelijk واختر \"Btw\"."},
                                 {"Open de ingediende aangifte; de ontvangstbevestiging staat erbij.",
                                  "Open the submitted return; the receipt is shown with it.",
                                  "افتح الإقرار المقدَّم؛ يظهر الإيصال معه."},
                                 {"Sla op als pdf of maak een screenshot en upload die hieronder.",
                                  "Save as PDF or take a screenshot and upload it below.",
                                  "احفظه كملف PDF أو التقط صورة شاشة وارفعها أدناه."},
                             }));
    r.emplace_back(
        QStringLiteral("TAX_LETTER"),
        portalRow(
            {"Brieven van de Belastingdienst", "Letters from the Belastingdienst",
             "رسائل من Belastingdienst"},
            {
                {"Log in op Mijn Belastingdienst Zakelijk en kies \"Berichten\".",
                 "Sign in to Mijn Belastingdienst Zakelijk and choose \"Berichten\".",
                 "سجّل الدخول إلى Mijn Belastingdienst Zakelijk واختر \"Berichten\"."},
                {"Open elke brief (aanslag, beschikking, herinnering) en sla die op als pdf.",
                 "Open each letter (assessment, decision, reminder) and save it as PDF.",
                 "افتح كل رسالة (تقدير، قرار، تذكير) واحفظها كملف PDF."},
                {"Papieren brief? Maak een foto.", "Paper letter? Take a photo.", "رسالة ورقية؟ التقط صورة."},
                {"Upload ze hieronder; wij zetten ze bij de juiste periode.",
                 "Upload them below; we file them under the right period.",
                 "ارفعها أدناه؛ سنحفظها تحت الفترة الصحيحة."},
            }));
    r.emplace_back(QStringLiteral("PAYROLL_RETURN"),
                   portalRow({"Loonaangiftes en aangiftebrief", "Payroll returns and filing letter",
                              "إقرارات الرواتب ورسالة الإقرار"},
                             {
                                 {"Log in op Mijn Belastingdienst Zakelijk en kies \"Loonheffingen\".",
                                  "Sign in to Mijn Belastingdienst Zakelijk and choose \"Loonheffingen\".",
                                  "سجّل الدخول إلى Mijn Belastingdienst Zakelijk واختر \"Loonheffingen\"."},
                                 {"Sla de ingediende loonaangiftes van dit jaar op als pdf.",
                                  "Save this year’s submitted payroll returns as PDF.",
                                  "احفظ إقرارات الرواتب المقدَّمة لهذا العام كملفات PDF."},
                                 {"Voeg ook de \"Aangiftebrief loonheffingen\" toe als u die heeft.",
                                  "Add the \"Aangiftebrief loonheffingen\" too if you have it.",
                                  "أضف أيضاً \"Aangiftebrief loonheffingen\" إن كانت لديك."},
                             }));
    // With this phrase the mail asks: "Wilt u mij de laatste definitieve jaarrekening (of het
    // concept) sturen als pdf of exportbestand?"
    r.emplace_back(QStringLiteral("YEAR_ACCOUNTS"),
                   accountant({"Jaarrekening", "Annual accounts", "الحسابات السنوية"},
                              "de laatste definitieve jaarrekening (of het concept)"));
    r.emplace_back(QStringLiteral("CONCEPT"),
                   accountant({"Conceptjaarrekening", "Draft annual accounts", "مسودة الحسابات السنوية"},
                              "de conceptjaarrekening"));
    r.emplace_back(
        QStringLiteral("TRIAL_BALANCE"),
        accountant({"Grootboekexport", "Ledger export", "تصدير دفتر الأستاذ"},
                   "de grootboekexport tot en met de dag vóór mijn start met Kwantel (bij voorkeur "
                   "Auditfile Financieel XML)"));
    r.emplace_back(
        QStringLiteral("OPEN_ITEMS"),
        accountant({"Openstaande posten", "Open items", "البنود المفتوحة"},
                   "de lijst met onbetaalde klant- en leveranciersfacturen op de dag vóór mijn start met "
                   "Kwantel"));
    // Asks in one mail for what TRIAL_BALANCE and OPEN_ITEMS ask for separately. The closing "op
    // die dag" points back to the day named in the first half, so the two halves cannot change
    // places.
    r.emplace_back(
        QStringLiteral("ACCOUNTANT_EXPORT"),
        accountant({"Export van uw vorige boekhouder", "Export from your previous accountant",
                    "ملف تصدير من محاسبك السابق"},
                   "de grootboekexport tot en met de dag vóór mijn start met Kwantel (bij voorkeur "
                   "Auditfile Financieel XML) en de lijst met onbetaalde klant- en leveranciersfacturen "
                   "op die dag"));
    r.emplace_back(QStringLiteral("PAYROLL"),
                   accountant({"Salarisadministratie", "Payroll records", "سجلات الرواتب"},
                              "de loonstroken en loonjournaalposten van dit jaar"));
    {
        OfficialSource row;
        // No link is set: for this login kind build() shows one button per entry of banks() and
        // does not look at the link.
        row.login = SourceLogin::bank;
        row.title = text({"Download een bankafschrift", "Download a bank statement", "نزّل كشف حساب بنكي"});
        row.steps = steps({
            {"Open hieronder uw zakelijke bank en log in zoals altijd.",
             "Open your business bank below and sign in as usual.",
             "افتح بنك شركتك أدناه وسجّل الدخول كالمعتاد."},
            {"Zoek \"Afschriften\" of \"Downloaden / Exporteren\".",
             "Look for \"Afschriften\" or \"Downloaden / Exporteren\".",
             "ابحث عن \"Afschriften\" أو \"Downloaden / Exporteren\"."},
            {"Kies de periode en het formaat CSV (of pdf) en sla het bestand op.",
             "Choose the period and the CSV (or PDF) format and save the file.",
             "اختر الفترة وصيغة CSV (أو PDF) واحفظ الملف."},
            {"Upload het bestand hieronder.", "Upload the file below.", "ارفع الملف أدناه."},
        });
        r.emplace_back(QStringLiteral("BANK_STATEMENT"), row);
    }
    {
        OfficialSource row;
        // This row has neither a link nor a label. The guide then shows the steps without a link
        // button, and an upload button if the caller passes a callback.
        row.login = SourceLogin::none;
        row.title =
            text({"Verkooprapport van uw kassa", "Sales report from your till", "تقرير المبيعات من صندوقك"});
        row.steps = steps({
            {"Open de backoffice of app van uw kassa of bestelplatform.",
             "Open the back office or app of your till or ordering platform.",
             "افتح لوحة الإدارة أو تطبيق صندوقك أو منصة الطلبات."},
            {"Kies \"Rapporten\" en exporteer de dag- of periodeomzet (pdf of csv).",
             "Choose \"Reports\" and export daily or period sales (PDF or CSV).",
             "اختر \"Reports\" وصدّر مبيعات اليوم أو الفترة (PDF أو CSV)."},
            {"Upload het bestand hieronder; een foto van de dagafsluiting mag ook.",
             "Upload the file below; a photo of the daily close is fine too.",
             "ارفع الملف أدناه؛ صورة إقفال اليوم مقبولة أيضاً."},
        });
        r.emplace_back(QStringLiteral("SALES_EXPORT"), row);
    }
    {
        OfficialSource row;
        row.link = QStringLiteral(KWANTEL_TAX_INFO_HOST
                                  "/wps/wcm/connect/bldcontentnl/belastingdienst/zakelijk/ondernemen/"
                                  "onderneming_wijzigen_of_beeindigen/u-neemt-personeel-in-dienst");
        row.login = SourceLogin::digidOrEherkenning;
        row.title = text(
            {"Vraag een loonheffingennummer aan", "Get a payroll tax number", "احصل على رقم ضريبة الرواتب"});
        // The last step speaks of a field above the guide, so this row fits only where the guide
        // stands under the input for the number.
        row.steps = steps({
            {"Meld u aan als werkgever bij de Belastingdienst (\"Melding Loonheffingen Aanmelding "
             "werkgever\").",
             "Register as an employer with the Belastingdienst (\"Melding Loonheffingen Aanmelding "
             "werkgever\").",
             "سجّل كصاحب عمل لدى Belastingdienst (\"Melding Loonheffingen Aanmelding werkgever\")."},
            {"Binnen 5 werkdagen nadat uw eerste medewerker begint, krijgt u het nummer per brief.",
             "Within 5 working days after your first employee starts you receive the number by letter.",
             "خلال 5 أيام عمل بعد بدء أول موظف لديك يصلك الرقم برسالة."},
            {"Typ het nummer (zoals 123456789L01) hierboven.", "Type the number (like 123456789L01) above.",
             "اكتب الرقم (مثل 123456789L01) في الأعلى."},
        });
        row.buttonLabel = text({"Aanmelden als werkgever", "Register as employer", "سجّل كصاحب عمل"});
        r.emplace_back(QStringLiteral("EMPLOYER_REGISTRATION"), row);
    }
    {
        OfficialSource row;
        row.link = QStringLiteral(KWANTEL_UWV_HOST "/nl/ziek/re-integratie/42e-weeksmelding");
        // The one row with eHerkenning alone: its label does not offer DigiD. The third step gives
        // the way for a user who has no eHerkenning.
        row.login = SourceLogin::eherkenning;
        row.title =
            text({"Melden bij UWV (42e week)", "Report to UWV (42nd week)", "الإبلاغ إلى UWV (الأسبوع 42)"});
        row.steps = steps({
            {"Log in op het werkgeversportaal van UWV met eHerkenning niveau 3 en kies \"Verzuimmelder\".",
             "Sign in to the UWV employer portal with eHerkenning level 3 and choose \"Verzuimmelder\".",
             "سجّل الدخول إلى بوابة أصحاب العمل في UWV عبر eHerkenning المستوى 3 واختر \"Verzuimmelder\"."},
            {"Houd het BSN van de medewerker bij de hand.", "Keep the employee’s BSN at hand.",
             "احتفظ برقم BSN الخاص بالموظف في متناول يدك."},
            {"Zonder eHerkenning: vul het formulier \"Aangifte van langdurige ziekte\" in en stuur het naar "
             "UWV.",
             "Without eHerkenning: fill in the \"Aangifte van langdurige ziekte\" form and send it to UWV.",
             "بدون eHerkenning: املأ نموذج \"Aangifte van langdurige ziekte\" وأرسله إلى UWV."},
            {"Te laat melden kan een boete opleveren. Tik daarna op \"Klaar\".",
             "Reporting late can lead to a fine. Then tap \"Done\".",
             "قد يؤدي الإبلاغ المتأخر إلى غرامة. ثم اضغط \"تم\"."},
        });
        row.buttonLabel = text({"Open de UWV-pagina", "Open the UWV page", "افتح صفحة UWV"});
        r.emplace_back(QStringLiteral("UWV_42_WEEKS"), row);
    }
    {
        OfficialSource row;
        row.link = QStringLiteral(KWANTEL_TAX_INFO_HOST "/wps/wcm/connect/nl/btw/content/aanmelden-kor");
        row.login = SourceLogin::digidOrEherkenning;
        row.title = text({"Aanmelden voor de KOR", "Register for the KOR", "التسجيل في KOR"});
        row.steps = steps({
            {"Log in op Mijn Belastingdienst Zakelijk, kies \"Btw\" en dan \"Kleineondernemersregeling (KOR) "
             "in "
             "Nederland\".",
             "Sign in to Mijn Belastingdienst Zakelijk, choose \"Btw\" then \"Kleineondernemersregeling "
             "(KOR) in "
             "Nederland\".",
             "سجّل الدخول إلى Mijn Belastingdienst Zakelijk، واختر \"Btw\" ثم \"Kleineondernemersregeling "
             "(KOR) in "
             "Nederland\"."},
            {"Meld u minstens 4 weken voor de gewenste startdatum aan.",
             "Apply at least 4 weeks before the start date you want.",
             "قدّم الطلب قبل 4 أسابيع على الأقل من تاريخ البدء الذي تريده."},
            {"De bevestigingsbrief komt binnen 8 weken. Leg de KOR dan hier vast met het kenmerk uit die "
             "brief.",
             "The confirmation letter arrives within 8 weeks. Then record the KOR here with the reference "
             "from that "
             "letter.",
             "تصل رسالة التأكيد خلال 8 أسابيع. سجّل بعدها KOR هنا بالرقم المرجعي الوارد في تلك الرسالة."},
        });
        row.buttonLabel = text({"Open KOR-aanmelding", "Open KOR registration", "افتح التسجيل في KOR"});
        r.emplace_back(QStringLiteral("KOR"), row);
    }
    return r;
}

} // namespace

namespace official_sources {

// Built at the first call and kept until the program ends; C++ runs the initialisation once even
// with several threads. Since the vector does not change after that, pointers given out by find()
// stay valid.
const std::vector<std::pair<QString, OfficialSource>>& officialSources() {
    static const std::vector<std::pair<QString, OfficialSource>> rows = buildRegister();
    return rows;
}

// Walks the list from the start, which is enough for a table of this size. The pointer is to the
// register's own row: the caller neither frees nor changes it, and gets nullptr for an unknown
// code.
const OfficialSource* find(const QString& code) {
    for (const auto& [key, row] : officialSources())
        if (key == code)
            return &row;
    return nullptr;
}

bool hasOfficialSource(const QString& code) {
    return find(code) != nullptr;
}

// The switch has no default, so a compiler can warn when a new SourceLogin has no label. The empty
// result after it is for a value that no case names.
QString sourceLoginLabel(SourceLogin login) {
    switch (login) {
    case SourceLogin::none:
        return l10n::tr("Geen inlog nodig", "No sign-in needed", "لا حاجة لتسجيل الدخول");
    case SourceLogin::digid:
        return l10n::tr("Inloggen met DigiD", "Sign in with DigiD", "سجّل الدخول عبر DigiD");
    case SourceLogin::digidOrEherkenning:
        return l10n::tr("DigiD (eenmanszaak) of eHerkenning (bv, vof)",
                        "DigiD (sole trader) or eHerkenning (bv, vof)",
                        "DigiD (مؤسسة فردية) أو eHerkenning (bv، vof)");
    case SourceLogin::eherkenning:
        return l10n::tr("Inloggen met eHerkenning", "Sign in with eHerkenning", "سجّل الدخول عبر eHerkenning");
    case SourceLogin::bank:
        return l10n::tr("Uw eigen bankinlog", "Your own bank sign-in", "تسجيل الدخول إلى بنكك");
    case SourceLogin::accountant:
        return l10n::tr("Van uw vorige boekhouder", "From your previous accountant", "من محاسبك السابق");
    }
    return {};
}

// The guide turns these into buttons in this order. The names are the same in each language, so
// they are plain strings and not functions. Unlike the hosts at the top, these links are not set
// by the build.
const QList<BankPage>& banks() {
    static const QList<BankPage> list{
        {QStringLiteral("ING"), QStringLiteral("https://mijn.ing.nl/")},
        {QStringLiteral("Rabobank"), QStringLiteral("https://bankieren.rabobank.nl/")},
        {QStringLiteral("ABN AMRO"),
         QStringLiteral("https://www.abnamro.nl/nl/zakelijk/internetbankieren/index.html")},
        {QStringLiteral("bunq"), QStringLiteral("https://web.bunq.com/")},
        {QStringLiteral("Knab"), QStringLiteral("https://www.knab.nl/")},
        {QStringLiteral("Triodos"), QStringLiteral("https://www.triodos.nl/")},
        {QStringLiteral("SNS"), QStringLiteral("https://www.snsbank.nl/")},
    };
    return list;
}

// A mail link needs a mail program, so it goes to an external application; other links open in the
// in-app browser. The test is case-sensitive, which fits mailtoLink(), as that writes the scheme
// in lower case.
void openOfficialUrl(const QString& link) {
    const QUrl url(link);
    const bool mail = link.startsWith(QLatin1String("mailto:"));
    platform::registry().urlLauncher().open(url, mail ? platform::UrlLauncher::Mode::externalApplication
                                                      : platform::UrlLauncher::Mode::inAppBrowser);
}

QString mailtoLink(const QString& subject, const QString& body) {
    // As a URI component: letters, digits and - _ . ! ~ * ' ( ) stay.
    const auto component = [](const QString& s) {
        // toPercentEncoding() keeps letters, digits and - . _ ~ by itself; the second argument
        // adds the others. "Beste," with two line breaks becomes Beste%2C%0A%0A, and an & becomes
        // %26, which would otherwise end the body and start a new field.
        return QString::fromLatin1(QUrl::toPercentEncoding(s, QByteArrayLiteral("!*'()")));
    };
    return QStringLiteral("mailto:?subject=") + component(subject) + QStringLiteral("&body=") +
           component(body);
}

} // namespace official_sources

// The code and the callback are moved into the members before build() reads them. An empty upload
// is allowed and means a guide without an upload button.
OfficialSourceGuide::OfficialSourceGuide(QString code, std::function<void()> upload, QWidget* parent)
    : QFrame(parent), code_(std::move(code)), upload_(std::move(upload)) {
    setObjectName(QStringLiteral("officialSourceGuide"));
    setProperty("role", "sourceGuide");
    build();
}

// Runs once, from the constructor. It creates the widgets that the row needs, leaves out the
// translated texts, and then registers one closure that writes them; a change of language thus
// changes labels and not the number of widgets. Which widgets exist depends on the steps, the
// login kind, the link and whether upload_ is set.
void OfficialSourceGuide::build() {
    const OfficialSource* row = official_sources::find(code_);
    auto* layout = new QVBoxLayout(this);
    // An unknown code leaves an empty, hidden frame that asks for no room, so a caller may add the
    // guide without testing the code first. No text closure is registered on this path, which is
    // why that closure can use the row without a test.
    if (!row) {
        layout->setContentsMargins(0, 0, 0, 0);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        hide();
        return;
    }
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    auto* title = textLabel(this, QStringLiteral("rowTitle"), QStringLiteral("sourceTitle"));
    layout->addWidget(title);

    auto* loginRow = new QHBoxLayout;
    auto* lock = new QLabel(this);
    lock->setPixmap(icons::pixmap(QStringLiteral("lock"), icons::kMuted, 16));
    auto* login = textLabel(this, QStringLiteral("small"), QStringLiteral("sourceLogin"));
    loginRow->addWidget(lock);
    loginRow->addWidget(login, 1);
    layout->addLayout(loginRow);

    auto* stepsBox = new QVBoxLayout;
    stepsBox->setSpacing(6);
    layout->addLayout(stepsBox);
    QList<QLabel*> stepLabels;
    const int count = int(row->steps().size());
    for (int i = 0; i < count; ++i) {
        auto* line = new QHBoxLayout;
        auto* badge = new QLabel(QString::number(i + 1), this);
        badge->setObjectName(QStringLiteral("sourceStepBadge"));
        badge->setProperty("role", "stepBadge");
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(22, 22);
        auto* step = textLabel(this, {}, QStringLiteral("sourceStep%1").arg(i + 1));
        line->addWidget(badge, 0, Qt::AlignTop);
        line->addWidget(step, 1);
        stepsBox->addLayout(line);
        stepLabels << step;
    }

    QPushButton* linkButton = nullptr;
    if (row->login == SourceLogin::bank) {
        // The chips wrap onto as many lines as the width needs, so a narrow
        // window never scrolls sideways.
        auto* wrap = new QWidget(this);
        auto* chips = new FlowLayout(wrap);
        chips->setContentsMargins(0, 0, 0, 0);
        for (const BankPage& bank : official_sources::banks()) {
            auto* chip = new QPushButton(bank.name, wrap);
            chip->setObjectName(QStringLiteral("bankChip"));
            chip->setProperty("role", "chip");
            chip->setIcon(icons::icon(QStringLiteral("bank"), icons::kBrand, 16));
            const QString link = bank.link;
            connect(chip, &QPushButton::clicked, chip, [link] { official_sources::openOfficialUrl(link); });
            chips->addWidget(chip);
        }
        layout->addWidget(wrap);
    } else if (!row->link.isEmpty()) {
        linkButton = new QPushButton(this);
        linkButton->setObjectName(QStringLiteral("sourceLink"));
        linkButton->setProperty("role", "tonal");
        linkButton->setIcon(icons::icon(row->login == SourceLogin::accountant ? QStringLiteral("mail")
                                                                              : QStringLiteral("link"),
                                        icons::kBrand, 18));
        const QString link = row->link;
        connect(linkButton, &QPushButton::clicked, this, [link] { official_sources::openOfficialUrl(link); });
        layout->addWidget(linkButton, 0, Qt::AlignLeading);
    }

    QPushButton* uploadButton = nullptr;
    if (upload_) {
        uploadButton = primaryButton(this, QStringLiteral("sourceUpload"));
        uploadButton->setIcon(icons::icon(QStringLiteral("download"), icons::kOnDark, 18));
        connect(uploadButton, &QPushButton::clicked, this, [this] {
            if (upload_)
                upload_();
        });
        layout->addWidget(uploadButton, 0, Qt::AlignLeading);
    }

    QLabel* safety = nullptr;
    // The password note belongs to the rows that send the user to a sign-in with DigiD,
    // eHerkenning or a bank. Rows without a sign-in and the mail to an accountant go without it.
    if (row->login != SourceLogin::none && row->login != SourceLogin::accountant) {
        safety = textLabel(this, QStringLiteral("small"), QStringLiteral("sourceSafety"));
        layout->addWidget(safety);
    }

    const QString code = code_;
    // The closure is tied to this guide, and the labels it writes to are children of the same
    // guide. It captures the code and looks the row up again; the result needs no null test,
    // because build() has already returned for an unknown code and the register does not change.
    l10n::live(this, [code, title, login, stepLabels, linkButton, uploadButton, safety] {
        const OfficialSource* r = official_sources::find(code);
        title->setText(r->title());
        login->setText(official_sources::sourceLoginLabel(r->login));
        const QStringList texts = r->steps();
        for (int i = 0; i < stepLabels.size() && i < texts.size(); ++i)
            stepLabels[i]->setText(texts[i]);
        if (linkButton)
            linkButton->setText(r->buttonLabel ? r->buttonLabel()
                                               : l10n::tr("Website openen", "Open website", "افتح الموقع"));
        if (uploadButton)
            uploadButton->setText(l10n::tr("Upload het gedownloade bestand", "Upload the downloaded file",
                                           "ارفع الملف الذي نزّلته"));
        if (safety)
            safety->setText(
                l10n::tr("Kwantel vraagt nooit om uw DigiD-, eHerkenning- of bankwachtwoord. U logt "
                         "alleen in op de officiële website.",
                         "Kwantel never asks for your DigiD, eHerkenning or bank password. You sign in on "
                         "the official website only.",
                         "لا يطلب Kwantel أبداً كلمة مرور DigiD أو eHerkenning أو البنك. تسجّل الدخول على "
                         "الموقع الرسمي فقط."));
    });
}

namespace official_sources {

// Shows the guide for a code in a modal sheet and returns while the sheet is still open, so what
// the handlers need is captured by value. An unknown code opens nothing. When the user presses
// upload, the sheet closes first and the callback runs afterwards from the event loop.
void showOfficialSource(QWidget* context, const QString& code, std::function<void()> upload) {
    if (!hasOfficialSource(code))
        return;
    QDialog* sheet = dialogs::bottomSheet(context, QStringLiteral("officialSourceSheet"));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(16, 8, 16, 16);
    auto* scroll = new QScrollArea(sheet);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Becomes null when the sheet is deleted, so the handler can tell that there is nothing left
    // to close.
    QPointer<QDialog> guard(sheet);
    std::function<void()> onUpload;
    // onUpload stays empty without a callback. Wrapping an empty upload would give a function that
    // is not empty, and the guide would show an upload button with nothing behind it.
    if (upload)
        onUpload = [guard, upload] {
            // upload is held by the closure and handed on by copy to the queued call, with qApp as
            // the receiver, so it does not need the sheet or the guide to still exist.
            if (guard)
                guard->accept();
            // After the sheet has gone.
            QMetaObject::invokeMethod(qApp, upload, Qt::QueuedConnection);
        };
    // The guide keeps its own height at the top; the sheet is as tall as the
    // guide, at most the window's height, and scrolls beyond that.
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    // The guide is made without a parent; the layout gives it to holder, and setWidget() below
    // gives holder to the scroll area, so the sheet owns them all.
    column->addWidget(new OfficialSourceGuide(code, onUpload));
    column->addStretch(1);
    scroll->setWidget(holder);
    layout->addWidget(scroll);
    // Before measuring, the style has to be applied and the layout calculated; otherwise the
    // height could come from fonts and sizes that are not the final ones.
    holder->ensurePolished();
    column->activate();
    const QMargins margins = layout->contentsMargins();
    // A sheet 400 wide leaves 400 - 16 - 16 = 368 for the guide. If the guide needs 500 at that
    // width, wanted is 500 + 8 + 16 + 4 = 528; in a window 480 high the sheet gets 480 and the
    // rest scrolls. The height must be asked for at the inner width, because wrapped steps grow
    // taller as it gets narrower.
    const int inner = sheet->width() - margins.left() - margins.right();
    const int wanted =
        (holder->hasHeightForWidth() ? holder->heightForWidth(inner) : holder->sizeHint().height()) +
        margins.top() + margins.bottom() + 4;
    sheet->resize(sheet->width(), std::min(wanted, context->window()->height()));
    // Closing deletes the sheet with all its children, which also sets guard to null.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    dialogs::dimBehind(sheet);
    sheet->open();
}

// Returns a button in each case, so a caller can lay it out without a null test. For an unknown
// code it stays hidden, with no text and no handler, and a caller should not show it.
QPushButton* whereToFindButton(QWidget* parent, const QString& code, std::function<void()> upload) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("whereToFind"));
    button->setProperty("role", "text");
    button->setFlat(true);
    button->setIcon(icons::icon(QStringLiteral("help"), icons::kBrand, 18));
    if (!hasOfficialSource(code)) {
        button->hide();
        return button;
    }
    // The sheet takes its height limit from this button's window. code and upload are copied into
    // the closure, since the click comes after this function has returned.
    QObject::connect(button, &QPushButton::clicked, button,
                     [button, code, upload] { showOfficialSource(button, code, upload); });
    l10n::live(button, [button] {
        button->setText(l10n::tr("Waar vind ik dit?", "Where do I find this?", "أين أجد هذا؟"));
    });
    return button;
}

} // namespace official_sources
} // namespace kwantel
