/*
 * Stores thumbnails for a real capture in a temporary folder and checks what lands on disk and
 * what can be read back. A stored picture is found again through the capture's path, a
 * fingerprint, a side in pixels and a flag that picks the shared folder or the separate one. The
 * parameterised part starts from a good entry, spoils one thing about it or its capture, and
 * expects the load to come back empty. Expected names and keys are worked out here from the
 * capture itself, with Qt's MD5 and the system's stat.
 */
#include "VorellCore/Library/ThumbnailDiskCache.h"

#include "tests/Support/CaseName.h"
#include "tests/Support/TemporaryFolder.h"

#include <QCryptographicHash>
#include <QImage>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>
#include <functional>

using namespace Vorell;

namespace {

// The default size touches the 256 limit exactly and has the 16:9 shape of the capture below. The
// colour is opaque, so the premultiplied format keeps its channels exact.
QImage bluePicture(QSize size = QSize(256, 144)) {
  QImage picture(size, QImage::Format_ARGB32_Premultiplied);
  picture.fill(QColor(30, 120, 200));
  return picture;
}

struct DiskCase {
  // The folder has to be declared first: the two members after it build their paths from it, and
  // it is destroyed last, after both of them.
  VorellTest::TemporaryFolder folder;
  std::filesystem::path media = folder / "captures" / "2026-01-02 03.04.05.png";
  ThumbnailDiskCache cache{folder / "cache" / "thumbnails"};

  // QImage::save does not create directories, so the parent comes first. The capture must really
  // exist, because its time and size are compared with the stored keys.
  DiskCase() {
    std::filesystem::create_directories(media.parent_path());
    bluePicture(QSize(1920, 1080)).save(QString::fromStdString(media.string()), "PNG");
  }
};

TEST(ThumbnailDiskCache, FoldersAreTheSmallestOfTheStandardSizesThatHold) {
  EXPECT_EQ(ThumbnailDiskCache::folderSide(100), 128);
  EXPECT_EQ(ThumbnailDiskCache::folderSide(128), 128);
  // 260 does not fit in 256, so the next size up is taken; 128 above fits its own folder exactly.
  EXPECT_EQ(ThumbnailDiskCache::folderSide(260), 512);
  EXPECT_EQ(ThumbnailDiskCache::folderSide(1024), 1024);
  // A side beyond the largest folder and a side of zero both give an empty result, not a nearest
  // match.
  EXPECT_FALSE(ThumbnailDiskCache::folderSide(1025));
  EXPECT_FALSE(ThumbnailDiskCache::folderSide(0));
}

TEST(ThumbnailDiskCache, KeepsThePictureUnderTheStandardsNameAndKeys) {
  DiskCase disk;

  ASSERT_TRUE(disk.cache.store(bluePicture(), disk.media, "print", 256, true));

  const QString uri = ThumbnailDiskCache::uriOf(disk.media);
  // The space in the file name becomes %20. The parent folder is compared unescaped, so this
  // expects a temporary path without characters that need escaping.
  EXPECT_EQ(uri, QStringLiteral("file://") + QString::fromStdString(disk.media.parent_path().string()) +
                     QStringLiteral("/2026-01-02%2003.04.05.png"));
  // The name is the MD5 of the URI's UTF-8 bytes in hex, so even one differently escaped character
  // would lead to another file. Side 256 belongs to the folder "large".
  const auto file = disk.folder / "cache" / "thumbnails" / "large" /
                    (QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex().toStdString() + ".png");
  ASSERT_EQ(disk.cache.fileFor(disk.media, 256, true), file);
  ASSERT_TRUE(std::filesystem::is_regular_file(file));
  // The word struct is needed because the function stat hides the type of the same name.
  struct ::stat status {};
  ASSERT_EQ(::stat(disk.media.c_str(), &status), 0);
  QFile written(QString::fromStdString(file.string()));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const auto keys = ThumbnailDiskCache::textsOf(written.readAll());
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->at("Thumb::URI"), uri.toStdString());
  // The key holds whole seconds; the nanoseconds of the file's time are left out.
  EXPECT_EQ(keys->at("Thumb::MTime"), std::to_string(status.st_mtim.tv_sec));
  EXPECT_EQ(keys->at("Thumb::Size"), std::to_string(status.st_size));
  EXPECT_EQ(keys->at(ThumbnailDiskCache::fingerprintKey), "print");
  // Thumbnails are private to the user.
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const auto loaded = disk.cache.load(disk.media, "print", 256, true);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->size(), QSize(256, 144));
  // PNG is lossless, so the colour can be compared exactly.
  EXPECT_EQ(loaded->pixelColor(10, 10), QColor(30, 120, 200));
}

TEST(ThumbnailDiskCache, MarkedPicturesLieInAFolderOfTheirOwn) {
  DiskCase disk;

  ASSERT_TRUE(disk.cache.store(bluePicture(), disk.media, "marked", 256, false));

  // Same capture, fingerprint and side as the store: the flag alone decides that nothing is found
  // here.
  EXPECT_FALSE(disk.cache.load(disk.media, "marked", 256, true)) << "the shared folder shows files as they are";
  EXPECT_TRUE(disk.cache.load(disk.media, "marked", 256, false));
  EXPECT_EQ(disk.cache.fileFor(disk.media, 256, false).parent_path(),
            disk.folder / "cache" / "thumbnails" / "vorell" / "large");
}

