#include "questions/questions_page.h"

#include "core/api.h"
#include "core/l10n.h"
#include "core/widgets.h"
#include "questions/question_card.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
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
// How many new cards a group of the list takes before it is shown.
constexpr int kGroupCards = 24;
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
    list_ = new QWidget(this);
    list_->setObjectName(QStringLiteral("questionList"));
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(kQuestionGap);
    col->addWidget(list_);
    slices_ = new QTimer(this);
    slices_->setSingleShot(true);
    slices_->setInterval(0);
    connect(slices_, &QTimer::timeout, this, [this] { placeSlice(1); });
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

namespace {
QVBoxLayout* groupLayout(QWidget* group) {
    return static_cast<QVBoxLayout*>(group->layout());
}
} // namespace

QWidget* QuestionsPage::newGroup(int at) {
    auto* group = new QWidget(list_);
    group->setObjectName(QStringLiteral("questionGroup"));
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kQuestionGap);
    // Hidden while it is filled: a card shown in a shown group lays out
    // every group around it at once.
    group->hide();
    listLayout_->insertWidget(at, group);
    return group;
}

bool QuestionsPage::follows(QuestionCard* card, QuestionCard* previous) const {
    QWidget* group = card->parentWidget();
    const int at = groupLayout(group)->indexOf(card);
    if (!previous)
        return at == 0 && listLayout_->indexOf(group) == 0;
    QWidget* before = previous->parentWidget();
    const int after = groupLayout(before)->indexOf(previous) + 1;
    if (group == before)
        return at == after;
    return at == 0 && after == groupLayout(before)->count() &&
           listLayout_->indexOf(group) == listLayout_->indexOf(before) + 1;
}

void QuestionsPage::putAfter(QuestionCard* card, QuestionCard* previous) {
    if (QWidget* from = card->parentWidget())
        groupLayout(from)->removeWidget(card);
    QWidget* group = nullptr;
    int at = 0;
    if (previous) {
        group = previous->parentWidget();
        at = groupLayout(group)->indexOf(previous) + 1;
    } else if (QLayoutItem* first = listLayout_->itemAt(0)) {
        group = first->widget();
    } else {
        group = newGroup(0);
        group->show();
    }
    if (card->parentWidget() != group)
        card->setParent(group);
    groupLayout(group)->insertWidget(at, card);
}

QWidget* QuestionsPage::groupAfter(QuestionCard* previous) {
    // A group of its own when the new card ends a group (or starts the
    // list): filled hidden, shown once at the end of the slice.
    const int at = previous ? listLayout_->indexOf(previous->parentWidget()) + 1 : 0;
    if (filling_ && listLayout_->indexOf(filling_) == at - 1 && previous &&
        previous->parentWidget() == filling_)
        return filling_;
    showFilled();
    filling_ = newGroup(at);
    return filling_;
}

void QuestionsPage::showFilled() {
    if (filling_)
        filling_->show();
    filling_ = nullptr;
}

void QuestionsPage::placeCards() {
    QList<QString> order;
    QHash<QString, std::size_t> byId;
    for (std::size_t at = 0; at < questions_.size(); ++at) {
        QString id = json::display(json::member(questions_[at], "key"));
        if (id.isEmpty() || byId.contains(id))
            id = QStringLiteral("#%1#").arg(order.size()) + id;
        order.append(id);
        byId.insert(id, at);
    }
    // Cards of questions no longer listed go, and groups left empty.
    for (auto it = cards_.begin(); it != cards_.end();) {
        if (!byId.contains(it.key())) {
            if (QuestionCard* card = it.value()) {
                groupLayout(card->parentWidget())->removeWidget(card);
                card->hide();
                card->deleteLater();
            }
            it = cards_.erase(it);
        } else {
            ++it;
        }
    }
    for (int g = listLayout_->count() - 1; g >= 0; --g) {
        QWidget* group = listLayout_->itemAt(g)->widget();
        if (groupLayout(group)->count() == 0) {
            listLayout_->removeWidget(group);
            group->hide();
            group->deleteLater();
        }
    }
    order_ = std::move(order);
    byId_ = std::move(byId);
    placed_ = 0;
    slices_->stop();
    showFilled();
    placeSlice(kFirstCards);
}

void QuestionsPage::placeSlice(int least) {
    QElapsedTimer slice;
    slice.start();
    int made = 0;
    // The list follows the service's order: each card right after the one
    // before it. The cards stand in groups, each with a layout of its own,
    // and the new cards of a slice that end the list (or a group) fill a
    // group of their own, shown once at the end of the slice: a new card
    // lays out its group, not the whole list. Cards that keep their place
    // keep their layout item, and with it its measured size.
    QuestionCard* previous = placed_ > 0 ? cards_.value(order_.at(placed_ - 1)) : nullptr;
    for (; placed_ < order_.size(); ++placed_) {
        const QString& id = order_.at(placed_);
        QPointer<QuestionCard>& card = cards_[id];
        const Json& question = questions_[byId_.value(id)];
        if (card) {
            card->setQuestion(question);
            if (!follows(card, previous))
                putAfter(card, previous); // moved in the list
            card->show();
        } else {
            // A new card: past the first ones, only while the slice lasts.
            if (made >= least && slice.elapsed() >= kSliceMs)
                break;
            const bool endsGroup =
                !previous || groupLayout(previous->parentWidget())->indexOf(previous) + 1 ==
                                 groupLayout(previous->parentWidget())->count();
            QWidget* group = endsGroup ? groupAfter(previous) : previous->parentWidget();
            const int at =
                endsGroup ? groupLayout(group)->count() : groupLayout(group)->indexOf(previous) + 1;
            QPointer<QuestionsPage> self(this);
            card = new QuestionCard(
                api_, orgId_, question,
                [self]() -> Task<> {
                    // The page may have gone with the answer under way.
                    if (self)
                        co_await self->reload();
                },
                group);
            card->setProperty("questionId", id);
            groupLayout(group)->insertWidget(at, card);
            // In this frame, not with a later event of the layout.
            card->show();
            ++made;
        }
        previous = card;
    }
    // A group is shown once it is full, or at once when it holds the first
    // screen, or when the list is complete: showing it measures its cards.
    if (!placing() || least > 1 || (filling_ && groupLayout(filling_)->count() >= kGroupCards))
        showFilled();
    if (placing()) {
        // The rest after the events that wait (input, painting).
        slices_->start();
        return;
    }
    byId_.clear();
    Q_EMIT cardsPlaced();
}

QuestionCard* QuestionsPage::card(const QString& key) const {
    return cards_.value(key);
}

QList<QuestionCard*> QuestionsPage::cards() const {
    QList<QuestionCard*> out;
    for (const QString& id : order_)
        if (QuestionCard* c = cards_.value(id))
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
