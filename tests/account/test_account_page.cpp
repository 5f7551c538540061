// The account page: personal details, the e-mail change, the business
// details and what is sent for each.
#include "account/account_page.h"
#include "core/address_field.h"
#include "core/api.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "core/widgets.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/run_task.h"
#include "support/screens.h"
#include "support/screenshots.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using kwantel::AccountPage;
using kwantel::Json;

namespace {
// The 101 in this path matches the organization id that openOwner hands to the page; change one
// and the page asks for a path without an answer here. It serves both the GET and the POST.
const QString kBiz = QStringLiteral("/organizations/101/business-profile");

// A fresh object on each call, so a test can change or erase keys of its copy without touching
// what other tests get. The phone is stored as +31612345678 while the page shows and sends
// 0612345678.
Json profile() {
    return {{"email", "sanne@zon.nl"},
            {"emailVerified", false},
            {"security", {{"strong", true}}},
            {"profile",
             {{"firstName", "Sanne"},
              {"lastName", "de Zon"},
              {"phone", "+31612345678"},
              {"homeAddress", "Damstraat 12, 1012AB Amsterdam"}}}};
}
// The two rights are separate: identity decides whether the name and KVK number can be edited,
// canEdit whether the business can be saved at all. With identity false and canEdit true the
// address can still be saved.
Json business(bool identity, bool canEdit = true) {
    return {{"name", "Bakkerij De Zon"}, {"address", "Oudegracht 5, 3511LX Utrecht"},
            {"kvkNumber", "90000101"},   {"legalForm", "EENMANSZAAK"},
            {"canEdit", canEdit},        {"canEditIdentity", identity}};
}
} // namespace

// Each test runs in its own window, made in init and closed in cleanup. A test registers the
// service's answers, opens the page, works the widgets by object name, and then compares the
// requests the fake service logged with what the page and the messenger show.
class AccountPageTest : public QObject, public testing::ScreenBench {
    Q_OBJECT
    AccountPage* page = nullptr;
    // Its lastText is empty until the page reports something, so comparing it with an empty
    // QString proves that nothing was reported.
    kwantel::Messenger* messenger = nullptr;

    // Looks only at visible widgets, because a reload builds the form anew and a hidden widget may
    // carry the same name. A null result therefore means absent or hidden; use page->findChild to
    // prove that a widget was not made at all. It needs page to be set by open first.
    template <typename T> T* find(const QString& name) const {
        for (T* w : page->findChildren<T*>(name))
            if (w->isVisible())
                return w;
        return nullptr;
    }
    void open(const Json& organization) {
        page = new AccountPage(*api, organization);
        nav->show(page);
    }
    // The answers are registered before the page is shown, so that its first load finds them. It
    // returns once the business section is visible, which does not yet mean that loading() is
    // false; tests that depend on that wait for it themselves.
    void openOwner(bool identity = true, bool canEdit = true) {
        service->onJson("GET", "/auth/profile", profile());
        service->onJson("GET", kBiz, business(identity, canEdit));
        open({{"id", 101}, {"is_demo", false}});
        WAIT_VERIFY(find<QWidget>("businessSection"));
    }

  private Q_SLOTS:
    // The messenger is made last because it takes the window that openBench creates. The window is
    // high at 1400; the test that needs a scrolling page makes it lower itself.
    void init() {
        testing::installFakePlatform();
        openBench({800, 1400});
        messenger = new kwantel::Messenger(nav.get());
    }
    void cleanup() { closeBench(); }

