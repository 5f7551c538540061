// The operators' control panel and the review of one customer organisation.
#include "admin/admin_organization.h"
#include "admin/admin_panel.h"
#include "core/api.h"
#include "core/card_list.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "core/style.h"
#include "documents/document_viewer.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/file_size_limit.h"
#include "support/run_task.h"
#include "support/screens.h"
#include "support/screenshots.h"
#include "support/settle.h"
#include "support/test_main.h"
#include "support/text_fit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using kwantel::AdminOrganization;
using kwantel::AdminPanel;
using kwantel::CardListModel;
using kwantel::Json;

namespace {

// The panel is locked only when two-step sign-in is required and not enabled; (true, true) and
// (false, false) both open it. The activation flag does not touch the panel itself: it is handed
// on to the review and decides its activate button.
Json status(bool mfaRequired, bool mfaEnabled, bool activation = true) {
    return {{"admin", true},
            {"mfaRequired", mfaRequired},
            {"mfaEnabled", mfaEnabled},
            {"activationEnabled", activation}};
}

// The third customer is kept thin on purpose: its id is text, and it has neither owners nor a
// status. It shows what the cards do with absent values.
Json customers() {
    return Json::array({
        {{"id", 7002},
         {"name", "Van Dam & Kaya VOF"},
         {"owners", Json::array({"ruben@vandamkaya.test", "elif@vandamkaya.test"})},
         {"activation_status", "PENDING_VERIFICATION"},
         {"documents", 4}},
        {{"id", 7005},
         {"name", "Studio Lente"},
         {"owners", {"lotte@studiolente.test"}},
         {"activation_status", "ACTIVE"},
         {"documents", 38}},
        {{"id", "x-9"}, {"name", "Groenteboer Al-Amin"}, {"documents", 1}},
    });
}

// A customer as the review gets it; `change` adjusts it.
Json customer(const std::function<void(Json&)>& change = {}) {
    // The starting point can do everything: an unverified extract (ev-1) to view or decide on, a
    // verified letter (ev-2) that can only be viewed, and a check id that makes activation
    // possible. Tests take away or replace what they are about.
    Json o = {{"id", 7004},
              {"name", "Hassan Klussenbedrijf"},
              {"owners", Json::array({"youssef@hassanklus.test"})},
              {"legal_form", "EENMANSZAAK"},
              {"activation_status", "PENDING_VERIFICATION"},
              {"dpa", true},
              {"intake", false},
              {"kvk_number", "90000303"},
              {"kvk_extract", "UNVERIFIED"},
              {"kvk_extract_id", "ev-1"},
              {"vat_letter", "VERIFIED"},
              {"vat_letter_id", "ev-2"},
              {"kvk_check_id", "chk-1"},
              {"documents", 2}};
    // An empty std::function throws when called, so the default argument has to be tested first.
    // The change runs last and may also erase fields.
    if (change)
        change(o);
    return o;
}

using testing::buttonWithText;

} // namespace

// --- the control panel ----------------------------------------------------------------

class AdminPanelTest : public QObject, public testing::ScreenBench {
    Q_OBJECT
    AdminPanel* panel = nullptr;
    // Made anew for each test, so lastText() is empty until a screen shows something.
    kwantel::Messenger* messenger = nullptr;

    // Finds hidden widgets too, so a test can ask whether one is visible without first checking
    // for null.
    template <typename T> T* find(const QString& name) const { return testing::child<T>(panel, name); }
    QAbstractItemView* list() const { return find<QAbstractItemView>("adminCustomers"); }
    // One text per card in the model's order, read from the model and so independent of what is
    // scrolled into view. A role without a value gives an empty text.
    QStringList rows(int role) const {
        QStringList out;
        QAbstractItemModel* model = list()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            out << model->index(row, 0).data(role).toString();
        return out;
    }
    // A hidden line counts as no error, whatever text it still holds.
    QString error() const {
        auto* l = find<QLabel>("adminError");
        return l->isVisible() ? l->text() : QString();
    }
    QPushButton* newAccount() const { return find<QPushButton>("adminNewAccount"); }
    // Showing the panel starts its load, so the answers must be registered before this.
    void makePanel() {
        panel = new AdminPanel(*api);
        nav->show(panel);
    }
    // The bar hides after a failure as well, so this says that loading has ended, not that it
    // succeeded.
    void loaded() { WAIT_VERIFY(!find<QWidget>("loadingBar")->isVisible()); }
    // Opens the new-account dialog and fills it in.
    QDialog* fillAccount(const QString& email, const QString& name, int form) {
        // QVERIFY cannot be used here, since it returns without a value. The helper gives null
        // when no dialog comes, and the caller checks that.
        QTest::mouseClick(newAccount(), Qt::LeftButton);
        QDialog* dialog = testing::waitForDialog("newAccountDialog");
        if (!dialog)
            return nullptr;
        QTest::keyClicks(dialog->findChild<QLineEdit*>("field-email"), email);
        QTest::keyClicks(dialog->findChild<QLineEdit*>("field-businessName"), name);
        // form is the position in the list, not a legal form code: 1 is Eenmanszaak.
        dialog->findChild<QComboBox*>("field-legalForm")->setCurrentIndex(form);
        return dialog;
    }

  private Q_SLOTS:
    // A new bench and messenger for every test and data row; the service on it has no answers
    // until the test registers them.
    void init() {
        openBench({900, 800});
        messenger = new kwantel::Messenger(nav.get());
    }
    void cleanup() { closeBench(); }

    void lockedPanelAsksOnlyForTheStatus() {
        // Required but not turned on: the one combination that locks the panel.
        service->onJson("GET", "/admin/me", status(true, false));
        makePanel();
        loaded();
        QCOMPARE(panel->title(), QStringLiteral("Control panel"));
        QVERIFY(panel->isLocked());
        QVERIFY(find<QWidget>("adminLocked")->isVisible());
        QCOMPARE(find<QLabel>("adminLockedTitle")->text(), QStringLiteral("Turn on two-step sign-in first"));
        QCOMPARE(find<QLabel>("adminLockedText")->text(),
                 QStringLiteral("The control panel only opens with two-step sign-in."));
        QVERIFY(!newAccount()->isVisible());
        QVERIFY(!find<QWidget>("adminEmpty")->isVisible());
        QVERIFY(!list()->isVisible());
        // The whole log is compared, so asking for customers while locked would fail here, even if
        // nothing of them were shown.
        QCOMPARE(service->log(), QStringList({"GET /admin/me"}));
    }

