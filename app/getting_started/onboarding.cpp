/*
 * Leads a new user through three steps (kind of user, business or office, person and consent) and
 * makes each step's requests before the next one opens. The state sits in Ui: handlers change it
 * and call render(), which writes it into the widgets. Typing in the search field goes through
 * onSearch(), the debounce timer and search() to showResults(), and choose() settles on one hit.
 * next() copies the form, then hands the requests to act(); the step moves on only when they
 * succeed. Two separate queries read the profile and turn a failed request into a fixed answer.
 */
#include "getting_started/onboarding.h"

#include "core/api.h"
#include "core/bidi.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/widgets.h"
#include "platform/platform.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kwantel {

// A failed request counts as done, so a user who finished earlier is not sent through the steps
// again because the service could not be reached. Otherwise only a JSON true counts.
Task<bool> onboarding::onboardingDone(Api& api) {
    try {
        const Json answer = co_await api.request(QStringLiteral("/auth/profile"));
        co_return json::path(answer, {"profile", "completed"}) == Json(true);
    } catch (...) {
        co_return true;
    }
}

// Here a failure gives false: without an answer the user is treated as not being a bookkeeper. The
// comparison is exact, so another spelling or case of the value gives false too.
Task<bool> onboarding::isBookkeeper(Api& api) {
    try {
        const Json answer = co_await api.request(QStringLiteral("/auth/profile"));
        co_return json::path(answer, {"profile", "userKind"}) == Json("ACCOUNTANT");
    } catch (...) {
        co_return false;
    }
}

namespace {

// These texts are sent to the service as userKind in step 0. isBookkeeper() compares the stored
// profile with its own literal of the second one, so a change has to be made in both places.
const QString kOwner = QStringLiteral("BUSINESS_OWNER");
const QString kBookkeeper = QStringLiteral("ACCOUNTANT");
// The pause after the last change of the text before a search is sent; each further change starts
// it again. setSearchDelay() replaces it.
constexpr int kDebounceMs = 350;
// Input of digits alone is not sent until it has this length. The hint texts in render() spell out
// the 8 themselves and have to follow a change here.
constexpr int kKvkDigits = 8;

// A card that is chosen by clicking it (or Space): a title, a line and a
// check mark while chosen.
class ChoiceCard final : public CardButton {
  public:
    ChoiceCard(const QString& objectName, QWidget* parent)
        : CardButton(QStringLiteral("choice"), objectName, parent) {
        setCheckable(true);
        // Qt applies this among buttons with the same parent, so the cards that exclude one
        // another must share one. It also keeps a second click on the chosen card from unchecking
        // it.
        setAutoExclusive(true);
        auto* row = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        title = textLabel(this, QStringLiteral("heading"));
        line = textLabel(this, QStringLiteral("muted"));
        check = new QLabel(this);
        check->setObjectName(objectName + QStringLiteral("Check"));
        check->setPixmap(QIcon(QStringLiteral(":/icons/check.svg")).pixmap(24, 24));
        check->hide();
        // Mouse events pass through the labels to the button under them, so a click on the title,
        // the line or the check mark counts as a click on the card.
        for (QWidget* w :
             {static_cast<QWidget*>(title), static_cast<QWidget*>(line), static_cast<QWidget*>(check)})
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(title);
        texts->addWidget(line);
        row->addLayout(texts, 1);
        row->addWidget(check, 0, Qt::AlignVCenter);
        layout()->addLayout(row);
        // The check mark follows toggled and not clicked, so it is also right when render() sets
        // the card with setChecked().
        connect(this, &QAbstractButton::toggled, check, &QWidget::setVisible);
    }
    QLabel* title;
    QLabel* line;
    QLabel* check;
};

// A tick with a text that wraps; clicking the text toggles the tick too.
class Tick final : public QWidget {
  public:
    Tick(const QString& objectName, QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        box = new QCheckBox(this);
        box->setObjectName(objectName);
        text = textLabel(this, {}, objectName + QStringLiteral("Text"));
        text->setCursor(Qt::PointingHandCursor);
        // A QLabel has no clicked signal, so eventFilter() watches the label's mouse events
        // instead.
        text->installEventFilter(this);
        row->addWidget(box, 0, Qt::AlignTop);
        row->addWidget(text, 1);
    }
    QCheckBox* box;
    QLabel* text;

  protected:
    // A release on the text toggles the box itself, so its toggled signal reaches the same
    // handlers as a click on the box. The event is then used up. While the box is disabled, the
    // text does nothing.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == text && event->type() == QEvent::MouseButtonRelease && box->isEnabled()) {
            box->toggle();
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
};

// A search result: the name over a muted line with the KVK number and place.
class HitDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // showResults() stores the second line under this role and paint() reads it back; the first
    // line is the item's ordinary text.
    static constexpr int kSubtitleRole = Qt::UserRole + 1;
    static constexpr int kPad = 8;

