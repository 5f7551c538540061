#pragma once
// "File the payroll return": for a posted pay month the amount to pay and
// its deadline, four steps in the tax office's business portal, a button to
// that portal and every figure of the return, per employee and in total, as
// chips that copy the bare value. Built from the month's filing summary; it
// sends nothing.
#include "core/json.h"
#include "core/navigation.h"

namespace kwantel {

namespace payroll {
// The whole-euro text of a cent amount: a number divided by 100 and rounded
// down (-150 gives "-2"); anything that is not a number counts as 0.
QString whole(const Json& cents);
} // namespace payroll

class PayrollFilingGuide : public Page {
    Q_OBJECT
  public:
    explicit PayrollFilingGuide(Json summary, QWidget* parent = nullptr);

  private:
    void build();
    Json summary_;
};

} // namespace kwantel
