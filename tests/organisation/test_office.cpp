// The bookkeeping office: filters, tiles, the client cards' lines, loading,
// opening a client and signing out.
#include "core/api.h"
#include "core/bidi.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "organisation/office.h"
#include "support/drawn_texts.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/run_task.h"
#include "support/screens.h"
#include "support/test_main.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QLabel>
#include <QListView>
#include <QTest>
#include <QToolButton>

using kwantel::AppLanguage;
using kwantel::Json;
using kwantel::OfficePage;
namespace office = kwantel::office;
// Checks the office in two steps: first its rules, fed with small JSON records and no window, then
// the whole page against a fake service. A page test registers the service's answers, builds the
// page, which starts loading by itself, and then waits, because the answers arrive through the
// event loop. What the list holds is read from its model, the rest from child widgets found by
// object name. Opening a client and signing out reach the test through the two callbacks handed to
// the page. Json is declared a metatype so that the data tables can carry it in a column.
Q_DECLARE_METATYPE(Json)

namespace {
// Goes through the same parsing as a real answer. Tests that fetch a column named "client" hide
// this function behind their local variable and so call fromJson() in full.
office::Client client(const Json& j) {
    return office::Client::fromJson(j);
}

// A client with full access whose VAT status and days are the varying parts. With std::nullopt the
// "daysLeft" key is left out altogether, so a missing number is tested and not a null one.
Json vatClient(const char* status, std::optional<int> daysLeft) {
    Json vat{{"status", status}, {"period", "2026-Q1"}, {"deadline", "2026-04-30"}};
    if (daysLeft)
        vat["daysLeft"] = *daysLeft;
    return {{"id", 1}, {"name", "A"}, {"role", "MANAGER"}, {"access", "OK"}, {"vat", vat}};
}

// Four clients picked so that each filter gives a different selection: VAT keeps 101 (due in 5
// days) and 104 (overdue), tasks keeps 101, setup keeps 103 and 104, and 102 shows under "all"
// alone. The id of 102 is text while the others are numbers, which the tests for opening a client
// rely on. Names and order are compared literally below, so a change here reaches many tests.
Json overview() {
    return {
        {"totals", {{"clients", 4}, {"vatOverdue", 1}, {"vatDueSoon", 1}, {"openTasks", 3}, {"noAccess", 2}}},
        {"asOf", "2026-03-02 09:00"},
        {"clients",
         Json::array({
             {{"id", 101},
              {"name", "Bakkerij De Zon"},
              {"role", "MANAGER"},
              {"access", "OK"},
              {"activation", "ACTIVE"},
              {"vat",
               {{"status", "DUE"}, {"period", "2026-Q1"}, {"deadline", "2026-04-30"}, {"daysLeft", 5}}},
              {"tasks", Json::array({{{"type", "BANK_TO_CHECK"}, {"count", 3}, {"severity", "high"}}})}},
             {{"id", "102"},
              {"name", "De Vries VOF"},
              {"role", "OWNER"},
              {"access", "OK"},
              {"activation", "ACTIVE"},
              {"vat", {{"status", "FILED"}, {"period", "2025-Q4"}}}},
             {{"id", 103},
              {"name", "Studio Noord"},
              {"role", "DATA_ENTRY"},
              {"access", "NONE"},
              {"activation", "PENDING_VERIFICATION"}},
             {{"id", 104},
              {"name", "Kapsalon"},
              {"role", "MANAGER"},
              {"access", "TWO_STEP_REQUIRED"},
              {"activation", "ACTIVE"},
              {"vat", {{"status", "OVERDUE"}, {"period", "2025-Q4"}, {"deadline", "2026-01-31"}}}},
         })}};
}
} // namespace

