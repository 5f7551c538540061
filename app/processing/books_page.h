#pragma once
// My books: the card on the home screen that says how many questions and
// requests are open, and the page that shows how far the automatic
// processing got, runs it ("Process everything"), lists what is still
// needed from the user and the decisions of the last run, each of which (or
// the whole run) can be undone.
#include "core/features.h"
#include "core/json.h"
#include "core/link_banner.h"
#include "core/screen.h"

#include "core/task.h"
#include <QFrame>
#include <QSet>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace kwantel {

class Api;
class Card;
class CardList;
class MessageLine;
class Spinner;
class Tile;

class BooksPage : public Screen {
    Q_OBJECT
  public:
    // `context` opens the pages of other areas (questions, documents); its
    // service client and organisation are taken from `api` and `orgId`.
    BooksPage(Api& api, QString orgId, FeatureContext context = {}, QWidget* parent = nullptr);
    ~BooksPage() override;

    const std::optional<Json>& status() const { return status_; }
    bool running() const { return running_; }
    bool undoing() const { return undoing_; }
    QString resultText() const;
    QString errorText();
    // What the last undo gave (or its failure), shown under the decisions.
    QString undoResultText() const;

    // One processing run ("Process everything").
    Task<bool> run();
    // Undoes the whole last run, or the one decision at `item` of its list
    // (after the confirmation).
    Task<bool> undo(std::optional<int> item = std::nullopt);

  protected:
    Task<> load(Guard alive) override;
    void render() override;
    void retext() override;
    // A status loaded anew replaces the failure of a run too.
    bool loadClearsActionFailure() const override { return true; }

  private:
    const Json& lastRun() const;
    // Opens a page of this area or of another one and loads again after it
    // has closed (without waiting).
    Task<> openFeature(QString id);
    Task<> openSuppliers();
    Task<> openStaff();
    // Marks a page as opening (false when one already is); after it closed,
    // loads again without waiting.
    bool beginOpening();
    void endOpening();
    Task<bool> sendUndo(Json body);
    void fillRun();

    Api& api_;
    QString orgId_;
    FeatureContext context_;
    std::optional<Json> status_;
    bool running_ = false;
    bool undoing_ = false;
    bool runExpanded_ = false;
    bool opening_ = false;

    Spinner* firstSpinner_ = nullptr;
    Card* standCard_ = nullptr;
    QLabel* standTitle_ = nullptr;
    QLabel* documentsLabel_ = nullptr;
    QLabel* documentsCount_ = nullptr;
    QProgressBar* documentsBar_ = nullptr;
    QLabel* bankLabel_ = nullptr;
    QLabel* bankCount_ = nullptr;
    QProgressBar* bankBar_ = nullptr;
    QPushButton* runButton_ = nullptr;
    Spinner* runSpinner_ = nullptr;
    QLabel* hint_ = nullptr;
    MessageLine* result_ = nullptr;
    Card* neededCard_ = nullptr;
    QLabel* neededTitle_ = nullptr;
    Tile* suppliersRow_ = nullptr;
    QLabel* suppliersTitle_ = nullptr;
    QLabel* suppliersText_ = nullptr;
    Tile* staffRow_ = nullptr;
    QLabel* staffTitle_ = nullptr;
    QLabel* staffText_ = nullptr;
    QPushButton* sendDocuments_ = nullptr;
    Card* questionsCard_ = nullptr;
    QLabel* questionsTitle_ = nullptr;
    QLabel* questionsText_ = nullptr;
    QPushButton* answerQuestions_ = nullptr;
    Card* runCard_ = nullptr;
    Tile* runHeader_ = nullptr;
    QLabel* runChevron_ = nullptr;
    QLabel* runTitle_ = nullptr;
    QLabel* runSubtitle_ = nullptr;
    QWidget* runBody_ = nullptr;
    CardList* decisions_ = nullptr;
    QPushButton* undoAll_ = nullptr;
    MessageLine* undoResult_ = nullptr;
    MessageLine* undoError_ = nullptr;
    // The decisions the service refused to undo, by run and key: they keep
    // saying so (and offer no undo) until another run comes.
    QString refusedRun_;
    QSet<QString> refusedKeys_;
};

// The card "My books" of the home tiles and the dashboard. It takes no room
// until its first status has loaded; a click opens My books and, once that
// has closed, loads again and then calls `onChanged`.
class BooksBanner : public LinkBanner {
    Q_OBJECT
  public:
    BooksBanner(Api& api, QString orgId, std::function<void()> onChanged, QWidget* parent = nullptr);

    const std::optional<Json>& status() const { return status_; }
    QString line() const;
    // Loads the status; a failure leaves the card as it was.
    Task<> load();
    Task<> open();
    void reload() override { load(); }

  private:
    void retext();

    Api& api_;
    QString orgId_;
    std::function<void()> onChanged_;
    std::optional<Json> status_;
    bool opening_ = false;
    Generation loads_;
};

} // namespace kwantel
