#pragma once
// Text direction of data shown inside the interface. A cell, a name or any
// other text from the service takes the direction of its own first strong
// character, whatever the interface's direction ("=Bol.com Zakelijk" and
// "6400 Kantoorkosten" read left to right in the Arabic interface too), and
// stands on the interface's leading side. Dates, codes and amounts inside a
// sentence are isolated so the sentence around them cannot reorder them.
#include <QString>
#include <QTextOption>

class QFontMetrics;
class QPainter;
class QRect;

namespace kwantel::bidi {

// The direction of the first strong character of `text` (a letter of a
// left-to-right or a right-to-left script, skipping what is inside
// isolates); `fallback` when there is none (digits, signs and punctuation
// only: a date, an amount, a code).
Qt::LayoutDirection ownDirection(const QString& text, Qt::LayoutDirection fallback = Qt::LeftToRight);

// `text` as an isolate of its own direction (U+2068 ... U+2069), for a text
// of unknown direction placed inside other text or drawn on its own.
QString isolate(const QString& text);

// How many characters of a text shown in one line are kept: more than the
// widest line holds, few enough that measuring and laying it out stays
// quick (a name of 200,000 characters from the service would hold the
// window for a second at each measure).
inline constexpr qsizetype kOneLineMost = 500;

// `text` as it may be measured and laid out in one line (or in a few, see
// elideLines): the text itself when it has at most `most` characters, else
// its start, cut between two characters as the reader sees them (never
// inside a surrogate pair or a cluster of a letter and its marks), with the
// isolates and embeddings it leaves open closed and "…" at its end; at most
// `most` characters in all. Every service or user text that a line shows
// goes through this before it is measured or elided.
QString oneLine(const QString& text, qsizetype most = kOneLineMost);

// How many characters of a text shown in several lines (a wrapping label, a
// tool tip) are kept: a long note or letter shows whole, while a text of
// millions of characters from the service is laid out in a few
// milliseconds, not in seconds at every show and resize.
inline constexpr qsizetype kParagraphMost = 4000;

// `text` as a wrapping label or a tool tip may lay it out: cut as oneLine
// cuts (between two characters as the reader sees them, the isolates it
// leaves open closed, "…" at its end), at kParagraphMost characters. What is
// sent or copied stays the whole text.
QString paragraph(const QString& text);

// `text` cut to oneLine and then elided at its end to `width` pixels of
// `metrics`: one line of a service or user text, ending in "…" when it does
// not fit whole.
QString elided(const QString& text, const QFontMetrics& metrics, int width);

// A period from `start` to `end` in the reading order of the interface:
// "2025-10-01 → 2025-12-31", and in a right-to-left interface each date
// isolated, the start on the right and the arrow pointing left, towards the
// end ("2025-12-31 ← 2025-10-01" as drawn). For use inside a sentence of the
// interface's language.
QString dateRange(const QString& start, const QString& end, Qt::LayoutDirection interface);

// The text option for one table cell or list line: the text's own direction,
// on the leading side of `interface` (the trailing side with `trailing`).
// Amounts (`numeric`) run left to right at the trailing side.
QTextOption cellOption(const QString& text, Qt::LayoutDirection interface, bool numeric = false,
                       bool trailing = false);

// Draws one line of cell text in `box` with cellOption, cut with "…" at its
// end when it does not fit (see elided). Every delegate draws the service's
// texts through here, so that each reads in its own direction whatever the
// interface's ("Betaling Van Dijk B.V." keeps its full stop at its end in
// Arabic).
void drawCell(QPainter* painter, const QRect& box, const QString& text, Qt::LayoutDirection interface,
              bool numeric = false, bool trailing = false);

} // namespace kwantel::bidi
