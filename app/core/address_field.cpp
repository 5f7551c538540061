/*
 * Looks up Dutch addresses over the network and runs the widget in which one is chosen. Edits in
 * the entry fields arm one shared timer, which starts either a postcode look-up or a street
 * search; fetchDocs sends the request, and the functions in `address` check the input and narrow
 * down the answer. Each request carries a ticket taken from a counter, and its answer is used only
 * while that counter still has the same value. Choosing an address or typing one by hand advances
 * both counters, so answers still under way are dropped.
 */
#include "core/address_field.h"

#include "core/bidi.h"
#include "core/json.h"
#include "core/l10n.h"
#include "core/screen.h"
#include "core/widgets.h"

#include "core/task.h"
#include <QApplication>
#include <QCoroNetworkReply>
#include <QEvent>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#ifndef KWANTEL_ADDRESS_SERVICE
#define KWANTEL_ADDRESS_SERVICE "http://127.0.0.1:8787"
#endif
// Only a build for the local stand-in takes the address service over plain
// HTTP (and then only on this computer).
#ifndef KWANTEL_FOR_STAND_IN
#define KWANTEL_FOR_STAND_IN 0
#endif

namespace kwantel {

namespace {

constexpr const char* kSearchPath = "/bzk/locatieserver/search/v3_1";
// An address answer is small; anything larger is no answer of this service.
constexpr qint64 kMaxAnswerBytes = 256 * 1024;

// GET `url` without any of the service's headers or session; the decoded
// documents of `response.docs`; throws for anything else.
Task<QList<QVariantMap>> fetchDocs(QNetworkAccessManager* network, QString url) {
    const QUrl target(url);
    // Checked before anything is sent. A throw in this coroutine reaches the caller at its
    // co_await: lookup answers it by opening the manual field, search by leaving the list as it
    // is.
    if (!network || !address::serviceAllowed(target))
        throw std::runtime_error("address service refused");
    QNetworkRequest request(target);
    // Redirects are not followed, because the new target would not have passed serviceAllowed. The
    // body of a redirect answer has to pass the same checks below as any other.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The network access is shared with the service client, so cookies are switched off both ways:
    // none from its jar goes out with this request and none from the answer is stored.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(15000);
    // The reply can be deleted while this coroutine waits, for instance together with its manager.
    // The QPointer then turns null, which is tested right after the await.
    QPointer<QNetworkReply> reply = network->get(request);
    // Stops an oversized answer while it is still arriving instead of buffering all of it; the
    // abort shows up below as a reply error. The reply is also the context object, so the
    // connection ends with it.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [r = reply.data()](qint64 received, qint64) {
                         if (received > kMaxAnswerBytes)
                             r->abort();
                     });
    co_await qCoro(reply.data()).waitForFinished();
    if (!reply)
        throw std::runtime_error("address answer lost");
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        throw std::runtime_error("address look-up failed");
    // Asking for one byte more than allowed tells a full answer from one that is too large: 262144
    // bytes pass, 262145 throw.
    const QByteArray body = reply->read(kMaxAnswerBytes + 1);
    if (body.size() > kMaxAnswerBytes)
        throw std::runtime_error("address answer too large");
    const Json answer = json::parse(body); // throws for a text that is no JSON
    const Json& docs = json::member(json::member(answer, "response"), "docs");
    if (!docs.is_array())
        throw std::runtime_error("address answer without docs");
    QList<QVariantMap> out;
    for (const Json& doc : docs) {
        if (!doc.is_object())
            throw std::runtime_error("address answer with a bad document");
        QVariantMap m;
        // Only these members are copied. A null one gets no entry in the map, so reading it later
        // gives an empty text; a value of any other type than text rejects the whole answer, not
        // just its document.
        for (const char* key : {"weergavenaam", "huisletter", "huisnummertoevoeging"}) {
            const Json& v = json::member(doc, key);
            // Shown as plain text of its own: no line breaks or direction
            // overrides, and no name long enough to stall the window.
            if (v.is_string())
                m.insert(QString::fromLatin1(key),
                         address::cleanText(QString::fromStdString(v.get<std::string>())));
            else if (!v.is_null())
                throw std::runtime_error("address answer with a bad field");
        }
        out.append(m);
    }
    co_return out;
}

