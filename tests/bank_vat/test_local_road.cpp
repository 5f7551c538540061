// The bank and VAT screens against the stand-in service: booking the demo's
// bank lines, the sandbox consent road and the other VAT filings.
#include "bank_vat/bank_connections.h"
#include "bank_vat/bank_review.h"
#include "bank_vat/transaction_list.h"
#include "bank_vat/vat_extra.h"
#include "bank_vat/vat_widgets.h"
#include "bank_vat_support.h"
#include "core/api.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "support/build_kind.h"
#include "support/fake_platform.h"
#include "support/local_stand_in.h"
#include "support/run_task.h"
#include "support/test_main.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using kwantel::Json;
using testing::runTask;

namespace {
const QString kOrigin = QStringLiteral("http://127.0.0.1:8787");
} // namespace

class BankVatLocalRoadTest : public QObject {
    Q_OBJECT
    testing::LocalStandIn local;
    // Borrowed from local, which holds the owning pointer. init() sets it again after each start,
    // so read it only between start() and stop().
    kwantel::Api* api = nullptr;
    std::unique_ptr<kwantel::Navigator> nav;

    // Fetches the whole list and picks the organization by number. An entry without an id reads as
    // 0 and is passed over; with no match the caller gets a null Json rather than a test failure.
    Json organization() {
        const Json organizations = runTask(api->request(QStringLiteral("/organizations")));
        for (const Json& o : organizations)
            if (o.value("id", 0) == 101)
                return o;
        return Json();
    }

  private Q_SLOTS:
    void init() {
        testing::installFakePlatform();
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en);
        QString error;
        QVERIFY2(local.start(QStringLiteral(KWANTEL_LOCALSERVICE_DATA), kOrigin, &error), qPrintable(error));
        api = local.api.get();
        nav = std::make_unique<kwantel::Navigator>();
        nav->setBase(new QWidget);
        nav->resize(900, 900);
        // The qualified call is needed because Navigator has its own show(page), which hides the
        // one QWidget offers.
        nav->QWidget::show();
    }
    void cleanup() {
        // The navigator goes first: the pages shown in it were built on *api, which belongs to
        // local.
        nav.reset();
        local.stop();
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::nl);
    }

    void bookTheCertainOnes() {
        auto* page = new kwantel::BankReviewPage(*api, QStringLiteral("101"));
        nav->show(page);
        WAIT_VERIFY(!page->waiting());
        // Both counts are taken before the click, because booking shrinks the list. With 10 rows
        // of which 3 are sure, the page must say "3 booked." and keep 7.
        const int before = page->model().rowCount();
        int sure = 0;
        for (const auto& t : page->model().rows())
            sure += t.sure();
        // At least the payouts of the last days are certain.
        QVERIFY(sure >= 2);
        QTest::mouseClick(page->findChild<QPushButton*>("bookAllSure"), Qt::LeftButton);
        WAIT_VERIFY(!page->busy() && !page->waiting());
        QCOMPARE(page->findChild<QLabel*>("message")->text(), QStringLiteral("%1 booked.").arg(sure));
        QCOMPARE(page->findChild<QLabel*>("error")->text(), QString());
        QCOMPARE(page->model().rowCount(), before - sure);
        for (const auto& t : page->model().rows())
            QVERIFY(!t.sure());
    }

    // A build that is not for the stand-in refuses the stand-in's plain-HTTP
    // consent page: nothing is opened and no bank is linked.
    void sandboxConsentRefusedInThisBuild() {
        KWANTEL_NEEDS_OTHER_BUILD();
        auto* page = new kwantel::BankConnections(*api, organization());
        nav->show(page);
        WAIT_VERIFY(!page->waiting());
        QTest::mouseClick(page->findChild<QPushButton*>("continue"), Qt::LeftButton);
        WAIT_VERIFY(!page->busy());
        QCOMPARE(page->errorText(), QStringLiteral("Bad state: Invalid bank link"));
        // The fake launcher records every address it is asked to open, so an empty list shows that
        // the link was refused before any browser call.
        QVERIFY(testing::launcher().opened.isEmpty());
    }

    void sandboxConsentLinksTheBank() {
        KWANTEL_NEEDS_STAND_IN_BUILD(); // the stand-in's consent page is plain HTTP
        auto* page = new kwantel::BankConnections(*api, organization());
        nav->show(page);
        WAIT_VERIFY(!page->waiting());
        QVERIFY(page->providerAvailable());
        QTest::mouseClick(page->findChild<QPushButton*>("continue"), Qt::LeftButton);
        WAIT_VERIFY(!page->busy());
        QCOMPARE(page->errorText(), QString());
        QCOMPARE(testing::launcher().opened.size(), 1);
        const QUrl consent = testing::launcher().opened.at(0).first;
        QCOMPARE(consent.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(page->connections().size(), 1);
        QCOMPARE(page->connections().at(0).status, QStringLiteral("PENDING"));
        // The user approves on the sandbox page, then comes back.
        httpkit::Request approve;
        approve.method = "GET";
        approve.path = consent.path() + QStringLiteral("/approve");
        QCOMPARE(local.router->handle(approve).status, 200);
        page->reload();
        WAIT_COMPARE(page->connections().at(0).status, QStringLiteral("LINKED"));
        WAIT_VERIFY(page->findChild<QPushButton*>("sync"));
    }

    void badLinkBankIsRefused() {
        auto* page = new kwantel::BankConnections(*api, organization());
        nav->show(page);
        WAIT_VERIFY(!page->waiting());
        auto* box = page->findChild<QComboBox*>("bank");
        const int bad = box->findText(QStringLiteral("Demo Bank (bad link)"));
        QVERIFY(bad >= 0);
        // QComboBox sends activated only for a user's choice, not for setCurrentIndex, so the test
        // emits it by hand. The box's own current index does not move; the page has to take the
        // bank from the signal.
        Q_EMIT box->activated(bad);
        QTest::mouseClick(page->findChild<QPushButton*>("continue"), Qt::LeftButton);
        WAIT_VERIFY(!page->busy());
        QCOMPARE(page->errorText(), QStringLiteral("Bad state: Invalid bank link"));
        QVERIFY(testing::launcher().opened.isEmpty());
    }

    void otherVatFilings() {
        auto* page = new kwantel::VatExtraPage(*api, organization());
        nav->show(page);
        WAIT_VERIFY(page->findChild<QWidget*>("corrections"));
        QStringList chips;
        // The chip text carries the invisible direction marks U+2066 and U+2069 around its parts;
        // they are taken out so that plain strings can be compared.
        for (const auto* chip :
             page->findChild<QWidget*>("corrections")->findChildren<kwantel::vat::CopyChip*>())
            chips.append(chip->text().remove(QChar(0x2066)).remove(QChar(0x2069)));
        QCOMPARE(chips, (QStringList{"5b -260", "1a 1722", "1b 18"}));
        QTest::mouseClick(page->findChild<QPushButton*>("correctionSent"), Qt::LeftButton);
        WAIT_VERIFY(!page->findChild<QWidget*>("corrections"));
    }
};

KWANTEL_TEST(BankVatLocalRoadTest)
#include "test_local_road.moc"