// The pure rules of the office.
class OfficeRulesTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // The expected texts below are English, and the language is one setting for the whole
    // application.
    void init() { kwantel::l10n::appLanguage().set(AppLanguage::en); }
    // Put back to Dutch, so that a later test in the same process does not inherit English.
    void cleanup() { kwantel::l10n::appLanguage().set(AppLanguage::nl); }

    // One row for each rule of each filter. The filter travels as an int and is turned back into
    // the enum in filters().
    void filters_data() {
        QTest::addColumn<Json>("client");
        QTest::addColumn<int>("filter");
        QTest::addColumn<bool>("shown");
        const int vat = int(office::Filter::vat), setup = int(office::Filter::setup),
                  tasks = int(office::Filter::tasks);
        // A return that is due counts for the VAT filter when it is near: 14 days is in, 20 days
        // is out.
        QTest::newRow("due in 20 days") << vatClient("DUE", 20) << vat << false;
        QTest::newRow("due in 14 days") << vatClient("DUE", 14) << vat << true;
        // A missing number of days does not hide a client: overdue and due both stay in the
        // selection without it.
        QTest::newRow("overdue without days") << vatClient("OVERDUE", std::nullopt) << vat << true;
        QTest::newRow("due without days") << vatClient("DUE", std::nullopt) << vat << true;
        QTest::newRow("filed") << vatClient("FILED", std::nullopt) << vat << false;
        // A record without a VAT part has nothing to file, so it stays out instead of counting as
        // due.
        QTest::newRow("no vat") << Json({{"id", 1}}) << vat << false;
        QTest::newRow("active with access")
            << Json({{"activation", "ACTIVE"}, {"access", "OK"}}) << setup << false;
        // Setup looks at two things, and one of them is enough: this client is active but still
        // has no full access.
        QTest::newRow("active, two-step")
            << Json({{"activation", "ACTIVE"}, {"access", "TWO_STEP_REQUIRED"}}) << setup << true;
        // A missing activation is treated as not active yet, so the client needs setup although
        // its access is fine.
        QTest::newRow("no activation") << Json({{"access", "OK"}}) << setup << true;
        QTest::newRow("pending") << Json({{"activation", "PENDING_VERIFICATION"}, {"access", "OK"}}) << setup
                                 << true;
        QTest::newRow("tasks") << Json({{"tasks", Json::array({{{"type", "X"}, {"count", 1}}})}}) << tasks
                               << true;
        // An empty list of tasks and no list at all give the same answer.
        QTest::newRow("empty tasks") << Json({{"tasks", Json::array()}}) << tasks << false;
        QTest::newRow("no tasks") << Json::object() << tasks << false;
        // The "all" filter asks nothing of the record, so even an empty object passes.
        QTest::newRow("all") << Json::object() << int(office::Filter::all) << true;
    }
    void filters() {
        QFETCH(Json, client);
        QFETCH(int, filter);
        QFETCH(bool, shown);
        // Parsing and matching are tested together: a field that fromJson() reads differently
        // shows up here as a wrong selection.
        QCOMPARE(office::matches(office::Client::fromJson(client), office::Filter(filter)), shown);
    }

    // Each row gives the whole line and its tone. An empty tone is a value of its own: the line
    // has no special colour.
    void lines_data() {
        QTest::addColumn<Json>("client");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tone");
        // U+2066 and U+2069 are the Unicode marks that isolate a left-to-right piece, so the
        // period keeps its order inside a right-to-left sentence. They are invisible but part of
        // the text, so the comparison needs them.
        const QString p = QStringLiteral("\u20662026-Q1\u2069");
        QTest::newRow("filed") << vatClient("FILED", std::nullopt) << "VAT " + p + " filed"
                               << "green";
        // Once overdue, the line names the deadline in brackets instead of counting days.
        QTest::newRow("overdue") << vatClient("OVERDUE", std::nullopt)
                                 << "VAT " + p + " overdue (\u20662026-04-30\u2069)"
                                 << "red";
        // This row and the next hold the border of the warning colour: 7 days left is amber, 8
        // days left has no tone.
        QTest::newRow("7 days") << vatClient("DUE", 7) << "VAT " + p + ": \u20667\u2069 days left"
                                << "amber";
        QTest::newRow("8 days") << vatClient("DUE", 8) << "VAT " + p + ": \u20668\u2069 days left"
                                << "";
        // The period is in the record here too, yet this text leaves it out.
        QTest::newRow("unconfirmed") << vatClient("WAITING", std::nullopt) << "VAT period not confirmed yet"
                                     << "grey";
        Json twoStep = vatClient("OVERDUE", std::nullopt);
        // Access goes before VAT: the client is overdue, which would give a red line, but the line
        // asks for two-step sign-in instead.
        twoStep["access"] = "TWO_STEP_REQUIRED";
        QTest::newRow("two-step, vat hidden") << twoStep << "Turn on two-step sign-in to see figures."
                                              << "amber";
        Json role = vatClient("FILED", std::nullopt);
        // With this access the filed return, green in the first row, gives way to a grey
        // explanation.
        role["access"] = "VIEWER_LIMITED";
        QTest::newRow("role") << role << "Your role does not show this client’s figures."
                              << "grey";
        Json none = vatClient("FILED", std::nullopt);
        // Full access and no VAT part leaves nothing to say: both text and tone are empty.
        none.erase("vat");
        QTest::newRow("no vat") << none << ""
                                << "";
    }
    void lines() {
        QFETCH(Json, client);
        QFETCH(QString, text);
        QFETCH(QString, tone);
        // Text and tone come from one call, so they describe the same case and are compared side
        // by side.
        const office::StatusLine line = office::statusLine(office::Client::fromJson(client));
        QCOMPARE(line.text, text);
        QCOMPARE(line.tone, tone);
    }

    // The days left in the words of their number, in Dutch and Arabic.
    void daysLeftInWords_data() {
        QTest::addColumn<kwantel::AppLanguage>("language");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("text");
        const QString p = QStringLiteral("\u20662026-Q1\u2069");
        // Dutch has two forms, "dag" for 1 and "dagen" for more, so one row of each is needed.
        QTest::newRow("nl 1") << kwantel::AppLanguage::nl << 1 << "Btw " + p + ": nog \u20661\u2069 dag";
        QTest::newRow("nl 3") << kwantel::AppLanguage::nl << 3 << "Btw " + p + ": nog \u20663\u2069 dagen";
        // In Arabic a single day is written in words without a digit, so this text has no isolated
        // number, unlike the row for 12.
        QTest::newRow("ar 1") << kwantel::AppLanguage::ar << 1
                              << QString::fromUtf8("ضريبة القيمة المضافة ") + p +
                                     QString::fromUtf8(": باقي يوم واحد");
        // Twelve takes another form of the noun than one day does, and here the digits do appear,
        // between isolating marks.
        QTest::newRow("ar 12") << kwantel::AppLanguage::ar << 12
                               << QString::fromUtf8("ضريبة القيمة المضافة ") + p +
                                      QString::fromUtf8(": باقي \u206612\u2069 يومًا");
    }
    void daysLeftInWords() {
        QFETCH(kwantel::AppLanguage, language);
        QFETCH(int, days);
        QFETCH(QString, text);
        // The language must be set before statusLine() runs, since the line is put into words
        // there.
        kwantel::l10n::appLanguage().set(language);
        const office::StatusLine line = office::statusLine(office::Client::fromJson(vatClient("DUE", days)));
        // Put back before the comparison, because a failing QCOMPARE leaves the function at once.
        // The text in "line" is already made and does not change with the language.
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en);
        QCOMPARE(line.text, text);
    }

    // Known types and roles get words; unknown ones come back unchanged, so a new kind from the
    // service still shows something.
    void taskLabels() {
        QCOMPARE(office::officeTaskLabel("VAT_DUE"), QStringLiteral("VAT return"));
        QCOMPARE(office::officeTaskLabel("BANK_TO_CHECK"), QStringLiteral("Bank lines to check"));
        QCOMPARE(office::officeTaskLabel("NEW_THING"), QStringLiteral("NEW_THING"));
        // One task has a number as its type and a severity, the other has a proper type and no
        // severity. Neither is dropped.
        const office::Client c =
            client({{"tasks", Json::array({{{"type", 42}, {"count", 1}, {"severity", "high"}},
                                           {{"type", "VAT_DUE"}, {"count", 1}}})}});
        QCOMPARE(c.tasks.size(), 2);
        QCOMPARE(c.tasks[0].type, QStringLiteral("42")); // turned into text first
        QVERIFY(c.tasks[0].high);
        // The count has become text as well, so it can be joined to the label: "VAT return" and 1
        // give "VAT return · 1".
        QCOMPARE(office::officeTaskLabel(c.tasks[1].type) + " · " + c.tasks[1].count,
                 QStringLiteral("VAT return · 1"));
        // Without a severity a task is an ordinary one.
        QVERIFY(!c.tasks[1].high);
        QCOMPARE(office::roleLabel("DATA_ENTRY"), QStringLiteral("Data entry"));
        QCOMPARE(office::roleLabel("AUDITOR"), QStringLiteral("AUDITOR"));
    }

    // Values of an unexpected type must not break the page: plain ones become text, and a part
    // with the wrong shape counts as absent.
    void oddValuesAreShownAsText() {
        const office::Client c = client({{"id", 12.0}, {"name", 7}, {"vat", "soon"}, {"tasks", "many"}});
        // The fraction disappears, so 12.0 and 12 name the same client when ids are compared as
        // text.
        QCOMPARE(c.id, QStringLiteral("12"));
        QCOMPARE(c.name, QStringLiteral("7"));
        // "soon" is no VAT record and "many" is no list, so the flags stay off and the rest of the
        // client is still usable.
        QVERIFY(!c.hasVat);
        QVERIFY(!c.hasTasks);
    }
};
KWANTEL_TEST(OfficeRulesTest)

