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

TextRecognitionError missing(std::vector<std::string> codes) {
  std::vector<TextRecognitionError::MissingLanguage> languages;
  for (auto& code : codes) languages.push_back({code, "package-" + code});
  return {TextRecognitionError::languageDataMissing, std::move(languages)};
}

struct MissingCase {
  std::string_view name;
  InterfaceLanguage interface;
  Strings chosen;
  TextRecognitionError error;
  Strings expected;
};

class MissingTable : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingTable, ReadsWithWhatLoadedOnlyWhenTheInterfacesOwnLanguageDid) {
  const auto& row = GetParam();

  EXPECT_EQ(RecognitionLanguages::withoutMissing(row.chosen, row.error, RecognitionLanguages::own(row.interface)),
            row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    RecognitionLanguages, MissingTable,
    ::testing::Values(
        MissingCase{"ownLanguageBroken", InterfaceLanguage::japanese, {"ja-JP", "en-US"}, missing({"ja-JP"}), {}},
        MissingCase{
            "otherLanguageBroken", InterfaceLanguage::japanese, {"ja-JP", "en-US"}, missing({"en-US"}), {"ja-JP"}},
        // English reads with the Traditional Chinese list first; English itself is its own language.
        MissingCase{
            "englishWithoutChinese", InterfaceLanguage::english, {"zh-Hant", "en-US"}, missing({"zh-Hant"}), {"en-US"}},
        MissingCase{"englishBroken", InterfaceLanguage::english, {"zh-Hant", "en-US"}, missing({"en-US"}), {}},
        MissingCase{"nothingLeft", InterfaceLanguage::korean, {"en-US"}, missing({"en-US"}), {}}),
    VorellTest::CaseName{});

TEST(TextRecognitionError, AMissingLanguageIsNamedWithItsPackage) {
  const TextRecognitionError error(TextRecognitionError::languageDataMissing,
                                   {{"ja-JP", "tesseract-ocr-jpn"}, {"en-US", "tesseract-ocr-eng"}});

  EXPECT_EQ(message(error, InterfaceLanguage::english),
            "The text models for 日本語, English are missing or damaged. Install tesseract-ocr-jpn tesseract-ocr-eng "
            "and try again.");
  EXPECT_EQ(message(error, InterfaceLanguage::german),
            "Die Textmodelle für 日本語, English fehlen oder sind beschädigt. Installieren Sie tesseract-ocr-jpn "
            "tesseract-ocr-eng und versuchen Sie es erneut.");
  const TextRecognitionError japanese(TextRecognitionError::languageDataMissing, {{"ja-JP", "tesseract-ocr-jpn"}});
  EXPECT_EQ(message(japanese, InterfaceLanguage::japanese),
            "日本語の文字モデルが見つからないか壊れています。tesseract-ocr-jpn "
            "をインストールしてから、もう一度お試しください。");
  EXPECT_EQ(message(japanese, InterfaceLanguage::traditionalChinese),
            "日本語的文字模型不見了或已損壞。請安裝 tesseract-ocr-jpn 後再試一次。");
}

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
        BandCase{"neverThinnerThanTheMinimum", rowsFrom(256, evenLines(256)), 8, {{0, 80}, {80, 180}, {180, 256}}},
        // Text only in the top half: the shares are of its lines, not of the height, so no
        // band is left with nothing to read.
        BandCase{"textOnlyAtTheTopIsShared",
                 rowsFrom(800, evenLines(400)),
                 4,
                 {{0, 100}, {100, 200}, {200, 300}, {300, 800}}}),
    VorellTest::CaseName{});

TEST(TextBands, CountsLinesButNotTheGapsInsideOne) {
  // An accent two rows above its letter, then a line under a wide gap.
  const auto blank = rowsFrom(60, {{2, 4}, {6, 20}, {30, 44}});

  EXPECT_EQ(TextBands::lineCount(blank, {0, 60}), 2);
  EXPECT_EQ(TextBands::lineCount(blank, {0, 25}), 1);
  EXPECT_EQ(TextBands::lineCount(blank, {45, 60}), 0);
  EXPECT_EQ(TextBands::lineCount(rowsFrom(200, evenLines(200)), {0, 200}), 10);
}

TextRuns::Run word(const char* text, int x, int width, int y = 10, int height = 20) {
  return TextRuns::Run{QString::fromUtf8(text), QRect(x, y, width, height)};
}

// A word the reader saw written on to the one before it.
TextRuns::Run joined(const char* text, int x, int width) {
  return TextRuns::Run{QString::fromUtf8(text), QRect(x, 10, width, 20), false};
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
                      // The reader's own spacing, whatever the script: Korean syllables of one word
                      // are written together, its words apart; Chinese beside Latin as it was seen.
                      RunCase{"koreanSyllablesTogetherWordsApart",
                              {word("화", 0, 20), joined("면의", 20, 40), word("글", 70, 20), joined("자를", 90, 40)},
                              {TextRuns::Run{QString::fromUtf8("화면의 글자를"), QRect(0, 10, 130, 20)}}},
                      RunCase{"chineseAndLatinAsSeen",
                              {word("中文", 0, 40), joined("字", 44, 20), word("OK", 68, 20)},
                              {TextRuns::Run{QString::fromUtf8("中文字 OK"), QRect(0, 10, 88, 20)}}},
                      RunCase{"latinWordsTheReaderSawTogether",
                              {word("Screen", 0, 60), joined("shot", 60, 40)},
                              {TextRuns::Run{QStringLiteral("Screenshot"), QRect(0, 10, 100, 20)}}},
                      RunCase{"emptyWordsLeftOut", {word("", 0, 10), word("x", 20, 10)}, {word("x", 20, 10)}}),
    VorellTest::CaseName{});

}  // namespace