    // Turned on, or not asked for: either is enough to open the panel.
    void openPanelListsEveryCustomer_data() {
        QTest::addColumn<bool>("required");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("two-step on") << true << true;
        QTest::newRow("not required") << false << false;
    }
    void openPanelListsEveryCustomer() {
        QFETCH(bool, required);
        QFETCH(bool, enabled);
        service->onJson("GET", "/admin/me", status(required, enabled));
        service->onJson("GET", "/admin/organizations", customers());
        makePanel();
        loaded();
        // The status comes first, and the list is asked for only after it allows that.
        QCOMPARE(service->log(), QStringList({"GET /admin/me", "GET /admin/organizations"}));
        QVERIFY(!find<QWidget>("adminLocked")->isVisible());
        QVERIFY(newAccount()->isVisible());
        QVERIFY(newAccount()->isEnabled());
        QCOMPARE(newAccount()->text(), QStringLiteral("New account"));
        // The cards keep the order of the answer; sorting by name would put Groenteboer Al-Amin
        // first.
        QCOMPARE(rows(Qt::DisplayRole),
                 QStringList({"Van Dam & Kaya VOF", "Studio Lente", "Groenteboer Al-Amin"}));
        // No owners: an empty first line.
        QCOMPARE(rows(CardListModel::SubtitleRole),
                 QStringList({"ruben@vandamkaya.test, elif@vandamkaya.test", "lotte@studiolente.test", ""}));
        // The third customer has no status and is shown as awaiting checks, not as active.
        QCOMPARE(rows(CardListModel::DetailRole),
                 QStringList({"Awaiting checks · documents: 4", "Active · documents: 38",
                              "Awaiting checks · documents: 1"}));
        // The mark follows the same status as the text, including the absent one.
        QCOMPARE(rows(CardListModel::MarkRole), QStringList({"hourglass", "verified", "hourglass"}));
        testing::shoot(nav.get(), QStringLiteral("admin-customers"));
    }

    void noCustomersSaysSo() {
        service->onJson("GET", "/admin/me", status(false, false));
        // An empty list is a good answer, so a text takes the place of the list and no error is
        // shown.
        service->onJson("GET", "/admin/organizations", Json::array());
        makePanel();
        loaded();
        QVERIFY(find<QWidget>("adminEmpty")->isVisible());
        QCOMPARE(find<QLabel>("adminEmpty")->text(), QStringLiteral("No customers yet."));
        QVERIFY(!list()->isVisible());
    }

    void refusedStatusShowsItsTextAndNothingElse() {
        // Here the status request itself is refused, which is something else than a locked panel:
        // there is an error line and no advice about signing in.
        service->onJson("GET", "/admin/me", {{"message", "FORBIDDEN"}}, 403);
        makePanel();
        loaded();
        QCOMPARE(error(), QStringLiteral("Exception: Action failed (403)"));
        QVERIFY(!newAccount()->isVisible());
        QVERIFY(!list()->isVisible());
        QVERIFY(!find<QWidget>("adminLocked")->isVisible());
        // Without a usable status the customers are not asked for.
        QCOMPARE(service->log(), QStringList({"GET /admin/me"}));
    }

    void refusedListKeepsTheEarlierOne() {
        service->onJson("GET", "/admin/me", status(false, false));
        service->onJson("GET", "/admin/organizations", customers());
        // Answers for the same path are used in turn: the first load gets the customers, the
        // reload by F5 gets this refusal.
        service->onJson("GET", "/admin/organizations", {{"message", "FORBIDDEN"}}, 403);
        makePanel();
        loaded();
        QCOMPARE(list()->model()->rowCount(), 3);
        QTest::keyClick(panel, Qt::Key_F5);
        WAIT_COMPARE(error(), QStringLiteral("Exception: Action failed (403)"));
        // The failed reload puts an error next to the three cards and does not clear them.
        QCOMPARE(list()->model()->rowCount(), 3);
        QVERIFY(newAccount()->isVisible());
    }

    void wrongAnswerIsAFailure() {
        service->onJson("GET", "/admin/me", status(false, false));
        // The request succeeds, but an entry that is not an object makes the whole load fail.
        service->onJson("GET", "/admin/organizations", Json::array({"not an object"}));
        makePanel();
        loaded();
        QVERIFY(!error().isEmpty());
        // Nothing was loaded before, so the button stays hidden; after a failed reload of a good
        // list it stays visible.
        QVERIFY(!newAccount()->isVisible());
    }

