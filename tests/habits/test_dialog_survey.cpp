// Every dialog and sheet the wide home leads to, opened as a user would: a
// walk over each section's pages (and the pages they open) and the account
// menu, pressing each button, tile and first row once, looking at each
// dialog or sheet that opens (and the calendars of its date fields) and
// closing it again without its action. A text clipped or cut, judged by the
// fonts' metrics (dialog_survey.h), fails it, in each language at two
// window sizes; so does a sheet whose choices do not take the arrow keys, a
// dialog that leaves the keyboard with the window it blocks once that is
// activated, and a sidebar that loses the open section out of sight when
// the language changes. With KWANTEL_SCREENSHOTS set to a folder it also
// writes a picture of each there, and "findings.txt" with what is cut and
// what must be scrolled.
#include "books/period_picker.h"
#include "core/card_list.h"
#include "core/style.h"
#include "core/widgets.h"
#include "habits/dialog_survey.h"
#include "habits/habits_support.h"
#include "payroll/sector_agreement.h"
#include "support/fake_platform.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextStream>
#include <QToolButton>

using kwantel::Navigator;

namespace {

// Names a widget for the findings: its object name, or its class name when it has none, then the
// first 30 characters of a button's text, as in `save "Opslaan"`.
QString describe(const QWidget* w) {
    QString text;
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    return (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName()) +
           (text.isEmpty() ? QString() : QStringLiteral(" \"") + text.left(30) + QLatin1Char('"'));
}

// One walk over a running home. The public methods start from a section, the account menu or the
// control panel; explore() presses what triggers() lists, closeDialogs() hands each open dialog to
// record() and rejects it, and backTo() returns to the page it started from. Findings pile up over
// all calls, so the caller reads cut(), scrolled() and keys() when the walk is done.
class Walk {
  public:
    Walk(testing::WideHome& wide, QString folder, QString tag)
        : wide_(wide), folder_(std::move(folder)), tag_(std::move(tag)) {}

    // A section that does not open is passed over without a finding. Whatever explore() leaves on
    // the section's stack is popped, so the next section starts from a settled home.
    void section(const QString& id) {
        Navigator* stack = wide_.openSection(id);
        if (!stack)
            return;
        explore(stack, 0, id);
        stack->popToBase();
        calm();
    }

    void accountMenu() {
        // Presses the account button with a real click and returns the modal dialog that is then
        // in front, or null when there is none.
        const auto open = [this] {
            QTest::mouseClick(wide_.shell()->findChild<QPushButton*>(QStringLiteral("shellAccount")),
                              Qt::LeftButton);
            calm();
            return qobject_cast<QDialog*>(QApplication::activeModalWidget());
        };
        QDialog* menu = open();
        if (!menu)
            return;
        record(menu, QStringLiteral("account"));
        // The entries are kept by object name and not by pointer: the menu is closed before they
        // are pressed, and each is looked up anew in a freshly opened menu.
        QStringList entries;
        for (QWidget* tile : menu->findChildren<kwantel::Tile*>())
            if (tile->isVisible() && static_cast<kwantel::Tile*>(tile)->clickable())
                entries << tile->objectName();
        menu->reject();
        calm();
        for (const QString& entry : std::as_const(entries)) {
            // The download of the records runs on by itself; it asks nothing.
            if (entry == QLatin1String("menu-export"))
                continue;
            QDialog* again = open();
            if (!again)
                return;
            auto* tile = again->findChild<kwantel::Tile*>(entry);
            // The depth is read before the click, so that a greater one afterwards means the entry
            // pushed a page onto the root stack.
            const int before = wide_.root->depth();
            if (tile)
                Q_EMIT tile->clicked();
            calm();
            closeDialogs(QStringLiteral("account / ") + entry);
            if (wide_.root->depth() > before) {
                // Starting at depth 1 leaves one further level: pages opened from this one are
                // explored, and the pages those open are only closed again.
                explore(wide_.root, 1, QStringLiteral("account / ") + entry);
                backTo(wide_.root, before, QStringLiteral("account / ") + entry);
            }
        }
    }

