#pragma once
// Shared helpers of the document tests: the organisation, scripted chat
// answers, test images and the consent dialog.
#include "core/api.h"
#include "core/json.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "documents/chat.h"
#include "documents/chat_list.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/screens.h"

#include "core/task.h"
#include "support/wait.h"
#include <QApplication>
#include <QBuffer>
#include <QCoroTask>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace doctest {

using kwantel::Json;

inline const QString kRoot = QStringLiteral("/organizations/101");
inline const QString kConversation = kRoot + QStringLiteral("/conversations/7");
inline QString reviewPath(const QString& documentId = QStringLiteral("55")) {
    return kConversation + QStringLiteral("/documents/") + documentId + QStringLiteral("/review");
}

inline Json organization(const char* role = "OWNER", const char* legalForm = "EENMANSZAAK") {
    return Json{{"id", 101},        {"name", "Bakkerij De Zon"},    {"role", role}, {"legal_form", legalForm},
                {"is_demo", false}, {"activation_status", "ACTIVE"}};
}

inline QByteArray pngBytes(int w = 40, int h = 60) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(0xF0, 0xE8, 0xD0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A picked photo of exactly `size` bytes, written to `dir`.
inline kwantel::platform::PickedFile photo(const QTemporaryDir& dir, qint64 size = 2048) {
    const QString path = dir.filePath(QStringLiteral("photo-%1.jpg").arg(size));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QByteArray::fromHex("ffd8ffe0"));
        f.resize(size);
        f.close();
    }
    return {path, QStringLiteral("photo.jpg"), size};
}

// Scripts the opening of the chat: the conversation of "en" with these
// messages (each further answer of the conversation in turn).
inline void scriptConversation(testing::FakeService& service, const QList<Json>& answers) {
    service.onJson("GET", kRoot + QStringLiteral("/conversations"),
                   Json::array({Json{{"id", 3}, {"locale", "nl"}}, Json{{"id", 7}, {"locale", "en"}}}));
    for (const Json& messages : answers)
        service.onJson("GET", kConversation, Json{{"id", 7}, {"messages", messages}});
}

inline Json readerOn() {
    return Json{{"production", true}, {"aiProvider", "openai"}};
}

inline Json accounts() {
    return Json::array({Json{{"id", 11}, {"code", "6000"}, {"name", "Voeding"}, {"kind", "EXPENSE"}},
                        Json{{"id", 12}, {"code", "6100"}, {"name", "Algemene kosten"}, {"kind", "EXPENSE"}},
                        Json{{"id", 13}, {"code", "6300"}, {"name", "Huur en energie"}, {"kind", "EXPENSE"}},
                        Json{{"id", 21}, {"code", "0200"}, {"name", "Inventaris"}, {"kind", "ASSET"}},
                        Json{{"id", 22}, {"code", "0289"}, {"name", "Machines"}, {"kind", "ASSET"}},
                        Json{{"id", 23}, {"code", "0290"}, {"name", "Goodwill"}, {"kind", "ASSET"}},
                        Json{{"id", 31}, {"code", "1600"}, {"name", "Crediteuren"}, {"kind", "LIABILITY"}}});
}

inline Json reading(const char* category = "OTHER_EXPENSE") {
    return Json{{"supplier", "Groothandel Van Dijk"},
                {"invoiceNumber", "F-1001"},
                {"invoiceDate", "3-1-2026"},
                {"net", "10.00"},
                {"vat", "2.10"},
                {"gross", "12.10"},
                {"category", category}};
}

inline Json proposal() {
    return Json{{"supplier", "Groothandel Van Dijk"},
                {"receipt", false},
                {"invoiceNumber", "F-1001"},
                {"invoiceDate", "2026-01-03"},
                {"net", "10.00"},
                {"vat", "2.10"},
                {"gross", "12.10"},
                {"vatRate", "21"},
                {"accountId", 12},
                {"accountCode", "6100"},
                {"accountName", "Algemene kosten"},
                {"taxCode", "INPUT_21"},
                {"basis", "SUPPLIER_HISTORY"}};
}

// A review of document 55; `envelope` is the proposal envelope in its
// analysis (none when null).
inline Json review(const Json& envelope = Json(), const Json& invoice = Json(), const Json& journal = Json(),
                   int revision = 1, const char* state = "READ", const char* provider = "openai") {
    Json analysis{{"state", state}, {"provider", provider}, {"result", reading()}};
    if (!envelope.is_null())
        analysis["proposal"] = envelope;
    return Json{{"documentId", 55},
                {"analysis", analysis},
                {"invoice", invoice},
                {"journal", journal},
                {"revision", revision}};
}

inline Json proposed(const Json& p = proposal()) {
    return Json{{"state", "PROPOSED"}, {"proposal", p}};
}

