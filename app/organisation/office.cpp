/*
 * Shows an office its clients as a scrolling list of painted cards, with totals, filter tiles and
 * the way into one client's books. `OfficePage::load` decodes the answer into `Client` values and
 * hands them to `ClientModel`; `ClientFilter` stands between that model and the list and lets
 * through what `matches` accepts. `ClientDelegate` measures and paints a card from the same cached
 * layout, and a reset of the model empties that cache. `render` derives what is visible from the
 * totals and the number of filtered rows, so it runs again after the filter changes.
 */
#include "organisation/office.h"

#include "core/api.h"
#include "core/bidi.h"
#include "core/features.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/widgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <optional>
#include <vector>

namespace kwantel {

namespace office {

// Decodes the whole client at once into texts and flags, so that filtering, measuring and painting
// later work without JSON.
Client Client::fromJson(const Json& client) {
    Client c;
    c.id = json::display(json::member(client, "id"));
    c.name = json::display(json::member(client, "name"));
    c.role = json::display(json::member(client, "role"));
    c.access = json::display(json::member(client, "access"));
    const Json& vat = json::member(client, "vat");
    c.hasVat = vat.is_object();
    // Without a VAT object the VAT fields keep their defaults, so they mean something only when
    // `hasVat` is set.
    if (c.hasVat) {
        c.vatStatus = json::display(json::member(vat, "status"));
        c.vatPeriod = json::display(json::member(vat, "period"));
        c.vatDeadline = json::display(json::member(vat, "deadline"));
        const Json& days = json::member(vat, "daysLeft");
        // The number and its text are set together: the number serves comparisons and plural
        // forms, the text is what the sentence shows. A value that is not a number leaves
        // `daysLeft` empty, which `vatLine` words as a due date instead.
        if (days.is_number()) {
            c.daysLeft = days.get<double>();
            c.daysText = json::display(days);
        }
    }
    const Json& activation = json::member(client, "activation");
    // An absent activation stays an empty optional, apart from any text. The card then shows no
    // pending line, yet the setup filter still includes the client.
    if (!activation.is_null())
        c.activation = json::display(activation);
    const Json& tasks = json::member(client, "tasks");
    // Any element counts here, while the loop below keeps only objects. A list holding just the
    // number 5 sets `hasTasks` but gives no chips, which is why the layout tests `tasks` and not
    // this flag.
    c.hasTasks = tasks.is_array() && !tasks.empty();
    for (const Json& task : json::list(client, "tasks"))
        if (task.is_object())
            c.tasks.append(Task{json::display(json::member(task, "type")),
                                json::display(json::member(task, "count")),
                                json::member(task, "severity") == Json("high")});
    return c;
}

bool matches(const Client& client, Filter filter) {
    switch (filter) {
    case Filter::vat:
        // A missing count of days does not exclude a client. With the status "DUE", 14 days passes
        // and 15 does not; a negative count passes as well.
        return client.hasVat &&
               (client.vatStatus == QLatin1String("OVERDUE") || client.vatStatus == QLatin1String("DUE")) &&
               (!client.daysLeft || *client.daysLeft <= 14);
    case Filter::tasks:
        return client.hasTasks;
    case Filter::setup:
        // Comparing an empty optional with a text gives false, so a client without an activation
        // needs setup. An "ACTIVE" one is listed only while its access is not "OK": "ACTIVE" with
        // "TWO_STEP_REQUIRED" is in, "ACTIVE" with "OK" is out.
        if (client.activation == QStringLiteral("ACTIVE"))
            return client.access != QLatin1String("OK");
        return true;
    case Filter::all:
        break;
    }
    return true;
}

// A code that is not in the table comes back unchanged, so a new kind of task still gets a chip,
// with the service's own text.
QString officeTaskLabel(const QString& type) {
    struct Label {
        const char* code;
        const char* nl;
        const char* en;
        const char* ar;
    };
    // The columns are the code, Dutch, English and Arabic. The last three go to `l10n::tr` in that
    // order, so a new row has to keep it.
    static const Label labels[] = {
        {"BANK_TO_CHECK", "Banklijnen te controleren", "Bank lines to check", "حركات بنكية للمراجعة"},
        {"INVOICES_TO_CONFIRM", "Facturen te bevestigen", "Invoices to confirm", "فواتير للتأكيد"},
        {"SUPPLIER_CREDITS_TO_CONFIRM", "Creditnota's te bevestigen", "Credit notes to confirm",
         "إشعارات دائنة للتأكيد"},
        {"CUSTOMER_INVOICES_TO_CONFIRM", "Verkoopfacturen te bevestigen", "Sales invoices to confirm",
         "فواتير مبيعات للتأكيد"},
        {"INVOICES_OVERDUE", "Facturen over de termijn", "Invoices overdue", "فواتير متأخرة"},
        {"CUSTOMER_PAYMENTS_OVERDUE", "Betalingen van klanten te laat", "Customer payments overdue",
         "مدفوعات عملاء متأخرة"},
        {"CUSTOMER_REFUNDS_DUE", "Terugbetalingen aan klanten", "Customer refunds due",
         "مبالغ مستردة للعملاء"},
        {"SUPPLIER_REFUNDS_DUE", "Terugbetalingen van leveranciers", "Supplier refunds due",
         "مبالغ مستردة من الموردين"},
        {"PAYROLL_MISSING", "Loonrun ontbreekt", "Payroll run missing", "مسير الرواتب ناقص"},
        {"VAT_DUE", "Btw-aangifte", "VAT return", "إقرار ضريبة القيمة المضافة"},
    };
    for (const Label& l : labels)
        if (type == QLatin1String(l.code))
            return l10n::tr(l.nl, l.en, l.ar);
    return type;
}

QString roleLabel(const QString& role) {
    if (role == QLatin1String("OWNER"))
        return l10n::tr("Eigenaar", "Owner", "المالك");
    if (role == QLatin1String("MANAGER"))
        return l10n::tr("Beheerder", "Manager", "مدير");
    if (role == QLatin1String("REVIEWER"))
        return l10n::tr("Controleur", "Reviewer", "مراجع");
    if (role == QLatin1String("DATA_ENTRY"))
        return l10n::tr("Invoer", "Data entry", "إدخال البيانات");
    // An unknown role is shown as it came and not left blank.
    return role;
}

// A count of days as a whole number for its words (a fraction takes the
// words for many).
qint64 wholeDays(double days) {
    // The range is tested before the conversion, because converting a double that does not fit an
    // integer is undefined. 3.0 gives 3, while 2.5, infinity and NaN give 0.
    return days == std::floor(days) && std::abs(days) < 1e9 ? qint64(days) : 0;
}

StatusLine vatLine(const Client& client) {
    // An empty line makes the card leave out the status row altogether.
    if (!client.hasVat)
        return {};
    // The service's period and date go into the sentence cut as a line's
    // text is, so that the card never lays out a whole page of them.
    const QString period = main::isolateLtrAlways(bidi::oneLine(client.vatPeriod));
    const QString deadline = main::isolateLtrAlways(bidi::oneLine(client.vatDeadline));
    if (client.vatStatus == QLatin1String("FILED"))
        return {l10n::tr("Btw %1 aangegeven", "VAT %1 filed", "ضريبة القيمة المضافة %1 مقدَّمة").arg(period),
                QStringLiteral("green")};
    if (client.vatStatus == QLatin1String("OVERDUE"))
        return {l10n::tr("Btw %1 te laat (%2)", "VAT %1 overdue (%2)", "ضريبة القيمة المضافة %1 متأخرة (%2)")
                    .arg(period, deadline),
                QStringLiteral("red")};
    if (client.vatStatus == QLatin1String("DUE")) {
        if (!client.daysLeft)
            // Due without a count of days: the deadline itself, as a warning.
            return {
                l10n::tr("Btw %1 uiterlijk %2", "VAT %1 due by %2", "ضريبة القيمة المضافة %1 مستحقة حتى %2")
                    .arg(period, deadline),
                QStringLiteral("amber")};
        // The days go in through `replace`, because the Arabic forms for one and two days contain
        // no `%2`, and `arg` warns when a marker is missing. The period fills `%1` afterwards.
        // With 7 days or fewer the tone is amber; with 8 it is empty, which `Tones::of` paints in
        // the ordinary text colour.
        return {l10n::pluralForm(
                    wholeDays(*client.daysLeft), {"Btw %1: nog %2 dag", "Btw %1: nog %2 dagen"},
                    {"VAT %1: %2 days left"},
                    {"ضريبة القيمة المضافة %1: باقي يوم واحد", "ضريبة القيمة المضافة %1: باقي يومان",
                     "ضريبة القيمة المضافة %1: باقي %2 أيام", "ضريبة القيمة المضافة %1: باقي %2 يومًا",
                     "ضريبة القيمة المضافة %1: باقي %2 يوم"})
                    .replace(QLatin1String("%2"), main::isolateLtrAlways(bidi::oneLine(client.daysText)))
                    .arg(period),
                *client.daysLeft <= 7 ? QStringLiteral("amber") : QString()};
    }
    // Reached for any status that was not handled above, an empty one included.
    return {l10n::tr("Btw-periode nog niet bevestigd", "VAT period not confirmed yet",
                     "فترة ضريبة القيمة المضافة لم تؤكَّد بعد"),
            QStringLiteral("grey")};
}

// Access is decided before VAT: the VAT line appears only for "OK". Any value other than the two
// tested here, also an empty one, is explained as a matter of the client's role.
StatusLine statusLine(const Client& client) {
    if (client.access == QLatin1String("TWO_STEP_REQUIRED"))
        return {l10n::tr("Zet inloggen in twee stappen aan om cijfers te zien.",
                         "Turn on two-step sign-in to see figures.",
                         "فعّل تسجيل الدخول بخطوتين لرؤية الأرقام."),
                QStringLiteral("amber")};
    if (client.access == QLatin1String("OK"))
        return vatLine(client);
    return {l10n::tr("Uw rol toont de cijfers van deze klant niet.",
                     "Your role does not show this client’s figures.", "دورك لا يعرض أرقام هذا العميل."),
            QStringLiteral("grey")};
}

// --- models ----------------------------------------------------------------------

void ClientModel::setClients(QList<Client> clients) {
    // The list is swapped between the two reset calls, as Qt requires. The reset signal also
    // empties the delegate's cache, which goes by row number and would otherwise give new clients
    // the heights of the old ones.
    beginResetModel();
    clients_ = std::move(clients);
    endResetModel();
}

int ClientModel::rowCount(const QModelIndex& parent) const {
    // The list is flat. Qt asks for the children of an item with a valid parent, and no client has
    // any.
    return parent.isValid() ? 0 : int(clients_.size());
}

QVariant ClientModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= clients_.size())
        return {};
    const Client& c = clients_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    // The cards are painted by the delegate, so the name is also given as the text that assistive
    // tools read.
    case Qt::AccessibleTextRole:
        return c.name;
    case IdRole:
        return c.id;
    // Gives the row number in this model, not the client itself. Asked through the filter it is
    // still the row in this model, which may differ from the row on screen.
    case ClientRole:
        return index.row();
    default:
        return {};
    }
}

