/*
 * Checks how crash records are picked out of a JSON list of core dumps, and how host and system
 * names are formed. The functions under test receive their text, names and time conversion as
 * arguments, so the cases do not depend on the machine's own crashes, time zone or host name.
 */
#include "VorellCore/Diagnostics/CrashList.h"
#include "VorellCore/Diagnostics/SystemFacts.h"

#include <gtest/gtest.h>

#include "tests/Support/CaseName.h"

using namespace Vorell;

namespace {

// Given to crashRecordsFromList as its time conversion, which fixes the expected file names
// whatever zone the tests run in.
std::tm utc(std::time_t seconds) {
  std::tm moment{};
  gmtime_r(&seconds, &moment);
  return moment;
}

TEST(CrashListTest, KeepsOnlyOurProgramsOldestFirstNamedByTheirMoment) {
  // 2025-05-03 10:11:12 UTC and neighbours, listed out of order, with another program's crash.
  const std::string list = R"([
    {"time":1746267072000000,"pid":40,"uid":1000,"gid":1000,"sig":11,"corefile":"present","exe":"/usr/bin/vorell","size":1},
    {"time":1746267000500000,"pid":30,"uid":1000,"gid":1000,"sig":6,"corefile":"missing","exe":"/opt/vorell/bin/vorell","size":1},
    {"time":1746267100000000,"pid":50,"uid":1000,"gid":1000,"sig":11,"corefile":"present","exe":"/usr/bin/vorellix","size":1},
    {"time":1746267072900000,"pid":41,"uid":1000,"gid":1000,"sig":11,"corefile":"present","exe":"/usr/bin/orbek","size":1},
    {"time":"soon","pid":42,"exe":"/usr/bin/vorell"}
  ])";

  // Programs match by whole file name, so vorellix is left out although it begins with vorell.
  // Times are microseconds: 1746267000500000 drops to second 1746267000, which is 10:10:00 and
  // gives 101000 in the name. The entry whose time is text is skipped without spoiling the rest.
  const auto records = crashRecordsFromList(list, {"vorell", "orbek"}, utc);

  // An assertion, since the lines below index the records.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], (CrashRecord{"Vorell-2025-05-03-101000.crash", 30, 1746267000500000}));
  EXPECT_EQ(records[1], (CrashRecord{"Vorell-2025-05-03-101112.crash", 40, 1746267072000000}));
  // A second crash in the same second keeps a name of its own.
  EXPECT_EQ(records[2], (CrashRecord{"Vorell-2025-05-03-101112-41.crash", 41, 1746267072900000}));
}

// The last two texts are valid lists whose entries are unusable, so bad entries must be passed
// over one by one.
TEST(CrashListTest, AnythingButAListReadsAsNoCrashes) {
  for (const char* text : {"", "No coredumps found.", "{\"time\":1}", "[1, \"x\", null]", "[{\"exe\":1}]"}) {
    EXPECT_TRUE(crashRecordsFromList(text, {"vorell"}, utc).empty()) << text;
  }
}

struct HostNameCase {
  const char* name;
  std::optional<std::string> pretty;
  std::optional<std::string> process;
  const char* expected;
  friend void PrintTo(const HostNameCase& row, std::ostream* out) { *out << row.name; }
};

class LocalHostNameTest : public ::testing::TestWithParam<HostNameCase> {};

TEST_P(LocalHostNameTest, TakesThePrettyNameThenTheProcessNameThenADash) {
  const auto& row = GetParam();

  EXPECT_EQ(localHostNameFrom(row.pretty, row.process), row.expected);
}

// An empty pretty name counts as absent, and the process name loses its ".local" ending:
// "mac.local" gives "mac".
INSTANTIATE_TEST_SUITE_P(Cases, LocalHostNameTest,
                         ::testing::Values(HostNameCase{"pretty", "Ann's Laptop", "ann-laptop", "Ann's Laptop"},
                                           HostNameCase{"emptyPretty", "", "mac.local", "mac"},
                                           HostNameCase{"processOnly", std::nullopt, "box", "box"},
                                           HostNameCase{"neither", std::nullopt, std::nullopt, "-"}),
                         VorellTest::CaseName{});

// NAME and VERSION_ID are joined only when PRETTY_NAME is absent; quotes and backslash escapes are
// undone.
TEST(SystemFactsTest, OsReleaseGivesThePrettyNameOrNameAndVersion) {
  EXPECT_EQ(systemNameFromOsRelease("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"),
            "Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(systemNameFromOsRelease("# comment\nNAME=Fedora\nVERSION_ID=40\n"), "Fedora 40");
  EXPECT_EQ(systemNameFromOsRelease("PRETTY_NAME=\"say \\\"hi\\\"\""), "say \"hi\"");
  EXPECT_EQ(systemNameFromOsRelease(""), "Linux");
  EXPECT_EQ(systemVersionText("Debian GNU/Linux 12 (bookworm)", "6.1.0-18-amd64"),
            "Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64");
}

}  // namespace
