/*
 * Runs the conversation between a user and the assistant: typed questions, photographed invoices
 * and a review card for one document. begin() starts the first load, which finds or creates the
 * conversation and then reads its messages; the later actions need the conversation's id and end
 * early without it. After a question or an attachment is stored, the messages are fetched again
 * instead of being patched locally. An uploaded photo is attached to the conversation and then
 * opened as a review, which becomes the footer of the message list. Next-action links lead to the
 * camera or to the handover screen.
 */
#include "documents/chat.h"

#include "core/api.h"
#include "core/features.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/widgets.h"
#include "documents/chat_list.h"
#include "documents/invoice_review.h"
#include "documents/shared.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kwantel {

namespace {
// The width in pixels that the title bar and the input row share. The row's margins of 12 on both
// sides come off it, which gives the holder 760 - 24 = 736.
constexpr int kColumn = 760;

// Serves as the button's label and as the question it sends, so the service gets the question in
// the language on screen.
QString whatIsMissing() {
    return l10n::tr("Wat ontbreekt?", "What is missing?", "ما الذي ينقصني؟");
}
} // namespace

// An owner flag given in the options wins over the organisation's role; without that flag, the
// role has to be exactly "OWNER".
Chat::Chat(Api& api, const Json& organization, Options options, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), orgId_(json::display(json::member(organization, "id"))),
      startWithCamera_(options.startWithCamera),
      isOwner_(options.owner.value_or(json::text(organization, "role") == QLatin1String("OWNER"))),
      isDemo_(json::flag(organization, "is_demo")),
      personalPilot_(json::text(organization, "legal_form") == QLatin1String("PERSONAL_PILOT")),
      documentId_(std::move(options.documentId)) {
    setObjectName(QStringLiteral("chat"));
    // The title stands over the column of the messages.
    alignBarWith(kColumn, 12);
    build();
    // begin() does the first load itself, so that a document or the camera can follow it. The zero
    // timer lets the constructor finish before begin() runs, and a chat deleted before then does
    // not start it.
    setLoadOnShow(false);
    QTimer::singleShot(0, this, [this] { begin(); });
    ready();
}

Chat::~Chat() = default;

std::optional<QString> Chat::nextActionLabel(const QString& code) {
    return documents::nextActionLabel(code);
}

// A code without a kind is no error: openNextAction() then opens the handover without a starting
// choice.
std::optional<QString> Chat::handoverKind(const QString& code) {
    if (code == QLatin1String("SEND_FIRST_SALES_REPORT") || code == QLatin1String("SEND_OLDER_SALES_REPORT"))
        return QStringLiteral("SALES_EXPORT");
    if (code == QLatin1String("SEND_BANK_STATEMENT"))
        return QStringLiteral("BANK_STATEMENT");
    if (code == QLatin1String("SEND_VAT_RETURN"))
        return QStringLiteral("VAT_RETURN");
    if (code == QLatin1String("SEND_VAT_RECEIPT"))
        return QStringLiteral("VAT_RECEIPT");
    return std::nullopt;
}

// The chat's actions leave an earlier failure shown until the next one.
ActionUi Chat::keepingError() {
    ActionUi ui;
    ui.keepError = true;
    return ui;
}

QString Chat::root() const {
    return Api::organizationPath(orgId_);
}

// Meant for use once conversationId_ is set; without it the last path segment would be made from
// an empty text. The callers check it first or run after a successful load.
QString Chat::route() const {
    return root() + QStringLiteral("/conversations/") + Api::segment(conversationId_.value_or(QString()));
}

QString Chat::errorText() const {
    return error_->text();
}

