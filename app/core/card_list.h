#pragma once
// Lists whose rows are painted as cards: a title with a line or two under
// it, an icon at the start, and at the end an amount, a mark or an action
// button (undo, remove). Every such list is one `CardList`: the screen only
// builds its rows (`CardRow`, plain data) and says how its list looks
// (`CardListOptions`, set once); the view keeps the rows in its model
// (`CardListModel`), paints the rows in sight with one delegate
// (`CardDelegate`), reports a click, Enter or Space on a row (`chosen`) and
// on its action button (`action`), and is as tall as its rows, so that the
// page scrolls them.
#include "core/l10n.h"

#include <QAbstractListModel>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QListView>
#include <QStyledItemDelegate>

namespace kwantel {

// One row, as the screen builds it.
struct CardRow {
    QString key;      // what the screen knows the row by (an id); not shown
    QString title;    // service text, shown in its own direction
    QString subtitle; // the line under it, built by the screen
    QString detail;   // a third line, where the list has one
    QString trailing; // text at the end (an amount), left to right in every language
    QString icon;     // a name of core/icons at the start, in `iconColor`
    QColor iconColor;
    QString mark; // a name of core/icons at the end ("chevron", "document"), in `markColor`
    QColor markColor;
    bool choosable = true; // a click, Enter or Space reports `chosen`
    bool action = false;   // offers the list's action button (CardListOptions::action)
    bool struck = false;   // struck through and grey (an undone decision)
    bool tinted = false;   // a tinted card (an invitation that is still open)
    bool heading = false;  // a small heading between rows (no card, never chosen)
    // With CardListOptions::wrap: the most lines the subtitle takes.
    int subtitleLines = 1;
};

// How one list looks and sizes itself: the defaults are the standard card
// (the payroll lists); each list sets what differs. Measures in logical
// pixels, font sizes in points.
struct CardListOptions {
    // The card: its space above and below, to the sides and inside; its
    // corner radius; how far the outline stands inside it.
    int gap = 4;
    int inset = 0;
    int padX = 14;
    int padY = 10;
    int radius = 12;
    qreal outlineInset = 0.5;
    // No white card or outline: only a tint under the mouse and a ring on
    // the focused row (rows inside a card of their own).
    bool plain = false;
    // The keyboard's row gets a dashed ring around the card, apart from the
    // selected row's outline, instead of a solid outline.
    bool dashedFocus = false;

    // The texts. A size of 0 keeps the list's own font.
    qreal titleSize = 0;
    QFont::Weight titleWeight = QFont::DemiBold;
    qreal subtitleSize = 0;
    int lineGap = 2;           // between the title and the lines under it
    bool subtitleInk = false;  // the subtitle in the title's colour (a detail line is muted)
    bool ownDirection = false; // every line in its own direction (service text), not only the title
    // The title wraps to two lines and the subtitle to its row's
    // subtitleLines; each row is as tall as its texts, an amount stands
    // level with the title's first line.
    bool wrap = false;

    // The parts at the start and the end. A row is at least as tall as its
    // icon and its mark, and every row of a list with an action button as
    // tall as the button.
    int iconSize = 24;
    int markSize = 18;
    int trailingGap = 12; // between the texts and the amount
    QColor trailingColor{0x1A, 0x24, 0x20};
    // The action button at the end of a row that offers it: a round button
    // that always shows, or a flat one that shows its background under the
    // mouse. `text` is its tooltip and part of the row's accessible text.
    struct Action {
        QIcon icon;
        l10n::Text text;
        int size = 0; // 0: the list has no action
        int iconSize = 20;
        bool round = true;
    } action;
    // A tooltip shows a row's texts whole (they are cut short to fit).
    bool wholeTextTips = false;

