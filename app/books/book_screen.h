#pragma once
// The frame every book shares: the title with an optional subtitle, the
// book's actions and the period control in the heading, and a body that
// shows the book's data for the current period. The body is fetched again
// whenever the period changes (in every book built so far, shown or not),
// on Refresh and on reload(); only the newest answer applies.
#include "books/book_model.h"
#include "books/desktop_books.h"
#include "core/api.h"
#include "core/json.h"
#include "core/l10n.h"
#include "core/screen.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QHBoxLayout;
class QLabel;
class QStackedWidget;

namespace kwantel {

class PeriodPicker;

// How a book reads one answer. The answer is decoded as it arrives: each
// item of its list (the answer itself when `listKey` is empty, else that
// member of it) goes to row() on a worker and is not kept; the rest of the
// answer lands in `rest`. With `rows` false the whole answer is kept in
// `rest` (a small answer). A long list is read in parts at once
// (Api::requestList): count() first hears how many items there are, and
// row() hears each item's place and part.
class BookReading {
  public:
    virtual ~BookReading() = default;
    std::string listKey;
    bool rows = true;
    Json rest;
    virtual void count(std::size_t items) { (void)items; }
    virtual void row(const Json& item, std::size_t place, int part) {
        (void)item;
        (void)place;
        (void)part;
    }
};

// The records of a list answer, one per item, in the list's order.
// A reader that takes a lane of SharedTexts keeps the texts of the answer
// together and the repeated ones once (within each part of a list read in
// parts, a lane each); the records' texts are in `texts()`.
template <typename Record> class RowsOf : public BookReading {
  public:
    using Read = Record (*)(const Json&);
    using ReadSharing = Record (*)(const Json&, SharedTexts::Lane&);
    explicit RowsOf(Read read, std::string key = {}) : read_(read) { listKey = std::move(key); }
    explicit RowsOf(ReadSharing read, std::string key = {})
        : readSharing_(read), shared_(std::make_shared<SharedTexts>(Api::kListParts)) {
        listKey = std::move(key);
    }
    void count(std::size_t items) override { records.resize(items); }
    void row(const Json& item, std::size_t place, int part) override {
        Record read = readSharing_ ? readSharing_(item, shared_->lane(part % shared_->lanes())) : read_(item);
        if (place < records.size())
            records[place] = std::move(read);
        else
            records.push_back(std::move(read));
    }
    std::vector<Record> records;
    // Where the records' texts are kept (null for a reader without one).
    std::shared_ptr<const SharedTexts> texts() const { return shared_; }

  private:
    Read read_ = nullptr;
    ReadSharing readSharing_ = nullptr;
    std::shared_ptr<SharedTexts> shared_;
};

class BookScreen : public Screen {
    Q_OBJECT
  public:
    BookScreen(Api& api, QString orgId, l10n::Text title, std::optional<l10n::Text> subtitle,
               QWidget* parent = nullptr);
    ~BookScreen() override;

    // Whether figures are shown.
    bool hasData() const { return hasData_; }
    // Whether the window is narrow: the heading shows short forms.
    bool compact() const { return compact_; }
    // The text shown in place of the body after a failed load with nothing
    // to show; empty otherwise.
    QString failure() const { return failure_; }

  protected:
    // The request of the book for a period (below the service endpoint).
    virtual QString requestPath(const BookPeriod& period) const = 0;
    // A fresh reading for one answer (see BookReading).
    virtual std::shared_ptr<BookReading> reading() const = 0;
    // Takes a finished reading into the book's records: once per successful
    // load, and with null when the figures are dropped (then the records are
    // empty). `done` is the book's own reading().
    virtual void decode(BookReading* done) = 0;
    // Puts the records into the widgets: after decode() and after a
    // language change (texts of the rows are in the current language).
    virtual void build() = 0;
    // Whether the body has figures to show; one whose rows are still being
    // made for the first time has none yet (the spinner stays).
    virtual bool showsFigures() const { return true; }
    // Whether rows are being made meanwhile (the loading bar shows over the
    // figures shown).
    virtual bool building() const { return false; }
    // What identifies the figures of a request: a failed load of the same
    // figures keeps those shown. By default the period's days.
    virtual QString figuresKey(const BookPeriod& period) const;
    // The period of the figures shown (the current one while none are).
    const BookPeriod& shownPeriod() const { return dataPeriod_; }

    // The book's content goes here, filling the body.
    QWidget* content() const { return content_; }
    // An action of the heading, before the period control.
    void addHeadingAction(QWidget* action);
    // Hides the period control (the VAT book moves by quarter).
    void hidePeriod();
    // Drops the data shown: the body shows the spinner until the next load.
    void forgetData();
    // "/organizations/{orgId}" + below.
    QString orgPath(const QString& below) const;
    Api& api() const { return api_; }
    const QString& orgId() const { return orgId_; }

    Task<> load(Guard guard) override;
    void render() override;
    void retext() override;
    QString loadFailureText(const std::exception& e) const override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    Api& api_;
    QString orgId_;
    l10n::Text title_;
    std::optional<l10n::Text> subtitleText_;
    QLabel* subtitle_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* spinnerPage_ = nullptr;
    QLabel* failureLabel_ = nullptr;
    QWidget* content_ = nullptr;
    QHBoxLayout* heading_ = nullptr;
    PeriodPicker* picker_ = nullptr;
    bool hasData_ = false;
    // The period of the data shown, and of the load under way.
    QString dataKey_;
    BookPeriod dataPeriod_;
    QString failure_;
    bool shown_ = false;
    bool compact_ = false;
    // The book's area below the heading; the loading bar lies over its top.
    QWidget* page_ = nullptr;
};

} // namespace kwantel
