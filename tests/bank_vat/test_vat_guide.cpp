// The VAT return filing guide: the boxes in use with their copy chips, the
// amount to pay, the steps, the portal and the hand-over after filing; and
// the guide card of an official source, per way of signing in.
#include "bank_vat/official_sources.h"
#include "bank_vat/vat_filing_guide.h"
#include "bank_vat/vat_widgets.h"
#include "bank_vat_support.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/test_main.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using kwantel::Json;
using kwantel::VatFilingGuide;

namespace {
// Passing one box card limits the search to the chips of that box. Removing the direction isolates
// U+2066 and U+2069 leaves text that can be compared with plain strings.
QStringList chipTexts(const QWidget* card) {
    QStringList texts;
    for (const auto* chip : card->findChildren<kwantel::vat::CopyChip*>())
        texts.append(chip->text().remove(QChar(0x2066)).remove(QChar(0x2069)));
    return texts;
}
// Finds the box cards by object name and cuts off the four characters of "box-", so "box-1a" gives
// "1a". The codes keep the order of the widgets, which lets a test check the order as well as the
// selection.
QStringList shownBoxes(const QWidget* page) {
    QStringList codes;
    for (const QWidget* w : page->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^box-"))))
        codes.append(w->objectName().mid(4));
    return codes;
}
} // namespace

class VatGuideTest : public QObject, private testing::ScreenBench {
    Q_OBJECT
    bvtest::RecordingClipboard* clipboard = nullptr;

    // The callback is optional: tests that look at the contents alone leave it empty. Those that
    // close the page push the guide themselves, because they need to record how it ended.
    VatFilingGuide* open(const Json& record, std::function<void()> onFiled = {}) {
        auto* guide = new VatFilingGuide(record, std::move(onFiled));
        nav->show(guide);
        return guide;
    }

  private Q_SLOTS:
    void init() {
        openBench({900, 800});
        // Taken again for each test, so the pointer refers to the clipboard installed for the
        // current one.
        clipboard = &bvtest::installClipboard();
    }
    void cleanup() { closeBench(); }

    // Each box covers one case. 1b, 1c and 1d are zero as an object, a number and the text "0",
    // and stay hidden, as does 4a with a null base. The text "0.0" is not treated as zero, so 1e
    // is shown. 9z is not a known box and is left out, and 5g feeds the total instead of getting a
    // card.
    void showsOnlyTheBoxesInUse() {
        auto* guide = open(Json::parse(R"({"label": "Q1 2026", "deadline": "2026-04-30", "boxes": {
            "5g": 1234, "1a": {"base": 1200, "vat": 252}, "1b": {"base": 0, "vat": 0}, "1c": 0, "1d": "0",
            "1e": "0.0", "2a": {"base": 300}, "3b": {"base": 500, "vat": null}, "4a": {"base": null},
            "5b": 40, "9z": 5}})"));
        // 5g comes first in the record but gets no card here.
        QCOMPARE(shownBoxes(guide), (QStringList{"1a", "1e", "2a", "3b", "5b"}));
        QCOMPARE(chipTexts(guide->findChild<QWidget*>("box-1a")),
                 (QStringList{QString::fromUtf8("Amount € 1200"), QString::fromUtf8("VAT € 252")}));
        QCOMPARE(chipTexts(guide->findChild<QWidget*>("box-2a")),
                 QStringList{QString::fromUtf8("Amount € 300")});
        // A missing key and a null value differ. 2a has no "vat" key and gets one chip, while 3b
        // has "vat": null and gets a second chip reading € 0.
        QCOMPARE(chipTexts(guide->findChild<QWidget*>("box-3b")),
                 (QStringList{QString::fromUtf8("Amount € 500"), QString::fromUtf8("VAT € 0")}));
        QCOMPARE(chipTexts(guide->findChild<QWidget*>("box-5b")), QStringList{QString::fromUtf8("VAT € 40")});
        // A box given as a bare value, not an object, counts as a VAT amount. Its text is shown as
        // it came, so "0.0" is not rewritten to 0.
        QCOMPARE(chipTexts(guide->findChild<QWidget*>("box-1e")),
                 QStringList{QString::fromUtf8("VAT € 0.0")});
        // The note comes from box 3b, which is an object with a base of 500 here. The same box as
        // a bare number gives no note, as negativeTotalAndPlainEuBox checks.
        QVERIFY(guide->findChild<QWidget*>("icpNote"));
        // English shows the translated label with the official Dutch one beneath.
        const QStringList texts = [&] {
            QStringList t;
            for (auto* l : guide->findChild<QWidget*>("box-1a")->findChildren<QLabel*>())
                t.append(l->text());
            return t;
        }();
        QCOMPARE(texts, (QStringList{QString::fromUtf8("1A · Sales at the standard rate (21%)"),
                                     "Leveringen/diensten belast met hoog tarief (21%)"}));
        QCOMPARE(guide->findChild<QLabel*>("toPayCaption")->text(), QStringLiteral("To pay (5g)"));
        QCOMPARE(guide->findChild<QLabel*>("toPayAmount")->text().remove(QChar(0x2066)).remove(QChar(0x2069)),
                 QString::fromUtf8("€ 1234"));
        QCOMPARE(guide->findChild<QLabel*>("deadline")->text(), QStringLiteral("Due by 2026-04-30"));
        // The period in this step is the "label" of the record.
        QCOMPARE(guide->findChild<QLabel*>("step2")->text(),
                 QStringLiteral("Choose \"Aangifte omzetbelasting\" for period Q1 2026."));
    }