void ClientFilter::setFilter(Filter filter) {
    filter_ = filter;
    // Makes the proxy test its rows again with the new filter; storing the filter alone would
    // leave the visible rows as they were.
    invalidateFilter();
}

bool ClientFilter::filterAcceptsRow(int row, const QModelIndex&) const {
    const auto* model = qobject_cast<const ClientModel*>(sourceModel());
    // Without a `ClientModel` as its source nothing is accepted. The row is checked against the
    // model's size before the client is fetched.
    return model && row < model->rowCount() && matches(model->client(row), filter_);
}

namespace {

// The colours of the cards, as in the books: red, amber, green and grey.
struct Tones {
    QColor text{0x1A, 0x24, 0x20};
    QColor muted{0x53, 0x63, 0x5C};
    QColor red{0xB3, 0x26, 0x1E};
    QColor amber{0xB2, 0x6A, 0x00};
    QColor green{0x1E, 0x7D, 0x4F};
    QColor border{0xD5, 0xE3, 0xDC};
    QColor focus{0x12, 0x61, 0x53};
    QColor hover{0xF7, 0xFB, 0xF9};
    QColor chipHigh{0xFC, 0xE4, 0xE2};
    QColor chipNormal{0xE3, 0xF1, 0xEA};

    QColor of(const QString& tone) const {
        if (tone == QLatin1String("red"))
            return red;
        if (tone == QLatin1String("amber"))
            return amber;
        if (tone == QLatin1String("green"))
            return green;
        if (tone == QLatin1String("grey"))
            return muted;
        // The fallback for an empty or unknown tone, such as a VAT return that is still more than
        // a week away.
        return text;
    }
};
const Tones kTones;

constexpr int kGap = 5;   // between cards
constexpr int kPad = 16;  // inside a card
constexpr int kLine = 6;  // between lines
constexpr int kIcon = 16; // receipt icon and chevron
constexpr int kChipPadX = 9;
constexpr int kChipPadY = 3;
constexpr int kChipGap = 6;

// Paints one client as a card. Everything is laid out left to right and
// mirrored for right-to-left languages. The layout of each row is kept per
// width until the clients, the font or the language change, so that painting
// and scrolling measure no text again.
class ClientDelegate final : public QStyledItemDelegate {
  public:
    ClientDelegate(const ClientModel* model, QObject* parent) : QStyledItemDelegate(parent) {
        // The cache goes by row number, so it cannot outlive the list it was measured for. `this`
        // as the context ends the connection together with the delegate.
        connect(model, &QAbstractItemModel::modelReset, this, [this] { cache_.clear(); });
    }