    // Details typed and not saved: going back asks first; "Keep" stays
    // with the text, "Discard" goes back. Untouched, the page goes at once.
    void goingBackWithTypedDetailsAsksFirst() {
        openOwner();
        WAIT_VERIFY(!page->loading());
        QTest::keyClicks(find<QLineEdit>("firstName"), "x");
        // back() returns true although the page stays: the call counts as handled once the
        // question is asked. The depth of 1 checked below shows that the page was not left.
        QVERIFY(nav->back());
        QDialog* ask = testing::waitForDialog(QStringLiteral("discardDialog"));
        QVERIFY(ask);
        testing::buttonWithText(ask, QStringLiteral("Keep"))->click();
        QVERIFY(testing::settle());
        QCOMPARE(nav->depth(), 1);
        QCOMPARE(find<QLineEdit>("firstName")->text(), QStringLiteral("Sannex"));
        QVERIFY(nav->back());
        ask = testing::waitForDialog(QStringLiteral("discardDialog"));
        QVERIFY(ask);
        testing::buttonWithText(ask, QStringLiteral("Discard"))->click();
        // Waited for, because the page goes only after the dialog's answer has been handled. The
        // POST count after it shows that discarding does not save.
        WAIT_COMPARE(nav->depth(), 0);
        QCOMPARE(service->count("POST", "/auth/profile"), 0);
        openOwner();
        WAIT_VERIFY(!page->loading());
        QVERIFY(nav->back());
        // Compared without waiting: an untouched page must be gone by the time back() returns, so
        // a question in between would fail here.
        QCOMPARE(nav->depth(), 0);
    }

    // Two ways to have no business: an organization without any id, and a demo one that does have
    // an id. The second row fails if the page looks at the id alone.
    void withoutBusiness_data() {
        QTest::addColumn<Json>("organization");
        QTest::newRow("office") << Json::object();
        QTest::newRow("demo") << Json({{"id", 104}, {"is_demo", true}});
    }
    void withoutBusiness() {
        QFETCH(Json, organization);
        service->onJson("GET", "/auth/profile", profile());
        open(organization);
        WAIT_VERIFY(find<QWidget>("personalSection"));
        // The probe request comes from this call, which is why it stands in the log below. Once it
        // is answered, a request for the business details would have been logged too, so the exact
        // log proves there was none.
        QVERIFY(testing::answered(*api));
        QVERIFY(!find<QWidget>("businessSection"));
        QCOMPARE(service->log(), QStringList({"GET /auth/profile", "GET /probe"}));
        QCOMPARE(page->title(), QStringLiteral("My account"));
    }

    // The stored values pass through their display forms: +31612345678 becomes 0612345678,
    // EENMANSZAAK becomes a readable label and emailVerified false becomes a sentence.
    void showsWhatIsStored() {
        openOwner();
        QCOMPARE(find<QLabel>("email")->text(), QStringLiteral("sanne@zon.nl"));
        QCOMPARE(find<QLabel>("emailState")->text(), QStringLiteral("Not confirmed yet"));
        QCOMPARE(find<QLineEdit>("phone")->text(), QStringLiteral("0612345678"));
        QCOMPARE(find<QLabel>("legalForm")->text(), QStringLiteral("Sole proprietorship"));
        QCOMPARE(find<QPushButton>("securityButton")->text(), QStringLiteral("Manage security"));
        // The number in the name goes up when the form is rebuilt after a load: home-1 belongs to
        // the first load, and after a save and reload the field is home-2. A test can so tell the
        // new form from the old one.
        QCOMPARE(find<kwantel::AddressField>("home-1")->chosen(),
                 std::optional<QString>("Damstraat 12, 1012AB Amsterdam"));
        QCOMPARE(find<kwantel::AddressField>("biz-1")->chosen(),
                 std::optional<QString>("Oudegracht 5, 3511LX Utrecht"));
        testing::shoot(nav.get(), QStringLiteral("account"));
    }

