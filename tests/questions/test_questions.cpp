// The open questions: the card's hint part, controls and answers per kind,
// the upload that goes before some answers, the page that keeps typed text
// across reloads, the banner's count, and the AI accuracy page; also the
// road against the stand-in.
#include "core/api.h"
#include "core/date_field.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "core/near_list.h"
#include "core/style.h"
#include "questions/ai_autonomy.h"
#include "questions/question_card.h"
#include "questions/question_kinds.h"
#include "questions/questions_page.h"
#include "support/documents.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/invoice_date_edges.h"
#include "support/local_stand_in.h"
#include "support/run_task.h"
#include "support/screens.h"
#include "support/screenshots.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <climits>
#include <map>

using kwantel::Api;
using kwantel::AppLanguage;
using kwantel::Json;
using kwantel::QuestionCard;
namespace q = kwantel::questions;

namespace {

const QString kOrigin = QStringLiteral("http://127.0.0.1:9");
// The paths scripted on the fake service all begin here, and the cards, pages and banners of these
// tests are built for organisation "7". The two must stay equal: a card built for another id would
// ask for paths that no test has scripted.
const QString kRoot = QStringLiteral("/organizations/7");

// Also reads bare values, not just objects and arrays: shareKeepsItsPrecision passes "3333",
// "null" and a quoted "\"2500\"" through it to get a number, a null and a text.
Json parse(const QString& text) {
    return kwantel::json::parse(text.toUtf8());
}

// The visible text without direction isolates.
QString plain(QString s) {
    // U+2066 to U+2068 open an isolate and U+2069 closes it. They have no width, so without this
    // step a comparison could fail between two texts that look the same in the log. The parameter
    // is a copy, so the caller's text stays as it was.
    for (const QChar c : {QChar(0x2066), QChar(0x2067), QChar(0x2068), QChar(0x2069)})
        s.remove(c);
    return s;
}

// Takes the result of findChild as it is: a null pointer (no such child) and a hidden widget both
// give false. isVisible() also asks that every ancestor is shown, so a card in a hidden window
// counts as not shown.
bool shown(const QWidget* w) {
    return w && w->isVisible();
}

// One id is a number and the other a text on purpose: the service may give either, and the answers
// must carry a text in both cases. The rows that pick index 0 expect "71" and those that pick
// index 1 expect "72".
Json partners() {
    return parse(R"([{"id":71,"name":"Sanne"},{"id":"72","name":"Youssef"}])");
}

} // namespace

// The fixture under the card, page and AI accuracy tests. It runs a fake service, an Api that
// talks to it and a window whose navigator has a base page with a column for cards or banners. Qt
// Test finds init() and cleanup() through the meta-object, so the derived classes get them around
// each test and each data row although they are private here. Tests script the service first, then
// build a widget, act on it, wait, and read back what the service received.
class QuestionsTest : public QObject {
    Q_OBJECT
  protected:
    // The three owners depend on each other from the bottom up: widgets in the window use the Api,
    // and the Api talks to the service. They are made in this order and released in the reverse
    // one.
    std::unique_ptr<testing::FakeService> service;
    std::unique_ptr<Api> api;
    std::unique_ptr<QWidget> window;
    // Not owned here: the navigator and the column belong to the window's widget tree. They dangle
    // from cleanup() until the next init() sets them again.
    kwantel::Navigator* nav = nullptr;
    QVBoxLayout* column = nullptr;
    // Counts how often a card made by card() called back after its answer. It stays 0 when the
    // service refuses, which makes it the usual thing to wait on for success and to check after a
    // failure.
    int done = 0;
    // True once the answer path has a script. A test that wants a refusal scripts that itself and
    // sets this flag before it makes a card; otherwise card() would script an accepted answer as
    // well.
    bool answerScripted = false;

    // The service accepts answers (unless a test scripted its own first).
    void scriptOk() {
        // The flag also keeps a test with several cards from scripting the same reply again for
        // each of them.
        if (!answerScripted)
            service->onJson("POST", kRoot + "/questions/answer", {{"ok", true}});
        answerScripted = true;
    }
    // The callback stands in for the page's reload: it only counts. It has to be a coroutine
    // because the card awaits a Task, hence the co_return with nothing to return. Script a refusal
    // before calling this, since the first line may add the accepting script.
    QuestionCard* card(const Json& question) {
        scriptOk();
        auto* c = new QuestionCard(*api, QStringLiteral("7"), question, [this]() -> kwantel::Task<> {
            ++done;
            co_return;
        });
        // The window is already visible when a card comes in, and a child added to a visible
        // parent would otherwise be shown only by a later turn of the event loop. The explicit
        // show() lets a test check visibility on its very next line.
        column->addWidget(c);
        c->show();
        return c;
    }
    // Builds the question from its parts. `extra` is the starting object and carries members
    // outside facts and options, such as "hintable" or "hint"; key, kind, facts and options are
    // written after it and win when both name them. The key is fixed at "k1", which the hint tests
    // expect back in the request.
    QuestionCard* card(const QString& kind, const QString& facts,
                       const QString& options = QStringLiteral("[]"),
                       const QString& extra = QStringLiteral("{}")) {
        Json question = parse(extra);
        question["key"] = "k1";
        question["kind"] = kwantel::json::utf8(kind);
        question["facts"] = parse(facts);
        question["options"] = parse(options);
        return card(question);
    }
    // The body of the last answer, without "key" and "option".
    Json lastAnswer(QString* option = nullptr) {
        // Gives a null value when nothing was sent, and leaves `option` untouched then. Key and
        // option are taken out so that a test can compare the rest for equality: a member too many
        // fails the comparison just as one too few does.
        const auto answers = service->requestsTo("POST", kRoot + "/questions/answer");
        if (answers.isEmpty())
            return nullptr;
        Json body = answers.last().json;
        // Read before the erase below; afterwards the body no longer holds it.
        if (option)
            *option = kwantel::json::text(body, "option");
        body.erase("key");
        body.erase("option");
        return body;
    }

  private Q_SLOTS:
    void init() {
        // Goes first, so that pickers and other platform calls made by the widgets below meet the
        // fakes and open no real dialogs.
        testing::installFakePlatform();
        kwantel::l10n::appLanguage().set(AppLanguage::en);
        service = std::make_unique<testing::FakeService>();
        api = std::make_unique<Api>(service->baseUrl(), kOrigin);
        // The test object lives on through all its tests, so state a test changed has to be put
        // back here; the same holds for `done` below.
        answerScripted = false;
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        nav = new kwantel::Navigator(window.get());
        layout->addWidget(nav);
        // Owned by the window through its parent. The pages find it with Messenger::of(page), and
        // switchingOffAsksNothing reads the last message from it.
        new kwantel::Messenger(window.get());
        // The base page is what the navigator shows at depth 0. A page opened over it makes
        // nav->depth() 1, which the viewer and banner tests wait for.
        auto* base = new QWidget;
        column = new QVBoxLayout(base);
        nav->setBase(base);
        window->resize(700, 900);
        window->show();
        done = 0;
    }
    // The order matters: the cards and pages hold a reference to the Api, so the window goes while
    // the Api is still there, and the Api goes before the service it talks to. The language goes
    // back to Dutch, so that a test which switched it leaves nothing behind.
    void cleanup() {
        window.reset();
        api.reset();
        service.reset();
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
    }
};

// ---- texts and bodies ------------------------------------------------------------

class QuestionRulesTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // These tests call the wording functions directly and need neither window nor service. The
    // language is the one state they share with the rest of the program, so it is set before and
    // put back after each row.
    void init() { kwantel::l10n::appLanguage().set(AppLanguage::en); }
    void cleanup() { kwantel::l10n::appLanguage().set(AppLanguage::nl); }

    // Shares come in basis points, hundredths of a percent, and are shown as a percentage without
    // trailing zeros: 3333 gives "33.33", 1250 gives "12.5" and 5000 gives "50". An absent value
    // reads as "0", and digits in a text count as the number, so "2500" gives "25". The text must
    // keep both decimals, because the card sends it back as the share.
    void shareKeepsItsPrecision_data() {
        QTest::addColumn<QString>("bp");
        QTest::addColumn<QString>("shown");
        QTest::newRow("third") << "3333"
                               << "33.33";
        QTest::newRow("rest") << "3334"
                              << "33.34";
        QTest::newRow("half") << "5000"
                              << "50";
        QTest::newRow("one decimal") << "1250"
                                     << "12.5";
        QTest::newRow("small") << "5"
                               << "0.05";
        QTest::newRow("absent") << "null"
                                << "0";
        QTest::newRow("text") << "\"2500\""
                              << "25";
    }
    void shareKeepsItsPrecision() {
        QFETCH(QString, bp);
        QFETCH(QString, shown);
        QCOMPARE(q::shareText(parse(bp)), shown);
    }

    // The month comes as "YYYY-MM". A month part that cannot be read or does not exist falls back
    // to January and the year is kept, so "2024-xx" and "2024-13" both give "January 2024" rather
    // than an empty text or a crash.
    void monthReadsInTheLanguage_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("text");
        QTest::newRow("en") << int(AppLanguage::en) << "2024-03"
                            << "March 2024";
        QTest::newRow("nl") << int(AppLanguage::nl) << "2024-03"
                            << "maart 2024";
        // The program's one table of month names: the payroll screens name
        // the months the same way.
        QTest::newRow("ar") << int(AppLanguage::ar) << "2024-12"
                            << "كانون الأول 2024";
        QTest::newRow("ar, March") << int(AppLanguage::ar) << "2024-03"
                                   << "آذار 2024";
        QTest::newRow("unreadable") << int(AppLanguage::en) << "2024-xx"
                                    << "January 2024";
        QTest::newRow("month 13") << int(AppLanguage::en) << "2024-13"
                                  << "January 2024";
    }
    void monthReadsInTheLanguage() {
        QFETCH(int, language);
        QFETCH(QString, month);
        QFETCH(QString, text);
        kwantel::l10n::appLanguage().set(AppLanguage(language));
        QCOMPARE(q::monthText(month), text);
    }

    // Codes the program knows have a sentence of their own. For any other code the text is
    // "Exception: " followed by the error's message, so the code itself, here NOPE, is not shown
    // to the user.
    void errorTextNamesKnownCodes_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("shares") << "SHARES_NOT_100"
                                << "The shares must add up to 100%.";
        QTest::newRow("bsn") << "INVALID_BSN"
                             << "This BSN is not valid.";
        QTest::newRow("address") << "INVALID_ADDRESS"
                                 << "Enter the full address.";
        QTest::newRow("adult") << "CONFIRM_ADULT"
                               << "Confirm everyone is 21 or older.";
        QTest::newRow("partner") << "CHOOSE_PARTNER"
                                 << "Choose the partner.";
        QTest::newRow("amount") << "INVALID_AMOUNT"
                                << "Enter an amount such as 1234,56";
        QTest::newRow("other") << "NOPE"
                               << "Exception: Action failed (400)";
    }
    void errorTextNamesKnownCodes() {
        QFETCH(QString, code);
        QFETCH(QString, text);
        // ApiError takes the service's code first and the general message second; errorText
        // chooses between the two.
        QCOMPARE(q::errorText(kwantel::ApiError(code, QStringLiteral("Action failed (400)"))), text);
    }

    // A service may be newer than the program. A kind or option without wording of its own is
    // shown by its code, and its explanation is empty, so that the card still has a title and the
    // hint button a label.
    void unknownKindShowsItsCode() {
        QCOMPARE(q::title(QStringLiteral("NEW_KIND"), Json::object()), QStringLiteral("NEW_KIND"));
        QVERIFY(q::explanation(QStringLiteral("NEW_KIND"), Json::object()).isEmpty());
        QCOMPARE(q::optionLabel(QStringLiteral("YES")), QStringLiteral("YES"));
    }

    // The rows show how facts turn into text. Amounts are in cents and written without thousands
    // separators: 412300 becomes €4123,00 and -2598 becomes -€25,98, with the sign before the euro
    // sign. Check codes are joined with " · ", and one without wording, such as X, stays as it is.
    // A document without a supplier in its reading is named by its file.
    void titlesPutTheFactsIn_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("facts");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("explanation");
        QTest::newRow("wages")
            << "WAGES_NO_PAYROLL"
            << R"({"month":"2024-03"})"
            << "Wages paid without payslip (March 2024)"
            << "No payroll was calculated for this month. The app can make the payslips from "
               "the net amounts paid and book the payments.";
        QTest::newRow("kvk") << "KVK_PARTNERS"
                             << R"({"names":["A","B"],"newNames":["B"]})"
                             << "Partners according to the KVK"
                             << "The KVK extract names: A, B. Not in the books yet: B.";
        QTest::newRow("tax")
            << "PAYROLL_TAX_FILED"
            << R"({"year":"2024","owedCents":412300})"
            << "Were the payroll returns for 2024 filed?"
            << "€4123,00 payroll tax is open and no payment to the Belastingdienst was seen.";
        QTest::newRow("missing") << "MISSING_INVOICES"
                                 << R"({"supplier":"bol.com","lines":[{},{}],"totalCents":-2598})"
                                 << "Invoice missing: bol.com"
                                 << "2 payments, -€25,98 in total. No VAT deduction without an invoice.";
        QTest::newRow("review no checks") << "DOCUMENT_REVIEW"
                                          << R"({"reading":{},"fileName":"scan.jpg","checks":[]})"
                                          << "Check document: scan.jpg"
                                          << "";
        QTest::newRow("review checks")
            << "DOCUMENT_REVIEW"
            << R"({"reading":{"supplier":"Makro"},"checks":["TOTAL_MISMATCH","X"]})"
            << "Check document: Makro"
            << "total does not add up · X";
        QTest::newRow("incoming")
            << "INCOMING"
            << R"({"amountCents":131245,"counterparty":"Takeaway","date":"2025-03-14","description":"Week 10"})"
            << "Received: €1312,45 from Takeaway"
            << "2025-03-14 · Week 10";
    }
    // One payment and more, in Dutch and Arabic words of their own.
    void paymentsAreCounted_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("start");
        QTest::newRow("nl, one") << int(AppLanguage::nl) << 1 << "1 betaling, ";
        QTest::newRow("nl, two") << int(AppLanguage::nl) << 2 << "2 betalingen, ";
        QTest::newRow("ar, one") << int(AppLanguage::ar) << 1 << "دفعة واحدة، ";
        QTest::newRow("ar, two") << int(AppLanguage::ar) << 2 << "دفعتان، ";
        QTest::newRow("ar, three") << int(AppLanguage::ar) << 3 << "3 دفعات، ";
    }
    void paymentsAreCounted() {
        QFETCH(int, language);
        QFETCH(int, lines);
        QFETCH(QString, start);
        kwantel::l10n::appLanguage().set(AppLanguage(language));
        // The count comes from the length of the list alone, which is why its entries can be empty
        // objects. The total stays at 100 cents in every row.
        Json facts{{"supplier", "x"}, {"lines", Json::array()}, {"totalCents", 100}};
        for (int i = 0; i < lines; ++i)
            facts["lines"].push_back(Json::object());
        // Only the start is compared: the count and the separator after it. The sum and the rest
        // of the sentence are the business of titlesPutTheFactsIn.
        QVERIFY2(plain(q::explanation(QStringLiteral("MISSING_INVOICES"), facts)).startsWith(start),
                 qPrintable(q::explanation(QStringLiteral("MISSING_INVOICES"), facts)));
    }

    void titlesPutTheFactsIn() {
        QFETCH(QString, kind);
        QFETCH(QString, facts);
        QFETCH(QString, title);
        QFETCH(QString, explanation);
        // The isolates are stripped from both texts, as the table holds only the characters a
        // reader sees.
        QCOMPARE(plain(q::title(kind, parse(facts))), title);
        QCOMPARE(plain(q::explanation(kind, parse(facts))), explanation);
    }

    // The fill is the decisions made divided by the number needed, cut off at 1: 5 of 20 gives
    // 0.25 and 30 of 20 gives 1. When the number needed is 0, absent or not a number there is
    // nothing to wait for and the bar is full, which also keeps the division away from zero.
    void barIsFullWithoutAThreshold_data() {
        QTest::addColumn<QString>("report");
        QTest::addColumn<int>("decided");
        QTest::addColumn<double>("fill");
        QTest::newRow("quarter") << R"({"minDecisions":20})" << 5 << 0.25;
        QTest::newRow("over") << R"({"minDecisions":20})" << 30 << 1.0;
        QTest::newRow("none yet") << R"({"minDecisions":20})" << 0 << 0.0;
        QTest::newRow("zero needed") << R"({"minDecisions":0})" << 0 << 1.0;
        QTest::newRow("absent") << R"({})" << 3 << 1.0;
        QTest::newRow("text") << R"({"minDecisions":"x"})" << 3 << 1.0;
    }
    void barIsFullWithoutAThreshold() {
        QFETCH(QString, report);
        QFETCH(int, decided);
        QFETCH(double, fill);
        QCOMPARE(q::progress(Json{{"decided", decided}}, parse(report)), fill);
    }

    // The switch works when four things hold together: the feature is available, the user is the
    // owner, no request is under way, and the category is either earned or already on. The last
    // choice matters for "on, not earned": a category that lost its standing must still be one the
    // owner can switch off.
    void switchOnlyForTheOwnerOfAnEarnedCategory_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("owner");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("earned") << R"({"autonomyCandidate":true})" << true << true << false << true;
        QTest::newRow("not earned") << R"({"autonomyCandidate":false})" << true << true << false << false;
        QTest::newRow("on, not earned")
            << R"({"autonomy":{"enabled":true}})" << true << true << false << true;
        QTest::newRow("manager") << R"({"autonomyCandidate":true})" << true << false << false << false;
        QTest::newRow("unavailable") << R"({"autonomyCandidate":true})" << false << true << false << false;
        QTest::newRow("busy") << R"({"autonomyCandidate":true})" << true << true << true << false;
    }
    void switchOnlyForTheOwnerOfAnEarnedCategory() {
        QFETCH(QString, row);
        QFETCH(bool, available);
        QFETCH(bool, owner);
        QFETCH(bool, busy);
        QFETCH(bool, enabled);
        QCOMPARE(q::switchEnabled(parse(row), Json{{"available", available}}, owner, busy), enabled);
    }
};

