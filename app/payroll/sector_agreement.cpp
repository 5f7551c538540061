/*
 * Shows which collective agreement applies to a business and lets the user confirm or change it.
 * The answer of load is kept in info_, and build recreates the card from info_, busy_ and error_,
 * so a change to one of these shows only after another build. Clicks lead to confirm, set or
 * choose, and a resulting change goes through change, which posts it, loads the card again and
 * then calls onChanged_. The cao functions only turn the service's JSON into texts and need no
 * card.
 */
#include "payroll/sector_agreement.h"

#include "core/action.h"
#include "core/api.h"
#include "core/bidi.h"
#include "core/icons.h"
#include "core/navigation.h"
#include "core/widgets.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kwantel {

// --- readers --------------------------------------------------------------------------

std::optional<cao::MembershipQuestion> cao::membershipQuestion(const QString& caoId) {
    // Gives the question for the three ids that have one of their own; any other id gives nothing,
    // and confirmationText then asks whether the named agreement is right. Each group of texts is
    // in the order Dutch, English, Arabic. In build the no answer selects "NONE", so word a new
    // question so that no means the agreement does not apply.
    if (caoId == QLatin1String("MVT"))
        return MembershipQuestion{
            {"Verkoopt u auto's aan particulieren in Nederland, of repareert of verhuurt u ze?",
             "Do you sell cars to private customers in the Netherlands, or repair or rent them?",
             "هل تبيع سيارات لعملاء أفراد في هولندا، أو تصلحها أو تؤجرها؟"},
            {"Ja", "Yes", "نعم"},
            {"Nee, alleen export of aan bedrijven", "No, only export or to businesses",
             "لا، للتصدير أو للشركات فقط"}};
    if (caoId == QLatin1String("LEVENSMIDDELEN"))
        return MembershipQuestion{{"Is uw bedrijf lid van Vakcentrum?",
                                   "Is your business a member of Vakcentrum?", "هل شركتك عضو في Vakcentrum؟"},
                                  {"Ja, lid", "Yes, a member", "نعم، عضو"},
                                  {"Nee", "No", "لا"}};
    if (caoId == QLatin1String("BAKKERIJ"))
        return MembershipQuestion{
            {"Is uw bakkerij lid van NBOV?", "Is your bakery a member of NBOV?", "هل مخبزك عضو في NBOV؟"},
            {"Ja, lid", "Yes, a member", "نعم، عضو"},
            {"Nee", "No", "لا"}};
    return std::nullopt;
}

// names holds one text per language, keyed by the name l10n gives the current one, so the result
// has to be read again after a language change.
QString cao::shortName(const Json& names) {
    return json::text(names, json::utf8(l10n::currentName()));
}

// A pending agreement is named by its pendingName after the translated word: "Horeca" gives
// "Agreement Horeca" in English. Any other takes its own short name, without that word added.
QString cao::label(const Json& info) {
    if (json::text(info, "id") == QLatin1String(kPending))
        return l10n::tr("Cao ", "Agreement ", "اتفاقية ") + json::text(info, "pendingName");
    return shortName(json::object(info, "short"));
}

// variant is a key into variants, whose values are names per language. With variant "A" and
// variants holding "A" and "B", the names under "A" are used. A missing or non-text variant, or a
// key without an object behind it, gives an empty string, which build takes as no branch.
QString cao::branchName(const Json& info) {
    const Json& variant = json::member(info, "variant");
    const Json& variants = json::member(info, "variants");
    if (!variant.is_string() || !variants.is_object())
        return {};
    const Json& branch = json::member(variants, variant.get<std::string>());
    return branch.is_object() ? shortName(branch) : QString();
}

// Picks one of three texts: a notice for a pending agreement, the membership question for an id
// that has one, otherwise the name with a request to confirm it. The name stands between U+2068
// and U+2069, which isolate it, so a Dutch name does not reorder the Arabic words around it.
QString cao::confirmationText(const Json& info) {
    const QString id = json::text(info, "id");
    // Names inside a sentence keep their own direction.
    const QString name = QChar(0x2068) + label(info) + QChar(0x2069);
    if (id == QLatin1String(kPending))
        return l10n::tr("Volgens de KVK valt uw sector onder de ", "According to KVK your sector has the ",
                        "وفقاً لـ KVK يخضع قطاعك لـ ") +
               name +
               l10n::tr(". Die staat nog niet in Kwantel; salaris werkt zodra die is toegevoegd.",
                        ". It is not in Kwantel yet; payroll works once it is added.",
                        ". وهي غير موجودة في Kwantel بعد؛ تعمل الرواتب بمجرد إضافتها.");
    if (const auto q = membershipQuestion(id))
        return q->question();
    return l10n::tr("Volgens de KVK hoort uw bedrijf bij: ", "According to KVK your business belongs to: ",
                    "وفقاً لـ KVK تنتمي شركتك إلى: ") +
           name + l10n::tr(". Klopt dat?", ". Is that right?", ". هل هذا صحيح؟");
}

