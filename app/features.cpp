// The composition of the program: every feature that the home screen, its
// account menu and the wide shell offer, in the sidebar's order, with the
// folder that builds it. Adding a screen is one entry here plus its own files.
#include "core/features.h"

#include "account/features.h"
#include "admin/features.h"
#include "bank_vat/features.h"
#include "books/features.h"
#include "payroll/features.h"
#include "processing/features.h"
#include "questions/features.h"
#include "records/features.h"
#include "staff/features.h"

#include "core/api.h"
#include "documents/archive_page.h"
#include "documents/chat.h"
#include "documents/document_viewer.h"
#include "documents/documents_page.h"
#include "documents/invoice_review.h"
#include "documents/rent_deposit.h"
#include "documents/smart_upload.h"
#include "getting_started/notice_cards.h"
#include "getting_started/onboarding.h"
#include "handover/features.h"
#include "organisation/office.h"
#include "organisation/team.h"
#include "sign_in/passkey_auth.h"
#include "sign_in/two_step.h"

namespace kwantel::features {

namespace {

// Shared condition for the handover and deposit sections. Team and bank connections test more than
// ownership, so they write their own lambda instead.
bool ownerOnly(const FeatureContext& c) {
    return c.owner;
}

// Fills in what every sidebar section needs and leaves build, pageName, label and available as
// Feature has them; the caller sets those on the returned copy before add(). Only the first
// section of each run passes a group (purchases, pnl, books, staff). When that first entry is
// moved or removed, hand its group to the entry that now leads the run.
Feature section(const char* id, const char* icon, l10n::Text title, int maxWidth,
                std::optional<l10n::Text> group = std::nullopt) {
    Feature f;
    f.id = QString::fromLatin1(id);
    f.icon = QString::fromLatin1(icon);
    f.title = title;
    f.place = Place::section;
    f.maxWidth = maxWidth;
    f.group = group;
    return f;
}

// The account menu's counterpart of section(): it takes the page name at once and sets neither a
// width nor a group.
Feature menuPage(const char* id, const char* icon, l10n::Text title, const char* pageName) {
    Feature f;
    f.id = QString::fromLatin1(id);
    f.icon = QString::fromLatin1(icon);
    f.title = title;
    f.place = Place::accountMenu;
    f.pageName = QString::fromLatin1(pageName);
    return f;
}

} // namespace

// The order of the add() calls is the order of the entries, so a new section goes where it must
// appear. The folder calls come after every add() here, and the neighbours are handed over last.
void compose() {
    // The three texts go by position: Dutch, English, Arabic. Swapping two of them still compiles
    // and shows the wrong language.
    const l10n::Text bookkeeping{"Boekhouding", "Bookkeeping", "المحاسبة"};
    const l10n::Text reports{"Rapporten", "Reports", "التقارير"};
    const l10n::Text work{"Werk", "Work", "العمل"};
    const l10n::Text organisation{"Organisatie", "Organisation", "المؤسسة"};

    // The books and reports of a period.
    add(section("purchases", "receipt", {"Inkoopfacturen", "Purchase invoices", "فواتير المشتريات"}, 1480,
                bookkeeping));
    add(section("sales", "pos", {"Verkopen", "Sales", "المبيعات"}, 1480));
    add(section("bankbook", "bank", {"Bank", "Bank", "البنك"}, 1480));
    add(section("ledger", "book", {"Grootboek", "General ledger", "دفتر الأستاذ العام"}, 1480));
    add(section("journal", "list", {"Memoriaal", "Journal", "دفتر اليومية"}, 1480));
    // The three reports are limited to a width of 1000, where the books above get 1480.
    add(section("pnl", "trend", {"Winst en verlies", "Profit and loss", "الأرباح والخسائر"}, 1000, reports));
    add(section("balance", "scale", {"Balans", "Balance sheet", "الميزانية العمومية"}, 1000));
    add(section("vat", "percent", {"Btw-aangifte", "VAT return", "إقرار ضريبة القيمة المضافة"}, 1000));

    // Work.
    add(section("books", "sparkles", {"Alles verwerken", "Process everything", "عالج كل شيء"}, 1100, work));
    add(section("questions", "forum", {"Vragen", "Questions", "الأسئلة"}, 1100));
    {
        // In the wide layout the section starts with the archive.
        Feature documents = section("documents", "archive", {"Documenten", "Documents", "المستندات"}, 1100);
        // The page name differs from the id: the section is still found as "documents", while the
        // page it opens is called "archivePage".
        documents.pageName = QStringLiteral("archivePage");
        // The builders capture nothing and read everything from the context they are called with,
        // so one registration serves any organisation. They dereference c.api, which must
        // therefore be set, and they pass the new page no parent.
        documents.build = [](const FeatureContext& c) -> Page* {
            // "group": the document group to start with.
            std::optional<QString> group;
            // Testing contains() keeps "no group asked for" apart from an empty one: without the
            // option group stays nullopt, while an option holding "" gives an optional with an
            // empty string in it.
            if (c.options.contains(QStringLiteral("group")))
                group = c.options.value(QStringLiteral("group")).toString();
            return new ArchivePage(*c.api, c.organizationId, group);
        };
        add(documents);
    }
    {
        // One stored document; "document" is its record (an archive item) as JSON text.
        Feature viewer;
        // Filled in by hand, because section() and menuPage() would put the entry in the sidebar
        // or the account menu; this page is opened from other screens with its record as an
        // option.
        viewer.id = QStringLiteral("documentViewer");
        viewer.icon = QStringLiteral("document");
        viewer.title = l10n::Text{"Document", "Document", "مستند"};
        viewer.place = Place::page;
        viewer.pageName = QStringLiteral("documentViewer");
        viewer.build = [](const FeatureContext& c) -> Page* {
            // The record travels as text because options hold plain values. Text that cannot be
            // parsed becomes {}, so fromJson() still gets a record to read and the viewer is made
            // without an exception here.
            const Json record =
                json::tryParse(c.options.value(QStringLiteral("document")).toString().toUtf8())
                    .value_or(Json::object());
            return new DocumentViewer(*c.api, c.organizationId, DocumentRef::fromJson(record));
        };
        add(viewer);
    }
    {
        // The documents page of the home tiles and My books.
        Feature page;
        // Inside this block the name "page" is the variable and hides the page() helper that the
        // security set-up below uses.
        page.id = QStringLiteral("documentsPage");
        page.icon = QStringLiteral("archive");
        page.title = l10n::Text{"Documenten", "Documents", "المستندات"};
        page.place = Place::page;
        page.reloadsHome = true;
        page.pageName = QStringLiteral("documentsPage");
        page.build = [](const FeatureContext& c) -> Page* {
            return new DocumentsPage(*c.api, c.organizationId);
        };
        add(page);
    }
    {
        Feature chat = section("chat", "chat", {"AI-boekhouder", "AI accountant", "المحاسب الذكي"}, 900);
        chat.reloadsHome = true;
        chat.pageName = QStringLiteral("chatPage");
        chat.build = [](const FeatureContext& c) -> Page* {
            ChatOptions options;
            // A missing option reads as false, so a chat opened without "camera" starts without
            // it.
            options.startWithCamera = c.options.value(QStringLiteral("camera")).toBool();
            if (c.options.contains(QStringLiteral("documentId")))
                options.documentId = c.options.value(QStringLiteral("documentId")).toString();
            // The chat gets the whole organisation record, where the other pages here get only its
            // id.
            auto* page = new Chat(*c.api, c.organization, options);
            // The id is also put on the page as a property, so that an open chat can be matched to
            // its document from outside. A chat opened without a document leaves the property
            // unset.
            if (options.documentId)
                page->setProperty("documentId", *options.documentId);
            return page;
        };
        add(chat);
    }

    // The organisation.
    {
        Feature staff =
            section("staff", "badge", {"Medewerkers", "Employees", "الموظفون"}, 1100, organisation);
        staff.pageName = QStringLiteral("payrollPage");
        add(staff);
    }
    {
        Feature partners = section("partners", "group", {"Vennoten", "Partners", "الشركاء"}, 1100);
        // Only these three legal forms have partners. The comparison is exact and in capitals:
        // "VOF" shows the section, while "BV", "vof" or an empty form hides it.
        partners.available = [](const FeatureContext& c) {
            const QString form = c.legalForm();
            return form == QLatin1String("VOF") || form == QLatin1String("MAATSCHAP") ||
                   form == QLatin1String("CV");
        };
        add(partners);
    }
    {
        Feature records = section("records", "folder", {"Mijn administratie", "My records", "سجلاتي"}, 1100);
        // The label is a second text beside the title and does not replace it; a change of wording
        // may have to be made in both.
        records.label = l10n::Text{"Overige posten", "Other items", "بنود أخرى"};
        records.reloadsHome = true;
        records.pageName = QStringLiteral("recordsPage");
        add(records);
    }
    {
        Feature handover =
            section("handover", "folder-copy", {"Aan de slag", "Getting started", "البداية"}, 1100);
        handover.label = l10n::Text{"Overstappen van boekhouder", "Switching accountant", "تغيير المحاسب"};
        handover.available = ownerOnly;
        handover.pageName = QStringLiteral("handoverPage");
        add(handover);
    }
    {
        Feature deposit =
            section("deposit", "house", {"Huurwaarborg", "Rent deposit", "تأمين الإيجار"}, 1100);
        deposit.available = ownerOnly;
        deposit.reloadsHome = true;
        deposit.pageName = QStringLiteral("rentDepositPage");
        deposit.build = [](const FeatureContext& c) -> Page* {
            // Besides the condition above, the page itself is told whether the user is the owner
            // and whether this is a demo.
            return new RentDepositReview(*c.api, c.organizationId, c.owner, c.demo);
        };
        add(deposit);
    }
    {
        // The id "bank" belongs to the connections; the bank book in the first group is
        // "bankbook". Links to either must use the right one.
        Feature bank =
            section("bank", "link", {"Bankkoppelingen", "Bank connections", "الاتصالات البنكية"}, 1100);
        // Both must hold: an owner for whom no bank providers are offered does not see the
        // section.
        bank.available = [](const FeatureContext& c) { return c.owner && c.bankProviders; };
        bank.reloadsHome = true;
        bank.pageName = QStringLiteral("bankConnectionsPage");
        add(bank);
    }

    // The pages of the account menu.
    {
        Feature account =
            menuPage("account", "account", {"Mijn account", "My account", "حسابي"}, "accountPage");
        account.available = [](const FeatureContext& c) { return !c.personal; };
        account.reloadsHome = true;
        add(account);
    }
    {
        Feature team = menuPage("team", "group",
                                {"Team en boekhouder", "Team and bookkeeper", "الفريق والمحاسب"}, "teamPage");
        // The team page is kept from everyone but the owner, and from the owner too in a demo.
        team.available = [](const FeatureContext& c) { return c.owner && !c.demo; };
        team.build = [](const FeatureContext& c) -> Page* { return new TeamPage(*c.api, c.organizationId); };
        add(team);
    }
    {
        Feature admin =
            menuPage("admin", "shield", {"Beheerpaneel", "Control panel", "لوحة التحكم"}, "adminPanel");
        admin.available = [](const FeatureContext& c) { return c.admin; };
        add(admin);
    }
    {
        Feature passkeys =
            menuPage("passkeys", "fingerprint",
                     {"Inloggen met vingerafdruk", "Sign in with fingerprint", "تسجيل الدخول ببصمة الإصبع"},
                     "passkeysPage");
        // Passkeys and two-step sign-in belong to the person and not to an organisation, so these
        // pages get only the api.
        passkeys.build = [](const FeatureContext& c) -> Page* { return new PasskeysPage(*c.api); };
        add(passkeys);
    }
    {
        // The account's security set-up that the home screen, the account
        // page and the notice cards open; "mandatory": the service requires
        // it before anything else.
        Feature setup =
            page("securitySetup", "lock", {"Beveilig uw account", "Secure your account", "أمّن حسابك"});
        // Without the "mandatory" option toBool() gives false, so a caller that must force the
        // set-up has to pass it explicitly.
        setup.build = [](const FeatureContext& c) -> Page* {
            return new SecuritySetupPage(*c.api, c.options.value(QStringLiteral("mandatory")).toBool());
        };
        add(setup);
    }
    {
        Feature twoStep =
            menuPage("twostep", "lock",
                     {"Inloggen in twee stappen", "Two-step sign-in", "تسجيل الدخول بخطوتين"}, "twoStepPage");
        twoStep.build = [](const FeatureContext& c) -> Page* { return new TwoStepPage(*c.api); };
        add(twoStep);
    }

    // These calls run after all sections above have been added, so a folder can count on finding
    // them.
    bank_vat::registerFeatures();
    questions::registerFeatures();
    records::registerFeatures();
    processing::registerFeatures();
    // The folders give their registered sections their screens.
    books::provideFeatures();
    payroll::registerFeatures();
    staff::registerFeatures();
    admin::provideFeatures();
    handover::provideFeatures();
    account::provideFeatures();

    // Filled in locally and handed over in one move at the end, so that no reader meets a
    // half-filled set.
    Neighbours n;
    n.onboardingDone = [](Api& api) { return onboarding::onboardingDone(api); };
    n.isBookkeeper = [](Api& api) { return onboarding::isBookkeeper(api); };
    // The address is taken by value and moved on, because the question is a coroutine that still
    // needs it after this lambda has returned. The answer has three outcomes: true to create the
    // account, false to correct the address, and nullopt when the dialog is closed without a
    // choice.
    n.confirmNewAccount = [](QWidget* context, QString email) {
        return onboarding::confirmNewAccount(context, std::move(email));
    };
    n.onboarding = [](Api& api, std::function<void()> onDone) -> Page* {
        return new OnboardingFlow(api, std::move(onDone));
    };
    n.office = [](Api& api, std::function<void(const Json&)> onOpen,
                  std::function<void()> onSignOut) -> QWidget* {
        return new OfficePage(api, std::move(onOpen), std::move(onSignOut));
    };
    n.accountReminders = [](Api& api, QWidget* parent) -> QWidget* {
        return new AccountReminders(api, parent);
    };
    n.consentCard = [](Api& api, const QString& organizationId, QWidget* parent) -> QWidget* {
        return new DpaConsentCard(api, organizationId, parent);
    };
    n.uploadCard = [](Api& api, const QString& organizationId, std::function<void()> onDone,
                      QWidget* parent) -> QWidget* {
        // An empty onDone is replaced by a function that does nothing, since calling an empty
        // std::function throws std::bad_function_call. The test comes before the move, so a given
        // callback arrives intact.
        return new UploadEverything(
            api, organizationId, onDone ? std::move(onDone) : [] {}, parent);
    };
    n.questionsBanner = questions::banner;
    n.booksBanner = processing::banner;
    setNeighbours(std::move(n));
}

} // namespace kwantel::features
