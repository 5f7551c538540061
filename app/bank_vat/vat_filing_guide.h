#pragma once
// "File the VAT return": the amount to pay and the deadline, the five steps
// in the tax office's business portal, a button to that portal and, for
// every box of the return in use, chips that copy its amounts. It sends
// nothing itself; "I submitted the return" hands over to the caller.
#include "core/json.h"
#include "core/navigation.h"

#include <functional>
#include <optional>

class QVBoxLayout;

namespace kwantel {

class VatFilingGuide : public Page {
    Q_OBJECT
  public:
    // What the guide reads of a VAT return: its boxes, its period's label and
    // its deadline, each of which may be absent.
    struct Input {
        Json boxes = Json::object();
        std::optional<QString> label;
        std::optional<QString> deadline;
        static Input fromRecord(const Json& vatReturn);
    };

    // `onFiled` runs after the guide has closed through "I submitted the
    // return"; going back does not run it.
    VatFilingGuide(Input vatReturn, std::function<void()> onFiled, QWidget* parent = nullptr);
    VatFilingGuide(const Json& vatReturn, std::function<void()> onFiled, QWidget* parent = nullptr);

  private:
    void build();
    void submitted();

    Input input_;
    std::function<void()> onFiled_;
    bool submitted_ = false;
};

} // namespace kwantel
