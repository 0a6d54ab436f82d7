/*
 * Checks two small decisions made around keeping edits: which kind a failed sidecar write belongs
 * to, and which error, if any, stops a capture from being handed out. Both are plain functions
 * from values to values, so the tests are tables and touch no files. The failure cases cover the
 * sidecar's refusal, unverified, scan and system errors; the standing cases combine how a capture
 * is held with a refusal found separately.
 */
#include "VorellCore/Document/EditKeeping.h"
#include "tests/Support/CaseName.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

// Named apart: the tests of one folder compile in batches.
namespace EditKeepingTests {

using namespace Vorell;
using Kind = EditKeeping::WriteFailure::Kind;
using Standing = HeldCapture::Standing;

struct SidecarCase {
  const char* name;
  SidecarFile::Failure failure;
  Kind kind;
  // Tells what lay behind an unverified write. It stays false for a plain conflict, where the kind
  // already says so.
  bool causeIsConflict;
  std::string description;
};

class SidecarFailureSorting : public ::testing::TestWithParam<SidecarCase> {};

// A picture's marks and a video's cuts react to a failed write by its kind: a busy folder is
// waited for, a conflict holds the edit, an unverified write is checked again later.
TEST_P(SidecarFailureSorting, GivesTheKindItsHandlingNeeds) {
  const auto& row = GetParam();

  const auto sorted = EditKeeping::WriteFailure::ofSidecar(row.failure);

  EXPECT_EQ(sorted.kind, row.kind);
  EXPECT_EQ(sorted.causeIsConflict, row.causeIsConflict);
  EXPECT_EQ(sorted.description, row.description);
}

const auto unreadable = CaptureSidecars::ScanFailure::nameCannotBeCompared("a.png");

// An unverified change stays unverified whatever caused it; the cause shows just in
// causeIsConflict. Among system errors EWOULDBLOCK alone is sorted as a busy folder here, while
// ENOSPC falls under other. The expected descriptions are asked from strerror, because its wording
// depends on the C library and locale.
INSTANTIATE_TEST_SUITE_P(
    Failures, SidecarFailureSorting,
    ::testing::Values(
        SidecarCase{"refusalIsAConflict", SidecarFile::Refusal::conflict, Kind::conflict, false, ""},
        SidecarCase{"unverifiedAfterAConflict", SidecarFile::UnverifiedChange{SidecarFile::Refusal::conflict},
                    Kind::unverified, true, ""},
        SidecarCase{"unverifiedAfterASystemError", SidecarFile::UnverifiedChange{SidecarFile::PosixError{EIO}},
                    Kind::unverified, false, ""},
        SidecarCase{"scanFailure", unreadable, Kind::scan, false, ""},
        SidecarCase{"lockedFolderIsBusy", SidecarFile::PosixError{EWOULDBLOCK}, Kind::folderBusy, false,
                    std::strerror(EWOULDBLOCK)},
        SidecarCase{"fullDiskIsTold", SidecarFile::PosixError{ENOSPC}, Kind::other, false, std::strerror(ENOSPC)}),
    VorellTest::CaseName{});

// The sorted kind alone would lose the file name, so the original scan failure has to travel along
// for the message.
TEST(EditKeeping, ScanFailureKeepsWhichNameCannotBeCompared) {
  const auto sorted = EditKeeping::WriteFailure::ofSidecar(unreadable);

  EXPECT_EQ(sorted.scan, unreadable);
}

struct StandingCase {
  const char* name;
  Standing standing;
  std::optional<EditorError> refusal;
  std::optional<EditorError> expected;
};

class HandOutRefusal : public ::testing::TestWithParam<StandingCase> {};

// The standing decides, with one exception: a source that is unavailable wins over any standing,
// even a conflict. Another refusal, such as uncertain edits, does not stop a capture that is held
// as expected.
TEST_P(HandOutRefusal, FollowsTheStandingUnlessTheMediaIsGone) {
  const auto& row = GetParam();

  EXPECT_EQ(EditKeeping::refusalFor(row.standing, row.refusal), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Standings, HandOutRefusal,
    ::testing::Values(
        StandingCase{"asHeld", Standing::asHeld, std::nullopt, std::nullopt},
        StandingCase{"asHeldWithAnotherRefusal", Standing::asHeld, EditorError::uncertainEdits(), std::nullopt},
        StandingCase{"unavailable", Standing::temporarilyUnavailable, std::nullopt,
                     EditorError::temporarilyUnavailable()},
        StandingCase{"changedElsewhere", Standing::changedElsewhere, std::nullopt, EditorError::changedElsewhere()},
        StandingCase{"inConflict", Standing::inConflict, std::nullopt, EditorError::inConflict()},
        StandingCase{"mediaGoneWhileHeld", Standing::asHeld, EditorError::sourceUnavailable(),
                     EditorError::sourceUnavailable()},
        StandingCase{"mediaGoneInConflict", Standing::inConflict, EditorError::sourceUnavailable(),
                     EditorError::sourceUnavailable()}),
    VorellTest::CaseName{});

}  // namespace EditKeepingTests