// ---- the card ----------------------------------------------------------------------

class QuestionCardTest : public QuestionsTest {
    Q_OBJECT
  private Q_SLOTS:
    // The hint part has three states. Without a hint there is a button to ask for one, if the
    // question is hintable; a hint with an option shows that option as advice or as a button that
    // applies it; a hint without an option shows neither of the two. The columns give the expected
    // state of each part, with an empty text for a part that is not there.
    void hintPartFollowsTheOption_data() {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("askButton");
        QTest::addColumn<QString>("advice");
        QTest::addColumn<QString>("apply");
        QTest::newRow("not hintable") << R"({"hintable":false})" << false << ""
                                      << "";
        QTest::newRow("hintable") << R"({"hintable":true})" << true << ""
                                  << "";
        QTest::newRow("no option") << R"({"hint":{"en":"Hm"}})" << false << ""
                                   << "";
        // These options need more than one click: a chosen partner or invoice, a file, or the
        // booking fields. A hint for them is therefore worded as advice and gets no button. The
        // rows hold the bare code; the test turns it into its label.
        for (const char* option :
             {"CREDIT_NOTE", "PARTNER", "PRIVATE", "PARTNER_CAPITAL", "UPLOAD", "RECEIPT", "BOOK"})
            QTest::newRow(option) << QStringLiteral(R"({"hint":{"option":"%1","en":"Hm"}})").arg(option)
                                  << false << QStringLiteral("Advice: ") + QString::fromLatin1(option) << "";
        // Spells out one label in full, so that the advice is also checked against a fixed
        // sentence and not just against optionLabel(), which the rows above use on both sides.
        QTest::newRow("upload label")
            << R"({"hint":{"option":"UPLOAD"}})" << false << "Advice: Ask for the invoice and upload it"
            << "";
        // A code without wording is still something the card can send, so it gets the button with
        // the code as its label. NO_INVOICE below is the worded case.
        QTest::newRow("unknown code") << R"({"hint":{"option":"YES"}})" << false << ""
                                      << "Apply: YES";
        QTest::newRow("no invoice") << R"({"hint":{"option":"NO_INVOICE"}})" << false << ""
                                    << "Apply: Book without invoice";
    }
    void hintPartFollowsTheOption() {
        QFETCH(QString, extra);
        QFETCH(bool, askButton);
        QFETCH(QString, advice);
        QFETCH(QString, apply);
        // The kind is VEHICLE with no options in each row, although most hints name options of
        // other kinds: whether a hint is advice or a button follows from the hint's option alone.
        QuestionCard* c = card(QStringLiteral("VEHICLE"), QStringLiteral("{}"), QStringLiteral("[]"), extra);
        QCOMPARE(shown(c->findChild<QPushButton*>("askHint")), askButton);
        // A missing label reads as an empty text in the comparison below, so one QCOMPARE covers
        // both "not there" and "wrong words". Before that, an expectation whose part after
        // "Advice: " is all upper case is taken for a code and replaced by its label; the "upload
        // label" row contains lower case and is compared as it stands.
        auto* adviceLabel = c->findChild<QLabel*>("hintAdvice");
        // The label of a code given as "Advice: CODE" in the table.
        if (advice.startsWith(QLatin1String("Advice: ")) &&
            !advice.contains(QLatin1Char(' '), Qt::CaseSensitive) == false &&
            advice.mid(8).toUpper() == advice.mid(8))
            advice = QStringLiteral("Advice: ") + q::optionLabel(advice.mid(8));
        QCOMPARE(adviceLabel ? adviceLabel->text() : QString(), advice);
        auto* applyButton = c->findChild<QPushButton*>("applyHint");
        QCOMPARE(applyButton ? applyButton->text() : QString(), apply);
    }

    // Applying a hint sends the same answer as pressing that option's own button, with the cost
    // type of the hint instead of the one chosen in the box. Here the option is NO_INVOICE and the
    // only further member is expenseCode 6300. The confidence "high" is worded as "fairly sure".
    void applyingAHintSendsItsCostType() {
        QuestionCard* c = card(
            QStringLiteral("MISSING_INVOICES"), R"({"supplier":"bol.com"})", R"(["UPLOAD","NO_INVOICE"])",
            R"({"hint":{"option":"NO_INVOICE","expenseCode":"6300","confidence":"high","en":"Office"}})");
        QCOMPARE(c->findChild<QLabel*>("hintConfidence")->text(), QStringLiteral("fairly sure"));
        QCOMPARE(c->findChild<QLabel*>("hintText")->text(), QStringLiteral("Office"));
        QTest::mouseClick(c->findChild<QPushButton*>("applyHint"), Qt::LeftButton);
        // The click only starts the request; the answer arrives through the event loop. Reading
        // the service's record before this wait could find nothing there.
        WAIT_COMPARE(done, 1);
        QString option;
        QCOMPARE(lastAnswer(&option), Json({{"expenseCode", "6300"}}));
        QCOMPARE(option, QStringLiteral("NO_INVOICE"));
        QCOMPARE(service->requestsTo("POST", kRoot + "/questions/answer").last().json.value("key", ""), "k1");
    }

