/*
 * Shows a conversation as a list of painted chat bubbles, with a header widget above the messages
 * and an optional footer widget below them. decodeMessages turns the service's JSON into messages,
 * the model keeps them beside a cache of bubble layouts, and the delegate fills that cache on
 * demand through layoutBubble. Painting, mouse hits and buttonRect read the same cached pieces, so
 * what is drawn and what reacts to a click agree. Layouts use left-to-right coordinates relative
 * to the row, and placed() mirrors them for a right-to-left interface. Header and footer are real
 * widgets laid over blank rows, so they must be placed again after a layout or a scroll.
 */
#include "documents/chat_list.h"

#include "core/bidi.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "documents/shared.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QTextLayout>

#include <cmath>
#include <vector>

namespace kwantel::documents {

namespace {

// Measures of the painted bubbles, in logical pixels.
constexpr int kColumnMax = 760; // the centred column the chat stands in
constexpr int kSide = 12;       // space between the column's edge and a bubble
constexpr int kGap = 5;         // space above and below each row
// Counts the bubble's padding: at this width the text gets 520 - 2 * 14 = 492 pixels, and text
// inside a box 492 - 2 * 8 = 476.
constexpr int kBubbleMax = 520;
constexpr int kPadX = 14;
constexpr int kPadY = 10;
constexpr int kBoxPad = 8;
constexpr int kSpacing = 8;
constexpr int kButtonHeight = 32;
constexpr int kLinkHeight = 28;
constexpr int kIconSize = 16;

const QColor kText(0x1A, 0x24, 0x20);
const QColor kMuted(0x53, 0x63, 0x5C);
const QColor kBrand(0x12, 0x61, 0x53);
const QColor kLink(0x0B, 0x5D, 0x4B);
const QColor kDisabled(0x9D, 0xB8, 0xAE);
const QColor kMine(0xDC, 0xF3, 0xE6);
const QColor kTheirs(0xFF, 0xFF, 0xFF);
const QColor kBorder(0xD5, 0xE3, 0xDC);
const QColor kFigure(0xEE, 0xF4, 0xF1);
const QColor kStep(0xF7, 0xFA, 0xF8);
const QColor kHover(0xE4, 0xF0, 0xEA);

// The most characters of one message that a bubble lays out.
constexpr qsizetype kMessageMost = 20000;

// A null body becomes empty text, which gives a bubble without a body piece. An object or array is
// shown as its JSON text rather than dropped.
QString messageText(const Json& body) {
    if (body.is_null())
        return {};
    if (body.is_object() || body.is_array())
        return QString::fromUtf8(json::dump(body));
    return json::display(body);
}

// One paragraph shaped once and laid out with word wrapping (long words
// break anywhere). Laying it out again at another width reuses the shaping.
struct Paragraph {
    // QTextLayout handles a single paragraph, so newlines are turned into line separators, which
    // break the line without ending the paragraph.
    explicit Paragraph(const QString& text, const QFont& font, int width,
                       Qt::LayoutDirection direction = Qt::LeftToRight)
        : layout(std::make_shared<QTextLayout>(QString(text).replace(QLatin1Char('\n'), QChar::LineSeparator),
                                               font)) {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTextDirection(direction);
        // Lines start at the start side of the interface, also for Latin text.
        option.setAlignment(direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
        layout->setTextOption(option);
        // Keeps the shaped glyphs after endLayout(), so the second layout at the final width and
        // later repaints need not shape the text again.
        layout->setCacheEnabled(true);
        lay(width);
    }
    // Stacks the lines from y = 0 and records the widest line's own text width in natural and the
    // summed line heights in height. Starting a layout drops the lines of the one before, so both
    // totals restart at zero.
    void lay(int width) {
        natural = 0;
        qreal y = 0;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            // At least one pixel, so a zero or negative width still gives a usable line.
            line.setLineWidth(std::max(1, width));
            line.setPosition(QPointF(0, y));
            y += line.height();
            natural = std::max(natural, line.naturalTextWidth());
        }
        layout->endLayout();
        height = y;
    }
    // Rounded up: text 100.2 wide needs 101 pixels, and at 100 its last word would wrap into a
    // line that the measured height does not include.
    QSize size() const { return {int(std::ceil(natural)), int(std::ceil(height))}; }
    // Laid out again at the width it is painted at, for the painted pieces.
    std::shared_ptr<QTextLayout> at(int width) {
        lay(width);
        return layout;
    }
    // Shared with the Piece that paints it, so it outlives this struct. Calling lay() again after
    // at() would also change what that piece shows.
    std::shared_ptr<QTextLayout> layout;
    qreal natural = 0;
    qreal height = 0;
};

// Shapes the text for its size alone and throws the result away. It serves the button and link
// labels, which are painted as plain strings and keep no shaped paragraph.
QSize measure(const QString& text, const QFont& font, int width) {
    return Paragraph(text, font, width).size();
}

// A font set in pixels reports a point size of -1, so it is reduced by its pixel size instead: 13
// pixels becomes 12, with a floor of 8.
QFont smallFont(const QFont& base) {
    QFont f = base;
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() - 1);
    else
        f.setPixelSize(std::max(8, f.pixelSize() - 1));
    return f;
}

QFont boldFont(const QFont& base) {
    QFont f = base;
    f.setWeight(QFont::DemiBold);
    return f;
}

// Text of unknown direction (the service's or the user's) with each line in
// an isolate of its own direction (U+2068 ... U+2069): a Latin question in
// the Arabic chat keeps its question mark at its end, and an Arabic answer
// in the English chat likewise.
QString isolateLines(const QString& text) {
    if (text.isEmpty())
        return text;
    // Empty lines get no marks: a text of two lines with a blank one between them becomes two
    // isolates around a bare empty line.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (!line.isEmpty())
            line = QChar(0x2068) + line + QChar(0x2069);
    return lines.join(QLatin1Char('\n'));
}

// The period from its start to its end in the reading order of the
// interface.
QString periodText(const QString& start, const QString& end) {
    return bidi::dateRange(start, end, l10n::rightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
}

// Builds two lines: label and amount, then period, source count and status. Label and status can
// be in either direction and are isolated by their own, while amount and count are forced left to
// right so that they keep their order inside Arabic text.
QString figureText(const FigureCard& card) {
    return isolateLines(card.label) + QStringLiteral(": ") + main::isolateLtr(card.amount) +
           QLatin1Char('\n') + periodText(card.start, card.end) + QStringLiteral(" · ") +
           l10n::tr("Bronnen", "Sources", "المصادر") + QStringLiteral(": ") +
           main::isolateLtr(card.sourceCount) + QStringLiteral(" · ") + isolateLines(card.status);
}

QString stepNote(const QString& asOf) {
    return l10n::tr("Uit de bestanden van deze onderneming · volledigheid niet gecontroleerd · ",
                    "From this organization’s files · completeness unverified · ",
                    "من ملفات هذه المؤسسة · الاكتمال غير مؤكد · ") +
           main::isolateLtr(asOf);
}

QString ownerNote() {
    return l10n::tr("Vraag de eigenaar deze stap af te ronden.", "Ask the owner to complete this step.",
                    "اطلب من المالك إكمال هذه الخطوة.");
}

QString stepHeading() {
    return l10n::tr("Volgende stap", "Next step", "الخطوة التالية");
}

QString reviewLabel() {
    return l10n::t(QStringLiteral("راجع الفاتورة"));
}

// Works in two passes: it measures the contents at the widest allowed width, picks the bubble's
// width from the widest of them, then places the pieces from top to bottom. In a row of 1000 the
// column is 760 wide and starts at 120. With 100 pixels of content the bubble is 128 wide, at x =
// 120 + 12 = 132 for the service and 120 + 760 - 12 - 128 = 740 for the user.
BubbleGeometry layoutBubble(const ChatMessage& m, int rowWidth, const QFont& font, bool owner,
                            Qt::LayoutDirection direction) {
    const QFont small = smallFont(font);
    const QFont bold = boldFont(font);
    const int column = std::min(rowWidth, kColumnMax);
    const int columnLeft = (rowWidth - column) / 2;
    // The floor of 140 keeps inner at 112 and boxInner at 96 or more, so the widths below stay
    // positive even while the view has no width yet.
    const int bubbleMax = std::max(140, std::min(kBubbleMax, column - 2 * kSide));
    const int inner = bubbleMax - 2 * kPadX;
    const int boxInner = inner - 2 * kBoxPad;

    // Measure first, so that the bubble can be as narrow as its content.
    // The painted paragraphs are shaped here once and kept with the layout.
    std::optional<Paragraph> bodyText;
    QSize body;
    // A message of any length lays out in moments: a long answer shows
    // whole, a text of millions of characters from the service shows its
    // start (bidi::oneLine's cut, at a length no answer reaches).
    const QString bodyShown = isolateLines(bidi::oneLine(m.body, kMessageMost));
    if (!m.body.isEmpty()) {
        bodyText.emplace(bodyShown, font, inner, direction);
        body = bodyText->size();
    }
    struct Figure {
        QString text;
        Paragraph paragraph;
        QSize size;
    };
    std::vector<Figure> figures;
    for (const FigureCard& card : m.figures) {
        const QString text = bidi::paragraph(figureText(card));
        Paragraph paragraph(text, font, boxInner, direction);
        const QSize size = paragraph.size();
        figures.push_back(Figure{text, std::move(paragraph), size});
    }
    std::optional<Paragraph> headingText, noteText, ownerParagraph;
    QSize heading, note, button, ownerText;
    QString label;
    if (m.hasNextAction) {
        headingText.emplace(stepHeading(), bold, boxInner, direction);
        heading = headingText->size();
        noteText.emplace(stepNote(m.asOf), small, boxInner, direction);
        note = noteText->size();
        // A code without a label leaves label empty: the step box then shows its heading and note,
        // with neither button nor owner's note.
        if (const auto l = nextActionLabel(m.nextCode)) {
            label = *l;
            // The button adds 50 to its label: 16 for the icon, 6 for the gap and 28 for the
            // margins. paint() takes 46 of these before the text, which leaves 4 spare unless
            // boxInner caps the width. Change both places together.
            if (owner)
                button =
                    QSize(std::min(boxInner, measure(label, bold, boxInner).width() + kIconSize + 6 + 28),
                          kButtonHeight);
            else {
                ownerParagraph.emplace(ownerNote(), small, boxInner, direction);
                ownerText = ownerParagraph->size();
            }
        }
    }
    QSize link;
    if (m.documentId)
        link = QSize(measure(reviewLabel(), bold, inner).width() + 16, kLinkHeight);

    // Box contents count with their padding on both sides. The 24 keeps a bubble with hardly any
    // content from collapsing.
    int content = std::max({24, body.width(), link.width()});
    for (const Figure& f : figures)
        content = std::max(content, f.size.width() + 2 * kBoxPad);
    if (m.hasNextAction)
        content = std::max({content, heading.width() + 2 * kBoxPad, note.width() + 2 * kBoxPad,
                            button.width() + 2 * kBoxPad, ownerText.width() + 2 * kBoxPad});
    // The link's extra 16 pixels can push content past inner, so it is capped here to keep the
    // bubble within bubbleMax.
    content = std::min(content, inner);

    // Pieces are placed relative to the bubble's corner first and moved to row coordinates at the
    // end, because the bubble's position depends on its final width.
    BubbleGeometry g;
    int y = kPadY;
    // Leaves kSpacing below the piece just placed; the height calculation takes the last one off
    // again.
    const auto advance = [&y](int height) { y += height + kSpacing; };
    const auto add = [&g](Piece::Kind kind, QRect rect, QString text = {},
                          std::shared_ptr<QTextLayout> shaped = {}) {
        g.pieces.append(Piece{kind, rect, std::move(text), std::move(shaped)});
    };
    if (bodyText) {
        // Laid out again at the final width because right-aligned lines are positioned against the
        // line width. With the measuring width, Arabic text would start outside a narrow bubble.
        add(Piece::Kind::body, QRect(kPadX, y, content, body.height()), bodyShown, bodyText->at(content));
        advance(body.height());
    }
    for (Figure& f : figures) {
        add(Piece::Kind::figureBox, QRect(kPadX, y, content, f.size.height() + 2 * kBoxPad), f.text,
            f.paragraph.at(content - 2 * kBoxPad));
        advance(f.size.height() + 2 * kBoxPad);
    }
    // The box's height is known once its contents are placed, so top is kept and the box is added
    // last. With a heading of 18, a note of 30 and a button it is 8 + 18 + 4 + 30 + 8 + 32 + 8 =
    // 108 high.
    if (m.hasNextAction) {
        const int top = y;
        int sy = y + kBoxPad;
        const int sw = content - 2 * kBoxPad;
        const int sx = kPadX + kBoxPad;
        add(Piece::Kind::stepHeading, QRect(sx, sy, sw, heading.height()), stepHeading(),
            headingText->at(sw));
        sy += heading.height() + 4;
        add(Piece::Kind::stepNote, QRect(sx, sy, sw, note.height()), stepNote(m.asOf), noteText->at(sw));
        sy += note.height();
        if (!label.isEmpty() && owner) {
            sy += kSpacing;
            add(Piece::Kind::stepButton, QRect(sx, sy, button.width(), button.height()), label);
            sy += button.height();
        } else if (!label.isEmpty()) {
            sy += 6;
            add(Piece::Kind::ownerNote, QRect(sx, sy, sw, ownerText.height()), ownerNote(),
                ownerParagraph->at(sw));
            sy += ownerText.height();
        }
        sy += kBoxPad;
        // Pieces are painted in list order, so the box must come before its contents or its fill
        // would cover them. It goes in front of heading and note, and of the button or owner's
        // note when there is a label: with body, heading, note and button in the list, at index 4
        // - 3 = 1.
        g.pieces.insert(g.pieces.size() - (label.isEmpty() ? 2 : 3),
                        Piece{Piece::Kind::stepBox, QRect(kPadX, top, content, sy - top), {}});
        advance(sy - top);
    }
    if (m.documentId) {
        // Moved 8 pixels out so that the label, centred with 8 pixels on either side, lines up
        // with the body text. The 28 pixel area advances y by 24, so its hover background reaches
        // 2 pixels into the space above and below.
        add(Piece::Kind::reviewLink, QRect(kPadX - 8, y - 2, link.width(), link.height()), reviewLabel());
        advance(link.height() - 4);
    }
    // Swaps the trailing spacing for the bottom padding: a body 20 high leaves y at 38, giving 38
    // - 8 + 10 = 40. The other value gives a message without pieces a bubble of one empty line.
    const int height = std::max(y - kSpacing + kPadY, 2 * kPadY + QFontMetrics(font).height());
    const int width = content + 2 * kPadX;
    const int x = m.mine ? columnLeft + column - kSide - width : columnLeft + kSide;
    g.bubble = QRect(x, kGap, width, height);
    for (Piece& p : g.pieces)
        p.rect.translate(x, kGap);
    g.height = height + 2 * kGap;
    return g;
}

// Paints a piece's paragraph as it was shaped when the bubble was laid out.
void drawText(QPainter* painter, const Piece& piece, const QPoint& at, const QColor& color) {
    if (!piece.shaped)
        return;
    painter->setPen(color);
    piece.shaped->draw(painter, at);
}

} // namespace

// Returns the button text in the current interface language, or nothing for an unknown code. That
// empty result also decides that a bubble gets no button or owner's note and that the Enter key
// skips the step.
std::optional<QString> nextActionLabel(const QString& code) {
    // Only the codes are kept between calls. The labels are looked up anew, so they follow a
    // change of language.
    static const QStringList files = {QStringLiteral("SEND_ACCOUNTS"),
                                      QStringLiteral("SEND_VAT_RETURN"),
                                      QStringLiteral("REQUEST_LEDGER_AND_OPEN_ITEMS"),
                                      QStringLiteral("REQUEST_LEDGER"),
                                      QStringLiteral("REQUEST_OPEN_ITEMS"),
                                      QStringLiteral("SEND_VAT_RECEIPT"),
                                      QStringLiteral("SEND_OLD_INVOICE")};
    if (code == QLatin1String("CHOOSE_PATH"))
        return l10n::tr("Kies uw start", "Choose your start", "اختر بدايتك");
    if (code == QLatin1String("PHOTO_FIRST_INVOICE"))
        return l10n::tr("Foto maken", "Take a photo", "التقط صورة");
    if (code == QLatin1String("SEND_FIRST_SALES_REPORT") || code == QLatin1String("SEND_OLDER_SALES_REPORT"))
        return l10n::tr("Omzetrapport sturen", "Send sales report", "أرسل تقرير المبيعات");
    if (code == QLatin1String("SEND_BANK_STATEMENT") || code == QLatin1String("CHECK_BANK_DATES"))
        return l10n::tr("Uw bestanden openen", "Open your files", "افتح ملفاتك");
    if (files.contains(code))
        return l10n::tr("Bestand sturen", "Send a file", "أرسل ملفاً");
    return std::nullopt;
}

// Turns each array item into one message in the same order, and anything but an array into an
// empty list. A role other than "user" counts as the other side, and without an object as payload
// only the body is read.
QList<ChatMessage> decodeMessages(const Json& messages) {
    QList<ChatMessage> rows;
    if (!messages.is_array())
        return rows;
    rows.reserve(qsizetype(messages.size()));
    for (const Json& item : messages) {
        ChatMessage m;
        m.mine = json::text(item, "role") == QLatin1String("user");
        m.body = messageText(json::member(item, "body"));
        const Json& payload = json::member(item, "payload");
        if (payload.is_object()) {
            for (const Json& card : json::list(payload, "cards")) {
                const Json& period = json::member(card, "period");
                // Filled by position, so this order must match the fields of FigureCard: label,
                // amount, start, end, source count, status.
                m.figures.append(FigureCard{
                    json::display(json::member(card, "label")), main::euro(json::member(card, "amountCents")),
                    json::display(json::member(period, "start")), json::display(json::member(period, "end")),
                    json::display(json::member(card, "sourceCount")),
                    json::display(json::member(card, "status"))});
            }
            const Json& next = json::member(payload, "nextAction");
            if (next.is_object()) {
                m.hasNextAction = true;
                m.nextCode = json::display(json::member(next, "code"));
                m.asOf = json::display(json::member(next, "asOf"));
            }
            const QString documentId = json::display(json::member(payload, "documentId"));
            // An empty id counts as no document, so the bubble gets no review link.
            if (!documentId.isEmpty())
                m.documentId = documentId;
        }
        rows.append(std::move(m));
    }
    return rows;
}

// --- model ------------------------------------------------------------------

int ChatModel::rowCount(const QModelIndex& parent) const {
    // The header row exists even when no widget is set, so an empty conversation has one row.
    // Three messages and a footer make 1 + 3 + 1 = 5.
    return parent.isValid() ? 0 : 1 + messageCount() + (footer_ ? 1 : 0);
}

ChatModel::Kind ChatModel::kind(int row) const {
    if (row == 0)
        return Kind::header;
    if (row == footerRow())
        return Kind::footer;
    return Kind::message;
}

// Row 1 is message 0. Header, footer and the row -1 of an invalid index give null. The pointer
// refers into the model's list, so do not keep it across setMessages().
const ChatMessage* ChatModel::message(int row) const {
    const int i = row - 1;
    return i >= 0 && i < messageCount() ? &messages_[i] : nullptr;
}

// Serves the plain text for display and accessibility. The delegate takes figures, steps and links
// straight from the ChatMessage instead.
QVariant ChatModel::data(const QModelIndex& index, int role) const {
    const ChatMessage* m = message(index.row());
    if (!m)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m->body;
    return {};
}

// Returns whether the list grew, which tells the view to scroll down. When the old messages are an
// unchanged start of the new list, the extra rows are inserted and the cached layouts stay.
// Otherwise the model is reset, so an edit that keeps the count returns false and does not jump to
// the end.
bool ChatModel::setMessages(QList<ChatMessage> messages) {
    const int old = messageCount();
    // The size is tested first because std::equal reads as many new messages as there are old ones
    // and would run past the end of a shorter list.
    const bool prefix =
        messages.size() >= old && std::equal(messages_.begin(), messages_.end(), messages.begin());
    if (prefix) {
        if (messages.size() == old)
            return false;
        // With 5 old messages and 7 new ones this announces rows 6 to 7, since the header takes
        // row 0.
        beginInsertRows({}, 1 + old, int(messages.size()));
        for (qsizetype i = old; i < messages.size(); ++i) {
            messages_.append(std::move(messages[i]));
            geometry_.append(BubbleGeometry{});
        }
        endInsertRows();
        return true;
    }
    beginResetModel();
    messages_ = std::move(messages);
    // geometry_ runs parallel to messages_, one entry per message, so both must change together.
    geometry_ = QList<BubbleGeometry>(messages_.size());
    endResetModel();
    return messageCount() > old;
}

void ChatModel::setFooterShown(bool shown) {
    if (shown == footer_)
        return;
    // The footer comes right after the last message. rowCount() depends on footer_, so the flag
    // has to change between the begin and end calls.
    const int row = 1 + messageCount();
    if (shown) {
        beginInsertRows({}, row, row);
        footer_ = true;
        endInsertRows();
    } else {
        beginRemoveRows({}, row, row);
        footer_ = false;
        endRemoveRows();
    }
}

// No real key is negative, so -1 forces a new layout on next use. The font is not part of the key,
// so a changed font needs this call.
void ChatModel::invalidate() {
    for (BubbleGeometry& g : geometry_)
        g.key = -1;
}

// --- delegate ---------------------------------------------------------------

ChatDelegate::ChatDelegate(ChatList* list) : QAbstractItemDelegate(list), list_(list) {}

// Lays the bubble out again when its key no longer fits. Call it for message rows only, as the
// message pointer is used unchecked.
const BubbleGeometry& ChatDelegate::geometry(int row) const {
    ChatModel* model = list_->chatModel();
    BubbleGeometry& g = model->geometry(row);
    const int width = list_->viewport()->width();
    const Qt::LayoutDirection direction = list_->layoutDirection();
    // Packs width, owner, language and direction into one number, which is unambiguous while the
    // language value stays within 0 to 2. Width 400, owner, language 1, left to right gives ((400
    // * 2 + 1) * 3 + 1) * 2 = 4808; right to left gives 4809.
    const int key = ((width * 2 + (list_->owner() ? 1 : 0)) * 3 + int(l10n::current())) * 2 +
                    (direction == Qt::RightToLeft ? 1 : 0);
    if (g.key != key) {
        g = layoutBubble(*model->message(row), width, list_->font(), list_->owner(), direction);
        g.key = key;
    }
    return g;
}

// Moves a rectangle from row to viewport coordinates and mirrors it within the row for right to
// left: in a row 400 wide, x = 12 with width 100 becomes 400 - 12 - 100 = 288.
QRect ChatDelegate::placed(const QRect& rowRect, const QRect& logical) const {
    return QStyle::visualRect(list_->layoutDirection(), rowRect, logical.translated(rowRect.topLeft()));
}

QSize ChatDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const int width = list_->viewport()->width();
    switch (list_->chatModel()->kind(index.row())) {
    case ChatModel::Kind::header:
        return {width, list_->extraHeight(list_->header_)};
    case ChatModel::Kind::footer:
        return {width, list_->extraHeight(list_->footer_)};
    case ChatModel::Kind::message:
        break;
    }
    return {width, geometry(index.row()).height};
}

void ChatDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    // Header and footer rows stay blank here because their widgets lie on top of them.
    if (list_->chatModel()->kind(index.row()) != ChatModel::Kind::message)
        return;
    const ChatMessage& m = *list_->chatModel()->message(index.row());
    const BubbleGeometry& g = geometry(index.row());
    const QRect row = option.rect;
    const Qt::LayoutDirection direction = list_->layoutDirection();
    const QFont font = list_->font();
    const QFont bold = boldFont(font);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect bubble = placed(row, g.bubble);
    QPainterPath shape;
    // The half pixel puts the one-pixel border on pixel centres, so its straight edges stay sharp
    // under antialiasing.
    shape.addRoundedRect(QRectF(bubble).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter->fillPath(shape, m.mine ? kMine : kTheirs);
    if (!m.mine) {
        painter->setPen(QPen(kBorder, 1));
        painter->drawPath(shape);
    }
    // The keyboard mark reaches 2 pixels beyond the bubble, which fits in the kGap of 5 that the
    // row keeps above and below.
    if (list_->hasFocus() && list_->currentIndex() == index) {
        painter->setPen(QPen(kBrand, 1.5));
        painter->drawRoundedRect(QRectF(bubble).adjusted(-2, -2, 2, 2), 14, 14);
    }

    for (const Piece& piece : g.pieces) {
        const QRect r = placed(row, piece.rect);
        const ChatList::Hit hit{index.row(), piece.kind};
        const bool hovered = list_->hovered_ && *list_->hovered_ == hit;
        switch (piece.kind) {
        case Piece::Kind::body:
            drawText(painter, piece, r.topLeft(), kText);
            break;
        case Piece::Kind::figureBox: {
            QPainterPath box;
            box.addRoundedRect(QRectF(r), 8, 8);
            painter->fillPath(box, kFigure);
            drawText(painter, piece, r.adjusted(kBoxPad, kBoxPad, -kBoxPad, -kBoxPad).topLeft(), kText);
            break;
        }
        case Piece::Kind::stepBox: {
            QPainterPath box;
            box.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
            painter->fillPath(box, kStep);
            painter->setPen(QPen(kBorder, 1));
            painter->drawPath(box);
            break;
        }
        case Piece::Kind::stepHeading:
            drawText(painter, piece, r.topLeft(), kText);
            break;
        case Piece::Kind::stepNote:
        case Piece::Kind::ownerNote:
            drawText(painter, piece, r.topLeft(), kMuted);
            break;
        case Piece::Kind::stepButton: {
            const bool on = list_->enabled(hit);
            const QColor color = on ? kBrand : kDisabled;
            QPainterPath outline;
            outline.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
            if (hovered && on)
                painter->fillPath(outline, kHover);
            painter->setPen(QPen(color, 1));
            painter->drawPath(outline);
            // Icon and text boxes are worked out from the left and mirrored within the button, so
            // in Arabic the icon stands at the right.
            const QRect iconBox = QStyle::visualRect(
                direction, r, QRect(r.left() + 12, r.center().y() - kIconSize / 2 + 1, kIconSize, kIconSize));
            painter->drawPixmap(iconBox,
                                documents::directedPixmap(QStringLiteral("arrow"), color, kIconSize));
            const QRect textBox = QStyle::visualRect(
                direction, r,
                QRect(r.left() + 12 + kIconSize + 6, r.top(), r.width() - kIconSize - 30, r.height()));
            painter->setFont(bold);
            painter->setPen(color);
            painter->drawText(textBox,
                              int(QStyle::visualAlignment(direction, Qt::AlignLeft | Qt::AlignVCenter)),
                              piece.text);
            break;
        }
        case Piece::Kind::reviewLink: {
            if (hovered) {
                QPainterPath back;
                back.addRoundedRect(QRectF(r), 6, 6);
                painter->fillPath(back, kHover);
            }
            painter->setFont(bold);
            painter->setPen(kLink);
            painter->drawText(r, Qt::AlignCenter, piece.text);
            break;
        }
        }
    }
    painter->restore();
}