// The list's own delegate, counting the cards it is asked to measure.
class CountingDelegate final : public QAbstractItemDelegate {
  public:
    // The parent owns this delegate; the inner one keeps its own owner and is just borrowed.
    CountingDelegate(QAbstractItemDelegate* inner, QObject* parent)
        : QAbstractItemDelegate(parent), inner(inner) {}
    // Painting and measuring are the two things passed on. Events and editors are not, so while
    // this delegate is set the list misses whatever else the inner one does with them.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        inner->paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Counts calls, not different cards: a card measured twice adds two, so the number is an
        // upper bound for the cards touched.
        ++measured;
        return inner->sizeHint(option, index);
    }
    // Must outlive this delegate. Setting another delegate on a Qt view does not delete the former
    // one, so the pointer stays good while its owner lives.
    QAbstractItemDelegate* inner;
    // Mutable because sizeHint() is const in Qt's interface.
    mutable int measured = 0;
};

// Drives the page as a user would, with mouse and keyboard, and with the fake service behind it.
// The bench supplies the service, the api and the navigation; the fields below record what the
// page reports back.
class OfficePageTest : public QObject, public testing::ScreenBench {
    Q_OBJECT
    OfficePage* page = nullptr;
    // The records the page hands over when a client opens, in order. A test that expects no
    // opening checks that it stays empty.
    QList<Json> opened;
    // Counts instead of flagging, so that signing out twice would be noticed.
    int signedOut = 0;

