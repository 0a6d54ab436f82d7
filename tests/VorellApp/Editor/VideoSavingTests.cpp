/*
 * Runs VideoSaving against a real session and checks what ends up on disk, what the workbench is
 * told and who holds the cuts afterwards. A save exports an edited video, or copies an unedited
 * one, and publishes the result under its final name before reporting it through the host. The
 * work goes on after savePressed returns, so tests wait with settled() before looking at files.
 * Hooks let a test stand in for the exporter, fail one file call or act at the moment of
 * publishing. The failure cases check that nothing staged stays behind and that the original keeps
 * its cuts.
 */
#include "VorellApp/Editor/VideoSaving.h"

#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Video/VideoEditStore.h"
#include "VorellPlatform/Media/MovieProbe.h"
#include "VorellPlatform/Media/VideoExportStaging.h"
#include "VorellPlatform/Media/VideoSession.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/FailingCalls.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellApp/Editor/VideoCaptureFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace Vorell;
using VorellPlatform::MovieProbe;
using VorellPlatform::VideoExportStaging;
using VorellPlatform::VideoSession;
using VorellTest::readFile;
using VorellTest::VideoCapture;
using VorellTest::writeFile;
namespace fs = std::filesystem;

namespace {

const VideoEdit savedCut{{{10, 12}}, false};

// The workbench as a save sees it, with what it was told and what it heard.
struct SavingBench {
  VideoCapture capture;
  bool saving = false;
  double position = 10;
  std::vector<std::string> told;
  std::vector<fs::path> saved;
  // The saving flag as it stood at each refresh of the controls, which shows that they were
  // refreshed during the save and again after the flag was cleared.
  std::vector<bool> savingAtRefresh;
  std::vector<VideoEdit> rendered;
  int beeps = 0, reactions = 0;
  std::unique_ptr<VideoSaving> saver;

  explicit SavingBench(VideoSaving::Hooks hooks = {}) {
    setAppInterfaceLanguage(InterfaceLanguage::english);
    // The callbacks write into this bench, so it must not move while a save runs. Whatever the
    // hooks point to has to outlive the bench as well.
    saver = std::make_unique<VideoSaving>(
        VideoSaving::Host{
            .session = [this] { return capture.session; },
            .isSaving = [this] { return saving; },
            .setSaving = [this](bool now) { saving = now; },
            .refreshControls = [this] { savingAtRefresh.push_back(saving); },
            .position = [this] { return position; },
            .setPosition = [this](double at) { position = at; },
            .render = [this](double) { return rendered.push_back(capture.session->currentEdit()), true; },
            .reactToStanding = [this](HeldCapture::Standing, const EditorError&) { ++reactions; },
            .onSaved = [this](const fs::path& url) { saved.push_back(url); },
            .tell = [this](const EditorNotice& notice) { told.push_back(notice.text); },
            .beep = [this] { ++beeps; },
        },
        std::move(hooks));
  }

