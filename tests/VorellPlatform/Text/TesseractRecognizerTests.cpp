#include "VorellPlatform/Text/TesseractRecognizer.h"

#include "VorellCore/Phrases/InterfaceLanguage.h"
#include "VorellCore/Text/TextAssembly.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/TemporaryFolder.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <variant>
#include <vector>

using VorellPlatform::TesseractRecognizer;
using namespace Vorell;

namespace {

struct Line {
  QString text;
  QString family;
  int pixelSize;
};

// Dark text on a light window background, as a screen shows it, one line under another.
QImage picture(const std::vector<Line>& lines, int width = 900) {
  int height = 30;
  for (const auto& line : lines) height += line.pixelSize * 2;
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(246, 246, 246));
  QPainter painter(&image);
  painter.setPen(QColor(30, 30, 30));
  int baseline = 20;
  for (const auto& line : lines) {
    QFont font(line.family);
    font.setPixelSize(line.pixelSize);
    painter.setFont(font);
    baseline += line.pixelSize * 3 / 2;
    painter.drawText(24, baseline, line.text);
    baseline += line.pixelSize / 2;
  }
  return image;
}

QString read(TesseractRecognizer& reader, const QImage& image, const std::vector<std::string>& languages) {
  auto result = reader.recognize(image, languages);
  if (const auto* error = std::get_if<TextRecognitionError>(&result)) {
    ADD_FAILURE() << "recognition failed: " << message(*error, InterfaceLanguage::english);
    return {};
  }
  return TextAssembly::assemble(std::get<std::vector<TextFragment>>(result));
}

struct ReadingCase {
  const char* name;
  std::vector<Line> lines;
  std::vector<std::string> languages;
  const char* expected;
};

class ReadingTable : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(ReadingTable, ReadsRenderedText) {
  TesseractRecognizer reader;