    // Searches below the current page, so makePage() must have run first in the same test.
    template <typename T> T* find(const QString& name) const { return testing::child<T>(page, name); }
    QListView* list() const { return find<QListView>("officeClients"); }
    // Rows in the model, so clients left out by a filter do not count, while cards scrolled out of
    // view do.
    int shown() const { return list()->model()->rowCount(); }
    // Reads the names from the model in list order, whether or not a card is on screen.
    QStringList shownNames() const {
        QStringList names;
        for (int i = 0; i < shown(); ++i)
            names << list()->model()->index(i, 0).data().toString();
        return names;
    }
    // Loading starts with the page itself: answers must be registered, and holds placed, before
    // this call. The page becomes the base of the navigation, so that pages opened from it can be
    // left again.
    void makePage() {
        page = new OfficePage(
            *api, [this](const Json& org) { opened.append(org); }, [this] { ++signedOut; });
        nav->setBase(page);
    }
    void tap(const char* tile) { QTest::mouseClick(find<QAbstractButton>(tile), Qt::LeftButton); }
    // Cards are painted rows and not widgets, so the click goes to the viewport at the middle of
    // the row's rectangle. The row has to be in view for that.
    void clickRow(int row) {
        const QRect rect = list()->visualRect(list()->model()->index(row, 0));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
    }

  private Q_SLOTS:
    // Qt Test runs all functions on one object, so what an earlier test recorded has to be wiped
    // here.
    void init() {
        openBench({760, 900});
        opened.clear();
        signedOut = 0;
    }
    void cleanup() { closeBench(); }

    void showsTotalsTilesAndCards() {
        service->onJson("GET", "/office/clients", overview());
        makePage();
        // Checked without waiting: the bar is there from the start, before the answer can have
        // been read.
        QVERIFY(find<QWidget>("loadingBar")->isVisible());
        WAIT_VERIFY(list()->isVisible());
        QVERIFY(!find<QWidget>("loadingBar")->isVisible());
        // The number of clients comes from the totals and the moment from "asOf", which is
        // isolated like the other values from the service.
        QCOMPARE(find<QLabel>("totalsLine")->text(),
                 QStringLiteral("4 clients · as of \u20662026-03-02 09:00\u2069"));
        QCOMPARE(find<QLabel>("tileVatOverdueNumber")->text(), QStringLiteral("1"));
        QCOMPARE(find<QLabel>("tileOpenTasksNumber")->text(), QStringLiteral("3"));
        QCOMPARE(find<QLabel>("tileSetupLabel")->text(), QStringLiteral("Setup"));
        QCOMPARE(shownNames(), QStringList({"Bakkerij De Zon", "De Vries VOF", "Studio Noord", "Kapsalon"}));
        QVERIFY(!find<QLabel>("emptyNote")->isVisible());
        QVERIFY(find<QLabel>("officeNote")->isVisible());
        QCOMPARE(page->title(), QStringLiteral("My office"));
        // Every card has room for its lines.
        for (int i = 0; i < shown(); ++i)
            QVERIFY(list()->visualRect(list()->model()->index(i, 0)).height() > 50);
    }

