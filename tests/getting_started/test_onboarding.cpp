// The sign-up flow: its three steps, the registry search as you type, and
// the requests of a business owner and a bookkeeper, in order.
#include "core/api.h"
#include "core/bidi.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "getting_started/onboarding.h"
#include "support/drawn_texts.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/run_task.h"
#include "support/screens.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using kwantel::AppLanguage;
using kwantel::Json;
using kwantel::OnboardingFlow;
// bookkeeperSignsUp_data() has a column of this type, and Qt Test needs it known to the meta type
// system. The macro has to stand outside a namespace.
Q_DECLARE_METATYPE(Json)

namespace {
// Builds one entry of a registry search answer. Without a place the key is left out rather than
// set to null, which gives the case of a hit that shows its number alone.
Json hit(const char* name, const char* number, const char* place = nullptr) {
    Json h{{"name", name}, {"kvkNumber", number}};
    if (place)
        h["place"] = place;
    return h;
}
} // namespace

// Drives the whole flow through its widgets and reads the result from the requests the fake
// service recorded. The service, the client and the navigation stack come from the bench. QObject
// must stay the first base class, as moc requires.
class OnboardingFlowTest : public QObject, public testing::ScreenBench {
    Q_OBJECT
    OnboardingFlow* flow = nullptr;
    // Counts how often the flow reported that it was finished, so a double report would show as 2.
    int done = 0;

    // Looks the widget up inside the current flow. A test that makes its own flow must therefore
    // set the flow pointer before it uses the helpers.
    template <typename T> T* find(const char* name) const { return testing::child<T>(flow, name); }
    QPushButton* stepButton() const { return find<QPushButton>("stepButton"); }
    QLineEdit* search() const { return find<QLineEdit>("kvkSearch"); }
    QListWidget* results() const { return find<QListWidget>("kvkResults"); }
    QLabel* hint() const { return find<QLabel>("kvkHint"); }
    // A hidden line gives an empty text whatever it still contains, so comparing with QString()
    // means that no error is on screen.
    QString error() const {
        auto* line = find<QLabel>("stepError");
        return line->isVisible() ? line->text() : QString();
    }

