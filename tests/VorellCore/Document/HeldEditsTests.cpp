#include "VorellCore/Document/HeldEdits.h"

#include "VorellCore/Document/EditorDocument.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Video/HeldCuts.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellCore/Document/EditorErrorPrinting.h"
#include "tests/VorellCore/Document/OpenedDocument.h"
#include "tests/VorellCore/Document/PictureFiles.h"
#include "tests/VorellCore/Video/TenSecondCuts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace Vorell;
using HeldCapture::Standing;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;
namespace fs = std::filesystem;

namespace {

// The held edits of a picture: a small PNG with its marks sidecar. Another copy crops it; this
// one adds a mark.
struct Picture {
  using Document = EditorDocument;
  using Edit = PictureEdit;
  static constexpr bool isVideo = false;
  static constexpr const char* mediaName = "a.png";

  static std::string mediaBytes() { return VorellTest::pngBytes(40, 30); }

  static SharedAnnotation mark() {
    static const SharedAnnotation made = Annotation(Annotation::Rectangle{{1, 2, 10, 8}}, AnnotationStyle::standard());
    return made;
  }
  static SharedAnnotation secondMark() {
    static const SharedAnnotation made = Annotation(Annotation::Rectangle{{20, 12, 6, 6}}, AnnotationStyle::standard());
    return made;
  }
  static Edit theirs() { return {{}, PictureRect{1, 1, 12, 12}}; }
  static Edit mine() { return {{mark()}, std::nullopt}; }
  static Edit both() { return {{mark()}, PictureRect{1, 1, 12, 12}}; }
  static Edit another() { return {{mark(), secondMark()}, std::nullopt}; }
  // A crop that shares nothing with theirs: together nothing would show.
  static Edit apart() { return {{}, PictureRect{20, 15, 20, 15}}; }

  // Another program writes the sidecar.
  static void writeElsewhere(const fs::path& media, const Edit& edit) {
    EXPECT_FALSE(AnnotationStorage::write(edit.annotations, edit.crop, media));
  }
  static AnnotationStorage::Reading onDisk(const fs::path& media) { return AnnotationStorage::reading(media); }

  // Opened and ready for edits; `beforeWrite` runs between the check before a write and the write.
  static std::shared_ptr<Document> open(const fs::path& media, std::function<void()> beforeWrite) {
    auto document = VorellTest::openedDocument(media);
    if (document) document->afterWriteCheck = std::move(beforeWrite);
    return document;
  }
  static void edit(Document& document, const Edit& edit) { document.apply(edit); }
};

// The held cuts of a video: any bytes stand for its ten seconds of tracks. Another copy cuts
// 4…5; this one cuts 0…2.
struct Video {
  using Document = HeldCuts;
  using Edit = VideoEdit;
  static constexpr bool isVideo = true;
  static constexpr const char* mediaName = "clip.mp4";

  static std::string mediaBytes() { return std::string(4096, '\x42'); }

  static Edit theirs() { return {{{4, 5}}, false}; }
  static Edit mine() { return {{{0, 2}}, false}; }
  static Edit both() { return {{{0, 2}, {4, 5}}, false}; }
  static Edit another() { return {{{0, 2}, {6, 7}}, false}; }
  // Keeps only 4…5, which theirs takes out: together nothing would play.
  static Edit apart() { return {{{0, 4}, {5, 10}}, false}; }

  static void writeElsewhere(const fs::path& media, const Edit& edit) {
    writeFile(VideoEditStore::sidecarURL(media), VideoEditStore::encode(edit).value());
  }
  static VideoEditStore::Reading onDisk(const fs::path& media) { return VideoEditStore::read(media); }