    // The operator's control panel, opened from the account menu: its own
    // dialogs, then each customer's page with the forms it offers in that
    // customer's state ("Record KVK details", "Activate business").
    void controlPanel() {
        // The home asks whether this is an operator once it shows.
        calm();
        // The click is made here and not through accountMenu(), which rejects the menu once it has
        // the names.
        QTest::mouseClick(wide_.shell()->findChild<QPushButton*>(QStringLiteral("shellAccount")),
                          Qt::LeftButton);
        calm();
        auto* menu = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* entry = menu ? menu->findChild<kwantel::Tile*>(QStringLiteral("menu-admin")) : nullptr;
        if (!entry) {
            // Noted among the cuts, because a walk that cannot reach the panel has to fail the
            // test; returning quietly would look like a panel without faults.
            cut_ << QStringLiteral("%1: the account menu offers no control panel").arg(tag_);
            if (menu)
                menu->reject();
            return;
        }
        // Two depths are kept: `base` is the stack before the panel opened, and `panel`, below, is
        // the stack with the panel on top. Each customer's page goes back to `panel`, and only the
        // end goes back to `base`.
        const int base = wide_.root->depth();
        Q_EMIT entry->clicked();
        calm();
        closeDialogs(QStringLiteral("control panel"));
        auto* list = wide_.root->top()
                         ? wide_.root->top()->findChild<kwantel::CardList*>(QStringLiteral("adminCustomers"))
                         : nullptr;
        // Both are needed: a page must have been pushed, and it must hold the customer list whose
        // rows are chosen below.
        if (wide_.root->depth() <= base || !list) {
            cut_ << QStringLiteral("%1: the control panel lists no customers").arg(tag_);
            return;
        }
        const int panel = wide_.root->depth();
        const int customers = list->model()->rowCount();
        for (int row = 0; row < customers; ++row) {
            const QString where = QStringLiteral("control panel / customer %1").arg(row);
            // Emits the list's own signal for the row, so every customer is visited; triggers()
            // would offer only the first row of a list.
            Q_EMIT list->chosen(row);
            calm();
            closeDialogs(where);
            if (wide_.root->depth() > panel) {
                // Depth 2 is the last level explore() looks at, so the forms of this page are
                // opened and recorded, while any page pushed from it is closed without being
                // walked.
                explore(wide_.root, 2, where);
                backTo(wide_.root, panel, where);
            }
        }
        // With the customers done the panel is on top again, and its own buttons are pressed.
        // Dialogs already recorded above are closed without a second look.
        explore(wide_.root, 2, QStringLiteral("control panel"));
        backTo(wide_.root, base, QStringLiteral("control panel"));
    }

    // "Choose your sector", which the payroll page offers only while the
    // sector waits to be confirmed.
    void sectorSheet() {
        // Looks for the card on the section's base page, where openSection() may find it or not;
        // without a card there is nothing to choose and no finding.
        Navigator* stack = wide_.openSection(QStringLiteral("staff"));
        auto* card = stack ? stack->base()->findChild<kwantel::SectorAgreementCard*>() : nullptr;
        if (!card)
            return;
        calm();
        card->choose();
        calm();
        closeDialogs(QStringLiteral("staff / sector card"));
    }

    // The section lowest in the sidebar stays in sight when the language
    // changes to `language`, once the window is laid out anew.
    void languageChange(kwantel::AppLanguage language) {
        // Opens the last entry of the sidebar, the one that a change in the height of the rows is
        // likeliest to push out of view.
        const QList<kwantel::DesktopSection>& sections = wide_.shell()->sections();
        if (sections.isEmpty() || !wide_.openSection(sections.last().id))
            return;
        calm();
        // The direction belongs to the whole application, not to this window, so it outlives the
        // walk until the test's scope guard sets it back to left to right.
        QGuiApplication::setLayoutDirection(language == kwantel::AppLanguage::ar ? Qt::RightToLeft
                                                                                 : Qt::LeftToRight);
        kwantel::l10n::appLanguage().set(language);
        calm();
        if (!wide_.openEntryInSight())
            cut_ << QStringLiteral(
                        "%1: the open section \"%2\" is out of the sidebar's sight after the change "
                        "of language")
                        .arg(tag_, sections.last().id);
    }

    // What is clipped or cut (a fault), and what must be scrolled.
    const QStringList& cut() const { return cut_; }
    const QStringList& scrolled() const { return scrolled_; }
    // Buttons that Enter in a field would click besides the primary.
    const QStringList& keys() const { return keys_; }
    // Counts distinct pairs of object name and title, not openings: a dialog reached from three
    // buttons counts once.
    int dialogs() const { return int(seen_.size()); }
    // Whether a dialog of this object name was looked at.
    bool seen(const QString& objectName) const {
        // Keys read "name|title". The bar is part of the prefix, so that asking for "activate"
        // does not match "activateDialog|...".
        for (const QString& key : seen_)
            if (key.startsWith(objectName + QLatin1Char('|')))
                return true;
        return false;
    }

