// The desktop shell (sections built when first opened and then kept, the
// selection, the reload on "overview"), the width rule, the wide sign-in and
// the count of wide layouts on the way from the wide sign-in to the wide home.
#include "core/api.h"
#include "core/bidi.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "core/notifiers.h"
#include "home/desktop_shell.h"
#include "home/home.h"
#include "sign_in/desktop_sign_in.h"
#include "sign_in/login.h"
#include "start/root.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

using kwantel::AppLanguage;
using kwantel::DesktopSection;
using kwantel::DesktopShell;
using kwantel::Json;
using kwantel::Navigator;
using kwantel::Page;

namespace {

// Runs the wide shell on its own, then the sign-in wrapper, then the root that swaps the second
// for the first, all with real widgets in shown windows. Section builders add to the counts kept
// here, so a test can tell a kept section from one built again, and callbacks count the shell's
// reload and account requests. The tests also share process-wide state: the counter of wide
// layouts, the language and the layout direction. Tests that change the language or direction rely
// on their class's cleanup() to set them back. Checks on layout and focus wait for the event loop
// where the change may come later than the call that starts it.
struct Built {
    QMap<QString, int> count;
};

// The builder keeps a reference to the Built it is given, so that object must outlive each shell
// that can still build the section, while the id is copied. A first open of "sales" takes its
// count from 0 to 1 and yields a page named "first-sales"; a count of 2 would mean the section was
// built twice.
DesktopSection section(Built& built, const QString& id, const QString& group = {}) {
    DesktopSection s;
    s.id = id;
    s.icon = QStringLiteral("list");
    s.label = QStringLiteral("Label ") + id;
    s.group = group;
    s.maxWidth = 900;
    s.builder = [&built, id]() -> QWidget* {
        ++built.count[id];
        auto* page = new Page(Page::Bar::titled);
        page->setObjectName(QStringLiteral("first-") + id);
        return page;
    };
    return s;
}

// Reads the process-wide counter, so it includes layouts made outside the current test. A shell or
// wide sign-in that outlived its test would shift the numbers of the next one.
int wideCount() {
    return kwantel::desktop_shell::wideShell().value();
}

} // namespace

// The counts are members because the builders and callbacks given to a shell write to them later.
// They outlive the shell, which is a local of the test.
class DesktopShellTest : public QObject {
    Q_OBJECT
    Built built;
    // Raised by the last callback given to the shell. The tests below see it rise when "overview"
    // is opened, also when it is already open, but not for the build at start.
    int refreshes = 0;
    int accounts = 0;

    // Clears the counts before the shell exists, because the builder of the first section has
    // already run by the time this returns. Resetting afterwards would lose that first build and
    // the test of the start would read 0 instead of 1.
    std::unique_ptr<DesktopShell> make() {
        built = {};
        refreshes = 0;
        accounts = 0;
        // The order fixes the indexes used below: overview 0, purchases 1, sales 2, chat 3. Sales
        // has an empty group, so it follows purchases without a heading of its own.
        QList<DesktopSection> list{section(built, "overview"), section(built, "purchases", "Bookkeeping"),
                                   section(built, "sales"), section(built, "chat", "Work")};
        auto shell = std::make_unique<DesktopShell>(
            QStringLiteral("Bakkerij De Zon"), QString(), list, [this] { ++accounts; },
            [this] { ++refreshes; });
        shell->resize(1200, 800);
        shell->show();
        return shell;
    }

  private Q_SLOTS:
    // Qt Test runs this after each test, a failed one too. Without it an Arabic test would leave
    // its language and right-to-left direction to whichever test runs next.
    void cleanup() {
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }

    // A label that does not fit is cut and ends in "…", so comparing the button's text with the
    // full label proves that the sidebar is wide enough. The Dutch account text is checked in the
    // same way, which is why the language is set first.
    void sidebarFitsItsLongestLabel() {
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
        QList<DesktopSection> sections;
        for (const auto& [id, label] :
             {std::pair{"a", "Overzicht"}, std::pair{"b", "Overstappen van boekhouder"}}) {
            DesktopSection s;
            s.id = QString::fromLatin1(id);
            s.icon = QStringLiteral("book");
            s.label = QString::fromUtf8(label);
            s.builder = [] { return new QWidget; };
            sections.append(s);
        }
        DesktopShell shell(QStringLiteral("Bakkerij De Zon"), QString(), sections, {}, {});
        shell.resize(1320, 800);
        shell.show();
        WAIT_VERIFY(shell.isVisible());
        for (int i = 0; i < 2; ++i) {
            auto* item = qobject_cast<QPushButton*>(shell.navItem(i));
            QCOMPARE(item->text(), sections.at(i).label);
        }
        auto* account = shell.findChild<QPushButton*>(QStringLiteral("shellAccount"));
        QCOMPARE(account->text(), QStringLiteral("Account en instellingen"));
    }

