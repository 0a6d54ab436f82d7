/*
 * Checks pictures taken of the application's own windows inside a screen rectangle, their saving
 * to files and the report lines written when that fails. Frameless windows of one flat colour
 * stand at known places, so single pixels tell what was drawn and where. Rectangles are given in
 * desktop coordinates and pass through fromBottomLeft before they reach the code under test. The
 * last two tests need no window: they check how long a picture is waited for and which message
 * comes back.
 */
#include "VorellApp/Developer/OwnWindowPicture.h"
#include "VorellApp/Developer/ReportPicture.h"
#include "VorellCore/Developer/CheckReport.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include <condition_variable>
#include <memory>
#include <mutex>

using namespace Vorell;
using VorellTest::TemporaryFolder;

namespace {

// The caller owns the window, and it stays on the screen for as long as the pointer lives. Without
// a frame its colour begins exactly at the given rectangle.
std::unique_ptr<QWidget> plainWindow(QRgb colour, const QRect& where) {
  auto window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
  window->setAutoFillBackground(true);
  QPalette colours = window->palette();
  colours.setColor(QPalette::Window, QColor::fromRgb(colour));
  window->setPalette(colours);
  window->setGeometry(where);
  window->show();
  return window;
}

// The window's place in points from the primary screen's bottom-left corner.
QRectF fromBottomLeft(const QRect& desktop) {
  const QRect primary = QGuiApplication::primaryScreen()->geometry();
  // QRect::bottom() is the last row inside, one less than the lower edge, hence the + 1 and - 1.
  // On a primary screen of 1000 x 800 at the origin, QRect(90, 90, 300, 200) has bottom() 289, so
  // y is 799 + 1 - 289 - 1 = 510, which is 800 less the lower edge at 290.
  return QRectF(desktop.x() - primary.x(), primary.bottom() + 1 - desktop.bottom() - 1, desktop.width(),
                desktop.height());
}

// Without a window manager's stacking the order of overlapping windows is unknown here; the
// display tests see it.
TEST(OwnWindowPictureTest, ShowsOurWindowsWhereTheyStand) {
  // The picture below starts at (90, 90). In its own points the left window therefore covers 10 to
  // 109 both ways, and the right one covers 160 to 259 across and 60 to 159 down. The probes sit
  // on these edges and one point outside them.
  const QRect left(100, 100, 100, 100), right(250, 150, 100, 100);
  auto first = plainWindow(qRgb(255, 0, 255), left);
  auto second = plainWindow(qRgb(0, 200, 0), right);

  const auto taken = pictureOfScreenRect(fromBottomLeft(QRect(90, 90, 300, 200)), QGuiApplication::primaryScreen());

  // Stops the test on a failure value, for which std::get would throw.
  ASSERT_TRUE(std::holds_alternative<QImage>(taken));
  const QImage& picture = std::get<QImage>(taken);
  const double scale = QGuiApplication::primaryScreen()->devicePixelRatio();
  EXPECT_EQ(picture.size(), QSize(static_cast<int>(300 * scale), static_cast<int>(200 * scale)));
  // Takes points and reads pixels: on a screen of scale 2, at(109, 109) reads pixel (218, 218),
  // still inside the left window.
  const auto at = [&](int x, int y) { return picture.pixel(static_cast<int>(x * scale), static_cast<int>(y * scale)); };
  // Outside every window nothing is drawn; the desktop is no part of us.
  EXPECT_EQ(qAlpha(at(5, 5)), 0);
  // In the gap between the two windows, which runs from 110 to 159 across.
  EXPECT_EQ(qAlpha(at(130, 20)), 0);
  EXPECT_EQ(at(10, 10), qRgb(255, 0, 255));
  EXPECT_EQ(at(109, 109), qRgb(255, 0, 255));
  EXPECT_EQ(qAlpha(at(110, 110)), 0);
  EXPECT_EQ(at(160, 60), qRgb(0, 200, 0));
  EXPECT_EQ(at(259, 159), qRgb(0, 200, 0));
  EXPECT_EQ(qAlpha(at(159, 60)), 0);
}

TEST(OwnWindowPictureTest, RefusesAMissingScreenAndAWriteThatCannotBe) {
  auto window = plainWindow(qRgb(10, 20, 30), QRect(0, 0, 50, 50));
  TemporaryFolder folder;

  const auto noScreen = pictureOfScreenRect(QRectF(0, 0, 10, 10), nullptr);
  // The folder "gone" is not there, and the failed write must not create it.
  const auto noFolder =
      pictureOfScreenRectAsync(QGuiApplication::primaryScreen(), QRectF(0, 0, 10, 10), folder / "gone" / "p.png");
  const auto written =
      pictureOfScreenRectAsync(QGuiApplication::primaryScreen(), fromBottomLeft(QRect(0, 0, 50, 50)), folder / "p.png");

  ASSERT_TRUE(std::holds_alternative<OwnWindowPictureFailure>(noScreen));
  EXPECT_EQ(std::get<OwnWindowPictureFailure>(noScreen).kind, OwnWindowPictureFailure::Kind::displayNotFound);
  ASSERT_TRUE(std::holds_alternative<OwnWindowPictureFailure>(noFolder));
  EXPECT_EQ(std::get<OwnWindowPictureFailure>(noFolder).kind, OwnWindowPictureFailure::Kind::cannotWrite);
  EXPECT_FALSE(std::filesystem::exists(folder / "gone"));
  // A picture that was written comes back as monostate, the variant's empty alternative, rather
  // than as the picture itself.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(written));
  // Pixel (25, 25) lies inside the 50-point window at a scale of 1 or more.
  EXPECT_EQ(QImage(QString::fromStdString((folder / "p.png").string())).pixel(25, 25), qRgb(10, 20, 30));
}

TEST(ReportPictureTest, LaterPictureOfANameStaysAndFailuresAreLines) {
  TemporaryFolder folder;
  const QRect where(0, 0, 40, 30);
  CheckReport report(folder / "report.txt");

  {
    // The red window is gone before the blue one opens in the same place, so the unknown stacking
    // order cannot decide which colour is taken.
    auto first = plainWindow(qRgb(200, 0, 0), where);
    saveAPicture(fromBottomLeft(where), QGuiApplication::primaryScreen(), "shot", folder.path(), report);
  }
  auto second = plainWindow(qRgb(0, 0, 200), where);
  saveAPicture(fromBottomLeft(where), QGuiApplication::primaryScreen(), "shot", folder.path(), report);
  saveAPicture(fromBottomLeft(where), nullptr, "lost", folder.path(), report);
  saveAPicture(fromBottomLeft(where), QGuiApplication::primaryScreen(), "deep", folder / "gone", report);

  EXPECT_EQ(QImage(QString::fromStdString((folder / "shot.png").string())).pixel(20, 15), qRgb(0, 0, 200));
  // Also shows that the two saved pictures add no line to the report. The text for "lost" is that
  // of a default-made failure, so the defaults of OwnWindowPictureFailure have to describe a
  // missing screen.
  EXPECT_EQ(VorellTest::readFile(folder / "report.txt"), "no picture lost: " + OwnWindowPictureFailure{}.description() +
                                                             "\nno picture deep: No such file or directory\n");
}

TEST(ReportPictureTest, APictureLateBeyondTheLimitIsReportedAsNeverCome) {
  std::mutex lock;
  std::condition_variable changed;
  bool released = false, finished = false;

  // The work blocks until it is released below, and the limit is zero, so the call has to return
  // while the work is still running.
  const auto message = finishPictureWithin(
      [&]() -> std::optional<std::string> {
        std::unique_lock held(lock);
        changed.wait(held, [&] { return released; });
        finished = true;
        // Notifies while the lock is held, so the test cannot wake, return and destroy the
        // condition variable before this call is done.
        changed.notify_all();
        return std::nullopt;
      },
      std::chrono::milliseconds(0));
  {
    std::unique_lock held(lock);
    released = true;
    changed.notify_all();
    // The work uses this test's locals by reference, so the test must not end before it has
    // finished. Waiting gives up the lock, which the work needs to go on.
    changed.wait(held, [&] { return finished; });
  }

  // The wording is fixed: it names 15 s although the limit passed here was 0 ms.
  EXPECT_EQ(message, "the system had not given it after 15 s");
}

TEST(ReportPictureTest, WorkDoneInTimeGivesItsOwnMessage) {
  EXPECT_EQ(finishPictureWithin([] { return std::optional<std::string>("disk full"); }, std::chrono::hours(1)),
            "disk full");
  // An empty result means that the picture succeeded, and it is passed on as it is.
  EXPECT_EQ(finishPictureWithin([] { return std::optional<std::string>(); }, std::chrono::hours(1)), std::nullopt);
}

}  // namespace
