/*
 * Drives a CaptureCoordinator through image and text captures and checks the notices, files,
 * clipboard and busy changes that result. The steps around it are replaced by closures that record
 * their arguments or hold an answer back. A test starts a capture, answers the selection with
 * choose(), lets the settling wait pass with runDelayed() and, where the picture or the recognised
 * text is held back, delivers that as well. Files are really written, into a temporary folder,
 * while clock and time zone are fixed so that their names are known in advance.
 */
#include "VorellApp/Capture/CaptureCoordinator.h"
#include "VorellApp/Capture/QuickMarkup.h"
#include "tests/Support/CaseName.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "tests/Support/QuarterPicture.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/TemporaryFolder.h"

#include <QImage>
#include <QTimeZone>

#include "VorellPlatform/Clipboard/Pasteboard.h"
#include "VorellCore/Defaults/Defaults.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using namespace Vorell;
using FileURL = CaptureCoordinator::FileURL;
using VorellTest::FakePasteboard;
using VorellTest::quarterPicture;

namespace {

// Holds what one showNotice call was given, so a test can check the wording, kind, place and
// duration after the capture has ended.
struct Notice {
  QString text;
  NoticeKind kind;
  MessagePlace place;
  double seconds;
};

// The ids matter to the tests: a region names its display by id, and an id that is neither 1 nor 2
// stands for a display that is not there.
const Display primary{1, QRectF(0, 0, 800, 600), 1};
const Display retina{2, QRectF(800, 0, 640, 400), 2};

// 2025-03-07 01:05:02 UTC, which is 09.05.02 in a zone eight hours ahead.
std::chrono::system_clock::time_point captureMoment() {
  using namespace std::chrono;
  return sys_days{year{2025} / March / 7} + hours{1} + minutes{5} + seconds{2};
}
// Has to stay above the case tables that append it, as do the two displays: globals of one source
// file are initialised in the order they are defined. A second picture of the same second gets "
// (2)" before the extension.
const std::string firstName = "2025-03-07 09.05.02.png";

// Writes as the system does, or fails every write as a full disk does.
class DiskCalls : public TransactionCalls {
public:
  bool full = false;
  long write(int descriptor, const void* buffer, std::size_t count) const override {
    if (!full) return TransactionCalls::write(descriptor, buffer, count);
    // A failed write reports itself as -1 with the reason in errno; the notice's "The disk is
    // full" comes from this value.
    errno = ENOSPC;
    return -1;
  }
};

// The members are public because the case tables hold lambdas outside the class that arrange and
// act on the fixture.
class CaptureCoordinatorTest : public ::testing::Test {
public:
  // Comes first so that the language is set before the other members are made. Tests of another
  // language put a second override on top of this one for their own length.
  InterfaceLanguageOverride english{InterfaceLanguage::english};
  VorellTest::TemporaryFolder folder;
  // Members are initialised in the order they are declared, so the folder has to stand above the
  // settings and the store that live in it.
  SettingsStore settings{std::make_shared<Vorell::Defaults>(folder.path(), "settings")};
  // The captures folder is only named here, not made. Some tests point store.folder elsewhere
  // after SetUp and expect the coordinator to follow, so it has to work on this very object.
  CaptureStore store{folder / "captures"};
  std::shared_ptr<FakePasteboard> pasteboard = std::make_shared<FakePasteboard>();
  DiskCalls disk;

  bool permitted = true;
  int selectionsBegun = 0;
  // The receiver of the selection in progress; choose() takes it out, so it is empty when no
  // selection waits for an answer.
  CaptureCoordinator::Answer answer;
  std::vector<double> delays;
  // Closures wait here until runDelayed(), so no real time passes; delays keeps the seconds asked
  // for, including those of closures already run.
  std::vector<std::function<void()>> delayed;
  std::vector<CaptureCoordinator::PictureRequest> requests;
  // Filled only when nextPicture is empty; calling it is how a test lets a late picture arrive.
  CaptureCoordinator::PictureTaken pictureDone;
  // What the next picture taking gives; none keeps it waiting in pictureDone.
  std::optional<Screenshot::Result> nextPicture = Screenshot{quarterPicture(40, 30), 1};
  // What the stills the selection showed give for the answer; none has a new picture taken.
  std::optional<Screenshot> stillPicture;
  std::vector<CaptureCoordinator::PictureRequest> stillRequests;
  std::vector<Notice> notices;
  // The values in the order they were told: {true, false} is one capture from start to end, {true}
  // one still going on.
  std::vector<bool> busyChanges;
  int capturesMade = 0;
  std::vector<FileURL> opened;
  // The text capture's own steps.
  std::vector<std::string> textSteps;
  std::vector<QImage> picturesRead;
  // The reader's answer is held back, so a test can look at the state while the text is being
  // read.
  std::function<void(TextResults::Recognized)> recognitionDone;

  // The quick mark-up sheets made, with the screen and place they were made for.
  struct MadeMarkup {
    // This shared pointer keeps the sheet alive after the coordinator has let go of it, so a test
    // may go on using a reference to it.
    std::shared_ptr<QuickMarkup> sheet;
    std::optional<std::size_t> screen;
    QRectF place;
  };
  std::vector<MadeMarkup> markups;
  int markupsPresented = 0;
  // When set, makeMarkup returns this text as the reason instead of a sheet.
  std::optional<std::string> markupRefusal;

  // Declared last and so destroyed first: its sources hold closures over this fixture and a
  // pointer to disk, which must still exist while it goes away.
  std::unique_ptr<CaptureCoordinator> coordinator;