void Chat::build() {
    // The introduction above the messages.
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("chatIntro"));
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(0, 8, 0, 4);
    headerLayout->setSpacing(10);
    auto* intro = new Card(header);
    auto* introTop = new QHBoxLayout;
    auto* spark = new QLabel(intro);
    spark->setPixmap(icons::pixmap(QStringLiteral("sparkles"), icons::kBrand, 22));
    introHeading_ = textLabel(intro, QStringLiteral("heading"), QStringLiteral("introHeading"));
    introTop->addWidget(spark);
    introTop->addWidget(introHeading_, 1);
    introText_ = textLabel(intro, QStringLiteral("muted"), QStringLiteral("introText"));
    intro->layout()->addLayout(introTop);
    intro->layout()->addWidget(introText_);
    headerLayout->addWidget(intro);
    whatMissing_ = new QPushButton(header);
    whatMissing_->setObjectName(QStringLiteral("whatIsMissing"));
    whatMissing_->setProperty("role", "outlined");
    whatMissing_->setIcon(icons::icon(QStringLiteral("help"), icons::kBrand, 18));
    headerLayout->addWidget(whatMissing_, 0, Qt::AlignLeading);

    list_ = new documents::ChatList(this);
    list_->setHeader(header);
    list_->setOwner(isOwner_);
    body()->addWidget(list_, 1);

    // The error line, the busy bar and the input row, in the same column.
    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("chatBottom"));
    auto* centre = new QHBoxLayout(bottom);
    centre->setContentsMargins(12, 4, 12, 12);
    auto* holder = new QWidget(bottom);
    holder->setMaximumWidth(kColumn - 24);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    error_ = errorLine();
    error_->setObjectName(QStringLiteral("chatError"));
    loadingBar()->setObjectName(QStringLiteral("chatProgress"));
    auto* input = new QHBoxLayout;
    input->setSpacing(6);
    const auto toolButton = [holder](const char* name, const char* icon) {
        auto* b = new QToolButton(holder);
        b->setObjectName(QLatin1String(name));
        b->setIcon(icons::icon(QLatin1String(icon), icons::kBrand, 22));
        b->setIconSize(QSize(22, 22));
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    camera_ = toolButton("cameraButton", "camera");
    gallery_ = toolButton("galleryButton", "image");
    question_ = new QLineEdit(holder);
    question_->setObjectName(QStringLiteral("question"));
    question_->setClearButtonEnabled(true);
    question_->setMinimumHeight(36);
    send_ = toolButton("sendButton", "send");
    input->addWidget(camera_);
    input->addWidget(gallery_);
    input->addWidget(question_, 1);
    input->addWidget(send_);
    column->addWidget(errorLine());
    column->addWidget(loadingBar());
    column->addLayout(input);
    centre->addStretch(0);
    // The holder alone has a stretch factor, so it grows up to its maximum width, and the empty
    // stretches on both sides then centre it.
    centre->addWidget(holder, 1);
    centre->addStretch(0);
    body()->addWidget(bottom);

    connect(whatMissing_, &QPushButton::clicked, this, [this] { send(whatIsMissing()); });
    connect(camera_, &QToolButton::clicked, this, [this] { captureFromButton(Source::camera); });
    connect(gallery_, &QToolButton::clicked, this, [this] { captureFromButton(Source::gallery); });
    connect(send_, &QToolButton::clicked, this, [this] { send(question_->text()); });
    connect(question_, &QLineEdit::returnPressed, this, [this] { send(question_->text()); });
    connect(list_, &documents::ChatList::nextActionClicked, this, &Chat::openNextAction);
    connect(list_, &documents::ChatList::reviewClicked, this,
            [this](const QString& documentId) { openReviewQuietly(documentId); });
}

void Chat::retext() {
    setTitle(l10n::tr("Uw slimme boekhouder", "Your smart accountant", "محاسبك الذكي"));
    introHeading_->setText(l10n::tr("Vraag het gewoon", "Just ask", "اسأل فقط"));
    introText_->setText(l10n::t(
        QStringLiteral("اسأل عن أرقام الدفتر أو صوّر فاتورة. ستظهر الفترة والمصدر وحالة اكتمال البيانات.")));
    whatMissing_->setText(whatIsMissing());
    camera_->setToolTip(l10n::tr("Factuur fotograferen", "Photograph an invoice", "صوّر فاتورة"));
    gallery_->setToolTip(l10n::t(QStringLiteral("اختر صورة محفوظة")));
    send_->setToolTip(l10n::tr("Versturen", "Send", "إرسال"));
    // Has to follow the tooltips, since it copies them: a button with just an icon has no other
    // text for a screen reader.
    for (QToolButton* b : {camera_, gallery_, send_})
        b->setAccessibleName(b->toolTip());
    send_->setIcon(QIcon(documents::directedPixmap(QStringLiteral("send"), icons::kBrand, 22)));
    question_->setPlaceholderText(l10n::t(QStringLiteral("اكتب سؤالك…")));
    list_->relayout();
}

