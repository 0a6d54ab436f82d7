#include "VorellCore/Document/OpenCaptures.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace Vorell;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;

namespace {

TEST(OpenCaptures, FindsAFileByIdentityOrResolvedPathWhileItsPlaceLives) {
  TemporaryFolder folder;
  writeFile(folder / "a.png", "x");
  ASSERT_EQ(::symlink((folder / "a.png").c_str(), (folder / "link.png").c_str()), 0);
  OpenCaptures registry;
  OpenCapture shown{folder / "link.png", CaptureItem::Kind::image, true};
  OpenCapture missing{folder / "sub" / ".." / "gone.png", CaptureItem::Kind::image, false};
  auto place = registry.add([&] { return std::vector<OpenCapture>{shown, missing}; });

  auto byIdentity = registry.forFile(folder / "a.png");
  auto byPath = registry.forFile(folder / "gone.png");
  place.reset();
  auto afterClosing = registry.forFile(folder / "a.png");

  EXPECT_EQ(byIdentity, std::vector<OpenCapture>{shown});
  EXPECT_EQ(byPath, std::vector<OpenCapture>{missing});
  EXPECT_TRUE(afterClosing.empty());
}

TEST(OpenCaptures, AnEditedCaptureCountsInEveryEnclosingFolder) {
  TemporaryFolder folder;
  std::filesystem::create_directories(folder / "A" / "B");
  std::filesystem::create_directories(folder / "Other");
  writeFile(folder / "A" / "B" / "a.png", "x");
  writeFile(folder / "Other" / "b.png", "x");
  OpenCaptures registry;
  auto place = registry.add([&] {
    return std::vector<OpenCapture>{{folder / "A" / "B" / "a.png", CaptureItem::Kind::image, true},
                                    {folder / "Other" / "b.png", CaptureItem::Kind::image, false}};
  });

  EXPECT_TRUE(registry.anyEditedInFolder(folder / "A"));
  EXPECT_TRUE(registry.anyEditedInFolder(folder / "A" / "B"));
  EXPECT_FALSE(registry.anyEditedInFolder(folder / "Other"));
  EXPECT_FALSE(registry.anyEditedInFolder(folder / "missing"));
}

}  // namespace
