// The account menu of the home screen and what its entries do.
#include "home/home_parts.h"

#include "core/main.h"
#include "core/money.h"
#include "core/navigation.h"
#include "core/temp_files.h"
#include "platform/platform.h"
#include "sign_in/passkey_auth.h"

#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTimeZone>

namespace kwantel {

using namespace home_parts;

// --- account menu --------------------------------------------------------------------

Task<> Home::showAccountMenu() {
    const Guard alive(this);
    const dialogs::ScrollingSheet body = dialogs::scrollingSheet(this, QStringLiteral("accountMenu"), 12, 2);
    QDialog* sheet = body.dialog;
    QWidget* content = body.content;
    QVBoxLayout* layout = body.layout;
    layout->addSpacing(8);

    auto chosen = std::make_shared<QString>();
    const auto entry = [&](const QString& key, const QString& icon, const QString& title,
                           const QString& subtitle, const char* role = "menuRow") {
        Row row =
            makeRow(content, QStringLiteral("menu-") + (key.isEmpty() ? QStringLiteral("organization") : key),
                    icon, key == QLatin1String("delete") ? icons::kError : icons::kBrand, role);
        row.title->setText(title);
        if (!subtitle.isEmpty()) {
            row.subtitle->setText(subtitle);
            row.subtitle->show();
        }
        layout->addWidget(row.tile);
        if (!key.isEmpty())
            connect(row.tile, &Tile::clicked, sheet, [sheet, chosen, key] {
                *chosen = key;
                sheet->accept();
            });
        return row;
    };

    const FeatureContext here = context();
    if (features::isOffered(QStringLiteral("account"), here)) {
        Row account = entry(QStringLiteral("account"), QStringLiteral("account"), kMyAccount(),
                            l10n::tr("Naam, e-mail, telefoon, adres en bedrijfsgegevens",
                                     "Name, email, phone, address and business details",
                                     "الاسم والبريد الإلكتروني والهاتف والعنوان وبيانات النشاط التجاري"));
        account.title->setProperty("role", "rowTitleStrong");
    }
    const QString kind = personalPilot() ? l10n::tr("Persoonlijke proef", "Personal trial", "تجربة شخصية")
                         : demo()        ? l10n::tr("Demo met voorbeeldgegevens", "Demo with sample data",
                                                    "عرض تجريبي ببيانات نموذجية")
                                         : l10n::tr("Onderneming", "Business", "نشاط تجاري");
    Row org = entry(QString(), QStringLiteral("office"), json::text(organization_, "name"), kind, "menuInfo");
    org.tile->setClickable(false);
    alignLeading(org.title);
    auto* divider = new QFrame(content);
    divider->setObjectName(QStringLiteral("divider"));
    divider->setFixedHeight(1);
    layout->addWidget(divider);
    if (onOffice_)
        entry(QStringLiteral("office"), QStringLiteral("office"),
              l10n::tr("Mijn kantoor: alle klanten", "My office: all clients", "مكتبي: كل العملاء"),
              QString());
    if (features::isOffered(QStringLiteral("team"), here))
        entry(QStringLiteral("team"), QStringLiteral("group"), kTeam(),
              l10n::tr("Nodig uw administratiekantoor of medewerkers uit",
                       "Invite your bookkeeping office or staff", "ادعُ مكتب المحاسبة أو الموظفين"));
    if (owner())
        entry(QStringLiteral("export"), QStringLiteral("download"),
              l10n::tr("Mijn administratie downloaden", "Download my books", "نزّل دفاتري"),
              l10n::tr("Alle gegevens en originele documenten (ZIP)",
                       "All records and original documents (ZIP)", "كل السجلات والمستندات الأصلية (ZIP)"));
    if (features::isOffered(QStringLiteral("admin"), here))
        entry(QStringLiteral("admin"), QStringLiteral("shield"), kControlPanel(), QString());
    entry(QStringLiteral("passkeys"), QStringLiteral("fingerprint"),
          l10n::tr("Inloggen met ", "Sign in with ", "تسجيل الدخول باستخدام ") +
              passkey_auth::biometricLabel(),
          QString());
    entry(QStringLiteral("twostep"), QStringLiteral("lock"), kTwoStep(), QString());
    entry(QStringLiteral("signout"), QStringLiteral("logout"), kSignOut(), QString());
    Row remove = entry(QStringLiteral("delete"), QStringLiteral("delete"), kDeleteAccount(), QString());
    remove.title->setProperty("role", "rowTitleDanger");
    body.fit(this);

    co_await dialogs::run(sheet);
    if (!alive.ok() || chosen->isEmpty())
        co_return;
    act(*chosen);
}

void Home::act(const QString& entry) {
    if (entry == QLatin1String("office")) {
        toOffice();
    } else if (entry == QLatin1String("export"))
        exportBooks();
    else if (entry == QLatin1String("signout"))
        confirmLogout();
    else if (entry == QLatin1String("delete"))
        requestDeletion();
    else
        open(entry);
}

Task<> Home::confirmLogout() {
    const Guard alive(this);
    const QString title = l10n::tr("Uitloggen?", "Sign out?", "تسجيل الخروج؟");
    const QString text =
        l10n::tr("U kunt later opnieuw inloggen. Uw opgeslagen documenten blijven beschikbaar.",
                 "You can sign in again later. Your saved documents will remain available.",
                 "يمكنك تسجيل الدخول مرة أخرى لاحقاً. ستبقى مستنداتك المحفوظة متاحة.");
    QList<dialogs::Choice> choices;
    choices.append({kCancel(), false, false});
    choices.append({kSignOut(), true, true});
    const std::optional<QVariant> answer =
        co_await dialogs::choose(this, title, text, choices, true, QStringLiteral("signOutDialog"));
    if (!alive.ok() || !answer || !answer->toBool())
        co_return;
    // Signing out closes every page: one that holds typed input asks first,
    // and "Keep" leaves the session and the pages as they were.
    const bool leave = co_await Page::mayLeave(window());
    if (leave)
        co_await signOut();
}

Task<> Home::toOffice() {
    // The office replaces this screen with every page above it.
    if (!onOffice_)
        co_return;
    const bool leave = co_await Page::mayLeave(window());
    if (leave && onOffice_)
        onOffice_();
}

namespace {
// Once the request is sent, signing out finishes even when Home has gone
// meanwhile: bound to nothing (the client, as a QPointer, may go too).
Task<> signOutOf(QPointer<Api> api, std::function<void()> onSignedOut) {
    try {
        co_await api->request(QStringLiteral("/auth/logout"), QStringLiteral("POST"));
    } catch (...) {
        // Signing out locally goes on whatever the service answered.
    }
    if (api)
        api->forgetSessionInMemory();
    if (onSignedOut)
        onSignedOut();
}
} // namespace

Task<> Home::signOut() {
    return signOutOf(QPointer<Api>(&api_), onSignedOut_);
}

Task<> Home::requestDeletion() {
    const Guard alive(this);
    const QString title = kDeleteAccount();
    const QString text = l10n::tr(
        "Vraag verwijdering aan van uw account en persoonsgegevens. Administratie die wettelijk bewaard moet "
        "blijven, wordt apart behandeld. U ontvangt een aanvraagnummer; de verwerking volgt na controle van "
        "uw "
        "identiteit.",
        "Request deletion of your account and personal data. Accounting records that must legally be "
        "retained are "
        "handled separately. You will receive a request number; processing follows identity verification.",
        "اطلب حذف حسابك وبياناتك الشخصية. تُعالَج السجلات المحاسبية التي يجب الاحتفاظ بها قانوناً بشكل منفصل. "
        "ستتلقى رقم طلب، وتتم المعالجة بعد التحقق من الهوية.");
    QList<dialogs::Choice> choices;
    choices.append({kCancel(), false, false});
    choices.append({l10n::tr("Aanvraag versturen", "Submit request", "أرسل الطلب"), true, true});
    const std::optional<QVariant> answer =
        co_await dialogs::choose(this, title, text, choices, true, QStringLiteral("deleteDialog"));
    if (!alive.ok() || !answer || !answer->toBool())
        co_return;
    // A failure goes to the snack bar as printed.
    const Json body{{"confirm", true}};
    auto send = [this, body](Guard) -> Task<> {
        const Json result = co_await api_.request(QStringLiteral("/auth/account-deletion-requests"),
                                                  QStringLiteral("POST"), body);
        say(this, l10n::tr("Aanvraag ontvangen", "Request received", "تم استلام الطلب") +
                      QStringLiteral(": ") + json::display(json::member(result, "id")));
    };
    co_await runAction(this, {}, std::move(send));
}

QString Home::exportFileName(const QDateTime& now) {
    return exportFileName(now, QTimeZone::systemTimeZone());
}

QString Home::exportFileName(const QDateTime& now, const QTimeZone& zone) {
    // The computer's own date, not the Dutch one.
    return QStringLiteral("kwantel-export-") + now.toTimeZone(zone).date().toString(Qt::ISODate) +
           QStringLiteral(".zip");
}

std::optional<int> Home::exportPercent() const {
    std::optional<int> least;
    for (const auto& [ticket, percent] : exports_)
        if (percent >= 0)
            least = std::min(least.value_or(100), percent);
    return least;
}

QString Home::exportStatus() const {
    if (exports_.empty())
        return {};
    const QString text = l10n::tr("Administratie downloaden", "Downloading your books", "جارٍ تنزيل دفاترك");
    const std::optional<int> percent = exportPercent();
    return percent
               ? text + QStringLiteral(" ") + main::isolateLtrAlways(amounts::percent(qint64(*percent) * 100))
               : text + QStringLiteral("…");
}

namespace {

// The private folder of one export: removed with everything in it when the
// export ends, unless another program was handed the file.
struct HomeExportFolder {
    QString path;
    bool keep = false;
    ~HomeExportFolder() {
        if (!keep && !path.isEmpty())
            QDir(path).removeRecursively();
    }
};

// Offers the export to the share sheet and keeps its folder when a program
// was handed the file. Bound to nothing: the sheet's answer counts also when
// the screen went while it showed.
Task<> offerHomeExport(std::shared_ptr<HomeExportFolder> folder, QString target, QString name) {
    folder->keep =
        co_await platform::registry().shareSheet().offerFile(target, QStringLiteral("application/zip"), name);
}

} // namespace

Task<> Home::exportBooks() {
    // Every export runs on its own (a second tap starts a second one) and
    // shows what it has received; a failure goes to the snack bar as printed.
    const int ticket = ++exportTickets_;
    exports_[ticket] = -1;
    render();
    ActionUi ui;
    ui.busy = [this, ticket](bool on) {
        if (!on) {
            exports_.erase(ticket);
            render();
        }
    };
    auto save = [this, ticket](Guard) -> Task<> {
        // A folder only this user can enter.
        auto folder = std::make_shared<HomeExportFolder>();
        folder->path = temp_files::newFolder();
        if (folder->path.isEmpty())
            throw Failure(l10n::tr("Het bestand kon niet worden klaargezet", "The file could not be prepared",
                                   "تعذّر تجهيز الملف"));
        const QString received = folder->path + QStringLiteral("/export.zip");
        // Named first: GCC 12 frees a lambda made inside a co_await twice.
        std::function<void(qint64, qint64)> progress =
            whileAlive(this, [this, ticket](qint64 got, qint64 total) {
                const auto it = exports_.find(ticket);
                if (it == exports_.end() || total <= 0)
                    return;
                const int percent = int(std::clamp<qint64>(got * 100 / total, 0, 100));
                if (percent != it->second) {
                    it->second = percent;
                    render();
                }
            });
        // The whole file or a failure; past the size limit it fails too.
        Task<> download = api_.downloadFile(Api::organizationPath(id()) + QStringLiteral("/export.zip"),
                                            received, Api::kMaxDownloadBytes, std::move(progress));
        co_await std::move(download);
        exports_.erase(ticket);
        render();
        // Named by the date on which it arrived.
        const QString name = exportFileName(QDateTime::currentDateTime());
        const QString target = folder->path + QLatin1Char('/') + name;
        if (!QFile::rename(received, target))
            throw Failure(l10n::tr("Het bestand kon niet worden klaargezet", "The file could not be prepared",
                                   "تعذّر تجهيز الملف"));
        // A program that was handed the file may still read it: it then
        // stays until the program quits; otherwise it goes now.
        co_await offerHomeExport(folder, target, name);
    };
    co_await runAction(this, std::move(ui), std::move(save));
}

} // namespace kwantel