  // ASSERT_EQ returns from this helper, not from the calling test: a failed commit marks the test
  // as failed but lets it run on.
  void cut(const VideoEdit& edit = savedCut) {
    capture.session->commit(edit);
    ASSERT_EQ(capture.session->currentEdit(), edit);
  }
  // Waits for the outcome: the save is over once the workbench is no longer saving.
  bool settled() {
    // Both parts are needed. The flag belongs to this bench, while the activity is shared by the
    // process and would be met by the next test if it were still busy.
    return VorellTest::eventually([&] { return !saving && !VideoExportStaging::Activity::shared().isBusy(); }, 120000);
  }
  std::string lastTold() const { return told.empty() ? std::string() : told.back(); }
};

// Gives the end of the first track, or -1 for a movie that does not open, so that the comparison
// with an expected length fails.
double savedLength(const fs::path& movie) {
  auto opened = MovieProbe::open(movie);
  if (!std::holds_alternative<MovieProbe>(opened)) return -1;
  return std::get<MovieProbe>(opened).tracks().at(0).endSeconds;
}

TEST(VideoSavingTest, QuickSaveWritesTheEditedCopyBesideTheOriginalAndPassesItTheCuts) {
  SavingBench bench;
  bench.cut();
  const auto original = readFile(bench.capture.media);
  // Occupies the first name a quick save would take, which pushes the copy on to "edited (2)". The
  // listing at the end shows that this file stays.
  writeFile(bench.capture.base / "2025-01-02 10.11.12 edited.mp4", "taken");

  bench.saver->savePressed();
  // Comes while the first save is running and must not start another, so saved holds a single
  // copy.
  bench.saver->savePressed();

  ASSERT_TRUE(bench.settled());
  const auto copy = bench.capture.base / "2025-01-02 10.11.12 edited (2).mp4";
  ASSERT_EQ(bench.saved, std::vector<fs::path>{copy});
  EXPECT_EQ(bench.lastTold(), "Saved as a new video: 2025-01-02 10.11.12 edited (2).mp4");
  // The minute less the 2 s cut from 10 to 12.
  EXPECT_NEAR(savedLength(copy), 58, 0.05);
  EXPECT_EQ(readFile(bench.capture.media), original);
  // The original gave its cuts up to the copy, and the workbench shows it so at once.
  EXPECT_TRUE(bench.capture.session->currentEdit().isOriginal());
  EXPECT_TRUE(VideoEditStore::read(bench.capture.media).edit().isOriginal());
  ASSERT_FALSE(bench.rendered.empty());
  EXPECT_TRUE(bench.rendered.back().isOriginal());
  // Edited 10 showed recorded 12. With the cut gone from the original, the playhead has to move to
  // 12 to stay on the same moment.
  EXPECT_EQ(bench.position, 12);
  ASSERT_GE(bench.savingAtRefresh.size(), 2u);
  EXPECT_TRUE(bench.savingAtRefresh.front());
  EXPECT_FALSE(bench.savingAtRefresh.back());
  // Nothing else is left: no staging folder, and no cuts file for an original without cuts.
  EXPECT_EQ(bench.capture.listing(), (std::set<std::string>{"2025-01-02 10.11.12.mp4", "2025-01-02 10.11.12 edited.mp4",
                                                            "2025-01-02 10.11.12 edited (2).mp4"}));
}

// With neither cuts nor a destination there is nothing to write, so the press ends without a
// notice. Given a destination, an unedited video is copied.
TEST(VideoSavingTest, AnUneditedVideoIsNotSavedWithoutADestination) {
  SavingBench bench;

  bench.saver->savePressed();

  EXPECT_FALSE(bench.saving);
  EXPECT_TRUE(bench.told.empty());
  EXPECT_FALSE(VideoExportStaging::Activity::shared().isBusy());
}

TEST(VideoSavingTest, TheOriginalIsNeverTheDestination) {
  SavingBench bench;
  bench.cut();
  // A hard link is a second name for the same file, so comparing paths alone would not recognise
  // the original here.
  fs::create_hard_link(bench.capture.media, bench.capture.base / "link.mp4");

  // The original under its own path, under a path with a "." in it and under the hard link. Each
  // is refused with a beep before the save begins.
  for (const auto& destination : {bench.capture.media, bench.capture.base / "." / bench.capture.media.filename(),
                                  bench.capture.base / "link.mp4"}) {
    bench.saver->savePressed(destination);
  }

  EXPECT_EQ(bench.beeps, 3);
  EXPECT_EQ(bench.lastTold(), "The video cannot be saved over the original; choose another name");
  EXPECT_FALSE(bench.saving);
}

TEST(VideoSavingTest, AFailedSaveLeavesNothingAndKeepsTheCuts) {
  struct Row {
    const char* name;
    std::string told;
    // Called once the export has ended but before the saver hears of it, so the saver meets the
    // change when it goes on to publish.
    std::function<void(SavingBench&, const fs::path& movie)> meddle;
    // True where the outcome arrives through reactToStanding; the told text is then not compared,
    // which is why that row leaves it empty.
    bool reacts;
  };
  const Row rows[] = {
      // The disk fills while the movie is written.
      {"diskFull", std::string("The video could not be saved: ") + std::strerror(ENOSPC),
       [](SavingBench&, const fs::path& movie) { writeFile(movie, std::string(4096, 'x')); }, false},
      // The user cuts again while the copy is made.
      {"editChangedMidSave",
       {},
       [](SavingBench& bench, const fs::path&) {
         bench.capture.session->commit(VideoEdit{{{10, 12}, {20, 21}}, false});
       },
       true},
      // The folder is swapped for a link to another while the movie is written.
      {"folderSwappedForALink", "Choose another name to avoid sharing or reusing another capture's edits",
       [](SavingBench& bench, const fs::path&) {
         fs::create_directory(bench.capture.base / "elsewhere");
         fs::rename(bench.capture.base / "out", bench.capture.base / "moved");
         fs::create_directory_symlink(bench.capture.base / "elsewhere", bench.capture.base / "out");
       },
       false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string name = row.name;
    // The hook needs the bench and the bench's constructor needs the hook, so the pointer is
    // filled in after both exist. The hook first runs on savePressed.
    SavingBench* current = nullptr;
    VideoSaving::Hooks hooks;
    hooks.exporter = [&](VideoSession& session, const fs::path& movie, auto done) {
      // Makes the real export first, then meddles. movie and done are copied because the answer
      // may come after this function has returned; the other captures are references, which stay
      // valid because the loop waits for settled().
      session.exportTo(movie, [&, movie, done](std::optional<VideoSession::Error> error) {
        row.meddle(*current, movie);
        // The movie has been overwritten with 4096 bytes by now, so the reported error leaves the
        // saver a broken file to clear away.
        if (name == "diskFull") {
          done(std::string(std::strerror(ENOSPC)));
          return;
        }
        done(error ? std::optional<std::string>(VideoSession::errorText(*error)) : std::nullopt);
      });
    };
    SavingBench bench(hooks);
    current = &bench;
    fs::create_directory(bench.capture.base / "out");
    bench.cut();

    bench.saver->savePressed(bench.capture.base / "out" / "copy.mp4");

    ASSERT_TRUE(bench.settled());
    EXPECT_TRUE(bench.saved.empty());
    if (row.reacts) {
      EXPECT_EQ(bench.reactions, 1);
    } else {
      EXPECT_EQ(bench.lastTold(), row.told);
    }
    // The cuts stay kept beside the original.
    EXPECT_NE(bench.capture.session->currentEdit(), VideoEdit::original());
    EXPECT_EQ(VideoEditStore::read(bench.capture.media).edit(), bench.capture.session->currentEdit());
    // After the swap "out" leads to "elsewhere" and the real folder is called "moved". Looking
    // into all three shows that nothing was published through the link and nothing staged was left
    // in the renamed folder.
    for (const auto* folder : {"out", "moved", "elsewhere"}) {
      if (fs::exists(bench.capture.base / folder)) {
        EXPECT_TRUE(fs::is_empty(bench.capture.base / folder)) << folder;
      }
    }
    EXPECT_FALSE(bench.savingAtRefresh.back());
  }
}

// An unedited video is copied, not encoded: the copy and its new name reach the disk before it
// is called saved. Whichever step fails, the name holds the old file or the whole new one and
// the folder nothing staged.
TEST(VideoSavingTest, AnUneditedCopyIsFlushedWithItsFolderBeforeItIsCalledSaved) {
  struct Row {
    const char* name;
    // Names the file call that fails with error; empty lets them all succeed.
    const char* step;
    int error;
    // Whether the copy took the name, and whether it was then called saved.
    bool moved;
    bool saved;
  };
  // EXDEV from the copy and EINVAL from the folder's flush do not stop the save, while EXDEV from
  // the rename does. An EIO from the folder's flush comes after the rename, so the copy has taken
  // the name and is still not called saved.
  const Row rows[] = {
      {"nothingFails", "", 0, true, true},
      {"createFails", "create", EACCES, false, false},
      {"originalCannotBeOpened", "open", EACCES, false, false},
      {"diskFull", "copy", ENOSPC, false, false},
      {"copiedAcrossDisks", "copy", EXDEV, true, true},
      {"flushFails", "fsync file", EIO, false, false},
      {"closeFails", "close", EIO, false, false},
      {"renameFails", "rename", EXDEV, false, false},
      {"folderFlushFails", "fsync folder", EIO, true, false},
      {"folderCannotBeFlushedHere", "fsync folder", EINVAL, true, true},
  };
  // Declared before the bench, so that it outlives the saver that is given its address.
  VorellTest::FailingCalls calls;
  VideoSaving::Hooks hooks;
  hooks.fileCalls = &calls;
  SavingBench bench(hooks);
  const auto out = bench.capture.base / "out";
  fs::create_directory(out);
  const std::string original = readFile(bench.capture.media);

  for (const auto& row : rows) {
    // A failure has two things to respect: an old file must keep its bytes until the rename, and a
    // name that was free must be free again.
    for (const bool taken : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (taken ? " over an old file" : " to a free name"));
      const auto destination = out / (std::string(row.name) + (taken ? " taken.mp4" : " free.mp4"));
      if (taken) writeFile(destination, "old");
      // One bench serves all twenty saves, so the list is emptied to show this save alone.
      bench.saved.clear();
      calls.fail(row.step, row.error);

      bench.saver->savePressed(destination);

      ASSERT_TRUE(bench.settled());
      // Clears the failure once the save is over, so that it does not reach into the next one.
      calls.fail({}, 0);
      if (row.saved) {
        EXPECT_EQ(bench.saved, std::vector<fs::path>{destination});
        EXPECT_EQ(bench.lastTold(), "Saved as a new video: " + destination.filename().string());
      } else {
        EXPECT_TRUE(bench.saved.empty());
        EXPECT_EQ(bench.lastTold(), std::string("The video could not be saved: ") + std::strerror(row.error));
      }
      // A free name is given back when the copy is not called saved.
      if (!taken && !row.saved) {
        EXPECT_FALSE(fs::exists(destination));
      } else {
        // For folderFlushFails over an old file, moved is true and saved is false: the name holds
        // the whole new copy although the save was reported as failed.
        EXPECT_EQ(readFile(destination), row.moved ? original : "old");
      }
    }
  }
  // Nothing staged is left beside the copies.
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(out)) left.insert(entry.path().filename().string());
  std::set<std::string> expected;
  // The ten "taken" names stay whatever the outcome, and the free ones stay for the three rows
  // called saved, which makes 13 files. A staged file left behind would show up as an extra name.
  for (const auto& row : rows) {
    expected.insert(std::string(row.name) + " taken.mp4");
    if (row.saved) expected.insert(std::string(row.name) + " free.mp4");
  }
  EXPECT_EQ(left, expected);
  EXPECT_TRUE(bench.capture.session->currentEdit().isOriginal());
}