// --- view -------------------------------------------------------------------

ChatList::ChatList(QWidget* parent) : QListView(parent), model_(new ChatModel(this)), delegate_(nullptr) {
    setObjectName(QStringLiteral("chatList"));
    delegate_ = new ChatDelegate(this);
    setModel(model_);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A long answer can be taller than the view, and scrolling by whole rows would make parts of
    // it unreachable.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(false);
    setSpacing(0);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    // Move events arrive at the viewport, and without tracking they come only while a button is
    // held, so hovering would not show.
    viewport()->setMouseTracking(true);
    verticalScrollBar()->setSingleStep(24);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { ensureFocusVisible(now); });
}

// Must give the same column as layoutBubble, or header and footer would no longer line up with the
// bubbles.
int ChatList::columnWidth() const {
    return std::min(viewport()->width(), kColumnMax);
}
int ChatList::columnLeft() const {
    return (viewport()->width() - columnWidth()) / 2;
}

void ChatList::setHeader(QWidget* header) {
    if (header_)
        header_->removeEventFilter(this);
    header_ = header;
    if (header) {
        // The viewport becomes the parent, so the widget scrolls within it and is deleted with it.
        // Changing the parent hides a widget, hence the show() below.
        header->setParent(viewport());
        header->installEventFilter(this);
        header->show();
    }
    scheduleDelayedItemsLayout();
}