    // The client of a row and its row in the client model.
    static std::pair<const Client*, int> clientAt(const QModelIndex& index) {
        const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(index.model());
        const auto* model = proxy ? qobject_cast<const ClientModel*>(proxy->sourceModel())
                                  : qobject_cast<const ClientModel*>(index.model());
        // With a filter on, row 0 on screen may be row 5 of the model. The model's row is returned
        // because the cache is keyed by it, so changing the filter keeps the layouts already made.
        const QModelIndex source = proxy ? proxy->mapToSource(index) : index;
        if (!model || !source.isValid() || source.row() >= model->rowCount())
            return {nullptr, -1};
        return {&model->client(source.row()), source.row()};
    }

    // Places within a card in left-to-right coordinates. A rectangle that stays null means that
    // part is absent, which `paint` tests. `height` covers the whole item, including the gaps
    // around the card.
    struct Layout {
        QRect card, name, role, chevron, statusIcon, status, pending;
        QList<QPair<QRect, int>> chips; // rect and task index
        int height = 0;
    };

    // Measuring and painting both take their fonts from this function and `smallOf`; a size
    // changed in only one of the two would make text overrun its rectangle.
    static QFont boldOf(QFont font) {
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.08);
        return font;
    }
    static QFont smallOf(QFont font) {
        font.setPointSizeF(font.pointSizeF() * 0.9);
        return font;
    }
    // A task's chip: its label and count, each cut for one line (an
    // unknown kind shows the service's own text).
    static QString chipText(const Task& task) {
        return bidi::oneLine(officeTaskLabel(task.type)) + QStringLiteral(" · ") + bidi::oneLine(task.count);
    }

