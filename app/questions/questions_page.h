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

#include <functional>

class QLabel;

namespace kwantel {

class Api;
class NearList;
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
    // Whether the cards in sight are still being made (or far ones let go).
    bool placing() const;
    // Makes the card of the question `key` now, when it is listed, and
    // scrolls the page to it.
    QuestionCard* reveal(const QString& key);
    // The list that holds the cards.
    NearList* list() const { return list_; }

  Q_SIGNALS:
    // Every question in sight has its card.
    void cardsPlaced();

  private:
    // Brings the cards in line with `questions_`: cards of questions that
    // stay keep their state, answered ones go. Only the questions near the
    // page's view have a card (core/near_list.h); the others get theirs
    // when they come near, and a card far from the view goes unless it
    // holds what the user did in it.
    void placeCards();
    QuestionCard* makeCard(const QString& id);

    Api& api_;
    QString orgId_;
    Json questions_ = Json::array();
    bool loadedOnce_ = false;
    bool failed_ = false;
    // Where in `questions_` each listed identity is (a question without a
    // key, or with one seen before, gets one of its own).
    QHash<QString, std::size_t> byId_;
    // The height a card of each kind took when last made: the room a
    // question of that kind gets before its card is made.
    QHash<QString, int> kindHeights_;

    Spinner* spinner_ = nullptr;
    QLabel* empty_ = nullptr;
    NearList* list_ = nullptr;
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
