#pragma once
// The add-employee wizard filled in against the stand-in, the way a user
// does, up to its last step with all it needs to save.
#include "core/address_field.h"
#include "staff/employee_simple.h"
#include "support/fake_platform.h"
#include "support/wait.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace testing {

// Fills the shown `page`, which talks to the stand-in: the front of the
// identity document from the picture picker (the stand-in reads the name
// and birth date from it), the citizen service number and the home
// address, then the workplace and the weekly hours, until the minimum wage
// is known. `shot(name)` is called at each stage (for pictures). False when
// a stage did not come.
inline bool fillAddEmployeeWizard(
    kwantel::SimpleAddEmployeePage* page, const std::function<void(const char*)>& shot = [](const char*) {}) {
    auto* scanNote = page->findChild<QWidget*>(QStringLiteral("scanNote"));
    auto* name = page->findChild<QLineEdit*>(QStringLiteral("employeeName"));
    auto* action = page->findChild<QPushButton*>(QStringLiteral("wizardAction"));
    if (!scanNote || !name || !action || !testing::waitFor([scanNote] { return scanNote->isVisible(); }))
        return false;
    shot("wizard-identity");
    picker().images.append(QByteArray("\xFF\xD8\xFF\xE0 demo identity photo"));
    page->findChild<QPushButton*>(QStringLiteral("idFront"))->click();
    if (!testing::waitFor(
            [name, action] { return name->text() == QLatin1String("Sanne de Wit") && action->isEnabled(); }))
        return false;
    shot("wizard-scanned");
    page->next();
    QTest::keyClicks(page->findChild<QLineEdit*>(QStringLiteral("bsn")), QStringLiteral("111222333"));
    shot("wizard-bsn");
    page->findChild<kwantel::AddressField*>(QStringLiteral("homeAddress"))
        ->set(QStringLiteral("Oudegracht 5, 3511LX Utrecht"));
    page->next();
    if (page->step() != 2)
        return false;
    page->findChild<kwantel::AddressField*>(QStringLiteral("workAddress"))
        ->set(QStringLiteral("Damstraat 12, 1012AB Amsterdam"));
    QTest::keyClicks(page->findChild<QLineEdit*>(QStringLiteral("weeklyHours")), QStringLiteral("24"));
    if (!testing::waitFor([page] { return page->minimum().has_value(); }))
        return false;
    shot("wizard-work");
    return true;
}

} // namespace testing
