#include "questions/questions_page.h"

#include "core/api.h"
#include "core/l10n.h"
#include "core/near_list.h"
#include "core/widgets.h"
#include "questions/question_card.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace kwantel {

Json questions::listed(const Json& answer) {
    Json out = Json::array();
    if (!answer.is_array())
        return out;
    for (const Json& q : answer)
        if (q.is_object() && json::text(q, "group") != QLatin1String("REQUEST"))
            out.push_back(q);
    return out;
}

namespace {
// The room between two cards.
constexpr int kQuestionGap = 12;
} // namespace

QuestionsPage::QuestionsPage(Api& api, QString orgId, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), orgId_(std::move(orgId)) {
    setObjectName(QStringLiteral("questionsPage"));
    addRefreshButton();

    QVBoxLayout* col = column(760);
    col->addWidget(loadingBar());
    errorLine()->setObjectName(QStringLiteral("error"));
    col->addWidget(errorLine());
    spinner_ = new Spinner(this, 32);
    spinner_->setObjectName(QStringLiteral("spinner"));
    col->addWidget(spinner_, 0, Qt::AlignHCenter);
    empty_ = textLabel(this, QStringLiteral("muted"), QStringLiteral("noQuestions"));
    empty_->setAlignment(Qt::AlignCenter);
    col->addWidget(empty_);
    list_ = new NearList(this);
    list_->setObjectName(QStringLiteral("questionList"));
    list_->setSpacing(kQuestionGap);
    list_->setMake([this](const QString& id, int, QWidget*) -> QWidget* { return makeCard(id); });
    list_->setEstimate([this](int index, int) {
        const QString kind = json::text(questions_[std::size_t(index)], "kind");
        const auto known = kindHeights_.constFind(kind);
        // A kind not met yet: a card of a title, two lines and buttons.
        return known == kindHeights_.cend() ? 160 : *known;
    });
    list_->setKeep([](QWidget* w) {
        auto* card = qobject_cast<QuestionCard*>(w);
        return card && card->holdsInput();
    });
    connect(list_, &NearList::made, this, [this](QWidget* w) {
        if (auto* card = qobject_cast<QuestionCard*>(w))
            kindHeights_.insert(card->kind(), card->height());
    });
    connect(list_, &NearList::settledNow, this, &QuestionsPage::cardsPlaced);
    col->addWidget(list_);
    col->addStretch(1);
    ready();
}

QuestionsPage::~QuestionsPage() = default;

void QuestionsPage::retext() {
    setTitle(l10n::tr("Vragen", "Questions", "الأسئلة"));
    empty_->setText(l10n::tr("Geen openstaande vragen.", "No open questions.", "لا توجد أسئلة مفتوحة."));
}

void QuestionsPage::render() {
    // A reload keeps the old list on screen; only the first load fills the page.
    const bool first = !loadedOnce_;
    spinner_->setVisible(first && loading());
    empty_->setVisible(loadedOnce_ && questions_.empty() && errorLine()->text().isEmpty() && !failed_);
    list_->setVisible(loadedOnce_);
}

QString QuestionsPage::errorText() const {
    return const_cast<QuestionsPage*>(this)->errorLine()->text();
}

Task<> QuestionsPage::load(Guard) {
    const QString path = Api::organizationPath(orgId_) + QStringLiteral("/questions");
    try {
        const Json answer = co_await api_.request(path);
        if (!answer.is_array())
            throw json::formatError();
        questions_ = questions::listed(answer);
        failed_ = false;
    } catch (const Abandoned&) {
        throw;
    } catch (...) {
        loadedOnce_ = true;
        failed_ = true;
        throw; // the base shows the failure above the list
    }
    loadedOnce_ = true;
    placeCards();
}

