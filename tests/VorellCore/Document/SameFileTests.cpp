/*
 * Checks how paths are matched to the files they reach, by resolving links and by comparing
 * identities that survive a rename. The tests move, replace or leave out files in a small folder,
 * because the functions must also answer for paths where nothing exists.
 */
#include "VorellCore/Document/SameFile.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

using namespace Vorell;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;
namespace fs = std::filesystem;

namespace {

TEST(FileIdentity, ResolvesLinksOfThePartThatExistsAndKeepsAMissingTail) {
  TemporaryFolder folder;
  fs::create_directory(folder / "real");
  fs::create_directory_symlink(folder / "real", folder / "link");
  const auto real = fs::canonical(folder / "real");

  // link is followed to real first; gone does not exist, so the step back can only cancel it by
  // name.
  EXPECT_EQ(resolvingSymlinks(folder / "link" / "gone" / ".." / "a.png"), real / "a.png");
  EXPECT_EQ(resolvingSymlinks(folder / "link" / "missing" / "b.png"), real / "missing" / "b.png");
  EXPECT_EQ(resolvingSymlinks(folder / "link" / "."), real);
  EXPECT_TRUE(isSamePlace(folder / "link" / "x.png", folder / "real" / "x.png"));
}

TEST(FileIdentity, StaysWithTheFileAcrossARenameAndDiffersForANewFileAtItsPath) {
  TemporaryFolder folder;
  writeFile(folder / "a.png", "x");
  const auto before = fileIdentity(folder / "a.png");

  fs::rename(folder / "a.png", folder / "b.png");
  // Written while b.png still holds the first file, so the new one cannot be given the same inode
  // number.
  writeFile(folder / "a.png", "y");

  ASSERT_TRUE(before);
  EXPECT_EQ(fileIdentity(folder / "b.png"), before);
  EXPECT_NE(fileIdentity(folder / "a.png"), before);
  EXPECT_EQ(fileIdentity(folder / "none.png"), std::nullopt);
  EXPECT_FALSE(isSameFile(folder / "a.png", folder / "b.png"));
  // Neither path exists, so there are no identities to compare and the places they name decide.
  EXPECT_TRUE(isSameFile(folder / "gone.png", folder / "x" / ".." / "gone.png"));
}

TEST(FileIdentity, TheOldPathOfAMovedCaptureReachesItOnlyWhileNothingTookThatPath) {
  TemporaryFolder folder;
  writeFile(folder / "a.png", "x");
  const auto held = fileIdentity(folder / "a.png");
  fs::rename(folder / "a.png", folder / "b.png");

  // With nothing at a.png, the old path still stands for the capture now at b.png; once a new file
  // is there, the same call must say no.
  const bool whileFree = isSameCapture(folder / "a.png", folder / "a.png", held, folder / "b.png");
  writeFile(folder / "a.png", "new");
  const bool afterTaken = isSameCapture(folder / "a.png", folder / "a.png", held, folder / "b.png");

  EXPECT_TRUE(whileFree);
  EXPECT_FALSE(afterTaken);
  EXPECT_TRUE(isSameCapture(folder / "b.png", folder / "a.png", held, folder / "b.png"));
  EXPECT_FALSE(isSameCapture(folder / "c.png", folder / "a.png", std::nullopt, folder / "b.png"));
  EXPECT_TRUE(sharesIdentity(folder / "b.png", folder / "c.png", held));
  // The held identity belongs to b.png, so swapping the paths changes the answer.
  EXPECT_FALSE(sharesIdentity(folder / "c.png", folder / "b.png", held));
}

}  // namespace
