// A dialog's size is the program's: as wide and as tall as its content,
// told to the window manager as a fixed size before the dialog is mapped,
// so that a window manager neither offers to resize it nor draws a resize
// handle under its buttons (which reads as a cut strip or the top of a
// further field); and fixed again whenever its content grows.
#include "core/navigation.h"
#include "core/task.h"
#include "core/widgets.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace {

// The dialog's size and size limits as they stood when it showed, before
// the window system mapped it.
struct AtShow : QObject {
    QSize size, least, most;
    bool shown = false;
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (event->type() == QEvent::Show && !shown && dialog) {
            size = dialog->size();
            least = dialog->minimumSize();
            most = dialog->maximumSize();
            shown = true;
        }
        return false;
    }
};

// What the dialog's layout needs at its width.
int needed(QDialog* dialog) {
    QLayout* layout = dialog->layout();
    layout->activate();
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(dialog->width())
                                       : layout->totalSizeHint().height();
}

bool fixedAt(QDialog* dialog, QSize size) {
    return dialog->minimumSize() == size && dialog->maximumSize() == size && dialog->size() == size;
}

} // namespace

class DialogFitTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;

  private Q_SLOTS:
    void init() {
        window = std::make_unique<QWidget>();
        window->resize(1040, 680);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), testing::waitBudget()));
    }
    void cleanup() { window.reset(); }

    // A question, a form kept fitted and a form of its own: each shows at
    // a fixed size that holds its content, and stays so when a refusal
    // appears under a field.
    void dialogsShowAtAFixedSizeThatHoldsTheirContent_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a question") << "choose";
        QTest::newRow("a form kept fitted") << "fitted";
        QTest::newRow("a form") << "form";
    }
    void dialogsShowAtAFixedSizeThatHoldsTheirContent() {
        QFETCH(QString, kind);
        AtShow atShow;
        QPointer<QDialog> dialog;
        kwantel::TextLabel* refusal = nullptr;
        if (kind == QLatin1String("choose")) {
            QList<kwantel::dialogs::Choice> choices;
            choices.append({QStringLiteral("Keep"), 0, false});
            choices.append({QStringLiteral("Discard"), 1, true});
            const auto ask = [](QWidget* context,
                                QList<kwantel::dialogs::Choice> offered) -> kwantel::Task<> {
                co_await kwantel::dialogs::choose(context, QStringLiteral("Discard what you typed?"),
                                                  QStringLiteral("What you typed on this page will be lost."),
                                                  offered, true, QStringLiteral("probeQuestion"));
            };
            // Watched from its making on: the question is made and shown at once.
            struct Watch : QObject {
                AtShow* atShow;
                bool eventFilter(QObject* watched, QEvent* event) override {
                    if (event->type() == QEvent::ChildAdded) {
                        // Still being made: its Show tells whether it is a dialog.
                        static_cast<QChildEvent*>(event)->child()->installEventFilter(atShow);
                    }
                    return QObject::eventFilter(watched, event);
                }
            } watch;
            watch.atShow = &atShow;
            window->installEventFilter(&watch);
            ask(window.get(), choices);
            window->removeEventFilter(&watch);
            dialog = window->findChild<QDialog*>(QStringLiteral("probeQuestion"));
        } else {
            dialog = new QDialog(window.get());
            dialog->setObjectName(QStringLiteral("probeForm"));
            auto* layout = new QVBoxLayout(dialog);
            layout->addWidget(kwantel::plainLabel(dialog, QStringLiteral("Record KVK details"), "heading"));
            layout->addWidget(kwantel::plainLabel(dialog, QStringLiteral("How was this checked?")));
            layout->addWidget(new QLineEdit(dialog));
            refusal = kwantel::plainLabel(dialog, {});
            refusal->hide();
            layout->addWidget(refusal);
            layout->addWidget(new QPushButton(QStringLiteral("Save"), dialog));
            if (kind == QLatin1String("fitted"))
                kwantel::dialogs::keepFitted(dialog, window.get());
            dialog->installEventFilter(&atShow);
            const auto run = [](QDialog* d) -> kwantel::Task<> { co_await kwantel::dialogs::run(d); };
            run(dialog);
        }
        QVERIFY(dialog);
        WAIT_VERIFY(dialog->isVisible());
        QVERIFY(atShow.shown);
        // Fixed before it was mapped, at a size that holds what it shows.
        QCOMPARE(atShow.least, atShow.size);
        QCOMPARE(atShow.most, atShow.size);
        QVERIFY(testing::settle());
        QVERIFY2(dialog->height() >= needed(dialog),
                 qPrintable(QStringLiteral("%1 < %2").arg(dialog->height()).arg(needed(dialog))));
        QVERIFY(fixedAt(dialog, dialog->size()));
        if (refusal) {
            // A refusal of several lines appears under the field.
            refusal->setText(QStringLiteral("Fill this in: say how the business was checked, with the "
                                            "register, a letter or a call. ")
                                 .repeated(3));
            refusal->show();
            WAIT_VERIFY(dialog->height() >= needed(dialog) && fixedAt(dialog, dialog->size()));
        }
        dialog->reject();
    }
};

KWANTEL_TEST(DialogFitTest)
#include "test_dialog_fit.moc"
