#include "tests/Support/CaseName.h"
#include "VorellCore/Diagnostics/DiagnosticReport.h"

#include <gtest/gtest.h>

#include <functional>

using Vorell::DiagnosticReport;

namespace {

struct MaskCase {
  const char* name;
  const char* text;
  const char* home;
  const char* masked;
  friend void PrintTo(const MaskCase& row, std::ostream* out) { *out << row.name; }
};

class MaskHomeTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskHomeTest, ReplacesEveryOccurrenceOfTheHomePath) {
  const auto& row = GetParam();

  EXPECT_EQ(DiagnosticReport::maskHome(row.text, row.home), row.masked);
}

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

DiagnosticReport with(DiagnosticReport report, const std::function<void(DiagnosticReport&)>& change) {
  change(report);
  return report;
}

class ReportTextTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportTextTest, RendersSectionsLogsAndMasksTheHomeFolder) {
  const auto& row = GetParam();

  const std::string text =
      row.report.reportText("Log since Vorell was started", "The end of the log of the run before this one",
                            "(nothing yet)");

  EXPECT_EQ(text, row.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportTextTest,
    ::testing::Values(
        ReportCase{"homeInFactsAndLogLinesBecomesTilde", sampleReport(),
                   "== Vorell ==\nversion: 2.1 (57)\nlog files: ~/.local/state/vorell\n\n== Screens ==\n\n"
                   "== Log since Vorell was started ==\n09:00:01 launch: started\n"
                   "09:00:02 capture: saved ~/Pictures/Vorell/a.png"},
        ReportCase{"emptyLogSaysNothingYet", with(sampleReport(), [](DiagnosticReport& r) { r.log.clear(); }),
                   "== Vorell ==\nversion: 2.1 (57)\nlog files: ~/.local/state/vorell\n\n== Screens ==\n\n"
                   "== Log since Vorell was started ==\n(nothing yet)"},
        ReportCase{"earlierLogAddsItsHeadingAfterAnEmptyLine",
                   with(sampleReport(),
                        [](DiagnosticReport& r) {
                          r.sections.clear();
                          r.log = {"now"};
                          r.earlierLog = {"before /home/ann/x", "last"};
                        }),
                   "== Log since Vorell was started ==\nnow\n\n"
                   "== The end of the log of the run before this one ==\nbefore ~/x\nlast"},
        ReportCase{"rootHomeChangesNothing",
                   with(sampleReport(),
                        [](DiagnosticReport& r) {
                          r.sections.clear();
                          r.home = "/";
                          r.log = {"/usr/bin/vorell /home/ann"};
                        }),
                   "== Log since Vorell was started ==\n/usr/bin/vorell /home/ann"}),
    VorellTest::CaseName{});

}  // namespace
