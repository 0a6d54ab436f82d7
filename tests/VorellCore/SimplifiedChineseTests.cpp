/*
 * Checks the conversion of Traditional Chinese interface texts to Simplified: whole-text
 * overrides, then a table of phrases replaced in order, then a script transform for what is left.
 * The table's order is tested as a rule of its own. The last test follows the cache behind
 * phrase() through its counters, which are shared by the whole process.
 */
#include "VorellCore/Phrases/SimplifiedChinese.h"

#include "VorellCore/Phrases/PhraseChooser.h"

#include <gtest/gtest.h>

#include "tests/Support/CaseName.h"

#include <string>

using namespace Vorell;

namespace {

struct ConversionCase {
  const char* name;
  const char* traditional;
  const char* simplified;
};

class SimplifiedChineseTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(SimplifiedChineseTest, ConvertsUsageThenScript) {
  EXPECT_EQ(SimplifiedChinese::convert(GetParam().traditional), GetParam().simplified);
}

// 一般 as the entire text takes its override 通用, but within 一般設定 it stays 一般. In 全螢幕與螢幕錄製 the longer
// 全螢幕 has to be replaced before 螢幕, or it would come out as 全屏幕 instead of 全屏.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimplifiedChineseTest,
    ::testing::Values(ConversionCase{"windowMenuOverride", "將此程式所有視窗移至最前", "前置全部窗口"},
                      ConversionCase{"generalOverride", "一般", "通用"},
                      ConversionCase{"minimizeOverride", "縮到最小", "最小化"},
                      ConversionCase{"enterFullScreenOverride", "進入全螢幕", "进入全屏幕"},
                      ConversionCase{"exitFullScreenOverride", "離開全螢幕", "退出全屏幕"},
                      // Inside a longer text the word is left to the script transform.
                      ConversionCase{"generalInsideText", "一般設定", "一般设置"},
                      ConversionCase{"longerPhraseFirst", "開啟擷取資料夾", "打开截图文件夹"},
                      ConversionCase{"captureAlone", "擷取畫面", "截取画面"},
                      ConversionCase{"recordVideoPhrase", "錄製影片", "录制视频"},
                      ConversionCase{"videoAlone", "儲存影片", "保存视频"},
                      ConversionCase{"menuBarBeforeMenu", "選單列與選單", "菜单栏与菜单"},
                      ConversionCase{"fullScreenBeforeScreen", "全螢幕與螢幕錄製", "全屏与屏幕录制"},
                      ConversionCase{"scriptOnly", "無法讀取這張圖", "无法读取这张图"},
                      ConversionCase{"valueConvertedAlong", "已存成 舊檔案.png", "已存为 旧文件.png"},
                      ConversionCase{"everyOccurrence", "影片、影片", "视频、视频"},
                      ConversionCase{"unchanged", "Vorell 3.0 (12)", "Vorell 3.0 (12)"},
                      ConversionCase{"simplifiedStaysSimplified", "截图已保存", "截图已保存"},
                      ConversionCase{"empty", "", ""}),
    VorellTest::CaseName{});

// Phrases are replaced in table order, so a phrase containing an earlier one could no longer
// match: its inner part would already have changed. 選單列, for example, must stand before 選單.
// Repeated phrases fail as well, since a text contains itself.
TEST(SimplifiedChineseTest, NoPhraseContainsOneThatWasReplacedBeforeIt) {
  const auto table = SimplifiedChinese::phraseTable();

  // Adding or removing a phrase means changing this count; the same holds for the overrides below.
  ASSERT_EQ(table.size(), 72u);
  for (size_t later = 0; later < table.size(); ++later) {
    for (size_t earlier = 0; earlier < later; ++earlier) {
      EXPECT_EQ(std::string_view(table[later].first).find(table[earlier].first), std::string_view::npos)
          << table[later].first << " comes after " << table[earlier].first;
    }
  }
  EXPECT_EQ(SimplifiedChinese::overrides().size(), 5u);
}

TEST(SimplifiedChineseCacheTest, ConvertsEachTextOnceAndEmptiesPastTheLimit) {
  // Other tests in the process may have used the cache, so conversions are compared with this
  // starting figure. The first text below must not have been converted earlier, or the count would
  // not rise by one.
  const auto start = simplifiedChineseCacheFigures();

  const auto first = phrase("儲存影片檔案", "Save the video file", InterfaceLanguage::simplifiedChinese);
  const auto second = phrase("儲存影片檔案", "Save the video file", InterfaceLanguage::simplifiedChinese);
  const auto afterRepeat = simplifiedChineseCacheFigures();

  EXPECT_EQ(first, "保存视频文件");
  EXPECT_EQ(second, first);
  EXPECT_EQ(afterRepeat.conversions, start.conversions + 1);

  // Each index gives a new text and so a new entry; the loop stops once the cache holds one more
  // than the limit.
  for (size_t index = 0; simplifiedChineseCacheFigures().entries <= simplifiedChineseCacheLimit; ++index) {
    phrase("檔案 " + std::to_string(index), "", InterfaceLanguage::simplifiedChinese);
  }
  const auto full = simplifiedChineseCacheFigures();
  // A new text arriving at limit + 1 entries empties the cache and is then stored alone, hence the
  // single entry expected below.
  phrase("新的檔案", "", InterfaceLanguage::simplifiedChinese);
  const auto emptied = simplifiedChineseCacheFigures();

  EXPECT_EQ(full.entries, simplifiedChineseCacheLimit + 1);
  EXPECT_EQ(emptied.entries, 1u);
  // The text converted at the start was dropped with the rest, so asking for it again costs one
  // more conversion.
  phrase("儲存影片檔案", "Save the video file", InterfaceLanguage::simplifiedChinese);
  EXPECT_EQ(simplifiedChineseCacheFigures().conversions, emptied.conversions + 1);
}

}  // namespace