    // Both lines, the padding above and below, and 2 pixels for the gap. With a bold height of 17
    // and a plain height of 16 this gives 17 + 16 + 16 + 2 = 51. paint() places its lines by the
    // same measures, so the two must change together.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        QFont bold = option.font;
        bold.setBold(true);
        return {option.rect.width(),
                QFontMetrics(bold).height() + QFontMetrics(option.font).height() + 2 * kPad + 2};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        // With the text emptied the style draws only the row's background; otherwise it would
        // paint the name a second time under the two lines drawn below.
        plain.text.clear();
        // The selection and hover background of the style.
        option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, option.widget);
        // The view uses one painter for its rows, so the pen, font and direction set here are put
        // back by restore() at the end.
        painter->save();
        painter->setLayoutDirection(option.direction);
        QFont bold = option.font;
        bold.setBold(true);
        const QRect text = option.rect.adjusted(12, kPad, -12, -kPad);
        // A selected row uses the highlight's text colour for both lines. The muted colour further
        // down is set only for rows that are not selected, as it is not meant to be read on the
        // highlight background.
        const QPalette::ColorRole role =
            option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text;
        painter->setPen(option.palette.color(role));
        painter->setFont(bold);
        const QFontMetrics boldMetrics(bold);
        const QRect top(text.left(), text.top(), text.width(), boldMetrics.height());
        // Each text keeps its own direction (a "B.V." keeps its full stop at
        // the end in a right-to-left list).
        bidi::drawCell(painter, top, index.data().toString(), option.direction);
        painter->setFont(option.font);
        if (!(option.state & QStyle::State_Selected))
            painter->setPen(option.palette.color(QPalette::PlaceholderText));
        // QRect::bottom() is the last row of pixels inside the rectangle, so + 2 leaves one empty
        // pixel. With text.top() at 8 and a bold height of 17, the first line covers 8 to 24 and
        // the second starts at 26.
        const QRect bottom(text.left(), top.bottom() + 2, text.width(), QFontMetrics(option.font).height());
        bidi::drawCell(painter, bottom, index.data(kSubtitleRole).toString(), option.direction);
        painter->restore();
    }
};

// The list of organisations as objects; anything else is no answer we can use.
Json organizationList(const Json& answer) {
    // Both callers start with this list, so an answer that is not an array ends the step before
    // anything is created or accepted. Entries that are not objects are dropped silently.
    if (!answer.is_array())
        throw Failure(l10n::tr("Onverwacht antwoord van de dienst", "Unexpected answer from the service",
                               "رد غير متوقع من الخدمة"));
    Json list = Json::array();
    for (const Json& org : answer)
        if (org.is_object())
            list.push_back(org);
    return list;
}

// The part in below is appended as it is, so it has to begin with its own slash.
QString organizationPath(const Json& org, const QString& below) {
    return Api::organizationPath(json::display(json::member(org, "id"))) + below;
}

// Step 1 of a user who is not a bookkeeper: request the business as an
// organisation, unless the user already owns one.
Task<> requestBusiness(Api& api, QString typedName, std::optional<Json> chosen) {
    // The list is read anew each time, so going back and repeating the step does not request a
    // second organisation once the service lists the user as an owner.
    const Json organizations = organizationList(co_await api.request(QStringLiteral("/organizations")));
    for (const Json& org : organizations)
        if (json::text(org, "role") == QLatin1String("OWNER"))
            co_return;
    // These are the values for a business that is not found at KVK: the typed name, a sole trader,
    // and an empty number, which later skips the registry check.
    QString name = typedName;
    QString legalForm = QStringLiteral("EENMANSZAAK");
    QString kvkNumber;
    if (chosen) {
        kvkNumber = json::display(json::member(*chosen, "kvkNumber"));
        // The name and legal form are taken from the KVK profile and not from the search hit; only
        // the number comes from the hit.
        const Json profile = co_await api.request(QStringLiteral("/kvk/profile/") + Api::segment(kvkNumber));
        // Anything but true stops here, before the POST, so no organisation is requested for a
        // legal form that is not supported. The message names that form as the profile gives it.
        if (json::member(profile, "supported") != Json(true))
            throw Failure(
                l10n::tr("Deze rechtsvorm (%1) ondersteunen we nog niet. Kwantel werkt nu voor "
                         "eenmanszaken en vennootschappen onder firma (vof).",
                         "We do not support this legal form (%1) yet. Kwantel works for sole traders "
                         "and partnerships (vof) now.",
                         "لا ندعم هذا الشكل القانوني (%1) بعد. يعمل Kwantel الآن للمؤسسات الفردية "
                         "وشركات التضامن (vof).")
                    .arg(json::display(json::member(profile, "legalFormText"))));
        name = json::display(json::member(profile, "name"));
        legalForm = json::display(json::member(profile, "legalForm"));
    }
    Json body = Json::object();
    body["name"] = json::utf8(name);
    body["legalForm"] = json::utf8(legalForm);
    const Json requested =
        co_await api.request(QStringLiteral("/organizations/request"), QStringLiteral("POST"), body);
    // The check needs both the number and the id of the new organisation; without either the step
    // still counts as finished.
    if (kvkNumber.isEmpty() || json::display(json::member(requested, "id")).isEmpty())
        co_return;
    Json check = Json::object();
    check["kvkNumber"] = json::utf8(kvkNumber);
    // If a failure got out of here, the user would be kept on step 1 although the organisation has
    // already been requested.
    try {
        co_await api.request(organizationPath(requested, QStringLiteral("/business-registry/check")),
                             QStringLiteral("POST"), check);
    } catch (...) {
        // The request stands; the registry check is tried again later.
    }
}

