#include "VorellCore/Text/RecognitionLanguages.h"
#include "VorellCore/Text/TextBands.h"
#include "VorellCore/Text/TextRuns.h"
#include "tests/Support/CaseName.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace Vorell;
using Strings = std::vector<std::string>;

namespace {

struct LanguageCase {
  std::string_view name;
  Strings wanted;
  Strings supported;
  Strings expected;
};

class LanguageTable : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageTable, KeepsWantedLanguagesTheReaderKnows) {
  const auto& row = GetParam();

  EXPECT_EQ(RecognitionLanguages::choose(row.wanted, row.supported), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    RecognitionLanguages, LanguageTable,
    ::testing::Values(
        LanguageCase{"japaneseThenEnglish", {"ja-JP", "en-US"}, {"en-US", "de-DE", "ja-JP"}, {"ja-JP", "en-US"}},
        LanguageCase{"unsupportedLeftOut", {"ko-KR", "en-US"}, {"en-US"}, {"en-US"}},
        LanguageCase{"listUnreadable", {"ja-JP", "en-US"}, {}, {"en-US"}},
        LanguageCase{"noneSupportedFallsBack", {"zh-Hant"}, {"de-DE"}, {"en-US"}},
        LanguageCase{"repeatsKeptOnce", {"de-DE", "de-DE", "en-US"}, {"de-DE", "en-US"}, {"de-DE", "en-US"}}),
    VorellTest::CaseName{});

// Rows 0..height: text lines are painted as dense vertical stripes, blank rows stay white.
QImage stripedPicture(int height, const std::vector<std::pair<int, int>>& textRows, bool border) {
  QImage picture(300, height, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  for (const auto& [top, bottom] : textRows) {
    for (int x = 10; x < 290; x += 6) painter.fillRect(x, top, 3, bottom - top, Qt::black);
  }
  if (border) painter.fillRect(150, 0, 1, height, Qt::gray);
  return picture;
}

TEST(TextBands, RowsWithLettersAreNotBlankButBordersAre) {
  const QImage picture = stripedPicture(40, {{10, 20}}, true);

  const auto blank = TextBands::blankRows(picture);

  ASSERT_EQ(blank.size(), 40u);
  for (int row = 0; row < 40; ++row) EXPECT_EQ(blank[static_cast<std::size_t>(row)], row < 10 || row >= 20) << row;
}

std::vector<bool> rowsFrom(int count, const std::vector<std::pair<int, int>>& textRows) {
  std::vector<bool> blank(static_cast<std::size_t>(count), true);
  for (const auto& [top, bottom] : textRows) {
    for (int row = top; row < bottom; ++row) blank[static_cast<std::size_t>(row)] = false;
  }
  return blank;
}

// Lines of text 14 rows high every 20 rows, from row 3 on.
std::vector<std::pair<int, int>> evenLines(int count) {
  std::vector<std::pair<int, int>> lines;
  for (int top = 3; top + 14 < count; top += 20) lines.emplace_back(top, top + 14);
  return lines;
}

using Bands = std::vector<TextBands::Band>;

struct BandCase {
  std::string_view name;
  std::vector<bool> blank;
  int wanted;
  Bands expected;
};

class BandTable : public ::testing::TestWithParam<BandCase> {};

TEST_P(BandTable, CutsOnlyBetweenLines) {
  const auto& row = GetParam();

  const Bands bands = TextBands::split(row.blank, row.wanted);

  EXPECT_EQ(bands, row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    TextBands, BandTable,
    ::testing::Values(
        BandCase{"nothing", {}, 8, {}}, BandCase{"oneWanted", rowsFrom(400, evenLines(400)), 1, {{0, 400}}},
        BandCase{"tooShortToCut", rowsFrom(100, evenLines(100)), 8, {{0, 100}}},
        // Gaps of rows 17..22 and so on: each cut falls in the middle of the gap nearest its share.
        BandCase{"fourEvenShares", rowsFrom(400, evenLines(400)), 4, {{0, 100}, {100, 200}, {200, 300}, {300, 400}}},
        BandCase{"noBlankRowsNoCut", rowsFrom(400, {{0, 400}}), 4, {{0, 400}}},
        // Only one gap, at rows 180..200; the other cuts have no blank run near them.
        BandCase{"onlyGapNearAShareIsCut", rowsFrom(400, {{0, 180}, {200, 400}}), 4, {{0, 190}, {190, 400}}},
        // A gap of two rows is too thin to be a space between lines.
        BandCase{"thinGapIsNotCut", rowsFrom(400, {{0, 199}, {201, 400}}), 2, {{0, 400}}},
        // 256 rows allow four bands; cuts that would leave a band under the minimum are left out.
        BandCase{"neverThinnerThanTheMinimum", rowsFrom(256, evenLines(256)), 8, {{0, 80}, {80, 160}, {160, 256}}}),
    VorellTest::CaseName{});

TextRuns::Run word(const char* text, int x, int width, int y = 10, int height = 20) {
  return TextRuns::Run{QString::fromUtf8(text), QRect(x, y, width, height)};
}

struct RunCase {
  std::string_view name;
  std::vector<TextRuns::Run> words;
  std::vector<TextRuns::Run> expected;
};

class RunTable : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunTable, JoinsWordsIntoRuns) {
  EXPECT_EQ(TextRuns::fromWords(GetParam().words), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    TextRuns, RunTable,
    ::testing::Values(RunCase{"nothing", {}, {}},
                      RunCase{"wordsJoinedLeftToRight",
                              {word("world", 70, 50), word("Hello", 0, 60)},
                              {TextRuns::Run{QStringLiteral("Hello world"), QRect(0, 10, 120, 20)}}},
                      // A gap of the line's height still joins; one more pixel starts a new run.
                      RunCase{"gapOfTheLineHeightJoins",
                              {word("a", 0, 10), word("b", 30, 10)},
                              {TextRuns::Run{QStringLiteral("a b"), QRect(0, 10, 40, 20)}}},
                      RunCase{"widerGapStartsARun",
                              {word("Name", 0, 40), word("Size", 61, 40)},
                              {word("Name", 0, 40), word("Size", 61, 40)}},
                      RunCase{"chineseWithoutBlanks",
                              {word("中文", 0, 40), word("字", 44, 20), word("OK", 68, 20)},
                              {TextRuns::Run{QString::fromUtf8("中文字 OK"), QRect(0, 10, 88, 20)}}},
                      RunCase{"japaneseKanaWithoutBlanks",
                              {word("こんにちは", 0, 100), word("世界", 104, 40)},
                              {TextRuns::Run{QString::fromUtf8("こんにちは世界"), QRect(0, 10, 144, 20)}}},
                      RunCase{"koreanKeepsBlanks",
                              {word("안녕하세요", 0, 100), word("세계", 110, 40)},
                              {TextRuns::Run{QString::fromUtf8("안녕하세요 세계"), QRect(0, 10, 150, 20)}}},
                      RunCase{"emptyWordsLeftOut", {word("", 0, 10), word("x", 20, 10)}, {word("x", 20, 10)}}),
    VorellTest::CaseName{});

}  // namespace
