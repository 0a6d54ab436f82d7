/*
 * Checks the decisions around a cut: whether an edit may go ahead, where the playhead lands after
 * an edit or a frame step, and what the user reads when a cut is made or refused. The rules take
 * plain values, so a whole situation can be described in one row. Their order matters as much as
 * their content, because several reasons to refuse can hold at once and a single one is reported.
 */
#include "VorellCore/Video/VideoCutRules.h"

#include "VorellCore/Phrases/PhraseChooser.h"

#include <gtest/gtest.h>

using namespace Vorell;
using Standing = HeldCapture::Standing;
using VideoCutRules::Refusal;
using VideoCutRules::Verdict;

namespace {

TEST(VideoCutRulesTest, RefusesEditingByWhatTheInspectionFound) {
  struct Row {
    const char* name;
    VideoCutRules::EditingRecord record;
    Verdict verdict;
  };
  // The baseline that passes: known not to be shared, and proven. The other rows change just what
  // they name, so a new field in the record needs a default that still lets this one through.
  const VideoCutRules::EditingRecord held{.lastKnownSharing = false, .proven = true};
  // Works on a copy of the baseline, so no row sees another's changes. The parameter is generic
  // because each lambda has a type of its own.
  auto with = [&](auto change) {
    auto record = held;
    change(record);
    return record;
  };
  // Rows with two troubles fix the precedence. Without a session nothing is refused, even if the
  // file changed elsewhere. A later version or known sharing is reported ahead of a missing proof,
  // since waiting for the check would not help. In a conflict, undo passes only while there are
  // unkept changes to go back over.
  const Row rows[] = {
      {"noSession", with([](auto& r) { r.hasSession = false, r.standing = Standing::changedElsewhere; }), {}},
      {"heldAndProven", held, {}},
      {"notProvenYet", with([](auto& r) { r.proven = false; }), {Refusal::stillChecking}},
      {"laterVersionNeedsNoProofToUndo",
       with([](auto& r) { r.proven = false, r.fromLaterVersion = true; }),
       {Refusal::laterVersion}},
      {"knownSharedNeedsNoProof",
       with([](auto& r) { r.proven = false, r.lastKnownSharing = true; }),
       {Refusal::folderUnavailable}},
      {"changedElsewhere", with([](auto& r) { r.standing = Standing::changedElsewhere; }), {Refusal::showStanding}},
      {"conflictNewEdit",
       with([](auto& r) { r.standing = Standing::inConflict, r.hasUnkeptChanges = true; }),
       {Refusal::showStanding}},
      {"conflictUndoOverUnkept",
       with([](auto& r) { r.standing = Standing::inConflict, r.hasUnkeptChanges = true, r.makesNewEdit = false; }),
       {}},
      {"conflictUndoWithNothingUnkept",
       with([](auto& r) { r.standing = Standing::inConflict, r.makesNewEdit = false; }),
       {Refusal::showStanding}},
      {"conflictUndoOfSharedSidecar",
       with([](auto& r) {
         // Same as the permitted undo above but for the shared sidecar, which takes the exception
         // away.
         r.standing = Standing::inConflict, r.hasUnkeptChanges = true, r.makesNewEdit = false, r.sidecarShared = true;
       }),
       {Refusal::showStanding}},
      {"sharedSidecar", with([](auto& r) { r.sidecarShared = true; }), {Refusal::sharedReadOnly}},
      {"laterVersion", with([](auto& r) { r.fromLaterVersion = true; }), {Refusal::laterVersion}},
      {"unavailableUndoKnownUnshared",
       with([](auto& r) { r.standing = Standing::temporarilyUnavailable, r.makesNewEdit = false; }),
       {}},
      {"unavailableNewEdit",
       with([](auto& r) { r.standing = Standing::temporarilyUnavailable, r.lastKnownSharing.reset(); }),
       {Refusal::folderUnavailable}},
      {"sharingNeverKnown", with([](auto& r) { r.lastKnownSharing.reset(); }), {Refusal::folderUnavailable}},
      {"playerBehindRendersFirst", with([](auto& r) { r.playerUpToDate = false; }), {Refusal::none, true}},
      {"playerBehindUnproven",
       with([](auto& r) { r.playerUpToDate = false, r.proven = false; }),
       {Refusal::stillChecking, true}},
      {"playerBehindUnavailable",
       with([](auto& r) {
         // The same standing and unknown sharing as in the row for a new edit, which gets
         // folderUnavailable. With the player behind as well, the standing is shown instead and no
         // render is asked for.
         r.playerUpToDate = false, r.standing = Standing::temporarilyUnavailable, r.lastKnownSharing.reset();
       }),
       {Refusal::showStanding}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);

    const auto verdict = VideoCutRules::refusesEditing(row.record);

    EXPECT_EQ(verdict.refusal, row.verdict.refusal);
    // Independent of the refusal: a player that is behind can ask for a render both when editing
    // is allowed and while the check is still running.
    EXPECT_EQ(verdict.renderFirst, row.verdict.renderFirst);
  }
}

// The playhead goes from the old edited timeline to the recorded moment and from there to the new
// one. In the revert row, 20 s edited passes the cuts of 2 s and 3 s and so is 25 s recorded; the
// cut at 40 lies behind it and adds nothing. A moment inside a new cut falls to the join, so 11
// becomes 10.
TEST(VideoCutRulesTest, ThePlayheadStaysOnTheRecordedMoment) {
  struct Row {
    const char* name;
    VideoEdit before;
    VideoEdit after;
    double playhead;
    double expected;
  };
  const Row rows[] = {
      // 10...12 taken out at the playhead: it shows what follows the cut, at 10 s.
      {"cutAtThePlayhead", {}, {{{10, 12}}, false}, 10, 10},
      {"cutOverThePlayhead", {}, {{{10, 12}}, false}, 11, 10},
      {"cutBeforeThePlayhead", {}, {{{10, 12}}, false}, 30, 28},
      {"cutAfterThePlayhead", {}, {{{10, 12}}, false}, 5, 5},
      // Reverting puts the cuts before the playhead back in front of it.
      {"revert", {{{2, 4}, {10, 13}, {40, 50}}, false}, {}, 20, 25},
      {"revertAtAJoin", {{{10, 12}}, false}, {}, 10, 12},
      {"soundOnly", {}, {{}, true}, 33.3, 33.3},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);

    EXPECT_NEAR(VideoCutRules::keptPlayhead(row.before, row.after, 60, row.playhead), row.expected, 1e-9);
  }
}