// The last step of a business owner: the data processing agreement of every
// own organisation that is not a demo, one after the other.
Task<> acceptAgreements(Api& api) {
    // A failure in the middle throws and leaves the rest undone. The step can then simply be
    // repeated, since agreements that are already accepted are skipped.
    const Json organizations = organizationList(co_await api.request(QStringLiteral("/organizations")));
    for (const Json& org : organizations) {
        if (json::text(org, "role") != QLatin1String("OWNER") || json::member(org, "is_demo") == Json(true))
            continue;
        const Json agreements = co_await api.request(organizationPath(org, QStringLiteral("/agreements")));
        const Json& dpa = json::member(agreements, "dpa");
        // An organisation whose answer holds no dpa object is passed over and does not block the
        // others.
        if (!dpa.is_object() || json::member(dpa, "accepted") == Json(true))
            continue;
        Json body = Json::object();
        // The version is sent back just as it was read, so the acceptance is tied to the version
        // the service named a moment ago.
        body["version"] = json::member(dpa, "version");
        body["confirm"] = true;
        co_await api.request(organizationPath(org, QStringLiteral("/agreements/dpa/accept")),
                             QStringLiteral("POST"), body);
    }
}

// Works on its own copy, so the field keeps its spaces. "06 12345678" becomes "0612345678" and
// matches as 0, 6 and eight digits; "+31 6 1234 5678" matches as well. "+31 (0)6 12345678" does
// not: it becomes "+310612345678", with a 0 where the 6 must be.
bool isMobileNumber(QString text) {
    static const QRegularExpression separators(QStringLiteral("[\\s().-]"));
    static const QRegularExpression mobile(
        QRegularExpression::anchoredPattern(QStringLiteral("(?:\\+31|0031|0)6[0-9]{8}")));
    text.remove(separators);
    return mobile.match(text).hasMatch();
}

} // namespace

// The state of the flow next to plain pointers to its widgets. The widgets belong to their Qt
// parents, so this struct deletes none of them.
struct OnboardingFlow::Ui {
    enum class Hint { none, kvkDigits, nothingFound };

    // State
    int step = 0;
    // Empty until a card is clicked, which is what keeps step 0 from continuing.
    QString userKind;
    // Entry n belongs to row n of resultList; choose() relies on that.
    Json results = Json::array();
    // The hit the user picked. Editing the search text or ticking notFinished clears it, so it
    // never stands beside a text typed later.
    std::optional<Json> chosen;
    bool searching = false;
    Hint hint = Hint::none;
    // Has a meaning only while hint is kvkDigits.
    int digitsToGo = 0;
    Generation searches; // only the answer to the newest text applies
    // True while choose() writes the name into the search field. Without it that change would
    // reach onSearch(), which would clear the choice just made.
    bool settingText = false;

    // Widgets
    QToolButton* back = nullptr;
    QList<QFrame*> bars;
    QLabel* counter = nullptr;
    QLabel* title = nullptr;
    QWidget* steps[3] = {};
    ChoiceCard* owner = nullptr;
    ChoiceCard* bookkeeper = nullptr;
    QLabel* searchLabel = nullptr;
    QLineEdit* search = nullptr;
    Spinner* searchSpinner = nullptr;
    QListWidget* resultList = nullptr;
    QWidget* hintRow = nullptr;
    QLabel* hintText = nullptr;
    QLabel* chosenLine = nullptr;
    Tick* notFinished = nullptr;
    QLabel* notFinishedNote = nullptr;
    QLabel* firstLabel = nullptr;
    QLabel* lastLabel = nullptr;
    QLabel* mobileLabel = nullptr;
    QLineEdit* firstName = nullptr;
    QLineEdit* lastName = nullptr;
    QLineEdit* mobile = nullptr;
    Tick* consent = nullptr;
    QPushButton* terms = nullptr;
    QPushButton* privacy = nullptr;
    QPushButton* agreement = nullptr;
    QPushButton* stepButton = nullptr;
    Spinner* busySpinner = nullptr;
    QTimer* debounce = nullptr;

    // Also false while no kind is chosen, so callers then get the texts and the path of a business
    // owner.
    bool bookkeeperChosen() const { return userKind == kBookkeeper; }
};

