/*
 * Checks how the library decides whether two captures would read and write the same sidecar files.
 * The questions are asked of real temporary folders, and a SimulatedFolder passed as the last
 * argument changes how such a folder seems to behave: ignoring case or normal form, limiting name
 * length, failing calls, or running a hook before each listing. An Answer holds either a value or
 * a ScanFailure, so "no" and "cannot tell" stay distinct in the comparisons. Two tables drive most
 * of the cases, one for a capture against its whole folder and one for a pair of names; the single
 * tests after them cover changing folders, batches and the listing itself.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Sidecars/CaptureSidecars.h"
#include "VorellCore/Sidecars/KeptListing.h"
#include "tests/VorellCore/Sidecars/SimulatedFolder.h"
#include "tests/VorellCore/Sidecars/SmallPicture.h"
#include "tests/Support/TemporaryFolder.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>

using namespace Vorell;
using CaptureSidecars::Answer;
using CaptureSidecars::ScanFailure;
using Kind = CaptureItem::Kind;
using VorellTest::SimulatedFolder;
using VorellTest::TemporaryFolder;
namespace fs = std::filesystem;

namespace {

// The same visible letter in two spellings: one code point in two bytes (C3 A9), and a plain e
// followed by a combining accent (CC 81). A folder that compares bytes sees two names, one that
// ignores the normal form sees one.
const std::string eComposed = "\xC3\xA9";
const std::string eDecomposed = "e\xCC\x81";

using VorellTest::pngBytes;

// The default bytes are no picture, which is enough where the extension settles the kind. Names
// without a known extension are judged by content, so those cases pass pngBytes() or plain text.
void put(const TemporaryFolder& folder, const std::string& name, const std::string& bytes = "media") {
  VorellTest::writeFile(folder / name, bytes);
}

// Simulates only the comparison of names. The files still lie on the real disk, so one arrangement
// can be asked about both ways.
SimulatedFolder caseInsensitive() {
  SimulatedFolder folder;
  folder.ignoresCase = true;
  folder.ignoresNormalForm = true;
  return folder;
}

// Typed as answers so that EXPECT_EQ compares like with like and a ScanFailure cannot pass for
// "no".
const Answer<bool> yes = true;
const Answer<bool> no = false;
const Answer<bool> unavailable = ScanFailure::temporarilyUnavailable();

// One arrangement with two expected answers. The onThisMachine column holds only where the
// temporary folder lies on a file system that tells case and normal forms apart, as the usual
// Linux ones do.
struct ShareCase {
  const char* name;
  std::function<void(const TemporaryFolder&)> arrange;
  std::string media;
  Kind kind;
  Answer<bool> onThisMachine;
  Answer<bool> onCaseInsensitiveFolder;
};

class SharedSidecars : public ::testing::TestWithParam<ShareCase> {};

TEST_P(SharedSidecars, AreDecidedByTheFolderItself) {
  TemporaryFolder folder;
  GetParam().arrange(folder);
  SimulatedFolder simulated = caseInsensitive();

  // Asked without a simulation first, then with one, on the same files. The std::nullopt in the
  // second call says that the capture has not moved from the name being asked about.
  auto real = CaptureSidecars::hasSidecars(folder / GetParam().media, GetParam().kind);
  auto caseFolded = CaptureSidecars::hasSidecars(folder / GetParam().media, GetParam().kind, std::nullopt, simulated);

  EXPECT_EQ(real, GetParam().onThisMachine);
  EXPECT_EQ(caseFolded, GetParam().onCaseInsensitiveFolder);
}

// The folder's listing kept from before the files came: every answer as a fresh scan's, and the
// folder listed once, when it began to be kept.
TEST_P(SharedSidecars, AreTheSameFromAListingKeptBeforeTheFilesCame) {
  // Runs each case both ways. The listing has to be kept before `arrange` runs, since the point is
  // that files arriving later are noticed without a second listing.
  for (const bool caseFolding : {false, true}) {
    TemporaryFolder folder;
    SimulatedFolder simulated = caseFolding ? caseInsensitive() : SimulatedFolder();
    int listings = 0;
    simulated.beforeListing = [&] { ++listings; };
    ASSERT_TRUE(KeptListing::keep(folder.path(), simulated));
    GetParam().arrange(folder);

    auto answer = CaptureSidecars::hasSidecars(folder / GetParam().media, GetParam().kind, std::nullopt, simulated);
    // The folderMissing case deletes the folder itself. The count of listings is promised only
    // while the folder stays, so this is noted before the listing is let go.
    const bool folderStays = fs::exists(folder.path());
    // Comes before the expectations and before `folder` and `simulated` go out of scope, so that
    // the next round and later tests start with nothing kept.
    KeptListing::stopKeeping();

    EXPECT_EQ(answer, caseFolding ? GetParam().onCaseInsensitiveFolder : GetParam().onThisMachine) << caseFolding;
    if (folderStays) EXPECT_EQ(listings, 1) << caseFolding;
  }
}

// Chosen around the 255-byte limit for names on Linux. With ".png" the long stem makes 254 bytes
// and can exist, but ".vorell.json" would make it 262. The fitting stem reaches 252 with that
// ending, so its sidecar can exist.
const std::string longStem(250, 'l');
const std::string fittingStem(240, 'f');

// The rule behind the table: the answer is yes when another capture of the same kind would use the
// same sidecar names, even if no sidecar has been written yet. The last two values of a case are
// the answers of the real folder and of the case-insensitive one. Where a name cannot be compared,
// the failure carries that name, with bytes that are not UTF-8 shown as the replacement character.
INSTANTIATE_TEST_SUITE_P(
    Folders, SharedSidecars,
    ::testing::Values(ShareCase{"onlyTheMedia", [](const auto& f) { put(f, "X.png"); }, "X.png", Kind::image, no, no},
                      ShareCase{"missingMediaAlone", [](const auto&) {}, "X.png", Kind::image, no, no},
                      ShareCase{"twoPicturesOneStem",
                                [](const auto& f) {
                                  // Both would keep their edits in X.vorell.json, so they share
                                  // although that file does not exist.
                                  put(f, "X.png");
                                  put(f, "X.jpg");
                                },
                                "X.png", Kind::image, yes, yes},
                      ShareCase{"pictureBesideVideo",
                                [](const auto& f) {
                                  // Videos keep their edits under other sidecar names than
                                  // pictures, so an equal stem does no harm across kinds.
                                  put(f, "X.png");
                                  put(f, "X.mp4");
                                },
                                "X.png", Kind::image, no, no},
                      ShareCase{"twoVideosOneStem",
                                [](const auto& f) {
                                  put(f, "X.mp4");
                                  put(f, "X.mov");
                                },
                                "X.mp4", Kind::video, yes, yes},
                      ShareCase{"sidecarsAreNoCaptures",
                                [](const auto& f) {
                                  // The sidecars carry the stem too, but they are not captures and
                                  // must not count as a second user of themselves.
                                  put(f, "X.png");
                                  put(f, "X.vorell.json", "{}");
                                  put(f, "X.orbek.json", "{}");
                                },
                                "X.png", Kind::image, no, no},
                      ShareCase{"otherCase",
                                [](const auto& f) {
                                  // Where case is ignored, Shot.vorell.json and shot.vorell.json
                                  // are one file, hence the differing answers.
                                  put(f, "Shot.png");
                                  put(f, "shot.jpg");
                                },
                                "Shot.png", Kind::image, no, yes},
                      ShareCase{"otherNormalForm",
                                [](const auto& f) {
                                  put(f, "caf" + eComposed + ".png");
                                  put(f, "caf" + eDecomposed + ".jpg");
                                },
                                "caf" + eComposed + ".png", Kind::image, no, yes},
                      // Linux has no link identifiers, so a second link to the media file cannot be told
                      // from another capture and counts as one.
                      ShareCase{"secondHardLink",
                                [](const auto& f) {
                                  put(f, "X.png");
                                  fs::create_hard_link(f / "X.png", f / "X.jpeg");
                                },
                                "X.png", Kind::image, yes, yes},
                      // Two links under stems that differ: only a link identifier could show that the folder
                      // does not equate the stems, so the name cannot be compared.
                      ShareCase{"hardLinkUnderAnotherStem",
                                [](const auto& f) {
                                  put(f, "X.png");
                                  fs::create_hard_link(f / "X.png", f / "Y.png");
                                },
                                "X.png", Kind::image, ScanFailure::nameCannotBeCompared("Y.png"),
                                ScanFailure::nameCannotBeCompared("Y.png")},
                      ShareCase{"noExtensionHoldingPng",
                                [](const auto& f) {
                                  // With no extension to go by, the contents make X a picture, and
                                  // it shares the stem of X.png.
                                  put(f, "X.png");
                                  put(f, "X", pngBytes());
                                },
                                "X.png", Kind::image, yes, yes},
                      ShareCase{"noExtensionHoldingPngBesideVideo",
                                [](const auto& f) {
                                  // The contents show that X is a picture, so it cannot claim the
                                  // video's sidecars. The test with the locked folder further down
                                  // uses the same files and gets the other answer.
                                  put(f, "X.mp4");
                                  put(f, "X", pngBytes());
                                },
                                "X.mp4", Kind::video, no, no},
                      ShareCase{"noExtensionHoldingText",
                                [](const auto& f) {
                                  put(f, "X.png");
                                  put(f, "X", "notes");
                                },
                                "X.png", Kind::image, no, no},
                      ShareCase{"folderUnderTheStem",
                                [](const auto& f) {
                                  put(f, "X.png");
                                  // A folder is not a capture here, even with a picture's
                                  // extension.
                                  fs::create_directory(f / "X.jpg");
                                },
                                "X.png", Kind::image, no, no},
                      ShareCase{"linkUnderTheStem",
                                [](const auto& f) {
                                  put(f, "X.png");
                                  // The link points to nothing, yet its name ends like a
                                  // picture's, so it counts as another capture without being
                                  // followed.
                                  fs::create_symlink("elsewhere.png", f / "X.gif");
                                },
                                "X.png", Kind::image, yes, yes},
                      // The stem's sidecar names are too long for the folder: no sidecar can exist to share.
                      ShareCase{"namesTooLongForSidecars",
                                [](const auto& f) {
                                  put(f, longStem + ".png");
                                  put(f, longStem + ".jpg");
                                },
                                longStem + ".png", Kind::image, no, no},
                      ShareCase{"longNamesThatFit",
                                [](const auto& f) {
                                  put(f, fittingStem + ".png");
                                  put(f, fittingStem + ".jpg");
                                },
                                fittingStem + ".png", Kind::image, yes, yes},
                      // "shot.pñg" also reads its sidecars under the stem "shot".
                      ShareCase{"candidateStemOfAPicture",
                                [](const auto& f) {
                                  // The extension with the ñ is not a known one, so the file may
                                  // read sidecars under its full name or under "shot". As its
                                  // contents are a picture, it competes with shot.png for the
                                  // second set.
                                  put(f, "shot.png");
                                  put(f, "shot.p\xC3\xB1g", pngBytes());
                                },
                                "shot.png", Kind::image, yes, yes},
                      ShareCase{"candidateStemOfText",
                                [](const auto& f) {
                                  put(f, "shot.png");
                                  put(f, "shot.p\xC3\xB1g", "notes");
                                },
                                "shot.png", Kind::image, no, no},
                      // A variant stem of the media file counts only where sidecars exist under it.
                      ShareCase{"variantStemWithoutSidecars",
                                [](const auto& f) {
                                  // Now the oddly named file is the media. Its own first choice is
                                  // the full name, which shot.png does not use, so the shorter
                                  // stem is no conflict while nothing is stored there.
                                  put(f, "shot.p\xC3\xB1g", pngBytes());
                                  put(f, "shot.png");
                                },
                                "shot.p\xC3\xB1g", Kind::image, no, no},
                      ShareCase{"variantStemWithSidecars",
                                [](const auto& f) {
                                  put(f, "shot.p\xC3\xB1g", pngBytes());
                                  put(f, "shot.png");
                                  // This file makes the difference from the case above: the edits
                                  // under "shot" could belong to either picture.
                                  put(f, "shot.orbek.json", "{}");
                                },
                                "shot.p\xC3\xB1g", Kind::image, yes, yes},
                      ShareCase{"notUtf8", [](const auto& f) { put(f, "X\xFF.png"); }, "X\xFF.png", Kind::image,
                                ScanFailure::nameCannotBeCompared("X\xEF\xBF\xBD.png"),
                                ScanFailure::nameCannotBeCompared("X\xEF\xBF\xBD.png")},
                      ShareCase{"folderMissing", [](const auto& f) { fs::remove(f.path()); }, "X.png", Kind::image,
                                unavailable, unavailable}),
    VorellTest::CaseName());

TEST(CaptureSidecarsTest, AFileWhoseContentsCannotBeReadMayBeEitherKind) {
  TemporaryFolder folder;
  put(folder, "X.mp4");
  put(folder, "X", pngBytes());
  SimulatedFolder locked;
  // Makes opening X fail, so its PNG bytes go unseen. It might be a video, and the careful answer
  // is yes.
  locked.openAtFailure = EACCES;

  EXPECT_EQ(CaptureSidecars::hasSidecars(folder / "X.mp4", Kind::video, std::nullopt, locked), yes);
}

TEST(CaptureSidecarsTest, AFolderThatKeepsChangingIsTemporarilyUnavailable) {
  TemporaryFolder folder;
  put(folder, "X.png");
  int listings = 0;
  SimulatedFolder flickering;
  // Odd listings see X.jpg and even ones do not, so successive passes say yes, no, yes, no. No two
  // in a row agree, and after the fourth the scan gives up.
  flickering.beforeListing = [&] {
    if (++listings % 2 == 1) {
      put(folder, "X.jpg");
    } else {
      fs::remove(folder / "X.jpg");
    }
  };

  auto answer = CaptureSidecars::hasSidecars(folder / "X.png", Kind::image, std::nullopt, flickering);

  EXPECT_EQ(answer, unavailable);
  EXPECT_EQ(listings, 4);
}

TEST(CaptureSidecarsTest, TwoSharedPassesEndTheScanAtOnce) {
  TemporaryFolder folder;
  put(folder, "X.png");
  put(folder, "X.jpg");
  int listings = 0;
  SimulatedFolder growing;
  // Adds an unrelated picture before each listing, so the folder is never the same twice. Both
  // passes still find X.jpg beside X.png, and two such findings settle the matter without waiting
  // for the folder to rest.
  growing.beforeListing = [&] { put(folder, "other " + std::to_string(++listings) + ".png"); };

  auto answer = CaptureSidecars::hasSidecars(folder / "X.png", Kind::image, std::nullopt, growing);

  EXPECT_EQ(answer, yes);
  EXPECT_EQ(listings, 2);
}

TEST(CaptureSidecarsTest, ALookupErrorIsTemporarilyUnavailable) {
  TemporaryFolder folder;
  put(folder, "X.png");
  SimulatedFolder failing;
  // An I/O error says nothing about whether the file exists. Reading it as "missing" would turn
  // the answer into a false no.
  failing.statAtFailure = EIO;

  EXPECT_EQ(CaptureSidecars::hasSidecars(folder / "X.png", Kind::image, std::nullopt, failing), unavailable);
}

TEST(CaptureSidecarsTest, ThePresentFileIsTheMediaItselfWhereverItIs) {
  TemporaryFolder folder;
  fs::create_directory(folder / "new");
  put(folder, "X.jpg");
  fs::create_hard_link(folder / "X.jpg", folder / "new" / "Y.jpg");
  put(folder, "new/W.jpg");
  put(folder, "Z.png");

  // Known by its former name X.jpg, the capture now lives as new/Y.jpg. The old name is a
  // second link; without link identifiers it cannot be told from another capture.
  auto linked = CaptureSidecars::hasSidecars(folder / "X.jpg", Kind::image, folder / "new" / "Y.jpg");
  // Moved away from W.jpg's folder without a link left behind.
  auto moved = CaptureSidecars::hasSidecars(folder / "W.jpg", Kind::image, folder / "new" / "W.jpg");
  // Z.png answers to Z's sidecar names but is the present file itself.
  auto renamed = CaptureSidecars::hasSidecars(folder / "Z.jpg", Kind::image, folder / "Z.png");

  EXPECT_EQ(linked, yes);
  EXPECT_EQ(moved, no);
  EXPECT_EQ(renamed, no);
}

// checkComparable returns std::nullopt when the name can be compared. Two leading marks are
// refused just in the folder that ignores them, and a single mark passes even there. In a folder
// that does not exist the question cannot be put, which gives temporarilyUnavailable instead of a
// verdict on the name.
TEST(CaptureSidecarsTest, ByteOrderMarksRefuseOnlyWhereTheFolderIgnoresThem) {
  TemporaryFolder folder;
  const std::string twoMarks =
      "\xEF\xBB\xBF\xEF\xBB\xBF"
      "X.png";
  const std::string oneMark =
      "\xEF\xBB\xBF"
      "X.png";
  SimulatedFolder ignoring;
  ignoring.ignoresByteOrderMarks = true;

  EXPECT_EQ(CaptureSidecars::checkComparable(folder / twoMarks), std::nullopt);
  EXPECT_EQ(CaptureSidecars::checkComparable(folder / twoMarks, ignoring), ScanFailure::nameCannotBeCompared(twoMarks));
  EXPECT_EQ(CaptureSidecars::checkComparable(folder / oneMark, ignoring), std::nullopt);
  EXPECT_EQ(CaptureSidecars::checkComparable(folder / "gone" / twoMarks), ScanFailure::temporarilyUnavailable());
}

// Four files in two folders need two listings, not four. X.png and X.jpg share in the upper
// folder, while b/X.png has the same stem but stands alone in its own folder.
TEST(CaptureSidecarsTest, AssessAnswersEveryFileWithOneListingPerFolder) {
  TemporaryFolder folder;
  fs::create_directory(folder / "b");
  for (const char* name : {"X.png", "X.jpg", "Y.png"}) put(folder, name);
  put(folder, "b/X.png");
  int listings = 0;
  SimulatedFolder counting;
  counting.beforeListing = [&] { ++listings; };
  std::vector<fs::path> media{folder / "X.png", folder / "X.jpg", folder / "Y.png", folder / "b" / "X.png"};

  auto answer = CaptureSidecars::assess(media, Kind::image, std::nullopt, counting);

  ASSERT_TRUE(std::holds_alternative<CaptureSidecars::Assessment>(answer));
  const auto& assessment = std::get<CaptureSidecars::Assessment>(answer);
  EXPECT_EQ(assessment.answer(folder / "X.png"), yes);
  EXPECT_EQ(assessment.answer(folder / "X.jpg"), yes);
  EXPECT_EQ(assessment.answer(folder / "Y.png"), no);
  EXPECT_EQ(assessment.answer(folder / "b" / "X.png"), no);
  // Z.png was not among the files assessed, so the assessment cannot say no for it and answers as
  // unavailable.
  EXPECT_EQ(assessment.answer(folder / "Z.png"), unavailable);
  EXPECT_EQ(listings, 2);
  // A name that is not UTF-8 gives a failure in place of an assessment.
  EXPECT_EQ(CaptureSidecars::assess({folder / "a\xFF.png"}, Kind::image),
            (Answer<CaptureSidecars::Assessment>(ScanFailure::nameCannotBeCompared("a\xEF\xBF\xBD.png"))));
}

// The numbers are 0 when the two names do not share sidecars, 1 when they do, and 2 when the
// folder cannot settle it.
struct CollideCase {
  const char* name;
  std::function<void(const TemporaryFolder&)> arrange;
  std::string a;
  std::string b;
  Answer<int> onThisMachine;
  Answer<int> onCaseInsensitiveFolder;
};

class NamesCollide : public ::testing::TestWithParam<CollideCase> {};

TEST_P(NamesCollide, AsksTheFolderWhetherTwoNamesShareSidecars) {
  TemporaryFolder folder;
  // Made for all cases because the first one names a file inside it.
  fs::create_directory(folder / "other");
  GetParam().arrange(folder);
  SimulatedFolder simulated = caseInsensitive();

  auto real = CaptureSidecars::namesCollide(folder / GetParam().a, folder / GetParam().b);
  auto caseFolded = CaptureSidecars::namesCollide(folder / GetParam().a, folder / GetParam().b, simulated);

  EXPECT_EQ(real, GetParam().onThisMachine);
  EXPECT_EQ(caseFolded, GetParam().onCaseInsensitiveFolder);
}

// Whether the folder equates two spellings is found out from files that exist. With a.png present,
// A.png and a.png collide in the folder ignoring case; in secondMissing neither exists and the
// answer is 0 even there. An equal stem needs no such evidence, as in sameStem, where a.jpg is
// absent. Names too long to have sidecars cannot collide.
INSTANTIATE_TEST_SUITE_P(
    Pairs, NamesCollide,
    ::testing::Values(
        CollideCase{"differentFolders", [](const auto&) {}, "a.png", "other/a.png", 0, 0},
        CollideCase{"sameStem", [](const auto& f) { put(f, "a.png"); }, "a.png", "a.jpg", 1, 1},
        CollideCase{"sameStemNamesTooLong", [](const auto&) {}, longStem + ".png", longStem + ".jpg", 0, 0},
        CollideCase{"differentStems", [](const auto& f) { put(f, "b.png"); }, "a.png", "b.png", 0, 0},
        CollideCase{"otherCase", [](const auto& f) { put(f, "a.png"); }, "A.png", "a.png", 0, 1},
        CollideCase{"otherCaseAndExtension", [](const auto& f) { put(f, "a.jpg"); }, "A.png", "a.jpg", 0, 1},
        CollideCase{"secondMissing", [](const auto&) {}, "A.png", "a.png", 0, 0},
        // Two links to one file under stems the folder equates: cannot tell without link identifiers.
        CollideCase{"linkedUnderFoldedStems",
                    [](const auto& f) {
                      // A.png reaches a.png through the folder's case rule, but the second link
                      // means that reaching the same file no longer proves that the names are
                      // equal, hence 2.
                      put(f, "a.png");
                      fs::create_hard_link(f / "a.png", f / "keep.png");
                    },
                    "A.png", "a.png", 0, 2}),
    VorellTest::CaseName());

TEST(CaptureSidecarsTest, ADecomposedNameTooLongIsRetriedComposedOnlyWhereTheFolderNormalises) {
  TemporaryFolder folder;
  std::string stem;
  for (int index = 0; index < 7; ++index) stem += eDecomposed;  // 21 bytes, 14 composed
  SimulatedFolder normalising = caseInsensitive();
  // Thirty bytes lie between the two spellings of the sidecar name: 21 + 12 for ".vorell.json" is
  // 33 and too long, while composed it is 14 + 12 = 26 and fits.
  normalising.longestName = 30;
  // Copied before the type name is set, so the two folders differ in nothing else. Only the one
  // reporting "apfs" gets the second try with the composed name; the other concludes that no
  // sidecar can exist.
  SimulatedFolder plain = normalising;
  normalising.typeName = "apfs";

  EXPECT_EQ(CaptureSidecars::namesCollide(folder / (stem + ".png"), folder / (stem + ".jpg"), normalising),
            Answer<int>(1));
  EXPECT_EQ(CaptureSidecars::namesCollide(folder / (stem + ".png"), folder / (stem + ".jpg"), plain), Answer<int>(0));
}

TEST(CaptureSidecarsTest, ListedNamesWithTailsTooLongToProbeAreJudgedFromTheListing) {
  TemporaryFolder folder;
  // The tail is 29 bytes, so "AB" with it makes 31, one more than the simulated limit of 30. The
  // folder cannot be asked about such a name, and the stems "ab" and "AB" must be compared from
  // what the listing holds.
  const std::string longTail = ".abcdefghijklmnopqrstuvwxyz12";
  put(folder, "ab.png");
  put(folder, "AB" + longTail, pngBytes());
  SimulatedFolder caseFolded = caseInsensitive();
  caseFolded.longestName = 30;
  SimulatedFolder exact;
  exact.longestName = 30;

  EXPECT_EQ(CaptureSidecars::hasSidecars(folder / "ab.png", Kind::image, std::nullopt, caseFolded), yes);
  EXPECT_EQ(CaptureSidecars::hasSidecars(folder / "ab.png", Kind::image, std::nullopt, exact), no);
}

// shareSidecars passes a failed lookup on, while mayShareSidecars answers 0 for it. A 0 from the
// latter therefore does not prove that the names are apart, as the last line shows with two equal
// stems that are not UTF-8.
TEST(CaptureSidecarsTest, MayShareTurnsFailuresIntoNo) {
  TemporaryFolder folder;
  put(folder, "a.png");
  SimulatedFolder failing;
  failing.statAtFailure = EIO;

  EXPECT_EQ(CaptureSidecars::shareSidecars(folder / "a.png", folder / "a.jpg", failing),
            Answer<int>(ScanFailure::temporarilyUnavailable()));
  EXPECT_EQ(CaptureSidecars::mayShareSidecars(folder / "a.png", folder / "a.jpg", failing), 0);
  EXPECT_EQ(CaptureSidecars::mayShareSidecars(folder / "a.png", folder / "a.jpg"), 1);
  EXPECT_EQ(CaptureSidecars::mayShareSidecars(folder / "a\xFF.png", folder / "a\xFF.jpg"), 0);
}

// For each stem the current sidecar name comes before the earlier one, and the full file name
// comes before the shortened stem. A reader taking the first file that exists depends on this
// order. The video has a plain extension and so has just one stem.
TEST(CaptureSidecarsTest, SidecarURLsFollowTheReadersOrder) {
  auto pictures = CaptureSidecars::sidecarURLs("/c/shot.p\xC3\xB1g", Kind::image);
  auto videos = CaptureSidecars::sidecarURLs("/c/v.mp4", Kind::video);

  EXPECT_EQ(pictures, (std::vector<fs::path>{"/c/shot.p\xC3\xB1g.vorell.json", "/c/shot.p\xC3\xB1g.orbek.json",
                                             "/c/shot.vorell.json", "/c/shot.orbek.json"}));
  EXPECT_EQ(videos, (std::vector<fs::path>{"/c/v.vorell-video.json", "/c/v.orbek-video.json"}));
}

// A tail starts at the last dot: d.vorell.json gives ".json", and "c" gives the empty tail. Since
// a.png and b.png share one, five names leave four tails.
TEST(CaptureSidecarsTest, ListingKeepsNamesTypesAndDistinctTails) {
  TemporaryFolder folder;
  for (const char* name : {"a.png", "b.png", "c", "d.vorell.json"}) put(folder, name);
  fs::create_directory(folder / "e.dir");

  auto answer = CaptureSidecars::listFolder(folder.path());

  ASSERT_TRUE(std::holds_alternative<CaptureSidecars::Listing>(answer));
  const auto& listing = std::get<CaptureSidecars::Listing>(answer);
  ASSERT_EQ(listing.count(), 5U);
  std::vector<std::string> tails = listing.tails;
  // The order in which a folder lists its entries is not fixed, so the tails are sorted before
  // comparing.
  std::sort(tails.begin(), tails.end());
  EXPECT_EQ(tails, (std::vector<std::string>{"", ".dir", ".json", ".png"}));
  for (std::size_t index = 0; index < listing.count(); ++index) {
    EXPECT_EQ(listing.types[index] == DT_DIR, listing.name(index) == "e.dir") << listing.name(index);
  }
  auto missing = CaptureSidecars::listFolder(folder / "none");
  ASSERT_TRUE(std::holds_alternative<ScanFailure>(missing));
  EXPECT_EQ(std::get<ScanFailure>(missing), ScanFailure::temporarilyUnavailable());
}

TEST(CaptureSidecarsTest, ManyTailsAreFoundThroughASet) {
  CaptureSidecars::Listing listing;
  // A hundred additions with 70 distinct values, ".0" to ".69": the last thirty repeat earlier
  // ones and must not be stored again.
  for (int index = 0; index < 100; ++index) listing.addTail("." + std::to_string(index % 70));

  EXPECT_EQ(listing.tails.size(), 70U);
  EXPECT_TRUE(listing.hasTail(".69"));
  EXPECT_FALSE(listing.hasTail(".70"));
}

}  // namespace
