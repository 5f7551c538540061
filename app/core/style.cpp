// The program's one look: Fusion with the brand palette, Noto fonts, and one
// stylesheet for the shared widgets (cards, chips, banners, snack bars),
// addressed by object name or the "role" property.
#include "core/entry.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>

namespace kwantel {

namespace {
const char* kStyleSheet = R"(
QWidget#page { background: #F4F8F6; }
QWidget#surround { background: #E7EFEB; }
QFrame[role="card"] {
    background: #FFFFFF; border: 1px solid #D5E3DC; border-radius: 12px;
}
QLabel[role="title"] { font-size: 20pt; font-weight: 600; color: #0B5D4B; }
QLabel[role="heading"] { font-size: 14pt; font-weight: 600; }
QLabel[role="muted"] { color: #53635C; }
QLabel[role="error"] { color: #B3261E; }
QLabel[role="chip"] {
    background: #DCEBE4; color: #0B5D4B; border-radius: 10px; padding: 2px 10px;
}
QFrame[role="banner"] { background: #FFF4E5; border: 1px solid #F1C98A; border-radius: 10px; }
QFrame[role="snackbar"] { background: #2F3B36; border-radius: 8px; }
QFrame[role="snackbar"] QLabel { color: #FFFFFF; }
QPushButton[role="primary"] {
    background: #126153; color: white; border: none; border-radius: 8px; padding: 8px 18px; font-weight: 600;
}
QPushButton[role="primary"]:hover { background: #0B5D4B; }
QPushButton[role="primary"]:disabled { background: #9DB8AE; }
QMenu#languageMenu::item { min-height: 40px; padding: 4px 24px; }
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
QLabel[role="note"] { color: #6B7A73; font-size: 8.5pt; }
QLabel[role="info"] { color: #1E7D4F; }
QListView#officeClients { background: transparent; border: none; }
QFrame[role="pendingCard"] { background: #E8F4EE; border: 1px solid #BFDCCB; border-radius: 12px; }
QFrame[role="divider"] { color: #D5E3DC; }
)";
} // namespace

void applyStyle(QApplication& app) {
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p = app.palette();
    p.setColor(QPalette::Window, QColor(0xF4, 0xF8, 0xF6));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xEE, 0xF4, 0xF1));
    p.setColor(QPalette::Highlight, QColor(0x12, 0x61, 0x53));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Button, QColor(0xE7, 0xEF, 0xEB));
    p.setColor(QPalette::Link, QColor(0x0B, 0x5D, 0x4B));
    p.setColor(QPalette::WindowText, QColor(0x1A, 0x24, 0x20));
    p.setColor(QPalette::Text, QColor(0x1A, 0x24, 0x20));
    app.setPalette(p);
    QFont font(QStringLiteral("Noto Sans"));
    font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Arabic")});
    font.setPointSize(10);
    app.setFont(font);
    app.setStyleSheet(QString::fromUtf8(kStyleSheet));
}

} // namespace kwantel
