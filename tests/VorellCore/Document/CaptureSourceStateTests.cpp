/*
 * Checks the snapshot that tells whether a capture or its edits have changed since they were last
 * read. A state joins a stamp of the media file, taken from its metadata, with a reading of every
 * sidecar asked for, and two states are compared as a whole. Any part that cannot be read means no
 * state at all, so a caller never compares half a snapshot. Refusals by the system are brought
 * about by passing RefusingCalls in place of the usual file calls.
 */
#include "VorellCore/Document/CaptureSourceState.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellCore/Document/RefusingCalls.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

using namespace Vorell;
using VorellTest::RefusingCalls;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;
namespace fs = std::filesystem;

namespace {

// Splits at every colon, keeping empty parts. At the last part colon is npos, so the length passed
// to substr is huge and is cut to what remains. A stamp without a colon comes back as one part.
std::vector<std::string> fields(const std::string& stamp) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const auto colon = stamp.find(':', start);
    parts.push_back(stamp.substr(start, colon - start));
    if (colon == std::string::npos) return parts;
    start = colon + 1;
  }
}

// The modification time is set by hand so that tests need not wait for the clock to move. A failed
// ASSERT leaves just this helper, not the test that called it.
void setModified(const fs::path& path, long seconds, long nanoseconds) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(CaptureSourceState, StampsDeviceInodeSizeAndModificationWithoutAGenerationCount) {
  TemporaryFolder folder;
  writeFile(folder / "a.png", "12345");
  setModified(folder / "a.png", 1700000000, 123456789);
  struct ::stat status {};
  ASSERT_EQ(::stat((folder / "a.png").c_str(), &status), 0);

  const auto stamp = CaptureSourceState::mediaStamp(folder / "a.png");

  ASSERT_TRUE(stamp);
  // The order is device, inode, size, seconds, nanoseconds and generation. The five bytes written
  // give "5", and the last field holds the word "unsupported" in place of a count.
  EXPECT_EQ(fields(*stamp), (std::vector<std::string>{std::to_string(status.st_dev), std::to_string(status.st_ino), "5",
                                                      "1700000000", "123456789", "unsupported"}));
}

// A rename keeps device and inode, and a permission change moves the status change time but not
// the modification time, so the stamp stays equal. Going from 5 to 6 nanoseconds is enough to
// change it.
TEST(CaptureSourceState, ChangesOnANanosecondTouchButNotOnRenameOrPermissionChange) {
  TemporaryFolder folder;
  writeFile(folder / "a.png", "x");
  setModified(folder / "a.png", 1700000000, 5);
  const auto before = CaptureSourceState::read(folder / "a.png", {}, 0);

  fs::rename(folder / "a.png", folder / "b.png");
  ::chmod((folder / "b.png").c_str(), 0600);
  const auto renamed = CaptureSourceState::read(folder / "b.png", {}, 0);
  setModified(folder / "b.png", 1700000000, 6);
  const auto touched = CaptureSourceState::read(folder / "b.png", {}, 0);

  ASSERT_TRUE(before && renamed && touched);
  EXPECT_EQ(*before, *renamed);
  EXPECT_NE(*renamed, *touched);
}

struct NoneCase {
  const char* name;
  // Builds the place inside the test's own folder and returns the path to read.
  std::function<fs::path(const TemporaryFolder&)> arrange;
};

class CaptureSourceStateNone : public ::testing::TestWithParam<NoneCase> {};

// A pipe without a writer would block a plain open, so an implementation that opens first and asks
// for the file type later would hang here instead of failing. "/dev/null" can be opened and read
// but is no regular file either.
TEST_P(CaptureSourceStateNone, GivesNoStampWithoutBlocking) {
  TemporaryFolder folder;
  const auto media = GetParam().arrange(folder);

  const auto state = CaptureSourceState::read(media, {}, 0);

  EXPECT_FALSE(state.has_value());
}

