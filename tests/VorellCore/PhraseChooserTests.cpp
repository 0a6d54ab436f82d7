/*
 * Checks which text a language gets, which language is in force on a thread, and how interface
 * fonts are keyed, cached, weighted and given fallbacks. The phrase and font key cases are rows of
 * a table: a parameterised test makes one call from each row and compares the answer with the
 * row's last field. The remaining tests are written out because they depend on order or identity:
 * overrides that open and close in nested scopes, and font references whose addresses are
 * compared. The language tests change a setting shared by the whole process, so they have to put
 * it back before they end.
 */
#include "VorellCore/Phrases/PhraseChooser.h"

#include "VorellCore/Phrases/InterfaceFont.h"

#include <gtest/gtest.h>

#include "tests/Support/CaseName.h"

#include <thread>

using namespace Vorell;

namespace {

// One call to phrase and the text it must give back. The Traditional Chinese text does more than
// serve Chinese readers: with the same English "Cut", 剪下 gives "Ausschneiden" in German and 剪掉
// gives "Schneiden". Rows may leave one of the two texts empty when the language draws on the
// other.
struct PhraseCase {
  const char* name;
  InterfaceLanguage language;
  const char* traditional;
  const char* english;
  const char* expected;
};

class PhraseTest : public ::testing::TestWithParam<PhraseCase> {};

TEST_P(PhraseTest, ChoosesTheTextOfTheLanguage) {
  const auto& row = GetParam();

  EXPECT_EQ(phrase(row.traditional, row.english, row.language), row.expected);
}

// A value filled into a template is kept as given: "Saved as Copy" keeps "Copy" in French although
// that word has a translation of its own. Simplified Chinese differs, since the whole text is
// converted, file name included. The folder row also fits "Cannot open %1: %2", with "the captures
// folder" as its first value, so it checks that the more specific template is preferred.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhraseTest,
    ::testing::Values(
        PhraseCase{"english", InterfaceLanguage::english, "辨識文字", "Recognize Text", "Recognize Text"},
        PhraseCase{"traditional", InterfaceLanguage::traditionalChinese, "辨識文字", "Recognize Text", "辨識文字"},
        PhraseCase{"simplified", InterfaceLanguage::simplifiedChinese, "辨識文字", "Recognize Text", "识别文字"},
        PhraseCase{"japanese", InterfaceLanguage::japanese, "辨識文字", "Recognize Text", "テキストを認識"},
        PhraseCase{"french", InterfaceLanguage::french, "辨識文字", "Recognize Text", "Reconnaître le texte"},
        // Commands read as the desktop says them, whatever words the caller brought.
        PhraseCase{"traditionalCommand", InterfaceLanguage::traditionalChinese, "拷貝", "Copy", "複製"},
        PhraseCase{"germanCommand", InterfaceLanguage::german, "復原（Ctrl+Z）", "Undo (Ctrl+Z)",
                   "Rückgängig (Ctrl+Z)"},
        // The video editor's Cut takes a stretch out: only the clipboard's Cut reads as the menu's.
        PhraseCase{"germanClipboardCut", InterfaceLanguage::german, "剪下", "Cut", "Ausschneiden"},
        PhraseCase{"germanVideoCut", InterfaceLanguage::german, "剪掉", "Cut", "Schneiden"},
        PhraseCase{"traditionalVideoCut", InterfaceLanguage::traditionalChinese, "剪掉", "Cut", "剪掉"},
        PhraseCase{"japaneseVideoCut", InterfaceLanguage::japanese, "剪掉", "Cut", "カット"},
        PhraseCase{"koreanVideoCut", InterfaceLanguage::korean, "剪掉", "Cut", "자르기"},
        // The settings' Help tab says troubleshooting in Chinese; the Help menu is the desktop's.
        PhraseCase{"traditionalHelpTab", InterfaceLanguage::traditionalChinese, "疑難排解", "Help", "疑難排解"},
        PhraseCase{"simplifiedHelpTab", InterfaceLanguage::simplifiedChinese, "疑難排解", "Help", "故障排除"},
        PhraseCase{"traditionalHelpMenu", InterfaceLanguage::traditionalChinese, "說明", "Help", "說明"},
        PhraseCase{"germanHelpTab", InterfaceLanguage::german, "疑難排解", "Help", "Hilfe"},
        PhraseCase{"germanUnknownStaysEnglish", InterfaceLanguage::german, "x", "Not a key at all", "Not a key at all"},
        PhraseCase{"frenchTemplate", InterfaceLanguage::french, "", "Capture an image in 3 seconds",
                   "Capturer une image dans 3 secondes"},
        PhraseCase{"frenchFolderTemplateWins", InterfaceLanguage::french, "",
                   "Cannot open the captures folder: /home/a: b",
                   "Impossible d’ouvrir le dossier des captures : /home/a: b"},
        PhraseCase{"frenchValueUntranslated", InterfaceLanguage::french, "", "Saved as Copy", "Enregistré sous Copy"},
        PhraseCase{"simplifiedValueConverted", InterfaceLanguage::simplifiedChinese, "已存成 舊影片.mp4", "",
                   "已存为 旧视频.mp4"},
        PhraseCase{"japaneseKeyHintAfterIdeographicSpace", InterfaceLanguage::japanese, "", "Actual Size　Ctrl+0",
                   "実際のサイズ　Ctrl+0"},
        PhraseCase{"germanFileManager", InterfaceLanguage::german, "在檔案管理器顯示", "Show in File Manager",
                   "Im Dateimanager anzeigen"},
        PhraseCase{"simplifiedProductLine", InterfaceLanguage::simplifiedChinese, "Linux 版 Vorell", "Vorell for Linux",
                   "Linux 版 Vorell"}),
    VorellTest::CaseName{});