// Keeps the answer's order and stops at `most` names.
QStringList names(const QList<QVariantMap>& docs, int most) {
    QStringList out;
    for (const QVariantMap& d : docs) {
        if (out.size() >= most)
            break;
        out << d.value(QStringLiteral("weergavenaam")).toString();
    }
    return out;
}

} // namespace

namespace address {

QString defaultServiceBase() {
    return QStringLiteral(KWANTEL_ADDRESS_SERVICE);
}

bool serviceAllowed(const QUrl& url, bool forStandIn) {
    if (url.scheme() == QLatin1String("https"))
        return !url.host().isEmpty();
    if (!forStandIn || url.scheme() != QLatin1String("http"))
        return false;
    QHostAddress address;
    return url.host() == QLatin1String("localhost") ||
           (address.setAddress(url.host()) && address.isLoopback());
}

bool serviceAllowed(const QUrl& url) {
    return serviceAllowed(url, KWANTEL_FOR_STAND_IN != 0);
}

std::optional<QString> postcode(const QString& text) {
    QString p = text;
    // Spaces go before the shape is tested, so "1012 ab" and " 1012AB " both give "1012AB". The
    // result is the form that freeSearchUrl puts in its query.
    p.remove(QLatin1Char(' '));
    p = p.toUpper();
    static const QRegularExpression shape(QStringLiteral("^[0-9]{4}[A-Z]{2}$"));
    if (!shape.match(p).hasMatch())
        return std::nullopt;
    return p;
}

std::optional<HouseNumber> houseNumber(const QString& text) {
    // The groups are number, one optional letter and an addition of up to four characters. "12-1"
    // gives 12, no letter and 1; "12 A 3" gives 12, A and 3. A letter is taken before the
    // addition, so "12ab" gives letter A and addition B.
    static const QRegularExpression shape(QStringLiteral("^([0-9]+)\\s*([A-Za-z]?)(?:[-\\s]*(\\w{1,4}))?$"));
    const auto m = shape.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return HouseNumber{m.captured(1), m.captured(2).toUpper(), m.captured(3).toUpper()};
}

namespace {
QString addressName(const QVariantMap& doc) {
    return doc.value(QStringLiteral("weergavenaam")).toString();
}
QString addressAddition(const QVariantMap& doc) {
    return doc.value(QStringLiteral("huisnummertoevoeging")).toString().toUpper();
}

// The documents whose letter (and addition, when one was typed) match.
QList<QVariantMap> addressMatches(const QList<QVariantMap>& docs, const HouseNumber& wanted) {
    QList<QVariantMap> out;
    // The letter has to match even when none was typed: 12 does not match 12A. The addition counts
    // only when typed, so 14 matches 14, 14-1 and 14-2, while 14-2 matches only the last. Both
    // sides are compared in upper case.
    for (const QVariantMap& d : docs) {
        if (d.value(QStringLiteral("huisletter")).toString().toUpper() != wanted.letter)
            continue;
        if (!wanted.addition.isEmpty() && addressAddition(d) != wanted.addition)
            continue;
        out.append(d);
    }
    return out;
}
} // namespace

std::optional<QString> pick(const QList<QVariantMap>& docs, const HouseNumber& wanted) {
    const QList<QVariantMap> matches = addressMatches(docs, wanted);
    if (matches.size() == 1)
        return addressName(matches.first());
    if (matches.size() > 1) {
        // Without an addition, the address without one is the one meant
        // (14 next to 14-1 and 14-2); several with additions and none
        // without are the user's to choose from, never the first.
        QList<QVariantMap> plain;
        for (const QVariantMap& d : matches)
            if (addressAddition(d).isEmpty())
                plain.append(d);
        if (plain.size() >= 1 && wanted.addition.isEmpty())
            return addressName(plain.first());
        // Letter and addition are the same in all matches here, so the first one stands for them
        // all.
        if (!wanted.addition.isEmpty())
            return addressName(matches.first());
        return std::nullopt;
    }
    // Reached only when nothing matched. A sole document is still taken: with 12B typed and only
    // 12 in the answer, the result is 12.
    if (docs.size() == 1)
        return addressName(docs.first());
    return std::nullopt;
}

QStringList choices(const QList<QVariantMap>& docs, const HouseNumber& wanted) {
    const QList<QVariantMap> matches = addressMatches(docs, wanted);
    QStringList out;
    // With fewer than two matches the whole answer is offered, so the user can still choose when
    // the typed letter or addition is not in it.
    for (const QVariantMap& d : matches.size() > 1 ? matches : docs)
        out << addressName(d);
    return out;
}

QString cleanText(const QString& text, int most) {
    QString out;
    out.reserve(std::min<qsizetype>(text.size(), most));
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        // Tested before the control characters below, because line breaks and tabs belong to that
        // category too and would vanish, joining two words. A run of them becomes one space:
        // "a\r\nb" gives "a b".
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph) {
            if (!out.endsWith(QLatin1Char(' ')))
                out += QLatin1Char(' ');
            continue;
        }
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            continue;
        out += c;
        // Stops one character past the limit, so bidi::oneLine still sees that the text is too
        // long and cuts it, while the rest of a very long text is never walked through.
        if (out.size() >= most + 1)
            break;
    }
    return bidi::oneLine(out.trimmed(), most);
}

