// My books: the texts made from the status, the page with its run and undo,
// the card on the home screen, the employee details with their portal
// invitations, the request list of missing invoices, and the road against
// the stand-in.
#include "core/api.h"
#include "core/card_list.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "core/widgets.h"
#include "home/home_tiles.h"
#include "processing/autopilot.h"
#include "processing/books_page.h"
#include "processing/missing_invoices.h"
#include "processing/staff_details.h"
#include "questions/question_card.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/local_stand_in.h"
#include "support/run_task.h"
#include "support/screens.h"
#include "support/screenshots.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

using kwantel::Api;
using kwantel::AppLanguage;
using kwantel::BooksBanner;
using kwantel::BooksPage;
using kwantel::Json;
using kwantel::MissingInvoicesPage;
using kwantel::StaffDetailsPage;
namespace p = kwantel::processing;

namespace {

const QString kOrigin = QStringLiteral("http://127.0.0.1:9");
// The 7 here has to match the organization id handed to the pages, banner and tiles below. With
// another id they would ask for paths that the fake service has no prepared answer for.
const QString kRoot = QStringLiteral("/organizations/7");
const QString kStatus = kRoot + QStringLiteral("/autopilot/status");
const QString kRun = kRoot + QStringLiteral("/autopilot");
const QString kUndo = kRoot + QStringLiteral("/autopilot/undo");

// Turns a raw string literal into Json with the app's own parser, so bodies and answers can be
// written and compared as JSON text, with key order and spacing playing no part.
Json parse(const char* text) {
    return kwantel::json::parse(QByteArray(text));
}

// The visible text without direction isolates.
QString plain(QString s) {
    // The isolates U+2066 to U+2069 have no width but count as characters, so a text that looks
    // equal would fail a comparison with a plain literal. The parameter is a copy, and the
    // caller's string keeps its isolates.
    for (const QChar c : {QChar(0x2066), QChar(0x2067), QChar(0x2068), QChar(0x2069)})
        s.remove(c);
    return s;
}

// Finds the label by object name at every call, so it reads the current text even when the page
// has loaded again since the last look.
QString labelText(const QWidget* parent, const QString& name) {
    return plain(testing::child<QLabel>(parent, name)->text());
}

// The counts here are relied on by number in many tests. The three decisions cover the three cases
// of undo: k1 can be undone, the second has no key and cannot, and k3 has a key but is undone
// already. Each call builds a fresh value, so a test may change its copy freely.
Json fullStatus() {
    return parse(R"({
        "questions": 4,
        "requests": {
            "suppliers": [
                {"supplier": "bol.com", "count": 2, "dates": ["2025-01-06", "2025-02-07"], "totalCents": 4098, "key": "missing-invoices:bol"},
                {"supplier": "KPN", "count": 1, "dates": ["2025-02-20"], "totalCents": 4599, "key": "missing-invoices:kpn"}
            ],
            "staff": [{"name": "Ahmed"}]
        },
        "documents": {"done": 38, "total": 45},
        "bank": {"total": 212, "open": 17},
        "lastRun": {
            "id": "run-1",
            "at": "2026-03-02T07:45:12Z",
            "items": [
                {"label": "Albert Heijn booked", "key": "k1", "amountCents": -2350},
                {"label": "Receipt read again"},
                {"label": "Rent booked", "key": "k3", "undone": true, "amountCents": -145000}
            ]
        }
    })");
}

} // namespace

// ---- texts made from the status ---------------------------------------------------

class ProcessingRulesTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // The language is one setting for the whole application and outlives the test object, so it is
    // set before each test and put back to Dutch after it. Without that, the texts expected here
    // would depend on which test ran before.
    void init() { kwantel::l10n::appLanguage().set(AppLanguage::en); }
    void cleanup() { kwantel::l10n::appLanguage().set(AppLanguage::nl); }

    // The second number is the length of the suppliers list plus the length of the staff list;
    // what the entries hold plays no part, so empty objects will do. The line says that all is up
    // to date only when both numbers are zero.
    void bannerLine_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("line");
        QTest::newRow("nothing open") << R"({"questions": 0})"
                                      << "Everything is up to date.";
        QTest::newRow("no counts at all") << "{}"
                                          << "Everything is up to date.";
        QTest::newRow("two suppliers, no questions")
            << R"({"questions": 0, "requests": {"suppliers": [{}, {}]}})"
            << "0 questions · 2 things needed from you";
        // One supplier and two employees make 3 things needed. The supplier counts once here,
        // whatever number of invoices is missing from it.
        QTest::newRow("questions and staff")
            << R"({"questions": 3, "requests": {"suppliers": [{}], "staff": [{}, {}]}})"
            << "3 questions · 3 things needed from you";
        // A null count reads as 0 rather than failing, and the one employee still keeps the line
        // from saying that everything is up to date.
        QTest::newRow("a count that is no number") << R"({"questions": null, "requests": {"staff": [{}]}})"
                                                   << "0 questions · 1 things needed from you";
    }
    void bannerLine() {
        QFETCH(QString, status);
        QFETCH(QString, line);
        QCOMPARE(p::bannerLine(kwantel::json::parse(status.toUtf8())), line);
    }

    // One and more in the Dutch and Arabic words (English keeps its own).
    void countsTakeTheirForm_data() {
        // The language travels through the table as an int and is cast back to AppLanguage in the
        // test. Column order matters: the values streamed into each row must follow the order and
        // types of the columns added here.
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("run");
        QTest::newRow("nl, one") << int(AppLanguage::nl) << R"({"questions": 1, "requests": {"staff": [{}]}})"
                                 << "1 vraag · 1 ding nodig van u"
                                 << "1 ding verwerkt. Nog 1 vraag.";
        QTest::newRow("nl, more") << int(AppLanguage::nl)
                                  << R"({"questions": 3, "requests": {"staff": [{}, {}]}})"
                                  << "3 vragen · 2 dingen nodig van u"
                                  << "3 dingen verwerkt. Nog 3 vragen.";
        QTest::newRow("ar, one") << int(AppLanguage::ar) << R"({"questions": 1, "requests": {"staff": [{}]}})"
                                 << "سؤال واحد · شيء واحد مطلوب منك"
                                 << "تمت معالجة شيء واحد. بقي سؤال واحد.";
        // Arabic has a form of its own for two, written without a digit, and a plural with the
        // digit for three. Questions are 2 and things needed are 3, so one row checks both forms.
        QTest::newRow("ar, two and three")
            << int(AppLanguage::ar) << R"({"questions": 2, "requests": {"staff": [{}, {}, {}]}})"
            << "سؤالان · 3 أشياء مطلوبة منك"
            << "تمت معالجة شيئين. بقي سؤالان.";
        QTest::newRow("en keeps its words")
            << int(AppLanguage::en) << R"({"questions": 1, "requests": {"staff": [{}]}})"
            << "1 questions · 1 things needed from you"
            << "1 things processed. 1 questions left.";
    }
    void countsTakeTheirForm() {
        QFETCH(int, language);
        QFETCH(QString, status);
        QFETCH(QString, line);
        QFETCH(QString, run);
        // Replaces the English set by init() for this row; cleanup() puts Dutch back afterwards,
        // also when a comparison below ends the test early.
        kwantel::l10n::appLanguage().set(AppLanguage(language));
        const Json s = kwantel::json::parse(status.toUtf8());
        QCOMPARE(p::bannerLine(s), line);
        // The row's question count is used for both numbers of the run's answer, so the words for
        // things and for questions are checked in the same form. With 1 in Dutch this gives "1
        // ding verwerkt. Nog 1 vraag."
        const std::int64_t q = p::openQuestions(s);
        const Json answer{{"done", q}, {"questions", q}};
        QCOMPARE(p::runMessage(answer), run);
    }

    // Times are shown in Dutch time, whatever offset they were sent with. In winter that is one
    // hour ahead of UTC, so 07:45Z becomes 08:45; in summer it is two hours, so 22:30Z becomes
    // 00:30 and the date moves to the next day.
    void runTime_data() {
        QTest::addColumn<QString>("at");
        QTest::addColumn<QString>("shown");
        QTest::newRow("UTC in winter") << R"("2026-03-02T07:45:12Z")"
                                       << "2026-03-02 08:45";
        QTest::newRow("UTC in summer") << R"("2026-07-01T22:30:00Z")"
                                       << "2026-07-02 00:30";
        QTest::newRow("Dutch offset") << R"("2026-03-02T09:15:00+01:00")"
                                      << "2026-03-02 09:15";
        // 03:15 at five hours behind UTC is 08:15 UTC, and so 09:15 in Dutch winter time. The
        // fraction of a second has to be accepted by the parser and is not shown.
        QTest::newRow("another offset") << R"("2026-03-02T03:15:00.250-05:00")"
                                        << "2026-03-02 09:15";
        // Without an offset there is nothing to convert from: the time is taken as Dutch time
        // already, and just the seconds are dropped.
        QTest::newRow("no offset") << R"("2026-03-02T09:15:33")"
                                   << "2026-03-02 09:15";
        // A date without a time stays a date. Treating it as midnight would show a time that
        // nobody sent.
        QTest::newRow("a date only") << R"("2026-03-02")"
                                     << "2026-03-02";
        QTest::newRow("absent") << "null"
                                << "";
        // A value of the wrong type gives an empty text, the same as an absent one, so the page
        // never shows a raw number as a time.
        QTest::newRow("not text") << "12"
                                  << "";
    }
    void runTime() {
        QFETCH(QString, at);
        QFETCH(QString, shown);
        QCOMPARE(p::runTime(kwantel::json::parse(at.toUtf8())), shown);
    }

    // One table serves both kinds of message; the kind column picks the function in the test.
    // Counts that are absent or null read as 0, so an incomplete answer still gives a whole
    // sentence.
    void messages_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("run") << "run"
                             << R"({"done": 5, "questions": 2})"
                             << "5 things processed. 2 questions left.";
        QTest::newRow("run without counts") << "run"
                                            << "{}"
                                            << "0 things processed. 0 questions left.";
        QTest::newRow("run with null counts") << "run"
                                              << R"({"done": null, "questions": null})"
                                              << "0 things processed. 0 questions left.";
        // An absent list of failures and an empty one mean the same: the part about failures is
        // left out. It appears when the list has entries, and it shows their number, not their
        // keys.
        QTest::newRow("undo, failed absent") << "undo"
                                             << R"({"undone": 3})"
                                             << "3 undone.";
        QTest::newRow("undo, failed empty") << "undo"
                                            << R"({"undone": 3, "failed": []})"
                                            << "3 undone.";
        QTest::newRow("undo, two failed") << "undo"
                                          << R"({"undone": 3, "failed": ["a", "b"]})"
                                          << "3 undone, 2 failed.";
        QTest::newRow("undo without a count") << "undo"
                                              << "{}"
                                              << "0 undone.";
    }
    void messages() {
        QFETCH(QString, kind);
        QFETCH(QString, answer);
        QFETCH(QString, message);
        const Json a = kwantel::json::parse(answer.toUtf8());
        QCOMPARE(kind == QLatin1String("run") ? p::runMessage(a) : p::undoMessage(a), message);
    }

    // The same function makes both undo bodies. A null decision asks for the whole run and sends
    // the run's id alone; a decision adds its key. The id keeps the type the service gave it, so
    // the number 41 is sent as a number, and the label is left out.
    void undoBodies() {
        const Json run = parse(R"({"id": 41, "items": []})");
        QCOMPARE(p::undoBody(run, nullptr), parse(R"({"runId": 41})"));
        QCOMPARE(p::undoBody(run, parse(R"({"key": "k1", "label": "x"})")),
                 parse(R"({"runId": 41, "key": "k1"})"));
        QVERIFY(p::runHasId(run));
        QVERIFY(!p::runHasId(parse(R"({"items": []})")));
        // An empty id counts as no id, so a run like this one offers no undo: the request would
        // not say which run is meant.
        QVERIFY(!p::runHasId(parse(R"({"id": ""})")));
        // A decision can be undone when it has a key and is not marked undone. Both conditions are
        // needed, as the two lines below show by breaking one at a time.
        QVERIFY(p::undoable(parse(R"({"key": "k"})")));
        QVERIFY(!p::undoable(parse(R"({"key": "k", "undone": true})")));
        QVERIFY(!p::undoable(parse(R"({"label": "no key"})")));
    }

    // The share stays between 0 and 1. Nothing to do (0 of 0) counts as finished and avoids a
    // division by zero, 3 of 4 is 0.75, and a done count above the total is capped at 1 instead of
    // running past the end of the bar.
    void progress() {
        QCOMPARE(p::progressShare(0, 0), 1.0);
        QCOMPARE(p::progressShare(3, 4), 0.75);
        QCOMPARE(p::progressShare(9, 4), 1.0);
    }

    // An id may come as a number or as text, and both end up as text. Null, an object and a
    // missing field give an empty string, which the page takes as an employee who cannot be
    // invited. The slash in "e/2" is kept here; encoding comes later, when the path is made.
    void employeeIds() {
        QCOMPARE(p::employeeId(parse(R"({"facts": {"employeeId": 31}})")), QStringLiteral("31"));
        QCOMPARE(p::employeeId(parse(R"({"facts": {"employeeId": "e/2"}})")), QStringLiteral("e/2"));
        QCOMPARE(p::employeeId(parse(R"({"facts": {"employeeId": null}})")), QString());
        QCOMPARE(p::employeeId(parse(R"({"facts": {"employeeId": {"id": 1}}})")), QString());
        QCOMPARE(p::employeeId(parse(R"({"facts": {}})")), QString());
        // An id goes into the path as one segment.
        QCOMPARE(p::invitePath(QStringLiteral("7"), QStringLiteral("e 1/2?x")),
                 QStringLiteral("/organizations/7/staff/employees/e%201%2F2%3Fx/portal-invite"));
    }

    // The text leaves the app, so its exact form is fixed: one line for each supplier, a comma
    // before the cents, no separator for thousands (123456 cents is €1234,56) and no line break at
    // the end. A supplier sent as a number is written as text.
    void sharedText() {
        const Json suppliers = parse(R"([
            {"supplier": "bol.com", "count": 2, "dates": ["2025-01-06", "2025-02-07"], "totalCents": 4098},
            {"supplier": 17, "count": 1, "dates": ["2025-02-20"], "totalCents": 123456}
        ])");
        QCOMPARE(p::missingInvoicesText(suppliers),
                 QStringLiteral("Missing invoices:\n- bol.com: 2× €40,98 (2025-01-06, 2025-02-07)\n"
                                "- 17: 1× €1234,56 (2025-02-20)"));
        // The line for the screen can hold direction isolates, hence plain() here, while the
        // shared text above is compared exactly as it comes.
        QCOMPARE(plain(p::supplierLine(suppliers[0])), QStringLiteral("2× · 2025-01-06, 2025-02-07"));
    }
};

// ---- a fake service and a window with a navigator -----------------------------------

class ProcessingScreenTest : public QObject {
    Q_OBJECT
  protected:
    // The order of creation is service, Api, window: the Api needs the service's address, and the
    // pages in the window get the Api by reference. Teardown runs the other way round.
    std::unique_ptr<testing::FakeService> service;
    std::unique_ptr<Api> api;
    std::unique_ptr<QWidget> window;
    // Owned by the window, like the messenger, which is why both are raw pointers. They are valid
    // between openWindow() and closeWindow() and must not be used after it.
    kwantel::Navigator* nav = nullptr;
    kwantel::Messenger* messenger = nullptr;

    // Called from init() of each derived class, so every test starts with an empty request log, a
    // new Api and a window with no page open. The platform and the language are set first, because
    // pages make their texts while they are built.
    void openWindow() {
        testing::installFakePlatform();
        kwantel::l10n::appLanguage().set(AppLanguage::en);
        service = std::make_unique<testing::FakeService>();
        api = std::make_unique<Api>(service->baseUrl(), kOrigin);
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        nav = new kwantel::Navigator(window.get());
        layout->addWidget(nav);
        messenger = new kwantel::Messenger(window.get());
        // An empty widget lies at the bottom of the navigator. The card tests take it through
        // currentWidget() as the parent for their card or tiles.
        nav->setBase(new QWidget);
        window->resize(800, 1000);
        // isVisible() is false for any widget whose window is not shown, and mouse clicks need
        // real geometry, so the window has to be shown before a test opens its page.
        window->show();
    }
    // The window goes first, since its pages hold references to the Api and may have requests
    // under way; the Api follows, and the service that it talks to goes last.
    void closeWindow() {
        window.reset();
        api.reset();
        service.reset();
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
    }
    // Waits until the service has seen at least n such requests since the test began. The number
    // is a running total, so a reload after the first load is waited for with n = 2. A held
    // request counts as soon as it arrives, before it is answered.
    bool requested(const QByteArray& method, const QString& path, int n = 1) {
        return testing::waitFor([&] { return service->count(method, path) >= n; });
    }
    // Waits until every request seen so far is answered and handled.
    bool handled() {
        // An answer may be read while its effect on the widgets is still queued, so settling comes
        // after the last request has ended. The result tells whether the requests ended in time;
        // call it after requested(), or it may pass before the request has even started.
        const bool done = testing::waitFor([&] { return testing::noRequestUnderWay(*api); });
        testing::settle();
        return done;
    }
};