  private:
    // Waits until the window is settled and the home's requests are answered. One answer may cause
    // a new layout or a further request, hence three rounds and a last settle. The result of the
    // wait is dropped: running out of time does not end the walk.
    void calm() {
        for (int i = 0; i < 3; ++i) {
            testing::settle();
            (void)testing::waitFor([this] { return testing::noRequestUnderWay(*wide_.local.api); });
        }
        testing::settle();
    }

    // The modal widget in front, or null when there is none or it is not a QDialog. Only modal
    // dialogs are therefore seen by the walk.
    static QDialog* topDialog() { return qobject_cast<QDialog*>(QApplication::activeModalWidget()); }

    // An open popup takes the mouse and keyboard before any dialog does, so popups go first. The
    // limit of five keeps one that will not close from holding the walk forever.
    void closePopups() {
        for (int i = 0; i < 5 && QApplication::activePopupWidget(); ++i) {
            QApplication::activePopupWidget()->close();
            testing::settle();
        }
    }

    // Looks at each dialog that is open, innermost first, and closes it.
    void closeDialogs(const QString& where) {
        // Rejecting one dialog may reveal or open another, so the front one is asked for anew each
        // round. Twelve rounds bound a chain that never ends.
        for (int guard = 0; guard < 12; ++guard) {
            closePopups();
            QDialog* dialog = topDialog();
            if (!dialog)
                return;
            calm();
            record(dialog, where);
            // The calendars of its date fields.
            for (QToolButton* calendar : dialog->findChildren<QToolButton*>()) {
                // A date field's calendar button is known by its object name, which ends in
                // "Calendar". Hidden and disabled ones are passed over, as a user could not press
                // them.
                if (!calendar->objectName().endsWith(QLatin1String("Calendar")) || !calendar->isVisible() ||
                    !calendar->isEnabled())
                    continue;
                calendar->click();
                calm();
                // The dialog in front must be another than the one being looked at. If the button
                // opened nothing, the front one is still the outer dialog, and rejecting it here
                // would end its own look too early.
                if (QDialog* inner = topDialog(); inner && inner != dialog) {
                    record(inner, where + QStringLiteral(" > ") + dialog->objectName());
                    inner->reject();
                    calm();
                }
            }
            // The dialog may be deleted once it is rejected, and calm() runs the event loop in
            // which that happens. The guarded pointer turns null then, so the check below does not
            // touch a dead object.
            QPointer<QDialog> closing(dialog);
            dialog->reject();
            calm();
            // A dialog that refuses to be rejected is hidden, or the next round would find it in
            // front again.
            if (closing && closing->isVisible())
                closing->hide();
        }
    }