    // In Arabic the addresses keep reading left to right but stand on the
    // interface's (right) side, as the other texts do.
    void arabicAddressesStandOnTheLeadingSide() {
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::ar);
        // canEdit is false here because only then does the page show the business address in the
        // read-only line that is checked below.
        openOwner(true, false);
        // Reads the alignment of a label or a line edit without its vertical part; other widget
        // types would give a null pointer here. The mask keeps AlignAbsolute, which matters:
        // without that flag Qt mirrors AlignRight to the left in a right-to-left layout.
        const auto side = [](QWidget* w) {
            if (auto* label = qobject_cast<QLabel*>(w))
                return label->alignment() & Qt::AlignHorizontal_Mask;
            return qobject_cast<QLineEdit*>(w)->alignment() & Qt::AlignHorizontal_Mask;
        };
        auto* home = find<kwantel::AddressField>("home-1");
        QVERIFY(home);
        QCOMPARE(side(home->findChild<QLabel*>("chosenText")), Qt::AlignRight | Qt::AlignAbsolute);
        QCOMPARE(side(find<QLineEdit>("businessAddressReadOnly")), Qt::AlignRight | Qt::AlignAbsolute);
        QCOMPARE(side(find<QLabel>("email")), Qt::AlignRight | Qt::AlignAbsolute);
        testing::shoot(nav.get(), QStringLiteral("account-read-only-business"));
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en);
    }

    // Three cases: a code with a label of its own, a code without one, which is shown as it came,
    // and null, which gives a dash.
    void legalFormLabels_data() {
        QTest::addColumn<Json>("code");
        QTest::addColumn<QString>("label");
        QTest::newRow("vof") << Json("VOF") << "General partnership (vof)";
        QTest::newRow("maatschap") << Json("MAATSCHAP") << "MAATSCHAP";
        QTest::newRow("none") << Json(nullptr) << "—";
    }
    void legalFormLabels() {
        QFETCH(Json, code);
        QFETCH(QString, label);
        // The language is shared by the whole application, so it is set here rather than taken
        // from whichever test ran before.
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en);
        QCOMPARE(kwantel::account::legalFormLabel(code), label);
    }

    void savingPersonalDetailsSendsWhatIsFilled() {
        openOwner();
        service->onJson("POST", "/auth/profile", profile());
        // Makes the field "Sanne " with a blank at the end; the body below holds "Sanne", so the
        // page trims before sending.
        QTest::keyClicks(find<QLineEdit>("firstName"), " ");
        // "Other address" without choosing another: no address is sent.
        find<QToolButton>("otherAddress")->click();
        find<QPushButton>("savePersonal")->click();
        WAIT_COMPARE(messenger->lastText(), QStringLiteral("Your details are saved."));
        // The whole body is compared, so an extra key fails as well. The phone goes out in the
        // local form the field shows, not in the stored +31 form, and homeAddress is missing
        // because no other address was chosen.
        QCOMPARE(service->requestsTo("POST", "/auth/profile").value(0).json,
                 Json({{"firstName", "Sanne"}, {"lastName", "de Zon"}, {"phone", "0612345678"}}));
        // After the reload the stored values show again (the rebuilt form is
        // shown by the next pass of the event loop).
        WAIT_VERIFY(find<kwantel::AddressField>("home-2"));
        QCOMPARE(find<kwantel::AddressField>("home-2")->chosen(),
                 std::optional<QString>("Damstraat 12, 1012AB Amsterdam"));
    }

    // A cleared name and a phone number that is none are refused on their
    // fields and nothing is sent (so "saved" is never said for them).
    void clearedAndWrongFields_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // empty: sent
        QTest::newRow("phone of words") << "phone"
                                        << "abc"
                                        << "Enter a phone number such as 06 12345678.";
        QTest::newRow("phone too short") << "phone"
                                         << "0612"
                                         << "Enter a phone number such as 06 12345678.";
        // Blanks and a dash are accepted in a number, and it is sent as typed rather than in a
        // normalized form.
        QTest::newRow("international") << "phone"
                                       << "+31 6-1234 5678"
                                       << "";
        QTest::newRow("last name cleared") << "lastName"
                                           << ""
                                           << "Enter your last name.";
        // Two blanks count as an empty name, yet the field must still hold both after the refusal.
        QTest::newRow("first name cleared") << "firstName"
                                            << "  "
                                            << "Enter your first name.";
    }
    void clearedAndWrongFields() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        openOwner();
        Json after = profile();
        // Changed only after the page has opened, so the first load shows the stored value and the
        // load after saving returns the typed one. Rows that are refused never get to use these
        // answers.
        after["profile"][field.toStdString()] = typed.trimmed().toStdString();
        service->onJson("POST", "/auth/profile", after);
        service->onJson("GET", "/auth/profile", after);
        find<QLineEdit>(field)->clear();
        // Types nothing in the row with an empty text, which leaves the field as cleared.
        QTest::keyClicks(find<QLineEdit>(field), typed);
        find<QPushButton>("savePersonal")->click();
        // An empty message marks a row that must be sent. The refused rows settle first, so that a
        // request sent by mistake would be counted, and then end here.
        if (!message.isEmpty()) {
            QVERIFY(testing::settle());
            QCOMPARE(service->count("POST", "/auth/profile"), 0);
            QCOMPARE(find<kwantel::MessageLine>(field + QStringLiteral("Error"))->text(), message);
            QCOMPARE(find<QLineEdit>(field)->text(), typed);
            QCOMPARE(messenger->lastText(), QString());
            return;
        }
        WAIT_COMPARE(messenger->lastText(), QStringLiteral("Your details are saved."));
        const Json sent = service->requestsTo("POST", "/auth/profile").value(0).json;
        // A missing key gives null here, which differs from the typed text, so a value left out of
        // the body fails the comparison.
        QCOMPARE(sent.value(field.toStdString(), Json()), Json(typed.trimmed().toStdString()));
        // One load on opening and one after saving. The count only shows that the second request
        // arrived; the call after it lets the answer reach the page before the field is read.
        WAIT_COMPARE(service->count("GET", "/auth/profile"), 2);
        QVERIFY(testing::answered(*api));
        // The reloaded value goes through the same conversion as on the page, so the international
        // number is expected in its local form.
        QCOMPARE(find<QLineEdit>(field)->text(),
                 kwantel::account::localPhone(Json(typed.trimmed().toStdString())));
    }

    // An emptied mobile or KVK number is not sent, so the service keeps a
    // stored one. Once the page has loaded again, what it shows is compared
    // with what the user asked: a number that came back was not removed,
    // and the page says so (in the snack bar and on the field) instead of
    // "saved"; one that is gone was removed, and "saved" is true.
    void emptiedNumbers_data() {
        // kvk picks the field and its form, kept says whether the load after saving still returns
        // the number. The four rows cover both fields with both outcomes.
        QTest::addColumn<bool>("kvk");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("said");
        QTest::newRow("mobile number kept")
            << false << true
            << "The mobile number was not removed: an empty field keeps the stored number. Your other "
               "details are saved.";
        QTest::newRow("mobile number gone") << false << false << "Your details are saved.";
        QTest::newRow("KVK number kept")
            << true << true
            << "The KVK number was not removed: an empty field keeps the registered number. The other "
               "business details are saved.";
        QTest::newRow("KVK number gone") << true << false << "Business details saved.";
    }
    void emptiedNumbers() {
        QFETCH(bool, kvk);
        QFETCH(bool, kept);
        QFETCH(QString, said);
        openOwner(true);
        const QString field = kvk ? QStringLiteral("kvkNumber") : QStringLiteral("phone");
        const QString save = kvk ? QStringLiteral("saveBusiness") : QStringLiteral("savePersonal");
        service->onJson("POST", "/auth/profile", profile());
        service->onJson("POST", kBiz, business(true));
        // When the number is kept, the answers from openOwner still stand and the reload brings it
        // back. Otherwise they are replaced now, after the first load, so the field starts out
        // filled and only the reload lacks the number.
        if (!kept) {
            // Removed on the service by some other way meanwhile.
            Json gone = profile();
            gone["profile"].erase("phone");
            Json bizGone = business(true);
            bizGone.erase("kvkNumber");
            // Only the record of the emptied field loses its number; the other is answered in
            // full, so the result can come from that one field alone.
            service->onJson("GET", "/auth/profile", kvk ? profile() : gone);
            service->onJson("GET", kBiz, kvk ? bizGone : business(true));
        }
        // Emptied through the keyboard, as a user does it, with a check that nothing is left
        // before saving.
        QLineEdit* edit = find<QLineEdit>(field);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QString());
        find<QPushButton>(save)->click();
        WAIT_COMPARE(messenger->lastText(), said);
        // The body the page always sends: no key for an emptied field, and
        // no registry check without a number.
        if (kvk) {
            // The name is missing as well, since it was not changed; the address is sent even
            // though it is the same as the stored one.
            QCOMPARE(service->requestsTo("POST", kBiz).value(0).json,
                     Json({{"address", "Oudegracht 5, 3511LX Utrecht"}}));
            QCOMPARE(service->count("POST", "/organizations/101/business-registry/check"), 0);
        } else {
            QCOMPARE(service->requestsTo("POST", "/auth/profile").value(0).json,
                     Json({{"firstName", "Sanne"},
                           {"lastName", "de Zon"},
                           {"homeAddress", "Damstraat 12, 1012AB Amsterdam"}}));
        }
        // Looked up again rather than read through edit, because the reload has rebuilt the form
        // since.
        QCOMPARE(find<QLineEdit>(field)->text(), kept ? QString(kvk ? "90000101" : "0612345678") : QString());
        auto* line = find<kwantel::MessageLine>(field + QStringLiteral("Error"));
        if (kept) {
            QVERIFY(line);
            QCOMPARE(line->text(),
                     QStringLiteral("This number was not removed: an empty field keeps the stored number."));
            // Switched while the remark is on screen: the line must change its text in place,
            // without another load or save.
            kwantel::l10n::appLanguage().set(kwantel::AppLanguage::nl);
            QCOMPARE(line->text(), QStringLiteral("Dit nummer is niet verwijderd: een leeg veld laat het "
                                                  "bewaarde nummer staan."));
            kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en);
            testing::shoot(nav.get(), kvk ? QStringLiteral("account-kvk-not-removed")
                                          : QStringLiteral("account-phone-not-removed"));
            // Typing in the field again takes the remark away.
            QTest::keyClicks(find<QLineEdit>(field), "1");
            QVERIFY(!find<kwantel::MessageLine>(field + QStringLiteral("Error")));
        } else {
            QVERIFY(!line); // an empty line is hidden
        }
    }

    // The example number keeps its order in an Arabic sentence.
    void phoneExampleKeepsItsOrderInArabic() {
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::ar);
        // Puts English back on every way out, also when a failing check returns early; the
        // language would otherwise carry over into the next tests.
        const auto english = qScopeGuard([] { kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en); });
        openOwner();
        find<QLineEdit>("phone")->setText(QStringLiteral("abc"));
        find<QPushButton>("savePersonal")->click();
        QVERIFY(testing::settle());
        // U+2066 and U+2069 isolate the number as left-to-right text. Without them the two digit
        // groups would swap places in the Arabic sentence and read as 12345678 06.
        QCOMPARE(find<kwantel::MessageLine>(QStringLiteral("phoneError"))->text(),
                 QStringLiteral("أدخل رقم هاتف مثل %1.")
                     .arg(QStringLiteral("\u2066"
                                         "06 12345678"
                                         "\u2069")));
        QCOMPARE(service->count("POST", "/auth/profile"), 0);
    }

    // The owner may save but not change the identity: name and KVK number are read-only with a
    // note, and saving sends the address alone. As no number is sent, no registry check follows.
    void businessWithoutIdentityRights() {
        openOwner(false);
        QVERIFY(find<QLineEdit>("businessName")->isReadOnly());
        QVERIFY(find<QLineEdit>("kvkNumber")->isReadOnly());
        QVERIFY(find<QLabel>("nameNote"));
        service->onJson("POST", kBiz, business(false));
        find<QPushButton>("saveBusiness")->click();
        WAIT_COMPARE(messenger->lastText(), QStringLiteral("Business details saved."));
        QCOMPARE(service->requestsTo("POST", kBiz).value(0).json,
                 Json({{"address", "Oudegracht 5, 3511LX Utrecht"}}));
        QCOMPARE(service->count("POST", "/organizations/101/business-registry/check"), 0);
    }

    // Numbers are compared without their blanks: "9000 0101" equals the stored 90000101 and needs
    // no check, while "9000 0202" is new and is checked as 90000202.
    void registryCheckOnlyForANewNumber_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("checked"); // empty: none
        QTest::newRow("same with blanks") << "9000 0101"
                                          << "";
        QTest::newRow("other number") << "9000 0202"
                                      << "90000202";
    }
    void registryCheckOnlyForANewNumber() {
        QFETCH(QString, typed);
        QFETCH(QString, checked);
        openOwner(true);
        service->onJson("POST", kBiz, business(true));
        // Answered in both rows, so an unwanted check in the first row would show up in the count
        // and not as a failed request.
        service->onJson("POST", "/organizations/101/business-registry/check", {{"status", "PENDING"}});
        find<QLineEdit>("kvkNumber")->clear();
        QTest::keyClicks(find<QLineEdit>("kvkNumber"), typed);
        find<QPushButton>("saveBusiness")->click();
        WAIT_COMPARE(messenger->lastText(), QStringLiteral("Business details saved."));
        const auto checks = service->requestsTo("POST", "/organizations/101/business-registry/check");
        QCOMPARE(checks.size(), checked.isEmpty() ? 0 : 1);
        if (!checked.isEmpty())
            QCOMPARE(checks.value(0).json, Json({{"kvkNumber", checked.toStdString()}}));
        // The unchanged name is not sent.
        QVERIFY(!service->requestsTo("POST", kBiz).value(0).json.contains("name"));
    }

    void onlyTheOwnerSavesTheBusiness() {
        openOwner(false, false);
        QVERIFY(!find<QPushButton>("saveBusiness"));
        QVERIFY(find<QLabel>("ownerOnly"));
        QCOMPARE(find<QLineEdit>("businessAddressReadOnly")->text(),
                 QStringLiteral("Oudegracht 5, 3511LX Utrecht"));
        // Uses findChild and not find, so a field that was made but hidden fails too.
        QVERIFY(!page->findChild<kwantel::AddressField*>("biz-1"));
    }

    void emailChange_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sent");
        // The blanks around the address must be gone both from the request and from the message.
        QTest::newRow("address") << " nieuw@zon.nl " << true;
        QTest::newRow("no at sign") << "nieuw.zon.nl" << false;
    }
    void emailChange() {
        QFETCH(QString, typed);
        QFETCH(bool, sent);
        openOwner();
        service->onJson("POST", "/auth/email/change", {{"ok", true}});
        find<QPushButton>("changeEmail")->click();
        QDialog* dialog = testing::waitForDialog("changeEmailDialog");
        QVERIFY(dialog);
        QTest::keyClicks(dialog->findChild<QLineEdit*>("newEmail"), typed);
        dialog->findChild<QPushButton*>("sendLink")->click();
        if (sent) {
            // U+2068 and U+2069 isolate the address, so that its direction does not disturb the
            // sentence around it in either kind of script.
            WAIT_COMPARE(messenger->lastText(), QStringLiteral("Confirmation link sent to ") + QChar(0x2068) +
                                                    "nieuw@zon.nl" + QChar(0x2069) + ".");
            QCOMPARE(service->requestsTo("POST", "/auth/email/change").value(0).json,
                     Json({{"email", "nieuw@zon.nl"}, {"lang", "en"}}));
        } else {
            // Lets a request sent by mistake get through before the count is read; without it the
            // zero could simply be too early.
            QVERIFY(testing::answered(*api));
            QCOMPARE(service->count("POST", "/auth/email/change"), 0);
            QCOMPARE(messenger->lastText(), QString());
        }
    }

    void aLaterLoadKeepsUnsavedText() {
        // The security page reloads the account page when it closes; what
        // the user typed and did not save stays.
        openOwner();
        find<QLineEdit>("firstName")->clear();
        QTest::keyClicks(find<QLineEdit>("firstName"), "Sanna");
        // Runs the reload to its end, so the fields are read after the new answer has been taken
        // in. The untouched last name must still show the stored value.
        QVERIFY(testing::runTask(page->reload()));
        QCOMPARE(find<QLineEdit>("firstName")->text(), QStringLiteral("Sanna"));
        QCOMPARE(find<QLineEdit>("lastName")->text(), QStringLiteral("de Zon"));
    }

    void failedActionKeepsTheFields() {
        openOwner();
        service->onJson("POST", "/auth/profile", {{"message", "INVALID_FIELD"}}, 400);
        QTest::keyClicks(find<QLineEdit>("firstName"), "x");
        find<QPushButton>("savePersonal")->click();
        WAIT_VERIFY(!page->busy());
        bool shown = false;
        // Searched by text among the visible lines. The line shows the status 400 and not the
        // INVALID_FIELD from the service's answer.
        for (auto* line : page->findChildren<kwantel::MessageLine*>())
            shown = shown || (line->isVisible() && line->text() == "Exception: Action failed (400)");
        QVERIFY(shown);
        QCOMPARE(find<QLineEdit>("firstName")->text(), QStringLiteral("Sannex"));
        // Only the load on opening: a refused save does not reload the page.
        QCOMPARE(service->count("GET", "/auth/profile"), 1);
    }

    // A refused save shows where the user looks. In a window lower than the
    // page, the focused save button keeps the focus while it is disabled
    // (it does not pass down to "Manage security", nor does the page scroll
    // there), has it back after, and the failure at the top of the page is
    // scrolled into sight.
    void refusedSaveShowsWhereTheUserLooks_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("path");
        QTest::newRow("personal details") << "savePersonal"
                                          << "/auth/profile";
        QTest::newRow("business details") << "saveBusiness" << kBiz;
    }
    void refusedSaveShowsWhereTheUserLooks() {
        QFETCH(QString, button);
        QFETCH(QString, path);
        // Much lower than the 1400 of init, so that the page has to scroll.
        nav->resize(800, 340);
        openOwner();
        nav->activateWindow();
        // Keyboard focus is only given to widgets in an active window, so the focus checks below
        // would mean nothing without this.
        QVERIFY(QTest::qWaitForWindowActive(nav.get(), testing::waitBudget()));
        auto* scroll = page->findChild<QScrollArea*>("pageScroll");
        QVERIFY(scroll);
        WAIT_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        auto* save = find<QPushButton>(button);
        QVERIFY(save);
        QVERIFY(testing::laidOut(save));
        scroll->ensureWidgetVisible(save);
        // Must be above zero: if the button were visible without scrolling, neither the unchanged
        // position during the save nor the scroll back up to the failure would be tested.
        const int at = scroll->verticalScrollBar()->value();
        QVERIFY(at > 0);
        // Adds a 9 to the stored text, giving "Sanne9" or "900001019", so the end of the test can
        // tell that the typed text survived the refusal.
        QTest::keyClicks(find<QLineEdit>(button == "savePersonal" ? "firstName" : "kvkNumber"), "9");
        service->onJson("POST", path, {{"message", "BROKEN"}}, 500);
        // Keeps the answer back, so the page can be examined while the save is still under way. It
        // is set before the click, as the request would otherwise be answered at once.
        service->hold("POST", path);
        save->setFocus();
        QTest::mouseClick(save, Qt::LeftButton);
        WAIT_COMPARE(service->held("POST", path), 1);
        QVERIFY(testing::settle());
        QVERIFY(!save->isEnabled());
        QVERIFY(!find<QPushButton>("securityButton")->hasFocus());
        // While the button is disabled the focus may be nowhere or outside the page, but not on
        // another widget of the page.
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(!focused || !page->isAncestorOf(focused));
        QCOMPARE(scroll->verticalScrollBar()->value(), at);

        QVERIFY(testing::releaseAndRead(*service, *api, "POST", path));
        WAIT_VERIFY(!page->busy());
        QVERIFY(testing::settle());
        kwantel::MessageLine* failure = nullptr;
        for (auto* line : page->findChildren<kwantel::MessageLine*>())
            if (line->isVisible() && line->text() == "Exception: Action failed (500)")
                failure = line;
        QVERIFY(failure);
        // The line's rectangle in the coordinates of the visible part of the scroll area. It must
        // fit in entirely; a line that is only partly in sight fails.
        const QRect box(failure->mapTo(scroll->viewport(), QPoint(0, 0)), failure->size());
        QVERIFY(scroll->viewport()->rect().contains(box));
        QVERIFY(save->isEnabled());
        QVERIFY(save->hasFocus());
        if (button == "savePersonal")
            QCOMPARE(find<QLineEdit>("firstName")->text(), QStringLiteral("Sanne9"));
        else
            QCOMPARE(find<QLineEdit>("kvkNumber")->text(), QStringLiteral("900001019"));
        QCOMPARE(service->count("GET", "/auth/profile"), 1);
    }
};

KWANTEL_TEST(AccountPageTest)

#include "test_account_page.moc"