QString freeSearchUrl(const QString& base, const QString& postcode, const QString& number) {
    // For 1012AB and 14 the query is "postcode:1012AB and huisnummer:14", encoded as a whole so
    // that its spaces and colons stay inside `q`. Letter and addition are not sent; `pick`
    // compares them afterwards, which is why several rows and those fields are requested.
    const QString q = QStringLiteral("postcode:") + postcode + QStringLiteral(" and huisnummer:") + number;
    return base + QLatin1String(kSearchPath) + QStringLiteral("/free?q=") +
           QString::fromLatin1(QUrl::toPercentEncoding(q)) +
           QStringLiteral("&fq=type:adres&rows=20&fl=weergavenaam,huisletter,huisnummertoevoeging");
}

// The typed text is encoded, so an "&" or "#" in it stays part of the query instead of starting a
// new parameter or ending the URL.
QString suggestUrl(const QString& base, const QString& text) {
    return base + QLatin1String(kSearchPath) + QStringLiteral("/suggest?q=") +
           QString::fromLatin1(QUrl::toPercentEncoding(text.trimmed())) +
           QStringLiteral("&fq=type:adres&rows=6");
}

} // namespace address

// Builds both views once; later only their visibility changes. `initial` is stored directly and
// not through `set`, so the caller's callback does not run during construction. retext and
// showView come last because they use the child widgets made before them.
AddressField::AddressField(QNetworkAccessManager* network, QString label,
                           const std::optional<QString>& initial, OnChanged onChanged, QWidget* parent,
                           QString serviceBase)
    : QWidget(parent), network_(network),
      serviceBase_(serviceBase.isEmpty() ? address::defaultServiceBase() : std::move(serviceBase)),
      labelText_(std::move(label)), onChanged_(std::move(onChanged)), debounce_(new QTimer(this)) {
    setObjectName(QStringLiteral("addressField"));
    // A blank text counts as none; any other is used as it is.
    if (initial && !initial->trimmed().isEmpty())
        chosen_ = *initial;
    debounce_->setSingleShot(true);
    connect(debounce_, &QTimer::timeout, this, [this] {
        // The function is moved out of the member before it runs, so each arming of the timer runs
        // it once, and clearing `pending_` meanwhile does not destroy the function being run.
        if (auto run = std::exchange(pending_, {}))
            run();
    });

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    label_ = new QLabel(this);
    QFont bold = label_->font();
    bold.setBold(true);
    label_->setFont(bold);
    v->addWidget(label_);

    chosenView_ = new QFrame(this);
    chosenView_->setObjectName(QStringLiteral("chosenAddress"));
    chosenView_->setProperty("role", QStringLiteral("tinted"));
    auto* chosenRow = new QHBoxLayout(chosenView_);
    chosenText_ = textLabel(chosenView_, {}, QStringLiteral("chosenText"));
    chosenText_->setLayoutDirection(Qt::LeftToRight);
    chosenText_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A Dutch address reads left to right, on the interface's side.
    alignLeading(chosenText_);
    edit_ = new QToolButton(chosenView_);
    edit_->setObjectName(QStringLiteral("otherAddress"));
    edit_->setText(QStringLiteral("✎"));
    connect(edit_, &QToolButton::clicked, this, [this] { set(std::nullopt); });
    chosenRow->addWidget(chosenText_, 1);
    chosenRow->addWidget(edit_);
    v->addWidget(chosenView_);

    entryView_ = new QWidget(this);
    auto* entry = new QVBoxLayout(entryView_);
    entry->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    postcode_ = new QLineEdit(entryView_);
    postcode_->setObjectName(QStringLiteral("postcode"));
    postcode_->setPlaceholderText(QStringLiteral("1234 AB"));
    postcode_->setLayoutDirection(Qt::LeftToRight);
    postcode_->setInputMethodHints(Qt::ImhPreferUppercase);
    number_ = new QLineEdit(entryView_);
    number_->setObjectName(QStringLiteral("houseNumber"));
    number_->setPlaceholderText(QStringLiteral("12A"));
    number_->setLayoutDirection(Qt::LeftToRight);
    row->addWidget(postcode_, 1);
    row->addWidget(number_, 1);
    entry->addLayout(row);
    busy_ = kwantel::loadingBar(entryView_, QStringLiteral("addressBusy"));
    busy_->hide();
    entry->addWidget(busy_);
    search_ = new QLineEdit(entryView_);
    search_->setObjectName(QStringLiteral("addressSearch"));
    search_->setLayoutDirection(Qt::LeftToRight);
    search_->setClearButtonEnabled(true);
    entry->addWidget(search_);
    list_ = new QListWidget(entryView_);
    list_->setObjectName(QStringLiteral("addressSuggestions"));
    list_->setLayoutDirection(Qt::LeftToRight);
    list_->setUniformItemSizes(true);
    list_->hide();
    entry->addWidget(list_);
    notFound_ = new MessageLine(MessageLine::Kind::info, entryView_);
    notFound_->setObjectName(QStringLiteral("addressNotFound"));
    entry->addWidget(notFound_);
    manualField_ = new QLineEdit(entryView_);
    manualField_->setObjectName(QStringLiteral("manualAddress"));
    manualField_->hide();
    entry->addWidget(manualField_);
    v->addWidget(entryView_);

    connect(postcode_, &QLineEdit::textEdited, this, [this](const QString& t) {
        // Letters show as capitals while typed.
        if (t != t.toUpper()) {
            // setText puts the cursor at the end, which would disturb typing in the middle, so its
            // position is restored. setText does not emit textEdited, so this handler is not
            // entered again.
            const int at = postcode_->cursorPosition();
            postcode_->setText(t.toUpper());
            postcode_->setCursorPosition(at);
        }
        onLookupInput();
    });
    connect(number_, &QLineEdit::textEdited, this, [this] { onLookupInput(); });
    connect(search_, &QLineEdit::textChanged, this, [this] { onSearch(); });
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { set(item->text()); });
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { set(item->text()); });
    connect(manualField_, &QLineEdit::textEdited, this, [this](const QString& t) {
        // A hand-typed address ends every look-up and search under way: a
        // late answer never clears or replaces it.
        endLookups();
        const QString trimmed = t.trimmed();
        // Fewer than five characters after trimming count as no address: "Dam" reports none, "Dam
        // 1" is reported. The text reaches the owner only through this callback; `chosen_` stays
        // empty and the entry fields stay open.
        if (onChanged_)
            onChanged_(trimmed.size() >= 5 ? std::optional<QString>(trimmed) : std::nullopt);
    });
    retext();
    showView();
}

