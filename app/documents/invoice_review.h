#pragma once
// The review card of one uploaded purchase invoice: what the service read,
// the stored image, the booking proposal or the manual form, and the road
// from there to an approved booking (create the invoice, draft, link, and
// post only on an explicit approval). It lives below the chat's messages.
#include "core/action.h"
#include "core/async.h"
#include "core/json.h"
#include "platform/platform.h"

#include "core/task.h"
#include <QFrame>
#include <QImage>
#include <QScrollArea>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace kwantel {

class Api;
class DateField;
class MessageLine;
class ProposalCard;

namespace documents {
class ImageBox;
}

class Review : public QFrame {
    Q_OBJECT
  public:
    // Run after every successful action; the chat fetches the review again
    // and reloads the conversation.
    using OnDone = std::function<Task<>()>;

    Review(Api& api, QString orgId, QString conversationId, Json review, OnDone onDone, bool readOnly,
           QWidget* parent = nullptr);
    ~Review() override;

    // The review's document id in text form: while the chat shows the same
    // document, this card (with its form and key) stays and only gets the
    // newer review.
    QString key() const;
    const Json& review() const { return review_; }
    void setReview(Json review);

    // Fills the form from a reading; nothing unless it carries a result.
    void fillFromAnalysis(const Json& analysis);
    // The deductible part applies to deductible and reverse-charged VAT.
    bool deductibleApplies() const;
    QString root() const;

    // Takes a proposal envelope: a proposal on offer or an automatic posting.
    void useProposal(const Json& envelope);

    enum class Action { confirm, reject, draft, retryReading, approve, undo };
    // Runs one action with the busy flag, then the chat's refresh; failures
    // go to the card's error line.
    Task<> execute(Action action);
    // "Edit": the manual form in place of the proposal.
    void edit();

    // What the card holds, for tests.
    bool busy() const { return busy_; }
    // While the card's first loads (image, proposal, reader, accounts) run.
    bool starting() const { return starting_ > 0; }
    QString errorText() const { return error_.value_or(QString()); }
    const std::optional<QString>& idempotencyKey() const { return idempotencyKey_; }
    std::optional<bool> readerOn() const { return readerOn_; }
    const std::optional<QString>& expenseAccountId() const { return expenseAccountId_; }
    const std::optional<QString>& taxCode() const { return taxCode_; }

    // The part the user acts on next: the proposal while it is offered,
    // else none.
    QWidget* mainPart() const;

  Q_SIGNALS:
    void busyChanged(bool busy);
    // The card's first loads have all ended (once per card).
    void settled();

  private:
    struct Account {
        QString id;
        QString code;
        QString name;
    };

    void start();
    // How a first load shows: counted in starting(), failures in the error
    // line, or nowhere when `quiet`.
    ActionUi loadUi(bool quiet);
    Task<> loadAccounts(Guard alive);

    Task<> step(Guard alive, Action action);
    Task<> confirmProposal(Guard alive);
    Task<> draft(Guard alive);
    Task<> retryReading(Guard alive);
    Task<> approve(Guard alive, Json journal, Json revision = nullptr);
    Task<> reject(Guard alive);
    Task<> undo(Guard alive);
    void run(Action action);

    // The purchase invoice: the service's, or the one this card created when
    // the service's review does not show it yet (so a retry never creates a
    // second one).
    Json invoice() const;
    const Json& journal() const;
    const Json& analysisInForce() const;
    Json invoiceBody() const;
    // Stops with the check's failure unless the form can be sent; a date it
    // refuses says why on its field.
    void checkForm();
    // Puts a date as read or proposed in the date field: a day it reads as
    // such, anything else as given (refused on the field once checked).
    void setDateText(const QString& text);
    QString reviewPath() const;
    QString statusText() const;
    void chooseExpenseAccount();

    void build();
    void retext();
    void render();
    void setBusy(bool busy);
    void setError(const QString& text);
    void rebuildAccountChoice();

    Api& api_;
    QString orgId_;
    QString conversationId_;
    Json review_;
    OnDone onDone_;
    bool readOnly_;

