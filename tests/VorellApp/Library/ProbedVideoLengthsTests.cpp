/*
 * Records real clips and checks that their length is read back, first through the label of a
 * CaptureTile and then by asking ProbedVideoLengths directly. Neither answer has to be there when
 * the call returns, so both tests poll for it with eventually.
 */
#include "VorellApp/Library/ProbedVideoLengths.h"

#include "VorellApp/Library/CaptureTile.h"
#include "VorellCore/Library/Thumbnails.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/RecordedClip.h"
#include "tests/Support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

using namespace Vorell;

namespace {

QImage greyFrame(int) {
  QImage frame(64, 64, QImage::Format_RGB32);
  frame.fill(Qt::gray);
  return frame;
}

TEST(ProbedVideoLengths, ATileShowsTheLengthItsVideoRecords) {
  VorellTest::TemporaryFolder folder;
  const auto video = folder / "take.mp4";
  ASSERT_TRUE(VorellTest::recordClip(video, 2, QSize(64, 64), greyFrame));
  // The producer finds no picture for any video, so the length cannot come by way of a thumbnail.
  // The tile is declared after the service it points to and so is destroyed before it.
  Thumbnails service([](const std::filesystem::path&, double, double) { return std::nullopt; }, {});
  CaptureTile tile;
  tile.setThumbnails(&service);

  tile.configure(CaptureItem{video, std::chrono::system_clock::now(), CaptureItem::Kind::video}, false, {}, {});

  EXPECT_TRUE(VorellTest::eventually([&] { return tile.lengthText() == QStringLiteral("0:02"); }))
      << tile.lengthText().value_or(QStringLiteral("no length")).toStdString();
}

TEST(ProbedVideoLengths, AnswersOnTheMainThreadWithNothingForWhatIsNoVideo) {
  VorellTest::TemporaryFolder folder;
  const auto video = folder / "take.mp4";
  ASSERT_TRUE(VorellTest::recordClip(video, 1, QSize(64, 64), greyFrame, std::nullopt));
  VorellTest::writeFile(folder / "empty.mp4", "");
  VorellTest::writeFile(folder / "notes.mp4", "not a movie at all");
  struct Row {
    std::filesystem::path path;
    std::optional<double> seconds;
  };
  const Row cases[] = {
      {video, 1},
      {folder / "empty.mp4", std::nullopt},
      {folder / "notes.mp4", std::nullopt},
      {folder / "missing.mp4", std::nullopt},
      {folder.path(), std::nullopt},
      // Asked again, the remembered answer.
      {video, 1},
  };
  // One object serves all the rows, because the last row asks again for the path of the first.
  ProbedVideoLengths lengths;

  for (const Row& row : cases) {
    // The callback writes to these locals by reference, so each row waits for its answer before it
    // goes on to the next.
    bool answered = false, onMainThread = false;
    std::optional<double> seconds;
    lengths.loadLength(row.path, [&](std::optional<double> found) {
      answered = true;
      onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
      seconds = found;
    });

    ASSERT_TRUE(VorellTest::eventually([&] { return answered; })) << row.path;
    EXPECT_TRUE(onMainThread);
    ASSERT_EQ(seconds.has_value(), row.seconds.has_value()) << row.path;
    // The check above has made sure that both sides have a value or neither does. A clip of 1
    // second passes from 0.96 to 1.04.
    if (seconds) EXPECT_NEAR(*seconds, *row.seconds, 0.04) << row.path;
  }
}

}  // namespace
