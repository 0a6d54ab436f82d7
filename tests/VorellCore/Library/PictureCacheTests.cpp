/*
 * Checks a picture cache that is bounded both by its number of entries and by their total cost in
 * bytes, and that drops the least recently used entries first. Callers state the cost when they
 * store a picture, and a lookup passes a revision that decides whether an entry is old enough to
 * answer it. A successful lookup also counts as a use, which changes what is dropped next.
 */
#include "VorellCore/Library/PictureCache.h"

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

// Small on purpose: the tests pass the cost separately, so a 2 × 2 picture can count as any number
// of bytes.
QImage picture() {
  QImage image(2, 2, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::green);
  return image;
}

TEST(PictureCache, The601stEntryPushesOutTheLeastRecentlyUsed) {
  PictureCache cache;
  for (std::size_t index = 0; index < PictureCache::mostEntries; ++index) {
    cache.store(picture(), 16, "key" + std::to_string(index));
  }
  // This lookup makes key0 the most recently used entry, which leaves key1 as the oldest when the
  // next store goes over the limit.
  ASSERT_TRUE(cache.picture("key0", cache.revision()));

  cache.store(picture(), 16, "new");

  EXPECT_EQ(cache.count(), PictureCache::mostEntries);
  EXPECT_TRUE(cache.contains("key0"));  // used just now
  EXPECT_FALSE(cache.contains("key1"));
  EXPECT_TRUE(cache.contains("new"));
}

TEST(PictureCache, BytesStayWithinTheBudget) {
  PictureCache cache;
  // Four quarters fill the budget exactly, so a fifth has to push one out. The sum below equals
  // the limit only while the limit is divisible by four.
  const std::int64_t quarter = PictureCache::mostBytes / 4;
  for (int index = 0; index < 4; ++index) cache.store(picture(), quarter, "key" + std::to_string(index));

  cache.store(picture(), quarter, "fifth");

  EXPECT_EQ(cache.bytes(), PictureCache::mostBytes);
  EXPECT_FALSE(cache.contains("key0"));
  EXPECT_EQ(cache.count(), 4u);
}

// A smaller budget pushes out the least recently used at once and bounds later stores; a
// budget past the cache's own limit stops at it.
TEST(PictureCache, ASmallerBudgetPushesOutTheOldestAndBoundsLaterStores) {
  PictureCache cache;
  for (int index = 0; index < 4; ++index) cache.store(picture(), 100, "key" + std::to_string(index));
  ASSERT_TRUE(cache.picture("key0", cache.revision()));

  // The order of use is now key1, key2, key3, key0 at 100 bytes each. Getting from 400 down to 250
  // takes two removals, which leaves 200.
  cache.setBudget(250);

  EXPECT_EQ(cache.bytes(), 200);
  EXPECT_TRUE(cache.contains("key0"));  // used just now
  EXPECT_TRUE(cache.contains("key3"));
  // A third entry would make 300, above 250, so key3, now the oldest, goes.
  cache.store(picture(), 100, "new");
  EXPECT_EQ(cache.bytes(), 200);
  EXPECT_FALSE(cache.contains("key3"));
  EXPECT_TRUE(cache.contains("new"));

  cache.setBudget(PictureCache::mostBytes * 2);
  EXPECT_EQ(cache.budget(), PictureCache::mostBytes);
  cache.store(picture(), 100, "after");
  // With the larger budget key0, new and after stay together.
  EXPECT_EQ(cache.count(), 3u);
}

TEST(PictureCache, StoringUnderAKeyReplacesItsEntry) {
  PictureCache cache;
  cache.store(picture(), 100, "key");

  cache.store(picture(), 40, "key");

  EXPECT_EQ(cache.count(), 1u);
  // The old cost is taken off first; otherwise the sum would be 140.
  EXPECT_EQ(cache.bytes(), 40);
}

TEST(PictureCache, AnEntryStoredAfterTheRequestDoesNotServeIt) {
  PictureCache cache;
  // Noted before the store, as by a request already under way: the newer entry doesn't answer it,
  // but it does answer a lookup with the revision read afterwards.
  const std::uint64_t noted = cache.revision();

  cache.store(picture(), 16, "key");

  EXPECT_FALSE(cache.picture("key", noted));
  EXPECT_TRUE(cache.picture("key", cache.revision()));
}

TEST(PictureCache, PreparedCopiesArePremultipliedRGBAWithTheirCost) {
  QImage image(100, 50, QImage::Format_RGB32);
  image.fill(Qt::white);
  image.setDevicePixelRatio(2);

  const auto copy = PictureCache::prepare(image);

  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->picture.format(), QImage::Format_RGBA8888_Premultiplied);
  // The cost counts pixels at four bytes, 100 × 4 × 50 = 20,000; the device pixel ratio of 2 is
  // carried over but doesn't change it.
  EXPECT_EQ(copy->cost, 100 * 4 * 50);
  EXPECT_DOUBLE_EQ(copy->picture.devicePixelRatio(), 2);
  EXPECT_FALSE(PictureCache::prepare(QImage()));
}

}  // namespace
