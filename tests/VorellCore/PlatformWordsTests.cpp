#include "VorellCore/Phrases/PlatformWords.h"

#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Phrases/TranslationTables.h"

#include <gtest/gtest.h>

#include "tests/Support/CaseName.h"

#include <QRegularExpression>

#include <string>
#include <vector>

using namespace Vorell;

namespace {

// What no shown text may contain: the other system's part names and its key symbols.
std::vector<QRegularExpression> foreignWords(InterfaceLanguage language) {
  std::vector<QRegularExpression> words{
      QRegularExpression(QStringLiteral("Finder")),    QRegularExpression(QStringLiteral("\\bMac\\b")),
      QRegularExpression(QStringLiteral("macOS")),     QRegularExpression(QStringLiteral("\\bDock\\b")),
      QRegularExpression(QStringLiteral("[⌘⌥⌃⇧]")),   QRegularExpression(QStringLiteral("System Settings")),
      QRegularExpression(QStringLiteral("Liquid Glass")), QRegularExpression(QStringLiteral("Retina"))};
  if (language == InterfaceLanguage::french) words.emplace_back(QStringLiteral("Réglages Système"));
  if (language == InterfaceLanguage::spanish) words.emplace_back(QStringLiteral("Ajustes del Sistema"));
  if (language == InterfaceLanguage::simplifiedChinese) words.emplace_back(QStringLiteral("访达|程序坞"));
  return words;
}

std::vector<std::string> foreignWordsIn(const std::string& text, InterfaceLanguage language) {
  std::vector<std::string> hits;
  const auto shown = QString::fromStdString(text);
  for (const auto& word : foreignWords(language)) {
    if (word.match(shown).hasMatch()) hits.push_back(word.pattern().toStdString());
  }
  return hits;
}

// A text filled in as the caller would: each value is a shortcut, as many are.
std::string filledIn(std::string_view text) {
  auto filled = TranslationKeys::filled(text);
  for (auto at = filled.find("%@"); at != std::string::npos; at = filled.find("%@", at)) {
    filled.replace(at, 2, "⌃⌥⌘A");
  }
  return filled;
}

struct LanguageCase {
  const char* name;
  InterfaceLanguage language;
};

class PlatformWordsSweepTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(PlatformWordsSweepTest, NoShownTextNamesTheOtherSystem) {
  const auto language = GetParam().language;
  const auto keys = TranslationKeys::all();
  const auto table = translationTable(language);

