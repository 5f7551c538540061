/*
 * Builds a page with an entry to the archive, cards for sales statements that still need
 * attention, and a folded list of document types with upload buttons. build() makes the fixed
 * widgets once, retext() fills in their texts, and load() fetches the data and passes it to
 * renderCounts() and renderStatements(). The last good answers stay in received_ and statements_,
 * so a failed request leaves the page as it was. Uploading a document or finishing with a
 * statement card calls reload(), which brings the counts and cards up to date.
 */
#include "documents/documents_page.h"

#include "bank_vat/official_sources.h"
#include "bank_vat/sales_statements.h"
#include "core/api.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/widgets.h"
#include "documents/archive_page.h"
#include "documents/evidence_upload.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kwantel {

DocumentsPage::DocumentsPage(Api& api, QString orgId, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), orgId_(std::move(orgId)) {
    setObjectName(QStringLiteral("documentsPage"));
    build();
    enableRefresh();
    ready();
}

void DocumentsPage::build() {
    QVBoxLayout* col = column(720);
    col->addWidget(loadingBar());
    intro_ = textLabel(this, QStringLiteral("muted"), QStringLiteral("documentsIntro"));
    col->addWidget(intro_);

    auto* archive = new CardButton(QStringLiteral("tile"), QStringLiteral("archiveEntry"), this);
    auto* archiveRow = new QHBoxLayout;
    auto* archiveIcon = new QLabel(archive);
    archiveIcon->setPixmap(icons::pixmap(QStringLiteral("archive"), icons::kBrand, 28));
    auto* archiveTexts = new QVBoxLayout;
    archiveTitle_ = textLabel(archive, QStringLiteral("rowTitleStrong"), QStringLiteral("archiveEntryTitle"));
    archiveText_ = textLabel(archive, QStringLiteral("small"), QStringLiteral("archiveEntryText"));
    archiveTexts->addWidget(archiveTitle_);
    archiveTexts->addWidget(archiveText_);
    archiveRow->addWidget(archiveIcon, 0, Qt::AlignVCenter);
    archiveRow->addLayout(archiveTexts, 1);
    archive->layout()->addLayout(archiveRow);
    archive->layout()->setContentsMargins(14, 12, 14, 12);
    connect(archive, &CardButton::clicked, this, [this] { openArchive(this, api_, orgId_); });
    col->addWidget(archive);

    salesHeading_ = textLabel(this, QStringLiteral("heading"), QStringLiteral("salesHeading"));
    // Hidden until renderStatements() has something to put under it.
    salesHeading_->hide();
    col->addWidget(salesHeading_);
    // Left empty here; renderStatements() inserts its cards into this layout by position.
    salesBox_ = new QVBoxLayout;
    salesBox_->setSpacing(8);
    col->addLayout(salesBox_);

    advanced_ = new QToolButton(this);
    advanced_->setObjectName(QStringLiteral("documentsAdvanced"));
    advanced_->setCheckable(true);
    advanced_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    advanced_->setAutoRaise(true);
    col->addWidget(advanced_);
    kinds_ = new QWidget(this);
    kinds_->setObjectName(QStringLiteral("documentKinds"));
    kinds_->hide();
    auto* kindsLayout = new QVBoxLayout(kinds_);
    kindsLayout->setContentsMargins(0, 0, 0, 0);
    kindsLayout->setSpacing(8);
    // toggled fires on a change, not for the initial closed state, so the first arrow comes from
    // retext().
    connect(advanced_, &QToolButton::toggled, this, [this](bool open) {
        kinds_->setVisible(open);
        advanced_->setIcon(icons::disclosure(open));
    });
    col->addWidget(kinds_);

    // One card per document type. The header folds its content open and shut, and the count stays
    // visible below the header either way.
    for (const QString& code : documents::documentKinds()) {
        KindRow row;
        row.code = code;
        auto* card = new Card(kinds_);
        card->setObjectName(QStringLiteral("kind-") + code);
        row.header = new QToolButton(card);
        row.header->setObjectName(QStringLiteral("kindHeader-") + code);
        row.header->setCheckable(true);
        row.header->setAutoRaise(true);
        row.header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        row.header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        row.subtitle = textLabel(card, QStringLiteral("small"), QStringLiteral("kindCount-") + code);
        row.content = new QWidget(card);
        row.content->hide();
        auto* content = new QVBoxLayout(row.content);
        content->setContentsMargins(0, 4, 0, 0);
        // The kind sent with an upload is derived from the code and may differ from it, while the
        // counts, titles and object names use the code itself.
        const QString kind = documents::uploadKind(code);
        // Holds `kind` by value because the button connections keep copies of this lambda long
        // after the loop has moved on. The callback is wrapped in whileAlive since an upload can
        // finish after the page has closed.
        const auto upload = [this, kind](bool camera) {
            home_tiles::addEvidence(this, api_, orgId_, kind, whileAlive(this, [this] { reload(); }), camera);
        };
        // A type with an official source gets the guide, which takes the upload action itself, in
        // place of the plain button. row.uploadFile is then not assigned, which is why retext()
        // tests it.
        if (official_sources::hasOfficialSource(code)) {
            content->addWidget(new OfficialSourceGuide(
                code, [upload] { upload(false); }, row.content));
        } else {
            row.uploadFile = primaryButton(row.content, QStringLiteral("kindUpload-") + code);
            connect(row.uploadFile, &QPushButton::clicked, this, [upload] { upload(false); });
            content->addWidget(row.uploadFile, 0, Qt::AlignLeading);
        }
        row.photo = new QPushButton(row.content);
        row.photo->setObjectName(QStringLiteral("kindPhoto-") + code);
        row.photo->setProperty("role", "outlined");
        row.photo->setIcon(icons::icon(QStringLiteral("camera"), icons::kBrand, 18));
        connect(row.photo, &QPushButton::clicked, this, [upload] { upload(true); });
        content->addWidget(row.photo, 0, Qt::AlignLeading);
        // `row` is a local that is copied into rows_, so the connection captures the two widget
        // pointers and not a reference to the row.
        QWidget* body = row.content;
        QToolButton* header = row.header;
        connect(row.header, &QToolButton::toggled, this, [body, header](bool open) {
            body->setVisible(open);
            header->setIcon(icons::disclosure(open));
        });
        card->layout()->addWidget(row.header);
        card->layout()->addWidget(row.subtitle);
        card->layout()->addWidget(row.content);
        kindsLayout->addWidget(card);
        // The row is stored by value, so its pointers must be filled in before this line.
        rows_ << row;
    }
}

