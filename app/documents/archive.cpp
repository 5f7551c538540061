/*
 * Decodes the service's archive answer into items, words their codes and dates in the current
 * language, and filters them for a list view. readAnswer() checks the answer's shape, and
 * setItems() then prepares a search text and a month key per item. refilter() builds the list of
 * shown rows from the group and the query, and data() follows a row back to its item through that
 * list. Month keys hold no translated text, so a heading is put into words when it is read.
 */
#include "documents/archive.h"

#include "core/bidi.h"
#include "core/errors.h"
#include "core/l10n.h"
#include "core/main.h"
#include "documents/shared.h"

namespace kwantel {

std::optional<ArchiveItem> ArchiveItem::fromJson(const Json& element) {
    if (!element.is_object())
        return std::nullopt;
    ArchiveItem item;
    item.id = json::display(json::member(element, "id"));
    item.group = json::text(element, "group");
    item.title = json::text(element, "title");
    if (json::member(element, "subtitle").is_string())
        item.subtitle = json::text(element, "subtitle");
    if (json::member(element, "date").is_string())
        item.date = json::text(element, "date");
    item.status = json::text(element, "status");
    item.amountCents = json::optInteger(element, "amountCents");
    item.mime = json::text(element, "mime");
    item.path = json::text(element, "path");
    item.fileName = json::text(element, "fileName");
    item.json = element;
    return item;
}

// The archive page walks this list to make its chips, so a code that is absent here gets no chip,
// though its items still show under "ALL".
QStringList ArchiveGroup::codes() {
    return {QStringLiteral("PURCHASES"), QStringLiteral("RECEIPTS"), QStringLiteral("SALES"),
            QStringLiteral("OFFICIAL"),  QStringLiteral("PAYROLL"),  QStringLiteral("OTHER")};
}

namespace archive_page {

QString archiveGroupLabel(const QString& code) {
    if (code == QLatin1String("PURCHASES"))
        return l10n::tr("Inkoopfacturen", "Purchase invoices", "فواتير الشراء");
    if (code == QLatin1String("RECEIPTS"))
        return l10n::tr("Bonnetjes", "Receipts", "الإيصالات");
    if (code == QLatin1String("SALES"))
        return l10n::tr("Verkoop", "Sales", "المبيعات");
    if (code == QLatin1String("OFFICIAL"))
        return l10n::tr("Officiële brieven", "Official letters", "الرسائل الرسمية");
    if (code == QLatin1String("PAYROLL"))
        return l10n::tr("Personeel", "Staff", "الموظفون");
    if (code == QLatin1String("OTHER"))
        return l10n::tr("Overig", "Other", "أخرى");
    return l10n::tr("Alles", "All", "الكل");
}

QString statusLabel(const QString& status) {
    if (status == QLatin1String("BOOKED"))
        return l10n::tr("Geboekt", "Booked", "مسجّل");
    if (status == QLatin1String("TO_REVIEW"))
        return l10n::tr("Te controleren", "To check", "للمراجعة");
    if (status == QLatin1String("SIGNED"))
        return l10n::tr("Ondertekend", "Signed", "موقّع");
    if (status == QLatin1String("DRAFT"))
        return l10n::tr("Concept", "Draft", "مسودة");
    return l10n::tr("Gearchiveerd", "Filed", "محفوظ");
}

// Takes the year from the first four characters and the month from the two at index 5:
// "2024-03-15" gives "2024-3". Without a date, or with fewer than seven characters, the key is
// empty.
QString monthKey(const std::optional<QString>& date) {
    if (!date || date->size() < 7)
        return {};
    bool ok = false;
    int month = date->mid(5, 2).toInt(&ok);
    // A month that is no number counts as January, so "2024-xx" gets the key "2024-1".
    if (!ok)
        month = 1;
    // The prefix tells monthHeaderOfKey() to show the text as it stands: "2024-13-01" becomes
    // "raw:2024-13", and its month does not reach l10n::monthName().
    if (month < 1 || month > 12)
        return QStringLiteral("raw:") + date->left(7);
    return date->left(4) + QLatin1Char('-') + QString::number(month);
}

QString monthHeaderOfKey(const QString& key) {
    if (key.isEmpty())
        return l10n::tr("Geen datum", "No date", "بدون تاريخ");
    if (key.startsWith(QLatin1String("raw:")))
        return key.mid(4);
    // The last dash is the one monthKey() put before the month. In "2024-3" it is at index 4,
    // which leaves 3 as the month and "2024" as the year.
    const qsizetype dash = key.lastIndexOf(QLatin1Char('-'));
    return l10n::monthName(key.mid(dash + 1).toInt()) + QLatin1Char(' ') + key.left(dash);
}

QString monthHeader(const std::optional<QString>& date) {
    return monthHeaderOfKey(monthKey(date));
}

Answer readAnswer(const Json& answer) {
    if (!answer.is_object())
        throw JsonFormatError(documents::unexpectedAnswer());
    const Json& items = json::member(answer, "items");
    if (!items.is_array())
        throw JsonFormatError(documents::unexpectedAnswer());
    Answer out;
    out.items.reserve(items.size());
    // Elements that are no objects are dropped without an error, so the result can hold fewer
    // items than the answer.
    for (const Json& element : items)
        if (auto item = ArchiveItem::fromJson(element))
            out.items.push_back(std::move(*item));
    const Json& counts = json::member(answer, "counts");
    if (counts.is_object())
        out.counts = counts;
    return out;
}

} // namespace archive_page

namespace documents {

ArchiveModel::ArchiveModel(QObject* parent) : QAbstractListModel(parent) {}

// items_, haystacks_ and monthKeys_ share one index, so all three are rebuilt together before
// refilter() reads them. Preparing the texts here spares refilter() that work on each change of
// the query.
void ArchiveModel::setItems(std::vector<ArchiveItem> items) {
    items_ = std::move(items);
    haystacks_.clear();
    monthKeys_.clear();
    haystacks_.reserve(items_.size());
    monthKeys_.reserve(items_.size());
    for (const ArchiveItem& item : items_) {
        // The search covers the title, the subtitle and the date as the service wrote it, so
        // "2024-03" finds a month. The spaces keep the end of one field from joining the start of
        // the next.
        haystacks_.push_back((item.title + QLatin1Char(' ') + item.subtitle.value_or(QString()) +
                              QLatin1Char(' ') + item.date.value_or(QString()))
                                 .toLower());
        monthKeys_.push_back(archive_page::monthKey(item.date));
    }
    refilter();
}

void ArchiveModel::setGroup(const QString& group) {
    if (group == group_)
        return;
    group_ = group;
    refilter();
}

void ArchiveModel::setQuery(const QString& query) {
    if (query == query_)
        return;
    // When just outer spaces or letter case differ, the new text is stored but the filter result
    // is the same, so the model reset, which would clear a view's selection, is skipped.
    const QString before = query_.trimmed().toLower();
    query_ = query;
    if (query_.trimmed().toLower() != before)
        refilter();
}

void ArchiveModel::refilter() {
    beginResetModel();
    const QString q = query_.trimmed().toLower();
    const bool everyGroup = group_ == QLatin1String(ArchiveGroup::all);
    shown_.clear();
    headings_.clear();
    const QString* lastKey = nullptr;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (!everyGroup && items_[i].group != group_)
            continue;
        if (!q.isEmpty() && !haystacks_[i].contains(q))
            continue;
        // A row gets a heading when its key differs from that of the shown row before it;
        // filtered-out items do not count. Keys 2024-3, 2024-3, 2024-2 give true, false, true. A
        // month that comes back later in the service's order gets its heading again.
        headings_.push_back(!lastKey || *lastKey != monthKeys_[i]);
        lastKey = &monthKeys_[i];
        shown_.push_back(int(i));
    }
    endResetModel();
}

int ArchiveModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(shown_.size());
}

