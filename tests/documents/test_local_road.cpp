// The chat against the local stand-in service, run in-process with its seed
// data: a photo becomes a posted booking, and the stand-in's rules for the
// booking (one invoice per document, the revision, the idempotency key).
#include "core/api.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "documents/chat.h"
#include "documents/chat_list.h"
#include "documents/documents_support.h"
#include "documents/invoice_review.h"
#include "state.h"
#include "support/local_stand_in.h"
#include "support/run_task.h"
#include "support/test_main.h"

#include <QComboBox>
#include <QLabel>
#include <QToolButton>

using namespace kwantel;
using namespace doctest;
using testing::runTask;

namespace {
const QString kOrigin = QStringLiteral("http://127.0.0.1:8787");

// Turns the outcome of a call into a string, so that a refusal can be checked with one QCOMPARE.
// An ApiError gives its code, another standard exception its what() text, and a call that returns
// gives "<no failure>", so a wrong outcome shows up in the comparison itself. The ApiError handler
// stands first because handlers are tried in order.
QString codeOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ApiError& e) {
        return e.code();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no failure>");
}
} // namespace

class LocalRoadTest : public QObject {
    Q_OBJECT
    testing::LocalStandIn local;
    // state and api are borrowed from local: init() sets them after a successful start and
    // cleanup() clears them before the stop.
    localservice::State* state = nullptr;
    Api* api = nullptr;
    std::unique_ptr<Navigator> nav;
    QTemporaryDir dir;

    // Waits for the answer and returns its JSON. A refused request has to leave here as an
    // exception, which is what codeOf() catches.
    Json post(const QString& path, const Json& body) {
        return runTask(api->request(path, QStringLiteral("POST"), body));
    }

  private Q_SLOTS:
    // Qt Test runs this before each test function, so the two tests do not share a started
    // service.
    void init() {
        testing::installFakePlatform();
        // The card texts compared below are the English ones.
        l10n::appLanguage().set(AppLanguage::en);
        QString error;
        QVERIFY2(local.start(QStringLiteral(KWANTEL_LOCALSERVICE_DATA), kOrigin, &error, 250),
                 qPrintable(error));
        state = local.state.get();
        api = local.api.get();
    }
    void cleanup() {
        // The navigator goes first: its chat was built on a reference to the Api that local owns,
        // so it must be gone before local stops.
        nav.reset();
        api = nullptr;
        state = nullptr;
        local.stop();
        l10n::appLanguage().set(AppLanguage::nl);
    }

    void photoToPostedBooking() {
        const Json organizations = runTask(api->request(QStringLiteral("/organizations")));
        Json organization;
        // Picks the seed organization with id 101; the paths and the state lookups below use the
        // same number.
        for (const Json& o : organizations)
            if (o.value("id", 0) == 101)
                organization = o;
        QCOMPARE(organization.value("role", ""), "OWNER");
        // The picture has to be queued in the fake picker before the camera button is clicked.
        testing::picker().files.append(photo(dir, 30000));
        nav = std::make_unique<Navigator>();
        nav->resize(900, 1000);
        auto* chat = new Chat(*api, organization);
        nav->setBase(chat);
        nav->QWidget::show();
        WAIT_VERIFY(chat->conversationId());
        QTest::mouseClick(chat->findChild<QToolButton*>(QStringLiteral("cameraButton")), Qt::LeftButton);
        QVERIFY(answerConsent(nav.get(), QStringLiteral("Agree and continue")));
        WAIT_VERIFY(chat->review());
        Review* card = chat->review();
        auto* confirm = card->findChild<QPushButton*>(QStringLiteral("confirmProposal"));
        // The card can exist before it accepts a confirmation, so the test waits for the button
        // and for the chat to be idle.
        WAIT_VERIFY(confirm->isVisible());
        WAIT_VERIFY(!chat->busy());
        // 21% of 100,00 is 21,00, which makes 121,00.
        QCOMPARE(plain(card->findChild<QLabel*>(QStringLiteral("proposalAmount"))->text()),
                 QStringLiteral("€ 100,00 + VAT 21% € 21,00 = € 121,00"));
        QCOMPARE(plain(card->findChild<QLabel*>(QStringLiteral("readingStatus"))->text()),
                 QStringLiteral("Synthetic simulation; not AI reading"));
        // The accounts arrive separately from the proposal, and the booking line needs one, so the
        // click waits for them.
        WAIT_VERIFY(card->findChild<QComboBox*>(QStringLiteral("accountChoice"))->count() > 0);

        // This one click has to carry the booking through invoice, draft and posting.
        QTest::mouseClick(confirm, Qt::LeftButton);
        WAIT_VERIFY(card->findChild<QLabel*>(QStringLiteral("postedText"))->isVisible());
        QVERIFY2(card->errorText().isEmpty(), qPrintable(card->errorText()));
        // Read from the service's own state rather than from the card, so a card that merely says
        // "posted" does not pass.
        QCOMPARE(int(state->invoices(101).size()), 1);
        QCOMPARE(int(state->journals(101).size()), 1);
        QCOMPARE(state->journals(101).at(0).value("status", ""), "POSTED");
        // The state counts in cents: 12100 is the € 121,00 of the card.
        QCOMPARE(state->invoices(101).at(0).value("gross_cents", 0), 12100);
        // The chat shows the service's messages of the draft and the posting.
        const Json conversation = runTask(
            api->request(QStringLiteral("/organizations/101/conversations/") + *chat->conversationId()));
        QCOMPARE(int(conversation.at("messages").size()), 5);
        WAIT_COMPARE(chat->list()->chatModel()->messageCount(), 5);
        QCOMPARE(conversation.at("messages").back().value("body", ""),
                 "Posted: Groothandel Van Dijk B.V. · €121,00");
    }

