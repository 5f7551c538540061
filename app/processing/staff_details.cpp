/*
 * Lists an organisation's open employee questions, each with its answer card and a way to invite
 * the employee. Loading filters the service's answer, `placeRows` matches the widgets to the
 * questions by key, and `render` sets texts and visibility from the stored outcome. An invitation
 * goes from `invite` through the e-mail dialog to `sendInvite`, which records the outcome under
 * the same key. Outcomes and links live in maps apart from the rows, so a reload leaves them in
 * place.
 */
#include "processing/staff_details.h"

#include "core/api.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "core/share.h"
#include "core/widgets.h"
#include "platform/platform.h"
#include "processing/autopilot.h"
#include "questions/question_card.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kwantel {

namespace {

QString staffName(const Json& question) {
    return processing::textForm(json::path(question, {"facts", "name"}));
}

// A name inside a sentence keeps its own direction.
QString staffIsolated(const QString& name) {
    return QChar(0x2068) + name + QChar(0x2069);
}

} // namespace

// Cancelling gives no value, which differs from an accepted text. `name` comes by value so that
// the coroutine owns its copy.
Task<std::optional<QString>> processing::askInviteEmail(QWidget* context, QString name) {
    auto* dialog = new QDialog(context->window());
    dialog->setObjectName(QStringLiteral("inviteDialog"));
    const QString title = l10n::tr("Uitnodigen", "Invite", "دعوة");
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(360);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    auto* heading = plainLabel(dialog, title, QStringLiteral("heading"), QStringLiteral("inviteTitle"));
    layout->addWidget(heading);
    auto* label = plainLabel(
        dialog, l10n::tr("E-mail van %1", "Email of %1", "البريد الإلكتروني لـ %1").arg(staffIsolated(name)),
        QStringLiteral("small"), QStringLiteral("inviteLabel"));
    layout->addWidget(label);
    auto* field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("inviteEmail"));
    // An address is typed left to right, also when the interface runs from right to left.
    field->setLayoutDirection(Qt::LeftToRight);
    field->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    label->setBuddy(field);
    field->setAccessibleName(label->text());
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(dialog);
    auto* cancel = buttons->addButton(l10n::tr("Annuleren", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole);
    auto* send = buttons->addButton(l10n::tr("Versturen", "Send", "إرسال"), QDialogButtonBox::AcceptRole);
    cancel->setObjectName(QStringLiteral("inviteCancel"));
    send->setObjectName(QStringLiteral("inviteSend"));
    // Enter in the field presses this button.
    send->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    QString typed;
    // The text is read at the moment of acceptance, while the field certainly exists, so nothing
    // after the wait has to touch the dialog. With the dialog as context, the connection ends
    // together with it.
    QObject::connect(dialog, &QDialog::accepted, dialog,
                     [&typed, field] { typed = field->text().trimmed(); });
    field->setFocus();
    // `typed` lives in this frame until the dialog has finished.
    const bool accepted = co_await dialogs::run(dialog);
    if (!accepted)
        co_return std::nullopt;
    co_return typed;
}

StaffDetailsPage::StaffDetailsPage(Api& api, QString orgId, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), orgId_(std::move(orgId)) {
    setObjectName(QStringLiteral("staffDetailsPage"));
    QVBoxLayout* col = column(760);
    col->addWidget(loadingBar());
    errorLine()->setObjectName(QStringLiteral("error"));
    col->addWidget(errorLine());
    list_ = new QWidget(this);
    list_->setObjectName(QStringLiteral("staffList"));
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(16);
    col->addWidget(list_);
    col->addStretch(1);
    // Called last, when `list_` and `listLayout_` are set, because `placeRows` fills them.
    ready();
}

StaffDetailsPage::~StaffDetailsPage() = default;

// An unknown key gives a default row and so a null card; looking it up adds nothing to `rows_`.
QuestionCard* StaffDetailsPage::card(const QString& key) const {
    return rows_.value(key).card;
}

// Points into `rows_` and holds only until the rows change. Callers copy what they need from it
// before they wait for anything.
const Json* StaffDetailsPage::question(const QString& key) const {
    const auto it = rows_.find(key);
    return it == rows_.end() ? nullptr : &it->question;
}

void StaffDetailsPage::retext() {
    setTitle(l10n::tr("Gegevens medewerkers", "Employee details", "بيانات الموظفين"));
}

