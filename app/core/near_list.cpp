/*
 * Keeps a tall scrolled column of rows in which only those near the view own a widget. relayout()
 * rebuilds tops_ from measured or guessed heights, places the widgets and moves the scroll bar so
 * that the row at the top of the view stays put. work() makes missing widgets, drops distant ones
 * and deletes what was dropped, leaving the remainder to a zero-interval timer; showing,
 * scrolling, resizing and new keys all lead there. laying_ stops events caused by a layout from
 * starting another one. keys_, rows_ and rowOf_ describe the same rows and have to change
 * together.
 */
#include "core/near_list.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace kwantel {

namespace {
// The height of a row nothing is known of yet.
constexpr int kNearListFirstGuess = 120;

// Whether the keyboard's focus is on `w` or inside it.
bool holdsFocus(const QWidget* w) {
    const QWidget* focused = QApplication::focusWidget();
    // isAncestorOf() does not count a widget as its own ancestor, so `w` itself is compared
    // separately.
    return focused && (focused == w || w->isAncestorOf(focused));
}

} // namespace

NearList::NearList(QWidget* parent) : QWidget(parent), slices_(new QTimer(this)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    slices_->setSingleShot(true);
    slices_->setInterval(0);
    connect(slices_, &QTimer::timeout, this, [this] { work(); });
    // tops_ ends with the total height even when there are no rows, so the size hints can call
    // last() from the start.
    tops_ = {0};
}

NearList::~NearList() {
    // What is left to let go goes with the list.
    for (const QPointer<QWidget>& w : std::as_const(letGo_))
        delete w.data();
}

void NearList::setSpacing(int spacing) {
    spacing_ = spacing;
    relayout();
}

QSize NearList::sizeHint() const {
    return {QWidget::sizeHint().width(), tops_.last()};
}

QSize NearList::minimumSizeHint() const {
    return {0, tops_.last()};
}

void NearList::setKeys(QList<QString> keys) {
    QHash<QString, int> rowOf;
    rowOf.reserve(keys.size());
    for (int i = 0; i < keys.size(); ++i)
        rowOf.insert(keys.at(i), i);
    QList<Row> rows(keys.size());
    // A row whose key stays moves over whole, with its widget, its measured height and its guess.
    // This has to run while keys_ and rows_ still describe the old list.
    for (int i = 0; i < keys_.size(); ++i) {
        Row& old = rows_[i];
        const auto stays = rowOf.constFind(keys_.at(i));
        if (stays != rowOf.cend())
            rows[*stays] = old;
        else if (old.widget)
            release(old.widget);
    }
    keys_ = std::move(keys);
    rowOf_ = std::move(rowOf);
    rows_ = std::move(rows);
    // The widgets that stay, in the keyboard's order of the new list.
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_.at(i).widget)
            order(i);
    relayout();
    // The rows in sight come with the list, the rest after the events.
    work();
}

QWidget* NearList::widget(const QString& key) const {
    const int at = rowOf_.value(key, -1);
    return at < 0 ? nullptr : rows_.at(at).widget.data();
}

QList<QWidget*> NearList::widgets() const {
    QList<QWidget*> out;
    for (const Row& r : rows_)
        if (r.widget)
            out.append(r.widget);
    return out;
}

QRect NearList::rowRect(int index) const {
    if (index < 0 || index >= rows_.size())
        return {};
    return {0, tops_.at(index), width(), heightOf(index)};
}

int NearList::heightOf(int index) const {
    const Row& r = rows_.at(index);
    // A measured height outlives its widget: a row whose widget was let go keeps its room, so the
    // rows under it do not jump.
    if (r.height >= 0)
        return r.height;
    // Guessed once per width: the list is placed again with every widget
    // made, and a guess may read the row's data.
    if (r.guessWidth != width()) {
        // Keeping the guess also stops a row from shifting each time the mean changes. With three
        // rows measured at 450 together the mean is 150. An estimate below 1 counts as 1, since
        // rowAt() searches tops_ as an ascending list.
        r.guess = estimate_            ? std::max(1, estimate_(index, width()))
                  : measuredCount_ > 0 ? int(measuredSum_ / measuredCount_)
                                       : kNearListFirstGuess;
        r.guessWidth = width();
    }
    return r.guess;
}

int NearList::measure(QWidget* w) const {
    // A widget whose height depends on its width is asked for the list's width; others give their
    // size hint. Neither may go below the minimum size hint.
    const int h = w->hasHeightForWidth() ? w->heightForWidth(width()) : -1;
    return std::max(h >= 0 ? h : w->sizeHint().height(), w->minimumSizeHint().height());
}

