#pragma once

#include "VorellCore/Files/FileIdentity.h"
#include "VorellCore/Sidecars/CaptureItem.h"
#include "VorellCore/Sidecars/CaptureSidecars.h"
#include "VorellCore/Sidecars/SidecarFile.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

namespace Vorell::SidecarFile {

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
