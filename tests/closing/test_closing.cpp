// Every registered screen closed while what it waits for is held back: no
// line of a screen may run after the screen has gone.
//
// Each feature of the registry is opened in the wide home, against the
// recording fake answering with the stand-in's data (its demo data afresh
// for each opening), by each role: the owner meets every registered screen,
// a manager, a reviewer (the platform's operator) and a user who only sends
// receipts meet those their home offers them. A screen is closed once while
// its first load is held. Otherwise it loads; then every answer is held,
// and so are the pickers and the share sheet; each enabled button of the
// screen is pressed (of a button's menu one entry per opening, in turn) and
// Enter is pressed in each field (after typing a plausible value into an
// empty one), and the current row of each list is opened with Enter and
// with a click; a page that a press pushes over the screen is walked once
// per opening (the answers held so far go, so that it loads; then its own
// buttons are pressed with answers held); what a press opens over the
// screen (a menu, a dialog, a page, another section) is closed again, with
// Esc where a user would; and the
// screen is closed as a user closes it: with Esc (answering "Discard" when
// it asks about what was typed, as a user who leaves does), with the
// sidebar entry of its section, or by signing out. Then the held answers
// go, as the service's answers or as failures (500). One opening of each
// outcome lets its first answers go while the screen stays, and presses
// everything again, answers held, before it closes the screen (a second
// phase). A line that runs after its screen has gone touches freed memory:
// the sanitizer build reports it and ends the program there; a plain build
// mostly crashes. A screen on which nothing was pressed fails, and so does
// one that asked the service something and was never closed while an answer
// was held, or whose presses asked something and that was never closed
// while an answer to them was held.
//
// The screens that are no feature are walked the same way, each by one
// role under one outcome: the office page of a bookkeeper and of a user of
// several businesses, and the sign-up (at its first step, and brought to
// its last), each alone in the program's window and closed by closing it
// (the office also by its own sign-out and by opening a client, which
// hand the window to another screen); the
// overview's dashboard in the wide home, closed by signing out or with the
// window; the home's tiles and cards in a window too narrow for the shell.
// The control panel's review of an organisation is a page its list opens.
// Cards and tiles that lead somewhere are clicked as buttons are pressed.
//
// A press that starts a request disables the screen's other buttons, so a
// screen is opened again, the buttons not yet pressed first, until every
// button found on it has been pressed under each outcome (or an opening
// presses nothing new), and at least once for each way of closing it. A
// screen whose main action lies behind steps is brought there first (the
// add-employee wizard). Each opening is named on the output before it
// starts, so that a report says which screen and which way of closing found
// it; KWANTEL_CLOSING_VERBOSE also names each press.
#include "core/address_field.h"
#include "core/api.h"
#include "core/date_field.h"
#include "core/features.h"
#include "core/l10n.h"
#include "core/link_banner.h"
#include "core/navigation.h"
#include "core/screen.h"
#include "core/widgets.h"
#include "getting_started/onboarding.h"
#include "home/desktop_shell.h"
#include "home/home.h"
#include "staff/wizard_road.h"
#include "support/documents.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/feature_records.h"
#include "support/home_window.h"
#include "support/local_stand_in.h"
#include "support/run_task.h"
#include "support/screens.h"
#include "support/settle.h"
#include "support/test_main.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

using kwantel::Feature;
using kwantel::Json;
using kwantel::Navigator;
using kwantel::Page;
using kwantel::Place;