    // The layout in coordinates relative to the item's top left, left to right.
    static Layout layoutFor(const Client& client, const QFont& font, int width) {
        Layout l;
        const QFontMetrics bold(boldOf(font));
        const QFontMetrics normal(font);
        const QFontMetrics small(smallOf(font));
        // The padding goes off both sides: a width of 400 leaves 400 - 32 = 368. The floor of 80
        // keeps the rectangles from turning negative while the view is still very narrow.
        const int inner = std::max(width - 2 * kPad, 80);
        int y = kGap + kPad;
        const QString role = bidi::oneLine(roleLabel(client.role));
        // The role gets at most a third of the inner width, 122 of 368, so that a long one cannot
        // push out the client's name.
        const int roleWidth = std::min(normal.horizontalAdvance(role) + 2, inner / 3);
        l.chevron = QRect(kPad + inner - kIcon, y + (bold.height() - kIcon) / 2, kIcon, kIcon);
        // Placed from right to left: the chevron at the edge, the role 6 pixels before it, and the
        // name in what remains. With an inner width of 368 the chevron starts at 368, a role of 60
        // wide at 302, and the name gets 302 - 12 - 16 = 274. The floor of 20 keeps a narrow card
        // from giving the name a negative width.
        l.role = QRect(l.chevron.left() - 6 - roleWidth, y, roleWidth, bold.height());
        l.name = QRect(kPad, y, std::max(l.role.left() - 12 - kPad, 20), bold.height());
        y += bold.height() + kLine;
        const StatusLine status = statusLine(client);
        if (!status.text.isEmpty()) {
            // Only a client with access has a VAT line, and only that line gets the receipt icon.
            // Its text then starts at 16 + 16 + 6 = 38 instead of 16.
            const bool vat = client.access == QLatin1String("OK");
            const int textLeft = vat ? kPad + kIcon + 6 : kPad;
            // The rectangle is far taller than needed, so that wrapping is limited by the width
            // alone and the result gives the true height. `paint` has to draw with the same font,
            // width and wrap flag, or the lines below would overlap.
            const QRect bounds = normal.boundingRect(QRect(textLeft, y, kPad + inner - textLeft, 10000),
                                                     Qt::TextWordWrap, status.text);
            l.status = QRect(textLeft, y, kPad + inner - textLeft, bounds.height());
            if (vat)
                l.statusIcon = QRect(kPad, y + (normal.height() - kIcon) / 2, kIcon, kIcon);
            y += bounds.height() + kLine;
        }
        if (client.activation && *client.activation != QLatin1String("ACTIVE")) {
            l.pending = QRect(kPad, y, inner, normal.height());
            y += normal.height() + kLine;
        }
        if (!client.tasks.isEmpty()) {
            int x = kPad;
            const int chipHeight = small.height() + 2 * kChipPadY;
            for (int i = 0; i < client.tasks.size(); ++i) {
                // The width is the text plus 9 pixels of padding on both sides and 2 spare. A chip
                // wider than the card is capped at the inner width, and `paint` then cuts its text
                // short.
                const int w =
                    std::min(small.horizontalAdvance(chipText(client.tasks[i])) + 2 * kChipPadX + 2, inner);
                // With an inner width of 368 the right edge is at 384, so a chip of 100 at x = 300
                // would reach 400 and moves to a new row. The test on `x` keeps the first chip of
                // a row in place, otherwise a chip could leave an empty row above it.
                if (x > kPad && x + w > kPad + inner) {
                    x = kPad;
                    y += chipHeight + kChipGap;
                }
                l.chips.append({QRect(x, y, w, chipHeight), i});
                x += w + kChipGap;
            }
            y += chipHeight + kLine;
        }
        // The last block has already added the line gap of 6, so 10 more bring the bottom padding
        // to the full 16.
        y += kPad - kLine;
        // The item is taller than the card: 5 pixels stay free above it and, through the next
        // line, 5 below it.
        l.card = QRect(0, kGap, width, y - kGap);
        l.height = y + kGap;
        return l;
    }

