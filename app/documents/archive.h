#pragma once
// The archive's data: one stored document (`ArchiveItem`), the document
// groups with their labels, the month headings, and the list model that
// filters the items by group and search text and knows where a month
// heading goes.
#include "core/json.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace kwantel {

// One stored document as the archive lists it. It also serves unchanged as a
// `DocumentRef` (`json`).
struct ArchiveItem {
    QString id;
    QString group;
    QString title;
    std::optional<QString> subtitle;
    std::optional<QString> date;
    QString status;
    std::optional<std::int64_t> amountCents;
    QString mime;
    QString path;
    QString fileName;
    Json json;

    // Reads one element of the archive's "items"; an element that is no
    // object gives none.
    static std::optional<ArchiveItem> fromJson(const Json& element);
};

// The archive's document groups, in chip order (without "ALL").
namespace ArchiveGroup {
inline constexpr const char* all = "ALL";
QStringList codes();
} // namespace ArchiveGroup

namespace archive_page {

// "Purchase invoices", "Receipts", ...; "All" for "ALL" and any other code.
QString archiveGroupLabel(const QString& code);
QString statusLabel(const QString& status);
// The heading of a date's month ("maart 2024", "March 2024"), "No date"
// without a usable date. A month outside 1 to 12 shows its "YYYY-MM" text.
QString monthHeader(const std::optional<QString>& date);
// What decides an item's heading: equal keys share a heading.
QString monthKey(const std::optional<QString>& date);
// The heading of a key made by `monthKey`.
QString monthHeaderOfKey(const QString& key);

// The archive answer decoded: its items and counts. Throws on an answer of
// another shape.
struct Answer {
    std::vector<ArchiveItem> items;
    Json counts = Json::object();
};
Answer readAnswer(const Json& answer);

} // namespace archive_page

namespace documents {

// The items of the archive, filtered by the chosen group and the search text,
// in the service's order. Each shown row knows whether a month heading goes
// above it.
class ArchiveModel final : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role {
        ItemRole = Qt::UserRole + 1,
        HeadingRole,
        SecondLineRole,
        AmountRole,
        ToReviewRole,
        GroupRole
    };

    explicit ArchiveModel(QObject* parent = nullptr);

    void setItems(std::vector<ArchiveItem> items);
    const std::vector<ArchiveItem>& items() const { return items_; }
    // "ALL" shows every group.
    void setGroup(const QString& group);
    const QString& group() const { return group_; }
    // The search text as typed.
    void setQuery(const QString& query);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const ArchiveItem& itemAt(int row) const { return items_[shown_[std::size_t(row)]]; }
    // Whether a month heading stands above the shown row.
    bool headingAbove(int row) const { return headings_[std::size_t(row)]; }
    // The heading texts in the order they are shown.
    QStringList headings() const;

  private:
    void refilter();

    std::vector<ArchiveItem> items_;
    // Per item: the lower-case search text and the month key.
    std::vector<QString> haystacks_;
    std::vector<QString> monthKeys_;
    std::vector<int> shown_;
    std::vector<bool> headings_;
    QString group_ = QStringLiteral("ALL");
    QString query_;
};

} // namespace documents
} // namespace kwantel
