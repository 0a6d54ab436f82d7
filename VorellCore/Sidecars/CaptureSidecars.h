#pragma once

#include "VorellCore/Sidecars/CaptureItem.h"
#include "VorellCore/Sidecars/FolderAccess.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace Vorell {

// Decides from the folder itself, never from name arithmetic alone, whether captures share
// sidecar files: the file system is asked for every name, so folders that ignore case or
// normal forms, or limit name length, give their own answers.
namespace CaptureSidecars {

struct ScanFailure {
  enum class Case { nameCannotBeCompared, temporarilyUnavailable };
  Case kind = Case::temporarilyUnavailable;
  std::string file;  // the name that cannot be compared, as text

  static ScanFailure nameCannotBeCompared(std::string file) { return {Case::nameCannotBeCompared, std::move(file)}; }
  static ScanFailure temporarilyUnavailable() { return {Case::temporarilyUnavailable, {}}; }
  bool operator==(const ScanFailure&) const = default;
};

template <typename Value>
using Answer = std::variant<Value, ScanFailure>;

struct Assessment {
  std::map<std::filesystem::path, bool> answers;
  // The stored answer; a URL without one is temporarily unavailable.
  Answer<bool> answer(const std::filesystem::path& media) const;
  bool operator==(const Assessment&) const = default;
};

struct Identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint16_t links = 0;
  std::uint16_t type = 0;  // the S_IFMT bits
  bool operator==(const Identity&) const = default;
};

// One reading of a folder: every name's bytes in one buffer with end offsets, its entry type
// and inode, and the distinct name tails in listing order.
struct Listing {
  std::vector<std::string> tails;
  std::unordered_set<std::string> tailSet;  // filled once there are 64 tails or more
  std::string nameBytes;
  std::vector<std::int64_t> nameEnds;
  std::vector<unsigned char> types;
  std::vector<std::uint64_t> inodes;
  // Names of files this program stages before moving them into place.
  std::vector<std::string> staged;
  // A kept listing's entries in the order of their names with ASCII letters in lower case, so
  // that the names beginning alike are found without reading them all; empty otherwise.
  std::vector<std::uint32_t> byFoldedName;
  bool ordered = false;

  std::size_t count() const { return nameEnds.size(); }
  std::string_view name(std::size_t index) const;
  bool hasTail(std::string_view tail) const;
  void addTail(std::string_view tail);
  // One entry as the folder lists it; a staged file goes to `staged` only.
  void add(std::string_view name, unsigned char type, std::uint64_t inode);
  // Puts every entry in `byFoldedName`, and from then on each one added.
  void order();
  // The entries whose names begin with one of the heads, compared with ASCII letters in lower
  // case, in listing order.
  std::vector<std::size_t> beginningWith(const std::vector<std::string>& heads) const;
};

struct ScanResult {
  std::map<std::string, Identity> claims;
  std::map<std::string, Identity> sidecars;
  bool shared = false;
  bool operator==(const ScanResult&) const = default;
};

// Every URL that may hold the media file's edits, in the order readers keep.
std::vector<std::filesystem::path> sidecarURLs(const std::filesystem::path& media, CaptureItem::Kind kind);

// Whether another capture of the kind in the folder answers to the media file's sidecar names;
// the folder is listed and scanned until two passes agree (at most four).
Answer<bool> hasSidecars(const std::filesystem::path& media, CaptureItem::Kind kind,
                         const std::optional<std::filesystem::path>& present = std::nullopt,
                         const FolderAccess& access = FolderAccess::system());

// The same question for many files, one listing per folder and one pass.
Answer<Assessment> assess(const std::vector<std::filesystem::path>& media, CaptureItem::Kind kind,
                          const std::optional<std::filesystem::path>& present = std::nullopt,
                          const FolderAccess& access = FolderAccess::system());

// 0: never the same sidecar files; 1: the same; 2: cannot tell.
Answer<int> namesCollide(const std::filesystem::path& a, const std::filesystem::path& b,
                         const FolderAccess& access = FolderAccess::system());
Answer<int> shareSidecars(const std::filesystem::path& a, const std::filesystem::path& b,
                          const FolderAccess& access = FolderAccess::system());
// Both names checked, then `namesCollide`; every failure counts as 0.
int mayShareSidecars(const std::filesystem::path& a, const std::filesystem::path& b,
                     const FolderAccess& access = FolderAccess::system());

// Refuses names that cannot be compared: bytes that are not UTF-8, or two leading U+FEFF in
// a folder that ignores them.
std::optional<ScanFailure> checkComparable(const std::filesystem::path& url,
                                           const FolderAccess& access = FolderAccess::system());

Answer<Listing> listFolder(const std::filesystem::path& folder, const FolderAccess& access = FolderAccess::system());

}  // namespace CaptureSidecars
}  // namespace Vorell
