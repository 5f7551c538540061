#include "core/screen.h"

#include "core/icons.h"
#include "core/l10n.h"
#include "core/widgets.h"

#include <QAbstractButton>
#include <QProgressBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace kwantel {

namespace action {

void say(QObject* owner, const QString& text) {
    if (auto* widget = qobject_cast<QWidget*>(owner))
        kwantel::say(widget, text);
}

void report(QObject* owner, const ActionUi& ui, const std::exception& e) {
    std::function<QString()> wording;
    if (!ui.message) {
        wording = printedErrorWording(e);
    } else {
        const QString text = ui.message(e);
        if (text.isEmpty())
            return;
        wording = [text] { return text; };
        // The screen's own text for the failure follows a language change
        // too: it is asked again for the same failure.
        if (const std::exception_ptr failure = std::current_exception())
            wording = [message = ui.message, failure, text]() -> QString {
                try {
                    std::rethrow_exception(failure);
                } catch (const std::exception& again) {
                    return message(again);
                } catch (...) {
                }
                return text;
            };
    }
    if (ui.errorWording)
        ui.errorWording(std::move(wording));
    else if (ui.error)
        ui.error(wording());
    else if (auto* widget = qobject_cast<QWidget*>(owner))
        kwantel::say(widget, std::move(wording));
}

void setBusy(const ActionUi& ui, bool on) {
    for (const QPointer<QWidget>& widget : ui.disable)
        if (widget)
            widget->setEnabled(!on);
    if (ui.busy)
        ui.busy(on);
}

} // namespace action

QProgressBar* loadingBar(QWidget* parent, const QString& objectName) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(objectName);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    return bar;
}

void addRefreshShortcuts(QWidget* owner, std::function<void()> refresh) {
    for (const QKeySequence& key : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}) {
        auto* shortcut = new QShortcut(key, owner);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, owner, refresh);
    }
}

Screen::Screen(Bar bar, QWidget* parent) : Page(bar, parent) {
    loadingBar_ = kwantel::loadingBar(this);
    loadingBar_->hide();
    body()->addWidget(loadingBar_);
    errorLine_ = new MessageLine(MessageLine::Kind::error, this);
    errorLine_->hide();
}

Screen::~Screen() {
    loadGeneration_.invalidate();
}

void Screen::ready() {
    l10n::live(this, [this] {
        retext();
        render();
    });
}

void Screen::enableRefresh(QAbstractButton* button) {
    if (!refreshEnabled_) {
        refreshEnabled_ = true;
        addRefreshShortcuts(this, [this] { reload(); });
    }
    if (button)
        connect(button, &QAbstractButton::clicked, this, [this] { reload(); });
}

QToolButton* Screen::addRefreshButton(const QString& objectName) {
    auto* button = new QToolButton(this);
    button->setObjectName(objectName);
    button->setIcon(icons::icon(QStringLiteral("refresh"), icons::kBrand, 20));
    button->setAutoRaise(true);
    l10n::live(button, [button] {
        button->setToolTip(l10n::tr("Vernieuwen", "Refresh", "تحديث"));
        button->setAccessibleName(button->toolTip());
    });
    addAction(button);
    enableRefresh(button);
    return button;
}

void Screen::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        if (loadOnShow_)
            reload();
    }
}

QCoro::Task<> Screen::load(Guard) {
    co_return;
}

QString Screen::loadFailureText(const std::exception& e) const {
    return printedError(e);
}

void Screen::setBusy(bool on) {
    busy_ += on ? 1 : -1;
    render();
}

void Screen::showError(const QString& text) {
    errorOfLoad_ = false;
    ++errorsShown_;
    if (!errorLinePlaced_)
        say(this, text);
    else
        errorLine_->setMessage(text);
}

void Screen::showError(std::function<QString()> wording) {
    errorOfLoad_ = false;
    ++errorsShown_;
    if (!errorLinePlaced_)
        say(this, std::move(wording));
    else
        errorLine_->setMessage(std::move(wording));
}

void Screen::clearError() {
    errorOfLoad_ = false;
    errorLine_->clear();
}

ActionUi Screen::actionUi(QList<QPointer<QWidget>> disable, ActionUi more) {
    ActionUi ui = std::move(more);
    ui.disable += disable;
    auto outer = std::move(ui.busy);
    ui.busy = [this, outer, keep = ui.keepError](bool on) {
        if (on && !keep)
            clearError();
        setBusy(on);
        if (outer)
            outer(on);
    };
    if (!ui.error) {
        ui.error = [this](const QString& text) { showError(text); };
        ui.errorWording = [this](std::function<QString()> wording) { showError(std::move(wording)); };
    }
    return ui;
}

QCoro::Task<bool> Screen::reload() {
    const int ticket = loadGeneration_.next();
    const Guard guard(this, loadGeneration_, ticket);
    QPointer<Screen> self(this);
    loadingTicket_ = ticket;
    loadingBar_->show();
    // What the line says stays while the load runs: a failed save is still
    // not saved. The load's own result replaces the failure of an earlier
    // load; the failure of an action stays until the next action starts,
    // unless the screen lets a load clear it (then only a failure that was
    // there before this load started: one of an action that failed meanwhile
    // is news).
    const int shownBefore = errorsShown_;
    render();
    bool ok = false;
    try {
        co_await load(guard);
        guard.check();
        ok = true;
        if (errorOfLoad_ || (errorsShown_ == shownBefore && loadClearsActionFailure()))
            clearError();
    } catch (const Abandoned&) {
    } catch (const std::exception& e) {
        if (self && loadGeneration_.current(ticket)) {
            const QString text = loadFailureText(e);
            if (!text.isEmpty()) {
                showError(text);
                errorOfLoad_ = true;
            }
        }
    }
    if (!self)
        co_return false;
    // The newest load decides: its end ends the loading state, the end of an
    // older one changes nothing.
    if (loadingTicket_ == ticket)
        loadingTicket_ = 0;
    loadingBar_->setVisible(loading());
    render();
    co_return ok;
}

} // namespace kwantel