    void chipCopiesTheNumberAlone() {
        auto* guide = open(Json::parse(R"({"boxes": {"1a": {"base": 1200, "vat": 252}}})"));
        const auto chips = guide->findChild<QWidget*>("box-1a")->findChildren<kwantel::vat::CopyChip*>();
        // QTest clicks the centre of a widget, so the chips must have been laid out and have a
        // size first. Without this wait the clicks could miss them.
        WAIT_VERIFY(chips.at(1)->isVisible() && chips.at(1)->height() > 0);
        QTest::mouseClick(chips.at(0), Qt::LeftButton);
        QTest::mouseClick(chips.at(1), Qt::LeftButton);
        // The chips read "Amount € 1200" and "VAT € 252", but the copied text has neither caption
        // nor euro sign, ready to paste into a form field.
        QCOMPARE(clipboard->copied, (QStringList{"1200", "252"}));
    }

    // With no boxes and a null label the guide must still open. A missing 5g counts as 0, a
    // missing deadline leaves out its line, and the null label becomes empty text, hence "for
    // period ." in step 2.
    void emptyReturn() {
        auto* guide = open(Json::parse(R"({"label": null})"));
        QVERIFY(shownBoxes(guide).isEmpty());
        QVERIFY(!guide->findChild<QWidget*>("icpNote"));
        QVERIFY(!guide->findChild<QLabel*>("deadline"));
        QCOMPARE(guide->findChild<QLabel*>("toPayAmount")->text().remove(QChar(0x2066)).remove(QChar(0x2069)),
                 QString::fromUtf8("€ 0"));
        QCOMPARE(guide->findChild<QLabel*>("step2")->text(),
                 QStringLiteral("Choose \"Aangifte omzetbelasting\" for period ."));
        QVERIFY(guide->findChild<QPushButton*>("taxPortal"));
    }

    void negativeTotalAndPlainEuBox() {
        auto* guide = open(Json::parse(R"({"boxes": {"5g": -120, "3b": 700}})"));
        // Below zero the box is what comes back: "To reclaim", without a sign.
        QCOMPARE(guide->findChild<QLabel*>("toPayCaption")->text(), QStringLiteral("To reclaim (5g)"));
        QCOMPARE(guide->findChild<QLabel*>("toPayAmount")->text().remove(QChar(0x2066)).remove(QChar(0x2069)),
                 QString::fromUtf8("€ 120"));
        QVERIFY(!guide->findChild<QWidget*>("icpNote")); // a plain 3b gives no note
    }