    // Looks at a dialog once and files what is wrong with it. It neither closes nor changes pages;
    // closing is left to the caller.
    void record(QDialog* dialog, const QString& where) {
        // The title is part of the key, so one dialog class shown under two titles is judged
        // twice, while the same dialog reached from another button is skipped.
        const QString key = dialog->objectName() + QLatin1Char('|') + dialog->windowTitle();
        if (seen_.contains(key))
            return;
        seen_.insert(key);
        // On a real display the window manager maps it a moment later.
        (void)QTest::qWaitForWindowExposed(dialog, testing::waitBudget());
        calm();
        QString file = dialog->objectName().isEmpty() ? QStringLiteral("dialog") : dialog->objectName();
        if (!dialog->windowTitle().isEmpty())
            file += QLatin1Char('-') + dialog->windowTitle().left(24);
        // Each run of characters outside the plain set becomes one underscore: "Nieuwe klant"
        // gives "Nieuwe_klant", and a title wholly in Arabic letters shrinks to underscores.
        // Different titles can thus end in the same file name.
        file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
        file = tag_ + QLatin1Char('-') + file;
        if (!folder_.isEmpty()) {
            // A name already taken, by this walk or by an earlier run in the same folder, gets the
            // number of dialogs seen so far added, such as "-7".
            if (QFile::exists(folder_ + QLatin1Char('/') + file + QStringLiteral(".png")))
                file += QLatin1Char('-') + QString::number(seen_.size());
            // The picture is of the whole home window and not only of the dialog, so it shows how
            // the dialog sits on it.
            testing::pictureOf(wide_.window.get())
                .save(folder_ + QLatin1Char('/') + file + QStringLiteral(".png"));
        }
        // Enter in a field clicks only the dialog's primary: no button is
        // auto-default (the toolkit makes one that had the focus the
        // default), and at most one is the default.
        int defaults = 0;
        for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
            // The search for children goes down into nested windows as well; buttons of another
            // dialog parented to this one are judged when that one is recorded.
            if (b->window() != dialog)
                continue;
            if (b->autoDefault())
                keys_ << QStringLiteral("%1 [%2] (%3): auto-default %4").arg(file, key, where, describe(b));
            // The count rises only for default buttons, and the finding is made exactly when it
            // reaches 2. A third default would add no further line.
            if (b->isDefault() && ++defaults == 2)
                keys_
                    << QStringLiteral("%1 [%2] (%3): a second default %4").arg(file, key, where, describe(b));
        }
        const testing::FitReport fit = testing::fitReport(dialog, wide_.window.get());
        for (const QString& line : fit.cut)
            cut_ << QStringLiteral("%1 [%2] (%3): %4").arg(file, key, where, line);
        // The keyboard: a sheet's choices take the arrows; a dialog takes the
        // keyboard back when the window it blocks is activated.
        const QString keys = dialog->property("bottomSheet").toBool()
                                 ? testing::sheetKeysFault(dialog)
                                 : testing::keyboardBackFault(dialog, wide_.window.get());
        // Keyboard faults join the cuts, not `keys_`, which holds only what concerns default
        // buttons. An empty text means no fault.
        if (!keys.isEmpty())
            cut_ << QStringLiteral("%1 [%2] (%3): %4").arg(file, key, where, keys);
        for (const QString& line : fit.scrolled)
            scrolled_ << QStringLiteral("%1 [%2] (%3): %4").arg(file, key, where, line);
    }

    // What can be pressed on the page now: buttons and clickable tiles in the order the child
    // search gives them, then the lists. explore() goes by position in this list, so the order has
    // to stay stable between two calls on an unchanged page.
    QList<QWidget*> triggers(QWidget* page) const {
        QList<QWidget*> out;
        for (QWidget* w : page->findChildren<QWidget*>()) {
            // Children that live in a window of their own, such as an open dialog, are not part of
            // the page.
            if (!w->isVisible() || !w->isEnabled() || w->window() != page->window())
                continue;
            // Pressing "back" would leave the very page being explored; backTo() does that
            // afterwards.
            if (w->objectName() == QLatin1String("back"))
                continue;
            auto* button = qobject_cast<QAbstractButton*>(w);
            auto* tile = qobject_cast<kwantel::Tile*>(w);
            if (!(button || (tile && tile->clickable())))
                continue;
            // A menu would run a loop of its own; the period control's custom
            // range is opened as its entry does.
            if (auto* tool = qobject_cast<QToolButton*>(w);
                tool && tool->menu() && !qobject_cast<kwantel::PeriodPicker*>(w))
                continue;
            // The same reason as for tool buttons: a push button with a menu would open it and
            // wait there.
            if (auto* push = qobject_cast<QPushButton*>(w); push && push->menu())
                continue;
            // Climbs from the widget to the page. Widgets inside an item view are left out, since
            // the view itself is listed below and stands for them with its first row.
            bool inView = false;
            for (QWidget* p = w->parentWidget(); p && p != page; p = p->parentWidget())
                if (qobject_cast<QAbstractItemView*>(p))
                    inView = true;
            if (!inView)
                out << w;
        }
        // The first row of each list.
        for (QAbstractItemView* view : page->findChildren<QAbstractItemView*>())
            if (view->isVisible() && view->window() == page->window() && view->model() &&
                view->model()->rowCount() > 0)
                out << view;
        return out;
    }

