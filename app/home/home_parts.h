/*
 * Supplies the shared wording, the row builder and the records of widgets with which the home
 * screen is put together. makeRow returns a tile with empty labels; the caller sets the texts,
 * places the tile and connects its click. Home::Narrow and the Home::Overview inside it only point
 * at widgets: the build functions fill them in, and the retext and update functions use them later
 * to change texts and visibility. A pointer is null when its layout was not built or its widget
 * has gone.
 */
#pragma once
// What the parts of the home screen (its data, its narrow layouts, its wide
// layout and its account menu) share. Only the home screen's files include it.
#include "home/home.h"

#include "core/api.h"
#include "core/features.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/widgets.h"
#include "home/desktop_dashboard.h"
#include "home/desktop_shell.h"
#include "home/home_tiles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kwantel {

namespace home_parts {

// The texts are in Dutch, English and Arabic order. Calling one, as in kCancel(), gives the
// wording for the current language, so call it when the text is shown instead of keeping the
// result.
inline const l10n::Text kMyAccount{"Mijn account", "My account", "حسابي"};
inline const l10n::Text kTeam{"Team en boekhouder", "Team and bookkeeper", "الفريق والمحاسب"};
inline const l10n::Text kControlPanel{"Beheerpaneel", "Control panel", "لوحة التحكم"};
inline const l10n::Text kTwoStep{"Inloggen in twee stappen", "Two-step sign-in", "تسجيل الدخول بخطوتين"};
inline const l10n::Text kSignOut{"Uitloggen", "Sign out", "تسجيل الخروج"};
inline const l10n::Text kDeleteAccount{"Account verwijderen", "Delete account", "حذف الحساب"};
inline const l10n::Text kCancel{"Annuleren", "Cancel", "إلغاء"};
inline const l10n::Text kChat{"AI-boekhouder", "AI accountant", "المحاسب الذكي"};
inline const l10n::Text kRecords{"Mijn administratie", "My records", "سجلاتي"};
inline const l10n::Text kEmployees{"Medewerkers", "Employees", "الموظفون"};
inline const l10n::Text kHandover{"Aan de slag", "Getting started", "البداية"};
inline const l10n::Text kBankConnections{"Bankkoppelingen", "Bank connections", "الاتصالات البنكية"};
inline const l10n::Text kRentDeposit{"Huurwaarborg", "Rent deposit", "تأمين الإيجار"};
inline const l10n::Text kRefresh{"Vernieuwen", "Refresh", "تحديث"};
inline const l10n::Text kAccountAndSettings{"Account en instellingen", "Account and settings",
                                            "الحساب والإعدادات"};

// The type is tested first because get<bool> throws on anything but a boolean. Null, 1 and "true"
// therefore all count as false.
inline bool isTrue(const Json& value) {
    return value.is_boolean() && value.get<bool>();
}

// Only builds the failure; the caller has to throw it.
inline Failure unexpectedAnswer() {
    return Failure(unexpectedAnswerText());
}

// A row of a card or menu: an icon (none when empty), a title and an
// optional subtitle.
struct Row {
    // The tile is the parent of both labels, so these pointers are valid only as long as the tile
    // exists.
    Tile* tile;
    QLabel* title;
    QLabel* subtitle;
};

// The labels are named after the tile: "document-0" gives "document-0Title" and
// "document-0Subtitle".
inline Row makeRow(QWidget* parent, const QString& objectName, const QString& icon, const QColor& color,
                   const char* role = "listRow") {
    auto* tile = new Tile(parent);
    tile->setObjectName(objectName);
    tile->setProperty("role", role);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(14);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* title = textLabel(tile, QStringLiteral("rowTitle"), objectName + QStringLiteral("Title"));
    auto* subtitle = textLabel(tile, QStringLiteral("small"), objectName + QStringLiteral("Subtitle"));
    // A hidden label takes no room, so a row without a subtitle stays compact. Whoever sets the
    // subtitle must also show it.
    subtitle->hide();
    texts->addWidget(title);
    texts->addWidget(subtitle);
    if (!icon.isEmpty()) {
        auto* iconLabel = new QLabel(tile);
        iconLabel->setPixmap(icons::pixmap(icon, color, 22));
        iconLabel->setFixedSize(24, 24);
        row->addWidget(iconLabel, 0, Qt::AlignVCenter);
    }
    row->addLayout(texts, 1);
    return {tile, title, subtitle};
}

} // namespace home_parts

// The figures and actions of the narrow business home: the tiles with the
// cash card, the line of what is still missing and the card of actions.
struct Home::Overview {
    QPointer<QWidget> root;
    QPointer<HomeTiles> tiles;
    QPointer<QLabel> missing;
    // Pairs each title with its text in all languages, so that it can be set again after a change
    // of language.
    QList<QPair<l10n::Text, QPointer<QLabel>>> rowTitles;
    QPointer<QLabel> askTitle;
    // Null unless the owner is signed in.
    QPointer<QWidget> bankRow;
};

// Owns none of the widgets; each QPointer turns null by itself when its widget is destroyed.
struct Home::Narrow {
    QPointer<QWidget> root;
    QPointer<QToolButton> refreshButton;
    QPointer<QToolButton> accountButton;
    QPointer<Spinner> spinner;
    QPointer<QLabel> exportStatus;
    QPointer<MessageLine> error;
    // business
    QPointer<QVBoxLayout> consentSlot;
    // Set only while the consent card is wanted; updateBusiness makes and clears it.
    QPointer<QWidget> consent;
    QPointer<QWidget> welcome;
    QPointer<QLabel> welcomeTitle;
    QPointer<QLabel> welcomeText;
    QPointer<QPushButton> welcomeClose;
    QPointer<QLabel> kicker;
    // Used by the personal workspace as well.
    QPointer<QLabel> name;
    QPointer<QLabel> subtitle;
    Overview overview;
    // personal workspace
    QPointer<QLabel> personalSubtitle;
    QPointer<QLabel> panelTitle;
    QPointer<QLabel> panelText;
    QPointer<QPushButton> photograph;
    QPointer<QPushButton> askDocuments;
    QPointer<QLabel> recent;
    QPointer<QLabel> empty;
    QPointer<QVBoxLayout> documentRows;
    QPointer<QLabel> closingNote;
};

} // namespace kwantel