void NearList::relayout() {
    if (laying_)
        return;
    laying_ = true;
    relayoutPending_ = false;
    // The anchor is read from the old tops_, so this has to come before they are overwritten
    // below.
    noteAnchor();
    const int w = width();
    for (Row& r : rows_)
        if (r.widget && (r.height < 0 || r.measuredWidth != w)) {
            r.height = measure(r.widget);
            r.measuredWidth = w;
        }
    tops_.resize(rows_.size() + 1);
    int y = 0;
    for (int i = 0; i < rows_.size(); ++i) {
        tops_[i] = y;
        // Three rows of 120 with a spacing of 12 get the tops 0, 132 and 264 and a total of 384:
        // no spacing follows the last row.
        y += heightOf(i) + (i + 1 < rows_.size() ? spacing_ : 0);
    }
    tops_[rows_.size()] = y;
    placeWidgets();
    if (height() != y)
        updateGeometry();
    keepAnchor();
    laying_ = false;
}

void NearList::placeWidgets() {
    const int w = width();
    for (int i = 0; i < rows_.size(); ++i)
        if (QWidget* widget = rows_.at(i).widget) {
            // The measured height is used directly, because relayout() measures the made widgets
            // before it places them.
            const QRect at(0, tops_.at(i), w, rows_.at(i).height);
            if (widget->geometry() != at)
                widget->setGeometry(at);
        }
}

void NearList::noteAnchor() {
    const QRect sight = inSight();
    // With the list's top edge in view nothing above can push the rows, so no anchor is needed.
    // The size check skips the case where the rows were replaced by another number of rows and
    // tops_ still belongs to the old ones.
    if (sight.isEmpty() || rows_.isEmpty() || sight.top() <= 0 || tops_.size() != rows_.size() + 1) {
        anchorKey_.clear();
        return;
    }
    const int row = rowAt(sight.top());
    anchorKey_ = keys_.value(row);
    anchorOffset_ = sight.top() - tops_.at(row);
}

void NearList::keepAnchor() {
    if (anchorKey_.isEmpty() || !scroll_)
        return;
    const int row = rowOf_.value(anchorKey_, -1);
    anchorKey_.clear();
    const QRect sight = inSight();
    if (row < 0 || sight.isEmpty())
        return;
    // Say the view starts at 500 in a row whose top was 480, so the offset is 20. If the rows
    // above grow by 30, the top becomes 510 and the shift is 510 + 20 - 500 = 30, which the bar
    // has to move down.
    const int shift = tops_.at(row) + anchorOffset_ - sight.top();
    if (shift != 0) {
        // The page grows with a later event: what its bar cannot take yet
        // follows when its range does.
        QScrollBar* bar = scroll_->verticalScrollBar();
        scrollTo_ = bar->value() + shift;
        bar->setValue(scrollTo_);
        // With 720 wanted and a maximum of 700 the bar stops at 700, and 720 stays in scrollTo_
        // for the rangeChanged handler.
        if (bar->value() == scrollTo_)
            scrollTo_ = -1;
    }
}

int NearList::rowAt(int y) const {
    if (rows_.isEmpty())
        return -1;
    // The last row whose top is at or above y.
    const auto it = std::upper_bound(tops_.cbegin(), tops_.cbegin() + rows_.size(), y);
    // With the tops 0, 132 and 264, a `y` of 140 finds index 2 and gives row 1. The spacing under
    // a row counts as that row's, and the clamp sends a `y` above or below the list to its first
    // or last row.
    return std::clamp(int(it - tops_.cbegin()) - 1, 0, int(rows_.size()) - 1);
}

QRect NearList::inSight() const {
    if (!isVisible() || rows_.isEmpty())
        return {};
    if (scroll_) {
        QWidget* viewport = scroll_->viewport();
        if (!viewport->isAncestorOf(this))
            return {};
        // The viewport's rectangle in the list's own coordinates, cut to the list, so its top can
        // be compared with tops_ directly.
        const QRect view(mapFrom(viewport, QPoint(0, 0)), viewport->size());
        return view & rect();
    }
    return visibleRegion().boundingRect();
}