void ChatList::setFooter(QWidget* footer) {
    if (footer_ == footer)
        return;
    if (footer_)
        footer_->removeEventFilter(this);
    footer_ = footer;
    if (footer) {
        footer->setParent(viewport());
        footer->installEventFilter(this);
        footer->show();
    }
    model_->setFooterShown(footer != nullptr);
    scheduleDelayedItemsLayout();
}

void ChatList::setOwner(bool owner) {
    if (owner == owner_)
        return;
    // Ownership decides between the button and the owner's note, which differ in height, so a
    // repaint would not be enough.
    owner_ = owner;
    relayout();
}

void ChatList::setBusy(bool busy) {
    // Being busy changes the button's colour and whether it reacts, not its size, so a repaint
    // will do.
    busy_ = busy;
    viewport()->update();
}

void ChatList::showMessages(QList<ChatMessage> messages) {
    const bool added = model_->setMessages(std::move(messages));
    if (added) {
        // Lays out at once, so that the scroll range already includes the new rows when the view
        // moves to the bottom.
        executeDelayedItemsLayout();
        scrollToBottom();
    }
}

void ChatList::relayout() {
    model_->invalidate();
    scheduleDelayedItemsLayout();
    viewport()->update();
}

// Measures the widget at the width placeExtras() will give it, 400 - 24 = 376 in a view 400 wide,
// and adds the row's gaps. Without a widget the row has no height.
int ChatList::extraHeight(QWidget* widget) const {
    if (!widget)
        return 0;
    const int width = columnWidth() - 2 * kSide;
    int height = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    height = std::max(height, widget->minimumSizeHint().height());
    return height + 2 * kGap;
}

