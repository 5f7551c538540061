#pragma once
// The rule that decides when the window counts as wide: at 1000 logical
// pixels or more the sign-in and the home screen show their wide layout (the
// home screen its sidebar shell), below that one narrow column.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace kwantel::desktop_shell {

inline constexpr int kWideWidth = 1000;

// True when the window holding `context` is at least 1000 logical pixels
// wide: the window's own width, not the room `context` is given.
bool useDesktopShell(const QWidget* context);

// Watches the window that holds `widget` (also after the widget moves to
// another window) and calls `changed` whenever the answer of
// useDesktopShell changes, and the first time it is known.
class WidthWatcher : public QObject {
    Q_OBJECT
  public:
    WidthWatcher(QWidget* widget, std::function<void(bool wide)> changed);
    // Asks again now; calls `changed` when the answer differs.
    void check();
    bool wide() const { return wide_; }

  private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void rehook();

    QWidget* widget_;
    QPointer<QWidget> window_;
    std::function<void(bool)> changed_;
    bool known_ = false;
    bool wide_ = false;
};

} // namespace kwantel::desktop_shell