  void SetUp() override {
    CaptureCoordinator::Sources sources;
    sources.beginSelection = [this](CaptureCoordinator::Answer receiver) {
      ++selectionsBegun;
      answer = std::move(receiver);
    };
    sources.ensureScreenRecordingPermission = [this] { return permitted; };
    sources.displays = [] { return std::vector<Display>{primary, retina}; };
    sources.takePicture = [this](CaptureCoordinator::PictureRequest request, CaptureCoordinator::PictureTaken done) {
      requests.push_back(std::move(request));
      // The picture is handed over inside this call, so a capture can finish before runDelayed()
      // returns. nextPicture is not used up: a second capture gets the same picture.
      if (nextPicture) {
        done(*nextPicture);
      } else {
        pictureDone = std::move(done);
      }
    };
    sources.pictureFromSelection = [this](const CaptureCoordinator::PictureRequest& request) {
      stillRequests.push_back(request);
      // Without a still the coordinator has to fall back on the settling wait and takePicture.
      return stillPicture;
    };
    sources.runAfterDelay = [this](double seconds, std::function<void()> closure) {
      delays.push_back(seconds);
      delayed.push_back(std::move(closure));
    };
    sources.now = [] { return captureMoment(); };
    // The offset is in seconds, eight hours ahead of UTC, which turns 01:05:02 into the 09.05.02
    // of the file name.
    sources.timeZone = [] { return QTimeZone(8 * 3600); };
    sources.showNotice = [this](const QString& text, NoticeKind kind, const MessagePlace& place, double seconds) {
      notices.push_back(Notice{text, kind, place, seconds});
    };
    // Showing, hiding and copying write into one list, so the tests check their order among each
    // other and not just that each happened.
    sources.showWorkingNotice = [this](const QString& text) { textSteps.push_back("working: " + text.toStdString()); };
    sources.hideWorkingNotice = [this] { textSteps.emplace_back("working hidden"); };
    sources.recognizeText = [this](const QImage& picture, std::function<void(TextResults::Recognized)> done) {
      picturesRead.push_back(picture);
      recognitionDone = std::move(done);
    };
    sources.copyRecognizedText = [this](const QString& text) { textSteps.push_back("copied: " + text.toStdString()); };
    sources.pasteboard = pasteboard;
    sources.fileCalls = &disk;
    // The second frame starts at y 200 where the display has 0: 600 - 400 - 0 = 200, the same
    // screen with y counted from the opposite edge.
    sources.screenFrames = [] { return std::vector<QRectF>{QRectF(0, 0, 800, 600), QRectF(800, 200, 640, 400)}; };
    // The return type is spelled out because the branches return a string and a shared pointer,
    // and both have to convert to the one variant.
    sources.makeMarkup = [this](const FileURL& url, std::optional<std::size_t> screen,
                                const QRectF& place) -> std::variant<std::shared_ptr<QuickMarkup>, std::string> {
      if (markupRefusal) return *markupRefusal;
      QuickMarkup::Sources sheetSources;
      // The sheet gets the same fake clipboard as the coordinator, so whatever either of them
      // copies is seen in one place.
      sheetSources.pasteboard = pasteboard;
      auto made = QuickMarkup::make(url, screen, place, settings, sheetSources);
      if (auto* error = std::get_if<EditorError>(&made)) return error->errorDescription();
      markups.push_back({std::get<std::shared_ptr<QuickMarkup>>(made), screen, place});
      return markups.back().sheet;
    };
    sources.presentMarkup = [this](QuickMarkup&) { ++markupsPresented; };
    // The sources are moved in, so each of them has to be set above this line; the callbacks below
    // are members of the coordinator and can be set later.
    coordinator = std::make_unique<CaptureCoordinator>(settings, store, std::move(sources));
    coordinator->onBusyChanged = [this](bool busy) { busyChanges.push_back(busy); };
    coordinator->onCaptureMade = [this] { ++capturesMade; };
  }

  void openInEditor() {
    // Not part of SetUp, because a coordinator without this callback is a case of its own: the
    // editor follow-up then has nothing to open with.
    coordinator->onImageSaved = [this](const FileURL& url) { opened.push_back(url); };
  }

  // Answers the selection; nullopt is a cancelled one. The receiver is taken out before it is
  // called, so a second choose() without a new selection fails the check. A failed ASSERT here
  // ends this helper only, not the calling test.
  void choose(std::optional<CaptureTarget> target) {
    ASSERT_TRUE(answer);
    auto receiver = std::exchange(answer, nullptr);
    receiver(std::move(target));
  }
  void runDelayed() {
    // The list is swapped out before it runs, so a closure that asks for a further wait adds to a
    // fresh list and does not disturb this loop; that wait needs another runDelayed().
    auto closures = std::exchange(delayed, {});
    for (auto& closure : closures) closure();
  }
  // A whole capture of an area of the first display.
  void captureArea(bool forcedMarkup = false) {
    coordinator->captureImage(forcedMarkup);
    choose(CaptureTarget::region(primary.id, QRectF(10, 20, 40, 30)));
    runDelayed();
  }
  // A capture whose picture arrives after a quit has begun.
  void quitWhileThePictureIsTaken(bool forcedMarkup = false) {
    // With no picture ready, takePicture parks its callback in pictureDone, which leaves room to
    // begin the quit first. nextPicture stays empty afterwards, so later captures in the same test
    // wait as well.
    nextPicture.reset();
    coordinator->captureImage(forcedMarkup);
    choose(CaptureTarget::region(primary.id, QRectF(10, 20, 40, 30)));
    runDelayed();
    coordinator->beginQuitting();
    pictureDone(Screenshot{quarterPicture(40, 30), 1});
  }
  std::vector<std::filesystem::path> filesWritten() const {
    std::vector<std::filesystem::path> files;
    // The folder does not exist until something is written, and directory_iterator throws on a
    // missing folder. The order of the entries is unspecified, so take files[0] only after
    // checking that there is one file.
    if (!std::filesystem::exists(store.folder)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(store.folder)) files.push_back(entry.path());
    return files;
  }
};

// ---------------------------------------------------------------------------------
// What follows a written picture: the after-capture choice, the copy setting and
// whether the clipboard still holds the picture when the follow-up comes.

struct FollowUpCase {
  const char* name;
  AfterCapture after;
  bool autoCopy;
  bool forcedMarkup;
  // Another client takes the clipboard while the follow-up waits for a cancelled quit.
  bool clipboardChangedSince;
  // nullopt means that no notice at all may appear; seconds is then not looked at.
  std::optional<std::string> notice;
  double seconds;
  bool opensEditor;
};

// A notice may claim the clipboard only while it still holds the picture. With nothing to follow,
// a changed clipboard turns "Captured and copied to the clipboard" into "Captured as" with the
// file name; with the editor, the copy notice drops out and the editor still opens.
const FollowUpCase followUpCases[] = {
    {"NothingCopied", AfterCapture::nothing, true, false, false, "Captured and copied to the clipboard", 2.2, false},
    {"NothingCopiedThenChanged", AfterCapture::nothing, true, false, true, "Captured as " + firstName, 2.2, false},
    {"NothingNotCopied", AfterCapture::nothing, false, false, false, "Captured as " + firstName, 2.2, false},
    {"NothingNotCopiedThenChanged", AfterCapture::nothing, false, false, true, "Captured as " + firstName, 2.2, false},
    {"EditorCopied", AfterCapture::editor, true, false, false, "Copied to the clipboard", 1.6, true},
    {"EditorCopiedThenChanged", AfterCapture::editor, true, false, true, std::nullopt, 0, true},
    {"EditorNotCopied", AfterCapture::editor, false, false, false, std::nullopt, 0, true},
    {"EditorNotCopiedThenChanged", AfterCapture::editor, false, false, true, std::nullopt, 0, true},
};

// GoogleTest finds this through the argument's namespace and shows the row by name; otherwise it
// would print the struct as raw bytes.
void PrintTo(const FollowUpCase& row, std::ostream* out) {
  *out << row.name;
}

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class FollowUpTable : public CaptureCoordinatorTest, public ::testing::WithParamInterface<FollowUpCase> {};

TEST_P(FollowUpTable, GivesTheNoticeAndOpensTheEditorAsTheIntentSays) {
  const auto& row = GetParam();
  // Both settings have to be in place before the capture starts, because the coordinator fixes its
  // intent at that moment.
  settings.setAfterCapture(row.after);
  settings.setAutoCopyToClipboard(row.autoCopy);
  openInEditor();
  std::vector<FileURL> openedByOpener;

  if (row.clipboardChangedSince) {
    quitWhileThePictureIsTaken(row.forcedMarkup);
    ASSERT_TRUE(notices.empty());
    // The picture was copied during the quit; this write replaces it before the follow-up is
    // given, which is the moment the notice has to be right about.
    pasteboard->otherClientWrites(QStringLiteral("later"));
    coordinator->resumeAfterQuitCancelled([&](const FileURL& url) { openedByOpener.push_back(url); });
  } else {
    captureArea(row.forcedMarkup);
  }

  const auto files = filesWritten();
  ASSERT_EQ(files.size(), 1u);
  // Counts the coordinator's own writes: the other client's write in the changed rows must not
  // show up here.
  EXPECT_EQ(pasteboard->writes, row.autoCopy ? 1 : 0);
  if (row.notice) {
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text.toStdString(), *row.notice);
    EXPECT_EQ(notices[0].kind, NoticeKind::success);
    EXPECT_EQ(notices[0].place, MessagePlace::bottom());
    EXPECT_DOUBLE_EQ(notices[0].seconds, row.seconds);
  } else {
    // The streamed text is evaluated only when the check fails, and then notices has a first
    // element.
    EXPECT_TRUE(notices.empty()) << notices[0].text.toStdString();
  }
  // After a cancelled quit the opener takes the editor's place.
  const auto& openedNow = row.clipboardChangedSince ? openedByOpener : opened;
  const auto& notOpened = row.clipboardChangedSince ? opened : openedByOpener;
  EXPECT_EQ(openedNow, row.opensEditor ? std::vector<FileURL>{files[0]} : std::vector<FileURL>{});
  EXPECT_TRUE(notOpened.empty());
}