void ChatList::placeExtras() {
    const auto place = [this](QWidget* widget, int row) {
        if (!widget || row < 0 || row >= model_->rowCount())
            return;
        const QRect r = visualRect(model_->index(row));
        // Takes off the gaps that extraHeight() added. The column is centred, so no mirroring is
        // needed here.
        const QRect target(columnLeft() + kSide, r.top() + kGap, columnWidth() - 2 * kSide,
                           std::max(0, r.height() - 2 * kGap));
        if (widget->geometry() != target)
            widget->setGeometry(target);
    };
    place(header_, 0);
    place(footer_, model_->footerRow());
}

// Asks for a new layout only when the height differs from the one last used, since layout requests
// also arrive for changes that leave the height alone.
void ChatList::extraChanged(QWidget* widget) {
    const bool header = widget == header_;
    const int row = header ? 0 : model_->footerRow();
    if (row < 0)
        return;
    // The rows below are placed by the height the last layout saw.
    if (extraHeight(widget) != (header ? headerHeight_ : footerHeight_))
        delegate_->notifySizeChanged(model_->index(row));
}

void ChatList::doItemsLayout() {
    // Recorded before the base class lays out the rows, so extraChanged() compares against the
    // heights this layout used.
    headerHeight_ = extraHeight(header_);
    footerHeight_ = extraHeight(footer_);
    QListView::doItemsLayout();
    placeExtras();
}

