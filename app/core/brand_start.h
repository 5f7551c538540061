#pragma once
// The splash: the brand colour, the mark, and a spinner that appears when
// start-up takes longer than a moment.
#include <QCoroTask>
#include <QPixmap>
#include <QWidget>

namespace kwantel {

// Loads and decodes the splash mark; completes when it is decoded, when
// loading failed, or after one second, whichever comes first.
QCoro::Task<> preloadBrandMark();
// The decoded mark (empty until loaded or when loading failed).
const QPixmap& brandMark();

class BrandStart : public QWidget {
    Q_OBJECT
public:
    explicit BrandStart(QWidget* parent = nullptr);
    bool spinnerVisible() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    class Spinner* spinner_;
};

} // namespace kwantel
