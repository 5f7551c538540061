#pragma once
// Keyboard rules of the whole window: Enter activates the focused button or
// sidebar entry (in a dialog too), the arrows (Home, End) move between the
// choices of a bottom sheet, and Esc or Alt+Left closes the top page
// wherever the focus is (asking first when it holds typed input). No button
// of a dialog is auto-default. They are the only keys for going back: a page has
// no shortcut of its own for them.

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace kwantel::keyboard {

// Installs the rules once for the application, with the wheel's
// (core/wheel_guard.h); later calls do nothing.
void install();

// Closes the top page of the innermost shown navigation stack of `window`
// that has a page to close. Gives whether a page went.
bool back(QWidget* window);

// A column of entries that is one stop of the Tab key, as desktop lists
// are: Tab reaches the current entry, Up and Down (Home, End) move the
// focus between the entries, and the entry last focused is the stop.
class RovingFocus : public QObject {
  public:
    explicit RovingFocus(QObject* parent = nullptr) : QObject(parent) {}
    // The entries in their order; `current` is the stop.
    void setEntries(const QList<QWidget*>& entries, int current);
    void setCurrent(int index);
    int current() const { return current_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QList<QPointer<QWidget>> entries_;
    int current_ = -1;
};

} // namespace kwantel::keyboard