void ChatList::updateGeometries() {
    QListView::updateGeometries();
    placeExtras();
}

void ChatList::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    placeExtras();
}

bool ChatList::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == header_ || watched == footer_) &&
        (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)) {
        QWidget* widget = static_cast<QWidget*>(watched);
        // The widget's own layout runs after this filter: look again later.
        QMetaObject::invokeMethod(
            this,
            [this, w = QPointer<QWidget>(widget)] {
                if (w)
                    extraChanged(w);
            },
            Qt::QueuedConnection);
    }
    return QListView::eventFilter(watched, event);
}

bool ChatList::viewportEvent(QEvent* event) {
    // A child widget whose size hint changes posts this event to its parent, which for header and
    // footer is the viewport.
    if (event->type() == QEvent::LayoutRequest) {
        if (header_)
            extraChanged(header_);
        if (footer_)
            extraChanged(footer_);
    }
    return QListView::viewportEvent(event);
}

// Runs for focus changes anywhere in the application, so it reacts only to widgets inside the
// header or footer, such as a field reached with Tab.
void ChatList::ensureFocusVisible(QWidget* focused) {
    if (!focused || focused == this)
        return;
    const bool inside =
        (header_ && header_->isAncestorOf(focused)) || (footer_ && footer_->isAncestorOf(focused));
    if (inside)
        reveal(focused);
}