void Chat::render() {
    // This button needs a conversation to send into, so openConversation() calls render() once it
    // has one. The others stay enabled without one, and their actions then end at once.
    whatMissing_->setEnabled(!busy() && conversationId_.has_value());
    camera_->setEnabled(!busy());
    gallery_->setEnabled(!busy());
    send_->setEnabled(!busy());
    loadingBar()->setVisible(busy() || loading());
    list_->setBusy(busy());
}

void Chat::showMessages(const Json& messages) {
    list_->showMessages(documents::decodeMessages(messages));
}

// --- operations ---------------------------------------------------------------

Task<> Chat::load(Guard alive) {
    // The conversation is opened once, and later loads fetch just the messages. If opening it
    // fails, conversationId_ stays empty and the next load tries again.
    if (!conversationId_)
        co_await openConversation(alive);
    co_await loadMessages(alive);
}

Task<> Chat::openConversation(Guard) {
    const Json conversations = co_await api_.request(root() + QStringLiteral("/conversations"));
    if (!conversations.is_array())
        throw JsonFormatError(documents::unexpectedAnswer());
    // The conversation of the language shown now; the chat keeps it.
    const QString language = l10n::currentName();
    // The first conversation in this language is used, and a new one is created when none matches.
    std::optional<QString> id;
    for (const Json& item : conversations)
        if (json::text(item, "locale") == language) {
            id = json::display(json::member(item, "id"));
            break;
        }
    if (!id) {
        const Json body{{"locale", json::utf8(language)}};
        const Json created =
            co_await api_.request(root() + QStringLiteral("/conversations"), QStringLiteral("POST"), body);
        id = json::display(json::member(created, "id"));
    }
    // An empty id would give unusable routes, so it is refused before conversationId_ is set.
    if (id->isEmpty())
        throw JsonFormatError(documents::unexpectedAnswer());
    conversationId_ = id;
    render();
}

Task<> Chat::loadMessages(Guard) {
    if (!conversationId_)
        co_return;
    const Json conversation = co_await api_.request(route());
    const Json& messages = json::member(conversation, "messages");
    if (!messages.is_array())
        throw JsonFormatError(documents::unexpectedAnswer());
    showMessages(messages);
}

Task<> Chat::begin() {
    // Ends here when the load failed, or when there is neither a document to open nor a photo to
    // take.
    if (!co_await reload() || (!documentId_ && !startWithCamera_))
        co_return;
    ActionUi ui;
    ui.error = [this](const QString& text) { showError(text); };
    auto body = [this](Guard alive) -> Task<> {
        if (documentId_) {
            // A document that a loaded message already names is not attached again, so coming back
            // to the chat for the same document does not repeat the attachment.
            bool mentioned = false;
            const documents::ChatModel* model = list_->chatModel();
            for (int i = 0; i < model->messageCount() && !mentioned; ++i)
                mentioned = model->message(model->rowOfMessage(i))->documentId == documentId_;
            if (!mentioned) {
                const Json attach{{"documentId", json::utf8(*documentId_)}};
                co_await api_.request(route() + QStringLiteral("/attachments"), QStringLiteral("POST"),
                                      attach);
                co_await loadMessages(alive);
            }
            co_await openReview(*documentId_);
        }
        // The camera comes last: with both options set, the review opens first and the photo
        // follows.
        if (startWithCamera_)
            co_await camera(Source::camera);
    };
    co_await runAction(this, std::move(ui), std::move(body));
}