    // Drives the HTTP routes without a card, in the order a booking needs: conversation, upload,
    // attachment, invoice, draft, link, approval.
    void bookingRulesOfTheStandIn() {
        const QString root = QStringLiteral("/organizations/101");
        const Json created = post(root + QStringLiteral("/conversations"), Json{{"locale", "nl"}});
        const QString route = root + QStringLiteral("/conversations/") + json::display(created.at("id"));
        const Json document = runTask(api->upload(QStringLiteral("101"), photo(dir).path));
        // Kept as JSON so that the id goes back in request bodies with the type the service gave
        // it; json::display() makes the text for the paths.
        const Json documentId = document.at("id");
        const QString reviewPath =
            route + QStringLiteral("/documents/") + json::display(documentId) + QStringLiteral("/review");
        // The attachment is answered once the reading is done.
        post(route + QStringLiteral("/attachments"), Json{{"documentId", documentId}});
        Json review = runTask(api->request(reviewPath));
        QCOMPARE(review.at("analysis").at("state"), "READ");
        QCOMPARE(review.at("analysis").at("proposal").at("state"), "PROPOSED");
        const Json proposal = review.at("analysis").at("proposal").at("proposal");
        QCOMPARE(proposal.at("taxCode"), "INPUT_21");

        // The amounts agree at both levels: 100.00 + 21.00 = 121.00, and the single line carries
        // the same net and VAT as the head.
        Json invoice{{"documentId", documentId},
                     {"supplier", "Groothandel Van Dijk B.V."},
                     {"invoiceNumber", "F-1"},
                     {"invoiceDate", proposal.at("invoiceDate")},
                     {"vatDate", proposal.at("invoiceDate")},
                     {"currency", "EUR"},
                     {"net", "100.00"},
                     {"vat", "21.00"},
                     {"gross", "121.00"},
                     {"lines", Json::array({Json{{"description", "Inkopen"},
                                                 {"expenseAccountId", "9101"},
                                                 {"net", "100.00"},
                                                 {"vat", "21.00"},
                                                 {"taxCode", "INPUT_21"}}})}};
        // One cent too much: 100.00 + 21.00 is not 121.01. This is tried before the good invoice,
        // so the refusal cannot come from an invoice that already exists.
        Json badTotals = invoice;
        badTotals["gross"] = "121.01";
        QCOMPARE(codeOf([&] { post(root + QStringLiteral("/invoices"), badTotals); }),
                 QStringLiteral("TOTALS_DO_NOT_ADD_UP"));
        const Json madeInvoice = post(root + QStringLiteral("/invoices"), invoice);
        QCOMPARE(codeOf([&] { post(root + QStringLiteral("/invoices"), invoice); }),
                 QStringLiteral("INVOICE_EXISTS"));
        const QString draftPath = root + QStringLiteral("/invoices/") + json::display(madeInvoice.at("id")) +
                                  QStringLiteral("/draft");
        // Asking for the draft twice gives the same journal id, so the step can be repeated
        // without a second journal.
        const Json journal = runTask(api->request(draftPath, QStringLiteral("POST")));
        QCOMPARE(runTask(api->request(draftPath, QStringLiteral("POST"))).at("id"), journal.at("id"));
        const QString journalRoute = route + QStringLiteral("/journals/") + json::display(journal.at("id"));
        post(journalRoute + QStringLiteral("/link"), Json::object());
        // Loaded again after the link, because the approval needs the revision as it stands now.
        review = runTask(api->request(reviewPath));
        QCOMPARE(review.at("journal").at("status"), "DRAFT");
        const Json revision = review.at("revision");

        // One below the current revision, with a key of its own, so that k-1 is still unused when
        // the valid approval comes.
        const Json stale{{"revision", revision.get<int>() - 1}, {"idempotencyKey", "k-0"}};
        QCOMPARE(codeOf([&] { post(journalRoute + QStringLiteral("/approve"), stale); }),
                 QStringLiteral("STALE_REVISION"));
        const Json approval{{"revision", revision}, {"idempotencyKey", "k-1"}};
        const Json first = post(journalRoute + QStringLiteral("/approve"), approval);
        QCOMPARE(first.at("status"), "POSTED");
        // Fetches the conversation on each call, so the two counts are separate readings.
        const auto messageCount = [&] { return runTask(api->request(route)).at("messages").size(); };
        // Taken after the first approval: the repeated one must not add a message.
        const auto before = messageCount();
        // The same key again: the same answer, nothing posted twice.
        QCOMPARE(post(journalRoute + QStringLiteral("/approve"), approval), first);
        QCOMPARE(messageCount(), before);
        // A new key makes this a new approval rather than a repeat, and the journal is no longer a
        // draft.
        const Json otherKey{{"revision", revision}, {"idempotencyKey", "k-2"}};
        QCOMPARE(codeOf([&] { post(journalRoute + QStringLiteral("/approve"), otherKey); }),
                 QStringLiteral("NOT_A_DRAFT"));
        // Adds one for each posted journal in the state; after three approval attempts at the
        // current revision the sum is still 1.
        int posted = 0;
        for (const Json& j : state->journals(101))
            posted += j.value("status", "") == std::string("POSTED");
        QCOMPARE(posted, 1);
        QCOMPARE(runTask(api->request(reviewPath)).at("journal").at("status"), "POSTED");
    }
};

KWANTEL_TEST(LocalRoadTest)
#include "test_local_road.moc"
