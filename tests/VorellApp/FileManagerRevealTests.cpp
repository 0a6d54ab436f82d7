/*
 * Checks what opening a folder, revealing a capture and following a link do on a desktop where no
 * file manager answers over D-Bus. The request then falls back to the default handler for file
 * addresses, and if that opens nothing either, the user gets a failure notice. The fixture catches
 * the opened addresses in a handler of its own and shows a marker notice first. A test makes its
 * request, runs events until the outcome arrives, and compares the outcome, the addresses opened
 * and the last notice.
 */
#include "VorellApp/Interface/FileManagerReveal.h"

#include "tests/Support/CaseName.h"
#include "VorellCore/Document/OpenCaptures.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "tests/VorellApp/KitTestSupport.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/Support/UrlOpenings.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

using namespace Vorell;
using VorellPlatform::FileManager::Outcome;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;

namespace {

// A picture's marks that crop it: edits that its file does not show.
const std::string cropDocument = R"({"annotations":[],"crop":[[1,2],[3.5,4]],"version":1})";

QUrl urlOf(const std::filesystem::path& path) {
  return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

// No file manager answers on the bus name these tests use: nobody owns it.
class FileManagerRevealTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Together with the process id this gives each test a bus name of its own, such as p120n3 for
    // the third test of process 120. Test programs running side by side therefore do not share
    // one.
    static int made = 0;
    VorellPlatform::FileManager::setServiceName(
        QStringLiteral("org.vorell.Test.NoFileManager.p%1n%2").arg(QCoreApplication::applicationPid()).arg(++made));
    // Qt calls the named method on this object for file addresses, so no real program starts. Qt
    // does not own the object, which must stay alive until the handler is unset.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &handler, "open");
    // A marker notice, so that a test sees whether another one followed.
    NoticeCenter::shared().showNotice(marker, NoticeKind::info, MessagePlace::top(), 1);
  }

  // Handler and service name hold for the whole process. They are put back while the members still
  // exist, so that later tests neither reach a dead handler nor look for the made-up name.
  void TearDown() override {
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    VorellPlatform::FileManager::setServiceName(QStringLiteral("org.freedesktop.FileManager1"));
  }

  // A desktop whose default handler opens nothing: the handler named has no such method.
  void withoutDefaultHandler() { QDesktopServices::setUrlHandler(QStringLiteral("file"), &handler, "missing"); }

  // Gives up after 3000 short runs of the event loop. The outcome returned then is the one that
  // failure tests expect, but the check before it has already failed the test.
  static Outcome waitFor(std::optional<Outcome>& outcome) {
    for (int turn = 0; turn < 3000 && !outcome; ++turn) VorellTest::runEventsFor(5);
    EXPECT_TRUE(outcome.has_value()) << "the desktop never answered";
    return outcome.value_or(Outcome::nothing);
  }

  static const std::optional<QString>& lastText() { return NoticeCenter::shared().lastNoticeText(); }
  // The place can be read without a test for absence because the fixture has already shown the
  // marker.
  static MessagePlace::Case lastPlace() { return NoticeCenter::shared().lastNoticePlace()->placeCase(); }

  // The notices are compared in English, so the override lasts as long as the fixture.
  InterfaceLanguageOverride english{InterfaceLanguage::english};
  const QString marker = QStringLiteral("marker before the request");
  VorellTest::UrlOpenings handler;
  TemporaryFolder temporary;
};

TEST_F(FileManagerRevealTest, AMissingFolderIsCreatedAndOpenedWithoutANote) {
  // Neither of the two levels exists yet, so the parent must be created as well.
  const auto folder = temporary / "Pictures" / "Vorell";
  std::optional<Outcome> outcome;

  openFolderInFileManager(urlOf(folder), nullptr, [&](Outcome result) { outcome = result; });

  EXPECT_EQ(waitFor(outcome), Outcome::defaultHandler);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  ASSERT_EQ(handler.opened.size(), 1u);
  EXPECT_EQ(handler.opened[0], urlOf(folder));
  // The marker is still the last notice, which shows that the request added none.
  EXPECT_EQ(lastText(), marker);
}

