#pragma once
// The three interface languages. The current language is one process-wide
// notifier that starts at Dutch on every start and is never stored.
#include <QObject>
#include <QString>
#include <functional>

class QToolButton;
class QWidget;

namespace kwantel {

enum class AppLanguage { nl, en, ar };

namespace l10n {

class LanguageNotifier : public QObject {
    Q_OBJECT
  public:
    AppLanguage value() const { return value_; }
    void set(AppLanguage language);

  Q_SIGNALS:
    void changed(kwantel::AppLanguage language);

  private:
    AppLanguage value_ = AppLanguage::nl;
};

// The process-wide notifier of the current language.
LanguageNotifier& appLanguage();
AppLanguage current();
// "nl", "en" or "ar": sent to the service as "lang".
QString name(AppLanguage language);
inline QString currentName() {
    return name(current());
}
bool rightToLeft();

// One of three texts by the current language, Dutch first.
QString tr(const char* nl, const char* en, const char* ar);
QString tr(const QString& nl, const QString& en, const QString& ar);
// A text in the three languages, kept so that it can be given again after
// a language change.
struct Text {
    const char* nl = "";
    const char* en = "";
    const char* ar = "";
    QString operator()() const { return tr(nl, en, ar); }
};

// A count with its words in the current language, "%1" in the chosen form
// replaced by the count (other markers stay for a later `arg`). Dutch and
// English have a form for one and one for every other count; a single
// English form (the words as written) is given as `{"%1 entries"}`.
// Arabic chooses by the count's last two digits: one (1), two (2), few
// (3 to 10), many (11 to 99), and other for 0 and whole hundreds and their
// first two (100, 101, 102, ...); `other` left out is the form for one.
//   l10n::plural(n, {"%1 post", "%1 posten"}, {"%1 entries"},
//                {"%1 قيد", "قيدان", "%1 قيود", "%1 قيدًا"})
struct Forms {
    const char* one = "";
    const char* other = nullptr;
};
struct ArabicForms {
    const char* one = "";
    const char* two = "";
    const char* few = "";
    const char* many = "";
    const char* other = nullptr;
};
QString plural(qint64 count, Forms nl, Forms en, ArabicForms ar);
// The same with the count shown as `shown` (as the service wrote it).
QString plural(qint64 count, const QString& shown, Forms nl, Forms en, ArabicForms ar);
// The form for `count` alone, its markers left for `arg` (a count shown as
// the service wrote it, or with other words).
QString pluralForm(qint64 count, Forms nl, Forms en, ArabicForms ar);

// An Arabic source text looked up in the fixed translation table.
QString t(const QString& key);

// Runs `retext` now and again after every language change, as long as
// `owner` lives. This is how every widget keeps its texts current without
// being rebuilt (typed text, scroll positions and open pages stay).
void live(QObject* owner, std::function<void()> retext);

// The language menu: a globe button whose menu lists the three languages,
// each in its own language, the current one checked.
QToolButton* languagePicker(QWidget* parent = nullptr);

// The name of month 1 to 12 in the current language ("maart", "March",
// "آذار"), the one table of month names of the program; empty for any other
// number.
QString monthName(int month);

} // namespace l10n
} // namespace kwantel