TEST(InterfaceLanguageTest, OverrideBindsOnlyTheCurrentThreadAndNests) {
  // The setting for the whole application, which a thread without an override reads.
  setAppInterfaceLanguage(InterfaceLanguage::german);
  // Starts empty, so the comparison below fails if the other thread never stored its answer.
  std::optional<InterfaceLanguage> seenElsewhere;

  {
    InterfaceLanguageOverride outer(InterfaceLanguage::korean);
    EXPECT_EQ(currentInterfaceLanguage(), InterfaceLanguage::korean);
    {
      InterfaceLanguageOverride inner(InterfaceLanguage::spanish);
      EXPECT_EQ(currentInterfaceLanguage(), InterfaceLanguage::spanish);
      // Runs while both overrides are alive, which is what shows that they belong to this thread
      // alone. Joining at once ends the write before the value is read and keeps the captured
      // reference valid.
      std::thread([&] { seenElsewhere = currentInterfaceLanguage(); }).join();
    }
    // The inner override has been destroyed here, so the outer one's language must be back, not
    // the application's.
    EXPECT_EQ(currentInterfaceLanguage(), InterfaceLanguage::korean);
  }

  EXPECT_EQ(seenElsewhere, InterfaceLanguage::german);
  EXPECT_EQ(currentInterfaceLanguage(), InterfaceLanguage::german);
  // Keeps German from leaking into later tests that run in the same process.
  setAppInterfaceLanguage(InterfaceLanguage::traditionalChinese);
}

struct FontKeyCase {
  const char* name;
  bool monospacedDigits;
  InterfaceLanguage language;
  double size;
  double weight;
  const char* key;
};

class InterfaceFontKeyTest : public ::testing::TestWithParam<FontKeyCase> {};

TEST_P(InterfaceFontKeyTest, WritesNumbersInShortestForm) {
  const auto& row = GetParam();

  // The key reads size, weight, digit flag and language code, parted by bars. Whole numbers keep
  // one decimal, so 13 is written 13.0, while 0.23 stays 0.23 without the digits of its binary
  // form.
  EXPECT_EQ(interfaceFontKey(row.monospacedDigits, row.language, row.size, row.weight), row.key);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InterfaceFontKeyTest,
    ::testing::Values(FontKeyCase{"whole", true, InterfaceLanguage::english, 13, 0, "13.0|0.0|true|en"},
                      FontKeyCase{"fractions", false, InterfaceLanguage::japanese, 11.5, 0.3, "11.5|0.3|false|ja"},
                      FontKeyCase{"negativeWeight", false, InterfaceLanguage::simplifiedChinese, 12, -0.4,
                                  "12.0|-0.4|false|zh-Hans"},
                      FontKeyCase{"shortestForm", true, InterfaceLanguage::korean, 0.1, 0.23, "0.1|0.23|true|ko"}),
    VorellTest::CaseName{});

TEST(InterfaceFontTest, CachesOneFontPerKey) {
  // Held as references, because the test is about which object comes back. This one is read again
  // after more fonts were requested, so the cache must not move its fonts when it grows.
  const auto& first = interfaceFont(false, InterfaceLanguage::french, 13, 0);
  const auto& again = interfaceFont(false, InterfaceLanguage::french, 13, 0);
  const auto& otherLanguage = interfaceFont(false, InterfaceLanguage::german, 13, 0);
  const auto& otherFlag = interfaceFont(true, InterfaceLanguage::french, 13, 0);

  EXPECT_EQ(&first, &again);
  EXPECT_NE(&first, &otherLanguage);
  EXPECT_NE(&first, &otherFlag);
  EXPECT_EQ(first.pixelSize(), 13);
  EXPECT_EQ(interfaceFont(false, InterfaceLanguage::french, 13, 0.3).weight(), QFont::DemiBold);
}

TEST(InterfaceFontTest, PutsTheLanguagesOwnScriptFirstAmongTheFallbacks) {
  EXPECT_EQ(interfaceFontFamilies(InterfaceLanguage::japanese).mid(0, 2),
            (QStringList{"DejaVu Sans", "Noto Sans CJK JP"}));
  EXPECT_EQ(interfaceFontFamilies(InterfaceLanguage::traditionalChinese).at(1), "Noto Sans CJK TC");
  EXPECT_EQ(interfaceFontFamilies(InterfaceLanguage::simplifiedChinese).at(1), "Noto Sans CJK SC");
  EXPECT_EQ(interfaceFontFamilies(InterfaceLanguage::korean).at(1), "Noto Sans CJK KR");
  // Latin languages fall back to Traditional Chinese first, as their preferred list says.
  EXPECT_EQ(interfaceFontFamilies(InterfaceLanguage::german).at(1), "Noto Sans CJK TC");
  // Counts the whole list, so adding or removing a fallback family for English changes this
  // number.
  EXPECT_EQ(interfaceFontFamilies(InterfaceLanguage::english).size(), 5);
}

// Zero is the regular weight, positive numbers are heavier and negative ones lighter. Only these
// exact values are fixed here; what a number between two steps gives is left open.
TEST(InterfaceFontTest, MapsWeightsToTheNamedSteps) {
  EXPECT_EQ(interfaceFontWeight(0), QFont::Normal);
  EXPECT_EQ(interfaceFontWeight(0.23), QFont::Medium);
  EXPECT_EQ(interfaceFontWeight(0.3), QFont::DemiBold);
  EXPECT_EQ(interfaceFontWeight(0.4), QFont::Bold);
  EXPECT_EQ(interfaceFontWeight(0.62), QFont::Black);
  EXPECT_EQ(interfaceFontWeight(-0.4), QFont::Light);
  EXPECT_EQ(interfaceFontWeight(-0.8), QFont::Thin);
}

}  // namespace
