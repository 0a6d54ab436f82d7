#include "tests/Support/CaseName.h"
#include "VorellCore/Marks/JSONValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>

using namespace Vorell;

namespace {

struct EqualityCase {
  const char* name;
  const char* left;
  const char* right;
  bool equal;
};

class JSONEqualityTest : public ::testing::TestWithParam<EqualityCase> {};

TEST_P(JSONEqualityTest, ComparesByValue) {
  const auto left = JSONValue::parse(GetParam().left);
  const auto right = JSONValue::parse(GetParam().right);

  ASSERT_TRUE(left && right);
  EXPECT_EQ(*left == *right, GetParam().equal);
  EXPECT_EQ(*right == *left, GetParam().equal);
}

INSTANTIATE_TEST_SUITE_P(
    Values, JSONEqualityTest,
    ::testing::Values(EqualityCase{"integerAndWholeFloat", "1", "1.0", true},
                      EqualityCase{"integerAndExponent", "100", "1e2", true},
                      EqualityCase{"negativeZeroAndZero", "-0.0", "0", true},
                      EqualityCase{"largeIntegersDifferByOne", "9007199254740993", "9007199254740992", false},
                      EqualityCase{"largeIntegerAndItsFloat", "9007199254740992", "9007199254740992.0", true},
                      EqualityCase{"largeIntegerAndRoundedFloat", "9007199254740993", "9007199254740993.0", false},
                      EqualityCase{"unsignedAndFloat", "18446744073709551615", "1.8446744073709552e19", false},
                      EqualityCase{"unsignedItself", "18446744073709551615", "18446744073709551615", true},
                      EqualityCase{"booleanIsNotNumber", "true", "1", false},
                      EqualityCase{"nullIsNotZero", "null", "0", false},
                      EqualityCase{"keyOrderDoesNotMatter", R"({"a":1,"b":[1,2]})", R"({"b":[1,2],"a":1})", true},
                      EqualityCase{"extraKey", R"({"a":1})", R"({"a":1,"b":null})", false},
                      EqualityCase{"arrayOrderMatters", "[1,2]", "[2,1]", false},
                      EqualityCase{"escapedAndPlainText", R"("a\/b\u00e9")", "\"a/b\xc3\xa9\"", true}),
    VorellTest::CaseName());

struct EncodingCase {
  const char* name;
  const char* input;
  const char* expected;
};

class JSONEncodingTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(JSONEncodingTest, WritesCompactSortedText) {
  const auto value = JSONValue::parse(GetParam().input);

  ASSERT_TRUE(value);
  EXPECT_EQ(value->encoded(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, JSONEncodingTest,
    ::testing::Values(EncodingCase{"sortedAtEveryDepth", R"({ "b" : { "y":1, "x":2 }, "a" : [ {"d":1,"c":2} ] })",
                                   R"({"a":[{"c":2,"d":1}],"b":{"x":2,"y":1}})"},
                      EncodingCase{"slashUnescaped", R"("a\/b")", R"("a/b")"},
                      EncodingCase{"controlCharacters", R"("\u0001\t\u001f\u007f")", "\"\\u0001\\t\\u001f\x7f\""},
                      EncodingCase{"largeIntegersExact", "[-9223372036854775808,18446744073709551615]",
                                   "[-9223372036854775808,18446744073709551615]"},
                      EncodingCase{"beyondUnsignedIsAFloat", "18446744073709551617", "18446744073709551616"},
                      EncodingCase{"shortestFloats", "[0.1,1.0,1e2,-0.0,2.5e-8]", "[0.1,1,100,-0,2.5e-08]"},
                      EncodingCase{"upperCaseKeysSortFirst", R"({"b":1,"B":2,"a":3})", R"({"B":2,"a":3,"b":1})"},
                      EncodingCase{"repeatedKeyKeepsLast", R"({"a":1,"a":2})", R"({"a":2})"},
                      EncodingCase{"byteOrderMarkSkipped", "\xef\xbb\xbf[]", "[]"}),
    VorellTest::CaseName());

TEST(JSONValue, RefusesWhatIsNotOneValue) {
  for (const char* text : {"", "[1,]", "{\"a\":1,}", "[1] [2]", "nul", "'a'", "[NaN]", "1e999", "\"\xc3\x28\"",
                           "\"\\ud800\"", "/* c */ 1"}) {
    EXPECT_EQ(JSONValue::parse(text), std::nullopt) << text;
  }
}

TEST(JSONValue, RefusesTextWithANul) {
  for (const std::string& text :
       {std::string("[]\0", 3), std::string("{}\0{}", 5), std::string("[1,\0 2]", 7), std::string("\"a\0b\"", 5)}) {
    EXPECT_EQ(JSONValue::parse(text), std::nullopt) << text.size();
  }
}

TEST(JSONValue, CopiesShareContainersUntilOneChanges) {
  const JSONValue original = *JSONValue::parse(R"([{"a":[1,2,3]},[4,5]])");

  JSONValue copy = original;
  const bool sharedBeforeChange = std::as_const(copy).array() == original.array() &&
                                  (*std::as_const(copy).array())[0].object() == (*original.array())[0].object();
  copy.array()->push_back(6);
  (*copy.array())[1].array()->push_back(7);

  EXPECT_TRUE(sharedBeforeChange);
  EXPECT_EQ(original.encoded(), R"([{"a":[1,2,3]},[4,5]])");
  EXPECT_EQ(copy.encoded(), R"([{"a":[1,2,3]},[4,5,7],6])");
  EXPECT_NE(copy, original);
  EXPECT_EQ(JSONValue(original), original);
}

TEST(JSONValue, NestingIsBounded) {
  const std::string deepest = std::string(JSONValue::deepestNesting, '[') + std::string(JSONValue::deepestNesting, ']');
  const std::string deeper = "[" + deepest + "]";

  EXPECT_TRUE(JSONValue::parse(deepest));
  EXPECT_EQ(JSONValue::parse(deeper), std::nullopt);
}

TEST(JSONValue, NonFiniteNumbersCannotBeWritten) {
  EXPECT_EQ(JSONValue(JSONValue::Array{1, NAN}).encoded(), std::nullopt);
  EXPECT_EQ(JSONValue(JSONValue::Object{{"a", INFINITY}}).encoded(), std::nullopt);
}

TEST(JSONValue, KindsInOrder) {
  EXPECT_EQ(JSONValue(true).kind(), JSONValue::Kind::boolean);
  EXPECT_EQ(JSONValue(1.5).kind(), JSONValue::Kind::number);
  EXPECT_EQ(JSONValue("x").kind(), JSONValue::Kind::string);
  EXPECT_EQ(JSONValue(JSONValue::Array{}).kind(), JSONValue::Kind::array);
  EXPECT_EQ(JSONValue(JSONValue::Object{}).kind(), JSONValue::Kind::object);
  EXPECT_EQ(JSONValue().kind(), JSONValue::Kind::null);
}

}  // namespace
