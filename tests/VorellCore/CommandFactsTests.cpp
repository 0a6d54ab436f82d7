/*
 * Checks the fixed facts about commands and the rules for refusing one. A table gives each command
 * its number, symbol, captions, tips and shortcut; one test reads the parts that do not depend on
 * language, another reads the texts under two language overrides. Further tests cover invalid
 * numbers, the bar's selection and the list of button captions. The last table feeds combinations
 * of ongoing work to the capture and record checks. A language override lasts for its scope, so
 * texts are fetched inside it and compared afterwards.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Commands/CommandFacts.h"
#include "VorellCore/Commands/CommandRefusal.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

struct FactsCase {
  // Not free text: the test compares it with caseName(command), so it has to match the command's
  // own name.
  const char* name;
  Command command;
  // Also the command's position in allCommands, so a new or moved command must keep number and
  // position in step.
  int raw;
  const char* symbol;
  const char* label;
  const char* labelChinese;
  const char* tip;
  const char* tipChinese;
  // Empty for commands without a shortcut action: the editor, the library, the folder and the
  // settings.
  std::optional<ShortcutAction> shortcut;
  friend void PrintTo(const FactsCase& row, std::ostream* out) { *out << row.name; }
};

class CommandFactsTest : public ::testing::TestWithParam<FactsCase> {};

TEST_P(CommandFactsTest, RawValueCaseNameAndSymbol) {
  const FactsCase& row = GetParam();

  EXPECT_EQ(commandRawValue(row.command), row.raw);
  // Together with the line above this checks the round trip from command to number and back.
  EXPECT_EQ(commandFromRaw(row.raw), row.command);
  EXPECT_EQ(caseName(row.command), row.name);
  EXPECT_EQ(commandSymbolName(row.command), row.symbol);
  // Ties the array's order to the numbers: entry 3 must be grabText, whose raw value is 3.
  EXPECT_EQ(allCommands[static_cast<size_t>(row.raw)], row.command);
  EXPECT_EQ(commandShortcut(row.command), row.shortcut);
}

TEST_P(CommandFactsTest, CaptionAndExplanationFollowTheLanguageOfTheMoment) {
  const FactsCase& row = GetParam();
  // Declared outside the blocks so that the texts outlive the overrides under which they were
  // fetched.
  std::string label, tip, labelChinese, tipChinese;

  {
    InterfaceLanguageOverride english(InterfaceLanguage::english);
    label = commandLabel(row.command);
    tip = commandTip(row.command);
  }
  {
    // The same calls run again under another language. A text kept from the first block would come
    // back in English and fail.
    InterfaceLanguageOverride chinese(InterfaceLanguage::traditionalChinese);
    labelChinese = commandLabel(row.command);
    tipChinese = commandTip(row.command);
  }

  EXPECT_EQ(label, row.label);
  EXPECT_EQ(tip, row.tip);
  EXPECT_EQ(labelChinese, row.labelChinese);
  EXPECT_EQ(tipChinese, row.tipChinese);
}

using A = ShortcutAction;
// Both parameterized tests run for each of these ten rows. The tip can equal the caption, as for
// the library in English, while the Chinese texts still differ, so the four strings are listed
// separately.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandFactsTest,
    ::testing::Values(FactsCase{"capture", Command::capture, 0, "vorell.capture", "Capture", "擷取", "Capture an image",
                                "擷取圖片", A::imageCapture},
                      FactsCase{"markUp", Command::markUp, 1, "vorell.markup", "Mark Up", "標註",
                                "Capture and mark up in place", "擷取並就地標註", A::captureAndMarkUp},
                      FactsCase{"delayed", Command::delayed, 2, "vorell.delay", "Delay", "延遲",
                                "Capture an image after a delay", "延遲擷取圖片", A::delayedCapture},
                      FactsCase{"grabText", Command::grabText, 3, "vorell.text", "Text", "文字",
                                "Grab text from the screen", "擷取文字", A::grabText},
                      FactsCase{"video", Command::video, 4, "vorell.record", "Record", "錄影", "Record a video",
                                "錄製影片", A::videoCapture},
                      FactsCase{"editor", Command::editor, 5, "vorell.editor", "Editor", "編輯器", "Open the editor",
                                "開啟編輯器", std::nullopt},
                      FactsCase{"library", Command::library, 6, "vorell.library", "Library", "資料庫", "Library",
                                "擷取資料庫", std::nullopt},
                      FactsCase{"folder", Command::folder, 7, "vorell.folder", "Folder", "資料夾",
                                "Open the captures folder", "開啟擷取資料夾", std::nullopt},
                      FactsCase{"bar", Command::bar, 8, "vorell.bar", "Bar", "工具列", "Floating bar", "浮動工具列",
                                A::toggleLauncher},
                      FactsCase{"settings", Command::settings, 9, "vorell.settings", "Settings", "設定", "Settings",
                                "設定", std::nullopt}),
    VorellTest::CaseName{});

// The values just outside the range are -1 and 10. The large ones catch a number cut to 32 bits
// before the check: the low 32 bits of 1LL << 40 are all zero, so it would pass as 0 and yield
// capture.
TEST(CommandFactsTest, OnlyZeroToNineMakeACommand) {
  for (long long raw : {-1LL, 10LL, 11LL, 1LL << 40, -(1LL << 40)}) {
    // The value is added to the message because the loop would otherwise not tell which number
    // failed.
    EXPECT_FALSE(commandFromRaw(raw).has_value()) << raw;
  }
}

// Comparing vectors checks the order as well as the members.
TEST(CommandFactsTest, TheBarShowsEightCommandsWithoutFolderAndBar) {
  EXPECT_EQ(std::vector<Command>(barCommands.begin(), barCommands.end()),
            (std::vector<Command>{Command::capture, Command::markUp, Command::delayed, Command::grabText,
                                  Command::video, Command::editor, Command::library, Command::settings}));
}

// The ten plain captions come first, in the order of their numbers, followed by those a button
// shows in other states. The cancel caption appears with 10 seconds. English is fixed for the
// whole test because the list is built in the language of the moment.
TEST(CommandFactsTest, EveryCaptionAButtonCanShowInOrder) {
  InterfaceLanguageOverride english(InterfaceLanguage::english);

  auto labels = allCommandLabels();

  EXPECT_EQ(labels,
            (std::vector<std::string>{"Capture", "Mark Up", "Delay", "Text", "Record", "Editor", "Library", "Folder",
                                      "Bar", "Settings", "Stop", "Hide Bar", "Show Bar", "Cancel 10"}));
}

// Different numbers are used for the two languages, 3 and 10, so a fixed number in the caption
// could not satisfy both.
TEST(CommandFactsTest, CancelLabelNamesTheSecondsLeft) {
  std::string english, chinese;
  {
    InterfaceLanguageOverride language(InterfaceLanguage::english);
    english = commandCancelLabel(3);
  }
  {
    InterfaceLanguageOverride language(InterfaceLanguage::traditionalChinese);
    chinese = commandCancelLabel(10);
  }

  EXPECT_EQ(english, "Cancel 3");
  EXPECT_EQ(chinese, "取消 10");
}

struct RefusalCase {
  const char* name;
  // Four flags in the order the rows below show: quit under way, recording, choosing the area to
  // record, capture busy. They are given by position, so that order matters in each row.
  CommandState state;
  CommandRefusal capture;
  CommandRefusal record;
  friend void PrintTo(const RefusalCase& row, std::ostream* out) { *out << row.name; }
};

class CommandRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CommandRefusalTest, CapturesAndRecordingWaitForWhatIsUnderWay) {
  EXPECT_EQ(captureRefusal(GetParam().state), GetParam().capture);
  EXPECT_EQ(recordRefusal(GetParam().state), GetParam().record);
}

using R = CommandRefusal;
// When several flags are set, the first reason in a fixed order is given: a quit comes before
// everything, and a held recording comes before choosing its area. The two checks look at
// different work. A recording or its area choice refuses a capture but not the record command, and
// a busy capture refuses just the record command. With both under way, capture therefore gets
// recordingHeld and record gets captureBusy.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandRefusalTest,
    ::testing::Values(RefusalCase{"idle", {}, R::none, R::none},
                      RefusalCase{"quit", {true, false, false, false}, R::quitUnderWay, R::quitUnderWay},
                      RefusalCase{"recording", {false, true, false, false}, R::recordingHeld, R::none},
                      RefusalCase{
                          "choosingRecordedArea", {false, false, true, false}, R::recordingChoosesArea, R::none},
                      RefusalCase{"captureBusy", {false, false, false, true}, R::none, R::captureBusy},
                      RefusalCase{"quitBeforeAll", {true, true, true, true}, R::quitUnderWay, R::quitUnderWay},
                      RefusalCase{"recordingBeforeChoosing", {false, true, true, false}, R::recordingHeld, R::none},
                      RefusalCase{"recordingAndCapture", {false, true, false, true}, R::recordingHeld, R::captureBusy}),
    VorellTest::CaseName{});

}  // namespace
