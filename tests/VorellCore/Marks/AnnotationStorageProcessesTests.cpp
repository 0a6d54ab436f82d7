#include "VorellCore/Marks/AnnotationStorageFiles.h"

#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellCore/Sidecars/SmallPicture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <sstream>
#include <thread>

using namespace Vorell;
using VorellTest::TemporaryFolder;
namespace fs = std::filesystem;

namespace {

// Holds every rename a moment, so that another program's commit would have time to slip
// between this commit's checks and its rename.
class SlowRename : public TransactionCalls {
public:
  int rename(const char* from, const char* to) const override {
    std::this_thread::sleep_for(std::chrono::microseconds(1500));
    return TransactionCalls::rename(from, to);
  }
};

// What one writer program saw: the marks it was told were written, and how many writes ended
// changed but unconfirmed.
struct Outcome {
  std::vector<QUuid> written;
  int unverified = 0;
  int failures = 0;
};

// Each round reads the marks, adds one of its own and writes them over what it read.
Outcome writeRounds(const fs::path& media, int rounds) {
  const SlowRename calls;
  Outcome outcome;
  for (int round = 0; round < rounds; ++round) {
    auto [reading, baseline] = AnnotationStorage::readingAndSnapshot(media);
    std::vector<SharedAnnotation> marks;
    if (const auto* read = std::get_if<AnnotationStorage::Read>(&reading)) marks = read->edit.annotations;
    const Annotation added(Annotation::Step{{double(round), 1}}, AnnotationStyle::standard());
    marks.push_back(added);
    auto failure = AnnotationStorage::write(marks, std::nullopt, media, nullptr, &baseline, std::nullopt, calls);
    if (!failure) {
      outcome.written.push_back(added.id());
    } else if (const auto* sidecar = std::get_if<SidecarFile::Failure>(&*failure);
               sidecar && std::holds_alternative<SidecarFile::UnverifiedChange>(*sidecar)) {
      ++outcome.unverified;
    } else if (!(sidecar && *sidecar == SidecarFile::Failure(SidecarFile::Refusal::conflict))) {
      ++outcome.failures;
    }
  }
  return outcome;
}

// Runs the rounds in a child program and reads back what it saw.
struct Child {
  pid_t pid = -1;
  int pipe = -1;
};

Child startWriter(const fs::path& media, int rounds) {
  int ends[2];
  if (::pipe(ends) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    const Outcome outcome = writeRounds(media, rounds);
    std::string report = std::to_string(outcome.unverified) + " " + std::to_string(outcome.failures) + "\n";
    for (const QUuid& id : outcome.written) report += id.toString(QUuid::WithoutBraces).toStdString() + "\n";
    const char* data = report.data();
    std::size_t left = report.size();
    while (left > 0) {
      const ssize_t count = ::write(ends[1], data, left);
      if (count <= 0) break;
      data += count;
      left -= static_cast<std::size_t>(count);
    }
    ::_exit(0);
  }
  ::close(ends[1]);
  return {pid, ends[0]};
}

Outcome finish(const Child& child) {
  std::string report;
  char buffer[4096];
  ssize_t count = 0;
  while ((count = ::read(child.pipe, buffer, sizeof buffer)) > 0)
    report.append(buffer, static_cast<std::size_t>(count));
  ::close(child.pipe);
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  Outcome outcome;
  std::istringstream lines(report);
  lines >> outcome.unverified >> outcome.failures;
  std::string id;
  while (lines >> id) outcome.written.push_back(QUuid::fromString(QString::fromStdString(id)));
  return outcome;
}

TEST(SidecarsOfTwoPrograms, NeitherOverwritesTheOthersWriteSilently) {
  TemporaryFolder folder;
  const fs::path media = folder / "shot.png";
  VorellTest::writeFile(media, VorellTest::pngBytes());
  constexpr int rounds = 80;

  const Child first = startWriter(media, rounds);
  const Child second = startWriter(media, rounds);
  ASSERT_GT(first.pid, 0);
  ASSERT_GT(second.pid, 0);
  const Outcome one = finish(first);
  const Outcome two = finish(second);

  std::set<QUuid> kept;
  for (const SharedAnnotation& mark : AnnotationStorage::annotations(media)) kept.insert(mark->id());
  int lost = 0;
  for (const auto* outcome : {&one, &two}) {
    for (const QUuid& id : outcome->written) lost += kept.count(id) == 0;
  }
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(one.unverified + two.unverified, 0);
  EXPECT_EQ(one.failures + two.failures, 0);
  EXPECT_EQ(kept.size(), one.written.size() + two.written.size());
  // Both programs got writes in: they took turns rather than one shutting the other out.
  EXPECT_GT(one.written.size(), 0u);
  EXPECT_GT(two.written.size(), 0u);
}

}  // namespace
