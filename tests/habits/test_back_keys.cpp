// Esc and Alt+Left close the top page of a section of the wide shell from
// anywhere in it: the run page, the employee page, the payroll settings, the
// document viewer and the payroll return's guide over the run page, each
// opened inside its section as the user opens it.
#include "core/card_list.h"
#include "core/features.h"
#include "habits/habits_support.h"
#include "support/fake_platform.h"
#include "support/run_task.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using kwantel::Json;
using kwantel::Navigator;

namespace {

// A widget deep inside `page` that takes the keyboard: the focus may be
// anywhere in the page.
QWidget* somethingFocusable(QWidget* page) {
    QWidget* last = nullptr;
    for (QWidget* w : page->findChildren<QWidget*>())
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            w->objectName() != QLatin1String("back"))
            last = w;
    return last;
}

} // namespace

class BackKeysTest : public QObject {
    Q_OBJECT
    testing::WideHome wide;

    // Opens `what` inside its section; gives the section's stack.
    Navigator* openPage(const QString& what) {
        if (what == QLatin1String("viewer")) {
            Navigator* documents = wide.openSection(QStringLiteral("documents"));
            const Json archive = testing::runTask(
                wide.local.api->request(kwantel::Api::organizationPath(wide.home->id()) + "/archive"));
            Json item;
            for (const Json& group : kwantel::json::list(archive, "groups"))
                for (const Json& i : kwantel::json::list(group, "items"))
                    if (item.is_null())
                        item = i;
            if (item.is_null())
                for (const Json& i : kwantel::json::list(archive, "items"))
                    if (item.is_null())
                        item = i;
            if (item.is_null())
                return nullptr;
            kwantel::FeatureContext context = wide.home->context();
            context.options.insert(QStringLiteral("document"), QString::fromStdString(item.dump()));
            kwantel::features::open(documents->base(), QStringLiteral("documentViewer"), context);
            return documents;
        }
        Navigator* staff = wide.openSection(QStringLiteral("staff"));
        QWidget* payroll = staff->base();
        if (what == QLatin1String("settings")) {
            auto* button = payroll->findChild<QToolButton*>(QStringLiteral("payrollSettingsButton"));
            if (!button || !testing::laidOut(button))
                return nullptr;
            button->click();
            return staff;
        }
        auto* list = payroll->findChild<kwantel::CardList*>(what == QLatin1String("employee") ? "employeeList"
                                                                                              : "runList");
        if (!list || !testing::waitFor([list] { return !list->rows().isEmpty(); }))
            return nullptr;
        Q_EMIT list->chosen(0);
        if (what == QLatin1String("filing")) {
            // The payroll return's guide, from a posted month's run page.
            QPushButton* file = nullptr;
            if (!testing::waitFor([&] {
                    return staff->depth() == 1 &&
                           (file = staff->top()->findChild<QPushButton*>("fileReturn")) &&
                           file->isVisible() && file->isEnabled();
                }))
                return nullptr;
            file->click();
            if (!testing::waitFor([staff] { return staff->depth() == 2; }))
                return nullptr;
        }
        return staff;
    }

  private Q_SLOTS:
    void init() { QVERIFY(wide.startInEnglish(QSize(1400, 900))); }
    void cleanup() { wide.stop(); }

    void closeThePageOfASection_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("escape");
        for (const char* what : {"run", "employee", "settings", "viewer", "filing"}) {
            QTest::addRow("%s, Esc", what) << QString::fromLatin1(what) << true;
            QTest::addRow("%s, Alt+Left", what) << QString::fromLatin1(what) << false;
        }
    }
    void closeThePageOfASection() {
        QFETCH(QString, what);
        QFETCH(bool, escape);
        Navigator* section = openPage(what);
        QVERIFY(section);
        WAIT_VERIFY(section->depth() >= 1);
        const int depth = section->depth();
        QWidget* page = section->top();
        WAIT_VERIFY(page->isVisible());
        // The focus somewhere inside the page, not on its back arrow.
        // (once the page has loaded what it shows)
        QWidget* inside = nullptr;
        WAIT_VERIFY((inside = somethingFocusable(page)));
        inside->setFocus(Qt::TabFocusReason);
        WAIT_COMPARE(QApplication::focusWidget(), inside);
        if (escape)
            QTest::keyClick(inside, Qt::Key_Escape);
        else
            QTest::keyClick(inside, Qt::Key_Left, Qt::AltModifier);
        WAIT_COMPARE(section->depth(), depth - 1);
        section->popToBase();
        WAIT_COMPARE(section->depth(), 0);
        // The home screen and its section stay.
        QCOMPARE(wide.root->depth(), 0);
        QVERIFY(wide.shell()->isVisible());
        // On the section's first page there is nothing more to close.
        QTest::keyClick(section->base(), Qt::Key_Escape);
        QVERIFY(testing::settle());
        QCOMPARE(wide.root->depth(), 0);
        QCOMPARE(section->depth(), 0);
    }

    // Backspace is the desktop's "back" key on some systems, but in a text
    // field it deletes the character before the cursor and closes nothing.
    void backspaceInAFieldEditsIt() {
        Navigator* section = openPage(QStringLiteral("settings"));
        QVERIFY(section);
        WAIT_COMPARE(section->depth(), 1);
        QLineEdit* field = nullptr;
        WAIT_VERIFY((field = [&]() -> QLineEdit* {
            for (auto* e : section->top()->findChildren<QLineEdit*>())
                if (e->isVisible() && e->isEnabled() && !e->isReadOnly())
                    return e;
            return nullptr;
        }()));
        field->setFocus(Qt::TabFocusReason);
        WAIT_COMPARE(QApplication::focusWidget(), field);
        field->setText(QStringLiteral("12"));
        field->end(false);
        QTest::keyClick(field, Qt::Key_Backspace);
        QVERIFY(testing::settle());
        QCOMPARE(field->text(), QStringLiteral("1"));
        QCOMPARE(section->depth(), 1);
        // Outside a field it closes nothing either.
        QWidget* inside = somethingFocusable(section->top());
        QVERIFY(inside);
        if (!qobject_cast<QLineEdit*>(inside)) {
            inside->setFocus(Qt::TabFocusReason);
            QTest::keyClick(inside, Qt::Key_Backspace);
            QVERIFY(testing::settle());
            QCOMPARE(section->depth(), 1);
        }
    }

    // With the focus in the sidebar the keys close the open section's page too.
    void closeFromTheSidebar() {
        Navigator* section = openPage(QStringLiteral("run"));
        QVERIFY(section);
        WAIT_COMPARE(section->depth(), 1);
        QWidget* entry = wide.shell()->navItem(wide.shell()->selected());
        entry->setFocus(Qt::TabFocusReason);
        WAIT_COMPARE(QApplication::focusWidget(), entry);
        QTest::keyClick(entry, Qt::Key_Escape);
        WAIT_COMPARE(section->depth(), 0);
    }
};

KWANTEL_TEST(BackKeysTest)
#include "test_back_keys.moc"
