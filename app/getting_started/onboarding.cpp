#include "getting_started/onboarding.h"

#include "core/api.h"
#include "core/l10n.h"
#include "core/widgets.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kwantel {

QCoro::Task<bool> onboarding::onboardingDone(Api& api) {
    try {
        const Json answer = co_await api.request(QStringLiteral("/auth/profile"));
        co_return json::path(answer, {"profile", "completed"}) == Json(true);
    } catch (...) {
        co_return true;
    }
}

QCoro::Task<bool> onboarding::isBookkeeper(Api& api) {
    try {
        const Json answer = co_await api.request(QStringLiteral("/auth/profile"));
        co_return json::path(answer, {"profile", "userKind"}) == Json("ACCOUNTANT");
    } catch (...) {
        co_return false;
    }
}

struct OnboardingFlow::Ui {
    QLineEdit* firstName = nullptr;
    QLineEdit* lastName = nullptr;
    QPushButton* done = nullptr;
    MessageLine* error = nullptr;
    bool busy = false;
};

OnboardingFlow::OnboardingFlow(Api& api, std::function<void()> onDone, QWidget* parent)
    : Page(Bar::titled, parent), api_(api), onDone_(std::move(onDone)), ui_(std::make_unique<Ui>()) {
    setObjectName(QStringLiteral("onboardingFlow"));
    setCanGoBack(false);
    addAction(l10n::languagePicker(this));
    auto* col = column(520);
    auto* card = new Card(this);
    auto* form = new QFormLayout;
    ui_->firstName = new QLineEdit(card);
    ui_->firstName->setObjectName(QStringLiteral("firstName"));
    ui_->lastName = new QLineEdit(card);
    ui_->lastName->setObjectName(QStringLiteral("lastName"));
    auto* firstLabel = new QLabel(card);
    auto* lastLabel = new QLabel(card);
    form->addRow(firstLabel, ui_->firstName);
    form->addRow(lastLabel, ui_->lastName);
    auto* intro = textLabel(card, QStringLiteral("muted"));
    card->layout()->addWidget(intro);
    card->layout()->addLayout(form);
    ui_->done = primaryButton(card, QStringLiteral("finish"));
    card->layout()->addWidget(ui_->done);
    ui_->error = new MessageLine(MessageLine::Kind::error, card);
    card->layout()->addWidget(ui_->error);
    col->addWidget(card);
    connect(ui_->done, &QPushButton::clicked, this, [this] { finish(); });
    l10n::live(this, [=, this] {
        setTitle(l10n::tr("Hoe bereiken we u?", "How do we reach you?", "كيف نصل إليك؟"));
        intro->setText(l10n::tr("Vul uw naam in om uw account af te ronden.",
                                "Enter your name to complete your account.", "أدخل اسمك لإكمال حسابك."));
        firstLabel->setText(l10n::tr("Voornaam", "First name", "الاسم الأول"));
        lastLabel->setText(l10n::tr("Achternaam", "Last name", "اسم العائلة"));
        ui_->done->setText(l10n::tr("Afronden", "Finish", "إنهاء"));
    });
}

OnboardingFlow::~OnboardingFlow() = default;

QCoro::Task<> OnboardingFlow::finish() {
    if (ui_->busy)
        co_return;
    QPointer<OnboardingFlow> self(this);
    ui_->busy = true;
    ui_->done->setEnabled(false);
    ui_->error->clear();
    Json body = Json::object();
    body["firstName"] = json::utf8(ui_->firstName->text().trimmed());
    body["lastName"] = json::utf8(ui_->lastName->text().trimmed());
    body["complete"] = true;
    try {
        co_await api_.request(QStringLiteral("/auth/profile"), QStringLiteral("POST"), body);
        if (!self)
            co_return;
        ui_->busy = false;
        ui_->done->setEnabled(true);
        if (onDone_)
            onDone_();
        else
            close(true);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        ui_->error->setMessage(printedError(e));
    }
    if (self) {
        ui_->busy = false;
        ui_->done->setEnabled(true);
    }
}

} // namespace kwantel