    void createsAnAccountAndReloads() {
        service->onJson("GET", "/admin/me", status(false, false));
        service->onJson("GET", "/admin/organizations", customers());
        // 201 counts as success just as 200 does.
        service->onJson("POST", "/admin/accounts", {{"ok", true}}, 201);
        makePanel();
        loaded();
        // Both texts have spaces around them, to show that they are trimmed before sending.
        QDialog* dialog = fillAccount("  nieuw@klant.test ", " Bakkerij Nieuw  ", 1);
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>("dialogTitle")->text(), QStringLiteral("New customer account"));
        QCOMPARE(dialog->findChild<QLabel*>("formFootnote")->text(),
                 QStringLiteral("The customer gets a welcome email to choose a password."));
        // The list shows a readable name, while the request below carries the code EENMANSZAAK.
        QCOMPARE(dialog->findChild<QComboBox*>("field-legalForm")->currentText(),
                 QStringLiteral("Eenmanszaak"));
        QTest::mouseClick(dialog->findChild<QPushButton*>("formConfirm"), Qt::LeftButton);
        WAIT_COMPARE(messenger->lastText(), QStringLiteral("Account created and welcome email sent."));
        QCOMPARE(service->requestsTo("POST", "/admin/accounts").value(0).json,
                 Json({{"email", "nieuw@klant.test"},
                       {"businessName", "Bakkerij Nieuw"},
                       {"legalForm", "EENMANSZAAK"}}));
        // The list is fetched a second time, so that the new customer can appear in it.
        WAIT_COMPARE(service->count("GET", "/admin/organizations"), 2);
        // Closing the dialog and turning the button on again follow the answer, so both are waited
        // for.
        WAIT_VERIFY(!QApplication::activeModalWidget());
        WAIT_VERIFY(newAccount()->isEnabled());
    }

    void legalFormStartsAtVofAndFieldsGoAsTyped() {
        service->onJson("GET", "/admin/me", status(false, false));
        service->onJson("GET", "/admin/organizations", customers());
        service->onJson("POST", "/admin/accounts", {{"message", "INVALID_EMAIL"}}, 400);
        makePanel();
        loaded();
        QTest::mouseClick(newAccount(), Qt::LeftButton);
        QDialog* dialog = testing::waitForDialog("newAccountDialog");
        QVERIFY(dialog);
        // Nothing is checked here: the service refuses.
        QTest::keyClick(dialog->findChild<QLineEdit*>("field-email"), Qt::Key_Return);
        WAIT_COMPARE(service->count("POST", "/admin/accounts"), 1);
        // The empty texts are sent and not left out, and the untouched list gives VOF.
        QCOMPARE(service->requestsTo("POST", "/admin/accounts").value(0).json,
                 Json({{"email", ""}, {"businessName", ""}, {"legalForm", "VOF"}}));
    }

    void failedCreationKeepsWhatWasTyped() {
        service->onJson("GET", "/admin/me", status(false, false));
        service->onJson("GET", "/admin/organizations", customers());
        service->onJson("POST", "/admin/accounts", {{"message", "EMAIL_EXISTS"}}, 409);
        makePanel();
        loaded();
        QDialog* dialog = fillAccount("sem@koffienoord.test", "Koffie", 1);
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton*>("formConfirm"), Qt::LeftButton);
        auto* errorLine = dialog->findChild<QLabel*>("formError");
        // EMAIL_EXISTS has no text of its own here, so the general one with the status is shown.
        WAIT_COMPARE(errorLine->text(), QStringLiteral("Exception: Action failed (409)"));
        QVERIFY(errorLine->isVisible());
        // The same dialog is still open, not a new one that was filled in again.
        QCOMPARE(QApplication::activeModalWidget(), dialog);
        QCOMPARE(dialog->findChild<QLineEdit*>("field-email")->text(),
                 QStringLiteral("sem@koffienoord.test"));
        QCOMPARE(dialog->findChild<QLineEdit*>("field-businessName")->text(), QStringLiteral("Koffie"));
        QCOMPARE(dialog->findChild<QComboBox*>("field-legalForm")->currentIndex(), 1);
        // Both buttons work again, so the operator can correct the form and retry.
        QVERIFY(dialog->findChild<QPushButton*>("formConfirm")->isEnabled());
        QVERIFY(newAccount()->isEnabled());
        // Only the first load: a failed creation changes nothing, so the list is not fetched
        // again.
        QCOMPARE(service->count("GET", "/admin/organizations"), 1);
        // Cancel closes it; nothing more is sent.
        QTest::mouseClick(dialog->findChild<QPushButton*>("formCancel"), Qt::LeftButton);
        WAIT_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(service->count("POST", "/admin/accounts"), 1);
    }

    void oneRequestWhileCreating() {
        service->onJson("GET", "/admin/me", status(false, false));
        service->onJson("GET", "/admin/organizations", customers());
        // This request is never answered, which holds the form in its sending state for as long as
        // the checks need.
        service->on("POST", "/admin/accounts", testing::FakeService::silence());
        makePanel();
        loaded();
        QDialog* dialog = fillAccount("a@b.test", "Zaak", 0);
        QVERIFY(dialog);
        auto* create = dialog->findChild<QPushButton*>("formConfirm");
        // Three ways to send twice: another click, a double click and Return in a field. The last
        // one passes the button by, so turning the button off is not enough by itself.
        QTest::mouseClick(create, Qt::LeftButton);
        QTest::mouseDClick(create, Qt::LeftButton);
        QTest::keyClick(dialog->findChild<QLineEdit*>("field-businessName"), Qt::Key_Return);
        WAIT_COMPARE(service->requestsTo("POST", "/admin/accounts").size(), 1);
        QVERIFY(!create->isEnabled());
        QVERIFY(!newAccount()->isEnabled());
        // Esc does not drop the form while it is being sent.
        WAIT_COMPARE(QApplication::activeWindow(), dialog);
        // The key goes to the widget with the focus, which is in the dialog only once that is the
        // active window; hence the wait above.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(QApplication::activeModalWidget(), dialog);
        // Sends a probe and waits for its answer. A second POST sent earlier would have reached
        // the service by then and would be counted below.
        QVERIFY(testing::answered(*api));
        QCOMPARE(service->count("POST", "/admin/accounts"), 1);
    }

    // The only difference between the rows is the activation flag of the status, which must arrive
    // in the review opened from the panel.
    void reviewOpensWithTheStatusAndReloadsAfter_data() {
        QTest::addColumn<bool>("activation");
        QTest::addColumn<QString>("activateText");
        QTest::newRow("activation on") << true << "Activate";
        QTest::newRow("activation off") << false << "Activation is off on the server";
    }
    void reviewOpensWithTheStatusAndReloadsAfter() {
        QFETCH(bool, activation);
        QFETCH(QString, activateText);
        service->onJson("GET", "/admin/me", status(true, true, activation));
        service->onJson("GET", "/admin/organizations", customers());
        makePanel();
        loaded();
        // Getting the focus makes the first card current, so one Down lands on the second, Studio
        // Lente. Without the focus the keys would do nothing useful.
        list()->setFocus();
        QTest::keyClick(list(), Qt::Key_Down);
        QTest::keyClick(list(), Qt::Key_Return);
        WAIT_COMPARE(nav->depth(), 2);
        auto* review = qobject_cast<AdminOrganization*>(nav->top());
        // The screen on top must be the review; the cast gives null for any other screen.
        QVERIFY(review);
        QCOMPARE(review->title(), QStringLiteral("Studio Lente"));
        QCOMPARE(review->findChild<QPushButton*>("activateOrganization")->text(), activateText);
        // A second open while the review is up opens nothing.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          list()->visualRect(list()->model()->index(0, 0)).center());
        // The click on the first card would have made the depth 3.
        QCOMPARE(nav->depth(), 2);
        // Nothing is reloaded while the review is up; that waits until it closes.
        QCOMPARE(service->count("GET", "/admin/organizations"), 1);
        QVERIFY(nav->back());
        WAIT_COMPARE(service->count("GET", "/admin/organizations"), 2);
        // The status is asked for again as well as the list, since the right to open the panel may
        // have changed meanwhile.
        WAIT_COMPARE(service->count("GET", "/admin/me"), 2);
        QCOMPARE(nav->depth(), 1);
    }

    void closingWhileLoadingTouchesNothing() {
        // Keeps the load under way, so the panel can be closed in the middle of it.
        service->on("GET", "/admin/me", testing::FakeService::silence());
        makePanel();
        // Closing before the request has gone out would test something else.
        WAIT_COMPARE(service->count("GET", "/admin/me"), 1);
        // A QPointer turns null when its object is deleted, so the test can see the panel go
        // without touching it.
        QPointer<AdminPanel> watched(panel);
        nav->popToBase();
        WAIT_VERIFY(!watched);
        // The service goes without answering; the failed load finds no panel.
        service.reset();
        // Waits until the failure has been handled; only then does an empty message prove that
        // nothing was shown for it.
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
        QCOMPARE(messenger->lastText(), QString());
    }

    void arabicCardsKeepTheirTexts() {
        // Set before the panel is made, so that its texts are built in Arabic from the start.
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::ar);
        service->onJson("GET", "/admin/me", status(false, false));
        service->onJson("GET", "/admin/organizations", customers());
        makePanel();
        loaded();
        QCOMPARE(panel->title(), QStringLiteral("لوحة التحكم"));
        // The order of the parts, the dot between them and the digits are the same as in English;
        // only the words differ.
        QCOMPARE(list()->model()->index(1, 0).data(CardListModel::DetailRole).toString(),
                 QStringLiteral("نشط · المستندات: 38"));
    }
};

