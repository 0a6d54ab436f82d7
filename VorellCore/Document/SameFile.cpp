/*
 * Compares files by identity where it can be read and, in some checks, by resolved path where it
 * cannot. Paths pass through resolvingSymlinks() first, so a link and its target count as one.
 */
#include "VorellCore/Document/SameFile.h"

#include <sys/stat.h>

#include <cerrno>

namespace Vorell {

std::filesystem::path resolvingSymlinks(const std::filesystem::path& url) {
  const auto absolute = url.is_absolute() ? url : std::filesystem::absolute(url);
  std::error_code error;
  auto resolved = std::filesystem::weakly_canonical(absolute, error);
  // If resolving fails, the path is only tidied as text, with its links left in place.
  if (error) return absolute.lexically_normal();
  resolved = resolved.lexically_normal();
  // "/a/b/" and "/a/b" name one place.
  if (!resolved.has_filename() && resolved.has_parent_path() && resolved != resolved.root_path()) {
    resolved = resolved.parent_path();
  }
  return resolved;
}

bool isSamePlace(const std::filesystem::path& a, const std::filesystem::path& b) {
  return resolvingSymlinks(a) == resolvingSymlinks(b);
}

std::optional<FileIdentity> fileIdentity(const std::filesystem::path& url) {
  return FileIdentity::of(resolvingSymlinks(url));
}

bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  const auto first = fileIdentity(a);
  const auto second = fileIdentity(b);
  if (first && second) return *first == *second;
  return isSamePlace(a, b);
}

bool isSameCapture(const std::filesystem::path& candidate, const std::filesystem::path& opened,
                   const std::optional<FileIdentity>& heldIdentity, const std::filesystem::path& current) {
  if (heldIdentity) {
    if (fileIdentity(candidate) == heldIdentity) return true;
  } else {
    return isSameFile(current, candidate);
  }
  if (!isSamePlace(candidate, opened)) return false;
  // The old path stands for the capture only while the held file is still found at its current
  // path.
  if (fileIdentity(current) != heldIdentity) return false;
  struct ::stat status {};
  // lstat does not follow links, so even a dangling link counts as having taken the path. Errors
  // other than a missing name, such as denied access, prove nothing and give false.
  return ::lstat(candidate.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool sharesIdentity(const std::filesystem::path& a, const std::filesystem::path& b,
                    const std::optional<FileIdentity>& identity) {
  const auto first = fileIdentity(a);
  if (!first) return false;
  const auto second = fileIdentity(b);
  return (second && *second == *first) || (identity && *identity == *first);
}

}  // namespace Vorell
