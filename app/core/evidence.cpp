// The organisation's store of received files ("evidence"), shared by the
// documents page, the rent deposit check and the handover.
#include "core/api.h"
#include "core/l10n.h"
#include "core/main.h"

namespace kwantel {

namespace {
QString evidencePath(const QString& organizationId) {
    return Api::organizationPath(organizationId) + QStringLiteral("/handover-evidence");
}
} // namespace

// The organisation's id is taken by value, so it lives in the coroutine's frame. The list is all
// or nothing: one entry that is not an object refuses the whole answer, while an empty array is a
// valid result.
Task<Json> Api::handoverEvidence(QString organizationId) {
    const Json answer = co_await request(evidencePath(organizationId));
    const Json& items = json::member(answer, "items");
    if (!items.is_array())
        throw Failure(l10n::tr("Onverwacht antwoord van de dienst", "Unexpected answer from the service",
                               "رد غير متوقع من الخدمة"));
    for (const Json& item : items)
        if (!item.is_object())
            throw Failure(l10n::tr("Onverwacht antwoord van de dienst", "Unexpected answer from the service",
                                   "رد غير متوقع من الخدمة"));
    co_return items;
}

// Every check on the file runs before the request, so a refused file is never sent.
Task<Json> Api::uploadHandoverEvidence(QString organizationId, QByteArray bytes, QString fileName,
                                       QString kind, QString status) {
    // Lower case is for the extension test alone, so "RENT.CSV" counts as CSV; the form sends the
    // name as given. A .csv name whose kind doesn't allow CSV leaves `csv` false, and the file
    // falls to the general checks.
    const QString lower = fileName.toLower();
    const bool csv = main::allowsCsvEvidence(kind) && lower.endsWith(QLatin1String(".csv"));
    const bool xml = main::allowsXmlEvidence(kind) && lower.endsWith(QLatin1String(".xml"));
    // Comes before the general limit so that an oversized CSV gets its own message: one of 3 MB
    // stops here though it is under 10 MB. A file of exactly the limit passes.
    if (csv && bytes.size() > main::kMaxCsvEvidenceBytes)
        throw Failure(l10n::tr("CSV is groter dan 2 MB", "CSV exceeds 2 MB", "ملف CSV أكبر من 2 MB"));
    if (bytes.size() > main::kMaxEvidenceBytes)
        throw Failure(l10n::tr("Bestand is groter dan 10 MB", "File exceeds 10 MB", "الملف أكبر من 10 MB"));
    if (!main::supportedHandoverFile(bytes, fileName, kind))
        throw Failure(l10n::tr("Kies een PDF, afbeelding of ondersteund CSV/XML-bestand",
                               "Choose a PDF, image or supported CSV/XML file",
                               "اختر ملف PDF أو صورة أو ملف CSV/XML مدعوماً"));
    MultipartForm form;
    form.addField(QStringLiteral("kind"), kind);
    form.addField(QStringLiteral("status"), status);
    // The type follows from the two flags; a PDF or an image goes out as application/octet-stream.
    form.addFile(QStringLiteral("file"), fileName, bytes,
                 csv   ? QStringLiteral("text/csv")
                 : xml ? QStringLiteral("application/xml")
                       : QStringLiteral("application/octet-stream"));
    const RawResponse r = co_await sendForm(evidencePath(organizationId), form);
    if (!succeeded(r.status))
        throw Failure(
            l10n::tr("Opslaan mislukt (%1)", "Could not save (%1)", "تعذر الحفظ (%1)").arg(r.status));
    // A success status is not enough: a body such as "[]" parses but is refused, so callers can
    // count on an object.
    Json decoded = json::parse(answerText(r.body, r.contentType).toUtf8());
    if (!decoded.is_object())
        throw json::formatError();
    co_return decoded;
}

Task<Api::Original> Api::handoverOriginal(QString organizationId, QString evidenceId) {
    const RawResponse r = co_await send(QStringLiteral("GET"),
                                        evidencePath(organizationId) + QLatin1Char('/') + segment(evidenceId),
                                        fileHeaders(), {}, main::kMaxEvidenceBytes);
    // The status is tested before the size, so an error answer is reported as a failure to open,
    // however large its body.
    if (!succeeded(r.status))
        throw Failure(l10n::tr("Bestand openen mislukt", "Could not open file", "تعذر فتح الملف"));
    // Either sign is enough: the flag set by the transfer or the size of the body received.
    if (r.tooLarge || r.body.size() > main::kMaxEvidenceBytes)
        throw Failure(l10n::tr("Bestand is groter dan 10 MB", "File exceeds 10 MB", "الملف أكبر من 10 MB"));
    // Drops the parameters after the type: "image/png; charset=binary" gives "image/png".
    QString mime = QString::fromLatin1(r.contentType).section(QLatin1Char(';'), 0, 0).trimmed();
    if (r.contentType.isEmpty())
        mime = QStringLiteral("application/octet-stream");
    co_return Original{r.body, mime};
}

} // namespace kwantel