// The page is deleted some time after it is closed, not by the test. The QPointer turns null at
// that moment, so a test can wait for the deletion without touching freed memory.
class BooksPageTest : public ProcessingScreenTest {
    Q_OBJECT
    QPointer<BooksPage> page;

    // The answer is prepared before the page is made, because the page asks for the status by
    // itself. On return the first status has been handled, so the next load is number 2. A failure
    // ends the program through qFatal, as QVERIFY returns without a value and cannot be used in a
    // function that returns a pointer.
    BooksPage* openPage(const Json& status = fullStatus()) {
        service->onJson("GET", kStatus, status);
        page = new BooksPage(*api, QStringLiteral("7"));
        nav->push(page);
        if (!requested("GET", kStatus) || !handled())
            qFatal("the status did not load");
        return page;
    }
    // The run starts folded, and its decisions can be clicked only after this. The check looks at
    // the parent of the undoAll button because the button itself stays hidden when nothing can be
    // undone. A failed check leaves just this helper; the calling test goes on, but is marked as
    // failed.
    void expandRun() {
        auto* header = testing::child<kwantel::Tile>(page, QStringLiteral("runHeader"));
        QVERIFY(testing::laidOut(header));
        QTest::mouseClick(header, Qt::LeftButton);
        QVERIFY(testing::child<QWidget>(page, QStringLiteral("undoAll"))->parentWidget()->isVisible());
    }
    kwantel::CardList* decisions() {
        return testing::child<kwantel::CardList>(page, QStringLiteral("decisions"));
    }
    QPushButton* button(const QString& name) { return testing::child<QPushButton>(page, name); }
    // Answers the open undo dialog with `label`.
    void answerDialog(const QString& label) {
        // The dialog opens some time after the click that asks for it, so it is waited for. It is
        // also checked for null before use, since the wait can end without one.
        QDialog* dialog = testing::waitForDialog(QStringLiteral("undoDialog"));
        QVERIFY(dialog);
        QPushButton* b = testing::buttonWithText(dialog, label);
        QVERIFY(b);
        b->click();
    }

    // After a second try while the held undo ran: no dialog came up, and
    // the one undo sent ends when released and loads the status again.
    void finishHeldUndo() {
        // Settling first gives a wrongly opened second dialog the time to appear; checking at once
        // would pass even if one were on its way.
        QVERIFY(testing::settle());
        QVERIFY(!qobject_cast<QDialog*>(QApplication::activeModalWidget()));
        QVERIFY(testing::releaseAndRead(*service, *api, "POST", kUndo));
        // Load 1 came from openPage() and load 2 follows the undo. A test that has caused another
        // load before this point cannot use this helper as it stands.
        QVERIFY(requested("GET", kStatus, 2));
        QVERIFY(handled());
        QCOMPARE(service->count("POST", kUndo), 1);
        QCOMPARE(page->undoResultText(), QStringLiteral("1 undone."));
        QVERIFY(button("undoAll")->isEnabled());
    }

  private Q_SLOTS:
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    void statusFillsTheCards() {
        openPage();
        QCOMPARE(labelText(page, "documentsProgressCount"), QStringLiteral("38 / 45"));
        // The bank row shows what is done, while the status sends what is open: 212 in total less
        // 17 open is 195.
        QCOMPARE(labelText(page, "bankProgressCount"), QStringLiteral("195 / 212"));
        // The bar runs to 1000 rather than 100, for finer steps: 38 / 45 is 0.8444, which becomes
        // 844.
        QCOMPARE(testing::child<QProgressBar>(page, "documentsProgressBar")->value(), 844);
        QVERIFY(testing::child<QWidget>(page, "neededCard")->isVisible());
        QCOMPARE(labelText(page, "suppliersRowTitle"), QStringLiteral("Invoices from 2 suppliers"));
        QCOMPARE(labelText(page, "staffRowTitle"), QStringLiteral("Details of 1 employees"));
        QCOMPARE(labelText(page, "questionsTitle"), QStringLiteral("Questions for you (4)"));
        QCOMPARE(labelText(page, "questionsText"),
                 QStringLiteral("Only what the app cannot know by itself."));
        QVERIFY(button("answerQuestions")->isVisible());
        // The run's time, sent in UTC, reads in Dutch time.
        QCOMPARE(labelText(page, "runSubtitle"), QStringLiteral("2026-03-02 08:45 · 3"));
        QVERIFY(!testing::child<QWidget>(page, "firstSpinner")->isVisible());
    }

    void decisionsShowTheirState() {
        openPage();
        expandRun();
        // The rows are what the list paints from, so the state of each decision is checked there
        // and not through child widgets. They follow the order of the run's items.
        const auto& rows = decisions()->rows();
        QCOMPARE(rows.size(), 3);
        // Cents become euros with the sign in front: -2350 is -€23,50.
        QCOMPARE(plain(rows[0].subtitle), QStringLiteral("-€23,50"));
        QVERIFY(rows[0].action && !rows[0].struck);
        // Without a key there is nothing to name in an undo request, so the row has no action. It
        // has no amount either, and then the subtitle stays empty instead of showing zero.
        QVERIFY(!rows[1].action);
        QCOMPARE(rows[1].subtitle, QString());
        // A decision undone earlier is struck through, and "Undone" takes the place of its amount
        // of -145000 cents.
        QVERIFY(rows[2].struck && !rows[2].action);
        QCOMPARE(rows[2].subtitle, QStringLiteral("Undone"));
        QVERIFY(button("undoAll")->isVisible());
        // The row the keyboard is on shows as focused.
        QApplication::setActiveWindow(window.get());
        // Focus needs an active window, which is why the window was made active just before. The
        // list has one tab stop for all its rows, and the current index says which row the
        // keyboard is on.
        decisions()->setFocus();
        decisions()->setCurrentIndex(decisions()->model()->index(0, 0));
        QVERIFY(decisions()->hasFocus());
        testing::shoot(window.get(), QStringLiteral("books-run"));
    }

    // The two rows fail for different reasons: in the first the run has an id but no decision can
    // be undone; in the second the decision would do, but a run without an id cannot be named in
    // the request.
    void noUndoWhereNothingCanBeUndone_data() {
        QTest::addColumn<QString>("run");
        QTest::newRow("all undone or without key")
            << R"({"id": "r", "at": "2026-03-02T09:00", "items": [{"label": "a", "key": "k", "undone": true}, {"label": "b"}]})";
        QTest::newRow("a run without an id")
            << R"({"at": "2026-03-02T09:00", "items": [{"label": "a", "key": "k"}]})";
    }
    void noUndoWhereNothingCanBeUndone() {
        QFETCH(QString, run);
        Json status = fullStatus();
        status["lastRun"] = kwantel::json::parse(run.toUtf8());
        openPage(status);
        expandRun();
        // The button for the whole run follows the same rule as the rows: it is hidden, not just
        // disabled, when no decision could be undone.
        QVERIFY(!button("undoAll")->isVisible());
        for (const auto& row : decisions()->rows())
            QVERIFY(!row.action);
    }

    // The run here has an id but no items, and that is enough to hide its card. A status without
    // requests hides the card of things needed as well, while the progress of 0 / 0 still shows.
    void emptyRunAndBankShowNoRunCard() {
        openPage(parse(R"({"documents": {"done": 0, "total": 0}, "bank": {"total": 0, "open": 0},
                          "lastRun": {"id": "r", "items": []}})"));
        QVERIFY(!testing::child<QWidget>(page, "runCard")->isVisible());
        QVERIFY(!testing::child<QWidget>(page, "neededCard")->isVisible());
        QCOMPARE(labelText(page, "bankProgressCount"), QStringLiteral("0 / 0"));
        // 0 of 0 counts as finished, so the bar is full at 1000 and not empty.
        QCOMPARE(testing::child<QProgressBar>(page, "bankProgressBar")->value(), 1000);
        QCOMPARE(labelText(page, "questionsTitle"), QStringLiteral("Questions for you (0)"));
        QCOMPARE(labelText(page, "questionsText"), QStringLiteral("No open questions."));
        QVERIFY(!button("answerQuestions")->isVisible());
    }

