// The download of all records and original documents as one ZIP file. The
// archive is written here without compression (stored entries), which every
// unzip program reads.
#include "documents_area.h"
#include "evidence_area.h"
#include "export_area.h"
#include "router.h"

#include <QDataStream>
#include <QRegularExpression>

#include <QDate>
#include <array>

namespace localservice {

namespace {

// The CRC-32 that ZIP requires, taken a byte at a time through a table that is built on the first
// call. Empty data gives 0, since the start value and the final XOR cancel out.
quint32 crc32(const QByteArray& data) {
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            // One step for each bit of the index. For i = 128, seven shifts bring c down to 1, and
            // the eighth step then yields 0xEDB88320 itself.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data)
        crc = table[(crc ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Builds the archive in memory: add() once per file, then finish() once. Each add() writes a local
// header and the data and remembers an Entry; finish() repeats those entries as the central
// directory, which is where unzip programs look files up. A second finish() would append a second
// directory.
class ZipWriter {
  public:
    void add(const QByteArray& name, const QByteArray& data) {
        const quint32 crc = crc32(data);
        // Taken before anything is written, because the directory must point at the start of the
        // local header. The header is 30 bytes long, so after a first file with a 10-byte name and
        // 100 bytes of data the next offset is 140.
        const quint32 offset = quint32(out_.size());
        QDataStream s(&out_, QIODevice::Append);
        s.setByteOrder(QDataStream::LittleEndian);
        // QDataStream writes as many bytes as the type has, so the casts fix the layout of the
        // header. The size appears twice because stored data is as long packed as unpacked. Flag
        // 0x0800 marks the name as UTF-8, and 0x21 is the earliest ZIP date, 1 January 1980.
        s << quint32(0x04034b50) << quint16(20) << quint16(0x0800) << quint16(0) << quint16(0)
          << quint16(0x21) << crc << quint32(data.size()) << quint32(data.size()) << quint16(name.size())
          << quint16(0);
        // Written raw, since the << operator would put a length in front of the bytes.
        s.writeRawData(name.constData(), int(name.size()));
        s.writeRawData(data.constData(), int(data.size()));
        entries_.push_back({name, crc, quint32(data.size()), offset});
    }

    QByteArray finish() {
        const quint32 start = quint32(out_.size());
        QDataStream s(&out_, QIODevice::Append);
        s.setByteOrder(QDataStream::LittleEndian);
        for (const Entry& e : entries_) {
            s << quint32(0x02014b50) << quint16(20) << quint16(20) << quint16(0x0800) << quint16(0)
              << quint16(0) << quint16(0x21) << e.crc << e.size << e.size << quint16(e.name.size())
              << quint16(0) << quint16(0) << quint16(0) << quint16(0) << quint32(0) << e.offset;
            s.writeRawData(e.name.constData(), int(e.name.size()));
        }
        // Measured before the end record is written, as that record does not count towards the
        // directory's size.
        const quint32 size = quint32(out_.size()) - start;
        s << quint32(0x06054b50) << quint16(0) << quint16(0) << quint16(entries_.size())
          << quint16(entries_.size()) << size << start << quint16(0);
        return out_;
    }

  private:
    // What the directory needs to know of a file once its data has been written.
    struct Entry {
        QByteArray name;
        quint32 crc;
        quint32 size;
        quint32 offset;
    };
    QByteArray out_;
    std::vector<Entry> entries_;
};

// A file name inside the archive: no folders, no leading dots.
QByteArray entryName(const std::string& folder, const Json& id, const std::string& name) {
    QString clean = fromStd(name);
    clean.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]")), QStringLiteral("_"));
    // Runs after the replacement, so "../a.pdf" has become ".._a.pdf" and ends up as "_a.pdf".
    while (clean.startsWith(QLatin1Char('.')))
        clean.remove(0, 1);
    if (clean.isEmpty())
        clean = QStringLiteral("document");
    // The id keeps two files of the same name in one folder apart, as in "documents/12-scan.pdf"
    // and "documents/15-scan.pdf".
    return (fromStd(folder) + QLatin1Char('/') + QString::number(id.get<qint64>()) + QLatin1Char('-') + clean)
        .toUtf8();
}

// Quotes the field always, so a semicolon in a file name does not start a new column. Inner quotes
// are doubled: a "b" becomes "a ""b""".
QByteArray csvField(const std::string& text) {
    QByteArray f = QByteArray::fromStdString(text);
    f.replace('"', "\"\"");
    return '"' + f + '"';
}

// Adds the files and their index lines in the same loops, so index.csv lists exactly the documents
// and evidence in the archive. It can only be added once both loops are done.
httpkit::Response exportZip(Call& call) {
    const Json& org = call.organization();
    const std::int64_t orgId = org.at("id").get<std::int64_t>();
    ZipWriter zip;
    QByteArray index = "type;id;name;mime;size\r\n";
    for (const StoredFile& f : call.area<DocumentsArea>().documents(orgId)) {
        zip.add(entryName("documents", f.record.at("id"), f.record.value("original_name", "")), f.bytes);
        index += "document;" + QByteArray::number(f.record.at("id").get<qint64>()) + ';' +
                 csvField(f.record.value("original_name", "")) + ';' + f.contentType + ';' +
                 QByteArray::number(f.bytes.size()) + "\r\n";
    }
    // Evidence records spell the key originalName, documents original_name. With the wrong key,
    // value() would quietly give an empty name and the entry would be called "document".
    for (const StoredFile& f : call.area<EvidenceArea>().evidence(orgId)) {
        zip.add(entryName("evidence", f.record.at("id"), f.record.value("originalName", "")), f.bytes);
        index += "evidence;" + QByteArray::number(f.record.at("id").get<qint64>()) + ';' +
                 csvField(f.record.value("originalName", "")) + ';' + f.contentType + ';' +
                 QByteArray::number(f.bytes.size()) + "\r\n";
    }
    const QByteArray about = "Kwantel export of " + QByteArray::fromStdString(org.value("name", "")) +
                             " on " + QDate::currentDate().toString(Qt::ISODate).toUtf8() +
                             ".\r\nDemo environment with synthetic data.\r\n";
    zip.add("README.txt", about);
    zip.add("index.csv", index);
    return httpkit::Response::bytes(zip.finish(), "application/zip");
}

} // namespace

void ExportArea::addRoutes(Router& router) {
    router.get("/organizations/{orgId}/export.zip", exportZip);
}

} // namespace localservice
