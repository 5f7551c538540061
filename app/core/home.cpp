#include "core/home.h"

#include "core/api.h"
#include "core/l10n.h"
#include "core/widgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kwantel {

Home::Home(Api& api, Json organization, std::function<void()> onSignedOut, std::function<void()> onOffice,
           QWidget* parent)
    : Page(Bar::titled, parent), api_(api), organization_(std::move(organization)),
      onSignedOut_(std::move(onSignedOut)), onOffice_(std::move(onOffice)) {
    setObjectName(QStringLiteral("home"));
    addAction(l10n::languagePicker(this));
    auto* col = column(720);
    auto* card = new Card(this);
    auto* name = textLabel(card, QStringLiteral("heading"), QStringLiteral("organizationName"));
    name->setText(json::text(organization_, "name"));
    card->layout()->addWidget(name);
    auto* row = new QHBoxLayout;
    auto* office = new QPushButton(card);
    office->setObjectName(QStringLiteral("office"));
    office->setVisible(bool(onOffice_));
    auto* signOutButton = new QPushButton(card);
    signOutButton->setObjectName(QStringLiteral("signOut"));
    row->addWidget(office);
    row->addStretch(1);
    row->addWidget(signOutButton);
    card->layout()->addLayout(row);
    col->addWidget(card);
    connect(office, &QPushButton::clicked, this, [this] {
        if (onOffice_)
            onOffice_();
    });
    connect(signOutButton, &QPushButton::clicked, this, [this] { signOut(); });
    l10n::live(this, [=, this] {
        setTitle(QStringLiteral("Kwantel"));
        office->setText(l10n::tr("Mijn kantoor", "My office", "مكتبي"));
        signOutButton->setText(l10n::tr("Uitloggen", "Sign out", "تسجيل الخروج"));
    });
}

Home::~Home() = default;

QCoro::Task<> Home::signOut() {
    QPointer<Home> self(this);
    try {
        co_await api_.request(QStringLiteral("/auth/logout"), QStringLiteral("POST"));
    } catch (...) {
        // Signing out locally goes on whatever the service answered.
    }
    if (!self)
        co_return;
    api_.forgetSessionInMemory();
    if (onSignedOut_)
        onSignedOut_();
}

} // namespace kwantel
