/*
 * Checks how a diagnostic report becomes text and how the facts for it are worked out: crash
 * records, the host name and the system name. The inputs are literals and the expected results are
 * written out beside them, so no check reads the real system. The tables give a row its input, its
 * expected output and a name, and hand CaseName to gtest to name the tests. The report cases start
 * from one sample and change a copy of it, so an expected text can be followed back to that
 * sample.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Diagnostics/CrashList.h"
#include "VorellCore/Diagnostics/DiagnosticReport.h"
#include "VorellCore/Diagnostics/SystemFacts.h"

#include <gtest/gtest.h>

#include <functional>

using Vorell::CrashRecord;
using Vorell::crashRecordsFromList;
using Vorell::DiagnosticReport;
using Vorell::localHostNameFrom;
using Vorell::systemNameFromOsRelease;
using Vorell::systemVersionText;

namespace {

struct MaskCase {
  const char* name;
  const char* text;
  const char* home;
  const char* masked;
  // gtest finds this through the argument's type and prints the row's name in a failure, instead
  // of dumping the raw bytes of the struct.
  friend void PrintTo(const MaskCase& row, std::ostream* out) { *out << row.name; }
};

class MaskHomeTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskHomeTest, ReplacesEveryOccurrenceOfTheHomePath) {
  const auto& row = GetParam();

  EXPECT_EQ(DiagnosticReport::maskHome(row.text, row.home), row.masked);
}

// The match is on plain text, not on whole path parts: with home "/home/ann", "/home/anna/x" turns
// into "~a/x". A home of "/" or an empty one leaves the text alone, since replacing "/" would put
// a tilde at every separator. "/r" shows that two characters are already enough to be masked.
INSTANTIATE_TEST_SUITE_P(
    Cases, MaskHomeTest,
    ::testing::Values(MaskCase{"capturesFolder", "captures in /home/ann/Pictures/Vorell", "/home/ann",
                               "captures in ~/Pictures/Vorell"},
                      MaskCase{"everyOccurrence", "/home/ann/a -> /home/ann/b", "/home/ann", "~/a -> ~/b"},
                      MaskCase{"plainSubstringIgnoresWhatFollows", "/home/anna/x", "/home/ann", "~a/x"},
                      MaskCase{"adjacentOccurrences", "/home/ann/home/ann", "/home/ann", "~~"},
                      MaskCase{"wholeText", "/home/ann", "/home/ann", "~"},
                      MaskCase{"noOccurrence", "nothing here", "/home/ann", "nothing here"},
                      MaskCase{"emptyText", "", "/home/ann", ""},
                      MaskCase{"rootHomeChangesNothing", "/usr/share/x", "/", "/usr/share/x"},
                      MaskCase{"emptyHomeChangesNothing", "/usr/share/x", "", "/usr/share/x"},
                      MaskCase{"twoCharacterHomeIsMasked", "/r/x", "/r", "~/x"},
                      MaskCase{"nonAsciiHome", "saved in /home/zoë/Bilder", "/home/zoë", "saved in ~/Bilder"}),
    VorellTest::CaseName{});

}  // namespace

namespace {

// The home path stands once in a section's fact and once in a log line, so a rendering that masked
// just one of these places would fail. "Screens" has no facts and must still print its heading and
// the empty line after it.
DiagnosticReport sampleReport() {
  DiagnosticReport report;
  report.sections = {{"Vorell", {{"version", "2.1 (57)"}, {"log files", "/home/ann/.local/state/vorell"}}},
                     {"Screens", {}}};
  report.log = {"09:00:01 launch: started", "09:00:02 capture: saved /home/ann/Pictures/Vorell/a.png"};
  report.home = "/home/ann";
  return report;
}

struct ReportCase {
  const char* name;
  DiagnosticReport report;
  const char* text;
  friend void PrintTo(const ReportCase& row, std::ostream* out) { *out << row.name; }
};

// The report is taken by value, so the change works on a private copy and the row gets the changed
// copy back.
DiagnosticReport reportWith(DiagnosticReport report, const std::function<void(DiagnosticReport&)>& change) {
  change(report);
  return report;
}

class ReportTextTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportTextTest, RendersSectionsLogsAndMasksTheHomeFolder) {
  const auto& row = GetParam();

  // The first two arguments become "== ... ==" headings and the third is printed in place of an
  // empty log. The second heading appears just when there are earlier log lines.
  const std::string text = row.report.reportText("Log since Vorell was started",
                                                 "The end of the log of the run before this one", "(nothing yet)");

  EXPECT_EQ(text, row.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportTextTest,
    ::testing::Values(
        ReportCase{"homeInFactsAndLogLinesBecomesTilde", sampleReport(),
                   "== Vorell ==\nversion: 2.1 (57)\nlog files: ~/.local/state/vorell\n\n== Screens ==\n\n"
                   "== Log since Vorell was started ==\n09:00:01 launch: started\n"
                   "09:00:02 capture: saved ~/Pictures/Vorell/a.png"},
        ReportCase{"emptyLogSaysNothingYet", reportWith(sampleReport(), [](DiagnosticReport& r) { r.log.clear(); }),
                   "== Vorell ==\nversion: 2.1 (57)\nlog files: ~/.local/state/vorell\n\n== Screens ==\n\n"
                   "== Log since Vorell was started ==\n(nothing yet)"},
        ReportCase{"earlierLogAddsItsHeadingAfterAnEmptyLine",
                   reportWith(sampleReport(),
                              [](DiagnosticReport& r) {
                                // Without sections the text starts directly at the log heading,
                                // with no empty line before it.
                                r.sections.clear();
                                r.log = {"now"};
                                r.earlierLog = {"before /home/ann/x", "last"};
                              }),
                   "== Log since Vorell was started ==\nnow\n\n"
                   "== The end of the log of the run before this one ==\nbefore ~/x\nlast"},
        ReportCase{"rootHomeChangesNothing",
                   reportWith(sampleReport(),
                              [](DiagnosticReport& r) {
                                r.sections.clear();
                                // Masking goes by the report's own home, so "/home/ann" in the log
                                // line below stays readable here.
                                r.home = "/";
                                r.log = {"/usr/bin/vorell /home/ann"};
                              }),
                   "== Log since Vorell was started ==\n/usr/bin/vorell /home/ann"}),
    VorellTest::CaseName{});

// Passed in as the conversion from seconds to calendar time. Using UTC keeps the expected file
// names the same in every time zone, and gmtime_r fills the caller's struct instead of a shared
// static one.
std::tm crashListUtc(std::time_t seconds) {
  std::tm moment{};
  gmtime_r(&seconds, &moment);
  return moment;
}

// Times are microseconds since 1970: 1746267000500000 is 10:10:00.5, and 1746267072000000 is 72
// seconds after 10:10:00, so 10:11:12. The entry whose time is the text "soon" is skipped without
// spoiling the rest of the list.
TEST(CrashListTest, KeepsOnlyOurProgramsOldestFirstNamedByTheirMoment) {
  // 2025-05-03 10:11:12 UTC and neighbours, listed out of order, with another program's crash.
  const std::string list = R"([
    {"time":1746267072000000,"pid":40,"uid":1000,"gid":1000,"sig":11,"corefile":"present","exe":"/usr/bin/vorell","size":1},
    {"time":1746267000500000,"pid":30,"uid":1000,"gid":1000,"sig":6,"corefile":"missing","exe":"/opt/vorell/bin/vorell","size":1},
    {"time":1746267100000000,"pid":50,"uid":1000,"gid":1000,"sig":11,"corefile":"present","exe":"/usr/bin/vorellix","size":1},
    {"time":1746267072900000,"pid":41,"uid":1000,"gid":1000,"sig":11,"corefile":"present","exe":"/usr/bin/orbek","size":1},
    {"time":"soon","pid":42,"exe":"/usr/bin/vorell"}
  ])";

  // The program name must match as a whole: "vorellix" is dropped although it begins with
  // "vorell". Folders do not matter, so "/opt/vorell/bin/vorell" counts too.
  const auto records = crashRecordsFromList(list, {"vorell", "orbek"}, crashListUtc);

  ASSERT_EQ(records.size(), 3u);
  // A crash whose core file is "missing" is still listed. The half second is cut from the name but
  // stays in the record's time.
  EXPECT_EQ(records[0], (CrashRecord{"Vorell-2025-05-03-101000.crash", 30, 1746267000500000}));
  EXPECT_EQ(records[1], (CrashRecord{"Vorell-2025-05-03-101112.crash", 40, 1746267072000000}));
  // A second crash in the same second keeps a name of its own.
  EXPECT_EQ(records[2], (CrashRecord{"Vorell-2025-05-03-101112-41.crash", 41, 1746267072900000}));
}

TEST(CrashListTest, AnythingButAListReadsAsNoCrashes) {
  // The inputs run from no text and plain prose, through an object where a list is expected, to
  // lists whose entries are not objects or lack usable fields. Each must end in an empty result,
  // not an exception.
  for (const char* text : {"", "No coredumps found.", "{\"time\":1}", "[1, \"x\", null]", "[{\"exe\":1}]"}) {
    EXPECT_TRUE(crashRecordsFromList(text, {"vorell"}, crashListUtc).empty()) << text;
  }
}

struct HostNameCase {
  const char* name;
  // An absent name and an empty one are different inputs here, but both make the lookup move on to
  // the process name.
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

// The pretty name is used as it stands, with its space and apostrophe. The process name loses its
// ".local" ending, so "mac.local" gives "mac".
INSTANTIATE_TEST_SUITE_P(Cases, LocalHostNameTest,
                         ::testing::Values(HostNameCase{"pretty", "Ann's Laptop", "ann-laptop", "Ann's Laptop"},
                                           HostNameCase{"emptyPretty", "", "mac.local", "mac"},
                                           HostNameCase{"processOnly", std::nullopt, "box", "box"},
                                           HostNameCase{"neither", std::nullopt, std::nullopt, "-"}),
                         VorellTest::CaseName{});

TEST(SystemFactsTest, OsReleaseGivesThePrettyNameOrNameAndVersion) {
  EXPECT_EQ(systemNameFromOsRelease("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"),
            "Debian GNU/Linux 12 (bookworm)");
  // Without PRETTY_NAME the name and VERSION_ID are joined by a space; comment lines are passed
  // over and values need no quotes. An empty text falls back to "Linux".
  EXPECT_EQ(systemNameFromOsRelease("# comment\nNAME=Fedora\nVERSION_ID=40\n"), "Fedora 40");
  EXPECT_EQ(systemNameFromOsRelease("PRETTY_NAME=\"say \\\"hi\\\"\""), "say \"hi\"");
  EXPECT_EQ(systemNameFromOsRelease(""), "Linux");
  EXPECT_EQ(systemVersionText("Debian GNU/Linux 12 (bookworm)", "6.1.0-18-amd64"),
            "Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64");
}

}  // namespace
