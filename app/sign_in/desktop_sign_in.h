#pragma once
// The sign-in screen in a wide window: the product on one pane, the sign-in
// screen on the other. In a narrow window the sign-in screen stands alone.
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace kwantel {

class Login;

namespace desktop_shell {
class WidthWatcher;
}

// The two panes; while it exists the root drops its narrow column.
class WideSignIn : public QWidget {
    Q_OBJECT
  public:
    explicit WideSignIn(QWidget* login, QWidget* parent = nullptr);
    ~WideSignIn() override;

  private:
    QWidget* point(const QString& icon, const char* nl, const char* en, const char* ar);
};

class DesktopSignIn : public QWidget {
    Q_OBJECT
  public:
    // Takes over `login` and shows it, wrapped or alone, by the window's width.
    explicit DesktopSignIn(Login* login, QWidget* parent = nullptr);
    ~DesktopSignIn() override;

    Login* login() const;
    // The two-pane layout is shown.
    bool wide() const { return bool(wide_); }

  private:
    void apply(bool wideWindow);

    // Both are children of this widget (the sign-in screen inside the two
    // panes while they are shown): neither goes before it.
    Login* login_ = nullptr;
    WideSignIn* wide_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    desktop_shell::WidthWatcher* watcher_ = nullptr;
};

} // namespace kwantel