AddressField::~AddressField() = default;

void AddressField::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retext();
    QWidget::changeEvent(event);
}

void AddressField::retext() {
    // The caption is the owner's text and is only shown again here, so after a language change the
    // owner has to pass the new wording to setLabel. The other texts are fetched in the current
    // language.
    label_->setText(labelText_);
    edit_->setToolTip(l10n::tr("Ander adres", "Other address", "عنوان آخر"));
    edit_->setAccessibleName(edit_->toolTip());
    postcode_->setAccessibleName(l10n::tr("Postcode", "Postcode", "الرمز البريدي"));
    postcode_->setToolTip(plainToolTip(postcode_->accessibleName()));
    number_->setAccessibleName(l10n::tr("Huisnummer", "House number", "رقم المنزل"));
    number_->setToolTip(plainToolTip(number_->accessibleName()));
    search_->setPlaceholderText(
        l10n::tr("Of zoek straat en huisnummer", "Or search street and number", "أو ابحث عن الشارع والرقم"));
    search_->setAccessibleName(search_->placeholderText());
    manualField_->setPlaceholderText(l10n::tr("Adres (met de hand)", "Address (by hand)", "العنوان (يدوياً)"));
    manualField_->setAccessibleName(manualField_->placeholderText());
}

void AddressField::setLabel(const QString& label) {
    labelText_ = label;
    label_->setText(labelText_);
}

