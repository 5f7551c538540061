#include "documents/handover_unavailable.h"

#include "core/l10n.h"
#include "core/widgets.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kwantel {

HandoverUnavailable::HandoverUnavailable(Api&, QString orgId, bool isDemo, std::optional<QString> startKind,
                                         QWidget* parent)
    : Page(Bar::titled, parent), orgId_(std::move(orgId)), isDemo_(isDemo), startKind_(std::move(startKind)) {
    setObjectName(QStringLiteral("handoverUnavailable"));
    auto* col = column(640);
    auto* card = new Card(this);
    auto* heading = textLabel(card, QStringLiteral("heading"), QStringLiteral("unavailableHeading"));
    auto* text = textLabel(card, QString(), QStringLiteral("unavailableText"));
    auto* back = new QPushButton(card);
    back->setObjectName(QStringLiteral("unavailableBack"));
    back->setProperty("role", "outlined");
    card->layout()->addWidget(heading);
    card->layout()->addWidget(text);
    card->layout()->addWidget(back, 0, Qt::AlignLeading);
    col->addWidget(card);
    connect(back, &QPushButton::clicked, this, [this] { close(); });
    l10n::live(this, [this, heading, text, back] {
        setTitle(l10n::tr("Aan de slag", "Getting started", "البدء"));
        heading->setText(l10n::tr("Nog niet beschikbaar", "Not available yet", "غير متاح بعد"));
        text->setText(
            l10n::tr("Het overdragen van uw administratie en het sturen van bestanden kan in deze "
                     "versie van het programma nog niet.",
                     "Handing over your books and sending files is not available in this version of "
                     "the program yet.",
                     "نقل دفاترك وإرسال الملفات غير متاح بعد في هذا الإصدار من البرنامج."));
        back->setText(l10n::tr("Terug naar de chat", "Back to the chat", "العودة إلى المحادثة"));
    });
}

} // namespace kwantel
