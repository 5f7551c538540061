// The program's one look: Fusion with the brand palette, Noto fonts, and one
// stylesheet for the shared widgets (cards, chips, banners, snack bars),
// addressed by object name or the "role" property.
#include "core/style.h"
#include "core/l10n.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>

namespace kwantel {

namespace {
// The more specific selector wins and, between equals, the later one, so the order of rules
// counts: QPushButton[role="text"]:focus gets #8FE0C4 from an early group and #0B5D4B from a later
// one, which holds. Where a focus rule thickens the border and also narrows the padding, the size
// stays put: a plain button has 1 + 7 = 8px above its text, and 2 + 6 = 8px with focus. Qt matches
// properties such as tone or selected when it polishes a widget, so one changed later needs a
// repolish to show. The text must not contain the raw string's closing pair, a parenthesis
// followed by a quote.
const char* kStyleSheet = R"(
QWidget#page { background: #F4F8F6; }
QWidget#surround { background: #E7EFEB; }
QFrame[role="card"] {
    background: #FFFFFF; border: 1px solid #D5E3DC; border-radius: 12px;
}
QLabel[role="title"] { font-size: 20pt; font-weight: 600; color: #0B5D4B; }
QLabel[role="heading"] { font-size: 14pt; font-weight: 600; }
QLabel[role="muted"] { color: #53635C; }
QWidget[role="bookPage"] QLabel[role="muted"] { color: #5C766E; }
QLabel[role="error"] { color: #B3261E; }
QLabel[role="chip"] {
    background: #DCEBE4; color: #0B5D4B; border-radius: 10px; padding: 2px 10px;
}
QFrame[role="banner"] { background: #FFF4E5; border: 1px solid #F1C98A; border-radius: 10px; }
QFrame[role="snackbar"] { background: #2F3B36; border-radius: 8px; }
QFrame[role="snackbar"] QLabel { color: #FFFFFF; }
QPushButton[role="primary"] {
    background: #126153; color: white; border: none; border-radius: 8px; padding: 8px 18px; font-weight: 600;
    text-align: center;
}
QPushButton[role="primary"]:hover { background: #0B5D4B; }
QPushButton[role="primary"]:disabled { background: #D5E3DC; color: #3F544C; }
QPushButton {
    background: #FFFFFF; color: #126153; border: 1px solid #126153; border-radius: 8px; padding: 7px 16px;
    font-weight: 600;
}
QPushButton:hover { background: #E3F1EB; }
QPushButton:disabled { color: #5A716A; border-color: #B7CBC3; background: #F1F5F3; }
QPushButton:focus { border: 2px solid #0B5D4B; padding: 6px 15px; }
QPushButton[role="primary"]:focus { border: 2px solid #8FE0C4; padding: 6px 16px; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }
QScrollBar:horizontal { background: transparent; height: 8px; margin: 0; }
QScrollBar::handle:vertical { background: #C4D3CC; border-radius: 4px; min-height: 28px; }
QScrollBar::handle:horizontal { background: #C4D3CC; border-radius: 4px; min-width: 28px; }
QScrollBar::handle:hover { background: #9DB8AE; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QToolButton#back { border: none; border-radius: 8px; padding: 4px; }
QToolButton#back:hover { background: #E3F1EB; }
QToolButton#back:focus { border: 2px solid #0B5D4B; }
QMenu#languageMenu::item { min-height: 40px; padding: 4px 24px; }
QLabel[role="kicker"] { font-size: 9pt; font-weight: 600; color: #53635C; letter-spacing: 1px; }
QLabel[role="small"] { font-size: 9pt; color: #53635C; }
QLabel[role="smallError"] { font-size: 9pt; color: #B3261E; }
QLabel[role="warning"] { color: #B26A00; }
QLabel[role="rowTitle"] { font-weight: 600; }
QLabel[role="rowTitleStrong"] { font-weight: 700; }
QLabel[role="rowTitleDanger"] { color: #B3261E; }
QLabel[role="tileTitle"] { font-weight: 700; }
QLabel[role="noticeTitle"] { font-weight: 700; }
QFrame#divider { background: #D5E3DC; }
QFrame#dragHandle { background: #C4D3CC; border-radius: 2px; }
QWidget#sheetContent { background: #FFFFFF; }
QFrame[role="notice"] { border-radius: 12px; }
QFrame[role="notice"][tone="amber"] { background: #FFF4E5; border: 1px solid #F1C98A; }
QFrame[role="notice"][tone="green"] { background: #E3F1EB; border: 1px solid #B7D8CA; }
QFrame[role="notice"][tone="grey"] { background: #EEF1F0; border: 1px solid #D5E3DC; }
/* A card that stands out from the cards around it: the brand's light green. */
QFrame[role="tinted"] { background: #E3F1EB; border: 1px solid #B7D8CA; border-radius: 12px; }
QFrame#contractDocument { background: #FFFFFF; border: 1px solid #D5E3DC; border-radius: 12px; }
QFrame#contractBand { background: #0B5D4B; border: none; border-top-left-radius: 12px; border-top-right-radius: 12px; }
QLabel[role="paragraph"] { line-height: 150%; }
QFrame[role="tile"] { background: #FFFFFF; border: 1px solid #D5E3DC; border-radius: 12px; }
QFrame[role="tile"]:hover, QFrame[role="listRow"]:hover, QFrame[role="menuRow"]:hover { background: #EEF4F1; }
QFrame[role="listRow"], QFrame[role="menuRow"], QFrame[role="menuInfo"] { border-radius: 8px; }
QFrame[role="listRow"], QFrame[role="menuRow"] { border: 2px solid transparent; }
QFrame[role="listRow"]:focus, QFrame[role="menuRow"]:focus { border: 2px solid #9DB8AE; }
QLabel[role="tileIcon"] { border-radius: 10px; }
QLabel[role="tileIcon"][tint="blue"] { background: rgba(30, 90, 168, 31); }
QLabel[role="tileIcon"][tint="purple"] { background: rgba(107, 63, 160, 31); }
QFrame[role="cashCard"] { background: #0F2F28; border-radius: 14px; }
QFrame#cashDivider { background: #3A5A52; }
QFrame[role="cashHalf"] { border-radius: 10px; padding: 8px; }
QFrame[role="cashHalf"]:hover { background: #16403A; }
QLabel[role="cashLabel"] { color: #B9D3C9; }
QLabel[role="cashAmount"] { color: #E9F5EF; font-size: 18pt; font-weight: 700; }
QLabel[role="withdrawableAmount"] { color: #E0A040; font-size: 18pt; font-weight: 700; }
QLabel[role="withdrawableAmount"][shortfall="true"] { color: #F08A80; }
QLabel[role="figureAmount"] { font-size: 18pt; font-weight: 700; color: #0B5D4B; }
QLabel[role="figureAmount"][tone="amber"] { color: #A0590C; }
QLabel[role="figureAmount"][tone="red"] { color: #B3261E; }
QLabel[role="rowMedium"] { font-weight: 500; }
QLabel[role="sheetAmount"] { font-weight: 700; }
QLabel[role="sheetResult"] { font-size: 16pt; font-weight: 700; }
QLabel[role="sheetResult"][shortfall="true"] { color: #B3261E; }
QWidget#homeBar { background: #F4F8F6; border-bottom: 1px solid #D5E3DC; }
QLabel#homeBrand { font-size: 14pt; font-weight: 700; color: #0B5D4B; }
QWidget#desktopShell QFrame#sidebar { background: #0B3F35; }
QLabel#sidebarBrand { color: #FFFFFF; font-size: 14pt; font-weight: 700; }
QLabel#shellTitle { color: #FFFFFF; font-weight: 700; font-size: 11pt; }
QLabel#shellSubtitle { color: #B9D3C9; font-size: 9pt; }
QScrollArea#sidebarScroll, QWidget#sidebarEntries { background: transparent; }
QWidget#desktopShell QFrame#sidebar QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }
QWidget#desktopShell QFrame#sidebar QScrollBar::handle:vertical { background: #2F6A5D; border-radius: 3px; min-height: 24px; }
QWidget#desktopShell QFrame#sidebar QScrollBar::add-line, QWidget#desktopShell QFrame#sidebar QScrollBar::sub-line { height: 0; }
QWidget#desktopShell QFrame#sidebar QScrollBar::add-page, QWidget#desktopShell QFrame#sidebar QScrollBar::sub-page { background: none; }
QLabel[role="sidebarGroup"] { color: #8FB5A8; font-size: 8pt; font-weight: 600; letter-spacing: 1px; padding: 4px 10px 2px 10px; }
QPushButton[role="navItem"], QPushButton[role="sidebarAccount"] {
    color: #D7E7E0; background: transparent; border: none; border-radius: 8px; padding: 6px 10px; text-align: left;
}
QPushButton[role="navItem"]:hover, QPushButton[role="sidebarAccount"]:hover { background: #134C41; }
QPushButton[role="navItem"][selected="true"] { background: #1E6B5B; color: #FFFFFF; font-weight: 700; }
QPushButton[role="navItem"]:focus, QPushButton[role="sidebarAccount"]:focus { border: 2px solid #8FE0C4; padding: 4px 8px; }
QWidget#desktopShell QFrame#sidebar QToolButton#languagePicker { background: transparent; border: none; border-radius: 8px; padding: 4px; }
QWidget#desktopShell QFrame#sidebar QToolButton#languagePicker:hover, QWidget#desktopShell QFrame#sidebar QToolButton#languagePicker:pressed { background: #134C41; }
QWidget#desktopShell QFrame#sidebar QToolButton#languagePicker:focus { border: 2px solid #8FE0C4; }
QWidget#desktopShell QFrame#sidebar QToolButton#languagePicker::menu-indicator { image: none; width: 0; }
QWidget#desktopShell QFrame#sidebarDivider { background: #2A5C51; }
QWidget#shellContent { background: #F4F8F6; }
QFrame#brandPane { background: #0B5D4B; }
QLabel#brandPaneName { color: #FFFFFF; font-size: 18pt; font-weight: 700; }
QLabel#brandHeadline { color: #FFFFFF; font-size: 26pt; font-weight: 700; }
QLabel#brandPointIcon { background: rgba(255, 255, 255, 36); border-radius: 10px; }
QLabel#brandPointText { color: #E9F5EF; font-size: 11pt; }
QLabel#brandFooter { color: #A9CFC2; }
QWidget#signInPane { background: #F4F8F6; }
QWidget[role="choice"] {
    background: #FFFFFF; border: 1px solid #D5E3DC; border-radius: 12px;
}
QWidget[role="choice"]:hover { border-color: #9DB8AE; }
QWidget[role="choice"]:focus { border: 2px solid #9DB8AE; }
QWidget[role="choice"][selected="true"] { background: #E8F3EE; border: 2px solid #126153; }
QFrame[role="stepBar"] { background: #D5E3DC; border: none; border-radius: 3px; }
QFrame[role="stepBar"][filled="true"] { background: #126153; }
QPushButton[role="link"] {
    background: transparent; border: none; color: #0B5D4B; text-decoration: underline; padding: 2px 4px;
}
QWidget[role="tile"] { background: #FFFFFF; border: 1px solid #D5E3DC; border-radius: 12px; }
QWidget[role="tile"]:focus { border: 2px solid #9DB8AE; }
QWidget[role="tile"][tone="red"][selected="true"] { background: #FBE9E7; border: 2px solid #B3261E; }
QWidget[role="tile"][tone="amber"][selected="true"] { background: #FFF3E0; border: 2px solid #B26A00; }
QWidget[role="tile"][tone="green"][selected="true"] { background: #E6F3EC; border: 2px solid #1E7D4F; }
QWidget[role="tile"][tone="grey"][selected="true"] { background: #EEF1F0; border: 2px solid #53635C; }
QLabel[role="tileNumber"] { font-size: 20pt; font-weight: 600; }
QLabel[role="tileNumber"][tone="red"] { color: #B3261E; }
QLabel[role="tileNumber"][tone="amber"] { color: #B26A00; }
QLabel[role="tileNumber"][tone="green"] { color: #1E7D4F; }
QLabel[role="tileNumber"][tone="grey"] { color: #53635C; }
QLabel[role="info"] { color: #1E7D4F; }
QWidget[role="sectionHeader"] { background: transparent; border: 2px solid transparent; border-radius: 10px; }
QWidget[role="sectionHeader"]:hover { background: #EEF4F1; }
QWidget[role="sectionHeader"]:focus { border-color: #0B5D4B; }
QListView#officeClients { background: transparent; }
QListView#teamMembers { background: transparent; }
QFrame[role="pendingCard"] { background: #E8F4EE; border: 1px solid #BFDCCB; border-radius: 12px; }
QFrame[role="divider"] { color: #D5E3DC; }
QLabel[role="strong"] { font-weight: 600; }
QLabel[role="code"] { font-family: "Noto Sans Mono", "DejaVu Sans Mono", monospace; font-size: 11pt; }
QPushButton[role="outlined"] {
    background: transparent; color: #126153; border: 1px solid #126153; border-radius: 8px; padding: 6px 14px;
    font-weight: 600; text-align: center;
}
QPushButton[role="outlined"]:hover { background: #E4F0EA; }
QPushButton[role="outlined"]:disabled { color: #5A716A; border-color: #B7CBC3; }
QPushButton[role="danger"] {
    background: transparent; color: #B3261E; border: 1px solid #B3261E; border-radius: 8px; padding: 6px 14px;
    font-weight: 600; text-align: center;
}
QPushButton[role="danger"]:hover { background: #FBE9E7; }
QPushButton[role="danger"]:disabled { color: #8E5A55; border-color: #E2BDB9; }
QPushButton[role="danger"]:focus { border: 2px solid #B3261E; padding: 5px 13px; }
QToolButton[role="rowAction"] { border: none; border-radius: 8px; padding: 4px; }
QToolButton[role="rowAction"]:hover { background: #E4F0EA; }
QToolButton[role="rowAction"]:focus { border: 2px solid #0B5D4B; padding: 2px; }
QPushButton[role="text"] {
    background: transparent; color: #0B5D4B; border: none; border-radius: 6px; padding: 6px 10px; font-weight: 600;
    text-align: center;
}
QPushButton[role="text"]:hover { background: #E4F0EA; }
QPushButton[role="text"]:disabled { color: #5A716A; }
QPushButton[role="text"]:focus, QPushButton[role="outlined"]:focus, QPushButton[role="danger-text"]:focus {
    border: 2px solid #8FE0C4;
}
QPushButton[role="danger-text"] {
    background: transparent; color: #B3261E; border: none; border-radius: 6px; padding: 6px 10px; font-weight: 600;
}
QPushButton[role="danger-text"]:hover { background: #FCEBEA; }
QPushButton[role="danger-text"]:disabled { color: #D9A5A1; }
QPushButton[role="segment"] {
    background: transparent; color: #126153; border: 1px solid #126153; border-radius: 8px; padding: 6px 14px;
    font-weight: 600;
}
QPushButton[role="segment"]:checked { background: #126153; color: #FFFFFF; }
QPushButton[role="segment"]:disabled { color: #9DB8AE; border-color: #9DB8AE; }
QLabel[role="caution"] { color: #7A4A12; }
QLineEdit:read-only {
    background: #EEF4F1; color: #1A2420; border: 1px solid #E1EAE5; border-radius: 6px; padding: 4px 6px;
}
QFrame[role="reviewCard"] { background: #FFF9E8; border: 1px solid #EBDDB0; border-radius: 12px; }
QFrame[role="proposalCard"] { background: #EAF6EF; border: 1px solid #BFE0CC; border-radius: 12px; }
QFrame[role="autoPostCard"] { background: #FFFFFF; border: 1px solid #D5E3DC; border-radius: 10px; }
QListView#chatList { background: #F4F8F6; border: none; }
QWidget#chatBottom { background: #F4F8F6; }
QFrame[role="notice"][tone="red"] { background: #FCEBEA; border: 1px solid #F0C4C0; }
QFrame[role="sourceGuide"] { background: #EAF6EF; border: 1px solid #7FBFA0; border-radius: 12px; }
QLabel[role="stepBadge"] { background: #126153; color: #FFFFFF; border-radius: 11px; font-weight: 600; }
QPushButton[role="tonal"] {
    background: #DCEBE4; color: #0B5D4B; border: none; border-radius: 8px; padding: 7px 14px; font-weight: 600;
}
QPushButton[role="tonal"]:hover { background: #CFE3DA; }
QListView#archiveList { background: #F4F8F6; }
QListView#viewerPages { background: #F4F8F6; border: none; }
QToolButton[role="periodPicker"] {
    background: #FFFFFF; border: 1px solid #D5E3DC; border-radius: 10px; padding: 6px 30px 6px 10px; color: #143F34;
}
QToolButton[role="periodPicker"]:hover { background: #EEF4F1; }
QToolButton[role="periodPicker"]:focus { border: 2px solid #0B5D4B; padding: 5px 29px 5px 9px; }
QToolButton[role="periodPicker"]::menu-indicator {
    subcontrol-origin: padding; subcontrol-position: center right; right: 10px;
}
QPushButton[role="filterChip"] {
    background: #FFFFFF; border: 1px solid #D5E3DC; border-radius: 14px; padding: 4px 12px; color: #143F34;
}
QPushButton[role="filterChip"]:checked { background: #DCEEE6; color: #0B5D4B; border-color: #126153; font-weight: 600; }
QPushButton[role="filterChip"]:focus { border: 2px solid #0B5D4B; padding: 3px 11px; }
QFrame[role="statCard"] { background: #FFFFFF; border: 1px solid #D5E3DC; border-radius: 12px; }
QLabel[role="statAmount"] { font-size: 16pt; font-weight: 700; color: #143F34; }
QLabel[role="statAmount"][tone="red"] { color: #B3261E; }
QFrame[role="statementTotal"] { background: #EEF4F1; border-radius: 10px; }
QLabel[role="columnHead"] { color: #5C766E; font-weight: 700; }
/* Keyboard focus: a ring on the control itself, never the style's square
   dotted box inside a rounded shape. */
QPushButton, QToolButton, QCheckBox, QRadioButton, QAbstractItemView { outline: none; }
QPushButton[role="tonal"]:focus, QPushButton[role="text"]:focus, QPushButton[role="link"]:focus {
    border: 2px solid #0B5D4B;
}
QPushButton[role="outlined"]:focus { border: 2px solid #0B5D4B; padding: 5px 13px; }
QPushButton[role="tonal"]:disabled { background: #E6EEEA; color: #4F665E; }
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QComboBox:focus { border: 2px solid #126153; border-radius: 6px; }
QListView#officeClients, QListView#teamMembers, QListView#archiveList, QTableView#bookView, QTreeView#journal {
    border: 2px solid transparent; border-radius: 8px;
}
QListView#officeClients:focus, QListView#teamMembers:focus, QListView#archiveList:focus, QTableView#bookView:focus,
QTreeView#journal:focus {
    border-color: #126153;
}
/* Disclosure buttons of collapsible sections and other tool buttons: flat,
   tinted while open or pressed, never the style's grey bevel. */
QToolButton {
    background: transparent; border: none; border-radius: 8px; padding: 4px 6px; color: #143F34;
}
QToolButton:hover { background: #E3F1EB; }
QToolButton:pressed, QToolButton:checked { background: #DCEBE4; }
QToolButton:focus { border: 2px solid #0B5D4B; padding: 2px 4px; }
QToolButton:disabled { color: #5A716A; }
QCalendarWidget QToolButton { color: #FFFFFF; font-weight: 600; }
QCalendarWidget QToolButton:hover, QCalendarWidget QToolButton:pressed { background: rgba(255, 255, 255, 40); }
QCalendarWidget QToolButton:focus { border: 2px solid #8FE0C4; }
QTableView#bookView, QTreeView#journal { background: #FFFFFF; }
QTableView#bookTotals { border: none; }
QTableView#bookTotals { background: #EEF4F1; }
QTableView#bookView QHeaderView::section {
    background: #EEF4F1; color: #5C766E; font-weight: 600; border: none; border-bottom: 1px solid #D5E3DC;
    padding: 0 18px 0 10px;
}
/* The sort arrow sits in the section's trailing padding, clear of the label. */
QTableView#bookView QHeaderView::up-arrow, QTableView#bookView QHeaderView::down-arrow {
    subcontrol-origin: padding; subcontrol-position: center right; width: 9px; height: 9px; right: 5px;
}
QTableView#bookView QHeaderView[mirrored="true"]::section { padding: 0 10px 0 18px; }
QTableView#bookView QHeaderView[mirrored="true"]::up-arrow, QTableView#bookView QHeaderView[mirrored="true"]::down-arrow {
    subcontrol-position: center left; left: 5px; right: 0;
}
)";
} // namespace

// Gives the whole sheet as one text, built anew at each call and independent of language and
// palette. Its colours are written out in the rules, so a brand colour changed here has to be
// changed in stylePalette() as well, and the other way round.
QString styleSheet() {
    // The conversion copies the characters, so the returned string owns its text. Decoding as
    // UTF-8 keeps a font name or comment outside ASCII intact if one is ever added to the sheet.
    return QString::fromUtf8(kStyleSheet);
}

// Lays the brand colours over the palette it is given and returns the result; `p` is a copy, so
// the caller's palette stays as it was. Roles not named here keep the colours they came with. A
// setColor() without a group writes the active, inactive and disabled groups at once, which is why
// the colours for disabled controls have to come last.
QPalette stylePalette(QPalette p) {
    // The same #F4F8F6 that the sheet gives QWidget#page, so a window that no rule addresses
    // blends with the pages.
    p.setColor(QPalette::Window, QColor(0xF4, 0xF8, 0xF6));
    // Base is the ground of text fields and item views. This also makes it white for disabled
    // ones, until the disabled Base is set further down.
    p.setColor(QPalette::Base, Qt::white);
    // Shows only in views that switch on alternating row colours; it is the #EEF4F1 that the sheet
    // uses for the totals row and the column heads of the book.
    p.setColor(QPalette::AlternateBase, QColor(0xEE, 0xF4, 0xF1));
    // Selected text and rows take the green of the primary button, #126153. Change it together
    // with HighlightedText, because the two are drawn on each other: white on this green has a
    // contrast of about 7.3 to 1.
    p.setColor(QPalette::Highlight, QColor(0x12, 0x61, 0x53));
    p.setColor(QPalette::HighlightedText, Qt::white);
    // Fusion shades its controls from this role. It matters where the sheet sets no background,
    // such as a combo box at rest; push buttons and tool buttons take theirs from the sheet.
    p.setColor(QPalette::Button, QColor(0xE7, 0xEF, 0xEB));
    // Colours links inside rich text, which the sheet's rules for widgets do not reach. A button
    // with the role "link" gets the same #0B5D4B from the sheet.
    p.setColor(QPalette::Link, QColor(0x0B, 0x5D, 0x4B));
    // The text colour of labels that have no colour rule of their own in the sheet.
    p.setColor(QPalette::WindowText, QColor(0x1A, 0x24, 0x20));
    // Text is drawn on Base, WindowText on Window; both get #1A2420 so that what stands in a field
    // matches the label beside it. The disabled group receives this dark colour too and is
    // corrected below.
    p.setColor(QPalette::Text, QColor(0x1A, 0x24, 0x20));
    // A control that is off looks off (a tick box that cannot be ticked).
    const QColor off(0x7D, 0x8F, 0x88);
    // Has to follow the calls above, which would otherwise write the dark colour over the disabled
    // group again. Afterwards Text, for example, is #1A2420 while a field is enabled and #7D8F88
    // once it is disabled. ButtonText is changed for the disabled group alone; its enabled colour
    // is the one the given palette had.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, off);
    // Replaces, for disabled fields only, the white that the Base call above put in all the
    // groups, so such a field differs by its ground as well as by its text.
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(0xF1, 0xF5, 0xF3));
    // The colours written are fixed values, so passing a palette that already went through here
    // gives the same palette again.
    return p;
}

namespace {
// Noto Sans, with Noto Sans Arabic for Arabic. A line of text is as tall as
// the tallest font it draws with, and the first family always counts; the
// Arabic font's lines are half as tall again as the Latin one's, so in the
// Arabic interface a button of Arabic text stood taller than its neighbour
// of Latin text (an amount, "PDF") in the same row. There the buttons (and
// chips) take the Arabic font first: every one of a row is then as tall as
// an Arabic one. Other widgets, and every widget elsewhere, keep the Latin
// font first (a fixed badge of one digit keeps its line).
QFont interfaceFont(bool arabicFirst) {
    // Qt finds a family by its name in the font database. A name that is not there raises no
    // error: the next family in the list, or a system fallback, is used instead, so a misspelling
    // would show only in the look.
    const QString latin = QStringLiteral("Noto Sans");
    // Listed in both orders, because Arabic text can also turn up in an interface of another
    // language. Qt looks for each character through the list, so with the Latin font first an
    // Arabic letter that it lacks still comes from this one.
    const QString arabic = QStringLiteral("Noto Sans Arabic");
    QFont font(latin);
    // The order decides the line height as well as the glyphs: true gives Arabic then Latin, false
    // Latin then Arabic. Keep both names in either list, so that mixed text finds both scripts.
    font.setFamilies(arabicFirst ? QStringList{arabic, latin} : QStringList{latin, arabic});
    // Points follow the screen's logical resolution: at 96 dpi, 10pt is 10 * 96 / 72, about 13
    // pixels. The sheet's sizes are in points too and are chosen against this one, so a title of
    // 20pt is twice the normal text; changing the 10 shifts that balance.
    font.setPointSize(10);
    // The weight is left unset, so the font-weight of a rule in the sheet decides it where there
    // is one.
    return font;
}

// Sets the fonts for the whole application from the language in force at the moment of the call.
// It keeps no state and can be run again after every change: going from Arabic to a left-to-right
// language, the second call puts the Latin font first for buttons again, which is why it runs in
// both cases and not only for Arabic.
void applyFonts(QApplication& app) {
    // The default first: setting it forgets the fonts given per class.
    app.setFont(interfaceFont(false));
    // Qt applies a font given for a class name to the classes derived from it as well, so push
    // buttons, tool buttons, check boxes and the filter chips, which are push buttons, are all
    // covered. A QLabel with the role "chip" is not a button and keeps the default font. The test
    // is the direction of the script, not the language itself, so any right-to-left interface gets
    // the Arabic font first.
    app.setFont(interfaceFont(l10n::rightToLeft()), "QAbstractButton");
}
} // namespace

// Gives the application its style, palette, fonts and sheet, in that order, and then keeps the
// fonts in step with the language. It needs a constructed QApplication and belongs in the GUI
// thread. A second call sets the four again with the same values but adds no second follower.
void applyStyle(QApplication& app) {
    // Comes before the palette because changing the style can reset the palette's colours. Fusion
    // is built into Qt Widgets and looks alike on each platform, which gives the sheet the same
    // ground everywhere. The application takes ownership of the created style.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Starts from the application's present palette, so the roles that stylePalette() does not
    // name keep their present colours.
    app.setPalette(stylePalette(app.palette()));
    // Covers the language in force at the start; the follower set up below handles only later
    // changes. Where the sheet names a size, weight or family for a widget, that goes before the
    // font set here.
    applyFonts(app);
    // Qt keeps Fusion underneath and lets it draw what the rules leave open. Setting the sheet
    // polishes all existing widgets again, so it costs least before the windows are built. A sheet
    // set on a single widget wins over this one where the two conflict.
    app.setStyleSheet(styleSheet());
    // The fonts follow the interface's language from now on (once).
    const QString follower = QStringLiteral("interfaceFontFollower");
    // The object's name serves as the mark that the connection exists. Without this test each
    // further applyStyle() would add a connection, and after two calls one language change would
    // set all the fonts twice. Looking only at direct children is enough, since the follower is
    // created as one, and spares a search through the whole object tree.
    if (!app.findChild<QObject*>(follower, Qt::FindDirectChildrenOnly)) {
        // The application is its parent and deletes it, so nobody else has to keep the pointer. It
        // is also the context of the connection below, which ends when it is deleted.
        auto* follows = new QObject(&app);
        // Must be the same name that the search above uses; without it the next call would find
        // nothing and create another follower.
        follows->setObjectName(follower);
        // Only the fonts are set again, as neither the palette nor the sheet depends on the
        // language. The handler takes nothing from the signal: applyFonts() asks
        // l10n::rightToLeft() afresh, so the new language has to be in force before `changed` is
        // emitted, or the buttons would get the font order of the old one.
        QObject::connect(&l10n::appLanguage(), &l10n::LanguageNotifier::changed, follows,
                         [&app] { applyFonts(app); });
    }
}

} // namespace kwantel