INSTANTIATE_TEST_SUITE_P(CaptureCoordinator, FollowUpTable, ::testing::ValuesIn(followUpCases), VorellTest::CaseName{});

// ---------------------------------------------------------------------------------
// A capture that goes to the quick mark-up sheet.

struct MarkUpCase {
  const char* name;
  AfterCapture after;
  bool forcedMarkup;
  CaptureTarget target;
  // Expected index of the screen among the screen frames, counted from 0, not the display's id:
  // display 2 is screen 1.
  std::optional<std::size_t> screen;
  QRectF place;
};

// The places have y counted from the opposite edge to the region's. On the first screen, y 20 and
// height 30 give 600 - 20 - 30 = 550; on the second, 200 + 400 - 20 - 30 = 550, with x 800 + 10 =
// 810.
const MarkUpCase markUpCases[] = {
    {"TheSetting", AfterCapture::markUp, false, CaptureTarget::region(primary.id, QRectF(10, 20, 40, 30)), 0,
     QRectF(10, 550, 40, 30)},
    {"TheCommandOverTheEditorSetting", AfterCapture::editor, true,
     CaptureTarget::region(primary.id, QRectF(10, 20, 40, 30)), 0, QRectF(10, 550, 40, 30)},
    {"OnTheSecondScreen", AfterCapture::nothing, true, CaptureTarget::region(retina.id, QRectF(10, 20, 40, 30)), 1,
     QRectF(810, 550, 40, 30)},
};

class MarkUpTable : public CaptureCoordinatorTest, public ::testing::WithParamInterface<MarkUpCase> {};

TEST_P(MarkUpTable, OpensTheSheetOverThePlaceWithoutTouchingTheClipboard) {
  const auto& row = GetParam();
  settings.setAfterCapture(row.after);
  settings.setAutoCopyToClipboard(true);
  openInEditor();

  coordinator->captureImage(row.forcedMarkup);
  choose(row.target);
  runDelayed();

  ASSERT_EQ(markups.size(), 1u);
  EXPECT_EQ(markupsPresented, 1);
  EXPECT_EQ(markups[0].screen, row.screen);
  EXPECT_EQ(markups[0].place, row.place);
  EXPECT_EQ(coordinator->markup(), markups[0].sheet);
  // Copying is switched on above and still nothing is written: with a sheet open, the clipboard
  // waits for what the user does there.
  EXPECT_EQ(pasteboard->writes, 0);
  EXPECT_TRUE(notices.empty());
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(capturesMade, 1);
  EXPECT_TRUE(coordinator->isBusy());
  // The open sheet is part of the capture, so the change back to false has not been told yet.
  EXPECT_EQ(busyChanges, std::vector<bool>{true});
}

INSTANTIATE_TEST_SUITE_P(CaptureCoordinator, MarkUpTable, ::testing::ValuesIn(markUpCases), VorellTest::CaseName{});

TEST_F(CaptureCoordinatorTest, AMarkUpCaptureThatCannotBePlacedTakesThePlainFollowUp) {
  settings.setAfterCapture(AfterCapture::markUp);

  coordinator->captureImage(false);
  // No display has the id 9, so there is no screen to put a sheet over. The capture then ends as
  // with nothing to follow, and is copied because that setting is on unless a test turns it off.
  choose(CaptureTarget::region(9, QRectF(0, 0, 40, 30)));
  runDelayed();

  EXPECT_TRUE(markups.empty());
  EXPECT_EQ(pasteboard->writes, 1);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text.toStdString(), "Captured and copied to the clipboard");
  EXPECT_FALSE(coordinator->isBusy());
}

TEST_F(CaptureCoordinatorTest, ASheetThatCannotBeMadeIsACaptureFailureThatKeepsTheFile) {
  markupRefusal = "the picture is too large";

  captureArea(true);

  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text.toStdString(), "Capture failed: the picture is too large");
  EXPECT_EQ(notices[0].kind, NoticeKind::failure);
  // The picture was written before the sheet was tried, so the failure leaves the file in place
  // and the capture still counts as made.
  EXPECT_EQ(filesWritten().size(), 1u);
  EXPECT_EQ(capturesMade, 1);
  EXPECT_EQ(pasteboard->writes, 0);
  EXPECT_FALSE(coordinator->isBusy());
}

