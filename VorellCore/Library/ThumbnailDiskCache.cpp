/*
 * Looks up and writes PNG thumbnails below a root folder, placed by the media file's path and
 * checked against its present state. Both `load` and `store` start from `fileFor`, which turns
 * path, side and `plain` into the thumbnail's place, and from `timeAndSize`, which examines the
 * media anew. `store` puts the keys into the PNG's texts; `load` reads them back with `textsOf`
 * and decodes the pixels only when all four agree. The root is the only state kept between calls,
 * and failures come back as none or false.
 */
#include "VorellCore/Library/ThumbnailDiskCache.h"

#include "VorellCore/Base/Product.h"
#include "VorellCore/Files/FileDescriptor.h"
#include "VorellCore/Files/StagedFile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace Vorell {

namespace {

// Ascending order matters: `folderSide` takes the first side that is large enough.
constexpr std::array<std::pair<int, const char*>, 4> sizeFolders{
    {{128, "normal"}, {256, "large"}, {512, "x-large"}, {1024, "xx-large"}}};

const char* folderName(int side) {
  for (const auto& [folderSide, name] : sizeFolders) {
    if (folderSide == side) return name;
  }
  return nullptr;
}

// The media file's modification time and size as the keys write them; none when it cannot be examined.
std::optional<std::pair<QString, QString>> timeAndSize(const std::filesystem::path& media) {
  struct ::stat status {};
  // `stat` follows links, so a linked media file counts with its target's time and size.
  if (::stat(media.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return std::pair{QString::number(static_cast<qint64>(status.st_mtim.tv_sec)),
                   QString::number(static_cast<qint64>(status.st_size))};
}

}  // namespace

ThumbnailDiskCache::ThumbnailDiskCache(std::filesystem::path root) : root_(std::move(root)) {}

std::filesystem::path ThumbnailDiskCache::standardRoot() {
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  return std::filesystem::path(cache.toStdString()) / "thumbnails";
}

std::optional<int> ThumbnailDiskCache::folderSide(double pixels) {
  // Written as a negation so that NaN is turned away along with zero and negatives. Of the rest,
  // 200 gives 256, 256 gives 256 and 1025 gives none.
  if (!(pixels > 0)) return std::nullopt;
  for (const auto& [side, name] : sizeFolders) {
    if (pixels <= side) return side;
  }
  return std::nullopt;
}

QString ThumbnailDiskCache::uriOf(const std::filesystem::path& media) {
  // The path is tidied as text only: "a/../b.png" and "b.png" give one URI, while a link and its
  // target keep two.
  const std::filesystem::path absolute = std::filesystem::absolute(media).lexically_normal();
  return QString::fromUtf8(QUrl::fromLocalFile(QString::fromStdString(absolute.string())).toEncoded());
}

std::filesystem::path ThumbnailDiskCache::fileFor(const std::filesystem::path& media, int side, bool plain) const {
  const char* size = folderName(side);
  // A side without a folder gives an empty path, which `load` and `store` take as failure.
  if (size == nullptr) return {};
  const QByteArray name = QCryptographicHash::hash(uriOf(media).toUtf8(), QCryptographicHash::Md5).toHex();
  const std::filesystem::path folder = plain ? root_ / size : root_ / Product::lowercaseName / size;
  return folder / (name.toStdString() + ".png");
}

std::optional<QImage> ThumbnailDiskCache::load(const std::filesystem::path& media, const std::string& fingerprint,
                                               int side, bool plain) const {
  const std::filesystem::path file = fileFor(media, side, plain);
  const auto expected = timeAndSize(media);
  if (file.empty() || !expected) return std::nullopt;
  // Only a regular file of the cache's own, never through a link, and never a pipe that would stall.
  FileDescriptor opened(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  // Examined through the open descriptor, so the checks hold for the very file that is read, even
  // if another takes its name meanwhile.
  struct ::stat status {};
  if (!opened.isOpen() || ::fstat(opened.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_size > mostFileBytes) {
    return std::nullopt;
  }
  QFile device;
  if (!device.open(opened.release(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return std::nullopt;
  // The bound is set again here, since the file can grow after it was measured.
  const QByteArray bytes = device.read(mostFileBytes);
  // Qt's reader takes a key only up to its first colon, so the standard's keys are read here.
  const auto texts = textsOf(bytes);
  const auto has = [&texts](const std::string& key, const QString& value) {
    const auto found = texts->find(key);
    return found != texts->end() && found->second == value.toStdString();
  };
  // `texts` has to be tested first, because `has` looks into it. A missing key counts as a
  // mismatch.
  if (!texts || !has("Thumb::URI", uriOf(media)) || !has("Thumb::MTime", expected->first) ||
      !has("Thumb::Size", expected->second) || !has(fingerprintKey, QString::fromStdString(fingerprint))) {
    return std::nullopt;
  }
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "png");
  reader.setDecideFormatFromContent(false);
  const QSize size = reader.size();
  // The size from the header is judged before decoding, so a file that claims more pixels than its
  // folder allows is turned away without being decoded.
  if (!size.isValid() || size.isEmpty() || size.width() > side || size.height() > side) return std::nullopt;
  QImage picture = reader.read();
  if (picture.isNull() || picture.size() != size) return std::nullopt;
  return picture;
}

bool ThumbnailDiskCache::store(const QImage& picture, const std::filesystem::path& media,
                               const std::string& fingerprint, int side, bool plain) const {
  const std::filesystem::path file = fileFor(media, side, plain);
  const auto keys = timeAndSize(media);
  if (file.empty() || !keys || picture.isNull() || picture.width() > side || picture.height() > side) return false;
  // The cache is private to the user.
  std::error_code error;
  // Outer folders come first. `create_directories` answers true only when it made the folder, so
  // existing ones keep their permissions and new ones become the owner's alone. For a plain
  // thumbnail the middle entry is the root again.
  for (const std::filesystem::path& folder : {root_, file.parent_path().parent_path(), file.parent_path()}) {
    if (std::filesystem::create_directories(folder, error)) {
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    }
    if (!std::filesystem::is_directory(folder, error)) return false;
  }
  // QImage shares its data until it is changed, so the texts go into this copy and the caller's
  // picture stays as it was.
  QImage written = picture;
  written.setDevicePixelRatio(1);
  written.setText(QStringLiteral("Thumb::URI"), uriOf(media));
  written.setText(QStringLiteral("Thumb::MTime"), keys->first);
  written.setText(QStringLiteral("Thumb::Size"), keys->second);
  written.setText(QString::fromLatin1(fingerprintKey), QString::fromStdString(fingerprint));
  written.setText(QStringLiteral("Software"), QString::fromLatin1(Product::name));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(written)) return false;
  // A fresh random name lets two writers work in one folder at once, and the PNG is written out
  // before it takes its final name.
  const std::string stagedName = "." + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() + ".png";
  auto staged = StagedFile::create(file.parent_path() / stagedName);
  auto* created = std::get_if<StagedFile>(&staged);
  if (created == nullptr ||
      created->write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))) != 0) {
    return false;
  }
  return created->moveTo(file).moved();
}

// Walks the chunks, each made of 4 bytes of big-endian length, 4 of type, the body and 4 of
// checksum, so 12 beyond the body. Checksums are stepped over, not compared. When a keyword comes
// twice the first stays, as `emplace` does not replace.
std::optional<std::map<std::string, std::string>> ThumbnailDiskCache::textsOf(const QByteArray& png) {
  static constexpr char signature[] = "\x89PNG\r\n\x1a\n";
  if (png.size() < 8 || std::memcmp(png.constData(), signature, 8) != 0) return std::nullopt;
  std::map<std::string, std::string> texts;
  const auto* bytes = reinterpret_cast<const unsigned char*>(png.constData());
  const std::size_t size = static_cast<std::size_t>(png.size());
  std::size_t at = 8;
  while (at + 12 <= size) {
    const std::uint32_t length = (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                                 (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
    const std::string type(reinterpret_cast<const char*>(bytes + at + 4), 4);
    // The loop's condition keeps this subtraction from wrapping. With 100 bytes in all and `at` at
    // 8, a body of up to 80 fits.
    if (length > size - at - 12) return std::nullopt;
    if (type == "IDAT" || type == "IEND") return texts;
    const std::string body(reinterpret_cast<const char*>(bytes + at + 8), length);
    at += 12 + length;
    const std::size_t end = body.find('\0');
    // A keyword has 1 to 79 bytes. A chunk without one is skipped; `at` already points past it.
    if (end == std::string::npos || end == 0 || end > 79) continue;
    const std::string keyword = body.substr(0, end);
    // With the keyword "Thumb::URI" the zero sits at 10: a tEXt value starts at 11, while zTXt has
    // its method byte at 11 and the deflated data from 12.
    if (type == "tEXt") {
      texts.emplace(keyword, body.substr(end + 1));
    } else if (type == "zTXt" && end + 2 <= body.size() && body[end + 1] == 0) {
      // Deflated text, never inflated past a size no key needs.
      constexpr uLong mostText = 65536;
      std::string text(mostText, '\0');
      uLongf written = mostText;
      const auto* compressed = reinterpret_cast<const Bytef*>(body.data() + end + 2);
      // Text that would inflate past the limit makes `uncompress` fail; the key is then left out,
      // and `load` sees a mismatch.
      if (uncompress(reinterpret_cast<Bytef*>(text.data()), &written, compressed, body.size() - end - 2) == Z_OK) {
        text.resize(written);
        texts.emplace(keyword, std::move(text));
      }
    }
  }
  return std::nullopt;
}

}  // namespace Vorell