// Can run at any time, as it only derives what is visible from the stored state. It walks
// `order_`, whose keys `placeRows` has put in `rows_`.
void StaffDetailsPage::render() {
    for (const QString& key : std::as_const(order_)) {
        const Row& row = rows_[key];
        if (!row.box)
            continue;
        const QString name = staffIsolated(staffName(row.question));
        const Invitation state = invitations_.value(key, Invitation::none);
        const bool canInvite = !processing::employeeId(row.question).isEmpty();
        row.invite->setText(l10n::tr("Laat %1 het invullen", "Let %1 fill it in", "دع %1 يملؤها").arg(name));
        // The button is there before the first try and again after a failed one. Once mail went
        // out or a link is ready it disappears, so the same invitation is not sent twice from
        // here.
        row.invite->setVisible(canInvite && (state == Invitation::none || state == Invitation::notSent));
        row.share->setText(l10n::tr("Link delen", "Share the link", "مشاركة الرابط"));
        // Needs both the state and a stored link, since `shareLink` has nothing to offer without
        // one.
        row.share->setVisible(state == Invitation::linkReady && links_.contains(key));
        switch (state) {
        case Invitation::sent:
            row.status->setProperty("role", "info");
            row.status->setText(l10n::tr("Uitnodiging verstuurd naar %1.", "Invitation sent to %1.",
                                         "تم إرسال الدعوة إلى %1.")
                                    .arg(name));
            break;
        case Invitation::linkReady:
            row.status->setProperty("role", "info");
            row.status->setText(
                l10n::tr("De e-mail is niet verstuurd; de link voor %1 staat klaar om te delen.",
                         "The email was not sent; the link for %1 is ready to share.",
                         "لم يُرسل البريد الإلكتروني؛ الرابط الخاص بـ %1 جاهز للمشاركة.")
                    .arg(name));
            break;
        case Invitation::notSent:
            row.status->setProperty("role", "error");
            row.status->setText(l10n::tr("De uitnodiging kon niet worden verstuurd",
                                         "The invitation could not be sent", "تعذر إرسال الدعوة"));
            break;
        case Invitation::none:
            row.status->clear();
            break;
        }
        // Qt does not restyle a widget when a property used in its style sheet changes, so the new
        // role would keep the old look without this.
        CardButton::repolish(row.status);
        row.status->setVisible(state != Invitation::none);
    }
}

// A failed request or an answer that is not a list throws before `questions_` is touched, and the
// rows on screen stay. Other kinds of question and entries that are not objects are left out.
Task<> StaffDetailsPage::load(Guard) {
    const Json answer = co_await api_.request(Api::organizationPath(orgId_) + QStringLiteral("/questions"));
    if (!answer.is_array())
        throw json::formatError();
    Json kept = Json::array();
    for (const Json& q : answer)
        if (q.is_object() && json::text(q, "kind") == QLatin1String("EMPLOYEE_DETAILS"))
            kept.push_back(q);
    questions_ = std::move(kept);
    placeRows();
}

// Goes in a fixed order: give each question a key, drop the rows that no longer have one, empty
// the layout, then update or create rows in the new order. Existing cards are reused, not rebuilt,
// because a new card would lose what the user typed.
void StaffDetailsPage::placeRows() {
    QList<QString> order;
    // The pointers refer to elements of `questions_`, which must not change while this method
    // runs.
    QHash<QString, const Json*> byKey;
    for (const Json& q : questions_) {
        QString key = processing::textForm(json::member(q, "key"));
        // An empty or repeated key gets its position in front, so that two questions do not share
        // a row. The keys "a", "a" and "" become "a", "#1#a" and "#2#".
        if (key.isEmpty() || byKey.contains(key))
            key = QStringLiteral("#%1#").arg(order.size()) + key;
        order.append(key);
        byKey.insert(key, &q);
    }
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (!byKey.contains(it.key())) {
            // Deletion is left to the event loop because a card's own callback can start the
            // reload that ends here, and the card may still be running. Hiding comes first, so the
            // row does not stay visible until then.
            if (it->box) {
                it->box->hide();
                it->box->deleteLater();
            }
            // `erase` returns the next entry, so the iterator moves on by itself only in the other
            // branch. The invitation and link of the key are kept and apply again if the question
            // returns.
            it = rows_.erase(it);
        } else {
            ++it;
        }
    }
    // This deletes only the layout's items. The boxes remain children of `list_` and are added
    // again below in the new order.
    while (QLayoutItem* item = listLayout_->takeAt(0))
        delete item;
    for (const QString& key : std::as_const(order)) {
        // Creates an empty row for a new key, whose null `box` then leads to the branch that
        // builds the widgets.
        Row& row = rows_[key];
        row.question = *byKey.value(key);
        if (row.box) {
            row.card->setQuestion(row.question);
        } else {
            row.box = new QWidget(list_);
            row.box->setObjectName(QStringLiteral("staffRow"));
            row.box->setProperty("questionKey", key);
            auto* column = new QVBoxLayout(row.box);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(6);
            row.invite = new QPushButton(row.box);
            row.invite->setObjectName(QStringLiteral("invite"));
            row.invite->setProperty("role", "text");
            row.invite->setIcon(icons::icon(QStringLiteral("mail"), icons::kBrand, 18));
            column->addWidget(row.invite, 0, Qt::AlignLeading);
            row.status = textLabel(row.box, QStringLiteral("info"), QStringLiteral("inviteStatus"));
            column->addWidget(row.status);
            row.share = new QPushButton(row.box);
            row.share->setObjectName(QStringLiteral("shareLink"));
            row.share->setIcon(icons::icon(QStringLiteral("link"), icons::kBrand, 18));
            column->addWidget(row.share, 0, Qt::AlignLeading);
            // The card's callback may outlive the page, so it holds a pointer that becomes null
            // instead of `this`.
            QPointer<StaffDetailsPage> self(this);
            // The inner lambda captures nothing and takes the page as a parameter. A coroutine
            // copies its parameters into its own frame, while captures stay in the lambda object,
            // which here is a temporary gone before the reload ends.
            row.card = new QuestionCard(
                api_, orgId_, row.question,
                [self] {
                    // The page may have gone with the answer under way.
                    return [](QPointer<StaffDetailsPage> page) -> Task<> {
                        if (page)
                            co_await page->reload();
                    }(self);
                },
                row.box);
            column->addWidget(row.card);
            // The key is captured, not the row, as a reference into the hash may not survive a
            // later insertion.
            connect(row.invite, &QPushButton::clicked, this, [this, key] { invite(key); });
            connect(row.share, &QPushButton::clicked, this, [this, key] { shareLink(key); });
        }
        listLayout_->addWidget(row.box);
    }
    // Must precede `render`, which would otherwise walk the old keys, some of them already erased.
    order_ = order;
    render();
}

