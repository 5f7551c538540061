#include "questions/questions_page.h"

#include "core/api.h"
#include "core/l10n.h"
#include "core/widgets.h"
#include "questions/question_card.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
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
    listLayout_->setSpacing(12);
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

QCoro::Task<> QuestionsPage::load(Guard alive) {
    const QString path = Api::organizationPath(orgId_) + QStringLiteral("/questions");
    try {
        const Json answer = co_await alive(api_.request(path));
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
    QHash<QString, const Json*> byId;
    for (const Json& q : questions_) {
        QString id = json::display(json::member(q, "key"));
        if (id.isEmpty() || byId.contains(id))
            id = QStringLiteral("#%1#").arg(order.size()) + id;
        order.append(id);
        byId.insert(id, &q);
    }
    // Cards of questions no longer listed go.
    for (auto it = cards_.begin(); it != cards_.end();) {
        if (!byId.contains(it.key())) {
            if (QuestionCard* card = it.value()) {
                listLayout_->removeWidget(card);
                card->hide();
                card->deleteLater();
            }
            it = cards_.erase(it);
        } else {
            ++it;
        }
    }
    // The layout follows the service's order. Cards that keep their place
    // keep their layout item, and with it its measured size: one answer
    // among hundreds of cards lays out only what changed.
    for (int i = 0; i < order.size(); ++i) {
        const QString& id = order.at(i);
        QPointer<QuestionCard>& card = cards_[id];
        if (card) {
            card->setQuestion(*byId.value(id));
        } else {
            QPointer<QuestionsPage> self(this);
            card = new QuestionCard(
                api_, orgId_, *byId.value(id),
                [self]() -> QCoro::Task<> {
                    // The page may have gone with the answer under way.
                    if (self)
                        co_await self->reload();
                },
                list_);
            card->setProperty("questionId", id);
        }
        QLayoutItem* here = listLayout_->itemAt(i);
        if (!here || here->widget() != card) {
            listLayout_->removeWidget(card);
            listLayout_->insertWidget(i, card);
        }
        card->show(); // in this frame, not with a later event of the layout
    }
    order_ = order;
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

QCoro::Task<> QuestionsBanner::load() {
    const Guard alive(this, loads_, loads_.next());
    const QString path = Api::organizationPath(orgId_) + QStringLiteral("/questions");
    try {
        const Json answer = co_await alive(api_.request(path));
        if (answer.is_array()) {
            count_ = int(answer.size());
            retext();
            setVisible(count_ > 0);
        }
    } catch (...) {
        // The banner shows no failure; the last count stays.
    }
}

QCoro::Task<> QuestionsBanner::open() {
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