    void dutchShowsOnlyTheOfficialLabel() {
        // Set before the guide is built, so its texts are made in Dutch from the start.
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::nl);
        auto* guide = open(Json::parse(R"({"boxes": {"1a": {"base": 1, "vat": 2}}})"));
        QStringList texts;
        for (auto* l : guide->findChild<QWidget*>("box-1a")->findChildren<QLabel*>())
            texts.append(l->text());
        // One label instead of the two that English shows, because here the translated and the
        // official text would be the same. The chip captions change language too: Omzet and Btw.
        QCOMPARE(texts,
                 QStringList{QString::fromUtf8("1A · Leveringen/diensten belast met hoog tarief (21%)")});
        QCOMPARE(chipTexts(guide->findChild<QWidget*>("box-1a")),
                 (QStringList{QString::fromUtf8("Omzet € 1"), QString::fromUtf8("Btw € 2")}));
    }

    void portalOpensInTheInAppBrowser() {
        auto* guide = open(Json::object());
        QTest::mouseClick(guide->findChild<QPushButton*>("taxPortal"), Qt::LeftButton);
        QCOMPARE(testing::launcher().opened.size(), 1);
        // Each record of the launcher is a pair, with the address first and the way of opening it
        // second. The check covers the path and leaves out the host.
        QCOMPARE(testing::launcher().opened.at(0).first.path(), QStringLiteral("/mbd-pmb/"));
        QCOMPARE(testing::launcher().opened.at(0).second, kwantel::platform::UrlLauncher::Mode::inAppBrowser);
    }

    void submittedClosesFirstThenHandsOver() {
        int filed = 0;
        // Starts at -1, a value that no navigation depth has, so a callback that never ran cannot
        // pass for one that ran at depth 0.
        int depthWhenFiled = -1;
        auto* guide = new VatFilingGuide(Json::object(), [&] {
            ++filed;
            depthWhenFiled = nav->depth();
        });
        // Records how the page closes: whether it did, and with which result.
        testing::Pushed pushed;
        auto task = testing::pushAndRecord(nav.get(), guide, &pushed);
        auto* button = guide->findChild<QPushButton*>("submitted");
        QTest::mouseClick(button, Qt::LeftButton);
        // Sent before the event loop gets time to close the page, so it arrives while the first
        // click is still being handled.
        QTest::mouseClick(button, Qt::LeftButton); // a double click files once
        WAIT_VERIFY(pushed.closed);
        QCOMPARE(filed, 1);
        // Depth 0 means the guide had already left the navigation when the callback ran. A
        // callback that opens another page thus does not have it closed along with the guide.
        QCOMPARE(depthWhenFiled, 0);
        // The page closes without a result value; the filing is reported through the callback
        // alone.
        QVERIFY(!pushed.result.isValid());
    }

    // Counterpart of the test above: leaving by the back action closes the page too, but must not
    // count as filing.
    void backDoesNotHandOver() {
        int filed = 0;
        auto* guide = new VatFilingGuide(Json::object(), [&] { ++filed; });
        testing::Pushed pushed;
        auto task = testing::pushAndRecord(nav.get(), guide, &pushed);
        QVERIFY(nav->back());
        WAIT_VERIFY(pushed.closed);
        QCOMPARE(filed, 0);
    }
};

// One guide card per way of signing in: what it says about signing in, the
// safety line only where a password is typed elsewhere, and what its button
// opens (a web page in the in-app browser, a prepared e-mail in the mail
// program, or one chip per bank).
class OfficialSourceGuideTest : public QObject, private testing::ScreenBench {
    Q_OBJECT

  private Q_SLOTS:
    // Runs before every data row, so each starts with a fresh platform. The check for exactly one
    // opened address counts on that list being empty at the start.
    void init() {
        testing::installFakePlatform();
        openBench({900, 800});
    }
    void cleanup() { closeBench(); }