namespace {

const QString kOrigin = QStringLiteral("http://127.0.0.1:8787");
// A guard against a wait that never ends, far above what any wait takes.
constexpr int kGuardMs = 60000;
// The connections the client opens to one host at most (the network
// library's limit): further requests wait for one of them.
constexpr int kConnections = 6;
// The most times one screen is opened for one outcome.
constexpr int kMostRuns = 8;

// How a user closes a screen.
enum class Closing { escape, sidebar, signOut, window };

const char* nameOf(Closing closing) {
    switch (closing) {
    case Closing::escape:
        return "Esc";
    case Closing::sidebar:
        return "the sidebar";
    case Closing::signOut:
        return "signing out";
    case Closing::window:
        return "closing the window";
    }
    return "?";
}

// What the held answers go as.
enum class Outcome { success, failure };

// Who opens the screens: a user of the demo data at the home of one of
// their businesses. Each role meets the screens offered to it, and a screen
// shows and sends by the role what it may.
struct Role {
    const char* name;
    const char* email;
    int organization; // the business's id
    QList<Outcome> outcomes;
};
const QList<Role>& roles() {
    static const QList<Role> table = {
        // The owner meets every registered screen, under both outcomes.
        {"owner", "owner@kwantel.test", 101, {Outcome::success, Outcome::failure}},
        {"manager", "multi@kwantel.test", 103, {Outcome::success}},
        // The platform's operator, with the control panel, reviews the
        // bakery's books.
        {"reviewer", "admin@kwantel.test", 101, {Outcome::failure}},
        // A bookkeeping office's user who only sends receipts.
        {"dataEntry", "office@kwantel.test", 107, {Outcome::success}},
    };
    return table;
}
// The roles that meet only the screens of the program's own (no business):
// a bookkeeper's office, and the sign-up of a new account.
const QList<Role>& rolesWithoutHome() {
    static const QList<Role> table = {
        {"bookkeeper", "bookkeeper@kwantel.test", 0, {Outcome::success}},
        {"newcomer", "new@kwantel.test", 0, {Outcome::failure}},
    };
    return table;
}
const Role* roleNamed(const QString& name) {
    for (const QList<Role>* table : {&roles(), &rolesWithoutHome()})
        for (const Role& r : *table)
            if (name == QLatin1String(r.name))
                return &r;
    return nullptr;
}

// The screens that are no feature of the registry, each met by one role
// under one outcome: the office page (of a bookkeeper, and of a user of
// several businesses), the sign-up, the overview's dashboard in the wide
// home and the home's tiles and cards in a narrow one. The control panel's
// review of an organisation is a page that the panel's list opens: it is
// walked there.
struct OtherScreen {
    const char* id;
    const char* role;
};
const QList<OtherScreen>& otherScreens() {
    static const QList<OtherScreen> table = {
        {"office", "bookkeeper"},           {"office", "manager"},  {"onboarding", "newcomer"},
        {"onboardingLastStep", "newcomer"}, {"dashboard", "owner"}, {"homeTiles", "owner"},
    };
    return table;
}

// The ways a user closes the screen of `feature`. A bottom sheet covers
// the window: only Esc reaches it. A page of the account menu lies on the
// root's stack over the whole shell: only Esc reaches it too.
QList<Closing> closingsOf(const Feature& feature) {
    if (feature.sheet || feature.place == Place::accountMenu)
        return {Closing::escape};
    return {Closing::escape, Closing::sidebar, Closing::signOut};
}

// Brings a screen whose main action lies behind steps there; false when it
// did not get there.
using Preparation = std::function<bool(Page*)>;
const std::map<QString, Preparation>& preparations() {
    static const std::map<QString, Preparation> table = {
        {QStringLiteral("addEmployee"),
         [](Page* page) {
             auto* wizard = qobject_cast<kwantel::SimpleAddEmployeePage*>(page);
             return wizard && testing::fillAddEmployeeWizard(wizard);
         }},
    };
    return table;
}

// Brings the sign-up to its last step, everything on it filled in but the
// step not sent: the business is one whose registration is not finished.
bool toLastStep(Page* page) {
    auto* flow = qobject_cast<kwantel::OnboardingFlow*>(page);
    if (!flow)
        return false;
    const auto tick = [flow](const char* name) {
        auto* box = flow->findChild<QCheckBox*>(QLatin1String(name));
        if (box)
            box->setChecked(true);
        return box != nullptr;
    };
    const auto type = [flow](const char* name, const char* text) {
        auto* field = flow->findChild<QLineEdit*>(QLatin1String(name));
        if (field)
            field->setText(QLatin1String(text));
        return field != nullptr;
    };
    const auto send = [flow](int step) {
        auto* next = flow->findChild<QPushButton*>(QStringLiteral("stepButton"));
        if (!next || !next->isEnabled())
            return false;
        next->click();
        return testing::waitFor([flow, step] { return flow->step() == step && !flow->busy(); });
    };
    auto* owner = flow->findChild<QAbstractButton*>(QStringLiteral("ownerCard"));
    if (!owner)
        return false;
    owner->click();
    return send(1) && tick("notFinished") && type("kvkSearch", "Bakkerij Visser") && send(2) &&
           type("firstName", "Anna") && type("lastName", "Visser") && type("mobile", "0612345678") &&
           tick("consent") && flow->canContinue();
}

// The screens that a role meets with nothing to press on them.
bool nothingToPress(const QString& role, const QString& id) {
    // The user who only sends receipts has no passkey: the page lists none.
    return role == QLatin1String("dataEntry") && id == QLatin1String("passkeys");
}

// A button to press, an entry of a button's menu to choose, a field to
// press Enter in, or the current row of a list to press Enter on or click
// (`click`). Its key names it again when the screen is opened again.
struct Action {
    QPointer<QWidget> widget;
    QPointer<QAction> entry;
    QString key;
    bool primary = false;
    bool click = false;

    bool usable() const {
        if (entry)
            return entry->isEnabled() && entry->isVisible() && widget && widget->isVisible();
        return widget && widget->isVisible() && widget->isEnabled();
    }
};

bool isField(const QWidget* w) {
    // The line edit inside a spin box or a drop-down is theirs.
    const QWidget* parent = w->parentWidget();
    if (qobject_cast<const QAbstractSpinBox*>(parent) || qobject_cast<const QComboBox*>(parent))
        return false;
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(w))
        return !edit->isReadOnly();
    if (auto* edit = qobject_cast<const QTextEdit*>(w))
        return !edit->isReadOnly();
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QComboBox*>(w);
}

