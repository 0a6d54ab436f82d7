/*
 * Keeps pictures in a map, with a queue of keys giving their age and a running byte total. Each
 * store raises a revision that stamps its entry, and lookups compare that stamp with the caller's.
 */
#include "VorellCore/Library/PictureCache.h"

#include <algorithm>

namespace Vorell {

std::optional<QImage> PictureCache::picture(const std::string& key, std::uint64_t notedRevision) {
  const auto found = entries_.find(key);
  // An entry stamped 4 is a miss for a request noted at revision 3.
  if (found == entries_.end() || found->second.insertedAt > notedRevision) return std::nullopt;
  std::erase(oldestFirst_, key);
  oldestFirst_.push_back(key);
  return found->second.picture;
}

// Leaves the key in the queue; callers remove it there themselves.
void PictureCache::forget(const std::string& key) {
  const auto found = entries_.find(key);
  if (found == entries_.end()) return;
  bytes_ -= found->second.bytes;
  entries_.erase(found);
}

void PictureCache::store(const QImage& picture, std::int64_t cost, const std::string& key) {
  ++revision_;
  // The old entry goes first, so its bytes do not count against its replacement.
  forget(key);
  std::erase(oldestFirst_, key);
  while (!oldestFirst_.empty() && (bytes_ + cost > budget_ || entries_.size() >= mostEntries)) {
    const std::string oldest = oldestFirst_.front();
    oldestFirst_.pop_front();
    forget(oldest);
  }
  entries_[key] = Entry{picture, cost, revision_};
  bytes_ += cost;
  oldestFirst_.push_back(key);
}

void PictureCache::setBudget(std::int64_t bytes) {
  budget_ = std::clamp<std::int64_t>(bytes, 0, mostBytes);
  while (!oldestFirst_.empty() && bytes_ > budget_) {
    const std::string oldest = oldestFirst_.front();
    oldestFirst_.pop_front();
    forget(oldest);
  }
}

void PictureCache::clear() {
  entries_.clear();
  oldestFirst_.clear();
  bytes_ = 0;
  revision_ = 0;
}

std::optional<PictureCache::Copy> PictureCache::prepare(const QImage& picture) {
  if (picture.isNull()) {
    return std::nullopt;
  }
  // Estimated in 64 bits before converting, so an oversized picture is refused without allocating
  // a copy.
  const std::int64_t bytes = static_cast<std::int64_t>(picture.width()) * picture.height() * 4;
  if (bytes < 1 || bytes > mostBytes) return std::nullopt;
  QImage copy = picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  if (copy.isNull()) return std::nullopt;
  copy.setDevicePixelRatio(picture.devicePixelRatio());
  // The cost uses the copy's real row length, including any padding.
  return Copy{copy, static_cast<std::int64_t>(copy.bytesPerLine()) * copy.height()};
}

}  // namespace Vorell