TEST_F(CaptureCoordinatorTest, ASheetWaitsForACancelledQuit) {
  quitWhileThePictureIsTaken(true);
  EXPECT_TRUE(markups.empty());

  // An empty opener is allowed here. The forced mark-up was remembered with the waiting picture,
  // so the sheet opens now and makes the coordinator busy again.
  coordinator->resumeAfterQuitCancelled(nullptr);

  ASSERT_EQ(markups.size(), 1u);
  EXPECT_EQ(markupsPresented, 1);
  EXPECT_TRUE(coordinator->isBusy());
}

TEST_F(CaptureCoordinatorTest, NoOtherCaptureStartsWhileASheetIsOpen) {
  captureArea(true);

  coordinator->captureImage(false);
  coordinator->grabText();

  // The 1 is the selection of the capture that led to the sheet; neither later call may begin
  // another.
  EXPECT_EQ(selectionsBegun, 1);
}

struct EndingCase {
  const char* name;
  std::function<void(QuickMarkup&)> end;
  std::optional<std::string> notice;
  double seconds;
  bool opensEditor;
  bool fileKept;
};

// Cancelling is the one ending that removes the written file. Copying, saving and going to the
// editor keep it, and only the editor row opens it.
const EndingCase endingCases[] = {
    {"Copied", [](QuickMarkup& sheet) { sheet.copyPressed(); }, "Copied to the clipboard", 1.6, false, true},
    {"Saved", [](QuickMarkup& sheet) { sheet.savePressed(); }, "Saved to the captures folder: " + firstName, 2.4, false,
     true},
    {"ToTheEditor", [](QuickMarkup& sheet) { sheet.editorPressed(); }, std::nullopt, 0, true, true},
    {"Cancelled", [](QuickMarkup& sheet) { sheet.cancelPressed(); }, std::nullopt, 0, false, false},
};

class EndingTable : public CaptureCoordinatorTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EndingTable, EndsTheBusyCaptureWithItsFollowUp) {
  const auto& row = GetParam();
  openInEditor();
  captureArea(true);
  ASSERT_EQ(markups.size(), 1u);
  // Read before the sheet ends, since the cancelled row deletes the file and its path is still
  // needed for the last check.
  const auto files = filesWritten();
  ASSERT_EQ(files.size(), 1u);

  row.end(*markups[0].sheet);

  // The coordinator has let go of its sheet; the one in markups is still alive because the test
  // shares it.
  EXPECT_EQ(coordinator->markup(), nullptr);
  EXPECT_EQ(busyChanges, (std::vector<bool>{true, false}));
  if (row.notice) {
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text.toStdString(), *row.notice);
    EXPECT_EQ(notices[0].kind, NoticeKind::success);
    EXPECT_DOUBLE_EQ(notices[0].seconds, row.seconds);
  } else {
    EXPECT_TRUE(notices.empty());
  }
  EXPECT_EQ(opened, row.opensEditor ? files : std::vector<FileURL>{});
  EXPECT_EQ(std::filesystem::exists(files[0]), row.fileKept);
}

INSTANTIATE_TEST_SUITE_P(CaptureCoordinator, EndingTable, ::testing::ValuesIn(endingCases), VorellTest::CaseName{});

TEST_F(CaptureCoordinatorTest, ADocumentTheEditorTookIsNotOpenedASecondTime) {
  openInEditor();
  std::vector<std::function<void(bool)>> editorAnswers;
  // Stands in for an editor that takes the document over: it keeps the answer function, so the
  // test decides when and how often it is called.
  coordinator->onUnkeptPicture = [&](std::shared_ptr<EditorDocument>, std::function<void(bool)> done) {
    editorAnswers.push_back(std::move(done));
  };
  captureArea(true);
  ASSERT_EQ(markups.size(), 1u);
  QuickMarkup& sheet = *markups[0].sheet;
  std::vector<bool> answers;
  // Plays the part of the sheet handing over its document; the coordinator has to pass this on to
  // onUnkeptPicture and bring the answer back.
  sheet.onTransfer(sheet.document(), [&](bool ok) { answers.push_back(ok); });
  ASSERT_EQ(editorAnswers.size(), 1u);

  editorAnswers[0](true);
  // The first answer has already settled the matter. A second answer and a late press of the
  // editor button must neither reply again nor open the file.
  editorAnswers[0](false);
  sheet.editorPressed();

  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(coordinator->isBusy());
}

TEST_F(CaptureCoordinatorTest, NoticesAreInTheInterfaceLanguage) {
  settings.setAfterCapture(AfterCapture::nothing);
  settings.setAutoCopyToClipboard(false);
  // Has to live until the notice is made, because the words are chosen at that time and not when
  // the coordinator is built.
  InterfaceLanguageOverride chinese(InterfaceLanguage::traditionalChinese);

  captureArea();

  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text.toStdString(), "已擷取，存於 " + firstName);
}

TEST_F(CaptureCoordinatorTest, EditorFollowUpWithoutAnOpenerDoesNothingMore) {
  // onImageSaved stays unset here, so the coordinator must check for it before the call; the
  // picture is still written and counted.
  settings.setAfterCapture(AfterCapture::editor);
  settings.setAutoCopyToClipboard(false);

  captureArea();

  EXPECT_EQ(filesWritten().size(), 1u);
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(capturesMade, 1);
}

struct FullDiskCase {
  const char* name;
  AfterCapture after;
  bool autoCopy;
  // What the notice says before the reason the system gave.
  const char* noticeStart;
  NoticeKind kind;
  // Defined inside the struct as a friend, it is found by the same argument-based lookup as the
  // free PrintTo functions.
  friend void PrintTo(const FullDiskCase& row, std::ostream* out) { *out << row.name; }
};

class CaptureOnAFullDisk : public CaptureCoordinatorTest, public ::testing::WithParamInterface<FullDiskCase> {};

// A picture that cannot be written is not lost as well when the clipboard was asked for.
TEST_P(CaptureOnAFullDisk, GoesToTheClipboardWhenAskedAndSaysItWasNotSaved) {
  const FullDiskCase& row = GetParam();
  settings.setAfterCapture(row.after);
  settings.setAutoCopyToClipboard(row.autoCopy);
  // Works after SetUp because the coordinator was given a pointer to disk and not a copy.
  disk.full = true;

  captureArea();

  // A failed write must not leave a partial or empty file behind in the captures folder.
  EXPECT_TRUE(filesWritten().empty());
  EXPECT_EQ(pasteboard->writes, row.autoCopy ? 1 : 0);
  EXPECT_EQ(pasteboard->held.isNull(), !row.autoCopy);
  // One row asks for the mark-up sheet; without a written file there is nothing to open it on.
  EXPECT_TRUE(markups.empty());
  ASSERT_EQ(notices.size(), 1u);
  // The whole text is compared: the row's opening words, the folder, and the reason taken from
  // errno.
  EXPECT_EQ(notices[0].text.toStdString(), std::string(row.noticeStart) + "The capture could not be written into " +
                                               store.folder.string() + ": The disk is full");
  EXPECT_EQ(notices[0].kind, row.kind);
  EXPECT_FALSE(coordinator->isBusy());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureOnAFullDisk,
    ::testing::Values(FullDiskCase{"clipboardAskedFor", AfterCapture::nothing, true,
                                   "The capture is on the clipboard, but it was not saved: ", NoticeKind::warning},
                      FullDiskCase{"markUpWithTheClipboardAskedFor", AfterCapture::markUp, true,
                                   "The capture is on the clipboard, but it was not saved: ", NoticeKind::warning},
                      FullDiskCase{"clipboardNotAskedFor", AfterCapture::nothing, false,
                                   "Capture failed: ", NoticeKind::failure}),
    VorellTest::CaseName{});

