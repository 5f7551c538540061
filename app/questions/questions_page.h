#pragma once
// The open questions of an organisation: the dashboard's banner that counts
// them and leads to the list, and the page "Questions" with one card per
// question, which reloads after every answer.
#include "core/json.h"
#include "core/link_banner.h"
#include "core/screen.h"

#include <QCoroTask>
#include <QFrame>
#include <QHash>
#include <QPointer>

#include <functional>

class QLabel;
class QScrollArea;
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
    QCoro::Task<> load(Guard alive) override;
    void render() override;
    void retext() override;

  private:
    // Brings the cards in line with `questions_`: cards of questions that
    // stay keep their state, new ones are made, answered ones go.
    void placeCards();

    Api& api_;
    QString orgId_;
    Json questions_ = Json::array();
    bool loadedOnce_ = false;
    bool failed_ = false;
    // The identities of the listed questions, in order (a question without
    // a key, or with one seen before, gets one of its own).
    QList<QString> order_;
    QHash<QString, QPointer<QuestionCard>> cards_;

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
    QCoro::Task<> load();
    // Opens the page, waits until it closes, reloads the count, then calls
    // onChanged.
    QCoro::Task<> open();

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
