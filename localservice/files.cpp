/*
 * Decides under which content type an uploaded evidence file is kept, or that it is refused, which
 * an empty type stands for. The kind and the file's extension choose between the XML check, the
 * CSV check and a look at the leading bytes. An upload handler finds its form fields with
 * findPart, checks kind and status against the fixed lists, and then asks evidenceContentType.
 */
#include "files.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace localservice {

namespace {

bool validUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    (void)decoder.decode(bytes);
    return !decoder.hasError();
}

bool allowsCsv(const QString& kind) {
    return kind == u"BANK_STATEMENT" || kind == u"SALES_EXPORT" || kind == u"TRIAL_BALANCE" ||
           kind == u"OPEN_ITEMS";
}

bool allowsXml(const QString& kind) {
    return kind == u"TRIAL_BALANCE" || kind == u"OTHER";
}

bool acceptableCsv(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > kMaxCsvBytes || !validUtf8(bytes))
        return false;
    for (char c : bytes) {
        // Where char is signed, a byte such as 0xC3 in an accented letter would be -61 and fail
        // the test below. As unsigned it is 195 and passes.
        const auto b = static_cast<unsigned char>(c);
        // Only tab, line feed and carriage return are let through among the control characters. A
        // zero byte, as in UTF-16 text, refuses the file.
        if (b < 32 && b != 9 && b != 10 && b != 13)
            return false;
    }
    return true;
}

bool acceptableXml(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > kMaxFileBytes || !validUtf8(bytes))
        return false;
    QString text = QString::fromUtf8(bytes);
    // A byte order mark is not white space to trimmed(), so left in place it would hide the
    // opening "<".
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Matches in any letter case, with or without space after "<!", and anywhere in the text, so a
    // document type inside a comment refuses the file too.
    static const QRegularExpression doctype(QStringLiteral("<!\\s*DOCTYPE\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    return text.trimmed().startsWith(QLatin1Char('<')) && !text.contains(QChar(0)) && !text.contains(doctype);
}

} // namespace

QByteArray sniffBinary(const QByteArray& bytes) {
    // The longest signature below, that of PNG, is 8 bytes.
    if (bytes.size() < 8)
        return {};
    if (bytes.startsWith("%PDF-"))
        return "application/pdf";
    if (bytes.startsWith(QByteArray::fromHex("89504e470d0a1a0a")))
        return "image/png";
    if (bytes.startsWith(QByteArray::fromHex("ffd8ff")))
        return "image/jpeg";
    return {};
}

// Once a text branch is entered its verdict is final, with no fallback to the leading bytes. A
// file that misses both branches, through its kind, extension or size, must be a PDF, PNG or JPEG:
// a TAX_LETTER named "a.csv" is judged by its first bytes alone.
QByteArray evidenceContentType(const QByteArray& bytes, const QString& fileName, const QString& kind) {
    const QString name = fileName.toLower();
    if (allowsXml(kind) && name.endsWith(u".xml") && bytes.size() <= kMaxFileBytes)
        return acceptableXml(bytes) ? "application/xml" : QByteArray();
    if (allowsCsv(kind) && name.endsWith(u".csv") && bytes.size() <= kMaxCsvBytes)
        return acceptableCsv(bytes) ? "text/csv" : QByteArray();
    return sniffBinary(bytes);
}

// The match is exact, including case. A kind added here accepts only the binary types until
// allowsCsv or allowsXml names it as well.
bool isEvidenceKind(const QString& kind) {
    // The documents page's kinds and the handover's (annual accounts, their
    // draft, earlier invoices and payroll records).
    static const QStringList kinds{QStringLiteral("TRIAL_BALANCE"),  QStringLiteral("OPEN_ITEMS"),
                                   QStringLiteral("BANK_STATEMENT"), QStringLiteral("SALES_EXPORT"),
                                   QStringLiteral("TAX_LETTER"),     QStringLiteral("VAT_RETURN"),
                                   QStringLiteral("VAT_RECEIPT"),    QStringLiteral("PAYROLL_RETURN"),
                                   QStringLiteral("LEASE_CONTRACT"), QStringLiteral("ACCOUNTANT_EXPORT"),
                                   QStringLiteral("KVK_EXTRACT"),    QStringLiteral("YEAR_ACCOUNTS"),
                                   QStringLiteral("CONCEPT"),        QStringLiteral("HISTORIC_INVOICES"),
                                   QStringLiteral("PAYROLL"),        QStringLiteral("OTHER")};
    return kinds.contains(kind);
}

bool isEvidenceStatus(const QString& status) {
    return status == u"FINAL" || status == u"DRAFT" || status == u"FILED" || status == u"UNKNOWN";
}

// The pointer leads into the caller's list, so it is valid only while that list lives unchanged.
// Do not pass a temporary.
const httpkit::Part* findPart(const QList<httpkit::Part>& parts, const QByteArray& name) {
    for (const httpkit::Part& p : parts)
        if (p.name == name)
            return &p;
    return nullptr;
}

} // namespace localservice