    // The casts go from the particular to the general, and the first match wins. A widget that is
    // both a card list and an item view thus gets the list's chosen() signal, and a period picker
    // gets its custom range instead of a plain click.
    void press(QWidget* w) {
        if (auto* period = qobject_cast<kwantel::PeriodPicker*>(w))
            period->choose(QStringLiteral("custom"));
        else if (auto* list = qobject_cast<kwantel::CardList*>(w))
            Q_EMIT list->chosen(0);
        else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            // The view is known to have a first row, as triggers() lists only views whose model is
            // not empty.
            const QModelIndex first = view->model()->index(0, 0);
            view->setCurrentIndex(first);
            Q_EMIT view->clicked(first);
            calm();
            // Some lists answer to a click and others to activation. The second signal is sent
            // only if the first opened no dialog and the view is still shown, so that one press
            // does not open two things.
            if (!topDialog() && view->isVisible())
                Q_EMIT view->activated(first);
        } else if (auto* tile = qobject_cast<kwantel::Tile*>(w))
            Q_EMIT tile->clicked();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            button->click();
    }

    // Closes pages from the top until the stack is down to `depth`. Closing may bring up a dialog;
    // it is recorded and rejected like any other. After six rounds it gives up, so a page that
    // will not close cannot stall the walk.
    void backTo(Navigator* stack, int depth, const QString& where) {
        for (int guard = 0; guard < 6 && stack->depth() > depth; ++guard) {
            if (auto* page = qobject_cast<kwantel::Page*>(stack->top()))
                page->close();
            calm();
            closeDialogs(where);
        }
    }

    // Presses each trigger of the page on top of the stack and follows the pages it pushes.
    // `depth` counts levels of pages, not the stack's own depth: 0 for a section's base page, up
    // to 2, beyond which new pages are only closed.
    void explore(Navigator* stack, int depth, const QString& where) {
        // A press may close or rebuild the page, so it is held by a guarded pointer and checked
        // before each step.
        QPointer<QWidget> page = stack->top();
        calm();
        for (int i = 0; i < 60 && page && page->isVisible(); ++i) {
            // The triggers are listed anew for each step, because a press can replace the page's
            // widgets and leave old pointers dangling. The position carries on: after trigger 3
            // comes whatever is now at position 4. At most 60 are pressed.
            const QList<QWidget*> list = triggers(page);
            if (i >= list.size())
                break;
            QWidget* trigger = list.at(i);
            // Described before the press, as the widget may be gone after it.
            const QString what = where + QStringLiteral(" / ") + describe(trigger);
            // Both stacks are measured, since a button on a section's page can push either onto
            // that section's own stack or onto the root stack over the whole window.
            const int before = stack->depth();
            const int rootBefore = wide_.root->depth();
            if (qEnvironmentVariableIsSet("KWANTEL_SURVEY_TRACE"))
                qInfo("%s", qPrintable(what));
            press(trigger);
            calm();
            closeDialogs(what);
            if (stack->depth() > before) {
                if (depth < 2)
                    explore(stack, depth + 1, what);
                backTo(stack, before, what);
            }
            // When the stack walked is the root itself, the block above has handled the new page;
            // the first condition keeps it from being done twice.
            if (stack != wide_.root && wide_.root->depth() > rootBefore) {
                if (depth < 2)
                    explore(wide_.root, depth + 1, what);
                backTo(wide_.root, rootBefore, what);
            }
        }
    }

    // Held by reference: the home must outlive the walk.
    testing::WideHome& wide_;
    // Empty when no pictures are wanted.
    QString folder_;
    // The name of the test's row, put before each file name so that sizes and languages do not
    // overwrite each other's pictures.
    QString tag_;
    // The "name|title" keys of what record() has looked at, kept for the whole walk.
    QSet<QString> seen_;
    QStringList cut_;
    QStringList scrolled_;
    QStringList keys_;
};

// Each window size in each language: the rows of a survey.
void surveyRows() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<kwantel::AppLanguage>("language");
    // Two sizes by three languages make six rows, named like "1040x680-nl". The tests reuse that
    // name as the tag of pictures and findings.
    for (const QSize size : {QSize(1040, 680), QSize(1400, 900)})
        for (const auto& [language, code] :
             {std::pair{kwantel::AppLanguage::nl, "nl"}, std::pair{kwantel::AppLanguage::en, "en"},
              std::pair{kwantel::AppLanguage::ar, "ar"}})
            QTest::addRow("%dx%d-%s", size.width(), size.height(), code) << size << language;
}

// The program's look in `language`, in its direction, for a walk; the
// folder for its pictures (made when one is named).
QString prepareSurvey(kwantel::AppLanguage language) {
    // Unset gives an empty text, which turns off both the pictures and the findings file.
    const QString folder = qEnvironmentVariable("KWANTEL_SCREENSHOTS");
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    kwantel::applyStyle(*qApp);
    // Callers run this before they build the home, so that its texts and layout start out in this
    // language.
    kwantel::l10n::appLanguage().set(language);
    QGuiApplication::setLayoutDirection(language == kwantel::AppLanguage::ar ? Qt::RightToLeft
                                                                             : Qt::LeftToRight);
    return folder;
}

} // namespace

