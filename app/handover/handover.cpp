/*
 * Shows the page where a user picks a start, uploads records, reopens received files and saves a
 * first day together with a letter to the previous accountant. load() fills the state from two
 * requests; render() compares a summary of it with the one last built, rebuilds the content only
 * when they differ, and then lets refreshState() adjust buttons and status in place. An upload
 * runs through add(), upload() and send(); a failed send leaves its file in failedUpload_ for
 * retryUpload(). Actions pass through act() with actionHooks(), which drops that file when the
 * next action begins.
 */
#include "handover/handover.h"

#include "bank_vat/official_sources.h"
#include "core/api.h"
#include "core/date_field.h"
#include "core/features.h"
#include "core/icons.h"
#include "core/main.h"
#include "core/navigation.h"
#include "core/widgets.h"
#include "documents/evidence_upload.h"
#include "documents/shared.h"
#include "handover/request_letter.h"
#include "platform/platform.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kwantel {

namespace {

// The two path values as QString, so that they compare directly with the optional path_. An empty
// optional equals neither, so a user without a choice fails both tests.
const QString kPrior = QString::fromLatin1(handover::kPriorAccountant);
const QString kNoPrior = QString::fromLatin1(handover::kNoPriorAccountant);

// Gives a value only for a JSON string; null, a number or an object gives nothing. An empty string
// still counts as a value: {"path": null} leaves the path unset, while {"path": ""} would set it
// to an empty text.
std::optional<QString> textOrNone(const Json& object, const char* key) {
    const Json& v = json::member(object, key);
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    return std::nullopt;
}

// A photo from the library is sent as "handover.jpg": anything that is not
// already a JPEG is encoded as one, so that the name and the bytes agree.
QByteArray asJpeg(const QByteArray& bytes) {
    // The bytes decide, not the file name. A JPEG goes through untouched, which spares it a second
    // lossy encoding.
    if (main::signatureType(bytes) == QLatin1String("image/jpeg"))
        return bytes;
    QImage image;
    if (!image.loadFromData(bytes))
        throw Failure(l10n::tr("Deze foto kan niet worden gelezen", "This photo could not be read",
                               "تعذّرت قراءة هذه الصورة"));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no transparency, so the image is brought to RGB32, which has no alpha channel,
    // before it is encoded. A failed encoding gives the same message as a failed decoding, because
    // the user can do the same about both: pick another photo.
    if (!image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 85))
        throw Failure(l10n::tr("Deze foto kan niet worden gelezen", "This photo could not be read",
                               "تعذّرت قراءة هذه الصورة"));
    return out;
}

} // namespace

