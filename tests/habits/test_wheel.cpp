// The wheel over a page of the wide home: a drop-down, spin box or calendar
// that passes under the pointer while the page scrolls keeps its value and
// the page goes on scrolling; once the control has the focus the wheel is its.
#include "core/date_field.h"
#include "core/wheel_guard.h"
#include "habits/habits_support.h"
#include "support/fake_platform.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

using kwantel::Navigator;

namespace {

// One notch of the wheel, down, over the middle of `widget`.
void wheelDown(QWidget* widget) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

QScrollBar* pageScrollBar(QWidget* page) {
    auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("pageScroll"));
    return scroll ? scroll->verticalScrollBar() : nullptr;
}

} // namespace

class WheelTest : public QObject {
    Q_OBJECT
    testing::WideHome wide;

  private Q_SLOTS:
    void init() { QVERIFY(wide.startInEnglish(QSize(1040, 680))); }
    void cleanup() { wide.stop(); }

    // The payroll settings' month drop-down in the staff section.
    void dropDownTakesTheWheelOnlyWithFocus() {
        Navigator* staff = wide.openSection(QStringLiteral("staff"));
        QVERIFY(staff);
        auto* settings = staff->base()->findChild<QToolButton*>(QStringLiteral("payrollSettingsButton"));
        QVERIFY(settings);
        QVERIFY(testing::laidOut(settings));
        settings->click();
        WAIT_COMPARE(staff->depth(), 1);
        QWidget* page = staff->top();
        QComboBox* month = nullptr;
        WAIT_VERIFY((month = page->findChild<QComboBox*>()) && month->isVisible() && month->count() > 1);
        QScrollBar* bar = pageScrollBar(page);
        QVERIFY(bar);
        WAIT_VERIFY(bar->maximum() > 0);
        // The wheel never gives these controls the focus.
        QCOMPARE(month->focusPolicy(), Qt::StrongFocus);

        bar->setValue(0);
        const int chosen = month->currentIndex();
        wheelDown(month);
        QCOMPARE(month->currentIndex(), chosen);
        QVERIFY(bar->value() > 0);
        QVERIFY(!month->hasFocus());

        month->setFocus(Qt::TabFocusReason);
        WAIT_VERIFY(month->hasFocus());
        const int scrolled = bar->value();
        wheelDown(month);
        QVERIFY(month->currentIndex() != chosen);
        QCOMPARE(bar->value(), scrolled);
    }

    // The same for every kind of control the rule knows, on a page of a section.
    void everyKindOfControl_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("spin box") << QStringLiteral("spin");
        QTest::newRow("calendar") << QStringLiteral("calendar");
    }
    void everyKindOfControl() {
        QFETCH(QString, kind);
        Navigator* staff = wide.openSection(QStringLiteral("staff"));
        QVERIFY(staff);
        auto* page = new kwantel::Page;
        QVBoxLayout* column = page->column();
        column->addSpacing(900);
        QWidget* control = nullptr;
        std::function<int()> value;
        if (kind == QLatin1String("spin")) {
            auto* spin = new QSpinBox;
            spin->setRange(0, 100);
            spin->setValue(50);
            control = spin;
            value = [spin] { return spin->value(); };
        } else {
            QCalendarWidget* calendar = kwantel::dates::calendar(nullptr);
            calendar->setSelectedDate(QDate(2026, 5, 15));
            control = calendar;
            value = [calendar] { return calendar->monthShown(); };
        }
        column->insertWidget(0, control);
        column->addSpacing(900);
        staff->show(page);
        WAIT_VERIFY(control->isVisible());
        QScrollBar* bar = pageScrollBar(page);
        WAIT_VERIFY(bar->maximum() > 0);
        bar->setValue(0);
        const int before = value();
        // The part under the pointer: the spin box's text, the calendar's days.
        QWidget* under = control->childAt(control->width() / 2, control->height() / 2);
        wheelDown(under ? under : control);
        QCOMPARE(value(), before);
        QVERIFY(bar->value() > 0);
    }
};

KWANTEL_TEST(WheelTest)
#include "test_wheel.moc"