// --- the card ----------------------------------------------------------------------------

SectorAgreementCard::SectorAgreementCard(Api& api, QString organizationId, std::function<void()> onChanged,
                                         bool compact, QWidget* parent)
    : QFrame(parent), api_(api), organizationId_(std::move(organizationId)), onChanged_(std::move(onChanged)),
      compact_(compact) {
    // The layout is set before build is registered with l10n::live, because build empties and
    // fills layout(). Until load has brought an answer, build hides the card.
    setObjectName(QStringLiteral("sectorAgreementCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    l10n::live(this, [this] { build(); });
    load();
}

SectorAgreementCard::~SectorAgreementCard() = default;

QString SectorAgreementCard::payPath(const QString& below) const {
    return Api::organizationPath(organizationId_) + QStringLiteral("/payroll") + below;
}

// Errors end here, which matters to change: when the post worked but this fetch fails, the change
// still counts as done and onChanged_ still runs. An answer that is not an object is ignored.
Task<> SectorAgreementCard::load() {
    const Guard alive(this);
    try {
        const Json answer = co_await api_.request(payPath(QStringLiteral("/cao")));
        if (answer.is_object()) {
            info_ = answer;
            build();
        }
    } catch (...) {
        // The card keeps what it had (nothing before the first answer).
    }
}

void SectorAgreementCard::build() {
    // The previous content goes at once.
    while (QLayoutItem* item = layout()->takeAt(0)) {
        // build can run from the click of a button inside the widget being removed, through change
        // and its busy callback. deleteLater lets that click finish first, and hide takes the
        // widget out of sight meanwhile.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        // takeAt hands over ownership of the item, and deleting a layout item leaves its widget
        // alone, so each needs its own removal.
        delete item;
    }
    if (!info_) {
        hide();
        return;
    }
    const Json& info = *info_;
    const QString id = json::text(info, "id");
    const bool pending = id == QLatin1String(cao::kPending);
    const bool expired = json::flag(info, "expired");
    const bool confirmNeeded = json::flag(info, "confirmNeeded");
    // The compact card appears only for a needed confirmation, a pending agreement or an expired
    // one. A confirmed, current agreement hides it, while the full card shows that too.
    if (!confirmNeeded && compact_ && !pending && !expired) {
        hide();
        return;
    }
    show();
    auto* frame = new QFrame(this);
    frame->setProperty("role", "notice");
    frame->setProperty("tone", (confirmNeeded || pending) ? "amber" : "green");
    auto* col = new QVBoxLayout(frame);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(8);
    const auto text = [frame](const QString& t, const QString& role, const QString& name) {
        QLabel* l = textLabel(frame, role, name);
        l->setText(t);
        alignLeading(l);
        return l;
    };
    if (confirmNeeded) {
        frame->setObjectName(QStringLiteral("caoConfirm"));
        auto* head = new QHBoxLayout;
        auto* mark = new QLabel(frame);
        mark->setPixmap(icons::pixmap(QStringLiteral("agreement"), QColor(0xB2, 0x6A, 0x00), 22));
        head->addWidget(mark);
        head->addWidget(
            text(l10n::tr("Uw cao", "Your collective agreement", "اتفاقية العمل الجماعية الخاصة بك"),
                 QStringLiteral("noticeTitle"), {}),
            1);
        col->addLayout(head);
        col->addWidget(text(cao::confirmationText(info), {}, QStringLiteral("caoQuestion")));
        // Without a membership question the yes button reads "Correct" and no second answer is
        // offered. A pending agreement gets none, in line with confirmationText, which tests for
        // pending first.
        const auto question = pending ? std::nullopt : cao::membershipQuestion(id);
        auto* buttons = new QWidget(frame);
        auto* row = new QHBoxLayout(buttons);
        row->setContentsMargins(0, 0, 0, 0);
        auto* yes = primaryButton(buttons, QStringLiteral("caoYes"));
        yes->setText(question ? question->yes() : l10n::tr("Klopt", "Correct", "صحيح"));
        connect(yes, &QPushButton::clicked, this, [this] { confirm(); });
        row->addWidget(yes);
        if (question) {
            auto* no = new QPushButton(question->no(), buttons);
            no->setObjectName(QStringLiteral("caoNo"));
            // No is sent as a choice of its own, the id "NONE", through the same request as a
            // picked sector.
            connect(no, &QPushButton::clicked, this, [this] { set(QStringLiteral("NONE")); });
            row->addWidget(no);
        }
        auto* other = new QPushButton(l10n::tr("Andere sector", "Another sector", "قطاع آخر"), buttons);
        other->setObjectName(QStringLiteral("caoOther"));
        other->setProperty("role", "text");
        other->setFlat(true);
        connect(other, &QPushButton::clicked, this, [this] { choose(); });
        row->addWidget(other);
        row->addStretch(1);
        // busy_ is applied while building because change rebuilds the card when its busy state
        // switches; buttons disabled afterwards would be replaced by new, enabled ones.
        for (QPushButton* b : buttons->findChildren<QPushButton*>())
            b->setEnabled(!busy_);
        col->addWidget(buttons);
    } else {
        frame->setObjectName(QStringLiteral("caoRow"));
        frame->setProperty("tone", pending ? "amber" : "green");
        auto* row = new QHBoxLayout;
        auto* mark = new QLabel(frame);
        mark->setPixmap(icons::pixmap(pending ? QStringLiteral("hourglass") : QStringLiteral("agreement"),
                                      pending ? QColor(0xB2, 0x6A, 0x00) : QColor(0x1E, 0x7D, 0x4F), 22));
        row->addWidget(mark, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        QString title = cao::label(info);
        const QString branch = cao::branchName(info);
        if (!branch.isEmpty())
            title += QStringLiteral(" · ") + branch;
        texts->addWidget(text(title, QStringLiteral("noticeTitle"), QStringLiteral("caoTitle")));
        // The full name is the default. Pending is tested before expired, so an agreement with
        // both flags shows the pending text.
        QString subtitle = json::text(info, "name");
        if (pending)
            subtitle = l10n::tr("Nog niet in Kwantel: salaris wacht erop.",
                                "Not in Kwantel yet: payroll waits for it.",
                                "غير موجودة في Kwantel بعد: الرواتب بانتظارها.");
        else if (expired)
            subtitle = l10n::tr("Verlopen; de laatste voorwaarden gelden tot de nieuwe cao.",
                                "Expired; the last terms apply until the new agreement.",
                                "منتهية؛ تسري الشروط الأخيرة حتى الاتفاقية الجديدة.");
        texts->addWidget(text(subtitle, QStringLiteral("muted"), QStringLiteral("caoSubtitle")));
        row->addLayout(texts, 1);
        auto* change = new QPushButton(l10n::tr("Wijzigen", "Change", "تغيير"), frame);
        change->setObjectName(QStringLiteral("caoChange"));
        change->setProperty("role", "text");
        change->setFlat(true);
        change->setEnabled(!busy_);
        connect(change, &QPushButton::clicked, this, [this] { choose(); });
        row->addWidget(change, 0, Qt::AlignTop);
        col->addLayout(row);
    }
    auto* error = new MessageLine(MessageLine::Kind::error, frame);
    error->setObjectName(QStringLiteral("caoError"));
    // error_ is a member so that the message outlives a rebuild, such as one for a new language.
    // It is cleared when the next change starts.
    error->setMessage(error_);
    col->addWidget(error);
    layout()->addWidget(frame);
}

// Offers the service's options in a sheet, with branches nested under their agreement. It needs
// info_, which holds the options, and copies their texts into the tree before the wait, so a
// reload while the sheet is open does not affect the rows.
Task<> SectorAgreementCard::choose() {
    if (busy_ || !info_)
        co_return;
    const Guard alive(this);
    const dialogs::ScrollingSheet body = dialogs::scrollingSheet(this, QStringLiteral("caoSheet"), 16, 8);
    auto* heading = textLabel(body.content, QStringLiteral("heading"));
    heading->setText(l10n::tr("Kies uw sector", "Choose your sector", "اختر قطاعك"));
    body.layout->addWidget(heading);
    auto* tree = new QTreeWidget(body.content);
    tree->setObjectName(QStringLiteral("caoChoices"));
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setFrameShape(QFrame::NoFrame);
    const QString current = json::text(*info_, "id");
    for (const Json& option : json::list(*info_, "options")) {
        const QString id = json::text(option, "id");
        if (!option.is_object() || id == QLatin1String(cao::kPending))
            continue;
        auto* item = new QTreeWidgetItem(tree);
        // Two lines of the service's texts, each cut for its line.
        item->setText(0, bidi::oneLine(cao::shortName(json::object(option, "short"))) + QStringLiteral("\n") +
                             bidi::oneLine(json::text(option, "name")));
        // The id sits under UserRole; a branch also carries its key under UserRole + 1. The
        // absence of that second value is how take recognises an agreement chosen without a
        // branch.
        item->setData(0, Qt::UserRole, id);
        const Json& variants = json::member(option, "variants");
        if (variants.is_object()) {
            // Enabled but not selectable: this row opens and closes its branches, because the
            // choice has to name one of them.
            item->setFlags(Qt::ItemIsEnabled);
            for (const auto& [key, names] : variants.items()) {
                auto* branch = new QTreeWidgetItem(item);
                branch->setText(0, bidi::oneLine(cao::shortName(names)));
                branch->setData(0, Qt::UserRole, id);
                branch->setData(0, Qt::UserRole + 1, QString::fromStdString(key));
            }
        } else if (id == current) {
            tree->setCurrentItem(item);
        }
    }
    tree->setMinimumHeight(320);
    body.layout->addWidget(tree);
    std::optional<std::pair<QString, std::optional<QString>>> picked;
    QDialog* sheet = body.dialog;
    // Handles both signals below. A row with children toggles and leaves the sheet open; a leaf
    // fills picked and closes it. A branch with id "X" and key "a" gives X with a, a plain row
    // gives X with no variant. picked can be captured by reference because it lives in this
    // coroutine's frame during the wait.
    const auto take = [&picked, sheet](QTreeWidgetItem* item) {
        if (!item)
            return;
        if (item->childCount() > 0) {
            item->setExpanded(!item->isExpanded());
            return;
        }
        const QVariant branch = item->data(0, Qt::UserRole + 1);
        picked = std::make_pair(item->data(0, Qt::UserRole).toString(),
                                branch.isValid() ? std::optional<QString>(branch.toString()) : std::nullopt);
        sheet->accept();
    };
    connect(tree, &QTreeWidget::itemClicked, sheet, take);
    // Lets the keyboard choose too, as Enter on the current row activates it.
    connect(tree, &QTreeWidget::itemActivated, sheet, take);
    body.fit(this);
    const QWidget* window = this->window();
    // Caps the sheet at 80% of the window's height: in a window of 1000, a height of 950 becomes
    // 800 and one of 600 stays. It follows fit so that it works on the fitted size.
    sheet->resize(sheet->width(), std::min(sheet->height(), int(window->height() * 0.8)));
    tree->setFocus();
    const bool accepted = co_await dialogs::run(sheet);
    // alive comes first, as the card may be gone after the wait. A sheet closed without a choice
    // sends nothing.
    if (!alive.ok() || !accepted || !picked)
        co_return;
    co_await set(picked->first, picked->second);
}

// variant is left out of the body when there is none, rather than sent as null, so the no button's
// request holds just the field cao with "NONE".
Task<bool> SectorAgreementCard::set(QString caoId, std::optional<QString> variant) {
    Json body = Json::object();
    body["cao"] = json::utf8(caoId);
    if (variant)
        body["variant"] = json::utf8(*variant);
    return change(payPath(QStringLiteral("/cao")), body);
}

// Posts to its own path without a body, since it accepts the agreement as it stands instead of
// naming one.
Task<bool> SectorAgreementCard::confirm() {
    return change(payPath(QStringLiteral("/cao/confirm")), std::nullopt);
}

Task<bool> SectorAgreementCard::change(QString path, std::optional<Json> body) {
    // change is a plain function that returns a Task, so the refusal while busy comes from a small
    // coroutine called on the spot that yields false. The running action and its state stay
    // untouched.
    if (busy_)
        return []() -> Task<bool> { co_return false; }();
    ActionUi ui;
    // The start of an action drops the previous message. Both switches rebuild the card, so its
    // buttons follow busy_.
    ui.busy = [this](bool on) {
        busy_ = on;
        if (on)
            error_.clear();
        build();
    };
    // A failed change says why on the card.
    ui.error = [this](const QString& text) {
        error_ = text;
        build();
    };
    // The order matters: after the post the card fetches the new state, and only then is
    // onChanged_ called, so the listener runs once the card has had its refresh. When the post
    // throws, neither step follows and info_ keeps the old agreement. onChanged_ may be empty,
    // hence the test.
    return runAction(this, ui, [this, path, body](Guard) -> Task<> {
        co_await api_.request(path, QStringLiteral("POST"), body);
        co_await load();
        if (onChanged_)
            onChanged_();
    });
}

} // namespace kwantel