    // The hint request can succeed and still bring no hint. A reply with "limited" and a reply
    // without any known member each have a sentence of their own, and in both cases no box
    // appears.
    void askingForAHint_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("box");
        QTest::newRow("hint") << R"({"hint":{"option":"OTHER","en":"Looks like it"}})"
                              << "" << true;
        QTest::newRow("limited") << R"({"limited":true})"
                                 << "The monthly AI limit is reached." << false;
        QTest::newRow("nothing") << R"({})"
                                 << "An explanation is not available now." << false;
    }
    void askingForAHint() {
        QFETCH(QString, answer);
        QFETCH(QString, error);
        QFETCH(bool, box);
        service->onJson("POST", kRoot + "/questions/hint", parse(answer));
        QuestionCard* c = card(QStringLiteral("VEHICLE"), QStringLiteral("{}"), QStringLiteral("[]"),
                               QStringLiteral(R"({"hintable":true})"));
        QTest::mouseClick(c->findChild<QPushButton*>("askHint"), Qt::LeftButton);
        // Read straight after the click, before the event loop has run: the card marks itself as
        // loading at once, not when the reply comes.
        QVERIFY(c->hintLoading());
        WAIT_VERIFY(!c->hintLoading());
        // The request names the question by its key and nothing else; the facts are not sent
        // along.
        QCOMPARE(service->requestsTo("POST", kRoot + "/questions/hint").last().json, Json({{"key", "k1"}}));
        QCOMPARE(c->error().value_or(QString()), error);
        // A rebuilt part is shown by the next pass of the event loop.
        WAIT_COMPARE(shown(c->findChild<QFrame*>("hintBox")), box);
        // The error label is there from the start and holds an empty text while nothing is wrong,
        // so it can be read without a null check in the row that succeeds.
        QCOMPARE(c->findChild<QLabel*>("cardError")->text(), error);
    }

    // What each answer sends, per kind and option.
    void answersSendTheirMembers_data() {
        // Each row makes a card, carries out the steps, presses one button and gives the exact
        // body expected, apart from key and option. The members are compared as a whole, so a row
        // with "{}" also proves that the card sends nothing extra for that option.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("facts");
        QTest::addColumn<QString>("options");
        // A small language for what the user does before pressing the button. "partner:1" picks
        // the second partner, "expense:6600" picks the entry with that code, "adult" ticks the
        // box, and anything else is a field name and a text around an equals sign: "net1= 21.00 "
        // types into field-net1, blanks included.
        QTest::addColumn<QStringList>(
            "steps"); // "field=value", "partner:i", "invoice:i", "expense:code", "adult"
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("members");
        const QString p = QString::fromStdString(partners().dump());
        // The first field is left as it was filled in and the second is typed with blanks around
        // it. Both shares are sent, keyed by the id as text, with 3333 sent as "33.33" and the
        // blanks gone.
        QTest::newRow("shares")
            << "PARTNER_SHARES"
            << R"({"partners":[{"id":1,"name":"A","shareBp":3333},{"id":"2","name":"B","shareBp":6667}]})"
            << "[]" << QStringList{"share:2= 66.67 "} << "option-SET"
            << "SET"
            << R"({"shares":{"1":"33.33","2":"66.67"}})";
        // An empty field of the employee details is left out of the answer rather than sent as an
        // empty text. Compare "book without vat" below, where the booking fields are sent even
        // when empty.
        QTest::newRow("details, bsn only") << "EMPLOYEE_DETAILS"
                                           << R"({"name":"F","missing":["BSN"]})"
                                           << "[]" << QStringList{} << "option-SAVE"
                                           << "SAVE"
                                           << "{}";
        QTest::newRow("details") << "EMPLOYEE_DETAILS"
                                 << R"({"name":"F","missing":["BSN","ADDRESS"]})"
                                 << "[]" << QStringList{"bsn= 111222333 ", "address=Dorpsstraat 1, Utrecht "}
                                 << "option-SAVE"
                                 << "SAVE"
                                 << R"({"bsn":"111222333","homeAddress":"Dorpsstraat 1, Utrecht"})";
        QTest::newRow("payout no") << "PAYOUT_ACCOUNT"
                                   << "{}"
                                   << "[]" << QStringList{} << "option-NO"
                                   << "NO"
                                   << "{}";
        QTest::newRow("wages") << "WAGES_NO_PAYROLL"
                               << R"({"month":"2025-02"})"
                               << "[]" << QStringList{} << "option-PAYROLL_FROM_PAYMENTS"
                               << "PAYROLL_FROM_PAYMENTS"
                               << "{}";
        QTest::newRow("before start") << "WAGES_BEFORE_START"
                                      << R"({"month":"2024-12"})"
                                      << "[]" << QStringList{} << "option-OWED_AT_START"
                                      << "OWED_AT_START"
                                      << "{}";
        // With new people in the list the box has to be ticked before APPLY can be pressed, and
        // its state goes along. With nobody new there is no box and the member is sent as false;
        // IGNORE sends no member at all.
        QTest::newRow("wage list, new people") << "WAGE_LIST"
                                               << R"({"months":[],"newPeople":["L","A"]})"
                                               << "[]" << QStringList{"adult"} << "option-APPLY"
                                               << "APPLY"
                                               << R"({"allAdult":true})";
        QTest::newRow("wage list, nobody new") << "WAGE_LIST"
                                               << R"({"months":[],"newPeople":[]})"
                                               << "[]" << QStringList{} << "option-APPLY"
                                               << "APPLY"
                                               << R"({"allAdult":false})";
        QTest::newRow("wage list ignored") << "WAGE_LIST"
                                           << R"({"months":[],"newPeople":[]})"
                                           << "[]" << QStringList{} << "option-IGNORE"
                                           << "IGNORE"
                                           << "{}";
        QTest::newRow("kvk") << "KVK_PARTNERS"
                             << R"({"names":[],"newNames":[]})"
                             << "[]" << QStringList{} << "option-ADD"
                             << "ADD"
                             << "{}";
        QTest::newRow("payee employee") << "UNKNOWN_PAYEE"
                                        << R"({"name":"M"})"
                                        << "[]" << QStringList{} << "option-EMPLOYEE"
                                        << "EMPLOYEE"
                                        << "{}";
        QTest::newRow("payee partner")
            << "UNKNOWN_PAYEE" << QStringLiteral(R"({"name":"M","partners":%1})").arg(p) << "[]"
            << QStringList{"partner:1"} << "option-PARTNER"
            << "PARTNER"
            << R"({"partnerId":"72"})";
        QTest::newRow("payee other") << "UNKNOWN_PAYEE"
                                     << R"({"name":"M"})"
                                     << "[]" << QStringList{} << "option-OTHER"
                                     << "OTHER"
                                     << "{}";
        QTest::newRow("vehicle") << "VEHICLE"
                                 << "{}"
                                 << "[]" << QStringList{} << "option-YES"
                                 << "YES"
                                 << "{}";
        QTest::newRow("holiday") << "HOLIDAY_PAYOUT"
                                 << "{}"
                                 << "[]" << QStringList{} << "option-YEARLY"
                                 << "YEARLY"
                                 << "{}";
        QTest::newRow("tax unknown") << "PAYROLL_TAX_FILED"
                                     << R"({"year":"2024"})"
                                     << "[]" << QStringList{} << "option-DONT_KNOW"
                                     << "DONT_KNOW"
                                     << "{}";
        // The amount is sent as it was typed, dot and comma included; just the blanks around it
        // are taken off. Turning it into cents is left to the service.
        QTest::newRow("opening bank") << "OPENING_BANK"
                                      << R"({"firstDate":"2025-01-02"})"
                                      << "[]" << QStringList{"amount= -1.250,50 "} << "option-AMOUNT"
                                      << "AMOUNT"
                                      << R"({"amount":"-1.250,50"})";
        QTest::newRow("partner costs private") << "PARTNER_COSTS"
                                               << R"({"partner":"S"})"
                                               << "[]" << QStringList{} << "option-PRIVATE"
                                               << "PRIVATE"
                                               << "{}";
        // The facts suggest a cost type as the number 6000. The user's choice replaces it, and the
        // answer holds the code as a text.
        QTest::newRow("no invoice") << "MISSING_INVOICES"
                                    << R"({"supplier":"bol.com","expenseCode":6000})"
                                    << "[]" << QStringList{"expense:6600"} << "option-NO_INVOICE"
                                    << "NO_INVOICE"
                                    << R"({"expenseCode":"6600"})";
        // No step touches the cost type here, so the code of the facts must come back unchanged,
        // whatever entries the box offers.
        QTest::newRow("no invoice, unknown cost type kept")
            << "MISSING_INVOICES"
            << R"({"supplier":"bol.com","expenseCode":"6200"})"
            << "[]" << QStringList{} << "option-NO_INVOICE"
            << "NO_INVOICE"
            << R"({"expenseCode":"6200"})";
        QTest::newRow("was private") << "MISSING_INVOICES"
                                     << QStringLiteral(R"({"supplier":"x","partners":%1})").arg(p) << "[]"
                                     << QStringList{"partner:0"} << "option-PRIVATE"
                                     << "PRIVATE"
                                     << R"({"partnerId":"71"})";
        // Shows most rules of a booking at once. The time is cut off the date, rates given as
        // numbers are sent as texts, the typed net amount replaces the 20 of the second line
        // without its blanks, and the lines that were not touched keep their texts exactly, such
        // as "1" and "0.90".
        QTest::newRow("book, three lines")
            << "DOCUMENT_REVIEW"
            << R"({"reading":{"supplier":"Makro","invoiceNumber":"N1","invoiceDate":"2024-03-05T00:00:00",
                   "lines":[{"rate":9,"net":"10.00","vat":"0.90"},{"rate":21,"net":"20","vat":"4.20"},{"rate":0,"net":"1","vat":"0"}]},
                   "expenseCode":"6000","checks":[]})"
            << R"(["BOOK","BOOK_NO_VAT"])" << QStringList{"net1= 21.00 ", "supplier=Makro BV"}
            << "option-BOOK"
            << "BOOK"
            << R"({"supplier":"Makro BV","invoiceNumber":"N1","invoiceDate":"2024-03-05",
                  "lines":[{"rate":"9","net":"10.00","vat":"0.90"},{"rate":"21","net":"21.00","vat":"4.20"},{"rate":"0","net":"1","vat":"0"}],
                  "expenseCode":"6000"})";
        // Fields the reading could not fill are sent as empty texts and the lines as an empty
        // list. An empty invoice date does not stop this answer, while a date that cannot exist
        // does, as bookingDateIsChecked shows.
        QTest::newRow("book without vat")
            << "DOCUMENT_REVIEW"
            << R"({"reading":{"supplier":"S"},"checks":[]})"
            << R"(["BOOK","BOOK_NO_VAT"])" << QStringList{"expense:6400"} << "option-BOOK_NO_VAT"
            << "BOOK_NO_VAT"
            << R"({"supplier":"S","invoiceNumber":"","invoiceDate":"","lines":[],"expenseCode":"6400"})";
        // The box lists the candidate invoices. Choosing the first sends its id as the text "901",
        // although the facts hold a number.
        QTest::newRow("credit note")
            << "DOCUMENT_REVIEW"
            << R"({"reading":{},"checks":[],"candidates":[{"id":901,"invoiceNumber":"F1","date":"2025-02-07","grossCents":24195}]})"
            << R"(["CREDIT_NOTE"])" << QStringList{"invoice:0"} << "option-CREDIT_NOTE"
            << "CREDIT_NOTE"
            << R"({"invoiceId":"901"})";
        QTest::newRow("sale") << "DOCUMENT_REVIEW"
                              << R"({"reading":{},"checks":[]})"
                              << R"(["SALE"])" << QStringList{} << "option-SALE"
                              << "SALE"
                              << "{}";
        // The options name only NOT_PURCHASE, yet DUPLICATE is pressed: the card offers the second
        // button together with the first.
        QTest::newRow("duplicate") << "DOCUMENT_REVIEW"
                                   << R"({"reading":{},"checks":[]})"
                                   << R"(["NOT_PURCHASE"])" << QStringList{} << "option-DUPLICATE"
                                   << "DUPLICATE"
                                   << "{}";
        QTest::newRow("not sales") << "SALES_REVIEW"
                                   << R"({"statement":{"id":5,"state":"NEEDS_REVIEW"}})"
                                   << "[]" << QStringList{} << "option-NOT_SALES"
                                   << "NOT_SALES"
                                   << "{}";
        QTest::newRow("incoming") << "INCOMING"
                                  << R"({"amountCents":100})"
                                  << R"(["CASH_DEPOSIT","VAT_REFUND"])" << QStringList{}
                                  << "option-VAT_REFUND"
                                  << "VAT_REFUND"
                                  << "{}";
        QTest::newRow("partner capital")
            << "INCOMING" << QStringLiteral(R"({"partners":%1})").arg(p) << R"(["OTHER","PARTNER_CAPITAL"])"
            << QStringList{"partner:1"} << "option-PARTNER_CAPITAL"
            << "PARTNER_CAPITAL"
            << R"({"partnerId":"72"})";
    }
    void answersSendTheirMembers() {
        QFETCH(QString, kind);
        QFETCH(QString, facts);
        QFETCH(QString, options);
        QFETCH(QStringList, steps);
        QFETCH(QString, button);
        QFETCH(QString, option);
        QFETCH(QString, members);
        // card() has scripted an accepted answer by now, so each row runs through to the callback
        // that raises `done`.
        QuestionCard* c = card(kind, facts, options);
        for (const QString& step : steps) {
            if (step == QLatin1String("adult")) {
                c->findChild<QCheckBox*>("allAdult")->click();
            } else if (step.startsWith(QLatin1String("partner:")) ||
                       step.startsWith(QLatin1String("invoice:"))) {
                // Both boxes are chosen by index in the same way, so one branch serves them and
                // the first letter of the step tells which box is meant.
                auto* box = c->findChild<QComboBox*>(step.startsWith(QLatin1String("p")) ? "partnerChoice"
                                                                                         : "invoiceChoice");
                QVERIFY(box);
                const int index = step.section(QLatin1Char(':'), 1).toInt();
                box->setCurrentIndex(index);
                // setCurrentIndex() does not emit activated(), which Qt reserves for a choice made
                // by the user. It is sent by hand here so that the card reacts as it does to a
                // real choice; without it the button that waits for the choice could stay off.
                Q_EMIT box->activated(index);
            } else if (step.startsWith(QLatin1String("expense:"))) {
                auto* box = c->findChild<QComboBox*>("expenseCode");
                // Looked up by the code stored with the entry, not by its label, so the test does
                // not depend on the language. A code that is not in the box gives -1 and fails
                // here, not later as a wrong answer.
                const int index = box->findData(step.section(QLatin1Char(':'), 1));
                QVERIFY(index >= 0);
                box->setCurrentIndex(index);
                Q_EMIT box->activated(index);
            } else {
                // The part before the first equals sign names the field and the rest is the text:
                // "share:2= 66.67 " finds field-share:2 and sets " 66.67 ". That step contains a
                // colon too, but starts with none of the prefixes above, so it ends up here.
                auto* edit =
                    c->findChild<QLineEdit*>(QStringLiteral("field-") + step.section(QLatin1Char('='), 0, 0));
                QVERIFY2(edit, qPrintable(step));
                edit->setText(step.section(QLatin1Char('='), 1));
            }
        }
        auto* b = c->findChild<QPushButton*>(button);
        QVERIFY2(b && b->isEnabled(), qPrintable(button));
        b->click();
        // One answer at a time: the buttons are off while it is under way,
        // so a second click sends nothing.
        QVERIFY(!b->isEnabled());
        // click() does nothing on a disabled button. The count of one request at the end shows
        // that this second press had no effect.
        b->click();
        WAIT_COMPARE(done, 1);
        QString sent;
        // Equality of the whole object, not a search for the members expected. This is what makes
        // a stray member in any answer fail the row.
        QCOMPARE(lastAnswer(&sent), parse(members));
        QCOMPARE(sent, option);
        QCOMPARE(service->count("POST", kRoot + "/questions/answer"), 1);
    }

    // Five answers cannot be sent until something is chosen: a partner for three of them, an
    // invoice for the credit note and the age box for the wage list. Each row names the button and
    // the control that must release it.
    void choicesGateTheirButtons_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("facts");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("choice");
        const QString p = QString::fromStdString(partners().dump());
        QTest::newRow("payee") << "UNKNOWN_PAYEE" << QStringLiteral(R"({"partners":%1})").arg(p) << "[]"
                               << "option-PARTNER"
                               << "partnerChoice";
        QTest::newRow("private") << "MISSING_INVOICES" << QStringLiteral(R"({"partners":%1})").arg(p) << "[]"
                                 << "option-PRIVATE"
                                 << "partnerChoice";
        QTest::newRow("capital") << "INCOMING" << QStringLiteral(R"({"partners":%1})").arg(p)
                                 << R"(["PARTNER_CAPITAL"])"
                                 << "option-PARTNER_CAPITAL"
                                 << "partnerChoice";
        QTest::newRow("credit") << "DOCUMENT_REVIEW"
                                << R"({"candidates":[{"id":1}]})"
                                << R"(["CREDIT_NOTE"])"
                                << "option-CREDIT_NOTE"
                                << "invoiceChoice";
        QTest::newRow("adult") << "WAGE_LIST"
                               << R"({"newPeople":["A"]})"
                               << "[]"
                               << "option-APPLY"
                               << "allAdult";
    }
    // The new people of a wage list are spoken of in the number they are.
    void newPeopleFollowTheirCount_data() {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("people");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("box");
        QTest::newRow("en one") << AppLanguage::en << R"(["Noor"])"
                                << "New: Noor. Becomes an on-call employee at the statutory minimum wage."
                                << "This person is 21 or older";
        QTest::newRow("en two")
            << AppLanguage::en << R"(["Noor","Sem"])"
            << "New: Noor, Sem. They become on-call employees at the statutory minimum wage."
            << "Everyone is 21 or older";
        QTest::newRow("nl one") << AppLanguage::nl << R"(["Noor"])"
                                << "Nieuw: Noor. Wordt oproepkracht tegen het wettelijk minimumloon."
                                << "Deze persoon is 21 of ouder";
        QTest::newRow("nl two")
            << AppLanguage::nl << R"(["Noor","Sem"])"
            << "Nieuw: Noor, Sem. Zij worden oproepkrachten tegen het wettelijk minimumloon."
            << "Iedereen is 21 of ouder";
        QTest::newRow("ar one") << AppLanguage::ar << R"(["Noor"])"
                                << "جديد: Noor. سيصبح موظفاً عند الطلب بالحد الأدنى القانوني للأجور."
                                << "هذا الشخص بعمر 21 عاماً أو أكثر";
    }
    // The language is set before the card is made, so the words come from building the card and
    // not from a later switch. The same number of people decides both the sentence and the words
    // beside the box: "This person" for one, "Everyone" for two.
    void newPeopleFollowTheirCount() {
        QFETCH(AppLanguage, language);
        QFETCH(QString, people);
        QFETCH(QString, line);
        QFETCH(QString, box);
        kwantel::l10n::appLanguage().set(language);
        QuestionCard* c = card("WAGE_LIST", QStringLiteral(R"({"months":[],"newPeople":%1})").arg(people));
        QCOMPARE(plain(c->findChild<QLabel*>("newPeople")->text()), line);
        QCOMPARE(c->findChild<QCheckBox*>("allAdult")->text(), box);
    }

    void choicesGateTheirButtons() {
        QFETCH(QString, kind);
        QFETCH(QString, facts);
        QFETCH(QString, options);
        QFETCH(QString, button);
        QFETCH(QString, choice);
        QuestionCard* c = card(kind, facts, options);
        auto* b = c->findChild<QPushButton*>(button);
        QVERIFY(!b->isEnabled());
        // The choice is a box in four rows and a tick in one. Looking for the combo box first and
        // taking the check box when there is none lets one test serve both.
        if (auto* box = c->findChild<QComboBox*>(choice)) {
            // A QComboBox picks its first entry by itself when it is filled. The card has to undo
            // that, because otherwise the first partner or invoice would count as chosen although
            // nobody chose it.
            QCOMPARE(box->currentIndex(), -1);
            box->setCurrentIndex(0);
            Q_EMIT box->activated(0);
        } else {
            c->findChild<QCheckBox*>(choice)->click();
        }
        QVERIFY(b->isEnabled());
    }

    // Each row lists controls that must be visible and controls that must not be. Because shown()
    // accepts a null pointer, "absent" covers a control that was not made as well as one that is
    // hidden.
    void controlsPerKind_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("facts");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // Without BOOK, SALE or CREDIT_NOTE among the options none of the controls that belong to
        // them may appear. The explanation is gone too, since the list of checks is empty and
        // there is nothing to explain.
        QTest::newRow("review, only two options")
            << "DOCUMENT_REVIEW"
            << R"({"reading":{},"checks":[]})"
            << R"(["NOT_PURCHASE","DUPLICATE"])"
            << QStringList{"viewDocument", "option-NOT_PURCHASE", "option-DUPLICATE"}
            << QStringList{"field-supplier", "option-BOOK", "option-SALE", "invoiceChoice",
                           "cardExplanation"};
        QTest::newRow("missing without partners")
            << "MISSING_INVOICES"
            << R"({"supplier":"x"})"
            << "[]" << QStringList{"option-UPLOAD", "expenseCode", "option-NO_INVOICE"}
            << QStringList{"partnerChoice", "option-PRIVATE"};
        QTest::newRow("payee without partners") << "UNKNOWN_PAYEE"
                                                << R"({"partners":[]})"
                                                << "[]" << QStringList{"option-EMPLOYEE", "option-OTHER"}
                                                << QStringList{"partnerChoice", "option-PARTNER"};
        QTest::newRow("tax three answers")
            << "PAYROLL_TAX_FILED"
            << R"({"year":"2024"})"
            << "[]" << QStringList{"option-YES", "option-NO", "option-DONT_KNOW"} << QStringList{};
        QTest::newRow("wage list without new people")
            << "WAGE_LIST"
            << R"({"newPeople":[]})"
            << "[]" << QStringList{"option-APPLY", "option-IGNORE"} << QStringList{"allAdult", "newPeople"};
        // One date field has three names: the whole field, the line edit inside it and the
        // calendar button. Only the birth date is asked for here, so the fields for BSN and
        // address must stay away.
        QTest::newRow("details, birth date")
            << "EMPLOYEE_DETAILS"
            << R"({"missing":["BIRTH_DATE"]})"
            << "[]"
            << QStringList{"date-birthDate", "field-birthDate", "date-birthDateCalendar", "option-SAVE"}
            << QStringList{"field-bsn", "field-address"};
        // Although the options offer YES, a kind the program does not know gets no answer buttons.
        // It shows its title and nothing that could send an answer whose meaning the program
        // cannot know.
        QTest::newRow("unknown kind")
            << "SOMETHING_NEW"
            << "{}"
            << R"(["YES"])" << QStringList{"cardTitle"} << QStringList{"option-YES", "cardExplanation"};
    }
    void controlsPerKind() {
        QFETCH(QString, kind);
        QFETCH(QString, facts);
        QFETCH(QString, options);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        QuestionCard* c = card(kind, facts, options);
        for (const QString& name : present)
            QVERIFY2(shown(c->findChild<QWidget*>(name)), qPrintable(name));
        for (const QString& name : absent)
            QVERIFY2(!shown(c->findChild<QWidget*>(name)), qPrintable(name));
    }

    // The birth date is a date field: typed ("19900402" too) or chosen in
    // the calendar beside it. A date that does not exist or lies outside
    // 1930 to 2011 is refused on the field and nothing is sent.
    void birthDateIsTypedOrRefused_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent"); // empty: refused
        QTest::addColumn<QString>("message");
        QTest::newRow("typed") << "1990-04-02"
                               << "1990-04-02"
                               << "";
        QTest::newRow("compact") << "19900402"
                                 << "1990-04-02"
                                 << "";
        QTest::newRow("no such date") << "2027-13-45"
                                      << ""
                                      << "There is no such date.";
        QTest::newRow("too late") << "2015-06-01"
                                  << ""
                                  << "Choose a date until 2011-12-31.";
        QTest::newRow("not a date") << "april"
                                    << ""
                                    << "Enter a date as YYYY-MM-DD.";
    }
    void birthDateIsTypedOrRefused() {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QFETCH(QString, message);
        QuestionCard* c =
            card(QStringLiteral("EMPLOYEE_DETAILS"), R"({"name":"F","missing":["BIRTH_DATE"]})");
        // Checked before use, because the typing below goes into the line edit inside this field
        // and the messages come from the field itself.
        auto* field = c->findChild<kwantel::DateField*>("date-birthDate");
        QVERIFY(field);
        QTest::keyClicks(field->edit(), typed);
        QTest::mouseClick(c->findChild<QPushButton*>("option-SAVE"), Qt::LeftButton);
        if (sent.isEmpty()) {
            // A refusal sends nothing, so there is no reply to wait for. settle() comes first, so
            // that the count of zero below is taken after the click has been dealt with.
            QVERIFY(testing::settle());
            QCOMPARE(plain(field->message()), message);
            QCOMPARE(field->edit()->text(), typed); // what was typed stays
            QCOMPARE(service->count("POST", kRoot + "/questions/answer"), 0);
            return;
        }
        WAIT_COMPARE(done, 1);
        // The text sent is in the form YYYY-MM-DD whichever way it was typed: "19900402" and
        // "1990-04-02" both give "1990-04-02".
        QCOMPARE(lastAnswer().value("birthDate", Json()), Json(sent.toStdString()));
    }

    // The calendar beside the field (Alt+Down) fills it; a card that goes
    // while the calendar is open closes it.
    void birthDateFromTheCalendar() {
        QuestionCard* c =
            card(QStringLiteral("EMPLOYEE_DETAILS"), R"({"name":"F","missing":["BIRTH_DATE"]})");
        testing::shoot(window.get(), QStringLiteral("question-birth-date"));
        auto* field = c->findChild<kwantel::DateField*>("date-birthDate");
        field->calendarButton()->click();
        // The dialog opens after the click has returned, so it has to be waited for and cannot be
        // looked up at once.
        QDialog* dialog = testing::waitForDialog(QStringLiteral("datePicker"));
        QVERIFY(dialog);
        auto* calendar = dialog->findChild<QCalendarWidget*>();
        // With an empty field the calendar opens at 1 January 1995, inside the allowed years, and
        // not at today, which lies after the last date allowed.
        QCOMPARE(calendar->selectedDate(), QDate(1995, 1, 1));
        calendar->setSelectedDate(QDate(1990, 4, 2));
        dialog->accept();
        // Accepting the dialog passes the date on through the event loop, and the save button must
        // not be pressed before the field holds it.
        WAIT_COMPARE(field->edit()->text(), QStringLiteral("1990-04-02"));
        QTest::mouseClick(c->findChild<QPushButton*>("option-SAVE"), Qt::LeftButton);
        WAIT_COMPARE(service->count("POST", kRoot + "/questions/answer"), 1);
        QCOMPARE(lastAnswer().value("birthDate", Json()), Json("1990-04-02"));

        QuestionCard* other =
            card(QStringLiteral("EMPLOYEE_DETAILS"), R"({"name":"G","missing":["BIRTH_DATE"]})");
        other->findChild<kwantel::DateField*>("date-birthDate")->calendarButton()->click();
        // A QPointer, because the dialog may be destroyed together with the card; it turns null
        // then, and the wait below accepts either that or a dialog that is merely closed.
        QPointer<QDialog> open = testing::waitForDialog(QStringLiteral("datePicker"));
        QVERIFY(open);
        delete other;
        WAIT_VERIFY(!open || !open->isVisible());
        // A modal dialog left behind without its card would keep input from the rest of the
        // window.
        WAIT_VERIFY(!QApplication::activeModalWidget());
    }

    // Every booking field has a visible label: filled in, the fields of a
    // line show only numbers.
    void bookingFieldsHaveVisibleLabels() {
        QuestionCard* c = card(
            QStringLiteral("DOCUMENT_REVIEW"),
            R"({"reading":{"supplier":"Makro","invoiceNumber":"7","invoiceDate":"2024-03-05","lines":[{"rate":9,"net":"112.40","vat":"10.12"},{"rate":21,"net":"1","vat":"0.21"}]},"checks":[]})",
            R"(["BOOK"])");
        // The names follow the lines of the reading: its two lines give the fields with the
        // endings 0 and 1, each with a rate, a net amount and a VAT amount of its own.
        const QList<QPair<QString, QString>> expected{
            {"field-supplier", "Supplier"}, {"field-number", "Number"},  {"field-date", "Date (YYYY-MM-DD)"},
            {"field-rate0", "%"},           {"field-net0", "Excl. VAT"}, {"field-vat0", "VAT"},
            {"field-rate1", "%"},           {"field-net1", "Excl. VAT"}, {"field-vat1", "VAT"}};
        for (const auto& [name, label] : expected) {
            auto* field = c->findChild<QLineEdit*>(name);
            QVERIFY2(field, qPrintable(name));
            // The caption is found through QLabel's buddy, which also makes it the label for
            // screen readers. The buddy may be the line edit or a widget around it: the caption of
            // the date belongs to the whole date field, which contains the line edit.
            QLabel* caption = nullptr;
            for (auto* l : c->findChildren<QLabel*>())
                if (l->buddy() == field || (l->buddy() && l->buddy()->isAncestorOf(field)))
                    caption = l;
            QVERIFY2(caption && shown(caption), qPrintable(name));
            QCOMPARE(caption->text(), label);
        }
        testing::shoot(window.get(), QStringLiteral("question-booking-labels"));
    }

    // The invoice date is a date field too: one that does not exist is
    // refused before anything is sent; one typed without dashes goes as
    // "YYYY-MM-DD".
    void bookingDateIsChecked() {
        // 2024 is a leap year, so 29 February exists and 30 February does not. The reading brings
        // the second, and the test then types the first.
        QuestionCard* c =
            card(QStringLiteral("DOCUMENT_REVIEW"),
                 R"({"reading":{"supplier":"S","invoiceDate":"2024-02-30"},"checks":[]})", R"(["BOOK"])");
        QLineEdit* date = c->findChild<QLineEdit*>("field-date");
        // A date from the reading that does not exist is still shown as it was read, so that the
        // user sees what to correct; the check comes when the answer is sent.
        QCOMPARE(date->text(), QStringLiteral("2024-02-30"));
        QTest::mouseClick(c->findChild<QPushButton*>("option-BOOK"), Qt::LeftButton);
        QVERIFY(testing::settle());
        QCOMPARE(service->count("POST", kRoot + "/questions/answer"), 0);
        QCOMPARE(plain(c->findChild<kwantel::DateField*>("date-date")->message()),
                 QStringLiteral("There is no such date."));
        // keyClicks() types at the cursor and replaces nothing, so the old date has to go first.
        date->clear();
        QTest::keyClicks(date, QStringLiteral("20240229"));
        QTest::mouseClick(c->findChild<QPushButton*>("option-BOOK"), Qt::LeftButton);
        WAIT_COMPARE(done, 1);
        QCOMPARE(lastAnswer().value("invoiceDate", Json()), Json("2024-02-29"));
    }

    // The invoice date lies where an invoice's can: not after today, not
    // more than ten years back. A date outside is refused on its field with
    // its reason and nothing is sent; the edges themselves are sent.
    void bookingDateLiesWhereAnInvoiceDateCan_data() {
        // The limits are worked out from today's date, not written down, so the rows stay right on
        // whatever day the test runs. The same object gives the two refusal texts.
        const testing::InvoiceDateEdges edge;
        const auto iso = &testing::InvoiceDateEdges::iso;
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal"); // empty: sent as typed
        QTest::newRow("the first day of the calendar") << "0001-01-01" << edge.tooEarly();
        QTest::newRow("the last day of the calendar") << "9999-12-31" << edge.tooLate();
        // The pairs lie on either side of each limit. Tomorrow is refused and today is sent; the
        // day before the first is refused and the first day is sent. A comparison that is off by
        // one day fails one of the four.
        QTest::newRow("tomorrow") << iso(edge.today.addDays(1)) << edge.tooLate();
        QTest::newRow("the day before the first") << iso(edge.first.addDays(-1)) << edge.tooEarly();
        QTest::newRow("today") << iso(edge.today) << QString();
        QTest::newRow("the first day") << iso(edge.first) << QString();
    }
    // An empty refusal means the date has to be sent. The reading holds a valid date in 2024 that
    // is replaced by typing, so the outcome depends on the typed date alone.
    void bookingDateLiesWhereAnInvoiceDateCan() {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QuestionCard* c =
            card(QStringLiteral("DOCUMENT_REVIEW"),
                 R"({"reading":{"supplier":"S","invoiceNumber":"7","invoiceDate":"2024-03-05"},"checks":[]})",
                 R"(["BOOK"])");
        QLineEdit* date = c->findChild<QLineEdit*>("field-date");
        date->clear();
        QTest::keyClicks(date, typed);
        QTest::mouseClick(c->findChild<QPushButton*>("option-BOOK"), Qt::LeftButton);
        if (!refusal.isEmpty()) {
            QVERIFY(testing::settle());
            QCOMPARE(service->count("POST", kRoot + "/questions/answer"), 0);
            QCOMPARE(plain(c->findChild<kwantel::DateField*>("date-date")->message()), refusal);
            // The refused text stays in the field, so the user can correct it instead of typing it
            // again.
            QCOMPARE(date->text(), typed);
            return;
        }
        WAIT_COMPARE(done, 1);
        QCOMPARE(lastAnswer().value("invoiceDate", Json()), Json(typed.toStdString()));
        // A date that was sent leaves no message behind on its field.
        QVERIFY(c->findChild<kwantel::DateField*>("date-date")->message().isEmpty());
    }

    // The opening balance: what does not read as an amount is refused on the
    // card before anything is sent; what reads goes as typed. The service's
    // own refusal is worded too, and the keyboard stays on the card.
    void openingBalanceIsReadBeforeSending() {
        // The amount goes through three refusals in turn on the same card, each with a text of its
        // own: no number at all, a number that can be read in two ways, and one finer than a cent.
        // After each the count of answers must still be zero.
        QuestionCard* c = card(QStringLiteral("OPENING_BANK"), R"({"firstDate":"2025-01-02"})");
        QLineEdit* amount = c->findChild<QLineEdit*>("field-amount");
        QTest::keyClicks(amount, QStringLiteral("twaalf"));
        QTest::mouseClick(c->findChild<QPushButton*>("option-AMOUNT"), Qt::LeftButton);
        QVERIFY(testing::settle());
        QCOMPARE(service->count("POST", kRoot + "/questions/answer"), 0);
        QCOMPARE(c->findChild<QLabel*>("amountError")->text(),
                 QStringLiteral("Enter an amount such as 1234,56"));
        QCOMPARE(amount->text(), QStringLiteral("twaalf"));

        amount->clear();
        // "31.000" could mean thirty-one thousand or thirty-one with three decimals. Rather than
        // choose, the card says that it can be read two ways and sends nothing.
        QTest::keyClicks(amount, QStringLiteral("31.000"));
        QTest::mouseClick(c->findChild<QPushButton*>("option-AMOUNT"), Qt::LeftButton);
        QVERIFY(testing::settle());
        QCOMPARE(service->count("POST", kRoot + "/questions/answer"), 0);
        QVERIFY(c->findChild<QLabel*>("amountError")->text().contains(QStringLiteral("two ways")));

        // A balance is whole cents: a fraction of a cent is refused, not sent.
        amount->clear();
        QTest::keyClicks(amount, QStringLiteral("-0,005"));
        QTest::mouseClick(c->findChild<QPushButton*>("option-AMOUNT"), Qt::LeftButton);
        QVERIFY(testing::settle());
        QCOMPARE(service->count("POST", kRoot + "/questions/answer"), 0);
        // The reason stands in amountError, beside the field. What the service itself refuses
        // appears in cardError, as the next test shows.
        QCOMPARE(c->findChild<QLabel*>("amountError")->text(),
                 QStringLiteral("Enter whole cents: at most two digits after the comma."));
    }

    void refusedAmountIsWordedAndKeepsTheKeyboard() {
        // Scripted before the card is made, with the flag below set, since card() would otherwise
        // script an accepted answer too.
        service->onJson("POST", kRoot + "/questions/answer", {{"message", "INVALID_AMOUNT"}}, 400);
        answerScripted = true;
        window->activateWindow();
        // Without an active window QApplication::focusWidget() gives null, and the check on the
        // focus at the end would say nothing about the card.
        QVERIFY(QTest::qWaitForWindowActive(window.get(), testing::waitBudget()));
        QuestionCard* c = card(QStringLiteral("OPENING_BANK"), R"({"firstDate":"2025-01-02"})");
        // A second card stands below so that the focus has somewhere wrong to go. Qt passes the
        // focus on when the focused widget is disabled, and the save button is disabled while its
        // answer is under way.
        QuestionCard* next = card(QStringLiteral("PARTNER_COSTS"), R"({"partner":"S"})");
        QLineEdit* amount = c->findChild<QLineEdit*>("field-amount");
        QTest::keyClicks(amount, QStringLiteral("1.234,56"));
        auto* save = c->findChild<QPushButton*>("option-AMOUNT");
        save->setFocus();
        // Pressed with the space bar and not the mouse, because the matter here is a user who
        // works by keyboard and must be able to go on from the same place.
        QTest::keyClick(save, Qt::Key_Space);
        WAIT_VERIFY(c->error().has_value());
        // The error can be set while the card is still finishing. The buttons and the focus are
        // read only after it is no longer busy.
        WAIT_VERIFY(!c->busy());
        QCOMPARE(lastAnswer().value("amount", Json()), Json("1.234,56"));
        QCOMPARE(c->findChild<QLabel*>("cardError")->text(),
                 QStringLiteral("Enter an amount such as 1234,56"));
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        QVERIFY2(!next->isAncestorOf(focused), qPrintable(focused->objectName()));
        // Back on the very button that was pressed, so that the user can press it again after
        // correcting the amount.
        QCOMPARE(focused, static_cast<QWidget*>(save));
    }

    // A picture that cannot be used (not PNG or JPEG, too large) says so on
    // the card; nothing is sent.
    void unusablePhotoSaysSo() {
        // The fake picker fails the next photo with this text instead of giving an image.
        testing::picker().imageFailures.append(QStringLiteral("Choose a PNG or JPEG image"));
        QuestionCard* c = card(QStringLiteral("PARTNER_COSTS"), R"({"partner":"S"})");
        QTest::mouseClick(c->findChild<QPushButton*>("option-RECEIPT"), Qt::LeftButton);
        QDialog* sheet = nullptr;
        // The pointer is assigned within the condition, so each try looks for the sheet again
        // until it exists and is visible.
        WAIT_VERIFY((sheet = window->findChild<QDialog*>("photoOrFile")) && sheet->isVisible());
        sheet->findChild<QPushButton*>("takePhoto")->click();
        WAIT_COMPARE(c->findChild<QLabel*>("cardError")->text(),
                     QStringLiteral("Exception: Choose a PNG or JPEG image"));
        QCOMPARE(service->count("POST", kRoot + "/smart-upload"), 0);
        QCOMPARE(service->count("POST", kRoot + "/questions/answer"), 0);
        // The card must be ready for another try; a card that stayed busy after the failure would
        // keep its buttons off.
        QVERIFY(!c->busy());
    }

    // The document under review opens in the viewer, named by its supplier.
    void reviewOpensTheDocument() {
        service->on("GET", kRoot + "/documents/d1",
                    httpkit::Response::bytes(testing::twoPagePdf(), "application/pdf"));
        // The three raw strings are joined by the compiler into one JSON text. The reading has a
        // supplier besides the file name, so that the title below shows which of the two is used.
        QuestionCard* c = card(QStringLiteral("DOCUMENT_REVIEW"),
                               R"({"documentId":"d1","mime":"application/pdf","fileName":"f.pdf",)"
                               R"("reading":{"supplier":"Bakkerij Noord"},"checks":[]})",
                               R"(["NOT_PURCHASE"])");
        c->findChild<QPushButton*>("viewDocument")->click();
        // Depth 1 is one page over the base: the viewer has opened and nothing else has.
        WAIT_COMPARE(nav->depth(), 1);
        QCOMPARE(nav->top()->objectName(), QStringLiteral("documentViewer"));
        QCOMPARE(qobject_cast<kwantel::Page*>(nav->top())->title(), QStringLiteral("Bakkerij Noord"));
        WAIT_COMPARE(service->count("GET", kRoot + "/documents/d1"), 1);
    }

    // Only the first option of the service's list is filled, so the order of the list decides
    // which answer stands out. The partner box appears because PARTNER_CAPITAL is among the
    // options, wherever it stands.
    void incomingFillsOnlyTheFirstOption() {
        const Json p = partners();
        QuestionCard* c =
            card(QStringLiteral("INCOMING"), QString::fromStdString(Json{{"partners", p}}.dump()),
                 R"(["CASH_DEPOSIT","OTHER","PARTNER_CAPITAL"])");
        QCOMPARE(c->findChild<QPushButton*>("option-CASH_DEPOSIT")->property("role").toString(),
                 QStringLiteral("primary"));
        QCOMPARE(c->findChild<QPushButton*>("option-CASH_DEPOSIT")->text(), QStringLiteral("Cash deposited"));
        QCOMPARE(c->findChild<QPushButton*>("option-OTHER")->property("role").toString(),
                 QStringLiteral("outlined"));
        QVERIFY(shown(c->findChild<QComboBox*>("partnerChoice")));
        QCOMPARE(c->findChild<QPushButton*>("option-PARTNER_CAPITAL")->text(),
                 QStringLiteral("Partner capital"));

        // The same question with PARTNER_CAPITAL in front. Its button is made together with the
        // partner box, and its being first must keep the others outlined: the filled look does not
        // move on to the next option.
        QuestionCard* first =
            card(QStringLiteral("INCOMING"), QString::fromStdString(Json{{"partners", p}}.dump()),
                 R"(["PARTNER_CAPITAL","OTHER"])");
        for (QPushButton* b : first->findChildren<QPushButton*>())
            if (b->objectName().startsWith(QLatin1String("option-")) &&
                b->objectName() != QLatin1String("option-PARTNER_CAPITAL"))
                QCOMPARE(b->property("role").toString(), QStringLiteral("outlined"));
    }

    void fieldsStartWithTheReading() {
        QuestionCard* c = card(
            QStringLiteral("DOCUMENT_REVIEW"),
            R"({"reading":{"supplier":"Makro","invoiceNumber":"7","invoiceDate":"2024-03-05T00:00:00","lines":[{"rate":9,"net":"1.00","vat":"0.09"}]},"checks":[]})",
            R"(["BOOK"])");
        // The time part of the reading is cut off. The field and the answer both use the plain
        // date.
        QCOMPARE(c->findChild<QLineEdit*>("field-date")->text(), QStringLiteral("2024-03-05"));
        QCOMPARE(c->findChild<QLineEdit*>("field-rate0")->text(), QStringLiteral("9"));
        // One line in the reading gives one row of fields, numbered from 0, so there is no second
        // net field.
        QVERIFY(!c->findChild<QLineEdit*>("field-net1"));
        QuestionCard* shares =
            card(QStringLiteral("PARTNER_SHARES"),
                 R"({"partners":[{"id":1,"name":"A","shareBp":3333},{"id":2,"name":"B"}]})");
        // The fields are named by the partner's id. 3333 is shown as 33.33, and a partner without
        // a share starts at 0 and not with an empty field.
        QCOMPARE(shares->findChild<QLineEdit*>("field-share:1")->text(), QStringLiteral("33.33"));
        QCOMPARE(shares->findChild<QLineEdit*>("field-share:2")->text(), QStringLiteral("0"));
    }

    void elevenLinesShowEightAndTheRest() {
        Json lines = Json::array();
        // The day is i % 9 + 1, which keeps it to one digit after the fixed zero: the tenth line,
        // i = 9, has day 01 again. The amounts run from -100 to -1100 cents.
        for (int i = 0; i < 11; ++i)
            lines.push_back(Json{{"date", "2025-01-0" + std::to_string(i % 9 + 1)},
                                 {"counterparty", "bol"},
                                 {"amountCents", -100 * (i + 1)}});
        lines[0]["name"] = "Named";
        QuestionCard* c =
            card(QStringLiteral("MISSING_INVOICES"), QString::fromStdString(Json{{"lines", lines}}.dump()));
        const auto rows = c->findChildren<QLabel*>("paymentLine");
        // Of the eleven lines eight are written out, and the rest is given as a number: 11 - 8 =
        // "+ 3".
        QCOMPARE(rows.size(), 8);
        // A line with a name is shown by that name; one without is shown by its counterparty, as
        // in the second row.
        QCOMPARE(plain(rows.first()->text()), QStringLiteral("2025-01-01 · Named"));
        QCOMPARE(plain(rows.at(1)->text()), QStringLiteral("2025-01-02 · bol"));
        QCOMPARE(plain(c->findChildren<QLabel*>("paymentAmount").first()->text()), QStringLiteral("-€1,00"));
        QCOMPARE(c->findChild<QLabel*>("moreLines")->text(), QStringLiteral("+ 3"));
    }

    // A code with wording of its own gives its sentence whatever the status. LOCKED has none, so
    // the user sees the general message with the status in it and not the code.
    void failuresStandUnderTheCard_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("bsn") << 400 << R"({"message":"INVALID_BSN"})"
                             << "This BSN is not valid.";
        QTest::newRow("other code") << 409 << R"({"message":"LOCKED"})"
                                    << "Exception: Action failed (409)";
    }
    void failuresStandUnderTheCard() {
        QFETCH(int, status);
        QFETCH(QString, answer);
        QFETCH(QString, shown);
        service->onJson("POST", kRoot + "/questions/answer", parse(answer), status);
        answerScripted = true;
        QuestionCard* c = card(QStringLiteral("EMPLOYEE_DETAILS"), R"({"missing":["BSN"]})");
        QTest::mouseClick(c->findChild<QPushButton*>("option-SAVE"), Qt::LeftButton);
        WAIT_VERIFY(!c->busy());
        QCOMPARE(c->error().value_or(QString()), shown);
        QCOMPARE(c->findChild<QLabel*>("cardError")->text(), shown);
        // The callback, and with it the reload of the page, is for accepted answers only. The
        // button is on again below, so the user can correct the field and retry.
        QCOMPARE(done, 0);
        QVERIFY(c->findChild<QPushButton*>("option-SAVE")->isEnabled());
    }

    void aFailingReloadIsShownAlthoughTheAnswerWasStored() {
        scriptOk();
        // Made by hand and not with card(), because this test needs a callback that fails and not
        // one that counts.
        auto* c = new QuestionCard(*api, QStringLiteral("7"),
                                   Json{{"key", "k"}, {"kind", "VEHICLE"}, {"facts", Json::object()}},
                                   []() -> kwantel::Task<> {
                                       // The co_return after the throw is not reached, but it is
                                       // needed: it makes the lambda a coroutine. Without it the
                                       // exception would leave the call itself instead of coming
                                       // out where the card awaits the task.
                                       throw kwantel::Failure(QStringLiteral("reload failed"));
                                       co_return;
                                   });
        column->addWidget(c);
        window->show();
        QTest::mouseClick(c->findChild<QPushButton*>("option-YES"), Qt::LeftButton);
        WAIT_VERIFY(!c->busy());
        // The answer was stored once and only the reload after it failed. The card shows that
        // failure, so the user knows that the list is out of date.
        QCOMPARE(service->count("POST", kRoot + "/questions/answer"), 1);
        QCOMPARE(c->error().value_or(QString()), QStringLiteral("Exception: reload failed"));
    }

    // The upload goes first, as multipart without the JSON content type;
    // then the answer, without further members.
    void uploadFirstThenAnswer() {
        service->onJson("POST", kRoot + "/smart-upload", {{"route", "INVOICE"}});
        QuestionCard* c = card(QStringLiteral("PARTNER_COSTS"), R"({"partner":"S","amountCents":8950})");
        const QByteArray pdf = "%PDF-1.4 receipt";
        // Calls the step behind the file sheet directly, which leaves picking a file out of the
        // test; uploadThroughTheSheet covers the way through the sheet. True means that both the
        // upload and the answer went well.
        QVERIFY(testing::runTask(
            c->uploadBytesThen(QStringLiteral("RECEIPT"), pdf, QStringLiteral("bon: maart.pdf"))));
        // The order of the log is the point: the service must have the file before it is told that
        // the question is answered with it.
        QCOMPARE(service->log(),
                 QStringList({"POST " + kRoot + "/smart-upload", "POST " + kRoot + "/questions/answer"}));
        const testing::Recorded upload = service->requestsTo("POST", kRoot + "/smart-upload").first();
        QVERIFY(upload.header("content-type").startsWith("multipart/form-data"));
        QVERIFY(!upload.header("content-type").contains("json"));
        // The form has the file as its only part, with no key or option beside it; those go with
        // the answer that follows.
        QCOMPARE(upload.parts.size(), 1);
        const httpkit::Part* file = upload.part("file");
        QVERIFY(file);
        QCOMPARE(file->body, pdf);
        QCOMPARE(QString::fromUtf8(file->fileName), QStringLiteral("bon_ maart.pdf")); // the safe name
        QCOMPARE(file->contentType, QByteArray("application/octet-stream"));
        QCOMPARE(upload.header("x-kwantel-client"), QByteArray("macos"));
        QString option;
        QCOMPARE(lastAnswer(&option), Json::object());
        QCOMPARE(option, QStringLiteral("RECEIPT"));
        QCOMPARE(done, 1);
    }

    // A refusal that brings a message shows that message. One without shows the HTTP status, 413
    // in the first row, so that the user does not get an empty error.
    void refusedUploadSendsNoAnswer_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("no message") << 413 << QByteArray("{}") << "Exception: 413";
        QTest::newRow("message") << 400 << QByteArray(R"({"message":"UNSUPPORTED_FILE"})")
                                 << "Exception: UNSUPPORTED_FILE";
    }
    void refusedUploadSendsNoAnswer() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        service->on("POST", kRoot + "/smart-upload", httpkit::Response::json(body, status));
        QuestionCard* c = card(QStringLiteral("MISSING_INVOICES"), R"({"supplier":"x"})");
        // False tells the caller that it stopped. The answer must not follow, or the question
        // would count as answered without its file.
        QVERIFY(!testing::runTask(
            c->uploadBytesThen(QStringLiteral("UPLOAD"), "%PDF-1.4", QStringLiteral("f.pdf"))));
        QCOMPARE(c->error().value_or(QString()), error);
        QCOMPARE(service->count("POST", kRoot + "/questions/answer"), 0);
        QVERIFY(!c->busy());
    }

    void uploadThroughTheSheet() {
        service->onJson("POST", kRoot + "/smart-upload", {{"route", "INVOICE"}});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("factuur.pdf"));
        {
            // The inner block closes the file before it is offered to the picker. Until then the
            // bytes could still be in the buffer, and the upload would read a shorter file.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("%PDF-1.4 invoice");
        }
        // The size given is that of the text written above, 16 bytes.
        testing::picker().files.append(
            kwantel::platform::PickedFile{path, QStringLiteral("factuur.pdf"), 16});
        QuestionCard* c = card(QStringLiteral("MISSING_INVOICES"), R"({"supplier":"x"})");
        QTest::mouseClick(c->findChild<QPushButton*>("option-UPLOAD"), Qt::LeftButton);
        QDialog* sheet = nullptr;
        WAIT_VERIFY((sheet = window->findChild<QDialog*>("photoOrFile")) && sheet->isVisible());
        sheet->findChild<QPushButton*>("chooseFile")->click();
        // Covers the whole road: choosing the file, the upload, the answer and the callback. By
        // the time it is 1 both requests are on record.
        WAIT_COMPARE(done, 1);
        QCOMPARE(service->requestsTo("POST", kRoot + "/smart-upload").first().part("file")->fileName,
                 QByteArray("factuur.pdf"));
        QString option;
        QCOMPARE(lastAnswer(&option), Json::object());
        QCOMPARE(option, QStringLiteral("UPLOAD"));
    }

    void dismissingTheSheetSendsNothing() {
        QuestionCard* c = card(QStringLiteral("PARTNER_COSTS"), R"({"partner":"S"})");
        QTest::mouseClick(c->findChild<QPushButton*>("option-RECEIPT"), Qt::LeftButton);
        QDialog* sheet = nullptr;
        WAIT_VERIFY((sheet = window->findChild<QDialog*>("photoOrFile")) && sheet->isVisible());
        // Closing the sheet is not an error: nothing is sent and the card is free again, as the
        // checks below show.
        sheet->reject();
        WAIT_VERIFY(!sheet || !sheet->isVisible());
        QVERIFY(testing::answered(*api));
        QCOMPARE(service->count("POST", kRoot + "/smart-upload"), 0);
        QCOMPARE(service->count("POST", kRoot + "/questions/answer"), 0);
        QVERIFY(!c->busy());
    }
};

