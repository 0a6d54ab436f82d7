/*
 * Pins how a media file name becomes sidecar names, byte for byte. A name is cut to its stored
 * stem, further candidate stems are found where a looser cut gives another result, and each stem
 * is then joined with the suffixes of the media kind. Other tables cover the path and Unicode
 * helpers. The last tests cover a cache of candidate answers that is shared between calls, so they
 * empty it before they count entries.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Sidecars/FileUrlRules.h"
#include "VorellCore/Sidecars/SidecarStem.h"
#include "VorellCore/Sidecars/UnicodeForms.h"
#include "VorellCore/Video/VideoEditStore.h"

#include <gtest/gtest.h>

using namespace Vorell;
using Kind = CaptureItem::Kind;

namespace {

const std::string eAcuteComposed = "\xC3\xA9";     // é
const std::string eAcuteDecomposed = "e\xCC\x81";  // e + combining acute

struct StemCase {
  const char* name;
  std::string fileName;
  std::string stem;
};

class StemRule : public ::testing::TestWithParam<StemCase> {};

TEST_P(StemRule, CutsOnlyAValidLastExtension) {
  const auto& row = GetParam();

  EXPECT_EQ(SidecarStem::stem(row.fileName), row.stem);
  // Stem and tail must join up to the whole name again: "photo.png" has a stem of 5 bytes, so the
  // tail is ".png". Where nothing is cut, substr starts at the end and gives an empty tail, which
  // is valid for the empty name as well.
  EXPECT_EQ(SidecarStem::tail(row.fileName), row.fileName.substr(row.stem.size()));
}

// The cut is at the last dot, so "a..b" gives "a.". The name stays whole when the extension is
// empty or holds a blank, '#', '%' or a non-ASCII byte, and also when nothing but dots would be
// left, as in ".png" and "..png".
INSTANTIATE_TEST_SUITE_P(
    Names, StemRule,
    ::testing::Values(StemCase{"plain", "photo.png", "photo"}, StemCase{"twoDots", "a.b.png", "a.b"},
                      StemCase{"timestamp", "2025-03-07 09.05.02.png", "2025-03-07 09.05.02"},
                      StemCase{"archive", "archive.tar.gz", "archive.tar"}, StemCase{"leadingDot", ".png", ".png"},
                      StemCase{"hidden", ".hidden", ".hidden"}, StemCase{"trailingDot", "x.", "x."},
                      StemCase{"name", "name.", "name."}, StemCase{"dotDotExtension", "..png", "..png"},
                      StemCase{"doubleDotInside", "a..b", "a."},
                      StemCase{"blankInExtension", "notes.tar gz", "notes.tar gz"},
                      StemCase{"nonAsciiExtension", "shot.p\xC3\xB1g", "shot.p\xC3\xB1g"},
                      StemCase{"hashInExtension", "x.a#b", "x.a#b"}, StemCase{"percentInExtension", "x.a%b", "x.a%b"},
                      StemCase{"punctuationExtension", "x.!$&'()*+,-:=@_~", "x"},
                      StemCase{"highByteExtension", "x.\xFF", "x.\xFF"}, StemCase{"noDot", "README", "README"},
                      StemCase{"empty", "", ""}),
    VorellTest::CaseName());

struct CandidateCase {
  const char* name;
  std::string fileName;
  std::vector<std::string> candidates;
};

class CandidateStems : public ::testing::TestWithParam<CandidateCase> {};

TEST_P(CandidateStems, AreTheFurtherStemsInOrderWithoutTheStoredStem) {
  const auto& row = GetParam();

  auto found = SidecarStem::candidateStems(row.fileName, true);

  EXPECT_EQ(found, row.candidates);
}

// A candidate appears only where the looser cut differs from the stored stem. "notes.tar gz" is
// stored whole, so "notes" is a further stem; "photo.png" is already stored as "photo", so nothing
// is added. A name that is not UTF-8 gives an empty list here.
INSTANTIATE_TEST_SUITE_P(
    Names, CandidateStems,
    ::testing::Values(
        CandidateCase{"plainHasNone", "photo.png", {}},
        CandidateCase{"timestampHasNone", "2025-03-07 09.05.02.png", {}},
        CandidateCase{"blankExtensionCutsShorter", "notes.tar gz", {"notes"}},
        CandidateCase{"nonAsciiExtensionCutsShorter", "shot.p\xC3\xB1g", {"shot"}},
        CandidateCase{"hashExtension", "x.a#b", {"x"}}, CandidateCase{"percentExtension", "50%.a b", {"50%"}},
        CandidateCase{"composedNameWithValidExtension", "caf" + eAcuteComposed + ".png", {}},
        CandidateCase{"decomposedNameWithValidExtension", "caf" + eAcuteDecomposed + ".png", {}},
        // The composed probe names the same stem; the name's own bytes are kept, once.
        CandidateCase{"decomposedStemKeepsItsBytes", "caf" + eAcuteDecomposed + ".a b", {"caf" + eAcuteDecomposed}},
        CandidateCase{"leadingDotNoCandidate", ".a b", {}}, CandidateCase{"onlyDotBeforeNoCandidate", "..a b", {}},
        CandidateCase{"notUtf8HasNone", "shot.\xFF", {}}),
    VorellTest::CaseName());

TEST(SidecarStemTest, NormalFormsAskedOrNotGiveTheSameCandidatesForPlainNames) {
  EXPECT_EQ(SidecarStem::candidateStems("shot.p\xC3\xB1g", false), (std::vector<std::string>{"shot"}));
  // The trailing slash is ignored, so the last component is photo.png, which has no further stem.
  EXPECT_TRUE(SidecarStem::candidateStemsOfURL("/a/b/photo.png/", true).empty());
}

struct NamesCase {
  const char* name;
  std::string media;
  Kind kind;
  std::vector<std::string> names;
};

class CandidateSidecarNames : public ::testing::TestWithParam<NamesCase> {};

TEST_P(CandidateSidecarNames, ComeInPairsPerStemCurrentWordFirst) {
  const auto& row = GetParam();

  auto urls = SidecarStem::candidateSidecarURLs(row.media, SidecarStem::suffixes(row.kind));

  std::vector<std::string> names;
  // Compares native strings because path equality works by element and would treat repeated
  // separators as equal.
  for (const auto& url : urls) names.push_back(url.native());
  EXPECT_EQ(names, row.names);
}

// The stored stem comes before the candidate stem, and within each stem the vorell name comes
// before the orbek name. Two stems therefore give four names, as for the picture whose extension
// is not ASCII.
INSTANTIATE_TEST_SUITE_P(
    Media, CandidateSidecarNames,
    ::testing::Values(
        NamesCase{"picture",
                  "/c/2025-03-07 09.05.02.png",
                  Kind::image,
                  {"/c/2025-03-07 09.05.02.vorell.json", "/c/2025-03-07 09.05.02.orbek.json"}},
        NamesCase{"video",
                  "/c/2025-03-07 09.05.02.mp4",
                  Kind::video,
                  {"/c/2025-03-07 09.05.02.vorell-video.json", "/c/2025-03-07 09.05.02.orbek-video.json"}},
        NamesCase{"pictureWithCandidateStem",
                  "/c/shot.p\xC3\xB1g",
                  Kind::image,
                  {"/c/shot.p\xC3\xB1g.vorell.json", "/c/shot.p\xC3\xB1g.orbek.json", "/c/shot.vorell.json",
                   "/c/shot.orbek.json"}},
        NamesCase{"trailingSlashIgnored", "/c/a.png//", Kind::image, {"/c/a.vorell.json", "/c/a.orbek.json"}},
        // Bytes that are not UTF-8 stay as they are, so two such names never meet in one sidecar.
        NamesCase{"bytesKept", "/c/a\xFF.png", Kind::image, {"/c/a\xFF.vorell.json", "/c/a\xFF.orbek.json"}},
        NamesCase{"relative", "a.png", Kind::image, {"a.vorell.json", "a.orbek.json"}}),
    VorellTest::CaseName());

// The extension is not ASCII, so the stored stem is the whole name and "shot" is the further one.
// Two stems with two words each make four names; the first is the current name, which leaves three
// earlier ones.
TEST(SidecarStemTest, VideoNamesArePairsAfterTheCurrentName) {
  std::filesystem::path video = "/c/shot.m\xC3\xB6v";

  EXPECT_EQ(VideoEditStore::sidecarURL(video).native(), "/c/shot.m\xC3\xB6v.vorell-video.json");
  auto earlier = VideoEditStore::earlierSidecarURLs(video);
  // Stops the test here on a wrong size, since the lines below index into the list.
  ASSERT_EQ(earlier.size(), 3U);
  EXPECT_EQ(earlier[0].native(), "/c/shot.m\xC3\xB6v.orbek-video.json");
  EXPECT_EQ(earlier[1].native(), "/c/shot.vorell-video.json");
  EXPECT_EQ(earlier[2].native(), "/c/shot.orbek-video.json");
}

struct ComponentCase {
  const char* name;
  std::string path;
  std::string component;
};

class LastComponent : public ::testing::TestWithParam<ComponentCase> {};

TEST_P(LastComponent, SkipsTrailingSlashes) {
  EXPECT_EQ(lastPathComponentBytes(GetParam().path), GetParam().component);
}

// A path made of slashes alone has no last component, so the root gives an empty string just as an
// empty path does.
INSTANTIATE_TEST_SUITE_P(Paths, LastComponent,
                         ::testing::Values(ComponentCase{"file", "/a/b.png", "b.png"},
                                           ComponentCase{"trailing", "/a/b//", "b"}, ComponentCase{"root", "/", ""},
                                           ComponentCase{"empty", "", ""}, ComponentCase{"bare", "b", "b"},
                                           ComponentCase{"rootFile", "/b", "b"}),
                         VorellTest::CaseName());

struct UrlCase {
  const char* name;
  std::string path;
  std::string without;
};

class UrlExtensionDeletion : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlExtensionDeletion, CutsAnyLastExtensionAndReadsThePathBack) {
  EXPECT_EQ(FileUrlRules::pathWithoutExtension(GetParam().path), GetParam().without);
}

// This cut is wider than SidecarStem::stem: "a.b c" loses its extension here although a blank
// keeps the stem whole there. Leading-dot, trailing-dot and "..png" names stay whole under both
// rules.
INSTANTIATE_TEST_SUITE_P(Paths, UrlExtensionDeletion,
                         ::testing::Values(UrlCase{"plain", "/s/a.png", "/s/a"}, UrlCase{"blank", "/s/a.b c", "/s/a"},
                                           UrlCase{"percent", "/s/a%.b", "/s/a%"},
                                           UrlCase{"leadingDot", "/s/.png", "/s/.png"},
                                           UrlCase{"trailingDot", "/s/a.", "/s/a."},
                                           UrlCase{"dotDot", "/s/..png", "/s/..png"},
                                           UrlCase{"trailingSlash", "/s/a.png/", "/s/a"},
                                           UrlCase{"nonAscii", "/s/\xC3\xA9.\xC3\xA9", "/s/\xC3\xA9"}),
                         VorellTest::CaseName());

TEST(UnicodeFormsTest, ComparesCanonicalFormsAndCountsCharacters) {
  EXPECT_EQ(UnicodeForms::composed(eAcuteDecomposed), eAcuteComposed);
  EXPECT_EQ(UnicodeForms::decomposed(eAcuteComposed), eAcuteDecomposed);
  // Bytes that are not UTF-8 have no composed form, which is told apart from an empty string by
  // nullopt.
  EXPECT_EQ(UnicodeForms::composed("\xFF"), std::nullopt);
  EXPECT_TRUE(UnicodeForms::canonicallyEqual(eAcuteComposed, eAcuteDecomposed));
  EXPECT_FALSE(UnicodeForms::canonicallyEqual("e", eAcuteDecomposed));
  // The text is 5 bytes and 4 code points but 3 characters, because the combining accent belongs
  // to its e. The first 2 characters therefore take 1 + 3 = 4 bytes, and a cut by code points
  // would split the accent off.
  EXPECT_EQ(UnicodeForms::characterCount("a" + eAcuteDecomposed + "b"), 3U);
  EXPECT_EQ(UnicodeForms::prefixLength("a" + eAcuteDecomposed + "b", 2), 4U);
  // The stray byte becomes U+FFFD, three bytes in UTF-8, while the valid "a" before it is kept.
  EXPECT_EQ(UnicodeForms::repairedUtf8("a\xFF"), "a\xEF\xBF\xBD");
  EXPECT_FALSE(UnicodeForms::isValidUtf8("\xC3"));
}

TEST(CandidateCacheTest, AnswersInOrderAndCachesNamesThatAreNotUtf8AsNothing) {
  // The cache outlives a single test, so entries from earlier ones would spoil the count below.
  SidecarStem::emptyCandidateCache();
  std::vector<SidecarStem::ListedName> names{{"shot.p\xC3\xB1g"}, {"a\xFF.b c"}, {"photo.png"}};

  auto answers = SidecarStem::cachedCandidateStems(names);

  ASSERT_EQ(answers.size(), 3U);
  EXPECT_EQ(answers[0], (std::vector<std::string>{"shot"}));
  // nullopt says the name is not UTF-8, while the empty list below says the name is valid but has
  // no further stem. Callers must not treat the two alike.
  EXPECT_EQ(answers[1], std::nullopt);
  EXPECT_EQ(answers[2], std::vector<std::string>{});
  // The nullopt answer is an entry of its own. Asking again gives the same answers and leaves the
  // count at 3.
  EXPECT_TRUE(SidecarStem::candidateCacheHolds(names[1]));
  EXPECT_EQ(SidecarStem::cachedCandidateStems(names), answers);
  EXPECT_EQ(SidecarStem::candidateCacheCount(), 3U);
}

// Fills the cache with distinct names up to exactly its limit, which must not empty it yet. One
// more name drops all the old entries at once and is then stored itself, so the count goes from
// the limit to 1 and not to the limit again.
TEST(CandidateCacheTest, EmptiesWholeWhenItWouldGrowPastItsLimit) {
  SidecarStem::emptyCandidateCache();
  std::vector<SidecarStem::ListedName> many;
  many.reserve(SidecarStem::candidateCacheLimit);
  for (std::size_t index = 0; index < SidecarStem::candidateCacheLimit; ++index) {
    many.push_back({"n" + std::to_string(index) + ".png"});
  }
  SidecarStem::cachedCandidateStems(many);
  ASSERT_EQ(SidecarStem::candidateCacheCount(), SidecarStem::candidateCacheLimit);

  SidecarStem::cachedCandidateStems({{"one more.png"}});

  EXPECT_EQ(SidecarStem::candidateCacheCount(), 1U);
  EXPECT_TRUE(SidecarStem::candidateCacheHolds({"one more.png"}));
  EXPECT_FALSE(SidecarStem::candidateCacheHolds(many.front()));
}

}  // namespace
