#include "staff/staff_inputs.h"

#include "core/date_field.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "core/widgets.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace kwantel::staff {

QPushButton* addDialogButtons(QDialog* dialog, QBoxLayout* layout, const QString& prefix,
                              const QString& okText, const QString& okName) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(l10n::tr("Annuleren", "Cancel", "إلغاء"), dialog);
    cancel->setObjectName(prefix + QStringLiteral("Cancel"));
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(okText, dialog);
    ok->setObjectName(okName);
    ok->setProperty("role", "primary");
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return ok;
}

int dialogWidth(QWidget* context) {
    return std::min(440, std::max(320, context->window()->width() - 40));
}

namespace {
class DialogFit final : public QObject {
  public:
    DialogFit(QDialog* dialog, QWidget* window) : QObject(dialog), dialog_(dialog), window_(window) {
        dialog->installEventFilter(this);
        fit();
    }
    void fit() {
        pending_ = false;
        QLayout* layout = dialog_ ? dialog_->layout() : nullptr;
        if (!layout || !window_)
            return;
        layout->activate();
        const int width = dialog_->width();
        const int wanted = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                       : layout->totalSizeHint().height();
        const int height = std::min(std::max(wanted, layout->totalMinimumSize().height()), window_->height());
        dialog_->setMinimumHeight(height);
        if (dialog_->height() != height)
            dialog_->resize(width, height);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == dialog_ && event->type() == QEvent::LayoutRequest && !pending_) {
            pending_ = true;
            QTimer::singleShot(0, this, [this] { fit(); });
        }
        // Over the middle of its window, wherever a window manager would put it.
        if (watched == dialog_ && event->type() == QEvent::Show && window_)
            dialog_->move(window_->mapToGlobal(window_->rect().center()) - dialog_->rect().center());
        return false;
    }

  private:
    QPointer<QDialog> dialog_;
    QPointer<QWidget> window_;
    bool pending_ = false;
};
} // namespace

void keepFitted(QDialog* dialog, QWidget* context) {
    dialog->setFixedWidth(dialogWidth(context));
    new DialogFit(dialog, context->window());
}

QCoro::Task<std::optional<QDate>> askDay(QWidget* context, QString title, QDate first, QDate last,
                                         QDate initial, std::function<QString()> beforeFirst,
                                         std::function<QString()> afterLast) {
    auto* dialog = new QDialog(context->window());
    dialog->setObjectName(QStringLiteral("dayDialog"));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    auto* heading = textLabel(dialog, QStringLiteral("heading"), QStringLiteral("dayDialogTitle"));
    heading->setText(title);
    layout->addWidget(heading);
    auto* field = new DateField(QStringLiteral("dayDialogDate"), dialog);
    field->setRange(first, last);
    field->setRequired(true);
    if (beforeFirst || afterLast)
        field->setRangeMessages(std::move(beforeFirst), std::move(afterLast));
    field->setDate(initial);
    field->edit()->setAccessibleName(title);
    layout->addWidget(field);
    QPushButton* ok = addDialogButtons(dialog, layout, QStringLiteral("dayDialog"),
                                       l10n::tr("Opslaan", "Save", "حفظ"), QStringLiteral("dayDialogOk"));
    keepFitted(dialog, context);
    auto chosen = std::make_shared<std::optional<QDate>>();
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, field, chosen] {
        // A day that does not read or lies outside the range is refused on
        // the field; the dialog stays.
        *chosen = field->check();
        if (*chosen)
            dialog->accept();
        else
            field->edit()->setFocus();
    });
    field->edit()->selectAll();
    field->edit()->setFocus();
    const bool accepted = co_await dialogs::run(dialog);
    if (!accepted)
        co_return std::nullopt;
    co_return *chosen;
}

} // namespace kwantel::staff
