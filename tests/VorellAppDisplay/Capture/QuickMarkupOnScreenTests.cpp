/*
 * Plays a user against the real application on an X display. Each test writes settings into the
 * run's own folder, shows plain coloured windows, starts the program and then drives it with faked
 * pointer and key events. Progress is read back from outside the program: from screen pixels, the
 * log, the captures folder, the mark storage and the clipboard. Nearly every step waits for the
 * visible sign of the one before, because input sent too early would reach the wrong window.
 */
#include "VorellApp/Capture/OverlayKeys.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Marks/AnnotationStorageFiles.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "tests/Support/ApplicationRun.h"
#include "tests/Support/X11TestUser.h"
#include "tests/VorellAppDisplay/DisplayTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

using namespace Vorell;
using VorellTest::ApplicationRun;
using VorellTest::X11TestClient;
namespace Pointer = VorellTest::X11TestPointer;

namespace {

// A generous limit for a broken run, not a measure of speed.
constexpr int patienceMilliseconds = 20000;

bool waitUntil(const std::function<bool()>& condition) {
  return VorellTest::waitUntil(condition, patienceMilliseconds);
}

// Both window colours carry an opaque alpha byte, but screen pixels are compared without one. The
// tests therefore mask them with 0xffffff, which turns 0xff5a8cbe into 0x5a8cbe.
constexpr QRgb backdropColor = 0xff5a8cbe;
constexpr QRgb subjectColor = 0xffe6dcc8;
// The outline around the sheet's picture.
constexpr std::uint32_t outlineColor = 0xffd100;
constexpr xcb_keycode_t returnKey = 36;

// A window of one plain colour. The backdrop covers the screen so the dimming shows; the
// subject lies under the pointer, which the overlay leaves undimmed.
class PlainWindow : public QWidget {
public:
  PlainWindow(const QString& name, QRgb color, const QRect& geometry) : QWidget(nullptr, Qt::FramelessWindowHint) {
    setObjectName(name);
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, QColor::fromRgb(color));
    setPalette(colors);
    setGeometry(geometry);
  }
};

void drag(X11TestClient& user, QPoint from, QPoint to) {
  Pointer::moveTo(user, from.x(), from.y());
  Pointer::press(user);
  constexpr int steps = 10;
  for (int step = 1; step <= steps; ++step) {
    // Multiplying before dividing keeps the integer steps even: from x 300 to 700 the first stop
    // is 340, and the tenth lands exactly on the end. Dividing first would give zero until the
    // last step.
    Pointer::moveTo(user, from.x() + (to.x() - from.x()) * step / steps, from.y() + (to.y() - from.y()) * step / steps);
  }
  Pointer::release(user);
}

class QuickMarkupOnScreenTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running.
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  }

  bool pixelIs(QPoint at, std::uint32_t color) {
    const auto pixel = Pointer::screenPixel(user_, at.x(), at.y());
    // A pixel that could not be read counts as not having the colour.
    return pixel && *pixel == color;
  }

  X11TestClient user_;
};