TEST_F(CaptureCoordinatorTest, RefusedClipboardNamesTheFileAndKeepsWhatTheUserCopied) {
  settings.setAfterCapture(AfterCapture::nothing);
  pasteboard->refuses = true;

  captureArea();

  // The fake counts the attempt although it refuses it. The notice must go by the outcome and name
  // the file, not claim a copy.
  EXPECT_EQ(pasteboard->writes, 1);
  EXPECT_EQ(pasteboard->heldText, QStringLiteral("what the user copied"));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text.toStdString(), "Captured as " + firstName);
}

TEST_F(CaptureCoordinatorTest, ClipboardGetsThePictureWithItsScale) {
  settings.setAfterCapture(AfterCapture::nothing);
  const QImage picture = quarterPicture(64, 48);
  nextPicture = Screenshot{picture, 2};

  coordinator->captureImage(false);
  // 32 by 24 points at scale 2 are the 64 by 48 pixels of the picture.
  choose(CaptureTarget::region(retina.id, QRectF(0, 0, 32, 24)));
  runDelayed();

  EXPECT_EQ(pasteboard->held, picture);
  EXPECT_DOUBLE_EQ(pasteboard->heldScale, 2);
  // The clipboard is handed the very bytes written to the file, not a second encoding.
  const auto files = filesWritten();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(pasteboard->heldPng.toStdString(), VorellTest::readFile(files[0]));
}

// ---------------------------------------------------------------------------------
// The written file.

TEST_F(CaptureCoordinatorTest, WritesAPNGNamedByTheMomentWithThePicturesPixels) {
  const QImage picture = quarterPicture(64, 48);
  nextPicture = Screenshot{picture, 2};

  coordinator->captureImage(false);
  choose(CaptureTarget::region(retina.id, QRectF(0, 0, 32, 24)));
  runDelayed();

  const auto files = filesWritten();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string(), firstName);
  const std::string bytes = VorellTest::readFile(files[0]);
  ASSERT_GE(bytes.size(), 8u);
  // The eight bytes that open a PNG file. P is not a hexadecimal digit, so the escape \x89 ends
  // before it.
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  QImage read;
  ASSERT_TRUE(read.loadFromData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), "png"));
  // The decoder may choose another pixel format, and images that differ in format can compare as
  // unequal, so the format is settled first.
  EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), picture);
  // Stamped at 144 dots per inch: 32 by 24 points.
  EXPECT_NEAR(read.dotsPerMeterX(), 144 / 0.0254, 1);
  const auto lines = recentLogLines();
  const std::string written = "capture: written as " + firstName;
  // A log line may start with other text, so its end is compared. The length check comes first
  // because the unsigned subtraction would wrap around on a shorter line.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.size() >= written.size() && line.compare(line.size() - written.size(), written.size(), written) == 0;
  }));
}

TEST_F(CaptureCoordinatorTest, ASecondPictureOfTheSameSecondIsNumbered) {
  settings.setAfterCapture(AfterCapture::nothing);
  settings.setAutoCopyToClipboard(false);

  captureArea();
  // The clock does not move in this fixture, so both captures fall into the same second and ask
  // for the same name.
  captureArea();

  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[1].text.toStdString(), "Captured as 2025-03-07 09.05.02 (2).png");
  EXPECT_EQ(filesWritten().size(), 2u);
}

TEST_F(CaptureCoordinatorTest, ThePictureIsTakenOnlyAfterTheSettlingWait) {
  // A picture to keep is always taken anew.
  stillPicture = Screenshot{quarterPicture(20, 10), 1};
  coordinator->captureImage(false);
  choose(CaptureTarget::region(primary.id, QRectF(10, 20, 40, 30)));

  ASSERT_EQ(delays, std::vector<double>{0.15});
  // Nothing may be requested before the wait has run, and the still set above must not be used: an
  // image capture does not read from it.
  EXPECT_TRUE(requests.empty());
  EXPECT_TRUE(coordinator->isBusy());

  runDelayed();

  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, CaptureTarget::region(primary.id, QRectF(10, 20, 40, 30)));
  EXPECT_EQ(requests[0].displays, (std::vector<Display>{primary, retina}));
  EXPECT_FALSE(coordinator->isBusy());
}

// ---------------------------------------------------------------------------------
// The busy state and the refusals.

struct BusyCase {
  const char* name;
  // Gets the fixture itself, so a row can change its state and call its helpers at any point of
  // the sequence.
  std::function<void(CaptureCoordinatorTest&)> act;
  std::vector<bool> busyChanges;
  int selectionsBegun;
  std::size_t filesWritten;
  bool busyAfter;
};

// The refused rows differ in what has been told so far: a refusal during a capture leaves {true}
// from the first one, while a refusal before the start tells nothing and begins no selection.
const BusyCase busyCases[] = {
    {"SelectionCancelled",
     [](CaptureCoordinatorTest& test) {
       test.coordinator->captureImage(false);
       test.choose(std::nullopt);
     },
     {true, false},
     1,
     0,
     false},
    {"CaptureDone", [](CaptureCoordinatorTest& test) { test.captureArea(); }, {true, false}, 1, 1, false},
    {"RefusedWhileSelecting",
     [](CaptureCoordinatorTest& test) {
       test.coordinator->captureImage(false);
       test.coordinator->captureImage(true);
     },
     {true},
     1,
     0,
     true},
    {"RefusedWhileThePictureIsTaken",
     [](CaptureCoordinatorTest& test) {
       test.nextPicture.reset();
       test.coordinator->captureImage(false);
       test.choose(CaptureTarget::display(primary.id));
       test.runDelayed();
       test.coordinator->captureImage(false);
     },
     {true},
     1,
     0,
     true},
    {"RefusedWhileQuitting",
     [](CaptureCoordinatorTest& test) {
       test.coordinator->beginQuitting();
       test.coordinator->captureImage(false);
     },
     {},
     0,
     0,
     false},
    {"RefusedWithoutPermission",
     [](CaptureCoordinatorTest& test) {
       test.permitted = false;
       test.coordinator->captureImage(false);
     },
     {},
     0,
     0,
     false},
};

