/*
 * Checks that JSON numbers and values compare by numeric value, that encoded text reads back to
 * the same text, that copied containers part on change, and which values have no encoding. Number
 * comparisons run from a table of pairs. The other tests build a JSONValue from nested literals
 * and look at its equality, its encoded text or its kind. encoded() gives an optional, so a value
 * that cannot be written shows as nullopt.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Base/JSONDocument.h"
#include "VorellCore/Marks/JSONValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <variant>

using namespace Vorell;

namespace {

// The operands are written with explicit types because a row is about the form of a number as well
// as its value.
struct EqualityCase {
  const char* name;
  JSONNumber left;
  JSONNumber right;
  bool equal;
};

class JSONNumberEqualityTest : public ::testing::TestWithParam<EqualityCase> {};

// Both orders are checked, since comparing mixed forms can take a different path for each.
TEST_P(JSONNumberEqualityTest, ComparesByValue) {
  EXPECT_EQ(GetParam().left == GetParam().right, GetParam().equal);
  EXPECT_EQ(GetParam().right == GetParam().left, GetParam().equal);
}

// From 2^53 = 9007199254740992 on, doubles are 2 apart, so the literal 9007199254740993.0 becomes
// 9007199254740992.0 and differs from the integer ending in 3. Likewise 1.8446744073709552e19 is
// 2^64, one more than the largest unsigned value. A comparison that first turned the integer into
// a double would call both pairs equal.
INSTANTIATE_TEST_SUITE_P(
    Values, JSONNumberEqualityTest,
    ::testing::Values(
        EqualityCase{"integerAndWholeFloat", std::int64_t{1}, 1.0, true},
        EqualityCase{"negativeZeroAndZero", -0.0, std::int64_t{0}, true},
        EqualityCase{"largeIntegersDifferByOne", std::int64_t{9007199254740993}, std::int64_t{9007199254740992}, false},
        EqualityCase{"largeIntegerAndItsFloat", std::int64_t{9007199254740992}, 9007199254740992.0, true},
        EqualityCase{"largeIntegerAndRoundedFloat", std::int64_t{9007199254740993}, 9007199254740993.0, false},
        EqualityCase{"unsignedAndFloat", std::uint64_t{18446744073709551615u}, 1.8446744073709552e19, false},
        EqualityCase{"unsignedItself", std::uint64_t{18446744073709551615u}, std::uint64_t{18446744073709551615u},
                     true}),
    VorellTest::CaseName());

TEST(JSONValue, EqualsByValueWhateverTheKeyOrder) {
  EXPECT_EQ(JSONValue(JSONValue::Object{{"a", 1}, {"b", JSONValue::Array{1, 2}}}),
            JSONValue(JSONValue::Object{{"b", JSONValue::Array{1, 2.0}}, {"a", 1.0}}));
  // Order counts in an array, unlike in an object.
  EXPECT_NE(JSONValue(JSONValue::Array{1, 2}), JSONValue(JSONValue::Array{2, 1}));
  EXPECT_NE(JSONValue(true), JSONValue(1));
  EXPECT_NE(JSONValue(), JSONValue(0));
}

// What the program writes reads back as the same text: both sides escape and write numbers alike.
TEST(JSONValue, WritesWhatADocumentReadsBackUnchanged) {
  // The lowest 64-bit integer is written as a subtraction because 9223372036854775808 does not fit
  // a signed 64-bit literal. 5e-324 is the smallest positive double, and -0.0 must keep its sign.
  const JSONValue value =
      JSONValue::Object{{"text", "a/b \"c\" \\ \x01\x1f\x7f \t\n\xc3\xa9\xf0\x9f\x98\x80"},
                        {"numbers", JSONValue::Array{0.1, -0.0, 1e300, 5e-324, std::int64_t{-9223372036854775807 - 1},
                                                     JSONNumber(std::uint64_t{18446744073709551615u}), 1.0 / 3}},
                        {"B", JSONValue::Object{}},
                        {"a", JSONValue::Array{true, false, JSONValue()}}};

  const std::optional<std::string> text = value.encoded();

  ASSERT_TRUE(text);
  const auto read = JSONDocument::read(*text, {text->size()});
  ASSERT_TRUE(std::holds_alternative<JSONDocument>(read));
  EXPECT_EQ(std::get<JSONDocument>(read).root().encoded(), *text);
}

TEST(JSONValue, CopiesShareContainersUntilOneChanges) {
  const JSONValue original =
      JSONValue::Array{JSONValue::Object{{"a", JSONValue::Array{1, 2, 3}}}, JSONValue::Array{4, 5}};

  JSONValue copy = original;
  // Equal pointers mean one container serves both values, at the outer array and at the object
  // inside it. as_const picks the const accessor on the copy, and the check has to come before the
  // pushes below.
  const bool sharedBeforeChange = std::as_const(copy).array() == original.array() &&
                                  (*std::as_const(copy).array())[0].object() == (*original.array())[0].object();
  // The changes go in at two depths: 6 on the outer array, 7 on the nested [4,5]. Neither may
  // reach the original.
  copy.array()->push_back(6);
  (*copy.array())[1].array()->push_back(7);

  EXPECT_TRUE(sharedBeforeChange);
  EXPECT_EQ(original.encoded(), R"([{"a":[1,2,3]},[4,5]])");
  EXPECT_EQ(copy.encoded(), R"([{"a":[1,2,3]},[4,5,7],6])");
  EXPECT_NE(copy, original);
  EXPECT_EQ(JSONValue(original), original);
}

// JSON has no form for NaN or infinity, so one such element leaves the whole container without
// text.
TEST(JSONValue, NonFiniteNumbersCannotBeWritten) {
  EXPECT_EQ(JSONValue(JSONValue::Array{1, NAN}).encoded(), std::nullopt);
  EXPECT_EQ(JSONValue(JSONValue::Object{{"a", INFINITY}}).encoded(), std::nullopt);
}

TEST(JSONValue, KindsInOrder) {
  EXPECT_EQ(JSONValue(true).kind(), JSONValue::Kind::boolean);
  EXPECT_EQ(JSONValue(1.5).kind(), JSONValue::Kind::number);
  // A string literal converts to bool by a built-in conversion, so this also guards against it
  // being taken for a boolean.
  EXPECT_EQ(JSONValue("x").kind(), JSONValue::Kind::string);
  EXPECT_EQ(JSONValue(JSONValue::Array{}).kind(), JSONValue::Kind::array);
  EXPECT_EQ(JSONValue(JSONValue::Object{}).kind(), JSONValue::Kind::object);
  EXPECT_EQ(JSONValue().kind(), JSONValue::Kind::null);
}

}  // namespace