// The survey's judge on a dialog of one control: each fault it names, and
// nothing for what fits.
class DialogJudgeTest : public QObject {
    Q_OBJECT

    static QStandardItemModel* rows(QObject* parent, const QStringList& texts) {
        // The parent owns the model, and the model owns the items, so nothing here needs deleting.
        // Each text becomes one row of a single column.
        auto* model = new QStandardItemModel(parent);
        for (const QString& text : texts)
            model->appendRow(new QStandardItem(text));
        return model;
    }

  private Q_SLOTS:
    // The `control` text picks the branch in judge() and has to match it letter for letter;
    // `finding` is a part of the expected line, not the whole of it.
    void judge_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("finding"); // what the one finding says; empty: none
        QTest::newRow("a label that fits") << "label"
                                           << "";
        QTest::newRow("a label too narrow") << "narrow label"
                                            << "text needs";
        QTest::newRow("a label too low") << "low label"
                                         << "text needs";
        QTest::newRow("a wrapping label too low") << "low wrapping label"
                                                  << "text needs";
        QTest::newRow("a wrapping label with a long word") << "long word"
                                                           << "a word needs";
        QTest::newRow("a label too narrow in a scrolling area") << "narrow label in a scroll"
                                                                << "text needs";
        QTest::newRow("a label cut with its whole text as the tool tip") << "cut label"
                                                                         << "text cut with";
        QTest::newRow("a button that fits") << "button"
                                            << "";
        QTest::newRow("a button too narrow") << "narrow button"
                                             << "button text needs";
        QTest::newRow("a choice that fits") << "box"
                                            << "";
        QTest::newRow("a choice too wide for its box") << "narrow box"
                                                       << "choice needs";
        QTest::newRow("a cell that fits") << "table"
                                          << "";
        QTest::newRow("a cell cut") << "narrow cell"
                                    << "cell needs";
        QTest::newRow("a heading cut") << "narrow heading"
                                       << "heading needs";
        QTest::newRow("a control beyond the edge") << "beyond the edge"
                                                   << "cut by the dialog's edge";
        QTest::newRow("content wider than its scrolling area") << "wide scroll"
                                                               << "wider than its scrolling area";
    }
    // Builds one control with at most one fault, shows it and asks fitReport() for its findings.
    // The faulty controls start from their size hint or a fitting size and are spoilt in one
    // measure only, so a single finding can be expected.
    void judge() {
        QFETCH(QString, control);
        QFETCH(QString, finding);
        const QString text = QStringLiteral("Tekst van een regel");
        QDialog dialog;
        dialog.setFixedSize(400, 300);
        QWidget* made = nullptr;
        // A label at exactly the size it asks for: it fits as it stands, and the branches below
        // halve its width or height.
        const auto label = [&](QWidget* parent) {
            auto* l = new QLabel(text, parent);
            l->setGeometry(QRect(QPoint(10, 10), l->sizeHint()));
            return l;
        };
        if (control == QLatin1String("label")) {
            made = label(&dialog);
        } else if (control == QLatin1String("narrow label")) {
            made = label(&dialog);
            made->resize(made->width() / 2, made->height());
        } else if (control == QLatin1String("low label")) {
            made = label(&dialog);
            made->resize(made->width(), made->height() / 2);
        } else if (control == QLatin1String("low wrapping label") || control == QLatin1String("long word")) {
            auto* l = new QLabel(control == QLatin1String("long word")
                                     ? QStringLiteral("Een Loonbelastingverklaring")
                                     : QString(text + QLatin1Char(' ')).repeated(6),
                                 &dialog);
            l->setWordWrap(true);
            // The long word gets the width of its first part, "Loonbelasting", so
            // "Loonbelastingverklaring" cannot fit on any line. The other label is 150 wide but
            // only one line high, too low for its six repeated sentences.
            const int width = control == QLatin1String("long word")
                                  ? l->fontMetrics().horizontalAdvance(QStringLiteral("Loonbelasting"))
                                  : 150;
            l->setGeometry(10, 10, width,
                           control == QLatin1String("long word") ? 400 : l->fontMetrics().height());
            // The height is set to what the text asks for at this width, so the label is not too
            // low as well and the word remains the one finding.
            if (control == QLatin1String("long word"))
                l->resize(width, l->heightForWidth(width));
            made = l;
        } else if (control == QLatin1String("narrow label in a scroll")) {
            auto* area = new QScrollArea(&dialog);
            area->setGeometry(0, 0, 400, 300);
            auto* inside = new QWidget;
            // Taller than the area, which may scroll, but narrower than its 400, so the content
            // itself is no finding. The halved label inside still is: scrolling does not bring
            // back text its own label cuts.
            inside->resize(380, 600);
            made = label(inside);
            made->resize(made->width() / 2, made->height());
            area->setWidget(inside);
        } else if (control == QLatin1String("cut label")) {
            auto* l = label(&dialog);
            // The tool tip begins with the shown text and goes on, while the label ends in an
            // ellipsis. Resizing to the shortened text rules out a finding about width.
            l->setToolTip(text + QStringLiteral(" die te lang is"));
            l->setText(text + QChar(0x2026));
            l->resize(l->sizeHint());
            made = l;
        } else if (control == QLatin1String("button") || control == QLatin1String("narrow button")) {
            auto* b = new QPushButton(text, &dialog);
            b->setGeometry(QRect(QPoint(10, 10), b->sizeHint()));
            if (control == QLatin1String("narrow button"))
                b->resize(b->width() / 2, b->height());
            made = b;
        } else if (control == QLatin1String("box") || control == QLatin1String("narrow box")) {
            auto* box = new QComboBox(&dialog);
            // Added before the size hint is asked for, because a combo box derives its hint from
            // its items.
            box->addItem(text);
            box->setGeometry(QRect(QPoint(10, 10), box->sizeHint()));
            if (control == QLatin1String("narrow box"))
                box->resize(box->width() / 2, box->height());
            made = box;
        } else if (control == QLatin1String("table") || control == QLatin1String("narrow cell") ||
                   control == QLatin1String("narrow heading")) {
            auto* table = new QTableView(&dialog);
            // Only one text is long at a time, the second cell or the heading, against a column of
            // 200; the other texts are short enough to give no finding of their own.
            auto* model =
                rows(table, {QStringLiteral("Kort"), control == QLatin1String("narrow cell")
                                                         ? QString(text + QLatin1Char(' ')).repeated(4)
                                                         : QStringLiteral("Ook kort")});
            model->setHorizontalHeaderLabels({control == QLatin1String("narrow heading")
                                                  ? QString(text + QLatin1Char(' ')).repeated(4)
                                                  : QStringLiteral("Kop")});
            table->setModel(model);
            table->verticalHeader()->hide();
            table->setGeometry(10, 10, 380, 200);
            table->setColumnWidth(0, 200);
            made = table;
        } else if (control == QLatin1String("beyond the edge")) {
            made = label(&dialog);
            // Half of the label lies past the right edge: a label 120 wide would start at 340 in
            // the dialog of 400.
            made->move(dialog.width() - made->width() / 2, 10);
        } else if (control == QLatin1String("wide scroll")) {
            auto* area = new QScrollArea(&dialog);
            area->setGeometry(0, 0, 400, 300);
            // Without a horizontal bar the part of the 800 wide content beyond 400 is out of the
            // user's reach.
            area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            auto* inside = new QWidget;
            inside->resize(800, 200);
            area->setWidget(inside);
            made = area;
        }
        // Fails when a row names a control that no branch above knows.
        QVERIFY(made);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, testing::waitBudget()));
        QVERIFY(testing::settle());
        // The dialog stands in for the window here too, as there is no home behind it.
        const testing::FitReport report = testing::fitReport(&dialog, &dialog);
        if (finding.isEmpty()) {
            QVERIFY2(report.cut.isEmpty(), qPrintable(report.cut.join(QLatin1Char('\n'))));
        } else {
            // Exactly one finding is asked for, so a judge that reports the same fault twice fails
            // as well.
            QVERIFY2(report.cut.size() == 1 && report.cut.first().contains(finding),
                     qPrintable(report.cut.join(QLatin1Char('\n'))));
        }
    }
};

