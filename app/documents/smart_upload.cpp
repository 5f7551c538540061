/*
 * Lets the user pick files, sends them to the service one after another and shows the newest
 * outcomes as cards. A click runs addAnything, which opens the picker and starts uploadEach under
 * the action helper; that calls smartUpload per file and puts the answer, or a record with an
 * "error" key, at the front of results_. renderResults then rebuilds the cards, with placeText
 * giving the headline and detailText the line below. Both texts are made from the stored JSON at
 * each render, so a language change can redo them.
 */
#include "documents/smart_upload.h"

#include "core/action.h"
#include "core/api.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/money.h"
#include "core/navigation.h"
#include "core/widgets.h"
#include "documents/evidence_upload.h"
#include "documents/shared.h"
#include "platform/platform.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kwantel {

namespace smart_upload {

namespace {
// Asks only whether the key is there, whatever its value, so a key holding null also counts.
bool has(const Json& j, const char* key) {
    return j.is_object() && j.contains(key);
}
} // namespace

// The branches are tried from top to bottom and the first match wins, so their order is part of
// the rule: an error beats any route, and a wageList or partners key beats the BANK and INVOICE
// routes. An answer that matches none ends at the "Filed under" line.
QString placeText(const Json& r) {
    if (has(r, "error"))
        return json::display(json::member(r, "error"));
    const QString route = json::text(r, "route");
    const QString count = json::display(json::member(r, "count"));
    // The form follows the number; a count that is no whole number is shown
    // as given, with the words for many.
    const qint64 n = json::integer(r, "count", 0);
    // Has to stand before the plain ZIP branch, which takes a ZIP in every other state and would
    // report the files as already sorted.
    if (route == QLatin1String("ZIP") && json::text(r, "state") == QLatin1String("PROCESSING"))
        return l10n::plural(
            n, count,
            {"Zip met %1 bestand: de app sorteert het op de achtergrond. Kijk straks in Mijn boeken.",
             "Zip met %1 bestanden: de app sorteert ze op de achtergrond. Kijk straks in Mijn boeken."},
            {"ZIP with %1 file: the app is sorting it in the background. Check My books shortly.",
             "ZIP with %1 files: the app is sorting them in the background. Check My books shortly."},
            {"ملف ZIP يحتوي ملفًا واحدًا: يفرزه التطبيق في الخلفية. راجع دفاتري بعد قليل.",
             "ملف ZIP يحتوي ملفين: يفرزهما التطبيق في الخلفية. راجع دفاتري بعد قليل.",
             "ملف ZIP يحتوي %1 ملفات: يفرزها التطبيق في الخلفية. راجع دفاتري بعد قليل.",
             "ملف ZIP يحتوي %1 ملفًا: يفرزها التطبيق في الخلفية. راجع دفاتري بعد قليل.",
             "ملف ZIP يحتوي %1 ملف: يفرزها التطبيق في الخلفية. راجع دفاتري بعد قليل."});
    if (route == QLatin1String("ZIP")) {
        // The number of files comes from count, while the unsupported ones are counted from
        // results. With a count of 5 and two UNSUPPORTED entries the English text reads "5 files
        // from the ZIP sorted, 2 not supported."; with none unsupported the second half is left
        // out.
        int unsupported = 0;
        for (const Json& inner : json::list(r, "results"))
            if (json::text(inner, "route") == QLatin1String("UNSUPPORTED"))
                ++unsupported;
        QString out = l10n::plural(
            n, count, {"%1 bestand uit de zip gesorteerd", "%1 bestanden uit de zip gesorteerd"},
            {"%1 file from the ZIP sorted", "%1 files from the ZIP sorted"},
            {"تم فرز ملف واحد من ملف ZIP", "تم فرز ملفين من ملف ZIP", "تم فرز %1 ملفات من ملف ZIP",
             "تم فرز %1 ملفًا من ملف ZIP", "تم فرز %1 ملف من ملف ZIP"});
        if (unsupported > 0)
            out += l10n::tr(", %1 niet ondersteund", ", %1 not supported", "، %1 غير مدعوم").arg(unsupported);
        return out + QLatin1Char('.');
    }
    if (route == QLatin1String("WAGES")) {
        const QString people = json::display(json::member(r, "people"));
        const QString months = json::display(json::member(r, "months"));
        // People and months each get their own plural form before they go into the sentence: 1 and
        // 3 give "Wage list: 1 person in 3 months." Both go in through one arg call, so a percent
        // sign in the first text is not taken as a place for the second.
        return l10n::tr("Loonlijst: %1 in %2. Bevestig die in Mijn boeken › Vragen.",
                        "Wage list: %1 in %2. Confirm it in My books › Questions.",
                        "كشف الأجور: %1 في %2. أكّده في دفاتري › الأسئلة.")
            .arg(l10n::plural(json::integer(r, "people", 0), people, {"%1 persoon", "%1 personen"},
                              {"%1 person", "%1 people"},
                              {"شخص واحد", "شخصان", "%1 أشخاص", "%1 شخصًا", "%1 شخص"}),
                 l10n::plural(json::integer(r, "months", 0), months, {"%1 maand", "%1 maanden"},
                              {"%1 month", "%1 months"},
                              {"شهر واحد", "شهرين", "%1 أشهر", "%1 شهرًا", "%1 شهر"}));
    }
    if (has(r, "wageList"))
        return l10n::tr("Loonstroken gelezen: bevestig ze in Mijn boeken › Vragen.",
                        "Payslips read: confirm them in My books › Questions.",
                        "تمت قراءة قسائم الرواتب: أكّدها في دفاتري › الأسئلة.");
    if (has(r, "partners"))
        return l10n::tr("KVK-uittreksel: de vennoten staan klaar in Mijn boeken › Vragen.",
                        "KVK extract: the partners are ready in My books › Questions.",
                        "مستخرج KVK: الشركاء جاهزون في دفاتري › الأسئلة.");
    if (route == QLatin1String("BANK"))
        return l10n::plural(
            json::integer(r, "newCount", 0), json::display(json::member(r, "newCount")),
            {"Bankafschrift: %1 nieuwe regel gelezen.", "Bankafschrift: %1 nieuwe regels gelezen."},
            {"Bank statement: %1 new entry read.", "Bank statement: %1 new entries read."},
            {"كشف حساب بنكي: تمت قراءة قيد جديد واحد.", "كشف حساب بنكي: تمت قراءة قيدين جديدين.",
             "كشف حساب بنكي: تمت قراءة %1 قيود جديدة.", "كشف حساب بنكي: تمت قراءة %1 قيدًا جديدًا.",
             "كشف حساب بنكي: تمت قراءة %1 قيد جديد."});
    if (route == QLatin1String("INVOICE"))
        return l10n::tr("Inkoopfactuur: klaar om te controleren en te boeken.",
                        "Purchase invoice: ready to check and book.",
                        "فاتورة شراء: جاهزة للمراجعة والتسجيل.");
    // When this is missing, no object or in another state than PROPOSED, the answer falls through
    // to the line for filed evidence.
    const Json& sales = json::member(r, "salesStatement");
    if (sales.is_object() && json::text(sales, "state") == QLatin1String("PROPOSED"))
        return l10n::tr("Omzet gelezen: klaar om te boeken in Documenten.",
                        "Sales read: ready to book in Documents.",
                        "تمت قراءة المبيعات: جاهزة للتسجيل في المستندات.");
    const QString kind = json::text(r, "evidenceKind");
    const QString place = kind == QLatin1String("SALES_EXPORT") ? l10n::tr("Omzet", "Sales", "المبيعات")
                                                                : home_tiles::evidenceTitle(kind);
    return l10n::tr("Opgeslagen onder", "Filed under", "حُفظ تحت") + QStringLiteral(": ") + place;
}

// Gives none for a record with an error and no sort, as the error is already the headline, and a
// fixed sentence when sort is missing without an error. Otherwise it joins the known parts; that
// is an empty string when there are none, and renderResults then leaves the line out.
std::optional<QString> detailText(const Json& r) {
    const Json& sort = json::member(r, "sort");
    if (!has(r, "sort")) {
        if (has(r, "error"))
            return std::nullopt;
        return l10n::tr("Niet automatisch herkend; bewaard onder overig.",
                        "Not recognised automatically; kept under other.",
                        "لم يُتعرّف عليه تلقائياً؛ حُفظ تحت أخرى.");
    }
    QStringList parts;
    const auto value = [&sort](const char* key) { return json::display(json::member(sort, key)); };
    if (has(sort, "title"))
        parts << value("title");
    // A period with only one of its ends is left out. In the same way a dueDate is shown only
    // along with an amountDue.
    if (has(sort, "periodStart") && has(sort, "periodEnd"))
        parts << value("periodStart") + QStringLiteral(" – ") + value("periodEnd");
    if (has(sort, "amountDue")) {
        QString due = amounts::euroAsWritten(value("amountDue"));
        if (has(sort, "dueDate"))
            due += QStringLiteral(" · ") + l10n::tr("uiterlijk", "due", "يستحق في") + QLatin1Char(' ') +
                   value("dueDate");
        parts << due;
    }
    // These codes stand in the answer itself, beside sort and not within it. A code without words
    // here is shown as it came.
    for (const Json& code : json::list(r, "filled")) {
        const QString c = json::display(code);
        if (c == QLatin1String("WAGE_TAX_NUMBER"))
            parts << l10n::tr("loonheffingennummer ingevuld", "payroll tax number filled in",
                              "تم ملء رقم ضريبة الرواتب");
        else if (c == QLatin1String("VAT_PERIOD"))
            parts << l10n::tr("btw-periode genoteerd", "VAT period noted", "تم تسجيل فترة الضريبة");
        else
            parts << c;
    }
    return parts.join(QStringLiteral(" · "));
}

} // namespace smart_upload