    void failedFirstLoadThenRefresh() {
        // The fake service gives the two answers in the order they were added: the first load gets
        // the 500, and the click on refresh gets the full status.
        service->onJson("GET", kStatus, Json{{"message", "BROKEN"}}, 500);
        service->onJson("GET", kStatus, fullStatus());
        page = new BooksPage(*api, QStringLiteral("7"));
        nav->push(page);
        QVERIFY(requested("GET", kStatus));
        QVERIFY(handled());
        QVERIFY(page->errorText().startsWith(QStringLiteral("Exception: ")));
        QVERIFY(!testing::child<QWidget>(page, "firstSpinner")->isVisible());
        // Without a status there are no numbers to show, so the progress card stays hidden. The
        // questions card does show, with zero questions, and the refresh button stays usable for
        // another try.
        QVERIFY(!testing::child<QWidget>(page, "standCard")->isVisible());
        QVERIFY(testing::child<QWidget>(page, "questionsCard")->isVisible());
        QCOMPARE(labelText(page, "questionsTitle"), QStringLiteral("Questions for you (0)"));
        QCOMPARE(labelText(page, "questionsText"), QStringLiteral("No open questions."));
        testing::child<QToolButton>(page, "refresh")->click();
        QVERIFY(requested("GET", kStatus, 2));
        QVERIFY(handled());
        QCOMPARE(page->errorText(), QString());
        QVERIFY(testing::child<QWidget>(page, "standCard")->isVisible());
    }

    void runSendsOneRequestAndReloads() {
        openPage();
        // Holding the answer keeps the run under way, so that the busy state can be checked.
        // Without it the answer might arrive before the checks and the button would already be
        // back.
        service->hold("POST", kRun);
        service->onJson("POST", kRun, Json{{"done", 5}, {"questions", 2}});
        QPushButton* run = button("processEverything");
        QCOMPARE(run->text(), QStringLiteral("Process everything"));
        run->click();
        QVERIFY(requested("POST", kRun));
        QVERIFY(!run->isEnabled());
        QCOMPARE(run->text(), QStringLiteral("Working… this can take a minute"));
        QVERIFY(testing::child<QWidget>(page, "runSpinner")->isVisible());
        run->click(); // disabled: nothing more is sent
        // Calls past the disabled button: the page itself has to refuse a second run while one is
        // under way, not just its button.
        page->run();
        // Gives a second request the time to arrive before the count is taken; a count of 1
        // straight after the click would prove nothing.
        QVERIFY(testing::settle());
        QCOMPARE(service->count("POST", kRun), 1);
        const auto sent = service->requestsTo("POST", kRun).first();
        QVERIFY(sent.body.isEmpty());
        QVERIFY(testing::releaseAndRead(*service, *api, "POST", kRun));
        // The run's answer holds counts alone, so the page loads the status again for the cards.
        // That load must not wipe the message with the result, which is checked after it.
        QVERIFY(requested("GET", kStatus, 2));
        QVERIFY(handled());
        QCOMPARE(page->resultText(), QStringLiteral("5 things processed. 2 questions left."));
        QVERIFY(run->isEnabled());
        QCOMPARE(run->text(), QStringLiteral("Process everything"));
    }

    void runAnswerWithoutCountsShowsZero() {
        openPage();
        service->onJson("POST", kRun, Json::object());
        button("processEverything")->click();
        QVERIFY(requested("GET", kStatus, 2));
        QVERIFY(handled());
        QCOMPARE(page->resultText(), QStringLiteral("0 things processed. 0 questions left."));
    }

    // After a refused run nothing has changed on the server side that the page needs to fetch: the
    // count of status loads stays 1, the cards stay, the error is shown and the button works again
    // for a new try.
    void failedRunKeepsTheStatus() {
        openPage();
        service->onJson("POST", kRun, Json{{"message", "BUSY"}}, 409);
        button("processEverything")->click();
        QVERIFY(requested("POST", kRun));
        QVERIFY(handled());
        QVERIFY(page->errorText().startsWith(QStringLiteral("Exception: ")));
        QCOMPARE(service->count("GET", kStatus), 1);
        QVERIFY(testing::child<QWidget>(page, "standCard")->isVisible());
        QVERIFY(button("processEverything")->isEnabled());
        QCOMPARE(page->resultText(), QString());
        // The status loaded anew replaces the failure.
        testing::child<QToolButton>(page, "refresh")->click();
        QVERIFY(requested("GET", kStatus, 2));
        QVERIFY(handled());
        QCOMPARE(page->errorText(), QString());
    }

    // The answer comes after the page is gone. The test waits for the real deletion before it
    // releases the answer, since close() alone leaves the object alive for a while; the count of 1
    // shows that no reload was started.
    void runAnswerAfterCloseChangesNothing() {
        openPage();
        service->hold("POST", kRun);
        service->onJson("POST", kRun, Json{{"done", 1}, {"questions", 0}});
        button("processEverything")->click();
        QVERIFY(requested("POST", kRun));
        page->close();
        QVERIFY(testing::waitFor([&] { return page.isNull(); }));
        QVERIFY(testing::releaseAndRead(*service, *api, "POST", kRun));
        QVERIFY(testing::settle());
        QCOMPARE(service->count("GET", kStatus), 1);
    }

    void undoOneDecision() {
        openPage();
        expandRun();
        service->hold("POST", kUndo);
        service->onJson("POST", kUndo, Json{{"undone", 1}});
        auto* list = decisions();
        QVERIFY(testing::laidOut(list));
        // The undo button of a row is painted by the list and is not a widget, so the click goes
        // to the list's viewport at the centre of the rectangle where the button is drawn.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->actionRect(0).center());
        answerDialog(QStringLiteral("Undo"));
        QVERIFY(requested("POST", kUndo));
        // Both parts are needed to name one decision: the id of the run and the key of the item.
        // Without the key the same request would undo the whole run.
        QCOMPARE(service->requestsTo("POST", kUndo).first().json,
                 parse(R"({"runId": "run-1", "key": "k1"})"));
        // While the undo runs every undo button is off.
        QVERIFY(page->undoing());
        QVERIFY(!list->actionsEnabled());
        QVERIFY(!button("undoAll")->isEnabled());
        // A second try on both ways to undo, while the first is held. finishHeldUndo() then checks
        // that neither opened a dialog nor sent a request.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->actionRect(0).center());
        button("undoAll")->click();
        finishHeldUndo();
        QVERIFY(list->actionsEnabled());
    }

    void keyboardUndoesTheCurrentDecision() {
        openPage();
        expandRun();
        auto* list = decisions();
        list->setFocus();
        list->setCurrentIndex(list->model()->index(1, 0));
        // Row 1 is the decision without a key. The dialog would come a little later, so the test
        // settles before it checks that there is none.
        QTest::keyClick(list, Qt::Key_Return); // a decision without a key: nothing
        QVERIFY(testing::settle());
        QVERIFY(!qobject_cast<QDialog*>(QApplication::activeModalWidget()));
        list->setCurrentIndex(list->model()->index(0, 0));
        // Delete asks for the undo just as Return does, and the dialog still stands between the
        // key and the request: after Cancel nothing has been sent.
        QTest::keyClick(list, Qt::Key_Delete);
        answerDialog(QStringLiteral("Cancel"));
        QVERIFY(testing::settle());
        QCOMPARE(service->count("POST", kUndo), 0);
    }

