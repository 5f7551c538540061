#pragma once
// The one control through which the program takes a Dutch street address:
// a postcode and house number looked up in the public address-location
// service, or a street search with suggestions, or, once a look-up failed,
// the address typed by hand. The result is always one line of text.
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QNetworkAccessManager;
class QProgressBar;
class QTimer;
class QToolButton;
class QUrl;

namespace kwantel {

namespace address {

// The build's address-location service ("https://host"), below which the
// search API lives.
QString defaultServiceBase();
// Whether a request may go to `url`: HTTPS always; plain HTTP only in a
// build for the local stand-in (`forStandIn`) and only to this computer.
bool serviceAllowed(const QUrl& url, bool forStandIn);
// The same for this build.
bool serviceAllowed(const QUrl& url);
// "1012 ab" as "1012AB" when it is four digits and two letters; none otherwise.
std::optional<QString> postcode(const QString& text);
struct HouseNumber {
    QString number;
    QString letter;   // upper case, may be empty
    QString addition; // upper case, may be empty
};
// "12", "12a", "12-1", "12 A 3"; none for anything else.
std::optional<HouseNumber> houseNumber(const QString& text);
// The address of a look-up answer's documents for `wanted`: the one whose
// letter (and addition, when one was typed) matches, else the only one.
// A number typed without addition where the answer holds several
// (Damstraat 14-1 and 14-2) picks none: the choice is the user's.
std::optional<QString> pick(const QList<QVariantMap>& docs, const HouseNumber& wanted);
// What to offer when `pick` chose none: the documents that match `wanted`
// when there are several, else every document (the service's order).
QStringList choices(const QList<QVariantMap>& docs, const HouseNumber& wanted);
// A text of the look-up service as it may be shown: control characters
// (line breaks, direction overrides and isolates, zero-width marks)
// removed, blanks around it trimmed, at most `most` characters (cut as
// bidi::oneLine cuts a text for one line).
QString cleanText(const QString& text, int most = 200);
// The request URLs: the postcode look-up and the street suggestions.
QString freeSearchUrl(const QString& base, const QString& postcode, const QString& number);
QString suggestUrl(const QString& base, const QString& text);

} // namespace address

class AddressField : public QWidget {
    Q_OBJECT
  public:
    using OnChanged = std::function<void(const std::optional<QString>&)>;
    // `network` sends the plain look-up requests (the service client's own
    // network access); `serviceBase` empty means the build's setting.
    AddressField(QNetworkAccessManager* network, QString label, const std::optional<QString>& initial,
                 OnChanged onChanged, QWidget* parent = nullptr, QString serviceBase = {});
    ~AddressField() override;

    const std::optional<QString>& chosen() const { return chosen_; }
    bool manual() const { return manual_; }
    QStringList suggestions() const { return suggestions_; }
    // The line that says a look-up found no address, or empty.
    QString notFound() const;
    // Chooses `text` (none: back to the entry fields) and tells the caller.
    void set(const std::optional<QString>& text);
    // The caption in the current language (after a language change).
    void setLabel(const QString& label);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void retext();
    void showView();
    // Ends every look-up and search under way: their answers are dropped.
    void endLookups();
    void onLookupInput();
    void onSearch();
    void lookup();
    void search(QString text);
    void setSuggestions(QStringList list);

    QNetworkAccessManager* network_;
    QString serviceBase_;
    QString labelText_;
    OnChanged onChanged_;
    std::optional<QString> chosen_;
    QStringList suggestions_;
    bool manual_ = false;
    int lookups_ = 0;  // the newest postcode look-up; older answers are dropped
    int searches_ = 0; // the same for the street search
    QTimer* debounce_;
    std::function<void()> pending_;

    QLabel* label_;
    QWidget* chosenView_;
    QLabel* chosenText_;
    QToolButton* edit_;
    QWidget* entryView_;
    QLineEdit* postcode_;
    QLineEdit* number_;
    QProgressBar* busy_;
    QLineEdit* search_;
    QListWidget* list_;
    class MessageLine* notFound_;
    QLineEdit* manualField_;
};

} // namespace kwantel
