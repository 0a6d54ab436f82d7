/*
 * Checks the registry that knows which captures are open, and in which places. A place is
 * registered with a callback or as an object, and the registry asks the living places whenever a
 * question comes in. It does not keep a place alive, so each test holds on to its places for as
 * long as they should answer. The tests cover finding a capture by file or folder, combining
 * several answers about a thumbnail, and places that come or go between questions.
 */
#include "VorellCore/Document/OpenCaptures.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace Vorell;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;

namespace {

TEST(OpenCaptures, FindsAFileByIdentityOrResolvedPathWhileItsPlaceLives) {
  TemporaryFolder folder;
  writeFile(folder / "a.png", "x");
  // The place shows the link while the test asks for its target, so the paths differ and only the
  // file's identity can match.
  ASSERT_EQ(::symlink((folder / "a.png").c_str(), (folder / "link.png").c_str()), 0);
  OpenCaptures registry;
  OpenCapture shown{folder / "link.png", CaptureItem::Kind::image, true};
  // This file does not exist and has no identity. It is found because sub/../gone.png resolves to
  // gone.png, even though sub is missing as well.
  OpenCapture missing{folder / "sub" / ".." / "gone.png", CaptureItem::Kind::image, false};
  auto place = registry.add([&] { return std::vector<OpenCapture>{shown, missing}; });

  auto byIdentity = registry.capturesOf(folder / "a.png");
  auto byPath = registry.capturesOf(folder / "gone.png");
  // Releasing the returned pointer is all it takes to leave the registry.
  place.reset();
  auto afterClosing = registry.capturesOf(folder / "a.png");

  EXPECT_EQ(byIdentity, std::vector<OpenCapture>{shown});
  EXPECT_EQ(byPath, std::vector<OpenCapture>{missing});
  EXPECT_TRUE(afterClosing.empty());
}

// The third field marks a capture as edited. The edited one in A/B counts for A as well, the
// unedited one in Other does not count, and a missing folder simply holds nothing.
TEST(OpenCaptures, AnEditedCaptureCountsInEveryEnclosingFolder) {
  TemporaryFolder folder;
  std::filesystem::create_directories(folder / "A" / "B");
  std::filesystem::create_directories(folder / "Other");
  writeFile(folder / "A" / "B" / "a.png", "x");
  writeFile(folder / "Other" / "b.png", "x");
  OpenCaptures registry;
  auto place = registry.add([&] {
    return std::vector<OpenCapture>{{folder / "A" / "B" / "a.png", CaptureItem::Kind::image, true},
                                    {folder / "Other" / "b.png", CaptureItem::Kind::image, false}};
  });

  EXPECT_TRUE(registry.anyEditedInFolder(folder / "A"));
  EXPECT_TRUE(registry.anyEditedInFolder(folder / "A" / "B"));
  EXPECT_FALSE(registry.anyEditedInFolder(folder / "Other"));
  EXPECT_FALSE(registry.anyEditedInFolder(folder / "missing"));
}

}  // namespace

namespace {

// A place that shows no captures, gives one fixed thumbnail answer and counts how often it was
// asked.
class ThumbnailPlace : public ShowsCaptures {
public:
  explicit ThumbnailPlace(std::optional<HeldThumbnail> answer) : answer_(std::move(answer)) {}
  std::vector<OpenCapture> openCaptures() const override { return {}; }
  std::optional<HeldThumbnail> heldThumbnail(const std::filesystem::path&) const override {
    ++asked;
    return answer_;
  }
  // Mutable because heldThumbnail is const but still has to count.
  mutable int asked = 0;

private:
  std::optional<HeldThumbnail> answer_;
};

// The key decides whether two answers agree; the media path only lets a test see whose snapshot
// came back.
HeldThumbnail readyWithKey(const char* key, const char* media) {
  return HeldThumbnail::ready({media, media, key, [] { return true; }, [] { return true; }});
}

struct ThumbnailCase {
  const char* name;
  // One place is registered for each entry, in this order; an empty entry is a place that does not
  // hold the capture.
  std::vector<std::optional<HeldThumbnail>> answers;
  // None: no answer; "" : blocked; otherwise the media URL of the snapshot returned.
  std::optional<std::string> expected;
};

class OpenCapturesThumbnail : public ::testing::TestWithParam<ThumbnailCase> {};

TEST_P(OpenCapturesThumbnail, CombinesThePlacesAnswers) {
  OpenCaptures registry;
  // Keeps the places alive until the question is asked, since the registry alone would let them
  // go.
  std::vector<std::shared_ptr<ThumbnailPlace>> places;
  for (const auto& answer : GetParam().answers) {
    places.push_back(std::make_shared<ThumbnailPlace>(answer));
    registry.registerPlace(places.back());
  }

  const auto answer = registry.heldThumbnail("/c/a.png");

  if (!GetParam().expected) {
    EXPECT_FALSE(answer.has_value());
  } else if (GetParam().expected->empty()) {
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->isBlocked());
  } else {
    ASSERT_TRUE(answer.has_value() && !answer->isBlocked());
    EXPECT_EQ(answer->snapshot->mediaURL, *GetParam().expected);
  }
}