// The enabled buttons and fields on `screen`, in the order they stand (the
// form's primary actions first). A button's menu is one action: its
// entries lead to one choice, and opening `turn` chooses the entry `turn`
// (counting round).
QList<Action> actionsOn(QWidget* screen, int turn) {
    QList<Action> primaries;
    QList<Action> others;
    QHash<QString, int> seen;
    const auto add = [&](Action a, const QString& what) {
        a.key = what + QLatin1Char('#') + QString::number(seen[what]++);
        (a.primary ? primaries : others).append(a);
    };
    for (QWidget* w : screen->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled())
            continue;
        const QString name =
            QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('/') + w->objectName();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            // The app bar's arrow closes the page: closing is a step of its own.
            if (button->objectName() == QLatin1String("back"))
                continue;
            // A menu is chosen from, not shown: showing it runs a loop of its own.
            if (auto* tool = qobject_cast<QToolButton*>(button); tool && tool->menu()) {
                QList<QAction*> entries;
                for (QAction* entry : tool->menu()->actions())
                    if (entry->isEnabled() && entry->isVisible() && !entry->isSeparator())
                        entries.append(entry);
                if (!entries.isEmpty())
                    add({w, entries.at(turn % entries.size()), {}, false}, name + QStringLiteral(">menu"));
                continue;
            }
            add({w, nullptr, {}, button->property("role").toString() == QLatin1String("primary")},
                name + QLatin1Char(':') + button->text());
        } else if (isField(w)) {
            add({w, nullptr, {}, false}, name);
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w);
                   view && view->model() && view->model()->rowCount(view->rootIndex()) > 0) {
            add({w, nullptr, {}, false}, name + QStringLiteral(":row Enter"));
            add({w, nullptr, {}, false, true}, name + QStringLiteral(":row click"));
        } else if (auto* tile = qobject_cast<kwantel::Tile*>(w);
                   (tile && tile->clickable()) || qobject_cast<kwantel::LinkBanner*>(w)) {
            // A card or tile that leads somewhere is clicked.
            add({w, nullptr, {}, false, true}, name + QStringLiteral(":card"));
        }
    }
    return primaries + others;
}

// What a user types into an empty field before pressing Enter in it: an
// e-mail address where one is asked for, a phone number, a date in a date field,
// else a number (a plausible text too). Nothing in an address field: its
// look-ups go to a service of their own, outside the fake.
std::optional<QString> plausibleText(const QLineEdit* field) {
    for (const QObject* o = field->parent(); o; o = o->parent()) {
        if (qobject_cast<const kwantel::AddressField*>(o))
            return std::nullopt;
        if (qobject_cast<const kwantel::DateField*>(o))
            return QDate::currentDate().toString(Qt::ISODate);
    }
    const Qt::InputMethodHints hints = field->inputMethodHints();
    if (hints & Qt::ImhEmailCharactersOnly)
        return QStringLiteral("someone@example.com");
    if (hints & Qt::ImhDialableCharactersOnly)
        return QStringLiteral("0612345678");
    return QStringLiteral("12");
}

void press(const Action& a) {
    if (a.entry) {
        a.entry->trigger();
        return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(a.widget)) {
        button->click();
        return;
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(a.widget)) {
        // The current row, or the first when there is none.
        QModelIndex row = view->currentIndex();
        if (!row.isValid())
            row = view->model()->index(0, 0, view->rootIndex());
        if (!row.isValid())
            return;
        view->setFocus(Qt::OtherFocusReason);
        view->setCurrentIndex(row);
        view->scrollTo(row);
        if (a.click)
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(row).center());
        else
            QTest::keyClick(view, Qt::Key_Return);
        return;
    }
    if (a.click) {
        QTest::mouseClick(a.widget, Qt::LeftButton);
        return;
    }
    a.widget->setFocus(Qt::OtherFocusReason);
    if (auto* field = qobject_cast<QLineEdit*>(a.widget);
        field && field->text().isEmpty() && !field->isReadOnly())
        if (const std::optional<QString> text = plausibleText(field))
            QTest::keyClicks(field, *text);
    // Typing may have changed what the screen shows (a look-up, a refusal).
    if (a.widget && a.widget->isVisible() && a.widget->isEnabled())
        QTest::keyClick(a.widget, Qt::Key_Return);
}

// Runs the events until `done` holds, woken by each event rather than
// sleeping between looks (a wait for each answer adds up over the runs);
// false when that took over `guardMs`.
template <typename Done> bool waitUntil(Done done, int guardMs = kGuardMs) {
    QElapsedTimer clock;
    clock.start();
    // Wakes the loop for what no event announces (a worker's thread ending).
    QTimer tick;
    tick.start(5);
    while (!done()) {
        if (clock.elapsed() > guardMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Handles what is queued now, a page closed a moment ago going too.
void flush() {
    testing::settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A page that holds typed input asks before the sidebar or a sign-out takes
// it: the user lets the input go.
void discardTypedInput() {
    flush();
    auto* ask = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!ask || ask->objectName() != QLatin1String("discardDialog"))
        return;
    const QString discard = kwantel::l10n::tr("Weggooien", "Discard", "تجاهل");
    for (QPushButton* button : ask->findChildren<QPushButton*>())
        if (button->text() == discard) {
            button->click();
            break;
        }
    flush();
}

// The dialog shown over everything but `except`, the latest first.
QDialog* dialogOver(const QWidget* except) {
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()); modal && modal != except)
        return modal;
    QDialog* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog != except && dialog->isVisible())
            found = dialog;
    return found;
}