TEST(VideoCutRulesTest, FrameStepsStayInsideTheEditedVideo) {
  // Takes 10 s out of 60, so the edited video ends at 50. Steps are held to 0...50, not to the
  // recorded 60.
  const VideoEdit edit{{{50, 60}}, false};

  EXPECT_EQ(VideoCutRules::steppedPlayhead(edit, 60, 0, -1, 1.0 / 30), 0);
  EXPECT_EQ(VideoCutRules::steppedPlayhead(edit, 60, 50, 1, 1.0 / 30), 50);
  EXPECT_NEAR(VideoCutRules::steppedPlayhead(edit, 60, 10, 1, 1.0 / 30), 10 + 1.0 / 30, 1e-12);
  EXPECT_NEAR(VideoCutRules::steppedPlayhead(edit, 60, 10, -1, 1.0 / 30), 10 - 1.0 / 30, 1e-12);
}

TEST(VideoCutRulesTest, ARefusedCutSaysWhetherTheLimitOrTheLengthStoppedIt) {
  // The texts follow the app's language, so it is set before they are compared with English
  // literals.
  setAppInterfaceLanguage(InterfaceLanguage::english);
  const std::string limit = "This video has as many stretches taken out as it can hold; nothing more was taken out";
  const std::string tooShort = "That stretch is too short, or taking it out would leave nothing of the video";

  // The two counts are added and held against 1000: 999 + 2 goes over it, while 999 + 1 just fits,
  // so there the length must be to blame.
  EXPECT_EQ(VideoCutRules::refusedCutText(1000, 1), limit);
  EXPECT_EQ(VideoCutRules::refusedCutText(999, 2), limit);
  EXPECT_EQ(VideoCutRules::refusedCutText(999, 1), tooShort);
  EXPECT_EQ(VideoCutRules::refusedCutText(3, 1), tooShort);
  EXPECT_EQ(VideoCutRules::cutNotice(2),
            "2.0 s taken out. If that was a slip, click the little scissors under the timeline to put it back");
}

}  // namespace
