/*
 * Takes one file or photo from the platform's picker, reads it within a size limit, uploads it as
 * evidence of one kind and tells the outcome. addEvidence() drives this: pickLimit() derives the
 * limit from file name and kind, readPicked() turns the picked path into bytes, and the upload
 * sends them with a cleaned file name. The remaining helpers work on kind codes, and
 * receivedCount() goes through uploadKind() so that counting follows the same mapping as
 * uploading. No state is kept between calls.
 */
#include "documents/evidence_upload.h"

#include "core/action.h"
#include "core/api.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/navigation.h"

#include <QFile>
#include <QPointer>

namespace kwantel {

namespace home_tiles {

QString evidenceTitle(const QString& code) {
    if (code == QLatin1String("TAX_LETTER"))
        return l10n::tr("Brieven van de Belastingdienst", "Belastingdienst letters", "رسائل Belastingdienst");
    if (code == QLatin1String("VAT_RETURN"))
        return l10n::tr("Eerdere btw-aangiftes", "Previous VAT returns", "إقرارات الضريبة السابقة");
    if (code == QLatin1String("VAT_RECEIPT"))
        return l10n::tr("Ontvangstbevestigingen btw", "VAT receipts", "إيصالات ضريبة القيمة المضافة");
    if (code == QLatin1String("PAYROLL_RETURN"))
        return l10n::tr("Loonaangiftes", "Payroll returns", "إقرارات الرواتب");
    if (code == QLatin1String("BANK_STATEMENT"))
        return l10n::tr("Bankafschriften", "Bank statements", "كشوف الحساب البنكية");
    if (code == QLatin1String("ACCOUNTANT_EXPORT"))
        return l10n::tr("Van uw vorige boekhouder", "From your previous accountant", "من محاسبك السابق");
    if (code == QLatin1String("KVK_EXTRACT"))
        return l10n::tr("KVK-uittreksel", "KVK extract", "مستخرج KVK");
    return l10n::tr("Overige papieren", "Other paperwork", "أوراق أخرى");
}

Task<> addEvidence(QWidget* context, Api& api, QString orgId, QString kind, std::function<void()> reload,
                   bool camera) {
    // Where the outcome is told, taken before anything else. The upload
    // goes on without the screen once it started (so this coroutine is bound
    // to nothing); the picker's answer counts only while the screen is there.
    QPointer<QWidget> host(context);
    const Guard alive(context);
    try {
        platform::PickedFile picked;
        QString fileName;
        if (camera) {
            auto photo = co_await platform::registry().imagePicker().pickImage(
                platform::ImagePicker::Source::gallery, 2200, 85);
            if (!photo || !alive.ok())
                co_return;
            picked = *photo;
            // The photo's name is made from its kind, so TAX_LETTER gives "tax_letter.jpg". With
            // that ending it takes the larger, non-CSV limit below, whatever the kind.
            fileName = kind.toLower() + QStringLiteral(".jpg");
        } else {
            QStringList patterns{QStringLiteral("*.pdf"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                                 QStringLiteral("*.png")};
            // This decides just what the dialog offers. Whether a CSV counts as one for the size
            // limit is asked of main::allowsCsvEvidence() after the pick.
            if (kind == QLatin1String("SALES_EXPORT") || kind == QLatin1String("BANK_STATEMENT"))
                patterns << QStringLiteral("*.csv");
            const QStringList filters{l10n::tr("Documenten", "Documents", "المستندات") +
                                      QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                                      QLatin1Char(')')};
            auto file = co_await platform::registry().filePicker().pickFile(
                l10n::tr("Kies een bestand", "Choose a file", "اختر ملفاً"), filters);
            if (!file || !alive.ok())
                co_return;
            picked = *file;
            fileName = picked.name;
        }
        // `csv` chooses the wording of the "too large" error, while the limit comes from
        // pickLimit(). Both use the same test; if they differed, the message would name the wrong
        // size.
        const bool csv = main::allowsCsvEvidence(kind) && fileName.toLower().endsWith(QLatin1String(".csv"));
        const QByteArray bytes = documents::readPicked(picked, documents::pickLimit(fileName, kind), csv);
        const Json answer = co_await api.uploadHandoverEvidence(orgId, bytes, main::safeFileName(fileName),
                                                                kind, QStringLiteral("UNKNOWN"));
        if (host)
            say(host,
                json::flag(answer, "duplicate")
                    ? l10n::tr("Dit bestand was al ontvangen", "This file was already received",
                               "تم استلام هذا الملف من قبل")
                    : l10n::tr("Ontvangen. Wij verwerken het voor u.",
                               "Received. We will process it for you.", "تم الاستلام. سنعالجه من أجلك."));
        // Runs after a successful upload even when `host` is gone, so the callback must itself
        // cope with a closed screen.
        if (reload)
            reload();
    } catch (const Abandoned&) {
        // The screen went while the picker showed: nothing is sent.
    } catch (const std::exception& e) {
        if (host)
            say(host, printedError(e));
    }
}

} // namespace home_tiles

namespace documents {

QStringList documentKinds() {
    return {QStringLiteral("TAX_LETTER"),     QStringLiteral("VAT_RETURN"),
            QStringLiteral("VAT_RECEIPT"),    QStringLiteral("PAYROLL_RETURN"),
            QStringLiteral("BANK_STATEMENT"), QStringLiteral("ACCOUNTANT_EXPORT"),
            QStringLiteral("KVK_EXTRACT"),    QStringLiteral("OTHER")};
}

QString uploadKind(const QString& code) {
    // Files from a previous accountant are stored as OTHER. Both page kinds therefore show the
    // same number: three received items of kind OTHER count as 3 under ACCOUNTANT_EXPORT and 3
    // under OTHER.
    return code == QLatin1String("ACCOUNTANT_EXPORT") ? QStringLiteral("OTHER") : code;
}

int receivedCount(const Json& items, const QString& code) {
    const QString kind = uploadKind(code);
    int n = 0;
    // An answer that is not a list counts as nothing received rather than as an error.
    if (!items.is_array())
        return 0;
    for (const Json& item : items)
        if (json::text(item, "kind") == kind)
            ++n;
    return n;
}

qint64 pickLimit(const QString& fileName, const QString& kind) {
    return main::allowsCsvEvidence(kind) && fileName.toLower().endsWith(QLatin1String(".csv"))
               ? main::kMaxCsvEvidenceBytes
               : main::kMaxEvidenceBytes;
}

QByteArray readPicked(const platform::PickedFile& file, qint64 limit, bool csv) {
    const auto tooLarge = [csv] {
        return csv ? Failure(l10n::tr("CSV is groter dan 2 MB", "CSV exceeds 2 MB", "ملف CSV أكبر من 2 MB"))
                   : Failure(l10n::tr("Bestand is groter dan 10 MB", "File exceeds 10 MB",
                                      "الملف أكبر من 10 MB"));
    };
    // The size the picker reported allows a refusal before the file is opened. The opened file is
    // asked again below, because the picker's number may differ from what is on disk by then.
    if (file.size > limit)
        throw tooLarge();
    QFile f(file.path);
    if (!f.open(QIODevice::ReadOnly))
        throw Failure(
            l10n::tr("Bestand kan niet worden gelezen", "Could not read the file", "تعذرت قراءة الملف"));
    if (f.size() > limit)
        throw tooLarge();
    // One byte past the limit tells a file that grew meanwhile.
    QByteArray bytes = f.read(limit + 1);
    if (bytes.size() > limit)
        throw tooLarge();
    return bytes;
}

} // namespace documents
} // namespace kwantel