    // Checks laziness from two sides: the builder's count, and the navigator lookup, which gives
    // null for a section that was not opened. The first build is not a reload, so the reload count
    // stays 0.
    void onlyTheFirstSectionIsBuiltAtStart() {
        auto shell = make();
        QCOMPARE(built.count.value("overview"), 1);
        QCOMPARE(built.count.value("purchases"), 0);
        QCOMPARE(built.count.value("chat"), 0);
        QVERIFY(shell->builtNavigator("overview"));
        QVERIFY(!shell->builtNavigator("purchases"));
        QCOMPARE(shell->visited(), QSet<int>{0});
        QCOMPARE(shell->selectedId(), QStringLiteral("overview"));
        QCOMPARE(refreshes, 0);
    }

    // Follows one section through leaving, returning and reselecting. The navigator pointer is
    // kept from the first open and used throughout, so a stack that was replaced instead of kept
    // would fail the depth and top checks.
    void sectionStacksAreKeptAndReselectGoesBack() {
        auto shell = make();
        shell->open("purchases");
        QCOMPARE(built.count.value("purchases"), 1);
        Navigator* purchases = shell->builtNavigator("purchases");
        QVERIFY(purchases);
        QVERIFY(purchases->isVisible());
        // A page opened from the section's page lands on the section's stack.
        auto* first = purchases->base();
        QCOMPARE(Navigator::of(first), purchases);
        auto* document = new Page;
        document->setObjectName("document");
        // Opens the page by way of Navigator::of, as a page inside the section would. The base
        // page is not counted in the depth, so one page above it gives 1.
        Navigator::of(first)->show(document);
        QCOMPARE(purchases->depth(), 1);

        shell->open("overview");
        QCOMPARE(refreshes, 1);
        QVERIFY(!purchases->isVisible());
        shell->open("purchases");
        QCOMPARE(built.count.value("purchases"), 1); // kept, not built again
        QCOMPARE(purchases->depth(), 1);
        QCOMPARE(purchases->top()->objectName(), QStringLiteral("document"));

        // The section that is already shown goes back to its first page.
        shell->open("purchases");
        // Reselecting starts the way back, but the page above may leave after open() has returned,
        // so the depth is waited for.
        WAIT_COMPARE(purchases->depth(), 0);
        QCOMPARE(purchases->top(), first);
        // Still 1 from the single visit to the overview: reselecting another section goes back
        // without reloading.
        QCOMPARE(refreshes, 1);
    }

    // The reload count goes 0, 1, 2: once for reselecting the open overview and once for returning
    // from sales. The builder count stays 1, so a reload works on the page that is there and does
    // not make a new one.
    void overviewReloadsEachTimeAndGoesBack() {
        auto shell = make();
        Navigator* overview = shell->builtNavigator("overview");
        overview->show(new Page);
        QCOMPARE(overview->depth(), 1);
        shell->open("overview");
        QCOMPARE(refreshes, 1);
        WAIT_COMPARE(overview->depth(), 0);
        shell->open("sales");
        shell->open("overview");
        QCOMPARE(refreshes, 2);
        QCOMPARE(built.count.value("overview"), 1);
    }

    void unknownSectionChangesNothing() {
        auto shell = make();
        shell->open("sales");
        shell->open("nonsense");
        QCOMPARE(shell->selectedId(), QStringLiteral("sales"));
        QCOMPARE(refreshes, 0);
        // Overview is 0 and sales is 2, and the unknown id added nothing. The outer parentheses
        // are needed because the macro would otherwise split its arguments at the comma between
        // the braces.
        QCOMPARE(shell->visited(), (QSet<int>{0, 2}));
    }

