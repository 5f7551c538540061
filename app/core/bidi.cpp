#include "core/bidi.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QStyle>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace kwantel::bidi {

namespace {
constexpr char16_t kFsi = 0x2068;
constexpr char16_t kLri = 0x2066;
constexpr char16_t kRli = 0x2067;
constexpr char16_t kPdi = 0x2069;
constexpr char16_t kLre = 0x202A;
constexpr char16_t kRle = 0x202B;
constexpr char16_t kPdf = 0x202C;
constexpr char16_t kLro = 0x202D;
constexpr char16_t kRlo = 0x202E;

// The isolates and embeddings a run of text leaves open, paired as the
// bidirectional algorithm pairs them: a closing mark without its opening
// one counts for nothing, a PDI also closes the embeddings inside its
// isolate, and the end of a paragraph closes everything.
class OpenDirectionMarks {
  public:
    void feed(QChar ch) {
        const char16_t c = ch.unicode();
        if (c == kLre || c == kRle || c == kLro || c == kRlo) {
            closers_.append(QChar(kPdf));
        } else if (c == kLri || c == kRli || c == kFsi) {
            closers_.append(QChar(kPdi));
            ++isolates_;
        } else if (c == kPdf) {
            if (!closers_.isEmpty() && closers_.back() == QChar(kPdf))
                closers_.chop(1);
        } else if (c == kPdi) {
            if (isolates_ == 0)
                return;
            while (closers_.back() != QChar(kPdi))
                closers_.chop(1);
            closers_.chop(1);
            --isolates_;
        } else if (ch.direction() == QChar::DirB) {
            closers_.clear();
            isolates_ = 0;
        }
    }
    qsizetype count() const { return closers_.size(); }
    // The marks that close what is open, the innermost first.
    QString closing() const {
        QString out = closers_;
        std::reverse(out.begin(), out.end());
        return out;
    }

  private:
    QString closers_; // the outermost first
    qsizetype isolates_ = 0;
};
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

QString oneLine(const QString& text, qsizetype most) {
    if (text.size() <= most)
        return text;
    most = std::max<qsizetype>(most, 1);
    // Only the start is looked at: whether a reader's character ends before
    // a place depends on what comes before it and on the code point there
    // (one past `most` where the last place splits a surrogate pair).
    const QString head = text.left(most + 1);
    // How many marks are open before each position.
    std::vector<qsizetype> open(std::size_t(most) + 1, 0);
    {
        OpenDirectionMarks marks;
        for (qsizetype i = 0; i < most; ++i) {
            marks.feed(head.at(i));
            open[std::size_t(i) + 1] = marks.count();
        }
    }
    // The kept start, the marks that close it and the ellipsis fit in `most`.
    const auto fits = [&](qsizetype at) { return at + open[std::size_t(at)] + 1 <= most; };
    qsizetype cut = 0;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, head);
    characters.setPosition(most - 1);
    for (qsizetype at = characters.isAtBoundary() ? most - 1 : characters.toPreviousBoundary(); at > 0;
         at = characters.toPreviousBoundary()) {
        if (fits(at)) {
            cut = at;
            break;
        }
    }
    if (cut == 0) {
        // One character as the reader sees it longer than the room (a
        // letter with thousands of marks): cut between code points.
        for (qsizetype at = most - 1; at > 0; --at) {
            if (fits(at) && !(head.at(at - 1).isHighSurrogate() && head.at(at).isLowSurrogate())) {
                cut = at;
                break;
            }
        }
    }
    // No blank before the ellipsis (a blank is a character of its own).
    while (cut > 0 && head.at(cut - 1).isSpace() && head.at(cut - 1).direction() != QChar::DirB)
        --cut;
    OpenDirectionMarks marks;
    for (qsizetype i = 0; i < cut; ++i)
        marks.feed(head.at(i));
    return head.left(cut) + marks.closing() + QChar(0x2026);
}

QString paragraph(const QString& text) {
    return oneLine(text, kParagraphMost);
}

QString elided(const QString& text, const QFontMetrics& metrics, int width) {
    return metrics.elidedText(oneLine(text), Qt::ElideRight, width);
}

QString dateRange(const QString& start, const QString& end, Qt::LayoutDirection interface) {
    if (interface == Qt::RightToLeft)
        return QChar(kLri) + start + QChar(kPdi) + QStringLiteral(" ← ") + QChar(kLri) + end + QChar(kPdi);
    return start + QStringLiteral(" → ") + end;
}

QTextOption cellOption(const QString& text, Qt::LayoutDirection interface, bool numeric, bool trailing) {
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    if (numeric) {
        option.setTextDirection(Qt::LeftToRight);
        option.setAlignment(QStyle::visualAlignment(interface, Qt::AlignTrailing | Qt::AlignVCenter));
    } else {
        option.setTextDirection(ownDirection(text));
        option.setAlignment(QStyle::visualAlignment(
            interface, (trailing ? Qt::AlignTrailing : Qt::AlignLeading) | Qt::AlignVCenter));
    }
    return option;
}

void drawCell(QPainter* painter, const QRect& box, const QString& text, Qt::LayoutDirection interface,
              bool numeric, bool trailing) {
    const QString shown = elided(text, QFontMetrics(painter->font()), box.width());
    painter->drawText(box, shown, cellOption(shown, interface, numeric, trailing));
}

} // namespace kwantel::bidi
