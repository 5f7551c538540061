// The Dutch address control: reading postcodes and house numbers, choosing
// from the look-up's answer, the street search and the hand-typed address.
#include "core/address_field.h"
#include "core/api.h"
#include "core/l10n.h"
#include "support/build_kind.h"
#include "support/fake_service.h"
#include "support/screens.h"
#include "support/test_main.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using kwantel::AddressField;
using kwantel::Json;
namespace address = kwantel::address;

namespace {
// kFree answers a postcode with a house number, kSuggest the street search. Both are paths without
// a host, so the same text registers an answer at the fake and, put after a service base, gives
// the URL the field asks for.
const QString kFree = QStringLiteral("/bzk/locatieserver/search/v3_1/free");
const QString kSuggest = QStringLiteral("/bzk/locatieserver/search/v3_1/suggest");

// Wraps the addresses in the envelope the field reads, response.docs, with numFound taken from the
// list. An empty list still yields a docs array, which the field treats as "nothing found" and not
// as a failure.
Json docs(const Json& list) {
    return {{"response", {{"numFound", list.size()}, {"docs", list}}}};
}
// A null letter or addition leaves its key out altogether, so the field meets an absent value and
// not an empty text.
Json doc(const char* name, const char* letter = nullptr, const char* addition = nullptr) {
    Json d{{"weergavenaam", name}};
    if (letter)
        d["huisletter"] = letter;
    if (addition)
        d["huisnummertoevoeging"] = addition;
    return d;
}

// The look-up service the field is given: HTTPS, which every build takes.
const QString kService = QStringLiteral("https://address-service.test");

// Network access that takes the field's requests to the look-up service
// over to the fake service (plain HTTP on this computer), as a server
// would answer them; what goes elsewhere goes as asked.
class ToTheFake : public QNetworkAccessManager {
  public:
    explicit ToTheFake(QUrl fake) : fake_(std::move(fake)) {}
    // Every URL asked for, as the field asked for it.
    QList<QUrl> asked;

  protected:
    // The URL is recorded before it is changed, so tests can check the address the field meant to
    // reach even though the request ends up at the fake.
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override {
        asked << request.url();
        QUrl url = request.url();
        // Scheme and host must both match. A plain-HTTP request to the fake's own address
        // therefore passes through unchanged, which the plain-HTTP tests rely on.
        if (url.scheme() != QLatin1String("https") || url.host() != QUrl(kService).host())
            return QNetworkAccessManager::createRequest(op, request, data);
        // Scheme, host and port are replaced; path and query stay, so the fake finds the answer
        // registered for the path and tests can read the query.
        url.setScheme(fake_.scheme());
        url.setHost(fake_.host());
        url.setPort(fake_.port());
        // Copying the request keeps the headers the field set, so the header checks in
        // lookupChoosesTheAddress look at the field's own request.
        QNetworkRequest routed(request);
        routed.setUrl(url);
        return QNetworkAccessManager::createRequest(op, routed, data);
    }

  private:
    QUrl fake_;
};
} // namespace

