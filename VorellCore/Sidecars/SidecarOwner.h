#pragma once

#include "VorellCore/Sidecars/CaptureItem.h"
#include "VorellCore/Sidecars/CaptureSidecars.h"
#include "VorellCore/Sidecars/SidecarFile.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

namespace Vorell::SidecarFile {

// Which file a path named when an editor opened it: device and inode, and the birth time
// where the file system keeps one, so that a new file reusing the inode is told apart.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::optional<std::int64_t> birthSeconds;
  std::optional<std::uint32_t> birthNanoseconds;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file the path names now (links followed), or none when it cannot be told.
std::optional<FileIdentity> fileIdentity(const std::filesystem::path& url);

// The state of a media file at one moment.
struct MediaState {
  enum class Case { regular, absent, invalid };
  Case kind = Case::invalid;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  static MediaState regular(std::uint64_t device, std::uint64_t inode) { return {Case::regular, device, inode}; }
  static MediaState absent() { return {Case::absent, 0, 0}; }
  static MediaState invalid() { return {Case::invalid, 0, 0}; }
  bool operator==(const MediaState&) const = default;
};

MediaState mediaState(const std::filesystem::path& url);

// The media file that edits belong to, as it was when the owner was made.
struct Owner {
  Owner(std::filesystem::path media, std::optional<FileIdentity> identity, CaptureItem::Kind kind);

  std::filesystem::path media;
  std::optional<FileIdentity> identity;
  CaptureItem::Kind kind;
  MediaState initial;

  // Nothing while the media file is still the one recorded; otherwise the conflict refusal.
  std::optional<Refusal> verify() const;
};

// The owner together with the media name whose sidecar names a transaction writes.
struct Ownership {
  Owner owner;
  std::filesystem::path association;
  CaptureItem::Kind kind;

  // Nothing when `urls` are exactly the association's sidecar names, the owner still holds and
  // no other capture in the folder answers to those names.
  std::optional<std::variant<Refusal, CaptureSidecars::ScanFailure>> verify(
      const std::vector<std::filesystem::path>& urls) const;
};

}  // namespace Vorell::SidecarFile
