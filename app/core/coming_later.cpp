/*
 * Builds a placeholder page, and a smaller notice card, saying that something is not available
 * yet. Their texts are set inside l10n::live callbacks, not once, so that they follow the
 * language. openSecuritySetup looks for the navigator around a widget, pushes such a page with its
 * own title on it and waits for the push to finish.
 */
#include "core/coming_later.h"

#include "core/api.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kwantel {

ComingLater::ComingLater(std::function<QString()> title, QWidget* parent) : Page(Bar::titled, parent) {
    setObjectName(QStringLiteral("comingLater"));
    auto* col = column(720);
    auto* card = new Card(this);
    card->setObjectName(QStringLiteral("comingLaterCard"));
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(card);
    icon->setPixmap(icons::pixmap(QStringLiteral("info"), icons::kBrand, 28));
    icon->setAlignment(Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* heading = textLabel(card, QStringLiteral("heading"), QStringLiteral("comingLaterTitle"));
    auto* text = textLabel(card, QStringLiteral("muted"), QStringLiteral("notAvailable"));
    texts->addWidget(heading);
    texts->addWidget(text);
    row->addWidget(icon);
    row->addLayout(texts, 1);
    card->layout()->addLayout(row);
    col->addWidget(card);
    // The title function is moved into the callback, which outlives the constructor and asks it
    // again on each run; an empty function counts as an empty title.
    l10n::live(this, [this, heading, text, title = std::move(title)] {
        const QString t = title ? title() : QString();
        setTitle(t);
        heading->setText(t);
        // An empty heading would leave a blank line above the notice.
        heading->setVisible(!t.isEmpty());
        text->setText(notAvailableText());
    });
}

QString ComingLater::notAvailableText() {
    return l10n::tr("Nog niet beschikbaar", "Not available yet", "غير متاح بعد");
}

QWidget* ComingLater::notice(QWidget* parent) {
    auto* card = new Card(parent);
    card->setObjectName(QStringLiteral("comingLaterNotice"));
    auto* text = textLabel(card, QStringLiteral("muted"), QStringLiteral("notAvailable"));
    card->layout()->addWidget(text);
    l10n::live(text, [text] { text->setText(notAvailableText()); });
    return card;
}

QCoro::Task<> openSecuritySetup(QWidget* context, Api& api, bool mandatory) {
    Q_UNUSED(api);
    Q_UNUSED(mandatory);
    Navigator* navigator = Navigator::of(context);
    // When no navigator is found nothing opens, and the task ends at once.
    if (!navigator)
        co_return;
    // Until the set-up screen is in this build, even the required set-up can
    // be left: a page that cannot be left and offers nothing would lock the
    // user out of the program.
    auto* page = new ComingLater(
        [] { return l10n::tr("Beveilig uw account", "Secure your account", "أمّن حسابك"); });
    // Replaces the name set by the constructor, which tells this page from other placeholders.
    page->setObjectName(QStringLiteral("securitySetup"));
    co_await navigator->push(page);
}

} // namespace kwantel
