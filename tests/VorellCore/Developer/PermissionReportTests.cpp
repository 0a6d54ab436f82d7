/*
 * Checks the text of a permission report and the shortening of home folders in its paths. One set
 * of facts serves as the base, and the refusal test changes a few of them to show that the report
 * keeps its nine lines, so a reader can rely on a line's position.
 */
#include "VorellCore/Developer/PermissionReport.h"
#include "tests/Support/CaseName.h"

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

// The facts about the system's question and its helper are not set here, so the two lines that
// print false for them show the defaults.
PermissionFacts answeredFacts() {
  PermissionFacts facts;
  facts.identifier = "app.vorell.Vorell";
  facts.programPath = "/home/ann/src/vorell/build/vorell";
  facts.userHome = "/home/ann";
  facts.allowedBeforeAsking = true;
  facts.askingReturned = true;
  // Displays, windows, then the refusal text. Without a refusal the two counts are printed; with
  // one, its text replaces them.
  facts.screenContent = {2, 7, std::nullopt};
  facts.allowedAfterAsking = true;
  facts.frontProgram = "xterm";
  facts.accessibility = true;
  return facts;
}

TEST(PermissionReportTest, NineLinesInTheOrderTheCheckLooked) {
  EXPECT_EQ(
      permissionReportLines(answeredFacts()),
      (std::vector<std::string>{
          "identifier app.vorell.Vorell, at ~/src/vorell/build/vorell", "allowed before asking: true",
          "asking returned: true", "the X server answered: 2 display(s), 7 window(s)", "allowed after asking: true",
          "the system's question is on screen: false", "its helper is running: false; asked to come forward: false",
          "in front now: xterm", "accessibility: true"}));
}

TEST(PermissionReportTest, ARefusalAndMissingFactsKeepTheirLines) {
  PermissionFacts facts = answeredFacts();
  facts.identifier.clear();
  facts.screenContent = {0, 0, "xcb 1 the connection failed"};
  facts.frontProgram.reset();
  facts.helperCameForward = true;

  const auto lines = permissionReportLines(facts);

  // An assertion that stops the test, because the lines below are reached by index.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "identifier none, at ~/src/vorell/build/vorell");
  EXPECT_EQ(lines[3], "the X server refused: xcb 1 the connection failed");
  EXPECT_EQ(lines[6], "its helper is running: false; asked to come forward: false");
  EXPECT_EQ(lines[7], "in front now: nothing");
}

struct HomeCase {
  const char* name;
  const char* path;
  const char* home;
  const char* written;
  // GoogleTest calls this to print a parameter, so a failure shows the row's name instead of its
  // raw bytes.
  friend void PrintTo(const HomeCase& row, std::ostream* out) { *out << row.name; }
};

class HomeRelativePathTest : public ::testing::TestWithParam<HomeCase> {};

TEST_P(HomeRelativePathTest, WritesEveryOccurrenceOfTheHomeAsATilde) {
  EXPECT_EQ(homeRelativePath(GetParam().path, GetParam().home), GetParam().written);
}

// A home of "/" or of nothing must leave the path alone; replacing "/" would turn each separator
// into a tilde. In the row named twice the second match sits in mid-path, which gives ~/x~/vorell.
INSTANTIATE_TEST_SUITE_P(Cases, HomeRelativePathTest,
                         ::testing::Values(HomeCase{"underHome", "/home/ann/bin/vorell", "/home/ann", "~/bin/vorell"},
                                           HomeCase{"elsewhere", "/usr/bin/vorell", "/home/ann", "/usr/bin/vorell"},
                                           HomeCase{"twice", "/home/ann/x/home/ann/vorell", "/home/ann", "~/x~/vorell"},
                                           HomeCase{"rootHome", "/usr/bin/vorell", "/", "/usr/bin/vorell"},
                                           HomeCase{"noHome", "/usr/bin/vorell", "", "/usr/bin/vorell"}),
                         VorellTest::CaseName{});

}  // namespace