// KWANTEL_CLOSING_VERBOSE names each press with the time since the start.
bool verbose() {
    static const bool on = qEnvironmentVariableIsSet("KWANTEL_CLOSING_VERBOSE");
    return on;
}
QElapsedTimer& sinceStart() {
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer;
}

// What one screen found and did, over its runs.
struct Tally {
    QSet<QString> seen;    // every action found enabled on the screen
    QSet<QString> pressed; // the actions pressed, under either outcome
    QSet<QString> closers; // the actions that closed the screen
    int runs = 0;
    int requests = 0;      // requests held while the screen closed
    int sent = 0;          // requests its presses sent
    int asked = 0;         // requests it sent, its loads' too
    int closedHeld = 0;    // runs whose screen went while answers were held
    int closedLoading = 0; // runs whose screen went while its first load was held
    int notClosed = 0;     // runs whose screen stayed until the answers went
    QSet<QString> opened;  // the actions whose page was walked
    int openedPressed = 0; // presses on the pages they opened
};

// Answers "Discard what you typed?" with "Discard", as a user who leaves
// does; true when it was asked.
bool discardIfAsked() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* ask = qobject_cast<QDialog*>(w);
        if (!ask || !ask->isVisible() || ask->objectName() != QLatin1String("discardDialog"))
            continue;
        if (QPushButton* discard = testing::buttonWithText(ask, QStringLiteral("Discard"))) {
            discard->click();
            flush();
            return true;
        }
    }
    return false;
}

} // namespace

class ClosingTest : public QObject {
    Q_OBJECT
    testing::LocalStandIn local;
    std::unique_ptr<testing::FakeService> service;
    std::unique_ptr<kwantel::Api> api;
    testing::HomeWindow host;
    // The role that opens the screens now, and for each role its business,
    // the records its screens are opened with, and the features it meets.
    const Role* role = nullptr;
    struct Seat {
        Json organization;
        QVariantMap records;
        QStringList features;
    };
    std::map<QString, Seat> seats;
    Seat& seat() { return seats[QString::fromLatin1(role->name)]; }
    QTemporaryDir files;
    // The section whose stack holds the screen (none on the root's stack).
    QString section;
    // While set, every answer is a failure of the service.
    bool failing = false;

    bool signIn() {
        try {
            testing::runTask(
                api->request(QStringLiteral("/auth/login"), QStringLiteral("POST"),
                             Json{{"identifier", role->email}, {"password", "kwantel-demo-2026"}}),
                kGuardMs);
        } catch (const std::exception& e) {
            qWarning("sign-in: %s", e.what());
            return false;
        }
        return api->token().has_value();
    }

    bool showHome() {
        QString error;
        // After a sign-out the root shows the sign-in screen in the home's place.
        const bool shown = host.show(*api, seat().organization, QSize(1400, 900), &error, [this] {
            if (host.root)
                host.root->setBase(new QWidget);
        });
        if (!shown)
            qWarning("home: %s", qPrintable(error));
        return shown && quiet();
    }

    // Waits until nothing is under way: no answer held, no request open, no
    // work on a worker, and what they handed back handled.
    bool quiet() {
        const auto idle = [this] {
            return service->heldCount() == 0 && testing::noRequestUnderWay(*api) &&
                   QThreadPool::globalInstance()->activeThreadCount() == 0;
        };
        for (int stable = 0; stable < 2;) {
            if (!waitUntil(idle))
                return false;
            flush();
            stable = idle() ? stable + 1 : 0;
        }
        return true;
    }

    // The overview's stack, where pages opened from the shell's sections go.
    Navigator* overview() const {
        return host.shell() ? host.shell()->builtNavigator(QStringLiteral("overview")) : nullptr;
    }

    // Opens `feature` where a user meets it when closing it by `closing`,
    // and gives its page once shown.
    Page* open(const Feature& feature, Closing closing) {
        kwantel::FeatureContext context = host.home->context();
        context.options = seat().records;
        if (closing == Closing::signOut && feature.place == Place::section &&
            kwantel::features::isOffered(feature.id, context)) {
            // The first page of its own section.
            section = feature.id;
            Navigator* stack = host.openSection(feature.id);
            return stack ? qobject_cast<Page*>(stack->base()) : nullptr;
        }
        // A page of the account menu goes on the root's stack; any other on
        // the stack of the open section, as a page that a section's screen
        // opens (which section does not change how its entry closes it).
        QWidget* from = host.home;
        section.clear();
        if (feature.place != Place::accountMenu && overview()) {
            from = overview()->base();
            section = QStringLiteral("overview");
        }
        Navigator* stack = Navigator::of(from);
        QWidget* before = stack ? stack->top() : nullptr;
        kwantel::features::open(from, feature.id, context);
        Page* page = nullptr;
        (void)waitUntil([&] {
            if (stack && stack->top() != before)
                page = qobject_cast<Page*>(stack->top());
            else if (QDialog* sheet = dialogOver(host.window.get()))
                page = sheet->findChild<Page*>();
            return page && page->isVisible();
        });
        return page;
    }

