// The wide home's window as the user meets it: the sidebar keeps the open
// section in sight when the language changes, a snack bar lets the clicks
// through to what lies under it, an error line that goes leaves the form's
// buttons where they were, and the picture dialog starts in the user's
// pictures in the user's language. With KWANTEL_SCREENSHOTS set to a folder
// it writes a picture of each moment checked there ("habits-*.png").
#include "core/address_field.h"
#include "core/l10n.h"
#include "core/style.h"
#include "files.h" // the desktop's file dialogs (host/)
#include "habits/habits_support.h"
#include "staff/employee_simple.h"
#include "support/fake_platform.h"
#include "support/screenshots.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>

using kwantel::AppLanguage;
using kwantel::Navigator;

namespace {

const QByteArray kHabitsIdPhoto("\xFF\xD8\xFF\xE0 identity photo");

// Lets every event already queued run, a few turns over, as the program's
// event loop does (widgets given up are deleted too): the layout that
// follows a change settles over several turns of the event loop.
void settleLayout() {
    for (int i = 0; i < 4; ++i) {
        QVERIFY(testing::settle());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Sets an environment variable for the life of the object.
class EnvironmentFor {
  public:
    EnvironmentFor(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~EnvironmentFor() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

  private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

} // namespace

class WindowHabitsTest : public QObject {
    Q_OBJECT
    testing::WideHome wide;

    // A picture of the window with what stands over it, when asked for.
    void picture(const QString& name) const {
        const QString folder = qEnvironmentVariable("KWANTEL_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        testing::pictureOf(wide.window.get())
            .save(folder + QStringLiteral("/habits-") + name + QStringLiteral(".png"));
    }

    // The window as the program shows it: its style, in `language`.
    bool startIn(AppLanguage language, QSize size) {
        kwantel::applyStyle(*qApp);
        kwantel::l10n::appLanguage().set(language);
        QGuiApplication::setLayoutDirection(language == AppLanguage::ar ? Qt::RightToLeft : Qt::LeftToRight);
        QString error;
        const bool started = wide.start(size, &error);
        if (!started)
            qWarning("%s", qPrintable(error));
        return started;
    }

    // Another language, as the language menu sets it: the direction first.
    static void switchTo(AppLanguage language) {
        QGuiApplication::setLayoutDirection(language == AppLanguage::ar ? Qt::RightToLeft : Qt::LeftToRight);
        kwantel::l10n::appLanguage().set(language);
    }

    // The add-employee wizard of the staff section at its last step.
    kwantel::SimpleAddEmployeePage* wizardAtLastStep() {
        Navigator* staff = wide.openSection(QStringLiteral("staff"));
        if (!staff)
            return nullptr;
        QPushButton* add = nullptr;
        if (!testing::waitFor([&] {
                add = staff->base()->findChild<QPushButton*>(QStringLiteral("addEmployee"));
                return add && add->isVisible() && add->isEnabled();
            }))
            return nullptr;
        add->click();
        kwantel::SimpleAddEmployeePage* page = nullptr;
        if (!testing::waitFor(
                [&] { return (page = qobject_cast<kwantel::SimpleAddEmployeePage*>(staff->top())); }))
            return nullptr;
        auto* action = page->findChild<QPushButton*>(QStringLiteral("wizardAction"));
        (void)testing::waitFor([this] { return testing::noRequestUnderWay(*wide.local.api); });
        testing::picker().images.append(kHabitsIdPhoto);
        page->findChild<QPushButton*>(QStringLiteral("idFront"))->click();
        QTest::keyClicks(page->findChild<QLineEdit*>(QStringLiteral("employeeName")),
                         QStringLiteral("Sanne de Wit"));
        page->setBirthDate(QDate(2000, 5, 1));
        if (!testing::waitFor([action] { return action->isEnabled(); }))
            return nullptr;
        action->click();
        QTest::keyClicks(page->findChild<QLineEdit*>(QStringLiteral("bsn")), QStringLiteral("111 222 333"));
        page->findChild<kwantel::AddressField*>(QStringLiteral("homeAddress"))
            ->set(QStringLiteral("Oudegracht 5, 3511LX Utrecht"));
        if (!testing::waitFor([action] { return action->isEnabled(); }))
            return nullptr;
        action->click();
        return page->step() == 2 ? page : nullptr;
    }

  private Q_SLOTS:
    void cleanup() {
        wide.stop();
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        testing::installFakePlatform();
    }

    // At the smallest window the sidebar scrolls; the section opened last in
    // its list stays whole in sight when the language changes from Dutch to
    // English and from English to Arabic, once the window is laid out anew.
    void openSectionStaysInSightAcrossLanguages() {
        QVERIFY(startIn(AppLanguage::nl, QSize(1040, 680)));
        kwantel::DesktopShell* shell = wide.shell();
        auto* scroll = shell->findChild<QScrollArea*>(QStringLiteral("sidebarScroll"));
        QVERIFY(scroll);
        const QString last = shell->sections().last().id;
        QVERIFY(wide.openSection(last));
        settleLayout();
        // Otherwise this proves nothing.
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QVERIFY(wide.openEntryInSight());
        for (const AppLanguage language : {AppLanguage::en, AppLanguage::ar}) {
            // From the top of the sidebar: the change itself brings the entry
            // back into sight.
            scroll->verticalScrollBar()->setValue(0);
            switchTo(language);
            settleLayout();
            QCOMPARE(shell->selectedId(), last);
            picture(language == AppLanguage::en ? QStringLiteral("sidebar-en")
                                                : QStringLiteral("sidebar-ar"));
            QVERIFY2(wide.openEntryInSight(), language == AppLanguage::en ? "in English" : "in Arabic");
        }
        // Once the user scrolls the sidebar, it stays where the user put it.
        scroll->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        wide.window->resize(1060, 690);
        settleLayout();
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
    }

    // A message on the snack bar takes no click: one where it shows reaches
    // what lies under it.
    void aMessageLetsTheClicksThrough() {
        QVERIFY(startIn(AppLanguage::en, QSize(1040, 680)));
        auto* messenger = kwantel::Messenger::of(wide.window.get());
        QVERIFY(messenger);
        messenger->say(QStringLiteral("Sickness saved. Pay is calculated automatically."));
        auto* bar = wide.window->findChild<QWidget*>(QStringLiteral("snackbar"));
        QVERIFY(bar);
        QVERIFY(bar->isVisible());
        picture(QStringLiteral("snackbar"));
        const QPoint at = bar->mapTo(wide.window.get(), bar->rect().center());
        QWidget* under = wide.window->childAt(at);
        QVERIFY(under);
        QVERIFY(under != bar && !bar->isAncestorOf(under));
        testing::EventCount presses(QEvent::MouseButtonPress);
        under->installEventFilter(&presses);
        QTest::mouseClick(wide.window->windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(presses.count, 1);
        QCOMPARE(messenger->shownText(), QStringLiteral("Sickness saved. Pay is calculated automatically."));
    }

    // "Enter at most 168." goes once the hours are corrected: "Save employee"
    // stays where it was, under the pointer, and is not clicked by the
    // next click meant for what was there before.
    void buttonsStayWhenAnErrorLineGoes() {
        QVERIFY(startIn(AppLanguage::en, QSize(1040, 680)));
        kwantel::SimpleAddEmployeePage* page = wizardAtLastStep();
        QVERIFY(page);
        auto* action = page->findChild<QPushButton*>(QStringLiteral("wizardAction"));
        auto* hours = page->findChild<QLineEdit*>(QStringLiteral("weeklyHours"));
        auto* error = page->findChild<QLabel*>(QStringLiteral("weeklyHoursError"));
        QVERIFY(action && hours && error);
        QCOMPARE(action->text(), QStringLiteral("Save employee"));
        hours->clear();
        QTest::keyClicks(hours, QStringLiteral("200"));
        settleLayout();
        QCOMPARE(error->text().remove(QChar(0x2066)).remove(QChar(0x2069)),
                 QStringLiteral("Enter at most 168."));
        QVERIFY(error->isVisible());
        QVERIFY(!action->isEnabled());
        picture(QStringLiteral("error-line-shown"));
        const QPoint before = action->mapToGlobal(QPoint(0, 0));
        const QPoint fieldBefore = hours->mapToGlobal(QPoint(0, 0));
        QTest::keyClick(hours, Qt::Key_Backspace);
        QTest::keyClick(hours, Qt::Key_Backspace);
        QTest::keyClicks(hours, QStringLiteral("4"));
        settleLayout();
        QVERIFY(!error->isVisible());
        QVERIFY(action->isEnabled());
        picture(QStringLiteral("error-line-gone"));
        QCOMPARE(hours->mapToGlobal(QPoint(0, 0)), fieldBefore);
        QCOMPARE(action->mapToGlobal(QPoint(0, 0)), before);
        // A longer refusal again has the room it needs.
        hours->clear();
        QTest::keyClicks(hours, QStringLiteral("abc"));
        settleLayout();
        QVERIFY(error->isVisible());
        QVERIFY(error->height() >= error->heightForWidth(error->width()));
    }

    // The picture dialog of the identity photo starts in the user's pictures
    // (the documents where there are none), never in the program's working
    // folder, and names its filter in the user's language.
    void pictureDialogStartsInThePictures_data() {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<bool>("pictures");
        QTest::addColumn<QString>("filter");
        QTest::newRow("Dutch") << AppLanguage::nl << true
                               << QStringLiteral("Afbeeldingen (*.png *.jpg *.jpeg)");
        QTest::newRow("English, no pictures folder")
            << AppLanguage::en << false << QStringLiteral("Images (*.png *.jpg *.jpeg)");
        // The patterns read left to right in the Arabic interface.
        QTest::newRow("Arabic") << AppLanguage::ar << true
                                << QStringLiteral("الصور \u200E(*.png *.jpg *.jpeg)");
    }
    void pictureDialogStartsInThePictures() {
        QFETCH(AppLanguage, language);
        QFETCH(bool, pictures);
        QFETCH(QString, filter);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Documents")));
        if (pictures)
            QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Pictures")));
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("work")));
        const EnvironmentFor homeFolder("HOME", home.path().toUtf8());
        const EnvironmentFor config("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
        const QString workingFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(home.filePath(QStringLiteral("work"))));
        const auto back = qScopeGuard([workingFolder] { QDir::setCurrent(workingFolder); });

        QVERIFY(startIn(language, QSize(1400, 900)));
        kwantel::platform::registry().registerImagePicker(
            std::make_unique<kwantel::host::DialogImagePicker>());
        Navigator* staff = wide.openSection(QStringLiteral("staff"));
        QVERIFY(staff);
        QPushButton* add = nullptr;
        WAIT_VERIFY((add = staff->base()->findChild<QPushButton*>(QStringLiteral("addEmployee"))) &&
                    add->isVisible() && add->isEnabled());
        add->click();
        kwantel::SimpleAddEmployeePage* page = nullptr;
        WAIT_VERIFY((page = qobject_cast<kwantel::SimpleAddEmployeePage*>(staff->top())));
        auto* front = page->findChild<QPushButton*>(QStringLiteral("idFront"));
        QVERIFY(front);
        front->click();
        QFileDialog* dialog = nullptr;
        WAIT_VERIFY((dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())));
        const QString expected =
            home.filePath(pictures ? QStringLiteral("Pictures") : QStringLiteral("Documents"));
        QCOMPARE(QFileInfo(dialog->directory().absolutePath()).canonicalFilePath(),
                 QFileInfo(expected).canonicalFilePath());
        QCOMPARE(dialog->nameFilters(), QStringList{filter});
        (void)QTest::qWaitForWindowExposed(dialog, testing::waitBudget());
        picture(QStringLiteral("picture-dialog-") + QString::fromLatin1(QTest::currentDataTag()).left(6));
        dialog->reject();
    }
};

KWANTEL_TEST(WindowHabitsTest)
#include "test_window_habits.moc"