  static std::shared_ptr<Document> open(const fs::path& media, std::function<void()> beforeWrite) {
    HeldCuts::Hooks hooks;
    hooks.beforeWrite = std::move(beforeWrite);
    auto opened = VorellTest::TenSecondCuts::open(HeldCaptureFiles(media), std::move(hooks));
    if (const auto* error = std::get_if<EditorError>(&opened)) {
      ADD_FAILURE() << error->errorDescription(InterfaceLanguage::english);
      return nullptr;
    }
    auto cuts = std::get<std::shared_ptr<HeldCuts>>(opened);
    // A video takes cuts once its content is proven.
    bool proven = false;
    cuts->proveIfNeeded([&](std::optional<HeldCuts::Error> error) {
      EXPECT_FALSE(error) << HeldCuts::errorText(*error);
      proven = true;
    });
    EXPECT_TRUE(VorellTest::eventually([&] { return proven; }, 60000));
    return cuts;
  }
  static void edit(Document& cuts, const Edit& edit) { cuts.commit(edit); }
};

// What happens to the two copies before the review is asked for.
enum class Meanwhile {
  nothing,
  // Another edit is held after the inspection, so the inspection no longer fits.
  anotherEdit,
  // The media file is touched without its content changing: the review proves it again.
  newStamp,
};

enum class Refusal { none, inConflict, leavesNothing };

struct ReviewRow {
  const char* name;
  // Whether another copy writes between this copy's check and its write.
  bool diverged;
  // The other copy wrote both copies' edits (else its own), and this copy holds edits that
  // share nothing with the other's (else its own).
  bool diskHoldsBoth;
  bool heldApart;
  Meanwhile meanwhile;
  Refusal refusal;
  // Steps the review adds over what the disk holds.
  std::size_t steps;
};

const ReviewRow reviewRows[] = {
    {"union", true, false, false, Meanwhile::nothing, Refusal::none, 1},
    {"diskHoldsTheUnion", true, true, false, Meanwhile::nothing, Refusal::none, 0},
    {"newStampSameContent", true, false, false, Meanwhile::newStamp, Refusal::none, 1},
    {"staleInspection", true, false, false, Meanwhile::anotherEdit, Refusal::inConflict, 0},
    {"notInConflict", false, false, false, Meanwhile::nothing, Refusal::inConflict, 0},
    {"togetherNothingIsLeft", true, false, true, Meanwhile::nothing, Refusal::leavesNothing, 0},
};

template <typename Kind>
class HeldEditsReview : public ::testing::Test {
protected:
  const InterfaceLanguageOverride language{InterfaceLanguage::english};
};

using Kinds = ::testing::Types<Picture, Video>;
TYPED_TEST_SUITE(HeldEditsReview, Kinds);

// The same recovery review, row by row, for a picture's marks and a video's cuts: the review
// opens from what the disk holds with both copies' edits, writes nothing, and leads back to the
// disk; a stale inspection, a copy not in conflict and edits that together leave nothing are
// refused.
TYPED_TEST(HeldEditsReview, TheSameTableHoldsForPicturesAndVideos) {
  using Kind = TypeParam;
  using Document = typename Kind::Document;
  using Edit = typename Kind::Edit;
  for (const ReviewRow& row : reviewRows) {
    SCOPED_TRACE(row.name);
    TemporaryFolder folder;
    const auto media = fs::canonical(folder.path()) / Kind::mediaName;
    writeFile(media, Kind::mediaBytes());
    const Edit disk = row.diskHoldsBoth ? Kind::both() : Kind::theirs();
    const Edit held = row.heldApart ? Kind::apart() : Kind::mine();
    std::vector<EditorNotice> notices;
    auto pending = std::make_shared<bool>(row.diverged);
    auto document = Kind::open(media, [pending, media, disk] {
      if (*pending) Kind::writeElsewhere(media, disk);
      *pending = false;
    });
    ASSERT_TRUE(document);
    document->onNotice = [&](const EditorNotice& notice) { notices.push_back(notice); };
    Kind::edit(*document, held);
    const auto diskBefore = Kind::onDisk(media);

    const auto inspection = document->inspect();
    if (row.meanwhile == Meanwhile::anotherEdit) Kind::edit(*document, Kind::another());
    if (row.meanwhile == Meanwhile::newStamp) {
      fs::last_write_time(media, fs::last_write_time(media) + std::chrono::seconds(5));
    }
    std::optional<typename Document::Reviewed> reviewed;
    document->openRecoveryReview(inspection, [&](typename Document::Reviewed answer) { reviewed = std::move(answer); });
    ASSERT_TRUE(VorellTest::eventually([&] { return reviewed.has_value(); }, 60000));

    EXPECT_EQ(inspection.standing, row.diverged ? Standing::inConflict : Standing::asHeld);
    EXPECT_TRUE(Kind::onDisk(media) == diskBefore) << "a review writes nothing";
    if (row.refusal != Refusal::none) {
      ASSERT_TRUE(std::holds_alternative<EditorError>(*reviewed));
      const auto expected = row.refusal == Refusal::inConflict
                                ? EditorError::inConflict()
                                : EditorError::recoveryRefused(HidingRecoveryRefusal::leavesNothing, Kind::isVideo);
      EXPECT_EQ(std::get<EditorError>(*reviewed), expected);
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<Document>>(*reviewed))
        << std::get<EditorError>(*reviewed).errorDescription(InterfaceLanguage::english);
    const auto review = std::get<std::shared_ptr<Document>>(*reviewed);
    EXPECT_NE(review, document);
    EXPECT_EQ(review->currentEdit(), Kind::both());
    EXPECT_EQ(review->history().past.size(), row.steps);
    EXPECT_EQ(review->hasUnkeptChanges(), row.steps > 0);
    EXPECT_TRUE(review->isReviewingRecovery());
    EXPECT_TRUE(review->reviewStillFits(*document));
    EXPECT_TRUE(document->hasUnkeptChanges()) << "the copy under review still holds its own edits";

    // Leaving the review returns to what the disk holds, and nothing is left unkept.
    EXPECT_TRUE(review->returnToDisk());
    EXPECT_EQ(review->currentEdit(), disk);
    EXPECT_FALSE(review->isReviewingRecovery());
    EXPECT_FALSE(review->hasUnkeptChanges());
    EXPECT_TRUE(review->history().past.empty());
  }
}

}  // namespace