    // The sidebar is one stop of the Tab key: it lands on the open section,
    // the arrows walk the entries, Space opens one, and Tab leaves the sidebar.
    void sidebarIsOneTabStopWithArrows() {
        auto shell = make();
        shell->activateWindow();
        // Keyboard focus is reported for the active window only, so without this wait
        // focusWidget() could still be null when the first key is sent.
        QVERIFY(QTest::qWaitForWindowActive(shell.get(), testing::waitBudget()));
        // Counts the entries that the Tab key may stop at. It is called again after the arrow keys
        // to show that the stop moves with the focus instead of a second one being added.
        const auto tabStops = [&] {
            int n = 0;
            for (int i = 0; i < 4; ++i)
                n += (shell->navItem(i)->focusPolicy() & Qt::TabFocus) ? 1 : 0;
            return n;
        };
        QCOMPARE(tabStops(), 1);
        QVERIFY(shell->navItem(0)->focusPolicy() & Qt::TabFocus);
        shell->navItem(0)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(shell->navItem(0), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), shell->navItem(1));
        // End jumps from entry 1 to the last one, 3, and Up then gives 2, which is sales. That is
        // the entry Space opens further down.
        QTest::keyClick(shell->navItem(1), Qt::Key_End);
        QCOMPARE(QApplication::focusWidget(), shell->navItem(3));
        QTest::keyClick(shell->navItem(3), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), shell->navItem(2));
        QCOMPARE(tabStops(), 1);
        QCOMPARE(shell->selectedId(), QStringLiteral("overview")); // walking opens nothing
        QTest::keyClick(shell->navItem(2), Qt::Key_Space);
        QCOMPARE(shell->selectedId(), QStringLiteral("sales"));
        shell->navItem(2)->setFocus(Qt::TabFocusReason);
        // Sent to whichever widget has the focus after the section opened. None of the four
        // entries may hold it afterwards, or the sidebar would take more than one Tab to leave.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        for (int i = 0; i < 4; ++i)
            QVERIFY(QApplication::focusWidget() != shell->navItem(i));
    }

    void sidebarEntriesOpenSections() {
        auto shell = make();
        auto* item = shell->findChild<QPushButton*>("nav-chat");
        QVERIFY(item);
        QCOMPARE(item, shell->navItem(3));
        QTest::mouseClick(item, Qt::LeftButton);
        QCOMPARE(shell->selectedId(), QStringLiteral("chat"));
        // Both the new and the old entry are checked, because marking the new one without clearing
        // the old would show two entries as selected.
        QCOMPARE(item->property("selected").toBool(), true);
        QCOMPARE(shell->navItem(0)->property("selected").toBool(), false);
        // Group headings stand above their first entry, in upper case.
        QCOMPARE(shell->findChild<QLabel*>("group-purchases")->text(), QStringLiteral("BOOKKEEPING"));
        QCOMPARE(shell->findChild<QLabel*>("group-chat")->text(), QStringLiteral("WORK"));
        // Sales was given no group. A heading here would mean that the group of the entry before
        // it was repeated.
        QVERIFY(!shell->findChild<QLabel*>("group-sales"));
        QTest::mouseClick(shell->findChild<QPushButton*>("shellAccount"), Qt::LeftButton);
        QCOMPARE(accounts, 1);
    }

    // Replaces the section list while a page is open above the base of sales. The navigator is
    // compared by pointer and the depth must still be 1, so a stack that was rebuilt under the
    // same id would be noticed.
    void appendedSectionKeepsSelectionAndStacks() {
        auto shell = make();
        shell->open("sales");
        Navigator* sales = shell->builtNavigator("sales");
        sales->show(new Page);
        // Starts from the shell's own list, so the ids and their order stay as they were. The
        // change is one entry more at the end and one new label at index 1, which is purchases.
        QList<DesktopSection> list = shell->sections();
        list.append(section(built, "bank"));
        list[1].label = QStringLiteral("Renamed");
        shell->setSections(list);
        QCOMPARE(shell->selectedId(), QStringLiteral("sales"));
        QCOMPARE(shell->builtNavigator("sales"), sales);
        QCOMPARE(sales->depth(), 1);
        QVERIFY(shell->findChild<QPushButton*>("nav-bank"));
        QCOMPARE(static_cast<QPushButton*>(shell->navItem(1))->toolTip(), QStringLiteral("Renamed"));
        QCOMPARE(built.count.value("bank"), 0);
        shell->open("bank");
        QCOMPARE(built.count.value("bank"), 1);
    }

    // In a sidebar longer than the window the open section's entry stays in
    // sight, also when the entries are made again in another language.
    void theOpenSectionStaysInSight() {
        QList<DesktopSection> list;
        // Gives 24 entries with a heading at 0, 4, 8, 12, 16 and 20, too many for a window 480
        // high. Entry s22 is near the end, so it comes into sight only by scrolling.
        for (int i = 0; i < 24; ++i)
            list.append(section(built, QStringLiteral("s%1").arg(i),
                                i % 4 == 0 ? QStringLiteral("Group") : QString()));
        DesktopShell shell(
            QStringLiteral("Bakkerij De Zon"), QString(), list, [] {}, [] {});
        shell.resize(1040, 480);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell, testing::waitBudget()));
        auto* scroll = shell.findChild<QScrollArea*>("sidebarScroll");
        QVERIFY(scroll);
        // Maps the entry into the coordinates of the scroll area's viewport and asks for the whole
        // rectangle, so an entry cut off at the edge counts as out of sight.
        const auto inSight = [&] {
            QWidget* entry = shell.navItem(shell.selected());
            const QRect shown(entry->mapTo(scroll->viewport(), QPoint(0, 0)), entry->size());
            return scroll->viewport()->rect().contains(shown);
        };
        shell.open(QStringLiteral("s22"));
        WAIT_VERIFY(inSight());
        // The ids stay the same while the labels change, which is what lets the shell find the
        // selection again. The check is then repeated on the new entries.
        for (DesktopSection& s : list)
            s.label = QStringLiteral("عنوان ") + s.id;
        shell.setSections(list);
        QCOMPARE(shell.selectedId(), QStringLiteral("s22"));
        WAIT_VERIFY(inSight());
    }

    void countsAsAWideLayoutWhileItLives() {
        // Taken as the starting point so that the test measures the change and does not depend on
        // a count of 0. The inner block ends the shell's life before the last comparison.
        const int before = wideCount();
        {
            auto shell = make();
            QCOMPARE(wideCount(), before + 1);
        }
        QCOMPARE(wideCount(), before);
    }

    // An organisation's name and an entry's label of any length show their
    // start, and their tool tips hold a cut of a few thousand characters,
    // not the whole text (a tool tip lays its text out whole at each hover).
    void hugeNamesAreCutInToolTips() {
        QString huge;
        // Each turn adds 31 characters, so the loop stops after 6452 turns at 200012.
        while (huge.size() < 200'000)
            huge += QStringLiteral("Bakkerij De Gouden Korenschoof ");
        // A separate Built, because this shell does not come from make(). It is declared before
        // the shell and so is destroyed after it, which keeps the builders' reference valid.
        Built made;
        DesktopSection long_ = section(made, "overview");
        long_.label = huge;
        DesktopShell shell(
            huge, QString(), {long_, section(made, "sales")}, [] {}, [] {});
        shell.resize(1200, 800);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell, testing::waitBudget()));
        QVERIFY(testing::settle());
        auto* title = shell.findChild<QLabel*>("shellTitle");
        QVERIFY(title->text().endsWith(QStringLiteral("…")));
        const QString titleTip = title->toolTip();
        QVERIFY(titleTip.startsWith(QStringLiteral("Bakkerij De Gouden Korenschoof")));
        QVERIFY2(titleTip.size() <= kwantel::bidi::kParagraphMost,
                 qPrintable(QString::number(titleTip.size())));
        auto* entry = static_cast<QPushButton*>(shell.navItem(0));
        QVERIFY(entry->text().endsWith(QStringLiteral("…")));
        QVERIFY(entry->toolTip().startsWith(QStringLiteral("Bakkerij De Gouden Korenschoof")));
        QVERIFY2(entry->toolTip().size() <= kwantel::bidi::kParagraphMost,
                 qPrintable(QString::number(entry->toolTip().size())));
        // However long the label is, the sidebar stops at its largest width; the rest of the label
        // is cut instead.
        QCOMPARE(shell.findChild<QWidget*>("sidebar")->width(), kwantel::desktop_shell::kSidebarMaxWidth);
    }

    // Language and direction are set before the shell is made. The wait is for the layout, since
    // both widgets have no useful position until it has run.
    void sidebarOnTheRightInArabic() {
        kwantel::l10n::appLanguage().set(AppLanguage::ar);
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        auto shell = make();
        auto* sidebar = shell->findChild<QWidget*>("sidebar");
        auto* content = shell->findChild<QWidget*>("shellContent");
        WAIT_VERIFY(sidebar->geometry().x() > content->geometry().x());
        QCOMPARE(sidebar->width(), 248);
        QCOMPARE(shell->findChild<QPushButton*>("shellAccount")->toolTip(),
                 QStringLiteral("الحساب والإعدادات"));
    }
};

