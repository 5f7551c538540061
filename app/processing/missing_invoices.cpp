/*
 * Lists suppliers with missing invoices, shares that list as text, and opens one supplier's
 * question so it can be answered. The supplier array arrives at construction and no method here
 * changes it, so an answered supplier keeps its row. retext() turns the array into card rows, and
 * the index of a chosen row leads openSupplier() back to the same element. The question is fetched
 * only then, matched by key and shown on a page pushed on the navigator.
 */
#include "processing/missing_invoices.h"

#include "core/api.h"
#include "core/card_list.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/navigation.h"
#include "core/share.h"
#include "core/widgets.h"
#include "processing/autopilot.h"
#include "questions/question_card.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace kwantel {

// Anything but an array becomes an empty one, so the loop in retext() and the size check in
// openSupplier() can rely on it.
MissingInvoicesPage::MissingInvoicesPage(Api& api, QString orgId, Json suppliers, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), orgId_(std::move(orgId)),
      suppliers_(suppliers.is_array() ? std::move(suppliers) : Json::array()) {
    setObjectName(QStringLiteral("missingInvoicesPage"));
    // The list came with the page: there is nothing to load.
    setLoadOnShow(false);
    shareButton_ = new QToolButton(this);
    shareButton_->setObjectName(QStringLiteral("share"));
    shareButton_->setIcon(icons::icon(QStringLiteral("send"), icons::kBrand, 20));
    shareButton_->setAutoRaise(true);
    addAction(shareButton_);
    connect(shareButton_, &QToolButton::clicked, this, [this] { share(); });

    QVBoxLayout* col = column(760);
    col->setSpacing(12);
    col->addWidget(loadingBar());
    hint_ = textLabel(this, QStringLiteral("muted"), QStringLiteral("hint"));
    col->addWidget(hint_);
    errorLine()->setObjectName(QStringLiteral("error"));
    col->addWidget(errorLine());
    list_ = new CardList(QStringLiteral("suppliers"), this, {.wholeTextTips = true});
    col->addWidget(list_);
    connect(list_, &CardList::chosen, this, [this](int row) { openSupplier(row); });
    col->addStretch(1);
    ready();
}

MissingInvoicesPage::~MissingInvoicesPage() = default;

void MissingInvoicesPage::retext() {
    setTitle(l10n::tr("Facturen opvragen", "Request invoices", "طلب الفواتير"));
    const QString shareText = l10n::tr("Delen", "Share", "مشاركة");
    shareButton_->setToolTip(plainToolTip(shareText));
    shareButton_->setAccessibleName(shareText);
    hint_->setText(
        l10n::tr("Upload de facturen bij Documenten; de app koppelt ze zelf aan de betalingen. Krijgt u er "
                 "een niet, kies dan per leverancier wat het is.",
                 "Upload the invoices under Documents; the app links them to the payments itself. If you "
                 "cannot get one, choose per supplier what it is.",
                 "ارفع الفواتير ضمن المستندات؛ يربطها التطبيق بالمدفوعات بنفسه. إذا لم تتمكن من الحصول "
                 "على إحداها، فاختر لكل مورد ما هي."));
    // One row per supplier, in array order and without skipping any: openSupplier() uses the row
    // number as an index into suppliers_. Filtering or sorting here alone would open the wrong
    // supplier.
    QList<CardRow> rows;
    for (const Json& supplier : suppliers_) {
        CardRow row;
        row.title = processing::textForm(json::member(supplier, "supplier"));
        row.subtitle = processing::supplierLine(supplier);
        row.trailing = main::euro(json::member(supplier, "totalCents"));
        rows.append(std::move(row));
    }
    list_->setRows(std::move(rows));
}

void MissingInvoicesPage::share() {
    sharing::offerText(this, processing::missingInvoicesText(suppliers_),
                       l10n::tr("Ontbrekende facturen", "Missing invoices", "الفواتير الناقصة"));
}

// With three suppliers, rows 0 to 2 pass and -1 or 3 gives false. True means the question page was
// pushed, not that an answer was given.
Task<bool> MissingInvoicesPage::openSupplier(int row) {
    if (row < 0 || row >= int(suppliers_.size()) || busy())
        co_return false;
    const Json supplier = suppliers_[size_t(row)];
    const Json key = json::member(supplier, "key");
    // A supplier without a key has no question to open: nothing is asked.
    if (key.is_null() || processing::textForm(key).isEmpty())
        co_return false;
    std::optional<Json> found;
    const QString path = Api::organizationPath(orgId_) + QStringLiteral("/questions");
    // `found` is written by reference into this coroutine's frame, so it may be read only after
    // act() has been awaited.
    auto body = [this, path, key, &found](Guard) -> Task<> {
        const Json answer = co_await api_.request(path);
        // A malformed reply counts as a failure instead of passing for a list without a match.
        if (!answer.is_array())
            throw json::formatError();
        // The first question with an equal key wins; without one, `found` stays empty and no page
        // opens.
        for (const Json& q : answer)
            if (q.is_object() && json::member(q, "key") == key) {
                found = q;
                break;
            }
    };
    QList<QPointer<QWidget>> disable{list_};
    const bool ok = co_await act(std::move(body), std::move(disable));
    // The page may have closed while the look-up ran: this task then ended
    // at the await above.
    if (!ok || !found)
        co_return false;
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return false;
    // Created after the navigator check, so the early return leaves no page without an owner.
    auto* page = new Page(Page::Bar::titled);
    page->setObjectName(QStringLiteral("supplierQuestionPage"));
    page->setTitle(processing::textForm(json::member(supplier, "supplier")));
    QPointer<Page> pageAlive(page);
    // The inner lambda captures nothing and takes the pointer as a parameter, which is copied into
    // the coroutine frame; a capture would die with the temporary closure. QPointer turns null if
    // the page is already gone.
    auto* card = new QuestionCard(api_, orgId_, *found, [pageAlive] {
        // The answer was taken: the page has done its work.
        return [](QPointer<Page> done) -> Task<> {
            if (done)
                done->close();
            co_return;
        }(pageAlive);
    });
    page->column(760)->addWidget(card);
    page->column()->addStretch(1);
    co_await nav->push(page);
    co_return true;
}

} // namespace kwantel