// ---- the page and the banner ---------------------------------------------------------

class QuestionsPageTest : public QuestionsTest {
    Q_OBJECT
    static Json three() {
        // Question "a" belongs to the books, "r" is a request and "b" names no group. The page
        // makes cards for "a" and "b", so a question without a group is listed; the banner counts
        // all three.
        return parse(R"([
          {"key":"a","kind":"VEHICLE","group":"BOOKS","facts":{}},
          {"key":"r","kind":"MISSING_INVOICES","group":"REQUEST","facts":{"supplier":"KPN"}},
          {"key":"b","kind":"OPENING_BANK","facts":{"firstDate":"2025-01-02"}}])");
    }

  private Q_SLOTS:
    // The banner counts requests and the page does not list them, so the same reply gives 3 in one
    // place and 2 in the other.
    void requestsAreCountedNotListed() {
        service->onJson("GET", kRoot + "/questions", three());
        auto* banner = new kwantel::QuestionsBanner(*api, QStringLiteral("7"), [] {});
        column->addWidget(banner);
        WAIT_COMPARE(banner->count(), 3);
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->findChild<QLabel*>("bannerTitle")->text(),
                 QStringLiteral("3 questions about your books"));

        auto* page = new kwantel::QuestionsPage(*api, QStringLiteral("7"));
        nav->show(page);
        WAIT_COMPARE(page->cards().size(), 2);
        QCOMPARE(page->cards().first()->question().value("key", ""), "a");
        QVERIFY(!page->findChild<QLabel*>("noQuestions")->isVisible());
    }

    // The second row is the case where the two differ: one open request keeps the banner visible
    // with a count of 1, while the page has no card to show and says that no question is open.
    void nothingOpen_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("count");
        QTest::newRow("empty") << "[]" << 0;
        QTest::newRow("only requests") << R"([{"key":"r","group":"REQUEST","kind":"X","facts":{}}])" << 1;
    }
    void nothingOpen() {
        QFETCH(QString, answer);
        QFETCH(int, count);
        service->onJson("GET", kRoot + "/questions", parse(answer));
        auto* banner = new kwantel::QuestionsBanner(*api, QStringLiteral("7"), [] {});
        column->addWidget(banner);
        QVERIFY(testing::answered(*api));
        QCOMPARE(banner->count(), count);
        // A banner with nothing to count hides itself and does not show a zero.
        QCOMPARE(banner->isVisible(), count > 0);
        auto* page = new kwantel::QuestionsPage(*api, QStringLiteral("7"));
        nav->show(page);
        WAIT_VERIFY(page->findChild<QLabel*>("noQuestions")->isVisible());
        QCOMPARE(page->findChild<QLabel*>("noQuestions")->text(), QStringLiteral("No open questions."));
        QVERIFY(page->cards().isEmpty());
    }

    void oneQuestionKeepsTheWording() {
        service->onJson("GET", kRoot + "/questions", parse(R"([{"key":"a","kind":"VEHICLE","facts":{}}])"));
        auto* banner = new kwantel::QuestionsBanner(*api, QStringLiteral("7"), [] {});
        column->addWidget(banner);
        WAIT_COMPARE(banner->count(), 1);
        QCOMPARE(banner->findChild<QLabel*>("bannerTitle")->text(),
                 QStringLiteral("1 questions about your books"));
        // The Dutch and Arabic words count one as one.
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
        // Read straight after the switch, without a wait or a new request: the banner words its
        // title again from the count it already has.
        QCOMPARE(banner->findChild<QLabel*>("bannerTitle")->text(), QStringLiteral("1 vraag over uw boeken"));
        kwantel::l10n::appLanguage().set(AppLanguage::ar);
        QCOMPARE(banner->findChild<QLabel*>("bannerTitle")->text(), QStringLiteral("سؤال واحد حول دفاترك"));
        kwantel::l10n::appLanguage().set(AppLanguage::en);
    }

    void bannerOpensThePageAndReloadsAfter() {
        service->onJson("GET", kRoot + "/questions", three());
        int changed = 0;
        auto* banner = new kwantel::QuestionsBanner(*api, QStringLiteral("7"), [&changed] { ++changed; });
        column->addWidget(banner);
        window->show();
        WAIT_COMPARE(banner->count(), 3);
        // The list becomes empty before the page opens. The page therefore shows no questions,
        // while the banner still holds its old count of 3 until it loads again.
        service->onJson("GET", kRoot + "/questions", parse("[]"));
        // The banner is opened by the Return key here, so it must take keys as a button does and
        // not only the mouse.
        QTest::keyClick(banner, Qt::Key_Return);
        WAIT_COMPARE(nav->depth(), 1);
        auto* page = qobject_cast<kwantel::QuestionsPage*>(nav->top());
        QVERIFY(page);
        WAIT_VERIFY(page->findChild<QLabel*>("noQuestions")->isVisible());
        // Opening the page changes nothing for the owner of the banner; the callback comes after
        // the page is closed.
        QCOMPARE(changed, 0);
        page->close();
        WAIT_COMPARE(changed, 1);
        // Read without a further wait, so the banner has to finish its own reload before it calls
        // back. The owner can then rely on the new count.
        QCOMPARE(banner->count(), 0);
        QVERIFY(!banner->isVisible());
    }

    // A long list: only the cards near the view are made, in the service's
    // order, top to bottom, and the keyboard meets them in that order.
    // Scrolling makes the cards that come near and lets go of those far
    // away, but a card that holds typed text stays, with its text. A reload
    // that drops one question and brings a new one keeps the cards that stay.
    void longListMakesTheCardsNearTheView() {
        // Far more cards than a window 900 high can show, so that the list really has to leave
        // most of them out.
        constexpr int kCount = 120;
        Json all = Json::array();
        for (int i = 0; i < kCount; ++i)
            all.push_back(Json{{"key", "q" + std::to_string(i)},
                               {"kind", i == 1 ? "OPENING_BANK" : "VEHICLE"},
                               {"facts", Json::object()}});
        service->onJson("GET", kRoot + "/questions", all);
        auto* page = new kwantel::QuestionsPage(*api, QStringLiteral("7"));
        nav->show(page);
        // placing() tells that the page is still making or moving cards. Positions and the list of
        // cards are only meaningful once it is false.
        WAIT_VERIFY(!page->cards().isEmpty() && !page->placing());
        const auto keys = [page] {
            QStringList out;
            for (QuestionCard* c : page->cards())
                out << QString::fromStdString(c->question().value("key", ""));
            return out;
        };
        // Holds `all` by reference. When the list is replaced further down, `all` is given the new
        // one, and from then on the same check measures against the new order.
        const auto inOrder = [&] {
            // The cards made follow the service's order, top to bottom, and
            // the keyboard meets them in that order.
            const QStringList made = keys();
            int last = -1;
            for (const QString& key : made) {
                const int at =
                    int(std::find_if(all.begin(), all.end(),
                                     [&](const Json& q) { return q["key"] == key.toStdString(); }) -
                        all.begin());
                // The positions must rise strictly but may skip: questions between two made cards
                // can be without a card, as happens when the typed card stays at the top while the
                // view is at the end.
                if (at <= last)
                    return false;
                last = at;
            }
            int lastTop = INT_MIN;
            for (QuestionCard* c : page->cards()) {
                // Mapped to the list, because cards need not share one direct parent and their own
                // y() would then not be comparable.
                const int top = c->mapTo(page->list(), QPoint()).y();
                if (top <= lastTop || !c->isVisible())
                    return false;
                lastTop = top;
            }
            // Tab from the first card's first control meets the cards' controls
            // card by card, in the list's order.
            QList<QuestionCard*> met;
            QWidget* w = page->cards().first()->findChild<QPushButton*>();
            // The focus chain is a ring, so it has no end to stop at. The limit on the steps ends
            // the walk if it never leaves the cards.
            for (int steps = 0; w && steps < 100000; ++steps, w = w->nextInFocusChain()) {
                if (!(w->focusPolicy() & Qt::TabFocus))
                    continue;
                QuestionCard* in = nullptr;
                for (QuestionCard* c : page->cards())
                    if (c->isAncestorOf(w))
                        in = c;
                if (!in)
                    break; // past the list
                // A card has several controls in a row; it is noted once for each time the walk
                // enters it. A card that is left and entered again would appear twice and fail the
                // comparison.
                if (met.isEmpty() || met.last() != in)
                    met.append(in);
            }
            // Equal lists mean that each card made was met, once, in the order of the list.
            return met == page->cards();
        };
        // The first cards, not all of them.
        QVERIFY(keys().size() < kCount);
        QCOMPARE(keys().first(), QStringLiteral("q0"));
        QVERIFY(inOrder());

        // QPointers turn null when their card is deleted, which is how the test can tell a card
        // that was let go from one that is merely out of sight.
        QPointer<QuestionCard> typed = page->card(QStringLiteral("q1"));
        QPointer<QuestionCard> untouched = page->card(QStringLiteral("q2"));
        QVERIFY(typed && untouched);
        typed->findChild<QLineEdit*>("field-amount")->setText(QStringLiteral("1234,56"));
        // To the end of the list: its last card comes, the untouched card
        // goes, the typed one stays.
        QScrollBar* bar = page->findChild<QScrollArea*>(QStringLiteral("pageScroll"))->verticalScrollBar();
        // The bar is moved on every try, not once: its maximum can change while cards are made, so
        // a single jump might stop short of the last card.
        WAIT_VERIFY((bar->setValue(bar->maximum()), page->card(QStringLiteral("q119")) && !page->placing()));
        // The card of q2 held nothing typed and is far from the view, so it is deleted. q1 is just
        // as far away and must outlive it because of its text.
        WAIT_VERIFY(!untouched);
        QVERIFY(typed);
        QCOMPARE(typed->findChild<QLineEdit*>("field-amount")->text(), QStringLiteral("1234,56"));
        QVERIFY(keys().size() < kCount);
        QVERIFY(inOrder());
        testing::shoot(window.get(), QStringLiteral("questions-long-list-end"));
        // Back at the top, the card of q2 is there again.
        bar->setValue(0);
        // A new card has been made for q2 from the question the page still holds; the old object
        // is gone for good.
        WAIT_VERIFY(page->card(QStringLiteral("q2")) && !page->placing());
        QVERIFY(inOrder());

        Json next = all;
        // Without q0 the entry at index i is q(i+1). The new question goes in at index 60, so it
        // stands after q60 and before q61, far below the view.
        next.erase(next.begin());
        next.insert(next.begin() + 60, Json{{"key", "new"}, {"kind", "VEHICLE"}, {"facts", Json::object()}});
        all = next;
        service->onJson("GET", kRoot + "/questions", next);
        QVERIFY(testing::runTask(page->reload()));
        WAIT_VERIFY(!page->card(QStringLiteral("q0")) && !page->placing());
        // Compares the object and not just the key: the card was kept, not made again with its
        // text copied over.
        QCOMPARE(page->card(QStringLiteral("q1")), typed.data());
        QCOMPARE(typed->findChild<QLineEdit*>("field-amount")->text(), QStringLiteral("1234,56"));
        QCOMPARE(keys().first(), QStringLiteral("q1"));
        // A card far down is made when asked for, in its place.
        QuestionCard* added = page->reveal(QStringLiteral("new"));
        // The card is returned at once, while its place may still have to be worked out; hence the
        // wait for placing() before the order is checked.
        QVERIFY(added);
        WAIT_VERIFY(!page->placing());
        QCOMPARE(page->card(QStringLiteral("new")), added);
        QVERIFY(inOrder());
    }

    // Answering one card reloads the list; the other card stays the same
    // card, with what was typed in it.
    void reloadKeepsTypedTextInOtherCards() {
        scriptOk();
        service->onJson("GET", kRoot + "/questions", three());
        auto* page = new kwantel::QuestionsPage(*api, QStringLiteral("7"));
        nav->show(page);
        WAIT_COMPARE(page->cards().size(), 2);
        // Kept as a plain pointer on purpose: at the end the page's only card must be this very
        // object.
        QuestionCard* bank = page->card(QStringLiteral("b"));
        QLineEdit* amount = bank->findChild<QLineEdit*>("field-amount");
        amount->setText(QStringLiteral("1234,56"));
        // The service answers the reload without the answered question.
        service->onJson("GET", kRoot + "/questions",
                        parse(R"([{"key":"b","kind":"OPENING_BANK","facts":{"firstDate":"2025-01-02"}}])"));
        // The vehicle card deletes itself from the page in the middle of its own answer, so it is
        // watched through a QPointer.
        QPointer<QuestionCard> vehicle = page->card(QStringLiteral("a"));
        QTest::mouseClick(vehicle->findChild<QPushButton*>("option-NO"), Qt::LeftButton);
        WAIT_COMPARE(page->cards().size(), 1);
        WAIT_VERIFY(!vehicle);
        QCOMPARE(page->cards().first(), bank);
        QCOMPARE(bank->findChild<QLineEdit*>("field-amount")->text(), QStringLiteral("1234,56"));
        // One request for opening the page and one for the reload. A second reload after the same
        // answer would show here as a third.
        QCOMPARE(service->count("GET", kRoot + "/questions"), 2);
    }

    // A language switch words every card again at once: right after the
    // switch, before any other event, each card shows its title and answer
    // buttons in the new language, laid out inside the card.
    void languageSwitchRewordsTheCardsAtOnce() {
        service->onJson("GET", kRoot + "/questions", three());
        auto* page = new kwantel::QuestionsPage(*api, QStringLiteral("7"));
        nav->show(page);
        WAIT_COMPARE(page->cards().size(), 2);
        WAIT_VERIFY(page->card(QStringLiteral("a"))->findChild<QLabel*>("cardTitle")->isVisible());
        // Kept for the last check of the test, which makes sure that the two languages differ;
        // otherwise an unchanged title would pass as a new one.
        const QString english = page->card(QStringLiteral("a"))->findChild<QLabel*>("cardTitle")->text();
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
        for (QuestionCard* c : page->cards()) {
            auto* title = c->findChild<QLabel*>("cardTitle");
            QVERIFY(title);
            QVERIFY2(title->isVisible(), qPrintable(c->kind()));
            // The expected title is worked out after the switch, so it is in Dutch already.
            QCOMPARE(title->text(), q::title(c->kind(), c->facts()));
            QVERIFY(title->width() > 0 && title->height() > 0);
            // The far corner of the title lies inside the card. A title that was worded again but
            // not yet laid out could have no size or stick out.
            QVERIFY(c->rect().contains(title->mapTo(c, title->rect().bottomRight())));
        }
        QCOMPARE(page->card(QStringLiteral("a"))->findChild<QLabel*>("cardTitle")->text(),
                 q::title(QStringLiteral("VEHICLE"), Json::object()));
        auto* yes = page->card(QStringLiteral("a"))->findChild<QPushButton*>("option-YES");
        QVERIFY(yes && yes->isVisible());
        QCOMPARE(yes->text(), QStringLiteral("Ja"));
        QVERIFY(english != q::title(QStringLiteral("VEHICLE"), Json::object()));
    }

    void failedReloadKeepsTheList() {
        scriptOk();
        service->onJson("GET", kRoot + "/questions", three());
        auto* page = new kwantel::QuestionsPage(*api, QStringLiteral("7"));
        nav->show(page);
        WAIT_COMPARE(page->cards().size(), 2);
        // Only the reload fails: the answer itself is still accepted through scriptOk(). The page
        // must then keep what it had.
        service->onJson("GET", kRoot + "/questions", {{"message", "DOWN"}}, 503);
        QTest::mouseClick(page->card(QStringLiteral("a"))->findChild<QPushButton*>("option-YES"),
                          Qt::LeftButton);
        WAIT_VERIFY(!page->errorText().isEmpty());
        QCOMPARE(page->errorText(), QStringLiteral("Exception: Action failed (503)"));
        // Both cards stay, the answered one too, since the page has no newer list to tell it
        // otherwise. An empty page would wrongly say that nothing is open.
        QCOMPARE(page->cards().size(), 2);
        QVERIFY(!page->findChild<QLabel*>("noQuestions")->isVisible());
    }

    void onlyTheNewestReloadApplies() {
        // The first load answers, the reload after it never does (held), the
        // newest answers.
        service->onJson("GET", kRoot + "/questions", three());
        service->on("GET", kRoot + "/questions", testing::FakeService::silence());
        service->onJson("GET", kRoot + "/questions", parse(R"([{"key":"new","kind":"VEHICLE","facts":{}}])"));
        auto* page = new kwantel::QuestionsPage(*api, QStringLiteral("7"));
        nav->show(page);
        WAIT_COMPARE(page->cards().size(), 2);
        bool older = true;
        // The page and the result are parameters and not captures. A coroutine copies its
        // parameters into its frame, while captures live in the lambda object, so this load may
        // stay suspended without depending on it.
        auto held = [](kwantel::QuestionsPage* p, bool* out) -> kwantel::Task<> {
            *out = co_await p->reload();
        };
        held(page, &older);
        // The second request has to reach the service before the third is made, so that the silent
        // reply goes to the older load and the last reply to the newest.
        WAIT_COMPARE(service->count("GET", kRoot + "/questions"), 2);
        QVERIFY(testing::runTask(page->reload()));
        QCOMPARE(page->cards().size(), 1);
        // The newest list applies although an older load is still open, and the page does not wait
        // for that load.
        QCOMPARE(page->cards().first()->question().value("key", ""), "new");
    }
};

