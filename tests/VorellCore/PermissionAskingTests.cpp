/*
 * Checks the rule that decides whether to ask for a permission, as a plain function of three
 * flags. One parameterised test runs the whole truth table.
 */
#include "VorellCore/Permissions/PermissionAsking.h"

#include "tests/Support/CaseName.h"

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

struct RuleCase {
  const char* name;
  bool wanted;
  bool trusted;
  bool alreadyAsked;
  bool asks;
  // GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its
  // raw bytes.
  friend void PrintTo(const RuleCase& row, std::ostream* out) { *out << row.name; }
};

class PermissionAskingTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(PermissionAskingTest, AsksOnlyWhenWantedUntrustedAndNeverAsked) {
  const auto& row = GetParam();

  EXPECT_EQ(PermissionAsking::rule(row.wanted, row.trusted, row.alreadyAsked), row.asks);
}

// Three flags give 2 × 2 × 2 = 8 rows, all listed. Only wantedOnly asks; changing any one of its
// flags turns the answer to false.
INSTANTIATE_TEST_SUITE_P(Table, PermissionAskingTest,
                         ::testing::Values(RuleCase{"wantedOnly", true, false, false, true},
                                           RuleCase{"wantedTrusted", true, true, false, false},
                                           RuleCase{"wantedAsked", true, false, true, false},
                                           RuleCase{"wantedTrustedAsked", true, true, true, false},
                                           RuleCase{"nothing", false, false, false, false},
                                           RuleCase{"trustedOnly", false, true, false, false},
                                           RuleCase{"askedOnly", false, false, true, false},
                                           RuleCase{"notWanted", false, true, true, false}),
                         VorellTest::CaseName());

}  // namespace
