#pragma once
// The open questions of an organisation: the dashboard's banner that counts
// them and leads to the list, and the page "Questions" with one card per
// question, which reloads after every answer.
#include "core/json.h"
#include "core/link_banner.h"
#include "core/screen.h"

#include "core/task.h"
#include <QFrame>
#include <QHash>
#include <QPointer>

#include <functional>

class QLabel;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace kwantel {

class Api;
class QuestionCard;
class Spinner;

namespace questions {
// The questions a list shows: those whose "group" is not "REQUEST", in the
// service's order (objects only).
Json listed(const Json& answer);
} // namespace questions

class QuestionsPage : public Screen {
    Q_OBJECT
  public:
    QuestionsPage(Api& api, QString orgId, QWidget* parent = nullptr);
    ~QuestionsPage() override;

    const Json& questions() const { return questions_; }
    // The card of the question `key`, when it is listed.
    QuestionCard* card(const QString& key) const;
    QList<QuestionCard*> cards() const;
    QString errorText() const;

  protected:
    Task<> load(Guard alive) override;
    void render() override;
    void retext() override;

  public:
    // Whether cards of the listed questions are still being made.
    bool placing() const { return placed_ < order_.size(); }
    // The cards made at once after an answer arrives, whatever they take
    // (more than a screen holds), and how long one slice of the rest may
    // hold the window before the next waits for the events meanwhile.
    static constexpr int kFirstCards = 12;
    static constexpr int kSliceMs = 12;

  Q_SIGNALS:
    // Every listed question has its card.
    void cardsPlaced();

  private:
    // Brings the cards in line with `questions_`: cards of questions that
    // stay keep their state, new ones are made, answered ones go. A long
    // list is made in slices (placeSlice), in the list's order, so that
    // the window keeps answering meanwhile.
    void placeCards();
    // Places the cards of the list from `placed_` on: at least `least`, then
    // as many as fit in a slice; the rest follow after the events waiting.
    void placeSlice(int least);
    // Whether `card` stands right after `previous` (first when it is null).
    bool follows(QuestionCard* card, QuestionCard* previous) const;
    // Moves `card` right after `previous` (first when it is null).
    void putAfter(QuestionCard* card, QuestionCard* previous);
    // The group that new cards after `previous` fill in this slice.
    QWidget* groupAfter(QuestionCard* previous);
    // Shows the group filled in this slice.
    void showFilled();
    // A new, hidden group of cards at `at` in the list.
    QWidget* newGroup(int at);

    Api& api_;
    QString orgId_;
    Json questions_ = Json::array();
    bool loadedOnce_ = false;
    bool failed_ = false;
    // The identities of the listed questions, in order (a question without
    // a key, or with one seen before, gets one of its own).
    QList<QString> order_;
    QHash<QString, QPointer<QuestionCard>> cards_;
    // Where in `questions_` each of `order_` is, and how many of them have
    // their card in place.
    QHash<QString, std::size_t> byId_;
    qsizetype placed_ = 0;
    QTimer* slices_ = nullptr;
    QWidget* filling_ = nullptr;

    Spinner* spinner_ = nullptr;
    QLabel* empty_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
};

class QuestionsBanner : public LinkBanner {
    Q_OBJECT
  public:
    QuestionsBanner(Api& api, QString orgId, std::function<void()> onChanged, QWidget* parent = nullptr);

    int count() const { return count_; }
    // Loads the count; a failure leaves it as it was.
    Task<> load();
    // Opens the page, waits until it closes, reloads the count, then calls
    // onChanged.
    Task<> open();
    void reload() override { load(); }

  private:
    void retext();

    Api& api_;
    QString orgId_;
    std::function<void()> onChanged_;
    int count_ = 0;
    bool opening_ = false;
    Generation loads_;
};

} // namespace kwantel
