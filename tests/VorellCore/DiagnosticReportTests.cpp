#include "tests/Support/CaseName.h"
#include "VorellCore/Diagnostics/DiagnosticReport.h"

#include <gtest/gtest.h>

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