    // A run of thousands of decisions is shown in one list, and one far down
    // the list is undone by keyboard while every undo waits for the answer.
    void longRunShowsQuicklyAndUndoesByKeyboard() {
        // Large enough that a widget for each decision would show at once in the count of child
        // widgets below, which has to stay under 200.
        constexpr int kItems = 2000;
        Json status = fullStatus();
        Json items = Json::array();
        // Each decision gets its own key and amount, so a mix-up of rows shows: number 1999 has
        // -100 - 1999 = -2099 cents, read out as -€20,99.
        for (int i = 0; i < kItems; ++i)
            items.push_back(Json{{"label", "Decision " + std::to_string(i)},
                                 {"key", "k" + std::to_string(i)},
                                 {"amountCents", -100 - i}});
        status["lastRun"]["items"] = items;
        // How quickly: bench_processing.cpp.
        openPage(status);
        expandRun();
        auto* list = decisions();
        QVERIFY(testing::laidOut(list));
        QVERIFY(testing::settle());
        QCOMPARE(list->model()->rowCount(), kItems);
        // One view for the whole run, not a widget for each decision.
        QVERIFY(page->findChildren<QWidget*>().size() < 200);
        // The rows are not widgets, so a screen reader depends on this text from the model. It
        // joins the title, the amount and the action that the row offers.
        const QModelIndex last = list->model()->index(kItems - 1, 0);
        QCOMPARE(plain(last.data(Qt::AccessibleTextRole).toString()),
                 QStringLiteral("Decision 1999, -€20,99, Undo"));

        service->hold("POST", kUndo);
        service->onJson("POST", kUndo, Json{{"undone", 1}});
        list->setFocus();
        // Starts one row above the target so that the Down key makes the last step. The scrolling
        // is then tested through a key press and not through a call that sets the index.
        list->setCurrentIndex(list->model()->index(1499, 0));
        QTest::keyClick(list, Qt::Key_Down);
        const QModelIndex target = list->model()->index(1500, 0);
        QCOMPARE(list->currentIndex(), target);
        // The page scrolls to the row the keyboard moved to.
        auto* scroll = testing::child<QScrollArea>(page, QStringLiteral("pageScroll"));
        // The rectangle is in the coordinates of the list's viewport. The list lies inside the
        // page's scroll area, so the row is mapped to that viewport, and the whole row, not just
        // its top, must lie within it.
        const QRect row = list->visualRect(target);
        QVERIFY(scroll->viewport()->rect().contains(
            QRect(list->viewport()->mapTo(scroll->viewport(), row.topLeft()), row.size())));
        QTest::keyClick(list, Qt::Key_Return);
        answerDialog(QStringLiteral("Undo"));
        QVERIFY(requested("POST", kUndo));
        QCOMPARE(service->requestsTo("POST", kUndo).first().json,
                 parse(R"({"runId": "run-1", "key": "k1500"})"));
        // While it runs no undo can start, and the undo buttons look off.
        QVERIFY(page->undoing());
        QVERIFY(!target.data(kwantel::CardListModel::ActionEnabledRole).toBool());
        QVERIFY(!button("undoAll")->isEnabled());
        testing::shoot(window.get(), QStringLiteral("books-undoing"));
        // Moves to another decision that could be undone while the first undo is still held.
        // Return there must open no dialog, and this row is also the place the keyboard should
        // keep after the reload.
        list->setCurrentIndex(list->model()->index(1501, 0));
        QTest::keyClick(list, Qt::Key_Return);
        finishHeldUndo();
        // The index is asked for again, because the reload has filled the model anew since the
        // earlier ones were taken.
        QVERIFY(list->model()->index(1501, 0).data(kwantel::CardListModel::ActionEnabledRole).toBool());
        // The reloaded list keeps the keyboard's place.
        QCOMPARE(list->currentIndex().row(), 1501);
    }

    // The result of "Undo everything" shows under the decisions, where the
    // user is; the decisions keep their rows, and the one the service refused
    // to undo says so and offers no undo any more.
    void undoEverything() {
        openPage();
        expandRun();
        // The service answers with success for the request as a whole and names k1 as refused. The
        // page has to match that key to a row of the list.
        service->onJson("POST", kUndo, parse(R"({"undone": 1, "failed": ["k1"]})"));
        // The status after the undo still shows k1 as not undone and with its key, so "Could not
        // be undone" cannot come from the status: the page has to remember the refusal across the
        // reload.
        Json after = fullStatus();
        after["lastRun"]["items"][1]["undone"] = false;
        // Added before the click, as the reload follows the undo without further action. The first
        // status answer has been used by openPage() already.
        service->onJson("GET", kStatus, after);
        button("undoAll")->click();
        // The dialog is looked up here for its text and left open; answerDialog() below finds the
        // same one and answers it.
        QDialog* dialog = testing::waitForDialog(QStringLiteral("undoDialog"));
        QVERIFY(dialog);
        bool asked = false;
        for (auto* label : dialog->findChildren<QLabel*>())
            asked =
                asked || label->text().startsWith(QStringLiteral("Every decision of this run is reversed."));
        QVERIFY(asked);
        answerDialog(QStringLiteral("Undo"));
        QVERIFY(requested("GET", kStatus, 2));
        QVERIFY(handled());
        // No key in the body: this is what makes it an undo of the whole run.
        QCOMPARE(service->requestsTo("POST", kUndo).first().json, parse(R"({"runId": "run-1"})"));
        QCOMPARE(page->undoResultText(), QStringLiteral("1 undone, 1 failed."));
        QCOMPARE(page->resultText(), QString());
        auto* result = testing::child<QLabel>(page, QStringLiteral("undoResult"));
        QVERIFY(result->isVisible());
        // Being visible is not enough: the result has to sit inside the run's card. The result of
        // a run has its own place, and that text stays empty here.
        QVERIFY(testing::child<kwantel::Card>(page, QStringLiteral("runCard"))->isAncestorOf(result));
        auto* list = decisions();
        QCOMPARE(list->rows().size(), 3);
        QCOMPARE(list->rows()[0].subtitle, QStringLiteral("Could not be undone"));
        QVERIFY(!list->rows()[0].action);
        QVERIFY(list->rows()[2].struck);
        // Nothing is left to undo: k1 was refused, the second decision has no key and the third
        // was undone before.
        QVERIFY(!button("undoAll")->isVisible());
        testing::shoot(window.get(), QStringLiteral("books-undo-everything"));
    }

    void cancelledUndoSendsNothing() {
        openPage();
        expandRun();
        button("undoAll")->click();
        answerDialog(QStringLiteral("Cancel"));
        QVERIFY(testing::settle());
        QCOMPARE(service->count("POST", kUndo), 0);
    }

    void failedUndoKeepsTheScreen() {
        openPage();
        expandRun();
        // A run goes first so that its message is on the screen; the failed undo must leave that
        // message alone.
        service->onJson("POST", kRun, Json{{"done", 2}, {"questions", 1}});
        button("processEverything")->click();
        QVERIFY(requested("GET", kStatus, 2));
        QVERIFY(handled());
        service->onJson("POST", kUndo, Json{{"message", "RUN_NOT_FOUND"}}, 404);
        button("undoAll")->click();
        answerDialog(QStringLiteral("Undo"));
        QVERIFY(requested("POST", kUndo));
        QVERIFY(handled());
        // The failure shows under the decisions; no load follows, and the
        // earlier message stays.
        QVERIFY(page->undoResultText().startsWith(QStringLiteral("Exception: ")));
        // One load from opening the page and one after the run. A third would mean that the failed
        // undo had loaded the status again.
        QCOMPARE(service->count("GET", kStatus), 2);
        QCOMPARE(page->resultText(), QStringLiteral("2 things processed. 1 questions left."));
    }

    void pagesOpenedFromHereReloadAfter() {
        openPage();
        auto* row = testing::child<kwantel::Tile>(page, "suppliersRow");
        QVERIFY(testing::laidOut(row));
        QTest::mouseClick(row, Qt::LeftButton);
        QVERIFY(testing::waitFor([&] { return window->findChild<MissingInvoicesPage*>() != nullptr; }));
        auto* missing = window->findChild<MissingInvoicesPage*>();
        QCOMPARE(missing->suppliers().size(), size_t(2));
        // Closing the page opened from here starts load 2, since the user may have dealt with
        // something there that changes the counts.
        missing->close();
        QVERIFY(requested("GET", kStatus, 2));
    }
};

// ---- the card ----------------------------------------------------------------------

class BooksBannerTest : public ProcessingScreenTest {
    Q_OBJECT
  private Q_SLOTS:
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    void hiddenUntilLoadedAndAfterFailure() {
        // The held answer makes the time before the load ends visible to the test. The banner must
        // be hidden then, and stay hidden once the 500 has come in.
        service->hold("GET", kStatus);
        service->onJson("GET", kStatus, Json{{"message", "DOWN"}}, 500);
        auto* banner = new BooksBanner(
            *api, QStringLiteral("7"), [] {}, nav->currentWidget());
        QVERIFY(requested("GET", kStatus));
        // isVisibleTo() asks whether the banner would show in its parent, so the result depends on
        // the banner's own state and not on whether the parent is on the screen.
        QVERIFY(!banner->isVisibleTo(nav->currentWidget()));
        QVERIFY(testing::releaseAndRead(*service, *api, "GET", kStatus));
        QVERIFY(!banner->isVisibleTo(nav->currentWidget()));
        QVERIFY(!banner->status());
    }

