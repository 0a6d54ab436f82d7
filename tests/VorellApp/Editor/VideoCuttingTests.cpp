/*
 * Checks the cutting actions of VideoCutting against a real session and a workbench made of plain
 * fields. An action reads the playhead and selection through the host, commits an edit to the
 * session, then moves the playhead and tells the outcome. Playhead and selection are in edited
 * time, while an edit's cuts are in recorded time, and much of the arithmetic here is the step
 * between the two. The session must be proven before a cut is accepted, which the bench arranges
 * by default.
 */
#include "VorellApp/Editor/VideoCutting.h"

#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Sidecars/FolderLock.h"
#include "VorellCore/Video/VideoEditStore.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellApp/Editor/VideoCaptureFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

using namespace Vorell;
using VorellTest::VideoCapture;
using Stretch = VideoEdit::Stretch;

namespace {

// The workbench as the actions see it: a playhead, a chosen stretch and what was told.
struct CuttingBench {
  VideoCapture capture;
  double position = 0;
  std::optional<Stretch> selection;
  bool saving = false;
  int beeps = 0, renders = 0, proofsStarted = 0, sounds = 0;
  std::vector<EditorNotice> told;
  // Declared after the fields its callbacks use. They read those fields when called, so a test can
  // change position, selection or saving between two actions. render counts the call and then
  // reports success.
  VideoCutting cutting{VideoCutting::Host{
      .session = [this] { return capture.session; },
      .position = [this] { return position; },
      .setPosition = [this](double at) { position = at; },
      .selection = [this] { return selection; },
      .setSelection = [this](std::optional<Stretch> chosen) { selection = chosen; },
      .isSaving = [this] { return saving; },
      .playerUpToDate = [] { return true; },
      .render = [this](double) { return ++renders, true; },
      .startProving = [this] { ++proofsStarted; },
      .tell = [this](const EditorNotice& notice) { told.push_back(notice); },
      .beep = [this] { ++beeps; },
      .playCaptureSound = [this] { ++sounds; },
  }};