// The road as a user takes it: the mark-up shortcut, a drag, an arrow drawn on the sheet and
// Return; the clipboard then holds the picture with the arrow, and the sidecar the arrow.
TEST_F(QuickMarkupOnScreenTest, AnArrowDrawnOnTheSheetReachesTheClipboardAndTheSidecar) {
  ApplicationRun run;
  const std::filesystem::path captures = run.folder() / "pictures" / "captures";
  // The program is started later on this same settings folder, so everything it should find there
  // is set before the start.
  SettingsStore settings(std::make_shared<Vorell::Defaults>(run.settingsFolder(), "app.vorell.Vorell"));
  settings.setCapturesFolder(captures);
  settings.setAfterCapture(AfterCapture::nothing);
  settings.setAutoCopyToClipboard(true);
  settings.setLogsDetails(true);
  PlainWindow backdrop(QStringLiteral("markupBackdropTestWindow"), backdropColor,
                       QGuiApplication::primaryScreen()->geometry());
  backdrop.show();
  PlainWindow subject(QStringLiteral("markupSubjectTestWindow"), subjectColor, QRect(250, 200, 600, 450));
  subject.show();
  // A point on the backdrop, well away from the subject window, so its colour tells whether the
  // screen is dimmed.
  const QPoint probe(QGuiApplication::primaryScreen()->geometry().right() - 60, 60);
  ASSERT_TRUE(waitUntil([&] {
    return pixelIs(probe, backdropColor & 0xffffffu) && pixelIs(QPoint(260, 210), subjectColor & 0xffffffu);
  }));
  QProcess application;
  ASSERT_TRUE(run.start(application, run.environment()));
  // The shortcut is typed only after the program reports its registrations; pressed earlier,
  // nothing would be listening for it.
  ASSERT_TRUE(waitUntil([&] { return run.logSays("shortcuts: 6 of 6 registered"); })) << run.log();

  // Lies wholly inside the subject window, which spans x 250 to 849 and y 200 to 649, so the
  // captured picture should be one plain colour.
  const QRect area(300, 250, 400, 300);
  Pointer::moveTo(user_, area.left(), area.top());
  VorellTest::typeCombination(user_, settings.shortcut(ShortcutAction::captureAndMarkUp));
  ASSERT_TRUE(waitUntil([&] { return !pixelIs(probe, backdropColor & 0xffffffu); }))
      << "no selection overlay" << run.log();
  // The drag ends at (700, 550), one past the area's last pixel, since QRect's own bottomRight
  // would be (699, 549). The picture is later expected to measure exactly 400 by 300.
  drag(user_, area.topLeft(), area.topLeft() + QPoint(area.width(), area.height()));
  const bool sheetShown = waitUntil([&] {
    // The outline is looked for at (299, 249), diagonally just outside the picture's corner, while
    // the rest of the screen must still be covered.
    return pixelIs(area.topLeft() - QPoint(1, 1), outlineColor) && !pixelIs(probe, backdropColor & 0xffffffu);
  });
  ASSERT_TRUE(sheetShown) << run.log();
  const auto files = VorellTest::picturesIn(captures);
  ASSERT_EQ(files.size(), 1u);
  const std::filesystem::path capture = files.front();

  drag(user_, area.topLeft() + QPoint(50, 50), area.topLeft() + QPoint(300, 230));
  // From here on the outcomes are stored and checked after the program has been ended, because a
  // failing ASSERT leaves the test at once. The mark must be in storage before Return is sent.
  const bool kept = waitUntil([&] { return AnnotationStorage::edit(capture).annotations.size() == 1; });
  user_.type({}, returnKey);
  const bool copied = waitUntil([&] { return run.logSays("Copied to the clipboard"); });
  QImage clipboardPicture;
  // The picture is fetched while the program still runs, since on X the clipboard's owner hands
  // over the data on request.
  waitUntil([&] {
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    if (clipboard == nullptr || !clipboard->hasFormat(QStringLiteral("image/png"))) return false;
    clipboardPicture = QImage::fromData(clipboard->data(QStringLiteral("image/png")), "PNG");
    return !clipboardPicture.isNull();
  });
  const bool screenBack = waitUntil([&] { return pixelIs(probe, backdropColor & 0xffffffu); });
  application.terminate();
  application.waitForFinished(15000);

  ASSERT_TRUE(kept) << run.log();
  const auto marks = AnnotationStorage::edit(capture).annotations;
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<Annotation::Arrow>(marks[0]->shape()));
  ASSERT_TRUE(copied) << run.log();
  EXPECT_TRUE(screenBack) << "the shades stayed";
  const QImage picture(QString::fromStdString(capture.string()), "PNG");
  ASSERT_EQ(picture.size(), area.size());
  ASSERT_EQ(clipboardPicture.size(), area.size());
  // The file is the plain picture; the clipboard's has the arrow across it and is otherwise the same.
  const QImage plain = picture.convertToFormat(QImage::Format_RGB32);
  const QImage marked = clipboardPicture.convertToFormat(QImage::Format_RGB32);
  // This point lies below and left of the arrow, which runs from (50, 50) to (300, 230) in the
  // picture. Converting both pictures to RGB32 leaves only their colours to differ.
  EXPECT_EQ(plain.pixel(10, 280), marked.pixel(10, 280));
  // Above the arrow the file must show the subject's own colour, so no dimming got into the
  // capture.
  EXPECT_EQ(plain.pixel(200, 20) & 0xffffffu, subjectColor & 0xffffffu);
  int changed = 0;
  for (int step = 0; step <= 20; ++step) {
    // Walks 21 points along the arrow's line, for example (175, 140) at step 10. At most three of
    // them may look the same in both pictures.
    const QPoint on(50 + 250 * step / 20, 50 + 180 * step / 20);
    if (plain.pixel(on) != marked.pixel(on)) ++changed;
  }
  EXPECT_GE(changed, 18);
  EXPECT_FALSE(run.logSays("Capture failed")) << run.log();
}

// A whole screen marked up: the bar lies inside the picture's bottom edge, over the sheet's
// picture, and must stay above it when the window manager raises the sheet it activates.
TEST_F(QuickMarkupOnScreenTest, TheBarShowsOverAWholeScreensPicture) {
  ApplicationRun run;
  SettingsStore settings(std::make_shared<Vorell::Defaults>(run.settingsFolder(), "app.vorell.Vorell"));
  settings.setCapturesFolder(run.folder() / "pictures" / "captures");
  settings.setAfterCapture(AfterCapture::nothing);
  settings.setLogsDetails(true);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  PlainWindow backdrop(QStringLiteral("markupBackdropTestWindow"), backdropColor, screen);
  backdrop.show();
  // Halfway down the right side, far from the bar at the bottom edge.
  const QPoint probe(screen.right() - 60, screen.center().y());
  ASSERT_TRUE(waitUntil([&] { return pixelIs(probe, backdropColor & 0xffffffu); }));
  QProcess application;
  ASSERT_TRUE(run.start(application, run.environment()));
  ASSERT_TRUE(waitUntil([&] { return run.logSays("shortcuts: 6 of 6 registered"); })) << run.log();

  Pointer::moveTo(user_, screen.center().x(), screen.center().y());
  VorellTest::typeCombination(user_, settings.shortcut(ShortcutAction::captureAndMarkUp));
  ASSERT_TRUE(waitUntil([&] { return !pixelIs(probe, backdropColor & 0xffffffu); }))
      << "no selection overlay" << run.log();
  // A single key without modifiers, pressed while the selection overlay is up, takes the whole
  // screen instead of a dragged area.
  VorellTest::typeCombination(user_, KeyCombo{OverlayKeys::wholeScreen, {}});
  ASSERT_TRUE(waitUntil([&] { return run.log().find("capture: written as") != std::string::npos; })) << run.log();
  // The bar's middle, a few points above the screen's bottom edge.
  const QPoint bar(screen.center().x(), screen.bottom() - 6 - 20);
  // The probe must show the plain backdrop colour again before the bar's point means anything:
  // while the screen is dimmed, that point would differ from the backdrop even without a bar.
  const bool barShown =
      waitUntil([&] { return pixelIs(probe, backdropColor & 0xffffffu) && !pixelIs(bar, backdropColor & 0xffffffu); });
  application.terminate();
  application.waitForFinished(15000);

  EXPECT_TRUE(barShown) << "the sheet's picture covers its bar" << run.log();
}

}  // namespace
