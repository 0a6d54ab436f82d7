#include "Sidecars/CaptureStore.h"

#include "Sidecars/SidecarFile.h"
#include "Sidecars/SidecarStem.h"

#include <QIODevice>
#include <QImageReader>
#include <QMimeDatabase>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace Vorell {

namespace {

// The extension as file URLs define it: after the last dot of the name, when that dot is
// neither its first nor its last character; lower-cased for the tables.
std::string lowercaseExtension(const std::filesystem::path& url) {
  std::string name = lastPathComponentBytes(url);
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {};
  std::string extension = name.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return extension;
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Reads a file through its descriptor with pread, so the descriptor's own offset never moves.
class PositionalDevice : public QIODevice {
public:
  PositionalDevice(int descriptor, qint64 length) : descriptor_(descriptor), length_(length) {}
  ~PositionalDevice() override { ::close(descriptor_); }
  bool isSequential() const override { return false; }
  qint64 size() const override { return length_; }

protected:
  qint64 readData(char* data, qint64 most) override {
    qint64 at = pos();
    if (at >= length_) return 0;
    qint64 wanted = std::min(most, length_ - at);
    for (;;) {
      ssize_t count = ::pread(descriptor_, data, static_cast<std::size_t>(wanted), at);
      if (count < 0 && errno == EINTR) continue;
      // A failed read delivers nothing, as the end of the data would.
      return count < 0 ? 0 : count;
    }
  }
  qint64 writeData(const char*, qint64) override { return -1; }

private:
  int descriptor_;
  qint64 length_;
};

std::string mimeTypeOfFormat(const QByteArray& format) {
  QMimeDatabase types;
  QMimeType type = types.mimeTypeForFile(QStringLiteral("x.") + QString::fromLatin1(format.toLower()),
                                         QMimeDatabase::MatchExtension);
  if (type.isDefault()) return "image/" + format.toLower().toStdString();
  return type.name().toStdString();
}

}  // namespace

const std::vector<std::string>& CaptureStore::imageExtensions() {
  static const std::vector<std::string> list{"png", "jpg", "jpeg", "heic", "heif", "tiff", "tif", "gif", "bmp", "webp"};
  return list;
}

const std::vector<std::string>& CaptureStore::videoExtensions() {
  static const std::vector<std::string> list{"mp4", "mov", "m4v"};
  return list;
}

const std::set<std::string>& CaptureStore::readableImageTypes() {
  static const std::set<std::string> types = [] {
    std::set<std::string> names;
    for (const auto& type : QImageReader::supportedMimeTypes()) names.insert(type.toStdString());
    return names;
  }();
  return types;
}

std::optional<CaptureItem::Kind> CaptureStore::kindOf(const std::filesystem::path& url) {
  std::string extension = lowercaseExtension(url);
  if (extension.empty()) return std::nullopt;
  if (contains(imageExtensions(), extension)) return CaptureItem::Kind::image;
  if (contains(videoExtensions(), extension)) return CaptureItem::Kind::video;
  return std::nullopt;
}

bool CaptureStore::isVideo(const std::filesystem::path& url) {
  return kindOf(url) == CaptureItem::Kind::video;
}

std::optional<CaptureItem::Kind> CaptureStore::kindByNameOrType(const std::filesystem::path& url) {
  if (auto kind = kindOf(url)) return kind;
  std::string extension = lowercaseExtension(url);
  if (extension.empty()) return std::nullopt;
  QMimeDatabase types;
  QMimeType type =
      types.mimeTypeForFile(QStringLiteral("x.") + QString::fromUtf8(extension.c_str()), QMimeDatabase::MatchExtension);
  if (!type.isValid() || type.isDefault()) return std::nullopt;
  const auto& readable = readableImageTypes();
  if (readable.contains(type.name().toStdString())) return CaptureItem::Kind::image;
  for (const auto& alias : type.aliases()) {
    if (readable.contains(alias.toStdString())) return CaptureItem::Kind::image;
  }
  return std::nullopt;
}

std::optional<CaptureItem::Kind> CaptureStore::kindOfFile(const std::filesystem::path& url,
                                                          const SidecarFile::FileCalls& calls) {
  auto byName = kindByNameOrType(url);
  struct ::stat status {};
  if (calls.stat(url.c_str(), &status) != 0) return SidecarFile::meansAbsent(errno) ? std::nullopt : byName;
  if (!S_ISREG(status.st_mode)) return std::nullopt;
  if (byName) return byName;
  int descriptor = calls.open(url.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  struct ::stat opened {};
  std::optional<CaptureItem::Kind> kind;
  if (calls.fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode)) {
    ImageType type = imageTypeOfDescriptor(descriptor, opened.st_size);
    if (type.kind == ImageType::Case::type && readableImageTypes().contains(type.name)) kind = CaptureItem::Kind::image;
  }
  ::close(descriptor);
  return kind;
}

CaptureStore::ImageType CaptureStore::imageTypeOfDescriptor(int descriptor, std::int64_t length) {
  if (length <= 0) return {ImageType::Case::none, {}};
  int duplicate = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (duplicate < 0) return {ImageType::Case::unreadable, {}};
  PositionalDevice device(duplicate, length);
  if (!device.open(QIODevice::ReadOnly)) return {ImageType::Case::unreadable, {}};
  QByteArray format = QImageReader::imageFormat(&device);
  if (format.isEmpty()) return {ImageType::Case::none, {}};
  return {ImageType::Case::type, mimeTypeOfFormat(format)};
}

}  // namespace Vorell
