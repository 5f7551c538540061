// The archive, sales statements, smart upload and rent deposit candidates of
// the stand-in: generated demo data with small real files.
#include "archive_area.h"
#include "evidence_area.h"
#include "files.h"
#include "router.h"

#include <QCryptographicHash>
#include <QDate>
#include <QtEndian>

namespace localservice {

namespace {

// Builds one PNG chunk: length, four-letter type, data and checksum. The length counts the data
// alone, while the checksum covers the type as well.
QByteArray pngChunk(const char* type, const QByteArray& data) {
    QByteArray chunk;
    // PNG numbers are big-endian. The value is swapped first because its bytes are then copied
    // from memory as they lie: 13 becomes 00 00 00 0D.
    const quint32 length = qToBigEndian(quint32(data.size()));
    chunk.append(reinterpret_cast<const char*>(&length), 4);
    QByteArray typed = QByteArray(type) + data;
    chunk.append(typed);
    // CRC-32 of type and data.
    quint32 crc = 0xFFFFFFFFu;
    for (char c : typed) {
        // The cast matters where char is signed: without it a byte such as 0x89 would widen to
        // 0xFFFFFF89 and spoil the upper bits.
        crc ^= quint8(c);
        // Handles one bit a turn. `0u - (crc & 1u)` is all ones when the lowest bit is set and
        // zero otherwise, so the polynomial is mixed in just for a set bit, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // The checksum starts from all ones and is inverted at the end, as PNG readers expect; leaving
    // out either step makes them reject the chunk.
    const quint32 sum = qToBigEndian(crc ^ 0xFFFFFFFFu);
    chunk.append(reinterpret_cast<const char*>(&sum), 4);
    return chunk;
}

} // namespace

// Draws the picture as raw rows, compresses them and wraps the result in chunks. A 320 x 480
// picture has (320 * 3 + 1) * 480 = 461,280 raw bytes.
QByteArray demoPng(int width, int height, unsigned rgb) {
    QByteArray raw;
    raw.reserve((width * 3 + 1) * height);
    for (int y = 0; y < height; ++y) {
        // Each row opens with its filter byte; 0 means the pixels follow unfiltered. Without it
        // the rows would be read out of step.
        raw.append('\0');
        // With a height of 480 the band covers rows 61 to 107.
        const bool band = y > height / 8 && y < height / 8 + height / 10;
        // Rows are taken in strips of 12 and one strip in three is grey, like lines of text. With
        // a height of 480 the first is rows 180 to 191, the next 216 to 227.
        const bool line = (y / 12) % 3 == 0 && y > height / 3;
        for (int x = 0; x < width; ++x) {
            unsigned c = rgb;
            if (band)
                c = 0x0B5D4B;
            else if (line && x > width / 10 && x < width * 8 / 10)
                c = 0xB8B8B8;
            // The colour is 0xRRGGBB and goes out as red, green, blue: 0x0B5D4B gives 0B 5D 4B.
            raw.append(char((c >> 16) & 0xFF));
            raw.append(char((c >> 8) & 0xFF));
            raw.append(char(c & 0xFF));
        }
    }
    QByteArray ihdr;
    const quint32 w = qToBigEndian(quint32(width));
    const quint32 h = qToBigEndian(quint32(height));
    ihdr.append(reinterpret_cast<const char*>(&w), 4);
    ihdr.append(reinterpret_cast<const char*>(&h), 4);
    // The length is given because the literal holds zero bytes, at which a plain string would end.
    // Together with width and height it makes the 13 bytes of this header; the last three stand
    // for standard compression, standard filtering and no interlacing.
    ihdr.append("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB
    // qCompress gives a zlib stream after four bytes of length.
    const QByteArray zlib = qCompress(raw, 9).mid(4);
    // The order is fixed: signature, header, picture data, end. The end chunk has no data, so its
    // length is 0 and its checksum covers the type alone.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", zlib) +
           pngChunk("IEND", {});
}

// Collects the objects in a list first, where the object at index i gets number i + 1, and then
// writes them out while noting where each begins. The references below are typed-in numbers, so
// adding or moving an object means renumbering them.
QByteArray demoPdf(const QStringList& pageLines) {
    QList<QByteArray> objects;
    const int pages = int(pageLines.size());
    // 1 catalog, 2 pages, 3 font, then per page: page object and contents.
    QByteArray kids;
    // Page i is object 4 + 2i and its contents are 5 + 2i: two pages are objects 4 and 6, with
    // contents in 5 and 7.
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(4 + 2 * i) + " 0 R ";
    objects << "<< /Type /Catalog /Pages 2 0 R >>";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    objects << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    for (int i = 0; i < pages; ++i) {
        // One byte for each character, so that é stays a single character code in the PDF string.
        QByteArray text = pageLines[i].toLatin1();
        // Brackets delimit a PDF string and must be escaped: "a (b)" becomes "a \(b\)". The
        // backslash goes first, or those added for the brackets would be doubled.
        text.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
        // A heading, a coloured bar and a page line. The positions count in points from the bottom
        // left, and the colour set for the bar stays in force for the line after it.
        const QByteArray stream = "BT /F1 22 Tf 72 760 Td (" + text +
                                  ") Tj ET\n0.04 0.36 0.29 rg 72 700 450 6 re f\n"
                                  "BT /F1 12 Tf 72 670 Td (Kwantel demo - page " +
                                  QByteArray::number(i + 1) + " of " + QByteArray::number(pages) +
                                  ") Tj ET\n";
        // 595 x 842 points is an A4 page.
        objects
            << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> "
               "/Contents " +
                   QByteArray::number(5 + 2 * i) + " 0 R >>";
        // /Length must be the exact byte count of the stream, so it is taken from the finished
        // text, its last line break included.
        objects << "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "endstream";
    }
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // Noted before the object is added, so it is the position of its first byte. The first
        // object starts at 9, right after the header line.
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // The position of the table itself, which a reader finds through startxref at the end of the
    // file.
    const qsizetype xref = out.size();
    // The table has one entry more than there are objects, because entry 0 is reserved: a two-page
    // file has 7 objects and 8 entries.
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Entries must be 20 bytes long, hence the padding and the space before the line break: offset
    // 9 becomes "0000000009 00000 n ".
    for (qsizetype o : offsets)
        out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

namespace {

// Ids of this area's records, apart from the service's own counter so that
// the other areas' ids stay as they are.
std::int64_t nextId() {
    // One counter serves all organisations, so a document, statement or movement of one never
    // shares its id with another's. The first id given out is 900000.
    static std::int64_t next = 900000;
    return next++;
}

struct Sample {
    const char* group;
    const char* title;
    // Null leaves the field out of the item.
    const char* subtitle;
    const char* status;
    int amount; // cents; -1 for none
    bool image;
};

// ArchiveArea::data picks from this table modulo 8, so that number has to change along with the
// count of rows.
const Sample kSamples[] = {
    {"PURCHASES", "Makro Amsterdam", "Factuur 2024-118", "BOOKED", 24195, false},
    {"RECEIPTS", "Shell Station Ring", "Bon", "BOOKED", 6840, true},
    {"SALES", "Dagomzet kassa", "Z-rapport", "BOOKED", 128450, false},
    {"OFFICIAL", "Belastingdienst: voorlopige aanslag", "Inkomstenbelasting", "FILED", 52000, false},
    {"PAYROLL", "Loonstrook Sanne de Wit", "Loonstrook", "SIGNED", 245000, false},
    {"OTHER", "Huurcontract bedrijfsruimte", "Contract", "DRAFT", -1, false},
    {"PURCHASES", "Bakkersgroothandel Van Dijk", "Factuur F-7781", "TO_REVIEW", 61250, false},
    {"RECEIPTS", "Albert Heijn to go", "Bon", "TO_REVIEW", 1295, true},
};

// Builds a statement in the form the routes expect. `checks` lists the open problems and must be
// empty for booking; `assumed` makes bookStatement ask for an extra confirmation.
Json statement(std::int64_t id, const char* kind, const char* state, const char* from, const char* to,
               Json checks, Json result, bool assumed = false) {
    return Json{{"id", id},           {"kind", kind},   {"state", state},   {"platform", "Thuisbezorgd"},
                {"periodFrom", from}, {"periodTo", to}, {"checks", checks}, {"vatSplitAssumed", assumed},
                {"result", result}};
}

// Puts received files into the evidence area's store for this organisation, where they appear
// beside the uploaded ones.
void seedEvidence(State& state, std::int64_t orgId) {
    std::vector<StoredFile>& store = state.area<EvidenceArea>().evidence(orgId);
    const auto add = [&](const char* kind, const char* name, const QByteArray& bytes, const char* type) {
        StoredFile f;
        f.bytes = bytes;
        f.contentType = type;
        // The digest is kept as 64 hexadecimal digits.
        f.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        f.storedMs = nowMs();
        f.record = Json{{"id", nextId()},         {"kind", kind},         {"status", "UNKNOWN"},
                        {"originalName", name},   {"mime", type},         {"size", bytes.size()},
                        {"periodStart", nullptr}, {"periodEnd", nullptr}, {"createdAt", isoNow()}};
        store.push_back(std::move(f));
    };
    add("TAX_LETTER", "aanslag-2024.pdf", demoPdf({"Voorlopige aanslag 2024"}), "application/pdf");
    add("TAX_LETTER", "beschikking.pdf", demoPdf({"Beschikking"}), "application/pdf");
    add("VAT_RETURN", "btw-q1-2025.pdf", demoPdf({"Btw-aangifte Q1 2025"}), "application/pdf");
    add("BANK_STATEMENT", "afschrift-maart.pdf", demoPdf({"Rekeningafschrift maart"}), "application/pdf");
    add("OTHER", "oude-grootboekexport.pdf", demoPdf({"Grootboek tot 31-12"}), "application/pdf");
    // Booking a rent deposit requires a file of this kind, so without this one the demo would
    // first need an upload.
    add("LEASE_CONTRACT", "huurcontract: Kerkstraat 12.pdf",
        demoPdf({"Huurovereenkomst Kerkstraat 12", "Artikel 9: waarborgsom EUR 1.500,-"}), "application/pdf");
}

} // namespace

// Returns the organisation's data and generates it at the first call. The reference stays good
// when other organisations are added later, because a std::map does not move its entries.
ArchiveArea::OrgData& ArchiveArea::data(std::int64_t orgId) {
    auto found = orgs_.find(orgId);
    if (found != orgs_.end())
        return found->second;
    // Creates the empty entry, so a later call for the same organisation finds it above and
    // generates nothing twice.
    OrgData& d = orgs_[orgId];
    State& s = state();
    // Documents over 20 months back from this month, every group each month.
    const QDate today = QDate::currentDate();
    // Twenty months of four documents give 80 items, the newest month first.
    for (int m = 0; m < 20; ++m) {
        // Counts back from the first day of the month, which exists in each month; from the 31st
        // the day would have to be shortened.
        const QDate month = QDate(today.year(), today.month(), 1).addMonths(-m);
        for (int k = 0; k < 4; ++k) {
            // Steps of 3 through 8 rows give four different samples a month: month 0 takes rows 0,
            // 3, 6 and 1, month 1 takes rows 1, 4, 7 and 2.
            const Sample& sample = kSamples[(m + k * 3) % 8];
            const std::int64_t id = nextId();
            // The offset lies between 0 and 26, so the date stays inside the month, February
            // included. In month 0 the fourth document gets offset 21, which is the 22nd.
            const QDate date = month.addDays((k * 7 + m) % 27);
            // The item shows its id as text, while the files are keyed by the same id as a number,
            // the form archiveFile looks up.
            Json item{{"id", std::to_string(id)}, {"group", sample.group},
                      {"title", sample.title},    {"date", date.toString(Qt::ISODate).toStdString()},
                      {"status", sample.status},  {"path", "/archive/files/" + std::to_string(id)}};
            if (sample.subtitle)
                item["subtitle"] = sample.subtitle;
            // The month adds 37 cents a step so that repeated samples differ: 24195 two months
            // back becomes 24269.
            if (sample.amount >= 0)
                item["amountCents"] = sample.amount + m * 37;
            const QString label =
                QString::fromUtf8(sample.title) + QStringLiteral(" ") + date.toString(Qt::ISODate);
            if (sample.image) {
                item["mime"] = "image/png";
                item["fileName"] = "bon-" + date.toString(Qt::ISODate).toStdString() + ".png";
                d.files[id] = {demoPng(320, 480, 0xFFFDF6), "image/png"};
            } else {
                item["mime"] = "application/pdf";
                item["fileName"] = "document-" + std::to_string(id) + ".pdf";
                // Payslips and contracts have two pages.
                const bool two = QByteArray(sample.group) == "PAYROLL" || QByteArray(sample.group) == "OTHER";
                d.files[id] = {demoPdf(two ? QStringList{label, label + QStringLiteral(" (vervolg)")}
                                           : QStringList{label}),
                               "application/pdf"};
            }
            d.items.push_back(item);
        }
    }
    // A document of an unusual kind and one without a date.
    {
        const std::int64_t id = nextId();
        d.items.push_back(Json{{"id", std::to_string(id)},
                               {"group", "OTHER"},
                               {"title", "Kassa-export (CSV)"},
                               {"status", "FILED"},
                               {"mime", "text/csv"},
                               {"fileName", "kassa.csv"},
                               {"path", "/archive/files/" + std::to_string(id)}});
        d.files[id] = {"datum;omzet\n2024-03-01;1284.50\n", "text/csv"};
    }

    // The four statements cover the booking paths. This one has no open checks and can be booked
    // as it is; its VAT parts add up, 11900.00 + 940.50 = 12840.50, and so do its channels.
    d.statements.push_back(
        statement(nextId(), "TILL_REPORT", "PROPOSED", "2025-03-01", "2025-03-31", Json::array(),
                  Json{{"brand", "Kassa De Zon"},
                       {"grossTotal", "12840.50"},
                       {"gross9", "11900.00"},
                       {"gross21", "940.50"},
                       {"channels", Json::array({Json{{"channel", "Pin"}, {"total", "10240.50"}},
                                                 Json{{"channel", "Contant"}, {"total", "2600"}}})}}));
    // The payout follows from the other figures: 2150.00 - 301.00 - 63.21 + 42.50 = 1828.29. The
    // final `true` marks the VAT split as assumed, so booking needs "confirmAll9".
    d.statements.push_back(statement(nextId(), "PLATFORM_PAYOUT", "PROPOSED", "2025-04-01", "2025-04-14",
                                     Json::array(),
                                     Json{{"grossTotal", "2150.00"},
                                          {"fees", "301.00"},
                                          {"feesVat", "63.21"},
                                          {"tips", "42.50"},
                                          {"payout", "1828.29"}},
                                     true));
    // 9000.00 + 700.00 is 100.00 short of the total, which fits the first check. This is the one
    // correctStatement accepts.
    d.statements.push_back(statement(nextId(), "TILL_REPORT", "NEEDS_REVIEW", "2025-02-01", "2025-02-28",
                                     Json::array({"VAT_SPLIT_MISMATCH", "CHANNEL_TOTAL_MISMATCH"}),
                                     Json{{"brand", "Kassa De Zon"},
                                          {"grossTotal", "9800.00"},
                                          {"gross9", "9000.00"},
                                          {"gross21", "700.00"}}));
    // PROPOSED but with an open check, so bookStatement refuses it.
    d.statements.push_back(statement(nextId(), "PLATFORM_PAYOUT", "PROPOSED", "2025-01-01", "2025-01-31",
                                     Json::array({"OVERLAPS_DAILY_SALES"}),
                                     Json{{"grossTotal", "1200.00"}, {"payout", "1010.00"}}));

    // The sign of `cents` gives the direction, negative for money paid out. bookDeposit relies on
    // it to tell a payment from a refund.
    const auto movement = [&](std::int64_t cents, bool eligible, const char* who, const char* what,
                              const char* day) {
        return Json{{"id", nextId()},
                    {"status", "OPEN"},
                    {"reviewCode", "LEASE_DEPOSIT_OR_ADVANCE"},
                    {"leaseDepositEligible", eligible},
                    {"amount_cents", cents},
                    {"counterparty", who},
                    {"description", what},
                    {"booking_date", std::string(day) + "T09:12:00"},
                    {"own_iban", "NL91ABNA0417164300"}};
    };
    // EUR 1,500.00 paid out, the same sum as in the seeded lease: the example for
    // RENT_DEPOSIT_PAYMENT.
    d.movements.push_back(
        movement(-150000, true, "Vastgoed Kerkstraat BV", "Waarborgsom Kerkstraat 12", "2025-03-03"));
    // Money coming in, so it can be booked as RENT_DEPOSIT_REFUND and not as a payment.
    d.movements.push_back(
        movement(150000, true, "Vastgoed Molenweg BV", "Terugbetaling borg Molenweg", "2025-02-14"));
    // Rent paid ahead is not eligible, so both deposit categories are refused for it.
    d.movements.push_back(movement(-95000, false, "Verhuurder J. Smit", "Huur april vooruit", "2025-03-28"));
    // Written out by hand because it lacks the eligibility field, which bookDeposit then reads as
    // false.
    d.movements.push_back(Json{{"id", nextId()},
                               {"status", "OPEN"},
                               {"reviewCode", "NONE"},
                               {"amount_cents", -4500},
                               {"counterparty", "Eneco"},
                               {"description", "Energie"},
                               {"booking_date", "2025-03-05"}});
    if (!d.seededEvidence) {
        d.seededEvidence = true;
        seedEvidence(s, orgId);
    }
    return d;
}

namespace {

httpkit::Response archive(Call& call) {
    ArchiveArea::OrgData& d = call.area<ArchiveArea>().data(call.organizationId());
    Json counts = Json::object();
    // Counts while walking the items, so a group without documents is absent from the answer
    // instead of being 0.
    for (const Json& item : d.items) {
        const std::string group = item.value("group", "OTHER");
        counts[group] = counts.value(group, 0) + 1;
    }
    return ok(Json{{"items", d.items}, {"counts", counts}});
}

httpkit::Response archiveFile(Call& call) {
    ArchiveArea::OrgData& d = call.area<ArchiveArea>().data(call.organizationId());
    // Searches this organisation's files alone; the id of another organisation's document gives
    // 404.
    const auto found = d.files.find(call.idParam("fileId"));
    if (found == d.files.end())
        return error(404, "NOT_FOUND");
    return httpkit::Response::bytes(found->second.first, found->second.second);
}

// Null when the id is unknown. The pointer leads into the list itself, so changes through it are
// stored, and it must not be kept across an addition to the list.
Json* findStatement(ArchiveArea::OrgData& d, std::int64_t id) {
    for (Json& s : d.statements)
        if (s.value("id", std::int64_t(0)) == id)
            return &s;
    return nullptr;
}

httpkit::Response statements(Call& call) {
    ArchiveArea::OrgData& d = call.area<ArchiveArea>().data(call.organizationId());
    // A missing parameter gives an empty text, which lets all statements through.
    const std::string state = call.request.query.queryItemValue(QStringLiteral("state")).toStdString();
    Json out = Json::array();
    for (const Json& s : d.statements)
        if (state.empty() || s.value("state", "") == state)
            out.push_back(s);
    return ok(out);
}

httpkit::Response correctStatement(Call& call) {
    // The role is checked before the lookup, so a user without it is refused whether or not the
    // statement exists.
    call.requireRole({"OWNER", "MANAGER", "DATA_ENTRY"});
    Json* s =
        findStatement(call.area<ArchiveArea>().data(call.organizationId()), call.idParam("statementId"));
    if (!s)
        return error(404, "NOT_FOUND");
    if (s->value("state", "") != "NEEDS_REVIEW")
        return error(409, "NOT_IN_REVIEW");
    const Json& body = call.body();
    // Overwrites the fields that were sent and keeps the rest: {"gross9": "9100.00"} changes that
    // one figure and leaves "gross21" alone.
    for (const auto& [key, value] : body.items())
        (*s)["result"][key] = value;
    // Examined again: the corrected figures pass.
    (*s)["state"] = "PROPOSED";
    (*s)["checks"] = Json::array();
    return ok(*s);
}

httpkit::Response bookStatement(Call& call) {
    call.requireRole({"OWNER", "MANAGER"});
    Json* s =
        findStatement(call.area<ArchiveArea>().data(call.organizationId()), call.idParam("statementId"));
    if (!s)
        return error(404, "NOT_FOUND");
    // Needs the right state and no open checks. A statement that was booked before is POSTED, so a
    // second attempt ends here as well.
    if (s->value("state", "") != "PROPOSED" || !s->value("checks", Json::array()).empty())
        return error(409, "NOT_BOOKABLE");
    // The split was assumed and not read from the report, so the user has to confirm it
    // explicitly.
    if (s->value("vatSplitAssumed", false) && !call.flag("confirmAll9"))
        return error(422, "CONFIRM_ALL_9_REQUIRED");
    (*s)["state"] = "POSTED";
    return ok(Json{{"id", s->at("id")}, {"state", "POSTED"}});
}

// Chooses a canned answer from the file name; of the contents just the size counts. The tests run
// from top to bottom and the first match wins, so their order is part of the behaviour:
// "loon-factuur.pdf" is WAGES, not INVOICE.
httpkit::Response smartUpload(Call& call) {
    call.requireRole({"OWNER", "MANAGER", "DATA_ENTRY"});
    // The parts are kept here: the file points into them.
    const QList<httpkit::Part> parts = call.request.parts();
    const httpkit::Part* file = findPart(parts, "file");
    if (!file || file->body.isEmpty())
        return error(400, "FILE_REQUIRED");
    if (file->body.size() > kMaxFileBytes)
        return error(413, "FILE_TOO_LARGE");
    // Lower case, so the tests below work for "Factuur.PDF" too.
    const QString name = QString::fromUtf8(file->fileName).toLower();
    if (name.contains(QLatin1String("kapot")))
        return error(422, "UNREADABLE");
    // An archive above 200000 bytes is reported as still being processed, with a count alone; one
    // of up to that size gets its results at once.
    if (name.endsWith(QLatin1String(".zip")))
        return ok(file->body.size() > 200000
                      ? Json{{"route", "ZIP"}, {"state", "PROCESSING"}, {"count", 14}}
                      : Json{{"route", "ZIP"},
                             {"count", 3},
                             {"results", Json::array({Json{{"route", "INVOICE"}}, Json{{"route", "BANK"}},
                                                      Json{{"route", "UNSUPPORTED"}}})}});
    if (name.contains(QLatin1String("loon")))
        return ok(
            Json{{"route", "WAGES"},
                 {"people", 3},
                 {"months", 2},
                 {"filled", Json::array({"WAGE_TAX_NUMBER"})},
                 {"sort",
                  Json{{"title", "Loonlijst"}, {"periodStart", "2025-01-01"}, {"periodEnd", "2025-02-28"}}}});
    if (name.contains(QLatin1String("kvk")))
        return ok(Json{{"route", "OTHER"}, {"partners", Json::array()}, {"evidenceKind", "KVK_EXTRACT"}});
    // Stands before the sales test, so "kassa.csv" is taken for a bank file while "kassa.pdf"
    // reaches the sales branch.
    if (name.endsWith(QLatin1String(".csv")) || name.contains(QLatin1String("bank")))
        return ok(Json{{"route", "BANK"}, {"newCount", 23}, {"evidenceKind", "BANK_STATEMENT"}});
    if (name.contains(QLatin1String("kassa")) || name.contains(QLatin1String("omzet"))) {
        // The one branch that stores something: the new statement joins the organisation's list,
        // where it can be listed and booked like the seeded ones.
        ArchiveArea::OrgData& d = call.area<ArchiveArea>().data(call.organizationId());
        Json s = statement(nextId(), "TILL_REPORT", "PROPOSED", "2025-04-01", "2025-04-30", Json::array(),
                           Json{{"brand", "Kassa De Zon"}, {"grossTotal", "8450.00"}, {"gross9", "8450.00"}});
        d.statements.push_back(s);
        return ok(Json{{"route", "SALES"}, {"salesStatement", s}, {"evidenceKind", "SALES_EXPORT"}});
    }
    if (name.contains(QLatin1String("factuur")) || name.contains(QLatin1String("invoice")))
        return ok(
            Json{{"route", "INVOICE"}, {"sort", Json{{"title", "Inkoopfactuur"}, {"amountDue", "121.00"}}}});
    if (name.contains(QLatin1String("aanslag")) || name.contains(QLatin1String("belasting")))
        return ok(Json{{"route", "EVIDENCE"},
                       {"evidenceKind", "TAX_LETTER"},
                       {"filled", Json::array({"VAT_PERIOD"})},
                       {"sort", Json{{"title", "Voorlopige aanslag"},
                                     {"periodStart", "2025-01-01"},
                                     {"periodEnd", "2025-12-31"},
                                     {"amountDue", "520.00"},
                                     {"dueDate", "2025-06-30"}}}});
    // A name that matches nothing is still accepted, as evidence of kind OTHER.
    return ok(Json{{"route", "EVIDENCE"}, {"evidenceKind", "OTHER"}});
}

} // namespace

httpkit::Response ArchiveArea::depositMovements(Call& call) {
    ArchiveArea::OrgData& d = call.area<ArchiveArea>().data(call.organizationId());
    // Without a status, movements in any state are returned, booked ones included.
    const QString status = call.request.query.queryItemValue(QStringLiteral("status"));
    Json out = Json::array();
    for (const Json& m : d.movements)
        if (status.isEmpty() || m.value("status", "") == status.toStdString())
            out.push_back(m);
    return ok(out);
}

// An empty result tells the caller that the transaction is not one of these movements; a response,
// even an error, is the final answer.
std::optional<httpkit::Response> ArchiveArea::bookDeposit(Call& call) {
    bool number = false;
    // An id that is not a number cannot belong to a movement, so it goes back to the caller
    // instead of becoming an error.
    const std::int64_t id = call.param("transactionId").toLongLong(&number);
    if (!number)
        return std::nullopt;
    const std::int64_t orgId = call.organizationId();
    ArchiveArea::OrgData& d = call.area<ArchiveArea>().data(orgId);
    Json* found = nullptr;
    for (Json& m : d.movements)
        if (m.value("id", std::int64_t(0)) == id)
            found = &m;
    if (!found)
        return std::nullopt;
    // Comes after the search on purpose of order: a transaction that is not in this list returns
    // to the caller without being judged by this role rule.
    call.requireRole({"OWNER"});
    // A movement that was booked before is treated as gone.
    if (found->value("status", "") != "OPEN")
        return error(404, "NOT_FOUND");
    const std::string category = call.text("category");
    // The deposit rules hold for these two categories; with another category the movement goes
    // straight to BOOKED.
    if (category == "RENT_DEPOSIT_PAYMENT" || category == "RENT_DEPOSIT_REFUND") {
        // Needs both an eligible movement and the user's confirmation that the deposit is
        // refundable.
        if (!found->value("leaseDepositEligible", false) || !call.flag("confirmRefundableDeposit"))
            return error(422, "DEPOSIT_NOT_CONFIRMED");
        const std::string lease = call.text("leaseEvidenceId");
        bool known = false;
        // The lease must be among this organisation's own evidence and be filed as a lease
        // contract. The request sends its id as text, so the stored number is turned into text for
        // the comparison.
        for (const StoredFile& f : call.area<EvidenceArea>().evidence(orgId))
            if (std::to_string(f.record.value("id", std::int64_t(0))) == lease &&
                f.record.value("kind", "") == "LEASE_CONTRACT")
                known = true;
        if (!known)
            return error(422, "LEASE_REQUIRED");
        // Money in is a refund, money out a payment, and the category has to agree: -150000 as
        // RENT_DEPOSIT_REFUND gives WRONG_DIRECTION.
        const bool refund = found->value("amount_cents", std::int64_t(0)) > 0;
        if ((category == "RENT_DEPOSIT_REFUND") != refund)
            return error(422, "WRONG_DIRECTION");
    }
    (*found)["status"] = "BOOKED";
    return ok(Json{{"id", id}, {"status", "BOOKED"}});
}

// The two deposit functions are not registered here, since the bank area calls them from its own
// routes. The names in braces must match those the handlers ask for.
void ArchiveArea::addRoutes(Router& router) {
    router.get("/organizations/{orgId}/archive", archive);
    router.get("/organizations/{orgId}/archive/files/{fileId}", archiveFile);
    router.get("/organizations/{orgId}/sales-statements", statements);
    router.post("/organizations/{orgId}/sales-statements/{statementId}/correct", correctStatement);
    router.post("/organizations/{orgId}/sales-statements/{statementId}/book", bookStatement);
    router.post("/organizations/{orgId}/smart-upload", smartUpload);
}

} // namespace localservice
