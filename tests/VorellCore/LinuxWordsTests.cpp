/*
 * Checks the words the interface shows on Linux, in several languages. The sweep takes each
 * translation key, fills its placeholders, looks it up through phrase() and fails if the result
 * names the other desktop system or shows its key symbols. The same loop settles which source
 * wins: the wording from commandWords() where it has one, otherwise the entry of the translation
 * table. Further tests prove that the word finder behind the sweep really finds something, that
 * notices about screen capture mention X11 in the listed languages, and that commandWords() takes
 * whole commands and leaves other texts alone.
 */
#include "VorellCore/Phrases/CommandWords.h"

#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Phrases/TranslationTables.h"

#include <gtest/gtest.h>

#include "tests/Support/CaseName.h"
#include "tests/Support/OtherSystemWords.h"
#include "tests/Support/PhraseValues.h"

#include <optional>
#include <string>
#include <vector>

using namespace Vorell;
using VorellTest::foreignWordsIn;

namespace {

// A text filled in as the caller would: each value is a shortcut, as many are.
std::string filledIn(std::string_view text) {
  // Keys and translations go through the same filling, so both sides of a comparison carry the
  // same value and can be compared as whole strings.
  return VorellTest::withValues(TranslationKeys::filled(text), "Ctrl+Alt+A");
}

struct LanguageCase {
  const char* name;
  InterfaceLanguage language;
};

class LinuxWordsSweepTest : public ::testing::TestWithParam<LanguageCase> {};

// The English keys and every phrasebook's texts are read as they show: none names a part of the
// other desktop system or prints its key symbols.
TEST_P(LinuxWordsSweepTest, NoShownTextNamesTheOtherSystem) {
  const auto language = GetParam().language;
  const auto keys = TranslationKeys::all();
  // The table is matched to the keys by position: entry 5 has to be the translation of key 5, so a
  // change of order in one list needs the same change in the other.
  const auto table = translationTable(language);

  for (size_t index = 0; index < keys.size(); ++index) {
    const auto shown = phrase("", filledIn(keys[index]), language);

    EXPECT_EQ(foreignWordsIn(shown, language), std::vector<std::string>{}) << shown;
    // The sweep sees the language's own text, found whole or through its template, unless the
    // text is a command the desktop words its own way.
    const auto command = commandWords(filledIn(keys[index]), language);
    // A command's own wording takes precedence over the table. The table may be shorter than the
    // key list, and a key past its end gets only the check for foreign words.
    if (command) {
      EXPECT_EQ(shown, *command) << keys[index];
    } else if (index < table.size()) {
      EXPECT_EQ(shown, filledIn(table[index].translation)) << keys[index];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, LinuxWordsSweepTest,
                         ::testing::Values(LanguageCase{"english", InterfaceLanguage::english},
                                           LanguageCase{"japanese", InterfaceLanguage::japanese},
                                           LanguageCase{"korean", InterfaceLanguage::korean},
                                           LanguageCase{"german", InterfaceLanguage::german},
                                           LanguageCase{"french", InterfaceLanguage::french},
                                           LanguageCase{"spanish", InterfaceLanguage::spanish}),
                         VorellTest::CaseName{});

// Guards the sweep itself: its empty results would prove nothing if foreignWordsIn() found nothing
// anywhere. The last check covers the opposite mistake, since "Macro" begins like a name of the
// other system and must not be reported.
TEST(LinuxWordsTest, TheSweepFindsTheOtherSystemsNamesAndSymbols) {
  EXPECT_EQ(foreignWordsIn("Show in Finder", InterfaceLanguage::english), std::vector<std::string>{"Finder"});
  EXPECT_FALSE(foreignWordsIn("Redo (⇧⌘Z)", InterfaceLanguage::english).empty());
  EXPECT_FALSE(foreignWordsIn("Im Finder anzeigen", InterfaceLanguage::german).empty());
  EXPECT_FALSE(foreignWordsIn("只在選單列", InterfaceLanguage::traditionalChinese).empty());
  EXPECT_EQ(foreignWordsIn("Macro for Linux (Ctrl+Shift+Z)", InterfaceLanguage::english), std::vector<std::string>{});
}

struct PromiseCase {
  const char* name;
  const char* english;
};

// Texts about what X11 cannot do, or about a page that does not exist here: in every language
// they say how it is on X11.
class PlatformPromiseTest : public ::testing::TestWithParam<PromiseCase> {};

TEST_P(PlatformPromiseTest, SaysHowItIsOnX11InEveryLanguage) {
  for (auto language : {InterfaceLanguage::english, InterfaceLanguage::japanese, InterfaceLanguage::korean,
                        InterfaceLanguage::german, InterfaceLanguage::french, InterfaceLanguage::spanish}) {
    const auto shown = phrase("", GetParam().english, InterfaceLanguage(language));

    // The name X11 stays untranslated, so one search serves every language in the loop.
    EXPECT_NE(shown.find("X11"), std::string::npos) << InterfaceLanguage(language).code() << ": " << shown;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PlatformPromiseTest,
    ::testing::Values(
        PromiseCase{"screenRecordingNotice",
                    "Vorell can read the screen only in an X11 session: log in to one, then open Vorell again"},
        PromiseCase{"screenRecordingPage",
                    "Vorell can read the screen only in an X11 session: log out, choose an X11 session when you log "
                    "in, then start Vorell again."},
        PromiseCase{"hidingSwitch", "Hide capturing from a shared screen (not possible on X11)"},
        PromiseCase{"hidingExplained",
                    "X11 has no way to keep windows off a shared screen: the dimmed selection, the countdown, the "
                    "messages at the bottom, the floating bar, and the frame and bar of a recording show on a shared "
                    "screen and in what other applications record, whatever this setting says."}),
    VorellTest::CaseName{});

// An empty optional in shown means that commandWords() must decline the text, which is different
// from answering with an empty string.
struct CommandCase {
  const char* name;
  const char* english;
  InterfaceLanguage language;
  std::optional<std::string> shown;
};

class CommandWordsTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandWordsTest, TakesOverCommandsByTheirEnglishAndLeavesOtherTexts) {
  EXPECT_EQ(commandWords(GetParam().english, GetParam().language), GetParam().shown);
}

// Matching is on the whole text and its case: "File" is taken but "file" is not, and "Undo the
// last mark" is not cut down to a shorter command. A template needs a value, so "About " alone
// gives nothing. Japanese also changes the brackets around the keys to full-width ones.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandWordsTest,
    ::testing::Values(
        CommandCase{"wholeCommand", "View", InterfaceLanguage::german, "Ansicht"},
        CommandCase{"simplifiedChineseOfItsOwn", "File", InterfaceLanguage::simplifiedChinese, "文件"},
        CommandCase{"maximizeInGerman", "Maximize", InterfaceLanguage::german, "Maximieren"},
        CommandCase{"keysInTheCommand", "Redo (Ctrl+Shift+Z)", InterfaceLanguage::japanese, "やり直す（Ctrl+Shift+Z）"},
        CommandCase{"nameAfterInJapanese", "About Vorell", InterfaceLanguage::japanese, "Vorell について"},
        CommandCase{"nameBeforeInKorean", "About Vorell", InterfaceLanguage::korean, "Vorell 정보"},
        CommandCase{"nameInFrench", "About Vorell", InterfaceLanguage::french, "À propos de Vorell"},
        CommandCase{"templateWithoutValue", "About ", InterfaceLanguage::japanese, std::nullopt},
        CommandCase{"longerText", "Undo the last mark", InterfaceLanguage::german, std::nullopt},
        CommandCase{"caseMatters", "file", InterfaceLanguage::german, std::nullopt}),
    VorellTest::CaseName{});

}  // namespace