    // Puts a new flow at the base of the stack. It needs the client and the stack, so the bench
    // must be open. A flow that is given a callback reports its end through it.
    void makeFlow(bool withDone = true) {
        done = 0;
        flow = new OnboardingFlow(*api, withDone ? std::function<void()>([this] { ++done; })
                                                 : std::function<void()>());
        // With no pause the search still starts from the event loop and not from within the edit.
        // searchRules() relies on that when it finds no request right after the text is put in.
        flow->setSearchDelay(0);
        nav->setBase(flow);
        QCoreApplication::processEvents(); // lays the flow out
    }
    // Passes step 0. The flow moves on once the service has accepted the chosen kind, so the
    // caller has to script the answer to POST /auth/profile first.
    void chooseKind(const char* card) {
        // The click goes to the centre of the card, which is no use before the layout has given it
        // a size.
        WAIT_VERIFY(find<QAbstractButton>(card)->height() > 0);
        QTest::mouseClick(find<QAbstractButton>(card), Qt::LeftButton);
        QVERIFY(stepButton()->isEnabled());
        QTest::mouseClick(stepButton(), Qt::LeftButton);
        WAIT_COMPARE(flow->step(), 1);
    }
    // Replaces the whole text. The keys follow each other without a pause, so typing "bakkerij"
    // leads to one search and not to eight.
    void typeSearch(const QString& text) {
        search()->clear();
        QTest::keyClicks(search(), text);
    }
    // The rows of the list are not widgets. The click therefore goes to the viewport, at the
    // centre of the row's rectangle, which is given in the viewport's own coordinates. The row
    // must exist.
    void pickResult(int row) {
        WAIT_VERIFY(results()->isVisible());
        const QRect rect = results()->visualItemRect(results()->item(row));
        QTest::mouseClick(results()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // Fills in the last step. The spaces around the first name are deliberate: the request must
    // carry "Sanne" without them. The default number is one the flow accepts.
    void fillPerson(const QString& mobile = QStringLiteral("06 12345678")) {
        QTest::keyClicks(find<QLineEdit>("firstName"), QStringLiteral(" Sanne "));
        QTest::keyClicks(find<QLineEdit>("lastName"), QStringLiteral("de Vries"));
        // Key clicks pass through Latin-1, so the Arabic-Indic digits of mobileNumbers() would be
        // lost. Inserting keeps the text as it is.
        find<QLineEdit>("mobile")->insert(mobile);
        find<QCheckBox>("consent")->setChecked(true);
    }
    // One script is enough for a whole sign-up, which posts the profile two or three times,
    // because the last answer is repeated.
    void scriptProfile() { service->onJson("POST", "/auth/profile", {{"ok", true}}); }
    // Passes step 1 with a typed name and the "not finished" tick.
    void typedBusiness(const char* card, const QString& name) {
        // For "ownerCard" the caller must also script GET /organizations, since leaving step 1
        // asks for that list. A bookkeeper needs no more than the profile answer.
        chooseKind(card);
        find<QCheckBox>("notFinished")->setChecked(true);
        typeSearch(name);
        QTest::mouseClick(stepButton(), Qt::LeftButton);
        WAIT_COMPARE(flow->step(), 2);
    }

  private Q_SLOTS:
    void init() {
        // The bench comes first: makeFlow() uses the client and the stack it sets up.
        openBench({600, 800});
        makeFlow();
    }
    void cleanup() { closeBench(); }

    // A hit of the registry search with a name and a place of any length
    // shows the start of each in its line, cut with "…".
    void aHugeHitShowsItsStart() {
        // The phrase is repeated until the text has at least 200,000 characters, far more than one
        // line can hold, and serves as both the name and the place.
        std::string huge;
        while (huge.size() < 200'000)
            huge += "Bakkerij De Gouden Korenschoof ";
        scriptProfile();
        service->onJson("GET", "/organizations", Json::array());
        service->onJson("GET", "/kvk/search",
                        {{"results", Json::array({hit(huge.c_str(), "69599084", huge.c_str())})}});
        chooseKind("ownerCard");
        typeSearch(QStringLiteral("bakkerij"));
        WAIT_COMPARE(results()->count(), 1);
        // The drawn texts are read after this, as an unfinished layout would not show how the line
        // is really cut.
        QVERIFY(testing::laidOut(results()));
        const QStringList runs = testing::drawnTexts(results()->viewport());
        int cut = 0;
        for (const QString& run : runs) {
            // The limit holds for each piece of text drawn, so the long string may not reach the
            // painter whole. The failure message is cut to 80 characters for the same reason of
            // length.
            QVERIFY2(run.size() <= kwantel::bidi::kOneLineMost, qPrintable(run.left(80)));
            if (run.endsWith(QStringLiteral("…")))
                ++cut;
        }
        // The name and the place are drawn apart and each is shortened by itself, which makes two
        // pieces that end in the sign. One would mean that one of them was lost or left uncut.
        QVERIFY2(cut == 2, qPrintable(runs.join(QLatin1Char('|')).left(400)));
    }

    // The longest path through the flow: kind, search, choice, request for the organisation,
    // registry check, agreements and the completed profile. The scripts come first and the
    // recorded log is compared as a whole at the end.
    void ownerSignsUpWithAChosenBusiness() {
        scriptProfile();
        service->onJson("GET", "/kvk/search",
                        {{"results", Json::array({hit("Bakkerij Jansen", "69599084", "Utrecht"),
                                                  hit("Bakkerij Zoet", "70000001")})}});
        // Step 1 finds no own organisation; step 2 finds the requested one.
        service->onJson("GET", "/organizations", Json::array());
        // Of these four, 77 and 78 have their agreements read. Organisation 5 is a demo and 6 is
        // not owned, so both are skipped. For 78 the id is a string and is_demo is missing, which
        // counts as not a demo.
        service->onJson("GET", "/organizations",
                        Json::array({{{"id", 77}, {"role", "OWNER"}, {"is_demo", false}},
                                     {{"id", 5}, {"role", "OWNER"}, {"is_demo", true}},
                                     {{"id", 6}, {"role", "MANAGER"}, {"is_demo", false}},
                                     {{"id", "78"}, {"role", "OWNER"}}}));
        // The legal form in the request for the organisation comes from this answer, since a
        // search hit does not hold one.
        service->onJson("GET", "/kvk/profile/69599084",
                        {{"supported", true},
                         {"name", "Bakkerij Jansen"},
                         {"legalForm", "EENMANSZAAK"},
                         {"legalFormText", "Eenmanszaak"}});
        service->onJson("POST", "/organizations/request", {{"id", 77}, {"name", "Bakkerij Jansen"}});
        service->onJson("POST", "/organizations/77/business-registry/check", {{"ok", true}});
        service->onJson("GET", "/organizations/77/agreements",
                        {{"dpa", {{"version", "2026-01"}, {"accepted", false}}}});
        // This one is already accepted, so it is read but gets no accept request.
        service->onJson("GET", "/organizations/78/agreements",
                        {{"dpa", {{"version", "2026-01"}, {"accepted", true}}}});
        service->onJson("POST", "/organizations/77/agreements/dpa/accept", {{"dpa", {{"accepted", true}}}});

        QVERIFY(!stepButton()->isEnabled());
        QCOMPARE(find<QLabel>("stepTitle")->text(), QStringLiteral("Who are you?"));
        // The counter stands in a left-to-right isolate, so that "1 / 3" does not turn round in a
        // right-to-left language.
        QCOMPARE(find<QLabel>("stepCounter")->text(), QStringLiteral("\u20661 / 3\u2069"));
        chooseKind("ownerCard");
        QCOMPARE(find<QLabel>("stepTitle")->text(), QStringLiteral("Your business"));
        WAIT_COMPARE(QApplication::focusWidget(), search());

        typeSearch(QStringLiteral("bakkerij"));
        WAIT_COMPARE(service->count("GET", "/kvk/search"), 1);
        // value(0) gives an empty record when there is no request, so a miss ends in a failed
        // comparison rather than in an access out of range.
        QCOMPARE(service->requestsTo("GET", "/kvk/search").value(0).query.queryItemValue("q"),
                 QStringLiteral("bakkerij"));
        WAIT_COMPARE(results()->count(), 2);
        QCOMPARE(results()->item(0)->text(), QStringLiteral("Bakkerij Jansen"));
        QCOMPARE(results()->item(0)->toolTip(), QStringLiteral("KVK 69599084 · Utrecht"));
        QCOMPARE(results()->item(1)->text(), QStringLiteral("Bakkerij Zoet"));
        // This hit has no place, so the separating dot must go as well.
        QCOMPARE(results()->item(1)->toolTip(), QStringLiteral("KVK 70000001"));
        // Having results is not enough to go on: one of them must be chosen.
        QVERIFY(!stepButton()->isEnabled());
        pickResult(0);
        WAIT_VERIFY(find<QLabel>("kvkChosen")->isVisible());
        QCOMPARE(find<QLabel>("kvkChosen")->text(), QStringLiteral("Found at KVK: 69599084"));
        // Choosing writes the full name over the typed text. The field changes without an edit by
        // the user, which is why it must not count as a new search.
        QCOMPARE(search()->text(), QStringLiteral("Bakkerij Jansen"));
        QVERIFY(!results()->isVisible());
        // putting the name in the field starts no search
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // The event loop has just run five times, enough for a search without a pause to be sent.
        // The count is still the one from typing.
        QCOMPARE(service->count("GET", "/kvk/search"), 1);
        QVERIFY(stepButton()->isEnabled());
        QTest::mouseClick(stepButton(), Qt::LeftButton);
        WAIT_COMPARE(flow->step(), 2);

        QCOMPARE(find<QLabel>("consentText")->text(),
                 QStringLiteral(
                     "I accept the terms, the privacy notice and the data processing agreement on behalf "
                     "of my business."));
        // An owner also agrees to the data processing agreement, so its link is offered. A
        // bookkeeper does not get it.
        QVERIFY(find<QPushButton>("agreementLink")->isVisible());
        // The outer spaces are cut off, but the brackets and the dot stay in the phone number that
        // is sent.
        fillPerson(QStringLiteral(" (06) 1234.5678 "));
        QVERIFY(stepButton()->isEnabled());
        QCOMPARE(stepButton()->text(), QStringLiteral("Start now"));
        QTest::mouseClick(stepButton(), Qt::LeftButton);
        WAIT_COMPARE(done, 1);

        // The order matters. The registry check needs the id 77 from the request before it, and
        // the profile is completed last, so a failure on an agreement leaves the sign-up open.
        QCOMPARE(service->log(), QStringList({"POST /auth/profile", "GET /kvk/search", "GET /organizations",
                                              "GET /kvk/profile/69599084", "POST /organizations/request",
                                              "POST /organizations/77/business-registry/check",
                                              "GET /organizations", "GET /organizations/77/agreements",
                                              "POST /organizations/77/agreements/dpa/accept",
                                              "GET /organizations/78/agreements", "POST /auth/profile"}));
        const auto profiles = service->requestsTo("POST", "/auth/profile");
        QCOMPARE(profiles.value(0).json, Json({{"userKind", "BUSINESS_OWNER"}}));
        // The request carries the name and the legal form but no KVK number. The number follows in
        // the registry check.
        QCOMPARE(service->requestsTo("POST", "/organizations/request").value(0).json,
                 Json({{"name", "Bakkerij Jansen"}, {"legalForm", "EENMANSZAAK"}}));
        QCOMPARE(service->requestsTo("POST", "/organizations/77/business-registry/check").value(0).json,
                 Json({{"kvkNumber", "69599084"}}));
        QCOMPARE(service->requestsTo("POST", "/organizations/77/agreements/dpa/accept").value(0).json,
                 Json({{"version", "2026-01"}, {"confirm", true}}));
        // "complete" is sent here and not in the first profile request, which holds just the kind
        // of user.
        QCOMPARE(profiles.value(1).json, Json({{"firstName", "Sanne"},
                                               {"lastName", "de Vries"},
                                               {"phone", "(06) 1234.5678"},
                                               {"complete", true}}));
    }

    void ownerWithATypedName() {
        scriptProfile();
        service->onJson("GET", "/organizations", Json::array());
        service->onJson("POST", "/organizations/request", {{"id", 12}});
        chooseKind("ownerCard");
        find<QCheckBox>("notFinished")->setChecked(true);
        QVERIFY(find<QLabel>("notFinishedNote")->isVisible());
        // Two characters are too few even with the tick. The next keys make it "Zon ", which has
        // three without the space, and that is enough.
        typeSearch(QStringLiteral("Zo"));
        QVERIFY(!stepButton()->isEnabled());
        QTest::keyClicks(search(), QStringLiteral("n "));
        QVERIFY(stepButton()->isEnabled());
        QTest::keyClick(search(), Qt::Key_Return); // Enter is "Next"
        WAIT_COMPARE(flow->step(), 2);
        // The name goes out without its trailing space. No registry entry tells the legal form, so
        // the sole trader form is sent.
        QCOMPARE(service->requestsTo("POST", "/organizations/request").value(0).json,
                 Json({{"name", "Zon"}, {"legalForm", "EENMANSZAAK"}}));
        // A typed name has no number to check with the registry.
        QCOMPARE(service->count("POST", "/organizations/12/business-registry/check"), 0);
        QCOMPARE(service->count("GET", "/kvk/profile/"), 0);
    }

    // Guards against a second organisation when someone goes through the sign-up again. The list
    // is read once on step 1, and an entry with the role OWNER is enough to skip the request.
    void ownerWhoOwnsAnOrganisationRequestsNone() {
        scriptProfile();
        service->onJson("GET", "/organizations", Json::array({{{"id", 3}, {"role", "OWNER"}}}));
        typedBusiness("ownerCard", QStringLiteral("Bakkerij De Zon"));
        QCOMPARE(service->count("GET", "/organizations"), 1);
        QCOMPARE(service->count("POST", "/organizations/request"), 0);
        // filter() matches part of an entry, so a lookup of any number would be found here.
        QCOMPARE(service->log().filter("/kvk/profile"), QStringList());
    }

    // The registry profile is read before the organisation is requested, so an unsupported legal
    // form leaves nothing behind on the service.
    void unsupportedLegalFormStaysOnTheStep() {
        scriptProfile();
        service->onJson("GET", "/kvk/search", {{"results", Json::array({hit("Bouw B.V.", "71234567")})}});
        service->onJson("GET", "/organizations", Json::array());
        service->onJson(
            "GET", "/kvk/profile/71234567",
            {{"supported", false}, {"legalFormText", "Besloten vennootschap"}, {"name", "Bouw B.V."}});
        chooseKind("ownerCard");
        typeSearch(QStringLiteral("71234567"));
        pickResult(0);
        QTest::mouseClick(stepButton(), Qt::LeftButton);
        // The form is named with the registry's readable text, not with a code.
        WAIT_COMPARE(error(),
                     QStringLiteral("Exception: We do not support this legal form (Besloten vennootschap) "
                                    "yet. Kwantel works for sole traders and partnerships (vof) now."));
        QCOMPARE(flow->step(), 1);
        // The button must work again, so the user can choose another business without starting
        // over.
        QVERIFY(stepButton()->isEnabled());
        QCOMPARE(service->count("POST", "/organizations/request"), 0);
    }

    void registryCheckFailureIsIgnored() {
        scriptProfile();
        service->onJson("GET", "/kvk/search", {{"results", Json::array({hit("Studio Maas", "84567890")})}});
        service->onJson("GET", "/organizations", Json::array());
        service->onJson("GET", "/kvk/profile/84567890",
                        {{"supported", true}, {"name", "Studio Maas"}, {"legalForm", "MAATSCHAP"}});
        // This id is a string, in contrast to the 77 above. It must end up in the path of the
        // check as it is.
        service->onJson("POST", "/organizations/request", {{"id", "m-1"}});
        // The organisation exists by now, so a registry that is down must not hold the user back.
        // The flow goes on to step 2 and shows no error.
        service->onJson("POST", "/organizations/m-1/business-registry/check", {{"message", "DOWN"}}, 503);
        chooseKind("ownerCard");
        typeSearch(QStringLiteral("studio maas"));
        pickResult(0);
        QTest::mouseClick(stepButton(), Qt::LeftButton);
        WAIT_COMPARE(flow->step(), 2);
        QCOMPARE(error(), QString());
        QCOMPARE(service->requestsTo("POST", "/organizations/request").value(0).json,
                 Json({{"name", "Studio Maas"}, {"legalForm", "MAATSCHAP"}}));
    }

    // The KVK number is sent for an office chosen from the results. For a typed name the key is
    // left out altogether.
    void bookkeeperSignsUp_data() {
        QTest::addColumn<bool>("choose");
        QTest::addColumn<Json>("body");
        QTest::newRow("typed name") << false << Json({{"officeName", "Kantoor Smit"}});
        QTest::newRow("chosen office")
            << true << Json({{"officeName", "Administratiekantoor Smit"}, {"officeKvk", "81234567"}});
    }
    void bookkeeperSignsUp() {
        QFETCH(bool, choose);
        QFETCH(Json, body);
        scriptProfile();
        service->onJson("GET", "/kvk/search",
                        {{"results", Json::array({hit("Administratiekantoor Smit", "81234567", "Leiden")})}});
        chooseKind("bookkeeperCard");
        QCOMPARE(find<QLabel>("stepTitle")->text(), QStringLiteral("Your office"));
        if (choose) {
            typeSearch(QStringLiteral("smit"));
            pickResult(0);
        } else {
            find<QCheckBox>("notFinished")->setChecked(true);
            // The spaces around the name must not reach the service: the expected body has
            // "Kantoor Smit".
            typeSearch(QStringLiteral(" Kantoor Smit "));
        }
        QTest::mouseClick(stepButton(), Qt::LeftButton);
        WAIT_COMPARE(flow->step(), 2);
        // Index 1 is the second profile request. The first one carried the kind of user on step 0.
        QCOMPARE(service->requestsTo("POST", "/auth/profile").value(1).json, body);

        QCOMPARE(find<QLabel>("consentText")->text(),
                 QStringLiteral("I accept the terms and the privacy notice."));
        QVERIFY(!find<QPushButton>("agreementLink")->isVisible());
        QVERIFY(find<QPushButton>("termsLink")->isVisible());
        fillPerson(QStringLiteral("+31 6 1234 5678"));
        QTest::mouseClick(stepButton(), Qt::LeftButton);
        WAIT_COMPARE(done, 1);
        // No organisation list and no agreement for a bookkeeper.
        QCOMPARE(service->count("GET", "/organizations"), 0);
        // A bookkeeper posts the profile three times: the kind, the office, and the personal
        // details. An owner posts it twice, because step 1 requests an organisation instead.
        QCOMPARE(service->requestsTo("POST", "/auth/profile").size(), 3);
        QCOMPARE(service->requestsTo("POST", "/auth/profile").value(2).json.at("phone"), "+31 6 1234 5678");
    }

    void legalPagesOpenInTheInAppBrowser() {
        scriptProfile();
        // The owner's path is needed here, as the third link is hidden for a bookkeeper. An
        // organisation that is already owned keeps step 1 short.
        service->onJson("GET", "/organizations", Json::array({{{"id", 3}, {"role", "OWNER"}}}));
        typedBusiness("ownerCard", QStringLiteral("Zon"));
        for (const char* link : {"termsLink", "privacyLink", "agreementLink"})
            QTest::mouseClick(find<QPushButton>(link), Qt::LeftButton);
        // The launcher recorded the pages in the order of the clicks, so the indexes follow the
        // list of links above.
        const auto& opened = testing::launcher().opened;
        QCOMPARE(opened.size(), 3);
        QCOMPARE(opened.at(0).first, QUrl("https://app.kwantel.test/terms/"));
        QCOMPARE(opened.at(1).first, QUrl("https://app.kwantel.test/privacy/"));
        QCOMPARE(opened.at(2).first, QUrl("https://app.kwantel.test/verwerkersovereenkomst/"));
        QCOMPARE(opened.at(2).second, kwantel::platform::UrlLauncher::Mode::inAppBrowser);
    }

    // Text needs two characters, not counting outer spaces. Digits alone are taken as a KVK number
    // and wait until there are eight, with a hint that counts down: 8 - 5 = 3 to go, 8 - 7 = 1 to
    // go.
    void searchRules_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("hintText"); // empty: no hint
        QTest::newRow("one character") << "b" << false << "";
        QTest::newRow("one character and spaces") << "  b  " << false << "";
        QTest::newRow("five digits") << "12345" << false << "Type the full KVK number (8 digits): 3 to go.";
        QTest::newRow("seven digits")
            << "1234567" << false << "Type the full KVK number (8 digits): 1 to go.";
        QTest::newRow("eight digits") << "12345678" << true << "";
        // More than eight digits are sent as they are. The hint is for numbers that are still too
        // short.
        QTest::newRow("nine digits") << "123456789" << true << "";
        // Three Arabic-Indic digits do not fall under the eight digit rule, so they are searched
        // for like any text of two or more characters.
        QTest::newRow("Arabic-Indic digits are text") << "١٢٣" << true << "";
        QTest::newRow("two letters") << "ab" << true << "";
    }
    void searchRules() {
        QFETCH(QString, query);
        QFETCH(bool, sent);
        QFETCH(QString, hintText);
        scriptProfile();
        service->onJson("GET", "/kvk/search", {{"results", Json::array({hit("X", "1")})}});
        chooseKind("ownerCard");
        // Drops the profile request of step 0, so that what is recorded from here on belongs to
        // the query.
        service->clearRequests();
        // The text goes in at once rather than by key clicks, which could not type the
        // Arabic-Indic row.
        search()->insert(query);
        QCOMPARE(service->count("GET", "/kvk/search"), 0); // not before the pause
        if (sent)
            WAIT_VERIFY(results()->isVisible());
        // For a query that must not be sent there is nothing to wait for. These passes give a
        // wrong request the chance to go out before the count is taken.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(service->count("GET", "/kvk/search"), sent ? 1 : 0);
        // isVisibleTo() asks whether the hint would show inside the flow. A hidden hint counts as
        // empty, even if an old text is still in it.
        QCOMPARE(hint()->isVisibleTo(flow) ? hint()->text() : QString(), hintText);
    }

    void emptyAnswerShowsTheWholeWordsHint() {
        scriptProfile();
        service->onJson("GET", "/kvk/search", {{"results", Json::array()}});
        chooseKind("ownerCard");
        typeSearch(QStringLiteral("bak"));
        WAIT_VERIFY(hint()->isVisible());
        // The search succeeded without a hit, so the user is told why "bak" may find nothing
        // although a longer word would.
        QCOMPARE(hint()->text(),
                 QStringLiteral("Nothing found yet. KVK searches whole words: finish typing the word, "
                                "or use the KVK number."));
        // A shorter text clears the hint and sends nothing.
        search()->setText(QStringLiteral("b"));
        QVERIFY(!hint()->isVisible());
    }

    void onlyTheNewestSearchIsApplied() {
        scriptProfile();
        // The answer depends on the query here and not on the order of arrival, so the two
        // searches can be told apart by their result.
        service->onHandler("GET", "/kvk/search", [](const testing::Recorded& r) {
            const QString q = r.query.queryItemValue("q");
            return httpkit::Response::json(kwantel::json::dump(
                {{"results", Json::array({hit(q == "bak" ? "Bakfietsen" : "Bakker Jansen", "10000001")})}}));
        });
        chooseKind("ownerCard");
        service->hold("GET", "/kvk/search"); // the answer for "bak" comes late
        typeSearch(QStringLiteral("bak"));
        WAIT_COMPARE(service->held("GET", "/kvk/search"), 1);
        // Later requests are answered at once again, while the one already held stays held. That
        // makes the second search overtake the first.
        service->stopHolding("GET", "/kvk/search");
        QTest::keyClicks(search(), QStringLiteral("ker"));
        WAIT_COMPARE(service->count("GET", "/kvk/search"), 2);
        WAIT_COMPARE(results()->count(), 1);
        QCOMPARE(results()->item(0)->text(), QStringLiteral("Bakker Jansen"));
        // the late answer arrives and changes nothing
        QVERIFY(testing::releaseAndRead(*service, *api, "GET", "/kvk/search"));
        // If the late answer were applied, the list would still have one row, but it would read
        // "Bakfietsen". So the text is compared as well as the count.
        QCOMPARE(results()->count(), 1);
        QCOMPARE(results()->item(0)->text(), QStringLiteral("Bakker Jansen"));
        // The busy sign belongs to the newest search, which has ended, and the late answer must
        // not bring it back.
        QVERIFY(!find<QWidget>("kvkSearching")->isVisible());
    }

    void lateAnswerAfterShorteningIsDropped() {
        scriptProfile();
        service->onJson("GET", "/kvk/search", {{"results", Json::array({hit("Bakker Jansen", "1")})}});
        chooseKind("ownerCard");
        service->hold("GET", "/kvk/search");
        typeSearch(QStringLiteral("bakker"));
        WAIT_COMPARE(service->held("GET", "/kvk/search"), 1);
        QVERIFY(find<QWidget>("kvkSearching")->isVisible());
        // One character starts no search, so there is no newer request to replace the one under
        // way. The edit itself has to make its answer void and end the busy sign.
        search()->setText(QStringLiteral("b"));
        QVERIFY(testing::releaseAndRead(*service, *api, "GET", "/kvk/search"));
        QCOMPARE(results()->count(), 0);
        QVERIFY(!results()->isVisible());
        QVERIFY(!find<QWidget>("kvkSearching")->isVisible());
    }

    void failedSearchEmptiesTheResults() {
        scriptProfile();
        service->onJson("GET", "/kvk/search", {{"results", Json::array({hit("Bakker Jansen", "1")})}});
        // The second search, for "bakkers", gets this failure. The hits for "bakker" must then go,
        // since they no longer belong to the text in the field.
        service->onJson("GET", "/kvk/search", {{"message", "DOWN"}}, 503);
        chooseKind("ownerCard");
        typeSearch(QStringLiteral("bakker"));
        WAIT_COMPARE(results()->count(), 1);
        QTest::keyClicks(search(), QStringLiteral("s"));
        WAIT_COMPARE(service->count("GET", "/kvk/search"), 2);
        WAIT_COMPARE(results()->count(), 0);
        QCOMPARE(error(), QString()); // search failures are not shown
    }

    void editingAfterChoosingClearsTheChoice() {
        scriptProfile();
        service->onJson("GET", "/kvk/search", {{"results", Json::array({hit("Bakker Jansen", "12345678")})}});
        chooseKind("ownerCard");
        typeSearch(QStringLiteral("bakker"));
        pickResult(0);
        WAIT_VERIFY(stepButton()->isEnabled());
        // Choosing has put "Bakker Jansen" in the field. Taking off one letter is an edit by the
        // user, so the name no longer stands for the chosen number and the choice is dropped at
        // once.
        QTest::keyClick(search(), Qt::Key_Backspace);
        QVERIFY(!find<QLabel>("kvkChosen")->isVisible());
        QVERIFY(!stepButton()->isEnabled());
        // The tick with a name of 3 or more characters also allows "Next".
        find<QCheckBox>("notFinished")->setChecked(true);
        QVERIFY(stepButton()->isEnabled());
        // Ticking after choosing clears the choice.
        pickResult(0);
        // The list was open again for this second choice because the edit had started a new
        // search, which got the same scripted answer.
        WAIT_VERIFY(find<QLabel>("kvkChosen")->isVisible());
        // The tick and a choice exclude each other in both directions: choosing takes the tick
        // away, and ticking takes the choice away.
        QVERIFY(!find<QCheckBox>("notFinished")->isChecked());
        find<QCheckBox>("notFinished")->setChecked(true);
        QVERIFY(!find<QLabel>("kvkChosen")->isVisible());
    }

    // A number is accepted as 0, +31 or 0031, then a 6 and eight digits. Spaces, hyphens, dots and
    // brackets are ignored: "0031-6-12345678" reads as 0031, 6, 12345678.
    void mobileNumbers_data() {
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("06 12345678") << "06 12345678" << true;
        QTest::newRow("+31 6 1234 5678") << "+31 6 1234 5678" << true;
        QTest::newRow("0031-6-12345678") << "0031-6-12345678" << true;
        QTest::newRow("(06) 1234.5678") << "(06) 1234.5678" << true;
        QTest::newRow("nine digits after the 6") << "06 123456789" << false;
        QTest::newRow("not a mobile number") << "020 1234567" << false;
        QTest::newRow("Belgian") << "+32 6 12345678" << false;
        // These are the digits of a valid number in another script, and they are refused. An
        // accepted number goes to the service as typed.
        QTest::newRow("Arabic-Indic digits") << "٠٦١٢٣٤٥٦٧٨" << false;
        QTest::newRow("empty") << "" << false;
    }
    void mobileNumbers() {
        QFETCH(QString, mobile);
        QFETCH(bool, accepted);
        scriptProfile();
        service->onJson("GET", "/organizations", Json::array({{{"id", 3}, {"role", "OWNER"}}}));
        typedBusiness("bookkeeperCard", QStringLiteral("Kantoor"));
        fillPerson(mobile);
        // The names and the consent are filled in correctly, so the button depends on the number
        // alone.
        QCOMPARE(stepButton()->isEnabled(), accepted);
    }

    void stepTwoNeedsNamesAndConsent() {
        scriptProfile();
        typedBusiness("bookkeeperCard", QStringLiteral("Kantoor"));
        // Spaces alone are no name. The rest of the form is valid, so this field is what keeps the
        // button off.
        QTest::keyClicks(find<QLineEdit>("firstName"), QStringLiteral("   "));
        QTest::keyClicks(find<QLineEdit>("lastName"), QStringLiteral("Smit"));
        QTest::keyClicks(find<QLineEdit>("mobile"), QStringLiteral("0612345678"));
        find<QCheckBox>("consent")->setChecked(true);
        QVERIFY(!stepButton()->isEnabled());
        QTest::keyClicks(find<QLineEdit>("firstName"), QStringLiteral("Ali"));
        QVERIFY(stepButton()->isEnabled());
        // Clicking the consent's text toggles it too.
        QTest::mouseClick(find<QLabel>("consentText"), Qt::LeftButton);
        QVERIFY(!find<QCheckBox>("consent")->isChecked());
        QVERIFY(!stepButton()->isEnabled());
    }

    void failureShowsItsTextAndKeepsTheStep() {
        // scriptProfile() and chooseKind() are not used here: the first request must fail, and
        // chooseKind() would wait for step 1.
        service->onJson("POST", "/auth/profile", {{"message", "INVALID_USER_KIND"}}, 400);
        QTest::mouseClick(find<QAbstractButton>("ownerCard"), Qt::LeftButton);
        QTest::mouseClick(stepButton(), Qt::LeftButton);
        WAIT_COMPARE(error(), QStringLiteral("Exception: Action failed (400)"));
        QCOMPARE(flow->step(), 0);
        // The button has to come back after the failure, or the user could not send the choice
        // again.
        QVERIFY(stepButton()->isEnabled());
    }

    // The agreements are dealt with before the profile is completed, so this error stops the
    // finish halfway. The callback stays silent and the text appears on the step.
    void finishingFailsOnAnAgreement() {
        scriptProfile();
        service->onJson("GET", "/organizations", Json::array({{{"id", 3}, {"role", "OWNER"}}}));
        service->onJson("GET", "/organizations/3/agreements", {{"message", "DOWN"}}, 500);
        typedBusiness("ownerCard", QStringLiteral("Zon"));
        fillPerson();
        QTest::mouseClick(stepButton(), Qt::LeftButton);
        WAIT_COMPARE(error(), QStringLiteral("Exception: Action failed (500)"));
        QCOMPARE(done, 0);
        QCOMPARE(service->requestsTo("POST", "/auth/profile").size(), 1); // the profile is not completed
    }

    void backArrowKeepsWhatWasTyped() {
        scriptProfile();
        chooseKind("bookkeeperCard");
        // One arrow serves the steps after the first, so the same pointer is clicked twice. On
        // step 0 there is nothing to go back to and it hides.
        auto* back = find<QToolButton>("stepBack");
        QVERIFY(back->isVisible());
        find<QCheckBox>("notFinished")->setChecked(true);
        typeSearch(QStringLiteral("Kantoor"));
        QTest::mouseClick(stepButton(), Qt::LeftButton);
        WAIT_COMPARE(flow->step(), 2);
        QTest::keyClicks(find<QLineEdit>("firstName"), QStringLiteral("Ali"));
        QTest::mouseClick(back, Qt::LeftButton);
        // No wait is needed, because going back asks nothing of the service.
        QCOMPARE(flow->step(), 1);
        QCOMPARE(search()->text(), QStringLiteral("Kantoor"));
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(flow->step(), 0);
        QVERIFY(!back->isVisible());
        QVERIFY(find<QAbstractButton>("bookkeeperCard")->isChecked());
        const int sent = int(service->requests().size());
        chooseKind("bookkeeperCard");
        // Passing step 0 again sends the kind once more. Exactly one extra request also means that
        // the kept office name started no new search.
        QCOMPARE(service->requests().size(), sent + 1);
        // The name belongs to step 2, while the flow is on step 1 now. Its fields are kept, not
        // made anew.
        QCOMPARE(find<QLineEdit>("firstName")->text(), QStringLiteral("Ali"));
    }

    void cannotBeLeftButByFinishing() {
        scriptProfile();
        service->onJson("GET", "/organizations",
                        Json::array({{{"id", 3}, {"role", "OWNER"}, {"is_demo", true}}}));
        nav->setBase(new QWidget);
        // No callback is given here. The flow then ends by closing its page with a result, which
        // is what the record catches.
        auto* pushed = new OnboardingFlow(*api);
        // The helpers look inside this pointer, so it has to move from the flow made in init() to
        // the pushed one.
        flow = pushed;
        testing::Pushed record;
        testing::pushAndRecord(nav.get(), pushed, &record);
        QVERIFY(!nav->back());
        QTest::keyClick(pushed, Qt::Key_Escape);
        QCOMPARE(nav->top(), pushed);
        chooseKind("ownerCard");
        // Step 1 has an earlier step to return to, but that is for the arrow in the flow. The
        // stack's own back is refused here too.
        QVERIFY(!nav->back());
        find<QCheckBox>("notFinished")->setChecked(true);
        typeSearch(QStringLiteral("Zon"));
        QTest::mouseClick(stepButton(), Qt::LeftButton);
        WAIT_COMPARE(flow->step(), 2);
        fillPerson();
        QTest::mouseClick(stepButton(), Qt::LeftButton);
        WAIT_VERIFY(record.closed);
        // The value true tells the page below that the sign-up was completed.
        QCOMPARE(record.result, QVariant(true));
        // The demo organisation's agreement is not asked for.
        QCOMPARE(service->count("GET", "/organizations/3/agreements"), 0);
    }

    void followsTheLanguage() {
        scriptProfile();
        chooseKind("bookkeeperCard");
        // The flow stays on its step while the language changes. The title is compared right away,
        // so it must be set anew during the call, and it must still be the bookkeeper's title and
        // not the owner's.
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
        QCOMPARE(find<QLabel>("stepTitle")->text(), QStringLiteral("Uw kantoor"));
        kwantel::l10n::appLanguage().set(AppLanguage::ar);
        QCOMPARE(find<QLabel>("stepTitle")->text(), QStringLiteral("مكتبك"));
    }
};
KWANTEL_TEST(OnboardingFlowTest)

#include "test_onboarding.moc"