    // The kept layout of a client row at a width, made when missing.
    const Layout& layoutAt(int row, const Client& client, const QFont& font, int width) const {
        const int language = int(l10n::current());
        // The font and the language apply to the whole cache, not to single entries, so a change
        // in either drops every kept layout.
        if (font != font_ || language != language_) {
            cache_.clear();
            font_ = font;
            language_ = language;
        }
        // A fourth width empties the cache completely rather than dropping the oldest one. This
        // has to happen before the reference below is taken, as clearing would leave it dangling.
        if (!cache_.contains(width) && cache_.size() >= kWidthsKept)
            cache_.clear();
        std::vector<std::optional<Layout>>& rows = cache_[width];
        // Rows are measured in the order they are asked for, so the vector grows up to the wanted
        // row and leaves the ones skipped empty until their turn.
        if (rows.size() <= std::size_t(row))
            rows.resize(std::size_t(row) + 1);
        std::optional<Layout>& kept = rows[std::size_t(row)];
        if (!kept)
            kept = layoutFor(client, font, width);
        // The reference is good only until a later call grows or clears the cache. `paint` holds
        // it while drawing and therefore makes no second call.
        return *kept;
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto [client, row] = clientAt(index);
        if (!client)
            return {0, 0};
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        // Text wraps to the width of the viewport, so the height has to be measured for that
        // width. The option's rectangle serves only when no view is given.
        const int width = view ? view->viewport()->width() : option.rect.width();
        return {width, layoutAt(row, *client, option.font, width).height};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const auto [client, row] = clientAt(index);
        if (!client)
            return;
        const bool rtl = option.direction == Qt::RightToLeft;
        const QRect item = option.rect;
        const Layout& l = layoutAt(row, *client, option.font, item.width());
        // Places a left-to-right rectangle into the item, mirrored when needed.
        const auto place = [&](const QRect& r) {
            // Mirroring keeps the distance to the edge: in an item from 0 to 399, a rectangle from
            // 16 to 115 moves to 399 - 115 = 284 and ends at 383, again 16 pixels from its side.
            QRect out = r.translated(item.topLeft());
            if (rtl)
                out.moveLeft(item.left() + item.right() - out.right());
            return out;
        };
        // The painter mirrors left and right itself in a right-to-left layout.
        const int leading = Qt::AlignLeft;

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setLayoutDirection(option.direction);
        const bool focused = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
        QPainterPath card;
        // The outline is drawn centred on the path, so moving it in by half a pixel puts a line of
        // one pixel exactly on the pixel grid and inside the card.
        card.addRoundedRect(QRectF(place(l.card)).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter->fillPath(card, (option.state & QStyle::State_MouseOver) ? kTones.hover : QColor(Qt::white));
        painter->setPen(QPen(focused ? kTones.focus : kTones.border, focused ? 1.6 : 1.0));
        painter->drawPath(card);

        painter->setFont(boldOf(option.font));
        painter->setPen(kTones.text);
        // The name and the role keep their own direction ("B.V." ends in
        // its full stop in a right-to-left card too).
        bidi::drawCell(painter, place(l.name), client->name, option.direction);
        painter->setFont(option.font);
        painter->setPen(kTones.muted);
        bidi::drawCell(painter, place(l.role), roleLabel(client->role), option.direction, false, true);
        {
            const QRect chevron = place(l.chevron);
            // The mirroring is kept within its own save and restore, otherwise the status and the
            // chips drawn afterwards would be mirrored too.
            painter->save();
            if (rtl) {
                // The chevron points the other way in a mirrored layout.
                painter->translate(chevron.center());
                // Scaling works from the painter's origin, so the origin is first moved to the
                // middle of the icon and then back; without that the chevron would be flipped out
                // of the card.
                painter->scale(-1, 1);
                painter->translate(-chevron.center());
            }
            QIcon(QStringLiteral(":/icons/chevron.svg")).paint(painter, chevron);
            painter->restore();
        }

        // The layout keeps only rectangles, so the text is made again here. It comes from the same
        // function as the one that was measured, and so fits its rectangle.
        const StatusLine status = statusLine(*client);
        if (!status.text.isEmpty()) {
            if (!l.statusIcon.isNull())
                QIcon(QStringLiteral(":/icons/receipt.svg")).paint(painter, place(l.statusIcon));
            painter->setPen(kTones.of(status.tone));
            painter->drawText(place(l.status), leading | Qt::AlignTop | Qt::TextWordWrap, status.text);
        }
        if (!l.pending.isNull()) {
            painter->setPen(kTones.amber);
            painter->drawText(
                place(l.pending), leading | Qt::AlignVCenter,
                l10n::tr("Verificatie loopt nog", "Verification still pending", "التحقق ما زال جارياً"));
        }
        if (!l.chips.isEmpty()) {
            const QFont small = smallOf(option.font);
            painter->setFont(small);
            const QFontMetrics sm(small);
            for (const auto& [rect, i] : l.chips) {
                const Task& task = client->tasks.at(i);
                const QRect r = place(rect);
                QPainterPath chip;
                // A radius of half the height rounds the ends completely.
                chip.addRoundedRect(QRectF(r), r.height() / 2.0, r.height() / 2.0);
                painter->fillPath(chip, task.high ? kTones.chipHigh : kTones.chipNormal);
                painter->setPen(task.high ? kTones.red : kTones.green);
                // The text is cut to the room within the padding, which matters for a chip that
                // was capped at the width of the card.
                painter->drawText(r.adjusted(kChipPadX, 0, -kChipPadX, 0), Qt::AlignCenter,
                                  bidi::elided(chipText(task), sm, r.width() - 2 * kChipPadX));
            }
        }
        painter->restore();
    }

    // How many widths keep their layouts (the list's own and a resize or two).
    static constexpr qsizetype kWidthsKept = 3;

  private:
    // Maps a width to its layouts by row of the client model. It is mutable because Qt's
    // `sizeHint` and `paint` are const but still fill it.
    mutable QHash<int, std::vector<std::optional<Layout>>> cache_;
    mutable QFont font_;
    mutable int language_ = -1;
};

// A filter tile: a large number in the tile's colour over a small label.
class Tile final : public CardButton {
  public:
    Tile(const QString& objectName, const QString& tone, Filter key, QWidget* parent)
        : CardButton(QStringLiteral("tile"), objectName, parent), key(key) {
        setProperty("tone", tone);
        number = new QLabel(this);
        number->setObjectName(objectName + QStringLiteral("Number"));
        number->setProperty("role", "tileNumber");
        number->setProperty("tone", tone);
        number->setTextFormat(Qt::PlainText);
        number->setAlignment(Qt::AlignCenter);
        label = textLabel(this, QStringLiteral("muted"), objectName + QStringLiteral("Label"));
        label->setAlignment(Qt::AlignCenter);
        // The labels cover the button, so they let the mouse through; otherwise a click on the
        // number would not reach the tile.
        for (QWidget* w : {static_cast<QWidget*>(number), static_cast<QWidget*>(label)})
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout()->setContentsMargins(8, 10, 8, 10);
        layout()->addWidget(number);
        layout()->addWidget(label);
        layout()->addStretch(1);
        // Ignoring the preferred width lets the row divide its space evenly, whatever the length
        // of the labels in a language.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setSelected(bool on) {
        // `render` calls this for every tile each time, so an unchanged state returns before the
        // costly restyling.
        if (property("selected").toBool() == on)
            return;
        setProperty("selected", on);
        repolish(this);
    }
    Filter key;
    QLabel* number;
    QLabel* label;
};

} // namespace
// The client list is as high as its cards, so the note below it follows
// the last card; when the window is shorter the list scrolls. Its cards are
// laid out in batches (`QListView::Batched`), and its height counts cards
// only up to the tallest it could be shown, so that a long list is never
// measured whole at once.
class ClientList final : public QListView {
  public:
    explicit ClientList(QWidget* parent = nullptr) : QListView(parent) {
        setLayoutMode(QListView::Batched);
        setBatchSize(kBatch);
    }
    QSize sizeHint() const override {
        // The limit is the larger of the window's height and that of the whole desktop, so the
        // list can fill a window stretched over several screens.
        int most = window() ? window()->height() : 0;
        if (const QScreen* here = screen())
            most = std::max(most, here->virtualGeometry().height());
        const int rows = model() ? model()->rowCount() : 0;
        int height = 0;
        // Measuring stops at the first card past the limit. With a limit of 1000, cards of 120 and
        // no spacing, nine cards make 1080, the loop ends and the height is cut to 1000, however
        // many clients follow.
        for (int row = 0; row < rows && height <= most; ++row)
            height += sizeHintForIndex(model()->index(row, 0)).height() + spacing();
        return {QListView::sizeHint().width(), std::min(height, most) + 2 * frameWidth()};
    }