// Builds the widgets of all three steps once, mostly without texts; render() fills those in, which
// lets it serve a change of language too. render() uses these pointers without checking them, so
// each must be set before it first runs.
OnboardingFlow::OnboardingFlow(Api& api, std::function<void()> onDone, QWidget* parent)
    : Screen(Bar::none, parent), api_(api), onDone_(std::move(onDone)), ui_(std::make_unique<Ui>()) {
    setObjectName(QStringLiteral("onboardingFlow"));
    setCanGoBack(false);
    setLoadOnShow(false);
    Ui& ui = *ui_;

    // Top bar: the step back arrow and the language menu.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("appBar"));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 6, 12, 6);
    ui.back = new QToolButton(bar);
    ui.back->setObjectName(QStringLiteral("stepBack"));
    ui.back->setAutoRaise(true);
    ui.back->setIconSize(QSize(22, 22));
    barRow->addWidget(ui.back);
    barRow->addStretch(1);
    barRow->addWidget(l10n::languagePicker(bar));
    body()->addWidget(bar);

    auto* col = column(560);
    auto* barsRow = new QHBoxLayout;
    barsRow->setSpacing(6);
    for (int i = 0; i < 3; ++i) {
        auto* stepBar = new QFrame(this);
        stepBar->setObjectName(QStringLiteral("stepBar%1").arg(i));
        stepBar->setProperty("role", "stepBar");
        stepBar->setFixedHeight(6);
        ui.bars.append(stepBar);
        barsRow->addWidget(stepBar, 1);
    }
    col->addLayout(barsRow);
    ui.counter = textLabel(this, QStringLiteral("muted"), QStringLiteral("stepCounter"));
    col->addWidget(ui.counter);
    ui.title = textLabel(this, QStringLiteral("title"), QStringLiteral("stepTitle"));
    col->addWidget(ui.title);

    // Step 0: who the user is.
    ui.steps[0] = new QWidget(this);
    auto* kindColumn = new QVBoxLayout(ui.steps[0]);
    kindColumn->setContentsMargins(0, 0, 0, 0);
    kindColumn->setSpacing(10);
    ui.owner = new ChoiceCard(QStringLiteral("ownerCard"), ui.steps[0]);
    ui.bookkeeper = new ChoiceCard(QStringLiteral("bookkeeperCard"), ui.steps[0]);
    kindColumn->addWidget(ui.owner);
    kindColumn->addWidget(ui.bookkeeper);
    // Connected to clicked, which only the user's action raises. The setChecked() calls in
    // render() emit toggled, so they do not lead back here.
    connect(ui.owner, &QAbstractButton::clicked, this, [this] {
        ui_->userKind = kOwner;
        render();
    });
    connect(ui.bookkeeper, &QAbstractButton::clicked, this, [this] {
        ui_->userKind = kBookkeeper;
        render();
    });

    // Step 1: the business or the office.
    ui.steps[1] = new QWidget(this);
    auto* businessColumn = new QVBoxLayout(ui.steps[1]);
    businessColumn->setContentsMargins(0, 0, 0, 0);
    businessColumn->setSpacing(8);
    ui.searchLabel = new QLabel(ui.steps[1]);
    ui.search = new QLineEdit(ui.steps[1]);
    ui.search->setObjectName(QStringLiteral("kvkSearch"));
    ui.searchLabel->setBuddy(ui.search);
    ui.search->setProperty("autofillHints", QStringLiteral("organization"));
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(ui.search, 1);
    ui.searchSpinner = new Spinner(ui.steps[1], 18);
    ui.searchSpinner->setObjectName(QStringLiteral("kvkSearching"));
    ui.searchSpinner->hide();
    searchRow->addWidget(ui.searchSpinner);
    businessColumn->addWidget(ui.searchLabel);
    businessColumn->addLayout(searchRow);
    ui.resultList = new QListWidget(ui.steps[1]);
    ui.resultList->setObjectName(QStringLiteral("kvkResults"));
    // Fits the delegate, whose height depends on the font and not on the row. showResults() also
    // measures only the first row.
    ui.resultList->setUniformItemSizes(true);
    // An item view does not take ownership of its delegate, so the list is made its parent to have
    // it deleted along with the list.
    ui.resultList->setItemDelegate(new HitDelegate(ui.resultList));
    ui.resultList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ui.resultList->hide();
    businessColumn->addWidget(ui.resultList);
    ui.hintRow = new QWidget(ui.steps[1]);
    auto* hintLayout = new QHBoxLayout(ui.hintRow);
    hintLayout->setContentsMargins(0, 0, 0, 0);
    auto* infoMark = new QLabel(ui.hintRow);
    infoMark->setPixmap(QIcon(QStringLiteral(":/icons/info.svg")).pixmap(18, 18));
    ui.hintText = textLabel(ui.hintRow, QStringLiteral("muted"), QStringLiteral("kvkHint"));
    hintLayout->addWidget(infoMark, 0, Qt::AlignTop);
    hintLayout->addWidget(ui.hintText, 1);
    ui.hintRow->hide();
    businessColumn->addWidget(ui.hintRow);
    ui.chosenLine = textLabel(ui.steps[1], {}, QStringLiteral("kvkChosen"));
    ui.chosenLine->hide();
    businessColumn->addWidget(ui.chosenLine);
    ui.notFinished = new Tick(QStringLiteral("notFinished"), ui.steps[1]);
    businessColumn->addWidget(ui.notFinished);
    ui.notFinishedNote = textLabel(ui.steps[1], QStringLiteral("muted"), QStringLiteral("notFinishedNote"));
    ui.notFinishedNote->hide();
    businessColumn->addWidget(ui.notFinishedNote);
    ui.debounce = new QTimer(this);
    ui.debounce->setSingleShot(true);
    ui.debounce->setInterval(kDebounceMs);
    connect(ui.search, &QLineEdit::textChanged, this, [this] {
        if (!ui_->settingText)
            onSearch();
    });
    // The text is read when the timer fires, so the search gets what stands in the field by then.
    connect(ui.debounce, &QTimer::timeout, this, [this] { search(ui_->search->text().trimmed()); });
    // Keyboard activation and a click both choose. Where one click raises both signals, the second
    // finds the results already emptied and choose() returns.
    connect(ui.resultList, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { choose(ui_->resultList->row(item)); });
    connect(ui.resultList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { choose(ui_->resultList->row(item)); });
    // A ticked box means there is no registration to use, so a chosen hit is dropped. The text in
    // the search field stays and then serves as the name.
    connect(ui.notFinished->box, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            ui_->chosen.reset();
        render();
    });

    // Step 2: the person and the consent.
    ui.steps[2] = new QWidget(this);
    auto* personColumn = new QVBoxLayout(ui.steps[2]);
    personColumn->setContentsMargins(0, 0, 0, 0);
    personColumn->setSpacing(6);
    // Makes one labelled input, hands the label back through the reference and returns the edit.
    // Each change calls render(), because whether the step button is enabled depends on the
    // content of these fields.
    const auto field = [&](const QString& name, const QString& hint, QLabel*& label) {
        label = new QLabel(ui.steps[2]);
        auto* edit = new QLineEdit(ui.steps[2]);
        edit->setObjectName(name);
        label->setBuddy(edit);
        edit->setProperty("autofillHints", hint);
        edit->setProperty("autofillGroup", QStringLiteral("signUp"));
        personColumn->addWidget(label);
        personColumn->addWidget(edit);
        connect(edit, &QLineEdit::textChanged, this, [this] { render(); });
        return edit;
    };
    ui.firstName = field(QStringLiteral("firstName"), QStringLiteral("givenName"), ui.firstLabel);
    ui.lastName = field(QStringLiteral("lastName"), QStringLiteral("familyName"), ui.lastLabel);
    ui.mobile = field(QStringLiteral("mobile"), QStringLiteral("telephoneNumber"), ui.mobileLabel);
    ui.mobile->setPlaceholderText(QStringLiteral("06 12345678"));
    ui.mobile->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // A phone number reads left to right in every language.
    ui.mobile->setLayoutDirection(Qt::LeftToRight);
    ui.mobile->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    personColumn->addSpacing(6);
    ui.consent = new Tick(QStringLiteral("consent"), ui.steps[2]);
    personColumn->addWidget(ui.consent);
    connect(ui.consent->box, &QCheckBox::toggled, this, [this] { render(); });
    auto* links = new QHBoxLayout;
    // The path is captured by value because the click comes long after this call has returned. The
    // web origin is read at the click.
    const auto linkButton = [&](const QString& name, const QString& path) {
        auto* b = new QPushButton(ui.steps[2]);
        b->setObjectName(name);
        b->setProperty("role", "link");
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, path] {
            platform::registry().urlLauncher().open(QUrl(api_.webOrigin() + path),
                                                    platform::UrlLauncher::Mode::inAppBrowser);
        });
        links->addWidget(b);
        return b;
    };
    ui.terms = linkButton(QStringLiteral("termsLink"), QStringLiteral("/terms/"));
    ui.privacy = linkButton(QStringLiteral("privacyLink"), QStringLiteral("/privacy/"));
    ui.agreement = linkButton(QStringLiteral("agreementLink"), QStringLiteral("/verwerkersovereenkomst/"));
    links->addStretch(1);
    personColumn->addLayout(links);

    for (QWidget* stepWidget : ui.steps)
        col->addWidget(stepWidget);
    errorLine()->setObjectName(QStringLiteral("stepError"));
    col->addWidget(errorLine());
    auto* buttonRow = new QHBoxLayout;
    ui.stepButton = primaryButton(this, QStringLiteral("stepButton"));
    ui.stepButton->setMinimumHeight(40);
    ui.busySpinner = new Spinner(this, 20);
    ui.busySpinner->setObjectName(QStringLiteral("stepBusy"));
    ui.busySpinner->hide();
    buttonRow->addWidget(ui.stepButton, 1);
    buttonRow->addWidget(ui.busySpinner);
    col->addLayout(buttonRow);

    connect(ui.stepButton, &QPushButton::clicked, this, [this] { next(); });
    connect(ui.back, &QToolButton::clicked, this, [this] { stepBack(); });
    // Enter does the same as the step button. It can be pressed while the form is incomplete,
    // which is why next() checks canContinue() itself.
    for (QLineEdit* edit : {ui.search, ui.firstName, ui.lastName, ui.mobile})
        connect(edit, &QLineEdit::returnPressed, this, [this] { next(); });

    ready();
}