    // The card's state.
    std::optional<QString> expenseAccountId_;
    std::optional<QString> taxCode_;
    std::optional<QString> idempotencyKey_;
    std::optional<QString> error_;
    bool busy_ = false;
    int starting_ = 0;
    bool settled_ = false;
    QList<Account> expenseAccounts_;
    QList<Account> assetAccounts_;
    bool asset_ = false;
    std::optional<QString> expenseCode_;
    std::optional<Json> freshAnalysis_;
    std::optional<Json> proposal_;
    std::optional<Json> lines_;
    bool editing_ = false;
    bool autoPosted_ = false;
    std::optional<bool> readerOn_;
    std::optional<Json> createdInvoice_;
    bool created_ = false; // this action created an invoice or a draft
    QString accountChoiceKey_;

    // Widgets.
    QLabel* title_ = nullptr;
    QLabel* readOnlyNote_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* retry_ = nullptr;
    documents::ImageBox* image_ = nullptr;
    QFrame* autoCard_ = nullptr;
    QLabel* autoTitle_ = nullptr;
    QLabel* autoText_ = nullptr;
    QPushButton* undo_ = nullptr;
    ProposalCard* proposalCard_ = nullptr;
    QLabel* invoiceLine_ = nullptr;
    QWidget* form_ = nullptr;
    QList<QPair<QLabel*, QLineEdit*>> fields_;
    QLineEdit* supplierField_ = nullptr;
    QLineEdit* numberField_ = nullptr;
    DateField* dateField_ = nullptr;
    QLineEdit* netField_ = nullptr;
    QLineEdit* vatField_ = nullptr;
    QLineEdit* grossField_ = nullptr;
    QCheckBox* assetSwitch_ = nullptr;
    QLabel* assetHint_ = nullptr;
    QLabel* monthsLabel_ = nullptr;
    QLineEdit* monthsField_ = nullptr;
    QLabel* accountLabel_ = nullptr;
    QComboBox* accountChoice_ = nullptr;
    QLabel* taxLabel_ = nullptr;
    QComboBox* taxChoice_ = nullptr;
    QLabel* reverseNote_ = nullptr;
    QLabel* deductibleLabel_ = nullptr;
    QLineEdit* deductibleField_ = nullptr;
    QPushButton* saveDraft_ = nullptr;
    QLabel* draftNote_ = nullptr;
    QPushButton* approve_ = nullptr;
    QLabel* posted_ = nullptr;
    QProgressBar* progress_ = nullptr;
    MessageLine* errorLine_ = nullptr;
};

namespace documents {

// The stored invoice as a picture at the card's width, on white; a taller
// picture (a PDF page, a portrait photo) scrolls inside the box.
class PictureCanvas;

class ImageBox : public QScrollArea {
    Q_OBJECT
  public:
    explicit ImageBox(QWidget* parent = nullptr);
    ~ImageBox() override;
    // A place for the stored file in a private folder of the box's own,
    // which goes with the box or the next file; empty when none could be
    // made.
    QString newFile();
    // Shows the stored file at `path` (given by newFile): a PNG or JPEG
    // decoded and made no larger than the box can use, or a PDF's first
    // page drawn, both away from the GUI thread; `pictureChanged` follows.
    void setFile(const QString& path);
    // The same, done once the picture (or its absence) is shown.
    Task<> load(QString path);
    // Whether the stored file has arrived (decodable or not).
    bool loaded() const { return loaded_; }
    bool hasImage() const { return !image_.isNull(); }
    // The picture as drawn: at the box's width, never wider than it is.
    QSize shownSize() const;
    // The picture kept, made smaller on its way in when it was larger.
    QSize pictureSize() const { return image_.size(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // The largest picture kept for the box (a larger one is scaled down on
    // a worker as it arrives): wider than the box gets on any screen.
    static constexpr int kMaxPictureWidth = 2400;
    static constexpr int kMaxPictureHeight = 12'000;

  Q_SIGNALS:
    void pictureChanged();

  protected:
    bool viewportEvent(QEvent* event) override;

  private:
    void showPicture(QImage image);
    // The same at `width`.
    QSize shownSize(int width) const;
    // Sizes the picture to the box's width; it is drawn at that size as it
    // is painted, so nothing is scaled here.
    void rescale();

    QImage image_;
    PictureCanvas* picture_;
    QLabel* empty_;
    bool loaded_ = false;
    // The folder of the stored file, and the PDF while its page is drawn.
    QString folder_;
    std::unique_ptr<platform::PdfDocument> pdf_;
    int generation_ = 0;
    Completer<bool> shown_;
};

} // namespace documents

} // namespace kwantel