    // The cards laid out at one go: few enough that a batch never holds
    // the window (the cards in sight come first).
    static constexpr int kBatch = 50;

  protected:
    void updateGeometries() override {
        QListView::updateGeometries();
        // The wanted height depends on the rows, so the surrounding layout is told to ask for it
        // again whenever the view recalculates itself. Without this the list would keep its old
        // height after a filter.
        updateGeometry();
    }
};

} // namespace office

// --- OfficePage -----------------------------------------------------------------

struct OfficePage::Ui {
    // State
    std::optional<Json> totals; // of the last overview; none when it had none
    QString asOf;

    // Widgets
    QToolButton* refresh = nullptr;
    QToolButton* account = nullptr;
    QToolButton* signOut = nullptr;
    QLabel* totalsLine = nullptr;
    QWidget* tilesRow = nullptr;
    QList<office::Tile*> tiles;
    QLabel* emptyNote = nullptr;
    QListView* list = nullptr;
    QWidget* filler = nullptr;
    QLabel* note = nullptr;
    office::ClientModel* model = nullptr;
    office::ClientFilter* filter = nullptr;
};

// Builds the column from top to bottom in the order of the `addWidget` calls. The texts are left
// to `retext` and `render`, and `api` is kept as a reference that must outlive the page.
OfficePage::OfficePage(Api& api, std::function<void(const Json&)> onOpen, std::function<void()> onSignOut,
                       QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), onOpen_(std::move(onOpen)), onSignOut_(std::move(onSignOut)),
      ui_(std::make_unique<Ui>()) {
    setObjectName(QStringLiteral("officePage"));
    Ui& ui = *ui_;

    const auto iconButton = [this](const QString& name, const QString& icon) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setAutoRaise(true);
        b->setIcon(QIcon(icon));
        b->setIconSize(QSize(22, 22));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        return b;
    };
    ui.refresh = iconButton(QStringLiteral("refresh"), QStringLiteral(":/icons/refresh.svg"));
    ui.account = iconButton(QStringLiteral("myAccount"), QStringLiteral(":/icons/account.svg"));
    ui.signOut = iconButton(QStringLiteral("signOut"), QStringLiteral(":/icons/logout.svg"));
    addAction(ui.refresh);
    addAction(l10n::languagePicker(this));
    addAction(ui.account);
    addAction(ui.signOut);

    auto* outer = new QHBoxLayout;
    outer->setContentsMargins(16, 8, 16, 12);
    auto* holder = new QWidget(this);
    // The holder takes the room first, up to 760 pixels; the stretches on both sides share what is
    // left, which centres the column in a wide window.
    holder->setMaximumWidth(760);
    auto* col = new QVBoxLayout(holder);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    outer->addStretch(0);
    outer->addWidget(holder, 1);
    outer->addStretch(0);
    body()->addLayout(outer, 1);

    col->addWidget(loadingBar());
    errorLine()->setObjectName(QStringLiteral("officeError"));
    col->addWidget(errorLine());
    ui.totalsLine = textLabel(holder, QStringLiteral("muted"), QStringLiteral("totalsLine"));
    col->addWidget(ui.totalsLine);

    ui.tilesRow = new QWidget(holder);
    auto* tilesLayout = new QHBoxLayout(ui.tilesRow);
    tilesLayout->setContentsMargins(0, 0, 0, 0);
    tilesLayout->setSpacing(8);
    // The order must match the keys and labels in `render`, which go by position. The first two
    // tiles show different totals but share one filter.
    const std::tuple<const char*, const char*, office::Filter> tiles[] = {
        {"tileVatOverdue", "red", office::Filter::vat},
        {"tileVatDueSoon", "amber", office::Filter::vat},
        {"tileOpenTasks", "green", office::Filter::tasks},
        {"tileSetup", "grey", office::Filter::setup},
    };
    for (const auto& [name, tone, key] : tiles) {
        auto* tile = new office::Tile(QLatin1String(name), QLatin1String(tone), key, ui.tilesRow);
        ui.tiles.append(tile);
        tilesLayout->addWidget(tile, 1);
        // The binding is copied under its own name, as the lambda outlives the loop and a
        // structured binding cannot be captured directly before C++20.
        connect(tile, &QAbstractButton::clicked, this, [this, key = key] { stat(key); });
    }
    col->addWidget(ui.tilesRow);

    ui.emptyNote = textLabel(holder, QStringLiteral("muted"), QStringLiteral("emptyNote"));
    ui.emptyNote->setAlignment(Qt::AlignCenter);
    col->addWidget(ui.emptyNote);

    ui.model = new office::ClientModel(this);
    ui.filter = new office::ClientFilter(this);
    ui.filter->setSourceModel(ui.model);
    ui.list = new office::ClientList(holder);
    ui.list->setObjectName(QStringLiteral("officeClients"));
    ui.list->setModel(ui.filter);
    // The delegate gets the unfiltered model, as its cache has to be emptied when the clients
    // change and not when the filter does.
    ui.list->setItemDelegate(new office::ClientDelegate(ui.model, ui.list));
    ui.list->setFrameShape(QFrame::NoFrame);
    ui.list->setResizeMode(QListView::Adjust);
    ui.list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    ui.list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, the view hears of the pointer only while a button is pressed, and the
    // hover colour would not follow it.
    ui.list->setMouseTracking(true);
    ui.list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Sends the list's key presses through `eventFilter`, where Enter opens a client.
    ui.list->installEventFilter(this);
    col->addWidget(ui.list);
    ui.note = textLabel(holder, QStringLiteral("small"), QStringLiteral("officeNote"));
    col->addWidget(ui.note);
    ui.filler = new QWidget(holder);
    ui.filler->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // Takes the height that a short list leaves over, so that the note stays right under the last
    // card and the column does not spread out.
    col->addWidget(ui.filler, 1);

    // The id is read through the clicked index, so it belongs to the right client whatever the
    // filter does to the row numbers.
    connect(ui.list, &QListView::clicked, this,
            [this](const QModelIndex& index) { open(index.data(office::ClientModel::IdRole).toString()); });
    enableRefresh(ui.refresh);
    connect(ui.signOut, &QToolButton::clicked, this, [this] { signOut(); });
    connect(ui.account, &QToolButton::clicked, this, [this] {
        Navigator* nav = Navigator::of(this);
        if (!nav)
            return;
        // The account page, without a business: the office has no organisation chosen.
        const Feature* account = features::find(QStringLiteral("account"));
        if (!account)
            return;
        FeatureContext c;
        c.api = &api_;
        if (Page* page = features::build(*account, c, QStringLiteral("accountPage")))
            nav->show(page);
    });

    // Stays last: `retext` and `render` use the widgets in `ui_` without testing them, so these
    // must all have been made.
    ready();
}

