/*
 * Checks how a file is recognised as a picture or a video, from the cheapest evidence to the most
 * exact. The first table uses names alone, then names together with the types the image decoder
 * reads. The next test adds the file itself: whether it is there, whether it is a folder and what
 * its contents are. The last one looks at the bytes behind an open descriptor.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "tests/VorellCore/Sidecars/SmallPicture.h"
#include "tests/Support/TemporaryFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

using namespace Vorell;
using Kind = CaptureItem::Kind;
using VorellTest::TemporaryFolder;

namespace {

struct NameCase {
  const char* name;
  std::string fileName;
  std::optional<Kind> byName;
  // What is expected when the declared type of the extension may also decide. It differs from
  // byName only for x.ppm.
  std::optional<Kind> byNameOrType;
};

class KindByName : public ::testing::TestWithParam<NameCase> {};

TEST_P(KindByName, UsesTheTablesThenTheDeclaredType) {
  // No file is made at this path; the questions here are answered from the name.
  std::filesystem::path url = std::filesystem::path("/c") / GetParam().fileName;

  EXPECT_EQ(CaptureStore::kindOf(url), GetParam().byName);
  EXPECT_EQ(CaptureStore::kindByNameOrType(url), GetParam().byNameOrType);
  // isVideo must agree with kindOf. Where byName is nullopt the comparison gives false, so an
  // unknown name is not a video.
  EXPECT_EQ(CaptureStore::isVideo(url), GetParam().byName == Kind::video);
}

// Upper case makes no difference. The name .png has no extension, since a leading dot belongs to
// the stem, and an extension with a blank in it is not accepted. The type lookup adds pictures
// only: x.avi stays unknown either way.
INSTANTIATE_TEST_SUITE_P(Names, KindByName,
                         ::testing::Values(NameCase{"png", "x.png", Kind::image, Kind::image},
                                           NameCase{"upperHeic", "x.HEIC", Kind::image, Kind::image},
                                           NameCase{"webp", "x.webp", Kind::image, Kind::image},
                                           NameCase{"m4v", "x.m4v", Kind::video, Kind::video},
                                           NameCase{"upperMov", "x.MOV", Kind::video, Kind::video},
                                           NameCase{"avi", "x.avi", std::nullopt, std::nullopt},
                                           // Not in the table, but a type the image decoder reads.
                                           NameCase{"portablePixmap", "x.ppm", std::nullopt, Kind::image},
                                           NameCase{"text", "x.txt", std::nullopt, std::nullopt},
                                           NameCase{"noExtension", "x", std::nullopt, std::nullopt},
                                           NameCase{"leadingDotOnly", ".png", std::nullopt, std::nullopt},
                                           NameCase{"blankExtension", "x.p ng", std::nullopt, std::nullopt}),
                         VorellTest::CaseName());

using VorellTest::pngBytes;

// Makes stat fail as the system call does, with −1 and the reason in errno, while the other file
// calls stay those of FileCalls.
class StatFails : public FileCalls {
public:
  int error = EACCES;
  int stat(const char*, struct ::stat*) const override {
    errno = error;
    return -1;
  }
};

TEST(CaptureKindTest, FileKindLooksAtTheFileThere) {
  TemporaryFolder folder;
  std::filesystem::create_directory(folder / "folder.png");
  VorellTest::writeFile(folder / "x.data", pngBytes());
  VorellTest::writeFile(folder / "y.data", "not a picture");
  VorellTest::writeFile(folder / "fake.png", "not a picture");
  StatFails denied;
  StatFails missing;
  // ENOTDIR means that a part of the path is no folder, so the file cannot exist; it has to be
  // treated like a missing file and not like one that may not be examined.
  missing.error = ENOTDIR;

  EXPECT_EQ(CaptureStore::kindOfFile(folder / "folder.png"), std::nullopt);
  EXPECT_EQ(CaptureStore::kindOfFile(folder / "x.data"), Kind::image);
  EXPECT_EQ(CaptureStore::kindOfFile(folder / "y.data"), std::nullopt);
  // A known extension settles the kind without a look at the contents, so text named fake.png
  // still counts as a picture. Only a name that says nothing, such as x.data, is decided by the
  // bytes.
  EXPECT_EQ(CaptureStore::kindOfFile(folder / "fake.png"), Kind::image);
  EXPECT_EQ(CaptureStore::kindOfFile(folder / "none.png"), std::nullopt);
  // When access is denied the name is all there is to go by: x.png stays a picture, while x.data
  // is unknown even though its contents are one.
  EXPECT_EQ(CaptureStore::kindOfFile(folder / "x.png", denied), Kind::image);
  EXPECT_EQ(CaptureStore::kindOfFile(folder / "x.data", denied), std::nullopt);
  EXPECT_EQ(CaptureStore::kindOfFile(folder / "x.png", missing), std::nullopt);
}

TEST(CaptureKindTest, ImageTypeOfDescriptorLeavesTheOffsetAlone) {
  TemporaryFolder folder;
  std::string png = pngBytes();
  VorellTest::writeFile(folder / "x", png);
  VorellTest::writeFile(folder / "t", "plain text, no picture");
  int picture = ::open((folder / "x").c_str(), O_RDONLY | O_CLOEXEC);
  int text = ::open((folder / "t").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(picture, 0);
  ASSERT_GE(text, 0);
  ::lseek(picture, 3, SEEK_SET);

  // The descriptor stands at offset 3, so reading from there would miss the start of the PNG
  // signature. The type is found only if the bytes are taken from the beginning of the file.
  auto pictureType = CaptureStore::imageTypeOfDescriptor(picture, static_cast<std::int64_t>(png.size()));
  auto emptyType = CaptureStore::imageTypeOfDescriptor(picture, 0);
  // 22 is the exact length of the text written to t.
  auto textType = CaptureStore::imageTypeOfDescriptor(text, 22);
  auto closedType = CaptureStore::imageTypeOfDescriptor(-1, 10);

  EXPECT_EQ(pictureType, (CaptureStore::ImageType{CaptureStore::ImageType::Case::type, "image/png"}));
  EXPECT_TRUE(CaptureStore::readableImageTypes().contains(pictureType.name));
  // Seeking by 0 from the current position only reports it. It must still be 3, because a caller
  // may go on reading from the same descriptor.
  EXPECT_EQ(::lseek(picture, 0, SEEK_CUR), 3);
  EXPECT_EQ(emptyType.kind, CaptureStore::ImageType::Case::none);
  EXPECT_EQ(textType.kind, CaptureStore::ImageType::Case::none);
  // A failed read is kept apart from contents that are no picture: −1 is not a valid descriptor
  // and gives unreadable, while empty or plain text gives none.
  EXPECT_EQ(closedType.kind, CaptureStore::ImageType::Case::unreadable);
  ::close(picture);
  ::close(text);
}

}  // namespace