void AddressField::showView() {
    // Exactly one of the two views is shown, depending on whether an address is chosen. The entry
    // view is only hidden, so its fields keep their text for when the user comes back to it.
    chosenView_->setVisible(chosen_.has_value());
    entryView_->setVisible(!chosen_);
    if (chosen_)
        chosenText_->setText(*chosen_);
    // `manual_` is never reset, so after one failed look-up the hand-typed field stays on offer,
    // also after later look-ups that succeed.
    manualField_->setVisible(manual_);
    list_->setVisible(!suggestions_.isEmpty());
}

QString AddressField::notFound() const {
    // Asks whether the line is hidden within the entry view, not whether it is on screen, so the
    // answer is the same while the window is not shown yet.
    return notFound_->isVisibleTo(entryView_) ? notFound_->text() : QString();
}

void AddressField::set(const std::optional<QString>& text) {
    // A choice (an address found, a suggestion, "Other address") ends every
    // look-up and search before it: a late answer never replaces it.
    endLookups();
    notFound_->clear();
    // Read before showView hides the button, because hiding a focused widget moves the focus away.
    // Somebody who pressed the button by keyboard then continues in the postcode field.
    const bool hadFocus = edit_->hasFocus();
    chosen_ = text;
    // Clearing the list deletes the item whose click may have led here. `text` stays valid,
    // because the list's handlers pass a copy of the item's text.
    setSuggestions({});
    showView();
    if (!chosen_ && hadFocus)
        postcode_->setFocus();
    else if (chosen_ && entryView_->isAncestorOf(QApplication::focusWidget()))
        edit_->setFocus();
    // Called last, so an owner that reads chosen() or suggestions() from its callback finds the
    // new state.
    if (onChanged_)
        onChanged_(text);
}

void AddressField::endLookups() {
    // The requests themselves are not aborted; their answers arrive and find that their ticket no
    // longer matches. A dropped look-up returns before it hides the busy bar, so the bar is hidden
    // here.
    ++lookups_;
    ++searches_;
    debounce_->stop();
    pending_ = {};
    busy_->hide();
}

void AddressField::setSuggestions(QStringList list) {
    suggestions_ = std::move(list);
    list_->clear();
    list_->addItems(suggestions_);
    // High enough for the rows, up to six, after which the list scrolls. With a font height of 16,
    // three suggestions give 3 * 26 + 4 = 82 pixels and twenty give 6 * 26 + 4 = 160.
    list_->setFixedHeight(
        suggestions_.isEmpty() ? 0 : qMin(int(suggestions_.size()), 6) * (fontMetrics().height() + 10) + 4);
    list_->setVisible(!suggestions_.isEmpty() && !chosen_);
}