// Scrolls just far enough to leave 16 pixels around the widget. In a view 500 high, a widget at
// 480 with height 40 ends at 519, so the bar moves by 519 - 500 + 16 = 35. The minimum stops a
// widget taller than the view from losing its top edge.
void ChatList::reveal(QWidget* widget) {
    if (!widget || !viewport()->isAncestorOf(widget))
        return;
    const QRect r(widget->mapTo(viewport(), QPoint(0, 0)), widget->size());
    const int margin = 16;
    QScrollBar* bar = verticalScrollBar();
    if (r.top() < margin)
        bar->setValue(bar->value() + r.top() - margin);
    else if (r.bottom() > viewport()->height() - margin)
        bar->setValue(bar->value() + std::min(r.top() - margin, r.bottom() - viewport()->height() + margin));
}

// Finds the button or link under a viewport position. Text and boxes do not count, and a disabled
// button is still returned, so callers check enabled().
std::optional<ChatList::Hit> ChatList::hitAt(const QPoint& pos) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || model_->kind(index.row()) != ChatModel::Kind::message)
        return std::nullopt;
    const QRect row = visualRect(index);
    for (const Piece& piece : delegate_->geometry(index.row()).pieces) {
        if (piece.kind != Piece::Kind::stepButton && piece.kind != Piece::Kind::reviewLink)
            continue;
        if (delegate_->placed(row, piece.rect).contains(pos))
            return Hit{index.row(), piece.kind};
    }
    return std::nullopt;
}

