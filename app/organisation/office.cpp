#include "organisation/office.h"

#include "core/api.h"
#include "core/l10n.h"
#include "core/widgets.h"

#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kwantel {

OfficePage::OfficePage(Api& api, std::function<void(const Json&)> onOpen, std::function<void()> onSignOut,
                       QWidget* parent)
    : Page(Bar::titled, parent), api_(api), onOpen_(std::move(onOpen)), onSignOut_(std::move(onSignOut)) {
    setObjectName(QStringLiteral("officePage"));
    addAction(l10n::languagePicker(this));
    auto* signOutButton = new QPushButton(this);
    signOutButton->setObjectName(QStringLiteral("signOut"));
    addAction(signOutButton);
    auto* col = column(720);
    clients_ = new QListWidget(this);
    clients_->setObjectName(QStringLiteral("clients"));
    clients_->setMinimumHeight(320);
    col->addWidget(clients_);
    error_ = new MessageLine(MessageLine::Kind::error, this);
    col->addWidget(error_);
    connect(clients_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { open(item->data(Qt::UserRole).toString()); });
    connect(signOutButton, &QPushButton::clicked, this, [this] { signOut(); });
    l10n::live(this, [this, signOutButton] {
        setTitle(l10n::tr("Mijn kantoor", "My office", "مكتبي"));
        signOutButton->setText(l10n::tr("Uitloggen", "Sign out", "تسجيل الخروج"));
    });
    QTimer::singleShot(0, this, [this] { load(); });
}

OfficePage::~OfficePage() = default;

QCoro::Task<> OfficePage::load() {
    QPointer<OfficePage> self(this);
    try {
        const Json answer = co_await api_.request(QStringLiteral("/office/clients"));
        if (!self)
            co_return;
        clients_->clear();
        for (const Json& client : json::list(answer, "clients")) {
            auto* item = new QListWidgetItem(json::text(client, "name"), clients_);
            item->setData(Qt::UserRole, json::display(json::member(client, "id")));
        }
    } catch (const std::exception& e) {
        if (self)
            error_->setMessage(printedError(e));
    }
}

QCoro::Task<> OfficePage::open(QString clientId) {
    QPointer<OfficePage> self(this);
    try {
        const Json list = co_await api_.request(QStringLiteral("/organizations"));
        if (!self)
            co_return;
        if (!list.is_array())
            throw Failure(l10n::tr("Onverwacht antwoord van de dienst", "Unexpected answer from the service",
                                   "رد غير متوقع من الخدمة"));
        for (const Json& org : list)
            if (org.is_object() && !clientId.isEmpty() && json::display(json::member(org, "id")) == clientId) {
                if (onOpen_)
                    onOpen_(org);
                co_return;
            }
    } catch (const std::exception& e) {
        if (self)
            error_->setMessage(printedError(e));
    }
}

QCoro::Task<> OfficePage::signOut() {
    QPointer<OfficePage> self(this);
    // End the session on the service too; a session cleared only here
    // would stay valid there.
    try {
        co_await api_.request(QStringLiteral("/auth/logout"), QStringLiteral("POST"));
    } catch (...) {
    }
    if (self && onSignOut_)
        onSignOut_();
}

} // namespace kwantel
