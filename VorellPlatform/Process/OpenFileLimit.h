#pragma once

#include <cstdint>
#include <optional>

namespace VorellPlatform {

// Every capture held open keeps a path-only descriptor on its file and on each folder its
// edits have lived in, so the default soft limit of 1024 descriptors is raised to the hard
// limit at start. Returns the soft limit now, or none when it cannot be read.
std::optional<std::uint64_t> raiseOpenFileLimit();

}  // namespace VorellPlatform
