/*
 * Follows recognized text from a reader's pieces to the joined text, the clipboard, the notice and
 * the window that shows it, then through editing, saving and the extra action. The open window,
 * the clipboard and the notices are reached through statics, so the fixture installs its own
 * clipboard before each test and clears up after it. Tests of the reading itself need no fixture:
 * they pass in a reader with fixed answers, or Tesseract with a prepared model folder.
 */
#include "VorellApp/Text/TextResults.h"

#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/GlassShadow.h"
#include "VorellApp/Interface/InfoButton.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "tests/Support/FailingSteps.h"
#include "tests/Support/TemporaryFolder.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QThread>

#include "VorellPlatform/Clipboard/Pasteboard.h"
#include "VorellPlatform/Text/TesseractRecognizer.h"
#include "VorellPlatform/Text/TextRecognizer.h"
#include "VorellCore/Text/RecognitionLanguages.h"
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace Vorell;

namespace {

// A clipboard in memory. The count rises with each accepted text, so a count of 0 proves that no
// text was written, and a refused write leaves the held text as it was.
class KeepingPasteboard final : public VorellPlatform::Pasteboard {
public:
  std::int64_t changeCount() const override { return count; }
  bool writeImage(const QImage&, double, const QByteArray&) override { return false; }
  bool writeText(const QString& text) override {
    if (refuses) return false;
    held = text;
    ++count;
    return true;
  }
  std::int64_t count = 0;
  bool refuses = false;
  QString held = QStringLiteral("what the user copied");
};

// A reader that answers with fixed pieces and remembers the languages it was asked for.
class FixedReader final : public VorellPlatform::TextRecognizer {
public:
  std::vector<std::string> supportedLanguages() const override { return supported; }
  Result recognize(const QImage&, const std::vector<std::string>& languages) override {
    asked = languages;
    return answer;
  }
  std::vector<std::string> supported;
  std::vector<std::string> asked;
  // Starts as a successful reading with no pieces; a test can put pieces or an error here instead.
  Result answer = std::vector<TextFragment>{};
};

// Handling one event can queue another, so a single round might leave follow-up work undone.
void settle() {
  for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
}

class TextResultsTest : public ::testing::Test {
public:
  // The tests compare whole English sentences, so the language is pinned for the life of the
  // fixture.
  InterfaceLanguageOverride english{InterfaceLanguage::english};
  // Shared with TextResults, so that a test can look at what was written after the call.
  std::shared_ptr<KeepingPasteboard> pasteboard = std::make_shared<KeepingPasteboard>();

  void SetUp() override { TextResults::setPasteboard(pasteboard); }
  // The order matters: the window is closed and its events run while the test clipboard is still
  // in place, and then the clipboard is taken out. A window left open would still be the shown one
  // in the next test.
  void TearDown() override {
    if (auto open = TextResults::shown(); open && open->window()) open->window()->close();
    settle();
    TextResults::setPasteboard(nullptr);
  }
  static std::string lastNotice() {
    const auto& text = NoticeCenter::shared().lastNoticeText();
    // No notice yet reads as an empty string.
    return text ? text->toStdString() : std::string();
  }
};

TEST_F(TextResultsTest, CopiesTheTextSaysHowManyCharactersAndShowsIt) {
  TextResults::copyRecognizedText(QStringLiteral("Hello world"), true);

  EXPECT_EQ(pasteboard->held, QStringLiteral("Hello world"));
  // "Hello world" has 11 characters with its space; the count leaves the space out and says 10.
  EXPECT_EQ(lastNotice(), "Recognized text copied (10 characters)");
  const auto controller = TextResults::shown();
  ASSERT_TRUE(controller);
  EXPECT_EQ(TextResults::shownText(), QStringLiteral("Hello world"));
  EXPECT_EQ(controller->count()->text(), QStringLiteral("10 characters"));
  EXPECT_EQ(controller->window()->windowTitle(), QStringLiteral("Recognized Text"));
  // The size of a window without a save name; one with a save name opens at 620 by 520.
  EXPECT_EQ(controller->window()->size(), QSize(520, 360));
  EXPECT_TRUE(controller->window()->isVisible());
  // Asks whether the piece of glass that carries the button would show with its window. The glass
  // is what has to be hidden, not just the button on it.
  EXPECT_FALSE(controller->saveButton()->glass()->isVisibleTo(controller->window()));
  EXPECT_FALSE(controller->extraButton()->glass()->isVisibleTo(controller->window()));
  EXPECT_FALSE(controller->textView()->isReadOnly());
}

TEST_F(TextResultsTest, TheExplanationNamesThisComputerAndNothingIsCopiedWhenNotAsked) {
  TextResults::copyRecognizedText(QStringLiteral("x"), false);

  const auto* info = TextResults::shown()->window()->findChild<InfoButton*>(QStringLiteral("infoButton"));
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->explanation().contains(QStringLiteral("Recognition is done on this computer")))
      << info->explanation().toStdString();
  EXPECT_FALSE(info->explanation().contains(QStringLiteral("Mac")));
  // Compares the number of writes instead of the text, so a write of any content would be noticed.
  EXPECT_EQ(pasteboard->count, 0);
}