Task<> Chat::send(QString text) {
    const QString message = text.trimmed();
    if (!conversationId_ || message.isEmpty())
        co_return;
    const Json body{{"message", json::utf8(message)}};
    auto work = [this, body](Guard alive) -> Task<> {
        co_await api_.request(route() + QStringLiteral("/messages"), QStringLiteral("POST"), body);
        // Cleared after the request has succeeded, so a question that failed to go out is still in
        // the field and can be sent again.
        question_->clear();
        co_await loadMessages(alive);
    };
    co_await act(std::move(work), {}, keepingError());
}

// Goes through the configuration check, the consent, the picker and the upload in that order, so
// no photo is asked for when reading is unavailable or consent is refused. A step that fails or is
// cancelled ends the whole capture.
Task<> Chat::camera(Source source) {
    if (!conversationId_)
        co_return;
    const Guard guard(this);
    // Filled by the lambda through a reference, which holds because this coroutine waits for
    // runAction() before it goes on.
    Json config;
    ActionUi configUi;
    configUi.error = [this](const QString& text) { showError(text); };
    auto fetchConfig = [this, &config](Guard) -> Task<> {
        config = co_await api_.request(QStringLiteral("/config"));
    };
    if (!co_await runAction(this, std::move(configUi), std::move(fetchConfig)))
        co_return;
    if (!config.is_object() || json::text(config, "aiProvider") != QLatin1String("openai")) {
        showError(l10n::tr("Factuur lezen is tijdelijk niet beschikbaar. Probeer het later opnieuw.",
                           "Invoice reading is temporarily unavailable. Please try again later.",
                           "قراءة الفواتير غير متاحة مؤقتاً. يرجى المحاولة لاحقاً."));
        co_return;
    }

    // Asked every time: the photo leaves for the reader only on a yes.
    const QList<dialogs::Choice> choices = {
        {l10n::tr("Annuleren", "Cancel", "إلغاء"), false, false},
        {l10n::tr("Akkoord en doorgaan", "Agree and continue", "موافقة ومتابعة"), true, true}};
    const std::optional<QVariant> consent = co_await dialogs::choose(
        this, l10n::tr("Factuur lezen", "Read invoice", "قراءة الفاتورة"),
        l10n::tr(
            "Uw foto wordt versleuteld bewaard op de Kwantel-server en voor het lezen naar OpenAI gestuurd. "
            "Controleer het resultaat voordat u verdergaat.",
            "Your photo is stored encrypted on the Kwantel server and sent to OpenAI for reading. Check the "
            "result before further processing.",
            "تُحفظ صورتك مشفّرة على خادم Kwantel وتُرسل إلى OpenAI لقراءتها. راجع النتيجة قبل المتابعة."),
        choices, true, QStringLiteral("consentDialog"));
    // A closed dialog, a cancel and a value of another type all count as a no; it takes a Bool
    // that is true to go on.
    if (!consent || consent->typeId() != QMetaType::Bool || !consent->toBool())
        co_return;

    // The camera is served from the photo library on this computer.
    const Source asked = source == Source::camera ? Source::gallery : source;
    const std::optional<platform::PickedFile> picked =
        co_await platform::registry().imagePicker().pickImage(asked, 2200, 85);
    if (!picked)
        co_return;

    auto upload = [this, path = picked->path](Guard alive) -> Task<> {
        const Json uploaded = co_await api_.upload(orgId_, path);
        const Json& id = json::member(uploaded, "id");
        if (json::display(id).isEmpty())
            throw JsonFormatError(documents::unexpectedAnswer());
        const QString documentId = json::display(id);
        Json body = Json::object();
        // The service gets the id back as the same JSON value it gave, while documentId is the
        // text form that the review's route needs.
        body["documentId"] = id;
        // openReview() asks for the document under this conversation's route, so the attachment is
        // made first.
        co_await api_.request(route() + QStringLiteral("/attachments"), QStringLiteral("POST"), body);
        co_await loadMessages(alive);
        co_await openReview(documentId);
    };
    co_await act(std::move(upload), {}, keepingError());
}

Task<> Chat::captureFromButton(Source source) {
    try {
        // The click handlers do not wait for this task, so an exception from camera() has to end
        // here.
        co_await camera(source);
    } catch (...) {
        // A failing dialog or picker ends the capture without a message.
    }
}

