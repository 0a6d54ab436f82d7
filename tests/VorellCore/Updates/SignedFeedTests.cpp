#include "tests/Support/CaseName.h"
#include "VorellCore/Updates/SignedFeed.h"

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

struct NewerCase {
  const char* name;
  const char* version;
  const char* build;
  bool newer;
  friend void PrintTo(const NewerCase& row, std::ostream* out) { *out << row.name; }
};

class SignedFeedNewerTest : public ::testing::TestWithParam<NewerCase> {};

// Against a running 2.9 (300).
TEST_P(SignedFeedNewerTest, ComparesVersionsByNumberThenTheBuild) {
  EXPECT_EQ(SignedFeed::isNewer(QString::fromLatin1(GetParam().version), QString::fromLatin1(GetParam().build),
                                QStringLiteral("2.9"), QStringLiteral("300")),
            GetParam().newer);
}

INSTANTIATE_TEST_SUITE_P(Releases, SignedFeedNewerTest,
                         ::testing::Values(NewerCase{"higherMinor", "2.10", "1", true},
                                           NewerCase{"sameVersionLaterBuild", "2.9", "301", true},
                                           NewerCase{"sameVersionAndBuild", "2.9", "300", false},
                                           NewerCase{"trailingZeroSameBuild", "2.9.0", "300", false},
                                           NewerCase{"olderVersionLaterBuild", "2.8", "999", false},
                                           NewerCase{"sameVersionUnreadableBuild", "2.9", "beta", false},
                                           NewerCase{"nextMajor", "3", "1", true}),
                         VorellTest::CaseName{});

}  // namespace
