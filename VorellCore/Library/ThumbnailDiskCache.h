#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace Vorell {

// Thumbnails kept on disk where the desktop keeps them, under the thumbnail cache's names: the
// folder of the size ("normal" 128, "large" 256, "x-large" 512, "xx-large" 1024 pixels), the
// MD5 of the file's URI as the name, and the keys "Thumb::URI", "Thumb::MTime" and "Thumb::Size"
// in the PNG. A capture shown as its file is, without marks or crop, goes into the shared
// folders, where file managers find it too; one with its marks drawn in goes into a folder of
// our own beside them, since a file manager's thumbnail shows the file as it is. Every PNG also
// carries the capture's fingerprint (its files' identities, times and edits): one whose keys do
// not match the files now, or that cannot be read whole, is never used, only made again.
class ThumbnailDiskCache {
public:
  // The key that holds the capture's fingerprint.
  static constexpr const char* fingerprintKey = "X-Vorell::Fingerprint";
  // A thumbnail file larger than this is not read.
  static constexpr std::int64_t mostFileBytes = 16 * 1024 * 1024;

  // `root` is the cache's folder, "thumbnails" in the user's cache folder for the program.
  explicit ThumbnailDiskCache(std::filesystem::path root);
  // $XDG_CACHE_HOME/thumbnails, or ~/.cache/thumbnails.
  static std::filesystem::path standardRoot();

  // The side in pixels of the smallest size folder that holds a thumbnail whose longest side is
  // that many pixels; none beyond the largest.
  static std::optional<int> folderSide(double pixels);
  // The URI the names and keys are made from: "file://" and the absolute path, escaped.
  static QString uriOf(const std::filesystem::path& media);
  // Where the thumbnail of a capture lies for a folder side; `plain` when it shows the file as it is.
  std::filesystem::path fileFor(const std::filesystem::path& media, int side, bool plain) const;

  // The thumbnail kept for the capture as its fingerprint says it is now; none when there is
  // none or its keys do not match.
  std::optional<QImage> load(const std::filesystem::path& media, const std::string& fingerprint, int side,
                             bool plain) const;
  // Keeps the thumbnail, replacing what was there in one step; false when it could not be written.
  bool store(const QImage& picture, const std::filesystem::path& media, const std::string& fingerprint, int side,
             bool plain) const;

  // The text keys of a PNG (its tEXt and zTXt chunks before the pixels), read as the standard
  // spells them; none when the bytes are no PNG or end early.
  static std::optional<std::map<std::string, std::string>> textsOf(const QByteArray& png);

private:
  std::filesystem::path root_;
};

}  // namespace Vorell