    // An empty "button" or "opens" means that the text or address is not checked for that row. The
    // launch mode travels as an int and is compared with the launcher's mode after the same cast.
    void bySignInKind_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("signIn");
        QTest::addColumn<bool>("safety");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("opens");
        QTest::addColumn<int>("mode");
        const int browser = int(kwantel::platform::UrlLauncher::Mode::inAppBrowser);
        const int mail = int(kwantel::platform::UrlLauncher::Mode::externalApplication);
        QTest::newRow("none") << "KVK_EXTRACT"
                              << "No sign-in needed" << false << "Order on kvk.nl"
                              << "/producten-bestellen/uittreksel-handelsregister-digitaal-gewaarmerkt/"
                              << browser;
        // Both texts are empty here, so this row checks the sign-in line, the safety line and that
        // one page opens in the in-app browser, without fixing the address.
        QTest::newRow("DigiD or eHerkenning")
            << "VAT_RECEIPT"
            << "DigiD (sole trader) or eHerkenning (bv, vof)" << true << QString() << QString() << browser;
        QTest::newRow("eHerkenning") << "UWV_42_WEEKS"
                                     << "Sign in with eHerkenning" << true << QString()
                                     << "/nl/ziek/re-integratie/42e-weeksmelding" << browser;
        // The one row that leaves the app: the address is a mailto link, so the external
        // application mode is expected instead of the browser.
        QTest::newRow("accountant") << "ACCOUNTANT_EXPORT"
                                    << "From your previous accountant" << false
                                    << "Email your previous accountant"
                                    << "mailto:?subject=" << mail;
        QTest::newRow("bank") << "BANK_STATEMENT"
                              << "Your own bank sign-in" << true << QString() << "https://mijn.ing.nl/"
                              << browser;
    }
    void bySignInKind() {
        QFETCH(QString, code);
        QFETCH(QString, signIn);
        QFETCH(bool, safety);
        QFETCH(QString, button);
        QFETCH(QString, opens);
        QFETCH(int, mode);
        int uploads = 0;
        auto* guide = new kwantel::OfficialSourceGuide(code, [&uploads] { ++uploads; });
        nav->setBase(guide);
        QCOMPARE(testing::child<QLabel>(guide, "sourceLogin")->text(), signIn);
        // The pointer turned into a bool makes this work both ways: the safety line must exist
        // when the row says so and must be absent when it does not.
        QCOMPARE(bool(guide->findChild<QLabel*>("sourceSafety")), safety);
        if (safety)
            QCOMPARE(
                testing::child<QLabel>(guide, "sourceSafety")->text(),
                QStringLiteral("Kwantel never asks for your DigiD, eHerkenning or bank password. You sign "
                               "in on the official website only."));
        QVERIFY(!testing::child<QLabel>(guide, "sourceStep1")->text().isEmpty());
        // Both branches below set this to the button that opens the source, so the click and the
        // launcher checks after them are shared by all rows.
        QPushButton* open = nullptr;
        const auto chips = guide->findChildren<QPushButton*>("bankChip");
        if (code == QLatin1String("BANK_STATEMENT")) {
            // A chip per bank and no single link.
            QCOMPARE(chips.size(), kwantel::official_sources::banks().size());
            QCOMPARE(chips.first()->text(), QStringLiteral("ING"));
            QVERIFY(!guide->findChild<QPushButton*>("sourceLink"));
            open = chips.first();
        } else {
            QVERIFY(chips.isEmpty());
            open = testing::child<QPushButton>(guide, "sourceLink");
            if (!button.isEmpty())
                QCOMPARE(open->text(), button);
        }
        QTest::mouseClick(open, Qt::LeftButton);
        QCOMPARE(testing::launcher().opened.size(), 1);
        const auto [url, how] = testing::launcher().opened.first();
        // One column serves two kinds of expectation. "mailto:?subject=" and the bank address
        // match the start, while the site paths match the end, whatever the host before them.
        if (!opens.isEmpty())
            QVERIFY2(url.toString().startsWith(opens) || url.toString().endsWith(opens),
                     qPrintable(url.toString()));
        QCOMPARE(int(how), mode);
        // The guide's own upload button calls back once per click.
        auto* upload = testing::child<QPushButton>(guide, "sourceUpload");
        QCOMPARE(upload->text(), QStringLiteral("Upload the downloaded file"));
        QTest::mouseClick(upload, Qt::LeftButton);
        // The launcher click earlier in this test must not have called back, so the count is
        // exactly one.
        QCOMPARE(uploads, 1);
    }

    // Without an upload callback the guide has no upload button; a code
    // without a row shows nothing at all.
    void withoutUploadOrRow() {
        auto* guide = new kwantel::OfficialSourceGuide(QStringLiteral("KVK_EXTRACT"));
        nav->setBase(guide);
        QVERIFY(!guide->findChild<QPushButton*>("sourceUpload"));
        // Gets an upload callback on purpose: even with one, an unknown code must not produce an
        // upload button or any other child widget. The first guide is its parent and deletes it.
        auto* none = new kwantel::OfficialSourceGuide(
            QStringLiteral("OTHER"), [] {}, guide);
        QVERIFY(none->isHidden());
        QVERIFY(none->findChildren<QWidget*>().isEmpty());
    }
};

// Both test classes are registered separately, and the one moc file included below serves the two.
KWANTEL_TEST(VatGuideTest)
KWANTEL_TEST(OfficialSourceGuideTest)
#include "test_vat_guide.moc"
