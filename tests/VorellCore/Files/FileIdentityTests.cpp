/*
 * Checks that a file's identity is the same through a symlink, differs between two files and is
 * empty for a missing one.
 */
#include "VorellCore/Files/FileIdentity.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

using Vorell::FileIdentity;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;
namespace fs = std::filesystem;

namespace {

TEST(FileIdentity, TellsFilesApartAndFollowsLinks) {
  TemporaryFolder folder;
  writeFile(folder / "a.png", "a");
  writeFile(folder / "b.png", "b");
  fs::create_symlink(folder / "a.png", folder / "link.png");
  ASSERT_TRUE(FileIdentity::of(folder / "a.png"));
  // The link is followed; as a file of its own, it would have another identity.
  EXPECT_EQ(FileIdentity::of(folder / "a.png"), FileIdentity::of(folder / "link.png"));
  EXPECT_NE(FileIdentity::of(folder / "a.png"), FileIdentity::of(folder / "b.png"));
  EXPECT_EQ(FileIdentity::of(folder / "none.png"), std::nullopt);
}

}  // namespace