using namespace smart_upload;

UploadEverything::UploadEverything(Api& api, QString orgId, std::function<void()> onDone, QWidget* parent)
    : QFrame(parent), api_(api), orgId_(std::move(orgId)), onDone_(std::move(onDone)) {
    setObjectName(QStringLiteral("uploadEverything"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(8);
    auto* card = new Card(this);
    card->setObjectName(QStringLiteral("uploadEverythingCard"));
    heading_ = textLabel(card, QStringLiteral("rowTitleStrong"), QStringLiteral("uploadHeading"));
    text_ = textLabel(card, QStringLiteral("muted"), QStringLiteral("uploadText"));
    files_ = primaryButton(card, QStringLiteral("uploadFiles"));
    files_->setIcon(icons::icon(QStringLiteral("folder"), icons::kOnDark, 18));
    connect(files_, &QPushButton::clicked, this, [this] { addAnything(false); });
    progress_ = new QProgressBar(card);
    progress_->setObjectName(QStringLiteral("uploadProgress"));
    // Minimum and maximum both 0 make Qt show a busy bar that moves without a percentage.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(4);
    progress_->hide();
    reading_ = textLabel(card, QStringLiteral("small"), QStringLiteral("uploadReading"));
    reading_->hide();
    card->layout()->addWidget(heading_);
    card->layout()->addWidget(text_);
    card->layout()->addWidget(files_);
    card->layout()->addWidget(progress_);
    card->layout()->addWidget(reading_);
    outer->addWidget(card);
    resultsBox_ = new QVBoxLayout;
    resultsBox_->setSpacing(6);
    outer->addLayout(resultsBox_);
    // Comes last because retext writes to the labels and, through renderResults, to resultsBox_,
    // which all have to exist by then.
    l10n::live(this, [this] { retext(); });
}

void UploadEverything::retext() {
    heading_->setText(l10n::tr("Upload alles", "Upload anything", "ارفع أي شيء"));
    text_->setText(
        l10n::tr("Brief, aangifte, bankafschrift, factuur of bon: de AI herkent het, zet het op de juiste "
                 "plek en vult de gegevens in.",
                 "Letter, return, bank statement, invoice or receipt: the AI recognises it, files it in the "
                 "right place and fills in the details.",
                 "رسالة أو إقرار أو كشف حساب أو فاتورة أو إيصال: يتعرّف عليه الذكاء الاصطناعي ويحفظه في "
                 "المكان الصحيح ويملأ التفاصيل."));
    files_->setText(l10n::tr("Bestanden", "Files", "الملفات"));
    reading_->setText(l10n::tr("De AI leest en sorteert…", "The AI is reading and sorting…",
                               "الذكاء الاصطناعي يقرأ ويفرز…"));
    // The cards hold finished texts, so they are made again to follow the new language. An error
    // caught during the upload keeps the words it was stored with.
    renderResults();
}

// busy_ makes addAnything return at once while an upload runs; the disabled button shows the same
// to the user.
void UploadEverything::setBusy(bool busy) {
    busy_ = busy;
    files_->setEnabled(!busy);
    progress_->setVisible(busy);
    reading_->setVisible(busy);
}

void UploadEverything::renderResults() {
    // takeAt hands over the layout item, but deleting that does not delete the widget in it.
    // Without the first delete the old cards would stay behind as children of this frame.
    while (QLayoutItem* item = resultsBox_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // results_ has the newest record first, so the cap drops the oldest from view; they stay in
    // the list.
    const int shown = std::min(kShownResults, int(results_.size()));
    for (int i = 0; i < shown; ++i) {
        const Json& r = results_[i];
        const bool failed = r.contains("error");
        auto* card = new QFrame(this);
        card->setObjectName(QStringLiteral("uploadResult"));
        card->setProperty("role", "notice");
        card->setProperty("tone", failed ? "red" : "green");
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(12, 8, 12, 8);
        auto* mark = new QLabel(card);
        const QString icon = failed                                               ? QStringLiteral("close")
                             : json::text(r, "route") == QLatin1String("INVOICE") ? QStringLiteral("receipt")
                                                                                  : QStringLiteral("check");
        mark->setPixmap(icons::pixmap(icon, failed ? icons::kError : QColor(0x1E, 0x7A, 0x4F), 20));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* first = textLabel(card, QStringLiteral("rowTitleStrong"), QStringLiteral("uploadResultPlace"));
        first->setText(placeText(r));
        texts->addWidget(first);
        const QString name = json::text(r, "name");
        if (!name.isEmpty()) {
            auto* n = textLabel(card, QStringLiteral("small"), QStringLiteral("uploadResultName"));
            n->setText(name);
            texts->addWidget(n);
        }
        if (const auto detail = detailText(r); detail && !detail->isEmpty()) {
            auto* d = textLabel(card, QStringLiteral("small"), QStringLiteral("uploadResultDetail"));
            d->setText(*detail);
            texts->addWidget(d);
        }
        row->addWidget(mark, 0, Qt::AlignTop);
        row->addLayout(texts, 1);
        resultsBox_->addWidget(card);
    }
}

// Sends one file and gives back the service's answer as an object. A status from 400 up becomes a
// Failure that shows the number, and a body that is no JSON object throws too. Nothing is caught
// here: uploadEach turns what is thrown into a red card.
Task<Json> UploadEverything::smartUpload(Api& api, QString orgId, QString filePath, QString fileName) {
    // Read from disk as it is sent: no size limit here, the service decides.
    const RawResponse r =
        co_await api.sendFile(Api::organizationPath(orgId) + QStringLiteral("/smart-upload"),
                              QStringLiteral("file"), fileName, filePath);
    if (r.status >= 400)
        throw Failure(l10n::tr("Dit bestand kon niet worden opgeslagen (%1).",
                               "This file could not be saved (%1).", "تعذّر حفظ هذا الملف (%1).")
                          .arg(r.status));
    Json decoded = json::parse(answerText(r.body, r.contentType).toUtf8());
    // uploadEach adds the file name under a key, which a list or a plain value could not take.
    if (!decoded.is_object())
        throw JsonFormatError(documents::unexpectedAnswer());
    co_return decoded;
}

// Works through the files in the order picked, one request at a time, and a failed file does not
// stop the rest. Of three files whose second fails, the cards end up as third, second in red,
// first. The card can be destroyed during a request, so its pointer is checked after each wait.
Task<> UploadEverything::uploadEach(QPointer<UploadEverything> card, QList<platform::PickedFile> picked,
                                    QPointer<Api> api, QString orgId, std::function<void()> onDone) {
    for (const platform::PickedFile& file : picked) {
        if (!api)
            co_return; // the client went with the window
        const QString name = main::safeFileName(file.name);
        Json record;
        try {
            // Each file is read from disk only at its turn, as it is sent.
            record = co_await smartUpload(*api, orgId, file.path, name);
            record["name"] = json::utf8(name);
        } catch (const std::exception& e) {
            // Started afresh so that nothing of a half-made record stays beside the error; the
            // error key alone makes the card red.
            record = Json::object();
            record["error"] = json::utf8(printedError(e));
            record["name"] = json::utf8(name);
        }
        if (card) {
            card->results_.prepend(record);
            card->renderResults();
        }
    }
    // Runs once, after the last file, also when files failed or the card has gone, so onDone must
    // not count on the card. If the client goes before a file's turn, the function has already
    // left without calling it.
    if (onDone)
        onDone();
}

// Nothing is sent until the picker has closed. A cancelled pick returns before runAction, so the
// busy state stays off and onDone is not called.
Task<> UploadEverything::addAnything(bool camera) {
    if (busy_)
        co_return;
    const Guard alive(this); // the card may go while a picker shows
    QList<platform::PickedFile> picked;
    try {
        if (camera) {
            auto photo = co_await platform::registry().imagePicker().pickImage(
                platform::ImagePicker::Source::gallery, 2200, 85);
            if (photo) {
                photo->name = QStringLiteral("document.jpg");
                picked << *photo;
            }
        } else {
            const QStringList filters{l10n::tr("Documenten", "Documents", "المستندات") +
                                      QStringLiteral(" (*.pdf *.jpg *.jpeg *.png *.zip *.csv *.rtf *.txt)")};
            picked = co_await platform::registry().filePicker().pickFiles(
                l10n::tr("Kies bestanden", "Choose files", "اختر ملفات"), filters);
        }
    } catch (const Abandoned&) {
        co_return; // the card went while the picker showed
    } catch (const std::exception& e) {
        // Nobody awaits a click: the picker's failure is said here.
        say(this, printedError(e));
        co_return;
    }
    if (picked.isEmpty())
        co_return;
    ActionUi ui;
    ui.busy = [this](bool on) { setBusy(on); };
    // Every picked file is sent, also when the card goes meanwhile (so the
    // upload takes the card and the client as QPointers: it is bound to
    // nothing); the card shows each result while it is there.
    auto body = [card = QPointer<UploadEverything>(this), picked, api = QPointer<Api>(&api_), orgId = orgId_,
                 onDone = onDone_](Guard) { return uploadEach(card, picked, api, orgId, onDone); };
    // The body is a plain lambda, not a coroutine: uploadEach takes its parameters by value into
    // its own frame, so a started upload no longer needs the lambda's captures.
    co_await runAction(this, std::move(ui), std::move(body));
}

} // namespace kwantel
