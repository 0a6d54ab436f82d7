/*
 * Checks the content digest of a media file and the conditions under which no digest is given. A
 * proof is made from a path and a source state read beforehand, and the file must still match that
 * state when the reading is done. Several readers may share the chunks of one file, so the tests
 * compare digests across reader counts and change the file in the middle of a run through the
 * afterChunk hook. Real files in a temporary folder are used throughout, since size, modification
 * time and identity on disk all play a part.
 */
#include "VorellCore/Document/CaptureContentProof.h"
#include "tests/Support/TemporaryFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Vorell;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;
namespace fs = std::filesystem;

namespace {

// Reads the state right before making the proof, so a proof fails here just when something happens
// during the reading itself. No sidecars are asked for, which is why the cap can be 0.
std::optional<CaptureContentProof> proofOf(const fs::path& media, CaptureContentProof::Options options = {}) {
  return CaptureContentProof::make(media, CaptureSourceState::read(media, {}, 0), options);
}

struct VectorCase {
  const char* name;
  std::string bytes;
  int readers;
  const char* digest;
};

class ContentProofVector : public ::testing::TestWithParam<VectorCase> {};

// The fixed digests pin the result itself. Comparing one reader with six alone would miss a change
// that altered both in the same way.
TEST_P(ContentProofVector, GivesTheSameDigestWithAnyNumberOfReaders) {
  TemporaryFolder folder;
  writeFile(folder / "a.png", GetParam().bytes);
  CaptureContentProof::Options options;
  options.readers = GetParam().readers;

  const auto proof = proofOf(folder / "a.png", options);

  ASSERT_TRUE(proof);
  EXPECT_EQ(proof->hex(), GetParam().digest);
}

// Each constant serves two rows, one reader and six. The last two belong to files of 4,194,304 and
// 4,194,305 zero bytes, so a single extra byte takes the input from one chunk to two.
constexpr const char* emptyDigest = "c9150b901328eac20b380b5520e45ffdc104e76d113e645578c75ecd4a86793f";
constexpr const char* abcDigest = "64419526c18f0faa950afc5687af478119f9e437b833a24271a8d03cdd506ad1";
constexpr const char* oneChunkDigest = "4f16d834bbc894827dc7662f45cf84064e6516c616355a52d835970d459cf3f0";
constexpr const char* twoChunksDigest = "aeac13ab6a1a15955ce9d0618d29ec16b3a2647887d6ad8ae214c7ac6d753ab6";

INSTANTIATE_TEST_SUITE_P(
    Vectors, ContentProofVector,
    ::testing::Values(VectorCase{"emptyOneReader", "", 1, emptyDigest},
                      VectorCase{"emptySixReaders", "", 6, emptyDigest},
                      VectorCase{"abcOneReader", "abc", 1, abcDigest}, VectorCase{"abcSixReaders", "abc", 6, abcDigest},
                      VectorCase{"oneChunkOneReader", std::string(4'194'304, '\0'), 1, oneChunkDigest},
                      VectorCase{"oneChunkSixReaders", std::string(4'194'304, '\0'), 6, oneChunkDigest},
                      VectorCase{"twoChunksOneReader", std::string(4'194'305, '\0'), 1, twoChunksDigest},
                      VectorCase{"twoChunksSixReaders", std::string(4'194'305, '\0'), 6, twoChunksDigest}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(CaptureContentProof, ManyChunksDigestAlikeWithOneOrSixReaders) {
  TemporaryFolder folder;
  std::string bytes(CaptureContentProof::chunkSize * 7 + 11, '\0');
  // Setting a byte at every 4093rd place keeps the chunks from being all zero, so that chunks
  // combined in the wrong order have a chance to show up in the digest.
  for (std::size_t index = 0; index < bytes.size(); index += 4093) bytes[index] = static_cast<char>(index % 251);
  writeFile(folder / "a.png", bytes);

  const auto alone = proofOf(folder / "a.png", {.readers = 1});
  const auto six = proofOf(folder / "a.png", {.readers = 6});
  // Flips one bit in the sixth of eight chunks, away from both ends of the file, and leaves the
  // size as it was.
  bytes[CaptureContentProof::chunkSize * 5 + 3] ^= 1;
  writeFile(folder / "a.png", bytes);
  const auto changed = proofOf(folder / "a.png", {.readers = 6});

  ASSERT_TRUE(alone && six && changed);
  EXPECT_EQ(*alone, *six);
  EXPECT_NE(*alone, *changed);
}

struct ReaderCountCase {
  const char* name;
  std::int64_t chunks;
  int processors;
  int expected;
};

class ContentProofReaders : public ::testing::TestWithParam<ReaderCountCase> {};

// The count is the processors less two, held between 1 and 6 and then to the number of chunks.
// Five processors give 3, eight give 6 and 64 still give 6; two chunks need just 2 readers. An
// empty file has 0 chunks but still gets one reader.
TEST_P(ContentProofReaders, LeaveTwoProcessorsFreeAndNeverExceedSixOrTheChunks) {
  EXPECT_EQ(CaptureContentProof::readerCount(GetParam().chunks, GetParam().processors), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, ContentProofReaders,
    ::testing::Values(ReaderCountCase{"oneProcessor", 100, 1, 1}, ReaderCountCase{"twoProcessors", 100, 2, 1},
                      ReaderCountCase{"fiveProcessors", 100, 5, 3}, ReaderCountCase{"eightProcessors", 100, 8, 6},
                      ReaderCountCase{"manyProcessors", 100, 64, 6}, ReaderCountCase{"fewerChunks", 2, 64, 2},
                      ReaderCountCase{"emptyFile", 0, 64, 1}),
    [](const auto& row) { return std::string(row.param.name); });

struct ChangeCase {
  const char* name;
  int readers;
  std::function<void(const fs::path&)> change;
};

class ContentProofChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ContentProofChange, AFileChangedBetweenChunksGivesNoProof) {
  TemporaryFolder folder;
  // Three chunks leave something to read after the hook's first call, so the change lands in the
  // middle of the work.
  writeFile(folder / "a.png", std::string(CaptureContentProof::chunkSize * 3, 'x'));
  const auto media = folder / "a.png";
  CaptureContentProof::Options options;
  options.readers = GetParam().readers;
  bool changed = false;
  options.afterChunk = [&](std::int64_t) {
    if (changed) return;
    changed = true;
    GetParam().change(media);
  };

  const auto proof = proofOf(media, options);

  // Without this check the test would also pass if the hook had never run and the proof had failed
  // for another reason.
  EXPECT_TRUE(changed);
  EXPECT_FALSE(proof.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ContentProofChange,
    ::testing::Values(ChangeCase{"truncatedOneReader", 1,
                                 [](const fs::path& p) { fs::resize_file(p, CaptureContentProof::chunkSize); }},
                      ChangeCase{"truncatedThreeReaders", 3,
                                 [](const fs::path& p) { fs::resize_file(p, CaptureContentProof::chunkSize); }},
                      ChangeCase{"touched", 1,
                                 [](const fs::path& p) {
                                   // Leaves the access time alone and sets the modification time
                                   // to one second and one nanosecond after 1970. Neither content
                                   // nor size changes, so the time alone must void the proof.
                                   const struct timespec times[2] = {{0, UTIME_OMIT}, {1, 1}};
                                   ::utimensat(AT_FDCWD, p.c_str(), times, 0);
                                 }},
                      ChangeCase{"replaced", 1,
                                 [](const fs::path& p) {
                                   // The rename puts another file under the same path, while a
                                   // descriptor opened earlier would still read the old one to its
                                   // end. The path's identity therefore has to be checked as well.
                                   writeFile(p.parent_path() / "new", "other");
                                   fs::rename(p.parent_path() / "new", p);
                                 }}),
    [](const auto& row) { return std::string(row.param.name); });

// The state of the good file is handed in for the folder and the pipe too, so what they are, or
// that they do not match it, has to refuse them. Opening a pipe for plain reading would wait for a
// writer, so a hang here is a failure as well.
TEST(CaptureContentProof, NothingButAnUnchangedRegularFileIsProved) {
  TemporaryFolder folder;
  writeFile(folder / "a.png", "abc");
  const auto state = CaptureSourceState::read(folder / "a.png", {}, 0);
  fs::create_directory(folder / "d.png");
  ::mkfifo((folder / "p.png").c_str(), 0600);
  std::stop_source stop;
  stop.request_stop();

  EXPECT_FALSE(CaptureContentProof::make(folder / "a.png", std::nullopt));
  EXPECT_FALSE(CaptureContentProof::make(folder / "d.png", state));
  EXPECT_FALSE(CaptureContentProof::make(folder / "p.png", state));
  EXPECT_FALSE(CaptureContentProof::make(folder / "a.png", state, {.stop = stop.get_token()}));
  // "abd" is as long as "abc", so the size cannot give the change away; the state taken earlier no
  // longer fits the file.
  writeFile(folder / "a.png", "abd");
  EXPECT_FALSE(CaptureContentProof::make(folder / "a.png", state));
}

}  // namespace