// Each test gets a new fake service and network from init, registers its answers, and then builds
// the field with make. The field's callback fills changes, so a test can check both what is chosen
// now and what was reported on the way.
class AddressFieldTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::FakeService> service;
    // The field gets this as a raw pointer, so the network has to outlive the field.
    std::unique_ptr<ToTheFake> network;
    std::unique_ptr<AddressField> field;
    // Reported values in order. A nullopt entry means the field reported having no address; an
    // empty list means it reported nothing at all.
    QList<std::optional<QString>> changes;

    // The fake service's own address: plain HTTP on this computer.
    QString fakeBase() const {
        // chop takes ten characters off the end, the length of "/pilot-api", without looking at
        // them, so this holds as long as baseUrl ends in that path.
        QString base = service->baseUrl();
        base.chop(QStringLiteral("/pilot-api").size());
        return base;
    }
    // The field against the HTTPS look-up service (answered by the fake),
    // or against the fake's own plain-HTTP address.
    void make(std::optional<QString> initial = std::nullopt, const QString& serviceBase = kService) {
        // The field has no parent, so the unique_ptr is its one owner. The callback captures this
        // fixture and must not outlive it; cleanup drops the field in time.
        field = std::make_unique<AddressField>(
            network.get(), QStringLiteral("Home address"), initial,
            [this](const std::optional<QString>& v) { changes.append(v); }, nullptr, serviceBase);
        // isVisible is true only for widgets whose window is shown, so the checks on the manual
        // edit need this show.
        field->resize(500, 400);
        field->show();
    }
    // Finds an edit by its object name, so the names used in these tests have to match the ones
    // the field gives its children.
    QLineEdit* edit(const char* name) const { return field->findChild<QLineEdit*>(name); }
    // Sends real key events, one per character, as a user would. They add to the text already
    // there, so tests clear an edit before typing a new value into it.
    void type(const QString& postcode, const QString& number) {
        QTest::keyClicks(edit("postcode"), postcode);
        QTest::keyClicks(edit("houseNumber"), number);
    }

  private Q_SLOTS:
    // Runs before each test and each data row. English is set because anUnknownAddressSaysSo
    // compares an English message; cleanup puts Dutch back.
    void init() {
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en);
        service = std::make_unique<testing::FakeService>();
        // The network needs the fake's address, so the service has to exist first.
        network = std::make_unique<ToTheFake>(QUrl(fakeBase()));
        // Qt Test runs all tests on one object, so reports of the previous test would otherwise
        // still be here.
        changes.clear();
    }
    // Qt Test calls this after a failed check too. The order is the reverse of the building order:
    // the field uses the network, and the network sends to the service.
    void cleanup() {
        field.reset();
        network.reset();
        service.reset();
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::nl);
    }

    // An accepted postcode comes back in upper case without its space: "1012 ab" gives "1012AB". A
    // space between digits and letters is taken, a tab is not.
    void postcodes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("postcode"); // empty: refused
        QTest::newRow("space and lower case") << "1012 ab"
                                              << "1012AB";
        QTest::newRow("plain") << "1012AB"
                               << "1012AB";
        QTest::newRow("three digits") << "101 AB"
                                      << "";
        QTest::newRow("one letter") << "1012A"
                                    << "";
        QTest::newRow("five digits") << "10123AB"
                                     << "";
        QTest::newRow("tab inside") << "1012\tAB"
                                    << "";
    }
    void postcodes() {
        QFETCH(QString, text);
        QFETCH(QString, postcode);
        const auto p = address::postcode(text);
        // A refusal becomes an empty text here, which is how the rows write it.
        QCOMPARE(p.value_or(QString()), postcode);
    }

    // A letter after the digits is the house letter; what follows a dash or a space is the
    // addition. So " 12 B - 2h" gives number 12, letter B and addition 2H, with outer blanks
    // dropped and letters in upper case.
    void houseNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("parts"); // number, letter, addition; empty: refused
        QTest::newRow("12a") << "12a" << QStringList{"12", "A", ""};
        QTest::newRow("12-1") << "12-1" << QStringList{"12", "", "1"};
        QTest::newRow("12 1") << "12 1" << QStringList{"12", "", "1"};
        QTest::newRow("12 B - 2h") << " 12 B - 2h" << QStringList{"12", "B", "2H"};
        QTest::newRow("12") << "12" << QStringList{"12", "", ""};
        QTest::newRow("starts with a letter") << "a12" << QStringList{};
    }
    void houseNumbers() {
        QFETCH(QString, text);
        QFETCH(QStringList, parts);
        const auto n = address::houseNumber(text);
        QCOMPARE(n.has_value(), !parts.isEmpty());
        // The guard keeps a refused number from being read; for those rows the comparison above is
        // the whole test.
        if (n)
            QCOMPARE((QStringList{n->number, n->letter, n->addition}), parts);
    }

    void picking_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<Json>("answer");
        QTest::addColumn<QString>("chosen"); // empty: none
        // The order matters: 12-2 stands before 12-1, so a pick that simply took the first address
        // would fail the "12-1" row.
        const Json three =
            Json::array({doc("D 12-2", nullptr, "2"), doc("D 12-1", nullptr, "1"), doc("D 12a", "a")});
        QTest::newRow("letter in any case") << "12A" << three << "D 12a";
        QTest::newRow("addition") << "12-1" << three << "D 12-1";
        // Several additions and none typed: the user chooses, never the first.
        QTest::newRow("no addition, several") << "12" << three << "";
        // The address without addition wins over its neighbours. It stands in the middle, so its
        // place in the list cannot be what decides.
        QTest::newRow("no addition, one without")
            << "12" << Json::array({doc("D 12-1", nullptr, "1"), doc("D 12"), doc("D 12-2", nullptr, "2")})
            << "D 12";
        QTest::newRow("no addition, only one")
            << "12" << Json::array({doc("D 12-1", nullptr, "1")}) << "D 12-1";
        // A sole answer is taken even when the letter differs: 12B still gives "D 12a". With three
        // addresses to choose from, an unmatched 12C gives none.
        QTest::newRow("only one, other letter") << "12B" << Json::array({doc("D 12a", "a")}) << "D 12a";
        QTest::newRow("none matching") << "12C" << three << "";
        QTest::newRow("empty") << "12" << Json::array() << "";
    }
    void picking() {
        QFETCH(QString, number);
        QFETCH(Json, answer);
        QFETCH(QString, chosen);
        // pick takes a list of maps, so the JSON of the row is converted first. The values must be
        // strings, since get<std::string> throws on other types.
        QList<QVariantMap> list;
        for (const Json& d : answer) {
            QVariantMap m;
            for (auto it = d.begin(); it != d.end(); ++it)
                m.insert(QString::fromStdString(it.key()), QString::fromStdString(it->get<std::string>()));
            list << m;
        }
        // The typed number is read without a check, so each row needs one that houseNumber
        // accepts.
        QCOMPARE(address::pick(list, *address::houseNumber(number)).value_or(QString()), chosen);
    }

    // A number without addition where the answer holds several addresses
    // (Damstraat 14-1 and 14-2) chooses none: they are listed to choose from,
    // so that no wrong home address goes into payroll and the contract.
    void severalAdditionsAreListed() {
        service->onJson("GET", kFree,
                        docs(Json::array({doc("Damstraat 14-1", nullptr, "1"),
                                          doc("Damstraat 14-2", nullptr, "2"), doc("Damstraat 14A", "a")})));
        make();
        type("1012AB", "14");
        // 14A is left out of the list: no letter was typed, so the address with a letter does not
        // match, while both additions remain possible.
        WAIT_COMPARE(field->suggestions(), QStringList({"Damstraat 14-1", "Damstraat 14-2"}));
        QCOMPARE(field->chosen(), std::nullopt);
        // Exactly one report, without an address: the owner learns that nothing is chosen yet.
        QCOMPARE(changes, QList<std::optional<QString>>{std::nullopt});
        auto* list = field->findChild<QListWidget*>("addressSuggestions");
        // Emitting the signal stands in for the user activating the second row; no mouse or key
        // event is needed.
        emit list->itemActivated(list->item(1));
        QCOMPARE(field->chosen(), std::optional<QString>("Damstraat 14-2"));
    }

    // A postcode and number the service does not know say so.
    void anUnknownAddressSaysSo() {
        service->onJson("GET", kFree, docs(Json::array()));
        make();
        type("9999ZZ", "1");
        // An empty docs array is a proper answer, so the message appears and the manual edit stays
        // closed, unlike in failureOpensTheManualField.
        WAIT_COMPARE(field->notFound(),
                     QStringLiteral("No address found for this postcode and house number."));
        QVERIFY(!field->manual());
        // The number becomes 12, and the message is gone at once, before a new look-up could
        // answer.
        QTest::keyClicks(edit("houseNumber"), "2");
        QCOMPARE(field->notFound(), QString());
    }

    // A choice ends the look-ups before it: an answer still under way never
    // replaces the address the user picked since.
    void aChoiceEndsTheLookUpsBeforeIt() {
        service->onJson("GET", kFree, docs(Json::array({doc("Damstraat 12, 1012AB Amsterdam")})));
        service->onJson("GET", kSuggest, docs(Json::array({doc("Oudegracht 5, 3511LX Utrecht")})));
        make();
        // The fake keeps back the next answer on this path until release, which lets the test
        // decide the order in which answers arrive.
        service->hold("GET", kFree, 1);
        type("1012AB", "12");
        // The look-up must have reached the fake before the search starts; otherwise no older
        // answer would be under way.
        WAIT_COMPARE(service->held("GET", kFree), 1);
        QTest::keyClicks(edit("addressSearch"), "Oudegracht");
        WAIT_COMPARE(field->suggestions(), QStringList({"Oudegracht 5, 3511LX Utrecht"}));
        auto* list = field->findChild<QListWidget*>("addressSuggestions");
        emit list->itemActivated(list->item(0));
        QCOMPARE(field->chosen(), std::optional<QString>("Oudegracht 5, 3511LX Utrecht"));
        QCOMPARE(service->release("GET", kFree), 1);
        // Replies are children of their network manager, so an empty list means the late one has
        // been handled and deleted. Processing events then delivers what is still queued, and only
        // after that does an unchanged choice prove anything.
        WAIT_VERIFY(network->findChildren<QNetworkReply*>().isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(field->chosen(), std::optional<QString>("Oudegracht 5, 3511LX Utrecht"));
        // One entry shows that the late answer was not even reported for a moment.
        QCOMPARE(changes,
                 QList<std::optional<QString>>{std::optional<QString>("Oudegracht 5, 3511LX Utrecht")});
        // "Other address" ends them too.
        service->hold("GET", kFree, 1);
        field->findChild<QToolButton*>("otherAddress")->click();
        // Only the number is retyped; the postcode still in its edit completes the new look-up.
        edit("houseNumber")->clear();
        QTest::keyClicks(edit("houseNumber"), "14");
        WAIT_COMPARE(service->held("GET", kFree), 1);
        // An address set from outside counts as a choice as well, so the held answer for number 14
        // must not replace it.
        field->set(QStringLiteral("Typed elsewhere 1"));
        QCOMPARE(service->release("GET", kFree), 1);
        WAIT_VERIFY(network->findChildren<QNetworkReply*>().isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(field->chosen(), std::optional<QString>("Typed elsewhere 1"));
    }

    // Texts of the look-up service are shown without control characters
    // (line breaks, direction overrides) and never longer than a line.
    void serviceTextsAreCleaned_data() {
        // Line breaks collapse into one space, while direction marks and zero-width characters
        // vanish without leaving a gap. The long row is cut to 199 characters plus an ellipsis,
        // 200 in all.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "Damstraat 12, 1012AB Amsterdam"
                               << "Damstraat 12, 1012AB Amsterdam";
        QTest::newRow("line breaks") << "Damstraat 12\n\n1012AB"
                                     << "Damstraat 12 1012AB";
        QTest::newRow("direction override")
            << QStringLiteral("Dam\u202Estraat\u202C 12\u2066") << "Damstraat 12";
        QTest::newRow("zero width and controls")
            << QStringLiteral("Dam\u200Bstraat\u0007 12") << "Damstraat 12";
        QTest::newRow("blanks around") << "  Dam 1 "
                                       << "Dam 1";
        QTest::newRow("long") << QString(300, QLatin1Char('x'))
                              << QString(199, QLatin1Char('x')) + QChar(0x2026);
    }
    void serviceTextsAreCleaned() {
        QFETCH(QString, text);
        QTEST(address::cleanText(text), "shown");
    }
    void aHugeNameIsCutOnScreen() {
        // 200 KiB of name is still accepted as an answer and then cut for display; the 300 KiB
        // name in failureOpensTheManualField is refused as a whole.
        std::string huge(200 * 1024, 'x');
        huge += "\u202e\nmore";
        service->onJson("GET", kFree, docs(Json::array({doc(huge.c_str())})));
        make();
        type("1012AB", "12");
        WAIT_VERIFY(field->chosen().has_value());
        QCOMPARE(field->chosen()->size(), 200);
        QVERIFY(!field->chosen()->contains(QLatin1Char('\n')));
    }

    // The look-up goes to the build's look-up service over HTTPS; a build
    // for the local stand-in also takes it over plain HTTP on this computer.
    void lookupChoosesTheAddress_data() {
        QTest::addColumn<bool>("plainHttp");
        QTest::newRow("https") << false;
        QTest::newRow("plain HTTP on this computer") << true;
    }
    void lookupChoosesTheAddress() {
        QFETCH(bool, plainHttp);
        if (plainHttp)
            KWANTEL_NEEDS_STAND_IN_BUILD();
        service->onJson("GET", kFree, docs(Json::array({doc("Damstraat 12"), doc("Damstraat 12A", "a")})));
        const QString base = plainHttp ? fakeBase() : kService;
        make(std::nullopt, base);
        type("1012 ab", "12a");
        WAIT_COMPARE(field->chosen(), std::optional<QString>("Damstraat 12A"));
        QCOMPARE(changes, QList<std::optional<QString>>{std::optional<QString>("Damstraat 12A")});
        // "1", "12" and "12a" are each complete house numbers, yet one request goes out: the field
        // waits for a pause in typing before it asks.
        QCOMPARE(network->asked.size(), 1);
        QVERIFY(network->asked.first().toString().startsWith(base + kFree + QLatin1Char('?')));
        const auto r = service->requestsTo("GET", kFree).last();
        // The letter is not part of the query. The service is asked for number 12, and the "a"
        // then picks "Damstraat 12A" from the two addresses in the answer.
        QCOMPARE(r.query.queryItemValue("q", QUrl::FullyDecoded),
                 QStringLiteral("postcode:1012AB and huisnummer:12"));
        // These are the fields the answer is read from: the text to show, and the letter and
        // addition that pick compares.
        QCOMPARE(r.query.queryItemValue("fl"),
                 QStringLiteral("weergavenaam,huisletter,huisnummertoevoeging"));
        // A plain request: none of the service's headers or session.
        QVERIFY(!r.hasHeader("authorization") && !r.hasHeader("cookie") && !r.hasHeader("origin"));
        QVERIFY(!r.hasHeader("x-kwantel-client"));
        // The edit shows the postcode in its written form with a space, while the query uses the
        // form without one.
        QCOMPARE(edit("postcode")->text(), QStringLiteral("1012 AB"));
    }

    void noMatchOffersTheAnswerAsSuggestions() {
        service->onJson("GET", kFree,
                        docs(Json::array({doc("D 14-1", nullptr, "1"), doc("D 14-2", nullptr, "2")})));
        // Starting with an address puts the field in its chosen state, so the button has to be
        // pressed before typing.
        make(QStringLiteral("Oud adres 1"));
        field->findChild<QToolButton*>("otherAddress")->click();
        type("1012AB", "14-3");
        // Addition 3 matches neither address, so the whole answer is offered instead of a message
        // that nothing was found.
        WAIT_COMPARE(field->suggestions(), QStringList({"D 14-1", "D 14-2"}));
        QCOMPARE(field->chosen(), std::nullopt);
        // The old address is withdrawn with a report of nullopt, so the owner does not keep it
        // while the user is still choosing.
        QCOMPARE(changes.last(), std::nullopt);
        field->findChild<QListWidget*>("addressSuggestions")->setCurrentRow(1);
        emit field->findChild<QListWidget*>("addressSuggestions")
            ->itemActivated(field->findChild<QListWidget*>("addressSuggestions")->item(1));
        QCOMPARE(field->chosen(), std::optional<QString>("D 14-2"));
    }

    void incompleteInputSendsNothing() {
        make();
        // Three digits make no postcode, and two characters are too few for a street search; "Dam"
        // with three does search in other tests.
        type("101 AB", "12");
        QTest::keyClicks(edit("addressSearch"), "Da");
        // Let the pending debounce fire now: it finds nothing to send.
        auto* timer = field->findChild<QTimer*>();
        QVERIFY(timer);
        if (timer->isActive()) {
            // Restarting with zero replaces the waiting time, so the test need not sit through the
            // real delay.
            timer->start(0);
            WAIT_VERIFY(!timer->isActive());
        }
        QCoreApplication::processEvents();
        QCOMPARE(service->requests().size(), 0);
        // Unfinished input is not a failure, so the manual edit stays closed.
        QVERIFY(!field->manual());
    }

    void failureOpensTheManualField_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("not JSON") << 0;
        QTest::newRow("no docs") << 1;
        QTest::newRow("too large") << 2;
    }
    void failureOpensTheManualField() {
        QFETCH(int, kind);
        // Three answers with status 200 that are still unusable: a page instead of JSON, JSON
        // without a docs array, and a body of more than 300 KiB.
        if (kind == 0)
            service->on("GET", kFree, httpkit::Response{200, {{"Content-Type", "text/html"}}, "<html>"});
        else if (kind == 1)
            service->onJson("GET", kFree, {{"response", {{"numFound", 0}}}});
        else
            service->onJson("GET", kFree, docs(Json::array({doc(std::string(300 * 1024, 'x').c_str())})));
        make();
        type("1012AB", "12");
        WAIT_VERIFY(field->manual());
        QVERIFY(edit("manualAddress")->isVisible());
        // Opening the manual edit reports nothing by itself; reports start with the first typing.
        QCOMPARE(changes.size(), 0);
        // "Dams" is too short to count as an address and is reported as none. The finished text is
        // reported without its trailing blank.
        QTest::keyClicks(edit("manualAddress"), "Dams");
        QCOMPARE(changes.last(), std::nullopt);
        QTest::keyClicks(edit("manualAddress"), "traat 1 ");
        QCOMPARE(changes.last(), std::optional<QString>("Damstraat 1"));
    }

    void streetSearchSuggests() {
        service->onJson("GET", kSuggest, docs(Json::array({doc("Oudegracht 5, 3511LX Utrecht")})));
        make();
        QTest::keyClicks(edit("addressSearch"), "  Oude ");
        WAIT_COMPARE(field->suggestions(), QStringList({"Oudegracht 5, 3511LX Utrecht"}));
        // The blanks around "  Oude " are trimmed before the text is sent.
        QCOMPARE(service->requestsTo("GET", kSuggest).last().query.queryItemValue("q", QUrl::FullyDecoded),
                 QStringLiteral("Oude"));
        QCOMPARE(service->requestsTo("GET", kSuggest).last().query.queryItemValue("rows"),
                 QStringLiteral("6"));
        // Clearing the search empties the list at once, so no wait is needed.
        edit("addressSearch")->clear();
        QVERIFY(field->suggestions().isEmpty());
    }

    void staleLookupIsDropped() {
        // Answers are handed out in the order they were added: the first look-up, held below, gets
        // Damstraat and the second gets Oudegracht.
        service->onJson("GET", kFree, docs(Json::array({doc("Damstraat 12, 1012AB Amsterdam")})));
        service->onJson("GET", kFree, docs(Json::array({doc("Oudegracht 5, 3511LX Utrecht")})));
        make();
        service->hold("GET", kFree, 1);
        type("1012AB", "12");
        WAIT_COMPARE(service->held("GET", kFree), 1);
        // A newer look-up overtakes the one still under way.
        edit("postcode")->clear();
        edit("houseNumber")->clear();
        type("3511LX", "5");
        WAIT_COMPARE(field->chosen(), std::optional<QString>("Oudegracht 5, 3511LX Utrecht"));
        QCOMPARE(service->release("GET", kFree), 1);
        // Both answers have left the fake, the older one last, so the checks below really run
        // after the late arrival.
        WAIT_COMPARE(service->delivered(), 2);
        WAIT_VERIFY(network->findChildren<QNetworkReply*>().isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(field->chosen(), std::optional<QString>("Oudegracht 5, 3511LX Utrecht"));
        QCOMPARE(changes,
                 QList<std::optional<QString>>{std::optional<QString>("Oudegracht 5, 3511LX Utrecht")});
    }

    // A hand-typed address ends the look-up still under way: its late
    // answer neither clears nor replaces what was typed.
    void aHandTypedAddressEndsTheLookUp() {
        // The first answer has no docs array, which opens the manual edit; the second belongs to
        // the look-up that is held later.
        service->onJson("GET", kFree, {{"response", {{"numFound", 0}}}});
        service->onJson("GET", kFree, docs(Json::array({doc("Oudegracht 5, 3511LX Utrecht")})));
        make();
        type("1012AB", "12");
        WAIT_VERIFY(field->manual());
        // A new look-up starts and is held; meanwhile the address is typed by hand.
        service->hold("GET", kFree, 1);
        edit("postcode")->clear();
        edit("houseNumber")->clear();
        type("3511LX", "5");
        WAIT_COMPARE(service->held("GET", kFree), 1);
        QTest::keyClicks(edit("manualAddress"), "Damstraat 1");
        QCOMPARE(changes.last(), std::optional<QString>("Damstraat 1"));
        QCOMPARE(service->release("GET", kFree), 1);
        WAIT_COMPARE(service->delivered(), 2);
        WAIT_VERIFY(network->findChildren<QNetworkReply*>().isEmpty());
        QCoreApplication::processEvents();
        // chosen covers addresses picked or set, not typed ones. A hand-typed address reaches the
        // owner through the callback alone.
        QCOMPARE(field->chosen(), std::nullopt);
        QVERIFY(edit("manualAddress")->isVisible());
        QCOMPARE(edit("manualAddress")->text(), QStringLiteral("Damstraat 1"));
        QCOMPARE(changes.last(), std::optional<QString>("Damstraat 1"));
    }

    void staleSearchIsDropped() {
        service->onJson("GET", kSuggest, docs(Json::array({doc("Damstraat 12, 1012AB Amsterdam")})));
        service->onJson("GET", kSuggest, docs(Json::array({doc("Oudegracht 5, 3511LX Utrecht")})));
        make();
        service->hold("GET", kSuggest, 1);
        QTest::keyClicks(edit("addressSearch"), "Dam");
        WAIT_COMPARE(service->held("GET", kSuggest), 1);
        // setText replaces the text in one step, so the second search asks for the whole new
        // street and not for letters added to "Dam".
        edit("addressSearch")->setText(QStringLiteral("Oudegracht"));
        WAIT_COMPARE(field->suggestions(), QStringList({"Oudegracht 5, 3511LX Utrecht"}));
        QCOMPARE(service->release("GET", kSuggest), 1);
        WAIT_COMPARE(service->delivered(), 2);
        WAIT_VERIFY(network->findChildren<QNetworkReply*>().isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(field->suggestions(), QStringList({"Oudegracht 5, 3511LX Utrecht"}));
    }

    // A build that is not for the stand-in takes the look-up only over
    // HTTPS: one on this computer over plain HTTP is never sent, and the
    // address is typed by hand.
    void plainHttpLookUpRefusedInThisBuild() {
        KWANTEL_NEEDS_OTHER_BUILD();
        // The answer is registered although no request is expected: if one did get out, it would
        // lead to a choice and fail the last check.
        service->onJson("GET", kFree, docs(Json::array({doc("Damstraat 12")})));
        make(std::nullopt, fakeBase());
        type("1012AB", "12");
        WAIT_VERIFY(field->manual());
        QVERIFY(edit("manualAddress")->isVisible());
        QTest::keyClicks(edit("addressSearch"), "Dam");
        // Without a second argument, serviceAllowed goes by the kind of build that is running.
        QVERIFY(!address::serviceAllowed(QUrl(service->baseUrl())));
        // The network counts requests as the field makes them and the service counts those that
        // arrive, so both ends show that nothing was sent.
        QCOMPARE(network->asked.size(), 0);
        QCOMPARE(service->requests().size(), 0);
        QCOMPARE(field->chosen(), std::nullopt);
    }

    void serviceAllowed_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("forStandIn");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://api.pdok.nl/bzk" << false << true;
        QTest::newRow("http on loopback, release") << "http://127.0.0.1:8787/x" << false << false;
        QTest::newRow("http on loopback, stand-in") << "http://127.0.0.1:8787/x" << true << true;
        QTest::newRow("localhost, stand-in") << "http://localhost:8787/x" << true << true;
        QTest::newRow("http elsewhere, stand-in") << "http://api.pdok.nl/x" << true << false;
        QTest::newRow("another scheme") << "ftp://127.0.0.1/x" << true << false;
    }
    void serviceAllowed() {
        QFETCH(QString, url);
        QFETCH(bool, forStandIn);
        QFETCH(bool, allowed);
        QCOMPARE(address::serviceAllowed(QUrl(url), forStandIn), allowed);
    }

    void suggestionsArePlainText() {
        service->onJson("GET", kSuggest, docs(Json::array({doc("<b>Dam</b> 1")})));
        make();
        QTest::keyClicks(edit("addressSearch"), "Dam");
        WAIT_COMPARE(field->suggestions(), QStringList({"<b>Dam</b> 1"}));
        auto* list = field->findChild<QListWidget*>("addressSuggestions");
        QCOMPARE(list->item(0)->text(), QStringLiteral("<b>Dam</b> 1"));
        emit list->itemActivated(list->item(0));
        auto* chosen = field->findChild<QLabel*>("chosenText");
        // A QLabel left to detect the format itself would show this text in bold, so the format is
        // checked along with the text.
        QCOMPARE(chosen->textFormat(), Qt::PlainText);
        QCOMPARE(chosen->text(), QStringLiteral("<b>Dam</b> 1"));
    }

    void blankInitialChoosesNothing() {
        make(QStringLiteral("   "));
        QCOMPARE(field->chosen(), std::nullopt);
        // The first field is destroyed before the second is built, so two do not share the network
        // at the same time.
        field.reset();
        make(QStringLiteral(" Damstraat 12"));
        // An initial address is kept as given, leading blank included; only an all-blank one
        // counts as none. Neither is reported, since the owner supplied it.
        QCOMPARE(field->chosen(), std::optional<QString>(" Damstraat 12"));
        QVERIFY(changes.isEmpty());
    }
};

KWANTEL_TEST(AddressFieldTest)

#include "test_address_field.moc"