// Replaces the default pause. On a timer that is already running, Qt starts the wait again with
// the new value.
void OnboardingFlow::setSearchDelay(int ms) {
    ui_->debounce->setInterval(ms);
}

// Defined here because the unique_ptr can delete Ui only where the struct is complete.
OnboardingFlow::~OnboardingFlow() = default;

int OnboardingFlow::step() const {
    return ui_->step;
}

// The one rule for both the step button and next(). Without a chosen hit, step 1 needs the tick
// and a name of at least three characters after trimming: "Ab" is refused, "Abc" passes. The last
// step needs the consent, both names and a valid mobile number.
bool OnboardingFlow::canContinue() const {
    const Ui& ui = *ui_;
    switch (ui.step) {
    case 0:
        return !ui.userKind.isEmpty();
    case 1:
        return ui.chosen || (ui.notFinished->box->isChecked() && ui.search->text().trimmed().size() >= 3);
    default:
        return ui.consent->box->isChecked() && !ui.firstName->text().trimmed().isEmpty() &&
               !ui.lastName->text().trimmed().isEmpty() && isMobileNumber(ui.mobile->text());
    }
}

// Only the display goes back: entries stay filled in and nothing sent earlier is withdrawn. It is
// refused while busy, because the running request would set the step itself when it ends.
void OnboardingFlow::stepBack() {
    if (busy() || ui_->step == 0)
        return;
    --ui_->step;
    render();
}

