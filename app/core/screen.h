#pragma once
// The base of every screen that talks to the service. A screen has three
// steps, always under these names:
//   load()   fetches its data from the service (bound to the guard it is
//            given, so only the newest load applies and a gone screen is not
//            touched: core/task.h);
//   render() pushes its state into its widgets;
//   retext() sets its texts in the current language (then render() follows).
// The base calls retext() and render() when the subclass calls ready() at the
// end of its constructor and after every language change, starts the first
// load when the screen is first shown, and owns the thin loading bar, the
// error line and the Refresh action (F5, Ctrl+R). Requests of the screen's
// own actions go through act() / start().
#include "core/action.h"
#include "core/navigation.h"

#include "core/task.h"

class QAbstractButton;
class QProgressBar;
class QToolButton;

namespace kwantel {

class MessageLine;

class Screen : public Page {
    Q_OBJECT
  public:
    explicit Screen(Bar bar = Bar::titled, QWidget* parent = nullptr);
    ~Screen() override;

    // Starts a new load; an older one still under way is dropped when it
    // answers. Gives true when this load succeeded (false also when it was
    // superseded or the screen went).
    Task<bool> reload();
    // True while the newest load runs (older ones still under way no longer count).
    bool loading() const { return loadingTicket_ != 0; }
    // True while any action or load of the screen runs.
    bool busy() const { return busy_ > 0; }

    // The screen's error line. A subclass that asks for it places it in its
    // layout; failures of actions and loads go there, or to the snack bar
    // when the screen never asked for its line.
    MessageLine* errorLine() {
        errorLinePlaced_ = true;
        return errorLine_;
    }
    QProgressBar* loadingBar() const { return loadingBar_; }

  protected:
    virtual Task<> load(Guard guard);
    virtual void render() {}
    virtual void retext() {}

    // Call last in the subclass constructor: texts and state go into the
    // widgets now and after every language change.
    void ready();
    // Whether the first load starts when the screen is first shown (default
    // true); call before it is shown.
    void setLoadOnShow(bool on) { loadOnShow_ = on; }
    // Offers Refresh (F5, Ctrl+R) that reloads; also as `button` when given.
    void enableRefresh(QAbstractButton* button = nullptr);
    // Puts the refresh button (named `objectName`, with its tooltip and
    // accessible name in the current language) in the app bar and offers
    // Refresh through it and the keys. The screen only places or enables it.
    QToolButton* addRefreshButton(const QString& objectName = QStringLiteral("refresh"));
    // Text for a failed load; empty (the default) shows the printed failure.
    virtual QString loadFailureText(const std::exception& e) const;
    // Whether a load that succeeds also clears the failure of an action that
    // the error line showed before the load started (by default it clears
    // only the failure of an earlier load): yes for a screen whose way to try
    // a refused action again is to load again.
    virtual bool loadClearsActionFailure() const { return false; }

    // Runs an action of this screen (see runAction): the screen counts as
    // busy (render() follows each change), `disable` is off while it runs,
    // failures go to the error line. Clears the error line first. A load
    // leaves the failure of an action in the line; a successful load clears
    // only the failure of an earlier load (see loadClearsActionFailure).
    template <typename Body>
    Task<bool> act(Body body, QList<QPointer<QWidget>> disable = {}, ActionUi more = {}) {
        return runAction(this, actionUi(std::move(disable), std::move(more)), std::move(body));
    }
    // The same, not waited for (a click).
    template <typename Body>
    void start(Body body, QList<QPointer<QWidget>> disable = {}, ActionUi more = {}) {
        startAction(this, actionUi(std::move(disable), std::move(more)), std::move(body));
    }
    ActionUi actionUi(QList<QPointer<QWidget>> disable, ActionUi more);
    // Shows `text` in the error line (or the snack bar while it is not placed).
    void showError(const QString& text);
    // A message that is worded again after a language change.
    void showError(std::function<QString()> wording);
    void clearError();

    void showEvent(QShowEvent* event) override;

  private:
    void setBusy(bool on);

    MessageLine* errorLine_ = nullptr;
    QProgressBar* loadingBar_ = nullptr;
    Generation loadGeneration_;
    int loadingTicket_ = 0;
    int busy_ = 0;
    bool loadOnShow_ = true;
    bool shownOnce_ = false;
    bool refreshEnabled_ = false;
    bool errorLinePlaced_ = false;
    // The error line shows the failure of a load (which the next load's
    // result replaces), not that of an action.
    bool errorOfLoad_ = false;
    // How many messages the error line was given: a load clears only what
    // the line said before it started.
    int errorsShown_ = 0;
};

// The thin indeterminate bar that shows a load under way.
QProgressBar* loadingBar(QWidget* parent, const QString& objectName = QStringLiteral("loadingBar"));
// F5 and Ctrl+R within `owner` call `refresh`.
void addRefreshShortcuts(QWidget* owner, std::function<void()> refresh);

} // namespace kwantel