void PrintTo(const BusyCase& row, std::ostream* out) {
  *out << row.name;
}

class BusyTable : public CaptureCoordinatorTest, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(BusyTable, TellsEachChangeAndRefusesSilently) {
  const auto& row = GetParam();

  row.act(*this);

  EXPECT_EQ(busyChanges, row.busyChanges);
  EXPECT_EQ(selectionsBegun, row.selectionsBegun);
  EXPECT_EQ(filesWritten().size(), row.filesWritten);
  EXPECT_EQ(coordinator->isBusy(), row.busyAfter);
  // Only the finished capture writes a file, and it rightly gives a notice; the refusals and the
  // cancelled selection must stay silent.
  if (row.filesWritten == 0) {
    EXPECT_TRUE(notices.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(CaptureCoordinator, BusyTable, ::testing::ValuesIn(busyCases), VorellTest::CaseName{});

TEST_F(CaptureCoordinatorTest, IntentIsFixedWhenTheCaptureStartsAndKeptWhenCancelled) {
  settings.setAfterCapture(AfterCapture::nothing);
  settings.setAutoCopyToClipboard(false);
  coordinator->captureImage(true);
  settings.setAfterCapture(AfterCapture::editor);
  settings.setAutoCopyToClipboard(true);

  choose(std::nullopt);

  // The values are those from before the two changes: after-capture choice, copying, forced
  // mark-up. A cancelled selection leaves the intent in place.
  const CaptureCoordinator::ImageIntent expected{AfterCapture::nothing, false, true};
  EXPECT_EQ(coordinator->imageIntent(), expected);
}

TEST_F(CaptureCoordinatorTest, IntentOfTheStartDecidesTheFollowUp) {
  settings.setAfterCapture(AfterCapture::nothing);
  settings.setAutoCopyToClipboard(false);
  nextPicture.reset();
  coordinator->captureImage(false);
  choose(CaptureTarget::display(primary.id));
  runDelayed();
  // Changed while the picture is still on its way: the capture was started without copying, so
  // nothing may reach the clipboard.
  settings.setAutoCopyToClipboard(true);

  pictureDone(Screenshot{quarterPicture(8, 8), 1});

  EXPECT_EQ(pasteboard->writes, 0);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text.toStdString(), "Captured as " + firstName);
  // A capture that ran to its end clears the intent, unlike a cancelled one.
  EXPECT_FALSE(coordinator->imageIntent());
}

TEST_F(CaptureCoordinatorTest, OwnWindowsChoiceAndPanelsGoWithThePictureRequest) {
  captureArea();

  ASSERT_EQ(requests.size(), 1u);
  // The fixture names no own windows or panels, so the request has to carry none.
  EXPECT_FALSE(requests[0].ownWindowsIn);
  EXPECT_TRUE(requests[0].ownPanels.empty());
}

TEST_F(CaptureCoordinatorTest, AnswerAfterTheCoordinatorIsGoneIsDropped) {
  coordinator->captureImage(false);
  // The receiver is taken out first, as a selection would still hold it after the coordinator is
  // gone. Calling it must then do nothing and ask for no picture.
  auto receiver = std::exchange(answer, nullptr);
  coordinator.reset();

  receiver(CaptureTarget::display(primary.id));
  runDelayed();

  EXPECT_TRUE(requests.empty());
  EXPECT_TRUE(filesWritten().empty());
}

// ---------------------------------------------------------------------------------
// Quitting.

TEST_F(CaptureCoordinatorTest, PictureTakenWhileQuittingIsWrittenAndItsFollowUpWaits) {
  settings.setAfterCapture(AfterCapture::nothing);

  quitWhileThePictureIsTaken();

  EXPECT_EQ(filesWritten().size(), 1u);
  EXPECT_EQ(capturesMade, 1);
  // Writing the file, copying and counting the capture do not wait for the outcome of the quit;
  // only the notice is held back, and the coordinator is no longer busy.
  EXPECT_EQ(pasteboard->writes, 1);
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(coordinator->pendingDeliveries().size(), 1u);
  EXPECT_EQ(busyChanges, (std::vector<bool>{true, false}));
  EXPECT_TRUE(coordinator->quitting());

  coordinator->resumeAfterQuitCancelled({});

  EXPECT_FALSE(coordinator->quitting());
  EXPECT_TRUE(coordinator->pendingDeliveries().empty());
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text.toStdString(), "Captured and copied to the clipboard");
}

TEST_F(CaptureCoordinatorTest, CancelledQuitFollowsTheWaitingPicturesUpInOrderWithTheOpener) {
  settings.setAfterCapture(AfterCapture::editor);
  settings.setAutoCopyToClipboard(false);
  openInEditor();
  quitWhileThePictureIsTaken();
  // Adds a second waiting picture without a selection of its own; having the same second, it gets
  // the numbered name.
  coordinator->deliverCapture(quarterPicture(10, 10), CaptureTarget::display(primary.id), {primary}, 1);
  ASSERT_EQ(coordinator->pendingDeliveries().size(), 2u);

  std::vector<FileURL> openedByOpener;
  coordinator->resumeAfterQuitCancelled([&](const FileURL& url) { openedByOpener.push_back(url); });

  // The order counts: the opener has to be called for the older picture first. onImageSaved,
  // although set, must stay unused.
  const std::vector<FileURL> expected{store.folder / firstName, store.folder / "2025-03-07 09.05.02 (2).png"};
  EXPECT_EQ(openedByOpener, expected);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(capturesMade, 2);

  coordinator->captureImage(false);

  // One selection came from the capture during the quit and one from the call just above, which
  // shows that captures start again.
  EXPECT_EQ(selectionsBegun, 2);
}

// ---------------------------------------------------------------------------------
// Failures: one notice, nothing on the clipboard, no callback.

struct FailureCase {
  const char* name;
  std::function<void(CaptureCoordinatorTest&)> arrange;
  // Only the beginning is compared, since the text can go on with a path or a reason that depends
  // on the system.
  std::string noticeStart;
};

// The first three rows fail in taking the picture, the fourth in encoding it and the last in
// making the folder, so each stage has to end in the same single notice. The folder row stops
// after the path's first slash because the temporary folder's name varies; it relies on that
// folder lying outside home, which would be written as "~".
const FailureCase failureCases[] = {
    {"DisplayNotFound",
     [](CaptureCoordinatorTest& test) { test.nextPicture = CaptureFailure::of(CaptureError::displayNotFound); },
     "Capture failed: The screen to capture was not found"},
    {"WindowClosed",
     [](CaptureCoordinatorTest& test) { test.nextPicture = CaptureFailure::of(CaptureError::windowNotFound); },
     "Capture failed: The window to capture was not found; it may have been closed"},
    {"SystemRefusal",
     [](CaptureCoordinatorTest& test) { test.nextPicture = CaptureFailure::system("The X server went away"); },
     "Capture failed: The X server went away"},
    {"EncodingFailed",
     [](CaptureCoordinatorTest& test) {
       test.nextPicture = Screenshot{QImage(), 1};
     },
     "Capture failed: The picture could not be made into a PNG"},
    {"FolderCannotBeMade",
     [](CaptureCoordinatorTest& test) {
       // A plain file stands where a parent folder is needed, so making the captures folder below
       // it has to fail.
       VorellTest::writeFile(test.folder / "plain file", "not a folder");
       test.store.folder = test.folder / "plain file" / "captures";
       // Asked for, the clipboard would still take the picture (CaptureOnAFullDisk).
       test.settings.setAutoCopyToClipboard(false);
     },
     "Capture failed: The captures folder /"},
};

void PrintTo(const FailureCase& row, std::ostream* out) {
  *out << row.name;
}

class FailureTable : public CaptureCoordinatorTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTable, ShowsOneFailureNoticeAndTouchesNothingElse) {
  const auto& row = GetParam();
  settings.setAfterCapture(AfterCapture::editor);
  openInEditor();
  row.arrange(*this);

