// Every dialog and sheet the wide home leads to, opened as a user would: a
// walk over each section's pages (and the pages they open) and the account
// menu, pressing each button, tile and first row once, looking at each
// dialog or sheet that opens (and the calendars of its date fields) and
// closing it again without its action. Runs only with KWANTEL_SCREENSHOTS
// set to a folder: there it writes a picture of each, per window size and
// language, and "findings.txt" with what is clipped, cut off or must be
// scrolled (see dialog_survey.h).
#include "books/period_picker.h"
#include "core/card_list.h"
#include "core/entry.h"
#include "core/home_tiles.h"
#include "habits/dialog_survey.h"
#include "habits/habits_support.h"
#include "payroll/sector_agreement.h"
#include "support/fake_platform.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTextStream>
#include <QToolButton>

using kwantel::Navigator;

namespace {

QString describe(const QWidget* w) {
    QString text;
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    return (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName()) +
           (text.isEmpty() ? QString() : QStringLiteral(" \"") + text.left(30) + QLatin1Char('"'));
}

class Walk {
  public:
    Walk(testing::WideHome& wide, QString folder, QString tag)
        : wide_(wide), folder_(std::move(folder)), tag_(std::move(tag)) {}

    void section(const QString& id) {
        Navigator* stack = wide_.openSection(id);
        if (!stack)
            return;
        explore(stack, 0, id);
        stack->popToBase();
        calm();
    }

    void accountMenu() {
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
            const int before = wide_.root->depth();
            if (tile)
                Q_EMIT tile->clicked();
            calm();
            closeDialogs(QStringLiteral("account / ") + entry);
            if (wide_.root->depth() > before) {
                explore(wide_.root, 1, QStringLiteral("account / ") + entry);
                backTo(wide_.root, before, QStringLiteral("account / ") + entry);
            }
        }
    }

    // "Choose your sector", which the payroll page offers only while the
    // sector waits to be confirmed.
    void sectorSheet() {
        Navigator* stack = wide_.openSection(QStringLiteral("staff"));
        auto* card = stack ? stack->base()->findChild<kwantel::SectorAgreementCard*>() : nullptr;
        if (!card)
            return;
        calm();
        card->choose();
        calm();
        closeDialogs(QStringLiteral("staff / sector card"));
    }

    const QStringList& findings() const { return findings_; }
    int dialogs() const { return int(seen_.size()); }

  private:
    void calm() {
        for (int i = 0; i < 3; ++i) {
            testing::settle();
            // A request that stays open (a download running on) ends the wait after a while.
            (void)QTest::qWaitFor([this] { return testing::noRequestUnderWay(*wide_.local.api); }, 3000);
        }
        testing::settle();
    }

    static QDialog* topDialog() { return qobject_cast<QDialog*>(QApplication::activeModalWidget()); }

    void closePopups() {
        for (int i = 0; i < 5 && QApplication::activePopupWidget(); ++i) {
            QApplication::activePopupWidget()->close();
            testing::settle();
        }
    }

    // Looks at each dialog that is open, innermost first, and closes it.
    void closeDialogs(const QString& where) {
        for (int guard = 0; guard < 12; ++guard) {
            closePopups();
            QDialog* dialog = topDialog();
            if (!dialog)
                return;
            calm();
            record(dialog, where);
            // The calendars of its date fields.
            for (QToolButton* calendar : dialog->findChildren<QToolButton*>()) {
                if (!calendar->objectName().endsWith(QLatin1String("Calendar")) || !calendar->isVisible() ||
                    !calendar->isEnabled())
                    continue;
                calendar->click();
                calm();
                if (QDialog* inner = topDialog(); inner && inner != dialog) {
                    record(inner, where + QStringLiteral(" > ") + dialog->objectName());
                    inner->reject();
                    calm();
                }
            }
            QPointer<QDialog> closing(dialog);
            dialog->reject();
            calm();
            if (closing && closing->isVisible())
                closing->hide();
        }
    }

    void record(QDialog* dialog, const QString& where) {
        const QString key = dialog->objectName() + QLatin1Char('|') + dialog->windowTitle();
        if (seen_.contains(key))
            return;
        seen_.insert(key);
        // On a real display the window manager maps it a moment later.
        (void)QTest::qWaitForWindowExposed(dialog, 3000);
        calm();
        QString file = dialog->objectName().isEmpty() ? QStringLiteral("dialog") : dialog->objectName();
        if (!dialog->windowTitle().isEmpty())
            file += QLatin1Char('-') + dialog->windowTitle().left(24);
        file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
        file = tag_ + QLatin1Char('-') + file;
        if (QFile::exists(folder_ + QLatin1Char('/') + file + QStringLiteral(".png")))
            file += QLatin1Char('-') + QString::number(seen_.size());
        testing::pictureOf(wide_.window.get())
            .save(folder_ + QLatin1Char('/') + file + QStringLiteral(".png"));
        for (const QString& line : testing::fitFindings(dialog, wide_.window.get()))
            findings_ << QStringLiteral("%1 [%2] (%3): %4").arg(file, key, where, line);
    }

