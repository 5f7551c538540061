// Team and bookkeeper access: members, open invitations, inviting and
// removing access.
#include "core/api.h"
#include "core/card_list.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "organisation/team.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/run_task.h"
#include "support/screens.h"
#include "support/screenshots.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using kwantel::AppLanguage;
using kwantel::CardListModel;
using kwantel::Json;
using kwantel::TeamPage;

namespace {
// Checks the team page against a fake service: who is listed, who can be removed, and what
// inviting and removing send. Most tests start from the one answer built here, which mixes numeric
// and text ids and has invitations that are open, accepted and revoked. Members and invitations
// share one list, so the helpers tell them apart by the model's roles and not by widgets. A
// successful invitation or removal shows a message and loads the team again. Answers must be
// registered before makePage(), and the reply to the removal dialog before the click that opens
// it.
Json team() {
    return {
        {"members", Json::array({
                        {{"user_id", 1}, {"email", "sanne@zon.nl"}, {"role", "OWNER"}, {"you", true}},
                        {{"user_id", 4}, {"email", "fatima@kantoor.nl"}, {"role", "MANAGER"}, {"you", false}},
                        {{"user_id", 9}, {"email", "eigen@zon.nl"}, {"role", "OWNER"}},
                        {{"user_id", 5}, {"email", "ik@zon.nl"}, {"role", "REVIEWER"}, {"you", true}},
                        {{"user_id", "u7"}, {"email", "kassa@zon.nl"}, {"role", "DATA_ENTRY"}},
                    })},
        {"invitations", Json::array({
                            {{"email", "open@zon.nl"}, {"role", "REVIEWER"}},
                            {{"email", "done@zon.nl"}, {"role", "MANAGER"}, {"accepted_at", "2026-01-02"}},
                            {{"email", "gone@zon.nl"}, {"role", "MANAGER"}, {"revoked_at", "2026-01-03"}},
                        })}};
}
} // namespace

// Holds the helpers that read and operate the page; the bench behind it supplies service, api and
// navigation. The tests themselves hardly touch the model directly.
class TeamPageTest : public QObject, public testing::ScreenBench {
    Q_OBJECT
    TeamPage* page = nullptr;