    // Closes what a press opened over `screen`: a menu, a dialog (with Esc,
    // or given up on after a few), a page pushed over it. False when the
    // screen stays covered.
    bool uncover(const QPointer<Page>& screen) {
        QPointer<QDialog> last;
        int tries = 0;
        for (int i = 0; i < 30; ++i) {
            flush();
            if (!screen)
                return false;
            if (QWidget* popup = QApplication::activePopupWidget()) {
                popup->close();
                continue;
            }
            // A page pushed over the screen that holds what was typed
            // into it goes as a user leaving it lets it go.
            if (discardIfAsked())
                continue;
            if (QDialog* dialog = dialogOver(screen->window())) {
                tries = dialog == last ? tries + 1 : 0;
                last = dialog;
                // A dialog that Esc does not close is closed as its window is.
                if (tries < 3) {
                    QTest::keyClick(dialog, Qt::Key_Escape);
                } else {
                    if (verbose())
                        std::fprintf(stderr, "    Esc did not close %s\n", qPrintable(dialog->objectName()));
                    dialog->reject();
                }
                continue;
            }
            // A press that showed another section: back to the screen's.
            if (!section.isEmpty() && host.shell()->selectedId() != section) {
                host.shell()->open(section);
                continue;
            }
            Navigator* stack = screen->navigator();
            if (stack && stack->top() != screen) {
                QTest::keyClick(screen->window(), Qt::Key_Escape);
                continue;
            }
            return true;
        }
        return false;
    }

    // Presses every usable action on `screen`, those not yet pressed first.
    // One that closed the screen itself (a "Done") is pressed no more, so
    // that the later runs close it the user's ways.
    void pressAll(const QPointer<Page>& screen, Tally& tally, QSet<QString>& pressed,
                  bool walkOpened = true) {
        QList<Action> actions = actionsOn(screen, tally.runs);
        for (const Action& a : actions)
            tally.seen.insert(a.key);
        actions.removeIf([&tally](const Action& a) { return tally.closers.contains(a.key); });
        std::stable_partition(actions.begin(), actions.end(),
                              [&pressed](const Action& a) { return !pressed.contains(a.key); });
        for (const Action& a : actions) {
            if (!screen || !uncover(screen))
                return;
            if (!a.usable())
                continue;
            pressed.insert(a.key);
            if (verbose())
                std::fprintf(stderr, "    %lld ms: press %s\n",
                             static_cast<long long>(sinceStart().elapsed()), qPrintable(a.key));
            press(a);
            flush();
            if (!screen) {
                tally.closers.insert(a.key);
                continue;
            }
            Navigator* stack = screen->navigator();
            if (walkOpened && !tally.opened.contains(a.key) && stack && stack->top() != screen)
                if (QPointer<Page> over = qobject_cast<Page*>(stack->top())) {
                    tally.opened.insert(a.key);
                    walk(over, tally);
                }
        }
        if (screen)
            uncover(screen);
    }

    // A page that a press pushed over the screen: the answers held so far
    // go, so that it loads; then its own buttons are pressed with answers
    // held, and it is closed (by uncovering the screen) while they are.
    void walk(const QPointer<Page>& over, Tally& tally) {
        if (verbose())
            std::fprintf(stderr, "    %lld ms: into %s\n", static_cast<long long>(sinceStart().elapsed()),
                         over->metaObject()->className());
        const Outcome outcome = failing ? Outcome::failure : Outcome::success;
        letGo();
        QVERIFY2(quiet(), "the held answers were not all read");
        if (!over)
            return;
        holdEverything(outcome);
        Tally there;
        QSet<QString> pressedThere;
        pressAll(over, there, pressedThere, false);
        tally.openedPressed += int(pressedThere.size());
    }

    // Closes `screen` by `closing`; the sign-out lets its own request go.
    void close(QPointer<Page> screen, Closing closing) {
        switch (closing) {
        case Closing::escape:
            // A screen that holds what was typed asks first: it goes.
            for (int i = 0; i < 6 && screen; ++i) {
                QTest::keyClick(screen->window(), Qt::Key_Escape);
                flush();
                discardIfAsked();
            }
            break;
        case Closing::sidebar:
            // The open section's entry takes its stack back to its first page.
            if (QWidget* entry = host.shell()->findChild<QWidget*>(QStringLiteral("nav-") + section))
                QTest::mouseClick(entry, Qt::LeftButton);
            discardTypedInput();
            break;
        case Closing::signOut: {
            QTest::mouseClick(host.shell()->findChild<QWidget*>(QStringLiteral("shellAccount")),
                              Qt::LeftButton);
            QDialog* menu = testing::waitForDialog(QStringLiteral("accountMenu"));
            QVERIFY2(menu, "the account menu did not show");
            QTest::mouseClick(menu->findChild<QWidget*>(QStringLiteral("menu-signout")), Qt::LeftButton);
            QDialog* confirm = testing::waitForDialog(QStringLiteral("signOutDialog"));
            QVERIFY2(confirm, "the sign-out question did not show");
            testing::buttonWithText(confirm, QStringLiteral("Sign out"))->click();
            discardTypedInput();
            // The client sends the sign-out's request once one of its
            // connections to the service is free: while each of them waits
            // for a held answer, the answers held longest go first, one by
            // one, as a slow service gives them.
            const auto signingOut = [this] {
                return service->count("POST", QStringLiteral("/auth/logout")) > 0;
            };
            while (!signingOut()) {
                QVERIFY2(waitUntil([&] { return signingOut() || service->heldCount() >= kConnections; }),
                         "signing out sent no request");
                if (signingOut())
                    break;
                const qsizetype asked = service->requests().size();
                QVERIFY(service->releaseOldest());
                QVERIFY2(waitUntil([&] { return service->requests().size() > asked; }),
                         "a connection set free sent nothing");
            }
            if (verbose())
                std::fprintf(stderr, "    %lld ms: signing out\n",
                             static_cast<long long>(sinceStart().elapsed()));
            service->release("POST", QStringLiteral("/auth/logout"));
            QVERIFY2(waitUntil([this] { return !host.home; }), "signing out did not end");
            if (verbose())
                std::fprintf(stderr, "    %lld ms: signed out\n",
                             static_cast<long long>(sinceStart().elapsed()));
            break;
        }
        case Closing::window:
            // The program's window goes with all it shows.
            host.close();
            break;
        }
        if (closing != Closing::escape)
            QVERIFY2(waitUntil([&screen] { return !screen; }), "the screen stayed");
    }

