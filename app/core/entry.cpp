#include "core/entry.h"

#include "core/l10n.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QToolButton>
#include <QVBoxLayout>

namespace kwantel {

namespace {
// Follows the interface language with the layout direction of everything,
// dialogs included.
void followLanguageDirection() {
    static bool following = false;
    if (following)
        return;
    following = true;
    l10n::live(qApp, [] {
        QGuiApplication::setLayoutDirection(l10n::rightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    });
}

QWidget* startPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    auto* outer = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    bar->addStretch();
    bar->addWidget(l10n::languagePicker(page));
    outer->addLayout(bar);
    outer->addStretch();
    auto* icon = new QLabel(page);
    icon->setPixmap(QPixmap(QStringLiteral(":/assets/google-play-icon.png"))
                        .scaled(72, 72, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    icon->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(QStringLiteral("Kwantel"), page);
    title->setProperty("role", "title");
    title->setAlignment(Qt::AlignCenter);
    auto* slogan = new QLabel(page);
    slogan->setObjectName(QStringLiteral("slogan"));
    slogan->setAlignment(Qt::AlignCenter);
    slogan->setTextFormat(Qt::PlainText);
    outer->addWidget(icon);
    outer->addWidget(title);
    outer->addWidget(slogan);
    outer->addStretch();
    l10n::live(slogan, [slogan] { slogan->setText(l10n::t(QStringLiteral("محاسبك ببساطة"))); });
    return page;
}
} // namespace

void runEntry(QMainWindow& window) {
    followLanguageDirection();
    window.setCentralWidget(startPage());
}

} // namespace kwantel
