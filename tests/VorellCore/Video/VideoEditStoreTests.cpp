/*
 * Exercises how cuts are kept in a small JSON sidecar beside the video: read, written, moved from
 * an earlier name and removed. The recurring rule is that a write succeeds completely or leaves
 * what is on disk alone, so most tests compare the files as well as the returned value. A write
 * returns nothing on success. Refusals come from what the sidecar holds, from a baseline or owner
 * that no longer matches, from an edit that could not be read back, or from a removal that did not
 * last.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Video/VideoEditStore.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <limits>
#include <set>
#include <string>

using namespace Vorell;
using VorellTest::readFile;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;
namespace fs = std::filesystem;

namespace {

using ReadingKind = VideoEditStore::Reading::Case;
using StoredCuts = std::vector<VideoEdit::Stretch>;

// The bytes come from a file where the exact form matters or cannot be written readably as a
// literal, as with text that is not UTF-8.
std::string cutsFixture(const std::string& name) {
  return readFile(fs::path(VORELL_TEST_FIXTURES) / "video-cuts" / name);
}

// The dots inside the name are deliberate: only the last extension may be dropped when the
// sidecar's name is formed.
constexpr const char* timestampName = "2024-05-01 10.00.00.mp4";

// A video in a fresh folder, with its current and earlier sidecar names.
struct VideoFolder {
  // The folder is not in the list but is made first, because members are initialised in the order
  // they are declared; the paths are built from it, so it must stay the first member. Taking the
  // front of the earlier names requires at least one to exist.
  explicit VideoFolder(const char* name = timestampName)
      : media(folder / name),
        current(VideoEditStore::sidecarURL(media)),
        earlier(VideoEditStore::earlierSidecarURLs(media).front()) {
    writeFile(media, "video");
  }

  TemporaryFolder folder;
  fs::path media;
  fs::path current;
  fs::path earlier;

  // A set, because a directory is listed in no particular order. Comparing the whole listing also
  // shows up leftovers such as a temporary file.
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) names.insert(entry.path().filename().string());
    return names;
  }
};

// Wraps a cause from the file layer as a write reports it, so refusals, error numbers and
// ready-made errors can each be compared with the result directly. The store's own refusals are a
// different alternative of the same failure type.
std::optional<VideoEditStore::WriteFailure> sidecarFailure(SidecarFile::Failure cause) {
  return VideoEditStore::WriteFailure(std::move(cause));
}

// Equal to what {"cuts":[[1,2]]} reads as: a missing removesSound counts as false, and a missing
// version is accepted.
const VideoEdit oneCut{StoredCuts{{1, 2}}, false};

// Keys are in alphabetical order with no spaces. 0.1 + 0.2 is not exactly 0.3, so the number must
// be written with enough digits to read back as the same double. The cuts 1...3 and 3...4.25 touch
// and still stay two. Removed sound without any cut is an edit too and gets a file.
TEST(VideoCutsSidecar, WrittenBytesAreThePinnedFormAndReadBackEqual) {
  struct Row {
    VideoEdit edit;
    std::string bytes;
  };
  const Row rows[] = {
      {{StoredCuts{{0.1, 0.1 + 0.2}, {1, 3}, {3, 4.25}}, true}, cutsFixture("written.json")},
      {{StoredCuts{}, true}, R"({"cuts":[],"removesSound":true,"version":1})"},
      {{StoredCuts{{2, 3}}, false}, R"({"cuts":[[2,3]],"removesSound":false,"version":1})"},
  };
  // An empty fixture would leave the first row without a form to be held to.
  ASSERT_FALSE(rows[0].bytes.empty());

  for (const Row& row : rows) {
    VideoFolder video;

    ASSERT_EQ(VideoEditStore::write(row.edit, video.media), std::nullopt);

    EXPECT_EQ(readFile(video.current), row.bytes);
    EXPECT_EQ(VideoEditStore::read(video.media), VideoEditStore::Reading::read(row.edit));
    EXPECT_EQ(VideoEditStore::readableEdit(video.media), row.edit);
  }
}

TEST(VideoCutsSidecar, EarlierNameIsReadAndGivesWayToTheCurrentName) {
  VideoFolder video;
  ASSERT_EQ(video.current, video.folder / "2024-05-01 10.00.00.vorell-video.json");
  ASSERT_EQ(video.earlier, video.folder / "2024-05-01 10.00.00.orbek-video.json");
  EXPECT_FALSE(VideoEditStore::hasSidecar(video.media));
  // With no sidecar at all, the answer is the current name, so the result alone does not say that
  // a file exists.
  EXPECT_EQ(VideoEditStore::existingSidecarURL(video.media), video.current);
  EXPECT_EQ(VideoEditStore::read(video.media), VideoEditStore::Reading::noFile());
  writeFile(video.earlier, R"({"cuts":[[1,2]]})");

  EXPECT_TRUE(VideoEditStore::hasSidecar(video.media));
  EXPECT_EQ(VideoEditStore::existingSidecarURL(video.media), video.earlier);
  EXPECT_EQ(VideoEditStore::read(video.media), VideoEditStore::Reading::read(oneCut));

  const VideoEdit more{StoredCuts{{1, 2}, {4, 5}}, false};
  // Reading leaves the earlier file where it is; it is the write that puts the merged state under
  // the current name and removes the old one. Were both left, they would hold different cuts.
  ASSERT_EQ(VideoEditStore::write(more, video.media), std::nullopt);
  EXPECT_EQ(VideoEditStore::read(video.media), VideoEditStore::Reading::read(more));
  EXPECT_EQ(video.entries(), (std::set<std::string>{video.media.filename(), video.current.filename()}));
}

// The original is stored as the absence of a sidecar. Both names have to go: one left behind would
// bring its cuts back at the next read.
TEST(VideoCutsSidecar, OriginalRemovesTheSidecarUnderEveryName) {
  VideoFolder video;
  writeFile(video.current, R"({"cuts":[[1,2]]})");
  writeFile(video.earlier, R"({"cuts":[[1,2]]})");

  ASSERT_EQ(VideoEditStore::write(VideoEdit::original(), video.media), std::nullopt);

  EXPECT_EQ(VideoEditStore::read(video.media), VideoEditStore::Reading::noFile());
  EXPECT_EQ(video.entries(), std::set<std::string>{video.media.filename()});
}

// One sidecar that must not be touched. The video's name is part of the case because it decides
// which sidecar names are looked at; arrange then puts the files in place. The reading and the
// refusal are kept apart since several kinds of reading lead to the same refusal.
struct BadSidecarCase {
  const char* name;
  const char* video;
  std::function<void(const VideoFolder&)> arrange;
  ReadingKind reading;
  VideoEditStore::Refusal refusal;
};

class VideoCutsBadSidecar : public ::testing::TestWithParam<BadSidecarCase> {};

// Whatever is there stays byte for byte: neither new cuts nor a removal go over it.
TEST_P(VideoCutsBadSidecar, ReadsAsItsCaseAndIsNeverWrittenOver) {
  VideoFolder video(GetParam().video);
  GetParam().arrange(video);
  // Taken after arranging and before the first call, so it covers the calls that read as well as
  // those that write.
  const auto before = VideoEditStore::snapshot(video.media);

  EXPECT_EQ(VideoEditStore::read(video.media).kind(), GetParam().reading);
  // Holds for the later version that can be read, too: its cuts come with the readOnly reading,
  // but not as an edit to work on.
  EXPECT_EQ(VideoEditStore::readableEdit(video.media), std::nullopt);
  // Both kinds of write are tried, since storing the original deletes files instead of replacing
  // them and must be held back just the same.
  for (const VideoEdit& edit : {oneCut, VideoEdit::original()}) {
    EXPECT_EQ(VideoEditStore::write(edit, video.media),
              std::optional<VideoEditStore::WriteFailure>(GetParam().refusal));
  }

  EXPECT_EQ(VideoEditStore::snapshot(video.media), before);
}

constexpr auto refusedAsUnreadable = VideoEditStore::Refusal::unreadable;
constexpr auto refusedAsLater = VideoEditStore::Refusal::laterVersion;

// Valid JSON followed by spaces, which JSON allows, so nothing but the size can decide the
// outcome. The size must be at least the 11 bytes of the text itself; below that the unsigned
// subtraction would wrap to a huge count.
std::string paddedCuts(std::size_t size) {
  std::string bytes = R"({"cuts":[]})";
  return bytes + std::string(size - bytes.size(), ' ');
}

INSTANTIATE_TEST_SUITE_P(
    Sidecars, VideoCutsBadSidecar,
    ::testing::Values(
        BadSidecarCase{"damaged", timestampName,
                       [](const VideoFolder& v) { writeFile(v.current, R"({"cuts":[[1,2])"); }, ReadingKind::unreadable,
                       refusedAsUnreadable},
        BadSidecarCase{"notUtf8", timestampName,
                       [](const VideoFolder& v) { writeFile(v.current, cutsFixture("bad-not-utf8.json")); },
                       ReadingKind::unreadable, refusedAsUnreadable},
        // Either reading would lose the other's cuts.
        BadSidecarCase{"cutsTwice", timestampName,
                       [](const VideoFolder& v) { writeFile(v.current, cutsFixture("bad-cuts-twice.json")); },
                       ReadingKind::unreadable, refusedAsUnreadable},
        BadSidecarCase{
            "oversized", timestampName,
            [](const VideoFolder& v) { writeFile(v.current, paddedCuts(VideoEditStore::largestSidecar + 1)); },
            ReadingKind::unreadable, refusedAsUnreadable},
        BadSidecarCase{"notAFile", timestampName, [](const VideoFolder& v) { fs::create_directory(v.earlier); },
                       ReadingKind::unreadable, refusedAsUnreadable},
        BadSidecarCase{"laterButReadable", timestampName,
                       [](const VideoFolder& v) { writeFile(v.current, cutsFixture("later.json")); },
                       ReadingKind::readOnly, refusedAsLater},
        BadSidecarCase{"laterBeyondThisVersion", timestampName,
                       [](const VideoFolder& v) { writeFile(v.current, R"({"version":2})"); },
                       ReadingKind::beyondThisVersion, refusedAsLater},
        // The second stem's current name: the name without what only looks like an extension.
        BadSidecarCase{"differentUnderTwoStems", "shot.m\xC3\xB6v",
                       [](const VideoFolder& v) {
                         // Each of the two files would be read without trouble alone. They differ
                         // in the cut's end, 2 against 3, so neither can be chosen without
                         // dropping the other.
                         writeFile(VideoEditStore::sidecarURL(v.media), R"({"cuts":[[1,2]]})");
                         writeFile(v.folder / "shot.vorell-video.json", R"({"cuts":[[1,3]]})");
                       },
                       ReadingKind::differsUnderTwoNames, refusedAsUnreadable}),
    VorellTest::CaseName());

// The counterpart of the oversized case one byte above. An empty list of cuts with nothing else
// set reads as the original.
TEST(VideoCutsSidecar, AFileOfExactlyTheCapIsRead) {
  VideoFolder video;
  writeFile(video.current, paddedCuts(VideoEditStore::largestSidecar));

  EXPECT_EQ(VideoEditStore::read(video.media), VideoEditStore::Reading::read(VideoEdit::original()));
}

TEST(VideoCutsSidecar, WriteAfterAnotherWriterIsRefusedAndTheirFileStays) {
  VideoFolder video;
  // The reading and the snapshot come from one call, so the baseline describes the very state the
  // reading was made from. Here that state is no file.
  auto [reading, baseline] = VideoEditStore::readingAndSnapshot(video.media);
  ASSERT_EQ(reading, VideoEditStore::Reading::noFile());
  // Well formed and of the current version, so the refusal can only come from the baseline and not
  // from the content.
  const std::string theirs = R"({"cuts":[[5,6]],"removesSound":false,"version":1})";
  writeFile(video.current, theirs);

  EXPECT_EQ(VideoEditStore::write(oneCut, video.media, &baseline), sidecarFailure(SidecarFile::Refusal::conflict));
  EXPECT_EQ(readFile(video.current), theirs);
}

TEST(VideoCutsSidecar, VideoReplacedSinceTheOwnerWasMadeIsAConflict) {
  VideoFolder video;
  // The identity is recorded now, while the first video is in place. No baseline is passed below,
  // which leaves the owner as the one thing that can notice the exchange.
  const SidecarFile::Owner owner(video.media, FileIdentity::of(video.media), CaptureItem::Kind::video);
  fs::remove(video.media);
  writeFile(video.media, "another video");

  EXPECT_EQ(VideoEditStore::write(oneCut, video.media, nullptr, owner), sidecarFailure(SidecarFile::Refusal::conflict));
  // Had the write gone through, cuts meant for the first video would apply to the second.
  EXPECT_FALSE(fs::exists(video.current));
}

// An edit no reader would take back is not written over the cuts kept now.
TEST(VideoCutsSidecar, EditThatWouldNotReadBackIsNotWritten) {
  const double infinity = std::numeric_limits<double>::infinity();
  StoredCuts tooMany;
  // Runs to 1000 inclusive, which makes 1001 cuts, one over the limit. Each is half a second long
  // with half a second between them, so nothing but their number is wrong.
  for (int index = 0; index <= 1000; ++index) tooMany.push_back({double(index), index + 0.5});
  // One broken rule each: an end that JSON has no number for, a start before zero, a cut without
  // length, and too many cuts.
  const VideoEdit edits[] = {
      {StoredCuts{{1, infinity}}, false}, {StoredCuts{{-1, 2}}, false}, {StoredCuts{{2, 2}}, false}, {tooMany, false}};

  for (const VideoEdit& edit : edits) {
    VideoFolder video;
    writeFile(video.current, cutsFixture("cuts.json"));

    EXPECT_EQ(VideoEditStore::encode(edit), std::nullopt);
    EXPECT_EQ(VideoEditStore::write(edit, video.media), sidecarFailure(SidecarFile::PosixError{EINVAL}));
    EXPECT_EQ(readFile(video.current), cutsFixture("cuts.json"));
  }
}

// Removals only pretend to happen, and the names they removed look absent to the transaction
// alone: to the store's own re-read afterwards the cuts are still there, as when another
// program puts a sidecar back at once.
class RemovalsComeBack : public TransactionCalls {
public:
  // Reports success without touching the disk and notes the path, from then on hidden by the calls
  // below.
  int unlink(const char* path) const override {
    removed.insert(path);
    return 0;
  }
  int stat(const char* path, struct ::stat* status) const override {
    return hidden(path) ? -1 : TransactionCalls::stat(path, status);
  }
  // Overridden along with stat and open so that the transaction gets the same answer whichever way
  // it looks; a single one passed through would reveal the file.
  int lstat(const char* path, struct ::stat* status) const override {
    return hidden(path) ? -1 : TransactionCalls::lstat(path, status);
  }
  int open(const char* path, int flags) const override {
    return hidden(path) ? -1 : TransactionCalls::open(path, flags);
  }

  // Mutable because the overridden calls are const. Paths are compared as text, so the same file
  // spelled differently would not be hidden.
  mutable std::set<std::string> removed;

private:
  // Sets errno as well as answering, because the callers return -1 and the reason is read from
  // there. For other paths errno is left to the real call.
  bool hidden(const char* path) const {
    if (!removed.count(path)) return false;
    errno = ENOENT;
    return true;
  }
};

TEST(VideoCutsSidecar, RemovalThatStillFindsCutsFailsWithFileExists) {
  VideoFolder video;
  writeFile(video.earlier, R"({"cuts":[[1,2]]})");
  const RemovalsComeBack calls;

  // The removal is taken for done inside the transaction, then the store reads again through the
  // ordinary calls and finds the cut. Reporting success here would tell the user the cuts are gone
  // when the next read brings them back.
  const auto outcome = VideoEditStore::write(VideoEdit::original(), video.media, nullptr, std::nullopt, calls);

  // Just the earlier name is removed; no unlink is tried on the current one, which was never
  // there.
  EXPECT_EQ(calls.removed, std::set<std::string>{video.earlier.native()});
  EXPECT_EQ(outcome, sidecarFailure(SidecarFile::existsError()));
  EXPECT_EQ(VideoEditStore::read(video.media), VideoEditStore::Reading::read(oneCut));
}

}  // namespace
