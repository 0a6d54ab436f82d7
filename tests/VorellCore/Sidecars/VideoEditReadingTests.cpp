/*
 * Checks how the text of a video edit document becomes a reading: plain, read-only, from a later
 * version, or unreadable. Table rows cover the version fields, the cuts and the sound flag, a
 * further test decides between files under two names, and stored fixtures are decoded directly.
 * Readings are passed in as values, so the first two tests touch no files.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Video/VideoEditStore.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

using Cuts = std::vector<VideoEdit::Stretch>;

struct ReadingCase {
  const char* name;
  std::string document;
  VideoEditStore::Reading expected;
};

class CutsDocument : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(CutsDocument, ReadsHeadThenCuts) {
  // Paths and readings are parallel lists, matched by position. The second name is absent here, so
  // the document under the first decides the result.
  std::vector<std::filesystem::path> urls{"/c/v.vorell-video.json", "/c/v.orbek-video.json"};
  std::vector<SidecarFile::Reading> readings{SidecarFile::Reading::contents(GetParam().document),
                                             SidecarFile::Reading::absent()};

  auto reading = VideoEditStore::readingOf(urls, readings, VideoEditStore::largestSidecar);

  EXPECT_EQ(reading, GetParam().expected);
}

// Builds count half-second cuts: for 2 the text is {"cuts":[[0,0.5],[1,1.5]]}. The half-second
// gaps keep neighbours from being joined, so the number of cuts survives reading.
std::string thousandCuts(int count) {
  std::string cuts = "{\"cuts\":[";
  for (int index = 0; index < count; ++index) {
    cuts += (index ? ",[" : "[") + std::to_string(index) + "," + std::to_string(index) + ".5]";
  }
  return cuts + "]}";
}

// The expected value for the document above, which must use the same starts and ends. Halves are
// exact in binary, so comparing the doubles for equality is sound.
Cuts manyCuts(int count) {
  Cuts cuts;
  for (int index = 0; index < count; ++index) cuts.push_back({static_cast<double>(index), index + 0.5});
  return cuts;
}

const auto unreadable = VideoEditStore::Reading::unreadable();

// In overlapsJoinedTouchingKept the cuts sort to [1,2.5], [2,3], [3,4]; 2 lies before 2.5, so the
// first two become [1,3], while [3,4] just touches and stays apart. Version 2 is readable, without
// writing, when oldestReader is 1; at version 1 an oldestReader of 5 changes nothing. One thousand
// cuts pass and 1001 do not. The explicit length 19 counts 11 bytes of object, the NUL and 7 bytes
// after it; without it the string would end at the NUL. 1e400 exceeds the range of a double.
INSTANTIATE_TEST_SUITE_P(
    Documents, CutsDocument,
    ::testing::Values(
        ReadingCase{"emptyObject", "{}", VideoEditStore::Reading::read(VideoEdit::original())},
        ReadingCase{"nullCuts", "{\"cuts\":null}", VideoEditStore::Reading::read(VideoEdit::original())},
        ReadingCase{"laterWithoutOldestReader", "{\"version\":2}", VideoEditStore::Reading::beyondThisVersion()},
        ReadingCase{"laterReadableByThisOne", "{\"version\":2,\"oldestReader\":1,\"cuts\":[[1,2]]}",
                    VideoEditStore::Reading::readOnly({Cuts{{1, 2}}, false})},
        ReadingCase{"laterWithBadOldestReader", "{\"version\":3,\"oldestReader\":\"1\"}",
                    VideoEditStore::Reading::beyondThisVersion()},
        ReadingCase{"currentWithLaterOldestReader", "{\"version\":1,\"oldestReader\":5}",
                    VideoEditStore::Reading::read(VideoEdit::original())},
        ReadingCase{"wholeFloatVersion", "{\"version\":1.0}", VideoEditStore::Reading::read(VideoEdit::original())},
        ReadingCase{"textVersion", "{\"version\":\"1\"}", unreadable},
        ReadingCase{"fractionVersion", "{\"version\":1.5}", unreadable},
        ReadingCase{"overlapsJoinedTouchingKept", "{\"cuts\":[[3,4],[1,2.5],[2,3]]}",
                    VideoEditStore::Reading::read({Cuts{{1, 3}, {3, 4}}, false})},
        ReadingCase{"soundRemoved", "{\"cuts\":[],\"removesSound\":true,\"other\":[1]}",
                    VideoEditStore::Reading::read({Cuts{}, true})},
        ReadingCase{"emptyCut", "{\"cuts\":[[2,2]]}", unreadable},
        ReadingCase{"negativeStart", "{\"cuts\":[[-1,3]]}", unreadable},
        ReadingCase{"threeNumbers", "{\"cuts\":[[1,2,3]]}", unreadable},
        ReadingCase{"textInCut", "{\"cuts\":[[\"a\",1]]}", unreadable},
        ReadingCase{"cutsNotArray", "{\"cuts\":{}}", unreadable},
        ReadingCase{"infiniteEnd", "{\"cuts\":[[1,1e400]]}", unreadable},
        ReadingCase{"soundNotBoolean", "{\"removesSound\":1}", unreadable},
        ReadingCase{"thousandCuts", thousandCuts(1000), VideoEditStore::Reading::read({manyCuts(1000), false})},
        ReadingCase{"tooManyCuts", thousandCuts(1001), unreadable}, ReadingCase{"notAnObject", "[]", unreadable},
        ReadingCase{"notJson", "{", unreadable},
        ReadingCase{"bytesAfterNul", std::string("{\"cuts\":[]}\0[[1,2]]", 19), unreadable},
        ReadingCase{"deepNesting", "{\"x\":" + std::string(100000, '['), unreadable}),
    VorellTest::CaseName());

// Four paths form two stems with two names each. No file at all gives noFile, and a single
// unreadable one makes the whole result unreadable even though the others are absent. Two files
// with different contents are reported by their names, also across stems; with equal contents they
// count as one edit.
TEST(VideoEditReadingTest, NamesDecidedTwoPerStem) {
  std::vector<std::filesystem::path> urls{"/c/v.vorell-video.json", "/c/v.orbek-video.json", "/c/w.vorell-video.json",
                                          "/c/w.orbek-video.json"};
  auto absent = SidecarFile::Reading::absent();
  // This text is exactly 16 bytes, the limit passed below, so the last expectation also shows that
  // a document of the limit's size is still accepted.
  auto one = SidecarFile::Reading::contents("{\"cuts\":[[1,2]]}");
  auto two = SidecarFile::Reading::contents("{\"cuts\":[[1,3]]}");

  EXPECT_EQ(VideoEditStore::readingOf(urls, {absent, absent, absent, absent}, 16), VideoEditStore::Reading::noFile());
  EXPECT_EQ(VideoEditStore::readingOf(urls, {absent, SidecarFile::Reading::unreadable(), absent, absent}, 16),
            unreadable);
  EXPECT_EQ(VideoEditStore::readingOf(urls, {one, absent, absent, two}, 16),
            VideoEditStore::Reading::differsUnderTwoNames("v.vorell-video.json", "w.orbek-video.json"));
  EXPECT_EQ(VideoEditStore::readingOf(urls, {absent, one, one, absent}, 16),
            VideoEditStore::Reading::read({Cuts{{1, 2}}, false}));
}

// The fuzzer's seeds and every input it once broke on are replayed with its property.
TEST(VideoEditReadingTest, EveryFixtureDecodesToSortedSeparateCutsOrNothing) {
  const QDir folder(QStringLiteral(VORELL_TEST_FIXTURES "/video-cuts"));
  const QStringList names = folder.entryList(QDir::Files, QDir::Name);
  // A missing or empty folder would leave the loop with nothing to check and let the test pass.
  ASSERT_GE(names.size(), 2);

  for (const QString& name : names) {
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The view carries the size, so NUL bytes inside a fixture reach the decoder.
    const auto edit =
        VideoEditStore::decode(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // The file name holds the expectation: the prefix bad- marks input that must give no edit, and
    // any other name must decode.
    ASSERT_EQ(edit.has_value(), !name.startsWith(QStringLiteral("bad-"))) << name.toStdString();
    // Starting at 0 makes a negative first start fail. Each cut may begin where the previous one
    // ended but not before: [1,3] then [3,4] passes, [1,3] then [2,4] fails. A NaN fails too,
    // since its comparisons are false.
    double end = 0;
    for (const auto& cut : edit ? edit->cuts : Cuts{}) {
      EXPECT_TRUE(cut.start >= end && cut.start < cut.end) << name.toStdString();
      end = cut.end;
    }
  }
}

}  // namespace
