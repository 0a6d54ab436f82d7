#include "CaseName.h"
#include "Commands/CommandFacts.h"
#include "Commands/CommandRefusal.h"

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

struct FactsCase {
  const char* name;
  Command command;
  int raw;
  const char* symbol;  friend void PrintTo(const FactsCase& row, std::ostream* out) { *out << row.name; }
};

class CommandFactsTest : public ::testing::TestWithParam<FactsCase> {};

TEST_P(CommandFactsTest, RawValueCaseNameAndSymbol) {
  const FactsCase& row = GetParam();

  EXPECT_EQ(commandRawValue(row.command), row.raw);
  EXPECT_EQ(commandFromRaw(row.raw), row.command);
  EXPECT_EQ(caseName(row.command), row.name);
  EXPECT_EQ(commandSymbolName(row.command), row.symbol);
  EXPECT_EQ(allCommands[static_cast<size_t>(row.raw)], row.command);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandFactsTest,
                         ::testing::Values(FactsCase{"capture", Command::capture, 0, "vorell.capture"},
                                           FactsCase{"markUp", Command::markUp, 1, "vorell.markup"},
                                           FactsCase{"delayed", Command::delayed, 2, "vorell.delay"},
                                           FactsCase{"grabText", Command::grabText, 3, "vorell.text"},
                                           FactsCase{"video", Command::video, 4, "vorell.record"},
                                           FactsCase{"editor", Command::editor, 5, "vorell.editor"},
                                           FactsCase{"library", Command::library, 6, "vorell.library"},
                                           FactsCase{"folder", Command::folder, 7, "vorell.folder"},
                                           FactsCase{"bar", Command::bar, 8, "vorell.bar"},
                                           FactsCase{"settings", Command::settings, 9, "vorell.settings"}),
                         VorellTest::CaseName{});

TEST(CommandFactsTest, OnlyZeroToNineMakeACommand) {
  for (long long raw : {-1LL, 10LL, 11LL, 1LL << 40, -(1LL << 40)}) {
    EXPECT_FALSE(commandFromRaw(raw).has_value()) << raw;
  }
}

TEST(CommandFactsTest, TheBarShowsEightCommandsWithoutFolderAndBar) {
  EXPECT_EQ(std::vector<Command>(barCommands.begin(), barCommands.end()),
            (std::vector<Command>{Command::capture, Command::markUp, Command::delayed, Command::grabText,
                                  Command::video, Command::editor, Command::library, Command::settings}));
}

struct RefusalCase {
  const char* name;
  CommandState state;
  CommandRefusal capture;
  CommandRefusal record;  friend void PrintTo(const RefusalCase& row, std::ostream* out) { *out << row.name; }
};

class CommandRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CommandRefusalTest, CapturesAndRecordingWaitForWhatIsUnderWay) {
  EXPECT_EQ(captureRefusal(GetParam().state), GetParam().capture);
  EXPECT_EQ(recordRefusal(GetParam().state), GetParam().record);
}

using R = CommandRefusal;
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandRefusalTest,
    ::testing::Values(RefusalCase{"idle", {}, R::none, R::none},
                      RefusalCase{"quit", {true, false, false, false}, R::quitUnderWay, R::quitUnderWay},
                      RefusalCase{"recording", {false, true, false, false}, R::recordingHeld, R::none},
                      RefusalCase{"choosingRecordedArea", {false, false, true, false}, R::recordingChoosesArea,
                                  R::none},
                      RefusalCase{"captureBusy", {false, false, false, true}, R::none, R::captureBusy},
                      RefusalCase{"quitBeforeAll", {true, true, true, true}, R::quitUnderWay, R::quitUnderWay},
                      RefusalCase{"recordingBeforeChoosing", {false, true, true, false}, R::recordingHeld, R::none},
                      RefusalCase{"recordingAndCapture", {false, true, false, true}, R::recordingHeld,
                                  R::captureBusy}),
    VorellTest::CaseName{});

}  // namespace
