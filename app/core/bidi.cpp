#include "core/bidi.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QStyle>

namespace kwantel::bidi {

namespace {
constexpr char16_t kFsi = 0x2068;
constexpr char16_t kLri = 0x2066;
constexpr char16_t kRli = 0x2067;
constexpr char16_t kPdi = 0x2069;
} // namespace

Qt::LayoutDirection ownDirection(const QString& text, Qt::LayoutDirection fallback) {
    int depth = 0; // inside an isolate: its letters do not count
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char32_t c = text.at(i).isHighSurrogate() && i + 1 < text.size()
                               ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                               : text.at(i).unicode();
        if (c > 0xFFFF)
            ++i;
        if (c == kFsi || c == kLri || c == kRli) {
            ++depth;
            continue;
        }
        if (c == kPdi) {
            depth = std::max(0, depth - 1);
            continue;
        }
        if (depth > 0)
            continue;
        switch (QChar::direction(c)) {
        case QChar::DirL:
        case QChar::DirLRE:
        case QChar::DirLRO:
            return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
            return Qt::RightToLeft;
        default:
            break;
        }
    }
    return fallback;
}

QString isolate(const QString& text) {
    return QChar(kFsi) + text + QChar(kPdi);
}

QString dateRange(const QString& start, const QString& end, Qt::LayoutDirection interface) {
    if (interface == Qt::RightToLeft)
        return QChar(kLri) + start + QChar(kPdi) + QStringLiteral(" ← ") + QChar(kLri) + end + QChar(kPdi);
    return start + QStringLiteral(" → ") + end;
}

QTextOption cellOption(const QString& text, Qt::LayoutDirection interface, bool numeric) {
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    if (numeric) {
        option.setTextDirection(Qt::LeftToRight);
        option.setAlignment(QStyle::visualAlignment(interface, Qt::AlignTrailing | Qt::AlignVCenter));
    } else {
        option.setTextDirection(ownDirection(text));
        option.setAlignment(QStyle::visualAlignment(interface, Qt::AlignLeading | Qt::AlignVCenter));
    }
    return option;
}

void drawCell(QPainter* painter, const QRect& box, const QString& text, Qt::LayoutDirection interface,
              bool numeric) {
    const QString shown = QFontMetrics(painter->font()).elidedText(text, Qt::ElideRight, box.width());
    painter->drawText(box, shown, cellOption(text, interface, numeric));
}

} // namespace kwantel::bidi