TEST_F(TextResultsTest, ARefusedClipboardKeepsWhatTheUserCopiedAndSaysNothingCopied) {
  pasteboard->refuses = true;
  // Notices outlive a test, so the last text could come from an earlier one. An unchanged
  // generation shows that no new notice was posted.
  const std::uint64_t before = NoticeCenter::shared().noticeGeneration();

  TextResults::copyRecognizedText(QStringLiteral("Hello world"), true);

  EXPECT_EQ(pasteboard->held, QStringLiteral("what the user copied"));
  EXPECT_EQ(NoticeCenter::shared().noticeGeneration(), before);
  // A refused copy must not cost the user the result: the window still opens with the text.
  EXPECT_TRUE(TextResults::shown());
}

TEST_F(TextResultsTest, EditingUpdatesTheCountAndCopyAllCopiesTheEditedText) {
  TextResults::copyRecognizedText(QStringLiteral("Hello world"), true);
  const auto controller = TextResults::shown();

  controller->textView()->setPlainText(QStringLiteral("Hello\tthere, world"));
  controller->copyButton()->click();

  // The tab and the space are both left out: "Hello" is 5, "there," is 6 and "world" is 5, which
  // makes 16.
  EXPECT_EQ(controller->count()->text(), QStringLiteral("16 characters"));
  // The clipboard gets the text with its tab; blanks are dropped for counting alone.
  EXPECT_EQ(pasteboard->held, QStringLiteral("Hello\tthere, world"));
  EXPECT_EQ(lastNotice(), "Copied to the clipboard");
}

TEST_F(TextResultsTest, ASecondCaptureClosesTheFirstWindow) {
  TextResults::copyRecognizedText(QStringLiteral("first"), true);
  const auto first = TextResults::shown();
  const auto report = TextResults::showWindow(QStringLiteral("report"), QStringLiteral("Report"), QString(),
                                              QStringLiteral("r.txt"), {});
  // These two calls put the report in the first window's place, so the next capture has a window
  // of another kind to replace.
  TextResults::replaceShown(report);
  TextResults::present(*report);
  EXPECT_FALSE(first->window()->isVisible());

  TextResults::copyRecognizedText(QStringLiteral("second"), true);
  settle();

  EXPECT_FALSE(report->window()->isVisible());
  ASSERT_TRUE(TextResults::shown());
  EXPECT_EQ(TextResults::shownText(), QStringLiteral("second"));
  // The second capture must bring a controller of its own and not refill the report's window.
  EXPECT_NE(TextResults::shown(), report);
}