INSTANTIATE_TEST_SUITE_P(Places, CaptureSourceStateNone,
                         ::testing::Values(NoneCase{"missing", [](const TemporaryFolder& f) { return f / "gone.png"; }},
                                           NoneCase{"folder",
                                                    [](const TemporaryFolder& f) {
                                                      fs::create_directory(f / "a.png");
                                                      return f / "a.png";
                                                    }},
                                           NoneCase{"namedPipe",
                                                    [](const TemporaryFolder& f) {
                                                      ::mkfifo((f / "a.png").c_str(), 0600);
                                                      return f / "a.png";
                                                    }},
                                           NoneCase{"device",
                                                    [](const TemporaryFolder&) { return fs::path("/dev/null"); }}),
                         [](const auto& row) { return std::string(row.param.name); });

// The link has an inode of its own, so equal stamps show that it is followed to its target.
TEST(CaptureSourceState, StampsTheFileALinkPointsTo) {
  TemporaryFolder folder;
  writeFile(folder / "a.png", "x");
  fs::create_symlink(folder / "a.png", folder / "link.png");

  EXPECT_EQ(CaptureSourceState::mediaStamp(folder / "link.png"), CaptureSourceState::mediaStamp(folder / "a.png"));
}

TEST(CaptureSourceState, ReadsEverySidecarAskedForInOrder) {
  TemporaryFolder folder;
  writeFile(folder / "a.png", "x");
  writeFile(folder / "a.vorell.json", "{}");
  const auto noSidecars = CaptureSourceState::read(folder / "a.png", {}, 0);

  // The second sidecar does not exist yet. It is recorded as absent in its own place instead of
  // being left out, which is what makes its later appearance a difference.
  const auto before = CaptureSourceState::read(folder / "a.png", {folder / "a.vorell.json", folder / "a.json"}, 16);
  writeFile(folder / "a.json", "{}");
  const auto after = CaptureSourceState::read(folder / "a.png", {folder / "a.vorell.json", folder / "a.json"}, 16);

  ASSERT_TRUE(noSidecars && before && after);
  EXPECT_TRUE(noSidecars->edits.empty());
  EXPECT_EQ(before->edits,
            (std::vector<SidecarFile::Reading>{SidecarFile::Reading::contents("{}"), SidecarFile::Reading::absent()}));
  EXPECT_NE(*before, *after);
  // Having asked for no sidecars is not the same as having found one: the lists of readings differ
  // although the media stamp is equal.
  EXPECT_NE(*noSidecars, *before);
}

// The cap is inclusive: 17 bytes pass with a cap of 17 and fail with 16. Too large a sidecar is a
// failure, not an absent one, since treating it as absent would hide existing edits.
TEST(CaptureSourceState, ASidecarOverTheCapMakesNoState) {
  TemporaryFolder folder;
  writeFile(folder / "a.png", "x");
  writeFile(folder / "a.vorell.json", std::string(17, 'x'));

  EXPECT_TRUE(CaptureSourceState::read(folder / "a.png", {folder / "a.vorell.json"}, 17));
  EXPECT_FALSE(CaptureSourceState::read(folder / "a.png", {folder / "a.vorell.json"}, 16));
}

TEST(CaptureSourceState, PermissionRefusalsMakeNoState) {
  TemporaryFolder folder;
  writeFile(folder / "a.png", "x");
  writeFile(folder / "a.vorell.json", "{}");
  // Each object refuses one path, so the media and the sidecar are tested apart.
  const RefusingCalls refusingMedia(folder / "a.png");
  const RefusingCalls refusingSidecar(folder / "a.vorell.json");

  EXPECT_FALSE(CaptureSourceState::read(folder / "a.png", {}, 0, refusingMedia));
  EXPECT_TRUE(std::holds_alternative<CaptureSourceState::Failure>(
      CaptureSourceState::generationCount(folder / "a.png", refusingMedia)));
  EXPECT_FALSE(CaptureSourceState::read(folder / "a.png", {folder / "a.vorell.json"}, 16, refusingSidecar));
  // The same read with the usual calls succeeds, so the refusals above came from the injected
  // calls and not from the files.
  EXPECT_TRUE(CaptureSourceState::read(folder / "a.png", {folder / "a.vorell.json"}, 16));
}

}  // namespace