  for (size_t index = 0; index < keys.size(); ++index) {
    const auto shown = phrase("", filledIn(keys[index]), language);

    EXPECT_EQ(foreignWordsIn(shown, language), std::vector<std::string>{}) << shown;
    // The sweep sees the language's own text, found whole or through its template.
    if (index < table.size()) {
      EXPECT_EQ(shown, PlatformWords::apply(filledIn(table[index].translation), language)) << keys[index];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, PlatformWordsSweepTest,
                         ::testing::Values(LanguageCase{"english", InterfaceLanguage::english},
                                           LanguageCase{"japanese", InterfaceLanguage::japanese},
                                           LanguageCase{"korean", InterfaceLanguage::korean},
                                           LanguageCase{"german", InterfaceLanguage::german},
                                           LanguageCase{"french", InterfaceLanguage::french},
                                           LanguageCase{"spanish", InterfaceLanguage::spanish}),
                         VorellTest::CaseName{});

struct ChineseCase {
  const char* name;
  InterfaceLanguage language;
  const char* traditional;
};

class ChinesePlatformWordsTest : public ::testing::TestWithParam<ChineseCase> {};

TEST_P(ChinesePlatformWordsTest, NoShownTextNamesTheOtherSystem) {
  const auto shown = phrase(GetParam().traditional, "", GetParam().language);

  EXPECT_EQ(foreignWordsIn(shown, GetParam().language), std::vector<std::string>{}) << shown;
}

INSTANTIATE_TEST_SUITE_P(
    Sentences, ChinesePlatformWordsTest,
    ::testing::Values(ChineseCase{"traditionalFinder", InterfaceLanguage::traditionalChinese, "在 Finder 中顯示"},
                      ChineseCase{"simplifiedFinder", InterfaceLanguage::simplifiedChinese, "在 Finder 中顯示"},
                      ChineseCase{"traditionalThisMac", InterfaceLanguage::traditionalChinese, "辨識在這台 Mac 上完成"},
                      ChineseCase{"simplifiedThisMac", InterfaceLanguage::simplifiedChinese, "辨識在這台 Mac 上完成"},
                      ChineseCase{"traditionalSystem", InterfaceLanguage::traditionalChinese, "macOS 只會詢問一次"},
                      ChineseCase{"simplifiedDock", InterfaceLanguage::simplifiedChinese, "拖到 Dock"},
                      ChineseCase{"traditionalKeys", InterfaceLanguage::traditionalChinese, "重做（⇧⌘Z）"},
                      ChineseCase{"simplifiedKeys", InterfaceLanguage::simplifiedChinese, "按住 ⇧ 捲動"}),
    VorellTest::CaseName{});

struct KeyNamesCase {
  const char* name;
  const char* text;
  const char* expected;
};

class KeyNamesTest : public ::testing::TestWithParam<KeyNamesCase> {};

TEST_P(KeyNamesTest, NamesModifiersInOrderJoinedWithPlus) {
  EXPECT_EQ(PlatformWords::keyNames(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyNamesTest,
    ::testing::Values(KeyNamesCase{"commandShift", "Redo (⇧⌘Z)", "Redo (Ctrl+Shift+Z)"},
                      KeyNamesCase{"allFour", "⌃⌥⇧⌘A", "Ctrl+Alt+Shift+Super+A"},
                      KeyNamesCase{"controlIsSuper", "⌃⌘R", "Ctrl+Super+R"},
                      KeyNamesCase{"optionIsAlt", "⌥F", "Alt+F"},
                      KeyNamesCase{"symbolAlone", "hold ⇧ to scroll", "hold Shift to scroll"},
                      KeyNamesCase{"listOfSymbols", "(with ⌃, ⌥ or ⌘)", "(with Super, Alt or Ctrl)"},
                      KeyNamesCase{"spacedPlus", "⌥ + wheel", "Alt + wheel"},
                      KeyNamesCase{"plusKey", "Zoom in (⌘+)", "Zoom in (Ctrl++)"},
                      KeyNamesCase{"minusKey", "Zoom out (⌘−)", "Zoom out (Ctrl+−)"},
                      KeyNamesCase{"afterIdeographicSpace", "実際のサイズ　⌘0", "実際のサイズ　Ctrl+0"},
                      KeyNamesCase{"beforeIdeographicFullStop", "按 ⌘。", "按 Ctrl。"},
                      KeyNamesCase{"atEnd", "press ⌘", "press Ctrl"},
                      KeyNamesCase{"noSymbols", "Ctrl+S stays", "Ctrl+S stays"},
                      KeyNamesCase{"twoShortcuts", "⌘C, ⌘V", "Ctrl+C, Ctrl+V"},
                      KeyNamesCase{"beforeAWordOfAnotherScript", "⇧を押しながら", "Shiftを押しながら"},
                      KeyNamesCase{"beforeHangul", "⇧를 누른 채", "Shift를 누른 채"},
                      KeyNamesCase{"arrowKey", "⌥→", "Alt+→"},
                      KeyNamesCase{"bracketKey", "⇧⌘[", "Ctrl+Shift+["}),
    VorellTest::CaseName{});

TEST(PlatformWordsTest, MatchesWholeWordsOnly) {
  EXPECT_EQ(PlatformWords::apply("Macro and Mac", InterfaceLanguage::english), "Macro and computer");
  EXPECT_EQ(PlatformWords::apply("Finders", InterfaceLanguage::english), "Finders");
  EXPECT_EQ(PlatformWords::apply("Vorell for Mac", InterfaceLanguage::english), "Vorell for Linux");
  EXPECT_EQ(PlatformWords::apply("Opens Privacy & Security in System Settings", InterfaceLanguage::english),
            "Opens Privacy & Security in the system settings");
}

TEST(PlatformWordsTest, EveryLanguageRewordsEveryPartName) {
  for (auto language : InterfaceLanguage::allCases()) {
    std::vector<std::string_view> names;
    for (const auto& rewording : PlatformWords::rewordings(language)) names.push_back(rewording.from);
    for (std::string_view name : {"Finder", "Dock", "macOS", "Mac", "Retina"}) {
      EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << language.code() << " " << name;
    }
  }
}

}  // namespace