// Runs again when the language changes, so it sets texts and arrows and leaves the open or closed
// state alone. The test of intro_ covers a call before build() has made the widgets.
void DocumentsPage::retext() {
    if (!intro_)
        return;
    setTitle(l10n::tr("Documenten", "Documents", "المستندات"));
    intro_->setText(
        l10n::tr("Alles wat administratief of fiscaal is, hoort hier. Bij elk soort staat waar u het "
                 "vindt, met de juiste link.",
                 "Everything administrative or tax-related belongs here. Each type shows where to find "
                 "it, with the right link.",
                 "كل ما هو إداري أو ضريبي مكانه هنا. يبيّن كل نوع أين تجده، مع الرابط الصحيح."));
    archiveTitle_->setText(l10n::tr("Archief: elk document op volgorde", "Archive: every document in order",
                                    "الأرشيف: كل مستند بالترتيب"));
    archiveText_->setText(
        l10n::tr("Facturen, bonnen, omzet, brieven, loonstroken en contracten. Bekijken, opslaan of "
                 "delen.",
                 "Invoices, receipts, sales, letters, payslips and contracts. View, save or share.",
                 "فواتير وإيصالات ومبيعات ورسائل وقسائم رواتب وعقود. اعرض أو احفظ أو شارك."));
    salesHeading_->setText(l10n::tr("Omzet om te controleren en te boeken", "Sales to check and book",
                                    "مبيعات للمراجعة والتسجيل"));
    advanced_->setText(
        l10n::tr("Geavanceerd: per soort document", "Advanced: by document type", "متقدّم: حسب نوع المستند"));
    // The arrows point towards the end of the line, which the language decides.
    advanced_->setIcon(icons::disclosure(advanced_->isChecked()));
    for (KindRow& row : rows_) {
        row.header->setText(home_tiles::evidenceTitle(row.code));
        row.header->setIcon(icons::disclosure(row.header->isChecked()));
        if (row.uploadFile)
            row.uploadFile->setText(l10n::tr("Bestand uploaden", "Upload a file", "ارفع ملفاً"));
        row.photo->setText(
            l10n::tr("Foto van een papieren brief", "Photo of a paper letter", "صورة لرسالة ورقية"));
    }
    // The count lines are translated too, so they are written again from the stored answer without
    // a new request.
    renderCounts();
}