TEST_F(TextResultsTest, ClosingTheWindowForgetsIt) {
  TextResults::copyRecognizedText(QStringLiteral("text"), true);

  TextResults::shown()->window()->close();
  // Lets the work that follows the close run before the shown window is asked for again.
  settle();

  EXPECT_FALSE(TextResults::shown());
  // The shown text is gone together with the window, not kept as an empty string.
  EXPECT_FALSE(TextResults::shownText());
}

TEST_F(TextResultsTest, AWindowWithASaveNameIsLargerAndSavesItsTextAsUTF8) {
  VorellTest::TemporaryFolder folder;
  const auto controller = TextResults::showWindow(QString::fromUtf8("Grüße 中文"), QStringLiteral("Report"), QString(),
                                                  QStringLiteral("report.txt"), {});

  // Takes the path directly, as if it had been picked, so no file dialog opens in the test.
  controller->saveChosen(QString::fromStdString((folder / "report.txt").string()));

  EXPECT_EQ(controller->window()->size(), QSize(620, 520));
  EXPECT_TRUE(controller->saveButton()->glass()->isVisibleTo(controller->window()));
  // Compares raw bytes: "Grüße" takes 7 in UTF-8, the space 1 and the two Chinese characters 3
  // each, so the file holds 14.
  EXPECT_EQ(VorellTest::readFile(folder / "report.txt"), "Grüße 中文");
  EXPECT_EQ(lastNotice(), "Saved as report.txt");
}

TEST_F(TextResultsTest, AFailedSaveSaysWhyAndKeepsTheText) {
  VorellTest::TemporaryFolder folder;
  const auto controller =
      TextResults::showWindow(QStringLiteral("kept"), QStringLiteral("Report"), QString(), QStringLiteral("r.txt"), {});

  // The folder "missing" is never created, so the file cannot be written.
  controller->saveChosen(QString::fromStdString((folder / "missing" / "r.txt").string()));

  // Searching backwards from position 0 is a test for the start of the string; the reason after
  // the colon is left open.
  EXPECT_EQ(lastNotice().rfind("It could not be saved: ", 0), 0u) << lastNotice();
  EXPECT_EQ(NoticeCenter::shared().lastNoticePlace(), MessagePlace::bottom());
  // The text stays in the window, so the user can try another place.
  EXPECT_EQ(controller->text(), QStringLiteral("kept"));
}

TEST_F(TextResultsTest, ASaveEndsWithTheOldFileOrTheNewOneWhateverFails) {
  const auto controller = TextResults::showWindow(QString::fromUtf8("Grüße 中文"), QStringLiteral("Report"), QString(),
                                                  QStringLiteral("report.txt"), {});

  // Saving reports its outcome through the notice, so the step turns that into a result: nothing
  // for "Saved as report.txt", and the notice's own text for anything else. The calls it is given
  // are passed on to the save.
  VorellTest::expectOldOrNewWhateverFails(
      "report.txt", [&](const std::filesystem::path& folder, const TransactionCalls& calls) {
        controller->saveChosen(QString::fromStdString((folder / "report.txt").string()), calls);
        const std::string told = lastNotice();
        return told == "Saved as report.txt" ? std::nullopt : std::optional<std::string>(told);
      });
}

TEST_F(TextResultsTest, TheExtraActionGetsTheCurrentText) {
  QString given;
  const auto controller =
      TextResults::showWindow(QStringLiteral("report"), QStringLiteral("Report"), QString(), std::nullopt,
                              TextResults::ExtraAction{QStringLiteral("Send"), "vorell.copy", QStringLiteral("Send it"),
                                                       [&given](const QString& text) { given = text; }});
  // Changed after the action was set up. The handler must get "edited", so the text has to be read
  // at the click and not when the window is built.
  controller->textView()->setPlainText(QStringLiteral("edited"));

  controller->extraButton()->click();

  EXPECT_TRUE(controller->extraButton()->glass()->isVisibleTo(controller->window()));
  EXPECT_EQ(given, QStringLiteral("edited"));
}