// Lets its errors out to the caller, which decides what the user sees: begin() shows them, while
// openReviewQuietly() gives an empty message.
Task<> Chat::openReview(QString documentId) {
    if (!conversationId_)
        co_return;
    const Json review = co_await api_.request(route() + QStringLiteral("/documents/") +
                                              Api::segment(documentId) + QStringLiteral("/review"));
    if (!review.is_object())
        throw JsonFormatError(documents::unexpectedAnswer());
    showReview(review, documentId);
}

void Chat::openReviewQuietly(QString documentId) {
    // The link's failure leaves the card as it was.
    ActionUi ui;
    ui.message = [](const std::exception&) { return QString(); };
    startAction(this, std::move(ui),
                [this, documentId](Guard) -> Task<> { co_await openReview(documentId); });
}

void Chat::showReview(Json review, const QString& requestedId) {
    // The requested id fills in when the answer has none, because the id is the key that tells
    // below whether the card on screen is for this document.
    if (json::display(json::member(review, "documentId")).isEmpty())
        review["documentId"] = json::utf8(requestedId);
    const QString key = json::display(json::member(review, "documentId"));
    if (review_ && review_->key() == key) {
        // The same document keeps its card and takes the new data in place, so the scrolling
        // further down is skipped.
        review_->setReview(std::move(review));
        return;
    }
    if (review_) {
        // The list lets go of the old card before it is deleted. deleteLater() puts the deletion
        // off until control is back in the event loop, so code of the card that may still be
        // running can finish.
        list_->setFooter(nullptr);
        review_->hide();
        review_->deleteLater();
    }
    Review::OnDone onDone = [this, key] { return reviewDone(key); };
    review_ = new Review(api_, orgId_, *conversationId_, std::move(review), std::move(onDone), personalPilot_,
                         list_->viewport());
    list_->setFooter(review_);
    // Bring the new card into view once it has its place, and once its
    // loads have ended, the part to act on (the proposal's buttons).
    QTimer::singleShot(0, list_, [list = list_] {
        list->doItemsLayout();
        list->scrollTo(list->chatModel()->index(list->chatModel()->footerRow(), 0),
                       QAbstractItemView::PositionAtTop);
    });
    connect(
        review_, &Review::settled, list_,
        [list = list_, card = QPointer<Review>(review_)] {
            // The queued call can arrive after its card was replaced; it then finds a null pointer
            // or another footer and does not scroll.
            if (!card || list->footer() != card.data())
                return;
            // The card's own layout is brought up to date first, since the place of the part to
            // reveal depends on it.
            card->layout()->activate();
            list->doItemsLayout();
            list->reveal(card->mainPart());
        },
        Qt::QueuedConnection);
}

Task<> Chat::reviewDone(QString documentId) {
    const Guard alive(this);
    // Refreshes the card first and the messages second; if the review cannot be read, the
    // exception skips the messages.
    co_await openReview(documentId);
    co_await loadMessages(alive);
}

void Chat::openNextAction(const QString& code) {
    // Just the owner gets past this check, which is why the organisation built below can state the
    // role "OWNER" outright.
    if (!isOwner_)
        return;
    if (code == QLatin1String("PHOTO_FIRST_INVOICE")) {
        captureFromButton(Source::camera);
        return;
    }
    // The handover is another folder's screen: it is reached through the registry.
    const Feature* handover = features::find(QStringLiteral("handover"));
    Navigator* nav = Navigator::of(this);
    if (!handover || !nav)
        return;
    FeatureContext c;
    c.api = &api_;
    c.organizationId = orgId_;
    c.organization = Json{{"id", orgId_.toStdString()}, {"is_demo", isDemo_}, {"role", "OWNER"}};
    c.owner = true;
    c.demo = isDemo_;
    if (const std::optional<QString> kind = handoverKind(code))
        c.options.insert(QStringLiteral("startKind"), *kind);
    if (Page* page = features::build(*handover, c, QStringLiteral("handoverPage")))
        nav->show(page);
}

} // namespace kwantel