    void opensMyBooksThenReloadsThenCallsBack() {
        service->onJson("GET", kStatus, parse(R"({"questions": 0})"));
        int changed = 0;
        auto* base = nav->currentWidget();
        // The banner needs a layout to get a size, and without a size the click below has nothing
        // to hit.
        auto* column = new QVBoxLayout(base);
        auto* banner = new BooksBanner(
            *api, QStringLiteral("7"), [&changed] { ++changed; }, base);
        column->addWidget(banner);
        QVERIFY(requested("GET", kStatus));
        QVERIFY(handled());
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->line(), QStringLiteral("Everything is up to date."));
        QVERIFY(testing::laidOut(banner));
        QTest::mouseClick(banner, Qt::LeftButton);
        QVERIFY(testing::waitFor([&] { return window->findChild<BooksPage*>() != nullptr; }));
        QVERIFY(requested("GET", kStatus, 2)); // the page's own load
        QVERIFY(handled());
        QCOMPARE(changed, 0);
        window->findChild<BooksPage*>()->close();
        // The third load is the banner's own, after its first one and that of the page. The
        // callback comes after it, once, so whoever is told finds the line already renewed.
        QVERIFY(requested("GET", kStatus, 3));
        QVERIFY(testing::waitFor([&] { return changed == 1; }));
    }
};

class HomeBooksCardTest : public ProcessingScreenTest {
    Q_OBJECT
  private Q_SLOTS:
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    // The home tiles make the card anew, and it loads again, only when the
    // overview's date changes.
    void tilesMakeTheCardAnewForANewDate() {
        service->onJson("GET", kStatus, parse(R"({"questions": 1})"));
        auto* tiles = new kwantel::HomeTiles(
            *api, QStringLiteral("7"), [] {}, [] {}, [] {}, nav->currentWidget());
        QVERIFY(requested("GET", kStatus));
        // The QPointer tells replacing from reusing: it turns null when the tiles delete the old
        // card, even if a new one looks the same.
        QPointer<BooksBanner> first = tiles->findChild<BooksBanner*>();
        QVERIFY(first);
        tiles->setSummary(parse(R"({"asOf": "2026-03-01"})"));
        QVERIFY(requested("GET", kStatus, 2));
        QVERIFY(handled());
        QVERIFY(first.isNull());
        QPointer<BooksBanner> second = tiles->findChild<BooksBanner*>();
        QVERIFY(second);
        // The date is the same and just an amount differs, so the card and its load count stay as
        // they were. Making the card again for each new summary would repeat the request each
        // time.
        tiles->setSummary(parse(R"({"asOf": "2026-03-01", "bankCents": 5})"));
        QVERIFY(testing::settle());
        QCOMPARE(service->count("GET", kStatus), 2);
        QCOMPARE(tiles->findChild<BooksBanner*>(), second.data());
        QCOMPARE(second->line(), QStringLiteral("1 questions · 0 things needed from you"));
    }
};

// ---- employee details ---------------------------------------------------------------

class StaffDetailsTest : public ProcessingScreenTest {
    Q_OBJECT
    QPointer<StaffDetailsPage> page;
    const QString kQuestions = kRoot + QStringLiteral("/questions");

    // A null id leaves the field out altogether, which is how the tests make a question without an
    // employee. The key has to differ between two questions on one page, because cards and
    // invitations are looked up by it.
    Json question(const Json& employeeId, const char* key = "employee-details:1") {
        Json q{{"key", key},
               {"kind", "EMPLOYEE_DETAILS"},
               {"facts", Json{{"name", "Ahmed"}, {"missing", Json::array({"BSN"})}}},
               {"options", Json::array({"SAVE"})}};
        if (!employeeId.is_null())
            q["facts"]["employeeId"] = employeeId;
        return q;
    }
    // The page loads its questions by itself, so the answer must be ready first. On return the
    // cards exist, and this load is the first request in the log.
    void openPage(const Json& questions) {
        service->onJson("GET", kQuestions, questions);
        page = new StaffDetailsPage(*api, QStringLiteral("7"));
        nav->push(page);
        QVERIFY(requested("GET", kQuestions));
        QVERIFY(handled());
    }
    // Looks for the button by name in the whole page, so it suits tests with one employee card;
    // with two cards it would not say which button it found.
    QPushButton* inviteButton() { return testing::child<QPushButton>(page, QStringLiteral("invite")); }

  private Q_SLOTS:
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    void keepsOnlyEmployeeQuestions() {
        // The question list of the organization holds all kinds. The page keeps the employee
        // questions and drops the rest, here one of two.
        openPage(Json::array({question("e-1"), Json{{"key", "vehicle"}, {"kind", "VEHICLE"}}}));
        QCOMPARE(page->questions().size(), size_t(1));
        QVERIFY(page->card(QStringLiteral("employee-details:1")));
        QCOMPARE(plain(inviteButton()->text()), QStringLiteral("Let Ahmed fill it in"));
    }

