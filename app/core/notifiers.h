#pragma once
// Process-wide notifiers besides the interface language.
#include <QObject>

namespace kwantel {

// An integer notifier: a value and a signal on every change.
class Counter : public QObject {
    Q_OBJECT
  public:
    int value() const { return value_; }
    void set(int value) {
        if (value == value_)
            return;
        value_ = value;
        Q_EMIT changed(value);
    }
    void raise() { set(value_ + 1); }
    void lower() { set(value_ - 1); }

  Q_SIGNALS:
    void changed(int value);

  private:
    int value_ = 0;
};

namespace onboarding {
// Raised by one after an e-mail address was confirmed; the account reminder
// cards reload on it.
Counter& accountChanged();
} // namespace onboarding

namespace desktop_shell {
// How many wide layouts are shown; the 820 column applies only at zero.
Counter& wideShell();

// Counts one wide layout for as long as `owner` lives.
void holdWideLayout(QObject* owner);
} // namespace desktop_shell

} // namespace kwantel
