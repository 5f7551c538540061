#pragma once
// The register of official sources: for each official document the owner
// has to fetch (a KVK extract, letters and returns in the tax office's
// business portal, a bank statement, files of the previous accountant, ...)
// where to get it, how the owner signs in there and what to do, step by step;
// and the card, sheet and button that show one row.
#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>

class QPushButton;

namespace kwantel {

enum class SourceLogin { none, digid, digidOrEherkenning, eherkenning, bank, accountant };

// One row of the register. Texts are functions so that they follow the
// interface language at the moment they are shown.
struct OfficialSource {
    QString link; // a web address, a "mailto:" link, or empty
    SourceLogin login = SourceLogin::none;
    std::function<QString()> title;
    std::function<QStringList()> steps;
    std::function<QString()> buttonLabel; // may be empty
};

// A bank of the bank-statement guide and its online-banking page.
struct BankPage {
    QString name;
    QString link;
};

namespace official_sources {

// The register, in its order (code, row); built once.
const std::vector<std::pair<QString, OfficialSource>>& officialSources();
// The row of `code`, or none.
const OfficialSource* find(const QString& code);
bool hasOfficialSource(const QString& code);
QString sourceLoginLabel(SourceLogin login);
// The banks of the bank-statement guide, in order.
const QList<BankPage>& banks();
// Opens a row's link or a bank's page: a mail link in the mail program, any
// other in a browser view. The launcher's answer is not used.
void openOfficialUrl(const QString& link);
// A prepared e-mail without recipient: "mailto:?subject=...&body=...", each
// part percent-encoded as a URI component.
QString mailtoLink(const QString& subject, const QString& body);

} // namespace official_sources

// The guide card of one row: title, sign-in, numbered steps, the link button
// or bank chips, and, with an upload callback, "Upload the downloaded file".
// For a code without a row it takes no space and shows nothing.
class OfficialSourceGuide : public QFrame {
    Q_OBJECT
  public:
    explicit OfficialSourceGuide(QString code, std::function<void()> upload = {}, QWidget* parent = nullptr);
    const QString& code() const { return code_; }

  private:
    void build();
    QString code_;
    std::function<void()> upload_;
};

namespace official_sources {
// Shows the guide of `code` in a bottom sheet. With `upload`, the guide's
// upload button first closes the sheet and then calls `upload` once.
void showOfficialSource(QWidget* context, const QString& code, std::function<void()> upload = {});
// "Where do I find this?": a text button that opens the sheet; hidden for a
// code without a row.
QPushButton* whereToFindButton(QWidget* parent, const QString& code, std::function<void()> upload = {});
} // namespace official_sources

} // namespace kwantel
