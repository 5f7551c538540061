#pragma once
// Documents made on the spot for tests.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace testing {

// A PDF of two A4 pages with "one" and "two" on them.
inline QByteArray twoPagePdf() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    painter.drawText(100, 100, QStringLiteral("one"));
    writer.newPage();
    painter.drawText(100, 100, QStringLiteral("two"));
    painter.end();
    return bytes;
}

// A PDF made of `objects` (object n is objects[n - 1]; object 1 is the
// catalogue), with a correct cross-reference table.
inline QByteArray pdfOf(const QList<QByteArray>& objects) {
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype table = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype at : offsets)
        out += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(table) + "\n%%EOF\n";
    return out;
}

inline QByteArray pdfStream(const QByteArray& dictionary, const QByteArray& data) {
    return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// Hostile PDFs: each would keep a renderer busy for minutes or for ever.
// Where there are pages, the first and the last are plain ones; the middle
// one is the hostile one.
enum class Hostile { pageTreeCycle, fanOut, selfDrawingForm };

inline QByteArray hostilePdf(Hostile kind) {
    const QByteArray a4 = "/MediaBox [0 0 595 842]";
    if (kind == Hostile::pageTreeCycle)
        return pdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 1 >>"});
    QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R " + a4 + " /Contents 6 0 R >>",
        "<< /Type /Page /Parent 2 0 R " + a4 + " /Resources << /XObject << /X 8 0 R >> >> /Contents 7 0 R >>",
        "<< /Type /Page /Parent 2 0 R " + a4 + " /Contents 6 0 R >>",
        pdfStream("", "0 0 1 rg 100 100 200 200 re f"),
        pdfStream("", "/X Do"),
    };
    const QByteArray form = "/Type /XObject /Subtype /Form /BBox [0 0 595 842]";
    if (kind == Hostile::selfDrawingForm) {
        // A form that draws itself four times over.
        objects.append(pdfStream(form + " /Resources << /XObject << /X 8 0 R >> >>",
                                 "0 0 1 rg 0 0 5 5 re f /X Do /X Do /X Do /X Do"));
    } else {
        // Twelve levels of forms, each drawing the next sixteen times.
        constexpr int kLevels = 12;
        for (int level = 0; level < kLevels; ++level) {
            const int self = 8 + level;
            if (level + 1 == kLevels) {
                objects.append(pdfStream(form, "0 0 1 rg 0 0 5 5 re f"));
                break;
            }
            objects.append(pdfStream(form + " /Resources << /XObject << /X " + QByteArray::number(self + 1) +
                                         " 0 R >> >>",
                                     QByteArray("/X Do ").repeated(16)));
        }
    }
    return pdfOf(objects);
}

// A PDF of `pages` A4 pages, each with its number on it.
inline QByteArray longPdf(int pages) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        painter.drawText(100, 100, QString::number(i + 1));
        painter.fillRect(200, 200, 2000, 2000, QColor(0x33, 0x66, 0x99));
    }
    painter.end();
    return bytes;
}

} // namespace testing