bool ChatList::enabled(const Hit& hit) const {
    // The review link stays usable while a question or capture runs.
    return hit.kind == Piece::Kind::reviewLink || (owner_ && !busy_);
}

void ChatList::trigger(const Hit& hit) {
    const ChatMessage* m = model_->message(hit.row);
    if (!m || !enabled(hit))
        return;
    if (hit.kind == Piece::Kind::stepButton)
        Q_EMIT nextActionClicked(m->nextCode);
    else if (hit.kind == Piece::Kind::reviewLink && m->documentId)
        Q_EMIT reviewClicked(*m->documentId);
}

// Takes a message index, not a row, and answers in viewport coordinates. The rectangle is empty
// when the message or that button does not exist.
QRect ChatList::buttonRect(int messageIndex, Button button) const {
    const int row = model_->rowOfMessage(messageIndex);
    if (!model_->message(row))
        return {};
    const Piece::Kind kind = button == Button::nextAction ? Piece::Kind::stepButton : Piece::Kind::reviewLink;
    const QRect rowRect = visualRect(model_->index(row));
    for (const Piece& piece : delegate_->geometry(row).pieces)
        if (piece.kind == kind)
            return delegate_->placed(rowRect, piece.rect);
    return {};
}

void ChatList::mouseMoveEvent(QMouseEvent* event) {
    std::optional<Hit> hit = hitAt(event->position().toPoint());
    // A disabled button counts as nothing under the mouse, so it gets neither the hand cursor nor
    // the hover fill.
    if (hit && !enabled(*hit))
        hit.reset();
    if (hit != hovered_) {
        hovered_ = hit;
        viewport()->setCursor(hit ? Qt::PointingHandCursor : Qt::ArrowCursor);
        viewport()->update();
    }
    QListView::mouseMoveEvent(event);
}

void ChatList::leaveEvent(QEvent* event) {
    if (hovered_) {
        hovered_.reset();
        viewport()->unsetCursor();
        viewport()->update();
    }
    QListView::leaveEvent(event);
}

void ChatList::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton ? hitAt(event->position().toPoint()) : std::nullopt;
    QListView::mousePressEvent(event);
}

void ChatList::mouseReleaseEvent(QMouseEvent* event) {
    // Cleared on release whatever happens next, so an old press cannot pair with a later release.
    // The click counts when both fall on the same piece of the same row; dragging off cancels it.
    const std::optional<Hit> pressed = std::exchange(pressed_, std::nullopt);
    QListView::mouseReleaseEvent(event);
    if (pressed && event->button() == Qt::LeftButton && hitAt(event->position().toPoint()) == pressed)
        trigger(*pressed);
}

void ChatList::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click on a button counts as one press; nothing else to do.
    pressed_ = event->button() == Qt::LeftButton ? hitAt(event->position().toPoint()) : std::nullopt;
}

void ChatList::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        // Without a current row this is -1, message() gives null and the key goes on to the base
        // class, as it does for header and footer.
        const int row = currentIndex().row();
        if (const ChatMessage* m = model_->message(row)) {
            // The row's next step when it can be taken, else its review link.
            const Hit step{row, Piece::Kind::stepButton};
            const Hit link{row, Piece::Kind::reviewLink};
            if (m->hasNextAction && nextActionLabel(m->nextCode) && enabled(step))
                trigger(step);
            else if (m->documentId)
                trigger(link);
            // Accepted even when the bubble offers nothing to trigger, so the key goes no further.
            event->accept();
            return;
        }
    }
    QListView::keyPressEvent(event);
}

} // namespace kwantel::documents