// One way to make a good entry unusable; spoil gets the surroundings and the path of the stored
// thumbnail.
struct SpoiltCase {
  const char* name;
  std::function<void(DiskCase&, const std::filesystem::path& file)> spoil;
};

class Spoilt : public ::testing::TestWithParam<SpoiltCase> {};

// A cached PNG is used only while it is whole and its keys match the capture now.
TEST_P(Spoilt, IsNeverUsed) {
  DiskCase disk;
  // A failed store would make the load below come back empty for the wrong reason, so the test
  // stops here.
  ASSERT_TRUE(disk.cache.store(bluePicture(), disk.media, "print", 256, true));
  const auto file = disk.cache.fileFor(disk.media, 256, true);

  // An ASSERT that fails inside spoil leaves just that function; the load below still runs.
  GetParam().spoil(disk, file);

  EXPECT_FALSE(disk.cache.load(disk.media, "print", 256, true));
}

// Puts a whole, decodable PNG in the entry's place, with a URI and time of the caller's choosing
// but without the fingerprint key. The old file is removed first, so nothing of it survives.
void writeForeign(const std::filesystem::path& file, const QString& uri, const QString& mtime) {
  QImage foreign = bluePicture();
  foreign.setText(QStringLiteral("Thumb::URI"), uri);
  foreign.setText(QStringLiteral("Thumb::MTime"), mtime);
  std::filesystem::remove(file);
  ASSERT_TRUE(foreign.save(QString::fromStdString(file.string()), "PNG"));
}

INSTANTIATE_TEST_SUITE_P(Cases, Spoilt,
                         ::testing::Values(SpoiltCase{"CutShort",
                                                      [](DiskCase&, const std::filesystem::path& file) {
                                                        // Half the file still begins as a PNG, so looking at
                                                        // the start alone would not reveal the damage.
                                                        std::filesystem::resize_file(
                                                            file, std::filesystem::file_size(file) / 2);
                                                      }},
                                           SpoiltCase{"NotAPicture",
                                                      [](DiskCase&, const std::filesystem::path& file) {
                                                        VorellTest::writeFile(file, "no picture");
                                                      }},
                                           SpoiltCase{
                                               "ThePictureChangedSince",
                                               [](DiskCase& disk, const std::filesystem::path&) {
                                                 // The array holds access time, then modification
                                                 // time. The picture's bytes stay the same; its time
                                                 // alone no longer matches the stored key.
                                                 const timeval later[2] = {{2'000'000'000, 0}, {2'000'000'000, 0}};
                                                 ASSERT_EQ(::utimes(disk.media.c_str(), later), 0);
                                               }},
                                           SpoiltCase{"OtherEdits",
                                                      [](DiskCase& disk, const std::filesystem::path&) {
                                                        // The path does not depend on the fingerprint, so
                                                        // this store replaces the entry under the same name,
                                                        // and "print" no longer matches.
                                                        ASSERT_TRUE(disk.cache.store(bluePicture(), disk.media, "other",
                                                                                     256, true));
                                                      }},
                                           SpoiltCase{"AnotherFilesKeys",
                                                      [](DiskCase& disk, const std::filesystem::path& file) {
                                                        struct ::stat status {};
                                                        ::stat(disk.media.c_str(), &status);
                                                        writeForeign(file, QStringLiteral("file:///elsewhere.png"),
                                                                     QString::number(status.st_mtim.tv_sec));
                                                      }},
                                           SpoiltCase{"AFileManagersWithoutOurKey",
                                                      [](DiskCase& disk, const std::filesystem::path& file) {
                                                        // Both the URI and the time are right here; what the
                                                        // file lacks is the fingerprint.
                                                        struct ::stat status {};
                                                        ::stat(disk.media.c_str(), &status);
                                                        writeForeign(file, ThumbnailDiskCache::uriOf(disk.media),
                                                                     QString::number(status.st_mtim.tv_sec));
                                                      }},
                                           SpoiltCase{"ALinkInItsPlace",
                                                      [](DiskCase& disk, const std::filesystem::path& file) {
                                                        const auto elsewhere = disk.folder / "elsewhere.png";
                                                        // The bytes and keys behind the link are those of
                                                        // the good entry, so the link itself has to be the
                                                        // reason for refusal.
                                                        std::filesystem::rename(file, elsewhere);
                                                        std::filesystem::create_symlink(elsewhere, file);
                                                      }},
                                           SpoiltCase{"APipeInItsPlace",
                                                      [](DiskCase&, const std::filesystem::path& file) {
                                                        std::filesystem::remove(file);
                                                        // A plain blocking open of a pipe for reading waits
                                                        // until somebody writes, so a careless load would
                                                        // hang here instead of failing.
                                                        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
                                                      }},
                                           SpoiltCase{"ThePictureIsGone",
                                                      [](DiskCase& disk, const std::filesystem::path&) {
                                                        // The thumbnail stays whole, but there is no capture
                                                        // left to compare its time with.
                                                        std::filesystem::remove(disk.media);
                                                      }}),
                         VorellTest::CaseName{});

TEST(ThumbnailDiskCache, APictureLargerThanItsFolderIsNeitherKeptNorRead) {
  DiskCase disk;

  // The width of 300 is over 256 while the height of 100 would fit, so one side too long is enough
  // for refusal.
  EXPECT_FALSE(disk.cache.store(bluePicture(QSize(300, 100)), disk.media, "print", 256, true));
  EXPECT_FALSE(std::filesystem::exists(disk.cache.fileFor(disk.media, 256, true)));
}

}  // namespace