// The wide sign-in wraps the sign-in screen and counts as a wide layout.
class WideSignInTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::FakeService> service;
    std::unique_ptr<kwantel::Api> api;

  private Q_SLOTS:
    void init() {
        testing::installFakePlatform();
        service = std::make_unique<testing::FakeService>();
        api = std::make_unique<kwantel::Api>(service->baseUrl(), QStringLiteral("http://127.0.0.1:9"));
    }
    // The Api goes before the service whose address it was given, the reverse of init().
    void cleanup() {
        api.reset();
        service.reset();
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }

    // Crosses the limit in both directions, 999 to 1000 and back, with one Login object. In the
    // narrow form it sits directly in the wrapper and in the wide form deeper, inside a pane, so
    // its parent tells which layout holds it. The same pointer must come back from login(), as a
    // new sign-in screen would start empty.
    void twoPanesFromAThousand() {
        QCOMPARE(wideCount(), 0);
        auto* login = new kwantel::Login(*api, std::nullopt, {}, {});
        kwantel::DesktopSignIn signIn(login);
        signIn.resize(999, 700);
        signIn.show();
        WAIT_VERIFY(signIn.isVisible());
        // The checks that follow expect nothing to have happened, so they would pass at once even
        // if the layout was still to be chosen. Letting things settle first gives them meaning.
        QVERIFY(testing::settle());
        QVERIFY(!signIn.wide());
        QCOMPARE(wideCount(), 0);
        QCOMPARE(login->parentWidget(), &signIn);

        signIn.resize(1000, 700);
        WAIT_VERIFY(signIn.wide());
        QCOMPARE(wideCount(), 1);
        QVERIFY(signIn.findChild<QWidget*>("brandPane"));
        QVERIFY(login->parentWidget() != &signIn);
        QVERIFY(login->isVisible());
        QCOMPARE(signIn.login(), login);

        signIn.resize(999, 700);
        WAIT_VERIFY(!signIn.wide());
        QCOMPARE(wideCount(), 0);
        QCOMPARE(login->parentWidget(), &signIn);
        QVERIFY(login->isVisible());
        QVERIFY(!signIn.findChild<QWidget*>("brandPane"));
    }

    void brandPaneTexts_data() {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("headline");
        QTest::newRow("en") << AppLanguage::en << QStringLiteral("Your books on one screen.");
        QTest::newRow("nl") << AppLanguage::nl << QStringLiteral("Uw boekhouding op één scherm.");
        QTest::newRow("ar") << AppLanguage::ar << QStringLiteral("دفاترك على شاشة واحدة.");
    }
    void brandPaneTexts() {
        QFETCH(AppLanguage, language);
        QFETCH(QString, headline);
        kwantel::l10n::appLanguage().set(language);
        QGuiApplication::setLayoutDirection(language == AppLanguage::ar ? Qt::RightToLeft : Qt::LeftToRight);
        kwantel::DesktopSignIn signIn(new kwantel::Login(*api, std::nullopt, {}, {}));
        signIn.resize(1200, 700);
        signIn.show();
        WAIT_VERIFY(signIn.wide());
        QCOMPARE(signIn.findChild<QLabel*>("brandHeadline")->text(), headline);
        QCOMPARE(signIn.findChildren<QWidget*>("brandPoint").size(), 4);
        auto* brand = signIn.findChild<QWidget*>("brandPane");
        auto* pane = signIn.findChild<QWidget*>("signInPane");
        // The brand pane leads: left, or right in Arabic.
        WAIT_COMPARE(brand->geometry().x() > pane->geometry().x(), language == AppLanguage::ar);
        QVERIFY(signIn.login()->width() <= 520);
    }
};

