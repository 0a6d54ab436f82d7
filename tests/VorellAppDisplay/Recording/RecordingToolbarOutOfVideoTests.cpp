/*
 * Records the whole screen while the recording toolbar stands on it, then looks for the toolbar in
 * the saved movie. The measure is the number of pixels in the toolbar's place that stray from the
 * backdrop's colour. It is taken first on the live screen, where it must be high, and then on the
 * movie's frames, where it must be zero. Starting and stopping the recorder are answered through
 * callbacks, so the test serves events until each answer has come before it goes on.
 */
#include "VorellApp/Recording/BarPanel.h"
#include "VorellApp/Recording/RecordingToolbar.h"
#include "VorellApp/Recording/ScreenRecorder.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellPlatform/Media/MovieProbe.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellAppDisplay/DisplayTestSupport.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <variant>

using namespace Vorell;

namespace {

constexpr QRgb toolbarBackdrop = 0xff3060c0;

// Video encoding can shift colours slightly, so each channel may be off by 24. For this backdrop
// that accepts red 24 to 72, green 72 to 120 and blue 168 to 216.
bool nearBackdrop(QRgb pixel) {
  return std::abs(qRed(pixel) - qRed(toolbarBackdrop)) <= 24 &&
         std::abs(qGreen(pixel) - qGreen(toolbarBackdrop)) <= 24 &&
         std::abs(qBlue(pixel) - qBlue(toolbarBackdrop)) <= 24;
}

// Pixels of the rectangle of the picture that are not the backdrop's colour.
int notBackdrop(const QImage& picture, const QRect& within) {
  int count = 0;
  // Clipped because QImage::pixel() needs coordinates inside the picture. A rectangle that misses
  // the picture gives an empty intersection and a count of 0.
  const QRect inside = within & picture.rect();
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) count += !nearBackdrop(picture.pixel(x, y));
  }
  return count;
}

// The root's pixels in a rectangle, as the screen shows them now.
QImage screenPixels(const QRect& rect) {
  auto* connection = VorellTest::applicationX11();
  const auto root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  // Asking for the root window's image gives the windows as they lie over one another, in root
  // coordinates.
  auto* reply = xcb_get_image_reply(
      connection,
      xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<std::int16_t>(rect.x()),
                    static_cast<std::int16_t>(rect.y()), static_cast<std::uint16_t>(rect.width()),
                    static_cast<std::uint16_t>(rect.height()), ~0u),
      nullptr);
  if (reply == nullptr) return {};
  // This QImage only points into the reply's memory, at four bytes a pixel. The copy on the next
  // line must come before the reply is freed, or the returned picture would refer to released
  // memory.
  QImage picture(xcb_get_image_data(reply), rect.width(), rect.height(), rect.width() * 4, QImage::Format_RGB32);
  picture = picture.copy();
  std::free(reply);
  return picture;
}

struct VideoCase {
  const char* name;
  // The video's size is the screen's divided by this.
  int divisor;
};

class ToolbarOutOfVideoTest : public ::testing::TestWithParam<VideoCase> {};

