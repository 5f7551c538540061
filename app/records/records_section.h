#pragma once
// One collapsible card of the records overview: a header with the section's
// icon and bold title that opens and closes it (a click or Space),
// collapsed at first; open, it shows why its list could not be loaded, or
// its content, or "No records here yet." when it has none.
#include "records/records_view.h"

#include <QFrame>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace kwantel {
class CardButton;
class CardList;
} // namespace kwantel

namespace kwantel::records {

class RecordsSection : public QFrame {
    Q_OBJECT
  public:
    RecordsSection(const QString& key, const QString& icon, QWidget* parent = nullptr);

    const QString& key() const { return key_; }
    void setTitle(const QString& title);
    QString title() const;
    bool expanded() const { return expanded_; }
    void setExpanded(bool open);
    CardButton* header() const { return header_; }

    // Where the screen puts the section's content (buttons, warnings, the list).
    QVBoxLayout* content() const { return contentLayout_; }
    // The rows of the list: group and document rows can be chosen.
    void setRows(QList<Row> rows);
    CardList* list() const { return list_; }

    // The failure of the last refresh (none: the data loaded) and whether
    // there is anything to show.
    void setState(std::optional<QString> failure, bool hasContent);
    // The text shown open: the failure's, the empty text or none.
    QString stateText() const;

  Q_SIGNALS:
    // A group or document row was chosen.
    void chosen(const kwantel::records::Row& row);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void retext();
    void render();

    QString key_;
    QString iconName_;
    bool expanded_ = false;
    std::optional<QString> failure_;
    bool hasContent_ = false;

    CardButton* header_ = nullptr;
    QLabel* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* chevron_ = nullptr;
    QWidget* body_ = nullptr;
    QLabel* failed_ = nullptr;
    QLabel* failureDetail_ = nullptr;
    QLabel* empty_ = nullptr;
    QWidget* contentHolder_ = nullptr;
    QVBoxLayout* contentLayout_ = nullptr;
    QList<Row> rows_;
    CardList* list_ = nullptr;
};

} // namespace kwantel::records