    // From here on nothing is answered and no picker or sheet closes; what
    // is let go goes as `outcome`.
    void holdEverything(Outcome outcome) {
        service->clearRequests();
        service->hold();
        failing = outcome == Outcome::failure;
        auto& picker = testing::picker();
        const QString bill = files.filePath(QStringLiteral("bill.pdf"));
        picker.files = {
            kwantel::platform::PickedFile{bill, QStringLiteral("bill.pdf"), QFileInfo(bill).size()}};
        picker.images = {QByteArray("\xFF\xD8\xFF\xE0 picture")};
        picker.locations = {files.filePath(QStringLiteral("saved.pdf"))};
        picker.holding = true;
        testing::shareSheet().holding = true;
    }

    // Lets every held answer, picker and sheet go.
    void letGo() {
        testing::picker().holding = false;
        testing::shareSheet().holding = false;
        testing::picker().gate.open();
        testing::shareSheet().gate.open();
        service->release();
    }

    // A screen to walk: how it is opened for a way of closing it (its page
    // once shown), the ways a user closes it, the steps that bring it to its
    // main action, and whether it is opened in the wide home of the role's
    // business (else it opens its own window).
    struct Target {
        QString id;
        std::function<Page*(Closing)> open;
        QList<Closing> closings;
        Preparation prepare;
        bool inHome = true;
    };

    Target featureTarget(const Feature& feature) {
        Target t{feature.id, [this, &feature](Closing closing) { return open(feature, closing); },
                 closingsOf(feature)};
        // The owner's business is the one the steps are filled for.
        if (auto prepare = preparations().find(feature.id);
            role == &roles().front() && prepare != preparations().end())
            t.prepare = prepare->second;
        return t;
    }

    // Shows `base` alone in a window of `size`, as the program shows a
    // screen of its own, and gives it once shown.
    Page* showAlone(QWidget* base, QSize size = QSize(1400, 900)) {
        host.close();
        section.clear();
        QString error;
        if (!host.showBase(base, size, &error)) {
            qWarning("window: %s", qPrintable(error));
            return nullptr;
        }
        QPointer<Page> page = qobject_cast<Page*>(base);
        (void)waitUntil([&page] { return !page || page->isVisible(); });
        return page;
    }

    Target otherTarget(const QString& id) {
        // What the program does when the screen hands over (a client
        // opened, a sign-up done, a sign-out): another screen takes the
        // root's base.
        const auto leave = [this] {
            if (host.root)
                host.root->setBase(new QWidget);
        };
        const QList<Closing> window{Closing::window};
        if (id == QLatin1String("office"))
            return {id,
                    [this, leave](Closing) {
                        return showAlone(kwantel::features::neighbours().office(
                            *api, [leave](const Json&) { leave(); }, leave));
                    },
                    window,
                    {},
                    false};
        if (id == QLatin1String("onboardingLastStep"))
            return {id,
                    [this, leave](Closing) {
                        return showAlone(kwantel::features::neighbours().onboarding(*api, leave));
                    },
                    window, toLastStep, false};
        if (id == QLatin1String("onboarding"))
            return {id,
                    [this, leave](Closing) {
                        return showAlone(kwantel::features::neighbours().onboarding(*api, leave));
                    },
                    window,
                    // Who the user is chosen, so that the step can be sent.
                    [](Page* page) {
                        auto* owner = page->findChild<QAbstractButton*>(QStringLiteral("ownerCard"));
                        if (owner)
                            owner->click();
                        return owner != nullptr;
                    },
                    false};
        if (id == QLatin1String("dashboard"))
            return {id,
                    [this](Closing) -> Page* {
                        Navigator* stack = host.openSection(QStringLiteral("overview"));
                        section = QStringLiteral("overview");
                        return stack ? qobject_cast<Page*>(stack->base()) : nullptr;
                    },
                    {Closing::signOut, Closing::window}};
        // The home's tiles and cards, in a window too narrow for the shell.
        return {id,
                [this, leave](Closing) -> Page* {
                    auto* home = new kwantel::Home(*api, seat().organization, leave);
                    Page* page = showAlone(home, QSize(420, 900));
                    host.home = home;
                    return page;
                },
                window,
                {},
                false};
    }