// Without an extra action its button is hidden from the start, and so is its shadow, which lay
// under the character count as a cut-off rounded end.
TEST_F(TextResultsTest, NoShadowShowsForTheHiddenExtraButton) {
  const auto controller =
      TextResults::showWindow(QStringLiteral("report"), QStringLiteral("Report"), QString(), std::nullopt, {});
  controller->window()->show();

  // One shadow for each piece on show, none for the hidden one.
  const auto pieces = controller->window()->findChildren<GlassPiece*>();
  const auto shadows = controller->window()->findChildren<GlassShadow*>();
  const auto shows = [&](const QWidget* widget) { return widget->isVisibleTo(controller->window()); };
  // Compares totals, so a shadow left visible for a hidden piece makes the two numbers differ.
  EXPECT_EQ(std::count_if(shadows.begin(), shadows.end(), shows), std::count_if(pieces.begin(), pieces.end(), shows));
  EXPECT_FALSE(controller->extraButton()->glass()->isVisibleTo(controller->window()));
  controller->window()->close();
}

// Holds what the reader says it supports and the languages it must then be asked for, in order of
// preference.
struct LanguageCase {
  const char* name;
  std::vector<std::string> supported;
  std::vector<std::string> asked;
};

class RecognitionLanguagesTable : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(RecognitionLanguagesTable, AsksTheReaderForTheInterfaceLanguagesItSupports) {
  FixedReader reader;
  reader.supported = GetParam().supported;
  // The pieces come in the wrong order on purpose. Both have the same top, 0.4, so they form one
  // line and are sorted by their left edges. "Hello" ends at 0.1 + 0.2 = 0.3 and "world" starts at
  // 0.5; that gap becomes a tab.
  reader.answer = std::vector<TextFragment>{{QStringLiteral("world"), QRectF(0.5, 0.4, 0.2, 0.1)},
                                            {QStringLiteral("Hello"), QRectF(0.1, 0.4, 0.2, 0.1)}};

  const auto text = TextResults::recognizeText(InterfaceLanguage(InterfaceLanguage::japanese).recognitionLanguages(),
                                               QImage(4, 4, QImage::Format_RGB32), reader);

  EXPECT_EQ(reader.asked, GetParam().asked);
  EXPECT_EQ(std::get<QString>(text), QStringLiteral("Hello\tworld"));
}

