/*
 * Finds the captures beside the shown one and works out the strip's width. Lookups go through
 * standardisedPath on both sides and compare plain text without asking the file system. Nothing is
 * kept between calls.
 */
#include "VorellCore/Library/RecentCaptures.h"

#include <algorithm>
#include <cmath>

namespace Vorell::RecentCaptures {

std::string standardisedPath(const std::filesystem::path& url) {
  // Normalising keeps a trailing separator, so "/a/./b/" becomes "/a/b/" and then "/a/b"; a lone
  // "/" stays.
  std::string text = url.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

namespace {

std::optional<std::size_t> indexOf(const std::vector<CaptureItem>& items,
                                   const std::optional<std::filesystem::path>& shown) {
  if (!shown) return std::nullopt;
  const std::string wanted = standardisedPath(*shown);
  for (std::size_t index = 0; index < items.size(); ++index) {
    if (standardisedPath(items[index].url) == wanted) return index;
  }
  return std::nullopt;
}

}  // namespace

std::optional<CaptureItem> neighbour(const std::vector<CaptureItem>& items,
                                     const std::optional<std::filesystem::path>& shown, int offset) {
  const auto index = indexOf(items, shown);
  if (!index) return std::nullopt;
  // Signed, so that one place before index 0 is -1 and not a huge unsigned number.
  const auto place = static_cast<std::int64_t>(*index) + offset;
  if (place < 0 || place >= static_cast<std::int64_t>(items.size())) return std::nullopt;
  return items[static_cast<std::size_t>(place)];
}

std::vector<CaptureItem> candidatesAfterRemoval(const std::vector<CaptureItem>& items,
                                                const std::optional<std::filesystem::path>& shown) {
  std::vector<CaptureItem> candidates;
  // The list must still hold the shown capture, or neither neighbour is found.
  for (int offset : {1, -1}) {
    if (auto item = neighbour(items, shown, offset)) candidates.push_back(std::move(*item));
  }
  return candidates;
}

double storedWidth(std::optional<double> stored) {
  // A stored 0 gives 176, while a stored 50 is raised to 164.
  if (!stored || !std::isfinite(*stored) || !(*stored > 0)) return defaultWidth;
  return std::clamp(*stored, narrowest, widest);
}

double draggedWidth(double width, double dx) {
  const double wanted = width - dx;
  // From 176, a dx of -30 gives 206; a result that is not finite leaves the width as it was.
  return std::isfinite(wanted) ? std::clamp(wanted, narrowest, widest) : width;
}

double workspaceTrailing(bool stripHidden, double width) {
  return stripHidden ? 10 : width + 18;
}

}  // namespace Vorell::RecentCaptures
