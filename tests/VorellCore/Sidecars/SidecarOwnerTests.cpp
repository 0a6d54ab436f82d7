/*
 * Checks when a remembered media file still counts as the same one, and when a capture may claim a
 * set of sidecar names. The first table builds an Owner from the state left by `before`, lets
 * `change` alter the path, then asks verify(). The second builds an Ownership for a picture in a
 * fresh folder and hands verify() a list of names. In both, an empty optional means the check
 * passed.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Sidecars/SidecarOwner.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Vorell;
using SidecarFile::Owner;
using SidecarFile::Ownership;
using SidecarFile::Refusal;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;
namespace fs = std::filesystem;

namespace {

constexpr auto picture = CaptureItem::Kind::image;

struct OwnerCase {
  const char* name;
  std::function<void(const fs::path&)> before;
  bool withIdentity;
  std::function<void(const fs::path&)> change;
  std::optional<Refusal> expected;
};

class OwnerVerify : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(OwnerVerify, PassesOnlyForTheSameMediaFile) {
  TemporaryFolder folder;
  const fs::path media = folder / "shot.png";
  GetParam().before(media);
  // The Owner must be built between the two steps: verify() takes no arguments, so what it
  // compares with is fixed here. Absence counts as a state too: absent then and now passes,
  // appeared since is a conflict.
  const Owner owner(media, GetParam().withIdentity ? FileIdentity::of(media) : std::nullopt, picture);
  GetParam().change(media);

  EXPECT_EQ(owner.verify(), GetParam().expected);
}

void make(const fs::path& media) {
  writeFile(media, "picture");
}
void nothing(const fs::path&) {}
// Renames a second file over the path, so the path stays the same while the file behind it is
// another one.
void replace(const fs::path& media) {
  const fs::path other = media.parent_path() / "other.png";
  writeFile(other, "another picture");
  fs::rename(other, media);
}

// Running `make` again as the change rewrites the same path and still passes, while a file renamed
// over it is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, OwnerVerify,
    ::testing::Values(OwnerCase{"unchanged", make, false, nothing, std::nullopt},
                      OwnerCase{"unchangedWithIdentity", make, true, nothing, std::nullopt},
                      OwnerCase{"contentsRewrittenInPlace", make, true, make, std::nullopt},
                      OwnerCase{"replaced", make, false, replace, Refusal::conflict},
                      OwnerCase{"removed", make, false, [](const fs::path& m) { fs::remove(m); }, Refusal::conflict},
                      OwnerCase{"stillAbsent", nothing, false, nothing, std::nullopt},
                      OwnerCase{"appeared", nothing, false, make, Refusal::conflict},
                      OwnerCase{"folderIsNoMediaFile", [](const fs::path& m) { fs::create_directory(m); }, false,
                                nothing, Refusal::conflict}),
    VorellTest::CaseName());

struct OwnershipCase {
  const char* name;
  std::function<void(const TemporaryFolder&)> arrange;
  CaptureItem::Kind ownerKind;
  std::function<std::vector<fs::path>(const fs::path&)> urls;
  bool refused;
};

class OwnershipVerify : public ::testing::TestWithParam<OwnershipCase> {};

TEST_P(OwnershipVerify, RefusesNamesThatAreNotThisCapturesAlone) {
  TemporaryFolder folder;
  const fs::path media = folder / "shot.png";
  writeFile(media, "picture");
  GetParam().arrange(folder);
  // Only the owner's kind comes from the row. The capture's kind stays picture, so a video owner
  // is a mismatch even with the right path and names.
  const Ownership ownership{Owner(media, std::nullopt, GetParam().ownerKind), media, picture};

  const auto failure = ownership.verify(GetParam().urls(media));

  EXPECT_EQ(failure.has_value(), GetParam().refused);
  if (failure) {
    EXPECT_EQ(*failure, (std::variant<Refusal, CaptureSidecars::ScanFailure>(Refusal::conflict)));
  }
}

std::vector<fs::path> ownNames(const fs::path& media) {
  return CaptureSidecars::sidecarURLs(media, picture);
}

// In the last row shot.jpg and shot.png share the stem "shot", so both would use one sidecar, and
// verify() must refuse.
INSTANTIATE_TEST_SUITE_P(
    Cases, OwnershipVerify,
    ::testing::Values(OwnershipCase{"aloneWithItsOwnNames", [](const TemporaryFolder&) {}, picture, ownNames, false},
                      OwnershipCase{"ownerOfAnotherKind", [](const TemporaryFolder&) {}, CaptureItem::Kind::video,
                                    ownNames, true},
                      OwnershipCase{"namesOfAnotherPicture", [](const TemporaryFolder&) {}, picture,
                                    [](const fs::path& m) { return ownNames(m.parent_path() / "other.png"); }, true},
                      OwnershipCase{"anotherPictureSharesTheNames",
                                    [](const TemporaryFolder& f) { writeFile(f / "shot.jpg", "another picture"); },
                                    picture, ownNames, true}),
    VorellTest::CaseName());

}  // namespace