void OfficePage::retext() {
    Ui& ui = *ui_;
    setTitle(l10n::tr("Mijn kantoor", "My office", "مكتبي"));
    ui.refresh->setToolTip(l10n::tr("Vernieuwen", "Refresh", "تحديث"));
    ui.account->setToolTip(l10n::tr("Mijn account", "My account", "حسابي"));
    ui.signOut->setToolTip(l10n::tr("Uitloggen", "Sign out", "تسجيل الخروج"));
    // The buttons show only icons, so their tooltips also serve as the names for assistive tools.
    for (QToolButton* b : {ui.refresh, ui.account, ui.signOut})
        b->setAccessibleName(b->toolTip());
    // The cards' texts depend on the language too.
    ui.list->doItemsLayout();
    // The delegate notices the new language by itself, but only when asked. Laying out again makes
    // the view ask for the heights, and this repaints the cards.
    ui.list->viewport()->update();
}

// Defined here because `Ui` is a complete type only in this file, and destroying the `unique_ptr`
// to it requires that.
OfficePage::~OfficePage() = default;

office::Filter OfficePage::filter() const {
    return ui_->filter->filter();
}

void OfficePage::stat(office::Filter key) {
    // Clicking the active filter again goes back to all clients. The two VAT tiles share a filter,
    // so clicking the second while the first is active switches it off as well.
    ui_->filter->setFilter(ui_->filter->filter() == key ? office::Filter::all : key);
    render();
}

bool OfficePage::clientsInSight() const {
    const Ui& ui = *ui_;
    // While the list is hidden, this is true only if there is no card it should be showing.
    if (!ui.list->isVisible())
        return ui.filter->rowCount() == 0;
    // Cards are laid out in batches, so a visible list may not have placed its first one yet. An
    // item includes the gap above its card, so a point just inside the corner already finds it.
    return ui.list->indexAt(QPoint(1, 1)).isValid();
}

bool OfficePage::eventFilter(QObject* watched, QEvent* event) {
    // Enter opens the client under the keyboard focus, as a click does.
    if (watched == ui_->list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ui_->list->currentIndex().isValid()) {
            open(ui_->list->currentIndex().data(office::ClientModel::IdRole).toString());
            // Marks the key as handled, so that the list does not act on the same press again.
            return true;
        }
    }
    return Screen::eventFilter(watched, event);
}