    // A client's texts from the service of any length show their start: the
    // name, an unknown role and the chips of unknown tasks are cut with "…"
    // where their place ends, and the period inside the VAT line is cut too.
    void hugeServiceTextsShowTheirStart() {
        // The loop adds 31 characters at a time until the text has at least 200,000: 6452 pieces,
        // or 200,012 characters.
        const std::string huge = [] {
            std::string text;
            while (text.size() < 200'000)
                text += "Bakkerij De Gouden Korenschoof ";
            return text;
        }();
        service->onJson(
            "GET", "/office/clients",
            {{"totals", {{"clients", 1}}},
             {"clients", Json::array({{{"id", 1},
                                       {"name", huge},
                                       {"role", huge},
                                       {"access", "OK"},
                                       {"activation", "ACTIVE"},
                                       {"vat", {{"status", "FILED"}, {"period", huge}}},
                                       {"tasks", Json::array({{{"type", huge}, {"count", huge}},
                                                              {{"type", "VAT_DUE"}, {"count", 2}}})}}})}});
        makePage();
        WAIT_COMPARE(shown(), 1);
        // Collects what is really painted, since the model may hold the full text and still be
        // right.
        const QStringList runs = testing::drawnTexts(list()->viewport());
        qsizetype drawn = 0;
        int cut = 0;
        for (const QString& run : runs) {
            // Holds for each piece separately: a text must be cut before it is drawn, not merely
            // clipped at the edge of the card.
            QVERIFY2(run.size() <= kwantel::bidi::kOneLineMost, qPrintable(run.left(80)));
            drawn += run.size();
            if (run.endsWith(QStringLiteral("…")))
                ++cut;
        }
        // The name, the role and the chip of the unknown task are cut where
        // they end; the chip that fits shows whole.
        QVERIFY2(cut >= 3, qPrintable(runs.join(QLatin1Char('|')).left(400)));
        QVERIFY(runs.contains(QStringLiteral("VAT return · 2")));
        // The VAT line wraps, but over the cut period only.
        QVERIFY(drawn < 4 * kwantel::bidi::kOneLineMost);
    }

    // The note follows the last card as a quiet line; in a short window
    // the list scrolls and the note stays below it.
    void noteFollowsTheList_data() {
        QTest::addColumn<int>("height");
        QTest::newRow("tall window") << 900;
        QTest::newRow("short window") << 420;
    }
    // The place of the note depends on the room that is left, so the same four clients are shown
    // in a window that holds them and in one that does not.
    void noteFollowsTheList() {
        QFETCH(int, height);
        // Sized before the page is made, so its first layout already has this height.
        nav->resize(760, height);
        service->onJson("GET", "/office/clients", overview());
        makePage();
        WAIT_COMPARE(shown(), 4);
        auto* note = find<QLabel>("officeNote");
        WAIT_VERIFY(note->isVisible());
        QCOMPARE(note->property("role").toString(), QStringLiteral("small"));
        // Both edges are mapped to the page, because list and note need not share a parent. The
        // result is the space between the list's bottom and the note's top, negative when they
        // overlap.
        const auto gap = [&] {
            const int listBottom = list()->mapTo(page, QPoint(0, list()->height())).y();
            return note->mapTo(page, QPoint(0, 0)).y() - listBottom;
        };
        // Waits, because the list takes its final height some time after its rows arrive.
        WAIT_VERIFY(gap() >= 0 && gap() <= 16);
        QVERIFY(note->mapTo(page, QPoint(0, note->height())).y() <= page->height());
        // In viewport coordinates, so it can be compared directly with the viewport's rectangle: a
        // card that sticks out by one pixel is not contained.
        const QRect last = list()->visualRect(list()->model()->index(shown() - 1, 0));
        if (height > 600)
            QVERIFY2(list()->viewport()->rect().contains(last), "every card shows without scrolling");
        else
            QVERIFY2(!list()->viewport()->rect().contains(last), "the list scrolls");
    }

    // A long answer is never measured whole at once: a layout of the list
    // and its height ask a batch of cards for their size, not every card.
    // The rest follows by itself, and End reaches the last card.
    void aLongListIsMeasuredInBatches() {
        constexpr int kClients = 5000;
        Json clients = Json::array();
        for (int i = 1; i <= kClients; ++i)
            clients.push_back({{"id", i},
                               {"name", "Client " + std::to_string(i)},
                               {"role", "OWNER"},
                               {"access", "OK"},
                               {"activation", "ACTIVE"},
                               {"vat", {{"status", "FILED"}, {"period", "2025-Q4"}}}});
        service->onJson(
            "GET", "/office/clients",
            {{"totals", {{"clients", kClients}}}, {"asOf", "2026-03-02 09:00"}, {"clients", clients}});
        makePage();
        WAIT_COMPARE(shown(), kClients);
        WAIT_VERIFY(list()->isVisible());
        // Put in place once the list is visible, so the count starts at zero for the layout forced
        // below.
        auto* counting = new CountingDelegate(list()->itemDelegate(), list());
        list()->setItemDelegate(counting);
        // Lays out right away instead of at the next event, so that the measuring falls before the
        // check.
        list()->doItemsLayout();
        // The list's height is asked for as well, because working it out could also lead to
        // measuring every card.
        QVERIFY(list()->sizeHint().height() > 0);
        // Above zero proves that the counting delegate is in use; the upper limit is 5000 / 10, so
        // fewer than 500 calls.
        QVERIFY2(counting->measured > 0 && counting->measured < kClients / 10,
                 qPrintable(QString::number(counting->measured)));

        const QModelIndex last = list()->model()->index(kClients - 1, 0);
        // A row has no valid rectangle until its batch is laid out, so this waits for the batches
        // to reach the end.
        WAIT_VERIFY(list()->visualRect(last).isValid());
        list()->setFocus();
        // Starts at the first row, so that End has a real distance to cover.
        list()->setCurrentIndex(list()->model()->index(0, 0));
        QTest::keyClick(list(), Qt::Key_End);
        QCOMPARE(list()->currentIndex().row(), kClients - 1);
        WAIT_VERIFY(list()->viewport()->rect().contains(list()->visualRect(last)));
        // The note stays below the list, in the window.
        auto* note = find<QLabel>("officeNote");
        QVERIFY(note->isVisible());
        QVERIFY(note->mapTo(page, QPoint(0, note->height())).y() <= page->height());
    }

    // The two VAT tiles share one filter, and a tap on a tile whose filter is on returns to all
    // clients. A tap on a tile with another filter switches straight to it.
    void tilesFilterTheList() {
        service->onJson("GET", "/office/clients", overview());
        makePage();
        WAIT_COMPARE(shown(), 4);
        tap("tileVatOverdue");
        QCOMPARE(page->filter(), office::Filter::vat);
        QCOMPARE(shownNames(), QStringList({"Bakkerij De Zon", "Kapsalon"}));
        QVERIFY(find<QWidget>("tileVatOverdue")->property("selected").toBool());
        QVERIFY(find<QWidget>("tileVatDueSoon")->property("selected").toBool()); // both carry VAT
        // The other VAT tile was not the one tapped, but its filter is on, so this tap turns the
        // filter off.
        tap("tileVatDueSoon");
        QCOMPARE(page->filter(), office::Filter::all);
        QCOMPARE(shown(), 4);
        tap("tileVatOverdue");
        tap("tileOpenTasks");
        QCOMPARE(page->filter(), office::Filter::tasks);
        QCOMPARE(shownNames(), QStringList({"Bakkerij De Zon"}));
        tap("tileSetup");
        QCOMPARE(shownNames(), QStringList({"Studio Noord", "Kapsalon"}));
        QVERIFY(!find<QWidget>("tileOpenTasks")->property("selected").toBool());
    }

    void emptySelectionKeepsTilesAndNote() {
        Json answer = overview();
        // Keeps just De Vries VOF, whose return is filed and who has no tasks, so the tasks filter
        // selects nobody.
        answer["clients"] = Json::array({answer["clients"][1]});
        service->onJson("GET", "/office/clients", answer);
        makePage();
        WAIT_COMPARE(shown(), 1);
        tap("tileOpenTasks");
        QCOMPARE(shown(), 0);
        QVERIFY(find<QLabel>("emptyNote")->isVisible());
        QCOMPARE(find<QLabel>("emptyNote")->text(), QStringLiteral("Nothing to do in this selection."));
        QVERIFY(find<QWidget>("tileSetup")->isVisible());
        QVERIFY(find<QLabel>("officeNote")->isVisible());
        // The list makes way for the empty note instead of standing there without rows.
        QVERIFY(!list()->isVisible());
    }

    void reloadKeepsTheFilter() {
        service->onJson("GET", "/office/clients", overview());
        makePage();
        WAIT_COMPARE(shown(), 4);
        tap("tileSetup");
        // The key goes to the list, where the focus normally is, and must still reload the page.
        QTest::keyClick(list(), Qt::Key_F5);
        WAIT_COMPARE(service->count("GET", "/office/clients"), 2);
        QTest::mouseClick(find<QToolButton>("refresh"), Qt::LeftButton);
        WAIT_COMPARE(service->count("GET", "/office/clients"), 3);
        // The request has arrived, but its answer may still be on the way; the filter is checked
        // once loading is over.
        WAIT_VERIFY(!find<QWidget>("loadingBar")->isVisible());
        QCOMPARE(page->filter(), office::Filter::setup);
        // The filter is applied again to the new answer: Studio Noord and Kapsalon.
        QCOMPARE(shown(), 2);
    }

    void loadFailureKeepsTheLastFigures() {
        service->onJson("GET", "/office/clients", overview());
        // Answers for the same address are given in order: the first load succeeds and the reload
        // gets the 503.
        service->onJson("GET", "/office/clients", {{"message", "DOWN"}}, 503);
        makePage();
        WAIT_COMPARE(shown(), 4);
        page->reload();
        WAIT_VERIFY(find<QLabel>("officeError")->isVisible());
        QCOMPARE(find<QLabel>("officeError")->text(), QStringLiteral("Could not load the overview"));
        // A failed reload adds the error and takes nothing away, so the office can go on with the
        // earlier figures.
        QCOMPARE(shown(), 4);
        QVERIFY(list()->isVisible());
    }

    void firstLoadFailureShowsOnlyTheError() {
        // The status is fine and the JSON is valid, but an array is not an overview, so it counts
        // as a failed load.
        service->onJson("GET", "/office/clients", Json::array());
        makePage();
        WAIT_VERIFY(find<QLabel>("officeError")->isVisible());
        QCOMPARE(find<QLabel>("officeError")->text(), QStringLiteral("Could not load the overview"));
        QVERIFY(!find<QWidget>("loadingBar")->isVisible());
        QVERIFY(!find<QWidget>("totalsLine")->isVisible());
        QVERIFY(!list()->isVisible());
    }

    void overviewWithoutTotalsShowsNothingBelow() {
        Json answer = overview();
        // The clients are still in the answer, but without totals the tiles, the list and the note
        // all stay hidden.
        answer.erase("totals");
        service->onJson("GET", "/office/clients", answer);
        makePage();
        WAIT_VERIFY(!find<QWidget>("loadingBar")->isVisible());
        QVERIFY(!find<QWidget>("tileSetup")->isVisible());
        QVERIFY(!list()->isVisible());
        QVERIFY(!find<QLabel>("officeNote")->isVisible());
    }

    void onlyTheNewestLoadIsApplied() {
        Json older = overview();
        // The 99 marks the older answer, so the totals line tells which of the two was applied.
        older["totals"]["clients"] = 99;
        service->onJson("GET", "/office/clients", older);
        service->onJson("GET", "/office/clients", overview());
        // Held before the page exists, because the first request leaves as soon as it is made.
        service->hold("GET", "/office/clients");
        makePage();
        WAIT_COMPARE(service->held("GET", "/office/clients"), 1);
        // Lets later requests through while the first stays held, so the reload can overtake it.
        service->stopHolding("GET", "/office/clients");
        page->reload();
        WAIT_VERIFY(find<QLabel>("totalsLine")->isVisible());
        // The late first answer arrives after the newer one and changes nothing.
        QVERIFY(testing::releaseAndRead(*service, *api, "GET", "/office/clients"));
        QVERIFY(find<QLabel>("totalsLine")->text().startsWith("4 clients"));
    }

    void openingAClientHandsOverItsRecord_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        // The overview has 101 as a number and the organisations have it as text; the next row has
        // them the other way round. Both must match.
        QTest::newRow("number id") << 0 << "Bakkerij De Zon";
        QTest::newRow("text id against a number") << 1 << "De Vries VOF";
        // Client 103 is missing from the organisations, and an empty name stands for "nothing
        // opens".
        QTest::newRow("not listed") << 2 << "";
    }
    void openingAClientHandsOverItsRecord() {
        QFETCH(int, row);
        QFETCH(QString, name);
        service->onJson("GET", "/office/clients", overview());
        // The page looks the client up here when it is opened. A plain string and an entry without
        // an id come first, and the search has to get past them.
        service->onJson("GET", "/organizations",
                        Json::array({"junk",
                                     {{"name", "no id"}},
                                     {{"id", "101"}, {"name", "Bakkerij De Zon"}, {"role", "MANAGER"}},
                                     {{"id", 102}, {"name", "De Vries VOF"}, {"role", "OWNER"}}}));
        makePage();
        WAIT_COMPARE(shown(), 4);
        clickRow(row);
        // Waits for the request before looking at busy(), since a page that has not started yet is
        // not busy either.
        WAIT_COMPARE(service->count("GET", "/organizations"), 1);
        WAIT_VERIFY(!page->busy());
        if (name.isEmpty()) {
            // A client that is not found leaves the page as it was: nothing is handed over and no
            // error appears.
            QCOMPARE(opened.size(), 0);
            QVERIFY(!find<QLabel>("officeError")->isVisible());
        } else {
            QCOMPARE(opened.size(), 1);
            QCOMPARE(kwantel::json::text(opened.at(0), "name"), name);
        }
    }