// Walks the whole home once per row, each with a home of its own. The walk only collects; the
// checks come at the end, so one run names every fault it met and not just the first.
class DialogSurveyTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void everyDialogAndSheet_data() { surveyRows(); }
    void everyDialogAndSheet() {
        QFETCH(QSize, size);
        QFETCH(kwantel::AppLanguage, language);
        const QString folder = prepareSurvey(language);
        testing::WideHome wide;
        // Declared after the home and so run before it is destroyed, also when a failed check
        // returns early. It sets the direction back so that tests after this one do not run from
        // right to left.
        const auto stop = qScopeGuard([&wide] {
            wide.stop();
            QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        });
        QString error;
        QVERIFY2(wide.start(size, &error), qPrintable(error));
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        Walk walk(wide, folder, tag);
        QStringList sections;
        for (const kwantel::DesktopSection& s : wide.shell()->sections())
            sections << s.id;
        // A comma-separated list that narrows the walk, such as "staff,account". Besides section
        // ids it takes "account" and "language"; "staff" also runs the sector sheet. The parts are
        // compared as they are, so a space after a comma keeps an id from matching.
        const QString only = qEnvironmentVariable("KWANTEL_SURVEY_SECTIONS");
        for (const QString& id : std::as_const(sections))
            if (only.isEmpty() || only.split(QLatin1Char(',')).contains(id))
                walk.section(id);
        if (only.isEmpty() || only.split(QLatin1Char(',')).contains(QStringLiteral("account")))
            walk.accountMenu();
        if (only.isEmpty() || only.split(QLatin1Char(',')).contains(QStringLiteral("staff")))
            walk.sectorSheet();
        // Dutch to English, English to Arabic, Arabic to Dutch.
        if (only.isEmpty() || only.split(QLatin1Char(',')).contains(QStringLiteral("language")))
            walk.languageChange(language == kwantel::AppLanguage::nl   ? kwantel::AppLanguage::en
                                : language == kwantel::AppLanguage::en ? kwantel::AppLanguage::ar
                                                                       : kwantel::AppLanguage::nl);
        // Written before the checks below, so the findings are on disk even when the row fails.
        // The file is opened for appending: the rows add to one another, and so do repeated runs
        // in the same folder.
        if (!folder.isEmpty()) {
            QFile out(folder + QStringLiteral("/findings.txt"));
            QVERIFY(out.open(QIODevice::Append | QIODevice::Text));
            QTextStream stream(&out);
            stream << "== " << tag << ": " << walk.dialogs() << " dialogs and sheets\n";
            for (const QString& line : walk.cut())
                stream << line << '\n';
            for (const QString& line : walk.scrolled())
                stream << line << '\n';
        }
        qInfo("%s: %d dialogs and sheets, %d cut, %d scroll", qPrintable(tag), walk.dialogs(),
              int(walk.cut().size()), int(walk.scrolled().size()));
        // The walk reached the dialogs at all.
        QVERIFY(walk.dialogs() > 0);
        QVERIFY2(walk.cut().isEmpty(), qPrintable(walk.cut().join(QLatin1Char('\n'))));
        QVERIFY2(walk.keys().isEmpty(), qPrintable(walk.keys().join(QLatin1Char('\n'))));
    }
};