// --- the review of one organisation ---------------------------------------------------

class AdminOrganizationTest : public QObject, public testing::ScreenBench {
    Q_OBJECT
    AdminOrganization* page = nullptr;
    // Takes the texts of finished and failed actions. The screens have no line of their own for
    // these, so the tests read them here.
    kwantel::Messenger* messenger = nullptr;
    // One directory for all tests of this class, removed with its content at the end. Each test
    // must therefore use its own file names.
    QTemporaryDir dir;

    template <typename T> T* find(const QString& name) const { return testing::child<T>(page, name); }
    // Builds names such as evidence-kvk_extract-approve. The row is the field of the document, and
    // the action is view, approve or ask.
    QToolButton* evidenceButton(const char* row, const char* which) const {
        return find<QToolButton>(
            QStringLiteral("evidence-%1-%2").arg(QLatin1String(row), QLatin1String(which)));
    }
    QString text(const QString& name) const { return find<QLabel>(name)->text(); }
    QPushButton* activateButton() const { return find<QPushButton>("activateOrganization"); }
    QPushButton* deleteButton() const { return find<QPushButton>("deleteOrganization"); }
    QPushButton* recordButton() const { return find<QPushButton>("recordKvk"); }
    // The page gets the organisation as it is and fetches nothing, so no answers are needed
    // beforehand. Clicks aim at the middle of a widget, so the page must be laid out before one is
    // sent. A QVERIFY that fails here returns from this helper only.
    void makePage(const Json& o, bool activation = true) {
        page = new AdminOrganization(*api, o, activation);
        nav->show(page);
        QVERIFY(testing::laidOut(deleteButton()));
    }
    // Fills the open form `name` with texts by field and saves it.
    void saveForm(const QString& name, const QMap<QString, QString>& texts = {}) {
        // Waits for the dialog, so it may be called straight after the click that opens it.
        QDialog* dialog = testing::waitForDialog(name);
        QVERIFY2(dialog, qPrintable(name));
        // The keys are field names without "field-". Text is added to what a field already holds,
        // so fields to be replaced must be cleared first.
        for (auto it = texts.begin(); it != texts.end(); ++it)
            QTest::keyClicks(dialog->findChild<QLineEdit*>("field-" + it.key()), it.value());
        QTest::mouseClick(dialog->findChild<QPushButton*>("formConfirm"), Qt::LeftButton);
    }

  private Q_SLOTS:
    // The fakes for sharing, opening and picking files outlive a single test, so what an earlier
    // one left in them is cleared here.
    void init() {
        openBench({900, 900});
        messenger = new kwantel::Messenger(nav.get());
        testing::shareSheet().files.clear();
        testing::launcher().opened.clear();
        testing::picker().locations.clear();
        testing::picker().suggestedNames.clear();
    }
    void cleanup() { closeBench(); }

    void showsTheOrganisation() {
        // Two issues, to show that they are joined with a comma into one line.
        makePage(customer([](Json& o) { o["kvk_issues"] = Json::array({"Name differs", "No address"}); }));
        QCOMPARE(page->title(), QStringLiteral("Hassan Klussenbedrijf"));
        // The legal form is shown as its code, unlike in the new-account dialog.
        QCOMPARE(text("orgOwners"), QStringLiteral("youssef@hassanklus.test · EENMANSZAAK"));
        QCOMPARE(text("orgStatus"), QStringLiteral("Awaiting checks"));
        QCOMPARE(text("rowDpaTitle"), QStringLiteral("Processing agreement accepted"));
        QCOMPARE(text("rowIntakeTitle"), QStringLiteral("Business questions"));
        QCOMPARE(text("rowKvkTitle"), QStringLiteral("KVK 90000303"));
        QCOMPARE(text("rowKvkDetail"), QStringLiteral("Name differs, No address"));
        QVERIFY(find<QLabel>("rowKvkDetail")->isVisible());
        QVERIFY(recordButton()->isVisible());
        QCOMPARE(recordButton()->text(), QStringLiteral("Record"));
        QCOMPARE(deleteButton()->text(), QStringLiteral("Delete account and data"));
        QVERIFY(service->log().isEmpty()); // nothing fetched until an action
    }

    void withoutNumberShowsADash() {
        // The field is erased, not emptied: the row has to cope with a number that is not there.
        makePage(customer([](Json& o) { o.erase("kvk_number"); }));
        QCOMPARE(text("rowKvkTitle"), QStringLiteral("KVK —"));
        // Without issues the line under the number is hidden, so it leaves no gap.
        QVERIFY(!find<QLabel>("rowKvkDetail")->isVisible());
    }

    // Viewing needs a document id. Deciding needs an id and the status UNVERIFIED, so a document
    // that was approved or asked for again can still be looked at but not decided on.
    void evidenceRows_data() {
        QTest::addColumn<QString>("status"); // empty: absent
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("view");
        QTest::addColumn<bool>("decide");
        QTest::newRow("verified") << "VERIFIED"
                                  << "ev-1"
                                  << "VERIFIED" << true << false;
        QTest::newRow("unverified") << "UNVERIFIED"
                                    << "ev-1"
                                    << "UNVERIFIED" << true << true;
        QTest::newRow("needs replacement") << "NEEDS_REPLACEMENT"
                                           << "ev-1"
                                           << "NEEDS_REPLACEMENT" << true << false;
        // A status without an id is still shown, but there is no document to open or to decide on.
        QTest::newRow("no id") << "UNVERIFIED"
                               << ""
                               << "UNVERIFIED" << false << false;
        QTest::newRow("not uploaded") << ""
                                      << ""
                                      << "Not uploaded" << false << false;
    }
    void evidenceRows() {
        QFETCH(QString, status);
        QFETCH(QString, id);
        QFETCH(QString, shown);
        QFETCH(bool, view);
        QFETCH(bool, decide);
        makePage(customer([&](Json& o) {
            // Both fields are removed first, because customer() sets them. Otherwise the rows with
            // empty values would quietly test ev-1.
            o.erase("kvk_extract");
            o.erase("kvk_extract_id");
            if (!status.isEmpty())
                o["kvk_extract"] = status.toStdString();
            if (!id.isEmpty())
                o["kvk_extract_id"] = id.toStdString();
        }));
        QCOMPARE(text("evidence-kvk_extractTitle"), QStringLiteral("KVK extract"));
        QCOMPARE(text("evidence-kvk_extractDetail"), shown);
        QCOMPARE(evidenceButton("kvk_extract", "view")->isVisible(), view);
        QCOMPARE(evidenceButton("kvk_extract", "approve")->isVisible(), decide);
        QCOMPARE(evidenceButton("kvk_extract", "ask")->isVisible(), decide);
        // The tooltips are set on hidden buttons too, so they can be compared in every row.
        QCOMPARE(evidenceButton("kvk_extract", "view")->toolTip(), QStringLiteral("View"));
        QCOMPARE(evidenceButton("kvk_extract", "approve")->toolTip(), QStringLiteral("Approve"));
        QCOMPARE(evidenceButton("kvk_extract", "ask")->toolTip(), QStringLiteral("Ask again"));
    }