  // The tests compare what was told word for word, so the language has to be fixed.
  explicit CuttingBench(bool proven = true) : capture(proven) { setAppInterfaceLanguage(InterfaceLanguage::english); }
  std::string lastTold() const { return told.empty() ? std::string() : told.back().text; }
  const VideoEdit& edit() const { return capture.session->currentEdit(); }
};

TEST(VideoCuttingTest, CutWithNothingChosenProposesTwoSecondsAndTheSecondCutTakesThemOut) {
  CuttingBench bench;
  bench.position = 10;

  bench.cutting.cutSelection();

  ASSERT_EQ(bench.selection, (Stretch{10, 12}));
  EXPECT_EQ(bench.lastTold(), "Choose the stretch to take out: drag its ends, then press Cut again");
  EXPECT_TRUE(bench.edit().isOriginal());

  bench.cutting.cutSelection();

  EXPECT_EQ(bench.edit(), (VideoEdit{{{10, 12}}, false}));
  // The playhead stood at the start of the cut and keeps its number; edited 10 now shows recorded
  // 12.
  EXPECT_EQ(bench.position, 10);
  EXPECT_FALSE(bench.selection);
  EXPECT_EQ(bench.lastTold(),
            "2.0 s taken out. If that was a slip, click the little scissors under the timeline to put it back");
  EXPECT_EQ(bench.sounds, 1);
  // Kept at once: the sidecar holds the cut.
  EXPECT_EQ(VideoEditStore::read(bench.capture.media).edit(), bench.edit());
}

// Another program holds the folder's lock: the cut is taken but cannot be kept now.
TEST(VideoCuttingTest, ACutThatCannotBeKeptLeavesTheSessionsWarningOnShow) {
  CuttingBench bench;
  // Replaces the fixture's handler, so that the session's notices and the workbench's own land in
  // one list and back() shows which came last.
  bench.capture.session->onNotice = [&](const EditorNotice& notice) { bench.told.push_back(notice); };
  // Must live until the cut has been made, since it is what stops the sidecar from being written.
  const SidecarFile::FolderLock busy(bench.capture.media.parent_path(), std::chrono::milliseconds(0));
  ASSERT_TRUE(busy.held());
  bench.selection = Stretch{5, 8};

  bench.cutting.cutSelection();

  EXPECT_EQ(bench.edit(), (VideoEdit{{{5, 8}}, false}));
  EXPECT_TRUE(bench.capture.session->hasUnkeptChanges());
  ASSERT_FALSE(bench.told.empty());
  EXPECT_EQ(bench.told.back().kind, EditorNotice::Kind::failure) << bench.lastTold();
  EXPECT_TRUE(bench.lastTold().starts_with("The cuts could not be kept: ")) << bench.lastTold();
  EXPECT_EQ(bench.sounds, 0);
}

// With 5 to 8 taken out, recorded 20 lies at edited 20 - 3 = 17. Undo brings the 3 s back and with
// them 20, and redo gives 17 again.
TEST(VideoCuttingTest, EveryEditKeepsThePlayheadOnTheSameRecordedMoment) {
  CuttingBench bench;
  bench.selection = Stretch{5, 8};
  bench.position = 20;
  bench.cutting.cutSelection();
  ASSERT_EQ(bench.position, 17);

  EXPECT_TRUE(bench.cutting.undo());
  EXPECT_EQ(bench.position, 20);
  EXPECT_TRUE(bench.cutting.redo());
  EXPECT_EQ(bench.position, 17);
  // Chosen in edited time: 30 to 40 becomes 33 to 43 in the recording, past the 3 s already out.
  // It lies after the playhead, which stays at 17.
  bench.selection = Stretch{30, 40};
  bench.cutting.cutSelection();
  EXPECT_EQ(bench.position, 17);
  bench.cutting.toggleSound();
  EXPECT_EQ(bench.edit(), (VideoEdit{{{5, 8}, {33, 43}}, true}));
  EXPECT_EQ(bench.position, 17);
  // Gives back the cut at index 0, 5 to 8, whose 3 s lie before the playhead: 17 becomes 20.
  EXPECT_TRUE(bench.cutting.restoreCut(true, 0));
  EXPECT_EQ(bench.position, 20);

  // Revert brings back the cuts before the playhead: it moves later by their length.
  bench.position = 35;
  EXPECT_TRUE(bench.cutting.revert());
  EXPECT_EQ(bench.edit(), VideoEdit::original());
  EXPECT_EQ(bench.position, 45);
  EXPECT_FALSE(bench.cutting.revert());
}

TEST(VideoCuttingTest, RefusedCutsSayWhy) {
  CuttingBench bench;
  VideoEdit full;
  // Cuts of 0.01 s with 0.04 s between them, the last ending at 49.96 s. The gaps keep normalized
  // from merging them, which would lower the count.
  for (int index = 0; index < 1000; ++index) full.cuts.push_back({index * 0.05, index * 0.05 + 0.01});
  ASSERT_EQ(VideoEdit::normalized(full.cuts).size(), 1000u);

  bench.selection = Stretch{20, 20.01};
  bench.cutting.cutSelection();
  EXPECT_EQ(bench.lastTold(), "That stretch is too short, or taking it out would leave nothing of the video");
  EXPECT_EQ(bench.beeps, 1);
  EXPECT_EQ(bench.selection, (Stretch{20, 20.01}));

  // Goes straight to the session, past the check that has just refused a stretch of 0.01 s.
  bench.capture.session->commit(full);
  ASSERT_EQ(bench.edit().cuts.size(), 1000u);
  bench.selection = Stretch{55, 57};
  bench.cutting.cutSelection();
  EXPECT_EQ(bench.lastTold(), "This video has as many stretches taken out as it can hold; nothing more was taken out");
  EXPECT_EQ(bench.edit().cuts.size(), 1000u);
}

// A running save turns the cut away without a notice. An unproven video gives a notice and also
// starts the proof, so that a later try can succeed.
TEST(VideoCuttingTest, NothingIsCutWhileSavingOrBeforeTheVideoIsChecked) {
  {
    CuttingBench bench;
    bench.saving = true;
    bench.selection = Stretch{1, 3};

    bench.cutting.cutSelection();

    EXPECT_TRUE(bench.edit().isOriginal());
    EXPECT_TRUE(bench.told.empty());
  }
  {
    CuttingBench bench(false);
    bench.selection = Stretch{1, 3};

    bench.cutting.cutSelection();

    EXPECT_TRUE(bench.edit().isOriginal());
    EXPECT_EQ(bench.lastTold(), "Vorell is still checking this video. It can be cut once that is done.");
    EXPECT_EQ(bench.proofsStarted, 1);
  }
}

TEST(VideoCuttingTest, FrameStepsStopAtTheEnds) {
  CuttingBench bench;
  // Leaves about 50 s of the minute, so the upper stop has to come from the edited duration and
  // not from the recording's.
  bench.selection = Stretch{50, 60};
  bench.cutting.cutSelection();

  bench.position = 0;
  bench.cutting.stepFrame(-1);
  EXPECT_EQ(bench.position, 0);
  bench.cutting.stepFrame(1);
  EXPECT_NEAR(bench.position, bench.capture.session->frameTime(), 1e-9);
  bench.position = 50;
  bench.cutting.stepFrame(1);
  EXPECT_NEAR(bench.position, bench.edit().editedDuration(bench.capture.session->duration()), 1e-9);
}

}  // namespace