    QList<QWidget*> triggers(QWidget* page) const {
        QList<QWidget*> out;
        for (QWidget* w : page->findChildren<QWidget*>()) {
            if (!w->isVisible() || !w->isEnabled() || w->window() != page->window())
                continue;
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
            if (auto* push = qobject_cast<QPushButton*>(w); push && push->menu())
                continue;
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

    void press(QWidget* w) {
        if (auto* period = qobject_cast<kwantel::PeriodPicker*>(w))
            period->choose(QStringLiteral("custom"));
        else if (auto* list = qobject_cast<kwantel::CardList*>(w))
            Q_EMIT list->chosen(0);
        else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            const QModelIndex first = view->model()->index(0, 0);
            view->setCurrentIndex(first);
            Q_EMIT view->clicked(first);
            calm();
            if (!topDialog() && view->isVisible())
                Q_EMIT view->activated(first);
        } else if (auto* tile = qobject_cast<kwantel::Tile*>(w))
            Q_EMIT tile->clicked();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            button->click();
    }

    void backTo(Navigator* stack, int depth, const QString& where) {
        for (int guard = 0; guard < 6 && stack->depth() > depth; ++guard) {
            if (auto* page = qobject_cast<kwantel::Page*>(stack->top()))
                page->close();
            calm();
            closeDialogs(where);
        }
    }

    void explore(Navigator* stack, int depth, const QString& where) {
        QPointer<QWidget> page = stack->top();
        calm();
        for (int i = 0; i < 60 && page && page->isVisible(); ++i) {
            const QList<QWidget*> list = triggers(page);
            if (i >= list.size())
                break;
            QWidget* trigger = list.at(i);
            const QString what = where + QStringLiteral(" / ") + describe(trigger);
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
            if (stack != wide_.root && wide_.root->depth() > rootBefore) {
                if (depth < 2)
                    explore(wide_.root, depth + 1, what);
                backTo(wide_.root, rootBefore, what);
            }
        }
    }

    testing::WideHome& wide_;
    QString folder_;
    QString tag_;
    QSet<QString> seen_;
    QStringList findings_;
};

} // namespace

class DialogSurveyTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void everyDialogAndSheet_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<kwantel::AppLanguage>("language");
        for (const QSize size : {QSize(1040, 680), QSize(1400, 900)})
            for (const auto& [language, code] :
                 {std::pair{kwantel::AppLanguage::nl, "nl"}, std::pair{kwantel::AppLanguage::en, "en"},
                  std::pair{kwantel::AppLanguage::ar, "ar"}})
                QTest::addRow("%dx%d-%s", size.width(), size.height(), code) << size << language;
    }
    void everyDialogAndSheet() {
        const QString folder = qEnvironmentVariable("KWANTEL_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("a look for people: set KWANTEL_SCREENSHOTS to a folder");
        QFETCH(QSize, size);
        QFETCH(kwantel::AppLanguage, language);
        QDir().mkpath(folder);
        kwantel::applyStyle(*qApp);
        kwantel::l10n::appLanguage().set(language);
        QGuiApplication::setLayoutDirection(language == kwantel::AppLanguage::ar ? Qt::RightToLeft
                                                                                 : Qt::LeftToRight);
        testing::WideHome wide;
        QString error;
        QVERIFY2(wide.start(size, &error), qPrintable(error));
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        Walk walk(wide, folder, tag);
        QStringList sections;
        for (const kwantel::DesktopSection& s : wide.shell()->sections())
            sections << s.id;
        const QString only = qEnvironmentVariable("KWANTEL_SURVEY_SECTIONS");
        for (const QString& id : std::as_const(sections))
            if (only.isEmpty() || only.split(QLatin1Char(',')).contains(id))
                walk.section(id);
        if (only.isEmpty() || only.split(QLatin1Char(',')).contains(QStringLiteral("account")))
            walk.accountMenu();
        if (only.isEmpty() || only.split(QLatin1Char(',')).contains(QStringLiteral("staff")))
            walk.sectorSheet();
        QFile out(folder + QStringLiteral("/findings.txt"));
        QVERIFY(out.open(QIODevice::Append | QIODevice::Text));
        QTextStream stream(&out);
        stream << "== " << tag << ": " << walk.dialogs() << " dialogs and sheets\n";
        for (const QString& line : walk.findings())
            stream << line << '\n';
        qInfo("%s: %d dialogs and sheets, %d findings", qPrintable(tag), walk.dialogs(),
              int(walk.findings().size()));
        wide.stop();
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
};

KWANTEL_TEST(DialogSurveyTest)
#include "test_dialog_survey.moc"