    // The text depends on the server's setting alone, while the button works only with that
    // setting and a recorded check together. In the last row the check is there and still does not
    // help.
    void activateButtonStates_data() {
        QTest::addColumn<bool>("activation");
        QTest::addColumn<bool>("check");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("ready") << true << true << "Activate" << true;
        QTest::newRow("no check") << true << false << "Activate" << false;
        QTest::newRow("off on the server") << false << true << "Activation is off on the server" << false;
    }
    void activateButtonStates() {
        QFETCH(bool, activation);
        QFETCH(bool, check);
        QFETCH(QString, label);
        QFETCH(bool, enabled);
        makePage(customer([&](Json& o) {
                     if (!check)
                         o.erase("kvk_check_id");
                 }),
                 activation);
        // It is never hidden for a customer that awaits checks, so the operator can see why it
        // does not work.
        QVERIFY(activateButton()->isVisible());
        QCOMPARE(activateButton()->text(), label);
        QCOMPARE(activateButton()->isEnabled(), enabled);
    }

    void activeOrganisationKeepsOnlyDecisionsAndDeletion() {
        // Only the status changes; the extract is still unverified.
        makePage(customer([](Json& o) { o["activation_status"] = "ACTIVE"; }));
        QCOMPARE(text("orgStatus"), QStringLiteral("Active"));
        QVERIFY(!activateButton()->isVisible());
        QVERIFY(!recordButton()->isVisible());
        QVERIFY(deleteButton()->isVisible());
        QVERIFY(deleteButton()->isEnabled());
        // Activation does not settle the documents, so an unverified one can still be decided on.
        QVERIFY(evidenceButton("kvk_extract", "approve")->isVisible());
    }