TEST(VideoSavingTest, AFileReplacedJustAfterPublishingIsNotTakenAsSaved) {
  VideoSaving::Hooks hooks;
  // Writes the other file beside the copy and renames it over the top, so the name exists
  // throughout but leads to a different file. Finding something under the name is therefore not
  // proof enough for the saver.
  hooks.observer = [](const VideoSaving::Moment& moment) {
    if (moment.kind != VideoSaving::Moment::Kind::published) return;
    writeFile(moment.url.string() + ".new", "another file");
    fs::rename(moment.url.string() + ".new", moment.url);
  };
  SavingBench bench(hooks);
  bench.cut();

  bench.saver->savePressed();

  ASSERT_TRUE(bench.settled());
  EXPECT_TRUE(bench.saved.empty());
  EXPECT_EQ(bench.lastTold(),
            "The video could not be saved: the new file was replaced, changed, moved or deleted just after it was "
            "saved, so it is not taken as saved. Try again.");
  // The cuts pass to a copy that is taken as saved; since this one was not, they stay with the
  // original.
  EXPECT_EQ(bench.capture.session->currentEdit(), savedCut);
}

TEST(VideoSavingTest, AQuitWaitsForTheSaveToEnd) {
  SavingBench bench;
  bench.cut();
  std::optional<std::size_t> noticesWhenIdle;

  bench.saver->savePressed();
  // Notes how many notices had been told when the activity became idle. If that equals the final
  // count, the outcome was told before a waiting quit could go on.
  VideoExportStaging::Activity::shared().whenIdle([&] { noticesWhenIdle = bench.told.size(); });

  ASSERT_TRUE(VorellTest::eventually([&] { return noticesWhenIdle.has_value(); }, 120000));
  ASSERT_EQ(bench.saved.size(), 1u);
  EXPECT_EQ(*noticesWhenIdle, bench.told.size());
  EXPECT_EQ(bench.lastTold(), "Saved as a new video: 2025-01-02 10.11.12 edited.mp4");
}