void QuestionsPage::placeCards() {
    QList<QString> order;
    QHash<QString, std::size_t> byId;
    order.reserve(qsizetype(questions_.size()));
    for (std::size_t at = 0; at < questions_.size(); ++at) {
        QString id = json::display(json::member(questions_[at], "key"));
        if (id.isEmpty() || byId.contains(id))
            id = QStringLiteral("#%1#").arg(order.size()) + id;
        order.append(id);
        byId.insert(id, at);
    }
    byId_ = std::move(byId);
    // The cards that stay take their question's newer record; the list lets
    // go of those whose question went and makes the ones in sight.
    for (QWidget* w : list_->widgets())
        if (auto* card = qobject_cast<QuestionCard*>(w)) {
            const auto at = byId_.constFind(card->property("questionId").toString());
            if (at != byId_.cend())
                card->setQuestion(questions_[*at]);
        }
    // Shown and as wide as the column now: the cards in sight come with
    // the answer, measured once at the width they keep.
    list_->setVisible(true);
    if (QLayout* column = list_->parentWidget()->layout())
        column->activate();
    list_->setKeys(std::move(order));
}

QuestionCard* QuestionsPage::makeCard(const QString& id) {
    QPointer<QuestionsPage> self(this);
    auto* card = new QuestionCard(
        api_, orgId_, questions_[byId_.value(id)],
        [self] {
            // The page may have gone with the answer under way.
            return [](QPointer<QuestionsPage> page) -> Task<> {
                if (page)
                    co_await page->reload();
            }(self);
        },
        list_);
    card->setProperty("questionId", id);
    return card;
}

bool QuestionsPage::placing() const {
    return !list_->settled();
}

QuestionCard* QuestionsPage::reveal(const QString& key) {
    return qobject_cast<QuestionCard*>(list_->reveal(key));
}

QuestionCard* QuestionsPage::card(const QString& key) const {
    return qobject_cast<QuestionCard*>(list_->widget(key));
}

QList<QuestionCard*> QuestionsPage::cards() const {
    QList<QuestionCard*> out;
    for (QWidget* w : list_->widgets())
        if (auto* c = qobject_cast<QuestionCard*>(w))
            out.append(c);
    return out;
}

// ---- the banner --------------------------------------------------------------------

QuestionsBanner::QuestionsBanner(Api& api, QString orgId, std::function<void()> onChanged, QWidget* parent)
    : LinkBanner(QStringLiteral("forum"), QStringLiteral("banner"), parent), api_(api),
      orgId_(std::move(orgId)), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("questionsBanner"));
    connect(this, &LinkBanner::activated, this, [this] { open(); });
    // Nothing is shown, and no space taken, until questions are open.
    setVisible(false);
    l10n::live(this, [this] { retext(); });
    // The banner takes no space before its first count, so it loads when it
    // is made rather than when it is first shown.
    load();
}

void QuestionsBanner::retext() {
    title()->setText(l10n::plural(count_, {"%1 vraag over uw boeken", "%1 vragen over uw boeken"},
                                  {"%1 questions about your books"},
                                  {"سؤال واحد حول دفاترك", "سؤالان حول دفاترك", "%1 أسئلة حول دفاترك",
                                   "%1 سؤالًا حول دفاترك", "%1 سؤال حول دفاترك"}));
    text()->setText(l10n::tr("Beantwoord ze hier; de app past de boeken zelf aan.",
                             "Answer them here; the app adjusts the books itself.",
                             "أجب عنها هنا؛ التطبيق يعدّل الدفاتر بنفسه."));
    setAccessibleName(title()->text());
}

Task<> QuestionsBanner::load() {
    const Guard alive(this, loads_, loads_.next());
    co_await bindTo(alive);
    const QString path = Api::organizationPath(orgId_) + QStringLiteral("/questions");
    try {
        const Json answer = co_await api_.request(path);
        if (answer.is_array()) {
            count_ = int(answer.size());
            retext();
            setVisible(count_ > 0);
        }
    } catch (...) {
        // The banner shows no failure; the last count stays.
    }
}

Task<> QuestionsBanner::open() {
    if (opening_)
        co_return;
    opening_ = true;
    const Guard alive(this);
    if (Navigator* nav = Navigator::of(this))
        co_await nav->push(new QuestionsPage(api_, orgId_));
    if (!alive.ok())
        co_return;
    opening_ = false;
    co_await load();
    if (alive.ok() && onChanged_)
        onChanged_();
}

} // namespace kwantel