    template <typename T> T* find(const QString& name) const { return testing::child<T>(page, name); }
    // The member list is a model with a delegate: its rows are read from
    // the model, by what each row shows.
    QAbstractItemView* members() const { return find<QAbstractItemView>("teamMembers"); }
    // The name chooses what is read: its start picks the kind of card, its end the line.
    // "invitationRole", for example, gives the subtitles of the tinted cards, and "memberEmail"
    // the main texts of the others. The result keeps the order of the list.
    QStringList texts(const char* name) const {
        const QString wanted = QLatin1String(name);
        const QString kind = wanted.startsWith(QLatin1String("member")) ? "member" : "invitation";
        const int role =
            wanted.endsWith(QLatin1String("Email")) ? int(Qt::DisplayRole) : int(CardListModel::SubtitleRole);
        QStringList out;
        QAbstractItemModel* model = members()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            // Invitations are the tinted cards.
            if (index.data(CardListModel::TintedRole).toBool() == (kind == QLatin1String("invitation")))
                out << index.data(role).toString();
        }
        return out;
    }
    // A member's remove button, painted by the delegate.
    struct RemoveButton {
        // Belongs to the model as it is now. A reload can make it stale, so the tests ask for the
        // button anew each time.
        QModelIndex index;
        // An address that is not listed gives an invalid index, whose data is empty, so this is
        // then false as well.
        bool isEnabled() const { return index.data(CardListModel::ActionEnabledRole).toBool(); }
    };
    // Goes through all cards, invitations included, and takes the first with this address. Without
    // a match the index is invalid, which the callers have to expect.
    QModelIndex memberRow(const QString& email) const {
        QAbstractItemModel* model = members()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data(Qt::DisplayRole).toString() == email)
                return model->index(row, 0);
        return {};
    }
    RemoveButton removeButton(const QString& email) const { return {memberRow(email)}; }
    // Asks each row whether it has a button at all, which is something else than whether that
    // button is enabled.
    QStringList removeButtonNames() const {
        QStringList out;
        QAbstractItemModel* model = members()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data(CardListModel::ActionRole).toBool())
                out << QStringLiteral("remove:") + model->index(row, 0).data(Qt::DisplayRole).toString();
        return out;
    }
    void clickRemove(const QString& email) {
        const QModelIndex index = memberRow(email);
        // A failing QVERIFY leaves this helper but not the test that called it, which then runs on
        // while already marked as failed.
        QVERIFY(index.isValid());
        // The button's rectangle is of use for a click only when the row is in view, so scrolling
        // comes first.
        members()->scrollTo(index);
        const QRect button = find<kwantel::CardList>("teamMembers")->actionRect(index.row());
        QTest::mouseClick(members()->viewport(), Qt::LeftButton, {}, button.center());
    }
    QLineEdit* email() const { return find<QLineEdit>("inviteEmail"); }
    QPushButton* send() const { return find<QPushButton>("sendInvitation"); }
    // Empty while the label is hidden, so an old text left in it does not count as a message.
    // error() works the same way.
    QString success() const {
        auto* l = find<QLabel>("teamSuccess");
        return l->isVisible() ? l->text() : QString();
    }
    QString error() const {
        auto* l = find<QLabel>("teamError");
        return l->isVisible() ? l->text() : QString();
    }
    void makePage() {
        // The id returns in the address of each request that the tests register.
        page = new TeamPage(*api, QStringLiteral("101"));
        nav->show(page);
    }
    // Answers the removal dialog once it shows.
    void answerDialog(const QString& button) {
        testing::whenDialog(this, QStringLiteral("removeDialog"),
                            [button](QDialog* dialog) { answerDialogNow(dialog, button); });
    }
    // An empty text stands for closing the dialog without a button. Otherwise the button is found
    // by its visible text, so the caller must use the words of the current language.
    static void answerDialogNow(QDialog* dialog, const QString& button) {
        if (button.isEmpty()) {
            dialog->reject(); // dismissed without a button
            return;
        }
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == button)
                b->click();
    }

  private Q_SLOTS:
    void init() { openBench({640, 900}); }
    void cleanup() { closeBench(); }

    void listsMembersAndOpenInvitations() {
        service->onJson("GET", "/organizations/101/members", team());
        makePage();
        QCOMPARE(page->title(), QStringLiteral("Team and bookkeeper"));
        QVERIFY(find<QWidget>("loadingBar")->isVisible());
        // Five members tell that the answer has been read; until then the list is empty.
        WAIT_COMPARE(texts("memberEmail").size(), 5);
        QVERIFY(!find<QWidget>("loadingBar")->isVisible());
        QCOMPARE(texts("memberEmail"), QStringList({"sanne@zon.nl", "fatima@kantoor.nl", "eigen@zon.nl",
                                                    "ik@zon.nl", "kassa@zon.nl"}));
        QCOMPARE(texts("memberRole"),
                 QStringList({"Owner", "Bookkeeper / manager", "Owner", "View only", "Send receipts only"}));
        testing::shoot(nav.get(), QStringLiteral("team"));
        // Of the three invitations just the open one is left: one was accepted and one revoked,
        // and neither is waiting for anything.
        QCOMPARE(texts("invitationEmail"), QStringList({"open@zon.nl"}));
        QCOMPARE(texts("invitationRole"), QStringList({"View only · invitation pending"}));
        // Only the bookkeeper and the receipts sender can be removed: not
        // one's own row, whatever its role, and no owner.
        QStringList removable = removeButtonNames();
        QCOMPARE(removable, QStringList({"remove:fatima@kantoor.nl", "remove:kassa@zon.nl"}));
    }

    void answerWithoutListsShowsOnlyTheForm() {
        // An object without either list is a valid, empty team and not a failure, so no error may
        // show.
        service->onJson("GET", "/organizations/101/members", Json::object());
        makePage();
        WAIT_VERIFY(!find<QWidget>("loadingBar")->isVisible());
        QCOMPARE(texts("memberEmail").size(), 0);
        QCOMPARE(texts("invitationEmail").size(), 0);
        QVERIFY(email()->isVisible());
        QCOMPARE(error(), QString());
    }

    void loadFailureSaysSo() {
        service->onJson("GET", "/organizations/101/members", {{"message", "FORBIDDEN"}}, 403);
        makePage();
        WAIT_COMPARE(error(), QStringLiteral("Could not load the team"));
        QVERIFY(!find<QWidget>("loadingBar")->isVisible());
    }

    void invitesWithTheChosenRole() {
        service->onJson("GET", "/organizations/101/members", team());
        service->onJson("POST", "/organizations/101/invitations", {{"ok", true}}, 201);
        makePage();
        WAIT_COMPARE(texts("memberEmail").size(), 5);
        QVERIFY(find<QRadioButton>("role-MANAGER")->isChecked());
        QVERIFY(!send()->isEnabled());
        // The address is typed in two parts. The first has no @ and leaves the button disabled;
        // the second completes it. The spaces around it must not matter.
        QTest::keyClicks(email(), QStringLiteral("  nieuw"));
        QVERIFY(!send()->isEnabled());
        QTest::keyClicks(email(), QStringLiteral("@kantoor.nl "));
        QVERIFY(send()->isEnabled());
        find<QRadioButton>("role-DATA_ENTRY")->click();
        QTest::mouseClick(send(), Qt::LeftButton);
        WAIT_COMPARE(success(), QStringLiteral("Invitation sent."));
        // The address is sent without its spaces, with the code of the chosen role and the
        // language of the app.
        QCOMPARE(service->requestsTo("POST", "/organizations/101/invitations").value(0).json,
                 Json({{"email", "nieuw@kantoor.nl"}, {"role", "DATA_ENTRY"}, {"lang", "en"}}));
        // The whole traffic in order: load, invite, load again, and nothing besides.
        QCOMPARE(service->log(),
                 QStringList({"GET /organizations/101/members", "POST /organizations/101/invitations",
                              "GET /organizations/101/members"}));
        QCOMPARE(email()->text(), QString());
        QVERIFY(!send()->isEnabled());
        // The address is cleared for the next invitation, but the chosen role stays.
        QVERIFY(find<QRadioButton>("role-DATA_ENTRY")->isChecked());
    }

    void failedInvitationKeepsTheAddress() {
        service->onJson("GET", "/organizations/101/members", team());
        service->onJson("POST", "/organizations/101/invitations", {{"message", "ALREADY_MEMBER"}}, 409);
        makePage();
        WAIT_COMPARE(texts("memberEmail").size(), 5);
        QTest::keyClicks(email(), QStringLiteral("fatima@kantoor.nl"));
        // Return in the field sends the invitation just as the button does.
        QTest::keyClick(email(), Qt::Key_Return);
        WAIT_COMPARE(error(), QStringLiteral("Exception: Action failed (409)"));
        // The address stays after a refusal, so it can be corrected and sent again without
        // retyping.
        QCOMPARE(email()->text(), QStringLiteral("fatima@kantoor.nl"));
        QCOMPARE(success(), QString());
        QCOMPARE(service->count("GET", "/organizations/101/members"), 1); // no reload
        QVERIFY(send()->isEnabled());
    }

    void sendingIsDisabledWhileBusy() {
        service->onJson("GET", "/organizations/101/members", team());
        service->onJson("POST", "/organizations/101/invitations", {{"ok", true}});
        makePage();
        WAIT_COMPARE(texts("memberEmail").size(), 5);
        // Held after the team has loaded, so the page is busy with the invitation alone.
        service->hold("POST", "/organizations/101/invitations");
        QTest::keyClicks(email(), QStringLiteral("a@b.nl"));
        QTest::mouseClick(send(), Qt::LeftButton);
        WAIT_COMPARE(service->held("POST", "/organizations/101/invitations"), 1);
        QVERIFY(!send()->isEnabled());
        // Being busy covers the whole page: removing is blocked too while an invitation is under
        // way.
        QVERIFY(!removeButton("kassa@zon.nl").isEnabled());
        QTest::keyClick(email(), Qt::Key_Return); // ignored while the invitation is under way
        // Gives a second request the time to arrive; without this the count could be right merely
        // because it was taken too early.
        QVERIFY(testing::settle());
        QCOMPARE(service->count("POST", "/organizations/101/invitations"), 1);
        QCOMPARE(success(), QString());
        service->release("POST", "/organizations/101/invitations");
        WAIT_COMPARE(success(), QStringLiteral("Invitation sent."));
        QCOMPARE(service->count("POST", "/organizations/101/invitations"), 1);
        // Waits, since the message may show before the page is free again.
        WAIT_VERIFY(removeButton("kassa@zon.nl").isEnabled());
    }

    void removingAsksFirst_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("sent");
        QTest::newRow("remove") << "Remove" << true;
        QTest::newRow("cancel") << "Cancel" << false;
        QTest::newRow("dismissed") << "" << false;
    }
    // Just the button that confirms may lead to a request; cancelling and dismissing must leave no
    // trace.
    void removingAsksFirst() {
        QFETCH(QString, answer);
        QFETCH(bool, sent);
        service->onJson("GET", "/organizations/101/members", team());
        // The id of this member is text, and it goes into the address as it is.
        service->onJson("POST", "/organizations/101/members/u7", {{"ok", true}});
        makePage();
        WAIT_COMPARE(texts("memberEmail").size(), 5);
        // Arranged before the click, so that the answer is ready when the dialog appears.
        answerDialog(answer);
        clickRemove("kassa@zon.nl");
        if (sent) {
            WAIT_COMPARE(success(), QStringLiteral("Access removed."));
            // Removing is a change of role to null, sent to the member's own address.
            QCOMPARE(service->requestsTo("POST", "/organizations/101/members/u7").value(0).json,
                     Json({{"role", nullptr}}));
            QCOMPARE(service->count("GET", "/organizations/101/members"), 2);
        } else {
            // Nothing visible follows a refusal, so the test waits for the dialog to go and then
            // lets pending events run before it counts the requests.
            WAIT_VERIFY(!QApplication::activeModalWidget());
            for (int i = 0; i < 5; ++i) // the dialog's answer is handled
                QCoreApplication::processEvents();
            QCOMPARE(service->count("POST", "/organizations/101/members/u7"), 0);
            QCOMPARE(success(), QString());
            QCOMPARE(error(), QString());
        }
    }

    void dialogShowsTheAddress() {
        service->onJson("GET", "/organizations/101/members", team());
        makePage();
        WAIT_COMPARE(texts("memberEmail").size(), 5);
        QString title, text;
        // The function writes to local variables of this test, so the test must not end before the
        // dialog has been answered; the wait for the title below sees to that.
        testing::whenDialog(this, QStringLiteral("removeDialog"), [&](QDialog* dialog) {
            title = dialog->findChild<QLabel*>("dialogTitle")->text();
            text = dialog->findChild<QLabel*>("dialogText")->text();
            // Cancelled, so that the dialog closes and no request is sent, for which no answer is
            // registered here.
            answerDialogNow(dialog, "Cancel");
        });
        clickRemove("fatima@kantoor.nl");
        WAIT_COMPARE(title, QStringLiteral("Remove access?"));
        QCOMPARE(text, QStringLiteral("fatima@kantoor.nl"));
    }
};
KWANTEL_TEST(TeamPageTest)

#include "test_team.moc"