// Zero gets a sentence of its own; other numbers take the place of %1. Before the first answer the
// count comes from the initial received_.
void DocumentsPage::renderCounts() {
    for (KindRow& row : rows_) {
        const int n = documents::receivedCount(received_, row.code);
        row.subtitle->setText(
            n == 0 ? l10n::tr("Nog niets ontvangen", "Nothing received yet", "لم يُستلم شيء بعد")
                   : l10n::tr("%1 ontvangen", "%1 received", "تم استلام %1").arg(n));
    }
}

// Matches statements to existing cards by id, so a reload keeps a card together with its buttons
// and open dialogs. Going from statements 1, 2, 3 to 2, 3, 4, with room for three, moves cards 2
// and 3 to the front, builds 4 and drops 1.
void DocumentsPage::renderStatements() {
    QMap<QString, QPointer<SalesStatementCard>> kept;
    int at = 0;
    for (const Json& statement : statements_) {
        // Each statement is a card with its own buttons and dialogs, so only
        // the first ones are built; booking one reloads the page and brings
        // the next in.
        if (at == kMaxStatementCards)
            break;
        const QString id = json::display(json::member(statement, "id"));
        // The QPointer is null both for an unknown id and for a card that has been deleted
        // meanwhile; either way a new card is built.
        QPointer<SalesStatementCard> card = cards_.value(id);
        if (!card) {
            card = new SalesStatementCard(api_, orgId_, statement, whileAlive(this, [this] { reload(); }));
            card->setObjectName(QStringLiteral("statement-") + id);
        }
        // Inserting a card that is already in the layout moves it, so the cards end up in the
        // order of the statements.
        salesBox_->insertWidget(at++, card);
        kept.insert(id, card);
    }
    // A card's own callback can lead to this reload, so a dropped card is deleted later, from the
    // event loop, and not while its code may still be running.
    for (auto it = cards_.begin(); it != cards_.end(); ++it)
        if (it.value() && !kept.contains(it.key()))
            it.value()->deleteLater();
    cards_ = kept;
    salesHeading_->setVisible(!statements_.empty());
}

// The two blocks are independent: when the counts cannot be fetched, the statements are still
// asked for.
Task<> DocumentsPage::load(Guard alive) {
    if (orgId_.isEmpty())
        co_return;
    const QString root = Api::organizationPath(orgId_);
    try {
        const Json answer = co_await api_.request(root + QStringLiteral("/handover-evidence"));
        const Json& items = json::member(answer, "items");
        // A null `items` counts as an empty list and sets the counts to nothing received. An
        // answer of another shape is ignored and the old counts stay.
        if (answer.is_object() && (items.is_null() || items.is_array())) {
            received_ = items.is_array() ? items : Json::array();
            renderCounts();
        }
    } catch (const std::exception&) {
        // The counts shown stay.
    }
    // Success and failure of the first block both lead here, so the page is checked once before
    // the second block uses its members.
    alive.check();
    try {
        const Json proposed =
            co_await api_.request(root + QStringLiteral("/sales-statements?state=PROPOSED"));
        const Json review =
            co_await api_.request(root + QStringLiteral("/sales-statements?state=NEEDS_REVIEW"));
        // Both answers must be lists before statements_ changes, so half a result does not remove
        // cards. The proposed statements come first and therefore get their cards first when there
        // are more than kMaxStatementCards.
        if (proposed.is_array() && review.is_array()) {
            Json all = proposed;
            for (const Json& s : review)
                all.push_back(s);
            statements_ = std::move(all);
            renderStatements();
        }
    } catch (const std::exception&) {
        // The cards shown stay.
    }
}

// Finishes when the pushed page's task does, so a caller can await it to continue afterwards;
// without a navigator it returns at once.
Task<> openDocumentsPage(QWidget* context, Api& api, QString orgId) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    co_await navigator->push(new DocumentsPage(api, std::move(orgId)));
}

} // namespace kwantel