QVariant ArchiveModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(shown_.size()))
        return {};
    // shown_ turns the row into an index for items_ and monthKeys_, while headings_ is indexed by
    // the row itself.
    const std::size_t at = std::size_t(shown_[std::size_t(index.row())]);
    const ArchiveItem& item = items_[at];
    switch (role) {
    case Qt::DisplayRole:
        return item.title;
    case HeadingRole:
        // An empty text means no heading; the delegate tests for that to choose the row's height.
        return headings_[std::size_t(index.row())] ? archive_page::monthHeaderOfKey(monthKeys_[at])
                                                   : QString();
    case SecondLineRole: {
        // A line of the interface's language: the service's texts in it are
        // isolated, so that it reads in the interface's direction ("مسجّل"
        // first in Arabic) with each of them in its own.
        QStringList parts;
        if (item.subtitle)
            parts << bidi::isolate(*item.subtitle);
        if (item.date)
            parts << main::isolateLtr(*item.date);
        parts << archive_page::statusLabel(item.status);
        return parts.join(QStringLiteral(" · "));
    }
    case AmountRole:
        return item.amountCents ? main::euro(*item.amountCents) : QString();
    case ToReviewRole:
        return item.status == QLatin1String("TO_REVIEW");
    case GroupRole:
        return item.group;
    default:
        return {};
    }
}

QStringList ArchiveModel::headings() const {
    QStringList out;
    for (std::size_t row = 0; row < shown_.size(); ++row)
        if (headings_[row])
            out << archive_page::monthHeaderOfKey(monthKeys_[std::size_t(shown_[row])]);
    return out;
}

} // namespace documents
} // namespace kwantel
