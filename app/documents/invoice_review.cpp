/*
 * Runs the card that takes one invoice document from its automatic reading to a posted journal
 * entry. After building its widgets it starts separate requests for the image, the proposal, the
 * configuration and the accounts, which fill members and end in render(). render() derives what is
 * visible and enabled from those members. A button goes through run(), execute() and step() to the
 * service calls, which must go in the order invoice, draft, link, approve. ImageBox shows the
 * stored document and reports back through a signal.
 */
#include "documents/invoice_review.h"

#include "core/api.h"
#include "core/bidi.h"
#include "core/date_field.h"
#include "core/icons.h"
#include "core/invoice_dates.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/pictures.h"
#include "core/safe_save.h"
#include "core/temp_files.h"
#include "core/widgets.h"
#include "core/worker.h"
#include "documents/document_viewer.h"
#include "documents/picture_canvas.h"
#include "documents/proposal_card.h"
#include "documents/shared.h"
#include "platform/platform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QUuid>
#include <QVBoxLayout>

namespace kwantel {

namespace {

// The purchase VAT treatments in menu order.
struct Treatment {
    const char* code;
    l10n::Text name;
};
// The row number matters: retext() names item i of the tax choice from row i, so build() must add
// one item per row in this order. The prefixes matter too: INPUT_ and RC_ bring the deductible
// share into play, and RC_ the reverse charge note.
const Treatment kTreatments[] = {
    {"INPUT_9", {"9% aftrekbare btw", "9% deductible VAT", "ضريبة قابلة للخصم 9%"}},
    {"INPUT_21", {"21% aftrekbare btw", "21% deductible VAT", "ضريبة قابلة للخصم 21%"}},
    {"NO_VAT",
     {"Geen btw berekend · geen verlegging", "No VAT charged · no reverse charge",
      "بلا ضريبة · بلا تحويل للضريبة"}},
    {"COST_VAT_9",
     {"9% btw niet aftrekbaar · kosten", "9% VAT not deductible · cost", "ضريبة 9% غير قابلة للخصم · تكلفة"}},
    {"COST_VAT_21",
     {"21% btw niet aftrekbaar · kosten", "21% VAT not deductible · cost",
      "ضريبة 21% غير قابلة للخصم · تكلفة"}},
    {"RC_NL_21",
     {"Verlegd binnen NL · 21%", "Reverse charge within NL · 21%", "تحويل الضريبة داخل هولندا · 21%"}},
    {"RC_NL_9",
     {"Verlegd binnen NL · 9%", "Reverse charge within NL · 9%", "تحويل الضريبة داخل هولندا · 9%"}},
    {"RC_EU_21",
     {"Uit een EU-land, verlegd · 21%", "From an EU country, reverse charge · 21%",
      "من دولة في الاتحاد الأوروبي، تحويل الضريبة · 21%"}},
    {"RC_EU_9",
     {"Uit een EU-land, verlegd · 9%", "From an EU country, reverse charge · 9%",
      "من دولة في الاتحاد الأوروبي، تحويل الضريبة · 9%"}},
    {"RC_NONEU_21",
     {"Van buiten de EU, verlegd · 21%", "From outside the EU, reverse charge · 21%",
      "من خارج الاتحاد الأوروبي، تحويل الضريبة · 21%"}},
    {"RC_NONEU_9",
     {"Van buiten de EU, verlegd · 9%", "From outside the EU, reverse charge · 9%",
      "من خارج الاتحاد الأوروبي، تحويل الضريبة · 9%"}},
};

// The cost type that a reading's category suggests.
std::optional<QString> expenseCodeOf(const QString& category) {
    // The result is an account code, not an id; chooseExpenseAccount() looks up the id once the
    // accounts are there. An unlisted or empty category gives no code, which leaves the account
    // for the user to choose.
    if (category == QLatin1String("FOOD"))
        return QStringLiteral("6000");
    if (category == QLatin1String("RENT_ENERGY"))
        return QStringLiteral("6300");
    if (category == QLatin1String("OTHER_EXPENSE") || category == QLatin1String("OTHER"))
        return QStringLiteral("6100");
    return std::nullopt;
}

// Makes a missing JSON value and an empty item of a choice both count as "not chosen". checkForm()
// and render() test the optionals and rely on no empty string getting into them.
std::optional<QString> nonEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// A whole number as typed, blanks around it ignored; `signedAllowed` also
// takes a leading "+" or "-".
std::optional<qint64> wholeNumber(const QString& text, bool signedAllowed) {
    // Nine digits at most keep the value at or below 999,999,999, so the conversion below cannot
    // overflow. " 80 " gives 80, while "12.5" and an empty text give no value.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    static const QRegularExpression signedDigits(QStringLiteral("^[+-]?[0-9]{1,9}$"));
    const QString t = text.trimmed();
    if (!(signedAllowed ? signedDigits : digits).match(t).hasMatch())
        return std::nullopt;
    return t.toLongLong();
}

QLabel* fieldLabel(QWidget* parent) {
    return textLabel(parent, QStringLiteral("muted"));
}

} // namespace

// --- the stored image -------------------------------------------------------

namespace documents {

namespace {
// The box is at most this high; a taller picture scrolls inside it.
constexpr int kImageBoxMax = 480;
// The height kept for the "cannot be shown" text; heightForWidth() returns it too, so layout and
// label agree.
constexpr int kImageBoxEmpty = 80;
} // namespace

ImageBox::ImageBox(QWidget* parent) : QScrollArea(parent), picture_(new PictureCanvas), empty_(nullptr) {
    setObjectName(QStringLiteral("invoiceImage"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // rescale() sets the picture's size itself. A resizable widget would be sized by the scroll
    // area instead, and a tall picture has to stay taller than the viewport to scroll.
    setWidgetResizable(false);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    picture_->setObjectName(QStringLiteral("invoicePicture"));
    // Said on the picture's place while there is no picture.
    auto* layout = new QVBoxLayout(picture_);
    layout->setContentsMargins(0, 0, 0, 0);
    empty_ = textLabel(picture_, QStringLiteral("muted"), QStringLiteral("invoicePictureMissing"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    layout->addWidget(empty_);
    setWidget(picture_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // rescale() also writes the translated text for a missing picture, which is why it is the
    // function tied to the language.
    l10n::live(this, [this] { rescale(); });
}

ImageBox::~ImageBox() {
    // Ends the wait of a load() that is still pending. The drawing process is let go before the
    // folder is removed, because it was opened on the file in that folder.
    shown_.complete(false);
    pdf_.reset();
    if (!folder_.isEmpty())
        temp_files::removeFolder(folder_);
}

// Prepares a private folder and returns the path to write the document to, or an empty string when
// no folder could be made, which the caller must test. The folder of the previous file is deleted
// here, so a path from an earlier call is no longer valid.
QString ImageBox::newFile() {
    // Raising the number makes a decode still running for the previous file drop its result.
    ++generation_;
    pdf_.reset();
    if (!folder_.isEmpty())
        temp_files::removeFolder(folder_);
    folder_ = temp_files::newFolder();
    return folder_.isEmpty() ? QString() : folder_ + QStringLiteral("/original");
}

void ImageBox::setFile(const QString& path) {
    // Marks this file as the current one. A decode that started under number 2 and ends when the
    // count stands at 3 belongs to a replaced file and is not shown.
    const int generation = ++generation_;
    pdf_.reset();
    // The stored file is called "original" without an ending, so its type is told from its first
    // bytes.
    if (files::head(path).startsWith("%PDF-")) {
        // The first page, drawn by the rasteriser's own process from the
        // private file.
        pdf_ = platform::registry().pdfRasterizer().open(path);
        platform::PdfDocument* pdf = pdf_.get();
        connect(pdf, &platform::PdfDocument::opened, this, [this](const QList<QSizeF>& sizes) {
            const QSizeF first = sizes.value(0);
            // A document without pages yields an invalid size here and ends as a missing picture.
            // The test also keeps the division below from dividing by zero.
            if (first.width() <= 0 || first.height() <= 0) {
                showPicture({});
                return;
            }
            constexpr int kWidth = 1200;
            // The page keeps its proportions at a width of 1200: a page of 595 by 842 is asked for
            // at 1200 by 1698. A very flat page still gets a height of 1.
            pdf_->setQueue({{0, QSize(kWidth, std::max(1, int(kWidth * first.height() / first.width())))}});
        });
        connect(pdf, &platform::PdfDocument::failed, this, [this] { showPicture({}); });
        connect(pdf, &platform::PdfDocument::pageFailed, this, [this] { showPicture({}); });
        // The page comes drawn on white at a width the box can use.
        connect(pdf, &platform::PdfDocument::pageReady, this,
                [this](int, const QImage& image) { showPicture(image); });
        return;
    }
    // The values go in as parameters because a coroutine keeps its parameters, while captures
    // would vanish with the temporary lambda. The box may be deleted during the decode, so it is
    // held through a QPointer and tested afterwards.
    QPointer<ImageBox> self(this);
    [](QPointer<ImageBox> self, QString path, int generation) -> Task<> {
        // Decoded on white and made no larger than the box can use, away
        // from the window: a large photo takes a second or more.
        auto decode = [path = std::move(path)] {
            return fittedCopy(pictures::decodePicture(path).image, kMaxPictureWidth, kMaxPictureHeight);
        };
        QImage image = co_await onWorker(std::move(decode));
        if (self && self->generation_ == generation)
            self->showPicture(std::move(image));
    }(self, path, generation);
}

// Loads the file and waits until showPicture() has run for it, with a picture or without one. An
// unreadable file therefore ends the wait as well, and the caller learns the result from the box's
// state, not from an exception.
Task<> ImageBox::load(QString path) {
    shown_.complete(false); // an earlier load waits no longer
    // The new completer is in place before setFile(), so that showPicture() completes this one.
    // The local handle is awaited because a later load() replaces shown_.
    const Completer<bool> done;
    shown_ = done;
    setFile(path);
    co_await done;
}

// The end of both paths, PDF and photo. An empty image is a valid outcome: loaded_ still becomes
// true and the box shows its text instead.
void ImageBox::showPicture(QImage image) {
    if (pdf_) {
        // Done with the drawing process; the picture is kept.
        pdf_.release()->deleteLater();
    }
    loaded_ = true;
    image_ = std::move(image);
    picture_->setPicture(image_);
    rescale();
    updateGeometry();
    // Sent after loaded_ and the sizes are set, because the card's render() reads loaded() to
    // decide whether the box is shown.
    Q_EMIT pictureChanged();
    shown_.complete(true);
}

QSize ImageBox::shownSize() const {
    return shownSize(viewport()->width());
}

QSize ImageBox::shownSize(int width) const {
    if (image_.isNull())
        return {};
    // A picture is made smaller but not larger. One of 1200 by 1600 becomes 320 by 426 at width
    // 320, while one 200 wide stays 200 wide. The height is multiplied in 64 bits so that a large
    // image cannot overflow.
    const int shown = std::max(1, std::min(width, image_.width()));
    return {shown, std::max(1, int(qint64(image_.height()) * shown / image_.width()))};
}

int ImageBox::heightForWidth(int width) const {
    if (image_.isNull())
        return kImageBoxEmpty;
    // A picture of 1200 by 1600 would be 800 high at width 600; the box stops at 480 and the rest
    // scrolls.
    return std::min(kImageBoxMax, shownSize(width).height());
}

QSize ImageBox::sizeHint() const {
    return {320, heightForWidth(320)};
}

bool ImageBox::viewportEvent(QEvent* event) {
    // The picture follows the width it has, also when a scroll bar comes.
    if (event->type() == QEvent::Resize)
        rescale();
    return QScrollArea::viewportEvent(event);
}

void ImageBox::rescale() {
    // Decides between text and picture on each call. The label lies in a layout on the picture
    // widget, so that widget needs a size of its own even when it has nothing to draw.
    empty_->setVisible(image_.isNull());
    if (image_.isNull()) {
        empty_->setText(l10n::tr("Dit bestand kan hier niet als afbeelding worden getoond.",
                                 "This file cannot be shown as an image here.",
                                 "لا يمكن عرض هذا الملف كصورة هنا."));
        picture_->resize(viewport()->width(), kImageBoxEmpty);
        return;
    }
    picture_->resize(shownSize());
}

} // namespace documents

// --- the card ---------------------------------------------------------------

Review::Review(Api& api, QString orgId, QString conversationId, Json review, OnDone onDone, bool readOnly,
               QWidget* parent)
    : QFrame(parent), api_(api), orgId_(std::move(orgId)), conversationId_(std::move(conversationId)),
      review_(std::move(review)), onDone_(std::move(onDone)), readOnly_(readOnly) {
    setObjectName(QStringLiteral("reviewCard"));
    setProperty("role", "reviewCard");
    // The order matters: retext() and render() use the widgets without testing them, so they must
    // exist first, and the requests of start() write into them when they answer.
    build();
    l10n::live(this, [this] {
        retext();
        render();
    });
    start();
}

Review::~Review() = default;

// The document's id as text, used for the paths of the service calls. invoiceBody() sends the id
// in its own JSON type instead.
QString Review::key() const {
    return json::display(json::member(review_, "documentId"));
}

QString Review::root() const {
    return Api::organizationPath(orgId_);
}

QString Review::reviewPath() const {
    return root() + QStringLiteral("/conversations/") + Api::segment(conversationId_) +
           QStringLiteral("/documents/") + Api::segment(key()) + QStringLiteral("/review");
}

void Review::setReview(Json review) {
    // Replaces just what the service reported. Typed fields, choices, proposal_, freshAnalysis_
    // and createdInvoice_ stay, so a refresh does not wipe out what the user is entering.
    review_ = std::move(review);
    render();
}

// The service's invoice goes before the one remembered by draft(). The remembered one bridges the
// time until a refresh brings the real one, so that pressing save again does not create the
// invoice a second time. Null when there is neither.
Json Review::invoice() const {
    const Json& given = json::member(review_, "invoice");
    if (given.is_object())
        return given;
    return createdInvoice_.value_or(Json());
}

// The reference points into review_ and ends when setReview() replaces it, so code that waits for
// an answer must work on a copy.
const Json& Review::journal() const {
    return json::member(review_, "journal");
}

const Json& Review::analysisInForce() const {
    // The answer of a repeated reading goes before the analysis in review_, also after a later
    // setReview(), until another repeat replaces or clears it.
    return freshAnalysis_ ? *freshAnalysis_ : json::member(review_, "analysis");
}

// The cost and no-VAT codes have no deductible share. render() and invoiceBody() both ask this, so
// a value left in the hidden field is not sent.
bool Review::deductibleApplies() const {
    return taxCode_ &&
           (taxCode_->startsWith(QLatin1String("INPUT_")) || taxCode_->startsWith(QLatin1String("RC_")));
}

// Creates the widgets once, mostly without texts; retext() fills in the translated ones and
// render() shows or hides the parts. A widget added here therefore usually needs a line in both.
void Review::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);

    title_ = textLabel(this, QStringLiteral("heading"), QStringLiteral("reviewTitle"));
    readOnlyNote_ = textLabel(this, QStringLiteral("caution"), QStringLiteral("readOnlyNote"));
    status_ = textLabel(this, QString(), QStringLiteral("readingStatus"));
    retry_ = new QPushButton(this);
    retry_->setObjectName(QStringLiteral("retryReading"));
    retry_->setProperty("role", "outlined");
    retry_->setIcon(icons::icon(QStringLiteral("refresh"), icons::kBrand, 18));
    image_ = new documents::ImageBox(this);
    image_->hide();
    connect(image_, &documents::ImageBox::pictureChanged, this, [this] { render(); });
    layout->addWidget(title_);
    layout->addWidget(readOnlyNote_);
    layout->addWidget(status_);
    layout->addWidget(retry_, 0, Qt::AlignLeading);
    layout->addWidget(image_);

    autoCard_ = new QFrame(this);
    autoCard_->setObjectName(QStringLiteral("autoPosted"));
    autoCard_->setProperty("role", "autoPostCard");
    {
        auto* row = new QHBoxLayout(autoCard_);
        row->setContentsMargins(12, 10, 12, 10);
        auto* spark = new QLabel(autoCard_);
        spark->setPixmap(icons::pixmap(QStringLiteral("sparkles"), icons::kBrand, 20));
        auto* texts = new QVBoxLayout;
        autoTitle_ = textLabel(autoCard_, QStringLiteral("strong"));
        autoText_ = textLabel(autoCard_, QStringLiteral("muted"));
        texts->addWidget(autoTitle_);
        texts->addWidget(autoText_);
        undo_ = new QPushButton(autoCard_);
        undo_->setObjectName(QStringLiteral("undoAutoPost"));
        undo_->setProperty("role", "text");
        row->addWidget(spark, 0, Qt::AlignTop);
        row->addLayout(texts, 1);
        row->addWidget(undo_, 0, Qt::AlignVCenter);
    }
    layout->addWidget(autoCard_);

    proposalCard_ = new ProposalCard(this);
    layout->addWidget(proposalCard_);
    invoiceLine_ = textLabel(this, QStringLiteral("strong"), QStringLiteral("invoiceLine"));
    layout->addWidget(invoiceLine_);

    form_ = new QWidget(this);
    form_->setObjectName(QStringLiteral("reviewForm"));
    auto* formLayout = new QVBoxLayout(form_);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(4);
    // Adds a label with its field and records the pair in fields_. The order of the calls is a
    // rule: retext() labels the pairs by position as supplier, number, date, net, VAT and gross,
    // so the date must be appended third, between number and net.
    const auto addField = [this, formLayout](const char* name) {
        auto* label = fieldLabel(form_);
        auto* edit = new QLineEdit(form_);
        edit->setObjectName(QLatin1String(name));
        edit->setInputMethodHints(Qt::ImhNoPredictiveText);
        label->setBuddy(edit);
        formLayout->addWidget(label);
        formLayout->addWidget(edit);
        formLayout->addSpacing(4);
        fields_.append({label, edit});
        return edit;
    };
    supplierField_ = addField("supplierField");
    numberField_ = addField("numberField");
    {
        // The invoice date is the program's date field, with the days an
        // invoice can carry; its refusal stands under it.
        auto* label = fieldLabel(form_);
        dateField_ = new DateField(QStringLiteral("dateField"), form_);
        dateField_->setRequired(true);
        invoice_dates::limit(*dateField_);
        dateField_->edit()->setInputMethodHints(Qt::ImhNoPredictiveText);
        label->setBuddy(dateField_);
        formLayout->addWidget(label);
        formLayout->addWidget(dateField_);
        formLayout->addSpacing(4);
        fields_.append({label, dateField_->edit()});
    }
    netField_ = addField("netField");
    vatField_ = addField("vatField");
    grossField_ = addField("grossField");
    // Amounts run from left to right, also when the rest of the form is laid out for Arabic.
    for (QLineEdit* amount : {netField_, vatField_, grossField_})
        amount->setLayoutDirection(Qt::LeftToRight);

    assetSwitch_ = new QCheckBox(form_);
    assetSwitch_->setObjectName(QStringLiteral("assetSwitch"));
    assetHint_ = textLabel(form_, QStringLiteral("small"));
    formLayout->addWidget(assetSwitch_);
    formLayout->addWidget(assetHint_);
    monthsLabel_ = fieldLabel(form_);
    monthsField_ = new QLineEdit(QStringLiteral("60"), form_);
    monthsField_->setObjectName(QStringLiteral("monthsField"));
    monthsLabel_->setBuddy(monthsField_);
    formLayout->addWidget(monthsLabel_);
    formLayout->addWidget(monthsField_);
    accountLabel_ = fieldLabel(form_);
    accountChoice_ = new QComboBox(form_);
    accountChoice_->setObjectName(QStringLiteral("accountChoice"));
    accountLabel_->setBuddy(accountChoice_);
    formLayout->addWidget(accountLabel_);
    formLayout->addWidget(accountChoice_);
    taxLabel_ = fieldLabel(form_);
    taxChoice_ = new QComboBox(form_);
    taxChoice_->setObjectName(QStringLiteral("taxChoice"));
    taxLabel_->setBuddy(taxChoice_);
    // The items get their code as data and no text yet; retext() names them, and render() finds
    // the chosen one by its code.
    for (const Treatment& t : kTreatments)
        taxChoice_->addItem(QString(), QString::fromLatin1(t.code));
    formLayout->addWidget(taxLabel_);
    formLayout->addWidget(taxChoice_);
    reverseNote_ = textLabel(form_, QStringLiteral("small"), QStringLiteral("reverseChargeNote"));
    formLayout->addWidget(reverseNote_);
    deductibleLabel_ = fieldLabel(form_);
    // 100 stands for fully deductible and is the value that invoiceBody() leaves out of the
    // request.
    deductibleField_ = new QLineEdit(QStringLiteral("100"), form_);
    deductibleField_->setObjectName(QStringLiteral("deductibleField"));
    deductibleLabel_->setBuddy(deductibleField_);
    formLayout->addWidget(deductibleLabel_);
    formLayout->addWidget(deductibleField_);
    layout->addWidget(form_);

    saveDraft_ = primaryButton(this, QStringLiteral("saveDraft"));
    draftNote_ = textLabel(this, QStringLiteral("muted"), QStringLiteral("draftNote"));
    approve_ = primaryButton(this, QStringLiteral("approveEntry"));
    posted_ = textLabel(this, QStringLiteral("strong"), QStringLiteral("postedText"));
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("reviewProgress"));
    // A range of 0 to 0 makes Qt show a moving bar without a percentage.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(4);
    errorLine_ = new MessageLine(MessageLine::Kind::error, this);
    errorLine_->setObjectName(QStringLiteral("reviewError"));
    layout->addWidget(saveDraft_);
    layout->addWidget(draftNote_);
    layout->addWidget(approve_);
    layout->addWidget(posted_);
    layout->addWidget(progress_);
    layout->addWidget(errorLine_);
    // Texts stand at the leading side, also a Latin name in Arabic (the
    // proposal card keeps its own rows so).
    for (QLabel* label : findChildren<QLabel*>())
        if (label->pixmap().isNull() && !proposalCard_->isAncestorOf(label))
            alignLeading(label);

    connect(retry_, &QPushButton::clicked, this, [this] { run(Action::retryReading); });
    connect(undo_, &QPushButton::clicked, this, [this] { run(Action::undo); });
    connect(proposalCard_, &ProposalCard::confirmRequested, this, [this] { run(Action::confirm); });
    connect(proposalCard_, &ProposalCard::editRequested, this, [this] { edit(); });
    connect(proposalCard_, &ProposalCard::rejectRequested, this, [this] { run(Action::reject); });
    connect(saveDraft_, &QPushButton::clicked, this, [this] { run(Action::draft); });
    connect(approve_, &QPushButton::clicked, this, [this] { run(Action::approve); });
    connect(assetSwitch_, &QCheckBox::toggled, this, [this](bool on) {
        // asset_ holds the truth and the box follows it. A real change drops the chosen account,
        // because expense and asset accounts are separate lists and an id from one does not occur
        // in the other.
        if (on == asset_)
            return;
        asset_ = on;
        expenseAccountId_.reset();
        render();
    });
    // `activated` comes from the user's choice and not from setCurrentIndex(), so render() can set
    // the index without calling this handler again.
    connect(accountChoice_, &QComboBox::activated, this, [this](int index) {
        expenseAccountId_ = nonEmpty(accountChoice_->itemData(index).toString());
        render();
    });
    connect(taxChoice_, &QComboBox::activated, this, [this](int index) {
        taxCode_ = nonEmpty(taxChoice_->itemData(index).toString());
        render();
    });
    // Enter in a field of the form saves it, like the button.
    for (QLineEdit* edit : {supplierField_, numberField_, dateField_->edit(), netField_, vatField_,
                            grossField_, monthsField_, deductibleField_})
        connect(edit, &QLineEdit::returnPressed, this, [this] {
            // Enter may do no more than the button: while an action runs or the button is hidden,
            // the key is ignored.
            if (saveDraft_->isVisible() && saveDraft_->isEnabled())
                run(Action::draft);
        });
}

// Sets the texts that depend on the language alone. Texts that also depend on the state, such as
// the status and the account label, come from render(), which must therefore follow.
void Review::retext() {
    title_->setText(l10n::t(QStringLiteral("مراجعة الفاتورة")));
    readOnlyNote_->setText(
        l10n::tr("Alleen lezen. Deze persoonlijke factuur wordt niet geboekt of voor btw gebruikt.",
                 "Reading only. This personal invoice is not booked or used for VAT.",
                 "قراءة فقط. هذه الفاتورة الشخصية لا تُسجَّل ولا تُستخدم للضريبة."));
    retry_->setText(l10n::tr("Opnieuw lezen", "Retry reading", "أعد القراءة"));
    autoTitle_->setText(l10n::tr("Automatisch geboekt", "Posted automatically", "رُحّلت تلقائياً"));
    autoText_->setText(l10n::tr("Volgens uw instelling voor dit soort factuur.",
                                "Following your setting for this invoice type.",
                                "حسب إعدادك لهذا النوع من الفواتير."));
    undo_->setText(l10n::tr("Ongedaan maken", "Undo", "تراجع"));
    static const char* const keys[] = {"المورد",   "رقم الفاتورة", "التاريخ YYYY-MM-DD",
                                       "الصافي €", "BTW €",        "الإجمالي €"};
    // Label i takes key i, so keys and fields_ must have the same length and order.
    for (qsizetype i = 0; i < fields_.size(); ++i)
        fields_[i].first->setText(l10n::t(QString::fromUtf8(keys[i])));
    assetSwitch_->setText(
        l10n::tr("Bedrijfsmiddel (afschrijven)", "Business asset (depreciate)", "أصل تجاري (استهلاك)"));
    assetHint_->setText(l10n::tr("Voor aankopen die meerdere jaren meegaan, meestal vanaf %1.",
                                 "For purchases that last several years, usually from %1.",
                                 "للمشتريات التي تدوم عدة سنوات، عادةً من %1.")
                            .arg(main::isolateLtr(QStringLiteral("€450"))));
    monthsLabel_->setText(
        l10n::tr("Afschrijven over maanden", "Depreciate over months", "الاستهلاك على أشهر"));
    taxLabel_->setText(l10n::tr("Btw-behandeling", "VAT treatment", "المعاملة الضريبية"));
    for (int i = 0; i < taxChoice_->count(); ++i)
        taxChoice_->setItemText(i, kTreatments[i].name());
    reverseNote_->setText(
        l10n::tr("De leverancier rekent geen btw; Kwantel geeft die aan en trekt haar weer af. Vul btw 0 in.",
                 "The supplier charges no VAT; Kwantel declares it and deducts it again. Enter VAT 0.",
                 "المورد لا يحتسب ضريبة؛ Kwantel يصرّح بها ويخصمها مجدداً. أدخل ضريبة 0."));
    deductibleLabel_->setText(l10n::tr("Aftrekbaar deel %", "Deductible part %", "الجزء القابل للخصم %"));
    saveDraft_->setText(l10n::t(QStringLiteral("احفظ وأنشئ مسودة")));
    draftNote_->setText(l10n::t(QStringLiteral("مسودة فقط. راجع الأرقام قبل الموافقة الصريحة.")));
    approve_->setText(l10n::t(QStringLiteral("أوافق على ترحيل القيد")));
    posted_->setText(l10n::t(QStringLiteral("✓ رُحّل القيد. اسأل عن الربح لرؤية التحديث.")));
    accountChoiceKey_.clear(); // the label of the account choice follows the switch
}

QString Review::statusText() const {
    const Json& analysis = analysisInForce();
    const QString state = json::text(analysis, "state");
    // Stands first so that a simulated reading is named as such whatever its state.
    if (json::text(analysis, "provider") == QLatin1String("synthetic-mock"))
        return l10n::tr("Synthetische simulatie; geen AI-lezing", "Synthetic simulation; not AI reading",
                        "محاكاة اصطناعية؛ ليست قراءة بالذكاء الاصطناعي");
    // readerOn_ is an optional: while the configuration has not answered it differs from false,
    // and the card does not claim that reading is off. Once it is false, this text also goes
    // before the ones for a reached limit or a failed reading.
    if (state == QLatin1String("UNAVAILABLE") || readerOn_ == false) {
        if (readOnly_)
            return l10n::tr("De foto is bewaard, maar lezen kan nu niet. Probeer het later opnieuw.",
                            "The photo is saved, but reading is unavailable now. Try again later.",
                            "حُفظت الصورة، لكن القراءة غير متاحة الآن. حاول لاحقاً.");
        return l10n::tr(
            "Automatisch lezen staat uit. De foto is bewaard; gebruik hier alleen fictieve gegevens.",
            "Automatic reading is off. The photo was saved; use only synthetic data here.",
            "القراءة التلقائية متوقفة. حُفظت الصورة؛ استخدم هنا بيانات تجريبية فقط.");
    }
    if (state == QLatin1String("LIMIT_REACHED"))
        return l10n::tr("Deze besloten proef heeft haar leeslimiet bereikt. Neem contact op met %1.",
                        "This private pilot has reached its reading limit. Contact %1.",
                        "وصلت هذه التجربة الخاصة إلى حد القراءة. تواصل مع %1.")
            .arg(main::isolateLtr(QStringLiteral(KWANTEL_SUPPORT_EMAIL)));
    if (state == QLatin1String("FAILED"))
        return l10n::tr("Lezen mislukt. Probeer opnieuw of gebruik een scherpere foto.",
                        "Reading failed. Retry or use a clearer photo.",
                        "فشلت القراءة. أعد المحاولة أو استخدم صورة أوضح.");
    return l10n::tr("Controleer alle gelezen gegevens met het origineel.",
                    "Check all read details against the original.", "راجع كل البيانات المقروءة مقابل الأصل.");
}

void Review::rebuildAccountChoice() {
    const QList<Account>& accounts = asset_ ? assetAccounts_ : expenseAccounts_;
    // render() runs often, and this key saves refilling the list when nothing changed. With
    // account 7 chosen from 7 and 9 and the switch off it reads "7-false|7|9". The chosen id is
    // part of it, so a new choice also passes and sets the index.
    QString signature = expenseAccountId_.value_or(QString()) + QLatin1Char('-') +
                        (asset_ ? QStringLiteral("true") : QStringLiteral("false"));
    for (const Account& a : accounts)
        signature += QLatin1Char('|') + a.id;
    if (signature == accountChoiceKey_)
        return;
    accountChoiceKey_ = signature;
    accountLabel_->setText(asset_ ? l10n::tr("Soort bedrijfsmiddel", "Asset type", "نوع الأصل")
                                  : l10n::t(QStringLiteral("نوع المصروف")));
    const QSignalBlocker block(accountChoice_);
    accountChoice_->clear();
    for (const Account& a : accounts)
        accountChoice_->addItem(main::isolateLtr(bidi::oneLine(a.code + QLatin1Char(' ') + a.name)), a.id);
    // Without a choice, or with an id that is not in the list, the index becomes -1 and the box
    // shows no selection.
    accountChoice_->setCurrentIndex(expenseAccountId_ ? accountChoice_->findData(*expenseAccountId_) : -1);
}

// Works from the members alone, so it may be called at any moment after build(). The stages follow
// from them: a proposal shows its card; without one the form and the save button show; an invoice
// without a journal shows its line and the save button, which then just drafts; a DRAFT journal
// shows approve; a POSTED one shows the closing text.
void Review::render() {
    const Json inv = invoice();
    const bool hasInvoice = inv.is_object();
    const Json& j = journal();
    const QString journalStatus = json::text(j, "status");
    const QString state = json::text(analysisInForce(), "state");

    readOnlyNote_->setVisible(readOnly_);
    status_->setText(statusText());
    // Another reading is offered when the last one failed or was unavailable, no invoice exists
    // yet and the reader is known to be on. An unknown reader does not count as on.
    retry_->setVisible(!hasInvoice &&
                       (state == QLatin1String("FAILED") || state == QLatin1String("UNAVAILABLE")) &&
                       readerOn_ == true);
    retry_->setEnabled(!busy_);
    image_->setVisible(image_->loaded());
    autoCard_->setVisible(autoPosted_ && !readOnly_);
    undo_->setEnabled(!busy_);

    // The proposal card and the form exclude each other through this value. editing_ switches from
    // the first to the second while proposal_ itself is kept.
    const bool showProposal = !hasInvoice && proposal_ && !editing_ && !readOnly_;
    proposalCard_->setVisible(showProposal);
    if (showProposal) {
        proposalCard_->setProposal(*proposal_);
        proposalCard_->setBusy(busy_);
    }
    invoiceLine_->setVisible(!showProposal && hasInvoice);
    if (hasInvoice)
        invoiceLine_->setText(json::display(json::member(inv, "supplier")) + QStringLiteral(" · ") +
                              json::display(json::member(inv, "invoice_number")) + QStringLiteral(" · ") +
                              main::isolateLtr(main::euro(json::member(inv, "gross_cents"))));
    form_->setVisible(!showProposal && !hasInvoice);
    for (const auto& [label, edit] : fields_)
        edit->setReadOnly(readOnly_);
    dateField_->calendarButton()->setVisible(!readOnly_);
    assetSwitch_->setVisible(!readOnly_);
    assetHint_->setVisible(!readOnly_);
    {
        const QSignalBlocker block(assetSwitch_);
        assetSwitch_->setChecked(asset_);
    }
    monthsLabel_->setVisible(!readOnly_ && asset_);
    monthsField_->setVisible(!readOnly_ && asset_);
    accountLabel_->setVisible(!readOnly_);
    accountChoice_->setVisible(!readOnly_);
    rebuildAccountChoice();
    taxLabel_->setVisible(!readOnly_);
    taxChoice_->setVisible(!readOnly_);
    {
        // The choice follows taxCode_, not the other way round. Signals are blocked while the
        // index is set from code.
        const QSignalBlocker block(taxChoice_);
        taxChoice_->setCurrentIndex(taxCode_ ? taxChoice_->findData(*taxCode_) : -1);
    }
    reverseNote_->setVisible(!readOnly_ && taxCode_ && taxCode_->startsWith(QLatin1String("RC_")));
    deductibleLabel_->setVisible(!readOnly_ && deductibleApplies());
    deductibleField_->setVisible(!readOnly_ && deductibleApplies());

    // An open proposal has its own confirm button, so saving is hidden beside it. With an invoice
    // but no journal the button returns, so that a drafting step that failed can be repeated.
    saveDraft_->setVisible(!j.is_object() && !readOnly_ && (!proposal_ || editing_ || hasInvoice));
    saveDraft_->setEnabled(!busy_);
    const bool isDraft = journalStatus == QLatin1String("DRAFT") && !readOnly_;
    draftNote_->setVisible(isDraft);
    approve_->setVisible(isDraft);
    // The approval sends the revision along, so without one in review_ there is nothing to approve
    // against.
    approve_->setEnabled(!busy_ && !json::member(review_, "revision").is_null());
    posted_->setVisible(journalStatus == QLatin1String("POSTED"));
    progress_->setVisible(busy_);
    errorLine_->setMessage(error_.value_or(QString()));
}

QWidget* Review::mainPart() const {
    // isVisibleTo() asks whether the proposal would show inside this card, so the answer is also
    // right while the card itself is not on screen.
    return proposalCard_->isVisibleTo(this) ? proposalCard_ : nullptr;
}

void Review::setBusy(bool busy) {
    busy_ = busy;
    render();
    // Sent after render(), so a listener finds the buttons already in their new state.
    Q_EMIT busyChanged(busy);
}

void Review::setError(const QString& text) {
    error_ = text;
    render();
}

// --- start ------------------------------------------------------------------

ActionUi Review::loadUi(bool quiet) {
    // Gives the start requests a shared count instead of the card's busy state, so the buttons
    // stay usable meanwhile. With four requests running starting_ stands at 4, and settled() is
    // sent once, when it first returns to 0. A quiet request turns its failure into an empty
    // message.
    ActionUi ui;
    ui.busy = [this](bool on) {
        starting_ += on ? 1 : -1;
        if (starting_ == 0 && !settled_) {
            settled_ = true;
            Q_EMIT settled();
        }
    };
    ui.error = [this](const QString& text) { setError(text); };
    if (quiet)
        ui.message = [](const std::exception&) { return QString(); };
    return ui;
}

// Read-only cards skip the proposal and the accounts, which serve booking alone; the image and the
// configuration are requested for every card.
void Review::start() {
    // Each request starts without waiting for the one before.
    startAction(this, loadUi(false), [this](Guard) -> Task<> {
        // Streamed to a private file of the box's own, whatever its size.
        const QString target = image_->newFile();
        // Without a private folder there is nowhere to stream to. The failure is shown on the card
        // and the other requests go on.
        if (target.isEmpty())
            throw Failure(documents::notPreparedText());
        co_await api_.original(orgId_, key(), target);
        co_await image_->load(target);
        render();
    });
    // The accounts are not there yet at this point. Just the suggested code is kept, and
    // loadAccounts() selects the matching account when its answer comes.
    fillFromAnalysis(json::member(review_, "analysis"));
    if (!readOnly_) {
        const Json& analysis = json::member(review_, "analysis");
        // The presence of the member decides, even when its value is null: the service has then
        // already said that there is no proposal, and no second request is made.
        if (analysis.is_object() && analysis.contains("proposal"))
            useProposal(analysis.at("proposal"));
        else // without a proposal the form shows
            startAction(this, loadUi(true), [this](Guard) -> Task<> {
                const Json envelope =
                    co_await api_.request(root() + QStringLiteral("/documents/") + Api::segment(key()) +
                                          QStringLiteral("/proposal"));
                useProposal(envelope);
                render();
            });
    }
    // A failing configuration leaves the reader unknown for good.
    startAction(this, loadUi(true), [this](Guard) -> Task<> {
        const Json config = co_await api_.request(QStringLiteral("/config"));
        readerOn_ = config.is_object() && json::text(config, "aiProvider") == QLatin1String("openai");
        render();
    });
    if (!readOnly_)
        startAction(this, loadUi(false), [this](Guard alive) -> Task<> { co_await loadAccounts(alive); });
    render();
}

Task<> Review::loadAccounts(Guard) {
    const Json accounts = co_await api_.request(root() + QStringLiteral("/accounts"));
    if (!accounts.is_array())
        throw JsonFormatError(documents::unexpectedAnswer());
    // Takes the four-digit codes 0200 to 0289 as kinds of business asset. 0290 or 1100 does not
    // match, so such an ASSET account is left out of the choice.
    static const QRegularExpression assetCode(QStringLiteral("^02[0-8][0-9]$"));
    expenseAccounts_.clear();
    assetAccounts_.clear();
    for (const Json& a : accounts) {
        const QString kind = json::text(a, "kind");
        const Account account{json::display(json::member(a, "id")), json::display(json::member(a, "code")),
                              json::display(json::member(a, "name"))};
        if (kind == QLatin1String("EXPENSE"))
            expenseAccounts_.append(account);
        else if (kind == QLatin1String("ASSET") && assetCode.match(account.code).hasMatch())
            assetAccounts_.append(account);
    }
    // The accounts may arrive after the reading, so its suggested code is applied here, now that
    // there are ids to match it with.
    chooseExpenseAccount();
    render();
}

void Review::chooseExpenseAccount() {
    // Starts from no choice and takes the first account with the suggested code: FOOD suggests
    // 6000, and the id of account 6000 is selected. When the list has no such code nothing is
    // chosen, and checkForm() refuses until the user picks one.
    expenseAccountId_.reset();
    for (const Account& a : expenseAccounts_)
        if (expenseCode_ && a.code == *expenseCode_) {
            expenseAccountId_ = a.id;
            break;
        }
}

void Review::fillFromAnalysis(const Json& analysis) {
    const Json& result = json::member(analysis, "result");
    // Without a result the fields keep what they hold. With one, the six fields are replaced
    // together, and a value missing from the reading is written as whatever json::display() makes
    // of it.
    if (!analysis.is_object() || !result.is_object())
        return;
    const auto text = [&result](std::string_view key) { return json::display(json::member(result, key)); };
    supplierField_->setText(text("supplier"));
    numberField_->setText(text("invoiceNumber"));
    netField_->setText(text("net"));
    vatField_->setText(text("vat"));
    grossField_->setText(text("gross"));
    setDateText(main::normalizeInvoiceDateText(text("invoiceDate")));
    expenseCode_ = expenseCodeOf(text("category"));
    // On a repeated reading the accounts are usually loaded already, so the new category is
    // applied at once.
    if (!expenseAccounts_.isEmpty())
        chooseExpenseAccount();
    render();
}

// Takes the service's envelope of a state and a proposal. PROPOSED with an object sets proposal_,
// AUTO_POSTED sets the flag, and another state leaves both members as they were. It does not draw,
// so the caller must run render().
void Review::useProposal(const Json& envelope) {
    if (!envelope.is_object())
        return;
    const QString state = json::text(envelope, "state");
    const Json& proposal = json::member(envelope, "proposal");
    if (state == QLatin1String("PROPOSED") && proposal.is_object())
        proposal_ = proposal;
    if (state == QLatin1String("AUTO_POSTED"))
        autoPosted_ = true;
}

// --- actions ----------------------------------------------------------------

void Review::run(Action action) {
    // A button's action: execute catches every failure itself.
    execute(action);
}

Task<> Review::step(Guard alive, Action action) {
    switch (action) {
    case Action::confirm:
        co_await confirmProposal(alive);
        break;
    case Action::reject:
        co_await reject(alive);
        break;
    case Action::draft:
        co_await draft(alive);
        break;
    case Action::retryReading:
        co_await retryReading(alive);
        break;
    case Action::approve:
        // The journal is passed by value, since review_ can be replaced while the request runs. No
        // revision goes along, so approve() takes the one in review_.
        co_await approve(alive, journal());
        break;
    case Action::undo:
        co_await undo(alive);
        break;
    }
}

Task<> Review::execute(Action action) {
    // Counts for this run alone: the refresh after a failure is meant for something created now,
    // not by an earlier press.
    created_ = false;
    ActionUi ui;
    ui.busy = [this](bool on) { setBusy(on); };
    ui.error = [this](const QString& text) { error_ = text; };
    auto body = [this, action](Guard alive) -> Task<> {
        // The failure is kept here because C++ does not allow co_await inside a catch block, and a
        // refresh may have to run before it is passed on.
        std::exception_ptr failure;
        try {
            co_await step(alive, action);
            if (onDone_) {
                // A copy of the callback keeps it alive while it runs, even if the refresh
                // replaces or deletes the card that holds onDone_.
                const OnDone done = onDone_;
                co_await done();
            }
        } catch (const std::exception& e) {
            // Stored before the refresh below, so that a render() caused by it already shows the
            // failure.
            error_ = printedError(e);
            failure = std::current_exception();
        }
        if (failure && created_ && onDone_) {
            // Something was created before the failure: show the stage the
            // service is at now (the invoice line, or the draft to approve).
            // This refresh's own failure is not shown over the first one.
            try {
                const OnDone done = onDone_;
                co_await done();
            } catch (const std::exception&) {
            }
        }
        if (failure)
            std::rethrow_exception(failure);
    };
    co_await runAction(this, std::move(ui), std::move(body));
}

// Opens the form in place of the proposal. Account and tax code come from the proposal, while the
// text fields keep what the reading filled in. Dropping lines_ makes the invoice go out as one
// line built from the fields the user can now change.
void Review::edit() {
    if (!proposal_)
        return;
    editing_ = true;
    lines_.reset();
    expenseAccountId_ = nonEmpty(json::display(json::member(*proposal_, "accountId")));
    taxCode_ = nonEmpty(json::display(json::member(*proposal_, "taxCode")));
    render();
}

// Confirming runs the whole chain at once: fill the fields, create the invoice, draft, link and
// approve. The form is filled although it is not the part on show, because checkForm() and
// invoiceBody() read their values from it.
Task<> Review::confirmProposal(Guard alive) {
    if (!proposal_)
        co_return;
    const Json p = *proposal_;
    const auto text = [&p](std::string_view key) { return json::display(json::member(p, key)); };
    supplierField_->setText(text("supplier"));
    numberField_->setText(text("invoiceNumber"));
    setDateText(text("invoiceDate"));
    netField_->setText(text("net"));
    vatField_->setText(text("vat"));
    grossField_->setText(text("gross"));
    expenseAccountId_ = nonEmpty(text("accountId"));
    taxCode_ = nonEmpty(text("taxCode"));
    const Json& lines = json::list(p, "lines");
    // Two or more lines mean an invoice split by VAT treatment, for example one part at 9% and one
    // at 21%, and they are sent as separate lines. With one line or none the totals in the form
    // are enough.
    if (lines.size() >= 2)
        lines_ = lines;
    else
        lines_.reset();
    // Both may still hold values from an earlier edit, and invoiceBody() would send them with the
    // proposal.
    deductibleField_->setText(QStringLiteral("100"));
    asset_ = false;
    render();

    co_await draft(alive);
    // review_ dates from before the draft, so status and revision are fetched anew for the
    // approval. If the journal is not a DRAFT, no approval is sent and the action ends without an
    // error.
    const Json fresh = co_await api_.request(reviewPath());
    const Json& freshJournal = json::member(fresh, "journal");
    if (freshJournal.is_object() && json::text(freshJournal, "status") == QLatin1String("DRAFT")) {
        const Json journalCopy = freshJournal;
        const Json revision = json::member(fresh, "revision");
        co_await approve(alive, journalCopy, revision);
    }
}

void Review::setDateText(const QString& text) {
    if (const std::optional<QDate> day = dates::readDate(text)) {
        dateField_->setDate(*day);
        return;
    }
    // A text that is no date is still put into the field, so the user sees what was read and can
    // correct it. It goes in after the clearing, which would otherwise remove it.
    dateField_->clear();
    dateField_->edit()->setText(text);
}

// Throws when the form cannot be sent and changes no value. draft() calls it before building the
// body, so an incomplete form causes no request.
void Review::checkForm() {
    // The range follows the day (a card left open over midnight); the
    // field shows its own reason for a date it refuses.
    invoice_dates::limit(*dateField_);
    const std::optional<QDate> day = dateField_->check();
    const auto net = main::cents(netField_->text());
    const auto vat = main::cents(vatField_->text());
    const auto gross = main::cents(grossField_->text());
    // The sum is checked in whole cents, free of rounding: 10000 net and 2100 VAT must meet
    // exactly 12100 gross, and 12099 is refused. An amount that could not be read has no value and
    // fails as well.
    const bool complete = !supplierField_->text().trimmed().isEmpty() &&
                          !numberField_->text().trimmed().isEmpty() && day && net && vat && gross &&
                          *net + *vat == *gross && expenseAccountId_ && taxCode_;
    if (!complete)
        throw Failure(l10n::t(QStringLiteral("راجع المورد والرقم والتاريخ والمجاميع")));
    // Split lines carry their own tax codes. The total VAT of such an invoice fits no single
    // treatment, so the comparison is made just for an invoice of one line.
    if (!lines_ && !main::reviewVatMatches(*net, *vat, *taxCode_))
        throw Failure(l10n::tr("Het btw-bedrag past niet bij de gekozen btw-behandeling",
                               "The VAT amount does not match the chosen VAT treatment",
                               "قيمة BTW لا تطابق المعاملة الضريبية المختارة"));
}

// Builds the request from the fields, so checkForm() must have passed first. Amounts go out as the
// typed text; the cents serve the check alone.
Json Review::invoiceBody() const {
    Json lines = Json::array();
    const std::string description = json::utf8(l10n::t(QStringLiteral("مشتريات")));
    const std::string account = json::utf8(expenseAccountId_.value_or(QString()));
    if (!lines_) {
        Json line = Json::object();
        line["description"] = description;
        line["expenseAccountId"] = account;
        line["net"] = json::utf8(netField_->text());
        line["vat"] = json::utf8(vatField_->text());
        line["taxCode"] = json::utf8(taxCode_.value_or(QString()));
        if (deductibleApplies())
            if (const auto part = wholeNumber(deductibleField_->text(), true); part && *part != 100)
                line["deductiblePercent"] = *part;
        if (asset_)
            if (const auto months = wholeNumber(monthsField_->text(), false))
                line["assetMonths"] = *months;
        lines.push_back(std::move(line));
    } else {
        // Net, VAT and tax code come from each proposed line, while the lines share one
        // description and one account, that of the proposal as a whole.
        for (const Json& proposed : *lines_) {
            Json line = Json::object();
            line["description"] = description;
            line["expenseAccountId"] = account;
            line["net"] = json::utf8(json::display(json::member(proposed, "net")));
            line["vat"] = json::utf8(json::display(json::member(proposed, "vat")));
            line["taxCode"] = json::utf8(json::display(json::member(proposed, "taxCode")));
            lines.push_back(std::move(line));
        }
    }
    Json body = Json::object();
    body["documentId"] = json::member(review_, "documentId");
    body["supplier"] = json::utf8(supplierField_->text().trimmed());
    body["invoiceNumber"] = json::utf8(numberField_->text().trimmed());
    // The day the field read and took, written as "YYYY-MM-DD" (the check
    // has passed before the body is made).
    const QString day = dateField_->date().value_or(QDate()).toString(Qt::ISODate);
    body["invoiceDate"] = json::utf8(day);
    // The form has no field for a separate VAT date, so the invoice date serves for both.
    body["vatDate"] = json::utf8(day);
    body["currency"] = "EUR";
    body["net"] = json::utf8(netField_->text());
    body["vat"] = json::utf8(vatField_->text());
    body["gross"] = json::utf8(grossField_->text());
    body["lines"] = std::move(lines);
    return body;
}

// Creates the invoice if there is none, drafts its journal and links that to the conversation. The
// steps can be resumed: if drafting fails after the invoice was created, the next press finds it
// through invoice() and starts at the draft, without checking the form again.
Task<> Review::draft(Guard) {
    // Copied straight away, because invoice() returns a temporary that is gone after this
    // statement.
    Json invoiceId = json::member(invoice(), "id");
    if (invoice().is_object()) {
        if (json::display(invoiceId).isEmpty())
            throw JsonFormatError(documents::unexpectedAnswer());
    } else {
        checkForm();
        const Json body = invoiceBody();
        const Json created =
            co_await api_.request(root() + QStringLiteral("/invoices"), QStringLiteral("POST"), body);
        invoiceId = json::member(created, "id");
        if (json::display(invoiceId).isEmpty())
            throw JsonFormatError(documents::unexpectedAnswer());
        // Uses the member names of the service's own invoice, such as "gross_cents", and not those
        // of the request, because render() reads both through invoice().
        Json remembered = Json::object();
        remembered["id"] = invoiceId;
        remembered["supplier"] = body.at("supplier");
        remembered["invoice_number"] = body.at("invoiceNumber");
        remembered["gross_cents"] = main::cents(grossField_->text()).value_or(0);
        createdInvoice_ = std::move(remembered);
        // Tells execute() to refresh even if a later step fails, so the card shows the invoice
        // that now exists.
        created_ = true;
    }
    const QString draftPath = root() + QStringLiteral("/invoices/") + Api::segment(json::display(invoiceId)) +
                              QStringLiteral("/draft");
    const Json drafted = co_await api_.request(draftPath, QStringLiteral("POST"));
    const QString journalId = json::display(json::member(drafted, "id"));
    if (journalId.isEmpty())
        throw JsonFormatError(documents::unexpectedAnswer());
    // Set here too, because with an existing invoice the branch above was skipped, and now a
    // journal exists even if the link fails.
    created_ = true;
    // approve() addresses the journal under this same conversation, so the link comes before it.
    const QString linkPath = root() + QStringLiteral("/conversations/") + Api::segment(conversationId_) +
                             QStringLiteral("/journals/") + Api::segment(journalId) + QStringLiteral("/link");
    const Json empty = Json::object();
    co_await api_.request(linkPath, QStringLiteral("POST"), empty);
}

Task<> Review::retryReading(Guard) {
    const QString path =
        root() + QStringLiteral("/documents/") + Api::segment(key()) + QStringLiteral("/analyze");
    const Json answer = co_await api_.request(path, QStringLiteral("POST"));
    // The answer serves twice: as the analysis in force, which drives the status text, and as the
    // carrier of a possible proposal. If it is no object, the analysis in review_ counts again.
    if (answer.is_object())
        freshAnalysis_ = answer;
    else
        freshAnalysis_.reset();
    fillFromAnalysis(answer);
    if (answer.is_object())
        useProposal(json::member(answer, "proposal"));
    error_.reset();
    render();
}

Task<> Review::approve(Guard, Json journal, Json revision) {
    // One key is made per card and kept, so an approval repeated after a lost answer carries the
    // same key and can be recognised as the same request. A new key per press would lose that.
    if (!idempotencyKey_)
        idempotencyKey_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    Json body = Json::object();
    // confirmProposal() passes the revision it has just fetched; the approve button passes none
    // and uses the one the card was showing.
    body["revision"] = revision.is_null() ? json::member(review_, "revision") : revision;
    body["idempotencyKey"] = json::utf8(*idempotencyKey_);
    const QString path = root() + QStringLiteral("/conversations/") + Api::segment(conversationId_) +
                         QStringLiteral("/journals/") +
                         Api::segment(json::display(json::member(journal, "id"))) +
                         QStringLiteral("/approve");
    co_await api_.request(path, QStringLiteral("POST"), body);
}

Task<> Review::reject(Guard) {
    const QString path =
        root() + QStringLiteral("/documents/") + Api::segment(key()) + QStringLiteral("/proposal/reject");
    const Json body{{"reason", "NOT_PURCHASE_INVOICE"}};
    co_await api_.request(path, QStringLiteral("POST"), body);
    // Reached when the service has accepted the refusal; a failed request throws before it and the
    // proposal stays. Without a proposal, render() shows the empty or prefilled form.
    proposal_.reset();
    render();
}

Task<> Review::undo(Guard) {
    const QString path =
        root() + QStringLiteral("/documents/") + Api::segment(key()) + QStringLiteral("/proposal/undo");
    const Json empty = Json::object();
    co_await api_.request(path, QStringLiteral("POST"), empty);
    // The flag falls after the service has undone the posting, so after a failure the notice and
    // its button remain for another try.
    autoPosted_ = false;
    render();
}

} // namespace kwantel