void NearList::follow() {
    QAbstractScrollArea* area = nullptr;
    for (QWidget* p = parentWidget(); p && !area; p = p->parentWidget())
        area = qobject_cast<QAbstractScrollArea*>(p);
    if (area == scroll_)
        return;
    // The old area's bar and viewport must stop reporting here, or scrolling a page the list has
    // left would still start work().
    if (scroll_) {
        scroll_->verticalScrollBar()->disconnect(this);
        scroll_->viewport()->removeEventFilter(this);
    }
    scroll_ = area;
    if (!area)
        return;
    // A step of the wheel or a drag of the bar brings the rows it shows
    // with it; the rest follows in slices.
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // keepAnchor() moves the bar during a layout; that move must neither cancel its own target
        // nor start work() on half-placed rows.
        if (laying_)
            return;
        scrollTo_ = -1; // the user scrolled: the page is where the user put it
        work();
    });
    connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        if (scrollTo_ < 0 || !scroll_)
            return;
        QScrollBar* bar = scroll_->verticalScrollBar();
        bar->setValue(scrollTo_);
        if (bar->value() == scrollTo_ || bar->maximum() > scrollTo_)
            scrollTo_ = -1;
    });
    area->viewport()->installEventFilter(this);
}

void NearList::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // An ancestor may have been moved into another scroll area, which sends this widget no
    // ParentChange, so the area is looked up again on every show.
    follow();
    schedule();
}

void NearList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (laying_)
        return;
    relayout();
    schedule();
}

bool NearList::event(QEvent* event) {
    // The request does not tell which widget changed, so every made one loses its height and is
    // measured again by relayout().
    if (event->type() == QEvent::LayoutRequest) {
        // A widget of the list changed its height: the rows under it move.
        for (Row& r : rows_)
            if (r.widget)
                r.height = -1;
        relayout();
        schedule();
        return true;
    }
    if (event->type() == QEvent::ParentChange)
        follow();
    return QWidget::event(event);
}

bool NearList::eventFilter(QObject* watched, QEvent* event) {
    // A taller viewport brings more rows into sight even when the list's own size stays the same.
    if (scroll_ && watched == scroll_->viewport() && event->type() == QEvent::Resize)
        schedule();
    return QWidget::eventFilter(watched, event);
}

void NearList::schedule() {
    // Several requests before the timer fires end in one slice.
    if (!slices_->isActive())
        slices_->start();
}

void NearList::order(int index) {
    // Only what takes the focus by the keyboard counts: the others are
    // passed over by Tab wherever they stand.
    const QList<QWidget*> chain = tabStops(rows_.at(index).widget);
    if (chain.isEmpty())
        return;
    QWidget* anchor = nullptr;
    // Takes the last stop of the nearest made row above. Rows are also made upwards, so a new one
    // may have to slip in between two that are already in the chain.
    for (int i = index - 1; i >= 0 && !anchor; --i)
        if (QWidget* before = rows_.at(i).widget)
            if (const QList<QWidget*> stops = tabStops(before); !stops.isEmpty())
                anchor = stops.last();
    if (!anchor) {
        // The first widget with a stop: after the last stop before the list.
        for (QWidget* p = previousInFocusChain(); p && p != this; p = p->previousInFocusChain())
            if (!isAncestorOf(p) && (p->focusPolicy() & Qt::TabFocus)) {
                anchor = p;
                break;
            }
    }
    if (!anchor)
        return;
    // Each stop is linked behind the one before it, which keeps the row's inner order; links that
    // are already right are left alone.
    for (QWidget* part : chain) {
        if (anchor->nextInFocusChain() != part)
            QWidget::setTabOrder(anchor, part);
        anchor = part;
    }
}

QList<QWidget*> NearList::tabStops(QWidget* w) {
    QList<QWidget*> out;
    if (w->focusPolicy() & Qt::TabFocus)
        out.append(w);
    // The focus chain is a ring through the whole window, so the walk ends on returning to `w` and
    // skips widgets outside it.
    for (QWidget* next = w->nextInFocusChain(); next && next != w; next = next->nextInFocusChain())
        if (w->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus))
            out.append(next);
    return out;
}

// Only hides the widget and queues it; work() deletes it later. The caller has to drop the row's
// own pointer, or the row would still count as made.
void NearList::release(QWidget* w) {
    w->hide();
    letGo_.append(w);
}

