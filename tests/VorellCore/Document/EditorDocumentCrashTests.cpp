/*
 * Checks that killing the program during a sidecar write leaves either the old edit or the new one
 * on disk, never a broken mixture. A child process adds marks one at a time and reports the number
 * of each edit before writing it; the parent kills it after a random delay and reads the sidecar.
 * All rounds use the same picture, so each child goes on from the marks the one before it left
 * behind.
 */
#include "VorellCore/Document/EditorDocument.h"
#include "tests/Support/KilledChild.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellCore/Document/PictureFiles.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>

using namespace Vorell;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;
namespace fs = std::filesystem;

namespace {

// The child's work: open the picture, then keep adding one mark, telling the parent the
// number of marks of each edit before it is applied. Never returns.
[[noreturn]] void applyEditsUntilKilled(const fs::path& media, int report) {
  auto opened = EditorDocument::open(HeldCaptureFiles(media));
  // The exit codes 3 and 5 tell a failed opening from an edit that was not kept; the parent prints
  // the code when a child ends by itself.
  if (!std::holds_alternative<std::shared_ptr<EditorDocument>>(opened)) ::_exit(3);
  auto document = std::get<std::shared_ptr<EditorDocument>>(opened);
  document->onNotice = [](const EditorNotice&) {};
  for (;;) {
    auto marks = document->history().current.annotations;
    // The remainder keeps x between 0 and 29, so a mark 5 wide stays inside the picture of 40 by
    // 30 however many there are.
    marks.push_back(Annotation(Annotation::Rectangle{{static_cast<double>(marks.size() % 30), 1, 5, 5}},
                               AnnotationStyle::standard()));
    // The report must come before the write. Told afterwards, a kill in between would leave more
    // marks on disk than the parent knows of.
    VorellTest::tellParent(report, std::to_string(marks.size()));
    document->apply(PictureEdit{marks, std::nullopt});
    if (document->holdsUnkept()) ::_exit(5);
  }
}

TEST(EditorDocumentCrash, TheSidecarIsAlwaysTheEditBeforeOrAfterAKilledWrite) {
  TemporaryFolder folder;
  const auto media = fs::canonical(folder.path()) / "a.png";
  writeFile(media, VorellTest::pngBytes(40, 30));
  // The fixed seed repeats the sequence of delays, though where a kill lands still depends on how
  // fast the child runs.
  std::mt19937 random(20261216);
  std::uniform_int_distribution<int> delayMicroseconds(0, 15'000);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  int kills = 0;

  for (; kills < 300 && std::chrono::steady_clock::now() < deadline; ++kills) {
    VorellTest::KilledChild child([&](int report) { applyEditsUntilKilled(media, report); });
    ASSERT_TRUE(child.started());
    ::usleep(static_cast<useconds_t>(delayMicroseconds(random)));
    const int status = child.kill();
    // Zero stands for a child killed before it reported anything, so there is no edit to compare
    // with.
    const auto started = static_cast<std::size_t>(std::max(0LL, child.lastNumber()));
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself with " << WEXITSTATUS(status);

    const auto reading = AnnotationStorage::reading(media);

    if (started == 0) {
      continue;
    }
    const auto* read = std::get_if<AnnotationStorage::Read>(&reading);
    // No sidecar is acceptable just while the very first mark is being written. From the second
    // on, an earlier edit must be there.
    const bool nothingYet = std::holds_alternative<AnnotationStorage::NoFile>(reading) && started == 1;
    if (nothingYet) continue;
    ASSERT_TRUE(read) << "after kill " << kills << " the sidecar does not read as a whole edit (reading "
                      << reading.index() << ", edit " << started << " was being written)";
    const auto marks = read->edit.annotations.size();
    // If 5 was reported, the disk may hold 5 marks, the write having finished, or 4, the edit
    // before it.
    EXPECT_TRUE(marks == started || marks + 1 == started)
        << "after kill " << kills << ": " << marks << " marks on disk while the edit with " << started
        << " was being written";
  }

  // A slow machine may reach the deadline early; with too few rounds the test would prove little,
  // so it fails.
  EXPECT_GE(kills, 100);
}

}  // namespace