// ---- AI accuracy -------------------------------------------------------------------

class AiAutonomyTest : public QuestionsTest {
    Q_OBJECT
    static Json report() {
        // The rows cover four cases: earned, not enough decisions yet, no decision at all, and a
        // category that occurs a second time with another basis. The row without decisions is the
        // one the page leaves out.
        return parse(R"({"minDecisions":20,"maxErrorPercent":5,"available":true,"rows":[
          {"category":"FOOD","basis":"SUPPLIER_HISTORY","decided":30,"acceptedPercent":97,"autonomyCandidate":true},
          {"category":"RENT_ENERGY","basis":"SUPPLIER_HISTORY","decided":5,"autonomyCandidate":false},
          {"category":"OTHER_EXPENSE","basis":"NEW","decided":0},
          {"category":"FOOD","basis":"NEW","decided":12,"acceptedPercent":92}]})");
    }
    // The page takes the whole organisation, not just its id, because the role decides whether the
    // switches can be used.
    kwantel::AiAutonomyPage* open(const char* role = "OWNER") {
        auto* page = new kwantel::AiAutonomyPage(*api, Json{{"id", 7}, {"role", role}});
        nav->show(page);
        window->show();
        return page;
    }

  private Q_SLOTS:
    void rowsAndBars() {
        service->onJson("GET", kRoot + "/ai-accuracy", report());
        auto* page = open();
        WAIT_VERIFY(page->report().has_value());
        const auto headings = page->findChildren<QLabel*>("rowHeading");
        QStringList texts;
        for (QLabel* l : headings)
            texts << l->text();
        // Three headings for four rows: OTHER_EXPENSE has no decision yet and does not appear. The
        // others keep the order of the report.
        QCOMPARE(texts,
                 QStringList({"Purchases and stock · known suppliers", "Rent and energy · known suppliers",
                              "Purchases and stock · new suppliers"}));
        const auto figures = page->findChildren<QLabel*>("rowFigures");
        // A type without a share yet says so, rather than "-%".
        QCOMPARE(plain(figures.at(1)->text()), QStringLiteral("5 decisions · no score yet"));
        QCOMPARE(page->findChild<QLabel*>("autonomyState-RENT_ENERGY")->text(),
                 QStringLiteral("Not earned yet"));
        QCOMPARE(page->findChild<QLabel*>("autonomyState-FOOD")->text(), QStringLiteral("Earned"));
        // A switch that cannot be used looks off: the program's palette greys
        // what is disabled.
        const QPalette palette = kwantel::stylePalette(QPalette());
        QVERIFY(palette.color(QPalette::Disabled, QPalette::WindowText) !=
                palette.color(QPalette::Active, QPalette::WindowText));
        QVERIFY(palette.color(QPalette::Disabled, QPalette::Text) !=
                palette.color(QPalette::Active, QPalette::Text));
        QCOMPARE(plain(figures.at(2)->text()), QStringLiteral("12 decisions · 92% right first time"));
        const auto bars = page->findChildren<QProgressBar*>("rowProgress");
        // The bars run to 1000. FOOD has 30 decisions where 20 are needed and is full; RENT_ENERGY
        // has 5 of 20, a quarter, which is 250.
        QCOMPARE(bars.at(0)->value(), 1000);
        QCOMPARE(bars.at(1)->value(), 250);
        QVERIFY(page->findChild<QCheckBox*>("autonomy-FOOD")->isEnabled());
        QVERIFY(!page->findChild<QCheckBox*>("autonomy-RENT_ENERGY")->isEnabled());
        QVERIFY(!page->findChild<QLabel*>("unavailable"));
    }

    // The intro counts the decisions in the language's forms and writes the
    // share of errors as every percentage is written.
    void introCountsTheDecisions_data() {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("intro");
        QTest::newRow("en one")
            << AppLanguage::en << R"({"minDecisions":1,"maxErrorPercent":2.5,"rows":[]})"
            << "Every proposal you confirm, edit or reject counts. After 1 decision with at "
               "most 2,5% errors a type may post automatically.";
        QTest::newRow("en many")
            << AppLanguage::en << R"({"minDecisions":20,"maxErrorPercent":5,"rows":[]})"
            << "Every proposal you confirm, edit or reject counts. After 20 decisions with "
               "at most 5% errors a type may post automatically.";
        QTest::newRow("nl one")
            << AppLanguage::nl << R"({"minDecisions":1,"maxErrorPercent":5,"rows":[]})"
            << "Elk voorstel dat u bevestigt, aanpast of afwijst telt mee. Na 1 beslissing "
               "met hoogstens 5% fouten mag een soort automatisch boeken.";
        QTest::newRow("ar two") << AppLanguage::ar << R"({"minDecisions":2,"maxErrorPercent":5,"rows":[]})"
                                << "كل اقتراح تؤكده أو تعدّله أو ترفضه يُحتسب. بعد قرارين بأخطاء لا تتجاوز 5% "
                                   "يمكن لنوع ما أن يُسجَّل تلقائياً.";
    }
    void introCountsTheDecisions() {
        QFETCH(AppLanguage, language);
        QFETCH(QString, report);
        QFETCH(QString, intro);
        // Set before the page is opened, so the intro is built in that language. The numbers come
        // from the report: 1, 2 and 20 decisions bring out the one, the dual and the general form,
        // and 2.5 is written as "2,5%" in English too.
        kwantel::l10n::appLanguage().set(language);
        service->onJson("GET", kRoot + "/ai-accuracy", parse(report));
        auto* page = open();
        WAIT_VERIFY(page->findChild<QLabel*>("intro"));
        QCOMPARE(plain(page->findChild<QLabel*>("intro")->text()), intro);
    }

    void noRowsSaysSo() {
        // The report has no "available" member, and the page takes that as not available. The
        // intro is shown all the same, even with no rows below it.
        service->onJson("GET", kRoot + "/ai-accuracy", parse(R"({"minDecisions":0,"rows":[]})"));
        auto* page = open();
        WAIT_VERIFY(page->findChild<QLabel*>("noRows"));
        QVERIFY(page->findChild<QLabel*>("intro"));
        QVERIFY(page->findChild<QLabel*>("unavailable"));
    }

    void notOwnerSeesEveryThingDisabled() {
        service->onJson("GET", kRoot + "/ai-accuracy", report());
        // The same report as for the owner, with FOOD earned, so the role is the one reason left
        // for the switch to be off.
        auto* page = open("MANAGER");
        WAIT_VERIFY(page->findChild<QCheckBox*>("autonomy-FOOD"));
        QVERIFY(!page->findChild<QCheckBox*>("autonomy-FOOD")->isEnabled());
    }

    // Switching on lets the program post by itself, so it is asked first. The test goes through
    // the dialog twice: cancelled, nothing is sent and the switch goes back; confirmed, one
    // request is sent and the report is loaded again.
    void switchingOnAsksFirst() {
        service->onJson("GET", kRoot + "/ai-accuracy", report());
        service->onJson("POST", kRoot + "/ai-autonomy", {{"ok", true}});
        auto* page = open();
        WAIT_VERIFY(page->findChild<QCheckBox*>("autonomy-FOOD"));
        page->findChild<QCheckBox*>("autonomy-FOOD")->click();
        QDialog* dialog = nullptr;
        WAIT_VERIFY((dialog = window->findChild<QDialog*>("confirmAutonomy")) && dialog->isVisible());
        dialog->reject(); // Cancel sends nothing
        QVERIFY(testing::answered(*api));
        QCOMPARE(service->count("POST", kRoot + "/ai-autonomy"), 0);
        // The click had already moved the tick, so the page has to put it back after the cancel.
        QVERIFY(!page->findChild<QCheckBox*>("autonomy-FOOD")->isChecked());

        page->findChild<QCheckBox*>("autonomy-FOOD")->click();
        WAIT_VERIFY((dialog = window->findChild<QDialog*>("confirmAutonomy")) && dialog->isVisible());
        QPushButton* on = nullptr;
        // The button is found by its English label, which holds because the fixture sets English.
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == QLatin1String("Switch on"))
                on = b;
        QVERIFY(on);
        on->click();
        WAIT_COMPARE(service->count("POST", kRoot + "/ai-autonomy"), 1);
        QCOMPARE(service->requestsTo("POST", kRoot + "/ai-autonomy").first().json,
                 Json({{"category", "FOOD"}, {"enabled", true}}));
        // The second load brings the state from the service; the page does not rely on its own
        // tick.
        WAIT_COMPARE(service->count("GET", kRoot + "/ai-accuracy"), 2);
    }

    void switchingOffAsksNothing() {
        Json r = report();
        // The first row is FOOD, which is then on from the start, so the click below switches it
        // off.
        r["rows"][0]["autonomy"] = Json{{"enabled", true}};
        service->onJson("GET", kRoot + "/ai-accuracy", r);
        service->onJson("POST", kRoot + "/ai-autonomy", {{"message", "NOPE"}}, 409);
        auto* page = open();
        WAIT_VERIFY(page->findChild<QCheckBox*>("autonomy-FOOD"));
        QVERIFY(page->findChild<QCheckBox*>("autonomy-FOOD")->isChecked());
        page->findChild<QCheckBox*>("autonomy-FOOD")->click();
        // Sent straight away with no dialog in between: switching off only takes a permission
        // back.
        WAIT_COMPARE(service->count("POST", kRoot + "/ai-autonomy"), 1);
        QCOMPARE(service->requestsTo("POST", kRoot + "/ai-autonomy").first().json,
                 Json({{"category", "FOOD"}, {"enabled", false}}));
        // The request was refused with 409. Only when the page is free again has it settled which
        // state the switch shows.
        WAIT_VERIFY(!page->busy());
        // Refused: the switch keeps the last report's state, the snack bar says why.
        QVERIFY(page->findChild<QCheckBox*>("autonomy-FOOD")->isChecked());
        QCOMPARE(kwantel::Messenger::of(page)->lastText(), QStringLiteral("Exception: Action failed (409)"));
    }

    // A first load that fails leaves the page without a report to fall back on, so the failure is
    // shown in the page itself and not in the snack bar.
    void failedFirstLoadShowsTheFailure() {
        service->onJson("GET", kRoot + "/ai-accuracy", {{"message", "DOWN"}}, 500);
        auto* page = open();
        WAIT_VERIFY(page->findChild<QLabel*>("loadError"));
        QCOMPARE(page->findChild<QLabel*>("loadError")->text(),
                 QStringLiteral("Exception: Action failed (500)"));
    }
};

