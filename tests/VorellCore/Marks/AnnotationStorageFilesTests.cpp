/*
 * Checks that a picture's marks and crop are kept in a JSON sidecar beside it, and that a write
 * which cannot be done leaves the old sidecar as it was. Tests work in a fresh temporary folder:
 * they prepare files, call write or a Reader, then compare the reading, the bytes and often the
 * folder's whole listing, which would show a leftover staged file. A snapshot taken with a reading
 * can be handed to a later write, which then refuses if the sidecar has changed in between. A
 * write returns no value on success and a failure otherwise.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Marks/AnnotationStorageFiles.h"
#include "tests/Support/TemporaryFolder.h"

#include <QUuid>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

using namespace Vorell;
using namespace Vorell::AnnotationStorage;
using VorellTest::readFile;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;
namespace fs = std::filesystem;

namespace {

// Arrow i runs from (i, 1) to (i + 5, 9) and its id starts with i + 1, so ids within a list
// differ. A shorter list is the beginning of a longer one, and the count alone tells two lists
// apart.
std::vector<SharedAnnotation> arrows(std::size_t count) {
  std::vector<SharedAnnotation> marks;
  for (std::size_t i = 0; i < count; ++i) {
    const double x = static_cast<double>(i);
    // The same ids on every call, so that lists made apart compare equal.
    const QUuid id(static_cast<uint>(i + 1), 0, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 0);
    marks.push_back(Annotation(id, Annotation::Arrow{{x, 1}, {x + 5, 9}}, AnnotationStyle::standard()));
  }
  return marks;
}

// A picture in a fresh folder, with its current and earlier sidecar names.
struct Picture {
  // The folder must stay the first member: the paths below are built from it, and members are
  // initialised in the order of their declaration.
  TemporaryFolder folder;
  fs::path media = folder / "shot.png";
  fs::path current = folder / "shot.vorell.json";
  fs::path earlier = folder / "shot.orbek.json";
  Picture() { writeFile(media, "picture"); }

  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted before tests compare them with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The expected bytes come from the library's own encoder, so a match shows that write stored that
// document, not what its JSON looks like. The result is dereferenced unchecked: pass only marks
// that can be encoded.
std::string documentBytes(const std::vector<SharedAnnotation>& marks, std::optional<PictureRect> crop = std::nullopt) {
  return *File::forWriting(PictureEdit{marks, crop}, nullptr).encoded();
}

const std::string hiddenEntry = R"({"future":{"x":1},"hides":false})";

TEST(MarksStorage, WrittenMarksAndCropReadBack) {
  Picture picture;
  const auto marks = arrows(3);
  const PictureRect crop{10, 20, 300, 200};

  ASSERT_EQ(write(marks, crop, picture.media), std::nullopt);

  EXPECT_EQ(reading(picture.media), Reading(Read{PictureEdit{marks, crop}}));
  EXPECT_EQ(readFile(picture.current), documentBytes(marks, crop));
  EXPECT_EQ(picture.entries(), (std::vector<std::string>{"shot.png", "shot.vorell.json"}));
}

TEST(MarksStorage, WriteAfterAnotherWriterIsRefusedAndTheirFileStays) {
  Picture picture;
  ASSERT_EQ(write(arrows(1), std::nullopt, picture.media), std::nullopt);
  const auto baseline = readingAndSnapshot(picture.media).second;
  const std::string theirs = documentBytes(arrows(2));
  writeFile(picture.current, theirs);

  // The baseline still describes the sidecar with one arrow, while the file now holds two, so the
  // write must stop with a conflict.
  EXPECT_EQ(write(arrows(5), std::nullopt, picture.media, nullptr, &baseline),
            std::optional<WriteFailure>(SidecarFile::Failure(SidecarFile::Refusal::conflict)));

  EXPECT_EQ(readFile(picture.current), theirs);
  EXPECT_EQ(picture.entries(), (std::vector<std::string>{"shot.png", "shot.vorell.json"}));
}

TEST(MarksStorage, EarlierNameIsReadThenReplacedByTheCurrentName) {
  Picture picture;
  const auto old = arrows(2);
  writeFile(picture.earlier, documentBytes(old));

  EXPECT_EQ(reading(picture.media), Reading(Read{PictureEdit{old, std::nullopt}}));
  EXPECT_EQ(existingSidecarURL(picture.media), picture.earlier);
  const auto baseline = readingAndSnapshot(picture.media).second;

  const auto now = arrows(4);
  // The baseline was taken from the file under the earlier name and still counts as unchanged,
  // although the write goes to the current name. The earlier file must be gone afterwards, or the
  // picture would have two sidecars.
  ASSERT_EQ(write(now, std::nullopt, picture.media, nullptr, &baseline), std::nullopt);

  EXPECT_EQ(picture.entries(), (std::vector<std::string>{"shot.png", "shot.vorell.json"}));
  EXPECT_EQ(reading(picture.media), Reading(Read{PictureEdit{now, std::nullopt}}));
  EXPECT_EQ(existingSidecarURL(picture.media), picture.current);
}

// What a write over an existing sidecar does.
struct OverCase {
  const char* name;
  // The sidecar's bytes before the write; empty means that there is no sidecar.
  std::string existing;
  std::size_t marks;
  std::optional<WriteFailure> expected;
  // The sidecar afterwards; empty when there is none.
  std::function<std::string()> after;
};

class MarksWriteOver : public ::testing::TestWithParam<OverCase> {};

TEST_P(MarksWriteOver, RefusesOrWritesAsTheOldDocumentAllows) {
  Picture picture;
  if (!GetParam().existing.empty()) writeFile(picture.current, GetParam().existing);

  EXPECT_EQ(write(arrows(GetParam().marks), std::nullopt, picture.media), GetParam().expected);

  const std::string expected = GetParam().after();
  EXPECT_EQ(fs::exists(picture.current), !expected.empty());
  if (!expected.empty()) {
    EXPECT_EQ(readFile(picture.current), expected);
  }
}

// With no marks and no crop the sidecar goes away, unless it holds an entry this code does not
// know, which must survive byte for byte. A version 2 document is refused even though it names 1
// as its oldest reader. The last two rows sit on either side of the limit: mostMarks is written,
// one more is refused and leaves no file.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarksWriteOver,
    ::testing::Values(
        OverCase{"noMarksRemovesKnownMarks", documentBytes(arrows(2)), 0, std::nullopt, [] { return std::string(); }},
        OverCase{"noMarksKeepsAnUnknownEntry", R"({"annotations":[)" + hiddenEntry + R"(],"version":1})", 0,
                 std::nullopt, [] { return R"({"annotations":[)" + hiddenEntry + R"(],"version":1})"; }},
        OverCase{"laterVersionIsNotWrittenOver", R"({"annotations":[],"oldestReader":1,"version":2})", 1,
                 WriteFailure(Refusal::unreadable),
                 [] { return std::string(R"({"annotations":[],"oldestReader":1,"version":2})"); }},
        OverCase{"damagedSidecarIsNotWrittenOver", "{not json", 1, WriteFailure(Refusal::unreadable),
                 [] { return std::string("{not json"); }},
        OverCase{"tooManyMarks", "", PictureEdit::mostMarks + 1, WriteFailure(Refusal::tooMany),
                 [] { return std::string(); }},
        OverCase{"mostMarksFit", "", PictureEdit::mostMarks, std::nullopt,
                 [] { return documentBytes(arrows(PictureEdit::mostMarks)); }}),
    VorellTest::CaseName());

TEST(MarksStorage, RemovalLeavesNoFileUnderAnyName) {
  Picture picture;
  writeFile(picture.earlier, documentBytes(arrows(1)));
  ASSERT_EQ(write({}, std::nullopt, picture.media), std::nullopt);
  EXPECT_EQ(reading(picture.media), Reading(NoFile{}));
  EXPECT_EQ(picture.entries(), std::vector<std::string>{"shot.png"});
}

TEST(MarksStorage, MediaReplacedSinceTheOwnerWasMadeIsAConflict) {
  Picture picture;
  // The owner has to take the picture's identity before the file is replaced. The path stays the
  // same afterwards, so only the identity can reveal the change.
  const SidecarFile::Owner owner(picture.media, FileIdentity::of(picture.media), CaptureItem::Kind::image);
  fs::remove(picture.media);
  writeFile(picture.media, "another picture");

  EXPECT_EQ(write(arrows(1), std::nullopt, picture.media, nullptr, nullptr, owner),
            std::optional<WriteFailure>(SidecarFile::Failure(SidecarFile::Refusal::conflict)));
  EXPECT_FALSE(fs::exists(picture.current));
}

// Fails creating the staged file, as a full or read-only folder would.
class NoRoom : public TransactionCalls {
public:
  // Behaves like the POSIX call on a full disk: −1 with the reason in errno, which the test
  // expects back as PosixError. The other calls keep the behaviour of the base class.
  long write(int, const void*, std::size_t) const override {
    errno = ENOSPC;
    return -1;
  }
};

TEST(MarksStorage, FailedStagingKeepsTheOldSidecarAndLeavesNothingBehind) {
  Picture picture;
  const std::string old = documentBytes(arrows(2));
  writeFile(picture.current, old);
  const NoRoom calls;

  EXPECT_EQ(write(arrows(3), std::nullopt, picture.media, nullptr, nullptr, std::nullopt, calls),
            std::optional<WriteFailure>(SidecarFile::Failure(SidecarFile::PosixError{ENOSPC})));

  EXPECT_EQ(readFile(picture.current), old);
  EXPECT_EQ(picture.entries(), (std::vector<std::string>{"shot.png", "shot.vorell.json"}));
}

// The decode count shows when the reader parses. Two readings of the same bytes cost one decode,
// and a write through the reader adds none, since it already knows what it wrote. Bytes put there
// from outside raise the count to 2.
TEST(MarksReader, UnchangedBytesAndWrittenBytesAreNotDecodedAgain) {
  Picture picture;
  writeFile(picture.current, documentBytes(arrows(2)));
  Reader reader;

  EXPECT_EQ(reader.reading(picture.media), Reading(Read{PictureEdit{arrows(2), std::nullopt}}));
  EXPECT_EQ(reader.reading(picture.media), Reading(Read{PictureEdit{arrows(2), std::nullopt}}));
  EXPECT_EQ(reader.decodeCount(), 1u);

  const auto baseline = reader.readingAndSnapshot(picture.media).second;
  ASSERT_EQ(reader.writeEntry(arrows(3), std::nullopt, picture.media, &baseline), std::nullopt);
  EXPECT_EQ(reader.reading(picture.media), Reading(Read{PictureEdit{arrows(3), std::nullopt}}));
  EXPECT_EQ(reader.decodeCount(), 1u);

  writeFile(picture.current, documentBytes(arrows(4)));
  EXPECT_EQ(reader.reading(picture.media), Reading(Read{PictureEdit{arrows(4), std::nullopt}}));
  EXPECT_EQ(reader.decodeCount(), 2u);
}

TEST(MarksStorage, LaterVersionIsToldApart) {
  Picture picture;
  EXPECT_FALSE(isFromLaterVersion(picture.media));
  writeFile(picture.current, R"({"annotations":[],"version":2})");
  EXPECT_TRUE(isFromLaterVersion(picture.media));
  // The annotations are not a list here, yet the version alone decides: 3 is later, while the same
  // damage under version 1 is not.
  writeFile(picture.current, R"({"annotations":7,"version":3})");
  EXPECT_TRUE(isFromLaterVersion(picture.media));
  writeFile(picture.current, R"({"annotations":7,"version":1})");
  EXPECT_FALSE(isFromLaterVersion(picture.media));
}

TEST(MarksStorage, TwoThreadsWritingOneSidecarLeaveOneWholeDocument) {
  Picture picture;
  const auto first = arrows(300);
  const auto second = arrows(700);
  std::atomic<int> unexpected{0};
  std::mutex seenLock;
  std::string seen;
  auto writer = [&](const std::vector<SharedAnnotation>& marks) {
    for (int round = 0; round < 10; ++round) {
      auto failure = write(marks, std::nullopt, picture.media);
      // A conflict is a fair result, as the other thread may replace the sidecar during this
      // write. Other failures are counted, with their kind and errno kept for the message.
      if (failure && *failure != WriteFailure(SidecarFile::Failure(SidecarFile::Refusal::conflict))) {
        ++unexpected;
        std::lock_guard lock(seenLock);
        seen += " failure " + std::to_string(failure->index());
        if (const auto* file = std::get_if<SidecarFile::Failure>(&*failure)) {
          seen += "." + std::to_string(file->index());
          if (const auto* posix = std::get_if<SidecarFile::PosixError>(file))
            seen += " errno " + std::to_string(posix->code);
        }
      }
    }
  };
  // Opening the picture meanwhile reads one of the two documents, or none yet: never damage.
  std::atomic<int> writing{2};
  std::atomic<int> badReadings{0};
  auto opener = [&] {
    while (writing.load() > 0) {
      const Reading now = reading(picture.media);
      if (!std::holds_alternative<Read>(now) && !std::holds_alternative<NoFile>(now)) ++badReadings;
    }
  };
  auto writerThenDone = [&](const std::vector<SharedAnnotation>& marks) {
    writer(marks);
    // The opener loops until this count reaches 0, so it must drop once per writer after its last
    // round, or joining the reader would hang.
    --writing;
  };
  std::thread reader(opener);
  std::thread one(writerThenDone, std::cref(first));
  std::thread two(writerThenDone, std::cref(second));
  one.join();
  two.join();
  reader.join();

  EXPECT_EQ(unexpected.load(), 0) << seen;
  EXPECT_EQ(badReadings.load(), 0);
  const Reading last = reading(picture.media);
  EXPECT_TRUE(last == Reading(Read{PictureEdit{first, std::nullopt}}) ||
              last == Reading(Read{PictureEdit{second, std::nullopt}}));
  EXPECT_EQ(picture.entries(), (std::vector<std::string>{"shot.png", "shot.vorell.json"}));
}

}  // namespace

namespace {

// The byte 0xff cannot occur in UTF-8, so this name has no text form. The write must report a scan
// failure, two variants deep, and not create a sidecar under the raw name.
TEST(MarksStorage, APictureWhoseNameIsNotTextKeepsNoMarks) {
  TemporaryFolder folder;
  const fs::path media = folder / "shot\xff.png";
  writeFile(media, "picture");

  const auto failure = write(arrows(1), std::nullopt, media);

  ASSERT_TRUE(failure);
  const auto* sidecar = std::get_if<SidecarFile::Failure>(&*failure);
  ASSERT_TRUE(sidecar);
  EXPECT_TRUE(std::holds_alternative<CaptureSidecars::ScanFailure>(*sidecar));
  EXPECT_FALSE(fs::exists(folder / "shot\xff.vorell.json"));
}

}  // namespace