    // The height: every row, so that the page scrolls them (up to a limit
    // below what layouts can hold, beyond which the list scrolls its own
    // rows); with `mostRows`, at most that many, then the list scrolls; with
    // `fill`, the height its layout gives it.
    int mostRows = 0;
    bool fill = false;
    // The list hides while it has no rows.
    bool hideWhenEmpty = false;
};

// The rows of one list. Besides the display and accessible texts it answers
// the roles below (tests and assistive tools read them).
class CardListModel final : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        SubtitleRole,
        DetailRole,
        TrailingRole,
        IconRole,
        MarkRole,
        StruckRole,
        TintedRole,
        SelectedRole,
        EnabledRole,
        ActionRole,        // the row offers the action
        ActionEnabledRole, // ... and it can be used now
    };
    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<CardRow> rows);
    const QList<CardRow>& rows() const { return rows_; }
    // The action's name in the rows' accessible texts.
    void setActionText(l10n::Text text) { actionText_ = text; }
    void setActionsEnabled(bool on);
    bool actionsEnabled() const { return actionsEnabled_; }
    void setRowsEnabled(bool on);
    bool rowsEnabled() const { return rowsEnabled_; }
    void setSelectedKey(const QString& key);
    // The first row with `key`, or -1.
    int rowOf(const QString& key) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    void changedAll(int role);

    QList<CardRow> rows_;
    l10n::Text actionText_;
    QString selectedKey_;
    bool actionsEnabled_ = true;
    bool rowsEnabled_ = true;
};

// Paints the rows of a CardListModel as `options` say.
class CardDelegate final : public QStyledItemDelegate {
    Q_OBJECT
  public:
    CardDelegate(const CardListOptions& options, QObject* parent);

    const CardListOptions& options() const { return options_; }
    // The height of `row` drawn `width` pixels wide in `font`.
    int rowHeight(const CardRow& row, int width, const QFont& font) const;
    // Where the action button of the row in `item` stands.
    QRect actionRect(const QRect& item, Qt::LayoutDirection direction) const;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

  private:
    // Where the parts of a row stand in its card, left to right (mirrored
    // when painted right to left).
    struct Parts {
        QRect icon, mark, action, trailing, texts;
    };
    // The fonts and heights of a row's texts `width` pixels wide.
    struct Texts {
        QFont title, subtitle;
        int titleLines = 1;
        int titleHeight = 0, subtitleHeight = 0, detailHeight = 0;
        int block = 0; // all lines with their gaps
    };
    QRect cardRect(const QRect& item) const;
    Parts parts(const CardRow& row, const QRect& card, const QFont& font) const;
    Texts texts(const CardRow& row, int width, const QFont& font) const;

    CardListOptions options_;
};

// The view. A click, Enter or Space on a row that can be chosen reports
// `chosen`; on a row that offers the action, a click on its button, Enter,
// Space or Delete reports `action` (while actions are enabled). The arrows
// move between rows; the focus lands on the first row that does something,
// and the page follows the row the keyboard is on.
class CardList final : public QListView {
    Q_OBJECT
  public:
    explicit CardList(const QString& objectName, QWidget* parent = nullptr,
                      const CardListOptions& options = {});

    CardListModel* cards() const { return model_; }
    // Shows `rows`; the keyboard keeps its place when the list comes again
    // (after a reload or a change of language).
    void setRows(QList<CardRow> rows);
    const QList<CardRow>& rows() const { return model_->rows(); }
    const CardRow& row(int row) const { return model_->rows().at(row); }

    // Action buttons are off while an action runs.
    void setActionsEnabled(bool on) { model_->setActionsEnabled(on); }
    bool actionsEnabled() const { return model_->actionsEnabled(); }
    // Rows are dimmed while a request runs (a choice is still reported).
    void setRowsEnabled(bool on) { model_->setRowsEnabled(on); }
    // The row with `key` is highlighted as selected; empty: none.
    void setSelectedKey(const QString& key) { model_->setSelectedKey(key); }
    int rowOf(const QString& key) const { return model_->rowOf(key); }

    // The action button of `row` in view coordinates (tests click it).
    QRect actionRect(int row) const;
    // Sets the height the options ask for.
    void fit();

  Q_SIGNALS:
    void chosen(int row);
    void action(int row);

  protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    bool onAction(const QPoint& point, int row) const;

    CardListModel* model_;
    CardDelegate* delegate_;
    int pressedAction_ = -1; // the row whose action button the left button pressed
    int fittedWidth_ = -1;
};

} // namespace kwantel
