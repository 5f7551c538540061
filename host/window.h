#pragma once
// The program's main window and the rules for its first size and place.
#include <QMainWindow>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>

class QScreen;

namespace kwantel::host {

inline constexpr QSize kMinimumWindowSize{1040, 680};
inline constexpr QSize kLargestContentSize{1320, 860};
// Assumed when there is no screen at all.
inline constexpr QRect kFallbackFrame{0, 0, 1440, 900};
// The name the window's geometry is kept under between runs.
inline constexpr const char* kGeometryName = "KwantelMainWindow";

// The size of the window's content on a screen whose usable area is
// `availableGeometry`: 40 pixels less than that area, but no more than
// 1320 x 860. The window's minimum is applied afterwards, so on a small
// screen the minimum wins.
QSize contentSize(std::optional<QRect> availableGeometry);

// The top-left corner that centres a window of `size` on `frame`.
QPoint centredPosition(const QRect& frame, const QSize& size);

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    // `fillContent` puts the app into the window (the program passes
    // kwantel::runEntry); it runs first, before the window is sized.
    explicit MainWindow(std::function<void(QMainWindow&)> fillContent, QWidget* parent = nullptr);

    // Shows the window, restores it when minimised, and asks the desktop to
    // put it in front (a second start of the program or an arriving link).
    void bringToFront();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void saveWindowGeometry();
};

} // namespace kwantel::host
