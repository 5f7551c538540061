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
    text-align: center;
}
QPushButton[role="primary"]:hover { background: #0B5D4B; }
QPushButton[role="primary"]:disabled { background: #9DB8AE; }
QMenu#languageMenu::item { min-height: 40px; padding: 4px 24px; }
QLabel[role="strong"] { font-weight: 600; }
QLabel[role="small"] { color: #53635C; font-size: 9pt; }
QLabel[role="note"] { color: #7A4A12; }
QPushButton[role="outlined"] {
    background: transparent; color: #126153; border: 1px solid #126153; border-radius: 8px; padding: 6px 14px;
    text-align: center;
}
QPushButton[role="outlined"]:hover { background: #E4F0EA; }
QPushButton[role="outlined"]:disabled { color: #9DB8AE; border-color: #9DB8AE; }
QPushButton[role="text"] {
    background: transparent; color: #0B5D4B; border: none; border-radius: 6px; padding: 6px 10px; font-weight: 600;
    text-align: center;
}
QPushButton[role="text"]:hover { background: #E4F0EA; }
QPushButton[role="text"]:disabled { color: #9DB8AE; }
QFrame[role="reviewCard"] { background: #FFF9E8; border: 1px solid #EBDDB0; border-radius: 12px; }
QFrame[role="proposalCard"] { background: #EAF6EF; border: 1px solid #BFE0CC; border-radius: 12px; }
QFrame[role="autoPostCard"] { background: #FFFFFF; border: 1px solid #D5E3DC; border-radius: 10px; }
QListView#chatList { background: #F4F8F6; border: none; }
QWidget#chatBottom { background: #F4F8F6; }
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