TEST(VideoSavingTest, ACopyForTheQuitReviewGetsOneAnswerAndKeepsTheCuts) {
  SavingBench bench;
  bench.cut();
  std::vector<bool> answers;
  const auto destination = bench.capture.base / "review copy.mp4";

  bench.saver->saveCopy(bench.capture.session, destination, [&](bool written) { answers.push_back(written); });
  // Arrives while the first copy is being made and is answered false straight away. Its answer
  // therefore comes before the first one's true, which gives the order checked below.
  bench.saver->saveCopy(bench.capture.session, bench.capture.base / "second.mp4",
                        [&](bool written) { answers.push_back(written); });

  ASSERT_TRUE(bench.settled());
  EXPECT_EQ(answers, (std::vector<bool>{false, true}));
  EXPECT_EQ(bench.told.front(), "Saving the video…");
  EXPECT_NEAR(savedLength(destination), 58, 0.05);
  EXPECT_FALSE(fs::exists(bench.capture.base / "second.mp4"));
  // Unlike a quick save, saveCopy leaves the cuts with the original and does not call onSaved; the
  // caller learns the outcome from its own callback.
  EXPECT_EQ(bench.capture.session->currentEdit(), savedCut);
  EXPECT_TRUE(bench.saved.empty());
}

TEST(VideoSavingTest, CopyPutsOnlyASavedFileOnTheClipboard) {
  SavingBench bench;
  std::vector<fs::path> copied;
  bench.saver->copyVideoFile([&](const fs::path& file) { copied.push_back(file); });
  // An unedited capture is already a finished file, so it is handed over before copyVideoFile
  // returns.
  ASSERT_EQ(copied, std::vector<fs::path>{bench.capture.media});
  bench.cut();

  bench.saver->copyVideoFile([&](const fs::path& file) { copied.push_back(file); });
  // The cuts are not in a file yet, so nothing new is handed over here. The callback comes with
  // the edited copy once that has been saved.
  EXPECT_EQ(copied.size(), 1u);

  ASSERT_TRUE(bench.settled());
  ASSERT_EQ(copied.size(), 2u);
  EXPECT_EQ(copied.back(), bench.capture.base / "2025-01-02 10.11.12 edited.mp4");
}

}  // namespace