TEST_F(FileManagerRevealTest, AFolderWithEditsGetsItsNoteNextToTheWindowThatAsked) {
  writeFile(temporary / "a.png", "media");
  // The marks lie beside the picture under the same base name. They make it an edited capture,
  // whose file does not show the crop.
  writeFile(temporary / "a.vorell.json", cropDocument);
  QWidget window;
  window.resize(300, 200);
  window.show();
  std::optional<Outcome> outcome;

  // With a window given, the note appears next to it. The next test passes none and gets the
  // bottom of the screen.
  openFolderInFileManager(urlOf(temporary.path()), &window, [&](Outcome result) { outcome = result; });

  EXPECT_EQ(waitFor(outcome), Outcome::defaultHandler);
  ASSERT_TRUE(lastText().has_value());
  EXPECT_TRUE(lastText()->startsWith(QStringLiteral("In the file manager are the original files.")))
      << lastText()->toStdString();
  EXPECT_EQ(lastPlace(), MessagePlace::Case::by);
}

TEST_F(FileManagerRevealTest, AFolderWithAnOpenEditedCaptureGetsItsNoteAtTheBottom) {
  writeFile(temporary / "a.png", "media");
  // Reports the picture as open and edited while the folder has no marks file. The note must
  // therefore come from the open captures and not from the disk.
  auto place = OpenCaptures::shared().add([this] {
    return std::vector<OpenCapture>{{temporary / "a.png", CaptureItem::Kind::image, true}};
  });
  std::optional<Outcome> outcome;

  openFolderInFileManager(urlOf(temporary.path()), nullptr, [&](Outcome result) { outcome = result; });

  // The outcome is not compared, but the wait is needed: the notice is read after the request has
  // finished.
  waitFor(outcome);
  ASSERT_TRUE(lastText().has_value());
  EXPECT_TRUE(lastText()->startsWith(QStringLiteral("In the file manager are"))) << lastText()->toStdString();
  EXPECT_EQ(lastPlace(), MessagePlace::Case::bottom);
}

// One way of failing to open a folder: whether the path names a file, and whether the desktop has
// a default handler.
struct FailureCase {
  const char* name;
  bool isFile;
  bool hasDefaultHandler;
};

class FolderFailureTest : public FileManagerRevealTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FolderFailureTest, SaysTheFolderCouldNotBeOpened) {
  const auto folder = GetParam().isFile ? temporary / "a.png" : temporary / "Captures";
  if (GetParam().isFile) writeFile(folder, "media");
  // Replaces the handler set by the fixture, so it has to come before the request.
  if (!GetParam().hasDefaultHandler) withoutDefaultHandler();
  std::optional<Outcome> outcome;

  openFolderInFileManager(urlOf(folder), nullptr, [&](Outcome result) { outcome = result; });

  EXPECT_EQ(waitFor(outcome), Outcome::nothing);
  EXPECT_EQ(lastText(), QStringLiteral("The folder could not be opened in the file manager"));
  EXPECT_EQ(lastPlace(), MessagePlace::Case::bottom);
  // Failures are written to the log as errors.
  ASSERT_FALSE(recentLogLines().empty());
  // The exclamation mark between spaces is how an error reads in a log line. The last line is the
  // one looked at, so nothing else may be logged after the failure.
  EXPECT_NE(recentLogLines().back().find(" ! The folder could not be opened"), std::string::npos)
      << recentLogLines().back();
  // Matters most for the row with a file: there a working handler is in place, and it must not be
  // asked to open something that is no folder.
  EXPECT_TRUE(handler.opened.empty());
}

// The two rows fail for different reasons, a wrong kind of path and a desktop that opens nothing,
// and must end with the same outcome and notice.
INSTANTIATE_TEST_SUITE_P(Folders, FolderFailureTest,
                         ::testing::Values(FailureCase{"aFileIsNoFolder", true, true},
                                           FailureCase{"neitherFileManagerNorDefaultHandler", false, false}),
                         VorellTest::CaseName{});