    // One opening of `feature`: loaded, every answer held, everything
    // pressed, closed by `closing`, the answers let go as `outcome`. Opened
    // `whileLoading`, its first load is held and it is closed so.
    enum class Phases { loading, one, two };
    void run(const Target& target, Closing closing, Outcome outcome, Tally& tally, QSet<QString>& pressed,
             Phases phases = Phases::one) {
        const bool whileLoading = phases == Phases::loading;
        std::fprintf(stderr, "closing %s/%s by %s%s, answers %s (%lld ms)\n", role->name,
                     qPrintable(target.id), nameOf(closing),
                     whileLoading            ? " while it loads"
                     : phases == Phases::two ? " in a second phase"
                                             : "",
                     outcome == Outcome::success ? "as given" : "failing",
                     static_cast<long long>(sinceStart().elapsed()));
        ++tally.runs;
        // A language chosen on an earlier opening (the sign-up offers the
        // choice) is undone too.
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en);
        // Every run meets the same data: what an earlier run saved (an
        // approval, a question answered) is undone.
        QString error;
        QVERIFY2(local.load(QStringLiteral(KWANTEL_LOCALSERVICE_DATA), kOrigin, &error, 0),
                 qPrintable(error));
        QVERIFY(signIn());
        // The records of this data (its ids are made afresh).
        if (!seat().organization.is_null())
            seat().records =
                testing::featureRecords(*api, kwantel::json::display(seat().organization.at("id")));
        if (target.inHome && !host.shell())
            QVERIFY(showHome());
        if (whileLoading)
            holdEverything(outcome);
        QPointer<Page> screen = target.open(closing);
        QVERIFY2(screen, "the screen did not open");
        if (whileLoading) {
            // Its load is asked for, and its answer held.
            auto* loading = qobject_cast<kwantel::Screen*>(screen.data());
            QVERIFY2(testing::waitFor([&] {
                         return !screen || service->heldCount() > 0 || !loading || !loading->loading();
                     }),
                     "the screen's load was never asked for");
        } else {
            QVERIFY2(quiet(), "the screen did not end loading");
            if (target.prepare) {
                QVERIFY2(target.prepare(screen), "the screen did not get to its main action");
                QVERIFY(quiet());
            }
            holdEverything(outcome);
            if (verbose())
                std::fprintf(stderr, "    %lld ms: loaded\n", static_cast<long long>(sinceStart().elapsed()));
            pressAll(screen, tally, pressed);
            tally.sent += int(service->requests().size());
        }
        // The first answers go while the screen stays; what they opened
        // is closed, and everything is pressed again with answers held.
        if (phases == Phases::two && screen) {
            letGo();
            QVERIFY2(quiet(), "the held answers were not all read");
            if (screen && uncover(screen)) {
                holdEverything(outcome);
                if (verbose())
                    std::fprintf(stderr, "    %lld ms: second phase\n",
                                 static_cast<long long>(sinceStart().elapsed()));
                pressAll(screen, tally, pressed);
                tally.sent += int(service->requests().size());
            }
        }
        if (verbose())
            std::fprintf(stderr, "    %lld ms: closing\n", static_cast<long long>(sinceStart().elapsed()));
        // What the client asked for has reached the service and is held
        // there, as far as its connections let requests through.
        QVERIFY2(testing::waitFor([this] {
                     const int open = int(api->findChildren<QNetworkReply*>().size());
                     return service->heldCount() >= std::min(open, kConnections);
                 }),
                 "a request never reached the service");
        const int held = service->heldCount();
        tally.asked += int(service->requests().size());
        if (screen)
            close(screen, closing);
        if (QTest::currentTestFailed())
            return;
        tally.requests += int(service->requests().size());
        if (!screen && held > 0)
            ++(whileLoading ? tally.closedLoading : tally.closedHeld);