// The root: the sign-in screen in a wide window, then the wide home.
class WideRootTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::FakeService> service;

    // Scripts an answer for the requests the home screen sends once it replaces the sign-in. The
    // overview holds a single figure because no test in this class looks at the amounts.
    void scriptHome() {
        service->onJson("GET", "/organizations",
                        Json::array({{{"id", 101},
                                      {"name", "Bakkerij De Zon"},
                                      {"role", "OWNER"},
                                      {"legal_form", "EENMANSZAAK"},
                                      {"is_demo", false},
                                      {"activation_status", "ACTIVE"}}}));
        service->onJson("GET", "/organizations/101/owner-overview", {{"bankAndCashCents", 100}});
        service->onJson("GET", "/admin/me", {{"admin", false}});
        service->onJson("GET", "/auth/security", {{"required", false}, {"strong", true}});
        service->onJson("GET", "/organizations/101/connections", Json::object());
        service->onJson("GET", "/auth/profile", {{"emailVerified", true}});
    }

  private Q_SLOTS:
    void init() {
        testing::installFakePlatform();
        service = std::make_unique<testing::FakeService>();
        scriptHome();
    }
    void cleanup() { service.reset(); }

    // Watches the change from sign-in to home from two sides: the signal records each value the
    // counter takes, and a timer samples the column's width limit. Looking at the end state alone
    // would miss a short fall to 0, or a narrow column for a moment, between the two layouts.
    void wideCountNeverZeroFromSignInToHome() {
        QCOMPARE(wideCount(), 0);
        kwantel::Kwantel root(service->baseUrl(), QStringLiteral("http://127.0.0.1:9"));
        auto* column = root.findChild<QWidget*>("rootColumn");
        root.resize(1280, 800);
        root.show();
        WAIT_COMPARE(root.screen(), kwantel::Kwantel::Screen::login);
        auto* signIn = qobject_cast<kwantel::DesktopSignIn*>(root.navigator()->base());
        QVERIFY(signIn);
        WAIT_VERIFY(signIn->wide());
        QCOMPARE(wideCount(), 1);
        // QWIDGETSIZE_MAX is Qt's value for a widget without a width limit.
        WAIT_COMPARE(column->maximumWidth(), QWIDGETSIZE_MAX);

        QList<int> counts;
        QList<int> limits;
        auto watch = connect(&kwantel::desktop_shell::wideShell(), &kwantel::Counter::changed, this,
                             [&](int value) { counts.append(value); });
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] { limits.append(column->maximumWidth()); });
        poll.start(1);

        root.signedIn(Json{{"id", 101},
                           {"name", "Bakkerij De Zon"},
                           {"role", "OWNER"},
                           {"legal_form", "EENMANSZAAK"},
                           {"is_demo", false},
                           {"activation_status", "ACTIVE"}});
        auto* home = qobject_cast<kwantel::Home*>(root.navigator()->base());
        QVERIFY(home);
        // Checked without a wait, because the shell has to exist before the sign-in gives up its
        // share. The counter can then go 1, 2, 1, where the other order would give 1, 0, 1.
        QVERIFY(home->shell()); // made before the sign-in went
        WAIT_VERIFY(!root.findChild<kwantel::DesktopSignIn*>());
        // The loop over the samples would pass on an empty list, so at least two are required.
        WAIT_VERIFY(limits.size() >= 2);
        QVERIFY(testing::settle());
        // Recording has to stop before the window is narrowed below, where the count does fall to
        // 0.
        disconnect(watch);
        poll.stop();
        QCOMPARE(wideCount(), 1);
        QVERIFY(!counts.isEmpty());
        for (int value : std::as_const(counts))
            QVERIFY2(value > 0, "the count of wide layouts fell to zero");
        for (int limit : std::as_const(limits))
            QCOMPARE(limit, QWIDGETSIZE_MAX);
        QVERIFY(!root.findChild<kwantel::DesktopSignIn*>());

        // Narrowing the window: the narrow home, and the 820 column from the
        // next turn of the event loop on.
        root.resize(999, 800);
        // The resize reaches the visible home within the call, so the shell is already gone here
        // and its count with it.
        QVERIFY(!home->shell());
        QCOMPARE(wideCount(), 0);
        QCOMPARE(column->maximumWidth(), QWIDGETSIZE_MAX);
        WAIT_COMPARE(column->maximumWidth(), 820);
        QVERIFY(home->findChild<QWidget*>("homeNarrow"));
    }
};

// The classes use Q_OBJECT inside a .cpp, so the moc output is included at the end of it, after
// their declarations.
KWANTEL_TEST(DesktopShellTest)
KWANTEL_TEST(WideSignInTest)
KWANTEL_TEST(WideRootTest)
#include "test_desktop_shell.moc"
