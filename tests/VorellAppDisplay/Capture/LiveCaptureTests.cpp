/*
 * Takes pictures of a one-colour window on a real X display and counts its pixels to tell what got
 * in. The fixture shows the window and waits until it is exposed before reading the displays, as a
 * picture taken earlier could miss it. Two tests go through take(), which asks the live sources
 * for an area inside the window and waits for the callback; the third drags such an area with the
 * pointer and follows it to the file, the clipboard and another client.
 */
#include "tests/VorellAppDisplay/DisplayTestSupport.h"
#include "VorellApp/Capture/CaptureCoordinator.h"
#include "VorellApp/Capture/SelectionOverlay.h"
#include "tests/Support/Eventually.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Keys/HotkeyCenter.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellApp/OwnWindows/SettingMirrors.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "tests/Support/TemporaryFolder.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QThread>
#include <QWidget>

#include "VorellPlatform/Capture/CurrentDisplays.h"
#include "VorellCore/Defaults/Defaults.h"
#include <gtest/gtest.h>

#include <memory>
#include <variant>

using namespace Vorell;
using VorellTest::eventually;
using VorellTest::serveEvents;
using VorellTest::xdotool;

namespace {

// The tested areas lie wholly inside these 300 by 200 points: take() uses (20, 20) to (120, 100),
// the drag (30, 30) to (150, 120). So a picture with the window in it is one colour throughout.
class SolidWindow : public QWidget {
public:
  SolidWindow() {
    setObjectName(QStringLiteral("solidTestWindow"));
    setGeometry(200, 150, 300, 200);
  }

protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(220, 30, 40)); }
};

int pixelsOf(const QImage& picture, QRgb colour) {
  int count = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) count += (picture.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
  }
  return count;
}

class LiveCaptureTest : public ::testing::Test {
public:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "no X display";
    window.show();
    // A top-level widget has no window handle until its native window is made, so the counter can
    // be attached only after show().
    exposures = std::make_unique<VorellTest::Exposures>(window.windowHandle());
    ASSERT_TRUE(eventually([&] { return exposures->count() > 0; }));
    VorellTest::waitForServer();
    displays = VorellPlatform::currentDisplays();
    ASSERT_FALSE(displays.empty());
  }

  // Takes the picture through the live sources and waits for it on this thread.
  Screenshot::Result take(bool ownWindowsIn, std::set<std::uint32_t> ownWindows) {
    auto sources = CaptureCoordinator::Sources::live(hotkeys, settings);
    const QPoint inside = window.mapToGlobal(QPoint(20, 20));
    CaptureCoordinator::PictureRequest request{
        CaptureTarget::region(displays.front().id, QRectF(inside.x(), inside.y(), 100, 80)),
        displays,
        ownWindowsIn,
        {},
        std::move(ownWindows)};
    std::optional<Screenshot::Result> result;
    sources.takePicture(std::move(request), [&](Screenshot::Result taken) {
      answeredOn = QThread::currentThread();
      result = std::move(taken);
    });
    // ASSERT can't be used in a function that returns a value, so a timeout is noted here and
    // turned into a failure result, which the callers' holds_alternative checks reject.
    EXPECT_TRUE(eventually([&] { return result.has_value(); }));
    return result.value_or(CaptureFailure::system("no answer"));
  }

  VorellTest::TemporaryFolder folder;
  SettingsStore settings{std::make_shared<Vorell::Defaults>(folder.path(), "settings")};
  HotkeyCenter hotkeys;
  SolidWindow window;
  // Declared after the window, so it is destroyed before it.
  std::unique_ptr<VorellTest::Exposures> exposures;
  std::vector<Vorell::Display> displays;
  // Stays null when no answer came, so the thread comparison then fails.
  QThread* answeredOn = nullptr;
};

TEST_F(LiveCaptureTest, PictureComesBackOnTheMainThreadWithTheScreensPixels) {
  const auto result = take(true, {});

  EXPECT_EQ(answeredOn, QCoreApplication::instance()->thread());
  ASSERT_TRUE(std::holds_alternative<Screenshot>(result));
  const auto& picture = std::get<Screenshot>(result);
  const double scale = displays.front().scale;
  // The request is in points and the picture in pixels: at a scale of 1.5 the 100 by 80 area gives
  // 150 by 120.
  EXPECT_EQ(picture.image.size(), QSize(qRound(100 * scale), qRound(80 * scale)));
  EXPECT_EQ(pixelsOf(picture.image, qRgb(220, 30, 40)), picture.image.width() * picture.image.height());
}

