/*
 * Checks the sentences that sum up an acceptance run: the verdict, the line for each judged thing,
 * and the description of the machine. The functions tested here take plain values or the text of
 * proc files, so the expected wording does not depend on the computer that runs the tests.
 */
#include "VorellCore/Developer/AcceptanceVerdict.h"
#include "VorellCore/Developer/JudgedThing.h"
#include "VorellCore/Developer/MachineFacts.h"
#include "tests/Support/CaseName.h"

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

struct VerdictCase {
  const char* name;
  std::vector<std::string> wrong;
  std::vector<std::string> unproven;
  const char* text;
  friend void PrintTo(const VerdictCase& row, std::ostream* out) { *out << row.name; }
};

class AcceptanceVerdictTest : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(AcceptanceVerdictTest, ReadsAsOneLine) {
  const AcceptanceVerdict verdict{GetParam().wrong, GetParam().unproven};

  EXPECT_EQ(verdict.text(), GetParam().text);
  // Passing is tied to the text: a run with nothing wrong but something unproven does not pass
  // either.
  EXPECT_EQ(verdict.passes(), std::string(GetParam().text) == "passed");
}

// Reasons are joined by semicolons. What is wrong leads, and unproven points follow with "also"
// only when there is a failure before them.
INSTANTIATE_TEST_SUITE_P(
    Cases, AcceptanceVerdictTest,
    ::testing::Values(VerdictCase{"empty", {}, {}, "passed"},
                      VerdictCase{"oneWrong", {"the strip stayed empty"}, {}, "failed: the strip stayed empty"},
                      VerdictCase{"twoUnproven", {}, {"no cut", "no undo"}, "not proven: no cut; no undo"},
                      VerdictCase{"both",
                                  {"a stall", "a lost frame"},
                                  {"no cut"},
                                  "failed: a stall; a lost frame; also not proven: no cut"}),
    VorellTest::CaseName{});

TEST(JudgedThingTest, LineEndsWithItsWrongCountOrSaysItIsOnlyReported) {
  // The second field, 3 here, does not show in the line. The wrong count is printed as given, not
  // worked out from the other two: below, 4 asked and -2 happened still says wrong 0.
  JudgedThing judged{"cut", 3, true, 12, 11, 1};
  JudgedThing reported{"scroll", 0, false, 4, -2, 0};

  EXPECT_EQ(judged.line(), "cut: asked 12, happened 11, wrong 1");
  EXPECT_EQ(reported.line(), "scroll: asked 4, happened -2, wrong 0 (reported only, the verdict does not go by it)");
}

// 17179869184 is 16 * 2^30, so one byte less falls to 15. Empty names are written as unknown,
// which keeps the commas in place.
TEST(MachineFactsTest, MemoryIsWholeGibibytesRoundedDown) {
  EXPECT_EQ(machineDescriptionText("ThinkPad X1", "Intel(R) Core(TM) i7", 17179869184ULL, "Debian GNU/Linux 12"),
            "ThinkPad X1, Intel(R) Core(TM) i7, 16 GB, Debian GNU/Linux 12");
  EXPECT_EQ(machineDescriptionText("", "", 17179869183ULL, "Linux"), "unknown, unknown, 15 GB, Linux");
}

TEST(MachineFactsTest, ReadsTheProcessorAndTheMemoryFromProcTexts) {
  const std::string cpuinfo =
      "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\n"
      "processor\t: 1\nmodel name\t: another\n";
  const std::string meminfo = "MemTotal:       16384000 kB\nMemFree:         1000 kB\n";

  // The first model name wins over that of later processors, and a text without one gives an empty
  // name.
  EXPECT_EQ(processorNameFromCpuinfo(cpuinfo), "Intel(R) Xeon(R) CPU @ 2.20GHz");
  EXPECT_EQ(processorNameFromCpuinfo("processor\t: 0\nHardware\t: BCM2835\n"), "");
  EXPECT_EQ(memoryBytesFromMeminfo(meminfo), 16384000ULL * 1024);
  EXPECT_EQ(memoryBytesFromMeminfo("MemTotal: lots\n"), 0U);
  // This number does not fit in 64 bits. It has to give 0, like a missing or unreadable one,
  // rather than a wrapped value.
  EXPECT_EQ(memoryBytesFromMeminfo("MemTotal: 99999999999999999999 kB\n"), 0U);
  EXPECT_EQ(memoryBytesFromMeminfo(""), 0U);
}

TEST(MachineFactsTest, LoadAveragesHaveOneDecimalEach) {
  // Rounded, not cut: 0.05 becomes 0.1, and 2 still gets its decimal.
  EXPECT_EQ(loadAverageTextFrom(std::array<double, 3>{1.234, 0.05, 2}), "1.2 0.1 2.0");
  EXPECT_EQ(loadAverageTextFrom(std::nullopt), "unknown");
}

}  // namespace