namespace handover {

// Chooses the upload cards by path and stage. Anything but the no-accountant path, an unset path
// included, falls through to the accountant's list at the end. The stage matters only without a
// previous accountant: NEW gives an empty list, while EXISTING or no stage gives the three cards
// of own records.
QList<EvidenceCard> cardsFor(const std::optional<QString>& path, const std::optional<QString>& stage) {
    if (path == QString::fromLatin1(kNoPriorAccountant)) {
        if (stage == QLatin1String("NEW"))
            return {};
        return {
            {QStringLiteral("BANK_STATEMENT"),
             QStringLiteral("UNKNOWN"),
             {"Bankafschrift", "Bank statement", "كشف حساب بنكي"},
             {"Een afschrift dat u al hebt", "A statement you already have", "كشف موجود لديك بالفعل"}},
            {QStringLiteral("HISTORIC_INVOICES"),
             QStringLiteral("UNKNOWN"),
             {"Eerdere facturen", "Earlier invoices", "فواتير سابقة"},
             {"Eerdere inkoop- of verkoopfacturen", "Earlier purchase or sales invoices",
              "فواتير شراء أو بيع سابقة"}},
            {QStringLiteral("SALES_EXPORT"),
             QStringLiteral("UNKNOWN"),
             {"Verkoopexport", "Sales export", "تصدير المبيعات"},
             {"Een export uit uw kassa of verkoopkanalen", "An export from your till or order channels",
              "تصدير من آلة الدفع أو قنوات الطلب"}},
        };
    }
    // Each card carries the status sent along with its file. Annual accounts go as FINAL and the
    // draft as DRAFT, so the two stay apart on the service although both are year figures; a VAT
    // return goes as UNKNOWN, since having one does not show that it was filed.
    return {
        {QStringLiteral("YEAR_ACCOUNTS"),
         QStringLiteral("FINAL"),
         {"Jaarrekening", "Annual accounts", "الحسابات السنوية"},
         {"De laatste definitieve versie", "The latest final version", "أحدث نسخة نهائية"}},
        {QStringLiteral("CONCEPT"),
         QStringLiteral("DRAFT"),
         {"Concept-jaarrekening", "Draft annual accounts", "مسودة الحسابات السنوية"},
         {"Als de definitieve versie nog niet klaar is", "If the final version is not ready",
          "إذا لم تكن النسخة النهائية جاهزة"}},
        {QStringLiteral("VAT_RETURN"),
         QStringLiteral("UNKNOWN"),
         {"Btw-aangifte", "VAT return", "إقرار ضريبة القيمة المضافة"},
         {"De btw-aangiftes die u hebt", "The VAT returns you have", "إقرارات الضريبة الموجودة لديك"}},
        {QStringLiteral("VAT_RECEIPT"),
         QStringLiteral("FILED"),
         {"Ontvangstbevestiging btw", "VAT submission receipt", "إيصال تقديم الإقرار"},
         {"Als u een indieningsbevestiging hebt", "If you have a submission confirmation",
          "إذا كان لديك تأكيد التقديم"}},
    };
}

// Names a kind for the upload sheet, the file picker and the list of received files. It covers
// more kinds than the cards do, because the extra files and the service's list bring others. An
// unknown kind, and OTHER itself, gets the general title at the end, so a new kind still shows a
// readable row.
QString titleFor(const QString& kind) {
    if (kind == QLatin1String("YEAR_ACCOUNTS"))
        return l10n::tr("Jaarrekening", "Annual accounts", "الحسابات السنوية");
    if (kind == QLatin1String("CONCEPT"))
        return l10n::tr("Concept-jaarrekening", "Draft annual accounts", "مسودة الحسابات السنوية");
    if (kind == QLatin1String("VAT_RETURN"))
        return l10n::tr("Btw-aangifte", "VAT return", "إقرار ضريبة القيمة المضافة");
    if (kind == QLatin1String("VAT_RECEIPT"))
        return l10n::tr("Ontvangstbevestiging btw", "VAT submission receipt", "إيصال تقديم الإقرار");
    if (kind == QLatin1String("TRIAL_BALANCE"))
        return l10n::tr("Proef- en saldibalans", "Trial balance", "ميزان المراجعة");
    if (kind == QLatin1String("OPEN_ITEMS"))
        return l10n::tr("Openstaande posten", "Open items", "البنود المفتوحة");
    if (kind == QLatin1String("BANK_STATEMENT"))
        return l10n::tr("Bankafschrift", "Bank statement", "كشف حساب بنكي");
    if (kind == QLatin1String("HISTORIC_INVOICES"))
        return l10n::tr("Eerdere facturen", "Earlier invoices", "فواتير سابقة");
    if (kind == QLatin1String("SALES_EXPORT"))
        return l10n::tr("Verkoopexport", "Sales export", "تصدير المبيعات");
    if (kind == QLatin1String("PAYROLL"))
        return l10n::tr("Loonadministratie", "Payroll records", "سجلات الرواتب");
    return l10n::tr("Ander overdrachtsbestand", "Other handover file", "ملف تسليم آخر");
}

// The status for an upload that starts by itself, where no card was clicked to supply one. Only
// the VAT receipt is taken as filed: YEAR_ACCOUNTS gives UNKNOWN here, while its card sends FINAL.
QString startStatus(const QString& kind) {
    return kind == QLatin1String("VAT_RECEIPT") ? QStringLiteral("FILED") : QStringLiteral("UNKNOWN");
}

// Builds the name patterns for the file dialog. A given format narrows them to that one type
// whatever the kind is: OTHER with "xml" gives just *.xml. With an empty format the list starts
// with pdf and images and grows by kind, so TRIAL_BALANCE gets *.xml as well, and *.csv if its
// kind allows csv evidence.
QStringList filePatterns(const QString& kind, const QString& format) {
    if (format == QLatin1String("xml"))
        return {QStringLiteral("*.xml")};
    if (format == QLatin1String("csv"))
        return {QStringLiteral("*.csv")};
    QStringList patterns{QStringLiteral("*.pdf"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                         QStringLiteral("*.png")};
    if (main::allowsCsvEvidence(kind))
        patterns << QStringLiteral("*.csv");
    if (kind == QLatin1String("TRIAL_BALANCE") || kind == QLatin1String("OTHER"))
        patterns << QStringLiteral("*.xml");
    return patterns;
}

} // namespace handover

Handover::Handover(Api& api, QString orgId, bool isDemo, std::optional<QString> startKind, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), orgId_(std::move(orgId)), isDemo_(isDemo),
      startKind_(std::move(startKind)), editedDate_(main::amsterdamToday()) {
    setObjectName(QStringLiteral("handoverPage"));
    // The this-> is needed: inside its own initialiser the name column already means the local
    // pointer, which hides the method.
    QVBoxLayout* column = this->column(760);
    // The loading bar and the error line are put in the page's column once, outside the content
    // that rebuild() replaces. They therefore survive each rebuild, and shape() can read the error
    // text at any time.
    column->addWidget(loadingBar());
    column->addWidget(errorLine());
    enableRefresh();
    ready();
}

Handover::~Handover() = default;

// False as long as no path is chosen, so it does not mean that there was an accountant. Callers
// that must tell these apart test path_ first, as header() does.
bool Handover::isNoPrior() const {
    return path_ == kNoPrior;
}

// The stage counts only together with the no-accountant path; a NEW stage stored beside another
// path changes nothing on the page.
bool Handover::isNew() const {
    return isNoPrior() && stage_ == QLatin1String("NEW");
}

// Nothing of the state is written until both answers are in. When either request fails, the path,
// stage and files of the last good load stay as they were, and the page can show them next to the
// error.
Task<> Handover::load(Guard alive) {
    try {
        // Both requests run at once; both must succeed.
        auto profileTask = api_.request(Api::organizationPath(orgId_) + QStringLiteral("/onboarding"));
        auto itemsTask = api_.handoverEvidence(orgId_);
        const Json answer = co_await std::move(profileTask);
        const Json items = co_await std::move(itemsTask);
        const Json& profile = json::member(answer, "profile");
        path_ = textOrNone(profile, "path");
        stage_ = textOrNone(profile, "businessStage");
        savedDate_ = textOrNone(profile, "cutoverDate");
        // A picked date that is not saved survives every reload.
        if (!dateTouched_)
            editedDate_ = savedDate_.value_or(main::amsterdamToday());
        items_ = items;
        // True until the automatic upload has been started. A failed load does not reach this
        // line, so the start kind is kept for the first load that succeeds; later reloads find
        // autoStarted_ set and do not open the upload again.
        const bool first = !autoStarted_;
        firstLoadDone_ = true;
        if (first && startKind_) {
            autoStarted_ = true;
            // After the frame with the loaded state is drawn.
            QTimer::singleShot(0, this, [this] { startKindOnce(); });
        }
    } catch (const Abandoned&) {
        // Passed on ahead of the general handler, which writes to a member.
        throw;
    } catch (const std::exception&) {
        // The request may have outlasted the page, so this is asked before the member is written.
        // Marking the first load as done also after a failure takes the spinner away and leaves
        // the error with its "Try again" button.
        alive.check();
        firstLoadDone_ = true;
        throw;
    }
}

// Reads startKind_ without testing it: load() schedules this call only when it is set. A kind with
// an official source first shows the guide, and the upload begins from there; any other kind goes
// straight to add().
void Handover::startKindOnce() {
    const QString kind = *startKind_;
    const QString status = handover::startStatus(kind);
    if (official_sources::hasOfficialSource(kind)) {
        // The guide keeps this callback and may call it much later, so it is bound to the life of
        // the page. Kind and status are captured by value because the locals are gone by then.
        official_sources::showOfficialSource(
            this, kind, whileAlive(this, [this, kind, status] { (void)add(kind, status); }));
        return;
    }
    (void)add(kind, status);
}

// Stores the chosen path and then reloads, so path_ and stage_ come from the service's answer
// rather than from the click. Without a stage the body has no businessStage key at all: choosing
// the previous accountant sends only {"path": ...}.
Task<bool> Handover::choosePath(QString path, std::optional<QString> stage) {
    // This method is not a coroutine itself, so a refusal has to hand back a small one that yields
    // false. That lambda captures nothing, and must not: the closure is destroyed at the end of
    // the statement, while the coroutine made from it can still be waiting to run.
    if (busy())
        return []() -> Task<bool> { co_return false; }();
    Json body{{"path", path.toStdString()}};
    if (stage)
        body["businessStage"] = stage->toStdString();
    const QString target = Api::organizationPath(orgId_) + QStringLiteral("/onboarding/choose");
    // The lambda holds copies of target and body, since act() may still be running it after this
    // method has returned.
    return act(
        [this, target, body](Guard) -> Task<> {
            co_await api_.request(target, QStringLiteral("POST"), body);
            co_await reload();
        },
        {}, actionHooks());
}

// Asks for the stage before anything is sent, because this path is stored together with one.
// Dismissing the sheet gives false and leaves the page on its two choices.
Task<bool> Handover::chooseNoPrior() {
    if (busy())
        co_return false;
    const Guard alive(this);
    QList<dialogs::Choice> stages;
    stages.append(dialogs::Choice{l10n::tr("Al actief", "Already operating", "يعمل بالفعل"),
                                  QVariant(QStringLiteral("EXISTING")), false});
    stages.append(dialogs::Choice{l10n::tr("Net begonnen", "Just starting", "في البداية"),
                                  QVariant(QStringLiteral("NEW")), false});
    const QString title =
        l10n::tr("Waar staat uw bedrijf nu?", "Where is your business now?", "أين يقف عملك الآن؟");
    const std::optional<QVariant> picked =
        co_await dialogs::choose(this, title, QString(), stages, true, QStringLiteral("stageSheet"));
    // The page can be closed while the sheet is open, so the guard is tested before any member is
    // used. Whether another action has started meanwhile is tested by choosePath() itself.
    if (!picked || !alive.ok())
        co_return false;
    co_return co_await choosePath(kNoPrior, picked->toString());
}

// Decides how a file is to be picked and passes it on to upload(). An empty format opens a sheet
// with file or photo; a given one, such as "csv" for open items, skips the sheet and goes to the
// file dialog. The parameters are taken by value because they must live in the coroutine while the
// sheet is open; references to a caller's temporaries would dangle.
Task<bool> Handover::add(QString kind, QString status, QString format) {
    if (busy())
        co_return false;
    bool photo = false;
    if (format.isEmpty()) {
        const Guard alive(this);
        // The wording follows the same test that filePatterns() uses, so csv is offered in the
        // sheet exactly when the dialog will list it.
        const QString file =
            main::allowsCsvEvidence(kind)
                ? l10n::tr("Kies een pdf, afbeelding of csv", "Choose a PDF, image or CSV",
                           "اختر ملف PDF أو صورة أو CSV")
                : l10n::tr("Kies een pdf of afbeelding", "Choose a PDF or image", "اختر ملف PDF أو صورة");
        QList<dialogs::Choice> ways;
        ways.append(dialogs::Choice{file, QVariant(QStringLiteral("file")), true});
        ways.append(dialogs::Choice{l10n::tr("Maak een foto", "Take a photo", "التقط صورة"),
                                    QVariant(QStringLiteral("photo")), false});
        const QString title = handover::titleFor(kind);
        const std::optional<QVariant> how =
            co_await dialogs::choose(this, title, QString(), ways, true, QStringLiteral("uploadSheet"));
        // The test of busy() is repeated: the sheet can stay open for a long time, and another
        // action may have begun since the first test. The guard comes before it, because busy() is
        // a call on the page.
        if (!how || !alive.ok() || busy())
            co_return false;
        photo = how->toString() == QLatin1String("photo");
    }
    co_return co_await upload(std::move(kind), std::move(status), std::move(format), photo);
}

// Picks and reads the file inside the action, so the page counts as busy from the picker to the
// end of the sending. A failure while reading happens before send() and therefore leaves no file
// for "Try again"; that button then reloads the page.
Task<bool> Handover::upload(QString kind, QString status, QString format, bool photo) {
    return act(
        [this, kind, status, format, photo](Guard alive) -> Task<> {
            QByteArray bytes;
            QString name;
            if (photo) {
                auto image = co_await platform::registry().imagePicker().pickImage(
                    platform::ImagePicker::Source::gallery, 2200, 85);
                // A closed picker ends the action here: nothing is sent and no message is shown.
                // The same holds for the file dialog below.
                if (!image)
                    co_return;
                // The size limit applies to the picked photo as read, before it is encoded as
                // JPEG.
                bytes = asJpeg(documents::readPicked(*image, main::kMaxEvidenceBytes, false));
                name = QStringLiteral("handover.jpg");
            } else {
                // Qt expects one label with its patterns in brackets, separated by spaces: an
                // audit file gives "Files (*.xml)".
                const QStringList filters{l10n::tr("Bestanden", "Files", "الملفات") + QStringLiteral(" (") +
                                          handover::filePatterns(kind, format).join(QLatin1Char(' ')) +
                                          QLatin1Char(')')};
                auto file =
                    co_await platform::registry().filePicker().pickFile(handover::titleFor(kind), filters);
                if (!file)
                    co_return;
                // The name goes to the service and is later shown in the list, so it is cleaned
                // first, with a fixed fallback. The csv test and the size limit below use this
                // cleaned name, not the picked one.
                name = main::safeFileName(file->name, QStringLiteral("handover-document"));
                // Both conditions are needed: a .csv name counts only for a kind that allows csv.
                // The name is put in lower case first, so "Export.CSV" is recognised too.
                const bool csv =
                    main::allowsCsvEvidence(kind) && name.toLower().endsWith(QLatin1String(".csv"));
                // The size is checked before anything is read, and again while reading.
                bytes = documents::readPicked(*file, documents::pickLimit(name, kind), csv);
            }
            // Named first: GCC 12 destroys a temporary made inside a co_await
            // expression twice.
            FailedUpload file{kind, status, name, bytes};
            co_await send(alive, std::move(file));
        },
        {}, actionHooks());
}

// Sends the file of the last failed upload again, without a picker. Gives false when an action is
// running or no file is kept.
Task<bool> Handover::retryUpload() {
    if (busy() || !failedUpload_)
        return []() -> Task<bool> { co_return false; }();
    // The copy must be made before act(): the busy hook from actionHooks() clears failedUpload_ as
    // soon as the action starts, and the file would be lost before it is sent.
    FailedUpload file = *failedUpload_;
    return act(
        [this, file](Guard alive) -> Task<> {
            // The captured file is const inside this lambda, so a copy is needed for a value that
            // can be moved into send().
            FailedUpload again = file;
            co_await send(alive, std::move(again));
        },
        {}, actionHooks());
}

// The shared end of a new upload and a retry. Only the upload itself is inside the try block: if
// the reload after it fails, the file has already been received and is not kept, so "Try again"
// then loads the page instead of sending the file twice.
Task<> Handover::send(Guard, FailedUpload file) {
    Json answer;
    try {
        answer = co_await api_.uploadHandoverEvidence(orgId_, file.bytes, file.name, file.kind, file.status);
    } catch (const Abandoned&) {
        throw;
    } catch (...) {
        // Read and refused (or lost on the way): "Try again" sends it again.
        failedUpload_ = file;
        throw;
    }
    // Reloading comes before the message, so the file is already in the list when the user reads
    // that it was received.
    co_await reload();
    // The duplicate test comes first and wins over the kind: a sales export sent a second time is
    // reported as already received, not as saved.
    if (json::flag(answer, "duplicate"))
        say(this, l10n::tr("Dit bestand was al ontvangen", "This file was already received",
                           "تم استلام هذا الملف من قبل"));
    else if (file.kind == QLatin1String("SALES_EXPORT"))
        say(this, l10n::tr("Verkooprapport bewaard; de cijfers zijn nog niet gelezen of geboekt",
                           "Sales report saved; figures have not been read or posted",
                           "تم حفظ تقرير المبيعات؛ لم تُقرأ الأرقام ولم تُرحّل"));
    else
        say(this, l10n::tr("Bestand veilig ontvangen", "File received securely", "تم استلام الملف بأمان"));
}

// Wraps the busy hook of an action so that a kept file is dropped when the action starts. Every
// act() call of this page should pass through here; one that did not would leave an old file
// behind, and "Try again" after its failure would send that file.
ActionUi Handover::actionHooks(ActionUi more) {
    // The given hook is moved out before more.busy is replaced; the new hook calls this copy. The
    // other way round the original would be lost.
    auto outer = std::move(more.busy);
    more.busy = [this, outer](bool on) {
        // A new action leaves the refused file behind.
        if (on)
            failedUpload_.reset();
        if (outer)
            outer(on);
    };
    return more;
}

// Fetches the stored original and hands it to the platform to open or save. A row without an id
// cannot be fetched and gives false. The name is cleaned here again, because it comes from the
// service's list and not from this page's own upload.
Task<bool> Handover::openSaved(Json item) {
    const QString id = json::display(json::member(item, "id"));
    if (busy() || id.isEmpty())
        return []() -> Task<bool> { co_return false; }();
    const QString name =
        main::safeFileName(json::text(item, "originalName"), QStringLiteral("handover-document"));
    return act(
        [this, id, name](Guard) -> Task<> {
            const Api::Original original = co_await api_.handoverOriginal(orgId_, id);
            co_await documents::shareBytes(original.bytes, original.mimeType, name);
        },
        {}, actionHooks());
}

// Takes a date chosen by the user into editedDate_, without saving it. Text that is no strict
// date, and a date equal to the current one, are ignored, so leaving the field unchanged does not
// mark it as touched.
void Handover::pickCutoverDate(const QString& date) {
    if (!main::isStrictDate(date) || date == editedDate_)
        return;
    // Set before the field is written to: if setDate() reports the same date back, the call ends
    // at the comparison above instead of going round again. The flag beside it keeps load() from
    // putting the saved date over the choice.
    editedDate_ = date;
    dateTouched_ = true;
    // The field shows the date; nothing of the page is built again under it.
    if (cutoverField_ && cutoverField_->date() != QDate::fromString(date, Qt::ISODate))
        cutoverField_->setDate(QDate::fromString(date, Qt::ISODate));
    refreshState();
}

// Saves the first day and then shares or copies the request letter, in this order, so that a
// letter never leaves with a date the service has not confirmed. Refused for any path other than
// the one with a previous accountant, also when no path is set.
Task<bool> Handover::saveCutoverAndRequest(bool share) {
    if (busy() || path_ != kPrior)
        return []() -> Task<bool> { co_return false; }();
    if (cutoverField_) {
        // Nothing is saved until the typed date reads: what does not is
        // refused on the field (a typed date needs no Enter first).
        const std::optional<QDate> day = cutoverField_->check();
        if (!day) {
            cutoverField_->edit()->setFocus();
            return []() -> Task<bool> { co_return false; }();
        }
        // The typed text may not have been reported as chosen yet, so it is taken over here.
        // Without this step the older editedDate_ would be sent while the field shows another day.
        pickCutoverDate(day->toString(Qt::ISODate));
    }
    // A fixed copy for the whole action. The date field stays usable while the request runs, so
    // editedDate_ may change before the answer comes; the request, the check of the answer and the
    // letter must all speak of the same day.
    const QString date = editedDate_;
    const QString target = Api::organizationPath(orgId_) + QStringLiteral("/onboarding/cutover-date");
    ActionUi more = actionHooks();
    more.message = printedOrBadState;
    const Json body{{"cutoverDate", date.toStdString()}};
    return act(
        [this, date, target, share, body](Guard) -> Task<> {
            // A date that is no calendar day is refused before anything is sent.
            main::dayBefore(date);
            // The answer has to repeat the date exactly. Anything else stops the action before
            // savedDate_ is changed and before a letter is made.
            const Json answer = co_await api_.request(target, QStringLiteral("PUT"), body);
            if (json::text(answer, "cutoverDate") != date)
                throw BadState(QStringLiteral("Cutover date was not confirmed"));
            savedDate_ = date;
            // The choice counts as saved only if it is still the one that was sent. Say 2025-01-01
            // was sent and 2025-02-01 picked during the wait: savedDate_ becomes January, while
            // the flag stays set, so the next load keeps February in editedDate_.
            if (editedDate_ == date)
                dateTouched_ = false;
            // Brings the status line to "Saved" now, before the sharing, which may still fail.
            refreshState();
            const QString letter = main::accountantRequestText(date, l10n::current());
            try {
                if (share)
                    co_await platform::registry().shareSheet().shareText(letter, QString());
                else
                    platform::registry().clipboard().setText(letter);
            } catch (const std::exception&) {
                // The date is already stored at this point, so the message says so and replaces
                // the platform's own error. Pressing the button again repeats the save with the
                // same date and tries the letter once more.
                throw Failure(l10n::tr("Datum bewaard, maar delen of kopiëren is mislukt. Probeer de knop "
                                       "opnieuw.",
                                       "Date saved, but sharing or copying failed. Try the button again.",
                                       "تم حفظ التاريخ، لكن فشلت المشاركة أو النسخ. جرّب الزر مرة أخرى."));
            }
            say(this, share ? l10n::tr("Datum bewaard; kies hoe u het verzoek deelt",
                                       "Date saved; choose how to share the request",
                                       "تم حفظ التاريخ؛ اختر طريقة مشاركة الطلب")
                            : l10n::tr("Datum bewaard; verzoek gekopieerd", "Date saved; request copied",
                                       "تم حفظ التاريخ؛ تم نسخ الطلب"));
        },
        {}, std::move(more));
}

void Handover::retext() {
    setTitle(l10n::tr("Aan de slag", "Getting started", "البدء"));
}

// A text summary of what decides which widgets exist; render() rebuilds when it changes. State
// read by a builder method must be added here, or the page keeps showing the old content. Busy
// state and the dates are left out on purpose of refreshState(), which handles them without a
// rebuild under the user's typing. Of the error only its presence counts, since its text stands
// outside the content.
QString Handover::shape() {
    return QStringList{l10n::currentName(),
                       path_.value_or(QStringLiteral("-")),
                       stage_.value_or(QStringLiteral("-")),
                       QString::fromStdString(items_.dump()),
                       firstLoadDone_ ? QStringLiteral("loaded") : QStringLiteral("loading"),
                       errorLine()->text().isEmpty() ? QString() : QStringLiteral("error"),
                       extraOpen_ ? QStringLiteral("extra") : QString(),
                       failedUpload_ ? QStringLiteral("retry") : QString()}
        .join(QLatin1Char('|'));
}

// The summary is stored before rebuild() runs. refreshState() follows in either case, because
// fresh widgets start enabled and with an empty status line.
void Handover::render() {
    const QString now = shape();
    if (now != builtShape_) {
        builtShape_ = now;
        rebuild();
    }
    refreshState();
}

// Updates the existing widgets without making new ones, so it can run while the user types. The
// members it reads are null when their section is not on the page, hence the tests.
void Handover::refreshState() {
    const bool idle = !busy();
    for (const QPointer<QWidget>& w : std::as_const(actions_))
        if (w)
            w->setEnabled(idle);
    // Only the path with a previous accountant saves a first day.
    const bool canSave = path_ == kPrior && idle;
    for (const QPointer<QWidget>& w : std::as_const(saveButtons_))
        if (w)
            w->setEnabled(canSave);
    // The field does not depend on busy(), so typing can go on during an upload. For a path that
    // is neither of the two known ones the card is shown, but the field and its buttons stay
    // disabled.
    if (cutoverField_)
        cutoverField_->setEnabled(path_ == kPrior);
    if (busyBar_)
        busyBar_->setVisible(!idle);
    if (cutoverStatus_)
        cutoverStatus_->setText(
            savedDate_ ? l10n::tr("Bewaard: ", "Saved: ", "محفوظ: ") + main::isolateLtrAlways(*savedDate_) +
                             l10n::tr(" · stukken nog niet gecontroleerd", " · records not yet verified",
                                      " · لم يُتحقق من السجلات بعد")
                       : l10n::tr("Datum niet bewaard · stukken nog niet gecontroleerd",
                                  "Date not saved · records not yet verified",
                                  "التاريخ غير محفوظ · لم يُتحقق من السجلات بعد"));
}

// Replaces the whole content from the current state. What belongs to the user (focus, scroll
// position, typed date) has to be read first, because freshContent() takes the old widgets away,
// and is put back once the new ones stand.
void Handover::rebuild() {
    // Keyboard focus survives the rebuild: the widget of the same name takes it.
    QWidget* focused = focusWidget();
    // Focus counts only if it is on this page. It is found again by object name, so names within
    // the content must be unique and stay the same between builds; a widget without a name loses
    // the focus.
    const QString focusName = focused && isAncestorOf(focused) ? focused->objectName() : QString();
    // So do the place on the page and what was typed in the date field.
    auto* scroll = findChild<QScrollArea*>(QStringLiteral("pageScroll"));
    const int scrolled = scroll ? scroll->verticalScrollBar()->value() : 0;
    QString typedDate;
    int typedCursor = 0;
    // Noted before the pointer is cleared. On a first build there is no typed text, and restoring
    // the empty string would wipe the date that cutoverCard() has just put in.
    const bool hadDate = cutoverField_;
    if (cutoverField_) {
        typedDate = cutoverField_->edit()->text();
        typedCursor = cutoverField_->edit()->cursorPosition();
        // The old field leaves with its content: what it reports on the way
        // out (losing the keyboard) is not a date chosen.
        disconnect(cutoverField_, nullptr, this, nullptr);
    }
    // Cleared before the new content is built, since the section methods below append to these
    // lists and set these pointers again. Left as they were, refreshState() would go on working
    // with widgets of the old content.
    actions_.clear();
    saveButtons_.clear();
    cutoverField_ = nullptr;
    cutoverStatus_ = nullptr;
    busyBar_ = nullptr;
    QVBoxLayout* layout = freshContent();
    layout->setSpacing(12);
    layout->addWidget(header());
    if (isDemo_) {
        QLabel* demo = textLabel(content(), QStringLiteral("muted"), QStringLiteral("demoNote"));
        demo->setText(l10n::tr("Dit is een voorbeeld. Upload alleen fictieve documenten.",
                               "This is a preview. Upload fictional documents only.",
                               "هذه معاينة. ارفع مستندات وهمية فقط."));
        layout->addWidget(demo);
    }
    const bool hasError = !errorLine()->text().isEmpty();
    // Shown until the first load has ended, well or badly; later reloads keep the content in
    // place.
    if (!firstLoadDone_) {
        auto* spinner = new Spinner(content(), 32);
        spinner->setObjectName(QStringLiteral("loading"));
        layout->addWidget(spinner, 0, Qt::AlignHCenter);
    }
    if (hasError) {
        // After a refused upload "Try again" sends the same file again; after
        // anything else it loads the page again.
        auto* retry = new QPushButton(l10n::tr("Opnieuw proberen", "Try again", "حاول مرة أخرى"), content());
        retry->setObjectName(QStringLiteral("tryAgain"));
        // What to do is decided at the click, not when the button is made, so the button follows
        // failedUpload_ as it is then.
        connect(retry, &QPushButton::clicked, this, [this] {
            if (failedUpload_)
                (void)retryUpload();
            else
                (void)reload();
        });
        layout->addWidget(retry, 0, Qt::AlignLeading);
    }
    // The choice is offered only when a load has shown that there is none yet. After a failed load
    // the path is merely unknown, and a click could overwrite one already stored.
    if (firstLoadDone_ && !path_ && !hasError)
        layout->addWidget(choices());
    // Also built next to an error: path_ keeps its value from the last good load, so a refused
    // upload does not hide the cards and the files.
    if (path_) {
        layout->addWidget(sendSection());
        layout->addWidget(receivedSection());
    }
    layout->addStretch(1);
    // Possible only after sendSection(), which makes the new field through cutoverCard(). The raw
    // text is put back, not a date, so a half-typed day such as "12-0" survives the rebuild.
    if (cutoverField_ && hadDate) {
        cutoverField_->edit()->setText(typedDate);
        cutoverField_->edit()->setCursorPosition(typedCursor);
    }
    if (!focusName.isEmpty())
        if (auto* again = content()->findChild<QWidget*>(focusName))
            again->setFocus();
    // Delayed to the next turn of the event loop: the new content has no height yet, and the
    // scroll bar would cut the value down to its old range. The scroll area is the timer's
    // context, so nothing runs if it is destroyed before.
    if (scroll && scrolled > 0)
        QTimer::singleShot(0, scroll,
                           [scroll, scrolled] { scroll->verticalScrollBar()->setValue(scrolled); });
}

// The unset path must be tested first, because isNoPrior() is false for it too and the last text
// would then address someone who has chosen nothing.
QWidget* Handover::header() {
    auto* card = new Card(content());
    card->setObjectName(QStringLiteral("handoverHeader"));
    QLabel* title = textLabel(card, QStringLiteral("title"), QStringLiteral("headerTitle"));
    QLabel* text = textLabel(card, {}, QStringLiteral("headerText"));
    if (!path_) {
        title->setText(l10n::tr("Kies uw start", "Choose your start", "اختر بدايتك"));
        text->setText(l10n::tr("Eén keuze, daarna kunt u een foto maken of een bestaand bestand sturen.",
                               "One choice, then you can take a photo or send an existing file.",
                               "اختيار واحد، ثم يمكنك التقاط صورة أو إرسال ملف موجود."));
    } else if (isNoPrior()) {
        title->setText(l10n::tr("Stuur wat u al hebt", "Send what you already have", "أرسل ما لديك بالفعل"));
        text->setText(
            isNew()
                ? l10n::tr("U begint net. Stuur uw eerste stukken zodra u ze hebt; nu hoeft u niets te "
                           "verzinnen.",
                           "You are just starting. Send your first records when you have them; nothing to "
                           "make up now.",
                           "أنت في البداية. أرسل سجلاتك الأولى عندما تتوفر لديك؛ لا شيء لتختلقه الآن.")
                : l10n::tr("Geen vorige boekhouder? Stuur een bankafschrift, eerdere facturen of een "
                           "verkoopexport die u al hebt. Niets overtypen.",
                           "No previous accountant? Send a bank statement, earlier invoices or a sales "
                           "export you already have. No retyping.",
                           "لا يوجد محاسب سابق؟ أرسل كشف حساب بنكي أو فواتير سابقة أو تصدير مبيعات لديك "
                           "بالفعل. دون إعادة كتابة."));
    } else {
        title->setText(
            l10n::tr("Begin met wat u al hebt", "Start with what you already have", "ابدأ بما لديك بالفعل"));
        text->setText(
            l10n::tr("Stuur uw laatste jaarrekening of concept en btw-aangiftes. U hoeft geen vijf "
                     "jaar facturen opnieuw in te voeren.",
                     "Send your latest annual accounts or draft and VAT returns. No need to re-enter "
                     "five years of invoices.",
                     "أرسل أحدث حساباتك السنوية أو مسودتها وإقرارات الضريبة. لا حاجة لإعادة إدخال "
                     "فواتير خمس سنوات."));
    }
    card->layout()->addWidget(title);
    card->layout()->addWidget(text);
    return card;
}

QWidget* Handover::choices() {
    auto* box = new QWidget(content());
    box->setObjectName(QStringLiteral("pathChoices"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    // Captures by reference, which holds because it is called only within this method. It adds
    // each button to actions_, so both are disabled while an action runs and a second choice
    // cannot follow the first.
    const auto choice = [&](const QString& name, const QString& title, const QString& text) {
        auto* button = new CardButton(QStringLiteral("choice"), name, box);
        QLabel* t = textLabel(button, QStringLiteral("heading"));
        t->setText(title);
        QLabel* s = textLabel(button, QStringLiteral("muted"));
        s->setText(text);
        button->layout()->addWidget(t);
        button->layout()->addWidget(s);
        button->setAccessibleName(title);
        actions_.append(button);
        row->addWidget(button, 1);
        return button;
    };
    auto* prior = choice(QStringLiteral("choosePrior"),
                         l10n::tr("Ik had een boekhouder", "I had an accountant", "كان لدي محاسب"),
                         l10n::tr("Jaarrekening of concept en btw-stukken",
                                  "Annual accounts or draft and VAT documents",
                                  "الحسابات السنوية أو مسودتها ووثائق الضريبة"));
    auto* none = choice(QStringLiteral("chooseNoPrior"),
                        l10n::tr("Ik had geen boekhouder", "I had no accountant", "لم يكن لدي محاسب"),
                        l10n::tr("Begin met uw eigen bestaande stukken",
                                 "Start with your own existing records", "ابدأ بسجلاتك الموجودة"));
    // A previous accountant needs no further question and is stored at once; the other button
    // first asks for the stage.
    connect(prior, &QAbstractButton::clicked, this, [this] { (void)choosePath(kPrior); });
    connect(none, &QAbstractButton::clicked, this, [this] { (void)chooseNoPrior(); });
    return box;
}

// Builds everything the user can send, by path and stage. A new business gets the photo button and
// the sales report; an existing one without an accountant gets its cards; the others get cards,
// extra files and the first-day card.
QWidget* Handover::sendSection() {
    auto* box = new QWidget(content());
    box->setObjectName(QStringLiteral("sendSection"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    QLabel* heading = textLabel(box, QStringLiteral("section"), QStringLiteral("sendHeading"));
    heading->setText(isNew()
                         ? l10n::tr("1 · Stuur uw eerste factuur", "1 · Send your first invoice",
                                    "1 · أرسل فاتورتك الأولى")
                         : l10n::tr("1 · Stuur de stukken", "1 · Send the documents", "1 · أرسل المستندات"));
    v->addWidget(heading);

    // A card that uploads one kind (a click anywhere on it, or its add
    // button): title, hint and the register's guide.
    const auto uploadCard = [&](const QString& name, const QString& title, const QString& hint,
                                const QString& kind, const QString& status, const QString& format,
                                bool guide) {
        auto* card = new CardButton(QStringLiteral("choice"), QStringLiteral("card-") + name, box);
        card->setAccessibleName(title);
        actions_.append(card);
        // Kind, status and format are captured by value: the parameters are references to a
        // caller's temporaries or a loop variable, and the click comes long after those are gone.
        connect(card, &QAbstractButton::clicked, this,
                [this, kind, status, format] { (void)add(kind, status, format); });
        auto* row = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        QLabel* t = textLabel(card, QStringLiteral("heading"));
        t->setText(title);
        texts->addWidget(t);
        if (!hint.isEmpty()) {
            QLabel* h = textLabel(card, QStringLiteral("muted"));
            h->setText(hint);
            texts->addWidget(h);
        }
        row->addLayout(texts, 1);
        // Does the same as the card around it. As a child button it takes its own click, so one
        // click starts one upload. Its spoken name includes the card's title, because "Add a file"
        // alone would be the same on each card.
        auto* addButton = new QToolButton(card);
        addButton->setObjectName(QStringLiteral("add-") + name);
        addButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        addButton->setIcon(icons::icon(QStringLiteral("document"), icons::kBrand, 18));
        addButton->setText(l10n::tr("Bestand toevoegen", "Add a file", "إضافة ملف"));
        addButton->setToolTip(
            plainToolTip(l10n::tr("Bestand toevoegen: ", "Add a file: ", "إضافة ملف: ") + title));
        addButton->setAccessibleName(addButton->toolTip());
        actions_.append(addButton);
        connect(addButton, &QToolButton::clicked, this,
                [this, kind, status, format] { (void)add(kind, status, format); });
        row->addWidget(addButton, 0, Qt::AlignVCenter);
        card->layout()->addLayout(row);
        if (guide) {
            // The guide's own upload button; ignored while another action runs.
            std::function<void()> upload =
                whileAlive(this, [this, kind, status] { (void)add(kind, status); });
            // Not every kind has a guide; a null result simply leaves the card without this
            // button.
            if (QPushButton* where = official_sources::whereToFindButton(card, kind, std::move(upload))) {
                where->setObjectName(QStringLiteral("where-") + name);
                card->layout()->addWidget(where, 0, Qt::AlignLeading);
            }
        }
        v->addWidget(card);
    };

    if (isNew()) {
        auto* photo = primaryButton(box, QStringLiteral("takePhoto"));
        photo->setText(l10n::tr("Maak een foto", "Take a photo", "التقط صورة"));
        // The first invoice is not uploaded as handover evidence: the button opens the chat
        // feature with its camera option. The context is put together from what this page holds,
        // the organisation's id and the demo flag.
        connect(photo, &QPushButton::clicked, this, [this] {
            FeatureContext c;
            c.api = &api_;
            c.organizationId = orgId_;
            c.organization = Json{{"id", orgId_.toStdString()}, {"is_demo", isDemo_}, {"role", "OWNER"}};
            c.owner = true;
            c.demo = isDemo_;
            c.options.insert(QStringLiteral("camera"), true);
            (void)features::open(this, QStringLiteral("chat"), c);
        });
        v->addWidget(photo, 0, Qt::AlignLeading);
        // cardsFor() gives nothing for a new business, so its one card is made here with its own
        // wording. The empty format lets add() ask for a file or a photo.
        uploadCard(
            QStringLiteral("SALES_EXPORT"),
            l10n::tr("Stuur uw eerste verkooprapport", "Send your first sales report",
                     "أرسل تقرير مبيعاتك الأول"),
            l10n::tr("Maak een foto of kies een pdf, afbeelding of csv. We bewaren het bestand; de cijfers "
                     "zijn nog niet gelezen of geboekt.",
                     "Take a photo or choose a PDF, image or CSV. We save the file; its figures have not "
                     "been read or posted.",
                     "التقط صورة أو اختر ملف PDF أو صورة أو CSV. نحفظ الملف؛ لم تُقرأ أرقامه ولم تُرحّل."),
            QStringLiteral("SALES_EXPORT"), QStringLiteral("UNKNOWN"), {}, false);
    } else {
        for (const handover::EvidenceCard& c : handover::cardsFor(path_, stage_))
            uploadCard(c.kind, c.title(), c.hint(), c.kind, c.status, {}, true);
    }

    if (!isNoPrior()) {
        auto* more = new Card(box);
        more->setObjectName(QStringLiteral("extraFiles"));
        auto* toggle = new QToolButton(more);
        toggle->setObjectName(QStringLiteral("extraToggle"));
        toggle->setCheckable(true);
        // Set before the signal is connected below. In the other order, building an open section
        // would emit toggled and call render() in the middle of a build.
        toggle->setChecked(extraOpen_);
        toggle->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // Closed, the mark points along the reading direction, at the text.
        const QString closedMark = l10n::rightToLeft() ? QStringLiteral("◂ ") : QStringLiteral("▸ ");
        toggle->setText((extraOpen_ ? QStringLiteral("▾ ") : closedMark) +
                        l10n::tr("Meer bestanden, als u ze hebt", "More files, if you have them",
                                 "ملفات إضافية، إن وُجدت"));
        toggle->setToolTip(l10n::tr("Een export van uw vorige boekhouder",
                                    "An export from your previous accountant", "تصدير من محاسبك السابق"));
        // extraOpen_ is part of shape(), so render() sees the change and rebuilds the page with
        // the list shown or hidden. The open state is kept in the member because the button itself
        // is replaced.
        connect(toggle, &QToolButton::toggled, this, [this](bool on) {
            extraOpen_ = on;
            render();
        });
        more->layout()->addWidget(toggle, 0, Qt::AlignLeading);
        QLabel* sub = textLabel(more, QStringLiteral("muted"));
        sub->setText(l10n::tr("Een export van uw vorige boekhouder",
                              "An export from your previous accountant", "تصدير من محاسبك السابق"));
        more->layout()->addWidget(sub);
        // The guide and the buttons exist only while the section is open; they are built anew each
        // time.
        if (extraOpen_) {
            more->layout()->addWidget(new OfficialSourceGuide(QStringLiteral("ACCOUNTANT_EXPORT"), {}, more));
            struct Extra {
                QString name;
                QString title;
                QString subtitle;
                QString kind;
                QString format;
            };
            // The name gives the button its object name, by which rebuild() finds the focus again.
            // The audit file has no kind of its own and goes as OTHER, so it appears under the
            // general title in the received list.
            const QList<Extra> extras{
                {QStringLiteral("auditfile"),
                 l10n::tr("Auditfile Financieel (XML)", "Financial Auditfile (XML)",
                          "ملف التدقيق المالي (XML)"),
                 l10n::tr("Digitale export van de administratie", "Digital ledger export", "تصدير دفتر رقمي"),
                 QStringLiteral("OTHER"), QStringLiteral("xml")},
                {QStringLiteral("trialBalance"),
                 l10n::tr("Proef- en saldibalans (CSV)", "Trial balance (CSV)", "ميزان المراجعة (CSV)"),
                 {},
                 QStringLiteral("TRIAL_BALANCE"),
                 QStringLiteral("csv")},
                {QStringLiteral("openItems"),
                 l10n::tr("Openstaande posten (CSV)", "Open items (CSV)", "البنود المفتوحة (CSV)"),
                 {},
                 QStringLiteral("OPEN_ITEMS"),
                 QStringLiteral("csv")},
            };
            for (const Extra& e : extras) {
                auto* b = new QPushButton(more);
                b->setObjectName(QStringLiteral("extra-") + e.name);
                b->setText(e.subtitle.isEmpty() ? e.title : e.title + QStringLiteral("\n") + e.subtitle);
                actions_.append(b);
                // The captures copy out of the entry, since the list ends with this block. The
                // format is always set here, so add() skips the sheet and the dialog lists just
                // that type: *.xml for the audit file, *.csv for the other two.
                connect(b, &QPushButton::clicked, this, [this, kind = e.kind, format = e.format] {
                    (void)add(kind, QStringLiteral("UNKNOWN"), format);
                });
                more->layout()->addWidget(b);
            }
        }
        v->addWidget(more);
    }

    // The note tells what happens to a file on this path. Keep it in step with the buttons above:
    // only the new business's photo leads to a review in the chat, while the other files are just
    // stored.
    QLabel* note = textLabel(box, QStringLiteral("muted"), QStringLiteral("sendNote"));
    if (isNew())
        note->setText(l10n::tr("De factuur gaat eerst naar controle; zonder bevestiging wordt niets geboekt.",
                               "The invoice goes to review first; nothing is posted without confirmation.",
                               "تذهب الفاتورة إلى المراجعة أولاً؛ لا يُرحّل شيء دون تأكيد."));
    else if (isNoPrior())
        note->setText(l10n::tr("Bestanden worden hier bewaard. De cijfers zijn nog niet gelezen of geboekt.",
                               "Files are stored here. Their figures have not yet been read or posted.",
                               "تُحفظ الملفات هنا. لم تُقرأ أرقامها ولم تُرحّل بعد."));
    else
        note->setText(
            l10n::tr("Een label ‘ingediend’ bewijst geen ontvangst. Bestanden worden hier bewaard; de "
                     "cijfers zijn nog niet gelezen of afgestemd.",
                     "A submitted label does not prove receipt. Files are stored here; figures have "
                     "not yet been read or reconciled.",
                     "وسم «مُقدّم» لا يثبت الاستلام. تُحفظ الملفات هنا؛ لم تُقرأ الأرقام ولم تُطابق بعد."));
    v->addWidget(note);
    if (!isNoPrior())
        v->addWidget(cutoverCard());
    return box;
}

// Builds the first-day card and leaves its field, status label and buttons in members, so that
// pickCutoverDate() and refreshState() can reach them without a rebuild.
QWidget* Handover::cutoverCard() {
    auto* card = new Card(content());
    card->setObjectName(QStringLiteral("cutoverCard"));
    QLabel* title = textLabel(card, QStringLiteral("heading"));
    title->setText(l10n::tr("Eerste dag met Kwantel", "First day with Kwantel", "اليوم الأول مع Kwantel"));
    QLabel* text = textLabel(card);
    text->setText(
        l10n::tr("We vragen de vorige boekhouder om de stukken tot en met de dag ervoor. Kies de datum en "
                 "stuur één duidelijk verzoek.",
                 "We ask the previous accountant for records through the day before. Choose the date "
                 "and send one clear request.",
                 "نطلب من المحاسب السابق السجلات حتى اليوم السابق. اختر التاريخ وأرسل طلباً واضحاً "
                 "واحداً."));
    card->layout()->addWidget(title);
    card->layout()->addWidget(text);
    // Filled with editedDate_ before dateChosen is connected, so showing the stored date does not
    // count as a choice and leaves dateTouched_ alone.
    auto* date = new DateField(QStringLiteral("cutoverDate"), card);
    date->setRange(QDate(1900, 1, 1), QDate(2100, 1, 1));
    date->setRequired(true);
    date->setCalendarHelp([] {
        return l10n::tr("Eerste dag met Kwantel", "First day with Kwantel", "اليوم الأول مع Kwantel");
    });
    date->edit()->setAccessibleName(title->text());
    // A stored date that is no day shows as it is (and is refused on Save),
    // never as another date.
    if (const QDate shown = QDate::fromString(editedDate_, Qt::ISODate); shown.isValid())
        date->setDate(shown);
    else
        date->edit()->setText(editedDate_);
    date->setMaximumWidth(260);
    // A date is taken once it reads and the typing is done (Enter, leaving
    // the field, the calendar); the page is not built again for it.
    connect(date, &DateField::dateChosen, this,
            [this](const QDate& d) { pickCutoverDate(d.toString(Qt::ISODate)); });
    cutoverField_ = date;
    card->layout()->addWidget(date, 0, Qt::AlignLeading);
    // Left empty here; render() calls refreshState() after each rebuild, which writes the saved or
    // unsaved text.
    QLabel* status = textLabel(card, QStringLiteral("muted"), QStringLiteral("cutoverStatus"));
    cutoverStatus_ = status;
    card->layout()->addWidget(status);
    auto* row = new QHBoxLayout;
    auto* copy = primaryButton(card, QStringLiteral("saveAndCopy"));
    copy->setText(l10n::tr("Bewaar en kopieer verzoek", "Save and copy request", "احفظ وانسخ الطلب"));
    auto* share = new QPushButton(l10n::tr("Bewaar en deel", "Save and share", "احفظ وشارك"), card);
    share->setObjectName(QStringLiteral("saveAndShare"));
    // Kept apart from actions_, because these two need the right path as well as an idle page.
    saveButtons_ << copy << share;
    connect(copy, &QPushButton::clicked, this, [this] { (void)saveCutoverAndRequest(false); });
    connect(share, &QPushButton::clicked, this, [this] { (void)saveCutoverAndRequest(true); });
    row->addWidget(copy);
    row->addWidget(share);
    row->addStretch(1);
    card->layout()->addLayout(row);
    return card;
}

// Lists the files in the order of items_, as the service gave them, under a bar that
// refreshState() shows while an action runs.
QWidget* Handover::receivedSection() {
    auto* box = new QWidget(content());
    box->setObjectName(QStringLiteral("receivedSection"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    QLabel* heading = textLabel(box, QStringLiteral("section"));
    heading->setText(l10n::tr("2 · Ontvangen bestanden", "2 · Received files", "2 · الملفات المستلمة"));
    v->addWidget(heading);
    auto* bar = kwantel::loadingBar(box, QStringLiteral("busyBar"));
    busyBar_ = bar;
    v->addWidget(bar);
    if (firstLoadDone_ && items_.empty()) {
        QLabel* none = textLabel(box, QStringLiteral("muted"), QStringLiteral("noFiles"));
        none->setText(
            l10n::tr("Nog geen bestanden ontvangen", "No files received yet", "لم تُستلم ملفات بعد"));
        v->addWidget(none);
    }
    // A handover holds a handful of files: one small row each.
    int n = 0;
    // The running number makes each row's name unique for the focus after a rebuild. It is a
    // position, not an identity: if a new file comes in ahead of the others, the focus stays on
    // the same place in the list.
    for (const Json& item : items_) {
        auto* row = new QPushButton(box);
        row->setObjectName(QStringLiteral("received-") + QString::number(n++));
        row->setProperty("role", QStringLiteral("listRow"));
        const QString name = json::text(item, "originalName");
        QString line =
            handover::titleFor(json::text(item, "kind")) + QStringLiteral(" · ") +
            l10n::tr("Ontvangen, niet gecontroleerd", "Received, unverified", "مستلم، غير متحقق منه");
        const QString start = json::text(item, "periodStart");
        // The period needs a start: 2024-01-01 with 2024-12-31 shows both with a dash, a start
        // alone shows just that day, and an end alone shows nothing.
        if (!start.isEmpty()) {
            QString period = start;
            const QString end = json::text(item, "periodEnd");
            if (!end.isEmpty())
                period += QStringLiteral(" – ") + end;
            line += QLatin1Char('\n') + main::isolateLtrAlways(period);
        }
        auto* layout = new QHBoxLayout(row);
        auto* texts = new QVBoxLayout;
        QLabel* title = textLabel(row, QStringLiteral("rowTitle"), QStringLiteral("fileName"));
        // A long name is cut to two lines so that it cannot stretch the row; the tooltip and the
        // row's accessible name keep it whole.
        title->setText(elideLines(name, title->font(), 520, 2));
        title->setToolTip(plainToolTip(name));
        // The labels lie on top of the row button and would otherwise receive the mouse
        // themselves; this lets hover and click through to the row.
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        alignLeading(title);
        QLabel* sub = textLabel(row, QStringLiteral("muted"));
        sub->setText(line);
        sub->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(title);
        texts->addWidget(sub);
        layout->addLayout(texts, 1);
        auto* open = new QToolButton(row);
        open->setObjectName(QStringLiteral("open"));
        open->setIcon(icons::icon(QStringLiteral("download"), palette().color(QPalette::Text), 20));
        open->setToolTip(l10n::tr("Openen of bewaren", "Open or save", "فتح أو حفظ"));
        open->setAccessibleName(open->toolTip());
        layout->addWidget(open);
        row->setMinimumHeight(56);
        row->setAccessibleName(name);
        // Both buttons are disabled during an action, so a second file cannot be fetched while the
        // first is on its way.
        actions_ << row << open;
        // The entry is copied into the handler: the loop variable refers into items_, which the
        // next load replaces.
        connect(row, &QPushButton::clicked, this, [this, item] { (void)openSaved(item); });
        connect(open, &QToolButton::clicked, this, [this, item] { (void)openSaved(item); });
        v->addWidget(row);
    }
    return box;
}

} // namespace kwantel
