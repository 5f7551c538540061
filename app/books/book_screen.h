#pragma once
// The frame every book shares: the title with an optional subtitle, the
// book's actions and the period control in the heading, and a body that
// shows the book's data for the current period. The body is fetched again
// whenever the period changes (in every book built so far, shown or not),
// on Refresh and on reload(); only the newest answer applies.
#include "books/desktop_books.h"
#include "core/json.h"
#include "core/l10n.h"
#include "core/screen.h"

#include <optional>

class QHBoxLayout;
class QLabel;
class QStackedWidget;

namespace kwantel {

class Api;
class PeriodPicker;

class BookScreen : public Screen {
    Q_OBJECT
  public:
    BookScreen(Api& api, QString orgId, l10n::Text title, std::optional<l10n::Text> subtitle,
               QWidget* parent = nullptr);
    ~BookScreen() override;

    // The answer shown, and the period it belongs to.
    const std::optional<Json>& data() const { return data_; }
    // The text shown in place of the body after a failed load with nothing
    // to show; empty otherwise.
    QString failure() const { return failure_; }

  protected:
    // The request of the book for a period (below the service endpoint).
    virtual QString requestPath(const BookPeriod& period) const = 0;
    // Reads a new answer into the book's records: once per successful load,
    // and with null when the figures are dropped (then the records are empty).
    virtual void decode(const Json& data) = 0;
    // Puts the records into the widgets: after decode() and after a
    // language change (texts of the rows are in the current language).
    virtual void build() = 0;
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

    QCoro::Task<> load(Guard guard) override;
    void render() override;
    void retext() override;
    QString loadFailureText(const std::exception& e) const override;
    void showEvent(QShowEvent* event) override;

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
    std::optional<Json> data_;
    // The period of the data shown, and of the load under way.
    QString dataKey_;
    BookPeriod dataPeriod_;
    QString failure_;
    bool shown_ = false;
};

} // namespace kwantel