// The recorded requests as "METHOD path" lines from `from` on, leaving out
// those the review card makes at its start.
inline QStringList bookingLog(const testing::FakeService& service, int from = 0) {
    QStringList out;
    const QStringList all = service.log();
    for (int i = from; i < all.size(); ++i) {
        const QString& line = all.at(i);
        if (line == QLatin1String("GET /config") || line.endsWith(QLatin1String("/accounts")) ||
            line == QLatin1String("GET ") + kRoot + QStringLiteral("/documents/55"))
            continue;
        out.append(line);
    }
    return out;
}

using testing::buttonWithText;

inline QDialog* consentDialog(QWidget* window) {
    for (QDialog* d : window->findChildren<QDialog*>(QStringLiteral("consentDialog")))
        if (d->isVisible())
            return d;
    return nullptr;
}

// Answers the consent dialog with the button of that text; false when no
// dialog came.
inline bool answerConsent(QWidget* window, const QString& button) {
    QDialog* dialog = nullptr;
    if (!testing::waitFor([&] { return (dialog = consentDialog(window)) != nullptr; }))
        return false;
    QPushButton* b = buttonWithText(dialog, button);
    if (!b)
        return false;
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
}

// Lets the event loop run queued work a few times: what a click, a closed
// dialog or a closed page would have started has been started after it.
inline void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Text without the bidirectional isolates that amounts and service texts carry.
inline QString plain(QString text) {
    for (const char16_t mark : {u'\u2066', u'\u2067', u'\u2068', u'\u2069'})
        text.remove(QChar(mark));
    return text;
}

// Shared set-up of the chat tests: a fake service, the client and a
// navigation stack that holds the chat.
struct ChatFixture : testing::ScreenBench {
    using Piece = kwantel::documents::Piece;
    QPointer<kwantel::Chat> chat;
    QTemporaryDir dir;

    void setUp() {
        testing::installFakePlatform();
        openBench(QSize(900, 800));
    }
    void tearDown() {
        closeBench();
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
    kwantel::Chat* open(const Json& org = organization(), kwantel::ChatOptions options = {}) {
        chat = new kwantel::Chat(*api, org, std::move(options));
        nav->setBase(chat);
        return chat;
    }
    // Waits until the fake has written the answer after the `delivered`
    // first ones (one under way when the chat closed) and a probe request
    // sent after it has come back: whatever that late answer could have
    // started has reached the fake by then.
    void passLateAnswer(int delivered) {
        WAIT_VERIFY(service->delivered() > delivered);
        auto back = std::make_shared<bool>(false);
        [](kwantel::Api& client, std::shared_ptr<bool> done) -> kwantel::Task<> {
            try {
                co_await client.request(QStringLiteral("/probe"));
            } catch (...) {
            }
            *done = true;
        }(*api, back);
        WAIT_VERIFY(*back);
    }
    QToolButton* button(const char* name) const { return chat->findChild<QToolButton*>(QLatin1String(name)); }
    QLineEdit* question() const { return chat->findChild<QLineEdit*>(QStringLiteral("question")); }
    void clickPainted(int messageIndex, kwantel::documents::ChatList::Button which) {
        kwantel::documents::ChatList* list = chat->list();
        list->doItemsLayout();
        const QRect r = list->buttonRect(messageIndex, which);
        QVERIFY(!r.isEmpty());
        list->scrollTo(list->chatModel()->index(list->chatModel()->rowOfMessage(messageIndex), 0));
        const QRect shown = list->buttonRect(messageIndex, which);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, shown.center());
    }
    QList<Piece::Kind> kinds(int messageIndex) const {
        kwantel::documents::ChatList* list = chat->list();
        QList<Piece::Kind> out;
        for (const Piece& p :
             list->chatDelegate()->geometry(list->chatModel()->rowOfMessage(messageIndex)).pieces)
            out.append(p.kind);
        return out;
    }
    // The paragraph a piece is painted from, as laid out now.
    const QTextLayout* shaped(int messageIndex, Piece::Kind kind) const {
        kwantel::documents::ChatList* list = chat->list();
        for (const Piece& p :
             list->chatDelegate()->geometry(list->chatModel()->rowOfMessage(messageIndex)).pieces)
            if (p.kind == kind)
                return p.shaped.get();
        return nullptr;
    }
    QString pieceText(int messageIndex, Piece::Kind kind) const {
        kwantel::documents::ChatList* list = chat->list();
        for (const Piece& p :
             list->chatDelegate()->geometry(list->chatModel()->rowOfMessage(messageIndex)).pieces)
            if (p.kind == kind)
                return plain(p.text);
        return {};
    }
};

} // namespace doctest
