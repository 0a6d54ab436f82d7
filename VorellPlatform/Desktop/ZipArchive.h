#pragma once

#include <string>
#include <optional>
#include <vector>

namespace VorellPlatform {

// A zip archive made in memory, so that nothing is written until the caller places it whole.
struct ZipEntry {
  // A path inside the archive; one ending in "/" is a folder.
  std::string name;
  std::string bytes;
};

struct ZipOutcome {
  std::string bytes;
  // libzip's reason in English when no archive was made.
  std::optional<std::string> failure;
};

// The archive's bytes, entries deflated in the given order with UTF-8 names. Entries unpack as
// their unpacker's alone: files 0600, folders 0700.
ZipOutcome zipInMemory(const std::vector<ZipEntry>& entries);

}  // namespace VorellPlatform