// The name is copied before the dialog opens, because a reload meanwhile may replace the question
// behind `found`.
Task<bool> StaffDetailsPage::invite(QString key) {
    const Json* found = question(key);
    if (!found || processing::employeeId(*found).isEmpty())
        co_return false;
    const QString name = staffName(*found);
    const Guard alive(this);
    const std::optional<QString> email = co_await processing::askInviteEmail(this, name);
    // The guard is asked first: if the page has gone, no member may be used. `sendInvite` then
    // looks the question up again and gives false when it disappeared while the dialog was open.
    if (!alive.ok() || !email)
        co_return false;
    co_return co_await sendInvite(key, *email);
}

Task<bool> StaffDetailsPage::sendInvite(QString key, QString email) {
    const Json* found = question(key);
    // Without an employee id there is nobody to invite: nothing is sent.
    const QString id = found ? processing::employeeId(*found) : QString();
    // This method is no coroutine itself but hands on the task of `act`, so the refusal also has
    // to be a task; the small lambda makes one that yields false.
    if (id.isEmpty())
        return []() -> Task<bool> { co_return false; }();
    const QString name = staffName(*found);
    const QString path = processing::invitePath(orgId_, id);
    // The e-mail and the portal are in Dutch whatever the interface language.
    const Json body{{"email", json::utf8(email.trimmed())}, {"lang", "nl"}, {"employeeLang", "nl"}};
    // The request only stores an outcome; `done` calls `render` to make it visible.
    ActionUi more;
    more.error = [this](const QString& text) { action::say(this, text); };
    more.done = [this] { render(); };
    // The lambda owns copies of the key, name, path and body, since the locals of this method are
    // gone once it returns. If the request throws, no outcome is written and the earlier state
    // stays.
    return act(
        [this, key, name, path, body](Guard) -> Task<> {
            const Json answer = co_await api_.request(path, QStringLiteral("POST"), body);
            // Only a real JSON true counts as mailed; the text "true" does not.
            const bool mailed = json::member(answer, "mailed") == Json(true);
            const QString link = json::text(answer, "link");
            // Mailed wins over a link: with both, the state is `sent` and the link is not kept.
            // With mailed false and a link it is `linkReady`, and with neither it is `notSent`.
            if (mailed) {
                invitations_[key] = Invitation::sent;
            } else if (!link.isEmpty()) {
                // State and link are stored before the share sheet opens, so closing it without
                // sharing loses nothing and the link can be offered again.
                invitations_[key] = Invitation::linkReady;
                links_[key] = link;
                // Nothing was mailed: the user passes the link on. It goes
                // to the share sheet as text only.
                co_await platform::registry().shareSheet().shareText(link, name);
            } else {
                invitations_[key] = Invitation::notSent;
            }
        },
        {rows_.value(key).invite}, std::move(more));
}

// Does nothing when the question has left the list or no link was stored, even if an old click
// still arrives.
void StaffDetailsPage::shareLink(const QString& key) {
    const Json* found = question(key);
    const QString link = links_.value(key);
    if (found && !link.isEmpty())
        sharing::offerText(this, link, staffName(*found));
}

} // namespace kwantel