    void enterOpensTheCurrentClient() {
        service->onJson("GET", "/office/clients", overview());
        service->onJson("GET", "/organizations", Json::array({{{"id", 101}, {"name", "Bakkerij De Zon"}}}));
        makePage();
        WAIT_COMPARE(shown(), 4);
        list()->setFocus();
        list()->setCurrentIndex(list()->model()->index(0, 0));
        // The keyboard takes the same way as a click: the organisations are fetched and the record
        // is handed over.
        QTest::keyClick(list(), Qt::Key_Return);
        WAIT_COMPARE(opened.size(), 1);
    }

    void openingFailureShowsItsText() {
        service->onJson("GET", "/office/clients", overview());
        service->onJson("GET", "/organizations", {{"message", "DOWN"}}, 500);
        makePage();
        WAIT_COMPARE(shown(), 4);
        clickRow(0);
        WAIT_VERIFY(find<QLabel>("officeError")->isVisible());
        // The failed request gives its own text with the status in it, unlike a failed load, which
        // has one fixed sentence.
        QCOMPARE(find<QLabel>("officeError")->text(), QStringLiteral("Exception: Action failed (500)"));
        QCOMPARE(shown(), 4);
        QCOMPARE(opened.size(), 0);
    }

    void signOutEndsTheSessionFirst_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("accepted") << 200;
        // Signing out goes through on this side even when the service refuses it, so both rows
        // expect the same result.
        QTest::newRow("refused") << 500;
    }
    void signOutEndsTheSessionFirst() {
        QFETCH(int, status);
        service->onJson("GET", "/office/clients", overview());
        service->onJson("POST", "/auth/logout", {{"ok", status == 200}}, status);
        makePage();
        QTest::mouseClick(find<QToolButton>("signOut"), Qt::LeftButton);
        WAIT_COMPARE(signedOut, 1);
        WAIT_COMPARE(service->count("POST", "/auth/logout"), 1);
    }

    void signOutDoesNotWaitForTheService() {
        service->onJson("GET", "/office/clients", overview());
        service->on("POST", "/auth/logout", testing::FakeService::silence());
        makePage();
        // Clicked without waiting for the overview, so signing out has to work during the first
        // load too.
        QTest::mouseClick(find<QToolButton>("signOut"), Qt::LeftButton);
        // Gone at once, while the service has not answered.
        QCOMPARE(signedOut, 1);
        // The request is still sent, although the page did not wait for its answer.
        WAIT_COMPARE(service->count("POST", "/auth/logout"), 1);
    }

    void myAccountOpensTheAccountPage() {
        service->onJson("GET", "/office/clients", overview());
        makePage();
        QTest::mouseClick(find<QToolButton>("myAccount"), Qt::LeftButton);
        // Compared without waiting, so the account page has to be on top as soon as the click
        // returns.
        auto* top = qobject_cast<kwantel::Page*>(nav->top());
        QVERIFY(top);
        // Without a business: the office has no organisation chosen.
        QCOMPARE(top->objectName(), QStringLiteral("accountPage"));
        QCOMPARE(top->title(), QStringLiteral("My account"));
        QVERIFY(nav->back());
        // Back on the same page object, so the office was kept underneath and not built anew.
        WAIT_COMPARE(nav->top(), page);
    }

    void followsTheLanguage() {
        service->onJson("GET", "/office/clients", overview());
        makePage();
        WAIT_COMPARE(shown(), 4);
        // Changed while the page is open: title and tiles must follow at once, without a new load.
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
        QCOMPARE(page->title(), QStringLiteral("Mijn kantoor"));
        QCOMPARE(find<QLabel>("tileOpenTasksLabel")->text(), QStringLiteral("Open taken"));
        kwantel::l10n::appLanguage().set(AppLanguage::ar);
        QCOMPARE(page->title(), QStringLiteral("مكتبي"));
        // Arabic also turns the layout to right-to-left; the clients already loaded stay in the
        // list.
        QCOMPARE(shown(), 4);
    }
};
KWANTEL_TEST(OfficePageTest)

#include "test_office.moc"