TEST_F(LiveCaptureTest, OwnWindowsKeptOutAreNotInThePictureAndComeBack) {
  // Counted before the picture is taken, since the window may be drawn again while take() is still
  // waiting.
  const int shownBefore = exposures->count();
  const auto result = take(false, {static_cast<std::uint32_t>(window.winId())});

  ASSERT_TRUE(std::holds_alternative<Screenshot>(result));
  // The area lies inside the window, so a window left on the screen would fill it with this
  // colour.
  EXPECT_EQ(pixelsOf(std::get<Screenshot>(result).image, qRgb(220, 30, 40)), 0);
  // Back on the screen and drawn again, the window is in the next picture.
  ASSERT_TRUE(eventually([&] { return exposures->count() > shownBefore; })) << "the window never came back";
  VorellTest::waitForServer();
  const auto again = take(true, {});
  ASSERT_TRUE(std::holds_alternative<Screenshot>(again));
  const QImage& picture = std::get<Screenshot>(again).image;
  EXPECT_EQ(pixelsOf(picture, qRgb(220, 30, 40)), picture.width() * picture.height());
}

// The whole road on the real screen: the selection dragged with the pointer, the
// picture without the overlay in it, the file and the clipboard.
TEST_F(LiveCaptureTest, DraggedAreaBecomesAFileAndTheClipboardsPicture) {
  InterfaceLanguageOverride english(InterfaceLanguage::english);
  capturesOwnWindowsFlag.store(true);
  settings.setAfterCapture(AfterCapture::nothing);
  settings.setAutoCopyToClipboard(true);
  CaptureStore store(folder / "captures");
  auto coordinator = CaptureCoordinator::live(settings, store, hotkeys);
  std::vector<bool> busy;
  coordinator->onBusyChanged = [&](bool value) { busy.push_back(value); };
  const QPoint from = window.mapToGlobal(QPoint(30, 30));
  ASSERT_TRUE(xdotool({"mousemove", QString::number(from.x()), QString::number(from.y())}));
  VorellTest::settle();

  coordinator->captureImage(false);
  ASSERT_TRUE(eventually([&] { return coordinator->overlay() && coordinator->overlay()->isOpen(); }));
  VorellTest::settle();
  ASSERT_TRUE(xdotool({"mousedown", "1"}));
  ASSERT_TRUE(xdotool({"mousemove", QString::number(from.x() + 120), QString::number(from.y() + 90)}));
  // The move is given time to arrive, so that the release ends the drag 120 across and 90 down
  // from its start.
  VorellTest::settle();
  ASSERT_TRUE(xdotool({"mouseup", "1"}));
  const bool finished = eventually([&] { return busy.size() == 2; });
  // Put back before the asserts below, because a failing one leaves the test at once.
  capturesOwnWindowsFlag.store(false);

  ASSERT_TRUE(finished);
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(store.folder)) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  QImage written(QString::fromStdString(files[0].string()));
  const double scale = displays.front().scale;
  EXPECT_EQ(written.size(), QSize(qRound(120 * scale), qRound(90 * scale)));
  // An overlay left in the picture would show here, as dimming or an outline changes the colour.
  EXPECT_EQ(pixelsOf(written, qRgb(220, 30, 40)), written.width() * written.height());
  const QMimeData* held = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(qvariant_cast<QImage>(held->imageData()).convertToFormat(QImage::Format_RGB32),
            written.convertToFormat(QImage::Format_RGB32));
  EXPECT_EQ(NoticeCenter::shared().lastNoticeText(), QStringLiteral("Captured and copied to the clipboard"));

  // Another client reads the same picture as PNG; we answer it while it waits.
  QProcess reader;
  reader.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/png", "-o"});
  // A reader that could not start is also not running; it gives no output, and loading the picture
  // then fails.
  ASSERT_TRUE(eventually([&] { return reader.state() == QProcess::NotRunning; }));
  QImage read;
  ASSERT_TRUE(read.loadFromData(reader.readAllStandardOutput(), "png"));
  EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), written.convertToFormat(QImage::Format_RGB32));
}

}  // namespace