// One monitor, the whole of it recorded: the toolbar stands inside the area, over a window that
// paints itself, from before the take began. No frame holds the toolbar's pixels, whatever the
// video's size.
TEST_P(ToolbarOutOfVideoTest, NoFrameHoldsTheToolbarStandingInsideTheWholeScreen) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  const VideoCase& row = GetParam();
  const auto listing = ScreenRecorder::liveListing();
  ASSERT_TRUE(listing);
  ASSERT_EQ(listing->space.displays().size(), 1u) << "the test is about one monitor";
  const Vorell::Display display = listing->space.displays().front();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  VorellTest::Backdrop backdrop(toolbarBackdrop);
  backdrop.show();
  VorellTest::TemporaryFolder folder;
  SettingsStore settings(std::make_shared<Defaults>(folder.path(), "settings"));
  RecordingToolbar toolbar(settings, RecordingToolbar::Actions{});
  QWidget* panel = toolbar.panel();
  panel->show();
  // Centred across the screen and 200 pixels above its last row, so the toolbar lies within the
  // recorded region.
  panel->move(screen.center().x() - panel->width() / 2, screen.bottom() - 200);
  panel->raise();
  ASSERT_TRUE(VorellTest::waitUntil(
      [&] {
        // The point 10 pixels in from the top left corner must already show the backdrop, so the
        // recording does not begin over a screen still being drawn.
        return VorellTest::settle() && panel->windowHandle()->isExposed() && VorellTest::isFramed(backdrop) &&
               notBackdrop(screenPixels(QRect(screen.topLeft() + QPoint(10, 10), QSize(1, 1))), QRect(0, 0, 1, 1)) == 0;
      },
      20000));
  const QRect place(panel->mapToGlobal(QPoint(0, 0)), panel->size());
  const QImage shown = screenPixels(place);
  // Guards the final check: if the toolbar were not visible at all, finding none of it in the
  // movie would prove nothing.
  ASSERT_GT(notBackdrop(shown, shown.rect()), place.width() * place.height() / 2) << "the toolbar is on the screen";

  RecordingOptions options;
  options.displayID = display.id;
  options.region = QRectF(QPointF(0, 0), display.frame.size());
  // Whole number division: a 1920 by 1080 screen with divisor 2 gives a video of 960 by 540.
  options.outputSize = PixelSize{screen.width() / row.divisor, screen.height() / row.divisor};
  options.frameRate = 30;
  options.showsCursor = false;
  const auto url = folder.path() / "take.mp4";
  ScreenRecorder recorder(options, url);
  // The outer optional stays empty until the callback has come; the inner one is empty when the
  // recorder began without a failure.
  std::optional<std::optional<RecorderFailure>> began;
  recorder.start([&](std::optional<RecorderFailure> failure) { began = std::move(failure); });
  ASSERT_TRUE(VorellTest::waitUntil([&] { return began.has_value(); }, 20000));
  ASSERT_FALSE(*began) << (*began)->description(InterfaceLanguage::english);
  // While no position is reported it counts as 0, so the stop is not asked for until the screen
  // track has reached 1.0.
  ASSERT_TRUE(
      VorellTest::waitUntil([&] { return recorder.writtenUntil(MovieTrack::screen).value_or(0) >= 1.0; }, 60000));
  std::optional<ScreenRecorder::StopResult> result;
  recorder.stop([&](ScreenRecorder::StopResult stopped) { result = std::move(stopped); });
  ASSERT_TRUE(VorellTest::waitUntil([&] { return result.has_value(); }, 60000));

  ASSERT_TRUE(std::holds_alternative<ScreenRecorder::Saved>(*result));
  auto opened = VorellPlatform::MovieProbe::open(url);
  ASSERT_TRUE(std::holds_alternative<VorellPlatform::MovieProbe>(opened));
  auto& probe = std::get<VorellPlatform::MovieProbe>(opened);
  // The toolbar's place scaled to the video: a left edge at 760 is looked for at 380 in the half
  // size case.
  const QRect inVideo(place.x() / row.divisor, place.y() / row.divisor, place.width() / row.divisor,
                      place.height() / row.divisor);
  int frames = 0, worst = 0;
  probe.eachFrame([&](double, const QImage& picture) {
    ++frames;
    // Keeps the highest count of the frames read, so a single frame with the toolbar in it fails
    // the test.
    worst = std::max(worst, notBackdrop(picture, inVideo));
    return true;
  });
  // A still screen's picture is written again each second.
  EXPECT_GE(frames, 2);
  EXPECT_EQ(worst, 0) << "a frame holds pixels of the toolbar";
}

INSTANTIATE_TEST_SUITE_P(Sizes, ToolbarOutOfVideoTest,
                         ::testing::Values(VideoCase{"screenSize", 1}, VideoCase{"halfSize", 2}),
                         VorellTest::CaseName());

}  // namespace
