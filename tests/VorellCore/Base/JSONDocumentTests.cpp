/*
 * Checks which texts the JSON reader refuses, and why, and how accepted ones are written back and
 * read through views. Reading returns either a document or a refusal, and two helpers reduce that
 * to one value for the tables to compare. The refusal table covers syntax, encoding, repeated
 * keys, number range and depth; the encoding table covers key order, escapes and numbers. The last
 * test walks one document through its accessors, including calls that do not fit the value's kind.
 */
#include "VorellCore/Base/JSONDocument.h"
#include "tests/Support/CaseName.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

// Named, as the tests are compiled in batches beside others with cases of their own.
namespace JSONDocumentTesting {

using namespace Vorell;
using Refusal = JSONDocument::Refusal;

// A size limit in bytes, 1,048,576, far above the texts here, so that a case meets it only when it
// sets its own.
constexpr std::size_t roomy = 1 << 20;

// Gives nullopt when the text is accepted, so one comparison covers both outcomes. The first limit
// is the size of the text, the second the depth of nesting.
std::optional<Refusal> refusalOf(std::string_view text, JSONDocument::Limits limits = {roomy}) {
  const auto read = JSONDocument::read(text, limits);
  if (const auto* refusal = std::get_if<Refusal>(&read)) return *refusal;
  return std::nullopt;
}

// The fallback is not JSON and so cannot equal an expected encoding; a refused text fails its case
// instead of throwing.
std::string encodedText(std::string_view text, JSONDocument::Limits limits = {roomy}) {
  const auto read = JSONDocument::read(text, limits);
  if (const auto* document = std::get_if<JSONDocument>(&read)) return document->root().encoded();
  return "(refused)";
}

// Builds arrays inside one another with an empty one innermost: nested(3) is [[[]]].
std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

struct RefusalCase {
  const char* name;
  std::string text;
  Refusal refusal;
};

class JSONDocumentRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(JSONDocumentRefusal, RefusesWhatIsNotExactlyOneValue) {
  EXPECT_EQ(refusalOf(GetParam().text), GetParam().refusal);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JSONDocumentRefusal,
    ::testing::Values(
        RefusalCase{"empty", "", Refusal::notJSON}, RefusalCase{"onlySpace", " \n", Refusal::notJSON},
        RefusalCase{"trailingComma", "[1,]", Refusal::notJSON},
        RefusalCase{"trailingCommaInObject", R"({"a":1,})", Refusal::notJSON},
        RefusalCase{"twoValues", "[1] [2]", Refusal::notJSON}, RefusalCase{"truncatedLiteral", "nul", Refusal::notJSON},
        RefusalCase{"singleQuotes", "'a'", Refusal::notJSON}, RefusalCase{"notANumber", "[NaN]", Refusal::notJSON},
        RefusalCase{"leadingZero", "[01]", Refusal::notJSON}, RefusalCase{"bareFraction", "[.5]", Refusal::notJSON},
        RefusalCase{"emptyExponent", "[1e]", Refusal::notJSON}, RefusalCase{"comment", "/* c */ 1", Refusal::notJSON},
        RefusalCase{"keyNotText", "{1:2}", Refusal::notJSON},
        RefusalCase{"rawControlInText", "[\"a\tb\"]", Refusal::notJSON},
        RefusalCase{"unknownEscape", R"(["\x41"])", Refusal::notJSON},
        // Everything after the value counts, a NUL included.
        RefusalCase{"nulAfter", std::string("[]\0", 3), Refusal::notJSON},
        RefusalCase{"nulThenValue", std::string("{}\0{}", 5), Refusal::notJSON},
        RefusalCase{"nulBetween", std::string("[1,\0 2]", 7), Refusal::notJSON},
        RefusalCase{"nulInText", std::string("[\"a\0b\"]", 7), Refusal::notJSON},
        RefusalCase{"invalidByte", "[\"\xff\"]", Refusal::notUTF8},
        RefusalCase{"truncatedSequence", "[\"\xc3\x28\"]", Refusal::notUTF8},
        RefusalCase{"overlongSlash", "[\"\xc0\xaf\"]", Refusal::notUTF8},
        RefusalCase{"encodedSurrogate", "[\"\xed\xa0\x80\"]", Refusal::notUTF8},
        RefusalCase{"beyondUnicode", "[\"\xf4\x90\x80\x80\"]", Refusal::notUTF8},
        RefusalCase{"loneHighSurrogate", R"(["\ud800"])", Refusal::notUTF8},
        RefusalCase{"loneLowSurrogate", R"(["\udc00x"])", Refusal::notUTF8},
        RefusalCase{"keyTwice", R"({"a":1,"b":2,"a":3})", Refusal::repeatedKey},
        RefusalCase{"keyTwiceSpelledApart", R"({"a":1,"\u0061":1})", Refusal::repeatedKey},
        RefusalCase{"keyTwiceDeepInside", R"([{"x":{"b":1,"a":2,"b":1}}])", Refusal::repeatedKey},
        RefusalCase{"beyondAFloat", "[1e999]", Refusal::numberOutOfRange},
        RefusalCase{"beyondAFloatNegative", "[-1e400]", Refusal::numberOutOfRange},
        RefusalCase{"tooDeep", nested(513), Refusal::tooDeep}),
    VorellTest::CaseName());

TEST(JSONDocument, LimitsAreCheckedAsGiven) {
  const std::string text = R"(["abc"])";

  // The text is 7 bytes long. A limit of 7 accepts it and a limit of 6 refuses it, so the limit
  // itself is still allowed.
  EXPECT_EQ(refusalOf(text, {text.size()}), std::nullopt);
  EXPECT_EQ(refusalOf(text, {text.size() - 1}), Refusal::tooLarge);
  // The deepest nesting accepted by default; the refusal table has 513 as the first one refused.
  EXPECT_EQ(refusalOf(nested(512)), std::nullopt);
  // Three levels against a limit of two, with plenty of room in size, so only the depth can be the
  // reason.
  EXPECT_EQ(refusalOf(nested(3), {roomy, 2}), Refusal::tooDeep);
}

struct EncodingCase {
  const char* name;
  const char* text;
  const char* expected;
};

class JSONDocumentEncoding : public ::testing::TestWithParam<EncodingCase> {};

// A refused text shows up here as a mismatch with "(refused)".
TEST_P(JSONDocumentEncoding, WritesCompactSortedText) {
  EXPECT_EQ(encodedText(GetParam().text), GetParam().expected);
}

// Keys sort by their bytes, so "B" (0x42) comes before "a" (0x61). Only control characters below
// 0x20 must be escaped in JSON, so 0x7f is written raw. 18446744073709551615 is the largest
// unsigned 64-bit integer; one more no longer fits and is kept as its digits, as is a number too
// small or too precise for a double.
INSTANTIATE_TEST_SUITE_P(
    Texts, JSONDocumentEncoding,
    ::testing::Values(
        EncodingCase{"sortedAtEveryDepth", R"({ "b" : { "y":1, "x":2 }, "a" : [ {"d":1,"c":2} ] })",
                     R"({"a":[{"c":2,"d":1}],"b":{"x":2,"y":1}})"},
        EncodingCase{"upperCaseKeysSortFirst", R"({"b":1,"B":2,"a":3})", R"({"B":2,"a":3,"b":1})"},
        EncodingCase{"slashUnescaped", R"("a\/b")", R"("a/b")"},
        EncodingCase{"escapesWrittenOnce", R"("\u00e9\ud83d\ude00\"\\\b\f\n\r\t")",
                     "\"\xc3\xa9\xf0\x9f\x98\x80\\\"\\\\\\b\\f\\n\\r\\t\""},
        EncodingCase{"controlCharacters", R"("\u0000\u0001\u001f\u007f")", "\"\\u0000\\u0001\\u001f\x7f\""},
        EncodingCase{"largeIntegersExact", "[-9223372036854775808,18446744073709551615,576460752303423488]",
                     "[-9223372036854775808,18446744073709551615,576460752303423488]"},
        EncodingCase{"shortestFloats", "[0.1,1.0,1e2,-0.0,2.5e-8,1E+300,0.30000000000000004]",
                     "[0.1,1,100,-0,2.5e-08,1e+300,0.30000000000000004]"},
        // A float's shortest form would change these; they are kept as written.
        EncodingCase{"thirtyDigitInteger", "[123456789012345678901234567890]", "[123456789012345678901234567890]"},
        EncodingCase{"pastUnsigned", "[18446744073709551616,-9223372036854775809]",
                     "[18446744073709551616,-9223372036854775809]"},
        EncodingCase{"moreDigitsThanAFloat", "[0.1000000000000000055511151231257827]",
                     "[0.1000000000000000055511151231257827]"},
        EncodingCase{"belowAFloat", "[1e-400]", "[1e-400]"},
        EncodingCase{"byteOrderMarkSkipped", "\xef\xbb\xbf[]", "[]"},
        EncodingCase{"emptyContainers", R"({"a":{},"b":[[]]})", R"({"a":{},"b":[[]]})"}),
    VorellTest::CaseName());