    void actionsSendTheirBodies_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("form");      // empty: no form
        QTest::addColumn<QStringList>("typed"); // key=value
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("success");
        // Approving asks nothing and is sent on the first click; the other three go through a
        // form.
        QTest::newRow("approve") << "evidence-kvk_extract-approve"
                                 << "" << QStringList() << "/admin/organizations/7004/evidence/ev-1"
                                 << QByteArray(R"({"decision":"VERIFIED"})") << "Approved";
        // The spaces around the note are trimmed before it is sent.
        QTest::newRow("ask again") << "evidence-kvk_extract-ask"
                                   << "askAgainDialog" << QStringList({"note= Scan is blurry "})
                                   << "/admin/organizations/7004/evidence/ev-1"
                                   << QByteArray(
                                          R"({"decision":"NEEDS_REPLACEMENT","note":"Scan is blurry"})")
                                   << "Requested";
        // The form's own first choice, VOF, is sent when nobody touches it, although the customer
        // is an EENMANSZAAK.
        QTest::newRow("record")
            << "recordKvk"
            << "registryDialog"
            << QStringList({"kvkNumber=90000303", "name=Hassan Klussenbedrijf", "note=KVK search online"})
            << "/admin/organizations/7004/registry"
            << QByteArray(
                   R"({"kvkNumber":"90000303","name":"Hassan Klussenbedrijf","legalForm":"VOF","note":"KVK search online"})")
            << "Recorded";
        // checkId is no field of the form: it is the kvk_check_id of the organisation. The three
        // VAT values are the choices the form starts with.
        QTest::newRow("activate, choices unchanged")
            << "activateOrganization"
            << "activateDialog" << QStringList({"identityNote=Passport seen in a video call"})
            << "/admin/organizations/7004/activate"
            << QByteArray(
                   R"({"vatSystem":"FACTUUR","vatPeriod":"QUARTER","vatPeriodSource":"VAT_PERIOD_LETTER","identityNote":"Passport seen in a video call","checkId":"chk-1"})")
            << "Activated";
    }
    void actionsSendTheirBodies() {
        QFETCH(QString, button);
        QFETCH(QString, form);
        QFETCH(QStringList, typed);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, success);
        service->onJson("POST", path, {{"ok", true}});
        // The page finds its organisation by id in the full list. The other entry has id 1 and an
        // unverified extract, so picking the wrong one would show UNVERIFIED below.
        service->onJson("GET", "/admin/organizations",
                        Json::array({customer([](Json& o) { o["kvk_extract"] = "VERIFIED"; }),
                                     customer([](Json& o) { o["id"] = 1; })}));
        makePage(customer());
        QWidget* b = find<QWidget>(button);
        QTest::mouseClick(b, Qt::LeftButton);
        if (!form.isEmpty()) {
            QMap<QString, QString> texts;
            // Splits at the first "=" only, so a value may hold another one and keeps its spaces:
            // "note= Scan is blurry " gives note and " Scan is blurry ".
            for (const QString& t : typed)
                texts.insert(t.section('=', 0, 0), t.section('=', 1));
            saveForm(form, texts);
        }
        WAIT_COMPARE(service->count("GET", "/admin/organizations"), 1);
        // First the action, then the reload. The other order would show the organisation as it was
        // before.
        QCOMPARE(service->log(), QStringList({"POST " + path, "GET /admin/organizations"}));
        // Compared as parsed JSON, so the order of the fields does not matter.
        QCOMPARE(service->requestsTo("POST", path).value(0).json, Json::parse(body));
        // The success text is already there when the reload goes out; it does not wait for the
        // answer to that.
        QCOMPARE(messenger->lastText(), success);
        // The organisation as the service lists it now.
        WAIT_COMPARE(text("evidence-kvk_extractDetail"), QStringLiteral("VERIFIED"));
        QCOMPARE(nav->depth(), 1);
    }

    // All four actions that open a form; approving has none and so nothing to cancel.
    void cancelledFormsSendNothing_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("form");
        QTest::newRow("ask again") << "evidence-kvk_extract-ask"
                                   << "askAgainDialog";
        QTest::newRow("record") << "recordKvk"
                                << "registryDialog";
        QTest::newRow("activate") << "activateOrganization"
                                  << "activateDialog";
        QTest::newRow("delete") << "deleteOrganization"
                                << "purgeDialog";
    }
    void cancelledFormsSendNothing() {
        QFETCH(QString, button);
        QFETCH(QString, form);
        makePage(customer());
        QTest::mouseClick(find<QWidget>(button), Qt::LeftButton);
        QDialog* dialog = testing::waitForDialog(form);
        QVERIFY(dialog);
        // Esc reaches the form, not the page under it.
        WAIT_COMPARE(QApplication::activeWindow(), dialog);
        // Sent to the focused widget of the active window, the way a real key press would arrive.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        WAIT_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(testing::answered(*api));
        // The probe is the test's own request. That it stands alone shows that the cancelled form
        // sent nothing.
        QCOMPARE(service->log(), QStringList({"GET /probe"}));
        // Opening a form must not leave the page's buttons turned off after it is cancelled.
        QVERIFY(deleteButton()->isEnabled());
    }

    // After a save with empty fields every label of the form shows whole:
    // the dialog grows with its refusals, and a label that wraps keeps its
    // second line.
    void refusedFormShowsItsTextsWhole_data() {
        // Word lengths differ per language, so different labels wrap, and Arabic also turns the
        // layout around.
        QTest::addColumn<kwantel::AppLanguage>("language");
        QTest::newRow("nl") << kwantel::AppLanguage::nl;
        QTest::newRow("en") << kwantel::AppLanguage::en;
        QTest::newRow("ar") << kwantel::AppLanguage::ar;
    }
    void refusedFormShowsItsTextsWhole() {
        QFETCH(kwantel::AppLanguage, language);
        // In the program's look (its fonts decide what wraps), given back after.
        const QString sheet = qApp->styleSheet();
        // These settings belong to the whole application, so later tests would inherit any change
        // left in place.
        const QFont font = QApplication::font();
        const QPalette palette = QApplication::palette();
        // The name is kept and not the style itself, because the application deletes its old style
        // when it gets a new one.
        const QString style = qApp->style()->name();
        kwantel::applyStyle(*qApp);
        kwantel::l10n::appLanguage().set(language);
        // The direction does not follow from setting the language here, so it is set separately,
        // before the page is built.
        QGuiApplication::setLayoutDirection(kwantel::l10n::rightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        // Runs on every way out, including the early return of a failed check.
        const auto back = qScopeGuard([&] {
            kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en);
            QGuiApplication::setLayoutDirection(Qt::LeftToRight);
            qApp->setStyleSheet(sheet);
            QApplication::setFont(font);
            QApplication::setPalette(palette);
            QApplication::setStyle(style);
        });
        nav->window()->resize(1040, 680);
        makePage(customer());
        QTest::mouseClick(recordButton(), Qt::LeftButton);
        // No texts are given, so this just presses confirm on an empty form.
        saveForm("registryDialog");
        // The refused form is still open, so the same dialog is found again.
        QDialog* dialog = testing::waitForDialog("registryDialog");
        QVERIFY(dialog);
        WAIT_VERIFY(dialog->findChild<QLabel*>("refusal-note")->isVisible());
        // The dialog may need another layout pass to grow, so the texts are checked until they
        // fit; what is still cut off is printed with the failure.
        WAIT_VERIFY2(testing::textFaults(dialog).isEmpty(),
                     qPrintable(testing::textFaults(dialog).join('\n')));
        const QLabel* note = dialog->findChild<QLabel*>("label-note");
        // heightForWidth gives the height the text needs at its present width, all wrapped lines
        // included.
        QVERIFY(note->height() >= note->heightForWidth(note->width()));
        // The refusal came from the form, not from the service.
        QCOMPARE(service->count("POST", "/admin/organizations/7004/registry"), 0);
        // The picture has one name, so it is taken in one language only.
        if (language == kwantel::AppLanguage::en)
            testing::shoot(dialog, QStringLiteral("admin-registry-empty"));
    }

    // A required field left empty is refused on the field; nothing is sent.
    void requiredFieldsAreRefusedOnTheirField_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("field");
        QTest::newRow("how the owner was checked") << "activateOrganization"
                                                   << "activateDialog"
                                                   << "identityNote";
        QTest::newRow("what to replace") << "evidence-kvk_extract-ask"
                                         << "askAgainDialog"
                                         << "note";
        QTest::newRow("the name to delete") << "deleteOrganization"
                                            << "purgeDialog"
                                            << "confirmName";
    }
    void requiredFieldsAreRefusedOnTheirField() {
        QFETCH(QString, button);
        QFETCH(QString, form);
        QFETCH(QString, field);
        makePage(customer());
        QTest::mouseClick(find<QWidget>(button), Qt::LeftButton);
        // Three spaces count as empty, since the texts are trimmed before they are judged.
        saveForm(form, {{field, QStringLiteral("   ")}});
        QDialog* dialog = testing::waitForDialog(form);
        QVERIFY(dialog);
        // Each field has its own refusal label, named after the field.
        WAIT_COMPARE(dialog->findChild<QLabel*>("refusal-" + field)->text(), QStringLiteral("Fill this in."));
        // The focus moves to the refused field, so typing can go on there at once.
        QCOMPARE(dialog->focusWidget(), dialog->findChild<QLineEdit*>("field-" + field));
        QVERIFY(testing::answered(*api));
        // Just the probe, so neither the action nor a reload was sent.
        QCOMPARE(service->log(), QStringList({"GET /probe"}));
        QVERIFY(dialog->isVisible());
        // Closed by the test itself, since a refused form stays open.
        dialog->reject();
        WAIT_VERIFY(!QApplication::activeModalWidget());
    }

    // A refused form stays open with what was typed and the refusal in it;
    // it is sent again from there.
    void refusedFormKeepsWhatWasTyped() {
        service->onJson("POST", "/admin/organizations/7004/registry", {{"message", "INVALID_KVK_NUMBER"}},
                        400);
        makePage(customer());
        QTest::mouseClick(recordButton(), Qt::LeftButton);
        // Every field is filled, so the form lets it pass. The number 9000 is too short, but that
        // is for the service to say.
        saveForm(
            "registryDialog",
            {{"kvkNumber", "9000"}, {"name", "Hassan Klussenbedrijf"}, {"note", "Searched the register"}});
        QDialog* dialog = testing::waitForDialog("registryDialog");
        QVERIFY(dialog);
        WAIT_COMPARE(dialog->findChild<QLabel*>("formError")->text(),
                     QStringLiteral("Exception: Action failed (400)"));
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QLineEdit*>("field-note")->text(),
                 QStringLiteral("Searched the register"));
        // A refused action changes nothing, so there is nothing to reload.
        QCOMPARE(service->count("GET", "/admin/organizations"), 0);
        WAIT_VERIFY(dialog->findChild<QPushButton*>("formConfirm")->isEnabled());
        testing::shoot(dialog, QStringLiteral("admin-registry-refused"));
        // Corrected and sent again: it closes, says so and fetches the organisation.
        service->onJson("POST", "/admin/organizations/7004/registry", {{"ok", true}});
        service->onJson("GET", "/admin/organizations", Json::array({customer()}));
        QLineEdit* number = dialog->findChild<QLineEdit*>("field-kvkNumber");
        // Otherwise the new digits would be added to the old ones: 900090000303.
        number->clear();
        QTest::keyClicks(number, "90000303");
        QTest::mouseClick(dialog->findChild<QPushButton*>("formConfirm"), Qt::LeftButton);
        WAIT_COMPARE(service->count("GET", "/admin/organizations"), 1);
        WAIT_VERIFY(!QApplication::activeModalWidget());
        // The refused attempt and the corrected one, both from the same dialog.
        QCOMPARE(service->count("POST", "/admin/organizations/7004/registry"), 2);
        // value(1) is the second request; the first still carries 9000.
        QCOMPARE(service->requestsTo("POST", "/admin/organizations/7004/registry")
                     .value(1)
                     .json.value("kvkNumber", ""),
                 "90000303");
        QCOMPARE(messenger->lastText(), QStringLiteral("Recorded"));
    }

    void deletionNamesTheOrganisationAndCloses() {
        service->onJson("POST", "/admin/organizations/7004/purge", {{"ok", true}});
        // This list no longer holds 7004, as after a real deletion.
        service->onJson("GET", "/admin/organizations", Json::array({customer([](Json& o) { o["id"] = 1; })}));
        // Filled in when the page closes, so it has to outlive the page.
        testing::Pushed pushed;
        // makePage() is not used, because the page has to be put on the stack in a way that
        // records how it closes.
        page = new AdminOrganization(*api, customer(), true);
        testing::pushAndRecord(nav.get(), page, &pushed);
        QVERIFY(testing::laidOut(deleteButton()));
        QTest::mouseClick(deleteButton(), Qt::LeftButton);
        QDialog* dialog = testing::waitForDialog("purgeDialog");
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>("dialogTitle")->text(),
                 QStringLiteral("Delete everything permanently"));
        // The name stands in the warning and again beside the field, so the operator can see what
        // to copy.
        QVERIFY(dialog->findChild<QLabel*>("formNote")->text().contains("Hassan Klussenbedrijf"));
        QVERIFY(dialog->findChild<QLabel*>("label-confirmName")->text().startsWith("Type the exact name: "));
        QVERIFY(dialog->findChild<QLabel*>("label-confirmName")->text().contains("Hassan Klussenbedrijf"));
        saveForm("purgeDialog", {{"confirmName", "Hassan Klussenbedrijf"}});
        // The page closes by itself after the deletion and is not to be used from here on.
        WAIT_VERIFY(pushed.closed);
        // The typed name goes along in the request, so the service can compare it as well.
        QCOMPARE(service->requestsTo("POST", "/admin/organizations/7004/purge").value(0).json,
                 Json({{"confirmName", "Hassan Klussenbedrijf"}}));
        QCOMPARE(messenger->lastText(), QStringLiteral("Deleted"));
        // Closed without a result, so whoever opened the page gets no value back.
        QVERIFY(!pushed.result.isValid());
    }

    void failedActionShowsItsTextAndKeepsTheOrganisation() {
        service->onJson("POST", "/admin/organizations/7004/evidence/ev-1", {{"message", "CONFLICT"}}, 409);
        makePage(customer());
        QTest::mouseClick(evidenceButton("kvk_extract", "approve"), Qt::LeftButton);
        WAIT_COMPARE(messenger->lastText(), QStringLiteral("Exception: Action failed (409)"));
        // The failed action ends there, and no reload follows.
        QCOMPARE(service->log(), QStringList({"POST /admin/organizations/7004/evidence/ev-1"}));
        // The page waits for the service and does not show the approval in advance.
        QCOMPARE(text("evidence-kvk_extractDetail"), QStringLiteral("UNVERIFIED"));
        // The buttons come back after a failure too, so the action can be tried again.
        WAIT_VERIFY(evidenceButton("kvk_extract", "approve")->isEnabled());
    }

    void failedReloadFollowsTheSuccessText() {
        service->onJson("POST", "/admin/organizations/7004/evidence/ev-1", {{"ok", true}});
        // The approval succeeds and only the reload fails, so two texts come one after the other
        // and the last one is the failure.
        service->onJson("GET", "/admin/organizations", {{"message", "BOOM"}}, 500);
        makePage(customer());
        QTest::mouseClick(evidenceButton("kvk_extract", "approve"), Qt::LeftButton);
        WAIT_COMPARE(messenger->lastText(), QStringLiteral("Exception: Action failed (500)"));
        QCOMPARE(nav->depth(), 1);
        // The approval went through, but without a fresh list the page keeps showing the
        // organisation it had.
        QCOMPARE(text("evidence-kvk_extractDetail"), QStringLiteral("UNVERIFIED"));
    }

    void everyActionButtonWaitsForItsRequest() {
        // Never answered, so the page stays in its waiting state during the checks.
        service->on("POST", "/admin/organizations/7004/evidence/ev-1", testing::FakeService::silence());
        makePage(customer());
        auto* approve = evidenceButton("kvk_extract", "approve");
        QTest::mouseClick(approve, Qt::LeftButton);
        // Further clicks while waiting must add no request.
        QTest::mouseDClick(approve, Qt::LeftButton);
        WAIT_COMPARE(service->requestsTo("POST", "/admin/organizations/7004/evidence/ev-1").size(), 1);
        // One action blocks all the others, not just its own button, so two changes to the same
        // organisation cannot cross.
        for (QWidget* w : QList<QWidget*>{approve, evidenceButton("kvk_extract", "ask"), recordButton(),
                                          activateButton(), deleteButton()})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        // Viewing changes nothing, so it stays possible meanwhile.
        QVERIFY(evidenceButton("kvk_extract", "view")->isEnabled());
    }

    void closingWhileARequestRunsTouchesNothing() {
        service->on("POST", "/admin/organizations/7004/evidence/ev-1", testing::FakeService::silence());
        makePage(customer());
        QPointer<AdminOrganization> watched(page);
        QTest::mouseClick(evidenceButton("kvk_extract", "approve"), Qt::LeftButton);
        // The request has to be under way before the page closes; otherwise there would be nothing
        // left to fail.
        WAIT_COMPARE(service->count("POST", "/admin/organizations/7004/evidence/ev-1"), 1);
        QVERIFY(nav->back());
        // The page is really deleted, so an answer that still used it would reach freed memory.
        WAIT_VERIFY(!watched);
        // The service goes without answering: the request fails after the
        // screen has gone, and nothing is shown for it.
        service.reset();
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
        QCOMPARE(messenger->lastText(), QString());
    }

    // Each row starts with the signature of its file type, and that is all the viewer is chosen
    // by; none is a complete file.
    void shownDocuments_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("mime");
        QTest::newRow("pdf") << QByteArray("%PDF-1.4\n%demo\n") << "application/pdf";
        // The signature is 8 bytes and four zeros follow, which makes the length 12.
        QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1a\n0000", 12) << "image/png";
        // The space ends the escape \xe0; without it the zeros would be read as part of the same
        // number. Four bytes, the space and four zeros make 9.
        QTest::newRow("jpeg") << QByteArray("\xff\xd8\xff\xe0 0000", 9) << "image/jpeg";
    }
    void shownDocuments() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, mime);
        // Whatever type the service claims, the bytes decide.
        service->on("GET", "/admin/organizations/7004/evidence/ev-2",
                    httpkit::Response::bytes(bytes, "application/octet-stream"));
        makePage(customer());
        QTest::mouseClick(evidenceButton("vat_letter", "view"), Qt::LeftButton);
        // The document opens on top of the review, so going back returns to it.
        WAIT_COMPARE(nav->depth(), 2);
        auto* viewer = qobject_cast<kwantel::DocumentViewer*>(nav->top());
        QVERIFY(viewer);
        QCOMPARE(viewer->document().mime, mime);
        // The viewer is titled after the kind of document, not after a file name.
        QCOMPARE(viewer->title(), QStringLiteral("VAT period letter"));
        // Only the beginning is compared; the ending follows the type that was found.
        QVERIFY(viewer->document().fileName.startsWith("document."));
        QCOMPARE(service->log(), QStringList({"GET /admin/organizations/7004/evidence/ev-2"}));
        // Looking at a document does not hand it to another program.
        QVERIFY(testing::shareSheet().files.isEmpty());
        QVERIFY(evidenceButton("vat_letter", "view")->isEnabled());
    }

    void otherFilesAreOnlyOfferedToBeSaved_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("save");
        // A page with a script stands for content that must not be opened in the program or in a
        // browser.
        const QByteArray page("<!doctype html><script>alert(1)</script>");
        QTest::newRow("web page, saved") << page << true;
        QTest::newRow("web page, cancelled") << page << false;
        // One character short of the PDF signature, so a partial match must not be enough, nor
        // read past the end.
        QTest::newRow("short start of a PDF") << QByteArray("%PD") << true;
        // A file without bytes is no document either, but it can still be saved.
        QTest::newRow("empty") << QByteArray() << true;
    }
    void otherFilesAreOnlyOfferedToBeSaved() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, save);
        // Claimed to be a PDF: the claim does not count.
        service->on("GET", "/admin/organizations/7004/evidence/ev-1",
                    httpkit::Response::bytes(bytes, "application/pdf"));
        // Named after the data row, so a file saved by one row cannot be mistaken for the result
        // of another.
        const QString target = dir.filePath(QStringLiteral("saved-%1").arg(QTest::currentDataTag()));
        testing::picker().locations = {target};
        makePage(customer());
        QTest::mouseClick(evidenceButton("kvk_extract", "view"), Qt::LeftButton);
        QDialog* offer = testing::waitForDialog("untrustedFileDialog");
        QVERIFY(offer);
        QCOMPARE(offer->findChild<QLabel*>("dialogTitle")->text(), QStringLiteral("Not a PDF or image"));
        // Off as long as the offer is open, so the same file is not fetched twice.
        QVERIFY(!evidenceButton("kvk_extract", "view")->isEnabled());
        QPushButton* choice =
            buttonWithText(offer, save ? QStringLiteral("Save as…") : QStringLiteral("Cancel"));
        QVERIFY(choice);
        QTest::mouseClick(choice, Qt::LeftButton);
        // The button comes back once the choice has been carried out, so the file and the message
        // can be checked after this.
        WAIT_VERIFY(evidenceButton("kvk_extract", "view")->isEnabled());
        QCOMPARE(nav->depth(), 1); // never shown
        QVERIFY(testing::shareSheet().files.isEmpty());
        // Not given to an outside program either; saving is the only way out.
        QVERIFY(testing::launcher().opened.isEmpty());
        if (save) {
            // No ending is suggested, since the type is not known.
            QCOMPARE(testing::picker().suggestedNames, QStringList({"document"}));
            QFile written(target);
            QVERIFY(written.open(QIODevice::ReadOnly));
            // Written byte for byte, also when there are none.
            QCOMPARE(written.readAll(), bytes);
            QCOMPARE(messenger->lastText(), QStringLiteral("Saved"));
        } else {
            // Cancel ends it before a place to save is even asked for.
            QVERIFY(testing::picker().suggestedNames.isEmpty());
            QVERIFY(!QFile::exists(target));
        }
    }

    // Saved on a full disk: said, and the user's older file stays whole.
    void savingOnAFullDiskSaysSo() {
        // 5000 bytes, well over the 1024 that can be written below, so the save fails partway and
        // not at the start.
        service->on("GET", "/admin/organizations/7004/evidence/ev-1",
                    httpkit::Response::bytes(QByteArray(5000, 'x'), "text/csv"));
        const QString target = dir.filePath(QStringLiteral("kept.csv"));
        {
            // The inner block closes this file before the test goes on, so its text is on disk.
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the user's older file");
        }
        testing::picker().locations = {target};
        makePage(customer());
        QTest::mouseClick(evidenceButton("kvk_extract", "view"), Qt::LeftButton);
        QDialog* offer = testing::waitForDialog("untrustedFileDialog");
        QVERIFY(offer);
        {
            // Downloaded by now; the disk fills while the file is saved.
            const testing::FileSizeLimit full{1024};
            QVERIFY(full.ok());
            QTest::mouseClick(buttonWithText(offer, QStringLiteral("Save as…")), Qt::LeftButton);
            // Waited for inside the block, so the save has finished while the limit still holds.
            WAIT_VERIFY(evidenceButton("kvk_extract", "view")->isEnabled());
        }
        QCOMPARE(messenger->lastText(), QStringLiteral("Exception: The file could not be saved."));
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // A save that wrote straight into the target would have emptied or cut this file.
        QCOMPARE(kept.readAll(), QByteArray("the user's older file"));
        // The pattern also matches names that go on after kept.csv, hidden ones included, so a
        // half-written temporary file left beside it would be found.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("kept.csv*")}, QDir::Files | QDir::Hidden),
                 QStringList{"kept.csv"});
    }

    void failedDownloadSaysSo() {
        service->onJson("GET", "/admin/organizations/7004/evidence/ev-1", {{"message", "NOT_FOUND"}}, 404);
        makePage(customer());
        QTest::mouseClick(evidenceButton("kvk_extract", "view"), Qt::LeftButton);
        // A download has its own text, different from that of a failed action.
        WAIT_COMPARE(messenger->lastText(), QStringLiteral("Exception: Download failed (404)"));
        QCOMPARE(nav->depth(), 1);
        // The button is back after the failure, so the download can be tried again.
        QVERIFY(evidenceButton("kvk_extract", "view")->isEnabled());
    }
};

// Both classes are declared in this .cpp file, so the one .moc file included below covers them
// both.
KWANTEL_TEST(AdminPanelTest)
KWANTEL_TEST(AdminOrganizationTest)

#include "test_admin.moc"