TEST_F(FileManagerRevealTest, RevealingWithoutAFileManagerOpensTheCapturesFolderAndNotesEveryTime) {
  writeFile(temporary / "a.png", "media");
  writeFile(temporary / "a.vorell.json", cropDocument);
  std::vector<std::optional<QString>> notes;

  for (int time = 0; time < 2; ++time) {
    // The marker is shown again in each round. Otherwise the note of the first round would still
    // be the last one and the second round would pass without a new note.
    NoticeCenter::shared().showNotice(marker, NoticeKind::info, MessagePlace::top(), 1);
    std::optional<Outcome> outcome;
    revealInFileManager(urlOf(temporary / "a.png"), nullptr, [&](Outcome result) { outcome = result; });
    EXPECT_EQ(waitFor(outcome), Outcome::defaultHandler);
    notes.push_back(lastText());
  }

  ASSERT_EQ(handler.opened.size(), 2u);
  // The folder that has the picture is opened, not the picture, which the default handler would
  // take to a viewer.
  EXPECT_EQ(handler.opened[0], urlOf(temporary.path()));
  ASSERT_TRUE(notes[0].has_value());
  EXPECT_TRUE(notes[0]->startsWith(QStringLiteral("In the file manager is the original picture, without the edits")))
      << notes[0]->toStdString();
  EXPECT_EQ(notes[1], notes[0]);
}

TEST_F(FileManagerRevealTest, RevealingAnUneditedCaptureShowsNoNote) {
  // There is no marks file beside the picture, so it has no edits to tell about.
  writeFile(temporary / "a.png", "media");
  std::optional<Outcome> outcome;

  revealInFileManager(urlOf(temporary / "a.png"), nullptr, [&](Outcome result) { outcome = result; });

  EXPECT_EQ(waitFor(outcome), Outcome::defaultHandler);
  EXPECT_EQ(lastText(), marker);
}

// Revealing ends in the same words as opening a folder, since the folder is what the fallback
// tries to open.
TEST_F(FileManagerRevealTest, RevealingWithNothingToShowItSaysSo) {
  writeFile(temporary / "a.png", "media");
  withoutDefaultHandler();
  std::optional<Outcome> outcome;

  revealInFileManager(urlOf(temporary / "a.png"), nullptr, [&](Outcome result) { outcome = result; });

  EXPECT_EQ(waitFor(outcome), Outcome::nothing);
  EXPECT_EQ(lastText(), QStringLiteral("The folder could not be opened in the file manager"));
}

TEST_F(FileManagerRevealTest, LinksOpenByWhatTheyName) {
  VorellTest::UrlOpenings browser;
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
  std::filesystem::create_directories(temporary / "Logs");
  writeFile(temporary / "Logs" / "vorell.log", "lines");
  std::vector<Outcome> outcomes;
  // One callback gathers the three outcomes. Their order is not checked, as the requests are under
  // way together.
  auto record = [&outcomes](Outcome result) { outcomes.push_back(result); };

  openLink(QUrl(QStringLiteral("https://example.org/help")), record);
  openLink(urlOf(temporary / "Logs"), record);
  openLink(urlOf(temporary / "Logs" / "vorell.log"), record);
  // Runs events until three outcomes are in, with the same limit on rounds as the fixture's own
  // wait.
  for (int turn = 0; turn < 3000 && outcomes.size() < 3; ++turn) VorellTest::runEventsFor(5);
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

  EXPECT_EQ(browser.opened, std::vector<QUrl>{QUrl(QStringLiteral("https://example.org/help"))});
  // The folder opens as itself; the file's folder opens in its place.
  EXPECT_EQ(handler.opened, (std::vector<QUrl>{urlOf(temporary / "Logs"), urlOf(temporary / "Logs")}));
  EXPECT_EQ(outcomes.size(), 3u);
  // Following a link adds no note, even when a folder is opened in place of the file that was
  // named.
  EXPECT_EQ(lastText(), marker);
}

TEST(PlainFolderTest, IsADirectoryOnceLinksAreResolved) {
  TemporaryFolder temporary;
  std::filesystem::create_directories(temporary / "real");
  writeFile(temporary / "file.png", "media");
  std::filesystem::create_directory_symlink(temporary / "real", temporary / "link");
  // A link may be created with a target that does not exist. It is there to show that the target
  // decides and not the link.
  std::filesystem::create_symlink(temporary / "missing", temporary / "dangling");

  EXPECT_TRUE(isPlainFolder(urlOf(temporary / "real")));
  EXPECT_TRUE(isPlainFolder(urlOf(temporary / "link")));
  EXPECT_FALSE(isPlainFolder(urlOf(temporary / "file.png")));
  EXPECT_FALSE(isPlainFolder(urlOf(temporary / "dangling")));
  EXPECT_FALSE(isPlainFolder(urlOf(temporary / "missing")));
  // An address that is not a local file is no folder, even though its path ends in a slash.
  EXPECT_FALSE(isPlainFolder(QUrl(QStringLiteral("https://example.org/"))));
}

}  // namespace
