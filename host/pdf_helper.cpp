// kwantel-pdf-pages: draws the pages of one PDF for the program, in a process
// of its own, so that a document that never finishes a page (or grows
// without end) is ended by ending this process, never the window.
//
//   kwantel-pdf-pages <file>
//
// It first writes "pages <n>\n" and one line "<width> <height>\n" per page
// (in points), or "unreadable\n". Then it reads requests "render <page>
// <width> <height>\n" from its input and answers each with "image <page>
// <width> <height>\n" followed by width * height * 4 bytes of the page on
// white (32-bit 0xffRRGGBB, the machine's byte order), or "fail <page>\n".
// It ends when its input closes.
#include "pdf_limits.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>

#include <cstdio>
#include <cstring>

#include <sys/resource.h>

namespace {

void limitMemory() {
#if !defined(__SANITIZE_ADDRESS__)
    // A page that asks for ever more memory fails here, not on the machine.
    rlimit limit{kwantel::pdf::kHelperMemoryBytes, kwantel::pdf::kHelperMemoryBytes};
    setrlimit(RLIMIT_AS, &limit);
#endif
}

void put(const QByteArray& line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

bool renderInto(QPdfDocument& document, int page, int width, int height) {
    if (page < 0 || page >= document.pageCount() || width < 1 || height < 1 ||
        width > kwantel::pdf::kMaxPageSide || height > kwantel::pdf::kMaxPageSide ||
        qint64(width) * height > kwantel::pdf::kMaxPagePixels)
        return false;
    const QImage drawn = document.render(page, QSize(width, height));
    if (drawn.isNull())
        return false;
    QImage paper(width, height, QImage::Format_RGB32);
    paper.fill(Qt::white);
    {
        QPainter painter(&paper);
        painter.drawImage(QRect(0, 0, width, height), drawn);
    }
    put(QByteArrayLiteral("image ") + QByteArray::number(page) + ' ' + QByteArray::number(width) + ' ' +
        QByteArray::number(height) + '\n');
    for (int y = 0; y < height; ++y)
        std::fwrite(paper.constScanLine(y), 1, size_t(width) * 4, stdout);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    limitMemory();
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        put("unreadable\n");
        return 2;
    }
    QPdfDocument document;
    if (document.load(QString::fromLocal8Bit(argv[1])) != QPdfDocument::Error::None ||
        document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1) {
        put("unreadable\n");
        return 1;
    }
    const int count = document.pageCount();
    QByteArray head = QByteArrayLiteral("pages ") + QByteArray::number(count) + '\n';
    for (int i = 0; i < count; ++i) {
        const QSizeF points = document.pagePointSize(i);
        head += QByteArray::number(points.width(), 'f', 3) + ' ' +
                QByteArray::number(points.height(), 'f', 3) + '\n';
    }
    put(head);

    char line[128];
    while (std::fgets(line, sizeof line, stdin)) {
        int page = -1, width = 0, height = 0;
        if (std::sscanf(line, "render %d %d %d", &page, &width, &height) != 3) {
            put("fail -1\n");
            continue;
        }
        if (!renderInto(document, page, width, height))
            put(QByteArrayLiteral("fail ") + QByteArray::number(page) + '\n');
    }
    return 0;
}