  EXPECT_EQ(read(reader, picture(GetParam().lines), GetParam().languages).toStdString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    TesseractRecognizer, ReadingTable,
    ::testing::Values(
        ReadingCase{"helloWorldInTwoFonts",
                    {{QStringLiteral("Hello world"), QStringLiteral("DejaVu Sans"), 20},
                     {QStringLiteral("Hello world"), QStringLiteral("DejaVu Serif"), 20}},
                    {"en-US"},
                    "Hello world\nHello world"},
        ReadingCase{"german",
                    {{QString::fromUtf8("Grüße aus München, schöne Straße"), QStringLiteral("DejaVu Sans"), 20}},
                    {"de-DE", "en-US"},
                    "Grüße aus München, schöne Straße"},
        ReadingCase{"japanese",
                    {{QString::fromUtf8("日本語の文章を読みます"), QStringLiteral("Noto Sans CJK JP"), 24}},
                    {"ja-JP", "en-US"},
                    "日本語の文章を読みます"}),
    [](const auto& row) { return std::string(row.param.name); });

// One line of interface text in each interface language, read with that language's
// recognition languages, at the sizes screens show text. The whole line must come back
// as it was written: the engine's own word spacing, nothing lost, nothing added.
struct LanguageLine {
  const char* name;
  InterfaceLanguage language;
  const char* family;
  const char* text;
};

struct LanguageCase {
  LanguageLine line;
  int pixelSize;
  friend void PrintTo(const LanguageCase& row, std::ostream* out) { *out << row.line.name << row.pixelSize; }
};

class LanguageTable : public ::testing::TestWithParam<LanguageCase> {};

TesseractRecognizer& sharedReader() {
  static TesseractRecognizer reader({}, 1);
  return reader;
}

TEST_P(LanguageTable, ReadsALineOfEachLanguageAsWritten) {
  const LanguageCase& row = GetParam();
  const QString text = QString::fromUtf8(row.line.text);
  QFont font(QString::fromUtf8(row.line.family));
  font.setPixelSize(row.pixelSize);
  const int width = QFontMetrics(font).horizontalAdvance(text) + 48;

  const QString found = read(sharedReader(), picture({{text, font.family(), row.pixelSize}}, width),
                             row.line.language.recognitionLanguages());

  EXPECT_EQ(found.toStdString(), row.line.text);
}

std::vector<LanguageCase> languageCases() {
  const std::vector<LanguageLine> lines{
      {"traditionalChinese", InterfaceLanguage::traditionalChinese, "Noto Sans CJK TC", "螢幕上的文字可以直接複製"},
      {"simplifiedChinese", InterfaceLanguage::simplifiedChinese, "Noto Sans CJK SC", "屏幕上的文字可以直接复制"},
      {"english", InterfaceLanguage::english, "DejaVu Sans", "Copy the text on your screen"},
      {"japanese", InterfaceLanguage::japanese, "Noto Sans CJK JP", "画面の文字をそのままコピーできます"},
      {"korean", InterfaceLanguage::korean, "Noto Sans CJK KR", "화면의 글자를 그대로 복사합니다"},
      {"german", InterfaceLanguage::german, "DejaVu Sans", "Größe der Schrift über dem Bild ändern"},
      {"french", InterfaceLanguage::french, "DejaVu Sans", "Sélectionnez la zone à copier"},
      {"spanish", InterfaceLanguage::spanish, "DejaVu Sans", "¿Dónde se guardó la captura?"},
  };
  std::vector<LanguageCase> cases;
  for (const auto& line : lines) {
    for (const int size : {14, 18, 24}) cases.push_back({line, size});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryInterfaceLanguage, LanguageTable, ::testing::ValuesIn(languageCases()),
                         [](const auto& row) {
                           return std::string(row.param.line.name) + std::to_string(row.param.pixelSize);
                         });

TEST(TesseractRecognizer, ABlankAreaHasNoText) {
  TesseractRecognizer reader;
  QImage blank(400, 200, QImage::Format_RGB32);
  blank.fill(QColor(246, 246, 246));

  auto result = reader.recognize(blank, {"en-US"});

  ASSERT_TRUE(std::holds_alternative<std::vector<TextFragment>>(result));
  EXPECT_TRUE(std::get<std::vector<TextFragment>>(result).empty());
}

// Lines "Line number 1 of the capture" onwards, tall enough to be read in several bands; the
// text they should read as is written into `expected`.
std::vector<Line> numberedLines(int count, std::string& expected) {
  std::vector<Line> lines;
  for (int index = 1; index <= count; ++index) {
    const QString text = QStringLiteral("Line number %1 of the capture").arg(index);
    lines.push_back({text, QStringLiteral("DejaVu Sans"), 16});
    expected += (index > 1 ? "\n" : "") + text.toStdString();
  }
  return lines;
}

// A tall picture is read in bands on several threads; every line comes back once, in order.
TEST(TesseractRecognizer, LinesAcrossBandsComeBackInOrder) {
  std::string expected;
  const std::vector<Line> lines = numberedLines(24, expected);
  TesseractRecognizer reader({}, 4);

  const QString text = read(reader, picture(lines, 600), {"en-US"});

  EXPECT_EQ(text.toStdString(), expected);
  EXPECT_GE(reader.enginesMade(), 2);
}

TEST(TesseractRecognizer, EnginesAreKeptBetweenReadings) {
  TesseractRecognizer reader({}, 1);
  const QImage image = picture({{QStringLiteral("Hello world"), QStringLiteral("DejaVu Sans"), 20}});

  read(reader, image, {"en-US"});
  read(reader, image, {"en-US"});

  EXPECT_EQ(reader.enginesMade(), 1);
  EXPECT_EQ(reader.enginesKept(), 1);
}

// An engine made while the area is chosen is the one the reading uses, even while it is still
// being made, and it is kept warm like one a reading gave back.
TEST(TesseractRecognizer, APreparedEngineIsTheOneTheReadingUses) {
  TesseractRecognizer reader({}, 1);
  const QImage image = picture({{QStringLiteral("Hello world"), QStringLiteral("DejaVu Sans"), 20}});

  std::thread preparing([&] { reader.prepare({"en-US"}); });
  ASSERT_TRUE(VorellTest::eventually([&] { return reader.enginesPreparing() + reader.enginesKept() > 0; }));
  const QString text = read(reader, image, {"en-US"});
  preparing.join();
  reader.prepare({"en-US"});

  EXPECT_EQ(text.toStdString(), "Hello world");
  EXPECT_EQ(reader.enginesMade(), 1);
  EXPECT_EQ(reader.enginesKept(), 1);
}

// The engines hold the models (hundreds of MB for a reading on every core); they go once no
// reading has used them for the warm time, and the next reading makes them again.
TEST(TesseractRecognizer, KeptEnginesGoOnceColdAndComeBackForTheNextReading) {
  TesseractRecognizer reader({}, 1, std::chrono::milliseconds(1));
  const QImage image = picture({{QStringLiteral("Hello world"), QStringLiteral("DejaVu Sans"), 20}});

  read(reader, image, {"en-US"});
  ASSERT_TRUE(VorellTest::eventually([&] { return reader.enginesKept() == 0; }));

  EXPECT_EQ(read(reader, image, {"en-US"}).toStdString(), "Hello world");
  EXPECT_EQ(reader.enginesMade(), 2);
}

TEST(TesseractRecognizer, BoxesAreNormalisedWithTheOriginAtTheBottomLeft) {
  TesseractRecognizer reader;
  QImage image(400, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(24);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(20, 170, QStringLiteral("Bottom"));
  painter.end();

  auto result = reader.recognize(image, {"en-US"});

  const auto& fragments = std::get<std::vector<TextFragment>>(result);
  ASSERT_EQ(fragments.size(), 1u);
  EXPECT_EQ(fragments[0].text, QStringLiteral("Bottom"));
  EXPECT_NEAR(fragments[0].box.x(), 20.0 / 400, 0.02);
  EXPECT_LT(fragments[0].box.y(), 0.25);
  EXPECT_GT(fragments[0].box.y(), 0.1);
}

TEST(TesseractRecognizer, LanguagesAreThoseWithAModel) {
  VorellTest::TemporaryFolder folder;
  VorellTest::writeFile(folder / "jpn.traineddata", "x");
  VorellTest::writeFile(folder / "eng.traineddata", "x");
  VorellTest::writeFile(folder / "xyz.traineddata", "x");

  EXPECT_EQ(TesseractRecognizer(QString::fromStdString(folder.path().string())).supportedLanguages(),
            (std::vector<std::string>{"en-US", "ja-JP"}));
  EXPECT_TRUE(TesseractRecognizer(QString::fromStdString((folder / "missing").string())).supportedLanguages().empty());
}

TEST(TesseractRecognizer, ABrokenModelIsMissingWithItsPackageNotACrash) {
  VorellTest::TemporaryFolder folder;
  VorellTest::writeFile(folder / "eng.traineddata", "not a model");
  TesseractRecognizer reader(QString::fromStdString(folder.path().string()), 2);

  auto result = reader.recognize(picture({{QStringLiteral("Hello"), QStringLiteral("DejaVu Sans"), 20}}), {"en-US"});

  ASSERT_TRUE(std::holds_alternative<TextRecognitionError>(result));
  EXPECT_EQ(std::get<TextRecognitionError>(result),
            TextRecognitionError(TextRecognitionError::languageDataMissing, {{"en-US", "tesseract-ocr-eng"}}));
}

// An empty Japanese model beside a good English one: Tesseract leaves the broken one out
// without a word and would read Japanese with English models alone.
TEST(TesseractRecognizer, AnEmptyModelBesideAGoodOneIsMissingAndTheGoodOneStillReads) {
  VorellTest::TemporaryFolder folder;
  std::filesystem::create_symlink(
      std::filesystem::path(TesseractRecognizer::defaultDataFolder().toStdString()) / "eng.traineddata",
      folder / "eng.traineddata");
  VorellTest::writeFile(folder / "jpn.traineddata", "");
  TesseractRecognizer reader(QString::fromStdString(folder.path().string()), 1);
  const QImage image = picture({{QStringLiteral("Hello world"), QStringLiteral("DejaVu Sans"), 20}});

  auto both = reader.recognize(image, {"ja-JP", "en-US"});
  const QString english = read(reader, image, {"en-US"});

  ASSERT_TRUE(std::holds_alternative<TextRecognitionError>(both));
  EXPECT_EQ(std::get<TextRecognitionError>(both),
            TextRecognitionError(TextRecognitionError::languageDataMissing, {{"ja-JP", "tesseract-ocr-jpn"}}));
  EXPECT_EQ(english, QStringLiteral("Hello world"));
  EXPECT_EQ(reader.enginesMade(), 1) << "the engine that loaded English alone is used again";
}

// A model damaged after the first engine loaded it: the engines that can no longer be made
// leave their bands to the warm one, and the reading is whole.
TEST(TesseractRecognizer, EnginesThatCannotBeMadeLeaveTheirBandsToTheOthers) {
  VorellTest::TemporaryFolder folder;
  std::filesystem::copy_file(
      std::filesystem::path(TesseractRecognizer::defaultDataFolder().toStdString()) / "eng.traineddata",
      folder / "eng.traineddata");
  TesseractRecognizer reader(QString::fromStdString(folder.path().string()), 4);
  read(reader, picture({{QStringLiteral("Hello world"), QStringLiteral("DejaVu Sans"), 20}}), {"en-US"});
  ASSERT_EQ(reader.enginesKept(), 1);
  VorellTest::writeFile(folder / "eng.traineddata", "");
  std::string expected;
  const std::vector<Line> lines = numberedLines(24, expected);

  const QString text = read(reader, picture(lines, 600), {"en-US"});

  EXPECT_EQ(text.toStdString(), expected);
  EXPECT_EQ(reader.enginesMade(), 1);
}

// The library loads the older engine's table of look-alike characters through its symbol
// table, where the program's own empty loader must come first: without it every engine takes
// five times as long to make, and nothing else tells.
TEST(TesseractRecognizer, TheLookAlikeTableLoaderFoundFirstIsTheProgramsOwn) {
  void* loader = dlsym(RTLD_DEFAULT, "_ZN9tesseract13UnicharAmbigs13LoadUniversalERKNS_10UNICHARSETEPS1_");
  ASSERT_NE(loader, nullptr) << "the program does not put its loader in its symbol table";
  Dl_info found{};
  Dl_info program{};
  ASSERT_NE(dladdr(loader, &found), 0);
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&numberedLines), &program), 0);

  EXPECT_EQ(found.dli_fbase, program.dli_fbase) << "found in " << found.dli_fname;
}

TEST(TesseractRecognizer, ANullPictureIsUnreadable) {
  TesseractRecognizer reader;

  auto result = reader.recognize(QImage(), {"en-US"});

  EXPECT_EQ(std::get<TextRecognitionError>(result), TextRecognitionError::pictureUnreadable);
}

}  // namespace
