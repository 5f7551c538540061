#pragma once
// Shared helpers of the bank and VAT tests: the organisation, a clipboard
// that records what was copied, and scripted answers of the bank lists.
#include "core/json.h"
#include "platform/platform.h"
#include "support/fake_service.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <QWidget>

namespace bvtest {

using kwantel::Json;

inline const QString kRoot = QStringLiteral("/organizations/101");

inline Json organization(const char* role = "OWNER") {
    return Json{{"id", 101},        {"name", "Bakkerij De Zon"},
                {"role", role},     {"legal_form", "EENMANSZAAK"},
                {"is_demo", false}, {"activation_status", "ACTIVE"}};
}

class RecordingClipboard final : public kwantel::platform::Clipboard {
  public:
    void setText(const QString& text) override { copied.append(text); }
    QString text() const override { return copied.isEmpty() ? QString() : copied.last(); }
    QStringList copied;
};

// The visible top-level dialog of that object name, if any.
inline QDialog* dialogNamed(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible())
            return static_cast<QDialog*>(w);
    return nullptr;
}

// Installs a fresh recording clipboard and gives it.
inline RecordingClipboard& installClipboard() {
    auto clipboard = std::make_unique<RecordingClipboard>();
    RecordingClipboard& ref = *clipboard;
    kwantel::platform::registry().registerClipboard(std::move(clipboard));
    return ref;
}

// The texts of the visible buttons of `T` below `parent`, in creation order.
template <typename T = QAbstractButton> QStringList buttonTexts(const QWidget* parent) {
    QStringList texts;
    for (const T* b : parent->findChildren<T*>())
        if (b->isVisibleTo(parent->window()))
            texts.append(b->text());
    return texts;
}

// The lists the bank review loads beside the transactions.
inline void scriptBankLists(testing::FakeService& service) {
    service.onJson("GET", kRoot + "/partners",
                   Json{{"partners", Json::array({Json{{"id", "p1"}, {"full_name", "Anna Jansen"}}})}});
    service.onJson("GET", kRoot + "/staff/employees",
                   Json::array({Json{{"id", "e1"}, {"full_name", "Bram de Vries"}, {"status", "ACTIVE"}},
                                Json{{"id", "e2"}, {"full_name", "Cor Draft"}, {"status", "DRAFT"}}}));
    service.onJson(
        "GET", kRoot + "/invoices/open",
        Json::array({Json{
            {"id", "i1"}, {"supplier", "Makro"}, {"invoice_number", "F-100"}, {"remaining_cents", 12100}}}));
    service.onJson("GET", kRoot + "/bank/missing-documents",
                   Json::array({Json{{"counterparty", "Shell"},
                                     {"count", 2},
                                     {"dates", {"2026-01-14", "2026-02-11"}},
                                     {"totalCents", 8450}}}));
}

inline Json bankLine(const char* id, const char* counterparty, std::int64_t cents, Json suggestion = Json(),
                     bool blocked = false) {
    Json t{{"id", id},
           {"counterparty", counterparty},
           {"description", std::string("Payment ") + id},
           {"booking_date", "2026-03-02T10:00:00Z"},
           {"amount_cents", cents},
           {"bookingBlocked", blocked}};
    if (!suggestion.is_null())
        t["suggestion"] = std::move(suggestion);
    return t;
}

inline Json high(const char* category, Json extra = Json::object()) {
    Json s{{"category", category}, {"confidence", "high"}};
    for (auto& [k, v] : extra.items())
        s[k] = v;
    return s;
}

} // namespace bvtest
