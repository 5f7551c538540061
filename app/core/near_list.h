#pragma once
// A long list of widgets of which only those near the view exist. Where a
// list's rows must be widgets (cards a user types in), a widget per row is
// fine for the rows near the page's view, but a thousand of them hold the
// window while they are made, laid out and deleted. A `NearList` knows every
// row by its key and keeps room of the right height for each; it makes the
// widget of a row when the row comes near the page's view (in slices that
// let the events through, the rows in sight first) and lets go of widgets
// far from the view, a few at a time. A widget that holds what the user
// did (typed text, a choice, the focus) stays while it does (`setKeep`).
//
// The list sits in a page's scrolling column and is as tall as all its
// rows: rows not made yet count with their estimated height (`setEstimate`)
// until they are measured. It places its widgets itself, one under the
// other, as wide as the list; a widget that changes its height moves the
// rows under it. The keyboard meets the widgets in the list's order.
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractScrollArea;
class QTimer;

namespace kwantel {

class NearList : public QWidget {
    Q_OBJECT
  public:
    explicit NearList(QWidget* parent = nullptr);
    ~NearList() override;

    // Makes the widget of the row `key` at `index` (a child of `parent`).
    using Make = std::function<QWidget*(const QString& key, int index, QWidget* parent)>;
    void setMake(Make make) { make_ = std::move(make); }
    // The height a row is given before its widget was made, at a width (by
    // default the mean of the rows measured so far).
    void setEstimate(std::function<int(int index, int width)> estimate) { estimate_ = std::move(estimate); }
    // Whether a widget far from the view stays (it holds what the user did).
    void setKeep(std::function<bool(QWidget*)> keep) { keep_ = std::move(keep); }
    // The room between two rows.
    void setSpacing(int spacing);

    // The rows, in order, by their keys (unique). The widgets of keys that
    // stay are kept; those of keys that went are let go at once.
    void setKeys(QList<QString> keys);
    const QList<QString>& keys() const { return keys_; }
    int count() const { return int(keys_.size()); }
    int indexOf(const QString& key) const { return rowOf_.value(key, -1); }

    // The widget of `key` when it was made, else null.
    QWidget* widget(const QString& key) const;
    // The widgets made, in the list's order.
    QList<QWidget*> widgets() const;
    // Makes the widget of `key` now (when it is a row) and scrolls the page
    // to it; gives it.
    QWidget* reveal(const QString& key);

    // Whether every row in sight has its widget and no slice is pending.
    bool settled() const;
    // Where the row `index` stands in the list, with its present height.
    QRect rowRect(int index) const;

    // How long one slice of making or letting go may hold the window before
    // the rest waits for the events meanwhile.
    static constexpr int kSliceMs = 10;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  Q_SIGNALS:
    // Every row in sight has its widget, and nothing more is pending.
    void settledNow();
    // A widget was made for a row.
    void made(QWidget* widget);

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    struct Row {
        QPointer<QWidget> widget;
        int height = -1; // measured at `measuredWidth`; -1: not yet
        int measuredWidth = -1;
        // The height it counts with until it is measured, guessed at `guessWidth`.
        mutable int guess = 0;
        mutable int guessWidth = -1;
    };
    // The part of the list the page shows now, in the list's coordinates
    // (empty when nothing of it is in sight).
    QRect inSight() const;
    // Finds the scroll area the list is in and follows its view.
    void follow();
    // Makes widgets near the view and lets go of far ones, within a slice;
    // the rest comes in the next.
    void work();
    void schedule();
    // The height of a row as it counts now.
    int heightOf(int index) const;
    int measure(QWidget* w) const;
    // Measures the made widgets again, places the rows and sets the list's
    // height; keeps the row at the top of the view where it was.
    void relayout();
    void placeWidgets();
    // The row whose room holds `y`, or the nearest.
    int rowAt(int y) const;
    // Puts the widget of `index` in the keyboard's order after the widget
    // made before it.
    void order(int index);
    // The widgets of `w` (itself included) that Tab stops at, in the
    // keyboard's order.
    static QList<QWidget*> tabStops(QWidget* w);
    void release(QWidget* w);
    // The first row of the view and how far its top stands above the view's,
    // to keep it in place when the rows above change their height.
    void noteAnchor();
    void keepAnchor();

    Make make_;
    std::function<int(int, int)> estimate_;
    std::function<bool(QWidget*)> keep_;
    int spacing_ = 12;

    QList<QString> keys_;
    QHash<QString, int> rowOf_;
    QList<Row> rows_;
    QList<int> tops_; // the top of every row, and the list's height at the end
    QList<QPointer<QWidget>> letGo_;
    qint64 measuredSum_ = 0;
    int measuredCount_ = 0;

    QPointer<QAbstractScrollArea> scroll_;
    QTimer* slices_ = nullptr;
    bool relayoutPending_ = false;
    bool laying_ = false;
    bool wasSettled_ = false;
    QString anchorKey_;
    int anchorOffset_ = 0;
    // Where the page is to scroll once it is tall enough; -1: nowhere.
    int scrollTo_ = -1;
};

} // namespace kwantel