    // Being mailed decides first: a link that comes along is then not shared. Without mail, a link
    // opens the share sheet and counts as ready; without either, the invitation has failed and the
    // button stays for another try. An empty answer counts as not mailed.
    void invitationOutcomes_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("shared");
        QTest::addColumn<bool>("buttonStays");
        QTest::addColumn<QString>("line");
        QTest::newRow("mailed with a link")
            << R"({"mailed": true, "link": "https://portal.example/p/1"})"
            << int(StaffDetailsPage::Invitation::sent) << 0 << false << "Invitation sent to Ahmed.";
        QTest::newRow("mailed without a link")
            << R"({"mailed": true})" << int(StaffDetailsPage::Invitation::sent) << 0 << false
            << "Invitation sent to Ahmed.";
        QTest::newRow("not mailed, a link")
            << R"({"mailed": false, "link": "https://portal.example/p/1"})"
            << int(StaffDetailsPage::Invitation::linkReady) << 1 << false
            << "The email was not sent; the link for Ahmed is ready to share.";
        QTest::newRow("not mailed, no link")
            << R"({"mailed": false})" << int(StaffDetailsPage::Invitation::notSent) << 0 << true
            << "The invitation could not be sent";
        QTest::newRow("nothing said") << "{}" << int(StaffDetailsPage::Invitation::notSent) << 0 << true
                                      << "The invitation could not be sent";
    }
    void invitationOutcomes() {
        QFETCH(QString, answer);
        QFETCH(int, outcome);
        QFETCH(int, shared);
        QFETCH(bool, buttonStays);
        QFETCH(QString, line);
        openPage(Json::array({question("e-1")}));
        // The path holds the employee's id from the facts, e-1, while the page is addressed by the
        // key of the question. Mixing up the two would send the request to a path without an
        // answer.
        const QString path = kRoot + QStringLiteral("/staff/employees/e-1/portal-invite");
        service->onJson("POST", path, kwantel::json::parse(answer.toUtf8()));
        QVERIFY(testing::runTask(
            page->sendInvite(QStringLiteral("employee-details:1"), QStringLiteral("a@b.nl"))));
        QCOMPARE(int(page->invitation(QStringLiteral("employee-details:1"))), outcome);
        QCOMPARE(testing::shareSheet().texts.size(), qsizetype(shared));
        // Checked just for the rows that share something, because first() must not be called on an
        // empty list.
        if (shared)
            QCOMPARE(testing::shareSheet().texts.first().first, QStringLiteral("https://portal.example/p/1"));
        QCOMPARE(inviteButton()->isVisible(), buttonStays);
        QCOMPARE(labelText(page, "inviteStatus"), line);
        // Holds for every row: the line may speak of a sent invitation only when the outcome is
        // sent. A link ready to share must never read as if the mail had gone out.
        QVERIFY(!labelText(page, "inviteStatus").startsWith(QStringLiteral("Invitation sent")) ||
                outcome == int(StaffDetailsPage::Invitation::sent));
    }

    void inviteThroughTheDialogInDutchAlways() {
        openPage(Json::array({question("e 1/2")}));
        // The app is switched to Arabic after the page was built, and the body must still ask for
        // Dutch. The language of the invitation is therefore fixed and does not follow the app.
        kwantel::l10n::appLanguage().set(AppLanguage::ar);
        // The fake records the path decoded; the encoding is checked with the rules.
        const QString path = kRoot + QStringLiteral("/staff/employees/e 1/2/portal-invite");
        // Held so that the button can be checked while the invitation is under way. The address is
        // typed with spaces around it, and the request must carry it without them.
        service->hold("POST", path);
        service->onJson("POST", path, Json{{"mailed", true}});
        QVERIFY(testing::laidOut(inviteButton()));
        inviteButton()->click();
        QDialog* dialog = testing::waitForDialog(QStringLiteral("inviteDialog"));
        QVERIFY(dialog);
        testing::child<QLineEdit>(dialog, QStringLiteral("inviteEmail"))
            ->setText(QStringLiteral("  ahmed@x.nl "));
        testing::child<QPushButton>(dialog, QStringLiteral("inviteSend"))->click();
        // On failure the message lists the requests the service did get, which shows a wrongly
        // encoded path at once.
        QVERIFY2(requested("POST", path), qPrintable(service->log().join(QLatin1Char(' '))));
        QCOMPARE(service->requestsTo("POST", path).first().json,
                 parse(R"({"email": "ahmed@x.nl", "lang": "nl", "employeeLang": "nl"})"));
        // Disabled while it is under way: a second click sends nothing.
        QVERIFY(!inviteButton()->isEnabled());
        QVERIFY(testing::releaseAndRead(*service, *api, "POST", path));
        QCOMPARE(page->invitation(QStringLiteral("employee-details:1")), StaffDetailsPage::Invitation::sent);
        QCOMPARE(service->count("POST", path), 1);
    }

    void cancelledDialogSendsNothing() {
        openPage(Json::array({question("e-1")}));
        QVERIFY(testing::laidOut(inviteButton()));
        inviteButton()->click();
        QDialog* dialog = testing::waitForDialog(QStringLiteral("inviteDialog"));
        QVERIFY(dialog);
        testing::child<QPushButton>(dialog, QStringLiteral("inviteCancel"))->click();
        QVERIFY(testing::settle());
        // The one request is the page's own load of the questions, so cancelling has sent nothing.
        QCOMPARE(service->requests().size(), qsizetype(1));
    }

    void missingEmployeeIdSendsNothing_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("absent") << "null";
        // Two spaces, not an empty text: an id of blanks alone counts as no id, as it would make a
        // path that names nobody.
        QTest::newRow("empty") << R"("  ")";
        QTest::newRow("an object") << R"({"id": 3})";
    }
    void missingEmployeeIdSendsNothing() {
        QFETCH(QString, id);
        // Starts from a question without the field and adds it only for a value other than null,
        // so the row "absent" really tests a missing field.
        Json q = question(nullptr);
        const Json value = kwantel::json::parse(id.toUtf8());
        if (!value.is_null())
            q["facts"]["employeeId"] = value;
        openPage(Json::array({q}));
        QVERIFY(!inviteButton()->isVisible());
        // The hidden button is not the only guard: both the sending and the step with the dialog
        // refuse by themselves and return false when there is no usable id.
        QVERIFY(!testing::runTask(
            page->sendInvite(QStringLiteral("employee-details:1"), QStringLiteral("a@b.nl"))));
        QVERIFY(!testing::runTask(page->invite(QStringLiteral("employee-details:1"))));
        QVERIFY(testing::settle());
        QCOMPARE(service->requests().size(), qsizetype(1));
    }

    void closedWhileInvitingIsLeftAlone() {
        openPage(Json::array({question("e-1")}));
        const QString path = kRoot + QStringLiteral("/staff/employees/e-1/portal-invite");
        service->hold("POST", path);
        // The answer has a link and no mail, the one case that opens the share sheet. With any
        // other answer the last check would pass without testing anything.
        service->onJson("POST", path, Json{{"mailed", false}, {"link", "https://portal.example/p/9"}});
        bool done = false;
        // The pointers are passed as parameters and not captured: parameters are copied into the
        // coroutine's frame, while the captures of this temporary lambda would be gone after the
        // first suspension.
        [](QPointer<StaffDetailsPage> p, bool* out) -> kwantel::Task<> {
            co_await p->sendInvite(QStringLiteral("employee-details:1"), QStringLiteral("a@b.nl"));
            *out = true;
        }(page, &done);
        QVERIFY(requested("POST", path));
        page->close();
        QVERIFY(testing::waitFor([&] { return page.isNull(); }));
        QVERIFY(testing::releaseAndRead(*service, *api, "POST", path));
        // The task has to run to its end although its page no longer exists; a task left hanging
        // would keep its caller waiting for ever.
        QVERIFY(done);
        // Nobody is there to pass the link on.
        QVERIFY(testing::shareSheet().texts.isEmpty());
    }

    void failedInvitationSaysSoAndKeepsTheButton() {
        // A numeric id here, so the path ends in /31/portal-invite and not in a quoted text.
        openPage(Json::array({question(31)}));
        const QString path = kRoot + QStringLiteral("/staff/employees/31/portal-invite");
        service->onJson("POST", path, Json{{"message", "INVALID_EMAIL"}}, 400);
        QVERIFY(!testing::runTask(
            page->sendInvite(QStringLiteral("employee-details:1"), QStringLiteral("nope"))));
        QVERIFY(messenger->lastText().startsWith(QStringLiteral("Exception: ")));
        QVERIFY(inviteButton()->isVisible());
        // A request that failed leaves the state at none, unlike an answer that says nothing was
        // mailed, which gives notSent. The failure is told through the messenger instead of on the
        // card.
        QCOMPARE(page->invitation(QStringLiteral("employee-details:1")), StaffDetailsPage::Invitation::none);
    }

    void answeredQuestionReloadsAndKeepsInvitations() {
        openPage(Json::array({question("e-1"), question("e-2", "employee-details:2")}));
        const QString path = kRoot + QStringLiteral("/staff/employees/e-1/portal-invite");
        service->onJson("POST", path, Json{{"mailed", true}});
        QVERIFY(testing::runTask(
            page->sendInvite(QStringLiteral("employee-details:1"), QStringLiteral("a@b.nl"))));
        // The second list lacks the answered question, so its card has to go. It is added before
        // the answer is sent, because the reload follows straight after.
        service->onJson("GET", kQuestions, Json::array({question("e-1")}));
        service->onJson("POST", kRoot + QStringLiteral("/questions/answer"), Json{{"ok", true}});
        kwantel::QuestionCard* second = page->card(QStringLiteral("employee-details:2"));
        QVERIFY(second);
        QVERIFY(testing::runTask(second->send(QStringLiteral("SAVE"))));
        QVERIFY(requested("GET", kQuestions, 2));
        QVERIFY(handled());
        QCOMPARE(page->questions().size(), size_t(1));
        QVERIFY(!page->card(QStringLiteral("employee-details:2")));
        // The cards are renewed by the reload, but the outcome for the first employee must survive
        // it. Otherwise the card would offer to invite someone who has the mail already.
        QCOMPARE(page->invitation(QStringLiteral("employee-details:1")), StaffDetailsPage::Invitation::sent);
    }
};

// ---- missing invoices ----------------------------------------------------------------

class MissingInvoicesTest : public ProcessingScreenTest {
    Q_OBJECT
    QPointer<MissingInvoicesPage> page;
    const QString kQuestions = kRoot + QStringLiteral("/questions");

    void openPage() {
        // The suppliers come from the status that the caller has already loaded, so this page
        // opens without a request. listsAndShares checks that the log stays empty.
        page = new MissingInvoicesPage(*api, QStringLiteral("7"), fullStatus()["requests"]["suppliers"]);
        nav->push(page);
    }