TEST(JSONDocument, ReadsValuesAndMembers) {
  const auto read = JSONDocument::read(
      R"({"list":[true,null,-7,2.5,"t\u00e9xt",[1],{"k":1},123456789012345678901234567890],"n":1})", {roomy});
  ASSERT_TRUE(std::holds_alternative<JSONDocument>(read));
  const JSONView root = std::get<JSONDocument>(read).root();

  const std::optional<JSONView> list = root.member("list");
  ASSERT_TRUE(list);
  // Copied into a vector so the elements can be reached by index.
  std::vector<JSONView> elements(list->elements().begin(), list->elements().end());
  // Stops the test on a wrong count, as the indices below would run past the end.
  ASSERT_EQ(elements.size(), 8u);
  EXPECT_EQ(list->size(), 8u);
  EXPECT_EQ(root.size(), 2u);
  EXPECT_EQ(root.member("missing"), std::nullopt);
  // Asking an array for a member gives nothing rather than failing, just like a missing key.
  EXPECT_EQ(list->member("list"), std::nullopt);
  EXPECT_EQ(elements[0].boolean(), true);
  EXPECT_TRUE(elements[1].isNull());
  EXPECT_EQ(elements[2].number(), JSONNumber(std::int64_t{-7}));
  EXPECT_EQ(elements[3].number(), JSONNumber(2.5));
  EXPECT_EQ(elements[4].string(), "t\xc3\xa9xt");
  EXPECT_EQ(elements[5].size(), 1u);
  EXPECT_EQ(elements[6].member("k")->number(), JSONNumber(std::int64_t{1}));
  // Thirty digits fit no 64-bit integer, so the number keeps its text, yet it can still be
  // converted to the nearest double.
  EXPECT_TRUE(elements[7].isNumberKeptAsText());
  EXPECT_EQ(elements[7].number()->toDouble(), 1.2345678901234568e29);
  EXPECT_FALSE(elements[2].isNumberKeptAsText());
  // An accessor for another kind gives nullopt; nothing is converted between numbers and text.
  EXPECT_EQ(elements[2].string(), std::nullopt);
  EXPECT_EQ(elements[4].number(), std::nullopt);
  // A value that is not a container gives an empty range, so a loop over it simply does nothing.
  EXPECT_EQ(elements[0].elements().begin(), elements[0].elements().end());
  std::string keys;
  // Records each key with the size of its value: the list counts 8 and the plain number 0.
  for (const auto& [key, value] : root.members()) keys += std::string(key) + "=" + std::to_string(value.size()) + ";";
  EXPECT_EQ(keys, "list=8;n=0;");
}

}  // namespace JSONDocumentTesting
