#pragma once
// The kinds of open questions: for each kind code its title, explanation and
// controls, in one table (question_kinds.cpp), and the texts and answer
// bodies that the kinds share. A kind that the table does not know shows its
// code as the title, no explanation and no controls.
#include "core/json.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

namespace kwantel {

class QuestionCard;

namespace questions {

struct KindEntry {
    const char* code;
    std::function<QString(const Json& facts)> title;
    std::function<QString(const Json& facts)> explanation;
    // Builds the controls into card.controls(); may be empty.
    std::function<void(QuestionCard& card, const Json& facts)> controls;
};
// The entry of `kind`, or none.
const KindEntry* kindEntry(const QString& kind);
// Every known kind code, in the table's order.
QStringList kindCodes();

QString title(const QString& kind, const Json& facts);
QString explanation(const QString& kind, const Json& facts);

// The label of an answer option; the code itself for an unknown one.
QString optionLabel(const QString& code);
// Whether a hint's option needs a choice, an upload or the booking fields
// (shown as advice, without an Apply button).
bool adviceOnly(const QString& option);
QString confidenceText(const QString& confidence);
// The label of a review check; the code itself for an unknown one.
QString checkLabel(const QString& code);
// The label of a cost type; the code itself for an unknown one.
QString expenseLabel(const QString& code);
// The cost types a kind offers (DOCUMENT_REVIEW also platform fees).
QStringList expenseCodes(const QString& kind);
// "March 2024", "maart 2024", ...; an unreadable month counts as January.
QString monthText(const QString& yearMonth);
// Names joined with ", " (the Arabic comma in Arabic).
QString joinNames(const Json& names);
// A share in basis points as the percent a field shows: up to two decimals
// ("33.33", "50"), so that shares saved unchanged keep their precision.
QString shareText(const Json& basisPoints);
// The text shown for a failure of a card: the message of a known code in the
// service's code (or the failure's text), else the failure's text.
QString errorText(const std::exception& failure);

// The answer body: "key", "option", then every member of `extra`.
Json answerBody(const QString& key, const QString& option, const Json& extra);
// The booking members of BOOK and BOOK_NO_VAT: one line per reading line.
// `text(key)` gives a field's trimmed text.
Json bookFields(int lineCount, const std::function<QString(const QString&)>& text,
                const QString& expenseCode);
// The number of lines of the facts' reading.
int readingLineCount(const Json& facts);

} // namespace questions
} // namespace kwantel