  private Q_SLOTS:
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    void listsAndShares() {
        openPage();
        const auto& rows = page->list()->rows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].title, QStringLiteral("bol.com"));
        QCOMPARE(plain(rows[0].subtitle), QStringLiteral("2× · 2025-01-06, 2025-02-07"));
        QCOMPARE(rows[0].trailing, QStringLiteral("€40,98"));
        testing::shoot(window.get(), QStringLiteral("missing-invoices"));
        testing::child<QToolButton>(page, QStringLiteral("share"))->click();
        QCOMPARE(testing::shareSheet().texts.size(), qsizetype(1));
        const QString text = testing::shareSheet().texts.first().first;
        // Two line breaks for three lines: the heading and one line for each of the two suppliers.
        QCOMPARE(text.count(QLatin1Char('\n')), 2);
        QVERIFY(text.startsWith(
            QStringLiteral("Missing invoices:\n- bol.com: 2× €40,98 (2025-01-06, 2025-02-07)")));
        QVERIFY(!text.endsWith(QLatin1Char('\n')));
        QVERIFY(testing::settle());
        QVERIFY(service->requests().isEmpty());
    }

    void supplierOpensItsQuestion() {
        openPage();
        service->hold("GET", kQuestions);
        // An unrelated question comes first, so taking the first entry of the answer would open
        // the wrong one. The match goes by the supplier's key, missing-invoices:kpn.
        service->onJson("GET", kQuestions, parse(R"([{"key": "other", "kind": "VEHICLE"},
                                  {"key": "missing-invoices:kpn", "kind": "MISSING_INVOICES",
                                   "facts": {"supplier": "KPN", "lines": []}, "options": ["UPLOAD", "NO_INVOICE"]}])"));
        auto* list = page->list();
        QVERIFY(testing::laidOut(list));
        // Row 1 is KPN, the second supplier of fullStatus(). The list paints its rows, so the
        // click goes to the viewport at the centre of that row.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(1, 0)).center());
        QVERIFY(requested("GET", kQuestions));
        // A second tap while the look-up runs asks nothing more.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(1, 0)).center());
        QVERIFY(testing::releaseAndRead(*service, *api, "GET", kQuestions));
        QVERIFY(testing::waitFor(
            [&] { return window->findChild<kwantel::Page*>("supplierQuestionPage") != nullptr; }));
        auto* supplierPage = window->findChild<kwantel::Page*>("supplierQuestionPage");
        QCOMPARE(supplierPage->title(), QStringLiteral("KPN"));
        auto* card = supplierPage->findChild<kwantel::QuestionCard*>();
        QVERIFY(card);
        QCOMPARE(kwantel::json::text(card->question(), "key"), QStringLiteral("missing-invoices:kpn"));
        // Counted after the page has opened: the second click during the look-up must neither ask
        // again nor open a second page.
        QCOMPARE(service->count("GET", kQuestions), 1);
        // An answer taken closes the supplier's page.
        service->onJson("POST", kRoot + QStringLiteral("/questions/answer"), Json{{"ok", true}});
        // Sends the answer through the card itself, as its buttons would, and waits for the task.
        // The page closes afterwards, hence the wait below.
        QVERIFY(testing::runTask(card->send(QStringLiteral("NO_INVOICE"))));
        QVERIFY(testing::waitFor(
            [&] { return window->findChild<kwantel::Page*>("supplierQuestionPage") == nullptr; }));
    }

    // Closing the page while a supplier's question is looked up: the late
    // answer touches nothing of the page (run under the sanitizers, a use of
    // the closed page shows here) and opens nothing.
    void closedWhileLookingUpIsLeftAlone() {
        openPage();
        service->hold("GET", kQuestions);
        service->onJson("GET", kQuestions,
                        parse(R"([{"key": "missing-invoices:kpn", "kind": "MISSING_INVOICES",
                                   "facts": {"supplier": "KPN", "lines": []}, "options": ["UPLOAD"]}])"));
        auto* list = page->list();
        QVERIFY(testing::laidOut(list));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(1, 0)).center());
        QVERIFY(requested("GET", kQuestions));
        page->close();
        // Waits for the deletion and not just for the closing, so that the answer released next
        // really finds no page.
        QVERIFY(testing::waitFor([&] { return page.isNull(); }));
        QVERIFY(testing::releaseAndRead(*service, *api, "GET", kQuestions));
        QVERIFY(testing::settle());
        QVERIFY(!window->findChild<kwantel::Page*>("supplierQuestionPage"));
    }

    void closedQuestionOrFailureOpensNothing() {
        openPage();
        // An empty list means that the question was answered in the meantime. That is no error,
        // yet there is nothing to open, so the task returns false, as it does for the failed
        // request below.
        service->onJson("GET", kQuestions, Json::array());
        QVERIFY(!testing::runTask(page->openSupplier(0)));
        service->onJson("GET", kQuestions, Json{{"message", "DOWN"}}, 500);
        QVERIFY(!testing::runTask(page->openSupplier(0)));
        QVERIFY(testing::child<QLabel>(page, QStringLiteral("error"))
                    ->text()
                    .startsWith(QStringLiteral("Exception: ")));
        QVERIFY(!window->findChild<kwantel::Page*>("supplierQuestionPage"));
    }

    // The supplier has a name and a count but no key, and without a key no question could be
    // matched. The page gives up before it asks, so the log stays empty.
    void supplierWithoutKeyAsksNothing() {
        page =
            new MissingInvoicesPage(*api, QStringLiteral("7"), parse(R"([{"supplier": "X", "count": 1}])"));
        nav->push(page);
        QVERIFY(!testing::runTask(page->openSupplier(0)));
        QVERIFY(testing::settle());
        QVERIFY(service->requests().isEmpty());
    }
};

// ---- the road against the stand-in ---------------------------------------------------

class ProcessingStandInTest : public QObject {
    Q_OBJECT
    testing::LocalStandIn standIn;
    QString orgId;

    QString root() const { return Api::organizationPath(orgId); }
    // Runs the request to its end before it returns, so the steps of a test follow each other in
    // order. The path is given without the organization part, which root() puts in front.
    Json get(const QString& path) { return testing::runTask(standIn.api->request(root() + path)); }
    Json post(const QString& path, const Json& body) {
        return testing::runTask(standIn.api->request(root() + path, QStringLiteral("POST"), body));
    }

  private Q_SLOTS:
    void init() {
        testing::installFakePlatform();
        kwantel::l10n::appLanguage().set(AppLanguage::en);
        QString error;
        // Started anew for each test, because the tests change its data: decisions are undone and
        // runs are added. The error text is shown when the start fails.
        QVERIFY2(standIn.start(QStringLiteral(KWANTEL_LOCALSERVICE_DATA), kOrigin, &error, 0),
                 qPrintable(error));
        orgId = standIn.ownedOrganization();
        QVERIFY(!orgId.isEmpty());
    }
    void cleanup() {
        standIn.stop();
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
    }

    // The order of the steps counts: one decision is undone first, then the rest of the run, and a
    // new run is made last. Each expected number depends on what the earlier steps left behind.
    void statusRunAndUndo() {
        const Json status = get(QStringLiteral("/autopilot/status"));
        QVERIFY(p::openQuestions(status) > 0);
        QCOMPARE(p::missingSuppliers(status).size(), size_t(2));
        QCOMPARE(p::missingStaff(status), 1);
        // Refers to the status loaded at the start, which later requests do not change. Both undo
        // bodies and the comparison of ids at the end use the run as it was then.
        const Json& run = status["lastRun"];
        QCOMPARE(p::runTime(run["at"]), QStringLiteral("2026-03-02 08:45"));
        // One decision, then the rest of the run (one of which the service refuses).
        Json undone = post(QStringLiteral("/autopilot/undo"), p::undoBody(run, run["items"][0]));
        QCOMPARE(p::undoMessage(undone), QStringLiteral("1 undone."));
        // With no decision given, the body names the whole run. The decision undone just before is
        // not counted again, which leaves one undone and one refused.
        undone = post(QStringLiteral("/autopilot/undo"), p::undoBody(run, nullptr));
        QCOMPARE(p::undoMessage(undone), QStringLiteral("1 undone, 1 failed."));
        const Json ran = post(QStringLiteral("/autopilot"), Json::object());
        QVERIFY(p::runMessage(ran).endsWith(QStringLiteral("questions left.")));
        const Json after = get(QStringLiteral("/autopilot/status"));
        QCOMPARE(kwantel::json::integer(after["documents"], "done"),
                 kwantel::json::integer(after["documents"], "total"));
        // The new run takes the place of the old one as the last run, so its id has to differ from
        // the one that was undone.
        QVERIFY(after["lastRun"]["id"] != run["id"]);
        QVERIFY(!p::runTime(after["lastRun"]["at"]).isEmpty());
    }

    void invitationOutcomes() {
        const Json questions = get(QStringLiteral("/questions"));
        Json details;
        // The last question of this kind is the one kept. If there is none, details stays null and
        // the check on the id below has to catch it.
        for (const Json& q : questions)
            if (q.value("kind", "") == "EMPLOYEE_DETAILS")
                details = q;
        const QString id = p::employeeId(details);
        QVERIFY(!id.isEmpty());
        const QString path =
            QStringLiteral("/staff/employees/") + Api::segment(id) + QStringLiteral("/portal-invite");
        const auto invite = [&](const char* email) {
            return post(path, Json{{"email", email}, {"lang", "nl"}, {"employeeLang", "nl"}});
        };
        Json a = invite("ahmed@example.nl");
        QCOMPARE(a["mailed"], Json(true));
        a = invite("ahmed@example.org");
        QCOMPARE(a["mailed"], Json(false));
        QVERIFY(!kwantel::json::text(a, "link").isEmpty());
        a = invite("ahmed@example.net");
        QCOMPARE(a["mailed"], Json(false));
        // The field has to be absent, not empty: this is the answer that the page shows as an
        // invitation that could not be sent.
        QVERIFY(!a.contains("link"));
    }
};

// The classes have Q_OBJECT inside a source file, so the code that moc makes for them is included
// at the very end, after all of them are defined. A new test class needs its own line here.
KWANTEL_TEST(ProcessingRulesTest)
KWANTEL_TEST(BooksPageTest)
KWANTEL_TEST(BooksBannerTest)
KWANTEL_TEST(HomeBooksCardTest)
KWANTEL_TEST(StaffDetailsTest)
KWANTEL_TEST(MissingInvoicesTest)
KWANTEL_TEST(ProcessingStandInTest)
#include "test_processing.moc"
