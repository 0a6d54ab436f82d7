#pragma once

#include "Sidecars/CaptureItem.h"
#include "Sidecars/SidecarFile.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Vorell {

// The captures folder. For now it answers which kind of capture a file is, by its name, by
// the type its extension declares, or by its contents.
class CaptureStore {
public:
  static const std::vector<std::string>& imageExtensions();
  static const std::vector<std::string>& videoExtensions();
  // The image types (MIME type names) the image decoder can read, gathered once.
  static const std::set<std::string>& readableImageTypes();

  // By the lower-cased extension alone.
  static std::optional<CaptureItem::Kind> kindOf(const std::filesystem::path& url);
  static bool isVideo(const std::filesystem::path& url);
  // By the extension, else by the type the extension declares when the decoder reads it.
  static std::optional<CaptureItem::Kind> kindByNameOrType(const std::filesystem::path& url);
  // Of the regular file there now; by its contents when its name says nothing.
  static std::optional<CaptureItem::Kind> kindOfFile(
      const std::filesystem::path& url, const SidecarFile::FileCalls& calls = SidecarFile::FileCalls::system());

  struct ImageType {
    enum class Case { type, none, unreadable };
    Case kind = Case::none;
    std::string name;  // the type when `kind` is `type`
    bool operator==(const ImageType&) const = default;
  };
  // The image type of the first `length` bytes of an open file, read without moving its offset.
  static ImageType imageTypeOfDescriptor(int descriptor, std::int64_t length);
};

}  // namespace Vorell