  captureArea();

  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text.toStdString().substr(0, row.noticeStart.size()), row.noticeStart)
      << notices[0].text.toStdString();
  EXPECT_EQ(notices[0].kind, NoticeKind::failure);
  EXPECT_EQ(notices[0].place, MessagePlace::bottom());
  EXPECT_DOUBLE_EQ(notices[0].seconds, 4);
  EXPECT_EQ(pasteboard->writes, 0);
  EXPECT_EQ(pasteboard->count, 40);
  EXPECT_EQ(capturesMade, 0);
  EXPECT_TRUE(opened.empty());
  // In the folder row the path runs through a plain file, which exists() reports as not there, so
  // the list is empty and nothing throws.
  EXPECT_TRUE(filesWritten().empty());
  EXPECT_EQ(busyChanges, (std::vector<bool>{true, false}));
}

INSTANTIATE_TEST_SUITE_P(CaptureCoordinator, FailureTable, ::testing::ValuesIn(failureCases), VorellTest::CaseName{});

struct FolderFailureCase {
  const char* name;
  InterfaceLanguage language;
  std::string noticeStart;
  friend void PrintTo(const FolderFailureCase& row, std::ostream* out) { *out << row.name; }
};

class FolderFailureTable : public CaptureCoordinatorTest, public ::testing::WithParamInterface<FolderFailureCase> {};

// The user learns which folder could not be made, home written as "~", in their language.
TEST_P(FolderFailureTable, NamesTheFolderInTheInterfaceLanguage) {
  const auto& row = GetParam();
  const QByteArray home = qgetenv("HOME");
  // With home moved to the temporary folder, the path shortens to "~/plain file/captures" and can
  // be written out in the rows.
  qputenv("HOME", QByteArray::fromStdString(folder.path().string()));
  VorellTest::writeFile(folder / "plain file", "not a folder");
  store.folder = folder / "plain file" / "captures";
  settings.setAutoCopyToClipboard(false);
  InterfaceLanguageOverride language(row.language);

  captureArea();
  // Put back before the checks, because a failed ASSERT returns at once and would leave the
  // changed home to the tests that follow.
  qputenv("HOME", home);

  ASSERT_EQ(notices.size(), 1u);
  const std::string text = notices[0].text.toStdString();
  EXPECT_EQ(text.substr(0, row.noticeStart.size()), row.noticeStart) << text;
  // The system's own words follow the fixed part and differ between systems, so only their
  // presence is checked.
  EXPECT_GT(text.size(), row.noticeStart.size()) << "the system's reason is missing";
}

INSTANTIATE_TEST_SUITE_P(
    CaptureCoordinator, FolderFailureTable,
    ::testing::Values(
        FolderFailureCase{"english", InterfaceLanguage::english,
                          "Capture failed: The captures folder ~/plain file/captures could not be made: "},
        FolderFailureCase{"traditionalChinese", InterfaceLanguage::traditionalChinese,
                          "擷取失敗：無法建立擷取資料夾 ~/plain file/captures："},
        FolderFailureCase{
            "german", InterfaceLanguage::german,
            "Aufnahme fehlgeschlagen: Der Aufnahmeordner ~/plain file/captures ließ sich nicht anlegen: "},
        FolderFailureCase{
            "japanese", InterfaceLanguage::japanese,
            "キャプチャに失敗しました：キャプチャフォルダ ~/plain file/captures を作成できませんでした: "}),
    VorellTest::CaseName{});

TEST_F(CaptureCoordinatorTest, FailureNoticeIsInTheInterfaceLanguage) {
  nextPicture = CaptureFailure::of(CaptureError::displayNotFound);
  InterfaceLanguageOverride chinese(InterfaceLanguage::traditionalChinese);

  captureArea();

  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text.toStdString(), "擷取失敗：找不到要擷取的螢幕");
}

}  // namespace

// ---------------------------------------------------------------------------------
// Text capture: the area's picture is read, and its text copied, or the reason told.

namespace {

struct TextCase {
  const char* name;
  std::optional<Screenshot::Result> picture;
  // What the reader answers: text, possibly empty, or an error. nullopt means that the reader must
  // not be reached at all.
  std::optional<TextResults::Recognized> recognized;
  std::vector<std::string> steps;
  std::optional<std::string> notice;
  NoticeKind kind;
  double seconds;
};

// When text is found, the working notice is hidden before the text is copied, and showNotice is
// not used. The rows that end in a notice expect no separate hiding step. A failed picture shows
// no working notice either.
const TextCase textCases[] = {
    {"TextFound",
     Screenshot{quarterPicture(40, 30), 1},
     QStringLiteral("Hello world"),
     {"working: Reading the text…", "working hidden", "copied: Hello world"},
     std::nullopt,
     NoticeKind::success,
     0},
    {"NoText",
     Screenshot{quarterPicture(40, 30), 1},
     QString(),
     {"working: Reading the text…"},
     "No text was found in that area",
     NoticeKind::warning,
     3},
    {"ReaderFails",
     Screenshot{quarterPicture(40, 30), 1},
     TextRecognitionError::readerUnavailable,
     {"working: Reading the text…"},
     "Text recognition failed: The text reader could not be started",
     NoticeKind::failure,
     4},
    {"PictureFails",
     CaptureFailure::of(CaptureError::displayNotFound),
     std::nullopt,
     {},
     "Text recognition failed: The screen to capture was not found",
     NoticeKind::failure,
     4},
};

void PrintTo(const TextCase& row, std::ostream* out) {
  *out << row.name;
}

class TextTable : public CaptureCoordinatorTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextTable, ReadsTheAreaAndEndsIdle) {
  const auto& row = GetParam();
  nextPicture = row.picture;
  coordinator->grabText();
  choose(CaptureTarget::region(primary.id, QRectF(10, 20, 40, 30)));
  runDelayed();