void NearList::work() {
    // A direct call takes the place of the pending slice; whatever remains is scheduled again at
    // the end.
    slices_->stop();
    if (laying_)
        return;
    QElapsedTimer slice;
    slice.start();
    if (relayoutPending_)
        relayout();
    const QRect sight = inSight();
    bool more = false;
    if (!sight.isEmpty() && make_) {
        // A view 800 high prepares rows up to 400 beyond its edges and, further down, lets go of
        // those more than 1600 away. The second distance must stay the larger, or rows would be
        // made and dropped in turn.
        const int reach = std::max(sight.height() / 2, 100);
        int made = 0;
        // The rows in sight first, top to bottom; then those just below,
        // then those just above.
        for (;;) {
            // Read anew for each widget, because its real height may differ from the guess and
            // change which rows are in sight.
            const QRect now = inSight();
            if (now.isEmpty())
                break;
            int next = -1;
            const int first = rowAt(now.top());
            const int last = rowAt(now.bottom());
            for (int i = first; i <= last && next < 0; ++i)
                if (!rows_.at(i).widget)
                    next = i;
            for (int i = last + 1; next < 0 && i < rows_.size() && tops_.at(i) < now.bottom() + reach; ++i)
                if (!rows_.at(i).widget)
                    next = i;
            for (int i = first - 1; next < 0 && i >= 0 && tops_.at(i + 1) > now.top() - reach; --i)
                if (!rows_.at(i).widget)
                    next = i;
            if (next < 0)
                break;
            // The time is checked only after one widget was made, so even a slow `make_` gets a
            // row further in each slice.
            if (made > 0 && slice.elapsed() >= kSliceMs) {
                more = true;
                break;
            }
            QWidget* w = make_(keys_.at(next), next, this);
            rows_[next].widget = w;
            // The height is stored before relayout() so that the rows under it are placed by it,
            // and the widget is shown only once it has its place.
            const int h = measure(w);
            rows_[next].height = h;
            rows_[next].measuredWidth = width();
            measuredSum_ += h;
            ++measuredCount_;
            order(next);
            relayout();
            w->show();
            ++made;
            Q_EMIT this->made(w);
        }
        // Widgets far from the view go, unless they hold what the user did.
        const int far = std::max(sight.height() * 2, 400);
        for (int i = 0; i < rows_.size(); ++i) {
            QWidget* w = rows_.at(i).widget;
            if (!w || (tops_.at(i + 1) > sight.top() - far && tops_.at(i) < sight.bottom() + far))
                continue;
            if (holdsFocus(w) || (keep_ && keep_(w)))
                continue;
            rows_[i].widget = nullptr;
            release(w);
        }
    }
    // Let go of a few at a time: deleting many widgets holds the window too.
    while (!letGo_.isEmpty()) {
        if (slice.elapsed() >= kSliceMs) {
            more = true;
            break;
        }
        // The entry is a QPointer: a widget deleted elsewhere in the meantime is null here, and
        // deleting null does nothing.
        delete letGo_.takeFirst().data();
    }
    if (more) {
        wasSettled_ = false;
        schedule();
        return;
    }
    // settledNow is sent on the change from unsettled to settled, not by each pass that finds
    // nothing to do.
    const bool now = settled();
    if (now && !wasSettled_)
        Q_EMIT settledNow();
    wasSettled_ = now;
}

bool NearList::settled() const {
    if (slices_->isActive() || !letGo_.isEmpty() || relayoutPending_)
        return false;
    // A list that is hidden or scrolled out of the view has no rows to wait for and counts as
    // settled.
    const QRect sight = inSight();
    if (sight.isEmpty())
        return true;
    for (int i = rowAt(sight.top()); i >= 0 && i <= rowAt(sight.bottom()); ++i)
        if (!rows_.at(i).widget)
            return false;
    return true;
}

QWidget* NearList::reveal(const QString& key) {
    const int at = rowOf_.value(key, -1);
    // Gives null for an unknown key and while no `make_` is set.
    if (at < 0 || !make_)
        return nullptr;
    if (!rows_.at(at).widget) {
        QWidget* w = make_(key, at, this);
        rows_[at].widget = w;
        rows_[at].height = measure(w);
        rows_[at].measuredWidth = width();
        order(at);
        // The row needs its final place before the page can scroll to it, so the layout comes
        // first.
        relayout();
        w->show();
        Q_EMIT made(w);
    }
    QWidget* w = rows_.at(at).widget;
    // Only a QScrollArea offers ensureWidgetVisible(); in another kind of scroll area the widget
    // is made but the page does not move.
    if (auto* area = qobject_cast<QScrollArea*>(scroll_.data()))
        area->ensureWidgetVisible(w, 0, 0);
    return w;
}

} // namespace kwantel
