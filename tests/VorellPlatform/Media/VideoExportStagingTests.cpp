/*
 * Checks how an exported movie is staged, put in place and cleared away, using real folders, locks
 * and links on disk. Staging makes a locked folder with a marker file beside the destination, the
 * movie is written into it, publishing moves the movie onto the destination by way of the
 * staging's folder descriptors, and discarding clears what is left. Making a staging also sweeps
 * stale folders beside it, so a test that plants one must do so first. The remaining tests cover
 * the busy count with its idle callbacks, and the stamps that tell one state of a file from
 * another.
 */
#include "VorellPlatform/Media/VideoExportStaging.h"

#include "VorellPlatform/Media/PublishedExport.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/TemporaryFolder.h"

#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <variant>

using Vorell::FileStamp;
using VorellPlatform::PublishedExport;
using VorellPlatform::VideoExportStaging;
using VorellTest::readFile;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;
namespace fs = std::filesystem;

namespace {

// Directory iteration has no fixed order, so the names go into a set that can be compared whole.
// Entries of subfolders are not included.
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Making a staging yields either the staging or an errno value. ADD_FAILURE records the error but
// does not end the calling test, so null comes back and the caller has to stop by itself, as the
// first test does with ASSERT_TRUE.
std::unique_ptr<VideoExportStaging> stage(const fs::path& destination) {
  auto made = VideoExportStaging::make(destination);
  if (const int* error = std::get_if<int>(&made)) {
    ADD_FAILURE() << "no staging: " << std::strerror(*error);
    return nullptr;
  }
  return std::move(std::get<std::unique_ptr<VideoExportStaging>>(made));
}

// A staging folder as an export that ended abnormally leaves it.
fs::path leftover(const fs::path& folder, const std::string& uuid, const std::string& marker, bool withMovie) {
  const auto path = folder / (std::string(VideoExportStaging::namePrefix) + uuid);
  fs::create_directory(path);
  // The modes are set outright because the umask would otherwise shape them. They match the 0700
  // and 0600 of a real staging, so a planted folder differs from one only in what the caller
  // chose: uuid, marker, contents or lock.
  fs::permissions(path, fs::perms::owner_all);
  writeFile(path / "owner.lock", marker);
  fs::permissions(path / "owner.lock", fs::perms::owner_read | fs::perms::owner_write);
  if (withMovie) writeFile(path / "movie.mp4", "half a movie");
  return path;
}

TEST(VideoExportStagingTest, MakesAPrivateLockedFolderBesideTheDestination) {
  TemporaryFolder folder;
  // Staging refuses a path that runs through a link, and the temporary folder's own path may do so
  // on some systems; the canonical path rules that out.
  const auto base = fs::canonical(folder.path());

  const auto staging = stage(base / "clip edited.mp4");

  ASSERT_TRUE(staging);
  EXPECT_TRUE(staging->isRecoverable());
  EXPECT_EQ(staging->movie(), staging->folder() / "movie.mp4");
  EXPECT_EQ(staging->folder().parent_path(), base);
  const auto name = staging->folder().filename().string();
  const auto uuid = QString::fromStdString(name.substr(std::string(VideoExportStaging::namePrefix).size()));
  // The name after the prefix must survive parsing and reprinting as an upper-case UUID without
  // braces. Text that is no UUID parses to the null one and so would not match.
  EXPECT_EQ(uuid, QUuid::fromString(uuid).toString(QUuid::WithoutBraces).toUpper());
  struct stat status {};
  ASSERT_EQ(stat(staging->folder().c_str(), &status), 0);
  // The mask 07777 takes in the set-id and sticky bits too, so a stray one would fail the
  // comparison.
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  ASSERT_EQ(stat((staging->folder() / "owner.lock").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(readFile(staging->folder() / "owner.lock"), VideoExportStaging::recoverableMarker());
  // Held: another open of the folder cannot take its lock.
  const int other = open(staging->folder().c_str(), O_RDONLY | O_DIRECTORY);
  // A flock lock belongs to one opening of the folder, so this second opening conflicts even
  // inside the same process. LOCK_NB makes the attempt fail at once instead of waiting for ever.
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
}

TEST(VideoExportStagingTest, ALinkOnTheWayToTheDestinationIsRefused) {
  TemporaryFolder folder;
  const auto base = fs::canonical(folder.path());
  fs::create_directory(base / "real");
  fs::create_directory_symlink(base / "real", base / "link");

  auto made = VideoExportStaging::make(base / "link" / "clip edited.mp4");

  ASSERT_TRUE(std::holds_alternative<int>(made));
  EXPECT_EQ(std::get<int>(made), ELOOP);
  // The folder behind the link stays empty: the refusal comes without leaving a half-made staging
  // there.
  EXPECT_TRUE(namesIn(base / "real").empty());
  EXPECT_EQ(std::get<int>(VideoExportStaging::make("relative/clip.mp4")), EINVAL);
  // A parent step is refused as it stands, not resolved first, although this path leads to a
  // folder that exists.
  EXPECT_EQ(std::get<int>(VideoExportStaging::make(base / ".." / "clip.mp4")), EINVAL);
}

TEST(VideoExportStagingTest, DiscardRemovesWhatItMadeAndOnlyThat) {
  TemporaryFolder folder;
  const auto base = fs::canonical(folder.path());
  writeFile(base / "clip.mp4", "original");

  auto unpublished = stage(base / "a.mp4");
  writeFile(unpublished->movie(), "movie");
  unpublished->discard();
  // A second discard must do nothing, so callers need not remember whether they have already
  // discarded.
  unpublished->discard();
  auto published = stage(base / "b.mp4");
  writeFile(published->movie(), "movie");
  const auto outcome = PublishedExport::publish(published->folderDescriptor(), published->movie(),
                                                published->parentDescriptor(), base / "b.mp4", base / "b.mp4");
  ASSERT_TRUE(std::holds_alternative<PublishedExport>(outcome));
  // Publishing has moved the movie out of the staging folder, so this discard must clear the
  // folder and leave b.mp4 where it is.
  published->discard();
  auto crowded = stage(base / "c.mp4");
  writeFile(crowded->folder() / "notes.txt", "someone else's");
  crowded->discard();

  // Of the three stagings, a leaves nothing, b leaves its published movie, and c keeps its whole
  // folder because of the foreign file. The marker stays in c as well.
  EXPECT_EQ(namesIn(base), (std::set<std::string>{"clip.mp4", "b.mp4", crowded->folder().filename().string()}));
  EXPECT_EQ(readFile(base / "b.mp4"), "movie");
  EXPECT_EQ(namesIn(crowded->folder()), (std::set<std::string>{"owner.lock", "notes.txt"}));
}

TEST(VideoExportStagingTest, TheNextStagingRemovesOnlyStaleFoldersItMayRemove) {
  const std::string uuid = "0F8FAD5B-D9CB-469F-A165-70867728950E";
  const std::string recoverable = VideoExportStaging::recoverableMarker();
  struct Row {
    const char* name;
    std::string uuid;
    std::string marker;
    bool withMovie;
    bool otherFile;
    bool locked;
    bool removed;
  };
  // The first two rows are the ones that may go: upper-case uuid, recoverable marker, no lock held
  // and nothing inside beyond marker and movie. Each later row breaks one of these conditions and
  // must be left alone.
  const Row rows[] = {
      {"markerAndMovie", uuid, recoverable, true, false, false, true},
      {"markerOnly", uuid, recoverable, false, false, false, true},
      {"lockedByARunningExport", uuid, recoverable, true, false, true, false},
      {"holdingAnotherFile", uuid, recoverable, true, true, false, false},
      {"lowerCaseUuid", QString::fromStdString(uuid).toLower().toStdString(), recoverable, true, false, false, false},
      {"ownerOnlyMarker", uuid, VideoExportStaging::ownerOnlyMarker(), true, false, false, false},
      {"foreignMarker", uuid, "something else\n", false, false, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TemporaryFolder folder;
    const auto base = fs::canonical(folder.path());
    const auto stale = leftover(base, row.uuid, row.marker, row.withMovie);
    if (row.otherFile) writeFile(stale / "notes.txt", "kept");
    int holder = -1;
    if (row.locked) {
      // The lock is taken on the folder itself, not on owner.lock, just as a running staging holds
      // it.
      holder = open(stale.c_str(), O_RDONLY | O_DIRECTORY);
      ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    }

    // Making this staging is what triggers the sweep; the planted folder has to be complete by
    // now.
    auto staging = stage(base / "clip edited.mp4");

    EXPECT_EQ(fs::exists(stale), !row.removed);
    if (holder >= 0) close(holder);
  }
}

TEST(VideoExportStagingTest, TwoStagingsInOneFolderLeaveEachOtherAlone) {
  TemporaryFolder folder;
  const auto base = fs::canonical(folder.path());

  auto first = stage(base / "a.mp4");
  writeFile(first->movie(), "first");
  // The first folder has the name, marker and movie of a removable leftover. Its held lock is what
  // keeps this second staging from sweeping it away.
  auto second = stage(base / "b.mp4");

  EXPECT_EQ(readFile(first->movie()), "first");
  first->discard();
  second->discard();
  EXPECT_TRUE(namesIn(base).empty());
}

TEST(VideoExportActivityTest, WaitersAreCalledOnceTheLastExportEnds) {
  VideoExportStaging::Activity activity;
  int idleCalls = 0, forgottenCalls = 0;

  // With no export active the waiter is still called, though the test allows for the call to
  // arrive through the event loop.
  activity.whenIdle([&] { ++idleCalls; });
  ASSERT_TRUE(VorellTest::eventually([&] { return idleCalls == 1; }));
  auto first = activity.begin();
  auto second = activity.begin();
  activity.whenIdle([&] { ++idleCalls; });
  first->finish();
  // Finishing the same export twice counts once: two were begun, so one must remain active, not
  // none.
  first->finish();
  EXPECT_TRUE(activity.isBusy());
  EXPECT_EQ(activity.active(), 1);
  // Gives a callback queued too early the chance to run, so that the unchanged count means
  // something.
  QCoreApplication::processEvents();
  EXPECT_EQ(idleCalls, 1);
  // Destroying the export's token ends it just as finish does, which brings the count to zero and
  // releases the waiter.
  second.reset();
  EXPECT_FALSE(activity.isBusy());
  ASSERT_TRUE(VorellTest::eventually([&] { return idleCalls == 2; }));
  auto third = activity.begin();
  activity.whenIdle([&] { ++forgottenCalls; });
  activity.forgetWaiters();
  third->finish();
  // A waiter already on its way is dropped too.
  activity.whenIdle([&] { ++idleCalls; });
  activity.forgetWaiters();
  auto fourth = activity.begin();
  fourth->finish();
  activity.whenIdle([&] { ++idleCalls; });
  // The third call comes from the waiter added last, which shows that forgetting earlier waiters
  // does not stop later ones from being called.
  ASSERT_TRUE(VorellTest::eventually([&] { return idleCalls == 3; }));

  EXPECT_EQ(forgottenCalls, 0);
  EXPECT_EQ(idleCalls, 3);
}

TEST(PublishedExportTest, MovesTheMovieOntoTheDestinationAndStampsIt) {
  // Both cases must end alike: the destination holds the new movie whether or not a file was there
  // before.
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "replacing a file" : "onto no file");
    TemporaryFolder folder;
    const auto base = fs::canonical(folder.path());
    if (existing) writeFile(base / "clip edited.mp4", "older");
    auto staging = stage(base / "clip edited.mp4");
    writeFile(staging->movie(), "the movie");

    const auto outcome = PublishedExport::publish(staging->folderDescriptor(), staging->movie(),
                                                  staging->parentDescriptor(), base / "clip edited.mp4", "asked.mp4");

    ASSERT_TRUE(std::holds_alternative<PublishedExport>(outcome));
    const auto& published = std::get<PublishedExport>(outcome);
    // The url is handed back as the caller gave it, separate from the destination path the movie
    // is moved to.
    EXPECT_EQ(published.url, "asked.mp4");
    EXPECT_EQ(readFile(base / "clip edited.mp4"), "the movie");
    // The returned stamp must equal one read afresh from the destination, so it can serve later to
    // tell whether the file was changed.
    EXPECT_EQ(FileStamp::read(base / "clip edited.mp4"), published.published);
    EXPECT_FALSE(published.published.generation);
  }
}

TEST(PublishedExportTest, AMissingStagedMovieIsNotPublished) {
  TemporaryFolder folder;
  const auto base = fs::canonical(folder.path());
  auto staging = stage(base / "clip edited.mp4");

  const auto outcome = PublishedExport::publish(staging->folderDescriptor(), staging->movie(),
                                                staging->parentDescriptor(), base / "clip edited.mp4", {});

  ASSERT_TRUE(std::holds_alternative<PublishedExport::Failure>(outcome));
  // The movie was never written, and its absence is reported as a change to the staged file; the
  // destination is not created.
  EXPECT_TRUE(std::holds_alternative<PublishedExport::Changed>(std::get<PublishedExport::Failure>(outcome)));
  EXPECT_FALSE(fs::exists(base / "clip edited.mp4"));
}

TEST(FileStampTest, StampsOnlyRegularFilesAndSeesAChange) {
  TemporaryFolder folder;
  const auto base = fs::canonical(folder.path());
  writeFile(base / "movie.mp4", "12345");
  fs::create_symlink(base / "movie.mp4", base / "link.mp4");
  const auto before = FileStamp::read(base / "movie.mp4");

  // The new text is one byte longer, 6 against 5, so the stamps differ by size even if the file
  // system's clock is too coarse to tell the two writes apart.
  writeFile(base / "movie.mp4", "123456");

  ASSERT_TRUE(before);
  EXPECT_EQ(before->size, 5);
  EXPECT_NE(FileStamp::read(base / "movie.mp4"), before);
  EXPECT_FALSE(FileStamp::read(base / "link.mp4"));
  EXPECT_FALSE(FileStamp::read(base));
  EXPECT_FALSE(FileStamp::read(base / "missing.mp4"));
  auto withGeneration = *before;
  withGeneration.generation = 7;
  // The generation takes part in the comparison: stamps equal in all else differ when just one
  // carries it.
  EXPECT_NE(withGeneration, *before);
}

}  // namespace
