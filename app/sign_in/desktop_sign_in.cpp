/*
 * Shows one sign-in widget either alone or beside a pane about the product, and moves it between
 * the two as the window's width changes. DesktopSignIn keeps the same Login throughout, while a
 * width watcher calls apply(), which builds a new WideSignIn for each wide spell and deletes it
 * afterwards. Each move is a change of Qt parent, so the login widget has to be out of the panes
 * before they are deleted.
 */
#include "sign_in/desktop_sign_in.h"

#include "core/icons.h"
#include "core/l10n.h"
#include "core/notifiers.h"
#include "core/wide_layout.h"
#include "core/widgets.h"
#include "sign_in/login.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace kwantel {

// --- WideSignIn ----------------------------------------------------------------

WideSignIn::WideSignIn(QWidget* login, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("wideSignIn"));
    desktop_shell::holdWideLayout(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* brandPane = new QFrame(this);
    brandPane->setObjectName(QStringLiteral("brandPane"));
    auto* brand = new QVBoxLayout(brandPane);
    brand->setContentsMargins(56, 48, 56, 40);
    brand->setSpacing(14);
    auto* brandRow = new QHBoxLayout;
    brandRow->setSpacing(12);
    auto* logo = new QLabel(brandPane);
    logo->setPixmap(icons::appIcon(40));
    logo->setFixedSize(40, 40);
    auto* name = new QLabel(QStringLiteral("Kwantel"), brandPane);
    name->setObjectName(QStringLiteral("brandPaneName"));
    brandRow->addWidget(logo);
    brandRow->addWidget(name);
    brandRow->addStretch(1);
    brand->addLayout(brandRow);
    // This stretch and the one before the footer share the spare height equally, which keeps the
    // headline and the points centred between the brand row and the footer.
    brand->addStretch(1);
    auto* headline = new TextLabel(brandPane);
    headline->setObjectName(QStringLiteral("brandHeadline"));
    headline->setWordWrap(true);
    brand->addWidget(headline);
    brand->addSpacing(10);
    brand->addWidget(point(QStringLiteral("receipt"),
                           "Inkopen, verkopen en bank in overzichtelijke tabellen, per periode.",
                           "Purchases, sales and bank in clear tables, per period.",
                           "المشتريات والمبيعات والبنك في جداول واضحة، لكل فترة."));
    brand->addWidget(point(
        QStringLiteral("book"), "Grootboek, memoriaal, winst-en-verliesrekening, balans en btw-aangifte.",
        "General ledger, journal, profit and loss, balance sheet and VAT return.",
        "دفتر الأستاذ العام واليومية والأرباح والخسائر والميزانية وإقرار ضريبة القيمة المضافة."));
    brand->addWidget(point(QStringLiteral("sparkles"),
                           "De AI boekt wat duidelijk is en vraagt alleen wat hij niet kan weten.",
                           "The AI books what is clear and only asks what it cannot know.",
                           "يسجّل الذكاء الاصطناعي ما هو واضح ولا يسأل إلا عمّا لا يمكنه معرفته."));
    brand->addWidget(point(QStringLiteral("download"), "Elke lijst kunt u exporteren naar Excel (CSV).",
                           "Every list can be exported to Excel (CSV).",
                           "يمكن تصدير كل قائمة إلى Excel ‏(CSV)."));
    brand->addStretch(1);
    auto* footer = new TextLabel(brandPane);
    footer->setObjectName(QStringLiteral("brandFooter"));
    footer->setWordWrap(true);
    brand->addWidget(footer);
    // The two labels have no text of their own until this callback runs, so a text changed here
    // needs all three languages.
    l10n::live(this, [headline, footer] {
        headline->setText(
            l10n::tr("Uw boekhouding op één scherm.", "Your books on one screen.", "دفاترك على شاشة واحدة."));
        footer->setText(l10n::tr("Dezelfde gegevens als in de app op uw telefoon.",
                                 "The same data as in the app on your phone.",
                                 "البيانات نفسها كما في التطبيق على هاتفك."));
    });

    auto* signInPane = new QWidget(this);
    signInPane->setObjectName(QStringLiteral("signInPane"));
    signInPane->setAttribute(Qt::WA_StyledBackground, true);
    auto* paneRow = new QHBoxLayout(signInPane);
    paneRow->setContentsMargins(24, 0, 24, 0);
    // Past 520 pixels the login stops growing and the stretches on both sides take the rest, which
    // centres it. apply() has to lift this limit again when the login goes back to standing alone.
    login->setMaximumWidth(520);
    paneRow->addStretch(0);
    paneRow->addWidget(login, 1);
    paneRow->addStretch(0);
    // Qt hides a widget when its parent changes, so it has to be shown again after the move into
    // this pane.
    login->show();

    // Five to four; the row follows the text direction, so in Arabic the
    // brand pane stands on the right.
    row->addWidget(brandPane, 5);
    row->addWidget(signInPane, 4);
}

WideSignIn::~WideSignIn() = default;

// The three texts are kept as bare pointers by the callback below and read again when it runs, so
// pass string literals or other text that outlives the label.
QWidget* WideSignIn::point(const QString& icon, const char* nl, const char* en, const char* ar) {
    auto* point = new QWidget(this);
    point->setObjectName(QStringLiteral("brandPoint"));
    auto* row = new QHBoxLayout(point);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto* tile = new QLabel(point);
    tile->setObjectName(QStringLiteral("brandPointIcon"));
    tile->setFixedSize(36, 36);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(icons::pixmap(icon, icons::kOnDark, 20));
    auto* text = new TextLabel(point);
    text->setObjectName(QStringLiteral("brandPointText"));
    text->setWordWrap(true);
    row->addWidget(tile, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    l10n::live(text, [text, nl, en, ar] { text->setText(l10n::tr(nl, en, ar)); });
    return point;
}

// --- DesktopSignIn ---------------------------------------------------------------

DesktopSignIn::DesktopSignIn(Login* login, QWidget* parent) : QWidget(parent), login_(login) {
    setObjectName(QStringLiteral("desktopSignIn"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->addWidget(login);
    watcher_ = new desktop_shell::WidthWatcher(this, [this](bool wide) { apply(wide); });
    // Waits for the event loop, so the creator can first place this widget in its window; until
    // then the login stands alone.
    QTimer::singleShot(0, this, [this] { watcher_->check(); });
}

DesktopSignIn::~DesktopSignIn() = default;

Login* DesktopSignIn::login() const {
    return login_;
}

void DesktopSignIn::apply(bool wideWindow) {
    // Without this a second call for the same width would build another pair of panes, or on the
    // narrow side delete through a null pointer.
    if (wideWindow == bool(wide_))
        return;
    if (wideWindow) {
        // The constructor takes login_ into its own pane, which also removes it from layout_;
        // after this layout_ holds just the two panes.
        auto* wide = new WideSignIn(login_, this);
        layout_->addWidget(wide);
        wide->show();
        wide_ = wide;
        return;
    }
    // The sign-in screen comes back here before the two panes go, so it
    // keeps what was typed.
    layout_->addWidget(login_);
    // Undoes the 520 pixel limit that WideSignIn put on the login.
    login_->setMaximumWidth(QWIDGETSIZE_MAX);
    login_->show();
    WideSignIn* wide = wide_;
    // Cleared before the delete, so wide() already answers false and no dangling pointer is left
    // while the panes are torn down.
    wide_ = nullptr;
    wide->hide();
    delete wide;
}

} // namespace kwantel
