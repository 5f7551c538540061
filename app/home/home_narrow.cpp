// The home screen in a narrow window: the business column or the personal
// workspace.
#include "core/bidi.h"
#include "core/screen.h"
#include "core/widgets.h"
#include "home/home_parts.h"

#include <QShortcut>

namespace kwantel {

using namespace home_parts;

// Starts a new Narrow before making any widget, because the build helpers store their pointers in
// it and retextNarrow does nothing without one. Replacing the old Narrow drops only its pointers,
// not the widgets they pointed at. The caller receives the page, which is a child of this Home and
// still has to be placed in a layout or stack.
QWidget* Home::buildNarrow() {
    narrow_ = std::make_unique<Narrow>();
    Narrow& n = *narrow_;
    auto* page = new Page(Bar::none, this);
    page->setObjectName(QStringLiteral("homeNarrow"));
    n.root = page;

    auto* bar = new QWidget(page);
    bar->setObjectName(QStringLiteral("homeBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 8, 12, 8);
    barRow->setSpacing(6);
    auto* logo = new QLabel(bar);
    logo->setPixmap(icons::appIcon(32));
    logo->setFixedSize(32, 32);
    auto* brand = new QLabel(QStringLiteral("Kwantel"), bar);
    brand->setObjectName(QStringLiteral("homeBrand"));
    barRow->addWidget(logo);
    barRow->addSpacing(4);
    barRow->addWidget(brand);
    barRow->addStretch(1);
    n.spinner = new Spinner(bar, 18);
    n.spinner->setObjectName(QStringLiteral("refreshing"));
    // The spinner and the export status start hidden, and nothing in the build shows them: both
    // depend on work that is still to come.
    n.spinner->hide();
    n.exportStatus = textLabel(bar, QStringLiteral("small"), QStringLiteral("exportStatus"));
    // The status shares one row with the brand and the buttons, so it must not wrap and make the
    // bar taller.
    n.exportStatus->setWordWrap(false);
    n.exportStatus->hide();
    barRow->addWidget(n.exportStatus);
    barRow->addWidget(n.spinner);
    barRow->addWidget(l10n::languagePicker(bar));
    // In the personal pilot refreshButton stays null, which is why retextNarrow tests it. The
    // refresh shortcuts added below reload there as well.
    if (!personalPilot()) {
        n.refreshButton = new QToolButton(bar);
        n.refreshButton->setObjectName(QStringLiteral("homeRefresh"));
        n.refreshButton->setAutoRaise(true);
        n.refreshButton->setIcon(icons::icon(QStringLiteral("refresh"), icons::kBrand, 22));
        n.refreshButton->setIconSize(QSize(22, 22));
        connect(n.refreshButton, &QToolButton::clicked, this, [this] { reload(); });
        barRow->addWidget(n.refreshButton);
    }
    n.accountButton = new QToolButton(bar);
    n.accountButton->setObjectName(QStringLiteral("homeAccount"));
    n.accountButton->setAutoRaise(true);
    n.accountButton->setIcon(icons::icon(QStringLiteral("account"), icons::kBrand, 24));
    n.accountButton->setIconSize(QSize(24, 24));
    connect(n.accountButton, &QToolButton::clicked, this, [this] { showAccountMenu(); });
    barRow->addWidget(n.accountButton);
    page->body()->addWidget(bar);

    // The desktop's pull-to-refresh.
    addRefreshShortcuts(page, [this] { reload(); });

    QVBoxLayout* column = page->column(720);
    // Exactly one of the two builders runs for each Narrow. The pointers that belong to the other
    // layout stay null, and the retext and update functions rely on that to tell which layout they
    // have.
    if (personalPilot())
        buildPersonal(column);
    else
        buildBusiness(column);
    // Has to follow the builders: they create most labels and buttons without text, and this call
    // fills them in.
    retextNarrow();
    return page;
}

// Widgets appear on screen in the order in which they are added here. What depends on loaded data
// starts hidden or as an empty slot, and updateBusiness settles it later, so this needs no data to
// have arrived.
void Home::buildBusiness(QVBoxLayout* column) {
    Narrow& n = *narrow_;
    QWidget* parent = n.root;
    if (!demo())
        column->addWidget(features::neighbours().accountReminders(api_, parent));
    // An empty layout that keeps the place of the consent card above the welcome card.
    // updateBusiness can then add or remove the card at any time without working out a position in
    // the column.
    auto* consentSlot = new QVBoxLayout;
    consentSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(consentSlot);
    n.consentSlot = consentSlot;

    auto* welcome = new Card(parent);
    welcome->setObjectName(QStringLiteral("welcomeCard"));
    auto* welcomeRow = new QHBoxLayout;
    auto* check = new QLabel(welcome);
    check->setPixmap(icons::pixmap(QStringLiteral("verified"), icons::kBrand, 28));
    auto* welcomeTexts = new QVBoxLayout;
    n.welcomeTitle = textLabel(welcome, QStringLiteral("rowTitle"), QStringLiteral("welcomeTitle"));
    n.welcomeText = textLabel(welcome, QString(), QStringLiteral("welcomeText"));
    welcomeTexts->addWidget(n.welcomeTitle);
    welcomeTexts->addWidget(n.welcomeText);
    n.welcomeClose = new QPushButton(welcome);
    n.welcomeClose->setObjectName(QStringLiteral("welcomeClose"));
    n.welcomeClose->setFlat(true);
    n.welcomeClose->setIcon(icons::icon(QStringLiteral("close"), icons::kMuted, 18));
    welcomeRow->addWidget(check, 0, Qt::AlignTop);
    welcomeRow->addLayout(welcomeTexts, 1);
    welcomeRow->addWidget(n.welcomeClose, 0, Qt::AlignTop);
    welcome->layout()->addLayout(welcomeRow);
    // Stays hidden until updateBusiness applies showWelcome_.
    welcome->hide();
    n.welcome = welcome;
    column->addWidget(welcome);
    connect(n.welcomeClose, &QPushButton::clicked, this, [this] { dismissWelcome(); });

    n.kicker = textLabel(parent, QStringLiteral("kicker"), QStringLiteral("overviewKicker"));
    n.name = textLabel(parent, QStringLiteral("title"), QStringLiteral("organizationName"));
    alignLeading(n.name);
    n.subtitle = textLabel(parent, QStringLiteral("muted"), QStringLiteral("organizationSubtitle"));
    column->addSpacing(4);
    column->addWidget(n.kicker);
    column->addWidget(n.name);
    column->addWidget(n.subtitle);

    n.error = new MessageLine(MessageLine::Kind::error, parent);
    n.error->setObjectName(QStringLiteral("homeError"));
    column->addWidget(n.error);

    // The overview has a column of its own, so it is given the outer spacing to keep the distances
    // between widgets equal throughout.
    column->addWidget(
        buildOverview(n.overview, parent, column->spacing(), [this](const QString& id) { open(id); }));
}

// Where a row leads is left to the caller through go, while a reload requested by the tiles goes
// straight to this Home. Pointers are written to parts rather than to narrow_, so the function
// does not depend on the layout around it. The click handlers hold copies of go, as they run long
// after this call has returned.
QWidget* Home::buildOverview(Overview& parts, QWidget* parent, int spacing, std::function<void(QString)> go) {
    auto* root = new QWidget(parent);
    root->setObjectName(QStringLiteral("homeOverview"));
    parts.root = root;
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);

    parts.tiles = new HomeTiles(
        api_, id(), [go] { go(QStringLiteral("staff")); }, [go] { go(QStringLiteral("records")); },
        [this] { reload(); }, root);
    column->addWidget(parts.tiles);

    // Empty and hidden until updateOverview finds an object under "missing" in the overview.
    parts.missing = textLabel(root, QStringLiteral("muted"), QStringLiteral("missingLine"));
    parts.missing->hide();
    column->addWidget(parts.missing);

    auto* actions = new Card(root);
    actions->setObjectName(QStringLiteral("actionCard"));
    actions->layout()->setContentsMargins(6, 6, 6, 6);
    actions->layout()->setSpacing(0);
    // Captures by reference, which is fine because it is only called inside this function. The
    // click handler it connects outlives the function and therefore copies go and target. A label
    // is stored in rowTitles together with the row's title, so that retextOverview can set it
    // again; with nullptr the caller has to look after the title itself.
    const auto addRow = [&](const QString& objectName, const QString& icon, const QString& target,
                            const l10n::Text* label) {
        Row row = makeRow(actions, objectName, icon, icons::kBrand);
        actions->layout()->addWidget(row.tile);
        connect(row.tile, &Tile::clicked, this, [go, target] { go(target); });
        if (label)
            parts.rowTitles.append({*label, row.title});
        return row;
    };
    // Passes nullptr because this title is looked up with l10n::t from its Arabic wording and is
    // not an l10n::Text. retextOverview sets it through askTitle.
    Row ask =
        addRow(QStringLiteral("askAccountant"), QStringLiteral("chat"), QStringLiteral("chat"), nullptr);
    parts.askTitle = ask.title;
    static const l10n::Text viewRecords{"Mijn administratie bekijken", "View my records", "اعرض سجلاتي"};
    addRow(QStringLiteral("viewRecords"), QStringLiteral("folder"), QStringLiteral("records"), &viewRecords);
    // Bank connections, handover and rent deposit are for the owner. For anyone else bankRow stays
    // null, and updateOverview skips it.
    if (owner()) {
        Row bank = addRow(QStringLiteral("bankConnections"), QStringLiteral("link"), QStringLiteral("bank"),
                          &kBankConnections);
        // Hidden at first, since the row makes sense only once hasBankProviders_ is true;
        // updateOverview decides that on each call.
        bank.tile->hide();
        parts.bankRow = bank.tile;
        static const l10n::Text switching{"Overstappen van een vorige boekhouder",
                                          "Switching from a previous accountant", "الانتقال من محاسب سابق"};
        static const l10n::Text deposit{"Huurwaarborg controleren", "Check rent deposit",
                                        "تحقق من تأمين الإيجار"};
        addRow(QStringLiteral("handover"), QStringLiteral("folder-copy"), QStringLiteral("handover"),
               &switching);
        addRow(QStringLiteral("rentDeposit"), QStringLiteral("house"), QStringLiteral("deposit"), &deposit);
    }
    column->addWidget(actions);
    // The rows were made with empty titles, so a new overview gets its texts here and does not
    // depend on the caller to retext it.
    retextOverview(parts);
    return root;
}

// Sets each title again in the language now in use. It may run on an Overview that was never
// built, as in the personal workspace: askTitle is then null and rowTitles is empty, so nothing
// happens.
void Home::retextOverview(Overview& parts) {
    if (parts.askTitle)
        parts.askTitle->setText(l10n::t(QStringLiteral("اسأل محاسبك")));
    // as_const keeps the loop from detaching, and so possibly copying, the list.
    for (const auto& [text, label] : std::as_const(parts.rowTitles))
        if (label)
            label->setText(text());
}

// Carries the loaded data over to the widgets and can be repeated after every change. A null root
// means that the overview was not built or has been destroyed.
void Home::updateOverview(Overview& parts) {
    if (!parts.root)
        return;
    // Passed on even when there is no overview yet, so the tiles also learn of that state.
    if (parts.tiles)
        parts.tiles->setSummary(overview_);
    if (parts.missing) {
        // Stands in when there is no overview. A default Json is null and not an object, so the
        // line is hidden by the same test that handles an answer without "missing".
        static const Json none;
        const Json& missing = overview_ ? json::member(*overview_, "missing") : none;
        // With 3 unreviewed documents and 12 open bank lines the English text is "Invoices to
        // review: 3 · Open bank entries: 12". When there is no object the old text remains in the
        // label, but the label is hidden.
        if (missing.is_object()) {
            parts.missing->setText(
                l10n::tr("Te controleren facturen: ", "Invoices to review: ", "فواتير للمراجعة: ") +
                json::display(json::member(missing, "unreviewedDocuments")) +
                l10n::tr(" · Open bankposten: ", " · Open bank entries: ", " · حركات بنكية مفتوحة: ") +
                json::display(json::member(missing, "openBankLines")));
        }
        parts.missing->setVisible(missing.is_object());
    }
    if (parts.bankRow)
        parts.bankRow->setVisible(hasBankProviders_);
}

// Fills the same name and error pointers as buildBusiness, so code that sets the name or shows an
// error need not know which layout is up. The overview, consent and welcome pointers stay null.
void Home::buildPersonal(QVBoxLayout* column) {
    Narrow& n = *narrow_;
    QWidget* parent = n.root;
    n.name = textLabel(parent, QStringLiteral("title"), QStringLiteral("organizationName"));
    alignLeading(n.name);
    n.personalSubtitle = textLabel(parent, QStringLiteral("muted"), QStringLiteral("personalSubtitle"));
    column->addWidget(n.name);
    column->addWidget(n.personalSubtitle);

    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("scanPanel"));
    panel->setProperty("role", "notice");
    panel->setProperty("tone", "green");
    auto* panelRow = new QHBoxLayout(panel);
    panelRow->setContentsMargins(16, 14, 16, 14);
    panelRow->setSpacing(14);
    auto* scanner = new QLabel(panel);
    scanner->setPixmap(icons::pixmap(QStringLiteral("scanner"), icons::kBrand, 32));
    auto* panelTexts = new QVBoxLayout;
    n.panelTitle = textLabel(panel, QStringLiteral("rowTitle"), QStringLiteral("scanTitle"));
    n.panelText = textLabel(panel, QString(), QStringLiteral("scanText"));
    panelTexts->addWidget(n.panelTitle);
    panelTexts->addWidget(n.panelText);
    panelRow->addWidget(scanner, 0, Qt::AlignTop);
    panelRow->addLayout(panelTexts, 1);
    column->addWidget(panel);

    n.photograph = primaryButton(parent, QStringLiteral("photographInvoice"));
    n.photograph->setIcon(icons::icon(QStringLiteral("camera"), icons::kOnDark, 20));
    n.askDocuments = new QPushButton(parent);
    n.askDocuments->setObjectName(QStringLiteral("askDocuments"));
    n.askDocuments->setProperty("role", "outlined");
    n.askDocuments->setIcon(icons::icon(QStringLiteral("chat"), icons::kBrand, 20));
    column->addWidget(n.photograph);
    column->addWidget(n.askDocuments);
    // Both buttons lead to the chat; this one adds the "camera" argument, the other opens it
    // without arguments.
    connect(n.photograph, &QPushButton::clicked, this, [this] {
        open(QStringLiteral("chat"), {{QStringLiteral("camera"), true}});
    });
    connect(n.askDocuments, &QPushButton::clicked, this, [this] { open(QStringLiteral("chat")); });

    n.recent = textLabel(parent, QStringLiteral("heading"), QStringLiteral("recentDocuments"));
    column->addSpacing(6);
    column->addWidget(n.recent);
    n.error = new MessageLine(MessageLine::Kind::error, parent);
    n.error->setObjectName(QStringLiteral("homeError"));
    column->addWidget(n.error);
    n.empty = textLabel(parent, QStringLiteral("muted"), QStringLiteral("noDocuments"));
    // Hidden until updatePersonal knows that the list is really empty.
    n.empty->hide();
    column->addWidget(n.empty);
    // The document rows get their own layout, so that updatePersonal can clear it completely
    // without touching the heading above or the note below.
    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    column->addLayout(rows);
    n.documentRows = rows;
    n.closingNote = textLabel(parent, QStringLiteral("small"), QStringLiteral("personalNote"));
    column->addSpacing(6);
    column->addWidget(n.closingNote);
}

// Sets every fixed text of the layout, and the organization's name, from the current state. It may
// be called at any time, because it returns when there is no Narrow and tests one pointer for each
// group of widgets. A new label with fixed text belongs here rather than in the builders.
void Home::retextNarrow() {
    if (!narrow_)
        return;
    Narrow& n = *narrow_;
    if (n.refreshButton) {
        n.refreshButton->setToolTip(plainToolTip(kRefresh()));
        n.refreshButton->setAccessibleName(kRefresh());
    }
    if (n.accountButton) {
        n.accountButton->setToolTip(plainToolTip(kAccountAndSettings()));
        n.accountButton->setAccessibleName(kAccountAndSettings());
    }
    if (n.name)
        n.name->setText(json::text(organization_, "name"));
    // One test covers the title, the text and the close button: all three are children of the
    // welcome card and come and go with it.
    if (n.welcomeTitle) {
        n.welcomeTitle->setText(l10n::tr("U bent er klaar voor!", "You are all set!", "كل شيء جاهز!"));
        n.welcomeText->setText(
            l10n::tr("We hebben alles ontvangen. Vanaf nu zorgen wij voor uw boekhouding.",
                     "We received everything. From now on we take care of your bookkeeping.",
                     "استلمنا كل شيء. من الآن فصاعداً نتولى محاسبتك."));
        n.welcomeClose->setToolTip(l10n::tr("Sluiten", "Close", "إغلاق"));
        // Reads the tooltip back, so the tooltip has to be set first.
        n.welcomeClose->setAccessibleName(n.welcomeClose->toolTip());
    }
    // Stands for the subtitle too, which buildBusiness makes at the same time.
    if (n.kicker) {
        n.kicker->setText(l10n::tr("UW OVERZICHT", "YOUR OVERVIEW", "نظرتك العامة"));
        n.subtitle->setText(demo() ? l10n::t(QStringLiteral("تجربة ببيانات غير حقيقية"))
                                   : l10n::t(QStringLiteral("أرقام هذه المؤسسة فقط")));
    }
    retextOverview(n.overview);
    // Stands for the whole personal workspace: buildPersonal creates all the widgets used in this
    // block together.
    if (n.personalSubtitle) {
        n.personalSubtitle->setText(
            l10n::tr("Uw documenten op één plek", "Your documents, in one place", "مستنداتك في مكان واحد"));
        n.panelTitle->setText(
            l10n::tr("Scannen. Controleren. Bewaren.", "Scan. Check. Save.", "امسح. تحقّق. احفظ."));
        n.panelText->setText(l10n::tr(
            "Maak een foto of kies een bestand. Kwantel leest het en laat u het resultaat controleren.",
            "Take a photo or choose a file. Kwantel reads it and lets you check the result.",
            "التقط صورة أو اختر ملفاً. يقرؤه Kwantel ويتيح لك التحقق من النتيجة."));
        n.photograph->setText(l10n::tr("Factuur fotograferen", "Photograph invoice", "صوّر فاتورة"));
        n.askDocuments->setText(
            l10n::tr("Vraag over mijn documenten", "Ask about my documents", "اسأل عن مستنداتي"));
        n.recent->setText(l10n::tr("Recente documenten", "Recent documents", "المستندات الأخيرة"));
        n.empty->setText(l10n::tr("Nog geen documenten. Begin met een foto.",
                                  "No documents yet. Start with a photo.",
                                  "لا توجد مستندات بعد. ابدأ بصورة."));
        n.closingNote->setText(l10n::tr(
            "Dit is een persoonlijke proef. Voor zakelijke boekhouding is een aparte, geverifieerde "
            "zakelijke "
            "omgeving nodig.",
            "This is a personal trial. Business bookkeeping requires a separate verified business workspace.",
            "هذه تجربة شخصية. تتطلب محاسبة الأعمال مساحة عمل تجارية منفصلة وموثّقة."));
    }
}

// Brings the consent card, the welcome card and the overview in line with the current state.
// Repeating it without a change neither adds a second consent card nor replaces the present one.
// narrow_ must be set, as it is used here without a test.
void Home::updateBusiness() {
    Narrow& n = *narrow_;
    const bool wantConsent = pending() && owner();
    // The card is made only when it is first needed. In the personal workspace there is no
    // consentSlot, so none is made.
    if (wantConsent && !n.consent && n.consentSlot) {
        n.consent = features::neighbours().consentCard(api_, id(), n.root);
        n.consentSlot->addWidget(n.consent);
    } else if (!wantConsent && n.consent) {
        // deleteLater acts only once control is back in the event loop, so the card is hidden at
        // once. Clearing the pointer now lets a later call make a new card even if the old one
        // still exists.
        n.consent->hide();
        n.consent->deleteLater();
        n.consent = nullptr;
    }
    if (n.welcome)
        n.welcome->setVisible(showWelcome_);
    updateOverview(n.overview);
}

// Throws away all document rows and makes them again from personalDocuments_, so no row has to be
// matched with its document. In the business layout documentRows is null and nothing happens. Like
// updateBusiness, it needs narrow_ to be set.
void Home::updatePersonal() {
    Narrow& n = *narrow_;
    if (!n.documentRows)
        return;
    // After an error an empty list does not prove that there are no documents, so the invitation
    // to start with a photo stays away.
    n.empty->setVisible(personalDocuments_.empty() && !errorText_);
    // Always takes the first item, as the rest move up, until takeAt returns null. The widgets are
    // deleted later rather than directly, so a row whose click handler is still running is not
    // destroyed under it.
    while (QLayoutItem* item = n.documentRows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        // takeAt hands over ownership of the item, and deleting the item does not delete its
        // widget; that is why both are dealt with.
        delete item;
    }
    int index = 0;
    for (const Json& document : personalDocuments_) {
        // Shows five rows at most, with indexes 0 to 4. Of eight documents the first five appear,
        // in the order of the list; nothing is sorted here.
        if (index == 5)
            break;
        Row row = makeRow(n.root, QStringLiteral("document-%1").arg(index), QStringLiteral("document"),
                          icons::kBrand, "tile");
        const QString name = json::text(document, "original_name");
        const QString shown = name.isEmpty() ? l10n::tr("Document", "Document", "مستند") : name;
        // The name is cut to a width of 560 measured in the title's own font, which only works out
        // on a single line, so wrapping is switched off. The tooltip keeps the full name.
        row.title->setWordWrap(false);
        row.title->setText(bidi::elided(shown, row.title->fontMetrics(), 560));
        row.title->setToolTip(plainToolTip(shown));
        // Any other state, or none at all, falls under "Needs a check".
        const bool ready = json::text(document, "ai_state") == QLatin1String("READY_FOR_REVIEW");
        row.subtitle->setText(
            ready ? l10n::tr("Gelezen · controleer de gegevens", "Read · check the details",
                             "تمت القراءة · تحقّق من التفاصيل")
                  : l10n::tr("Moet worden gecontroleerd", "Needs a check", "يحتاج إلى مراجعة"));
        // makeRow hides the subtitle, so setting its text is not enough.
        row.subtitle->show();
        // The handler keeps a copy of the id, because personalDocuments_ may have changed by the
        // time the row is clicked.
        const QString documentId = json::display(json::member(document, "id"));
        connect(row.tile, &Tile::clicked, this, [this, documentId] {
            open(QStringLiteral("chat"), {{QStringLiteral("documentId"), documentId}});
        });
        n.documentRows->addWidget(row.tile);
        ++index;
    }
}

} // namespace kwantel