// Runs for each change the user makes to the text. It first drops whatever belonged to the old
// text (choice, pending timer, running search) and then decides between nothing, a hint and a new
// search.
void OnboardingFlow::onSearch() {
    Ui& ui = *ui_;
    ui.chosen.reset();
    ui.debounce->stop();
    // An answer still under way belongs to an older text: it is not applied.
    ui.searches.invalidate();
    // Has to be cleared by hand: after invalidate() the old search's busy callback no longer
    // counts as current and leaves the flag alone.
    ui.searching = false;
    const QString query = ui.search->text().trimmed();
    static const QRegularExpression digitsOnly(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+")));
    // One character is too little to search for. Digits alone wait for the full number: "1234"
    // asks for 8 - 4 = 4 more, while "12345678" is searched like a name.
    if (query.size() < 2) {
        ui.results = Json::array();
        ui.hint = Ui::Hint::none;
    } else if (digitsOnly.match(query).hasMatch() && query.size() < kKvkDigits) {
        ui.results = Json::array();
        ui.hint = Ui::Hint::kvkDigits;
        ui.digitsToGo = kKvkDigits - int(query.size());
    } else {
        // The old results and hint stay in place until the answer comes, so the list does not
        // vanish at every key.
        ui.debounce->start();
    }
    showResults();
    render();
}

void OnboardingFlow::search(QString query) {
    // Taking a new ticket makes the earlier ones outdated, and with them the answers still under
    // way.
    const int ticket = ui_->searches.next();
    ActionUi ui;
    // The spinner belongs to the newest search only.
    ui.busy = [this, ticket](bool on) {
        // An older search that ends late must not switch off the spinner of the one now running.
        if (ui_->searches.current(ticket)) {
            ui_->searching = on;
            render();
        }
    };
    startAction(this, std::move(ui), [this, query, ticket](Guard) -> Task<> {
        // The guard joins this flow to the ticket and is bound before the request, so that an
        // answer to an outdated text is not applied after the wait.
        const Guard alive(this, ui_->searches, ticket);
        co_await bindTo(alive);
        Json answer;
        bool failed = false;
        try {
            answer = co_await api_.request(QStringLiteral("/kvk/search?q=") + Api::queryValue(query));
        } catch (const std::exception&) {
            failed = true; // search failures are not shown
        }
        ui_->results = Json::array();
        for (const Json& hit : json::list(answer, "results"))
            if (hit.is_object())
                ui_->results.push_back(hit);
        // After a failure the hint keeps its value: "nothing found" is set only when the service
        // did answer.
        if (!failed)
            ui_->hint = ui_->results.empty() ? Ui::Hint::nothingFound : Ui::Hint::none;
        showResults();
    });
}

// Takes over one row as the business. A row outside the results, such as -1 for an unknown item,
// is ignored.
void OnboardingFlow::choose(int row) {
    Ui& ui = *ui_;
    if (row < 0 || row >= int(ui.results.size()))
        return;
    // A copy, since the results are emptied further down. The timer and running searches are
    // stopped next, or a late answer would open the list again under the chosen name.
    ui.chosen = ui.results.at(std::size_t(row));
    ui.debounce->stop();
    ui.searches.invalidate();
    ui.searching = false;
    ui.settingText = true;
    ui.search->setText(json::display(json::member(*ui.chosen, "name")));
    ui.settingText = false;
    {
        // Without the blocker, unticking would call render() halfway through the change; it is
        // called once at the end instead.
        const QSignalBlocker block(ui.notFinished->box);
        ui.notFinished->box->setChecked(false);
    }
    ui.results = Json::array();
    showResults();
    render();
}

// Rebuilds the rows from results in the same order, without skipping any, because choose() uses
// the row as an index. Whether the list is visible is decided in render().
void OnboardingFlow::showResults() {
    Ui& ui = *ui_;
    ui.resultList->clear();
    for (const Json& hit : ui.results) {
        QString subtitle = QStringLiteral("KVK ") + json::display(json::member(hit, "kvkNumber"));
        // The place is optional: a subtitle reads "KVK 12345678 · Utrecht" with it and "KVK
        // 12345678" without.
        const Json& place = json::member(hit, "place");
        if (!place.is_null())
            subtitle += QStringLiteral(" · ") + json::display(place);
        auto* item = new QListWidgetItem(json::display(json::member(hit, "name")), ui.resultList);
        item->setData(HitDelegate::kSubtitleRole, subtitle);
        // Screen readers read both lines the delegate paints.
        item->setData(Qt::AccessibleTextRole, item->text() + QStringLiteral(", ") + subtitle);
        item->setToolTip(plainToolTip(subtitle));
    }
    // The list grows to five rows and scrolls beyond that. Eight hits of 51 pixels with a frame of
    // 1 give 51 * 5 + 2 + 2 = 259. With no hits the old height stays, which does not show as
    // render() hides the list.
    const int rows = std::min(int(ui.results.size()), 5);
    if (rows > 0)
        ui.resultList->setFixedHeight(ui.resultList->sizeHintForRow(0) * rows +
                                      2 * ui.resultList->frameWidth() + 2);
}

// Pushes the state into the widgets, texts included (also on a language change).
void OnboardingFlow::render() {
    // Safe to call after any change, as it derives everything from the state and the fields. What
    // it sets must not fire a handler that calls it again; the text fields are therefore left
    // untouched here.
    Ui& ui = *ui_;
    const bool bookkeeper = ui.bookkeeperChosen();
    ui.back->setVisible(ui.step > 0);
    ui.back->setEnabled(!busy());
    ui.back->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    ui.back->setToolTip(l10n::tr("Vorige stap", "Previous step", "الخطوة السابقة"));
    ui.back->setAccessibleName(ui.back->toolTip());
    for (int i = 0; i < ui.bars.size(); ++i) {
        const bool filled = i <= ui.step;
        // An unset property reads as false, so without the isValid() test a bar that starts
        // unfilled would never get its first value. The repolish is needed because Qt does not
        // apply a style sheet again when a property changes.
        if (ui.bars[i]->property("filled").toBool() != filled || !ui.bars[i]->property("filled").isValid()) {
            ui.bars[i]->setProperty("filled", filled);
            CardButton::repolish(ui.bars[i]);
        }
    }
    // Isolated so that the numbers keep their order in Arabic; the mark
    // before keeps the line right-aligned there.
    ui.counter->setText((l10n::rightToLeft() ? QStringLiteral("\u200F") : QString()) +
                        main::isolateLtrAlways(QStringLiteral("%1 / 3").arg(ui.step + 1)));
    if (ui.step == 0)
        ui.title->setText(l10n::tr("Wie bent u?", "Who are you?", "من أنت؟"));
    else if (ui.step == 1)
        ui.title->setText(bookkeeper ? l10n::tr("Uw kantoor", "Your office", "مكتبك")
                                     : l10n::tr("Uw bedrijf", "Your business", "نشاطك التجاري"));
    else
        ui.title->setText(l10n::tr("Hoe bereiken we u?", "How do we reach you?", "كيف نصل إليك؟"));
    for (int i = 0; i < 3; ++i)
        ui.steps[i]->setVisible(i == ui.step);

    // Step 0
    ui.owner->title->setText(l10n::tr("Ondernemer", "Business owner", "صاحب عمل"));
    ui.owner->line->setText(l10n::tr("Ik houd de boeken van mijn eigen bedrijf bij",
                                     "I keep the books of my own business", "أمسك دفاتر عملي الخاص"));
    ui.bookkeeper->title->setText(l10n::tr("Boekhouder", "Bookkeeper", "محاسب"));
    ui.bookkeeper->line->setText(
        l10n::tr("Ik werk voor meerdere bedrijven", "I work for several businesses", "أعمل لعدة شركات"));
    ui.owner->setChecked(ui.userKind == kOwner);
    ui.bookkeeper->setChecked(ui.userKind == kBookkeeper);
    ui.owner->setEnabled(!busy());
    ui.bookkeeper->setEnabled(!busy());

    // Step 1
    ui.searchLabel->setText(bookkeeper ? l10n::tr("Kantoornaam of KVK-nummer", "Office name or KVK number",
                                                  "اسم المكتب أو رقم KVK")
                                       : l10n::tr("Bedrijfsnaam of KVK-nummer", "Business name or KVK number",
                                                  "اسم النشاط التجاري أو رقم KVK"));
    ui.searchSpinner->setVisible(ui.searching);
    ui.resultList->setVisible(!ui.chosen && !ui.results.empty());
    // A hint left from an earlier text is kept out of sight during a search and once a business is
    // chosen.
    ui.hintRow->setVisible(!ui.chosen && ui.hint != Ui::Hint::none && !ui.searching);
    if (ui.hint == Ui::Hint::kvkDigits)
        ui.hintText->setText(l10n::tr("Typ het volledige KVK-nummer (8 cijfers): nog %1.",
                                      "Type the full KVK number (8 digits): %1 to go.",
                                      "اكتب رقم KVK كاملاً (8 أرقام): بقي %1.")
                                 .arg(ui.digitsToGo));
    else if (ui.hint == Ui::Hint::nothingFound)
        ui.hintText->setText(
            l10n::tr("Nog niets gevonden. KVK zoekt op hele woorden: typ het woord af, of gebruik "
                     "het KVK-nummer.",
                     "Nothing found yet. KVK searches whole words: finish typing the word, or use "
                     "the KVK number.",
                     "لم يُعثر على شيء بعد. يبحث KVK عن كلمات كاملة: أكمل كتابة الكلمة، أو "
                     "استخدم رقم KVK."));
    ui.chosenLine->setVisible(ui.chosen.has_value());
    if (ui.chosen)
        ui.chosenLine->setText(l10n::tr("Gevonden bij KVK: ", "Found at KVK: ", "موجود لدى KVK: ") +
                               json::display(json::member(*ui.chosen, "kvkNumber")));
    ui.notFinished->text->setText(l10n::tr("Mijn KVK-inschrijving is nog niet klaar",
                                           "My KVK registration is not finished yet",
                                           "تسجيلي في KVK لم يكتمل بعد"));
    ui.notFinishedNote->setVisible(ui.notFinished->box->isChecked());
    ui.notFinishedNote->setText(
        l10n::tr("Prima: typ hierboven de naam die u wilt gebruiken. Het KVK-nummer kunt u later toevoegen.",
                 "Fine: type the name you want to use above. You can add the KVK number later.",
                 "لا بأس: اكتب أعلاه الاسم الذي تريد استخدامه. يمكنك إضافة رقم KVK لاحقاً."));

    // Step 2
    ui.firstLabel->setText(l10n::tr("Voornaam", "First name", "الاسم الأول"));
    ui.lastLabel->setText(l10n::tr("Achternaam", "Last name", "اسم العائلة"));
    ui.mobileLabel->setText(l10n::tr("Mobiel nummer", "Mobile number", "رقم الجوال"));
    // The wording has to match what next() does: only for a business owner does it accept the data
    // processing agreement, so a bookkeeper is neither asked for it nor shown its link.
    ui.consent->text->setText(
        bookkeeper
            ? l10n::tr("Ik ga akkoord met de voorwaarden en de privacyverklaring.",
                       "I accept the terms and the privacy notice.", "أوافق على الشروط وإشعار الخصوصية.")
            : l10n::tr("Ik ga akkoord met de voorwaarden, de privacyverklaring en de "
                       "verwerkersovereenkomst namens mijn bedrijf.",
                       "I accept the terms, the privacy notice and the data processing agreement on behalf "
                       "of my business.",
                       "أوافق على الشروط وإشعار الخصوصية واتفاقية معالجة البيانات نيابةً عن نشاطي التجاري."));
    ui.terms->setText(l10n::tr("Voorwaarden", "Terms", "الشروط"));
    ui.privacy->setText(l10n::tr("Privacy", "Privacy", "الخصوصية"));
    ui.agreement->setText(
        l10n::tr("Verwerkersovereenkomst", "Data processing agreement", "اتفاقية معالجة البيانات"));
    ui.agreement->setVisible(!bookkeeper);

    ui.stepButton->setText(ui.step == 2 ? l10n::tr("Nu beginnen", "Start now", "ابدأ الآن")
                                        : l10n::tr("Volgende", "Next", "التالي"));
    ui.stepButton->setEnabled(!busy() && canContinue());
    ui.busySpinner->setVisible(busy());
}

Task<bool> OnboardingFlow::next() {
    // next() is no coroutine itself, so a refused call returns a small one that yields false. The
    // lambda captures nothing and may therefore end before its task does.
    if (busy() || !canContinue())
        return []() -> Task<bool> { co_return false; }();
    // The form is read before the first request.
    const int step = ui_->step;
    const QString typed = ui_->search->text().trimmed();
    Json body = Json::object();
    if (step == 0) {
        body["userKind"] = json::utf8(ui_->userKind);
    } else if (step == 1 && ui_->bookkeeperChosen()) {
        // A chosen hit supplies both name and number. With a typed name officeKvk is left out
        // altogether and not sent empty.
        body["officeName"] =
            json::utf8(ui_->chosen ? json::display(json::member(*ui_->chosen, "name")) : typed);
        if (ui_->chosen)
            body["officeKvk"] = json::utf8(json::display(json::member(*ui_->chosen, "kvkNumber")));
    } else if (step == 2) {
        body["firstName"] = json::utf8(ui_->firstName->text().trimmed());
        body["lastName"] = json::utf8(ui_->lastName->text().trimmed());
        body["phone"] = json::utf8(ui_->mobile->text().trimmed());
        // Only the last step marks the profile as complete, so leaving earlier does not.
        body["complete"] = true;
    }
    // A business owner's step 1 goes through requestBusiness() and posts no profile; body stays
    // empty and unused then.
    const bool business = step == 1 && !ui_->bookkeeperChosen();
    const bool agreements = step == 2 && ui_->userKind == kOwner;
    // Copied like the other values, since the user can still edit the search field and clear the
    // choice while the requests run.
    const std::optional<Json> chosen = ui_->chosen;
    return act([this, step, typed, body, business, agreements, chosen](Guard) -> Task<> {
        if (business) {
            co_await requestBusiness(api_, typed, chosen);
        } else {
            // The agreements come before the profile. If one fails, the profile is not yet marked
            // complete and the user stays on this step to try again.
            if (agreements)
                co_await acceptAgreements(api_);
            co_await api_.request(QStringLiteral("/auth/profile"), QStringLiteral("POST"), body);
        }
        // After the last step the holder takes over, or the screen closes itself. It returns at
        // once because the flow may be on its way out and should not be touched any more.
        if (step == 2) {
            if (onDone_)
                onDone_();
            else
                close(true);
            co_return;
        }
        // Reached only when the requests succeeded, since a failure throws before it. The step is
        // counted from the value captured at the start.
        ui_->step = step + 1;
        // The focus waits for the next turn of the event loop, as the new step's widget is still
        // hidden at this point. With the field as context object, Qt drops the call if the field
        // is destroyed first.
        if (ui_->step == 1)
            QTimer::singleShot(0, ui_->search, [field = ui_->search] { field->setFocus(); });
        else
            QTimer::singleShot(0, ui_->firstName, [field = ui_->firstName] { field->setFocus(); });
    });
}

} // namespace kwantel