// The operator's dialogs: the control panel and the forms of its
// customers' pages, judged as above.
class OperatorDialogSurveyTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void controlPanelDialogs_data() { surveyRows(); }
    void controlPanelDialogs() {
        QFETCH(QSize, size);
        QFETCH(kwantel::AppLanguage, language);
        const QString folder = prepareSurvey(language);
        testing::WideHome wide;
        // Ends the home and restores the direction on every way out, as the checks below may
        // return early.
        const auto stop = qScopeGuard([&wide] {
            wide.stop();
            QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        });
        QString error;
        QVERIFY2(wide.startAsOperator(size, &error), qPrintable(error));
        // The prefix keeps these pictures apart from those of the other survey, whose rows bear
        // the same names.
        Walk walk(wide, folder, QStringLiteral("operator-") + QString::fromLatin1(QTest::currentDataTag()));
        walk.controlPanel();
        qInfo("operator %s: %d dialogs, %d cut, %d scroll", QTest::currentDataTag(), walk.dialogs(),
              int(walk.cut().size()), int(walk.scrolled().size()));
        // Checked before the forms: if the panel could not be opened, its finding is here and says
        // more than a form that was not seen.
        QVERIFY2(walk.cut().isEmpty(), qPrintable(walk.cut().join(QLatin1Char('\n'))));
        // The customers' forms were reached at all.
        QVERIFY(walk.seen(QStringLiteral("registryDialog")));
        QVERIFY(walk.seen(QStringLiteral("activateDialog")));
        QVERIFY2(walk.keys().isEmpty(), qPrintable(walk.keys().join(QLatin1Char('\n'))));
    }
};

// The test classes are declared in this source file, so the code generated for their Q_OBJECT
// macros is included at its end, after the classes are complete.
KWANTEL_TEST(DialogJudgeTest)
KWANTEL_TEST(DialogSurveyTest)
KWANTEL_TEST(OperatorDialogSurveyTest)
#include "test_dialog_survey.moc"
