#pragma once
// Hostile documents for the fuzzing run: PDFs that would keep a renderer
// busy or its memory full, and pictures that lie about their size or kind.
// Every one is small (well under a megabyte), so that serving it costs the
// run nothing; what it costs the reader is what is being tried.
#include "support/documents.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <functional>

namespace fuzzdocs {

// A compressed zlib stream (what /FlateDecode and a PNG's IDAT hold).
inline QByteArray zlibStream(const QByteArray& raw) {
    return qCompress(raw, 9).mid(4); // qCompress puts the length first
}

// The CRC-32 of a PNG chunk, bit by bit (the pictures here are small).
inline quint32 crc32Of(const QByteArray& bytes) {
    quint32 c = 0xFFFFFFFFu;
    for (char ch : bytes) {
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

inline QByteArray bigEndian(quint32 v) {
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char((v >> (24 - 8 * i)) & 0xFF);
    return out;
}

inline QByteArray pngChunk(const QByteArray& type, const QByteArray& data) {
    return bigEndian(quint32(data.size())) + type + data + bigEndian(crc32Of(type + data));
}

// A PNG whose header claims `width` x `height` (RGBA) with only a few rows
// of picture data behind it.
inline QByteArray pngClaiming(quint32 width, quint32 height) {
    QByteArray header = bigEndian(width) + bigEndian(height);
    header += QByteArray("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, no interlace
    const QByteArray rows(qsizetype(qMin<quint32>(width, 4096)) * 4 * 4 + 4, '\0');
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", zlibStream(rows)) + pngChunk("IEND", {});
}

// A grey PNG of `side` x `side` pixels that is really that large (within
// the pixel budget), a few dozen kilobytes: a large photo of an invoice.
inline QByteArray largeGreyPng(quint32 side) {
    QByteArray header = bigEndian(side) + bigEndian(side);
    header += QByteArray("\x08\x00\x00\x00\x00", 5); // 8 bits, grey, no interlace
    QByteArray rows(qsizetype(side) * (side + 1), char(0xC8));
    for (quint32 y = 0; y < side; ++y)
        rows[qsizetype(y) * (side + 1)] = '\0'; // each row's filter: none
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", zlibStream(rows)) + pngChunk("IEND", {});
}

// The 7000 x 7000 one; made once.
inline const QByteArray& photo7000() {
    static const QByteArray bytes = largeGreyPng(7000);
    return bytes;
}

// `raw` as a gzip stream (what "Content-Encoding: gzip" carries).
inline QByteArray gzipOf(const QByteArray& raw) {
    const QByteArray deflated = zlibStream(raw).mid(2).chopped(4); // no zlib header or check
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    out += deflated;
    const quint32 crc = crc32Of(raw);
    const quint32 size = quint32(raw.size());
    for (int i = 0; i < 4; ++i)
        out += char((crc >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; ++i)
        out += char((size >> (8 * i)) & 0xFF);
    return out;
}

inline QByteArray encoded(const char* format, int side) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(0x336699);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// What flate-decodes to 48 MB of drawing operators; made once.
inline const QByteArray& flateBombStream() {
    static const QByteArray stream = [] {
        const QByteArray op = "0 0 1 1 re f\n";
        return zlibStream(op.repeated(qsizetype(48) * 1024 * 1024 / op.size()));
    }();
    return stream;
}

// A page's worth of 40,000 filled rectangles, compressed; made once.
inline const QByteArray& heavyContentStream() {
    static const QByteArray stream =
        zlibStream(QByteArray("0.2 0.4 0.6 rg 1 1 590 830 re f ").repeated(40'000));
    return stream;
}

struct Document {
    const char* kind;
    QByteArray bytes;
    QByteArray mime; // what it claims to be
};

// The kinds of hostile document, each made from a random source (`below(n)`
// gives 0 .. n-1).
inline Document hostileDocument(const std::function<int(int)>& below) {
    using testing::pdfOf;
    using testing::pdfStream;
    const QByteArray a4 = "/MediaBox [0 0 595 842]";
    switch (below(14)) {
    case 0:
        return {"pdf page tree cycle", testing::hostilePdf(testing::Hostile::pageTreeCycle),
                "application/pdf"};
    case 1:
        return {"pdf self-drawing form", testing::hostilePdf(testing::Hostile::selfDrawingForm),
                "application/pdf"};
    case 2:
        return {"pdf fan-out", testing::hostilePdf(testing::Hostile::fanOut), "application/pdf"};
    case 3: {
        // Many pages sharing one heavy (compressed) content stream.
        const int pages = 60 + below(120);
        QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", {}};
        QByteArray kids;
        for (int i = 0; i < pages; ++i) {
            kids += QByteArray::number(4 + i) + " 0 R ";
        }
        objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
        objects.append(pdfStream("/Filter /FlateDecode", heavyContentStream()));
        for (int i = 0; i < pages; ++i)
            objects.append("<< /Type /Page /Parent 2 0 R " + a4 + " /Contents 3 0 R >>");
        return {"pdf shared heavy content", pdfOf(objects), "application/pdf"};
    }
    case 4:
        return {"pdf flate bomb",
                pdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                       "<< /Type /Page /Parent 2 0 R " + a4 + " /Contents 4 0 R >>",
                       pdfStream("/Filter /FlateDecode", flateBombStream())}),
                "application/pdf"};
    case 5: {
        const QByteArray whole = testing::twoPagePdf();
        return {"pdf truncated", whole.left(below(int(whole.size()))), "application/pdf"};
    }
    case 6: {
        QByteArray garbage = "%PDF-1.7\n";
        for (int i = 0, n = below(4000); i < n; ++i)
            garbage += char(below(256));
        return {"pdf garbage", garbage, "application/pdf"};
    }
    case 7: {
        // A page box far past any sensible size, and one of no size.
        const QByteArray box = below(2) ? "/MediaBox [0 0 1e9 1e9] /UserUnit 75000" : "/MediaBox [0 0 0 -0]";
        return {"pdf absurd page box",
                pdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                       "<< /Type /Page /Parent 2 0 R " + box + " /Contents 4 0 R >>",
                       pdfStream("", "0 0 1 rg 0 0 500 500 re f")}),
                "application/pdf"};
    }
    case 8: {
        // A page count of millions over one page.
        return {"pdf lying page count",
                pdfOf({"<< /Type /Catalog /Pages 2 0 R >>",
                       "<< /Type /Pages /Kids [3 0 R 3 0 R 3 0 R 3 0 R] /Count 99999999 >>",
                       "<< /Type /Page /Parent 2 0 R " + a4 + " >>"}),
                "application/pdf"};
    }
    case 9:
        return below(2) ? Document{"png claiming 10000x10000", pngClaiming(10'000, 10'000), "image/png"}
                        : Document{"png claiming 65535x65535", pngClaiming(65'535, 65'535), "image/png"};
    case 10:
        return {"svg served as png",
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100000\" height=\"100000\">"
                "<rect width=\"100000\" height=\"100000\" fill=\"red\"/></svg>",
                "image/png"};
    case 11: {
        const QByteArray whole = encoded("JPG", 64);
        return {"jpeg truncated", whole.left(qMax(4, below(int(qMax<qsizetype>(8, whole.size()))))),
                "image/jpeg"};
    }
    case 13:
        // Inside the pixel budget, but slow to whiten and scale on the window.
        return {"png 7000x7000", photo7000(), "image/png"};
    default: {
        // A sound picture under a PDF's name, or a PDF under a picture's.
        if (below(2))
            return {"png served as pdf", encoded("PNG", 32), "application/pdf"};
        return {"pdf served as jpeg", testing::twoPagePdf(), "image/jpeg"};
    }
    }
}

} // namespace fuzzdocs