// The reader's list decides what is asked, but the interface's order wins: Japanese comes before
// English although the reader lists English first. An empty list falls back to English alone.
INSTANTIATE_TEST_SUITE_P(TextResults, RecognitionLanguagesTable,
                         ::testing::Values(LanguageCase{"japaneseSupported", {"en-US", "ja-JP"}, {"ja-JP", "en-US"}},
                                           LanguageCase{"listUnreadable", {}, {"en-US"}}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(TextResultsRecognition, ReaderErrorsReachTheCallerUnchanged) {
  FixedReader reader;
  reader.answer = TextRecognitionError::pictureUnreadable;

  // The null picture plays no part, since this reader ignores its picture and returns the error it
  // was given.
  const auto text = TextResults::recognizeText({"en-US"}, QImage(), reader);

  EXPECT_EQ(std::get<TextRecognitionError>(text), TextRecognitionError::pictureUnreadable);
}

TEST(TextResultsRecognition, AnswersOnTheMainThreadOnce) {
  // Held by shared pointer because the reading happens on another thread.
  auto reader = std::make_shared<FixedReader>();
  reader->answer = std::vector<TextFragment>{{QStringLiteral("only"), QRectF(0, 0, 1, 1)}};
  std::vector<QString> answers;
  bool onMainThread = false;

  TextResults::recognize(
      QImage(4, 4, QImage::Format_RGB32),
      [&](TextResults::Recognized recognized) {
        // Compares the thread that runs the handler with the application's, since widgets may be
        // touched on that thread alone.
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        answers.push_back(std::get<QString>(recognized));
      },
      reader);
  // A generous limit for a broken run: the reading is on a worker, which a busy machine delays.
  for (int turn = 0; turn < 4000 && answers.empty(); ++turn) {
    QThread::msleep(5);
    // The answer comes back through this thread's event loop, so sleeping without running events
    // would never see it. 4000 turns of 5 ms allow at least 20 seconds.
    QApplication::processEvents();
  }
  // Gives a second, unwanted answer the chance to arrive before the list is compared.
  settle();

  EXPECT_EQ(answers, (std::vector<QString>{QStringLiteral("only")}));
  EXPECT_TRUE(onMainThread);
}

// Real models in a folder of their own, one of them empty, as a broken package leaves it.
struct BrokenModelCase {
  const char* name;
  InterfaceLanguage language;
  const char* emptyModel;
  std::optional<std::string> text;
  std::optional<std::string> failure;
};

class BrokenModelTable : public ::testing::TestWithParam<BrokenModelCase> {};

TEST_P(BrokenModelTable, ReadsWithWhatLoadedOnlyWhenTheInterfacesOwnLanguageLoaded) {
  const auto& row = GetParam();
  VorellTest::TemporaryFolder folder;
  const std::filesystem::path models = VorellPlatform::TesseractRecognizer::defaultDataFolder().toStdString();
  for (const char* name : {"eng", "jpn", "chi_tra"}) {
    const std::string file = std::string(name) + ".traineddata";
    // The chosen model becomes an empty file, present but impossible to load. The others are links
    // to the installed models, so those must exist on the machine that runs the test.
    if (file == std::string(row.emptyModel) + ".traineddata") {
      VorellTest::writeFile(folder / file, "");
    } else {
      std::filesystem::create_symlink(models / file, folder / file);
    }
  }
  VorellPlatform::TesseractRecognizer reader(QString::fromStdString(folder.path().string()), 1);
  QImage picture(400, 80, QImage::Format_RGB32);
  picture.fill(QColor(246, 246, 246));
  QPainter painter(&picture);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(20);
  painter.setFont(font);
  painter.setPen(QColor(30, 30, 30));
  painter.drawText(24, 48, QStringLiteral("Hello world"));
  // Painting must be finished before the picture is handed to the reader.
  painter.end();

  // The last argument names the interface's own language, the one whose model must load. Models
  // for the other languages may fail without stopping the reading.
  const auto read = TextResults::recognizeText(row.language.recognitionLanguages(), picture, reader,
                                               RecognitionLanguages::own(row.language));

  if (row.text) {
    ASSERT_TRUE(std::holds_alternative<QString>(read));
    EXPECT_EQ(std::get<QString>(read).toStdString(), *row.text);
  } else {
    ASSERT_TRUE(std::holds_alternative<TextRecognitionError>(read));
    // The message is asked for in English whatever the row's interface language, so the expected
    // sentences can be compared directly.
    EXPECT_EQ(message(std::get<TextRecognitionError>(read), InterfaceLanguage::english), *row.failure);
  }
}

// With a Japanese interface and an empty jpn model the reading fails, although the English model
// could have read the picture. With an English interface an empty chi_tra model does no harm,
// while an empty eng model stops the reading and the message names the package to install.
INSTANTIATE_TEST_SUITE_P(
    TextResults, BrokenModelTable,
    ::testing::Values(BrokenModelCase{"japaneseInterfaceJapaneseBroken", InterfaceLanguage::japanese, "jpn",
                                      std::nullopt,
                                      "The text models for 日本語 are missing or damaged. Install tesseract-ocr-jpn "
                                      "and try again."},
                      BrokenModelCase{"englishInterfaceChineseBroken", InterfaceLanguage::english, "chi_tra",
                                      "Hello world", std::nullopt},
                      BrokenModelCase{"englishInterfaceEnglishBroken", InterfaceLanguage::english, "eng", std::nullopt,
                                      "The text models for English are missing or damaged. Install tesseract-ocr-eng "
                                      "and try again."}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