// ---- against the stand-in ------------------------------------------------------------

class QuestionsStandInTest : public QObject {
    Q_OBJECT
    testing::LocalStandIn standIn;
    // Set by signIn() and read by root(). It is empty until a sign-in has found an organisation,
    // so no path may be built before that.
    QString orgId;

    QString root() const { return Api::organizationPath(orgId); }
    // Asks the service again on each call. Tests call it after an answer to see the new state; a
    // list kept from before would still hold the answered question.
    Json questions() { return testing::runTask(standIn.api->request(root() + QStringLiteral("/questions"))); }
    // Gives a null value when no question has this kind. The tests use that both ways: is_object()
    // before they answer and is_null() after it.
    Json find(const Json& list, const char* kind) {
        for (const Json& q : list)
            if (q.value("kind", "") == kind)
                return q;
        return nullptr;
    }
    // A refused answer comes out as an ApiError, which wrongSharesAreRefused catches. In the other
    // tests it would end the test as a failure.
    Json answer(const Json& body) {
        return testing::runTask(
            standIn.api->request(root() + QStringLiteral("/questions/answer"), QStringLiteral("POST"), body));
    }

    // Signs in as `email` and takes the first organisation it owns of
    // `legalForm` (any when empty).
    bool signIn(const char* email, const char* legalForm = "") {
        standIn.stop();
        QString error;
        if (!standIn.start(QStringLiteral(KWANTEL_LOCALSERVICE_DATA), kOrigin, &error, 0, email)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        // Cleared first, so that a sign-in that finds nothing returns false and does not go on
        // with the organisation of the one before.
        orgId.clear();
        const Json orgs = testing::runTask(standIn.api->request(QStringLiteral("/organizations")));
        for (const Json& o : orgs)
            if (o.value("role", "") == "OWNER" &&
                (!*legalForm || kwantel::json::text(o, "legal_form") == QLatin1String(legalForm))) {
                orgId = kwantel::json::display(o.at("id"));
                break;
            }
        return !orgId.isEmpty();
    }
    // The partnership of the demo, whose questions ask about its partners.
    bool partnership() { return signIn("multi@kwantel.test", "VOF"); }

  private Q_SLOTS:
    void init() {
        testing::installFakePlatform();
        kwantel::l10n::appLanguage().set(AppLanguage::en);
        // A sole trader's organisation is the starting point; tests about partners call
        // partnership() first, which replaces it.
        QVERIFY(signIn("owner@kwantel.test"));
    }
    void cleanup() {
        standIn.stop();
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
    }

    // Every kind is asked somewhere in the demo: the partners' kinds of a
    // partnership, the rest of the sole trader too.
    void everyKindIsOpen() {
        // The kinds of both businesses are gathered in one list. The check that a sole trader has
        // no partner questions has to come before the second sign-in adds those of the
        // partnership.
        const Json list = questions();
        QStringList kinds;
        for (const Json& q : list)
            kinds << kwantel::json::text(q, "kind");
        QVERIFY(q::listed(list).size() < list.size()); // some are requests
        const QStringList partnerKinds{"PARTNER_SHARES", "KVK_PARTNERS", "PARTNER_COSTS"};
        for (const QString& kind : partnerKinds)
            QVERIFY2(!kinds.contains(kind), qPrintable(kind)); // a sole trader has no partners
        QVERIFY(partnership());
        for (const Json& q : questions())
            kinds << kwantel::json::text(q, "kind");
        // kindCodes() is the program's own list, so a kind added there fails here until one of the
        // two businesses asks it.
        for (const QString& kind : q::kindCodes())
            QVERIFY2(kinds.contains(kind), qPrintable(kind));
    }

    // The partnership is asked about its own partners, as its partners page
    // lists them.
    void partnersAreTheBusinessPartners() {
        QVERIFY(partnership());
        const Json page = testing::runTask(standIn.api->request(root() + "/partners"));
        QStringList onPage;
        for (const Json& p : kwantel::json::list(page, "partners"))
            onPage << kwantel::json::text(p, "full_name");
        QVERIFY(!onPage.isEmpty());
        const Json shares = find(questions(), "PARTNER_SHARES");
        QStringList asked;
        for (const Json& p : kwantel::json::list(shares["facts"], "partners"))
            asked << kwantel::json::text(p, "name");
        // Compares names and order: the question and the partners page must list the same people
        // in the same way.
        QCOMPARE(asked, onPage);
    }

    // Shares saved as shown are accepted.
    void profitSharesRoundTrip() {
        // Nothing is typed. The shares are turned into text for the fields and sent back as they
        // stand, so the texts must still add up to 100 after the conversion.
        QVERIFY(partnership());
        const Json shares = find(questions(), "PARTNER_SHARES");
        QVERIFY(shares.is_object());
        // Lives on the stack and owns the card through its layout, so both are gone when the test
        // returns.
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        int done = 0;
        auto* c = new QuestionCard(*standIn.api, orgId, shares, [&done]() -> kwantel::Task<> {
            ++done;
            co_return;
        });
        layout->addWidget(c);
        window.show();
        QTest::mouseClick(c->findChild<QPushButton*>("option-SET"), Qt::LeftButton);
        WAIT_VERIFY(!c->busy());
        QCOMPARE(c->error().value_or(QString()), QString());
        QCOMPARE(done, 1);
        // The service itself no longer asks, which says more than the card having called back.
        QVERIFY(find(questions(), "PARTNER_SHARES").is_null());
    }

    // Answers about the partners change the partners page: the shares
    // saved, and the partner the register names added.
    void partnerAnswersShowOnThePartnersPage() {
        QVERIFY(partnership());
        const Json shares = find(questions(), "PARTNER_SHARES");
        const Json asked = shares["facts"]["partners"];
        QCOMPARE(asked.size(), size_t(2));
        Json body{{"key", shares["key"]}, {"option", "SET"}, {"shares", Json::object()}};
        // The shares are keyed by the partner's id as text, like the answer the card sends. "70"
        // is a percentage and comes back from the partners page as 7000 basis points.
        body["shares"][kwantel::json::display(asked[0].at("id")).toStdString()] = "70";
        body["shares"][kwantel::json::display(asked[1].at("id")).toStdString()] = "30";
        answer(body);
        // Loads the page anew on each call, so the same lambda shows the state before and after an
        // answer. The name serves as key, and a partner without a share would appear as -1.
        const auto page = [this] {
            std::map<std::string, std::int64_t> byName;
            const Json answer = testing::runTask(standIn.api->request(root() + QStringLiteral("/partners")));
            for (const Json& p : answer.at("partners"))
                byName[p.value("full_name", std::string())] = p.value("share_bp", std::int64_t(-1));
            return byName;
        };
        QCOMPARE(page()[asked[0].value("name", std::string())], std::int64_t(7000));
        QCOMPARE(page()[asked[1].value("name", std::string())], std::int64_t(3000));

        const Json kvk = find(questions(), "KVK_PARTNERS");
        const std::string added = kvk["facts"]["newNames"][0].get<std::string>();
        // The register names someone the books do not have yet; without this check the answer
        // below might change nothing and still look right. The new partner starts with a share of
        // 0.
        QVERIFY(!page().count(added));
        answer(Json{{"key", kvk["key"]}, {"option", "ADD"}});
        QCOMPARE(page()[added], std::int64_t(0));
    }

    // The wage list's net amounts read in the program's money form.
    void wageListWritesAmountsInTheMoneyForm() {
        const Json list = find(questions(), "WAGE_LIST");
        QVERIFY(list.is_object());
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* c = new QuestionCard(*standIn.api, orgId, list, []() -> kwantel::Task<> { co_return; });
        layout->addWidget(c);
        window.show();
        // The euro sign, a space, dots between groups of three digits and two digits after the
        // comma: "€ 1.234,56 net" fits, "€1234,56 net" does not.
        const QRegularExpression money(QStringLiteral("^€ [0-9]{1,3}(\\.[0-9]{3})*,[0-9]{2} net$"));
        int amounts = 0;
        for (QLabel* value : c->findChildren<QLabel*>("wageValue")) {
            const QString shown = plain(value->text());
            // Not each value in the list is an amount, so labels without a euro sign in front are
            // passed over. The count at the end makes sure that at least one was checked.
            if (!shown.startsWith(QStringLiteral("€")))
                continue;
            ++amounts;
            QVERIFY2(money.match(shown).hasMatch(), qPrintable(shown));
        }
        QVERIFY(amounts > 0);
    }

    void wrongSharesAreRefused() {
        QVERIFY(partnership());
        const Json shares = find(questions(), "PARTNER_SHARES");
        Json body{{"key", shares["key"]}, {"option", "SET"}, {"shares", Json::object()}};
        // Each partner gets 33. With two partners that makes 66 and not 100.
        for (const Json& p : kwantel::json::list(shares["facts"], "partners"))
            body["shares"][kwantel::json::display(p.at("id")).toStdString()] = "33";
        try {
            answer(body);
            // Reached only when the service accepted the shares; the refusal expected here jumps
            // to the catch.
            QFAIL("accepted");
        } catch (const kwantel::ApiError& e) {
            QCOMPARE(e.code(), QStringLiteral("SHARES_NOT_100"));
        }
    }

    void uploadFirstAnswerRemovesTheQuestion() {
        QVERIFY(partnership());
        const Json costs = find(questions(), "PARTNER_COSTS");
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // The callback does nothing, so the card reloads nothing by itself and the check at the
        // end asks the service directly.
        auto* c = new QuestionCard(*standIn.api, orgId, costs, []() -> kwantel::Task<> { co_return; });
        layout->addWidget(c);
        window.show();
        QVERIFY(testing::runTask(c->uploadBytesThen(
            QStringLiteral("RECEIPT"), QByteArray("%PDF-1.4\n%%EOF\n"), QStringLiteral("bon.pdf"))));
        QVERIFY(find(questions(), "PARTNER_COSTS").is_null());
    }

    void partlyAnsweredDetailsAskForTheRest() {
        const Json details = find(questions(), "EMPLOYEE_DETAILS");
        // Only the BSN is given. 111222333 passes the eleven test of such numbers: 9 + 8 + 7 + 12
        // + 10 + 8 + 9 + 6 - 3 = 66, a multiple of 11.
        answer(Json{{"key", details["key"]}, {"option", "SAVE"}, {"bsn", "111222333"}});
        const Json after = find(questions(), "EMPLOYEE_DETAILS");
        // The question stays open and asks just for what is left, in this order. An answer in
        // parts therefore loses nothing that was already given.
        QCOMPARE(after["facts"]["missing"], Json({"BIRTH_DATE", "ADDRESS"}));
    }

    void autonomyEarnedOnly() {
        const QString path = root() + QStringLiteral("/ai-autonomy");
        testing::runTask(standIn.api->request(path, QStringLiteral("POST"),
                                              Json{{"category", "FOOD"}, {"enabled", true}}));
        try {
            // RENT_ENERGY is not earned. The switch on the page is off in that case, and this
            // shows that the service refuses it as well when the request is made without the page.
            testing::runTask(standIn.api->request(path, QStringLiteral("POST"),
                                                  Json{{"category", "RENT_ENERGY"}, {"enabled", true}}));
            QFAIL("accepted");
        } catch (const kwantel::ApiError& e) {
            QCOMPARE(e.code(), QStringLiteral("NOT_EARNED"));
        }
        const Json report = testing::runTask(standIn.api->request(root() + QStringLiteral("/ai-accuracy")));
        // The report is loaded after both requests: the accepted one shows in its first row, and
        // the refused one has not undone it.
        QCOMPARE(report["rows"][0]["autonomy"]["enabled"], Json(true));
    }
};

// QuestionsTest is not in this list, since it is only the fixture and has no tests of its own. The
// classes with Q_OBJECT are defined in a source file and not a header, so the moc output has to be
// included after them.
KWANTEL_TEST(QuestionRulesTest)
KWANTEL_TEST(QuestionCardTest)
KWANTEL_TEST(QuestionsPageTest)
KWANTEL_TEST(AiAutonomyTest)
KWANTEL_TEST(QuestionsStandInTest)
#include "test_questions.moc"