// Places without an answer are passed over. Equal keys agree and the later snapshot is returned,
// while differing keys give a blocked answer, as does one blocked place beside a ready one.
INSTANTIATE_TEST_SUITE_P(
    Answers, OpenCapturesThumbnail,
    ::testing::Values(ThumbnailCase{"nobodyHoldsIt", {std::nullopt, std::nullopt}, std::nullopt},
                      ThumbnailCase{"oneReady", {std::nullopt, readyWithKey("k", "/one")}, "/one"},
                      ThumbnailCase{
                          "equalKeysGiveTheLater", {readyWithKey("k", "/one"), readyWithKey("k", "/two")}, "/two"},
                      ThumbnailCase{"differentKeysBlock", {readyWithKey("k", "/one"), readyWithKey("j", "/two")}, ""},
                      ThumbnailCase{"quickMarkupBlocks", {readyWithKey("k", "/one"), HeldThumbnail::blocked()}, ""}),
    [](const auto& row) { return std::string(row.param.name); });

// Registering the same place again must not make it answer twice.
TEST(OpenCaptures, AsksAPlaceRegisteredTwiceOnceAndForgetsItWhenReleased) {
  OpenCaptures registry;
  auto place = std::make_shared<ThumbnailPlace>(readyWithKey("k", "/one"));
  registry.registerPlace(place);
  registry.registerPlace(place);

  const auto answer = registry.heldThumbnail("/c/a.png");
  // Read before the reset, which destroys the place together with its count.
  const int asked = place->asked;
  place.reset();

  EXPECT_TRUE(answer.has_value());
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(registry.heldThumbnail("/c/a.png").has_value());
}

// The callback adds a place while the registry is in the middle of asking. The round under way is
// not affected, so the first answer is empty and the new capture appears in the second.
TEST(OpenCaptures, APlaceMayUseTheRegistryWhileItAnswers) {
  OpenCaptures registry;
  // Declared outside the callback so that the added place survives it; being set also keeps the
  // callback from adding another one in the next round.
  std::shared_ptr<ShowsCaptures> later;
  auto place = registry.add([&] {
    if (!later) {
      later = registry.add([] { return std::vector<OpenCapture>{{"/c/later.png", CaptureItem::Kind::image, false}}; });
    }
    return std::vector<OpenCapture>{};
  });

  const auto first = registry.current();
  const auto second = registry.current();

  EXPECT_TRUE(first.empty());
  EXPECT_EQ(second.size(), 1u);
}

// The folder is asked for through the link while the capture is listed under the real path, so
// both sides have to be resolved before they are compared.
TEST(OpenCaptures, AFolderGivenThroughALinkHoldsTheCapturesOfItsTarget) {
  TemporaryFolder folder;
  std::filesystem::create_directories(folder / "real" / "sub");
  std::filesystem::create_directory_symlink(folder / "real", folder / "link");
  writeFile(folder / "real" / "sub" / "a.png", "x");
  OpenCaptures registry;
  auto place = registry.add([&] {
    return std::vector<OpenCapture>{{folder / "real" / "sub" / "a.png", CaptureItem::Kind::image, true}};
  });

  EXPECT_TRUE(registry.anyEditedInFolder(folder / "link"));
  // Neither real/gone nor missing exists. The parts that cannot be looked up are still resolved by
  // name, so missing/../real becomes real, which encloses real/gone/b.png.
  EXPECT_TRUE(OpenCaptures::inFolder(folder / "real" / "gone" / "b.png", folder / "missing" / ".." / "real"));
}

}  // namespace