        letGo();
        if (verbose())
            std::fprintf(stderr, "    %lld ms: released\n", static_cast<long long>(sinceStart().elapsed()));
        QVERIFY2(quiet(), "the held answers were not all read");
        failing = false;
        // What the answers opened, closed again; a screen that Esc did not
        // close (a wizard that saves goes back no step) is left now.
        if (screen) {
            uncover(screen);
            ++tally.notClosed;
            if (screen && screen->navigator())
                screen->navigator()->popToBase();
            else if (auto* sheet = screen ? qobject_cast<QDialog*>(screen->window()) : nullptr)
                sheet->reject();
            QVERIFY2(waitUntil([&screen] { return !screen; }), "the screen did not close");
        }
        while (QDialog* dialog = dialogOver(host.window.get()))
            dialog->reject();
        QVERIFY(quiet());
    }

    // Opens `target` under each of `outcomes` until everything on it was
    // pressed and it was closed each way, and asserts what that found.
    void walkScreen(const Target& target, const QList<Outcome>& outcomes) {
        const QString& id = target.id;
        Tally tally;
        const QList<Closing>& closings = target.closings;
        {
            QSet<QString> none;
            run(target, closings.first(), outcomes.first(), tally, none, Phases::loading);
            if (QTest::currentTestFailed())
                return;
        }
        for (Outcome outcome : outcomes) {
            QSet<QString> pressed;
            for (int i = 0; i < kMostRuns; ++i) {
                const int before = int(pressed.size());
                run(target, closings.at(i % closings.size()), outcome, tally, pressed);
                if (QTest::currentTestFailed())
                    return;
                const bool everyWay = i + 1 >= closings.size();
                if (everyWay && (tally.seen - pressed - tally.closers).isEmpty())
                    break;
                if (everyWay && int(pressed.size()) == before)
                    break;
            }
            run(target, closings.at(tally.runs % closings.size()), outcome, tally, pressed, Phases::two);
            if (QTest::currentTestFailed())
                return;
            tally.pressed += pressed;
        }
        std::fprintf(
            stderr,
            "  %s/%s: %d runs, %lld of %lld actions pressed, %d requests held, closed %d times while "
            "answers were held (%d while loading), %d not closed by Esc, %lld pages it opened walked "
            "with %d presses\n",
            this->role->name, qPrintable(id), tally.runs, static_cast<long long>(tally.pressed.size()),
            static_cast<long long>(tally.seen.size()), tally.requests, tally.closedHeld + tally.closedLoading,
            tally.closedLoading, tally.notClosed, static_cast<long long>(tally.opened.size()),
            tally.openedPressed);
        QVERIFY2(!tally.pressed.isEmpty() || nothingToPress(QString::fromLatin1(this->role->name), id),
                 "nothing was pressed on the screen");
        QVERIFY2(tally.asked == 0 || tally.closedHeld + tally.closedLoading > 0,
                 "the screen was never closed while an answer was held");
        // A screen whose presses ask the service something is closed while
        // an answer to them is held.
        QVERIFY2(tally.sent == 0 || tally.closedHeld > 0,
                 "the screen was never closed while an answer to a press was held");
    }

  private Q_SLOTS:
    void initTestCase() {
        testing::installFakePlatform();
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en);
        QVERIFY(files.isValid());
        QFile pdf(files.filePath(QStringLiteral("bill.pdf")));
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        pdf.write(testing::twoPagePdf());
        QString error;
        QVERIFY2(local.load(QStringLiteral(KWANTEL_LOCALSERVICE_DATA), kOrigin, &error, 0),
                 qPrintable(error));
        service = std::make_unique<testing::FakeService>();
        service->otherwise([this](const testing::Recorded& r) {
            if (failing)
                return httpkit::Response::json(R"({"message":"SERVER_ERROR"})", 500);
            return local.answer(r);
        });
        api = std::make_unique<kwantel::Api>(service->baseUrl(), kOrigin);
        // A held answer is late, not lost: the client does not give up on it.
        api->setTransferTimeout(std::chrono::hours(1));
        // What each role meets: the owner every registered screen, the
        // others those their home offers them.
        for (const Role& r : roles()) {
            role = &r;
            QVERIFY2(signIn(), r.email);
            Seat& s = seat();
            for (const Json& o : testing::runTask(api->request(QStringLiteral("/organizations"))))
                if (o.value("id", Json()) == Json(r.organization))
                    s.organization = o;
            QVERIFY2(!s.organization.is_null(), r.name);
            QVERIFY(showHome());
            const kwantel::FeatureContext context = host.home->context();
            for (const Feature& feature : kwantel::features::all())
                if (feature.build && (r.name == std::string_view("owner") ||
                                      kwantel::features::isOffered(feature.id, context)))
                    s.features.append(feature.id);
            host.close();
        }
    }
    // Nothing stays held after a run that failed halfway.
    void cleanup() {
        failing = false;
        testing::picker().holding = false;
        testing::shareSheet().holding = false;
        testing::picker().gate.open();
        testing::shareSheet().gate.open();
        service->release();
        host.close();
    }
    void cleanupTestCase() {
        host.close();
        api.reset();
        service.reset();
        local.stop();
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::nl);
    }

    void everyScreenClosedWhileItWaits_data() {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("id");
        for (int r = 0; r < roles().size(); ++r) {
            const QString name = QString::fromLatin1(roles().at(r).name);
            for (const QString& id : seats[name].features)
                QTest::addRow("%s/%s", qPrintable(name), qPrintable(id)) << r << id;
        }
    }
    void everyScreenClosedWhileItWaits() {
        QFETCH(int, role);
        QFETCH(QString, id);
        this->role = &roles().at(role);
        QVERIFY(signIn());
        QVERIFY(showHome());
        walkScreen(featureTarget(*kwantel::features::find(id)), this->role->outcomes);
    }

    void otherScreensClosedWhileTheyWait_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("id");
        for (const OtherScreen& screen : otherScreens())
            QTest::addRow("%s/%s", screen.role, screen.id)
                << QString::fromLatin1(screen.role) << QString::fromLatin1(screen.id);
    }
    void otherScreensClosedWhileTheyWait() {
        QFETCH(QString, role);
        QFETCH(QString, id);
        this->role = roleNamed(role);
        QVERIFY(this->role);
        QVERIFY(signIn());
        walkScreen(otherTarget(id), {this->role->outcomes.first()});
    }
};

KWANTEL_TEST(ClosingTest)

#include "test_closing.moc"
