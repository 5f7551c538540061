// The typed number readers of service JSON: what fits in 64 bits is read,
// anything past it (the parser keeps numbers above 2^63-1 as unsigned) is
// refused like any other value that is no whole number.
#include "core/json.h"
#include "support/test_main.h"

#include <QTest>

using kwantel::Json;
namespace json = kwantel::json;

namespace {
// Feeds JSON texts to the typed readers of core/json.h and compares the results with expected
// texts. Qt Test runs a slot once per row of the slot with the same name plus _data, and QFETCH
// takes the columns by name. The integer and cents rows are wrapped into an object and read by
// key; the wholeNumber rows are parsed as bare values, and the listItems rows stay raw text.
// Numbers are compared as text, so one column can hold a number or "none". Where a reader returns
// a plain number, kFallback marks a refusal, so no such row may use -7 as its value.
constexpr std::int64_t kFallback = -7;

// "none" for nothing, else the number.
QString shown(std::optional<std::int64_t> n) {
    return n ? QString::number(*n) : QStringLiteral("none");
}

// An object holding the JSON text `value` as its member "v".
Json holding(const QByteArray& value) {
    // The value goes in as raw JSON text, so 42 gives {"v": 42} and a text must bring its own
    // quotes.
    return Json::parse(("{\"v\": " + value + "}").toStdString());
}
} // namespace

class JsonNumbersTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // json::integer and json::optInteger: integers only.
    void integer_data() {
        QTest::addColumn<QByteArray>("value"); // JSON text of the member
        QTest::addColumn<QString>("expected");
        // Qt Test stores a plain C string as a QString, which fits the expected column. The value
        // needs its explicit QByteArray, because a cell must have the type its column was declared
        // with.
        QTest::newRow("small") << QByteArray("42") << "42";
        QTest::newRow("negative") << QByteArray("-42") << "-42";
        QTest::newRow("zero") << QByteArray("0") << "0";
        QTest::newRow("largest signed") << QByteArray("9223372036854775807") << "9223372036854775807";
        QTest::newRow("smallest signed") << QByteArray("-9223372036854775808") << "-9223372036854775808";
        // 2^63 is one more than a signed 64-bit integer holds. Converted without a range check it
        // would wrap to -9223372036854775808, and the largest unsigned number in the next row
        // would become -1.
        QTest::newRow("one past the largest") << QByteArray("9223372036854775808") << "none";
        QTest::newRow("largest unsigned") << QByteArray("18446744073709551615") << "none";
        QTest::newRow("past 64 bits") << QByteArray("18446744073709551616") << "none";
        // Whole in value but written as a floating number: refused here, while cents reads the
        // same text as 12.
        QTest::newRow("whole float") << QByteArray("12.0") << "none";
        QTest::newRow("text") << QByteArray(R"("12")") << "none";
        QTest::newRow("null") << QByteArray("null") << "none";
        QTest::newRow("flag") << QByteArray("true") << "none";
    }
    void integer() {
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        const Json j = holding(value);
        // Both readers are held to the same column: optInteger must give nothing exactly where
        // integer gives its fallback.
        QCOMPARE(shown(json::optInteger(j, "v")), expected);
        const std::int64_t read = json::integer(j, "v", kFallback);
        // A refusal must hand back the caller's fallback. A reader that gave 0 instead would show
        // as "0" here and fail the "none" rows.
        QCOMPARE(read == kFallback ? QStringLiteral("none") : QString::number(read), expected);
    }

    // json::cents: integers and whole-valued floating numbers.
    void cents_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cents") << QByteArray("1250") << "1250";
        QTest::newRow("negative") << QByteArray("-5") << "-5";
        QTest::newRow("whole float") << QByteArray("12.0") << "12";
        // A fraction of a cent is refused, not rounded. The money formatter differs on
        // purpose-built rows of its own: euroCents shows 12.5 as 0,13.
        QTest::newRow("fraction") << QByteArray("12.5") << "none";
        // This number has no fraction, so a test for wholeness alone would let it through. It is
        // far outside 64 bits, where a plain C++ cast from floating point is undefined, so the
        // range has to be checked before converting.
        QTest::newRow("huge float") << QByteArray("1e300") << "none";
        QTest::newRow("largest signed") << QByteArray("9223372036854775807") << "9223372036854775807";
        QTest::newRow("smallest signed") << QByteArray("-9223372036854775808") << "-9223372036854775808";
        QTest::newRow("one past the largest") << QByteArray("9223372036854775808") << "none";
        QTest::newRow("largest unsigned") << QByteArray("18446744073709551615") << "none";
        // Digits in quotes are a text and no number for cents; wholeNumber is the reader that
        // accepts them.
        QTest::newRow("text") << QByteArray(R"("1250")") << "none";
        QTest::newRow("null") << QByteArray("null") << "none";
    }
    void cents() {
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        const std::int64_t read = json::cents(holding(value), "v", kFallback);
        QCOMPARE(read == kFallback ? QStringLiteral("none") : QString::number(read), expected);
    }

    // json::wholeNumber: an integer, or a text of a sign and digits; blanks
    // around the text only where the caller allows them.
    void wholeNumber_data() {
        QTest::addColumn<QByteArray>("value");
        // Each row carries two results, one for each setting of json::Blanks. They differ only
        // where blanks stand at the ends of the text.
        QTest::addColumn<QString>("refused"); // blanks refused
        QTest::addColumn<QString>("allowed"); // blanks allowed
        QTest::newRow("number") << QByteArray("1250") << "1250"
                                << "1250";
        QTest::newRow("negative") << QByteArray("-1250") << "-1250"
                                  << "-1250";
        QTest::newRow("text") << QByteArray(R"("1250")") << "1250"
                              << "1250";
        QTest::newRow("signed texts") << QByteArray(R"("-5")") << "-5"
                                      << "-5";
        QTest::newRow("plus") << QByteArray(R"("+5")") << "5"
                              << "5";
        // Leading zeros do not switch to octal: the digits are read as decimal.
        QTest::newRow("leading zeros") << QByteArray(R"("007")") << "7"
                                       << "7";
        QTest::newRow("blanks around") << QByteArray(R"(" 12 ")") << "none"
                                       << "12";
        // In the raw literal \t and \n stay as backslash and letter. The JSON parser decodes them,
        // so the reader sees a real tab and a real line end.
        QTest::newRow("tab and line end") << QByteArray(R"("\t-12\n")") << "none"
                                          << "-12";
        QTest::newRow("blank inside") << QByteArray(R"("1 2")") << "none"
                                      << "none";
        // Allowing blanks covers the ends of the text only; between the sign and the first digit
        // they still refuse it.
        QTest::newRow("blank after the sign") << QByteArray(R"("- 12")") << "none"
                                              << "none";
        QTest::newRow("only blanks") << QByteArray(R"("  ")") << "none"
                                     << "none";
        QTest::newRow("empty text") << QByteArray(R"("")") << "none"
                                    << "none";
        QTest::newRow("only a sign") << QByteArray(R"("-")") << "none"
                                     << "none";
        QTest::newRow("fraction text") << QByteArray(R"("12.5")") << "none"
                                       << "none";
        QTest::newRow("exponent text") << QByteArray(R"("1e3")") << "none"
                                       << "none";
        // Unicode counts these characters as digits too, so a check such as QChar::isDigit would
        // accept them. The reader must take 0 to 9 only.
        QTest::newRow("arabic digits") << QByteArray(R"("١٢")") << "none"
                                       << "none";
        // The bytes c2 a0 are U+00A0 in UTF-8, which does not count as a blank even where blanks
        // are allowed. The literal is split because a hex escape takes in all hex digits that
        // follow: unsplit, the 12 would become part of \xa0.
        QTest::newRow("no-break space") << QByteArray("\"\xc2\xa0"
                                                      "12\"")
                                        << "none"
                                        << "none";
        QTest::newRow("largest text") << QByteArray(R"("9223372036854775807")") << "9223372036854775807"
                                      << "9223372036854775807";
        QTest::newRow("smallest text") << QByteArray(R"("-9223372036854775808")") << "-9223372036854775808"
                                       << "-9223372036854775808";
        QTest::newRow("text past the largest") << QByteArray(R"("9223372036854775808")") << "none"
                                               << "none";
        // The negative range reaches one further than the positive one: a text ending in 808 is
        // read with a minus sign and refused without it, and 809 is refused even with the sign.
        QTest::newRow("text past the smallest") << QByteArray(R"("-9223372036854775809")") << "none"
                                                << "none";
        QTest::newRow("number past the largest") << QByteArray("9223372036854775808") << "none"
                                                 << "none";
        QTest::newRow("largest unsigned") << QByteArray("18446744073709551615") << "none"
                                          << "none";
        QTest::newRow("fraction") << QByteArray("12.5") << "none"
                                  << "none";
        QTest::newRow("whole float") << QByteArray("12.0") << "none"
                                     << "none";
        QTest::newRow("null") << QByteArray("null") << "none"
                              << "none";
        QTest::newRow("flag") << QByteArray("true") << "none"
                              << "none";
        QTest::newRow("list") << QByteArray("[1]") << "none"
                              << "none";
    }
    void wholeNumber() {
        QFETCH(QByteArray, value);
        const Json v = Json::parse(value.toStdString());
        // QTEST compares with the column named in its second argument. The call without a Blanks
        // argument must match the refused column, which pins refusal as the default.
        QTEST(shown(json::wholeNumber(v)), "refused");
        QTEST(shown(json::wholeNumber(v, json::Blanks::Refused)), "refused");
        QTEST(shown(json::wholeNumber(v, json::Blanks::Allowed)), "allowed");
    }

    // The places of a list's items, found without parsing them: strings
    // (with brackets, commas and escaped quotes) and nesting are followed;
    // what is no whole list gives nothing.
    void listItems_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("items");
        // Keeps an empty list apart from a text that is no list: both have no items, but only the
        // first gives a result.
        QTest::addColumn<bool>("list");
        QTest::newRow("empty") << QByteArray(" [ ] ") << QStringList{} << true;
        QTest::newRow("values") << QByteArray(" [ 1 , \"a,]\" , {\"x\":[1,2],\"y\":\"}\"} , [3], null ]")
                                << QStringList{"1", "\"a,]\"", "{\"x\":[1,2],\"y\":\"}\"}", "[3]", "null"}
                                << true;
        // The text is ["a\"],",2]. The escaped quote does not end the string, so the bracket and
        // comma after it belong to the first item, and the list has two items.
        QTest::newRow("escaped quote")
            << QByteArray("[\"a\\\"],\",2]") << QStringList{"\"a\\\"],\"", "2"} << true;
        QTest::newRow("an object") << QByteArray("{\"a\":1}") << QStringList{} << false;
        QTest::newRow("trailing comma") << QByteArray("[1,]") << QStringList{} << false;
        QTest::newRow("empty item") << QByteArray("[,1]") << QStringList{} << false;
        QTest::newRow("cut off") << QByteArray("[1,\"ab") << QStringList{} << false;
        QTest::newRow("more after") << QByteArray("[1] 2") << QStringList{} << false;
        QTest::newRow("closed too often") << QByteArray("[1]]") << QStringList{} << false;
    }
    void listItems() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, items);
        QFETCH(bool, list);
        const auto places = json::listItems(text);
        QCOMPARE(places.has_value(), list);
        // Without a result there are no places to look at, and reading through the empty optional
        // below would be undefined.
        if (!list)
            return;
        QStringList got;
        for (const auto& at : *places) {
            // A place is a start and an end just past the item, as byte offsets into the text,
            // while mid wants a length. In the escaped quote row the first item runs from 1 to 8,
            // so mid(1, 7) cuts out the string with both its quotes, and 9 to 10 is the 2.
            got << QString::fromUtf8(text.mid(at.first, at.second - at.first));
            // A place must also work as input for readItem, which gets the same text the offsets
            // were measured in.
            QVERIFY(json::readItem(text, at).has_value());
        }
        QCOMPARE(got, items);
    }
};

KWANTEL_TEST(JsonNumbersTest)
#include "test_json.moc"