// Without totals everything below the error line is hidden. With totals, either the list or the
// empty note shows, depending on whether the filter leaves any rows.
void OfficePage::render() {
    Ui& ui = *ui_;
    ui.list->setEnabled(!busy());
    const bool showTotals = ui.totals.has_value();
    const int shown = ui.filter->rowCount();
    ui.totalsLine->setVisible(showTotals);
    ui.tilesRow->setVisible(showTotals);
    ui.emptyNote->setVisible(showTotals && shown == 0);
    ui.list->setVisible(showTotals && shown > 0);
    ui.note->setVisible(showTotals);
    // The texts below read from the totals, and an empty optional must not be dereferenced.
    if (!showTotals)
        return;
    const Json& totals = *ui.totals;
    ui.totalsLine->setText(
        l10n::plural(json::integer(totals, "clients", 0), json::display(json::member(totals, "clients")),
                     {"%1 klant · stand van %2", "%1 klanten · stand van %2"}, {"%1 clients · as of %2"},
                     {"عميل واحد · حتى %2", "عميلان · حتى %2", "%1 عملاء · حتى %2", "%1 عميلًا · حتى %2",
                      "%1 عميل · حتى %2"})
            .arg(main::isolateLtrAlways(ui.asOf)));
    // Both arrays follow the order in which the constructor made the tiles; a tile moved there has
    // to be moved here too.
    const char* keys[] = {"vatOverdue", "vatDueSoon", "openTasks", "noAccess"};
    const QString labels[] = {
        l10n::tr("Btw te laat", "VAT overdue", "ضريبة متأخرة"),
        l10n::tr("Btw binnen 14 dagen", "VAT within 14 days", "ضريبة خلال 14 يوماً"),
        l10n::tr("Open taken", "Open tasks", "مهام مفتوحة"),
        l10n::tr("Inrichting", "Setup", "الإعداد"),
    };
    for (int i = 0; i < ui.tiles.size(); ++i) {
        office::Tile* tile = ui.tiles[i];
        tile->number->setText(json::display(json::member(totals, keys[i])));
        tile->label->setText(labels[i]);
        tile->setAccessibleName(labels[i]);
        // The comparison is by filter and not by tile, so both VAT tiles are marked when either
        // was clicked.
        tile->setSelected(tile->key == ui.filter->filter());
    }
    ui.emptyNote->setText(l10n::tr("Niets te doen in deze selectie.", "Nothing to do in this selection.",
                                   "لا شيء لفعله في هذا الاختيار."));
    ui.note->setText(
        l10n::tr("Een klant voegt uw kantoor toe onder Instellingen › Leden. Btw-termijnen verschijnen "
                 "zodra de periode bij de activatie is bevestigd.",
                 "A client adds your office under Settings › Members. VAT deadlines show once the "
                 "period is confirmed at activation.",
                 "يضيف العميل مكتبك من الإعدادات › الأعضاء. تظهر مواعيد ضريبة القيمة المضافة بعد "
                 "تأكيد الفترة عند التفعيل."));
}

// The page's own state is written only after the answer has come in and proved to be an object, so
// a failed reload leaves the earlier clients and totals in place.
Task<> OfficePage::load(Guard) {
    // An office may have thousands of clients: each is decoded on a worker
    // as it is read, and no document of the whole answer is built here.
    auto clients = std::make_shared<QList<office::Client>>();
    Api::ListRows rows;
    // Reserving room for the announced number saves moving the list again and again while
    // thousands of clients are added. The callbacks share ownership of it, since they are moved
    // into the request.
    rows.count = [clients](std::size_t items) { clients->reserve(qsizetype(items)); };
    rows.row = [clients](Json& client, std::size_t, int) {
        // An entry that is not an object is skipped, so one odd row does not cost the office its
        // whole list.
        if (client.is_object())
            clients->append(office::Client::fromJson(client));
    };
    const Json answer =
        co_await api_.requestList(QStringLiteral("/office/clients"), "clients", std::move(rows));
    if (!answer.is_object())
        throw Failure(QStringLiteral("Unexpected overview"));
    const Json& totals = json::member(answer, "totals");
    // An answer without usable totals clears the old ones, and `render` then hides the tiles and
    // the list even though clients were read.
    ui_->totals = totals.is_object() ? std::optional<Json>(totals) : std::nullopt;
    ui_->asOf = json::display(json::member(answer, "asOf"));
    // The page touches the shared list only here, after the wait, when the rows have been read; it
    // can therefore be moved out without a copy.
    ui_->model->setClients(std::move(*clients));
}

QString OfficePage::loadFailureText(const std::exception&) const {
    return l10n::tr("Kon het overzicht niet laden", "Could not load the overview",
                    "تعذر تحميل النظرة العامة");
}

Task<bool> OfficePage::open(QString clientId) {
    // An empty id or an action still under way gives a task that simply yields false, so a second
    // click does not start a second request. This lambda captures nothing, as the closure is
    // destroyed at the end of the statement.
    if (clientId.isEmpty() || busy())
        return []() -> Task<bool> { co_return false; }();
    return act([this, clientId](Guard) -> Task<> {
        const Json list = co_await api_.request(QStringLiteral("/organizations"));
        if (!list.is_array())
            throw Failure(l10n::tr("Onverwacht antwoord van de dienst", "Unexpected answer from the service",
                                   "رد غير متوقع من الخدمة"));
        // The ids on both sides went through `json::display`, so they are compared in the same
        // written form. If no organisation matches, the loop ends without opening anything.
        for (const Json& org : list)
            if (org.is_object() && json::display(json::member(org, "id")) == clientId) {
                if (onOpen_)
                    onOpen_(org);
                // Ends at the first match, so that `onOpen_` runs at most once.
                co_return;
            }
    });
}

void OfficePage::signOut() {
    // The session ends on the service too: one cleared only here would stay
    // valid there. Nobody waits for the answer, so a stalled network never
    // holds the user here and a refusal changes nothing; the request is
    // built now, with the session that `onSignOut` forgets next.
    api_.sendWithoutWaiting(QStringLiteral("/auth/logout"));
    if (onSignOut_)
        onSignOut_();
}

} // namespace kwantel
