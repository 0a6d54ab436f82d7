#pragma once

#include "VorellCore/Files/FileIdentity.h"

#include <filesystem>
#include <optional>

namespace Vorell {

// Whether two paths name the same place, the same file or the same capture; files are told
// apart by their FileIdentity.

// The path with every symbolic link of the part that exists resolved and the rest appended
// as written, then standardised (no "." or ".." components). Works when the tail of the path
// no longer exists, as after the capture was moved away.
std::filesystem::path resolvingSymlinks(const std::filesystem::path& url);
// Two URLs are the same place when their resolved, standardised paths are equal.
bool isSamePlace(const std::filesystem::path& a, const std::filesystem::path& b);

// The identity of the file at the resolved path, or none when it cannot be read.
std::optional<FileIdentity> fileIdentity(const std::filesystem::path& url);
// Equal identities when both can be read, else the same place.
bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b);
// Whether `candidate` is the capture a place holds: by the held identity, or, with none held,
// as the same file as `current`. With an identity held, a request that still names the path the
// capture was opened under also reaches it while nothing else has taken that path.
bool isSameCapture(const std::filesystem::path& candidate, const std::filesystem::path& opened,
                   const std::optional<FileIdentity>& heldIdentity, const std::filesystem::path& current);
// A's identity equals B's or the given one; false when A's cannot be read.
bool sharesIdentity(const std::filesystem::path& a, const std::filesystem::path& b,
                    const std::optional<FileIdentity>& identity);

}  // namespace Vorell
