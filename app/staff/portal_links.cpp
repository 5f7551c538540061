/*
 * Runs the dialogs and the request that give an employee a personal link. The invitation awaits
 * the address dialog first, then posts the address with two languages, and passes the service's
 * answer to the result dialog. Cancelling the first dialog ends the flow before anything is sent,
 * and a failed request ends it with a message instead of the result dialog. Because the screen can
 * disappear during either wait, the invitation checks its guard before it goes on. The dialogs
 * hand back plain values, so no later step touches their widgets.
 */
#include "staff/portal_links.h"

#include "core/action.h"
#include "core/api.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "core/share.h"
#include "core/widgets.h"
#include "staff/staff_flows.h"
#include "staff/staff_inputs.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kwantel::portal_links {

// Builds the dialog in code, waits for it to finish and returns what the accepted handler stored.
// An address left blank still counts as an answer, namely an empty string beside the language
// code; only a dialog that was not accepted gives nullopt.
Task<std::optional<std::pair<QString, QString>>> askEmailAndLanguage(QWidget* context, QString email,
                                                                     QString title, QString explanation) {
    auto* dialog = new QDialog(context->window());
    dialog->setObjectName(QStringLiteral("linkDialog"));
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    auto* heading = textLabel(dialog, QStringLiteral("heading"), QStringLiteral("linkDialogTitle"));
    heading->setText(title);
    layout->addWidget(heading);
    auto* text = textLabel(dialog, QStringLiteral("muted"), QStringLiteral("linkDialogText"));
    text->setText(explanation);
    layout->addWidget(text);
    auto* field = new QLineEdit(email, dialog);
    field->setObjectName(QStringLiteral("linkEmail"));
    field->setPlaceholderText(
        l10n::tr("E-mail van de medewerker", "Employee's email", "بريد الموظف الإلكتروني"));
    // An address reads from left to right, also when the rest of the dialog is laid out for
    // Arabic.
    field->setLayoutDirection(Qt::LeftToRight);
    // These hints ask an on-screen keyboard for address characters and keep it from completing
    // words or starting with a capital, either of which would alter the address.
    field->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    layout->addWidget(field);
    auto* small = textLabel(dialog, QStringLiteral("small"), QStringLiteral("linkLanguageHeading"));
    small->setText(
        l10n::tr("Taal van de e-mail en pagina", "Language of the email and page", "لغة البريد والصفحة"));
    layout->addWidget(small);
    auto* row = new QHBoxLayout;
    auto* group = new QButtonGroup(dialog);
    // Being exclusive, the group releases the old choice when another is clicked and does not let
    // the checked button be switched off, so one language stays selected from the initial "nl"
    // onwards.
    group->setExclusive(true);
    // Each label is written in its own language and is therefore not translated. The code beside
    // it is what the caller receives: choosing عربي yields "ar".
    const std::pair<const char*, QString> languages[] = {
        {"nl", QStringLiteral("NL")}, {"en", QStringLiteral("EN")}, {"ar", QStringLiteral("عربي")}};
    for (const auto& [code, label] : languages) {
        auto* b = new QPushButton(label, dialog);
        b->setObjectName(QStringLiteral("linkLanguage_") + QLatin1String(code));
        b->setCheckable(true);
        b->setProperty("role", "segment");
        // The handler below reads the choice back from this property, so the visible label can
        // change without affecting the value that is sent.
        b->setProperty("code", QString::fromLatin1(code));
        b->setChecked(QLatin1String(code) == QLatin1String("nl"));
        group->addButton(b);
        row->addWidget(b);
    }
    row->addStretch(1);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(dialog);
    auto* cancel = buttons->addButton(l10n::tr("Annuleren", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole);
    auto* send = buttons->addButton(l10n::tr("Versturen", "Send", "إرسال"), QDialogButtonBox::AcceptRole);
    cancel->setObjectName(QStringLiteral("linkCancel"));
    send->setObjectName(QStringLiteral("linkSend"));
    // As the default button, Send also answers the Enter key while the address field has the
    // focus.
    send->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    std::optional<std::pair<QString, QString>> answer;
    // The field and the group are read at the moment of acceptance, while the widgets still exist.
    // After the wait only `answer` is used, so it must be filled here.
    QObject::connect(dialog, &QDialog::accepted, dialog, [&answer, field, group] {
        const QAbstractButton* checked = group->checkedButton();
        answer.emplace(field->text().trimmed(),
                       checked ? checked->property("code").toString() : QStringLiteral("nl"));
    });
    dialogs::keepFitted(dialog, context);
    field->setFocus();
    // `answer` lives in this frame until the dialog has finished.
    const bool accepted = co_await dialogs::run(dialog);
    if (!accepted)
        co_return std::nullopt;
    co_return answer;
}

// Chooses icon, title and text from two independent facts: whether the mail went out and whether a
// link came back. All four combinations are handled, and the parameters are taken by value so that
// they last through the wait.
Task<> showLinkResult(QWidget* context, Json result, QString name) {
    const bool mailed = json::flag(result, "mailed");
    const QString link = json::text(result, "link");
    // Say what happened: a link to share only when one came back.
    const bool shareable = !link.isEmpty();
    auto* dialog = new QDialog(context->window());
    dialog->setObjectName(QStringLiteral("linkResult"));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(dialog);
    // Mailed takes precedence over shareable, here and in the title: with both true the dialog
    // shows the mail icon and "Sent". The error colour is left for the case where neither holds.
    icon->setPixmap(icons::pixmap(mailed      ? QStringLiteral("mail")
                                  : shareable ? QStringLiteral("link")
                                              : QStringLiteral("info"),
                                  mailed || shareable ? icons::kBrand : icons::kError, 28));
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* title = textLabel(dialog, QStringLiteral("heading"), QStringLiteral("linkResultTitle"));
    title->setText(mailed      ? l10n::tr("Verstuurd", "Sent", "تم الإرسال")
                   : shareable ? l10n::tr("Link klaar", "Link ready", "الرابط جاهز")
                               : l10n::tr("Niet verstuurd", "Not sent", "لم يُرسل"));
    dialog->setWindowTitle(title->text());
    top->addWidget(title, 1);
    layout->addLayout(top);
    auto* text = textLabel(dialog, {}, QStringLiteral("linkResultText"));
    // U+2068 and U+2069 isolate the name, so a Latin name inside an Arabic sentence, or the
    // reverse, keeps its own direction and does not reorder the words around it.
    const QString who = QChar(0x2068) + name + QChar(0x2069);
    // The combined case has to be tested first, because either of the next two branches would also
    // match it and tell only half of the result.
    if (mailed && shareable)
        text->setText(l10n::tr("%1 krijgt een e-mail met de link. U kunt hem ook zelf delen.",
                               "%1 receives an email with the link. You can also share it yourself.",
                               "سيتلقى %1 بريدًا إلكترونيًا بالرابط. يمكنك أيضًا مشاركته بنفسك.")
                          .arg(who));
    else if (mailed)
        text->setText(l10n::tr("%1 krijgt een e-mail met de link.", "%1 receives an email with the link.",
                               "سيتلقى %1 بريدًا إلكترونيًا بالرابط.")
                          .arg(who));
    else if (shareable)
        text->setText(l10n::tr("De e-mail kon niet worden verstuurd. Deel de link zelf met %1.",
                               "The email could not be sent. Share the link with %1 yourself.",
                               "تعذر إرسال البريد الإلكتروني. شارك الرابط مع %1 بنفسك.")
                          .arg(who));
    else
        text->setText(l10n::tr("De e-mail kon niet worden verstuurd en er is geen link gemaakt. Probeer het "
                               "later opnieuw.",
                               "The email could not be sent and no link was made. Try again later.",
                               "تعذر إرسال البريد الإلكتروني ولم يُنشأ رابط. حاول مرة أخرى لاحقًا."));
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(dialog);
    if (shareable) {
        // The action role neither accepts nor rejects, so the dialog stays open after sharing and
        // the link can be offered again until the owner closes it.
        auto* share = buttons->addButton(l10n::tr("Link delen", "Share link", "مشاركة الرابط"),
                                         QDialogButtonBox::ActionRole);
        share->setObjectName(QStringLiteral("linkShare"));
        // The link goes to the share sheet as text only: never into a file or a log.
        QObject::connect(share, &QPushButton::clicked, dialog,
                         [dialog, link, name] { sharing::offerText(dialog, link, name); });
    }
    auto* done = buttons->addButton(l10n::tr("Klaar", "Done", "تم"), QDialogButtonBox::AcceptRole);
    done->setObjectName(QStringLiteral("linkDone"));
    done->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialogs::keepFitted(dialog, context);
    // The outcome of the dialog is ignored: Done and Esc both just end the step, since the request
    // has already been made.
    co_await dialogs::run(dialog);
}

// The record, the organization id and the strings taken from them live in the coroutine's own
// frame, so they survive the waits. `api` is only a reference and must outlive the whole flow.
Task<> inviteEmployeeToPortal(QWidget* context, Api& api, QString orgId, Json employee) {
    const Guard alive(context);
    co_await bindTo(alive);
    const QString id = json::display(json::member(employee, "id"));
    const QString name = json::text(employee, "full_name");
    const auto asked = co_await askEmailAndLanguage(
        context, json::text(employee, "email"),
        l10n::tr("Laat de medewerker uren doorgeven", "Let the employee submit hours",
                 "دع الموظف يرسل الساعات"),
        l10n::tr("%1 krijgt een persoonlijke link. U keurt doorgegeven uren eerst goed.",
                 "%1 gets a personal link. You approve submitted hours first.",
                 "يحصل %1 على رابط شخصي. أنت توافق على الساعات المرسلة أولًا.")
            .arg(QChar(0x2068) + name + QChar(0x2069)));
    // The dialog may have outlasted the screen, so the guard is checked before the request. A
    // record without an id also stops here, as the id is a segment of the request path.
    if (!asked || !alive.ok() || id.isEmpty())
        co_return;
    Json body = Json::object();
    body["email"] = json::utf8(asked->first);
    // Two languages travel together: `lang` is the one the owner's app is using now,
    // `employeeLang` the one picked in the dialog. An owner working in Dutch who picks Arabic
    // sends "nl" only if that is the app's current name, and "ar" for the employee.
    body["lang"] = json::utf8(l10n::currentName());
    body["employeeLang"] = json::utf8(asked->second);
    std::function<QString()> failure;
    Json answer;
    try {
        answer = co_await api.request(Api::organizationPath(orgId) + QStringLiteral("/staff/employees/") +
                                          Api::segment(id) + QStringLiteral("/portal-invite"),
                                      QStringLiteral("POST"), body);
    } catch (const Abandoned&) {
        // An abandoned request ends silently; this handler stands before the general one so that
        // it does not turn into an error message.
        co_return;
    } catch (const std::exception& e) {
        // This has to be called inside the handler, because the wording keeps hold of the
        // exception that is being handled at this moment.
        failure = staff_flows::staffErrorWording(e);
    }
    // The request was a second wait, so the guard is checked again before `context` is used for a
    // message or a dialog.
    if (!alive.ok())
        co_return;
    if (failure) {
        say(context, std::move(failure));
        co_return;
    }
    co_await showLinkResult(context, std::move(answer), name);
}

} // namespace kwantel::portal_links