  if (row.recognized) {
    ASSERT_TRUE(recognitionDone);
    // Reading the text belongs to the capture: the coordinator stays busy until the reader has
    // answered.
    EXPECT_TRUE(coordinator->isBusy());
    recognitionDone(*row.recognized);
  } else {
    // An empty function here shows that recognition was never asked for.
    EXPECT_FALSE(recognitionDone);
  }

  EXPECT_EQ(textSteps, row.steps);
  if (row.notice) {
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text.toStdString(), *row.notice);
    EXPECT_EQ(notices[0].kind, row.kind);
    EXPECT_EQ(notices[0].place, MessagePlace::bottom());
    EXPECT_DOUBLE_EQ(notices[0].seconds, row.seconds);
  } else {
    EXPECT_TRUE(notices.empty());
  }
  EXPECT_EQ(busyChanges, (std::vector<bool>{true, false}));
  EXPECT_FALSE(coordinator->isBusy());
  // A text capture leaves no file and does not count as a capture made, whatever its outcome.
  EXPECT_TRUE(filesWritten().empty());
  EXPECT_EQ(capturesMade, 0);
}

INSTANTIATE_TEST_SUITE_P(CaptureCoordinator, TextTable, ::testing::ValuesIn(textCases), VorellTest::CaseName{});

TEST_F(CaptureCoordinatorTest, TextCaptureReadsThePictureOfTheChosenAreaAfterTheSettlingWait) {
  coordinator->grabText();
  choose(CaptureTarget::region(primary.id, QRectF(10, 20, 40, 30)));

  EXPECT_TRUE(requests.empty());
  ASSERT_EQ(delays, (std::vector<double>{0.15}));
  runDelayed();

  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, CaptureTarget::region(primary.id, QRectF(10, 20, 40, 30)));
  ASSERT_EQ(picturesRead.size(), 1u);
  EXPECT_EQ(picturesRead[0], quarterPicture(40, 30));
  // The selection's still is asked for once, and only because there was none did the wait and a
  // new picture follow.
  EXPECT_EQ(stillRequests.size(), 1u);
}

TEST_F(CaptureCoordinatorTest, TextCaptureReadsTheSelectionsStillAtOnce) {
  stillPicture = Screenshot{quarterPicture(20, 10), 1};
  coordinator->grabText();
  choose(CaptureTarget::region(primary.id, QRectF(10, 20, 40, 30)));

  // With a still at hand there is neither a wait nor a new picture; the 20 by 10 size read below
  // tells the still from the 40 by 30 picture that takePicture would have given.
  EXPECT_TRUE(delays.empty());
  EXPECT_TRUE(requests.empty());
  ASSERT_EQ(stillRequests.size(), 1u);
  EXPECT_EQ(stillRequests[0].target, CaptureTarget::region(primary.id, QRectF(10, 20, 40, 30)));
  EXPECT_EQ(stillRequests[0].displays, (std::vector<Display>{primary, retina}));
  // The own windows a new picture would leave out go with the request.
  EXPECT_FALSE(stillRequests[0].ownWindowsIn);
  ASSERT_EQ(picturesRead.size(), 1u);
  EXPECT_EQ(picturesRead[0], quarterPicture(20, 10));
  EXPECT_EQ(textSteps, (std::vector<std::string>{"working: Reading the text…"}));

  recognitionDone(QStringLiteral("Hello"));
  EXPECT_EQ(textSteps.back(), "copied: Hello");
  EXPECT_FALSE(coordinator->isBusy());
}

TEST_F(CaptureCoordinatorTest, TextCaptureRefusesWhileBusyQuittingOrWithoutPermission) {
  coordinator->grabText();
  coordinator->grabText();
  coordinator->captureImage(false);
  EXPECT_EQ(selectionsBegun, 1);
  // Cancelling ends the first text capture. The two refused calls have added nothing, so the list
  // holds one change each way.
  choose(std::nullopt);
  EXPECT_EQ(busyChanges, (std::vector<bool>{true, false}));

  coordinator->beginQuitting();
  coordinator->grabText();
  EXPECT_EQ(selectionsBegun, 1);

  permitted = false;
  // The quit no longer stands in the way, but the permission is now missing, so the next call is
  // refused for that reason alone.
  coordinator->resumeAfterQuitCancelled(nullptr);
  coordinator->grabText();
  EXPECT_EQ(selectionsBegun, 1);
  EXPECT_TRUE(notices.empty());
  EXPECT_FALSE(coordinator->isBusy());
}

TEST_F(CaptureCoordinatorTest, TextCaptureLeavesTheImageIntentAlone) {
  settings.setAfterCapture(AfterCapture::nothing);
  coordinator->captureImage(true);
  choose(std::nullopt);
  settings.setAfterCapture(AfterCapture::editor);

  coordinator->grabText();
  choose(CaptureTarget::display(primary.id));
  runDelayed();
  recognitionDone(QStringLiteral("text"));

  // The intent of the cancelled image capture, with copying on as this test left it; the text
  // capture and the changed setting must not replace it.
  const CaptureCoordinator::ImageIntent expected{AfterCapture::nothing, true, true};
  EXPECT_EQ(coordinator->imageIntent(), expected);
}

TEST_F(CaptureCoordinatorTest, TextNoticesAreInTheInterfaceLanguage) {
  InterfaceLanguageOverride chinese(InterfaceLanguage::traditionalChinese);
  coordinator->grabText();
  choose(CaptureTarget::display(primary.id));
  runDelayed();

  // An empty text is the reader's way of saying that it found nothing.
  recognitionDone(QString());

  ASSERT_EQ(textSteps.size(), 1u);
  EXPECT_EQ(textSteps[0], "working: 正在讀取文字…");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text.toStdString(), "這個範圍裡找不到文字");
}

TEST_F(CaptureCoordinatorTest, RecognitionAnsweredAfterTheCoordinatorIsGoneIsDropped) {
  coordinator->grabText();
  choose(CaptureTarget::display(primary.id));
  runDelayed();
  // Stands for a reader that still holds its callback after the coordinator is gone. The late
  // answer must neither copy the text nor touch the working notice.
  auto done = recognitionDone;

  coordinator.reset();
  done(QStringLiteral("late"));

  EXPECT_EQ(textSteps, (std::vector<std::string>{"working: Reading the text…"}));
}

}  // namespace