// Each edit restarts the wait, so a request goes out only after a pause of 350 ms. The timer and
// `pending_` are shared with onSearch: whichever field was edited last replaces what the other had
// waiting.
void AddressField::onLookupInput() {
    notFound_->clear();
    debounce_->stop();
    pending_ = [this] { lookup(); };
    debounce_->start(350);
}

void AddressField::onSearch() {
    debounce_->stop();
    pending_ = {};
    const QString text = search_->text().trimmed();
    // Shorter texts send no request, and the suggestions of the longer text are removed.
    if (text.size() < 3) {
        ++searches_; // an answer still under way is no longer wanted
        setSuggestions({});
        return;
    }
    // The text is captured by value, so the search uses what was typed at this edit.
    pending_ = [this, text] { search(text); };
    debounce_->start(300);
}

void AddressField::lookup() {
    const std::optional<QString> code = address::postcode(postcode_->text());
    const std::optional<address::HouseNumber> number = address::houseNumber(number_->text());
    // An incomplete postcode or number is normal while typing, so it ends here without a message,
    // a ticket or a request.
    if (!code || !number)
        return;
    const int ticket = ++lookups_;
    busy_->show();
    const QString url = address::freeSearchUrl(serviceBase_, *code, number->number);
    const address::HouseNumber wanted = *number;
    QPointer<AddressField> self(this);
    // The lambda captures nothing on purpose. Captures live in the lambda object, which is gone at
    // the end of this statement, while parameters are copied into the coroutine's frame and last
    // across the await.
    [](QPointer<AddressField> self, QNetworkAccessManager* network, QString url, address::HouseNumber wanted,
       int ticket) -> Task<> {
        // No value means that the request failed; an empty list means that it succeeded and found
        // nothing. The first opens the manual field, the second shows the not-found line.
        std::optional<QList<QVariantMap>> docs;
        try {
            docs = co_await fetchDocs(network, url);
        } catch (const std::exception&) {
        }
        // Gone, or a newer look-up was started: this answer is stale.
        if (!self || ticket != self->lookups_)
            co_return;
        self->busy_->hide();
        if (!docs) {
            self->manual_ = true;
            self->showView();
            co_return;
        }
        const std::optional<QString> result = address::pick(*docs, wanted);
        // Also called when nothing was picked, to tell the owner so. It clears the suggestions and
        // the not-found line, so both have to be filled after it.
        self->set(result);
        // Tested again because `set` runs the owner's callback, which may have deleted this field.
        if (!result && self) {
            self->setSuggestions(address::choices(*docs, wanted).mid(0, 20));
            // An unknown postcode and number says so instead of showing nothing.
            if (docs->isEmpty())
                self->notFound_->setMessage([] {
                    return l10n::tr("Geen adres gevonden bij deze postcode en dit huisnummer.",
                                    "No address found for this postcode and house number.",
                                    "لم يُعثر على عنوان لهذا الرمز البريدي ورقم المنزل.");
                });
        }
    }(self, network_, url, wanted, ticket);
}

void AddressField::search(QString text) {
    // Searches count separately from look-ups, so starting one does not make a postcode answer
    // under way stale.
    const int ticket = ++searches_;
    QPointer<AddressField> self(this);
    [](QPointer<AddressField> self, QNetworkAccessManager* network, QString url, int ticket) -> Task<> {
        try {
            const QList<QVariantMap> docs = co_await fetchDocs(network, url);
            // Applied only while this is the newest search and no address is chosen. A stale
            // answer is dropped without touching the list, which by then belongs to a later text.
            if (self && ticket == self->searches_ && !self->chosen_)
                self->setSuggestions(names(docs, 6));
        } catch (const std::exception&) {
            // A failed search changes nothing.
        }
    }(self, network_, address::suggestUrl(serviceBase_, text), ticket);
}

} // namespace kwantel
