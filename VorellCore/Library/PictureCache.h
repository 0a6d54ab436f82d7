#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>

namespace Vorell {

// The thumbnail service's decoded pictures, least recently used first out: at most 600
// entries and 64 MiB of bitmaps. Not locked: the service holds its lock around it.
class PictureCache {
public:
  static constexpr std::size_t mostEntries = 600;
  static constexpr std::int64_t mostBytes = 67'108'864;

  // The picture under the key, when it was stored no later than `notedRevision` (a picture
  // stored after a request was made does not serve that request). A hit becomes the youngest.
  std::optional<QImage> picture(const std::string& key, std::uint64_t notedRevision);
  // Stores the picture, replacing one under the same key and pushing out the oldest until
  // it fits.
  void store(const QImage& picture, std::int64_t cost, const std::string& key);
  void clear();
  // Holds at most this many bytes (never more than `mostBytes`), pushing out the oldest now.
  void setBudget(std::int64_t bytes);
  std::int64_t budget() const { return budget_; }

  std::uint64_t revision() const { return revision_; }
  std::int64_t bytes() const { return bytes_; }
  std::size_t count() const { return entries_.size(); }
  bool contains(const std::string& key) const { return entries_.count(key) != 0; }

  // The bitmap the cache keeps for a delivered picture: premultiplied 8-bit RGBA of the same
  // size in points, and its cost in bytes; none for a bitmap beyond 64 MiB.
  struct Copy {
    QImage picture;
    std::int64_t cost = 0;
  };
  static std::optional<Copy> prepare(const QImage& picture);

private:
  struct Entry {
    QImage picture;
    std::int64_t bytes = 0;
    std::uint64_t insertedAt = 0;
  };
  void forget(const std::string& key);

  std::unordered_map<std::string, Entry> entries_;
  std::deque<std::string> oldestFirst_;
  std::int64_t bytes_ = 0;
  std::int64_t budget_ = mostBytes;
  std::uint64_t revision_ = 0;
};

}  // namespace Vorell
